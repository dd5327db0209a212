/*************************************************************************/
/*  rasterizer_gles2_programs.cpp                                        */
/*************************************************************************/
// Making, initialising, switching and releasing the built-in GL programs the
// driver owns, and giving custom code slots back.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/globals.h"
#include "core/os/memory.h"
#include "drivers/gles2/rasterizer_gles2_programs.h"

// Allocates the program objects that the other methods here dereference without a null check, so
// this has to run before any of them.
void RasterizerGLES2::_make_builtin_programs() {
	material_shader = memnew(MaterialShaderGLES2);
	canvas_shader = memnew(CanvasShaderGLES2);
	blur_shader = memnew(BlurShaderGLES2);
	copy_shader = memnew(CopyShaderGLES2);
	canvas_shadow_shader = memnew(CanvasShadowShaderGLES2);
	shader_precompiler = memnew(ShaderCompilerGLES2);
}

void RasterizerGLES2::_delete_builtin_programs() {
	// Reverse order of declaration.
	memdelete(shader_precompiler);
	// memdelete leaves the pointer's value unchanged, so each member is cleared by hand to avoid
	// keeping an address to freed memory.
	shader_precompiler = nullptr;
	memdelete(canvas_shadow_shader);
	canvas_shadow_shader = nullptr;
	memdelete(copy_shader);
	copy_shader = nullptr;
	memdelete(blur_shader);
	blur_shader = nullptr;
	memdelete(canvas_shader);
	canvas_shader = nullptr;
	memdelete(material_shader);
	material_shader = nullptr;
}

void RasterizerGLES2::_init_builtin_programs() {
	// The blur program is never initialised: nothing draws with it yet.
	material_shader->init();
	canvas_shader->init();
	copy_shader->init();
	canvas_shadow_shader->init();

	// These are fixed at true, unlike the switches in _set_builtin_conditionals, which depend on
	// driver flags and a project setting.
	material_shader->set_conditional(MaterialShaderGLES2::USE_GLES_OVER_GL, true);
	canvas_shader->set_conditional(CanvasShaderGLES2::USE_GLES_OVER_GL, true);
	canvas_shadow_shader->set_conditional(CanvasShadowShaderGLES2::USE_GLES_OVER_GL, true);
	copy_shader->set_conditional(CopyShaderGLES2::USE_GLES_OVER_GL, true);
}

void RasterizerGLES2::_set_builtin_conditionals() {
	// The flag is inverted: with use_rgba_shadowmaps true, USE_DEPTH_SHADOWS is off in both the
	// material and canvas shadow programs. Keep the two in step.
	material_shader->set_conditional(MaterialShaderGLES2::USE_DEPTH_SHADOWS, !use_rgba_shadowmaps);
	canvas_shadow_shader->set_conditional(CanvasShadowShaderGLES2::USE_DEPTH_SHADOWS, !use_rgba_shadowmaps);
	copy_shader->set_conditional(CopyShaderGLES2::USE_8BIT_HDR, !use_fp16_fb);
	// Registers false as the default and returns the project's value if one is set. It is read
	// only when this method runs, so a later change needs another call.
	bool pixel_snap = _GLOBAL_DEF("rasterizer/use_pixel_snap", false);
	canvas_shader->set_conditional(CanvasShaderGLES2::USE_DEPTH_SHADOWS, read_depth_supported);
	canvas_shader->set_conditional(CanvasShaderGLES2::USE_PIXEL_SNAP, pixel_snap);
}

// Id 0 means no slot is held. The mode must still be the one the code was registered under, since
// it picks the program whose slot is freed.
void RasterizerGLES2::_shader_release_custom_code(Shader *p_shader) {
	if (!p_shader->custom_code_id)
		return;
	if (p_shader->mode == VisualServer::SHADER_MATERIAL) {
		material_shader->free_custom_shader(p_shader->custom_code_id);
	} else if (p_shader->mode == VisualServer::SHADER_CANVAS_ITEM) {
		canvas_shader->free_custom_shader(p_shader->custom_code_id);
	}
	// Makes a repeat call harmless: an id of 7 is freed once, becomes 0, and the next call returns
	// early.
	p_shader->custom_code_id = 0;
}

void RasterizerGLES2::_clear_program_caches() {
	canvas_shader->clear_caches();
	material_shader->clear_caches();
	blur_shader->clear_caches();
	copy_shader->clear_caches();
}
