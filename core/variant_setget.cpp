/*************************************************************************/
/*  variant_setget.cpp                                                   */
/*************************************************************************/

// Members of a value by key: get, set, get_named, set_named, in, and the list
// of members a value offers by name (get_property_list).
//
// Contract shared by every path:
//   - nothing is printed; the outcome is reported only through r_valid, which
//     may be null;
//   - a failed read yields NIL; a failed write leaves the value exactly as it
//     was, so every check of a write runs before anything is stored;
//   - OBJECT values hand the caller's own r_valid to the object, which
//     reports by itself (the flag is already false when it gets it).
//
// Keys: an INT or REAL key is an index (truncated toward zero; negative
// indices are out of range, never counted from the end); a STRING key is a
// member name, matched case-sensitively on the whole text. COLOR is the one
// type that takes only INT keys as indices.
//
// Index:
//   Keys, value checks, number helpers
//   Math value types (read / write)
//   InputEvent fields (read / write)
//   Typed arrays
//   get, set, get_named, set_named
//   in
//   get_property_list

#include "core/variant.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/object.h"

#include <stdint.h>

// Typed views of a payload.
#define _MEM(m_type) (*reinterpret_cast<m_type *>(_data._mem))
#define _CMEM(m_variant, m_type) (*reinterpret_cast<const m_type *>((m_variant)._data._mem))

namespace {

/* ---------------------------------------------------------------------- */
/*  Keys, value checks, number helpers                                    */
/* ---------------------------------------------------------------------- */

// A key as the member tables see it, decoded once per call.
struct Key {
	Variant::Type type = Variant::NIL; // the key's own type
	const String *name = nullptr; // the text of a STRING key, else null
	bool is_index = false; // an INT or REAL key
	int index = -1; // its integer, meaningful when is_index

