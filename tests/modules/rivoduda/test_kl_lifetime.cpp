/*************************************************************************/
/*  test_kl_lifetime.cpp                                                 */
/*************************************************************************/
// Objects and scripts that go away while script code still uses them: a
// function freeing its own object or dropping its script, a suspended call
// whose script or instance is freed before the resume, values that still
// hold an object after it was freed, a member set from outside that lets
// its object's last count go, a script Thread freeing the object
// another thread's script is using, calls nested until the depth limit or
// the thread's stack refuses one, on the main thread and on others, a
// spent suspended call, counted objects in a call's temporaries, and
// instance_from_id of an object freed on another thread.

#include "modules/rivoduda/kl_function_state.h"
#include "modules/rivoduda/kl_functions.h"
#include "tests/modules/rivoduda/kl_lang_test_fixtures.h"

#include "core/func_ref.h"
#include "core/os/thread.h"
#include "scene/main/node.h"

#include "tests/support/main_thread_scope.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using varlo_test::OutputCapture;

namespace {

std::string kl_life_str(const Variant &p_value) {
	return String(p_value).utf8().get_data();
}

Variant kl_life_call(Object *p_obj, const char *p_method, const Variant &p_arg = Variant()) {
	const Variant *args[1] = { &p_arg };
	Variant::CallError ce;
	Variant r = p_obj->call(p_method, args, p_arg.get_type() == Variant::NIL ? 0 : 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << p_method;
	return r;
}

} // namespace

// The rest of the function runs on the live object and script; the object
// goes once the function has returned.
TEST(KLLifetime, FunctionFreeingItsOwnObjectOrScriptRunsToItsEnd) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = world.compile(
			"var tag = \"alive\"\n"
			"func die():\n"
			"\tfree()\n"
			"\ttag += \" after free\"\n"
			"\treturn tag\n"
			"func drop():\n"
			"\tset_script(null)\n"
			"\ttag += \" after drop\"\n"
			"\treturn tag\n");
	ASSERT_TRUE(s->is_valid());
	struct Row {
		const char *method;
		const char *result;
		bool object_gone;
	} rows[] = {
		{ "die", "alive after free", true },
		{ "drop", "alive after drop", false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		Object *obj = memnew(Object);
		obj->set_script(s.get_ref_ptr());
		const ObjectID id = obj->get_instance_ID();
		OutputCapture capture;
		EXPECT_EQ(kl_life_str(kl_life_call(obj, r.method)), r.result);
		EXPECT_EQ(capture.text(), "");
		EXPECT_EQ(ObjectDB::get_instance(id) == nullptr, r.object_gone);
		if (!r.object_gone) {
			EXPECT_EQ(obj->get_script_instance(), nullptr);
			memdelete(obj);
		}
	}
}

// A member set from outside the script that held its object's last count:
// the object goes once the set is done, with or without a setter to run
// (which runs on the live instance), and nothing is reported.
TEST(KLLifetime, ASetThatDropsTheObjectsLastCountEndsBeforeTheObjectGoes) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = world.compile(
			"extends Reference\n"
			"var me\n"
			"var held setget set_held\n"
			"func set_held(v):\n"
			"\tprint(\"setter \", me == null, \" \", held == null)\n");
	ASSERT_TRUE(s->is_valid());
	struct Row {
		const char *member;
		const char *printed_first;
		const char *printed;
	} rows[] = {
		{ "me", "", "" },
		{ "held", "setter True False\n", "setter True True\n" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.member);
		Reference *obj = memnew(Reference);
		obj->set_script(s.get_ref_ptr());
		const ObjectID id = obj->get_instance_ID();
		OutputCapture capture;
		{
			Ref<Reference> first(obj);
			obj->set(r.member, first);
		}
		ASSERT_NE(ObjectDB::get_instance(id), nullptr); // held by its member alone
		EXPECT_EQ(capture.take(), r.printed_first);
		bool valid = false;
		obj->set(r.member, Variant(), &valid);
		EXPECT_TRUE(valid);
		EXPECT_EQ(capture.text(), r.printed);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
}

// A suspended call keeps its code alive: the script may go before the
// resume. With an instance, the resume finds the instance gone and reports.
TEST(KLLifetime, ResumeAfterTheScriptIsFreedRunsNoFreedCode) {
	struct Row {
		const char *name;
		bool on_instance;
		const char *result;
		std::vector<std::string> errors;
	} rows[] = {
		{ "static function", false, "resumed", {} },
		{ "instance freed", true, "", { "Resumed after yield, but the instance the function ran on is gone." } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		kl_lang_test::CompiledScriptWorld world;
		Ref<RIVoduda> s = world.compile(
				"func wait():\n"
				"\tyield()\n"
				"\treturn \"resumed\"\n"
				"static func wait_static():\n"
				"\tyield()\n"
				"\treturn \"resumed\"\n");
		ASSERT_TRUE(s->is_valid());
		const ObjectID script_id = s->get_instance_ID();
		Ref<KLFunctionState> state;
		if (r.on_instance) {
			Object *obj = memnew(Object);
			obj->set_script(s.get_ref_ptr());
			state = kl_life_call(obj, "wait");
			memdelete(obj);
		} else {
			state = kl_life_call(s.ptr(), "wait_static");
		}
		ASSERT_TRUE(state.is_valid());
		s.unref();

		OutputCapture capture;
		EXPECT_EQ(kl_life_str(state->resume()), r.result);
		EXPECT_EQ(capture.errors(), r.errors);
		EXPECT_FALSE(state->is_valid());
		// Spent, the state lets the script go.
		state.unref();
		EXPECT_EQ(ObjectDB::get_instance(script_id), nullptr);
	}
}

// n.free() in the middle of a function: every later use of n reports the
// freed instance (or reads as null) instead of reading freed memory.
TEST(KLLifetime, ValueOfAFreedObjectReportsInsteadOfReadingIt) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = world.compile(
			"func call_it(n):\n"
			"\tn.free()\n"
			"\treturn n.get_type()\n"
			"func get_it(n):\n"
			"\tn.free()\n"
			"\treturn n.foo\n"
			"func set_it(n):\n"
			"\tn.free()\n"
			"\tn.foo = 1\n"
			"func index_it(n):\n"
			"\tn.free()\n"
			"\treturn n[\"foo\"]\n"
			"func equals_null(n):\n"
			"\tn.free()\n"
			"\treturn n == null\n"
			"func equals_copy(n):\n"
			"\tvar m = n\n"
			"\tn.free()\n"
			"\treturn n == m\n"
			"func truth(n):\n"
			"\tn.free()\n"
			"\tif n:\n"
			"\t\treturn \"true\"\n"
			"\treturn \"false\"\n"
			"func text(n):\n"
			"\tn.free()\n"
			"\treturn str(n)\n"
			"func extends_test(n):\n"
			"\tn.free()\n"
			"\treturn n extends Reference\n"
			"func iterate(n):\n"
			"\tn.free()\n"
			"\tfor i in n:\n"
			"\t\treturn i\n");
	ASSERT_TRUE(s->is_valid());
	Object *obj = memnew(Object);
	obj->set_script(s.get_ref_ptr());
	struct Row {
		const char *method;
		const char *result;
		const char *error; // empty: none
	} rows[] = {
		{ "call_it", "", "Attempt to call function 'get_type' in base 'previously freed instance' on a null instance." },
		{ "get_it", "", "Invalid get index 'foo' (on base: 'previously freed instance')." },
		{ "set_it", "", "Invalid set index 'foo' (on base: 'previously freed instance')." },
		{ "index_it", "", "Invalid get index 'foo' (on base: 'previously freed instance')." },
		{ "equals_null", "True", "" },
		{ "equals_copy", "True", "" },
		{ "truth", "false", "" },
		{ "text", "[Object:previously freed]", "" },
		{ "extends_test", "False", "" },
		{ "iterate", "", "Unable to iterate on object of type  Object'." },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		Object *victim = memnew(Object);
		const ObjectID id = victim->get_instance_ID();
		OutputCapture capture;
		EXPECT_EQ(kl_life_str(kl_life_call(obj, r.method, victim)), r.result);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		const std::vector<std::string> expected = r.error[0] ? std::vector<std::string>{ r.error } : std::vector<std::string>{};
		EXPECT_EQ(capture.errors(), expected);
	}
	memdelete(obj);
}

// A value assigned from a temporary (a call's result, an element read)
// or handed to a call in one is the object itself, read again after the assignment, and holds no
// more counts than a copy of a variable: a suspended call of each kind
// holds as many, and all of them go with the calls.
TEST(KLLifetime, AssignedTemporaryLeavesOneCount) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = world.compile(
			"func same(x):\n"
			"\treturn x\n"
			"func plain(r):\n"
			"\tvar a = r\n"
			"\tvar b = a\n"
			"\tyield()\n"
			"\treturn a == r and b == r\n"
			"func from_call(r):\n"
			"\tvar a = null\n"
			"\ta = same(r)\n"
			"\tvar b = a\n"
			"\tyield()\n"
			"\treturn a == r and b == r\n"
			"func from_element(r):\n"
			"\tvar a = null\n"
			"\ta = [r][0]\n"
			"\tvar b = a\n"
			"\tyield()\n"
			"\treturn a == r and b == r\n"
			"func through_argument(r):\n"
			"\tvar a = null\n"
			"\ta = same([r][0])\n"
			"\tvar b = same(same(a))\n"
			"\tyield()\n"
			"\treturn a == r and b == r\n");
	ASSERT_TRUE(s->is_valid());
	Object *obj = memnew(Object);
	obj->set_script(s.get_ref_ptr());
	Ref<Reference> r = memnew(Reference);
	OutputCapture capture;
	int counts[4] = {};
	const char *methods[4] = { "plain", "from_call", "from_element", "through_argument" };
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(methods[i]);
		Variant state = kl_life_call(obj, methods[i], r);
		Ref<KLFunctionState> fs = state;
		ASSERT_TRUE(fs.is_valid());
		counts[i] = r->reference_get_count();
		EXPECT_EQ(kl_life_str(fs->resume()), "True");
	}
	EXPECT_EQ(counts[1], counts[0]);
	EXPECT_EQ(counts[2], counts[0]);
	EXPECT_EQ(counts[3], counts[0]);
	EXPECT_EQ(capture.text(), "");
	EXPECT_EQ(r->reference_get_count(), 1);
	memdelete(obj);
}

