[vertex]
/* The vertex stage of the 3D material program: model-view matrix
   (instanced or not), skinning, view-space position and normal, custom
   vertex code, dual-paraboloid projection, shadow coordinates, fog and
   per-vertex lighting. */

#ifdef USE_GLES_OVER_GL
#define mediump
#define highp
#define roundfix( m_val ) floor( (m_val) + 0.5 )
#else
precision mediump float;
precision mediump int;
#endif

/* The lightmap is read at a UV set that must then be interpolated. */
#ifdef ENABLE_AMBIENT_LIGHTMAP
#ifdef USE_LIGHTMAP_ON_UV2
#ifndef ENABLE_UV2_INTERP
#define ENABLE_UV2_INTERP
#endif
#else
#ifndef ENABLE_UV_INTERP
#define ENABLE_UV_INTERP
#endif
#endif
#endif

/* Normal mapping reads the interpolated tangent frame. */
#if defined(ENABLE_NORMALMAP) && !defined(ENABLE_TANGENT_INTERP)
#define ENABLE_TANGENT_INTERP
#endif

#if defined(LIGHT_TYPE_DIRECTIONAL) || defined(LIGHT_TYPE_OMNI) || defined(LIGHT_TYPE_SPOT)
#define LIGHT_TYPE_ANY
#endif

/* attributes: generic indices shared with the packed vertex layout */

attribute highp vec4 vertex_attrib; /* 0 */
attribute vec3 normal_attrib; /* 1 */
attribute vec4 tangent_attrib; /* 2 */
attribute vec4 color_attrib; /* 3 */
attribute vec2 uv_attrib; /* 4 */
attribute vec2 uv2_attrib; /* 5 */

uniform float normal_mult;

#ifdef USE_SKELETON
attribute vec4 bone_indices; /* 6 */
attribute vec4 bone_weights; /* 7 */
uniform highp sampler2D skeleton_matrices;
uniform highp float skeltex_pixel_size;
#endif

#ifdef USE_ATTRIBUTE_INSTANCING
attribute highp vec4 instance_row0; /* 8 */
attribute highp vec4 instance_row1; /* 9 */
attribute highp vec4 instance_row2; /* 10 */
attribute highp vec4 instance_row3; /* 11 */
#endif

#ifdef USE_TEXTURE_INSTANCING
attribute highp vec3 instance_uv; /* 6 */
uniform highp sampler2D instance_matrices;
#endif

uniform highp mat4 world_transform;
uniform highp mat4 camera_inverse_transform;
uniform highp mat4 projection_transform;

#ifdef USE_UNIFORM_INSTANCING
uniform highp mat4 instance_transform;
#endif

/* varyings */

varying vec3 vertex_interp;
varying vec3 normal_interp;

#if defined(ENABLE_COLOR_INTERP)
varying vec4 color_interp;
#endif

#if defined(ENABLE_UV_INTERP)
varying vec2 uv_interp;
#endif

#if defined(ENABLE_UV2_INTERP)
varying vec2 uv2_interp;
#endif

#if defined(ENABLE_VAR1_INTERP)
varying vec4 var1_interp;
#endif

#if defined(ENABLE_VAR2_INTERP)
varying vec4 var2_interp;
#endif

#if defined(ENABLE_TANGENT_INTERP)
varying vec3 tangent_interp;
varying vec3 binormal_interp;
#endif

#ifdef ENABLE_AMBIENT_OCTREE
uniform highp mat4 ambient_octree_inverse_transform;
varying highp vec3 ambient_octree_coords;
#endif

#ifdef USE_FOG
varying vec4 fog_interp;
uniform highp vec3 fog_params;
uniform vec3 fog_color_begin;
uniform vec3 fog_color_end;
#endif

#ifdef USE_VERTEX_LIGHTING
uniform vec3 light_pos;
uniform vec3 light_direction;
uniform vec3 light_attenuation;
uniform vec3 light_spot_attenuation;
uniform vec3 light_diffuse;
uniform vec3 light_specular;
#endif

uniform float time;
uniform float instance_id;
uniform vec3 ambient_light;

varying vec4 diffuse_interp;
varying vec3 specular_interp;

#if defined(USE_SHADOW_PASS) && !defined(USE_DEPTH_SHADOWS)
varying vec4 position_interp;
#endif

#ifdef LIGHT_USE_SHADOW
uniform highp mat4 shadow_matrix;
varying highp vec4 shadow_coord;
#ifdef LIGHT_USE_PSSM
uniform highp mat4 shadow_matrix2;
varying highp vec4 shadow_coord2;
#endif
#ifdef LIGHT_USE_PSSM4
uniform highp mat4 shadow_matrix3;
uniform highp mat4 shadow_matrix4;
varying highp vec4 shadow_coord3;
varying highp vec4 shadow_coord4;
#endif
#endif

