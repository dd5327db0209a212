/*************************************************************************/
/*  visual_server_raster_free.cpp                                        */
/*************************************************************************/
// VisualServerRaster: free, the one release point of every object, whether
// the driver or the server keeps it. Links other records hold to the object
// are cut first; RIDs are never reused, so what is not cut here stays a
// stale RID that every user looks up before use.
//
// VS_OPS_BY_HAND: the bodies of operations of servers/visual_server_ops.h.
#include "servers/visual/visual_server_raster.h"

// Detaches each instance that depends on p_rid. With p_free_scenario the key is a scenario and its
// instances keep their base; otherwise the key is a base and they keep their scenario. Run it
// before the record itself is deleted, because instances may hold raw pointers to that record
// until they are detached.
void VisualServerRaster::_free_attached_instances(RID p_rid, bool p_free_scenario) {
	Map<RID, Set<RID>>::Element *E = instance_dependency_map.find(p_rid);
	if (E) {
		// Each call takes its instance out of the set, so this shortens it.
		while (E->get().size()) {
			// The RID is copied, because detaching erases the set node it was read from.
			RID instance = E->get().front()->get();
			int before = E->get().size();
			if (p_free_scenario)
				instance_set_scenario(instance, RID());
			else
				instance_set_base(instance, RID());
			if (E->get().size() == before) {
				// An entry that names no live instance would spin forever.
				E->get().erase(instance);
			}
		}
	}
	instance_dependency_map.erase(p_rid);
}

