/*************************************************************************/
/*  rasterizer_gles2.cpp                                                 */
/*************************************************************************/
// Construction, start-up settings, GL start-up, finish and the statistics
// and feature queries of the OpenGL driver.
//
// The constructor runs before anything may touch GL (the platform layer
// makes the driver right after the context, but the server calls init
// later), so it only reads settings and allocates; init does every GL call.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2.h"
#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/globals.h"
#include "core/os/memory.h"
#include "drivers/gles2/rasterizer_gles2_programs.h"

RasterizerGLES2 *RasterizerGLES2::singleton = nullptr;

namespace {

// Settings of the render lists and the skinning buffer are clamped to these.
const int GLES2_MIN_RENDER_ELEMENTS = 1024;
const int GLES2_MAX_RENDER_ELEMENTS = 64000;
const int GLES2_MIN_SKINNED_KB = 256;
const int GLES2_MAX_SKINNED_KB = 16384;

// Bone texels of the default skeleton texture: 4096 floats, 341 identity
// bones (three RGBA rows each) and four zeros left over.
const int GLES2_SKEL_DEFAULT_FLOATS = 4096;

} // namespace

RasterizerGLES2 *RasterizerGLES2::get_singleton() {
	return singleton;
}

Rasterizer *create_rasterizer_gles2(bool p_compress_arrays, bool p_keep_ram_copy, bool p_default_fragment_lighting, bool p_use_reload_hooks) {
	return memnew(RasterizerGLES2(p_compress_arrays, p_keep_ram_copy, p_default_fragment_lighting, p_use_reload_hooks));
}

RasterizerGLES2::RasterizerGLES2(bool p_compress_arrays, bool p_keep_ram_copy, bool p_default_fragment_lighting, bool p_use_reload_hooks) {
	singleton = this;

	for (int i = 0; i < MAX_SCENE_LIGHTS; i++)
		light_instances[i] = nullptr;
	for (int i = 0; i < RenderList::MAX_LIGHTS; i++)
		directional_lights[i] = nullptr;

	int elements = _GLOBAL_DEF("rasterizer/max_render_elements", int(RenderList::DEFAULT_MAX_ELEMENTS));
	if (elements > GLES2_MAX_RENDER_ELEMENTS)
		elements = GLES2_MAX_RENDER_ELEMENTS;
	if (elements < GLES2_MIN_RENDER_ELEMENTS)
		elements = GLES2_MIN_RENDER_ELEMENTS;
	RenderList::max_elements = elements;
	opaque_render_list.init();
	alpha_render_list.init();

	int skinned_kb = _GLOBAL_DEF("rasterizer/skeleton_buffer_size_kb", int(DEFAULT_SKINNED_BUFFER_SIZE));
	if (skinned_kb < GLES2_MIN_SKINNED_KB)
		skinned_kb = GLES2_MIN_SKINNED_KB;
	if (skinned_kb > GLES2_MAX_SKINNED_KB)
		skinned_kb = GLES2_MAX_SKINNED_KB;
	skinned_buffer_size = skinned_kb * 1024;
	skinned_buffer = memnew_arr(uint8_t, skinned_buffer_size);

	keep_copies = p_keep_ram_copy;
	use_reload_hooks = p_use_reload_hooks;
	// The fragment-lighting default is the setting's own, not the argument.
	(void)p_compress_arrays;
	(void)p_default_fragment_lighting;
	fragment_lighting = _GLOBAL_DEF("rasterizer/use_fragment_lighting", true);
	read_depth_supported = true;

	const int filter = _GLOBAL_DEF("rasterizer/shadow_filter", 1);
	if (filter < SHADOW_FILTER_NONE || filter > SHADOW_FILTER_ESM) {
		ERR_PRINT("\"rasterizer/shadow_filter\" lies outside 0..3: 1 (PCF5) is used.");
		shadow_filter = SHADOW_FILTER_PCF5;
	} else {
		shadow_filter = ShadowFilterTechnique(filter);
	}
	if (Globals::get_singleton())
		Globals::get_singleton()->set_custom_property_info("rasterizer/shadow_filter", PropertyInfo(Variant::INT, "rasterizer/shadow_filter", PROPERTY_HINT_ENUM, "None,PCF5,PCF13,ESM", PROPERTY_USAGE_DEFAULT));
	use_fp16_fb = _GLOBAL_DEF("rasterizer/fp16_framebuffer", true);
	use_shadow_mapping = true;
	use_fast_texture_filter = !bool(_GLOBAL_DEF("rasterizer/trilinear_mipmap_filter", true));

	skel_default.resize(GLES2_SKEL_DEFAULT_FLOATS);
	for (int i = 0; i < GLES2_SKEL_DEFAULT_FLOATS; i++)
		skel_default[i] = 0.0f;
	for (int bone = 0; bone < GLES2_SKEL_DEFAULT_FLOATS / 12; bone++) {
		for (int row = 0; row < 3; row++)
			skel_default[bone * 12 + row * 4 + row] = 1.0f;
	}

	_make_builtin_programs();

	base_framebuffer = 0;
	frame = 0;
	draw_next_frame = false;
	use_framebuffers = true;
	framebuffer.active = false;
	tc0_id_cache = 0;
	tc0_idx = 0;
}

RasterizerGLES2::~RasterizerGLES2() {
	_delete_builtin_programs();
	memdelete_arr(skinned_buffer);
	skinned_buffer = nullptr;
	if (singleton == this)
		singleton = nullptr;
}

