/*************************************************************************/
/*  canvas_layer.cpp                                                     */
/*************************************************************************/
#include "scene/main/canvas_layer.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/main/viewport.h"
#include "servers/visual_server.h"

void CanvasLayer::set_layer(int p_layer) {
	layer = p_layer;
	// A valid viewport RID is the sign of being attached: entering the tree fills it and leaving
	// empties it. A detached layer just keeps the number, and the enter notification sends it.
	if (viewport.is_valid())
		VisualServer::get_singleton()->viewport_set_canvas_layer(viewport, canvas->get_canvas(), layer);
}

int CanvasLayer::get_layer() const {
	return layer;
}

void CanvasLayer::set_transform(const Matrix32 &p_xform) {
	transform = p_xform;
	// Decomposing waits until a getter or setter needs the parts, so several set_transform calls
	// in a row cost one decomposition at most.
	locrotscale_dirty = true;
	if (viewport.is_valid())
		VisualServer::get_singleton()->viewport_set_canvas_transform(viewport, canvas->get_canvas(), transform);
}

Matrix32 CanvasLayer::get_transform() const {
	return transform;
}

// Rebuilds the whole matrix from ofs, rot and scale, so all three must be current: each setter
// refreshes them before changing its own part. The two axes come out perpendicular, so a skew
// given to set_transform is lost at the next set_offset, set_rotation or set_scale.
void CanvasLayer::_update_xform() {
	double c = Math::cos(rot);
	double s = Math::sin(rot);
	// Each axis is a rotated unit vector times its own scale. With rot a quarter turn and scale
	// (2, 3), c is 0 and s is 1, giving axes (0, -2) and (3, 0).
	transform.elements[0] = Vector2((real_t)(c * scale.x), (real_t)(-s * scale.x));
	transform.elements[1] = Vector2((real_t)(s * scale.y), (real_t)(c * scale.y));
	transform.elements[2] = ofs;
	if (viewport.is_valid())
		VisualServer::get_singleton()->viewport_set_canvas_transform(viewport, canvas->get_canvas(), transform);
}

// Const so that getters can call it; it writes the mutable fields alone and leaves transform
// untouched.
void CanvasLayer::_update_locrotscale() const {
	ofs = transform.elements[2];
	rot = transform.get_rotation();
	scale = transform.get_scale();
	locrotscale_dirty = false;
}

void CanvasLayer::set_offset(const Vector2 &p_offset) {
	// Without this refresh, an offset set right after set_transform would rebuild the matrix from
	// the old rotation and scale, discarding the new ones.
	if (locrotscale_dirty)
		_update_locrotscale();
	ofs = p_offset;
	_update_xform();
}

Vector2 CanvasLayer::get_offset() const {
	if (locrotscale_dirty)
		_update_locrotscale();
	return ofs;
}

void CanvasLayer::set_rotation(real_t p_radians) {
	if (locrotscale_dirty)
		_update_locrotscale();
	rot = p_radians;
	_update_xform();
}

real_t CanvasLayer::get_rotation() const {
	if (locrotscale_dirty)
		_update_locrotscale();
	return rot;
}

void CanvasLayer::_set_rotationd(real_t p_degrees) {
	set_rotation((real_t)Math::deg2rad(p_degrees));
}

// Going through get_rotation brings in the refresh after a set_transform.
real_t CanvasLayer::_get_rotationd() const {
	return (real_t)Math::rad2deg(get_rotation());
}

void CanvasLayer::set_scale(const Vector2 &p_scale) {
	if (locrotscale_dirty)
		_update_locrotscale();
	scale = p_scale;
	_update_xform();
}

Vector2 CanvasLayer::get_scale() const {
	if (locrotscale_dirty)
		_update_locrotscale();
	return scale;
}

Ref<World2D> CanvasLayer::get_world_2d() const {
	return canvas;
}

RID CanvasLayer::get_viewport() const {
	return viewport;
}

Size2 CanvasLayer::get_viewport_size() const {
	// vp keeps its last value after the node leaves the tree, so the inside-tree test must come
	// before any use of it.
	if (!is_inside_tree() || !vp)
		return Size2(1, 1);
	return vp->get_visible_rect().size;
}

void CanvasLayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// Looked up on every entry, so a layer moved under another
			// viewport attaches to that one.
			vp = nullptr;
			for (Node *n = this; n; n = n->get_parent()) {
				vp = Object::cast_to<Viewport>(n);
				if (vp)
					break;
			}
			ERR_FAIL_COND(!vp);
			viewport = vp->get_viewport();

			VisualServer *vs = VisualServer::get_singleton();
			// Attaching comes first, as the layer and transform calls address this viewport and
			// canvas pair. Both values are sent because changes made while detached never reached
			// the server.
			vs->viewport_attach_canvas(viewport, canvas->get_canvas());
			vs->viewport_set_canvas_layer(viewport, canvas->get_canvas(), layer);
			vs->viewport_set_canvas_transform(viewport, canvas->get_canvas(), transform);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			VisualServer::get_singleton()->viewport_remove_canvas(viewport, canvas->get_canvas());
			// Emptied after the removal, which still needs the RID; from here on the setters store
			// without calling the server.
			viewport = RID();
		} break;
	}
}

void CanvasLayer::_bind_methods() {
	ObjectTypeDB::bind_method("set_layer", &CanvasLayer::set_layer);
	ObjectTypeDB::bind_method("get_layer", &CanvasLayer::get_layer);
	ObjectTypeDB::bind_method("set_transform", &CanvasLayer::set_transform);
	ObjectTypeDB::bind_method("get_transform", &CanvasLayer::get_transform);
	ObjectTypeDB::bind_method("set_offset", &CanvasLayer::set_offset);
	ObjectTypeDB::bind_method("get_offset", &CanvasLayer::get_offset);
	ObjectTypeDB::bind_method("set_rotation", &CanvasLayer::set_rotation);
	ObjectTypeDB::bind_method("get_rotation", &CanvasLayer::get_rotation);
	ObjectTypeDB::bind_method("_set_rotationd", &CanvasLayer::_set_rotationd);
	ObjectTypeDB::bind_method("_get_rotationd", &CanvasLayer::_get_rotationd);
	ObjectTypeDB::bind_method("set_scale", &CanvasLayer::set_scale);
	ObjectTypeDB::bind_method("get_scale", &CanvasLayer::get_scale);
	ObjectTypeDB::bind_method("get_world_2d:Canvas", &CanvasLayer::get_world_2d);
	ObjectTypeDB::bind_method("get_viewport", &CanvasLayer::get_viewport);

	// The range is a property hint; set_layer itself accepts numbers beyond it.
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::INT, "layer", PROPERTY_HINT_RANGE, "-128,128,1"), "set_layer", "get_layer");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	// The property is in degrees, while the bound set_rotation and get_rotation use radians: a
	// property value of 180 is kept in rot as about 3.14159.
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "rotation"), "_set_rotationd", "_get_rotationd");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::VECTOR2, "scale"), "set_scale", "get_scale");
}

CanvasLayer::CanvasLayer() :
		locrotscale_dirty(false),
		ofs(0, 0),
		scale(1, 1),
		rot(0),
		layer(1),
		vp(nullptr) {
	// Created once here and kept for the node's life, so the canvas stays the same across leaving
	// and re-entering the tree, and the methods use it without a null check.
	canvas = Ref<World2D>(memnew(World2D));
}
