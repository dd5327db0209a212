/*************************************************************************/
/*  visual_server_raster_camera.cpp                                      */
/*************************************************************************/
// VisualServerRaster: cameras, and the drawing of one scenario through one
// camera (cull by the frustum, walk rooms and portals, sort out lights,
// samplers and geometry, then hand the driver one scene).
//
// VS_OPS_BY_HAND: the bodies of operations of servers/visual_server_ops.h.
#include "servers/visual/visual_server_raster.h"

#include "core/math/math_finite.h"
#include "core/sort.h"

#include <cmath>

/* ---------------------------------------------------------------------- */
/* Cameras                                                                */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::camera_create() {
	Camera *camera = memnew(Camera);
	return camera_owner.make_rid(camera);
}

void VisualServerRaster::camera_set_perspective(RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far) {
	_changed();
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND(!camera);
	camera->type = Camera::PERSPECTIVE;
	camera->fov = p_fovy_degrees;
	camera->znear = p_z_near;
	camera->zfar = p_z_far;
}

void VisualServerRaster::camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far) {
	_changed();
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND(!camera);
	camera->type = Camera::ORTHOGONAL;
	camera->size = p_size;
	camera->znear = p_z_near;
	camera->zfar = p_z_far;
}

void VisualServerRaster::camera_set_transform(RID p_camera, const Transform &p_transform) {
	_changed();
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND(!camera);
	// Scale and shear are dropped, so depths and frustum sizes worked out from the camera's axes
	// stay in world units.
	camera->transform = p_transform.orthonormalized();
}

void VisualServerRaster::camera_set_visible_layers(RID p_camera, uint32_t p_layers) {
	_changed();
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND(!camera);
	camera->visible_layers = p_layers;
}

uint32_t VisualServerRaster::camera_get_visible_layers(RID p_camera) {
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND_V(!camera, 0);
	return camera->visible_layers;
}

void VisualServerRaster::camera_set_environment(RID p_camera, RID p_env) {
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND(!camera);
	// An empty RID is a valid choice here: _render_camera then falls back to the scenario's
	// environment.
	camera->env = p_env;
}

RID VisualServerRaster::camera_get_environment(RID p_camera) {
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND_V(!camera, RID());
	return camera->env;
}

void VisualServerRaster::camera_set_use_vertical_aspect(RID p_camera, bool p_enable) {
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND(!camera);
	camera->vaspect = p_enable;
}

bool VisualServerRaster::camera_is_using_vertical_aspect(RID p_camera, bool p_enable) {
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND_V(!camera, false);
	return camera->vaspect;
}

// Near and far are arguments, not read from the camera, so that the shadow code can build the
// frustum of a mere slice of the view. The aspect comes from viewport_rect, which must already
// describe the viewport being drawn.
CameraMatrix VisualServerRaster::_camera_projection(const Camera *p_camera, float p_near, float p_far) const {
	// The cast keeps the fraction: 1280 by 720 gives 1.78 and not 1.
	float aspect = viewport_rect.width / (float)viewport_rect.height;
	CameraMatrix projection;
	if (p_camera->type == Camera::ORTHOGONAL)
		projection.set_orthogonal(p_camera->size, aspect, p_near, p_far, p_camera->vaspect);
	else
		projection.set_perspective(p_camera->fov, aspect, p_near, p_far, p_camera->vaspect);
	return projection;
}

Vector<Vector3> VisualServerRaster::_camera_generate_endpoints(Instance *p_light, Camera *p_camera, float p_range_min, float p_range_max) {
	CameraMatrix projection = _camera_projection(p_camera, p_range_min, p_range_max);
	Vector<Vector3> points;
	// The corners are written straight into the vector's storage, so it needs its eight entries
	// first. On failure the result is an empty vector, which callers can test for.
	points.resize(8);
	bool res = projection.get_endpoints(p_camera->transform, &points[0]);
	ERR_FAIL_COND_V(!res, Vector<Vector3>());
	return points;
}

Vector<Plane> VisualServerRaster::_camera_generate_orthogonal_planes(Instance *p_light, Camera *p_camera, float p_range_min, float p_range_max) {
	Vector<Vector3> endpoints = _camera_generate_endpoints(p_light, p_camera, p_range_min, p_range_max);
	ERR_FAIL_COND_V(endpoints.empty(), Vector<Plane>());

	// With unit axes the dot products below are plain distances along the light's axes, and can
	// serve as plane distances directly.
	Vector3 x = p_light->data.transform.basis.get_axis(0).normalized();
	Vector3 y = p_light->data.transform.basis.get_axis(1).normalized();
	Vector3 z = p_light->data.transform.basis.get_axis(2).normalized();

	float x_min = 0, x_max = 0, y_min = 0, y_max = 0, z_min = 0, z_max = 0;
	for (int i = 0; i < endpoints.size(); i++) {
		float dx = x.dot(endpoints[i]);
		float dy = y.dot(endpoints[i]);
		float dz = z.dot(endpoints[i]);
		// The first corner seeds the limits. Starting from 0 instead would draw the origin into
		// the box: corners between 5 and 9 would give 0 to 9.
		if (i == 0 || dx < x_min)
			x_min = dx;
		if (i == 0 || dx > x_max)
			x_max = dx;
		if (i == 0 || dy < y_min)
			y_min = dy;
		if (i == 0 || dy > y_max)
			y_max = dy;
		if (i == 0 || dz < z_min)
			z_min = dz;
		if (i == 0 || dz > z_max)
			z_max = dz;
	}

	Vector<Plane> planes;
	// A point counts as inside when its dot product with the normal is at most the plane's
	// distance. Limits of 5 and 9 along x thus become the pair (x, 9) and (-x, -5).
	planes.push_back(Plane(x, x_max));
	planes.push_back(Plane(-x, -x_min));
	planes.push_back(Plane(y, y_max));
	planes.push_back(Plane(-y, -y_min));
	// No limit towards the light in practice: casters behind the view count.
	planes.push_back(Plane(z, z_max + 1000000));
	planes.push_back(Plane(-z, -z_min));
	return planes;
}

