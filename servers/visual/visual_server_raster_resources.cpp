/*************************************************************************/
/*  visual_server_raster_resources.cpp                                   */
/*************************************************************************/
// VisualServerRaster: the resource calls the driver keeps the records of.
// Each is passed on unchanged; the server adds only bookkeeping: it counts
// the changes that alter the next frame, and keeps the instances using a
// resource in step with it (new bounds, morph weights, skeleton moves).
//
// VS_OPS_BY_HAND: the bodies of operations of servers/visual_server_ops.h.
#include "servers/visual/visual_server_raster.h"

/* ---------------------------------------------------------------------- */
/* Texture                                                                */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::texture_create() {
	// The handle comes straight from the driver and the server stores nothing for it here. It is
	// the key that the later texture calls carry back to the driver, which does its own lookup.
	return rasterizer->texture_create();
}

// Allocation sets the size, format and flags and is not counted as a change. The pixels arrive
// through texture_set_data(), which does count.
void VisualServerRaster::texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {
	rasterizer->texture_allocate(p_texture, p_width, p_height, p_format, p_flags);
}

void VisualServerRaster::texture_set_data(RID p_texture, const Image &p_image, CubeMapSide p_cube_side) {
	// _changed() takes no arguments, so it notes that something changed but not what. No setter
	// here compares the new value with the old one first, so sending the same image twice counts
	// twice.
	_changed();
	rasterizer->texture_set_data(p_texture, p_image, p_cube_side);
}

// A read goes to the driver and leaves the change count alone, so polling a texture does not by
// itself ask for a new frame. The cube side picks the face, as in texture_set_data().
Image VisualServerRaster::texture_get_data(RID p_texture, CubeMapSide p_cube_side) {
	return rasterizer->texture_get_data(p_texture, p_cube_side);
}

// Replaces the whole flag word rather than switching single bits. To alter one flag, read the word
// with texture_get_flags(), edit it and pass the full result back.
void VisualServerRaster::texture_set_flags(RID p_texture, uint32_t p_flags) {
	_changed();
	rasterizer->texture_set_flags(p_texture, p_flags);
}

uint32_t VisualServerRaster::texture_get_flags(RID p_texture) {
	return rasterizer->texture_get_flags(p_texture);
}

// The server keeps no copy of format, width, height or flags. Each getter asks the driver, so
// there is no second value here that could fall out of step with the setters.
Image::Format VisualServerRaster::texture_get_format(RID p_texture) {
	return rasterizer->texture_get_format(p_texture);
}

uint32_t VisualServerRaster::texture_get_width(RID p_texture) {
	return rasterizer->texture_get_width(p_texture);
}

uint32_t VisualServerRaster::texture_get_height(RID p_texture) {
	return rasterizer->texture_get_height(p_texture);
}

void VisualServerRaster::texture_set_size_override(RID p_texture, int p_width, int p_height) {
	rasterizer->texture_set_size_override(p_texture, p_width, p_height);
}

// The hook is described by an object ID and a function name, not by a pointer. The server neither
// stores the pair nor calls the function here; both go on to the driver.
void VisualServerRaster::texture_set_reload_hook(RID p_texture, ObjectID p_owner, const StringName &p_function) {
	rasterizer->texture_set_reload_hook(p_texture, p_owner, p_function);
}

/* ---------------------------------------------------------------------- */
/* Shader                                                                 */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::shader_create(ShaderMode p_mode) {
	// The mode chosen here is only the starting one, since shader_set_mode() can replace it later
	// under the same RID.
	return rasterizer->shader_create(p_mode);
}

void VisualServerRaster::shader_set_mode(RID p_shader, ShaderMode p_mode) {
	_changed();
	rasterizer->shader_set_mode(p_shader, p_mode);
}

// The return type needs the VisualServer:: prefix because it stands before the name that opens the
// class scope. Parameter types come after that name, so a plain ShaderMode is enough in
// shader_set_mode(). The same holds for the other getters here that return an enum.
VisualServer::ShaderMode VisualServerRaster::shader_get_mode(RID p_shader) {
	return rasterizer->shader_get_mode(p_shader);
}

// Sources and offsets both run in the order vertex, fragment, light. Three strings and three ints
// sit side by side, so the compiler cannot catch two swapped arguments: keep the order identical
// in the declaration, here and in the driver call.
void VisualServerRaster::shader_set_code(RID p_shader, const String &p_vertex, const String &p_fragment, const String &p_light, int p_vertex_ofs, int p_fragment_ofs, int p_light_ofs) {
	_changed();
	rasterizer->shader_set_code(p_shader, p_vertex, p_fragment, p_light, p_vertex_ofs, p_fragment_ofs, p_light_ofs);
}

// The code is set in one call but read back one stage at a time. The offsets given to
// shader_set_code() have no matching getter among these calls.
String VisualServerRaster::shader_get_fragment_code(RID p_shader) {
	return rasterizer->shader_get_fragment_code(p_shader);
}

