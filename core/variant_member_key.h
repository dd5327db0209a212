/*************************************************************************/
/*  variant_member_key.h                                                 */
/*************************************************************************/
#ifndef VARLO_CORE_VARIANT_MEMBER_KEY_H
#define VARLO_CORE_VARIANT_MEMBER_KEY_H

// Private to the Variant member-access files (variant_setget.cpp,
// variant_input_event_fields.cpp): a key decoded once per call, the
// value-type checks of writes, and the InputEvent field access.
// Nothing outside core/variant_*.cpp includes this header.

#include "core/os/input_event.h"
#include "core/ustring.h"
#include "core/variant.h"

#include <stdint.h>

namespace variant_member {

// A key as the member tables see it.
struct Key {
	Variant::Type type = Variant::NIL; // the key's own type
	const String *name = nullptr; // the text of a STRING key, else null
	bool is_index = false; // an INT or REAL key
	int index = -1; // its integer (truncated toward zero), meaningful when is_index

	// Whether this is a STRING key whose whole text equals p_name (case-sensitive).
	inline bool is(const char *p_name) const { return name && *name == p_name; }
};

// Bits (1 << type) of the value types that a written member accepts.
enum Accept : uint32_t {
	ACCEPT_NUM = (1u << Variant::INT) | (1u << Variant::REAL),
	ACCEPT_BOOL_NUM = (1u << Variant::BOOL) | ACCEPT_NUM,
	ACCEPT_VECTOR2 = 1u << Variant::VECTOR2,
	ACCEPT_ANY = 0xFFFFFFFFu,
};

// Whether p_value's type is one of p_mask.
inline bool accepts(const Variant &p_value, uint32_t p_mask) {
	return (p_mask >> p_value.get_type()) & 1; // a type number is always below 32
}

// An INT or REAL value.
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

// Reads the field that a name key names in the record of the event's
// current type; false (r_ret untouched) when there is none.
bool get_input_event(const InputEvent &p_ie, const Key &p_key, Variant &r_ret);
// Writes that field when p_value's type is accepted; false (event untouched) otherwise.
bool set_input_event(InputEvent &p_ie, const Key &p_key, const Variant &p_value);

} // namespace variant_member

#endif // VARLO_CORE_VARIANT_MEMBER_KEY_H
