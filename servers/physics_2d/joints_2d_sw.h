/*************************************************************************/
/*  joints_2d_sw.h                                                       */
/*************************************************************************/
// The joints of the software 2D server, solved by sequential impulses on the
// bodies' velocities: a pin (a point of A on a point of B or of the world),
// a groove (an anchor of B on a segment fixed in A) and a damped spring.
//
// A joint's body array is its constraint body list: A is index 0, B index
// 1. Accumulated impulses persist from step to step and warm-start setup.
#ifndef VARLO_SERVERS_PHYSICS_2D_JOINTS_2D_SW_H
#define VARLO_SERVERS_PHYSICS_2D_JOINTS_2D_SW_H

#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/constraint_2d_sw.h"

class Joint2DSW : public Constraint2DSW {
	real_t max_force = 3.40282e+38;
	real_t bias = 0;
	real_t max_bias = 3.40282e+38;
	RID self;

public:
	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const override { return self; }

	void set_max_force(real_t p_force) { max_force = p_force; }
	real_t get_max_force() const { return max_force; }
	void set_bias(real_t p_bias) { bias = p_bias; }
	real_t get_bias() const { return bias; }
	void set_max_bias(real_t p_bias) { max_bias = p_bias; }
	real_t get_max_bias() const { return max_bias; }

	virtual Physics2DServer::JointType get_type() const = 0;

	/// A joint of p_body_count bodies, A and B.
	explicit Joint2DSW(int p_body_count) :
			Constraint2DSW(p_body_count) {}
};

class PinJoint2DSW : public Joint2DSW {
	Matrix32 M;
	Vector2 rA, rB;
	Vector2 anchor_A;
	Vector2 anchor_B;
	Vector2 bias;
	Vector2 P;
	real_t softness = 0;

public:
	Physics2DServer::JointType get_type() const override { return Physics2DServer::JOINT_PIN; }

	bool setup(float p_step) override;
	void solve(float p_step) override;

	/// p_pos in world space; without p_body_b A is pinned to that point.
	PinJoint2DSW(const Vector2 &p_pos, Body2DSW *p_body_a, Body2DSW *p_body_b = nullptr);
	~PinJoint2DSW() override;
};

class GrooveJoint2DSW : public Joint2DSW {
	Vector2 A_groove_1;
	Vector2 A_groove_2;
	Vector2 A_groove_normal;
	Vector2 B_anchor;
	Vector2 jn_acc;
	Vector2 gbias;
	real_t jn_max = 0;
	real_t clamp = 0;
	Vector2 xf_normal;
	Vector2 rA, rB;
	Vector2 k1, k2;

	bool correct = false;

public:
	Physics2DServer::JointType get_type() const override { return Physics2DServer::JOINT_GROOVE; }

	bool setup(float p_step) override;
	void solve(float p_step) override;

	/// All points in world space.
	GrooveJoint2DSW(const Vector2 &p_a_groove1, const Vector2 &p_a_groove2, const Vector2 &p_b_anchor, Body2DSW *p_body_a, Body2DSW *p_body_b);
	~GrooveJoint2DSW() override;
};

class DampedSpringJoint2DSW : public Joint2DSW {
	Vector2 anchor_A;
	Vector2 anchor_B;

	real_t rest_length = 0;
	real_t damping = 1.5;
	real_t stiffness = 20;

	Vector2 rA, rB;
	Vector2 n;
	real_t n_mass = 0;
	real_t target_vrn = 0;
	real_t v_coef = 0;

public:
	Physics2DServer::JointType get_type() const override { return Physics2DServer::JOINT_DAMPED_SPRING; }

	bool setup(float p_step) override;
	void solve(float p_step) override;

	void set_param(Physics2DServer::DampedStringParam p_param, real_t p_value);
	real_t get_param(Physics2DServer::DampedStringParam p_param) const;

	/// Both anchors in world space; the rest length is their distance.
	DampedSpringJoint2DSW(const Vector2 &p_anchor_a, const Vector2 &p_anchor_b, Body2DSW *p_body_a, Body2DSW *p_body_b);
	~DampedSpringJoint2DSW() override;
};

#endif // VARLO_SERVERS_PHYSICS_2D_JOINTS_2D_SW_H
