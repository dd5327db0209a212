/*************************************************************************/
/*  physics_2d_server.h                                                  */
/*************************************************************************/
// The 2D physics interface: shapes, spaces, areas, bodies and joints live
// inside the server and are known to their users only by RID.
//
// Map of the file:
//   Physics2DDirectBodyState ....... the body a force-integration callback
//                                    is handed, valid during the callback
//   Physics2DShapeQueryResult ...... a list of shape results for scripts
//   Physics2DDirectSpaceState ...... a space's queries, and their script
//                                    wrappers (physics_2d_server.cpp)
//   Physics2DShapeQueryParameters .. a shape query as scripts describe it
//   Physics2DServer ................ enumerations, the motion record, the
//                                    operations (servers/physics_2d_server_ops.h)
//   Physics2DTestMotionResult ...... a motion record for scripts
//
// One list and its copies. Each operation is one line of
// servers/physics_2d_server_ops.h, and these are made from that list:
//   servers/physics_2d_server.h ........ the declarations, in this class
//   servers/physics_2d_server.cpp ...... what scripts see (the list's
//                                        script column)
//   tests/servers/physics_2d/fake_physics_2d_server.h  the recording double
//   servers/physics_2d/physics_2d_server_sw.h  the software server's
//                                        declarations
// So a new operation is its line in the list and its body in the software
// server.
//
// Every operation that names an object by RID reports and returns the
// neutral value of its result when the RID names no object of the kind it
// expects.
#ifndef VARLO_SERVERS_PHYSICS_2D_SERVER_H
#define VARLO_SERVERS_PHYSICS_2D_SERVER_H

#include "core/list.h"
#include "core/math/math_2d.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/rid.h"
#include "core/set.h"
#include "core/variant.h"
#include "core/vector.h"

class Physics2DDirectSpaceState;
class Physics2DTestMotionResult;

/// The body being called back: what acts on it, its contacts of the last
/// step, its velocities and place. Valid only during the callback.
class Physics2DDirectBodyState : public Object {
	OBJ_TYPE(Physics2DDirectBodyState, Object);

protected:
	static void _bind_methods();

public:
	/// Gravity of this step: the areas' sum times the gravity scale.
	virtual Vector2 get_total_gravity() const = 0;
	virtual float get_total_linear_damp() const = 0;
	virtual float get_total_angular_damp() const = 0;

	/// 0 for bodies forces cannot move.
	virtual float get_inverse_mass() const = 0;
	/// 0 for bodies that do not rotate.
	virtual real_t get_inverse_inertia() const = 0;

	virtual void set_linear_velocity(const Vector2 &p_velocity) = 0;
	virtual Vector2 get_linear_velocity() const = 0;

	virtual void set_angular_velocity(real_t p_velocity) = 0;
	virtual real_t get_angular_velocity() const = 0;

	virtual void set_transform(const Matrix32 &p_transform) = 0;
	virtual Matrix32 get_transform() const = 0;

	virtual void set_sleep_state(bool p_enable) = 0;
	virtual bool is_sleeping() const = 0;

	virtual int get_contact_count() const = 0;

	virtual Vector2 get_contact_local_pos(int p_contact_idx) const = 0;
	virtual Vector2 get_contact_local_normal(int p_contact_idx) const = 0;
	virtual int get_contact_local_shape(int p_contact_idx) const = 0;

	virtual RID get_contact_collider(int p_contact_idx) const = 0;
	virtual Vector2 get_contact_collider_pos(int p_contact_idx) const = 0;
	virtual ObjectID get_contact_collider_id(int p_contact_idx) const = 0;
	/// The live object of get_contact_collider_id; null once it is gone.
	virtual Object *get_contact_collider_object(int p_contact_idx) const;
	virtual int get_contact_collider_shape(int p_contact_idx) const = 0;
	virtual Variant get_contact_collider_shape_metadata(int p_contact_idx) const = 0;
	virtual Vector2 get_contact_collider_velocity_at_pos(int p_contact_idx) const = 0;

	/// Seconds of the step being integrated.
	virtual real_t get_step() const = 0;
	/// Gravity, then damping (which so scales this step's gravity too) on
	/// both velocities; mass, force and place play no part.
	virtual void integrate_forces();

	virtual Physics2DDirectSpaceState *get_space_state() = 0;

	Physics2DDirectBodyState() {}
};

/// Shape results for scripts; nothing of the server fills it.
class Physics2DShapeQueryResult;

class Physics2DShapeQueryParameters;

/// One space's queries. An object takes part only when its layer mask
/// shares a bit with p_layer_mask, its RID is not in p_exclude and its kind
/// is selected by p_object_type_mask; each of its shapes is tested alone.
class Physics2DDirectSpaceState : public Object {
	OBJ_TYPE(Physics2DDirectSpaceState, Object);

