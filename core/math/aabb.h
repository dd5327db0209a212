/*************************************************************************/
/*  aabb.h                                                               */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_AABB_H
#define VARLO_CORE_MATH_AABB_H

// Axis-aligned box: pos is the minimum corner, size the extent per axis, the
// end is pos + size. Sizes are expected non-negative; nothing enforces it and
// every query is defined by its formula for any input.
//
// The boundary conventions are part of the contract that culling, broad phase
// and picking rely on: has_point counts the faces as inside, intersects does
// not count touching boxes, encloses compares the end strictly.
//
// Corner k (0..7): x = pos.x (+ size.x when bit 2 is set), y likewise with
// bit 1, z with bit 0. Corner 0 is pos, corner 7 the end, corner 1 differs
// from 0 in z only, corner 4 in x only.

#include "core/math/plane.h"
#include "core/math/vector3.h"

class String;

class AABB {
public:
	Vector3 pos;
	Vector3 size;

	// The volume (size.x · size.y) · size.z; negative for an inverted box.
	inline real_t get_area() const { return (size.x * size.y) * size.z; }
	// Any size component <= 1e-5.
	inline bool has_no_area() const {
		return (size.x <= 1e-5 || size.y <= 1e-5 || size.z <= 1e-5);
	}
	// All size components <= 1e-5.
	inline bool has_no_surface() const {
		return (size.x <= 1e-5 && size.y <= 1e-5 && size.z <= 1e-5);
	}

	inline const Vector3 &get_pos() const { return pos; }
	inline void set_pos(const Vector3 &p_pos) { pos = p_pos; }
	inline const Vector3 &get_size() const { return size; }
	inline void set_size(const Vector3 &p_size) { size = p_size; }

	// Exact comparison of pos and size.
	bool operator==(const AABB &p_rval) const;
	bool operator!=(const AABB &p_rval) const;

	// Overlap with positive volume: boxes that only touch do not intersect.
	inline bool intersects(const AABB &p_aabb) const;
	// On every axis start <= other start and end > other end (strict).
	inline bool encloses(const AABB &p_aabb) const;

	// Smallest box holding both; the zero box is not treated as empty.
	AABB merge(const AABB &p_with) const;
	void merge_with(const AABB &p_aabb);
	// The common part; AABB() when the boxes are apart on some axis. Boxes
	// touching along a face give a box of zero thickness there.
	AABB intersection(const AABB &p_aabb) const;
	// Slab test of the segment from → to. r_clip gets the entry point (from
	// itself when it starts inside), r_normal the outward normal of the entry
	// face ((0, 0, 0) when it starts inside). Both outputs are optional.
	bool intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_clip = nullptr, Vector3 *r_normal = nullptr) const;
	// Slab test of the ray from + dir·t, t >= 0. r_clip gets the entry point
	// (from when the ray starts inside), r_normal the outward normal of the
	// entry face ((0, 0, 0) when the ray starts inside). Both optional.
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_clip = nullptr, Vector3 *r_normal = nullptr) const;

	// Corners strictly over the plane and corners not over it both exist.
	bool intersects_plane(const Plane &p_plane) const;
	// Conservative test against the region over none of the (outward) planes.
	bool intersects_convex_shape(const Plane *p_plane, int p_plane_count) const;

	// Inside or on a face.
	inline bool has_point(const Vector3 &p_point) const;
	// The corner lying furthest along p_normal (a zero component picks the
	// low side), the support point a convex search walks towards.
	inline Vector3 get_support(const Vector3 &p_normal) const;

	// Unit vector, index or extent of the largest size component; ties keep
	// the earlier axis.
	Vector3 get_longest_axis() const;
	int get_longest_axis_index() const;
	inline real_t get_longest_axis_size() const;

	// Same for the smallest size component.
	Vector3 get_shortest_axis() const;
	int get_shortest_axis_index() const;
	inline real_t get_shortest_axis_size() const;

	// pos -= (by, by, by); size += 2·by (doubled in double).
	inline AABB grow(real_t p_by) const;
	inline void grow_by(real_t p_amount);

	// The two corners of edge 0..11 (0..3 round the lower-y face, 4..7 round
	// the upper-y face, 8..11 along y); a bad index reports and writes nothing.
	void get_edge(int p_edge, Vector3 &r_from, Vector3 &r_to) const;
	// Corner 0..7; a bad index reports and returns (0, 0, 0).
	Vector3 get_endpoint(int p_point) const;

	// Grows to contain p_vector.
	AABB expand(const Vector3 &p_vector) const;
	// Signed distances of the box's nearest and furthest points along the
	// plane's normal, measured from the plane.
	void project_range_in_plane(const Plane &p_plane, real_t &r_min, real_t &r_max) const;
	inline void expand_to(const Vector3 &p_vector);

	// Text of pos, " - ", text of size.
	operator String() const;

	inline AABB() {}
	inline AABB(const Vector3 &p_pos, const Vector3 &p_size) :
			pos(p_pos),
			size(p_size) {}
};

