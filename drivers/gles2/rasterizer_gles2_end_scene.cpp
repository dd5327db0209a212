/*************************************************************************/
/*  rasterizer_gles2_end_scene.cpp                                       */
/*************************************************************************/
// End of a 3D scene: clears the target, draws the opaque list, the texture
// background and the alpha list, and, when an effect or a shrunk buffer asks
// for it, runs the post-processing chain and copies the result into the
// target in one pass of the copy program.
//
// Call order:
//   end_scene
//     choose the path (direct, or off screen into framebuffer.fbo)
//     clear (debug overdraw, transparent target, environment background)
//     opaque list  (sort_mat_light_type_flags, _render_list_forward)
//     texture or cube-map background (_draw_tex_bg)
//     alpha list   (sort_z, _render_list_forward)
//     off screen:  _process_hdr, _process_glow_bloom, final copy
//     close        (forget environment and debug mode, debug overlays)
//
// On the off-screen path the scene buffer's alpha is the glow amount of each
// pixel, never coverage: the final copy writes alpha 1.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/globals.h"
#include "drivers/gles2/shaders/copy_shader_gles2.h"
#include "drivers/gles2/shaders/material_shader_gles2.h"

namespace {

// Tone mappers of the environment's HDR parameter.
const int GLES2_END_SCENE_TONEMAP_LOG = 1;
const int GLES2_END_SCENE_TONEMAP_REINHARDT = 2;
const int GLES2_END_SCENE_TONEMAP_REINHARDT_AUTOWHITE = 3;

// The effects of a scene as the end of scene uses them.
struct GLES2EndSceneFx {
	bool glow = false;
	bool hdr = false;
	bool bcs = false;
	bool srgb = false;
	bool fxaa = false;
};

GLES2EndSceneFx gles2_end_scene_fx(const RasterizerGLES2 &p_r) {
	GLES2EndSceneFx fx;
	const RasterizerGLES2::Environment *env = p_r.current_env;
	if (!env)
		return fx;
	fx.glow = env->fx_enabled[VisualServer::ENV_FX_GLOW];
	// HDR reads and writes the viewport's adapted luminance: a scene without
	// viewport data is drawn as without HDR.
	fx.hdr = env->fx_enabled[VisualServer::ENV_FX_HDR] && p_r.current_vd;
	fx.bcs = env->fx_enabled[VisualServer::ENV_FX_BCS];
	fx.srgb = env->fx_enabled[VisualServer::ENV_FX_SRGB];
	fx.fxaa = env->fx_enabled[VisualServer::ENV_FX_FXAA];
	return fx;
}

// Whether the scene must be drawn into the off-screen buffer first.
bool gles2_end_scene_goes_offscreen(const RasterizerGLES2 &p_r) {
	if (!p_r.framebuffer.active)
		return false;
	if (p_r.using_canvas_bg || p_r.texscreen_used || p_r.framebuffer.scale != 1)
		return true;
	const RasterizerGLES2::Environment *env = p_r.current_env;
	if (!env)
		return false;
	// Fog is drawn by the material program itself and needs no copy.
	static const VisualServer::EnvironmentFx offscreen_fx[] = {
		VisualServer::ENV_FX_AMBIENT_LIGHT, VisualServer::ENV_FX_FXAA, VisualServer::ENV_FX_GLOW,
		VisualServer::ENV_FX_DOF_BLUR, VisualServer::ENV_FX_HDR, VisualServer::ENV_FX_BCS, VisualServer::ENV_FX_SRGB
	};
	for (VisualServer::EnvironmentFx effect : offscreen_fx)
		if (env->fx_enabled[effect])
			return true;
	return false;
}

// GL row of the bottom of the current viewport in the window.
int gles2_end_scene_window_y(const RasterizerGLES2 &p_r) {
	return int(p_r.window_size.y - (p_r.viewport.height + p_r.viewport.y));
}

// Step 5 of a scene: clears by the debug mode, the target and the
// environment's background. True when a texture or cube-map background is to
// be drawn after the opaque list.
bool gles2_end_scene_clear(RasterizerGLES2 &p_r, bool p_offscreen) {
	if (p_r.current_debug == VisualServer::SCENARIO_DEBUG_OVERDRAW) {
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		return false;
	}
	if (p_r.current_rt && p_r.current_rt_transparent) {
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		return false;
	}
	const RasterizerGLES2::Environment *env = p_r.current_env;
	if (!env) {
		glClearColor(0.3f, 0.3f, 0.3f, 0.0f);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		return false;
	}
	switch (env->bg_mode) {
		case VisualServer::ENV_BG_DEFAULT_COLOR:
		case VisualServer::ENV_BG_COLOR: {
			Color color;
			if (env->bg_mode == VisualServer::ENV_BG_COLOR)
				color = env->bg_param[VisualServer::ENV_BG_PARAM_COLOR];
			else
				color = _GLOBAL_DEF("render/default_clear_color", Color(0.3, 0.3, 0.3, 1.0));
			if (env->fx_enabled[VisualServer::ENV_FX_SRGB])
				color = color.to_linear();
			// Off screen the alpha channel holds the background's glow.
			const float alpha = p_offscreen ? float(env->bg_param[VisualServer::ENV_BG_PARAM_GLOW]) : 1.0f;
			glClearColor(color.r, color.g, color.b, alpha);
			glClearDepth(1.0);
			glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
			return false;
		}
		case VisualServer::ENV_BG_TEXTURE:
		case VisualServer::ENV_BG_CUBEMAP:
			glClear(GL_DEPTH_BUFFER_BIT);
			return true;
		case VisualServer::ENV_BG_KEEP:
		case VisualServer::ENV_BG_CANVAS:
			// What is in the buffer (or the canvas drawn before) stays.
			glClear(GL_DEPTH_BUFFER_BIT);
			return false;
		default:
			return false;
	}
}

// Blending of both passes; GL_BLEND itself is left off for the opaque pass
// and switched per material by forward rendering.
void gles2_end_scene_blend_setup(RasterizerGLES2 &p_r) {
	glBlendEquation(GL_FUNC_ADD);
	if (p_r.current_rt && p_r.current_rt_transparent)
		glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	else
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glDisable(GL_BLEND);
	p_r.current_blend_mode = VisualServer::MATERIAL_BLEND_MODE_MIX;
}

// The copy program's tone-mapper conditionals for the final copy and the
// luminance passes; values outside the list are linear.
void gles2_end_scene_set_tonemapper(CopyShaderGLES2 *p_copy, int p_tonemapper) {
	p_copy->set_conditional(CopyShaderGLES2::USE_LOG_TONEMAPPER, p_tonemapper == GLES2_END_SCENE_TONEMAP_LOG);
	p_copy->set_conditional(CopyShaderGLES2::USE_REINHARDT_TONEMAPPER, p_tonemapper == GLES2_END_SCENE_TONEMAP_REINHARDT || p_tonemapper == GLES2_END_SCENE_TONEMAP_REINHARDT_AUTOWHITE);
	p_copy->set_conditional(CopyShaderGLES2::USE_AUTOWHITE, p_tonemapper == GLES2_END_SCENE_TONEMAP_REINHARDT_AUTOWHITE);
}

// Every conditional the final copy may have set, off again, so that the
// other users of the programs start from none.
void gles2_end_scene_reset_conditionals(RasterizerGLES2 &p_r) {
	static const CopyShaderGLES2::Conditionals copy_conditionals[] = {
		CopyShaderGLES2::USE_BCS, CopyShaderGLES2::USE_SRGB, CopyShaderGLES2::USE_GLOW,
		CopyShaderGLES2::USE_HDR, CopyShaderGLES2::USE_NO_ALPHA, CopyShaderGLES2::USE_FXAA,
		CopyShaderGLES2::USE_GLOW_SCREEN, CopyShaderGLES2::USE_GLOW_SOFTLIGHT,
		CopyShaderGLES2::USE_REINHARDT_TONEMAPPER, CopyShaderGLES2::USE_AUTOWHITE,
		CopyShaderGLES2::USE_LOG_TONEMAPPER
	};
	for (CopyShaderGLES2::Conditionals c : copy_conditionals)
		p_r.copy_shader->set_conditional(c, false);
	p_r.material_shader->set_conditional(MaterialShaderGLES2::USE_8BIT_HDR, false);
}

} // namespace

