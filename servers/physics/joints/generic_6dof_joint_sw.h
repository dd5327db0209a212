/*************************************************************************/
/*  generic_6dof_joint_sw.h                                              */
/*************************************************************************/
// B held relative to A through one frame on each: along each linear axis
// of the reference frame the offset is locked, held within a range or
// free; about each angular axis the relative Euler angle is held within a
// range, and a motor may drive it. solve runs the linear rows (x, y, z),
// then the angular rows. Nothing accumulated carries over between steps.
#ifndef VARLO_SERVERS_PHYSICS_JOINTS_GENERIC_6DOF_JOINT_SW_H
#define VARLO_SERVERS_PHYSICS_JOINTS_GENERIC_6DOF_JOINT_SW_H

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints_sw.h"

/// One angular axis: its limit, motor and their state in the step.
class G6DOFRotationalLimitMotorSW {
public:
	real_t m_loLimit = -1e30;
	real_t m_hiLimit = 1e30;
	real_t m_targetVelocity = 0;
	real_t m_maxMotorForce = 0.1;
	real_t m_maxLimitForce = 300.0;
	real_t m_damping = 1.0;
	real_t m_limitSoftness = 0.5;
	real_t m_ERP = 0.5;
	real_t m_bounce = 0;
	bool m_enableMotor = false;
	bool m_enableLimit = false;

	real_t m_currentLimitError = 0;
	int m_currentLimit = 0; // 0 free, 1 below the lower limit, 2 above the upper
	real_t m_accumulatedImpulse = 0;

	bool needApplyTorques() const { return m_currentLimit != 0 || m_enableMotor; }
	/// Sets the limit state for p_angle and returns it.
	int testLimitValue(real_t p_angle);
	/// One pass of the axis' row about the world axis p_axis.
	real_t solveAngularLimits(real_t p_timeStep, Vector3 &p_axis, real_t p_jacDiagABInv, BodySW *p_body0, BodySW *p_body1);
};

/// The three linear axes, one component each.
class G6DOFTranslationalLimitMotorSW {
public:
	Vector3 m_lowerLimit;
	Vector3 m_upperLimit;
	Vector3 m_accumulatedImpulse;
	Vector3 m_limitSoftness = Vector3(0.7f, 0.7f, 0.7f);
	Vector3 m_damping = Vector3(1.0f, 1.0f, 1.0f);
	Vector3 m_restitution = Vector3(0.5f, 0.5f, 0.5f);
	bool enable_limit[3] = { true, true, true };

	bool isLimited(int p_limitIndex) const { return m_upperLimit[p_limitIndex] >= m_lowerLimit[p_limitIndex]; }
	/// One pass of the axis' row along the world axis p_axis_normal_on_a.
	real_t solveLinearAxis(real_t p_timeStep, real_t p_jacDiagABInv, BodySW *p_body1, const Vector3 &p_pointInA, BodySW *p_body2, const Vector3 &p_pointInB, int p_limit_index, const Vector3 &p_axis_normal_on_a, const Vector3 &p_anchorPos);
};

class Generic6DOFJointSW : public JointSW {
protected:
	union {
		struct {
			BodySW *A;
			BodySW *B;
		};
		BodySW *_arr[2];
	};

	Transform m_frameInA;
	Transform m_frameInB;

	JacobianEntrySW m_jacLinear[3];
	JacobianEntrySW m_jacAng[3];

	G6DOFTranslationalLimitMotorSW m_linearLimits;
	G6DOFRotationalLimitMotorSW m_angularLimits[3];

	real_t m_timeStep = 0;
	Transform m_calculatedTransformA;
	Transform m_calculatedTransformB;
	Vector3 m_calculatedAxisAngleDiff;
	Vector3 m_calculatedAxis[3];
	Vector3 m_AnchorPos;

	bool m_useLinearReferenceFrameA;

	void buildLinearJacobian(JacobianEntrySW &jacLinear, const Vector3 &normalWorld, const Vector3 &pivotAInW, const Vector3 &pivotBInW);
	void buildAngularJacobian(JacobianEntrySW &jacAngular, const Vector3 &jointAxisW);
	void calculateAngleInfo();
	void calculateTransforms();
	bool testAngularLimitMotor(int axis_index);
	/// The world axis of linear row p_index.
	Vector3 _linear_axis(int p_index) const;

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_6DOF; }

	bool setup(float p_step) override;
	void solve(float p_step) override;

	/// The anchor of the linear rows, weighted by the inverse masses.
	virtual void calcAnchorPos();

	Vector3 getAxis(int axis_index) const { return m_calculatedAxis[axis_index]; }
	real_t getAngle(int axis_index) const { return m_calculatedAxisAngleDiff[axis_index]; }

	/// An axis outside 0 to 2 is reported; values outside the enumerations
	/// are ignored (set) or read as 0 or false.
	void set_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param, real_t p_value);
	real_t get_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param) const;
	void set_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag, bool p_value);
	bool get_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag) const;

	Generic6DOFJointSW(BodySW *rbA, BodySW *rbB, const Transform &frameInA, const Transform &frameInB, bool useLinearReferenceFrameA);
};

/// The X, Y, Z Euler angles of p_mat; false at the poles (m[2][0] at 1 or
/// beyond), where z is taken as 0.
bool matrixToEulerXYZ(const Matrix3 &p_mat, Vector3 &r_xyz);

#endif // VARLO_SERVERS_PHYSICS_JOINTS_GENERIC_6DOF_JOINT_SW_H
