/*************************************************************************/
/*  cone_twist_joint_sw.cpp                                              */
/*************************************************************************/
#include "servers/physics/joints/cone_twist_joint_sw.h"

#include "core/math/quat.h"
#include "servers/physics/joints/hinge_joint_sw.h"

// Below this span a swing direction never engages its limit.
static const real_t CONE_TWIST_SPAN_EPSILON = 0.05f;

ConeTwistJointSW::ConeTwistJointSW(BodySW *rbA, BodySW *rbB, const Transform &rbAFrame, const Transform &rbBFrame) :
		JointSW(_arr, 2) {
	A = rbA;
	B = rbB;
	m_rbAFrame = rbAFrame;
	m_rbBFrame = rbBFrame;

	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}

bool ConeTwistJointSW::setup(float p_step) {
	m_appliedImpulse = real_t(0.);

	m_swingCorrection = real_t(0.);
	m_twistLimitSign = real_t(0.);
	m_solveTwistLimit = false;
	m_solveSwingLimit = false;
	m_accTwistLimitImpulse = real_t(0.);
	m_accSwingLimitImpulse = real_t(0.);

	if (!m_angularOnly)
		_build_point_rows(A, B, A->get_transform().xform(m_rbAFrame.origin), B->get_transform().xform(m_rbBFrame.origin), m_jac);

	Vector3 b1Axis1, b1Axis2, b1Axis3;
	Vector3 b2Axis1, b2Axis2;

	b1Axis1 = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(0));
	b2Axis1 = B->get_transform().basis.xform(m_rbBFrame.basis.get_axis(0));

	real_t swing1 = real_t(0.), swing2 = real_t(0.);
	real_t swx = real_t(0.), swy = real_t(0.);
	real_t thresh = real_t(10.);
	real_t fact;

	// The swing angles fade out as B's axis nears the direction in which
	// both projections vanish.
	if (m_swingSpan1 >= CONE_TWIST_SPAN_EPSILON) {
		b1Axis2 = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(1));
		swx = b2Axis1.dot(b1Axis1);
		swy = b2Axis1.dot(b1Axis2);
		swing1 = atan2fast(swy, swx);
		fact = (swy * swy + swx * swx) * thresh * thresh;
		fact = fact / (fact + real_t(1.0));
		swing1 *= fact;
	}

	if (m_swingSpan2 >= CONE_TWIST_SPAN_EPSILON) {
		b1Axis3 = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(2));
		swx = b2Axis1.dot(b1Axis1);
		swy = b2Axis1.dot(b1Axis3);
		swing2 = atan2fast(swy, swx);
		fact = (swy * swy + swx * swx) * thresh * thresh;
		fact = fact / (fact + real_t(1.0));
		swing2 *= fact;
	}

	real_t RMaxAngle1Sq = 1.0f / (m_swingSpan1 * m_swingSpan1);
	real_t RMaxAngle2Sq = 1.0f / (m_swingSpan2 * m_swingSpan2);
	real_t EllipseAngle = Math::abs(swing1 * swing1) * RMaxAngle1Sq + Math::abs(swing2 * swing2) * RMaxAngle2Sq;

	if (EllipseAngle > 1.0f) {
		m_swingCorrection = EllipseAngle - 1.0f;
		m_solveSwingLimit = true;

		m_swingAxis = b2Axis1.cross(b1Axis2 * b2Axis1.dot(b1Axis2) + b1Axis3 * b2Axis1.dot(b1Axis3));
		m_swingAxis.normalize();

		real_t swingAxisSign = (b2Axis1.dot(b1Axis1) >= 0.0f) ? 1.0f : -1.0f;
		m_swingAxis *= swingAxisSign;

		m_kSwing = joint_impulse_factor(A->compute_angular_impulse_denominator(m_swingAxis) + B->compute_angular_impulse_denominator(m_swingAxis));
	}

	// A negative twist span means no twist limit.
	if (m_twistSpan >= real_t(0.)) {
		b2Axis2 = B->get_transform().basis.xform(m_rbBFrame.basis.get_axis(1));
		Quat rotationArc = Quat(b2Axis1, b1Axis1);
		Vector3 TwistRef = rotationArc.xform(b2Axis2);
		real_t twist = atan2fast(TwistRef.dot(b1Axis3), TwistRef.dot(b1Axis2));

		real_t lockedFreeFactor = (m_twistSpan > real_t(0.05f)) ? m_limitSoftness : real_t(0.);
		if (twist <= -m_twistSpan * lockedFreeFactor) {
			m_twistCorrection = -(twist + m_twistSpan);
			m_solveTwistLimit = true;

			m_twistAxis = (b2Axis1 + b1Axis1) * 0.5f;
			m_twistAxis.normalize();
			m_twistAxis *= -1.0f;

			m_kTwist = joint_impulse_factor(A->compute_angular_impulse_denominator(m_twistAxis) + B->compute_angular_impulse_denominator(m_twistAxis));
		} else if (twist > m_twistSpan * lockedFreeFactor) {
			m_twistCorrection = (twist - m_twistSpan);
			m_solveTwistLimit = true;

			m_twistAxis = (b2Axis1 + b1Axis1) * 0.5f;
			m_twistAxis.normalize();

			m_kTwist = joint_impulse_factor(A->compute_angular_impulse_denominator(m_twistAxis) + B->compute_angular_impulse_denominator(m_twistAxis));
		}
	}

	return true;
}

