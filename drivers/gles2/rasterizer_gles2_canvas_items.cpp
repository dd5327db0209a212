/*************************************************************************/
/*  rasterizer_gles2_canvas_items.cpp                                    */
/*************************************************************************/
// One z level of a canvas layer drawn item by item: each item brings the GL
// state in line with what it needs (clip, back-buffer copy, program,
// modulate, matrices, blend mode, opacity), leaving out what the item
// before it already set, and then draws its commands.
//
// Items that 2D lights reach are drawn again once per light afterwards
// (rasterizer_gles2_canvas_light.cpp).
//
// Items of rectangles and style boxes are gathered into batches instead of
// drawn (rasterizer_gles2_canvas_batch.cpp): whatever changes the GL state
// draws the gathered quads first, so they come out under the state they
// were gathered with and before anything that follows them.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/os/memory.h"
#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#include "servers/visual/rasterizer_canvas_item.h"
#include "servers/visual/rasterizer_canvas_records.h"

void RasterizerGLES2::canvas_render_items(CanvasItem *p_item_list, int p_z, const Color &p_modulate, CanvasLight *p_light) {
	CanvasItem *current_clip = nullptr;
	Shader *shader_cache = nullptr;
	bool rebind_shader = true;

	canvas_opacity = 1.0f;
	canvas_use_modulate = p_modulate != Color(1, 1, 1, 1);
	canvas_modulate = p_modulate;
	canvas_shader->set_conditional(CanvasShaderGLES2::USE_MODULATE, canvas_use_modulate);
	canvas_shader->set_conditional(CanvasShaderGLES2::USE_DISTANCE_FIELD, false);

	bool reset_modulate = false;
	bool prev_distance_field = false;
	bool first = true;
	canvas_batch_lookup_rid = RID();
	canvas_batch_lookup_texture = nullptr;

	for (CanvasItem *ci = p_item_list; ci; ci = ci->next) {
		CanvasItem *material_owner = ci->material_owner ? ci->material_owner : ci;
		CanvasItemMaterial *material = material_owner->material;
		bool unshaded = (material && material->shading_mode == VisualServer::CANVAS_ITEM_SHADING_UNSHADED) || ci->blend_mode != VisualServer::MATERIAL_BLEND_MODE_MIX;
		const bool batched = _canvas_batch_takes(ci, material, unshaded, p_light, p_z);
		if (!batched)
			_canvas_batch_flush();

		if (ci->vp_render) {
			if (draw_viewport_func)
				draw_viewport_func(ci->vp_render->owner, ci->vp_render->udata, ci->vp_render->rect);
			memdelete(ci->vp_render);
			ci->vp_render = nullptr;

			// The viewport began the canvas afresh: program, modulate and
			// scissor must all be set again.
			canvas_last_material = nullptr;
			canvas_use_modulate = p_modulate != Color(1, 1, 1, 1);
			canvas_modulate = p_modulate;
			canvas_shader->set_conditional(CanvasShaderGLES2::USE_MODULATE, canvas_use_modulate);
			canvas_shader->set_conditional(CanvasShaderGLES2::USE_DISTANCE_FIELD, false);
			prev_distance_field = false;
			rebind_shader = true;
			reset_modulate = true;
			current_clip = nullptr;
		}

		if (ci->distance_field != prev_distance_field) {
			_canvas_batch_flush();
			canvas_shader->set_conditional(CanvasShaderGLES2::USE_DISTANCE_FIELD, ci->distance_field);
			prev_distance_field = ci->distance_field;
			rebind_shader = true;
		}

		if (ci->final_clip_owner != current_clip) {
			_canvas_batch_flush();
			current_clip = ci->final_clip_owner;
			if (current_clip)
				_canvas_set_scissor(current_clip->final_clip_rect);
			else
				glDisable(GL_SCISSOR_TEST);
		}

		if (ci->copy_back_buffer && framebuffer.active && framebuffer.scale == 1)
			_canvas_copy_back_buffer(ci);

		if (material != canvas_last_material || rebind_shader) {
			shader_cache = _canvas_bind_material(material);
			if (canvas_use_modulate)
				reset_modulate = true;
			rebind_shader = false;
		}
		if (material && shader_cache)
			_canvas_item_setup_shader_uniforms(material, shader_cache);

		// Gathered quads share one modulate value.
		if (canvas_use_modulate && unshaded != canvas_batch_unshaded)
			_canvas_batch_flush();

		if (unshaded) {
			canvas_shader->set_uniform(CanvasShaderGLES2::MODULATE, Color(1, 1, 1, 1));
			reset_modulate = true;
		} else if (reset_modulate) {
			canvas_shader->set_uniform(CanvasShaderGLES2::MODULATE, canvas_modulate);
			reset_modulate = false;
		}

		if (first || ci->blend_mode != canvas_blend_mode) {
			_canvas_batch_flush();
			_canvas_apply_blend_mode(ci->blend_mode);
		}
		first = false;

		canvas_opacity = ci->final_opacity;
		const bool unlit_pass = unshaded || (p_modulate.a > 0.001f && (!material || material->shading_mode != VisualServer::CANVAS_ITEM_SHADING_ONLY_LIGHT));

		if (batched) {
			// No light reaches it and it holds no clip switch: its quads
			// are all there is to draw.
			if (unlit_pass)
				_canvas_batch_add(ci, unshaded);
			continue;
		}

		canvas_shader->set_uniform(CanvasShaderGLES2::MODELVIEW_MATRIX, ci->final_transform);
		canvas_shader->set_uniform(CanvasShaderGLES2::EXTRA_MATRIX, Matrix32());

		bool reclip = false;

		if (unlit_pass)
			_canvas_item_render_commands<false>(ci, current_clip, reclip);

		// Read after the unlit pass: a blend command that left another mode
		// on skips the lights too.
		if (canvas_blend_mode == VisualServer::MATERIAL_BLEND_MODE_MIX && p_light && !unshaded)
			_canvas_item_render_lights(ci, p_light, p_z, material, shader_cache, current_clip, reclip);

		if (reclip && current_clip)
			_canvas_set_scissor(current_clip->final_clip_rect);
	}

	_canvas_batch_flush();
	if (current_clip)
		glDisable(GL_SCISSOR_TEST);
}

