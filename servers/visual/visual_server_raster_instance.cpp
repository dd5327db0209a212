/*************************************************************************/
/*  visual_server_raster_instance.cpp                                    */
/*************************************************************************/
// VisualServerRaster: scenarios and instances, the deferred instance update
// that keeps each scenario's octree current, the octree's pair callbacks,
// and the instance queries.
//
// Setting a base, a scenario or a transform only stores and queues; the
// queue (_update_instances) is worked off before a scenario is drawn,
// before an instance or scenario is freed and before every query, so any
// number of changes between two frames costs one update per instance.
//
// VS_OPS_BY_HAND: the bodies of operations of servers/visual_server_ops.h.
#include "servers/visual/visual_server_raster.h"

// Starting values for data. The depth scale and billboard flags change later through
// instance_geometry_set_flag, while mirror is derived in _update_instance and is not set by
// callers.
VisualServerRaster::Instance::Instance() {
	data.baked_lightmap_id = -1;
	data.depth_scale = false;
	data.billboard = false;
	data.billboard_y = false;
	data.mirror = false;
}

// Releases only the memory of the info records. The driver instances named inside them are freed
// by _instance_release_base, so the base has to be dropped before an instance is deleted, as
// _free_instance does.
VisualServerRaster::Instance::~Instance() {
	if (light_info)
		memdelete(light_info);
	if (particles_info)
		memdelete(particles_info);
	if (room_info)
		memdelete(room_info);
	if (portal_info)
		memdelete(portal_info);
	if (baked_light_info)
		memdelete(baked_light_info);
	if (baked_light_sampler_info)
		memdelete(baked_light_sampler_info);
}

/* ---------------------------------------------------------------------- */
/* Scenarios                                                              */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::scenario_create() {
	Scenario *scenario = memnew(Scenario);
	ERR_FAIL_COND_V(!scenario, RID());
	RID scenario_rid = scenario_owner.make_rid(scenario);
	// The record keeps its own RID because instances hold a plain Scenario pointer:
	// instance_get_scenario returns this value, and instance_set_scenario uses it as the key into
	// instance_dependency_map.
	scenario->self = scenario_rid;
	// Both callbacks are static and receive this server as p_self. They are set before any
	// instance can enter the octree, so no pair goes unreported.
	scenario->octree.set_pair_callback(instance_pair, this);
	scenario->octree.set_unpair_callback(instance_unpair, this);
	return scenario_rid;
}

void VisualServerRaster::scenario_set_debug(RID p_scenario, ScenarioDebugMode p_debug_mode) {
	_changed();
	Scenario *scenario = scenario_owner.get(p_scenario);
	ERR_FAIL_COND(!scenario);
	scenario->debug = p_debug_mode;
}

void VisualServerRaster::scenario_set_environment(RID p_scenario, RID p_environment) {
	_changed();
	Scenario *scenario = scenario_owner.get(p_scenario);
	ERR_FAIL_COND(!scenario);
	// Only the RID is kept, with no record of the user on the environment's side. Freeing the
	// environment therefore does not clear this field.
	scenario->environment = p_environment;
}

void VisualServerRaster::scenario_set_fallback_environment(RID p_scenario, RID p_environment) {
	_changed();
	Scenario *scenario = scenario_owner.get(p_scenario);
	ERR_FAIL_COND(!scenario);
	scenario->fallback_environment = p_environment;
}

RID VisualServerRaster::scenario_get_environment(RID p_scenario, RID p_environment) {
	Scenario *scenario = scenario_owner.get(p_scenario);
	ERR_FAIL_COND_V(!scenario, RID());
	return scenario->environment;
}

/* ---------------------------------------------------------------------- */
/* Instances: stored settings                                             */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::instance_create() {
	Instance *instance = memnew(Instance);
	ERR_FAIL_COND_V(!instance, RID());
	RID instance_rid = instance_owner.make_rid(instance);
	// The instance needs its own RID because the dependency sets, directional_lights and the query
	// results all name instances by RID, not by pointer.
	instance->self = instance_rid;
	return instance_rid;
}

RID VisualServerRaster::instance_get_base(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, RID());
	return instance->base_rid;
}

RID VisualServerRaster::instance_get_scenario(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, RID());
	// An instance outside any scenario yields an empty RID, the same value as for an unknown
	// instance.
	if (instance->scenario)
		return instance->scenario->self;
	return RID();
}

void VisualServerRaster::instance_set_layer_mask(RID p_instance, uint32_t p_mask) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	// Nothing is queued, because the octree placement does not depend on the layer mask.
	instance->layer_mask = p_mask;
}

uint32_t VisualServerRaster::instance_get_layer_mask(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, 0);
	return instance->layer_mask;
}

AABB VisualServerRaster::instance_get_base_aabb(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, AABB());
	// This is the box in the instance's local space, extra margin included, as the last
	// _update_instance_aabb left it. The world space box is transformed_aabb.
	return instance->aabb;
}

void VisualServerRaster::instance_attach_object_instance_ID(RID p_instance, uint32_t p_ID) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	instance->object_ID = p_ID;
}

uint32_t VisualServerRaster::instance_get_object_instance_ID(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, 0);
	return instance->object_ID;
}

