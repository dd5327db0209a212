/*************************************************************************/
/*  test_kl_compiler_class_run.cpp                                       */
/*************************************************************************/
// Compiled classes at work: "_init" with arguments for the base script's
// constructor, member initializations before the body, setters and getters
// seen from outside, default arguments of methods, and the scope records a
// debugger gets.

#include "modules/rivoduda/kl_compiler.h"
#include "tests/modules/rivoduda/kl_lang_test_fixtures.h"

#include "core/globals.h"
#include "core/object_type_db.h"
#include "support/test_env.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using varlo_test::str;

using KLCompilerClassRunWorld = kl_lang_test::CompiledScriptWorld;

// Compiles classes, creates objects through their "new" method, and then calls, sets and reads
// those objects from outside. Most calls go through kl_ccr_call, which passes pointers into
// p_args, or null when it is empty, and fails the test if the call reports an error. A run-time
// error inside a script body is looked for in the captured output instead. The Variant named
// "made" in the tests holds the new object's reference, so the plain Object pointer is good just
// as long as that Variant lives.
Variant kl_ccr_call(Object *p_obj, const char *p_method, const std::vector<Variant> &p_args) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args)
		ptrs.push_back(&v);
	Variant::CallError ce;
	Variant r = p_obj->call(p_method, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << p_method;
	return r;
}

// Both overrides do nothing, because what matters is that a debugger exists while the script is
// compiled. It is not asked to handle a break or a message.
class KLCCRDebugger : public ScriptDebugger {
public:
	void debug(ScriptLanguage *p_script, bool p_can_continue) override {}
	void send_message(const String &p_message, const Array &p_args) override {}
};

} // namespace

TEST(KLCompilerClassRun, InitPassesArgumentsToTheBaseConstructor) {
	KLCompilerClassRunWorld world;
	Ref<RIVoduda> s = world.compile(
			"extends Reference\n"
			"class A extends Reference:\n"
			"\tvar got = -1\n"
			"\tvar order = \"\"\n"
			"\tfunc _init(x):\n"
			"\t\tgot = x\n"
			"\t\torder += \"A\"\n"
			"class B extends A:\n"
			"\tvar own = 5\n"
			"\tfunc _init(v).(v * 2):\n"
			"\t\town += v\n"
			"\t\torder += \"B\"\n"
			"class C extends B:\n"
			"\tvar extra = 100\n");
	ASSERT_TRUE(s->is_valid());

	// For "B" with 3, the expression v * 2 hands 6 to the constructor of "A", so "got" is 6. "own"
	// starts at 5 and grows by v to 8, and "order" reads "AB" because the base body runs first.
	struct Row {
		const char *cls;
		std::vector<Variant> args;
		int got, own;
		const char *order;
	} rows[] = {
		{ "B", { 3 }, 6, 8, "AB" },
		// C's implicit initializer calls B's "_init" without arguments.
		{ "C", {}, 0, 0, "" },
	};
	for (const Row &r : rows) {
		Ref<RIVoduda> cls = s->get(r.cls);
		ASSERT_TRUE(cls.is_valid()) << r.cls;
		varlo_test::OutputCapture cap;
		Variant made = kl_ccr_call(cls.ptr(), "new", r.args);
		Object *obj = made;
		// An empty order marks the row that is expected to fail. Its zeros for got and own are
		// placeholders and are not checked.
		if (r.order[0] == 0) {
			// B's "_init" wants an argument the implicit call cannot give:
			// a run-time error stops C's initializer before its own members.
			ASSERT_NE(obj, nullptr);
			// The outer call to "new" still reports CALL_OK and yields an object, so the failure
			// is visible in the captured output and in the unset "extra".
			EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Invalid call to function '_init'. Expected 1 arguments." }));
			EXPECT_EQ(obj->get("extra"), Variant());
			continue;
		}
		ASSERT_NE(obj, nullptr) << r.cls << cap.text();
		EXPECT_EQ(obj->get("got"), Variant(r.got)) << r.cls;
		EXPECT_EQ(obj->get("own"), Variant(r.own)) << r.cls;
		EXPECT_EQ(str(obj->get("order")), r.order) << r.cls;
	}
}

TEST(KLCompilerClassRun, ImplicitInitializerRunsBaseThenOwnMembers) {
	KLCompilerClassRunWorld world;
	// Neither class writes an "_init", so both get an implicit one, and that of "B" calls that of
	// "A" first. "mine" reads "trace" and would not become "ab" in the other order.
	Ref<RIVoduda> s = world.compile(
			"extends Reference\n"
			"class A extends Reference:\n"
			"\tvar trace = \"a\"\n"
			"class B extends A:\n"
			"\tvar mine = trace + \"b\"\n");
	Ref<RIVoduda> b = s->get("B");
	ASSERT_TRUE(b.is_valid());
	Variant made = kl_ccr_call(b.ptr(), "new", {});
	Object *obj = made;
	ASSERT_NE(obj, nullptr);
	// The base's members exist by the time the derived ones initialize.
	EXPECT_EQ(str(obj->get("mine")), "ab");
}

