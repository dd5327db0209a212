/*************************************************************************/
/*  collision_object_2d_sw.h                                             */
/*************************************************************************/
// The common base of bodies and areas: identity, world transform, the shape
// list with local transforms and metadata, collision layers, and the space.
//
// Every shape slot has one broad-phase entry while the object is in a space
// (bpid != 0 exactly then, with the slot's index as its subindex), and each
// slot counts as one use of its shape in the shape's owner map. Entries are
// registered with a rectangle grown by 5 % of the mean side, so that small
// movements stay inside it and the broad phase keeps its pairs.
//
// The server takes an object out of its space, and its shapes drop it as an
// owner, before deleting it; the destructor only releases the list.
#ifndef VARLO_SERVERS_PHYSICS_2D_COLLISION_OBJECT_2D_SW_H
#define VARLO_SERVERS_PHYSICS_2D_COLLISION_OBJECT_2D_SW_H

#include "core/object_fwd.h"
#include "core/rid.h"
#include "core/variant.h"
#include "core/vector.h"
#include "servers/physics_2d/broad_phase_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"

class Space2DSW;

class CollisionObject2DSW : public ShapeOwner2DSW {
public:
	enum Type {
		TYPE_AREA,
		TYPE_BODY
	};

private:
	Type type;
	ObjectID instance_id = 0;
	bool pickable = true;

public:
	/// What a contact pair's setup reads of a slot, at the slot's head.
	struct ShapeSlotHead {
		Matrix32 xform;
		Shape2DSW *shape = nullptr;
		/// Reports only; takes no part in contact response.
		bool trigger = false;
	};

private:
	struct Shape : ShapeSlotHead {
		Matrix32 xform_inv;
		BroadPhase2DSW::ID bpid = 0;
		/// The shape's world rectangle, grown a little, as of the last update.
		Rect2 aabb_cache;
		/// The rectangle the broad phase holds; it moves only when the
		/// shape leaves it (see _place_entries).
		Rect2 bp_rect;
		bool bp_placed = false;
		Variant metadata;
	};

	Vector<Shape> shapes;
	// From here to the body's masses: what a contact pair's setup reads
	// (the self when an exception is looked up, which the compiler reads
	// before it knows whether there is one).
	RID self;
	Space2DSW *space = nullptr;
	// A copy of slot 0's head (null shape with no slot), kept by every
	// writer of the slots: most bodies have one shape, and a pair's setup
	// reads it beside the transform instead of waiting on the body's line
	// for the slot array and then on the slot's lines.
	ShapeSlotHead first_slot;
	Matrix32 transform;
	Matrix32 inv_transform;
	uint32_t collision_mask = 1;
	uint32_t layer_mask = 1;
	bool _static = true;

	/// The space's broad phase, or null.
	BroadPhase2DSW *_broadphase() const;
	/// Registers slot p_index (p_shape) in p_bp when it has no entry yet.
	void _ensure_registered(BroadPhase2DSW *p_bp, Shape &p_shape, int p_index);
	/// Registers every slot and moves its entry to the grown world
	/// rectangle, or, with p_motion, to the ungrown sweep over it.
	void _place_entries(const Vector2 *p_motion);
	/// The slot's shape rectangle in world space.
	Rect2 _shape_world_rect(const Shape &p_shape) const;
	/// Takes slot 0's head again into first_slot.
	void _copy_first_slot() { first_slot = shapes.size() ? static_cast<const ShapeSlotHead &>(shapes.ptr()[0]) : ShapeSlotHead(); }

protected:
	/// Stores the transform; with p_update_shapes the entries follow it.
	void _set_transform(const Matrix32 &p_transform, bool p_update_shapes = true);
	void _set_inv_transform(const Matrix32 &p_transform) { inv_transform = p_transform; }
	/// Stores the flag and, in a space, passes it to every entry.
	void _set_static(bool p_static);
	/// Leaves the old space (object set and broad phase), joins the new one.
	void _set_space(Space2DSW *p_space);

