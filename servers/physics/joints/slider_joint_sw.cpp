/*************************************************************************/
/*  slider_joint_sw.cpp                                                  */
/*************************************************************************/
#include "servers/physics/joints/slider_joint_sw.h"

#include "servers/physics/joints/hinge_joint_sw.h"

// Lets B slide along and turn about column 0 of A's joint frame, within optional limits, while
// holding it in place across that axis. setup computes the world frames, the offsets, the rows and
// how far each limit is exceeded; solve turns these stored errors into impulses, linear rows
// first, then axis alignment, then the turn about the axis. Poses are not read again in solve, so
// every pass after a setup works on the same position errors but on fresh velocities. Three sets
// of softness, restitution and damping apply: one for motion along or about the axis, one at its
// limits and one across it.
static const real_t SLIDER_DEFAULT_SOFTNESS = 1.0;
static const real_t SLIDER_DEFAULT_DAMPING = 1.0;
static const real_t SLIDER_DEFAULT_RESTITUTION = 0.7;

void SliderJointSW::initParams() {
	// Lower above upper leaves the slide unlimited, whereas the equal angular limits below hold
	// the turn at zero.
	m_lowerLinLimit = real_t(1.0);
	m_upperLinLimit = real_t(-1.0);
	m_lowerAngLimit = real_t(0.);
	m_upperAngLimit = real_t(0.);
	m_softnessDirLin = SLIDER_DEFAULT_SOFTNESS;
	m_restitutionDirLin = SLIDER_DEFAULT_RESTITUTION;
	// Zero damping along and about the axis leaves free motion unbraked; the rows across the axis
	// and at the limits are damped in full.
	m_dampingDirLin = real_t(0.);
	m_softnessDirAng = SLIDER_DEFAULT_SOFTNESS;
	m_restitutionDirAng = SLIDER_DEFAULT_RESTITUTION;
	m_dampingDirAng = real_t(0.);
	m_softnessOrthoLin = SLIDER_DEFAULT_SOFTNESS;
	m_restitutionOrthoLin = SLIDER_DEFAULT_RESTITUTION;
	m_dampingOrthoLin = SLIDER_DEFAULT_DAMPING;
	m_softnessOrthoAng = SLIDER_DEFAULT_SOFTNESS;
	m_restitutionOrthoAng = SLIDER_DEFAULT_RESTITUTION;
	m_dampingOrthoAng = SLIDER_DEFAULT_DAMPING;
	m_softnessLimLin = SLIDER_DEFAULT_SOFTNESS;
	m_restitutionLimLin = SLIDER_DEFAULT_RESTITUTION;
	m_dampingLimLin = SLIDER_DEFAULT_DAMPING;
	m_softnessLimAng = SLIDER_DEFAULT_SOFTNESS;
	m_restitutionLimAng = SLIDER_DEFAULT_RESTITUTION;
	m_dampingLimAng = SLIDER_DEFAULT_DAMPING;

	m_poweredLinMotor = false;
	m_targetLinMotorVelocity = real_t(0.);
	m_maxLinMotorForce = real_t(0.);
	m_accumulatedLinMotorImpulse = real_t(0.0);

	m_poweredAngMotor = false;
	m_targetAngMotorVelocity = real_t(0.);
	m_maxAngMotorForce = real_t(0.);
	m_accumulatedAngMotorImpulse = real_t(0.0);
}

SliderJointSW::SliderJointSW(BodySW *rbA, BodySW *rbB, const Transform &frameInA, const Transform &frameInB) :
		JointSW(_arr, 2),
		m_frameInA(frameInA),
		m_frameInB(frameInB) {
	A = rbA;
	B = rbB;

	// Both body pointers must be set by now; the base class received the address of _arr before
	// they were filled in.
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);

	initParams();
}

