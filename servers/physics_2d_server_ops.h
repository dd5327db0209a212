/*************************************************************************/
/*  physics_2d_server_ops.h                                              */
/*************************************************************************/
// The operations of the Physics2DServer interface, one line each: the one
// list the interface, its script bindings and any wrapper or test double
// are made from. The copies are listed at the top of
// servers/physics_2d_server.h.
//
//   PS2D_OP(return type, name, (parameters), (arguments), script)
//   PS2D_BUILTIN(...)   the same columns, for what the interface itself
//                       implements on top of the others (a copy that does
//                       not define it skips the line)
//
// The arguments are the parameters' names, for passing the call on. The
// script column says what scripts see of the operation, and is expanded
// where the binding is made, with `method` naming the operation:
//   PS2D_SCRIPT("name", defaults...)  bound under that name, the trailing
//                                     parameters filled by the defaults
//   PS2D_NATIVE                       not visible to scripts
// The lines are in the order scripts see them bound: shapes, spaces, areas,
// bodies, the motion test, joints, then the general operations.
//
// No include guard: each copy includes the list once with its own PS2D_OP
// (and PS2D_BUILTIN, PS2D_SCRIPT, PS2D_NATIVE); the list undefines them at
// its end.

#ifndef PS2D_OP
#error "define PS2D_OP(ret, name, params, args, script) before including the 2D physics server's list of operations"
#endif
#ifndef PS2D_BUILTIN
#define PS2D_BUILTIN(m_ret, m_name, m_params, m_args, m_script)
#endif
#ifndef PS2D_SCRIPT
#define PS2D_SCRIPT(...)
#endif
#ifndef PS2D_NATIVE
#define PS2D_NATIVE
#endif

// -------------------------------------------------------------------
// Shapes
// -------------------------------------------------------------------
PS2D_OP(RID, shape_create, (ShapeType p_shape), (p_shape), PS2D_SCRIPT("shape_create"))
PS2D_OP(void, shape_set_data, (RID p_shape, const Variant &p_data), (p_shape, p_data), PS2D_SCRIPT("shape_set_data"))
PS2D_OP(void, shape_set_custom_solver_bias, (RID p_shape, real_t p_bias), (p_shape, p_bias), PS2D_NATIVE)
PS2D_OP(ShapeType, shape_get_type, (RID p_shape) const, (p_shape), PS2D_SCRIPT("shape_get_type"))
PS2D_OP(Variant, shape_get_data, (RID p_shape) const, (p_shape), PS2D_SCRIPT("shape_get_data"))
PS2D_OP(real_t, shape_get_custom_solver_bias, (RID p_shape) const, (p_shape), PS2D_NATIVE)
/// Contacts as point pairs: r_results holds 2 × p_result_max points.
PS2D_OP(bool, shape_collide, (RID p_shape_A, const Matrix32 &p_xform_A, const Vector2 &p_motion_A, RID p_shape_B, const Matrix32 &p_xform_B, const Vector2 &p_motion_B, Vector2 *r_results, int p_result_max, int &r_result_count), (p_shape_A, p_xform_A, p_motion_A, p_shape_B, p_xform_B, p_motion_B, r_results, p_result_max, r_result_count), PS2D_NATIVE)

// -------------------------------------------------------------------
// Spaces
// -------------------------------------------------------------------
PS2D_OP(RID, space_create, (), (), PS2D_SCRIPT("space_create"))
PS2D_OP(void, space_set_active, (RID p_space, bool p_active), (p_space, p_active), PS2D_SCRIPT("space_set_active"))
PS2D_OP(bool, space_is_active, (RID p_space) const, (p_space), PS2D_SCRIPT("space_is_active"))
PS2D_OP(void, space_set_param, (RID p_space, SpaceParameter p_param, real_t p_value), (p_space, p_param, p_value), PS2D_SCRIPT("space_set_param"))
PS2D_OP(real_t, space_get_param, (RID p_space, SpaceParameter p_param) const, (p_space, p_param), PS2D_SCRIPT("space_get_param"))
/// Null while the space is being stepped.
PS2D_OP(Physics2DDirectSpaceState *, space_get_direct_state, (RID p_space), (p_space), PS2D_SCRIPT("space_get_direct_state:Physics2DDirectSpaceState"))