// ---- Inline bodies ---------------------------------------------------------

bool AABB::intersects(const AABB &p_aabb) const {
	// Early outs: for scattered boxes the first tests usually decide, and
	// the branches predict better than a combined branch-free test.
	if (pos.x >= (p_aabb.pos.x + p_aabb.size.x))
		return false;
	if ((pos.x + size.x) <= p_aabb.pos.x)
		return false;
	if (pos.y >= (p_aabb.pos.y + p_aabb.size.y))
		return false;
	if ((pos.y + size.y) <= p_aabb.pos.y)
		return false;
	if (pos.z >= (p_aabb.pos.z + p_aabb.size.z))
		return false;
	if ((pos.z + size.z) <= p_aabb.pos.z)
		return false;
	return true;
}

bool AABB::encloses(const AABB &p_aabb) const {
	Vector3 src_min = pos;
	Vector3 src_max = pos + size;
	Vector3 dst_min = p_aabb.pos;
	Vector3 dst_max = p_aabb.pos + p_aabb.size;

	return ((src_min.x <= dst_min.x) &&
			(src_max.x > dst_max.x) &&
			(src_min.y <= dst_min.y) &&
			(src_max.y > dst_max.y) &&
			(src_min.z <= dst_min.z) &&
			(src_max.z > dst_max.z));
}

Vector3 AABB::get_support(const Vector3 &p_normal) const {
	Vector3 half_extents = size * 0.5f;
	Vector3 ofs = pos + half_extents;

	return Vector3(
				   (p_normal.x > 0) ? half_extents.x : -half_extents.x,
				   (p_normal.y > 0) ? half_extents.y : -half_extents.y,
				   (p_normal.z > 0) ? half_extents.z : -half_extents.z) +
			ofs;
}

bool AABB::has_point(const Vector3 &p_point) const {
	if (p_point.x < pos.x)
		return false;
	if (p_point.y < pos.y)
		return false;
	if (p_point.z < pos.z)
		return false;
	if (p_point.x > pos.x + size.x)
		return false;
	if (p_point.y > pos.y + size.y)
		return false;
	if (p_point.z > pos.z + size.z)
		return false;
	return true;
}

void AABB::expand_to(const Vector3 &p_vector) {
	Vector3 begin = pos;
	Vector3 end = pos + size;

	if (p_vector.x < begin.x)
		begin.x = p_vector.x;
	if (p_vector.y < begin.y)
		begin.y = p_vector.y;
	if (p_vector.z < begin.z)
		begin.z = p_vector.z;

	if (p_vector.x > end.x)
		end.x = p_vector.x;
	if (p_vector.y > end.y)
		end.y = p_vector.y;
	if (p_vector.z > end.z)
		end.z = p_vector.z;

	pos = begin;
	size = end - begin;
}

real_t AABB::get_longest_axis_size() const {
	real_t max_size = size.x;
	if (size.y > max_size)
		max_size = size.y;
	if (size.z > max_size)
		max_size = size.z;
	return max_size;
}

real_t AABB::get_shortest_axis_size() const {
	real_t min_size = size.x;
	if (size.y < min_size)
		min_size = size.y;
	if (size.z < min_size)
		min_size = size.z;
	return min_size;
}

void AABB::grow_by(real_t p_amount) {
	pos -= Vector3(p_amount, p_amount, p_amount);
	// The doubled amount is added in double and rounded once.
	size.x += 2.0 * p_amount;
	size.y += 2.0 * p_amount;
	size.z += 2.0 * p_amount;
}

AABB AABB::grow(real_t p_by) const {
	AABB aabb = *this;
	aabb.grow_by(p_by);
	return aabb;
}

#endif // VARLO_CORE_MATH_AABB_H
