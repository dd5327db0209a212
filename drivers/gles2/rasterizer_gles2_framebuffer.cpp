/*************************************************************************/
/*  rasterizer_gles2_framebuffer.cpp                                     */
/*************************************************************************/
// The off-screen buffer chain of the scene: a colour buffer with depth at the
// shrunk window size, a second colour buffer for screen copies, three square
// blur buffers and a chain of square luminance buffers, each a third of the
// one before. They follow the window: a new shrunk size rebuilds them all.
//
// Desktop GL stores an unsized internal format in 8 bits whatever the texel
// type given, which would clamp HDR colour and luminance to 1: the float
// buffers name their float storage (the same as the viewport's luminance
// texel, with which the last luminance level trades names).

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/globals.h"
#include "core/os/os.h"

namespace {

// The largest side of a blur or luminance buffer: three blur buffers of
// this size already take 384 MB in half floats, and GL (the Mesa drivers
// among them) may fail worse than with an error on a side near 2^31.
const int GLES2_FRAMEBUFFER_MAX_SQUARE = 4096;

// Formats of one kind of colour buffer.
struct GLES2FramebufferFormat {
	GLint internal_format;
	GLenum format;
	GLenum type;
};

// A colour texture of p_width x p_height with one level, clamped at its
// edges, attached to the bound framebuffer as its colour buffer.
GLuint gles2_framebuffer_color_texture(int p_width, int p_height, const GLES2FramebufferFormat &p_format, GLenum p_filter) {
	GLuint tex = 0;
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexImage2D(GL_TEXTURE_2D, 0, p_format.internal_format, p_width, p_height, 0, p_format.format, p_format.type, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, p_filter);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, p_filter);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
	return tex;
}

// A framebuffer whose only buffer is a new colour texture; framebuffer 0 is
// bound again afterwards. Returns the completeness status.
GLenum gles2_framebuffer_make_pair(GLuint &r_fbo, GLuint &r_color, int p_width, int p_height, const GLES2FramebufferFormat &p_format, GLenum p_filter) {
	glGenFramebuffers(1, &r_fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, r_fbo);
	r_color = gles2_framebuffer_color_texture(p_width, p_height, p_format, p_filter);
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	return status;
}

// Deletes a framebuffer and its colour texture and zeroes both names.
void gles2_framebuffer_delete_pair(GLuint &r_fbo, GLuint &r_color) {
	if (r_color)
		glDeleteTextures(1, &r_color);
	if (r_fbo)
		glDeleteFramebuffers(1, &r_fbo);
	r_color = 0;
	r_fbo = 0;
}

// Deletes the scene buffer (framebuffer, depth and colour) and zeroes
// its names.
void gles2_framebuffer_delete_scene(RasterizerGLES2::FrameBuffer &r_fb) {
	if (r_fb.fbo)
		glDeleteFramebuffers(1, &r_fb.fbo);
	if (r_fb.depth)
		glDeleteRenderbuffers(1, &r_fb.depth);
	if (r_fb.color)
		glDeleteTextures(1, &r_fb.color);
	r_fb.fbo = 0;
	r_fb.depth = 0;
	r_fb.color = 0;
}

} // namespace

void RasterizerGLES2::_framebuffer_release() {
	gles2_framebuffer_delete_scene(framebuffer);
	for (int i = 0; i < framebuffer.luminance.size(); i++)
		gles2_framebuffer_delete_pair(framebuffer.luminance[i].fbo, framebuffer.luminance[i].color);
	for (int i = 0; i < 3; i++)
		gles2_framebuffer_delete_pair(framebuffer.blur[i].fbo, framebuffer.blur[i].color);
	gles2_framebuffer_delete_pair(framebuffer.sample_fbo, framebuffer.sample_color);
	framebuffer.luminance.clear();
	framebuffer.blur_size = 0;
}

