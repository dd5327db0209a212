/*************************************************************************/
/*  collision_object_sw.cpp                                              */
/*************************************************************************/
#include "servers/physics/collision_object_sw.h"

#include "core/error_macros.h"
#include "servers/physics/space_sw.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

CollisionObjectSW::CollisionObjectSW(Type p_type) :
		type(p_type) {
}

// ---- shape list ---------------------------------------------------------------

void CollisionObjectSW::add_shape(ShapeSW *p_shape, const Transform &p_transform) {
	ERR_FAIL_NULL(p_shape);
	Shape s;
	s.shape = p_shape;
	s.xform = p_transform;
	s.xform_inv = p_transform.affine_inverse();
	shapes.push_back(s);
	p_shape->add_owner(this);
	_update_shapes();
	_shapes_changed();
}

void CollisionObjectSW::set_shape(int p_index, ShapeSW *p_shape) {
	ERR_FAIL_INDEX(p_index, shapes.size());
	ERR_FAIL_NULL(p_shape);
	shapes[p_index].shape->remove_owner(this);
	shapes[p_index].shape = p_shape;
	p_shape->add_owner(this);
	_update_shapes();
	_shapes_changed();
}

void CollisionObjectSW::set_shape_transform(int p_index, const Transform &p_transform) {
	ERR_FAIL_INDEX(p_index, shapes.size());
	shapes[p_index].xform = p_transform;
	shapes[p_index].xform_inv = p_transform.affine_inverse();
	_update_shapes();
	_shapes_changed();
}

void CollisionObjectSW::remove_shape(int p_index) {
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
	// Register the renumbered slots now: an object that never moves again
	// (a static body) would otherwise keep them out of every collision.
	_update_shapes();
	_shapes_changed();
}

void CollisionObjectSW::remove_shape(ShapeSW *p_shape) {
	// Each use gives one remove_owner call.
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].shape == p_shape) {
			remove_shape(i);
			i--;
		}
	}
}

void CollisionObjectSW::_shape_changed() {
	_update_shapes();
	_shapes_changed();
}

// ---- broad phase --------------------------------------------------------------

BroadPhaseSW *CollisionObjectSW::_broadphase() const {
	// A space made without a broad-phase factory has none (it said so).
	return space ? space->get_broadphase() : nullptr;
}

void CollisionObjectSW::_ensure_registered(BroadPhaseSW *p_bp, Shape &p_shape, int p_index) {
	if (p_shape.bpid != 0)
		return;
	p_shape.bpid = p_bp->create(this, p_index);
	p_shape.bp_placed = false;
	p_bp->set_static(p_shape.bpid, _static);
}

#if defined(__SSE2__)
// Transform::xform of a box, three lanes at a time: the same corners made
// by the same sums, and the same expand_to steps (the end rebuilt from the
// start and size each time), a lane's min and max keeping the old value on
// a tie as the comparisons there do. Every body takes it every step. The
// box's transform is p_xform * p_local, made on the lanes as well: column j
// of the product is Transform::operator*'s (a_i0 * b_0j + a_i1 * b_1j) +
// a_i2 * b_2j on lane i, and its origin Transform::xform's sums of
// p_local's origin, in their order.
static inline AABB co_box_xform(const Transform &p_xform, const Transform &p_local, const AABB &p_box) {
	const Matrix3 &a = p_xform.basis;
	const __m128 a0 = _mm_setr_ps(a.elements[0][0], a.elements[1][0], a.elements[2][0], 0);
	const __m128 a1 = _mm_setr_ps(a.elements[0][1], a.elements[1][1], a.elements[2][1], 0);
	const __m128 a2 = _mm_setr_ps(a.elements[0][2], a.elements[1][2], a.elements[2][2], 0);
	const Matrix3 &b = p_local.basis;
	__m128 c[3];
	for (int j = 0; j < 3; j++)
		c[j] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, _mm_set1_ps(b.elements[0][j])), _mm_mul_ps(a1, _mm_set1_ps(b.elements[1][j]))), _mm_mul_ps(a2, _mm_set1_ps(b.elements[2][j])));
	const Vector3 &o = p_local.origin;
	const __m128 origin = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, _mm_set1_ps(o.x)), _mm_mul_ps(a1, _mm_set1_ps(o.y))), _mm_mul_ps(a2, _mm_set1_ps(o.z))),
			_mm_setr_ps(p_xform.origin.x, p_xform.origin.y, p_xform.origin.z, 0));
	const __m128 x = _mm_mul_ps(c[0], _mm_set1_ps(p_box.size.x));
	const __m128 y = _mm_mul_ps(c[1], _mm_set1_ps(p_box.size.y));
	const __m128 z = _mm_mul_ps(c[2], _mm_set1_ps(p_box.size.z));
	const __m128 pos = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c[0], _mm_set1_ps(p_box.pos.x)), _mm_mul_ps(c[1], _mm_set1_ps(p_box.pos.y))), _mm_mul_ps(c[2], _mm_set1_ps(p_box.pos.z))), origin);
	const __m128 xy = _mm_add_ps(_mm_add_ps(pos, x), y);
	const __m128 corners[7] = { _mm_add_ps(pos, x), _mm_add_ps(pos, y), _mm_add_ps(pos, z), xy,
		_mm_add_ps(_mm_add_ps(pos, x), z), _mm_add_ps(_mm_add_ps(pos, y), z), _mm_add_ps(xy, z) };
	__m128 begin = pos;
	__m128 size = _mm_setzero_ps();
	for (int i = 0; i < 7; i++) {
		__m128 end = _mm_add_ps(begin, size);
		begin = _mm_min_ps(corners[i], begin); // corner < begin ? corner : begin
		end = _mm_max_ps(corners[i], end); // corner > end ? corner : end
		size = _mm_sub_ps(end, begin);
	}
	alignas(16) float bs[4], e[4];
	_mm_store_ps(bs, begin);
	_mm_store_ps(e, size);
	return AABB(Vector3(bs[0], bs[1], bs[2]), Vector3(e[0], e[1], e[2]));
}
#endif

