/*************************************************************************/
/*  rasterizer_gles2_material_setup.cpp                                  */
/*************************************************************************/
// Making one material current for the 3D forward pass: the GL state that
// depends on the material (culling, line width, depth), the variant of the
// material program, and every value the material hands to it (its shader
// parameters and their textures, the screen copy, the time, the depth
// offsets of a shadow pass, the fog).
//
// Blending is left alone: the forward pass picks the blend state per pass.
// The parameter table is brought up to date with the shader first, so that
// each entry's index is the uniform's place in the program just bound.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/math/math_funcs.h"
#include "drivers/gles2/shaders/material_shader_gles2.h"

Color RasterizerGLES2::_convert_color(const Color &p_color) {

	if (current_env && current_env->fx_enabled[VisualServer::ENV_FX_SRGB])
		return p_color.to_linear();
	return p_color;
}

bool RasterizerGLES2::_setup_material(const Geometry *p_geometry, const Material *p_material, bool p_no_const_light, bool p_opaque_pass) {

	(void)p_geometry;
	(void)p_no_const_light;
	ERR_FAIL_NULL_V(p_material, false);
	ERR_FAIL_NULL_V(material_shader, false);

	// The records belong to this renderer; the forward pass hands them out
	// read-only, but the parameter table follows its shader from here.
	Material *material = const_cast<Material *>(p_material);
	MaterialShaderGLES2 *program = material_shader;

	if (material->flags[VisualServer::MATERIAL_FLAG_DOUBLE_SIDED])
		glDisable(GL_CULL_FACE);
	else
		glEnable(GL_CULL_FACE);

	if (material->line_width != 0.0f)
		glLineWidth(material->line_width);

	const bool env_srgb = current_env && current_env->fx_enabled[VisualServer::ENV_FX_SRGB];
	const bool env_fog = current_env && current_env->fx_enabled[VisualServer::ENV_FX_FOG];
	Shader *shader = material->shader_cache;
	const bool shader_valid = shader && shader->valid;

	program->set_conditional(MaterialShaderGLES2::USE_SHADOW_PASS, shadow != nullptr);
	program->set_conditional(MaterialShaderGLES2::USE_SHADOW_PCF, shadow_filter == SHADOW_FILTER_PCF5 || shadow_filter == SHADOW_FILTER_PCF13);
	program->set_conditional(MaterialShaderGLES2::USE_SHADOW_PCF_HQ, shadow_filter == SHADOW_FILTER_PCF13);
	program->set_conditional(MaterialShaderGLES2::USE_SHADOW_ESM, shadow_filter == SHADOW_FILTER_ESM);
	program->set_conditional(MaterialShaderGLES2::USE_LIGHTMAP_ON_UV2, material->flags[VisualServer::MATERIAL_FLAG_LIGHTMAP_ON_UV2]);
	program->set_conditional(MaterialShaderGLES2::USE_COLOR_ATTRIB_SRGB_TO_LINEAR, material->flags[VisualServer::MATERIAL_FLAG_COLOR_ARRAY_SRGB] && env_srgb);
	// An alpha material lays down depth for its opaque texels in the opaque
	// pass, to be blended over them in the alpha pass.
	program->set_conditional(MaterialShaderGLES2::ENABLE_CLIP_ALPHA, p_opaque_pass && material->depth_draw_mode == VisualServer::MATERIAL_DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA && shader_valid && shader->has_alpha);

	if (!shadow) {
		// A shadow map is drawn with the depth state of its own pass.
		const bool depth_test = !material->flags[VisualServer::MATERIAL_FLAG_ONTOP];
		const bool depth_write = material->depth_draw_mode != VisualServer::MATERIAL_DEPTH_DRAW_NEVER && (p_opaque_pass || material->depth_draw_mode == VisualServer::MATERIAL_DEPTH_DRAW_ALWAYS);
		if (depth_write != current_depth_mask) {
			current_depth_mask = depth_write;
			glDepthMask(depth_write);
		}
		if (depth_test != current_depth_test) {
			current_depth_test = depth_test;
			if (depth_test)
				glEnable(GL_DEPTH_TEST);
			else
				glDisable(GL_DEPTH_TEST);
		}
		program->set_conditional(MaterialShaderGLES2::USE_FOG, env_fog);
	}

	bool rebound = false;
	if (shader_valid) {
		if (material->shader_version != shader->version)
			_update_material_shader_params(material);

		program->set_custom_shader(shader->custom_code_id);
		rebound = program->bind();

		int unit = 0;
		for (Map<StringName, Material::UniformData>::Element *E = material->shader_params.front(); E; E = E->next()) {
			Material::UniformData &ud = E->value();
			if (ud.index < 0)
				continue;

			if (ud.istexture) {
				RID rid = ud.value;
				const int location = program->get_custom_uniform_location(ud.index);
				Texture *texture = nullptr;
				if (rid.is_valid()) {
					texture = texture_owner.get(rid);
					if (!texture)
						ud.value = RID(); // freed: report the lookup once, not every draw
				}
				glActiveTexture(GL_TEXTURE0 + unit);
				glUniform1i(location, unit);
				if (texture) {
					if (texture->render_target)
						texture->render_target->last_pass = frame;
					if (E->key() == shader->first_texture) {
						tc0_idx = unit;
						tc0_id_cache = texture->tex_id;
					}
					glBindTexture(texture->target, texture->tex_id);
				} else {
					glBindTexture(GL_TEXTURE_2D, white_tex);
				}
				unit++;
			} else if (ud.value.get_type() == Variant::COLOR) {
				program->set_custom_uniform(ud.index, _convert_color(ud.value));
			} else {
				program->set_custom_uniform(ud.index, ud.value);
			}
		}

		if (shader->has_texscreen && framebuffer.active) {
			const float w = float(viewport.width) / float(framebuffer.width);
			const float h = float(viewport.height) / float(framebuffer.height);
			program->set_uniform(MaterialShaderGLES2::TEXSCREEN_SCREEN_MULT, Vector2(w, h));
			program->set_uniform(MaterialShaderGLES2::TEXSCREEN_SCREEN_CLAMP, Color(0, 0, w, h));
			program->set_uniform(MaterialShaderGLES2::TEXSCREEN_TEX, unit);
			glActiveTexture(GL_TEXTURE0 + unit);
			glBindTexture(GL_TEXTURE_2D, framebuffer.sample_color);
		}

		if (shader->has_screen_uv)
			program->set_uniform(MaterialShaderGLES2::SCREEN_UV_MULT, Vector2(1.0f / viewport.width, 1.0f / viewport.height));

		if (shader->uses_time) {
			// Kept within five minutes so that single-precision time in the
			// program does not lose its fraction.
			program->set_uniform(MaterialShaderGLES2::TIME, float(Math::fmod(last_time, 300.0)));
			draw_next_frame = true;
		}
	} else {
		program->set_custom_shader(0);
		rebound = program->bind();
	}

	if (shadow && shadow->base) {
		const Light *light = shadow->base;
		float z_offset = light->vars[VisualServer::LIGHT_PARAM_SHADOW_Z_OFFSET];
		float z_slope_scale = light->vars[VisualServer::LIGHT_PARAM_SHADOW_Z_SLOPE_SCALE];
		if (shadow_pass > 0 && light->type == VisualServer::LIGHT_DIRECTIONAL) {
			// Each further split covers more depth per texel.
			const float m = float(Math::pow(light->directional_shadow_param[VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARAM_PSSM_ZOFFSET_SCALE], shadow_pass));
			z_offset *= m;
			z_slope_scale *= m;
		}
		program->set_uniform(MaterialShaderGLES2::SHADOW_Z_OFFSET, z_offset);
		program->set_uniform(MaterialShaderGLES2::SHADOW_Z_SLOPE_SCALE, z_slope_scale);
		if (light->type == VisualServer::LIGHT_OMNI)
			program->set_uniform(MaterialShaderGLES2::DUAL_PARABOLOID, shadow->dp);
	}

	if (env_fog) {
		const Variant *fx = current_env->fx_param;
		program->set_uniform(MaterialShaderGLES2::FOG_PARAMS, Vector3(float(fx[VisualServer::ENV_FX_PARAM_FOG_BEGIN]), camera_z_far, float(fx[VisualServer::ENV_FX_PARAM_FOG_ATTENUATION])));
		const Color begin = _convert_color(fx[VisualServer::ENV_FX_PARAM_FOG_BEGIN_COLOR]);
		const Color end = _convert_color(fx[VisualServer::ENV_FX_PARAM_FOG_END_COLOR]);
		program->set_uniform(MaterialShaderGLES2::FOG_COLOR_BEGIN, Vector3(begin.r, begin.g, begin.b));
		program->set_uniform(MaterialShaderGLES2::FOG_COLOR_END, Vector3(end.r, end.g, end.b));
	}

	return rebound;
}
