/*************************************************************************/
/*  test_kl_compiler_class.cpp                                           */
/*************************************************************************/
// Tests for whole-script compilation: what a class extends (an engine class,
// an inner class, a script file), its member slots with setters and getters,
// exports, constants, inner classes, the implicit initializer and "_init",
// default-argument entry points, and the compile errors with their lines.

#include "modules/rivoduda/kl_compiler.h"
#include "modules/rivoduda/kl_script_language.h"

#include "core/globals.h"
#include "core/resource.h"
#include "support/test_env.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;
// Compiles short script texts and inspects what the compiler left in the RIVoduda and KLFunction
// objects. A test first creates a KLCompilerClassWorld, because compiling needs the language and
// its globals, and then compiles through KLCompilerClassRun, whose constructor does the parsing
// and compiling at once. The world is declared first so that it is destroyed last, after the
// scripts. Results are read through KLCompilerClassProbe, and functions are checked as raw code
// words or by calling them.
typedef KLFunction KF;

// Reads the tables the compiler wrote.
struct KLCompilerClassProbe {
	static const Map<StringName, RIVoduda::MemberInfo> &indices(const RIVoduda *p_s) { return p_s->member_indices; }
	static const Set<StringName> &members(const RIVoduda *p_s) { return p_s->members; }
	static const Map<StringName, Variant> &constants(const RIVoduda *p_s) { return p_s->constants; }
	static const Map<StringName, PropertyInfo> &exports(const RIVoduda *p_s) { return p_s->member_info; }
	static const Map<StringName, KLFunction> &functions(const RIVoduda *p_s) { return p_s->member_functions; }
	// Gives null when there is no inner class of that name. The pointer is borrowed: the reference
	// stays in the subclasses table, so compiling the outer script again can end the object's
	// life.
	static RIVoduda *sub(const RIVoduda *p_s, const char *p_name) {
		const Map<StringName, Ref<RIVoduda>>::Element *E = p_s->subclasses.find(StringName(p_name));
		return E ? const_cast<RIVoduda *>(E->get().ptr()) : nullptr;
	}
	static int subclass_count(const RIVoduda *p_s) { return p_s->subclasses.size(); }
	// Points at the "_init" entry inside the script's function table, so it can be compared with
	// the result of function() by address.
	static const KLFunction *initializer(const RIVoduda *p_s) { return p_s->initializer; }
	static RIVoduda *base(const RIVoduda *p_s) { return p_s->_base; }
	static RIVoduda *owner(const RIVoduda *p_s) { return p_s->_owner; }
	// Empty when the script has no engine class of its own, so a test can compare it as text
	// without a null check.
	static String native_name(const RIVoduda *p_s) { return p_s->native.is_valid() ? String(p_s->native->get_name()) : String(); }
	static String name(const RIVoduda *p_s) { return p_s->name; }
	static bool tool(const RIVoduda *p_s) { return p_s->tool; }
	// Lets a test put a compiled script back into the state of one still being compiled.
	static void set_valid(RIVoduda *p_s, bool p_valid) { p_s->valid = p_valid; }
	// The pointer leads into the script's own table, so it must be fetched again after the script
	// is recompiled. A missing name gives null.
	static const KLFunction *function(const RIVoduda *p_s, const char *p_name) {
		const Map<StringName, KLFunction>::Element *E = p_s->member_functions.find(StringName(p_name));
		return E ? &E->get() : nullptr;
	}
	static bool is_static(const KLFunction *p_f) { return p_f->_static; }
	static int initial_line(const KLFunction *p_f) { return p_f->_initial_line; }
	static int call_size(const KLFunction *p_f) { return p_f->_call_size; }
	static String source(const KLFunction *p_f) { return p_f->source; }
	static int stack_debug_count(const KLFunction *p_f) { return p_f->stack_debug.size(); }
};

