/*************************************************************************/
/*  physics_joint.cpp                                                    */
/*************************************************************************/
#include "scene/3d/physics_joint.h"

#include "core/math/math_finite.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/3d/physics_body.h"
#include "servers/physics_server.h"

// The server refuses a parameter that is not finite and keeps the old one;
// the node refuses it too, so what it holds is what the joint has.
static bool _joint_finite(float p_value) {
	return is_finite(p_value);
}

/*************************************************************************/
/*  Joint                                                                */
/*************************************************************************/

Joint::~Joint() {
	// The free is skipped when a recorded body node is gone, because the server has then released
	// the joint already and a second free would hit a dead handle. The singleton test covers
	// destruction at a time when no server exists. Nothing else is undone here: taking back the
	// collision exception is the work of _update_joint, which runs on leaving the tree.
	if (_joint_alive() && PhysicsServer::get_singleton())
		PhysicsServer::get_singleton()->free(joint);
}

// The server frees a joint together with either of its bodies: a joint
// whose body node is gone is already freed, with its collision exception.
bool Joint::_joint_alive() const {
	// An empty handle covers the node that has built nothing yet, was refused by the server or has
	// been cleared by _update_joint.
	if (!joint.is_valid())
		return false;
	// Bodies are remembered by instance ID and looked up again, since a kept pointer could not
	// tell that its node was deleted. An ID of 0 means no body was recorded and skips the lookup,
	// so a joint between one body and the world rests on body_a_id alone.
	if (body_a_id && !ObjectDB::get_instance(body_a_id))
		return false;
	if (body_b_id && !ObjectDB::get_instance(body_b_id))
		return false;
	// The answer holds only for the moment of the call, as deleting a body node later changes it
	// without any notice to this node. Callers therefore ask again each time instead of keeping
	// the result.
	return true;
}

// Hands out the handle only while both recorded bodies exist. The parameter setters of the joint
// classes test this result rather than the raw field, so a value set after a body was deleted is
// stored in the node but not sent to a joint that is gone.
RID Joint::get_joint() const {
	return _joint_alive() ? joint : RID();
}

// Tears down the current joint and, unless p_only_free is set, builds a new one from the two
// paths. There is no in-place change of bodies: a new path means a new server joint, which is why
// priority, parameters and flags must all be sent again from the copies the node keeps.
void Joint::_update_joint(bool p_only_free) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	// Three cases meet here. A live joint is freed along with its exception pair, if it has one. A
	// joint lost with body B leaves body A to be tidied. In the remaining cases there is no call
	// to the server, only the reset of the fields below.
	if (_joint_alive()) {
		if (ba.is_valid() && bb.is_valid())
			ps->body_remove_collision_exception(ba, bb);
		// A joint with a single body has ba and bb empty, so it comes straight to this call
		// without touching any exception.
		ps->free(joint);
	} else if (ba.is_valid() && ObjectDB::get_instance(body_a_id)) {
		// Body B went with the joint; body A still lists it as an exception.
		ps->body_remove_collision_exception(ba, bb);
	}
	// All five fields are reset together and before the first early return. Whichever way the
	// method ends, no old handle, body pair or ID is left behind to be freed twice or taken for
	// the new joint's.
	joint = RID();
	ba = RID();
	bb = RID();
	body_a_id = 0;
	body_b_id = 0;

	// Path setters may run before the node is in the tree, while a scene is being loaded for
	// example. They then store the path and stop here, and NOTIFICATION_READY does the build, when
	// paths can be resolved and global transforms read.
	if (p_only_free || !is_inside_tree())
		return;

	// has_node first: a path that finds nothing is no error.
	Node *node_a = has_node(a) ? get_node(a) : nullptr;
	// A body that is not found is left null rather than reported, since one missing end is a legal
	// setup: the other body is then joined to the world.
	Node *node_b = has_node(b) ? get_node(b) : nullptr;
	if (!node_a && !node_b)
		return;
	// The cast gives null for a node that is not a PhysicsBody as well as for a null node. A path
	// to some other kind of node therefore counts the same as an empty one, and the joint goes to
	// the world at that end.
	PhysicsBody *body_a = Object::cast_to<PhysicsBody>(node_a);
	PhysicsBody *body_b = Object::cast_to<PhysicsBody>(node_b);
	if (!body_a && !body_b)
		return;
	// Every row of a joint between a body and itself would cancel itself.
	ERR_FAIL_COND(body_a == body_b);

	// A lone body is moved into the first place, so _configure_joint can rely on p_body_a being
	// set and needs null checks for p_body_b only. With node A empty and node B naming a crate,
	// body_a becomes the crate and body_b null. The swap is for this build alone; the stored paths
	// keep their places.
	if (!body_a)
		SWAP(body_a, body_b);
	else if (body_b)
		ps->body_add_collision_exception(body_a->get_rid(), body_b->get_rid());

	// The concrete joint class creates its own kind of server joint here and loads it with the
	// stored values. An empty RID coming back means the server refused.
	joint = _configure_joint(body_a, body_b);
	if (!joint.is_valid()) {
		// A refused joint records no pair, so nothing would ever take the
		// exception back.
		if (body_b)
			ps->body_remove_collision_exception(body_a->get_rid(), body_b->get_rid());
		// The IDs and the body pair are still cleared at this point, so the node is in the same
		// state as one without bodies. Later setters just store their values until a path change
		// tries the build again.
		return;
	}
	// The new joint knows nothing of a priority set earlier, or set while there was no joint, so
	// the node's copy is sent right after creation.
	ps->joint_set_solver_priority(joint, solver_priority);
	// Recording starts only once the server has accepted the joint. From here on a non-empty
	// handle implies a non-zero body_a_id, which is what _joint_alive needs to notice a deleted
	// body.
	body_a_id = body_a->get_instance_ID();
	if (body_b) {
		// The pair is kept as RIDs besides the IDs because the exception has to be removed by RID,
		// and after body B's node is deleted it can no longer be asked for its own. A valid ba
		// also serves as the mark that an exception was added.
		body_b_id = body_b->get_instance_ID();
		ba = body_a->get_rid();
		bb = body_b->get_rid();
	}
}

