// The rendering driver below the concrete visual server: it owns the
// GPU-side records that the server's RIDs stand for and draws each frame.
//
// The concrete server is the only caller and drives it in fixed orders:
//
//   init ... (frames) ... finish
//   frame:   begin_frame
//              set_render_target(target) + draw viewport   (render targets)
//              set_render_target(RID())
//              draw viewport                                (screen viewports)
//              render_target_renedered_in_frame             (render targets)
//              set_viewport, canvas_begin, canvas_begin_rect,
//              canvas_draw_rect..., canvas_end_rect          (cursors, bars)
//            end_frame, needs_to_draw_next_frame
//   viewport: set_viewport, [begin_canvas_bg], [3D scene | clear_viewport],
//             canvas_light_shadow_buffer_update...,
//             canvas_begin, canvas_render_items... per layer, [capture_viewport]
//   3D scene: set_camera, shadow_clear_near,
//             { shadow_allocate_near, light_instance_get_shadow_type,
//               { [light_instance_set_shadow_transform], begin_shadow_map,
//                 add_*..., end_shadow_map } per pass } per shadowed light,
//             begin_scene, set_viewport, add_light..., add_*..., end_scene
//
// The base implements the fixed-material operations once for every back end
// (generated shaders shared by key, see rasterizer.cpp); the other operations
// are the back end's.
#ifndef VARLO_SERVERS_VISUAL_RASTERIZER_H
#define VARLO_SERVERS_VISUAL_RASTERIZER_H

#include "core/image.h"
#include "core/list.h"
#include "core/map.h"
#include "core/math/camera_matrix.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/self_list.h"
#include "core/string_db.h"
#include "core/variant.h"
#include "servers/visual_server.h"

/// Abstract rendering driver; the base carries what every driver shares.
class Rasterizer {
public:
	// Records the server fills and the driver reads; each is defined in its
	// own header, included at the end of this one.
	struct CanvasItem;
	struct CanvasLight;
	struct CanvasLightOccluderInstance;
	struct CanvasItemMaterial;
	struct InstanceData;
	struct BakedLightData;

	/// Draws the viewport that p_userdata points to inside a canvas item,
	/// offset by the rect's position with its size as the parent size.
	typedef void (*CanvasItemDrawViewportFunc)(VisualServer *p_owner, void *p_userdata, const Rect2 &p_rect);

	/// Kind of shadow map of a light instance.
	enum ShadowType {
		SHADOW_NONE,
		SHADOW_SIMPLE,
		SHADOW_ORTHOGONAL,
		SHADOW_DUAL_PARABOLOID,
		SHADOW_CUBE,
		SHADOW_PSSM, // parallel-split shadow maps
		SHADOW_PSM, // perspective shadow maps
	};

	/// Shadow-map filter a back end may apply.
	enum ShadowFilterTechnique {
		SHADOW_FILTER_NONE,
		SHADOW_FILTER_PCF5,
		SHADOW_FILTER_PCF13,
		SHADOW_FILTER_ESM,
		SHADOW_FILTER_VSM,
	};

	/// Bits of a rectangle drawing command and of canvas_draw_rect's p_flags.
	enum CanvasRectFlags {
		CANVAS_RECT_REGION = 1, // only the source part of the texture
		CANVAS_RECT_TILE = 2, // the texture repeats over the rectangle
		CANVAS_RECT_FLIP_H = 4,
		CANVAS_RECT_FLIP_V = 8,
		CANVAS_RECT_TRANSPOSE = 16, // texture axes swapped
	};

protected:
	/// A fixed material's switches packed into 32 bits: equal keys share one
	/// generated shader. Compared as an unsigned number; 0 (no valid bit)
	/// stands for no shader at all.
	struct FixedMaterialShaderKey {
		union {
			struct {
				uint32_t texcoord_mask : 16; // mode of texture i at bits 2i..2i+1
				uint32_t texture_mask : 8; // bit i: parameter i has a texture
				uint32_t light_shader : 2;
				uint32_t use_alpha : 1;
				uint32_t use_color_array : 1;
				uint32_t use_pointsize : 1;
				uint32_t discard_alpha : 1;
				uint32_t use_xy_normalmap : 1;
				uint32_t valid : 1;
			};
			uint32_t key;
		};

