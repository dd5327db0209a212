/*************************************************************************/
/*  core_bind.cpp                                                        */
/*************************************************************************/
#include "core/bind/core_bind.h"

#include "core/math/geometry.h"
#include "core/object_type_db.h"

#include <cmath>
#include <string>
#include <vector>

// A singleton is cleared only by its own object, so destroying an older
// instance leaves a newer one in place.

_OS *_OS::singleton = nullptr;

_OS::_OS() {
	// The assignment is unconditional, so the instance built last is the one the pointer names.
	// With A built and then B, destroying B leaves null even while A lives: there is no falling
	// back to an earlier instance.
	singleton = this;
}

_OS::~_OS() {
	if (singleton == this)
		singleton = nullptr;
}

_Geometry *_Geometry::singleton = nullptr;

_Geometry::_Geometry() {
	singleton = this;
}

_Geometry::~_Geometry() {
	if (singleton == this)
		singleton = nullptr;
}

/* _Geometry ************************************************************/

static Array _planes_to_array(const DVector<Plane> &p_planes) {
	// The default constructor makes an unshared array, so a caller that copies the result gets a
	// body of its own, and changing one copy leaves the other as it was.
	Array planes;
	for (int i = 0; i < p_planes.size(); i++) {
		planes.push_back(p_planes[i]);
	}
	return planes;
}

Array _Geometry::build_box_planes(const Vector3 &p_extents) {
	return _planes_to_array(Geometry::build_box_planes(p_extents));
}

Array _Geometry::build_cylinder_planes(float p_radius, float p_height, int p_sides, int p_axis) {
	// Checked before the cast below: an axis outside 0 to 2 ends here with an empty array, so
	// Vector3::Axis is made only from 0, 1 or 2.
	ERR_FAIL_INDEX_V(p_axis, 3, Array());
	return _planes_to_array(Geometry::build_cylinder_planes(p_radius, p_height, p_sides, Vector3::Axis(p_axis)));
}

Array _Geometry::build_capsule_planes(float p_radius, float p_height, int p_sides, int p_lats, int p_axis) {
	ERR_FAIL_INDEX_V(p_axis, 3, Array());
	return _planes_to_array(Geometry::build_capsule_planes(p_radius, p_height, p_sides, p_lats, Vector3::Axis(p_axis)));
}

float _Geometry::segment_intersects_circle(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_circle_pos, float p_circle_radius) {
	return Geometry::segment_intersects_circle(p_from, p_to, p_circle_pos, p_circle_radius);
}

// Gives the meeting point as a Vector2, or NIL when there is none. The type carries the answer:
// segments that meet at the origin give Vector2(0, 0), which a caller must not take for a miss.
Variant _Geometry::segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b) {
	Vector2 result;
	if (Geometry::segment_intersects_segment_2d(p_from_a, p_to_a, p_from_b, p_to_b, &result)) {
		return result;
	}
	return Variant();
}

// The arguments go on by position, and the names pair up differently from the 3D method below:
// here p1 and q1 come first, there p1 and p2 do. Reordering either list to match the other would
// change which points are paired.
DVector<Vector2> _Geometry::get_closest_points_between_segments_2d(const Vector2 &p1, const Vector2 &q1, const Vector2 &p2, const Vector2 &q2) {
	Vector2 r1, r2;
	Geometry::get_closest_points_between_segments(p1, q1, p2, q2, r1, r2);
	DVector<Vector2> points;
	// The result holds two points, r1 at index 0 and r2 at index 1; callers tell them apart by
	// that order alone.
	points.push_back(r1);
	points.push_back(r2);
	return points;
}

DVector<Vector3> _Geometry::get_closest_points_between_segments(const Vector3 &p1, const Vector3 &p2, const Vector3 &q1, const Vector3 &q2) {
	Vector3 r1, r2;
	Geometry::get_closest_points_between_segments(p1, p2, q1, q2, r1, r2);
	DVector<Vector3> points;
	points.push_back(r1);
	points.push_back(r2);
	return points;
}

Vector3 _Geometry::get_closest_point_to_segment(const Vector3 &p_point, const Vector3 &p_a, const Vector3 &p_b) {
	// Geometry takes the segment as an array of two points, so the ends are packed in the order
	// p_a, p_b.
	Vector3 segment[2] = { p_a, p_b };
	return Geometry::get_closest_point_to_segment(p_point, segment);
}