// Counted objects read as elements into temporaries, handed on as a call's
// argument or self, and let go as the call leaves: an object whose last
// count such a slot held goes then, once; one held elsewhere too stays, its
// count as it was before. The loop reads element i and i - 1 of an array
// of instances, calls a method of the one with the other, and lets both go
// each time; the counts of a Reference read out of an array the same way
// are back to the array's and the test's once the function returns. (A
// weak reference to an object whose count is 0 gives null whether or not
// the object went: the objects are counted too.)
TEST(KLLifetime, ElementsArgumentsAndSelvesInTemporariesCountTheirObjectsOnce) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = world.compile(
			"class Box:\n"
			"\tvar v = 1\n"
			"\tvar seen = null\n"
			"\tfunc _init(p):\n"
			"\t\tv = p\n"
			"\tfunc read(other):\n"
			"\t\tseen = weakref(other)\n"
			"\t\treturn v * other.v\n"
			"\tfunc mark(holder):\n"
			"\t\tholder.seen = weakref(self)\n"
			"\t\treturn v\n"
			"\tfunc twice(x):\n"
			"\t\treturn 2 * x\n"
			"func argument_last():\n"
			"\tvar h = Box.new(2)\n"
			"\tvar r = h.read(Box.new(3))\n"
			"\treturn str(r) + \" \" + str(h.seen.get_ref() == null)\n"
			"func argument_held():\n"
			"\tvar h = Box.new(2)\n"
			"\tvar b = Box.new(5)\n"
			"\tvar r = h.read(b)\n"
			"\treturn str(r) + \" \" + str(h.seen.get_ref() == b)\n"
			"func self_last():\n"
			"\tvar h = Box.new(2)\n"
			"\tvar r = Box.new(7).mark(h)\n"
			"\treturn str(r) + \" \" + str(h.seen.get_ref() == null)\n"
			"func self_held():\n"
			"\tvar h = Box.new(2)\n"
			"\tvar b = Box.new(7)\n"
			"\tvar r = b.mark(h)\n"
			"\treturn str(r) + \" \" + str(h.seen.get_ref() == b)\n"
			"func elements():\n"
			"\tvar a = []\n"
			"\tfor i in range(40):\n"
			"\t\ta.append(Box.new(i % 5))\n"
			"\tvar first = weakref(a[0])\n"
			"\tvar last = weakref(a[39])\n"
			"\tvar s = 0\n"
			"\tvar i = 1\n"
			"\twhile i < 40:\n"
			"\t\ts += a[i].read(a[i - 1])\n"
			"\t\ti += 1\n"
			"\tvar kept = first.get_ref() == a[0] and last.get_ref() == a[39]\n"
			"\ta = null\n"
			"\treturn str(s) + \" \" + str(kept) + \" \" + str(first.get_ref() == null and last.get_ref() == null)\n"
			"func references(r):\n"
			"\tvar a = [r, r]\n"
			"\tvar n = 0\n"
			"\tvar i = 0\n"
			"\twhile i < 10:\n"
			"\t\tif a[i % 2] == r:\n"
			"\t\t\tn += 1\n"
			"\t\ti += 1\n"
			"\treturn n\n"
			"func texts(t):\n"
			"\tvar a = [t, t]\n"
			"\tvar b = Box.new(1)\n"
			"\tvar n = 0\n"
			"\tvar i = 0\n"
			"\twhile i < 10:\n"
			"\t\tn += b.call(a[i % 2], i)\n"
			"\t\tif a[i % 2] == t:\n"
			"\t\t\tn += 1\n"
			"\t\ti += 1\n"
			"\treturn str(n) + \" \" + a[0] + a[1]\n");
	ASSERT_TRUE(s->is_valid());
	struct Row {
		const char *method;
		const char *result;
	} rows[] = {
		{ "argument_last", "6 True" },
		{ "argument_held", "10 True" },
		{ "self_last", "7 True" },
		{ "self_held", "7 True" },
		// The sum of (i % 5) * ((i - 1) % 5) for i from 1 to 39.
		{ "elements", "160 True True" },
	};
	Object *obj = memnew(Object);
	obj->set_script(s.get_ref_ptr());
	OutputCapture capture;
	const int objects = ObjectDB::get_object_count();
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		for (int turn = 0; turn < 2; turn++) { // the second finds the call sites filled
			EXPECT_EQ(kl_life_str(kl_life_call(obj, r.method)), r.result);
			EXPECT_EQ(ObjectDB::get_object_count(), objects); // every Box and weak reference gone
		}
	}
	Ref<Reference> held = memnew(Reference);
	EXPECT_EQ(kl_life_str(kl_life_call(obj, "references", held)), "10");
	EXPECT_EQ(held->reference_get_count(), 1);
	// A text read out of an array into a temporary (a call's name, an
	// operand) takes one count of its block, given back as the temporary
	// is overwritten or goes: the block's count (its first word, 12 bytes
	// before the code points) is this String's alone after the call.
	const String name = String("tw") + "ice"; // a block of its own
	EXPECT_EQ(kl_life_str(kl_life_call(obj, "texts", name)), "100 twicetwice"); // 2 * (0 + ... + 9) + 10
	EXPECT_EQ(*reinterpret_cast<const int *>(reinterpret_cast<const uint8_t *>(name.ptr()) - 12), 1);
	EXPECT_EQ(capture.text(), "");
	memdelete(obj);
}

