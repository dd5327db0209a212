/*************************************************************************/
/*  rasterizer_gles2_shadow.cpp                                          */
/*************************************************************************/
// Shadow maps: the square buffers lent to shadowed lights (made when the
// first light asks for one), the start-up test of depth-texture rendering,
// and the passes that draw a light's casters into its buffer.
//
// One buffer serves every pass of a light: splits and paraboloid halves are
// placed side by side in it, each pass clearing and drawing only its own
// region, so a pass never disturbs what the light's other passes drew.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "drivers/gles2/shaders/copy_shader_gles2.h"
#include "drivers/gles2/shaders/material_shader_gles2.h"

namespace {

// Side of the probe buffer of the depth-texture test.
const int GLES2_SHADOW_PROBE_SIZE = 16;
// A spot light's near plane is this fraction of its range, but never nearer
// than GLES2_SHADOW_SPOT_MIN_NEAR: depth precision is spent where casters are.
const float GLES2_SHADOW_SPOT_NEAR_DIVISOR = 200.0f;
const float GLES2_SHADOW_SPOT_MIN_NEAR = 0.05f;
// Vertex attributes a blur pass switches off (every array of a mesh).
const int GLES2_SHADOW_BLUR_ATTRIBS = 9;

// A pass's region of its buffer, in GL's bottom-up texels.
struct GLES2ShadowRegion {
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;
};

// Viewport and, when p_scissor, scissor box over the region.
void gles2_shadow_apply_region(const GLES2ShadowRegion &p_region, bool p_scissor) {
	glViewport(p_region.x, p_region.y, p_region.width, p_region.height);
	if (p_scissor) {
		glScissor(p_region.x, p_region.y, p_region.width, p_region.height);
		glEnable(GL_SCISSOR_TEST);
	}
}

// Clears the region to the farthest depth; colour-mode maps keep the packed
// depth in their colour, which must read as far too.
void gles2_shadow_clear(bool p_rgba) {
	glClearDepth(1.0);
	glClearColor(1, 1, 1, 1);
	glClear(p_rgba ? (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) : GL_DEPTH_BUFFER_BIT);
	glDisable(GL_SCISSOR_TEST);
}

// The blur quad's texture coordinates: the region of a p_size buffer.
void gles2_shadow_region_uvs(const GLES2ShadowRegion &p_region, int p_size, Vector2 *r_uvs) {
	const float s = float(p_size);
	const float x0 = p_region.x / s;
	const float y0 = p_region.y / s;
	const float x1 = (p_region.x + p_region.width) / s;
	const float y1 = (p_region.y + p_region.height) / s;
	r_uvs[0] = Vector2(x0, y1);
	r_uvs[1] = Vector2(x1, y1);
	r_uvs[2] = Vector2(x1, y0);
	r_uvs[3] = Vector2(x0, y0);
}

} // namespace

bool RasterizerGLES2::ShadowBuffer::init(int p_size, bool p_use_depth) {
	size = p_size;
	fbo = rbo = depth = 0;
	ERR_FAIL_COND_V(p_size <= 0, false);

	glGenFramebuffers(1, &fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	glGenRenderbuffers(1, &rbo);
	glBindRenderbuffer(GL_RENDERBUFFER, rbo);
	glGenTextures(1, &depth);
	glBindTexture(GL_TEXTURE_2D, depth);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

	if (p_use_depth) {
		glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
		// A depth-only framebuffer: no colour buffer to draw into or read.
		glDrawBuffer(GL_NONE);
		glReadBuffer(GL_NONE);
	} else {
		// The depth is packed into the colour channels; the renderbuffer only
		// gives the pass a depth test.
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, depth, 0);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, size, size);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rbo);
	}

	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	glBindTexture(GL_TEXTURE_2D, 0);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		// Nothing keeps the names of a map that is left out: give them back.
		glDeleteFramebuffers(1, &fbo);
		glDeleteRenderbuffers(1, &rbo);
		glDeleteTextures(1, &depth);
		fbo = rbo = depth = 0;
	}
	ERR_FAIL_COND_V(status != 0x8CD5, false);
	return true;
}

void RasterizerGLES2::_shadow_make_maps() {
	if (shadow_maps_made)
		return;
	shadow_maps_made = true;
	// Made in the middle of a frame, between a viewport's passes: what that
	// frame has bound must still be bound afterwards.
	GLint bound_fbo = 0, bound_rbo = 0, bound_tex = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound_fbo);
	glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound_rbo);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_tex);

	near_shadow_buffers.clear();
	for (int size = shadow_map_size; size > 15; size /= 2) {
		ShadowBuffer sb;
		if (sb.init(size, !use_rgba_shadowmaps))
			near_shadow_buffers.push_back(sb);
	}
	blur_shadow_buffer.init(shadow_map_size, !use_rgba_shadowmaps);

	glBindFramebuffer(GL_FRAMEBUFFER, bound_fbo);
	glBindRenderbuffer(GL_RENDERBUFFER, bound_rbo);
	glBindTexture(GL_TEXTURE_2D, bound_tex);
}

