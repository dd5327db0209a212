/*************************************************************************/
/*  collision_solver_2d_sat.h                                            */
/*************************************************************************/
// Separating-axis narrow phase for two convex 2D shapes (segment, circle,
// rectangle, capsule, convex polygon), each placed by a Matrix32, either one
// optionally swept along a motion and grown by a margin.
//
// Call flow of one query:
//   sat_2d_calculate_penetration      orders the pair by shape type, picks one
//     of 8 tables by (motion A, motion B, margins), calls the pair function
//   _collision_<A>_<B><castA, castB, withMargin>   (15 pairs x 8 instances)
//     SeparatorAxisTest2D: test_previous_axis, test_cast, the pair's own axes
//     (first separating axis returns), generate_contacts
//       _generate_contacts_from_supports   point-point, point-edge, edge-edge
//         _CollectorCallback2D::call        back in the caller's order
//
// Everything runs on the caller's stack and allocates nothing. The only state
// that outlives a query is the caller's separating-axis hint (sep_axis): it
// receives the axis that separated the shapes and is cleared when contacts
// were reported, so the next query of the same pair tests it first.

#ifndef VARLO_SERVERS_PHYSICS_2D_COLLISION_SOLVER_2D_SAT_H
#define VARLO_SERVERS_PHYSICS_2D_COLLISION_SOLVER_2D_SAT_H

#include "servers/physics_2d/collision_solver_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"

// The per-query record every result leaves through. Only `normal` is set on
// construction; the entry fills the rest before any pair function runs.
struct _CollectorCallback2D {
	CollisionSolver2DSW::CallbackResult callback; // null: only "do they overlap?"
	void *userdata;
	bool swap; // hand the two points to callback in exchanged order
	bool collided;
	// Best axis of the contacts being generated, pointing from the pair
	// function's shape B towards its shape A (negated when contact generation
	// exchanges the sides).
	Vector2 normal;
	Vector2 *sep_axis; // caller's hint; may be null; zero means none

	// Never called with a null callback: contact generation stops first.
	inline void call(const Vector2 &p_point_A, const Vector2 &p_point_B) {
		if (swap) {
			callback(p_point_B, p_point_A, userdata);
		} else {
			callback(p_point_A, p_point_B, userdata);
		}
	}

	_CollectorCallback2D() {}
};

// Turns one or two world support points per side into at most two contact
// pairs reported through p_collector, whose normal must already be set. A
// side without points reports nothing.
void _generate_contacts_from_supports(const Vector2 *p_points_A, int p_point_count_A, const Vector2 *p_points_B, int p_point_count_B, _CollectorCallback2D *p_collector);

// The vector forms of the polygon pairs' axis loops (SSE2 builds), and
// the circle-polygon pairs' answer from their first axis alone when the
// circle is far beyond it, run unless this is cleared; the tests clear it
// to compare them with the loops, which give the same bits.
extern bool sat_2d_vector_paths;

// Set when the processor has AVX: pairs built a second time for it (the
// same operations, so the same bits) run then. The tests clear it to
// compare both builds.
extern bool sat_2d_avx_paths;

// True when the two convex shapes (grown by the margins, swept along the
// motions) overlap; contacts, when p_result_callback is set, have then been
// reported as (point on p_shape_A, point on p_shape_B), or the other way
// round when p_swap is set. Lines, rays and concave shapes are refused.
bool sat_2d_calculate_penetration(const Shape2DSW *p_shape_A, const Matrix32 &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Matrix32 &p_transform_B, const Vector2 &p_motion_B, CollisionSolver2DSW::CallbackResult p_result_callback, void *p_userdata, bool p_swap = false, Vector2 *sep_axis = nullptr, float p_margin_A = 0, float p_margin_B = 0);

// Two rectangles standing still without margins, as
// sat_2d_calculate_penetration takes them (the same contacts and hint
// writes), without its tests of the shapes' types, motions and margins.
bool sat_2d_rectangle_rectangle(const RectangleShape2DSW *p_rectangle_A, const Matrix32 &p_transform_A, const RectangleShape2DSW *p_rectangle_B, const Matrix32 &p_transform_B, CollisionSolver2DSW::CallbackResult p_result_callback, void *p_userdata, Vector2 *sep_axis);

// sat_2d_calculate_penetration for two circles, unmoved and without margins,
// with the one contact pair returned instead of reported: the same axes in
// the same order with the same arithmetic, so the same bits, and the same
// use of the hint. True when they touch; r_point_A (on A) and r_point_B (on
// B) then hold the pair.
bool sat_2d_circle_circle(const CircleShape2DSW *p_circle_A, const Matrix32 &p_transform_A, const CircleShape2DSW *p_circle_B, const Matrix32 &p_transform_B, Vector2 *sep_axis, Vector2 &r_point_A, Vector2 &r_point_B);

// The same for a circle and a segment, a rectangle or a convex polygon: the
// pair function's axes in its order, the same bits, the same use of the
// hint. True when they touch; r_pair_count is then 1 when r_point_circle and
// r_point_other hold the pair, 0 when the other shape found no support
// towards the circle (the general query then reports no pair either).
bool sat_2d_circle_segment(const CircleShape2DSW *p_circle, const Matrix32 &p_transform_circle, const SegmentShape2DSW *p_segment, const Matrix32 &p_transform_segment, Vector2 *sep_axis, Vector2 &r_point_circle, Vector2 &r_point_other, int &r_pair_count);
bool sat_2d_circle_rectangle(const CircleShape2DSW *p_circle, const Matrix32 &p_transform_circle, const RectangleShape2DSW *p_rectangle, const Matrix32 &p_transform_rectangle, Vector2 *sep_axis, Vector2 &r_point_circle, Vector2 &r_point_other, int &r_pair_count);
bool sat_2d_circle_convex_polygon(const CircleShape2DSW *p_circle, const Matrix32 &p_transform_circle, const ConvexPolygonShape2DSW *p_polygon, const Matrix32 &p_transform_polygon, Vector2 *sep_axis, Vector2 &r_point_circle, Vector2 &r_point_other, int &r_pair_count);

#endif // VARLO_SERVERS_PHYSICS_2D_COLLISION_SOLVER_2D_SAT_H