	inline bool is(const char *p_name) const { return name && *name == p_name; }
};

// Bits of the value types a written member accepts.
enum Accept : uint32_t {
	ACCEPT_NUM = (1u << Variant::INT) | (1u << Variant::REAL),
	ACCEPT_BOOL_NUM = (1u << Variant::BOOL) | ACCEPT_NUM,
	ACCEPT_ANY = 0xFFFFFFFFu,
};

inline bool accepts(const Variant &p_value, uint32_t p_mask) {
	return (p_mask >> p_value.get_type()) & 1; // a type number is always below 32
}

inline bool is_num(const Variant &p_value) {
	return accepts(p_value, ACCEPT_NUM);
}

// Truncation toward zero into an int, as the value conversions do it: NaN
// gives 0 and values beyond the range give its nearest end (a plain cast
// would be undefined there).
inline int trunc_int(float p_value) {
	if (p_value != p_value)
		return 0;
	if (p_value >= 2147483648.0f)
		return INT32_MAX;
	if (p_value < -2147483648.0f)
		return INT32_MIN;
	return (int)p_value;
}

// The axis an index key selects, within 0..p_count-1; -1 otherwise.
inline int index_axis(const Key &p_key, int p_count) {
	return (p_key.is_index && p_key.index >= 0 && p_key.index < p_count) ? p_key.index : -1;
}

// The position of a name key's text in p_names; -1 otherwise.
int name_axis(const Key &p_key, const char *const *p_names, int p_count) {
	if (!p_key.name)
		return -1;
	for (int i = 0; i < p_count; i++)
		if (*p_key.name == p_names[i])
			return i;
	return -1;
}

const char *const XYZ_NAMES[3] = { "x", "y", "z" };
const char *const XYZW_NAMES[4] = { "x", "y", "z", "w" };
const char *const RGBA_NAMES[4] = { "r", "g", "b", "a" };
const char *const HSV_NAMES[3] = { "h", "s", "v" };
const char *const MATRIX32_NAMES[3] = { "x", "y", "o" };
const char *const BOX_NAMES[3] = { "pos", "size", "end" };

/* ---------------------------------------------------------------------- */
/*  Math value types                                                      */
/* ---------------------------------------------------------------------- */

// VECTOR2: index 0/1, "x"/"width", "y"/"height".
int vector2_axis(const Key &p_key) {
	static const char *const names[4] = { "x", "y", "width", "height" };
	if (p_key.is_index)
		return index_axis(p_key, 2);
	int n = name_axis(p_key, names, 4);
	return n < 0 ? -1 : (n & 1);
}

// VECTOR3, MATRIX32, MATRIX3: index 0..2 or one of three names.
inline int triple_axis(const Key &p_key, const char *const *p_names) {
	return p_key.is_index ? index_axis(p_key, 3) : name_axis(p_key, p_names, 3);
}

// Column i of a basis, whose rows are elements[0..2].
inline Vector3 column(const Matrix3 &p_m, int p_i) {
	return Vector3(p_m.elements[0][p_i], p_m.elements[1][p_i], p_m.elements[2][p_i]);
}

inline void set_column(Matrix3 &p_m, int p_i, const Vector3 &p_v) {
	p_m.elements[0][p_i] = p_v.x;
	p_m.elements[1][p_i] = p_v.y;
	p_m.elements[2][p_i] = p_v.z;
}

// The four components of a Quat by position 0..3 (x, y, z, w).
template <class Q>
inline auto quat_component(Q &p_q, int p_i) -> decltype((p_q.x)) {
	return p_i == 0 ? p_q.x : p_i == 1 ? p_q.y : p_i == 2 ? p_q.z : p_q.w;
}

// COLOR component 0..3 (r, g, b, a): an INT key or a name.
int color_component(const Key &p_key) {
	if (p_key.type == Variant::INT)
		return (p_key.index >= 0 && p_key.index < 4) ? p_key.index : -1;
	return name_axis(p_key, RGBA_NAMES, 4);
}

// RECT2 and _AABB share "pos", "size" and "end" (= pos + size).
template <class B>
bool get_box(const B &p_box, const Key &p_key, Variant &r_ret) {
	switch (name_axis(p_key, BOX_NAMES, 3)) {
		case 0:
			r_ret = p_box.pos;
			return true;
		case 1:
			r_ret = p_box.size;
			return true;
		case 2:
			r_ret = p_box.pos + p_box.size;
			return true;
		default:
			return false;
	}
}

// Writing "end" keeps pos and moves the far corner: size = end - pos.
template <class B, class V>
bool set_box(B &p_box, const Key &p_key, const Variant &p_value, Variant::Type p_vector_type) {
	int m = name_axis(p_key, BOX_NAMES, 3);
	if (m < 0 || p_value.get_type() != p_vector_type)
		return false;
	V v = p_value;
	if (m == 0)
		p_box.pos = v;
	else if (m == 1)
		p_box.size = v;
	else
		p_box.size = v - p_box.pos;
	return true;
}

bool get_math(Variant::Type p_type, const void *p_payload, const Key &p_key, Variant &r_ret) {
	switch (p_type) {
		case Variant::VECTOR2: {
			int a = vector2_axis(p_key);
			if (a < 0)
				return false;
			const Vector2 &v = *static_cast<const Vector2 *>(p_payload);
			r_ret = a ? v.y : v.x;
			return true;
		}
		case Variant::RECT2:
			return get_box(*static_cast<const Rect2 *>(p_payload), p_key, r_ret);
		case Variant::VECTOR3: {
			int a = triple_axis(p_key, XYZ_NAMES);
			if (a < 0)
				return false;
			r_ret = static_cast<const Vector3 *>(p_payload)->coord[a];
			return true;
		}
		case Variant::MATRIX32: {
			int a = triple_axis(p_key, MATRIX32_NAMES);
			if (a < 0)
				return false;
			r_ret = static_cast<const Matrix32 *>(p_payload)->elements[a];
			return true;
		}
		case Variant::PLANE: {
			const Plane &p = *static_cast<const Plane *>(p_payload);
			int a = name_axis(p_key, XYZ_NAMES, 3);
			if (a >= 0)
				r_ret = p.normal.coord[a];
			else if (p_key.is("normal"))
				r_ret = p.normal;
			else if (p_key.is("d"))
				r_ret = p.d;
			else
				return false;
			return true;
		}
		case Variant::QUAT: {
			int a = name_axis(p_key, XYZW_NAMES, 4);
			if (a < 0)
				return false;
			r_ret = quat_component(*static_cast<const Quat *>(p_payload), a);
			return true;
		}
		case Variant::_AABB:
			return get_box(*static_cast<const AABB *>(p_payload), p_key, r_ret);
		case Variant::MATRIX3: {
			int a = triple_axis(p_key, XYZ_NAMES);
			if (a < 0)
				return false;
			r_ret = column(*static_cast<const Matrix3 *>(p_payload), a);
			return true;
		}
		case Variant::TRANSFORM: {
			const Transform &t = *static_cast<const Transform *>(p_payload);
			int a = index_axis(p_key, 4);
			if (a >= 0)
				r_ret = a < 3 ? column(t.basis, a) : t.origin;
			else if (p_key.is("basis"))
				r_ret = t.basis;
			else if (p_key.is("origin"))
				r_ret = t.origin;
			else
				return false;
			return true;
		}
		case Variant::COLOR: {
			const Color &c = *static_cast<const Color *>(p_payload);
			int a = color_component(p_key);
			if (a >= 0) {
				r_ret = c.components[a];
				return true;
			}
			switch (name_axis(p_key, HSV_NAMES, 3)) {
				case 0:
					r_ret = c.get_h();
					return true;
				case 1:
					r_ret = c.get_s();
					return true;
				case 2:
					r_ret = c.get_v();
					return true;
				default:
					return false;
			}
		}
		default:
			return false;
	}
}

bool set_math(Variant::Type p_type, void *p_payload, const Key &p_key, const Variant &p_value) {
	switch (p_type) {
		case Variant::VECTOR2: {
			int a = vector2_axis(p_key);
			if (a < 0 || !is_num(p_value))
				return false;
			Vector2 &v = *static_cast<Vector2 *>(p_payload);
			(a ? v.y : v.x) = p_value;
			return true;
		}
		case Variant::RECT2:
			return set_box<Rect2, Vector2>(*static_cast<Rect2 *>(p_payload), p_key, p_value, Variant::VECTOR2);
		case Variant::VECTOR3: {
			int a = triple_axis(p_key, XYZ_NAMES);
			if (a < 0 || !is_num(p_value))
				return false;
			static_cast<Vector3 *>(p_payload)->coord[a] = p_value;
			return true;
		}
		case Variant::MATRIX32: {
			int a = triple_axis(p_key, MATRIX32_NAMES);
			if (a < 0 || p_value.get_type() != Variant::VECTOR2)
				return false;
			static_cast<Matrix32 *>(p_payload)->elements[a] = p_value;
			return true;
		}
		case Variant::PLANE: {
			Plane &p = *static_cast<Plane *>(p_payload);
			int a = name_axis(p_key, XYZ_NAMES, 3);
			if (a >= 0) {
				if (!is_num(p_value))
					return false;
				p.normal.coord[a] = p_value;
			} else if (p_key.is("normal")) {
				if (p_value.get_type() != Variant::VECTOR3)
					return false;
				p.normal = p_value;
			} else if (p_key.is("d")) {
				p.d = p_value; // any type: the float conversion decides
			} else
				return false;
			return true;
		}
		case Variant::QUAT: {
			int a = name_axis(p_key, XYZW_NAMES, 4);
			if (a < 0 || !is_num(p_value))
				return false;
			quat_component(*static_cast<Quat *>(p_payload), a) = p_value;
			return true;
		}
		case Variant::_AABB:
			return set_box<AABB, Vector3>(*static_cast<AABB *>(p_payload), p_key, p_value, Variant::VECTOR3);
		case Variant::MATRIX3: {
			int a = triple_axis(p_key, XYZ_NAMES);
			if (a < 0 || p_value.get_type() != Variant::VECTOR3)
				return false;
			set_column(*static_cast<Matrix3 *>(p_payload), a, p_value);
			return true;
		}
		case Variant::TRANSFORM: {
			Transform &t = *static_cast<Transform *>(p_payload);
			int a = index_axis(p_key, 4);
			if (a >= 0) {
				if (p_value.get_type() != Variant::VECTOR3)
					return false;
				if (a < 3)
					set_column(t.basis, a, p_value);
				else
					t.origin = p_value;
			} else if (p_key.is("basis")) {
				if (p_value.get_type() != Variant::MATRIX3)
					return false;
				t.basis = p_value;
			} else if (p_key.is("origin")) {
				if (p_value.get_type() != Variant::VECTOR3)
					return false;
				t.origin = p_value;
			} else
				return false;
			return true;
		}
		case Variant::COLOR: {
			Color &c = *static_cast<Color *>(p_payload);
			int a = color_component(p_key);
			int hsv = a < 0 ? name_axis(p_key, HSV_NAMES, 3) : -1;
			if ((a < 0 && hsv < 0) || !is_num(p_value))
				return false;
			if (a >= 0) {
				c.components[a] = p_value;
				return true;
			}
			// The other two of h, s, v are read back first; alpha becomes 1.
			float h = c.get_h(), s = c.get_s(), v = c.get_v();
			float n = p_value;
			c.set_hsv(hsv == 0 ? n : h, hsv == 1 ? n : s, hsv == 2 ? n : v, 1.0);
			return true;
		}
		default:
			return false;
	}
}

/* ---------------------------------------------------------------------- */
/*  InputEvent fields                                                     */
/* ---------------------------------------------------------------------- */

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

const uint32_t ACCEPT_VECTOR2 = 1u << Variant::VECTOR2;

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

bool set_input_event(InputEvent &p_ie, const Key &p_key, const Variant &p_value) {
	if (!p_key.name)
		return false;
	if (p_key.is("type")) {
		// Only a known event type is stored; the records are left as they are.
		if (!is_num(p_value))
			return false;
		int t = p_value;
		if (t < InputEvent::NONE || t > InputEvent::ACTION)
			return false;
		p_ie.type = t;
		return true;
	}
	return input_event_field(p_ie, p_key).write(p_value);
}

/* ---------------------------------------------------------------------- */
/*  Typed arrays                                                          */
/* ---------------------------------------------------------------------- */

template <class T>
bool get_typed(const DVector<T> &p_array, const Key &p_key, Variant &r_ret) {
	if (index_axis(p_key, p_array.size()) < 0)
		return false;
	r_ret = p_array.get(p_key.index);
	return true;
}

// Converts through the Variant conversion to T before storing.
template <class T>
bool set_typed(DVector<T> &p_array, const Key &p_key, const Variant &p_value, uint32_t p_accept) {
	if (index_axis(p_key, p_array.size()) < 0 || !accepts(p_value, p_accept))
		return false;
	p_array.set(p_key.index, p_value.operator T());
	return true;
}

// Whether some element satisfies p_match; scans under one read lock.
template <class T, class M>
bool typed_has(const DVector<T> &p_array, const M &p_match) {
	int n = p_array.size();
	if (!n)
		return false;
	typename DVector<T>::Read r = p_array.read();
	for (int i = 0; i < n; i++)
		if (p_match(r[i]))
			return true;
	return false;
}

} // namespace

