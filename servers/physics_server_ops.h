/*************************************************************************/
/*  physics_server_ops.h                                                 */
/*************************************************************************/
// The operations of the PhysicsServer interface, one line each: the one
// list the interface, its script bindings and any wrapper or test double
// are made from. The copies are listed at the top of
// servers/physics_server.h.
//
//   PS_OP(return type, name, (parameters), (arguments), script)
//
// The arguments are the parameters' names, for passing the call on. The
// script column says what scripts see of the operation, and is expanded
// where the binding is made, with `method` naming the operation:
//   PS_SCRIPT("name", defaults...)  bound under that name, the trailing
//                                   parameters filled by the defaults
//   PS_NATIVE                       not visible to scripts
// The lines are in the order of the interface's slots: shapes, spaces,
// areas, bodies, joints, then the general operations.
//
// No include guard: each copy includes the list once with its own PS_OP
// (and PS_SCRIPT, PS_NATIVE); the list undefines them at its end.

#ifndef PS_OP
#error "define PS_OP(ret, name, params, args, script) before including the 3D physics server's list of operations"
#endif
#ifndef PS_SCRIPT
#define PS_SCRIPT(...)
#endif
#ifndef PS_NATIVE
#define PS_NATIVE
#endif

// -------------------------------------------------------------------
// Shapes
// -------------------------------------------------------------------
PS_OP(RID, shape_create, (ShapeType p_shape), (p_shape), PS_SCRIPT("shape_create"))
PS_OP(void, shape_set_data, (RID p_shape, const Variant &p_data), (p_shape, p_data), PS_SCRIPT("shape_set_data"))
PS_OP(void, shape_set_custom_solver_bias, (RID p_shape, real_t p_bias), (p_shape, p_bias), PS_NATIVE)
PS_OP(ShapeType, shape_get_type, (RID p_shape) const, (p_shape), PS_SCRIPT("shape_get_type"))
PS_OP(Variant, shape_get_data, (RID p_shape) const, (p_shape), PS_SCRIPT("shape_get_data"))
PS_OP(real_t, shape_get_custom_solver_bias, (RID p_shape) const, (p_shape), PS_NATIVE)

// -------------------------------------------------------------------
// Spaces
// -------------------------------------------------------------------
PS_OP(RID, space_create, (), (), PS_SCRIPT("space_create"))
PS_OP(void, space_set_active, (RID p_space, bool p_active), (p_space, p_active), PS_SCRIPT("space_set_active"))
PS_OP(bool, space_is_active, (RID p_space) const, (p_space), PS_SCRIPT("space_is_active"))
PS_OP(void, space_set_param, (RID p_space, SpaceParameter p_param, real_t p_value), (p_space, p_param, p_value), PS_SCRIPT("space_set_param"))
PS_OP(real_t, space_get_param, (RID p_space, SpaceParameter p_param) const, (p_space, p_param), PS_SCRIPT("space_get_param"))
/// Null while the space is being stepped and from a step to the next flush.
PS_OP(PhysicsDirectSpaceState *, space_get_direct_state, (RID p_space), (p_space), PS_SCRIPT("space_get_direct_state:PhysicsDirectSpaceState"))