// -------------------------------------------------------------------
// Areas
// -------------------------------------------------------------------
PS2D_OP(RID, area_create, (), (), PS2D_SCRIPT("area_create"))
PS2D_OP(void, area_set_space, (RID p_area, RID p_space), (p_area, p_space), PS2D_SCRIPT("area_set_space"))
PS2D_OP(RID, area_get_space, (RID p_area) const, (p_area), PS2D_SCRIPT("area_get_space"))
PS2D_OP(void, area_set_space_override_mode, (RID p_area, AreaSpaceOverrideMode p_mode), (p_area, p_mode), PS2D_SCRIPT("area_set_space_override_mode"))
PS2D_OP(AreaSpaceOverrideMode, area_get_space_override_mode, (RID p_area) const, (p_area), PS2D_SCRIPT("area_get_space_override_mode"))
PS2D_OP(void, area_add_shape, (RID p_area, RID p_shape, const Matrix32 &p_transform), (p_area, p_shape, p_transform), PS2D_SCRIPT("area_add_shape", Matrix32()))
PS2D_OP(void, area_set_shape, (RID p_area, int p_shape_idx, RID p_shape), (p_area, p_shape_idx, p_shape), PS2D_SCRIPT("area_set_shape"))
PS2D_OP(void, area_set_shape_transform, (RID p_area, int p_shape_idx, const Matrix32 &p_transform), (p_area, p_shape_idx, p_transform), PS2D_SCRIPT("area_set_shape_transform"))
PS2D_OP(int, area_get_shape_count, (RID p_area) const, (p_area), PS2D_SCRIPT("area_get_shape_count"))
PS2D_OP(RID, area_get_shape, (RID p_area, int p_shape_idx) const, (p_area, p_shape_idx), PS2D_SCRIPT("area_get_shape"))
PS2D_OP(Matrix32, area_get_shape_transform, (RID p_area, int p_shape_idx) const, (p_area, p_shape_idx), PS2D_SCRIPT("area_get_shape_transform"))
PS2D_OP(void, area_remove_shape, (RID p_area, int p_shape_idx), (p_area, p_shape_idx), PS2D_SCRIPT("area_remove_shape"))
PS2D_OP(void, area_clear_shapes, (RID p_area), (p_area), PS2D_SCRIPT("area_clear_shapes"))
PS2D_OP(void, area_attach_object_instance_ID, (RID p_area, ObjectID p_ID), (p_area, p_ID), PS2D_SCRIPT("area_attach_object_instance_ID"))
PS2D_OP(ObjectID, area_get_object_instance_ID, (RID p_area) const, (p_area), PS2D_SCRIPT("area_get_object_instance_ID"))
PS2D_OP(void, area_set_param, (RID p_area, AreaParameter p_param, const Variant &p_value), (p_area, p_param, p_value), PS2D_SCRIPT("area_set_param"))
PS2D_OP(void, area_set_transform, (RID p_area, const Matrix32 &p_transform), (p_area, p_transform), PS2D_SCRIPT("area_set_transform"))
/// Nil for a value outside the enumeration.
PS2D_OP(Variant, area_get_param, (RID p_parea, AreaParameter p_param) const, (p_parea, p_param), PS2D_SCRIPT("area_get_param"))
PS2D_OP(Matrix32, area_get_transform, (RID p_area) const, (p_area), PS2D_SCRIPT("area_get_transform"))
PS2D_OP(void, area_set_collision_mask, (RID p_area, uint32_t p_mask), (p_area, p_mask), PS2D_SCRIPT("area_set_collision_mask"))
PS2D_OP(void, area_set_layer_mask, (RID p_area, uint32_t p_mask), (p_area, p_mask), PS2D_SCRIPT("area_set_layer_mask"))
PS2D_OP(void, area_set_monitorable, (RID p_area, bool p_monitorable), (p_area, p_monitorable), PS2D_NATIVE)
PS2D_OP(void, area_set_pickable, (RID p_area, bool p_pickable), (p_area, p_pickable), PS2D_NATIVE)
/// Called from flush_queries with (status, RID, instance ID, other shape,
/// own shape); the receiver is held by instance ID.
PS2D_OP(void, area_set_monitor_callback, (RID p_area, Object *p_receiver, const StringName &p_method), (p_area, p_receiver, p_method), PS2D_SCRIPT("area_set_monitor_callback"))
PS2D_OP(void, area_set_area_monitor_callback, (RID p_area, Object *p_receiver, const StringName &p_method), (p_area, p_receiver, p_method), PS2D_NATIVE)