#ifdef USE_SHADOW_PASS
uniform highp float shadow_z_offset;
uniform highp float shadow_z_slope_scale;
#endif

#ifdef USE_DUAL_PARABOLOID
uniform highp vec2 dual_paraboloid;
varying float dp_clip;
#endif

#ifdef USE_SKELETON
/* Adds bone p_bone's three matrix rows, weighted, to r_row0..2: texel
   3 * bone + r of row 0 holds row r of its 3x4 affine matrix. */
void skeleton_add_bone(highp float p_bone, highp float p_weight, inout highp vec4 r_row0, inout highp vec4 r_row1, inout highp vec4 r_row2) {
	highp float first = p_bone * 3.0;
	r_row0 += texture2D(skeleton_matrices, vec2(first * skeltex_pixel_size, 0.0)) * p_weight;
	r_row1 += texture2D(skeleton_matrices, vec2((first + 1.0) * skeltex_pixel_size, 0.0)) * p_weight;
	r_row2 += texture2D(skeleton_matrices, vec2((first + 2.0) * skeltex_pixel_size, 0.0)) * p_weight;
}
#endif

#ifdef USE_COLOR_ATTRIB_SRGB_TO_LINEAR
float srgb_to_linear(float p_c) {
	return p_c < 0.04045 ? p_c / 12.92 : pow((p_c + 0.055) / 1.055, 2.4);
}
#endif

#if defined(USE_VERTEX_LIGHTING) && defined(LIGHT_TYPE_ANY)
/* The direction towards the light and its attenuation at view-space p_pos. */
void light_compute(highp vec3 p_pos, out vec3 r_light_dir, out float r_attenuation) {
#ifdef LIGHT_TYPE_DIRECTIONAL
	r_light_dir = -light_direction;
	r_attenuation = light_attenuation.r;
#endif
#if defined(LIGHT_TYPE_OMNI) || defined(LIGHT_TYPE_SPOT)
	highp vec3 light_rel = light_pos - p_pos;
	highp float light_radius = light_attenuation.g;
	highp float light_dist = min(length(light_rel), light_radius);
	r_light_dir = normalize(light_rel);
	r_attenuation = pow(max(1.0 - light_dist / light_radius, 0.0), light_attenuation.b) * light_attenuation.r;
#endif
#ifdef LIGHT_TYPE_SPOT
	float spot_cutoff = light_spot_attenuation.r;
	float scos = max(dot(-r_light_dir, light_direction), spot_cutoff);
	float spot_rim = (1.0 - scos) / (1.0 - spot_cutoff);
	r_attenuation *= 1.0 - pow(spot_rim, light_spot_attenuation.g);
#endif
}
#endif

VERTEX_SHADER_GLOBALS