// Expresses the joint node's global transform in the local space of each body, so that both frames
// describe the same place and axes in the world at the time of the build. Without body B, the
// second frame is given directly in world space. Both bodies and this node must be in the tree, as
// global transforms are read.
void Joint::_frames(PhysicsBody *p_body_a, PhysicsBody *p_body_b, Transform &r_frame_a, Transform &r_frame_b) const {
	// With this node at (5, 0, 0) and an unrotated, unscaled body A at (2, 0, 0), frame A has its
	// origin at (3, 0, 0). Without body B, frame B has its origin at (5, 0, 0).
	const Transform gt = get_global_transform();
	// affine_inverse is used because a body's basis may carry scale, which a plain transposing
	// inverse would get wrong. Orthonormalizing afterwards cleans only the axes: the origin keeps
	// the effect of the scale. If body A in the example above were scaled by 2, the origin would
	// be (1.5, 0, 0).
	r_frame_a = (p_body_a->get_global_transform().affine_inverse() * gt).orthonormalized();
	if (p_body_b)
		r_frame_b = (p_body_b->get_global_transform().affine_inverse() * gt).orthonormalized();
	else
		r_frame_b = gt.orthonormalized();
}

// Ties the server joint to the node's stay in the tree: built when the node is ready, released
// when it leaves.
void Joint::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_READY: {
			// By this time the nodes added together with this one have entered the tree, so paths
			// to siblings can be resolved whatever their order in the scene.
			_update_joint();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// The raw handle is tested, not get_joint(). If body B was deleted earlier,
			// get_joint() would be empty and the cleanup of body A's exception would be skipped;
			// _update_joint sorts out the live and dead cases itself.
			if (joint.is_valid())
				_update_joint(true);
		} break;
	}
}

// An unchanged path returns early and leaves the running joint alone. This also means that setting
// the same path again does not rebuild a joint whose body was replaced under that path.
void Joint::set_node_a(const NodePath &p_node_a) {
	if (a == p_node_a)
		return;
	a = p_node_a;
	_update_joint();
}

NodePath Joint::get_node_a() const {
	return a;
}

// Works as set_node_a does: a changed path drops the joint at once and builds a new one if the
// node is in the tree. Changing both paths in turn therefore builds twice, the first time with the
// old partner.
void Joint::set_node_b(const NodePath &p_node_b) {
	if (b == p_node_b)
		return;
	b = p_node_b;
	_update_joint();
}

NodePath Joint::get_node_b() const {
	return b;
}

// The value is stored whether or not a joint exists; without one it reaches the server in the next
// _update_joint. No range is enforced, since the 1 to 8 in the property hint only guides the
// editor.
void Joint::set_solver_priority(int p_priority) {
	solver_priority = p_priority;
	if (get_joint().is_valid())
		PhysicsServer::get_singleton()->joint_set_solver_priority(joint, solver_priority);
}

int Joint::get_solver_priority() const {
	return solver_priority;
}

// Makes the methods reachable by name. The properties refer to their setter and getter by these
// strings, so a renamed method must be changed in both places.
void Joint::_bind_methods() {
	ObjectTypeDB::bind_method("set_node_a", &Joint::set_node_a);
	ObjectTypeDB::bind_method("get_node_a", &Joint::get_node_a);
	ObjectTypeDB::bind_method("set_node_b", &Joint::set_node_b);
	ObjectTypeDB::bind_method("get_node_b", &Joint::get_node_b);
	ObjectTypeDB::bind_method("set_solver_priority", &Joint::set_solver_priority);
	ObjectTypeDB::bind_method("get_solver_priority", &Joint::get_solver_priority);

	// The properties are registered under this class's own name, and the joint classes derived
	// from it add theirs under their own.
	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::NODE_PATH, "nodes/node_a"), "set_node_a", "get_node_a");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::NODE_PATH, "nodes/node_b"), "set_node_b", "get_node_b");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "solver/priority", PROPERTY_HINT_RANGE, "1,8,1"), "set_solver_priority", "get_solver_priority");
}

/*************************************************************************/
/*  PinJoint                                                             */
/*************************************************************************/

PinJoint::PinJoint() {
	// These are the node's own copies. They can be read and changed without a joint, and
	// _configure_joint sends them all when one is created.
	params[PARAM_BIAS] = 0.3;
	params[PARAM_DAMPING] = 1.0;
	params[PARAM_IMPULSE_CLAMP] = 0.0;
}

// Both checks come before the store, so a refused call changes neither the node nor the server.
// The index has to be checked because scripts can pass any integer as p_param. Unlike the setters
// of the other joint classes, this one requests no gizmo update.
void PinJoint::set_param(Param p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, 3);
	ERR_FAIL_COND(!_joint_finite(p_value));
	params[p_param] = p_value;
	if (get_joint().is_valid())
		PhysicsServer::get_singleton()->pin_joint_set_param(get_joint(), PhysicsServer::PinJointParam(p_param), p_value);
}

// An index outside 0 to 2 reports an error and reads as 0, which cannot be told apart from a
// stored 0 such as the default impulse clamp.
float PinJoint::get_param(Param p_param) const {
	ERR_FAIL_INDEX_V(p_param, 3, 0);
	return params[p_param];
}

// A pin needs only a point on each side, so this does not use _frames and the rotation of the
// joint node has no effect. The node's position is converted into each body's local space.
RID PinJoint::_configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	// With the node at (0, 3, 0) and an unrotated body A at (0, 5, 0), local_a comes out as (0,
	// -2, 0). For a missing body B the point passed on is (0, 3, 0) itself.
	const Vector3 pinpos = get_global_transform().origin;
	const Vector3 local_a = p_body_a->get_global_transform().affine_inverse().xform(pinpos);
	// Without body B the pivot is a point of the world.
	const Vector3 local_b = p_body_b ? p_body_b->get_global_transform().affine_inverse().xform(pinpos) : pinpos;
	// An empty RID in the place of body B stands for the world, matching the world-space local_b.
	const RID j = ps->joint_create_pin(p_body_a->get_rid(), local_a, p_body_b ? p_body_b->get_rid() : RID(), local_b);
	if (!j.is_valid())
		return j;
	// The loop casts the index straight to the server's enum. PARAM_BIAS and its fellows must
	// therefore keep the same numeric values as PinJointParam, or values would land in the wrong
	// parameter without an error.
	for (int i = 0; i < 3; i++)
		ps->pin_joint_set_param(j, PhysicsServer::PinJointParam(i), params[i]);
	return j;
}

