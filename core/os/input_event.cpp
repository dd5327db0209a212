/*************************************************************************/
/*  input_event.cpp                                                      */
/*************************************************************************/
#include "core/os/input_event.h"

#include "core/error_macros.h"
#include "core/input_map.h"
#include "core/string_db.h"

#include <string.h>

// Holds the behaviour of the input event value: zeroed construction, type changes, queries,
// equality and a text form. The int `type` steers nearly everything here, because it says which
// record of the union may be read, and the switches below pick their fields by it. Changing the
// type goes through set_type, which wipes the old record, or set_as_action, which overwrites the
// fields of the new one. Actions are looked up through the InputMap singleton, and each use allows
// for its absence.
InputEvent::InputEvent() {
	// The whole record, padding and the unused part of the union included, so
	// a copied event carries no stale bytes.
	memset((void *)this, 0, sizeof(InputEvent));
}

void InputEvent::set_type(int p_type) {
	// Leaving early matters: without it, setting the type an event already has would run the reset
	// below and lose its fields.
	if (p_type == type)
		return;
	// The reset zeroes ID and device too, so both are saved here and put back afterwards. Without
	// the reset, a mouse event with button_mask 1 turned into a KEY event would, with one-byte
	// bools and little-endian ints, read as pressed, since both fields start at byte 4.
	const uint32_t id = ID;
	const int dev = device;
	*this = InputEvent();
	ID = id;
	device = dev;
	type = p_type;
}

bool InputEvent::is_pressed() const {
	// `pressed` lies at a different offset in different records, so it has to be read through the
	// record that `type` names. Motion, axis and drag records have no such flag and fall to the
	// default.
	switch (type) {
		case KEY: return key.pressed;
		case MOUSE_BUTTON: return mouse_button.pressed;
		case JOYSTICK_BUTTON: return joy_button.pressed;
		case SCREEN_TOUCH: return screen_touch.pressed;
		case ACTION: return action.pressed;
		default: return false;
	}
}

bool InputEvent::is_echo() const {
	// The type test comes first so that key.echo is not read from another record's bytes.
	return type == KEY && key.echo;
}

bool InputEvent::is_action(const String &p_action) const {
	// Without an input map no name is an action.
	const InputMap *map = InputMap::get_singleton();
	ERR_FAIL_NULL_V(map, false);
	return map->event_is_action(*this, StringName(p_action));
}

void InputEvent::set_as_action(const String &p_action, bool p_pressed) {
	const InputMap *map = InputMap::get_singleton();
	// Assigned directly, without set_type's wipe. That is enough because both fields of the action
	// record are written next; other bytes of the union may keep old contents, which is one reason
	// equality goes field by field.
	type = ACTION;
	action.action = map ? map->get_action_id(StringName(p_action)) : -1;
	action.pressed = p_pressed;
	// Reported after the change, so the event is an (unknown) action either way.
	ERR_FAIL_NULL(map);
}

uint32_t InputEventKey::get_scancode_with_modifiers() const {
	// Works on a copy, so the stored scancode stays free of modifier bits. KEY_A with shift and
	// alt held gives KEY_A | KEY_MASK_SHIFT | KEY_MASK_ALT, which keycode_get_string writes as
	// "Shift+Alt+A".
	uint32_t code = scancode;
	if (mod.command)
		code |= KEY_MASK_CMD;
	if (mod.alt)
		code |= KEY_MASK_ALT;
	if (mod.shift)
		code |= KEY_MASK_SHIFT;
	if (mod.meta)
		code |= KEY_MASK_META;
	return code;
}

/* ---------------------------------------------------------------------- */
/*  Equality                                                              */
/* ---------------------------------------------------------------------- */

// Floats compare exactly, as every value type does.
static bool _mouse_equal(const InputEventMouse &a, const InputEventMouse &b) {
	return a.mod == b.mod && a.button_mask == b.button_mask && a.x == b.x && a.y == b.y &&
			a.global_x == b.global_x && a.global_y == b.global_y && a.pointer_index == b.pointer_index;
}

// Compares fields rather than raw memory, since padding and unused union bytes may differ between
// equal events. The type check must precede the switch, which reads both unions by this event's
// type alone.
bool InputEvent::operator==(const InputEvent &p_event) const {
	// ID is a sequence number, not part of what happened.
	if (type != p_event.type || device != p_event.device)
		return false;

	switch (type) {
		// The braces give the two references their own scope; otherwise the later case labels
		// would jump past their initialisation, which C++ rejects.
		case KEY: {
			const InputEventKey &a = key, &b = p_event.key;
			return a.mod == b.mod && a.pressed == b.pressed && a.scancode == b.scancode &&
					a.unicode == b.unicode && a.echo == b.echo;
		}
		case MOUSE_MOTION: {
			const InputEventMouseMotion &a = mouse_motion, &b = p_event.mouse_motion;
			return _mouse_equal(a, b) && a.relative_x == b.relative_x && a.relative_y == b.relative_y &&
					a.speed_x == b.speed_x && a.speed_y == b.speed_y;
		}
		case MOUSE_BUTTON: {
			const InputEventMouseButton &a = mouse_button, &b = p_event.mouse_button;
			return _mouse_equal(a, b) && a.button_index == b.button_index && a.pressed == b.pressed &&
					a.doubleclick == b.doubleclick;
		}
		case JOYSTICK_MOTION:
			return joy_motion.axis == p_event.joy_motion.axis && joy_motion.axis_value == p_event.joy_motion.axis_value;
		case JOYSTICK_BUTTON: {
			const InputEventJoystickButton &a = joy_button, &b = p_event.joy_button;
			return a.button_index == b.button_index && a.pressed == b.pressed && a.pressure == b.pressure;
		}
		case SCREEN_TOUCH: {
			const InputEventScreenTouch &a = screen_touch, &b = p_event.screen_touch;
			return a.index == b.index && a.x == b.x && a.y == b.y && a.pressed == b.pressed;
		}
		case SCREEN_DRAG: {
			const InputEventScreenDrag &a = screen_drag, &b = p_event.screen_drag;
			return a.index == b.index && a.x == b.x && a.y == b.y && a.relative_x == b.relative_x &&
					a.relative_y == b.relative_y && a.speed_x == b.speed_x && a.speed_y == b.speed_y;
		}
		case ACTION:
			// Ids are compared, not names, so two unknown actions, both with id -1, are equal when
			// their pressed flags match.
			return action.action == p_event.action.action && action.pressed == p_event.action.pressed;
		default:
			// NONE and values outside the enumeration carry no fields.
			return true;
	}
}

