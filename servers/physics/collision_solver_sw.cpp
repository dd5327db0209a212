/*************************************************************************/
/*  collision_solver_sw.cpp                                              */
/*************************************************************************/
#include "servers/physics/collision_solver_sw.h"

#include "servers/physics/collision_solver_sat.h"
#include "servers/physics/gjk_epa.h"

// The world plane of the plane shape, and B's support points along its
// inward normal, in world space.
static Plane solver_plane_supports(const ShapeSW *p_plane, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, Vector3 *r_supports, int &r_count) {
	const PlaneShapeSW *plane = static_cast<const PlaneShapeSW *>(p_plane);
	// The plane shape stores its plane in local space; transforming it here lets callers measure
	// world-space support points against it directly.
	Plane p = p_transform_A.xform(plane->get_plane());
	r_count = 0;
	// The direction is taken into B's local frame, where get_supports works, and normalized again
	// because a scaled basis changes its length. The limit of 16 must not exceed the size of the
	// arrays that solve_static_plane and solve_distance_plane pass in.
	p_shape_B->get_supports(p_transform_B.basis.xform_inv(-p.normal).normalized(), 16, r_supports, r_count);
	for (int i = 0; i < r_count; i++) {
		r_supports[i] = p_transform_B.xform(r_supports[i]);
	}
	return p;
}

// ---- Planes and rays ------------------------------------------------------

bool CollisionSolverSW::solve_static_plane(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result) {
	if (p_shape_B->get_type() == PhysicsServer::SHAPE_PLANE) {
		return false;
	}
	Vector3 supports[16];
	int support_count = 0;
	Plane p = solver_plane_supports(p_shape_A, p_transform_A, p_shape_B, p_transform_B, supports, support_count);

	bool found = false;

	for (int i = 0; i < support_count; i++) {
		// Depth is strict: a support lying exactly on the plane makes no contact. With supports at
		// -0.1, -0.1, 0.2 and 0.2, two contacts are reported. The loop doesn't stop at the first
		// hit, since each support below the plane is a contact of its own.
		if (p.distance_to(supports[i]) >= 0) {
			continue;
		}
		found = true;

		// The contact point on the plane lies straight above the support along the normal, so the
		// distance between the two points is the penetration depth.
		Vector3 support_A = p.project(supports[i]);

		if (p_result_callback) {
			// Here A is the plane, which may have been the second shape of solve_static. Swapping
			// the points gives the callback the order its caller used.
			if (p_swap_result) {
				p_result_callback(supports[i], support_A, p_userdata);
			} else {
				p_result_callback(support_A, supports[i], p_userdata);
			}
		}
	}

	return found;
}

bool CollisionSolverSW::solve_ray(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result) {
	const RayShapeSW *ray = static_cast<const RayShapeSW *>(p_shape_A);

	Vector3 from = p_transform_A.origin;
	// The ray runs along the local Z axis. The axis isn't normalized, so scale stretches the ray:
	// length 2 with a Z axis of length 1.5 reaches 3 units.
	Vector3 to = from + p_transform_A.basis.get_axis(2) * ray->get_length();
	// The contact point on the ray is its tip in world space, kept now because the next steps move
	// both ends into B's local frame.
	Vector3 support_A = to;

	// B's basis may carry scale, which affine_inverse undoes as well as the rotation.
	Transform ai = p_transform_B.affine_inverse();

	from = ai.xform(from);
	to = ai.xform(to);

	Vector3 p, n;
	if (!p_shape_B->intersect_segment(from, to, p, n)) {
		return false;
	}

	// The hit goes back to world space to pair with the tip. A ray of length 1 that hits at 0.7
	// gives two points 0.3 apart, the length of ray beyond the surface.
	Vector3 support_B = p_transform_B.xform(p);

	if (p_result_callback) {
		if (p_swap_result) {
			p_result_callback(support_B, support_A, p_userdata);
		} else {
			p_result_callback(support_A, support_B, p_userdata);
		}
	}
	return true;
}

