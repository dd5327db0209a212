/*************************************************************************/
/*  visual_server_ops.h                                                  */
/*************************************************************************/
// The operations of the VisualServer interface, one line each, in slot
// order: the one list the interface and its copies are made from. The list
// of copies, generated and by hand, is at the top of servers/visual_server.h.
//
//   VS_OP(kind, return type, name, (parameters), (arguments))
//   VS_BUILTIN(return type, name, (parameters), (arguments))
//
// Parameters are written as declared, except that a default argument is
// VS_DEFAULT(value): "= value" unless the includer defines VS_DEFAULT empty
// (an out-of-line definition may not repeat it). The arguments are the
// parameters' names, for passing the call on.
//
// The kind says what the copies need to know about a call:
//   CMD             no result: the render-thread wrapper queues it and
//                   returns at once
//   GET             returns a result: the wrapper waits for it
//   FILL            no result but an out-parameter: the wrapper waits until
//                   it has run
//   NEW             returns a newly made RID (and waits); the test double
//                   records the RID as the call's result
//   NEW_POOLED      as NEW, but off the server thread the wrapper hands out
//                   an RID from its pool (by hand, visual_server_wrap_mt.cpp)
//   FRAME           draw, flush, init, finish: the wrapper runs them its own
//                   way (by hand, visual_server_wrap_mt.cpp)
//   GET_ANY_THREAD  as GET, but the wrapper asks the wrapped server directly
//                   from any thread (by hand, visual_server_wrap_mt.cpp)
// VS_BUILTIN lines are routines VisualServer implements once on top of the
// other operations (visual_server.cpp, visual_server_builtin.cpp); they stay
// virtual, but no copy overrides them, and an includer that does not define
// VS_BUILTIN skips them.
//
// No include guard: each copy includes the list once with its own VS_OP
// (and VS_BUILTIN, VS_DEFAULT); the list undefines them at its end.

#ifndef VS_OP
#error "define VS_OP(kind, ret, name, params, args) before including the visual server's list of operations"
#endif
#ifndef VS_BUILTIN
#define VS_BUILTIN(m_ret, m_name, m_params, m_args)
#endif
#ifndef VS_DEFAULT
#define VS_DEFAULT(m_value) = m_value
#endif

// -------------------------------------------------------------------
// Mipmap policy: answered from this object's own field, never passed on
// -------------------------------------------------------------------
VS_BUILTIN(void, set_mipmap_policy, (MipMapPolicy p_policy), (p_policy))
VS_BUILTIN(MipMapPolicy, get_mipmap_policy, (), ())

// -------------------------------------------------------------------
// Texture (neutral results: 0, FORMAT_GRAYSCALE, empty Image)
// -------------------------------------------------------------------
VS_OP(NEW_POOLED, RID, texture_create, (), ())
/// Sets size, format and flags and marks the texture active, without data.
VS_OP(CMD, void, texture_allocate, (RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags), (p_texture, p_width, p_height, p_format, p_flags))
VS_OP(CMD, void, texture_set_data, (RID p_texture, const Image &p_image, CubeMapSide p_cube_side), (p_texture, p_image, p_cube_side))
VS_OP(GET, Image, texture_get_data, (RID p_texture, CubeMapSide p_cube_side), (p_texture, p_cube_side))
/// A cube map keeps TEXTURE_FLAG_CUBEMAP whatever p_flags says.
VS_OP(CMD, void, texture_set_flags, (RID p_texture, uint32_t p_flags), (p_texture, p_flags))
VS_OP(GET, uint32_t, texture_get_flags, (RID p_texture), (p_texture))
VS_OP(GET, Image::Format, texture_get_format, (RID p_texture), (p_texture))
VS_OP(GET, uint32_t, texture_get_width, (RID p_texture), (p_texture))
VS_OP(GET, uint32_t, texture_get_height, (RID p_texture), (p_texture))
/// Each value in 1..16384; refused on a render target.
VS_OP(CMD, void, texture_set_size_override, (RID p_texture, int p_width, int p_height), (p_texture, p_width, p_height))
VS_OP(GET, bool, texture_can_stream, (RID p_texture), (p_texture))
/// p_owner's method p_function gets the texture's RID when its data must
/// be supplied again; owner 0 and an empty name remove the hook.
VS_OP(CMD, void, texture_set_reload_hook, (RID p_texture, ObjectID p_owner, const StringName &p_function), (p_texture, p_owner, p_function))

// -------------------------------------------------------------------
// Shader
// -------------------------------------------------------------------
VS_OP(NEW, RID, shader_create, (ShaderMode p_mode VS_DEFAULT(SHADER_MATERIAL)), (p_mode))
VS_OP(CMD, void, shader_set_mode, (RID p_shader, ShaderMode p_mode), (p_shader, p_mode))
VS_OP(GET, ShaderMode, shader_get_mode, (RID p_shader), (p_shader))
/// Stores the three parts and the line each starts at in its source.
VS_OP(CMD, void, shader_set_code, (RID p_shader, const String &p_vertex, const String &p_fragment, const String &p_light, int p_vertex_ofs, int p_fragment_ofs, int p_light_ofs), (p_shader, p_vertex, p_fragment, p_light, p_vertex_ofs, p_fragment_ofs, p_light_ofs))
VS_OP(GET, String, shader_get_fragment_code, (RID p_shader), (p_shader))
VS_OP(GET, String, shader_get_vertex_code, (RID p_shader), (p_shader))
VS_OP(GET, String, shader_get_light_code, (RID p_shader), (p_shader))
/// Appends one entry per uniform, in declaration order.
VS_OP(FILL, void, shader_get_param_list, (RID p_shader, List<PropertyInfo> *p_param_list), (p_shader, p_param_list))
VS_OP(CMD, void, shader_set_default_texture_param, (RID p_shader, const StringName &p_name, RID p_texture), (p_shader, p_name, p_texture))
VS_OP(GET, RID, shader_get_default_texture_param, (RID p_shader, const StringName &p_name), (p_shader, p_name))

// -------------------------------------------------------------------
// Material
// -------------------------------------------------------------------
VS_OP(NEW, RID, material_create, (), ())
VS_OP(CMD, void, material_set_shader, (RID p_material, RID p_shader), (p_material, p_shader))
VS_OP(GET, RID, material_get_shader, (RID p_material), (p_material))
/// An empty Variant removes the stored value; an RID value is a texture.
VS_OP(CMD, void, material_set_param, (RID p_material, const StringName &p_param, const Variant &p_value), (p_material, p_param, p_value))
VS_OP(GET, Variant, material_get_param, (RID p_material, const StringName &p_param), (p_material, p_param))
VS_OP(CMD, void, material_set_flag, (RID p_material, MaterialFlag p_flag, bool p_enabled), (p_material, p_flag, p_enabled))
VS_OP(GET, bool, material_get_flag, (RID p_material, MaterialFlag p_flag), (p_material, p_flag))
VS_OP(CMD, void, material_set_depth_draw_mode, (RID p_material, MaterialDepthDrawMode p_mode), (p_material, p_mode))
VS_OP(GET, MaterialDepthDrawMode, material_get_depth_draw_mode, (RID p_material), (p_material))
VS_OP(CMD, void, material_set_blend_mode, (RID p_material, MaterialBlendMode p_mode), (p_material, p_mode))
VS_OP(GET, MaterialBlendMode, material_get_blend_mode, (RID p_material), (p_material))
VS_OP(CMD, void, material_set_line_width, (RID p_material, float p_line_width), (p_material, p_line_width))
VS_OP(GET, float, material_get_line_width, (RID p_material), (p_material))