void main() {

	/* model-view matrix; instancing modes in the order uniform, attribute, texture */
#if defined(USE_UNIFORM_INSTANCING)
	highp mat4 object_transform = world_transform * instance_transform;
#elif defined(USE_ATTRIBUTE_INSTANCING)
	highp mat4 object_transform = world_transform * mat4(instance_row0, instance_row1, instance_row2, instance_row3);
#elif defined(USE_TEXTURE_INSTANCING)
	highp vec2 instance_step = vec2(instance_uv.z, 0.0);
	highp mat4 instance_matrix = mat4(
			texture2D(instance_matrices, instance_uv.xy),
			texture2D(instance_matrices, instance_uv.xy + instance_step),
			texture2D(instance_matrices, instance_uv.xy + instance_step * 2.0),
			texture2D(instance_matrices, instance_uv.xy + instance_step * 3.0));
	highp mat4 object_transform = world_transform * instance_matrix;
#else
	highp mat4 object_transform = world_transform;
#endif
	highp mat4 modelview = camera_inverse_transform * object_transform;

	highp vec4 vertex_in = vertex_attrib;
	vec3 normal_in = normal_attrib * normal_mult;
#if defined(ENABLE_TANGENT_INTERP)
	vec3 tangent_in = tangent_attrib.xyz * normal_mult;
	float binormalf = tangent_attrib.w;
#endif

#ifdef USE_SKELETON
	{
		highp vec4 bone_row0 = vec4(0.0);
		highp vec4 bone_row1 = vec4(0.0);
		highp vec4 bone_row2 = vec4(0.0);
		skeleton_add_bone(bone_indices.x, bone_weights.x, bone_row0, bone_row1, bone_row2);
		skeleton_add_bone(bone_indices.y, bone_weights.y, bone_row0, bone_row1, bone_row2);
		skeleton_add_bone(bone_indices.z, bone_weights.z, bone_row0, bone_row1, bone_row2);
		skeleton_add_bone(bone_indices.w, bone_weights.w, bone_row0, bone_row1, bone_row2);
		highp float weight_sum = bone_weights.x + bone_weights.y + bone_weights.z + bone_weights.w;
		vertex_in = vec4(dot(vertex_in, bone_row0), dot(vertex_in, bone_row1), dot(vertex_in, bone_row2), vertex_in.w * weight_sum);
		vec4 normal_dir = vec4(normal_in, 0.0);
		normal_in = vec3(dot(normal_dir, bone_row0), dot(normal_dir, bone_row1), dot(normal_dir, bone_row2));
#if defined(ENABLE_TANGENT_INTERP)
		vec4 tangent_dir = vec4(tangent_in, 0.0);
		tangent_in = vec3(dot(tangent_dir, bone_row0), dot(tangent_dir, bone_row1), dot(tangent_dir, bone_row2));
#endif
	}
#endif

#ifdef ENABLE_AMBIENT_OCTREE
	ambient_octree_coords = ((ambient_octree_inverse_transform * object_transform) * vertex_in).xyz;
#endif

	vertex_interp = (modelview * vertex_in).xyz;
	normal_interp = normalize((modelview * vec4(normal_in, 0.0)).xyz);

#if defined(ENABLE_COLOR_INTERP)
	color_interp = color_attrib;
#ifdef USE_COLOR_ATTRIB_SRGB_TO_LINEAR
	color_interp.r = srgb_to_linear(color_interp.r);
	color_interp.g = srgb_to_linear(color_interp.g);
	color_interp.b = srgb_to_linear(color_interp.b);
#endif
#endif

#if defined(ENABLE_TANGENT_INTERP)
	tangent_interp = normalize((modelview * vec4(tangent_in, 0.0)).xyz);
	binormal_interp = normalize(cross(normal_interp, tangent_interp) * binormalf);
#endif

#if defined(ENABLE_UV_INTERP)
	uv_interp = uv_attrib;
#endif
#if defined(ENABLE_UV2_INTERP)
	uv2_interp = uv2_attrib;
#endif

	float vertex_specular_exp = 40.0;

VERTEX_SHADER_CODE

#ifdef USE_DUAL_PARABOLOID
	{
		highp vec3 dp_vertex = vertex_interp;
		dp_vertex.z *= dual_paraboloid.y;
		dp_vertex.z += 0.01;
		dp_clip = dp_vertex.z;
		highp float dp_len = length(dp_vertex);
		dp_vertex = normalize(dp_vertex);
		dp_vertex.xy /= 1.0 + dp_vertex.z;
		dp_vertex.z = dp_len * dual_paraboloid.x;
		dp_vertex += normalize(dp_vertex) * 0.025;
		dp_vertex.z = dp_vertex.z * 2.0 - 1.0;
		vertex_interp = dp_vertex;
	}
#endif

#ifdef USE_SHADOW_PASS
	vertex_interp.z -= shadow_z_offset + (1.0 - abs(normal_interp.z)) * shadow_z_slope_scale;
#endif

#ifdef LIGHT_USE_SHADOW
	shadow_coord = shadow_matrix * vec4(vertex_interp, 1.0);
	shadow_coord.xyz /= shadow_coord.w;
#ifdef LIGHT_USE_PSSM
	/* two splits: first the upper half, second the lower half */
	shadow_coord.y = shadow_coord.y * 0.5 + 0.5;
	shadow_coord2 = shadow_matrix2 * vec4(vertex_interp, 1.0);
	shadow_coord2.xyz /= shadow_coord2.w;
	shadow_coord2.y = shadow_coord2.y * 0.5;
#ifdef LIGHT_USE_PSSM4
	/* four splits: upper left, lower left, upper right, lower right */
	shadow_coord.x = shadow_coord.x * 0.5;
	shadow_coord2.x = shadow_coord2.x * 0.5;
	shadow_coord3 = shadow_matrix3 * vec4(vertex_interp, 1.0);
	shadow_coord3.xyz /= shadow_coord3.w;
	shadow_coord3.xy = shadow_coord3.xy * 0.5 + 0.5;
	shadow_coord4 = shadow_matrix4 * vec4(vertex_interp, 1.0);
	shadow_coord4.xyz /= shadow_coord4.w;
	shadow_coord4.x = shadow_coord4.x * 0.5 + 0.5;
	shadow_coord4.y = shadow_coord4.y * 0.5;
#endif
#endif
#endif

#ifdef USE_FOG
	fog_interp.a = pow(clamp((length(vertex_interp) - fog_params.x) / (fog_params.y - fog_params.x), 0.0, 1.0), fog_params.z);
	fog_interp.rgb = mix(fog_color_begin, fog_color_end, fog_interp.a);
#endif

	gl_Position = projection_transform * vec4(vertex_interp, 1.0);
#if defined(USE_SHADOW_PASS) && !defined(USE_DEPTH_SHADOWS)
	position_interp = gl_Position;
#endif

#ifdef USE_VERTEX_LIGHTING
#ifdef LIGHT_TYPE_ANY
	{
		vec3 eye_vec = -normalize(vertex_interp);
		vec3 light_dir;
		float attenuation;
		light_compute(vertex_interp, light_dir, attenuation);
		float NdotL = max(0.0, dot(normal_interp, light_dir));
		vec3 half_vec = normalize(light_dir + eye_vec);
		float eye_light = max(dot(normal_interp, half_vec), 0.0);
		diffuse_interp.rgb = light_diffuse * NdotL * attenuation;
		diffuse_interp.a = attenuation;
		if (NdotL > 0.0) {
			specular_interp = light_specular * pow(eye_light, vertex_specular_exp) * attenuation;
		} else {
			specular_interp = vec3(0.0, 0.0, 0.0);
		}
	}
#else
#ifdef SHADELESS
	diffuse_interp = vec4(1.0, 1.0, 1.0, 0.0);
#else
	diffuse_interp = vec4(0.0, 0.0, 0.0, 0.0);
#endif
	specular_interp = vec3(0.0, 0.0, 0.0);
#endif
#endif
}

