[vertex]
// Canvas items: a textured, vertex-coloured 2D primitive, or (USE_LIGHTING)
// the same primitive again as an additive pass of one 2D light.
//
// Custom vertex code sees src_vtx (the incoming position), outvec (the
// position being built; the language's vertex is its xy), uv_interp,
// color_interp, var1_interp, var2_interp, gl_PointSize and the matrices.
// With USE_WORLD_VEC it has placed the vertex itself and the item transform
// is not applied again.
//
// The line in front of each marker is never a preprocessor line nor ends in a
// comment: the custom code is joined onto its end.

#ifdef USE_GLES_OVER_GL
#define mediump
#define highp
#else
precision mediump float;
precision mediump int;
#endif

uniform highp mat4 projection_matrix;
uniform highp mat4 modelview_matrix;
uniform highp mat4 extra_matrix;

attribute highp vec3 vertex; // attrib:0
attribute vec4 color_attrib; // attrib:3
attribute highp vec2 uv_attrib; // attrib:4

#ifdef USE_BATCH
// Quads of many items in one draw: each vertex brings its item's matrix
// (x axis, y axis; origin), applied as the modelview uniform would be.
attribute highp vec4 batch_xform_axes; // attrib:6
attribute highp vec2 batch_xform_origin; // attrib:7
#endif

varying vec2 uv_interp;
varying vec4 color_interp;

#if defined(USE_TIME)
uniform float time;
#endif

#ifdef USE_LIGHTING
uniform highp mat4 light_matrix;
uniform highp mat4 light_local_matrix;
// Kept for the drawing code, which sets it; no stage reads it.
uniform vec2 light_pos;
// xy: light texture coordinate; zw: position in the light's local space.
varying vec4 light_uv_interp;

#if defined(NORMAL_USED)
// The item's x and y axes on the canvas, for turning its normals.
varying vec4 local_rot;
uniform vec2 normal_flip;
#endif

#ifdef USE_SHADOWS
varying highp vec2 pos;
#endif

#endif

#if defined(ENABLE_VAR1_INTERP)
varying vec4 var1_interp;
#endif

#if defined(ENABLE_VAR2_INTERP)
varying vec4 var2_interp;
#endif

VERTEX_SHADER_GLOBALS

void main() {
	color_interp = color_attrib;
	uv_interp = uv_attrib;
	highp vec4 outvec = vec4(vertex, 1.0);
	{
		vec2 src_vtx = outvec.xy;
VERTEX_SHADER_CODE
	}

#if !defined(USE_WORLD_VEC)
#ifdef USE_BATCH
	highp mat4 batch_modelview = mat4(vec4(batch_xform_axes.xy, 0.0, 0.0), vec4(batch_xform_axes.zw, 0.0, 0.0), vec4(0.0, 0.0, 1.0, 0.0), vec4(batch_xform_origin, 0.0, 1.0));
	outvec = batch_modelview * (extra_matrix * outvec);
#else
	outvec = modelview_matrix * (extra_matrix * outvec);
#endif
#endif

#ifdef USE_PIXEL_SNAP
	outvec.xy = floor(outvec.xy + 0.5);
#endif

	gl_Position = projection_matrix * outvec;

#ifdef USE_LIGHTING
	light_uv_interp.xy = (light_matrix * outvec).xy;
	light_uv_interp.zw = (light_local_matrix * outvec).xy;
#ifdef USE_SHADOWS
	pos = outvec.xy;
#endif
#if defined(NORMAL_USED)
	local_rot.xy = normalize((modelview_matrix * (extra_matrix * vec4(1.0, 0.0, 0.0, 0.0))).xy) * normal_flip.x;
	local_rot.zw = normalize((modelview_matrix * (extra_matrix * vec4(0.0, 1.0, 0.0, 0.0))).xy) * normal_flip.y;
#endif
#endif
}
[fragment]
// Custom fragment code sees color (the textured colour), color_interp,
// uv_interp, texture, texpixel_size, normal, normal_map and normal_depth,
// screen_uv, var1_interp, var2_interp and time; custom light code also sees
// light_out, light, light_vec, light_height, light_uv and shadow_color.