// Sorts a direction into one of 26 numbers: 0 to 23 for three bands of eight sectors around Y, 24
// for the cap around +Y and 25 for the cap around -Y.
int _Geometry::get_uv84_normal_bit(const Vector3 &p_vector) {
	// The angle from +Y in steps of 45 degrees. A y outside -1..1 (a vector
	// that is not of unit length) is taken as the nearer pole rather than
	// fed to acos, so that lat stays 0 to 4.
	float y = p_vector.dot(Vector3(0, 1, 0));
	// The first test is negated because a comparison with NaN is false: written as y <= -1.0f it
	// would let NaN through to acos.
	y = !(y > -1.0f) ? -1.0f : (y > 1.0f ? 1.0f : y); // NaN too: the -Y cap
	// Adding 0.5 before floor rounds to the nearest step, so the +Y cap takes angles below 22.5
	// degrees. For y = 0 the angle is 90 degrees, 2 steps, and lat is 2.
	int lat = (int)lroundf((float)Math::floor(Math::acos((double)y) * 4.0 / Math_PI + 0.5));
	if (lat == 0) {
		return 24;
	}
	if (lat == 4) {
		return 25;
	}
	// Eight sectors around Y, sector 0 centred on -Z; 8 is the seam's 0.
	int lon = (int)lroundf((float)Math::floor((Math::atan2((double)p_vector.x, (double)p_vector.z) + Math_PI) * 8.0 / (Math_PI * 2.0) + 0.5));
	lon %= 8;
	if (lon < 0) {
		lon += 8; // only a NaN component gets here
	}
	// Here lat is 1 to 3, so the bands start at 0, 8 and 16 and stay clear of the caps' 24 and 25.
	// The direction (0, 0, 1) has lat 2 and lon 4, which gives 4 + 8 = 12.
	return lon + (lat - 1) * 8;
}

// Follows the convention of segment_intersects_segment_2d: the hit point as a Vector3, or NIL for
// a miss.
Variant _Geometry::ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2) {
	Vector3 hit;
	if (Geometry::ray_intersects_triangle(p_from, p_dir, p_v0, p_v1, p_v2, &hit)) {
		return hit;
	}
	return Variant();
}

Variant _Geometry::segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2) {
	Vector3 hit;
	if (Geometry::segment_intersects_triangle(p_from, p_to, p_v0, p_v1, p_v2, &hit)) {
		return hit;
	}
	return Variant();
}

// Builds the shared result of the three segment tests below: empty for a miss, otherwise the point
// at index 0 and the normal at index 1. The vectors are read only when p_hit is true, so a miss
// need not have filled them.
static DVector<Vector3> _hit_and_normal(bool p_hit, const Vector3 &p_point, const Vector3 &p_normal) {
	DVector<Vector3> r;
	if (p_hit) {
		r.push_back(p_point);
		r.push_back(p_normal);
	}
	return r;
}

DVector<Vector3> _Geometry::segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, float p_sphere_radius) {
	Vector3 point, normal;
	bool hit = Geometry::segment_intersects_sphere(p_from, p_to, p_sphere_pos, p_sphere_radius, &point, &normal);
	return _hit_and_normal(hit, point, normal);
}

// Height comes before radius here, while the plane builders above take radius first. Both are
// floats, so swapped arguments compile without complaint.
DVector<Vector3> _Geometry::segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, float p_height, float p_radius) {
	Vector3 point, normal;
	bool hit = Geometry::segment_intersects_cylinder(p_from, p_to, p_height, p_radius, &point, &normal);
	return _hit_and_normal(hit, point, normal);
}

DVector<Vector3> _Geometry::segment_intersects_convex(const Vector3 &p_from, const Vector3 &p_to, const Array &p_planes) {
	// The array holds Variants, but Geometry reads a contiguous run of Plane values, so each
	// element is converted into this local buffer, which lives until the call is done.
	std::vector<Plane> planes;
	planes.reserve(p_planes.size());
	for (int i = 0; i < p_planes.size(); i++) {
		planes.push_back(p_planes[i]);
	}
	Vector3 point, normal;
	bool hit = Geometry::segment_intersects_convex(p_from, p_to, planes.data(), (int)planes.size(), &point, &normal);
	return _hit_and_normal(hit, point, normal);
}

