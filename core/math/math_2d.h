/*************************************************************************/
/*  math_2d.h                                                            */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_MATH_2D_H
#define VARLO_CORE_MATH_MATH_2D_H

// The 2D value types: Vector2 (also Point2, Size2), Point2i (also Size2i),
// Rect2, Rect2i and the affine transform Matrix32, plus the small Margin and
// Orientation enumerations of the GUI.
//
// Everything computes in float with the grouping written here (results are
// relied on bit for bit); roots and trigonometry go through Math in double
// and are narrowed back. Only the text forms allocate.
//
// 2D angles: an angle a names the direction (sin a, cos a), measured from +y
// toward +x. A Matrix32 rotated by a has the x axis (cos a, -sin a) and the
// y axis (sin a, cos a).
//
// Index:
//   Margin, Orientation
//   Vector2 ........ float pair, point / direction / size
//   Point2i ........ int pair
//   Rect2 .......... float rectangle: pos <= p < pos + size per axis
//   Rect2i ......... int rectangle
//   Matrix32 ....... 2D affine transform (x axis, y axis, origin)

#include "core/math/math_funcs.h"
#include "core/typedefs.h"

#include <cmath>

class String;

// Fixed to int: scripts pass any integer as a side, and the per-side
// accessors refuse one outside 0..3. Without a fixed type a Margin could only
// hold 0..3, so such a value would be undefined and the compiler would drop
// the very check that refuses it.
enum Margin : int {
	MARGIN_LEFT,
	MARGIN_TOP,
	MARGIN_RIGHT,
	MARGIN_BOTTOM
};

enum Orientation {
	HORIZONTAL,
	VERTICAL
};

/// Horizontal alignment within a width (the values scripts see as the
/// global HALIGN_* constants).
enum HAlign {
	HALIGN_LEFT,
	HALIGN_CENTER,
	HALIGN_RIGHT
};

// ---- Vector2 ---------------------------------------------------------------

struct Vector2 {
	// Each pair of names is one storage cell.
	union {
		real_t x;
		real_t width;
	};
	union {
		real_t y;
		real_t height;
	};

	// x for index 0, y for any other index (never fails).
	inline real_t &operator[](int p_idx) { return p_idx ? y : x; }
	inline const real_t &operator[](int p_idx) const { return p_idx ? y : x; }

	// Divides by the length; the zero vector stays as it is. Inline: the
	// narrow phase normalises every axis it tests.
	inline void normalize() {
		real_t l = x * x + y * y;
		// Only an exactly zero sum is special; a NaN sum gives a NaN vector.
		if (l != 0) {
			l = std::sqrt(l); // the float root: the same bits as length()'s
			x /= l;
			y /= l;
		}
	}
	inline Vector2 normalized() const {
		Vector2 v = *this;
		v.normalize();
		return v;
	}

	// sqrt(x·x + y·y), the sum and the root in float. A float root is the
	// double root of the same float rounded to float (the double keeps more
	// than twice the float's bits), so the cheaper one gives the same bits.
	inline real_t length() const { return std::sqrt(x * x + y * y); }
	inline real_t length_squared() const { return x * x + y * y; }

	real_t distance_to(const Vector2 &p_vector2) const;
	real_t distance_squared_to(const Vector2 &p_vector2) const;
	// Signed angle from this vector to p_vector2, positive toward tangent().
	real_t angle_to(const Vector2 &p_vector2) const;
	// Angle of the direction from p_vector2 to this point.
	real_t angle_to_point(const Vector2 &p_vector2) const;

	inline real_t dot(const Vector2 &p_other) const { return x * p_other.x + y * p_other.y; }
	// The z of the 3D cross product: x·v.y - y·v.x.
	inline real_t cross(const Vector2 &p_other) const { return x * p_other.y - y * p_other.x; }
	// (y·s, (-s)·x).
	inline Vector2 cross(real_t p_other) const { return Vector2(y * p_other, (-p_other) * x); }

	// This · (v·this / this·this): v projected on this direction.
	Vector2 project(const Vector2 &p_vec) const;
	// v moved onto the line with unit normal this at distance p_d.
	Vector2 plane_project(real_t p_d, const Vector2 &p_vec) const;
	// Same direction, length at most p_len.
	Vector2 clamped(real_t p_len) const;

