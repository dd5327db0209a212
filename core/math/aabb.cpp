/*************************************************************************/
/*  aabb.cpp                                                             */
/*************************************************************************/
#include "core/math/aabb.h"

#include "core/error_macros.h"
#include "core/math/segment_box_clip.h"
#include "core/ustring.h"

// Implements the larger operations of an axis-aligned box: merging, overlap, segment, ray and
// plane tests, and lookup of axes, corners and edges. Work that compares boxes first turns the
// stored corner and extent into minimum and maximum corners, then turns the result back into
// corner and extent. The plane tests mostly use the centre and half extents instead, which spares
// visiting all eight corners. Queries are const and keep no state between calls; merge_with
// changes the box in place, while merge and expand work on a copy.
bool AABB::operator==(const AABB &p_rval) const {
	return ((pos == p_rval.pos) && (size == p_rval.size));
}

bool AABB::operator!=(const AABB &p_rval) const {
	return ((pos != p_rval.pos) || (size != p_rval.size));
}

// ---- Merging and growing ----------------------------------------------------

void AABB::merge_with(const AABB &p_aabb) {
	// All four corners are copied before pos and size are written, so passing the box itself as
	// the argument is fine. Extents cannot be merged directly: on one axis, pos 0 size 2 with pos
	// 5 size 1 gives min 0, max 6, hence size 6.
	Vector3 beg_1 = pos;
	Vector3 beg_2 = p_aabb.pos;
	Vector3 end_1 = pos + size;
	Vector3 end_2 = p_aabb.pos + p_aabb.size;

	Vector3 min, max;
	min.x = (beg_1.x < beg_2.x) ? beg_1.x : beg_2.x;
	min.y = (beg_1.y < beg_2.y) ? beg_1.y : beg_2.y;
	min.z = (beg_1.z < beg_2.z) ? beg_1.z : beg_2.z;

	max.x = (end_1.x > end_2.x) ? end_1.x : end_2.x;
	max.y = (end_1.y > end_2.y) ? end_1.y : end_2.y;
	max.z = (end_1.z > end_2.z) ? end_1.z : end_2.z;

	pos = min;
	size = max - min;
}

AABB AABB::merge(const AABB &p_with) const {
	AABB aabb = *this;
	aabb.merge_with(p_with);
	return aabb;
}

AABB AABB::expand(const Vector3 &p_vector) const {
	AABB aabb = *this;
	// The size is recomputed as end minus begin, so rounding may alter it slightly even for a
	// point already inside.
	aabb.expand_to(p_vector);
	return aabb;
}

AABB AABB::intersection(const AABB &p_aabb) const {
	Vector3 src_min = pos;
	Vector3 src_max = pos + size;
	Vector3 dst_min = p_aabb.pos;
	Vector3 dst_max = p_aabb.pos + p_aabb.size;

	Vector3 min, max;
	for (int i = 0; i < 3; i++) {
		// Strict comparisons let touching boxes through: spans 0..2 and 2..3 give min 2 and max 2.
		// intersects() answers false for that same pair, so the two are not interchangeable.
		if (src_min[i] > dst_max[i] || src_max[i] < dst_min[i])
			return AABB();
		min[i] = (src_min[i] > dst_min[i]) ? src_min[i] : dst_min[i];
		max[i] = (src_max[i] < dst_max[i]) ? src_max[i] : dst_max[i];
	}

	return AABB(min, max - min);
}

// ---- Segment and ray ----------------------------------------------------------

bool AABB::intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_clip, Vector3 *r_normal) const {
	return segment_box_clip<Vector3, 3>(pos, size, p_from, p_to, r_clip, r_normal);
}

// Clips the ray's parameter range against one pair of faces per axis. near becomes the latest
// entry and far the earliest exit, both in multiples of p_dir, so they are distances only for a
// unit direction. With x faces at 0 and 2, from.x = -1 and dir.x = 2, the range is 0.5..1.5 and
// the entry normal is (-1, 0, 0).
bool AABB::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_clip, Vector3 *r_normal) const {
	Vector3 end = pos + size;
	real_t near = -1e20;
	real_t far = 1e20;
	int axis = 0;

	for (int i = 0; i < 3; i++) {
		// Handled apart because the divisions below would otherwise produce infinities or NaN.
		if (p_dir[i] == 0) {
			// Parallel to this slab: inside it or never.
			if ((p_from[i] < pos[i]) || (p_from[i] > end[i]))
				return false;
		} else {
			real_t t1 = (pos[i] - p_from[i]) / p_dir[i];
			real_t t2 = (end[i] - p_from[i]) / p_dir[i];
			// A negative direction meets the high face first; the swap keeps t1 as the entry.
			if (t1 > t2)
				SWAP(t1, t2);
			// Strict, so a ray entering exactly through an edge or corner reports the earliest
			// axis.
			if (t1 > near) {
				near = t1;
				axis = i;
			}
			if (t2 < far)
				far = t2;
			// Either the ray leaves one slab before entering another, or the box lies entirely
			// behind the start.
			if ((near > far) || (far < 0))
				return false;
		}
	}

	// Entry point and entry face like intersects_segment; a ray that starts
	// inside the box reports its start and no face.
	bool inside = near <= 0;
	if (r_clip)
		*r_clip = inside ? p_from : p_from + p_dir * near;
	if (r_normal) {
		Vector3 normal;
		if (!inside)
			normal[axis] = p_dir[axis] > 0 ? -1 : 1;
		*r_normal = normal;
	}

	return true;
}

// ---- Planes -------------------------------------------------------------------

