/*************************************************************************/
/*  rasterizer_gles2_vertex_pack.cpp                                     */
/*************************************************************************/
// The packer: converts the source arrays of a mesh surface (or of one of its
// morph targets) into the interleaved layout mesh_add_surface chose, and
// derives the surface's bounds, translucency, largest bone and bone boxes.
//
// Each array is converted in one pass through one read lock straight into
// memory the caller sized; the encoding is chosen by the layout entry's GL
// data type, so the bytes always match what the drawing code binds.

#include "drivers/gles2/rasterizer_gles2_vertex_pack.h"
#include "drivers/gles2/rasterizer_gles2_private.h"

#include <GL/glew.h>

namespace {

// A source array whose type and length match the layout's expectation.
bool gles2_pack_array_ok(const Variant &p_var, Variant::Type p_type, int p_len) {
	if (p_var.get_type() != p_type)
		return false;
	switch (p_type) {
		case Variant::VECTOR3_ARRAY:
			return DVector<Vector3>(p_var).size() == p_len;
		case Variant::VECTOR2_ARRAY:
			return DVector<Vector2>(p_var).size() == p_len;
		case Variant::REAL_ARRAY:
			return DVector<float>(p_var).size() == p_len;
		case Variant::COLOR_ARRAY:
			return DVector<Color>(p_var).size() == p_len;
		default:
			return false;
	}
}

// Writes a 2-component UV, as half floats or floats, for any vector type
// that has x and y.
template <class V>
void gles2_pack_uvs(const V *p_src, int p_len, uint8_t *p_dst, int p_step, bool p_half) {
	if (p_half) {
		for (int i = 0; i < p_len; i++) {
			uint16_t h[2] = { VertexPackGLES2::half_from_float(p_src[i].x), VertexPackGLES2::half_from_float(p_src[i].y) };
			memcpy(&p_dst[i * p_step], h, 4);
		}
	} else {
		for (int i = 0; i < p_len; i++) {
			float f[2] = { p_src[i].x, p_src[i].y };
			memcpy(&p_dst[i * p_step], f, 8);
		}
	}
}

// The packers of the arrays, each into p_len entries p_step bytes apart at
// p_dst, in the encoding the layout's GL data type names. The arrays were
// checked by the caller.

// Positions; returns their bounds.
AABB gles2_pack_vertices(const Variant &p_var, uint8_t *p_dst, int p_step, int p_len, bool p_half) {
	using namespace VertexPackGLES2;
	DVector<Vector3> src = p_var;
	DVector<Vector3>::Read r = src.read();
	const Vector3 *v = r.ptr();
	AABB aabb(v[0], Vector3());
	if (p_half) {
		for (int i = 0; i < p_len; i++) {
			uint16_t h[3] = { half_from_float(v[i].x), half_from_float(v[i].y), half_from_float(v[i].z) };
			memcpy(&p_dst[i * p_step], h, 6);
			aabb.expand_to(v[i]);
		}
	} else {
		for (int i = 0; i < p_len; i++) {
			float f[3] = { v[i].x, v[i].y, v[i].z };
			memcpy(&p_dst[i * p_step], f, 12);
			aabb.expand_to(v[i]);
		}
	}
	return aabb;
}

void gles2_pack_normals(const Variant &p_var, uint8_t *p_dst, int p_step, int p_len, bool p_bytes) {
	using namespace VertexPackGLES2;
	DVector<Vector3> src = p_var;
	DVector<Vector3>::Read r = src.read();
	const Vector3 *v = r.ptr();
	if (p_bytes) {
		for (int i = 0; i < p_len; i++) {
			int8_t b[4] = { snorm_byte(v[i].x), snorm_byte(v[i].y), snorm_byte(v[i].z), 0 };
			memcpy(&p_dst[i * p_step], b, 4);
		}
	} else {
		for (int i = 0; i < p_len; i++) {
			float f[3] = { v[i].x, v[i].y, v[i].z };
			memcpy(&p_dst[i * p_step], f, 12);
		}
	}
}

void gles2_pack_tangents(const Variant &p_var, uint8_t *p_dst, int p_step, int p_len, bool p_bytes) {
	using namespace VertexPackGLES2;
	DVector<float> src = p_var;
	DVector<float>::Read r = src.read();
	const float *t = r.ptr();
	if (p_bytes) {
		for (int i = 0; i < p_len; i++) {
			int8_t b[4] = { snorm_byte(t[i * 4 + 0]), snorm_byte(t[i * 4 + 1]), snorm_byte(t[i * 4 + 2]), snorm_byte(t[i * 4 + 3]) };
			memcpy(&p_dst[i * p_step], b, 4);
		}
	} else {
		for (int i = 0; i < p_len; i++)
			memcpy(&p_dst[i * p_step], &t[i * 4], 16);
	}
}

// Colours as bytes; returns whether any is translucent.
bool gles2_pack_colors(const Variant &p_var, uint8_t *p_dst, int p_step, int p_len) {
	using namespace VertexPackGLES2;
	DVector<Color> src = p_var;
	DVector<Color>::Read r = src.read();
	const Color *c = r.ptr();
	bool alpha = false;
	for (int i = 0; i < p_len; i++) {
		if ((double)c[i].a < 0.98)
			alpha = true;
		uint8_t b[4] = { color_byte(c[i].r), color_byte(c[i].g), color_byte(c[i].b), color_byte(c[i].a) };
		memcpy(&p_dst[i * p_step], b, 4);
	}
	return alpha;
}

// Bone indices; returns the largest.
int gles2_pack_bones(const Variant &p_var, uint8_t *p_dst, int p_step, int p_len, bool p_bytes) {
	using namespace VertexPackGLES2;
	DVector<float> src = p_var;
	DVector<float>::Read r = src.read();
	const float *b = r.ptr();
	int max_bone = 0;
	if (p_bytes) {
		for (int i = 0; i < p_len; i++) {
			uint8_t o[4];
			for (int j = 0; j < 4; j++) {
				o[j] = bone_byte(bone_from_real(b[i * 4 + j]));
				max_bone = MAX(max_bone, (int)o[j]);
			}
			memcpy(&p_dst[i * p_step], o, 4);
		}
	} else {
		for (int i = 0; i < p_len; i++) {
			uint16_t o[4];
			for (int j = 0; j < 4; j++) {
				o[j] = bone_u16(bone_from_real(b[i * 4 + j]));
				max_bone = MAX(max_bone, (int)o[j]);
			}
			memcpy(&p_dst[i * p_step], o, 8);
		}
	}
	return max_bone;
}

void gles2_pack_weights(const Variant &p_var, uint8_t *p_dst, int p_step, int p_len, bool p_shorts) {
	using namespace VertexPackGLES2;
	DVector<float> src = p_var;
	DVector<float>::Read r = src.read();
	const float *w = r.ptr();
	if (p_shorts) {
		for (int i = 0; i < p_len; i++) {
			uint16_t o[4] = { weight_u16(w[i * 4 + 0]), weight_u16(w[i * 4 + 1]), weight_u16(w[i * 4 + 2]), weight_u16(w[i * 4 + 3]) };
			memcpy(&p_dst[i * p_step], o, 8);
		}
	} else {
		for (int i = 0; i < p_len; i++)
			memcpy(&p_dst[i * p_step], &w[i * 4], 16);
	}
}

// Indices, 16 or 32 bits each (p_size bytes), checked by the caller.
void gles2_pack_indices(const int *p_idx, int p_count, uint8_t *p_dst, int p_size) {
	if (p_size == 2) {
		for (int i = 0; i < p_count; i++) {
			uint16_t v = (uint16_t)(p_idx[i] & 0xFFFF);
			memcpy(&p_dst[i * 2], &v, 2);
		}
	} else {
		memcpy(p_dst, p_idx, (size_t)p_count * 4);
	}
}

} // namespace