[fragment]
/* The fragment stage of the 3D material program: surface set-up, custom
   fragment code, normal mapping, discards, baked ambient, shadow lookups,
   per-fragment or per-vertex lighting, fog, and the colour or packed depth
   output. */

#ifdef USE_GLES_OVER_GL
#define mediump
#define highp
#define roundfix( m_val ) floor( (m_val) + 0.5 )
#else
precision mediump float;
precision mediump int;
#endif

/* The lightmap is read at a UV set that must then be interpolated. */
#ifdef ENABLE_AMBIENT_LIGHTMAP
#ifdef USE_LIGHTMAP_ON_UV2
#ifndef ENABLE_UV2_INTERP
#define ENABLE_UV2_INTERP
#endif
#else
#ifndef ENABLE_UV_INTERP
#define ENABLE_UV_INTERP
#endif
#endif
#endif

/* Normal mapping reads the interpolated tangent frame. */
#if defined(ENABLE_NORMALMAP) && !defined(ENABLE_TANGENT_INTERP)
#define ENABLE_TANGENT_INTERP
#endif

#if defined(LIGHT_TYPE_DIRECTIONAL) || defined(LIGHT_TYPE_OMNI) || defined(LIGHT_TYPE_SPOT)
#define LIGHT_TYPE_ANY
#endif

#if defined(ENABLE_AMBIENT_LIGHTMAP) || defined(ENABLE_AMBIENT_OCTREE) || defined(ENABLE_AMBIENT_DP_SAMPLER)
#define AMBIENT_SOURCE_ANY
#endif

/* varyings */

#if defined(ENABLE_COLOR_INTERP)
varying vec4 color_interp;
#endif

#if defined(ENABLE_UV_INTERP)
varying vec2 uv_interp;
#endif

#if defined(ENABLE_UV2_INTERP)
varying vec2 uv2_interp;
#endif

#if defined(ENABLE_TANGENT_INTERP)
varying vec3 tangent_interp;
varying vec3 binormal_interp;
#endif

#if defined(ENABLE_VAR1_INTERP)
varying vec4 var1_interp;
#endif

#if defined(ENABLE_VAR2_INTERP)
varying vec4 var2_interp;
#endif

#ifdef LIGHT_USE_PSSM
uniform highp vec3 light_pssm_split;
#endif

varying vec3 vertex_interp;
varying vec3 normal_interp;

#ifdef USE_FOG
varying vec4 fog_interp;
#endif

#ifdef USE_VERTEX_LIGHTING
varying vec4 diffuse_interp;
varying vec3 specular_interp;
#endif

#if defined(USE_SHADOW_PASS) && !defined(USE_DEPTH_SHADOWS)
varying vec4 position_interp;
#endif

uniform vec3 light_pos;
uniform vec3 light_direction;
uniform vec3 light_attenuation;
uniform vec3 light_spot_attenuation;
uniform vec3 light_diffuse;
uniform vec3 light_specular;
uniform vec3 ambient_light;
uniform float const_light_mult;
uniform float time;