	// Per component (b - this)·t + this.
	inline Vector2 linear_interpolate(const Vector2 &p_b, real_t p_t) const;
	// Catmull-Rom between this (t = 0) and p_b (t = 1).
	Vector2 cubic_interpolate(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_t) const;

	// v - this·(this·v), this being a unit normal.
	inline Vector2 slide(const Vector2 &p_vec) const { return p_vec - *this * this->dot(p_vec); }
	// v - (this·(this·v))·2: v mirrored across the line with unit normal this.
	inline Vector2 reflect(const Vector2 &p_vec) const { return p_vec - (*this * this->dot(p_vec)) * 2.0f; }

	inline Vector2 operator+(const Vector2 &p_v) const { return Vector2(x + p_v.x, y + p_v.y); }
	inline void operator+=(const Vector2 &p_v) {
		x += p_v.x;
		y += p_v.y;
	}
	inline Vector2 operator-(const Vector2 &p_v) const { return Vector2(x - p_v.x, y - p_v.y); }
	inline void operator-=(const Vector2 &p_v) {
		x -= p_v.x;
		y -= p_v.y;
	}
	inline Vector2 operator*(const Vector2 &p_v1) const { return Vector2(x * p_v1.x, y * p_v1.y); }
	inline Vector2 operator*(real_t p_rvalue) const { return Vector2(x * p_rvalue, y * p_rvalue); }
	inline void operator*=(real_t p_rvalue) {
		x *= p_rvalue;
		y *= p_rvalue;
	}
	inline void operator*=(const Vector2 &p_rvalue) {
		x *= p_rvalue.x;
		y *= p_rvalue.y;
	}
	inline Vector2 operator/(const Vector2 &p_v1) const { return Vector2(x / p_v1.x, y / p_v1.y); }
	inline Vector2 operator/(real_t p_rvalue) const { return Vector2(x / p_rvalue, y / p_rvalue); }
	inline void operator/=(real_t p_rvalue) {
		x /= p_rvalue;
		y /= p_rvalue;
	}
	inline Vector2 operator-() const { return Vector2(-x, -y); }

	// Exact comparison, no tolerance.
	inline bool operator==(const Vector2 &p_vec2) const { return x == p_vec2.x && y == p_vec2.y; }
	inline bool operator!=(const Vector2 &p_vec2) const { return x != p_vec2.x || y != p_vec2.y; }
	// Lexicographic, x first.
	inline bool operator<(const Vector2 &p_vec2) const { return (x == p_vec2.x) ? (y < p_vec2.y) : (x < p_vec2.x); }
	inline bool operator<=(const Vector2 &p_vec2) const { return (x == p_vec2.x) ? (y <= p_vec2.y) : (x < p_vec2.x); }

	// Angle of this vector under the 2D angle convention.
	real_t atan2() const;
	// Becomes the unit vector at angle p_radians: (sin a, cos a).
	void set_rotation(real_t p_radians);
	// Turned by p_by radians, length kept.
	Vector2 rotated(real_t p_by) const;
	// (y, -x).
	inline Vector2 tangent() const { return Vector2(y, -x); }

	// Each component through Math::floor.
	Vector2 floor() const;
	// Each component through Math::stepify by the matching component of p_by.
	Vector2 snapped(const Vector2 &p_by) const;
	// x / y.
	inline real_t get_aspect() const { return width / height; }
	// Both components with their sign bit cleared.
	inline Vector2 abs() const { return Vector2(Math::absf(x), Math::absf(y)); }

	// "x,y" by String::num, no space.
	operator String() const;

	inline Vector2(real_t p_x, real_t p_y) {
		x = p_x;
		y = p_y;
	}
	inline Vector2() {
		x = 0;
		y = 0;
	}
};

inline Vector2 operator*(real_t p_scalar, const Vector2 &p_vec) {
	return p_vec * p_scalar;
}

Vector2 Vector2::linear_interpolate(const Vector2 &p_b, real_t p_t) const {
	return Vector2((p_b.x - x) * p_t + x, (p_b.y - y) * p_t + y);
}

typedef Vector2 Size2;
typedef Vector2 Point2;

// ---- Point2i ---------------------------------------------------------------

