/*************************************************************************/
/*  test_script_language.cpp                                             */
/*************************************************************************/
#include "core/object_type_db.h"
#include "core/script_language.h"
#include "support/stub_script_language.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Every call this file's fakes receive, in order.
std::vector<std::string> script_calls;

// A language that records init() and answers nothing else.
class FakeLanguage : public varlo_test::StubScriptLanguage {
public:
	// Held by value, so get_name() can hand out its characters and init() can build its log entry
	// for as long as the object lives.
	std::string name;
	explicit FakeLanguage(const char *p_name) :
			name(p_name) {}

	String get_name() const override { return name.c_str(); }
	void init() override { script_calls.push_back(name + ".init"); }
	String get_type() const override { return "FakeScript"; }
	String get_extension() const override { return "fake"; }
};

// Shared by the tests below, which compare its address: FakeScript and the debugger tests both
// return or store this one object. It is never registered with ScriptServer, so the registry test
// still starts from an empty table.
FakeLanguage fake_language("fake");

// A script with fixed answers that records what placeholders tell it.
class FakeScript : public Script {
	OBJ_TYPE(FakeScript, Script);

public:
	String code = "source";

	// The one call this class logs, so any entry in script_calls during the placeholder test comes
	// from here.
	void _placeholder_erased(PlaceHolderScriptInstance *p_placeholder) override { script_calls.push_back("placeholder_erased"); }
	bool can_instance() const override { return true; }
	StringName get_instance_base_type() const override { return "Object"; }
	ScriptInstance *instance_create(Object *p_this) override { return nullptr; }
	// The script object counts as its own only instance, which lets a caller get a true result by
	// passing script.ptr().
	bool instance_has(const Object *p_this) const override { return p_this == this; }
	bool has_source_code() const override { return true; }
	String get_source_code() const override { return code; }
	void set_source_code(const String &p_code) override { code = p_code; }
	// A result other than OK, so that the integer coming back through a call by name shows that
	// this body ran.
	Error reload() override { return ERR_PARSE_ERROR; }
	bool is_tool() const override { return false; }
	String get_node_type() const override { return String(); }
	ScriptLanguage *get_language() const override { return &fake_language; }
};

// An instance that records the argument count of every array-form call.
class CountingInstance : public ScriptInstance {
public:
	bool set(const StringName &p_name, const Variant &p_value) override { return false; }
	bool get(const StringName &p_name, Variant &r_ret) const override { return false; }
	void get_property_list(List<PropertyInfo> *p_properties) const override {}
	void get_method_list(List<MethodInfo> *p_list) const override {}
	bool has_method(const StringName &p_method) const override { return true; }
	// Logs "method/count", for instance "m/2" for a method m given two arguments, and returns the
	// same count. A test can thus check the count both in the log and in the value handed back by
	// a wrapper.
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		script_calls.push_back(String(p_method).utf8().get_data() + std::string("/") + std::to_string(p_argcount));
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS; // dropped by the wrappers
		return p_argcount;
	}
	using ScriptInstance::call;
	void notification(int p_notification) override {}
	Ref<Script> get_script() const override { return Ref<Script>(); }
	ScriptLanguage *get_language() override { return nullptr; }
};

// Fills in just what the abstract base needs to be constructed. The state the tests read, such as
// stepping counters, breakpoints and the singleton, belongs to ScriptDebugger itself.
class FakeDebugger : public ScriptDebugger {
public:
	void debug(ScriptLanguage *p_script, bool p_can_continue) override {}
	void send_message(const String &p_message, const Array &p_args) override {}
};

class ScriptLanguageTest : public ::testing::Test {
protected:
	// The log is a global that outlives each test, so it is emptied first; otherwise the exact
	// comparisons would depend on which tests ran before.
	void SetUp() override { script_calls.clear(); }
};

/*************************************************************************/
/*  ScriptServer                                                         */
/*************************************************************************/