// -------------------------------------------------------------------
// Fixed material (its RID is also a material RID)
// -------------------------------------------------------------------
VS_OP(NEW, RID, fixed_material_create, (), ())
VS_OP(CMD, void, fixed_material_set_flag, (RID p_material, FixedMaterialFlags p_flag, bool p_enabled), (p_material, p_flag, p_enabled))
VS_OP(GET, bool, fixed_material_get_flag, (RID p_material, FixedMaterialFlags p_flag), (p_material, p_flag))
/// DIFFUSE, SPECULAR and EMISSION take a Color, the others a number.
VS_OP(CMD, void, fixed_material_set_param, (RID p_material, FixedMaterialParam p_parameter, const Variant &p_value), (p_material, p_parameter, p_value))
VS_OP(GET, Variant, fixed_material_get_param, (RID p_material, FixedMaterialParam p_parameter), (p_material, p_parameter))
VS_OP(CMD, void, fixed_material_set_texture, (RID p_material, FixedMaterialParam p_parameter, RID p_texture), (p_material, p_parameter, p_texture))
VS_OP(GET, RID, fixed_material_get_texture, (RID p_material, FixedMaterialParam p_parameter), (p_material, p_parameter))
VS_OP(CMD, void, fixed_material_set_light_shader, (RID p_material, FixedMaterialLightShader p_shader), (p_material, p_shader))
VS_OP(GET, FixedMaterialLightShader, fixed_material_get_light_shader, (RID p_material), (p_material))
VS_OP(CMD, void, fixed_material_set_texcoord_mode, (RID p_material, FixedMaterialParam p_parameter, FixedMaterialTexCoordMode p_mode), (p_material, p_parameter, p_mode))
VS_OP(GET, FixedMaterialTexCoordMode, fixed_material_get_texcoord_mode, (RID p_material, FixedMaterialParam p_parameter), (p_material, p_parameter))
VS_OP(CMD, void, fixed_material_set_uv_transform, (RID p_material, const Transform &p_transform), (p_material, p_transform))
VS_OP(GET, Transform, fixed_material_get_uv_transform, (RID p_material), (p_material))
VS_OP(CMD, void, fixed_material_set_point_size, (RID p_material, float p_size), (p_material, p_size))
VS_OP(GET, float, fixed_material_get_point_size, (RID p_material), (p_material))

// -------------------------------------------------------------------
// Mesh (surface and counts: -1 on a bad mesh or index)
// -------------------------------------------------------------------
VS_OP(NEW_POOLED, RID, mesh_create, (), ())
/// Appends a surface from ARRAY_MAX arrays and one morph Array per morph
/// target; on any failed check nothing is added.
VS_OP(CMD, void, mesh_add_surface, (RID p_mesh, PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alpha_sort), (p_mesh, p_primitive, p_arrays, p_blend_shapes, p_alpha_sort))
VS_OP(GET, Array, mesh_get_surface_arrays, (RID p_mesh, int p_surface), (p_mesh, p_surface))
VS_OP(GET, Array, mesh_get_surface_morph_arrays, (RID p_mesh, int p_surface), (p_mesh, p_surface))
/// Does nothing.
VS_OP(CMD, void, mesh_add_custom_surface, (RID p_mesh, const Variant &p_dat), (p_mesh, p_dat))
/// Allowed only while the mesh has no surfaces.
VS_OP(CMD, void, mesh_set_morph_target_count, (RID p_mesh, int p_amount), (p_mesh, p_amount))
VS_OP(GET, int, mesh_get_morph_target_count, (RID p_mesh), (p_mesh))
VS_OP(CMD, void, mesh_set_morph_target_mode, (RID p_mesh, MorphTargetMode p_mode), (p_mesh, p_mode))
VS_OP(GET, MorphTargetMode, mesh_get_morph_target_mode, (RID p_mesh), (p_mesh))
/// An owned material that is replaced is freed by the server.
VS_OP(CMD, void, mesh_surface_set_material, (RID p_mesh, int p_surface, RID p_material, bool p_owned VS_DEFAULT(false)), (p_mesh, p_surface, p_material, p_owned))
VS_OP(GET, RID, mesh_surface_get_material, (RID p_mesh, int p_surface), (p_mesh, p_surface))
VS_OP(GET, int, mesh_surface_get_array_len, (RID p_mesh, int p_surface), (p_mesh, p_surface))
/// 0 for a surface without an index array.
VS_OP(GET, int, mesh_surface_get_array_index_len, (RID p_mesh, int p_surface), (p_mesh, p_surface))
VS_OP(GET, uint32_t, mesh_surface_get_format, (RID p_mesh, int p_surface), (p_mesh, p_surface))
VS_OP(GET, PrimitiveType, mesh_surface_get_primitive_type, (RID p_mesh, int p_surface), (p_mesh, p_surface))
VS_OP(CMD, void, mesh_remove_surface, (RID p_mesh, int p_surface), (p_mesh, p_surface))
VS_OP(GET, int, mesh_get_surface_count, (RID p_mesh), (p_mesh))
/// The all-zero box returns to bounds computed from the surfaces.
VS_OP(CMD, void, mesh_set_custom_aabb, (RID p_mesh, const AABB &p_aabb), (p_mesh, p_aabb))
VS_OP(GET, AABB, mesh_get_custom_aabb, (RID p_mesh), (p_mesh))

// -------------------------------------------------------------------
// Multimesh
// -------------------------------------------------------------------
VS_OP(NEW, RID, multimesh_create, (), ())
VS_OP(CMD, void, multimesh_set_instance_count, (RID p_multimesh, int p_count), (p_multimesh, p_count))
VS_OP(GET, int, multimesh_get_instance_count, (RID p_multimesh), (p_multimesh))
VS_OP(CMD, void, multimesh_set_mesh, (RID p_multimesh, RID p_mesh), (p_multimesh, p_mesh))
/// The multimesh's bounds for culling; never derived from the instances.
VS_OP(CMD, void, multimesh_set_aabb, (RID p_multimesh, const AABB &p_aabb), (p_multimesh, p_aabb))
VS_OP(CMD, void, multimesh_instance_set_transform, (RID p_multimesh, int p_index, const Transform &p_transform), (p_multimesh, p_index, p_transform))
/// Kept with 8 bits per channel.
VS_OP(CMD, void, multimesh_instance_set_color, (RID p_multimesh, int p_index, const Color &p_color), (p_multimesh, p_index, p_color))
VS_OP(GET, RID, multimesh_get_mesh, (RID p_multimesh), (p_multimesh))
/// The box set; the second argument has no effect.
VS_OP(GET, AABB, multimesh_get_aabb, (RID p_multimesh, const AABB &p_aabb), (p_multimesh, p_aabb))
VS_OP(GET, Transform, multimesh_instance_get_transform, (RID p_multimesh, int p_index), (p_multimesh, p_index))
VS_OP(GET, Color, multimesh_instance_get_color, (RID p_multimesh, int p_index), (p_multimesh, p_index))
/// -1: all.
VS_OP(CMD, void, multimesh_set_visible_instances, (RID p_multimesh, int p_visible), (p_multimesh, p_visible))
VS_OP(GET, int, multimesh_get_visible_instances, (RID p_multimesh), (p_multimesh))

