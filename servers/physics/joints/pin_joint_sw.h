/*************************************************************************/
/*  pin_joint_sw.h                                                       */
/*************************************************************************/
// Ball and socket: a point fixed in A held on a point fixed in B, rotation
// free. Each pass corrects the pivots' separation along world x, y and z in
// turn, with a position term (bias), a velocity term (damping) and an
// optional bound on each axis impulse.
#ifndef VARLO_SERVERS_PHYSICS_JOINTS_PIN_JOINT_SW_H
#define VARLO_SERVERS_PHYSICS_JOINTS_PIN_JOINT_SW_H

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints_sw.h"

class PinJointSW : public JointSW {
	union {
		struct {
			BodySW *A;
			BodySW *B;
		};
		BodySW *_arr[2];
	};

	real_t m_tau = 0.3; // fraction of the separation removed per step
	real_t m_damping = 1.0;
	real_t m_impulseClamp = 0; // 0 or less: unbounded
	real_t m_appliedImpulse = 0;

	JacobianEntrySW m_jac[3]; // along world x, y, z

	Vector3 m_pivotInA;
	Vector3 m_pivotInB;

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_PIN; }

	bool setup(float p_step) override;
	void solve(float p_step) override;

	/// Values outside the enumeration are ignored (set) or read as 0.
	void set_param(PhysicsServer::PinJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::PinJointParam p_param) const;

	void set_pos_A(const Vector3 &p_pos) { m_pivotInA = p_pos; }
	void set_pos_B(const Vector3 &p_pos) { m_pivotInB = p_pos; }
	Vector3 get_pos_A() const { return m_pivotInA; }
	Vector3 get_pos_B() const { return m_pivotInB; }

	PinJointSW(BodySW *p_body_a, const Vector3 &p_pos_a, BodySW *p_body_b, const Vector3 &p_pos_b);
	~PinJointSW() override {}
};

#endif // VARLO_SERVERS_PHYSICS_JOINTS_PIN_JOINT_SW_H