// ---- Concave shapes -------------------------------------------------------

struct _ConcaveCollisionInfo {
	// The transforms and the shape are borrowed from the solver's arguments, so this struct must
	// not outlive the solve call that builds it on its stack.
	const Transform *transform_A;
	const ShapeSW *shape_A;
	const Transform *transform_B;
	CollisionSolverSW::CallbackResult result_callback;
	void *userdata;
	bool swap_result;
	// Set once a triangle overlaps A and not cleared again, so a later miss can't hide an earlier
	// hit.
	bool collided;
	// True once close_A and close_B hold a measured pair; until then they must not be compared or
	// copied out. Only the distance query uses it.
	bool tested;
	float margin_A;
	float margin_B;
	Vector3 close_A, close_B;

	_ConcaveCollisionInfo(const ShapeSW *p_shape_A, const Transform &p_transform_A, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_callback, void *p_userdata, bool p_swap, float p_margin_A, float p_margin_B) :
			transform_A(&p_transform_A), shape_A(p_shape_A), transform_B(&p_transform_B), result_callback(p_callback), userdata(p_userdata), swap_result(p_swap), collided(false), tested(false), margin_A(p_margin_A), margin_B(p_margin_B) {}
};

void CollisionSolverSW::concave_callback(void *p_userdata, ShapeSW *p_convex) {
	_ConcaveCollisionInfo &cinfo = *(static_cast<_ConcaveCollisionInfo *>(p_userdata));

	// The result goes into cinfo because the callback returns nothing. No separating axis is
	// passed on: the one solve_static receives belongs to a whole shape pair, not to a single
	// triangle.
	bool collided = sat_calculate_penetration(cinfo.shape_A, *cinfo.transform_A, p_convex, *cinfo.transform_B, cinfo.result_callback, cinfo.userdata, cinfo.swap_result, nullptr, cinfo.margin_A, cinfo.margin_B);
	if (collided) {
		cinfo.collided = true;
	}
}

void CollisionSolverSW::concave_sphere_callback(void *p_userdata, ShapeSW *p_convex) {
	_ConcaveCollisionInfo &cinfo = *(static_cast<_ConcaveCollisionInfo *>(p_userdata));

	// Valid only when shape_A is a sphere and the culled shape is a face, which solve_concave
	// checks before it chooses this callback.
	if (sphere_face_penetration(cinfo.shape_A, *cinfo.transform_A, p_convex, *cinfo.transform_B, cinfo.result_callback, cinfo.userdata, cinfo.swap_result, cinfo.margin_A, cinfo.margin_B)) {
		cinfo.collided = true;
	}
}

// The box that p_shape_A (or the world box p_hint) covers in the local
// frame of the concave shape placed by p_transform_B, grown by p_margin in
// world units.
static AABB solver_concave_local_box(const ShapeSW *p_shape_A, const Transform &p_transform_A, const Transform &p_transform_B, const AABB *p_hint, real_t p_margin) {
	Transform rel_transform = p_transform_A;
	// Only B's origin is removed, while the rotation stays in world space. The ranges projected
	// below are therefore measured from B's origin along its world-space axes.
	rel_transform.origin -= p_transform_B.origin;

	AABB hint;
	if (p_hint) {
		hint = *p_hint;
		hint.pos -= p_transform_B.origin;
	}

	AABB local_aabb;
	for (int i = 0; i < 3; i++) {
		Vector3 axis(p_transform_B.basis.get_axis(i));
		real_t axis_scale = 1.0 / axis.length();
		axis *= axis_scale;

		real_t smin, smax;
		if (p_hint) {
			hint.project_range_in_plane(Plane(axis, 0), smin, smax);
		} else {
			p_shape_A->project_range(axis, rel_transform, smin, smax);
		}
		// The margin must be added while the range is still in world units, before the scaling
		// below turns it into local ones.
		smin -= p_margin;
		smax += p_margin;
		// Dividing by the axis length once more converts world distance to local coordinates. With
		// an axis of length 2, a range of 2 to 6 and a margin of 1, the range grows to 1 to 7 and
		// becomes 0.5 to 3.5: position 0.5, size 3.
		smin *= axis_scale;
		smax *= axis_scale;

		local_aabb.pos[i] = smin;
		local_aabb.size[i] = smax - smin;
	}
	return local_aabb;
}