// -------------------------------------------------------------------
// Bodies
// -------------------------------------------------------------------
PS2D_OP(RID, body_create, (BodyMode p_mode, bool p_init_sleeping), (p_mode, p_init_sleeping), PS2D_SCRIPT("body_create", BODY_MODE_RIGID, false))
PS2D_OP(void, body_set_space, (RID p_body, RID p_space), (p_body, p_space), PS2D_SCRIPT("body_set_space"))
PS2D_OP(RID, body_get_space, (RID p_body) const, (p_body), PS2D_SCRIPT("body_get_space"))
PS2D_OP(void, body_set_mode, (RID p_body, BodyMode p_mode), (p_body, p_mode), PS2D_SCRIPT("body_set_mode"))
PS2D_OP(BodyMode, body_get_mode, (RID p_body) const, (p_body), PS2D_SCRIPT("body_get_mode"))
PS2D_OP(void, body_add_shape, (RID p_body, RID p_shape, const Matrix32 &p_transform), (p_body, p_shape, p_transform), PS2D_SCRIPT("body_add_shape", Matrix32()))
PS2D_OP(void, body_set_shape, (RID p_body, int p_shape_idx, RID p_shape), (p_body, p_shape_idx, p_shape), PS2D_SCRIPT("body_set_shape"))
PS2D_OP(void, body_set_shape_transform, (RID p_body, int p_shape_idx, const Matrix32 &p_transform), (p_body, p_shape_idx, p_transform), PS2D_SCRIPT("body_set_shape_transform"))
PS2D_OP(void, body_set_shape_metadata, (RID p_body, int p_shape_idx, const Variant &p_metadata), (p_body, p_shape_idx, p_metadata), PS2D_SCRIPT("body_set_shape_metadata"))
PS2D_OP(int, body_get_shape_count, (RID p_body) const, (p_body), PS2D_SCRIPT("body_get_shape_count"))
PS2D_OP(RID, body_get_shape, (RID p_body, int p_shape_idx) const, (p_body, p_shape_idx), PS2D_SCRIPT("body_get_shape"))
PS2D_OP(Matrix32, body_get_shape_transform, (RID p_body, int p_shape_idx) const, (p_body, p_shape_idx), PS2D_SCRIPT("body_get_shape_transform"))
PS2D_OP(Variant, body_get_shape_metadata, (RID p_body, int p_shape_idx) const, (p_body, p_shape_idx), PS2D_SCRIPT("body_get_shape_metadata"))
PS2D_OP(void, body_set_shape_as_trigger, (RID p_body, int p_shape_idx, bool p_enable), (p_body, p_shape_idx, p_enable), PS2D_SCRIPT("body_set_shape_as_trigger"))
PS2D_OP(bool, body_is_shape_set_as_trigger, (RID p_body, int p_shape_idx) const, (p_body, p_shape_idx), PS2D_SCRIPT("body_is_shape_set_as_trigger"))
PS2D_OP(void, body_remove_shape, (RID p_body, int p_shape_idx), (p_body, p_shape_idx), PS2D_SCRIPT("body_remove_shape"))
PS2D_OP(void, body_clear_shapes, (RID p_body), (p_body), PS2D_SCRIPT("body_clear_shapes"))
PS2D_OP(void, body_attach_object_instance_ID, (RID p_body, uint32_t p_ID), (p_body, p_ID), PS2D_SCRIPT("body_attach_object_instance_ID"))
PS2D_OP(uint32_t, body_get_object_instance_ID, (RID p_body) const, (p_body), PS2D_SCRIPT("body_get_object_instance_ID"))
PS2D_OP(void, body_set_continuous_collision_detection_mode, (RID p_body, CCDMode p_mode), (p_body, p_mode), PS2D_SCRIPT("body_set_continuous_collision_detection_mode"))
PS2D_OP(CCDMode, body_get_continuous_collision_detection_mode, (RID p_body) const, (p_body), PS2D_SCRIPT("body_get_continuous_collision_detection_mode"))
PS2D_OP(void, body_set_layer_mask, (RID p_body, uint32_t p_flags), (p_body, p_flags), PS2D_SCRIPT("body_set_layer_mask"))
/// p_flags is taken and not used: scripts have always passed it.
PS2D_OP(uint32_t, body_get_layer_mask, (RID p_body, uint32_t p_flags) const, (p_body, p_flags), PS2D_SCRIPT("body_get_layer_mask"))
PS2D_OP(void, body_set_collision_mask, (RID p_body, uint32_t p_flags), (p_body, p_flags), PS2D_SCRIPT("body_set_collision_mask"))
/// p_flags is taken and not used, as for the layer mask.
PS2D_OP(uint32_t, body_get_collision_mask, (RID p_body, uint32_t p_flags) const, (p_body, p_flags), PS2D_SCRIPT("body_get_collision_mask"))
PS2D_OP(void, body_set_param, (RID p_body, BodyParameter p_param, float p_value), (p_body, p_param, p_value), PS2D_SCRIPT("body_set_param"))
PS2D_OP(float, body_get_param, (RID p_body, BodyParameter p_param) const, (p_body, p_param), PS2D_SCRIPT("body_get_param"))
PS2D_OP(void, body_set_state, (RID p_body, BodyState p_state, const Variant &p_variant), (p_body, p_state, p_variant), PS2D_SCRIPT("body_set_state"))
PS2D_OP(Variant, body_get_state, (RID p_body, BodyState p_state) const, (p_body, p_state), PS2D_SCRIPT("body_get_state"))
PS2D_OP(void, body_set_applied_force, (RID p_body, const Vector2 &p_force), (p_body, p_force), PS2D_NATIVE)
PS2D_OP(Vector2, body_get_applied_force, (RID p_body) const, (p_body), PS2D_NATIVE)
PS2D_OP(void, body_set_applied_torque, (RID p_body, float p_torque), (p_body, p_torque), PS2D_NATIVE)
PS2D_OP(float, body_get_applied_torque, (RID p_body) const, (p_body), PS2D_NATIVE)
/// p_pos is the offset from the body's centre.
PS2D_OP(void, body_apply_impulse, (RID p_body, const Vector2 &p_pos, const Vector2 &p_impulse), (p_body, p_pos, p_impulse), PS2D_SCRIPT("body_apply_impulse"))
/// Replaces the linear velocity's component along the vector by the vector.
PS2D_OP(void, body_set_axis_velocity, (RID p_body, const Vector2 &p_axis_velocity), (p_body, p_axis_velocity), PS2D_SCRIPT("body_set_axis_velocity"))
PS2D_OP(void, body_add_collision_exception, (RID p_body, RID p_body_b), (p_body, p_body_b), PS2D_SCRIPT("body_add_collision_exception"))
PS2D_OP(void, body_remove_collision_exception, (RID p_body, RID p_body_b), (p_body, p_body_b), PS2D_SCRIPT("body_remove_collision_exception"))
/// Appends the body's exceptions to the list.
PS2D_OP(void, body_get_collision_exceptions, (RID p_body, List<RID> *p_exceptions), (p_body, p_exceptions), PS2D_NATIVE)
PS2D_OP(void, body_set_max_contacts_reported, (RID p_body, int p_contacts), (p_body, p_contacts), PS2D_SCRIPT("body_set_max_contacts_reported"))
PS2D_OP(int, body_get_max_contacts_reported, (RID p_body) const, (p_body), PS2D_SCRIPT("body_get_max_contacts_reported"))
/// The zero vector switches one-way collision off.
PS2D_OP(void, body_set_one_way_collision_direction, (RID p_body, const Vector2 &p_direction), (p_body, p_direction), PS2D_SCRIPT("body_set_one_way_collision_direction"))
PS2D_OP(Vector2, body_get_one_way_collision_direction, (RID p_body) const, (p_body), PS2D_SCRIPT("body_get_one_way_collision_direction"))
PS2D_OP(void, body_set_one_way_collision_max_depth, (RID p_body, float p_max_depth), (p_body, p_max_depth), PS2D_SCRIPT("body_set_one_way_collision_max_depth"))
PS2D_OP(float, body_get_one_way_collision_max_depth, (RID p_body) const, (p_body), PS2D_SCRIPT("body_get_one_way_collision_max_depth"))
PS2D_OP(void, body_set_contacts_reported_depth_treshold, (RID p_body, float p_treshold), (p_body, p_treshold), PS2D_NATIVE)
PS2D_OP(float, body_get_contacts_reported_depth_treshold, (RID p_body) const, (p_body), PS2D_NATIVE)
/// The server stops applying gravity, damping and the applied force and
/// torque to the body.
PS2D_OP(void, body_set_omit_force_integration, (RID p_body, bool p_omit), (p_body, p_omit), PS2D_SCRIPT("body_set_omit_force_integration"))
PS2D_OP(bool, body_is_omitting_force_integration, (RID p_body) const, (p_body), PS2D_SCRIPT("body_is_omitting_force_integration"))
/// Called from flush_queries with the body's direct state, and p_udata
/// after it unless it is nil.
PS2D_OP(void, body_set_force_integration_callback, (RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata), (p_body, p_receiver, p_method, p_udata), PS2D_SCRIPT("body_set_force_integration_callback"))
/// As shape_collide, between one shape of the body and a free shape.
PS2D_OP(bool, body_collide_shape, (RID p_body, int p_body_shape, RID p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_motion, Vector2 *r_results, int p_result_max, int &r_result_count), (p_body, p_body_shape, p_shape, p_shape_xform, p_motion, r_results, p_result_max, r_result_count), PS2D_NATIVE)
PS2D_OP(void, body_set_pickable, (RID p_body, bool p_pickable), (p_body, p_pickable), PS2D_NATIVE)
/// Whether moving the body by p_motion (margin p_margin) collides; fills
/// r_result when it is not null.
PS2D_OP(bool, body_test_motion, (RID p_body, const Vector2 &p_motion, float p_margin, MotionResult *r_result), (p_body, p_motion, p_margin, r_result), PS2D_NATIVE)

