/*************************************************************************/
/*  rasterizer_gles2_canvas.cpp                                          */
/*************************************************************************/
// The 2D drawing path of the OpenGL driver: the fixed GL state a canvas
// layer starts from, its small state switches (opacity, blend mode, clip,
// transforms), and the primitives it draws (lines, textured rectangles,
// nine-patch boxes, points to quads, triangle lists).
//
// These draw at once from client memory through the canvas program; the
// item list gathers rectangles and style boxes of consecutive items into
// batches instead (rasterizer_gles2_canvas_batch.cpp), from the same quad
// helpers. The texture on unit 0 is cached in canvas_tex, so consecutive
// draws with one texture bind it once.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "drivers/gles2/shaders/canvas_shader_gles2.h"

namespace {

// GL primitive per point count (0 has none).
const GLenum GLES2_CANVAS_PRIM[5] = { 0, GL_POINTS, GL_LINES, GL_TRIANGLES, GL_TRIANGLE_FAN };

} // namespace

// ============================================================================
// Canvas state
// ============================================================================

void RasterizerGLES2::canvas_begin() {
	if (using_canvas_bg) {
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.fbo);
		// The scene buffer's alpha carries the glow amount: keep it.
		glColorMask(true, true, true, false);
	}

	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_POINT_SPRITE);
	glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
	glEnable(GL_BLEND);

	glBlendEquation(GL_FUNC_ADD);
	if (current_rt && current_rt_transparent)
		glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	else
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

	glLineWidth(1.0);

	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	for (int i = 0; i < VisualServer::ARRAY_MAX; i++)
		glDisableVertexAttribArray(i);

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, white_tex);
	canvas_tex = RID();

	canvas_shader->unbind();
	canvas_shader->set_custom_shader(0);
	canvas_shader->set_conditional(CanvasShaderGLES2::USE_MODULATE, false);
	canvas_shader->bind();
	canvas_shader->set_uniform(CanvasShaderGLES2::TEXTURE, 0);

	canvas_use_modulate = false;
	_set_color_attrib(Color(1, 1, 1, 1));

	Transform canvas_transform_new;
	canvas_transform_new.translate(-(viewport.width / 2.0f), -(viewport.height / 2.0f), 0.0f);
	float csy = (current_rt && current_rt_vflip) ? -1.0f : 1.0f;
	canvas_transform_new.scale(Vector3(2.0f / viewport.width, csy * -2.0f / viewport.height, 1.0f));
	canvas_transform = canvas_transform_new;
	canvas_shader->set_uniform(CanvasShaderGLES2::PROJECTION_MATRIX, canvas_transform);
	canvas_shader->set_uniform(CanvasShaderGLES2::MODELVIEW_MATRIX, Matrix32());
	canvas_shader->set_uniform(CanvasShaderGLES2::EXTRA_MATRIX, Matrix32());

	canvas_opacity = 1.0f;
	canvas_blend_mode = VisualServer::MATERIAL_BLEND_MODE_MIX;
	canvas_texscreen_used = false;
	uses_texpixel_size = false;
	canvas_last_material = nullptr;
}

void RasterizerGLES2::canvas_disable_blending() {
	glDisable(GL_BLEND);
}

void RasterizerGLES2::canvas_set_opacity(float p_opacity) {
	canvas_opacity = p_opacity;
}

void RasterizerGLES2::_canvas_apply_blend_mode(VisualServer::MaterialBlendMode p_mode) {
	switch (p_mode) {
		case VisualServer::MATERIAL_BLEND_MODE_MIX:
			glBlendEquation(GL_FUNC_ADD);
			if (current_rt && current_rt_transparent)
				glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
			else
				glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
			break;
		case VisualServer::MATERIAL_BLEND_MODE_ADD:
			glBlendEquation(GL_FUNC_ADD);
			glBlendFunc(GL_SRC_ALPHA, GL_ONE);
			break;
		case VisualServer::MATERIAL_BLEND_MODE_SUB:
			glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
			glBlendFunc(GL_SRC_ALPHA, GL_ONE);
			break;
		case VisualServer::MATERIAL_BLEND_MODE_MUL:
			glBlendEquation(GL_FUNC_ADD);
			glBlendFunc(GL_DST_COLOR, GL_ZERO);
			break;
		case VisualServer::MATERIAL_BLEND_MODE_PREMULT_ALPHA:
			glBlendEquation(GL_FUNC_ADD);
			glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
			break;
		default:
			break; // recorded by the caller, nothing for GL
	}
	canvas_blend_mode = p_mode;
}

