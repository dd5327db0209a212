/*************************************************************************/
/*  variant_call_typed_arrays.cpp                                        */
/*************************************************************************/

// Built-in methods of the seven typed arrays: size, set, get, push_back and
// resize for every one of them, and the two text conversions of the RawArray
// (37 rows in all).
//
// The payload of a typed array is one copy-on-write DVector of its element.
// The handlers work on that DVector in place: set, push_back and resize give
// the caller's value a private block first (inside DVector), so a change never
// shows through another value that shared the block; size, get and the text
// conversions only read.
//
// A written value is converted with the Variant conversion to the element
// type (a byte keeps the low 8 bits of the int conversion: 300 stores 44, -1
// stores 255), and a read one comes back through the matching Variant
// constructor (a byte as an int 0..255, a 32-bit float widened to REAL).
// Bad indices and negative sizes are reported by DVector and change nothing.
//
// Index:
//   common handlers ....... TYPED_ARRAY_HANDLERS, one expansion per type
//   RawArray text ......... get_string_from_ascii, get_string_from_utf8
//   registration .......... register_raw_array_methods ... register_color_array_methods

#include "core/variant_call.h"

// ---- Common handlers ----------------------------------------------------

// Defines _call_<m_name>_size, _set, _get, _push_back and _resize for the
// DVector<m_elem> payload. m_elem(variant) is the element conversion.
#define TYPED_ARRAY_HANDLERS(m_name, m_elem)                                                          \
	static void _call_##m_name##_size(Variant &r_ret, Variant &p_self, const Variant **p_args) {      \
		r_ret = _VariantCall::_in_place<DVector<m_elem>>(p_self).size();                              \
	}                                                                                                 \
	static void _call_##m_name##_set(Variant &r_ret, Variant &p_self, const Variant **p_args) {       \
		m_elem value = m_elem(*p_args[1]);                                                            \
		int idx = int(*p_args[0]);                                                                    \
		_VariantCall::_in_place<DVector<m_elem>>(p_self).set(idx, value);                             \
	}                                                                                                 \
	static void _call_##m_name##_get(Variant &r_ret, Variant &p_self, const Variant **p_args) {       \
		r_ret = Variant(_VariantCall::_in_place<DVector<m_elem>>(p_self).get(int(*p_args[0])));       \
	}                                                                                                 \
	static void _call_##m_name##_push_back(Variant &r_ret, Variant &p_self, const Variant **p_args) { \
		_VariantCall::_in_place<DVector<m_elem>>(p_self).push_back(m_elem(*p_args[0]));               \
	}                                                                                                 \
	static void _call_##m_name##_resize(Variant &r_ret, Variant &p_self, const Variant **p_args) {    \
		_VariantCall::_in_place<DVector<m_elem>>(p_self).resize(int(*p_args[0]));                     \
	}

TYPED_ARRAY_HANDLERS(ByteArray, uint8_t)
TYPED_ARRAY_HANDLERS(IntArray, int)
TYPED_ARRAY_HANDLERS(RealArray, float)
TYPED_ARRAY_HANDLERS(StringArray, String)
TYPED_ARRAY_HANDLERS(Vector2Array, Vector2)
TYPED_ARRAY_HANDLERS(Vector3Array, Vector3)
TYPED_ARRAY_HANDLERS(ColorArray, Color)

#undef TYPED_ARRAY_HANDLERS

// ---- RawArray text ------------------------------------------------------

// One character per byte up to the first zero byte (or the end); bytes from
// 128 up become the characters -128..-1, as 8-bit text always does.
static void _call_ByteArray_get_string_from_ascii(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const DVector<uint8_t> &bytes = _VariantCall::_in_place<DVector<uint8_t>>(p_self);
	String s;
	int len = bytes.size();
	if (len > 0) {
		CharString cs;
		if (cs.resize(len + 1) == OK) {
			DVector<uint8_t>::Read r = bytes.read();
			memcpy(cs.ptr(), r.ptr(), (size_t)len);
			cs[len] = 0; // the array need not hold a terminator
			s = cs.get_data();
		}
	}
	r_ret = s;
}

// The bytes decoded as UTF-8 (a leading byte-order mark skipped, stopping at
// a zero byte). On malformed input the decoder prints why and keeps only the
// characters it decoded before the fault, so the result never holds a
// position that was not decoded; it is returned all the same.
static void _call_ByteArray_get_string_from_utf8(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const DVector<uint8_t> &bytes = _VariantCall::_in_place<DVector<uint8_t>>(p_self);
	String s;
	int len = bytes.size();
	if (len > 0) {
		DVector<uint8_t>::Read r = bytes.read();
		s.parse_utf8((const char *)r.ptr(), len);
	}
	r_ret = s;
}

// ---- Registration -------------------------------------------------------

// The five common rows of one typed array, in table order, with the
// parameter names of the DVector members they call.
#define REGISTER_TYPED_ARRAY(m_vtype, m_name, m_etype)                                                                                    \
	addfunc(Variant::m_vtype, Variant::INT, StringName("size"), _call_##m_name##_size, varray());                                         \
	addfunc(Variant::m_vtype, Variant::NIL, StringName("set"), _call_##m_name##_set, varray(), Arg(Variant::INT, "index"),                \
			Arg(Variant::m_etype, "val"));                                                                                                \
	addfunc(Variant::m_vtype, Variant::m_etype, StringName("get"), _call_##m_name##_get, varray(), Arg(Variant::INT, "index"));           \
	addfunc(Variant::m_vtype, Variant::NIL, StringName("push_back"), _call_##m_name##_push_back, varray(), Arg(Variant::m_etype, "val")); \
	addfunc(Variant::m_vtype, Variant::NIL, StringName("resize"), _call_##m_name##_resize, varray(), Arg(Variant::INT, "size"))

void _VariantCall::register_raw_array_methods() {
	REGISTER_TYPED_ARRAY(RAW_ARRAY, ByteArray, INT);
	addfunc(Variant::RAW_ARRAY, Variant::STRING, StringName("get_string_from_ascii"), _call_ByteArray_get_string_from_ascii, varray());
	addfunc(Variant::RAW_ARRAY, Variant::STRING, StringName("get_string_from_utf8"), _call_ByteArray_get_string_from_utf8, varray());
}

void _VariantCall::register_int_array_methods() {
	REGISTER_TYPED_ARRAY(INT_ARRAY, IntArray, INT);
}

void _VariantCall::register_real_array_methods() {
	REGISTER_TYPED_ARRAY(REAL_ARRAY, RealArray, REAL);
}

void _VariantCall::register_string_array_methods() {
	REGISTER_TYPED_ARRAY(STRING_ARRAY, StringArray, STRING);
}

void _VariantCall::register_vector2_array_methods() {
	REGISTER_TYPED_ARRAY(VECTOR2_ARRAY, Vector2Array, VECTOR2);
}

void _VariantCall::register_vector3_array_methods() {
	REGISTER_TYPED_ARRAY(VECTOR3_ARRAY, Vector3Array, VECTOR3);
}

void _VariantCall::register_color_array_methods() {
	REGISTER_TYPED_ARRAY(COLOR_ARRAY, ColorArray, COLOR);
}
