/*************************************************************************/
/*  base_button.cpp                                                      */
/*************************************************************************/
// The press state machine, the activation sequences, the draw mode and the
// group membership of every button.
#include "scene/gui/base_button.h"

#include "core/object_type_db.h"
#include "core/script_language.h"
#include "scene/gui/button_group.h"

// ---- activation --------------------------------------------------------------

void BaseButton::_call_script(const StringName &p_method) {
	if (get_script_instance())
		get_script_instance()->call(p_method);
}

void BaseButton::_call_script(const StringName &p_method, bool p_arg) {
	if (get_script_instance())
		get_script_instance()->call(p_method, p_arg);
}

// Every step that passes the state reads status.pressed when it runs: a
// group reacting to "pressed" changes what the toggle steps see.
void BaseButton::_activate_mouse_on_press() {
	// The flip comes first so that each later step sees the new state. In toggle mode this
	// sequence calls the script's "_pressed" but not "_toggled"; the three activation sequences
	// differ in such calls and in their order, so they cannot simply be merged without changing
	// what scripts observe.
	if (toggle_mode) {
		status.pressed = !status.pressed;
		pressed();
		_call_script("_pressed");
		emit_signal("pressed");
		toggled(status.pressed);
		emit_signal("toggled", status.pressed);
	} else {
		pressed();
		_call_script("_pressed");
		emit_signal("pressed");
	}
}

// In toggle mode the script's "_toggled" runs last, after both signals, and "_pressed" is not
// called; without toggle mode it matches the press sequence.
void BaseButton::_activate_mouse_on_release() {
	if (toggle_mode) {
		status.pressed = !status.pressed;
		pressed();
		emit_signal("pressed");
		toggled(status.pressed);
		emit_signal("toggled", status.pressed);
		_call_script("_toggled", status.pressed);
	} else {
		pressed();
		_call_script("_pressed");
		emit_signal("pressed");
	}
}

// Here "_toggled" runs before the "toggled" signal, and "_pressed" is called in neither mode.
void BaseButton::_activate_accept() {
	if (toggle_mode) {
		status.pressed = !status.pressed;
		pressed();
		emit_signal("pressed");
		toggled(status.pressed);
		_call_script("_toggled", status.pressed);
		emit_signal("toggled", status.pressed);
	} else {
		pressed();
		emit_signal("pressed");
	}
}

// Calls the script method named "pressed", separate from the "_pressed" that some sequences call
// right after it.
void BaseButton::pressed() {
	_call_script("pressed");
}

void BaseButton::toggled(bool p_pressed) {
	_call_script("toggled", p_pressed);
}

// ---- input -------------------------------------------------------------------

void BaseButton::_input_event(InputEvent p_event) {
	if (status.disabled)
		return;

	switch (p_event.type) {
		case InputEvent::MOUSE_BUTTON: {
			const InputEventMouseButton &b = p_event.mouse_button;
			// While an accept key or button is held, the mouse is ignored, so two overlapping
			// presses cannot both drive the button.
			if (b.button_index != BUTTON_LEFT || status.pressing_button > 0)
				return;
			if (status.click_on_press) {
				// Without toggle mode the press is also recorded as an attempt, so that the mouse
				// release can emit "released". The toggle branch records none, and its release
				// emits nothing.
				if (b.pressed && !toggle_mode) {
					status.press_attempt = true;
					status.pressing_inside = true;
					_activate_mouse_on_press();
				} else if (b.pressed) {
					_activate_mouse_on_press();
				} else {
					if (status.press_attempt && status.pressing_inside)
						emit_signal("released");
					status.press_attempt = false;
				}
			} else if (b.pressed) {
				// A normal press only arms the button. Dragging out clears pressing_inside, so a
				// release there cancels; dragging back in before the release arms it again.
				status.press_attempt = true;
				status.pressing_inside = true;
			} else {
				if (status.press_attempt && status.pressing_inside)
					_activate_mouse_on_release();
				// Cleared after the activation, so is_pressing() is still true for handlers run by
				// a mouse release.
				status.press_attempt = false;
			}
			update();
		} break;
		case InputEvent::MOUSE_MOTION: {
			// Only a mouse press can be dragged; one held by key or joystick has no pointer
			// position to follow.
			if (!status.press_attempt || status.pressing_button != 0)
				return;
			bool inside = has_point(Vector2(p_event.mouse_motion.x, p_event.mouse_motion.y));
			if (inside != status.pressing_inside) {
				status.pressing_inside = inside;
				update();
			}
		} break;
		case InputEvent::KEY:
		case InputEvent::JOYSTICK_BUTTON: {
			// Key repeats would otherwise raise the counter below once per repeat while a single
			// release lowers it once.
			if (p_event.is_echo())
				return;
			// An attempt with no accept input held belongs to the mouse, which keeps it until its
			// release.
			if (status.press_attempt && status.pressing_button == 0)
				return;
			if (!p_event.is_action("ui_accept"))
				return;
			if (p_event.is_pressed()) {
				// Counts the accept inputs held at once. With a key and a joystick button both
				// down it is 2; the first release brings it to 1 and returns, the second brings it
				// to 0 and activates once.
				status.pressing_button++;
				status.press_attempt = true;
				status.pressing_inside = true;
			} else if (status.press_attempt) {
				if (status.pressing_button > 0)
					status.pressing_button--;
				if (status.pressing_button > 0)
					return;
				// Cleared before the activation, unlike the mouse path, so handlers see the press
				// as already over.
				status.press_attempt = false;
				status.pressing_inside = false;
				_activate_accept();
			}
			accept_event();
			update();
		} break;
		default:
			break;
	}
}

