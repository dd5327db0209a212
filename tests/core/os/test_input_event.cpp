/*************************************************************************/
/*  test_input_event.cpp                                                 */
/*************************************************************************/
#include "core/input_map.h"
#include "core/os/input_event.h"
#include "core/ustring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string.h>

#include <new>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

using varlo_test::str;

// The arguments run Shift, Ctrl, Alt, Meta, the same order as the letters S, C, A, M in the text
// form of an event.
InputModifierState mods(bool p_shift, bool p_ctrl, bool p_alt, bool p_meta) {
	InputModifierState m;
	m.shift = p_shift;
	m.control = p_ctrl;
	m.alt = p_alt;
	m.meta = p_meta;
	return m;
}

// Stands above the helpers because key() uses it as a default argument.
const InputModifierState NO_MODS = mods(false, false, false, false);

// Fills in the fields that every event has and leaves the type's own record zeroed. The type is a
// plain int so that tests can also pass values outside the enum, such as -1.
InputEvent make(int p_type, int p_device = 0, uint32_t p_id = 0) {
	InputEvent ev;
	ev.type = p_type;
	ev.device = p_device;
	ev.ID = p_id;
	return ev;
}

InputEvent key(uint32_t p_scancode, InputModifierState p_mod = NO_MODS, int p_device = 0) {
	InputEvent ev = make(InputEvent::KEY, p_device);
	ev.key.scancode = p_scancode;
	ev.key.mod = p_mod;
	// Key events start pressed, while the mouse and joystick helpers below leave pressed false.
	// Tests that depend on the state set it themselves.
	ev.key.pressed = true;
	return ev;
}

InputEvent mouse_button(int p_index, int p_device = 0) {
	InputEvent ev = make(InputEvent::MOUSE_BUTTON, p_device);
	ev.mouse_button.button_index = p_index;
	return ev;
}

InputEvent joy_button(int p_index, int p_device) {
	InputEvent ev = make(InputEvent::JOYSTICK_BUTTON, p_device);
	ev.joy_button.button_index = p_index;
	return ev;
}

InputEvent joy_motion(int p_axis, float p_value, int p_device) {
	InputEvent ev = make(InputEvent::JOYSTICK_MOTION, p_device);
	ev.joy_motion.axis = p_axis;
	ev.joy_motion.axis_value = p_value;
	return ev;
}

// An event whose whole union reads 1 in every byte: each bool in it is true,
// so only the type decides what the tests below see.
InputEvent all_ones(int p_type) {
	InputEvent ev = make(p_type);
	// The fill runs from the key record to the end of the object, so type, device and ID keep the
	// values make() gave them. The byte is 1 and not 0xFF because a bool may only hold 0 or 1; a
	// scancode filled this way reads 0x01010101.
	char *from = (char *)&ev.key;
	memset(from, 1, (char *)(&ev + 1) - from);
	return ev;
}

// A small action table: jump = Space (any keyboard), fire = left mouse button
// of device 0, shoot = joystick button 2 and steer = axis 0 of device 1.
class InputEventActions : public ::testing::Test {
protected:
	// googletest builds a new fixture for each test, so the map exists just for that test's
	// duration. Events are not given it and find it through the InputMap singleton.
	InputMap map;

	void SetUp() override {
		map.add_action("jump");
		map.action_add_event("jump", key(32));
		map.add_action("fire");
		map.action_add_event("fire", mouse_button(1));
		map.add_action("shoot");
		// The device is part of a mouse or joystick binding. For the Space key above it is
		// ignored.
		map.action_add_event("shoot", joy_button(2, 1));
		map.add_action("steer");
		map.action_add_event("steer", joy_motion(0, 1.0f, 1));
	}
};

} // namespace

TEST(InputEvent, ConstructorZeroesEveryByte) {
	alignas(InputEvent) unsigned char buf[sizeof(InputEvent)];
	// Fresh stack memory may happen to be zero. Filling it with 0xAB first makes any byte the
	// constructor skips show up, padding included.
	memset(buf, 0xAB, sizeof(buf));
	InputEvent *ev = new (buf) InputEvent();
	for (size_t i = 0; i < sizeof(buf); i++) {
		SCOPED_TRACE(i);
		// ASSERT stops at the first bad byte, whose offset SCOPED_TRACE prints, instead of
		// reporting every one after it.
		ASSERT_EQ(0, buf[i]);
	}
	EXPECT_EQ(InputEvent::NONE, ev->type);
	EXPECT_EQ("Event: None", str(*ev));
	EXPECT_FALSE(ev->is_pressed());
	EXPECT_FALSE(ev->is_echo());
}