namespace {

typedef KLCompilerClassProbe Probe;

using varlo_test::str;

// Copies the words into a vector, so that a whole function can be compared at once and its length
// checked before single words are read.
std::vector<int> kl_cc_code(const KLFunction *p_f) {
	return std::vector<int>(p_f->get_code(), p_f->get_code() + p_f->get_code_size());
}

// An address is one word, with its type above ADDR_BITS and the slot number in the bits below.
// Slot 0 is therefore the bare type, shifted.
int kl_cc_stack(int p_slot) {
	return (KF::ADDR_TYPE_STACK << KF::ADDR_BITS) | p_slot;
}

// The language with its globals (engine classes, constants) for one test.
struct KLCompilerClassWorld {
	Globals *globals = nullptr;
	RIVodudaLanguage *lang = nullptr;
	KLCompilerClassWorld() {
		// Globals are created here when none exist yet. Otherwise the member stays null, which
		// tells the destructor to leave the existing ones alone.
		if (!Globals::get_singleton())
			globals = memnew(Globals);
		lang = memnew(RIVodudaLanguage);
		lang->init();
	}
	~KLCompilerClassWorld() {
		// The language goes first, in reverse order of creation, so that the globals are still
		// there while it is torn down.
		memdelete(lang);
		if (globals)
			memdelete(globals);
	}
};

// Parses p_code and compiles it into p_script under p_path.
struct KLCompilerClassRun {
	// The parser is kept next to the compiler because its tree is needed after the constructor:
	// tests compile it a second time or look up the node an error belongs to.
	KLParser parser;
	KLCompiler compiler;
	Ref<RIVoduda> script;
	Error parse_err = OK;
	Error err = OK;

	// The path is set before compiling, since a relative base path is resolved against it. An
	// empty path leaves the script without one.
	explicit KLCompilerClassRun(const char *p_code, const char *p_path = "") {
		script = Ref<RIVoduda>(memnew(RIVoduda));
		if (p_path[0])
			script->set_path(p_path);
		parse_err = parser.parse(String::utf8(p_code));
		// A parse failure is copied into err, so a test that asserts err to be OK covers both
		// stages. The compiler is not run on a failed parse.
		err = parse_err == OK ? compiler.compile(&parser, script.ptr()) : parse_err;
	}
	RIVoduda *s() const { return const_cast<RIVoduda *>(script.ptr()); }
};

// "name:slot(setter,getter) " per member, in slot order.
std::string kl_cc_index_text(const RIVoduda *p_s) {
	const Map<StringName, RIVoduda::MemberInfo> &indices = Probe::indices(p_s);
	// There is one place per member, so gaps show up in the text. Two members at slots 0 and 2
	// give two places: the second member falls outside the range and is dropped, and place 1
	// prints as "? ". Members sharing a slot are joined in one place.
	std::vector<std::string> by_slot(indices.size());
	for (const Map<StringName, RIVoduda::MemberInfo>::Element *E = indices.front(); E; E = E->next()) {
		std::string entry = str(E->key()) + ":" + std::to_string(E->get().index);
		// The bracket appears when either accessor is named, so a member with just a getter reads
		// "c:2(,get_c)".
		if (E->get().setter != StringName() || E->get().getter != StringName())
			entry += "(" + str(E->get().setter) + "," + str(E->get().getter) + ")";
		if (E->get().index >= 0 && E->get().index < int(by_slot.size()))
			by_slot[E->get().index] += entry + " ";
	}
	std::string out;
	for (const std::string &e : by_slot)
		out += e.empty() ? "? " : e;
	return out;
}

// Calls with a null instance, which suits static functions that touch no member. The pointer list
// refers to elements of p_args, which must stay alive and unchanged during the call. With no
// arguments, null is passed in place of the list.
Variant kl_cc_call(const KLFunction *p_f, const std::vector<Variant> &p_args, Variant::CallError &r_err) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args)
		ptrs.push_back(&v);
	return const_cast<KLFunction *>(p_f)->call(nullptr, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), r_err);
}

} // namespace

// ---- tables ---------------------------------------------------------------