#ifdef ENABLE_AMBIENT_OCTREE
varying highp vec3 ambient_octree_coords;
uniform highp float ambient_octree_lattice_size;
uniform highp vec2 ambient_octree_pix_size;
uniform highp vec2 ambient_octree_light_pix_size;
uniform highp float ambient_octree_lattice_divide;
uniform highp sampler2D ambient_octree_tex;
uniform highp sampler2D ambient_octree_light_tex;
uniform float ambient_octree_multiplier;
uniform int ambient_octree_steps;
#endif

#ifdef ENABLE_AMBIENT_LIGHTMAP
uniform highp sampler2D ambient_lightmap;
uniform float ambient_lightmap_multiplier;
#endif

#ifdef ENABLE_AMBIENT_DP_SAMPLER
uniform highp sampler2D ambient_dp_sampler;
uniform float ambient_dp_sampler_multiplier;
#endif

FRAGMENT_SHADER_GLOBALS

#ifdef LIGHT_USE_SHADOW
varying highp vec4 shadow_coord;
#ifdef LIGHT_USE_PSSM
varying highp vec4 shadow_coord2;
#endif
#ifdef LIGHT_USE_PSSM4
varying highp vec4 shadow_coord3;
varying highp vec4 shadow_coord4;
#endif

uniform highp sampler2D shadow_texture;
uniform highp vec2 shadow_texel_size;
uniform float shadow_darkening;
#ifdef USE_SHADOW_ESM
uniform float esm_multiplier;
#endif

/* The depth stored at p_uv: a depth texture, or depth packed into RGBA8. */
highp float shadow_depth(highp vec2 p_uv) {
#ifdef USE_DEPTH_SHADOWS
	return texture2D(shadow_texture, p_uv).z;
#else
	return dot(texture2D(shadow_texture, p_uv), vec4(1.0 / (256.0 * 256.0 * 256.0), 1.0 / (256.0 * 256.0), 1.0 / 256.0, 1.0));
#endif
}

/* 1 when p_z is lit at p_uv: only a stored depth below it shadows. */
float shadow_plain(highp vec2 p_uv, highp float p_z) {
	return shadow_depth(p_uv) < p_z ? 0.0 : 1.0;
}

/* The filtered shadow test of the version. */
float shadow_test(highp vec2 p_uv, highp float p_z) {
#if defined(USE_SHADOW_PCF)
	highp vec2 tx = shadow_texel_size;
	float lit = shadow_plain(p_uv, p_z);
	lit += shadow_plain(p_uv + vec2(tx.x, 0.0), p_z);
	lit += shadow_plain(p_uv + vec2(-tx.x, 0.0), p_z);
	lit += shadow_plain(p_uv + vec2(0.0, tx.y), p_z);
	lit += shadow_plain(p_uv + vec2(0.0, -tx.y), p_z);
#ifdef USE_SHADOW_PCF_HQ
	lit += shadow_plain(p_uv + vec2(tx.x, tx.y), p_z);
	lit += shadow_plain(p_uv + vec2(-tx.x, tx.y), p_z);
	lit += shadow_plain(p_uv + vec2(tx.x, -tx.y), p_z);
	lit += shadow_plain(p_uv + vec2(-tx.x, -tx.y), p_z);
	lit += shadow_plain(p_uv + vec2(tx.x * 2.0, 0.0), p_z);
	lit += shadow_plain(p_uv + vec2(-tx.x * 2.0, 0.0), p_z);
	lit += shadow_plain(p_uv + vec2(0.0, tx.y * 2.0), p_z);
	lit += shadow_plain(p_uv + vec2(0.0, -tx.y * 2.0), p_z);
	return lit * (1.0 / 13.0);
#else
	return lit * 0.2;
#endif
#elif defined(USE_SHADOW_ESM)
#ifdef USE_DEPTH_SHADOWS
	highp float occluder = shadow_depth(p_uv);
#else
	/* bilinear filtering of the packed depths by hand */
	highp vec2 tx = shadow_texel_size;
	highp vec2 q = p_uv / tx;
	highp vec2 fr = fract(q);
	q = floor(q);
	highp vec4 e;
	e.x = shadow_depth((q + vec2(-0.5, 0.5)) * tx);
	e.y = shadow_depth((q + vec2(0.5, 0.5)) * tx);
	e.z = shadow_depth((q + vec2(0.5, -0.5)) * tx);
	e.w = shadow_depth((q + vec2(-0.5, -0.5)) * tx);
	highp float occluder = e.w + (e.x - e.w) * fr.y;
	occluder = occluder + ((e.z + (e.y - e.z) * fr.y) - occluder) * fr.x;
#endif
	return clamp(exp(esm_multiplier * (occluder - p_z)), 0.0, 1.0);
#else
	return shadow_plain(p_uv, p_z);
#endif
}
#endif

