/*************************************************************************/
/*  math_value_components.cpp                                            */
/*************************************************************************/
#include "core/io/math_value_components.h"

namespace {

template <class T>
int math_value_count_of() {
	T value;
	int count = 0;
	math_value_components(value, [&](real_t &) { count++; });
	return count;
}

template <class T>
int math_value_get_of(const Variant &p_value, real_t *r_components) {
	T value = p_value;
	int count = 0;
	math_value_components(value, [&](real_t &p_component) { r_components[count++] = p_component; });
	return count;
}

template <class T>
Variant math_value_make_of(const real_t *p_components) {
	T value;
	int count = 0;
	math_value_components(value, [&](real_t &p_component) { p_component = p_components[count++]; });
	return value;
}

} // namespace

// One case per math value type, the same in the three routines below.
#define MATH_VALUE_DISPATCH(m_type, m_call) \
	switch (m_type) {                       \
		case Variant::VECTOR2:              \
			return m_call(Vector2);         \
		case Variant::RECT2:                \
			return m_call(Rect2);           \
		case Variant::VECTOR3:              \
			return m_call(Vector3);         \
		case Variant::MATRIX32:             \
			return m_call(Matrix32);        \
		case Variant::PLANE:                \
			return m_call(Plane);           \
		case Variant::QUAT:                 \
			return m_call(Quat);            \
		case Variant::_AABB:                \
			return m_call(AABB);            \
		case Variant::MATRIX3:              \
			return m_call(Matrix3);         \
		case Variant::TRANSFORM:            \
			return m_call(Transform);       \
		case Variant::COLOR:                \
			return m_call(Color);           \
		default:                            \
			break;                          \
	}

int math_value_component_count(Variant::Type p_type) {
#define MATH_VALUE_COUNT(m_t) math_value_count_of<m_t>()
	MATH_VALUE_DISPATCH(p_type, MATH_VALUE_COUNT)
#undef MATH_VALUE_COUNT
	return 0;
}

int math_value_get_components(const Variant &p_value, real_t *r_components) {
#define MATH_VALUE_GET(m_t) math_value_get_of<m_t>(p_value, r_components)
	MATH_VALUE_DISPATCH(p_value.get_type(), MATH_VALUE_GET)
#undef MATH_VALUE_GET
	return 0;
}

Variant math_value_from_components(Variant::Type p_type, const real_t *p_components) {
#define MATH_VALUE_MAKE(m_t) math_value_make_of<m_t>(p_components)
	MATH_VALUE_DISPATCH(p_type, MATH_VALUE_MAKE)
#undef MATH_VALUE_MAKE
	return Variant();
}

#undef MATH_VALUE_DISPATCH
