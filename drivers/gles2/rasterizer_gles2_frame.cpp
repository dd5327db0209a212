/*************************************************************************/
/*  rasterizer_gles2_frame.cpp                                           */
/*************************************************************************/
// The frame around everything the driver draws: the frame clock and the
// per-frame uploads, the output (a render target or the window), the
// viewport, clearing and reading it back, and presenting the result.
//
// The visual server hands rectangles with the origin at the top left; GL
// counts rows from the bottom, so the window's rectangles are flipped
// against its height here. A render target is drawn from its own row 0.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/os/os.h"
#include "drivers/gles2/shaders/canvas_shader_gles2.h"

namespace {

// Bytes of one bone (three RGBA float texels) and of one multimesh instance
// (four RGBA float texels) in the upload staging buffer.
const int GLES2_FRAME_BONE_BYTES = 12 * sizeof(float);
const int GLES2_FRAME_TEXEL_BYTES = 4 * sizeof(float);
const int GLES2_FRAME_INSTANCE_BYTES = 16 * sizeof(float);

} // namespace

void RasterizerGLES2::begin_frame() {
	_update_framebuffer();

	glDepthFunc(GL_LEQUAL);
	glFrontFace(GL_CW);

	canvas_shader->set_conditional(CanvasShaderGLES2::SHADOW_PCF5, shadow_filter == SHADOW_FILTER_PCF5);
	canvas_shader->set_conditional(CanvasShaderGLES2::SHADOW_PCF13, shadow_filter == SHADOW_FILTER_PCF13);
	canvas_shader->set_conditional(CanvasShaderGLES2::SHADOW_ESM, shadow_filter == SHADOW_FILTER_ESM);

	// Without an OS (a bare driver) the window size stays as last given.
	if (OS *os = OS::get_singleton()) {
		OS::VideoMode mode = os->get_video_mode(0);
		window_size = Size2(mode.width, mode.height);
		// Millisecond resolution, so that TIME steps the same on every machine.
		double now = double(os->get_ticks_usec() / 1000) / 1000.0;
		// The first frame measures from itself: there is no frame before it.
		time_delta = frame == 0 ? 0.0 : now - last_time;
		last_time = now;
	}
	frame++;

	// Whatever the frame leaves undrawn shows up in a colour nobody uses.
	clear_viewport(Color(1, 0, 0.5, 1));

	int texture_mem = _rinfo.texture_mem;
	_rinfo = _Rinfo();
	_rinfo.texture_mem = texture_mem;

	_update_fixed_materials();

	while (SelfList<Shader> *first = _shader_dirty_list.first()) {
		Shader *shader = first->self();
		_update_shader(shader);
		// Compiling takes the shader off the list; should it not, the frame
		// must still go on rather than compile it forever.
		if (shader->dirty_list.in_list())
			_shader_dirty_list.remove(&shader->dirty_list);
	}

	while (SelfList<Skeleton> *first = _skeleton_dirty_list.first()) {
		Skeleton *skeleton = first->self();
		_skeleton_dirty_list.remove(first);
		int bones = skeleton->bones.size();
		int width = next_power_of_2(3 * bones);
		// Only a skeleton with a bone texture has anything to upload, and the
		// upload reads width texels from the staging buffer: skip (and say
		// so) what would read past it.
		if (!skeleton->tex_id || bones == 0)
			continue;
		ERR_CONTINUE(int64_t(width) * GLES2_FRAME_TEXEL_BYTES > skinned_buffer_size);
		float *dst = reinterpret_cast<float *>(skinned_buffer);
		for (int b = 0; b < bones; b++) {
			const Skeleton::Bone &bone = skeleton->bones[b];
			for (int r = 0; r < 3; r++) {
				*dst++ = bone.mtx[0][r];
				*dst++ = bone.mtx[1][r];
				*dst++ = bone.mtx[2][r];
				*dst++ = bone.mtx[3][r];
			}
		}
		for (int64_t t = int64_t(bones) * GLES2_FRAME_BONE_BYTES; t < int64_t(width) * GLES2_FRAME_TEXEL_BYTES; t++)
			skinned_buffer[t] = 0;
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, skeleton->tex_id);
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, 1, GL_RGBA, GL_FLOAT, skinned_buffer);
	}

	while (SelfList<MultiMesh> *first = _multimesh_dirty_list.first()) {
		MultiMesh *multimesh = first->self();
		_multimesh_dirty_list.remove(first);
		if (!multimesh->tex_id)
			continue;
		int count = multimesh->elements.size();
		int64_t texels_bytes = int64_t(multimesh->tw) * multimesh->th * GLES2_FRAME_TEXEL_BYTES;
		ERR_CONTINUE(texels_bytes > skinned_buffer_size || int64_t(count) * GLES2_FRAME_INSTANCE_BYTES > texels_bytes);
		float *dst = reinterpret_cast<float *>(skinned_buffer);
		for (int i = 0; i < count; i++) {
			const MultiMesh::Element &e = multimesh->elements[i];
			for (int k = 0; k < 16; k++)
				*dst++ = e.matrix[k];
		}
		for (int64_t t = int64_t(count) * GLES2_FRAME_INSTANCE_BYTES; t < texels_bytes; t++)
			skinned_buffer[t] = 0;
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, multimesh->tex_id);
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, multimesh->tw, multimesh->th, GL_RGBA, GL_FLOAT, skinned_buffer);
	}

	draw_next_frame = false;
}