void RasterizerGLES2::end_scene() {
	glEnable(GL_BLEND);
	glDepthMask(GL_TRUE);
	glEnable(GL_DEPTH_TEST);
	glDisable(GL_SCISSOR_TEST);

	const GLES2EndSceneFx fx = gles2_end_scene_fx(*this);
	const bool offscreen = gles2_end_scene_goes_offscreen(*this);

	if (offscreen) {
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.fbo);
		const int w = viewport.width / framebuffer.scale;
		const int h = viewport.height / framebuffer.scale;
		glViewport(0, 0, w, h);
		glScissor(0, 0, w, h);
		material_shader->set_conditional(MaterialShaderGLES2::USE_8BIT_HDR, !use_fp16_fb && fx.hdr);
	} else if (current_rt) {
		glScissor(0, 0, viewport.width, viewport.height);
	} else {
		glScissor(viewport.x, gles2_end_scene_window_y(*this), viewport.width, viewport.height);
	}

	glEnable(GL_SCISSOR_TEST);
	glClearDepth(1.0);
	const bool draw_tex_bg = gles2_end_scene_clear(*this, offscreen);
	glDisable(GL_SCISSOR_TEST);
	current_depth_test = true;
	current_depth_mask = true;
	texscreen_copied = false;

	gles2_end_scene_blend_setup(*this);

	opaque_render_list.sort_mat_light_type_flags();
	_render_list_forward(&opaque_render_list, camera_transform, camera_transform_inverse, camera_projection, false, fragment_lighting, false);

	// Drawn at the far plane with the depth test on: it fills only what the
	// opaque pass left empty.
	if (draw_tex_bg)
		_draw_tex_bg();

	gles2_end_scene_blend_setup(*this);
	material_shader->set_conditional(MaterialShaderGLES2::USE_GLOW, false);
	// The alpha pass keeps the glow amounts the opaque pass wrote.
	if (fx.glow)
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);

	alpha_render_list.sort_z();
	_render_list_forward(&alpha_render_list, camera_transform, camera_transform_inverse, camera_projection, false, fragment_lighting, true);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

	if (offscreen)
		_end_scene_post_process(fx.glow, fx.hdr, fx.bcs, fx.srgb, fx.fxaa);

	current_env = nullptr;
	current_debug = VisualServer::SCENARIO_DEBUG_DISABLED;
	if (_GLOBAL_DEF("rasterizer/debug_shadow_maps", false))
		_debug_shadows();
	if (using_canvas_bg) {
		using_canvas_bg = false;
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	}
}

