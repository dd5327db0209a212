/*************************************************************************/
/*  vehicle_body.cpp                                                     */
/*************************************************************************/
#include "scene/3d/vehicle_body.h"

#include "core/math/math_finite.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

// A setting that is not finite would make every later wheel place and
// impulse NaN: it is refused and the old value kept.
static bool _vehicle_finite(float p_value) {
	return is_finite(p_value);
}

/*************************************************************************/
/*  VehicleWheel                                                         */
/*************************************************************************/

VehicleWheel::VehicleWheel() {
	// The first step places the wheel before its first ray cast: from rest.
	m_raycastInfo.m_suspensionLength = m_suspensionRestLength;
}

void VehicleWheel::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			VehicleBody *vb = Object::cast_to<VehicleBody>(get_parent());
			if (!vb)
				return;
			body = vb;
			body->wheels.push_back(this);
			const Transform local = get_transform();
			m_chassisConnectionPointCS = local.origin;
			m_wheelDirectionCS = -local.basis.get_axis(1).normalized();
			m_wheelAxleCS = local.basis.get_axis(0).normalized();
			m_raycastInfo.m_suspensionLength = m_suspensionRestLength;
		} break;
		case NOTIFICATION_EXIT_TREE: {
			VehicleBody *vb = Object::cast_to<VehicleBody>(get_parent());
			if (!vb)
				return;
			vb->wheels.erase(this);
			body = nullptr;
		} break;
	}
}

void VehicleWheel::set_radius(float p_radius) {
	ERR_FAIL_COND(!_vehicle_finite(p_radius));
	m_wheelRadius = p_radius;
	update_gizmo();
}

float VehicleWheel::get_radius() const {
	return m_wheelRadius;
}

void VehicleWheel::set_suspension_rest_length(float p_length) {
	ERR_FAIL_COND(!_vehicle_finite(p_length));
	m_suspensionRestLength = p_length;
	update_gizmo();
}

float VehicleWheel::get_suspension_rest_length() const {
	return m_suspensionRestLength;
}

void VehicleWheel::set_suspension_travel(float p_length) {
	ERR_FAIL_COND(!_vehicle_finite(p_length));
	m_maxSuspensionTravelCm = p_length / 0.01;
}

float VehicleWheel::get_suspension_travel() const {
	return m_maxSuspensionTravelCm * 0.01;
}

void VehicleWheel::set_suspension_stiffness(float p_value) {
	ERR_FAIL_COND(!_vehicle_finite(p_value));
	m_suspensionStiffness = p_value;
}

float VehicleWheel::get_suspension_stiffness() const {
	return m_suspensionStiffness;
}

void VehicleWheel::set_suspension_max_force(float p_value) {
	ERR_FAIL_COND(!_vehicle_finite(p_value));
	m_maxSuspensionForce = p_value;
}

float VehicleWheel::get_suspension_max_force() const {
	return m_maxSuspensionForce;
}

void VehicleWheel::set_damping_compression(float p_value) {
	ERR_FAIL_COND(!_vehicle_finite(p_value));
	m_wheelsDampingCompression = p_value;
}

float VehicleWheel::get_damping_compression() const {
	return m_wheelsDampingCompression;
}

void VehicleWheel::set_damping_relaxation(float p_value) {
	ERR_FAIL_COND(!_vehicle_finite(p_value));
	m_wheelsDampingRelaxation = p_value;
}

float VehicleWheel::get_damping_relaxation() const {
	return m_wheelsDampingRelaxation;
}

void VehicleWheel::set_friction_slip(float p_value) {
	ERR_FAIL_COND(!_vehicle_finite(p_value));
	m_frictionSlip = p_value;
}

float VehicleWheel::get_friction_slip() const {
	return m_frictionSlip;
}

void VehicleWheel::set_use_as_traction(bool p_enable) {
	engine_traction = p_enable;
}

