/*************************************************************************/
/*  canvas_shadow_shader_gles2.cpp                                       */
/*************************************************************************/
#include "drivers/gles2/shaders/canvas_shadow_shader_gles2.h"

#include "drivers/gles2/shaders/canvas_shadow.glsl.gen.h"

namespace {

// Position is the enum value: USE_GLES_OVER_GL is 0 and USE_DEPTH_SHADOWS is 1.
const char *canvas_shadow_program_conditional_defines[] = {
	"#define USE_GLES_OVER_GL\n",
	"#define USE_DEPTH_SHADOWS\n",
};

// Kept in the order of the Uniforms enum, so LIGHT_MATRIX (1) finds light_matrix.
const char *canvas_shadow_program_uniform_names[] = {
	"projection_matrix",
	"light_matrix",
	"world_matrix",
};

// USE_DEPTH_SHADOWS + 1 is 2, the number of lines above. A new last conditional has to be named
// here instead.
static_assert(sizeof(canvas_shadow_program_conditional_defines) / sizeof(canvas_shadow_program_conditional_defines[0]) == CanvasShadowShaderGLES2::USE_DEPTH_SHADOWS + 1, "one define line per conditional");
static_assert(sizeof(canvas_shadow_program_uniform_names) / sizeof(canvas_shadow_program_uniform_names[0]) == CanvasShadowShaderGLES2::WORLD_MATRIX + 1, "one name per uniform");

} // namespace

String CanvasShadowShaderGLES2::get_shader_name() const {
	return "CanvasShadowShaderGLES2";
}

void CanvasShadowShaderGLES2::init() {
	static const AttributePair attribute_pairs[] = {
		{ "vertex", 0 },
	};
	// One attribute is enough, because the occluders are drawn as depth from their positions
	// alone. The counts 2, 3 and 1 have to follow the three arrays by hand.
	setup(canvas_shadow_program_conditional_defines, 2, canvas_shadow_program_uniform_names, 3, attribute_pairs, 1, nullptr, 0, canvas_shadow_glsl_vertex_code, canvas_shadow_glsl_fragment_code, canvas_shadow_glsl_vertex_code_start, canvas_shadow_glsl_fragment_code_start);
}
