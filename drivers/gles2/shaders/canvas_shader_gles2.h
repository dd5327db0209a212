/*************************************************************************/
/*  canvas_shader_gles2.h                                                */
/*************************************************************************/
#ifndef VARLO_DRIVERS_GLES2_SHADERS_CANVAS_SHADER_GLES2_H
#define VARLO_DRIVERS_GLES2_SHADERS_CANVAS_SHADER_GLES2_H

// The GL program that draws every canvas item: a textured, vertex-coloured
// 2D primitive with optional modulation, pixel snapping, distance-field
// alpha and custom canvas-item code, or (USE_LIGHTING) the same primitive as
// an additive pass of one 2D light with its texture, normal shading and a
// one-dimensional shadow lookup. The source is canvas.glsl; the cache is
// ShaderGLES2. Sampler units are set by the drawing code, not here.

#include "drivers/gles2/shader_gles2.h"

class CanvasShaderGLES2 : public ShaderGLES2 {
public:
	// Define switches of the program, bit j of a version key for value j.
	enum Conditionals {
		USE_GLES_OVER_GL,
		USE_LIGHTING,
		USE_SHADOWS,
		USE_PIXEL_SNAP,
		MOMO,
		USE_MODULATE,
		SHADOW_ESM,
		USE_DISTANCE_FIELD,
		DEBUG_ENCODED_32,
		USE_NORMAL,
		USE_DEPTH_SHADOWS,
		SHADOW_PCF5,
		SHADOW_PCF13,
		USE_BATCH,
	};

	// Built-in uniforms; the GLSL name is the enum name in lower case.
	enum Uniforms {
		PROJECTION_MATRIX,
		MODELVIEW_MATRIX,
		EXTRA_MATRIX,
		TIME,
		LIGHT_MATRIX,
		LIGHT_LOCAL_MATRIX,
		LIGHT_POS,
		NORMAL_FLIP,
		SNAP_PIXELS,
		TEXTURE,
		SCREEN_UV_MULT,
		TEXSCREEN_SCREEN_MULT,
		TEXSCREEN_SCREEN_CLAMP,
		TEXSCREEN_TEX,
		MODULATE,
		LIGHT_TEXTURE,
		LIGHT_COLOR,
		LIGHT_HEIGHT,
		SHADOW_TEXTURE,
		SHADOW_ATTENUATION,
		SHADOW_MATRIX,
		SHADOWPIXEL_SIZE,
		SHADOW_ESM_MULTIPLIER,
		TEXPIXEL_SIZE,
	};

	VARLO_SHADER_GLES2_FRONT_END

	// "CanvasShaderGLES2".
	String get_shader_name() const override;
	// Hands the tables and canvas.glsl to setup. Needs a current context.
	void init() override;
};

#endif // VARLO_DRIVERS_GLES2_SHADERS_CANVAS_SHADER_GLES2_H
