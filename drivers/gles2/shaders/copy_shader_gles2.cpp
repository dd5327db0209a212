/*************************************************************************/
/*  copy_shader_gles2.cpp                                                */
/*************************************************************************/
#include "drivers/gles2/shaders/copy_shader_gles2.h"

#include "drivers/gles2/shaders/copy.glsl.gen.h"

namespace {

// In the order of CopyShaderGLES2::Conditionals.
const char *copy_program_conditional_defines[] = {
	"#define USE_GLES_OVER_GL\n",
	"#define USE_CUBEMAP\n",
	"#define HIGHP_SOURCE\n",
	"#define USE_GLOW\n",
	"#define USE_HDR\n",
	"#define USE_BCS\n",
	"#define USE_GLOW_COPY\n",
	"#define USE_HDR_STORE\n",
	"#define USE_FXAA\n",
	"#define USE_ENERGY\n",
	"#define USE_CUSTOM_ALPHA\n",
	"#define USE_HIGHP_SOURCE\n",
	"#define BLUR_V_PASS\n",
	"#define BLUR_H_PASS\n",
	"#define SHADOW_BLUR_V_PASS\n",
	"#define USE_RGBA_DEPTH\n",
	"#define SHADOW_BLUR_H_PASS\n",
	"#define USE_8BIT_HDR\n",
	"#define USE_AUTOWHITE\n",
	"#define USE_REINHARDT_TONEMAPPER\n",
	"#define USE_LOG_TONEMAPPER\n",
	"#define USE_GLOW_SCREEN\n",
	"#define USE_GLOW_SOFTLIGHT\n",
	"#define USE_SRGB\n",
	"#define USE_HDR_COPY\n",
	"#define USE_HDR_REDUCE\n",
	"#define USE_RGBE\n",
	"#define USE_NO_ALPHA\n",
};

// In the order of CopyShaderGLES2::Uniforms.
const char *copy_program_uniform_names[] = {
	"source_cube",
	"source",
	"glow_source",
	"hdr_glow_treshold",
	"hdr_glow_scale",
	"hdr_source",
	"tonemap_exposure",
	"tonemap_white",
	"bcs",
	"bloom",
	"bloom_treshold",
	"pixel_size",
	"pixel_scale",
	"blur_magnitude",
	"hdr_time_delta",
	"hdr_exp_adj_speed",
	"min_luminance",
	"max_luminance",
	"source_vd_lum",
	"energy",
	"custom_alpha",
};

// USE_NO_ALPHA is 27, so 28 lines are required. The check sees the length and not the order, which
// matters here because several names are close: HIGHP_SOURCE is 2 and USE_HIGHP_SOURCE is 11, and
// the horizontal and vertical shadow blurs are 16 and 14 with USE_RGBA_DEPTH between them.
static_assert(sizeof(copy_program_conditional_defines) / sizeof(copy_program_conditional_defines[0]) == CopyShaderGLES2::USE_NO_ALPHA + 1, "one define line per conditional");
// CUSTOM_ALPHA is 20, so 21 names are required. A uniform is looked up in GL by its exact
// spelling, so names such as hdr_glow_treshold can only be respelled together with the declaration
// in copy.glsl.
static_assert(sizeof(copy_program_uniform_names) / sizeof(copy_program_uniform_names[0]) == CopyShaderGLES2::CUSTOM_ALPHA + 1, "one name per uniform");

} // namespace

String CopyShaderGLES2::get_shader_name() const {
	return "CopyShaderGLES2";
}

void CopyShaderGLES2::init() {
	// A cube-map source comes in the UV set's slot: only one of the two
	// names exists in a version.
	static const AttributePair attribute_pairs[] = {
		{ "vertex_attrib", 0 },
		{ "cube_in", 4 },
		{ "uv_in", 4 },
		{ "uv2_in", 5 },
	};
	// Four pairs are passed although they use just three indices (0, 4 and 5), because cube_in and
	// uv_in are separate entries for one slot. The count is that of the pairs, not of the indices.
	// Like 28 and 21, it is a literal that must be raised when its table grows.
	setup(copy_program_conditional_defines, 28, copy_program_uniform_names, 21, attribute_pairs, 4, nullptr, 0, copy_glsl_vertex_code, copy_glsl_fragment_code, copy_glsl_vertex_code_start, copy_glsl_fragment_code_start);
}
