/*************************************************************************/
/*  collision_solver_2d_sw.cpp                                           */
/*************************************************************************/
#include "servers/physics_2d/collision_solver_2d_sw.h"

#include "servers/physics_2d/collision_solver_2d_sat.h"
#include "servers/physics_2d/shape_2d_sw.h"

// ---- lines and rays -----------------------------------------------------------------

bool CollisionSolver2DSW::solve_static_line(const Shape2DSW *p_shape_A, const Matrix32 &p_transform_A, const Shape2DSW *p_shape_B, const Matrix32 &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result) {
	// The cast is unchecked: solve_general calls this only after it has found SHAPE_LINE, and
	// passes the line first whichever side the caller had it on.
	const LineShape2DSW *line = static_cast<const LineShape2DSW *>(p_shape_A);
	if (p_shape_B->get_type() == Physics2DServer::SHAPE_LINE)
		return false;

	// The plane is rebuilt in world space from a transformed direction and a transformed point, so
	// translation and scale reach the distance. With local normal (0, 1), d 2, scale 3 and origin
	// (0, 5), p is (0, 11) and the world d is 11.
	Vector2 n = p_transform_A.basis_xform(line->get_normal()).normalized();
	Vector2 p = p_transform_A.xform(line->get_normal() * line->get_d());
	real_t d = n.dot(p);

	Vector2 supports[2];
	int support_count = 0;
	// The query runs in B's local frame, towards the side behind the line, so it yields B's
	// deepest point, or two points when an edge faces the line. If it yields none, the loop is
	// skipped and the result is false.
	p_shape_B->get_supports(p_transform_B.affine_inverse().basis_xform(-n).normalized(), supports, support_count);

	bool found = false;
	for (int i = 0; i < support_count; i++) {
		supports[i] = p_transform_B.xform(supports[i]);
		real_t pd = n.dot(supports[i]);
		// Each support is judged on its own, so a tilted edge with one end behind the line gives a
		// single pair. Exact touching (pd equal to d) is no contact.
		if (pd >= d)
			continue; // on or in front of the line
		found = true;
		// Projects the support onto the line along n. With n (0, 1) and d 11, a support at y 9 has
		// pd - d = -2 and lands at y 11, so the pair's distance is the depth.
		Vector2 support_A = supports[i] - n * (pd - d);
		if (p_result_callback) {
			if (p_swap_result)
				p_result_callback(supports[i], support_A, p_userdata);
			else
				p_result_callback(support_A, supports[i], p_userdata);
		}
	}
	return found;
}

bool CollisionSolver2DSW::solve_raycast(const Shape2DSW *p_shape_A, const Matrix32 &p_transform_A, const Shape2DSW *p_shape_B, const Matrix32 &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, Vector2 *sep_axis) {
	const RayShape2DSW *ray = static_cast<const RayShape2DSW *>(p_shape_A);
	if (p_shape_B->get_type() == Physics2DServer::SHAPE_RAY)
		return false;

	// The ray runs along its local +y axis, which carries the transform's
	// scale into its length.
	Vector2 from = p_transform_A.get_origin();
	Vector2 to = from + p_transform_A[1] * ray->get_length();
	// Keeps the tip in world space before from and to are overwritten with B's local coordinates.
	Vector2 support_A = to;

	Matrix32 invb = p_transform_B.affine_inverse();
	from = invb.xform(from);
	to = invb.xform(to);

	Vector2 p, n;
	if (!p_shape_B->intersect_segment(from, to, p, n)) {
		// Only a miss writes the hint here; a hit leaves it as it was. The ray never tests the
		// stored axis itself.
		if (sep_axis)
			*sep_axis = p_transform_A[1].normalized();
		return false;
	}

	Vector2 support_B = p_transform_B.xform(p);
	// The pair joins the ray's tip to the point where it hit B. A ray from y 0 to y 20 that meets
	// B at y 15 reports 20 against 15, a depth of 5.
	if (p_result_callback) {
		if (p_swap_result)
			p_result_callback(support_B, support_A, p_userdata);
		else
			p_result_callback(support_A, support_B, p_userdata);
	}
	return true;
}

