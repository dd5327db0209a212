/*************************************************************************/
/*  rasterizer_ops.h                                                     */
/*************************************************************************/
// The operations of the Rasterizer interface, one line each, in slot order:
// the one list the interface and its copies are made from. The list of
// copies, generated and by hand, is at the top of servers/visual/rasterizer.h.
//
//   RASTERIZER_OP(kind, return type, name, (parameters), (arguments), trace)
//   RASTERIZER_BASE(return type, name, (parameters), (arguments))
//
// Parameters are written as declared; the arguments are their names, for
// passing the call on. The kinds:
//   DRIVER    each back end implements it
//   OPTIONAL  the base does nothing; a back end may do more
// RASTERIZER_BASE lines are the fixed-material operations the base
// implements once for every back end (rasterizer.cpp); no copy overrides
// them, and an includer that does not define RASTERIZER_BASE skips them.
//
// The trace is what a call log keeps of a call, as appenders of the
// recording test double's Call (id: an RID's id, i: an integer, enum or
// bool, p: a pointer, r: a rectangle, c: a colour, s: a name), in argument
// order; tests compare logs by it, so a parameter left out of the trace is
// one no check needs.
//
// No include guard: each copy includes the list once with its own
// RASTERIZER_OP (and RASTERIZER_BASE); the list undefines them at its end.

#ifndef RASTERIZER_OP
#error "define RASTERIZER_OP(kind, ret, name, params, args, trace) before including the rasterizer's list of operations"
#endif
#ifndef RASTERIZER_BASE
#define RASTERIZER_BASE(m_ret, m_name, m_params, m_args)
#endif

// clang-format off
// ---- texture ----
RASTERIZER_OP(DRIVER, RID, texture_create, (), (), )
RASTERIZER_OP(DRIVER, void, texture_allocate, (RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags), (p_texture, p_width, p_height, p_format, p_flags), .id(p_texture).i(p_width).i(p_height).i(p_format).i(p_flags))
RASTERIZER_OP(DRIVER, void, texture_set_data, (RID p_texture, const Image &p_image, VisualServer::CubeMapSide p_cube_side), (p_texture, p_image, p_cube_side), .id(p_texture).i(p_cube_side))
RASTERIZER_OP(DRIVER, Image, texture_get_data, (RID p_texture, VisualServer::CubeMapSide p_cube_side), (p_texture, p_cube_side), .id(p_texture).i(p_cube_side))
RASTERIZER_OP(DRIVER, void, texture_set_flags, (RID p_texture, uint32_t p_flags), (p_texture, p_flags), .id(p_texture).i(p_flags))
RASTERIZER_OP(DRIVER, uint32_t, texture_get_flags, (RID p_texture), (p_texture), .id(p_texture))
RASTERIZER_OP(DRIVER, Image::Format, texture_get_format, (RID p_texture), (p_texture), .id(p_texture))
RASTERIZER_OP(DRIVER, uint32_t, texture_get_width, (RID p_texture), (p_texture), .id(p_texture))
RASTERIZER_OP(DRIVER, uint32_t, texture_get_height, (RID p_texture), (p_texture), .id(p_texture))
/// whether the texture has an alpha channel.
RASTERIZER_OP(DRIVER, bool, texture_has_alpha, (RID p_texture), (p_texture), .id(p_texture))
RASTERIZER_OP(DRIVER, void, texture_set_size_override, (RID p_texture, int p_width, int p_height), (p_texture, p_width, p_height), .id(p_texture).i(p_width).i(p_height))
RASTERIZER_OP(DRIVER, void, texture_set_reload_hook, (RID p_texture, ObjectID p_owner, const StringName &p_function), (p_texture, p_owner, p_function), .id(p_texture).i(p_owner))

// ---- shader ----
RASTERIZER_OP(DRIVER, RID, shader_create, (VisualServer::ShaderMode p_mode), (p_mode), .i(p_mode))
RASTERIZER_OP(DRIVER, void, shader_set_mode, (RID p_shader, VisualServer::ShaderMode p_mode), (p_shader, p_mode), .id(p_shader).i(p_mode))
RASTERIZER_OP(DRIVER, VisualServer::ShaderMode, shader_get_mode, (RID p_shader), (p_shader), .id(p_shader))
RASTERIZER_OP(DRIVER, void, shader_set_code, (RID p_shader, const String &p_vertex, const String &p_fragment, const String &p_light, int p_vertex_ofs, int p_fragment_ofs, int p_light_ofs), (p_shader, p_vertex, p_fragment, p_light, p_vertex_ofs, p_fragment_ofs, p_light_ofs), .id(p_shader).i(p_vertex_ofs).i(p_fragment_ofs).i(p_light_ofs))
RASTERIZER_OP(DRIVER, String, shader_get_fragment_code, (RID p_shader), (p_shader), .id(p_shader))
RASTERIZER_OP(DRIVER, String, shader_get_vertex_code, (RID p_shader), (p_shader), .id(p_shader))
RASTERIZER_OP(DRIVER, String, shader_get_light_code, (RID p_shader), (p_shader), .id(p_shader))
RASTERIZER_OP(DRIVER, void, shader_get_param_list, (RID p_shader, List<PropertyInfo> *p_param_list), (p_shader, p_param_list), .id(p_shader).p(p_param_list))
RASTERIZER_OP(DRIVER, void, shader_set_default_texture_param, (RID p_shader, const StringName &p_name, RID p_texture), (p_shader, p_name, p_texture), .id(p_shader).id(p_texture))
RASTERIZER_OP(DRIVER, RID, shader_get_default_texture_param, (RID p_shader, const StringName &p_name), (p_shader, p_name), .id(p_shader))
/// the default value of the uniform in the compiled code; empty when the shader has no such uniform.
RASTERIZER_OP(DRIVER, Variant, shader_get_default_param, (RID p_shader, const StringName &p_name), (p_shader, p_name), .id(p_shader))