// -------------------------------------------------------------------
// The motion test for scripts
// -------------------------------------------------------------------
/// body_test_motion filling p_result's record, or none for a null one.
PS2D_BUILTIN(bool, _body_test_motion, (RID p_body, const Vector2 &p_motion, float p_margin, const Ref<Physics2DTestMotionResult> &p_result), (p_body, p_motion, p_margin, p_result), PS2D_SCRIPT("body_test_motion", 0.08, Variant()))

// -------------------------------------------------------------------
// Joints
// -------------------------------------------------------------------
PS2D_OP(void, joint_set_param, (RID p_joint, JointParam p_param, real_t p_value), (p_joint, p_param, p_value), PS2D_SCRIPT("joint_set_param"))
PS2D_OP(real_t, joint_get_param, (RID p_joint, JointParam p_param) const, (p_joint, p_param), PS2D_SCRIPT("joint_get_param"))
/// An empty p_body_b pins body A to the world.
PS2D_OP(RID, pin_joint_create, (const Vector2 &p_pos, RID p_body_a, RID p_body_b), (p_pos, p_body_a, p_body_b), PS2D_SCRIPT("pin_joint_create", RID()))
PS2D_OP(RID, groove_joint_create, (const Vector2 &p_a_groove1, const Vector2 &p_a_groove2, const Vector2 &p_b_anchor, RID p_body_a, RID p_body_b), (p_a_groove1, p_a_groove2, p_b_anchor, p_body_a, p_body_b), PS2D_SCRIPT("groove_joint_create", RID(), RID()))
PS2D_OP(RID, damped_spring_joint_create, (const Vector2 &p_anchor_a, const Vector2 &p_anchor_b, RID p_body_a, RID p_body_b), (p_anchor_a, p_anchor_b, p_body_a, p_body_b), PS2D_SCRIPT("damped_spring_joint_create", RID()))
PS2D_OP(void, damped_string_joint_set_param, (RID p_joint, DampedStringParam p_param, real_t p_value), (p_joint, p_param, p_value), PS2D_SCRIPT("damped_string_joint_set_param"))
PS2D_OP(real_t, damped_string_joint_get_param, (RID p_joint, DampedStringParam p_param) const, (p_joint, p_param), PS2D_SCRIPT("damped_string_joint_get_param"))
PS2D_OP(JointType, joint_get_type, (RID p_joint) const, (p_joint), PS2D_SCRIPT("joint_get_type"))

// -------------------------------------------------------------------
// General and lifecycle
// -------------------------------------------------------------------
/// Releases a shape, body, area, space or joint.
PS2D_OP(void, free, (RID p_rid), (p_rid), PS2D_SCRIPT("free_rid"))
/// An inactive server neither steps nor reports.
PS2D_OP(void, set_active, (bool p_active), (p_active), PS2D_SCRIPT("set_active"))
PS2D_OP(void, init, (), (), PS2D_NATIVE)
PS2D_OP(void, step, (float p_step), (p_step), PS2D_NATIVE)
/// Start of each fixed step.
PS2D_OP(void, sync, (), (), PS2D_NATIVE)
/// Delivers the pending callbacks of every active space.
PS2D_OP(void, flush_queries, (), (), PS2D_NATIVE)
PS2D_OP(void, finish, (), (), PS2D_NATIVE)
/// Counters of the last step summed over the active spaces; 0 for a value
/// outside the enumeration.
PS2D_OP(int, get_process_info, (ProcessInfo p_info), (p_info), PS2D_SCRIPT("get_process_info"))

#undef PS2D_OP
#undef PS2D_BUILTIN
#undef PS2D_SCRIPT
#undef PS2D_NATIVE
