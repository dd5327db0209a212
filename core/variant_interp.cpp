/*************************************************************************/
/*  variant_interp.cpp                                                   */
/*************************************************************************/

// Variant::interpolate: the value between two animation keys.
//
// The weight c is not clamped (values outside 0..1 extrapolate). Components
// blend in 32-bit floats as p + (q - p) * c; INT and REAL mix a double and a
// float term (see below), so the results are fixed to the bit. Types with no
// meaningful blend, and pairs of different types, give a copy of a: an
// animated property of such a type jumps from key to key.

#include "core/variant.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/math/aabb.h"
#include "core/math/transform.h"

#include <math.h>
#include <stdint.h>

namespace {

inline float lerp(float p_a, float p_b, float p_c) {
	return p_a + (p_b - p_a) * p_c;
}

inline Vector2 lerp(const Vector2 &p_a, const Vector2 &p_b, float p_c) {
	return Vector2(lerp(p_a.x, p_b.x, p_c), lerp(p_a.y, p_b.y, p_c));
}

inline Vector3 lerp(const Vector3 &p_a, const Vector3 &p_b, float p_c) {
	return Vector3(lerp(p_a.x, p_b.x, p_c), lerp(p_a.y, p_b.y, p_c), lerp(p_a.z, p_b.z, p_c));
}

// Truncation toward zero that saturates instead of leaving the int range
// (a far extrapolation; converting such a double is undefined); NaN gives 0.
inline int32_t truncate_to_int(double p_value) {
	if (!(p_value == p_value))
		return 0;
	if (p_value >= 2147483647.0)
		return INT32_MAX;
	if (p_value <= -2147483648.0)
		return INT32_MIN;
	return int32_t(p_value);
}

// (1 - c) * a in doubles plus b * c in floats, then + 0.5, truncated.
int32_t blend_int(int32_t p_a, int32_t p_b, float p_c) {
	const double mixed = (1.0 - p_c) * p_a + double(float(p_b) * p_c);
	return truncate_to_int(mixed + 0.5);
}

// Both ends rounded to float first: exact only to single precision.
double blend_real(double p_a, double p_b, float p_c) {
	const float va = float(p_a);
	const float vb = float(p_b);
	return (1.0 - p_c) * va + double(p_c * vb);
}

// Typewriter blend: the length moves from sa's to sb's; the first half of
// the result is read from sa and the second from sb, each falling back on
// the other text where it is too short, and on a space beyond both.
String blend_string(const String &p_sa, const String &p_sb, float p_c) {
	const int len_a = p_sa.length();
	const int len_b = p_sb.length();
	// One below the int maximum leaves room for the terminator; a length
	// the allocator refuses (far extrapolation) is reported by resize and
	// gives the empty text.
	const int n = MIN(truncate_to_int(double(float(len_b) * p_c) + (1.0 - p_c) * len_a), INT32_MAX - 1);
	if (n <= 0)
		return String();

	String dst;
	if (dst.resize(n + 1) != OK)
		return String();
	CharType *w = dst.ptr();
	const CharType *a = p_sa.c_str();
	const CharType *b = p_sb.c_str();
	const int split = n / 2;
	for (int i = 0; i < n; i++) {
		CharType ch = ' ';
		if (i < split) {
			if (i < len_a)
				ch = a[i];
			else if (i < len_b)
				ch = b[i];
		} else {
			if (i < len_b)
				ch = b[i];
			else if (i < len_a)
				ch = a[i];
		}
		w[i] = ch;
	}
	w[n] = 0;
	return dst;
}

// Element-wise blend of two arrays of one non-zero size; false otherwise.
template <class T>
bool blend_arrays(const DVector<T> &p_a, const DVector<T> &p_b, float p_c, Variant &r_dst) {
	const int n = p_a.size();
	if (n == 0 || n != p_b.size())
		return false;
	DVector<T> dst;
	if (dst.resize(n) != OK)
		return false;
	{
		typename DVector<T>::Read ra = p_a.read();
		typename DVector<T>::Read rb = p_b.read();
		typename DVector<T>::Write w = dst.write();
		for (int i = 0; i < n; i++)
			w[i] = lerp(ra[i], rb[i], p_c);
	}
	r_dst = Variant(dst);
	return true;
}

} // namespace

void Variant::interpolate(const Variant &a, const Variant &b, float c, Variant &r_dst) {
	if (a.type != b.type) {
		r_dst = a;
		return;
	}

	switch (a.type) {
		case NIL:
			r_dst = Variant();
			return;
		case INT:
			r_dst = Variant(blend_int(a._data._int, b._data._int, c));
			return;
		case REAL:
			r_dst = Variant(blend_real(a._data._real, b._data._real, c));
			return;
		case STRING:
			r_dst = Variant(blend_string(String(a), String(b), c));
			return;
		case VECTOR2:
			r_dst = Variant(lerp(Vector2(a), Vector2(b), c));
			return;
		case RECT2: {
			const Rect2 ra = a;
			const Rect2 rb = b;
			r_dst = Variant(Rect2(lerp(ra.pos, rb.pos, c), lerp(ra.size, rb.size, c)));
		}
			return;
		case VECTOR3:
			r_dst = Variant(lerp(Vector3(a), Vector3(b), c));
			return;
		case MATRIX32:
			r_dst = Variant(a._data._matrix32->interpolate_with(*b._data._matrix32, c));
			return;
		case QUAT:
			r_dst = Variant(Quat(a).slerp(Quat(b), c));
			return;
		case _AABB: {
			const AABB &aa = *a._data._aabb;
			const AABB &ab = *b._data._aabb;
			r_dst = Variant(AABB(lerp(aa.pos, ab.pos, c), lerp(aa.size, ab.size, c)));
		}
			return;
		case MATRIX3: {
			// The rotation and scale blend of transforms, without origins.
			const Transform ta(*a._data._matrix3, Vector3());
			const Transform tb(*b._data._matrix3, Vector3());
			r_dst = Variant(ta.interpolate_with(tb, c).basis);
		}
			return;
		case TRANSFORM:
			r_dst = Variant(a._data._transform->interpolate_with(*b._data._transform, c));
			return;
		case COLOR: {
			const Color ca = a;
			const Color cb = b;
			r_dst = Variant(Color(lerp(ca.r, cb.r, c), lerp(ca.g, cb.g, c), lerp(ca.b, cb.b, c), lerp(ca.a, cb.a, c)));
		}
			return;
		case VECTOR2_ARRAY:
			if (!blend_arrays(DVector<Vector2>(a), DVector<Vector2>(b), c, r_dst))
				r_dst = a;
			return;
		case VECTOR3_ARRAY:
			if (!blend_arrays(DVector<Vector3>(a), DVector<Vector3>(b), c, r_dst))
				r_dst = a;
			return;
		default:
			// BOOL, PLANE, IMAGE, NODE_PATH, _RID, OBJECT, INPUT_EVENT, the
			// containers and the other typed arrays do not blend.
			r_dst = a;
			return;
	}
}
