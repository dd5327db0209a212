/*************************************************************************/
/*  rasterizer_gles2_canvas_batch.cpp                                    */
/*************************************************************************/
// Canvas batching: consecutive canvas items whose rectangles and style
// boxes need the same GL state (texture, program, blend mode, clip, canvas
// modulate) are gathered into one vertex array and drawn by one indexed
// call, instead of one call (and two matrix uploads) per quad.
//
// The pixels must stay those of the item-by-item path. An item that is
// only moved has its corners moved here: the program would add the same
// two floats with one rounding (the matrix's other terms are exact ones
// and zeros), so the plain program draws them with an identity modelview.
// Any other item's vertices carry its matrix, and the batch variant of the
// program applies it with the same arithmetic as the modelview uniform.
// Corners, texture coordinates and colours come from the helpers the other
// path uses; and each quad's two triangles list their corners as the other
// path's fan does, so that even the interpolation starts from the same
// corner.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#include "servers/visual/rasterizer_canvas_item.h"
#include "servers/visual/rasterizer_canvas_records.h"

namespace {

// Quads one draw may hold: their corners stay within 16-bit indices.
const int GLES2_CANVAS_BATCH_MAX_QUADS = 65536 / 4;

// Corners of one quad's two triangles: those of the fan 0-1-2-3, each
// listed from corner 0 as the fan gives them. Another order moves the
// colour and texture coordinates of some pixels by one step of 1/255.
const uint16_t GLES2_CANVAS_BATCH_QUAD_INDICES[6] = { 0, 1, 2, 0, 2, 3 };

} // namespace

bool RasterizerGLES2::_canvas_batch_takes(CanvasItem *p_item, CanvasItemMaterial *p_material, bool p_unshaded, CanvasLight *p_light, int p_z) {
	if (!canvas_batching || p_item->vp_render)
		return false;
	if (p_material && p_material->shader.is_valid()) {
		// A custom program has its own vertex code and uniforms.
		Shader *shader = shader_owner.get(p_material->shader);
		if (shader && shader->valid)
			return false;
	}

	int cc = p_item->commands.size();
	CanvasItem::Command *const *commands = p_item->commands.ptr();
	for (int i = 0; i < cc; i++) {
		switch (commands[i]->type) {
			case CanvasItem::Command::TYPE_RECT:
				break;
			case CanvasItem::Command::TYPE_STYLE:
				// Without a texture the other path reports it.
				if (!_canvas_batch_texture(static_cast<CanvasItem::CommandStyle *>(commands[i])->texture))
					return false;
				break;
			default:
				return false;
		}
	}

	// An item that a light reaches is drawn again right after its unlit
	// pass: that order only the item-by-item path keeps.
	if (p_light && !p_unshaded && p_item->blend_mode == VisualServer::MATERIAL_BLEND_MODE_MIX) {
		for (CanvasLight *light = p_light; light; light = light->next_ptr) {
			if (!(p_item->light_mask & light->item_mask))
				continue;
			if (p_z < light->z_min || p_z > light->z_max)
				continue;
			if (!p_item->global_rect_cache.intersects_transformed(light->xform_cache, light->rect_cache))
				continue;
			return false;
		}
	}
	return true;
}

RasterizerGLES2::Texture *RasterizerGLES2::_canvas_batch_texture(const RID &p_texture) {
	if (p_texture == canvas_batch_lookup_rid)
		return canvas_batch_lookup_texture;
	canvas_batch_lookup_rid = p_texture;
	canvas_batch_lookup_texture = p_texture.is_valid() ? texture_owner.get(p_texture) : nullptr;
	return canvas_batch_lookup_texture;
}

void RasterizerGLES2::_canvas_batch_use_texture(const RID &p_texture, bool p_matrices) {
	// What gets bound: an unknown texture binds white, like an empty RID.
	RID bound = _canvas_batch_texture(p_texture) ? p_texture : RID();
	if (canvas_batch_quads > 0 && (bound != canvas_batch_bound || p_matrices != canvas_batch_matrices))
		_canvas_batch_flush();
	if (canvas_batch_quads == 0) {
		canvas_batch_bound = bound;
		canvas_batch_matrices = p_matrices;
	}
}

