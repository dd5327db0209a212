[vertex]
// One full-screen quad, given in clip space: every texture-to-target copy and
// every step of the post-processing chain. Takes no custom code.

#ifdef USE_GLES_OVER_GL
#define mediump
#define highp
#else
precision mediump float;
precision mediump int;
#endif

attribute highp vec4 vertex_attrib; // attrib:0
#ifdef USE_CUBEMAP
attribute vec3 cube_in; // attrib:4
varying vec3 cube_interp;
#else
attribute vec2 uv_in; // attrib:4
varying vec2 uv_interp;
#endif
attribute vec2 uv2_in; // attrib:5
varying vec2 uv2_interp;

void main() {
#ifdef USE_CUBEMAP
	cube_interp = cube_in;
#else
	uv_interp = uv_in;
#endif
	uv2_interp = uv2_in;
	gl_Position = vertex_attrib;
}





[fragment]
// The steps run in a fixed order, each only with its switch: source, FXAA,
// brightness/contrast/saturation, box blurs, shadow-map blurs, tone mapping,
// glow extraction, glow composition, sRGB, luminance copy and reduction,
// energy, alpha.

#ifdef USE_GLES_OVER_GL
#define mediump
#define highp
#else
precision mediump float;
precision mediump int;
#endif

// Luminance stored in RGBA8 is scaled into [0, 1) by this range.
#define LUM_RANGE 4.0

#ifdef USE_CUBEMAP
varying vec3 cube_interp;
uniform samplerCube source_cube;
#else
varying vec2 uv_interp;
#ifdef HIGHP_SOURCE
uniform highp sampler2D source;
#else
uniform sampler2D source;
#endif
#endif
varying vec2 uv2_interp;

#ifdef USE_GLOW
uniform sampler2D glow_source;
#endif

#if defined(USE_HDR) && defined(USE_GLOW_COPY)
uniform highp float hdr_glow_treshold;
uniform highp float hdr_glow_scale;
#endif

#ifdef USE_HDR
uniform sampler2D hdr_source;
uniform highp float tonemap_exposure;
uniform highp float tonemap_white;
#endif

#ifdef USE_BCS
uniform vec3 bcs;
#endif

#ifdef USE_GLOW_COPY
uniform float bloom;
uniform float bloom_treshold;
#endif

#if defined(SHADOW_BLUR_V_PASS) || defined(SHADOW_BLUR_H_PASS) || defined(BLUR_V_PASS) || defined(BLUR_H_PASS) || defined(USE_HDR_REDUCE)
#define COPY_BLUR_OR_REDUCE_PASS
#endif

#if defined(COPY_BLUR_OR_REDUCE_PASS) || defined(USE_FXAA)
uniform highp vec2 pixel_size;
#endif

#ifdef COPY_BLUR_OR_REDUCE_PASS
uniform highp float pixel_scale;
uniform highp float blur_magnitude;
#ifdef USE_HDR_STORE
uniform highp float hdr_time_delta;
uniform highp float hdr_exp_adj_speed;
uniform highp float min_luminance;
uniform highp float max_luminance;
uniform sampler2D source_vd_lum;
#endif
#endif

#ifdef USE_ENERGY
uniform float energy;
#endif

#ifdef USE_CUSTOM_ALPHA
uniform float custom_alpha;
#endif

// A depth in [0, 1) as base-256 digits in RGBA8, most significant in alpha,
// and back.
highp vec4 copy_pack_depth(highp float p_depth) {
	highp vec4 comp = fract(p_depth * vec4(256.0 * 256.0 * 256.0, 256.0 * 256.0, 256.0, 1.0));
	comp -= comp.xxyz * vec4(0.0, 1.0 / 256.0, 1.0 / 256.0, 1.0 / 256.0);
	return comp;
}

highp float copy_unpack_depth(highp vec4 p_texel) {
	return dot(p_texel, vec4(1.0 / (256.0 * 256.0 * 256.0), 1.0 / (256.0 * 256.0), 1.0 / 256.0, 1.0));
}

#ifdef USE_SRGB
highp float copy_linear_to_srgb(highp float p_c) {
	return p_c < 0.0031308 ? 12.92 * p_c : 1.055 * pow(p_c, 1.0 / 2.4) - 0.055;
}
#endif

#if defined(USE_GLOW) && defined(USE_GLOW_SOFTLIGHT)
// Soft light with the glow as the source colour (W3C compositing).
highp float copy_soft_light(highp float p_c, highp float p_g) {
	if (p_g <= 0.5) {
		return p_c - (1.0 - 2.0 * p_g) * p_c * (1.0 - p_c);
	} else if (p_c <= 0.25) {
		return p_c + (2.0 * p_g - 1.0) * (4.0 * p_c * (4.0 * p_c + 1.0) * (p_c - 1.0) + 7.0 * p_c);
	}
	return p_c + (2.0 * p_g - 1.0) * (sqrt(p_c) - p_c);
}
#endif