// -------------------------------------------------------------------
// Immediate geometry: chunks between begin and end
// -------------------------------------------------------------------
VS_OP(NEW, RID, immediate_create, (), ())
VS_OP(CMD, void, immediate_begin, (RID p_immediate, PrimitiveType p_primitive, RID p_texture), (p_immediate, p_primitive, p_texture))
VS_OP(CMD, void, immediate_vertex, (RID p_immediate, const Vector3 &p_vertex), (p_immediate, p_vertex))
VS_OP(CMD, void, immediate_normal, (RID p_immediate, const Vector3 &p_normal), (p_immediate, p_normal))
/// Normal part: tangent vector; distance part: binormal sign.
VS_OP(CMD, void, immediate_tangent, (RID p_immediate, const Plane &p_tangent), (p_immediate, p_tangent))
VS_OP(CMD, void, immediate_color, (RID p_immediate, const Color &p_color), (p_immediate, p_color))
VS_OP(CMD, void, immediate_uv, (RID p_immediate, const Vector2 &p_uv), (p_immediate, p_uv))
VS_OP(CMD, void, immediate_uv2, (RID p_immediate, const Vector2 &p_uv2), (p_immediate, p_uv2))
VS_OP(CMD, void, immediate_end, (RID p_immediate), (p_immediate))
VS_OP(CMD, void, immediate_clear, (RID p_immediate), (p_immediate))
VS_OP(CMD, void, immediate_set_material, (RID p_immediate, RID p_material), (p_immediate, p_material))
VS_OP(GET, RID, immediate_get_material, (RID p_immediate), (p_immediate))

// -------------------------------------------------------------------
// Particles
// -------------------------------------------------------------------
VS_OP(NEW, RID, particles_create, (), ())
VS_OP(CMD, void, particles_set_amount, (RID p_particles, int p_amount), (p_particles, p_amount))
VS_OP(GET, int, particles_get_amount, (RID p_particles), (p_particles))
VS_OP(CMD, void, particles_set_emitting, (RID p_particles, bool p_emitting), (p_particles, p_emitting))
VS_OP(GET, bool, particles_is_emitting, (RID p_particles), (p_particles))
VS_OP(CMD, void, particles_set_visibility_aabb, (RID p_particles, const AABB &p_visibility), (p_particles, p_visibility))
VS_OP(GET, AABB, particles_get_visibility_aabb, (RID p_particles), (p_particles))
VS_OP(CMD, void, particles_set_emission_half_extents, (RID p_particles, const Vector3 &p_half_extents), (p_particles, p_half_extents))
VS_OP(GET, Vector3, particles_get_emission_half_extents, (RID p_particles), (p_particles))
VS_OP(CMD, void, particles_set_emission_base_velocity, (RID p_particles, const Vector3 &p_base_velocity), (p_particles, p_base_velocity))
VS_OP(GET, Vector3, particles_get_emission_base_velocity, (RID p_particles), (p_particles))
/// An empty list returns to the emission box.
VS_OP(CMD, void, particles_set_emission_points, (RID p_particles, const DVector<Vector3> &p_points), (p_particles, p_points))
VS_OP(GET, DVector<Vector3>, particles_get_emission_points, (RID p_particles), (p_particles))
VS_OP(CMD, void, particles_set_gravity_normal, (RID p_particles, const Vector3 &p_normal), (p_particles, p_normal))
VS_OP(GET, Vector3, particles_get_gravity_normal, (RID p_particles), (p_particles))
VS_OP(CMD, void, particles_set_variable, (RID p_particles, ParticleVariable p_variable, float p_value), (p_particles, p_variable, p_value))
VS_OP(GET, float, particles_get_variable, (RID p_particles, ParticleVariable p_variable), (p_particles, p_variable))
VS_OP(CMD, void, particles_set_randomness, (RID p_particles, ParticleVariable p_variable, float p_randomness), (p_particles, p_variable, p_randomness))
VS_OP(GET, float, particles_get_randomness, (RID p_particles, ParticleVariable p_variable), (p_particles, p_variable))
VS_OP(CMD, void, particles_set_color_phases, (RID p_particles, int p_phases), (p_particles, p_phases))
VS_OP(GET, int, particles_get_color_phases, (RID p_particles), (p_particles))
VS_OP(CMD, void, particles_set_color_phase_pos, (RID p_particles, int p_phase, float p_pos), (p_particles, p_phase, p_pos))
VS_OP(GET, float, particles_get_color_phase_pos, (RID p_particles, int p_phase), (p_particles, p_phase))
VS_OP(CMD, void, particles_set_color_phase_color, (RID p_particles, int p_phase, const Color &p_color), (p_particles, p_phase, p_color))
VS_OP(GET, Color, particles_get_color_phase_color, (RID p_particles, int p_phase), (p_particles, p_phase))
VS_OP(CMD, void, particles_set_attractors, (RID p_particles, int p_attractors), (p_particles, p_attractors))
VS_OP(GET, int, particles_get_attractors, (RID p_particles), (p_particles))
VS_OP(CMD, void, particles_set_attractor_pos, (RID p_particles, int p_attractor, const Vector3 &p_pos), (p_particles, p_attractor, p_pos))
VS_OP(GET, Vector3, particles_get_attractor_pos, (RID p_particles, int p_attractor), (p_particles, p_attractor))
VS_OP(CMD, void, particles_set_attractor_strength, (RID p_particles, int p_attractor, float p_force), (p_particles, p_attractor, p_force))
VS_OP(GET, float, particles_get_attractor_strength, (RID p_particles, int p_attractor), (p_particles, p_attractor))
VS_OP(CMD, void, particles_set_material, (RID p_particles, RID p_material, bool p_owned VS_DEFAULT(false)), (p_particles, p_material, p_owned))
VS_OP(GET, RID, particles_get_material, (RID p_particles), (p_particles))
VS_OP(CMD, void, particles_set_height_from_velocity, (RID p_particles, bool p_enable), (p_particles, p_enable))
VS_OP(GET, bool, particles_has_height_from_velocity, (RID p_particles), (p_particles))
VS_OP(CMD, void, particles_set_use_local_coordinates, (RID p_particles, bool p_enable), (p_particles, p_enable))
VS_OP(GET, bool, particles_is_using_local_coordinates, (RID p_particles), (p_particles))

