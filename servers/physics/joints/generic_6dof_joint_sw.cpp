/*************************************************************************/
/*  generic_6dof_joint_sw.cpp                                            */
/*************************************************************************/
#include "servers/physics/joints/generic_6dof_joint_sw.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"

static const real_t G6DOF_INFINITY = 1e30;

bool matrixToEulerXYZ(const Matrix3 &p_mat, Vector3 &r_xyz) {
	const Vector3 *m = p_mat.elements;
	if (m[2][0] < real_t(1.0)) {
		if (m[2][0] > real_t(-1.0)) {
			r_xyz[0] = Math::atan2((double)-m[2][1], (double)m[2][2]);
			r_xyz[1] = Math::asin((double)m[2][0]);
			r_xyz[2] = Math::atan2((double)-m[1][0], (double)m[0][0]);
			return true;
		}
		r_xyz[0] = -Math::atan2((double)m[0][1], (double)m[1][1]);
		r_xyz[1] = -1.5707964f;
		r_xyz[2] = real_t(0.0);
		return false;
	}
	r_xyz[0] = Math::atan2((double)m[0][1], (double)m[1][1]);
	r_xyz[1] = 1.5707964f;
	r_xyz[2] = 0.0;
	return false;
}

// ---- the axis records -------------------------------------------------------

int G6DOFRotationalLimitMotorSW::testLimitValue(real_t p_angle) {
	if (m_loLimit > m_hiLimit) {
		m_currentLimit = 0; // the range is inverted: free
		return 0;
	}
	if (p_angle < m_loLimit) {
		m_currentLimit = 1;
		m_currentLimitError = p_angle - m_loLimit;
		return 1;
	} else if (p_angle > m_hiLimit) {
		m_currentLimit = 2;
		m_currentLimitError = (p_angle - m_hiLimit);
		return 2;
	}
	m_currentLimit = 0;
	return 0;
}

real_t G6DOFRotationalLimitMotorSW::solveAngularLimits(real_t p_timeStep, Vector3 &p_axis, real_t p_jacDiagABInv, BodySW *p_body0, BodySW *p_body1) {
	if (!needApplyTorques())
		return 0.0f;

	real_t target_velocity = m_targetVelocity;
	real_t maxMotorForce = m_maxMotorForce;

	// A violated limit overrides the motor.
	if (m_currentLimit != 0) {
		target_velocity = -m_ERP * m_currentLimitError / (p_timeStep);
		maxMotorForce = m_maxLimitForce;
	}
	maxMotorForce *= p_timeStep;

	Vector3 vel_diff = p_body0->get_angular_velocity();
	if (p_body1)
		vel_diff -= p_body1->get_angular_velocity();

	real_t rel_vel = p_axis.dot(vel_diff);

	real_t motor_relvel = m_limitSoftness * (target_velocity - m_damping * rel_vel);
	if ((double)motor_relvel < 0.00001 && (double)motor_relvel > -0.00001)
		return 0.0f; // no need for applying force

	real_t unclippedMotorImpulse = (1 + m_bounce) * motor_relvel * p_jacDiagABInv;

	real_t clippedMotorImpulse;
	if (unclippedMotorImpulse > 0.0f)
		clippedMotorImpulse = unclippedMotorImpulse > maxMotorForce ? maxMotorForce : unclippedMotorImpulse;
	else
		clippedMotorImpulse = unclippedMotorImpulse < -maxMotorForce ? -maxMotorForce : unclippedMotorImpulse;

	real_t lo = real_t(-G6DOF_INFINITY);
	real_t hi = real_t(G6DOF_INFINITY);
	real_t oldaccumImpulse = m_accumulatedImpulse;
	real_t sum = oldaccumImpulse + clippedMotorImpulse;
	m_accumulatedImpulse = sum > hi ? real_t(0.) : (sum < lo ? real_t(0.) : sum);
	clippedMotorImpulse = m_accumulatedImpulse - oldaccumImpulse;

	Vector3 motorImp = clippedMotorImpulse * p_axis;
	p_body0->apply_torque_impulse(motorImp);
	if (p_body1)
		p_body1->apply_torque_impulse(-motorImp);

	return clippedMotorImpulse;
}

