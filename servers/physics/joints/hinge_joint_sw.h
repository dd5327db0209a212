/*************************************************************************/
/*  hinge_joint_sw.h                                                     */
/*************************************************************************/
// A hinge: B's pivot held on A's, the two bodies turning against each other
// about one common axis only, with an optional angular limit and motor.
// solve runs, in order: the three point rows, the axis alignment, the
// limit row (when the limit engaged in setup), the motor row.
//
// The frames: column 2 of each basis is the hinge axis in that body (B's
// stored negated); columns 0 and 1 of A's measure the hinge angle, column
// 1 of B's is what turns.
#ifndef VARLO_SERVERS_PHYSICS_JOINTS_HINGE_JOINT_SW_H
#define VARLO_SERVERS_PHYSICS_JOINTS_HINGE_JOINT_SW_H

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints_sw.h"

class HingeJointSW : public JointSW {
	union {
		struct {
			BodySW *A;
			BodySW *B;
		};
		BodySW *_arr[2];
	};

	JacobianEntrySW m_jac[3]; // the point rows
	JacobianEntrySW m_jacAng[3]; // across and about the hinge axis

	Transform m_rbAFrame;
	Transform m_rbBFrame;

	// The motor acts only once it is given a target and a bound.
	real_t m_motorTargetVelocity = 0;
	real_t m_maxMotorImpulse = 0;

	real_t m_limitSoftness = 0.9; // stored and reported only
	real_t m_biasFactor = 0.3;
	real_t m_relaxationFactor = 1.0;

	// The default range is empty: raising the limit flag alone does nothing.
	real_t m_lowerLimit = Math_PI;
	real_t m_upperLimit = -Math_PI;

	real_t m_kHinge = 0;
	real_t m_limitSign = 0;
	real_t m_correction = 0;
	real_t m_accLimitImpulse = 0;

	real_t tau = 0.3;

	bool m_useLimit = false;
	bool m_enableAngularMotor = false;
	bool m_solveLimit = false;

	void _register();

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_HINGE; }

	bool setup(float p_step) override;
	void solve(float p_step) override;

	/// The angle of B's column 1 from A's, about the hinge axis, by the
	/// joint's fast arctangent (exact at every 45 degrees).
	real_t get_hinge_angle();

	/// Values outside the enumeration are ignored (set) or read as 0.
	void set_param(PhysicsServer::HingeJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::HingeJointParam p_param) const;

	void set_flag(PhysicsServer::HingeJointFlag p_flag, bool p_value);
	bool get_flag(PhysicsServer::HingeJointFlag p_flag) const;

	const Transform &get_frame_A() const { return m_rbAFrame; }
	const Transform &get_frame_B() const { return m_rbBFrame; }

	HingeJointSW(BodySW *rbA, BodySW *rbB, const Transform &frameA, const Transform &frameB);
	HingeJointSW(BodySW *rbA, BodySW *rbB, const Vector3 &pivotInA, const Vector3 &pivotInB, const Vector3 &axisInA, const Vector3 &axisInB);
};

/// The joints' fast arctangent of y / x, in [-pi, pi].
real_t atan2fast(real_t y, real_t x);

#endif // VARLO_SERVERS_PHYSICS_JOINTS_HINGE_JOINT_SW_H