void RasterizerGLES2::canvas_set_blend_mode(VisualServer::MaterialBlendMode p_mode) {
	if (p_mode == canvas_blend_mode)
		return;
	_canvas_apply_blend_mode(p_mode);
}

void RasterizerGLES2::canvas_begin_rect(const Matrix32 &p_transform) {
	canvas_shader->set_uniform(CanvasShaderGLES2::MODELVIEW_MATRIX, p_transform);
	canvas_shader->set_uniform(CanvasShaderGLES2::EXTRA_MATRIX, Matrix32());
}

void RasterizerGLES2::_canvas_set_scissor(const Rect2 &p_rect) {
	int y;
	if (current_rt && current_rt_vflip) {
		// The canvas top lies on the target's row 0 here, so its rows count
		// the same way as GL's: flipping would clip the mirrored pixels.
		y = int(p_rect.pos.y);
	} else if (current_rt) {
		y = int(float(viewport.height) - (p_rect.pos.y + p_rect.size.y));
	} else {
		y = int(window_size.y - (p_rect.pos.y + p_rect.size.y));
	}
	glEnable(GL_SCISSOR_TEST);
	glScissor(int(p_rect.pos.x), y, int(p_rect.size.x), int(p_rect.size.y));
}

void RasterizerGLES2::_canvas_gl_corner(const Rect2 &p_rect, int &r_x, int &r_y) const {
	if (current_rt && current_rt_vflip) {
		r_x = int(p_rect.pos.x);
		r_y = int(p_rect.pos.y);
	} else if (current_rt || using_canvas_bg) {
		r_x = int(p_rect.pos.x);
		r_y = int(float(viewport.height) - (p_rect.pos.y + p_rect.size.y));
	} else {
		r_x = int(float(viewport.x) + p_rect.pos.x);
		r_y = int(window_size.height - (float(viewport.y) + p_rect.pos.y + p_rect.size.y));
	}
}

void RasterizerGLES2::_canvas_select_read_buffer() const {
	// The window's framebuffer has no colour attachments to name.
	const bool own_fbo = current_rt || using_canvas_bg || base_framebuffer != 0;
	glReadBuffer(own_fbo ? GL_COLOR_ATTACHMENT0 : GL_BACK);
}

void RasterizerGLES2::canvas_set_clip(bool p_clip, const Rect2 &p_rect) {
	if (p_clip)
		_canvas_set_scissor(p_rect);
	else
		glDisable(GL_SCISSOR_TEST);
}

void RasterizerGLES2::canvas_end_rect() {
}

void RasterizerGLES2::canvas_set_transform(const Matrix32 &p_transform) {
	canvas_shader->set_uniform(CanvasShaderGLES2::EXTRA_MATRIX, p_transform);
}

// ============================================================================
// Helpers
// ============================================================================

