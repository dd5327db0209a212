/*************************************************************************/
/*  collision_object_sw.h                                                */
/*************************************************************************/
// The common base of bodies and areas: identity, world transform, the shape
// list with local transforms, the collision layer mask, and the space.
//
// Every shape slot has one broad-phase entry while the object is in a space
// (bpid != 0 exactly then, with the slot's index as its subindex), and each
// slot counts as one use of its shape in the shape's owner map. Entries are
// registered with a box grown by 5 % of the mean of its x and y sizes, so that small
// movements stay inside it and the broad phase keeps its pairs.
//
// The server takes an object out of its space, and its shapes drop it as an
// owner, before deleting it; the destructor only releases the list.
#ifndef VARLO_SERVERS_PHYSICS_COLLISION_OBJECT_SW_H
#define VARLO_SERVERS_PHYSICS_COLLISION_OBJECT_SW_H

#include "core/object_fwd.h"
#include "core/rid.h"
#include "core/variant.h"
#include "core/vector.h"
#include "servers/physics/broad_phase_sw.h"
#include "servers/physics/shape_sw.h"

class SpaceSW;

class CollisionObjectSW : public ShapeOwnerSW {
public:
	enum Type {
		TYPE_AREA,
		TYPE_BODY
	};

private:
	Type type;
	RID self;
	ObjectID instance_id = 0;
	bool ray_pickable = true;

	struct Shape {
		Transform xform;
		Transform xform_inv;
		BroadPhaseSW::ID bpid = 0;
		/// The shape's world box, grown a little, as of the last update.
		AABB aabb_cache;
		/// The box the broad phase holds; it moves only when the shape
		/// leaves it (see _place_entries).
		AABB bp_rect;
		bool bp_placed = false;
		ShapeSW *shape = nullptr;
		/// Reports only; takes no part in contact response.
		bool trigger = false;
	};

	Vector<Shape> shapes;
	SpaceSW *space = nullptr;
	Transform transform;
	Transform inv_transform;
	uint32_t layer_mask = 1;
	bool _static = true;

	/// The space's broad phase, or null.
	BroadPhaseSW *_broadphase() const;
	/// Registers the slot (p_shape, at p_index) in p_bp when it has no entry yet.
	void _ensure_registered(BroadPhaseSW *p_bp, Shape &p_shape, int p_index);
	/// Registers every slot and moves its entry to the grown world
	/// rectangle, or, with p_motion, to the ungrown sweep over it.
	void _place_entries(const Vector3 *p_motion);
	/// The slot's shape box in world space.
	AABB _shape_world_rect(const Shape &p_shape) const;

protected:
	/// Stores the transform; with p_update_shapes the entries follow it.
	void _set_transform(const Transform &p_transform, bool p_update_shapes = true);
	void _set_inv_transform(const Transform &p_transform) { inv_transform = p_transform; }
	/// Stores the flag and, in a space, passes it to every entry.
	void _set_static(bool p_static);
	/// Leaves the old space (object set and broad phase), joins the new one.
	void _set_space(SpaceSW *p_space);

	/// Moves every entry to its shape's grown world box.
	void _update_shapes();
	/// The same, covering the start and the end of p_motion, not grown.
	void _update_shapes_with_motion(const Vector3 &p_motion);
	/// Removes every entry from the broad phase (areas rebuild their pairs).
	void _unregister_shapes();

	/// The shape list or a shape transform changed.
	virtual void _shapes_changed() = 0;

	CollisionObjectSW(Type p_type);

public:
	void _shape_changed() override;
	/// Removes every slot that uses p_shape.
	void remove_shape(ShapeSW *p_shape) override;

	virtual void set_space(SpaceSW *p_space) = 0;

	void add_shape(ShapeSW *p_shape, const Transform &p_transform = Transform());
	void set_shape(int p_index, ShapeSW *p_shape);
	void set_shape_transform(int p_index, const Transform &p_transform);
	/// The later slots leave the broad phase until the next shape update
	/// registers them under their new indices.
	void remove_shape(int p_index);

	int get_shape_count() const { return shapes.size(); }
	/// The readers do not check the index; the server checks it first (the
	/// pairs' setup reads them for every pair, and Vector's checked read is
	/// a call).
	ShapeSW *get_shape(int p_index) const { return shapes.ptr()[p_index].shape; }
	const Transform &get_shape_transform(int p_index) const { return shapes.ptr()[p_index].xform; }
	/// Asks the cache for the first shape's record (its transform and
	/// shape), which a contact setup reads; a hint only.
	void prefetch_first_shape() const {
		if (const Shape *s = shapes.ptr()) {
			for (size_t i = 0; i < sizeof(Shape); i += 64)
				__builtin_prefetch(reinterpret_cast<const char *>(s) + i);
		}
	}
	const Transform &get_shape_inv_transform(int p_index) const { return shapes.ptr()[p_index].xform_inv; }
	const AABB &get_shape_aabb(int p_index) const { return shapes.ptr()[p_index].aabb_cache; }
	void set_shape_as_trigger(int p_index, bool p_enable) { shapes[p_index].trigger = p_enable; }
	bool is_shape_set_as_trigger(int p_index) const { return shapes.ptr()[p_index].trigger; }

	const Transform &get_transform() const { return transform; }
	const Transform &get_inv_transform() const { return inv_transform; }
	SpaceSW *get_space() const { return space; }
	Type get_type() const { return type; }

	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }
	void set_instance_id(const ObjectID &p_id) { instance_id = p_id; }
	ObjectID get_instance_id() const { return instance_id; }

	/// The pairs read the mask at every step; the broad phase is untouched.
	void set_layer_mask(uint32_t p_mask) { layer_mask = p_mask; }
	uint32_t get_layer_mask() const { return layer_mask; }

	void set_ray_pickable(bool p_enable) { ray_pickable = p_enable; }
	bool is_ray_pickable() const { return ray_pickable; }
	bool is_static() const { return _static; }

	/// Whether the two layer masks share a bit.
	bool test_collision_mask(CollisionObjectSW *p_other) const { return (layer_mask & p_other->layer_mask) != 0; }

	~CollisionObjectSW() override {}
};

#endif // VARLO_SERVERS_PHYSICS_COLLISION_OBJECT_SW_H
