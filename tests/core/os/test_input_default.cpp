/*************************************************************************/
/*  test_input_default.cpp                                               */
/*************************************************************************/
#include "core/input_map.h"
#include "core/object_type_db.h"
#include "core/os/input_default.h"
#include "core/os/keyboard.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Fields not set here, such as the modifiers and the device, stay 0 because the InputEvent
// constructor zeroes the whole object.
InputEvent key_event(uint32_t p_scancode, bool p_pressed, bool p_echo = false) {
	InputEvent ev;
	ev.type = InputEvent::KEY;
	ev.key.scancode = p_scancode;
	ev.key.pressed = p_pressed;
	ev.key.echo = p_echo;
	return ev;
}

InputEvent mouse_event(int p_button, bool p_pressed, bool p_doubleclick = false) {
	InputEvent ev;
	ev.type = InputEvent::MOUSE_BUTTON;
	ev.mouse_button.button_index = p_button;
	ev.mouse_button.pressed = p_pressed;
	ev.mouse_button.doubleclick = p_doubleclick;
	return ev;
}

// The device number belongs to the event itself, not to the joy_button record, so it is set beside
// the type.
InputEvent joy_event(int p_device, int p_button, bool p_pressed) {
	InputEvent ev;
	ev.type = InputEvent::JOYSTICK_BUTTON;
	ev.device = p_device;
	ev.joy_button.button_index = p_button;
	ev.joy_button.pressed = p_pressed;
	return ev;
}

InputEvent axis_event(int p_device, int p_axis, float p_value) {
	InputEvent ev;
	ev.type = InputEvent::JOYSTICK_MOTION;
	ev.device = p_device;
	ev.joy_motion.axis = p_axis;
	ev.joy_motion.axis_value = p_value;
	return ev;
}

// Records every "joy_connection_changed" it is connected to.
class JoyListener : public Object {
	OBJ_TYPE(JoyListener, Object);

protected:
	// Binding the method by name is what lets connect find "on_joy" from its string.
	static void _bind_methods() {
		ObjectTypeDB::bind_method("on_joy", &JoyListener::on_joy);
	}

public:
	std::vector<std::string> calls;
	// Must be set before the first signal arrives, because on_joy dereferences it without a check.
	InputDefault *input = nullptr;

	// The name is read back from input instead of being taken from the signal, so each entry in
	// calls records what a poll returns at the moment the handler runs.
	void on_joy(int p_index, bool p_connected) {
		// Handlers run under the input lock; polling here must not block.
		calls.push_back(std::to_string(p_index) + (p_connected ? " on " : " off ") + input->get_joy_name(p_index).utf8().get_data());
	}
};

} // namespace