TEST(KLCompilerClassTables, MembersTakeSlotsInDeclarationOrderWithTheirAccessors) {
	KLCompilerClassWorld world;
	// The accessors are declared after the members that name them, so the names must be accepted
	// before the functions have been compiled. The setter of "c" is left out and has to come back
	// as an empty name.
	KLCompilerClassRun run("extends Reference\nvar b = 1\nvar a setget set_a, get_a\nvar c setget , get_c\nfunc set_a(v):\n\tpass\nfunc get_a():\n\treturn 1\nfunc get_c():\n\treturn 2\n");
	ASSERT_EQ(run.err, OK) << str(run.compiler.get_error());
	EXPECT_EQ(kl_cc_index_text(run.s()), "b:0 a:1(set_a,get_a) c:2(,get_c) ");
	EXPECT_EQ(Probe::members(run.s()).size(), 3);
	EXPECT_EQ(str(Probe::native_name(run.s())), "Reference");
	// An engine base is kept in the native field, so the script base stays null although the class
	// does extend something.
	EXPECT_EQ(Probe::base(run.s()), nullptr);
	EXPECT_EQ(Probe::owner(run.s()), nullptr);
	EXPECT_EQ(run.compiler.get_error(), "");
	EXPECT_EQ(run.compiler.get_error_line(), -1);
}

TEST(KLCompilerClassTables, ExportsConstantsAndToolFlag) {
	KLCompilerClassWorld world;
	// "e" takes its type from the export hint, and "f", which has no hint, from its default value
	// "x". The sum in "S" must be reduced to one value, because the constant table holds values
	// and not expressions.
	KLCompilerClassRun run("tool\nexport(int) var e\nexport var f = \"x\"\nvar plain = 2\nconst K = 5\nconst S = \"s\" + \"t\"\n");
	ASSERT_EQ(run.err, OK) << str(run.compiler.get_error());
	EXPECT_TRUE(Probe::tool(run.s()));
	const Map<StringName, PropertyInfo> &ex = Probe::exports(run.s());
	ASSERT_EQ(ex.size(), 2);
	EXPECT_EQ(ex[StringName("e")].type, Variant::INT);
	EXPECT_EQ(ex[StringName("f")].type, Variant::STRING);
	EXPECT_FALSE(ex.has(StringName("plain")));
	const Map<StringName, Variant> &k = Probe::constants(run.s());
	ASSERT_EQ(k.size(), 2);
	EXPECT_EQ(k[StringName("K")], Variant(5));
	EXPECT_EQ(k[StringName("S")], Variant("st"));
}

TEST(KLCompilerClassTables, InnerClassesAreScriptsConstantsAndOwnedByTheirClass) {
	KLCompilerClassWorld world;
	// "A" stands before "B" because a base that is an inner class has to be declared earlier; the
	// error table below has the reverse order.
	KLCompilerClassRun run("const K = 1\nclass A:\n\tvar x\n\tclass Deep:\n\t\tvar z\nclass B extends A:\n\tvar y\n");
	ASSERT_EQ(run.err, OK) << str(run.compiler.get_error());
	ASSERT_EQ(Probe::subclass_count(run.s()), 2);
	RIVoduda *a = Probe::sub(run.s(), "A");
	RIVoduda *b = Probe::sub(run.s(), "B");
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(str(Probe::name(a)), "A");
	EXPECT_EQ(Probe::owner(a), run.s());
	EXPECT_EQ(Probe::owner(Probe::sub(a, "Deep")), a);
	EXPECT_EQ(Probe::base(b), a);
	// Inherited members keep their slots; own ones follow.
	EXPECT_EQ(kl_cc_index_text(b), "x:0 y:1 ");
	// The members set holds the names a class declares itself, while the index table also holds
	// inherited ones. For "B" that makes one name in the set against two slots.
	EXPECT_EQ(Probe::members(b).size(), 1);
	const Map<StringName, Variant> &k = Probe::constants(run.s());
	// The three entries are K, A and B. "Deep" is a constant of "A" and must not show up at the
	// file's level.
	EXPECT_EQ(k.size(), 3);
	EXPECT_EQ((Object *)k[StringName("A")], a);
	EXPECT_EQ((Object *)k[StringName("B")], b);
	EXPECT_EQ((Object *)Probe::constants(a)[StringName("Deep")], Probe::sub(a, "Deep"));
}