String VisualServerRaster::shader_get_vertex_code(RID p_shader) {
	return rasterizer->shader_get_vertex_code(p_shader);
}

String VisualServerRaster::shader_get_light_code(RID p_shader) {
	return rasterizer->shader_get_light_code(p_shader);
}

// The result comes back through the caller's list, not as a return value. The list has to exist
// before the call, because the pointer is handed on as it is.
void VisualServerRaster::shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) {
	rasterizer->shader_get_param_list(p_shader, p_param_list);
}

void VisualServerRaster::shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) {
	rasterizer->shader_set_default_texture_param(p_shader, p_name, p_texture);
}

RID VisualServerRaster::shader_get_default_texture_param(RID p_shader, const StringName &p_name) {
	return rasterizer->shader_get_default_texture_param(p_shader, p_name);
}

/* ---------------------------------------------------------------------- */
/* Material                                                               */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::material_create() {
	return rasterizer->material_create();
}

// Counted even when the material already has this shader, as the old RID is not looked at. Only
// the material's RID and the shader's RID travel; no shader record is touched by the server.
void VisualServerRaster::material_set_shader(RID p_material, RID p_shader) {
	_changed();
	rasterizer->material_set_shader(p_material, p_shader);
}

RID VisualServerRaster::material_get_shader(RID p_material) {
	return rasterizer->material_get_shader(p_material);
}

// Parameters are addressed by name and carried as a Variant, so the server knows neither the
// shader's parameter names nor their types. It does not check that the name exists or that the
// value fits.
void VisualServerRaster::material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) {
	_changed();
	rasterizer->material_set_param(p_material, p_param, p_value);
}

Variant VisualServerRaster::material_get_param(RID p_material, const StringName &p_param) {
	return rasterizer->material_get_param(p_material, p_param);
}

// One call serves all the values of MaterialFlag, so a new flag needs no new method here, only
// support for it in the driver.
void VisualServerRaster::material_set_flag(RID p_material, MaterialFlag p_flag, bool p_enabled) {
	_changed();
	rasterizer->material_set_flag(p_material, p_flag, p_enabled);
}

bool VisualServerRaster::material_get_flag(RID p_material, MaterialFlag p_flag) {
	return rasterizer->material_get_flag(p_material, p_flag);
}

void VisualServerRaster::material_set_depth_draw_mode(RID p_material, MaterialDepthDrawMode p_mode) {
	_changed();
	rasterizer->material_set_depth_draw_mode(p_material, p_mode);
}

VisualServer::MaterialDepthDrawMode VisualServerRaster::material_get_depth_draw_mode(RID p_material) {
	return rasterizer->material_get_depth_draw_mode(p_material);
}

void VisualServerRaster::material_set_blend_mode(RID p_material, MaterialBlendMode p_mode) {
	_changed();
	rasterizer->material_set_blend_mode(p_material, p_mode);
}

VisualServer::MaterialBlendMode VisualServerRaster::material_get_blend_mode(RID p_material) {
	return rasterizer->material_get_blend_mode(p_material);
}

// The width is not clamped or tested here, so zero or a negative number reaches the driver as
// given.
void VisualServerRaster::material_set_line_width(RID p_material, float p_line_width) {
	_changed();
	rasterizer->material_set_line_width(p_material, p_line_width);
}

float VisualServerRaster::material_get_line_width(RID p_material) {
	return rasterizer->material_get_line_width(p_material);
}

/* ---------------------------------------------------------------------- */
/* Fixed material                                                         */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::fixed_material_create() {
	return rasterizer->fixed_material_create();
}

void VisualServerRaster::fixed_material_set_flag(RID p_material, FixedMaterialFlags p_flag, bool p_enabled) {
	rasterizer->fixed_material_set_flag(p_material, p_flag, p_enabled);
}

bool VisualServerRaster::fixed_material_get_flag(RID p_material, FixedMaterialFlags p_flag) {
	return rasterizer->fixed_material_get_flag(p_material, p_flag);
}

// The driver spells this call fixed_material_set_parameter(), and the getter below differs in the
// same way. Search for the longer name when following a value into the driver.
void VisualServerRaster::fixed_material_set_param(RID p_material, FixedMaterialParam p_parameter, const Variant &p_value) {
	_changed();
	rasterizer->fixed_material_set_parameter(p_material, p_parameter, p_value);
}

Variant VisualServerRaster::fixed_material_get_param(RID p_material, FixedMaterialParam p_parameter) {
	return rasterizer->fixed_material_get_parameter(p_material, p_parameter);
}

// Textures are keyed by the same FixedMaterialParam as the plain values. One parameter can
// therefore be given a value through fixed_material_set_param() and a texture here, in two
// separate calls.
void VisualServerRaster::fixed_material_set_texture(RID p_material, FixedMaterialParam p_parameter, RID p_texture) {
	_changed();
	rasterizer->fixed_material_set_texture(p_material, p_parameter, p_texture);
}