// ---- material ----
RASTERIZER_OP(DRIVER, RID, material_create, (), (), )
RASTERIZER_OP(DRIVER, void, material_set_shader, (RID p_material, RID p_shader), (p_material, p_shader), .id(p_material).id(p_shader))
RASTERIZER_OP(DRIVER, RID, material_get_shader, (RID p_material), (p_material), .id(p_material))
RASTERIZER_OP(DRIVER, void, material_set_param, (RID p_material, const StringName &p_param, const Variant &p_value), (p_material, p_param, p_value), .id(p_material).s(p_param))
RASTERIZER_OP(DRIVER, Variant, material_get_param, (RID p_material, const StringName &p_param), (p_material, p_param), .id(p_material).s(p_param))
RASTERIZER_OP(DRIVER, void, material_set_flag, (RID p_material, VisualServer::MaterialFlag p_flag, bool p_enabled), (p_material, p_flag, p_enabled), .id(p_material).i(p_flag).i(p_enabled))
RASTERIZER_OP(DRIVER, bool, material_get_flag, (RID p_material, VisualServer::MaterialFlag p_flag), (p_material, p_flag), .id(p_material).i(p_flag))
RASTERIZER_OP(DRIVER, void, material_set_depth_draw_mode, (RID p_material, VisualServer::MaterialDepthDrawMode p_mode), (p_material, p_mode), .id(p_material).i(p_mode))
RASTERIZER_OP(DRIVER, VisualServer::MaterialDepthDrawMode, material_get_depth_draw_mode, (RID p_material), (p_material), .id(p_material))
RASTERIZER_OP(DRIVER, void, material_set_blend_mode, (RID p_material, VisualServer::MaterialBlendMode p_mode), (p_material, p_mode), .id(p_material).i(p_mode))
RASTERIZER_OP(DRIVER, VisualServer::MaterialBlendMode, material_get_blend_mode, (RID p_material), (p_material), .id(p_material))
RASTERIZER_OP(DRIVER, void, material_set_line_width, (RID p_material, float p_line_width), (p_material, p_line_width), .id(p_material))
RASTERIZER_OP(DRIVER, float, material_get_line_width, (RID p_material), (p_material), .id(p_material))

// ---- fixed material ----
// Implemented by the base on top of the back end's materials and shaders;
// switches take effect at the next _update_fixed_materials, values at once.
// The server's fixed_material_set_param/get_param forward to the
// _parameter pair.
RASTERIZER_BASE(RID, fixed_material_create, (), ())
RASTERIZER_BASE(void, fixed_material_set_flag, (RID p_material, VisualServer::FixedMaterialFlags p_flag, bool p_enabled), (p_material, p_flag, p_enabled))
RASTERIZER_BASE(bool, fixed_material_get_flag, (RID p_material, VisualServer::FixedMaterialFlags p_flag), (p_material, p_flag))
RASTERIZER_BASE(void, fixed_material_set_parameter, (RID p_material, VisualServer::FixedMaterialParam p_parameter, const Variant &p_value), (p_material, p_parameter, p_value))
RASTERIZER_BASE(Variant, fixed_material_get_parameter, (RID p_material, VisualServer::FixedMaterialParam p_parameter), (p_material, p_parameter))
RASTERIZER_BASE(void, fixed_material_set_texture, (RID p_material, VisualServer::FixedMaterialParam p_parameter, RID p_texture), (p_material, p_parameter, p_texture))
RASTERIZER_BASE(RID, fixed_material_get_texture, (RID p_material, VisualServer::FixedMaterialParam p_parameter), (p_material, p_parameter))
RASTERIZER_BASE(void, fixed_material_set_texcoord_mode, (RID p_material, VisualServer::FixedMaterialParam p_parameter, VisualServer::FixedMaterialTexCoordMode p_mode), (p_material, p_parameter, p_mode))
RASTERIZER_BASE(VisualServer::FixedMaterialTexCoordMode, fixed_material_get_texcoord_mode, (RID p_material, VisualServer::FixedMaterialParam p_parameter), (p_material, p_parameter))
RASTERIZER_BASE(void, fixed_material_set_uv_transform, (RID p_material, const Transform &p_transform), (p_material, p_transform))
RASTERIZER_BASE(Transform, fixed_material_get_uv_transform, (RID p_material), (p_material))
RASTERIZER_BASE(void, fixed_material_set_light_shader, (RID p_material, VisualServer::FixedMaterialLightShader p_shader), (p_material, p_shader))
RASTERIZER_BASE(VisualServer::FixedMaterialLightShader, fixed_material_get_light_shader, (RID p_material), (p_material))
RASTERIZER_BASE(void, fixed_material_set_point_size, (RID p_material, float p_size), (p_material, p_size))
RASTERIZER_BASE(float, fixed_material_get_point_size, (RID p_material), (p_material))