void PinJoint::_bind_methods() {
	ObjectTypeDB::bind_method("set_param", &PinJoint::set_param);
	ObjectTypeDB::bind_method("get_param", &PinJoint::get_param);

	const StringName type = get_type_static();
	// The last argument is the index that is handed to set_param and get_param, which lets three
	// properties share one pair of methods.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/bias", PROPERTY_HINT_RANGE, "0.01,0.99,0.01"), "set_param", "get_param", PARAM_BIAS);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/damping", PROPERTY_HINT_RANGE, "0.01,8.0,0.01"), "set_param", "get_param", PARAM_DAMPING);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/impulse_clamp", PROPERTY_HINT_RANGE, "0.0,64.0,0.01"), "set_param", "get_param", PARAM_IMPULSE_CLAMP);

	// Scripts need the constants to name a parameter when they call set_param directly.
	ObjectTypeDB::bind_integer_constant(type, "PARAM_BIAS", PARAM_BIAS);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_DAMPING", PARAM_DAMPING);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_IMPULSE_CLAMP", PARAM_IMPULSE_CLAMP);
}

/*************************************************************************/
/*  HingeJoint                                                           */
/*************************************************************************/

HingeJoint::HingeJoint() {
	// Angles are held in radians, so the default limits of plus and minus half of pi show up in
	// the editor as 90 and -90 degrees. Both the limit and the motor are switched off by the flags
	// below, so their values wait unused until a flag is set.
	params[PARAM_BIAS] = 0.3;
	params[PARAM_LIMIT_UPPER] = Math_PI * 0.5;
	params[PARAM_LIMIT_LOWER] = -Math_PI * 0.5;
	params[PARAM_LIMIT_BIAS] = 0.3;
	params[PARAM_LIMIT_SOFTNESS] = 0.9;
	params[PARAM_LIMIT_RELAXATION] = 1.0;
	params[PARAM_MOTOR_TARGET_VELOCITY] = 1;
	params[PARAM_MOTOR_MAX_IMPULSE] = 1;
	flags[FLAG_USE_LIMIT] = false;
	flags[FLAG_ENABLE_MOTOR] = false;
}

// Stores first and then forwards to a live joint, so the value outlives any rebuild. An infinite
// or NaN value is refused before the store. The limit angles are taken in radians here.
void HingeJoint::set_param(Param p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	ERR_FAIL_COND(!_joint_finite(p_value));
	params[p_param] = p_value;
	if (get_joint().is_valid())
		PhysicsServer::get_singleton()->hinge_joint_set_param(get_joint(), PhysicsServer::HingeJointParam(p_param), p_value);
	// Runs even when there is no joint, so what the editor draws follows the stored value while
	// nothing is being simulated.
	update_gizmo();
}

float HingeJoint::get_param(Param p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params[p_param];
}

// Follows the same store, forward and redraw path as set_param. A bool needs no finiteness check,
// which leaves only the index to refuse.
void HingeJoint::set_flag(Flag p_flag, bool p_value) {
	ERR_FAIL_INDEX(p_flag, FLAG_MAX);
	flags[p_flag] = p_value;
	if (get_joint().is_valid())
		PhysicsServer::get_singleton()->hinge_joint_set_flag(get_joint(), PhysicsServer::HingeJointFlag(p_flag), p_value);
	update_gizmo();
}

bool HingeJoint::get_flag(Flag p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

// Gives the editor property degrees while storage and server keep radians: 90 becomes about
// 1.5708. Going through set_param keeps its checks in force, as an infinite or NaN input stays so
// through the conversion and is refused there.
void HingeJoint::_set_upper_limit(float p_degrees) {
	set_param(PARAM_LIMIT_UPPER, Math::deg2rad(p_degrees));
}

// Converts back on each read, so after a round trip through float a value may differ from the one
// typed in the last digits.
float HingeJoint::_get_upper_limit() const {
	return Math::rad2deg(get_param(PARAM_LIMIT_UPPER));
}

void HingeJoint::_set_lower_limit(float p_degrees) {
	set_param(PARAM_LIMIT_LOWER, Math::deg2rad(p_degrees));
}

float HingeJoint::_get_lower_limit() const {
	return Math::rad2deg(get_param(PARAM_LIMIT_LOWER));
}

// Builds the hinge from the two frames, so the node's rotation at build time fixes the axes of the
// joint. Moving the node afterwards does not alter an existing joint.
RID HingeJoint::_configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	Transform frame_a, frame_b;
	_frames(p_body_a, p_body_b, frame_a, frame_b);
	const RID j = ps->joint_create_hinge(p_body_a->get_rid(), frame_a, p_body_b ? p_body_b->get_rid() : RID(), frame_b);
	// Returning before the loops keeps parameters from being sent to an empty handle;
	// _update_joint then undoes the collision exception.
	if (!j.is_valid())
		return j;
	// Every stored value is sent, defaults included, so the new joint does not depend on the
	// server's own defaults. The cast requires both enums to number their entries alike, and the
	// same goes for the flags.
	for (int i = 0; i < PARAM_MAX; i++)
		ps->hinge_joint_set_param(j, PhysicsServer::HingeJointParam(i), params[i]);
	for (int i = 0; i < FLAG_MAX; i++)
		ps->hinge_joint_set_flag(j, PhysicsServer::HingeJointFlag(i), flags[i]);
	return j;
}

