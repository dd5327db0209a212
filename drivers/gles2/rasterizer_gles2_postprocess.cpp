/*************************************************************************/
/*  rasterizer_gles2_postprocess.cpp                                     */
/*************************************************************************/
// Effects of a scene drawn off screen: the glow image (the glow amount the
// scene left in alpha, bloom of bright pixels and, with HDR, what lies above
// the HDR threshold, shrunk and blurred in the blur buffers) and the
// adapted luminance of automatic exposure (the scene reduced to one texel
// and eased towards, per viewport, over time).
//
// Everything is combined arithmetically inside the copy program; GL
// blending stays off throughout.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "drivers/gles2/shaders/copy_shader_gles2.h"

namespace {

// The whole of the bound source texture over the whole GL viewport.
const Vector2 GLES2_POSTPROCESS_QUAD[4] = { Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1), Vector2(-1, -1) };
const Vector2 GLES2_POSTPROCESS_QUAD_UV[4] = { Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0) };

} // namespace

void RasterizerGLES2::_process_glow_bloom() {
	ERR_FAIL_COND(!current_env);
	const Variant *fx = current_env->fx_param;
	const bool hdr = current_vd && current_env->fx_enabled[VisualServer::ENV_FX_HDR];

	// Extraction, minified into the whole first blur buffer.
	glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.blur[0].fbo);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, framebuffer.color);
	copy_shader->set_conditional(CopyShaderGLES2::USE_GLOW_COPY, true);
	copy_shader->set_conditional(CopyShaderGLES2::USE_HDR, hdr);
	copy_shader->bind();
	copy_shader->set_uniform(CopyShaderGLES2::BLOOM, float(fx[VisualServer::ENV_FX_PARAM_GLOW_BLOOM]));
	copy_shader->set_uniform(CopyShaderGLES2::BLOOM_TRESHOLD, float(fx[VisualServer::ENV_FX_PARAM_GLOW_BLOOM_TRESHOLD]));
	copy_shader->set_uniform(CopyShaderGLES2::SOURCE, 0);
	if (hdr) {
		glActiveTexture(GL_TEXTURE2);
		glBindTexture(GL_TEXTURE_2D, current_vd->lum_color);
		copy_shader->set_uniform(CopyShaderGLES2::HDR_SOURCE, 2);
		copy_shader->set_uniform(CopyShaderGLES2::TONEMAP_EXPOSURE, float(fx[VisualServer::ENV_FX_PARAM_HDR_EXPOSURE]));
		copy_shader->set_uniform(CopyShaderGLES2::TONEMAP_WHITE, float(fx[VisualServer::ENV_FX_PARAM_HDR_WHITE]));
		copy_shader->set_uniform(CopyShaderGLES2::HDR_GLOW_TRESHOLD, float(fx[VisualServer::ENV_FX_PARAM_HDR_GLOW_TRESHOLD]));
		copy_shader->set_uniform(CopyShaderGLES2::HDR_GLOW_SCALE, float(fx[VisualServer::ENV_FX_PARAM_HDR_GLOW_SCALE]));
		glActiveTexture(GL_TEXTURE0);
	}
	glViewport(0, 0, framebuffer.blur_size, framebuffer.blur_size);
	_copy_screen_quad();
	copy_shader->set_conditional(CopyShaderGLES2::USE_GLOW_COPY, false);
	copy_shader->set_conditional(CopyShaderGLES2::USE_HDR, false);

	// Separable blur: each pass goes down into the second buffer and back
	// across into the first.
	const int passes = fx[VisualServer::ENV_FX_PARAM_GLOW_BLUR_PASSES];
	const double texel = 1.0 / double(framebuffer.blur_size);
	const Vector2 pixel_size = Vector2(float(texel), float(texel));
	const float blur_scale = fx[VisualServer::ENV_FX_PARAM_GLOW_BLUR_SCALE];
	const float blur_strength = fx[VisualServer::ENV_FX_PARAM_GLOW_BLUR_STRENGTH];

	for (int i = 0; i < passes; i++) {
		for (int dir = 0; dir < 2; dir++) {
			const bool vertical = dir == 0;
			const FrameBuffer::Blur &target = framebuffer.blur[vertical ? 1 : 0];
			const FrameBuffer::Blur &source = framebuffer.blur[vertical ? 0 : 1];
			glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
			glBindTexture(GL_TEXTURE_2D, source.color);
			copy_shader->set_conditional(CopyShaderGLES2::BLUR_V_PASS, vertical);
			copy_shader->set_conditional(CopyShaderGLES2::BLUR_H_PASS, !vertical);
			copy_shader->bind();
			copy_shader->set_uniform(CopyShaderGLES2::PIXEL_SIZE, pixel_size);
			copy_shader->set_uniform(CopyShaderGLES2::PIXEL_SCALE, blur_scale);
			copy_shader->set_uniform(CopyShaderGLES2::BLUR_MAGNITUDE, blur_strength);
			_draw_gui_primitive(4, GLES2_POSTPROCESS_QUAD, nullptr, GLES2_POSTPROCESS_QUAD_UV);
		}
	}

	copy_shader->set_conditional(CopyShaderGLES2::BLUR_V_PASS, false);
	copy_shader->set_conditional(CopyShaderGLES2::BLUR_H_PASS, false);
	copy_shader->set_conditional(CopyShaderGLES2::USE_HDR, false);
}