/* ---------------------------------------------------------------------- */
/*  get, set, get_named, set_named                                        */
/* ---------------------------------------------------------------------- */

// Decodes p_key into a Key (needs the key's private payload for its text).
#define DECODE_KEY(m_key, m_variant)                                     \
	Key m_key;                                                           \
	m_key.type = (m_variant).type;                                       \
	if (m_key.type == STRING)                                            \
		m_key.name = &_CMEM(m_variant, String);                          \
	else if (m_key.type == INT) {                                        \
		m_key.is_index = true;                                           \
		m_key.index = (m_variant)._data._int;                            \
	} else if (m_key.type == REAL) {                                     \
		m_key.is_index = true;                                           \
		m_key.index = (m_variant).operator int(); /* saturating, NaN 0 */ \
	}

Variant Variant::get(const Variant &p_key, bool *r_valid) const {
	if (r_valid)
		*r_valid = false;

	// Keys that are not names or indices: objects and dictionaries.
	if (type == OBJECT) {
		Object *obj = _get_obj().obj;
		if (!obj)
			return Variant();
		if (p_key.type == STRING)
			return obj->get(StringName(_CMEM(p_key, String)), r_valid);
		return obj->getvar(p_key, r_valid);
	}
	if (type == DICTIONARY) {
		const Variant *v = _CMEM(*this, Dictionary).getptr(p_key);
		if (!v)
			return Variant();
		if (r_valid)
			*r_valid = true;
		return *v;
	}

	DECODE_KEY(key, p_key);
	Variant ret;
	bool found = false;
	switch (type) {
		case STRING: {
			const String &s = _CMEM(*this, String);
			if (index_axis(key, s.length()) >= 0) {
				ret = String::chr(s.c_str()[key.index]);
				found = true;
			}
		} break;
		case VECTOR2:
		case RECT2:
		case VECTOR3:
		case PLANE:
		case QUAT:
		case COLOR:
			found = get_math(type, _data._mem, key, ret);
			break;
		case MATRIX32:
		case _AABB:
		case MATRIX3:
		case TRANSFORM:
			found = get_math(type, _data._ptr, key, ret); // heap-held
			break;
		case INPUT_EVENT:
			found = get_input_event(*_data._input_event, key, ret);
			break;
		case ARRAY: {
			const Array &a = _CMEM(*this, Array);
			if (index_axis(key, a.size()) >= 0) {
				ret = a.get(key.index);
				found = true;
			}
		} break;
		case RAW_ARRAY:
			found = get_typed(_CMEM(*this, DVector<uint8_t>), key, ret);
			break;
		case INT_ARRAY:
			found = get_typed(_CMEM(*this, DVector<int>), key, ret);
			break;
		case REAL_ARRAY:
			found = get_typed(_CMEM(*this, DVector<float>), key, ret);
			break;
		case STRING_ARRAY:
			found = get_typed(_CMEM(*this, DVector<String>), key, ret);
			break;
		case VECTOR2_ARRAY:
			found = get_typed(_CMEM(*this, DVector<Vector2>), key, ret);
			break;
		case VECTOR3_ARRAY:
			found = get_typed(_CMEM(*this, DVector<Vector3>), key, ret);
			break;
		case COLOR_ARRAY:
			found = get_typed(_CMEM(*this, DVector<Color>), key, ret);
			break;
		default: // NIL, BOOL, INT, REAL, IMAGE, NODE_PATH, _RID: no members
			break;
	}
	if (!found)
		return Variant();
	if (r_valid)
		*r_valid = true;
	return ret;
}

