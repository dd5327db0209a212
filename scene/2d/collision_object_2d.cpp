/*************************************************************************/
/*  collision_object_2d.cpp                                              */
/*************************************************************************/
#include "scene/2d/collision_object_2d.h"

#include "core/object_type_db.h"
#include "core/script_language.h"
#include "scene/resources/world_2d.h"
#include "servers/physics_2d_server.h"

// Ties one physics server object, an area or a body, to a scene node. The flag given at
// construction picks the matching server call wherever the two differ, and the node owns the RID
// it receives: the destructor frees it. Entering the tree puts the object into the world's space
// and leaving takes it out, while transform and visibility notifications keep it current in
// between. The shape list held here is the master copy; edits change it first and then bring the
// server's list in line, and the stored properties go through those same edits.
CollisionObject2D::CollisionObject2D(RID p_rid, bool p_area) :
		area(p_area), rid(p_rid) {
	if (area)
		Physics2DServer::get_singleton()->area_attach_object_instance_ID(rid, get_instance_ID());
	else
		Physics2DServer::get_singleton()->body_attach_object_instance_ID(rid, get_instance_ID());
}

CollisionObject2D::~CollisionObject2D() {
	Physics2DServer::get_singleton()->free(rid);
}

/*************************************************************************/
/*  Tree, transform and picking                                          */
/*************************************************************************/

void CollisionObject2D::_send_transform() {
	Matrix32 gt = get_global_transform();
	if (area)
		Physics2DServer::get_singleton()->area_set_transform(rid, gt);
	else
		Physics2DServer::get_singleton()->body_set_state(rid, Physics2DServer::BODY_STATE_TRANSFORM, gt);
}

void CollisionObject2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// The transform goes first, so the object enters its space where
			// the node is.
			_send_transform();
			RID space = get_world_2d()->get_space();
			if (area)
				Physics2DServer::get_singleton()->area_set_space(rid, space);
			else
				Physics2DServer::get_singleton()->body_set_space(rid, space);
			// _update_pickable does nothing outside the tree, so a value set earlier reaches the
			// server only through this call.
			_update_pickable();
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			_update_pickable();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			_send_transform();
		} break;
		// An empty RID as the space takes the object out of the simulation without freeing it. Its
		// shapes and instance ID stay attached, so entering a tree again only has to set the
		// transform, space and pickable state.
		case NOTIFICATION_EXIT_TREE: {
			if (area)
				Physics2DServer::get_singleton()->area_set_space(rid, RID());
			else
				Physics2DServer::get_singleton()->body_set_space(rid, RID());
		} break;
	}
}

void CollisionObject2D::_update_pickable() {
	if (!is_inside_tree())
		return;
	// The server gets the combined state while pickable keeps what was asked for. A pickable node
	// that is hidden sends false, and showing it again sends true without another set_pickable
	// call.
	bool pickable_now = pickable && is_visible();
	if (area)
		Physics2DServer::get_singleton()->area_set_pickable(rid, pickable_now);
	else
		Physics2DServer::get_singleton()->body_set_pickable(rid, pickable_now);
}

void CollisionObject2D::set_pickable(bool p_enabled) {
	if (pickable == p_enabled)
		return;
	pickable = p_enabled;
	_update_pickable();
}

bool CollisionObject2D::is_pickable() const {
	return pickable;
}

void CollisionObject2D::_input_event(Node *p_viewport, const InputEvent &p_input_event, int p_shape) {
	// The script's own method runs before the signal goes out, so connected receivers see whatever
	// state the script left. The two mouse methods below keep the same order.
	if (get_script_instance())
		get_script_instance()->call("_input_event", p_viewport, p_input_event, p_shape);
	emit_signal("input_event", p_viewport, p_input_event, p_shape);
}

void CollisionObject2D::_mouse_enter() {
	if (get_script_instance())
		get_script_instance()->call("_mouse_enter");
	emit_signal("mouse_enter");
}

void CollisionObject2D::_mouse_exit() {
	if (get_script_instance())
		get_script_instance()->call("_mouse_exit");
	emit_signal("mouse_exit");
}

/*************************************************************************/
/*  Shape list                                                           */
/*************************************************************************/

void CollisionObject2D::_update_shapes() {
	if (!rid.is_valid())
		return;
	// The server's list is cleared and rebuilt in full on each call, which keeps its order equal
	// to the list's. Adding four shapes one at a time therefore sends 1 + 2 + 3 + 4 = 10 shapes.
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (area)
		ps->area_clear_shapes(rid);
	else
		ps->body_clear_shapes(rid);
	// Null entries stay out of the server, so the server's index of an
	// entry counts only the non-null entries before it; the trigger flag
	// must name that index, not the list's.
	int server_idx = 0;
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].shape.is_null())
			continue;
		if (area) {
			ps->area_add_shape(rid, shapes[i].shape->get_rid(), shapes[i].xform);
		} else {
			ps->body_add_shape(rid, shapes[i].shape->get_rid(), shapes[i].xform);
			// With the entries A, null, C and C marked as trigger, C is entry 2 in the list but
			// index 1 on the server. Areas are never sent the flag.
			if (shapes[i].trigger)
				ps->body_set_shape_as_trigger(rid, server_idx, true);
		}
		server_idx++;
	}
}

