/*************************************************************************/
/*  joints_2d.cpp                                                        */
/*************************************************************************/
#include "scene/2d/joints_2d.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/main/scene_tree.h"
#include "servers/physics_2d_server.h"

/*************************************************************************/
/*  Joint2D                                                              */
/*************************************************************************/

Joint2D::~Joint2D() {
	// After a normal exit from the tree there is nothing left to free here, since
	// NOTIFICATION_EXIT_TREE has already done it.
	_free_joint();
}

// The server frees a joint together with either of its bodies: a joint
// whose body is gone is already freed, and is only forgotten.
RID Joint2D::get_joint() {
	if (joint.is_valid()) {
		// An id of 0 marks a side without a body, as in a pin with one body, and is not taken for
		// a lost one. Ids are kept instead of pointers because looking up the id of a deleted body
		// finds nothing, while a pointer to it would dangle.
		bool gone = (body_a_id && !ObjectDB::get_instance(body_a_id)) || (body_b_id && !ObjectDB::get_instance(body_b_id));
		if (gone) {
			joint = RID();
			body_a_id = 0;
			body_b_id = 0;
		}
	}
	return joint;
}

void Joint2D::_free_joint() {
	// get_joint() is called first for its side effect: it clears the joint if a body has been
	// deleted, so free() is not given a RID that the server has already freed. Without a server
	// the RID is only forgotten.
	if (get_joint().is_valid() && Physics2DServer::get_singleton())
		Physics2DServer::get_singleton()->free(joint);
	joint = RID();
	body_a_id = 0;
	body_b_id = 0;
}

// Resolves both paths and records the body ids that get_joint() checks later. The node flags are
// separate from the bodies: a path to a node that is no PhysicsBody2D gives a true flag with a
// null body. When both paths lead to the same body the result is false and no ids are recorded.
bool Joint2D::_find_bodies(PhysicsBody2D *&r_body_a, PhysicsBody2D *&r_body_b, bool &r_node_a, bool &r_node_b) {
	Node *node_a = has_node(a) ? get_node(a) : nullptr;
	Node *node_b = has_node(b) ? get_node(b) : nullptr;
	r_node_a = node_a != nullptr;
	r_node_b = node_b != nullptr;
	r_body_a = Object::cast_to<PhysicsBody2D>(node_a);
	r_body_b = Object::cast_to<PhysicsBody2D>(node_b);
	// A body cannot be jointed to itself: the server would constrain a body
	// against its own motion.
	ERR_FAIL_COND_V(r_body_a && r_body_a == r_body_b, false);
	body_a_id = r_body_a ? r_body_a->get_instance_ID() : 0;
	body_b_id = r_body_b ? r_body_b->get_instance_ID() : 0;
	return true;
}

// Replaces the server joint with one built from the current paths and settings. Outside the tree
// it does nothing: the setters have stored their values by then, and NOTIFICATION_READY builds
// from them.
void Joint2D::_update_joint() {
	if (!is_inside_tree())
		return;
	// Must come before _configure_joint(), which records the new body ids through _find_bodies().
	// Freeing afterwards would wipe those ids, and the old RID would have been overwritten without
	// being freed.
	_free_joint();
	joint = _configure_joint();
	// The bias is sent after every build, because a new server joint does not know the value
	// stored in the node.
	if (joint.is_valid())
		Physics2DServer::get_singleton()->joint_set_param(joint, Physics2DServer::JOINT_PARAM_BIAS, bias);
	else {
		// _find_bodies() may have recorded an id although no joint came of it, for example for a
		// groove with only one body.
		body_a_id = 0;
		body_b_id = 0;
	}
}

void Joint2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_READY: {
			// Built here rather than on tree entry, when the bodies named by the paths may not
			// have entered yet.
			_update_joint();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// The paths and settings stay in the node, so only the server's side of the joint is
			// given up.
			_free_joint();
		} break;
	}
}

void Joint2D::set_node_a(const NodePath &p_node_a) {
	// The same path again keeps the existing joint instead of tearing it down and building a new
	// one.
	if (a == p_node_a)
		return;
	a = p_node_a;
	_update_joint();
}

NodePath Joint2D::get_node_a() const {
	return a;
}