// The registry outlives a test case, so its whole life is one test.
TEST_F(ScriptLanguageTest, RegistryHoldsFourLanguagesInOrder) {
	// An assertion that stops the test, because a language left over from elsewhere would shift
	// all the indices checked below.
	ASSERT_EQ(ScriptServer::get_language_count(), 0);
	ScriptServer::init_languages(); // none registered: nothing happens
	EXPECT_TRUE(script_calls.empty());

	// One language more than the registry has places for. The registry hands back these very
	// addresses, so the array has to outlive the registrations; the loop at the end takes them all
	// out again.
	FakeLanguage langs[] = { FakeLanguage("l0"), FakeLanguage("l1"), FakeLanguage("l2"), FakeLanguage("l3"), FakeLanguage("l4") };
	for (int i = 0; i < 4; i++)
		ScriptServer::register_language(&langs[i]);
	{
		OutputCapture cap;
		ScriptServer::register_language(&langs[4]);
		// The table is still full here, yet the report expected is the one about null: the null
		// check comes before the capacity check.
		ScriptServer::register_language(nullptr);
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' _language_count >= MAX_LANGUAGES ' is true.", "Parameter ' p_language ' is null." }));
	}
	EXPECT_EQ(ScriptServer::get_language_count(), 4);

	struct Row {
		int idx;
		ScriptLanguage *expected;
	} rows[] = { { 0, &langs[0] }, { 3, &langs[3] }, { 4, nullptr }, { -1, nullptr } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.idx);
		OutputCapture cap;
		// Valid indices run from 0 to count - 1. With four languages, 3 is the last valid one,
		// while 4 and -1 both give null and one report.
		EXPECT_EQ(ScriptServer::get_language(r.idx), r.expected);
		std::vector<std::string> errors;
		if (!r.expected)
			errors.push_back("Index p_idx out of size (_language_count).");
		EXPECT_EQ(cap.errors(), errors);
	}

	ScriptServer::init_languages();
	// Registration order is also initialisation order. The absence of "l4.init" shows that the
	// refused language was not kept.
	EXPECT_EQ(script_calls, (std::vector<std::string>{ "l0.init", "l1.init", "l2.init", "l3.init" }));

	EXPECT_TRUE(ScriptServer::is_scripting_enabled());
	ScriptServer::set_scripting_enabled(false);
	EXPECT_FALSE(ScriptServer::is_scripting_enabled());
	// The flag is global state, so it is put back to true for the tests that follow.
	ScriptServer::set_scripting_enabled(true);

	// A language leaves with the others keeping their order; one that was
	// never registered changes nothing; a freed place takes a new one.
	ScriptServer::unregister_language(&langs[1]);
	ScriptServer::unregister_language(&langs[4]);
	ASSERT_EQ(ScriptServer::get_language_count(), 3);
	// Removing l1 moves the later ones down by one: l2 goes from index 2 to 1 and l3 from 3 to 2.
	// An index is therefore not a lasting handle to a language.
	EXPECT_EQ(ScriptServer::get_language(0), &langs[0]);
	EXPECT_EQ(ScriptServer::get_language(1), &langs[2]);
	EXPECT_EQ(ScriptServer::get_language(2), &langs[3]);
	ScriptServer::register_language(&langs[4]);
	EXPECT_EQ(ScriptServer::get_language(3), &langs[4]);
	// langs[1] is already out, so its turn changes nothing. The registry ends empty before the
	// array goes out of scope, leaving no pointers to dead objects.
	for (int i = 0; i < 5; i++)
		ScriptServer::unregister_language(&langs[i]);
	EXPECT_EQ(ScriptServer::get_language_count(), 0);
}

/*************************************************************************/
/*  ScriptInstance                                                       */
/*************************************************************************/

TEST_F(ScriptLanguageTest, FiveArgumentFormsStopAtTheFirstNil) {
	struct Row {
		// Elements a row leaves out are NIL. In the row { 1, NIL, 3 } counting ends at the second
		// place, so one argument is passed and the 3 is lost.
		Variant a[5];
		int passed;
	} rows[] = {
		{ {}, 0 },
		{ { 1, Variant(), 3 }, 1 },
		{ { 1, 2 }, 2 },
		{ { 1, 2, 3, 4, 5 }, 5 },
	};
	CountingInstance inst;
	for (const Row &r : rows) {
		SCOPED_TRACE(r.passed);
		script_calls.clear();
		Variant ret = inst.call("m", r.a[0], r.a[1], r.a[2], r.a[3], r.a[4]);
		EXPECT_EQ((int)ret, r.passed);
		// CountingInstance overrides neither multilevel form, so their log entries show that the
		// base versions end up in its array-form call().
		inst.call_multilevel("ml", r.a[0], r.a[1], r.a[2], r.a[3], r.a[4]);
		const Variant *args[5] = { &r.a[0], &r.a[1], &r.a[2], &r.a[3], &r.a[4] };
		// This form takes an explicit count instead of looking for a NIL, so the test supplies the
		// count; the pointers beyond it are not passed on.
		inst.call_multilevel_reversed("rev", args, r.passed);
		const std::string n = std::to_string(r.passed);
		EXPECT_EQ(script_calls, (std::vector<std::string>{ "m/" + n, "ml/" + n, "rev/" + n }));
	}
}

