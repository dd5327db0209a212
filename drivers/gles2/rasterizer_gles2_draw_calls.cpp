/*************************************************************************/
/*  rasterizer_gles2_draw_calls.cpp                                      */
/*************************************************************************/
// The draw calls of one 3D render element: material, geometry and light
// set-up have made the program and the vertex state current; this file only
// issues the draws of the four geometry kinds (mesh surface, multimesh
// surface, immediate chunks, particle quads) and counts them.
//
// Nothing here allocates per frame except the padding of an immediate
// chunk whose optional arrays are shorter than its vertex array, which only
// happens when a chunk switched an attribute on after its first vertices.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "drivers/gles2/shaders/material_shader_gles2.h"

namespace {

// The GL mode of each VisualServer::PrimitiveType, in its order.
const GLenum GLES2_DRAW_CALLS_PRIMITIVE[VisualServer::PRIMITIVE_MAX] = {
	GL_POINTS,
	GL_LINES,
	GL_LINE_STRIP,
	GL_LINE_LOOP,
	GL_TRIANGLES,
	GL_TRIANGLE_STRIP,
	GL_TRIANGLE_FAN,
};

// Surfaces above this many vertices store 32-bit indices.
const int GLES2_DRAW_CALLS_SHORT_INDEX_LIMIT = 65536;

GLenum gles2_draw_calls_mode(VisualServer::PrimitiveType p_primitive) {
	// Records only ever hold checked primitive types; an out-of-table value
	// is drawn as points rather than read past the table.
	if ((int)p_primitive < 0 || (int)p_primitive >= VisualServer::PRIMITIVE_MAX)
		return GL_POINTS;
	return GLES2_DRAW_CALLS_PRIMITIVE[p_primitive];
}

GLenum gles2_draw_calls_index_type(const RasterizerGLES2::Surface *p_surface) {
	return p_surface->array_len > GLES2_DRAW_CALLS_SHORT_INDEX_LIMIT ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
}

// One draw of a surface whose index buffer (if any) is already bound.
void gles2_draw_calls_surface(const RasterizerGLES2::Surface *p_surface) {
	const GLenum mode = gles2_draw_calls_mode(p_surface->primitive);
	if (p_surface->index_array_len > 0) {
		const void *indices = p_surface->index_array_local ? (const void *)p_surface->index_array_local : nullptr;
		glDrawElements(mode, p_surface->index_array_len, gles2_draw_calls_index_type(p_surface), indices);
	} else {
		glDrawArrays(mode, 0, p_surface->array_len);
	}
}

// Binds the surface's indices for the draws that follow: client memory
// needs no buffer bound, a buffer surface its own.
void gles2_draw_calls_bind_indices(const RasterizerGLES2::Surface *p_surface) {
	if (p_surface->index_array_len <= 0)
		return;
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p_surface->index_array_local ? 0 : p_surface->index_id);
}

// An optional per-vertex array of a chunk, made as long as the chunk's
// vertex array. An attribute switched on after some vertices were given
// holds entries only for the later vertices (each vertex takes the values
// current when it is given), so the entries are aligned to the end and the
// leading vertices get p_fill. Binding the short array as it is would make
// GL read past its end.
template <class T>
const T *gles2_draw_calls_full_array(const Vector<T> &p_array, int p_vertex_count, const T &p_fill, Vector<T> &r_scratch) {
	if (p_array.size() >= p_vertex_count)
		return p_array.ptr();
	r_scratch.resize(p_vertex_count);
	const int missing = p_vertex_count - p_array.size();
	T *w = r_scratch.ptr();
	for (int i = 0; i < missing; i++)
		w[i] = p_fill;
	for (int i = 0; i < p_array.size(); i++)
		w[missing + i] = p_array[i];
	return r_scratch.ptr();
}

// Binds one optional float array of a chunk to attribute p_attrib, or
// disables the attribute when the chunk has none.
template <class T>
void gles2_draw_calls_chunk_attrib(int p_attrib, int p_components, const Vector<T> &p_array, int p_vertex_count, const T &p_fill, Vector<T> &r_scratch) {
	if (p_array.empty()) {
		glDisableVertexAttribArray(p_attrib);
		return;
	}
	const T *data = gles2_draw_calls_full_array(p_array, p_vertex_count, p_fill, r_scratch);
	glVertexAttribPointer(p_attrib, p_components, GL_FLOAT, GL_FALSE, sizeof(T), data);
	glEnableVertexAttribArray(p_attrib);
}

} // namespace

