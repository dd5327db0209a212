/*************************************************************************/
/*  rasterizer_gles2_scene.cpp                                           */
/*************************************************************************/
// Scene set-up of the OpenGL driver: the camera, the start of a 3D scene and
// the lights that may touch its instances.
//
// Shadow matrices are kept in the camera's view space: the material program
// gets view-space positions, so each light's matrix takes a view-space point
// straight to its shadow map (0..1 on x, y and depth for directional and spot
// lights; omni maps are folded into paraboloids by the program itself).
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

void RasterizerGLES2::set_camera(const Transform &p_world, const CameraMatrix &p_projection) {
	camera_transform = p_world;
	// A target drawn without the vertical flip its texture needs is drawn
	// upside down here; forward rendering turns the front face to match.
	if (current_rt && current_rt_vflip)
		camera_transform.basis.set_axis(1, -camera_transform.basis.get_axis(1));
	camera_transform_inverse = camera_transform.inverse();
	camera_projection = p_projection;
	camera_plane = Plane(camera_transform.origin, camera_transform.basis.get_axis(2));
	camera_z_near = camera_projection.get_z_near();
	camera_z_far = camera_projection.get_z_far();
	real_t vp_w = 0, vp_h = 0;
	camera_projection.get_viewport_size(vp_w, vp_h);
	camera_vp_size = Size2(vp_w, vp_h);
}

void RasterizerGLES2::begin_scene(RID p_viewport_data, RID p_env, VisualServer::ScenarioDebugMode p_debug) {
	current_debug = p_debug;
	opaque_render_list.clear();
	alpha_render_list.clear();
	light_instance_count = 0;
	current_env = p_env.is_valid() ? environment_owner.get(p_env) : nullptr;

	scene_pass++;
	last_light_id = 0;
	directional_light_count = 0;
	lights_use_shadow = false;
	texscreen_used = false;

	// Every viewport owns its data from its creation on.
	current_vd = viewport_data_owner.get(p_viewport_data);

	if (current_debug == VisualServer::SCENARIO_DEBUG_WIREFRAME)
		glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); // end_scene fills again

	glCullFace(GL_FRONT);
	cull_front = true;
}

void RasterizerGLES2::add_light(RID p_light_instance) {
	ERR_FAIL_COND(light_instance_count >= MAX_SCENE_LIGHTS);
	LightInstance *li = light_instance_owner.get(p_light_instance);
	ERR_FAIL_COND(!li);

	CameraMatrix bias;
	bias.set_light_bias();

	switch (li->base->type) {
		case VisualServer::LIGHT_DIRECTIONAL: {
			ERR_FAIL_COND(directional_light_count >= RenderList::MAX_LIGHTS);
			directional_lights[directional_light_count++] = li;
			if (li->base->shadow_enabled) {
				const int passes = light_instance_get_shadow_passes(p_light_instance);
				for (int i = 0; i < passes; i++) {
					CameraMatrix light_from_view((camera_transform_inverse * li->custom_transform[i]).inverse());
					li->shadow_projection[i] = bias * li->custom_projection[i] * light_from_view;
				}
				lights_use_shadow = true;
			}
		} break;
		case VisualServer::LIGHT_OMNI: {
			if (li->base->shadow_enabled) {
				li->shadow_projection[0] = CameraMatrix((camera_transform_inverse * li->transform).inverse());
				lights_use_shadow = true;
			}
		} break;
		case VisualServer::LIGHT_SPOT: {
			if (li->base->shadow_enabled) {
				CameraMatrix light_from_view((camera_transform_inverse * li->transform).inverse());
				li->shadow_projection[0] = bias * li->projection * light_from_view;
				lights_use_shadow = true;
			}
		} break;
		default:
			break; // no shadow matrices
	}

	li->last_pass = scene_pass;
	li->sort_key = uint16_t(light_instance_count);
	light_instances[light_instance_count++] = li;
}