AABB CollisionObjectSW::_shape_world_rect(const Shape &p_shape) const {
#if defined(__SSE2__)
	return co_box_xform(transform, p_shape.xform, p_shape.shape->get_aabb());
#else
	return (transform * p_shape.xform).xform(p_shape.shape->get_aabb());
#endif
}

// Whether p_inner lies within p_outer, faces included.
static bool aabb_holds(const AABB &p_outer, const AABB &p_inner) {
	Vector3 o_end = p_outer.pos + p_outer.size;
	Vector3 i_end = p_inner.pos + p_inner.size;
	return p_inner.pos.x >= p_outer.pos.x && p_inner.pos.y >= p_outer.pos.y && p_inner.pos.z >= p_outer.pos.z &&
			i_end.x <= o_end.x && i_end.y <= o_end.y && i_end.z <= o_end.z;
}

void CollisionObjectSW::_place_entries(const Vector3 *p_motion) {
	BroadPhaseSW *bp = _broadphase();
	if (!bp)
		return;
	// Unshared once, not at each index: nothing the broad phase calls back
	// copies or resizes the list. Every body takes this every step.
	const int count = shapes.size();
	Shape *const all = count ? shapes.ptr() : nullptr;
	if (!all)
		return;
	for (int i = 0; i < count; i++) {
		Shape &s = all[i];
		_ensure_registered(bp, s, i);
		AABB rect = _shape_world_rect(s);
		if (p_motion) {
			AABB moved = rect;
			moved.pos += *p_motion;
			rect = rect.merge(moved);
		} else {
			AABB tight = rect;
			// 5 % of the mean of the x and y sizes on every side; z plays no part.
			rect.grow_by((rect.size.x + rect.size.y) * 0.5 * 0.05);
			s.aabb_cache = rect;
			// The broad phase pairs boxes that overlap; while the shape stays
			// within the grown box it holds, every shape the shape touches
			// is paired with it already, and moving the entry would only
			// check the same pairs again (the cost of every resting body).
			if (s.bp_placed && aabb_holds(s.bp_rect, tight))
				continue;
		}
		s.aabb_cache = rect;
		s.bp_rect = rect;
		s.bp_placed = true;
		bp->move(s.bpid, rect);
	}
}

void CollisionObjectSW::_update_shapes() {
	_place_entries(nullptr);
}

void CollisionObjectSW::_update_shapes_with_motion(const Vector3 &p_motion) {
	_place_entries(&p_motion);
}

void CollisionObjectSW::_unregister_shapes() {
	BroadPhaseSW *bp = _broadphase();
	if (!bp)
		return;
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].bpid == 0)
			continue;
		bp->remove(shapes[i].bpid);
		shapes[i].bpid = 0;
	}
}

void CollisionObjectSW::_set_static(bool p_static) {
	if (_static == p_static)
		return;
	_static = p_static;
	BroadPhaseSW *bp = _broadphase();
	if (!bp)
		return;
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].bpid != 0)
			bp->set_static(shapes[i].bpid, _static);
	}
}

void CollisionObjectSW::_set_transform(const Transform &p_transform, bool p_update_shapes) {
	transform = p_transform;
	if (p_update_shapes)
		_update_shapes();
}

// ---- space --------------------------------------------------------------------

void CollisionObjectSW::_set_space(SpaceSW *p_space) {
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
