/*************************************************************************/
/*  rasterizer_gles2_mesh_query.cpp                                      */
/*************************************************************************/
// What a mesh answers after its surfaces are added: the kept source arrays,
// per-surface values, morph target settings, surface materials, removal,
// and bounds, optionally posed by a skeleton through the per-bone boxes
// the packer made.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include <GL/glew.h>

namespace {

// The box of the eight corners of p_box moved by a bone's affine part.
AABB gles2_mesh_bone_moved_box(const float (&m)[4][4], const AABB &p_box) {
	// Bits 0, 1 and 2 of i choose the far side on x, y and z, so i = 5 (binary 101) is the corner
	// with far x, near y and far z. All eight are needed because a rotation can make any corner an
	// extreme: a quarter turn about z that maps (x, y) to (-y, x) takes the box at 0 with size (1,
	// 2, 0) to position (-2, 0, 0) and size (2, 1, 0).
	AABB result;
	for (int i = 0; i < 8; i++) {
		const float x = (i & 1) ? p_box.pos.x + p_box.size.x : p_box.pos.x;
		const float y = (i & 2) ? p_box.pos.y + p_box.size.y : p_box.pos.y;
		const float z = (i & 4) ? p_box.pos.z + p_box.size.z : p_box.pos.z;
		// The matrix is indexed column first: m[3] holds the translation, and the fourth element
		// of each column is not read.
		Vector3 c(m[0][0] * x + m[1][0] * y + m[2][0] * z + m[3][0],
				m[0][1] * x + m[1][1] * y + m[2][1] * z + m[3][1],
				m[0][2] * x + m[1][2] * y + m[2][2] * z + m[3][2]);
		// The first corner seeds a box of zero size, so the default box never becomes part of the
		// result.
		if (i == 0)
			result = AABB(c, Vector3());
		else
			result.expand_to(c);
	}
	return result;
}

// The zero box stands for "no custom bounds"; a NaN anywhere is a set box.
bool gles2_mesh_box_is_zero(const AABB &p_box) {
	// A box of zero size away from the origin, such as position (1, 0, 0), still counts as set.
	return p_box.pos.x == 0 && p_box.pos.y == 0 && p_box.pos.z == 0 && p_box.size.x == 0 && p_box.size.y == 0 && p_box.size.z == 0;
}

} // namespace

// The arrays are there only if keep_copies was on when mesh_add_surface ran, so an empty result
// does not prove that the lookup failed.
Array RasterizerGLES2::mesh_get_surface_arrays(RID p_mesh, int p_surface) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND_V(!mesh, Array());
	ERR_FAIL_INDEX_V(p_surface, mesh->surfaces.size(), Array());
	Surface *surface = mesh->surfaces[p_surface];
	ERR_FAIL_COND_V(!surface, Array());
	return surface->data;
}

Array RasterizerGLES2::mesh_get_surface_morph_arrays(RID p_mesh, int p_surface) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND_V(!mesh, Array());
	ERR_FAIL_INDEX_V(p_surface, mesh->surfaces.size(), Array());
	Surface *surface = mesh->surfaces[p_surface];
	ERR_FAIL_COND_V(!surface, Array());
	return surface->morph_data;
}

void RasterizerGLES2::mesh_add_custom_surface(RID p_mesh, const Variant &p_dat) {
	(void)p_mesh;
	(void)p_dat;
	ERR_EXPLAIN("Custom surfaces are not supported by this back end.");
	ERR_FAIL();
}

void RasterizerGLES2::mesh_set_morph_target_count(RID p_mesh, int p_amount) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND(!mesh);
	// Each surface allocates its morph targets by this count, and mesh_remove_surface passes the
	// mesh's current count when releasing them. The count must therefore stay fixed while surfaces
	// exist.
	ERR_FAIL_COND(mesh->surfaces.size()!=0);
	mesh->morph_target_count = p_amount;
}

int RasterizerGLES2::mesh_get_morph_target_count(RID p_mesh) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND_V(!mesh, -1);
	return mesh->morph_target_count;
}