// -------------------------------------------------------------------
// Light
// -------------------------------------------------------------------
VS_OP(NEW, RID, light_create, (LightType p_type), (p_type))
VS_OP(GET, LightType, light_get_type, (RID p_light), (p_light))
VS_OP(CMD, void, light_set_color, (RID p_light, LightColor p_type, const Color &p_color), (p_light, p_type, p_color))
VS_OP(GET, Color, light_get_color, (RID p_light, LightColor p_type), (p_light, p_type))
VS_OP(CMD, void, light_set_shadow, (RID p_light, bool p_enabled), (p_light, p_enabled))
VS_OP(GET, bool, light_has_shadow, (RID p_light), (p_light))
VS_OP(CMD, void, light_set_volumetric, (RID p_light, bool p_enabled), (p_light, p_enabled))
VS_OP(GET, bool, light_is_volumetric, (RID p_light), (p_light))
VS_OP(CMD, void, light_set_projector, (RID p_light, RID p_texture), (p_light, p_texture))
VS_OP(GET, RID, light_get_projector, (RID p_light), (p_light))
VS_OP(CMD, void, light_set_param, (RID p_light, LightParam p_var, float p_value), (p_light, p_var, p_value))
VS_OP(GET, float, light_get_param, (RID p_light, LightParam p_var), (p_light, p_var))
VS_OP(CMD, void, light_set_operator, (RID p_light, LightOp p_op), (p_light, p_op))
VS_OP(GET, LightOp, light_get_operator, (RID p_light), (p_light))
VS_OP(CMD, void, light_omni_set_shadow_mode, (RID p_light, LightOmniShadowMode p_mode), (p_light, p_mode))
VS_OP(GET, LightOmniShadowMode, light_omni_get_shadow_mode, (RID p_light), (p_light))
VS_OP(CMD, void, light_directional_set_shadow_mode, (RID p_light, LightDirectionalShadowMode p_mode), (p_light, p_mode))
VS_OP(GET, LightDirectionalShadowMode, light_directional_get_shadow_mode, (RID p_light), (p_light))
VS_OP(CMD, void, light_directional_set_shadow_param, (RID p_light, LightDirectionalShadowParam p_param, float p_value), (p_light, p_param, p_value))
VS_OP(GET, float, light_directional_get_shadow_param, (RID p_light, LightDirectionalShadowParam p_param), (p_light, p_param))

// -------------------------------------------------------------------
// Skeleton
// -------------------------------------------------------------------
VS_OP(NEW, RID, skeleton_create, (), ())
/// Remaining bones keep their transforms; new ones hold the identity.
VS_OP(CMD, void, skeleton_resize, (RID p_skeleton, int p_bones), (p_skeleton, p_bones))
VS_OP(GET, int, skeleton_get_bone_count, (RID p_skeleton), (p_skeleton))
VS_OP(CMD, void, skeleton_bone_set_transform, (RID p_skeleton, int p_bone, const Transform &p_transform), (p_skeleton, p_bone, p_transform))
VS_OP(GET, Transform, skeleton_bone_get_transform, (RID p_skeleton, int p_bone), (p_skeleton, p_bone))

// -------------------------------------------------------------------
// Room
// -------------------------------------------------------------------
VS_OP(NEW, RID, room_create, (), ())
VS_OP(CMD, void, room_set_bounds, (RID p_room, const BSP_Tree &p_bounds), (p_room, p_bounds))
VS_OP(GET, BSP_Tree, room_get_bounds, (RID p_room), (p_room))

// -------------------------------------------------------------------
// Portal
// -------------------------------------------------------------------
VS_OP(NEW, RID, portal_create, (), ())
VS_OP(CMD, void, portal_set_shape, (RID p_portal, const Vector<Vector2> &p_shape), (p_portal, p_shape))
VS_OP(GET, Vector<Vector2>, portal_get_shape, (RID p_portal), (p_portal))
VS_OP(CMD, void, portal_set_enabled, (RID p_portal, bool p_enabled), (p_portal, p_enabled))
VS_OP(GET, bool, portal_is_enabled, (RID p_portal), (p_portal))
/// 0: never disabled by distance.
VS_OP(CMD, void, portal_set_disable_distance, (RID p_portal, float p_distance), (p_portal, p_distance))
VS_OP(GET, float, portal_get_disable_distance, (RID p_portal), (p_portal))
VS_OP(CMD, void, portal_set_disabled_color, (RID p_portal, const Color &p_color), (p_portal, p_color))
VS_OP(GET, Color, portal_get_disabled_color, (RID p_portal), (p_portal))
VS_OP(CMD, void, portal_set_connect_range, (RID p_portal, float p_range), (p_portal, p_range))
VS_OP(GET, float, portal_get_connect_range, (RID p_portal), (p_portal))

// -------------------------------------------------------------------
// Baked light
// -------------------------------------------------------------------
VS_OP(NEW, RID, baked_light_create, (), ())
VS_OP(CMD, void, baked_light_set_mode, (RID p_baked_light, BakedLightMode p_mode), (p_baked_light, p_mode))
VS_OP(GET, BakedLightMode, baked_light_get_mode, (RID p_baked_light), (p_baked_light))
/// The whole array is also the octree texture's RGBA pixels; its header
/// gives the sizes. An empty array frees the octree texture.
VS_OP(CMD, void, baked_light_set_octree, (RID p_baked_light, DVector<uint8_t> p_octree), (p_baked_light, p_octree))
VS_OP(GET, DVector<uint8_t>, baked_light_get_octree, (RID p_baked_light), (p_baked_light))
VS_OP(CMD, void, baked_light_set_light, (RID p_baked_light, DVector<uint8_t> p_light), (p_baked_light, p_light))
VS_OP(GET, DVector<uint8_t>, baked_light_get_light, (RID p_baked_light), (p_baked_light))
VS_OP(CMD, void, baked_light_set_sampler_octree, (RID p_baked_light, const DVector<int> &p_sampler), (p_baked_light, p_sampler))
VS_OP(GET, DVector<int>, baked_light_get_sampler_octree, (RID p_baked_light), (p_baked_light))
VS_OP(CMD, void, baked_light_set_lightmap_multiplier, (RID p_baked_light, float p_multiplier), (p_baked_light, p_multiplier))
VS_OP(GET, float, baked_light_get_lightmap_multiplier, (RID p_baked_light), (p_baked_light))
/// Replaces an earlier entry of the same index.
VS_OP(CMD, void, baked_light_add_lightmap, (RID p_baked_light, RID p_texture, int p_id), (p_baked_light, p_texture, p_id))
VS_OP(CMD, void, baked_light_clear_lightmaps, (RID p_baked_light), (p_baked_light))

// -------------------------------------------------------------------
// Baked-light sampler
// -------------------------------------------------------------------
VS_OP(NEW, RID, baked_light_sampler_create, (), ())
VS_OP(CMD, void, baked_light_sampler_set_param, (RID p_baked_light_sampler, BakedLightSamplerParam p_param, float p_value), (p_baked_light_sampler, p_param, p_value))
VS_OP(GET, float, baked_light_sampler_get_param, (RID p_baked_light_sampler, BakedLightSamplerParam p_param), (p_baked_light_sampler, p_param))
/// Must lie in 4..64.
VS_OP(CMD, void, baked_light_sampler_set_resolution, (RID p_baked_light_sampler, int p_resolution), (p_baked_light_sampler, p_resolution))
VS_OP(GET, int, baked_light_sampler_get_resolution, (RID p_baked_light_sampler), (p_baked_light_sampler))

// -------------------------------------------------------------------
// Camera
// -------------------------------------------------------------------
VS_OP(NEW, RID, camera_create, (), ())
VS_OP(CMD, void, camera_set_perspective, (RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far), (p_camera, p_fovy_degrees, p_z_near, p_z_far))
VS_OP(CMD, void, camera_set_orthogonal, (RID p_camera, float p_size, float p_z_near, float p_z_far), (p_camera, p_size, p_z_near, p_z_far))
/// Stored orthonormalized.
VS_OP(CMD, void, camera_set_transform, (RID p_camera, const Transform &p_transform), (p_camera, p_transform))
VS_OP(CMD, void, camera_set_visible_layers, (RID p_camera, uint32_t p_layers), (p_camera, p_layers))
VS_OP(GET, uint32_t, camera_get_visible_layers, (RID p_camera), (p_camera))
VS_OP(CMD, void, camera_set_environment, (RID p_camera, RID p_env), (p_camera, p_env))
VS_OP(GET, RID, camera_get_environment, (RID p_camera), (p_camera))
/// The field of view (or size) applies to the width instead of the height.
VS_OP(CMD, void, camera_set_use_vertical_aspect, (RID p_camera, bool p_enable), (p_camera, p_enable))
/// The second argument has no effect.
VS_OP(GET, bool, camera_is_using_vertical_aspect, (RID p_camera, bool p_enable), (p_camera, p_enable))

