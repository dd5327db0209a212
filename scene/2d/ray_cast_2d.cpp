/*************************************************************************/
/*  ray_cast_2d.cpp                                                      */
/*************************************************************************/
#include "scene/2d/ray_cast_2d.h"

#include "core/object_type_db.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/world_2d.h"
#include "servers/physics_2d_server.h"

// Entering the tree turns on fixed processing if the node is enabled and the editor hint is off;
// each fixed step then runs _cast(), which asks the physics space for a hit and stores it in the
// fields that the getters return. The getters never cast, so a changed target, mask or exception
// shows in them after the next step at the earliest. The exceptions live in one set of RIDs, which
// the object based methods reach through the RID based ones.
void RayCast2D::set_enabled(bool p_enabled) {
	// Outside the tree only the flags change; entering the tree reads `enabled` and starts the
	// processing.
	enabled = p_enabled;
	if (is_inside_tree() && !get_tree()->is_editor_hint())
		set_fixed_process(p_enabled);
	// No cast runs while disabled to clear the flag, so an old hit would go on being reported.
	if (!p_enabled)
		collided = false;
}

bool RayCast2D::is_enabled() const {
	return enabled;
}

void RayCast2D::set_cast_to(const Vector2 &p_point) {
	cast_to = p_point;
	if (is_inside_tree() && get_tree()->is_editor_hint())
		update();
}

Vector2 RayCast2D::get_cast_to() const {
	return cast_to;
}

void RayCast2D::set_layer_mask(uint32_t p_mask) {
	layer_mask = p_mask;
}

uint32_t RayCast2D::get_layer_mask() const {
	return layer_mask;
}

bool RayCast2D::is_colliding() const {
	return collided;
}

Object *RayCast2D::get_collider() const {
	// Zero means that no hit has been stored yet. Later the ID is looked up on each call, so no
	// pointer to a freed collider is kept.
	if (against == 0)
		return nullptr;
	return ObjectDB::get_instance(against);
}

int RayCast2D::get_collider_shape() const {
	return against_shape;
}

Vector2 RayCast2D::get_collision_point() const {
	return collision_point;
}

Vector2 RayCast2D::get_collision_normal() const {
	return collision_normal;
}

void RayCast2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			set_fixed_process(enabled && !get_tree()->is_editor_hint());
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (enabled)
				set_fixed_process(false);
		} break;
		case NOTIFICATION_FIXED_PROCESS: {
			if (enabled)
				_cast();
		} break;
	}
}

void RayCast2D::_cast() {
	Ref<World2D> w2d = get_world_2d();
	// Without a world or a space state the method returns before it writes a field, so the
	// previous result stands.
	ERR_FAIL_COND(w2d.is_null());
	Physics2DDirectSpaceState *dss = Physics2DServer::get_singleton()->space_get_direct_state(w2d->get_space());
	ERR_FAIL_COND(!dss);

	Matrix32 gt = get_global_transform();
	Vector2 to = cast_to;
	// A ray needs a length and a direction.
	if (to == Vector2())
		to = Vector2(0, 0.01);

	Physics2DDirectSpaceState::RayResult rr;
	// Both ends are in global space: a node at (100, 20) without rotation or scale, casting to (0,
	// 50), sends the ray from (100, 20) to (100, 70). The node's rotation and scale turn and
	// stretch the ray.
	if (dss->intersect_ray(gt.get_origin(), gt.xform(to), rr, exclude, layer_mask, Physics2DDirectSpaceState::TYPE_MASK_COLLISION)) {
		collided = true;
		against = rr.collider_id;
		collision_point = rr.position;
		collision_normal = rr.normal;
		against_shape = rr.shape;
	} else {
		collided = false;
	}
}

void RayCast2D::add_exception_rid(const RID &p_rid) {
	// The set keeps one entry per RID, so an exception added twice needs one removal.
	exclude.insert(p_rid);
}

void RayCast2D::add_exception(const Object *p_object) {
	ERR_FAIL_NULL(p_object);
	const CollisionObject2D *co = Object::cast_to<CollisionObject2D>(p_object);
	if (!co)
		return;
	add_exception_rid(co->get_rid());
}

void RayCast2D::remove_exception_rid(const RID &p_rid) {
	exclude.erase(p_rid);
}

void RayCast2D::remove_exception(const Object *p_object) {
	ERR_FAIL_NULL(p_object);
	const CollisionObject2D *co = Object::cast_to<CollisionObject2D>(p_object);
	if (!co)
		return;
	remove_exception_rid(co->get_rid());
}

void RayCast2D::clear_exceptions() {
	exclude.clear();
}

void RayCast2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_enabled", &RayCast2D::set_enabled);
	ObjectTypeDB::bind_method("is_enabled", &RayCast2D::is_enabled);
	ObjectTypeDB::bind_method("set_cast_to", &RayCast2D::set_cast_to);
	ObjectTypeDB::bind_method("get_cast_to", &RayCast2D::get_cast_to);
	ObjectTypeDB::bind_method("is_colliding", &RayCast2D::is_colliding);
	ObjectTypeDB::bind_method("get_collider", &RayCast2D::get_collider);
	ObjectTypeDB::bind_method("get_collider_shape", &RayCast2D::get_collider_shape);
	ObjectTypeDB::bind_method("get_collision_point", &RayCast2D::get_collision_point);
	ObjectTypeDB::bind_method("get_collision_normal", &RayCast2D::get_collision_normal);
	ObjectTypeDB::bind_method("add_exception_rid", &RayCast2D::add_exception_rid);
	ObjectTypeDB::bind_method("add_exception", &RayCast2D::add_exception);
	ObjectTypeDB::bind_method("remove_exception_rid", &RayCast2D::remove_exception_rid);
	ObjectTypeDB::bind_method("remove_exception", &RayCast2D::remove_exception);
	ObjectTypeDB::bind_method("clear_exceptions", &RayCast2D::clear_exceptions);
	ObjectTypeDB::bind_method("set_layer_mask", &RayCast2D::set_layer_mask);
	ObjectTypeDB::bind_method("get_layer_mask", &RayCast2D::get_layer_mask);

	const StringName type = get_type_static();
	// Setting this property runs set_enabled, so it also switches fixed processing inside a
	// running tree.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "cast_to"), "set_cast_to", "get_cast_to");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "layer_mask", PROPERTY_HINT_ALL_FLAGS), "set_layer_mask", "get_layer_mask");
}
