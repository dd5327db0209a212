/*************************************************************************/
/*  collision_object_2d_sw.cpp                                           */
/*************************************************************************/
#include "servers/physics_2d/collision_object_2d_sw.h"

#include "core/error_macros.h"
#include "servers/physics_2d/space_2d_sw.h"

CollisionObject2DSW::CollisionObject2DSW(Type p_type) :
		type(p_type) {
}

// ---- shape list ---------------------------------------------------------------

void CollisionObject2DSW::add_shape(Shape2DSW *p_shape, const Matrix32 &p_transform) {
	ERR_FAIL_NULL(p_shape);
	Shape s;
	s.shape = p_shape;
	s.xform = p_transform;
	s.xform_inv = p_transform.affine_inverse();
	shapes.push_back(s);
	p_shape->add_owner(this);
	_copy_first_slot();
	_update_shapes();
	_shapes_changed();
}

void CollisionObject2DSW::set_shape(int p_index, Shape2DSW *p_shape) {
	ERR_FAIL_INDEX(p_index, shapes.size());
	ERR_FAIL_NULL(p_shape);
	shapes[p_index].shape->remove_owner(this);
	shapes[p_index].shape = p_shape;
	p_shape->add_owner(this);
	_copy_first_slot();
	_update_shapes();
	_shapes_changed();
}

void CollisionObject2DSW::set_shape_transform(int p_index, const Matrix32 &p_transform) {
	ERR_FAIL_INDEX(p_index, shapes.size());
	shapes[p_index].xform = p_transform;
	shapes[p_index].xform_inv = p_transform.affine_inverse();
	_copy_first_slot();
	_update_shapes();
	_shapes_changed();
}

void CollisionObject2DSW::set_shape_metadata(int p_index, const Variant &p_metadata) {
	ERR_FAIL_INDEX(p_index, shapes.size());
	shapes[p_index].metadata = p_metadata;
}

void CollisionObject2DSW::remove_shape(int p_index) {
	ERR_FAIL_INDEX(p_index, shapes.size());
	// The later slots are about to change index, and an entry's subindex is
	// its slot's index: they leave the broad phase and come back renumbered.
	for (int i = p_index; i < shapes.size(); i++) {
		if (shapes[i].bpid == 0)
			continue;
		_broadphase()->remove(shapes[i].bpid);
		shapes[i].bpid = 0;
	}
	shapes[p_index].shape->remove_owner(this);
	shapes.remove(p_index);
	_copy_first_slot();
	// Register the renumbered slots now: an object that never moves again
	// (a static body) would otherwise keep them out of every collision.
	_update_shapes();
	_shapes_changed();
}

void CollisionObject2DSW::remove_shape(Shape2DSW *p_shape) {
	// Each use gives one remove_owner call.
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].shape == p_shape) {
			remove_shape(i);
			i--;
		}
	}
}

void CollisionObject2DSW::_shape_changed() {
	_update_shapes();
	_shapes_changed();
}

// ---- broad phase --------------------------------------------------------------

BroadPhase2DSW *CollisionObject2DSW::_broadphase() const {
	// A space made without a broad-phase factory has none (it said so).
	return space ? space->get_broadphase() : nullptr;
}

void CollisionObject2DSW::_ensure_registered(BroadPhase2DSW *p_bp, Shape &p_shape, int p_index) {
	if (p_shape.bpid != 0)
		return;
	p_shape.bpid = p_bp->create(this, p_index);
	p_shape.bp_placed = false;
	p_bp->set_static(p_shape.bpid, _static);
}

Rect2 CollisionObject2DSW::_shape_world_rect(const Shape &p_shape) const {
	return (transform * p_shape.xform).xform(p_shape.shape->get_aabb());
}

// Whether p_inner lies within p_outer, edges included.
static bool rect2_holds(const Rect2 &p_outer, const Rect2 &p_inner) {
	return p_inner.pos.x >= p_outer.pos.x && p_inner.pos.y >= p_outer.pos.y &&
			p_inner.pos.x + p_inner.size.x <= p_outer.pos.x + p_outer.size.x &&
			p_inner.pos.y + p_inner.size.y <= p_outer.pos.y + p_outer.size.y;
}

void CollisionObject2DSW::_place_entries(const Vector2 *p_motion) {
	BroadPhase2DSW *bp = _broadphase();
	if (!bp || shapes.size() == 0)
		return;
	// Unshared once for the walk, not at every access to an entry.
	Shape *entries = shapes.ptr();
	ERR_FAIL_COND(!entries);
	for (int i = 0; i < shapes.size(); i++) {
		Shape &s = entries[i];
		_ensure_registered(bp, s, i);
		Rect2 rect = _shape_world_rect(s);
		if (p_motion) {
			Rect2 moved = rect;
			moved.pos += *p_motion;
			rect = rect.merge(moved);
		} else {
			Rect2 tight = rect;
			// 5 % of the mean side on every side.
			rect = rect.grow((rect.size.x + rect.size.y) * 0.5 * 0.05);
			s.aabb_cache = rect;
			// While the shape stays within the grown rectangle the broad
			// phase holds, every shape it touches is paired with it already:
			// moving the entry would only check the same pairs again.
			if (s.bp_placed && rect2_holds(s.bp_rect, tight))
				continue;
		}
		s.aabb_cache = rect;
		s.bp_rect = rect;
		s.bp_placed = true;
		bp->move(s.bpid, rect);
	}
}

void CollisionObject2DSW::_update_shapes() {
	_place_entries(nullptr);
}

void CollisionObject2DSW::_update_shapes_with_motion(const Vector2 &p_motion) {
	_place_entries(&p_motion);
}

void CollisionObject2DSW::_unregister_shapes() {
	BroadPhase2DSW *bp = _broadphase();
	if (!bp)
		return;
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].bpid == 0)
			continue;
		bp->remove(shapes[i].bpid);
		shapes[i].bpid = 0;
	}
}

void CollisionObject2DSW::_set_static(bool p_static) {
	if (_static == p_static)
		return;
	_static = p_static;
	BroadPhase2DSW *bp = _broadphase();
	if (!bp)
		return;
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].bpid != 0)
			bp->set_static(shapes[i].bpid, _static);
	}
}

void CollisionObject2DSW::_set_transform(const Matrix32 &p_transform, bool p_update_shapes) {
	transform = p_transform;
	if (p_update_shapes)
		_update_shapes();
}

// ---- space --------------------------------------------------------------------

void CollisionObject2DSW::_set_space(Space2DSW *p_space) {
	if (space) {
		space->remove_object(this);
		_unregister_shapes();
	}
	space = p_space;
	if (space) {
		space->add_object(this);
		_update_shapes();
	}
}
