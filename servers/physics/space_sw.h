/*************************************************************************/
/*  space_sw.h                                                           */
/*************************************************************************/
// One 3D physics world: the collision objects in it, their broad phase and
// the pair constraints it makes, the work lists the stepper and the query
// flush walk, the tunable parameters and the direct space state that
// answers the immediate queries.
//
// Index:
//   PhysicsDirectSpaceStateSW ... the five queries (ray, shape, cast,
//                                 collide, rest)
//   SpaceSW ..................... the record, the pair callbacks, the flush
//
// One step, as the stepper drives it:
//   lock, setup (inertias) ... islands, setup/solve of the pairs ... update,
//   unlock; later the server's flush runs call_queries: the queued bodies'
//   force-integration callbacks first, then the queued areas' reports.
//
// The queries share the two candidate arrays of the space, so no two of
// them run at once on one space; nothing here allocates
// per query or per queued object (the list links live in the objects).
#ifndef VARLO_SERVERS_PHYSICS_SPACE_SW_H
#define VARLO_SERVERS_PHYSICS_SPACE_SW_H

#include "core/rid.h"
#include "core/self_list.h"
#include "core/set.h"
#include "servers/creation_order.h"
#include "servers/pair_slots.h"
#include "servers/physics/broad_phase_sw.h"
#include "servers/physics_server.h"

class AreaSW;
class BodySW;
class CollisionObjectSW;
class ShapeSW;
class SpaceSW;

// ---- PhysicsDirectSpaceStateSW -----------------------------------------

/// The queries of one space, between steps. Every query culls the broad
/// phase, filters each (object, shape) candidate by layer, kind and
/// exclusion, runs the exact test and writes into the caller's storage.
class PhysicsDirectSpaceStateSW : public PhysicsDirectSpaceState {
	OBJ_TYPE(PhysicsDirectSpaceStateSW, PhysicsDirectSpaceState);

public:
	/// The table the query shapes are looked up in: the software server
	/// points it at its own shape table. Null: every shape query reports
	/// and returns its neutral value.
	static RID_Owner<ShapeSW> *shape_owner;

	SpaceSW *space = nullptr;

	bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) override;
	int intersect_shape(const RID &p_shape, const Transform &p_xform, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) override;
	bool cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, float p_margin, float &p_closest_safe, float &p_closest_unsafe, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION, ShapeRestInfo *r_info = nullptr) override;
	bool collide_shape(RID p_shape, const Transform &p_shape_xform, float p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) override;
	bool rest_info(RID p_shape, const Transform &p_shape_xform, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) override;

	PhysicsDirectSpaceStateSW() {}
};

// ---- Contact collectors ----------------------------------------------------

/// The deepest contact of a rest query: the state of _rest_cbk_result.
struct _RestCallbackData {
	const CollisionObjectSW *object = nullptr;
	const CollisionObjectSW *best_object = nullptr;
	int shape = 0;
	int best_shape = 0;
	Vector3 best_contact;
	Vector3 best_normal;
	float best_len = 0;
};

void _rest_cbk_result(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata);

// ---- SpaceSW ---------------------------------------------------------------

class SpaceSW : public CreationOrdered {
public:
	/// The objects in the space, in the order they were made: freeing the
	/// space takes them out in it.
	typedef Set<CollisionObjectSW *, CreationOrdered::Order<CollisionObjectSW>> ObjectSet;

	/// Capacity of the cull arrays; further candidates are left out.
	enum {
		INTERSECTION_QUERY_MAX = 2048
	};

private:
	PhysicsDirectSpaceStateSW *direct_access = nullptr;
	RID self;
	BroadPhaseSW *broadphase = nullptr;

	SelfList<BodySW>::List active_list;
	SelfList<BodySW>::List inertia_update_list;
	SelfList<BodySW>::List state_query_list;
	SelfList<AreaSW>::List monitor_query_list;
	SelfList<AreaSW>::List area_moved_list;

	ObjectSet objects;

	AreaSW *area = nullptr;

	real_t contact_recycle_radius = 0.01;
	real_t contact_max_separation = 0.05;
	real_t contact_max_separation_squared = 0; // BodyPairSW::squared_limit of it
	real_t contact_max_allowed_penetration = 0.01;
	real_t constraint_bias = 0.01;

	CollisionObjectSW *intersection_query_results[INTERSECTION_QUERY_MAX];
	int intersection_query_subindex_results[INTERSECTION_QUERY_MAX];

	// The two thresholds are read from the project settings at construction.
	real_t body_linear_velocity_sleep_treshold = 0.1;
	real_t body_angular_velocity_sleep_treshold = 0.13962634015954636; // 8 degrees
	real_t body_time_to_sleep = 0.5; // seconds
	real_t body_angular_velocity_damp_ratio = 10;

	bool locked = false;
	bool calling_queries = false;
	bool delete_after_queries = false;

	int island_count = 0;
	int active_objects = 0;
	int collision_pairs = 0;

	// The pair constraints live in slots of whole cache lines taken from
	// slabs, the last freed taken first, so that pairs begun and ended in a
	// step reuse memory instead of allocating.
	PairSlots body_pair_slots;
	PairSlots area_pair_slots;

	RID static_global_body;

	static void *_broadphase_pair(CollisionObjectSW *A, int p_subindex_A, CollisionObjectSW *B, int p_subindex_B, void *p_self);
	static void _broadphase_unpair(CollisionObjectSW *A, int p_subindex_A, CollisionObjectSW *B, int p_subindex_B, void *p_data, void *p_self);