void RasterizerGLES2::_canvas_copy_back_buffer(const CanvasItem *p_item) {
	// Copied where it lies in the bound framebuffer: a render target holds
	// the viewport at its own origin.
	_canvas_batch_flush();
	Rect2 region = p_item->copy_back_buffer->full ? Rect2(0, 0, viewport.width, viewport.height) : p_item->copy_back_buffer->screen_rect;
	int x, y;
	_canvas_gl_corner(region, x, y);
	int w = int(region.size.x);
	int h = int(region.size.y);
	glActiveTexture(GL_TEXTURE0 + max_texture_units - 1);
	glBindTexture(GL_TEXTURE_2D, framebuffer.sample_color);
	_canvas_select_read_buffer();
	glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, x, y, w, h);
	canvas_texscreen_used = true;
	glActiveTexture(GL_TEXTURE0);
}

RasterizerGLES2::Shader *RasterizerGLES2::_canvas_bind_material(CanvasItemMaterial *p_material) {
	_canvas_batch_flush();
	Shader *shader = nullptr;
	if (p_material && p_material->shader.is_valid()) {
		shader = shader_owner.get(p_material->shader);
		if (shader && !shader->valid)
			shader = nullptr;
	}
	if (shader) {
		canvas_shader->set_custom_shader(shader->custom_code_id);
		_canvas_item_setup_shader_params(p_material, shader);
	} else {
		canvas_shader->set_custom_shader(0);
		canvas_shader->bind();
		uses_texpixel_size = false;
	}
	canvas_shader->set_uniform(CanvasShaderGLES2::PROJECTION_MATRIX, canvas_transform);
	canvas_last_material = p_material;
	return shader;
}