bool VehicleWheel::is_used_as_traction() const {
	return engine_traction;
}

void VehicleWheel::set_use_as_steering(bool p_enabled) {
	steers = p_enabled;
}

bool VehicleWheel::is_used_as_steering() const {
	return steers;
}

void VehicleWheel::_bind_methods() {
	ObjectTypeDB::bind_method("set_radius", &VehicleWheel::set_radius);
	ObjectTypeDB::bind_method("get_radius", &VehicleWheel::get_radius);
	ObjectTypeDB::bind_method("set_suspension_rest_length", &VehicleWheel::set_suspension_rest_length);
	ObjectTypeDB::bind_method("get_suspension_rest_length", &VehicleWheel::get_suspension_rest_length);
	ObjectTypeDB::bind_method("set_suspension_travel", &VehicleWheel::set_suspension_travel);
	ObjectTypeDB::bind_method("get_suspension_travel", &VehicleWheel::get_suspension_travel);
	ObjectTypeDB::bind_method("set_suspension_stiffness", &VehicleWheel::set_suspension_stiffness);
	ObjectTypeDB::bind_method("get_suspension_stiffness", &VehicleWheel::get_suspension_stiffness);
	ObjectTypeDB::bind_method("set_suspension_max_force", &VehicleWheel::set_suspension_max_force);
	ObjectTypeDB::bind_method("get_suspension_max_force", &VehicleWheel::get_suspension_max_force);
	ObjectTypeDB::bind_method("set_damping_compression", &VehicleWheel::set_damping_compression);
	ObjectTypeDB::bind_method("get_damping_compression", &VehicleWheel::get_damping_compression);
	ObjectTypeDB::bind_method("set_damping_relaxation", &VehicleWheel::set_damping_relaxation);
	ObjectTypeDB::bind_method("get_damping_relaxation", &VehicleWheel::get_damping_relaxation);
	ObjectTypeDB::bind_method("set_use_as_traction", &VehicleWheel::set_use_as_traction);
	ObjectTypeDB::bind_method("is_used_as_traction", &VehicleWheel::is_used_as_traction);
	ObjectTypeDB::bind_method("set_use_as_steering", &VehicleWheel::set_use_as_steering);
	ObjectTypeDB::bind_method("is_used_as_steering", &VehicleWheel::is_used_as_steering);
	ObjectTypeDB::bind_method("set_friction_slip", &VehicleWheel::set_friction_slip);
	ObjectTypeDB::bind_method("get_friction_slip", &VehicleWheel::get_friction_slip);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "type/traction"), "set_use_as_traction", "is_used_as_traction");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "type/steering"), "set_use_as_steering", "is_used_as_steering");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "wheel/radius"), "set_radius", "get_radius");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "wheel/rest_length"), "set_suspension_rest_length", "get_suspension_rest_length");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "wheel/friction_slip"), "set_friction_slip", "get_friction_slip");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "suspension/travel"), "set_suspension_travel", "get_suspension_travel");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "suspension/stiffness"), "set_suspension_stiffness", "get_suspension_stiffness");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "suspension/max_force"), "set_suspension_max_force", "get_suspension_max_force");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "damping/compression"), "set_damping_compression", "get_damping_compression");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "damping/relaxation"), "set_damping_relaxation", "get_damping_relaxation");
}

/*************************************************************************/
/*  VehicleBody: settings                                                */
/*************************************************************************/

VehicleBody::VehicleBody() :
		PhysicsBody(PhysicsServer::BODY_MODE_RIGID) {
	exclude.insert(get_rid());
	PhysicsServer::get_singleton()->body_set_force_integration_callback(get_rid(), this, "_direct_state_changed", Variant());
	set_mass(40);
}