void RasterizerGLES2::_canvas_batch_quad(const Matrix32 &p_xform, const Vector2 *p_corners, const Vector2 *p_uvs, const Color &p_color) {
	if (canvas_batch_quads == GLES2_CANVAS_BATCH_MAX_QUADS) {
		RID bound = canvas_batch_bound;
		bool matrices = canvas_batch_matrices;
		_canvas_batch_flush();
		canvas_batch_bound = bound;
		canvas_batch_matrices = matrices;
	}
	const float dx = canvas_batch_matrices ? 0.0f : (float)p_xform.elements[2].x;
	const float dy = canvas_batch_matrices ? 0.0f : (float)p_xform.elements[2].y;
	for (int i = 0; i < 4; i++) {
		CanvasBatchVertex v;
		v.pos[0] = canvas_batch_matrices ? p_corners[i].x : p_corners[i].x + dx;
		v.pos[1] = canvas_batch_matrices ? p_corners[i].y : p_corners[i].y + dy;
		v.uv[0] = p_uvs ? p_uvs[i].x : 0.0f;
		v.uv[1] = p_uvs ? p_uvs[i].y : 0.0f;
		v.color[0] = p_color.r;
		v.color[1] = p_color.g;
		v.color[2] = p_color.b;
		v.color[3] = p_color.a;
		v.axes[0] = (float)p_xform.elements[0].x;
		v.axes[1] = (float)p_xform.elements[0].y;
		v.axes[2] = (float)p_xform.elements[1].x;
		v.axes[3] = (float)p_xform.elements[1].y;
		v.origin[0] = (float)p_xform.elements[2].x;
		v.origin[1] = (float)p_xform.elements[2].y;
		canvas_batch_vertices.push_back(v);
	}
	canvas_batch_quads++;
}

void RasterizerGLES2::_canvas_batch_add(CanvasItem *p_item, bool p_unshaded) {
	int cc = p_item->commands.size();
	CanvasItem::Command *const *commands = p_item->commands.ptr();
	const Matrix32 &xform = p_item->final_transform;
	const bool matrices = !(xform.elements[0] == Vector2(1, 0) && xform.elements[1] == Vector2(0, 1));

	for (int i = 0; i < cc; i++) {
		CanvasItem::Command *c = commands[i];
		if (c->type == CanvasItem::Command::TYPE_RECT) {
			CanvasItem::CommandRect *rect = static_cast<CanvasItem::CommandRect *>(c);
			_canvas_batch_use_texture(rect->texture, matrices);
			canvas_batch_unshaded = p_unshaded;
			Color m = rect->modulate;
			m.a *= canvas_opacity;
			Vector2 corners[4];
			_canvas_quad_corners(rect->rect, corners);
			Texture *texture = _canvas_batch_texture(rect->texture);
			if (!texture) {
				_canvas_batch_quad(xform, corners, nullptr, m);
				continue;
			}
			Rect2 region;
			Size2 tex_size;
			_canvas_rect_region(rect->rect, rect->flags, rect->source, texture, region, tex_size);
			Vector2 uvs[4];
			_canvas_quad_texcoords(region, tex_size, rect->flags & CANVAS_RECT_FLIP_H, rect->flags & CANVAS_RECT_FLIP_V, rect->flags & CANVAS_RECT_TRANSPOSE, uvs);
			_canvas_batch_quad(xform, corners, uvs, m);
		} else {
			CanvasItem::CommandStyle *style = static_cast<CanvasItem::CommandStyle *>(c);
			_canvas_batch_use_texture(style->texture, matrices);
			canvas_batch_unshaded = p_unshaded;
			Color m = style->color;
			m.a *= canvas_opacity;
			Texture *texture = _canvas_batch_texture(style->texture);
			Size2 tex_size(texture->width, texture->height);
			Rect2 rects[9], sources[9];
			int patches = _canvas_style_box_patches(style->rect, tex_size, style->margin, style->draw_center != 0, rects, sources);
			for (int j = 0; j < patches; j++) {
				Vector2 corners[4], uvs[4];
				_canvas_quad_corners(rects[j], corners);
				_canvas_quad_texcoords(sources[j], tex_size, false, false, false, uvs);
				_canvas_batch_quad(xform, corners, uvs, m);
			}
		}
	}
}

