/*************************************************************************/
/*  rasterizer_gles2_light_instance.cpp                                  */
/*************************************************************************/
// Light instances and the lending of near shadow maps.
//
// The shadow maps are made once at start-up as a ladder of sizes, largest
// first, and shared: while the visual server draws one camera's view it ends
// every loan (shadow_clear_near), then asks for one map per shadowed light in
// order (shadow_allocate_near), and each request gets the largest free map.
// An instance's near_shadow_buffer and the buffer's owner always point at
// each other, so either side can end the loan.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

RID RasterizerGLES2::light_instance_create(RID p_light) {

	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, RID());

	LightInstance *li = memnew(LightInstance);
	ERR_FAIL_COND_V(!li, RID());
	li->light = p_light;
	li->base = light;
	li->last_pass = 0;
	return light_instance_owner.make_rid(li);
}

void RasterizerGLES2::light_instance_set_transform(RID p_light_instance, const Transform &p_transform) {

	LightInstance *li = light_instance_owner.get(p_light_instance);
	ERR_FAIL_COND(!li);
	li->transform = p_transform;
}

Rasterizer::ShadowType RasterizerGLES2::light_instance_get_shadow_type(RID p_light_instance, bool p_far) {

	(void)p_far; // far shadow maps are never lent by this back end
	const LightInstance *lighti = light_instance_owner.get(p_light_instance);
	ERR_FAIL_COND_V(!lighti, Rasterizer::SHADOW_NONE);

	switch (lighti->base->type) {
		case VisualServer::LIGHT_DIRECTIONAL: {
			switch (lighti->base->directional_shadow_mode) {
				case VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL:
					return Rasterizer::SHADOW_ORTHOGONAL;
				case VisualServer::LIGHT_DIRECTIONAL_SHADOW_PERSPECTIVE:
					return Rasterizer::SHADOW_PSM;
				case VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS:
				case VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS:
					return Rasterizer::SHADOW_PSSM;
				default:
					return Rasterizer::SHADOW_NONE;
			}
		}
		// Omni lights are always drawn as two paraboloids, whatever their
		// omni shadow mode asks for.
		case VisualServer::LIGHT_OMNI:
			return Rasterizer::SHADOW_DUAL_PARABOLOID;
		case VisualServer::LIGHT_SPOT:
			return Rasterizer::SHADOW_SIMPLE;
		default:
			return Rasterizer::SHADOW_NONE;
	}
}

int RasterizerGLES2::light_instance_get_shadow_passes(RID p_light_instance) {

	const LightInstance *lighti = light_instance_owner.get(p_light_instance);
	ERR_FAIL_COND_V(!lighti, 0);

	const Light *light = lighti->base;
	if (light->type == VisualServer::LIGHT_DIRECTIONAL && light->directional_shadow_mode == VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS)
		return 4;
	if (light->type == VisualServer::LIGHT_OMNI)
		return 2;
	if (light->type == VisualServer::LIGHT_DIRECTIONAL && light->directional_shadow_mode == VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS)
		return 2;
	return 1;
}

void RasterizerGLES2::light_instance_set_shadow_transform(RID p_light_instance, int p_index, const CameraMatrix &p_camera, const Transform &p_transform, float p_split_near, float p_split_far) {

	(void)p_split_near; // splits are chosen by their far distance alone
	LightInstance *lighti = light_instance_owner.get(p_light_instance);
	ERR_FAIL_COND(!lighti);
	ERR_FAIL_COND(lighti->base->type!=VisualServer::LIGHT_DIRECTIONAL);
	// The record holds four passes; nothing outside them may be written.
	ERR_FAIL_INDEX(p_index, 4);

	lighti->custom_projection[p_index] = p_camera;
	lighti->custom_transform[p_index] = p_transform;
	// Single precision on purpose: the drawing half compares it with a
	// single precision depth; a far of 0 gives +inf, which no depth reaches.
	lighti->shadow_split[p_index] = 1.0f / p_split_far;
}

int RasterizerGLES2::light_instance_get_shadow_size(RID p_light_instance, int p_index) {

	(void)p_index; // every pass of a light shares its one map
	const LightInstance *lighti = light_instance_owner.get(p_light_instance);
	ERR_FAIL_COND_V(!lighti, 1);
	ERR_FAIL_COND_V(!lighti->near_shadow_buffer, 256);
	// Half the edge: the visual server snaps split bounds to this many texels.
	return lighti->near_shadow_buffer->size / 2;
}

bool RasterizerGLES2::light_instance_get_pssm_shadow_overlap(RID p_light_instance) {

	(void)p_light_instance; // the same answer for every instance
	// Filters that blur across texels need the splits to overlap.
	return shadow_filter > SHADOW_FILTER_PCF13;
}

void RasterizerGLES2::shadow_clear_near() {

	for (int i = 0; i < near_shadow_buffers.size(); i++) {
		LightInstance *owner = near_shadow_buffers[i].owner;
		if (owner)
			owner->clear_near_shadow_buffers();
	}
}

bool RasterizerGLES2::shadow_allocate_near(RID p_light) {

	if (!use_shadow_mapping || !use_framebuffers)
		return false;

	LightInstance *li = light_instance_owner.get(p_light);
	ERR_FAIL_COND_V(!li, false);
	ERR_FAIL_COND_V(li->near_shadow_buffer, false);
	_shadow_make_maps();

	// A shrunken off-screen framebuffer keeps the largest maps out of use, so
	// that shadow resolution follows the resolution the scene is drawn at.
	int skip = 0;
	if (framebuffer.active) {
		int scale = framebuffer.scale;
		while (scale > 1) {
			scale /= 2;
			skip++;
		}
	}

	for (int i = 0; i < near_shadow_buffers.size(); i++) {

		if (skip > 0) {
			skip--;
			continue;
		}

		ShadowBuffer *sb = &near_shadow_buffers[i];
		if (sb->owner)
			continue;

		sb->owner = li;
		li->near_shadow_buffer = sb;
		return true;
	}

	return false;
}

bool RasterizerGLES2::shadow_allocate_far(RID p_light) {

	(void)p_light;
	return false;
}
