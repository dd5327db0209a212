/*************************************************************************/
/*  broad_phase_sw.h                                                     */
/*************************************************************************/
// The broad phase of one 3D space: one entry per shape slot of every
// collision object in the space, each with its world bounding rectangle.
// It tells the space when two entries' rectangles start and stop
// overlapping (the pair and unpair callbacks, which run synchronously inside
// create/move/set_static/remove) and answers rectangle and segment queries.
//
// The space makes its broad phase through the process-wide factory
// create_func, which the server fills at start-up, and installs its
// callbacks right after. Collision objects create, move, mark static and
// remove their entries.
//
// The pointer a pair callback returns is kept with the pair and handed back
// to the unpair callback of that same pair, so the space can keep its pair
// object there without a lookup.
#ifndef VARLO_SERVERS_PHYSICS_BROAD_PHASE_SW_H
#define VARLO_SERVERS_PHYSICS_BROAD_PHASE_SW_H

#include "core/math/transform.h"
#include "core/typedefs.h"

class CollisionObjectSW;

class BroadPhaseSW {
public:
	/// Entry identifier; 0 is never issued, so it can mean "no entry".
	typedef uint32_t ID;

	typedef BroadPhaseSW *(*CreateFunction)();
	/// The process-wide factory; empty until the server installs one.
	static CreateFunction create_func;

	/// Called when two entries' rectangles start to overlap; the result is
	/// stored with the pair.
	typedef void *(*PairCallback)(CollisionObjectSW *A, int p_subindex_A, CollisionObjectSW *B, int p_subindex_B, void *p_self);
	/// Called when they stop overlapping or a colliding pair ends; p_data is
	/// what the pair callback returned for that pair.
	typedef void (*UnpairCallback)(CollisionObjectSW *A, int p_subindex_A, CollisionObjectSW *B, int p_subindex_B, void *p_data, void *p_self);

	/// A new entry with no rectangle yet: it takes part in nothing until its
	/// first move. Callers set its static flag right after.
	virtual ID create(CollisionObjectSW *p_object, int p_subindex = 0) = 0;
	/// Sets the entry's world rectangle; a rectangle with no size takes it
	/// out of every pair and query.
	virtual void move(ID p_id, const AABB &p_aabb) = 0;
	/// Static entries never pair with each other.
	virtual void set_static(ID p_id, bool p_static) = 0;
	/// Ends the entry's pairs and forgets it.
	virtual void remove(ID p_id) = 0;

	virtual CollisionObjectSW *get_object(ID p_id) const = 0;
	virtual bool is_static(ID p_id) const = 0;
	virtual int get_subindex(ID p_id) const = 0;

	/// Owners (and their shape indices at the same positions) of the entries
	/// whose rectangle the segment touches, each entry once, at most
	/// p_max_results; returns the count.
	virtual int cull_segment(const Vector3 &p_from, const Vector3 &p_to, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) = 0;
	/// The same for entries whose rectangle overlaps p_aabb.
	virtual int cull_aabb(const AABB &p_aabb, CollisionObjectSW **p_results, int p_max_results, int *p_result_indices = nullptr) = 0;

	virtual void set_pair_callback(PairCallback p_pair_callback, void *p_userdata) = 0;
	virtual void set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) = 0;

	/// Deferred work, once per step; nothing for a broad phase that keeps
	/// its pairs current in every call.
	virtual void update() = 0;

	virtual ~BroadPhaseSW();
};

#endif // VARLO_SERVERS_PHYSICS_BROAD_PHASE_SW_H