#ifdef USE_DUAL_PARABOLOID
varying float dp_clip;
#endif

uniform highp mat4 camera_inverse_transform;

#if defined(ENABLE_TEXSCREEN)
uniform vec2 texscreen_screen_mult;
uniform vec4 texscreen_screen_clamp;
uniform sampler2D texscreen_tex;
#endif

#if defined(ENABLE_SCREEN_UV)
uniform vec2 screen_uv_mult;
#endif

#if defined(USE_FRAGMENT_LIGHTING) && defined(LIGHT_TYPE_ANY)
/* The direction towards the light and its attenuation at view-space p_pos. */
void light_compute(highp vec3 p_pos, out vec3 r_light_dir, out float r_attenuation) {
#ifdef LIGHT_TYPE_DIRECTIONAL
	r_light_dir = -light_direction;
	r_attenuation = light_attenuation.r;
#endif
#if defined(LIGHT_TYPE_OMNI) || defined(LIGHT_TYPE_SPOT)
	highp vec3 light_rel = light_pos - p_pos;
	highp float light_radius = light_attenuation.g;
	highp float light_dist = min(length(light_rel), light_radius);
	r_light_dir = normalize(light_rel);
	r_attenuation = pow(max(1.0 - light_dist / light_radius, 0.0), light_attenuation.b) * light_attenuation.r;
#endif
#ifdef LIGHT_TYPE_SPOT
	float spot_cutoff = light_spot_attenuation.r;
	float scos = max(dot(-r_light_dir, light_direction), spot_cutoff);
	float spot_rim = (1.0 - scos) / (1.0 - spot_cutoff);
	r_attenuation *= 1.0 - pow(spot_rim, light_spot_attenuation.g);
#endif
}
#endif