// An instance made by "new" lives in its object's own allocation: dropped
// during one of its own calls it stays until the call returns, replaced by
// another script's instance it goes at once, and it goes with its object
// (the leak checker and the address checker see every case through).
TEST(KLLifetime, InstanceMadeByNewGoesWithItsObjectOrItsScript) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = world.compile(
			"extends Reference\n"
			"var tag = \"made\"\n"
			"var list = [1, 2]\n"
			"func _init(p_tag):\n"
			"\ttag = p_tag\n"
			"func drop():\n"
			"\tset_script(null)\n"
			"\ttag += \" dropped\"\n"
			"\tlist.append(tag)\n"
			"\treturn list\n"
			"func get_tag():\n"
			"\treturn tag\n");
	ASSERT_TRUE(s->is_valid());
	Ref<RIVoduda> other = world.compile(
			"extends Reference\n"
			"var other = 3\n");
	ASSERT_TRUE(other->is_valid());
	struct Row {
		const char *what;
		const char *result;
	} rows[] = {
		{ "kept", "one" },
		{ "drop", "1, 2, one dropped" },
		{ "replace", "3" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		OutputCapture capture;
		Variant made = kl_life_call(s.ptr(), "new", "one");
		Ref<Reference> ref = made;
		ASSERT_TRUE(ref.is_valid());
		made = Variant();
		const ObjectID id = ref->get_instance_ID();
		std::string got;
		if (std::string(r.what) == "kept") {
			got = kl_life_str(kl_life_call(ref.ptr(), "get_tag"));
		} else if (std::string(r.what) == "drop") {
			got = kl_life_str(kl_life_call(ref.ptr(), "drop"));
			EXPECT_EQ(ref->get_script_instance(), nullptr);
		} else {
			ref->set_script(other.get_ref_ptr());
			got = kl_life_str(ref->get("other"));
		}
		EXPECT_EQ(got, r.result);
		EXPECT_EQ(capture.text(), "");
		ref = Ref<Reference>();
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
}

// An object a script's "new" makes holds two counts of the script, its
// instance's and its script reference's, taken together in one step where
// the script is owned by a Ref; a script no Ref adopted yet is adopted by
// the first instance, as before. Whichever way "new" is reached (by name,
// or from code in the caller's loop), the counts are those, the object
// runs the script, and its going gives both back.
TEST(KLLifetime, AnObjectMadeByNewCountsItsScriptForItsInstanceAndItsScriptReference) {
	kl_lang_test::CompiledScriptWorld world;
	const char *const code =
			"extends Reference\n"
			"class Point:\n"
			"\tvar x\n"
			"\tfunc _init(p_x):\n"
			"\t\tx = p_x\n"
			"func make(n):\n"
			"\tvar made = []\n"
			"\tfor i in range(n):\n"
			"\t\tmade.append(Point.new(i))\n"
			"\treturn made\n";
	Ref<RIVoduda> s = world.compile(code);
	ASSERT_TRUE(s->is_valid());
	Ref<Reference> runner = world.instance(s);
	Ref<RIVoduda> point = s->get("Point");
	ASSERT_TRUE(point.is_valid());
	struct Row {
		const char *way;
		int made;
	};
	// clang-format off
	const Row rows[] = {
		{ "in the loop", 1 },
		{ "in the loop", 5 },
		{ "by name", 3 },
	};
	// clang-format on
	for (const Row &row : rows) {
		SCOPED_TRACE(row.way);
		SCOPED_TRACE(row.made);
		OutputCapture capture;
		const int before = point->reference_get_count();
		Array made;
		if (std::string(row.way) == "in the loop")
			made = kl_life_call(runner.ptr(), "make", row.made);
		else {
			for (int i = 0; i < row.made; i++)
				made.push_back(kl_life_call(point.ptr(), "new", i));
		}
		ASSERT_EQ(made.size(), row.made);
		EXPECT_EQ(point->reference_get_count(), before + 2 * row.made);
		for (int i = 0; i < row.made; i++) {
			const Ref<Reference> o = made[i];
			ASSERT_TRUE(o.is_valid());
			EXPECT_EQ(o->reference_get_count(), 2); // the array's and this one
			EXPECT_EQ(RefPtr(o->get_script()), point.get_ref_ptr());
			EXPECT_EQ(int(o->get("x")), i);
		}
		made = Array();
		EXPECT_EQ(point->reference_get_count(), before);
		EXPECT_EQ(capture.text(), "");
	}

	// No Ref adopted the script yet: its first instance does, and the
	// script goes with the last of its objects.
	RIVoduda *fresh = memnew(RIVoduda);
	fresh->set_source_code(String::utf8("extends Reference\nvar m = 1\n"));
	ASSERT_EQ(fresh->reload(), OK);
	const ObjectID fresh_id = fresh->get_instance_ID();
	{
		const Variant first = kl_life_call(fresh, "new");
		const Ref<Reference> o = first;
		ASSERT_TRUE(o.is_valid());
		EXPECT_TRUE(fresh->is_adopted());
		EXPECT_EQ(fresh->reference_get_count(), 2);
		EXPECT_EQ(int(o->get("m")), 1);
	}
	EXPECT_EQ(ObjectDB::get_instance(fresh_id), nullptr);
}

namespace {

// The object a script uses while a script Thread frees it. Every use that
// runs code of its own ("poke", "note", a property by name) notes one begun
// while the object is being destroyed: its destructor marks it dying and
// takes a while, with its script instance for the first half and without
// it for the second (so that a member's short way falls back to the way by
// name, which reaches the object's own code).
class KLDyingTarget : public Object {
public:
	static std::atomic<int> destroyed;
	static std::atomic<int> entered_while_dying;
	std::atomic<bool> dying{ false };
	std::atomic<int> answers{ 0 };

	KLDyingTarget() { add_user_signal(MethodInfo("done")); }
	void note_entry() {
		if (dying.load())
			entered_while_dying++;
		answers++;
	}
	using Object::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (p_method == StringName("used")) {
			r_error.error = Variant::CallError::CALL_OK;
			return answers.load() > 0;
		}
		if (p_method == StringName("poke") || p_method == StringName("note")) {
			note_entry();
			r_error.error = Variant::CallError::CALL_OK;
			return Variant();
		}
		return Object::call(p_method, p_args, p_argcount, r_error);
	}
	const StringName &get_type_name() const override {
		if (dying.load())
			entered_while_dying++;
		return Object::get_type_name();
	}
	~KLDyingTarget() {
		dying = true;
		std::this_thread::sleep_for(std::chrono::microseconds(150));
		set_script(RefPtr());
		std::this_thread::sleep_for(std::chrono::microseconds(150));
		destroyed++;
	}

protected:
	bool _getv(const StringName &p_name, Variant &r_value) const override {
		if (dying.load())
			entered_while_dying++;
		return false;
	}
	bool _setv(const StringName &p_name, const Variant &p_value) override {
		if (dying.load())
			entered_while_dying++;
		return false;
	}
};

std::atomic<int> KLDyingTarget::destroyed(0);
std::atomic<int> KLDyingTarget::entered_while_dying(0);

} // namespace

