/*************************************************************************/
/*  curve.h                                                              */
/*************************************************************************/
// Curve2D: a piecewise cubic Bezier curve in the plane, the path that the 2D
// path nodes follow and draw. Curve3D (below) is the same curve in space,
// its points carrying a tilt that is baked along with the positions; both
// share the baking, sampling and tessellation code in curve.cpp.
//
// Each point has a position and two handles relative to it; segment i joins
// point i to point i + 1 through the handles out(i) and in(i + 1). Three
// kinds of question are answered: a segment at a curve parameter
// (interpolate), a place by distance along the curve (interpolate_baked,
// served from a cache of points one bake interval apart, rebuilt lazily on
// the first query after a change), and an adaptive polyline (tesselate).
//
// The points are stored as the one property "_data" (a dictionary holding a
// Vector2Array of in, out, pos triplets); the interval as "bake_interval".
// Main thread only: queries rebuild the cache without a lock.
#ifndef VARLO_SCENE_RESOURCES_CURVE_H
#define VARLO_SCENE_RESOURCES_CURVE_H

#include "core/dictionary.h"
#include "core/dvector.h"
#include "core/resource.h"

/// A 2D Bezier curve with a distance cache.
class Curve2D : public Resource {
	OBJ_TYPE(Curve2D, Resource);

public:
	/// One control point: handles relative to pos.
	struct Point {
		Vector2 in;
		Vector2 out;
		Vector2 pos;
	};

private:
	Vector<Point> points;

	// The cache is rebuilt inside otherwise read-only queries.
	mutable bool baked_cache_dirty = false;
	mutable DVector<Vector2> baked_point_cache;
	mutable float baked_max_ofs = 0;

	float bake_interval = 5.0;

	void _bake() const;
	// Marks the cache stale and tells the users of the resource.
	void _changed();

protected:
	static void _bind_methods();

public:
	/// Number of points.
	int get_point_count() const;
	/// Inserts at p_atpos when 0 <= p_atpos < count, else appends.
	void add_point(const Vector2 &p_pos, const Vector2 &p_in = Vector2(), const Vector2 &p_out = Vector2(), int p_atpos = -1);
	/// Moves one point.
	void set_point_pos(int p_index, const Vector2 &p_pos);
	/// The position of one point; (0, 0) after a report when out of range.
	Vector2 get_point_pos(int p_index) const;
	/// Sets the handle towards the previous point.
	void set_point_in(int p_index, const Vector2 &p_in);
	/// The handle towards the previous point.
	Vector2 get_point_in(int p_index) const;
	/// Sets the handle towards the next point.
	void set_point_out(int p_index, const Vector2 &p_out);
	/// The handle towards the next point.
	Vector2 get_point_out(int p_index) const;
	/// Removes one point; later points move down.
	void remove_point(int p_index);

	/// Segment p_index at parameter p_offset (not clamped); the first or last
	/// point for an index before or past the segments.
	Vector2 interpolate(int p_index, float p_offset) const;
	/// The integer part picks the segment, the fraction is the parameter;
	/// clamped to 0 .. point count.
	Vector2 interpolatef(real_t p_findex) const;

	/// Distance between baked points. Values that are not finite and above
	/// zero are refused: baking steps and divides by it.
	void set_bake_interval(float p_tolerance);
	/// The bake interval.
	float get_bake_interval() const;

	/// The length of the baked polyline; 0 for fewer than two points.
	float get_baked_length() const;
	/// The place p_offset along the baked curve, clamped to its ends.
	Vector2 interpolate_baked(float p_offset, bool p_cubic = false) const;
	/// The baked points (a shared copy of the cache).
	DVector<Vector2> get_baked_points() const;

	/// A polyline subdividing each segment where it bends more than
	/// p_tolerance degrees, examining up to p_max_stages levels.
	DVector<Vector2> tesselate(int p_max_stages = 5, float p_tolerance = 4) const;

