/*************************************************************************/
/*  material_shader_gles2.cpp                                            */
/*************************************************************************/
// The tables of the material program and its embedded source.

#include "drivers/gles2/shaders/material_shader_gles2.h"

#include "drivers/gles2/shaders/material.glsl.gen.h"

#include "core/error_macros.h"

namespace {

// In the order of MaterialShaderGLES2::Conditionals.
const char *material_conditional_defines[MaterialShaderGLES2::CONDITIONAL_COUNT] = {
	"#define USE_GLES_OVER_GL\n",
	"#define ENABLE_AMBIENT_LIGHTMAP\n",
	"#define USE_LIGHTMAP_ON_UV2\n",
	"#define USE_SKELETON\n",
	"#define USE_ATTRIBUTE_INSTANCING\n",
	"#define USE_TEXTURE_INSTANCING\n",
	"#define USE_UNIFORM_INSTANCING\n",
	"#define ENABLE_AMBIENT_OCTREE\n",
	"#define USE_FOG\n",
	"#define USE_VERTEX_LIGHTING\n",
	"#define LIGHT_USE_SHADOW\n",
	"#define LIGHT_USE_PSSM\n",
	"#define LIGHT_USE_PSSM4\n",
	"#define USE_SHADOW_PASS\n",
	"#define USE_DUAL_PARABOLOID\n",
	"#define USE_COLOR_ATTRIB_SRGB_TO_LINEAR\n",
	"#define LIGHT_TYPE_DIRECTIONAL\n",
	"#define LIGHT_TYPE_OMNI\n",
	"#define LIGHT_TYPE_SPOT\n",
	"#define SHADELESS\n",
	"#define USE_FRAGMENT_LIGHTING\n",
	"#define ENABLE_AMBIENT_DP_SAMPLER\n",
	"#define USE_DEPTH_SHADOWS\n",
	"#define USE_SHADOW_PCF\n",
	"#define USE_SHADOW_PCF_HQ\n",
	"#define USE_SHADOW_ESM\n",
	"#define ENABLE_CLIP_ALPHA\n",
	"#define USE_GLOW\n",
	"#define USE_8BIT_HDR\n",
};

// In the order of MaterialShaderGLES2::Uniforms.
const char *material_uniform_names[MaterialShaderGLES2::UNIFORM_COUNT] = {
	"normal_mult",
	"skeleton_matrices",
	"skeltex_pixel_size",
	"instance_matrices",
	"world_transform",
	"camera_inverse_transform",
	"projection_transform",
	"instance_transform",
	"ambient_octree_inverse_transform",
	"fog_params",
	"fog_color_begin",
	"fog_color_end",
	"light_pos",
	"light_direction",
	"light_attenuation",
	"light_spot_attenuation",
	"light_diffuse",
	"light_specular",
	"time",
	"instance_id",
	"ambient_light",
	"shadow_matrix",
	"shadow_matrix2",
	"shadow_matrix3",
	"shadow_matrix4",
	"shadow_z_offset",
	"shadow_z_slope_scale",
	"dual_paraboloid",
	"light_pssm_split",
	"const_light_mult",
	"ambient_octree_lattice_size",
	"ambient_octree_pix_size",
	"ambient_octree_light_pix_size",
	"ambient_octree_lattice_divide",
	"ambient_octree_tex",
	"ambient_octree_light_tex",
	"ambient_octree_multiplier",
	"ambient_octree_steps",
	"ambient_lightmap",
	"ambient_lightmap_multiplier",
	"ambient_dp_sampler",
	"ambient_dp_sampler_multiplier",
	"shadow_texture",
	"shadow_texel_size",
	"shadow_darkening",
	"esm_multiplier",
	"texscreen_screen_mult",
	"texscreen_screen_clamp",
	"texscreen_tex",
	"screen_uv_mult",
};

} // namespace

String MaterialShaderGLES2::get_shader_name() const {
	return "MaterialShaderGLES2";
}

// Needs a current context, as the other programs of this family do, whereas the static accessors
// below can be called without an instance and before this has run.
void MaterialShaderGLES2::init() {
	// Generic attribute indices shared with the packed vertex layout. Index
	// 6 serves both the bone indices and the instance texel coordinate.
	static const AttributePair attribute_pairs[13] = {
		{ "vertex_attrib", 0 },
		{ "normal_attrib", 1 },
		{ "tangent_attrib", 2 },
		{ "color_attrib", 3 },
		{ "uv_attrib", 4 },
		{ "uv2_attrib", 5 },
		{ "bone_indices", 6 },
		{ "bone_weights", 7 },
		{ "instance_row0", 8 },
		{ "instance_row1", 9 },
		{ "instance_row2", 10 },
		{ "instance_row3", 11 },
		{ "instance_uv", 6 },
	};
	// CONDITIONAL_COUNT and UNIFORM_COUNT also size the two tables, so these counts follow the
	// enums without an edit here, as long as the enums' last entries stay USE_8BIT_HDR and
	// SCREEN_UV_MULT. Too many initializers would not compile, but too few would leave null
	// pointers at the end of a table, so a new enumerator needs its string in the same change. The
	// 13 is a literal and counts pairs: they cover twelve indices, 0 to 11, since index 6 appears
	// twice.
	setup(material_conditional_defines, CONDITIONAL_COUNT, material_uniform_names, UNIFORM_COUNT, attribute_pairs, 13, nullptr, 0, material_glsl_vertex_code, material_glsl_fragment_code, material_glsl_vertex_code_start, material_glsl_fragment_code_start);
}

// The argument is the enum value itself and not a version key or a bit mask: LIGHT_USE_SHADOW is
// passed as 10, not as 1 << 10.
const char *MaterialShaderGLES2::get_conditional_define(int p_which) {
	// Valid values are 0 to 28. Anything else, negative values included, leaves here before the
	// array is read.
	ERR_FAIL_INDEX_V(p_which, CONDITIONAL_COUNT, "");
	return material_conditional_defines[p_which];
}

// Reads the same table that init() hands to setup, so the name for a given enum value matches the
// one the program was set up with. For example, 18 (TIME) gives "time".
const char *MaterialShaderGLES2::get_uniform_name(int p_which) {
	// Valid values are 0 to 49; UNIFORM_COUNT itself is already out of range.
	ERR_FAIL_INDEX_V(p_which, UNIFORM_COUNT, "");
	return material_uniform_names[p_which];
}

// Returns the embedded text that init() also passes on, not a copy, so the caller must not free
// it. No conditional define has been added to it.
const char *MaterialShaderGLES2::get_vertex_code() {
	return material_glsl_vertex_code;
}

const char *MaterialShaderGLES2::get_fragment_code() {
	return material_glsl_fragment_code;
}

// Belongs to the vertex text only; the fragment stage has its own start, and the two are not
// interchangeable.
int MaterialShaderGLES2::get_vertex_code_start() {
	return material_glsl_vertex_code_start;
}

int MaterialShaderGLES2::get_fragment_code_start() {
	return material_glsl_fragment_code_start;
}