void CollisionObject2D::_update_shapes_from_children() {
	// Emptying the list first keeps a repeated rebuild from adding the children's shapes twice.
	shapes.clear();
	for (int i = 0; i < get_child_count(); i++) {
		Variant arg = this;
		const Variant *args[1] = { &arg };
		Variant::CallError ce;
		// Children without the method leave the call unanswered.
		get_child(i)->call("_add_to_collision_object", args, 1, ce);
	}
	// Needed even when no child adds a shape: the list was cleared above, and without this call
	// the server would keep the old shapes.
	_update_shapes();
}

// Appends at the end, so existing indices stay valid. A null shape is allowed; it takes a place in
// the list but is not sent to the server.
void CollisionObject2D::add_shape(const Ref<Shape2D> &p_shape, const Matrix32 &p_transform) {
	ShapeData sdata;
	sdata.shape = p_shape;
	sdata.xform = p_transform;
	shapes.push_back(sdata);
	_update_shapes();
}

int CollisionObject2D::get_shape_count() const {
	return shapes.size();
}

// Passing null empties the entry but keeps its place, so the indices after it do not shift in the
// list. On the server they do, which is one reason for the full rebuild.
void CollisionObject2D::set_shape(int p_shape_idx, const Ref<Shape2D> &p_shape) {
	ERR_FAIL_INDEX(p_shape_idx, shapes.size());
	shapes[p_shape_idx].shape = p_shape;
	_update_shapes();
}

void CollisionObject2D::set_shape_transform(int p_shape_idx, const Matrix32 &p_transform) {
	ERR_FAIL_INDEX(p_shape_idx, shapes.size());
	shapes[p_shape_idx].xform = p_transform;
	_update_shapes();
}

// Changes a single flag, so the server is told directly instead of rebuilding its list.
void CollisionObject2D::set_shape_as_trigger(int p_shape_idx, bool p_trigger) {
	ERR_FAIL_INDEX(p_shape_idx, shapes.size());
	shapes[p_shape_idx].trigger = p_trigger;
	// The flag is already stored at this point. For an entry without a shape the server has
	// nothing to mark yet; _update_shapes sends the flag once a shape is set.
	if (area || !rid.is_valid() || shapes[p_shape_idx].shape.is_null())
		return;
	// Counts the non-null entries before this one, the same numbering _update_shapes produces; the
	// two must change together. For entry 3 with entry 1 null, the server index is 2.
	int server_idx = 0;
	for (int i = 0; i < p_shape_idx; i++)
		if (shapes[i].shape.is_valid())
			server_idx++;
	Physics2DServer::get_singleton()->body_set_shape_as_trigger(rid, server_idx, p_trigger);
}

Ref<Shape2D> CollisionObject2D::get_shape(int p_shape_idx) const {
	ERR_FAIL_INDEX_V(p_shape_idx, shapes.size(), Ref<Shape2D>());
	return shapes[p_shape_idx].shape;
}

Matrix32 CollisionObject2D::get_shape_transform(int p_shape_idx) const {
	ERR_FAIL_INDEX_V(p_shape_idx, shapes.size(), Matrix32());
	return shapes[p_shape_idx].xform;
}

bool CollisionObject2D::is_shape_set_as_trigger(int p_shape_idx) const {
	ERR_FAIL_INDEX_V(p_shape_idx, shapes.size(), false);
	return shapes[p_shape_idx].trigger;
}

// Later entries move down by one: after removing entry 1 of three, the old entry 2 is entry 1.
// Callers that hold indices must adjust them.
void CollisionObject2D::remove_shape(int p_shape_idx) {
	ERR_FAIL_INDEX(p_shape_idx, shapes.size());
	shapes.remove(p_shape_idx);
	_update_shapes();
}

void CollisionObject2D::clear_shapes() {
	shapes.clear();
	_update_shapes();
}

/*************************************************************************/
/*  Stored shape list                                                    */
/*************************************************************************/

// The list is stored as "shape_count" and "shapes/<n>/<field>"; the count
// comes first in the property list, so loading sizes the list before any
// entry is written.
static const int COLLISION_OBJECT_2D_MAX_SHAPES = 256;