struct Point2i {
	union {
		int x;
		int width;
	};
	union {
		int y;
		int height;
	};

	inline int &operator[](int p_idx) { return p_idx ? y : x; }
	inline const int &operator[](int p_idx) const { return p_idx ? y : x; }

	// Component-wise; division truncates toward zero and needs non-zero divisors.
	inline Point2i operator+(const Point2i &p_v) const { return Point2i(x + p_v.x, y + p_v.y); }
	inline void operator+=(const Point2i &p_v) {
		x += p_v.x;
		y += p_v.y;
	}
	inline Point2i operator-(const Point2i &p_v) const { return Point2i(x - p_v.x, y - p_v.y); }
	inline void operator-=(const Point2i &p_v) {
		x -= p_v.x;
		y -= p_v.y;
	}
	inline Point2i operator*(const Point2i &p_v1) const { return Point2i(x * p_v1.x, y * p_v1.y); }
	inline Point2i operator*(int p_rvalue) const { return Point2i(x * p_rvalue, y * p_rvalue); }
	inline void operator*=(int p_rvalue) {
		x *= p_rvalue;
		y *= p_rvalue;
	}
	inline Point2i operator/(const Point2i &p_v1) const { return Point2i(x / p_v1.x, y / p_v1.y); }
	inline Point2i operator/(int p_rvalue) const { return Point2i(x / p_rvalue, y / p_rvalue); }
	inline void operator/=(int p_rvalue) {
		x /= p_rvalue;
		y /= p_rvalue;
	}
	inline Point2i operator-() const { return Point2i(-x, -y); }

	inline bool operator==(const Point2i &p_vec2) const { return x == p_vec2.x && y == p_vec2.y; }
	inline bool operator!=(const Point2i &p_vec2) const { return x != p_vec2.x || y != p_vec2.y; }
	// Lexicographic, x first.
	inline bool operator<(const Point2i &p_vec2) const { return (x == p_vec2.x) ? (y < p_vec2.y) : (x < p_vec2.x); }

	// Each int converted to float.
	inline operator Vector2() const { return Vector2((real_t)x, (real_t)y); }

	// Each float truncated toward zero; NaN gives 0 and a float past the
	// range of an int its nearest end (a plain conversion of those is
	// undefined).
	static inline int truncate(real_t p_value) {
		if (!(p_value == p_value))
			return 0;
		if (p_value >= (real_t)2147483648.0)
			return 2147483647;
		if (p_value <= (real_t)-2147483648.0)
			return -2147483647 - 1;
		return (int)p_value;
	}
	inline Point2i(const Vector2 &p_vec2) {
		x = truncate(p_vec2.x);
		y = truncate(p_vec2.y);
	}
	inline Point2i(int p_x, int p_y) {
		x = p_x;
		y = p_y;
	}
	inline Point2i() {
		x = 0;
		y = 0;
	}
};

typedef Point2i Size2i;

// ---- Rect2 -----------------------------------------------------------------

struct Matrix32;

struct Rect2 {
	Point2 pos;
	Size2 size;

	inline real_t get_area() const { return size.width * size.height; }
	// size.x <= 0 or size.y <= 0.
	inline bool has_no_area() const { return (size.x <= 0 || size.y <= 0); }

	// Overlap with positive extent on both axes; touching edges do not count.
	inline bool intersects(const Rect2 &p_rect) const;
	// Whether p_rect, placed by p_xform, overlaps this rectangle.
	bool intersects_transformed(const Matrix32 &p_xform, const Rect2 &p_rect) const;
	// Slab test of the segment; on a hit r_pos gets the entry point and
	// r_normal the entered side's normal ((0, 0) when it starts inside).
	bool intersects_segment(const Point2 &p_from, const Point2 &p_to, Point2 *r_pos = nullptr, Point2 *r_normal = nullptr) const;
	// p_rect inside: start edges may coincide, end edges may not.
	inline bool encloses(const Rect2 &p_rect) const;
	// pos <= p < pos + size on both axes.
	inline bool has_point(const Point2 &p_point) const;