real_t G6DOFTranslationalLimitMotorSW::solveLinearAxis(real_t p_timeStep, real_t p_jacDiagABInv, BodySW *p_body1, const Vector3 &p_pointInA, BodySW *p_body2, const Vector3 &p_pointInB, int p_limit_index, const Vector3 &p_axis_normal_on_a, const Vector3 &p_anchorPos) {
	Vector3 rel_pos1 = p_anchorPos - p_body1->get_transform().origin;
	Vector3 rel_pos2 = p_anchorPos - p_body2->get_transform().origin;

	Vector3 vel1 = p_body1->get_velocity_in_local_point(rel_pos1);
	Vector3 vel2 = p_body2->get_velocity_in_local_point(rel_pos2);
	Vector3 vel = vel1 - vel2;
	real_t rel_vel = p_axis_normal_on_a.dot(vel);

	real_t depth = -(p_pointInA - p_pointInB).dot(p_axis_normal_on_a);
	real_t lo = real_t(-G6DOF_INFINITY);
	real_t hi = real_t(G6DOF_INFINITY);

	real_t minLimit = m_lowerLimit[p_limit_index];
	real_t maxLimit = m_upperLimit[p_limit_index];

	// Equal limits hold the offset at 0 whatever their common value.
	if (minLimit < maxLimit) {
		if (depth > maxLimit) {
			depth -= maxLimit;
			lo = real_t(0.);
		} else {
			if (depth < minLimit) {
				depth -= minLimit;
				hi = real_t(0.);
			} else {
				return 0.0f;
			}
		}
	}

	real_t normalImpulse = m_limitSoftness[p_limit_index] * (m_restitution[p_limit_index] * depth / p_timeStep - m_damping[p_limit_index] * rel_vel) * p_jacDiagABInv;

	real_t oldNormalImpulse = m_accumulatedImpulse[p_limit_index];
	real_t sum = oldNormalImpulse + normalImpulse;
	m_accumulatedImpulse[p_limit_index] = sum > hi ? real_t(0.) : (sum < lo ? real_t(0.) : sum);
	normalImpulse = m_accumulatedImpulse[p_limit_index] - oldNormalImpulse;

	Vector3 impulse_vector = p_axis_normal_on_a * normalImpulse;
	p_body1->apply_impulse(rel_pos1, impulse_vector);
	p_body2->apply_impulse(rel_pos2, -impulse_vector);
	return normalImpulse;
}

// ---- the joint ----------------------------------------------------------------

Generic6DOFJointSW::Generic6DOFJointSW(BodySW *rbA, BodySW *rbB, const Transform &frameInA, const Transform &frameInB, bool useLinearReferenceFrameA) :
		JointSW(_arr, 2),
		m_frameInA(frameInA),
		m_frameInB(frameInB),
		m_useLinearReferenceFrameA(useLinearReferenceFrameA) {
	A = rbA;
	B = rbB;
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}

void Generic6DOFJointSW::calculateAngleInfo() {
	Matrix3 relative_frame = m_calculatedTransformA.basis.inverse() * m_calculatedTransformB.basis;
	matrixToEulerXYZ(relative_frame, m_calculatedAxisAngleDiff);

	Vector3 axis0 = m_calculatedTransformB.basis.get_axis(0);
	Vector3 axis2 = m_calculatedTransformA.basis.get_axis(2);

	m_calculatedAxis[1] = axis2.cross(axis0);
	m_calculatedAxis[0] = m_calculatedAxis[1].cross(axis2);
	m_calculatedAxis[2] = axis0.cross(m_calculatedAxis[1]);
}

void Generic6DOFJointSW::calculateTransforms() {
	m_calculatedTransformA = A->get_transform() * m_frameInA;
	m_calculatedTransformB = B->get_transform() * m_frameInB;
	calculateAngleInfo();
}

