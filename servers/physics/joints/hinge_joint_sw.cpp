/*************************************************************************/
/*  hinge_joint_sw.cpp                                                   */
/*************************************************************************/
#include "servers/physics/joints/hinge_joint_sw.h"

#include "core/math/quat.h"

// Compared in double precision: an axis along A's column 0.
static const double HINGE_JOINT_EPSILON = 0.00001;

// Approximates the angle with one division and a linear blend instead of a true arctangent. r runs
// from 1 to -1 as the direction sweeps a quadrant pair: y = 1, x = 1 gives r = 0 and so pi/4; y =
// 1, x = -1 also gives r = 0 but in the second branch, so 3 pi/4. Scaling y and x by the same
// positive number leaves the result unchanged. At least one of them must be non-zero, since their
// magnitudes form the divisor.
real_t atan2fast(real_t y, real_t x) {
	real_t coeff_1 = Math_PI / 4.0f;
	real_t coeff_2 = 3.0f * coeff_1;
	real_t abs_y = Math::abs(y);
	real_t angle;
	if (x >= 0.0f) {
		real_t r = (x - abs_y) / (x + abs_y);
		angle = coeff_1 - coeff_1 * r;
	} else {
		real_t r = (x + abs_y) / (abs_y - x);
		angle = coeff_2 - coeff_1 * r;
	}
	return (y < 0.0f) ? -angle : angle;
}

// The numbers are the bodies' positions in _arr, which A and B share through the union, so both
// pointers must be set before this runs.
void HingeJointSW::_register() {
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}

HingeJointSW::HingeJointSW(BodySW *rbA, BodySW *rbB, const Transform &frameA, const Transform &frameB) :
		JointSW(_arr, 2) {
	A = rbA;
	B = rbB;
	m_rbAFrame = frameA;
	m_rbBFrame = frameB;
	// B's hinge axis is kept pointing the other way.
	m_rbBFrame.basis[0][2] *= real_t(-1.);
	m_rbBFrame.basis[1][2] *= real_t(-1.);
	m_rbBFrame.basis[2][2] *= real_t(-1.);
	_register();
}

HingeJointSW::HingeJointSW(BodySW *rbA, BodySW *rbB, const Vector3 &pivotInA, const Vector3 &pivotInB, const Vector3 &axisInA, const Vector3 &axisInB) :
		JointSW(_arr, 2) {
	A = rbA;
	B = rbB;

	m_rbAFrame.origin = pivotInA;

	Vector3 rbAxisA1 = rbA->get_transform().basis.get_axis(0);
	Vector3 rbAxisA2;
	// With unit vectors, a projection within 0.00001 of 1 or -1 means the axis lies within about a
	// quarter of a degree of column 0. The cross product below would then almost vanish, so the
	// other two columns serve as references instead, ordered so that A1 cross A2 still points
	// along the axis.
	real_t projection = axisInA.dot(rbAxisA1);
	if ((double)projection >= 1.0 - HINGE_JOINT_EPSILON) {
		rbAxisA1 = -rbA->get_transform().basis.get_axis(2);
		rbAxisA2 = rbA->get_transform().basis.get_axis(1);
	} else if ((double)projection <= -1.0 + HINGE_JOINT_EPSILON) {
		rbAxisA1 = rbA->get_transform().basis.get_axis(2);
		rbAxisA2 = rbA->get_transform().basis.get_axis(1);
	} else {
		// For a unit axis both vectors come out with the sine of the angle between the axis and
		// column 0 as their length, for example 0.5 at 30 degrees. The shared scale cancels in
		// get_hinge_angle, which depends only on the ratio of two dot products.
		rbAxisA2 = axisInA.cross(rbAxisA1);
		rbAxisA1 = rbAxisA2.cross(axisInA);
	}

	m_rbAFrame.basis = Matrix3(rbAxisA1.x, rbAxisA2.x, axisInA.x,
			rbAxisA1.y, rbAxisA2.y, axisInA.y,
			rbAxisA1.z, rbAxisA2.z, axisInA.z);

	// The arc that takes axisInA onto axisInB also carries A's reference direction over, so the
	// columns across the axis correspond in both frames. Column 2 is then stored negated, as in
	// the other constructor.
	Quat rotationArc = Quat(axisInA, axisInB);
	Vector3 rbAxisB1 = rotationArc.xform(rbAxisA1);
	Vector3 rbAxisB2 = axisInB.cross(rbAxisB1);

	m_rbBFrame.origin = pivotInB;
	m_rbBFrame.basis = Matrix3(rbAxisB1.x, rbAxisB2.x, -axisInB.x,
			rbAxisB1.y, rbAxisB2.y, -axisInB.y,
			rbAxisB1.z, rbAxisB2.z, -axisInB.z);
	_register();
}