void VisualServerRaster::instance_attach_skeleton(RID p_instance, RID p_skeleton) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);

	// Leaves the old skeleton's set before joining the new one, so an instance is listed under one
	// skeleton at most. Passing an empty RID only detaches.
	if (instance->data.skeleton.is_valid()) {
		// An entry whose set empties stays in the map until the skeleton goes.
		skeleton_dependency_map[instance->data.skeleton].erase(instance);
	}
	instance->data.skeleton = p_skeleton;
	// This reverse link is what lets free clear the skeleton from its users when the skeleton goes
	// first.
	if (instance->data.skeleton.is_valid()) {
		skeleton_dependency_map[instance->data.skeleton].insert(instance);
	}
}

RID VisualServerRaster::instance_get_skeleton(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, RID());
	return instance->data.skeleton;
}

void VisualServerRaster::instance_set_morph_target_weight(RID p_instance, int p_shape, float p_weight) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	// The valid range is set by the base: a mesh with 3 morph targets accepts 0 to 2. Without a
	// mesh base the array is empty and every index is refused.
	ERR_FAIL_INDEX(p_shape, instance->data.morph_values.size());
	instance->data.morph_values[p_shape] = p_weight;
}

float VisualServerRaster::instance_get_morph_target_weight(RID p_instance, int p_shape) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, 0);
	ERR_FAIL_INDEX_V(p_shape, instance->data.morph_values.size(), 0);
	return instance->data.morph_values[p_shape];
}

void VisualServerRaster::instance_set_transform(RID p_instance, const Transform &p_transform) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);

	// An unchanged transform costs no update. For a light the comparison is made with the stored,
	// orthonormalized matrix, so passing the same scaled matrix again still queues it.
	if (p_transform == instance->data.transform)
		return;

	instance->data.transform = p_transform;
	// A light keeps rotation and position only. Scale or shear in its basis would otherwise reach
	// the driver through light_instance_set_transform.
	if (instance->base_type == INSTANCE_LIGHT)
		instance->data.transform.orthonormalize();
	_instance_queue_update(instance);
}

Transform VisualServerRaster::instance_get_transform(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, Transform());
	return instance->data.transform;
}

void VisualServerRaster::instance_set_extra_visibility_margin(RID p_instance, real_t p_margin) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	instance->extra_margin = p_margin;
}

real_t VisualServerRaster::instance_get_extra_visibility_margin(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, 0);
	return instance->extra_margin;
}

// Each known flag maps to one stored bool, and instance_geometry_get_flag reads the same fields. A
// new flag needs a case in both switches.
void VisualServerRaster::instance_geometry_set_flag(RID p_instance, InstanceFlags p_flags, bool p_enabled) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);

	switch (p_flags) {
		case INSTANCE_FLAG_VISIBLE:
			instance->visible = p_enabled;
			break;
		case INSTANCE_FLAG_BILLBOARD:
			instance->data.billboard = p_enabled;
			break;
		case INSTANCE_FLAG_BILLBOARD_FIX_Y:
			instance->data.billboard_y = p_enabled;
			break;
		case INSTANCE_FLAG_CAST_SHADOW:
			instance->cast_shadows = p_enabled;
			break;
		case INSTANCE_FLAG_RECEIVE_SHADOWS:
			instance->receive_shadows = p_enabled;
			break;
		case INSTANCE_FLAG_DEPH_SCALE:
			instance->data.depth_scale = p_enabled;
			break;
		case INSTANCE_FLAG_VISIBLE_IN_ALL_ROOMS:
			instance->visible_in_all_rooms = p_enabled;
			break;
		// An unknown flag is ignored here without an error; the getter answers false for it.
		default:
			break;
	}
}

bool VisualServerRaster::instance_geometry_get_flag(RID p_instance, InstanceFlags p_flags) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, false);

	switch (p_flags) {
		case INSTANCE_FLAG_VISIBLE:
			return instance->visible;
		case INSTANCE_FLAG_BILLBOARD:
			return instance->data.billboard;
		case INSTANCE_FLAG_BILLBOARD_FIX_Y:
			return instance->data.billboard_y;
		case INSTANCE_FLAG_CAST_SHADOW:
			return instance->cast_shadows;
		case INSTANCE_FLAG_RECEIVE_SHADOWS:
			return instance->receive_shadows;
		case INSTANCE_FLAG_DEPH_SCALE:
			return instance->data.depth_scale;
		case INSTANCE_FLAG_VISIBLE_IN_ALL_ROOMS:
			return instance->visible_in_all_rooms;
		default:
			return false;
	}
}

void VisualServerRaster::instance_geometry_set_material_override(RID p_instance, RID p_material) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	// Stored by RID without a link back, so freeing the material leaves this field as it is.
	instance->data.material_override = p_material;
}

RID VisualServerRaster::instance_geometry_get_material_override(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, RID());
	return instance->data.material_override;
}

void VisualServerRaster::instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	// Both limits are stored as given; their order is not checked.
	instance->draw_range_begin = p_min;
	instance->draw_range_end = p_max;
}

float VisualServerRaster::instance_geometry_get_draw_range_max(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, 0);
	return instance->draw_range_end;
}