bool SliderJointSW::setup(float p_step) {
	m_calculatedTransformA = A->get_transform() * m_frameInA;
	m_calculatedTransformB = B->get_transform() * m_frameInB;
	m_realPivotAInW = m_calculatedTransformA.origin;
	m_realPivotBInW = m_calculatedTransformB.origin;
	m_sliderAxis = m_calculatedTransformA.basis.get_axis(0);
	m_delta = m_realPivotBInW - m_realPivotAInW;
	// B's pivot projected onto the slide line through A's pivot. With A's pivot at the origin, the
	// axis along x and B's pivot at (3, 0.1, 0), this is (3, 0, 0). Impulses on A therefore act
	// level with B's pivot, not at A's own pivot, however far B has slid.
	m_projPivotInW = m_realPivotAInW + m_sliderAxis.dot(m_delta) * m_sliderAxis;
	m_relPosA = m_projPivotInW - A->get_transform().origin;
	m_relPosB = m_realPivotBInW - B->get_transform().origin;

	for (int i = 0; i < 3; i++) {
		Vector3 normalWorld = m_calculatedTransformA.basis.get_axis(i);
		m_jacLin[i] = JacobianEntrySW(
				A->get_transform().basis.transposed(),
				B->get_transform().basis.transposed(),
				m_relPosA,
				m_relPosB,
				normalWorld,
				A->get_inv_inertia(),
				A->get_inv_mass(),
				B->get_inv_inertia(),
				B->get_inv_mass());
		m_jacLinDiagABInv[i] = joint_impulse_factor(m_jacLin[i].getDiagonal());
		// In that example the offsets are 3, 0.1 and 0. The last two are errors to remove, while
		// the first is only the position along the slide until testLinLimits converts it.
		m_depth[i] = m_delta.dot(normalWorld);
	}
	// Has to follow the loop, since it replaces m_depth[0] in place. A second call without
	// refilling the depth would measure an overshoot against the limits again.
	testLinLimits();

	for (int i = 0; i < 3; i++) {
		Vector3 axisA = m_calculatedTransformA.basis.get_axis(i);
		m_jacAng[i] = JacobianEntrySW(
				axisA,
				A->get_transform().basis.transposed(),
				B->get_transform().basis.transposed(),
				A->get_inv_inertia(),
				B->get_inv_inertia());
	}
	testAngLimits();

	Vector3 axisA = m_calculatedTransformA.basis.get_axis(0);
	// The inverse of the two bodies' combined response about the slide axis, used by the last row
	// in solve whether or not a limit is engaged.
	m_kAngle = joint_impulse_factor(A->compute_angular_impulse_denominator(axisA) + B->compute_angular_impulse_denominator(axisA));

	m_accumulatedLinMotorImpulse = real_t(0.0);
	m_accumulatedAngMotorImpulse = real_t(0.0);

	return true;
}