void Joint2D::set_node_b(const NodePath &p_node_b) {
	if (b == p_node_b)
		return;
	b = p_node_b;
	_update_joint();
}

NodePath Joint2D::get_node_b() const {
	return b;
}

void Joint2D::set_bias(real_t p_bias) {
	ERR_FAIL_COND(Math::is_nan(p_bias)); // the server refuses it; the node would keep it apart
	bias = p_bias;
	// A live joint takes the value at once, with no rebuild. Asking through get_joint() drops a
	// joint whose body is gone, so the server is not sent a stale RID.
	if (get_joint().is_valid())
		Physics2DServer::get_singleton()->joint_set_param(joint, Physics2DServer::JOINT_PARAM_BIAS, bias);
}

real_t Joint2D::get_bias() const {
	return bias;
}

void Joint2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_node_a", &Joint2D::set_node_a);
	ObjectTypeDB::bind_method("get_node_a", &Joint2D::get_node_a);
	ObjectTypeDB::bind_method("set_node_b", &Joint2D::set_node_b);
	ObjectTypeDB::bind_method("get_node_b", &Joint2D::get_node_b);
	ObjectTypeDB::bind_method("set_bias", &Joint2D::set_bias);
	ObjectTypeDB::bind_method("get_bias", &Joint2D::get_bias);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::NODE_PATH, "node_a"), "set_node_a", "get_node_a");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::NODE_PATH, "node_b"), "set_node_b", "get_node_b");
	// The range is a hint for the property's editor; set_bias() itself refuses only NaN and does
	// not clamp.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "bias/bias", PROPERTY_HINT_RANGE, "0,0.9,0.01"), "set_bias", "get_bias");
}

// Marks are editor help: drawn only under the editor hint.
static bool joint_2d_draws(const Node *p_node) {
	// The order matters: get_tree() is asked only once the node is known to be inside a tree.
	return p_node->is_inside_tree() && p_node->get_tree()->is_editor_hint();
}

static const Color JOINT_2D_C1(0.7, 0.6, 0.0, 0.5);
static const Color JOINT_2D_C2(0.8, 0.8, 0.9, 0.5);

/*************************************************************************/
/*  PinJoint2D                                                           */
/*************************************************************************/

void PinJoint2D::_notification(int p_what) {
	// Only drawing is handled here; building and freeing the joint are in
	// Joint2D::_notification().
	if (p_what != NOTIFICATION_DRAW || !joint_2d_draws(this))
		return;
	draw_line(Point2(-10, 0), Point2(10, 0), JOINT_2D_C1, 3);
	draw_line(Point2(0, -10), Point2(0, 10), JOINT_2D_C1, 3);
}

// A pin needs just one body. A path that finds nothing and a path to a node that is no physics
// body count alike as a missing side; with both sides missing there is no joint.
RID PinJoint2D::_configure_joint() {
	PhysicsBody2D *body_a, *body_b;
	bool node_a, node_b;
	if (!_find_bodies(body_a, body_b, node_a, node_b))
		return RID();
	if (!node_a && !node_b)
		return RID();
	if (!body_a && !body_b)
		return RID();
	// The server call below needs a body in first place: with only B found, B becomes body_a and
	// the second RID is empty. The ids recorded by _find_bodies() are not swapped, which does no
	// harm because get_joint() treats both sides alike. With two bodies, a collision exception is
	// added between them instead.
	if (!body_a)
		SWAP(body_a, body_b);
	else if (body_b)
		Physics2DServer::get_singleton()->body_add_collision_exception(body_a->get_rid(), body_b->get_rid());
	return Physics2DServer::get_singleton()->pin_joint_create(get_global_transform().get_origin(), body_a->get_rid(), body_b ? body_b->get_rid() : RID());
}

/*************************************************************************/
/*  GrooveJoint2D                                                        */
/*************************************************************************/

void GrooveJoint2D::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW || !joint_2d_draws(this))
		return;
	draw_line(Point2(-10, 0), Point2(10, 0), JOINT_2D_C1, 3);
	draw_line(Point2(-10, length), Point2(10, length), JOINT_2D_C1, 3);
	draw_line(Point2(0, 0), Point2(0, length), JOINT_2D_C1, 3);
	// The second colour and greater width set the anchor's starting place apart from the groove
	// itself.
	draw_line(Point2(-10, initial_offset), Point2(10, initial_offset), JOINT_2D_C2, 5);
}