// Exactly one branch runs per call. The driver is asked about its own kinds first, then each owner
// table in turn.
void VisualServerRaster::free(RID p_rid) {
	_changed();

	if (rasterizer->is_texture(p_rid) || rasterizer->is_material(p_rid) || rasterizer->is_shader(p_rid) || rasterizer->is_environment(p_rid)) {
		rasterizer->free(p_rid);

	} else if (rasterizer->is_skeleton(p_rid)) {
		// The set holds raw Instance pointers. The skeleton RID is cleared directly and not
		// through instance_attach_skeleton, which would erase from this set while the loop walks
		// it.
		Map<RID, Set<Instance *>>::Element *E = skeleton_dependency_map.find(p_rid);
		if (E) {
			for (Set<Instance *>::Element *F = E->get().front(); F; F = F->next())
				F->get()->data.skeleton = RID();
			skeleton_dependency_map.erase(E);
		}
		rasterizer->free(p_rid);

	} else if (rasterizer->is_mesh(p_rid) || rasterizer->is_multimesh(p_rid) || rasterizer->is_light(p_rid) || rasterizer->is_particles(p_rid) || rasterizer->is_immediate(p_rid)) {
		// Must come before the driver's free: dropping a light or particles base also frees the
		// driver instance that was created from it, and that has to happen while the base still
		// exists.
		_free_attached_instances(p_rid);
		rasterizer->free(p_rid);

	} else if (room_owner.owns(p_rid)) {
		// A RoomInfo keeps a raw pointer to its Room. Detaching deletes each such RoomInfo, so
		// none is left pointing at the room deleted below. Portals, baked lights and samplers
		// follow the same order for the same reason.
		_free_attached_instances(p_rid);
		Room *room = room_owner.get(p_rid);
		room_owner.free(p_rid);
		memdelete(room);

	} else if (portal_owner.owns(p_rid)) {
		_free_attached_instances(p_rid);
		Portal *portal = portal_owner.get(p_rid);
		portal_owner.free(p_rid);
		memdelete(portal);

	} else if (baked_light_owner.owns(p_rid)) {
		_free_attached_instances(p_rid);
		BakedLight *baked_light = baked_light_owner.get(p_rid);
		// Lightmaps belong to their users and stay.
		if (baked_light->data.octree_texture.is_valid())
			rasterizer->free(baked_light->data.octree_texture);
		if (baked_light->data.light_texture.is_valid())
			rasterizer->free(baked_light->data.light_texture);
		baked_light_owner.free(p_rid);
		memdelete(baked_light);

	} else if (baked_light_sampler_owner.owns(p_rid)) {
		_free_attached_instances(p_rid);
		BakedLightSampler *sampler = baked_light_sampler_owner.get(p_rid);
		baked_light_sampler_owner.free(p_rid);
		memdelete(sampler);

	} else if (camera_owner.owns(p_rid)) {
		Camera *camera = camera_owner.get(p_rid);
		camera_owner.free(p_rid);
		memdelete(camera);

	} else if (viewport_owner.owns(p_rid)) {
		_free_viewport(p_rid);

	} else if (instance_owner.owns(p_rid)) {
		_free_instance(p_rid);

	} else if (canvas_owner.owns(p_rid)) {
		_free_canvas(p_rid);

	} else if (canvas_item_owner.owns(p_rid)) {
		CanvasItem *canvas_item = canvas_item_owner.get(p_rid);
		_canvas_item_detach(canvas_item);
		// Children are not freed along with their parent. They live on with an empty parent and
		// can be attached elsewhere.
		for (int i = 0; i < canvas_item->child_items.size(); i++)
			canvas_item->child_items[i]->parent = RID();
		if (canvas_item->material)
			canvas_item->material->owners.erase(canvas_item);
		canvas_item_owner.free(p_rid);
		memdelete(canvas_item);

	} else if (canvas_item_material_owner.owns(p_rid)) {
		Rasterizer::CanvasItemMaterial *material = canvas_item_material_owner.get(p_rid);
		// Items that used the material stay alive without one. The loop writes to the items only,
		// so the set does not change while it is walked.
		for (Set<Rasterizer::CanvasItem *>::Element *E = material->owners.front(); E; E = E->next())
			E->get()->material = nullptr;
		canvas_item_material_owner.free(p_rid);
		memdelete(material);

	} else if (canvas_light_owner.owns(p_rid)) {
		Rasterizer::CanvasLight *canvas_light = canvas_light_owner.get(p_rid);
		ERR_FAIL_COND(!canvas_light);
		if (canvas_light->canvas.is_valid()) {
			Canvas *canvas = canvas_owner.get(canvas_light->canvas);
			if (canvas)
				canvas->lights.erase(canvas_light);
		}
		if (canvas_light->shadow_buffer.is_valid())
			rasterizer->free(canvas_light->shadow_buffer);
		canvas_light_owner.free(p_rid);
		memdelete(canvas_light);

	} else if (canvas_light_occluder_owner.owns(p_rid)) {
		_free_canvas_light_occluder(p_rid);

	} else if (canvas_light_occluder_polygon_owner.owns(p_rid)) {
		_free_canvas_occluder_polygon(p_rid);

	} else if (scenario_owner.owns(p_rid)) {
		// The queue is worked off while the scenario's octree still exists. Detaching then erases
		// the octree elements of its instances, so the octree no longer refers to them when the
		// scenario is deleted.
		_update_instances();
		_free_attached_instances(p_rid, true);
		Scenario *scenario = scenario_owner.get(p_rid);
		scenario_owner.free(p_rid);
		memdelete(scenario);

	} else {
		// Reached by a RID that no table knows, for example one of a server-kept record that was
		// already freed.
		ERR_FAIL();
	}
}

void VisualServerRaster::_free_viewport(RID p_rid) {
	Viewport *viewport = viewport_owner.get(p_rid);
	rasterizer->free(viewport->viewport_data);
	if (viewport->render_target.is_valid())
		rasterizer->free(viewport->render_target);
	if (viewport->update_list.in_list())
		viewport_update_list.remove(&viewport->update_list);
	if (screen_viewports.has(p_rid))
		screen_viewports.erase(p_rid);
	// The link is stored on both sides, by RID in the canvas and by pointer in the viewport. The
	// canvas side goes first, since the map entry erased next is what holds the canvas pointer.
	while (viewport->canvas_map.front()) {
		Map<RID, Viewport::CanvasData>::Element *E = viewport->canvas_map.front();
		E->get().canvas->viewports.erase(p_rid);
		viewport->canvas_map.erase(E);
	}
	viewport_owner.free(p_rid);
	memdelete(viewport);
}