// ---- concave shapes -------------------------------------------------------------------

struct _ConcaveCollisionInfo2D {
	// The transforms, shape_A and sep_axis are borrowed from the arguments of solve_concave, so
	// this record is valid only while that call is running.
	const Matrix32 *transform_A;
	const Shape2DSW *shape_A;
	const Matrix32 *transform_B;
	Vector2 motion_A;
	Vector2 motion_B;
	real_t margin_A;
	real_t margin_B;
	CollisionSolver2DSW::CallbackResult result_callback;
	void *userdata;
	bool swap_result;
	// Gathers the answer over all the segments of one query; it must start false.
	bool collided;
	Vector2 *sep_axis;
};

void CollisionSolver2DSW::concave_callback(void *p_userdata, Shape2DSW *p_convex) {
	_ConcaveCollisionInfo2D &cinfo = *static_cast<_ConcaveCollisionInfo2D *>(p_userdata);
	// Without a callback the caller only asks whether; one segment answers.
	if (!cinfo.result_callback && cinfo.collided)
		return;

	// Each segment is tested as shape B under the concave shape's own transform. All of them share
	// one hint, so an axis stored for one segment is the first one tried on the next.
	bool collided = sat_2d_calculate_penetration(cinfo.shape_A, *cinfo.transform_A, cinfo.motion_A, p_convex, *cinfo.transform_B, cinfo.motion_B, cinfo.result_callback, cinfo.userdata, cinfo.swap_result, cinfo.sep_axis, cinfo.margin_A, cinfo.margin_B);
	// Only ever raised, so a later segment that misses can't erase an earlier hit.
	if (collided)
		cinfo.collided = true;
}

bool CollisionSolver2DSW::solve_concave(const Shape2DSW *p_shape_A, const Matrix32 &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Matrix32 &p_transform_B, const Vector2 &p_motion_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, Vector2 *sep_axis, float p_margin_A, float p_margin_B) {
	const ConcaveShape2DSW *concave_B = static_cast<const ConcaveShape2DSW *>(p_shape_B);

	_ConcaveCollisionInfo2D cinfo;
	cinfo.transform_A = &p_transform_A;
	cinfo.shape_A = p_shape_A;
	cinfo.transform_B = &p_transform_B;
	cinfo.motion_A = p_motion_A;
	cinfo.motion_B = p_motion_B;
	cinfo.result_callback = p_result_callback;
	cinfo.userdata = p_userdata;
	cinfo.swap_result = p_swap_result;
	cinfo.collided = false;
	cinfo.sep_axis = sep_axis;
	cinfo.margin_A = p_margin_A;
	cinfo.margin_B = p_margin_B;

	// A's bounds in B's frame, axis by axis, where A stands now: neither
	// the motions nor the margins widen them.
	Matrix32 rel_transform = p_transform_A;
	// Taking B's origin away makes the projections below relative to B, as its local coordinates
	// are.
	rel_transform.elements[2] -= p_transform_B.get_origin();

	Rect2 local_aabb;
	for (int i = 0; i < 2; i++) {
		Vector2 axis(p_transform_B.elements[i]);
		// The scale is used twice: once to make the axis a unit vector, once to turn world lengths
		// into B's units. With column (2, 0), B's origin at x 4 and A spanning x 10 to 14, the
		// relative span 6 to 10 becomes 3 to 5, so pos is 3 and size 2. The column must not have
		// zero length.
		real_t axis_scale = 1.0 / axis.length();
		axis *= axis_scale;

		real_t smin, smax;
		p_shape_A->project_rangev(axis, rel_transform, smin, smax);
		smin *= axis_scale;
		smax *= axis_scale;

		local_aabb.pos[i] = smin;
		local_aabb.size[i] = smax - smin;
	}

	// cinfo lives on this stack frame, and its collided flag is read as soon as the walk returns.
	concave_B->cull(local_aabb, concave_callback, &cinfo);
	return cinfo.collided;
}

// ---- the entry --------------------------------------------------------------------------