// -------------------------------------------------------------------
// Viewport
// -------------------------------------------------------------------
VS_OP(NEW, RID, viewport_create, (), ())
VS_OP(CMD, void, viewport_attach_to_screen, (RID p_viewport, int p_screen), (p_viewport, p_screen))
VS_OP(CMD, void, viewport_detach, (RID p_viewport), (p_viewport))
/// An empty rectangle turns the copy onto the screen off.
VS_OP(CMD, void, viewport_set_render_target_to_screen_rect, (RID p_viewport, const Rect2 &p_rect), (p_viewport, p_rect))
VS_OP(CMD, void, viewport_set_as_render_target, (RID p_viewport, bool p_enable), (p_viewport, p_enable))
VS_OP(CMD, void, viewport_set_render_target_update_mode, (RID p_viewport, RenderTargetUpdateMode p_mode), (p_viewport, p_mode))
VS_OP(GET, RenderTargetUpdateMode, viewport_get_render_target_update_mode, (RID p_viewport), (p_viewport))
VS_OP(GET, RID, viewport_get_render_target_texture, (RID p_viewport), (p_viewport))
VS_OP(CMD, void, viewport_set_render_target_vflip, (RID p_viewport, bool p_enable), (p_viewport, p_enable))
VS_OP(GET, bool, viewport_get_render_target_vflip, (RID p_viewport), (p_viewport))
VS_OP(CMD, void, viewport_set_render_target_clear_on_new_frame, (RID p_viewport, bool p_enable), (p_viewport, p_enable))
VS_OP(GET, bool, viewport_get_render_target_clear_on_new_frame, (RID p_viewport), (p_viewport))
/// Requests one clear before the next drawing.
VS_OP(CMD, void, viewport_render_target_clear, (RID p_viewport), (p_viewport))
VS_OP(CMD, void, viewport_queue_screen_capture, (RID p_viewport), (p_viewport))
/// Hands the captured image over once.
VS_OP(GET, Image, viewport_get_screen_capture, (RID p_viewport), (p_viewport))
VS_OP(CMD, void, viewport_set_rect, (RID p_viewport, const ViewportRect &p_rect), (p_viewport, p_rect))
VS_OP(GET, ViewportRect, viewport_get_rect, (RID p_viewport), (p_viewport))
VS_OP(CMD, void, viewport_set_hide_scenario, (RID p_viewport, bool p_hide), (p_viewport, p_hide))
VS_OP(CMD, void, viewport_set_hide_canvas, (RID p_viewport, bool p_hide), (p_viewport, p_hide))
VS_OP(CMD, void, viewport_set_disable_environment, (RID p_viewport, bool p_disable), (p_viewport, p_disable))
/// An empty RID detaches the camera.
VS_OP(CMD, void, viewport_attach_camera, (RID p_viewport, RID p_camera VS_DEFAULT(RID())), (p_viewport, p_camera))
VS_OP(CMD, void, viewport_set_scenario, (RID p_viewport, RID p_scenario), (p_viewport, p_scenario))
VS_OP(GET, RID, viewport_get_attached_camera, (RID p_viewport), (p_viewport))
VS_OP(GET, RID, viewport_get_scenario, (RID p_viewport), (p_viewport))
VS_OP(CMD, void, viewport_attach_canvas, (RID p_viewport, RID p_canvas), (p_viewport, p_canvas))
VS_OP(CMD, void, viewport_remove_canvas, (RID p_viewport, RID p_canvas), (p_viewport, p_canvas))
VS_OP(CMD, void, viewport_set_canvas_transform, (RID p_viewport, RID p_canvas, const Matrix32 &p_transform), (p_viewport, p_canvas, p_transform))
VS_OP(GET, Matrix32, viewport_get_canvas_transform, (RID p_viewport, RID p_canvas), (p_viewport, p_canvas))
VS_OP(CMD, void, viewport_set_transparent_background, (RID p_viewport, bool p_enabled), (p_viewport, p_enabled))
VS_OP(GET, bool, viewport_has_transparent_background, (RID p_viewport), (p_viewport))
VS_OP(CMD, void, viewport_set_global_canvas_transform, (RID p_viewport, const Matrix32 &p_transform), (p_viewport, p_transform))
VS_OP(GET, Matrix32, viewport_get_global_canvas_transform, (RID p_viewport), (p_viewport))
/// Canvases draw in ascending layer, equal layers in RID order.
VS_OP(CMD, void, viewport_set_canvas_layer, (RID p_viewport, RID p_canvas, int p_layer), (p_viewport, p_canvas, p_layer))

// -------------------------------------------------------------------
// Environment (parameters are stored as the Variant given)
// -------------------------------------------------------------------
VS_OP(NEW, RID, environment_create, (), ())
VS_OP(CMD, void, environment_set_background, (RID p_env, EnvironmentBG p_bg), (p_env, p_bg))
VS_OP(GET, EnvironmentBG, environment_get_background, (RID p_env), (p_env))
VS_OP(CMD, void, environment_set_background_param, (RID p_env, EnvironmentBGParam p_param, const Variant &p_value), (p_env, p_param, p_value))
VS_OP(GET, Variant, environment_get_background_param, (RID p_env, EnvironmentBGParam p_param), (p_env, p_param))
VS_OP(CMD, void, environment_set_enable_fx, (RID p_env, EnvironmentFx p_effect, bool p_enabled), (p_env, p_effect, p_enabled))
VS_OP(GET, bool, environment_is_fx_enabled, (RID p_env, EnvironmentFx p_effect), (p_env, p_effect))
VS_OP(CMD, void, environment_fx_set_param, (RID p_env, EnvironmentFxParam p_param, const Variant &p_value), (p_env, p_param, p_value))
VS_OP(GET, Variant, environment_fx_get_param, (RID p_env, EnvironmentFxParam p_param), (p_env, p_param))

// -------------------------------------------------------------------
// Scenario
// -------------------------------------------------------------------
VS_OP(NEW, RID, scenario_create, (), ())
VS_OP(CMD, void, scenario_set_debug, (RID p_scenario, ScenarioDebugMode p_debug_mode), (p_scenario, p_debug_mode))
VS_OP(CMD, void, scenario_set_environment, (RID p_scenario, RID p_environment), (p_scenario, p_environment))
/// The scenario's own environment; the second argument is not used.
VS_OP(GET, RID, scenario_get_environment, (RID p_scenario, RID p_environment), (p_scenario, p_environment))
VS_OP(CMD, void, scenario_set_fallback_environment, (RID p_scenario, RID p_environment), (p_scenario, p_environment))

