/*************************************************************************/
/*  rasterizer_gles2_debug.cpp                                           */
/*************************************************************************/
// Debug overlays of the 3D path: rows of small tiles drawn over the viewport
// with the canvas program, showing the luminance chain of HDR, the shadow
// maps in use and the sampled-light textures as they are stored.
//
// Each tile's corner is placed twice, once by the model-view translation and
// once by the quad's own corners, so tiles sit at twice their offset: the
// luminance rows advance the offset by half a tile to sit edge to edge, the
// shadow rows by a whole tile and leave a tile-wide gap.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "drivers/gles2/shaders/canvas_shader_gles2.h"

namespace {

// Edge of a tile in canvas units.
const float GLES2_DEBUG_TILE = 128.0f;

// Moves the offset on by p_step and starts a new row when the next tile
// would pass the right edge of the viewport.
void gles2_debug_advance(Vector2 &r_ofs, float p_step, float p_viewport_width) {
	r_ofs.x += p_step;
	if (r_ofs.x + GLES2_DEBUG_TILE > p_viewport_width) {
		r_ofs.x = 0;
		r_ofs.y += GLES2_DEBUG_TILE;
	}
}

} // namespace

void RasterizerGLES2::_debug_draw_shadow(GLuint tex, const Rect2 &p_rect) {
	Matrix32 modelview;
	modelview.translate(p_rect.pos);
	canvas_shader->set_uniform(CanvasShaderGLES2::MODELVIEW_MATRIX, modelview);
	glBindTexture(GL_TEXTURE_2D, tex);

	const Vector3 coords[4] = {
		Vector3(p_rect.pos.x, p_rect.pos.y, 0),
		Vector3(p_rect.pos.x + p_rect.size.x, p_rect.pos.y, 0),
		Vector3(p_rect.pos.x + p_rect.size.x, p_rect.pos.y + p_rect.size.y, 0),
		Vector3(p_rect.pos.x, p_rect.pos.y + p_rect.size.y, 0),
	};
	const Vector3 texcoords[4] = {
		Vector3(0, 0, 0),
		Vector3(1, 0, 0),
		Vector3(1, 1, 0),
		Vector3(0, 1, 0),
	};
	_draw_primitive(4, coords, nullptr, nullptr, texcoords, nullptr, 1);
}

void RasterizerGLES2::_debug_draw_shadows_type(Vector<ShadowBuffer> &p_shadows, Vector2 &ofs) {
	const Size2 tile(GLES2_DEBUG_TILE, GLES2_DEBUG_TILE);
	for (int i = 0; i < p_shadows.size(); i++) {
		// Free buffers hold whatever their last owner left: not shown.
		if (!p_shadows[i].owner)
			continue;
		_debug_draw_shadow(p_shadows[i].depth, Rect2(ofs, tile));
		gles2_debug_advance(ofs, GLES2_DEBUG_TILE, viewport.width);
	}

	if (shadow_filter == SHADOW_FILTER_ESM) {
		_debug_draw_shadow(blur_shadow_buffer.depth, Rect2(ofs, tile));
		gles2_debug_advance(ofs, GLES2_DEBUG_TILE, viewport.width);
	}
}

void RasterizerGLES2::_debug_shadows() {
	// The overlay shows the blur map even before any light was lent one.
	_shadow_make_maps();
	canvas_begin();
	glDisable(GL_BLEND);
	Vector2 ofs;
	_debug_draw_shadows_type(near_shadow_buffers, ofs);
}

void RasterizerGLES2::_debug_luminances() {
	canvas_shader->set_conditional(CanvasShaderGLES2::DEBUG_ENCODED_32, !use_fp16_fb);
	canvas_begin();
	glDisable(GL_BLEND);
	canvas_shader->bind();

	const Size2 tile(GLES2_DEBUG_TILE, GLES2_DEBUG_TILE);
	const int levels = framebuffer.luminance.size();
	Vector2 ofs;
	for (int i = 0; i <= levels; i++) {
		GLuint tex;
		if (i == levels) {
			// The viewport's adapted luminance follows the chain.
			if (!current_vd)
				break;
			tex = current_vd->lum_color;
		} else {
			tex = framebuffer.luminance[i].color;
		}
		_debug_draw_shadow(tex, Rect2(ofs, tile));
		gles2_debug_advance(ofs, GLES2_DEBUG_TILE / 2, viewport.width);
	}

	canvas_shader->set_conditional(CanvasShaderGLES2::DEBUG_ENCODED_32, false);
}

void RasterizerGLES2::_debug_samplers() {
	canvas_shader->set_conditional(CanvasShaderGLES2::DEBUG_ENCODED_32, false);
	canvas_begin();
	glDisable(GL_BLEND);
	_set_color_attrib(Color(1, 1, 1, 1));
	canvas_shader->bind();

	const Size2 tile(GLES2_DEBUG_TILE, GLES2_DEBUG_TILE);
	List<RID> samplers;
	sampled_light_owner.get_owned_list(&samplers);
	Vector2 ofs;
	for (List<RID>::Element *E = samplers.front(); E; E = E->next()) {
		const SampledLight *sl = sampled_light_owner.get(E->get());
		_debug_draw_shadow(sl->texture, Rect2(ofs, tile));
		gles2_debug_advance(ofs, GLES2_DEBUG_TILE / 2, viewport.width);
	}
}