void HingeJoint::_bind_methods() {
	ObjectTypeDB::bind_method("set_param", &HingeJoint::set_param);
	ObjectTypeDB::bind_method("get_param", &HingeJoint::get_param);
	ObjectTypeDB::bind_method("set_flag", &HingeJoint::set_flag);
	ObjectTypeDB::bind_method("get_flag", &HingeJoint::get_flag);
	// The degree wrappers are registered too, because a property finds its setter and getter by
	// name.
	ObjectTypeDB::bind_method("_set_upper_limit", &HingeJoint::_set_upper_limit);
	ObjectTypeDB::bind_method("_get_upper_limit", &HingeJoint::_get_upper_limit);
	ObjectTypeDB::bind_method("_set_lower_limit", &HingeJoint::_set_lower_limit);
	ObjectTypeDB::bind_method("_get_lower_limit", &HingeJoint::_get_lower_limit);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/bias", PROPERTY_HINT_RANGE, "0.01,0.99,0.01"), "set_param", "get_param", PARAM_BIAS);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "angular_limit/enable"), "set_flag", "get_flag", FLAG_USE_LIMIT);
	// The two limits have their own accessors and carry no index. The same limit is thus in
	// degrees as a property and in radians through set_param: a property value of 45 reads as
	// about 0.785 from get_param.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "angular_limit/upper", PROPERTY_HINT_RANGE, "-180,180,0.1"), "_set_upper_limit", "_get_upper_limit");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "angular_limit/lower", PROPERTY_HINT_RANGE, "-180,180,0.1"), "_set_lower_limit", "_get_lower_limit");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "angular_limit/bias", PROPERTY_HINT_RANGE, "0.01,0.99,0.01"), "set_param", "get_param", PARAM_LIMIT_BIAS);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "angular_limit/softness", PROPERTY_HINT_RANGE, "0.01,16,0.01"), "set_param", "get_param", PARAM_LIMIT_SOFTNESS);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "angular_limit/relaxation", PROPERTY_HINT_RANGE, "0.01,16,0.01"), "set_param", "get_param", PARAM_LIMIT_RELAXATION);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "motor/enable"), "set_flag", "get_flag", FLAG_ENABLE_MOTOR);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "motor/target_velocity", PROPERTY_HINT_RANGE, "0.01,4096,0.01"), "set_param", "get_param", PARAM_MOTOR_TARGET_VELOCITY);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "motor/max_impulse", PROPERTY_HINT_RANGE, "0.01,1024,0.01"), "set_param", "get_param", PARAM_MOTOR_MAX_IMPULSE);

	ObjectTypeDB::bind_integer_constant(type, "PARAM_BIAS", PARAM_BIAS);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_LIMIT_UPPER", PARAM_LIMIT_UPPER);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_LIMIT_LOWER", PARAM_LIMIT_LOWER);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_LIMIT_BIAS", PARAM_LIMIT_BIAS);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_LIMIT_SOFTNESS", PARAM_LIMIT_SOFTNESS);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_LIMIT_RELAXATION", PARAM_LIMIT_RELAXATION);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_MOTOR_TARGET_VELOCITY", PARAM_MOTOR_TARGET_VELOCITY);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_MOTOR_MAX_IMPULSE", PARAM_MOTOR_MAX_IMPULSE);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_MAX", PARAM_MAX);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_USE_LIMIT", FLAG_USE_LIMIT);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_ENABLE_MOTOR", FLAG_ENABLE_MOTOR);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_MAX", FLAG_MAX);
}

/*************************************************************************/
/*  SliderJoint                                                          */
/*************************************************************************/

// The defaults, one per Param, in order.
static const float SLIDER_JOINT_DEFAULTS[SliderJoint::PARAM_MAX] = {
	1.0, -1.0, 1.0, 0.7, 1.0, // linear limit
	1.0, 0.7, 0.0, // linear motion
	1.0, 0.7, 1.0, // linear orthogonal
	0.0, 0.0, 1.0, 0.7, 0.0, // angular limit
	1.0, 0.7, 1.0, // angular motion
	1.0, 0.7, 1.0, // angular orthogonal
};

// Copies the table by position, so its rows must follow the order of Param. A row too many fails
// to compile, but a missing one would be filled with 0 and shift the meaning of those after the
// gap.
SliderJoint::SliderJoint() {
	for (int i = 0; i < PARAM_MAX; i++)
		params[i] = SLIDER_JOINT_DEFAULTS[i];
}

// Linear and angular values share this one path. Distances are passed as they are and angles in
// radians; only the two angular limits have degree wrappers in front.
void SliderJoint::set_param(Param p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	ERR_FAIL_COND(!_joint_finite(p_value));
	params[p_param] = p_value;
	// get_joint() is empty if either body was deleted, so the value is then only stored.
	if (get_joint().is_valid())
		PhysicsServer::get_singleton()->slider_joint_set_param(get_joint(), PhysicsServer::SliderJointParam(p_param), p_value);
	update_gizmo();
}

float SliderJoint::get_param(Param p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params[p_param];
}

// The editor's degrees are turned into radians before the common setter sees them: 180 is stored
// as about 3.1416.
void SliderJoint::_set_upper_limit_angular(float p_degrees) {
	set_param(PARAM_ANGULAR_LIMIT_UPPER, Math::deg2rad(p_degrees));
}

float SliderJoint::_get_upper_limit_angular() const {
	return Math::rad2deg(get_param(PARAM_ANGULAR_LIMIT_UPPER));
}

void SliderJoint::_set_lower_limit_angular(float p_degrees) {
	set_param(PARAM_ANGULAR_LIMIT_LOWER, Math::deg2rad(p_degrees));
}

float SliderJoint::_get_lower_limit_angular() const {
	return Math::rad2deg(get_param(PARAM_ANGULAR_LIMIT_LOWER));
}

// Like the hinge, takes its axes from the node through _frames, then sends the whole parameter
// array. There are no flags to send for this kind of joint.
RID SliderJoint::_configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	Transform frame_a, frame_b;
	_frames(p_body_a, p_body_b, frame_a, frame_b);
	const RID j = ps->joint_create_slider(p_body_a->get_rid(), frame_a, p_body_b ? p_body_b->get_rid() : RID(), frame_b);
	if (!j.is_valid())
		return j;
	// Relies on SliderJointParam having the same numbering as Param.
	for (int i = 0; i < PARAM_MAX; i++)
		ps->slider_joint_set_param(j, PhysicsServer::SliderJointParam(i), params[i]);
	return j;
}