bool _Geometry::point_is_inside_triangle(const Vector2 &s, const Vector2 &a, const Vector2 &b, const Vector2 &c) const {
	return Geometry::is_point_in_triangle(s, a, b, c);
}

DVector<int> _Geometry::triangulate_polygon(const DVector<Vector2> &p_polygon) {
	// Geometry works on Vector, while the bound method takes and returns DVector, so the points
	// are copied in and the indices copied out, both in order. An empty index list comes back as
	// an empty DVector.
	Vector<Vector2> polygon;
	for (int i = 0; i < p_polygon.size(); i++) {
		polygon.push_back(p_polygon[i]);
	}
	Vector<int> indices = Geometry::triangulate_polygon(polygon);
	DVector<int> r;
	for (int i = 0; i < indices.size(); i++) {
		r.push_back(indices[i]);
	}
	return r;
}

// Takes sizes, not placed rectangles, and returns a dictionary with "points" and "size". One
// unusable size rejects the whole call with an empty dictionary, so callers should look for the
// keys before reading them.
Dictionary _Geometry::make_atlas(const DVector<Vector2> &p_rects) {
	Vector<Point2i> sizes;
	for (int i = 0; i < p_rects.size(); i++) {
		Vector2 r = p_rects[i];
		// Pixels, as ints: NaN, infinity or 1e30 is no size.
		ERR_FAIL_COND_V(!(r.x > -2147483648.0f && r.x < 2147483648.0f && r.y > -2147483648.0f && r.y < 2147483648.0f), Dictionary());
		// The range test has to come first, since converting a float that does not fit an int is
		// undefined. The cast drops the fraction: a width of 64.9 is packed as 64.
		sizes.push_back(Point2i((int)r.x, (int)r.y));
	}
	Vector<Point2i> positions;
	Size2i size(0, 0);
	// Fills both positions and size through references; they are turned back into Vector2 values
	// below for the dictionary.
	Geometry::make_atlas(sizes, positions, size);

	DVector<Vector2> points;
	for (int i = 0; i < positions.size(); i++) {
		points.push_back(Vector2(positions[i].x, positions[i].y));
	}
	Dictionary d;
	d["points"] = points;
	d["size"] = Vector2(size.x, size.y);
	return d;
}

void _Geometry::_bind_methods() {
	ObjectTypeDB::bind_method("build_box_planes", &_Geometry::build_box_planes);
	// The value after the method is the default of its last parameter, p_axis: a call that leaves
	// the axis out builds along Z. The C++ signature has no default of its own in this definition,
	// so callers by name rely on this one.
	ObjectTypeDB::bind_method("build_cylinder_planes", &_Geometry::build_cylinder_planes, Vector3::AXIS_Z);
	ObjectTypeDB::bind_method("build_capsule_planes", &_Geometry::build_capsule_planes, Vector3::AXIS_Z);
	ObjectTypeDB::bind_method("segment_intersects_circle", &_Geometry::segment_intersects_circle);
	ObjectTypeDB::bind_method("segment_intersects_segment_2d", &_Geometry::segment_intersects_segment_2d);
	ObjectTypeDB::bind_method("get_closest_points_between_segments_2d", &_Geometry::get_closest_points_between_segments_2d);
	ObjectTypeDB::bind_method("get_closest_points_between_segments", &_Geometry::get_closest_points_between_segments);
	ObjectTypeDB::bind_method("get_closest_point_to_segment", &_Geometry::get_closest_point_to_segment);
	ObjectTypeDB::bind_method("get_uv84_normal_bit", &_Geometry::get_uv84_normal_bit);
	ObjectTypeDB::bind_method("ray_intersects_triangle", &_Geometry::ray_intersects_triangle);
	ObjectTypeDB::bind_method("segment_intersects_triangle", &_Geometry::segment_intersects_triangle);
	ObjectTypeDB::bind_method("segment_intersects_sphere", &_Geometry::segment_intersects_sphere);
	ObjectTypeDB::bind_method("segment_intersects_cylinder", &_Geometry::segment_intersects_cylinder);
	ObjectTypeDB::bind_method("segment_intersects_convex", &_Geometry::segment_intersects_convex);
	ObjectTypeDB::bind_method("point_is_inside_triangle", &_Geometry::point_is_inside_triangle);
	ObjectTypeDB::bind_method("triangulate_polygon", &_Geometry::triangulate_polygon);
	ObjectTypeDB::bind_method("make_atlas", &_Geometry::make_atlas);
}