	// The script wrappers: results as arrays and dictionaries.
	Variant _intersect_ray(const Vector2 &p_from, const Vector2 &p_to, const Array &p_exclude, uint32_t p_layers, uint32_t p_object_type_mask);
	Array _intersect_point(const Vector2 &p_point, int p_max_results, const Array &p_exclude, uint32_t p_layers, uint32_t p_object_type_mask);
	Array _intersect_shape(const Ref<Physics2DShapeQueryParameters> &p_shape_query, int p_max_results);
	Array _cast_motion(const Ref<Physics2DShapeQueryParameters> &p_shape_query);
	Array _collide_shape(const Ref<Physics2DShapeQueryParameters> &p_shape_query, int p_max_results);
	Variant _get_rest_info(const Ref<Physics2DShapeQueryParameters> &p_shape_query);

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
		Vector2 position;
		Vector2 normal;
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr; // null when collider_id is 0
		int shape = 0;
		Variant metadata;
	};

	struct ShapeResult {
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
		Variant metadata;
	};

	struct ShapeRestInfo {
		Vector2 point; // on the other object
		Vector2 normal;
		RID rid;
		ObjectID collider_id = 0;
		int shape = 0;
		Vector2 linear_velocity; // of the other object at point; zero for an area
		Variant metadata;
	};

	/// Most results one query asks the space for: the space's query buffers
	/// hold this many, so a larger maximum could never be met.
	static const int RESULT_MAX = 2048;

	/// The hit nearest to p_from; false while the space is being stepped.
	virtual bool intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) = 0;
	/// The shapes of pickable objects that contain the point: at most
	/// p_result_max written, their number returned.
	virtual int intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) = 0;
	/// The shapes the swept server shape touches within p_margin.
	virtual int intersect_shape(const RID &p_shape, const Matrix32 &p_xform, const Vector2 &p_motion, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) = 0;
	/// The largest free and the smallest blocked fraction of p_motion.
	virtual bool cast_motion(const RID &p_shape, const Matrix32 &p_xform, const Vector2 &p_motion, float p_margin, float &p_closest_safe, float &p_closest_unsafe, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) = 0;
	/// Contacts as point pairs: r_results holds 2 × p_result_max points.
	virtual bool collide_shape(RID p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_motion, float p_margin, Vector2 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) = 0;
	/// The deepest contact of the shape.
	virtual bool rest_info(RID p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_motion, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_layer_mask = 0xFFFFFFFF, uint32_t p_object_type_mask = TYPE_MASK_COLLISION) = 0;

	Physics2DDirectSpaceState() {}
};

class Physics2DShapeQueryResult : public Reference {
	OBJ_TYPE(Physics2DShapeQueryResult, Reference);

	Vector<Physics2DDirectSpaceState::ShapeResult> result;

	friend class Physics2DDirectSpaceState;

protected:
	static void _bind_methods();

public:
	int get_result_count() const;
	RID get_result_rid(int p_idx) const;
	ObjectID get_result_object_id(int p_idx) const;
	Object *get_result_object(int p_idx) const;
	int get_result_object_shape(int p_idx) const;

	Physics2DShapeQueryResult() {}
};

/// A shape query as scripts describe it.
class Physics2DShapeQueryParameters : public Reference {
	OBJ_TYPE(Physics2DShapeQueryParameters, Reference);

	friend class Physics2DDirectSpaceState;

	RID shape;
	Matrix32 transform;
	Vector2 motion;
	float margin = 0;
	Set<RID> exclude;
	uint32_t layer_mask = 0x7FFFFFFF; // every layer but the top one
	uint32_t object_type_mask = Physics2DDirectSpaceState::TYPE_MASK_COLLISION;

protected:
	static void _bind_methods();

public:
	/// The server RID of the resource; a null one is refused.
	void set_shape(const Ref<Resource> &p_shape);
	void set_shape_rid(const RID &p_shape);
	RID get_shape_rid() const;

	void set_transform(const Matrix32 &p_transform);
	Matrix32 get_transform() const;

	void set_motion(const Vector2 &p_motion);
	Vector2 get_motion() const;

	void set_margin(float p_margin);
	float get_margin() const;

	void set_layer_mask(int p_layer_mask);
	int get_layer_mask() const;

	void set_object_type_mask(int p_object_type_mask);
	int get_object_type_mask() const;

	/// Replaces the set; duplicates collapse.
	void set_exclude(const Vector<RID> &p_exclude);
	/// Every excluded RID once.
	Vector<RID> get_exclude() const;

	Physics2DShapeQueryParameters() {}
};

/// Abstract 2D physics server; the software server implements it.
class Physics2DServer : public Object {
	OBJ_TYPE(Physics2DServer, Object);

