/*************************************************************************/
/*  space_sw.cpp                                                         */
/*************************************************************************/
#include "servers/physics/space_sw.h"

#include "core/error_macros.h"
#include "core/globals.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "servers/physics/area_pair_sw.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_pair_sw.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/physics_server_sw.h"

// Runs one physics space: it holds the colliding objects, turns broad phase overlaps into pair
// constraints, and answers direct queries. When two boxes meet, the pair callback builds a
// constraint in a pooled slot; the unpair callback gets that same pointer back and destroys it.
// Queries share another path: the broad phase fills the space's candidate buffers, a layer, kind
// and exclusion filter thins them, and an exact solver or segment test decides. Those buffers
// belong to the space, so each query overwrites the candidates of the one before. Queries that
// take a shape by RID need shape_owner to be set first.
RID_Owner<ShapeSW> *PhysicsDirectSpaceStateSW::shape_owner = nullptr;

// ---- record and parameters --------------------------------------------------------

void SpaceSW::add_object(CollisionObjectSW *p_object) {
	// Membership is a set: a second add is reported and changes nothing, and so is the removal of
	// an object that is not in it.
	ERR_FAIL_COND(objects.has(p_object));
	objects.insert(p_object);
}

void SpaceSW::remove_object(CollisionObjectSW *p_object) {
	ERR_FAIL_COND(!objects.has(p_object));
	objects.erase(p_object);
}

// Stores the value as given, with no range check; a parameter outside the listed cases changes
// nothing.
void SpaceSW::set_param(PhysicsServer::SpaceParameter p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS: contact_recycle_radius = p_value; break;
		case PhysicsServer::SPACE_PARAM_CONTACT_MAX_SEPARATION:
			contact_max_separation = p_value;
			// The squared limit is a cached form of the value above. Both have to change together,
			// or code that compares squared distances would go on using the old limit.
			contact_max_separation_squared = BodyPairSW::squared_limit(p_value);
			break;
		case PhysicsServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION: contact_max_allowed_penetration = p_value; break;
		case PhysicsServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_TRESHOLD: body_linear_velocity_sleep_treshold = p_value; break;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_TRESHOLD: body_angular_velocity_sleep_treshold = p_value; break;
		case PhysicsServer::SPACE_PARAM_BODY_TIME_TO_SLEEP: body_time_to_sleep = p_value; break;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_DAMP_RATIO: body_angular_velocity_damp_ratio = p_value; break;
		case PhysicsServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS: constraint_bias = p_value; break;
	}
}

real_t SpaceSW::get_param(PhysicsServer::SpaceParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS: return contact_recycle_radius;
		case PhysicsServer::SPACE_PARAM_CONTACT_MAX_SEPARATION: return contact_max_separation;
		case PhysicsServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION: return contact_max_allowed_penetration;
		case PhysicsServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_TRESHOLD: return body_linear_velocity_sleep_treshold;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_TRESHOLD: return body_angular_velocity_sleep_treshold;
		case PhysicsServer::SPACE_PARAM_BODY_TIME_TO_SLEEP: return body_time_to_sleep;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_DAMP_RATIO: return body_angular_velocity_damp_ratio;
		case PhysicsServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS: return constraint_bias;
	}
	// Reached only by a value that none of the cases names.
	return 0;
}

// ---- step and flush ------------------------------------------------------------------

void SpaceSW::setup() {
	// Takes the head afresh on each round instead of walking the links, so a body that gets queued
	// while another updates is still handled before the loop ends.
	while (inertia_update_list.first()) {
		SelfList<BodySW> *e = inertia_update_list.first();
		e->self()->update_inertias();
		inertia_update_list.remove(e);
	}
}

void SpaceSW::update() {
	// The constructor can return before it makes a broad phase, so the pointer is tested here and
	// in the queries.
	if (broadphase)
		broadphase->update();
}

void SpaceSW::call_queries() {
	// Each object leaves the list before its call: a callback that frees
	// the object (or moves it to another space) leaves no link behind to
	// unlink afterwards, and one that queues it again has it called again
	// in this same flush.
	calling_queries = true;
	// Bodies are emptied before areas. A body queued by an area's callback therefore waits for the
	// next flush, while an area queued by a body's callback is still called in this one.
	while (state_query_list.first()) {
		SelfList<BodySW> *e = state_query_list.first();
		BodySW *b = e->self();
		state_query_list.remove(e);
		b->call_queries();
	}

	while (monitor_query_list.first()) {
		SelfList<AreaSW> *e = monitor_query_list.first();
		AreaSW *a = e->self();
		monitor_query_list.remove(e);
		a->call_queries();
	}
	calling_queries = false;
}