TEST(InputEvent, ModifierStateSitsAtOnePlace) {
	InputEvent ev;
	// The three records overlay each other with mod at the same address, so code may read the
	// modifiers through any of them without first looking at which of the three types it has.
	EXPECT_EQ((void *)&ev.key.mod, (void *)&ev.mouse_button.mod);
	EXPECT_EQ((void *)&ev.key.mod, (void *)&ev.mouse_motion.mod);
	InputModifierState m = NO_MODS;
	m.control = true;
	// Setting control alone makes command true, so the two names share one flag. The key masks are
	// expected to agree in the same way in ScancodeWithModifiers.
	EXPECT_TRUE(m.command);
}

TEST(InputEvent, TextFormPerType) {
	struct Row {
		InputEvent ev;
		const char *text;
	};
	std::vector<Row> rows;

	InputEvent k = key(65, mods(true, true, false, false), 0);
	k.ID = 3;
	k.key.unicode = 97;
	rows.push_back({ k, "Device 0 ID 3 Event: Key Unicode: a Scan: 65 Echo: False PressedTrue Mod: SC" });

	// The unicode value is 0 in this event, which leaves nothing between the two spaces after
	// "Unicode:".
	k = key(4194305, mods(true, true, true, true), 2);
	k.ID = 4294967295u; // written unsigned
	k.key.pressed = false;
	k.key.echo = true;
	rows.push_back({ k, "Device 2 ID 4294967295 Event: Key Unicode:  Scan: 4194305 Echo: True PressedFalse Mod: SCAM" });

	InputEvent mm = make(InputEvent::MOUSE_MOTION);
	mm.mouse_motion.x = 10;
	mm.mouse_motion.y = 20;
	mm.mouse_motion.relative_x = 1;
	mm.mouse_motion.relative_y = -2;
	// 5 is binary 101, buttons 1 and 3. The mask is written as a row of button numbers, so "13"
	// below is not thirteen.
	mm.mouse_motion.button_mask = 5;
	mm.mouse_motion.global_x = 99; // global position and speed are not written
	mm.mouse_motion.speed_x = 7.5f;
	rows.push_back({ mm, "Device 0 ID 0 Event: Motion  Pos: 10,20 Rel: 1,-2 Mask: 13 Mod: " });

	InputEvent mb = make(InputEvent::MOUSE_BUTTON, 1, 9);
	mb.mouse_button.pressed = true;
	mb.mouse_button.x = 3;
	mb.mouse_button.y = 4;
	mb.mouse_button.button_index = 1;
	mb.mouse_button.button_mask = 0x1FF; // bit 8 is beyond the eight written buttons
	mb.mouse_button.mod = mods(false, false, true, true);
	mb.mouse_button.doubleclick = true;
	rows.push_back({ mb, "Device 1 ID 9 Event: Button Pressed: 1 Pos: 3,4 Button: 1 Mask: 12345678 Mod: AM DoubleClick: Yes" });
	mb.mouse_button.pressed = false;
	mb.mouse_button.doubleclick = false;
	// With no bits and no modifiers set the labels are still written, each followed by an empty
	// value. That is where the double spaces in the expected text come from.
	mb.mouse_button.button_mask = 0;
	mb.mouse_button.mod = NO_MODS;
	rows.push_back({ mb, "Device 1 ID 9 Event: Button Pressed: 0 Pos: 3,4 Button: 1 Mask:  Mod:  DoubleClick: No" });

	rows.push_back({ joy_motion(2, -0.5f, 0), "Device 0 ID 0 Event: JoyMotion Axis: 2 Value: -0.5" });

	InputEvent jb = joy_button(3, 0);
	jb.joy_button.pressed = true;
	jb.joy_button.pressure = 0.25f;
	rows.push_back({ jb, "Device 0 ID 0 Event: JoyButton Pressed: 1 Index: 3 pressure 0.25" });

	InputEvent st = make(InputEvent::SCREEN_TOUCH);
	st.screen_touch.pressed = true;
	st.screen_touch.index = 1;
	st.screen_touch.x = 10;
	st.screen_touch.y = -20;
	rows.push_back({ st, "Device 0 ID 0 Event: ScreenTouch Pressed: 1 Index: 1 pos 10,-20" });

	InputEvent sd = make(InputEvent::SCREEN_DRAG);
	sd.screen_drag.index = 2;
	sd.screen_drag.x = 5;
	sd.screen_drag.y = 6;
	sd.screen_drag.relative_x = 8; // relative motion and speed are not written
	rows.push_back({ sd, "Device 0 ID 0 Event: ScreenDrag  Index: 2 pos 5,6" });

	// Device 4 and ID 5 are left out: an event of type NONE is written without the usual prefix.
	rows.push_back({ make(InputEvent::NONE, 4, 5), "Event: None" });
	// A type outside the enum gives an empty string, with no prefix either. The bytes of 1 would
	// show if some record were written anyway.
	rows.push_back({ all_ones(InputEvent::TYPE_MAX), "" });
	rows.push_back({ all_ones(-1), "" });

	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		EXPECT_EQ(r.text, str(r.ev));
	}
}

