/*************************************************************************/
/*  geometry.h                                                           */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_GEOMETRY_H
#define VARLO_CORE_MATH_GEOMETRY_H

// Geometry algorithms shared by the 2D and 3D subsystems, as static
// functions of one state-less class: closest points, segment and ray tests
// against triangles, spheres, cylinders, circles and convex plane sets,
// convex meshes built from planes, and the plane sets of simple shapes.
//
// Tolerances: geometric comparisons use 1e-5 held as a double; only the
// closest-point-to-segment functions treat segments shorter than 1e-10 as
// points. Square roots are taken in double and stored as real_t.
//
// Triangle tests (Möller–Trumbore): two-sided, so neither face is culled;
// points on the triangle's edges count as hits; a determinant strictly
// between -1e-5 and 1e-5 (the direction nearly in the triangle's plane) is no
// hit; hits need a parameter t > 1e-5 along the direction.

#include "core/dvector.h"
#include "core/math/face3.h"
#include "core/math/math_2d.h"
#include "core/math/plane.h"
#include "core/math/triangulate.h"
#include "core/math/vector3.h"
#include "core/vector.h"

class Geometry {
public:
	// ---- Polygons ------------------------------------------------------------

	// Index triples of the ear-clipped simple polygon; empty on failure
	// (triangles found before a failure are dropped).
	static Vector<int> triangulate_polygon(const Vector<Vector2> &p_polygon) {
		Vector<int> triangles;
		if (!Triangulate::triangulate(p_polygon, triangles))
			return Vector<int>();
		return triangles;
	}

	// Splits a polygon into convex pieces through the installed hook; empty
	// when no hook is set.
	static Vector<Vector<Vector2> > (*_decompose_func)(const Vector<Vector2> &p_polygon);
	static Vector<Vector<Vector2> > decompose_polygon(const Vector<Vector2> &p_polygon) {
		if (_decompose_func)
			return _decompose_func(p_polygon);
		return Vector<Vector<Vector2> >();
	}

	// ---- Closest points ----------------------------------------------------

	// Closest points c1 (on p1→q1) and c2 (on p2→q2) of two 2D segments;
	// returns their distance. Segments with squared length <= 1e-5 are points.
	static real_t get_closest_points_between_segments(const Vector2 &p1, const Vector2 &q1, const Vector2 &p2, const Vector2 &q2, Vector2 &c1, Vector2 &c2);

	// Closest points c1 (on p1→p2) and c2 (on q1→q2) of two 3D segments,
	// including parallel and zero-length segments.
	static void get_closest_points_between_segments(const Vector3 &p1, const Vector3 &p2, const Vector3 &q1, const Vector3 &q2, Vector3 &c1, Vector3 &c2);

	// Closest point to p_point on the segment p_segment[0]→p_segment[1].
	static Vector2 get_closest_point_to_segment_2d(const Vector2 &p_point, const Vector2 *p_segment);
	// Projection of p_point onto the segment's infinite line.
	static Vector2 get_closest_point_to_segment_uncapped_2d(const Vector2 &p_point, const Vector2 *p_segment);
	static Vector3 get_closest_point_to_segment(const Vector3 &p_point, const Vector3 *p_segment);
	static Vector3 get_closest_point_to_segment_uncapped(const Vector3 &p_point, const Vector3 *p_segment);

	// ---- 2D tests ----------------------------------------------------------

