/*************************************************************************/
/*  input.cpp                                                            */
/*************************************************************************/
#include "core/os/input.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"
#include "core/os/os.h"

// Forwards the mouse mode to the OS, registers the polling interface for scripts and tracks the
// current service instance. The mode is not cached here, so a read asks the OS each time. Both
// mode methods need the OS singleton to exist first.
Input *Input::singleton = nullptr;

void Input::set_mouse_mode(MouseMode p_mode) {
	// The enum is a plain int underneath, so a caller can pass 3 or -1; both return here before
	// the cast. The bound must grow with the enum.
	ERR_FAIL_INDEX(p_mode, 3);
	OS::get_singleton()->set_mouse_mode((OS::MouseMode)p_mode);
}

Input::MouseMode Input::get_mouse_mode() const {
	return (MouseMode)OS::get_singleton()->get_mouse_mode();
}

void Input::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
}

void Input::_bind_methods() {
	// The polling methods are pure virtual, so a call through these pointers runs the override in
	// the derived class.
	ObjectTypeDB::bind_method("is_key_pressed", &Input::is_key_pressed);
	ObjectTypeDB::bind_method("is_mouse_button_pressed", &Input::is_mouse_button_pressed);
	ObjectTypeDB::bind_method("is_joy_button_pressed", &Input::is_joy_button_pressed);
	ObjectTypeDB::bind_method("is_action_pressed", &Input::is_action_pressed);
	ObjectTypeDB::bind_method("get_joy_axis", &Input::get_joy_axis);
	ObjectTypeDB::bind_method("get_joy_name", &Input::get_joy_name);
	ObjectTypeDB::bind_method("get_accelerometer", &Input::get_accelerometer);
	ObjectTypeDB::bind_method("get_mouse_speed", &Input::get_mouse_speed);
	ObjectTypeDB::bind_method("get_mouse_button_mask", &Input::get_mouse_button_mask);
	ObjectTypeDB::bind_method("set_mouse_mode", &Input::set_mouse_mode);
	ObjectTypeDB::bind_method("get_mouse_mode", &Input::get_mouse_mode);
	ObjectTypeDB::bind_method("warp_mouse_pos", &Input::warp_mouse_pos);
	ObjectTypeDB::bind_method("action_press", &Input::action_press);
	ObjectTypeDB::bind_method("action_release", &Input::action_release);

	ObjectTypeDB::bind_integer_constant(get_type_static(), "MOUSE_MODE_VISIBLE", MOUSE_MODE_VISIBLE);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MOUSE_MODE_HIDDEN", MOUSE_MODE_HIDDEN);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MOUSE_MODE_CAPTURED", MOUSE_MODE_CAPTURED);

	// The argument order must match the emit_signal call in InputDefault, which stores the name
	// first, so a handler can already fetch it with get_joy_name.
	ObjectTypeDB::add_signal(get_type_static(), MethodInfo("joy_connection_changed", PropertyInfo(Variant::INT, "index"), PropertyInfo(Variant::BOOL, "connected")));
}

Input::Input() {
	singleton = this;
}

Input::~Input() {
	// If B was constructed after A, destroying A leaves the pointer on B.
	if (singleton == this)
		singleton = nullptr;
}
