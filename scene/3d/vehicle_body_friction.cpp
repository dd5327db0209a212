/*************************************************************************/
/*  vehicle_body_friction.cpp                                            */
/*************************************************************************/
// The tyres' friction, the vehicle step's pass after the suspension
// impulses: for each wheel on the ground a side impulse that takes away
// the chassis' sideways speed at the contact, and a forward impulse from
// the engine or from rolling friction bounded by the brake; the pair is
// limited by the tyre's grip (friction slip times suspension force), and a
// tyre that needed less than its impulse slides (m_skidInfo below 1).
#include "scene/3d/vehicle_body.h"

#include "core/math/math_funcs.h"

VehicleBody::btVehicleWheelContactPoint::btVehicleWheelContactPoint(PhysicsDirectBodyState *s, PhysicsBody *body1, const Vector3 &frictionPosWorld, const Vector3 &frictionDirectionWorld, real_t maxImpulse) :
		m_s(s), m_body1(body1), m_frictionPositionWorld(frictionPosWorld), m_frictionDirectionWorld(frictionDirectionWorld), m_maxImpulse(maxImpulse) {
	const Vector3 r0 = frictionPosWorld - s->get_transform().origin;
	const Vector3 c0 = r0.cross(frictionDirectionWorld);
	const Vector3 vec = s->get_inverse_inertia_tensor().xform_inv(c0);
	const real_t denom0 = s->get_inverse_mass() + frictionDirectionWorld.dot(vec.cross(r0));
	// The ground takes no impulse, so it adds no mass term.
	const real_t denom1 = 0;
	const real_t relaxation = 1.0;
	m_jacDiagABInv = relaxation / (denom0 + denom1);
}

real_t VehicleBody::_calc_rolling_friction(btVehicleWheelContactPoint &contactPoint) {
	const Vector3 contactPosWorld = contactPoint.m_frictionPositionWorld;
	const Vector3 rel_pos1 = contactPosWorld - contactPoint.m_s->get_transform().origin;
	Vector3 rel_pos2;
	if (contactPoint.m_body1)
		rel_pos2 = contactPosWorld - contactPoint.m_body1->get_global_transform().origin;

	const real_t maxImpulse = contactPoint.m_maxImpulse;
	const Vector3 vel1 = contactPoint.m_s->get_linear_velocity() + contactPoint.m_s->get_angular_velocity().cross(rel_pos1);
	Vector3 vel2;
	if (contactPoint.m_body1)
		vel2 = contactPoint.m_body1->get_linear_velocity() + contactPoint.m_body1->get_angular_velocity().cross(rel_pos2);

	const real_t vrel = contactPoint.m_frictionDirectionWorld.dot(vel1 - vel2);
	real_t j1 = -vrel * contactPoint.m_jacDiagABInv;
	if (j1 < -maxImpulse)
		j1 = -maxImpulse;
	else if (j1 > maxImpulse)
		j1 = maxImpulse;
	return j1;
}

void VehicleBody::_resolve_single_bilateral(PhysicsDirectBodyState *s, const Vector3 &pos1, PhysicsBody *body2, const Vector3 &pos2, const Vector3 &normal, real_t &impulse) {
	if (normal.length_squared() > real_t(1.1)) {
		impulse = 0;
		return;
	}
	const Vector3 rel_pos1 = pos1 - s->get_transform().origin;
	Vector3 rel_pos2;
	if (body2)
		rel_pos2 = pos2 - body2->get_global_transform().origin;

	const Vector3 vel1 = s->get_linear_velocity() + s->get_angular_velocity().cross(rel_pos1);
	Vector3 vel2;
	if (body2)
		vel2 = body2->get_linear_velocity() + body2->get_angular_velocity().cross(rel_pos2);
	const real_t rel_vel = normal.dot(vel1 - vel2);

	const real_t contactDamping = 0.4;
	const real_t b2invmass = body2 ? body2->get_inverse_mass() : 0;
	// The chassis mass is the node's; its rotational inertia does not enter.
	const real_t massTerm = 1.0 / ((1.0 / mass) + b2invmass);
	impulse = -contactDamping * rel_vel * massTerm;
}