RID VisualServerRaster::fixed_material_get_texture(RID p_material, FixedMaterialParam p_parameter) {
	return rasterizer->fixed_material_get_texture(p_material, p_parameter);
}

void VisualServerRaster::fixed_material_set_light_shader(RID p_material, FixedMaterialLightShader p_shader) {
	_changed();
	rasterizer->fixed_material_set_light_shader(p_material, p_shader);
}

VisualServer::FixedMaterialLightShader VisualServerRaster::fixed_material_get_light_shader(RID p_material) {
	return rasterizer->fixed_material_get_light_shader(p_material);
}

// The texture coordinate mode is set per parameter, so two textured parameters of one material can
// use different modes.
void VisualServerRaster::fixed_material_set_texcoord_mode(RID p_material, FixedMaterialParam p_parameter, FixedMaterialTexCoordMode p_mode) {
	_changed();
	rasterizer->fixed_material_set_texcoord_mode(p_material, p_parameter, p_mode);
}

VisualServer::FixedMaterialTexCoordMode VisualServerRaster::fixed_material_get_texcoord_mode(RID p_material, FixedMaterialParam p_parameter) {
	return rasterizer->fixed_material_get_texcoord_mode(p_material, p_parameter);
}

// Unlike the texture coordinate mode this takes no parameter argument: there is one UV transform
// for the whole material.
void VisualServerRaster::fixed_material_set_uv_transform(RID p_material, const Transform &p_transform) {
	_changed();
	rasterizer->fixed_material_set_uv_transform(p_material, p_transform);
}

Transform VisualServerRaster::fixed_material_get_uv_transform(RID p_material) {
	return rasterizer->fixed_material_get_uv_transform(p_material);
}

void VisualServerRaster::fixed_material_set_point_size(RID p_material, float p_size) {
	_changed();
	rasterizer->fixed_material_set_point_size(p_material, p_size);
}

float VisualServerRaster::fixed_material_get_point_size(RID p_material) {
	return rasterizer->fixed_material_get_point_size(p_material);
}

/* ---------------------------------------------------------------------- */
/* Mesh                                                                   */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::mesh_create() {
	return rasterizer->mesh_create();
}

// A new surface can change the bounds of the mesh, so the instances that use it must be brought up
// to date as well as the frame being counted as changed.
void VisualServerRaster::mesh_add_surface(RID p_mesh, PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alpha_sort) {
	_changed();
	// The update is queued before the driver has the surface. This order holds only as long as the
	// queue is worked off after this method returns; an update run on the spot would still see the
	// mesh without the new surface.
	_dependency_queue_update(p_mesh, true);
	rasterizer->mesh_add_surface(p_mesh, p_primitive, p_arrays, p_blend_shapes, p_alpha_sort);
}

Array VisualServerRaster::mesh_get_surface_arrays(RID p_mesh, int p_surface) {
	return rasterizer->mesh_get_surface_arrays(p_mesh, p_surface);
}

// Gives back the morph side of a surface, which mesh_add_surface() took as p_blend_shapes. The
// base arrays come from mesh_get_surface_arrays().
Array VisualServerRaster::mesh_get_surface_morph_arrays(RID p_mesh, int p_surface) {
	return rasterizer->mesh_get_surface_morph_arrays(p_mesh, p_surface);
}

// mesh_set_morph_target_count() reads the same driver value after setting it, and sizes the morph
// weights of the instances by the answer.
int VisualServerRaster::mesh_get_morph_target_count(RID p_mesh) {
	return rasterizer->mesh_get_morph_target_count(p_mesh);
}

void VisualServerRaster::mesh_set_morph_target_mode(RID p_mesh, MorphTargetMode p_mode) {
	rasterizer->mesh_set_morph_target_mode(p_mesh, p_mode);
}

VisualServer::MorphTargetMode VisualServerRaster::mesh_get_morph_target_mode(RID p_mesh) {
	return rasterizer->mesh_get_morph_target_mode(p_mesh);
}

// Counts as a change of the frame but queues no instance update, since another material does not
// move the vertices. The ownership flag is passed to the driver, and the server does nothing with
// it here.
void VisualServerRaster::mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material, bool p_owned) {
	_changed();
	rasterizer->mesh_surface_set_material(p_mesh, p_surface, p_material, p_owned);
}

RID VisualServerRaster::mesh_surface_get_material(RID p_mesh, int p_surface) {
	return rasterizer->mesh_surface_get_material(p_mesh, p_surface);
}

// Vertices and indices are counted apart: this is the length of the vertex arrays, while
// mesh_surface_get_array_index_len() reports the index array.
int VisualServerRaster::mesh_surface_get_array_len(RID p_mesh, int p_surface) {
	return rasterizer->mesh_surface_get_array_len(p_mesh, p_surface);
}

int VisualServerRaster::mesh_surface_get_array_index_len(RID p_mesh, int p_surface) {
	return rasterizer->mesh_surface_get_array_index_len(p_mesh, p_surface);
}

