/*************************************************************************/
/*  screen_button.cpp                                                    */
/*************************************************************************/
// TouchScreenButton: hit test, the one-finger hold, and the action it drives.
#include "scene/2d/screen_button.h"

#include "core/input_map.h"
#include "core/object_type_db.h"
#include "core/os/input.h"
#include "core/os/os.h"
#include "scene/main/scene_tree.h"

// Turns touches on the button into the signals "pressed" and "released" and, when the input map
// knows the action name, into action state and action events. _input() filters events by mode,
// tests the position with _is_point_inside() and calls _press() or _release(). Both modes share
// finger_pressed, the index of the one finger that holds the button, or -1; drawing and
// is_pressed() read it too. Entering the tree starts input processing unless the editor hint is
// set or the button is inactive.
bool TouchScreenButton::_is_inactive() const {
	const bool editor = is_inside_tree() && get_tree()->is_editor_hint();
	// Without a touchscreen hint, a VISIBILITY_TOUCHSCREEN_ONLY button is inactive in a running
	// game, but still draws under the editor hint.
	return !editor && !OS::get_singleton()->has_touchscreen_ui_hint() && visibility == VISIBILITY_TOUCHSCREEN_ONLY;
}

void TouchScreenButton::_resolve_action_id() {
	// The ID stays -1 when the name is empty, unknown or set before the input map exists;
	// _send_action() then does nothing, though the signals still go out.
	action_id = -1;
	if (action != StringName() && InputMap::get_singleton() && InputMap::get_singleton()->has_action(action))
		action_id = InputMap::get_singleton()->get_action_id(action);
}

void TouchScreenButton::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW: {
			if (!is_inside_tree())
				return;
			if (_is_inactive())
				return;
			if (finger_pressed != -1 && texture_pressed.is_valid())
				draw_texture(texture_pressed, Point2());
			else if (texture.is_valid())
				draw_texture(texture, Point2());
		} break;
		case NOTIFICATION_ENTER_TREE: {
			if (_is_inactive())
				return;
			update();
			if (!get_tree()->is_editor_hint())
				set_process_input(true);
			_resolve_action_id();
		} break;
	}
}

bool TouchScreenButton::_is_point_inside(const Point2 &p_point) const {
	const Point2 coord = get_global_transform().affine_inverse().xform(p_point);
	Size2 size;
	// The bitmask decides the size when there is one, so a button can be hit without a texture;
	// with neither, no point is inside.
	if (bitmask.is_valid())
		size = bitmask->get_size();
	else if (texture.is_valid())
		size = texture->get_size();
	else
		return false;
	// The far edges are excluded: with a width of 64, x = 63.9 passes and x = 64 fails. This also
	// keeps the position within the bitmask for get_bit().
	if (!(coord.x >= 0 && coord.y >= 0 && coord.x < size.x && coord.y < size.y))
		return false;
	return bitmask.is_null() || bitmask->get_bit(coord);
}

void TouchScreenButton::_send_action(bool p_pressed) {
	if (action_id == -1)
		return;
	// The action goes two ways: into the Input state for code that polls, and as an event through
	// the tree for code that handles input.
	Input *input = Input::get_singleton();
	if (input && p_pressed)
		input->action_press(action);
	else if (input)
		input->action_release(action);

	InputEvent ie;
	ie.ID = 0;
	ie.type = InputEvent::ACTION;
	ie.device = 0;
	ie.action.action = action_id;
	ie.action.pressed = p_pressed;
	get_tree()->input_event(ie);
}

void TouchScreenButton::_press(int p_finger) {
	// Set before the signal, so that a handler already finds is_pressed() true.
	finger_pressed = p_finger;
	emit_signal("pressed");
	_send_action(true);
	update();
}

void TouchScreenButton::_release() {
	emit_signal("released");
	_send_action(false);
	// Cleared after the signal, so a handler that runs during the emit still finds is_pressed()
	// true.
	finger_pressed = -1;
	update();
}

