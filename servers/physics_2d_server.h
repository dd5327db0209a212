/*************************************************************************/
/*  physics_2d_server.h                                                  */
/*************************************************************************/
// The 2D physics interface: shapes, spaces, areas, bodies and joints live
// inside the server and are known to their users only by RID.
//
// This header holds the enumerations every 2D physics file shares and the
// record a motion test fills; the operations are added to the class below.
#ifndef VARLO_SERVERS_PHYSICS_2D_SERVER_H
#define VARLO_SERVERS_PHYSICS_2D_SERVER_H

#include "core/math/math_2d.h"
#include "core/object.h"
#include "core/rid.h"
#include "core/variant.h"

/// Abstract 2D physics server; the software server implements it.
class Physics2DServer : public Object {
	OBJ_TYPE(Physics2DServer, Object);

	static Physics2DServer *singleton;

public:
	// The values are stored in scenes and exchanged with scripts.
	enum ShapeType {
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

	enum SpaceParameter {
		SPACE_PARAM_CONTACT_RECYCLE_RADIUS,
		SPACE_PARAM_CONTACT_MAX_SEPARATION,
		SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION,
		SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_TRESHOLD,
		SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_TRESHOLD,
		SPACE_PARAM_BODY_TIME_TO_SLEEP,
		SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS,
	};

	enum AreaParameter {
		AREA_PARAM_GRAVITY,
		AREA_PARAM_GRAVITY_VECTOR,
		AREA_PARAM_GRAVITY_IS_POINT,
		AREA_PARAM_GRAVITY_POINT_ATTENUATION,
		AREA_PARAM_LINEAR_DAMP,
		AREA_PARAM_ANGULAR_DAMP,
		AREA_PARAM_PRIORITY,
	};

	enum AreaSpaceOverrideMode {
		AREA_SPACE_OVERRIDE_DISABLED,
		AREA_SPACE_OVERRIDE_COMBINE,
		AREA_SPACE_OVERRIDE_REPLACE,
	};

	// Query type masks are built as 1 << mode.
	enum BodyMode {
		BODY_MODE_STATIC,
		BODY_MODE_KINEMATIC,
		BODY_MODE_RIGID,
		BODY_MODE_CHARACTER,
	};

	enum CCDMode {
		CCD_MODE_DISABLED,
		CCD_MODE_CAST_RAY,
		CCD_MODE_CAST_SHAPE,
	};

	enum BodyParameter {
		BODY_PARAM_BOUNCE,
		BODY_PARAM_FRICTION,
		BODY_PARAM_MASS,
		BODY_PARAM_GRAVITY_SCALE,
		BODY_PARAM_LINEAR_DAMP,
		BODY_PARAM_ANGULAR_DAMP,
		BODY_PARAM_MAX, // the number of parameters
	};

	enum BodyState {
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

	enum JointParam {
		JOINT_PARAM_BIAS,
		JOINT_PARAM_MAX_BIAS,
		JOINT_PARAM_MAX_FORCE,
	};

	enum DampedStringParam {
		DAMPED_STRING_REST_LENGTH,
		DAMPED_STRING_STIFFNESS,
		DAMPED_STRING_DAMPING,
	};

	enum AreaBodyStatus {
		AREA_BODY_ADDED,
		AREA_BODY_REMOVED,
	};

	enum ProcessInfo {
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

	/// Becomes the singleton.
	Physics2DServer();
	/// Clears the singleton.
	~Physics2DServer();
};


#endif // VARLO_SERVERS_PHYSICS_2D_SERVER_H