	/// Moves every entry to its shape's grown world rectangle.
	void _update_shapes();
	/// The same, covering the start and the end of p_motion, not grown.
	void _update_shapes_with_motion(const Vector2 &p_motion);
	/// Removes every entry from the broad phase (areas rebuild their pairs).
	void _unregister_shapes();

	/// The shape list or a shape transform changed.
	virtual void _shapes_changed() = 0;

	CollisionObject2DSW(Type p_type);

public:
	void _shape_changed() override;
	/// Removes every slot that uses p_shape.
	void remove_shape(Shape2DSW *p_shape) override;

	virtual void set_space(Space2DSW *p_space) = 0;

	/// Slot p_index read in place: the contact pairs read a few of them per
	/// pair and step, and the list's own reader, with its report, is too
	/// large to be inlined there. Out of range it is that reader all the
	/// same (the report and its stand-in slot).
	inline const Shape &_shape_at(int p_index) const {
		if (likely(p_index >= 0 && p_index < shapes.size()))
			return shapes.ptr()[p_index];
		return shapes[p_index];
	}

	/// Slot p_index's head as _shape_at reads it; slot 0's from the copy
	/// beside the transform.
	inline const ShapeSlotHead &get_shape_slot_head(int p_index) const {
		if (likely(p_index == 0 && first_slot.shape))
			return first_slot;
		return _shape_at(p_index);
	}

	void add_shape(Shape2DSW *p_shape, const Matrix32 &p_transform = Matrix32());
	void set_shape(int p_index, Shape2DSW *p_shape);
	void set_shape_transform(int p_index, const Matrix32 &p_transform);
	void set_shape_metadata(int p_index, const Variant &p_metadata);
	/// The later slots leave the broad phase until the next shape update
	/// registers them under their new indices.
	void remove_shape(int p_index);

	int get_shape_count() const { return shapes.size(); }
	/// The readers do not check the index; the server checks it first.
	Shape2DSW *get_shape(int p_index) const { return _shape_at(p_index).shape; }
	const Matrix32 &get_shape_transform(int p_index) const { return _shape_at(p_index).xform; }
	const Matrix32 &get_shape_inv_transform(int p_index) const { return _shape_at(p_index).xform_inv; }
	const Rect2 &get_shape_aabb(int p_index) const { return _shape_at(p_index).aabb_cache; }
	const Variant &get_shape_metadata(int p_index) const { return _shape_at(p_index).metadata; }
	void set_shape_as_trigger(int p_index, bool p_enable) {
		shapes[p_index].trigger = p_enable;
		_copy_first_slot();
	}
	bool is_shape_set_as_trigger(int p_index) const { return _shape_at(p_index).trigger; }

	/// Where the fields a contact pair's setup reads begin (the self, the
	/// space, slot 0's head and the transforms); for the bodies' prefetch.
	const void *get_prefetch_start() const { return &self; }
	const Matrix32 &get_transform() const { return transform; }
	const Matrix32 &get_inv_transform() const { return inv_transform; }
	Space2DSW *get_space() const { return space; }
	Type get_type() const { return type; }

	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }
	void set_instance_id(const ObjectID &p_id) { instance_id = p_id; }
	ObjectID get_instance_id() const { return instance_id; }

	/// The pairs read the masks at every step; the broad phase is untouched.
	void set_collision_mask(uint32_t p_mask) { collision_mask = p_mask; }
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_layer_mask(uint32_t p_mask) { layer_mask = p_mask; }
	uint32_t get_layer_mask() const { return layer_mask; }

	void set_pickable(bool p_pickable) { pickable = p_pickable; }
	bool is_pickable() const { return pickable; }
	bool is_static() const { return _static; }

	/// Whether either object's layers meet the other's collision mask.
	bool test_collision_mask(CollisionObject2DSW *p_other) const {
		return (layer_mask & p_other->collision_mask) || (p_other->layer_mask & collision_mask);
	}

	~CollisionObject2DSW() override {}
};

#endif // VARLO_SERVERS_PHYSICS_2D_COLLISION_OBJECT_2D_SW_H