/* ---------------------------------------------------------------------- */
/* One scenario through one camera                                        */
/* ---------------------------------------------------------------------- */

void VisualServerRaster::_render_no_camera(Viewport *p_viewport, Camera *p_camera, Scenario *p_scenario) {
	// The scene is opened and closed with no light or geometry in between, so the viewport still
	// gets its environment.
	RID environment = p_scenario->environment.is_valid() ? p_scenario->environment : p_scenario->fallback_environment;
	rasterizer->set_camera(Transform(), CameraMatrix());
	rasterizer->begin_scene(p_viewport->viewport_data, environment, p_scenario->debug);
	rasterizer->set_viewport(viewport_rect);
	rasterizer->end_scene();
}

// The steps depend on one another through shared members: the cull fills the light, sampler and
// geometry lists and the depth range, the shadows use the lights and that range, the samplers hand
// their textures to the geometry, and the submit reads what is left. Shadow maps are drawn before
// begin_scene opens the main scene.
void VisualServerRaster::_render_camera(Viewport *p_viewport, Camera *p_camera, Scenario *p_scenario) {
	// Visits are recorded by storing this number in instances, rooms, portals and samplers. A new
	// number makes the old marks stale at once, so nothing has to be cleared between cameras.
	render_pass++;
	uint64_t pass = render_pass;

	CameraMatrix projection = _camera_projection(p_camera, p_camera->znear, p_camera->zfar);
	rasterizer->set_camera(p_camera->transform, projection);

	CullRange cull_range;
	const int cull_count = _camera_cull(p_camera, p_scenario, projection, cull_range, pass);
	_camera_shadows(p_camera, p_scenario, cull_range, pass);

	RID environment;
	if (p_camera->env.is_valid())
		environment = p_camera->env;
	else if (p_scenario->environment.is_valid())
		environment = p_scenario->environment;
	else
		environment = p_scenario->fallback_environment;

	// The sRGB effect of the chosen environment decides whether sampled colours are turned to
	// linear, so the environment has to be settled before the samplers are processed.
	bool linear = environment.is_valid() && rasterizer->environment_is_fx_enabled(environment, ENV_FX_SRGB);
	for (int i = 0; i < light_samplers_culled; i++)
		_process_sampled_light(p_camera->transform, light_sampler_cull_result[i], linear);

	_camera_submit(p_viewport, p_scenario, environment, cull_count, pass);
}

// Leaves the geometry to draw at the front of instance_cull_result and returns how many there are.
// Lights and samplers go to lists of their own, and r_cull_range ends up as the span of depth that
// the kept geometry covers.
int VisualServerRaster::_camera_cull(Camera *p_camera, Scenario *p_scenario, const CameraMatrix &p_projection, CullRange &r_cull_range, uint64_t p_pass) {
	const uint64_t pass = p_pass;
	CullRange &cull_range = r_cull_range;
	Vector<Plane> planes = p_projection.get_projection_planes(p_camera->transform);

	// The plane passes through the camera itself, not through the near distance, and its normal
	// looks forward. distance_to therefore gives the depth in front of the camera, negative behind
	// it.
	Vector3 view_dir = -p_camera->transform.basis.get_axis(2).normalized();
	cull_range.nearp = Plane(view_dir, view_dir.dot(p_camera->transform.origin));
	cull_range.z_near = p_projection.get_z_near();
	cull_range.z_far = p_projection.get_z_far();
	// The range starts inside out, the minimum at the far end and the maximum at the near end, so
	// the first kept instance can set both. If nothing is kept it stays that way.
	cull_range.min = cull_range.z_far;
	cull_range.max = cull_range.z_near;

	// All types are asked for, not just geometry, because the room walk needs rooms and portals in
	// the frustum marked as well.
	int cull_count = p_scenario->octree.cull_convex(planes, instance_cull_result, MAX_INSTANCE_CULL, 0xFFFFFFFF);
	light_cull_count = 0;
	light_samplers_culled = 0;
	exterior_portal_cull_count = 0;
	exterior_visited = false;

	if (room_cull_enabled) {
		for (int i = 0; i < cull_count; i++) {
			Instance *ins = instance_cull_result[i];
			// The whole frustum is marked before the walk, since _cull_room and _cull_portal turn
			// back at anything without the current pass. The loop after it replaces these
			// provisional marks with the final ones.
			ins->last_render_pass = pass;
			if (ins->base_type == INSTANCE_PORTAL && !ins->room) {
				ERR_CONTINUE(exterior_portal_cull_count>=MAX_EXTERIOR_PORTALS);
				exterior_portal_cull_result[exterior_portal_cull_count++] = ins;
			}
		}
		_cull_rooms_from_camera(p_camera, p_scenario);
	}

	for (int i = 0; i < cull_count; i++) {
		Instance *ins = instance_cull_result[i];
		bool keep = false;

		if ((p_camera->visible_layers & ins->layer_mask) == 0) {
			// not in this view's layers
		} else if (ins->base_type == INSTANCE_LIGHT) {
			// A light goes to its own list and keep stays false, so it leaves the geometry list.
			// Lights beyond the limit are dropped without a message.
			if (light_cull_count < MAX_LIGHTS_CULLED) {
				light_cull_result[light_cull_count++] = ins;
				Vector3 n = ins->data.transform.basis.xform_inv(cull_range.nearp.normal).normalized();
				// The light's corner nearest the camera: the support against
				// the near plane's normal.
				Vector3 s = ins->data.transform.xform(ins->aabb.get_support(-n));
				ins->light_info->dtc = cull_range.nearp.distance_to(s);
			}
		} else if (((1 << ins->base_type) & INSTANCE_GEOMETRY_MASK) && ins->visible) {
			keep = _camera_keeps_geometry(ins, cull_range, pass);
		}

		if (keep) {
			ins->last_render_pass = pass;
		} else {
			// Clearing the mark matters to _camera_shadows: a light is kept there if some geometry
			// it touches carries this pass, and a dropped instance must not count.
			ins->last_render_pass = 0;
			// The last entry fills the gap and the index steps back so that this entry is looked
			// at too. Dropping entry 1 of 5 moves entry 4 to place 1 and leaves 4; the order of
			// the list is not kept.
			instance_cull_result[i] = instance_cull_result[cull_count - 1];
			cull_count--;
			i--;
		}
	}

	// Boxes can reach past the frustum. With near 0.1 and far 100, geometry from -5 to 250 gives a
	// range of 0.1 to 100.
	if (cull_range.max > cull_range.z_far)
		cull_range.max = cull_range.z_far;
	if (cull_range.min < cull_range.z_near)
		cull_range.min = cull_range.z_near;
	return cull_count;
}

