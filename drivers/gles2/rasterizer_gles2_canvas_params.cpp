/*************************************************************************/
/*  rasterizer_gles2_canvas_params.cpp                                   */
/*************************************************************************/
// What a canvas item's custom program needs besides its geometry: the
// built-in values its code asked for (the screen behind it, the screen UV
// scale, the texel size of the drawn texture) and its material's uniform
// values and the time.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#include "servers/visual/rasterizer_canvas_records.h"

#include <math.h>

namespace {

// Time seen by canvas programs wraps here, so that a float keeps its
// precision however long the program runs.
const double GLES2_CANVAS_PARAMS_TIME_WRAP = 300.0;

} // namespace

void RasterizerGLES2::_canvas_item_setup_shader_params(CanvasItemMaterial *material, Shader *shader) {
	if (canvas_shader->bind())
		rebind_texpixel_size = true;

	if (material->shader_version != shader->version)
		material->shader_version = shader->version;

	if (shader->has_texscreen && framebuffer.active) {
		// The viewport's lower-left corner in the bound framebuffer's rows.
		int x, y;
		_canvas_gl_corner(Rect2(0, 0, viewport.width, viewport.height), x, y);
		float fw = framebuffer.width;
		float fh = framebuffer.height;

		canvas_shader->set_uniform(CanvasShaderGLES2::TEXSCREEN_SCREEN_MULT, Vector2(viewport.width / fw, viewport.height / fh));
		canvas_shader->set_uniform(CanvasShaderGLES2::TEXSCREEN_SCREEN_CLAMP, Color(x / fw, y / fh, (x + viewport.width) / fw, (y + viewport.height) / fh));
		canvas_shader->set_uniform(CanvasShaderGLES2::TEXSCREEN_TEX, max_texture_units - 1);
		glActiveTexture(GL_TEXTURE0 + max_texture_units - 1);
		glBindTexture(GL_TEXTURE_2D, framebuffer.sample_color);
		if (framebuffer.scale == 1 && !canvas_texscreen_used) {
			// Once per layer: later readers see the screen as it was before
			// the first of them.
			_canvas_select_read_buffer();
			glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, x, y, viewport.width, viewport.height);
			canvas_texscreen_used = true;
		}
		glActiveTexture(GL_TEXTURE0);
	}

	if (shader->has_screen_uv)
		canvas_shader->set_uniform(CanvasShaderGLES2::SCREEN_UV_MULT, Vector2(float(1.0 / viewport.width), float(1.0 / viewport.height)));

	uses_texpixel_size = shader->uses_texpixel_size;
}

void RasterizerGLES2::_canvas_item_setup_shader_uniforms(CanvasItemMaterial *material, Shader *shader) {
	int tex_id = 1;
	int idx = 0;

	// The map's order is the order the custom uniforms were given to the
	// program, so idx names the same uniform there.
	for (Map<StringName, ShaderLanguage::Uniform>::Element *E = shader->uniforms.front(); E; E = E->next(), idx++) {
		Map<StringName, Variant>::Element *F = material->shader_param.find(E->key());

		if (E->get().type == ShaderLanguage::TYPE_TEXTURE || E->get().type == ShaderLanguage::TYPE_CUBEMAP) {
			RID rid;
			if (F)
				rid = F->get();
			if (!rid.is_valid()) {
				Map<StringName, RID>::Element *D = shader->default_textures.find(E->key());
				if (D)
					rid = D->get();
			}
			if (!rid.is_valid())
				continue;

			int location = canvas_shader->get_custom_uniform_location(idx);
			glActiveTexture(GL_TEXTURE0 + tex_id);
			Texture *t = texture_owner.get(rid);
			if (t)
				glBindTexture(t->target, t->tex_id);
			else
				glBindTexture(GL_TEXTURE_2D, white_tex);
			glUniform1i(location, tex_id);
			tex_id++;
		} else {
			canvas_shader->set_custom_uniform(idx, F ? F->get() : E->get().default_value);
		}
	}

	if (tex_id > 1)
		glActiveTexture(GL_TEXTURE0);

	if (shader->uses_time) {
		canvas_shader->set_uniform(CanvasShaderGLES2::TIME, float(::fmod(last_time, GLES2_CANVAS_PARAMS_TIME_WRAP)));
		// A picture that changes with time must keep being drawn.
		draw_next_frame = true;
	}
}