bool HingeJointSW::setup(float p_step) {
	// The clamp in solve works on the sum over the passes since the last setup, so the sum has to
	// start from zero here.
	m_accLimitImpulse = real_t(0.);

	Vector3 pivotAInW = A->get_transform().xform(m_rbAFrame.origin);
	Vector3 pivotBInW = B->get_transform().xform(m_rbBFrame.origin);
	_build_point_rows(A, B, pivotAInW, pivotBInW, m_jac);

	Vector3 jointAxis0local;
	Vector3 jointAxis1local;
	plane_space(m_rbAFrame.basis.get_axis(2), jointAxis0local, jointAxis1local);

	Vector3 jointAxis0 = A->get_transform().basis.xform(jointAxis0local);
	Vector3 jointAxis1 = A->get_transform().basis.xform(jointAxis1local);
	Vector3 hingeAxisWorld = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(2));

	// For a rotation the transpose is the inverse, so these bases take the world axes into each
	// body's own axes.
	m_jacAng[0] = JacobianEntrySW(jointAxis0, A->get_transform().basis.transposed(), B->get_transform().basis.transposed(), A->get_inv_inertia(), B->get_inv_inertia());
	m_jacAng[1] = JacobianEntrySW(jointAxis1, A->get_transform().basis.transposed(), B->get_transform().basis.transposed(), A->get_inv_inertia(), B->get_inv_inertia());
	m_jacAng[2] = JacobianEntrySW(hingeAxisWorld, A->get_transform().basis.transposed(), B->get_transform().basis.transposed(), A->get_inv_inertia(), B->get_inv_inertia());

	real_t hingeAngle = get_hinge_angle();

	m_correction = real_t(0.);
	m_limitSign = real_t(0.);
	m_solveLimit = false;

	// A lower limit above the upper one switches the limit off. The comparisons include the
	// bounds, so an angle exactly on a limit engages the row with zero correction and still stops
	// motion outward. With an upper limit of 1 and an angle of 1.2, the correction is -0.2 and the
	// sign -1.
	if (m_useLimit && m_upperLimit >= m_lowerLimit) {
		if (hingeAngle <= m_lowerLimit) {
			m_correction = (m_lowerLimit - hingeAngle);
			m_limitSign = 1.0f;
			m_solveLimit = true;
		} else if (hingeAngle >= m_upperLimit) {
			m_correction = m_upperLimit - hingeAngle;
			m_limitSign = -1.0f;
			m_solveLimit = true;
		}
	}

	Vector3 axisA = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(2));
	// One factor about the hinge axis serves both the limit row and the motor row in solve.
	m_kHinge = joint_impulse_factor(A->compute_angular_impulse_denominator(axisA) + B->compute_angular_impulse_denominator(axisA));

	return true;
}

