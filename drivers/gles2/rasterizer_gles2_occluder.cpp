/*************************************************************************/
/*  rasterizer_gles2_occluder.cpp                                        */
/*************************************************************************/
// 2D light occluders and the shadow buffers of 2D lights.
//
// An occluder's segments become walls that reach far above and below the
// canvas plane, so that a view looking along the plane from a light sees
// each wall in every column it covers. A light's shadow buffer is a texture
// 16 rows high: four bands, each the depth of the nearest wall over a
// 90-degree view from the light, which the light pass reads back by the
// direction of each pixel.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/math/camera_matrix.h"
#include "core/math/math_funcs.h"
#include "core/math/transform.h"
#include "core/os/memory.h"
#include "drivers/gles2/shaders/canvas_shadow_shader_gles2.h"
#include "servers/visual/rasterizer_canvas_records.h"

#include <math.h>

namespace {

// Half the height of an occluder wall: far beyond any near/far range a
// light's view is given, so no column sees past a wall's top or bottom.
const float GLES2_OCCLUDER_POLY_HEIGHT = 16384;
// Each segment is a quad of four vertices (three floats each) and six
// 16-bit indices.
const int GLES2_OCCLUDER_FLOATS_PER_POINT = 6;
const int GLES2_OCCLUDER_INDICES_PER_POINT = 3;
// The most points whose wall vertices 16-bit indices can number.
const int GLES2_OCCLUDER_MAX_POINTS = 65536 / 2;
// Rows of a 2D shadow buffer: four bands of four rows.
const int GLES2_OCCLUDER_SHADOW_HEIGHT = 16;
const int GLES2_OCCLUDER_SHADOW_PASSES = 4;

// The walls of an occluder's segments (points 2k and 2k+1): per segment four
// vertices (a, +h), (b, +h), (b, -h), (a, -h) and two triangles.
void gles2_occluder_build_walls(const DVector<Vector2> &p_lines, Vector<float> &r_vertices, Vector<uint16_t> &r_indices) {
	int lc = p_lines.size();
	r_vertices.resize(lc * GLES2_OCCLUDER_FLOATS_PER_POINT);
	r_indices.resize(lc * GLES2_OCCLUDER_INDICES_PER_POINT);
	DVector<Vector2>::Read r = p_lines.read();
	float *vw = r_vertices.ptr();
	uint16_t *iw = r_indices.ptr();
	const float h = GLES2_OCCLUDER_POLY_HEIGHT;
	for (int k = 0; k < lc / 2; k++) {
		const Vector2 &a = r[k * 2 + 0];
		const Vector2 &b = r[k * 2 + 1];
		const float quad[12] = { a.x, a.y, h, b.x, b.y, h, b.x, b.y, -h, a.x, a.y, -h };
		for (int j = 0; j < 12; j++)
			vw[k * 12 + j] = quad[j];
		const int idx[6] = { 0, 1, 2, 2, 3, 0 };
		for (int j = 0; j < 6; j++)
			iw[k * 6 + j] = uint16_t(k * 4 + idx[j]);
	}
}

// The view and frustum of one band: a square 90-degree view from the light
// along one axis of the plane, -z up.
CameraMatrix gles2_occluder_pass_projection(int p_pass, float p_near, float p_far) {
	const double fov = 90.0;
	const double aspect = 1.0;
	double ymax = p_near * ::tan(fov * Math_PI / 360.0);
	double ymin = -ymax;
	double xmin = ymin * aspect;
	double xmax = ymax * aspect;
	CameraMatrix projection;
	projection.set_frustum(xmin, xmax, ymin, ymax, p_near, p_far);

	Vector3 cam_target = Matrix3(Vector3(0, 0, p_pass * (Math_PI * 2.0 / GLES2_OCCLUDER_SHADOW_PASSES))).xform(Vector3(0, 1, 0));
	return projection * CameraMatrix(Transform().looking_at(cam_target, Vector3(0, 0, -1)).inverse());
}

} // namespace

RID RasterizerGLES2::canvas_light_occluder_create() {
	CanvasOccluder *occluder = memnew(CanvasOccluder);
	return canvas_occluder_owner.make_rid(occluder);
}

