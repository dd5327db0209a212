/*************************************************************************/
/*  rasterizer_gles2_skinning.h                                          */
/*************************************************************************/
// Software skinning of packed RAM vertices by up to four weighted bones.
//
// The kernel is a template over the vertex layout (normal present, tangent
// present) and the write-back mode (in place, or into a separate buffer of
// a shorter stride), so the per-vertex loop has no layout branch; only the
// weight tests remain and blending stops at the first zero weight. Nothing
// is renormalised. It checks nothing: the caller guarantees every bone
// index is below the bone count and the destination is large enough.
//
// It is free of the rasterizer's records (the bone type is a parameter with
// an mtx[4][4], column c row r) so that tests and the benchmark run it
// without a GL context. Private to drivers/gles2.

#ifndef VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_SKINNING_H
#define VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_SKINNING_H

#include "core/typedefs.h"

#include <cstring>

namespace SkinningGLES2 {

/// Skins p_elements vertices. Per vertex: four unsigned 16-bit bone indices
/// at p_src_bones, four float weights at p_src_weights, the blended head
/// (position, then normal, then tangent xyz + binormal sign) at
/// p_src_array, all advancing by p_src_stride; the head goes to p_dst_array
/// advancing by p_dst_stride. In place, only the head is rewritten;
/// otherwise the rest of the destination vertex up to p_dst_stride is
/// copied from the source.
template <bool USE_NORMAL, bool USE_TANGENT, bool INPLACE, class Bone>
void skin(const uint8_t *p_src_array, int p_src_stride, uint8_t *p_dst_array, int p_dst_stride, int p_elements, const uint8_t *p_src_bones, const uint8_t *p_src_weights, const Bone *p_bone_xforms);

// ---------------------------------------------------------------------------

template <bool USE_NORMAL, bool USE_TANGENT, bool INPLACE, class Bone>
void skin(const uint8_t *p_src_array, int p_src_stride, uint8_t *p_dst_array, int p_dst_stride, int p_elements, const uint8_t *p_src_bones, const uint8_t *p_src_weights, const Bone *p_bone_xforms) {
	enum {
		NORMAL_OFS = 3,
		TANGENT_OFS = USE_NORMAL ? 6 : 3,
		P = 3 + (USE_NORMAL ? 3 : 0) + (USE_TANGENT ? 4 : 0), // floats in the head
	};

	for (int i = 0; i < p_elements; i++) {
		// 32-bit unsigned products, as the layout's strides are small.
		const uint32_t ss = (uint32_t)p_src_stride * (uint32_t)i;
		const uint32_t ds = (uint32_t)p_dst_stride * (uint32_t)i;

		uint16_t bones[4];
		float weights[4];
		float src[P];
		memcpy(bones, p_src_bones + ss, sizeof(bones));
		memcpy(weights, p_src_weights + ss, sizeof(weights));
		memcpy(src, p_src_array + ss, sizeof(src));

		// Accumulators are scalars, not an array: an array lives on the
		// stack and its mixed scalar and vector accesses stall on store
		// forwarding at every bone. Each sum is the bone's own
		// transform_add_mul3 / transform3_add_mul3 term by term, in the
		// same order, so the results are the same bit for bit.
		float p0 = 0, p1 = 0, p2 = 0, n0 = 0, n1 = 0, n2 = 0, t0 = 0, t1 = 0, t2 = 0;
		for (int k = 0; k < 4; k++) {
			if (weights[k] == 0.0f)
				break; // a NaN weight is not 0 and is blended
			const float(&m)[4][4] = p_bone_xforms[bones[k]].mtx;
			const float w = weights[k];
			p0 = p0 + ((((m[0][0] * src[0]) + (m[1][0] * src[1])) + (m[2][0] * src[2])) + m[3][0]) * w;
			p1 = p1 + ((((m[0][1] * src[0]) + (m[1][1] * src[1])) + (m[2][1] * src[2])) + m[3][1]) * w;
			p2 = p2 + ((((m[0][2] * src[0]) + (m[1][2] * src[1])) + (m[2][2] * src[2])) + m[3][2]) * w;
			if (USE_NORMAL) {
				const float *v = &src[NORMAL_OFS];
				n0 = n0 + (((m[0][0] * v[0]) + (m[1][0] * v[1])) + (m[2][0] * v[2])) * w;
				n1 = n1 + (((m[0][1] * v[0]) + (m[1][1] * v[1])) + (m[2][1] * v[2])) * w;
				n2 = n2 + (((m[0][2] * v[0]) + (m[1][2] * v[1])) + (m[2][2] * v[2])) * w;
			}
			if (USE_TANGENT) {
				const float *v = &src[TANGENT_OFS];
				t0 = t0 + (((m[0][0] * v[0]) + (m[1][0] * v[1])) + (m[2][0] * v[2])) * w;
				t1 = t1 + (((m[0][1] * v[0]) + (m[1][1] * v[1])) + (m[2][1] * v[2])) * w;
				t2 = t2 + (((m[0][2] * v[0]) + (m[1][2] * v[1])) + (m[2][2] * v[2])) * w;
			}
		}

		float out[P];
		out[0] = p0;
		out[1] = p1;
		out[2] = p2;
		if (USE_NORMAL) {
			out[NORMAL_OFS] = n0;
			out[NORMAL_OFS + 1] = n1;
			out[NORMAL_OFS + 2] = n2;
		}
		if (USE_TANGENT) {
			out[TANGENT_OFS] = t0;
			out[TANGENT_OFS + 1] = t1;
			out[TANGENT_OFS + 2] = t2;
			out[TANGENT_OFS + 3] = src[TANGENT_OFS + 3]; // binormal sign: copied, not blended
		}

		// The head is accumulated in a local and written once, which is what
		// lets source and destination be the same vertex.
		memcpy(p_dst_array + ds, out, sizeof(out));
		if (!INPLACE && p_dst_stride > (int)sizeof(out))
			memcpy(p_dst_array + ds + sizeof(out), p_src_array + ss + sizeof(out), p_dst_stride - sizeof(out));
	}
}

} // namespace SkinningGLES2

#endif // VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_SKINNING_H