uint32_t VisualServerRaster::mesh_surface_get_format(RID p_mesh, int p_surface) {
	return rasterizer->mesh_surface_get_format(p_mesh, p_surface);
}

VisualServer::PrimitiveType VisualServerRaster::mesh_surface_get_primitive_type(RID p_mesh, int p_surface) {
	return rasterizer->mesh_surface_get_primitive_type(p_mesh, p_surface);
}

void VisualServerRaster::mesh_remove_surface(RID p_mesh, int p_surface) {
	rasterizer->mesh_remove_surface(p_mesh, p_surface);
}

int VisualServerRaster::mesh_get_surface_count(RID p_mesh) {
	return rasterizer->mesh_get_surface_count(p_mesh);
}

void VisualServerRaster::mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) {
	_changed();
	// A custom box replaces what the instances go by for their bounds, so they are queued just as
	// when a surface is added. Here too the queueing comes before the driver call and relies on
	// the work being done later.
	_dependency_queue_update(p_mesh, true);
	rasterizer->mesh_set_custom_aabb(p_mesh, p_aabb);
}

AABB VisualServerRaster::mesh_get_custom_aabb(RID p_mesh) {
	return rasterizer->mesh_get_custom_aabb(p_mesh);
}

/* ---------------------------------------------------------------------- */
/* Multimesh                                                              */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::multimesh_create() {
	return rasterizer->multimesh_create();
}

void VisualServerRaster::multimesh_set_instance_count(RID p_multimesh, int p_count) {
	_changed();
	rasterizer->multimesh_set_instance_count(p_multimesh, p_count);
}

int VisualServerRaster::multimesh_get_instance_count(RID p_multimesh) {
	return rasterizer->multimesh_get_instance_count(p_multimesh);
}

void VisualServerRaster::multimesh_set_mesh(RID p_multimesh, RID p_mesh) {
	_changed();
	rasterizer->multimesh_set_mesh(p_multimesh, p_mesh);
}

// Of the multimesh setters here, this is the one that queues the instances using the multimesh.
// Setting a count, a mesh, a transform or a color only counts a change.
void VisualServerRaster::multimesh_set_aabb(RID p_multimesh, const AABB &p_aabb) {
	_changed();
	rasterizer->multimesh_set_aabb(p_multimesh, p_aabb);
	// Queued after the driver has the new box, so the order would be right even if the update were
	// handled at once.
	_dependency_queue_update(p_multimesh, true);
}

// Works on one entry per call, and each call counts a change: placing 100 entries runs _changed()
// 100 times. The index is not compared with the instance count here.
void VisualServerRaster::multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) {
	_changed();
	rasterizer->multimesh_instance_set_transform(p_multimesh, p_index, p_transform);
}

void VisualServerRaster::multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) {
	_changed();
	rasterizer->multimesh_instance_set_color(p_multimesh, p_index, p_color);
}

RID VisualServerRaster::multimesh_get_mesh(RID p_multimesh) {
	return rasterizer->multimesh_get_mesh(p_multimesh);
}

// Reads the transform of one entry inside the multimesh, addressed by index. It has nothing to do
// with the server's own Instance objects, which are tracked by RID.
Transform VisualServerRaster::multimesh_instance_get_transform(RID p_multimesh, int p_index) {
	return rasterizer->multimesh_instance_get_transform(p_multimesh, p_index);
}

Color VisualServerRaster::multimesh_instance_get_color(RID p_multimesh, int p_index) {
	return rasterizer->multimesh_instance_get_color(p_multimesh, p_index);
}

void VisualServerRaster::multimesh_set_visible_instances(RID p_multimesh, int p_visible) {
	rasterizer->multimesh_set_visible_instances(p_multimesh, p_visible);
}

int VisualServerRaster::multimesh_get_visible_instances(RID p_multimesh) {
	return rasterizer->multimesh_get_visible_instances(p_multimesh);
}

/* ---------------------------------------------------------------------- */
/* Immediate geometry                                                     */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::immediate_create() {
	return rasterizer->immediate_create();
}

// Opens a batch. Nothing is counted as changed or queued until immediate_end(), so the calls in
// between are plain hand-overs to the driver.
void VisualServerRaster::immediate_begin(RID p_immediate, PrimitiveType p_primitive, RID p_texture) {
	rasterizer->immediate_begin(p_immediate, p_primitive, p_texture);
}

// Runs once per vertex, so it carries no bookkeeping. A triangle with normals takes eight calls:
// begin, three normals, three vertices and end. Only the last of them calls _changed() and queues
// an update.
void VisualServerRaster::immediate_vertex(RID p_immediate, const Vector3 &p_vertex) {
	rasterizer->immediate_vertex(p_immediate, p_vertex);
}

void VisualServerRaster::immediate_normal(RID p_immediate, const Vector3 &p_normal) {
	rasterizer->immediate_normal(p_immediate, p_normal);
}

