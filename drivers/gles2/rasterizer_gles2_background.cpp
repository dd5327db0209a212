/*************************************************************************/
/*  rasterizer_gles2_background.cpp                                      */
/*************************************************************************/
// The full-viewport quad that every post-processing pass and every copy of
// the scene buffer goes through, the screen copy that materials read, and
// the texture and cube-map backgrounds drawn behind the opaque geometry.
//
// The scene buffer is made at the (shrunk) window size while a viewport may
// use less of it: the quad samples only the part the viewport drew.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "drivers/gles2/shaders/copy_shader_gles2.h"

void RasterizerGLES2::_copy_screen_quad() {
	// Computed in floats, as the texture coordinates are sent.
	const float scale_u = float(viewport.width) / float(framebuffer.scale) / float(framebuffer.width);
	const float scale_v = float(viewport.height) / float(framebuffer.scale) / float(framebuffer.height);
	const Vector2 positions[4] = { Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1), Vector2(-1, -1) };
	const Vector2 uvs[4] = { Vector2(0, scale_v), Vector2(scale_u, scale_v), Vector2(scale_u, 0), Vector2(0, 0) };
	const Vector2 uvs2[4] = { Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0) };
	_draw_gui_primitive2(4, positions, nullptr, uvs, uvs2);
}

void RasterizerGLES2::_copy_to_texscreen() {
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_POINT_SPRITE);
	glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
	glDisable(GL_BLEND);

	glBlendEquation(GL_FUNC_ADD);
	if (current_rt && current_rt_transparent)
		glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	else
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	for (int i = 0; i <= 8; i++)
		glDisableVertexAttribArray(i);

	glActiveTexture(GL_TEXTURE0);
	glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.sample_fbo);
	glBindTexture(GL_TEXTURE_2D, framebuffer.color);
	copy_shader->bind();
	_copy_screen_quad();
	glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.fbo);
}

void RasterizerGLES2::_draw_tex_bg() {
	ERR_FAIL_COND(!current_env);

	glDepthMask(GL_TRUE);
	current_depth_mask = true;
	glEnable(GL_DEPTH_TEST);
	current_depth_test = true;
	glDisable(GL_CULL_FACE);
	glDisable(GL_BLEND);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

	const bool cubemap = current_env->bg_mode == VisualServer::ENV_BG_CUBEMAP;
	RID rid = current_env->bg_param[cubemap ? VisualServer::ENV_BG_PARAM_CUBEMAP : VisualServer::ENV_BG_PARAM_TEXTURE];
	if (!texture_owner.owns(rid))
		return;
	Texture *texture = texture_owner.get(rid);

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(texture->target, texture->tex_id);

	copy_shader->set_conditional(CopyShaderGLES2::USE_ENERGY, true);
	copy_shader->set_conditional(CopyShaderGLES2::USE_CUBEMAP, cubemap);
	copy_shader->set_conditional(CopyShaderGLES2::USE_CUSTOM_ALPHA, true);
	copy_shader->bind();
	if (cubemap)
		copy_shader->set_uniform(CopyShaderGLES2::SOURCE_CUBE, 0);
	else
		copy_shader->set_uniform(CopyShaderGLES2::SOURCE, 0);

	float energy = current_env->bg_param[VisualServer::ENV_BG_PARAM_ENERGY];
	// The 8-bit HDR encoding keeps colour at a quarter of its value.
	if (current_env->fx_enabled[VisualServer::ENV_FX_HDR] && !use_fp16_fb)
		energy *= 0.25f;
	copy_shader->set_uniform(CopyShaderGLES2::ENERGY, energy);
	// The scene buffer's alpha is the glow amount.
	copy_shader->set_uniform(CopyShaderGLES2::CUSTOM_ALPHA, float(current_env->bg_param[VisualServer::ENV_BG_PARAM_GLOW]));

	// At depth 1, the far plane: only what the opaque pass left is covered.
	const Vector3 corners[4] = { Vector3(-1, -1, 1), Vector3(1, -1, 1), Vector3(1, 1, 1), Vector3(-1, 1, 1) };
	Vector3 coords[4] = { Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 0) };
	const float bg_scale = current_env->bg_param[VisualServer::ENV_BG_PARAM_SCALE];

	if (!cubemap) {
		// Cover the viewport and crop the image symmetrically along one axis.
		const float tex_aspect = float(texture->width) / float(texture->height);
		const float vp_aspect = float(viewport.width) / float(viewport.height);
		for (int i = 0; i < 4; i++) {
			if (vp_aspect > tex_aspect)
				coords[i].y = (tex_aspect / vp_aspect) * (coords[i].y - 0.5f) + 0.5f;
			else
				coords[i].x = (vp_aspect / tex_aspect) * (coords[i].x - 0.5f) + 0.5f;
			coords[i].x *= bg_scale;
			coords[i].y *= bg_scale;
		}
	} else {
		// The direction through each corner of the near plane, turned with
		// the camera but not moved with it.
		real_t vp_w = 0, vp_h = 0;
		camera_projection.get_viewport_size(vp_w, vp_h);
		const real_t z_near = camera_projection.get_z_near();
		for (int i = 0; i < 4; i++) {
			const float u = coords[i].x;
			const float v = coords[i].y;
			Vector3 dir(bg_scale * vp_w * (2 * u - 1), bg_scale * vp_h * -(2 * v - 1), -z_near);
			dir = camera_transform.basis.xform(dir).normalized();
			dir.z = -dir.z;
			coords[i] = dir;
		}
	}

	_draw_primitive(4, corners, nullptr, nullptr, coords);

	copy_shader->set_conditional(CopyShaderGLES2::USE_ENERGY, false);
	copy_shader->set_conditional(CopyShaderGLES2::USE_RGBE, false);
	copy_shader->set_conditional(CopyShaderGLES2::USE_CUBEMAP, false);
	copy_shader->set_conditional(CopyShaderGLES2::USE_CUSTOM_ALPHA, false);
}