// -------------------------------------------------------------------
// Instance
// -------------------------------------------------------------------
/// A new instance with its base, then its scenario.
VS_BUILTIN(RID, instance_create2, (RID p_base, RID p_scenario), (p_base, p_scenario))
VS_OP(NEW, RID, instance_create, (), ())
/// Detaches the old base first; an RID of no known kind leaves no base.
VS_OP(CMD, void, instance_set_base, (RID p_instance, RID p_base), (p_instance, p_base))
VS_OP(GET, RID, instance_get_base, (RID p_instance), (p_instance))
VS_OP(CMD, void, instance_set_scenario, (RID p_instance, RID p_scenario), (p_instance, p_scenario))
VS_OP(GET, RID, instance_get_scenario, (RID p_instance), (p_instance))
VS_OP(CMD, void, instance_set_layer_mask, (RID p_instance, uint32_t p_mask), (p_instance, p_mask))
VS_OP(GET, uint32_t, instance_get_layer_mask, (RID p_instance), (p_instance))
/// Local bounds as of the last deferred update.
VS_OP(GET, AABB, instance_get_base_aabb, (RID p_instance), (p_instance))
VS_OP(CMD, void, instance_set_transform, (RID p_instance, const Transform &p_transform), (p_instance, p_transform))
VS_OP(GET, Transform, instance_get_transform, (RID p_instance), (p_instance))
VS_OP(CMD, void, instance_attach_object_instance_ID, (RID p_instance, uint32_t p_ID), (p_instance, p_ID))
VS_OP(GET, uint32_t, instance_get_object_instance_ID, (RID p_instance), (p_instance))
VS_OP(CMD, void, instance_set_morph_target_weight, (RID p_instance, int p_shape, float p_weight), (p_instance, p_shape, p_weight))
VS_OP(GET, float, instance_get_morph_target_weight, (RID p_instance, int p_shape), (p_instance, p_shape))
VS_OP(CMD, void, instance_attach_skeleton, (RID p_instance, RID p_skeleton), (p_instance, p_skeleton))
VS_OP(GET, RID, instance_get_skeleton, (RID p_instance), (p_instance))
VS_OP(CMD, void, instance_set_exterior, (RID p_instance, bool p_enabled), (p_instance, p_enabled))
VS_OP(GET, bool, instance_is_exterior, (RID p_instance), (p_instance))
/// p_room is a room instance; an empty RID takes the instance out of any room.
VS_OP(CMD, void, instance_set_room, (RID p_instance, RID p_room), (p_instance, p_room))
VS_OP(GET, RID, instance_get_room, (RID p_instance), (p_instance))
/// Takes effect at the instance's next deferred update.
VS_OP(CMD, void, instance_set_extra_visibility_margin, (RID p_instance, real_t p_margin), (p_instance, p_margin))
VS_OP(GET, real_t, instance_get_extra_visibility_margin, (RID p_instance), (p_instance))

// -------------------------------------------------------------------
// Instance culling: at most 1024 results, in the spatial index's order
// -------------------------------------------------------------------
VS_OP(GET, Vector<RID>, instances_cull_aabb, (const AABB &p_aabb, RID p_scenario), (p_aabb, p_scenario))
/// Tests the segment from p_from to p_to scaled by 10000.
VS_OP(GET, Vector<RID>, instances_cull_ray, (const Vector3 &p_from, const Vector3 &p_to, RID p_scenario), (p_from, p_to, p_scenario))
/// Planes with outward normals.
VS_OP(GET, Vector<RID>, instances_cull_convex, (const Vector<Plane> &p_convex, RID p_scenario), (p_convex, p_scenario))

// -------------------------------------------------------------------
// Instance geometry and instance light
// -------------------------------------------------------------------
VS_OP(CMD, void, instance_geometry_set_flag, (RID p_instance, InstanceFlags p_flags, bool p_enabled), (p_instance, p_flags, p_enabled))
VS_OP(GET, bool, instance_geometry_get_flag, (RID p_instance, InstanceFlags p_flags), (p_instance, p_flags))
VS_OP(CMD, void, instance_geometry_set_material_override, (RID p_instance, RID p_material), (p_instance, p_material))
VS_OP(GET, RID, instance_geometry_get_material_override, (RID p_instance), (p_instance))
/// With a p_max of 0 or less there is no range test.
VS_OP(CMD, void, instance_geometry_set_draw_range, (RID p_instance, float p_min, float p_max), (p_instance, p_min, p_max))
VS_OP(GET, float, instance_geometry_get_draw_range_max, (RID p_instance), (p_instance))
VS_OP(GET, float, instance_geometry_get_draw_range_min, (RID p_instance), (p_instance))
/// p_baked_light is a baked-light instance.
VS_OP(CMD, void, instance_geometry_set_baked_light, (RID p_instance, RID p_baked_light), (p_instance, p_baked_light))
VS_OP(GET, RID, instance_geometry_get_baked_light, (RID p_instance), (p_instance))
/// p_baked_light_sampler is a sampler instance.
VS_OP(CMD, void, instance_geometry_set_baked_light_sampler, (RID p_instance, RID p_baked_light_sampler), (p_instance, p_baked_light_sampler))
VS_OP(GET, RID, instance_geometry_get_baked_light_sampler, (RID p_instance), (p_instance))
/// -1: no light map.
VS_OP(CMD, void, instance_geometry_set_baked_light_texture_index, (RID p_instance, int p_tex_id), (p_instance, p_tex_id))
VS_OP(GET, int, instance_geometry_get_baked_light_texture_index, (RID p_instance), (p_instance))
VS_OP(CMD, void, instance_light_set_enabled, (RID p_instance, bool p_enabled), (p_instance, p_enabled))
VS_OP(GET, bool, instance_light_is_enabled, (RID p_instance), (p_instance))

// -------------------------------------------------------------------
// Canvas
// -------------------------------------------------------------------
VS_OP(NEW, RID, canvas_create, (), ())
/// p_item must be a top-level item of the canvas.
VS_OP(CMD, void, canvas_set_item_mirroring, (RID p_canvas, RID p_item, const Point2 &p_mirroring), (p_canvas, p_item, p_mirroring))
VS_OP(GET, Point2, canvas_get_item_mirroring, (RID p_canvas, RID p_item), (p_canvas, p_item))
VS_OP(CMD, void, canvas_set_modulate, (RID p_canvas, const Color &p_color), (p_canvas, p_color))

// -------------------------------------------------------------------
// Canvas item
// -------------------------------------------------------------------
VS_OP(NEW, RID, canvas_item_create, (), ())
/// The parent is a canvas, an item, or an empty RID (not drawn).
VS_OP(CMD, void, canvas_item_set_parent, (RID p_item, RID p_parent), (p_item, p_parent))
VS_OP(GET, RID, canvas_item_get_parent, (RID p_item), (p_item))
VS_OP(CMD, void, canvas_item_set_visible, (RID p_item, bool p_visible), (p_item, p_visible))
VS_OP(GET, bool, canvas_item_is_visible, (RID p_item), (p_item))
VS_OP(CMD, void, canvas_item_set_light_mask, (RID p_item, int p_mask), (p_item, p_mask))
VS_OP(CMD, void, canvas_item_set_blend_mode, (RID p_item, MaterialBlendMode p_blend), (p_item, p_blend))
VS_OP(CMD, void, canvas_item_attach_viewport, (RID p_item, RID p_viewport), (p_item, p_viewport))
VS_OP(CMD, void, canvas_item_set_transform, (RID p_item, const Matrix32 &p_transform), (p_item, p_transform))
VS_OP(CMD, void, canvas_item_set_clip, (RID p_item, bool p_clip), (p_item, p_clip))
VS_OP(CMD, void, canvas_item_set_distance_field_mode, (RID p_item, bool p_distance_field), (p_item, p_distance_field))
/// p_rect is stored only when turning custom bounds on.
VS_OP(CMD, void, canvas_item_set_custom_rect, (RID p_item, bool p_custom_rect, const Rect2 &p_rect), (p_item, p_custom_rect, p_rect))
VS_OP(CMD, void, canvas_item_set_opacity, (RID p_item, float p_opacity), (p_item, p_opacity))
/// The second argument is not used.
VS_OP(GET, float, canvas_item_get_opacity, (RID p_item, float p_opacity), (p_item, p_opacity))
VS_OP(CMD, void, canvas_item_set_self_opacity, (RID p_item, float p_self_opacity), (p_item, p_self_opacity))
/// The second argument is not used.
VS_OP(GET, float, canvas_item_get_self_opacity, (RID p_item, float p_self_opacity), (p_item, p_self_opacity))
VS_OP(CMD, void, canvas_item_set_on_top, (RID p_item, bool p_on_top), (p_item, p_on_top))
VS_OP(GET, bool, canvas_item_is_on_top, (RID p_item), (p_item))