// The node's mass drives the suspension and the side impulses: one the
// server refuses would leave the vehicle model on a mass the body lacks.
void VehicleBody::set_mass(real_t p_mass) {
	ERR_FAIL_COND(!_vehicle_finite(p_mass));
	ERR_FAIL_COND(p_mass<=0);
	mass = p_mass;
	PhysicsServer::get_singleton()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_MASS, mass);
}

real_t VehicleBody::get_mass() const {
	return mass;
}

void VehicleBody::set_friction(real_t p_friction) {
	ERR_FAIL_COND(!_vehicle_finite(p_friction));
	friction = p_friction;
	PhysicsServer::get_singleton()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_FRICTION, friction);
}

real_t VehicleBody::get_friction() const {
	return friction;
}

void VehicleBody::set_engine_force(float p_engine_force) {
	ERR_FAIL_COND(!_vehicle_finite(p_engine_force));
	engine_force = p_engine_force;
}

float VehicleBody::get_engine_force() const {
	return engine_force;
}

void VehicleBody::set_brake(float p_brake) {
	ERR_FAIL_COND(!_vehicle_finite(p_brake));
	brake = p_brake;
}

float VehicleBody::get_brake() const {
	return brake;
}

void VehicleBody::set_steering(float p_steering) {
	ERR_FAIL_COND(!_vehicle_finite(p_steering));
	m_steeringValue = p_steering;
}

float VehicleBody::get_steering() const {
	return m_steeringValue;
}

/*************************************************************************/
/*  VehicleBody: the step                                                */
/*************************************************************************/

void VehicleBody::_update_wheel_transform(VehicleWheel &wheel, PhysicsDirectBodyState *s) {
	wheel.m_raycastInfo.m_isInContact = false;
	const Transform chassis = s->get_transform();
	wheel.m_raycastInfo.m_hardPointWS = chassis.xform(wheel.m_chassisConnectionPointCS);
	wheel.m_raycastInfo.m_wheelDirectionWS = chassis.basis.xform(wheel.m_wheelDirectionCS).normalized();
	wheel.m_raycastInfo.m_wheelAxleWS = chassis.basis.xform(wheel.m_wheelAxleCS).normalized();
}

void VehicleBody::_update_wheel(int p_idx, PhysicsDirectBodyState *s) {
	VehicleWheel &wheel = *wheels[p_idx];
	_update_wheel_transform(wheel, s);

	const Vector3 up = -wheel.m_raycastInfo.m_wheelDirectionWS;
	const Vector3 &right = wheel.m_raycastInfo.m_wheelAxleWS;
	const Vector3 fwd = up.cross(right).normalized();

	const real_t steering = wheel.steers ? m_steeringValue : 0;
	const Matrix3 steeringMat(up, steering);
	const Matrix3 rotatingMat(right, -wheel.m_rotation);
	const Matrix3 basis2(
			right[0], up[0], fwd[0],
			right[1], up[1], fwd[1],
			right[2], up[2], fwd[2]);

	wheel.m_worldTransform.basis = steeringMat * rotatingMat * basis2;
	wheel.m_worldTransform.origin = wheel.m_raycastInfo.m_hardPointWS + wheel.m_raycastInfo.m_wheelDirectionWS * wheel.m_raycastInfo.m_suspensionLength;
}