	static Physics2DServer *singleton;

protected:
	static void _bind_methods();

public:
	// The values are stored in scenes and exchanged with scripts.
	enum ShapeType : int {
		SHAPE_LINE,
		SHAPE_RAY,
		SHAPE_SEGMENT,
		SHAPE_CIRCLE,
		SHAPE_RECTANGLE,
		SHAPE_CAPSULE,
		SHAPE_CONVEX_POLYGON,
		SHAPE_CONCAVE_POLYGON,
		SHAPE_CUSTOM, // shape_create refuses it
	};

	enum SpaceParameter : int {
		SPACE_PARAM_CONTACT_RECYCLE_RADIUS,
		SPACE_PARAM_CONTACT_MAX_SEPARATION,
		SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION,
		SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_TRESHOLD,
		SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_TRESHOLD,
		SPACE_PARAM_BODY_TIME_TO_SLEEP,
		SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS,
	};

	enum AreaParameter : int {
		AREA_PARAM_GRAVITY,
		AREA_PARAM_GRAVITY_VECTOR,
		AREA_PARAM_GRAVITY_IS_POINT,
		AREA_PARAM_GRAVITY_POINT_ATTENUATION,
		AREA_PARAM_LINEAR_DAMP,
		AREA_PARAM_ANGULAR_DAMP,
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

	enum CCDMode : int {
		CCD_MODE_DISABLED,
		CCD_MODE_CAST_RAY,
		CCD_MODE_CAST_SHAPE,
	};

	enum BodyParameter : int {
		BODY_PARAM_BOUNCE,
		BODY_PARAM_FRICTION,
		BODY_PARAM_MASS,
		BODY_PARAM_GRAVITY_SCALE,
		BODY_PARAM_LINEAR_DAMP,
		BODY_PARAM_ANGULAR_DAMP,
		BODY_PARAM_MAX, // the number of parameters
	};

	enum BodyState : int {
		BODY_STATE_TRANSFORM,
		BODY_STATE_LINEAR_VELOCITY,
		BODY_STATE_ANGULAR_VELOCITY,
		BODY_STATE_SLEEPING,
		BODY_STATE_CAN_SLEEP,
	};

	enum JointType {
		JOINT_PIN,
		JOINT_GROOVE,
		JOINT_DAMPED_SPRING,
	};

	enum JointParam : int {
		JOINT_PARAM_BIAS,
		JOINT_PARAM_MAX_BIAS,
		JOINT_PARAM_MAX_FORCE,
	};

	enum DampedStringParam : int {
		DAMPED_STRING_REST_LENGTH,
		DAMPED_STRING_STIFFNESS,
		DAMPED_STRING_DAMPING,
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

	/// What body_test_motion found. A motion that hits nothing leaves the
	/// collider fields at their zero values, so callers may read them.
	struct MotionResult {
		Vector2 motion;
		Vector2 remainder;
		Vector2 collision_point;
		Vector2 collision_normal;
		Vector2 collider_velocity;
		ObjectID collider_id = 0;
		RID collider;
		int collider_shape = 0;
		Variant collider_metadata;
	};

	static Physics2DServer *get_singleton() { return singleton; }

	// -------------------------------------------------------------------
	// The operations: one line each in servers/physics_2d_server_ops.h,
	// with their notes
	// -------------------------------------------------------------------
#define PS2D_OP(m_ret, m_name, m_params, m_args, m_script) virtual m_ret m_name m_params = 0;
#define PS2D_BUILTIN(m_ret, m_name, m_params, m_args, m_script) m_ret m_name m_params;
#include "servers/physics_2d_server_ops.h"

	/// Becomes the singleton, unless one exists: that one stays.
	Physics2DServer();
	/// Clears the singleton when this server is it.
	~Physics2DServer();
};

/// A motion record for scripts, filled in place by body_test_motion.
class Physics2DTestMotionResult : public Reference {
	OBJ_TYPE(Physics2DTestMotionResult, Reference);

	Physics2DServer::MotionResult result;

protected:
	static void _bind_methods();

public:
	/// Native only: the record a motion test fills.
	Physics2DServer::MotionResult *get_result_ptr() const { return const_cast<Physics2DServer::MotionResult *>(&result); }

	Vector2 get_motion() const;
	Vector2 get_motion_remainder() const;

	Vector2 get_collision_point() const;
	Vector2 get_collision_normal() const;
	Vector2 get_collider_velocity() const;
	ObjectID get_collider_id() const;
	RID get_collider_rid() const;
	/// The live object of get_collider_id; null once it is gone.
	Object *get_collider() const;
	int get_collider_shape() const;

	Physics2DTestMotionResult() {}
};


#endif // VARLO_SERVERS_PHYSICS_2D_SERVER_H