// ---- pairing ---------------------------------------------------------------------------

void *SpaceSW::_broadphase_pair(CollisionObjectSW *A, int p_subindex_A, CollisionObjectSW *B, int p_subindex_B, void *p_self) {
	CollisionObjectSW::Type type_A = A->get_type();
	CollisionObjectSW::Type type_B = B->get_type();
	// Puts the lower type value in A, so that the area test below need only look at A. The
	// subindices are swapped along with the objects; otherwise each shape index would refer to the
	// other object.
	if (type_A > type_B) {
		SWAP(A, B);
		SWAP(p_subindex_A, p_subindex_B);
		SWAP(type_A, type_B);
	}

	SpaceSW *self = static_cast<SpaceSW *>(p_self);
	// Counted before anything can fail, because the unpair callback counts down before it looks at
	// the data. A pair that got no constraint therefore still balances to zero.
	self->collision_pairs++;

	if (type_A == CollisionObjectSW::TYPE_AREA) {
		AreaSW *area = static_cast<AreaSW *>(A);
		// A pair of two areas gets no constraint: it is reported and its data stays null.
		ERR_FAIL_COND_V(type_B!=CollisionObjectSW::TYPE_BODY, __null);
		BodySW *body = static_cast<BodySW *>(B);
		void *slot = self->area_pair_slots.take();
		ERR_FAIL_COND_V(!slot, nullptr); // out of memory: the pair stays without a constraint
		// Placement new: the memory belongs to the slot pool, so the object must end with an
		// explicit destructor call and give(), not with memdelete.
		return new (slot) AreaPairSW(body, p_subindex_B, area, p_subindex_A);
	}

	void *slot = self->body_pair_slots.take();
	ERR_FAIL_COND_V(!slot, nullptr); // out of memory: the pair stays without a constraint
	return new (slot) BodyPairSW(static_cast<BodySW *>(A), p_subindex_A, static_cast<BodySW *>(B), p_subindex_B);
}

void SpaceSW::_broadphase_unpair(CollisionObjectSW *A, int p_subindex_A, CollisionObjectSW *B, int p_subindex_B, void *p_data, void *p_self) {
	SpaceSW *self = static_cast<SpaceSW *>(p_self);
	self->collision_pairs--;
	// The void pointer was made from a pointer to the derived pair class. Reading it back as
	// ConstraintSW relies on that base lying at the very start of both pair classes.
	ConstraintSW *c = static_cast<ConstraintSW *>(p_data);
	if (!c)
		return; // its pair found no memory
	// Made in a slot by the pair callback above.
	PairSlots &slots = c->is_contact_pair() ? self->body_pair_slots : self->area_pair_slots;
	// The pool choice and the block's start are both worked out while the constraint is alive,
	// since a destroyed object can no longer be asked for its kind. The slot goes back last, once
	// nothing uses its memory.
	void *slot = _memblock_of(c);
	c->~ConstraintSW();
	slots.give(slot);
}

// ---- contact collectors ------------------------------------------------------------------

void _rest_cbk_result(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata) {
	_RestCallbackData *rd = static_cast<_RestCallbackData *>(p_userdata);

	Vector3 contact_rel = p_point_B - p_point_A;
	float len = contact_rel.length();
	// As best_len starts at 0, this also turns away contacts of zero length, so the division below
	// never divides by zero.
	if (len <= rd->best_len)
		return;

	rd->best_len = len;
	rd->best_contact = p_point_B;
	rd->best_normal = contact_rel / len;
	// The callback is not told whose contact it gets; rest_info writes object and shape into the
	// record before each solve.
	rd->best_object = rd->object;
	rd->best_shape = rd->shape;
}

// ---- direct space state --------------------------------------------------------------------

