/*************************************************************************/
/*  variant_typed_array_visit.h                                          */
/*************************************************************************/
#ifndef VARLO_CORE_VARIANT_TYPED_ARRAY_VISIT_H
#define VARLO_CORE_VARIANT_TYPED_ARRAY_VISIT_H

// The seven typed-array types of Variant and their element types, listed
// once. Variant's own files (core/variant*.cpp, nothing else) write an
// operation on typed arrays as one generic lambda and hand it here, instead
// of a switch case per type:
//
//   RAW_ARRAY uint8_t    INT_ARRAY int        REAL_ARRAY float
//   STRING_ARRAY String  VECTOR2_ARRAY Vector2  VECTOR3_ARRAY Vector3
//   COLOR_ARRAY Color
//
// A typed array's DVector lives in the Variant's inline payload
// (Variant::_data._mem), which only Variant's members can reach; they pass
// its address as p_payload.

#include "core/color.h"
#include "core/dvector.h"
#include "core/math/math_2d.h"
#include "core/math/vector3.h"
#include "core/ustring.h"
#include "core/variant.h"

#include <stdint.h>
#include <type_traits>

namespace variant_typed_array {

// Carries an element type to a generic lambda: Tag<T>::type is T.
template <class T>
struct Tag {
	typedef T type;
};

// Calls p_f(Tag<T>()) with T the element type of p_type and returns true;
// returns false without calling p_f when p_type is not a typed array.
template <class F>
inline bool with_element_type(Variant::Type p_type, F &&p_f) {
	switch (p_type) {
		case Variant::RAW_ARRAY: p_f(Tag<uint8_t>()); return true;
		case Variant::INT_ARRAY: p_f(Tag<int>()); return true;
		case Variant::REAL_ARRAY: p_f(Tag<float>()); return true;
		case Variant::STRING_ARRAY: p_f(Tag<String>()); return true;
		case Variant::VECTOR2_ARRAY: p_f(Tag<Vector2>()); return true;
		case Variant::VECTOR3_ARRAY: p_f(Tag<Vector3>()); return true;
		case Variant::COLOR_ARRAY: p_f(Tag<Color>()); return true;
		default: return false;
	}
}

// Calls p_f with the DVector<T> held in p_payload, T the element type of
// p_type, and returns true; false without calling p_f when p_type is not a
// typed array.
template <class F>
inline bool visit(Variant::Type p_type, const void *p_payload, F &&p_f) {
	return with_element_type(p_type, [&](auto p_tag) {
		typedef typename decltype(p_tag)::type T;
		p_f(*static_cast<const DVector<T> *>(p_payload));
	});
}

// As above, handing p_f the writable DVector<T>.
template <class F>
inline bool visit(Variant::Type p_type, void *p_payload, F &&p_f) {
	return with_element_type(p_type, [&](auto p_tag) {
		typedef typename decltype(p_tag)::type T;
		p_f(*static_cast<DVector<T> *>(p_payload));
	});
}

// The element type T of a DVector<T> (or of a reference to one), for the
// lambdas handed to visit: element_of<decltype(p_array)>.
template <class A>
struct ElementOf;
template <class T>
struct ElementOf<DVector<T> > {
	typedef T type;
};
template <class A>
using element_of = typename ElementOf<typename std::decay<A>::type>::type;

} // namespace variant_typed_array

#endif // VARLO_CORE_VARIANT_TYPED_ARRAY_VISIT_H