void main() {

#ifdef USE_DUAL_PARABOLOID
	if (dp_clip < 0.0)
		discard;
#endif

	/* the surface, as custom fragment code finds it */
	vec3 vertex = vertex_interp;
	vec4 diffuse = vec4(0.9, 0.9, 0.9, 1.0);
	vec3 specular = vec3(0.0, 0.0, 0.0);
	vec3 emission = vec3(0.0, 0.0, 0.0);
	float specular_exp = 1.0;
	float glow = 0.0;
	float shade_param = 0.0;
	float side = gl_FrontFacing ? 1.0 : -1.0;
#if defined(ENABLE_TANGENT_INTERP)
	vec3 binormal = normalize(binormal_interp) * side;
	vec3 tangent = normalize(tangent_interp) * side;
#endif
	vec3 normal = normalize(normal_interp) * side;
#if defined(ENABLE_SCREEN_UV)
	vec2 screen_uv = gl_FragCoord.xy * screen_uv_mult;
#endif
#if defined(ENABLE_UV_INTERP)
	vec2 uv = uv_interp;
#endif
#if defined(ENABLE_UV2_INTERP)
	vec2 uv2 = uv2_interp;
#endif
#if defined(ENABLE_COLOR_INTERP)
	vec4 color = color_interp;
#endif
#if defined(ENABLE_NORMALMAP)
	vec3 normalmap = vec3(0.0, 0.0, 0.0);
#endif
	float normaldepth = 1.0;
#if defined(ENABLE_DISCARD)
	bool discard_ = false;
#endif

	{
FRAGMENT_SHADER_CODE
	}

#if defined(ENABLE_NORMALMAP)
	normal = normalize(mix(normal_interp, tangent_interp * normalmap.x + binormal_interp * normalmap.y + normal_interp * normalmap.z, normaldepth)) * side;
#endif

#if defined(ENABLE_DISCARD)
	if (discard_)
		discard;
#endif

#ifdef ENABLE_CLIP_ALPHA
	if (diffuse.a < 0.99)
		discard;
#endif

	float shadow_attenuation = 1.0;
#ifdef AMBIENT_SOURCE_ANY
	vec3 ambientmap_color = vec3(0.0, 0.0, 0.0);
#endif

#ifdef ENABLE_AMBIENT_LIGHTMAP
	{
#ifdef USE_LIGHTMAP_ON_UV2
		vec4 lightmap_texel = texture2D(ambient_lightmap, uv2_interp);
#else
		vec4 lightmap_texel = texture2D(ambient_lightmap, uv_interp);
#endif
		/* the alpha is baked shadow for this pass's light */
		shadow_attenuation = lightmap_texel.a;
		ambientmap_color = lightmap_texel.rgb * ambient_lightmap_multiplier * diffuse.rgb;
	}
#endif

#ifdef ENABLE_AMBIENT_OCTREE
	{
		highp vec3 octree_pos = ambient_octree_coords;
		highp float lattice = ambient_octree_lattice_size;
		highp vec3 cell = floor(octree_pos * lattice);
		highp vec2 octree_uv = vec2(cell.x + lattice * cell.z, cell.y) * vec2(2.0, 4.0) + vec2(0.0, 4.0);
		highp float ld = 1.0 / lattice;
		for (int i = 0; i < ambient_octree_steps; i++) {
			highp vec3 sub = mod(octree_pos, ld);
			ld *= 0.5;
			highp vec3 child = step(vec3(ld), sub);
			octree_uv.xy += child.xy;
			octree_uv.y += child.z * 2.0;
			octree_uv = (octree_uv + 0.5) * ambient_octree_pix_size;
			highp vec4 node = texture2D(ambient_octree_tex, octree_uv);
			/* the child's texel position: two 16-bit numbers, high byte first */
			octree_uv = floor(vec2(dot(node.xy, vec2(65280.0, 255.0)), dot(node.zw, vec2(65280.0, 255.0))) + 0.5);
		}
		octree_uv = (octree_uv + 0.5) * ambient_octree_light_pix_size;
		highp vec3 octree_frac = mod(octree_pos, ld) / ld;
		octree_uv.xy += octree_frac.xy * ambient_octree_light_pix_size;
		vec3 octree_up = texture2D(ambient_octree_light_tex, octree_uv).rgb;
		octree_uv.y += ambient_octree_light_pix_size.y * 2.0;
		vec3 octree_down = texture2D(ambient_octree_light_tex, octree_uv).rgb;
		ambientmap_color = mix(octree_up, octree_down, octree_frac.z) * ambient_octree_multiplier * diffuse.rgb;
	}
#endif

#ifdef ENABLE_AMBIENT_DP_SAMPLER
	{
		/* row vector times the camera matrix: the world-space normal */
		vec3 world_normal = normalize((vec4(normal, 0.0) * camera_inverse_transform).xyz);
		vec2 dp_uv = world_normal.xy / (1.0 + abs(world_normal.z));
		dp_uv = dp_uv * 0.5 + 0.5;
		dp_uv.y *= 0.5;
		if (world_normal.z < 0.0) {
			dp_uv.y = (0.5 - dp_uv.y) + 0.5;
		}
		ambientmap_color = texture2D(ambient_dp_sampler, dp_uv).rgb * ambient_dp_sampler_multiplier * diffuse.rgb;
	}
#endif

#ifdef LIGHT_USE_SHADOW
#ifdef LIGHT_TYPE_DIRECTIONAL
#ifdef LIGHT_USE_PSSM
	{
		highp float split_w = gl_FragCoord.w;
		highp vec4 split_coord;
		highp vec4 split_next;
		float split_blend = 0.0;
#ifdef USE_SHADOW_ESM
		highp float wi = 1.0 / split_w;
		highp vec3 isplit = vec3(1.0) / light_pssm_split;
#endif
#ifdef LIGHT_USE_PSSM4
		if (split_w > light_pssm_split.y) {
			if (split_w > light_pssm_split.x) {
				split_coord = shadow_coord;
				split_next = shadow_coord2;
#ifdef USE_SHADOW_ESM
				split_blend = smoothstep(0.0, isplit.x, wi);
#endif
			} else {
				split_coord = shadow_coord2;
				split_next = shadow_coord3;
#ifdef USE_SHADOW_ESM
				split_blend = smoothstep(isplit.x, isplit.y, wi);
#endif
			}
		} else {
			if (split_w > light_pssm_split.z) {
				split_coord = shadow_coord3;
				split_next = shadow_coord4;
#ifdef USE_SHADOW_ESM
				split_blend = smoothstep(isplit.y, isplit.z, wi);
#endif
			} else {
				split_coord = shadow_coord4;
				split_next = shadow_coord4;
			}
		}
#else
		if (split_w > light_pssm_split.x) {
			split_coord = shadow_coord;
			split_next = shadow_coord2;
#ifdef USE_SHADOW_ESM
			split_blend = smoothstep(0.0, isplit.x, wi);
#endif
		} else {
			split_coord = shadow_coord2;
			split_next = shadow_coord2;
		}
#endif
#ifdef USE_SHADOW_ESM
		shadow_attenuation = mix(shadow_test(split_coord.xy, split_coord.z), shadow_test(split_next.xy, split_next.z), split_blend);
#else
		shadow_attenuation = shadow_test(split_coord.xy, split_coord.z);
#endif
	}
#else
	shadow_attenuation = shadow_test(shadow_coord.xy, shadow_coord.z);
#endif
#endif

#ifdef LIGHT_TYPE_OMNI
	{
		/* dual paraboloid: local +z in the lower half, -z in the upper */
		highp vec3 splane = shadow_coord.xyz;
		highp float shadow_len = length(splane);
		splane = normalize(splane);
		highp float vofs = 0.0;
		if (splane.z >= 0.0) {
			splane.z += 1.0;
		} else {
			splane.z = 1.0 - splane.z;
			vofs = 0.5;
		}
		splane.xy /= splane.z;
		splane.xy = splane.xy * 0.5 + 0.5;
		highp float light_depth = shadow_len / light_attenuation.g;
		splane.y = clamp(splane.y, 0.0, 1.0) * 0.5 + vofs;
		shadow_attenuation = shadow_test(splane.xy, light_depth);
	}
#endif

#ifdef LIGHT_TYPE_SPOT
	shadow_attenuation = shadow_test(shadow_coord.xy, shadow_coord.z);
#endif

	shadow_attenuation = mix(shadow_attenuation, 1.0, shadow_darkening);
#endif

#ifdef USE_FRAGMENT_LIGHTING
	vec3 eye_vec = -normalize(vertex);
#ifdef LIGHT_TYPE_ANY
	vec3 light_dir;
	float attenuation;
	light_compute(vertex, light_dir, attenuation);
	vec3 mdiffuse = diffuse.rgb;
	vec3 light = vec3(0.0, 0.0, 0.0);
#if defined(USE_LIGHT_SHADER_CODE)
	{
LIGHT_SHADER_CODE
	}
#else
	{
		float NdotL = max(0.0, dot(normal, light_dir));
		vec3 half_vec = normalize(light_dir + eye_vec);
		float eye_light = max(dot(normal, half_vec), 0.0);
		light = light_diffuse * mdiffuse * NdotL;
		if (NdotL > 0.0) {
			light += specular * light_specular * pow(eye_light, specular_exp);
		}
	}
#endif
	diffuse.rgb = const_light_mult * ambient_light * diffuse.rgb + light * attenuation * shadow_attenuation;
#ifdef USE_FOG
	diffuse.rgb = mix(diffuse.rgb, fog_interp.rgb, fog_interp.a);
#if defined(LIGHT_TYPE_OMNI) || defined(LIGHT_TYPE_SPOT)
	diffuse.rgb = mix(mix(vec3(0.0), diffuse.rgb, attenuation), diffuse.rgb, const_light_mult);
#endif
#endif
#else
#ifndef SHADELESS
	diffuse.rgb = ambient_light * diffuse.rgb;
#endif
#endif
	diffuse.rgb += const_light_mult * emission;
#endif

#ifdef USE_VERTEX_LIGHTING
	{
		vec3 ambient = const_light_mult * ambient_light * diffuse.rgb;
		diffuse.rgb = (diffuse.rgb * diffuse_interp.rgb + specular * specular_interp) * shadow_attenuation + ambient;
		diffuse.rgb += emission * const_light_mult;
#ifdef USE_FOG
		diffuse.rgb = mix(diffuse.rgb, fog_interp.rgb, fog_interp.a);
#if defined(LIGHT_TYPE_OMNI) || defined(LIGHT_TYPE_SPOT)
		diffuse.rgb = mix(mix(vec3(0.0), diffuse.rgb, diffuse_interp.a), diffuse.rgb, const_light_mult);
#endif
#endif
	}
#endif

#ifdef AMBIENT_SOURCE_ANY
	diffuse.rgb += ambientmap_color;
#endif

#ifdef USE_SHADOW_PASS
#ifndef USE_DEPTH_SHADOWS
	/* depth packed into RGBA8, most significant part in alpha */
	highp float depth = ((position_interp.z / position_interp.w) + 1.0) * 0.5;
	highp vec4 comp = fract(depth * vec4(256.0 * 256.0 * 256.0, 256.0 * 256.0, 256.0, 1.0));
	comp -= comp.xxyz * vec4(0.0, 1.0 / 256.0, 1.0 / 256.0, 1.0 / 256.0);
	gl_FragColor = comp;
#endif
#else
#ifdef USE_GLOW
	diffuse.a = glow;
#endif
#ifdef USE_8BIT_HDR
	diffuse.rgb *= 0.25;
#endif
	gl_FragColor = diffuse;
#endif
}