void Generic6DOFJointSW::buildLinearJacobian(JacobianEntrySW &jacLinear, const Vector3 &normalWorld, const Vector3 &pivotAInW, const Vector3 &pivotBInW) {
	jacLinear = JacobianEntrySW(
			A->get_transform().basis.transposed(),
			B->get_transform().basis.transposed(),
			pivotAInW - A->get_transform().origin,
			pivotBInW - B->get_transform().origin,
			normalWorld,
			A->get_inv_inertia(),
			A->get_inv_mass(),
			B->get_inv_inertia(),
			B->get_inv_mass());
}

void Generic6DOFJointSW::buildAngularJacobian(JacobianEntrySW &jacAngular, const Vector3 &jointAxisW) {
	jacAngular = JacobianEntrySW(jointAxisW,
			A->get_transform().basis.transposed(),
			B->get_transform().basis.transposed(),
			A->get_inv_inertia(),
			B->get_inv_inertia());
}

bool Generic6DOFJointSW::testAngularLimitMotor(int axis_index) {
	real_t angle = m_calculatedAxisAngleDiff[axis_index];
	m_angularLimits[axis_index].testLimitValue(angle);
	return m_angularLimits[axis_index].needApplyTorques();
}

Vector3 Generic6DOFJointSW::_linear_axis(int p_index) const {
	return m_useLinearReferenceFrameA ? m_calculatedTransformA.basis.get_axis(p_index) : m_calculatedTransformB.basis.get_axis(p_index);
}

bool Generic6DOFJointSW::setup(float p_step) {
	// Nothing accumulated carries over from the last step.
	m_linearLimits.m_accumulatedImpulse = Vector3(real_t(0.), real_t(0.), real_t(0.));
	for (int i = 0; i < 3; i++)
		m_angularLimits[i].m_accumulatedImpulse = real_t(0.);

	calculateTransforms();
	calcAnchorPos();

	for (int i = 0; i < 3; i++) {
		if (m_linearLimits.enable_limit[i] && m_linearLimits.isLimited(i))
			buildLinearJacobian(m_jacLinear[i], _linear_axis(i), m_AnchorPos, m_AnchorPos);
	}

	for (int i = 0; i < 3; i++) {
		if (m_angularLimits[i].m_enableLimit && testAngularLimitMotor(i))
			buildAngularJacobian(m_jacAng[i], getAxis(i));
	}

	return true;
}

void Generic6DOFJointSW::solve(float p_step) {
	m_timeStep = p_step;

	Vector3 pointInA = m_calculatedTransformA.origin;
	Vector3 pointInB = m_calculatedTransformB.origin;

	for (int i = 0; i < 3; i++) {
		if (m_linearLimits.enable_limit[i] && m_linearLimits.isLimited(i)) {
			real_t jacDiagABInv = joint_impulse_factor(m_jacLinear[i].getDiagonal());
			m_linearLimits.solveLinearAxis(m_timeStep, jacDiagABInv, A, pointInA, B, pointInB, i, _linear_axis(i), m_AnchorPos);
		}
	}

	for (int i = 0; i < 3; i++) {
		if (m_angularLimits[i].m_enableLimit && m_angularLimits[i].needApplyTorques()) {
			Vector3 axis = getAxis(i);
			real_t angularJacDiagABInv = joint_impulse_factor(m_jacAng[i].getDiagonal());
			m_angularLimits[i].solveAngularLimits(m_timeStep, axis, angularJacDiagABInv, A, B);
		}
	}
}

void Generic6DOFJointSW::calcAnchorPos() {
	real_t imA = A->get_inv_mass();
	real_t imB = B->get_inv_mass();
	real_t weight;
	if (imB == real_t(0.0))
		weight = real_t(1.0);
	else
		weight = imA / (imA + imB);
	const Vector3 &pA = m_calculatedTransformA.origin;
	const Vector3 &pB = m_calculatedTransformB.origin;
	m_AnchorPos = pA * weight + pB * (real_t(1.0) - weight);
}