void Variant::set(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	if (r_valid)
		*r_valid = false;

	if (type == OBJECT) {
		Object *obj = _get_obj().obj;
		if (!obj)
			return;
		if (p_key.type == STRING)
			obj->set(StringName(_CMEM(p_key, String)), p_value, r_valid);
		else
			obj->setvar(p_key, p_value, r_valid);
		return;
	}
	if (type == DICTIONARY) {
		// Adds a missing key; entries keep their addresses, so a key or value
		// taken from this dictionary stays valid through the write.
		_MEM(Dictionary)[p_key] = p_value;
		if (r_valid)
			*r_valid = true;
		return;
	}

	DECODE_KEY(key, p_key);
	bool ok = false;
	switch (type) {
		case STRING: {
			// The replacement may be empty or longer than one character.
			const String &s = _MEM(String);
			if (index_axis(key, s.length()) < 0)
				break;
			String repl;
			if (is_num(p_value))
				repl = String::chr((CharType)p_value.operator unsigned int());
			else if (p_value.type == STRING)
				repl = _CMEM(p_value, String);
			else
				break;
			String text = s.substr(0, key.index) + repl + s.substr(key.index + 1, s.length() - key.index - 1);
			_MEM(String) = text;
			ok = true;
		} break;
		case VECTOR2:
		case RECT2:
		case VECTOR3:
		case PLANE:
		case QUAT:
		case COLOR:
			ok = set_math(type, _data._mem, key, p_value);
			break;
		case MATRIX32:
		case _AABB:
		case MATRIX3:
		case TRANSFORM:
			ok = set_math(type, _data._ptr, key, p_value); // the owned heap record
			break;
		case INPUT_EVENT:
			ok = set_input_event(*_data._input_event, key, p_value);
			break;
		case ARRAY: {
			Array &a = _MEM(Array);
			if (index_axis(key, a.size()) >= 0) {
				a.set(key.index, p_value);
				ok = true;
			}
		} break;
		case RAW_ARRAY:
			ok = set_typed(_MEM(DVector<uint8_t>), key, p_value, ACCEPT_NUM);
			break;
		case INT_ARRAY:
			ok = set_typed(_MEM(DVector<int>), key, p_value, ACCEPT_NUM);
			break;
		case REAL_ARRAY:
			ok = set_typed(_MEM(DVector<float>), key, p_value, ACCEPT_NUM);
			break;
		case STRING_ARRAY:
			ok = set_typed(_MEM(DVector<String>), key, p_value, 1u << STRING);
			break;
		case VECTOR2_ARRAY:
			ok = set_typed(_MEM(DVector<Vector2>), key, p_value, 1u << VECTOR2);
			break;
		case VECTOR3_ARRAY:
			ok = set_typed(_MEM(DVector<Vector3>), key, p_value, 1u << VECTOR3);
			break;
		case COLOR_ARRAY:
			ok = set_typed(_MEM(DVector<Color>), key, p_value, 1u << COLOR);
			break;
		default: // NIL, BOOL, INT, REAL, IMAGE, NODE_PATH, _RID: no members
			break;
	}
	if (ok && r_valid)
		*r_valid = true;
}