// A script uses an object in a loop (each way the interpreter reaches an
// object a value names without counting a reference) while a script Thread
// frees it: each use runs on the whole object, or finds it gone and fails
// with the report a freed object gets; none reaches it as it is destroyed.
TEST(KLLifetime, AnObjectFreedByAScriptThreadIsNeverReachedAsItIsDestroyed) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> driver = world.compile(
			"var held\n"
			"func run(n, what):\n"
			"\tvar t = Thread.new()\n"
			"\tt.start(self, \"free_once_used\", n)\n"
			"\tn.poke()\n"
			"\tcall(what, n)\n"
			"\theld = null\n"
			"\tt.wait_to_finish()\n"
			"func free_once_used(n):\n"
			"\twhile not n.used():\n"
			"\t\tpass\n"
			"\tn.free()\n"
			"func calls(n):\n"
			"\twhile n:\n"
			"\t\tn.poke()\n"
			"func script_calls(n):\n"
			"\twhile n:\n"
			"\t\tn.touch()\n"
			"func reads(n):\n"
			"\tvar x\n"
			"\twhile n:\n"
			"\t\tx = n.value\n"
			"func member_reads(n):\n"
			"\theld = n\n"
			"\tvar x\n"
			"\twhile held:\n"
			"\t\tx = held.value\n"
			"func writes(n):\n"
			"\twhile n:\n"
			"\t\tn.value = 2\n"
			"func member_writes(n):\n"
			"\theld = n\n"
			"\twhile held:\n"
			"\t\theld.value = 2\n"
			"func extends_tests(n):\n"
			"\twhile n and not (n extends Reference):\n"
			"\t\tpass\n"
			"func sorts(n):\n"
			"\tvar a = [2, 1]\n"
			"\twhile n:\n"
			"\t\ta.sort_custom(n, \"compare\")\n"
			"\t\tn.poke()\n"
			"func resumes(n):\n"
			"\twhile n:\n"
			"\t\tvar state = n.wait()\n"
			"\t\tstate.resume()\n"
			"func hold(n):\n"
			"\tyield(n, \"done\")\n"
			"func yields(n):\n"
			"\twhile n:\n"
			"\t\thold(n)\n"
			"\t\tn.poke()\n"
			"func weakrefs(n):\n"
			"\twhile n:\n"
			"\t\tweakref(n)\n"
			"\t\tn.poke()\n");
	ASSERT_TRUE(driver->is_valid());
	Ref<RIVoduda> target = world.compile(
			"var value = 1\n"
			"func touch():\n"
			"\tnote()\n"
			"func compare(a, b):\n"
			"\tnote()\n"
			"\treturn a < b\n"
			"func wait():\n"
			"\tyield()\n"
			"\tnote()\n");
	ASSERT_TRUE(target->is_valid());
	const std::string freed_call = "Attempt to call function 'poke' in base 'previously freed instance' on a null instance.";
	struct Row {
		const char *what;
		bool scripted; // the object runs the target script
		// The reports a use of the object once it is gone may give.
		std::vector<std::string> reports;
	} rows[] = {
		{ "calls", false, { freed_call } },
		{ "script_calls", true, { "Attempt to call function 'touch' in base 'previously freed instance' on a null instance." } },
		{ "reads", true, { "Invalid get index 'value' (on base: 'previously freed instance')." } },
		{ "member_reads", true, { "Invalid get index 'value' (on base: 'previously freed instance')." } },
		{ "writes", true, { "Invalid set index 'value' (on base: 'previously freed instance')." } },
		{ "member_writes", true, { "Invalid set index 'value' (on base: 'previously freed instance')." } },
		{ "extends_tests", false, {} },
		{ "sorts", true, { "Parameter ' p_obj ' is null.", freed_call } },
		{ "resumes", true, { "Resumed after yield, but the instance the function ran on is gone.", "Attempt to call function 'wait' in base 'previously freed instance' on a null instance." } },
		{ "yields", false, { "First argument of yield() not of type object.", freed_call } },
		{ "weakrefs", false, { freed_call } },
	};
	// As in the engine, this thread is the main one: a connected object the
	// script Thread frees is handed here, and deleted as a frame ends.
	varlo_test::MainThreadScope main_thread(Thread::get_caller_ID());
	Object *runner = memnew(Object);
	runner->set_script(driver.get_ref_ptr());
	const int ROUNDS = 12;
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		KLDyingTarget::destroyed = 0;
		KLDyingTarget::entered_while_dying = 0;
		OutputCapture capture;
		for (int round = 0; round < ROUNDS; round++) {
			KLDyingTarget *n = memnew(KLDyingTarget);
			if (r.scripted)
				n->set_script(target.get_ref_ptr());
			const Variant what = r.what;
			const Variant *args[2] = { nullptr, &what };
			const Variant value = static_cast<Object *>(n);
			args[0] = &value;
			Variant::CallError ce;
			runner->call("run", args, 2, ce);
			EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
			ObjectDB::flush_handed_deletions();
		}
		EXPECT_EQ(KLDyingTarget::entered_while_dying.load(), 0);
		EXPECT_EQ(KLDyingTarget::destroyed.load(), ROUNDS);
		for (const std::string &e : capture.errors())
			EXPECT_TRUE(std::find(r.reports.begin(), r.reports.end(), e) != r.reports.end()) << e;
	}
	memdelete(runner);
}