		inline bool operator<(const FixedMaterialShaderKey &p_key) const { return key < p_key.key; }
		inline bool operator==(const FixedMaterialShaderKey &p_key) const { return key == p_key.key; }
		inline bool operator!=(const FixedMaterialShaderKey &p_key) const { return key != p_key.key; }

		FixedMaterialShaderKey() { key = 0; }
	};

	/// A generated shader and how many fixed materials hold its key.
	struct FixedMaterialShader {
		int refcount;
		RID shader;

		FixedMaterialShader() { refcount = 0; }
	};

	/// The base's record of one fixed material; the material itself is the
	/// back end's.
	struct FixedMaterial {
		RID self;
		bool use_alpha;
		bool use_color_array;
		bool discard_alpha;
		bool use_pointsize;
		bool use_xy_normalmap;
		float point_size;
		Transform uv_xform;
		VisualServer::FixedMaterialLightShader light_shader;
		RID texture[VisualServer::FIXED_MATERIAL_PARAM_MAX];
		Variant param[VisualServer::FIXED_MATERIAL_PARAM_MAX];
		VisualServer::FixedMaterialTexCoordMode texture_tc[VisualServer::FIXED_MATERIAL_PARAM_MAX];
		SelfList<FixedMaterial> dirty_list;
		FixedMaterialShaderKey current_key; // the key of the attached shader

		/// The key the record's switches ask for now.
		FixedMaterialShaderKey get_key() const;

		FixedMaterial();
	};

	Map<FixedMaterialShaderKey, FixedMaterialShader> fixed_material_shaders;

	StringName _fixed_material_param_names[VisualServer::FIXED_MATERIAL_PARAM_MAX]; // "fmp_diffuse"...
	StringName _fixed_material_tex_names[VisualServer::FIXED_MATERIAL_PARAM_MAX]; // "fmp_diffuse_tex"...
	StringName _fixed_material_uv_xform_name;
	StringName _fixed_material_point_size_name;

	Map<RID, FixedMaterial *> fixed_materials; // owned
	SelfList<FixedMaterial>::List fixed_material_dirty_list;

	/// A shared shader for the key, made when no material holds it yet
	/// (reference +1).
	RID _create_shader(const FixedMaterialShaderKey &p_key);
	/// Reference -1 on the key's shader, freed at 0.
	void _free_shader(const FixedMaterialShaderKey &p_key);
	/// Swaps the shaders of every fixed material whose switches changed;
	/// back ends call it at the start of each frame.
	void _update_fixed_materials();
	/// Drops the base record of a fixed material; back ends call it from
	/// free before they release the material itself.
	void _free_fixed_material(const RID &p_material);

	/// The generated code of a key (exposed so it can be checked as text).
	void _fixed_material_shader_code(const FixedMaterialShaderKey &p_key, String &r_vertex, String &r_fragment, String &r_light) const;

public:
	/// Set by the concrete server; null until then.
	CanvasItemDrawViewportFunc draw_viewport_func;

	/// A plain material from material_create.
	RID create_default_material();
	/// The material overdraw debugging draws with.
	RID create_overdraw_debug_material();