// Layer and kind: an area when the mask selects areas, a body when it
// selects the bit of its mode.
static inline bool space_sw_match_object_type_query(const CollisionObjectSW *p_object, uint32_t p_layer_mask, uint32_t p_type_mask) {
	// The layers match when the two masks share at least one bit.
	if ((p_object->get_layer_mask() & p_layer_mask) == 0)
		return false;
	if (p_object->get_type() == CollisionObjectSW::TYPE_AREA)
		return p_type_mask & PhysicsDirectSpaceState::TYPE_MASK_AREA;
	const BodySW *body = static_cast<const BodySW *>(p_object);
	// The mode is used as a bit number: a body of mode 2 gives bit value 4, which passes a type
	// mask of 5 (binary 101) but not one of 3 (binary 011).
	return (1 << body->get_mode()) & p_type_mask;
}

static inline bool space_sw_passes_filter(const CollisionObjectSW *p_object, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_type_mask) {
	return space_sw_match_object_type_query(p_object, p_layer_mask, p_type_mask) && !p_exclude.has(p_object->get_self());
}

// The fields every result record shares.
template <class R>
static inline void space_sw_fill_common(R &r_result, const CollisionObjectSW *p_object, int p_shape) {
	r_result.rid = p_object->get_self();
	r_result.collider_id = p_object->get_instance_id();
	// An id of 0 means that no scene object is attached, and the collider is then null without a
	// lookup.
	r_result.collider = r_result.collider_id ? ObjectDB::get_instance(r_result.collider_id) : nullptr;
	r_result.shape = p_shape;
}

// The server's shape of a query, or null with the table's report.
static inline ShapeSW *space_sw_query_shape(const RID &p_shape) {
	RID_Owner<ShapeSW> *owner = PhysicsDirectSpaceStateSW::shape_owner;
	ERR_FAIL_COND_V(!owner, nullptr);
	return owner->get(p_shape);
}

// The query shape's world box, merged with itself moved along p_motion
// when one is given, grown by the margin.
static inline AABB space_sw_query_aabb(const ShapeSW *p_shape, const Transform &p_xform, const Vector3 *p_motion, float p_margin) {
	// The box of the start and the end placement covers every placement between them, since the
	// motion is a straight shift. Along x, a box from 0 to 1 moved by 3 gives 0 to 4, and a margin
	// of 0.5 makes it -0.5 to 4.5.
	AABB aabb = p_xform.xform(p_shape->get_aabb());
	if (p_motion)
		aabb = aabb.merge(AABB(aabb.pos + *p_motion, aabb.size));
	return aabb.grow(p_margin);
}

// The candidate's shape placed in the world.
static inline Transform space_sw_candidate_xform(const CollisionObjectSW *p_object, int p_shape) {
	return p_object->get_transform() * p_object->get_shape_transform(p_shape);
}

// What a rest record tells of a body at the world point p_point.
static inline Vector3 space_sw_velocity_at(const CollisionObjectSW *p_object, const Vector3 &p_point) {
	if (p_object->get_type() != CollisionObjectSW::TYPE_BODY)
		return Vector3();
	const BodySW *body = static_cast<const BodySW *>(p_object);
	// Velocity of a point on a rigid body: linear plus angular × offset from the body's origin.
	// With linear (1, 0, 0), angular (0, 0, 2) and offset (0, 3, 0), the cross product is (-6, 0,
	// 0) and the result (-5, 0, 0). Areas report zero.
	return body->get_linear_velocity() + body->get_angular_velocity().cross(p_point - body->get_transform().origin);
}