Variant Variant::get_named(const StringName &p_key, bool *r_valid) const {
	if (type == OBJECT) {
		// The flag is false before the object sees it, as for get.
		if (r_valid)
			*r_valid = false;
		Object *obj = _get_obj().obj;
		if (!obj)
			return Variant();
		return obj->get(p_key, r_valid);
	}
	return get(Variant(p_key), r_valid);
}

void Variant::set_named(const StringName &p_key, const Variant &p_value, bool *r_valid) {
	if (type == OBJECT) {
		if (r_valid)
			*r_valid = false;
		Object *obj = _get_obj().obj;
		if (!obj)
			return;
		obj->set(p_key, p_value, r_valid);
		return;
	}
	set(Variant(p_key), p_value, r_valid);
}

/* ---------------------------------------------------------------------- */
/*  in                                                                    */
/* ---------------------------------------------------------------------- */

bool Variant::in(const Variant &p_key, bool *r_valid) const {
	if (r_valid)
		*r_valid = true;

	bool taken = true; // the key's type is one this value's type accepts
	bool found = false;
	switch (type) {
		case STRING: {
			if (p_key.type != STRING) {
				taken = false;
				break;
			}
			const String &s = _CMEM(*this, String);
			const String &k = _CMEM(p_key, String);
			found = !s.empty() && !k.empty() && s.find(k) != -1;
		} break;
		case OBJECT: {
			Object *obj = _get_obj().obj;
			if (!obj) {
				taken = false;
				break;
			}
			// Only the object's report counts; the caller's flag stays true.
			bool has = false;
			if (p_key.type == STRING)
				obj->get(StringName(_CMEM(p_key, String)), &has);
			else
				obj->getvar(p_key, &has);
			found = has;
		} break;
		case DICTIONARY:
			found = _CMEM(*this, Dictionary).has(p_key);
			break;
		case ARRAY:
			found = _CMEM(*this, Array).find(p_key) != -1;
			break;
		case RAW_ARRAY: {
			if (!is_num(p_key)) {
				taken = false;
				break;
			}
			int k = p_key;
			found = k >= 0 && k <= 255 && typed_has(_CMEM(*this, DVector<uint8_t>), [k](uint8_t e) { return e == k; });
		} break;
		case INT_ARRAY: {
			if (!is_num(p_key)) {
				taken = false;
				break;
			}
			int k = p_key;
			found = typed_has(_CMEM(*this, DVector<int>), [k](int e) { return e == k; });
		} break;
		case REAL_ARRAY: {
			if (!is_num(p_key)) {
				taken = false;
				break;
			}
			float k = p_key;
			found = typed_has(_CMEM(*this, DVector<float>), [k](float e) { return e == k; });
		} break;
		case STRING_ARRAY: {
			if (p_key.type != STRING) {
				taken = false;
				break;
			}
			const String &k = _CMEM(p_key, String);
			found = typed_has(_CMEM(*this, DVector<String>), [&k](const String &e) { return e == k; });
		} break;
		case VECTOR2_ARRAY: {
			if (p_key.type != VECTOR2) {
				taken = false;
				break;
			}
			const Vector2 &k = _CMEM(p_key, Vector2);
			found = typed_has(_CMEM(*this, DVector<Vector2>), [&k](const Vector2 &e) { return e.x == k.x && e.y == k.y; });
		} break;
		case VECTOR3_ARRAY: {
			if (p_key.type != VECTOR3) {
				taken = false;
				break;
			}
			const Vector3 &k = _CMEM(p_key, Vector3);
			found = typed_has(_CMEM(*this, DVector<Vector3>), [&k](const Vector3 &e) { return e.x == k.x && e.y == k.y && e.z == k.z; });
		} break;
		case COLOR_ARRAY: {
			if (p_key.type != COLOR) {
				taken = false;
				break;
			}
			const Color &k = _CMEM(p_key, Color);
			found = typed_has(_CMEM(*this, DVector<Color>), [&k](const Color &e) { return e.r == k.r && e.g == k.g && e.b == k.b && e.a == k.a; });
		} break;
		default: // no notion of containment
			taken = false;
			break;
	}
	if (!taken) {
		if (r_valid)
			*r_valid = false;
		return false;
	}
	return found;
}