void RasterizerGLES2::_canvas_batch_flush() {
	if (canvas_batch_quads == 0)
		return;

	_bind_canvas_texture(canvas_batch_bound);
	if (canvas_batch_matrices) {
		canvas_shader->set_conditional(CanvasShaderGLES2::USE_BATCH, true);
		canvas_shader->bind();
		// This variant keeps its own uniform values: send what the
		// item-by-item variant holds now.
		canvas_shader->set_uniform(CanvasShaderGLES2::PROJECTION_MATRIX, canvas_transform);
		canvas_shader->set_uniform(CanvasShaderGLES2::TEXTURE, 0);
		if (canvas_use_modulate)
			canvas_shader->set_uniform(CanvasShaderGLES2::MODULATE, canvas_batch_unshaded ? Color(1, 1, 1, 1) : canvas_modulate);
	} else {
		// Moved already; every item drawn by itself sends its own matrix.
		canvas_shader->set_uniform(CanvasShaderGLES2::MODELVIEW_MATRIX, Matrix32());
	}
	canvas_shader->set_uniform(CanvasShaderGLES2::EXTRA_MATRIX, Matrix32());

	if (canvas_batch_indices.size() < size_t(GLES2_CANVAS_BATCH_MAX_QUADS * 6)) {
		canvas_batch_indices.resize(GLES2_CANVAS_BATCH_MAX_QUADS * 6);
		for (int q = 0; q < GLES2_CANVAS_BATCH_MAX_QUADS; q++)
			for (int k = 0; k < 6; k++)
				canvas_batch_indices[q * 6 + k] = uint16_t(q * 4 + GLES2_CANVAS_BATCH_QUAD_INDICES[k]);
	}

	const CanvasBatchVertex *v = canvas_batch_vertices.data();
	const GLsizei stride = sizeof(CanvasBatchVertex);
	glVertexAttribPointer(VisualServer::ARRAY_VERTEX, 2, GL_FLOAT, GL_FALSE, stride, v->pos);
	glVertexAttribPointer(VisualServer::ARRAY_COLOR, 4, GL_FLOAT, GL_FALSE, stride, v->color);
	glVertexAttribPointer(VisualServer::ARRAY_TEX_UV, 2, GL_FLOAT, GL_FALSE, stride, v->uv);
	glVertexAttribPointer(CANVAS_BATCH_AXES_ATTRIB, 4, GL_FLOAT, GL_FALSE, stride, v->axes);
	glVertexAttribPointer(CANVAS_BATCH_ORIGIN_ATTRIB, 2, GL_FLOAT, GL_FALSE, stride, v->origin);
	const int attribs[5] = { VisualServer::ARRAY_VERTEX, VisualServer::ARRAY_COLOR, VisualServer::ARRAY_TEX_UV, CANVAS_BATCH_AXES_ATTRIB, CANVAS_BATCH_ORIGIN_ATTRIB };
	const int used = canvas_batch_matrices ? 5 : 3;
	for (int a = 0; a < used; a++)
		glEnableVertexAttribArray(attribs[a]);
	glDrawElements(GL_TRIANGLES, canvas_batch_quads * 6, GL_UNSIGNED_SHORT, canvas_batch_indices.data());
	_rinfo.ci_draw_commands++;
	// The arrays point into memory the next batch reuses; the other paths
	// enable what they draw from.
	for (int a = 0; a < used; a++)
		glDisableVertexAttribArray(attribs[a]);

	canvas_batch_vertices.clear();
	canvas_batch_quads = 0;
	canvas_batch_bound = RID();

	if (canvas_batch_matrices) {
		canvas_shader->set_conditional(CanvasShaderGLES2::USE_BATCH, false);
		canvas_shader->bind();
	}
}