// ---- mesh ----
RASTERIZER_OP(DRIVER, RID, mesh_create, (), (), )
RASTERIZER_OP(DRIVER, void, mesh_add_surface, (RID p_mesh, VisualServer::PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alpha_sort), (p_mesh, p_primitive, p_arrays, p_blend_shapes, p_alpha_sort), .id(p_mesh).i(p_primitive).i(p_alpha_sort))
RASTERIZER_OP(DRIVER, Array, mesh_get_surface_arrays, (RID p_mesh, int p_surface), (p_mesh, p_surface), .id(p_mesh).i(p_surface))
RASTERIZER_OP(DRIVER, Array, mesh_get_surface_morph_arrays, (RID p_mesh, int p_surface), (p_mesh, p_surface), .id(p_mesh).i(p_surface))
RASTERIZER_OP(DRIVER, void, mesh_add_custom_surface, (RID p_mesh, const Variant &p_dat), (p_mesh, p_dat), .id(p_mesh))
RASTERIZER_OP(DRIVER, void, mesh_set_morph_target_count, (RID p_mesh, int p_amount), (p_mesh, p_amount), .id(p_mesh).i(p_amount))
RASTERIZER_OP(DRIVER, int, mesh_get_morph_target_count, (RID p_mesh), (p_mesh), .id(p_mesh))
RASTERIZER_OP(DRIVER, void, mesh_set_morph_target_mode, (RID p_mesh, VisualServer::MorphTargetMode p_mode), (p_mesh, p_mode), .id(p_mesh).i(p_mode))
RASTERIZER_OP(DRIVER, VisualServer::MorphTargetMode, mesh_get_morph_target_mode, (RID p_mesh), (p_mesh), .id(p_mesh))
RASTERIZER_OP(DRIVER, void, mesh_surface_set_material, (RID p_mesh, int p_surface, RID p_material, bool p_owned), (p_mesh, p_surface, p_material, p_owned), .id(p_mesh).i(p_surface).id(p_material).i(p_owned))
RASTERIZER_OP(DRIVER, RID, mesh_surface_get_material, (RID p_mesh, int p_surface), (p_mesh, p_surface), .id(p_mesh).i(p_surface))
RASTERIZER_OP(DRIVER, int, mesh_surface_get_array_len, (RID p_mesh, int p_surface), (p_mesh, p_surface), .id(p_mesh).i(p_surface))
RASTERIZER_OP(DRIVER, int, mesh_surface_get_array_index_len, (RID p_mesh, int p_surface), (p_mesh, p_surface), .id(p_mesh).i(p_surface))
RASTERIZER_OP(DRIVER, uint32_t, mesh_surface_get_format, (RID p_mesh, int p_surface), (p_mesh, p_surface), .id(p_mesh).i(p_surface))
RASTERIZER_OP(DRIVER, VisualServer::PrimitiveType, mesh_surface_get_primitive_type, (RID p_mesh, int p_surface), (p_mesh, p_surface), .id(p_mesh).i(p_surface))
RASTERIZER_OP(DRIVER, void, mesh_remove_surface, (RID p_mesh, int p_surface), (p_mesh, p_surface), .id(p_mesh).i(p_surface))
RASTERIZER_OP(DRIVER, int, mesh_get_surface_count, (RID p_mesh), (p_mesh), .id(p_mesh))
/// the mesh's bounds in its own space (its custom bounds when set), bent by the skeleton's bones when one is given.
RASTERIZER_OP(DRIVER, AABB, mesh_get_aabb, (RID p_mesh, RID p_skeleton), (p_mesh, p_skeleton), .id(p_mesh).id(p_skeleton))
RASTERIZER_OP(DRIVER, void, mesh_set_custom_aabb, (RID p_mesh, const AABB &p_aabb), (p_mesh, p_aabb), .id(p_mesh))
RASTERIZER_OP(DRIVER, AABB, mesh_get_custom_aabb, (RID p_mesh), (p_mesh), .id(p_mesh))

// ---- multimesh ----
RASTERIZER_OP(DRIVER, RID, multimesh_create, (), (), )
RASTERIZER_OP(DRIVER, void, multimesh_set_instance_count, (RID p_multimesh, int p_count), (p_multimesh, p_count), .id(p_multimesh).i(p_count))
RASTERIZER_OP(DRIVER, int, multimesh_get_instance_count, (RID p_multimesh), (p_multimesh), .id(p_multimesh))
RASTERIZER_OP(DRIVER, void, multimesh_set_mesh, (RID p_multimesh, RID p_mesh), (p_multimesh, p_mesh), .id(p_multimesh).id(p_mesh))
RASTERIZER_OP(DRIVER, void, multimesh_set_aabb, (RID p_multimesh, const AABB &p_aabb), (p_multimesh, p_aabb), .id(p_multimesh))
RASTERIZER_OP(DRIVER, void, multimesh_instance_set_transform, (RID p_multimesh, int p_index, const Transform &p_transform), (p_multimesh, p_index, p_transform), .id(p_multimesh).i(p_index))
RASTERIZER_OP(DRIVER, void, multimesh_instance_set_color, (RID p_multimesh, int p_index, const Color &p_color), (p_multimesh, p_index, p_color), .id(p_multimesh).i(p_index))
RASTERIZER_OP(DRIVER, RID, multimesh_get_mesh, (RID p_multimesh), (p_multimesh), .id(p_multimesh))
/// the bounds of all instances.
RASTERIZER_OP(DRIVER, AABB, multimesh_get_aabb, (RID p_multimesh), (p_multimesh), .id(p_multimesh))
RASTERIZER_OP(DRIVER, Transform, multimesh_instance_get_transform, (RID p_multimesh, int p_index), (p_multimesh, p_index), .id(p_multimesh).i(p_index))
RASTERIZER_OP(DRIVER, Color, multimesh_instance_get_color, (RID p_multimesh, int p_index), (p_multimesh, p_index), .id(p_multimesh).i(p_index))
RASTERIZER_OP(DRIVER, void, multimesh_set_visible_instances, (RID p_multimesh, int p_visible), (p_multimesh, p_visible), .id(p_multimesh).i(p_visible))
RASTERIZER_OP(DRIVER, int, multimesh_get_visible_instances, (RID p_multimesh), (p_multimesh), .id(p_multimesh))

