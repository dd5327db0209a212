/*************************************************************************/
/*  rasterizer_gles2_sampled_light.cpp                                   */
/*************************************************************************/
// Sampled lights: small RGBA textures of light colours (a dual-paraboloid
// map, the two halves one above the other) that the visual server computes
// in software and hands over whole. Float storage keeps the colours
// unclamped where float textures filter linearly; otherwise they are
// clamped and rounded into bytes.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/vector.h"

#include <GL/glew.h>

RID RasterizerGLES2::sampled_light_dp_create(int p_width, int p_height) {

	// The sizes later size the byte buffer of every update: a negative size
	// or one whose bytes overflow an int would size it wrongly.
	ERR_FAIL_COND_V(p_width < 0 || p_height < 0 || (int64_t)p_width * p_height * 4 > INT32_MAX, RID());

	SampledLight *slight = memnew(SampledLight);
	ERR_FAIL_COND_V(!slight, RID());
	slight->w = p_width;
	slight->h = p_height;
	slight->multiplier = 1.0;
	slight->is_float = float_linear_supported;

	glActiveTexture(GL_TEXTURE0);
	_sampled_light_make_texture(slight);

	return sampled_light_owner.make_rid(slight);
}

void RasterizerGLES2::_sampled_light_make_texture(SampledLight *p_light) {

	glGenTextures(1, &p_light->texture);
	glBindTexture(GL_TEXTURE_2D, p_light->texture);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

	if (p_light->is_float)
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, p_light->w, p_light->h, 0, GL_RGBA, GL_FLOAT, nullptr);
	else
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p_light->w, p_light->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

/// One colour channel as a byte: scaled by 255 in double precision, clamped,
/// then rounded half away from zero.
static uint8_t sampled_light_gles2_channel_byte(float p_channel) {

	double scaled = p_channel * 255.0;
	if (scaled < 0)
		return 0;
	if (scaled > 255)
		return 255;
	float v = (float)scaled;
	return (uint8_t)(v > 0 ? (int)(v + 0.5f) : (int)(v - 0.5f));
}

void RasterizerGLES2::sampled_light_dp_update(RID p_sampled_light, const Color *p_data, float p_multiplier) {

	SampledLight *slight = sampled_light_owner.get(p_sampled_light);
	ERR_FAIL_COND(!slight);
	ERR_FAIL_NULL(p_data);

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, slight->texture);

	if (slight->is_float) {
		// Color is four packed floats in r, g, b, a order: GL reads it as is.
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, slight->w, slight->h, GL_RGBA, GL_FLOAT, p_data);
	} else {
		const int count = slight->w * slight->h;
		Vector<uint8_t> buffer;
		ERR_FAIL_COND(buffer.resize(count * 4) != OK);
		uint8_t *bytes = buffer.ptr();
		for (int i = 0; i < count; i++) {
			const Color &c = p_data[i];
			bytes[i * 4 + 0] = sampled_light_gles2_channel_byte(c.r);
			bytes[i * 4 + 1] = sampled_light_gles2_channel_byte(c.g);
			bytes[i * 4 + 2] = sampled_light_gles2_channel_byte(c.b);
			bytes[i * 4 + 3] = sampled_light_gles2_channel_byte(c.a);
		}
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, slight->w, slight->h, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
	}

	// Stored for whoever reads it later; the texels are not scaled by it.
	slight->multiplier = p_multiplier;
}