float VisualServerRaster::instance_geometry_get_draw_range_min(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, 0);
	return instance->draw_range_begin;
}

void VisualServerRaster::instance_light_set_enabled(RID p_instance, bool p_enabled) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	// light_info exists only while the base is a light, so this test also protects the pointer
	// read below.
	ERR_FAIL_COND(instance->base_type!=INSTANCE_LIGHT);

	if (instance->light_info->enabled == p_enabled)
		return;
	instance->light_info->enabled = p_enabled;

	// Re-registering the light unpairs it from all geometry, or pairs it again.
	if (light_get_type(instance->base_rid) != LIGHT_DIRECTIONAL && instance->octree_id && instance->scenario)
		instance->scenario->octree.set_pairable(instance->octree_id, p_enabled, 1 << INSTANCE_LIGHT, p_enabled ? INSTANCE_GEOMETRY_MASK : 0);
}

bool VisualServerRaster::instance_light_is_enabled(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, false);
	ERR_FAIL_COND_V(instance->base_type!=INSTANCE_LIGHT, false);
	return instance->light_info->enabled;
}

/* ---------------------------------------------------------------------- */
/* Base and scenario                                                      */
/* ---------------------------------------------------------------------- */

void VisualServerRaster::instance_set_base(RID p_instance, RID p_base) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);

	// The release runs while base_type still holds the old type, because the unpair callbacks it
	// triggers choose their branch by that type. Only afterwards is the type reset.
	if (instance->base_type != INSTANCE_NONE)
		_instance_release_base(instance, p_instance);

	instance->base_type = INSTANCE_NONE;
	instance->base_rid = RID();

	// An empty RID means detach only: the old base is gone and the instance stays in its scenario
	// without one.
	if (!p_base.is_valid())
		return;

	if (rasterizer->is_mesh(p_base)) {
		instance->base_type = INSTANCE_MESH;
		// Weights never carry over from an earlier mesh. The array gets one zero per morph target,
		// and a negative count is treated as none.
		int morphs = rasterizer->mesh_get_morph_target_count(p_base);
		instance->data.morph_values.resize(morphs > 0 ? morphs : 0);
		for (int i = 0; i < instance->data.morph_values.size(); i++)
			instance->data.morph_values[i] = 0;
	} else if (rasterizer->is_multimesh(p_base)) {
		instance->base_type = INSTANCE_MULTIMESH;
	} else if (rasterizer->is_immediate(p_base)) {
		instance->base_type = INSTANCE_IMMEDIATE;
	} else if (rasterizer->is_particles(p_base)) {
		instance->base_type = INSTANCE_PARTICLES;
		instance->particles_info = memnew(Instance::ParticlesInfo);
		instance->particles_info->instance = rasterizer->particles_instance_create(p_base);
	} else if (rasterizer->is_light(p_base)) {
		instance->base_type = INSTANCE_LIGHT;
		instance->light_info = memnew(Instance::LightInfo);
		instance->light_info->instance = rasterizer->light_instance_create(p_base);
		// Directional lights are listed per scenario. Base and scenario can be set in either
		// order, so whichever comes second makes the entry: here if the scenario is already known,
		// otherwise in instance_set_scenario. D keeps the list handle for a later erase.
		if (instance->scenario && rasterizer->light_get_type(p_base) == LIGHT_DIRECTIONAL)
			instance->light_info->D = instance->scenario->directional_lights.push_back(instance->self);
	} else if (room_owner.owns(p_base)) {
		instance->base_type = INSTANCE_ROOM;
		instance->room_info = memnew(Instance::RoomInfo);
		instance->room_info->room = room_owner.get(p_base);
	} else if (portal_owner.owns(p_base)) {
		instance->base_type = INSTANCE_PORTAL;
		instance->portal_info = memnew(Instance::PortalInfo);
		instance->portal_info->portal = portal_owner.get(p_base);
	} else if (baked_light_owner.owns(p_base)) {
		instance->base_type = INSTANCE_BAKED_LIGHT;
		instance->baked_light_info = memnew(Instance::BakedLightInfo);
		instance->baked_light_info->baked_light = baked_light_owner.get(p_base);
	} else if (baked_light_sampler_owner.owns(p_base)) {
		instance->base_type = INSTANCE_BAKED_LIGHT_SAMPLER;
		instance->baked_light_sampler_info = memnew(Instance::BakedLightSamplerInfo);
		instance->baked_light_sampler_info->sampler = baked_light_sampler_owner.get(p_base);
	} else {
		// A RID of no usable kind leaves the instance with no base, since the old one has already
		// been released.
		ERR_FAIL();
	}

	// Registered only after the type was recognized, so a refused RID adds no set entry. This set
	// is what _dependency_queue_update and _free_attached_instances walk.
	instance_dependency_map[p_base].insert(instance->self);
	instance->base_rid = p_base;

	// Without a scenario nothing is queued yet; instance_set_scenario requests the update, box
	// included, once the instance gets one.
	if (instance->scenario)
		_instance_queue_update(instance, true);
}

