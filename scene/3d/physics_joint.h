/*************************************************************************/
/*  physics_joint.h                                                      */
/*************************************************************************/
// The 3D joint nodes: one server joint between two bodies named by node
// paths, built when the node is ready (or a path changes, inside the tree)
// from the node's and the bodies' global transforms at that moment, and
// freed when the node leaves the tree. Nothing else rebuilds it: moving the
// node or a body takes effect at the next build. Parameters set while a
// joint exists are forwarded one by one; the rest wait for the next build.
//
//   Joint ............ paths, solver priority, build and free, the
//                      collision exception between the two bodies
//   PinJoint ......... one pivot point
//   HingeJoint ....... turning about the node's Z axis
//   SliderJoint ...... sliding along and turning about the node's X axis
//   ConeTwistJoint ... a ball joint with swing and twist limits
//   Generic6DOFJoint . limits and motors per axis
//
// A body joined to itself is refused by the node. The server frees a joint
// together with either of its bodies; the node then forgets the joint
// instead of freeing it again. Parameters that are not finite are refused,
// as the server refuses them, so the node never holds a value the server
// does not have.
#ifndef VARLO_SCENE_3D_PHYSICS_JOINT_H
#define VARLO_SCENE_3D_PHYSICS_JOINT_H

#include "scene/3d/spatial.h"

class PhysicsBody;

/// Abstract joint node: finds the bodies and owns the server joint.
class Joint : public Spatial {
	OBJ_TYPE(Joint, Spatial);

	// The pair whose collision exception the node added; valid together,
	// and only while the joint joins two bodies.
	RID ba;
	RID bb;
	RID joint;
	NodePath a;
	NodePath b;
	int solver_priority = 1;
	// The body nodes of the built joint, to know when the server freed it.
	ObjectID body_a_id = 0;
	ObjectID body_b_id = 0;

	/// Whether a joint was built and both of its bodies still exist.
	bool _joint_alive() const;

protected:
	void _update_joint(bool p_only_free = false);
	void _notification(int p_what);
	static void _bind_methods();

	/// Builds the server joint of the kind and sends it every parameter;
	/// p_body_b is null for a joint to the world.
	virtual RID _configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) = 0;

	/// The joint frame in each body's space (the world's without body B),
	/// with orthonormal bases.
	void _frames(PhysicsBody *p_body_a, PhysicsBody *p_body_b, Transform &r_frame_a, Transform &r_frame_b) const;

public:
	void set_node_a(const NodePath &p_node_a);
	NodePath get_node_a() const;
	void set_node_b(const NodePath &p_node_b);
	NodePath get_node_b() const;

	/// Stored as given; the server clamps it to its range.
	void set_solver_priority(int p_priority);
	int get_solver_priority() const;

	/// The live server joint, or the empty RID.
	RID get_joint() const;

	Joint() {}
	~Joint();
};

/// Pins two bodies together at the node's position.
class PinJoint : public Joint {
	OBJ_TYPE(PinJoint, Joint);

public:
	enum Param : int {
		PARAM_BIAS,
		PARAM_DAMPING,
		PARAM_IMPULSE_CLAMP,
	};

private:
	float params[3];

protected:
	virtual RID _configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) override;
	static void _bind_methods();

public:
	void set_param(Param p_param, float p_value);
	float get_param(Param p_param) const;

	PinJoint();
};

/// Lets two bodies turn about the node's Z axis, with limits and a motor.
class HingeJoint : public Joint {
	OBJ_TYPE(HingeJoint, Joint);

public:
	enum Param : int {
		PARAM_BIAS,
		PARAM_LIMIT_UPPER,
		PARAM_LIMIT_LOWER,
		PARAM_LIMIT_BIAS,
		PARAM_LIMIT_SOFTNESS,
		PARAM_LIMIT_RELAXATION,
		PARAM_MOTOR_TARGET_VELOCITY,
		PARAM_MOTOR_MAX_IMPULSE,
		PARAM_MAX,
	};

	enum Flag : int {
		FLAG_USE_LIMIT,
		FLAG_ENABLE_MOTOR,
		FLAG_MAX,
	};

private:
	float params[PARAM_MAX];
	bool flags[FLAG_MAX];

	// The limits in degrees, for the property list.
	void _set_upper_limit(float p_degrees);
	float _get_upper_limit() const;
	void _set_lower_limit(float p_degrees);
	float _get_lower_limit() const;

protected:
	virtual RID _configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) override;
	static void _bind_methods();

public:
	void set_param(Param p_param, float p_value);
	float get_param(Param p_param) const;
	void set_flag(Flag p_flag, bool p_value);
	bool get_flag(Flag p_flag) const;

	HingeJoint();
};

