/*************************************************************************/
/*  space_2d_sw.h                                                        */
/*************************************************************************/
// One 2D physics world: the collision objects in it, their broad phase and
// the pair constraints it makes, the work lists the stepper and the query
// flush walk, the tunable parameters, the kinematic motion test and the
// direct space state that answers the immediate queries.
//
// Index:
//   Physics2DDirectSpaceStateSW ... the six queries (ray, point, shape,
//                                   cast, collide, rest)
//   Space2DSW ..................... the record, the pair callbacks, the
//                                   flush, the motion test
//
// One step, as the stepper drives it:
//   lock, setup (inertias) ... islands, setup/solve of the pairs ... update,
//   unlock; later the server's flush runs call_queries: the queued bodies'
//   force-integration callbacks first, then the queued areas' reports.
//
// The queries and the motion test share the two candidate arrays of the
// space, so no two of them run at once on one space; nothing here allocates
// per query or per queued object (the list links live in the objects).
#ifndef VARLO_SERVERS_PHYSICS_2D_SPACE_2D_SW_H
#define VARLO_SERVERS_PHYSICS_2D_SPACE_2D_SW_H

#include "core/rid.h"
#include "core/self_list.h"
#include "core/set.h"
#include "servers/creation_order.h"
#include "servers/island_links.h"
#include "servers/pair_slots.h"
#include "servers/physics_2d/broad_phase_2d_sw.h"
#include "servers/physics_2d_server.h"


class Area2DSW;
class Body2DSW;
class CollisionObject2DSW;
class Constraint2DSW;
class Shape2DSW;
class Space2DSW;

// ---- Physics2DDirectSpaceStateSW -----------------------------------------

/// The queries of one space, between steps. Every query culls the broad
/// phase, filters each (object, shape) candidate by layer, kind and
/// exclusion, runs the exact test and writes into the caller's storage.
class Physics2DDirectSpaceStateSW : public Physics2DDirectSpaceState {
	OBJ_TYPE(Physics2DDirectSpaceStateSW, Physics2DDirectSpaceState);

public:
	/// The table the query shapes are looked up in: the software server
	/// points it at its own shape table. Null: every shape query reports
	/// and returns its neutral value.
	static RID_Owner<Shape2DSW> *shape_owner;

	Space2DSW *space = nullptr;

	bool intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) override;
	int intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) override;
	int intersect_shape(const RID &p_shape, const Matrix32 &p_xform, const Vector2 &p_motion, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) override;
	bool cast_motion(const RID &p_shape, const Matrix32 &p_xform, const Vector2 &p_motion, float p_margin, float &p_closest_safe, float &p_closest_unsafe, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) override;
	bool collide_shape(RID p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_motion, float p_margin, Vector2 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) override;
	bool rest_info(RID p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_motion, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) override;

	Physics2DDirectSpaceStateSW() {}
};

// ---- Contact collectors ----------------------------------------------------

/// A buffer of contact pairs, with an optional one-way filter: what the
/// motion test, the cast and collide queries and the server's shape
/// collision gather their contacts in.
struct Space2DSWCollector {
	Vector2 valid_dir; // zero: no one-way filter
	float valid_depth = 0;
	int max = 0; // pairs that fit in ptr
	int amount = 0; // pairs stored
	Vector2 *ptr = nullptr; // 2 × max points: (point on A, point on B) each
};

/// The contact callback that fills a Space2DSWCollector: appends while
/// there is room, then replaces the closest stored pair by a farther one.
void space_2d_sw_collect_contact(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata);

/// The deepest contact of a rest query: the state of _rest_cbk_result.
struct _RestCallbackData2D {
	const CollisionObject2DSW *object = nullptr;
	const CollisionObject2DSW *best_object = nullptr;
	int shape = 0;
	int best_shape = 0;
	Vector2 best_contact;
	Vector2 best_normal;
	float best_len = 0;
	Vector2 valid_dir;
	float valid_depth = 0;
};

void _rest_cbk_result(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata);

// ---- Space2DSW ---------------------------------------------------------------

class Space2DSW : public CreationOrdered {
public:
	// By creation, so that freeing a space takes its objects out of the
	// broad phase, and ends their pairs, in an order the heap cannot change.
	typedef Set<CollisionObject2DSW *, CreationOrdered::Order<CollisionObject2DSW>> ObjectSet;
	/// Capacity of the cull arrays; further candidates are left out.
	enum {
		INTERSECTION_QUERY_MAX = 2048
	};