TEST(KLCompilerClassTables, InnerClassExtendsADottedPathThroughAnOwner) {
	KLCompilerClassWorld world;
	// "A" is not visible inside "B" itself, so the search has to go up to the file's class and
	// then down into "In". The members "p" and "q" are there to tell the bases apart: extending
	// "A" by mistake would give "p:0 q:1 s:2 ".
	KLCompilerClassRun run("class A:\n\tvar p\n\tvar q\n\tclass In:\n\t\tvar r\nclass B:\n\tclass C extends A.In:\n\t\tvar s\n");
	ASSERT_EQ(run.err, OK) << str(run.compiler.get_error());
	RIVoduda *c = Probe::sub(Probe::sub(run.s(), "B"), "C");
	ASSERT_NE(c, nullptr);
	EXPECT_EQ(Probe::base(c), Probe::sub(Probe::sub(run.s(), "A"), "In"));
	EXPECT_EQ(kl_cc_index_text(c), "r:0 s:1 ");
}

TEST(KLCompilerClassTables, BaseFromAFileKeepsItsSlotsAndRefusesItWhileItCompiles) {
	KLCompilerClassWorld world;
	// This run stays alive through the whole test, because the later scripts must find this very
	// object by its path and use it as their base.
	KLCompilerClassRun base_run("var m0\nvar m1\nvar m2\nclass In:\n\tvar i\n", "res://kl_cc_base.kl");
	ASSERT_EQ(base_run.err, OK);

	// A base that has not finished compiling is what two scripts preloading
	// each other would meet.
	Probe::set_valid(base_run.s(), false);
	KLCompilerClassRun busy("extends \"res://kl_cc_base.kl\"\nvar own\n", "res://kl_cc_busy.kl");
	EXPECT_EQ(busy.err, ERR_BUSY);
	EXPECT_EQ(str(busy.compiler.get_error()), "Script not fully loaded (cyclic preload?): res://kl_cc_base.kl");

	// The flag is restored before the next run, which would otherwise end in ERR_BUSY as well.
	Probe::set_valid(base_run.s(), true);
	KLCompilerClassRun user("extends \"res://kl_cc_base.kl\"\nvar own\n", "res://kl_cc_user.kl");
	ASSERT_EQ(user.err, OK) << str(user.compiler.get_error());
	EXPECT_EQ(Probe::base(user.s()), base_run.s());
	EXPECT_EQ(kl_cc_index_text(user.s()), "m0:0 m1:1 m2:2 own:3 ");

	// A relative path is taken from the script's own folder.
	KLCompilerClassRun rel("extends \"kl_cc_base.kl\".In\nvar own\n", "res://kl_cc_other.kl");
	ASSERT_EQ(rel.err, OK) << str(rel.compiler.get_error());
	EXPECT_EQ(Probe::base(rel.s()), Probe::sub(base_run.s(), "In"));
	EXPECT_EQ(kl_cc_index_text(rel.s()), "i:0 own:1 ");
}

TEST(KLCompilerClassTables, CompilingAgainRebuildsEveryTable) {
	KLCompilerClassWorld world;
	KLCompilerClassRun run("var a\nconst K = 1\nclass In:\n\tvar x\nfunc f():\n\treturn K\n");
	ASSERT_EQ(run.err, OK);
	RIVoduda *first_inner = Probe::sub(run.s(), "In");
	// Holds the first inner script alive across the recompilation. If it were freed, the new one
	// could be allocated at the same address and the comparison of pointers below would prove
	// nothing.
	Ref<RIVoduda> keep = Ref<RIVoduda>(first_inner);

	ASSERT_EQ(run.compiler.compile(&run.parser, run.s()), OK);
	EXPECT_EQ(kl_cc_index_text(run.s()), "a:0 ");
	// The two constants are K and the inner class "In".
	EXPECT_EQ(Probe::constants(run.s()).size(), 2);
	// Counts "f" and the implicit "_init", which a class without one of its own receives. The
	// script compiled from "var b" below therefore still has one function.
	EXPECT_EQ(Probe::functions(run.s()).size(), 2);
	EXPECT_NE(Probe::sub(run.s(), "In"), first_inner);

	// A different text leaves nothing of the first one behind.
	KLParser other;
	ASSERT_EQ(other.parse("var b\n"), OK);
	ASSERT_EQ(run.compiler.compile(&other, run.s()), OK);
	EXPECT_EQ(kl_cc_index_text(run.s()), "b:0 ");
	EXPECT_EQ(Probe::constants(run.s()).size(), 0);
	EXPECT_EQ(Probe::subclass_count(run.s()), 0);
	EXPECT_EQ(Probe::functions(run.s()).size(), 1);
	EXPECT_EQ(Probe::function(run.s(), "f"), nullptr);
}