bool AABB::intersects_plane(const Plane &p_plane) const {
	Vector3 points[8] = {
		Vector3(pos.x, pos.y, pos.z),
		Vector3(pos.x, pos.y, pos.z + size.z),
		Vector3(pos.x, pos.y + size.y, pos.z),
		Vector3(pos.x, pos.y + size.y, pos.z + size.z),
		Vector3(pos.x + size.x, pos.y, pos.z),
		Vector3(pos.x + size.x, pos.y, pos.z + size.z),
		Vector3(pos.x + size.x, pos.y + size.y, pos.z),
		Vector3(pos.x + size.x, pos.y + size.y, pos.z + size.z),
	};

	bool over = false;
	bool under = false;

	for (int i = 0; i < 8; i++) {
		// A corner exactly on the plane counts as under. A box resting on the plane from the over
		// side therefore intersects, while one touching it from the under side does not.
		if (p_plane.distance_to(points[i]) > 0)
			over = true;
		else
			under = true;
	}

	return under && over;
}

// Rejects only when a single plane has the whole box over it. A box just beyond an edge of the
// shape may straddle two planes and still return true, and so does an empty plane list.
bool AABB::intersects_convex_shape(const Plane *p_planes, int p_plane_count) const {
	Vector3 half_extents = size * 0.5f;
	Vector3 ofs = pos + half_extents;

	for (int i = 0; i < p_plane_count; i++) {
		const Plane &p = p_planes[i];
		// The corner deepest inside this plane; if even it is over, the box
		// lies wholly outside.
		Vector3 point(
				(p.normal.x > 0) ? -half_extents.x : half_extents.x,
				(p.normal.y > 0) ? -half_extents.y : half_extents.y,
				(p.normal.z > 0) ? -half_extents.z : half_extents.z);
		point += ofs;
		if (p.is_point_over(point))
			return false;
	}

	return true;
}

void AABB::project_range_in_plane(const Plane &p_plane, real_t &r_min, real_t &r_max) const {
	Vector3 half_extents = size * 0.5f;
	Vector3 center = pos + half_extents;

	// The absolute normal picks the corner offset with the greatest reach, giving half the width
	// of the box's projection. For normal (0, 1, 0), d = 1 and a box spanning 0..2, the centre
	// distance is 0 and the range -1..1.
	real_t length = p_plane.normal.abs().dot(half_extents);
	real_t distance = p_plane.distance_to(center);
	r_min = distance - length;
	r_max = distance + length;
}

// ---- Axes, edges, corners -------------------------------------------------------

Vector3 AABB::get_longest_axis() const {
	Vector3 axis(1, 0, 0);
	real_t max_size = size.x;

	if (size.y > max_size) {
		axis = Vector3(0, 1, 0);
		// Needed before the z test: with sizes (1, 3, 2), comparing z against the old value 1
		// would wrongly choose z.
		max_size = size.y;
	}
	if (size.z > max_size)
		axis = Vector3(0, 0, 1);

	return axis;
}

int AABB::get_longest_axis_index() const {
	int axis = 0;
	real_t max_size = size.x;

	if (size.y > max_size) {
		axis = 1;
		max_size = size.y;
	}
	if (size.z > max_size)
		axis = 2;

	return axis;
}

Vector3 AABB::get_shortest_axis() const {
	Vector3 axis(1, 0, 0);
	real_t min_size = size.x;

	if (size.y < min_size) {
		axis = Vector3(0, 1, 0);
		min_size = size.y;
	}
	if (size.z < min_size)
		axis = Vector3(0, 0, 1);

	return axis;
}

int AABB::get_shortest_axis_index() const {
	int axis = 0;
	real_t min_size = size.x;

	if (size.y < min_size) {
		axis = 1;
		min_size = size.y;
	}
	if (size.z < min_size)
		axis = 2;

	return axis;
}

// get_edge indexes corners by this numbering, so reordering the cases would break its table.
Vector3 AABB::get_endpoint(int p_point) const {
	switch (p_point) {
		case 0:
			return Vector3(pos.x, pos.y, pos.z);
		case 1:
			return Vector3(pos.x, pos.y, pos.z + size.z);
		case 2:
			return Vector3(pos.x, pos.y + size.y, pos.z);
		case 3:
			return Vector3(pos.x, pos.y + size.y, pos.z + size.z);
		case 4:
			return Vector3(pos.x + size.x, pos.y, pos.z);
		case 5:
			return Vector3(pos.x + size.x, pos.y, pos.z + size.z);
		case 6:
			return Vector3(pos.x + size.x, pos.y + size.y, pos.z);
		case 7:
			return Vector3(pos.x + size.x, pos.y + size.y, pos.z + size.z);
	}

	ERR_FAIL_V(Vector3());
}

void AABB::get_edge(int p_edge, Vector3 &r_from, Vector3 &r_to) const {
	// Must come before the table lookup, which has just 12 rows.
	ERR_FAIL_INDEX(p_edge, 12);

	// From and to corner of each edge.
	static const int edge_corners[12][2] = {
		{ 4, 0 }, { 5, 4 }, { 1, 5 }, { 0, 1 }, // round the face at the lower y
		{ 2, 6 }, { 6, 7 }, { 7, 3 }, { 3, 2 }, // round the face at the upper y
		{ 1, 3 }, { 0, 2 }, { 4, 6 }, { 5, 7 }, // along y
	};

	r_from = get_endpoint(edge_corners[p_edge][0]);
	r_to = get_endpoint(edge_corners[p_edge][1]);
}

AABB::operator String() const {
	// The second part is the extent, not the end corner.
	return String(pos) + " - " + String(size);
}