// -------------------------------------------------------------------
// Areas
// -------------------------------------------------------------------
PS_OP(RID, area_create, (), (), PS_SCRIPT("area_create"))
PS_OP(void, area_set_space, (RID p_area, RID p_space), (p_area, p_space), PS_SCRIPT("area_set_space"))
PS_OP(RID, area_get_space, (RID p_area) const, (p_area), PS_SCRIPT("area_get_space"))
PS_OP(void, area_set_space_override_mode, (RID p_area, AreaSpaceOverrideMode p_mode), (p_area, p_mode), PS_SCRIPT("area_set_space_override_mode"))
PS_OP(AreaSpaceOverrideMode, area_get_space_override_mode, (RID p_area) const, (p_area), PS_SCRIPT("area_get_space_override_mode"))
PS_OP(void, area_add_shape, (RID p_area, RID p_shape, const Transform &p_transform), (p_area, p_shape, p_transform), PS_SCRIPT("area_add_shape", Transform()))
PS_OP(void, area_set_shape, (RID p_area, int p_shape_idx, RID p_shape), (p_area, p_shape_idx, p_shape), PS_SCRIPT("area_set_shape"))
PS_OP(void, area_set_shape_transform, (RID p_area, int p_shape_idx, const Transform &p_transform), (p_area, p_shape_idx, p_transform), PS_SCRIPT("area_set_shape_transform"))
PS_OP(int, area_get_shape_count, (RID p_area) const, (p_area), PS_SCRIPT("area_get_shape_count"))
PS_OP(RID, area_get_shape, (RID p_area, int p_shape_idx) const, (p_area, p_shape_idx), PS_SCRIPT("area_get_shape"))
PS_OP(Transform, area_get_shape_transform, (RID p_area, int p_shape_idx) const, (p_area, p_shape_idx), PS_SCRIPT("area_get_shape_transform"))
PS_OP(void, area_remove_shape, (RID p_area, int p_shape_idx), (p_area, p_shape_idx), PS_SCRIPT("area_remove_shape"))
PS_OP(void, area_clear_shapes, (RID p_area), (p_area), PS_SCRIPT("area_clear_shapes"))
PS_OP(void, area_attach_object_instance_ID, (RID p_area, ObjectID p_ID), (p_area, p_ID), PS_SCRIPT("area_attach_object_instance_ID"))
PS_OP(ObjectID, area_get_object_instance_ID, (RID p_area) const, (p_area), PS_SCRIPT("area_get_object_instance_ID"))
PS_OP(void, area_set_param, (RID p_area, AreaParameter p_param, const Variant &p_value), (p_area, p_param, p_value), PS_SCRIPT("area_set_param"))
PS_OP(void, area_set_transform, (RID p_area, const Transform &p_transform), (p_area, p_transform), PS_SCRIPT("area_set_transform"))
/// Nil for a value outside the enumeration.
PS_OP(Variant, area_get_param, (RID p_area, AreaParameter p_param) const, (p_area, p_param), PS_SCRIPT("area_get_param"))
PS_OP(Transform, area_get_transform, (RID p_area) const, (p_area), PS_SCRIPT("area_get_transform"))
/// Called from flush_queries with (status, RID, instance ID, body shape,
/// area shape); the receiver is held by instance ID.
PS_OP(void, area_set_monitor_callback, (RID p_area, Object *p_receiver, const StringName &p_method), (p_area, p_receiver, p_method), PS_SCRIPT("area_set_monitor_callback"))
PS_OP(void, area_set_ray_pickable, (RID p_area, bool p_enable), (p_area, p_enable), PS_SCRIPT("area_set_ray_pickable"))
PS_OP(bool, area_is_ray_pickable, (RID p_area) const, (p_area), PS_SCRIPT("area_is_ray_pickable"))