// ---- functions -------------------------------------------------------------

TEST(KLCompilerClassFunctions, ImplicitInitializerCallsAScriptBaseOnly) {
	KLCompilerClassWorld world;
	// None of the members has an initial value, so no assignment code gets in the way and the
	// initializers can be compared word by word.
	KLCompilerClassRun run("extends Reference\nclass A:\n\tvar qa\nclass B extends A:\n\tvar qb\n");
	ASSERT_EQ(run.err, OK) << str(run.compiler.get_error());

	struct Row {
		RIVoduda *script;
		bool base_call;
	} rows[] = {
		{ run.s(), false }, // engine base
		{ Probe::sub(run.s(), "A"), false }, // no extends
		{ Probe::sub(run.s(), "B"), true }, // script base
	};
	for (const Row &r : rows) {
		const KLFunction *init = Probe::function(r.script, "_init");
		ASSERT_NE(init, nullptr);
		// The initializer must be the table's own entry and not a copy, so the addresses are
		// compared.
		EXPECT_EQ(Probe::initializer(r.script), init);
		EXPECT_EQ(init->get_argument_count(), 0);
		EXPECT_EQ(Probe::initial_line(init), 0);
		EXPECT_FALSE(Probe::is_static(init));
		EXPECT_EQ(init->get_default_argument_count(), 0);
		std::vector<int> code = kl_cc_code(init);
		if (r.base_call) {
			// The words are the opcode, the index of the name "_init", an argument count of 0, the
			// address of stack slot 0, and the end. The length is asserted first because the lines
			// below index up to word 4.
			ASSERT_EQ(code.size(), 5u);
			EXPECT_EQ(code[0], KF::OPCODE_CALL_SELF_BASE);
			EXPECT_EQ(String(init->get_global_name(code[1])), "_init");
			EXPECT_EQ(code[2], 0);
			EXPECT_EQ(code[3], kl_cc_stack(0));
			EXPECT_EQ(code[4], KF::OPCODE_END);
		} else {
			// With no script base and nothing to initialize, the end opcode is the whole function.
			EXPECT_EQ(code, std::vector<int>({ KF::OPCODE_END }));
		}
	}
}

TEST(KLCompilerClassFunctions, MemberInitializationsRunBeforeDefaultsAndBody) {
	KLCompilerClassWorld world;
	KLCompilerClassRun run("var m = 7\nfunc _init(a = 2):\n\tpass\n");
	ASSERT_EQ(run.err, OK) << str(run.compiler.get_error());
	const KLFunction *init = Probe::function(run.s(), "_init");
	ASSERT_NE(init, nullptr);
	EXPECT_EQ(Probe::initializer(run.s()), init);
	// An "_init" written in the script takes the place of the implicit one, so the table has one
	// entry and not two.
	EXPECT_EQ(Probe::functions(run.s()).size(), 1);
	std::vector<int> code = kl_cc_code(init);
	// No base call: the class extends nothing, and an own "_init" never
	// gets one from the compiler.
	ASSERT_FALSE(code.empty());
	EXPECT_NE(code[0], KF::OPCODE_CALL_SELF_BASE);
	// "m" is the single member of a class without a script base, so it sits in slot 0.
	const int member_slot = (KF::ADDR_TYPE_MEMBER << KF::ADDR_BITS) | 0;
	int assign_at = -1, defarg_at = -1;
	for (size_t i = 0; i < code.size(); i++) {
		// The scan moves by words and not by instructions, so an operand may happen to equal an
		// opcode. Requiring the member's address in the next word ties the match to the assignment
		// of "m".
		if (assign_at < 0 && code[i] == KF::OPCODE_ASSIGN && i + 1 < code.size() && code[i + 1] == member_slot)
			assign_at = int(i);
		if (defarg_at < 0 && code[i] == KF::OPCODE_JUMP_TO_DEF_ARGUMENT)
			defarg_at = int(i);
	}
	ASSERT_GE(assign_at, 0);
	EXPECT_GT(defarg_at, assign_at);
	// The one default gives two entries: 0 for the body and 1 for the default of "a". Entry 1
	// begins right after the one-word jump opcode.
	EXPECT_EQ(init->get_default_argument_addr(1), defarg_at + 1);
}

