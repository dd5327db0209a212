/*************************************************************************/
/*  rasterizer_gles2_light.cpp                                           */
/*************************************************************************/
// Lights of the GLES2 back end. A light record is plain data read every
// frame by the drawing half through the light instances that point at it;
// the setters store what they are given (negative radii, angles of 90
// degrees or more); array indexes are checked, and so are types and modes,
// since a field of an enumeration type cannot hold a value outside it.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/math/math_funcs.h"

RID RasterizerGLES2::light_create(VisualServer::LightType p_type) {

	// The record's type field is the enumeration itself, which cannot hold a
	// value past its three types: reading such a value back is undefined.
	ERR_FAIL_INDEX_V(p_type, 3, RID());

	Light *light = memnew(Light);
	ERR_FAIL_COND_V(!light, RID());
	light->type = p_type;
	return light_owner.make_rid(light);
}

VisualServer::LightType RasterizerGLES2::light_get_type(RID p_light) {

	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, VisualServer::LIGHT_OMNI);
	return light->type;
}

void RasterizerGLES2::light_set_color(RID p_light, VisualServer::LightColor p_color_slot, const Color &p_color) {

	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	// Three slots: the third has no enumerator but is reachable. The check
	// reads the number, since the enumeration's own range ends at 1.
	const int p_type = p_color_slot;
	ERR_FAIL_INDEX(p_type, 3);
	light->colors[p_type] = p_color;
}

Color RasterizerGLES2::light_get_color(RID p_light, VisualServer::LightColor p_color_slot) {

	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, Color());
	const int p_type = p_color_slot; // checked as a number, as above
	ERR_FAIL_INDEX_V(p_type, 3, Color());
	return light->colors[p_type];
}

void RasterizerGLES2::light_set_shadow(RID p_light, bool p_enabled) {

	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->shadow_enabled = p_enabled;
}

bool RasterizerGLES2::light_has_shadow(RID p_light) {

	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, false);
	return light->shadow_enabled;
}

void RasterizerGLES2::light_set_volumetric(RID p_light, bool p_enabled) {

	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->volumetric_enabled = p_enabled;
}

bool RasterizerGLES2::light_is_volumetric(RID p_light) {

	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, false);
	return light->volumetric_enabled;
}

void RasterizerGLES2::light_set_projector(RID p_light, RID p_texture) {

	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->projector = p_texture;
}

RID RasterizerGLES2::light_get_projector(RID p_light) {

	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, RID());
	return light->projector;
}

void RasterizerGLES2::light_set_var(RID p_light, VisualServer::LightParam p_var, float p_value) {

	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	ERR_FAIL_INDEX(p_var, VisualServer::LIGHT_PARAM_MAX);
	light->vars[p_var] = p_value;
}

float RasterizerGLES2::light_get_var(RID p_light, VisualServer::LightParam p_var) {

	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, 0);
	ERR_FAIL_INDEX_V(p_var, VisualServer::LIGHT_PARAM_MAX, 0);
	return light->vars[p_var];
}

void RasterizerGLES2::light_set_operator(RID p_light, VisualServer::LightOp p_op) {
	// Lights of this back end only add: the operator is accepted and dropped.
	(void)p_light;
	(void)p_op;
}

VisualServer::LightOp RasterizerGLES2::light_get_operator(RID p_light) {

	(void)p_light;
	return VisualServer::LIGHT_OPERATOR_ADD;
}

void RasterizerGLES2::light_omni_set_shadow_mode(RID p_light, VisualServer::LightOmniShadowMode p_mode) {

	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	// Only the modes the enumeration holds can be stored and read back.
	ERR_FAIL_INDEX(p_mode, 3);
	light->omni_shadow_mode = p_mode;
}

VisualServer::LightOmniShadowMode RasterizerGLES2::light_omni_get_shadow_mode(RID p_light) {

	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, VisualServer::LIGHT_OMNI_SHADOW_DEFAULT);
	return light->omni_shadow_mode;
}

void RasterizerGLES2::light_directional_set_shadow_mode(RID p_light, VisualServer::LightDirectionalShadowMode p_mode_value) {

	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	// Checked as a number: the enumeration's own range ends at 3.
	const int p_mode = p_mode_value;
	ERR_FAIL_INDEX(p_mode, 4);
	light->directional_shadow_mode = p_mode_value;
}

VisualServer::LightDirectionalShadowMode RasterizerGLES2::light_directional_get_shadow_mode(RID p_light) {

	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL);
	return light->directional_shadow_mode;
}

void RasterizerGLES2::light_directional_set_shadow_param(RID p_light, VisualServer::LightDirectionalShadowParam p_param, float p_value) {

	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	// The record holds three values; an index past them must not write
	// outside the array.
	ERR_FAIL_INDEX(p_param, 3);
	light->directional_shadow_param[p_param] = p_value;
}

float RasterizerGLES2::light_directional_get_shadow_param(RID p_light, VisualServer::LightDirectionalShadowParam p_param) {

	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, 0);
	ERR_FAIL_INDEX_V(p_param, 3, 0);
	return light->directional_shadow_param[p_param];
}

AABB RasterizerGLES2::light_get_aabb(RID p_light) {

	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, AABB());

	// Boxes are in the light's own space, where it looks down -Z.
	switch (light->type) {

		case VisualServer::LIGHT_DIRECTIONAL: {
			// Unbounded: the visual server handles directional lights apart.
			return AABB();
		}
		case VisualServer::LIGHT_OMNI: {
			float r = light->vars[VisualServer::LIGHT_PARAM_RADIUS];
			return AABB(-Vector3(r, r, r), Vector3(r, r, r) * 2);
		}
		case VisualServer::LIGHT_SPOT: {
			float r = light->vars[VisualServer::LIGHT_PARAM_RADIUS];
			float a = light->vars[VisualServer::LIGHT_PARAM_SPOT_ANGLE];
			// Half the width of the cone's base, so the box encloses the cone
			// from its apex at the origin to the base at -r.
			float h = Math::tan(Math::deg2rad(a)) * r;
			return AABB(Vector3(-h, -h, -r), Vector3(h + h, h + h, r));
		}
		default: {
		}
	}

	ERR_FAIL_V(AABB());
}
