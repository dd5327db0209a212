// Scene drawing of the OpenGL driver: the part the resource side relies on
// (shadow maps, 2D occluders and shadow buffers, render lists).
//
// Drawing itself joins later: every other drawing operation here does
// nothing and returns its neutral value, so a frame runs through the whole
// server without putting anything on screen.

#include "drivers/gles2/rasterizer_gles2.h"

#include "core/os/memory.h"

int RasterizerGLES2::RenderList::max_elements = RasterizerGLES2::RenderList::DEFAULT_MAX_ELEMENTS;

namespace {

// A square shadow map texture of p_size texels, filtered linearly and clamped
// at its edges, attached to the bound framebuffer at p_attachment.
GLuint gles2_draw_shadow_map_texture(int p_size, GLenum p_format, GLenum p_type, GLenum p_attachment) {
	GLuint tex = 0;
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexImage2D(GL_TEXTURE_2D, 0, p_format, p_size, p_size, 0, p_format, p_type, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glFramebufferTexture2D(GL_FRAMEBUFFER, p_attachment, GL_TEXTURE_2D, tex, 0);
	return tex;
}

} // namespace

// ============================================================================
// Render lists
// ============================================================================

void RasterizerGLES2::RenderList::init() {
	if (_elements)
		memdelete_arr(_elements);
	if (elements)
		memdelete_arr(elements);
	_elements = memnew_arr(Element, max_elements);
	elements = memnew_arr(Element *, max_elements);
	element_count = 0;
}

RasterizerGLES2::RenderList::~RenderList() {
	if (_elements)
		memdelete_arr(_elements);
	if (elements)
		memdelete_arr(elements);
}

// ============================================================================
// Shadow maps
// ============================================================================

bool RasterizerGLES2::ShadowBuffer::init(int p_size, bool p_use_depth) {
	size = p_size;
	fbo = rbo = depth = rgba = 0;
	owner = nullptr;
	ERR_FAIL_COND_V(p_size <= 0, false);

	glGenFramebuffers(1, &fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	glGenRenderbuffers(1, &rbo);

	if (p_use_depth) {
		depth = gles2_draw_shadow_map_texture(size, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_DEPTH_ATTACHMENT);
		// A depth-only framebuffer: no colour buffer to draw into or read.
		glDrawBuffer(GL_NONE);
		glReadBuffer(GL_NONE);
	} else {
		glBindRenderbuffer(GL_RENDERBUFFER, rbo);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, size, size);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rbo);
		rgba = gles2_draw_shadow_map_texture(size, GL_RGBA, GL_UNSIGNED_BYTE, GL_COLOR_ATTACHMENT0);
	}

	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glBindTexture(GL_TEXTURE_2D, 0);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		// Nothing keeps the names of a map that is left out: give them back.
		glDeleteFramebuffers(1, &fbo);
		glDeleteRenderbuffers(1, &rbo);
		if (depth)
			glDeleteTextures(1, &depth);
		if (rgba)
			glDeleteTextures(1, &rgba);
		fbo = rbo = depth = rgba = 0;
	}
	ERR_FAIL_COND_V(status != 0x8CD5, false);
	return true;
}

bool RasterizerGLES2::_test_depth_shadow_buffer() {
	static const int PROBE_SIZE = 16;
	GLuint fbo = 0, tex = 0;
	glGenFramebuffers(1, &fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, PROBE_SIZE, PROBE_SIZE, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
	glDrawBuffer(GL_NONE);
	glReadBuffer(GL_NONE);
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, base_framebuffer);
	glBindTexture(GL_TEXTURE_2D, 0);
	glDeleteTextures(1, &tex);
	glDeleteFramebuffers(1, &fbo);
	return status == GL_FRAMEBUFFER_COMPLETE;
}

// ============================================================================
// Frame
// ============================================================================

void RasterizerGLES2::begin_scene(RID p_viewport_data, RID p_env, VisualServer::ScenarioDebugMode p_debug) {
	current_vd = p_viewport_data.is_valid() ? viewport_data_owner.get(p_viewport_data) : nullptr;
	current_env = (p_env.is_valid() && environment_owner.owns(p_env)) ? environment_owner.get(p_env) : nullptr;
	current_debug = p_debug;
}

void RasterizerGLES2::begin_shadow_map(RID p_light_instance, int p_shadow_pass) {}

void RasterizerGLES2::set_camera(const Transform &p_world, const CameraMatrix &p_projection) {}

void RasterizerGLES2::add_light(RID p_light_instance) {}

void RasterizerGLES2::add_mesh(const RID &p_mesh, const InstanceData *p_data) {}

void RasterizerGLES2::add_multimesh(const RID &p_multimesh, const InstanceData *p_data) {}

void RasterizerGLES2::add_immediate(const RID &p_immediate, const InstanceData *p_data) {}

void RasterizerGLES2::add_particles(const RID &p_particle_instance, const InstanceData *p_data) {}

void RasterizerGLES2::end_scene() {}

void RasterizerGLES2::end_shadow_map() {}

// ============================================================================
// Drawing helpers
// ============================================================================

void RasterizerGLES2::_add_geometry(const Geometry *p_geometry, const InstanceData *p_instance, const Geometry *p_geometry_cmp, const GeometryOwner *p_owner) {}

void RasterizerGLES2::_setup_light(uint16_t p_light) {}

void RasterizerGLES2::_setup_skeleton(const Skeleton *p_skeleton) {}

void RasterizerGLES2::_render(const Geometry *p_geometry, const Material *p_material, const Skeleton *p_skeleton, const GeometryOwner *p_owner, const Transform &p_xform) {}

void RasterizerGLES2::_render_list_forward(RenderList *p_render_list, const Transform &p_view_transform, const Transform &p_view_transform_inverse, const CameraMatrix &p_projection, bool p_reverse_cull, bool p_fragment_light, bool p_alpha_pass) {}

void RasterizerGLES2::_debug_samplers() {}
