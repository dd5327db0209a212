/*************************************************************************/
/*  variant_op.cpp                                                       */
/*************************************************************************/

// Variant::evaluate, the one place where an operator meets dynamic values,
// and the operator names.
//
// evaluate() first settles the hot pairs (INT/INT, REAL/REAL, STRING/STRING)
// inline. Everything else runs out of line: a typed view of each operand's
// payload (the only step that needs Variant's private storage) goes to one
// helper per operator, which switches on the left type, then on the right.
//
// Contract kept by every helper:
//   - r_valid is true on entry; a pair that the operator does not accept sets
//     it false and leaves r_ret alone;
//   - the result is built completely before it is assigned to r_ret, so r_ret
//     may be one of the operands;
//   - a failure that has a reason leaves it in r_ret as a STRING ("Division
//     By Zero", a format error); a typed array plus a foreign value leaves
//     the INT 0.
//
// Numbers: a BOOL counts as 0 or 1. Without a REAL both operands are signed
// 32-bit integers and arithmetic wraps (done in uint32_t: signed overflow is
// undefined in C++); with a REAL both are doubles. Vectors and matrices
// compute in floats; a scalar meeting a vector is rounded to float first.
//
// Index:
//   Operand views and number helpers
//   Array walks (cycle-safe)
//   Comparisons: ==, <, <=
//   Arithmetic: + - * / negate %
//   Text and bits: format, shifts, & | ^ ~, logic
//   evaluate_general (all operators), operator names
//   evaluate (fast path), get_operator_name

#include "core/variant.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/image.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/os/input_event.h"
#include "core/variant_object.h"
#include "core/variant_typed_array_visit.h"

#include <stdint.h>

namespace {

/* ---------------------------------------------------------------------- */
/*  Operand views and number helpers                                      */
/* ---------------------------------------------------------------------- */

// One operand: its type, its payload's address and the Variant itself.
struct Operand {
	Variant::Type type;
	const void *p;
	const Variant *v;

