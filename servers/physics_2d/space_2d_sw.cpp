/*************************************************************************/
/*  space_2d_sw.cpp                                                      */
/*************************************************************************/
#include "servers/physics_2d/space_2d_sw.h"

#include "core/error_macros.h"
#include "core/math/math_finite.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/area_pair_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/body_pair_2d_sw.h"
#include "servers/physics_2d/collision_solver_2d_sw.h"

#include <cmath>

// Keeps the state of one physics space and answers spatial questions about it. The broad phase
// reports overlapping shape pairs through two callbacks, which build and destroy the constraints
// for those pairs. Queries and the motion test share one pattern: cull candidates by rectangle or
// segment into the space's intersection_query arrays, filter them, then run an exact shape test on
// what is left. Those arrays belong to the space and are overwritten by the next cull, so a result
// list must be used up before another query runs on the same space. Contact points come back
// through the two collector callbacks, whose per-candidate fields have to be set before each
// solver call.
RID_Owner<Shape2DSW> *Physics2DDirectSpaceStateSW::shape_owner = nullptr;

// ---- record and parameters --------------------------------------------------------

void Space2DSW::add_object(CollisionObject2DSW *p_object) {
	// Adding an object twice is reported and ignored, so one removal is enough to take it out.
	ERR_FAIL_COND(objects.has(p_object));
	objects.insert(p_object);
}

void Space2DSW::remove_object(CollisionObject2DSW *p_object) {
	ERR_FAIL_COND(!objects.has(p_object));
	objects.erase(p_object);
}

// Values are stored as given, with no range check. A parameter not listed here changes nothing,
// and get_param answers 0 for it.
void Space2DSW::set_param(Physics2DServer::SpaceParameter p_param, real_t p_value) {
	switch (p_param) {
		case Physics2DServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS: contact_recycle_radius = p_value; break;
		case Physics2DServer::SPACE_PARAM_CONTACT_MAX_SEPARATION: contact_max_separation = p_value; break;
		case Physics2DServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION: contact_max_allowed_penetration = p_value; break;
		case Physics2DServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_TRESHOLD: body_linear_velocity_sleep_treshold = p_value; break;
		case Physics2DServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_TRESHOLD: body_angular_velocity_sleep_treshold = p_value; break;
		case Physics2DServer::SPACE_PARAM_BODY_TIME_TO_SLEEP: body_time_to_sleep = p_value; break;
		case Physics2DServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS: constraint_bias = p_value; break;
	}
}

real_t Space2DSW::get_param(Physics2DServer::SpaceParameter p_param) const {
	switch (p_param) {
		case Physics2DServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS: return contact_recycle_radius;
		case Physics2DServer::SPACE_PARAM_CONTACT_MAX_SEPARATION: return contact_max_separation;
		case Physics2DServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION: return contact_max_allowed_penetration;
		case Physics2DServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_TRESHOLD: return body_linear_velocity_sleep_treshold;
		case Physics2DServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_TRESHOLD: return body_angular_velocity_sleep_treshold;
		case Physics2DServer::SPACE_PARAM_BODY_TIME_TO_SLEEP: return body_time_to_sleep;
		case Physics2DServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS: return constraint_bias;
	}
	return 0;
}

// ---- step and flush ------------------------------------------------------------------

void Space2DSW::setup() {
	// Taking the first node until none is left, rather than walking the list, needs no next
	// pointer that the removal would spoil. The node stays linked while update_inertias runs and
	// is unlinked afterwards.
	while (inertia_update_list.first()) {
		SelfList<Body2DSW> *e = inertia_update_list.first();
		e->self()->update_inertias();
		inertia_update_list.remove(e);
	}
}

void Space2DSW::update() {
	if (broadphase)
		broadphase->update();
}

// The changes of one kind in order, each body's links asked for ahead:
// the body's line with the links' ends, then the links' last lines, where
// a search from the end reads and an entry at the end writes.
template <bool REMOVALS>
static void space_2d_sw_apply_link_changes(const std::vector<Space2DSW::IslandLinkChange> &p_changes) {
	// Entry 24, for example, has its body asked for at i = 8 and its links at i = 16, and is
	// applied at i = 24. The first eight entries are applied with nothing asked for ahead, and
	// short lists simply skip the prefetches.
	const size_t n = p_changes.size();
	const Space2DSW::IslandLinkChange *changes = p_changes.data();
	for (size_t i = 0; i < n; i++) {
		if (i + 16 < n)
			changes[i + 16].body->prefetch_island();
		// Reaching the links goes through the body, so this request trails the body's own by eight
		// entries to give that line time to arrive.
		if (i + 8 < n)
			changes[i + 8].body->get_island_links().prefetch_last_lines();
		const Space2DSW::IslandLinkChange &c = changes[i];
		// REMOVALS is a template constant, so each instantiation does one kind of work and the
		// list it is given must hold that kind alone.
		if (REMOVALS)
			c.body->erase_island_link(c.link.constraint, c.link.serial());
		else
			c.body->enter_island_link(c.link);
	}
}

// Ends a hold: changes gathered in the two lists are now applied to the bodies. Entries go first,
// because a link both entered and removed during the hold must exist before it can be erased; the
// other way round it would be entered last and stay.
void Space2DSW::release_island_links() {
	holding_links = false;
	space_2d_sw_apply_link_changes<false>(held_link_entries);
	space_2d_sw_apply_link_changes<true>(held_link_removals);
	held_link_entries.clear();
	held_link_removals.clear();
}