// Draw commands, kept until canvas_item_clear.
VS_OP(CMD, void, canvas_item_add_line, (RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width VS_DEFAULT(1.0)), (p_item, p_from, p_to, p_color, p_width))
VS_OP(CMD, void, canvas_item_add_rect, (RID p_item, const Rect2 &p_rect, const Color &p_color), (p_item, p_rect, p_color))
VS_OP(CMD, void, canvas_item_add_circle, (RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color), (p_item, p_pos, p_radius, p_color))
VS_OP(CMD, void, canvas_item_add_texture_rect, (RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate VS_DEFAULT(Color(1, 1, 1, 1)), bool p_transpose VS_DEFAULT(false)), (p_item, p_rect, p_texture, p_tile, p_modulate, p_transpose))
VS_OP(CMD, void, canvas_item_add_texture_rect_region, (RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate VS_DEFAULT(Color(1, 1, 1, 1)), bool p_transpose VS_DEFAULT(false)), (p_item, p_rect, p_texture, p_src_rect, p_modulate, p_transpose))
/// A nine-patch; the centre only with p_draw_center.
VS_OP(CMD, void, canvas_item_add_style_box, (RID p_item, const Rect2 &p_rect, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, bool p_draw_center, const Color &p_modulate), (p_item, p_rect, p_texture, p_topleft, p_bottomright, p_draw_center, p_modulate))
VS_OP(CMD, void, canvas_item_add_primitive, (RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, float p_width), (p_item, p_points, p_colors, p_uvs, p_texture, p_width))
/// Triangulated first; nothing is appended when that gives no triangle.
VS_OP(CMD, void, canvas_item_add_polygon, (RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture), (p_item, p_points, p_colors, p_uvs, p_texture))
/// p_count -1 draws every entry.
VS_OP(CMD, void, canvas_item_add_triangle_array, (RID p_item, const Vector<int> &p_indices, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, int p_count), (p_item, p_indices, p_points, p_colors, p_uvs, p_texture, p_count))
/// The arrays are not copied: they must outlive the item's use of them
/// (through the wrapper, also the queued command).
VS_OP(CMD, void, canvas_item_add_triangle_array_ptr, (RID p_item, int p_count, const int *p_indices, const Point2 *p_points, const Color *p_colors, const Point2 *p_uvs, RID p_texture), (p_item, p_count, p_indices, p_points, p_colors, p_uvs, p_texture))
VS_OP(CMD, void, canvas_item_add_set_transform, (RID p_item, const Matrix32 &p_transform), (p_item, p_transform))
VS_OP(CMD, void, canvas_item_add_set_blend_mode, (RID p_item, MaterialBlendMode p_blend), (p_item, p_blend))
VS_OP(CMD, void, canvas_item_add_clip_ignore, (RID p_item, bool p_ignore), (p_item, p_ignore))

VS_OP(CMD, void, canvas_item_set_sort_children_by_y, (RID p_item, bool p_enable), (p_item, p_enable))
/// CANVAS_ITEM_Z_MIN..CANVAS_ITEM_Z_MAX.
VS_OP(CMD, void, canvas_item_set_z, (RID p_item, int p_z), (p_item, p_z))
VS_OP(CMD, void, canvas_item_set_z_as_relative_to_parent, (RID p_item, bool p_enable), (p_item, p_enable))
/// An all-zero rectangle means the whole screen.
VS_OP(CMD, void, canvas_item_set_copy_to_backbuffer, (RID p_item, bool p_enable, const Rect2 &p_rect), (p_item, p_enable, p_rect))
/// Removes every draw command and turns clipping off.
VS_OP(CMD, void, canvas_item_clear, (RID p_item), (p_item))
/// Moves the item to the end of its parent's list.
VS_OP(CMD, void, canvas_item_raise, (RID p_item), (p_item))
VS_OP(CMD, void, canvas_item_set_material, (RID p_item, RID p_material), (p_item, p_material))
VS_OP(CMD, void, canvas_item_set_use_parent_material, (RID p_item, bool p_enable), (p_item, p_enable))

// -------------------------------------------------------------------
// Canvas light
// -------------------------------------------------------------------
VS_OP(NEW, RID, canvas_light_create, (), ())
VS_OP(CMD, void, canvas_light_attach_to_canvas, (RID p_light, RID p_canvas), (p_light, p_canvas))
VS_OP(CMD, void, canvas_light_set_enabled, (RID p_light, bool p_enabled), (p_light, p_enabled))
VS_OP(CMD, void, canvas_light_set_scale, (RID p_light, float p_scale), (p_light, p_scale))
VS_OP(CMD, void, canvas_light_set_transform, (RID p_light, const Matrix32 &p_transform), (p_light, p_transform))
VS_OP(CMD, void, canvas_light_set_texture, (RID p_light, RID p_texture), (p_light, p_texture))
VS_OP(CMD, void, canvas_light_set_texture_offset, (RID p_light, const Vector2 &p_offset), (p_light, p_offset))
VS_OP(CMD, void, canvas_light_set_color, (RID p_light, const Color &p_color), (p_light, p_color))
VS_OP(CMD, void, canvas_light_set_height, (RID p_light, float p_height), (p_light, p_height))
VS_OP(CMD, void, canvas_light_set_energy, (RID p_light, float p_energy), (p_light, p_energy))
VS_OP(CMD, void, canvas_light_set_z_range, (RID p_light, int p_min_z, int p_max_z), (p_light, p_min_z, p_max_z))
VS_OP(CMD, void, canvas_light_set_layer_range, (RID p_light, int p_min_layer, int p_max_layer), (p_light, p_min_layer, p_max_layer))
VS_OP(CMD, void, canvas_light_set_item_mask, (RID p_light, int p_mask), (p_light, p_mask))
VS_OP(CMD, void, canvas_light_set_item_shadow_mask, (RID p_light, int p_mask), (p_light, p_mask))
VS_OP(CMD, void, canvas_light_set_mode, (RID p_light, CanvasLightMode p_mode), (p_light, p_mode))
VS_OP(CMD, void, canvas_light_set_shadow_enabled, (RID p_light, bool p_enabled), (p_light, p_enabled))
/// 32..16384, rounded up to a power of two.
VS_OP(CMD, void, canvas_light_set_shadow_buffer_size, (RID p_light, int p_size), (p_light, p_size))
VS_OP(CMD, void, canvas_light_set_shadow_esm_multiplier, (RID p_light, float p_multiplier), (p_light, p_multiplier))