/// Lets body B slide along and turn about the node's X axis.
class SliderJoint : public Joint {
	OBJ_TYPE(SliderJoint, Joint);

public:
	enum Param : int {
		PARAM_LINEAR_LIMIT_UPPER,
		PARAM_LINEAR_LIMIT_LOWER,
		PARAM_LINEAR_LIMIT_SOFTNESS,
		PARAM_LINEAR_LIMIT_RESTITUTION,
		PARAM_LINEAR_LIMIT_DAMPING,
		PARAM_LINEAR_MOTION_SOFTNESS,
		PARAM_LINEAR_MOTION_RESTITUTION,
		PARAM_LINEAR_MOTION_DAMPING,
		PARAM_LINEAR_ORTHOGONAL_SOFTNESS,
		PARAM_LINEAR_ORTHOGONAL_RESTITUTION,
		PARAM_LINEAR_ORTHOGONAL_DAMPING,
		PARAM_ANGULAR_LIMIT_UPPER,
		PARAM_ANGULAR_LIMIT_LOWER,
		PARAM_ANGULAR_LIMIT_SOFTNESS,
		PARAM_ANGULAR_LIMIT_RESTITUTION,
		PARAM_ANGULAR_LIMIT_DAMPING,
		PARAM_ANGULAR_MOTION_SOFTNESS,
		PARAM_ANGULAR_MOTION_RESTITUTION,
		PARAM_ANGULAR_MOTION_DAMPING,
		PARAM_ANGULAR_ORTHOGONAL_SOFTNESS,
		PARAM_ANGULAR_ORTHOGONAL_RESTITUTION,
		PARAM_ANGULAR_ORTHOGONAL_DAMPING,
		PARAM_MAX,
	};

private:
	float params[PARAM_MAX];

	void _set_upper_limit_angular(float p_degrees);
	float _get_upper_limit_angular() const;
	void _set_lower_limit_angular(float p_degrees);
	float _get_lower_limit_angular() const;

protected:
	virtual RID _configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) override;
	static void _bind_methods();

public:
	void set_param(Param p_param, float p_value);
	float get_param(Param p_param) const;

	SliderJoint();
};

/// A ball joint whose swing about the node's X axis and twist are limited.
class ConeTwistJoint : public Joint {
	OBJ_TYPE(ConeTwistJoint, Joint);

public:
	enum Param : int {
		PARAM_SWING_SPAN,
		PARAM_TWIST_SPAN,
		PARAM_BIAS,
		PARAM_SOFTNESS,
		PARAM_RELAXATION,
		PARAM_MAX,
	};

private:
	float params[PARAM_MAX];

	void _set_swing_span(float p_degrees);
	float _get_swing_span() const;
	void _set_twist_span(float p_degrees);
	float _get_twist_span() const;

protected:
	virtual RID _configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) override;
	static void _bind_methods();

public:
	void set_param(Param p_param, float p_value);
	float get_param(Param p_param) const;

	ConeTwistJoint();
};

/// Linear and angular limits and an angular motor on each of three axes.
class Generic6DOFJoint : public Joint {
	OBJ_TYPE(Generic6DOFJoint, Joint);

public:
	// The angular damping comes before the angular restitution, the
	// server's order.
	enum Param : int {
		PARAM_LINEAR_LOWER_LIMIT,
		PARAM_LINEAR_UPPER_LIMIT,
		PARAM_LINEAR_LIMIT_SOFTNESS,
		PARAM_LINEAR_RESTITUTION,
		PARAM_LINEAR_DAMPING,
		PARAM_ANGULAR_LOWER_LIMIT,
		PARAM_ANGULAR_UPPER_LIMIT,
		PARAM_ANGULAR_LIMIT_SOFTNESS,
		PARAM_ANGULAR_DAMPING,
		PARAM_ANGULAR_RESTITUTION,
		PARAM_ANGULAR_FORCE_LIMIT,
		PARAM_ANGULAR_ERP,
		PARAM_ANGULAR_MOTOR_TARGET_VELOCITY,
		PARAM_ANGULAR_MOTOR_FORCE_LIMIT,
		PARAM_MAX,
	};

	enum Flag : int {
		FLAG_ENABLE_LINEAR_LIMIT,
		FLAG_ENABLE_ANGULAR_LIMIT,
		FLAG_ENABLE_MOTOR,
		FLAG_MAX,
	};

private:
	// Indexed by Vector3::Axis.
	float params[3][PARAM_MAX];
	bool flags[3][FLAG_MAX];

	void _set_axis_param(int p_axis, Param p_param, float p_value);
	void _set_axis_flag(int p_axis, Flag p_flag, bool p_value);

	void _set_angular_hi_limit_x(float p_degrees);
	float _get_angular_hi_limit_x() const;
	void _set_angular_lo_limit_x(float p_degrees);
	float _get_angular_lo_limit_x() const;
	void _set_angular_hi_limit_y(float p_degrees);
	float _get_angular_hi_limit_y() const;
	void _set_angular_lo_limit_y(float p_degrees);
	float _get_angular_lo_limit_y() const;
	void _set_angular_hi_limit_z(float p_degrees);
	float _get_angular_hi_limit_z() const;
	void _set_angular_lo_limit_z(float p_degrees);
	float _get_angular_lo_limit_z() const;

protected:
	virtual RID _configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) override;
	static void _bind_methods();

public:
	void set_param_x(Param p_param, float p_value);
	float get_param_x(Param p_param) const;
	void set_param_y(Param p_param, float p_value);
	float get_param_y(Param p_param) const;
	void set_param_z(Param p_param, float p_value);
	float get_param_z(Param p_param) const;

	void set_flag_x(Flag p_flag, bool p_value);
	bool get_flag_x(Flag p_flag) const;
	void set_flag_y(Flag p_flag, bool p_value);
	bool get_flag_y(Flag p_flag) const;
	void set_flag_z(Flag p_flag, bool p_value);
	bool get_flag_z(Flag p_flag) const;

	Generic6DOFJoint();
};

#endif // VARLO_SCENE_3D_PHYSICS_JOINT_H