Error RasterizerGLES2::_surface_set_arrays(Surface *p_surface, uint8_t *p_mem, uint8_t *p_index_mem, const Array &p_arrays, bool p_main) {
	using namespace VertexPackGLES2;

	const int step = p_main ? p_surface->stride : p_surface->local_stride;
	const int len = p_surface->array_len;

	for (int ai = 0; ai < VisualServer::ARRAY_MAX; ai++) {
		if (ai >= p_arrays.size())
			break;
		const Variant &var = p_arrays[ai];
		if (var.get_type() == Variant::NIL)
			continue;

		const Surface::ArrayData &ad = p_surface->array[ai];
		uint8_t *dst = p_mem + ad.ofs;

		switch (ai) {
			case VisualServer::ARRAY_VERTEX: {
				ERR_FAIL_COND_V(!gles2_pack_array_ok(var, Variant::VECTOR3_ARRAY, len) || len < 1, ERR_INVALID_PARAMETER);
				const AABB aabb = gles2_pack_vertices(var, dst, step, len, ad.datatype == GL_HALF_FLOAT);
				if (p_main) {
					p_surface->aabb = aabb;
					p_surface->vertex_scale = 1.0;
				}
			} break;
			case VisualServer::ARRAY_NORMAL:
				ERR_FAIL_COND_V(!gles2_pack_array_ok(var, Variant::VECTOR3_ARRAY, len), ERR_INVALID_PARAMETER);
				gles2_pack_normals(var, dst, step, len, ad.datatype == GL_BYTE);
				break;
			case VisualServer::ARRAY_TANGENT:
				ERR_FAIL_COND_V(!gles2_pack_array_ok(var, Variant::REAL_ARRAY, len * 4), ERR_INVALID_PARAMETER);
				gles2_pack_tangents(var, dst, step, len, ad.datatype == GL_BYTE);
				break;
			case VisualServer::ARRAY_COLOR: {
				ERR_FAIL_COND_V(!gles2_pack_array_ok(var, Variant::COLOR_ARRAY, len), ERR_INVALID_PARAMETER);
				const bool alpha = gles2_pack_colors(var, dst, step, len);
				if (p_main)
					p_surface->has_alpha = alpha;
			} break;
			case VisualServer::ARRAY_TEX_UV:
			case VisualServer::ARRAY_TEX_UV2: {
				bool half = ad.datatype == GL_HALF_FLOAT;
				if (var.get_type() == Variant::VECTOR3_ARRAY) {
					ERR_FAIL_COND_V(!gles2_pack_array_ok(var, Variant::VECTOR3_ARRAY, len), ERR_INVALID_PARAMETER);
					DVector<Vector3> src = var;
					DVector<Vector3>::Read r = src.read();
					gles2_pack_uvs(r.ptr(), len, dst, step, half);
				} else {
					ERR_FAIL_COND_V(!gles2_pack_array_ok(var, Variant::VECTOR2_ARRAY, len), ERR_INVALID_PARAMETER);
					DVector<Vector2> src = var;
					DVector<Vector2>::Read r = src.read();
					gles2_pack_uvs(r.ptr(), len, dst, step, half);
				}
				if (p_main) {
					if (ai == VisualServer::ARRAY_TEX_UV)
						p_surface->uv_scale = 1.0;
					else
						p_surface->uv2_scale = 1.0;
				}
			} break;
			case VisualServer::ARRAY_BONES:
				ERR_FAIL_COND_V(!gles2_pack_array_ok(var, Variant::REAL_ARRAY, len * VisualServer::ARRAY_WEIGHTS_SIZE), ERR_INVALID_PARAMETER);
				p_surface->max_bone = gles2_pack_bones(var, dst, step, len, ad.datatype == GL_UNSIGNED_BYTE);
				break;
			case VisualServer::ARRAY_WEIGHTS:
				ERR_FAIL_COND_V(!gles2_pack_array_ok(var, Variant::REAL_ARRAY, len * VisualServer::ARRAY_WEIGHTS_SIZE), ERR_INVALID_PARAMETER);
				gles2_pack_weights(var, dst, step, len, ad.datatype == GL_UNSIGNED_SHORT);
				break;
			case VisualServer::ARRAY_INDEX: {
				ERR_FAIL_COND_V(p_surface->index_array_len <= 0, ERR_INVALID_DATA);
				ERR_FAIL_COND_V(var.get_type() != Variant::INT_ARRAY, ERR_INVALID_PARAMETER);
				ERR_FAIL_NULL_V(p_index_mem, ERR_INVALID_PARAMETER);
				DVector<int> src = var;
				const int ilen = src.size();
				ERR_FAIL_COND_V(ilen == 0 || ilen != p_surface->index_array_len, ERR_INVALID_PARAMETER);
				DVector<int>::Read r = src.read();
				const int *idx = r.ptr();
				// An index past the vertices would make the GL (or the
				// software path drawing from client memory) read beyond the
				// vertex storage, so the whole index array is refused and the
				// surface is never drawn.
				for (int i = 0; i < ilen; i++) {
					ERR_FAIL_COND_V(idx[i] < 0 || idx[i] >= len, ERR_INVALID_PARAMETER);
				}
				gles2_pack_indices(idx, ilen, p_index_mem, p_surface->array[VisualServer::ARRAY_INDEX].size);
			} break;
		}

		// Only the main arrays say what the surface has: a morph target that
		// packs where the main array failed must not make the surface look
		// complete (it would then be drawn from unwritten bytes).
		if (p_main)
			p_surface->configured_format |= (1 << ai);
	}

	if (p_main && (p_surface->format & VisualServer::ARRAY_FORMAT_BONES))
		return _surface_make_bone_boxes(p_surface, p_arrays);

	return OK;
}