	/// A change to a body's island links held back by the space: the link
	/// entering, or the link of that constraint and serial leaving (its
	/// serial in the link's serial_pos, over a zero position bit).
	struct IslandLinkChange {
		Body2DSW *body;
		IslandLinks<Constraint2DSW>::Link link;
	};

private:
	Physics2DDirectSpaceStateSW *direct_access = nullptr;
	RID self;
	BroadPhase2DSW *broadphase = nullptr;

	SelfList<Body2DSW>::List active_list;
	SelfList<Body2DSW>::List inertia_update_list;
	SelfList<Body2DSW>::List state_query_list;
	SelfList<Area2DSW>::List monitor_query_list;
	SelfList<Area2DSW>::List area_moved_list;

	ObjectSet objects;

	Area2DSW *area = nullptr;

	real_t contact_recycle_radius = 0.01;
	real_t contact_max_separation = 0.05;
	real_t contact_max_allowed_penetration = 0.01;
	real_t constraint_bias = 0.01;

	CollisionObject2DSW *intersection_query_results[INTERSECTION_QUERY_MAX];
	int intersection_query_subindex_results[INTERSECTION_QUERY_MAX];

	real_t body_linear_velocity_sleep_treshold = 0.01;
	real_t body_angular_velocity_sleep_treshold = 0.13962634; // 8 degrees
	real_t body_time_to_sleep = 0.5; // seconds

	bool locked = false;

	int island_count = 0;
	int active_objects = 0;
	int collision_pairs = 0;

	// A falling pile makes and ends contact pairs by the thousand a step:
	// they live in slots of whole cache lines, the last freed taken first
	// (still in the cache), instead of one heap block each at any offset in
	// its lines.
	PairSlots body_pair_slots;

	// While the stepper moves the bodies, the broad phase makes and ends
	// contact pairs by the thousand a step in a falling pile, each entering
	// or leaving the island links of two bodies whose lists are cold: one
	// wait after another. The changes are held here instead, in the order
	// they come, and entered together once the bodies have moved, each
	// body's links asked for a few changes ahead: the entries first, then
	// the removals, which leaves every list as the changes in their order
	// would (a link leaves only after it entered, and a removal names its
	// constraint's serial, so a constraint made later in the same place is
	// another link).
	std::vector<IslandLinkChange> held_link_entries;
	std::vector<IslandLinkChange> held_link_removals;
	bool holding_links = false;

	static void *_broadphase_pair(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_self);
	static void _broadphase_unpair(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_data, void *p_self);

	friend class Physics2DDirectSpaceStateSW;

public:
	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	/// The space's broad phase, made by BroadPhase2DSW::create_func; null
	/// when no factory was installed (reported at construction).
	BroadPhase2DSW *get_broadphase() { return broadphase; }

	/// Objects enter and leave only through their own set_space.
	void add_object(CollisionObject2DSW *p_object);
	void remove_object(CollisionObject2DSW *p_object);
	const ObjectSet &get_objects() const { return objects; }

	/// The space's own area: its gravity and damping apply to the bodies
	/// outside overriding areas. None until the server assigns it.
	void set_default_area(Area2DSW *p_area) { area = p_area; }
	Area2DSW *get_default_area() const { return area; }

	// -- Work lists: each object links its own node (no allocation) -------

	/// Awake bodies, most recently added first.
	const SelfList<Body2DSW>::List &get_active_body_list() const { return active_list; }
	void body_add_to_active_list(SelfList<Body2DSW> *p_body) { active_list.add(p_body); }
	void body_remove_from_active_list(SelfList<Body2DSW> *p_body) { active_list.remove(p_body); }
	/// Bodies whose mass properties are recomputed at the next step.
	SelfList<Body2DSW>::List &get_inertia_update_list() { return inertia_update_list; }
	void body_add_to_inertia_update_list(SelfList<Body2DSW> *p_body) { inertia_update_list.add(p_body); }
	void body_remove_from_inertia_update_list(SelfList<Body2DSW> *p_body) { inertia_update_list.remove(p_body); }
	/// Bodies whose force-integration callback runs at the next flush.
	SelfList<Body2DSW>::List &get_state_query_list() { return state_query_list; }
	void body_add_to_state_query_list(SelfList<Body2DSW> *p_body) { state_query_list.add(p_body); }
	void body_remove_from_state_query_list(SelfList<Body2DSW> *p_body) { state_query_list.remove(p_body); }

