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
// transform_add_mul3 / transform3_add_mul3) so that tests and the benchmark
// run it without a GL context. Private to drivers/gles2.

#ifndef RASTERIZER_GLES2_SKINNING_H
#define RASTERIZER_GLES2_SKINNING_H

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

		float out[P];
		for (int k = 0; k < P; k++)
			out[k] = 0.0f;
		if (USE_TANGENT)
			out[TANGENT_OFS + 3] = src[TANGENT_OFS + 3]; // binormal sign: copied, not blended

		for (int k = 0; k < 4; k++) {
			if (weights[k] == 0.0f)
				break; // a NaN weight is not 0 and is blended
			const Bone &b = p_bone_xforms[bones[k]];
			b.transform_add_mul3(&src[0], &out[0], weights[k]);
			if (USE_NORMAL)
				b.transform3_add_mul3(&src[NORMAL_OFS], &out[NORMAL_OFS], weights[k]);
			if (USE_TANGENT)
				b.transform3_add_mul3(&src[TANGENT_OFS], &out[TANGENT_OFS], weights[k]);
		}

		// The head is accumulated in a local and written once, which is what
		// lets source and destination be the same vertex.
		memcpy(p_dst_array + ds, out, sizeof(out));
		if (!INPLACE && p_dst_stride > (int)sizeof(out))
			memcpy(p_dst_array + ds + sizeof(out), p_src_array + ss + sizeof(out), p_dst_stride - sizeof(out));
	}
}

} // namespace SkinningGLES2

#endif // RASTERIZER_GLES2_SKINNING_H