	// The overlap, or Rect2() when there is none.
	Rect2 clip(const Rect2 &p_rect) const;
	// The smallest rectangle holding both.
	Rect2 merge(const Rect2 &p_rect) const;
	// pos - (by, by), size + (by + by, by + by).
	Rect2 grow(real_t p_by) const;
	// A copy grown to hold p_vector.
	Rect2 expand(const Vector2 &p_vector) const;
	// Grows in place to hold p_vector.
	void expand_to(const Vector2 &p_vector);

	inline bool operator==(const Rect2 &p_rect) const { return pos == p_rect.pos && size == p_rect.size; }
	inline bool operator!=(const Rect2 &p_rect) const { return pos != p_rect.pos || size != p_rect.size; }

	// "pos.x,pos.y,size.x,size.y".
	operator String() const;

	Rect2() {}
	Rect2(real_t p_x, real_t p_y, real_t p_width, real_t p_height) :
			pos(Point2(p_x, p_y)),
			size(Size2(p_width, p_height)) {}
	Rect2(const Point2 &p_pos, const Size2 &p_size) :
			pos(p_pos),
			size(p_size) {}
};

bool Rect2::intersects(const Rect2 &p_rect) const {
	if (pos.x >= (p_rect.pos.x + p_rect.size.width))
		return false;
	if ((pos.x + size.width) <= p_rect.pos.x)
		return false;
	if (pos.y >= (p_rect.pos.y + p_rect.size.height))
		return false;
	if ((pos.y + size.height) <= p_rect.pos.y)
		return false;
	return true;
}

bool Rect2::encloses(const Rect2 &p_rect) const {
	return (p_rect.pos.x >= pos.x) && (p_rect.pos.y >= pos.y) &&
			((pos.x + size.x) > (p_rect.pos.x + p_rect.size.x)) &&
			((pos.y + size.y) > (p_rect.pos.y + p_rect.size.y));
}

bool Rect2::has_point(const Point2 &p_point) const {
	if (p_point.x < pos.x)
		return false;
	if (p_point.y < pos.y)
		return false;
	if (p_point.x >= (pos.x + size.x))
		return false;
	if (p_point.y >= (pos.y + size.y))
		return false;
	return true;
}

// ---- Rect2i ----------------------------------------------------------------

struct Rect2i {
	Point2i pos;
	Size2i size;

	// Overlap or contact: rectangles that only touch intersect.
	bool intersects(const Rect2i &p_rect) const;
	// The overlap (zero width or height for touching rectangles), or Rect2i().
	Rect2i clip(const Rect2i &p_rect) const;
	// pos <= p < pos + size for a float point.
	bool has_point(const Point2 &p_point) const;

	inline bool operator==(const Rect2i &p_rect) const { return pos == p_rect.pos && size == p_rect.size; }
	inline bool operator!=(const Rect2i &p_rect) const { return pos != p_rect.pos || size != p_rect.size; }

	// Each int converted to float.
	inline operator Rect2() const { return Rect2(Point2(pos), Size2(size)); }

	Rect2i() {}
	// Each float truncated toward zero.
	Rect2i(const Rect2 &p_r2) :
			pos(p_r2.pos),
			size(p_r2.size) {}
	Rect2i(int p_x, int p_y, int p_width, int p_height) :
			pos(Point2i(p_x, p_y)),
			size(Size2i(p_width, p_height)) {}
	// Each float truncated toward zero.
	Rect2i(const Point2 &p_pos, const Size2 &p_size) :
			pos(p_pos),
			size(p_size) {}
};

// ---- Matrix32 --------------------------------------------------------------

struct Matrix32 {
	// x axis, y axis, origin. The axes are the columns of the 2x2 basis:
	// xform(v) = v.x · elements[0] + v.y · elements[1] + elements[2].
	Vector2 elements[3];

	// x axis.x · v.x + y axis.x · v.y.
	inline real_t tdotx(const Vector2 &v) const { return elements[0][0] * v.x + elements[1][0] * v.y; }
	// x axis.y · v.x + y axis.y · v.y.
	inline real_t tdoty(const Vector2 &v) const { return elements[0][1] * v.x + elements[1][1] * v.y; }

	// Entry of elements; index 0..2 is the caller's promise.
	inline const Vector2 &operator[](int p_idx) const { return elements[p_idx]; }
	inline Vector2 &operator[](int p_idx) { return elements[p_idx]; }