void SliderJointSW::solve(float p_step) {
	int i;
	// The velocity error is read once, before any impulse of this pass.
	Vector3 velA = A->get_velocity_in_local_point(m_relPosA);
	Vector3 velB = B->get_velocity_in_local_point(m_relPosB);
	Vector3 vel = velA - velB;
	for (i = 0; i < 3; i++) {
		const Vector3 &normal = m_jacLin[i].m_linearJointAxis;
		real_t rel_vel = normal.dot(vel);
		real_t depth = m_depth[i];
		// Row 0 runs along the slide and takes the limit set when a limit is exceeded, otherwise
		// the free motion set; rows 1 and 2 always take the set for motion across the axis.
		real_t softness = (i) ? m_softnessOrthoLin : (m_solveLinLim ? m_softnessLimLin : m_softnessDirLin);
		real_t restitution = (i) ? m_restitutionOrthoLin : (m_solveLinLim ? m_restitutionLimLin : m_restitutionDirLin);
		real_t damping = (i) ? m_dampingOrthoLin : (m_solveLinLim ? m_dampingLimLin : m_dampingDirLin);
		// An offset of 0.1 with restitution 0.7, softness 1, a step of 0.02 and no relative
		// velocity asks for a velocity of 3.5, which the row's factor turns into an impulse. On a
		// slide within its limits the depth is 0, so only damping can act. The result is not
		// clamped to one direction, so an engaged limit also damps motion back into the range.
		real_t normalImpulse = softness * (restitution * depth / p_step - damping * rel_vel) * m_jacLinDiagABInv[i];
		Vector3 impulse_vector = normal * normalImpulse;
		A->apply_impulse(m_relPosA, impulse_vector);
		B->apply_impulse(m_relPosB, -impulse_vector);
	}

	// Alignment across the axis.
	Vector3 axisA = m_calculatedTransformA.basis.get_axis(0);
	Vector3 axisB = m_calculatedTransformB.basis.get_axis(0);

	// Copies taken after the linear impulses. The row about the axis at the end uses them too, so
	// it does not see the alignment impulses applied in between.
	const Vector3 angVelA = A->get_angular_velocity();
	const Vector3 angVelB = B->get_angular_velocity();

	Vector3 angVelAroundAxisA = axisA * axisA.dot(angVelA);
	Vector3 angVelAroundAxisB = axisB * axisB.dot(angVelB);

	// What is left after removing each body's spin about its own axis is the turning that the
	// slider does not allow.
	Vector3 angAorthog = angVelA - angVelAroundAxisA;
	Vector3 angBorthog = angVelB - angVelAroundAxisB;
	Vector3 velrelOrthog = angAorthog - angBorthog;

	real_t len = velrelOrthog.length();
	// The guard avoids normalizing a vector with almost no length; such a remainder is applied
	// unscaled.
	if (len > real_t(0.00001)) {
		Vector3 normal = velrelOrthog.normalized();
		real_t denom = A->compute_angular_impulse_denominator(normal) + B->compute_angular_impulse_denominator(normal);
		velrelOrthog *= joint_impulse_factor(denom) * m_dampingOrthoAng * m_softnessOrthoAng;
	}

	// Both axes point the same way when aligned, so no sign change is needed. The vector is the
	// direction in which A must turn to meet B, with the sine of the misalignment as its length.
	Vector3 angularError = axisA.cross(axisB);
	angularError *= (real_t(1.) / p_step);
	real_t len2 = angularError.length();
	if (len2 > real_t(0.00001)) {
		Vector3 normal2 = angularError.normalized();
		real_t denom2 = A->compute_angular_impulse_denominator(normal2) + B->compute_angular_impulse_denominator(normal2);
		angularError *= joint_impulse_factor(denom2) * m_restitutionOrthoAng * m_softnessOrthoAng;
	}

	A->apply_torque_impulse(-velrelOrthog + angularError);
	B->apply_torque_impulse(velrelOrthog - angularError);

	// About the axis.
	real_t impulseMag;
	// Within the range m_angDepth is 0, so the second branch is pure damping. Beyond an upper
	// limit by 0.1, with restitution 0.7 and a step of 0.02, the position part is 3.5 and turns A
	// after B, with the opposite impulse on B.
	if (m_solveAngLim) {
		impulseMag = (angVelB - angVelA).dot(axisA) * m_dampingLimAng + m_angDepth * m_restitutionLimAng / p_step;
		impulseMag *= m_kAngle * m_softnessLimAng;
	} else {
		impulseMag = (angVelB - angVelA).dot(axisA) * m_dampingDirAng + m_angDepth * m_restitutionDirAng / p_step;
		impulseMag *= m_kAngle * m_softnessDirAng;
	}
	Vector3 impulse = axisA * impulseMag;
	A->apply_torque_impulse(impulse);
	B->apply_torque_impulse(-impulse);
}

// Changes m_depth[0] from a position into a signed overshoot, keeping the position in m_linPos.
// With limits of -1 and 2, a position of 2.3 leaves 0.3, -1.4 leaves -0.4, and 1 leaves 0. A
// position exactly on a limit counts as free.
void SliderJointSW::testLinLimits() {
	m_solveLinLim = false;
	m_linPos = m_depth[0];
	if (m_lowerLinLimit <= m_upperLinLimit) {
		if (m_depth[0] > m_upperLinLimit) {
			m_depth[0] -= m_upperLinLimit;
			m_solveLinLim = true;
		} else if (m_depth[0] < m_lowerLinLimit) {
			m_depth[0] -= m_lowerLinLimit;
			m_solveLinLim = true;
		} else {
			m_depth[0] = real_t(0.);
		}
	} else {
		m_depth[0] = real_t(0.);
	}
}

// Unlike the linear test, this measures the angle itself, so it needs only the two world frames
// from setup and can be repeated without changing the result.
void SliderJointSW::testAngLimits() {
	m_angDepth = real_t(0.);
	m_solveAngLim = false;
	if (m_lowerAngLimit <= m_upperAngLimit) {
		const Vector3 axisA0 = m_calculatedTransformA.basis.get_axis(1);
		const Vector3 axisA1 = m_calculatedTransformA.basis.get_axis(2);
		const Vector3 axisB0 = m_calculatedTransformB.basis.get_axis(1);
		// The turn of B's column 1 from A's column 1 towards A's column 2, in radians. It stays
		// within -pi to pi, so a limit beyond that span is never exceeded.
		real_t rot = atan2fast(axisB0.dot(axisA1), axisB0.dot(axisA0));
		if (rot < m_lowerAngLimit) {
			m_angDepth = rot - m_lowerAngLimit;
			m_solveAngLim = true;
		} else if (rot > m_upperAngLimit) {
			m_angDepth = rot - m_upperAngLimit;
			m_solveAngLim = true;
		}
	}
}

