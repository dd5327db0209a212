/*************************************************************************/
/*  test_os.cpp                                                          */
/*************************************************************************/
#include "core/message_queue.h"
#include "core/object.h"
#include "core/object_type_db.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/resource.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <math.h>

#include <string>
#include <unistd.h>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Every deferred call delivered to a DialogTarget, as "arg,arg".
std::vector<std::string> answers;

// Turns one callback argument into plain text. Booleans and integers are spelled out here, so the
// strings the tests expect, such as "true,proposed" or "1", do not depend on how String formats
// them.
std::string arg_text(const Variant &p_value) {
	if (p_value.get_type() == Variant::BOOL)
		return (bool)p_value ? "true" : "false";
	if (p_value.get_type() == Variant::INT)
		return std::to_string((int)p_value);
	// The std::string result copies the bytes before the temporary UTF-8 buffer goes away.
	return String(p_value).utf8().get_data();
}

// Receives the dialogs' callbacks.
class DialogTarget : public Object {
	OBJ_TYPE(DialogTarget, Object);

	// Joins all arguments with commas, however many arrive, and appends one entry to answers per
	// call. A call with true and "typed" is recorded as "true,typed", so a test checks the number,
	// order and values of the arguments in one comparison.
	Variant _answer(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		std::string a;
		for (int i = 0; i < p_argcount; i++)
			a += (i ? "," : "") + arg_text(*p_args[i]);
		answers.push_back(a);
		// Marks the call as successful for whoever made it; the returned Variant is empty because
		// the dialogs' result travels through answers.
		r_error.error = Variant::CallError::CALL_OK;
		return Variant();
	}

protected:
	static void _bind_methods() {
		// Binds the method under the name "answer", which the dialog tests pass as their callback.
		ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, "answer", &DialogTarget::_answer);
	}
};

// Replaces standard input with a pipe holding p_text (then its end).
void feed_stdin(const char *p_text) {
	int fds[2];
	ASSERT_EQ(pipe(fds), 0);
	// The whole text is written before anyone reads, so it must fit in the pipe's buffer; the
	// short inputs used here do.
	ASSERT_EQ(write(fds[1], p_text, strlen(p_text)), (ssize_t)strlen(p_text));
	// Closing the only write end lets a reader that has used up the text see the end of input
	// instead of blocking.
	close(fds[1]);
	dup2(fds[0], STDIN_FILENO);
	// Descriptor 0 now refers to the read end as well, so this extra one can go.
	close(fds[0]);
}

// Gives each test its own queue and callback target. The target is deleted in TearDown, while the
// queue member still exists.
class OSTest : public ::testing::Test {
protected:
	OS *os = OS::get_singleton();
	MessageQueue queue; // where the dialogs' callbacks wait
	DialogTarget *target = nullptr;
	void SetUp() override {
		// answers outlives a single test, so entries left by an earlier one must go first.
		answers.clear();
		// The type is registered before an instance is made, so that "answer" can be found by name
		// when a deferred call arrives.
		ObjectTypeDB::register_type<DialogTarget>();
		target = memnew(DialogTarget);
	}
	void TearDown() override { memdelete(target); }
};

TEST_F(OSTest, LastErrorKeepsACopyAndClears) {
	char text[] = "disk full";
	os->set_last_error(text);
	text[0] = 'X'; // a copy is kept, not the caller's buffer
	EXPECT_STREQ(os->get_last_error(), "disk full");
	// A null text is stored as "Unknown Error", which differs from clearing: after
	// clear_last_error() the text is empty.
	os->set_last_error(nullptr);
	EXPECT_STREQ(os->get_last_error(), "Unknown Error");
	os->clear_last_error();
	EXPECT_STREQ(os->get_last_error(), "");
}

// However long, of two-byte characters with a name at the end, the text is
// kept whole; one read back from the text kept, a part of it, is kept too.
TEST_F(OSTest, LastErrorKeepsAnyLengthWhole) {
	// 3000 characters of two bytes and the eight bytes of the name make 6008 bytes, so a cut
	// anywhere, even inside a character, shows in the comparison.
	std::string longer;
	for (int i = 0; i < 3000; i++)
		longer += "\xc3\xa9";
	longer += "/name.kl";
	os->set_last_error("short");
	os->set_last_error(longer.c_str());
	EXPECT_EQ(std::string(os->get_last_error()), longer);
	// The argument points into the text being replaced, so it has to be copied before the old
	// storage is changed or released. Skipping two bytes drops exactly one character.
	os->set_last_error(os->get_last_error() + 2);
	EXPECT_EQ(std::string(os->get_last_error()), longer.substr(2));
	// Going back to a short text shows that no tail of the long one remains.
	os->set_last_error("short");
	EXPECT_STREQ(os->get_last_error(), "short");
	os->clear_last_error();
	EXPECT_STREQ(os->get_last_error(), "");
}

