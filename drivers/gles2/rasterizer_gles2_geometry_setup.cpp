/*************************************************************************/
/*  rasterizer_gles2_geometry_setup.cpp                                  */
/*************************************************************************/
// Pointing the material program's vertex attributes at one mesh surface
// before it is drawn.
//
// A surface in a vertex buffer object is bound as it is. A surface kept in
// client memory is there because it needs work on every draw: blending of
// its morph targets by the instance's weights and software skinning by the
// instance's skeleton. Both write into the one shared scratch buffer
// (skinned_buffer), which the draw call that follows reads; a surface that
// does not fit in it is drawn from its own data, unskinned and unmorphed.
//
//   morph + skin   base pass (full stride, bones and weights carried along)
//                  + target passes, then skin the scratch buffer in place
//   morph only     base pass + target passes, morph-target stride
//   skin only      skin from the client data into the scratch buffer,
//                  stride without bones and weights
//
// Colours blend in 8-bit fixed point (weights scaled to 0..255, products
// shifted right by 8); a channel whose sum passes 255 stays at 255.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/os/os.h"
#include "core/print_string.h"

#include <cstring>

namespace {

// A weight as an 8-bit fixed-point factor: truncated, then held to 0..255
// (a NaN weight counts as 0).
int gles2_geometry_setup_fixed_weight(float p_weight) {
	const float f = p_weight * 255.0f;
	if (!(f > 0.0f))
		return 0;
	if (f >= 255.0f)
		return 255;
	return int(f);
}

// p_dst[k] = p_src[k] * p_weight for the first p_count floats; the copies go
// through bytes since the packed arrays give no alignment promise.
void gles2_geometry_setup_scale(const uint8_t *p_src, uint8_t *p_dst, int p_count, float p_weight) {
	for (int k = 0; k < p_count; k++) {
		float v;
		memcpy(&v, p_src + k * 4, 4);
		v = v * p_weight;
		memcpy(p_dst + k * 4, &v, 4);
	}
}

// p_dst[k] += p_src[k] * p_weight for the first p_count floats.
void gles2_geometry_setup_add_scaled(const uint8_t *p_src, uint8_t *p_dst, int p_count, float p_weight) {
	for (int k = 0; k < p_count; k++) {
		float s, d;
		memcpy(&s, p_src + k * 4, 4);
		memcpy(&d, p_dst + k * 4, 4);
		d = d + s * p_weight;
		memcpy(p_dst + k * 4, &d, 4);
	}
}

} // namespace

Error RasterizerGLES2::_blend_morphs(const Surface *p_surf, const float *p_morphs, int p_dst_stride, bool p_skin) {
	// The report texts name the surface as _setup_geometry does.
	const Surface *surf = p_surf;
	const bool normalized = !surf->mesh || surf->mesh->morph_target_mode == VisualServer::MORPH_MODE_NORMALIZED;

	float c = 1.0f;
	for (int i = 0; i < surf->morph_target_count; i++) {
		if (normalized)
			c -= p_morphs[i];
		// A target of another layout would be read at the wrong
		// offsets, whichever way the targets combine.
		ERR_FAIL_COND_V(surf->morph_format != surf->morph_targets_local[i].configured_format, ERR_INVALID_DATA);
	}
	const int cf = gles2_geometry_setup_fixed_weight(c);
	const int last_array = p_skin ? VisualServer::ARRAY_WEIGHTS : VisualServer::ARRAY_TEX_UV2;

	for (int a = 0; a <= last_array; a++) {
		const Surface::ArrayData &ad = surf->array[a];
		if (!ad.size)
			continue;
		const uint8_t *src = surf->array_local + ad.ofs;
		uint8_t *dst = skinned_buffer + ad.ofs;
		for (int v = 0; v < surf->array_len; v++, src += surf->stride, dst += p_dst_stride) {
			switch (a) {
				case VisualServer::ARRAY_VERTEX:
				case VisualServer::ARRAY_NORMAL:
					gles2_geometry_setup_scale(src, dst, 3, c);
					break;
				case VisualServer::ARRAY_TANGENT:
					gles2_geometry_setup_scale(src, dst, 3, c);
					memcpy(dst + 12, src + 12, 4); // binormal sign
					break;
				case VisualServer::ARRAY_COLOR:
					for (int k = 0; k < 4; k++)
						dst[k] = uint8_t((cf * src[k]) >> 8);
					break;
				case VisualServer::ARRAY_TEX_UV:
				case VisualServer::ARRAY_TEX_UV2:
					gles2_geometry_setup_scale(src, dst, 2, c);
					break;
				default: // bone indices and weights
					memcpy(dst, src, ad.size);
					break;
			}
		}
	}

	for (int i = 0; i < surf->morph_target_count; i++) {
		const float w = p_morphs[i];
		const int wf = gles2_geometry_setup_fixed_weight(w);
		for (int a = 0; a <= VisualServer::ARRAY_TEX_UV2; a++) {
			const Surface::ArrayData &ad = surf->array[a];
			if (!ad.size)
				continue;
			const uint8_t *src = surf->morph_targets_local[i].array + ad.ofs;
			uint8_t *dst = skinned_buffer + ad.ofs;
			for (int v = 0; v < surf->array_len; v++, src += surf->local_stride, dst += p_dst_stride) {
				switch (a) {
					case VisualServer::ARRAY_COLOR:
						for (int k = 0; k < 4; k++) {
							const int sum = dst[k] + ((wf * src[k]) >> 8);
							dst[k] = uint8_t(sum > 255 ? 255 : sum);
						}
						break;
					case VisualServer::ARRAY_TEX_UV:
					case VisualServer::ARRAY_TEX_UV2:
						gles2_geometry_setup_add_scaled(src, dst, 2, w);
						break;
					default: // position, normal, tangent (not its sign)
						gles2_geometry_setup_add_scaled(src, dst, 3, w);
						break;
				}
			}
		}
	}
	return OK;
}