	// Whether segment B crosses segment A; r_result (optional) gets the
	// crossing. Collinear segments never cross.
	static bool segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b, Vector2 *r_result);

	// Point s strictly inside the triangle a, b, c (either winding).
	static bool is_point_in_triangle(const Vector2 &s, const Vector2 &a, const Vector2 &b, const Vector2 &c);

	// Segment parameter (0..1) where the segment enters the circle, or -1.
	static real_t segment_intersects_circle(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_circle_pos, real_t p_circle_radius);

	// ---- 3D tests ----------------------------------------------------------

	// The ray p_from + p_dir·t (t > 1e-5; p_dir need not be unit length)
	// against the triangle p_v0, p_v1, p_v2. On a hit r_res (optional) gets
	// the point.
	static bool ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res = nullptr);

	// The segment p_from → p_to (1e-5 < t <= 1 along p_to - p_from) against
	// the triangle. On a hit r_res (optional) gets the point.
	static bool segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res = nullptr);

	// Where the segment enters the sphere; a segment starting inside misses.
	static bool segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, real_t p_sphere_radius, Vector3 *r_res = nullptr, Vector3 *r_norm = nullptr);

	// Where the segment enters the capped cylinder on the Z axis, centred at
	// the origin; a segment starting inside hits at its start.
	static bool segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, float p_height, float p_radius, Vector3 *r_res = nullptr, Vector3 *r_norm = nullptr);

	// Where the segment enters the region behind every plane (normal·p - d
	// <= 0); a segment starting inside misses.
	static bool segment_intersects_convex(const Vector3 &p_from, const Vector3 &p_to, const Plane *p_planes, int p_plane_count, Vector3 *p_res, Vector3 *p_norm);

	// ---- Convex meshes -----------------------------------------------------

	// A convex polyhedron as polygons. Face corners run clockwise seen from
	// outside (the side the plane's normal points to); each undirected edge
	// is listed once; vertices may hold positions no face uses.
	struct MeshData {
		struct Face {
			Plane plane;
			Vector<int> indices;
		};

		struct Edge {
			int a, b;
		};

		Vector<Face> faces;
		Vector<Edge> edges;
		Vector<Vector3> vertices;

		// Renumbers vertices by first use (faces, then edges) and drops the
		// positions nothing refers to.
		void optimize_vertices();
	};

	// The polyhedron enclosed by outward planes (normal·p - d <= 0 inside).
	static MeshData build_convex_mesh(const DVector<Plane> &p_planes);

	// ---- Plane sets of convex shapes, centred at the origin, outward -------

	static DVector<Plane> build_box_planes(const Vector3 &p_extents);
	static DVector<Plane> build_cylinder_planes(float p_radius, float p_height, int p_sides, Vector3::Axis p_axis = Vector3::AXIS_Z);
	// Each pole plane appears once: p_lons·(1 + 2·(p_lats - 1)) + 2 planes
	// when p_lons and p_lats are positive, p_lons when p_lats is 0.
	static DVector<Plane> build_sphere_planes(float p_radius, int p_lats, int p_lons, Vector3::Axis p_axis = Vector3::AXIS_Z);
	// As the sphere, the hemispheres moved ±p_height/2 along the axis.
	static DVector<Plane> build_capsule_planes(float p_radius, float p_height, int p_sides, int p_lats, Vector3::Axis p_axis = Vector3::AXIS_Z);

	// ---- Triangle soups ----------------------------------------------------

	// Splits a soup into its closed objects: faces linked across shared edges
	// (same edge, opposite direction), grouped by connectivity. Faces with an
	// open edge are never output. Objects come in the order of their first
	// face, faces in input order. An edge shared by more than two faces gives
	// an empty result.
	static DVector<DVector<Face3> > separate_objects(DVector<Face3> p_array);

	// A coarse closed shell around a soup: its bounds cut into at most
	// 20×20×20 cells, the touched cells solid, the empty cells connected to
	// the border exterior, two triangles per side between a non-exterior cell
	// and the exterior. p_error (optional) gets one cell's diagonal.
	static DVector<Face3> wrap_geometry(DVector<Face3> p_array, float *p_error = nullptr);

	// ---- Atlas packing -----------------------------------------------------

	// Packs rectangles (width in x, height in y) into one atlas: r_result
	// gets each rectangle's top-left position, r_size the atlas size as
	// packed. Of the power-of-two widths 1..4096 not narrower than the widest
	// rectangle, the packing closest to square (sides raised to powers of
	// two) wins, the narrower on a tie. Empty input, negative sizes, a
	// rectangle wider than 4096 or an all-flat set report and change nothing.
	static void make_atlas(const Vector<Point2i> &p_rects, Vector<Point2i> &r_result, Size2i &r_size);
};

#endif // VARLO_CORE_MATH_GEOMETRY_H
