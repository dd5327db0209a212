/*************************************************************************/
/*  rasterizer_gles2_mesh.cpp                                            */
/*************************************************************************/
// Mesh records and the adding of a surface: validation of the nine arrays,
// the choice between a GL buffer surface and a RAM surface, the packed
// vertex layout, and the upload.
//
// The layout is a format shared with the drawing code (which binds it
// attribute by attribute) and with software skinning (which reads and
// rewrites the RAM form), so it is built from one table per mode below.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/os/memory.h"

#include <GL/glew.h>

namespace {

// One row of the packed layout: bytes, GL type, components, normalized,
// bound as an attribute.
struct GLES2MeshLayoutRow {
	uint32_t size;
	uint32_t datatype;
	uint32_t count;
	bool normalize;
	bool bind;
};

// Buffer surfaces with half floats; positions and UVs change with the flag.
const GLES2MeshLayoutRow gles2_mesh_layout_buffer[VisualServer::ARRAY_MAX - 1] = {
	{ 6, GL_HALF_FLOAT, 3, false, true }, // vertex
	{ 4, GL_BYTE, 3, true, true }, // normal (fourth byte 0)
	{ 4, GL_BYTE, 4, true, true }, // tangent
	{ 4, GL_UNSIGNED_BYTE, 4, true, true }, // color
	{ 4, GL_HALF_FLOAT, 2, false, true }, // uv
	{ 4, GL_HALF_FLOAT, 2, false, true }, // uv2
	{ 4, GL_UNSIGNED_BYTE, 4, false, true }, // bones
	{ 8, GL_UNSIGNED_SHORT, 4, true, true }, // weights
};

// RAM surfaces: plain floats so that skinning and morphing can rewrite them;
// bones and weights are only read by the skinning code, never bound.
const GLES2MeshLayoutRow gles2_mesh_layout_ram[VisualServer::ARRAY_MAX - 1] = {
	{ 12, GL_FLOAT, 3, false, true },
	{ 12, GL_FLOAT, 3, false, true },
	{ 16, GL_FLOAT, 4, false, true },
	{ 4, GL_UNSIGNED_BYTE, 4, true, true },
	{ 8, GL_FLOAT, 2, false, true },
	{ 8, GL_FLOAT, 2, false, true },
	{ 8, GL_UNSIGNED_SHORT, 4, false, false },
	{ 16, GL_FLOAT, 4, false, false },
};

} // namespace

RID RasterizerGLES2::mesh_create() {
	Mesh *mesh = memnew(Mesh);
	ERR_FAIL_COND_V(!mesh, RID());
	return mesh_owner.make_rid(mesh);
}