void RasterizerGLES2::canvas_light_occluder_set_polylines(RID p_occluder, const DVector<Vector2> &p_lines) {
	CanvasOccluder *co = canvas_occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!co);
	// 16-bit indices cannot reach the walls past this count: refused before
	// anything changes, rather than drawing walls of the wrong vertices.
	ERR_FAIL_COND(p_lines.size() > GLES2_OCCLUDER_MAX_POINTS);
	// A point without its partner would leave a wall of unwritten vertices
	// and indices in the buffers.
	ERR_FAIL_COND(p_lines.size() % 2 != 0);

	co->lines = p_lines;

	if (p_lines.size() != co->len) {
		if (co->index_id)
			glDeleteBuffers(1, &co->index_id);
		if (co->vertex_id)
			glDeleteBuffers(1, &co->vertex_id);
		co->index_id = 0;
		co->vertex_id = 0;
		co->len = 0;
	}

	if (p_lines.size() == 0)
		return;

	Vector<float> vertices;
	Vector<uint16_t> indices;
	gles2_occluder_build_walls(p_lines, vertices, indices);
	GLsizeiptr vsize = GLsizeiptr(vertices.size() * sizeof(float));
	GLsizeiptr isize = GLsizeiptr(indices.size() * sizeof(uint16_t));

	if (!co->vertex_id) {
		glGenBuffers(1, &co->vertex_id);
		glBindBuffer(GL_ARRAY_BUFFER, co->vertex_id);
		glBufferData(GL_ARRAY_BUFFER, vsize, vertices.ptr(), GL_STATIC_DRAW);
	} else {
		glBindBuffer(GL_ARRAY_BUFFER, co->vertex_id);
		glBufferSubData(GL_ARRAY_BUFFER, 0, vsize, vertices.ptr());
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	if (!co->index_id) {
		glGenBuffers(1, &co->index_id);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, co->index_id);
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, isize, indices.ptr(), GL_STATIC_DRAW);
	} else {
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, co->index_id);
		glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, isize, indices.ptr());
	}
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

	co->len = p_lines.size();
}

RID RasterizerGLES2::canvas_light_shadow_buffer_create(int p_width) {
	// A texture of no width cannot be attached: refused before any GL call.
	ERR_FAIL_COND_V(p_width <= 0, RID());

	CanvasLightShadow *cls = memnew(CanvasLightShadow);
	cls->size = p_width;
	if (max_texture_size > 0 && cls->size > max_texture_size)
		cls->size = max_texture_size;

	glActiveTexture(GL_TEXTURE0);
	glGenFramebuffers(1, &cls->fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, cls->fbo);
	glGenRenderbuffers(1, &cls->rbo);
	glBindRenderbuffer(GL_RENDERBUFFER, cls->rbo);
	glGenTextures(1, &cls->depth);
	glBindTexture(GL_TEXTURE_2D, cls->depth);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

	cls->height = GLES2_OCCLUDER_SHADOW_HEIGHT;

	if (read_depth_supported) {
		glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, cls->size, cls->height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, cls->depth, 0);
		// No colour buffer: desktop GL also wants no read buffer to call the
		// framebuffer complete.
		glDrawBuffer(GL_NONE);
		glReadBuffer(GL_NONE);
	} else {
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, cls->size, cls->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cls->depth, 0);
		cls->rgba = cls->depth;
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, cls->size, cls->height);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, cls->rbo);
	}

	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, base_framebuffer);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		// Nothing would hold these names: give them back with the record.
		glDeleteFramebuffers(1, &cls->fbo);
		glDeleteRenderbuffers(1, &cls->rbo);
		glDeleteTextures(1, &cls->depth);
		memdelete(cls);
	}
	ERR_FAIL_COND_V(status != 0x8CD5, RID());

	return canvas_light_shadow_owner.make_rid(cls);
}