void Space2DSW::call_queries() {
	// Each object leaves the list before its call: a callback that frees
	// the object (or moves it to another space) leaves no link behind to
	// unlink afterwards, and one that queues it again has it called again
	// in this same flush.
	while (state_query_list.first()) {
		SelfList<Body2DSW> *e = state_query_list.first();
		Body2DSW *b = e->self();
		state_query_list.remove(e);
		b->call_queries();
	}

	// Areas are served after the body list has run dry. An area queued by a body callback is
	// therefore still called in this flush, while a body queued by an area callback waits for the
	// next one.
	while (monitor_query_list.first()) {
		SelfList<Area2DSW> *e = monitor_query_list.first();
		Area2DSW *a = e->self();
		monitor_query_list.remove(e);
		a->call_queries();
	}
}

// ---- pairing ---------------------------------------------------------------------------

void *Space2DSW::_broadphase_pair(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_self) {
	CollisionObject2DSW::Type type_A = A->get_type();
	CollisionObject2DSW::Type type_B = B->get_type();
	// Sorts the two objects by type so that a mixed pair has its area in A, which leaves three
	// cases to handle below. Each subindex has to travel with its object, or the constraint would
	// watch the wrong shape.
	if (type_A > type_B) {
		SWAP(A, B);
		SWAP(p_subindex_A, p_subindex_B);
		SWAP(type_A, type_B);
	}

	Space2DSW *self = static_cast<Space2DSW *>(p_self);
	// Counted before anything is allocated, so a pair that ends up without a constraint is counted
	// too. The unpair callback subtracts before its null check, which keeps the two in balance.
	self->collision_pairs++;

	if (type_A == CollisionObject2DSW::TYPE_AREA) {
		Area2DSW *area = static_cast<Area2DSW *>(A);
		if (type_B == CollisionObject2DSW::TYPE_AREA) {
			Area2DSW *area_b = static_cast<Area2DSW *>(B);
			return memnew(Area2Pair2DSW(area_b, p_subindex_B, area, p_subindex_A));
		}
		Body2DSW *body = static_cast<Body2DSW *>(B);
		// The constructor takes the body first and the area second, the reverse of the sorted
		// order.
		return memnew(AreaPair2DSW(body, p_subindex_B, area, p_subindex_A));
	}

	// Body pairs are built in place in pooled slots, while the area pairs above come from memnew.
	// The unpair callback must release each kind in its own way.
	void *slot = self->body_pair_slots.take();
	ERR_FAIL_COND_V(!slot, nullptr); // out of memory: the pair stays without a constraint
	return new (slot) BodyPair2DSW(static_cast<Body2DSW *>(A), p_subindex_A, static_cast<Body2DSW *>(B), p_subindex_B);
}

// The stepper's setup asks for a pair's four lines; a field more and every
// pair would take a fifth.
static_assert(PairSlots::slot_bytes(sizeof(BodyPair2DSW)) <= 4 * PairSlots::LINE, "a contact pair outgrew four cache lines");

// Receives as p_data what the pair callback returned for this pair, which may be null, and undoes
// it.
void Space2DSW::_broadphase_unpair(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_data, void *p_self) {
	Space2DSW *self = static_cast<Space2DSW *>(p_self);
	self->collision_pairs--;
	Constraint2DSW *c = static_cast<Constraint2DSW *>(p_data);
	if (!c)
		return; // its pair found no memory
	if (c->is_contact_pair()) {
		// Made in a slot by the pair callback above.
		void *slot = _memblock_of(c);
		// The destructor is called by hand because the slot goes back to the pool, not to the
		// heap. The slot's address is taken beforehand, while c is still a live object.
		c->~Constraint2DSW();
		self->body_pair_slots.give(slot);
		return;
	}
	// Pairs with an area in them were made with memnew.
	memdelete(c);
}

// ---- contact collectors ------------------------------------------------------------------

void space_2d_sw_collect_contact(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata) {
	// Solver callback that stores point pairs in the caller's buffer, which needs room for 2 * max
	// vectors. It can be called many times, over several candidates, and keeps filling the same
	// buffer.
	Space2DSWCollector *cbk = static_cast<Space2DSWCollector *>(p_userdata);
	// With no capacity, amount would equal max at once and the replacement branch would write into
	// a buffer that has no room.
	if (cbk->max == 0)
		return;

	// A zero direction means no filter at all, which is how areas and ordinary bodies pass
	// through.
	if (cbk->valid_dir != Vector2()) {
		// One-way: only pairs within the depth and inside the direction's cone.
		if (p_point_A.distance_squared_to(p_point_B) > cbk->valid_depth * cbk->valid_depth)
			return;
		// The direction tested runs from B to A. Two coincident points normalize to a zero vector,
		// whose dot product is 0, so a one-way filter drops them.
		if ((double)cbk->valid_dir.dot((p_point_A - p_point_B).normalized()) < 0.7071)
			return;
	}

	if (cbk->amount == cbk->max) {
		// Full: the closest stored pair gives way to a farther new one.
		real_t min_depth = 1e20;
		// With max = 2 and stored squared distances 4 and 9, a new pair at 16 overwrites the first
		// one, and a new pair at 1 is dropped. A tie with the smallest replaces it. The amount
		// stays at max.
		int min_depth_idx = 0;
		for (int i = 0; i < cbk->amount; i++) {
			real_t d = cbk->ptr[i * 2 + 0].distance_squared_to(cbk->ptr[i * 2 + 1]);
			if (d < min_depth) {
				min_depth = d;
				min_depth_idx = i;
			}
		}
		real_t d = p_point_A.distance_squared_to(p_point_B);
		if (d < min_depth)
			return;
		cbk->ptr[min_depth_idx * 2 + 0] = p_point_A;
		cbk->ptr[min_depth_idx * 2 + 1] = p_point_B;
	} else {
		// Pairs lie side by side, A at the even index and B at the odd one: the third pair goes to
		// 4 and 5.
		cbk->ptr[cbk->amount * 2 + 0] = p_point_A;
		cbk->ptr[cbk->amount * 2 + 1] = p_point_B;
		cbk->amount++;
	}
}