void RasterizerGLES2::_render(const Geometry *p_geometry, const Material *p_material, const Skeleton *p_skeleton, const GeometryOwner *p_owner, const Transform &p_xform) {
	(void)p_material;
	(void)p_skeleton;
	(void)p_xform;
	ERR_FAIL_COND(!p_geometry);

	_rinfo.object_count++;

	switch (p_geometry->type) {
		case Geometry::GEOMETRY_SURFACE: {
			const Surface *s = static_cast<const Surface *>(p_geometry);
			_rinfo.vertex_count += s->array_len;
			gles2_draw_calls_bind_indices(s);
			gles2_draw_calls_surface(s);
			_rinfo.draw_calls++;
		} break;

		case Geometry::GEOMETRY_MULTISURFACE:
			_render_multimesh(p_geometry, p_owner);
			break;

		case Geometry::GEOMETRY_IMMEDIATE:
			_render_immediate(p_geometry);
			break;

		case Geometry::GEOMETRY_PARTICLES:
			_render_particles(p_geometry, p_owner);
			break;

		default: {
		}
	}
}

void RasterizerGLES2::_render_multimesh(const Geometry *p_geometry, const GeometryOwner *p_owner) {
	const MultiMeshSurface *ms = static_cast<const MultiMeshSurface *>(p_geometry);
	const Surface *s = ms->surface;
	const MultiMesh *mm = static_cast<const MultiMesh *>(p_owner);
	ERR_FAIL_COND(!s);
	ERR_FAIL_COND(!mm);

	material_shader->bind_uniforms();

	const int n = mm->elements.size();
	if (n == 0)
		return;
	_rinfo.vertex_count += s->array_len * n;
	_rinfo.draw_calls += n;

	gles2_draw_calls_bind_indices(s);
	const MultiMesh::Element *elements = mm->elements.ptr();
	for (int i = 0; i < n; i++) {
		// The instance matrix reaches the program as four constant
		// attributes, one column each: no buffer upload per instance.
		const float *m = elements[i].matrix;
		glVertexAttrib4fv(8, &m[0]);
		glVertexAttrib4fv(9, &m[4]);
		glVertexAttrib4fv(10, &m[8]);
		glVertexAttrib4fv(11, &m[12]);
		gles2_draw_calls_surface(s);
	}
}

void RasterizerGLES2::_render_immediate(const Geometry *p_geometry) {
	const Immediate *im = static_cast<const Immediate *>(p_geometry);
	if (im->building)
		return;

	glBindBuffer(GL_ARRAY_BUFFER, 0);
	bool restore = false;
	// Scratch for short optional arrays; empty (no allocation) for
	// every chunk built the usual way.
	Vector<Vector3> normals_full;
	Vector<Plane> tangents_full;
	Vector<Color> colors_full;
	Vector<Vector2> uvs_full;
	Vector<Vector2> uvs2_full;

	for (const List<Immediate::Chunk>::Element *E = im->chunks.front(); E; E = E->next()) {
		const Immediate::Chunk &c = E->get();
		const int count = c.vertices.size();
		if (count == 0)
			continue;

		// The chunk's texture stands in for the material's first
		// texture parameter, which set-up bound on unit tc0_idx.
		if (c.texture.is_valid() && texture_owner.owns(c.texture)) {
			const Texture *t = texture_owner.get(c.texture);
			glActiveTexture(GL_TEXTURE0 + tc0_idx);
			glBindTexture(t->target, t->tex_id);
			restore = true;
		} else if (restore) {
			glActiveTexture(GL_TEXTURE0 + tc0_idx);
			glBindTexture(GL_TEXTURE_2D, tc0_id_cache);
			restore = false;
		}

		gles2_draw_calls_chunk_attrib(VisualServer::ARRAY_NORMAL, 3, c.normals, count, Vector3(), normals_full);
		gles2_draw_calls_chunk_attrib(VisualServer::ARRAY_TANGENT, 4, c.tangents, count, Plane(), tangents_full);
		if (c.colors.empty()) {
			glDisableVertexAttribArray(VisualServer::ARRAY_COLOR);
			_set_color_attrib(Color(1, 1, 1, 1));
		} else {
			gles2_draw_calls_chunk_attrib(VisualServer::ARRAY_COLOR, 4, c.colors, count, Color(1, 1, 1, 1), colors_full);
		}
		gles2_draw_calls_chunk_attrib(VisualServer::ARRAY_TEX_UV, 2, c.uvs, count, Vector2(), uvs_full);
		gles2_draw_calls_chunk_attrib(VisualServer::ARRAY_TEX_UV2, 2, c.uvs2, count, Vector2(), uvs2_full);
		glVertexAttribPointer(VisualServer::ARRAY_VERTEX, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3), c.vertices.ptr());
		glEnableVertexAttribArray(VisualServer::ARRAY_VERTEX);

		glDrawArrays(gles2_draw_calls_mode(c.primitive), 0, count);
	}

	if (restore) {
		glActiveTexture(GL_TEXTURE0 + tc0_idx);
		glBindTexture(GL_TEXTURE_2D, tc0_id_cache);
	}
}

