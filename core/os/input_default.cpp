/*************************************************************************/
/*  input_default.cpp                                                    */
/*************************************************************************/
#include "core/os/input_default.h"

#include "core/input_map.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"

// The index takes the low 20 bits, the device the 11 above (bit 31 stays
// clear so keys are never negative).
static const int JOY_INDEX_LIMIT = 1 << 20;
static const int JOY_DEVICE_LIMIT = 1 << 11;

bool InputDefault::_combine_device(int p_value, int p_device, int &r_key) {
	if (p_value < 0 || p_value >= JOY_INDEX_LIMIT || p_device < 0 || p_device >= JOY_DEVICE_LIMIT)
		return false;
	r_key = p_value | (p_device << 20);
	return true;
}

// ---- Polling -----------------------------------------------------------

bool InputDefault::is_key_pressed(int p_scancode) {
	_THREAD_SAFE_METHOD_
	return keys_pressed.has(p_scancode);
}

bool InputDefault::is_mouse_button_pressed(int p_button) {
	_THREAD_SAFE_METHOD_
	// The mask holds buttons 0..31 only; others are never recorded.
	if (p_button < 0 || p_button >= 32)
		return false;
	return (mouse_button_mask & (1u << p_button)) != 0;
}

bool InputDefault::is_joy_button_pressed(int p_device, int p_button) {
	_THREAD_SAFE_METHOD_
	int key;
	if (!_combine_device(p_button, p_device, key))
		return false;
	return joy_buttons_pressed.has(key);
}

bool InputDefault::is_action_pressed(const StringName &p_action) {
	if (custom_action_press.has(p_action))
		return true;

	const InputMap *map = InputMap::get_singleton();
	if (!map)
		return false;
	const List<InputEvent> *alist = map->get_action_list(p_action);
	if (!alist) {
		// A misspelt name is polled every frame and is never pressed: one
		// line names it, as for an event's is_action.
		map->report_unknown_action(p_action);
		return false;
	}

	// Polling asks what is down now: modifiers and keyboard devices do not
	// take part, and axes have no "down".
	for (const List<InputEvent>::Element *E = alist->front(); E; E = E->next()) {
		const InputEvent &ev = E->get();
		switch (ev.type) {
			case InputEvent::KEY:
				if (keys_pressed.has(ev.key.scancode))
					return true;
				break;
			case InputEvent::MOUSE_BUTTON: {
				int button = ev.mouse_button.button_index;
				if (button >= 0 && button < 32 && (mouse_button_mask & (1u << button)))
					return true;
			} break;
			case InputEvent::JOYSTICK_BUTTON: {
				int key;
				if (_combine_device(ev.joy_button.button_index, ev.device, key) && joy_buttons_pressed.has(key))
					return true;
			} break;
			default:
				break;
		}
	}
	return false;
}

float InputDefault::get_joy_axis(int p_device, int p_axis) {
	_THREAD_SAFE_METHOD_
	int key;
	if (!_combine_device(p_axis, p_device, key))
		return 0;
	const Map<int, float>::Element *E = joy_axis.find(key);
	return E ? E->get() : 0;
}

String InputDefault::get_joy_name(int p_index) {
	_THREAD_SAFE_METHOD_
	const Map<int, String>::Element *E = joy_names.find(p_index);
	return E ? E->get() : String();
}

void InputDefault::joy_connection_changed(int p_index, bool p_connected, String p_name) {
	_THREAD_SAFE_METHOD_
	joy_names[p_index] = p_connected ? p_name : String();
	emit_signal("joy_connection_changed", p_index, p_connected);
}

Vector3 InputDefault::get_accelerometer() {
	_THREAD_SAFE_METHOD_
	return accelerometer;
}

// ---- Mouse -------------------------------------------------------------

Point2 InputDefault::get_mouse_pos() const {
	return mouse_pos;
}

Point2 InputDefault::get_mouse_speed() const {
	return mouse_speed_track.speed;
}

int InputDefault::get_mouse_button_mask() const {
	// The platform keeps the button state.
	return OS::get_singleton()->get_mouse_button_state();
}

void InputDefault::warp_mouse_pos(const Vector2 &p_to) {
	OS::get_singleton()->warp_mouse_pos(p_to);
}

void InputDefault::set_mouse_pos(const Point2 &p_posf) {
	mouse_speed_track.update(p_posf - mouse_pos);
	mouse_pos = p_posf;
}

// ---- Actions by code ---------------------------------------------------