// A Plane is used as a holder of four numbers, a direction and one extra value, where the normal
// needs only a Vector3.
void VisualServerRaster::immediate_tangent(RID p_immediate, const Plane &p_tangent) {
	rasterizer->immediate_tangent(p_immediate, p_tangent);
}

void VisualServerRaster::immediate_color(RID p_immediate, const Color &p_color) {
	rasterizer->immediate_color(p_immediate, p_color);
}

void VisualServerRaster::immediate_uv(RID p_immediate, const Vector2 &p_uv) {
	rasterizer->immediate_uv(p_immediate, p_uv);
}

void VisualServerRaster::immediate_uv2(RID p_immediate, const Vector2 &p_uv2) {
	rasterizer->immediate_uv2(p_immediate, p_uv2);
}

// Closes the batch and does the bookkeeping for the whole of it. Without this call neither the
// frame count nor the instances would learn of the vertices sent since immediate_begin().
void VisualServerRaster::immediate_end(RID p_immediate) {
	_changed();
	_dependency_queue_update(p_immediate, true);
	rasterizer->immediate_end(p_immediate);
}

void VisualServerRaster::immediate_clear(RID p_immediate) {
	_changed();
	// Emptying the geometry alters its bounds just as adding to it does, so the dependent
	// instances are queued here too.
	_dependency_queue_update(p_immediate, true);
	rasterizer->immediate_clear(p_immediate);
}

void VisualServerRaster::immediate_set_material(RID p_immediate, RID p_material) {
	rasterizer->immediate_set_material(p_immediate, p_material);
}

RID VisualServerRaster::immediate_get_material(RID p_immediate) {
	return rasterizer->immediate_get_material(p_immediate);
}

/* ---------------------------------------------------------------------- */
/* Particles                                                              */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::particles_create() {
	return rasterizer->particles_create();
}

// The amount is not range checked here; zero or a negative number goes to the driver unchanged.
void VisualServerRaster::particles_set_amount(RID p_particles, int p_amount) {
	_changed();
	rasterizer->particles_set_amount(p_particles, p_amount);
}

int VisualServerRaster::particles_get_amount(RID p_particles) {
	return rasterizer->particles_get_amount(p_particles);
}

// Counted as a change whether emission is turned on or off, and also when p_emitting equals the
// present state.
void VisualServerRaster::particles_set_emitting(RID p_particles, bool p_emitting) {
	_changed();
	rasterizer->particles_set_emitting(p_particles, p_emitting);
}

bool VisualServerRaster::particles_is_emitting(RID p_particles) {
	return rasterizer->particles_is_emitting(p_particles);
}

void VisualServerRaster::particles_set_visibility_aabb(RID p_particles, const AABB &p_visibility) {
	_changed();
	rasterizer->particles_set_visibility_aabb(p_particles, p_visibility);
}

AABB VisualServerRaster::particles_get_visibility_aabb(RID p_particles) {
	return rasterizer->particles_get_visibility_aabb(p_particles);
}

void VisualServerRaster::particles_set_emission_half_extents(RID p_particles, const Vector3 &p_half_extents) {
	_changed();
	rasterizer->particles_set_emission_half_extents(p_particles, p_half_extents);
}

Vector3 VisualServerRaster::particles_get_emission_half_extents(RID p_particles) {
	return rasterizer->particles_get_emission_half_extents(p_particles);
}

void VisualServerRaster::particles_set_emission_base_velocity(RID p_particles, const Vector3 &p_base_velocity) {
	_changed();
	rasterizer->particles_set_emission_base_velocity(p_particles, p_base_velocity);
}

Vector3 VisualServerRaster::particles_get_emission_base_velocity(RID p_particles) {
	return rasterizer->particles_get_emission_base_velocity(p_particles);
}

// The whole list is handed over in one call and there is no way here to add or alter a single
// point. An empty list is not treated as a special case by the server.
void VisualServerRaster::particles_set_emission_points(RID p_particles, const DVector<Vector3> &p_points) {
	_changed();
	rasterizer->particles_set_emission_points(p_particles, p_points);
}

DVector<Vector3> VisualServerRaster::particles_get_emission_points(RID p_particles) {
	return rasterizer->particles_get_emission_points(p_particles);
}

void VisualServerRaster::particles_set_gravity_normal(RID p_particles, const Vector3 &p_normal) {
	_changed();
	rasterizer->particles_set_gravity_normal(p_particles, p_normal);
}

Vector3 VisualServerRaster::particles_get_gravity_normal(RID p_particles) {
	return rasterizer->particles_get_gravity_normal(p_particles);
}

// Value and randomness share the key ParticleVariable but are set by separate calls, so changing
// one does not pass the other to the driver again.
void VisualServerRaster::particles_set_variable(RID p_particles, ParticleVariable p_variable, float p_value) {
	_changed();
	rasterizer->particles_set_variable(p_particles, p_variable, p_value);
}