void RasterizerGLES2::_set_color_attrib(const Color &p_color) {
	GLfloat c[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
	glVertexAttrib4fv(VisualServer::ARRAY_COLOR, c);
}

RasterizerGLES2::Texture *RasterizerGLES2::_bind_canvas_texture(const RID &p_texture) {
	if (p_texture == canvas_tex && !rebind_texpixel_size) {
		if (!canvas_tex.is_valid())
			return nullptr;
		Texture *texture = texture_owner.get(canvas_tex);
		// Still bound from an earlier draw, yet used again now: a render
		// target behind it must count as drawn in this frame too.
		if (texture && texture->render_target)
			texture->render_target->last_pass = frame;
		return texture;
	}
	rebind_texpixel_size = false;

	if (p_texture.is_valid()) {
		Texture *texture = texture_owner.get(p_texture);
		if (!texture) {
			canvas_tex = RID();
			glBindTexture(GL_TEXTURE_2D, white_tex);
			return nullptr;
		}
		if (texture->render_target)
			texture->render_target->last_pass = frame;
		glBindTexture(GL_TEXTURE_2D, texture->tex_id);
		canvas_tex = p_texture;
		if (uses_texpixel_size && texture->width > 0 && texture->height > 0)
			canvas_shader->set_uniform(CanvasShaderGLES2::TEXPIXEL_SIZE, Vector2(float(1.0 / texture->width), float(1.0 / texture->height)));
		return texture;
	}

	glBindTexture(GL_TEXTURE_2D, white_tex);
	canvas_tex = RID();
	return nullptr;
}

void RasterizerGLES2::_draw_gui_primitive(int p_points, const Vector2 *p_vertices, const Color *p_colors, const Vector2 *p_uvs) {
	ERR_FAIL_COND(p_points <1 || p_points>4);
	glVertexAttribPointer(VisualServer::ARRAY_VERTEX, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), p_vertices);
	glEnableVertexAttribArray(VisualServer::ARRAY_VERTEX);
	if (p_colors) {
		glVertexAttribPointer(VisualServer::ARRAY_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(Color), p_colors);
		glEnableVertexAttribArray(VisualServer::ARRAY_COLOR);
	} else {
		glDisableVertexAttribArray(VisualServer::ARRAY_COLOR);
	}
	if (p_uvs) {
		glVertexAttribPointer(VisualServer::ARRAY_TEX_UV, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), p_uvs);
		glEnableVertexAttribArray(VisualServer::ARRAY_TEX_UV);
	} else {
		glDisableVertexAttribArray(VisualServer::ARRAY_TEX_UV);
	}
	glDrawArrays(GLES2_CANVAS_PRIM[p_points], 0, p_points);
	_rinfo.ci_draw_commands++;
}

void RasterizerGLES2::_draw_gui_primitive2(int p_points, const Vector2 *p_vertices, const Color *p_colors, const Vector2 *p_uvs, const Vector2 *p_uvs2) {
	ERR_FAIL_COND(p_points <1 || p_points>4);
	if (p_uvs2) {
		glVertexAttribPointer(VisualServer::ARRAY_TEX_UV2, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), p_uvs2);
		glEnableVertexAttribArray(VisualServer::ARRAY_TEX_UV2);
	} else {
		glDisableVertexAttribArray(VisualServer::ARRAY_TEX_UV2);
	}
	_draw_gui_primitive(p_points, p_vertices, p_colors, p_uvs);
}

void RasterizerGLES2::_canvas_quad_corners(const Rect2 &p_rect, Vector2 r_corners[4]) {
	r_corners[0] = Vector2(p_rect.pos.x, p_rect.pos.y);
	r_corners[1] = Vector2(p_rect.pos.x + p_rect.size.width, p_rect.pos.y);
	r_corners[2] = Vector2(p_rect.pos.x + p_rect.size.width, p_rect.pos.y + p_rect.size.height);
	r_corners[3] = Vector2(p_rect.pos.x, p_rect.pos.y + p_rect.size.height);
}

void RasterizerGLES2::_canvas_quad_texcoords(const Rect2 &p_src_region, const Size2 &p_tex_size, bool p_h_flip, bool p_v_flip, bool p_transpose, Vector2 r_uvs[4]) {
	r_uvs[0] = Vector2(p_src_region.pos.x / p_tex_size.width, p_src_region.pos.y / p_tex_size.height);
	r_uvs[1] = Vector2((p_src_region.pos.x + p_src_region.size.width) / p_tex_size.width, p_src_region.pos.y / p_tex_size.height);
	r_uvs[2] = Vector2((p_src_region.pos.x + p_src_region.size.width) / p_tex_size.width, (p_src_region.pos.y + p_src_region.size.height) / p_tex_size.height);
	r_uvs[3] = Vector2(p_src_region.pos.x / p_tex_size.width, (p_src_region.pos.y + p_src_region.size.height) / p_tex_size.height);
	if (p_transpose)
		SWAP(r_uvs[1], r_uvs[3]);
	if (p_h_flip) {
		SWAP(r_uvs[0], r_uvs[1]);
		SWAP(r_uvs[2], r_uvs[3]);
	}
	if (p_v_flip) {
		SWAP(r_uvs[1], r_uvs[2]);
		SWAP(r_uvs[0], r_uvs[3]);
	}
}