// Unlike a pin, a groove needs a physics body on both sides; with either one missing no joint is
// made.
RID GrooveJoint2D::_configure_joint() {
	PhysicsBody2D *body_a, *body_b;
	bool node_a, node_b;
	if (!_find_bodies(body_a, body_b, node_a, node_b))
		return RID();
	if (!node_a || !node_b || !body_a || !body_b)
		return RID();
	Physics2DServer::get_singleton()->body_add_collision_exception(body_a->get_rid(), body_b->get_rid());
	// The groove runs along the node's local y axis and is converted to global coordinates, so
	// rotation and scale count. An unrotated, unscaled node at (100, 200) with length 50 and
	// offset 25 gives ends (100, 200) and (100, 250) and the anchor (100, 225). The transform is
	// read at build time, so moving the node later does not move an existing joint.
	Matrix32 gt = get_global_transform();
	Vector2 groove_A1 = gt.get_origin();
	Vector2 groove_A2 = gt.xform(Vector2(0, length));
	Vector2 anchor_B = gt.xform(Vector2(0, initial_offset));
	return Physics2DServer::get_singleton()->groove_joint_create(groove_A1, groove_A2, anchor_B, body_a->get_rid(), body_b->get_rid());
}

void GrooveJoint2D::set_length(real_t p_length) {
	ERR_FAIL_COND(Math::is_nan(p_length)); // the groove would be refused at every build, leaving no joint
	length = p_length;
	// Only the drawing follows at once; the groove's ends are worked out from the length when the
	// joint is next built.
	update();
}

real_t GrooveJoint2D::get_length() const {
	return length;
}

void GrooveJoint2D::set_initial_offset(real_t p_initial_offset) {
	ERR_FAIL_COND(Math::is_nan(p_initial_offset)); // so would its anchor
	initial_offset = p_initial_offset;
	// As with the length, the anchor takes the new offset at the next build.
	update();
}

real_t GrooveJoint2D::get_initial_offset() const {
	return initial_offset;
}

void GrooveJoint2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_length", &GrooveJoint2D::set_length);
	ObjectTypeDB::bind_method("get_length", &GrooveJoint2D::get_length);
	ObjectTypeDB::bind_method("set_initial_offset", &GrooveJoint2D::set_initial_offset);
	ObjectTypeDB::bind_method("get_initial_offset", &GrooveJoint2D::get_initial_offset);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "length", PROPERTY_HINT_EXP_RANGE, "1,65535,1"), "set_length", "get_length");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "initial_offset", PROPERTY_HINT_EXP_RANGE, "1,65535,1"), "set_initial_offset", "get_initial_offset");
}

/*************************************************************************/
/*  DampedSpringJoint2D                                                  */
/*************************************************************************/

void DampedSpringJoint2D::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW || !joint_2d_draws(this))
		return;
	draw_line(Point2(-10, 0), Point2(10, 0), JOINT_2D_C1, 3);
	draw_line(Point2(-10, length), Point2(10, length), JOINT_2D_C1, 3);
	draw_line(Point2(0, 0), Point2(0, length), JOINT_2D_C1, 3);
}

// Needs a body on both sides, like the groove. The spring's anchors lie on the node's local y
// axis, at its origin and at length, and are passed in global coordinates.
RID DampedSpringJoint2D::_configure_joint() {
	PhysicsBody2D *body_a, *body_b;
	bool node_a, node_b;
	if (!_find_bodies(body_a, body_b, node_a, node_b))
		return RID();
	if (!node_a || !node_b || !body_a || !body_b)
		return RID();
	Physics2DServer *ps = Physics2DServer::get_singleton();
	ps->body_add_collision_exception(body_a->get_rid(), body_b->get_rid());
	Matrix32 gt = get_global_transform();
	Vector2 anchor_A = gt.get_origin();
	Vector2 anchor_B = gt.xform(Vector2(0, length));
	RID dsj = ps->damped_spring_joint_create(anchor_A, anchor_B, body_a->get_rid(), body_b->get_rid());
	// Zero means that no rest length has been chosen: nothing is sent, and the new joint keeps the
	// one the server gave it.
	if (rest_length)
		ps->damped_string_joint_set_param(dsj, Physics2DServer::DAMPED_STRING_REST_LENGTH, rest_length);
	// Stiffness and damping have no such special value, so both are sent for every new joint, zero
	// included.
	ps->damped_string_joint_set_param(dsj, Physics2DServer::DAMPED_STRING_STIFFNESS, stiffness);
	ps->damped_string_joint_set_param(dsj, Physics2DServer::DAMPED_STRING_DAMPING, damping);
	return dsj;
}

