/*************************************************************************/
/*  slider_joint_sw.h                                                    */
/*************************************************************************/
// B slides along the x axis of A's joint frame and turns about it, each
// within optional limits; B's frame is held on A's axis and the two axes
// are kept aligned. solve applies, in order: the row along the axis and
// the two across it, the angular alignment across the axis, the row about
// the axis. Every row has a softness (the whole impulse), a restitution
// (the position error) and a damping (the relative velocity), from one of
// six sets chosen by the row and by whether its limit is violated.
#ifndef VARLO_SERVERS_PHYSICS_JOINTS_SLIDER_JOINT_SW_H
#define VARLO_SERVERS_PHYSICS_JOINTS_SLIDER_JOINT_SW_H

#include "servers/physics/joints/jacobian_entry_sw.h"
#include "servers/physics/joints_sw.h"

class SliderJointSW : public JointSW {
	union {
		struct {
			BodySW *A;
			BodySW *B;
		};
		BodySW *_arr[2];
	};

	Transform m_frameInA;
	Transform m_frameInB;

	// While a lower limit is above its upper one, that motion is free.
	real_t m_lowerLinLimit;
	real_t m_upperLinLimit;
	real_t m_lowerAngLimit;
	real_t m_upperAngLimit;

	real_t m_softnessDirLin;
	real_t m_restitutionDirLin;
	real_t m_dampingDirLin;
	real_t m_softnessDirAng;
	real_t m_restitutionDirAng;
	real_t m_dampingDirAng;
	real_t m_softnessLimLin;
	real_t m_restitutionLimLin;
	real_t m_dampingLimLin;
	real_t m_softnessLimAng;
	real_t m_restitutionLimAng;
	real_t m_dampingLimAng;
	real_t m_softnessOrthoLin;
	real_t m_restitutionOrthoLin;
	real_t m_dampingOrthoLin;
	real_t m_softnessOrthoAng;
	real_t m_restitutionOrthoAng;
	real_t m_dampingOrthoAng;

	bool m_solveLinLim = false;
	bool m_solveAngLim = false;

	JacobianEntrySW m_jacLin[3];
	real_t m_jacLinDiagABInv[3] = { 0, 0, 0 };
	JacobianEntrySW m_jacAng[3];

	Transform m_calculatedTransformA;
	Transform m_calculatedTransformB;

	Vector3 m_sliderAxis;
	Vector3 m_realPivotAInW;
	Vector3 m_realPivotBInW;
	Vector3 m_projPivotInW;
	Vector3 m_delta;
	Vector3 m_depth;
	Vector3 m_relPosA;
	Vector3 m_relPosB;

	real_t m_linPos = 0;
	real_t m_angDepth = 0;
	real_t m_kAngle = 0;

	// Nothing switches the motors on: they are kept for the frames' sake.
	bool m_poweredLinMotor;
	real_t m_targetLinMotorVelocity;
	real_t m_maxLinMotorForce;
	real_t m_accumulatedLinMotorImpulse;
	bool m_poweredAngMotor;
	real_t m_targetAngMotorVelocity;
	real_t m_maxAngMotorForce;
	real_t m_accumulatedAngMotorImpulse;

	void initParams();
	void testLinLimits();
	void testAngLimits();

public:
	PhysicsServer::JointType get_type() const override { return PhysicsServer::JOINT_SLIDER; }

	bool setup(float p_step) override;
	void solve(float p_step) override;

	/// Values outside the enumeration are ignored (set) or read as 0.
	void set_param(PhysicsServer::SliderJointParam p_param, real_t p_value);
	real_t get_param(PhysicsServer::SliderJointParam p_param) const;

	/// The slider position of the last setup: B's frame origin along the
	/// axis from A's.
	real_t get_linear_pos() const { return m_linPos; }

	SliderJointSW(BodySW *rbA, BodySW *rbB, const Transform &frameInA, const Transform &frameInB);
};

#endif // VARLO_SERVERS_PHYSICS_JOINTS_SLIDER_JOINT_SW_H