// ---- immediate ----
RASTERIZER_OP(DRIVER, RID, immediate_create, (), (), )
RASTERIZER_OP(DRIVER, void, immediate_begin, (RID p_immediate, VisualServer::PrimitiveType p_primitive, RID p_texture), (p_immediate, p_primitive, p_texture), .id(p_immediate).i(p_primitive).id(p_texture))
RASTERIZER_OP(DRIVER, void, immediate_vertex, (RID p_immediate, const Vector3 &p_vertex), (p_immediate, p_vertex), .id(p_immediate))
RASTERIZER_OP(DRIVER, void, immediate_normal, (RID p_immediate, const Vector3 &p_normal), (p_immediate, p_normal), .id(p_immediate))
RASTERIZER_OP(DRIVER, void, immediate_tangent, (RID p_immediate, const Plane &p_tangent), (p_immediate, p_tangent), .id(p_immediate))
RASTERIZER_OP(DRIVER, void, immediate_color, (RID p_immediate, const Color &p_color), (p_immediate, p_color), .id(p_immediate))
RASTERIZER_OP(DRIVER, void, immediate_uv, (RID p_immediate, const Vector2 &p_uv), (p_immediate, p_uv), .id(p_immediate))
RASTERIZER_OP(DRIVER, void, immediate_uv2, (RID p_immediate, const Vector2 &p_uv2), (p_immediate, p_uv2), .id(p_immediate))
RASTERIZER_OP(DRIVER, void, immediate_end, (RID p_immediate), (p_immediate), .id(p_immediate))
RASTERIZER_OP(DRIVER, void, immediate_clear, (RID p_immediate), (p_immediate), .id(p_immediate))
/// the bounds of the recorded vertices.
RASTERIZER_OP(DRIVER, AABB, immediate_get_aabb, (RID p_immediate), (p_immediate), .id(p_immediate))
RASTERIZER_OP(DRIVER, void, immediate_set_material, (RID p_immediate, RID p_material), (p_immediate, p_material), .id(p_immediate).id(p_material))
RASTERIZER_OP(DRIVER, RID, immediate_get_material, (RID p_immediate), (p_immediate), .id(p_immediate))

// ---- particles ----
RASTERIZER_OP(DRIVER, RID, particles_create, (), (), )
RASTERIZER_OP(DRIVER, void, particles_set_amount, (RID p_particles, int p_amount), (p_particles, p_amount), .id(p_particles).i(p_amount))
RASTERIZER_OP(DRIVER, int, particles_get_amount, (RID p_particles), (p_particles), .id(p_particles))
RASTERIZER_OP(DRIVER, void, particles_set_emitting, (RID p_particles, bool p_emitting), (p_particles, p_emitting), .id(p_particles).i(p_emitting))
RASTERIZER_OP(DRIVER, bool, particles_is_emitting, (RID p_particles), (p_particles), .id(p_particles))
RASTERIZER_OP(DRIVER, void, particles_set_visibility_aabb, (RID p_particles, const AABB &p_visibility), (p_particles, p_visibility), .id(p_particles))
RASTERIZER_OP(DRIVER, AABB, particles_get_visibility_aabb, (RID p_particles), (p_particles), .id(p_particles))
RASTERIZER_OP(DRIVER, void, particles_set_emission_half_extents, (RID p_particles, const Vector3 &p_half_extents), (p_particles, p_half_extents), .id(p_particles))
RASTERIZER_OP(DRIVER, Vector3, particles_get_emission_half_extents, (RID p_particles), (p_particles), .id(p_particles))
RASTERIZER_OP(DRIVER, void, particles_set_emission_base_velocity, (RID p_particles, const Vector3 &p_base_velocity), (p_particles, p_base_velocity), .id(p_particles))
RASTERIZER_OP(DRIVER, Vector3, particles_get_emission_base_velocity, (RID p_particles), (p_particles), .id(p_particles))
RASTERIZER_OP(DRIVER, void, particles_set_emission_points, (RID p_particles, const DVector<Vector3> &p_points), (p_particles, p_points), .id(p_particles))
RASTERIZER_OP(DRIVER, DVector<Vector3>, particles_get_emission_points, (RID p_particles), (p_particles), .id(p_particles))
RASTERIZER_OP(DRIVER, void, particles_set_gravity_normal, (RID p_particles, const Vector3 &p_normal), (p_particles, p_normal), .id(p_particles))
RASTERIZER_OP(DRIVER, Vector3, particles_get_gravity_normal, (RID p_particles), (p_particles), .id(p_particles))
RASTERIZER_OP(DRIVER, void, particles_set_variable, (RID p_particles, VisualServer::ParticleVariable p_variable, float p_value), (p_particles, p_variable, p_value), .id(p_particles).i(p_variable))
RASTERIZER_OP(DRIVER, float, particles_get_variable, (RID p_particles, VisualServer::ParticleVariable p_variable), (p_particles, p_variable), .id(p_particles).i(p_variable))
RASTERIZER_OP(DRIVER, void, particles_set_randomness, (RID p_particles, VisualServer::ParticleVariable p_variable, float p_randomness), (p_particles, p_variable, p_randomness), .id(p_particles).i(p_variable))
RASTERIZER_OP(DRIVER, float, particles_get_randomness, (RID p_particles, VisualServer::ParticleVariable p_variable), (p_particles, p_variable), .id(p_particles).i(p_variable))
RASTERIZER_OP(DRIVER, void, particles_set_color_phase_pos, (RID p_particles, int p_phase, float p_pos), (p_particles, p_phase, p_pos), .id(p_particles).i(p_phase))
RASTERIZER_OP(DRIVER, float, particles_get_color_phase_pos, (RID p_particles, int p_phase), (p_particles, p_phase), .id(p_particles).i(p_phase))
RASTERIZER_OP(DRIVER, void, particles_set_color_phases, (RID p_particles, int p_phases), (p_particles, p_phases), .id(p_particles).i(p_phases))
RASTERIZER_OP(DRIVER, int, particles_get_color_phases, (RID p_particles), (p_particles), .id(p_particles))
RASTERIZER_OP(DRIVER, void, particles_set_color_phase_color, (RID p_particles, int p_phase, const Color &p_color), (p_particles, p_phase, p_color), .id(p_particles).i(p_phase))
RASTERIZER_OP(DRIVER, Color, particles_get_color_phase_color, (RID p_particles, int p_phase), (p_particles, p_phase), .id(p_particles).i(p_phase))
RASTERIZER_OP(DRIVER, void, particles_set_attractors, (RID p_particles, int p_attractors), (p_particles, p_attractors), .id(p_particles).i(p_attractors))
RASTERIZER_OP(DRIVER, int, particles_get_attractors, (RID p_particles), (p_particles), .id(p_particles))
RASTERIZER_OP(DRIVER, void, particles_set_attractor_pos, (RID p_particles, int p_attractor, const Vector3 &p_pos), (p_particles, p_attractor, p_pos), .id(p_particles).i(p_attractor))
RASTERIZER_OP(DRIVER, Vector3, particles_get_attractor_pos, (RID p_particles, int p_attractor), (p_particles, p_attractor), .id(p_particles).i(p_attractor))
RASTERIZER_OP(DRIVER, void, particles_set_attractor_strength, (RID p_particles, int p_attractor, float p_force), (p_particles, p_attractor, p_force), .id(p_particles).i(p_attractor))
RASTERIZER_OP(DRIVER, float, particles_get_attractor_strength, (RID p_particles, int p_attractor), (p_particles, p_attractor), .id(p_particles).i(p_attractor))
RASTERIZER_OP(DRIVER, void, particles_set_material, (RID p_particles, RID p_material, bool p_owned), (p_particles, p_material, p_owned), .id(p_particles).id(p_material).i(p_owned))
RASTERIZER_OP(DRIVER, RID, particles_get_material, (RID p_particles), (p_particles), .id(p_particles))
/// the bounds used for culling the system.
RASTERIZER_OP(DRIVER, AABB, particles_get_aabb, (RID p_particles), (p_particles), .id(p_particles))
RASTERIZER_OP(DRIVER, void, particles_set_height_from_velocity, (RID p_particles, bool p_enable), (p_particles, p_enable), .id(p_particles).i(p_enable))
RASTERIZER_OP(DRIVER, bool, particles_has_height_from_velocity, (RID p_particles), (p_particles), .id(p_particles))
RASTERIZER_OP(DRIVER, void, particles_set_use_local_coordinates, (RID p_particles, bool p_enable), (p_particles, p_enable), .id(p_particles).i(p_enable))
RASTERIZER_OP(DRIVER, bool, particles_is_using_local_coordinates, (RID p_particles), (p_particles), .id(p_particles))