	/// {"points": Vector2Array of in, out, pos per point}.
	Dictionary _get_data() const;
	/// Replaces the points from a dictionary as _get_data gives it.
	void _set_data(const Dictionary &p_data);

	Curve2D();
};

/// A 3D Bezier curve with a tilt per point and a distance cache.
///
/// The tilt (radians) is baked beside every baked position, linear in the
/// curve parameter within a segment; the 3D path follower turns its frame by
/// it. Stored as "_data" = {"points": Vector3Array of in, out, pos triplets,
/// "tilts": RealArray, one per point}.
class Curve3D : public Resource {
	OBJ_TYPE(Curve3D, Resource);

public:
	/// One control point: handles relative to pos, and the tilt there.
	struct Point {
		Vector3 in;
		Vector3 out;
		Vector3 pos;
		float tilt = 0;
	};

private:
	Vector<Point> points;

	// Both caches are rebuilt together inside otherwise read-only queries;
	// entry k of one and of the other describe the same place.
	mutable bool baked_cache_dirty = false;
	mutable DVector<Vector3> baked_point_cache;
	mutable DVector<float> baked_tilt_cache;
	mutable float baked_max_ofs = 0;

	float bake_interval = 0.2;

	void _bake() const;
	void _changed();

protected:
	static void _bind_methods();

public:
	/// Number of points.
	int get_point_count() const;
	/// Inserts at p_atpos when 0 <= p_atpos < count, else appends; tilt 0.
	void add_point(const Vector3 &p_pos, const Vector3 &p_in = Vector3(), const Vector3 &p_out = Vector3(), int p_atpos = -1);
	/// Moves one point.
	void set_point_pos(int p_index, const Vector3 &p_pos);
	/// The position of one point; (0, 0, 0) after a report when out of range.
	Vector3 get_point_pos(int p_index) const;
	/// Sets the tilt of one point, radians.
	void set_point_tilt(int p_index, float p_tilt);
	/// The tilt of one point; 0 after a report when out of range.
	float get_point_tilt(int p_index) const;
	/// Sets the handle towards the previous point.
	void set_point_in(int p_index, const Vector3 &p_in);
	/// The handle towards the previous point.
	Vector3 get_point_in(int p_index) const;
	/// Sets the handle towards the next point.
	void set_point_out(int p_index, const Vector3 &p_out);
	/// The handle towards the next point.
	Vector3 get_point_out(int p_index) const;
	/// Removes one point; later points move down.
	void remove_point(int p_index);

	/// Segment p_index at parameter p_offset, as Curve2D::interpolate.
	Vector3 interpolate(int p_index, float p_offset) const;
	/// As Curve2D::interpolatef.
	Vector3 interpolatef(real_t p_findex) const;

	/// Distance between baked points; refused unless finite and above zero.
	void set_bake_interval(float p_tolerance);
	/// The bake interval.
	float get_bake_interval() const;

	/// The length of the baked polyline; 0 for fewer than two points.
	float get_baked_length() const;
	/// The place p_offset along the baked curve, clamped to its ends.
	Vector3 interpolate_baked(float p_offset, bool p_cubic = false) const;
	/// The tilt p_offset along the baked curve (linear only), clamped.
	float interpolate_baked_tilt(float p_offset) const;
	/// The baked points (a shared copy of the cache).
	DVector<Vector3> get_baked_points() const;
	/// The baked tilts, one per baked point.
	DVector<float> get_baked_tilts() const;

	/// As Curve2D::tesselate; tilts play no part.
	DVector<Vector3> tesselate(int p_max_stages = 5, float p_tolerance = 4) const;

	/// {"points": in, out, pos per point, "tilts": one per point}.
	Dictionary _get_data() const;
	/// Replaces the points from a dictionary as _get_data gives it.
	void _set_data(const Dictionary &p_data);

	Curve3D();
};

#endif // VARLO_SCENE_RESOURCES_CURVE_H