/*************************************************************************/
/*  PlaceHolderScriptInstance                                            */
/*************************************************************************/

TEST_F(ScriptLanguageTest, PlaceholderKeepsUserValuesWhileTheirPropertyLasts) {
	Ref<FakeScript> script = memnew(FakeScript);
	Object *owner = memnew(Object);
	{
		// Lives in an inner scope so that it is destroyed before its owner is deleted, and so that
		// the effect of its destruction can be checked afterwards.
		PlaceHolderScriptInstance ph(&fake_language, script, owner);
		EXPECT_EQ(ph.get_owner(), owner);
		EXPECT_EQ(ph.get_language(), &fake_language);
		EXPECT_EQ(ph.get_script().ptr(), script.ptr());
		EXPECT_FALSE(ph.set("speed", 1.0)); // not held: nothing stored
		Variant v;
		EXPECT_FALSE(ph.get("speed", v));

		// Each row: the properties and defaults given to update, then the
		// value read back for "speed" (NIL: not held).
		struct Row {
			const char *what;
			Variant::Type speed_type; // NIL: "speed" is not listed
			Variant speed_default;
			Variant user_set; // set after the update when not NIL
			Variant expected;
		} rows[] = {
			{ "new property takes the default", Variant::REAL, 2.0, 5.0, 2.0 },
			{ "same type keeps the user value", Variant::REAL, 2.0, Variant(), 5.0 },
			{ "retyped property takes the default", Variant::INT, 3, Variant(), 3 },
			{ "dropped property loses its value", Variant::NIL, 4, Variant(), Variant() },
		};
		// The rows share one placeholder, so their order matters. Row one reads the default 2.0
		// and then stores 5.0; row two lists REAL again and still reads 5.0; row three changes the
		// type to INT, which replaces 5.0 with 3; row four leaves the property out, so the read
		// fails although the defaults still hold a 4.
		for (const Row &r : rows) {
			SCOPED_TRACE(r.what);
			List<PropertyInfo> props;
			Map<StringName, Variant> defaults;
			if (r.speed_type != Variant::NIL)
				props.push_back(PropertyInfo(r.speed_type, "speed"));
			props.push_back(PropertyInfo(Variant::STRING, "label"));
			defaults["speed"] = r.speed_default;
			ph.update(props, defaults); // "label" has no default: stays unheld

			Variant got;
			EXPECT_EQ(ph.get("speed", got), r.expected.get_type() != Variant::NIL);
			// Checked apart from the value, so that an INT 3 and a REAL 3.0 cannot pass for one
			// another.
			EXPECT_EQ(got.get_type(), r.expected.get_type());
			EXPECT_TRUE(got == r.expected);
			EXPECT_FALSE(ph.get("label", got));

			List<PropertyInfo> listed;
			ph.get_property_list(&listed);
			// The list repeats what update was given, in order, including "label", which has no
			// value to read. Being listed and being held are separate things.
			ASSERT_EQ(listed.size(), props.size());
			EXPECT_EQ(listed.back()->get().name, "label");

			if (r.user_set.get_type() != Variant::NIL) {
				EXPECT_TRUE(ph.set("speed", r.user_set));
			}
		}

		Variant::CallError ce;
		EXPECT_EQ(ph.call("anything", nullptr, 0, ce).get_type(), Variant::NIL);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
		EXPECT_FALSE(ph.has_method("anything"));
		EXPECT_TRUE(script_calls.empty());
	}
	// The script hears that its placeholder went away.
	EXPECT_EQ(script_calls, std::vector<std::string>{ "placeholder_erased" });
	memdelete(owner);
}

/*************************************************************************/
/*  Script                                                               */
/*************************************************************************/

TEST_F(ScriptLanguageTest, ScriptIsARegisteredResourceWithItsBoundMethods) {
	Ref<FakeScript> script = memnew(FakeScript);
	EXPECT_TRUE(ObjectTypeDB::is_type("Script", "Resource"));
	EXPECT_EQ(script->get_save_type(), "Script");

	struct Row {
		const char *method;
		Variant arg;
		Variant expected;
	} rows[] = {
		{ "can_instance", Variant(), true },
		{ "has_source_code", Variant(), true },
		{ "set_source_code", "changed", Variant() },
		{ "get_source_code", Variant(), "changed" },
		{ "reload", Variant(), (int)ERR_PARSE_ERROR },
		{ "instance_has", Variant(script.ptr()), true },
	};
	// The rows run in order on one script: "get_source_code" reads "changed" only because the row
	// before it set that text.
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		Variant ret = script->call(r.method, r.arg);
		EXPECT_EQ(ret.get_type(), r.expected.get_type());
		EXPECT_TRUE(ret == r.expected);
	}

	// A script carries no script of its own.
	List<PropertyInfo> props;
	script->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		EXPECT_NE(E->get().name, "script/script");
}

