/*************************************************************************/
/*  collision_shape.cpp                                                  */
/*************************************************************************/
#include "scene/3d/collision_shape.h"

#include "core/object_type_db.h"
#include "scene/3d/collision_object.h"
#include "scene/3d/mesh_instance.h"

// Offers one shape resource, with a placement and a trigger flag, to the parent collision object.
// Changes go through _update_body, and the parent's rebuild then calls _add_to_collision_object,
// which appends the shape and records the placement used. That record lets later transform
// notifications be ignored when the local placement is the same. The updating_body flag gates the
// rebuilds this node asks for, not those started by others.
CollisionShape::CollisionShape() {}

CollisionShape::~CollisionShape() {
	// The resource can outlive the node, so it must not keep a destroyed owner on its list to
	// notify.
	if (shape.is_valid())
		shape->unregister_owner(this);
}

void CollisionShape::_update_body() {
	CollisionObject *co = Object::cast_to<CollisionObject>(get_parent());
	if (co)
		co->_update_shapes_from_children();
}

void CollisionShape::_add_to_collision_object(Object *p_cshape) {
	if (unparenting) {
		// Forgetting the placement makes the next transform notification rebuild even if the local
		// transform is unchanged.
		added = false;
		return;
	}
	CollisionObject *co = Object::cast_to<CollisionObject>(p_cshape);
	ERR_FAIL_COND(!co);
	// Recorded before the null test: a node without a shape counts as taken in too, and set_shape
	// asks for a rebuild itself once there is one.
	added = true;
	added_xform = get_transform();
	if (shape.is_null())
		return;
	co->add_shape(shape, get_transform());
	// The entry just appended is the last one: after three earlier entries the count is 4 and the
	// flag goes to index 3.
	if (trigger)
		co->set_shape_as_trigger(co->get_shape_count() - 1, true);
}

void CollisionShape::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			unparenting = false;
		} break;
		case NOTIFICATION_PARENTED: {
			if (updating_body)
				_update_body();
		} break;
		case NOTIFICATION_UNPARENTED: {
			// The parent still lists the node: its rebuild reaches it.
			unparenting = true;
			if (updating_body)
				_update_body();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			// With the node at local x = 1, moving the parent from 0 to 5 leaves get_transform()
			// equal to added_xform, so nothing is rebuilt; moving the node itself to x = 2 does
			// rebuild.
			if (updating_body && (!added || get_transform() != added_xform))
				_update_body();
		} break;
	}
}

void CollisionShape::resource_changed(RES res) {
	update_gizmo();
}

void CollisionShape::set_shape(const Ref<Shape> &p_shape) {
	// The old shape is released before the member is overwritten, as afterwards it could no longer
	// be reached from here.
	if (shape.is_valid())
		shape->unregister_owner(this);
	shape = p_shape;
	if (shape.is_valid())
		shape->register_owner(this);
	update_gizmo();
	if (updating_body)
		_update_body();
}

Ref<Shape> CollisionShape::get_shape() const {
	return shape;
}

void CollisionShape::set_trigger(bool p_trigger) {
	trigger = p_trigger;
	if (updating_body)
		_update_body();
}

bool CollisionShape::is_trigger() const {
	return trigger;
}

void CollisionShape::set_updating_body(bool p_update) {
	// Only the flag changes; edits made while it was off reach the parent with its next rebuild.
	updating_body = p_update;
}

bool CollisionShape::is_updating_body() const {
	return updating_body;
}

void CollisionShape::make_convex_from_brothers() {
	Node *p = get_parent();
	if (!p)
		return;
	for (int i = 0; i < p->get_child_count(); i++) {
		MeshInstance *mi = Object::cast_to<MeshInstance>(p->get_child(i));
		// The loop does not stop at a match: each sibling with a mesh replaces the shape set
		// before it.
		if (mi && mi->get_mesh().is_valid())
			set_shape(mi->get_mesh()->create_convex_shape());
	}
}

void CollisionShape::_bind_methods() {
	ObjectTypeDB::bind_method("resource_changed", &CollisionShape::resource_changed);
	ObjectTypeDB::bind_method("set_shape", &CollisionShape::set_shape);
	ObjectTypeDB::bind_method("get_shape", &CollisionShape::get_shape);
	// The method is private in the class, so outside callers reach it through this bound name.
	ObjectTypeDB::bind_method("_add_to_collision_object", &CollisionShape::_add_to_collision_object);
	ObjectTypeDB::bind_method("set_trigger", &CollisionShape::set_trigger);
	ObjectTypeDB::bind_method("is_trigger", &CollisionShape::is_trigger);
	ObjectTypeDB::bind_methodfi(METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR, create_method_bind(&CollisionShape::make_convex_from_brothers), "make_convex_from_brothers", nullptr, 0);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape"), "set_shape", "get_shape");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "trigger"), "set_trigger", "is_trigger");
}