TEST(InputEvent, PressedAndEcho) {
	struct Row {
		int type;
		// Each type keeps pressed in its own record, so each row brings its own setter. Lambdas
		// without captures convert to this plain function pointer.
		void (*set)(InputEvent &, bool);
	};
	const Row pressed_types[] = {
		{ InputEvent::KEY, [](InputEvent &e, bool p) { e.key.pressed = p; } },
		{ InputEvent::MOUSE_BUTTON, [](InputEvent &e, bool p) { e.mouse_button.pressed = p; } },
		{ InputEvent::JOYSTICK_BUTTON, [](InputEvent &e, bool p) { e.joy_button.pressed = p; } },
		{ InputEvent::SCREEN_TOUCH, [](InputEvent &e, bool p) { e.screen_touch.pressed = p; } },
		{ InputEvent::ACTION, [](InputEvent &e, bool p) { e.action.pressed = p; } },
	};
	for (const Row &r : pressed_types) {
		SCOPED_TRACE(r.type);
		InputEvent ev = all_ones(r.type);
		r.set(ev, true);
		EXPECT_TRUE(ev.is_pressed());
		// Just one field is cleared and the bytes around it still read 1, so an is_pressed that
		// looked at a different offset would answer true here.
		r.set(ev, false);
		EXPECT_FALSE(ev.is_pressed());
	}

	// These have no pressed state and must answer false even though their bytes read 1. The last
	// two are not real types, so the fallback of is_pressed is covered as well.
	const int unpressable[] = { InputEvent::NONE, InputEvent::MOUSE_MOTION, InputEvent::JOYSTICK_MOTION,
		InputEvent::SCREEN_DRAG, InputEvent::TYPE_MAX, -1 };
	for (int type : unpressable) {
		SCOPED_TRACE(type);
		EXPECT_FALSE(all_ones(type).is_pressed());
	}

	InputEvent ev = key(65);
	EXPECT_FALSE(ev.is_echo());
	ev.key.echo = true;
	EXPECT_TRUE(ev.is_echo());
	// Only key events carry an echo flag. A mouse button event full of ones must not have a byte
	// of its record taken for it.
	EXPECT_FALSE(all_ones(InputEvent::MOUSE_BUTTON).is_echo());
}

TEST(InputEvent, SetTypeClearsTheRecordOnlyOnAChange) {
	InputEvent ev = all_ones(InputEvent::KEY);
	ev.ID = 5;
	ev.device = 2;
	// Setting the type an event already has changes nothing, so the filled record survives.
	ev.set_type(InputEvent::KEY);
	EXPECT_TRUE(ev.is_pressed());
	EXPECT_EQ(0x01010101u, ev.key.scancode);

	// A real change zeroes the record, so old key data cannot be read as a touch position. ID and
	// device lie outside the record and are kept.
	ev.set_type(InputEvent::SCREEN_TOUCH);
	EXPECT_EQ(InputEvent::SCREEN_TOUCH, ev.type);
	EXPECT_EQ(5u, ev.ID);
	EXPECT_EQ(2, ev.device);
	EXPECT_FALSE(ev.is_pressed());
	EXPECT_EQ(0, ev.screen_touch.index);
	EXPECT_EQ(0, ev.screen_touch.x);
}