// Decides by draw distance and rooms, and for a kept instance also widens the depth range and
// collects its sampler. Those effects come after the tests, so a rejected instance neither
// stretches the shadows nor costs a sampler update.
bool VisualServerRaster::_camera_keeps_geometry(Instance *p_instance, CullRange &r_cull_range, uint64_t p_pass) {
	const uint64_t pass = p_pass;
	bool keep = true;
	if (p_instance->draw_range_end > 0) {
		float d = r_cull_range.nearp.distance_to(p_instance->data.transform.origin);
		if (d < 0)
			d = 0;
		// The range is half open: of two instances with ranges 0 to 50 and 50 to 100, a depth of
		// exactly 50 shows the second alone. An end of 0 or less turns the test off, and an origin
		// behind the camera counts as depth 0.
		keep = !(d < p_instance->draw_range_begin || d >= p_instance->draw_range_end);
	}

	// An assigned room decides alone; otherwise one visited room among the automatic ones is
	// enough; an instance with neither belongs to the exterior. This relies on the walk having run
	// for this pass.
	if (keep && room_cull_enabled && !p_instance->visible_in_all_rooms) {
		if (p_instance->room) {
			keep = p_instance->room->room_info->last_visited_pass == pass;
		} else if (p_instance->auto_rooms.size()) {
			keep = false;
			for (Set<Instance *>::Element *E = p_instance->auto_rooms.front(); E; E = E->next()) {
				if (E->get()->room_info->last_visited_pass == pass) {
					keep = true;
					break;
				}
			}
		} else {
			keep = exterior_visited;
		}
	}
	if (!keep)
		return false;

	float lo, hi;
	p_instance->transformed_aabb.project_range_in_plane(r_cull_range.nearp, lo, hi);
	if (lo < r_cull_range.min)
		r_cull_range.min = lo;
	if (hi > r_cull_range.max)
		r_cull_range.max = hi;

	// Several instances can share a sampler, so the mark on its info keeps it from being listed
	// twice in one pass.
	if (p_instance->sampled_light && p_instance->sampled_light->baked_light_sampler_info->last_pass != pass) {
		if (light_samplers_culled < MAX_LIGHT_SAMPLERS) {
			light_sampler_cull_result[light_samplers_culled++] = p_instance->sampled_light;
			p_instance->sampled_light->baked_light_sampler_info->last_pass = pass;
		}
	}
	return true;
}

// Draws the shadow maps for this view and trims and sorts light_cull_result for _camera_submit.
// Directional lights come from the scenario's list instead of the cull and are served first, so
// they ask for shadow buffers ahead of the others.
void VisualServerRaster::_camera_shadows(Camera *p_camera, Scenario *p_scenario, const CullRange &p_cull_range, uint64_t p_pass) {
	rasterizer->shadow_clear_near();

	for (List<RID>::Element *E = p_scenario->directional_lights.front(); E; E = E->next()) {
		Instance *light = E->get().is_valid() ? instance_owner.get(E->get()) : nullptr;
		if (light && light->light_info->enabled && rasterizer->light_has_shadow(light->base_rid))
			_light_instance_update_shadow(light, p_scenario, p_camera, p_cull_range);
	}

	// Lights that touch no geometry kept in this pass are dropped, which saves both their shadow
	// map and their place in the scene. With the option off, culled lights stay even if they light
	// nothing visible.
	if (light_discard_enabled) {
		for (int i = 0; i < light_cull_count; i++) {
			Instance *light = light_cull_result[i];
			bool lights_something = false;
			for (InstanceSet::Element *E = light->light_info->affected.front(); E; E = E->next()) {
				if (E->get()->last_render_pass == p_pass) {
					lights_something = true;
					break;
				}
			}
			if (!lights_something) {
				light_cull_result[i] = light_cull_result[light_cull_count - 1];
				light_cull_count--;
				i--;
			}
		}
	}

	SortArray<Instance *, _InstanceLightsort> light_sort;
	// Sorting has to follow the discarding and precede the shadows: shadow_allocate_near can
	// refuse a light, so the order decides who asks first.
	light_sort.sort(light_cull_result, light_cull_count);

	for (int i = 0; i < light_cull_count; i++) {
		Instance *light = light_cull_result[i];
		if (rasterizer->light_has_shadow(light->base_rid) && shadows_enabled) {
			_light_instance_update_shadow(light, p_scenario, p_camera, p_cull_range);
			light->light_info->last_version = light->version;
		}
	}
}