// Registers from tables indexed by Param instead of one line per property. A new parameter needs a
// row at the same position in the defaults, in props and in constants.
void SliderJoint::_bind_methods() {
	ObjectTypeDB::bind_method("set_param", &SliderJoint::set_param);
	ObjectTypeDB::bind_method("get_param", &SliderJoint::get_param);
	ObjectTypeDB::bind_method("_set_upper_limit_angular", &SliderJoint::_set_upper_limit_angular);
	ObjectTypeDB::bind_method("_get_upper_limit_angular", &SliderJoint::_get_upper_limit_angular);
	ObjectTypeDB::bind_method("_set_lower_limit_angular", &SliderJoint::_set_lower_limit_angular);
	ObjectTypeDB::bind_method("_get_lower_limit_angular", &SliderJoint::_get_lower_limit_angular);

	// Name and hint of each Param's property, in order.
	static const char *const props[PARAM_MAX][2] = {
		{ "linear_limit/upper_distance", "-1024,1024,0.01" },
		{ "linear_limit/lower_distance", "-1024,1024,0.01" },
		{ "linear_limit/softness", "0.01,16.0,0.01" },
		{ "linear_limit/restitution", "0.01,16.0,0.01" },
		{ "linear_limit/damping", "0,16.0,0.01" },
		{ "linear_motion/softness", "0.01,16.0,0.01" },
		{ "linear_motion/restitution", "0.01,16.0,0.01" },
		{ "linear_motion/damping", "0,16.0,0.01" },
		{ "linear_ortho/softness", "0.01,16.0,0.01" },
		{ "linear_ortho/restitution", "0.01,16.0,0.01" },
		{ "linear_ortho/damping", "0,16.0,0.01" },
		{ "angular_limit/upper_angle", "-180,180,0.1" },
		{ "angular_limit/lower_angle", "-180,180,0.1" },
		{ "angular_limit/softness", "0.01,16.0,0.01" },
		{ "angular_limit/restitution", "0.01,16.0,0.01" },
		{ "angular_limit/damping", "0,16.0,0.01" },
		{ "angular_motion/softness", "0.01,16.0,0.01" },
		{ "angular_motion/restitution", "0.01,16.0,0.01" },
		{ "angular_motion/damping", "0,16.0,0.01" },
		{ "angular_ortho/softness", "0.01,16.0,0.01" },
		{ "angular_ortho/restitution", "0.01,16.0,0.01" },
		{ "angular_ortho/damping", "0,16.0,0.01" },
	};
	// The position in this array is the value bound to the name, so a swapped pair would compile
	// and give scripts the wrong number. A missing row would leave a null pointer at the end.
	static const char *const constants[PARAM_MAX] = {
		"PARAM_LINEAR_LIMIT_UPPER",
		"PARAM_LINEAR_LIMIT_LOWER",
		"PARAM_LINEAR_LIMIT_SOFTNESS",
		"PARAM_LINEAR_LIMIT_RESTITUTION",
		"PARAM_LINEAR_LIMIT_DAMPING",
		"PARAM_LINEAR_MOTION_SOFTNESS",
		"PARAM_LINEAR_MOTION_RESTITUTION",
		"PARAM_LINEAR_MOTION_DAMPING",
		"PARAM_LINEAR_ORTHOGONAL_SOFTNESS",
		"PARAM_LINEAR_ORTHOGONAL_RESTITUTION",
		"PARAM_LINEAR_ORTHOGONAL_DAMPING",
		"PARAM_ANGULAR_LIMIT_UPPER",
		"PARAM_ANGULAR_LIMIT_LOWER",
		"PARAM_ANGULAR_LIMIT_SOFTNESS",
		"PARAM_ANGULAR_LIMIT_RESTITUTION",
		"PARAM_ANGULAR_LIMIT_DAMPING",
		"PARAM_ANGULAR_MOTION_SOFTNESS",
		"PARAM_ANGULAR_MOTION_RESTITUTION",
		"PARAM_ANGULAR_MOTION_DAMPING",
		"PARAM_ANGULAR_ORTHOGONAL_SOFTNESS",
		"PARAM_ANGULAR_ORTHOGONAL_RESTITUTION",
		"PARAM_ANGULAR_ORTHOGONAL_DAMPING",
	};
	const StringName type = get_type_static();
	for (int i = 0; i < PARAM_MAX; i++) {
		const PropertyInfo pi(Variant::REAL, props[i][0], PROPERTY_HINT_RANGE, props[i][1]);
		// The two angular limits are picked out by enum value, not by their property name, and use
		// the degree accessors without an index. The other rows go through set_param with their
		// row number as the index.
		if (i == PARAM_ANGULAR_LIMIT_UPPER)
			ObjectTypeDB::add_property(type, pi, "_set_upper_limit_angular", "_get_upper_limit_angular");
		else if (i == PARAM_ANGULAR_LIMIT_LOWER)
			ObjectTypeDB::add_property(type, pi, "_set_lower_limit_angular", "_get_lower_limit_angular");
		else
			ObjectTypeDB::add_property(type, pi, "set_param", "get_param", i);
	}
	for (int i = 0; i < PARAM_MAX; i++)
		ObjectTypeDB::bind_integer_constant(type, constants[i], i);
	// Bound outside the loop because PARAM_MAX is the count and has no row of its own in the
	// tables.
	ObjectTypeDB::bind_integer_constant(type, "PARAM_MAX", PARAM_MAX);
}

/*************************************************************************/
/*  ConeTwistJoint                                                       */
/*************************************************************************/

ConeTwistJoint::ConeTwistJoint() {
	// In degrees, as the editor shows them, the default spans are 45 for swing and 180 for twist.
	params[PARAM_SWING_SPAN] = Math_PI * 0.25;
	params[PARAM_TWIST_SPAN] = Math_PI;
	params[PARAM_BIAS] = 0.3;
	params[PARAM_SOFTNESS] = 0.8;
	params[PARAM_RELAXATION] = 1.0;
}

// The spans are expected in radians here. Refused input leaves the old value in place in both node
// and server.
void ConeTwistJoint::set_param(Param p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	ERR_FAIL_COND(!_joint_finite(p_value));
	params[p_param] = p_value;
	if (get_joint().is_valid())
		PhysicsServer::get_singleton()->cone_twist_joint_set_param(get_joint(), PhysicsServer::ConeTwistJointParam(p_param), p_value);
	update_gizmo();
}