TEST(KLCompilerClassFunctions, DefaultArgumentEntriesSkipTheGivenArguments) {
	KLCompilerClassWorld world;
	KLCompilerClassRun run("static func f(a, b = 20, c = 300):\n\treturn a + b + c\nfunc g(x):\n\tpass\n");
	ASSERT_EQ(run.err, OK) << str(run.compiler.get_error());
	const KLFunction *f = Probe::function(run.s(), "f");
	ASSERT_NE(f, nullptr);
	EXPECT_TRUE(Probe::is_static(f));
	EXPECT_EQ(f->get_argument_count(), 3);
	EXPECT_EQ(Probe::initial_line(f), 1);
	// Two defaults need three entries, since the body has one as well. A function without defaults
	// has an empty table and not a single entry, as "g" shows below.
	ASSERT_EQ(f->get_default_argument_count(), 3);
	std::vector<int> code = kl_cc_code(f);
	EXPECT_EQ(code[0], KF::OPCODE_JUMP_TO_DEF_ARGUMENT);
	// Entry 2 starts with b's default, entry 1 with c's, entry 0 is the body.
	EXPECT_EQ(f->get_default_argument_addr(2), 1);
	// Addresses rise as fewer arguments are missing. A call that enters at the default of "b" thus
	// runs on through that of "c" and into the body, so one piece of code serves each case.
	EXPECT_LT(f->get_default_argument_addr(2), f->get_default_argument_addr(1));
	EXPECT_LT(f->get_default_argument_addr(1), f->get_default_argument_addr(0));
	EXPECT_EQ(code.back(), KF::OPCODE_END);

	// The number of missing arguments selects the entry. With {1} two are missing, entry 2 runs
	// and the sum is 1 + 20 + 300 = 321. With {1, 2} entry 1 gives 1 + 2 + 300 = 303, and with all
	// three entry 0 gives 6.
	struct Row {
		std::vector<Variant> args;
		int sum;
	} rows[] = {
		{ { 1 }, 321 },
		{ { 1, 2 }, 303 },
		{ { 1, 2, 3 }, 6 },
	};
	for (const Row &r : rows) {
		Variant::CallError ce;
		// "f" is static, so it can run without an instance.
		Variant v = kl_cc_call(f, r.args, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(v, Variant(r.sum)) << r.args.size();
	}

	const KLFunction *g = Probe::function(run.s(), "g");
	ASSERT_NE(g, nullptr);
	EXPECT_FALSE(Probe::is_static(g));
	EXPECT_EQ(g->get_default_argument_count(), 0);
	std::vector<int> gcode = kl_cc_code(g);
	for (int w : gcode)
		EXPECT_NE(w, KF::OPCODE_JUMP_TO_DEF_ARGUMENT);
	// Line markers of the body, then the end.
	ASSERT_EQ(gcode.size() % 2, 1u);
	EXPECT_EQ(gcode[1], 4);
	for (size_t i = 0; i + 1 < gcode.size(); i += 2)
		EXPECT_EQ(gcode[i], KF::OPCODE_LINE) << i;
	EXPECT_EQ(gcode.back(), KF::OPCODE_END);
}

TEST(KLCompilerClassFunctions, RecordsCarryScriptSourceAndTables) {
	KLCompilerClassWorld world;
	// The text is chosen so that the tables have known first entries: one literal, one method name
	// and one local beside the argument.
	KLCompilerClassRun run("func f(a):\n\tvar t = str(a, \"k\")\n\treturn t.length()\n", "res://kl_cc_rec.kl");
	ASSERT_EQ(run.err, OK) << str(run.compiler.get_error());
	const KLFunction *f = Probe::function(run.s(), "f");
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(String(f->get_name()), "f");
	EXPECT_EQ(f->get_script(), run.s());
	EXPECT_EQ(str(Probe::source(f)), "res://kl_cc_rec.kl");
	EXPECT_EQ(str(f->get_constant(0)), "k");
	// "length" comes first in the name table, so the call of the built-in str() has taken no entry
	// there.
	EXPECT_EQ(String(f->get_global_name(0)), "length");
	// The larger of the two calls decides: str(a, "k") passes two arguments, t.length() none.
	EXPECT_EQ(Probe::call_size(f), 2);
	// The argument "a" and the local "t" need a slot each. Temporaries may add more, so this is a
	// lower bound.
	EXPECT_GE(f->get_max_stack_size(), 2);
	// Without a debugger no scope records are kept.
	EXPECT_EQ(Probe::stack_debug_count(f), 0);
}

TEST(KLCompilerClassFunctions, SiblingDeclaredLaterIsNoConstantOfAnEarlierInnerClass) {
	KLCompilerClassWorld world;
	KLCompilerClassRun early("class A:\n\tfunc f():\n\t\treturn B != null\nclass B:\n\tvar q\n");
	EXPECT_EQ(early.err, ERR_PARSE_ERROR);
	EXPECT_EQ(str(early.compiler.get_error()), "Identifier not found: B");
	EXPECT_EQ(early.compiler.get_error_line(), 3);

	// The same two classes in the other order compile, which shows that the order was the cause
	// and not the reference from one sibling to another.
	KLCompilerClassRun late("class B:\n\tvar q\nclass A:\n\tfunc f():\n\t\treturn B\n");
	EXPECT_EQ(late.err, OK) << str(late.compiler.get_error());
}

// ---- errors ----------------------------------------------------------------

TEST(KLCompilerClassErrors, InheritanceAndMemberErrorsNameTheClass) {
	KLCompilerClassWorld world;
	// at: the class whose node the error is recorded at (-1 the file's own
	// class, else the index of an inner class); -2 for an error inside a
	// function, which names its own line.
	struct Row {
		const char *code;
		const char *path;
		Error err;
		const char *text;
		int at;
		int line;
	} rows[] = {
		{ "extends \"kl_cc_a.kl\"\n", "", ERR_FILE_NOT_FOUND, "Could not resolve relative path for parent class: kl_cc_a.kl", -1, 1 },
		{ "extends \"kl_cc_a.kl\"\n", "rel/x.kl", ERR_FILE_NOT_FOUND, "Could not resolve relative path for parent class: kl_cc_a.kl", -1, 1 },
		{ "extends Nowhere\n", "", ERR_FILE_NOT_FOUND, "Unknown class: 'Nowhere'", -1, 1 },
		{ "extends PI\n", "", ERR_FILE_NOT_FOUND, "Global not a class: 'PI'", -1, 1 },
		{ "extends Reference.Sub\n", "", ERR_FILE_NOT_FOUND, "Invalid inheritance (unknown class+subclasses)", -1, 1 },
		{ "class A:\n\tvar q\nclass B extends A.C:\n\tvar q\n", "", ERR_FILE_NOT_FOUND, "Could not find subclass: C", 1, 3 },
		{ "class B extends C:\n\tvar q\nclass C:\n\tvar q\n", "", ERR_FILE_NOT_FOUND, "Unknown class: 'C'", 0, 1 },
		{ "class A:\n\tvar x\nclass B extends A:\n\tvar y\n\tvar x\n", "", ERR_ALREADY_EXISTS, "Member 'x' already exists (in current or parent class)", 1, 3 },
		{ "func f():\n\treturn nothing_here + 1\n", "", ERR_PARSE_ERROR, "Identifier not found: nothing_here", -2, 2 },
		{ "func f(a = nothing_here):\n\tpass\n", "", ERR_PARSE_ERROR, "Identifier not found: nothing_here", -2, 1 },
	};
	for (const Row &r : rows) {
		// Created before the run, because compiling happens in the run's constructor and messages
		// printed there have to be caught.
		OutputCapture cap;
		KLCompilerClassRun run(r.code, r.path);
		// The text must parse, or err would hold the parser's code and the row would test the
		// wrong stage.
		ASSERT_EQ(run.parse_err, OK) << r.code << str(run.parser.get_error());
		EXPECT_EQ(run.err, r.err) << r.code;
		EXPECT_EQ(str(run.compiler.get_error()), r.text) << r.code;
		EXPECT_EQ(run.compiler.get_error_line(), r.line) << r.code;
		if (r.at == -2)
			continue;
		const KLParser::ClassNode *root = static_cast<const KLParser::ClassNode *>(run.parser.get_parse_tree());
		// The index counts inner classes in order of declaration, so 1 is the second one. In the
		// row with A.C that is "B".
		const KLParser::ClassNode *at = r.at < 0 ? root : root->subclasses[r.at];
		EXPECT_EQ(run.compiler.get_error_line(), at->line) << r.code;
		// The column is taken from the node because the table does not list it.
		EXPECT_EQ(run.compiler.get_error_column(), at->column) << r.code;
	}
}

TEST(KLCompilerClassErrors, MissingBaseFileIsReportedByItsPath) {
	KLCompilerClassWorld world;
	OutputCapture cap;
	KLCompilerClassRun run("extends \"res://kl_cc_missing.kl\"\n");
	EXPECT_EQ(run.err, ERR_FILE_NOT_FOUND);
	// The return code is the same as for a relative path that cannot be resolved, so the text is
	// what tells the two cases apart.
	EXPECT_EQ(str(run.compiler.get_error()), "Could not load base class: res://kl_cc_missing.kl");
}

TEST(KLCompilerClassErrors, RootThatIsNoClassRecordsNoText) {
	KLCompilerClassWorld world;
	OutputCapture cap;
	KLParser idle; // never parsed: no tree
	KLCompiler compiler;
	Ref<RIVoduda> script = Ref<RIVoduda>(memnew(RIVoduda));
	// Without a tree there is no node to blame. The compiler returns before recording anything, so
	// the text stays empty and the line stays -1.
	EXPECT_EQ(compiler.compile(&idle, script.ptr()), ERR_INVALID_DATA);
	EXPECT_EQ(compiler.get_error(), "");
	EXPECT_EQ(compiler.get_error_line(), -1);
	std::vector<std::string> errors = cap.errors();
	ASSERT_EQ(errors.size(), 1u);
	// The message quotes the name of the checked variable, so renaming "root" in the compiler
	// changes this text.
	EXPECT_EQ(errors[0], "Parameter ' root ' is null.");
}

TEST(KLCompilerClassErrors, AFreshCompilationForgetsTheLastError) {
	KLCompilerClassWorld world;
	KLCompilerClassRun run("extends Nowhere\n");
	ASSERT_EQ(run.err, ERR_FILE_NOT_FOUND);
	KLParser good;
	ASSERT_EQ(good.parse("var a\n"), OK);
	// The same compiler object is used again with another parser. Since the first recorded error
	// wins, one left over from the earlier run would hide any new error, so compile has to clear
	// the record at its start.
	EXPECT_EQ(run.compiler.compile(&good, run.s()), OK);
	EXPECT_EQ(run.compiler.get_error(), "");
	EXPECT_EQ(run.compiler.get_error_line(), -1);
	EXPECT_EQ(run.compiler.get_error_column(), -1);
}