void RasterizerGLES2::mesh_set_morph_target_mode(RID p_mesh, VisualServer::MorphTargetMode p_mode) {
	ERR_FAIL_INDEX((int)p_mode, 2);
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND(!mesh);
	mesh->morph_target_mode = p_mode;
}

VisualServer::MorphTargetMode RasterizerGLES2::mesh_get_morph_target_mode(RID p_mesh) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	// The fallback is also a real mode, so the return value alone does not reveal a bad RID.
	ERR_FAIL_COND_V(!mesh, VisualServer::MORPH_MODE_NORMALIZED);
	return mesh->morph_target_mode;
}

// With p_owned set, the surface takes over the material and frees it when another replaces it or
// the surface is removed.
void RasterizerGLES2::mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material, bool p_owned) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND(!mesh);
	ERR_FAIL_INDEX(p_surface, mesh->surfaces.size());
	Surface *surface = mesh->surfaces[p_surface];
	ERR_FAIL_COND(!surface);

	// Take the new value before the owned one goes: p_material may be the
	// very RID being released.
	RID old = surface->material;
	bool old_owned = surface->material_owned;
	surface->material_owned = p_owned;
	surface->material = p_material;
	// Setting the same RID again only updates the ownership flag: an owned material passed back
	// with p_owned false stays alive and is no longer the surface's to free.
	if (old_owned && old.is_valid() && old != p_material)
		free(old);
}

RID RasterizerGLES2::mesh_surface_get_material(RID p_mesh, int p_surface) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND_V(!mesh, RID());
	ERR_FAIL_INDEX_V(p_surface, mesh->surfaces.size(), RID());
	Surface *surface = mesh->surfaces[p_surface];
	ERR_FAIL_COND_V(!surface, RID());
	return surface->material;
}

int RasterizerGLES2::mesh_surface_get_array_len(RID p_mesh, int p_surface) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND_V(!mesh, -1);
	ERR_FAIL_INDEX_V(p_surface, mesh->surfaces.size(), -1);
	Surface *surface = mesh->surfaces[p_surface];
	ERR_FAIL_COND_V(!surface, -1);
	return surface->array_len;
}

// Counts indices, not bytes: six 16-bit indices give 6, although they occupy 12 bytes.
int RasterizerGLES2::mesh_surface_get_array_index_len(RID p_mesh, int p_surface) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND_V(!mesh, -1);
	ERR_FAIL_INDEX_V(p_surface, mesh->surfaces.size(), -1);
	Surface *surface = mesh->surfaces[p_surface];
	ERR_FAIL_COND_V(!surface, -1);
	return surface->index_array_len;
}

// Bit i is set for each source array i that was not NIL. An empty index array still sets its bit,
// so the index length has to be checked separately.
uint32_t RasterizerGLES2::mesh_surface_get_format(RID p_mesh, int p_surface) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND_V(!mesh, 0);
	ERR_FAIL_INDEX_V(p_surface, mesh->surfaces.size(), 0);
	Surface *surface = mesh->surfaces[p_surface];
	ERR_FAIL_COND_V(!surface, 0);
	return surface->format;
}

VisualServer::PrimitiveType RasterizerGLES2::mesh_surface_get_primitive_type(RID p_mesh, int p_surface) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND_V(!mesh, VisualServer::PRIMITIVE_POINTS);
	ERR_FAIL_INDEX_V(p_surface, mesh->surfaces.size(), VisualServer::PRIMITIVE_POINTS);
	Surface *surface = mesh->surfaces[p_surface];
	ERR_FAIL_COND_V(!surface, VisualServer::PRIMITIVE_POINTS);
	return surface->primitive;
}