// Opens the main scene and adds the lights before the geometry, whose data refers to them by light
// instance. instance_cull_result must still hold the camera's list from _camera_cull, which is why
// the shadow passes cull into another array.
void VisualServerRaster::_camera_submit(Viewport *p_viewport, Scenario *p_scenario, RID p_environment, int p_cull_count, uint64_t p_pass) {
	rasterizer->begin_scene(p_viewport->viewport_data, p_environment, p_scenario->debug);
	rasterizer->set_viewport(viewport_rect);

	for (List<RID>::Element *E = p_scenario->directional_lights.front(); E; E = E->next()) {
		Instance *light = E->get().is_valid() ? instance_owner.get(E->get()) : nullptr;
		ERR_CONTINUE(!light);
		if (light->light_info->enabled) {
			rasterizer->add_light(light->light_info->instance);
			light->light_info->last_add_pass = p_pass;
		}
	}

	for (int i = 0; i < light_cull_count; i++) {
		Instance *light = light_cull_result[i];
		rasterizer->add_light(light->light_info->instance);
		light->light_info->last_add_pass = p_pass;
	}

	for (int i = 0; i < p_cull_count; i++) {
		Instance *ins = instance_cull_result[i];
		ERR_CONTINUE(!((1<<ins->base_type)&INSTANCE_GEOMETRY_MASK));

		_instance_submit_geometry(ins);
	}

	rasterizer->end_scene();
}

/* ---------------------------------------------------------------------- */
/* Room and portal walk                                                   */
/* ---------------------------------------------------------------------- */

void VisualServerRaster::_cull_rooms_from_camera(Camera *p_camera, Scenario *p_scenario) {
	Vector3 origin = p_camera->transform.origin;
	// The octree answers by boxes, so this gives candidates. Portals are asked for too, because a
	// camera standing in a doorway may be outside the exact shape of the room.
	room_cull_count = p_scenario->octree.cull_point(origin, room_cull_result, MAX_ROOM_CULL, nullptr, (1 << INSTANCE_ROOM) | (1 << INSTANCE_PORTAL));

	Set<Instance *> start_rooms;
	Set<Instance *> portal_rooms;
	for (int i = 0; i < room_cull_count; i++) {
		Instance *ins = room_cull_result[i];
		if (ins->base_type == INSTANCE_ROOM) {
			start_rooms.insert(ins);
		} else {
			// A portal around the camera vouches for its room, which then skips the exact test
			// below. The portal itself leaves the list, so that what remains is rooms.
			if (ins->room)
				portal_rooms.insert(ins->room);
			room_cull_result[i] = room_cull_result[room_cull_count - 1];
			room_cull_count--;
			i--;
		}
	}

	for (int i = 0; i < room_cull_count; i++) {
		Instance *room = room_cull_result[i];
		// The room's bounds are stored in its own space, so the camera position is brought there
		// for the exact test.
		Vector3 p = room->room_info->affine_inverse.xform(origin);
		if (!portal_rooms.has(room) && !room->room_info->room->bounds.point_is_inside(p))
			start_rooms.erase(room);
	}

	if (start_rooms.size()) {
		// Rooms can overlap, so the walk may begin in more than one. With none left, the camera is
		// outside and the walk begins in the exterior, passed as null.
		for (Set<Instance *>::Element *E = start_rooms.front(); E; E = E->next())
			_cull_room(p_camera, E->get(), nullptr);
	} else {
		_cull_room(p_camera, nullptr, nullptr);
	}
}

// Marks a room as visited and tries its portals, while _cull_portal calls back here for the room
// beyond. The recursion ends because a portal is marked once passed and is refused for the rest of
// the pass.
void VisualServerRaster::_cull_room(Camera *p_camera, Instance *p_room, Instance *p_from_portal) {
	if (!p_room) {
		exterior_visited = true;
		// Seen from outside, the candidates are the roomless portals that _camera_cull found in
		// the frustum, so that list must be filled before the walk.
		for (int i = 0; i < exterior_portal_cull_count; i++)
			_cull_portal(p_camera, exterior_portal_cull_result[i], p_from_portal);
		return;
	}

	ERR_FAIL_COND(!p_room->scenario);
	// A room outside the frustum ends this branch; the mark comes from the first loop in
	// _camera_cull.
	if (p_room->last_render_pass != render_pass)
		return;

	p_room->room_info->last_visited_pass = render_pass;

	for (List<Instance *>::Element *E = p_room->room_info->owned_portal_instances.front(); E; E = E->next())
		_cull_portal(p_camera, E->get(), p_from_portal);
	for (Set<Instance *>::Element *E = p_room->room_info->disconnected_child_portals.front(); E; E = E->next())
		_cull_portal(p_camera, E->get(), p_from_portal);
}

// Follows one portal if the camera can see through it. The cheap refusals come first and the test
// against the portal just passed comes last.
void VisualServerRaster::_cull_portal(Camera *p_camera, Instance *p_portal, Instance *p_from_portal) {
	ERR_FAIL_COND(!p_portal->scenario);

	if (!p_portal->room)
		return;
	if (p_portal->last_render_pass != render_pass)
		return;
	if (p_portal->portal_info->last_visited_pass == render_pass)
		return;
	if (p_portal == p_from_portal)
		return;

	Instance::PortalInfo *pi = p_portal->portal_info;
	if (pi->portal->disable_distance != 0) {
		// The distance is straight from the camera to the portal's origin, and a disable distance
		// of 0 means there is no limit.
		float distance = p_camera->transform.origin.distance_to(p_portal->data.transform.origin);
		if (distance > pi->portal->disable_distance)
			return;
	}

	// A portal works from one side. A connected one is followed while the camera is not over its
	// plane, an unconnected one while it is.
	bool over = pi->plane_cache.is_point_over(p_camera->transform.origin);
	if (pi->connected ? over : !over)
		return;

	if (p_from_portal && !_test_portal_cull(p_camera, p_from_portal, p_portal))
		return;

	// The mark is set after all tests have passed, so a portal refused through one opening can
	// still be reached through another in the same pass.
	pi->last_visited_pass = render_pass;

	if (pi->connected) {
		if (!pi->connected->room)
			return;
		// The partner is passed on as the portal come from, so the walk does not turn straight
		// back through it.
		_cull_room(p_camera, pi->connected->room, pi->connected);
	} else {
		_cull_room(p_camera, p_portal->room->room, p_portal);
	}
}