// ---- skeleton ----
RASTERIZER_OP(DRIVER, RID, skeleton_create, (), (), )
RASTERIZER_OP(DRIVER, void, skeleton_resize, (RID p_skeleton, int p_bones), (p_skeleton, p_bones), .id(p_skeleton).i(p_bones))
RASTERIZER_OP(DRIVER, int, skeleton_get_bone_count, (RID p_skeleton), (p_skeleton), .id(p_skeleton))
RASTERIZER_OP(DRIVER, void, skeleton_bone_set_transform, (RID p_skeleton, int p_bone, const Transform &p_transform), (p_skeleton, p_bone, p_transform), .id(p_skeleton).i(p_bone))
RASTERIZER_OP(DRIVER, Transform, skeleton_bone_get_transform, (RID p_skeleton, int p_bone), (p_skeleton, p_bone), .id(p_skeleton).i(p_bone))

// ---- light ----
RASTERIZER_OP(DRIVER, RID, light_create, (VisualServer::LightType p_type), (p_type), .i(p_type))
RASTERIZER_OP(DRIVER, VisualServer::LightType, light_get_type, (RID p_light), (p_light), .id(p_light))
RASTERIZER_OP(DRIVER, void, light_set_color, (RID p_light, VisualServer::LightColor p_type, const Color &p_color), (p_light, p_type, p_color), .id(p_light).i(p_type))
RASTERIZER_OP(DRIVER, Color, light_get_color, (RID p_light, VisualServer::LightColor p_type), (p_light, p_type), .id(p_light).i(p_type))
RASTERIZER_OP(DRIVER, void, light_set_shadow, (RID p_light, bool p_enabled), (p_light, p_enabled), .id(p_light).i(p_enabled))
RASTERIZER_OP(DRIVER, bool, light_has_shadow, (RID p_light), (p_light), .id(p_light))
RASTERIZER_OP(DRIVER, void, light_set_volumetric, (RID p_light, bool p_enabled), (p_light, p_enabled), .id(p_light).i(p_enabled))
RASTERIZER_OP(DRIVER, bool, light_is_volumetric, (RID p_light), (p_light), .id(p_light))
RASTERIZER_OP(DRIVER, void, light_set_projector, (RID p_light, RID p_texture), (p_light, p_texture), .id(p_light).id(p_texture))
RASTERIZER_OP(DRIVER, RID, light_get_projector, (RID p_light), (p_light), .id(p_light))
/// what the server's light_set_param forwards to.
RASTERIZER_OP(DRIVER, void, light_set_var, (RID p_light, VisualServer::LightParam p_var, float p_value), (p_light, p_var, p_value), .id(p_light).i(p_var))
/// what the server's light_get_param forwards to.
RASTERIZER_OP(DRIVER, float, light_get_var, (RID p_light, VisualServer::LightParam p_var), (p_light, p_var), .id(p_light).i(p_var))
RASTERIZER_OP(DRIVER, void, light_set_operator, (RID p_light, VisualServer::LightOp p_op), (p_light, p_op), .id(p_light).i(p_op))
RASTERIZER_OP(DRIVER, VisualServer::LightOp, light_get_operator, (RID p_light), (p_light), .id(p_light))
RASTERIZER_OP(DRIVER, void, light_omni_set_shadow_mode, (RID p_light, VisualServer::LightOmniShadowMode p_mode), (p_light, p_mode), .id(p_light).i(p_mode))
RASTERIZER_OP(DRIVER, VisualServer::LightOmniShadowMode, light_omni_get_shadow_mode, (RID p_light), (p_light), .id(p_light))
RASTERIZER_OP(DRIVER, void, light_directional_set_shadow_mode, (RID p_light, VisualServer::LightDirectionalShadowMode p_mode), (p_light, p_mode), .id(p_light).i(p_mode))
RASTERIZER_OP(DRIVER, VisualServer::LightDirectionalShadowMode, light_directional_get_shadow_mode, (RID p_light), (p_light), .id(p_light))
RASTERIZER_OP(DRIVER, void, light_directional_set_shadow_param, (RID p_light, VisualServer::LightDirectionalShadowParam p_param, float p_value), (p_light, p_param, p_value), .id(p_light).i(p_param))
RASTERIZER_OP(DRIVER, float, light_directional_get_shadow_param, (RID p_light, VisualServer::LightDirectionalShadowParam p_param), (p_light, p_param), .id(p_light).i(p_param))
/// the light's bounds in its own space, from its type and range.
RASTERIZER_OP(DRIVER, AABB, light_get_aabb, (RID p_light), (p_light), .id(p_light))