void RasterizerGLES2::mesh_remove_surface(RID p_mesh, int p_index) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND(!mesh);
	ERR_FAIL_INDEX(p_index, mesh->surfaces.size());
	Surface *surface = mesh->surfaces[p_index];
	ERR_FAIL_COND(!surface);

	// A material the surface owns has no other holder: replacing it frees
	// it, and so does removing the surface, or it would outlive every user.
	if (surface->material_owned && surface->material.is_valid())
		free(surface->material);
	// Only buffer surfaces are given GL names by mesh_add_surface; RAM surfaces keep their bytes
	// in local arrays, which the storage release below handles.
	if (surface->vertex_id)
		glDeleteBuffers(1, &surface->vertex_id);
	if (surface->index_id)
		glDeleteBuffers(1, &surface->index_id);
	_free_surface_storage(surface, mesh->morph_target_count);
	memdelete(surface);
	// Later surfaces move down one place, so after removing index 0 the former surface 1 answers
	// to 0.
	mesh->surfaces.remove(p_index);
}

int RasterizerGLES2::mesh_get_surface_count(RID p_mesh) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND_V(!mesh, -1);
	return mesh->surfaces.size();
}

// A custom box wins outright; otherwise the result is the union of the surface boxes, posed by the
// skeleton where one with bones is given.
AABB RasterizerGLES2::mesh_get_aabb(RID p_mesh, RID p_skeleton) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND_V(!mesh, AABB());

	if (!gles2_mesh_box_is_zero(mesh->custom_aabb))
		return mesh->custom_aabb;

	Skeleton *sk = nullptr;
	if (p_skeleton.is_valid())
		sk = skeleton_owner.get(p_skeleton);

	AABB aabb;
	if (sk && sk->bones.size() != 0) {
		const int sbs = sk->bones.size();
		const Skeleton::Bone *skb = sk->bones.ptr();
		for (int i = 0; i < mesh->surfaces.size(); i++) {
			const Surface *s = mesh->surfaces[i];
			AABB saabb;
			if ((s->format & VisualServer::ARRAY_FORMAT_BONES) && !s->skeleton_bone_aabb.empty()) {
				const int bs = s->skeleton_bone_aabb.size();
				// The loop below reads skb up to bs - 1. With 4 bone boxes and 3 skeleton bones,
				// skb[3] would lie past the end, so such a surface is reported and adds no box.
				ERR_CONTINUE(bs > sbs);
				const AABB *boxes = s->skeleton_bone_aabb.ptr();
				const bool *used = s->skeleton_bone_used.ptr();
				// Bone 0 may be unused, so a flag rather than j == 0 picks the seed: with only
				// bones 1 and 2 used, bone 1 starts the box and bone 2 is merged in.
				bool first = true;
				for (int j = 0; j < bs; j++) {
					if (!used[j])
						continue;
					// The moved box is axis-aligned again and can be larger than the original: a
					// unit cube turned 45 degrees about z becomes about 1.41 wide in x and y.
					AABB moved = gles2_mesh_bone_moved_box(skb[j].mtx, boxes[j]);
					if (first) {
						saabb = moved;
						first = false;
					} else {
						saabb.merge_with(moved);
					}
				}
			} else {
				// Surfaces without bone boxes are not moved by the skeleton and add their stored
				// bounds.
				saabb = s->aabb;
			}
			if (i == 0)
				aabb = saabb;
			else
				aabb.merge_with(saabb);
		}
	} else {
		for (int i = 0; i < mesh->surfaces.size(); i++) {
			if (i == 0)
				aabb = mesh->surfaces[i]->aabb;
			else
				aabb.merge_with(mesh->surfaces[i]->aabb);
		}
	}
	return aabb;
}

void RasterizerGLES2::mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND(!mesh);
	// Storing the zero box removes the override, and mesh_get_aabb goes back to the surface
	// bounds.
	mesh->custom_aabb = p_aabb;
}

AABB RasterizerGLES2::mesh_get_custom_aabb(RID p_mesh) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND_V(!mesh, AABB());
	// This is the stored override, not the computed bounds; mesh_get_aabb gives those when the
	// override is zero.
	return mesh->custom_aabb;
}