float ConeTwistJoint::get_param(Param p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params[p_param];
}

// Works on the same stored radians as set_param, so a script using PARAM_SWING_SPAN and the editor
// property stay in step.
void ConeTwistJoint::_set_swing_span(float p_degrees) {
	set_param(PARAM_SWING_SPAN, Math::deg2rad(p_degrees));
}

float ConeTwistJoint::_get_swing_span() const {
	return Math::rad2deg(get_param(PARAM_SWING_SPAN));
}

// The conversion does not wrap, so spans beyond one turn survive: 720 degrees is stored as about
// 12.566 and reads back as about 720.
void ConeTwistJoint::_set_twist_span(float p_degrees) {
	set_param(PARAM_TWIST_SPAN, Math::deg2rad(p_degrees));
}

float ConeTwistJoint::_get_twist_span() const {
	return Math::rad2deg(get_param(PARAM_TWIST_SPAN));
}

// Follows the pattern shared with the other framed joints: frames, creation, early return on
// refusal, then all parameters.
RID ConeTwistJoint::_configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	Transform frame_a, frame_b;
	_frames(p_body_a, p_body_b, frame_a, frame_b);
	const RID j = ps->joint_create_cone_twist(p_body_a->get_rid(), frame_a, p_body_b ? p_body_b->get_rid() : RID(), frame_b);
	if (!j.is_valid())
		return j;
	for (int i = 0; i < PARAM_MAX; i++)
		ps->cone_twist_joint_set_param(j, PhysicsServer::ConeTwistJointParam(i), params[i]);
	return j;
}

void ConeTwistJoint::_bind_methods() {
	ObjectTypeDB::bind_method("set_param", &ConeTwistJoint::set_param);
	ObjectTypeDB::bind_method("get_param", &ConeTwistJoint::get_param);
	ObjectTypeDB::bind_method("_set_swing_span", &ConeTwistJoint::_set_swing_span);
	ObjectTypeDB::bind_method("_get_swing_span", &ConeTwistJoint::_get_swing_span);
	ObjectTypeDB::bind_method("_set_twist_span", &ConeTwistJoint::_set_twist_span);
	ObjectTypeDB::bind_method("_get_twist_span", &ConeTwistJoint::_get_twist_span);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "swing_span", PROPERTY_HINT_RANGE, "-180,180,0.1"), "_set_swing_span", "_get_swing_span");
	// The hint allows far more than a full turn, in keeping with the conversion that does not
	// wrap. It limits only the editor; a script can set any finite value.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "twist_span", PROPERTY_HINT_RANGE, "-40000,40000,0.1"), "_set_twist_span", "_get_twist_span");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "bias", PROPERTY_HINT_RANGE, "0.01,16.0,0.01"), "set_param", "get_param", PARAM_BIAS);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "softness", PROPERTY_HINT_RANGE, "0.01,16.0,0.01"), "set_param", "get_param", PARAM_SOFTNESS);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "relaxation", PROPERTY_HINT_RANGE, "0.01,16.0,0.01"), "set_param", "get_param", PARAM_RELAXATION);

	// These two constants lead to radians through set_param, unlike the properties of similar name
	// above.
	ObjectTypeDB::bind_integer_constant(type, "PARAM_SWING_SPAN", PARAM_SWING_SPAN);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_TWIST_SPAN", PARAM_TWIST_SPAN);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_BIAS", PARAM_BIAS);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_SOFTNESS", PARAM_SOFTNESS);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_RELAXATION", PARAM_RELAXATION);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_MAX", PARAM_MAX);
}

/*************************************************************************/
/*  Generic6DOFJoint                                                     */
/*************************************************************************/

static const float G6DOF_JOINT_DEFAULTS[Generic6DOFJoint::PARAM_MAX] = {
	0.0, 0.0, 0.7, 0.5, 1.0, // linear limits, softness, restitution, damping
	0.0, 0.0, 0.5, 1.0, 0.0, // angular limits, softness, damping, restitution
	0.0, 0.5, // angular force limit, erp
	0.0, 300.0, // motor target velocity, force limit
};

// Gives the three axes identical starting values. Linear and angular limits start switched on with
// lower and upper bounds both 0, and the motor starts off.
Generic6DOFJoint::Generic6DOFJoint() {
	for (int axis = 0; axis < 3; axis++) {
		for (int i = 0; i < PARAM_MAX; i++)
			params[axis][i] = G6DOF_JOINT_DEFAULTS[i];
		flags[axis][FLAG_ENABLE_LINEAR_LIMIT] = true;
		flags[axis][FLAG_ENABLE_ANGULAR_LIMIT] = true;
		flags[axis][FLAG_ENABLE_MOTOR] = false;
	}
}

// The index checks live in the per-axis operations, which report under
// their own names; these only store and forward.
void Generic6DOFJoint::_set_axis_param(int p_axis, Param p_param, float p_value) {
	// The array is written without a range check, so p_axis must be 0 to 2 and p_param below
	// PARAM_MAX. The set_param_x, set_param_y and set_param_z functions check the parameter and
	// the finiteness, and the macro fixes the axis.
	params[p_axis][p_param] = p_value;
	if (get_joint().is_valid())
		PhysicsServer::get_singleton()->generic_6dof_joint_set_param(get_joint(), Vector3::Axis(p_axis), PhysicsServer::G6DOFJointAxisParam(p_param), p_value);
	update_gizmo();
}

void Generic6DOFJoint::_set_axis_flag(int p_axis, Flag p_flag, bool p_value) {
	// Here too the indices are trusted as given; the set_flag functions have checked p_flag before
	// calling.
	flags[p_axis][p_flag] = p_value;
	if (get_joint().is_valid())
		PhysicsServer::get_singleton()->generic_6dof_joint_set_flag(get_joint(), Vector3::Axis(p_axis), PhysicsServer::G6DOFJointAxisFlag(p_flag), p_value);
	update_gizmo();
}