// ---- light instances, shadows, particle instances ----
/// per-instance record of a light: transform and shadow-map state.
RASTERIZER_OP(DRIVER, RID, light_instance_create, (RID p_light), (p_light), .id(p_light))
/// the instance's world transform.
RASTERIZER_OP(DRIVER, void, light_instance_set_transform, (RID p_light_instance, const Transform &p_transform), (p_light_instance, p_transform), .id(p_light_instance))
/// the kind of shadow map the instance uses (the server asks for the near one).
RASTERIZER_OP(DRIVER, ShadowType, light_instance_get_shadow_type, (RID p_light_instance, bool p_far), (p_light_instance, p_far), .id(p_light_instance).i(p_far))
/// how many shadow-map passes the instance needs this frame.
RASTERIZER_OP(DRIVER, int, light_instance_get_shadow_passes, (RID p_light_instance), (p_light_instance), .id(p_light_instance))
/// projection and light-space transform of one shadow pass, with the depth range of its split.
RASTERIZER_OP(DRIVER, void, light_instance_set_shadow_transform, (RID p_light_instance, int p_index, const CameraMatrix &p_camera, const Transform &p_transform, float p_split_near, float p_split_far), (p_light_instance, p_index, p_camera, p_transform, p_split_near, p_split_far), .id(p_light_instance).i(p_index))
/// size in pixels of one pass's shadow map.
RASTERIZER_OP(DRIVER, int, light_instance_get_shadow_size, (RID p_light_instance, int p_index), (p_light_instance, p_index), .id(p_light_instance).i(p_index))
/// whether the instance's split shadow maps overlap.
RASTERIZER_OP(DRIVER, bool, light_instance_get_pssm_shadow_overlap, (RID p_light_instance), (p_light_instance), .id(p_light_instance))
/// releases every near shadow buffer; once per drawn camera, before any shadow.
RASTERIZER_OP(DRIVER, void, shadow_clear_near, (), (), )
/// reserves a near shadow buffer for a light instance; false means no shadow is drawn.
RASTERIZER_OP(DRIVER, bool, shadow_allocate_near, (RID p_light), (p_light), .id(p_light))
/// reserves a far shadow buffer; nothing calls it.
RASTERIZER_OP(DRIVER, bool, shadow_allocate_far, (RID p_light), (p_light), .id(p_light))
/// a placed instance of a particle system.
RASTERIZER_OP(DRIVER, RID, particles_instance_create, (RID p_particles), (p_particles), .id(p_particles))
/// the placed instance's world transform.
RASTERIZER_OP(DRIVER, void, particles_instance_set_transform, (RID p_particles_instance, const Transform &p_transform), (p_particles_instance, p_transform), .id(p_particles_instance))

// ---- viewport data and render targets ----
/// per-viewport driver state, passed to begin_scene.
RASTERIZER_OP(DRIVER, RID, viewport_data_create, (), (), )
/// an off-screen surface a viewport draws into.
RASTERIZER_OP(DRIVER, RID, render_target_create, (), (), )
/// (re)sizes the surface.
RASTERIZER_OP(DRIVER, void, render_target_set_size, (RID p_render_target, int p_width, int p_height), (p_render_target, p_width, p_height), .id(p_render_target).i(p_width).i(p_height))
/// the texture through which the surface's image is sampled.
RASTERIZER_OP(DRIVER, RID, render_target_get_texture, (RID p_render_target), (p_render_target), .id(p_render_target))
/// whether the surface was drawn in the frame just finished.
RASTERIZER_OP(DRIVER, bool, render_target_renedered_in_frame, (RID p_render_target), (p_render_target), .id(p_render_target))

