/*************************************************************************/
/*  rasterizer_gles2_canvas_light.cpp                                    */
/*************************************************************************/
// The 2D light passes of one canvas item: after its unlit pass the item's
// commands are drawn again for every light that reaches it, in the lighting
// variant of its program with the light's texture, colour and (when it casts
// shadows on the item) its shadow buffer, blended by the light's mode.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#include "servers/visual/rasterizer_canvas_item.h"
#include "servers/visual/rasterizer_canvas_records.h"

void RasterizerGLES2::_canvas_item_render_lights(CanvasItem *ci, CanvasLight *p_light, int p_z, CanvasItemMaterial *material, Shader *shader_cache, CanvasItem *current_clip, bool &reclip) {
	bool light_used = false;
	VisualServer::CanvasLightMode mode = VisualServer::CANVAS_LIGHT_MODE_ADD;

	for (CanvasLight *light = p_light; light; light = light->next_ptr) {
		// Everything that can leave the light out costs no GL call.
		if (!(ci->light_mask & light->item_mask))
			continue;
		if (p_z < light->z_min || p_z > light->z_max)
			continue;
		if (!ci->global_rect_cache.intersects_transformed(light->xform_cache, light->rect_cache))
			continue;

		if (!light_used || light->mode != mode) {
			mode = light->mode;
			switch (mode) {
				case VisualServer::CANVAS_LIGHT_MODE_ADD:
					glBlendEquation(GL_FUNC_ADD);
					glBlendFunc(GL_SRC_ALPHA, GL_ONE);
					break;
				case VisualServer::CANVAS_LIGHT_MODE_SUB:
					glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
					glBlendFunc(GL_SRC_ALPHA, GL_ONE);
					break;
				case VisualServer::CANVAS_LIGHT_MODE_MIX:
					glBlendEquation(GL_FUNC_ADD);
					glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
					break;
				default:
					break;
			}
		}

		if (!light_used) {
			// The canvas modulate does not tint what a light adds.
			canvas_shader->set_conditional(CanvasShaderGLES2::USE_LIGHTING, true);
			canvas_shader->set_conditional(CanvasShaderGLES2::USE_MODULATE, false);
			light_used = true;
		}

		bool has_shadow = light->shadow_buffer.is_valid() && (ci->light_mask & light->item_shadow_mask);
		canvas_shader->set_conditional(CanvasShaderGLES2::USE_SHADOWS, has_shadow);

		if (canvas_shader->bind()) {
			// A variant keeps its own uniforms: bring this one up to date.
			if (material && shader_cache) {
				_canvas_item_setup_shader_params(material, shader_cache);
				_canvas_item_setup_shader_uniforms(material, shader_cache);
			}
			canvas_shader->set_uniform(CanvasShaderGLES2::MODELVIEW_MATRIX, ci->final_transform);
			canvas_shader->set_uniform(CanvasShaderGLES2::PROJECTION_MATRIX, canvas_transform);
			if (canvas_use_modulate)
				canvas_shader->set_uniform(CanvasShaderGLES2::MODULATE, canvas_modulate);
			normal_flip = Vector2(1, 1);
			canvas_shader->set_uniform(CanvasShaderGLES2::NORMAL_FLIP, normal_flip);
		}

		// Every light draws the commands from their start: a transform
		// command of the pass before must not carry over.
		canvas_shader->set_uniform(CanvasShaderGLES2::EXTRA_MATRIX, Matrix32());
		canvas_shader->set_uniform(CanvasShaderGLES2::LIGHT_MATRIX, light->light_shader_xform);
		canvas_shader->set_uniform(CanvasShaderGLES2::LIGHT_POS, light->light_shader_pos);
		canvas_shader->set_uniform(CanvasShaderGLES2::LIGHT_COLOR, Color(light->color.r * light->energy, light->color.g * light->energy, light->color.b * light->energy, light->color.a));
		canvas_shader->set_uniform(CanvasShaderGLES2::LIGHT_HEIGHT, light->height);
		canvas_shader->set_uniform(CanvasShaderGLES2::LIGHT_LOCAL_MATRIX, light->xform_cache.affine_inverse());

		if (has_shadow) {
			CanvasLightShadow *cls = canvas_light_shadow_owner.get(light->shadow_buffer);
			glActiveTexture(GL_TEXTURE0 + max_texture_units - 3);
			if (cls)
				glBindTexture(GL_TEXTURE_2D, read_depth_supported ? cls->depth : cls->rgba);
			canvas_shader->set_uniform(CanvasShaderGLES2::SHADOW_TEXTURE, max_texture_units - 3);
			// The texel step of this light's own buffer: a light before it
			// in the same variant may have had a buffer of another size.
			canvas_shader->set_uniform(CanvasShaderGLES2::SHADOWPIXEL_SIZE, float(1.0 / light->shadow_buffer_size));
			canvas_shader->set_uniform(CanvasShaderGLES2::SHADOW_MATRIX, light->shadow_matrix_cache);
			canvas_shader->set_uniform(CanvasShaderGLES2::SHADOW_ESM_MULTIPLIER, light->shadow_esm_mult);
		}

		glActiveTexture(GL_TEXTURE0 + max_texture_units - 2);
		canvas_shader->set_uniform(CanvasShaderGLES2::LIGHT_TEXTURE, max_texture_units - 2);
		Texture *t = texture_owner.get(light->texture);
		if (t)
			glBindTexture(t->target, t->tex_id);
		else
			glBindTexture(GL_TEXTURE_2D, white_tex);
		glActiveTexture(GL_TEXTURE0);

		_canvas_item_render_commands<true>(ci, current_clip, reclip);
	}

	if (!light_used)
		return;

	canvas_shader->set_conditional(CanvasShaderGLES2::USE_LIGHTING, false);
	canvas_shader->set_conditional(CanvasShaderGLES2::USE_MODULATE, canvas_use_modulate);
	canvas_shader->set_conditional(CanvasShaderGLES2::USE_SHADOWS, false);
	canvas_shader->bind();
	if (material && shader_cache) {
		_canvas_item_setup_shader_params(material, shader_cache);
		_canvas_item_setup_shader_uniforms(material, shader_cache);
	}
	canvas_shader->set_uniform(CanvasShaderGLES2::MODELVIEW_MATRIX, ci->final_transform);
	canvas_shader->set_uniform(CanvasShaderGLES2::EXTRA_MATRIX, Matrix32());
	if (canvas_use_modulate)
		canvas_shader->set_uniform(CanvasShaderGLES2::MODULATE, canvas_modulate);

	// Back to the MIX blending canvas_blend_mode still records.
	glBlendEquation(GL_FUNC_ADD);
	if (current_rt && current_rt_transparent)
		glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	else
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
