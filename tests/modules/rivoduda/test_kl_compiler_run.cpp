/*************************************************************************/
/*  test_kl_compiler_run.cpp                                             */
/*************************************************************************/
// Tests that run compiled code: a function of parsed source is compiled,
// laid into a function record the way a finished function is, and called
// with arguments; the results show that the words mean what they should.

#include "modules/rivoduda/kl_function_state.h"
#include "tests/modules/rivoduda/kl_compiler_test_tree.h"
#include "tests/modules/rivoduda/kl_vm_fixture.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using varlo_test::OutputCapture;

namespace {

void kl_crun_seal(const KLCompiler::CodeGen &g, int p_argument_count, kl_vm_test::Fn &r_fn);

// Compiles the body of p_function of p_source into r_fn (arguments in the
// first slots, OPCODE_END last); false with the error in r_error.
bool kl_crun_build(const char *p_source, const char *p_function, kl_vm_test::Fn &r_fn, std::string &r_error) {
	KLParser parser;
	if (parser.parse(String::utf8(p_source)) != OK) {
		r_error = parser.get_error().utf8().get_data();
		return false;
	}
	const KLParser::ClassNode *cls = static_cast<const KLParser::ClassNode *>(parser.get_parse_tree());
	const KLParser::FunctionNode *fn = nullptr;
	for (int i = 0; i < cls->functions.size(); i++) {
		if (cls->functions[i]->name == StringName(p_function))
			fn = cls->functions[i];
	}
	if (!fn) {
		r_error = "no such function";
		return false;
	}
	KLCompiler c;
	KLCompiler::CodeGen g;
	g.class_node = cls;
	g.function_node = fn;
	for (int i = 0; i < fn->arguments.size(); i++) {
		g.add_stack_identifier(fn->arguments[i], i);
		g.alloc_stack(i);
	}
	if (KLCompilerProbe::block(c, g, fn->body, fn->arguments.size()) != OK) {
		r_error = c.get_error().utf8().get_data();
		return false;
	}
	g.opcodes.push_back(KLFunction::OPCODE_END);
	kl_crun_seal(g, fn->arguments.size(), r_fn);
	r_fn.named(p_function);
	return true;
}

// Lays a finished CodeGen into r_fn: tables in index order, frame sizes.
void kl_crun_seal(const KLCompiler::CodeGen &g, int p_argument_count, kl_vm_test::Fn &r_fn) {
	std::vector<Variant> constants(g.constant_map.size());
	for (const Variant *k = g.constant_map.next(nullptr); k; k = g.constant_map.next(k))
		constants[g.constant_map[*k]] = *k;
	for (const Variant &v : constants)
		r_fn.k(v);
	std::vector<StringName> names(g.name_map.size());
	for (const Map<StringName, int>::Element *E = g.name_map.front(); E; E = E->next())
		names[E->get()] = E->key();
	for (const StringName &n : names)
		r_fn.gname(n);
	r_fn.frame(p_argument_count, g.stack_max, g.call_max);
	r_fn.code(kl_compiler_test::words(g));
}

std::string kl_crun_text(const Variant &p_value) {
	return String(p_value).utf8().get_data();
}

} // namespace