// ---- frame, scene and canvas ----
/// starts a frame; back ends update the fixed materials here.
RASTERIZER_OP(DRIVER, void, begin_frame, (), (), )
/// the window rectangle following drawing covers.
RASTERIZER_OP(DRIVER, void, set_viewport, (const VisualServer::ViewportRect &p_viewport), (p_viewport), .i(p_viewport.x).i(p_viewport.y).i(p_viewport.width).i(p_viewport.height))
/// following drawing goes into the target; an empty RID returns to the window.
RASTERIZER_OP(DRIVER, void, set_render_target, (RID p_render_target, bool p_transparent_bg, bool p_vflip), (p_render_target, p_transparent_bg, p_vflip), .id(p_render_target).i(p_transparent_bg).i(p_vflip))
/// fills the current viewport.
RASTERIZER_OP(DRIVER, void, clear_viewport, (const Color &p_color), (p_color), .c(p_color))
/// reads the current viewport back.
RASTERIZER_OP(DRIVER, void, capture_viewport, (Image *r_capture), (r_capture), .p(r_capture))
/// starts a 3D scene.
RASTERIZER_OP(DRIVER, void, begin_scene, (RID p_viewport_data, RID p_env, VisualServer::ScenarioDebugMode p_debug), (p_viewport_data, p_env, p_debug), .id(p_viewport_data).id(p_env).i(p_debug))
/// starts gathering the casters of one shadow pass.
RASTERIZER_OP(DRIVER, void, begin_shadow_map, (RID p_light_instance, int p_shadow_pass), (p_light_instance, p_shadow_pass), .id(p_light_instance).i(p_shadow_pass))
/// the camera's world transform and projection.
RASTERIZER_OP(DRIVER, void, set_camera, (const Transform &p_world, const CameraMatrix &p_projection), (p_world, p_projection), )
/// adds a light instance to the current scene.
RASTERIZER_OP(DRIVER, void, add_light, (RID p_light_instance), (p_light_instance), .id(p_light_instance))
/// adds a mesh instance to the current scene or shadow pass.
RASTERIZER_OP(DRIVER, void, add_mesh, (const RID &p_mesh, const InstanceData *p_data), (p_mesh, p_data), .id(p_mesh).p(p_data))
/// adds a multimesh instance to the current scene or shadow pass.
RASTERIZER_OP(DRIVER, void, add_multimesh, (const RID &p_multimesh, const InstanceData *p_data), (p_multimesh, p_data), .id(p_multimesh).p(p_data))
/// adds immediate geometry to the current scene or shadow pass.
RASTERIZER_OP(DRIVER, void, add_immediate, (const RID &p_immediate, const InstanceData *p_data), (p_immediate, p_data), .id(p_immediate).p(p_data))
/// adds a particle instance to the current scene or shadow pass.
RASTERIZER_OP(DRIVER, void, add_particles, (const RID &p_particle_instance, const InstanceData *p_data), (p_particle_instance, p_data), .id(p_particle_instance).p(p_data))
/// draws the gathered scene.
RASTERIZER_OP(DRIVER, void, end_scene, (), (), )
/// draws the gathered shadow pass.
RASTERIZER_OP(DRIVER, void, end_shadow_map, (), (), )
/// finishes the frame (the OpenGL back end swaps buffers).
RASTERIZER_OP(DRIVER, void, end_frame, (), (), )
/// pushes pending drawing to the device; nothing to push in the base.
RASTERIZER_OP(OPTIONAL, void, flush_frame, (), (), )
/// the next canvas layers are the background of the viewport's 3D scene.
RASTERIZER_OP(DRIVER, void, begin_canvas_bg, (), (), )
/// resets the device state for 2D drawing.
RASTERIZER_OP(DRIVER, void, canvas_begin, (), (), )
/// following 2D drawing overwrites.
RASTERIZER_OP(DRIVER, void, canvas_disable_blending, (), (), )
/// opacity of following 2D drawing.
RASTERIZER_OP(DRIVER, void, canvas_set_opacity, (float p_opacity), (p_opacity), )
/// blend mode of following 2D drawing.
RASTERIZER_OP(DRIVER, void, canvas_set_blend_mode, (VisualServer::MaterialBlendMode p_mode), (p_mode), .i(p_mode))
/// starts immediate 2D drawing with that canvas transform.
RASTERIZER_OP(DRIVER, void, canvas_begin_rect, (const Matrix32 &p_transform), (p_transform), )
/// turns a scissor rectangle on or off.
RASTERIZER_OP(DRIVER, void, canvas_set_clip, (bool p_clip, const Rect2 &p_rect), (p_clip, p_rect), .i(p_clip).r(p_rect))
/// ends immediate 2D drawing.
RASTERIZER_OP(DRIVER, void, canvas_end_rect, (), (), )
/// draws a line.
RASTERIZER_OP(DRIVER, void, canvas_draw_line, (const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width), (p_from, p_to, p_color, p_width), .c(p_color))
/// draws a rectangle with CanvasRectFlags; CANVAS_RECT_REGION uses p_source.
RASTERIZER_OP(DRIVER, void, canvas_draw_rect, (const Rect2 &p_rect, int p_flags, const Rect2 &p_source, RID p_texture, const Color &p_modulate), (p_rect, p_flags, p_source, p_texture, p_modulate), .r(p_rect).i(p_flags).id(p_texture).c(p_modulate))
/// draws a nine-patch with margins left, top, right, bottom.
RASTERIZER_OP(DRIVER, void, canvas_draw_style_box, (const Rect2 &p_rect, RID p_texture, const float *p_margin, bool p_draw_center, const Color &p_modulate), (p_rect, p_texture, p_margin, p_draw_center, p_modulate), .r(p_rect).id(p_texture).i(p_draw_center).c(p_modulate))
/// draws a point, line, triangle or quad from 1 to 4 points.
RASTERIZER_OP(DRIVER, void, canvas_draw_primitive, (const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, float p_width), (p_points, p_colors, p_uvs, p_texture, p_width), .i(p_points.size()).id(p_texture))
/// draws indexed (or, without indices, sequential) triangles.
RASTERIZER_OP(DRIVER, void, canvas_draw_polygon, (int p_vertex_count, const int *p_indices, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, const RID &p_texture, bool p_singlecolor), (p_vertex_count, p_indices, p_vertices, p_uvs, p_colors, p_texture, p_singlecolor), .i(p_vertex_count).id(p_texture).i(p_singlecolor))
/// canvas transform of following immediate drawing.
RASTERIZER_OP(DRIVER, void, canvas_set_transform, (const Matrix32 &p_transform), (p_transform), )
/// draws a list of items (linked through next) of one z level, lit by a list of lights (linked through next_ptr).
RASTERIZER_OP(DRIVER, void, canvas_render_items, (CanvasItem *p_item_list, int p_z, const Color &p_modulate, CanvasLight *p_light), (p_item_list, p_z, p_modulate, p_light), .p(p_item_list).i(p_z).c(p_modulate).p(p_light))
/// shows the 2D shadow buffers; nothing calls it.
RASTERIZER_OP(DRIVER, void, canvas_debug_viewport_shadows, (CanvasLight *p_lights_with_shadow), (p_lights_with_shadow), .p(p_lights_with_shadow))

