/*************************************************************************/
/*  joints_sw.cpp                                                        */
/*************************************************************************/
#include "servers/physics/joints_sw.h"

#include "servers/physics/joints/jacobian_entry_sw.h"

void JointSW::_build_point_rows(BodySW *p_A, BodySW *p_B, const Vector3 &p_pivot_A_in_world, const Vector3 &p_pivot_B_in_world, JacobianEntrySW *r_rows) {
	Vector3 rel_pos = p_pivot_B_in_world - p_pivot_A_in_world;

	Vector3 normal[3];
	// Compared in double precision.
	if ((double)rel_pos.length_squared() > 0.00001) {
		normal[0] = rel_pos.normalized();
	} else {
		normal[0] = Vector3(real_t(1.0), 0, 0);
	}
	plane_space(normal[0], normal[1], normal[2]);

	for (int i = 0; i < 3; i++) {
		r_rows[i] = JacobianEntrySW(
				p_A->get_transform().basis.transposed(),
				p_B->get_transform().basis.transposed(),
				p_pivot_A_in_world - p_A->get_transform().origin,
				p_pivot_B_in_world - p_B->get_transform().origin,
				normal[i],
				p_A->get_inv_inertia(),
				p_A->get_inv_mass(),
				p_B->get_inv_inertia(),
				p_B->get_inv_mass());
	}
}

real_t JointSW::_solve_point_rows(BodySW *p_A, BodySW *p_B, const Vector3 &p_pivot_A_in_world, const Vector3 &p_pivot_B_in_world, const JacobianEntrySW *p_rows, real_t p_tau, real_t p_step) {
	Vector3 rel_pos1 = p_pivot_A_in_world - p_A->get_transform().origin;
	Vector3 rel_pos2 = p_pivot_B_in_world - p_B->get_transform().origin;
	Vector3 vel = p_A->get_velocity_in_local_point(rel_pos1) - p_B->get_velocity_in_local_point(rel_pos2);

	real_t applied = 0;
	for (int i = 0; i < 3; i++) {
		const Vector3 &normal = p_rows[i].m_linearJointAxis;
		real_t jacDiagABInv = joint_impulse_factor(p_rows[i].getDiagonal());

		real_t rel_vel = normal.dot(vel);
		real_t depth = -(p_pivot_A_in_world - p_pivot_B_in_world).dot(normal);
		real_t impulse = depth * p_tau / p_step * jacDiagABInv - rel_vel * jacDiagABInv;
		applied += impulse;
		Vector3 impulse_vector = normal * impulse;
		p_A->apply_impulse(rel_pos1, impulse_vector);
		p_B->apply_impulse(rel_pos2, -impulse_vector);
	}
	return applied;
}