template <bool IN_PLACE>
void RasterizerGLES2::_skin_vertices(const Surface *p_surf, const uint8_t *p_src, int p_dst_stride, const Skeleton *p_skeleton) {
	const bool normal = p_surf->format & VisualServer::ARRAY_FORMAT_NORMAL;
	const bool tangent = p_surf->format & VisualServer::ARRAY_FORMAT_TANGENT;
	const uint8_t *src_bones = p_surf->array_local + p_surf->array[VisualServer::ARRAY_BONES].ofs;
	const uint8_t *src_weights = p_surf->array_local + p_surf->array[VisualServer::ARRAY_WEIGHTS].ofs;
	const Skeleton::Bone *bones = p_skeleton->bones.ptr();
	if (normal && tangent)
		_skeleton_xform<true, true, IN_PLACE>(p_src, p_surf->stride, skinned_buffer, p_dst_stride, p_surf->array_len, src_bones, src_weights, bones);
	else if (normal)
		_skeleton_xform<true, false, IN_PLACE>(p_src, p_surf->stride, skinned_buffer, p_dst_stride, p_surf->array_len, src_bones, src_weights, bones);
	else if (tangent)
		_skeleton_xform<false, true, IN_PLACE>(p_src, p_surf->stride, skinned_buffer, p_dst_stride, p_surf->array_len, src_bones, src_weights, bones);
	else
		_skeleton_xform<false, false, IN_PLACE>(p_src, p_surf->stride, skinned_buffer, p_dst_stride, p_surf->array_len, src_bones, src_weights, bones);
}

Error RasterizerGLES2::_setup_geometry(const Geometry *p_geometry, const Material *p_material, const Skeleton *p_skeleton, const float *p_morphs) {

	(void)p_material;
	ERR_FAIL_NULL_V(p_geometry, ERR_INVALID_PARAMETER);

	const Surface *surf = nullptr;
	switch (p_geometry->type) {
		case Geometry::GEOMETRY_SURFACE:
			surf = static_cast<const Surface *>(p_geometry);
			break;
		case Geometry::GEOMETRY_MULTISURFACE:
			surf = static_cast<const MultiMeshSurface *>(p_geometry)->surface;
			break;
		default:
			// Immediate geometry and particles feed their own attributes.
			return OK;
	}
	ERR_FAIL_NULL_V(surf, ERR_INVALID_PARAMETER);

	if (surf->format != surf->configured_format) {
		if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
			print_line("has format: " + itos(surf->format));
			print_line("configured format: " + itos(surf->configured_format));
		}
		ERR_FAIL_COND_V(surf->format != surf->configured_format, ERR_UNCONFIGURED);
	}

	int stride = surf->stride;
	const uint8_t *base = nullptr;

	const bool skin_wanted = p_skeleton && (surf->format & VisualServer::ARRAY_FORMAT_BONES) && (surf->format & VisualServer::ARRAY_FORMAT_WEIGHTS) && p_skeleton->bones.size() > 0 && surf->max_bone < p_skeleton->bones.size();

	if (!surf->array_local) {
		glBindBuffer(GL_ARRAY_BUFFER, surf->vertex_id);
	} else {
		base = surf->array_local;
		glBindBuffer(GL_ARRAY_BUFFER, 0);

		// Sizes in 64 bits: stride and length come from the mesh's arrays.
		const int64_t len = surf->array_len;
		bool fits = int64_t(surf->local_stride) * len <= int64_t(skinned_buffer_size);
		if (p_morphs)
			fits = fits && int64_t(surf->stride) * len <= int64_t(skinned_buffer_size);
		fits = fits && skinned_buffer;

		const bool skin = skin_wanted && fits;
		const bool morph = p_morphs && surf->morph_target_count > 0 && surf->morph_targets_local && fits;

		if (morph) {
			const int dst_stride = skin ? surf->stride : surf->local_stride;
			Error err = _blend_morphs(surf, p_morphs, dst_stride, skin);
			if (err != OK)
				return err;
			if (skin)
				_skin_vertices<true>(surf, skinned_buffer, surf->stride, p_skeleton);
			base = skinned_buffer;
			stride = dst_stride;
		} else if (skin) {
			const int dst_stride = surf->stride - int(surf->array[VisualServer::ARRAY_BONES].size + surf->array[VisualServer::ARRAY_WEIGHTS].size);
			_skin_vertices<false>(surf, surf->array_local, dst_stride, p_skeleton);
			base = skinned_buffer;
			stride = dst_stride;
		}
	}

	for (int i = 0; i < VisualServer::ARRAY_INDEX; i++) {
		const Surface::ArrayData &ad = surf->array[i];
		if (ad.size && ad.bind) {
			glEnableVertexAttribArray(i);
			glVertexAttribPointer(i, ad.count, ad.datatype, ad.normalize, stride, base ? (const GLvoid *)(base + ad.ofs) : (const GLvoid *)(uintptr_t)ad.ofs);
		} else {
			glDisableVertexAttribArray(i);
			if (i == VisualServer::ARRAY_COLOR)
				_set_color_attrib(Color(1, 1, 1, 1));
		}
	}

	if (surf->primitive == VisualServer::PRIMITIVE_POINTS) {
		glEnable(GL_POINT_SPRITE);
		glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
	} else {
		glDisable(GL_POINT_SPRITE);
		glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
	}

	return OK;
}