	template <class T>
	inline const T &get() const { return *static_cast<const T *>(p); }
};

constexpr uint32_t NUMBER_TYPES = (1u << Variant::BOOL) | (1u << Variant::INT) | (1u << Variant::REAL);

inline bool is_number(Variant::Type p_type) {
	return (NUMBER_TYPES >> p_type) & 1; // a Variant's type is always below 32
}

inline bool is_typed_array(Variant::Type p_type) {
	return p_type >= Variant::RAW_ARRAY && p_type <= Variant::COLOR_ARRAY;
}

// A BOOL or INT operand as a signed 32-bit integer.
inline int32_t int_of(const Operand &p_o) {
	return p_o.type == Variant::BOOL ? int32_t(p_o.get<bool>()) : p_o.get<int32_t>();
}

// Any number operand as a double; integers convert exactly.
inline double real_of(const Operand &p_o) {
	return p_o.type == Variant::REAL ? p_o.get<double>() : double(int_of(p_o));
}

// A scalar that scales or divides a vector: the nearest float.
inline float float_of(const Operand &p_o) {
	return p_o.type == Variant::REAL ? float(p_o.get<double>()) : float(int_of(p_o));
}

// Two's-complement wrap of an unsigned result (a modular conversion).
inline int32_t wrap(uint32_t p_value) {
	return int32_t(p_value);
}

inline bool either_real(const Operand &p_a, const Operand &p_b) {
	return p_a.type == Variant::REAL || p_b.type == Variant::REAL;
}

inline bool invalid(bool &r_valid) {
	r_valid = false;
	return false;
}

// Two OBJECT values are the same object when address and instance ID
// agree: a deleted object's address may come back for a newer one. Neither
// object is read.
inline bool same_object(const Operand &p_a, const Operand &p_b) {
	const Variant::ObjData &a = p_a.get<Variant::ObjData>();
	const Variant::ObjData &b = p_b.get<Variant::ObjData>();
	return a.obj == b.obj && a.id == b.id;
}

// Unsigned address order of two objects, then instance ID order.
inline bool address_less(const Operand &p_a, const Operand &p_b, bool p_or_equal) {
	const Variant::ObjData &a = p_a.get<Variant::ObjData>();
	const Variant::ObjData &b = p_b.get<Variant::ObjData>();
	if (a.obj != b.obj)
		return uintptr_t(a.obj) < uintptr_t(b.obj);
	return p_or_equal ? a.id <= b.id : a.id < b.id;
}

using variant_typed_array::element_of;
using variant_typed_array::visit;

// Element order inside typed arrays, used only at the first differing pair.
template <class T>
inline bool element_less(const T &p_a, const T &p_b) {
	return p_a < p_b;
}

// Colours have no order of their own: r, then g, b, a.
template <>
inline bool element_less<Color>(const Color &p_a, const Color &p_b) {
	if (p_a.r != p_b.r)
		return p_a.r < p_b.r;
	if (p_a.g != p_b.g)
		return p_a.g < p_b.g;
	if (p_a.b != p_b.b)
		return p_a.b < p_b.b;
	return p_a.a < p_b.a;
}

/* ---------------------------------------------------------------------- */
/*  Array walks                                                           */
/* ---------------------------------------------------------------------- */

// The ARRAY pairs being compared on this thread, innermost first, one frame
// per walk on the C stack. A shared array can hold itself, so a walk can
// come back to a pair it is already comparing; going round again would
// never end. Along such a cycle nothing differs: the pair counts as equal
// (and so as not less).
struct ArrayWalk {
	Variant::Operator op;
	const Array *a;
	const Array *b;
	const ArrayWalk *up;
};

thread_local const ArrayWalk *array_walk_top = nullptr;

// Whether the pair is being walked further out (Array == is identity of
// bodies, so handles of one body match).
bool is_walking(Variant::Operator p_op, const Array &p_a, const Array &p_b) {
	for (const ArrayWalk *w = array_walk_top; w; w = w->up) {
		if (w->op == p_op && *w->a == p_a && *w->b == p_b)
			return true;
	}
	return false;
}

bool arrays_equal(const Array &p_a, const Array &p_b) {
	const int n = p_a.size();
	if (n != p_b.size())
		return false;
	if (is_walking(Variant::OP_EQUAL, p_a, p_b))
		return true;

	ArrayWalk frame = { Variant::OP_EQUAL, &p_a, &p_b, array_walk_top };
	array_walk_top = &frame;
	bool equal = true;
	for (int i = 0; i < n && equal; i++)
		equal = p_a.get(i) == p_b.get(i); // Variant ==: elements of different types differ
	array_walk_top = frame.up;
	return equal;
}

// Fewer elements order first (a right array shorter than the left is never
// greater, so the left-shorter case must be "less" for the order to stay
// strict weak, as for typed arrays); equal lengths compare by the first
// pair that orders either way.
bool arrays_less(const Array &p_a, const Array &p_b) {
	const int n = p_a.size();
	if (p_b.size() != n)
		return n < p_b.size();
	if (is_walking(Variant::OP_LESS, p_a, p_b))
		return false;

	ArrayWalk frame = { Variant::OP_LESS, &p_a, &p_b, array_walk_top };
	array_walk_top = &frame;
	bool less = false;
	for (int i = 0; i < n; i++) {
		const Variant &x = p_a.get(i);
		const Variant &y = p_b.get(i);
		if (x < y) {
			less = true;
			break;
		}
		if (y < x)
			break;
	}
	array_walk_top = frame.up;
	return less;
}

template <class T>
bool typed_equal(const DVector<T> &p_a, const DVector<T> &p_b) {
	const int n = p_a.size();
	if (n != p_b.size())
		return false;
	if (n == 0)
		return true;
	typename DVector<T>::Read ra = p_a.read();
	typename DVector<T>::Read rb = p_b.read();
	for (int i = 0; i < n; i++) {
		if (!(ra[i] == rb[i]))
			return false;
	}
	return true;
}

// Shorter first; equal lengths decide at the first differing pair.
template <class T>
bool typed_less(const DVector<T> &p_a, const DVector<T> &p_b) {
	const int n = p_a.size();
	if (n != p_b.size())
		return n < p_b.size();
	if (n == 0)
		return false;
	typename DVector<T>::Read ra = p_a.read();
	typename DVector<T>::Read rb = p_b.read();
	for (int i = 0; i < n; i++) {
		if (!(ra[i] == rb[i]))
			return element_less(ra[i], rb[i]);
	}
	return false;
}

/* ---------------------------------------------------------------------- */
/*  Comparisons                                                           */
/* ---------------------------------------------------------------------- */

bool op_equal(const Operand &a, const Operand &b, bool &r_valid) {
	if (a.type == Variant::NIL || b.type == Variant::NIL) {
		// NIL equals itself and an OBJECT that holds no object, or one
		// deleted since.
		if (a.type == b.type)
			return true;
		if (a.type == Variant::OBJECT)
			return variant_object::live(a.get<Variant::ObjData>()) == nullptr;
		if (b.type == Variant::OBJECT)
			return variant_object::live(b.get<Variant::ObjData>()) == nullptr;
		return false;
	}
	if (is_number(a.type)) {
		if (!is_number(b.type))
			return invalid(r_valid);
		if (either_real(a, b))
			return real_of(a) == real_of(b);
		return int_of(a) == int_of(b);
	}

	// Pairs of different types that are accepted.
	switch (a.type) {
		case Variant::STRING:
			if (b.type == Variant::NODE_PATH)
				return a.get<String>() == String(b.get<NodePath>());
			break;
		case Variant::NODE_PATH:
			if (b.type == Variant::STRING)
				return a.get<NodePath>() == NodePath(b.get<String>());
			break;
		case Variant::DICTIONARY:
			return b.type == Variant::DICTIONARY && a.get<Dictionary>() == b.get<Dictionary>();
		case Variant::ARRAY:
			return b.type == Variant::ARRAY && arrays_equal(a.get<Array>(), b.get<Array>());
		default:
			break;
	}
	if (a.type != b.type)
		return invalid(r_valid);

	switch (a.type) {
		case Variant::STRING: return a.get<String>() == b.get<String>();
		case Variant::NODE_PATH: return a.get<NodePath>() == b.get<NodePath>();
		case Variant::VECTOR2: return a.get<Vector2>() == b.get<Vector2>();
		case Variant::RECT2: return a.get<Rect2>() == b.get<Rect2>();
		case Variant::VECTOR3: return a.get<Vector3>() == b.get<Vector3>();
		case Variant::MATRIX32: return a.get<Matrix32>() == b.get<Matrix32>();
		case Variant::PLANE: return a.get<Plane>() == b.get<Plane>();
		case Variant::QUAT: return a.get<Quat>() == b.get<Quat>();
		case Variant::_AABB: return a.get<AABB>() == b.get<AABB>();
		case Variant::MATRIX3: return a.get<Matrix3>() == b.get<Matrix3>();
		case Variant::TRANSFORM: return a.get<Transform>() == b.get<Transform>();
		case Variant::COLOR: return a.get<Color>() == b.get<Color>();
		case Variant::IMAGE: return a.get<Image>() == b.get<Image>();
		case Variant::_RID: return a.get<RID>() == b.get<RID>(); // ids only
		case Variant::OBJECT: return same_object(a, b);
		case Variant::INPUT_EVENT: return a.get<InputEvent>() == b.get<InputEvent>();
		default: break;
	}

	bool result = false;
	visit(a.type, a.p, [&](const auto &p_array) {
		result = typed_equal(p_array, b.get<DVector<element_of<decltype(p_array)> > >());
	});
	return result; // every type is handled above or here
}

bool op_less(const Operand &a, const Operand &b, bool &r_valid) {
	if (is_number(a.type)) {
		if (!is_number(b.type))
			return invalid(r_valid);
		if (either_real(a, b))
			return real_of(a) < real_of(b);
		return int_of(a) < int_of(b);
	}
	switch (a.type) {
		case Variant::STRING:
			if (b.type == Variant::STRING)
				return a.get<String>() < b.get<String>();
			if (b.type == Variant::NODE_PATH)
				return a.get<String>() < String(b.get<NodePath>());
			return invalid(r_valid);
		case Variant::VECTOR2:
			if (b.type == Variant::VECTOR2)
				return a.get<Vector2>() < b.get<Vector2>();
			return invalid(r_valid);
		case Variant::VECTOR3:
			if (b.type == Variant::VECTOR3)
				return a.get<Vector3>() < b.get<Vector3>();
			return invalid(r_valid);
		case Variant::_RID:
			if (b.type == Variant::_RID)
				return a.get<RID>().get_id() < b.get<RID>().get_id();
			return invalid(r_valid);
		case Variant::OBJECT:
			if (b.type == Variant::OBJECT)
				return address_less(a, b, false);
			return invalid(r_valid);
		case Variant::ARRAY:
			// Against any other type: false, and valid.
			return b.type == Variant::ARRAY && arrays_less(a.get<Array>(), b.get<Array>());
		default:
			break;
	}
	if (!is_typed_array(a.type) || a.type != b.type)
		return invalid(r_valid);
	bool result = false;
	visit(a.type, a.p, [&](const auto &p_array) {
		result = typed_less(p_array, b.get<DVector<element_of<decltype(p_array)> > >());
	});
	return result;
}

// Vector3 "less or equal": when x differs x < x', else when y differs
// y < y', else z <= z'. A NaN counts as differing.
inline bool vector3_less_equal(const Vector3 &p_a, const Vector3 &p_b) {
	if (p_a.x != p_b.x)
		return p_a.x < p_b.x;
	if (p_a.y != p_b.y)
		return p_a.y < p_b.y;
	return p_a.z <= p_b.z;
}

bool op_less_equal(const Operand &a, const Operand &b, bool &r_valid) {
	if (is_number(a.type)) {
		if (!is_number(b.type))
			return invalid(r_valid);
		if (either_real(a, b))
			return real_of(a) <= real_of(b);
		return int_of(a) <= int_of(b);
	}
	switch (a.type) {
		case Variant::STRING:
			if (b.type == Variant::STRING)
				return a.get<String>() <= b.get<String>();
			if (b.type == Variant::NODE_PATH)
				return a.get<String>() <= String(b.get<NodePath>());
			break;
		case Variant::VECTOR2:
			if (b.type == Variant::VECTOR2)
				return a.get<Vector2>() <= b.get<Vector2>();
			break;
		case Variant::VECTOR3:
			if (b.type == Variant::VECTOR3)
				return vector3_less_equal(a.get<Vector3>(), b.get<Vector3>());
			break;
		case Variant::_RID:
			if (b.type == Variant::_RID)
				return a.get<RID>().get_id() <= b.get<RID>().get_id();
			break;
		case Variant::OBJECT:
			if (b.type == Variant::OBJECT)
				return address_less(a, b, true);
			break;
		default:
			break;
	}
	return invalid(r_valid); // no array type is accepted
}

/* ---------------------------------------------------------------------- */
/*  Arithmetic                                                            */
/* ---------------------------------------------------------------------- */

inline void fail(bool &r_valid) {
	r_valid = false;
}

// A failure whose reason the caller shows instead of naming the types.
inline void fail_with(const char *p_reason, Variant &r_ret, bool &r_valid) {
	r_valid = false;
	r_ret = Variant(String(p_reason));
}

// + - * / on BOOL, INT and REAL operands (checked by the caller).
void number_arith(Variant::Operator p_op, const Operand &a, const Operand &b, Variant &r_ret, bool &r_valid) {
	if (either_real(a, b)) {
		// Doubles under IEEE rules: a zero divisor gives inf or NaN, validly.
		const double x = real_of(a);
		const double y = real_of(b);
		double r;
		switch (p_op) {
			case Variant::OP_ADD: r = x + y; break;
			case Variant::OP_SUBSTRACT: r = x - y; break;
			case Variant::OP_MULTIPLY: r = x * y; break;
			default: r = x / y; break;
		}
		r_ret = Variant(r);
		return;
	}

	const int32_t x = int_of(a);
	const int32_t y = int_of(b);
	int32_t r;
	switch (p_op) {
		case Variant::OP_ADD: r = wrap(uint32_t(x) + uint32_t(y)); break;
		case Variant::OP_SUBSTRACT: r = wrap(uint32_t(x) - uint32_t(y)); break;
		case Variant::OP_MULTIPLY: r = wrap(uint32_t(x) * uint32_t(y)); break;
		default:
			if (y == 0) {
				fail_with(b.type == Variant::BOOL ? "Division By False" : "Division By Zero", r_ret, r_valid);
				return;
			}
			// -2^31 / -1 does not fit (and traps on x86): it wraps to -2^31,
			// as the product -2^31 * -1 does. Truncates toward zero otherwise.
			r = y == -1 ? wrap(0u - uint32_t(x)) : x / y;
			break;
	}
	r_ret = Variant(r);
}

template <class T>
void typed_concat(const DVector<T> &p_a, const DVector<T> &p_b, Variant &r_ret) {
	DVector<T> sum = p_a; // shares until append_array writes
	sum.append_array(p_b);
	r_ret = Variant(sum);
}

// A new body: shared when either operand's is, unshared otherwise.
void array_concat(const Array &p_a, const Array &p_b, Variant &r_ret, bool &r_valid) {
	const int na = p_a.size();
	const int nb = p_b.size();
	Array sum(p_a.is_shared() || p_b.is_shared());
	if (sum.resize(na + nb) != OK) {
		fail(r_valid); // out of memory (already reported)
		return;
	}
	for (int i = 0; i < na; i++)
		sum[i] = p_a.get(i);
	for (int i = 0; i < nb; i++)
		sum[na + i] = p_b.get(i);
	r_ret = Variant(sum);
}

void op_add(const Operand &a, const Operand &b, Variant &r_ret, bool &r_valid) {
	if (is_number(a.type)) {
		if (is_number(b.type))
			number_arith(Variant::OP_ADD, a, b, r_ret, r_valid);
		else
			fail(r_valid);
		return;
	}
	switch (a.type) {
		case Variant::STRING:
			if (b.type == Variant::STRING) {
				r_ret = Variant(a.get<String>() + b.get<String>());
				return;
			}
			if (b.type == Variant::NODE_PATH) {
				r_ret = Variant(a.get<String>() + String(b.get<NodePath>()));
				return;
			}
			break;
		case Variant::VECTOR2:
			if (b.type == Variant::VECTOR2) {
				r_ret = Variant(a.get<Vector2>() + b.get<Vector2>());
				return;
			}
			break;
		case Variant::VECTOR3:
			if (b.type == Variant::VECTOR3) {
				r_ret = Variant(a.get<Vector3>() + b.get<Vector3>());
				return;
			}
			break;
		case Variant::ARRAY:
			if (b.type == Variant::ARRAY) {
				array_concat(a.get<Array>(), b.get<Array>(), r_ret, r_valid);
				return;
			}
			break;
		default:
			if (!is_typed_array(a.type))
				break;
			if (a.type != b.type) {
				r_valid = false;
				r_ret = Variant(0);
				return;
			}
			visit(a.type, a.p, [&](const auto &p_array) {
				typed_concat(p_array, b.get<DVector<element_of<decltype(p_array)> > >(), r_ret);
			});
			return;
	}
	fail(r_valid);
}

void op_substract(const Operand &a, const Operand &b, Variant &r_ret, bool &r_valid) {
	if (is_number(a.type) && is_number(b.type))
		number_arith(Variant::OP_SUBSTRACT, a, b, r_ret, r_valid);
	else if (a.type == Variant::VECTOR2 && b.type == Variant::VECTOR2)
		r_ret = Variant(a.get<Vector2>() - b.get<Vector2>());
	else if (a.type == Variant::VECTOR3 && b.type == Variant::VECTOR3)
		r_ret = Variant(a.get<Vector3>() - b.get<Vector3>());
	else
		fail(r_valid);
}

void op_multiply(const Operand &a, const Operand &b, Variant &r_ret, bool &r_valid) {
	switch (a.type) {
		case Variant::BOOL:
		case Variant::INT:
		case Variant::REAL:
			if (is_number(b.type)) {
				number_arith(Variant::OP_MULTIPLY, a, b, r_ret, r_valid);
				return;
			}
			if (a.type == Variant::BOOL)
				break; // a BOOL scales nothing
			if (b.type == Variant::VECTOR2) {
				r_ret = Variant(b.get<Vector2>() * float_of(a));
				return;
			}
			if (b.type == Variant::VECTOR3) {
				r_ret = Variant(b.get<Vector3>() * float_of(a));
				return;
			}
			break;
		case Variant::VECTOR2:
			if (is_number(b.type)) {
				r_ret = Variant(a.get<Vector2>() * float_of(b));
				return;
			}
			if (b.type == Variant::VECTOR2) {
				r_ret = Variant(a.get<Vector2>() * b.get<Vector2>());
				return;
			}
			break;
		case Variant::VECTOR3:
			if (is_number(b.type)) {
				r_ret = Variant(a.get<Vector3>() * float_of(b));
				return;
			}
			if (b.type == Variant::VECTOR3) {
				r_ret = Variant(a.get<Vector3>() * b.get<Vector3>());
				return;
			}
			break;
		case Variant::MATRIX32:
			if (b.type == Variant::MATRIX32) {
				r_ret = Variant(a.get<Matrix32>() * b.get<Matrix32>());
				return;
			}
			if (b.type == Variant::VECTOR2) {
				r_ret = Variant(a.get<Matrix32>().xform(b.get<Vector2>())); // origin applied
				return;
			}
			break;
		case Variant::MATRIX3:
			if (b.type == Variant::VECTOR3) {
				r_ret = Variant(a.get<Matrix3>().xform(b.get<Vector3>())); // rows dotted with v
				return;
			}
			if (b.type == Variant::MATRIX3) {
				r_ret = Variant(a.get<Matrix3>() * b.get<Matrix3>());
				return;
			}
			break;
		case Variant::TRANSFORM:
			if (b.type == Variant::VECTOR3) {
				r_ret = Variant(a.get<Transform>().xform(b.get<Vector3>()));
				return;
			}
			if (b.type == Variant::TRANSFORM) {
				r_ret = Variant(a.get<Transform>() * b.get<Transform>());
				return;
			}
			break;
		default:
			break;
	}
	fail(r_valid);
}

void op_divide(const Operand &a, const Operand &b, Variant &r_ret, bool &r_valid) {
	switch (a.type) {
		case Variant::BOOL:
		case Variant::INT:
		case Variant::REAL:
			if (is_number(b.type)) {
				number_arith(Variant::OP_DIVIDE, a, b, r_ret, r_valid);
				return;
			}
			break; // a scalar divided by a vector is not defined
		case Variant::VECTOR2:
			if (is_number(b.type)) {
				r_ret = Variant(a.get<Vector2>() / float_of(b)); // IEEE: zero gives inf/NaN
				return;
			}
			if (b.type == Variant::VECTOR2) {
				r_ret = Variant(a.get<Vector2>() / b.get<Vector2>());
				return;
			}
			break;
		case Variant::VECTOR3:
			if (is_number(b.type)) {
				r_ret = Variant(a.get<Vector3>() / float_of(b));
				return;
			}
			if (b.type == Variant::VECTOR3) {
				r_ret = Variant(a.get<Vector3>() / b.get<Vector3>());
				return;
			}
			break;
		default:
			break;
	}
	fail(r_valid);
}

void op_negate(const Operand &a, Variant &r_ret, bool &r_valid) {
	switch (a.type) {
		case Variant::BOOL:
		case Variant::INT:
			r_ret = Variant(wrap(0u - uint32_t(int_of(a)))); // -(-2^31) wraps to -2^31
			return;
		case Variant::REAL:
			r_ret = Variant(-a.get<double>());
			return;
		case Variant::VECTOR2:
			r_ret = Variant(-a.get<Vector2>());
			return;
		case Variant::VECTOR3:
			r_ret = Variant(-a.get<Vector3>());
			return;
		case Variant::PLANE:
			r_ret = Variant(-a.get<Plane>());
			return;
		case Variant::QUAT:
			r_ret = Variant(-a.get<Quat>());
			return;
		default:
			fail(r_valid);
			return;
	}
}

/* ---------------------------------------------------------------------- */
/*  Text and bits                                                         */
/* ---------------------------------------------------------------------- */

// The left string as a format: an ARRAY right operand gives the arguments,
// anything else (NIL too) is the one argument. On a format error r_ret holds
// the formatter's message.
void format(const Operand &a, const Operand &b, Variant &r_ret, bool &r_valid) {
	bool error = false;
	String text;
	if (b.type == Variant::ARRAY) {
		text = a.get<String>().sprintf(b.get<Array>(), &error);
	} else {
		Array args;
		args.push_back(*b.v);
		text = a.get<String>().sprintf(args, &error);
	}
	r_ret = Variant(text);
	r_valid = !error;
}

void op_module(const Operand &a, const Operand &b, Variant &r_ret, bool &r_valid) {
	if (a.type == Variant::STRING) {
		format(a, b, r_ret, r_valid);
		return;
	}
	if (a.type != Variant::INT || b.type != Variant::INT) {
		fail(r_valid);
		return;
	}
	const int32_t x = a.get<int32_t>();
	const int32_t y = b.get<int32_t>();
	if (y == 0) {
		fail_with("Division By Zero", r_ret, r_valid);
		return;
	}
	// -2^31 % -1 traps on x86; every remainder by -1 is 0. Otherwise the
	// remainder takes the dividend's sign.
	r_ret = Variant(y == -1 ? 0 : x % y);
}

// Shifts and bitwise operators: INT with INT only (no BOOL).
void op_bits(Variant::Operator p_op, const Operand &a, const Operand &b, Variant &r_ret, bool &r_valid) {
	if (a.type != Variant::INT || b.type != Variant::INT) {
		fail(r_valid);
		return;
	}
	const int32_t x = a.get<int32_t>();
	const int32_t y = b.get<int32_t>();
	const unsigned count = uint32_t(y) & 31; // the count is taken modulo 32
	int32_t r;
	switch (p_op) {
		case Variant::OP_SHIFT_LEFT: r = wrap(uint32_t(x) << count); break;
		// Arithmetic shift spelled out: the sign bit is copied in.
		case Variant::OP_SHIFT_RIGHT: r = x < 0 ? ~(~x >> count) : x >> count; break;
		case Variant::OP_BIT_AND: r = x & y; break;
		case Variant::OP_BIT_OR: r = x | y; break;
		default: r = x ^ y; break;
	}
	r_ret = Variant(r);
}

// and, or, xor, not: every operand needs a truth value (no short circuit).
void op_logic(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const bool a = p_a.booleanize(r_valid);
	if (!r_valid)
		return;
	if (p_op == Variant::OP_NOT) {
		r_ret = Variant(!a);
		return;
	}
	const bool b = p_b.booleanize(r_valid);
	if (!r_valid)
		return;
	bool r;
	switch (p_op) {
		case Variant::OP_AND: r = a && b; break;
		case Variant::OP_OR: r = a || b; break;
		default: r = a != b; break;
	}
	r_ret = Variant(r);
}

// What evaluate_general leaves to its caller: a comparison's BOOL (stored
// by evaluate, which may write r_ret in place), or nothing.
enum GeneralResult {
	RESULT_STORED = -1, // r_ret is written (or untouched on failure)
	RESULT_FALSE = 0,
	RESULT_TRUE = 1,
};

inline int bool_result(bool p_value) {
	return p_value ? RESULT_TRUE : RESULT_FALSE;
}

// Every operator on every pair, OP_MAX excepted.
int evaluate_general(Variant::Operator p_op, const Operand &a, const Operand &b, Variant &r_ret, bool &r_valid) {
	switch (p_op) {
		case Variant::OP_EQUAL:
			return bool_result(op_equal(a, b, r_valid));
		case Variant::OP_NOT_EQUAL:
			return bool_result(!op_equal(a, b, r_valid));
		case Variant::OP_LESS:
			return bool_result(op_less(a, b, r_valid));
		case Variant::OP_LESS_EQUAL:
			return bool_result(op_less_equal(a, b, r_valid));
		case Variant::OP_GREATER: // b < a
			return bool_result(op_less(b, a, r_valid));
		case Variant::OP_GREATER_EQUAL: // b <= a
			return bool_result(op_less_equal(b, a, r_valid));
		case Variant::OP_ADD:
			op_add(a, b, r_ret, r_valid);
			break;
		case Variant::OP_SUBSTRACT:
			op_substract(a, b, r_ret, r_valid);
			break;
		case Variant::OP_MULTIPLY:
			op_multiply(a, b, r_ret, r_valid);
			break;
		case Variant::OP_DIVIDE:
			op_divide(a, b, r_ret, r_valid);
			break;
		case Variant::OP_NEGATE:
			op_negate(a, r_ret, r_valid);
			break;
		case Variant::OP_MODULE:
			op_module(a, b, r_ret, r_valid);
			break;
		case Variant::OP_STRING_CONCAT:
			r_ret = Variant(a.v->operator String() + b.v->operator String());
			break;
		case Variant::OP_SHIFT_LEFT:
		case Variant::OP_SHIFT_RIGHT:
		case Variant::OP_BIT_AND:
		case Variant::OP_BIT_OR:
		case Variant::OP_BIT_XOR:
			op_bits(p_op, a, b, r_ret, r_valid);
			break;
		case Variant::OP_BIT_NEGATE:
			if (a.type == Variant::INT)
				r_ret = Variant(~a.get<int32_t>());
			else
				r_valid = false;
			break;
		case Variant::OP_AND:
		case Variant::OP_OR:
		case Variant::OP_XOR:
		case Variant::OP_NOT:
			op_logic(p_op, *a.v, *b.v, r_ret, r_valid);
			break;
		case Variant::OP_IN: {
			// The right operand is the container; its answer is stored even
			// when it is not valid.
			const bool r = b.v->in(*a.v, &r_valid);
			r_ret = Variant(r);
		} break;
		default: // outside the enumeration: silently invalid
			r_valid = false;
			break;
	}
	return RESULT_STORED;
}

// The display names, indexed by operator.
const char *const _op_names[Variant::OP_MAX] = {
	"==", "!=", "<", "<=", ">", ">=",
	"+", "-", "*", "/", "- (negation)", "%", "..",
	"<<", ">>", "&", "|", "^", "~",
	"and", "or", "xor", "not", "in"
};

} // namespace

