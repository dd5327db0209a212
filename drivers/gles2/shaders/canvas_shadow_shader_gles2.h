/*************************************************************************/
/*  canvas_shadow_shader_gles2.h                                         */
/*************************************************************************/
#ifndef VARLO_DRIVERS_GLES2_SHADERS_CANVAS_SHADOW_SHADER_GLES2_H
#define VARLO_DRIVERS_GLES2_SHADERS_CANVAS_SHADOW_SHADER_GLES2_H

// The GL program that draws the occluders of one 2D light into the light's
// shadow buffer: depth only, written as depth (USE_DEPTH_SHADOWS) or packed
// into RGBA8 colour. The source is canvas_shadow.glsl; it takes no custom
// code.

#include "drivers/gles2/shader_gles2.h"

class CanvasShadowShaderGLES2 : public ShaderGLES2 {
public:
	// Define switches of the program.
	enum Conditionals {
		USE_GLES_OVER_GL,
		USE_DEPTH_SHADOWS,
	};

	// Built-in uniforms (all mat4 of the vertex stage); the GLSL name is the
	// enum name in lower case.
	enum Uniforms {
		PROJECTION_MATRIX,
		LIGHT_MATRIX,
		WORLD_MATRIX,
	};

	VARLO_SHADER_GLES2_FRONT_END

	// "CanvasShadowShaderGLES2".
	String get_shader_name() const override;
	// Hands the tables and canvas_shadow.glsl to setup.
	void init() override;
};

#endif // VARLO_DRIVERS_GLES2_SHADERS_CANVAS_SHADOW_SHADER_GLES2_H