namespace {

const char *const kl_life_overflow = "Stack overflow: more than 1024 nested script calls (infinite recursion?).";
const char *const kl_life_stack_short = "Stack overflow: too little of the thread's stack is left for another nested script call (infinite recursion?).";

// Each way nests n + 1 calls: through the engine by name or through a
// funcref (a machine stack frame of the interpreter and of the engine per
// level), or straight (in the caller's loop); "on_thread" runs one of them
// on a script Thread.
const char *const kl_life_nesting =
		"func by_call(n):\n"
		"\tif n == 0:\n"
		"\t\treturn 0\n"
		"\treturn call(\"by_call\", n - 1) + 1\n"
		"func by_ref(n):\n"
		"\tif n == 0:\n"
		"\t\treturn 0\n"
		"\treturn funcref(self, \"by_ref\").call_func(n - 1) + 1\n"
		"func direct(n):\n"
		"\tif n == 0:\n"
		"\t\treturn 0\n"
		"\treturn direct(n - 1) + 1\n"
		"func on_thread(way, n):\n"
		"\tvar t = Thread.new()\n"
		"\tt.start(self, way, n)\n"
		"\treturn t.wait_to_finish()\n";

// Calls of the ways above, run one after the other on one thread, and what
// each gave: its result and its reports.
struct KLLifeNesting {
	struct Call {
		const char *way;
		int n;
		std::string result;
		std::vector<std::string> reports;
	};
	Object *obj = nullptr;
	bool on_script_thread = false; // each through "on_thread"
	std::vector<Call> calls;
};

void kl_life_nest(void *p_nesting) {
	KLLifeNesting *nesting = static_cast<KLLifeNesting *>(p_nesting);
	for (KLLifeNesting::Call &c : nesting->calls) {
		OutputCapture capture;
		if (nesting->on_script_thread) {
			const Variant way = c.way, n = c.n;
			const Variant *args[2] = { &way, &n };
			Variant::CallError ce;
			c.result = kl_life_str(nesting->obj->call("on_thread", args, 2, ce));
			EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		} else {
			c.result = kl_life_str(kl_life_call(nesting->obj, c.way, c.n));
		}
		c.reports = capture.errors();
	}
}

void *kl_life_nest_on_pthread(void *p_nesting) {
	kl_life_nest(p_nesting);
	return nullptr;
}

} // namespace

// However a script nests its calls, on the main thread, on a script Thread
// or on a thread the engine starts: 1024 of them run, the 1025th is refused
// with the one report and the thread's calls all return, and the next calls
// run as before.
TEST(KLLifetime, NestedCallsOnEveryThreadEndInTheDepthReport) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = world.compile(kl_life_nesting);
	ASSERT_TRUE(s->is_valid());
	Object *obj = memnew(Object);
	obj->set_script(s.get_ref_ptr());
	struct Row {
		int n;
		const char *result;
		const char *report; // null: none
	} rows[] = {
		{ 1023, "1023", nullptr },
		{ 1024, "", kl_life_overflow },
		{ 1023, "1023", nullptr }, // the limit is where it was
		{ 3, "3", nullptr },
	};
	const char *const ways[] = { "by_call", "by_ref", "direct" };
	const char *const wheres[] = { "main thread", "script Thread", "engine thread" };
	for (const char *where : wheres) {
		for (const char *way : ways) {
			SCOPED_TRACE(std::string(way) + " on the " + where);
			KLLifeNesting nesting;
			nesting.obj = obj;
			nesting.on_script_thread = std::string(where) == "script Thread";
			for (const Row &r : rows)
				nesting.calls.push_back({ way, r.n, "", {} });
			if (std::string(where) == "engine thread") {
				Thread *t = Thread::create(kl_life_nest, &nesting);
				ASSERT_NE(t, nullptr);
				Thread::wait_to_finish(t);
				memdelete(t);
			} else {
				kl_life_nest(&nesting);
			}
			for (size_t i = 0; i < nesting.calls.size(); i++) {
				SCOPED_TRACE(rows[i].n);
				EXPECT_EQ(nesting.calls[i].result, rows[i].result);
				EXPECT_EQ(nesting.calls[i].reports, rows[i].report ? std::vector<std::string>{ rows[i].report } : std::vector<std::string>{});
			}
		}
	}
	memdelete(obj);
}