bool PhysicsDirectSpaceStateSW::intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) {
	// A ray asked for while the space is locked is refused with an error and reported as no hit.
	ERR_FAIL_COND_V(space->locked, false);
	if (!space->broadphase)
		return false;

	Vector3 begin = p_from;
	Vector3 end = p_to;
	Vector3 normal = (end - begin).normalized();

	int amount = space->broadphase->cull_segment(begin, end, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	bool collided = false;
	Vector3 res_point, res_normal;
	int res_shape = 0;
	const CollisionObjectSW *res_obj = nullptr;
	real_t min_d = 1e10;

	for (int i = 0; i < amount; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		// Rays have one condition more than the shape queries: the object must also be ray
		// pickable.
		if (!space_sw_match_object_type_query(col_obj, p_layer_mask, p_object_type_mask) || !col_obj->is_ray_pickable() || p_exclude.has(col_obj->get_self()))
			continue;

		int shape_idx = space->intersection_query_subindex_results[i];
		// The inverse of the shape's world placement, with the factors in reverse order: world to
		// object first, then object to shape. The segment is tested in the shape's own frame and
		// the hit is carried back with the forward transform.
		Transform inv_xform = col_obj->get_shape_inv_transform(shape_idx) * col_obj->get_inv_transform();

		Vector3 local_from = inv_xform.xform(begin);
		Vector3 local_to = inv_xform.xform(end);

		Vector3 shape_point, shape_normal;
		if (!col_obj->get_shape(shape_idx)->intersect_segment(local_from, local_to, shape_point, shape_normal))
			continue;

		Transform xform = col_obj->get_transform() * col_obj->get_shape_transform(shape_idx);
		shape_point = xform.xform(shape_point);

		// Position along the ray's direction, measured from the world origin and not from p_from.
		// Only the order matters: for a ray along +z from z = -5, hits at z = -2 and z = 3 give -2
		// and 3, so the nearer one wins.
		real_t ld = normal.dot(shape_point);
		if (ld < min_d) {
			min_d = ld;
			res_point = shape_point;
			// A normal goes to world space by the transposed inverse, which keeps it perpendicular
			// to the surface under uneven scale. The plain basis would tilt it, and normalizing
			// removes the length that scale leaves.
			res_normal = inv_xform.basis.transposed().xform(shape_normal).normalized();
			res_shape = shape_idx;
			res_obj = col_obj;
			collided = true;
		}
	}

	if (!collided)
		return false;

	space_sw_fill_common(r_result, res_obj, res_shape);
	r_result.normal = res_normal;
	r_result.position = res_point;
	return true;
}

int PhysicsDirectSpaceStateSW::intersect_shape(const RID &p_shape, const Transform &p_xform, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) {
	if (p_result_max <= 0)
		return 0;

	ShapeSW *shape = space_sw_query_shape(p_shape);
	ERR_FAIL_COND_V(!shape, 0);
	if (!space->broadphase)
		return 0;

	AABB aabb = space_sw_query_aabb(shape, p_xform, nullptr, p_margin);
	int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	int cc = 0;
	// Stops as soon as the caller's array is full. An entry stands for one shape, so an object
	// with several touching shapes can appear more than once.
	for (int i = 0; i < amount && cc < p_result_max; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		if (!space_sw_passes_filter(col_obj, p_exclude, p_layer_mask, p_object_type_mask))
			continue;

		int shape_idx = space->intersection_query_subindex_results[i];
		// With no callback the solver is asked only whether the shapes touch, not where.
		if (!CollisionSolverSW::solve_static(shape, p_xform, col_obj->get_shape(shape_idx), space_sw_candidate_xform(col_obj, shape_idx), nullptr, nullptr, nullptr, p_margin, 0))
			continue;

		space_sw_fill_common(r_results[cc], col_obj, shape_idx);
		cc++;
	}
	return cc;
}

// Finds how far the shape can go along p_motion, as fractions of it: p_closest_safe is the largest
// step found clear and p_closest_unsafe the smallest found blocked, both for the candidate met
// first. If nothing is in the way both are 1 and r_info is not written. A false return leaves both
// fractions unwritten.
bool PhysicsDirectSpaceStateSW::cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, float p_margin, float &p_closest_safe, float &p_closest_unsafe, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask, ShapeRestInfo *r_info) {
	ShapeSW *shape = space_sw_query_shape(p_shape);
	ERR_FAIL_COND_V(!shape, false);
	if (!space->broadphase)
		return false;

	AABB aabb = space_sw_query_aabb(shape, p_xform, &p_motion, p_margin);
	int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	float best_safe = 1;
	float best_unsafe = 1;
	bool best_first = true;
	Vector3 closest_A, closest_B;

	Transform xform_inv = p_xform.affine_inverse();
	MotionShapeSW mshape;
	mshape.shape = shape;
	// The swept shape takes its motion in its own frame, so the world motion goes through the
	// inverse basis. The affine inverse keeps this right for a scaled transform.
	mshape.motion = xform_inv.basis.xform(p_motion);
	Vector3 motion_normal = p_motion.normalized();

	for (int i = 0; i < amount; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		if (!space_sw_passes_filter(col_obj, p_exclude, p_layer_mask, p_object_type_mask))
			continue;

		int shape_idx = space->intersection_query_subindex_results[i];
		const ShapeSW *against = col_obj->get_shape(shape_idx);
		Transform col_obj_xform = space_sw_candidate_xform(col_obj, shape_idx);

		Vector3 point_A, point_B;
		// The axis is passed by pointer, so it is set back to the motion's direction before each
		// solve; no call starts from what an earlier one left there.
		Vector3 sep_axis = motion_normal;
		if (CollisionSolverSW::solve_distance(&mshape, p_xform, against, col_obj_xform, point_A, point_B, aabb, &sep_axis))
			continue; // apart along the whole motion

		sep_axis = motion_normal;
		// The unswept test also fills point_A and point_B, which stay the reported points if no
		// step of the search below turns out clear.
		if (!CollisionSolverSW::solve_distance(shape, p_xform, against, col_obj_xform, point_A, point_B, aabb, &sep_axis))
			return false; // touching where it stands

		float low = 0;
		float hi = 1;
		// Halves the interval eight times, always sweeping from the start; low stays clear and hi
		// stays blocked. If contact comes at 0.3, the tries 0.5, 0.25, 0.375, 0.3125 and so on end
		// with low = 0.296875 and hi = 0.30078125, which are 1/256 apart.
		for (int k = 0; k < 8; k++) {
			float ofs = (low + hi) * 0.5;
			mshape.motion = xform_inv.basis.xform(p_motion * ofs);
			Vector3 lA, lB;
			sep_axis = motion_normal;
			if (CollisionSolverSW::solve_distance(&mshape, p_xform, against, col_obj_xform, lA, lB, aabb, &sep_axis)) {
				low = ofs;
				point_A = lA;
				point_B = lB;
			} else {
				hi = ofs;
			}
		}
		// Restores the full sweep. The next candidate's first test would otherwise cover only the
		// last fraction tried here and could miss a shape farther along.
		mshape.motion = xform_inv.basis.xform(p_motion);

		// After eight halvings low is at most 255/256, so the first blocking candidate always gets
		// below the initial 1. Raising best_first makes the record below follow the new nearest
		// candidate, whatever its gap.
		if (low < best_safe) {
			best_first = true;
			best_safe = low;
			best_unsafe = hi;
		}

		// Without a new best, a candidate replaces the record only if it is blocked at the same
		// fraction and its closest points lie nearer together than those recorded.
		if (r_info && (best_first || (point_A.distance_squared_to(point_B) < closest_A.distance_squared_to(closest_B) && low <= best_safe))) {
			closest_A = point_A;
			closest_B = point_B;
			r_info->collider_id = col_obj->get_instance_id();
			r_info->rid = col_obj->get_self();
			r_info->shape = shape_idx;
			r_info->point = closest_B;
			r_info->normal = (closest_A - closest_B).normalized();
			best_first = false;
			r_info->linear_velocity = space_sw_velocity_at(col_obj, closest_B);
		}
	}

	p_closest_safe = best_safe;
	p_closest_unsafe = best_unsafe;
	return true;
}