/* ---------------------------------------------------------------------- */
/*  evaluate, get_operator_name                                           */
/* ---------------------------------------------------------------------- */

void Variant::evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	r_valid = true;

	// Fast path: two INTs or two REALs (evaluate_numbers), two STRINGs under
	// comparison; the bulk of what scripts evaluate. Same results as the
	// general path below, written straight into r_ret when it holds a plain
	// type (nothing to release): no temporary, no copy.
	if (evaluate_numbers(p_op, p_a, p_b, r_ret))
		return;
	if (p_a.type == p_b.type && _is_plain(r_ret.type) && unsigned(p_op) <= unsigned(OP_DIVIDE)) {
		if (p_a.type == STRING && p_op <= OP_GREATER_EQUAL) {
			const String &x = *reinterpret_cast<const String *>(p_a._data._mem);
			const String &y = *reinterpret_cast<const String *>(p_b._data._mem);
			bool r;
			switch (p_op) {
				case OP_EQUAL: r = x == y; break;
				case OP_NOT_EQUAL: r = !(x == y); break;
				case OP_LESS: r = x < y; break;
				case OP_LESS_EQUAL: r = x <= y; break;
				case OP_GREATER: r = y < x; break;
				default: r = y <= x; break; // OP_GREATER_EQUAL
			}
			r_ret.type = BOOL;
			r_ret._data._bool = r;
			return;
		}
	}

	if (p_op == OP_MAX) {
		r_valid = false;
		ERR_FAIL();
	}

	// Everything else. Out of line (a lambda keeps Variant's member access),
	// so that the fast path above runs without its register saves.
	auto general = [&]() __attribute__((noinline)) {
		// The payload address: in place, or behind the pointer of a heap type.
		auto view = [](const Variant &p_v) -> Operand {
			switch (p_v.type) {
				case MATRIX32: return { p_v.type, p_v._data._matrix32, &p_v };
				case _AABB: return { p_v.type, p_v._data._aabb, &p_v };
				case MATRIX3: return { p_v.type, p_v._data._matrix3, &p_v };
				case TRANSFORM: return { p_v.type, p_v._data._transform, &p_v };
				case IMAGE: return { p_v.type, p_v._data._image, &p_v };
				case INPUT_EVENT: return { p_v.type, p_v._data._input_event, &p_v };
				default: return { p_v.type, p_v._data._mem, &p_v };
			}
		};
		const int result = evaluate_general(p_op, view(p_a), view(p_b), r_ret, r_valid);

		// A valid comparison's BOOL, stored in place when r_ret holds
		// nothing to release.
		if (result == RESULT_STORED || !r_valid)
			return;
		if (_is_plain(r_ret.type)) {
			r_ret.type = BOOL;
			r_ret._data._bool = result == RESULT_TRUE;
		} else
			r_ret = Variant(result == RESULT_TRUE);
	};
	general();
}

String Variant::get_operator_name(Operator p_op) {
	ERR_FAIL_INDEX_V(p_op, OP_MAX, String());
	return _op_names[p_op];
}
