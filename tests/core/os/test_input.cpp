/*************************************************************************/
/*  test_input.cpp                                                       */
/*************************************************************************/
#include "core/object_type_db.h"
#include "core/os/input.h"
#include "core/os/input_default.h"
#include "core/os/keyboard.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

// The pointer tracks object lifetime: null before construction, the object's address while it
// lives, null again after its destructor. The inner block ends the life of a before the last
// check.
TEST(Input, SingletonFollowsTheLatestInstance) {
	EXPECT_EQ(nullptr, Input::get_singleton());
	{
		InputDefault a;
		EXPECT_EQ(&a, Input::get_singleton());
	}
	EXPECT_EQ(nullptr, Input::get_singleton());
}

TEST(Input, MouseModeOutsideTheRangeIsRefused) {
	InputDefault input;
	struct Row {
		int mode;
		bool refused;
	};
	// Modes -1 and 3 lie just outside the valid range 0 to 2, so both ends of the check are tried.
	const Row rows[] = { { -1, true }, { 0, false }, { 1, false }, { 2, false }, { 3, true } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.mode);
		OutputCapture cap;
		input.set_mouse_mode((Input::MouseMode)r.mode);
		if (r.refused)
			EXPECT_EQ(std::vector<std::string>{ "Index p_mode out of size (3)." }, cap.errors());
		else
			EXPECT_TRUE(cap.errors().empty());
	}
	// The last accepted request was 2, yet the mode still reads VISIBLE: InputDefault passes the
	// range check without storing the mode.
	EXPECT_EQ(Input::MOUSE_MODE_VISIBLE, input.get_mouse_mode());
}

TEST(Input, ScriptApi) {
	// Registration comes first because the parent and constant lookups below go by type name.
	ObjectTypeDB::register_virtual_type<Input>();
	ObjectTypeDB::register_virtual_type<InputDefault>();
	EXPECT_EQ("Input", ObjectTypeDB::type_inherits_from("InputDefault"));
	EXPECT_EQ("Object", ObjectTypeDB::type_inherits_from("Input"));

	InputDefault input;
	for (const char *method : { "is_key_pressed", "is_mouse_button_pressed", "is_joy_button_pressed", "is_action_pressed",
				 "get_joy_axis", "get_joy_name", "get_accelerometer", "get_mouse_speed", "get_mouse_button_mask",
				 "set_mouse_mode", "get_mouse_mode", "warp_mouse_pos", "action_press", "action_release" }) {
		EXPECT_TRUE(input.has_method(method)) << method;
	}
	// C++ code can call get_mouse_pos, but it is not bound, so a call by name cannot reach it.
	EXPECT_FALSE(input.has_method("get_mouse_pos"));

	InputEvent ev;
	ev.type = InputEvent::KEY;
	ev.key.scancode = KEY_Q;
	ev.key.pressed = true;
	input.parse_input_event(ev);
	EXPECT_EQ(Variant(true), input.call("is_key_pressed", KEY_Q));
	input.call("action_press", "fire");
	EXPECT_EQ(Variant(true), input.call("is_action_pressed", "fire"));

	struct Row {
		const char *name;
		int value;
	};
	for (const Row &r : { Row{ "MOUSE_MODE_VISIBLE", 0 }, Row{ "MOUSE_MODE_HIDDEN", 1 }, Row{ "MOUSE_MODE_CAPTURED", 2 } }) {
		SCOPED_TRACE(r.name);
		// found tells a missing constant from a real 0, which is the value of MOUSE_MODE_VISIBLE.
		bool found = false;
		EXPECT_EQ(r.value, ObjectTypeDB::get_integer_constant("Input", r.name, &found));
		EXPECT_TRUE(found);
	}

	List<MethodInfo> signals;
	input.get_signal_list(&signals);
	// Without this flag an absent signal would pass unnoticed, since the checks inside the loop
	// would not run.
	bool has_signal = false;
	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		if (E->get().name == "joy_connection_changed") {
			has_signal = true;
			// ASSERT leaves the test on a wrong count, before the two arguments are indexed.
			ASSERT_EQ(2, E->get().arguments.size());
			EXPECT_EQ(String("index"), E->get().arguments[0].name);
			EXPECT_EQ(Variant::INT, E->get().arguments[0].type);
			EXPECT_EQ(String("connected"), E->get().arguments[1].name);
			EXPECT_EQ(Variant::BOOL, E->get().arguments[1].type);
		}
	}
	EXPECT_TRUE(has_signal);
}
