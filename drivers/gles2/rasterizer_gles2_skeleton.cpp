/*************************************************************************/
/*  rasterizer_gles2_skeleton.cpp                                        */
/*************************************************************************/
// Skeleton records (one affine transform per bone, mirrored into a bone
// texture when bones are skinned on the GPU) and software skinning of RAM
// surfaces.
//
// _skeleton_xform is instantiated for the eight layout/write-back variants
// so that its per-vertex loop has no layout branch; only the weight tests
// remain, and blending stops at the first zero weight.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "drivers/gles2/rasterizer_gles2_skinning.h"

#include <GL/glew.h>

namespace {

// Width in texels of the bone texture of p_bones bones: three RGBA texels
// (the three rows of the affine matrix) per bone, rounded up to a power of two.
uint32_t gles2_skeleton_tex_width(int p_bones) {
	return next_power_of_2((uint32_t)p_bones * 3);
}

} // namespace

RID RasterizerGLES2::skeleton_create() {
	Skeleton *skeleton = memnew(Skeleton);
	ERR_FAIL_COND_V(!skeleton, RID());
	return skeleton_owner.make_rid(skeleton);
}

void RasterizerGLES2::skeleton_resize(RID p_skeleton, int p_bones) {
	Skeleton *skeleton = skeleton_owner.get(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	if (p_bones == skeleton->bones.size())
		return;
	// Refused before anything changes, where the vector would refuse it too.
	ERR_FAIL_COND(p_bones < 0);

	if (use_hw_skeleton_xform) {
		const uint32_t w = gles2_skeleton_tex_width(p_bones);
		// The bone texture is staged through the skinned buffer (16 bytes a
		// texel) and must fit the GL's largest texture.
		GLint max_size = 0;
		glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
		ERR_FAIL_COND(p_bones > 0 && ((uint64_t)w * 16 > (uint64_t)skinned_buffer_size || (max_size > 0 && w > (uint32_t)max_size)));

		if (w != gles2_skeleton_tex_width(skeleton->bones.size())) {
			if (skeleton->tex_id) {
				glDeleteTextures(1, &skeleton->tex_id);
				skeleton->tex_id = 0;
			}
			if (p_bones) {
				glGenTextures(1, &skeleton->tex_id);
				glActiveTexture(GL_TEXTURE0);
				glBindTexture(GL_TEXTURE_2D, skeleton->tex_id);
				// The identity texels cover 1024 texels; a wider texture starts
				// without contents and is filled by the next frame's upload.
				const float *initial = (int64_t)w * 4 <= (int64_t)skel_default.size() ? skel_default.ptr() : nullptr;
				glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, 1, 0, GL_RGBA, GL_FLOAT, initial);
				glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
				glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
				glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
				glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
				skeleton->pixel_size = 1.0 / (double)w;
				glBindTexture(GL_TEXTURE_2D, 0);
			}
		}
		if (!skeleton->dirty_list.in_list())
			_skeleton_dirty_list.add(&skeleton->dirty_list);
	}

	skeleton->bones.resize(p_bones);
}

int RasterizerGLES2::skeleton_get_bone_count(RID p_skeleton) {
	Skeleton *skeleton = skeleton_owner.get(p_skeleton);
	ERR_FAIL_COND_V(!skeleton, -1);
	return skeleton->bones.size();
}

void RasterizerGLES2::skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) {
	Skeleton *skeleton = skeleton_owner.get(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	ERR_FAIL_INDEX(p_bone, skeleton->bones.size());

	Skeleton::Bone &b = skeleton->bones[p_bone];
	for (int c = 0; c < 3; c++) {
		for (int r = 0; r < 3; r++)
			b.mtx[c][r] = p_transform.basis.elements[r][c];
		b.mtx[3][c] = p_transform.origin[c];
	}
	if (skeleton->tex_id && !skeleton->dirty_list.in_list())
		_skeleton_dirty_list.add(&skeleton->dirty_list);
}

Transform RasterizerGLES2::skeleton_bone_get_transform(RID p_skeleton, int p_bone) {
	Skeleton *skeleton = skeleton_owner.get(p_skeleton);
	ERR_FAIL_COND_V(!skeleton, Transform());
	ERR_FAIL_INDEX_V(p_bone, skeleton->bones.size(), Transform());

	const Skeleton::Bone &b = skeleton->bones[p_bone];
	Transform t;
	for (int c = 0; c < 3; c++) {
		for (int r = 0; r < 3; r++)
			t.basis.elements[r][c] = b.mtx[c][r];
		t.origin[c] = b.mtx[3][c];
	}
	return t;
}

template <bool USE_NORMAL, bool USE_TANGENT, bool INPLACE>
void RasterizerGLES2::_skeleton_xform(const uint8_t *p_src_array, int p_src_stride, uint8_t *p_dst_array, int p_dst_stride, int p_elements, const uint8_t *p_src_bones, const uint8_t *p_src_weights, const Skeleton::Bone *p_bone_xforms) {
	SkinningGLES2::skin<USE_NORMAL, USE_TANGENT, INPLACE>(p_src_array, p_src_stride, p_dst_array, p_dst_stride, p_elements, p_src_bones, p_src_weights, p_bone_xforms);
}

template void RasterizerGLES2::_skeleton_xform<true, true, true>(const uint8_t *, int, uint8_t *, int, int, const uint8_t *, const uint8_t *, const Skeleton::Bone *);
template void RasterizerGLES2::_skeleton_xform<true, false, true>(const uint8_t *, int, uint8_t *, int, int, const uint8_t *, const uint8_t *, const Skeleton::Bone *);
template void RasterizerGLES2::_skeleton_xform<false, true, true>(const uint8_t *, int, uint8_t *, int, int, const uint8_t *, const uint8_t *, const Skeleton::Bone *);
template void RasterizerGLES2::_skeleton_xform<false, false, true>(const uint8_t *, int, uint8_t *, int, int, const uint8_t *, const uint8_t *, const Skeleton::Bone *);
template void RasterizerGLES2::_skeleton_xform<true, true, false>(const uint8_t *, int, uint8_t *, int, int, const uint8_t *, const uint8_t *, const Skeleton::Bone *);
template void RasterizerGLES2::_skeleton_xform<true, false, false>(const uint8_t *, int, uint8_t *, int, int, const uint8_t *, const uint8_t *, const Skeleton::Bone *);
template void RasterizerGLES2::_skeleton_xform<false, true, false>(const uint8_t *, int, uint8_t *, int, int, const uint8_t *, const uint8_t *, const Skeleton::Bone *);
template void RasterizerGLES2::_skeleton_xform<false, false, false>(const uint8_t *, int, uint8_t *, int, int, const uint8_t *, const uint8_t *, const Skeleton::Bone *);