// Names with LIMIT, MOTION and ORTHOGONAL map to the Lim, Dir and Ortho fields that solve chooses
// between. The bounds themselves are read only in setup, so changing one between setup and solve
// has no effect until the next step; the other values act from the next pass.
void SliderJointSW::set_param(PhysicsServer::SliderJointParam p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_UPPER: m_upperLinLimit = p_value; break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_LOWER: m_lowerLinLimit = p_value; break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_SOFTNESS: m_softnessLimLin = p_value; break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_RESTITUTION: m_restitutionLimLin = p_value; break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_DAMPING: m_dampingLimLin = p_value; break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_MOTION_SOFTNESS: m_softnessDirLin = p_value; break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_MOTION_RESTITUTION: m_restitutionDirLin = p_value; break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_MOTION_DAMPING: m_dampingDirLin = p_value; break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_ORTHOGONAL_SOFTNESS: m_softnessOrthoLin = p_value; break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_ORTHOGONAL_RESTITUTION: m_restitutionOrthoLin = p_value; break;
		case PhysicsServer::SLIDER_JOINT_LINEAR_ORTHOGONAL_DAMPING: m_dampingOrthoLin = p_value; break;

		// Radians, as they are compared with the result of atan2fast. Setting the lower bound
		// above the upper one frees the turn.
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_UPPER: m_upperAngLimit = p_value; break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_LOWER: m_lowerAngLimit = p_value; break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_SOFTNESS: m_softnessLimAng = p_value; break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_RESTITUTION: m_restitutionLimAng = p_value; break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_DAMPING: m_dampingLimAng = p_value; break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_MOTION_SOFTNESS: m_softnessDirAng = p_value; break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_MOTION_RESTITUTION: m_restitutionDirAng = p_value; break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_MOTION_DAMPING: m_dampingDirAng = p_value; break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_ORTHOGONAL_SOFTNESS: m_softnessOrthoAng = p_value; break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_ORTHOGONAL_RESTITUTION: m_restitutionOrthoAng = p_value; break;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_ORTHOGONAL_DAMPING: m_dampingOrthoAng = p_value; break;

		default: break;
	}
}

// Returns the stored settings, not whether a limit is engaged. An unknown parameter reads as 0,
// which cannot be told apart from a setting that is 0.
real_t SliderJointSW::get_param(PhysicsServer::SliderJointParam p_param) const {
	switch (p_param) {
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_UPPER: return m_upperLinLimit;
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_LOWER: return m_lowerLinLimit;
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_SOFTNESS: return m_softnessLimLin;
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_RESTITUTION: return m_restitutionLimLin;
		case PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_DAMPING: return m_dampingLimLin;
		case PhysicsServer::SLIDER_JOINT_LINEAR_MOTION_SOFTNESS: return m_softnessDirLin;
		case PhysicsServer::SLIDER_JOINT_LINEAR_MOTION_RESTITUTION: return m_restitutionDirLin;
		case PhysicsServer::SLIDER_JOINT_LINEAR_MOTION_DAMPING: return m_dampingDirLin;
		case PhysicsServer::SLIDER_JOINT_LINEAR_ORTHOGONAL_SOFTNESS: return m_softnessOrthoLin;
		case PhysicsServer::SLIDER_JOINT_LINEAR_ORTHOGONAL_RESTITUTION: return m_restitutionOrthoLin;
		case PhysicsServer::SLIDER_JOINT_LINEAR_ORTHOGONAL_DAMPING: return m_dampingOrthoLin;

		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_UPPER: return m_upperAngLimit;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_LOWER: return m_lowerAngLimit;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_SOFTNESS: return m_softnessLimAng;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_RESTITUTION: return m_restitutionLimAng;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_DAMPING: return m_dampingLimAng;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_MOTION_SOFTNESS: return m_softnessDirAng;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_MOTION_RESTITUTION: return m_restitutionDirAng;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_MOTION_DAMPING: return m_dampingDirAng;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_ORTHOGONAL_SOFTNESS: return m_softnessOrthoAng;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_ORTHOGONAL_RESTITUTION: return m_restitutionOrthoAng;
		case PhysicsServer::SLIDER_JOINT_ANGULAR_ORTHOGONAL_DAMPING: return m_dampingOrthoAng;

		default: break;
	}
	return 0;
}