TEST_F(OSTest, DefaultErrorReport) {
	OutputCapture cap;
	// The qualified call runs the OS class's own report, whatever the singleton's class does. With
	// a reason given, the reason comes first and the place follows on a second line; with an empty
	// reason, only the line with the place and the code is printed.
	os->OS::print_error("fn", "file.cpp", 7, "code", "why");
	os->OS::print_error("fn", "file.cpp", 8, "code", "");
	EXPECT_EQ(cap.text(), "**ERROR**: why\n **ERROR**: At: file.cpp:7:fn() - code\n"
						  "**ERROR**: At: file.cpp:8:fn() - code\n");
}

TEST_F(OSTest, StoredSettingsReadBack) {
	// A negative target is stored as 0, not refused with an error.
	os->set_target_fps(-5);
	EXPECT_EQ(os->get_target_fps(), 0.0f);
	os->set_target_fps(30);
	EXPECT_EQ(os->get_target_fps(), 30.0f);
	// The defaults, 60 steps per second and a scale of 1, are read before this test writes its own
	// values.
	EXPECT_EQ(os->get_iterations_per_second(), 60);
	os->set_iterations_per_second(120);
	EXPECT_EQ(os->get_iterations_per_second(), 120);
	EXPECT_EQ(os->get_time_scale(), 1.0f);
	{
		// No fixed step at all, or one of a negative length that the main
		// loop would repeat without end; a NaN scale of every step.
		OutputCapture cap;
		os->set_iterations_per_second(0);
		os->set_iterations_per_second(-60);
		os->set_time_scale(NAN);
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' p_ips < 1 ' is true.", "Condition ' p_ips < 1 ' is true.", "Condition ' Math::is_nan(p_scale) ' is true." }));
	}
	// The refused calls left the earlier values in place: still 120 steps and a scale of 1.
	EXPECT_EQ(os->get_iterations_per_second(), 120);
	EXPECT_EQ(os->get_time_scale(), 1.0f);
	os->set_time_scale(0.5f);
	EXPECT_EQ(os->get_time_scale(), 0.5f);
	EXPECT_EQ(os->get_frames_per_second(), 1.0f);
	EXPECT_EQ(os->get_render_thread_mode(), OS::RENDER_THREAD_SAFE);
	os->set_clipboard("clip");
	EXPECT_EQ(os->get_clipboard(), "clip");
	os->set_exit_code(3);
	EXPECT_EQ(os->get_exit_code(), 3);
	os->set_screen_orientation(OS::SCREEN_PORTRAIT);
	EXPECT_EQ(os->get_screen_orientation(), OS::SCREEN_PORTRAIT);

	List<String> args;
	args.push_back("-v");
	args.push_back("scene.xml");
	// The program path is passed separately and does not appear among the arguments read back.
	os->set_cmdline("/opt/game", args);
	List<String> back = os->get_cmdline_args();
	ASSERT_EQ(back.size(), 2);
	EXPECT_EQ(back.front()->get(), "-v");
	EXPECT_EQ(back.back()->get(), "scene.xml");
}

// The scale multiplies every step of the frame: an infinite one would make
// each step infinite. A huge finite one is stored; the physics servers
// bound the step they take themselves.
TEST_F(OSTest, TimeScaleRefusesWhatIsNotFinite) {
	struct Row {
		float scale;
		float stored;
		const char *report;
	};
	const Row rows[] = {
		{ 1e30f, 1e30f, nullptr },
		{ FLT_MAX, FLT_MAX, nullptr },
		{ 0.0f, 0.0f, nullptr },
		{ -2.0f, -2.0f, nullptr },
		{ INFINITY, 0.25f, "Condition ' Math::is_inf(p_scale) ' is true." },
		{ -INFINITY, 0.25f, "Condition ' Math::is_inf(p_scale) ' is true." },
		{ NAN, 0.25f, "Condition ' Math::is_nan(p_scale) ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.scale);
		// Each row starts from 0.25, a value no row sets, so a refused scale is recognised by 0.25
		// still being stored. It is set before the capture begins, so the errors belong to the
		// row's call alone.
		os->set_time_scale(0.25f);
		OutputCapture cap;
		os->set_time_scale(row.scale);
		// A row without a report expects no errors at all, not an empty message.
		EXPECT_EQ(cap.errors(), row.report ? std::vector<std::string>{ row.report } : std::vector<std::string>());
		EXPECT_EQ(os->get_time_scale(), row.stored);
	}
	// The singleton outlives the test, and StoredSettingsReadBack expects to find a scale of 1.
	os->set_time_scale(1.0f);
}

TEST_F(OSTest, NeutralWindowDefaults) {
	EXPECT_TRUE(os->is_window_fullscreen());
	EXPECT_TRUE(os->is_window_maximized());
	EXPECT_FALSE(os->is_window_resizable());
	EXPECT_FALSE(os->is_window_minimized());
	EXPECT_EQ(os->get_screen_count(), 1);
	EXPECT_EQ(os->get_screen_position(), Point2());
	EXPECT_EQ(os->get_mouse_mode(), OS::MOUSE_MODE_VISIBLE);
	EXPECT_EQ(os->get_model_name(), "GenericDevice");
	// The two unsupported actions answer with different codes: ERR_UNAVAILABLE here, plain FAILED
	// for the video.
	EXPECT_EQ(os->shell_open("http://example.org"), ERR_UNAVAILABLE);
	EXPECT_EQ(os->native_video_play("v", 1, "", ""), FAILED);
	EXPECT_EQ(os->get_latin_keyboard_variant(), OS::LATIN_KEYBOARD_QWERTY);
	EXPECT_FALSE(os->has_touchscreen_ui_hint());
	EXPECT_EQ(os->get_system_dir(OS::SYSTEM_DIR_MUSIC), ".");
}

TEST_F(OSTest, UniqueIDIsReportedAsUnavailable) {
	OutputCapture cap;
	EXPECT_EQ(os->get_unique_ID(), "");
	// The failure shows only in the error report, since the empty string returned carries no
	// reason.
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Method/Function Failed, returning: \"\"" }));
}