// Spans a plane from the eye through each edge of the first portal and rejects the second if its
// points all lie outside the same plane. This errs on the side of keeping: a portal that is out of
// view but crosses each plane separately still passes.
bool VisualServerRaster::_test_portal_cull(Camera *p_camera, Instance *p_from_portal, Instance *p_to_portal) {
	const Vector<Vector3> &src = p_from_portal->portal_info->transformed_point_cache;
	const Vector<Vector3> &dst = p_to_portal->portal_info->transformed_point_cache;
	int n = src.size();
	// With fewer than two points there is no edge to look through, and the portal counts as
	// hidden.
	if (n < 2 || dst.size() < 2)
		return false;

	Vector3 eye = p_camera->transform.origin;
	// The winding of the outline appears reversed from the other side of the plane. Swapping the
	// cross product keeps the normals pointing out of the opening in both cases.
	bool clockwise = !p_from_portal->portal_info->plane_cache.is_point_over(eye);

	for (int i = 0; i < n; i++) {
		Vector3 cur = src[i];
		Vector3 prev = src[i == 0 ? n - 1 : i - 1];
		Vector3 normal = clockwise ? (eye - prev).cross(eye - cur) : (eye - cur).cross(eye - prev);
		normal = normal.normalized();
		float d = normal.dot(eye);

		bool all_outside = true;
		for (int j = 0; j < dst.size(); j++) {
			// A point exactly on the plane does not count as outside, so portals that share an
			// edge still see each other.
			if (!(normal.dot(dst[j]) > d)) {
				all_outside = false;
				break;
			}
		}
		if (all_outside)
			return false;
	}
	return true;
}

/* ---------------------------------------------------------------------- */
/* Shadows                                                                */
/* ---------------------------------------------------------------------- */

// Hands one geometry instance to the rasterizer, refreshing the list of
// lights that touch it first when that list went stale.
void VisualServerRaster::_instance_submit_geometry(Instance *p_instance) {
	if (p_instance->light_cache_dirty) {
		// The array is sized to the set of lights first, since the loop below fills it by index.
		p_instance->data.light_instances.resize(p_instance->lights.size());
		int l = 0;
		for (InstanceSet::Element *E = p_instance->lights.front(); E; E = E->next())
			p_instance->data.light_instances[l++] = E->get()->light_info->instance;
		p_instance->light_cache_dirty = false;
	}

	switch (p_instance->base_type) {
		case INSTANCE_MESH:
			rasterizer->add_mesh(p_instance->base_rid, &p_instance->data);
			break;
		case INSTANCE_MULTIMESH:
			rasterizer->add_multimesh(p_instance->base_rid, &p_instance->data);
			break;
		case INSTANCE_IMMEDIATE:
			rasterizer->add_immediate(p_instance->base_rid, &p_instance->data);
			break;
		case INSTANCE_PARTICLES:
			// Particles are handed over by their own driver instance, where the other types pass
			// the base resource.
			rasterizer->add_particles(p_instance->particles_info->instance, &p_instance->data);
			break;
		default:
			break;
	}
}

void VisualServerRaster::_shadow_submit_casters(Scenario *p_scenario, const Vector<Plane> &p_planes) {
	// The casters go into a separate array because instance_cull_result still holds the camera's
	// geometry, which is submitted after the shadows.
	int count = p_scenario->octree.cull_convex(p_planes, instance_shadow_cull_result, MAX_INSTANCE_CULL, INSTANCE_GEOMETRY_MASK);
	_shadow_submit_casters_culled(count);
}

// Expects the first p_count entries of instance_shadow_cull_result to be those of the light's own
// cull. Camera layers and rooms play no part here, since a caster out of view can still throw a
// shadow into it.
void VisualServerRaster::_shadow_submit_casters_culled(int p_count) {
	for (int i = 0; i < p_count; i++) {
		Instance *ins = instance_shadow_cull_result[i];
		if (!ins->visible || !ins->cast_shadows)
			continue;

		_instance_submit_geometry(ins);
	}
}