void RasterizerGLES2::_process_hdr() {
	// The chain and the viewport's own texel are what the passes read and
	// write: without them there is nothing to measure into.
	ERR_FAIL_COND(!current_env);
	ERR_FAIL_COND(!current_vd);
	ERR_FAIL_COND(framebuffer.luminance.size() == 0);
	const Variant *fx = current_env->fx_param;

	// Measure: the luminance of the used part of the scene into level 0.
	glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.luminance[0].fbo);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, framebuffer.color);
	copy_shader->set_conditional(CopyShaderGLES2::USE_HDR_COPY, true);
	copy_shader->bind();
	copy_shader->set_uniform(CopyShaderGLES2::SOURCE, 0);
	glViewport(0, 0, framebuffer.luminance[0].size, framebuffer.luminance[0].size);
	_copy_screen_quad();
	copy_shader->set_conditional(CopyShaderGLES2::USE_HDR_COPY, false);

	// Reduce by 3 x 3 blocks down the chain; the one-texel level stores.
	copy_shader->set_conditional(CopyShaderGLES2::USE_HDR_REDUCE, true);
	copy_shader->bind();
	for (int i = 1; i < framebuffer.luminance.size(); i++) {
		FrameBuffer::Luminance &level = framebuffer.luminance[i];
		const double texel = 1.0 / double(framebuffer.luminance[i - 1].size);
		const Vector2 pixel_size = Vector2(float(texel), float(texel));

		glBindFramebuffer(GL_FRAMEBUFFER, level.fbo);
		glBindTexture(GL_TEXTURE_2D, framebuffer.luminance[i - 1].color);
		glViewport(0, 0, level.size, level.size);
		copy_shader->set_uniform(CopyShaderGLES2::SOURCE, 0);

		if (level.size == 1) {
			copy_shader->set_conditional(CopyShaderGLES2::USE_HDR_STORE, true);
			copy_shader->bind();
			glActiveTexture(GL_TEXTURE1);
			glBindTexture(GL_TEXTURE_2D, current_vd->lum_color);
			copy_shader->set_uniform(CopyShaderGLES2::SOURCE_VD_LUM, 1);
			copy_shader->set_uniform(CopyShaderGLES2::HDR_TIME_DELTA, float(time_delta));
			copy_shader->set_uniform(CopyShaderGLES2::HDR_EXP_ADJ_SPEED, float(fx[VisualServer::ENV_FX_PARAM_HDR_EXPOSURE_ADJUST_SPEED]));
			copy_shader->set_uniform(CopyShaderGLES2::MIN_LUMINANCE, float(fx[VisualServer::ENV_FX_PARAM_HDR_MIN_LUMINANCE]));
			copy_shader->set_uniform(CopyShaderGLES2::MAX_LUMINANCE, float(fx[VisualServer::ENV_FX_PARAM_HDR_MAX_LUMINANCE]));
			copy_shader->set_uniform(CopyShaderGLES2::SOURCE, 0);
			glActiveTexture(GL_TEXTURE0);
			// The framebuffer just bound now belongs to the viewport, which
			// keeps the new value; its old texel, bound for reading, becomes
			// the chain's last level and is overwritten next frame.
			SWAP(current_vd->lum_color, level.color);
			SWAP(current_vd->lum_fbo, level.fbo);
		}

		copy_shader->set_uniform(CopyShaderGLES2::PIXEL_SIZE, pixel_size);
		_draw_gui_primitive(4, GLES2_POSTPROCESS_QUAD, nullptr, GLES2_POSTPROCESS_QUAD_UV);
	}

	copy_shader->set_conditional(CopyShaderGLES2::USE_HDR_REDUCE, false);
	copy_shader->set_conditional(CopyShaderGLES2::USE_HDR_STORE, false);
	draw_next_frame = true;
}