// ---- 2D occluders and shadow buffers ----
/// a buffer holding the segments of one occluder polygon.
RASTERIZER_OP(DRIVER, RID, canvas_light_occluder_create, (), (), )
/// replaces the segments: consecutive point pairs.
RASTERIZER_OP(DRIVER, void, canvas_light_occluder_set_polylines, (RID p_occluder, const DVector<Vector2> &p_lines), (p_occluder, p_lines), .id(p_occluder).i(p_lines.size()))
/// a 2D shadow buffer of that width.
RASTERIZER_OP(DRIVER, RID, canvas_light_shadow_buffer_create, (int p_width), (p_width), .i(p_width))
/// renders the matching occluders into the buffer and writes the projection used.
RASTERIZER_OP(DRIVER, void, canvas_light_shadow_buffer_update, (RID p_buffer, const Matrix32 &p_light_xform, int p_light_mask, float p_near, float p_far, CanvasLightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache), (p_buffer, p_light_xform, p_light_mask, p_near, p_far, p_occluders, p_xform_cache), .id(p_buffer).i(p_light_mask).p(p_occluders))

// ---- environment ----
RASTERIZER_OP(DRIVER, RID, environment_create, (), (), )
RASTERIZER_OP(DRIVER, void, environment_set_background, (RID p_env, VisualServer::EnvironmentBG p_bg), (p_env, p_bg), .id(p_env).i(p_bg))
RASTERIZER_OP(DRIVER, VisualServer::EnvironmentBG, environment_get_background, (RID p_env), (p_env), .id(p_env))
RASTERIZER_OP(DRIVER, void, environment_set_background_param, (RID p_env, VisualServer::EnvironmentBGParam p_param, const Variant &p_value), (p_env, p_param, p_value), .id(p_env).i(p_param))
RASTERIZER_OP(DRIVER, Variant, environment_get_background_param, (RID p_env, VisualServer::EnvironmentBGParam p_param), (p_env, p_param), .id(p_env).i(p_param))
RASTERIZER_OP(DRIVER, void, environment_set_enable_fx, (RID p_env, VisualServer::EnvironmentFx p_effect, bool p_enabled), (p_env, p_effect, p_enabled), .id(p_env).i(p_effect).i(p_enabled))
RASTERIZER_OP(DRIVER, bool, environment_is_fx_enabled, (RID p_env, VisualServer::EnvironmentFx p_effect), (p_env, p_effect), .id(p_env).i(p_effect))
RASTERIZER_OP(DRIVER, void, environment_fx_set_param, (RID p_env, VisualServer::EnvironmentFxParam p_param, const Variant &p_value), (p_env, p_param, p_value), .id(p_env).i(p_param))
RASTERIZER_OP(DRIVER, Variant, environment_fx_get_param, (RID p_env, VisualServer::EnvironmentFxParam p_param), (p_env, p_param), .id(p_env).i(p_param))

// ---- sampled lights ----
/// a dual-paraboloid texture of sampled light.
RASTERIZER_OP(DRIVER, RID, sampled_light_dp_create, (int p_width, int p_height), (p_width, p_height), .i(p_width).i(p_height))
/// uploads width x height colours and keeps the multiplier.
RASTERIZER_OP(DRIVER, void, sampled_light_dp_update, (RID p_sampled_light, const Color *p_data, float p_multiplier), (p_sampled_light, p_data, p_multiplier), .id(p_sampled_light))

// ---- kind tests ----
RASTERIZER_OP(DRIVER, bool, is_texture, (const RID &p_rid), (p_rid), .id(p_rid))
RASTERIZER_OP(DRIVER, bool, is_material, (const RID &p_rid), (p_rid), .id(p_rid))
RASTERIZER_OP(DRIVER, bool, is_mesh, (const RID &p_rid), (p_rid), .id(p_rid))
RASTERIZER_OP(DRIVER, bool, is_multimesh, (const RID &p_rid), (p_rid), .id(p_rid))
RASTERIZER_OP(DRIVER, bool, is_immediate, (const RID &p_rid), (p_rid), .id(p_rid))
RASTERIZER_OP(DRIVER, bool, is_particles, (const RID &p_rid), (p_rid), .id(p_rid))
RASTERIZER_OP(DRIVER, bool, is_light, (const RID &p_rid), (p_rid), .id(p_rid))
RASTERIZER_OP(DRIVER, bool, is_light_instance, (const RID &p_rid), (p_rid), .id(p_rid))
RASTERIZER_OP(DRIVER, bool, is_particles_instance, (const RID &p_rid), (p_rid), .id(p_rid))
RASTERIZER_OP(DRIVER, bool, is_skeleton, (const RID &p_rid), (p_rid), .id(p_rid))
RASTERIZER_OP(DRIVER, bool, is_environment, (const RID &p_rid), (p_rid), .id(p_rid))
RASTERIZER_OP(DRIVER, bool, is_shader, (const RID &p_rid), (p_rid), .id(p_rid))
RASTERIZER_OP(DRIVER, bool, is_canvas_light_occluder, (const RID &p_rid), (p_rid), .id(p_rid))

// ---- release, life cycle and queries ----
/// releases the record of any kind the RID names.
RASTERIZER_OP(DRIVER, void, free, (const RID &p_rid), (p_rid), .id(p_rid))
/// creates the device state; the first call the server makes.
RASTERIZER_OP(DRIVER, void, init, (), (), )
/// releases the device state; the last call the server makes.
RASTERIZER_OP(DRIVER, void, finish, (), (), )
/// asked after every end_frame; true forces a next frame.
RASTERIZER_OP(DRIVER, bool, needs_to_draw_next_frame, (), (), )
/// restores lost GPU memory; the base has nothing to restore.
RASTERIZER_OP(OPTIONAL, void, reload_vram, (), (), )
/// answers VisualServer::has_feature.
RASTERIZER_OP(DRIVER, bool, has_feature, (VisualServer::Features p_feature), (p_feature), .i(p_feature))
/// answers VisualServer::get_render_info.
RASTERIZER_OP(DRIVER, int, get_render_info, (VisualServer::RenderInfo p_info), (p_info), .i(p_info))

// clang-format on
#undef RASTERIZER_OP
#undef RASTERIZER_BASE
