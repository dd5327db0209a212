/*************************************************************************/
/*  copy_shader_gles2.h                                                  */
/*************************************************************************/
#ifndef VARLO_DRIVERS_GLES2_SHADERS_COPY_SHADER_GLES2_H
#define VARLO_DRIVERS_GLES2_SHADERS_COPY_SHADER_GLES2_H

// The full-screen program of the post-processing chain and of every
// texture-to-target copy: one textured quad given in clip space, with FXAA,
// brightness/contrast/saturation, box blurs for glow, Gaussian blurs of
// shadow-map depth, glow extraction and composition, HDR tone mapping with
// luminance reduction and eye adaptation, sRGB encoding and alpha
// adjustments chosen by its conditionals; it also draws cube-map and
// textured backgrounds. The source is copy.glsl; it takes no custom code.
// Sampler units are set by the drawing code.

#include "drivers/gles2/shader_gles2.h"

class CopyShaderGLES2 : public ShaderGLES2 {
public:
	// Define switches of the program, bit j of a version key for value j.
	enum Conditionals {
		USE_GLES_OVER_GL,
		USE_CUBEMAP,
		HIGHP_SOURCE,
		USE_GLOW,
		USE_HDR,
		USE_BCS,
		USE_GLOW_COPY,
		USE_HDR_STORE,
		USE_FXAA,
		USE_ENERGY,
		USE_CUSTOM_ALPHA,
		USE_HIGHP_SOURCE,
		BLUR_V_PASS,
		BLUR_H_PASS,
		SHADOW_BLUR_V_PASS,
		USE_RGBA_DEPTH,
		SHADOW_BLUR_H_PASS,
		USE_8BIT_HDR,
		USE_AUTOWHITE,
		USE_REINHARDT_TONEMAPPER,
		USE_LOG_TONEMAPPER,
		USE_GLOW_SCREEN,
		USE_GLOW_SOFTLIGHT,
		USE_SRGB,
		USE_HDR_COPY,
		USE_HDR_REDUCE,
		USE_RGBE,
		USE_NO_ALPHA,
	};

	// Built-in uniforms (all of the fragment stage); the GLSL name is the
	// enum name in lower case.
	enum Uniforms {
		SOURCE_CUBE,
		SOURCE,
		GLOW_SOURCE,
		HDR_GLOW_TRESHOLD,
		HDR_GLOW_SCALE,
		HDR_SOURCE,
		TONEMAP_EXPOSURE,
		TONEMAP_WHITE,
		BCS,
		BLOOM,
		BLOOM_TRESHOLD,
		PIXEL_SIZE,
		PIXEL_SCALE,
		BLUR_MAGNITUDE,
		HDR_TIME_DELTA,
		HDR_EXP_ADJ_SPEED,
		MIN_LUMINANCE,
		MAX_LUMINANCE,
		SOURCE_VD_LUM,
		ENERGY,
		CUSTOM_ALPHA,
	};

	VARLO_SHADER_GLES2_FRONT_END

	// "CopyShaderGLES2".
	String get_shader_name() const override;
	// Hands the tables and copy.glsl to setup. Needs a current context.
	void init() override;
};

#endif // VARLO_DRIVERS_GLES2_SHADERS_COPY_SHADER_GLES2_H