bool CollisionSolver2DSW::solve(const Shape2DSW *p_shape_A, const Matrix32 &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Matrix32 &p_transform_B, const Vector2 &p_motion_B, CallbackResult p_result_callback, void *p_userdata, Vector2 *sep_axis, float p_margin_A, float p_margin_B) {
	// Two shapes with a row (segment to convex polygon, read from their
	// field without a call) are neither lines, rays nor concave: they go
	// to the separator as the chain below would send them.
	if (p_shape_A->get_row_type() <= Physics2DServer::SHAPE_CONVEX_POLYGON && p_shape_B->get_row_type() <= Physics2DServer::SHAPE_CONVEX_POLYGON) {
		return sat_2d_calculate_penetration(p_shape_A, p_transform_A, p_motion_A, p_shape_B, p_transform_B, p_motion_B, p_result_callback, p_userdata, false, sep_axis, p_margin_A, p_margin_B);
	}
	return solve_general(p_shape_A, p_transform_A, p_motion_A, p_shape_B, p_transform_B, p_motion_B, p_result_callback, p_userdata, sep_axis, p_margin_A, p_margin_B);
}

// Kept out of line, so that the rows' path above saves no registers for it.
__attribute__((noinline)) bool CollisionSolver2DSW::solve_general(const Shape2DSW *p_shape_A, const Matrix32 &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Matrix32 &p_transform_B, const Vector2 &p_motion_B, CallbackResult p_result_callback, void *p_userdata, Vector2 *sep_axis, float p_margin_A, float p_margin_B) {
	Physics2DServer::ShapeType type_A = p_shape_A->get_type();
	Physics2DServer::ShapeType type_B = p_shape_B->get_type();
	// Only the types past the convex ones can be concave: the others are
	// not asked.
	bool concave_A = type_A > Physics2DServer::SHAPE_CONVEX_POLYGON && p_shape_A->is_concave();
	bool concave_B = type_B > Physics2DServer::SHAPE_CONVEX_POLYGON && p_shape_B->is_concave();
	bool swap = false;

	// Only the local types and flags are exchanged. p_shape_A and the other parameters keep the
	// caller's order, so each branch below must exchange them itself when swap is set.
	if (type_A > type_B) {
		SWAP(type_A, type_B);
		SWAP(concave_A, concave_B);
		swap = true;
	}

	if (type_A == Physics2DServer::SHAPE_LINE) {
		if (type_B == Physics2DServer::SHAPE_LINE || type_B == Physics2DServer::SHAPE_RAY)
			return false;
		// For a rectangle passed first and a line second, the line goes in as the solver's A and
		// the true flag turns each pair back to (rectangle, line).
		if (swap)
			return solve_static_line(p_shape_B, p_transform_B, p_shape_A, p_transform_A, p_result_callback, p_userdata, true);
		return solve_static_line(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, false);
	}

	// Like the line solver, this one receives no motions or margins, so rays are tested where the
	// transforms place them.
	if (type_A == Physics2DServer::SHAPE_RAY) {
		if (type_B == Physics2DServer::SHAPE_RAY)
			return false;
		if (swap)
			return solve_raycast(p_shape_B, p_transform_B, p_shape_A, p_transform_A, p_result_callback, p_userdata, true, sep_axis);
		return solve_raycast(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, false, sep_axis);
	}

	if (concave_B) {
		if (concave_A)
			return false;
		// Motions and margins must change sides together with their shapes, or the sweep and
		// growth would apply to the wrong one.
		if (swap)
			return solve_concave(p_shape_B, p_transform_B, p_motion_B, p_shape_A, p_transform_A, p_motion_A, p_result_callback, p_userdata, true, sep_axis, p_margin_B, p_margin_A);
		return solve_concave(p_shape_A, p_transform_A, p_motion_A, p_shape_B, p_transform_B, p_motion_B, p_result_callback, p_userdata, false, sep_axis, p_margin_A, p_margin_B);
	}

	// Passed in the caller's order with swap false, even if the types were exchanged above,
	// because the separator does its own ordering.
	return sat_2d_calculate_penetration(p_shape_A, p_transform_A, p_motion_A, p_shape_B, p_transform_B, p_motion_B, p_result_callback, p_userdata, false, sep_axis, p_margin_A, p_margin_B);
}