bool CollisionSolverSW::solve_concave(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, float p_margin_A, float p_margin_B) {
	const ConcaveShapeSW *concave_B = static_cast<const ConcaveShapeSW *>(p_shape_B);

	_ConcaveCollisionInfo cinfo(p_shape_A, p_transform_A, p_transform_B, p_result_callback, p_userdata, p_swap_result, p_margin_A, p_margin_B);

	// Grown by both margins: a triangle within reach of either widening
	// must be tested, or the contact is lost.
	AABB local_aabb = solver_concave_local_box(p_shape_A, p_transform_A, p_transform_B, nullptr, p_margin_A + p_margin_B);

	// The two concave kinds hand their triangles over as faces: a sphere's
	// go to its pair test without the kind checks of every call.
	PhysicsServer::ShapeType type_B = concave_B->get_type();
	bool faces_B = type_B == PhysicsServer::SHAPE_CONCAVE_POLYGON || type_B == PhysicsServer::SHAPE_HEIGHTMAP;
	bool sphere_A = p_shape_A->get_type() == PhysicsServer::SHAPE_SPHERE;
	concave_B->cull(local_aabb, faces_B && sphere_A ? concave_sphere_callback : concave_callback, &cinfo);

	return cinfo.collided;
}

// ---- Dispatch -------------------------------------------------------------