// Solver callback that keeps a single contact, the one with the longest distance between its two
// points, across all solver calls that share the same record. The caller sets object, shape and
// the one-way fields before each call, and best_len to 0 before the first.
void _rest_cbk_result(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata) {
	_RestCallbackData2D *rd = static_cast<_RestCallbackData2D *>(p_userdata);

	if (rd->valid_dir != Vector2()) {
		if (p_point_A.distance_squared_to(p_point_B) > rd->valid_depth * rd->valid_depth)
			return;
		if ((double)rd->valid_dir.dot((p_point_A - p_point_B).normalized()) < 0.7853981633974483) // pi / 4
			return;
	}

	Vector2 contact_rel = p_point_B - p_point_A;
	float len = contact_rel.length();
	// Since best_len starts at 0, a zero-length contact is never taken, which also keeps the
	// division below from dividing by zero. On a tie the earlier contact stays.
	if (len <= rd->best_len)
		return;

	rd->best_len = len;
	rd->best_contact = p_point_B;
	rd->best_normal = contact_rel / len;
	// The owner is copied along with the contact, because object and shape are overwritten for the
	// next candidate.
	rd->best_object = rd->object;
	rd->best_shape = rd->shape;
}

// The one-way filter of a candidate: a body's direction and depth, none
// for an area.
static inline void space_2d_sw_one_way_of(const CollisionObject2DSW *p_object, Vector2 &r_dir, float &r_depth) {
	if (p_object->get_type() == CollisionObject2DSW::TYPE_BODY) {
		const Body2DSW *b = static_cast<const Body2DSW *>(p_object);
		r_dir = b->get_one_way_collision_direction();
		r_depth = b->get_one_way_collision_max_depth();
	} else {
		// The zeros have to be written, not skipped: callers reuse one record for all candidates,
		// and an area would otherwise inherit the filter of the body before it.
		r_dir = Vector2();
		r_depth = 0;
	}
}

static inline bool space_2d_sw_is_one_way_body(const CollisionObject2DSW *p_object) {
	return p_object->get_type() == CollisionObject2DSW::TYPE_BODY && static_cast<const Body2DSW *>(p_object)->get_one_way_collision_direction() != Vector2();
}

// Whether a displacement and a margin can be swept at all: NaN or infinite
// values would sweep nothing and report the whole motion as free.
// The reports quote these names.
static inline bool space_2d_sw_sweep_finite(const Vector2 &p_motion, float p_margin) {
	return is_finite(p_motion) && is_finite(p_margin);
}

static inline bool space_2d_sw_xform_finite(const Matrix32 &p_xform) {
	return is_finite(p_xform);
}

// What sweeping a shape along a motion finds at one candidate.
enum Space2DSWCastOutcome {
	SPACE_2D_SW_CAST_MISS, // never reached, or a one-way body that lets it by
	SPACE_2D_SW_CAST_STUCK, // touching it at the start
	// The two fractions are written for this outcome alone; after the others the caller's
	// variables hold nothing usable.
	SPACE_2D_SW_CAST_HIT, // r_low is free, r_hi touches
};

// Sweeps p_shape (at p_xform, grown by p_margin) along p_motion against
// the candidate's shape: the free fraction by eight halvings, each seeded
// with the motion's direction as the axis likely to separate; a one-way
// body blocks only when a contact just past r_hi passes its filter.
static Space2DSWCastOutcome space_2d_sw_cast_candidate(const Shape2DSW *p_shape, const Matrix32 &p_xform, const Vector2 &p_motion, float p_margin, const CollisionObject2DSW *p_obj, int p_shape_idx, real_t p_max_penetration, float &r_low, float &r_hi) {
	const Shape2DSW *against_shape = p_obj->get_shape(p_shape_idx);
	Matrix32 col_obj_xform = p_obj->get_transform() * p_obj->get_shape_transform(p_shape_idx);

	// One solve over the whole motion weeds out candidates that are never reached, before the nine
	// or more solves that a hit costs.
	if (!CollisionSolver2DSW::solve(p_shape, p_xform, p_motion, against_shape, col_obj_xform, Vector2(), nullptr, nullptr, nullptr, p_margin))
		return SPACE_2D_SW_CAST_MISS;

	bool one_way = space_2d_sw_is_one_way_body(p_obj);
	// Overlap at the start blocks an ordinary candidate outright. A one-way body that is already
	// overlapped is passed through instead.
	if (CollisionSolver2DSW::solve(p_shape, p_xform, Vector2(), against_shape, col_obj_xform, Vector2(), nullptr, nullptr, nullptr, p_margin))
		return one_way ? SPACE_2D_SW_CAST_MISS : SPACE_2D_SW_CAST_STUCK;

	// Invariant: the sweep up to low is free and the sweep up to hi touches. With first contact at
	// 0.3 the halvings end at low = 0.296875 and hi = 0.30078125, a gap of 1/256. A contact within
	// the first 1/256 leaves low at 0, which is still a hit and not a stuck start.
	float low = 0;
	float hi = 1;
	Vector2 mnormal = p_motion.normalized();
	for (int k = 0; k < 8; k++) {
		// The solver gets the shortened motion, not a moved transform, so each step asks whether
		// anything is touched up to ofs. A thin candidate that the shape would have passed by then
		// still counts.
		float ofs = (low + hi) * 0.5;
		// The axis is passed by pointer, so each solve starts from a fresh copy of the motion's
		// direction.
		Vector2 sep = mnormal;
		if (CollisionSolver2DSW::solve(p_shape, p_xform, p_motion * ofs, against_shape, col_obj_xform, Vector2(), nullptr, nullptr, &sep, p_margin))
			hi = ofs;
		else
			low = ofs;
	}

	if (one_way) {
		const Body2DSW *body = static_cast<const Body2DSW *>(p_obj);
		// Room for one pair is enough, as the question is merely whether any contact gets through
		// the filter.
		Vector2 cd[2];
		Space2DSWCollector cbk;
		cbk.max = 1;
		cbk.amount = 0;
		cbk.ptr = cd;
		cbk.valid_dir = body->get_one_way_collision_direction();
		cbk.valid_depth = body->get_one_way_collision_max_depth();
		Vector2 sep = mnormal;
		bool collided = CollisionSolver2DSW::solve(p_shape, p_xform, p_motion * (hi + p_max_penetration), against_shape, col_obj_xform, Vector2(), space_2d_sw_collect_contact, &cbk, &sep, p_margin);
		// The solver can report a collision while the collector has refused all of its contacts;
		// amount tells the two apart.
		if (!collided || cbk.amount == 0)
			return SPACE_2D_SW_CAST_MISS;
	}

	r_low = low;
	r_hi = hi;
	return SPACE_2D_SW_CAST_HIT;
}