// Releases everything the old base brought, the octree element first so
// that its unpair callbacks still see the per-type record.
void VisualServerRaster::_instance_release_base(Instance *instance, RID p_instance) {
	Map<RID, Set<RID>>::Element *E = instance_dependency_map.find(instance->base_rid);
	if (E) {
		E->get().erase(instance->self);
	} else {
		ERR_PRINT("no base E? Bug?");
	}

	// The room is left first, while the instance still has its old type and info records.
	if (instance->room)
		instance_set_room(p_instance, RID());

	// octree_id 0 means not registered. Resetting it makes the next _update_instance create a
	// fresh element, with the type and mask of the new base.
	if (instance->scenario && instance->octree_id) {
		instance->scenario->octree.erase(instance->octree_id);
		instance->octree_id = 0;
	}

	if (instance->light_info) {
		// The list entry belongs to the scenario, so it has to go before the record that holds its
		// handle. D is null for lights that were never listed.
		if (instance->scenario && instance->light_info->D)
			instance->scenario->directional_lights.erase(instance->light_info->D);
		rasterizer->free(instance->light_info->instance);
		memdelete(instance->light_info);
		instance->light_info = nullptr;
	}

	if (instance->portal_info) {
		// Portals refer to one another, so the connection is cut while portal_info can still be
		// read.
		_portal_disconnect(instance, true);
		memdelete(instance->portal_info);
		instance->portal_info = nullptr;
	}

	if (instance->baked_light_info) {
		// Instances lit by this one hold raw pointers and a list handle, BLE. All of them are
		// cleared before the record goes, so that no later detach uses a dead handle.
		while (instance->baked_light_info->owned_instances.size()) {
			Instance *owned = instance->baked_light_info->owned_instances.front()->get();
			owned->baked_light = nullptr;
			owned->data.baked_light = nullptr;
			owned->data.baked_light_octree_xform = nullptr;
			owned->BLE = nullptr;
			instance->baked_light_info->owned_instances.pop_front();
		}
		memdelete(instance->baked_light_info);
		instance->baked_light_info = nullptr;
	}

	if (instance->room_info)
		_instance_release_room_info(instance);

	if (instance->particles_info) {
		rasterizer->free(instance->particles_info->instance);
		memdelete(instance->particles_info);
		instance->particles_info = nullptr;
	}

	if (instance->baked_light_sampler_info) {
		// Each round detaches the first user through the public setter, which works on the user's
		// side of the link as well.
		while (instance->baked_light_sampler_info->owned_instances.size()) {
			Instance *owned = instance->baked_light_sampler_info->owned_instances.front()->get();
			instance_geometry_set_baked_light_sampler(owned->self, RID());
			if (instance->baked_light_sampler_info->owned_instances.size() && instance->baked_light_sampler_info->owned_instances.front()->get() == owned)
				instance->baked_light_sampler_info->owned_instances.erase(owned); // never spin on a link the call could not cut
		}
		// sampled_light is a driver object held by this info record alone, so it is freed here and
		// not with the sampler.
		if (instance->baked_light_sampler_info->sampled_light.is_valid())
			rasterizer->free(instance->baked_light_sampler_info->sampled_light);
		memdelete(instance->baked_light_sampler_info);
		instance->baked_light_sampler_info = nullptr;
	}

	instance->data.morph_values.clear();
}

// Geometry, portals, rooms and lights placed in this room all hold a pointer to it and a list
// handle, RE. Both are cleared for every member before the record with the lists is deleted; the
// members themselves stay alive, without a room.
void VisualServerRaster::_instance_release_room_info(Instance *instance) {
	Instance::RoomInfo *ri = instance->room_info;
	for (List<Instance *>::Element *F = ri->owned_geometry_instances.front(); F; F = F->next()) {
		F->get()->room = nullptr;
		F->get()->RE = nullptr;
	}
	for (List<Instance *>::Element *F = ri->owned_portal_instances.front(); F; F = F->next()) {
		// A portal's connection may involve the room it is in, so it is cut while room is still
		// set.
		_portal_disconnect(F->get(), true);
		F->get()->room = nullptr;
		F->get()->RE = nullptr;
	}
	for (List<Instance *>::Element *F = ri->owned_room_instances.front(); F; F = F->next()) {
		F->get()->room = nullptr;
		F->get()->RE = nullptr;
	}
	// Lights put into the room would otherwise keep a dangling entry handle.
	for (List<Instance *>::Element *F = ri->owned_light_instances.front(); F; F = F->next()) {
		F->get()->room = nullptr;
		F->get()->RE = nullptr;
	}
	if (ri->disconnected_child_portals.size()) {
		ERR_PRINT("BUG: Disconnected portals remain!");
	}
	memdelete(ri);
	instance->room_info = nullptr;
}