/* ---------------------------------------------------------------------- */
/*  Text form                                                             */
/* ---------------------------------------------------------------------- */

// "S", "C", "A", "M" for each held modifier, in that order.
static String _mods_text(const InputModifierState &p_mod) {
	// Shift and alt held give "SA"; no modifier gives an empty string.
	String s;
	if (p_mod.shift)
		s += "S";
	if (p_mod.command)
		s += "C";
	if (p_mod.alt)
		s += "A";
	if (p_mod.meta)
		s += "M";
	return s;
}

// The numbers 1 to 8 of the held buttons (bits 0 to 7), without separators.
static String _mask_text(int p_mask) {
	String s;
	for (int i = 0; i < 8; i++) {
		// Mask 5 has bits 0 and 2 set and gives "13". Bits from 8 up are ignored.
		if (p_mask & (1 << i))
			s += itos(i + 1);
	}
	return s;
}

static String _bool_text(bool p_value) {
	return p_value ? "True" : "False";
}

InputEvent::operator String() const {
	if (type == NONE)
		return "Event: None";
	// `type` is a plain int, so it can lie outside the enumeration. Such an event gives an empty
	// string instead of a device and ID prefix with nothing after it.
	if (type < 0 || type >= TYPE_MAX)
		return String();

	// Shared by every type that reaches the switch. A pressed action "jump" on device 0 with ID 7
	// reads "Device 0 ID 7 Event: Action: jump Pressed: 1".
	String str = "Device " + itos(device) + " ID " + itos(ID) + " ";

	switch (type) {
		case KEY:
			str += "Event: Key ";
			str += "Unicode: " + String::chr(key.unicode) + " Scan: " + itos(key.scancode) +
					" Echo: " + _bool_text(key.echo) + " Pressed" + _bool_text(key.pressed) +
					" Mod: " + _mods_text(key.mod);
			break;
		case MOUSE_MOTION:
			str += "Event: Motion ";
			// Speed and global position are left out here although operator== compares them, so
			// equal texts do not prove equal events.
			str += " Pos: " + itos(mouse_motion.x) + "," + itos(mouse_motion.y) +
					" Rel: " + itos(mouse_motion.relative_x) + "," + itos(mouse_motion.relative_y) +
					" Mask: " + _mask_text(mouse_motion.button_mask) + " Mod: " + _mods_text(mouse_motion.mod);
			break;
		case MOUSE_BUTTON:
			str += "Event: Button ";
			str += "Pressed: " + itos(mouse_button.pressed) +
					" Pos: " + itos(mouse_button.x) + "," + itos(mouse_button.y) +
					" Button: " + itos(mouse_button.button_index) +
					" Mask: " + _mask_text(mouse_button.button_mask) + " Mod: " + _mods_text(mouse_button.mod) +
					" DoubleClick: " + (mouse_button.doubleclick ? "Yes" : "No");
			break;
		case JOYSTICK_MOTION:
			str += "Event: JoyMotion ";
			str += "Axis: " + itos(joy_motion.axis) + " Value: " + rtos(joy_motion.axis_value);
			break;
		case JOYSTICK_BUTTON:
			str += "Event: JoyButton ";
			str += "Pressed: " + itos(joy_button.pressed) + " Index: " + itos(joy_button.button_index) +
					" pressure " + rtos(joy_button.pressure);
			break;
		case SCREEN_TOUCH:
			str += "Event: ScreenTouch ";
			str += "Pressed: " + itos(screen_touch.pressed) + " Index: " + itos(screen_touch.index) +
					" pos " + rtos(screen_touch.x) + "," + rtos(screen_touch.y);
			break;
		case SCREEN_DRAG:
			str += "Event: ScreenDrag ";
			// The relative movement and speed of a drag are not printed.
			str += " Index: " + itos(screen_drag.index) +
					" pos " + rtos(screen_drag.x) + "," + rtos(screen_drag.y);
			break;
		case ACTION: {
			// Without an input map the name part stays empty, as for an unknown id.
			const InputMap *map = InputMap::get_singleton();
			String name = map ? String(map->get_action_from_id(action.action)) : String();
			str += "Event: Action: " + name + " Pressed: " + itos(action.pressed);
		} break;
	}
	return str;
}
