/*************************************************************************/
/*  space_2d_sw.cpp                                                      */
/*************************************************************************/
#include "servers/physics_2d/space_2d_sw.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/area_pair_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/body_pair_2d_sw.h"
#include "servers/physics_2d/collision_solver_2d_sw.h"

RID_Owner<Shape2DSW> *Physics2DDirectSpaceStateSW::shape_owner = nullptr;

// ---- record and parameters --------------------------------------------------------

void Space2DSW::add_object(CollisionObject2DSW *p_object) {
	ERR_FAIL_COND(objects.has(p_object));
	objects.insert(p_object);
}

void Space2DSW::remove_object(CollisionObject2DSW *p_object) {
	ERR_FAIL_COND(!objects.has(p_object));
	objects.erase(p_object);
}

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
	if (type_A > type_B) {
		SWAP(A, B);
		SWAP(p_subindex_A, p_subindex_B);
		SWAP(type_A, type_B);
	}

	Space2DSW *self = static_cast<Space2DSW *>(p_self);
	self->collision_pairs++;

	if (type_A == CollisionObject2DSW::TYPE_AREA) {
		Area2DSW *area = static_cast<Area2DSW *>(A);
		if (type_B == CollisionObject2DSW::TYPE_AREA) {
			Area2DSW *area_b = static_cast<Area2DSW *>(B);
			return memnew(Area2Pair2DSW(area_b, p_subindex_B, area, p_subindex_A));
		}
		Body2DSW *body = static_cast<Body2DSW *>(B);
		return memnew(AreaPair2DSW(body, p_subindex_B, area, p_subindex_A));
	}

	return memnew(BodyPair2DSW(static_cast<Body2DSW *>(A), p_subindex_A, static_cast<Body2DSW *>(B), p_subindex_B));
}

void Space2DSW::_broadphase_unpair(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_data, void *p_self) {
	Space2DSW *self = static_cast<Space2DSW *>(p_self);
	self->collision_pairs--;
	Constraint2DSW *c = static_cast<Constraint2DSW *>(p_data);
	memdelete(c);
}

// ---- motion test ------------------------------------------------------------------------

int Space2DSW::_cull_aabb_for_body(Body2DSW *p_body, const Rect2 &p_aabb) {
	return 0;
}

bool Space2DSW::test_body_motion(Body2DSW *p_body, const Vector2 &p_motion, float p_margin, Physics2DServer::MotionResult *r_result) {
	return false;
}

// ---- lifecycle ----------------------------------------------------------------------------

Space2DSW::Space2DSW() {
	direct_access = memnew(Physics2DDirectSpaceStateSW);
	direct_access->space = this;

	ERR_FAIL_COND(!BroadPhase2DSW::create_func);
	broadphase = BroadPhase2DSW::create_func();
	broadphase->set_pair_callback(_broadphase_pair, this);
	broadphase->set_unpair_callback(_broadphase_unpair, this);
}

// Unlinks every node still in p_list, with no report.
template <class T>
static void space_2d_sw_unlink_all(typename SelfList<T>::List &p_list) {
	while (p_list.first())
		p_list.remove(p_list.first());
}

Space2DSW::~Space2DSW() {
	if (broadphase)
		memdelete(broadphase);
	memdelete(direct_access);

	space_2d_sw_unlink_all<Body2DSW>(active_list);
	space_2d_sw_unlink_all<Body2DSW>(inertia_update_list);
	space_2d_sw_unlink_all<Body2DSW>(state_query_list);
	space_2d_sw_unlink_all<Area2DSW>(monitor_query_list);
	space_2d_sw_unlink_all<Area2DSW>(area_moved_list);
}