void VisualServerRaster::instance_set_scenario(RID p_instance, RID p_scenario) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);

	// The old scenario is left completely before the new one is looked at. The pointer is cleared
	// last, because the directional light list and the octree are both reached through it.
	if (instance->scenario) {
		Map<RID, Set<RID>>::Element *E = instance_dependency_map.find(instance->scenario->self);
		if (E) {
			E->get().erase(instance->self);
		} else {
			ERR_PRINT("no scenario E? Bug?");
		}

		// Only the list entry goes. light_info and its driver instance belong to the base and
		// survive a change of scenario, so D is reset for the next one.
		if (instance->light_info && instance->light_info->D) {
			instance->scenario->directional_lights.erase(instance->light_info->D);
			instance->light_info->D = nullptr;
		}

		// Done before the octree erase, whose unpair callbacks call _portal_attempt_connect for
		// the portals involved.
		if (instance->portal_info)
			_portal_disconnect(instance, true);

		if (instance->octree_id) {
			instance->scenario->octree.erase(instance->octree_id);
			instance->octree_id = 0;
		}

		instance->scenario = nullptr;
	}

	if (p_scenario.is_valid()) {
		Scenario *scenario = scenario_owner.get(p_scenario);
		// An unknown scenario leaves the instance without any, since the old one was already left
		// above.
		ERR_FAIL_COND(!scenario);

		instance->scenario = scenario;
		instance_dependency_map[p_scenario].insert(instance->self);

		// Counterpart of the push in instance_set_base, for a light whose base was set before it
		// had a scenario.
		if (instance->base_type == INSTANCE_LIGHT && rasterizer->light_get_type(instance->base_rid) == LIGHT_DIRECTIONAL)
			instance->light_info->D = scenario->directional_lights.push_back(instance->self);

		_instance_queue_update(instance, true);
	}
}

/* ---------------------------------------------------------------------- */
/* Deferred update                                                        */
/* ---------------------------------------------------------------------- */

void VisualServerRaster::_instance_queue_update(Instance *p_instance, bool p_update_aabb) {
	// Set before the early return, so that an instance already queued for a transform still gets
	// its box recomputed. Example: instance_set_transform followed by instance_set_base gives one
	// queue entry with update_aabb true.
	if (p_update_aabb)
		p_instance->update_aabb = true;
	if (p_instance->update)
		return;
	// The queue is a linked list through the records themselves, with the newest first. An
	// instance has a single update_next, so the update flag has to keep it from being linked
	// twice.
	p_instance->update_next = instance_update_list;
	instance_update_list = p_instance;
	p_instance->update = true;
}

// Queues each instance that depends on p_rid, for use when the shared object itself changes. An
// object without dependents has no entry, which is not an error.
void VisualServerRaster::_dependency_queue_update(RID p_rid, bool p_update_aabb) {
	Map<RID, Set<RID>>::Element *E = instance_dependency_map.find(p_rid);
	if (!E)
		return;
	for (Set<RID>::Element *I = E->get().front(); I; I = I->next()) {
		Instance *instance = instance_owner.get(I->get());
		ERR_CONTINUE(!instance); // freeing keeps the sets clean; skip rather than crash
		_instance_queue_update(instance, p_update_aabb);
	}
}

void VisualServerRaster::_update_instances() {
	while (instance_update_list) {
		Instance *instance = instance_update_list;
		// The head is unlinked before the work starts, so instances queued during the update are
		// pushed onto a consistent list and handled by this same loop.
		instance_update_list = instance_update_list->update_next;

		// The local box comes first, because _update_instance turns it into the world box.
		if (instance->update_aabb)
			_update_instance_aabb(instance);
		_update_instance(instance);

		// The flag is cleared last. Until then a request for this same instance is absorbed by
		// _instance_queue_update and does not put it back into the list.
		instance->update = false;
		instance->update_aabb = false;
		instance->update_next = nullptr;
	}
}

// Computes the box in local space from the base alone; the instance transform plays no part here.
// On a failed lookup the previous box is kept.
void VisualServerRaster::_update_instance_aabb(Instance *p_instance) {
	ERR_FAIL_COND(p_instance->base_type!=INSTANCE_NONE && !p_instance->base_rid.is_valid());

	AABB new_aabb;
	switch (p_instance->base_type) {
		case INSTANCE_NONE:
			break;
		case INSTANCE_MESH:
			// The skeleton is passed along because a posed mesh can reach beyond its rest shape.
			new_aabb = rasterizer->mesh_get_aabb(p_instance->base_rid, p_instance->data.skeleton);
			break;
		case INSTANCE_MULTIMESH:
			new_aabb = rasterizer->multimesh_get_aabb(p_instance->base_rid);
			break;
		case INSTANCE_IMMEDIATE:
			new_aabb = rasterizer->immediate_get_aabb(p_instance->base_rid);
			break;
		case INSTANCE_PARTICLES:
			new_aabb = rasterizer->particles_get_aabb(p_instance->base_rid);
			break;
		case INSTANCE_LIGHT:
			new_aabb = rasterizer->light_get_aabb(p_instance->base_rid);
			break;
		case INSTANCE_ROOM: {
			Room *room = room_owner.get(p_instance->base_rid);
			ERR_FAIL_COND(!room);
			new_aabb = room->bounds.get_aabb();
		} break;
		case INSTANCE_PORTAL: {
			Portal *portal = portal_owner.get(p_instance->base_rid);
			ERR_FAIL_COND(!portal);
			for (int i = 0; i < portal->shape.size(); i++) {
				Vector3 point(portal->shape[i].x, portal->shape[i].y, 0);
				// The first point starts the box, so that the origin is not included by accident.
				// With points (-1, 0) and (1, 2) the result is position (-1, 0, 0) and size (2, 2,
				// 0.01).
				if (i == 0) {
					new_aabb.pos = point;
					new_aabb.size.z = 0.01; // a flat portal still needs a surface
				} else {
					new_aabb.expand_to(point);
				}
			}
		} break;
		case INSTANCE_BAKED_LIGHT: {
			BakedLight *baked_light = baked_light_owner.get(p_instance->base_rid);
			ERR_FAIL_COND(!baked_light);
			new_aabb = baked_light->octree_aabb;
		} break;
		case INSTANCE_BAKED_LIGHT_SAMPLER: {
			BakedLightSampler *baked_light_sampler = baked_light_sampler_owner.get(p_instance->base_rid);
			ERR_FAIL_COND(!baked_light_sampler);
			// The box is a cube centred on the instance: radius 2 gives position (-2, -2, -2) and
			// size (4, 4, 4).
			float radius = baked_light_sampler->params[BAKED_LIGHT_SAMPLER_RADIUS];
			new_aabb.pos = Vector3(-radius, -radius, -radius);
			new_aabb.size = Vector3(radius * 2, radius * 2, radius * 2);
		} break;
		default:
			break;
	}

	// grow_by widens the box on every side, so a margin of 0.5 turns a width of 2 into 3.
	if (p_instance->extra_margin)
		new_aabb.grow_by(p_instance->extra_margin);

	p_instance->aabb = new_aabb;
}

