/*************************************************************************/
/*  joints_2d_sw.cpp                                                     */
/*************************************************************************/
#include "servers/physics_2d/joints_2d_sw.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "servers/physics_2d/space_2d_sw.h"

#include <cmath>

// Inverse effective mass of the two bodies along p_n at the given offsets.
static inline real_t joint_k_scalar(Body2DSW *a, Body2DSW *b, const Vector2 &rA, const Vector2 &rB, const Vector2 &n) {
	real_t value = 0;
	{
		value += a->get_inv_mass();
		real_t rcn = rA.cross(n);
		value += a->get_inv_inertia() * rcn * rcn;
	}
	if (b) {
		value += b->get_inv_mass();
		real_t rcn = rB.cross(n);
		value += b->get_inv_inertia() * rcn * rcn;
	}
	return value;
}

static inline Vector2 joint_point_velocity(const Body2DSW *p_body, const Vector2 &p_r) {
	real_t w = p_body->get_angular_velocity();
	return p_body->get_linear_velocity() + Vector2(-w * p_r.y, w * p_r.x);
}

static inline Vector2 joint_relative_velocity(Body2DSW *a, Body2DSW *b, Vector2 rA, Vector2 rB) {
	Vector2 sum = joint_point_velocity(a, rA);
	return b ? joint_point_velocity(b, rB) - sum : -sum;
}

static inline real_t joint_normal_relative_velocity(Body2DSW *a, Body2DSW *b, Vector2 rA, Vector2 rB, Vector2 n) {
	return joint_relative_velocity(a, b, rA, rB).dot(n);
}

// Inverse of the 2 x 2 effective-mass matrix of a point constraint between
// two bodies; k1 and k2 are its rows, left as they were when it is singular.
static void joint_k_tensor(Body2DSW *a, Body2DSW *b, Vector2 r1, Vector2 r2, Vector2 *k1, Vector2 *k2) {
	real_t m_sum = a->get_inv_mass() + b->get_inv_mass();
	real_t k11 = m_sum, k12 = 0, k21 = 0, k22 = m_sum;

	real_t a_i_inv = a->get_inv_inertia();
	k11 += a_i_inv * r1.y * r1.y;
	k12 += -a_i_inv * r1.x * r1.y;
	k21 += -a_i_inv * r1.x * r1.y;
	k22 += a_i_inv * r1.x * r1.x;

	real_t b_i_inv = b->get_inv_inertia();
	k11 += b_i_inv * r2.y * r2.y;
	k12 += -b_i_inv * r2.x * r2.y;
	k21 += -b_i_inv * r2.x * r2.y;
	k22 += b_i_inv * r2.x * r2.x;

	real_t determinant = k11 * k22 - k12 * k21;
	ERR_FAIL_COND(determinant== 0.0);

	real_t det_inv = 1.0f / determinant;
	*k1 = Vector2(k22 * det_inv, -k12 * det_inv);
	*k2 = Vector2(-k21 * det_inv, k11 * det_inv);
}

//////////////////////////////////////////////////////////////////////////

bool PinJoint2DSW::setup(float p_step) {
	Space2DSW *space = A->get_space();
	// The semicolon inside is part of the report: "returned: false;".
	ERR_FAIL_COND_V(!space, false;);

	rA = A->get_transform().basis_xform(anchor_A);
	rB = B ? B->get_transform().basis_xform(anchor_B) : anchor_B;

	real_t B_inv_mass = B ? B->get_inv_mass() : 0.0;

	Matrix32 K1;
	K1[0].x = A->get_inv_mass() + B_inv_mass;
	K1[1].x = 0.0f;
	K1[0].y = 0.0f;
	K1[1].y = A->get_inv_mass() + B_inv_mass;

	Matrix32 K2;
	K2[0].x = A->get_inv_inertia() * rA.y * rA.y;
	K2[1].x = -A->get_inv_inertia() * rA.x * rA.y;
	K2[0].y = -A->get_inv_inertia() * rA.x * rA.y;
	K2[1].y = A->get_inv_inertia() * rA.x * rA.x;

	Matrix32 K;
	K[0] = K1[0] + K2[0];
	K[1] = K1[1] + K2[1];

	if (B) {
		Matrix32 K3;
		K3[0].x = B->get_inv_inertia() * rB.y * rB.y;
		K3[1].x = -B->get_inv_inertia() * rB.x * rB.y;
		K3[0].y = -B->get_inv_inertia() * rB.x * rB.y;
		K3[1].y = B->get_inv_inertia() * rB.x * rB.x;

		K[0] += K3[0];
		K[1] += K3[1];
	}

	K[0].x += softness;
	K[1].y += softness;

	M = K.affine_inverse();

	Vector2 gA = rA + A->get_transform().get_origin();
	Vector2 gB = B ? rB + B->get_transform().get_origin() : rB;

	Vector2 delta = gB - gA;

	bias = delta * -(get_bias() == 0 ? space->get_constraint_bias() : get_bias()) * (1.0 / p_step);

	// warm start with the impulse of the previous steps
	A->apply_impulse(rA, -P);
	if (B)
		B->apply_impulse(rB, P);

	return true;
}