bool RasterizerGLES2::_test_depth_shadow_buffer() {
	GLuint fbo = 0, rbo = 0, tex = 0;
	glGenFramebuffers(1, &fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	glGenRenderbuffers(1, &rbo);
	glBindRenderbuffer(GL_RENDERBUFFER, rbo);
	glActiveTexture(GL_TEXTURE0);
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GLES2_SHADOW_PROBE_SIZE, GLES2_SHADOW_PROBE_SIZE, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
	// Desktop GL counts a framebuffer without colour complete only when it
	// neither draws nor reads colour.
	glDrawBuffer(GL_NONE);
	glReadBuffer(GL_NONE);
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, base_framebuffer);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	glBindTexture(GL_TEXTURE_2D, 0);
	glDeleteFramebuffers(1, &fbo);
	glDeleteRenderbuffers(1, &rbo);
	glDeleteTextures(1, &tex);
	return status == GL_FRAMEBUFFER_COMPLETE;
}

void RasterizerGLES2::begin_shadow_map(RID p_light_instance, int p_shadow_pass) {
	ERR_FAIL_COND(shadow);
	shadow = light_instance_owner.get(p_light_instance);
	shadow_pass = p_shadow_pass;
	ERR_FAIL_COND(!shadow);

	opaque_render_list.clear();
	alpha_render_list.clear();
	light_instance_count = 0;
	glCullFace(GL_FRONT);
	cull_front = true;
}

void RasterizerGLES2::_shadow_close_pass() {
	shadow = nullptr;
	glBindFramebuffer(GL_FRAMEBUFFER, current_rt ? current_rt->fbo : base_framebuffer);
	glColorMask(1, 1, 1, 1);
}

void RasterizerGLES2::end_shadow_map() {
	ERR_FAIL_COND(!shadow);

	glDisable(GL_BLEND);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_DITHER);
	glEnable(GL_DEPTH_TEST);
	glDepthMask(true);
	current_depth_test = true;
	current_depth_mask = true;

	ShadowBuffer *sb = shadow->near_shadow_buffer;
	if (!sb) {
		// A pass left open would keep every later pass out and keep the
		// scene's light set-up switched off: close it before reporting.
		_shadow_close_pass();
		ERR_FAIL_COND(!sb);
	}

	glBindFramebuffer(GL_FRAMEBUFFER, sb->fbo);
	if (!use_rgba_shadowmaps)
		glColorMask(0, 0, 0, 0);

	const Light *light = shadow->base;
	const int h = sb->size / 2;
	GLES2ShadowRegion region;
	CameraMatrix projection;
	Transform light_transform;
	bool flip_facing = false;

	switch (light->type) {
		case VisualServer::LIGHT_DIRECTIONAL: {
			if (light->directional_shadow_mode == VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS) {
				// Quadrants in the order upper left, lower left, upper right,
				// lower right.
				const int pass = shadow_pass & 3;
				projection = shadow->custom_projection[pass];
				light_transform = shadow->custom_transform[pass];
				region.x = (pass & 2) ? h : 0;
				region.y = (pass & 1) ? 0 : h;
				region.width = h;
				region.height = h;
				gles2_shadow_apply_region(region, true);
			} else if (light->directional_shadow_mode == VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS) {
				const int pass = shadow_pass == 0 ? 0 : 1;
				projection = shadow->custom_projection[pass];
				light_transform = shadow->custom_transform[pass];
				region.x = 0;
				region.y = pass == 0 ? h : 0;
				region.width = sb->size;
				region.height = h;
				gles2_shadow_apply_region(region, true);
			} else {
				projection = shadow->custom_projection[0];
				light_transform = shadow->custom_transform[0];
				region.width = sb->size;
				region.height = sb->size;
				gles2_shadow_apply_region(region, false);
			}
			gles2_shadow_clear(use_rgba_shadowmaps);
		} break;
		case VisualServer::LIGHT_OMNI: {
			material_shader->set_conditional(MaterialShaderGLES2::USE_DUAL_PARABOLOID, true);
			const float dp_direction = shadow_pass == 0 ? -1.0f : 1.0f;
			flip_facing = shadow_pass == 1;
			light_transform = shadow->transform;
			const float far = light->vars[VisualServer::LIGHT_PARAM_RADIUS];
			shadow->dp = Vector2(1.0f / far, dp_direction);
			region.x = 0;
			region.y = shadow_pass == 0 ? h : 0;
			region.width = sb->size;
			region.height = h;
			gles2_shadow_apply_region(region, true);
			shadow->projection.set_identity();
			projection = shadow->projection;
			gles2_shadow_clear(use_rgba_shadowmaps);
		} break;
		case VisualServer::LIGHT_SPOT: {
			const float far = light->vars[VisualServer::LIGHT_PARAM_RADIUS];
			if (far <= 0) {
				_shadow_close_pass();
				ERR_FAIL_COND(far<=0);
			}
			float near = far / GLES2_SHADOW_SPOT_NEAR_DIVISOR;
			if (near < GLES2_SHADOW_SPOT_MIN_NEAR)
				near = GLES2_SHADOW_SPOT_MIN_NEAR;
			projection.set_perspective(light->vars[VisualServer::LIGHT_PARAM_SPOT_ANGLE] * 2.0f, 1.0f, near, far);
			shadow->projection = projection;
			light_transform = shadow->transform;
			region.width = sb->size;
			region.height = sb->size;
			gles2_shadow_apply_region(region, false);
			gles2_shadow_clear(use_rgba_shadowmaps);
		} break;
	}

	const Transform light_transform_inverse = light_transform.affine_inverse();
	// Depth only: grouping by material and geometry saves state changes, and
	// no order of depth is needed.
	opaque_render_list.sort_mat_geom();
	_render_list_forward(&opaque_render_list, light_transform, light_transform_inverse, projection, flip_facing, false, false);

	material_shader->set_conditional(MaterialShaderGLES2::USE_DUAL_PARABOLOID, false);

	if (shadow_filter == SHADOW_FILTER_ESM)
		_shadow_blur(sb, region.x, region.y, region.width, region.height);

	_shadow_close_pass();
}