bool PhysicsDirectSpaceStateSW::collide_shape(RID p_shape, const Transform &p_shape_xform, float p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) {
	if (p_result_max <= 0)
		return false;

	ShapeSW *shape = space_sw_query_shape(p_shape);
	ERR_FAIL_COND_V(!shape, 0);
	if (!space->broadphase)
		return false;

	AABB aabb = space_sw_query_aabb(shape, p_shape_xform, nullptr, p_margin);
	int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	bool collided = false;
	r_result_count = 0;

	// One record serves every solve below, so the contacts of all candidates go into the same
	// array under a single running count.
	PhysicsServerSW::CollCbkData cbk;
	cbk.max = p_result_max;
	cbk.amount = 0;
	cbk.ptr = r_results;

	for (int i = 0; i < amount; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		if (!space_sw_passes_filter(col_obj, p_exclude, p_layer_mask, p_object_type_mask))
			continue;

		int shape_idx = space->intersection_query_subindex_results[i];
		if (CollisionSolverSW::solve_static(shape, p_shape_xform, col_obj->get_shape(shape_idx), space_sw_candidate_xform(col_obj, shape_idx), PhysicsServerSW::_shape_col_cbk, &cbk, nullptr, p_margin, 0))
			collided = true;
	}

	r_result_count = cbk.amount;
	return collided;
}

