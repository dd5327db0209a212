/*************************************************************************/
/*  cone_twist_joint_sw.h                                                */
/*************************************************************************/
// A point joint whose B main axis (column 0 of its frame) must stay inside
// an elliptical cone around A's, with half-angles towards A's columns 1 and
// 2, and whose twist about the main axis is limited. solve runs the three
// point rows, then the swing and twist limit rows when setup found them
// engaged.
#ifndef VARLO_SERVERS_PHYSICS_JOINTS_CONE_TWIST_JOINT_SW_H
#define VARLO_SERVERS_PHYSICS_JOINTS_CONE_TWIST_JOINT_SW_H

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints_sw.h"

class ConeTwistJointSW : public JointSW {
	union {
		struct {
			BodySW *A;
			BodySW *B;
		};
		BodySW *_arr[2];
	};

	JacobianEntrySW m_jac[3];
	real_t m_appliedImpulse = 0;

	Transform m_rbAFrame;
	Transform m_rbBFrame;

	// The fraction of the twist span at which the twist limit engages; the
	// joint node's default, so a joint made without it behaves the same.
	real_t m_limitSoftness = 0.8;
	real_t m_biasFactor = 0.3;
	real_t m_relaxationFactor = 1.0;

	real_t m_swingSpan1 = Math_PI / 4.0;
	real_t m_swingSpan2 = Math_PI / 4.0;
	real_t m_twistSpan = Math_PI * 2.0;

	Vector3 m_swingAxis;
	Vector3 m_twistAxis;

	real_t m_kSwing = 0;
	real_t m_kTwist = 0;

	real_t m_twistLimitSign = 0;
	real_t m_swingCorrection = 0;
	real_t m_twistCorrection = 0;

	real_t m_accSwingLimitImpulse = 0;
	real_t m_accTwistLimitImpulse = 0;

	bool m_angularOnly = false;
	bool m_solveTwistLimit = false;
	bool m_solveSwingLimit = false;

	/// One pass of a limit row about p_axis, from the velocities taken
	/// before either limit row of the pass.
	void _solve_limit_row(const Vector3 &p_axis, real_t p_correction, real_t p_k, real_t &r_accumulated, const Vector3 &p_ang_vel_A, const Vector3 &p_ang_vel_B, real_t p_step);

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_CONE_TWIST; }

	bool setup(float p_step) override;
	void solve(float p_step) override;

	/// The swing span sets both half-angles; values outside the
	/// enumeration are ignored (set) or read as 0.
	void set_param(PhysicsServer::ConeTwistJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::ConeTwistJointParam p_param) const;

	ConeTwistJointSW(BodySW *rbA, BodySW *rbB, const Transform &rbAFrame, const Transform &rbBFrame);
};

#endif // VARLO_SERVERS_PHYSICS_JOINTS_CONE_TWIST_JOINT_SW_H