float VisualServerRaster::particles_get_variable(RID p_particles, ParticleVariable p_variable) {
	return rasterizer->particles_get_variable(p_particles, p_variable);
}

void VisualServerRaster::particles_set_randomness(RID p_particles, ParticleVariable p_variable, float p_randomness) {
	_changed();
	rasterizer->particles_set_randomness(p_particles, p_variable, p_randomness);
}

float VisualServerRaster::particles_get_randomness(RID p_particles, ParticleVariable p_variable) {
	return rasterizer->particles_get_randomness(p_particles, p_variable);
}

// Sets how many color phases there are. The position and color of each are then set by index in
// calls of their own: two phases take five calls in all, one for the count and two for each phase.
void VisualServerRaster::particles_set_color_phases(RID p_particles, int p_phases) {
	_changed();
	rasterizer->particles_set_color_phases(p_particles, p_phases);
}

int VisualServerRaster::particles_get_color_phases(RID p_particles) {
	return rasterizer->particles_get_color_phases(p_particles);
}

// The phase index goes on unchecked by the server, and positions are not sorted or compared with
// those of the neighbouring phases here.
void VisualServerRaster::particles_set_color_phase_pos(RID p_particles, int p_phase, float p_pos) {
	_changed();
	rasterizer->particles_set_color_phase_pos(p_particles, p_phase, p_pos);
}

float VisualServerRaster::particles_get_color_phase_pos(RID p_particles, int p_phase) {
	return rasterizer->particles_get_color_phase_pos(p_particles, p_phase);
}

void VisualServerRaster::particles_set_color_phase_color(RID p_particles, int p_phase, const Color &p_color) {
	_changed();
	rasterizer->particles_set_color_phase_color(p_particles, p_phase, p_color);
}

Color VisualServerRaster::particles_get_color_phase_color(RID p_particles, int p_phase) {
	return rasterizer->particles_get_color_phase_color(p_particles, p_phase);
}

// Follows the same pattern as the color phases: first the number of attractors, then position and
// strength for each index.
void VisualServerRaster::particles_set_attractors(RID p_particles, int p_attractors) {
	_changed();
	rasterizer->particles_set_attractors(p_particles, p_attractors);
}

int VisualServerRaster::particles_get_attractors(RID p_particles) {
	return rasterizer->particles_get_attractors(p_particles);
}

void VisualServerRaster::particles_set_attractor_pos(RID p_particles, int p_attractor, const Vector3 &p_pos) {
	_changed();
	rasterizer->particles_set_attractor_pos(p_particles, p_attractor, p_pos);
}

Vector3 VisualServerRaster::particles_get_attractor_pos(RID p_particles, int p_attractor) {
	return rasterizer->particles_get_attractor_pos(p_particles, p_attractor);
}

void VisualServerRaster::particles_set_attractor_strength(RID p_particles, int p_attractor, float p_force) {
	_changed();
	rasterizer->particles_set_attractor_strength(p_particles, p_attractor, p_force);
}

float VisualServerRaster::particles_get_attractor_strength(RID p_particles, int p_attractor) {
	return rasterizer->particles_get_attractor_strength(p_particles, p_attractor);
}

// As with mesh_surface_set_material(), the ownership flag is only passed along. The server does
// not free or keep the material here.
void VisualServerRaster::particles_set_material(RID p_particles, RID p_material, bool p_owned) {
	_changed();
	rasterizer->particles_set_material(p_particles, p_material, p_owned);
}

RID VisualServerRaster::particles_get_material(RID p_particles) {
	return rasterizer->particles_get_material(p_particles);
}

void VisualServerRaster::particles_set_height_from_velocity(RID p_particles, bool p_enable) {
	_changed();
	rasterizer->particles_set_height_from_velocity(p_particles, p_enable);
}

bool VisualServerRaster::particles_has_height_from_velocity(RID p_particles) {
	return rasterizer->particles_has_height_from_velocity(p_particles);
}

void VisualServerRaster::particles_set_use_local_coordinates(RID p_particles, bool p_enable) {
	rasterizer->particles_set_use_local_coordinates(p_particles, p_enable);
}

bool VisualServerRaster::particles_is_using_local_coordinates(RID p_particles) {
	return rasterizer->particles_is_using_local_coordinates(p_particles);
}

/* ---------------------------------------------------------------------- */
/* Light                                                                  */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::light_create(LightType p_type) {
	// The type is given at creation, and none of the light setters below changes it. Getting
	// another type means creating another light.
	return rasterizer->light_create(p_type);
}

VisualServer::LightType VisualServerRaster::light_get_type(RID p_light) {
	return rasterizer->light_get_type(p_light);
}

// A light has a color for each LightColor value, and each call replaces just the one named by
// p_type.
void VisualServerRaster::light_set_color(RID p_light, LightColor p_type, const Color &p_color) {
	_changed();
	rasterizer->light_set_color(p_light, p_type, p_color);
}

