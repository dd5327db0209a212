/*************************************************************************/
/*  rasterizer_gles2_render_target.cpp                                   */
/*************************************************************************/
// Render targets (a framebuffer whose colour buffer is an ordinary texture
// record) and viewport data (the luminance a viewport carries from frame to
// frame).
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/os/memory.h"

// A new render target is only two linked records, the target and the texture that exposes its
// colour buffer; GL objects arrive with the first non-zero size and are replaced whenever the size
// changes. The texture's RID stays the same throughout, so holders keep their handle while tex_id
// and active follow the current storage. Viewport data instead gets its 1x1 framebuffer at
// creation. Both paths that build a framebuffer finish by binding base_framebuffer and unbinding
// the 2D texture.
RID RasterizerGLES2::viewport_data_create() {
	ViewportData *vd = memnew(ViewportData);

	glActiveTexture(GL_TEXTURE0);
	glGenFramebuffers(1, &vd->lum_fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, vd->lum_fbo);

	// Without use_fp16_fb the single texel is stored as normalized bytes, which limits it to 0..1.
	GLenum format = GL_RGBA;
	GLenum internal_format = GL_RGBA;
	GLenum type = GL_UNSIGNED_BYTE;
	if (use_fp16_fb) {
		format = GL_RG;
		type = full_float_fb_supported ? GL_FLOAT : GL_HALF_FLOAT;
		// Desktop GL stores an unsized RG format in 8 bits whatever the
		// texel type, clamping luminance above 1: name the float storage.
		internal_format = full_float_fb_supported ? GL_RG32F : GL_RG16F;
	}

	glGenTextures(1, &vd->lum_color);
	glBindTexture(GL_TEXTURE_2D, vd->lum_color);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexImage2D(GL_TEXTURE_2D, 0, internal_format, 1, 1, 0, format, type, nullptr);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, vd->lum_color, 0);

	// The check examines the framebuffer bound at this moment, so it has to run before
	// base_framebuffer is bound again.
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, base_framebuffer);
	glBindTexture(GL_TEXTURE_2D, 0);
	if (status != GL_FRAMEBUFFER_COMPLETE)
		WARN_PRINT("Can't create framebuffer for vd");

	return viewport_data_owner.make_rid(vd);
}

RID RasterizerGLES2::render_target_create() {
	RenderTarget *rt = memnew(RenderTarget);

	// The texture record stays inactive until render_target_set_size gives it storage. The two
	// records point at each other: the target updates the texture through texture_ptr and hands
	// out the RID.
	Texture *texture = memnew(Texture);
	texture->active = false;
	texture->total_data_size = 0;
	texture->render_target = rt;
	texture->ignore_mipmaps = true;
	rt->texture_ptr = texture;
	rt->texture = texture_owner.make_rid(texture);

	return render_target_owner.make_rid(rt);
}

void RasterizerGLES2::_render_target_release_gl(RenderTarget *p_rt) {
	glDeleteFramebuffers(1, &p_rt->fbo);
	glDeleteRenderbuffers(1, &p_rt->depth);
	glDeleteTextures(1, &p_rt->color);
	// A zero size marks the target as having no storage; render_target_set_size tests it before
	// calling here, so the same names are not released twice.
	p_rt->fbo = 0;
	p_rt->width = 0;
	p_rt->height = 0;
	p_rt->texture_ptr->tex_id = 0;
	p_rt->texture_ptr->active = false;
}

void RasterizerGLES2::render_target_set_size(RID p_render_target, int p_width, int p_height) {
	RenderTarget *rt = render_target_owner.get(p_render_target);
	ERR_FAIL_COND(!rt);
	// Negative sizes would reach GL as errors; nothing draws into them.
	ERR_FAIL_COND(p_width < 0 || p_height < 0);

	// An unchanged size keeps the buffers and their contents. A failed creation leaves 0x0, so
	// asking for 512x512 again does not stop here but tries once more.
	if (rt->width == p_width && rt->height == p_height)
		return;

	if (rt->width != 0 && rt->height != 0)
		_render_target_release_gl(rt);

	// Going from 640x480 to 0x480 releases the old storage above and ends here, with the record at
	// 0x0 and its texture inactive.
	if (p_width == 0 || p_height == 0)
		return;

	rt->width = p_width;
	rt->height = p_height;

	glGenFramebuffers(1, &rt->fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);

	glGenRenderbuffers(1, &rt->depth);
	glBindRenderbuffer(GL_RENDERBUFFER, rt->depth);
	glRenderbufferStorage(GL_RENDERBUFFER, use_depth24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, rt->width, rt->height);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rt->depth);

	glGenTextures(1, &rt->color);
	glBindTexture(GL_TEXTURE_2D, rt->color);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rt->width, rt->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	GLint filter = (rt->texture_ptr->flags & VisualServer::TEXTURE_FLAG_FILTER) ? GL_LINEAR : GL_NEAREST;
	// Only level 0 is allocated, so the minifying filter must be one without mipmaps; GL's default
	// would leave the texture incomplete for sampling.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt->color, 0);

	Texture *texture = rt->texture_ptr;
	texture->tex_id = rt->color;
	texture->active = true;
	texture->width = p_width;
	texture->height = p_height;
	// The storage is the colour buffer itself.
	texture->alloc_width = p_width;
	texture->alloc_height = p_height;

	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		glDeleteFramebuffers(1, &rt->fbo);
		glDeleteRenderbuffers(1, &rt->depth);
		glDeleteTextures(1, &rt->color);
		rt->fbo = 0;
		rt->width = 0;
		rt->height = 0;
		rt->color = 0;
		rt->depth = 0;
		texture->tex_id = 0;
		texture->active = false;
		WARN_PRINT("Could not create framebuffer!!");
	}

	glBindFramebuffer(GL_FRAMEBUFFER, base_framebuffer);
	glBindTexture(GL_TEXTURE_2D, 0);
}

RID RasterizerGLES2::render_target_get_texture(RID p_render_target) {
	RenderTarget *rt = render_target_owner.get(p_render_target);
	ERR_FAIL_COND_V(!rt, RID());
	return rt->texture;
}

bool RasterizerGLES2::render_target_renedered_in_frame(RID p_render_target) {
	RenderTarget *rt = render_target_owner.get(p_render_target);
	ERR_FAIL_COND_V(!rt, false);
	// Equality means that a target last drawn one frame earlier already gives false.
	return rt->last_pass == frame;
}