void RasterizerGLES2::_canvas_rect_region(const Rect2 &p_rect, int p_flags, const Rect2 &p_source, const Texture *p_texture, Rect2 &r_region, Size2 &r_tex_size) {
	r_tex_size = Size2(p_texture->width, p_texture->height);
	if (p_flags & CANVAS_RECT_REGION) {
		r_region = p_source;
	} else if (p_flags & CANVAS_RECT_TILE) {
		// A tiled rectangle shows the texture at its own size, once per
		// texture size it covers: the coordinates run past 1 and the
		// texture's repeat wraps them.
		r_region = Rect2(Point2(), p_rect.size);
	} else {
		r_region = Rect2(0, 0, p_texture->width, p_texture->height);
		r_tex_size = r_region.size;
	}
}

int RasterizerGLES2::_canvas_style_box_patches(const Rect2 &p_rect, const Size2 &p_tex_size, const float *p_margin, bool p_draw_center, Rect2 r_rects[9], Rect2 r_sources[9]) {
	float l = p_margin[MARGIN_LEFT];
	float t = p_margin[MARGIN_TOP];
	float r = p_margin[MARGIN_RIGHT];
	float b = p_margin[MARGIN_BOTTOM];
	float tw = p_tex_size.width;
	float th = p_tex_size.height;
	const Rect2 &rc = p_rect;
	Rect2 rect_center(rc.pos.x + l, rc.pos.y + t, rc.size.width - l - r, rc.size.height - t - b);
	Rect2 src_center(l, t, tw - l - r, th - t - b);

	// Corners, then the top and bottom edges, the left and right edges.
	r_rects[0] = Rect2(rc.pos.x, rc.pos.y, l, t);
	r_sources[0] = Rect2(0, 0, l, t);
	r_rects[1] = Rect2(rc.pos.x + rc.size.width - r, rc.pos.y, r, t);
	r_sources[1] = Rect2(tw - r, 0, r, t);
	r_rects[2] = Rect2(rc.pos.x, rc.pos.y + rc.size.height - b, l, b);
	r_sources[2] = Rect2(0, th - b, l, b);
	r_rects[3] = Rect2(rc.pos.x + rc.size.width - r, rc.pos.y + rc.size.height - b, r, b);
	r_sources[3] = Rect2(tw - r, th - b, r, b);
	r_rects[4] = Rect2(rect_center.pos.x, rc.pos.y, rect_center.size.width, t);
	r_sources[4] = Rect2(l, 0, src_center.size.width, t);
	r_rects[5] = Rect2(rect_center.pos.x, rect_center.pos.y + rect_center.size.height, rect_center.size.width, b);
	r_sources[5] = Rect2(l, src_center.pos.y + src_center.size.height, src_center.size.width, b);
	r_rects[6] = Rect2(rc.pos.x, rect_center.pos.y, l, rect_center.size.height);
	r_sources[6] = Rect2(0, t, l, src_center.size.height);
	r_rects[7] = Rect2(rect_center.pos.x + rect_center.size.width, rect_center.pos.y, r, rect_center.size.height);
	r_sources[7] = Rect2(src_center.pos.x + src_center.size.width, t, r, src_center.size.height);
	if (!p_draw_center)
		return 8;
	r_rects[8] = rect_center;
	r_sources[8] = src_center;
	return 9;
}

void RasterizerGLES2::_draw_textured_quad(const Rect2 &p_rect, const Rect2 &p_src_region, const Size2 &p_tex_size, bool p_h_flip, bool p_v_flip, bool p_transpose) {
	Vector2 texcoords[4];
	_canvas_quad_texcoords(p_src_region, p_tex_size, p_h_flip, p_v_flip, p_transpose, texcoords);
	Vector2 coords[4];
	_canvas_quad_corners(p_rect, coords);
	_draw_gui_primitive(4, coords, nullptr, texcoords);
}

void RasterizerGLES2::_draw_quad(const Rect2 &p_rect) {
	Vector2 coords[4];
	_canvas_quad_corners(p_rect, coords);
	_draw_gui_primitive(4, coords, nullptr, nullptr);
}