#ifdef USE_GLES_OVER_GL
#define mediump
#define highp
#else
precision mediump float;
precision mediump int;
#endif

uniform sampler2D texture;

varying vec2 uv_interp;
varying vec4 color_interp;

#if defined(USE_TIME)
uniform float time;
#endif

#if defined(ENABLE_SCREEN_UV)
uniform vec2 screen_uv_mult;
#endif

#if defined(ENABLE_TEXSCREEN)
uniform vec2 texscreen_screen_mult;
uniform vec4 texscreen_screen_clamp;
uniform sampler2D texscreen_tex;
#endif

#if defined(ENABLE_VAR1_INTERP)
varying vec4 var1_interp;
#endif

#if defined(ENABLE_VAR2_INTERP)
varying vec4 var2_interp;
#endif

#if defined(USE_TEXPIXEL_SIZE)
uniform vec2 texpixel_size;
#endif

#ifdef USE_MODULATE
uniform vec4 modulate;
#endif

#ifdef USE_LIGHTING

uniform sampler2D light_texture;
uniform vec4 light_color;
uniform float light_height;
varying vec4 light_uv_interp;

#if defined(NORMAL_USED)
varying vec4 local_rot;
#endif

#ifdef USE_SHADOWS

// Four rows, one per quadrant around the light; a texel holds the depth of
// the nearest occluder along its direction.
uniform sampler2D shadow_texture;
// Set by the drawing code; the lookup computes its own attenuation.
uniform float shadow_attenuation;
uniform highp mat4 shadow_matrix;
varying highp vec2 pos;
uniform float shadowpixel_size;

#ifdef SHADOW_ESM
uniform float shadow_esm_multiplier;
#endif

#ifdef USE_DEPTH_SHADOWS
#define CANVAS_SHADOW_DEPTH(m_u, m_row) (texture2D(shadow_texture, vec2(m_u, m_row)).z)
#else
// Depth packed into RGBA8, most significant byte in alpha.
#define CANVAS_SHADOW_DEPTH(m_u, m_row) dot(texture2D(shadow_texture, vec2(m_u, m_row)), vec4(1.0 / (256.0 * 256.0 * 256.0), 1.0 / (256.0 * 256.0), 1.0 / 256.0, 1.0))
#endif

// 1.0 where the fragment is not behind the occluder at m_u, else 0.0.
#define CANVAS_SHADOW_TEST(m_u, m_row, m_z) step(m_z, CANVAS_SHADOW_DEPTH(m_u, m_row))

#endif

#endif

FRAGMENT_SHADER_GLOBALS

