// Placeholder bodies of the operations whose real bodies live in their own
// files, so the driver links while those files are written. Each family's
// file takes its operations out of here as it lands; once the file is empty
// it goes.
//
// Every placeholder does nothing and returns the neutral value of its type.

#include "drivers/gles2/rasterizer_gles2.h"

// ---- mesh ----

RID RasterizerGLES2::mesh_create() {
	return RID();
}

void RasterizerGLES2::mesh_add_surface(RID p_mesh, VisualServer::PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alpha_sort) {}

Array RasterizerGLES2::mesh_get_surface_arrays(RID p_mesh, int p_surface) {
	return Array();
}

Array RasterizerGLES2::mesh_get_surface_morph_arrays(RID p_mesh, int p_surface) {
	return Array();
}

void RasterizerGLES2::mesh_add_custom_surface(RID p_mesh, const Variant &p_dat) {}

void RasterizerGLES2::mesh_set_morph_target_count(RID p_mesh, int p_amount) {}

int RasterizerGLES2::mesh_get_morph_target_count(RID p_mesh) {
	return 0;
}

void RasterizerGLES2::mesh_set_morph_target_mode(RID p_mesh, VisualServer::MorphTargetMode p_mode) {}

VisualServer::MorphTargetMode RasterizerGLES2::mesh_get_morph_target_mode(RID p_mesh) {
	return static_cast<VisualServer::MorphTargetMode>(0);
}

void RasterizerGLES2::mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material, bool p_owned) {}

RID RasterizerGLES2::mesh_surface_get_material(RID p_mesh, int p_surface) {
	return RID();
}

int RasterizerGLES2::mesh_surface_get_array_len(RID p_mesh, int p_surface) {
	return 0;
}

int RasterizerGLES2::mesh_surface_get_array_index_len(RID p_mesh, int p_surface) {
	return 0;
}

uint32_t RasterizerGLES2::mesh_surface_get_format(RID p_mesh, int p_surface) {
	return 0;
}

VisualServer::PrimitiveType RasterizerGLES2::mesh_surface_get_primitive_type(RID p_mesh, int p_surface) {
	return static_cast<VisualServer::PrimitiveType>(0);
}

void RasterizerGLES2::mesh_remove_surface(RID p_mesh, int p_surface) {}

int RasterizerGLES2::mesh_get_surface_count(RID p_mesh) {
	return 0;
}

AABB RasterizerGLES2::mesh_get_aabb(RID p_mesh, RID p_skeleton) {
	return AABB();
}

void RasterizerGLES2::mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) {}

AABB RasterizerGLES2::mesh_get_custom_aabb(RID p_mesh) {
	return AABB();
}

Error RasterizerGLES2::_surface_set_arrays(Surface *p_surface, uint8_t *p_mem, uint8_t *p_index_mem, const Array &p_arrays, bool p_main) {
	return ERR_UNAVAILABLE;
}

// ---- multimesh ----

RID RasterizerGLES2::multimesh_create() {
	return RID();
}

void RasterizerGLES2::multimesh_set_instance_count(RID p_multimesh, int p_count) {}

int RasterizerGLES2::multimesh_get_instance_count(RID p_multimesh) {
	return 0;
}

void RasterizerGLES2::multimesh_set_mesh(RID p_multimesh, RID p_mesh) {}

void RasterizerGLES2::multimesh_set_aabb(RID p_multimesh, const AABB &p_aabb) {}

void RasterizerGLES2::multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) {}

void RasterizerGLES2::multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) {}

RID RasterizerGLES2::multimesh_get_mesh(RID p_multimesh) {
	return RID();
}

AABB RasterizerGLES2::multimesh_get_aabb(RID p_multimesh) {
	return AABB();
}

Transform RasterizerGLES2::multimesh_instance_get_transform(RID p_multimesh, int p_index) {
	return Transform();
}

Color RasterizerGLES2::multimesh_instance_get_color(RID p_multimesh, int p_index) {
	return Color(0, 0, 0, 1);
}

void RasterizerGLES2::multimesh_set_visible_instances(RID p_multimesh, int p_visible) {}

int RasterizerGLES2::multimesh_get_visible_instances(RID p_multimesh) {
	return 0;
}

// ---- immediate ----

RID RasterizerGLES2::immediate_create() {
	return RID();
}

void RasterizerGLES2::immediate_begin(RID p_immediate, VisualServer::PrimitiveType p_primitive, RID p_texture) {}

void RasterizerGLES2::immediate_vertex(RID p_immediate, const Vector3 &p_vertex) {}

void RasterizerGLES2::immediate_normal(RID p_immediate, const Vector3 &p_normal) {}

void RasterizerGLES2::immediate_tangent(RID p_immediate, const Plane &p_tangent) {}

void RasterizerGLES2::immediate_color(RID p_immediate, const Color &p_color) {}

void RasterizerGLES2::immediate_uv(RID p_immediate, const Vector2 &p_uv) {}

void RasterizerGLES2::immediate_uv2(RID p_immediate, const Vector2 &p_uv2) {}

void RasterizerGLES2::immediate_end(RID p_immediate) {}

void RasterizerGLES2::immediate_clear(RID p_immediate) {}

AABB RasterizerGLES2::immediate_get_aabb(RID p_immediate) {
	return AABB();
}

void RasterizerGLES2::immediate_set_material(RID p_immediate, RID p_material) {}

RID RasterizerGLES2::immediate_get_material(RID p_immediate) {
	return RID();
}

// ---- skeleton ----

RID RasterizerGLES2::skeleton_create() {
	return RID();
}

void RasterizerGLES2::skeleton_resize(RID p_skeleton, int p_bones) {}

int RasterizerGLES2::skeleton_get_bone_count(RID p_skeleton) {
	return 0;
}

void RasterizerGLES2::skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) {}

Transform RasterizerGLES2::skeleton_bone_get_transform(RID p_skeleton, int p_bone) {
	return Transform();
}

