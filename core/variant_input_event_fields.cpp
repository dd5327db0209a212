/*************************************************************************/
/*  variant_input_event_fields.cpp                                       */
/*************************************************************************/

// The named fields of an INPUT_EVENT value, for Variant::get and set.
//
// A field belongs to the record of the event's current type; a name that the
// current type does not have is invalid. Mouse positions given as a Vector2
// are truncated toward zero into the integer fields. Touch, drag and action
// fields take a value of any type through its conversion; the others accept
// only the types listed with them.

#include "core/variant.h"
#include "core/variant_member_key.h"

#include <stdint.h>

namespace variant_member {

namespace {

// The record that MOUSE_MOTION and MOUSE_BUTTON share, through the member of
// the event's own type.
inline const InputEventMouse &mouse_of(const InputEvent &p_ie) {
	if (p_ie.type == InputEvent::MOUSE_MOTION)
		return p_ie.mouse_motion;
	return p_ie.mouse_button;
}

inline InputEventMouse &mouse_of(InputEvent &p_ie) {
	return const_cast<InputEventMouse &>(mouse_of(const_cast<const InputEvent &>(p_ie)));
}

// The modifier record of a KEY or mouse event; null for other types.
const InputModifierState *mod_of(const InputEvent &p_ie) {
	switch (p_ie.type) {
		case InputEvent::KEY:
			return &p_ie.key.mod;
		case InputEvent::MOUSE_MOTION:
		case InputEvent::MOUSE_BUTTON:
			return &mouse_of(p_ie).mod;
		default:
			return nullptr;
	}
}

// The flag of mod that a name key names; null for none.
template <class M>
auto mod_flag(M &p_mod, const Key &p_key) -> decltype(&p_mod.shift) {
	if (p_key.is("shift"))
		return &p_mod.shift;
	if (p_key.is("alt"))
		return &p_mod.alt;
	if (p_key.is("control"))
		return &p_mod.control;
	if (p_key.is("meta"))
		return &p_mod.meta;
	return nullptr;
}

inline Vector2 pair(int p_x, int p_y) {
	return Vector2(p_x, p_y);
}

// One writable field: where it lives and how a value becomes it. Exactly one
// of the pointers is set (a Vector2 pair uses both ints or both floats).
struct EventField {
	uint32_t accept = 0;
	int *i = nullptr;
	int *i2 = nullptr; // a pair: (i, i2), each truncated toward zero
	uint32_t *u = nullptr;
	bool *b = nullptr;
	float *f = nullptr;
	float *f2 = nullptr; // a pair: (f, f2)