// On a thread whose stack cannot hold 1024 levels (one the engine did not
// start, with a small stack), a call through the engine is refused before
// the stack runs out, with its own report, and the thread's calls all
// return; so is a call whose frame alone would not fit. Calls in the
// caller's loop take no machine stack and reach the depth limit. The next
// calls run as before.
TEST(KLLifetime, NestedCallsOnAShortStackEndInTheStackReport) {
	kl_lang_test::CompiledScriptWorld world;
	// And a function whose frame alone, 40000 slots, is larger than the
	// thread's stack.
	std::string code = std::string(kl_life_nesting) + "func wide(n):\n";
	for (int i = 0; i < 40000; i++)
		code += "\tvar v" + std::to_string(i) + "\n";
	code += "\treturn n\n";
	Ref<RIVoduda> s = world.compile(code.c_str());
	ASSERT_TRUE(s->is_valid());
	Object *obj = memnew(Object);
	obj->set_script(s.get_ref_ptr());
	struct Row {
		const char *way;
		int n;
		const char *result;
		const char *report; // null: none
	} rows[] = {
		{ "by_call", 5000, "", kl_life_stack_short },
		{ "by_call", 10, "10", nullptr }, // the refusal is over
		{ "by_ref", 5000, "", kl_life_stack_short },
		{ "by_ref", 10, "10", nullptr },
		{ "direct", 5000, "", kl_life_overflow },
		{ "direct", 10, "10", nullptr },
		{ "wide", 1, "", kl_life_stack_short },
		{ "by_call", 10, "10", nullptr },
	};
	KLLifeNesting nesting;
	nesting.obj = obj;
	for (const Row &r : rows)
		nesting.calls.push_back({ r.way, r.n, "", {} });
		// The race checker's own state of each thread (0.8 MiB) comes out of
		// the thread's stack.
#if defined(__SANITIZE_THREAD__)
	const size_t stack_size = 1536 * 1024;
#else
	const size_t stack_size = 512 * 1024;
#endif
	pthread_attr_t attr;
	ASSERT_EQ(pthread_attr_init(&attr), 0);
	ASSERT_EQ(pthread_attr_setstacksize(&attr, stack_size), 0);
	pthread_t thread;
	ASSERT_EQ(pthread_create(&thread, &attr, kl_life_nest_on_pthread, &nesting), 0);
	pthread_join(thread, nullptr);
	pthread_attr_destroy(&attr);
	for (size_t i = 0; i < nesting.calls.size(); i++) {
		const Row &r = rows[i];
		SCOPED_TRACE(std::string(r.way) + "(" + std::to_string(r.n) + ")");
		EXPECT_EQ(nesting.calls[i].result, r.result);
		EXPECT_EQ(nesting.calls[i].reports, r.report ? std::vector<std::string>{ r.report } : std::vector<std::string>{});
	}
	memdelete(obj);
}

// A spent state keeps nothing of its call: an object that keeps the state
// of its own resumed call (in a member, as `st = wait()` does) goes with its
// last outside reference, whether the call was resumed by resume or by the
// signal it waited on.
TEST(KLLifetime, ASpentStateLetsItsObjectGo) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = world.compile(
			"extends Reference\n"
			"var st\n"
			"func wait():\n"
			"\tyield()\n"
			"\treturn 1\n"
			"func wait_signal():\n"
			"\tyield(self, \"go\")\n"
			"\treturn 2\n"
			"func by_resume():\n"
			"\tst = wait()\n"
			"\treturn st.resume()\n"
			"func by_signal():\n"
			"\tst = wait_signal()\n"
			"\temit_signal(\"go\")\n"
			"\treturn st.is_valid()\n");
	ASSERT_TRUE(s->is_valid());
	struct Row {
		const char *method;
		const char *result;
	} rows[] = {
		{ "by_resume", "1" },
		{ "by_signal", "False" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		Ref<Reference> o = memnew(Reference);
		o->add_user_signal(MethodInfo("go"));
		o->set_script(s.get_ref_ptr());
		const ObjectID id = o->get_instance_ID();
		OutputCapture capture;
		EXPECT_EQ(kl_life_str(kl_life_call(o.ptr(), r.method)), r.result);
		EXPECT_EQ(capture.text(), "");
		o.unref();
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
}

namespace {

// One thread's share of the instance list test: instances made, asked
// about and let go, the answers counted.
struct KLLifeMaker {
	RIVoduda *script = nullptr;
	int made = 0;
	int listed = 0;
};

void kl_life_make_many(void *p_maker) {
	KLLifeMaker *maker = static_cast<KLLifeMaker *>(p_maker);
	std::vector<Variant> live;
	for (int round = 0; round < 4; round++) {
		for (int i = 0; i < 500; i++) {
			Variant::CallError err;
			Variant v = maker->script->call("new", nullptr, 0, err);
			if (v.get_type() == Variant::OBJECT)
				maker->made++;
			live.push_back(v);
		}
		for (const Variant &v : live)
			maker->listed += maker->script->instance_has(v) ? 1 : 0;
		// Every other one goes: the list's records empty out and fill again.
		for (size_t i = 0; i < live.size(); i += 2)
			live[i] = Variant();
		live.erase(std::remove_if(live.begin(), live.end(), [](const Variant &p_v) { return p_v.get_type() == Variant::NIL; }), live.end());
	}
}

} // namespace

// A script's list of its instances is written by every thread that makes
// or lets go of one and read by instance_has on any: each thread finds
// each of its live instances listed, and the list is empty once they have
// all gone (the script recompiles).
TEST(KLLifetime, InstancesMadeAndFreedOnSeveralThreadsAreListedWhileTheyLive) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = world.compile("extends Reference\nvar m = 1\n");
	KLLifeMaker makers[4];
	Thread *threads[4] = {};
	for (int i = 0; i < 4; i++) {
		makers[i].script = s.ptr();
		threads[i] = Thread::create(kl_life_make_many, &makers[i]);
		ASSERT_NE(threads[i], nullptr);
	}
	for (int i = 0; i < 4; i++) {
		Thread::wait_to_finish(threads[i]);
		memdelete(threads[i]);
	}
	for (const KLLifeMaker &m : makers) {
		EXPECT_EQ(m.made, 2000);
		// 500, then 750, 875 and 937 live at each round's question.
		EXPECT_EQ(m.listed, 500 + 750 + 875 + 937);
	}
	EXPECT_EQ(s->reload(), OK);
}

