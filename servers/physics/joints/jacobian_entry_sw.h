/*************************************************************************/
/*  jacobian_entry_sw.h                                                  */
/*************************************************************************/
// One row of a joint: its world axis (linear rows), the angular parts for
// each body in that body's own axes, and the diagonal, the inverse of the
// effective mass the row sees. Joints rebuild their rows in every setup.
#ifndef VARLO_SERVERS_PHYSICS_JOINTS_JACOBIAN_ENTRY_SW_H
#define VARLO_SERVERS_PHYSICS_JOINTS_JACOBIAN_ENTRY_SW_H

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/math/matrix3.h"
#include "core/math/vector3.h"

/// Two unit vectors p and q across the non-zero normal n, with n, p, q a
/// right-handed orthonormal set for a unit n; the branch keeps the root
/// away from 0.
static inline void plane_space(const Vector3 &n, Vector3 &p, Vector3 &q) {
	if ((double)Math::abs(n.z) > 0.7071067811865476) {
		real_t a = n.y * n.y + n.z * n.z;
		real_t k = 1.0 / Math::sqrt((double)a);
		p = Vector3(0, -n.z * k, n.y * k);
		q = Vector3(a * k, -n.x * p.z, n.x * p.y);
	} else {
		real_t a = n.x * n.x + n.y * n.y;
		real_t k = 1.0 / Math::sqrt((double)a);
		p = Vector3(-n.y * k, n.x * k, 0);
		q = Vector3(-n.z * p.y, n.z * p.x, a * k);
	}
}

/// The factor that turns a velocity error along a row into an impulse: the
/// inverse of the row's denominator, or 0 for a row that neither body can
/// move along (a character body about any axis, the world on both sides).
/// Infinity there would reach the bodies as infinity times their zero
/// inverse inertia, NaN; the row's Jacobian entry has already reported it.
static inline real_t joint_impulse_factor(real_t p_denominator) {
	return p_denominator > real_t(0.) ? real_t(1.) / p_denominator : real_t(0.);
}

class JacobianEntrySW {
public:
	Vector3 m_linearJointAxis;
	Vector3 m_aJ;
	Vector3 m_bJ;
	Vector3 m_0MinvJt;
	Vector3 m_1MinvJt;
	real_t m_Adiag = 0;

	JacobianEntrySW() {}

	/// The linear row along p_jointAxis at the world offsets p_rel_pos1 and
	/// p_rel_pos2 from each body's origin; the bases take world vectors into
	/// each body's axes.
	JacobianEntrySW(const Matrix3 &p_world2A, const Matrix3 &p_world2B, const Vector3 &p_rel_pos1, const Vector3 &p_rel_pos2, const Vector3 &p_jointAxis, const Vector3 &p_inertiaInvA, real_t p_massInvA, const Vector3 &p_inertiaInvB, real_t p_massInvB) :
			m_linearJointAxis(p_jointAxis) {
		m_aJ = p_world2A.xform(p_rel_pos1.cross(m_linearJointAxis));
		m_bJ = p_world2B.xform(p_rel_pos2.cross(-m_linearJointAxis));
		m_0MinvJt = p_inertiaInvA * m_aJ;
		m_1MinvJt = p_inertiaInvB * m_bJ;
		m_Adiag = m_0MinvJt.dot(m_aJ) + p_massInvA + p_massInvB + m_1MinvJt.dot(m_bJ);

		ERR_FAIL_COND(m_Adiag <= real_t(0.0));
	}

	/// The angular row about the world axis p_jointAxis.
	JacobianEntrySW(const Vector3 &p_jointAxis, const Matrix3 &p_world2A, const Matrix3 &p_world2B, const Vector3 &p_inertiaInvA, const Vector3 &p_inertiaInvB) {
		m_aJ = p_world2A.xform(p_jointAxis);
		m_bJ = p_world2B.xform(-p_jointAxis);
		m_0MinvJt = p_inertiaInvA * m_aJ;
		m_1MinvJt = p_inertiaInvB * m_bJ;
		m_Adiag = m_0MinvJt.dot(m_aJ) + m_1MinvJt.dot(m_bJ);

		ERR_FAIL_COND(m_Adiag <= real_t(0.0));
	}

	real_t getDiagonal() const { return m_Adiag; }
};

#endif // VARLO_SERVERS_PHYSICS_JOINTS_JACOBIAN_ENTRY_SW_H