TEST(KLCompilerRun, CompiledFunctionsComputeTheirResults) {
	struct Row {
		const char *source;
		std::vector<Variant> args;
		Variant::Type type;
		std::string result;
	};
	const Row rows[] = {
		{ "func f(a, b):\n\tvar c = a * b\n\treturn c - 1\n", { 6, 7 }, Variant::INT, "41" },
		{ "func f(a, b):\n\treturn a and b\n", { 1, 2 }, Variant::BOOL, "True" },
		{ "func f(a, b):\n\treturn a and b\n", { 1, 0 }, Variant::BOOL, "False" },
		{ "func f(a, b):\n\treturn a or b\n", { 0, 3 }, Variant::BOOL, "True" },
		{ "func f(a, b):\n\treturn a or b\n", { 0, 0 }, Variant::BOOL, "False" },
		{ "func f(n):\n\tvar s = 0\n\tfor i in range(n):\n\t\ts += i\n\treturn s\n", { 5 }, Variant::INT, "10" },
		{ "func f(n):\n\tvar s = 0\n\tfor i in range(n):\n\t\ts += i\n\treturn s\n", { 0 }, Variant::INT, "0" },
		{ "func f(a):\n\twhile a > 100:\n\t\ta += 1\n\treturn a\n", { 3 }, Variant::INT, "3" },
		{ "func f(n):\n\tvar i = 0\n\tvar s = 0\n\twhile true:\n\t\ti += 1\n\t\tif i > n:\n\t\t\tbreak\n\t\tif i % 2 == 0:\n\t\t\tcontinue\n\t\ts += i\n\treturn s\n", { 5 }, Variant::INT, "9" },
		{ "func f(a):\n\tif a < 0:\n\t\treturn -1\n\telif a == 0:\n\t\treturn 0\n\telse:\n\t\treturn 1\n", { -5 }, Variant::INT, "-1" },
		{ "func f(a):\n\tif a < 0:\n\t\treturn -1\n\telif a == 0:\n\t\treturn 0\n\telse:\n\t\treturn 1\n", { 0 }, Variant::INT, "0" },
		{ "func f(a):\n\tif a < 0:\n\t\treturn -1\n\telif a == 0:\n\t\treturn 0\n\telse:\n\t\treturn 1\n", { 9 }, Variant::INT, "1" },
		{ "func f(a):\n\tvar v = Vector2(a, 2)\n\tv.x += 3\n\treturn v\n", { 1 }, Variant::VECTOR2, "4,2" },
		{ "func f(a):\n\tvar d = {\"p\": Vector2(a, 2)}\n\td.p.y *= 5\n\treturn d[\"p\"]\n", { 1 }, Variant::VECTOR2, "1,10" },
		{ "func f(a):\n\tvar l = [a, [a, a]]\n\tl[1][0] = 7\n\treturn l\n", { 4 }, Variant::ARRAY, "4, 7, 4" },
		{ "func f(a):\n\treturn [a, a + 1, {a: -a}.size()]\n", { 2 }, Variant::ARRAY, "2, 3, 1" },
		// Each round's arithmetic lands in temporaries that held a text and
		// an array the round before.
		{ "func f(a):\n\tvar s = 0\n\tfor i in range(3):\n\t\tvar t = str(a) + \"x\"\n\t\tvar l = [t, t]\n\t\ts += (i + 1) * a - l.size()\n\treturn s\n", { 2 }, Variant::INT, "6" },
		{ "func f(a):\n\tvar s = 0\n\tfor x in [a, a * 2, a * 3]:\n\t\tfor y in range(2):\n\t\t\tif y == 1:\n\t\t\t\tbreak\n\t\t\ts += x\n\treturn s\n", { 2 }, Variant::INT, "12" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.source);
		kl_vm_test::Fn fn;
		std::string error;
		ASSERT_TRUE(kl_crun_build(r.source, "f", fn, error)) << error;
		OutputCapture capture;
		Variant::CallError err;
		Variant ret = fn.run(r.args, &err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(capture.text(), "");
		EXPECT_EQ(ret.get_type(), r.type);
		EXPECT_EQ(kl_crun_text(ret), r.result);
	}
}

// `for i in range(i)` iterates over the argument i: the loop variable only
// takes over once the range has been computed.
TEST(KLCompilerRun, ForOverRangeOfItsOwnName) {
	kl_vm_test::Fn fn;
	std::string error;
	ASSERT_TRUE(kl_crun_build("func f(i):\n\tvar s = 0\n\tfor i in range(i):\n\t\ts += i\n\treturn s\n", "f", fn, error)) << error;
	OutputCapture capture;
	Variant::CallError err;
	EXPECT_EQ(kl_crun_text(fn.run({ 4 }, &err)), "6");
	EXPECT_EQ(capture.text(), "");
}

// Left chains (a + 1 + 1 ..., a.f().f() ...) and elif chains grow the tree
// one level per link; the front end accepts them at any length, so the
// compiler must not spend a stack frame per link either.
TEST(KLCompilerRun, HundredThousandLinkChainsCompileAndRun) {
	const int links = 100000;
	using namespace kl_compiler_test;

	struct Row {
		const char *name;
		std::function<KLParser::Node *(Tree &)> build;
		Variant arg;
		Variant result;
		std::vector<int> last_words; // the words of the outermost link
		int stack_max;
	};
	const Row rows[] = {
		{ "sum", [&](Tree &t) { KLParser::Node *n = t.id("a"); for (int i = 0; i < links; i++) n = t.op(KLTOp::OP_ADD, { n, t.cst(1) }); return n; },
				Variant(1), Variant(100001), { KLFunction::OPCODE_OPERATOR, Variant::OP_ADD, S(1), LC(0), S(1) }, 2 },
		{ "and", [&](Tree &t) { KLParser::Node *n = t.id("a"); for (int i = 0; i < links; i++) n = t.op(KLTOp::OP_AND, { n, t.id("a") }); return n; },
				Variant(true), Variant(true), { KLFunction::OPCODE_JUMP, 12 * links, KLFunction::OPCODE_ASSIGN_FALSE, S(1) }, 2 },
		{ "calls", [&](Tree &t) { KLParser::Node *n = t.id("a"); for (int i = 0; i < links; i++) n = t.call(n, "abs", {}); return n; },
				Variant(Vector3(-3, 4, -5)), Variant(Vector3(3, 4, 5)), { KLFunction::OPCODE_CALL_RETURN, 0, S(1), 0, S(1) }, 3 },
		{ "negations", [&](Tree &t) { KLParser::Node *n = t.id("a"); for (int i = 0; i < links; i++) n = t.op(KLTOp::OP_NEG, { n }); return n; },
				Variant(5), Variant(5), { KLFunction::OPCODE_OPERATOR, Variant::OP_NEGATE, S(1), S(1), S(1) }, 2 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Tree t;
		KLCompiler c;
		KLCompiler::CodeGen g;
		g.add_stack_identifier("a", 0);
		g.alloc_stack(0);
		const int result = KLCompilerProbe::expression(c, g, r.build(t), 1);
		ASSERT_EQ(result, S(1));
		std::vector<int> all = words(g);
		ASSERT_GE(all.size(), r.last_words.size());
		EXPECT_EQ(std::vector<int>(all.end() - r.last_words.size(), all.end()), r.last_words);
		EXPECT_EQ(g.stack_max, r.stack_max);

		g.opcodes.push_back(KLFunction::OPCODE_RETURN);
		g.opcodes.push_back(result);
		kl_vm_test::Fn fn;
		kl_crun_seal(g, 1, fn);
		OutputCapture capture;
		const Variant ret = fn.run({ r.arg });
		EXPECT_EQ(ret.get_type(), r.result.get_type());
		EXPECT_TRUE(ret == r.result) << kl_crun_text(ret);
		EXPECT_EQ(capture.text(), "");
	}
}

TEST(KLCompilerRun, HundredThousandElifsCompileAndRun) {
	const int links = 100000;
	using namespace kl_compiler_test;
	Tree t;
	// if a == 0: return 0 / elif a == 1: return 1 / ... / else: return -1
	KLParser::BlockNode *tail = t.block({ t.cf(KLTCf::CF_RETURN, { t.cst(-1) }) });
	KLParser::ControlFlowNode *chain = nullptr;
	for (int i = links - 1; i >= 0; i--) {
		chain = t.cf(KLTCf::CF_IF, { t.op(KLTOp::OP_EQUAL, { t.id("a"), t.cst(i) }) }, t.block({ t.cf(KLTCf::CF_RETURN, { t.cst(i) }) }), tail);
		tail = t.block({ t.newline(i + 2), chain }); // an elif block starts with its line marker
	}
	KLCompiler c;
	KLCompiler::CodeGen g;
	g.debug_stack = true;
	g.add_stack_identifier("a", 0);
	g.alloc_stack(0);
	ASSERT_EQ(KLCompilerProbe::block(c, g, tail, 1), OK);
	EXPECT_TRUE(g.stack_id_stack.empty());
	EXPECT_TRUE(g.block_identifier_stack.empty());
	g.opcodes.push_back(KLFunction::OPCODE_END);
	kl_vm_test::Fn fn;
	kl_crun_seal(g, 1, fn);
	struct Row {
		int arg;
		std::string result;
	};
	const Row rows[] = { { 0, "0" }, { 7, "7" }, { links - 1, "99999" }, { links, "-1" } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.arg);
		EXPECT_EQ(kl_crun_text(fn.run({ r.arg })), r.result);
	}
}

namespace {

// A script whose members the compiler resolves and an instance holds.
class KLCRunScript : public kl_vm_test::VmScript {
public:
	void add_member(const char *p_name, int p_index) {
		MemberInfo mi;
		mi.index = p_index;
		member_indices[p_name] = mi;
	}
};

} // namespace

// Values held by members change in place: a component of a member vector,
// and a vector inside a member dictionary, written back level by level.
TEST(KLCompilerRun, AssignmentsReachValuesInsideMembers) {
	kl_vm_test::LanguageScope language;
	Ref<KLCRunScript> script = memnew(KLCRunScript);
	script->add_member("v", 0);
	script->add_member("d", 1);

	KLParser parser;
	ASSERT_EQ(parser.parse("var v\nvar d\nfunc f(a):\n\tv.x += a\n\td[\"k\"].y = a\n\td.k.x -= 1\n\treturn v.x\n"), OK);
	const KLParser::ClassNode *cls = static_cast<const KLParser::ClassNode *>(parser.get_parse_tree());
	ASSERT_EQ(cls->functions.size(), 1);
	const KLParser::FunctionNode *fn = cls->functions[0];
	KLCompiler c;
	KLCompiler::CodeGen g;
	g.script = script.ptr();
	g.class_node = cls;
	g.function_node = fn;
	g.add_stack_identifier("a", 0);
	g.alloc_stack(0);
	ASSERT_EQ(KLCompilerProbe::block(c, g, fn->body, 1), OK) << c.get_error().utf8().get_data();
	g.opcodes.push_back(KLFunction::OPCODE_END);
	kl_vm_test::Fn compiled;
	kl_crun_seal(g, 1, compiled);
	compiled.in(script.ptr());

	Object *owner = memnew(Object);
	{
		kl_vm_test::VmInstance *instance = kl_vm_test::VmInstance::make(owner, script.ptr(), 2);
		instance->member(0) = Vector2(1, 2);
		Dictionary d;
		d["k"] = Vector2(10, 20);
		instance->member(1) = d;
		OutputCapture capture;
		EXPECT_EQ(kl_crun_text(compiled.run({ 5 }, nullptr, instance)), "6");
		EXPECT_EQ(capture.text(), "");
		EXPECT_TRUE(instance->member(0) == Variant(Vector2(6, 2)));
		EXPECT_TRUE(Dictionary(instance->member(1))["k"] == Variant(Vector2(9, 5)));
		memdelete(instance);
	}
	memdelete(owner);
}

// Each yield hands back a state; the value it is resumed with is the value
// of the yield expression.
TEST(KLCompilerRun, YieldResumesWithTheGivenValues) {
	kl_vm_test::Fn fn;
	std::string error;
	ASSERT_TRUE(kl_crun_build("func f(a):\n\tvar x = yield()\n\tvar y = yield()\n\treturn a * x + y\n", "f", fn, error)) << error;
	OutputCapture capture;
	Ref<KLFunctionState> first = Object::cast_to<KLFunctionState>(fn.run({ 10 }).operator Object *());
	ASSERT_TRUE(first.is_valid());
	Ref<KLFunctionState> second = Object::cast_to<KLFunctionState>(first->resume(2).operator Object *());
	ASSERT_TRUE(second.is_valid());
	EXPECT_FALSE(first->is_valid());
	EXPECT_EQ(kl_crun_text(second->resume(3)), "23");
	EXPECT_EQ(capture.text(), "");
}
