/*************************************************************************/
/*  rasterizer_gles2_vertex_pack.h                                       */
/*************************************************************************/
// Value encodings of the packed vertex layout of mesh surfaces. A buffer
// surface stores positions and UVs as half floats, normals and tangents as
// signed bytes, colours as bytes and weights as 16-bit fractions; a RAM
// surface keeps plain floats except for colours and 16-bit bone indices.
// These are the conversions alone, free of any record, so that the packer,
// its tests and its benchmark share one definition. Private to
// drivers/gles2.

#ifndef VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_VERTEX_PACK_H
#define VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_VERTEX_PACK_H

#include "core/typedefs.h"

#include <cstring>

namespace VertexPackGLES2 {

/// Half float of a float: mantissa truncated, magnitudes below 2^-14 (and
/// both zeros) give +0, magnitudes from 65536 up give infinity, NaN 0x7FFF
/// with its sign.
inline uint16_t half_from_float(float p_value);

/// Signed normalized byte of a normal or tangent component: value x 127,
/// clamped to -128..127, truncated toward zero.
inline int8_t snorm_byte(float p_value);

/// Byte of a colour channel: value x 255 in double precision, clamped to
/// 0..255, truncated toward zero.
inline uint8_t color_byte(float p_value);

/// Unsigned 16-bit fraction of a bone weight: value x 65535 in single
/// precision, clamped to 0..65535, truncated.
inline uint16_t weight_u16(float p_value);

/// Bone index given as a real, truncated toward zero; NaN and values
/// beyond the int range become -1, an index no skeleton has.
inline int bone_from_real(float p_value);

/// Bone index of a buffer surface: clamped to 0..255.
inline uint8_t bone_byte(int p_bone);

/// Bone index of a RAM surface: the low 16 bits, no clamp.
inline uint16_t bone_u16(int p_bone);

// ---------------------------------------------------------------------------

inline uint16_t half_from_float(float p_value) {
	uint32_t bits;
	memcpy(&bits, &p_value, 4);
	uint32_t sign = bits >> 31;
	uint32_t m = bits & 0x007FFFFF;
	uint32_t e = bits & 0x7F800000;
	if (e >= 0x47800000) {
		// Too large for a half: infinity, and NaN keeps a nonzero mantissa.
		m = (e == 0x7F800000 && m != 0) ? 0x7FFFFF : 0;
		return (uint16_t)((sign << 15) | 0x7C00 | (m >> 13));
	}
	if (e <= 0x38000000) {
		// No denormal halves are made: tiny values and -0 become +0.
		return 0;
	}
	return (uint16_t)((sign << 15) | ((e - 0x38000000) >> 13) | (m >> 13));
}

inline int8_t snorm_byte(float p_value) {
	float p = p_value * 127.0f;
	if (p < -128.0f)
		return -128;
	if (p > 127.0f)
		return 127;
	if (p != p)
		return 0; // a NaN has no byte; 0 is what a cast to int would not promise
	return (int8_t)(int)p;
}

inline uint8_t color_byte(float p_value) {
	double t = (double)p_value * 255.0;
	if (t < 0.0)
		return 0;
	if (t > 255.0)
		return 255;
	if (t != t)
		return 0;
	return (uint8_t)(int)t;
}

inline uint16_t weight_u16(float p_value) {
	float p = p_value * 65535.0f;
	if (p < 0.0f)
		return 0;
	if (p > 65535.0f)
		return 65535;
	if (p != p)
		return 0;
	return (uint16_t)(int)p;
}

inline int bone_from_real(float p_value) {
	// A cast of NaN or of a value beyond int is undefined; such an index
	// names no bone, and -1 says so in both encodings' checks.
	if (!(p_value > -2147483648.0f && p_value < 2147483648.0f))
		return -1;
	return (int)p_value;
}

inline uint8_t bone_byte(int p_bone) {
	if (p_bone < 0)
		return 0;
	if (p_bone > 255)
		return 255;
	return (uint8_t)p_bone;
}

inline uint16_t bone_u16(int p_bone) {
	return (uint16_t)((uint32_t)p_bone & 0xFFFF);
}

} // namespace VertexPackGLES2

#endif // VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_VERTEX_PACK_H