// ---- motion test ----------------------------------------------------------------------------

int Space2DSW::_cull_aabb_for_body(Body2DSW *p_body, const Rect2 &p_aabb) {
	// Culls into the space's shared arrays and then compacts them in place, leaving at the front
	// the shapes this body can collide with. Returns how many there are; the entries behind that
	// count are rejects.
	if (!broadphase)
		return 0;
	int amount = broadphase->cull_aabb(p_aabb, intersection_query_results, INTERSECTION_QUERY_MAX, intersection_query_subindex_results);

	for (int i = 0; i < amount; i++) {
		CollisionObject2DSW *obj = intersection_query_results[i];
		// The order of the tests matters: areas are ruled out before the cast to Body2DSW. An
		// exception listed on either of the two bodies is enough to drop the candidate.
		bool keep = true;
		if (obj == p_body)
			keep = false;
		else if (obj->get_type() == CollisionObject2DSW::TYPE_AREA)
			keep = false;
		else if (!obj->test_collision_mask(p_body))
			keep = false;
		else if (static_cast<Body2DSW *>(obj)->has_exception(p_body->get_self()) || p_body->has_exception(obj->get_self()))
			keep = false;
		else if (obj->is_shape_set_as_trigger(intersection_query_subindex_results[i]))
			keep = false;

		// A reject trades places with the last entry, and i steps back so that the entry moved in
		// is tested as well. With three entries and the first rejected, the third moves to index
		// 0, amount becomes 2 and index 0 is looked at again. The order of the candidates is not
		// kept.
		if (!keep) {
			if (i < amount - 1) {
				SWAP(intersection_query_results[i], intersection_query_results[amount - 1]);
				SWAP(intersection_query_subindex_results[i], intersection_query_subindex_results[amount - 1]);
			}
			amount--;
			i--;
		}
	}
	return amount;
}