void VehicleBody::_ray_cast(int p_idx, PhysicsDirectBodyState *s) {
	VehicleWheel &wheel = *wheels[p_idx];
	VehicleWheel::RaycastInfo &info = wheel.m_raycastInfo;
	_update_wheel_transform(wheel, s);

	const real_t raylen = wheel.m_suspensionRestLength + wheel.m_wheelRadius;
	const Vector3 target = info.m_hardPointWS + info.m_wheelDirectionWS * raylen;
	info.m_contactPointWS = target;
	// The ray starts one radius behind the mounting point.
	const Vector3 source = info.m_hardPointWS - info.m_wheelDirectionWS * wheel.m_wheelRadius;
	const real_t ray_length = source.distance_to(target);

	PhysicsDirectSpaceState::RayResult rr;
	info.m_groundObject = nullptr;
	// A ray of no length has no fraction to hit at: it counts as a miss.
	PhysicsDirectSpaceState *ss = ray_length > 0 ? s->get_space_state() : nullptr;
	const bool hit = ss && ss->intersect_ray(source, target, rr, exclude, 0xFFFFFFFF, PhysicsDirectSpaceState::TYPE_MASK_COLLISION);

	if (!hit) {
		info.m_suspensionLength = wheel.m_suspensionRestLength;
		wheel.m_suspensionRelativeVelocity = 0.0;
		info.m_contactNormalWS = -info.m_wheelDirectionWS;
		wheel.m_clippedInvContactDotSuspension = 1.0;
		return;
	}

	const real_t param = source.distance_to(rr.position) / ray_length;
	info.m_contactNormalWS = rr.normal;
	info.m_isInContact = true;
	if (rr.collider)
		info.m_groundObject = Object::cast_to<PhysicsBody>(rr.collider);

	// The fraction is scaled by raylen, not by the ray's whole length.
	const real_t hitDistance = param * raylen;
	info.m_suspensionLength = hitDistance - wheel.m_wheelRadius;
	const real_t minSuspensionLength = wheel.m_suspensionRestLength - wheel.m_maxSuspensionTravelCm * real_t(0.01);
	const real_t maxSuspensionLength = wheel.m_suspensionRestLength + wheel.m_maxSuspensionTravelCm * real_t(0.01);
	if (info.m_suspensionLength < minSuspensionLength)
		info.m_suspensionLength = minSuspensionLength;
	if (info.m_suspensionLength > maxSuspensionLength)
		info.m_suspensionLength = maxSuspensionLength;

	info.m_contactPointWS = rr.position;

	const real_t denominator = info.m_contactNormalWS.dot(info.m_wheelDirectionWS);
	const Vector3 relpos = info.m_contactPointWS - s->get_transform().origin;
	const Vector3 chassis_velocity_at_contactPoint = s->get_linear_velocity() + s->get_angular_velocity().cross(relpos);
	const real_t projVel = info.m_contactNormalWS.dot(chassis_velocity_at_contactPoint);
	if (denominator >= real_t(-0.1)) {
		wheel.m_suspensionRelativeVelocity = 0;
		wheel.m_clippedInvContactDotSuspension = 10;
	} else {
		const real_t inv = real_t(-1) / denominator;
		wheel.m_suspensionRelativeVelocity = projVel * inv;
		wheel.m_clippedInvContactDotSuspension = inv;
	}
}

void VehicleBody::_update_suspension(PhysicsDirectBodyState *s) {
	const real_t chassisMass = mass;
	for (int i = 0; i < wheels.size(); i++) {
		VehicleWheel &wheel = *wheels[i];
		if (!wheel.m_raycastInfo.m_isInContact) {
			wheel.m_wheelsSuspensionForce = 0;
			continue;
		}
		// Spring, then damper.
		real_t force = wheel.m_suspensionStiffness * (wheel.m_suspensionRestLength - wheel.m_raycastInfo.m_suspensionLength) * wheel.m_clippedInvContactDotSuspension;
		const real_t damping = wheel.m_suspensionRelativeVelocity < 0 ? wheel.m_wheelsDampingCompression : wheel.m_wheelsDampingRelaxation;
		force -= damping * wheel.m_suspensionRelativeVelocity;
		wheel.m_wheelsSuspensionForce = force * chassisMass;
		if (wheel.m_wheelsSuspensionForce < 0)
			wheel.m_wheelsSuspensionForce = 0;
	}
}