bool CollisionObject2D::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	if (name == "shape_count") {
		int count = p_value;
		// The count comes from a file: keep it to the property's range
		// before it sizes anything.
		ERR_FAIL_COND_V(count < 0 || count > COLLISION_OBJECT_2D_MAX_SHAPES, true);
		// Growing adds entries with a null shape, which stay off the server until their fields
		// arrive; shrinking drops entries from the end. A refused count leaves the list as it was
		// but still returns true, as the name was recognised.
		shapes.resize(count);
		_update_shapes();
		return true;
	}
	if (!name.begins_with("shapes/"))
		return false;
	// For "shapes/2/transform" the slices give index 2 and the field "transform". The setters
	// check the index, so an entry beyond the current count is refused with an error, never
	// created.
	int idx = name.get_slice("/", 1).to_int();
	String what = name.get_slice("/", 2);
	if (what == "shape")
		set_shape(idx, p_value);
	else if (what == "transform")
		set_shape_transform(idx, p_value);
	else if (what == "trigger")
		set_shape_as_trigger(idx, p_value);
	return true;
}

bool CollisionObject2D::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (name == "shape_count") {
		r_ret = shapes.size();
		return true;
	}
	if (!name.begins_with("shapes/"))
		return false;
	int idx = name.get_slice("/", 1).to_int();
	String what = name.get_slice("/", 2);
	// The getters check the index as well and give a null shape, an identity transform or false
	// when it is out of range.
	if (what == "shape")
		r_ret = get_shape(idx);
	else if (what == "transform")
		r_ret = get_shape_transform(idx);
	else if (what == "trigger")
		r_ret = is_shape_set_as_trigger(idx);
	return true;
}

void CollisionObject2D::_get_property_list(List<PropertyInfo> *p_list) const {
	// These flags have the entries saved but kept out of the inspector, since the list is not
	// meant to be edited there field by field.
	const uint32_t usage = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_NO_INSTANCE_STATE;
	// The upper end of this range is written as text and must stay equal to
	// COLLISION_OBJECT_2D_MAX_SHAPES, the limit _set enforces.
	p_list->push_back(PropertyInfo(Variant::INT, "shape_count", PROPERTY_HINT_RANGE, "0,256,1", usage));
	for (int i = 0; i < shapes.size(); i++) {
		String path = "shapes/" + itos(i) + "/";
		p_list->push_back(PropertyInfo(Variant::OBJECT, path + "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape2D", usage));
		p_list->push_back(PropertyInfo(Variant::MATRIX32, path + "transform", PROPERTY_HINT_NONE, "", usage));
		p_list->push_back(PropertyInfo(Variant::BOOL, path + "trigger", PROPERTY_HINT_NONE, "", usage));
	}
}

void CollisionObject2D::_bind_methods() {
	// The default fills p_transform, so a shape added from a script without one sits at the node's
	// origin.
	ObjectTypeDB::bind_method("add_shape", &CollisionObject2D::add_shape, Variant(Matrix32()));
	ObjectTypeDB::bind_method("get_shape_count", &CollisionObject2D::get_shape_count);
	ObjectTypeDB::bind_method("set_shape", &CollisionObject2D::set_shape);
	ObjectTypeDB::bind_method("set_shape_transform", &CollisionObject2D::set_shape_transform);
	ObjectTypeDB::bind_method("set_shape_as_trigger", &CollisionObject2D::set_shape_as_trigger);
	ObjectTypeDB::bind_method("get_shape:Shape2D", &CollisionObject2D::get_shape);
	ObjectTypeDB::bind_method("get_shape_transform", &CollisionObject2D::get_shape_transform);
	ObjectTypeDB::bind_method("is_shape_set_as_trigger", &CollisionObject2D::is_shape_set_as_trigger);
	ObjectTypeDB::bind_method("remove_shape", &CollisionObject2D::remove_shape);
	ObjectTypeDB::bind_method("clear_shapes", &CollisionObject2D::clear_shapes);
	ObjectTypeDB::bind_method("get_rid", &CollisionObject2D::get_rid);
	ObjectTypeDB::bind_method("set_pickable", &CollisionObject2D::set_pickable);
	ObjectTypeDB::bind_method("is_pickable", &CollisionObject2D::is_pickable);

	const StringName type = get_type_static();
	// The argument order has to match emit_signal in _input_event: viewport, event, then shape
	// index.
	ObjectTypeDB::add_signal(type, MethodInfo("input_event", PropertyInfo(Variant::OBJECT, "viewport"), PropertyInfo(Variant::INPUT_EVENT, "event"), PropertyInfo(Variant::INT, "shape_idx")));
	ObjectTypeDB::add_signal(type, MethodInfo("mouse_enter"));
	ObjectTypeDB::add_signal(type, MethodInfo("mouse_exit"));

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "input/pickable"), "set_pickable", "is_pickable");
}
