/*************************************************************************/
/*  physics_server.h                                                     */
/*************************************************************************/
// The 3D physics interface: shapes, spaces, areas, bodies and joints live
// inside the server and are known to their users only by RID.
//
// Map of the file:
//   PhysicsDirectBodyState ....... the body a force-integration callback is
//                                  handed, valid during the callback
//   PhysicsDirectSpaceState ...... a space's queries, and their script
//                                  wrappers (physics_server.cpp)
//   PhysicsShapeQueryResult ...... a list of shape results for scripts
//   PhysicsShapeQueryParameters .. a shape query as scripts describe it
//   PhysicsServer ................ enumerations and the operations
//                                  (servers/physics_server_ops.h)
//
// One list and its copies. Each operation is one line of
// servers/physics_server_ops.h, and these are made from that list:
//   servers/physics_server.h ........ the declarations, in this class
//   servers/physics_server.cpp ...... what scripts see (the script column)
//   servers/physics/physics_server_sw.h  the software server's overrides
//   tests/servers/physics/fake_physics_server.h  the recording double
// So a new operation is its line in the list and its body in the software
// server.
//
// Every operation that names an object by RID reports and returns the
// neutral value of its result when the RID names no object of the kind it
// expects.
#ifndef VARLO_SERVERS_PHYSICS_SERVER_H
#define VARLO_SERVERS_PHYSICS_SERVER_H

#include "core/list.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/math/vector3.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/rid.h"
#include "core/set.h"
#include "core/variant.h"
#include "core/vector.h"

class PhysicsDirectSpaceState;

/// The body being called back: what acts on it, its contacts of the last
/// step, its velocities and place. Valid only during the callback.
class PhysicsDirectBodyState : public Object {
	OBJ_TYPE(PhysicsDirectBodyState, Object);

protected:
	static void _bind_methods();

public:
	/// Gravity of the last step, from the areas and the space.
	virtual Vector3 get_total_gravity() const = 0;
	/// Used as a velocity damping rate.
	virtual float get_total_density() const = 0;

	/// 0 for bodies forces cannot move.
	virtual float get_inverse_mass() const = 0;
	virtual Vector3 get_inverse_inertia() const = 0;
	virtual Matrix3 get_inverse_inertia_tensor() const = 0;

	virtual void set_linear_velocity(const Vector3 &p_velocity) = 0;
	virtual Vector3 get_linear_velocity() const = 0;

	virtual void set_angular_velocity(const Vector3 &p_velocity) = 0;
	virtual Vector3 get_angular_velocity() const = 0;

	virtual void set_transform(const Transform &p_transform) = 0;
	virtual Transform get_transform() const = 0;

	/// Force first, position second (the reverse of apply_impulse).
	virtual void add_force(const Vector3 &p_force, const Vector3 &p_pos) = 0;
	virtual void apply_impulse(const Vector3 &p_pos, const Vector3 &p_j) = 0;

	virtual void set_sleep_state(bool p_enable) = 0;
	virtual bool is_sleeping() const = 0;

	virtual int get_contact_count() const = 0;

	virtual Vector3 get_contact_local_pos(int p_contact_idx) const = 0;
	virtual Vector3 get_contact_local_normal(int p_contact_idx) const = 0;
	virtual int get_contact_local_shape(int p_contact_idx) const = 0;

	virtual RID get_contact_collider(int p_contact_idx) const = 0;
	virtual Vector3 get_contact_collider_pos(int p_contact_idx) const = 0;
	virtual ObjectID get_contact_collider_id(int p_contact_idx) const = 0;
	/// The live object of get_contact_collider_id; null once it is gone.
	virtual Object *get_contact_collider_object(int p_contact_idx) const;
	virtual int get_contact_collider_shape(int p_contact_idx) const = 0;
	virtual Vector3 get_contact_collider_velocity_at_pos(int p_contact_idx) const = 0;

	/// Seconds of the step being integrated.
	virtual real_t get_step() const = 0;
	/// Gravity, then damping by the density (which so scales this step's
	/// gravity too); mass, force and place play no part.
	virtual void integrate_forces();

	/// Null when the body is in no space.
	virtual PhysicsDirectSpaceState *get_space_state() = 0;

	PhysicsDirectBodyState() {}
};

class PhysicsShapeQueryParameters;

/// One space's queries. An object takes part only when its layer mask
/// shares a bit with p_layer_mask, its RID is not in p_exclude and its kind
/// is selected by p_object_type_mask; each of its shapes is tested alone.
class PhysicsDirectSpaceState : public Object {
	OBJ_TYPE(PhysicsDirectSpaceState, Object);