void PinJoint2DSW::solve(float p_step) {
	Vector2 vA = joint_point_velocity(A, rA);
	Vector2 rel_vel = B ? joint_point_velocity(B, rB) - vA : -vA;

	Vector2 impulse = M.basis_xform(bias - rel_vel - Vector2(softness, softness) * P);

	A->apply_impulse(rA, -impulse);
	if (B)
		B->apply_impulse(rB, impulse);

	P += impulse;
}

PinJoint2DSW::PinJoint2DSW(const Vector2 &p_pos, Body2DSW *p_body_a, Body2DSW *p_body_b) :
		Joint2DSW(p_body_b ? 2 : 1) {
	A = p_body_a;
	B = p_body_b;
	anchor_A = p_body_a->get_inv_transform().xform(p_pos);
	anchor_B = p_body_b ? p_body_b->get_inv_transform().xform(p_pos) : p_pos;

	p_body_a->add_constraint(this, 0);
	if (p_body_b)
		p_body_b->add_constraint(this, 1);
}

PinJoint2DSW::~PinJoint2DSW() {
	if (A)
		A->remove_constraint(this);
	if (B)
		B->remove_constraint(this);
}

//////////////////////////////////////////////////////////////////////////

bool GrooveJoint2DSW::setup(float p_step) {
	// the groove in world space
	Vector2 ta = A->get_transform().xform(A_groove_1);
	Vector2 tb = A->get_transform().xform(A_groove_2);

	Vector2 n = -(tb - ta).normalized().tangent();
	real_t d = ta.dot(n);

	xf_normal = n;
	rB = B->get_transform().basis_xform(B_anchor);

	// the anchor's position along the groove
	real_t td = (B->get_transform().get_origin() + rB).cross(n);
	if (td <= ta.cross(n)) {
		clamp = 1.0f;
		rA = ta - A->get_transform().get_origin();
	} else if (td >= tb.cross(n)) {
		clamp = -1.0f;
		rA = tb - A->get_transform().get_origin();
	} else {
		clamp = 0.0f;
		rA = ((-n.tangent() * -td) + n * d) - A->get_transform().get_origin();
	}

	joint_k_tensor(A, B, rA, rB, &k1, &k2);

	jn_max = get_max_force() * p_step;

	Vector2 delta = (B->get_transform().get_origin() + rB) - (A->get_transform().get_origin() + rA);
	gbias = (delta * -0.001 * (1.0 / p_step)).clamped(get_max_bias());

	// warm start
	A->apply_impulse(rA, -jn_acc);
	B->apply_impulse(rB, jn_acc);

	correct = true;
	return true;
}

void GrooveJoint2DSW::solve(float p_step) {
	Vector2 vr = joint_relative_velocity(A, B, rA, rB);

	Vector2 e = gbias - vr;
	Vector2 j = Vector2(e.dot(k1), e.dot(k2));
	Vector2 jOld = jn_acc;
	jn_acc += j;

	if (jn_acc.cross(xf_normal) * clamp <= 0)
		jn_acc = xf_normal * (jn_acc.dot(xf_normal) / xf_normal.dot(xf_normal));
	jn_acc = jn_acc.clamped(jn_max);

	j = jn_acc - jOld;

	A->apply_impulse(rA, -j);
	B->apply_impulse(rB, j);
}