TEST(KLCompilerClassRun, SetterAndGetterServeOutsideAccessOnly) {
	KLCompilerClassRunWorld world;
	Ref<RIVoduda> s = world.compile(
			"extends Reference\n"
			"var s = 1 setget set_s, get_s\n"
			"var calls = \"\"\n"
			"func set_s(v):\n"
			"\tcalls += \"set\"\n"
			"\ts = v\n"
			"func get_s():\n"
			"\tcalls += \"get\"\n"
			"\treturn s * 10\n"
			"func raw():\n"
			"\treturn s\n");
	Variant made = kl_ccr_call(s.ptr(), "new", {});
	Object *obj = made;
	ASSERT_NE(obj, nullptr);
	// Setting from outside runs set_s once. The assignment to "s" inside it goes straight to the
	// slot, otherwise the setter would call itself without end.
	obj->set("s", 4);
	// get_s returns ten times the stored value, so 40 shows that the getter ran, while the 4 from
	// raw() below shows the slot itself.
	EXPECT_EQ(obj->get("s"), Variant(40));
	EXPECT_EQ(kl_ccr_call(obj, "raw", {}), Variant(4));
	// Read last, so that it also covers raw(): had the access inside the class used the getter, a
	// second "get" would follow.
	EXPECT_EQ(str(obj->get("calls")), "setget");
}

TEST(KLCompilerClassRun, MethodDefaultsFillTheMissingTail) {
	KLCompilerClassRunWorld world;
	// Defaults are worked out at the call, from left to right and on the instance. With {1}, b
	// takes 1000 from the member and c becomes 1001; with {1, 2}, c builds on the given b and
	// becomes 3.
	Ref<RIVoduda> s = world.compile(
			"extends Reference\n"
			"var base = 1000\n"
			"func f(a, b = base, c = b + 1):\n"
			"\treturn [a, b, c]\n");
	Variant made = kl_ccr_call(s.ptr(), "new", {});
	Object *obj = made;
	ASSERT_NE(obj, nullptr);
	struct Row {
		std::vector<Variant> args;
		const char *result;
	} rows[] = {
		{ { 1 }, "1, 1000, 1001" },
		{ { 1, 2 }, "1, 2, 3" },
		{ { 1, 2, 9 }, "1, 2, 9" },
	};
	for (const Row &r : rows)
		EXPECT_EQ(str(kl_ccr_call(obj, "f", r.args)), r.result);
}

TEST(KLCompilerClassRun, UnderADebuggerLocalsAreRecordedPerLine) {
	KLCompilerClassRunWorld world;
	// Must exist before the script is compiled, because the scope records are written during
	// compilation and cannot be added later.
	KLCCRDebugger debugger;
	Ref<RIVoduda> s = world.compile(
			"func f(a):\n"
			"\tvar b = 1\n"
			"\tif a:\n"
			"\t\tvar c = 2\n"
			"\t\tc += a\n"
			"\treturn a + b\n");
	const Map<StringName, KLFunction>::Element *E = s->debug_get_member_functions().find(StringName("f"));
	ASSERT_NE(E, nullptr);
	const KLFunction *f = &E->get();
	struct Row {
		int line;
		const char *locals;
	} rows[] = {
		{ 1, "a:0 " },
		{ 3, "a:0 b:1 " },
		{ 4, "a:0 b:1 c:2 " },
		{ 6, "a:0 b:1 " },
	};
	for (const Row &r : rows) {
		List<Pair<StringName, int>> vars;
		f->debug_get_stack_member_state(r.line, &vars);
		std::string text;
		for (const List<Pair<StringName, int>>::Element *V = vars.front(); V; V = V->next())
			text += str(V->get().first) + ":" + std::to_string(V->get().second) + " ";
		EXPECT_EQ(text, r.locals) << r.line;
	}
}

// Operators with a member on either side, alone, stored into a local and
// tested by an if: the result of each kind of operand pair, a text's
// included, and a failed one reported on its line.
TEST(KLCompilerClassRun, OperatorsOnMembersGiveTheirResults) {
	KLCompilerClassRunWorld world;
	Ref<RIVoduda> s = world.compile(
			"extends Reference\n"
			"var i = 7\n"
			"var r = 0.5\n"
			"var t = \"ab\"\n"
			"func f(a):\n"
			"\tvar x = 0\n"
			"\tx = i - a\n"
			"\tvar y = a * r\n"
			"\tvar z = r + i\n"
			"\tvar w = t + str(a)\n"
			"\tvar c = 0\n"
			"\tif a > i:\n"
			"\t\tc += 1\n"
			"\tif i < a * 2:\n"
			"\t\tc += 10\n"
			"\tx += i % a\n"
			"\treturn [x, y, z, w, c, i == a, t != w]\n"
			"func bad(a):\n"
			"\treturn a - t\n");
	ASSERT_TRUE(s->is_valid());
	// For a = 9, x is 7 - 9 = -2 and then grows by 7 % 9 = 7 to 5. Both conditions hold, 9 > 7 and
	// 7 < 18, so c is 11. For a = 7 the first comparison fails on equal values and c is 10.
	struct Row {
		int a;
		const char *result;
	} rows[] = {
		{ 3, "5, 1.5, 7.5, ab3, 0, False, True" },
		{ 7, "0, 3.5, 7.5, ab7, 10, True, True" },
		{ 9, "5, 4.5, 7.5, ab9, 11, False, True" },
	};
	Variant made = kl_ccr_call(s.ptr(), "new", {});
	Object *obj = made;
	ASSERT_NE(obj, nullptr);
	for (const Row &r : rows) {
		SCOPED_TRACE(r.a);
		// A new capture for each row, so that an error is reported with the row that caused it.
		varlo_test::OutputCapture cap;
		EXPECT_EQ(String(kl_ccr_call(obj, "f", { r.a })).utf8().get_data(), std::string(r.result));
		EXPECT_EQ(cap.errors(), std::vector<std::string>());
	}
	varlo_test::OutputCapture cap;
	const Variant *args[1] = {};
	Variant one = 1;
	args[0] = &one;
	Variant::CallError ce;
	// Called directly and not through kl_ccr_call, so the test makes no claim about ce. The
	// expected text names the operand types in the order of the expression, a - t.
	obj->call("bad", args, 1, ce);
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Invalid operands 'int' and 'String' in operator '-'." }));
}