namespace {

// One call site meeting instances of five scripts, more than it has ways.
const char *const kl_life_kinds =
		"extends Reference\n"
		"class A:\n"
		"\tfunc value(x):\n"
		"\t\treturn x + 1\n"
		"class B:\n"
		"\textends A\n"
		"\tfunc value(x):\n"
		"\t\treturn x * 2\n"
		"class C:\n"
		"\textends B\n"
		"class D:\n"
		"\textends A\n"
		"\tfunc value(x):\n"
		"\t\treturn x - 5\n"
		"class E:\n"
		"\textends D\n"
		"\tfunc value(x):\n"
		"\t\treturn 7\n"
		"func mixed(n):\n"
		"\tvar all = [A.new(), B.new(), C.new(), D.new(), E.new()]\n"
		"\tvar s = 0\n"
		"\tfor k in range(n):\n"
		"\t\ts += all[(k * 7 + n) % 5].value(k)\n"
		"\treturn s\n";

// What mixed(n) returns.
int64_t kl_life_kinds_sum(int p_n) {
	int64_t s = 0;
	for (int k = 0; k < p_n; k++) {
		const int kind = (k * 7 + p_n) % 5;
		s += kind == 0 ? k + 1 : kind <= 2 ? 2 * k
				: kind == 3                ? k - 5
										   : 7;
	}
	return s;
}

struct KLLifeKinds {
	Object *obj = nullptr;
	int first = 0;
	int calls = 0;
	int wrong = 0;
};

void kl_life_call_kinds(void *p_kinds) {
	KLLifeKinds *kinds = static_cast<KLLifeKinds *>(p_kinds);
	for (int n = kinds->first; n < kinds->first + 150; n++) {
		const Variant arg = n;
		const Variant *args[] = { &arg };
		Variant::CallError err;
		const Variant got = kinds->obj->call("mixed", args, 1, err);
		kinds->calls++;
		if (err.error != Variant::CallError::CALL_OK || got.get_type() != Variant::INT || int64_t(got) != kl_life_kinds_sum(n))
			kinds->wrong++;
	}
}

// One thread's calls of a FuncRef through a script's loop, and their sum.
struct KLLifeRefCaller {
	Object *runner = nullptr;
	Variant ref;
	int calls = 0;
	std::string sum;
};

void kl_life_call_ref(void *p_caller) {
	KLLifeRefCaller *c = static_cast<KLLifeRefCaller *>(p_caller);
	const Variant n = c->calls;
	const Variant *args[2] = { &c->ref, &n };
	Variant::CallError ce;
	c->sum = kl_life_str(c->runner->call("sum", args, 2, ce));
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
}

// Makes and frees scripts until told to stop: each one freed moves the
// code epoch on, after which every call looks its method up again.
void kl_life_move_epoch(void *p_stop) {
	const std::atomic<bool> *stop = static_cast<const std::atomic<bool> *>(p_stop);
	while (!stop->load()) {
		Ref<RIVoduda> s = Ref<RIVoduda>(memnew(RIVoduda));
	}
}

} // namespace

// A call site is shared by every thread that runs its function: threads
// that meet its scripts in different orders fill its ways at once, and
// the code epoch moves under them (scripts compiled meanwhile), which
// frees the ways to be filled again; every call still reaches its own
// script's function (the race checker sees the ways' sequences).
TEST(KLLifetime, ACallSiteSharedByThreadsReachesEachScriptsFunction) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = world.compile(kl_life_kinds);
	ASSERT_TRUE(s->is_valid());
	Ref<Reference> obj = Ref<Reference>(memnew(Reference));
	obj->set_script(s.get_ref_ptr());
	KLLifeKinds kinds[4];
	Thread *threads[4] = {};
	for (int i = 0; i < 4; i++) {
		kinds[i].obj = obj.ptr();
		kinds[i].first = 10 + 3 * i;
		threads[i] = Thread::create(kl_life_call_kinds, &kinds[i]);
		ASSERT_NE(threads[i], nullptr);
	}
	for (int i = 0; i < 20; i++)
		EXPECT_TRUE(world.compile("extends Reference\nfunc value(x):\n\treturn x\n")->is_valid());
	for (int i = 0; i < 4; i++) {
		Thread::wait_to_finish(threads[i]);
		memdelete(threads[i]);
	}
	for (const KLLifeKinds &k : kinds) {
		EXPECT_EQ(k.calls, 150);
		EXPECT_EQ(k.wrong, 0);
	}
}

// A FuncRef keeps what its call found for the one thread that found it
// first: FuncRefs first called on the main thread and on another, then
// called on four threads at once while the code epoch moves on (so that
// they look their methods up again meanwhile), reach their method on each,
// and no thread reads what another keeps.
TEST(KLLifetime, AFuncRefCalledOnSeveralThreadsAtOnceReachesItsMethodOnEach) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = world.compile(
			"var w = 1\n"
			"func add(a, b):\n"
			"\treturn a + b + w\n"
			"func sum(f, n):\n"
			"\tvar s = 0\n"
			"\tvar i = 0\n"
			"\twhile i < n:\n"
			"\t\ts += f.call_func(i, 1)\n"
			"\t\ti += 1\n"
			"\treturn s\n");
	ASSERT_TRUE(s->is_valid());
	Object *target = memnew(Object);
	target->set_script(s.get_ref_ptr());
	Object *runner = memnew(Object);
	runner->set_script(s.get_ref_ptr());
	Ref<FuncRef> refs[2] = { memnew(FuncRef), memnew(FuncRef) };
	for (Ref<FuncRef> &r : refs) {
		r->set_instance(target);
		r->set_function("add");
	}
	// The first calls: one on this thread, one on another.
	KLLifeRefCaller first[2];
	for (int i = 0; i < 2; i++)
		first[i] = { runner, Variant(refs[i]), 3, "" };
	kl_life_call_ref(&first[0]);
	Thread *t = Thread::create(kl_life_call_ref, &first[1]);
	ASSERT_NE(t, nullptr);
	Thread::wait_to_finish(t);
	memdelete(t);
	for (const KLLifeRefCaller &c : first)
		EXPECT_EQ(c.sum, "9"); // 0+1+1, 1+1+1, 2+1+1
	// Then both on four threads at once, this one among them.
	KLLifeRefCaller callers[4];
	Thread *threads[3] = {};
	for (int i = 0; i < 4; i++)
		callers[i] = { runner, Variant(refs[i % 2]), 2000, "" };
	std::atomic<bool> stop{ false };
	Thread *mover = Thread::create(kl_life_move_epoch, &stop);
	ASSERT_NE(mover, nullptr);
	for (int i = 0; i < 3; i++) {
		threads[i] = Thread::create(kl_life_call_ref, &callers[i + 1]);
		ASSERT_NE(threads[i], nullptr);
	}
	kl_life_call_ref(&callers[0]);
	for (Thread *th : threads) {
		Thread::wait_to_finish(th);
		memdelete(th);
	}
	stop = true;
	Thread::wait_to_finish(mover);
	memdelete(mover);
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(callers[i].sum, "2003000"); // the sum of i + 2 for i below 2000
	}
	memdelete(runner);
	memdelete(target);
}