TEST(InputDefault, KeysFollowPressAndRelease) {
	InputDefault input;
	struct Row {
		const char *what;
		InputEvent ev;
		bool a_down; // after the event
	};
	// The rows form one sequence on a single InputDefault, so their order matters: each starts
	// from the state the previous one left. The echo release, for instance, proves something only
	// because KEY_A is already down, and the echo press only because it is up.
	const Row rows[] = {
		{ "press", key_event(KEY_A, true), true },
		{ "echo release changes nothing", key_event(KEY_A, false, true), true },
		{ "scancode 0 release", key_event(0, false), true },
		{ "release", key_event(KEY_A, false), false },
		{ "echo press changes nothing", key_event(KEY_A, true, true), false },
		{ "scancode 0 press", key_event(0, true), false },
		{ "second press", key_event(KEY_A, true), true },
		{ "a second press is one entry", key_event(KEY_A, true), true },
		{ "one release lifts it", key_event(KEY_A, false), false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		input.parse_input_event(r.ev);
		EXPECT_EQ(r.a_down, input.is_key_pressed(KEY_A));
		// Scancode 0 must read as up after every row, including the one that sends a press for it.
		EXPECT_FALSE(input.is_key_pressed(0));
	}
}

TEST(InputDefault, MouseButtonsAndDoubleClicks) {
	InputDefault input;
	input.parse_input_event(mouse_event(1, true));
	input.parse_input_event(mouse_event(3, true));
	EXPECT_TRUE(input.is_mouse_button_pressed(1));
	EXPECT_TRUE(input.is_mouse_button_pressed(3));
	EXPECT_FALSE(input.is_mouse_button_pressed(2));

	// A double click: release of the first click, then the double-click press.
	input.parse_input_event(mouse_event(1, false));
	// Button 1 was released just before, so a press flagged as a double click leaves it up. Code
	// that polls therefore sees the first click of a pair but not the second.
	input.parse_input_event(mouse_event(1, true, true));
	EXPECT_FALSE(input.is_mouse_button_pressed(1));
	input.parse_input_event(mouse_event(3, false, true)); // a double-click release changes nothing either
	EXPECT_TRUE(input.is_mouse_button_pressed(3));

	// 31 is the highest button the 32-bit mask can hold, so the range check must still let it
	// through.
	input.parse_input_event(mouse_event(31, true));
	EXPECT_TRUE(input.is_mouse_button_pressed(31));
}

TEST(InputDefault, MouseButtonsBeyondTheMaskAreNeverDown) {
	// The mask has 32 bits: shifting by more is undefined and used to alias
	// low buttons.
	InputDefault input;
	// On a processor that takes shift counts modulo 32, 33 would land on button 1, 64 on 0, 1000
	// on 8 and -1 on 31.
	for (int button : { 32, 33, 64, -1, 1000 }) {
		SCOPED_TRACE(button);
		input.parse_input_event(mouse_event(button, true));
		EXPECT_FALSE(input.is_mouse_button_pressed(button));
	}
	// Asking for the bad index alone could hide a stray bit, so the whole mask is checked for
	// buttons set by the presses above.
	for (int button = 0; button < 32; button++)
		EXPECT_FALSE(input.is_mouse_button_pressed(button)) << button;
}

TEST(InputDefault, JoysticksAreToldApart) {
	InputDefault input;
	// The same button number is then asked of another device, and another button of the same
	// device, so both parts of the key have to count.
	input.parse_input_event(joy_event(1, 3, true));
	EXPECT_TRUE(input.is_joy_button_pressed(1, 3));
	EXPECT_FALSE(input.is_joy_button_pressed(0, 3));
	EXPECT_FALSE(input.is_joy_button_pressed(1, 4));
	input.parse_input_event(joy_event(1, 3, false));
	EXPECT_FALSE(input.is_joy_button_pressed(1, 3));

	input.parse_input_event(axis_event(2, 1, -0.5f));
	EXPECT_EQ(-0.5f, input.get_joy_axis(2, 1));
	EXPECT_EQ(0.0f, input.get_joy_axis(1, 1)); // never reported
	// set_joy_axis and motion events write the same stored value, so the later call replaces the
	// -0.5 that came from the event.
	input.set_joy_axis(2, 1, 0.25f);
	EXPECT_EQ(0.25f, input.get_joy_axis(2, 1));
}

TEST(InputDefault, OutOfRangeJoystickIndicesDoNotAlias) {
	// Button 3 | 1 << 20 of device 0 would share its key with button 3 of
	// device 1; such indices are never recorded.
	InputDefault input;
	struct Row {
		int device;
		int index;
	};
	// The device sits above the 20 bits of the index. Device 2048 would need 2048 << 20 = 2^31,
	// one more than a signed 32-bit key can hold, and 1 << 30 would be shifted out of 32 bits
	// altogether, leaving the key of device 0.
	const Row rows[] = { { 0, 3 | (1 << 20) }, { -1, 3 }, { 0, -1 }, { 2048, 3 }, { 1 << 30, 3 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.device << " " << r.index);
		OutputCapture cap;
		input.parse_input_event(joy_event(r.device, r.index, true));
		input.parse_input_event(axis_event(r.device, r.index, 1.0f));
		// Queries apply the same limits as recording and answer "up" or 0 without printing an
		// error, so polling a bad index is quiet.
		EXPECT_FALSE(input.is_joy_button_pressed(r.device, r.index));
		EXPECT_EQ(0.0f, input.get_joy_axis(r.device, r.index));
		EXPECT_TRUE(cap.errors().empty());
	}
	// These are the entries that a truncated or overlapping key would have hit: index 3 of device
	// 1, and index 3 of device 0.
	EXPECT_FALSE(input.is_joy_button_pressed(1, 3));
	EXPECT_EQ(0.0f, input.get_joy_axis(1, 3));
	EXPECT_EQ(0.0f, input.get_joy_axis(0, 3));
	// The largest indices that fit still work.
	input.parse_input_event(joy_event(2047, (1 << 20) - 1, true));
	// 2047 << 20 plus 2^20 - 1 is 2^31 - 1, the top of the signed 32-bit range.
	EXPECT_TRUE(input.is_joy_button_pressed(2047, (1 << 20) - 1));
}

TEST(InputDefault, ActionsPolledFromBoundEvents) {
	// The map is never handed to input. is_action_pressed has to find it through the InputMap
	// singleton, so it must be alive while actions are polled.
	InputMap map;
	InputDefault input;
	InputEvent shift_a = key_event(KEY_A, true);
	// The binding asks for Shift, but polling compares just the scancode with the held keys.
	// Matching an event with is_action is stricter and compares the modifiers too.
	shift_a.key.mod.shift = true;
	InputEvent pad_button = joy_event(1, 2, true);
	map.add_action("run");
	map.action_add_event("run", shift_a);
	map.add_action("aim");
	// One action may have several events, and any one that is down is enough. The axis is bound
	// first to show that it is passed over and the mouse button after it is still looked at.
	map.action_add_event("aim", axis_event(0, 0, 1.0f));
	map.action_add_event("aim", mouse_event(2, true));
	map.add_action("jump");
	map.action_add_event("jump", pad_button);

	OutputCapture cap;
	EXPECT_FALSE(input.is_action_pressed("run"));
	input.parse_input_event(key_event(KEY_A, true)); // no Shift: still counts
	EXPECT_TRUE(input.is_action_pressed("run"));

	input.parse_input_event(axis_event(0, 0, 1.0f));
	EXPECT_FALSE(input.is_action_pressed("aim")); // axes are never down
	input.parse_input_event(mouse_event(2, true));
	EXPECT_TRUE(input.is_action_pressed("aim"));

	// Button 2 is held, but on device 0, while the binding names device 1.
	input.parse_input_event(joy_event(0, 2, true));
	EXPECT_FALSE(input.is_action_pressed("jump")); // another pad
	input.parse_input_event(joy_event(1, 2, true));
	EXPECT_TRUE(input.is_action_pressed("jump"));

	EXPECT_FALSE(input.is_action_pressed("nope"));
	EXPECT_TRUE(cap.errors().empty()); // polling fails no check
}

// A misspelt action polled every frame is named once, in the line an
// event's is_action prints for it (the two share the once-per-name record);
// a name pressed by code is no mistake, in the map or not.
TEST(InputDefault, UnknownActionPolledIsNamedOnce) {
	InputMap map;
	InputDefault input;
	// Added in the opposite order to the one the message lists, so the expected text cannot come
	// from insertion order.
	map.add_action("move_right");
	map.add_action("jump");
	// This press is never released, so the count for "by_code" stays at 1 through all three rounds
	// below.
	input.action_press("by_code");
	OutputCapture cap;
	for (int i = 0; i < 3; i++) {
		EXPECT_FALSE(input.is_action_pressed("move_rigth"));
		EXPECT_FALSE(input.is_action_pressed("jmup"));
		EXPECT_TRUE(input.is_action_pressed("by_code"));
	}
	// The notice is ordinary output and not an error, which is why errors() is empty while take()
	// returns two lines.
	EXPECT_TRUE(cap.errors().empty());
	const std::string known = "\" (reported once); the actions of the [input] settings are: jump, move_right\n";
	// Three rounds poll both names, yet each appears once. take() also empties the capture, so the
	// check at the end sees only what event_is_action adds.
	EXPECT_EQ(cap.take(), "Unknown input action \"move_rigth" + known + "Unknown input action \"jmup" + known);
	// Named once already: an event's is_action says nothing more of it.
	EXPECT_FALSE(map.event_is_action(key_event(KEY_A, true), "jmup"));
	EXPECT_EQ(cap.text(), "");
}

TEST(InputDefault, ActionsPressedByCodeCount) {
	InputDefault input;
	InputMap map;
	map.add_action("empty");

	// "empty" is in the map without events and the other name is not in the map at all. Presses by
	// code are counted per name, so both must behave alike.
	for (const char *action : { "empty", "not_in_the_map" }) {
		SCOPED_TRACE(action);
		input.action_press(action);
		// The count is now 2. The first release brings it to 1, still pressed, and the second to
		// 0.
		input.action_press(action);
		EXPECT_TRUE(input.is_action_pressed(action));
		input.action_release(action);
		EXPECT_TRUE(input.is_action_pressed(action)); // one press still out
		input.action_release(action);
		EXPECT_FALSE(input.is_action_pressed(action));

		OutputCapture cap;
		input.action_release(action); // nothing outstanding
		EXPECT_EQ(std::vector<std::string>{ "Condition ' !custom_action_press.has(p_action) ' is true." }, cap.errors());
		// Had the refused release taken the count to -1, this press would only bring it back to 0
		// and the action would read as up.
		input.action_press(action); // the failed release left no debt
		EXPECT_TRUE(input.is_action_pressed(action));
		input.action_release(action);
		EXPECT_FALSE(input.is_action_pressed(action));
	}
}

TEST(InputDefault, JoyConnectionNamesAndSignal) {
	// Registering the type runs _bind_methods, so it has to come before connect looks for
	// "on_joy".
	ObjectTypeDB::register_type<JoyListener>();
	InputDefault *input = memnew(InputDefault);
	JoyListener *listener = memnew(JoyListener);
	listener->input = input;
	ASSERT_EQ(OK, input->connect("joy_connection_changed", listener, "on_joy"));

	EXPECT_EQ(String(), input->get_joy_name(0)); // never seen
	input->joy_connection_changed(0, true, "Pad");
	input->joy_connection_changed(1, true, "Stick");
	// The name passed on a disconnect is not kept: the device reads as an empty name afterwards.
	input->joy_connection_changed(0, false, "Pad");
	EXPECT_EQ(String(), input->get_joy_name(0));
	EXPECT_EQ(String("Stick"), input->get_joy_name(1));
	// "0 off " ends in a space because the name is already gone when the handler runs. The state
	// is updated first and the signal sent second, and handlers may rely on that.
	EXPECT_EQ((std::vector<std::string>{ "0 on Pad", "1 on Stick", "0 off " }), listener->calls);

	memdelete(listener);
	memdelete(input);
}

TEST(InputDefault, AccelerometerAndMousePosition) {
	InputDefault input;
	EXPECT_EQ(Vector3(), input.get_accelerometer());
	input.set_accelerometer(Vector3(1, 2, 3));
	EXPECT_EQ(Vector3(1, 2, 3), input.get_accelerometer());

	EXPECT_EQ(Point2(), input.get_mouse_pos());
	input.set_mouse_pos(Point2(10, 20));
	EXPECT_EQ(Point2(10, 20), input.get_mouse_pos());
}

TEST(InputDefault, SpeedTrackSamples) {
	typedef InputDefault::SpeedTrack SpeedTrack;
	{
		SCOPED_TRACE("one sample of 1000 px/s");
		SpeedTrack t;
		// Ticks are microseconds. The clock starts at 1 s, so the update at 1.1 s covers 0.1 s,
		// exactly one sample.
		t.reset_at(1000000);
		t.update_at(1100000, Vector2(100, 0));
		// 100 px in 0.1 s is 1000 px/s. One sample moves the speed two thirds of the way from its
		// old value to the new one, so from 0 it reaches 666.67.
		EXPECT_NEAR(666.6667f, t.speed.x, 1e-3);
		EXPECT_EQ(0.0f, t.speed.y);
		// A full sample uses up the movement and time it was made from, so neither is counted
		// twice.
		EXPECT_NEAR(0.0f, t.accum.x, 1e-4);
		EXPECT_NEAR(0.0f, t.accum_t, 1e-6);
	}
	{
		SCOPED_TRACE("short movements wait");
		SpeedTrack t;
		t.reset_at(0);
		// 0.05 s is less than a sample, so the speed stays 0 and the movement is kept.
		t.update_at(50000, Vector2(0, 30));
		EXPECT_EQ(Vector2(), t.speed);
		EXPECT_EQ(Vector2(0, 30), t.accum);
		EXPECT_FLOAT_EQ(0.05f, t.accum_t);
		t.update_at(100000, Vector2(0, 30)); // now a full sample of 600 px/s
		// 30 + 30 px over 0.1 s is 600 px/s, and two thirds of that is 400.
		EXPECT_NEAR(400.0f, t.speed.y, 1e-2);
	}
	{
		SCOPED_TRACE("a long pause counts 3 seconds");
		SpeedTrack t;
		t.reset_at(0);
		// The 5 s gap is cut to 3 s. Uncut, 300 px would mean 60 px/s instead of the 100 expected
		// below.
		t.update_at(5000000, Vector2(300, 0));
		// 30 samples of 10 px each: 100 px/s, reached to within (1/3)^30.
		EXPECT_NEAR(100.0f, t.speed.x, 1e-2);
		EXPECT_NEAR(0.0f, t.accum.x, 1e-2);
	}
	{
		SCOPED_TRACE("reset keeps pending movement");
		SpeedTrack t;
		t.reset_at(0);
		t.update_at(50000, Vector2(7, 0));
		// The reset drops the 0.05 s already gathered and restarts the clock at 60000, but the 7
		// px stay and will count towards the next sample.
		t.reset_at(60000);
		EXPECT_EQ(Vector2(7, 0), t.accum);
		EXPECT_EQ(0.0f, t.accum_t);
		EXPECT_EQ(Vector2(), t.speed);
		EXPECT_EQ(60000u, t.last_tick);
	}
}
