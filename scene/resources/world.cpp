/*************************************************************************/
/*  world.cpp                                                            */
/*************************************************************************/
#include "scene/resources/world.h"

#include "core/object_type_db.h"
#include "scene/3d/camera.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/resources/environment.h"
#include "servers/physics_server.h"
#include "servers/spatial_sound_server.h"
#include "servers/visual_server.h"


// Ties the server objects of a 3D scene to one resource's lifetime and passes visibility
// bookkeeping on to an indexer. The constructor asks each server that exists for its object, and
// the destructor gives these back. In between, cameras and notifiers are registered, updated and
// removed through thin forwards, and _update() lets the indexer work on what they left there. The
// environment is the only state that can be replaced after construction.
void World::_register_camera(Camera *p_camera) {
	indexer->_add_camera(p_camera);
}

void World::_update_camera(Camera *p_camera) {
	indexer->_update_camera(p_camera);
}

void World::_remove_camera(Camera *p_camera) {
	indexer->_remove_camera(p_camera);
}

void World::_register_notifier(VisibilityNotifier *p_notifier, const AABB &p_rect) {
	indexer->_notifier_add(p_notifier, p_rect);
}

void World::_update_notifier(VisibilityNotifier *p_notifier, const AABB &p_rect) {
	indexer->_notifier_update(p_notifier, p_rect);
}

void World::_remove_notifier(VisibilityNotifier *p_notifier) {
	indexer->_notifier_remove(p_notifier);
}

void World::_update(uint64_t p_frame) {
	indexer->_update(p_frame);
}

RID World::get_space() const {
	return space;
}

RID World::get_scenario() const {
	return scenario;
}

RID World::get_sound_space() const {
	return sound_space;
}

String World::get_base_extension() const {
	return "wrd";
}

void World::set_environment(const Ref<Environment> &p_environment) {
	environment = p_environment;
	// A null reference has no RID to ask for, so an empty one is sent. The member set above keeps
	// the environment referenced while the scenario uses its RID.
	VisualServer::get_singleton()->scenario_set_environment(scenario, environment.is_valid() ? environment->get_rid() : RID());
}

Ref<Environment> World::get_environment() const {
	return environment;
}

void World::register_custom_data_to_otdb() {
	// The same text as get_base_extension() returns; change both together.
	ObjectTypeDB::add_resource_base_extension("wrd", get_type_static());
}

void World::_bind_methods() {
	ObjectTypeDB::bind_method("get_space", &World::get_space);
	ObjectTypeDB::bind_method("get_scenario", &World::get_scenario);
	ObjectTypeDB::bind_method("get_sound_space", &World::get_sound_space);
	ObjectTypeDB::bind_method("set_environment", &World::set_environment);
	ObjectTypeDB::bind_method("get_environment:Environment", &World::get_environment);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::OBJECT, "environment", PROPERTY_HINT_RESOURCE_TYPE, "Environment"), "set_environment", "get_environment");
}

World::World() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	// Each server is optional: without it the RID stays empty, which the destructor tests for.
	if (ps) {
		space = ps->space_create();
		ps->space_set_active(space, true);
	}
	VisualServer *vs = VisualServer::get_singleton();
	if (vs)
		scenario = vs->scenario_create();
	if (SpatialSoundServer::get_singleton())
		sound_space = SpatialSoundServer::get_singleton()->space_create();
	indexer = memnew(Indexer);
}

World::~World() {
	// Both tests count: the RID may never have been filled, and the server may be gone by now.
	if (space.is_valid() && PhysicsServer::get_singleton())
		PhysicsServer::get_singleton()->free(space);
	VisualServer *vs = VisualServer::get_singleton();
	if (vs && scenario.is_valid())
		vs->free(scenario);
	if (sound_space.is_valid() && SpatialSoundServer::get_singleton())
		SpatialSoundServer::get_singleton()->free(sound_space);
	// Needs no test, since the constructor makes the indexer whether or not any server exists.
	memdelete(indexer);
}