Error RasterizerGLES2::_surface_make_bone_boxes(Surface *p_surface, const Array &p_arrays) {
	const int total = p_surface->max_bone + 1;
	p_surface->skeleton_bone_aabb.resize(total);
	p_surface->skeleton_bone_used.resize(total);
	AABB *boxes = p_surface->skeleton_bone_aabb.ptr();
	bool *used = p_surface->skeleton_bone_used.ptr();
	for (int i = 0; i < total; i++) {
		boxes[i] = AABB();
		used[i] = false;
	}

	DVector<Vector3> vertices = p_arrays[VisualServer::ARRAY_VERTEX];
	DVector<float> bones = p_arrays[VisualServer::ARRAY_BONES];
	DVector<float> weights = p_arrays[VisualServer::ARRAY_WEIGHTS];
	const int vlen = vertices.size();
	const int blen = bones.size();
	if (vlen > 0 && blen == vlen * VisualServer::ARRAY_WEIGHTS_SIZE && weights.size() == blen) {
		DVector<Vector3>::Read vr = vertices.read();
		DVector<float>::Read br = bones.read();
		DVector<float>::Read wr = weights.read();
		// "Waiting for its first vertex" is kept apart from the used flag, which
		// every weighted slot sets.
		Vector<bool> started;
		started.resize(total);
		bool *first_done = started.ptr();
		for (int i = 0; i < total; i++)
			first_done[i] = false;

		int valid_bones = 0;
		for (int v = 0; v < vlen; v++) {
			for (int j = 0; j < VisualServer::ARRAY_WEIGHTS_SIZE; j++) {
				float w = wr[v * 4 + j];
				if (w == 0.0f)
					continue; // NaN compares unequal and counts as weighted
				int b = VertexPackGLES2::bone_from_real(br[v * 4 + j]);
				ERR_FAIL_INDEX_V(b, total, ERR_INVALID_DATA);
				if (!first_done[b]) {
					boxes[b].pos = vr[v];
					first_done[b] = true;
					valid_bones++;
				} else {
					boxes[b].expand_to(vr[v]);
				}
				used[b] = true;
			}
		}
		if (valid_bones > 0)
			return OK;
	}

	p_surface->skeleton_bone_aabb.clear();
	p_surface->skeleton_bone_used.clear();
	return OK;
}