void InputDefault::action_press(const StringName &p_action) {
	Map<StringName, int>::Element *E = custom_action_press.find(p_action);
	if (E)
		E->get()++;
	else
		custom_action_press.insert(p_action, 1);
}

void InputDefault::action_release(const StringName &p_action) {
	ERR_FAIL_COND(!custom_action_press.has(p_action));
	Map<StringName, int>::Element *E = custom_action_press.find(p_action);
	E->get()--;
	if (E->get() <= 0)
		custom_action_press.erase(E);
}

// ---- Feeding -----------------------------------------------------------

void InputDefault::parse_input_event(const InputEvent &p_event) {
	_THREAD_SAFE_METHOD_

	switch (p_event.type) {
		case InputEvent::KEY:
			if (p_event.key.echo || p_event.key.scancode == 0)
				break;
			if (p_event.key.pressed)
				keys_pressed.insert(p_event.key.scancode);
			else
				keys_pressed.erase(p_event.key.scancode);
			break;
		case InputEvent::MOUSE_BUTTON: {
			// The release of the first click already cleared the bit; the
			// second press of a double click leaves it clear.
			if (p_event.mouse_button.doubleclick)
				break;
			int button = p_event.mouse_button.button_index;
			if (button < 0 || button >= 32)
				break;
			if (p_event.mouse_button.pressed)
				mouse_button_mask |= (1u << button);
			else
				mouse_button_mask &= ~(1u << button);
		} break;
		case InputEvent::JOYSTICK_MOTION:
			set_joy_axis(p_event.device, p_event.joy_motion.axis, p_event.joy_motion.axis_value);
			break;
		case InputEvent::JOYSTICK_BUTTON: {
			int key;
			if (!_combine_device(p_event.joy_button.button_index, p_event.device, key))
				break;
			if (p_event.joy_button.pressed)
				joy_buttons_pressed.insert(key);
			else
				joy_buttons_pressed.erase(key);
		} break;
		default:
			break;
	}

	// Still under the lock: events reach the main loop in the order they
	// were recorded.
	if (main_loop)
		main_loop->input_event(p_event);
}

void InputDefault::set_joy_axis(int p_device, int p_axis, float p_value) {
	_THREAD_SAFE_METHOD_
	int key;
	if (!_combine_device(p_axis, p_device, key))
		return;
	joy_axis[key] = p_value;
}

void InputDefault::set_accelerometer(const Vector3 &p_accel) {
	_THREAD_SAFE_METHOD_
	accelerometer = p_accel;
}

void InputDefault::set_main_loop(MainLoop *p_main_loop) {
	main_loop = p_main_loop;
}

void InputDefault::iteration(float p_step) {
}

InputDefault::InputDefault() {
}

// ---- Mouse speed -------------------------------------------------------

// The OS clock, or 0 while no OS exists (the track then measures from 0).
static uint64_t _ticks_usec() {
	const OS *os = OS::get_singleton();
	return os ? os->get_ticks_usec() : 0;
}

void InputDefault::SpeedTrack::update(const Vector2 &p_delta_p) {
	update_at(_ticks_usec(), p_delta_p);
}

void InputDefault::SpeedTrack::update_at(uint64_t p_tick, const Vector2 &p_delta_p) {
	// 32 bits of microseconds: a clock that wraps still gives a short step.
	uint32_t elapsed_usec = (uint32_t)(p_tick - last_tick);
	float delta_t = elapsed_usec / 1000000.0;
	last_tick = p_tick;

	accum += p_delta_p;
	accum_t += delta_t;
	// After a long pause only the last few seconds count.
	if (accum_t > max_ref_frame * 10)
		accum_t = max_ref_frame * 10;

	while (accum_t >= min_ref_frame) {
		float slice_t = min_ref_frame / accum_t;
		Vector2 slice = accum * slice_t;
		accum = accum - slice;
		accum_t -= min_ref_frame;

		Vector2 sample_speed = slice / min_ref_frame;
		speed = sample_speed + (speed - sample_speed) * (min_ref_frame / max_ref_frame);
	}
}

void InputDefault::SpeedTrack::reset() {
	reset_at(_ticks_usec());
}

void InputDefault::SpeedTrack::reset_at(uint64_t p_tick) {
	last_tick = p_tick;
	speed = Vector2();
	accum_t = 0;
}

InputDefault::SpeedTrack::SpeedTrack() {
	min_ref_frame = 0.1;
	max_ref_frame = 0.3;
	accum_t = 0;
	reset();
}