GrooveJoint2DSW::GrooveJoint2DSW(const Vector2 &p_a_groove1, const Vector2 &p_a_groove2, const Vector2 &p_b_anchor, Body2DSW *p_body_a, Body2DSW *p_body_b) :
		Joint2DSW(2) {
	A = p_body_a;
	B = p_body_b;

	A_groove_1 = A->get_inv_transform().xform(p_a_groove1);
	A_groove_2 = A->get_inv_transform().xform(p_a_groove2);
	B_anchor = B->get_inv_transform().xform(p_b_anchor);
	A_groove_normal = -(A_groove_2 - A_groove_1).normalized().tangent();

	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}

GrooveJoint2DSW::~GrooveJoint2DSW() {
	A->remove_constraint(this);
	B->remove_constraint(this);
}

//////////////////////////////////////////////////////////////////////////

bool DampedSpringJoint2DSW::setup(float p_step) {
	rA = A->get_transform().basis_xform(anchor_A);
	rB = B->get_transform().basis_xform(anchor_B);

	Vector2 delta = (B->get_transform().get_origin() + rB) - (A->get_transform().get_origin() + rA);
	real_t dist = delta.length();

	if (dist)
		n = delta / dist;
	else
		n = Vector2();

	real_t k = joint_k_scalar(A, B, rA, rB, n);
	// Two bodies that cannot move have no effective mass: 1 / 0 would
	// turn the damping impulse into 0 * inf = NaN velocities.
	n_mass = k != 0 ? 1.0f / k : 0;

	target_vrn = 0.0f;
	v_coef = 1.0f - std::exp(-double(damping) * double(p_step) * double(k));

	// the spring force acts once per step; the passes only damp
	real_t f_spring = (rest_length - dist) * stiffness;
	Vector2 j = n * f_spring * p_step;

	A->apply_impulse(rA, -j);
	B->apply_impulse(rB, j);

	return true;
}

void DampedSpringJoint2DSW::solve(float p_step) {
	real_t vrn = joint_normal_relative_velocity(A, B, rA, rB, n) - target_vrn;

	real_t v_damp = -vrn * v_coef;
	target_vrn = vrn + v_damp;
	Vector2 j = n * v_damp * n_mass;

	A->apply_impulse(rA, -j);
	B->apply_impulse(rB, j);
}

void DampedSpringJoint2DSW::set_param(Physics2DServer::DampedStringParam p_param, real_t p_value) {
	switch (p_param) {
		case Physics2DServer::DAMPED_STRING_REST_LENGTH: rest_length = p_value; break;
		case Physics2DServer::DAMPED_STRING_DAMPING: damping = p_value; break;
		case Physics2DServer::DAMPED_STRING_STIFFNESS: stiffness = p_value; break;
		default: break;
	}
}

real_t DampedSpringJoint2DSW::get_param(Physics2DServer::DampedStringParam p_param) const {
	switch (p_param) {
		case Physics2DServer::DAMPED_STRING_REST_LENGTH: return rest_length;
		case Physics2DServer::DAMPED_STRING_DAMPING: return damping;
		case Physics2DServer::DAMPED_STRING_STIFFNESS: return stiffness;
		default: break;
	}
	ERR_FAIL_V(0);
}

DampedSpringJoint2DSW::DampedSpringJoint2DSW(const Vector2 &p_anchor_a, const Vector2 &p_anchor_b, Body2DSW *p_body_a, Body2DSW *p_body_b) :
		Joint2DSW(2) {
	A = p_body_a;
	B = p_body_b;

	anchor_A = A->get_inv_transform().xform(p_anchor_a);
	anchor_B = B->get_inv_transform().xform(p_anchor_b);

	rest_length = p_anchor_a.distance_to(p_anchor_b);

	A->add_constraint(this, 0);
	B->add_constraint(this, 1);
}

DampedSpringJoint2DSW::~DampedSpringJoint2DSW() {
	A->remove_constraint(this);
	B->remove_constraint(this);
}