void Generic6DOFJointSW::set_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param, real_t p_value) {
	ERR_FAIL_INDEX(p_axis, 3);
	switch (p_param) {
		case PhysicsServer::G6DOF_JOINT_LINEAR_LOWER_LIMIT: m_linearLimits.m_lowerLimit[p_axis] = p_value; break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_UPPER_LIMIT: m_linearLimits.m_upperLimit[p_axis] = p_value; break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_LIMIT_SOFTNESS: m_linearLimits.m_limitSoftness[p_axis] = p_value; break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_RESTITUTION: m_linearLimits.m_restitution[p_axis] = p_value; break;
		case PhysicsServer::G6DOF_JOINT_LINEAR_DAMPING: m_linearLimits.m_damping[p_axis] = p_value; break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LOWER_LIMIT: m_angularLimits[p_axis].m_loLimit = p_value; break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_UPPER_LIMIT: m_angularLimits[p_axis].m_hiLimit = p_value; break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LIMIT_SOFTNESS: m_angularLimits[p_axis].m_limitSoftness = p_value; break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_DAMPING: m_angularLimits[p_axis].m_damping = p_value; break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_RESTITUTION: m_angularLimits[p_axis].m_bounce = p_value; break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_FORCE_LIMIT: m_angularLimits[p_axis].m_maxLimitForce = p_value; break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_ERP: m_angularLimits[p_axis].m_ERP = p_value; break;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY: m_angularLimits[p_axis].m_targetVelocity = p_value; break;
		// Both force parameters write the limit force; callers rely on it.
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT: m_angularLimits[p_axis].m_maxLimitForce = p_value; break;
		default: break;
	}
}

real_t Generic6DOFJointSW::get_param(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisParam p_param) const {
	ERR_FAIL_INDEX_V(p_axis, 3, 0);
	switch (p_param) {
		case PhysicsServer::G6DOF_JOINT_LINEAR_LOWER_LIMIT: return m_linearLimits.m_lowerLimit[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_UPPER_LIMIT: return m_linearLimits.m_upperLimit[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_LIMIT_SOFTNESS: return m_linearLimits.m_limitSoftness[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_RESTITUTION: return m_linearLimits.m_restitution[p_axis];
		case PhysicsServer::G6DOF_JOINT_LINEAR_DAMPING: return m_linearLimits.m_damping[p_axis];
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LOWER_LIMIT: return m_angularLimits[p_axis].m_loLimit;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_UPPER_LIMIT: return m_angularLimits[p_axis].m_hiLimit;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_LIMIT_SOFTNESS: return m_angularLimits[p_axis].m_limitSoftness;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_DAMPING: return m_angularLimits[p_axis].m_damping;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_RESTITUTION: return m_angularLimits[p_axis].m_bounce;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_FORCE_LIMIT: return m_angularLimits[p_axis].m_maxLimitForce;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_ERP: return m_angularLimits[p_axis].m_ERP;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY: return m_angularLimits[p_axis].m_targetVelocity;
		case PhysicsServer::G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT: return m_angularLimits[p_axis].m_maxLimitForce;
		default: break;
	}
	return 0;
}

void Generic6DOFJointSW::set_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag, bool p_value) {
	ERR_FAIL_INDEX(p_axis, 3);
	switch (p_flag) {
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT: m_linearLimits.enable_limit[p_axis] = p_value; break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT: m_angularLimits[p_axis].m_enableLimit = p_value; break;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_MOTOR: m_angularLimits[p_axis].m_enableMotor = p_value; break;
		default: break;
	}
}

bool Generic6DOFJointSW::get_flag(Vector3::Axis p_axis, PhysicsServer::G6DOFJointAxisFlag p_flag) const {
	ERR_FAIL_INDEX_V(p_axis, 3, false);
	switch (p_flag) {
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT: return m_linearLimits.enable_limit[p_axis];
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT: return m_angularLimits[p_axis].m_enableLimit;
		case PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_MOTOR: return m_angularLimits[p_axis].m_enableMotor;
		default: break;
	}
	return false;
}
