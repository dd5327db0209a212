/*************************************************************************/
/*  vehicle_body.h                                                       */
/*************************************************************************/
// The raycast vehicle: a rigid chassis (VehicleBody) whose wheels
// (VehicleWheel children) are rays, not bodies. Once per physics step the
// server hands the chassis' state to _direct_state_changed, which for every
// wheel, in the order the wheels entered the tree:
//
//   _update_wheel ........ places the wheel from last step's suspension
//                          length and spin and the steering
//   _ray_cast ............ casts the suspension ray, turns the hit into a
//                          suspension length, writes the wheel node's place
//   _update_suspension ... spring and damper force of each wheel
//   (impulses) ........... the suspension force along the contact normal
//   _update_friction ..... side and rolling friction, bounded by the tyre's
//                          grip (vehicle_body_friction.cpp)
//   (spin) ............... the wheel turns with the ground speed under it
//
// All impulses act on the chassis; the ground gets none. A wheel is
// mounted once, when it enters the tree: its local origin is the mounting
// point, its local -Y the suspension direction, its local X the axle; the
// chassis drives along its +Z. Everything runs on the main thread.
#ifndef VARLO_SCENE_3D_VEHICLE_BODY_H
#define VARLO_SCENE_3D_VEHICLE_BODY_H

#include "core/set.h"
#include "scene/3d/physics_body.h"

class VehicleBody;

/// One wheel of a VehicleBody: its settings and the state the body's step
/// keeps in it.
class VehicleWheel : public Spatial {
	OBJ_TYPE(VehicleWheel, Spatial);
	friend class VehicleBody;

	// Settings.
	real_t m_wheelRadius = 0.5;
	real_t m_suspensionRestLength = 0.15;
	real_t m_maxSuspensionTravelCm = 500; // hundredths of a length unit
	real_t m_suspensionStiffness = 5.88;
	real_t m_maxSuspensionForce = 6000;
	real_t m_wheelsDampingCompression = 0.83;
	real_t m_wheelsDampingRelaxation = 0.88;
	real_t m_frictionSlip = 10.5;
	bool engine_traction = false; // kept and stored; the engine drives every wheel on the ground
	bool steers = false;
	real_t m_rollInfluence = 0.1;
	real_t m_brake = 0;

	// The mounting frame in the chassis' space, taken on entering the tree.
	VehicleBody *body = nullptr;
	Vector3 m_chassisConnectionPointCS;
	Vector3 m_wheelDirectionCS;
	Vector3 m_wheelAxleCS;

	// The step's state.
	Transform m_worldTransform;
	real_t m_rotation = 0;
	real_t m_deltaRotation = 0;
	real_t m_clippedInvContactDotSuspension = 1.0;
	real_t m_suspensionRelativeVelocity = 0;
	real_t m_wheelsSuspensionForce = 0;
	real_t m_skidInfo = 0;

	struct RaycastInfo {
		Vector3 m_contactNormalWS;
		Vector3 m_contactPointWS;
		real_t m_suspensionLength; // set when the wheel is made and mounted
		Vector3 m_hardPointWS;
		Vector3 m_wheelDirectionWS;
		Vector3 m_wheelAxleWS;
		bool m_isInContact = false;
		// Set by each ray cast and read only in the same step.
		PhysicsBody *m_groundObject = nullptr;
	} m_raycastInfo;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_radius(float p_radius);
	float get_radius() const;
	void set_suspension_rest_length(float p_length);
	float get_suspension_rest_length() const;
	/// In length units; kept in hundredths.
	void set_suspension_travel(float p_length);
	float get_suspension_travel() const;
	void set_suspension_stiffness(float p_value);
	float get_suspension_stiffness() const;
	void set_suspension_max_force(float p_value);
	float get_suspension_max_force() const;
	void set_damping_compression(float p_value);
	float get_damping_compression() const;
	void set_damping_relaxation(float p_value);
	float get_damping_relaxation() const;
	void set_friction_slip(float p_value);
	float get_friction_slip() const;
	void set_use_as_traction(bool p_enable);
	bool is_used_as_traction() const;
	void set_use_as_steering(bool p_enabled);
	bool is_used_as_steering() const;

	VehicleWheel();
};

/// A rigid chassis driven through its ray wheels.
class VehicleBody : public PhysicsBody {
	OBJ_TYPE(VehicleBody, PhysicsBody);
	friend class VehicleWheel;

	real_t mass = 40;
	real_t friction = 1;
	real_t engine_force = 0;
	real_t brake = 0;
	real_t m_steeringValue = 0; // radians

	Set<RID> exclude; // what the wheel rays ignore: the chassis itself

	// The friction pass's work arrays, indexed like wheels.
	Vector<Vector3> m_forwardWS;
	Vector<Vector3> m_axle;
	Vector<real_t> m_forwardImpulse;
	Vector<real_t> m_sideImpulse;

	Vector<VehicleWheel *> wheels; // not owned: the wheel children

	/// The rolling friction of one wheel at its contact.
	struct btVehicleWheelContactPoint {
		PhysicsDirectBodyState *m_s;
		PhysicsBody *m_body1;
		Vector3 m_frictionPositionWorld;
		Vector3 m_frictionDirectionWorld;
		real_t m_jacDiagABInv;
		real_t m_maxImpulse;

		btVehicleWheelContactPoint(PhysicsDirectBodyState *s, PhysicsBody *body1, const Vector3 &frictionPosWorld, const Vector3 &frictionDirectionWorld, real_t maxImpulse);
	};

	void _update_wheel_transform(VehicleWheel &wheel, PhysicsDirectBodyState *s);
	void _update_wheel(int p_idx, PhysicsDirectBodyState *s);
	void _ray_cast(int p_idx, PhysicsDirectBodyState *s);
	void _update_suspension(PhysicsDirectBodyState *s);
	void _update_friction(PhysicsDirectBodyState *s);
	void _resolve_single_bilateral(PhysicsDirectBodyState *s, const Vector3 &pos1, PhysicsBody *body2, const Vector3 &pos2, const Vector3 &normal, real_t &impulse);
	real_t _calc_rolling_friction(btVehicleWheelContactPoint &contactPoint);

protected:
	static void _bind_methods();

public:
	/// The server's callback: one step of the vehicle.
	void _direct_state_changed(Object *p_state);

	/// More than 0, as the server takes it; anything else is refused.
	void set_mass(real_t p_mass);
	real_t get_mass() const;
	void set_friction(real_t p_friction);
	real_t get_friction() const;
	void set_engine_force(float p_engine_force);
	float get_engine_force() const;
	void set_brake(float p_brake);
	float get_brake() const;
	/// Radians.
	void set_steering(float p_steering);
	float get_steering() const;

	VehicleBody();
};

#endif // VARLO_SCENE_3D_VEHICLE_BODY_H