void RasterizerGLES2::_draw_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Color *p_colors, const Vector3 *p_uvs, const Plane *p_tangents, int p_instanced) {
	(void)p_instanced;
	ERR_FAIL_COND(!p_vertices);
	ERR_FAIL_COND(p_points <1 || p_points>4);

	GLenum type;
	switch (p_points) {
		case 1: type = GL_POINTS; break;
		case 2: type = GL_LINES; break;
		default: type = GL_TRIANGLES; break; // a quad is two triangles
	}
	int count = p_points == 4 ? 6 : p_points;

	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

	// A quad's vertices 3..5 repeat 2, 3 and 0: triangles (0,1,2) and (2,3,0).
	auto source = [p_points](int i) { return i < 3 || p_points < 4 ? i : (i - 1) % 4; };

	float positions[6 * 3];
	for (int i = 0; i < count; i++) {
		const Vector3 &v = p_vertices[source(i)];
		positions[i * 3 + 0] = v.x;
		positions[i * 3 + 1] = v.y;
		positions[i * 3 + 2] = v.z;
	}
	glVertexAttribPointer(VisualServer::ARRAY_VERTEX, 3, GL_FLOAT, GL_FALSE, 0, positions);
	glEnableVertexAttribArray(VisualServer::ARRAY_VERTEX);

	float normals[6 * 3];
	if (p_normals) {
		for (int i = 0; i < count; i++) {
			const Vector3 &n = p_normals[source(i)];
			normals[i * 3 + 0] = n.x;
			normals[i * 3 + 1] = n.y;
			normals[i * 3 + 2] = n.z;
		}
		glVertexAttribPointer(VisualServer::ARRAY_NORMAL, 3, GL_FLOAT, GL_FALSE, 0, normals);
		glEnableVertexAttribArray(VisualServer::ARRAY_NORMAL);
	} else {
		glDisableVertexAttribArray(VisualServer::ARRAY_NORMAL);
	}

	float colors[6 * 4];
	if (p_colors) {
		for (int i = 0; i < count; i++) {
			const Color &c = p_colors[source(i)];
			colors[i * 4 + 0] = c.r;
			colors[i * 4 + 1] = c.g;
			colors[i * 4 + 2] = c.b;
			colors[i * 4 + 3] = c.a;
		}
		glVertexAttribPointer(VisualServer::ARRAY_COLOR, 4, GL_FLOAT, GL_FALSE, 0, colors);
		glEnableVertexAttribArray(VisualServer::ARRAY_COLOR);
	} else {
		glDisableVertexAttribArray(VisualServer::ARRAY_COLOR);
	}

	float tangents[6 * 4];
	if (p_tangents) {
		for (int i = 0; i < count; i++) {
			const Plane &t = p_tangents[source(i)];
			tangents[i * 4 + 0] = t.normal.x;
			tangents[i * 4 + 1] = t.normal.y;
			tangents[i * 4 + 2] = t.normal.z;
			tangents[i * 4 + 3] = t.d;
		}
		glVertexAttribPointer(VisualServer::ARRAY_TANGENT, 4, GL_FLOAT, GL_FALSE, 0, tangents);
		glEnableVertexAttribArray(VisualServer::ARRAY_TANGENT);
	} else {
		glDisableVertexAttribArray(VisualServer::ARRAY_TANGENT);
	}

	float uvs[6 * 3];
	if (p_uvs) {
		for (int i = 0; i < count; i++) {
			const Vector3 &u = p_uvs[source(i)];
			uvs[i * 3 + 0] = u.x;
			uvs[i * 3 + 1] = u.y;
			uvs[i * 3 + 2] = u.z;
		}
		glVertexAttribPointer(VisualServer::ARRAY_TEX_UV, 3, GL_FLOAT, GL_FALSE, 0, uvs);
		glEnableVertexAttribArray(VisualServer::ARRAY_TEX_UV);
	} else {
		glDisableVertexAttribArray(VisualServer::ARRAY_TEX_UV);
	}

	glDrawArrays(type, 0, count);
}

// ============================================================================
// Primitives
// ============================================================================

void RasterizerGLES2::canvas_draw_line(const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width) {
	_bind_canvas_texture(RID());
	Color c = p_color;
	c.a *= canvas_opacity;
	_set_color_attrib(c);
	glLineWidth(p_width);
	Vector3 verts[2] = { Vector3(p_from.x, p_from.y, 0), Vector3(p_to.x, p_to.y, 0) };
	_draw_primitive(2, verts, nullptr, nullptr, nullptr);
}

