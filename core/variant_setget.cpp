/*************************************************************************/
/*  variant_setget.cpp                                                   */
/*************************************************************************/

// Members of a value by key: get, set, get_named, set_named and in.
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
// type that takes only INT keys as indices. The key decoding and the
// InputEvent fields are shared through core/variant_member_key.h.
//
// Index:
//   Axis helpers
//   Math value types (read / write)
//   Typed arrays
//   get, set, get_named, set_named
//   in

#include "core/variant.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/variant_member_key.h"
#include "core/variant_object.h"
#include "core/variant_typed_array_visit.h"

#include <stdint.h>

using namespace variant_member;
using variant_typed_array::element_of;
using variant_typed_array::visit;

namespace {

/* ---------------------------------------------------------------------- */
/*  Axis helpers                                                          */
/* ---------------------------------------------------------------------- */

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
	return p_i == 0 ? p_q.x : p_i == 1 ? p_q.y
			: p_i == 2                 ? p_q.z
									   : p_q.w;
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
/*  Typed arrays                                                          */
/* ---------------------------------------------------------------------- */

// The value types a typed array's element is written from and searched for:
// any number for the number arrays, else exactly the element's own type.
template <class T>
inline uint32_t element_accept() { return ACCEPT_NUM; }
template <>
inline uint32_t element_accept<String>() { return 1u << Variant::STRING; }
template <>
inline uint32_t element_accept<Vector2>() { return 1u << Variant::VECTOR2; }
template <>
inline uint32_t element_accept<Vector3>() { return 1u << Variant::VECTOR3; }
template <>
inline uint32_t element_accept<Color>() { return 1u << Variant::COLOR; }

template <class T>
bool get_typed(const DVector<T> &p_array, const Key &p_key, Variant &r_ret) {
	if (index_axis(p_key, p_array.size()) < 0)
		return false;
	r_ret = p_array.get(p_key.index);
	return true;
}

// Converts through the Variant conversion to T before storing.
template <class T>
bool set_typed(DVector<T> &p_array, const Key &p_key, const Variant &p_value) {
	if (index_axis(p_key, p_array.size()) < 0 || !accepts(p_value, element_accept<T>()))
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

// Whether an element equals p_key (of an accepted type), compared as an
// element: p_key converted to T, each component exactly.
template <class T>
bool typed_contains(const DVector<T> &p_array, const Variant &p_key) {
	const T k = p_key;
	return typed_has(p_array, [&k](const T &e) { return e == k; });
}

// Bytes compare as ints: a key outside 0..255 is in no byte array (instead
// of wrapping into one).
template <>
bool typed_contains<uint8_t>(const DVector<uint8_t> &p_array, const Variant &p_key) {
	const int k = p_key;
	return k >= 0 && k <= 255 && typed_has(p_array, [k](uint8_t e) { return e == k; });
}

} // namespace

/* ---------------------------------------------------------------------- */
/*  get, set, get_named, set_named                                        */
/* ---------------------------------------------------------------------- */

// Decodes p_key into a Key (needs the key's private payload for its text).
#define DECODE_KEY(m_key, m_variant)                                      \
	Key m_key;                                                            \
	m_key.type = (m_variant).type;                                        \
	if (m_key.type == STRING)                                             \
		m_key.name = &m_variant._mem<String>();                           \
	else if (m_key.type == INT) {                                         \
		m_key.is_index = true;                                            \
		m_key.index = (m_variant)._data._int;                             \
	} else if (m_key.type == REAL) {                                      \
		m_key.is_index = true;                                            \
		m_key.index = (m_variant).operator int(); /* saturating, NaN 0 */ \
	}

Variant Variant::get(const Variant &p_key, bool *r_valid) const {
	if (r_valid)
		*r_valid = false;

	// Keys that are not names or indices: objects and dictionaries.
	if (type == OBJECT) {
		variant_object::Use obj(_get_obj());
		if (!obj)
			return Variant();
		if (p_key.type == STRING)
			return obj->get(StringName(p_key._mem<String>()), r_valid);
		return obj->getvar(p_key, r_valid);
	}
	if (type == DICTIONARY) {
		const Variant *v = _mem<Dictionary>().getptr(p_key);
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
			const String &s = _mem<String>();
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
			const Array &a = _mem<Array>();
			if (index_axis(key, a.size()) >= 0) {
				ret = a.get(key.index);
				found = true;
			}
		} break;
		default: // the typed arrays; NIL, BOOL, INT, REAL, IMAGE, NODE_PATH, _RID have no members
			visit(type, _data._mem, [&](const auto &p_array) { found = get_typed(p_array, key, ret); });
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
		variant_object::Use obj(_get_obj());
		if (!obj)
			return;
		if (p_key.type == STRING)
			obj->set(StringName(p_key._mem<String>()), p_value, r_valid);
		else
			obj->setvar(p_key, p_value, r_valid);
		return;
	}
	if (type == DICTIONARY) {
		// Adds a missing key; entries keep their addresses, so a key or value
		// taken from this dictionary stays valid through the write.
		_mem<Dictionary>()[p_key] = p_value;
		if (r_valid)
			*r_valid = true;
		return;
	}

	DECODE_KEY(key, p_key);
	bool ok = false;
	switch (type) {
		case STRING: {
			// The replacement may be empty or longer than one character.
			const String &s = _mem<String>();
			if (index_axis(key, s.length()) < 0)
				break;
			String repl;
			if (is_num(p_value))
				repl = String::chr((CharType)p_value.operator unsigned int());
			else if (p_value.type == STRING)
				repl = p_value._mem<String>();
			else
				break;
			String text = s.substr(0, key.index) + repl + s.substr(key.index + 1, s.length() - key.index - 1);
			_mem<String>() = text;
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
			Array &a = _mem<Array>();
			if (index_axis(key, a.size()) >= 0) {
				a.set(key.index, p_value);
				ok = true;
			}
		} break;
		default: // the typed arrays; NIL, BOOL, INT, REAL, IMAGE, NODE_PATH, _RID have no members
			visit(type, _data._mem, [&](auto &p_array) { ok = set_typed(p_array, key, p_value); });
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
		variant_object::Use obj(_get_obj());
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
		variant_object::Use obj(_get_obj());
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
			const String &s = _mem<String>();
			const String &k = p_key._mem<String>();
			found = !s.empty() && !k.empty() && s.find(k) != -1;
		} break;
		case OBJECT: {
			variant_object::Use obj(_get_obj());
			if (!obj) {
				taken = false;
				break;
			}
			// Only the object's report counts; the caller's flag stays true.
			bool has = false;
			if (p_key.type == STRING)
				obj->get(StringName(p_key._mem<String>()), &has);
			else
				obj->getvar(p_key, &has);
			found = has;
		} break;
		case DICTIONARY:
			found = _mem<Dictionary>().has(p_key);
			break;
		case ARRAY:
			found = _mem<Array>().find(p_key) != -1;
			break;
		default: { // the typed arrays; other types have no notion of containment
			bool typed = visit(type, _data._mem, [&](const auto &p_array) {
				taken = accepts(p_key, element_accept<element_of<decltype(p_array)> >());
				found = taken && typed_contains(p_array, p_key);
			});
			if (!typed)
				taken = false;
		} break;
	}
	if (!taken) {
		if (r_valid)
			*r_valid = false;
		return false;
	}
	return found;
}