void RasterizerGLES2::_end_scene_post_process(bool p_glow, bool p_hdr, bool p_bcs, bool p_srgb, bool p_fxaa) {
	// Everything from here combines inside the copy program, never by GL
	// blending.
	for (int i = 0; i < 9; i++)
		glDisableVertexAttribArray(i);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	glDisable(GL_BLEND);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_SCISSOR_TEST);
	glDepthMask(GL_FALSE);

	if (p_hdr) {
		gles2_end_scene_set_tonemapper(copy_shader, int(current_env->fx_param[VisualServer::ENV_FX_PARAM_HDR_TONEMAPPER]));
		_process_hdr();
	}
	if (p_glow) {
		_process_glow_bloom();
		const int mode = current_env->fx_param[VisualServer::ENV_FX_PARAM_GLOW_BLUR_BLEND_MODE];
		copy_shader->set_conditional(CopyShaderGLES2::USE_GLOW_SCREEN, mode == 1);
		copy_shader->set_conditional(CopyShaderGLES2::USE_GLOW_SOFTLIGHT, mode == 2);
	}

	if (current_rt) {
		glBindFramebuffer(GL_FRAMEBUFFER, current_rt->fbo);
		glViewport(0, 0, viewport.width, viewport.height);
	} else {
		glBindFramebuffer(GL_FRAMEBUFFER, base_framebuffer);
		glViewport(viewport.x, int(window_size.y - (viewport.height + viewport.y)), viewport.width, viewport.height);
	}

	copy_shader->set_conditional(CopyShaderGLES2::USE_BCS, p_bcs);
	copy_shader->set_conditional(CopyShaderGLES2::USE_SRGB, p_srgb);
	copy_shader->set_conditional(CopyShaderGLES2::USE_GLOW, p_glow);
	copy_shader->set_conditional(CopyShaderGLES2::USE_HDR, p_hdr);
	copy_shader->set_conditional(CopyShaderGLES2::USE_NO_ALPHA, true);
	copy_shader->set_conditional(CopyShaderGLES2::USE_FXAA, p_fxaa);
	copy_shader->bind();

	if (p_glow) {
		glActiveTexture(GL_TEXTURE1);
		glBindTexture(GL_TEXTURE_2D, framebuffer.blur[0].color);
		copy_shader->set_uniform(CopyShaderGLES2::GLOW_SOURCE, 1);
	}
	if (p_hdr) {
		glActiveTexture(GL_TEXTURE2);
		glBindTexture(GL_TEXTURE_2D, current_vd->lum_color);
		copy_shader->set_uniform(CopyShaderGLES2::HDR_SOURCE, 2);
		copy_shader->set_uniform(CopyShaderGLES2::TONEMAP_EXPOSURE, float(current_env->fx_param[VisualServer::ENV_FX_PARAM_HDR_EXPOSURE]));
		copy_shader->set_uniform(CopyShaderGLES2::TONEMAP_WHITE, float(current_env->fx_param[VisualServer::ENV_FX_PARAM_HDR_WHITE]));
	}
	if (p_fxaa) {
		// The target's pixels, also when the scene buffer is shrunk.
		copy_shader->set_uniform(CopyShaderGLES2::PIXEL_SIZE, Vector2(1.0 / viewport.width, 1.0 / viewport.height));
	}
	if (p_bcs) {
		const Environment *env = current_env;
		copy_shader->set_uniform(CopyShaderGLES2::BCS, Vector3(env->fx_param[VisualServer::ENV_FX_PARAM_BCS_BRIGHTNESS], env->fx_param[VisualServer::ENV_FX_PARAM_BCS_CONTRAST], env->fx_param[VisualServer::ENV_FX_PARAM_BCS_SATURATION]));
	}

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, framebuffer.color);
	copy_shader->set_uniform(CopyShaderGLES2::SOURCE, 0);
	_copy_screen_quad();

	gles2_end_scene_reset_conditionals(*this);

	if (p_hdr && _GLOBAL_DEF("rasterizer/debug_hdr", false))
		_debug_luminances();
}
