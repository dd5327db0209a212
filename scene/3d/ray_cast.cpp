/*************************************************************************/
/*  ray_cast.cpp                                                         */
/*************************************************************************/
#include "scene/3d/ray_cast.h"

#include "core/object_type_db.h"
#include "scene/3d/collision_object.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/world.h"
#include "servers/physics_server.h"

// Runs a ray query in the fixed process notification and stores the result in fields that the
// getters return without casting again. Fixed processing is switched by set_enabled and by
// entering and leaving the tree, and stays off in the editor. A changed target or exception set
// therefore shows up in the results only after the next step.
void RayCast::set_enabled(bool p_enabled) {
	enabled = p_enabled;
	// Outside the tree the flag is just recorded; NOTIFICATION_ENTER_TREE starts the processing
	// from it.
	if (is_inside_tree() && !get_tree()->is_editor_hint())
		set_fixed_process(p_enabled);
	// No further step will run to clear the flag, so it is dropped here.
	if (!p_enabled)
		collided = false;
}

bool RayCast::is_enabled() const {
	return enabled;
}

void RayCast::set_cast_to(const Vector3 &p_point) {
	// The ray's far end would be no point at all; the old target stays.
	ERR_FAIL_COND(Math::is_nan(p_point.x) || Math::is_nan(p_point.y) || Math::is_nan(p_point.z));
	ERR_FAIL_COND(Math::is_inf(p_point.x) || Math::is_inf(p_point.y) || Math::is_inf(p_point.z));
	cast_to = p_point;
	if (is_inside_tree() && get_tree()->is_editor_hint())
		update_gizmo();
}

Vector3 RayCast::get_cast_to() const {
	return cast_to;
}

bool RayCast::is_colliding() const {
	return collided;
}

Object *RayCast::get_collider() const {
	// 0 is the value before the first hit.
	if (against == 0)
		return nullptr;
	// Looked up by ID at each call, so a collider freed since the hit yields null and not a
	// dangling pointer.
	return ObjectDB::get_instance(against);
}

int RayCast::get_collider_shape() const {
	return against_shape;
}

Vector3 RayCast::get_collision_point() const {
	return collision_point;
}

Vector3 RayCast::get_collision_normal() const {
	return collision_normal;
}

void RayCast::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			set_fixed_process(enabled && !get_tree()->is_editor_hint());
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (enabled)
				set_fixed_process(false);
		} break;
		case NOTIFICATION_FIXED_PROCESS: {
			if (!enabled)
				break;
			Ref<World> w3d = get_world();
			// Both error exits leave the switch without touching the last result, is_colliding
			// included.
			ERR_BREAK(w3d.is_null());
			PhysicsDirectSpaceState *dss = PhysicsServer::get_singleton()->space_get_direct_state(w3d->get_space());
			ERR_BREAK(!dss);

			const Transform gt = get_global_transform();
			// A copy, so that the replacement for a zero target serves this cast alone and
			// get_cast_to still returns zero.
			Vector3 to = cast_to;
			// A ray needs a length and a direction.
			if (to == Vector3())
				to = Vector3(0, 0.01, 0);

			PhysicsDirectSpaceState::RayResult rr;
			// Both ends are in global space: at origin (0, 5, 0), unrotated and unscaled, the
			// default target (0, -1, 0) ends the ray at (0, 4, 0).
			if (dss->intersect_ray(gt.origin, gt.xform(to), rr, exclude, 0xFFFFFFFF, PhysicsDirectSpaceState::TYPE_MASK_COLLISION)) {
				collided = true;
				against = rr.collider_id;
				collision_point = rr.position;
				collision_normal = rr.normal;
				against_shape = rr.shape;
			} else {
				collided = false;
			}
		} break;
	}
}

// The set keeps one entry per RID, so a single removal undoes repeated additions.
void RayCast::add_exception_rid(const RID &p_rid) {
	exclude.insert(p_rid);
}

void RayCast::add_exception(const Object *p_object) {
	ERR_FAIL_NULL(p_object);
	const CollisionObject *co = Object::cast_to<CollisionObject>(p_object);
	if (!co)
		return;
	// The RID is kept, not the object: the exception lasts until it is removed, even past the
	// object's life.
	add_exception_rid(co->get_rid());
}

void RayCast::remove_exception_rid(const RID &p_rid) {
	exclude.erase(p_rid);
}

// Takes a live object to read its RID from; for one already freed, use remove_exception_rid or
// clear_exceptions.
void RayCast::remove_exception(const Object *p_object) {
	ERR_FAIL_NULL(p_object);
	const CollisionObject *co = Object::cast_to<CollisionObject>(p_object);
	if (!co)
		return;
	remove_exception_rid(co->get_rid());
}

void RayCast::clear_exceptions() {
	exclude.clear();
}

void RayCast::_bind_methods() {
	ObjectTypeDB::bind_method("set_enabled", &RayCast::set_enabled);
	ObjectTypeDB::bind_method("is_enabled", &RayCast::is_enabled);
	ObjectTypeDB::bind_method("set_cast_to", &RayCast::set_cast_to);
	ObjectTypeDB::bind_method("get_cast_to", &RayCast::get_cast_to);
	ObjectTypeDB::bind_method("is_colliding", &RayCast::is_colliding);
	ObjectTypeDB::bind_method("get_collider", &RayCast::get_collider);
	ObjectTypeDB::bind_method("get_collider_shape", &RayCast::get_collider_shape);
	ObjectTypeDB::bind_method("get_collision_point", &RayCast::get_collision_point);
	ObjectTypeDB::bind_method("get_collision_normal", &RayCast::get_collision_normal);
	ObjectTypeDB::bind_method("add_exception_rid", &RayCast::add_exception_rid);
	ObjectTypeDB::bind_method("add_exception", &RayCast::add_exception);
	ObjectTypeDB::bind_method("remove_exception_rid", &RayCast::remove_exception_rid);
	ObjectTypeDB::bind_method("remove_exception", &RayCast::remove_exception);
	ObjectTypeDB::bind_method("clear_exceptions", &RayCast::clear_exceptions);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3, "cast_to"), "set_cast_to", "get_cast_to");
}