// Defines the eight accessors of one axis. With y and 1, set_param_y writes params[1] and
// _set_angular_hi_limit_y calls set_param_y with radians. Writing the checks into the generated
// functions, rather than into the shared helper, makes an error name the function the caller used.
// Each line but the last needs its backslash as its final character, or the macro ends early.
#define G6DOF_AXIS_OPS(m_axis, m_index)                                          \
	void Generic6DOFJoint::set_param_##m_axis(Param p_param, float p_value) {    \
		ERR_FAIL_INDEX(p_param, PARAM_MAX);                                      \
		ERR_FAIL_COND(!_joint_finite(p_value));                                  \
		_set_axis_param(m_index, p_param, p_value);                              \
	}                                                                            \
	float Generic6DOFJoint::get_param_##m_axis(Param p_param) const {            \
		ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);                                 \
		return params[m_index][p_param];                                         \
	}                                                                            \
	void Generic6DOFJoint::set_flag_##m_axis(Flag p_flag, bool p_value) {        \
		ERR_FAIL_INDEX(p_flag, FLAG_MAX);                                        \
		_set_axis_flag(m_index, p_flag, p_value);                                \
	}                                                                            \
	bool Generic6DOFJoint::get_flag_##m_axis(Flag p_flag) const {                \
		ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);                               \
		return flags[m_index][p_flag];                                           \
	}                                                                            \
	void Generic6DOFJoint::_set_angular_hi_limit_##m_axis(float p_degrees) {     \
		set_param_##m_axis(PARAM_ANGULAR_UPPER_LIMIT, Math::deg2rad(p_degrees)); \
	}                                                                            \
	float Generic6DOFJoint::_get_angular_hi_limit_##m_axis() const {             \
		return Math::rad2deg(get_param_##m_axis(PARAM_ANGULAR_UPPER_LIMIT));     \
	}                                                                            \
	void Generic6DOFJoint::_set_angular_lo_limit_##m_axis(float p_degrees) {     \
		set_param_##m_axis(PARAM_ANGULAR_LOWER_LIMIT, Math::deg2rad(p_degrees)); \
	}                                                                            \
	float Generic6DOFJoint::_get_angular_lo_limit_##m_axis() const {             \
		return Math::rad2deg(get_param_##m_axis(PARAM_ANGULAR_LOWER_LIMIT));     \
	}

// The numbers are row indices into params and flags and are also cast to Vector3::Axis, so x, y
// and z must stay 0, 1 and 2.
G6DOF_AXIS_OPS(x, 0)
G6DOF_AXIS_OPS(y, 1)
G6DOF_AXIS_OPS(z, 2)

#undef G6DOF_AXIS_OPS

RID Generic6DOFJoint::_configure_joint(PhysicsBody *p_body_a, PhysicsBody *p_body_b) {
	// Takes its axes from the node through _frames, so x, y and z in the parameters refer to the
	// joint node's own axes at build time, not to those of the world.
	PhysicsServer *ps = PhysicsServer::get_singleton();
	Transform frame_a, frame_b;
	_frames(p_body_a, p_body_b, frame_a, frame_b);
	const RID j = ps->joint_create_generic_6dof(p_body_a->get_rid(), frame_a, p_body_b ? p_body_b->get_rid() : RID(), frame_b);
	if (!j.is_valid())
		return j;
	// Interleaved by parameter: x, y, z of each in turn.
	for (int i = 0; i < PARAM_MAX; i++)
		for (int axis = 0; axis < 3; axis++)
			ps->generic_6dof_joint_set_param(j, Vector3::Axis(axis), PhysicsServer::G6DOFJointAxisParam(i), params[axis][i]);
	// Flags are sent after all parameters, so a limit or motor is switched only once its values
	// are in place. As with the parameters, the numbering must match the server's enum.
	for (int i = 0; i < FLAG_MAX; i++)
		for (int axis = 0; axis < 3; axis++)
			ps->generic_6dof_joint_set_flag(j, Vector3::Axis(axis), PhysicsServer::G6DOFJointAxisFlag(i), flags[axis][i]);
	return j;
}