// -------------------------------------------------------------------
// Bodies
// -------------------------------------------------------------------
PS_OP(RID, body_create, (BodyMode p_mode, bool p_init_sleeping), (p_mode, p_init_sleeping), PS_SCRIPT("body_create", BODY_MODE_RIGID, false))
PS_OP(void, body_set_space, (RID p_body, RID p_space), (p_body, p_space), PS_SCRIPT("body_set_space"))
PS_OP(RID, body_get_space, (RID p_body) const, (p_body), PS_SCRIPT("body_get_space"))
PS_OP(void, body_set_mode, (RID p_body, BodyMode p_mode), (p_body, p_mode), PS_SCRIPT("body_set_mode"))
/// p_mode is taken and not used: scripts have always passed it.
PS_OP(BodyMode, body_get_mode, (RID p_body, BodyMode p_mode) const, (p_body, p_mode), PS_SCRIPT("body_get_mode"))
PS_OP(void, body_add_shape, (RID p_body, RID p_shape, const Transform &p_transform), (p_body, p_shape, p_transform), PS_SCRIPT("body_add_shape", Transform()))
PS_OP(void, body_set_shape, (RID p_body, int p_shape_idx, RID p_shape), (p_body, p_shape_idx, p_shape), PS_SCRIPT("body_set_shape"))
PS_OP(void, body_set_shape_transform, (RID p_body, int p_shape_idx, const Transform &p_transform), (p_body, p_shape_idx, p_transform), PS_SCRIPT("body_set_shape_transform"))
PS_OP(int, body_get_shape_count, (RID p_body) const, (p_body), PS_SCRIPT("body_get_shape_count"))
PS_OP(RID, body_get_shape, (RID p_body, int p_shape_idx) const, (p_body, p_shape_idx), PS_SCRIPT("body_get_shape"))
PS_OP(Transform, body_get_shape_transform, (RID p_body, int p_shape_idx) const, (p_body, p_shape_idx), PS_SCRIPT("body_get_shape_transform"))
PS_OP(void, body_set_shape_as_trigger, (RID p_body, int p_shape_idx, bool p_enable), (p_body, p_shape_idx, p_enable), PS_NATIVE)
PS_OP(bool, body_is_shape_set_as_trigger, (RID p_body, int p_shape_idx) const, (p_body, p_shape_idx), PS_NATIVE)
PS_OP(void, body_remove_shape, (RID p_body, int p_shape_idx), (p_body, p_shape_idx), PS_SCRIPT("body_remove_shape"))
PS_OP(void, body_clear_shapes, (RID p_body), (p_body), PS_SCRIPT("body_clear_shapes"))
PS_OP(void, body_attach_object_instance_ID, (RID p_body, uint32_t p_ID), (p_body, p_ID), PS_SCRIPT("body_attach_object_instance_ID"))
PS_OP(uint32_t, body_get_object_instance_ID, (RID p_body) const, (p_body), PS_SCRIPT("body_get_object_instance_ID"))
PS_OP(void, body_set_enable_continuous_collision_detection, (RID p_body, bool p_enable), (p_body, p_enable), PS_SCRIPT("body_set_enable_continuous_collision_detection"))
PS_OP(bool, body_is_continuous_collision_detection_enabled, (RID p_body) const, (p_body), PS_SCRIPT("body_is_continuous_collision_detection_enabled"))
PS_OP(void, body_set_layer_mask, (RID p_body, uint32_t p_mask), (p_body, p_mask), PS_NATIVE)
/// p_mask is taken and not used.
PS_OP(uint32_t, body_get_layer_mask, (RID p_body, uint32_t p_mask) const, (p_body, p_mask), PS_NATIVE)
PS_OP(void, body_set_user_flags, (RID p_body, uint32_t p_flags), (p_body, p_flags), PS_NATIVE)
/// p_flags is taken and not used.
PS_OP(uint32_t, body_get_user_flags, (RID p_body, uint32_t p_flags) const, (p_body, p_flags), PS_NATIVE)
PS_OP(void, body_set_param, (RID p_body, BodyParameter p_param, float p_value), (p_body, p_param, p_value), PS_SCRIPT("body_set_param"))
PS_OP(float, body_get_param, (RID p_body, BodyParameter p_param) const, (p_body, p_param), PS_SCRIPT("body_get_param"))
PS_OP(void, body_set_state, (RID p_body, BodyState p_state, const Variant &p_variant), (p_body, p_state, p_variant), PS_SCRIPT("body_set_state"))
PS_OP(Variant, body_get_state, (RID p_body, BodyState p_state) const, (p_body, p_state), PS_SCRIPT("body_get_state"))
PS_OP(void, body_set_applied_force, (RID p_body, const Vector3 &p_force), (p_body, p_force), PS_NATIVE)
PS_OP(Vector3, body_get_applied_force, (RID p_body) const, (p_body), PS_NATIVE)
PS_OP(void, body_set_applied_torque, (RID p_body, const Vector3 &p_torque), (p_body, p_torque), PS_NATIVE)
PS_OP(Vector3, body_get_applied_torque, (RID p_body) const, (p_body), PS_NATIVE)
/// p_pos is the offset from the body's origin, in world axes.
PS_OP(void, body_apply_impulse, (RID p_body, const Vector3 &p_pos, const Vector3 &p_impulse), (p_body, p_pos, p_impulse), PS_SCRIPT("body_apply_impulse"))
/// Replaces the linear velocity's component along the vector by the vector.
PS_OP(void, body_set_axis_velocity, (RID p_body, const Vector3 &p_axis_velocity), (p_body, p_axis_velocity), PS_SCRIPT("body_set_axis_velocity"))
PS_OP(void, body_set_axis_lock, (RID p_body, BodyAxisLock p_lock), (p_body, p_lock), PS_SCRIPT("body_set_axis_lock"))
PS_OP(BodyAxisLock, body_get_axis_lock, (RID p_body) const, (p_body), PS_SCRIPT("body_get_axis_lock"))
PS_OP(void, body_add_collision_exception, (RID p_body, RID p_body_b), (p_body, p_body_b), PS_SCRIPT("body_add_collision_exception"))
PS_OP(void, body_remove_collision_exception, (RID p_body, RID p_body_b), (p_body, p_body_b), PS_SCRIPT("body_remove_collision_exception"))
/// Appends the body's exceptions to the list.
PS_OP(void, body_get_collision_exceptions, (RID p_body, List<RID> *p_exceptions), (p_body, p_exceptions), PS_NATIVE)
PS_OP(void, body_set_max_contacts_reported, (RID p_body, int p_contacts), (p_body, p_contacts), PS_SCRIPT("body_set_max_contacts_reported"))
PS_OP(int, body_get_max_contacts_reported, (RID p_body) const, (p_body), PS_SCRIPT("body_get_max_contacts_reported"))
PS_OP(void, body_set_contacts_reported_depth_treshold, (RID p_body, float p_treshold), (p_body, p_treshold), PS_NATIVE)
PS_OP(float, body_get_contacts_reported_depth_treshold, (RID p_body) const, (p_body), PS_NATIVE)
/// The server stops applying gravity, damping and the applied force and
/// torque to the body.
PS_OP(void, body_set_omit_force_integration, (RID p_body, bool p_omit), (p_body, p_omit), PS_SCRIPT("body_set_omit_force_integration"))
PS_OP(bool, body_is_omitting_force_integration, (RID p_body) const, (p_body), PS_SCRIPT("body_is_omitting_force_integration"))
/// Called from flush_queries with the body's direct state, and p_udata
/// after it unless it is nil.
PS_OP(void, body_set_force_integration_callback, (RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata), (p_body, p_receiver, p_method, p_udata), PS_SCRIPT("body_set_force_integration_callback", Variant()))
PS_OP(void, body_set_ray_pickable, (RID p_body, bool p_enable), (p_body, p_enable), PS_SCRIPT("body_set_ray_pickable"))
PS_OP(bool, body_is_ray_pickable, (RID p_body) const, (p_body), PS_SCRIPT("body_is_ray_pickable"))