void ConeTwistJointSW::solve(float p_step) {
	Vector3 pivotAInW = A->get_transform().xform(m_rbAFrame.origin);
	Vector3 pivotBInW = B->get_transform().xform(m_rbBFrame.origin);

	real_t tau = real_t(0.3);

	if (!m_angularOnly)
		m_appliedImpulse += _solve_point_rows(A, B, pivotAInW, pivotBInW, m_jac, tau, p_step);

	const Vector3 angVelA = A->get_angular_velocity();
	const Vector3 angVelB = B->get_angular_velocity();

	if (m_solveSwingLimit)
		_solve_limit_row(m_swingAxis, m_swingCorrection, m_kSwing, m_accSwingLimitImpulse, angVelA, angVelB, p_step);
	if (m_solveTwistLimit)
		_solve_limit_row(m_twistAxis, m_twistCorrection, m_kTwist, m_accTwistLimitImpulse, angVelA, angVelB, p_step);
}

void ConeTwistJointSW::_solve_limit_row(const Vector3 &p_axis, real_t p_correction, real_t p_k, real_t &r_accumulated, const Vector3 &p_ang_vel_A, const Vector3 &p_ang_vel_B, real_t p_step) {
	real_t amplitude = ((p_ang_vel_B - p_ang_vel_A).dot(p_axis) * m_relaxationFactor * m_relaxationFactor + p_correction * (real_t(1.) / p_step) * m_biasFactor);
	real_t impulseMag = amplitude * p_k;

	// The limit pushes back into its range and never pulls.
	real_t temp = r_accumulated;
	r_accumulated = MAX(r_accumulated + impulseMag, real_t(0.0));
	impulseMag = r_accumulated - temp;

	Vector3 impulse = p_axis * impulseMag;
	A->apply_torque_impulse(impulse);
	B->apply_torque_impulse(-impulse);
}

void ConeTwistJointSW::set_param(PhysicsServer::ConeTwistJointParam p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::CONE_TWIST_JOINT_SWING_SPAN: {
			m_swingSpan1 = p_value;
			m_swingSpan2 = p_value;
		} break;
		case PhysicsServer::CONE_TWIST_JOINT_TWIST_SPAN: m_twistSpan = p_value; break;
		case PhysicsServer::CONE_TWIST_JOINT_BIAS: m_biasFactor = p_value; break;
		case PhysicsServer::CONE_TWIST_JOINT_SOFTNESS: m_limitSoftness = p_value; break;
		case PhysicsServer::CONE_TWIST_JOINT_RELAXATION: m_relaxationFactor = p_value; break;
		default: break;
	}
}

real_t ConeTwistJointSW::get_param(PhysicsServer::ConeTwistJointParam p_param) const {
	switch (p_param) {
		case PhysicsServer::CONE_TWIST_JOINT_SWING_SPAN: return m_swingSpan1;
		case PhysicsServer::CONE_TWIST_JOINT_TWIST_SPAN: return m_twistSpan;
		case PhysicsServer::CONE_TWIST_JOINT_BIAS: return m_biasFactor;
		case PhysicsServer::CONE_TWIST_JOINT_SOFTNESS: return m_limitSoftness;
		case PhysicsServer::CONE_TWIST_JOINT_RELAXATION: return m_relaxationFactor;
		default: break;
	}
	return 0;
}