bool CollisionSolverSW::solve_static(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, Vector3 *r_sep_axis, float p_margin_A, float p_margin_B) {
	PhysicsServer::ShapeType type_A = p_shape_A->get_type();
	PhysicsServer::ShapeType type_B = p_shape_B->get_type();

	// A ball on a box, two boxes or two capsules, the pairs a heap of balls,
	// boxes or capsules meets most: the pair function itself, as the
	// dispatch below reaches it for these kinds with 0 margins.
	if (sat_no_margins(p_margin_A, p_margin_B)) {
		if (type_A == PhysicsServer::SHAPE_BOX && type_B == PhysicsServer::SHAPE_BOX)
			return sat_box_pair_penetration(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, r_sep_axis);
		if (type_A == PhysicsServer::SHAPE_SPHERE && type_B == PhysicsServer::SHAPE_BOX)
			return sat_sphere_box_penetration(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, false, r_sep_axis);
		// The pair function takes the sphere first, so the arguments trade places and the swap
		// flag is true to keep the reported points in the caller's order.
		if (type_A == PhysicsServer::SHAPE_BOX && type_B == PhysicsServer::SHAPE_SPHERE)
			return sat_sphere_box_penetration(p_shape_B, p_transform_B, p_shape_A, p_transform_A, p_result_callback, p_userdata, true, r_sep_axis);
		if (type_A == PhysicsServer::SHAPE_CAPSULE && type_B == PhysicsServer::SHAPE_CAPSULE)
			return sat_capsule_pair_penetration(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, r_sep_axis);
	}

	// Spheres, boxes and capsules are never concave: two of them go to the
	// pair test as the last branch below sends them.
	if (sat_plain_kind(type_A) && sat_plain_kind(type_B)) {
		return sat_calculate_penetration(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, false, r_sep_axis, p_margin_A, p_margin_B);
	}

	bool concave_A = p_shape_A->is_concave();
	bool concave_B = p_shape_B->is_concave();

	bool swap = false;

	// Sorting by enum value means each mixed pair is handled once below. This relies on plane
	// having the lowest value, ray the next, and the concave kinds coming after the convex ones.
	// Only the types and concave flags are exchanged; the shapes, transforms and margins stay put,
	// so each branch must consult swap to pick its arguments.
	if (type_A > type_B) {
		SWAP(type_A, type_B);
		SWAP(concave_A, concave_B);
		swap = true;
	}

	if (type_A == PhysicsServer::SHAPE_PLANE) {
		if (type_B == PhysicsServer::SHAPE_PLANE) {
			return false;
		}
		if (type_B == PhysicsServer::SHAPE_RAY) {
			return false;
		}

		// After a swap the plane is p_shape_B. The margins aren't used for planes or rays.
		if (swap) {
			return solve_static_plane(p_shape_B, p_transform_B, p_shape_A, p_transform_A, p_result_callback, p_userdata, true);
		} else {
			return solve_static_plane(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, false);
		}

	} else if (type_A == PhysicsServer::SHAPE_RAY) {
		if (type_B == PhysicsServer::SHAPE_RAY) {
			return false;
		}

		if (swap) {
			return solve_ray(p_shape_B, p_transform_B, p_shape_A, p_transform_A, p_result_callback, p_userdata, true);
		} else {
			return solve_ray(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, false);
		}

	} else if (concave_B) {
		// Two concave shapes are not tested against each other and report no collision.
		if (concave_A) {
			return false;
		}

		// The margins travel with their shapes: the convex one comes first.
		if (!swap) {
			return solve_concave(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, false, p_margin_A, p_margin_B);
		} else {
			return solve_concave(p_shape_B, p_transform_B, p_shape_A, p_transform_A, p_result_callback, p_userdata, true, p_margin_B, p_margin_A);
		}

	} else {
		// The shapes go in the caller's order even if the types were sorted above, which is why
		// the swap flag is false here.
		return sat_calculate_penetration(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, false, r_sep_axis, p_margin_A, p_margin_B);
	}
}

// ---- Closest points -------------------------------------------------------

void CollisionSolverSW::concave_distance_callback(void *p_userdata, ShapeSW *p_convex) {
	_ConcaveCollisionInfo &cinfo = *(static_cast<_ConcaveCollisionInfo *>(p_userdata));
	if (cinfo.collided) {
		return; // one overlapping triangle settles it
	}

	Vector3 close_A, close_B;
	// The distance function returns true when the shapes are apart, hence the negation. Its points
	// land in locals first, so an overlap leaves the best pair in cinfo untouched.
	cinfo.collided = !gjk_epa_calculate_distance(cinfo.shape_A, *cinfo.transform_A, p_convex, *cinfo.transform_B, close_A, close_B);

	if (cinfo.collided) {
		return;
	}
	// The first triangle is taken unconditionally, as there is nothing to compare with yet. Later
	// ones must be strictly nearer, so on a tie the earlier one stays.
	if (!cinfo.tested || close_A.distance_squared_to(close_B) < cinfo.close_A.distance_squared_to(cinfo.close_B)) {
		cinfo.close_A = close_A;
		cinfo.close_B = close_B;
		cinfo.tested = true;
	}
}

bool CollisionSolverSW::solve_distance_plane(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, Vector3 &r_point_A, Vector3 &r_point_B) {
	if (p_shape_B->get_type() == PhysicsServer::SHAPE_PLANE) {
		return false;
	}
	Vector3 supports[16];
	int support_count = 0;
	Plane p = solver_plane_supports(p_shape_A, p_transform_A, p_shape_B, p_transform_B, supports, support_count);

	bool collided = false;
	Vector3 closest;
	real_t closest_d = 0;

	for (int i = 0; i < support_count; i++) {
		real_t d = p.distance_to(supports[i]);
		// Keeps the lowest support. Distances 0.5, -0.2 and 0.1 select the second, which also sets
		// collided. Testing for overlap only inside this branch is enough, because the lowest
		// support always passes through it. Unlike solve_static_plane, touching at exactly 0
		// counts as overlap.
		if (i == 0 || d < closest_d) {
			closest = supports[i];
			closest_d = d;
			if (d <= 0) {
				collided = true;
			}
		}
	}

	// The first point lies on the plane and the second on the other shape. At least one support is
	// needed for them to mean anything; solve_distance checks that before calling. The return
	// value is true on overlap, the opposite of solve_distance.
	r_point_A = p.project(closest);
	r_point_B = closest;

	return collided;
}