	// Transposes the basis and moves the origin accordingly: the inverse only
	// for a pure rotation (scale and shear are not undone).
	void invert();
	Matrix32 inverse() const;

	// Full inverse of any invertible transform; a zero determinant reports
	// and leaves the transform unchanged.
	void affine_invert();
	Matrix32 affine_inverse() const;

	// Overwrites the basis with a rotation, discarding scale.
	void set_rotation(real_t p_phi);
	// Angle of the y axis under the 2D angle convention.
	real_t get_rotation() const;
	// Basis = rotation by p_phi with the axes scaled by p_scale.x and p_scale.y.
	void set_rotation_and_scale(real_t p_phi, const Size2 &p_scale);
	// this = this · rotation: turns in the transform's local frame.
	void rotate(real_t p_phi);

	// Multiplies axes and origin component-wise (scaling in the parent frame).
	void scale(const Vector2 &p_scale);
	// Multiplies the axes only.
	void scale_basis(const Vector2 &p_scale);
	// Origin += basis_xform(offset): the offset is in the transform's own axes.
	void translate(real_t p_tx, real_t p_ty);
	void translate(const Vector2 &p_translation);

	// x axis.x · y axis.y - x axis.y · y axis.x.
	real_t basis_determinant() const;

	// Lengths of the two axes.
	Size2 get_scale() const;

	inline const Vector2 &get_origin() const { return elements[2]; }
	inline void set_origin(const Vector2 &p_origin) { elements[2] = p_origin; }

	Matrix32 scaled(const Vector2 &p_scale) const;
	Matrix32 basis_scaled(const Vector2 &p_scale) const;
	Matrix32 translated(const Vector2 &p_offset) const;
	Matrix32 rotated(real_t p_phi) const;

	// A copy with origin (0, 0).
	Matrix32 untranslated() const;

	// Gram-Schmidt on the axes; origin unchanged.
	void orthonormalize();
	Matrix32 orthonormalized() const;

	// Exact comparison of the three vectors.
	bool operator==(const Matrix32 &p_transform) const;
	bool operator!=(const Matrix32 &p_transform) const;

	// Composition: the result applies p_transform first, then this.
	void operator*=(const Matrix32 &p_transform);
	Matrix32 operator*(const Matrix32 &p_transform) const;

	// Blend toward p_transform by p_c (0 gives this, 1 gives p_transform):
	// rotation along the shorter arc, scale and origin linearly.
	Matrix32 interpolate_with(const Matrix32 &p_transform, real_t p_c) const;

	// v turned and scaled by the basis, no origin.
	inline Vector2 basis_xform(const Vector2 &p_vec) const;
	// Dot products with the axes (inverse of basis_xform for orthonormal bases).
	inline Vector2 basis_xform_inv(const Vector2 &p_vec) const;
	inline Vector2 xform(const Vector2 &p_vec) const;
	// basis_xform_inv(v - origin); the inverse mapping for orthonormal bases.
	inline Vector2 xform_inv(const Vector2 &p_vec) const;
	// Axis-aligned bounds of the transformed rectangle.
	Rect2 xform(const Rect2 &p_rect) const;
	// Axis-aligned bounds of the four corners mapped by xform_inv.
	Rect2 xform_inv(const Rect2 &p_rect) const;

	// "x axis, y axis, origin", each vector as its "x,y" text.
	operator String() const;

	// Rotation by p_rot radians with origin p_pos.
	Matrix32(real_t p_rot, const Vector2 &p_pos);
	// The identity.
	Matrix32() {
		elements[0][0] = 1.0;
		elements[1][1] = 1.0;
	}
};

Vector2 Matrix32::basis_xform(const Vector2 &v) const {
	return Vector2(tdotx(v), tdoty(v));
}

Vector2 Matrix32::basis_xform_inv(const Vector2 &v) const {
	return Vector2(elements[0].dot(v), elements[1].dot(v));
}

Vector2 Matrix32::xform(const Vector2 &v) const {
	return Vector2(tdotx(v), tdoty(v)) + elements[2];
}

Vector2 Matrix32::xform_inv(const Vector2 &p_vec) const {
	Vector2 v = p_vec - elements[2];
	return Vector2(elements[0].dot(v), elements[1].dot(v));
}

#endif // VARLO_CORE_MATH_MATH_2D_H