void VehicleBody::_update_friction(PhysicsDirectBodyState *s) {
	const int numWheel = wheels.size();
	if (!numWheel)
		return;

	// Resized only when the wheel count changed; stale directions of a
	// wheel in the air are never applied, its impulses being 0.
	m_forwardWS.resize(numWheel);
	m_axle.resize(numWheel);
	m_forwardImpulse.resize(numWheel);
	m_sideImpulse.resize(numWheel);

	for (int i = 0; i < numWheel; i++) {
		m_sideImpulse[i] = 0;
		m_forwardImpulse[i] = 0;
	}

	// Directions on the ground and the side impulse.
	for (int i = 0; i < numWheel; i++) {
		VehicleWheel &wheel = *wheels[i];
		if (!wheel.m_raycastInfo.m_isInContact)
			continue;
		const Vector3 &surfNormalWS = wheel.m_raycastInfo.m_contactNormalWS;
		Vector3 axle = wheel.m_worldTransform.basis.get_axis(0); // the steered axle
		const real_t proj = axle.dot(surfNormalWS);
		axle -= surfNormalWS * proj;
		m_axle[i] = axle.normalized();
		m_forwardWS[i] = surfNormalWS.cross(m_axle[i]).normalized();
		_resolve_single_bilateral(s, wheel.m_raycastInfo.m_contactPointWS, wheel.m_raycastInfo.m_groundObject, wheel.m_raycastInfo.m_contactPointWS, m_axle[i], m_sideImpulse[i]);
	}

	const real_t sideFactor = 1.0;
	const real_t fwdFactor = 0.5;
	bool sliding = false;
	const real_t step = s->get_step();

	// The forward impulse, and the grip that bounds both.
	for (int i = 0; i < numWheel; i++) {
		VehicleWheel &wheel = *wheels[i];
		real_t rollingFriction = 0;
		if (wheel.m_raycastInfo.m_isInContact) {
			if (engine_force != 0) {
				// Every wheel on the ground drives, whatever its traction flag.
				rollingFriction = -engine_force * step;
			} else {
				const real_t maxImpulse = wheel.m_brake > brake ? wheel.m_brake : brake;
				btVehicleWheelContactPoint contactPt(s, wheel.m_raycastInfo.m_groundObject, wheel.m_raycastInfo.m_contactPointWS, m_forwardWS[i], maxImpulse);
				rollingFriction = _calc_rolling_friction(contactPt);
			}
		}

		m_forwardImpulse[i] = 0;
		wheel.m_skidInfo = 1.0;
		if (!wheel.m_raycastInfo.m_isInContact)
			continue;

		const real_t maximp = wheel.m_wheelsSuspensionForce * step * wheel.m_frictionSlip;
		const real_t maximpSide = maximp;
		const real_t maximpSquared = maximp * maximpSide;
		m_forwardImpulse[i] = rollingFriction;

		const real_t x = m_forwardImpulse[i] * fwdFactor;
		const real_t y = m_sideImpulse[i] * sideFactor;
		const real_t impulseSquared = x * x + y * y;
		if (impulseSquared > maximpSquared) {
			sliding = true;
			const real_t factor = maximp / Math::sqrt(impulseSquared);
			wheel.m_skidInfo *= factor;
		}
	}

	if (sliding) {
		for (int i = 0; i < numWheel; i++) {
			if (m_sideImpulse[i] != 0 && wheels[i]->m_skidInfo < 1.0) {
				m_forwardImpulse[i] *= wheels[i]->m_skidInfo;
				m_sideImpulse[i] *= wheels[i]->m_skidInfo;
			}
		}
	}

	// Forward before side, wheel by wheel; the side impulse acts nearer the
	// chassis' centre height, so it rolls the chassis less.
	const Transform chassis = s->get_transform();
	for (int i = 0; i < numWheel; i++) {
		VehicleWheel &wheel = *wheels[i];
		Vector3 rel_pos = wheel.m_raycastInfo.m_contactPointWS - chassis.origin;
		if (m_forwardImpulse[i] != 0)
			s->apply_impulse(rel_pos, m_forwardWS[i] * m_forwardImpulse[i]);
		if (m_sideImpulse[i] != 0) {
			const Vector3 sideImp = m_axle[i] * m_sideImpulse[i];
			const Vector3 chassisWorldUp = chassis.basis.get_axis(1);
			rel_pos -= chassisWorldUp * (chassisWorldUp.dot(rel_pos) * (1.0 - wheel.m_rollInfluence));
			s->apply_impulse(rel_pos, sideImp);
		}
	}
}