// Works out how far the body could move, in three stages: push it out of overlaps, sweep its
// shapes along the motion, then find the contact that stops it. The body itself is not moved; a
// copy of its transform is. Returns true when a blocking contact was found, and r_result may be
// null. A motion or margin that is not finite returns false with r_result untouched.
bool Space2DSW::test_body_motion(Body2DSW *p_body, const Vector2 &p_motion, float p_margin, Physics2DServer::MotionResult *r_result) {
	ERR_FAIL_COND_V(!space_2d_sw_sweep_finite(p_motion, p_margin), false);

	// -- preparation: the body's rectangle grown by the margin ---------------
	Rect2 body_aabb;
	for (int i = 0; i < p_body->get_shape_count(); i++) {
		if (i == 0)
			body_aabb = p_body->get_shape_aabb(i);
		else
			body_aabb = body_aabb.merge(p_body->get_shape_aabb(i));
	}
	// The solver calls of the recovery and rest stages use the margin, so candidates lying within
	// it have to be culled as well.
	body_aabb = body_aabb.grow(p_margin);

	Matrix32 body_transform = p_body->get_transform();

	// The limit counts point pairs, hence two vectors for each in sr.
	const int max_results = 32;
	int recover_attempts = 4;
	Vector2 sr[max_results * 2];

	// -- recovery: push the body out of what it overlaps, 0.4 of the way
	//    per stored pair, at most four times --------------------------------
	do {
		// A new collector for each attempt: contacts found at the previous position no longer hold
		// once the body has been pushed. All shapes of the body share it, so their pushes are
		// summed.
		Space2DSWCollector cbk;
		cbk.max = max_results;
		cbk.amount = 0;
		cbk.ptr = sr;

		bool collided = false;
		// Culled again on each attempt, because the rectangle moves with the recovery.
		int amount = _cull_aabb_for_body(p_body, body_aabb);

		for (int j = 0; j < p_body->get_shape_count(); j++) {
			if (p_body->is_shape_set_as_trigger(j))
				continue;
			Matrix32 body_shape_xform = body_transform * p_body->get_shape_transform(j);
			Shape2DSW *body_shape = p_body->get_shape(j);
			for (int i = 0; i < amount; i++) {
				const CollisionObject2DSW *col_obj = intersection_query_results[i];
				int shape_idx = intersection_query_subindex_results[i];
				space_2d_sw_one_way_of(col_obj, cbk.valid_dir, cbk.valid_depth);
				// Assigned from the amount, not from the solver's answer, so a hit whose contacts
				// were all filtered out does not count. The amount never shrinks within an
				// attempt, so once true it stays true.
				if (CollisionSolver2DSW::solve(body_shape, body_shape_xform, Vector2(), col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), Vector2(), space_2d_sw_collect_contact, &cbk, nullptr, p_margin))
					collided = cbk.amount > 0;
			}
		}

		if (!collided)
			break;

		Vector2 recover_motion;
		// Each pair pushes from A towards B. A pair 5 units deep moves the body 2 units; two such
		// pairs along the same direction add up to 4.
		for (int i = 0; i < cbk.amount; i++)
			recover_motion += (sr[i * 2 + 1] - sr[i * 2 + 0]) * 0.4;

		// Pushes that cancel out would give the same position and the same contacts again, so
		// further attempts are pointless.
		if (recover_motion == Vector2())
			break;

		// The transform and the rectangle must shift together, or later culls would look around
		// the old position.
		body_transform.elements[2] += recover_motion;
		body_aabb.pos += recover_motion;

		recover_attempts--;
	} while (recover_attempts);

	// What the attempts added up to, relative to where the body really is. It is part of the
	// reported motion.
	Vector2 recovery = body_transform.get_origin() - p_body->get_transform().get_origin();

	// -- cast: the free fraction of the motion, by bisection per candidate --
	float safe = 1.0;
	float unsafe = 1.0;
	int best_shape = -1;
	{
		// Covers the recovered start and the end of the motion, so candidates anywhere between
		// them are culled.
		Rect2 motion_aabb = body_aabb;
		motion_aabb.pos += p_motion;
		motion_aabb = motion_aabb.merge(body_aabb);

		int amount = _cull_aabb_for_body(p_body, motion_aabb);

		for (int j = 0; j < p_body->get_shape_count(); j++) {
			if (p_body->is_shape_set_as_trigger(j))
				continue;
			Matrix32 body_shape_xform = body_transform * p_body->get_shape_transform(j);
			Shape2DSW *body_shape = p_body->get_shape(j);

			bool stuck = false;
			float best_safe = 1;
			float best_unsafe = 1;

			for (int i = 0; i < amount; i++) {
				float low, hi;
				// The sweep uses a margin of 0, unlike the other two stages. With the margin, a
				// body resting just beside a wall would count as stuck and could not slide along
				// it.
				Space2DSWCastOutcome outcome = space_2d_sw_cast_candidate(body_shape, body_shape_xform, p_motion, 0, intersection_query_results[i], intersection_query_subindex_results[i], contact_max_allowed_penetration, low, hi);
				if (outcome == SPACE_2D_SW_CAST_MISS)
					continue;
				if (outcome == SPACE_2D_SW_CAST_STUCK) {
					stuck = true;
					break;
				}
				// The candidate reached first decides. Its hi is taken along with its low, so both
				// fractions describe the same contact.
				if (low < best_safe) {
					best_safe = low;
					best_unsafe = hi;
				}
			}

			// One stuck shape holds the whole body, so the remaining shapes are not tried. With
			// both fractions at 0 the rest stage looks at the recovered position itself.
			if (stuck) {
				safe = 0;
				unsafe = 0;
				best_shape = j;
				break;
			}
			// The exact comparison works because best_safe keeps its initial 1 unless a candidate
			// lowers it, and a hit gives at most 255/256.
			if (best_safe == 1.0)
				continue;
			if (best_safe < safe) {
				safe = best_safe;
				unsafe = best_unsafe;
				best_shape = j;
			}
		}
	}

	// -- rest: the deepest contact at the first blocked position -----------
	bool collided = false;
	if (safe >= 1) {
		// nothing in the way
	} else {
		// The body is placed at the blocked fraction, not the free one, because there the sweep
		// has found a touch that can yield a contact.
		Matrix32 ugt = body_transform;
		ugt.elements[2] += p_motion * unsafe;

		_RestCallbackData2D rcd;
		rcd.best_len = 0;
		rcd.best_object = nullptr;
		rcd.best_shape = 0;

		Matrix32 body_shape_xform = ugt * p_body->get_shape_transform(best_shape);
		// Only the shape that stopped the motion is tested here, against fresh candidates around
		// the blocked position.
		Shape2DSW *body_shape = p_body->get_shape(best_shape);

		body_aabb.pos += p_motion * unsafe;
		int amount = _cull_aabb_for_body(p_body, body_aabb);

		for (int i = 0; i < amount; i++) {
			const CollisionObject2DSW *col_obj = intersection_query_results[i];
			int shape_idx = intersection_query_subindex_results[i];
			space_2d_sw_one_way_of(col_obj, rcd.valid_dir, rcd.valid_depth);
			rcd.object = col_obj;
			rcd.shape = shape_idx;
			CollisionSolver2DSW::solve(body_shape, body_shape_xform, Vector2(), col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), Vector2(), _rest_cbk_result, &rcd, nullptr, p_margin);
		}

		if (rcd.best_len != 0) {
			if (r_result) {
				// Areas never survive the candidate search: it is a body.
				const Body2DSW *body = static_cast<const Body2DSW *>(rcd.best_object);
				r_result->collider = body->get_self();
				r_result->collider_id = body->get_instance_id();
				r_result->collider_shape = rcd.best_shape;
				r_result->collision_normal = rcd.best_normal;
				r_result->collision_point = rcd.best_contact;
				r_result->collider_metadata = body->get_shape_metadata(rcd.best_shape);

				// Velocity of the collider at the contact point: its linear velocity plus the
				// turning part. With an angular velocity of 2 and the contact 3 units along x from
				// the origin, turning adds (0, 6).
				Vector2 rel_vec = r_result->collision_point - body->get_transform().get_origin();
				r_result->collider_velocity = Vector2(-body->get_angular_velocity() * rel_vec.y, body->get_angular_velocity() * rel_vec.x) + body->get_linear_velocity();

				// For a motion of (100, 0), a free fraction of 0.25 and a recovery of (0, -2),
				// motion is (25, -2) and remainder is (75, 0). The recovery does not reduce the
				// remainder.
				r_result->motion = p_motion * safe + recovery;
				r_result->remainder = p_motion - p_motion * safe;
			}
			collided = true;
		}
	}

	// An unblocked body still reports its recovery, so the motion returned can differ from the one
	// asked for.
	if (!collided && r_result) {
		r_result->motion = p_motion + recovery;
		r_result->remainder = Vector2();
	}
	return collided;
}