void TouchScreenButton::_input(const InputEvent &p_event) {
	if (!get_tree())
		return;
	if (p_event.device != 0)
		return;

	// In this mode a hold begins with a touch inside the button and lasts until the same finger
	// lifts; drags are ignored, so sliding off does not end it.
	if (!passby_press) {
		if (p_event.type != InputEvent::SCREEN_TOUCH)
			return;
		const InputEventScreenTouch &st = p_event.screen_touch;
		if (st.pressed) {
			// While finger 0 holds the button, a touch by finger 1 is dropped, and its lifting
			// matches no hold.
			if (!is_visible() || finger_pressed != -1)
				return;
			if (_is_point_inside(Point2(st.x, st.y)))
				_press(st.index);
		} else if (st.index == finger_pressed) {
			_release();
		}
		return;
	}

	if (p_event.type == InputEvent::SCREEN_TOUCH && !p_event.screen_touch.pressed && p_event.screen_touch.index == finger_pressed)
		_release();

	const bool touch_down = p_event.type == InputEvent::SCREEN_TOUCH && p_event.screen_touch.pressed;
	if (!touch_down && p_event.type != InputEvent::SCREEN_DRAG)
		return;
	const int index = touch_down ? p_event.screen_touch.index : p_event.screen_drag.index;
	const Point2 pos = touch_down ? Point2(p_event.screen_touch.x, p_event.screen_touch.y) : Point2(p_event.screen_drag.x, p_event.screen_drag.y);
	if (finger_pressed != -1 && index != finger_pressed)
		return;
	// Here the hold follows the finger: on a 64 by 64 texture without a bitmask, finger 0 dragged
	// to local (60, 10) presses, on to (70, 10) releases, and back to (60, 10) presses again.
	if (_is_point_inside(pos)) {
		if (finger_pressed == -1)
			_press(index);
	} else if (finger_pressed != -1) {
		_release();
	}
}

Rect2 TouchScreenButton::get_item_rect() const {
	if (texture.is_null())
		return Rect2(0, 0, 1, 1);
	return Rect2(Point2(), texture->get_size());
}

void TouchScreenButton::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	update();
}

Ref<Texture> TouchScreenButton::get_texture() const {
	return texture;
}

void TouchScreenButton::set_texture_pressed(const Ref<Texture> &p_texture) {
	texture_pressed = p_texture;
	update();
}

Ref<Texture> TouchScreenButton::get_texture_pressed() const {
	return texture_pressed;
}

void TouchScreenButton::set_bitmask(const Ref<BitMap> &p_bitmask) {
	bitmask = p_bitmask;
}

Ref<BitMap> TouchScreenButton::get_bitmask() const {
	return bitmask;
}

void TouchScreenButton::set_action(const String &p_action) {
	action = p_action;
	_resolve_action_id();
}

String TouchScreenButton::get_action() const {
	return action;
}

void TouchScreenButton::set_visibility_mode(VisibilityMode p_mode) {
	visibility = p_mode;
	update();
}

TouchScreenButton::VisibilityMode TouchScreenButton::get_visibility_mode() const {
	return visibility;
}

void TouchScreenButton::set_passby_press(bool p_enable) {
	passby_press = p_enable;
}

bool TouchScreenButton::is_passby_press_enabled() const {
	return passby_press;
}

bool TouchScreenButton::is_pressed() const {
	return finger_pressed != -1;
}

void TouchScreenButton::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("set_texture", &TouchScreenButton::set_texture);
	ObjectTypeDB::bind_method("get_texture", &TouchScreenButton::get_texture);
	ObjectTypeDB::bind_method("set_texture_pressed", &TouchScreenButton::set_texture_pressed);
	ObjectTypeDB::bind_method("get_texture_pressed", &TouchScreenButton::get_texture_pressed);
	ObjectTypeDB::bind_method("set_bitmask", &TouchScreenButton::set_bitmask);
	ObjectTypeDB::bind_method("get_bitmask", &TouchScreenButton::get_bitmask);
	ObjectTypeDB::bind_method("set_action", &TouchScreenButton::set_action);
	ObjectTypeDB::bind_method("get_action", &TouchScreenButton::get_action);
	ObjectTypeDB::bind_method("set_visibility_mode", &TouchScreenButton::set_visibility_mode);
	ObjectTypeDB::bind_method("get_visibility_mode", &TouchScreenButton::get_visibility_mode);
	ObjectTypeDB::bind_method("set_passby_press", &TouchScreenButton::set_passby_press);
	ObjectTypeDB::bind_method("is_passby_press_enabled", &TouchScreenButton::is_passby_press_enabled);
	ObjectTypeDB::bind_method("is_pressed", &TouchScreenButton::is_pressed);
	ObjectTypeDB::bind_method("_input", &TouchScreenButton::_input);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "normal", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	// This "pressed" is a texture; the signal below shares its name, and the held state is read
	// with is_pressed().
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "pressed", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture_pressed", "get_texture_pressed");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "bitmask", PROPERTY_HINT_RESOURCE_TYPE, "BitMap"), "set_bitmask", "get_bitmask");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "passby_press"), "set_passby_press", "is_passby_press_enabled");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::STRING, "action"), "set_action", "get_action");
	// The hint gives the labels for the values from 0 up, so their order has to follow
	// VisibilityMode.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "visibility_mode", PROPERTY_HINT_ENUM, "Always,TouchScreen Only"), "set_visibility_mode", "get_visibility_mode");

	ObjectTypeDB::add_signal(type, MethodInfo("pressed"));
	ObjectTypeDB::add_signal(type, MethodInfo("released"));
}

TouchScreenButton::TouchScreenButton() {
}