bool CollisionSolverSW::solve_distance(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, Vector3 &r_point_A, Vector3 &r_point_B, const AABB &p_concave_hint, Vector3 *r_sep_axis, bool *r_measured) {
	// Cleared before any return, so the flag is true only on paths that wrote both points. The
	// return value can't tell this: true means apart, even with no points given, and false covers
	// both overlap and a concave A.
	if (r_measured) {
		*r_measured = false;
	}

	if (p_shape_A->is_concave()) {
		return false;
	}

	if (p_shape_B->get_type() == PhysicsServer::SHAPE_PLANE) {
		if (p_shape_A->get_type() == PhysicsServer::SHAPE_PLANE) {
			return true; // two planes: nothing to measure
		}
		Vector3 supports[16];
		int support_count = 0;
		// Only the count from this probe matters; the points themselves are discarded.
		p_shape_A->get_supports(Vector3(0, 1, 0), 16, supports, support_count);
		if (support_count == 0) {
			// A shape with no support points gives nothing to measure the
			// plane against: apart, with the points left as they were.
			return true;
		}

		Vector3 a, b;
		// The plane goes first in this call, so a is the point on the plane and b the point on the
		// caller's A. They are crossed back below.
		bool col = solve_distance_plane(p_shape_B, p_transform_B, p_shape_A, p_transform_A, a, b);
		r_point_A = b;
		r_point_B = a;
		// Set on overlap too: the points then are the deepest support and its projection on the
		// plane.
		if (r_measured) {
			*r_measured = true;
		}
		return !col;

	} else if (p_shape_B->is_concave()) {
		if (p_shape_A->is_concave()) {
			return false;
		}

		const ConcaveShapeSW *concave_B = static_cast<const ConcaveShapeSW *>(p_shape_B);

		// No callback and no margins: the distance callback reads neither, only the shapes, the
		// transforms and the running best pair.
		_ConcaveCollisionInfo cinfo(p_shape_A, p_transform_A, p_transform_B, nullptr, nullptr, false, 0, 0);

		// A default-constructed box stands for no hint. The box limits which triangles get
		// measured, so a hint larger than A's own extent lets triangles farther away be found.
		bool use_cc_hint = p_concave_hint != AABB();
		AABB local_aabb = solver_concave_local_box(p_shape_A, p_transform_A, p_transform_B, use_cc_hint ? &p_concave_hint : nullptr, 0);

		concave_B->cull(local_aabb, concave_distance_callback, &cinfo);
		// On overlap the caller's points stay as they were, even if earlier triangles had been
		// measured.
		if (cinfo.collided) {
			return false;
		}
		if (cinfo.tested) {
			r_point_A = cinfo.close_A;
			r_point_B = cinfo.close_B;
			if (r_measured) {
				*r_measured = true;
			}
		}
		// No triangle near A: apart, but with no points to give.
		return true;

	} else {
		bool apart = gjk_epa_calculate_distance(p_shape_A, p_transform_A, p_shape_B, p_transform_B, r_point_A, r_point_B);
		// Unlike the plane branch, an overlap here doesn't count as measured, so the points are to
		// be used only when the shapes are apart.
		if (apart && r_measured) {
			*r_measured = true;
		}
		return apart;
	}
}
