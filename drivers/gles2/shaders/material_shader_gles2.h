/*************************************************************************/
/*  material_shader_gles2.h                                              */
/*************************************************************************/
#ifndef VARLO_DRIVERS_GLES2_SHADERS_MATERIAL_SHADER_GLES2_H
#define VARLO_DRIVERS_GLES2_SHADERS_MATERIAL_SHADER_GLES2_H

// The GL program that draws every 3D surface (meshes, multimeshes,
// immediate geometry, particles) and renders shadow maps. One draw is lit by
// at most one light; `const_light_mult` weights ambient, emission and fog so
// further light passes can be added on top. The source is
// drivers/gles2/shaders/material.glsl; custom material code is spliced in
// at its five markers.
//
// Conditionals that may not be combined in one version (each pair declares
// the same names twice or shares an attribute index): more than one light
// type; more than one of ENABLE_AMBIENT_LIGHTMAP, ENABLE_AMBIENT_OCTREE and
// ENABLE_AMBIENT_DP_SAMPLER; USE_SHADOW_PCF with USE_SHADOW_ESM;
// USE_SKELETON with USE_TEXTURE_INSTANCING (attribute 6). Instancing modes
// take precedence in the order uniform, attribute, texture.

#include "drivers/gles2/shader_gles2.h"

class MaterialShaderGLES2 : public ShaderGLES2 {
public:
	// Conditional defines; the value is the bit of the version key.
	enum Conditionals {
		USE_GLES_OVER_GL,
		ENABLE_AMBIENT_LIGHTMAP,
		USE_LIGHTMAP_ON_UV2,
		USE_SKELETON,
		USE_ATTRIBUTE_INSTANCING,
		USE_TEXTURE_INSTANCING,
		USE_UNIFORM_INSTANCING,
		ENABLE_AMBIENT_OCTREE,
		USE_FOG,
		USE_VERTEX_LIGHTING,
		LIGHT_USE_SHADOW,
		LIGHT_USE_PSSM,
		LIGHT_USE_PSSM4,
		USE_SHADOW_PASS,
		USE_DUAL_PARABOLOID,
		USE_COLOR_ATTRIB_SRGB_TO_LINEAR,
		LIGHT_TYPE_DIRECTIONAL,
		LIGHT_TYPE_OMNI,
		LIGHT_TYPE_SPOT,
		SHADELESS,
		USE_FRAGMENT_LIGHTING,
		ENABLE_AMBIENT_DP_SAMPLER,
		USE_DEPTH_SHADOWS,
		USE_SHADOW_PCF,
		USE_SHADOW_PCF_HQ,
		USE_SHADOW_ESM,
		ENABLE_CLIP_ALPHA,
		USE_GLOW,
		USE_8BIT_HDR,
	};

	// Built-in uniforms; the GLSL name is the enum name in lower case.
	enum Uniforms {
		NORMAL_MULT,
		SKELETON_MATRICES,
		SKELTEX_PIXEL_SIZE,
		INSTANCE_MATRICES,
		WORLD_TRANSFORM,
		CAMERA_INVERSE_TRANSFORM,
		PROJECTION_TRANSFORM,
		INSTANCE_TRANSFORM,
		AMBIENT_OCTREE_INVERSE_TRANSFORM,
		FOG_PARAMS,
		FOG_COLOR_BEGIN,
		FOG_COLOR_END,
		LIGHT_POS,
		LIGHT_DIRECTION,
		LIGHT_ATTENUATION,
		LIGHT_SPOT_ATTENUATION,
		LIGHT_DIFFUSE,
		LIGHT_SPECULAR,
		TIME,
		INSTANCE_ID,
		AMBIENT_LIGHT,
		SHADOW_MATRIX,
		SHADOW_MATRIX2,
		SHADOW_MATRIX3,
		SHADOW_MATRIX4,
		SHADOW_Z_OFFSET,
		SHADOW_Z_SLOPE_SCALE,
		DUAL_PARABOLOID,
		LIGHT_PSSM_SPLIT,
		CONST_LIGHT_MULT,
		AMBIENT_OCTREE_LATTICE_SIZE,
		AMBIENT_OCTREE_PIX_SIZE,
		AMBIENT_OCTREE_LIGHT_PIX_SIZE,
		AMBIENT_OCTREE_LATTICE_DIVIDE,
		AMBIENT_OCTREE_TEX,
		AMBIENT_OCTREE_LIGHT_TEX,
		AMBIENT_OCTREE_MULTIPLIER,
		AMBIENT_OCTREE_STEPS,
		AMBIENT_LIGHTMAP,
		AMBIENT_LIGHTMAP_MULTIPLIER,
		AMBIENT_DP_SAMPLER,
		AMBIENT_DP_SAMPLER_MULTIPLIER,
		SHADOW_TEXTURE,
		SHADOW_TEXEL_SIZE,
		SHADOW_DARKENING,
		ESM_MULTIPLIER,
		TEXSCREEN_SCREEN_MULT,
		TEXSCREEN_SCREEN_CLAMP,
		TEXSCREEN_TEX,
		SCREEN_UV_MULT,
	};

	VARLO_SHADER_GLES2_FRONT_END

	// Number of conditionals (29) and of built-in uniforms (50).
	enum {
		CONDITIONAL_COUNT = USE_8BIT_HDR + 1,
		UNIFORM_COUNT = SCREEN_UV_MULT + 1,
	};

	// "MaterialShaderGLES2".
	String get_shader_name() const override;
	// Sets up the cache with the material program's tables and source.
	void init() override;

	// The define line of conditional p_which ("#define NAME\n").
	static const char *get_conditional_define(int p_which);
	// The GLSL name of built-in uniform p_which.
	static const char *get_uniform_name(int p_which);
	// The embedded stage sources and the lines their sections begin at.
	static const char *get_vertex_code();
	static const char *get_fragment_code();
	static int get_vertex_code_start();
	static int get_fragment_code_start();
};

#endif // VARLO_DRIVERS_GLES2_SHADERS_MATERIAL_SHADER_GLES2_H
