/*************************************************************************/
/*  input.h                                                              */
/*************************************************************************/
#ifndef VARLO_CORE_OS_INPUT_H
#define VARLO_CORE_OS_INPUT_H

// The input state service: what the player holds down right now (keys, mouse
// and joystick buttons, joystick axes, the accelerometer, the mouse position
// and speed) and the actions pressed by code. Game code polls it; scripts
// reach it as the singleton "Input".
//
// This is the interface; InputDefault is the one implementation, made and fed
// by the platform.

#include "core/math/math_2d.h"
#include "core/math/vector3.h"
#include "core/object.h"

class Input : public Object {
	OBJ_TYPE(Input, Object);

	static Input *singleton;

protected:
	static void _bind_methods();

public:
	// The same numbering as the OS's mouse modes.
	enum MouseMode : int {
		MOUSE_MODE_VISIBLE,
		MOUSE_MODE_HIDDEN,
		MOUSE_MODE_CAPTURED
	};

	// The service, or null while none exists.
	static Input *get_singleton() { return singleton; }

	// Hands the mode to the OS; a mode outside 0..2 is reported and ignored.
	void set_mouse_mode(MouseMode p_mode);
	// The OS's current mouse mode.
	MouseMode get_mouse_mode() const;

	// Whether the key (a key code without modifier bits) is down.
	virtual bool is_key_pressed(int p_scancode) = 0;
	// Whether mouse button p_button (an index, 1 the left) is down.
	virtual bool is_mouse_button_pressed(int p_button) = 0;
	// Whether button p_button of joystick p_device is down.
	virtual bool is_joy_button_pressed(int p_device, int p_button) = 0;
	// Whether the action is pressed by code or by one of its bound events.
	// A name neither pressed by code nor in the input map is not pressed,
	// and is named once in the input map's line of unknown actions.
	virtual bool is_action_pressed(const StringName &p_action) = 0;

	// The last value of the axis, 0 before it ever reported.
	virtual float get_joy_axis(int p_device, int p_axis) = 0;
	// The name of joystick p_index; empty when not connected.
	virtual String get_joy_name(int p_index) = 0;
	// Records a joystick (dis)connection and emits "joy_connection_changed".
	virtual void joy_connection_changed(int p_index, bool p_connected, String p_name) = 0;

	// The mouse position last fed by the platform, in window pixels.
	virtual Point2 get_mouse_pos() const = 0;
	// The smoothed mouse speed in pixels per second.
	virtual Point2 get_mouse_speed() const = 0;
	// The platform's mouse button state (bit i for button i + 1).
	virtual int get_mouse_button_mask() const = 0;
	// Moves the pointer through the OS.
	virtual void warp_mouse_pos(const Vector2 &p_to) = 0;

	virtual Vector3 get_accelerometer() = 0;

	// Presses the action by code; presses count up.
	virtual void action_press(const StringName &p_action) = 0;
	// Takes back one press by code; reported when none is outstanding.
	virtual void action_release(const StringName &p_action) = 0;

	// No argument completions for the input methods.
	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	// Becomes the singleton.
	Input();
	// Clears the singleton pointer when it is this instance, so it never dangles.
	~Input();
};

#endif // VARLO_CORE_OS_INPUT_H