TEST(InputEvent, ScancodeWithModifiers) {
	struct Row {
		InputModifierState mod;
		uint32_t expected;
	};
	// 65 is 0x41 and each modifier adds a bit above the key code. Shift with Meta gives
	// 0x0A000000, Ctrl 0x10000000 and Alt 0x04000000; joined they make the 0x1E000000 of the last
	// row.
	const Row rows[] = {
		{ NO_MODS, 0x41 },
		{ mods(true, false, false, true), 0x0A000041 },
		{ mods(false, true, false, false), 0x10000041 },
		{ mods(false, false, true, false), 0x04000041 },
		{ mods(true, true, true, true), 0x1E000041 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.expected);
		EXPECT_EQ(r.expected, key(65, r.mod).key.get_scancode_with_modifiers());
	}
	// Both masks include bit 24 (0x01000000), so neither is the complement of the other. The four
	// modifier bits tested above start at bit 25.
	EXPECT_EQ(0x01FFFFFFu, (uint32_t)KEY_CODE_MASK);
	EXPECT_EQ(0xFF000000u, (uint32_t)KEY_MODIFIER_MASK);
	EXPECT_EQ(KEY_MASK_CTRL, KEY_MASK_CMD);
	EXPECT_EQ(0x20000000u, (uint32_t)KEY_MASK_KPAD);
	EXPECT_EQ(0x40000000u, (uint32_t)KEY_MASK_GROUP_SWITCH);
}

TEST(InputEvent, ModifierStateEquality) {
	struct Row {
		InputModifierState a, b;
		bool equal;
	};
	// The unequal rows each differ from NO_MODS in a single flag, so a comparison that left one
	// out would fail on exactly that row.
	const Row rows[] = {
		{ NO_MODS, NO_MODS, true },
		{ mods(true, true, true, true), mods(true, true, true, true), true },
		{ NO_MODS, mods(true, false, false, false), false },
		{ NO_MODS, mods(false, true, false, false), false },
		{ NO_MODS, mods(false, false, true, false), false },
		{ NO_MODS, mods(false, false, false, true), false }, // meta only
	};
	for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(rows[i].equal, rows[i].a == rows[i].b);
	}
}

TEST(InputEvent, Equality) {
	InputEvent shift_a = key(65, mods(true, false, false, false));
	InputEvent moved = make(InputEvent::MOUSE_MOTION);
	InputEvent moved_faster = moved;
	// Speed is not part of the text form, yet it counts for equality. Two events that print the
	// same may still differ.
	moved_faster.mouse_motion.speed_y = 0.5f;
	InputEvent drag = make(InputEvent::SCREEN_DRAG);
	InputEvent drag_rel = drag;
	drag_rel.screen_drag.relative_x = 1;
	InputEvent other_id = key(65);
	// The ID is the one field here that may differ between equal events; the device may not.
	other_id.ID = 77;
	InputEvent pressure = joy_button(1, 0);
	pressure.joy_button.pressure = 0.5f;

	struct Row {
		const char *what;
		InputEvent a, b;
		bool equal;
	};
	const Row rows[] = {
		// Any two events used to compare equal.
		{ "different types", key(65), mouse_button(1), false },
		{ "same key", key(65), key(65), true },
		{ "only the ID differs", key(65), other_id, true },
		{ "scancode", key(65), key(66), false },
		{ "modifiers", key(65), shift_a, false },
		{ "device", key(65, NO_MODS, 0), key(65, NO_MODS, 1), false },
		{ "mouse button index", mouse_button(1), mouse_button(2), false },
		{ "mouse speed", moved, moved_faster, false },
		{ "drag relative", drag, drag_rel, false },
		{ "joy pressure", joy_button(1, 0), pressure, false },
		{ "joy axis value", joy_motion(0, 1.0f, 0), joy_motion(0, -1.0f, 0), false },
		{ "two NONE", make(InputEvent::NONE), make(InputEvent::NONE), true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		EXPECT_EQ(r.equal, r.a == r.b);
		// != is checked beside == because they are separate operators and could drift apart.
		EXPECT_EQ(!r.equal, r.a != r.b);
	}
}

TEST_F(InputEventActions, IsActionMatchesBoundEvents) {
	// Matching a key ignores device, pressed, echo and unicode, so this differs from the bound
	// event in each of them and still counts as "jump". The scancode and the modifiers have to
	// agree.
	InputEvent space_up = key(32, NO_MODS, 3); // another keyboard, released, repeating
	space_up.key.pressed = false;
	space_up.key.echo = true;
	space_up.key.unicode = 32;
	// Left unpressed and given a position and a double click, none of which matters: a mouse
	// button is matched by device and index.
	InputEvent click = mouse_button(1);
	click.mouse_button.x = 40;
	click.mouse_button.doubleclick = true;
	InputEvent motion = make(InputEvent::MOUSE_MOTION);
	// An action event stores the numeric id that the map gave the action. It matches by that id
	// and needs no binding.
	InputEvent jump_action = make(InputEvent::ACTION);
	jump_action.action.action = map.get_action_id("jump");
	InputEvent fire_action = make(InputEvent::ACTION);
	fire_action.action.action = map.get_action_id("fire");

	struct Row {
		const char *what;
		InputEvent ev;
		const char *action;
		bool expected;
	};
	const Row rows[] = {
		{ "space, any device", space_up, "jump", true },
		{ "shift+space", key(32, mods(true, false, false, false)), "jump", false },
		{ "other key", key(33), "jump", false },
		{ "left click anywhere", click, "fire", true },
		{ "left click of device 1", mouse_button(1, 1), "fire", false },
		{ "right click", mouse_button(2), "fire", false },
		{ "joy button", joy_button(2, 1), "shoot", true },
		{ "joy button of device 0", joy_button(2, 0), "shoot", false },
		{ "axis, other direction", joy_motion(0, -1.0f, 1), "steer", true },
		{ "other axis", joy_motion(1, 1.0f, 1), "steer", false },
		{ "motion never matches", motion, "fire", false },
		{ "action event of jump", jump_action, "jump", true },
		{ "action event of fire", fire_action, "jump", false },
	};
	OutputCapture cap;
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		EXPECT_EQ(r.expected, r.ev.is_action(r.action));
	}
	// Checked before the next call because a mismatch is a normal answer and reports nothing,
	// while the unknown name below reports an error.
	EXPECT_TRUE(cap.errors().empty());

	EXPECT_FALSE(key(32).is_action("nope"));
	EXPECT_EQ(std::vector<std::string>{ "Condition ' !E ' is true. returned: false" }, cap.errors());
}

