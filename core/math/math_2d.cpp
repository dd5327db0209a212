/*************************************************************************/
/*  math_2d.cpp                                                          */
/*************************************************************************/
#include "core/math/math_2d.h"

#include "core/error_macros.h"
#include "core/math/segment_box_clip.h"
#include "core/ustring.h"

// ============================================================================
// Vector2
// ============================================================================

real_t Vector2::atan2() const {
	// x is passed as the y term: angles are measured from +y toward +x.
	return (real_t)Math::atan2(x, y);
}

// The differences, squares and sum are float; Math::sqrt takes the root in double before it is
// narrowed. For comparing distances, distance_squared_to gives the same ordering without the root.
real_t Vector2::distance_to(const Vector2 &p_vector2) const {
	return (real_t)Math::sqrt((x - p_vector2.x) * (x - p_vector2.x) + (y - p_vector2.y) * (y - p_vector2.y));
}

real_t Vector2::distance_squared_to(const Vector2 &p_vector2) const {
	return (x - p_vector2.x) * (x - p_vector2.x) + (y - p_vector2.y) * (y - p_vector2.y);
}

// The tangent (y, -x) is this vector a quarter turn further in the positive direction, so its dot
// product is the sine term and the plain dot the cosine term, both scaled by the two lengths,
// which atan2 cancels. From (0, 1) to (1, 0) the terms are 1 and 0, giving +π/2.
real_t Vector2::angle_to(const Vector2 &p_vector2) const {
	return (real_t)Math::atan2(tangent().dot(p_vector2), dot(p_vector2));
}

// The difference is passed with x as the y term, the same swap as in atan2(), so the result
// follows the 2D angle convention: the point (1, 0) seen from (0, 0) gives π/2.
real_t Vector2::angle_to_point(const Vector2 &p_vector2) const {
	return (real_t)Math::atan2(x - p_vector2.x, y - p_vector2.y);
}

void Vector2::set_rotation(real_t p_radians) {
	x = (real_t)Math::sin(p_radians);
	y = (real_t)Math::cos(p_radians);
}

// Goes through the angle and back: a unit vector is built at the new angle, then stretched to the
// old length. The zero vector stays zero because its length is 0. The trigonometry rounds, so even
// a turn by 0 need not return the same bits.
Vector2 Vector2::rotated(real_t p_by) const {
	Vector2 v;
	v.set_rotation(atan2() + p_by);
	v *= length();
	return v;
}

// The length of this vector cancels out, so it need not be a unit vector: with this = (2, 0) and
// p_vec = (3, 4) the quotient is 6 / 4 = 1.5 and the result (3, 0).
Vector2 Vector2::project(const Vector2 &p_vec) const {
	// The quotient first, in float; a zero vector gives NaN components.
	return *this * (p_vec.dot(*this) / dot(*this));
}

// dot(p_vec) - p_d is the signed distance from the line, which is then removed along the normal.
// With this = (0, 1), p_d = 2 and p_vec = (5, 7) the distance is 5 and the result (5, 2). A normal
// that is not of unit length would move the point by the wrong amount.
Vector2 Vector2::plane_project(real_t p_d, const Vector2 &p_vec) const {
	return p_vec - *this * (dot(p_vec) - p_d);
}

Vector2 Vector2::clamped(real_t p_len) const {
	real_t l = length();
	// Besides leaving short vectors bit for bit as they are, this keeps the zero vector away from
	// the division below for any p_len of 0 or more. (3, 4) clamped to 2 has l = 5 and is scaled
	// by 0.4 to (1.2, 1.6).
	if (l <= p_len)
		return *this;
	return *this * (p_len / l);
}

