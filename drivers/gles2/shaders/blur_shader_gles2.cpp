/*************************************************************************/
/*  blur_shader_gles2.cpp                                                */
/*************************************************************************/
#include "drivers/gles2/shaders/blur_shader_gles2.h"

#include "drivers/gles2/shaders/blur.glsl.gen.h"

namespace {

// The trailing newline is part of the string, since a GLSL preprocessor directive must end its
// line before other source text follows. The entry sits at index 0, the value of USE_GLES_OVER_GL.
const char *blur_program_conditional_defines[] = {
	"#define USE_GLES_OVER_GL\n",
};

// TEXTURE is 0, so its GLSL name must stay at index 0.
const char *blur_program_uniform_names[] = {
	"texture",
};

} // namespace

String BlurShaderGLES2::get_shader_name() const {
	return "BlurShaderGLES2";
}

void BlurShaderGLES2::init() {
	static const AttributePair attribute_pairs[] = {
		{ "vertex_attrib", 0 },
		{ "uv_in", 4 },
	};
	// The counts 1, 1 and 2 are written by hand and must change together with the arrays.
	setup(blur_program_conditional_defines, 1, blur_program_uniform_names, 1, attribute_pairs, 2, nullptr, 0, blur_glsl_vertex_code, blur_glsl_fragment_code, blur_glsl_vertex_code_start, blur_glsl_fragment_code_start);
}