void RasterizerGLES2::init() {
	GLenum glew_status = glewInit();
	ERR_FAIL_COND(glew_status != GLEW_OK);
	// GLEW's own probing may leave an error flag behind on core profiles.
	while (glGetError() != GL_NO_ERROR) {
	}

	scene_pass = 1;

	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LEQUAL);
	glFrontFace(GL_CW);

	default_material = create_default_material();

	_init_builtin_programs();

	shadow = nullptr;
	shadow_pass = 0;
	framebuffer.fbo = 0;
	framebuffer.width = 0;
	framebuffer.height = 0;
	framebuffer.active = false;

	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

	_make_white_texture();

	pvr_supported = false;
	s3tc_supported = true;
	s3tc_srgb_supported = true;
	latc_supported = true;
	etc_supported = false;
	atitc_supported = false;
	npo2_textures_available = true;
	full_float_fb_supported = true;
	srgb_supported = true;
	float_linear_supported = true;
	use_hw_skeleton_xform = false;
	use_depth24 = true;
	use_texture_instancing = false;
	use_attribute_instancing = true;
	use_anisotropic_filter = true;

	read_depth_supported = _test_depth_shadow_buffer();
	use_rgba_shadowmaps = !read_depth_supported;

	// A GL without anisotropic filtering answers nothing here: level 1.0
	// (no anisotropy) is the one value every GL takes.
	GLfloat gl_max_aniso = 1.0f;
	if (GLEW_EXT_texture_filter_anisotropic)
		glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &gl_max_aniso);
	else
		use_anisotropic_filter = false;
	float aniso_setting = _GLOBAL_DEF("rasterizer/anisotropic_filter_level", 4.0);
	// GL refuses a level below 1 (and NaN) on every texture that asks.
	if (!(aniso_setting >= 1.0f)) {
		ERR_PRINT("\"rasterizer/anisotropic_filter_level\" is below 1 or not a number: 4 is used.");
		aniso_setting = 4.0f;
	}
	anisotropic_level = (aniso_setting > gl_max_aniso) ? gl_max_aniso : aniso_setting;

	use_half_float = true;

	GLint units = 0, tex_size = 0;
	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &tex_size);
	max_texture_units = units;
	max_texture_size = tex_size;

	// Read now, made when first needed (_shadow_make_maps).
	shadow_map_size = _GLOBAL_DEF("rasterizer/max_shadow_buffer_size", 1024);
	// A map of 8192 a side already takes 256 MB, as much again for its blur;
	// near 2^31 the GL driver gives way.
	if (shadow_map_size > 8192) {
		ERR_PRINT("\"rasterizer/max_shadow_buffer_size\" is above 8192: 1024 is used.");
		shadow_map_size = 1024;
	}
	shadow_maps_made = false;
	near_shadow_buffers.clear();

	shadow_material = material_create();
	shadow_mat_ptr = material_owner.owns(shadow_material) ? material_owner.get(shadow_material) : nullptr;

	_set_builtin_conditionals();

	npo2_textures_available = true;
	_rinfo.texture_mem = 0;
	current_env = nullptr;
	current_rt = nullptr;
	current_vd = nullptr;
	current_debug = VisualServer::SCENARIO_DEBUG_DISABLED;
	using_canvas_bg = false;

	_update_framebuffer();
}

void RasterizerGLES2::_make_white_texture() {
	static const int WHITE_TEX_SIZE = 8;
	uint8_t white[WHITE_TEX_SIZE * WHITE_TEX_SIZE * 3];
	for (int i = 0; i < WHITE_TEX_SIZE * WHITE_TEX_SIZE * 3; i++)
		white[i] = 255;
	glGenTextures(1, &white_tex);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, white_tex);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, WHITE_TEX_SIZE, WHITE_TEX_SIZE, 0, GL_RGB, GL_UNSIGNED_BYTE, white);
	glGenerateMipmap(GL_TEXTURE_2D);
	glBindTexture(GL_TEXTURE_2D, 0);
}

void RasterizerGLES2::finish() {
	free(default_material);
	free(shadow_material);
}

int RasterizerGLES2::get_render_info(VisualServer::RenderInfo p_info) {
	switch (p_info) {
		case VisualServer::INFO_OBJECTS_IN_FRAME:
			return _rinfo.object_count;
		case VisualServer::INFO_VERTICES_IN_FRAME:
			return _rinfo.vertex_count;
		case VisualServer::INFO_MATERIAL_CHANGES_IN_FRAME:
			return _rinfo.mat_change_count;
		case VisualServer::INFO_SHADER_CHANGES_IN_FRAME:
			return _rinfo.shader_change_count;
		case VisualServer::INFO_SURFACE_CHANGES_IN_FRAME:
			return _rinfo.surface_count;
		case VisualServer::INFO_DRAW_CALLS_IN_FRAME:
			return _rinfo.draw_calls;
		case VisualServer::INFO_USAGE_VIDEO_MEM_TOTAL:
			return 0;
		case VisualServer::INFO_VIDEO_MEM_USED:
			return get_render_info(VisualServer::INFO_TEXTURE_MEM_USED) + get_render_info(VisualServer::INFO_VERTEX_MEM_USED);
		case VisualServer::INFO_TEXTURE_MEM_USED:
			return _rinfo.texture_mem;
		case VisualServer::INFO_VERTEX_MEM_USED:
			return 0;
		default:
			return 0;
	}
}

bool RasterizerGLES2::has_feature(VisualServer::Features p_feature) {
	switch (p_feature) {
		case VisualServer::FEATURE_SHADERS:
			return true;
		case VisualServer::FEATURE_NEEDS_RELOAD_HOOK:
			return use_reload_hooks;
		default:
			return false;
	}
}

bool RasterizerGLES2::needs_to_draw_next_frame() {
	return draw_next_frame;
}

void RasterizerGLES2::set_use_framebuffers(bool p_use) {
	use_framebuffers = p_use;
}