// Draws the shadow map of one light in the way the driver reports for it. If the driver grants no
// buffer, the light gets no pass at all.
void VisualServerRaster::_light_instance_update_shadow(Instance *p_light, Scenario *p_scenario, Camera *p_camera, const CullRange &p_cull_range) {
	RID light_instance = p_light->light_info->instance;
	if (!rasterizer->shadow_allocate_near(light_instance))
		return;

	switch (rasterizer->light_instance_get_shadow_type(light_instance, false)) {
		case Rasterizer::SHADOW_SIMPLE: {
			rasterizer->begin_shadow_map(light_instance, 0);
			float far = rasterizer->light_get_var(p_light->base_rid, LIGHT_PARAM_RADIUS);
			float angle = rasterizer->light_get_var(p_light->base_rid, LIGHT_PARAM_SPOT_ANGLE);
			CameraMatrix cm;
			// The spot angle is measured from the axis to the rim, so the full opening is twice
			// that: 30 degrees need a view of 60. The map is square, hence an aspect of 1.
			cm.set_perspective(angle * 2.0, 1.0, 0.001, far, false);
			Vector<Plane> planes = cm.get_projection_planes(p_light->data.transform);
			_shadow_submit_casters(p_scenario, planes);
			rasterizer->end_shadow_map();
		} break;
		case Rasterizer::SHADOW_DUAL_PARABOLOID: {
			if (rasterizer->light_instance_get_shadow_passes(light_instance) != 2)
				break;
			for (int pass = 0; pass < 2; pass++) {
				rasterizer->begin_shadow_map(light_instance, pass);
				float radius = rasterizer->light_get_var(p_light->base_rid, LIGHT_PARAM_RADIUS);
				// The two passes look along opposite z directions. The slanted normals are
				// normalized so that the sides touch the sphere of the light's radius; with (1, 0,
				// z) left as it is, the plane would stand at 0.707 of the radius and cut off
				// casters.
				float z = pass == 0 ? -1.0 : 1.0;
				// One cap and four slanted sides; open on the far side.
				const Vector3 normals[5] = {
					Vector3(0, 0, z),
					Vector3(1, 0, z).normalized(),
					Vector3(-1, 0, z).normalized(),
					Vector3(0, 1, z).normalized(),
					Vector3(0, -1, z).normalized(),
				};
				Vector<Plane> planes;
				for (int i = 0; i < 5; i++)
					planes.push_back(p_light->data.transform.xform(Plane(normals[i], radius)));
				_shadow_submit_casters(p_scenario, planes);
				rasterizer->end_shadow_map();
			}
		} break;
		case Rasterizer::SHADOW_ORTHOGONAL:
		case Rasterizer::SHADOW_PSSM:
			_light_instance_update_pssm_shadow(p_light, p_scenario, p_camera, p_cull_range);
			break;
		case Rasterizer::SHADOW_PSM:
			_light_instance_update_lispsm_shadow(p_light, p_scenario, p_camera, p_cull_range);
			break;
		default:
			break; // the buffer stays allocated, no pass is drawn
	}
}

/* ---------------------------------------------------------------------- */
/* Waiting for their own work                                             */
/* ---------------------------------------------------------------------- */