TEST_F(InputEventActions, SetAsAction) {
	// Starts as a key event with its own device and ID, so the checks below can tell that the
	// change of type keeps both.
	InputEvent ev = key(65, NO_MODS, 2);
	ev.ID = 5;
	ev.set_as_action("fire", true);
	EXPECT_EQ(InputEvent::ACTION, ev.type);
	EXPECT_EQ(map.get_action_id("fire"), ev.action.action);
	EXPECT_EQ(5u, ev.ID);
	EXPECT_EQ(2, ev.device);
	EXPECT_TRUE(ev.is_pressed());
	EXPECT_TRUE(ev.is_action("fire"));
	EXPECT_EQ("Device 2 ID 5 Event: Action: fire Pressed: 1", str(ev));

	OutputCapture cap;
	// An unknown name still turns the event into an action event and writes the pressed state. The
	// id becomes -1, which matches no action.
	ev.set_as_action("nope", false);
	EXPECT_EQ(InputEvent::ACTION, ev.type);
	EXPECT_EQ(-1, ev.action.action);
	EXPECT_FALSE(ev.is_pressed());
	// Writing the event looks up the name for id -1 and fails, which adds the second of the two
	// errors expected below. This line must therefore run before errors() is read.
	EXPECT_EQ("Device 2 ID 5 Event: Action:  Pressed: 0", str(ev));
	EXPECT_EQ((std::vector<std::string>{ "Condition ' !input_map.has(p_action) ' is true. returned: -1",
					  "Condition ' !input_id_map.has(p_id) ' is true. returned: StringName()" }),
			cap.errors());
}

TEST(InputEvent, WithoutInputMap) {
	// No InputMap may be alive here, so earlier tests must have destroyed theirs. ASSERT stops at
	// once if one is left, as the rest would then test something else.
	ASSERT_EQ(nullptr, InputMap::get_singleton());
	OutputCapture cap;
	EXPECT_FALSE(key(32).is_action("jump"));
	InputEvent ev = key(32);
	ev.set_as_action("jump", true);
	EXPECT_EQ(InputEvent::ACTION, ev.type);
	EXPECT_EQ(-1, ev.action.action);
	EXPECT_EQ("Device 0 ID 0 Event: Action:  Pressed: 1", str(ev));
	// Three calls above ran without a map, but two errors are expected. The action is still
	// created, with id -1, and its pressed state is kept.
	EXPECT_EQ((std::vector<std::string>{ "Parameter ' map ' is null.", "Parameter ' map ' is null." }), cap.errors());
}
