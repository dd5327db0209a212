/*************************************************************************/
/*  pin_joint_sw.cpp                                                     */
/*************************************************************************/
#include "servers/physics/joints/pin_joint_sw.h"

// Holds two pivots together by correcting their separation one world axis at a time. setup builds
// the three rows from the current poses, and solve needs them for its impulse factors, so setup
// has to run first in each step. solve recomputes the pivots' world positions itself and may run
// repeatedly, adding each impulse to a total that setup clears.
bool PinJointSW::setup(float p_step) {
	m_appliedImpulse = 0;

	static const Vector3 axes[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	for (int i = 0; i < 3; i++) {
		m_jac[i] = JacobianEntrySW(
				A->get_transform().basis.transposed(),
				B->get_transform().basis.transposed(),
				A->get_transform().xform(m_pivotInA) - A->get_transform().origin,
				B->get_transform().xform(m_pivotInB) - B->get_transform().origin,
				axes[i],
				A->get_inv_inertia(),
				A->get_inv_mass(),
				B->get_inv_inertia(),
				B->get_inv_mass());
	}
	return true;
}

void PinJointSW::solve(float p_step) {
	Vector3 pivotAInW = A->get_transform().xform(m_pivotInA);
	Vector3 pivotBInW = B->get_transform().xform(m_pivotInB);

	for (int i = 0; i < 3; i++) {
		Vector3 normal;
		normal[i] = 1;
		real_t jacDiagABInv = joint_impulse_factor(m_jac[i].getDiagonal());

		Vector3 rel_pos1 = pivotAInW - A->get_transform().origin;
		Vector3 rel_pos2 = pivotBInW - B->get_transform().origin;

		// Velocities are read again for each axis, so a later row sees what the earlier rows have
		// just changed.
		Vector3 vel1 = A->get_velocity_in_local_point(rel_pos1);
		Vector3 vel2 = B->get_velocity_in_local_point(rel_pos2);
		Vector3 vel = vel1 - vel2;
		real_t rel_vel = normal.dot(vel);

		real_t depth = -(pivotAInW - pivotBInW).dot(normal);

		// With B's pivot 0.1 ahead of A's, a bias of 0.3 and a step of 0.02, the position term
		// asks for a velocity of 1.5; the damping term subtracts the relative velocity already
		// present.
		real_t impulse = ((m_tau * depth) / p_step) * jacDiagABInv - (m_damping * rel_vel) * jacDiagABInv;
		// The bound applies to each axis in each pass, not to the total.
		if (m_impulseClamp > 0) {
			if (impulse < -m_impulseClamp)
				impulse = -m_impulseClamp;
			if (impulse > m_impulseClamp)
				impulse = m_impulseClamp;
		}
		m_appliedImpulse += impulse;

		Vector3 impulse_vector = normal * impulse;
		A->apply_impulse(pivotAInW - A->get_transform().origin, impulse_vector);
		B->apply_impulse(pivotBInW - B->get_transform().origin, -impulse_vector);
	}
}

void PinJointSW::set_param(PhysicsServer::PinJointParam p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::PIN_JOINT_BIAS: m_tau = p_value; break;
		case PhysicsServer::PIN_JOINT_DAMPING: m_damping = p_value; break;
		case PhysicsServer::PIN_JOINT_IMPULSE_CLAMP: m_impulseClamp = p_value; break;
	}
}

real_t PinJointSW::get_param(PhysicsServer::PinJointParam p_param) const {
	switch (p_param) {
		case PhysicsServer::PIN_JOINT_BIAS: return m_tau;
		case PhysicsServer::PIN_JOINT_DAMPING: return m_damping;
		case PhysicsServer::PIN_JOINT_IMPULSE_CLAMP: return m_impulseClamp;
	}
	return 0;
}

PinJointSW::PinJointSW(BodySW *p_body_a, const Vector3 &p_pos_a, BodySW *p_body_b, const Vector3 &p_pos_b) :
		JointSW(_arr, 2) {
	A = p_body_a;
	B = p_body_b;
	m_pivotInA = p_pos_a;
	m_pivotInB = p_pos_b;

	// The slots 0 and 1 match the order in _arr.
	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}