// ---- direct space state --------------------------------------------------------------------

// Layer and kind: an area when the mask selects areas, a body when it
// selects the bit of its mode.
static inline bool space_2d_sw_match_object_type_query(const CollisionObject2DSW *p_object, uint32_t p_layer_mask, uint32_t p_type_mask) {
	if ((p_object->get_layer_mask() & p_layer_mask) == 0)
		return false;
	if (p_object->get_type() == CollisionObject2DSW::TYPE_AREA)
		return p_type_mask & Physics2DDirectSpaceState::TYPE_MASK_AREA;
	const Body2DSW *body = static_cast<const Body2DSW *>(p_object);
	// The mode serves as a bit index: mode 2 needs bit value 4 in the type mask.
	return (1 << body->get_mode()) & p_type_mask;
}

static inline bool space_2d_sw_passes_filter(const CollisionObject2DSW *p_object, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_type_mask) {
	return space_2d_sw_match_object_type_query(p_object, p_layer_mask, p_type_mask) && !p_exclude.has(p_object->get_self());
}

// The fields every result record shares.
template <class R>
static inline void space_2d_sw_fill_common(R &r_result, const CollisionObject2DSW *p_object, int p_shape) {
	r_result.rid = p_object->get_self();
	r_result.collider_id = p_object->get_instance_id();
	// Looked up by id, so an object without one gets a null collider.
	r_result.collider = r_result.collider_id ? ObjectDB::get_instance(r_result.collider_id) : nullptr;
	r_result.shape = p_shape;
	r_result.metadata = p_object->get_shape_metadata(p_shape);
}

// The server's shape of a query, or null with the table's report.
static inline Shape2DSW *space_2d_sw_query_shape(const RID &p_shape) {
	RID_Owner<Shape2DSW> *owner = Physics2DDirectSpaceStateSW::shape_owner;
	ERR_FAIL_COND_V(!owner, nullptr);
	return owner->get(p_shape);
}

// The query shape's world rectangle, moved along p_motion when it counts,
// grown by the margin.
static inline Rect2 space_2d_sw_query_aabb(const Shape2DSW *p_shape, const Matrix32 &p_xform, const Vector2 *p_motion, float p_margin) {
	// Merging the start and end rectangles covers the path between them. A 10 by 10 rectangle at
	// the origin moved by (20, 0) becomes 30 by 10; a margin of 1 then makes it 32 by 12, starting
	// at (-1, -1).
	Rect2 aabb = p_xform.xform(p_shape->get_aabb());
	if (p_motion)
		aabb = aabb.merge(Rect2(aabb.pos + *p_motion, aabb.size));
	return aabb.grow(p_margin);
}

int Physics2DDirectSpaceStateSW::intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) {
	if (p_result_max <= 0 || !space->broadphase)
		return 0;

	// The broad phase takes a rectangle, so the point is given a tiny one around it. The exact
	// answer comes from contains_point below.
	Rect2 aabb;
	aabb.pos = p_point - Vector2(0.00001, 0.00001);
	aabb.size = Vector2(0.00002, 0.00002);

	int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	int cc = 0;
	for (int i = 0; i < amount && cc < p_result_max; i++) {
		const CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		// Of the queries here, this is the one that also asks for is_pickable.
		if (!space_2d_sw_passes_filter(col_obj, p_exclude, p_layer_mask, p_object_type_mask) || !col_obj->is_pickable())
			continue;

		int shape_idx = space->intersection_query_subindex_results[i];
		Shape2DSW *shape = col_obj->get_shape(shape_idx);
		// The shape tests in its own space, so the point is taken there. The affine inverse also
		// undoes any scale in the two transforms.
		Vector2 local_point = (col_obj->get_transform() * col_obj->get_shape_transform(shape_idx)).affine_inverse().xform(p_point);
		if (!shape->contains_point(local_point))
			continue;

		space_2d_sw_fill_common(r_results[cc], col_obj, shape_idx);
		cc++;
	}
	return cc;
}

