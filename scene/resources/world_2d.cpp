/*************************************************************************/
/*  world_2d.cpp                                                         */
/*************************************************************************/
#include "scene/resources/world_2d.h"

#include "core/globals.h"
#include "core/object_type_db.h"
#include "scene/2d/visibility_notifier_2d.h"
#include "servers/physics_2d_server.h"
#include "servers/spatial_sound_2d_server.h"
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

	// The 2D physics space (created active), then the 2D sound space once
	// its server exists. The space's default area takes these settings as
	// gravity, gravity vector, linear damp and angular damp, and the space
	// its fixed solver parameters. The settings are made even without a
	// physics server, so that projects see and keep them.
	Variant gravity = 98, gravity_vector = Vector2(0, 1), linear_damp = 0.1, angular_damp = 1;
	if (Globals::get_singleton()) {
		gravity = GLOBAL_DEF("physics_2d/default_gravity", 98);
		gravity_vector = GLOBAL_DEF("physics_2d/default_gravity_vector", Vector2(0, 1));
		linear_damp = GLOBAL_DEF("physics_2d/default_density", 0.1);
		// The angular damp follows the same key: its default of 1 never
		// applies once the linear damp's read has made the setting.
		angular_damp = GLOBAL_DEF("physics_2d/default_density", 1);
	}
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (ps) {
		space = ps->space_create();
		ps->space_set_active(space, true);
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY, gravity);
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, gravity_vector);
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_LINEAR_DAMP, linear_damp);
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_ANGULAR_DAMP, angular_damp);
		ps->space_set_param(space, Physics2DServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS, 1.0);
		ps->space_set_param(space, Physics2DServer::SPACE_PARAM_CONTACT_MAX_SEPARATION, 1.5);
		ps->space_set_param(space, Physics2DServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION, 0.3);
		ps->space_set_param(space, Physics2DServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_TRESHOLD, 2.0);
		ps->space_set_param(space, Physics2DServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS, 0.2);
	}
	SpatialSound2DServer *ss = SpatialSound2DServer::get_singleton();
	if (ss)
		sound_space = ss->space_create();

	indexer = memnew(Indexer);
}

World2D::~World2D() {
	// The physics space, and then the sound space once its server exists,
	// are freed after the canvas.
	VisualServer *vs = VisualServer::get_singleton();
	if (vs && canvas.is_valid())
		vs->free(canvas);
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (ps && space.is_valid())
		ps->free(space);
	SpatialSound2DServer *ss = SpatialSound2DServer::get_singleton();
	if (ss && sound_space.is_valid())
		ss->free(sound_space);
	memdelete(indexer);
}