// Decides who meets whom in the octree. r_type holds the bits the element shows to others and
// r_mask the bits it looks for. Lights look for geometry, rooms for roomless geometry, portals for
// portals and samplers for baked lights; geometry and baked lights only wait to be found.
void VisualServerRaster::_instance_octree_registration(const Instance *p_instance, uint32_t &r_type, bool &r_pairable, uint32_t &r_mask) const {
	r_type = 1 << p_instance->base_type;
	r_pairable = false;
	r_mask = 0;
	switch (p_instance->base_type) {
		case INSTANCE_MESH:
		case INSTANCE_MULTIMESH:
		case INSTANCE_IMMEDIATE:
		case INSTANCE_PARTICLES:
			// The extra bit makes geometry visible to rooms. Geometry with an explicitly assigned
			// room goes without it, so automatic rooms do not compete with the assigned one.
			if (!p_instance->room)
				r_type |= INSTANCE_ROOMLESS_MASK;
			break;
		case INSTANCE_LIGHT:
			r_pairable = true;
			// A disabled light stays in the octree with an empty mask, so it pairs with no
			// geometry.
			r_mask = p_instance->light_info->enabled ? INSTANCE_GEOMETRY_MASK : 0;
			break;
		case INSTANCE_ROOM:
			r_pairable = true;
			r_mask = INSTANCE_ROOMLESS_MASK;
			break;
		case INSTANCE_PORTAL:
			r_pairable = true;
			r_mask = 1 << INSTANCE_PORTAL;
			break;
		case INSTANCE_BAKED_LIGHT_SAMPLER:
			r_pairable = true;
			r_mask = 1 << INSTANCE_BAKED_LIGHT;
			break;
		default:
			break;
	}
}