	// The script wrappers: results as arrays and dictionaries.
	Variant _intersect_ray(const Vector3 &p_from, const Vector3 &p_to, const Array &p_exclude, uint32_t p_layers, uint32_t p_object_type_mask);
	Array _intersect_shape(const Ref<PhysicsShapeQueryParameters> &p_shape_query, int p_max_results);
	Array _cast_motion(const Ref<PhysicsShapeQueryParameters> &p_shape_query, const Vector3 &p_motion);
	Array _collide_shape(const Ref<PhysicsShapeQueryParameters> &p_shape_query, int p_max_results);
	Variant _get_rest_info(const Ref<PhysicsShapeQueryParameters> &p_shape_query);

protected:
	static void _bind_methods();

public:
	/// A body is selected by bit 1 << its mode, an area by TYPE_MASK_AREA.
	enum ObjectTypeMask {
		TYPE_MASK_STATIC_BODY = 1 << 0,
		TYPE_MASK_KINEMATIC_BODY = 1 << 1,
		TYPE_MASK_RIGID_BODY = 1 << 2,
		TYPE_MASK_CHARACTER_BODY = 1 << 3,
		TYPE_MASK_AREA = 1 << 4,
		TYPE_MASK_COLLISION = TYPE_MASK_STATIC_BODY | TYPE_MASK_CHARACTER_BODY | TYPE_MASK_KINEMATIC_BODY | TYPE_MASK_RIGID_BODY,
	};

	struct RayResult {
		Vector3 position;
		Vector3 normal;
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr; // null when no live object has the ID
		int shape = 0;
	};

	struct ShapeResult {
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
	};

	struct ShapeRestInfo {
		Vector3 point; // on the other object
		Vector3 normal;
		RID rid;
		ObjectID collider_id = 0;
		int shape = 0;
		Vector3 linear_velocity; // of the other object
	};

	/// Most results one query asks the space for: the space's query buffers
	/// hold this many, so a larger maximum could never be met.
	static const int RESULT_MAX = 2048;

	/// The hit nearest to p_from; false while the space is being stepped.
	virtual bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) = 0;
	/// The shapes the server shape touches within p_margin: at most
	/// p_result_max written, their number returned.
	virtual int intersect_shape(const RID &p_shape, const Transform &p_xform, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) = 0;
	/// The largest free and the smallest blocked fraction of p_motion.
	virtual bool cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, float p_margin, float &p_closest_safe, float &p_closest_unsafe, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION, ShapeRestInfo *r_info = nullptr) = 0;
	/// Contacts as point pairs: r_results holds 2 × p_result_max points.
	virtual bool collide_shape(RID p_shape, const Transform &p_shape_xform, float p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) = 0;
	/// The deepest contact of the shape.
	virtual bool rest_info(RID p_shape, const Transform &p_shape_xform, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) = 0;

	PhysicsDirectSpaceState() {}
};

/// Shape results for scripts; nothing of the server fills it.
class PhysicsShapeQueryResult : public Reference {
	OBJ_TYPE(PhysicsShapeQueryResult, Reference);

	Vector<PhysicsDirectSpaceState::ShapeResult> result;

	friend class PhysicsDirectSpaceState;

protected:
	static void _bind_methods();

public:
	int get_result_count() const;
	RID get_result_rid(int p_idx) const;
	ObjectID get_result_object_id(int p_idx) const;
	Object *get_result_object(int p_idx) const;
	int get_result_object_shape(int p_idx) const;

	PhysicsShapeQueryResult() {}
};

/// A shape query as scripts describe it.
class PhysicsShapeQueryParameters : public Reference {
	OBJ_TYPE(PhysicsShapeQueryParameters, Reference);

	friend class PhysicsDirectSpaceState;

	RID shape;
	Transform transform;
	float margin = 0;
	Set<RID> exclude;
	uint32_t layer_mask = 0x7FFFFFFF; // every layer but the top one
	uint32_t object_type_mask = PhysicsDirectSpaceState::TYPE_MASK_COLLISION;

protected:
	static void _bind_methods();

public:
	/// The server RID of the resource; a null one is refused.
	void set_shape(const Ref<Resource> &p_shape);
	void set_shape_rid(const RID &p_shape);
	RID get_shape_rid() const;

	void set_transform(const Transform &p_transform);
	Transform get_transform() const;

	void set_margin(float p_margin);
	float get_margin() const;

	void set_layer_mask(int p_layer_mask);
	int get_layer_mask() const;