void RasterizerGLES2::_render_particles(const Geometry *p_geometry, const GeometryOwner *p_owner) {
	const Particles *particles = static_cast<const Particles *>(p_geometry);
	ERR_FAIL_COND(!p_owner);
	// The simulation state is advanced by drawing: the owner is the
	// one mutable record a draw touches.
	ParticlesInstance *pinst = const_cast<ParticlesInstance *>(static_cast<const ParticlesInstance *>(p_owner));
	ParticleSystemProcessSW &pp = pinst->particles_process;

	pp.process(&particles->data, pinst->transform, (float)time_delta);
	ERR_FAIL_COND(!pp.valid);

	const Transform &viewer = shadow ? shadow->transform : camera_transform;
	particle_draw_info.prepare(&particles->data, &pp, pinst->transform, viewer);

	const int amount = particles->data.amount;
	_rinfo.draw_calls += amount;
	_rinfo.vertex_count += 4 * amount;

	static const Vector3 quad_points[4] = {
		Vector3(-1.0f, 1.0f, 0),
		Vector3(1.0f, 1.0f, 0),
		Vector3(1.0f, -1.0f, 0),
		Vector3(-1.0f, -1.0f, 0)
	};
	static const Vector3 quad_uv[4] = {
		Vector3(0, 0, 0),
		Vector3(1, 0, 0),
		Vector3(1, 1, 0),
		Vector3(0, 1, 0),
	};
	static const Vector3 quad_normals[4] = {
		Vector3(0, 0, 1),
		Vector3(0, 0, 1),
		Vector3(0, 0, 1),
		Vector3(0, 0, 1)
	};
	static const Plane quad_tangents[4] = {
		Plane(Vector3(1, 0, 0), 0),
		Plane(Vector3(1, 0, 0), 0),
		Plane(Vector3(1, 0, 0), 0),
		Plane(Vector3(1, 0, 0), 0)
	};

	// Only the entries the last preparation filled are current: a
	// refused system (1024 particles or more, or none) filled none,
	// and the order table holds no more than 1024 entries anyway.
	const int drawn = MIN(amount, particle_draw_info.prepared_count);
	// Only the uniform-instancing variant has INSTANCE_TRANSFORM, and
	// the forward pass never selects it for particles: in every other
	// variant the particle's transform (already in world space) takes
	// the place of the world transform, or all quads would land on
	// the emitter.
	const bool has_instance_transform = material_shader->get_uniform(MaterialShaderGLES2::INSTANCE_TRANSFORM) >= 0;
	for (int i = 0; i < drawn; i++) {
		const ParticleSystemDrawInfoSW::ParticleDrawInfo &pinfo = *particle_draw_info.draw_info_order[i];
		if (!pinfo.data->active)
			continue;
		material_shader->set_uniform(has_instance_transform ? MaterialShaderGLES2::INSTANCE_TRANSFORM : MaterialShaderGLES2::WORLD_TRANSFORM, pinfo.transform);
		_set_color_attrib(pinfo.color);
		_draw_primitive(4, quad_points, quad_normals, nullptr, quad_uv, quad_tangents);
	}
}

void RasterizerGLES2::_setup_skeleton(const Skeleton *p_skeleton) {
	material_shader->set_conditional(MaterialShaderGLES2::USE_SKELETON, p_skeleton != nullptr);
	if (p_skeleton && p_skeleton->tex_id) {
		glActiveTexture(GL_TEXTURE0 + max_texture_units - 2);
		glBindTexture(GL_TEXTURE_2D, p_skeleton->tex_id);
	}
}