void RasterizerGLES2::_shadow_blur(const ShadowBuffer *p_sb, int p_x, int p_y, int p_width, int p_height) {
	copy_shader->set_conditional(CopyShaderGLES2::USE_RGBA_DEPTH, use_rgba_shadowmaps);
	copy_shader->set_conditional(CopyShaderGLES2::USE_HIGHP_SOURCE, !use_rgba_shadowmaps);

	const double texel = 1.0 / double(p_sb->size);
	const Vector2 pixel_size = Vector2((float)texel, (float)texel);
	// The way back reads the blur buffer, which is the largest map: its taps
	// step by its own texels, or a smaller map's blur would sample texels
	// far outside the pass's region.
	const double blur_texel = 1.0 / double(blur_shadow_buffer.size);
	const Vector2 blur_pixel_size = Vector2((float)blur_texel, (float)blur_texel);
	const int passes = int(shadow->base->vars[VisualServer::LIGHT_PARAM_SHADOW_BLUR_PASSES]);

	glDisable(GL_BLEND);
	glDisable(GL_CULL_FACE);
	glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
	for (int i = 0; i < GLES2_SHADOW_BLUR_ATTRIBS; i++)
		glDisableVertexAttribArray(i);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	glDisable(GL_SCISSOR_TEST);

	if (!use_rgba_shadowmaps) {
		// The depth-mode blur writes its result as the fragment's depth.
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(GL_ALWAYS);
		glDepthMask(true);
		current_depth_test = true;
		current_depth_mask = true;
	} else {
		glDisable(GL_DEPTH_TEST);
		current_depth_test = false;
	}

	GLES2ShadowRegion region;
	region.x = p_x;
	region.y = p_y;
	region.width = p_width;
	region.height = p_height;
	const Vector2 quad[4] = { Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1), Vector2(-1, -1) };
	Vector2 uvs[4];

	for (int i = 0; i < passes; i++) {
		// Vertically into the same texels of the blur buffer...
		gles2_shadow_region_uvs(region, p_sb->size, uvs);
		glBindFramebuffer(GL_FRAMEBUFFER, blur_shadow_buffer.fbo);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, p_sb->depth);
		copy_shader->set_conditional(CopyShaderGLES2::SHADOW_BLUR_V_PASS, true);
		copy_shader->set_conditional(CopyShaderGLES2::SHADOW_BLUR_H_PASS, false);
		copy_shader->bind();
		copy_shader->set_uniform(CopyShaderGLES2::PIXEL_SIZE, pixel_size);
		copy_shader->set_uniform(CopyShaderGLES2::PIXEL_SCALE, 1.0f);
		copy_shader->set_uniform(CopyShaderGLES2::SOURCE, 0);
		_draw_gui_primitive(4, quad, nullptr, uvs);

		// ...and horizontally back into the map.
		gles2_shadow_region_uvs(region, blur_shadow_buffer.size, uvs);
		glBindFramebuffer(GL_FRAMEBUFFER, p_sb->fbo);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, blur_shadow_buffer.depth);
		copy_shader->set_conditional(CopyShaderGLES2::SHADOW_BLUR_V_PASS, false);
		copy_shader->set_conditional(CopyShaderGLES2::SHADOW_BLUR_H_PASS, true);
		copy_shader->bind();
		copy_shader->set_uniform(CopyShaderGLES2::PIXEL_SIZE, blur_pixel_size);
		copy_shader->set_uniform(CopyShaderGLES2::PIXEL_SCALE, 1.0f);
		copy_shader->set_uniform(CopyShaderGLES2::SOURCE, 0);
		_draw_gui_primitive(4, quad, nullptr, uvs);
	}

	glDepthFunc(GL_LEQUAL);
	copy_shader->set_conditional(CopyShaderGLES2::USE_RGBA_DEPTH, false);
	copy_shader->set_conditional(CopyShaderGLES2::USE_HIGHP_SOURCE, false);
	copy_shader->set_conditional(CopyShaderGLES2::SHADOW_BLUR_V_PASS, false);
	copy_shader->set_conditional(CopyShaderGLES2::SHADOW_BLUR_H_PASS, false);
}