Color VisualServerRaster::light_get_color(RID p_light, LightColor p_type) {
	return rasterizer->light_get_color(p_light, p_type);
}

void VisualServerRaster::light_set_shadow(RID p_light, bool p_enabled) {
	_changed();
	rasterizer->light_set_shadow(p_light, p_enabled);
}

bool VisualServerRaster::light_has_shadow(RID p_light) {
	return rasterizer->light_has_shadow(p_light);
}

void VisualServerRaster::light_set_volumetric(RID p_light, bool p_enabled) {
	_changed();
	rasterizer->light_set_volumetric(p_light, p_enabled);
}

bool VisualServerRaster::light_is_volumetric(RID p_light) {
	return rasterizer->light_is_volumetric(p_light);
}

// The projector is a texture named by its RID. The server records no link between light and
// texture here.
void VisualServerRaster::light_set_projector(RID p_light, RID p_texture) {
	_changed();
	rasterizer->light_set_projector(p_light, p_texture);
}

RID VisualServerRaster::light_get_projector(RID p_light) {
	return rasterizer->light_get_projector(p_light);
}

void VisualServerRaster::light_set_param(RID p_light, LightParam p_var, float p_value) {
	_changed();
	// The driver calls these values vars, so light_set_param() maps to light_set_var() and
	// light_get_param() to light_get_var().
	rasterizer->light_set_var(p_light, p_var, p_value);
	// Instances are queued for any p_var, without sorting out which ones affect the bounds of the
	// light. That may update more than needed, but no list has to be kept in step with the
	// LightParam enum.
	_dependency_queue_update(p_light, true);
}

float VisualServerRaster::light_get_param(RID p_light, LightParam p_var) {
	return rasterizer->light_get_var(p_light, p_var);
}

void VisualServerRaster::light_set_operator(RID p_light, LightOp p_op) {
	_changed();
	rasterizer->light_set_operator(p_light, p_op);
}

VisualServer::LightOp VisualServerRaster::light_get_operator(RID p_light) {
	return rasterizer->light_get_operator(p_light);
}

// The server does not compare the light's type with the call, so the omni and directional settings
// can be sent for any light RID; what becomes of them is up to the driver.
void VisualServerRaster::light_omni_set_shadow_mode(RID p_light, LightOmniShadowMode p_mode) {
	_changed();
	rasterizer->light_omni_set_shadow_mode(p_light, p_mode);
}

VisualServer::LightOmniShadowMode VisualServerRaster::light_omni_get_shadow_mode(RID p_light) {
	return rasterizer->light_omni_get_shadow_mode(p_light);
}

void VisualServerRaster::light_directional_set_shadow_mode(RID p_light, LightDirectionalShadowMode p_mode) {
	_changed();
	rasterizer->light_directional_set_shadow_mode(p_light, p_mode);
}

VisualServer::LightDirectionalShadowMode VisualServerRaster::light_directional_get_shadow_mode(RID p_light) {
	return rasterizer->light_directional_get_shadow_mode(p_light);
}

// Directional shadow parameters have an enum and a call of their own, apart from
// light_set_param(), and setting one does not queue the instances.
void VisualServerRaster::light_directional_set_shadow_param(RID p_light, LightDirectionalShadowParam p_param, float p_value) {
	_changed();
	rasterizer->light_directional_set_shadow_param(p_light, p_param, p_value);
}

float VisualServerRaster::light_directional_get_shadow_param(RID p_light, LightDirectionalShadowParam p_param) {
	return rasterizer->light_directional_get_shadow_param(p_light, p_param);
}

/* ---------------------------------------------------------------------- */
/* Skeleton                                                               */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::skeleton_create() {
	return rasterizer->skeleton_create();
}

void VisualServerRaster::skeleton_resize(RID p_skeleton, int p_bones) {
	_changed();
	rasterizer->skeleton_resize(p_skeleton, p_bones);
}

int VisualServerRaster::skeleton_get_bone_count(RID p_skeleton) {
	return rasterizer->skeleton_get_bone_count(p_skeleton);
}

// Reads one bone's transform from the driver. The server keeps no pose of its own, only the map of
// instances that skeleton_bone_set_transform() goes through.
Transform VisualServerRaster::skeleton_bone_get_transform(RID p_skeleton, int p_bone) {
	return rasterizer->skeleton_bone_get_transform(p_skeleton, p_bone);
}

/* ---------------------------------------------------------------------- */
/* Environment                                                            */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::environment_create() {
	return rasterizer->environment_create();
}

void VisualServerRaster::environment_set_background(RID p_env, EnvironmentBG p_bg) {
	rasterizer->environment_set_background(p_env, p_bg);
}

VisualServer::EnvironmentBG VisualServerRaster::environment_get_background(RID p_env) {
	return rasterizer->environment_get_background(p_env);
}