// ---- state -------------------------------------------------------------------

void BaseButton::set_pressed(bool p_pressed) {
	// Changes the state silently: no signal and no script call follows. Outside toggle mode the
	// value is ignored.
	if (!toggle_mode || status.pressed == p_pressed)
		return;
	status.pressed = p_pressed;
	update();
}

bool BaseButton::is_pressed() const {
	// Without toggle mode this stays true while a held mouse is dragged outside, since only
	// pressing_inside changes.
	return toggle_mode ? status.pressed : status.press_attempt;
}

bool BaseButton::is_pressing() const { return status.press_attempt; }
bool BaseButton::is_hovered() const { return status.hovering; }
void BaseButton::set_toggle_mode(bool p_on) { toggle_mode = p_on; }
bool BaseButton::is_toggle_mode() const { return toggle_mode; }

void BaseButton::set_disabled(bool p_disabled) {
	status.disabled = p_disabled;
	update();
	// Each call overwrites the focus mode, including one chosen by other code.
	set_focus_mode(p_disabled ? FOCUS_NONE : FOCUS_ALL);
}

bool BaseButton::is_disabled() const { return status.disabled; }
void BaseButton::set_click_on_press(bool p_click_on_press) { status.click_on_press = p_click_on_press; }
bool BaseButton::get_click_on_press() const { return status.click_on_press; }

BaseButton::DrawMode BaseButton::get_draw_mode() const {
	if (status.disabled)
		return DRAW_DISABLED;
	if (!status.press_attempt && status.hovering && !status.pressed)
		return DRAW_HOVER;
	bool pressing;
	// While held, a button previews what its release would do. A toggle that is on draws as normal
	// with the pointer inside, because releasing turns it off, and as pressed once dragged
	// outside, because releasing there changes nothing.
	if (status.press_attempt)
		pressing = status.pressed ? !status.pressing_inside : status.pressing_inside;
	else
		pressing = status.pressed;
	return pressing ? DRAW_PRESSED : DRAW_NORMAL;
}

// ---- notifications -------------------------------------------------------------

void BaseButton::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_MOUSE_ENTER:
			status.hovering = true;
			update();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			status.hovering = false;
			update();
			break;
		case NOTIFICATION_FOCUS_EXIT:
			// Losing focus cancels a key or joystick press without activating. A mouse press has a
			// count of 0 and survives.
			if (status.pressing_button > 0 && status.press_attempt) {
				status.press_attempt = false;
				status.pressing_button = 0;
			}
			break;
		case NOTIFICATION_ENTER_TREE: {
			// The nearest group joins; a button only ever sits in one.
			for (CanvasItem *ci = get_parent_item(); ci; ci = ci->get_parent_item()) {
				ButtonGroup *bg = Object::cast_to<ButtonGroup>(ci);
				if (bg) {
					group = bg;
					group->_add_button(this);
					break;
				}
			}
		} break;
		case NOTIFICATION_EXIT_TREE:
			if (group) {
				// The group must drop the button before the pointer is cleared; entering the tree
				// again searches afresh.
				group->_remove_button(this);
				group = nullptr;
			}
			break;
		default:
			break;
	}
}

void BaseButton::_bind_methods() {
	ObjectTypeDB::bind_method("_input_event", &BaseButton::_input_event);
	ObjectTypeDB::bind_method("set_pressed", &BaseButton::set_pressed);
	ObjectTypeDB::bind_method("is_pressed", &BaseButton::is_pressed);
	ObjectTypeDB::bind_method("is_hovered", &BaseButton::is_hovered);
	ObjectTypeDB::bind_method("set_toggle_mode", &BaseButton::set_toggle_mode);
	ObjectTypeDB::bind_method("is_toggle_mode", &BaseButton::is_toggle_mode);
	ObjectTypeDB::bind_method("set_disabled", &BaseButton::set_disabled);
	ObjectTypeDB::bind_method("is_disabled", &BaseButton::is_disabled);
	ObjectTypeDB::bind_method("set_click_on_press", &BaseButton::set_click_on_press);
	ObjectTypeDB::bind_method("get_click_on_press", &BaseButton::get_click_on_press);
	ObjectTypeDB::bind_method("get_draw_mode", &BaseButton::get_draw_mode);

	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("pressed"));
	ObjectTypeDB::add_signal(type, MethodInfo("released"));
	ObjectTypeDB::add_signal(type, MethodInfo("toggled", PropertyInfo(Variant::BOOL, "pressed")));

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "disabled"), "set_disabled", "is_disabled");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "toggle_mode"), "set_toggle_mode", "is_toggle_mode");
	// Follows "toggle_mode" because set_pressed ignores values while that is off; applied in this
	// order, a stored true is kept.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "is_pressed"), "set_pressed", "is_pressed");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "click_on_press"), "set_click_on_press", "get_click_on_press");

	ObjectTypeDB::bind_integer_constant(type, "DRAW_NORMAL", DRAW_NORMAL);
	ObjectTypeDB::bind_integer_constant(type, "DRAW_PRESSED", DRAW_PRESSED);
	ObjectTypeDB::bind_integer_constant(type, "DRAW_HOVER", DRAW_HOVER);
	ObjectTypeDB::bind_integer_constant(type, "DRAW_DISABLED", DRAW_DISABLED);
}

BaseButton::BaseButton() {
	// The same mode that set_disabled(false) restores.
	set_focus_mode(FOCUS_ALL);
}
