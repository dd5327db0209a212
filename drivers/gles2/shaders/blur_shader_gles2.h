/*************************************************************************/
/*  blur_shader_gles2.h                                                  */
/*************************************************************************/
#ifndef VARLO_DRIVERS_GLES2_SHADERS_BLUR_SHADER_GLES2_H
#define VARLO_DRIVERS_GLES2_SHADERS_BLUR_SHADER_GLES2_H

// A textured-quad program that the rasterizer constructs, clears with the
// others and destroys, but never sets up or draws with (the blurs it would
// do are passes of the copy program). The source is blur.glsl, a plain copy,
// so that init() still gives a program that compiles.

#include "drivers/gles2/shader_gles2.h"

class BlurShaderGLES2 : public ShaderGLES2 {
public:
	// Define switches of the program.
	enum Conditionals {
		USE_GLES_OVER_GL,
	};

	// Built-in uniforms; the GLSL name is the enum name in lower case.
	enum Uniforms {
		TEXTURE,
	};

	VARLO_SHADER_GLES2_FRONT_END

	// "BlurShaderGLES2".
	String get_shader_name() const override;
	// Hands the tables and blur.glsl to setup.
	void init() override;
};

#endif // VARLO_DRIVERS_GLES2_SHADERS_BLUR_SHADER_GLES2_H