void main() {
	vec4 color = color_interp;
#if defined(NORMAL_USED)
	vec3 normal = vec3(0.0, 0.0, 1.0);
#endif

#ifdef USE_DISTANCE_FIELD
	// The texture's alpha is a distance to the glyph's edge; 0.5 is the edge.
	const float smoothing = 1.0 / 32.0;
	float edge_distance = texture2D(texture, uv_interp).a;
	color.a = smoothstep(0.5 - smoothing, 0.5 + smoothing, edge_distance);
#else
	color *= texture2D(texture, uv_interp);
#endif

#if defined(ENABLE_SCREEN_UV)
	vec2 screen_uv = gl_FragCoord.xy * screen_uv_mult;
#endif

#if defined(USE_NORMALMAP)
	vec3 normal_map = vec3(0.0, 0.0, 1.0);
	float normal_depth = 1.0;
#endif
	{
FRAGMENT_SHADER_CODE
	}
#if defined(USE_NORMALMAP)
	// Normal maps are stored with green pointing down the screen.
	normal = mix(vec3(0.0, 0.0, 1.0), normal_map * vec3(2.0, -2.0, 1.0) - vec3(1.0, -1.0, 0.0), normal_depth);
#endif

#ifdef DEBUG_ENCODED_32
	highp float enc32 = dot(color, vec4(1.0 / (256.0 * 256.0 * 256.0), 1.0 / (256.0 * 256.0), 1.0 / 256.0, 1.0));
	color = vec4(vec3(enc32), 1.0);
#endif

#ifdef USE_MODULATE
	color *= modulate;
#endif

#ifdef USE_LIGHTING

	vec2 light_vec = light_uv_interp.zw;
#if defined(NORMAL_USED)
	normal.xy = local_rot.xy * normal.x + local_rot.zw * normal.y;
#endif

	vec2 light_uv = light_uv_interp.xy;
	vec4 light = texture2D(light_texture, light_uv) * light_color;
#if defined(USE_LIGHT_SHADOW_COLOR)
	vec4 shadow_color = vec4(0.0, 0.0, 0.0, 0.0);
#endif

#if defined(USE_LIGHT_SHADER_CODE)
	{
		vec4 light_out = light * color;
LIGHT_SHADER_CODE
		color = light_out;
	}
#else
#if defined(NORMAL_USED)
	light *= max(dot(-normalize(vec3(light_vec, -light_height)), normal), 0.0);
#endif
	color *= light;
#endif

	if (any(lessThan(light_uv, vec2(0.0))) || any(greaterThanEqual(light_uv, vec2(1.0)))) {
		// Outside the light's texture the pass adds nothing.
		color.a = 0.0;
	}
#ifdef USE_SHADOWS
	else {
		// Pick the row of the quadrant the fragment lies in, and turn the
		// offset so that the row's depth axis points along it.
		const float PI = 3.14159265358979323846264;
		float angle_to_light = -atan(light_vec.x, light_vec.y);
		highp vec2 point;
		float sh;
		if (abs(angle_to_light) < PI * 0.25) {
			point = light_vec;
			sh = 0.0 + (1.0 / 8.0);
		} else if (abs(angle_to_light) > PI * 0.75) {
			point = -light_vec;
			sh = 0.5 + (1.0 / 8.0);
		} else if (angle_to_light > 0.0) {
			point = vec2(light_vec.y, -light_vec.x);
			sh = 0.25 + (1.0 / 8.0);
		} else {
			point = vec2(-light_vec.y, light_vec.x);
			sh = 0.75 + (1.0 / 8.0);
		}

		highp vec4 s = shadow_matrix * vec4(point, 0.0, 1.0);
		s.xyz /= s.w;
		highp float su = s.x * 0.5 + 0.5;
		highp float sz = s.z * 0.5 + 0.5;
		highp float p = shadowpixel_size;
		float shadow_attenuation;

#if defined(SHADOW_PCF5)
		shadow_attenuation = CANVAS_SHADOW_TEST(su, sh, sz);
		shadow_attenuation += CANVAS_SHADOW_TEST(su + p, sh, sz);
		shadow_attenuation += CANVAS_SHADOW_TEST(su + p * 2.0, sh, sz);
		shadow_attenuation += CANVAS_SHADOW_TEST(su - p, sh, sz);
		shadow_attenuation += CANVAS_SHADOW_TEST(su - p * 2.0, sh, sz);
		shadow_attenuation /= 5.0;
#elif defined(SHADOW_PCF13)
		shadow_attenuation = CANVAS_SHADOW_TEST(su, sh, sz);
		for (int k = 1; k <= 6; k++) {
			shadow_attenuation += CANVAS_SHADOW_TEST(su + p * float(k), sh, sz);
			shadow_attenuation += CANVAS_SHADOW_TEST(su - p * float(k), sh, sz);
		}
		shadow_attenuation /= 13.0;
#elif defined(SHADOW_ESM)
		{
			float sv = su / p;
			float sf = fract(sv);
			sv = floor(sv);
			float occ = mix(CANVAS_SHADOW_DEPTH((sv - 0.5) * p, sh), CANVAS_SHADOW_DEPTH((sv + 0.5) * p, sh), sf);
			shadow_attenuation = clamp(exp(shadow_esm_multiplier * (occ - sz)), 0.0, 1.0);
		}
#else
		shadow_attenuation = CANVAS_SHADOW_TEST(su + p, sh, sz);
#endif

#if defined(USE_LIGHT_SHADOW_COLOR)
		color = mix(shadow_color, color, shadow_attenuation);
#else
		color *= shadow_attenuation;
#endif
	}
#endif

#endif

	gl_FragColor = color;
}