	void set_object_type_mask(int p_object_type_mask);
	int get_object_type_mask() const;

	/// Replaces the set; duplicates collapse.
	void set_exclude(const Vector<RID> &p_exclude);
	/// Every excluded RID once, in ascending id order.
	Vector<RID> get_exclude() const;

	PhysicsShapeQueryParameters() {}
};

/// Abstract 3D physics server; the software server implements it.
class PhysicsServer : public Object {
	OBJ_TYPE(PhysicsServer, Object);

	static PhysicsServer *singleton;

protected:
	static void _bind_methods();

public:
	// The values are stored in scenes and exchanged with scripts.
	enum ShapeType : int {
		SHAPE_PLANE,
		SHAPE_RAY,
		SHAPE_SPHERE,
		SHAPE_BOX,
		SHAPE_CAPSULE,
		SHAPE_CONVEX_POLYGON,
		SHAPE_CONCAVE_POLYGON,
		SHAPE_HEIGHTMAP,
		SHAPE_CUSTOM, // shape_create refuses it
	};

	enum SpaceParameter : int {
		SPACE_PARAM_CONTACT_RECYCLE_RADIUS,
		SPACE_PARAM_CONTACT_MAX_SEPARATION,
		SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION,
		SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_TRESHOLD,
		SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_TRESHOLD,
		SPACE_PARAM_BODY_TIME_TO_SLEEP,
		SPACE_PARAM_BODY_ANGULAR_VELOCITY_DAMP_RATIO,
		SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS,
	};

	enum AreaParameter : int {
		AREA_PARAM_GRAVITY,
		AREA_PARAM_GRAVITY_VECTOR,
		AREA_PARAM_GRAVITY_IS_POINT,
		AREA_PARAM_GRAVITY_POINT_ATTENUATION,
		AREA_PARAM_DENSITY,
		AREA_PARAM_PRIORITY,
	};

	enum AreaSpaceOverrideMode : int {
		AREA_SPACE_OVERRIDE_DISABLED,
		AREA_SPACE_OVERRIDE_COMBINE,
		AREA_SPACE_OVERRIDE_REPLACE,
	};

	// Query type masks are built as 1 << mode.
	enum BodyMode : int {
		BODY_MODE_STATIC,
		BODY_MODE_KINEMATIC,
		BODY_MODE_RIGID,
		BODY_MODE_CHARACTER,
	};

	enum BodyParameter : int {
		BODY_PARAM_BOUNCE,
		BODY_PARAM_FRICTION,
		BODY_PARAM_MASS,
		BODY_PARAM_MAX, // the number of parameters
	};

	enum BodyState : int {
		BODY_STATE_TRANSFORM,
		BODY_STATE_LINEAR_VELOCITY,
		BODY_STATE_ANGULAR_VELOCITY,
		BODY_STATE_SLEEPING,
		BODY_STATE_CAN_SLEEP,
	};

	/// With a lock the body moves only across the axis and turns only about it.
	enum BodyAxisLock : int {
		BODY_AXIS_LOCK_DISABLED,
		BODY_AXIS_LOCK_X,
		BODY_AXIS_LOCK_Y,
		BODY_AXIS_LOCK_Z,
	};

	enum JointType {
		JOINT_PIN,
		JOINT_HINGE,
		JOINT_SLIDER,
		JOINT_CONE_TWIST,
		JOINT_6DOF,
	};

	/// Highest solver priority a joint takes: a priority of p costs p passes
	/// of the solver's sweeps, so a script's 2^31 - 1 would never end a step.
	static const int JOINT_SOLVER_PRIORITY_MAX = 64;

	enum PinJointParam : int {
		PIN_JOINT_BIAS,
		PIN_JOINT_DAMPING,
		PIN_JOINT_IMPULSE_CLAMP,
	};

	enum HingeJointParam : int {
		HINGE_JOINT_BIAS,
		HINGE_JOINT_LIMIT_UPPER,
		HINGE_JOINT_LIMIT_LOWER,
		HINGE_JOINT_LIMIT_BIAS,
		HINGE_JOINT_LIMIT_SOFTNESS,
		HINGE_JOINT_LIMIT_RELAXATION,
		HINGE_JOINT_MOTOR_TARGET_VELOCITY,
		HINGE_JOINT_MOTOR_MAX_IMPULSE,
		HINGE_JOINT_MAX,
	};

	enum HingeJointFlag : int {
		HINGE_JOINT_FLAG_USE_LIMIT,
		HINGE_JOINT_FLAG_ENABLE_MOTOR,
		HINGE_JOINT_FLAG_MAX,
	};

