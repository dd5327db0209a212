/*************************************************************************/
/*  collision_object.cpp                                                 */
/*************************************************************************/
#include "scene/3d/collision_object.h"

#include "core/object_type_db.h"
#include "core/script_language.h"
#include "scene/resources/world.h"
#include "servers/physics_server.h"

// Mirrors a node's collision shapes, transform and pickability into one physics server object, an
// area or a body as chosen at construction. The shapes list is the master copy: most edits change
// it and have _update_shapes rebuild the server's list, while a trigger change sends a single
// flag. Entering a world puts the object into that world's space and leaving takes it out. The
// node takes over the given RID and frees it, and the attached instance ID leads from the server
// object back to the node. Mouse events go to the script first, then out as signals.
CollisionObject::CollisionObject(RID p_rid, bool p_area) :
		area(p_area), rid(p_rid) {
	if (area)
		PhysicsServer::get_singleton()->area_attach_object_instance_ID(rid, get_instance_ID());
	else
		PhysicsServer::get_singleton()->body_attach_object_instance_ID(rid, get_instance_ID());
}

CollisionObject::~CollisionObject() {
	// A node may be destroyed after the server is gone, and then there is nothing to call.
	if (PhysicsServer::get_singleton())
		PhysicsServer::get_singleton()->free(rid);
}

/*************************************************************************/
/*  World, transform and picking                                         */
/*************************************************************************/

void CollisionObject::_send_transform() {
	// The server knows nothing of parent nodes, so it is given the global transform.
	const Transform gt = get_global_transform();
	if (area)
		PhysicsServer::get_singleton()->area_set_transform(rid, gt);
	else
		PhysicsServer::get_singleton()->body_set_state(rid, PhysicsServer::BODY_STATE_TRANSFORM, gt);
}

void CollisionObject::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			// The transform goes first, so the object enters its space where
			// the node is, and again once it is there.
			_send_transform();
			const RID space = get_world()->get_space();
			if (area)
				PhysicsServer::get_singleton()->area_set_space(rid, space);
			else
				PhysicsServer::get_singleton()->body_set_space(rid, space);
			// _update_pickable does nothing outside the tree, so a set_ray_pickable made before
			// entering reaches the server here.
			_update_pickable();
			_send_transform();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			_send_transform();
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			_update_pickable();
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			// An empty RID means no space. The shapes are not cleared, so entering a world again
			// needs no rebuild.
			if (area)
				PhysicsServer::get_singleton()->area_set_space(rid, RID());
			else
				PhysicsServer::get_singleton()->body_set_space(rid, RID());
		} break;
	}
}

void CollisionObject::_update_pickable() {
	if (!is_inside_tree())
		return;
	// A hidden node cannot be picked, yet ray_pickable keeps its value, so showing the node again
	// restores picking through NOTIFICATION_VISIBILITY_CHANGED.
	const bool pickable = ray_pickable && is_visible();
	if (area)
		PhysicsServer::get_singleton()->area_set_ray_pickable(rid, pickable);
	else
		PhysicsServer::get_singleton()->body_set_ray_pickable(rid, pickable);
}

void CollisionObject::set_ray_pickable(bool p_ray_pickable) {
	ray_pickable = p_ray_pickable;
	_update_pickable();
}

bool CollisionObject::is_ray_pickable() const {
	return ray_pickable;
}

void CollisionObject::set_capture_input_on_drag(bool p_capture) {
	capture_input_on_drag = p_capture;
}

bool CollisionObject::get_capture_input_on_drag() const {
	return capture_input_on_drag;
}

void CollisionObject::_input_event(Node *p_camera, const InputEvent &p_input_event, const Vector3 &p_pos, const Vector3 &p_normal, int p_shape) {
	if (get_script_instance())
		get_script_instance()->call("_input_event", p_camera, p_input_event, p_pos, p_normal, p_shape);
	emit_signal("input_event", p_camera, p_input_event, p_pos, p_normal, p_shape);
}

void CollisionObject::_mouse_enter() {
	if (get_script_instance())
		get_script_instance()->call("_mouse_enter");
	emit_signal("mouse_enter");
}

void CollisionObject::_mouse_exit() {
	if (get_script_instance())
		get_script_instance()->call("_mouse_exit");
	emit_signal("mouse_exit");
}

/*************************************************************************/
/*  Shape list                                                           */
/*************************************************************************/

int CollisionObject::_server_index(int p_shape_idx) const {
	// For a list of box, empty, sphere, list index 2 gives server index 1. This must skip the same
	// entries as _update_shapes, or a trigger flag would land on the wrong shape.
	int server_idx = 0;
	for (int i = 0; i < p_shape_idx; i++)
		if (shapes[i].shape.is_valid())
			server_idx++;
	return server_idx;
}