void VehicleBody::_direct_state_changed(Object *p_state) {
	PhysicsDirectBodyState *s = Object::cast_to<PhysicsDirectBodyState>(p_state);
	// Scripts can call this too: only a body state is taken.
	ERR_FAIL_COND(!s);

	set_ignore_transform_notification(true);
	set_global_transform(s->get_transform());
	set_ignore_transform_notification(false);

	const real_t step = s->get_step();
	const Transform chassis = s->get_transform();

	for (int i = 0; i < wheels.size(); i++)
		_update_wheel(i, s);

	for (int i = 0; i < wheels.size(); i++) {
		_ray_cast(i, s);
		wheels[i]->set_transform(chassis.inverse() * wheels[i]->m_worldTransform);
	}

	_update_suspension(s);

	for (int i = 0; i < wheels.size(); i++) {
		const VehicleWheel &wheel = *wheels[i];
		// The stored force stays unlimited: the friction pass reads it.
		real_t suspensionForce = wheel.m_wheelsSuspensionForce;
		if (suspensionForce > wheel.m_maxSuspensionForce)
			suspensionForce = wheel.m_maxSuspensionForce;
		const Vector3 impulse = wheel.m_raycastInfo.m_contactNormalWS * suspensionForce * step;
		const Vector3 relpos = wheel.m_raycastInfo.m_contactPointWS - chassis.origin;
		s->apply_impulse(relpos, impulse);
	}

	_update_friction(s);

	for (int i = 0; i < wheels.size(); i++) {
		VehicleWheel &wheel = *wheels[i];
		const Vector3 relpos = wheel.m_raycastInfo.m_hardPointWS - chassis.origin;
		const Vector3 vel = s->get_linear_velocity() + s->get_angular_velocity().cross(relpos);
		if (wheel.m_raycastInfo.m_isInContact) {
			Vector3 fwd = chassis.basis.get_axis(2);
			const real_t proj = fwd.dot(wheel.m_raycastInfo.m_contactNormalWS);
			fwd -= wheel.m_raycastInfo.m_contactNormalWS * proj;
			const real_t proj2 = fwd.dot(vel);
			// A wheel of no radius has no spin rate: it does not turn.
			wheel.m_deltaRotation = wheel.m_wheelRadius != 0 ? proj2 * step / wheel.m_wheelRadius : 0;
		}
		wheel.m_rotation += wheel.m_deltaRotation;
		wheel.m_deltaRotation *= real_t(0.99); // a wheel in the air slows down
	}
}

void VehicleBody::_bind_methods() {
	ObjectTypeDB::bind_method("set_mass", &VehicleBody::set_mass);
	ObjectTypeDB::bind_method("get_mass", &VehicleBody::get_mass);
	ObjectTypeDB::bind_method("set_friction", &VehicleBody::set_friction);
	ObjectTypeDB::bind_method("get_friction", &VehicleBody::get_friction);
	ObjectTypeDB::bind_method("set_engine_force", &VehicleBody::set_engine_force);
	ObjectTypeDB::bind_method("get_engine_force", &VehicleBody::get_engine_force);
	ObjectTypeDB::bind_method("set_brake", &VehicleBody::set_brake);
	ObjectTypeDB::bind_method("get_brake", &VehicleBody::get_brake);
	ObjectTypeDB::bind_method("set_steering", &VehicleBody::set_steering);
	ObjectTypeDB::bind_method("get_steering", &VehicleBody::get_steering);
	ObjectTypeDB::bind_method("_direct_state_changed", &VehicleBody::_direct_state_changed);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "motion/engine_force", PROPERTY_HINT_RANGE, "0.00,1024.0,0.01"), "set_engine_force", "get_engine_force");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "motion/brake", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"), "set_brake", "get_brake");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "motion/steering", PROPERTY_HINT_RANGE, "-180,180.0,0.01"), "set_steering", "get_steering");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "body/mass", PROPERTY_HINT_RANGE, "0.01,65536,0.01"), "set_mass", "get_mass");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "body/friction", PROPERTY_HINT_RANGE, "0.01,1,0.01"), "set_friction", "get_friction");
}
