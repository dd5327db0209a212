/*************************************************************************/
/*  test_main_loop.cpp                                                   */
/*************************************************************************/
#include "core/object_type_db.h"
#include "core/os/input_event.h"
#include "core/os/main_loop.h"
#include "core/os/memory.h"
#include "core/script_language.h"
#include "core/script_test_stubs.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every call a script instance received, as "method/argc".
std::vector<std::string> script_calls;
// What the instance answers to "iteration" and "idle".
Variant script_answer;

// An instance that records its calls and answers script_answer.
class RecordingInstance : public StubScriptInstance {
public:
	// Overriding this overload hides the base's other forms of call, which the using declaration
	// after it brings back.
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		std::string c = String(p_method).utf8().get_data() + std::string("/") + std::to_string(p_argcount);
		// Only a lone REAL argument has its value recorded. std::to_string writes six decimals, so
		// iteration(0.25) becomes "iteration/1=0.250000", while an input event leaves just
		// "input_event/1".
		if (p_argcount == 1 && p_args[0]->get_type() == Variant::REAL)
			c += "=" + std::to_string((double)*p_args[0]);
		script_calls.push_back(c);
		r_error.error = Variant::CallError::CALL_OK;
		return script_answer;
	}
	using StubScriptInstance::call;
};

// A plain function, because StubScript is given it as the means to make its instance.
StubScriptInstance *make_recording_instance() {
	return memnew(RecordingInstance);
}

// The call log and the answer are globals that outlive a test, so SetUp resets both; otherwise one
// test's calls would show up in the next one's list.
class MainLoopTest : public ::testing::Test {
protected:
	MainLoop *ml = nullptr;
	void SetUp() override {
		script_calls.clear();
		script_answer = Variant();
		ml = memnew(MainLoop);
	}
	void TearDown() override { memdelete(ml); }
	// The new script goes straight into a Ref, whose count then decides when it is freed.
	Ref<Script> recording_script() { return Ref<Script>(memnew(StubScript("MainLoop", make_recording_instance))); }
};

// With no init script set, init attaches nothing, and both frame calls fall back to false, which
// keeps the loop running.
TEST_F(MainLoopTest, WithoutScriptNothingEndsTheLoop) {
	EXPECT_FALSE(ml->iteration(0.5));
	EXPECT_FALSE(ml->idle(0.5));
	ml->init();
	ml->input_event(InputEvent());
	ml->finish();
	EXPECT_EQ(ml->get_script_instance(), nullptr);
	EXPECT_TRUE(script_calls.empty());
}

TEST_F(MainLoopTest, InitAttachesTheInitScriptAndForwardsEveryCallByName) {
	ml->set_init_script(recording_script());
	ml->init();
	ASSERT_NE(ml->get_script_instance(), nullptr);
	script_answer = false;
	EXPECT_FALSE(ml->iteration(0.25));
	EXPECT_FALSE(ml->idle(0.5));
	ml->input_event(InputEvent());
	// This call has no entry in the expected list: input_text does not reach the script.
	ml->input_text("ignored");
	ml->finish();
	// Comparing the whole list checks order and absence as well as presence. "finish/0" being in
	// it shows that finish calls the script before detaching it.
	EXPECT_EQ(script_calls, (std::vector<std::string>{ "init/0", "iteration/1=0.250000", "idle/1=0.500000", "input_event/1", "finish/0" }));
	// finish detaches the script.
	EXPECT_EQ(ml->get_script_instance(), nullptr);
	EXPECT_TRUE(ml->get_script().is_null());
}

// A nil answer counts as false, so a script method that returns nothing does not end the loop.
TEST_F(MainLoopTest, ScriptAnswersConvertToBool) {
	ml->set_init_script(recording_script());
	ml->init();
	struct Row {
		Variant answer;
		bool expected;
	} rows[] = {
		{ Variant(true), true },
		{ Variant(false), false },
		{ Variant(3), true },
		{ Variant(0), false },
		{ Variant(), false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(String(r.answer).utf8().get_data());
		// The instance reads this global at the time of each call, so one attached script serves
		// every row without another init.
		script_answer = r.answer;
		EXPECT_EQ(ml->iteration(0.1), r.expected);
		EXPECT_EQ(ml->idle(0.1), r.expected);
	}
}

TEST_F(MainLoopTest, RegistersInputEventAndTheWindowNotifications) {
	EXPECT_TRUE(ObjectTypeDB::type_exists("MainLoop"));
	EXPECT_EQ(ObjectTypeDB::type_inherits_from("MainLoop"), String("Object"));
	EXPECT_TRUE(ObjectTypeDB::has_method("MainLoop", "input_event"));
	struct Row {
		const char *name;
		int value;
	} rows[] = {
		{ "NOTIFICATION_WM_FOCUS_IN", 5 },
		{ "NOTIFICATION_WM_FOCUS_OUT", 6 },
		{ "NOTIFICATION_WM_QUIT_REQUEST", 7 },
		{ "NOTIFICATION_WM_UNFOCUS_REQUEST", 8 },
		{ "NOTIFICATION_OS_MEMORY_WARNING", 9 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		// Starting from false means the check after the lookup passes only if the lookup itself
		// reported the constant as found.
		bool ok = false;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant("MainLoop", r.name, &ok), r.value);
		EXPECT_TRUE(ok);
	}
}

} // namespace