bool Physics2DDirectSpaceStateSW::intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) {
	// A ray cast while the space is locked is reported and answered as no hit.
	ERR_FAIL_COND_V(space->locked, false);
	if (!space->broadphase)
		return false;

	Vector2 begin = p_from;
	Vector2 end = p_to;
	Vector2 normal = (end - begin).normalized();

	int amount = space->broadphase->cull_segment(begin, end, space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	bool collided = false;
	Vector2 res_point, res_normal;
	int res_shape = 0;
	const CollisionObject2DSW *res_obj = nullptr;
	real_t min_d = 1e10;

	for (int i = 0; i < amount; i++) {
		const CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!space_2d_sw_passes_filter(col_obj, p_exclude, p_layer_mask, p_object_type_mask))
			continue;

		int shape_idx = space->intersection_query_subindex_results[i];
		// The inverse of object * shape is the shape's inverse times the object's, so the factors
		// appear in reverse order.
		Matrix32 inv_xform = col_obj->get_shape_inv_transform(shape_idx) * col_obj->get_inv_transform();

		Vector2 local_from = inv_xform.xform(begin);
		Vector2 local_to = inv_xform.xform(end);

		Vector2 shape_point, shape_normal;
		if (!col_obj->get_shape(shape_idx)->intersect_segment(local_from, local_to, shape_point, shape_normal))
			continue;

		Matrix32 xform = col_obj->get_transform() * col_obj->get_shape_transform(shape_idx);
		shape_point = xform.xform(shape_point);

		// Position along the ray's direction, not distance from its start; the start's share is
		// the same for all hits, so the smallest value is still the nearest. From (100, 0) to
		// (200, 0), hits at x = 120 and 150 compare as 120 and 150. A zero-length ray gives 0 for
		// each, and the first hit stays.
		real_t ld = normal.dot(shape_point);
		if (ld < min_d) {
			min_d = ld;
			res_point = shape_point;
			// Multiplying by the transpose of the inverse keeps the normal perpendicular to the
			// surface under uneven scale, where the plain transform would tilt it.
			res_normal = inv_xform.basis_xform_inv(shape_normal).normalized();
			res_shape = shape_idx;
			res_obj = col_obj;
			collided = true;
		}
	}

	if (!collided)
		return false;

	space_2d_sw_fill_common(r_result, res_obj, res_shape);
	r_result.normal = res_normal;
	r_result.position = res_point;
	return true;
}

int Physics2DDirectSpaceStateSW::intersect_shape(const RID &p_shape, const Matrix32 &p_xform, const Vector2 &p_motion, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) {
	if (p_result_max <= 0)
		return 0;

	Shape2DSW *shape = space_2d_sw_query_shape(p_shape);
	ERR_FAIL_COND_V(!shape, 0);
	if (!space->broadphase)
		return 0;

	Rect2 aabb = space_2d_sw_query_aabb(shape, p_xform, nullptr, p_margin);
	int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	int cc = 0;
	for (int i = 0; i < amount && cc < p_result_max; i++) {
		const CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!space_2d_sw_passes_filter(col_obj, p_exclude, p_layer_mask, p_object_type_mask))
			continue;

		int shape_idx = space->intersection_query_subindex_results[i];
		// With no callback the solver just answers yes or no, which is all this query reports.
		if (!CollisionSolver2DSW::solve(shape, p_xform, p_motion, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), Vector2(), nullptr, nullptr, nullptr, p_margin))
			continue;

		space_2d_sw_fill_common(r_results[cc], col_obj, shape_idx);
		cc++;
	}
	return cc;
}

// Finds how far a shape can travel, as fractions of p_motion. With nothing in the way it returns
// true and sets both fractions to 1. When it returns false the two output fractions are left as
// they were.
bool Physics2DDirectSpaceStateSW::cast_motion(const RID &p_shape, const Matrix32 &p_xform, const Vector2 &p_motion, float p_margin, float &p_closest_safe, float &p_closest_unsafe, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) {
	Shape2DSW *shape = space_2d_sw_query_shape(p_shape);
	ERR_FAIL_COND_V(!shape, false);
	// The answer for a sweep that cannot be made is "cannot move".
	ERR_FAIL_COND_V(!space_2d_sw_sweep_finite(p_motion, p_margin) || !space_2d_sw_xform_finite(p_xform), false);
	if (!space->broadphase)
		return false;

	Rect2 aabb = space_2d_sw_query_aabb(shape, p_xform, &p_motion, p_margin);
	int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	float best_safe = 1;
	float best_unsafe = 1;

	for (int i = 0; i < amount; i++) {
		const CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!space_2d_sw_passes_filter(col_obj, p_exclude, p_layer_mask, p_object_type_mask))
			continue;

		float low, hi;
		Space2DSWCastOutcome outcome = space_2d_sw_cast_candidate(shape, p_xform, p_motion, p_margin, col_obj, space->intersection_query_subindex_results[i], space->contact_max_allowed_penetration, low, hi);
		if (outcome == SPACE_2D_SW_CAST_MISS)
			continue;
		if (outcome == SPACE_2D_SW_CAST_STUCK)
			return false; // already touching at the start
		// Both fractions come from the same candidate, the one with the smallest free part.
		if (low < best_safe) {
			best_safe = low;
			best_unsafe = hi;
		}
	}

	p_closest_safe = best_safe;
	p_closest_unsafe = best_unsafe;
	return true;
}