void CollisionObject::_update_shapes() {
	if (!rid.is_valid())
		return;
	PhysicsServer *ps = PhysicsServer::get_singleton();
	// The server's list is emptied and refilled, so its indices follow from list order alone and
	// the trigger flags have to be sent again.
	if (area)
		ps->area_clear_shapes(rid);
	else
		ps->body_clear_shapes(rid);
	// Empty entries stay out of the server, so a trigger flag must name the
	// server's index (the non-empty entries before it), not the list's.
	int server_idx = 0;
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].shape.is_null())
			continue;
		if (area) {
			ps->area_add_shape(rid, shapes[i].shape->get_rid(), shapes[i].xform);
		} else {
			ps->body_add_shape(rid, shapes[i].shape->get_rid(), shapes[i].xform);
			if (shapes[i].trigger)
				ps->body_set_shape_as_trigger(rid, server_idx, true);
		}
		server_idx++;
	}
}

// The closing push matters when no child adds a shape: without it the
// server would keep colliding with the shapes of a removed shape node.
void CollisionObject::_update_shapes_from_children() {
	// Entries added by other means, such as a direct add_shape, are lost here, since the list is
	// refilled from the children alone.
	shapes.clear();
	for (int i = 0; i < get_child_count(); i++) {
		Variant arg = this;
		const Variant *args[1] = { &arg };
		Variant::CallError ce;
		// Children without the method leave the call unanswered.
		get_child(i)->call("_add_to_collision_object", args, 1, ce);
	}
	_update_shapes();
}

// An empty shape is accepted: it holds its place in the list without reaching the server.
void CollisionObject::add_shape(const Ref<Shape> &p_shape, const Transform &p_transform) {
	ShapeData sdata;
	sdata.shape = p_shape;
	sdata.xform = p_transform;
	shapes.push_back(sdata);
	_update_shapes();
}

int CollisionObject::get_shape_count() const {
	return shapes.size();
}

void CollisionObject::set_shape(int p_shape_idx, const Ref<Shape> &p_shape) {
	ERR_FAIL_INDEX(p_shape_idx, shapes.size());
	// An empty reference keeps the entry and its transform but takes the shape off the server,
	// which moves the server indices of later shapes down by one.
	shapes[p_shape_idx].shape = p_shape;
	_update_shapes();
}

void CollisionObject::set_shape_transform(int p_shape_idx, const Transform &p_transform) {
	ERR_FAIL_INDEX(p_shape_idx, shapes.size());
	shapes[p_shape_idx].xform = p_transform;
	_update_shapes();
}

void CollisionObject::set_shape_as_trigger(int p_shape_idx, bool p_trigger) {
	ERR_FAIL_INDEX(p_shape_idx, shapes.size());
	// The list is written before the checks below, so a flag set on an empty entry takes effect
	// once set_shape fills it and the rebuild runs. For an area the flag is only remembered.
	shapes[p_shape_idx].trigger = p_trigger;
	// An empty entry has no server shape to flag.
	if (area || !rid.is_valid() || shapes[p_shape_idx].shape.is_null())
		return;
	PhysicsServer::get_singleton()->body_set_shape_as_trigger(rid, _server_index(p_shape_idx), p_trigger);
}

Ref<Shape> CollisionObject::get_shape(int p_shape_idx) const {
	// With a bad index the three getters report an error and return an empty reference, a default
	// transform or false.
	ERR_FAIL_INDEX_V(p_shape_idx, shapes.size(), Ref<Shape>());
	return shapes[p_shape_idx].shape;
}

Transform CollisionObject::get_shape_transform(int p_shape_idx) const {
	ERR_FAIL_INDEX_V(p_shape_idx, shapes.size(), Transform());
	return shapes[p_shape_idx].xform;
}

bool CollisionObject::is_shape_set_as_trigger(int p_shape_idx) const {
	ERR_FAIL_INDEX_V(p_shape_idx, shapes.size(), false);
	return shapes[p_shape_idx].trigger;
}

void CollisionObject::remove_shape(int p_shape_idx) {
	ERR_FAIL_INDEX(p_shape_idx, shapes.size());
	// Later entries move down: with three shapes, removing index 1 turns index 2 into 1, so
	// indices held by callers go stale.
	shapes.remove(p_shape_idx);
	_update_shapes();
}

void CollisionObject::clear_shapes() {
	shapes.clear();
	_update_shapes();
}

/*************************************************************************/
/*  Stored shape list                                                    */
/*************************************************************************/

// The list is stored as "shape_count" and "shapes/<n>/<field>"; the count
// comes first in the property list, so loading sizes the list before any
// entry is written.
static const int COLLISION_OBJECT_MAX_SHAPES = 256;

