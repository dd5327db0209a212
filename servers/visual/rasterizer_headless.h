/*************************************************************************/
/*  rasterizer_headless.h                                                */
/*************************************************************************/
#ifndef VARLO_SERVERS_VISUAL_RASTERIZER_HEADLESS_H
#define VARLO_SERVERS_VISUAL_RASTERIZER_HEADLESS_H

// The rendering driver of a program without a display: it draws nothing,
// but keeps every record that a script can read back or a saver stores, so
// that a tool run on a machine without a screen (over SSH, in a build job)
// makes scenes, textures, meshes and materials as it would with one.
//
// Kept: textures (size, format, flags, the pictures of each side), shaders
// (mode, code, default texture parameters), materials (shader, parameters,
// flags, blend and depth modes, line width), meshes (surfaces with their
// arrays, materials and formats, morph targets, custom bounds), multimeshes
// (instances, mesh, bounds), skeletons (bones) and environments (background
// and effect parameters). Every other record is only its kind: an RID the
// server can test and free; its queries answer the neutral value.
//
// The class is two layers: RasterizerHeadlessBase, made from the one list of
// operations (servers/visual/rasterizer_ops.h), answers every operation with
// its type's neutral value; RasterizerHeadless overrides by hand
// (RASTERIZER_OPS_BY_HAND) the operations of the kept records.

#include "core/map.h"
#include "core/rid.h"
#include "servers/visual/rasterizer.h"

/// Every operation of the list, answering its neutral value.
class RasterizerHeadlessBase : public Rasterizer {
public:
#define RASTERIZER_OP(m_kind, m_ret, m_name, m_params, m_args, m_trace) \
	m_ret m_name m_params override { return m_ret(); }
#include "servers/visual/rasterizer_ops.h"
};

/// The headless driver; made and owned by the platform.
class RasterizerHeadless : public RasterizerHeadlessBase {
public:
	/// What an RID of this driver stands for.
	enum Kind {
		KIND_TEXTURE,
		KIND_SHADER,
		KIND_MATERIAL,
		KIND_MESH,
		KIND_MULTIMESH,
		KIND_IMMEDIATE,
		KIND_PARTICLES,
		KIND_SKELETON,
		KIND_LIGHT,
		KIND_LIGHT_INSTANCE,
		KIND_PARTICLES_INSTANCE,
		KIND_VIEWPORT_DATA,
		KIND_RENDER_TARGET,
		KIND_CANVAS_LIGHT_OCCLUDER,
		KIND_CANVAS_LIGHT_SHADOW_BUFFER,
		KIND_ENVIRONMENT,
		KIND_SAMPLED_LIGHT,
	};

	struct Surface {
		VisualServer::PrimitiveType primitive = VisualServer::PRIMITIVE_TRIANGLES;
		Array arrays;
		Array morph_arrays;
		uint32_t format = 0;
		int array_len = 0;
		int index_len = 0;
		RID material;
		bool material_owned = false;
		AABB aabb;
	};

	/// One record; the fields a kind does not use stay at their defaults.
	struct Record {
		Kind kind = KIND_TEXTURE;
		// texture
		int width = 0;
		int height = 0;
		Image::Format format = Image::FORMAT_GRAYSCALE;
		uint32_t flags = 0;
		bool has_alpha = false;
		Image images[6];
		// shader
		VisualServer::ShaderMode shader_mode = VisualServer::SHADER_MATERIAL;
		String vertex_code, fragment_code, light_code;
		Map<StringName, RID> default_textures;
		// material (and the parameters of an environment)
		RID shader;
		Map<StringName, Variant> params;
		bool material_flags[VisualServer::MATERIAL_FLAG_MAX] = {};
		VisualServer::MaterialDepthDrawMode depth_draw_mode = VisualServer::MATERIAL_DEPTH_DRAW_OPAQUE_ONLY;
		VisualServer::MaterialBlendMode blend_mode = VisualServer::MATERIAL_BLEND_MODE_MIX;
		float line_width = 1;
		// mesh
		Vector<Surface> surfaces;
		int morph_target_count = 0;
		VisualServer::MorphTargetMode morph_target_mode = VisualServer::MORPH_MODE_NORMALIZED;
		AABB custom_aabb;
		// multimesh
		RID mesh;
		Vector<Transform> transforms;
		Vector<Color> colors;
		AABB aabb;
		int visible_instances = -1;
		// skeleton
		Vector<Transform> bones;
		// environment
		VisualServer::EnvironmentBG background = VisualServer::ENV_BG_DEFAULT_COLOR;
		Map<int, Variant> background_params;
		Map<int, bool> fx_enabled;
		Map<int, Variant> fx_params;
		// render target: the texture it draws into
		RID target_texture;
	};

private:
	RID_Owner<Record> records;