void VisualServerRaster::_light_instance_update_pssm_shadow(Instance *p_light, Scenario *p_scenario, Camera *p_camera, const CullRange &p_cull_range) {
	// Divides the camera's depth into slices and draws one map for each, fitted around that slice.
	// Orthogonal shadows come through here too, with as many slices as the driver reports passes.
	RID light_instance = p_light->light_info->instance;
	int splits = rasterizer->light_instance_get_shadow_passes(light_instance);
	float split_weight = rasterizer->light_directional_get_shadow_param(p_light->base_rid, LIGHT_DIRECTIONAL_SHADOW_PARAM_PSSM_SPLIT_WEIGHT);
	float texsize = rasterizer->light_instance_get_shadow_size(light_instance, 0);
	bool overlap = rasterizer->light_instance_get_pssm_shadow_overlap(light_instance);
	float max_dist = rasterizer->light_directional_get_shadow_param(p_light->base_rid, LIGHT_DIRECTIONAL_SHADOW_PARAM_MAX_DISTANCE);

	// The split table has five boundaries: more than four splits would
	// write past it.
	if (splits > 4)
		splits = 4;
	if (splits < 1)
		return;

	float cull_min = p_camera->znear;
	float cull_max = p_camera->zfar;
	// A maximum distance shortens the shadowed depth but cannot extend it: with a far plane of
	// 500, 100 gives 100 and 900 leaves 500.
	if (max_dist > 0.0)
		cull_max = MIN(cull_max, max_dist);

	float distances[5];
	for (int i = 0; i < splits; i++) {
		float idm = float(i) / float(splits);
		float lg = cull_min * Math::pow(double(cull_max / cull_min), double(idm));
		float uniform = cull_min + (cull_max - cull_min) * idm;
		// The boundary mixes a logarithmic and an even division. From 1 to 100 in two splits the
		// middle is 10 or 50.5; a weight of 0.5 puts it at 30.25.
		distances[i] = lg * split_weight + uniform * (1.0 - split_weight);
	}
	// The ends are set exactly, free of rounding in the power. The last boundary lies outside the
	// loop above and is set nowhere else.
	distances[0] = cull_min;
	distances[splits] = cull_max;

	Vector3 x_vec = p_light->data.transform.basis.get_axis(0).normalized();
	Vector3 y_vec = p_light->data.transform.basis.get_axis(1).normalized();
	Vector3 z_vec = p_light->data.transform.basis.get_axis(2).normalized();

	for (int i = 0; i < splits; i++) {
		// With overlap a slice starts one boundary earlier. For boundaries 1, 30.25 and 100 the
		// second slice then covers 1 to 100.
		float split_near = (i > 0 && overlap) ? distances[i - 1] : distances[i];
		CameraMatrix camera_matrix = _camera_projection(p_camera, split_near, distances[i + 1]);

		Vector3 endpoints[8];
		bool res = camera_matrix.get_endpoints(p_camera->transform, endpoints);
		ERR_CONTINUE(!res);

		float x_min = 0, x_max = 0, y_min = 0, y_max = 0, z_min = 0, z_max = 0;
		Vector3 center;
		for (int j = 0; j < 8; j++) {
			float d_x = x_vec.dot(endpoints[j]);
			float d_y = y_vec.dot(endpoints[j]);
			float d_z = z_vec.dot(endpoints[j]);
			if (j == 0 || d_x < x_min)
				x_min = d_x;
			if (j == 0 || d_x > x_max)
				x_max = d_x;
			if (j == 0 || d_y < y_min)
				y_min = d_y;
			if (j == 0 || d_y > y_max)
				y_max = d_y;
			if (j == 0 || d_z < z_min)
				z_min = d_z;
			if (j == 0 || d_z > z_max)
				z_max = d_z;
			center += endpoints[j];
		}
		center /= 8.0;

		// The map is sized by a sphere around the slice, whose radius does not change when the
		// camera turns. The tighter box from the loop above serves to pick casters.
		float radius = 0;
		for (int j = 0; j < 8; j++) {
			float d = center.distance_to(endpoints[j]);
			if (d > radius)
				radius = d;
		}
		// One texel of border on each side.
		radius *= double(texsize) / (double(texsize) - 2.0);

		float x_max_cam = x_vec.dot(center) + radius;
		float x_min_cam = x_vec.dot(center) - radius;
		float y_max_cam = y_vec.dot(center) + radius;
		float y_min_cam = y_vec.dot(center) - radius;
		float z_min_cam = z_vec.dot(center) - radius;

		// Whole texels, so the map does not swim as the camera turns.
		float unit = double(radius) * 2.0 / double(texsize);
		// A radius of 16 on a map of 1024 texels gives a unit of 0.03125, so an edge at 5.04 moves
		// to 5.03125.
		x_max_cam = Math::stepify(x_max_cam, unit);
		x_min_cam = Math::stepify(x_min_cam, unit);
		y_max_cam = Math::stepify(y_max_cam, unit);
		y_min_cam = Math::stepify(y_min_cam, unit);

		Vector<Plane> light_frustum_planes;
		light_frustum_planes.push_back(Plane(x_vec, x_max));
		light_frustum_planes.push_back(Plane(-x_vec, -x_min));
		light_frustum_planes.push_back(Plane(y_vec, y_max));
		light_frustum_planes.push_back(Plane(-y_vec, -y_min));
		light_frustum_planes.push_back(Plane(z_vec, z_max + 1e6));
		light_frustum_planes.push_back(Plane(-z_vec, -z_min));

		// The list found here is used twice, for the depth below and for drawing at the end, so
		// nothing in between may cull into the same array.
		int caster_cull_count = p_scenario->octree.cull_convex(light_frustum_planes, instance_shadow_cull_result, MAX_INSTANCE_CULL, INSTANCE_GEOMETRY_MASK);

		// Casters between the light and the split deepen the view toward the light.
		Vector3 abs_z(Math::abs(z_vec.x), Math::abs(z_vec.y), Math::abs(z_vec.z));
		for (int j = 0; j < caster_cull_count; j++) {
			Instance *ins = instance_shadow_cull_result[j];
			if (!ins->visible || !ins->cast_shadows)
				continue;
			const AABB &box = ins->transformed_aabb;
			Vector3 half = box.size * 0.5;
			// The box's farthest reach toward the light: its centre along the light's z plus its
			// half size weighted by the absolute axis. A box from 0 to 2 with z straight up that
			// axis gives 1 + 1 = 2.
			float max = z_vec.dot(box.pos + half) + abs_z.dot(half);
			if (max > z_max)
				z_max = max;
		}

		float half_x = (x_max_cam - x_min_cam) * 0.5;
		float half_y = (y_max_cam - y_min_cam) * 0.5;
		CameraMatrix ortho_camera;
		// The near plane is 0 because the view is placed at z_max, level with the caster nearest
		// the light. The far plane lies at the other side of the slice's sphere.
		ortho_camera.set_orthogonal(-half_x, half_x, -half_y, half_y, 0, z_max - z_min_cam);

		Transform ortho_transform;
		ortho_transform.basis = p_light->data.transform.basis;
		ortho_transform.origin = x_vec * (x_min_cam + half_x) + y_vec * (y_min_cam + half_y) + z_vec * z_max;

		// The driver is told the plain boundaries of the slice, not the earlier start that overlap
		// may have given it.
		rasterizer->light_instance_set_shadow_transform(light_instance, i, ortho_camera, ortho_transform, distances[i], distances[i + 1]);
		rasterizer->begin_shadow_map(light_instance, i);
		_shadow_submit_casters_culled(caster_cull_count);
		rasterizer->end_shadow_map();
	}
}

// A view from p_pos looking down p_dir: x along dir × up, y along the up
// made perpendicular, z against dir.
static CameraMatrix _lispm_look(Vector3 p_pos, Vector3 p_dir, Vector3 p_up) {
	Vector3 dirN = p_dir.normalized();
	Vector3 lftN = p_dir.cross(p_up).normalized();
	Vector3 upN = lftN.cross(p_dir).normalized();

	// The matrix is indexed by column and then row. The axes stand in the rows, which inverts the
	// rotation, and the last column moves p_pos to the origin.
	CameraMatrix cm;
	cm.matrix[0][0] = lftN.x;
	cm.matrix[0][1] = upN.x;
	cm.matrix[0][2] = -dirN.x;
	cm.matrix[0][3] = 0;
	cm.matrix[1][0] = lftN.y;
	cm.matrix[1][1] = upN.y;
	cm.matrix[1][2] = -dirN.y;
	cm.matrix[1][3] = 0;
	cm.matrix[2][0] = lftN.z;
	cm.matrix[2][1] = upN.z;
	cm.matrix[2][2] = -dirN.z;
	cm.matrix[2][3] = 0;
	cm.matrix[3][0] = -lftN.dot(p_pos);
	cm.matrix[3][1] = -upN.dot(p_pos);
	cm.matrix[3][2] = dirN.dot(p_pos);
	cm.matrix[3][3] = 1;
	return cm;
}