// -------------------------------------------------------------------
// Joints
// -------------------------------------------------------------------
PS_OP(JointType, joint_get_type, (RID p_joint) const, (p_joint), PS_SCRIPT("joint_get_type"))
/// Clamped to 0 .. JOINT_SOLVER_PRIORITY_MAX, with a report outside it.
PS_OP(void, joint_set_solver_priority, (RID p_joint, int p_priority), (p_joint, p_priority), PS_SCRIPT("joint_set_solver_priority"))
PS_OP(int, joint_get_solver_priority, (RID p_joint) const, (p_joint), PS_SCRIPT("joint_get_solver_priority"))

PS_OP(RID, joint_create_pin, (RID p_body_A, const Vector3 &p_local_A, RID p_body_B, const Vector3 &p_local_B), (p_body_A, p_local_A, p_body_B, p_local_B), PS_SCRIPT("joint_create_pin"))
PS_OP(void, pin_joint_set_param, (RID p_joint, PinJointParam p_param, float p_value), (p_joint, p_param, p_value), PS_SCRIPT("pin_joint_set_param"))
PS_OP(float, pin_joint_get_param, (RID p_joint, PinJointParam p_param) const, (p_joint, p_param), PS_SCRIPT("pin_joint_get_param"))
PS_OP(void, pin_joint_set_local_A, (RID p_joint, const Vector3 &p_A), (p_joint, p_A), PS_SCRIPT("pin_joint_set_local_A"))
PS_OP(Vector3, pin_joint_get_local_A, (RID p_joint) const, (p_joint), PS_SCRIPT("pin_joint_get_local_A"))
PS_OP(void, pin_joint_set_local_B, (RID p_joint, const Vector3 &p_B), (p_joint, p_B), PS_SCRIPT("pin_joint_set_local_B"))
PS_OP(Vector3, pin_joint_get_local_B, (RID p_joint) const, (p_joint), PS_SCRIPT("pin_joint_get_local_B"))