void VisualServerRaster::_free_instance(RID p_rid) {
	// Pending updates may name this instance: run them while it lives.
	_update_instances();

	Instance *instance = instance_owner.get(p_rid);
	instance_set_room(p_rid, RID());
	// Leaving the scenario before dropping the base erases the octree element while the base and
	// its info record still exist, as the unpair callbacks need. instance_set_base then finds
	// octree_id already 0.
	instance_set_scenario(p_rid, RID());
	instance_geometry_set_baked_light(p_rid, RID());
	instance_geometry_set_baked_light_sampler(p_rid, RID());
	instance_set_base(p_rid, RID());
	// skeleton_dependency_map stores raw Instance pointers, so this one has to leave its set
	// before the record is deleted.
	if (instance->data.skeleton.is_valid())
		instance_attach_skeleton(p_rid, RID());

	// Detaching may have queued it again; no deleted record may stay listed.
	if (instance->update) {
		// link addresses the pointer that leads to the current record, so the head needs no
		// special case. In a list X, Y, Z, removing Y writes Z into X's update_next; removing X
		// writes Y into instance_update_list.
		Instance **link = &instance_update_list;
		while (*link) {
			if (*link == instance) {
				*link = instance->update_next;
				break;
			}
			link = &(*link)->update_next;
		}
		instance->update = false;
		instance->update_next = nullptr;
	}

	instance_owner.free(p_rid);
	memdelete(instance);
}

void VisualServerRaster::_free_canvas(RID p_rid) {
	Canvas *canvas = canvas_owner.get(p_rid);
	while (canvas->viewports.size()) {
		Viewport *vp = viewport_owner.get(canvas->viewports.front()->get());
		ERR_FAIL_COND(!vp);
		Map<RID, Viewport::CanvasData>::Element *E = vp->canvas_map.find(p_rid);
		ERR_FAIL_COND(!E);
		vp->canvas_map.erase(p_rid);
		canvas->viewports.erase(canvas->viewports.front());
	}
	// Items, lights and occluders outlive their canvas. Clearing their back reference keeps their
	// own later free from looking for it.
	for (int i = 0; i < canvas->child_items.size(); i++)
		canvas->child_items[i].item->parent = RID();
	for (Set<Rasterizer::CanvasLight *>::Element *E = canvas->lights.front(); E; E = E->next())
		E->get()->canvas = RID();
	for (Set<Rasterizer::CanvasLightOccluderInstance *>::Element *E = canvas->occluders.front(); E; E = E->next())
		E->get()->canvas = RID();
	canvas_owner.free(p_rid);
	memdelete(canvas);
}

void VisualServerRaster::_free_canvas_light_occluder(RID p_rid) {
	Rasterizer::CanvasLightOccluderInstance *occluder = canvas_light_occluder_owner.get(p_rid);
	if (occluder->polygon.is_valid()) {
		CanvasLightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get(occluder->polygon);
		if (occluder_poly)
			occluder_poly->owners.erase(occluder);
	}
	// The canvas may already be gone, so ownership is checked before the lookup.
	if (occluder->canvas.is_valid() && canvas_owner.owns(occluder->canvas)) {
		Canvas *canvas = canvas_owner.get(occluder->canvas);
		canvas->occluders.erase(occluder);
	}
	canvas_light_occluder_owner.free(p_rid);
	memdelete(occluder);
}

void VisualServerRaster::_free_canvas_occluder_polygon(RID p_rid) {
	CanvasLightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get(p_rid);
	rasterizer->free(occluder_poly->occluder);
	// Occluders that used this polygon stay alive. Both the polygon and the buffer RID are
	// cleared, because a remaining buffer RID would outlast the shape it was taken from.
	while (occluder_poly->owners.size()) {
		Rasterizer::CanvasLightOccluderInstance *occluder = occluder_poly->owners.front()->get();
		occluder->polygon = RID();
		occluder->polygon_buffer = RID();
		occluder_poly->owners.erase(occluder_poly->owners.front());
	}
	canvas_light_occluder_polygon_owner.free(p_rid);
	memdelete(occluder_poly);
}