// The box of the points transformed by p_matrix; the all-zero box for none.
static AABB _lispm_box(const CameraMatrix &p_matrix, const Vector<Vector3> &p_points, int p_count) {
	AABB box;
	for (int i = 0; i < p_count; i++) {
		Vector3 p = p_matrix.xform(p_points[i]);
		if (i == 0)
			box = AABB(p, Vector3());
		else
			box.expand_to(p);
	}
	return box;
}

// Fits one warped map to the visible geometry, giving more texels to what is near the camera. It
// frames the casters and the visible part of the view in a space aligned to the light, works out
// the warp, fits the result to the casters, and falls back to a plain projection when no warp
// exists.
void VisualServerRaster::_light_instance_update_lispsm_shadow(Instance *p_light, Scenario *p_scenario, Camera *p_camera, const CullRange &p_cull_range) {
	RID light_instance = p_light->light_info->instance;
	Vector3 light_vec = -p_light->data.transform.basis.get_axis(2);
	Vector3 view_vec = -p_camera->transform.basis.get_axis(2);
	float near_dist = 1;

	Vector<Plane> light_frustum_planes = _camera_generate_orthogonal_planes(p_light, p_camera, p_cull_range.min, p_cull_range.max);
	int caster_count = p_scenario->octree.cull_convex(light_frustum_planes, instance_shadow_cull_result, MAX_INSTANCE_CULL, INSTANCE_GEOMETRY_MASK);

	Vector<Vector3> caster_pointcloud;
	// Room is made for eight corners of each culled instance, but hidden ones and those that cast
	// no shadow are skipped. caster_pointcloud_size is the true count, and the entries after it
	// must not be read.
	caster_pointcloud.resize(caster_count * 8);
	int caster_pointcloud_size = 0;
	for (int i = 0; i < caster_count; i++) {
		Instance *ins = instance_shadow_cull_result[i];
		if (!ins->visible || !ins->cast_shadows)
			continue;
		for (int j = 0; j < 8; j++)
			caster_pointcloud[caster_pointcloud_size++] = ins->data.transform.xform(ins->aabb.get_endpoint(j));
	}

	Vector<Vector3> camera_pointcloud = _camera_generate_endpoints(p_light, p_camera, p_cull_range.min, p_cull_range.max);
	int cpcsize = camera_pointcloud.size();
	// The view's corners are doubled by copies moved 1000 units toward the light. The box around
	// both then also takes in casters that stand between the light and the view.
	camera_pointcloud.resize(cpcsize * 2);
	for (int i = 0; i < cpcsize; i++)
		camera_pointcloud[cpcsize + i] = camera_pointcloud[i] - light_vec * 1000;

	Vector3 eye = p_camera->transform.origin;
	// This is the part of the view direction at right angles to the light, the direction along
	// which the map is warped. It is zero when the two are parallel.
	Vector3 up = light_vec.cross(view_vec).cross(light_vec).normalized();

	// A light along the view has no warp direction, and a flat overlap or
	// no casters leave the warp without a finite form: the pass is then
	// drawn through an identity projection from the light itself.
	CameraMatrix projection;
	Transform view = p_light->data.transform.orthonormalized();
	if (up != Vector3() && caster_pointcloud_size > 0) {
		CameraMatrix light_space_basis = _lispm_look(eye, light_vec, up);
		AABB light_space_aabb = _lispm_box(light_space_basis, caster_pointcloud, caster_pointcloud_size).intersection(_lispm_box(light_space_basis, camera_pointcloud, camera_pointcloud.size()));

		float lvdp = light_vec.dot(view_vec);
		float sin_gamma = Math::sqrt(1.0 - double(lvdp) * lvdp);
		float factor = 1.0 / sin_gamma;
		float z_n = factor * near_dist;
		float d = Math::abs(light_space_aabb.size.y);
		float z_f = z_n + d * sin_gamma;
		// If the light and view directions have a dot product of 0.6, sin_gamma is 0.8 and z_n is
		// 1.25. A depth d of 10 gives z_f = 9.25, n about 5.81 and f about 15.81. As the
		// directions close up, sin_gamma shrinks, n grows and the warp fades.
		float n = (z_n + Math::sqrt(double(z_f) * z_n)) / double(sin_gamma);
		float f = n + d;

		Vector3 pos = eye - up * (n - near_dist);
		CameraMatrix light_space_basis2 = _lispm_look(pos, light_vec, up);

		CameraMatrix lisp_matrix;
		// A perspective along y: the fourth component becomes y itself, so after the division y =
		// n lands on -1 and y = f on 1.
		lisp_matrix.matrix[1][1] = (f + n) / (f - n);
		lisp_matrix.matrix[3][1] = -2 * f * n / (f - n);
		lisp_matrix.matrix[1][3] = 1;
		lisp_matrix.matrix[3][3] = 0;

		CameraMatrix warped = lisp_matrix * light_space_basis2;
		AABB proj_space_aabb = _lispm_box(warped, caster_pointcloud, caster_pointcloud_size);

		CameraMatrix fit;
		fit.scale_translate_to_fit(proj_space_aabb);
		CameraMatrix flip;
		flip.make_scale(Vector3(1, 1, -1));
		// The product applies from right to left: warp, fit to the casters, then turn z round. The
		// light-space basis is left out because it goes to the driver separately, as the inverse
		// in view.
		warped = flip * (fit * lisp_matrix);

		if (d != 0 && is_finite(warped)) {
			projection = warped;
			view = light_space_basis2.inverse();
		}
	}

	rasterizer->light_instance_set_shadow_transform(light_instance, 0, projection, view, 0, 0);
	rasterizer->begin_shadow_map(light_instance, 0);
	// The casters are still those culled at the top, as nothing since has refilled the array. The
	// full count is right here, because the hidden ones are skipped again while submitting.
	_shadow_submit_casters_culled(caster_count);
	rasterizer->end_shadow_map();
}