void RasterizerGLES2::_update_framebuffer() {
	if (!use_framebuffers)
		return;
	// Without an OS there is no window to follow.
	OS *os = OS::get_singleton();
	if (!os)
		return;

	int scale = _GLOBAL_DEF("rasterizer/framebuffer_shrink", 1);
	// A shrink below 1 would divide by zero or enlarge: no shrink then.
	if (scale < 1)
		scale = 1;
	OS::VideoMode mode = os->get_video_mode(0);
	int w = mode.width / scale;
	int h = mode.height / scale;
	// A shrink that leaves no pixel would fail every buffer, again each
	// frame: no shrink then either, reported when the buffers are made.
	const bool shrunk_away = w < 1 || h < 1;
	if (shrunk_away) {
		scale = 1;
		w = mode.width;
		h = mode.height;
	}

	if (framebuffer.fbo && framebuffer.width == w && framebuffer.height == h)
		return;
	if (shrunk_away)
		ERR_PRINT("\"rasterizer/framebuffer_shrink\" leaves no pixel of the window: no shrink is used.");
	if (framebuffer.fbo)
		_framebuffer_release();

	framebuffer.active = true;
	framebuffer.width = w;
	framebuffer.height = h;
	framebuffer.scale = scale;

	const GLES2FramebufferFormat color_format = use_fp16_fb ? GLES2FramebufferFormat{ GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT } : GLES2FramebufferFormat{ GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE };
	GLES2FramebufferFormat lum_format = { GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE };
	if (use_fp16_fb) {
		if (full_float_fb_supported)
			lum_format = { GL_RG32F, GL_RG, GL_FLOAT };
		else
			lum_format = { GL_RG16F, GL_RG, GL_HALF_FLOAT };
	}

	// Scene buffer.
	glGenFramebuffers(1, &framebuffer.fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.fbo);
	glGenRenderbuffers(1, &framebuffer.depth);
	glBindRenderbuffer(GL_RENDERBUFFER, framebuffer.depth);
	glRenderbufferStorage(GL_RENDERBUFFER, use_depth24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, w, h);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, framebuffer.depth);
	framebuffer.color = gles2_framebuffer_color_texture(w, h, color_format, GL_NEAREST);
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		gles2_framebuffer_delete_scene(framebuffer);
		framebuffer.active = false;
		WARN_PRINT("Could not create framebuffer!!");
	}

	// Screen copy.
	status = gles2_framebuffer_make_pair(framebuffer.sample_fbo, framebuffer.sample_color, w, h, color_format, GL_NEAREST);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		gles2_framebuffer_delete_scene(framebuffer);
		gles2_framebuffer_delete_pair(framebuffer.sample_fbo, framebuffer.sample_color);
		framebuffer.active = false;
		WARN_PRINT("Could not create framebuffer!!");
	}
	// After a failure the next frame starts again from nothing (no scene
	// buffer to release first): a copy buffer kept now would be lost then.
	if (!framebuffer.active)
		gles2_framebuffer_delete_pair(framebuffer.sample_fbo, framebuffer.sample_color);

	// Blur buffers. Names forgotten with a lost context are made again even
	// at an unchanged size: glow would otherwise draw into the window.
	int blur_size = _GLOBAL_DEF("rasterizer/blur_buffer_size", 256);
	if (blur_size > GLES2_FRAMEBUFFER_MAX_SQUARE) {
		ERR_PRINT("\"rasterizer/blur_buffer_size\" is above 4096: 256 is used.");
		blur_size = 256;
	}
	if (framebuffer.blur_size != blur_size || !framebuffer.blur[0].fbo) {
		for (int i = 0; i < 3; i++)
			gles2_framebuffer_delete_pair(framebuffer.blur[i].fbo, framebuffer.blur[i].color);
		framebuffer.blur_size = blur_size;
		// A size below 1 makes no buffer GL could draw into.
		if (blur_size < 1) {
			framebuffer.blur_size = 0;
			ERR_PRINT("Condition ' blur_size < 1 ' is true.");
		}
		for (int i = 0; framebuffer.blur_size > 0 && i < 3; i++) {
			status = gles2_framebuffer_make_pair(framebuffer.blur[i].fbo, framebuffer.blur[i].color, blur_size, blur_size, color_format, GL_LINEAR);
			ERR_CONTINUE(status != 0x8CD5);
		}
	}

	// Luminance chain, largest first.
	int lum_size = _GLOBAL_DEF("rasterizer/luminance_buffer_size", 81);
	if (lum_size > GLES2_FRAMEBUFFER_MAX_SQUARE) {
		ERR_PRINT("\"rasterizer/luminance_buffer_size\" is above 4096: 81 is used.");
		lum_size = 81;
	}
	if (framebuffer.luminance.size() == 0 || framebuffer.luminance[0].size != lum_size) {
		for (int i = 0; i < framebuffer.luminance.size(); i++)
			gles2_framebuffer_delete_pair(framebuffer.luminance[i].fbo, framebuffer.luminance[i].color);
		framebuffer.luminance.clear();
		for (int base = lum_size; base > 0; base /= 3) {
			FrameBuffer::Luminance level;
			level.size = base;
			status = gles2_framebuffer_make_pair(level.fbo, level.color, base, base, lum_format, GL_NEAREST);
			if (status != GL_FRAMEBUFFER_COMPLETE) {
				// A level left out of the chain is held by nobody.
				gles2_framebuffer_delete_pair(level.fbo, level.color);
			}
			ERR_CONTINUE(status != 0x8CD5);
			framebuffer.luminance.push_back(level);
		}
	}

	glBindTexture(GL_TEXTURE_2D, 0);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
}