	// ---- texture (12 operations) ----
	virtual RID texture_create() = 0;
	virtual void texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) = 0;
	virtual void texture_set_data(RID p_texture, const Image &p_image, VisualServer::CubeMapSide p_cube_side) = 0;
	virtual Image texture_get_data(RID p_texture, VisualServer::CubeMapSide p_cube_side) = 0;
	virtual void texture_set_flags(RID p_texture, uint32_t p_flags) = 0;
	virtual uint32_t texture_get_flags(RID p_texture) = 0;
	virtual Image::Format texture_get_format(RID p_texture) = 0;
	virtual uint32_t texture_get_width(RID p_texture) = 0;
	virtual uint32_t texture_get_height(RID p_texture) = 0;
	/// whether the texture has an alpha channel.
	virtual bool texture_has_alpha(RID p_texture) = 0;
	virtual void texture_set_size_override(RID p_texture, int p_width, int p_height) = 0;
	virtual void texture_set_reload_hook(RID p_texture, ObjectID p_owner, const StringName &p_function) = 0;

	// ---- shader (11 operations) ----
	virtual RID shader_create(VisualServer::ShaderMode p_mode) = 0;
	virtual void shader_set_mode(RID p_shader, VisualServer::ShaderMode p_mode) = 0;
	virtual VisualServer::ShaderMode shader_get_mode(RID p_shader) = 0;
	virtual void shader_set_code(RID p_shader, const String &p_vertex, const String &p_fragment, const String &p_light, int p_vertex_ofs, int p_fragment_ofs, int p_light_ofs) = 0;
	virtual String shader_get_fragment_code(RID p_shader) = 0;
	virtual String shader_get_vertex_code(RID p_shader) = 0;
	virtual String shader_get_light_code(RID p_shader) = 0;
	virtual void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) = 0;
	virtual void shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) = 0;
	virtual RID shader_get_default_texture_param(RID p_shader, const StringName &p_name) = 0;
	/// the default value of the uniform in the compiled code; empty when the shader has no such uniform.
	virtual Variant shader_get_default_param(RID p_shader, const StringName &p_name) = 0;

	// ---- material (13 operations) ----
	virtual RID material_create() = 0;
	virtual void material_set_shader(RID p_material, RID p_shader) = 0;
	virtual RID material_get_shader(RID p_material) = 0;
	virtual void material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) = 0;
	virtual Variant material_get_param(RID p_material, const StringName &p_param) = 0;
	virtual void material_set_flag(RID p_material, VisualServer::MaterialFlag p_flag, bool p_enabled) = 0;
	virtual bool material_get_flag(RID p_material, VisualServer::MaterialFlag p_flag) = 0;
	virtual void material_set_depth_draw_mode(RID p_material, VisualServer::MaterialDepthDrawMode p_mode) = 0;
	virtual VisualServer::MaterialDepthDrawMode material_get_depth_draw_mode(RID p_material) = 0;
	virtual void material_set_blend_mode(RID p_material, VisualServer::MaterialBlendMode p_mode) = 0;
	virtual VisualServer::MaterialBlendMode material_get_blend_mode(RID p_material) = 0;
	virtual void material_set_line_width(RID p_material, float p_line_width) = 0;
	virtual float material_get_line_width(RID p_material) = 0;

	// ---- fixed material (15 operations) ----
	// Implemented by the base on top of the back end's materials and shaders;
	// switches take effect at the next _update_fixed_materials, values at once.
	// The server's fixed_material_set_param/get_param forward to the
	// _parameter pair.
	virtual RID fixed_material_create();
	virtual void fixed_material_set_flag(RID p_material, VisualServer::FixedMaterialFlags p_flag, bool p_enabled);
	virtual bool fixed_material_get_flag(RID p_material, VisualServer::FixedMaterialFlags p_flag);
	virtual void fixed_material_set_parameter(RID p_material, VisualServer::FixedMaterialParam p_parameter, const Variant &p_value);
	virtual Variant fixed_material_get_parameter(RID p_material, VisualServer::FixedMaterialParam p_parameter);
	virtual void fixed_material_set_texture(RID p_material, VisualServer::FixedMaterialParam p_parameter, RID p_texture);
	virtual RID fixed_material_get_texture(RID p_material, VisualServer::FixedMaterialParam p_parameter);
	virtual void fixed_material_set_texcoord_mode(RID p_material, VisualServer::FixedMaterialParam p_parameter, VisualServer::FixedMaterialTexCoordMode p_mode);
	virtual VisualServer::FixedMaterialTexCoordMode fixed_material_get_texcoord_mode(RID p_material, VisualServer::FixedMaterialParam p_parameter);
	virtual void fixed_material_set_uv_transform(RID p_material, const Transform &p_transform);
	virtual Transform fixed_material_get_uv_transform(RID p_material);
	virtual void fixed_material_set_light_shader(RID p_material, VisualServer::FixedMaterialLightShader p_shader);
	virtual VisualServer::FixedMaterialLightShader fixed_material_get_light_shader(RID p_material);
	virtual void fixed_material_set_point_size(RID p_material, float p_size);
	virtual float fixed_material_get_point_size(RID p_material);

	// ---- mesh (20 operations) ----
	virtual RID mesh_create() = 0;
	virtual void mesh_add_surface(RID p_mesh, VisualServer::PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alpha_sort) = 0;
	virtual Array mesh_get_surface_arrays(RID p_mesh, int p_surface) = 0;
	virtual Array mesh_get_surface_morph_arrays(RID p_mesh, int p_surface) = 0;
	virtual void mesh_add_custom_surface(RID p_mesh, const Variant &p_dat) = 0;
	virtual void mesh_set_morph_target_count(RID p_mesh, int p_amount) = 0;
	virtual int mesh_get_morph_target_count(RID p_mesh) = 0;
	virtual void mesh_set_morph_target_mode(RID p_mesh, VisualServer::MorphTargetMode p_mode) = 0;
	virtual VisualServer::MorphTargetMode mesh_get_morph_target_mode(RID p_mesh) = 0;
	virtual void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material, bool p_owned) = 0;
	virtual RID mesh_surface_get_material(RID p_mesh, int p_surface) = 0;
	virtual int mesh_surface_get_array_len(RID p_mesh, int p_surface) = 0;
	virtual int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) = 0;
	virtual uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) = 0;
	virtual VisualServer::PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) = 0;
	virtual void mesh_remove_surface(RID p_mesh, int p_surface) = 0;
	virtual int mesh_get_surface_count(RID p_mesh) = 0;
	/// the mesh's bounds in its own space (its custom bounds when set), bent by the skeleton's bones when one is given.
	virtual AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) = 0;
	virtual void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) = 0;
	virtual AABB mesh_get_custom_aabb(RID p_mesh) = 0;

	// ---- multimesh (13 operations) ----
	virtual RID multimesh_create() = 0;
	virtual void multimesh_set_instance_count(RID p_multimesh, int p_count) = 0;
	virtual int multimesh_get_instance_count(RID p_multimesh) = 0;
	virtual void multimesh_set_mesh(RID p_multimesh, RID p_mesh) = 0;
	virtual void multimesh_set_aabb(RID p_multimesh, const AABB &p_aabb) = 0;
	virtual void multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) = 0;
	virtual void multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) = 0;
	virtual RID multimesh_get_mesh(RID p_multimesh) = 0;
	/// the bounds of all instances.
	virtual AABB multimesh_get_aabb(RID p_multimesh) = 0;
	virtual Transform multimesh_instance_get_transform(RID p_multimesh, int p_index) = 0;
	virtual Color multimesh_instance_get_color(RID p_multimesh, int p_index) = 0;
	virtual void multimesh_set_visible_instances(RID p_multimesh, int p_visible) = 0;
	virtual int multimesh_get_visible_instances(RID p_multimesh) = 0;

	// ---- immediate (13 operations) ----
	virtual RID immediate_create() = 0;
	virtual void immediate_begin(RID p_immediate, VisualServer::PrimitiveType p_primitive, RID p_texture) = 0;
	virtual void immediate_vertex(RID p_immediate, const Vector3 &p_vertex) = 0;
	virtual void immediate_normal(RID p_immediate, const Vector3 &p_normal) = 0;
	virtual void immediate_tangent(RID p_immediate, const Plane &p_tangent) = 0;
	virtual void immediate_color(RID p_immediate, const Color &p_color) = 0;
	virtual void immediate_uv(RID p_immediate, const Vector2 &p_uv) = 0;
	virtual void immediate_uv2(RID p_immediate, const Vector2 &p_uv2) = 0;
	virtual void immediate_end(RID p_immediate) = 0;
	virtual void immediate_clear(RID p_immediate) = 0;
	/// the bounds of the recorded vertices.
	virtual AABB immediate_get_aabb(RID p_immediate) = 0;
	virtual void immediate_set_material(RID p_immediate, RID p_material) = 0;
	virtual RID immediate_get_material(RID p_immediate) = 0;

	// ---- particles (38 operations) ----
	virtual RID particles_create() = 0;
	virtual void particles_set_amount(RID p_particles, int p_amount) = 0;
	virtual int particles_get_amount(RID p_particles) = 0;
	virtual void particles_set_emitting(RID p_particles, bool p_emitting) = 0;
	virtual bool particles_is_emitting(RID p_particles) = 0;
	virtual void particles_set_visibility_aabb(RID p_particles, const AABB &p_visibility) = 0;
	virtual AABB particles_get_visibility_aabb(RID p_particles) = 0;
	virtual void particles_set_emission_half_extents(RID p_particles, const Vector3 &p_half_extents) = 0;
	virtual Vector3 particles_get_emission_half_extents(RID p_particles) = 0;
	virtual void particles_set_emission_base_velocity(RID p_particles, const Vector3 &p_base_velocity) = 0;
	virtual Vector3 particles_get_emission_base_velocity(RID p_particles) = 0;
	virtual void particles_set_emission_points(RID p_particles, const DVector<Vector3> &p_points) = 0;
	virtual DVector<Vector3> particles_get_emission_points(RID p_particles) = 0;
	virtual void particles_set_gravity_normal(RID p_particles, const Vector3 &p_normal) = 0;
	virtual Vector3 particles_get_gravity_normal(RID p_particles) = 0;
	virtual void particles_set_variable(RID p_particles, VisualServer::ParticleVariable p_variable, float p_value) = 0;
	virtual float particles_get_variable(RID p_particles, VisualServer::ParticleVariable p_variable) = 0;
	virtual void particles_set_randomness(RID p_particles, VisualServer::ParticleVariable p_variable, float p_randomness) = 0;
	virtual float particles_get_randomness(RID p_particles, VisualServer::ParticleVariable p_variable) = 0;
	virtual void particles_set_color_phase_pos(RID p_particles, int p_phase, float p_pos) = 0;
	virtual float particles_get_color_phase_pos(RID p_particles, int p_phase) = 0;
	virtual void particles_set_color_phases(RID p_particles, int p_phases) = 0;
	virtual int particles_get_color_phases(RID p_particles) = 0;
	virtual void particles_set_color_phase_color(RID p_particles, int p_phase, const Color &p_color) = 0;
	virtual Color particles_get_color_phase_color(RID p_particles, int p_phase) = 0;
	virtual void particles_set_attractors(RID p_particles, int p_attractors) = 0;
	virtual int particles_get_attractors(RID p_particles) = 0;
	virtual void particles_set_attractor_pos(RID p_particles, int p_attractor, const Vector3 &p_pos) = 0;
	virtual Vector3 particles_get_attractor_pos(RID p_particles, int p_attractor) = 0;
	virtual void particles_set_attractor_strength(RID p_particles, int p_attractor, float p_force) = 0;
	virtual float particles_get_attractor_strength(RID p_particles, int p_attractor) = 0;
	virtual void particles_set_material(RID p_particles, RID p_material, bool p_owned) = 0;
	virtual RID particles_get_material(RID p_particles) = 0;
	/// the bounds used for culling the system.
	virtual AABB particles_get_aabb(RID p_particles) = 0;
	virtual void particles_set_height_from_velocity(RID p_particles, bool p_enable) = 0;
	virtual bool particles_has_height_from_velocity(RID p_particles) = 0;
	virtual void particles_set_use_local_coordinates(RID p_particles, bool p_enable) = 0;
	virtual bool particles_is_using_local_coordinates(RID p_particles) = 0;

	// ---- skeleton (5 operations) ----
	virtual RID skeleton_create() = 0;
	virtual void skeleton_resize(RID p_skeleton, int p_bones) = 0;
	virtual int skeleton_get_bone_count(RID p_skeleton) = 0;
	virtual void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) = 0;
	virtual Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) = 0;

	// ---- light (21 operations) ----
	virtual RID light_create(VisualServer::LightType p_type) = 0;
	virtual VisualServer::LightType light_get_type(RID p_light) = 0;
	virtual void light_set_color(RID p_light, VisualServer::LightColor p_type, const Color &p_color) = 0;
	virtual Color light_get_color(RID p_light, VisualServer::LightColor p_type) = 0;
	virtual void light_set_shadow(RID p_light, bool p_enabled) = 0;
	virtual bool light_has_shadow(RID p_light) = 0;
	virtual void light_set_volumetric(RID p_light, bool p_enabled) = 0;
	virtual bool light_is_volumetric(RID p_light) = 0;
	virtual void light_set_projector(RID p_light, RID p_texture) = 0;
	virtual RID light_get_projector(RID p_light) = 0;
	/// what the server's light_set_param forwards to.
	virtual void light_set_var(RID p_light, VisualServer::LightParam p_var, float p_value) = 0;
	/// what the server's light_get_param forwards to.
	virtual float light_get_var(RID p_light, VisualServer::LightParam p_var) = 0;
	virtual void light_set_operator(RID p_light, VisualServer::LightOp p_op) = 0;
	virtual VisualServer::LightOp light_get_operator(RID p_light) = 0;
	virtual void light_omni_set_shadow_mode(RID p_light, VisualServer::LightOmniShadowMode p_mode) = 0;
	virtual VisualServer::LightOmniShadowMode light_omni_get_shadow_mode(RID p_light) = 0;
	virtual void light_directional_set_shadow_mode(RID p_light, VisualServer::LightDirectionalShadowMode p_mode) = 0;
	virtual VisualServer::LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_light) = 0;
	virtual void light_directional_set_shadow_param(RID p_light, VisualServer::LightDirectionalShadowParam p_param, float p_value) = 0;
	virtual float light_directional_get_shadow_param(RID p_light, VisualServer::LightDirectionalShadowParam p_param) = 0;
	/// the light's bounds in its own space, from its type and range.
	virtual AABB light_get_aabb(RID p_light) = 0;

	// ---- light instances, shadows, particle instances (12 operations) ----
	/// per-instance record of a light: transform and shadow-map state.
	virtual RID light_instance_create(RID p_light) = 0;
	/// the instance's world transform.
	virtual void light_instance_set_transform(RID p_light_instance, const Transform &p_transform) = 0;
	/// the kind of shadow map the instance uses (the server asks for the near one).
	virtual ShadowType light_instance_get_shadow_type(RID p_light_instance, bool p_far) = 0;
	/// how many shadow-map passes the instance needs this frame.
	virtual int light_instance_get_shadow_passes(RID p_light_instance) = 0;
	/// projection and light-space transform of one shadow pass, with the depth range of its split.
	virtual void light_instance_set_shadow_transform(RID p_light_instance, int p_index, const CameraMatrix &p_camera, const Transform &p_transform, float p_split_near, float p_split_far) = 0;
	/// size in pixels of one pass's shadow map.
	virtual int light_instance_get_shadow_size(RID p_light_instance, int p_index) = 0;
	/// whether the instance's split shadow maps overlap.
	virtual bool light_instance_get_pssm_shadow_overlap(RID p_light_instance) = 0;
	/// releases every near shadow buffer; once per drawn camera, before any shadow.
	virtual void shadow_clear_near() = 0;
	/// reserves a near shadow buffer for a light instance; false means no shadow is drawn.
	virtual bool shadow_allocate_near(RID p_light) = 0;
	/// reserves a far shadow buffer; nothing calls it.
	virtual bool shadow_allocate_far(RID p_light) = 0;
	/// a placed instance of a particle system.
	virtual RID particles_instance_create(RID p_particles) = 0;
	/// the placed instance's world transform.
	virtual void particles_instance_set_transform(RID p_particles_instance, const Transform &p_transform) = 0;

	// ---- viewport data and render targets (5 operations) ----
	/// per-viewport driver state, passed to begin_scene.
	virtual RID viewport_data_create() = 0;
	/// an off-screen surface a viewport draws into.
	virtual RID render_target_create() = 0;
	/// (re)sizes the surface.
	virtual void render_target_set_size(RID p_render_target, int p_width, int p_height) = 0;
	/// the texture through which the surface's image is sampled.
	virtual RID render_target_get_texture(RID p_render_target) = 0;
	/// whether the surface was drawn in the frame just finished.
	virtual bool render_target_renedered_in_frame(RID p_render_target) = 0;

	// ---- frame, scene and canvas (33 operations) ----
	/// starts a frame; back ends update the fixed materials here.
	virtual void begin_frame() = 0;
	/// the window rectangle following drawing covers.
	virtual void set_viewport(const VisualServer::ViewportRect &p_viewport) = 0;
	/// following drawing goes into the target; an empty RID returns to the window.
	virtual void set_render_target(RID p_render_target, bool p_transparent_bg, bool p_vflip) = 0;
	/// fills the current viewport.
	virtual void clear_viewport(const Color &p_color) = 0;
	/// reads the current viewport back.
	virtual void capture_viewport(Image *r_capture) = 0;
	/// starts a 3D scene.
	virtual void begin_scene(RID p_viewport_data, RID p_env, VisualServer::ScenarioDebugMode p_debug) = 0;
	/// starts gathering the casters of one shadow pass.
	virtual void begin_shadow_map(RID p_light_instance, int p_shadow_pass) = 0;
	/// the camera's world transform and projection.
	virtual void set_camera(const Transform &p_world, const CameraMatrix &p_projection) = 0;
	/// adds a light instance to the current scene.
	virtual void add_light(RID p_light_instance) = 0;
	/// adds a mesh instance to the current scene or shadow pass.
	virtual void add_mesh(const RID &p_mesh, const InstanceData *p_data) = 0;
	/// adds a multimesh instance to the current scene or shadow pass.
	virtual void add_multimesh(const RID &p_multimesh, const InstanceData *p_data) = 0;
	/// adds immediate geometry to the current scene or shadow pass.
	virtual void add_immediate(const RID &p_immediate, const InstanceData *p_data) = 0;
	/// adds a particle instance to the current scene or shadow pass.
	virtual void add_particles(const RID &p_particle_instance, const InstanceData *p_data) = 0;
	/// draws the gathered scene.
	virtual void end_scene() = 0;
	/// draws the gathered shadow pass.
	virtual void end_shadow_map() = 0;
	/// finishes the frame (the OpenGL back end swaps buffers).
	virtual void end_frame() = 0;
	/// pushes pending drawing to the device; nothing to push in the base.
	virtual void flush_frame() {}
	/// the next canvas layers are the background of the viewport's 3D scene.
	virtual void begin_canvas_bg() = 0;
	/// resets the device state for 2D drawing.
	virtual void canvas_begin() = 0;
	/// following 2D drawing overwrites.
	virtual void canvas_disable_blending() = 0;
	/// opacity of following 2D drawing.
	virtual void canvas_set_opacity(float p_opacity) = 0;
	/// blend mode of following 2D drawing.
	virtual void canvas_set_blend_mode(VisualServer::MaterialBlendMode p_mode) = 0;
	/// starts immediate 2D drawing with that canvas transform.
	virtual void canvas_begin_rect(const Matrix32 &p_transform) = 0;
	/// turns a scissor rectangle on or off.
	virtual void canvas_set_clip(bool p_clip, const Rect2 &p_rect) = 0;
	/// ends immediate 2D drawing.
	virtual void canvas_end_rect() = 0;
	/// draws a line.
	virtual void canvas_draw_line(const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width) = 0;
	/// draws a rectangle with CanvasRectFlags; CANVAS_RECT_REGION uses p_source.
	virtual void canvas_draw_rect(const Rect2 &p_rect, int p_flags, const Rect2 &p_source, RID p_texture, const Color &p_modulate) = 0;
	/// draws a nine-patch with margins left, top, right, bottom.
	virtual void canvas_draw_style_box(const Rect2 &p_rect, RID p_texture, const float *p_margin, bool p_draw_center, const Color &p_modulate) = 0;
	/// draws a point, line, triangle or quad from 1 to 4 points.
	virtual void canvas_draw_primitive(const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, float p_width) = 0;
	/// draws indexed (or, without indices, sequential) triangles.
	virtual void canvas_draw_polygon(int p_vertex_count, const int *p_indices, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, const RID &p_texture, bool p_singlecolor) = 0;
	/// canvas transform of following immediate drawing.
	virtual void canvas_set_transform(const Matrix32 &p_transform) = 0;
	/// draws a list of items (linked through next) of one z level, lit by a list of lights (linked through next_ptr).
	virtual void canvas_render_items(CanvasItem *p_item_list, int p_z, const Color &p_modulate, CanvasLight *p_light) = 0;
	/// shows the 2D shadow buffers; nothing calls it.
	virtual void canvas_debug_viewport_shadows(CanvasLight *p_lights_with_shadow) = 0;

	// ---- 2D occluders and shadow buffers (4 operations) ----
	/// a buffer holding the segments of one occluder polygon.
	virtual RID canvas_light_occluder_create() = 0;
	/// replaces the segments: consecutive point pairs.
	virtual void canvas_light_occluder_set_polylines(RID p_occluder, const DVector<Vector2> &p_lines) = 0;
	/// a 2D shadow buffer of that width.
	virtual RID canvas_light_shadow_buffer_create(int p_width) = 0;
	/// renders the matching occluders into the buffer and writes the projection used.
	virtual void canvas_light_shadow_buffer_update(RID p_buffer, const Matrix32 &p_light_xform, int p_light_mask, float p_near, float p_far, CanvasLightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) = 0;

	// ---- environment (9 operations) ----
	virtual RID environment_create() = 0;
	virtual void environment_set_background(RID p_env, VisualServer::EnvironmentBG p_bg) = 0;
	virtual VisualServer::EnvironmentBG environment_get_background(RID p_env) = 0;
	virtual void environment_set_background_param(RID p_env, VisualServer::EnvironmentBGParam p_param, const Variant &p_value) = 0;
	virtual Variant environment_get_background_param(RID p_env, VisualServer::EnvironmentBGParam p_param) = 0;
	virtual void environment_set_enable_fx(RID p_env, VisualServer::EnvironmentFx p_effect, bool p_enabled) = 0;
	virtual bool environment_is_fx_enabled(RID p_env, VisualServer::EnvironmentFx p_effect) = 0;
	virtual void environment_fx_set_param(RID p_env, VisualServer::EnvironmentFxParam p_param, const Variant &p_value) = 0;
	virtual Variant environment_fx_get_param(RID p_env, VisualServer::EnvironmentFxParam p_param) = 0;

	// ---- sampled lights (2 operations) ----
	/// a dual-paraboloid texture of sampled light.
	virtual RID sampled_light_dp_create(int p_width, int p_height) = 0;
	/// uploads width x height colours and keeps the multiplier.
	virtual void sampled_light_dp_update(RID p_sampled_light, const Color *p_data, float p_multiplier) = 0;

	// ---- kind tests (13 operations) ----
	virtual bool is_texture(const RID &p_rid) = 0;
	virtual bool is_material(const RID &p_rid) = 0;
	virtual bool is_mesh(const RID &p_rid) = 0;
	virtual bool is_multimesh(const RID &p_rid) = 0;
	virtual bool is_immediate(const RID &p_rid) = 0;
	virtual bool is_particles(const RID &p_rid) = 0;
	virtual bool is_light(const RID &p_rid) = 0;
	virtual bool is_light_instance(const RID &p_rid) = 0;
	virtual bool is_particles_instance(const RID &p_rid) = 0;
	virtual bool is_skeleton(const RID &p_rid) = 0;
	virtual bool is_environment(const RID &p_rid) = 0;
	virtual bool is_shader(const RID &p_rid) = 0;
	virtual bool is_canvas_light_occluder(const RID &p_rid) = 0;

	// ---- remaining (7 operations) ----
	/// releases the record of any kind the RID names.
	virtual void free(const RID &p_rid) = 0;
	/// creates the device state; the first call the server makes.
	virtual void init() = 0;
	/// releases the device state; the last call the server makes.
	virtual void finish() = 0;
	/// asked after every end_frame; true forces a next frame.
	virtual bool needs_to_draw_next_frame() = 0;
	/// restores lost GPU memory; the base has nothing to restore.
	virtual void reload_vram() {}
	/// answers VisualServer::has_feature.
	virtual bool has_feature(VisualServer::Features p_feature) = 0;
	/// answers VisualServer::get_render_info.
	virtual int get_render_info(VisualServer::RenderInfo p_info) = 0;


	Rasterizer();
	virtual ~Rasterizer();
};

// The record definitions need the class above to be complete.
#include "servers/visual/rasterizer_canvas_item.h"
#include "servers/visual/rasterizer_canvas_records.h"
#include "servers/visual/rasterizer_scene_records.h"

#endif // VARLO_SERVERS_VISUAL_RASTERIZER_H