void VisualServerRaster::_update_instance(Instance *p_instance) {
	// Counts each processed update, including those that end at the empty box test below.
	p_instance->version++;

	// Placed before the empty box test, so a light whose box has no surface still gets its
	// transform.
	if (p_instance->base_type == INSTANCE_LIGHT)
		rasterizer->light_instance_set_transform(p_instance->light_info->instance, p_instance->data.transform);

	// An instance with nothing to enclose, such as one without a base, is not entered into the
	// octree.
	if (p_instance->aabb.has_no_surface())
		return;

	if (p_instance->base_type == INSTANCE_PARTICLES)
		rasterizer->particles_instance_set_transform(p_instance->particles_info->instance, p_instance->data.transform);

	if ((1 << p_instance->base_type) & INSTANCE_GEOMETRY_MASK) {
		for (InstanceSet::Element *E = p_instance->lights.front(); E; E = E->next())
			E->get()->version++;
	} else if (p_instance->base_type == INSTANCE_ROOM) {
		// Cached so that tests against the room can bring world points into room space without
		// inverting the matrix each time.
		p_instance->room_info->affine_inverse = p_instance->data.transform.affine_inverse();
	} else if (p_instance->base_type == INSTANCE_BAKED_LIGHT) {
		// scale maps the unit cube onto the octree box, so the inverse takes world points to 0..1
		// inside it. With an identity transform, box position (1, 0, 0) and size (2, 4, 2), the
		// point (3, 4, 2) becomes (1, 1, 1).
		const AABB &box = p_instance->baked_light_info->baked_light->octree_aabb;
		Transform scale;
		scale.basis.scale(box.size);
		scale.origin = box.pos;
		p_instance->baked_light_info->affine_inverse = (p_instance->data.transform * scale).affine_inverse();
	}

	// A negative determinant means the basis flips handedness, which reverses the winding of
	// triangles. Scale (-1, 1, 1) gives -1 and counts as mirrored; (-1, -1, 1) gives 1 and does
	// not.
	p_instance->data.mirror = p_instance->data.transform.basis.determinant() < 0.0;

	AABB new_aabb;
	if (p_instance->base_type == INSTANCE_PORTAL) {
		// A portal's world box is built from its transformed points and not from the local box,
		// since the points and the plane have to be cached anyway. The plane passes through the
		// origin of the portal along its local Z axis.
		Instance::PortalInfo *pi = p_instance->portal_info;
		Vector3 normal = p_instance->data.transform.basis.get_axis(2).normalized();
		pi->plane_cache = Plane(p_instance->data.transform.origin, normal);
		const Vector<Point2> &shape = pi->portal->shape;
		pi->transformed_point_cache.resize(shape.size());
		for (int i = 0; i < shape.size(); i++) {
			Vector3 point = p_instance->data.transform.xform(Vector3(shape[i].x, shape[i].y, 0));
			pi->transformed_point_cache[i] = point;
			if (i == 0) {
				new_aabb.pos = point;
				new_aabb.size = Vector3();
			} else {
				new_aabb.expand_to(point);
			}
		}
		// Widened by the connection range so that portals which are near but do not touch still
		// overlap and become candidates for each other.
		new_aabb.grow_by(pi->portal->connect_range);
	} else {
		new_aabb = p_instance->data.transform.xform(p_instance->aabb);
	}

	for (InstanceSet::Element *E = p_instance->lights.front(); E; E = E->next())
		E->get()->version++;

	// Stored before the scenario test, so an instance outside any scenario has a current world box
	// too.
	p_instance->transformed_aabb = new_aabb;

	if (!p_instance->scenario)
		return;

	// Type and mask are worked out only when the element is created; a move changes nothing but
	// the box. Whatever alters them later has to tell the octree itself, as
	// instance_light_set_enabled does.
	if (p_instance->octree_id == 0) {
		uint32_t type;
		bool pairable;
		uint32_t mask;
		_instance_octree_registration(p_instance, type, pairable, mask);
		p_instance->octree_id = p_instance->scenario->octree.create(p_instance, new_aabb, 0, pairable, type, mask);
	} else {
		p_instance->scenario->octree.move(p_instance->octree_id, new_aabb);
	}

	// Follow-up work that needs the new position in the octree. A portal looks for a partner
	// again, geometry without an assigned room checks its automatic rooms, and a changed room
	// rechecks the geometry paired with it.
	if (p_instance->base_type == INSTANCE_PORTAL) {
		_portal_attempt_connect(p_instance);
	} else if (!p_instance->room && ((1 << p_instance->base_type) & INSTANCE_GEOMETRY_MASK)) {
		_instance_validate_autorooms(p_instance);
	} else if (p_instance->base_type == INSTANCE_ROOM) {
		for (Set<Instance *>::Element *E = p_instance->room_info->owned_autoroom_geometry.front(); E; E = E->next())
			_instance_validate_autorooms(E->get());
	}
}

/* ---------------------------------------------------------------------- */
/* Pairing                                                                */
/* ---------------------------------------------------------------------- */

void *VisualServerRaster::instance_pair(void *p_self, OctreeElementID, Instance *p_A, int, OctreeElementID, Instance *p_B, int) {
	// Called by the octree when the boxes of two elements with matching type and mask begin to
	// overlap. Either one may arrive as A, so the branches swap them into a fixed order first.
	// Each link is written on both sides, and instance_unpair has to undo exactly what is written
	// here.
	VisualServerRaster *self = (VisualServerRaster *)p_self;
	Instance *A = p_A;
	Instance *B = p_B;

	if (A->base_type == INSTANCE_PORTAL) {
		ERR_FAIL_COND_V(B->base_type!=INSTANCE_PORTAL, __null);
		// Overlap only makes the two candidates; whether they connect is decided in
		// _portal_attempt_connect.
		A->portal_info->candidate_set.insert(B);
		B->portal_info->candidate_set.insert(A);
		self->_portal_attempt_connect(A);
	} else if (A->base_type == INSTANCE_BAKED_LIGHT || B->base_type == INSTANCE_BAKED_LIGHT) {
		if (B->base_type == INSTANCE_BAKED_LIGHT)
			SWAP(A, B);
		ERR_FAIL_COND_V(B->base_type!=INSTANCE_BAKED_LIGHT_SAMPLER, __null);
		// After the swap A is the baked light and B the sampler. Only the sampler records the
		// pair.
		B->baked_light_sampler_info->baked_lights.insert(A);
	} else if (A->base_type == INSTANCE_ROOM || B->base_type == INSTANCE_ROOM) {
		if (B->base_type == INSTANCE_ROOM)
			SWAP(A, B);
		ERR_FAIL_COND_V(! ((1<<B->base_type)&INSTANCE_GEOMETRY_MASK ), __null);
		// A room whose box overlaps is just a possible room. _instance_validate_autorooms then
		// decides which of them count, so it must run after the insert.
		B->auto_rooms.insert(A);
		A->room_info->owned_autoroom_geometry.insert(B);
		self->_instance_validate_autorooms(B);
	} else {
		if (B->base_type == INSTANCE_LIGHT)
			SWAP(A, B);
		if (A->base_type != INSTANCE_LIGHT)
			return nullptr;
		// The light lists what it affects and the geometry lists its lights. The dirty mark tells
		// users of the geometry's light cache that the list has changed.
		A->light_info->affected.insert(B);
		B->lights.insert(A);
		B->light_cache_dirty = true;
	}
	// No data is attached to a pair, which is why instance_unpair leaves its last parameter
	// unnamed.
	return nullptr;
}