	enum SliderJointParam : int {
		SLIDER_JOINT_LINEAR_LIMIT_UPPER,
		SLIDER_JOINT_LINEAR_LIMIT_LOWER,
		SLIDER_JOINT_LINEAR_LIMIT_SOFTNESS,
		SLIDER_JOINT_LINEAR_LIMIT_RESTITUTION,
		SLIDER_JOINT_LINEAR_LIMIT_DAMPING,
		SLIDER_JOINT_LINEAR_MOTION_SOFTNESS,
		SLIDER_JOINT_LINEAR_MOTION_RESTITUTION,
		SLIDER_JOINT_LINEAR_MOTION_DAMPING,
		SLIDER_JOINT_LINEAR_ORTHOGONAL_SOFTNESS,
		SLIDER_JOINT_LINEAR_ORTHOGONAL_RESTITUTION,
		SLIDER_JOINT_LINEAR_ORTHOGONAL_DAMPING,

		SLIDER_JOINT_ANGULAR_LIMIT_UPPER,
		SLIDER_JOINT_ANGULAR_LIMIT_LOWER,
		SLIDER_JOINT_ANGULAR_LIMIT_SOFTNESS,
		SLIDER_JOINT_ANGULAR_LIMIT_RESTITUTION,
		SLIDER_JOINT_ANGULAR_LIMIT_DAMPING,
		SLIDER_JOINT_ANGULAR_MOTION_SOFTNESS,
		SLIDER_JOINT_ANGULAR_MOTION_RESTITUTION,
		SLIDER_JOINT_ANGULAR_MOTION_DAMPING,
		SLIDER_JOINT_ANGULAR_ORTHOGONAL_SOFTNESS,
		SLIDER_JOINT_ANGULAR_ORTHOGONAL_RESTITUTION,
		SLIDER_JOINT_ANGULAR_ORTHOGONAL_DAMPING,
		SLIDER_JOINT_MAX,
	};

	enum ConeTwistJointParam : int {
		CONE_TWIST_JOINT_SWING_SPAN,
		CONE_TWIST_JOINT_TWIST_SPAN,
		CONE_TWIST_JOINT_BIAS,
		CONE_TWIST_JOINT_SOFTNESS,
		CONE_TWIST_JOINT_RELAXATION,
		CONE_TWIST_MAX,
	};

	// The angular damping comes before the angular restitution, the reverse
	// of the linear pair: the values are stored in scenes.
	enum G6DOFJointAxisParam : int {
		G6DOF_JOINT_LINEAR_LOWER_LIMIT,
		G6DOF_JOINT_LINEAR_UPPER_LIMIT,
		G6DOF_JOINT_LINEAR_LIMIT_SOFTNESS,
		G6DOF_JOINT_LINEAR_RESTITUTION,
		G6DOF_JOINT_LINEAR_DAMPING,
		G6DOF_JOINT_ANGULAR_LOWER_LIMIT,
		G6DOF_JOINT_ANGULAR_UPPER_LIMIT,
		G6DOF_JOINT_ANGULAR_LIMIT_SOFTNESS,
		G6DOF_JOINT_ANGULAR_DAMPING,
		G6DOF_JOINT_ANGULAR_RESTITUTION,
		G6DOF_JOINT_ANGULAR_FORCE_LIMIT,
		G6DOF_JOINT_ANGULAR_ERP,
		G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY,
		G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT,
		G6DOF_JOINT_MAX,
	};

	enum G6DOFJointAxisFlag : int {
		G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT,
		G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT,
		G6DOF_JOINT_FLAG_ENABLE_MOTOR,
		G6DOF_JOINT_FLAG_MAX,
	};

	enum AreaBodyStatus {
		AREA_BODY_ADDED,
		AREA_BODY_REMOVED,
	};

	enum ProcessInfo : int {
		INFO_ACTIVE_OBJECTS,
		INFO_COLLISION_PAIRS,
		INFO_ISLAND_COUNT,
	};

	static PhysicsServer *get_singleton() { return singleton; }

	// -------------------------------------------------------------------
	// The operations: one line each in servers/physics_server_ops.h, with
	// their notes
	// -------------------------------------------------------------------
#define PS_OP(m_ret, m_name, m_params, m_args, m_script) virtual m_ret m_name m_params = 0;
#include "servers/physics_server_ops.h"

	/// Becomes the singleton, unless one exists: that one stays.
	PhysicsServer();
	/// Clears the singleton when this server is it.
	~PhysicsServer();
};

#endif // VARLO_SERVERS_PHYSICS_SERVER_H