void main() {
#ifdef USE_CUBEMAP
	highp vec4 color = textureCube(source_cube, normalize(cube_interp));
#else
#ifdef USE_HIGHP_SOURCE
	highp vec4 color = texture2D(source, uv_interp);
#else
	vec4 color = texture2D(source, uv_interp);
#endif
#endif

#ifdef USE_FXAA
	{
		const float reduce_min = 1.0 / 128.0;
		const float reduce_mul = 1.0 / 8.0;
		const float span_max = 8.0;
		vec3 luma = vec3(0.299, 0.587, 0.114);
		float luma_nw = dot(texture2D(source, uv_interp + vec2(-1.0, -1.0) * pixel_size).rgb, luma);
		float luma_ne = dot(texture2D(source, uv_interp + vec2(1.0, -1.0) * pixel_size).rgb, luma);
		float luma_sw = dot(texture2D(source, uv_interp + vec2(-1.0, 1.0) * pixel_size).rgb, luma);
		float luma_se = dot(texture2D(source, uv_interp + vec2(1.0, 1.0) * pixel_size).rgb, luma);
		float luma_m = dot(color.rgb, luma);
		float luma_min = min(luma_m, min(min(luma_nw, luma_ne), min(luma_sw, luma_se)));
		float luma_max = max(luma_m, max(max(luma_nw, luma_ne), max(luma_sw, luma_se)));

		vec2 dir = vec2(-((luma_nw + luma_ne) - (luma_sw + luma_se)), (luma_nw + luma_sw) - (luma_ne + luma_se));
		float dir_reduce = max((luma_nw + luma_ne + luma_sw + luma_se) * (0.25 * reduce_mul), reduce_min);
		float rcp_dir_min = 1.0 / (min(abs(dir.x), abs(dir.y)) + dir_reduce);
		dir = clamp(dir * rcp_dir_min, vec2(-span_max), vec2(span_max)) * pixel_size;

		vec3 rgb_a = 0.5 * (texture2D(source, uv_interp + dir * (1.0 / 3.0 - 0.5)).rgb + texture2D(source, uv_interp + dir * (2.0 / 3.0 - 0.5)).rgb);
		vec3 rgb_b = rgb_a * 0.5 + 0.25 * (texture2D(source, uv_interp + dir * -0.5).rgb + texture2D(source, uv_interp + dir * 0.5).rgb);
		float luma_b = dot(rgb_b, luma);
		color.rgb = (luma_b < luma_min || luma_b > luma_max) ? rgb_a : rgb_b;
	}
#endif

#ifdef USE_BCS
	color.rgb = mix(vec3(0.0), color.rgb, bcs.x);
	color.rgb = mix(vec3(0.5), color.rgb, bcs.y);
	color.rgb = mix(vec3((color.r + color.g + color.b) * 0.33333), color.rgb, bcs.z);
#endif

#if defined(BLUR_V_PASS) || defined(BLUR_H_PASS)
	{
#ifdef BLUR_V_PASS
		highp vec2 blur_step = vec2(0.0, pixel_size.y) * pixel_scale;
#else
		highp vec2 blur_step = vec2(pixel_size.x, 0.0) * pixel_scale;
#endif
		color += texture2D(source, uv_interp + blur_step * -3.0);
		color += texture2D(source, uv_interp + blur_step * -2.0);
		color += texture2D(source, uv_interp + blur_step * -1.0);
		color += texture2D(source, uv_interp + blur_step * 1.0);
		color += texture2D(source, uv_interp + blur_step * 2.0);
		color += texture2D(source, uv_interp + blur_step * 3.0);
		color *= (1.0 / 7.0) * blur_magnitude;
	}
#endif

#if defined(SHADOW_BLUR_V_PASS) || defined(SHADOW_BLUR_H_PASS)
	{
#ifdef SHADOW_BLUR_V_PASS
		highp vec2 blur_step = vec2(0.0, pixel_size.y) * pixel_scale;
#else
		highp vec2 blur_step = vec2(pixel_size.x, 0.0) * pixel_scale;
#endif
#ifdef USE_RGBA_DEPTH
#define COPY_SHADOW_TAP(m_k) copy_unpack_depth(texture2D(source, uv_interp + blur_step * (m_k)))
#else
#define COPY_SHADOW_TAP(m_k) texture2D(source, uv_interp + blur_step * (m_k)).r
#endif
		// Gaussian weights; they sum to 1.001.
		highp float depth = COPY_SHADOW_TAP(-3.0) * 0.006;
		depth += COPY_SHADOW_TAP(-2.0) * 0.061;
		depth += COPY_SHADOW_TAP(-1.0) * 0.242;
		depth += COPY_SHADOW_TAP(0.0) * 0.383;
		depth += COPY_SHADOW_TAP(1.0) * 0.242;
		depth += COPY_SHADOW_TAP(2.0) * 0.061;
		depth += COPY_SHADOW_TAP(3.0) * 0.006;
#ifdef USE_RGBA_DEPTH
		color = copy_pack_depth(depth);
#else
		gl_FragDepth = depth;
		return;
#endif
	}
#endif

#ifdef USE_HDR
	{
		highp float white_mult = 1.0;
#ifdef USE_8BIT_HDR
		highp float hdr_lum = copy_unpack_depth(texture2D(hdr_source, vec2(0.0)));
		color.rgb *= LUM_RANGE;
		hdr_lum *= LUM_RANGE;
#else
		highp vec4 hdr_texel = texture2D(hdr_source, vec2(0.0));
		highp float hdr_lum = hdr_texel.r;
#ifdef USE_AUTOWHITE
		white_mult = hdr_texel.g;
#endif
#endif

#if defined(USE_REINHARDT_TONEMAPPER)
		highp float src_lum = dot(color.rgb, vec3(0.3, 0.58, 0.12));
		highp float lp = tonemap_exposure / hdr_lum * src_lum;
		highp float white = tonemap_white;
#ifdef USE_AUTOWHITE
		white *= (2.0 * white_mult) * (2.0 * white_mult);
#endif
		lp = (lp * (1.0 + (lp / white))) / (1.0 + lp);
		color.rgb *= lp;
#elif defined(USE_LOG_TONEMAPPER)
		color.rgb = tonemap_exposure * log(color.rgb + 1.0) / log(hdr_lum + 1.0);
#else
		color.rgb *= tonemap_exposure / hdr_lum;
#endif
	}
#endif

#ifdef USE_GLOW_COPY
	{
		highp vec3 glowcol = color.rgb * color.a + step(bloom_treshold, dot(vec3(0.3333, 0.3333, 0.3333), color.rgb)) * bloom * color.rgb;
#ifdef USE_HDR
		highp float collum = max(color.r, max(color.g, color.b));
		glowcol += color.rgb * max(collum - hdr_glow_treshold, 0.0) * hdr_glow_scale;
#endif
		color.rgb = glowcol;
		color.a = 0.0;
	}
#endif

#ifdef USE_GLOW
	{
		vec4 glow = texture2D(glow_source, uv2_interp);
#if defined(USE_GLOW_SCREEN)
		color.rgb = clamp((color.rgb + glow.rgb) - (color.rgb * glow.rgb), 0.0, 1.0);
#elif defined(USE_GLOW_SOFTLIGHT)
		glow.rgb = (glow.rgb * 0.5) + 0.5;
		color.r = copy_soft_light(color.r, glow.r);
		color.g = copy_soft_light(color.g, glow.g);
		color.b = copy_soft_light(color.b, glow.b);
#else
		color.rgb += glow.rgb;
#endif
	}
#endif

#ifdef USE_SRGB
	color.r = copy_linear_to_srgb(color.r);
	color.g = copy_linear_to_srgb(color.g);
	color.b = copy_linear_to_srgb(color.b);
#endif

#ifdef USE_HDR_COPY
	{
		highp float hdr_copy_lum = dot(color.rgb, vec3(0.3, 0.58, 0.12));
#ifdef USE_8BIT_HDR
		color = copy_pack_depth(hdr_copy_lum);
#else
		color.rgb = vec3(hdr_copy_lum);
#endif
	}
#endif

#ifdef USE_HDR_REDUCE
	{
		highp float lum_accum = 0.0;
		highp float lum_max = texture2D(source, uv_interp - pixel_size).g;
		for (int i = -1; i <= 1; i++) {
			for (int j = -1; j <= 1; j++) {
				highp vec4 texel = texture2D(source, uv_interp + vec2(float(i), float(j)) * pixel_size);
#ifdef USE_8BIT_HDR
				lum_accum += copy_unpack_depth(texel);
#else
				lum_accum += texel.r;
				lum_max = max(lum_max, texel.g);
#endif
			}
		}
		lum_accum /= 9.0;

#ifdef USE_HDR_STORE
		// Eye adaptation: move the stored luminance towards the new one.
#ifdef USE_8BIT_HDR
		highp float lum_stored = copy_unpack_depth(texture2D(source_vd_lum, vec2(0.0)));
		highp float lum_lo = min_luminance / LUM_RANGE;
		highp float lum_hi = max_luminance / LUM_RANGE;
#else
		highp float lum_stored = texture2D(source_vd_lum, vec2(0.0)).r;
		highp float lum_lo = min_luminance;
		highp float lum_hi = max_luminance;
#endif
		lum_accum = clamp(lum_stored + (lum_accum - lum_stored) * hdr_time_delta * hdr_exp_adj_speed, lum_lo, lum_hi);
#endif

#ifdef USE_8BIT_HDR
		color = copy_pack_depth(lum_accum);
#elif defined(USE_AUTOWHITE)
		color.r = lum_accum;
		color.g = lum_max;
#else
		color.rgb = vec3(lum_accum);
#endif
	}
#endif

	// USE_RGBE has no step: nothing switches it on.

#ifdef USE_ENERGY
	color.rgb *= energy;
#endif

#ifdef USE_NO_ALPHA
	color.a = 1.0;
#endif

#ifdef USE_CUSTOM_ALPHA
	color.a = custom_alpha;
#endif

	gl_FragColor = color;
}