TEST_F(ScriptLanguageTest, NewScriptSetsARunningDebuggersBreakLanguage) {
	{
		Ref<FakeScript> no_debugger = memnew(FakeScript); // nothing to tell
		EXPECT_EQ(ScriptDebugger::get_singleton(), nullptr);
	}
	FakeDebugger debugger;
	EXPECT_EQ(debugger.get_break_language(), nullptr);
	Ref<FakeScript> script = memnew(FakeScript);
	// The language comes from the virtual FakeScript::get_language(), which a base class
	// constructor cannot reach. The debugger is thus told after construction, by the time the Ref
	// holds the script.
	EXPECT_EQ(debugger.get_break_language(), &fake_language);
}

/*************************************************************************/
/*  ScriptDebugger                                                       */
/*************************************************************************/

TEST_F(ScriptLanguageTest, DebuggerStartsIdleAndStoresSteppingState) {
	FakeDebugger d;
	EXPECT_EQ(ScriptDebugger::get_singleton(), &d);
	// The idle value is -1 for both, which keeps it distinct from the depth of 0 stored below.
	EXPECT_EQ(d.get_lines_left(), -1);
	EXPECT_EQ(d.get_depth(), -1);
	EXPECT_EQ(d.get_break_language(), nullptr);
	EXPECT_FALSE(d.is_breakpoint_line(0));
	EXPECT_FALSE(d.is_remote());

	d.set_lines_left(1);
	d.set_depth(0);
	d.set_break_language(&fake_language);
	EXPECT_EQ(d.get_lines_left(), 1);
	EXPECT_EQ(d.get_depth(), 0);
	EXPECT_EQ(d.get_break_language(), &fake_language);
	// The base version returns the path unchanged.
	EXPECT_EQ(d.breakpoint_find_source("res://a.gd"), "res://a.gd");
}

TEST_F(ScriptLanguageTest, BreakpointsArePerLineAndSource) {
	FakeDebugger d;
	enum Op { INSERT,
		REMOVE,
		CLEAR };
	struct Row {
		Op op;
		int line;
		const char *source;
		// line10 and line11 tell whether any source has a breakpoint on that line; a10 and b10 ask
		// about one source.
		bool line10, a10, b10, line11; // state afterwards
	} rows[] = {
		{ INSERT, 10, "a", true, true, false, false },
		{ INSERT, 10, "b", true, true, true, false },
		{ INSERT, 10, "b", true, true, true, false }, // already there
		{ REMOVE, 11, "a", true, true, true, false }, // no entry: nothing
		{ REMOVE, 10, "a", true, false, true, false },
		{ REMOVE, 10, "b", false, false, false, false }, // last source: line gone
		{ INSERT, 11, "a", false, false, false, true },
		{ INSERT, 10, "a", true, true, false, true },
		{ CLEAR, 0, "", false, false, false, false },
	};
	int step = 0;
	for (const Row &r : rows) {
		SCOPED_TRACE(step++);
		switch (r.op) {
			case INSERT:
				d.insert_breakpoint(r.line, r.source);
				break;
			case REMOVE:
				d.remove_breakpoint(r.line, r.source);
				break;
			case CLEAR:
				d.clear_breakpoints();
				break;
		}
		EXPECT_EQ(d.is_breakpoint_line(10), r.line10);
		EXPECT_EQ(d.is_breakpoint(10, "a"), r.a10);
		EXPECT_EQ(d.is_breakpoint(10, "b"), r.b10);
		EXPECT_EQ(d.is_breakpoint_line(11), r.line11);
		EXPECT_EQ(d.is_breakpoint(11, "a"), r.line11);
	}
}

TEST_F(ScriptLanguageTest, NewestDebuggerIsTheSingletonUntilItGoes) {
	// Made on the heap so that the older one can go first; locals would be destroyed newest first
	// and never reach that case.
	FakeDebugger *older = new FakeDebugger;
	FakeDebugger *newer = new FakeDebugger;
	EXPECT_EQ(ScriptDebugger::get_singleton(), newer);
	delete older; // must not unregister the newer one
	EXPECT_EQ(ScriptDebugger::get_singleton(), newer);
	delete newer;
	EXPECT_EQ(ScriptDebugger::get_singleton(), nullptr);
}

} // namespace