void RasterizerGLES2::mesh_add_surface(RID p_mesh, VisualServer::PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alpha_sort) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND(!mesh);
	ERR_FAIL_INDEX(p_primitive, VisualServer::PRIMITIVE_MAX);
	ERR_FAIL_COND(p_arrays.size()!=VisualServer::ARRAY_MAX);

	uint32_t format = 0;
	int array_len = 0;
	int index_array_len = 0;
	for (int i = 0; i < p_arrays.size(); i++) {
		if (p_arrays[i].get_type() == Variant::NIL)
			continue;
		format |= (1 << i);
		if (i == VisualServer::ARRAY_VERTEX) {
			array_len = DVector<Vector3>(p_arrays[i]).size();
			ERR_FAIL_COND(array_len==0);
		} else if (i == VisualServer::ARRAY_INDEX) {
			index_array_len = DVector<int>(p_arrays[i]).size();
		}
	}
	ERR_FAIL_COND((format&VisualServer::ARRAY_FORMAT_VERTEX)==0);

	ERR_FAIL_COND(mesh->morph_target_count!=p_blend_shapes.size());
	if (mesh->morph_target_count) {
		// A morph target brings exactly the surface's rewritable arrays.
		for (int i = 0; i < p_blend_shapes.size(); i++) {
			Array shape = p_blend_shapes[i];
			uint32_t bsformat = 0;
			for (int j = 0; j < shape.size(); j++) {
				if (shape[j].get_type() != Variant::NIL)
					bsformat |= (1 << j);
			}
			ERR_FAIL_COND((bsformat)!=(format&(VisualServer::ARRAY_FORMAT_BONES-1)));
		}
	}

	Surface *surface = memnew(Surface);
	ERR_FAIL_COND(!surface);

	const bool ram = ((format & VisualServer::ARRAY_FORMAT_WEIGHTS) && !use_hw_skeleton_xform) || mesh->morph_target_count > 0;
	_surface_lay_out(surface, format, array_len, index_array_len, ram);
	surface->primitive = p_primitive;
	surface->morph_target_count = mesh->morph_target_count;
	surface->configured_format = 0;
	surface->mesh = mesh;
	surface->alpha_sort = p_alpha_sort;
	// Only a packed bone array sets it; the drawing code compares it with a
	// skeleton's bone count, so it is never left unset.
	surface->max_bone = 0;

	if (keep_copies) {
		surface->data = p_arrays;
		surface->morph_data = p_blend_shapes;
	}

	const int index_width = surface->array[VisualServer::ARRAY_INDEX].size;
	const size_t vertex_bytes = (size_t)array_len * surface->stride;
	const size_t index_bytes = (size_t)surface->index_array_len * index_width;

	// Sizes come from outside: refuse what the int-sized containers and the
	// GL size arguments cannot hold, before anything is allocated.
	if (vertex_bytes > (size_t)INT32_MAX || index_bytes > (size_t)INT32_MAX) {
		memdelete(surface);
		ERR_FAIL_COND(vertex_bytes > (size_t)INT32_MAX || index_bytes > (size_t)INT32_MAX);
	}

	if (ram) {
		surface->array_local = memnew_arr(uint8_t, vertex_bytes);
		if (index_bytes)
			surface->index_array_local = memnew_arr(uint8_t, index_bytes);
		bool allocated = surface->array_local && (!index_bytes || surface->index_array_local);
		if (allocated && mesh->morph_target_count) {
			surface->morph_targets_local = memnew_arr(Surface::MorphTarget, mesh->morph_target_count);
			allocated = surface->morph_targets_local != nullptr;
			for (int i = 0; allocated && i < mesh->morph_target_count; i++)
				surface->morph_targets_local[i].array = nullptr; // released by index on failure
			for (int i = 0; allocated && i < mesh->morph_target_count; i++) {
				Surface::MorphTarget &mt = surface->morph_targets_local[i];
				mt.array = memnew_arr(uint8_t, (size_t)surface->local_stride * array_len);
				mt.configured_format = surface->morph_format;
				allocated = mt.array != nullptr;
			}
		}
		if (!allocated) {
			_free_surface_storage(surface, mesh->morph_target_count);
			memdelete(surface);
			ERR_FAIL_COND(!allocated);
		}

		// A packing failure leaves arrays unwritten; zeroed bytes keep such a
		// surface's storage defined even though it is never drawn.
		memset(surface->array_local, 0, vertex_bytes);
		if (index_bytes)
			memset(surface->index_array_local, 0, index_bytes);
		_surface_set_arrays(surface, surface->array_local, surface->index_array_local, p_arrays, true);
		for (int i = 0; i < mesh->morph_target_count; i++) {
			memset(surface->morph_targets_local[i].array, 0, (size_t)surface->local_stride * array_len);
			_surface_set_arrays(surface, surface->morph_targets_local[i].array, nullptr, p_blend_shapes[i], false);
		}
	} else {
		Vector<uint8_t> vertices;
		Vector<uint8_t> indices;
		bool allocated = vertices.resize((int)vertex_bytes) == OK && (!index_bytes || indices.resize((int)index_bytes) == OK);
		if (!allocated) {
			memdelete(surface);
			ERR_FAIL_COND(!allocated);
		}
		memset(vertices.ptr(), 0, vertex_bytes);
		if (index_bytes)
			memset(indices.ptr(), 0, index_bytes);
		_surface_set_arrays(surface, vertices.ptr(), index_bytes ? indices.ptr() : nullptr, p_arrays, true);

		GLuint vertex_id = 0;
		glGenBuffers(1, &vertex_id);
		if (vertex_id == 0) {
			memdelete(surface);
			ERR_FAIL_COND(vertex_id == 0);
		}
		surface->vertex_id = vertex_id;
		glBindBuffer(GL_ARRAY_BUFFER, vertex_id);
		glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)vertex_bytes, vertices.ptr(), GL_STATIC_DRAW);
		glBindBuffer(GL_ARRAY_BUFFER, 0);

		if (index_bytes) {
			GLuint index_id = 0;
			glGenBuffers(1, &index_id);
			if (index_id == 0) {
				glDeleteBuffers(1, &surface->vertex_id);
				memdelete(surface);
				ERR_FAIL_COND(index_id == 0);
			}
			surface->index_id = index_id;
			glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_id);
			glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)index_bytes, indices.ptr(), GL_STATIC_DRAW);
			glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
		}
	}

	mesh->surfaces.push_back(surface);
}

void RasterizerGLES2::_surface_lay_out(Surface *p_surface, uint32_t p_format, int p_array_len, int p_index_array_len, bool p_ram) {
	const GLES2MeshLayoutRow *layout = p_ram ? gles2_mesh_layout_ram : gles2_mesh_layout_buffer;

	int total = 0;
	for (int i = 0; i < VisualServer::ARRAY_MAX; i++) {
		Surface::ArrayData &ad = p_surface->array[i];
		ad.ofs = 0;
		ad.size = 0;
		if (!(p_format & (1 << i)))
			continue;
		if (i < VisualServer::ARRAY_INDEX) {
			GLES2MeshLayoutRow row = layout[i];
			if (!p_ram && !use_half_float && row.datatype == GL_HALF_FLOAT) {
				row.size *= 2; // two floats or three, instead of halves
				row.datatype = GL_FLOAT;
			}
			ad.ofs = total;
			ad.size = row.size;
			ad.datatype = row.datatype;
			ad.count = row.count;
			ad.normalize = row.normalize;
			ad.bind = row.bind;
			total += row.size;
			if (i <= VisualServer::ARRAY_TEX_UV2) {
				p_surface->local_stride += row.size;
				p_surface->morph_format |= (1 << i);
			}
		} else if (p_index_array_len < 1) {
			ERR_PRINT("index_array_len==NO_INDEX_ARRAY");
		} else {
			ad.ofs = 0;
			ad.size = p_array_len > (1 << 16) ? 4 : 2;
			ad.datatype = 0;
			ad.count = 0;
			p_surface->index_array_len = p_index_array_len;
		}
	}

	p_surface->stride = total;
	p_surface->array_len = p_array_len;
	p_surface->format = p_format;
}