PS_OP(RID, joint_create_hinge, (RID p_body_A, const Transform &p_frame_A, RID p_body_B, const Transform &p_frame_B), (p_body_A, p_frame_A, p_body_B, p_frame_B), PS_SCRIPT("joint_create_hinge"))
PS_OP(RID, joint_create_hinge_simple, (RID p_body_A, const Vector3 &p_pivot_A, const Vector3 &p_axis_A, RID p_body_B, const Vector3 &p_pivot_B, const Vector3 &p_axis_B), (p_body_A, p_pivot_A, p_axis_A, p_body_B, p_pivot_B, p_axis_B), PS_NATIVE)
PS_OP(void, hinge_joint_set_param, (RID p_joint, HingeJointParam p_param, float p_value), (p_joint, p_param, p_value), PS_SCRIPT("hinge_joint_set_param"))
PS_OP(float, hinge_joint_get_param, (RID p_joint, HingeJointParam p_param) const, (p_joint, p_param), PS_SCRIPT("hinge_joint_get_param"))
PS_OP(void, hinge_joint_set_flag, (RID p_joint, HingeJointFlag p_flag, bool p_value), (p_joint, p_flag, p_value), PS_SCRIPT("hinge_joint_set_flag"))
PS_OP(bool, hinge_joint_get_flag, (RID p_joint, HingeJointFlag p_flag) const, (p_joint, p_flag), PS_SCRIPT("hinge_joint_get_flag"))

PS_OP(RID, joint_create_slider, (RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B), (p_body_A, p_local_frame_A, p_body_B, p_local_frame_B), PS_SCRIPT("joint_create_slider"))
PS_OP(void, slider_joint_set_param, (RID p_joint, SliderJointParam p_param, float p_value), (p_joint, p_param, p_value), PS_SCRIPT("slider_joint_set_param"))
PS_OP(float, slider_joint_get_param, (RID p_joint, SliderJointParam p_param) const, (p_joint, p_param), PS_SCRIPT("slider_joint_get_param"))

PS_OP(RID, joint_create_cone_twist, (RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B), (p_body_A, p_local_frame_A, p_body_B, p_local_frame_B), PS_SCRIPT("joint_create_cone_twist"))
PS_OP(void, cone_twist_joint_set_param, (RID p_joint, ConeTwistJointParam p_param, float p_value), (p_joint, p_param, p_value), PS_SCRIPT("cone_twist_joint_set_param"))
PS_OP(float, cone_twist_joint_get_param, (RID p_joint, ConeTwistJointParam p_param) const, (p_joint, p_param), PS_SCRIPT("cone_twist_joint_get_param"))

PS_OP(RID, joint_create_generic_6dof, (RID p_body_A, const Transform &p_local_frame_A, RID p_body_B, const Transform &p_local_frame_B), (p_body_A, p_local_frame_A, p_body_B, p_local_frame_B), PS_SCRIPT("joint_create_generic_6dof"))
PS_OP(void, generic_6dof_joint_set_param, (RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisParam p_param, float p_value), (p_joint, p_axis, p_param, p_value), PS_SCRIPT("generic_6dof_joint_set_param"))
PS_OP(float, generic_6dof_joint_get_param, (RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisParam p_param), (p_joint, p_axis, p_param), PS_SCRIPT("generic_6dof_joint_get_param"))
PS_OP(void, generic_6dof_joint_set_flag, (RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisFlag p_flag, bool p_enable), (p_joint, p_axis, p_flag, p_enable), PS_SCRIPT("generic_6dof_joint_set_flag"))
PS_OP(bool, generic_6dof_joint_get_flag, (RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisFlag p_flag), (p_joint, p_axis, p_flag), PS_SCRIPT("generic_6dof_joint_get_flag"))

// -------------------------------------------------------------------
// General and lifecycle
// -------------------------------------------------------------------
/// Releases a shape, body, area, space or joint.
PS_OP(void, free, (RID p_rid), (p_rid), PS_SCRIPT("free_rid"))
/// An inactive server neither steps nor reports.
PS_OP(void, set_active, (bool p_active), (p_active), PS_SCRIPT("set_active"))
PS_OP(void, init, (), (), PS_NATIVE)
/// A step not above 0 (or NaN) advances nothing.
PS_OP(void, step, (float p_step), (p_step), PS_NATIVE)
/// Start of each fixed step.
PS_OP(void, sync, (), (), PS_NATIVE)
/// Delivers the pending callbacks of every active space.
PS_OP(void, flush_queries, (), (), PS_NATIVE)
PS_OP(void, finish, (), (), PS_NATIVE)
/// Counters of the last step summed over the active spaces; 0 for a value
/// outside the enumeration.
PS_OP(int, get_process_info, (ProcessInfo p_info), (p_info), PS_SCRIPT("get_process_info"))

#undef PS_OP
#undef PS_SCRIPT
#undef PS_NATIVE