	/// Areas whose monitor reports are delivered at the next flush.
	SelfList<Area2DSW>::List &get_monitor_query_list() { return monitor_query_list; }
	void area_add_to_monitor_query_list(SelfList<Area2DSW> *p_area) { monitor_query_list.add(p_area); }
	void area_remove_from_monitor_query_list(SelfList<Area2DSW> *p_area) { monitor_query_list.remove(p_area); }
	/// Areas whose transform changed since the last step.
	SelfList<Area2DSW>::List &get_moved_area_list() { return area_moved_list; }
	void area_add_to_moved_list(SelfList<Area2DSW> *p_area) { area_moved_list.add(p_area); }
	void area_remove_from_moved_list(SelfList<Area2DSW> *p_area) { area_moved_list.remove(p_area); }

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

	/// From hold_island_links to release_island_links, the bodies' island
	/// links stay as they were: the constraints entering and leaving them
	/// are held, in order, and entered by the release. Nothing may read the
	/// links in between (the stepper holds them while the bodies move).
	void hold_island_links() { holding_links = true; }
	bool is_holding_island_links() const { return holding_links; }
	/// The next held entry or removal, for the caller to fill in place;
	/// the last entry taken back by drop_last_held_entry.
	IslandLinkChange &hold_island_link_change(bool p_removal) {
		std::vector<IslandLinkChange> &held = p_removal ? held_link_removals : held_link_entries;
		held.emplace_back();
		return held.back();
	}
	void drop_last_held_entry() { held_link_entries.pop_back(); }
	void release_island_links();

	/// What the last step did, for the server's process info.
	void set_active_objects(int p_count) { active_objects = p_count; }
	int get_active_objects() const { return active_objects; }
	void set_island_count(int p_count) { island_count = p_count; }
	int get_island_count() const { return island_count; }
	/// Live pair constraints.
	int get_collision_pairs() const { return collision_pairs; }

	/// While locked (being stepped) the server hands out no direct state
	/// and runs no motion test; the ray query refuses by itself.
	void lock() { locked = true; }
	void unlock() { locked = false; }
	bool is_locked() const { return locked; }

	// -- Parameters ---------------------------------------------------------

	/// Parameters other than the seven space parameters are ignored (set)
	/// or read as 0 (get).
	void set_param(Physics2DServer::SpaceParameter p_param, real_t p_value);
	real_t get_param(Physics2DServer::SpaceParameter p_param) const;

	real_t get_contact_recycle_radius() const { return contact_recycle_radius; }
	real_t get_contact_max_separation() const { return contact_max_separation; }
	real_t get_contact_max_allowed_penetration() const { return contact_max_allowed_penetration; }
	real_t get_constraint_bias() const { return constraint_bias; }
	real_t get_body_linear_velocity_sleep_treshold() const { return body_linear_velocity_sleep_treshold; }
	real_t get_body_angular_velocity_sleep_treshold() const { return body_angular_velocity_sleep_treshold; }
	real_t get_body_time_to_sleep() const { return body_time_to_sleep; }

	// -- Queries ------------------------------------------------------------

	Physics2DDirectSpaceStateSW *get_direct_state() { return direct_access; }

	/// The (object, shape) candidates in p_aabb that may block p_body, in
	/// the first entries of the cull arrays; their count.
	int _cull_aabb_for_body(Body2DSW *p_body, const Rect2 &p_aabb);
	/// How far p_body could move along p_motion now, and what it would hit
	/// first; moves nothing. r_result may be null.
	bool test_body_motion(Body2DSW *p_body, const Vector2 &p_motion, float p_margin, Physics2DServer::MotionResult *r_result);

	Space2DSW();
	/// Takes out any object still in it, deletes the broad phase and the
	/// direct state, and unlinks whatever is still queued: no object keeps
	/// a link into a dead space.
	~Space2DSW();
};

#endif // VARLO_SERVERS_PHYSICS_2D_SPACE_2D_SW_H