void RasterizerGLES2::canvas_draw_rect(const Rect2 &p_rect, int p_flags, const Rect2 &p_source, RID p_texture, const Color &p_modulate) {
	Color m = p_modulate;
	m.a *= canvas_opacity;
	_set_color_attrib(m);
	Texture *texture = _bind_canvas_texture(p_texture);
	if (!texture) {
		_draw_quad(p_rect);
		return;
	}
	Rect2 region;
	Size2 tex_size;
	_canvas_rect_region(p_rect, p_flags, p_source, texture, region, tex_size);
	_draw_textured_quad(p_rect, region, tex_size, p_flags & CANVAS_RECT_FLIP_H, p_flags & CANVAS_RECT_FLIP_V, p_flags & CANVAS_RECT_TRANSPOSE);
}

void RasterizerGLES2::canvas_draw_style_box(const Rect2 &p_rect, RID p_texture, const float *p_margin, bool p_draw_center, const Color &p_modulate) {
	Color m = p_modulate;
	m.a *= canvas_opacity;
	_set_color_attrib(m);
	Texture *texture = _bind_canvas_texture(p_texture);
	ERR_FAIL_COND(!texture);
	ERR_FAIL_COND(!p_margin);

	Size2 tex_size(texture->width, texture->height);
	Rect2 rects[9], sources[9];
	int patches = _canvas_style_box_patches(p_rect, tex_size, p_margin, p_draw_center, rects, sources);
	for (int i = 0; i < patches; i++)
		_draw_textured_quad(rects[i], sources[i], tex_size, false, false, false);
}

void RasterizerGLES2::canvas_draw_primitive(const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, float p_width) {
	(void)p_width;
	ERR_FAIL_COND(p_points.size()<1);
	// GL reads one entry per point from every array it is given.
	ERR_FAIL_COND(p_points.size() > 4);
	ERR_FAIL_COND(!p_uvs.empty() && p_uvs.size() != p_points.size());
	ERR_FAIL_COND(p_colors.size() > 1 && p_colors.size() != p_points.size());

	Color c(1, 1, 1, canvas_opacity);
	const Color *colors = nullptr;
	if (p_colors.size() == 1 && p_points.size() > 1)
		c = p_colors[0]; // one colour for all points, as given
	else if (!p_colors.empty())
		colors = p_colors.ptr();
	_set_color_attrib(c);
	_bind_canvas_texture(p_texture);
	_draw_gui_primitive(p_points.size(), p_points.ptr(), colors, p_uvs.empty() ? nullptr : p_uvs.ptr());
}

void RasterizerGLES2::canvas_draw_polygon(int p_vertex_count, const int *p_indices, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, const RID &p_texture, bool p_singlecolor) {
	bool do_colors = false;
	if (p_singlecolor && p_colors) {
		Color m = *p_colors;
		m.a *= canvas_opacity;
		_set_color_attrib(m);
	} else if (!p_colors) {
		_set_color_attrib(Color(1, 1, 1, canvas_opacity));
	} else {
		do_colors = true;
	}

	Texture *texture = _bind_canvas_texture(p_texture);
	if (p_vertex_count <= 0)
		return;
	ERR_FAIL_COND(!p_vertices);

	glVertexAttribPointer(VisualServer::ARRAY_VERTEX, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), p_vertices);
	glEnableVertexAttribArray(VisualServer::ARRAY_VERTEX);
	if (do_colors) {
		glVertexAttribPointer(VisualServer::ARRAY_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(Color), p_colors);
		glEnableVertexAttribArray(VisualServer::ARRAY_COLOR);
	} else {
		glDisableVertexAttribArray(VisualServer::ARRAY_COLOR);
	}
	if (texture && p_uvs) {
		glVertexAttribPointer(VisualServer::ARRAY_TEX_UV, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), p_uvs);
		glEnableVertexAttribArray(VisualServer::ARRAY_TEX_UV);
	} else {
		glDisableVertexAttribArray(VisualServer::ARRAY_TEX_UV);
	}

	if (p_indices)
		glDrawElements(GL_TRIANGLES, p_vertex_count, GL_UNSIGNED_INT, p_indices);
	else
		glDrawArrays(GL_TRIANGLES, 0, p_vertex_count);
}