// The value is a Variant because its type depends on p_param. The server does not check that the
// two match.
void VisualServerRaster::environment_set_background_param(RID p_env, EnvironmentBGParam p_param, const Variant &p_value) {
	rasterizer->environment_set_background_param(p_env, p_param, p_value);
}

Variant VisualServerRaster::environment_get_background_param(RID p_env, EnvironmentBGParam p_param) {
	return rasterizer->environment_get_background_param(p_env, p_param);
}

// Turning an effect on and tuning it are separate: this takes an EnvironmentFx, while
// environment_fx_set_param() takes an EnvironmentFxParam and says nothing about whether the effect
// is on.
void VisualServerRaster::environment_set_enable_fx(RID p_env, EnvironmentFx p_effect, bool p_enabled) {
	rasterizer->environment_set_enable_fx(p_env, p_effect, p_enabled);
}

bool VisualServerRaster::environment_is_fx_enabled(RID p_env, EnvironmentFx p_effect) {
	return rasterizer->environment_is_fx_enabled(p_env, p_effect);
}

void VisualServerRaster::environment_fx_set_param(RID p_env, EnvironmentFxParam p_param, const Variant &p_value) {
	rasterizer->environment_fx_set_param(p_env, p_param, p_value);
}

Variant VisualServerRaster::environment_fx_get_param(RID p_env, EnvironmentFxParam p_param) {
	return rasterizer->environment_fx_get_param(p_env, p_param);
}
/* ---------------------------------------------------------------------- */
/* Calls with bookkeeping of their own                                    */
/* ---------------------------------------------------------------------- */

bool VisualServerRaster::texture_can_stream(RID p_texture) {
	// The answer is fixed and the RID is not looked at, so even an unknown texture gives false and
	// not an error.
	return false;
}

// Neither argument is used and nothing is reported back, so the surface count of the mesh stays as
// it was.
void VisualServerRaster::mesh_add_custom_surface(RID p_mesh, const Variant &p_dat) {
	// Custom surfaces are not supported: the call is dropped.
}

// Each instance holds its own morph weights, so a new count on the mesh has to be carried into all
// instances using it. The driver is set first and then asked for its count, and that answer, not
// p_amount, sizes the weights. If 4 is asked for but the driver stays at 2, the instances get 2.
void VisualServerRaster::mesh_set_morph_target_count(RID p_mesh, int p_amount) {
	rasterizer->mesh_set_morph_target_count(p_mesh, p_amount);
	// The count the mesh really keeps: the driver refuses to change it once
	// the mesh has surfaces.
	int amount = rasterizer->mesh_get_morph_target_count(p_mesh);
	// A negative answer is no usable size for resize(). It is treated as no morph targets: -1
	// becomes 0 and the weight lists are emptied.
	if (amount < 0)
		amount = 0;

	// Maps a resource to the RIDs of the instances using it. No entry means no instance has
	// weights to adjust, and the driver already has the new count, so leaving early loses nothing.
	Map<RID, Set<RID>>::Element *E = instance_dependency_map.find(p_mesh);
	if (!E)
		return;
	for (Set<RID>::Element *I = E->get().front(); I; I = I->next()) {
		// This set holds RIDs, unlike the skeleton map with its pointers, so each must be looked
		// up. If one no longer resolves, ERR_CONTINUE reports it and moves on, and the remaining
		// instances are still resized.
		Instance *instance = instance_owner.get(I->get());
		ERR_CONTINUE(!instance);
		// Must be read before resize(), as it marks where the new entries begin. Going from 2 to
		// 4, the loop below zeroes indices 2 and 3 and leaves 0 and 1 alone. Going from 4 to 2, it
		// does not run and the last two weights are dropped.
		int old_size = instance->data.morph_values.size();
		instance->data.morph_values.resize(amount);
		// New weights start at rest.
		for (int i = old_size; i < amount; i++)
			instance->data.morph_values[i] = 0;
	}
}

AABB VisualServerRaster::multimesh_get_aabb(RID p_multimesh, const AABB &p_aabb) {
	return rasterizer->multimesh_get_aabb(p_multimesh);
}

// Moving a bone deforms the meshes bound to the skeleton, so their instances need an update
// although no mesh was touched. This runs per bone: posing 30 bones with 2 instances attached
// makes 60 calls to _instance_queue_update().
void VisualServerRaster::skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) {
	_changed();
	rasterizer->skeleton_bone_set_transform(p_skeleton, p_bone, p_transform);

	// find() is used because indexing the map would add an empty entry for a skeleton that no
	// instance uses. With no entry the driver keeps the new transform and there is nobody to tell.
	Map<RID, Set<Instance *>>::Element *E = skeleton_dependency_map.find(p_skeleton);
	if (!E)
		return;
	// The set holds plain Instance pointers that are passed on without a lookup or a null test. An
	// instance must therefore be taken out of this set before it is freed or bound to another
	// skeleton.
	for (Set<Instance *>::Element *I = E->get().front(); I; I = I->next())
		_instance_queue_update(I->get(), true);
}