/* ---------------------------------------------------------------------- */
/*  get_property_list                                                     */
/* ---------------------------------------------------------------------- */

namespace {

// One member entry per {name, type}, in the order listed.
struct MemberEntry {
	const char *name;
	Variant::Type type;
};

template <int N>
void push_members(List<PropertyInfo> *p_list, const MemberEntry (&p_members)[N]) {
	for (int i = 0; i < N; i++)
		p_list->push_back(PropertyInfo(p_members[i].type, p_members[i].name));
}

const MemberEntry VECTOR2_MEMBERS[] = { { "x", Variant::REAL }, { "y", Variant::REAL }, { "width", Variant::REAL }, { "height", Variant::REAL } };
const MemberEntry RECT2_MEMBERS[] = { { "pos", Variant::VECTOR2 }, { "size", Variant::VECTOR2 }, { "end", Variant::VECTOR2 } };
const MemberEntry VECTOR3_MEMBERS[] = { { "x", Variant::REAL }, { "y", Variant::REAL }, { "z", Variant::REAL } };
const MemberEntry MATRIX32_MEMBERS[] = { { "x", Variant::VECTOR2 }, { "y", Variant::VECTOR2 }, { "o", Variant::VECTOR2 } };
const MemberEntry PLANE_MEMBERS[] = { { "normal", Variant::VECTOR3 }, { "x", Variant::REAL }, { "y", Variant::REAL }, { "z", Variant::REAL }, { "d", Variant::REAL } };
const MemberEntry QUAT_MEMBERS[] = { { "x", Variant::REAL }, { "y", Variant::REAL }, { "z", Variant::REAL }, { "w", Variant::REAL } };
const MemberEntry AABB_MEMBERS[] = { { "pos", Variant::VECTOR3 }, { "size", Variant::VECTOR3 }, { "end", Variant::VECTOR3 } };
const MemberEntry MATRIX3_MEMBERS[] = { { "x", Variant::VECTOR3 }, { "y", Variant::VECTOR3 }, { "z", Variant::VECTOR3 } };
const MemberEntry TRANSFORM_MEMBERS[] = { { "basis", Variant::MATRIX3 }, { "origin", Variant::VECTOR3 } };
const MemberEntry COLOR_MEMBERS[] = { { "r", Variant::REAL }, { "g", Variant::REAL }, { "b", Variant::REAL }, { "a", Variant::REAL }, { "h", Variant::REAL }, { "s", Variant::REAL }, { "v", Variant::REAL } };

// The InputEvent groups. The touch and drag coordinates are listed as REAL
// although reading them yields INT, and ACTION lists only the common group:
// both are kept as published, since editors build their inspectors from it.
const MemberEntry EVENT_COMMON[] = { { "type", Variant::INT }, { "device", Variant::INT }, { "ID", Variant::INT } };
const MemberEntry EVENT_MOD[] = { { "shift", Variant::BOOL }, { "alt", Variant::BOOL }, { "control", Variant::BOOL }, { "meta", Variant::BOOL } };
const MemberEntry EVENT_KEY[] = { { "pressed", Variant::BOOL }, { "echo", Variant::BOOL }, { "scancode", Variant::INT }, { "unicode", Variant::INT } };
const MemberEntry EVENT_MOUSE[] = { { "button_mask", Variant::INT }, { "x", Variant::INT }, { "y", Variant::INT }, { "pos", Variant::VECTOR2 }, { "global_x", Variant::INT }, { "global_y", Variant::INT }, { "global_pos", Variant::VECTOR2 } };
const MemberEntry EVENT_MOUSE_MOTION[] = { { "relative_x", Variant::INT }, { "relative_y", Variant::INT }, { "relative_pos", Variant::VECTOR2 }, { "speed_x", Variant::REAL }, { "speed_y", Variant::REAL }, { "speed", Variant::VECTOR2 } };
const MemberEntry EVENT_MOUSE_BUTTON[] = { { "button_index", Variant::INT }, { "pressed", Variant::BOOL }, { "doubleclick", Variant::BOOL } };
const MemberEntry EVENT_JOY_BUTTON[] = { { "button_index", Variant::INT }, { "pressed", Variant::BOOL }, { "pressure", Variant::REAL } };
const MemberEntry EVENT_JOY_MOTION[] = { { "axis", Variant::INT }, { "value", Variant::REAL } };
const MemberEntry EVENT_TOUCH[] = { { "index", Variant::INT }, { "x", Variant::REAL }, { "y", Variant::REAL }, { "pos", Variant::VECTOR2 }, { "pressed", Variant::BOOL } };
const MemberEntry EVENT_DRAG[] = { { "index", Variant::INT }, { "x", Variant::REAL }, { "y", Variant::REAL }, { "pos", Variant::VECTOR2 }, { "relative_x", Variant::REAL }, { "relative_y", Variant::REAL }, { "relative_pos", Variant::VECTOR2 }, { "speed_x", Variant::REAL }, { "speed_y", Variant::REAL }, { "speed", Variant::VECTOR2 } };

void push_input_event_members(List<PropertyInfo> *p_list, int p_type) {
	push_members(p_list, EVENT_COMMON);
	if (p_type == InputEvent::KEY || p_type == InputEvent::MOUSE_MOTION || p_type == InputEvent::MOUSE_BUTTON)
		push_members(p_list, EVENT_MOD);
	if (p_type == InputEvent::KEY)
		push_members(p_list, EVENT_KEY);
	if (p_type == InputEvent::MOUSE_MOTION || p_type == InputEvent::MOUSE_BUTTON)
		push_members(p_list, EVENT_MOUSE);
	if (p_type == InputEvent::MOUSE_MOTION)
		push_members(p_list, EVENT_MOUSE_MOTION);
	if (p_type == InputEvent::MOUSE_BUTTON)
		push_members(p_list, EVENT_MOUSE_BUTTON);
	if (p_type == InputEvent::JOYSTICK_BUTTON)
		push_members(p_list, EVENT_JOY_BUTTON);
	if (p_type == InputEvent::JOYSTICK_MOTION)
		push_members(p_list, EVENT_JOY_MOTION);
	if (p_type == InputEvent::SCREEN_TOUCH)
		push_members(p_list, EVENT_TOUCH);
	if (p_type == InputEvent::SCREEN_DRAG)
		push_members(p_list, EVENT_DRAG);
}

} // namespace