void RasterizerGLES2::set_render_target(RID p_render_target, bool p_transparent_bg, bool p_vflip) {
	if (!p_render_target.is_valid()) {
		glBindFramebuffer(GL_FRAMEBUFFER, base_framebuffer);
		current_rt = nullptr;
		current_rt_vflip = false;
		return;
	}
	RenderTarget *rt = render_target_owner.get(p_render_target);
	ERR_FAIL_COND(!rt);
	ERR_FAIL_COND(rt->fbo==0);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	current_rt = rt;
	current_rt_transparent = p_transparent_bg;
	// A render target is read as a texture whose first row is the bottom:
	// the canvas is drawn upside down into it unless the target flips itself.
	current_rt_vflip = !p_vflip;
}

int RasterizerGLES2::_window_gl_y(int p_y, int p_height) const {
	return int(window_size.y - float(p_y + p_height));
}

void RasterizerGLES2::set_viewport(const VisualServer::ViewportRect &p_viewport) {
	viewport = p_viewport;
	if (current_rt)
		glViewport(0, 0, viewport.width, viewport.height);
	else
		glViewport(viewport.x, _window_gl_y(viewport.y, viewport.height), viewport.width, viewport.height);
}

void RasterizerGLES2::clear_viewport(const Color &p_color) {
	if (current_rt || using_canvas_bg)
		glScissor(0, 0, viewport.width, viewport.height);
	else
		glScissor(viewport.x, _window_gl_y(viewport.y, viewport.height), viewport.width, viewport.height);
	glEnable(GL_SCISSOR_TEST);
	glClearColor(p_color.r, p_color.g, p_color.b, p_color.a);
	glClear(GL_COLOR_BUFFER_BIT);
	glDisable(GL_SCISSOR_TEST);
}

void RasterizerGLES2::capture_viewport(Image *r_capture) {
	ERR_FAIL_COND(!r_capture);
	int width = viewport.width;
	int height = viewport.height;
	ERR_FAIL_COND(width <= 0 || height <= 0);
	DVector<uint8_t> pixels;
	pixels.resize(width * height * 4);
	{
		DVector<uint8_t>::Write w = pixels.write();
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
		if (current_rt) {
			glReadBuffer(GL_COLOR_ATTACHMENT0);
			glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, w.ptr());
		} else {
			glReadPixels(viewport.x, _window_gl_y(viewport.y, viewport.height), width, height, GL_RGBA, GL_UNSIGNED_BYTE, w.ptr());
			// The window's rows come bottom first; an image starts at the top.
			uint32_t *rows = reinterpret_cast<uint32_t *>(w.ptr());
			for (int r = 0; r < height / 2; r++) {
				uint32_t *a = rows + r * width;
				uint32_t *b = rows + (height - 1 - r) * width;
				for (int x = 0; x < width; x++) {
					uint32_t t = a[x];
					a[x] = b[x];
					b[x] = t;
				}
			}
		}
	}
	r_capture->create(width, height, 0, Image::FORMAT_RGBA, pixels);
}

void RasterizerGLES2::begin_canvas_bg() {
	if (framebuffer.active) {
		using_canvas_bg = true;
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.fbo);
		glViewport(0, 0, viewport.width, viewport.height);
	} else {
		using_canvas_bg = false;
	}
}

void RasterizerGLES2::end_frame() {
	if (OS *os = OS::get_singleton())
		os->swap_buffers();
}

void RasterizerGLES2::flush_frame() {
	glFlush();
}

void RasterizerGLES2::set_base_framebuffer(GLuint p_id, Vector2 p_size) {
	base_framebuffer = p_id;
	if (p_size.x != 0)
		window_size = p_size;
}