// A node freed on a script Thread is deleted on the main thread at the end
// of the frame, but found freed from the free on: instance_from_id gives
// null for it then, as it does once the node is deleted.
TEST(KLLifetime, InstanceFromIdGivesNullForANodeFreedOnAnotherThread) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = world.compile(
			"func free_it(n):\n"
			"\tn.free()\n"
			"func free_on_thread(n):\n"
			"\tvar t = Thread.new()\n"
			"\tt.start(self, \"free_it\", n)\n"
			"\tt.wait_to_finish()\n"
			"func find(id):\n"
			"\treturn instance_from_id(id)\n");
	varlo_test::MainThreadScope main_thread(Thread::get_caller_ID());
	Ref<Reference> runner = world.instance(s);
	Node *n = memnew(Node);
	const int64_t id = n->get_instance_ID();
	EXPECT_EQ((Object *)world.call(runner.ptr(), "find", { id }), n);
	world.call(runner.ptr(), "free_on_thread", { Variant(n) });
	ASSERT_TRUE(n->is_deletion_pending());
	for (bool flushed : { false, true }) {
		SCOPED_TRACE(flushed ? "deleted" : "freed, not yet deleted");
		if (flushed)
			ObjectDB::flush_handed_deletions();
		const Variant found = world.call(runner.ptr(), "find", { id });
		EXPECT_EQ(found.get_type(), Variant::OBJECT);
		EXPECT_EQ((Object *)found, nullptr);
	}
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

// instance_from_id on one thread while another frees the object it names,
// a fresh one each round at a different moment of the finder's loop: each
// answer is the object, made into a value while it was whole, or null.
TEST(KLLifetime, InstanceFromIdWhileAnotherThreadFreesTheObject) {
	const int ROUNDS = 5000;
	std::atomic<int64_t> current(0);
	std::atomic<int> finds_in_round(0);
	std::atomic<int> rounds_done(0);
	std::atomic<int> wrong(0);
	std::thread finder([&]() {
		for (int round = 0; round < ROUNDS; round++) {
			int64_t id;
			while (!(id = current.load(std::memory_order_acquire)))
				std::this_thread::yield();
			const Variant arg = id;
			const Variant *args[1] = { &arg };
			while (true) {
				Variant found;
				Variant::CallError ce;
				KLFunctions::call(KLFunctions::INSTANCE_FROM_ID, args, 1, found, ce);
				finds_in_round++;
				if (ce.error != Variant::CallError::CALL_OK || found.get_type() != Variant::OBJECT)
					wrong++;
				if (!(Object *)found)
					break;
			}
			current.store(0, std::memory_order_relaxed);
			rounds_done.store(round + 1, std::memory_order_release);
		}
	});
	for (int round = 0; round < ROUNDS; round++) {
		Object *o = memnew(Object);
		finds_in_round = 0;
		current.store(o->get_instance_ID(), std::memory_order_release);
		while (finds_in_round.load() < 1 + round % 3)
			std::this_thread::yield();
		for (volatile int spin = 0; spin < (round % 37) * 20; spin++) {
		}
		memdelete(o);
		while (rounds_done.load(std::memory_order_acquire) <= round)
			std::this_thread::yield();
	}
	finder.join();
	EXPECT_EQ(wrong.load(), 0);
}

namespace {

// The other thread's side of the test below, reached by member names alone
// (no call): the script stores the element's object in "box" and sets
// "dropped" once its array no longer holds it; the thread then lets that
// last count go and "released" reads true.
class KLReleaseGate : public Object {
public:
	Variant box;
	std::atomic<bool> dropped{ false };
	std::atomic<bool> released{ false };

protected:
	bool _getv(const StringName &p_name, Variant &r_value) const override {
		if (p_name != StringName("released"))
			return false;
		r_value = released.load(std::memory_order_acquire);
		return true;
	}
	bool _setv(const StringName &p_name, const Variant &p_value) override {
		if (p_name == StringName("box"))
			box = p_value;
		else if (p_name == StringName("dropped"))
			dropped.store(bool(p_value), std::memory_order_release);
		else
			return false;
		return true;
	}
};

} // namespace

// A method called on an array's element (run on the element where it lies,
// with no count of it taken) that drops the element from its array, then
// waits while another thread lets the element's last count go: the object
// lives by the call counted on it and goes once the call returns, its
// members read on the live instance meanwhile (the address sanitizer sees
// an early deletion). The second turn finds the call site filled.
TEST(KLLifetime, AnElementsCallOutlivesItsLastCountLetGoOnAnotherThread) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = world.compile(
			"class Box:\n"
			"\tvar v = 0\n"
			"\tfunc give_up(a, gate):\n"
			"\t\ta[0] = null\n"
			"\t\tgate.dropped = true\n"
			"\t\twhile not gate.released:\n"
			"\t\t\tpass\n"
			"\t\treturn v + 1\n"
			"func run(gate):\n"
			"\tvar b = Box.new()\n"
			"\tb.v = 41\n"
			"\tgate.box = b\n"
			"\tvar a = [b]\n"
			"\tb = null\n"
			"\treturn a[0].give_up(a, gate)\n");
	ASSERT_TRUE(s->is_valid());
	Object *obj = memnew(Object);
	obj->set_script(s.get_ref_ptr());
	OutputCapture capture;
	const int objects = ObjectDB::get_object_count();
	for (int turn = 0; turn < 2; turn++) {
		SCOPED_TRACE(turn);
		KLReleaseGate *gate = memnew(KLReleaseGate);
		std::thread releaser([gate]() {
			while (!gate->dropped.load(std::memory_order_acquire))
				std::this_thread::yield();
			gate->box = Variant();
			gate->released.store(true, std::memory_order_release);
		});
		EXPECT_EQ(kl_life_str(kl_life_call(obj, "run", Variant(static_cast<Object *>(gate)))), "42");
		releaser.join();
		memdelete(gate);
		EXPECT_EQ(ObjectDB::get_object_count(), objects);
	}
	EXPECT_EQ(capture.text(), "");
	memdelete(obj);
}