void HingeJointSW::solve(float p_step) {
	Vector3 pivotAInW = A->get_transform().xform(m_rbAFrame.origin);
	Vector3 pivotBInW = B->get_transform().xform(m_rbBFrame.origin);

	_solve_point_rows(A, B, pivotAInW, pivotBInW, m_jac, tau, p_step);

	// Axis alignment.
	const Vector3 axisA = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(2));
	const Vector3 axisB = B->get_transform().basis.xform(m_rbBFrame.basis.get_axis(2));

	const Vector3 &angVelA = A->get_angular_velocity();
	const Vector3 &angVelB = B->get_angular_velocity();

	// Removing each body's spin about its own hinge axis leaves the part of the velocity the hinge
	// forbids. B's negated axis does no harm here, because it enters the product twice.
	Vector3 angVelAroundHingeAxisA = axisA * axisA.dot(angVelA);
	Vector3 angVelAroundHingeAxisB = axisB * axisB.dot(angVelB);

	Vector3 angAorthog = angVelA - angVelAroundHingeAxisA;
	Vector3 angBorthog = angVelB - angVelAroundHingeAxisB;
	Vector3 velrelOrthog = angAorthog - angBorthog;
	{
		real_t relaxation = real_t(1.);
		real_t len = velrelOrthog.length();
		if (len > real_t(0.00001)) {
			Vector3 normal = velrelOrthog.normalized();
			real_t denom = A->compute_angular_impulse_denominator(normal) + B->compute_angular_impulse_denominator(normal);
			velrelOrthog *= joint_impulse_factor(denom) * m_relaxationFactor;
		}

		// The length of the cross product is the sine of the misalignment, and dividing by the
		// step makes it the velocity that would close it in one step: 0.01 over a step of 0.02
		// gives 0.5. The leading minus undoes the negated axis of B.
		Vector3 angularError = -axisA.cross(axisB) * (real_t(1.) / p_step);
		real_t len2 = angularError.length();
		if (len2 > real_t(0.00001)) {
			Vector3 normal2 = angularError.normalized();
			real_t denom2 = A->compute_angular_impulse_denominator(normal2) + B->compute_angular_impulse_denominator(normal2);
			angularError *= joint_impulse_factor(denom2) * relaxation;
		}

		A->apply_torque_impulse(-velrelOrthog + angularError);
		B->apply_torque_impulse(velrelOrthog - angularError);

		if (m_solveLimit) {
			// m_limitSign makes a push back into the range positive at either limit. Being 0.1
			// below the lower limit, at rest, with a step of 0.02 and a bias of 0.3, gives 0.1 /
			// 0.02 * 0.3 = 1.5.
			real_t amplitude = ((angVelB - angVelA).dot(axisA) * m_relaxationFactor + m_correction * (real_t(1.) / p_step) * m_biasFactor) * m_limitSign;

			real_t impulseMag = amplitude * m_kHinge;

			// The limit pushes back into the range and never pulls.
			real_t temp = m_accLimitImpulse;
			m_accLimitImpulse = MAX(m_accLimitImpulse + impulseMag, real_t(0));
			// Only the change in the clamped sum is applied. With 2 accumulated and a new impulse
			// of -3, the sum stops at 0 and -2 is applied, so a pass can take back earlier push
			// but no more.
			impulseMag = m_accLimitImpulse - temp;

			Vector3 impulse = axisA * impulseMag * m_limitSign;
			A->apply_torque_impulse(impulse);
			B->apply_torque_impulse(-impulse);
		}
	}

	if (m_enableAngularMotor) {
		Vector3 angularLimit(0, 0, 0);
		// These spins were computed before the alignment and limit impulses of this pass, so the
		// motor does not see their effect. A positive target turns A forward about the axis
		// relative to B, which raises the hinge angle.
		Vector3 velrel = angVelAroundHingeAxisA - angVelAroundHingeAxisB;
		real_t projRelVel = velrel.dot(axisA);

		real_t desiredMotorVel = m_motorTargetVelocity;
		real_t motor_relvel = desiredMotorVel - projRelVel;

		real_t unclippedMotorImpulse = m_kHinge * motor_relvel;
		// The bound holds for each pass separately, not for the sum over the step.
		real_t clippedMotorImpulse = unclippedMotorImpulse > m_maxMotorImpulse ? m_maxMotorImpulse : unclippedMotorImpulse;
		clippedMotorImpulse = clippedMotorImpulse < -m_maxMotorImpulse ? -m_maxMotorImpulse : clippedMotorImpulse;
		Vector3 motorImp = clippedMotorImpulse * axisA;

		A->apply_torque_impulse(motorImp + angularLimit);
		B->apply_torque_impulse(-motorImp - angularLimit);
	}
}