void RasterizerGLES2::canvas_light_shadow_buffer_update(RID p_buffer, const Matrix32 &p_light_xform, int p_light_mask, float p_near, float p_far, CanvasLightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) {
	CanvasLightShadow *cls = canvas_light_shadow_owner.get(p_buffer);
	ERR_FAIL_COND(!cls);

	glDisable(GL_BLEND);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_DITHER);
	glDisable(GL_CULL_FACE);
	glDepthFunc(GL_LEQUAL);
	glEnable(GL_DEPTH_TEST);
	glDepthMask(true);
	glBindFramebuffer(GL_FRAMEBUFFER, cls->fbo);
	if (!use_rgba_shadowmaps)
		glColorMask(false, false, false, false);

	glEnableVertexAttribArray(VisualServer::ARRAY_VERTEX);
	canvas_shadow_shader->bind();

	glViewport(0, 0, cls->size, cls->height);
	glClearDepth(1.0f);
	glClearColor(1, 1, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

	// The 2D axes become the first two basis columns: canvas to light space
	// in the plane z = 0.
	Transform light;
	const Vector2 &x = p_light_xform.elements[0];
	const Vector2 &y = p_light_xform.elements[1];
	const Vector2 &o = p_light_xform.elements[2];
	light.basis.elements[0] = Vector3(x.x, y.x, 0);
	light.basis.elements[1] = Vector3(x.y, y.y, 0);
	light.basis.elements[2] = Vector3(0, 0, 1);
	light.origin = Vector3(o.x, o.y, 0);

	VisualServer::CanvasOccluderPolygonCullMode cull = VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;
	int band = cls->height / GLES2_OCCLUDER_SHADOW_PASSES;

	for (int i = 0; i < GLES2_OCCLUDER_SHADOW_PASSES; i++) {
		CameraMatrix projection = gles2_occluder_pass_projection(i, p_near, p_far);
		canvas_shadow_shader->set_uniform(CanvasShadowShaderGLES2::PROJECTION_MATRIX, projection);
		canvas_shadow_shader->set_uniform(CanvasShadowShaderGLES2::LIGHT_MATRIX, light);
		if (i == 0 && p_xform_cache)
			*p_xform_cache = projection;

		glViewport(0, band * i, cls->size, band);

		for (CanvasLightOccluderInstance *instance = p_occluders; instance; instance = instance->next) {
			// An occluder without a polygon is simply skipped, not an error.
			CanvasOccluder *cc = instance->polygon_buffer.is_valid() ? canvas_occluder_owner.get(instance->polygon_buffer) : nullptr;
			if (!cc || cc->len == 0 || !(p_light_mask & instance->light_mask))
				continue;

			canvas_shadow_shader->set_uniform(CanvasShadowShaderGLES2::WORLD_MATRIX, instance->xform_cache);
			if (instance->cull_cache != cull) {
				cull = instance->cull_cache;
				switch (cull) {
					case VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED:
						glDisable(GL_CULL_FACE);
						break;
					case VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE:
						glEnable(GL_CULL_FACE);
						glCullFace(GL_FRONT);
						break;
					case VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE:
						glEnable(GL_CULL_FACE);
						glCullFace(GL_BACK);
						break;
				}
			}

			glBindBuffer(GL_ARRAY_BUFFER, cc->vertex_id);
			glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cc->index_id);
			glVertexAttribPointer(VisualServer::ARRAY_VERTEX, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
			glDrawElements(GL_TRIANGLES, cc->len * GLES2_OCCLUDER_INDICES_PER_POINT, GL_UNSIGNED_SHORT, nullptr);
		}
	}

	glDisableVertexAttribArray(VisualServer::ARRAY_VERTEX);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

	if (current_rt)
		glBindFramebuffer(GL_FRAMEBUFFER, current_rt->fbo);
	else
		glBindFramebuffer(GL_FRAMEBUFFER, base_framebuffer);
	glColorMask(true, true, true, true);
}

void RasterizerGLES2::canvas_debug_viewport_shadows(CanvasLight *p_lights_with_shadow) {
	canvas_begin();

	const int h = 10;
	int w = viewport.width;
	int ofs = h;

	for (CanvasLight *light = p_lights_with_shadow; light; light = light->shadows_next_ptr) {
		if (!light->shadow_buffer.is_valid())
			continue;
		CanvasLightShadow *sb = canvas_light_shadow_owner.get(light->shadow_buffer);
		if (!sb)
			continue;
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, read_depth_supported ? sb->depth : sb->rgba);
		_draw_textured_quad(Rect2(h, ofs, w - h * 2, h), Rect2(0, 0, sb->size, 10), Size2(sb->size, 10), false, false, false);
		ofs += h * 2;
	}
	// canvas_tex still names white_tex as bound: make it so again.
	glBindTexture(GL_TEXTURE_2D, white_tex);
}