	// Stores p_value when its type is accepted; false otherwise.
	bool write(const Variant &p_value) const {
		if (!accepts(p_value, accept))
			return false;
		if (i2) {
			Vector2 v = p_value;
			*i = trunc_int(v.x);
			*i2 = trunc_int(v.y);
		} else if (f2) {
			Vector2 v = p_value;
			*f = v.x;
			*f2 = v.y;
		} else if (i)
			*i = p_value;
		else if (u)
			*u = p_value;
		else if (b)
			*b = p_value;
		else if (f)
			*f = p_value;
		else
			return false;
		return true;
	}
};

EventField int_field(int &r_field, uint32_t p_accept) {
	EventField e;
	e.accept = p_accept;
	e.i = &r_field;
	return e;
}

EventField uint_field(uint32_t &r_field) {
	EventField e;
	e.accept = ACCEPT_NUM;
	e.u = &r_field;
	return e;
}

EventField bool_field(bool &r_field, uint32_t p_accept) {
	EventField e;
	e.accept = p_accept;
	e.b = &r_field;
	return e;
}

EventField float_field(float &r_field, uint32_t p_accept) {
	EventField e;
	e.accept = p_accept;
	e.f = &r_field;
	return e;
}

// A pair of ints written from a Vector2 (VECTOR2 only, or any type).
EventField int_pair(int &r_x, int &r_y, uint32_t p_accept) {
	EventField e;
	e.accept = p_accept;
	e.i = &r_x;
	e.i2 = &r_y;
	return e;
}

EventField float_pair(float &r_x, float &r_y, uint32_t p_accept) {
	EventField e;
	e.accept = p_accept;
	e.f = &r_x;
	e.f2 = &r_y;
	return e;
}

// The field of the event's current type that a name key names; a field with
// no pointer when there is none.
EventField input_event_field(InputEvent &p_ie, const Key &p_key) {
	if (p_key.is("device"))
		return int_field(p_ie.device, ACCEPT_NUM);
	if (p_key.is("ID"))
		return uint_field(p_ie.ID);
	if (mod_of(p_ie)) {
		InputModifierState &mod = p_ie.type == InputEvent::KEY ? p_ie.key.mod : mouse_of(p_ie).mod;
		if (bool *f = mod_flag(mod, p_key))
			return bool_field(*f, ACCEPT_BOOL_NUM);
	}

	switch (p_ie.type) {
		case InputEvent::KEY: {
			InputEventKey &k = p_ie.key;
			if (p_key.is("pressed"))
				return bool_field(k.pressed, ACCEPT_BOOL_NUM);
			if (p_key.is("scancode"))
				return uint_field(k.scancode);
			if (p_key.is("unicode"))
				return uint_field(k.unicode);
			if (p_key.is("echo"))
				return bool_field(k.echo, ACCEPT_BOOL_NUM);
		} break;
		case InputEvent::MOUSE_MOTION:
		case InputEvent::MOUSE_BUTTON: {
			InputEventMouse &m = mouse_of(p_ie);
			if (p_key.is("button_mask"))
				return int_field(m.button_mask, ACCEPT_NUM);
			if (p_key.is("x"))
				return int_field(m.x, ACCEPT_NUM);
			if (p_key.is("y"))
				return int_field(m.y, ACCEPT_NUM);
			if (p_key.is("pos"))
				return int_pair(m.x, m.y, ACCEPT_VECTOR2);
			if (p_key.is("global_x"))
				return int_field(m.global_x, ACCEPT_NUM);
			if (p_key.is("global_y"))
				return int_field(m.global_y, ACCEPT_NUM);
			if (p_key.is("global_pos"))
				return int_pair(m.global_x, m.global_y, ACCEPT_VECTOR2);
			if (p_ie.type == InputEvent::MOUSE_MOTION) {
				InputEventMouseMotion &mm = p_ie.mouse_motion;
				if (p_key.is("relative_x"))
					return int_field(mm.relative_x, ACCEPT_NUM);
				if (p_key.is("relative_y"))
					return int_field(mm.relative_y, ACCEPT_NUM);
				if (p_key.is("relative_pos"))
					return int_pair(mm.relative_x, mm.relative_y, ACCEPT_VECTOR2);
				if (p_key.is("speed_x"))
					return float_field(mm.speed_x, ACCEPT_NUM);
				if (p_key.is("speed_y"))
					return float_field(mm.speed_y, ACCEPT_NUM);
				if (p_key.is("speed"))
					return float_pair(mm.speed_x, mm.speed_y, ACCEPT_VECTOR2);
			} else {
				InputEventMouseButton &mb = p_ie.mouse_button;
				if (p_key.is("button_index"))
					return int_field(mb.button_index, ACCEPT_NUM);
				if (p_key.is("pressed"))
					return bool_field(mb.pressed, ACCEPT_BOOL_NUM);
				if (p_key.is("doubleclick"))
					return bool_field(mb.doubleclick, ACCEPT_BOOL_NUM);
			}
		} break;
		case InputEvent::JOYSTICK_BUTTON: {
			InputEventJoystickButton &jb = p_ie.joy_button;
			if (p_key.is("button_index"))
				return int_field(jb.button_index, ACCEPT_NUM);
			if (p_key.is("pressed"))
				return bool_field(jb.pressed, ACCEPT_BOOL_NUM);
			if (p_key.is("pressure"))
				return float_field(jb.pressure, ACCEPT_NUM);
		} break;
		case InputEvent::JOYSTICK_MOTION: {
			InputEventJoystickMotion &jm = p_ie.joy_motion;
			if (p_key.is("axis"))
				return int_field(jm.axis, ACCEPT_NUM);
			if (p_key.is("value"))
				return float_field(jm.axis_value, ACCEPT_NUM);
		} break;
		// Touch, drag and action fields take any value through its conversion.
		case InputEvent::SCREEN_TOUCH: {
			InputEventScreenTouch &st = p_ie.screen_touch;
			if (p_key.is("index"))
				return int_field(st.index, ACCEPT_ANY);
			if (p_key.is("x"))
				return int_field(st.x, ACCEPT_ANY);
			if (p_key.is("y"))
				return int_field(st.y, ACCEPT_ANY);
			if (p_key.is("pos"))
				return int_pair(st.x, st.y, ACCEPT_ANY);
			if (p_key.is("pressed"))
				return bool_field(st.pressed, ACCEPT_ANY);
		} break;
		case InputEvent::SCREEN_DRAG: {
			InputEventScreenDrag &sd = p_ie.screen_drag;
			if (p_key.is("index"))
				return int_field(sd.index, ACCEPT_ANY);
			if (p_key.is("x"))
				return int_field(sd.x, ACCEPT_ANY);
			if (p_key.is("y"))
				return int_field(sd.y, ACCEPT_ANY);
			if (p_key.is("relative_x"))
				return int_field(sd.relative_x, ACCEPT_ANY);
			if (p_key.is("relative_y"))
				return int_field(sd.relative_y, ACCEPT_ANY);
			if (p_key.is("pos"))
				return int_pair(sd.x, sd.y, ACCEPT_ANY);
			if (p_key.is("relative_pos"))
				return int_pair(sd.relative_x, sd.relative_y, ACCEPT_ANY);
			if (p_key.is("speed_x"))
				return float_field(sd.speed_x, ACCEPT_ANY);
			if (p_key.is("speed_y"))
				return float_field(sd.speed_y, ACCEPT_ANY);
			if (p_key.is("speed"))
				return float_pair(sd.speed_x, sd.speed_y, ACCEPT_ANY);
		} break;
		case InputEvent::ACTION: {
			if (p_key.is("action"))
				return int_field(p_ie.action.action, ACCEPT_ANY);
			if (p_key.is("pressed"))
				return bool_field(p_ie.action.pressed, ACCEPT_ANY);
		} break;
		default:
			break;
	}
	return EventField();
}

} // namespace

bool get_input_event(const InputEvent &p_ie, const Key &p_key, Variant &r_ret) {
	if (!p_key.name)
		return false;
	if (p_key.is("type")) {
		r_ret = p_ie.type;
		return true;
	}
	if (p_key.is("device")) {
		r_ret = p_ie.device;
		return true;
	}
	if (p_key.is("ID")) {
		r_ret = p_ie.ID; // the same 32 bits, read as signed
		return true;
	}
	if (const InputModifierState *mod = mod_of(p_ie)) {
		if (const bool *f = mod_flag(*mod, p_key)) {
			r_ret = *f;
			return true;
		}
	}

	switch (p_ie.type) {
		case InputEvent::KEY: {
			const InputEventKey &k = p_ie.key;
			if (p_key.is("pressed"))
				r_ret = k.pressed;
			else if (p_key.is("scancode"))
				r_ret = k.scancode;
			else if (p_key.is("unicode"))
				r_ret = k.unicode;
			else if (p_key.is("echo"))
				r_ret = k.echo;
			else
				return false;
			return true;
		}
		case InputEvent::MOUSE_MOTION:
		case InputEvent::MOUSE_BUTTON: {
			const InputEventMouse &m = mouse_of(p_ie);
			if (p_key.is("button_mask"))
				r_ret = m.button_mask;
			else if (p_key.is("x"))
				r_ret = m.x;
			else if (p_key.is("y"))
				r_ret = m.y;
			else if (p_key.is("pos"))
				r_ret = pair(m.x, m.y);
			else if (p_key.is("global_x"))
				r_ret = m.global_x;
			else if (p_key.is("global_y"))
				r_ret = m.global_y;
			else if (p_key.is("global_pos"))
				r_ret = pair(m.global_x, m.global_y);
			else if (p_ie.type == InputEvent::MOUSE_MOTION) {
				const InputEventMouseMotion &mm = p_ie.mouse_motion;
				if (p_key.is("relative_x"))
					r_ret = mm.relative_x;
				else if (p_key.is("relative_y"))
					r_ret = mm.relative_y;
				else if (p_key.is("relative_pos"))
					r_ret = pair(mm.relative_x, mm.relative_y);
				else if (p_key.is("speed_x"))
					r_ret = mm.speed_x;
				else if (p_key.is("speed_y"))
					r_ret = mm.speed_y;
				else if (p_key.is("speed"))
					r_ret = Vector2(mm.speed_x, mm.speed_y);
				else
					return false;
			} else {
				const InputEventMouseButton &mb = p_ie.mouse_button;
				if (p_key.is("button_index"))
					r_ret = mb.button_index;
				else if (p_key.is("pressed"))
					r_ret = mb.pressed;
				else if (p_key.is("doubleclick"))
					r_ret = mb.doubleclick;
				else
					return false;
			}
			return true;
		}
		case InputEvent::JOYSTICK_BUTTON: {
			const InputEventJoystickButton &jb = p_ie.joy_button;
			if (p_key.is("button_index"))
				r_ret = jb.button_index;
			else if (p_key.is("pressed"))
				r_ret = jb.pressed;
			else if (p_key.is("pressure"))
				r_ret = jb.pressure;
			else
				return false;
			return true;
		}
		case InputEvent::JOYSTICK_MOTION: {
			const InputEventJoystickMotion &jm = p_ie.joy_motion;
			if (p_key.is("axis"))
				r_ret = jm.axis;
			else if (p_key.is("value"))
				r_ret = jm.axis_value;
			else
				return false;
			return true;
		}
		case InputEvent::SCREEN_TOUCH: {
			const InputEventScreenTouch &st = p_ie.screen_touch;
			if (p_key.is("index"))
				r_ret = st.index;
			else if (p_key.is("x"))
				r_ret = st.x;
			else if (p_key.is("y"))
				r_ret = st.y;
			else if (p_key.is("pos"))
				r_ret = pair(st.x, st.y);
			else if (p_key.is("pressed"))
				r_ret = st.pressed;
			else
				return false;
			return true;
		}
		case InputEvent::SCREEN_DRAG: {
			const InputEventScreenDrag &sd = p_ie.screen_drag;
			if (p_key.is("index"))
				r_ret = sd.index;
			else if (p_key.is("x"))
				r_ret = sd.x;
			else if (p_key.is("y"))
				r_ret = sd.y;
			else if (p_key.is("pos"))
				r_ret = pair(sd.x, sd.y);
			else if (p_key.is("relative_x"))
				r_ret = sd.relative_x;
			else if (p_key.is("relative_y"))
				r_ret = sd.relative_y;
			else if (p_key.is("relative_pos"))
				r_ret = pair(sd.relative_x, sd.relative_y);
			else if (p_key.is("speed_x"))
				r_ret = sd.speed_x;
			else if (p_key.is("speed_y"))
				r_ret = sd.speed_y;
			else if (p_key.is("speed"))
				r_ret = Vector2(sd.speed_x, sd.speed_y);
			else
				return false;
			return true;
		}
		case InputEvent::ACTION: {
			if (p_key.is("action"))
				r_ret = p_ie.action.action;
			else if (p_key.is("pressed"))
				r_ret = p_ie.action.pressed;
			else
				return false;
			return true;
		}
		default:
			return false;
	}
}

bool set_input_event(InputEvent &p_ie, const Key &p_key, const Variant &p_value) {
	if (!p_key.name)
		return false;
	if (p_key.is("type")) {
		// Only a known event type is stored; a new type's fields start cleared.
		if (!is_num(p_value))
			return false;
		int t = p_value;
		if (t < InputEvent::NONE || t > InputEvent::ACTION)
			return false;
		p_ie.set_type(t);
		return true;
	}
	return input_event_field(p_ie, p_key).write(p_value);
}

} // namespace variant_member
