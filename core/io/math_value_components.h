/*************************************************************************/
/*  math_value_components.h                                              */
/*************************************************************************/
#ifndef VARLO_CORE_IO_MATH_VALUE_COMPONENTS_H
#define VARLO_CORE_IO_MATH_VALUE_COMPONENTS_H

// The components of the math value types, in the one order every stored
// form writes and reads them: the binary resource format
// (resource_format_binary_*), the XML resource format
// (resource_format_xml_values.cpp) and the binary value encoding
// (marshalls.cpp). Each format keeps its own framing where it writes: tags
// or element names, separators, precision, padding, bounds checks and their
// report texts. Only the list of components is shared, so a format cannot
// drift from the others by one swapped pair.
//
// The order: x y (z) of a vector; a rectangle's or box's position before its
// size; a plane's normal before its distance; x y z w of a quaternion; r g b
// a of a colour; a matrix by rows (elements[0], [1], [2]); a transform's
// basis rows, then its origin.

#include "core/math/aabb.h"
#include "core/math/math_2d.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/variant.h"

/// Components of the largest math value (a transform).
static const int MATH_VALUE_MAX_COMPONENTS = 12;

// ---- the list, one function per type --------------------------------------
// Each calls p_visit(real_t &) once per component of p_value, in stored
// order: a reader fills a value through it, a writer reads one.

template <class F>
inline void math_value_components(Vector2 &p_value, F p_visit) {
	p_visit(p_value.x);
	p_visit(p_value.y);
}

template <class F>
inline void math_value_components(Rect2 &p_value, F p_visit) {
	math_value_components(p_value.pos, p_visit);
	math_value_components(p_value.size, p_visit);
}

template <class F>
inline void math_value_components(Vector3 &p_value, F p_visit) {
	p_visit(p_value.x);
	p_visit(p_value.y);
	p_visit(p_value.z);
}

template <class F>
inline void math_value_components(Matrix32 &p_value, F p_visit) {
	for (int i = 0; i < 3; i++)
		math_value_components(p_value.elements[i], p_visit);
}

template <class F>
inline void math_value_components(Plane &p_value, F p_visit) {
	math_value_components(p_value.normal, p_visit);
	p_visit(p_value.d);
}

template <class F>
inline void math_value_components(Quat &p_value, F p_visit) {
	p_visit(p_value.x);
	p_visit(p_value.y);
	p_visit(p_value.z);
	p_visit(p_value.w);
}

template <class F>
inline void math_value_components(AABB &p_value, F p_visit) {
	math_value_components(p_value.pos, p_visit);
	math_value_components(p_value.size, p_visit);
}

template <class F>
inline void math_value_components(Matrix3 &p_value, F p_visit) {
	for (int i = 0; i < 3; i++)
		math_value_components(p_value.elements[i], p_visit);
}

template <class F>
inline void math_value_components(Transform &p_value, F p_visit) {
	math_value_components(p_value.basis, p_visit);
	math_value_components(p_value.origin, p_visit);
}

template <class F>
inline void math_value_components(Color &p_value, F p_visit) {
	p_visit(p_value.r);
	p_visit(p_value.g);
	p_visit(p_value.b);
	p_visit(p_value.a);
}

// ---- by Variant type -------------------------------------------------------

/// The case labels of the math value types, for a switch over a
/// Variant::Type: `MATH_VALUE_CASES { ... } break;`.
#define MATH_VALUE_CASES     \
	case Variant::VECTOR2:   \
	case Variant::RECT2:     \
	case Variant::VECTOR3:   \
	case Variant::MATRIX32:  \
	case Variant::PLANE:     \
	case Variant::QUAT:      \
	case Variant::_AABB:     \
	case Variant::MATRIX3:   \
	case Variant::TRANSFORM: \
	case Variant::COLOR:


/// How many components a value of p_type has; 0 when p_type is no math
/// value type.
int math_value_component_count(Variant::Type p_type);

/// Writes the components of p_value to r_components (room for
/// MATH_VALUE_MAX_COMPONENTS) and returns how many; 0, writing nothing, when
/// p_value is no math value.
int math_value_get_components(const Variant &p_value, real_t *r_components);

/// The value of math type p_type made of its components
/// (math_value_component_count(p_type) of them); nil when p_type is no math
/// value type.
Variant math_value_from_components(Variant::Type p_type, const real_t *p_components);

#endif // VARLO_CORE_IO_MATH_VALUE_COMPONENTS_H