// Reverses instance_pair when two boxes part or an element is erased. It reads the info records of
// both sides, so these have to outlive the octree element.
void VisualServerRaster::instance_unpair(void *p_self, OctreeElementID, Instance *p_A, int, OctreeElementID, Instance *p_B, int, void *) {
	VisualServerRaster *self = (VisualServerRaster *)p_self;
	Instance *A = p_A;
	Instance *B = p_B;

	if (A->base_type == INSTANCE_PORTAL) {
		ERR_FAIL_COND(B->base_type!=INSTANCE_PORTAL);
		// Both candidate sets are updated before either portal tries again, so neither can choose
		// the partner it has just lost.
		A->portal_info->candidate_set.erase(B);
		B->portal_info->candidate_set.erase(A);
		self->_portal_attempt_connect(A);
		self->_portal_attempt_connect(B);
	} else if (A->base_type == INSTANCE_BAKED_LIGHT || B->base_type == INSTANCE_BAKED_LIGHT) {
		if (B->base_type == INSTANCE_BAKED_LIGHT)
			SWAP(A, B);
		ERR_FAIL_COND(B->base_type!=INSTANCE_BAKED_LIGHT_SAMPLER);
		B->baked_light_sampler_info->baked_lights.erase(A);
	} else if (A->base_type == INSTANCE_ROOM || B->base_type == INSTANCE_ROOM) {
		if (B->base_type == INSTANCE_ROOM)
			SWAP(A, B);
		ERR_FAIL_COND(! ((1<<B->base_type)&INSTANCE_GEOMETRY_MASK ));
		// The room leaves both the possible and the validated set; a pointer left in either would
		// outlive the pair.
		B->auto_rooms.erase(A);
		B->valid_auto_rooms.erase(A);
		A->room_info->owned_autoroom_geometry.erase(B);
	} else {
		if (B->base_type == INSTANCE_LIGHT)
			SWAP(A, B);
		if (A->base_type != INSTANCE_LIGHT)
			return;
		A->light_info->affected.erase(B);
		B->lights.erase(A);
		B->light_cache_dirty = true;
	}
}

/* ---------------------------------------------------------------------- */
/* Queries                                                                */
/* ---------------------------------------------------------------------- */

// Every type, the roomless bit included.
static const uint32_t visual_server_raster_all_types = 0xFFFFFFFF;
// Size of the result buffer on the stack and also the limit handed to the octree, so a query
// returns at most 1024 instances.
static const int visual_server_raster_query_max = 1024;

Vector<RID> VisualServerRaster::instances_cull_aabb(const AABB &p_aabb, RID p_scenario) {
	Vector<RID> instances;
	Scenario *scenario = scenario_owner.get(p_scenario);
	ERR_FAIL_COND_V(!scenario, instances);

	// Without this, an instance moved since the last update would be found at its old place, and a
	// new one not at all.
	_update_instances();

	Instance *cull[visual_server_raster_query_max];
	// All types match, so lights, rooms and portals are returned along with geometry. Visibility
	// flags and layer masks are not consulted; callers filter the result themselves.
	int culled = scenario->octree.cull_AABB(p_aabb, cull, visual_server_raster_query_max, nullptr, visual_server_raster_all_types);
	for (int i = 0; i < culled; i++) {
		Instance *instance = cull[i];
		ERR_CONTINUE(!instance);
		instances.push_back(instance->self);
	}
	return instances;
}

Vector<RID> VisualServerRaster::instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) {
	Vector<RID> instances;
	// An unknown scenario reports an error and returns an empty list, before any pending update is
	// run.
	Scenario *scenario = scenario_owner.get(p_scenario);
	ERR_FAIL_COND_V(!scenario, instances);

	_update_instances();

	Instance *cull[visual_server_raster_query_max];
	int culled = scenario->octree.cull_segment(p_from, p_to * 10000, cull, visual_server_raster_query_max, nullptr, visual_server_raster_all_types);
	for (int i = 0; i < culled; i++) {
		Instance *instance = cull[i];
		ERR_CONTINUE(!instance);
		// RIDs are returned instead of pointers, so a caller may keep them after an instance has
		// been freed.
		instances.push_back(instance->self);
	}
	return instances;
}

Vector<RID> VisualServerRaster::instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario) {
	Vector<RID> instances;
	Scenario *scenario = scenario_owner.get(p_scenario);
	ERR_FAIL_COND_V(!scenario, instances);

	_update_instances();

	Instance *cull[visual_server_raster_query_max];
	// The planes bound the search volume, and the test is made against the boxes in the octree,
	// not against the triangles of a mesh.
	int culled = scenario->octree.cull_convex(p_convex, cull, visual_server_raster_query_max, visual_server_raster_all_types);
	for (int i = 0; i < culled; i++) {
		Instance *instance = cull[i];
		ERR_CONTINUE(!instance);
		instances.push_back(instance->self);
	}
	return instances;
}