void Variant::get_property_list(List<PropertyInfo> *p_list) const {
	switch (type) {
		case VECTOR2:
			push_members(p_list, VECTOR2_MEMBERS);
			break;
		case RECT2:
			push_members(p_list, RECT2_MEMBERS);
			break;
		case VECTOR3:
			push_members(p_list, VECTOR3_MEMBERS);
			break;
		case MATRIX32:
			push_members(p_list, MATRIX32_MEMBERS);
			break;
		case PLANE:
			push_members(p_list, PLANE_MEMBERS);
			break;
		case QUAT:
			push_members(p_list, QUAT_MEMBERS);
			break;
		case _AABB:
			push_members(p_list, AABB_MEMBERS);
			break;
		case MATRIX3:
			push_members(p_list, MATRIX3_MEMBERS);
			break;
		case TRANSFORM:
			push_members(p_list, TRANSFORM_MEMBERS);
			break;
		case COLOR:
			push_members(p_list, COLOR_MEMBERS);
			break;
		case INPUT_EVENT:
			push_input_event_members(p_list, _data._input_event->type);
			break;
		case OBJECT: {
			Object *obj = _get_obj().obj;
			if (obj)
				obj->get_property_list(p_list, false);
		} break;
		case DICTIONARY: {
			// STRING keys only, each listed as STRING whatever it holds.
			List<Variant> keys;
			_CMEM(*this, Dictionary).get_key_list(&keys);
			for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				if (E->get().type == STRING)
					p_list->push_back(PropertyInfo(STRING, _CMEM(E->get(), String)));
			}
		} break;
		default: // NIL, BOOL, INT, REAL, STRING, IMAGE, NODE_PATH, _RID, the arrays
			break;
	}
}