TEST_F(OSTest, TicksInMillisecondsFollowMicroseconds) {
	// Microseconds are read first, so the later millisecond reading cannot be smaller: 5,999,999
	// us gives at least 5999 ms. The upper bound leaves a second for a slow machine between the
	// two calls.
	uint64_t us = os->get_ticks_usec();
	uint32_t ms = os->get_ticks_msec();
	EXPECT_GE(ms, (uint32_t)(us / 1000));
	EXPECT_LE(ms, (uint32_t)(us / 1000) + 1000);
}

TEST_F(OSTest, ButtonDialogPromptsUntilAValidNumber) {
	// With two buttons, 0 and 3 are out of range and "word" is no number, so each brings the
	// prompt again; " 2 " is accepted despite its spaces. That makes four prompts.
	feed_stdin("0\n3\nword\n 2 \n");
	Vector<String> buttons;
	buttons.push_back("OK");
	buttons.push_back("Cancel");
	OutputCapture cap;
	EXPECT_EQ(os->dialog_show("Title", "Text", buttons, target, "answer"), OK);
	std::string prompt = "Title\n--------\nText\n1=OK, 2=Cancel\n";
	EXPECT_EQ(cap.text(), prompt + prompt + prompt + prompt);
	EXPECT_TRUE(answers.empty()); // deferred
	queue.flush();
	// The user types numbers from 1, but the callback gets an index from 0: choosing 2 reports
	// "1".
	EXPECT_EQ(answers, (std::vector<std::string>{ "1" }));
}

TEST_F(OSTest, TextDialogGivesTheProposedTextForAnEmptyAnswer) {
	struct Row {
		const char *input;
		const char *expected;
	} rows[] = {
		{ "\n", "true,proposed" },
		{ "  typed \n", "true,typed" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.input);
		// SetUp runs once for the whole test, so each row empties the record itself.
		answers.clear();
		feed_stdin(r.input);
		OutputCapture cap;
		EXPECT_EQ(os->dialog_input_text("Name", "Enter", "proposed", target, "answer"), OK);
		EXPECT_EQ(cap.text(), "Name\n---------\nEnter\n[proposed]:\n");
		queue.flush();
		EXPECT_EQ(answers, (std::vector<std::string>{ r.expected }));
	}
}

// Both calls are refused by their argument checks, so no input is fed.
TEST_F(OSTest, TextDialogNeedsATarget) {
	OutputCapture cap;
	EXPECT_EQ(os->dialog_input_text("N", "E", "p", nullptr, "answer"), FAILED);
	EXPECT_EQ(os->dialog_input_text("N", "E", "p", target, ""), FAILED);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !p_obj ' is true. returned: FAILED", "Condition ' p_callback == \"\" ' is true. returned: FAILED" }));
}

// A resource with a fixed path and name for the listing.
TEST_F(OSTest, ResourceListingLineHasNoSeparatorAfterTheID) {
	Ref<Resource> res = memnew(Resource);
	res->set_name("icon");
	res->set_path("res://icon.png");
	OutputCapture cap;
	os->print_all_resources();
	std::string line = itos(res->get_instance_ID()).utf8().get_data() + std::string("Resource:icon - res://icon.png\n");
	EXPECT_NE(cap.text().find(line), std::string::npos) << cap.text();
}

} // namespace