// -------------------------------------------------------------------
// Canvas light occluder
// -------------------------------------------------------------------
VS_OP(NEW, RID, canvas_light_occluder_create, (), ())
VS_OP(CMD, void, canvas_light_occluder_attach_to_canvas, (RID p_occluder, RID p_canvas), (p_occluder, p_canvas))
VS_OP(CMD, void, canvas_light_occluder_set_enabled, (RID p_occluder, bool p_enabled), (p_occluder, p_enabled))
VS_OP(CMD, void, canvas_light_occluder_set_polygon, (RID p_occluder, RID p_polygon), (p_occluder, p_polygon))
VS_OP(CMD, void, canvas_light_occluder_set_transform, (RID p_occluder, const Matrix32 &p_xform), (p_occluder, p_xform))
VS_OP(CMD, void, canvas_light_occluder_set_light_mask, (RID p_occluder, int p_mask), (p_occluder, p_mask))

// -------------------------------------------------------------------
// Canvas occluder polygon
// -------------------------------------------------------------------
VS_OP(NEW, RID, canvas_occluder_polygon_create, (), ())
/// Turns the outline into segments (closed with p_close).
VS_OP(CMD, void, canvas_occluder_polygon_set_shape, (RID p_occluder_polygon, const DVector<Vector2> &p_shape, bool p_close), (p_occluder_polygon, p_shape, p_close))
/// The points taken in pairs; an odd count is refused.
VS_OP(CMD, void, canvas_occluder_polygon_set_shape_as_lines, (RID p_occluder_polygon, const DVector<Vector2> &p_shape), (p_occluder_polygon, p_shape))
VS_OP(CMD, void, canvas_occluder_polygon_set_cull_mode, (RID p_occluder_polygon, CanvasOccluderPolygonCullMode p_mode), (p_occluder_polygon, p_mode))

// -------------------------------------------------------------------
// Canvas-item material
// -------------------------------------------------------------------
VS_OP(NEW, RID, canvas_item_material_create, (), ())
VS_OP(CMD, void, canvas_item_material_set_shader, (RID p_material, RID p_shader), (p_material, p_shader))
/// A nil value removes the entry.
VS_OP(CMD, void, canvas_item_material_set_shader_param, (RID p_material, const StringName &p_param, const Variant &p_value), (p_material, p_param, p_value))
VS_OP(GET, Variant, canvas_item_material_get_shader_param, (RID p_material, const StringName &p_param), (p_material, p_param))
VS_OP(CMD, void, canvas_item_material_set_shading_mode, (RID p_material, CanvasItemShadingMode p_mode), (p_material, p_mode))

// -------------------------------------------------------------------
// Cursors (p_cursor in 0..MAX_CURSORS-1) and black bars
// -------------------------------------------------------------------
VS_OP(CMD, void, cursor_set_rotation, (float p_rotation, int p_cursor), (p_rotation, p_cursor))
VS_OP(CMD, void, cursor_set_texture, (RID p_texture, const Point2 &p_center_offset, int p_cursor), (p_texture, p_center_offset, p_cursor))
VS_OP(CMD, void, cursor_set_visible, (bool p_visible, int p_cursor), (p_visible, p_cursor))
VS_OP(CMD, void, cursor_set_pos, (const Point2 &p_pos, int p_cursor), (p_pos, p_cursor))

/// Bar widths in pixels along each window edge (0: no bar).
VS_OP(CMD, void, black_bars_set_margins, (int p_left, int p_top, int p_right, int p_bottom), (p_left, p_top, p_right, p_bottom))
/// An empty RID gives a black bar.
VS_OP(CMD, void, black_bars_set_images, (RID p_left, RID p_top, RID p_right, RID p_bottom), (p_left, p_top, p_right, p_bottom))

// -------------------------------------------------------------------
// Release
// -------------------------------------------------------------------
/// Releases any object made by a create call of this interface.
VS_OP(CMD, void, free, (RID p_rid), (p_rid))

// -------------------------------------------------------------------
// Custom shade model: nothing in the system calls these
// -------------------------------------------------------------------
VS_OP(CMD, void, custom_shade_model_set_shader, (int p_model, RID p_shader), (p_model, p_shader))
VS_OP(GET, RID, custom_shade_model_get_shader, (int p_model), (p_model))
VS_OP(CMD, void, custom_shade_model_set_name, (int p_model, const String &p_name), (p_model, p_name))
VS_OP(GET, String, custom_shade_model_get_name, (int p_model), (p_model))
VS_OP(CMD, void, custom_shade_model_set_param_info, (int p_model, const List<PropertyInfo> &p_info), (p_model, p_info))
VS_OP(FILL, void, custom_shade_model_get_param_info, (int p_model, List<PropertyInfo> *p_info), (p_model, p_info))

// -------------------------------------------------------------------
// Frame and lifecycle
// -------------------------------------------------------------------
/// Renders one frame of every active viewport and presents it.
VS_OP(FRAME, void, draw, (), ())
/// In place of draw when the window cannot be drawn: pending work only.
VS_OP(FRAME, void, flush, (), ())
/// Something that affects the image changed since the last drawn frame.
VS_OP(GET, bool, has_changed, (), ())
/// Once, after the server (and its wrapper) exist, before any frame.
VS_OP(FRAME, void, init, (), ())
/// Once at shutdown, before the object is deleted.
VS_OP(FRAME, void, finish, (), ())
VS_OP(GET, int, get_render_info, (RenderInfo p_info), (p_info))

// -------------------------------------------------------------------
// Built-in resources (all but get_test_cube run on this object itself)
// -------------------------------------------------------------------
/// The concrete server's cached test cube.
VS_OP(GET, RID, get_test_cube, (), ())
/// 256x256 grid pattern, made once and cached.
VS_BUILTIN(RID, get_test_texture, (), ())
/// 4x4 white, made once and cached.
VS_BUILTIN(RID, get_white_texture, (), ())
/// A new mesh: a UV sphere of p_lats bands and p_lons segments.
VS_BUILTIN(RID, make_sphere_mesh, (int p_lats, int p_lons, float p_radius), (p_lats, p_lons, p_radius))
/// Adds one triangle surface (fans of the faces) with normals.
VS_BUILTIN(void, mesh_add_surface_from_mesh_data, (RID p_mesh, const Geometry::MeshData &p_mesh_data), (p_mesh, p_mesh_data))
/// Adds the convex hull of the planes as one surface.
VS_BUILTIN(void, mesh_add_surface_from_planes, (RID p_mesh, const DVector<Plane> &p_planes), (p_mesh, p_planes))

// -------------------------------------------------------------------
// Boot image, clear colour, features
// -------------------------------------------------------------------
VS_OP(CMD, void, set_boot_image, (const Image &p_image, const Color &p_color, bool p_scale), (p_image, p_color, p_scale))
VS_OP(CMD, void, set_default_clear_color, (const Color &p_color), (p_color))
/// Answered by the driver, from any thread.
VS_OP(GET_ANY_THREAD, bool, has_feature, (Features p_feature), (p_feature))


#undef VS_OP
#undef VS_BUILTIN
#undef VS_DEFAULT