// Binds the accessors with small macros, then generates the properties for each axis from one
// table. Method names are put together as strings there, so they must match the names that the
// macros bind.
void Generic6DOFJoint::_bind_methods() {
// The # operator turns the axis into a string literal that joins the one before it, while ##
// pastes it into the identifier. For x this binds "_set_angular_hi_limit_x" to the method of that
// name.
#define G6DOF_BIND_ANGLES(m_axis)                                                                                   \
	ObjectTypeDB::bind_method("_set_angular_hi_limit_" #m_axis, &Generic6DOFJoint::_set_angular_hi_limit_##m_axis); \
	ObjectTypeDB::bind_method("_get_angular_hi_limit_" #m_axis, &Generic6DOFJoint::_get_angular_hi_limit_##m_axis); \
	ObjectTypeDB::bind_method("_set_angular_lo_limit_" #m_axis, &Generic6DOFJoint::_set_angular_lo_limit_##m_axis); \
	ObjectTypeDB::bind_method("_get_angular_lo_limit_" #m_axis, &Generic6DOFJoint::_get_angular_lo_limit_##m_axis);
	G6DOF_BIND_ANGLES(x)
	G6DOF_BIND_ANGLES(y)
	G6DOF_BIND_ANGLES(z)
#undef G6DOF_BIND_ANGLES
#define G6DOF_BIND_SETTERS(m_axis)                                                          \
	ObjectTypeDB::bind_method("set_param_" #m_axis, &Generic6DOFJoint::set_param_##m_axis); \
	ObjectTypeDB::bind_method("get_param_" #m_axis, &Generic6DOFJoint::get_param_##m_axis);
	G6DOF_BIND_SETTERS(x)
	G6DOF_BIND_SETTERS(y)
	G6DOF_BIND_SETTERS(z)
#undef G6DOF_BIND_SETTERS
#define G6DOF_BIND_FLAGS(m_axis)                                                          \
	ObjectTypeDB::bind_method("set_flag_" #m_axis, &Generic6DOFJoint::set_flag_##m_axis); \
	ObjectTypeDB::bind_method("get_flag_" #m_axis, &Generic6DOFJoint::get_flag_##m_axis);
	G6DOF_BIND_FLAGS(x)
	G6DOF_BIND_FLAGS(y)
	G6DOF_BIND_FLAGS(z)
#undef G6DOF_BIND_FLAGS

	// One axis's properties in order: name after "<group>_<axis>/", type,
	// hint string (empty for none) and the index (-1 for the angles, whose
	// setters take degrees; -2 - flag for a switch).
	struct AxisProperty {
		// Joined with the axis to form the section of the property path, as in "linear_limit_x".
		const char *group;
		const char *name;
		const char *hint;
		// One number carries three kinds of row. Values from 0 up are a Param, so no Param may be
		// negative. A flag f is stored as -2 - f, and the same formula undoes it: flag 2 becomes
		// -4, and -2 - (-4) is 2 again.
		int index;
	};
	// Rows may stand in any order, here upper before lower, because each names its index outright.
	// The order decides only the sequence in which the properties are registered.
	static const AxisProperty props[] = {
		{ "linear_limit", "enabled", "", -2 - FLAG_ENABLE_LINEAR_LIMIT },
		{ "linear_limit", "upper_distance", "", PARAM_LINEAR_UPPER_LIMIT },
		{ "linear_limit", "lower_distance", "", PARAM_LINEAR_LOWER_LIMIT },
		{ "linear_limit", "softness", "0.01,16,0.01", PARAM_LINEAR_LIMIT_SOFTNESS },
		{ "linear_limit", "restitution", "0.01,16,0.01", PARAM_LINEAR_RESTITUTION },
		{ "linear_limit", "damping", "0.01,16,0.01", PARAM_LINEAR_DAMPING },
		{ "angular_limit", "enabled", "", -2 - FLAG_ENABLE_ANGULAR_LIMIT },
		{ "angular_limit", "upper_angle", "-180,180,0.01", -1 },
		{ "angular_limit", "lower_angle", "-180,180,0.01", -1 },
		{ "angular_limit", "softness", "0.01,16,0.01", PARAM_ANGULAR_LIMIT_SOFTNESS },
		{ "angular_limit", "restitution", "0.01,16,0.01", PARAM_ANGULAR_RESTITUTION },
		{ "angular_limit", "damping", "0.01,16,0.01", PARAM_ANGULAR_DAMPING },
		{ "angular_limit", "force_limit", "", PARAM_ANGULAR_FORCE_LIMIT },
		{ "angular_limit", "erp", "", PARAM_ANGULAR_ERP },
		{ "angular_motor", "enabled", "", -2 - FLAG_ENABLE_MOTOR },
		{ "angular_motor", "target_velocity", "", PARAM_ANGULAR_MOTOR_TARGET_VELOCITY },
		{ "angular_motor", "force_limit", "", PARAM_ANGULAR_MOTOR_FORCE_LIMIT },
	};
	const StringName type = get_type_static();
	for (const char *axis : { "x", "y", "z" }) {
		// Made a String so that the + operators below join text; adding two plain char pointers
		// would not compile.
		const String ax = axis;
		for (const AxisProperty &p : props) {
			// For the x axis, the row "linear_limit", "upper_distance" becomes
			// "linear_limit_x/upper_distance".
			const String name = String(p.group) + "_" + ax + "/" + p.name;
			const String hint = p.hint;
			// Rows without a hint string, such as the linear distances, must be given no range
			// hint, since there would be no range in the string to read.
			const PropertyHint h = hint.empty() ? PROPERTY_HINT_NONE : PROPERTY_HINT_RANGE;
			// Flags are tested first because they take up everything from -2 down, which leaves -1
			// for the angles and the rest for plain parameters.
			if (p.index <= -2) {
				ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, name), "set_flag_" + ax, "get_flag_" + ax, -2 - p.index);
			} else if (p.index == -1) {
				// Both angle rows carry -1, so the name alone tells them apart. Any name other
				// than "upper_angle" falls to "lo", so renaming that row without changing this
				// test would tie the upper angle to the lower limit.
				const String which = String(p.name) == "upper_angle" ? "hi" : "lo";
				ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, name, h, hint), "_set_angular_" + which + "_limit_" + ax, "_get_angular_" + which + "_limit_" + ax);
			} else {
				// The index picks the parameter and the axis letter picks the method:
				// "angular_limit_z/erp" calls set_param_z with PARAM_ANGULAR_ERP.
				ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, name, h, hint), "set_param_" + ax, "get_param_" + ax, p.index);
			}
		}
	}

	// In contrast to props, the order matters here and must be that of Param, lower limit before
	// upper, as the loop below binds each name to its position. G6DOF_JOINT_DEFAULTS follows the
	// same order.
	static const char *const params_names[PARAM_MAX] = {
		"PARAM_LINEAR_LOWER_LIMIT",
		"PARAM_LINEAR_UPPER_LIMIT",
		"PARAM_LINEAR_LIMIT_SOFTNESS",
		"PARAM_LINEAR_RESTITUTION",
		"PARAM_LINEAR_DAMPING",
		"PARAM_ANGULAR_LOWER_LIMIT",
		"PARAM_ANGULAR_UPPER_LIMIT",
		"PARAM_ANGULAR_LIMIT_SOFTNESS",
		"PARAM_ANGULAR_DAMPING",
		"PARAM_ANGULAR_RESTITUTION",
		"PARAM_ANGULAR_FORCE_LIMIT",
		"PARAM_ANGULAR_ERP",
		"PARAM_ANGULAR_MOTOR_TARGET_VELOCITY",
		"PARAM_ANGULAR_MOTOR_FORCE_LIMIT",
	};
	for (int i = 0; i < PARAM_MAX; i++)
		ObjectTypeDB::bind_integer_constant(type, params_names[i], i);
	// One set of constants serves all three axes, as the axis is chosen by the method name and not
	// by the number.
	ObjectTypeDB::bind_integer_constant(type, "PARAM_MAX", PARAM_MAX);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_ENABLE_LINEAR_LIMIT", FLAG_ENABLE_LINEAR_LIMIT);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_ENABLE_ANGULAR_LIMIT", FLAG_ENABLE_ANGULAR_LIMIT);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_ENABLE_MOTOR", FLAG_ENABLE_MOTOR);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_MAX", FLAG_MAX);
}
