/*************************************************************************/
/*  world_2d.cpp                                                         */
/*************************************************************************/
#include "scene/resources/world_2d.h"

#include "core/globals.h"
#include "core/object_type_db.h"
#include "scene/2d/visibility_notifier_2d.h"
#include "servers/visual_server.h"

void World2D::_register_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
	indexer->_add_viewport(p_viewport, p_rect);
}

void World2D::_update_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
	indexer->_update_viewport(p_viewport, p_rect);
}

void World2D::_remove_viewport(Viewport *p_viewport) {
	indexer->_remove_viewport(p_viewport);
}

void World2D::_register_notifier(VisibilityNotifier2D *p_notifier, const Rect2 &p_rect) {
	indexer->_notifier_add(p_notifier, p_rect);
}

void World2D::_update_notifier(VisibilityNotifier2D *p_notifier, const Rect2 &p_rect) {
	indexer->_notifier_update(p_notifier, p_rect);
}

void World2D::_remove_notifier(VisibilityNotifier2D *p_notifier) {
	indexer->_notifier_remove(p_notifier);
}

void World2D::_update() {
	indexer->_update();
}

RID World2D::get_canvas() {
	return canvas;
}

RID World2D::get_space() {
	return space;
}

RID World2D::get_sound_space() {
	return sound_space;
}

void World2D::_bind_methods() {
	ObjectTypeDB::bind_method("get_canvas", &World2D::get_canvas);
	ObjectTypeDB::bind_method("get_space", &World2D::get_space);
	ObjectTypeDB::bind_method("get_sound_space", &World2D::get_sound_space);
	// The physics space's direct state joins here once the 2D physics server
	// exists.
}

World2D::World2D() {
	VisualServer *vs = VisualServer::get_singleton();
	if (vs)
		canvas = vs->canvas_create();

	// The 2D physics space (created active) and the 2D sound space follow the
	// canvas once their servers exist. The default area of the physics space
	// then takes these settings as gravity, gravity vector, linear damp and
	// angular damp, and the space its fixed solver parameters (contact
	// recycle radius 1.0, max separation 1.5, allowed penetration 0.3, linear
	// sleep threshold 2.0, constraint bias 0.2). The settings are made now so
	// that projects see and keep them.
	if (Globals::get_singleton()) {
		GLOBAL_DEF("physics_2d/default_gravity", 98);
		GLOBAL_DEF("physics_2d/default_gravity_vector", Vector2(0, 1));
		GLOBAL_DEF("physics_2d/default_density", 0.1);
		// The angular damp follows the same key: its default of 1 never
		// applies once the linear damp's read has made the setting.
		GLOBAL_DEF("physics_2d/default_density", 1);
	}

	indexer = memnew(Indexer);
}

World2D::~World2D() {
	// The physics space and then the sound space are freed after the canvas
	// once those servers exist.
	VisualServer *vs = VisualServer::get_singleton();
	if (vs && canvas.is_valid())
		vs->free(canvas);
	memdelete(indexer);
}
