/*************************************************************************/
/*  space_2d_sw.h                                                        */
/*************************************************************************/
// One 2D space: its parameters, its set of collision objects (bodies and
// areas) and its broad phase.
//
// This is the part of the space that collision objects lean on: the object
// set they enter and leave through their own set_space, and the broad phase
// their shapes register in. The pair callbacks, the body lists, the queries
// and the motion test come with the pair constraints and the stepper.
#ifndef VARLO_SERVERS_PHYSICS_2D_SPACE_2D_SW_H
#define VARLO_SERVERS_PHYSICS_2D_SPACE_2D_SW_H

#include "core/rid.h"
#include "core/self_list.h"
#include "core/set.h"
#include "servers/physics_2d/broad_phase_2d_sw.h"
#include "servers/physics_2d_server.h"

class Area2DSW;
class Body2DSW;
class CollisionObject2DSW;

class Space2DSW {
	RID self;
	BroadPhase2DSW *broadphase = nullptr;
	Set<CollisionObject2DSW *> objects;
	bool locked = false;
	Area2DSW *area = nullptr;

	SelfList<Body2DSW>::List active_list;
	SelfList<Body2DSW>::List inertia_update_list;
	SelfList<Body2DSW>::List state_query_list;
	SelfList<Area2DSW>::List moved_area_list;

	int active_objects = 0;
	int island_count = 0;

	real_t contact_recycle_radius = 0.01;
	real_t contact_max_separation = 0.05;
	real_t contact_max_allowed_penetration = 0.01;
	real_t constraint_bias = 0.01;
	real_t body_linear_velocity_sleep_treshold = 0.01;
	real_t body_angular_velocity_sleep_treshold = 0.13962634; // 8 degrees
	real_t body_time_to_sleep = 0.5; // seconds

public:
	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	/// The space's broad phase, made by BroadPhase2DSW::create_func; null
	/// when no factory was installed (reported at construction).
	BroadPhase2DSW *get_broadphase() { return broadphase; }

	/// Objects enter and leave only through their own set_space.
	void add_object(CollisionObject2DSW *p_object);
	void remove_object(CollisionObject2DSW *p_object);
	const Set<CollisionObject2DSW *> &get_objects() const { return objects; }

	/// The space's own area: its gravity and damping apply to the bodies
	/// outside overriding areas. None until the server assigns it.
	void set_default_area(Area2DSW *p_area) { area = p_area; }
	Area2DSW *get_default_area() const { return area; }

	/// Awake bodies, most recently added first.
	const SelfList<Body2DSW>::List &get_active_body_list() const { return active_list; }
	void body_add_to_active_list(SelfList<Body2DSW> *p_body) { active_list.add(p_body); }
	void body_remove_from_active_list(SelfList<Body2DSW> *p_body) { active_list.remove(p_body); }
	/// Bodies whose mass properties are recomputed at the next step.
	SelfList<Body2DSW>::List &get_inertia_update_list() { return inertia_update_list; }
	void body_add_to_inertia_update_list(SelfList<Body2DSW> *p_body) { inertia_update_list.add(p_body); }
	void body_remove_from_inertia_update_list(SelfList<Body2DSW> *p_body) { inertia_update_list.remove(p_body); }
	/// Bodies whose force-integration callback runs after the step.
	SelfList<Body2DSW>::List &get_state_query_list() { return state_query_list; }
	void body_add_to_state_query_list(SelfList<Body2DSW> *p_body) { state_query_list.add(p_body); }
	void body_remove_from_state_query_list(SelfList<Body2DSW> *p_body) { state_query_list.remove(p_body); }

	/// Areas whose transform changed since the last step.
	SelfList<Area2DSW>::List &get_moved_area_list() { return moved_area_list; }
	void area_add_to_moved_list(SelfList<Area2DSW> *p_area) { moved_area_list.add(p_area); }
	void area_remove_from_moved_list(SelfList<Area2DSW> *p_area) { moved_area_list.remove(p_area); }

	/// The start of a step: the queued bodies recompute their mass
	/// properties, once each however often they were queued.
	void setup();
	/// The end of a step: the broad phase runs its update.
	void update();

	/// What the last step did, for the server's process info.
	void set_active_objects(int p_count) { active_objects = p_count; }
	int get_active_objects() const { return active_objects; }
	void set_island_count(int p_count) { island_count = p_count; }
	int get_island_count() const { return island_count; }

	/// While locked (being stepped) the direct queries refuse to run.
	void lock() { locked = true; }
	void unlock() { locked = false; }
	bool is_locked() const { return locked; }

	/// Parameters other than the seven space parameters are ignored (set)
	/// or read as 0 (get).
	void set_param(Physics2DServer::SpaceParameter p_param, real_t p_value);
	real_t get_param(Physics2DServer::SpaceParameter p_param) const;

	real_t get_body_linear_velocity_sleep_treshold() const { return body_linear_velocity_sleep_treshold; }
	real_t get_body_angular_velocity_sleep_treshold() const { return body_angular_velocity_sleep_treshold; }
	real_t get_body_time_to_sleep() const { return body_time_to_sleep; }
	real_t get_constraint_bias() const { return constraint_bias; }

	Space2DSW();
	/// Deletes the broad phase without any unpair callback.
	~Space2DSW();
};

#endif // VARLO_SERVERS_PHYSICS_2D_SPACE_2D_SW_H