	RID _make(Kind p_kind);
	// The record of p_rid when it is of p_kind, else null.
	Record *_get(const RID &p_rid, Kind p_kind);
	const Record *_get(const RID &p_rid, Kind p_kind) const;
	bool _is(const RID &p_rid, Kind p_kind) const;

public:
	RasterizerHeadless();
	~RasterizerHeadless();

	// RASTERIZER_OPS_BY_HAND: the operations of the kept records.

	RID texture_create() override;
	void texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) override;
	void texture_set_data(RID p_texture, const Image &p_image, VisualServer::CubeMapSide p_cube_side) override;
	Image texture_get_data(RID p_texture, VisualServer::CubeMapSide p_cube_side) override;
	void texture_set_flags(RID p_texture, uint32_t p_flags) override;
	uint32_t texture_get_flags(RID p_texture) override;
	Image::Format texture_get_format(RID p_texture) override;
	uint32_t texture_get_width(RID p_texture) override;
	uint32_t texture_get_height(RID p_texture) override;
	bool texture_has_alpha(RID p_texture) override;
	void texture_set_size_override(RID p_texture, int p_width, int p_height) override;

	RID shader_create(VisualServer::ShaderMode p_mode) override;
	void shader_set_mode(RID p_shader, VisualServer::ShaderMode p_mode) override;
	VisualServer::ShaderMode shader_get_mode(RID p_shader) override;
	void shader_set_code(RID p_shader, const String &p_vertex, const String &p_fragment, const String &p_light, int p_vertex_ofs, int p_fragment_ofs, int p_light_ofs) override;
	String shader_get_fragment_code(RID p_shader) override;
	String shader_get_vertex_code(RID p_shader) override;
	String shader_get_light_code(RID p_shader) override;
	void shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) override;
	RID shader_get_default_texture_param(RID p_shader, const StringName &p_name) override;

	RID material_create() override;
	void material_set_shader(RID p_material, RID p_shader) override;
	RID material_get_shader(RID p_material) override;
	void material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) override;
	Variant material_get_param(RID p_material, const StringName &p_param) override;
	void material_set_flag(RID p_material, VisualServer::MaterialFlag p_flag, bool p_enabled) override;
	bool material_get_flag(RID p_material, VisualServer::MaterialFlag p_flag) override;
	void material_set_depth_draw_mode(RID p_material, VisualServer::MaterialDepthDrawMode p_mode) override;
	VisualServer::MaterialDepthDrawMode material_get_depth_draw_mode(RID p_material) override;
	void material_set_blend_mode(RID p_material, VisualServer::MaterialBlendMode p_mode) override;
	VisualServer::MaterialBlendMode material_get_blend_mode(RID p_material) override;
	void material_set_line_width(RID p_material, float p_line_width) override;
	float material_get_line_width(RID p_material) override;

	RID mesh_create() override;
	void mesh_add_surface(RID p_mesh, VisualServer::PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alpha_sort) override;
	Array mesh_get_surface_arrays(RID p_mesh, int p_surface) override;
	Array mesh_get_surface_morph_arrays(RID p_mesh, int p_surface) override;
	void mesh_set_morph_target_count(RID p_mesh, int p_amount) override;
	int mesh_get_morph_target_count(RID p_mesh) override;
	void mesh_set_morph_target_mode(RID p_mesh, VisualServer::MorphTargetMode p_mode) override;
	VisualServer::MorphTargetMode mesh_get_morph_target_mode(RID p_mesh) override;
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material, bool p_owned) override;
	RID mesh_surface_get_material(RID p_mesh, int p_surface) override;
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) override;
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) override;
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) override;
	VisualServer::PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) override;
	void mesh_remove_surface(RID p_mesh, int p_surface) override;
	int mesh_get_surface_count(RID p_mesh) override;
	AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) override;
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) override;
	AABB mesh_get_custom_aabb(RID p_mesh) override;

	RID multimesh_create() override;
	void multimesh_set_instance_count(RID p_multimesh, int p_count) override;
	int multimesh_get_instance_count(RID p_multimesh) override;
	void multimesh_set_mesh(RID p_multimesh, RID p_mesh) override;
	void multimesh_set_aabb(RID p_multimesh, const AABB &p_aabb) override;
	void multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) override;
	void multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) override;
	RID multimesh_get_mesh(RID p_multimesh) override;
	AABB multimesh_get_aabb(RID p_multimesh) override;
	Transform multimesh_instance_get_transform(RID p_multimesh, int p_index) override;
	Color multimesh_instance_get_color(RID p_multimesh, int p_index) override;
	void multimesh_set_visible_instances(RID p_multimesh, int p_visible) override;
	int multimesh_get_visible_instances(RID p_multimesh) override;

	RID skeleton_create() override;
	void skeleton_resize(RID p_skeleton, int p_bones) override;
	int skeleton_get_bone_count(RID p_skeleton) override;
	void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) override;
	Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) override;

	RID environment_create() override;
	void environment_set_background(RID p_env, VisualServer::EnvironmentBG p_bg) override;
	VisualServer::EnvironmentBG environment_get_background(RID p_env) override;
	void environment_set_background_param(RID p_env, VisualServer::EnvironmentBGParam p_param, const Variant &p_value) override;
	Variant environment_get_background_param(RID p_env, VisualServer::EnvironmentBGParam p_param) override;
	void environment_set_enable_fx(RID p_env, VisualServer::EnvironmentFx p_effect, bool p_enabled) override;
	bool environment_is_fx_enabled(RID p_env, VisualServer::EnvironmentFx p_effect) override;
	void environment_fx_set_param(RID p_env, VisualServer::EnvironmentFxParam p_param, const Variant &p_value) override;
	Variant environment_fx_get_param(RID p_env, VisualServer::EnvironmentFxParam p_param) override;

	// Records that are only their kind.
	RID immediate_create() override;
	RID particles_create() override;
	RID light_create(VisualServer::LightType p_type) override;
	RID light_instance_create(RID p_light) override;
	RID particles_instance_create(RID p_particles) override;
	RID viewport_data_create() override;
	RID render_target_create() override;
	RID render_target_get_texture(RID p_render_target) override;
	RID canvas_light_occluder_create() override;
	RID canvas_light_shadow_buffer_create(int p_width) override;
	RID sampled_light_dp_create(int p_width, int p_height) override;

	bool is_texture(const RID &p_rid) override;
	bool is_material(const RID &p_rid) override;
	bool is_mesh(const RID &p_rid) override;
	bool is_multimesh(const RID &p_rid) override;
	bool is_immediate(const RID &p_rid) override;
	bool is_particles(const RID &p_rid) override;
	bool is_light(const RID &p_rid) override;
	bool is_light_instance(const RID &p_rid) override;
	bool is_particles_instance(const RID &p_rid) override;
	bool is_skeleton(const RID &p_rid) override;
	bool is_environment(const RID &p_rid) override;
	bool is_shader(const RID &p_rid) override;
	bool is_canvas_light_occluder(const RID &p_rid) override;

	// Releases a record of any kind (and what a render target or a mesh
	// owns); an RID this driver did not make is reported.
	void free(const RID &p_rid) override;
	// Fixed materials switch their shaders at the start of a frame, as with
	// a display.
	void begin_frame() override;
};

#endif // VARLO_SERVERS_VISUAL_RASTERIZER_HEADLESS_H