bool Physics2DDirectSpaceStateSW::collide_shape(RID p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_motion, float p_margin, Vector2 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) {
	// An early return leaves r_result_count as the caller had it; it is written once the shape and
	// the broad phase have been found.
	if (p_result_max <= 0)
		return false;

	Shape2DSW *shape = space_2d_sw_query_shape(p_shape);
	ERR_FAIL_COND_V(!shape, 0);
	if (!space->broadphase)
		return false;

	Rect2 aabb = space_2d_sw_query_aabb(shape, p_shape_xform, &p_motion, p_margin);
	int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	bool collided = false;
	r_result_count = 0;

	Space2DSWCollector cbk;
	// The limit is in point pairs, so r_results needs twice as many vectors. Once it is full the
	// deepest pairs are kept, over all candidates together.
	cbk.max = p_result_max;
	cbk.amount = 0;
	cbk.ptr = r_results;

	for (int i = 0; i < amount; i++) {
		const CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!space_2d_sw_passes_filter(col_obj, p_exclude, p_layer_mask, p_object_type_mask))
			continue;

		int shape_idx = space->intersection_query_subindex_results[i];
		space_2d_sw_one_way_of(col_obj, cbk.valid_dir, cbk.valid_depth);
		if (CollisionSolver2DSW::solve(shape, p_shape_xform, p_motion, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), Vector2(), space_2d_sw_collect_contact, &cbk, nullptr, p_margin))
			collided = cbk.amount > 0;
	}

	r_result_count = cbk.amount;
	return collided;
}

// Reports the single deepest contact among all candidates. r_info is written only when there is
// one.
bool Physics2DDirectSpaceStateSW::rest_info(RID p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_motion, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) {
	Shape2DSW *shape = space_2d_sw_query_shape(p_shape);
	ERR_FAIL_COND_V(!shape, 0);
	if (!space->broadphase)
		return false;

	Rect2 aabb = space_2d_sw_query_aabb(shape, p_shape_xform, &p_motion, p_margin);
	int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	_RestCallbackData2D rcd;
	rcd.best_len = 0;
	rcd.best_object = nullptr;
	rcd.best_shape = 0;

	for (int i = 0; i < amount; i++) {
		const CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!space_2d_sw_passes_filter(col_obj, p_exclude, p_layer_mask, p_object_type_mask))
			continue;

		int shape_idx = space->intersection_query_subindex_results[i];
		space_2d_sw_one_way_of(col_obj, rcd.valid_dir, rcd.valid_depth);
		rcd.object = col_obj;
		rcd.shape = shape_idx;
		CollisionSolver2DSW::solve(shape, p_shape_xform, p_motion, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), Vector2(), _rest_cbk_result, &rcd, nullptr, p_margin);
	}

	// Contacts of zero length are never stored, so 0 here means that none was found and
	// best_object is still null.
	if (rcd.best_len == 0)
		return false;

	r_info->collider_id = rcd.best_object->get_instance_id();
	r_info->shape = rcd.best_shape;
	r_info->normal = rcd.best_normal;
	r_info->point = rcd.best_contact;
	r_info->rid = rcd.best_object->get_self();
	r_info->metadata = rcd.best_object->get_shape_metadata(rcd.best_shape);
	// Unlike in the motion test, the winner can be an area here. It gets a zero velocity, and the
	// cast is made for bodies alone.
	if (rcd.best_object->get_type() == CollisionObject2DSW::TYPE_BODY) {
		const Body2DSW *body = static_cast<const Body2DSW *>(rcd.best_object);
		Vector2 rel_vec = r_info->point - body->get_transform().get_origin();
		r_info->linear_velocity = Vector2(-body->get_angular_velocity() * rel_vec.y, body->get_angular_velocity() * rel_vec.x) + body->get_linear_velocity();
	} else {
		r_info->linear_velocity = Vector2();
	}
	return true;
}

// ---- lifecycle ----------------------------------------------------------------------------

Space2DSW::Space2DSW() :
		body_pair_slots(sizeof(BodyPair2DSW)) {
	direct_access = memnew(Physics2DDirectSpaceStateSW);
	// The queries reach the broad phase and the shared result arrays through this pointer, so it
	// is set before the object can be used.
	direct_access->space = this;

	// With no factory registered the constructor reports and stops here, leaving the space without
	// pairing.
	ERR_FAIL_COND(!BroadPhase2DSW::create_func);
	broadphase = BroadPhase2DSW::create_func();
	// The space passes itself as user data, which comes back as p_self in the two static
	// callbacks. Both are set before any object can join, so no pair is made without its
	// constraint.
	broadphase->set_pair_callback(_broadphase_pair, this);
	broadphase->set_unpair_callback(_broadphase_unpair, this);
}

// Unlinks every node still in p_list, with no report.
template <class T>
static void space_2d_sw_unlink_all(typename SelfList<T>::List &p_list) {
	// Starts from the front each time, since a removed node can no longer lead to the next one.
	while (p_list.first())
		p_list.remove(p_list.first());
}

// The first loop ends because set_space(nullptr) takes the object out of objects; if it did not,
// the same front element would come up forever.
Space2DSW::~Space2DSW() {
	// The server empties a space before deleting it. Objects still here
	// would keep pointing at it, and the broad phase would drop their pair
	// constraints without the unpair callback, leaving them in the bodies'
	// and areas' lists: take them out first.
	while (objects.front())
		objects.front()->get()->set_space(nullptr);

	// Deleted after the objects have left, while body_pair_slots still exists, so that unpairing
	// can hand its slots back.
	if (broadphase)
		memdelete(broadphase);
	memdelete(direct_access);

	// Nodes belong to bodies and areas that may outlive the space, so they are unlinked before the
	// list heads disappear with it.
	space_2d_sw_unlink_all<Body2DSW>(active_list);
	space_2d_sw_unlink_all<Body2DSW>(inertia_update_list);
	space_2d_sw_unlink_all<Body2DSW>(state_query_list);
	space_2d_sw_unlink_all<Area2DSW>(monitor_query_list);
	space_2d_sw_unlink_all<Area2DSW>(area_moved_list);

	// Every pair ended with its objects above: the slots are all free, and
	// their slabs go with body_pair_slots.
}