bool CollisionObject::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "shape_count") {
		// A refused count still returns true, as the name was recognised, and leaves the list as
		// it was.
		const int count = p_value;
		// The count comes from a file: keep it to the property's range
		// before it sizes anything.
		ERR_FAIL_COND_V(count < 0 || count > COLLISION_OBJECT_MAX_SHAPES, true);
		// Growing adds entries without a shape, which stay off the server until set_shape fills
		// them; shrinking drops the last ones.
		shapes.resize(count);
		_update_shapes();
		return true;
	}
	if (!name.begins_with("shapes/"))
		return false;
	// "shapes/2/transform" splits into index 2 and field "transform". The setters check the index,
	// so an entry beyond shape_count is reported and not stored.
	const int idx = name.get_slice("/", 1).to_int();
	const String what = name.get_slice("/", 2);
	if (what == "shape")
		set_shape(idx, p_value);
	else if (what == "transform")
		set_shape_transform(idx, p_value);
	else if (what == "trigger")
		set_shape_as_trigger(idx, p_value);
	return true;
}

bool CollisionObject::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "shape_count") {
		r_ret = shapes.size();
		return true;
	}
	if (!name.begins_with("shapes/"))
		return false;
	// The name is taken apart as in _set, and the getters check the index.
	const int idx = name.get_slice("/", 1).to_int();
	const String what = name.get_slice("/", 2);
	if (what == "shape")
		r_ret = get_shape(idx);
	else if (what == "transform")
		r_ret = get_shape_transform(idx);
	else if (what == "trigger")
		r_ret = is_shape_set_as_trigger(idx);
	return true;
}

void CollisionObject::_get_property_list(List<PropertyInfo> *p_list) const {
	const uint32_t usage = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_NO_INSTANCE_STATE;
	// The hint repeats COLLISION_OBJECT_MAX_SHAPES as text, so the two must change together.
	p_list->push_back(PropertyInfo(Variant::INT, "shape_count", PROPERTY_HINT_RANGE, "0,256,1", usage));
	// Two shapes give seven properties: the count and three for each entry. The field names must
	// match those _set and _get compare with.
	for (int i = 0; i < shapes.size(); i++) {
		const String path = "shapes/" + itos(i) + "/";
		p_list->push_back(PropertyInfo(Variant::OBJECT, path + "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape", usage));
		p_list->push_back(PropertyInfo(Variant::TRANSFORM, path + "transform", PROPERTY_HINT_NONE, "", usage));
		p_list->push_back(PropertyInfo(Variant::BOOL, path + "trigger", PROPERTY_HINT_NONE, "", usage));
	}
}

void CollisionObject::_bind_methods() {
	// The default transform lets a script call add_shape with the shape alone.
	ObjectTypeDB::bind_method("add_shape", &CollisionObject::add_shape, Variant(Transform()));
	ObjectTypeDB::bind_method("get_shape_count", &CollisionObject::get_shape_count);
	ObjectTypeDB::bind_method("set_shape", &CollisionObject::set_shape);
	ObjectTypeDB::bind_method("set_shape_transform", &CollisionObject::set_shape_transform);
	ObjectTypeDB::bind_method("set_shape_as_trigger", &CollisionObject::set_shape_as_trigger);
	ObjectTypeDB::bind_method("is_shape_set_as_trigger", &CollisionObject::is_shape_set_as_trigger);
	ObjectTypeDB::bind_method("get_shape:Shape", &CollisionObject::get_shape);
	ObjectTypeDB::bind_method("get_shape_transform", &CollisionObject::get_shape_transform);
	ObjectTypeDB::bind_method("remove_shape", &CollisionObject::remove_shape);
	ObjectTypeDB::bind_method("clear_shapes", &CollisionObject::clear_shapes);
	ObjectTypeDB::bind_method("set_ray_pickable", &CollisionObject::set_ray_pickable);
	ObjectTypeDB::bind_method("is_ray_pickable", &CollisionObject::is_ray_pickable);
	ObjectTypeDB::bind_method("set_capture_input_on_drag", &CollisionObject::set_capture_input_on_drag);
	ObjectTypeDB::bind_method("get_capture_input_on_drag", &CollisionObject::get_capture_input_on_drag);
	ObjectTypeDB::bind_method("get_rid", &CollisionObject::get_rid);

	const StringName type = get_type_static();
	// The arguments must keep the order of the emit_signal call in _input_event.
	ObjectTypeDB::add_signal(type, MethodInfo("input_event", PropertyInfo(Variant::OBJECT, "camera"), PropertyInfo(Variant::INPUT_EVENT, "event"), PropertyInfo(Variant::VECTOR3, "click_pos"), PropertyInfo(Variant::VECTOR3, "click_normal"), PropertyInfo(Variant::INT, "shape_idx")));
	ObjectTypeDB::add_signal(type, MethodInfo("mouse_enter"));
	ObjectTypeDB::add_signal(type, MethodInfo("mouse_exit"));

	// These two go through bound accessors, unlike the shape entries, which _set and _get handle
	// by name.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "input/ray_pickable"), "set_ray_pickable", "is_ray_pickable");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "input/capture_on_drag"), "set_capture_input_on_drag", "get_capture_input_on_drag");
}