real_t HingeJointSW::get_hinge_angle() {
	const Vector3 refAxis0 = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(0));
	const Vector3 refAxis1 = A->get_transform().basis.xform(m_rbAFrame.basis.get_axis(1));
	const Vector3 swingAxis = B->get_transform().basis.xform(m_rbBFrame.basis.get_axis(1));
	// Zero when B's column 1 lies along A's column 1, and plus 90 degrees when it lies along A's
	// column 0.
	return atan2fast(swingAxis.dot(refAxis0), swingAxis.dot(refAxis1));
}

// The range is read in setup, so a new limit takes effect at the next setup; the bias, relaxation
// and motor values are read directly by solve.
void HingeJointSW::set_param(PhysicsServer::HingeJointParam p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::HINGE_JOINT_BIAS: tau = p_value; break;
		case PhysicsServer::HINGE_JOINT_LIMIT_UPPER: m_upperLimit = p_value; break;
		case PhysicsServer::HINGE_JOINT_LIMIT_LOWER: m_lowerLimit = p_value; break;
		case PhysicsServer::HINGE_JOINT_LIMIT_BIAS: m_biasFactor = p_value; break;
		case PhysicsServer::HINGE_JOINT_LIMIT_SOFTNESS: m_limitSoftness = p_value; break;
		case PhysicsServer::HINGE_JOINT_LIMIT_RELAXATION: m_relaxationFactor = p_value; break;
		case PhysicsServer::HINGE_JOINT_MOTOR_TARGET_VELOCITY: m_motorTargetVelocity = p_value; break;
		case PhysicsServer::HINGE_JOINT_MOTOR_MAX_IMPULSE: m_maxMotorImpulse = p_value; break;
		default: break;
	}
}

real_t HingeJointSW::get_param(PhysicsServer::HingeJointParam p_param) const {
	switch (p_param) {
		case PhysicsServer::HINGE_JOINT_BIAS: return tau;
		case PhysicsServer::HINGE_JOINT_LIMIT_UPPER: return m_upperLimit;
		case PhysicsServer::HINGE_JOINT_LIMIT_LOWER: return m_lowerLimit;
		case PhysicsServer::HINGE_JOINT_LIMIT_BIAS: return m_biasFactor;
		case PhysicsServer::HINGE_JOINT_LIMIT_SOFTNESS: return m_limitSoftness;
		case PhysicsServer::HINGE_JOINT_LIMIT_RELAXATION: return m_relaxationFactor;
		case PhysicsServer::HINGE_JOINT_MOTOR_TARGET_VELOCITY: return m_motorTargetVelocity;
		case PhysicsServer::HINGE_JOINT_MOTOR_MAX_IMPULSE: return m_maxMotorImpulse;
		default: break;
	}
	return 0;
}

// Clearing the limit flag leaves an already engaged limit row active until the next setup, while
// the motor flag acts from the next solve.
void HingeJointSW::set_flag(PhysicsServer::HingeJointFlag p_flag, bool p_value) {
	switch (p_flag) {
		case PhysicsServer::HINGE_JOINT_FLAG_USE_LIMIT: m_useLimit = p_value; break;
		case PhysicsServer::HINGE_JOINT_FLAG_ENABLE_MOTOR: m_enableAngularMotor = p_value; break;
		default: break;
	}
}

bool HingeJointSW::get_flag(PhysicsServer::HingeJointFlag p_flag) const {
	switch (p_flag) {
		case PhysicsServer::HINGE_JOINT_FLAG_USE_LIMIT: return m_useLimit;
		case PhysicsServer::HINGE_JOINT_FLAG_ENABLE_MOTOR: return m_enableAngularMotor;
		default: break;
	}
	return false;
}
