/*************************************************************************/
/*  input_event.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_OS_INPUT_EVENT_H
#define VARLO_CORE_OS_INPUT_EVENT_H

// The one record that carries every kind of user input: keys, mouse motion
// and buttons, joystick axes and buttons, touches, drags and named actions.
//
// A plain value: copied byte for byte, no shared storage, nothing owned. The
// per-type records share one union; only the record named by `type` means
// anything. The key and both mouse records begin with `mod`, so the modifier
// state sits at the same offset for all three.
//
// The records must stay trivial (no member initialisers, no constructors):
// a union of non-trivial members would lose its own constructors. InputEvent
// zeroes every byte instead.

#include "core/os/keyboard.h"
#include "core/typedefs.h"
#include "core/ustring.h"

// Which modifier keys were held.
struct InputModifierState {
	bool shift;
	bool alt;
	// Control on most platforms, Command on others: one flag, two names.
	union {
		bool command;
		bool control;
	};
	bool meta;

	// All four flags equal.
	bool operator==(const InputModifierState &p_state) const {
		return shift == p_state.shift && alt == p_state.alt && command == p_state.command && meta == p_state.meta;
	}
};

// A key press, release or auto-repeat.
struct InputEventKey {
	InputModifierState mod;
	bool pressed;
	uint32_t scancode; // key code, without modifier bits
	uint32_t unicode; // code point typed, 0 for none
	bool echo; // auto-repeat of a held key

	// scancode with the KEY_MASK_* bits of the held modifiers.
	uint32_t get_scancode_with_modifiers() const;
};

// What both mouse records begin with.
struct InputEventMouse {
	InputModifierState mod;
	int button_mask; // bit i set while button i + 1 is held
	int x, y; // in the receiver's coordinates
	int global_x, global_y; // in window coordinates
	int pointer_index;
};

/// The mouse button indices of button_index (and of button_mask, one lower).
enum {
	BUTTON_LEFT = 1,
	BUTTON_RIGHT = 2,
	BUTTON_MIDDLE = 3,
	BUTTON_WHEEL_UP = 4,
	BUTTON_WHEEL_DOWN = 5,
};

struct InputEventMouseButton : public InputEventMouse {
	int button_index;
	bool pressed;
	bool doubleclick;
};

struct InputEventMouseMotion : public InputEventMouse {
	int relative_x, relative_y;
	float speed_x, speed_y;
};

struct InputEventJoystickMotion {
	int axis;
	float axis_value;
};

struct InputEventJoystickButton {
	int button_index;
	bool pressed;
	float pressure;
};

struct InputEventScreenTouch {
	int index; // finger
	int x, y;
	bool pressed;
};

struct InputEventScreenDrag {
	int index; // finger
	int x, y;
	int relative_x, relative_y;
	float speed_x, speed_y;
};

// A named action, by its id in the input map.
struct InputEventAction {
	int action;
	bool pressed;
};

struct InputEvent {
	enum Type {
		NONE,
		KEY,
		MOUSE_MOTION,
		MOUSE_BUTTON,
		JOYSTICK_MOTION,
		JOYSTICK_BUTTON,
		SCREEN_TOUCH,
		SCREEN_DRAG,
		ACTION,
		TYPE_MAX
	};

	uint32_t ID; // given by whoever makes the event
	int type; // an InputEvent::Type; other values are kept but mean nothing
	int device;

	union {
		InputEventMouseMotion mouse_motion;
		InputEventMouseButton mouse_button;
		InputEventJoystickMotion joy_motion;
		InputEventJoystickButton joy_button;
		InputEventKey key;
		InputEventScreenTouch screen_touch;
		InputEventScreenDrag screen_drag;
		InputEventAction action;
	};

	// Every byte zero: type NONE, ID 0, device 0, all fields 0 or false.
	InputEvent();

	// The pressed flag of KEY, MOUSE_BUTTON, JOYSTICK_BUTTON, SCREEN_TOUCH and
	// ACTION events; false for every other type.
	bool is_pressed() const;
	// A KEY event that is an auto-repeat.
	bool is_echo() const;
	// Whether the input map counts this event as the named action; false
	// (reported) for an unknown name.
	bool is_action(const String &p_action) const;
	// Changes the type. A different type starts with every field of its
	// record 0 or false: the records share their bytes, and the old type's
	// would read as the new one's (a bool from any byte). ID and device stay;
	// the same type keeps its fields.
	void set_type(int p_type);
	// Turns the event into an ACTION event of the named action (id -1 when
	// unknown); ID and device stay.
	void set_as_action(const String &p_action, bool p_pressed);

	// Same type, device and fields of that type; ID is not compared.
	bool operator==(const InputEvent &p_event) const;
	bool operator!=(const InputEvent &p_event) const { return !(*this == p_event); }
	// Descriptive text: device, ID, type and the type's fields.
	operator String() const;
};

#endif // VARLO_CORE_OS_INPUT_EVENT_H