void DampedSpringJoint2D::set_length(real_t p_length) {
	ERR_FAIL_COND(Math::is_nan(p_length)); // the spring would be refused at every build, leaving no joint
	length = p_length;
	// The anchors of an existing joint stay where they are; the new length places them at the next
	// build.
	update();
}

real_t DampedSpringJoint2D::get_length() const {
	return length;
}

void DampedSpringJoint2D::set_rest_length(real_t p_rest_length) {
	ERR_FAIL_COND(Math::is_nan(p_rest_length)); // the server refuses it; the node would keep it apart
	rest_length = p_rest_length;
	update();
	// An existing joint may still hold an earlier rest length, so zero cannot simply be skipped as
	// in _configure_joint(): length is sent in its place. With length 50, setting 30 sends 30, and
	// setting 0 afterwards sends 50.
	if (get_joint().is_valid())
		Physics2DServer::get_singleton()->damped_string_joint_set_param(get_joint(), Physics2DServer::DAMPED_STRING_REST_LENGTH, p_rest_length ? p_rest_length : length);
}

real_t DampedSpringJoint2D::get_rest_length() const {
	return rest_length;
}

void DampedSpringJoint2D::set_damping(real_t p_damping) {
	ERR_FAIL_COND(Math::is_nan(p_damping)); // the server refuses it; the node would keep it apart
	damping = p_damping;
	update();
	// Without a live joint the value is just stored, and _configure_joint() sends it with the next
	// build.
	if (get_joint().is_valid())
		Physics2DServer::get_singleton()->damped_string_joint_set_param(get_joint(), Physics2DServer::DAMPED_STRING_DAMPING, damping);
}

real_t DampedSpringJoint2D::get_damping() const {
	return damping;
}

void DampedSpringJoint2D::set_stiffness(real_t p_stiffness) {
	ERR_FAIL_COND(Math::is_nan(p_stiffness)); // the server refuses it; the node would keep it apart
	stiffness = p_stiffness;
	update();
	// Stiffness can be tuned while the spring is acting, since the joint is altered in place and
	// not rebuilt.
	if (get_joint().is_valid())
		Physics2DServer::get_singleton()->damped_string_joint_set_param(get_joint(), Physics2DServer::DAMPED_STRING_STIFFNESS, stiffness);
}

real_t DampedSpringJoint2D::get_stiffness() const {
	return stiffness;
}

void DampedSpringJoint2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_length", &DampedSpringJoint2D::set_length);
	ObjectTypeDB::bind_method("get_length", &DampedSpringJoint2D::get_length);
	ObjectTypeDB::bind_method("set_rest_length", &DampedSpringJoint2D::set_rest_length);
	ObjectTypeDB::bind_method("get_rest_length", &DampedSpringJoint2D::get_rest_length);
	ObjectTypeDB::bind_method("set_stiffness", &DampedSpringJoint2D::set_stiffness);
	ObjectTypeDB::bind_method("get_stiffness", &DampedSpringJoint2D::get_stiffness);
	ObjectTypeDB::bind_method("set_damping", &DampedSpringJoint2D::set_damping);
	ObjectTypeDB::bind_method("get_damping", &DampedSpringJoint2D::get_damping);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "length", PROPERTY_HINT_EXP_RANGE, "1,65535,1"), "set_length", "get_length");
	// Starts at 0, where the length starts at 1, so that the value meaning "no rest length chosen"
	// can be picked.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "rest_length", PROPERTY_HINT_EXP_RANGE, "0,65535,1"), "set_rest_length", "get_rest_length");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "stiffness", PROPERTY_HINT_EXP_RANGE, "0.1,64,0.1"), "set_stiffness", "get_stiffness");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "damping", PROPERTY_HINT_EXP_RANGE, "0.01,16,0.01"), "set_damping", "get_damping");
}