	friend class PhysicsDirectSpaceStateSW;

public:
	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	/// The space's broad phase, made by BroadPhaseSW::create_func; null
	/// when no factory was installed (reported at construction).
	BroadPhaseSW *get_broadphase() { return broadphase; }

	/// Objects enter and leave only through their own set_space.
	void add_object(CollisionObjectSW *p_object);
	void remove_object(CollisionObjectSW *p_object);
	const ObjectSet &get_objects() const { return objects; }

	/// A static body of the space for joints given no second body.
	void set_static_global_body(const RID &p_body) { static_global_body = p_body; }
	RID get_static_global_body() const { return static_global_body; }

	/// The space's own area: its gravity and density apply to the bodies
	/// outside overriding areas. None until the server assigns it.
	void set_default_area(AreaSW *p_area) { area = p_area; }
	AreaSW *get_default_area() const { return area; }

	// -- Work lists: each object links its own node (no allocation) -------

	/// Awake bodies, most recently added first.
	const SelfList<BodySW>::List &get_active_body_list() const { return active_list; }
	void body_add_to_active_list(SelfList<BodySW> *p_body) { active_list.add(p_body); }
	void body_remove_from_active_list(SelfList<BodySW> *p_body) { active_list.remove(p_body); }
	/// Bodies whose mass properties are recomputed at the next step.
	SelfList<BodySW>::List &get_inertia_update_list() { return inertia_update_list; }
	void body_add_to_inertia_update_list(SelfList<BodySW> *p_body) { inertia_update_list.add(p_body); }
	void body_remove_from_inertia_update_list(SelfList<BodySW> *p_body) { inertia_update_list.remove(p_body); }
	/// Bodies whose force-integration callback runs at the next flush.
	SelfList<BodySW>::List &get_state_query_list() { return state_query_list; }
	void body_add_to_state_query_list(SelfList<BodySW> *p_body) { state_query_list.add(p_body); }
	void body_remove_from_state_query_list(SelfList<BodySW> *p_body) { state_query_list.remove(p_body); }

	/// Areas whose monitor reports are delivered at the next flush.
	SelfList<AreaSW>::List &get_monitor_query_list() { return monitor_query_list; }
	void area_add_to_monitor_query_list(SelfList<AreaSW> *p_area) { monitor_query_list.add(p_area); }
	void area_remove_from_monitor_query_list(SelfList<AreaSW> *p_area) { monitor_query_list.remove(p_area); }
	/// Areas whose transform changed since the last step.
	SelfList<AreaSW>::List &get_moved_area_list() { return area_moved_list; }
	void area_add_to_moved_list(SelfList<AreaSW> *p_area) { area_moved_list.add(p_area); }
	void area_remove_from_moved_list(SelfList<AreaSW> *p_area) { area_moved_list.remove(p_area); }

	// -- Step and flush -----------------------------------------------------

	/// The start of a step: the queued bodies recompute their mass
	/// properties, once each however often they were queued.
	void setup();
	/// The end of a step: the broad phase runs its update.
	void update();
	/// The server's flush: every queued body's force-integration callback,
	/// then every queued area's monitor reports. Each object is unlinked
	/// before it is called, so a callback may free it or requeue it.
	void call_queries();
	/// True during call_queries: a callback that frees the space leaves its
	/// deletion to the server's flush, after the call returns.
	bool is_calling_queries() const { return calling_queries; }
	void set_delete_after_queries() { delete_after_queries = true; }
	bool is_delete_after_queries() const { return delete_after_queries; }

	/// What the last step did, for the server's process info.
	void set_active_objects(int p_count) { active_objects = p_count; }
	int get_active_objects() const { return active_objects; }
	void set_island_count(int p_count) { island_count = p_count; }
	int get_island_count() const { return island_count; }
	/// Live pair constraints.
	int get_collision_pairs() const { return collision_pairs; }

	/// While locked (being stepped) the server hands out no direct state;
	/// the ray query refuses by itself.
	void lock() { locked = true; }
	void unlock() { locked = false; }
	bool is_locked() const { return locked; }

	// -- Parameters ---------------------------------------------------------

	/// Parameters other than the eight space parameters are ignored (set)
	/// or read as 0 (get).
	void set_param(PhysicsServer::SpaceParameter p_param, real_t p_value);
	real_t get_param(PhysicsServer::SpaceParameter p_param) const;

	real_t get_contact_recycle_radius() const { return contact_recycle_radius; }
	real_t get_contact_max_separation() const { return contact_max_separation; }
	real_t get_contact_max_separation_squared() const { return contact_max_separation_squared; }
	real_t get_contact_max_allowed_penetration() const { return contact_max_allowed_penetration; }
	real_t get_constraint_bias() const { return constraint_bias; }
	real_t get_body_linear_velocity_sleep_treshold() const { return body_linear_velocity_sleep_treshold; }
	real_t get_body_angular_velocity_sleep_treshold() const { return body_angular_velocity_sleep_treshold; }
	real_t get_body_time_to_sleep() const { return body_time_to_sleep; }
	real_t get_body_angular_velocity_damp_ratio() const { return body_angular_velocity_damp_ratio; }

	// -- Queries ------------------------------------------------------------

	PhysicsDirectSpaceStateSW *get_direct_state() { return direct_access; }

	SpaceSW();
	/// Takes out any object still in it, deletes the broad phase and the
	/// direct state, and unlinks whatever is still queued: no object keeps
	/// a link into a dead space.
	~SpaceSW();
};

#endif // VARLO_SERVERS_PHYSICS_SPACE_SW_H