Vector2 Vector2::cubic_interpolate(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_t) const {
	const Vector2 &p0 = p_pre_a;
	const Vector2 &p1 = *this;
	const Vector2 &p2 = p_b;
	const Vector2 &p3 = p_post_b;

	// p_t is not clamped, so values outside 0..1 extrapolate the cubic. At t = 0 just 0.5 · 2 · p1
	// remains; at t = 1 the p0, p1 and p3 terms cancel and p2 remains. The outer points shape the
	// slopes at both ends.
	real_t t = p_t;
	real_t t2 = t * t;
	real_t t3 = t * t2;

	// Catmull-Rom, grouped left to right; results are compared bit for bit.
	return 0.5f * (((2.0f * p1 + (-p0 + p2) * t) + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2) + (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

Vector2 Vector2::floor() const {
	return Vector2((real_t)Math::floor(x), (real_t)Math::floor(y));
}

Vector2 Vector2::snapped(const Vector2 &p_by) const {
	return Vector2((real_t)Math::stepify(x, p_by.x), (real_t)Math::stepify(y, p_by.y));
}

// ============================================================================
// Rect2
// ============================================================================

Rect2 Rect2::clip(const Rect2 &p_rect) const {
	// Past this check the overlap is positive on both axes, so the subtractions below cannot be
	// handed disjoint ranges. Rectangles that share just an edge also return the empty Rect2().
	if (!intersects(p_rect))
		return Rect2();

	Rect2 new_rect = p_rect;
	new_rect.pos.x = MAX(p_rect.pos.x, pos.x);
	new_rect.pos.y = MAX(p_rect.pos.y, pos.y);

	Point2 p_rect_end = p_rect.pos + p_rect.size;
	Point2 end = pos + size;

	// The nearer end minus the later start: (0, 0, 10, 10) clipped by (6, 4, 10, 10) starts at (6,
	// 4) and has size (4, 6).
	new_rect.size.x = MIN(p_rect_end.x, end.x) - new_rect.pos.x;
	new_rect.size.y = MIN(p_rect_end.y, end.y) - new_rect.pos.y;
	return new_rect;
}

// Areas are not looked at, so an empty rectangle still contributes its position: Rect2() merged
// with (5, 5, 1, 1) gives (0, 0, 6, 6).
Rect2 Rect2::merge(const Rect2 &p_rect) const {
	Rect2 new_rect;
	new_rect.pos.x = MIN(p_rect.pos.x, pos.x);
	new_rect.pos.y = MIN(p_rect.pos.y, pos.y);

	// Until the subtraction below, size holds the far corner and not an extent.
	new_rect.size.x = MAX(p_rect.pos.x + p_rect.size.x, pos.x + size.x);
	new_rect.size.y = MAX(p_rect.pos.y + p_rect.size.y, pos.y + size.y);

	new_rect.size = new_rect.size - new_rect.pos; // the end corner becomes a size
	return new_rect;
}

// The size grows by twice p_by because the start moves out by p_by as well, which keeps the centre
// in place. A negative p_by shrinks; beyond half the extent the size turns negative, as with 4
// grown by -3, which gives -2.
Rect2 Rect2::grow(real_t p_by) const {
	Rect2 g = *this;
	g.pos.x -= p_by;
	g.pos.y -= p_by;
	g.size.width += p_by + p_by;
	g.size.height += p_by + p_by;
	return g;
}

Rect2 Rect2::expand(const Vector2 &p_vector) const {
	Rect2 r = *this;
	r.expand_to(p_vector);
	return r;
}

// Works on the two corners, since moving pos alone would drag the far edge along. A point that
// becomes the new end lies on the exclusive edge: (0, 0, 2, 2) expanded to (5, 1) is (0, 0, 5, 2),
// and has_point((5, 1)) is still false.
void Rect2::expand_to(const Vector2 &p_vector) {
	Vector2 begin = pos;
	Vector2 end = pos + size;

	if (p_vector.x < begin.x)
		begin.x = p_vector.x;
	if (p_vector.y < begin.y)
		begin.y = p_vector.y;

	if (p_vector.x > end.x)
		end.x = p_vector.x;
	if (p_vector.y > end.y)
		end.y = p_vector.y;

	pos = begin;
	size = end - begin;
}

bool Rect2::intersects_segment(const Point2 &p_from, const Point2 &p_to, Point2 *r_pos, Point2 *r_normal) const {
	return segment_box_clip<Vector2, 2>(pos, size, p_from, p_to, r_pos, r_normal);
}

bool Rect2::intersects_transformed(const Matrix32 &p_xform, const Rect2 &p_rect) const {
	// The four corners of p_rect, placed by the transform.
	Point2 xf_points[4] = {
		p_xform.xform(p_rect.pos),
		p_xform.xform(Vector2(p_rect.pos.x + p_rect.size.x, p_rect.pos.y)),
		p_xform.xform(Vector2(p_rect.pos.x, p_rect.pos.y + p_rect.size.y)),
		p_xform.xform(Vector2(p_rect.pos.x + p_rect.size.x, p_rect.pos.y + p_rect.size.y)),
	};

	// Quick rejection: all corners beyond one edge of this rectangle. A corner
	// exactly on the edge does not pass.
	bool any_below = false, any_above = false, any_right = false, any_left = false;
	// Each flag may be set by a different corner, so four true flags do not prove an overlap. They
	// show merely that neither x nor y separates the two shapes, and the projections below decide
	// the rest.
	for (int i = 0; i < 4; i++) {
		any_below = any_below || xf_points[i].y > pos.y;
		any_above = any_above || xf_points[i].y < pos.y + size.y;
		any_right = any_right || xf_points[i].x > pos.x;
		any_left = any_left || xf_points[i].x < pos.x + size.x;
	}
	if (!any_below || !any_above || !any_right || !any_left)
		return false;

	// Separating axes: the transform's two (unnormalised) axes. This
	// rectangle's own axes were covered by the quick rejection.
	const Vector2 own_points[4] = {
		pos,
		Vector2(pos.x + size.x, pos.y),
		Vector2(pos.x, pos.y + size.y),
		Vector2(pos.x + size.x, pos.y + size.y),
	};
	// A diamond with corners (8, 13), (13, 8), (18, 13) and (13, 18) passes the quick rejection
	// against (0, 0, 10, 10), but along the diagonal (1, 1) this rectangle ends at 20 and the
	// diamond starts at 21. The axis length scales both intervals alike, so no normalisation is
	// needed.
	for (int a = 0; a < 2; a++) {
		const Vector2 &axis = p_xform.elements[a];

		real_t mina = axis.dot(own_points[0]);
		real_t maxa = mina;
		real_t minb = axis.dot(xf_points[0]);
		real_t maxb = minb;
		// Corner 0 has already seeded both ranges, so the loop starts at 1.
		for (int i = 1; i < 4; i++) {
			real_t da = axis.dot(own_points[i]);
			mina = MIN(da, mina);
			maxa = MAX(da, maxa);
			real_t db = axis.dot(xf_points[i]);
			minb = MIN(db, minb);
			maxb = MAX(db, maxb);
		}
		// Strict comparison: ranges that just meet on these axes do not separate the shapes,
		// unlike edge contact in the quick rejection.
		if (mina > maxb || minb > maxa)
			return false;
	}

	return true;
}

// ============================================================================
// Rect2i
// ============================================================================
// Ends are summed in 64 bits so that extreme positions and sizes compare
// correctly instead of overflowing int.

bool Rect2i::intersects(const Rect2i &p_rect) const {
	// The cast on the left operand makes the whole sum 64-bit. Strict comparisons let contact
	// count: (0, 0, 5, 5) and (5, 0, 5, 5) intersect, as 5 < 5 is false.
	if ((int64_t)pos.x > (int64_t)p_rect.pos.x + p_rect.size.x)
		return false;
	if ((int64_t)pos.x + size.x < (int64_t)p_rect.pos.x)
		return false;
	if ((int64_t)pos.y > (int64_t)p_rect.pos.y + p_rect.size.y)
		return false;
	if ((int64_t)pos.y + size.y < (int64_t)p_rect.pos.y)
		return false;
	return true;
}

Rect2i Rect2i::clip(const Rect2i &p_rect) const {
	if (!intersects(p_rect))
		return Rect2i();

	Rect2i new_rect = p_rect;
	new_rect.pos.x = MAX(p_rect.pos.x, pos.x);
	new_rect.pos.y = MAX(p_rect.pos.y, pos.y);

	// End corners in float, as the size is taken from a float difference.
	Point2 p_rect_end((real_t)((int64_t)p_rect.pos.x + p_rect.size.x), (real_t)((int64_t)p_rect.pos.y + p_rect.size.y));
	Point2 end((real_t)((int64_t)pos.x + size.x), (real_t)((int64_t)pos.y + size.y));

	// A float holds each integer exactly up to 2^24 in magnitude; beyond that, ends and starts are
	// rounded before the subtraction, so the size can differ from the integer difference.
	new_rect.size.x = (int)(MIN(p_rect_end.x, end.x) - (real_t)new_rect.pos.x);
	new_rect.size.y = (int)(MIN(p_rect_end.y, end.y) - (real_t)new_rect.pos.y);
	return new_rect;
}

// The point is compared as a float and not truncated first: -0.5 would become 0 and land inside a
// rectangle starting at 0.
bool Rect2i::has_point(const Point2 &p_point) const {
	if (p_point.x < pos.x)
		return false;
	if (p_point.y < pos.y)
		return false;
	if (p_point.x >= (real_t)((int64_t)pos.x + size.x))
		return false;
	if (p_point.y >= (real_t)((int64_t)pos.y + size.y))
		return false;
	return true;
}

// ============================================================================
// Matrix32
// ============================================================================

Matrix32::Matrix32(real_t p_rot, const Vector2 &p_pos) {
	elements[0] = Vector2();
	elements[1] = Vector2();
	set_rotation(p_rot);
	elements[2] = p_pos;
}

// Writes all four basis cells and leaves the origin alone. For π/2 the axes become about (0, -1)
// and (1, 0), so the direction (0, 1) maps to (1, 0), which is +y turned toward +x.
void Matrix32::set_rotation(real_t p_phi) {
	double cr = Math::cos(p_phi);
	double sr = Math::sin(p_phi);
	elements[0][0] = (real_t)cr;
	elements[0][1] = (real_t)-sr;
	elements[1][0] = (real_t)sr;
	elements[1][1] = (real_t)cr;
}

real_t Matrix32::get_rotation() const {
	// The y axis is (sin a, cos a): its x component is the y term.
	return (real_t)Math::atan2(elements[1].x, elements[1].y);
}

// Each axis is multiplied as a whole by its own factor, so a vector is scaled first and rotated
// afterwards. scale_basis differs: it multiplies the x and y components of both axes. The products
// are formed in double and narrowed once.
void Matrix32::set_rotation_and_scale(real_t p_phi, const Size2 &p_scale) {
	double cr = Math::cos(p_phi);
	double sr = Math::sin(p_phi);
	elements[0][0] = (real_t)(cr * p_scale.x);
	elements[0][1] = (real_t)(-sr * p_scale.x);
	elements[1][0] = (real_t)(sr * p_scale.y);
	elements[1][1] = (real_t)(cr * p_scale.y);
}

void Matrix32::rotate(real_t p_phi) {
	*this = *this * Matrix32(p_phi, Vector2());
}

Matrix32 Matrix32::rotated(real_t p_phi) const {
	Matrix32 copy = *this;
	copy.rotate(p_phi);
	return copy;
}

void Matrix32::invert() {
	SWAP(elements[0][1], elements[1][0]);
	// Must follow the swap, because basis_xform has to use the transposed basis. With axes (0,
	// -1), (1, 0) and origin (3, 0) the new origin is (0, -3), which the old transform maps to (0,
	// 0).
	elements[2] = basis_xform(-elements[2]);
}

Matrix32 Matrix32::inverse() const {
	Matrix32 inv = *this;
	inv.invert();
	return inv;
}

// The signed area spanned by the axes: negative for a reflected basis, zero when the axes are
// parallel or one of them is zero.
real_t Matrix32::basis_determinant() const {
	return elements[0].x * elements[1].y - elements[0].y * elements[1].x;
}

void Matrix32::affine_invert() {
	real_t det = basis_determinant();
	ERR_FAIL_COND(det==0);
	real_t idet = 1.0f / det;

	// The diagonal cells trade places and the other two change sign, all divided by the
	// determinant. Axes (2, 0), (0, 4) with origin (6, 8) have determinant 8 and become (0.5, 0),
	// (0, 0.25) with origin (-3, -2). The origin comes last because it needs the finished basis.
	SWAP(elements[0][0], elements[1][1]);
	elements[0] *= Vector2(idet, -idet);
	elements[1] *= Vector2(-idet, idet);

	elements[2] = basis_xform(-elements[2]);
}

Matrix32 Matrix32::affine_inverse() const {
	Matrix32 inv = *this;
	inv.affine_invert();
	return inv;
}

// Lengths are never negative, so a reflection does not show here; interpolate_with recovers it
// from the determinant's sign.
Size2 Matrix32::get_scale() const {
	return Size2(elements[0].length(), elements[1].length());
}

// The factors follow the parent's x and y, not the transform's own axes: axes (0, -1), (1, 0)
// scaled by (2, 1) become (0, -1), (2, 0), so get_scale() then reports (1, 2).
void Matrix32::scale(const Vector2 &p_scale) {
	elements[0] *= p_scale;
	elements[1] *= p_scale;
	elements[2] *= p_scale;
}

void Matrix32::scale_basis(const Vector2 &p_scale) {
	elements[0] *= p_scale;
	elements[1] *= p_scale;
}

void Matrix32::translate(real_t p_tx, real_t p_ty) {
	translate(Vector2(p_tx, p_ty));
}

void Matrix32::translate(const Vector2 &p_translation) {
	// The offset passes through the basis, so with axes of length 2 a step of (1, 0) moves the
	// origin by 2 units.
	elements[2] += basis_xform(p_translation);
}

Matrix32 Matrix32::scaled(const Vector2 &p_scale) const {
	Matrix32 copy = *this;
	copy.scale(p_scale);
	return copy;
}

Matrix32 Matrix32::basis_scaled(const Vector2 &p_scale) const {
	Matrix32 copy = *this;
	copy.scale_basis(p_scale);
	return copy;
}

Matrix32 Matrix32::translated(const Vector2 &p_offset) const {
	Matrix32 copy = *this;
	copy.translate(p_offset);
	return copy;
}

Matrix32 Matrix32::untranslated() const {
	Matrix32 copy = *this;
	copy.elements[2] = Vector2();
	return copy;
}

void Matrix32::orthonormalize() {
	// Gram-Schmidt on the columns.
	Vector2 x = elements[0];
	Vector2 y = elements[1];

	x.normalize();
	// The projection is right only with x already at unit length, hence the order. Axes (2, 0) and
	// (3, 4) become (1, 0) and (0, 1): x keeps its direction and y loses its share along x. A
	// reflected basis stays reflected.
	y = (y - x * (x.dot(y)));
	y.normalize();

	elements[0] = x;
	elements[1] = y;
}

Matrix32 Matrix32::orthonormalized() const {
	Matrix32 on = *this;
	on.orthonormalize();
	return on;
}

bool Matrix32::operator==(const Matrix32 &p_transform) const {
	for (int i = 0; i < 3; i++) {
		if (elements[i] != p_transform.elements[i])
			return false;
	}
	return true;
}

bool Matrix32::operator!=(const Matrix32 &p_transform) const {
	for (int i = 0; i < 3; i++) {
		if (elements[i] != p_transform.elements[i])
			return true;
	}
	return false;
}

void Matrix32::operator*=(const Matrix32 &p_transform) {
	// Everything from the old basis and origin.
	elements[2] = xform(p_transform.elements[2]);
	// Both products go to locals first, since writing elements[0] early would spoil the second
	// one. The origin can be replaced before them because basis_xform does not read it. This order
	// also lets a transform be multiplied by itself in place.
	Vector2 x_axis = basis_xform(p_transform.elements[0]);
	Vector2 y_axis = basis_xform(p_transform.elements[1]);
	elements[0] = x_axis;
	elements[1] = y_axis;
}

Matrix32 Matrix32::operator*(const Matrix32 &p_transform) const {
	Matrix32 t = *this;
	t *= p_transform;
	return t;
}

Matrix32 Matrix32::interpolate_with(const Matrix32 &p_transform, real_t p_c) const {
	// Decompose both into rotation, signed scale and origin, blend those and
	// rebuild. The rotation is read from the y axis (get_rotation); a
	// reflected basis (negative determinant) keeps its reflection as a
	// negative x scale, so it is not turned into a rotation by π.
	real_t r1 = get_rotation();
	real_t r2 = p_transform.get_rotation();

	Size2 s1 = get_scale();
	// If just one of the two transforms is reflected, the x scale changes sign during the blend
	// and passes through zero, where the basis is flat.
	if (basis_determinant() < 0)
		s1.x = -s1.x;
	Size2 s2 = p_transform.get_scale();
	if (p_transform.basis_determinant() < 0)
		s2.x = -s2.x;

	// Shorter arc: the difference wrapped into [-π, π).
	double delta = Math::fposmod((double)r2 - (double)r1 + Math_PI, 2.0 * Math_PI) - Math_PI;
	// With r1 = 3 and r2 = -3 the raw difference is -6, wrapped to about 0.283, so halfway gives
	// about 3.1416 and not 0. The sum may leave [-π, π), which sine and cosine do not mind.
	real_t rot = (real_t)(r1 + delta * p_c);

	Matrix32 res;
	// The basis is rebuilt from an angle and two lengths, so its axes are perpendicular; shear in
	// the inputs is not carried over.
	res.set_rotation_and_scale(rot, s1.linear_interpolate(s2, p_c));
	res.elements[2] = elements[2].linear_interpolate(p_transform.elements[2], p_c);
	return res;
}

Rect2 Matrix32::xform(const Rect2 &p_rect) const {
	Vector2 x = elements[0] * p_rect.size.x;
	Vector2 y = elements[1] * p_rect.size.y;
	Vector2 pos = xform(p_rect.pos);

	Rect2 new_rect;
	// The box must start at a real corner with zero size, otherwise the default (0, 0) would be
	// included in the bounds. With axes (0, -1), (1, 0) the rectangle (0, 0, 2, 1) gives (0, -2,
	// 1, 2).
	new_rect.pos = pos;
	new_rect.expand_to(pos + x);
	new_rect.expand_to(pos + y);
	new_rect.expand_to(pos + x + y);
	return new_rect;
}

// The mapping is by dot products with the axes, so it undoes xform just for orthonormal bases;
// with scale or shear, affine_inverse().xform(rect) is the real inverse.
Rect2 Matrix32::xform_inv(const Rect2 &p_rect) const {
	// Corners in the order pos, +y, +x+y, +x; the box starts at the first.
	// The order is part of the result: expand_to rebuilds the end as pos +
	// size, which can round, so another order may differ in the last bit.
	Vector2 ends[4] = {
		xform_inv(p_rect.pos),
		xform_inv(Vector2(p_rect.pos.x, p_rect.pos.y + p_rect.size.y)),
		xform_inv(Vector2(p_rect.pos.x + p_rect.size.x, p_rect.pos.y + p_rect.size.y)),
		xform_inv(Vector2(p_rect.pos.x + p_rect.size.x, p_rect.pos.y))
	};

	Rect2 new_rect;
	new_rect.pos = ends[0];
	new_rect.expand_to(ends[1]);
	new_rect.expand_to(ends[2]);
	new_rect.expand_to(ends[3]);
	return new_rect;
}

// ============================================================================
// Text forms
// ============================================================================

Vector2::operator String() const {
	return String::num(x) + "," + String::num(y);
}

Rect2::operator String() const {
	return String(pos) + "," + String(size);
}

Matrix32::operator String() const {
	// Vectors are separated by a comma and a space, components within a vector by a bare comma, so
	// the two levels can be told apart.
	return String(elements[0]) + ", " + String(elements[1]) + ", " + String(elements[2]);
}