bool PhysicsDirectSpaceStateSW::rest_info(RID p_shape, const Transform &p_shape_xform, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) {
	ShapeSW *shape = space_sw_query_shape(p_shape);
	ERR_FAIL_COND_V(!shape, 0);
	if (!space->broadphase)
		return false;

	AABB aabb = space_sw_query_aabb(shape, p_shape_xform, nullptr, p_margin);
	int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	_RestCallbackData rcd;
	// Zero doubles as the mark for no contact: the callback only stores lengths above it, so the
	// test after the loop needs no separate flag and best_object is non-null once that test
	// passes.
	rcd.best_len = 0;
	rcd.best_object = nullptr;
	rcd.best_shape = 0;

	for (int i = 0; i < amount; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		if (!space_sw_passes_filter(col_obj, p_exclude, p_layer_mask, p_object_type_mask))
			continue;

		int shape_idx = space->intersection_query_subindex_results[i];
		rcd.object = col_obj;
		rcd.shape = shape_idx;
		// The return value is not needed, as whatever was found is in rcd.
		CollisionSolverSW::solve_static(shape, p_shape_xform, col_obj->get_shape(shape_idx), space_sw_candidate_xform(col_obj, shape_idx), _rest_cbk_result, &rcd, nullptr, p_margin, 0);
	}

	if (rcd.best_len == 0)
		return false;

	r_info->collider_id = rcd.best_object->get_instance_id();
	r_info->shape = rcd.best_shape;
	r_info->normal = rcd.best_normal;
	r_info->point = rcd.best_contact;
	r_info->rid = rcd.best_object->get_self();
	// Uses the contact point just stored, so this has to come after r_info->point is set.
	r_info->linear_velocity = space_sw_velocity_at(rcd.best_object, r_info->point);
	return true;
}

// ---- lifecycle ----------------------------------------------------------------------------

SpaceSW::SpaceSW() :
		body_pair_slots(sizeof(BodyPairSW)),
		area_pair_slots(sizeof(AreaPairSW)) {
	// Derives the cached square from the member's default, as set_param does for later changes.
	contact_max_separation_squared = BodyPairSW::squared_limit(contact_max_separation);
	body_linear_velocity_sleep_treshold = _GLOBAL_DEF("physics/sleep_threshold_linear", 0.1);
	// The default is 8 degrees in radians, about 0.1396.
	body_angular_velocity_sleep_treshold = _GLOBAL_DEF("physics/sleep_threshold_angular", (8.0 / 180.0 * Math_PI));

	// Made before the broad phase check, so the query object exists even when the constructor
	// returns early there.
	direct_access = memnew(PhysicsDirectSpaceStateSW);
	direct_access->space = this;

	ERR_FAIL_COND(!BroadPhaseSW::create_func);
	broadphase = BroadPhaseSW::create_func();
	// Both callbacks get the space as user data, since they are static and reach its counter and
	// slot pools through that pointer.
	broadphase->set_pair_callback(_broadphase_pair, this);
	broadphase->set_unpair_callback(_broadphase_unpair, this);
}

// Unlinks every node still in p_list, with no report.
template <class T>
static void space_sw_unlink_all(typename SelfList<T>::List &p_list) {
	// Only the links are cut; the bodies and areas that hold the nodes are not deleted. Each round
	// removes the head, so the loop ends when the list is empty.
	while (p_list.first())
		p_list.remove(p_list.first());
}

SpaceSW::~SpaceSW() {
	// The server empties a space before deleting it. Objects still here
	// would keep pointing at it, and the broad phase would drop their pair
	// constraints without the unpair callback, leaving them in the bodies'
	// and areas' lists: take them out first.
	while (objects.front())
		objects.front()->get()->set_space(nullptr);

	if (broadphase)
		memdelete(broadphase);
	// Deleted after the broad phase. The slot pools are members and outlive this whole body, so
	// unpair callbacks that run while the objects leave can still give their slots back.
	memdelete(direct_access);

	// The lists are members that go away after this body, so a node left linked would keep
	// pointing at a list that no longer exists.
	space_sw_unlink_all<BodySW>(active_list);
	space_sw_unlink_all<BodySW>(inertia_update_list);
	space_sw_unlink_all<BodySW>(state_query_list);
	space_sw_unlink_all<AreaSW>(monitor_query_list);
	space_sw_unlink_all<AreaSW>(area_moved_list);
}
