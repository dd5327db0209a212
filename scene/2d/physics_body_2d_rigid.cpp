/*************************************************************************/
/*  physics_body_2d_rigid.cpp                                            */
/*************************************************************************/
// RigidBody2D: settings pushed to the server, the state read back in the
// force-integration callback, and the contact monitor.
//
// The callback (_direct_state_changed), once per step the server integrated
// the body:
//   contact monitor: tag the recorded pairs still reported, collect the
//     untagged ones (leaving) and the unrecorded contacts (entering), then
//     report all leaving before any entering (_body_inout)
//   transform and velocities copied back (transform notices blocked)
//   the script's "_integrate_forces"
//   a monitor switch asked for by a handler meanwhile is applied last
#include "scene/2d/physics_body_2d.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "core/script_language.h"
#include "scene/main/scene_tree.h"
#include "scene/scene_string_names.h"

RigidBody2D::RigidBody2D() :
		PhysicsBody2D(Physics2DServer::BODY_MODE_RIGID) {
	// The server looks the callback up by this name, so the string must match the one
	// _bind_methods registers. From here on results reach the node through _direct_state_changed.
	Physics2DServer::get_singleton()->body_set_force_integration_callback(get_rid(), this, "_direct_state_changed", Variant());
}

RigidBody2D::~RigidBody2D() {
	if (contact_monitor)
		memdelete(contact_monitor);
}

/*************************************************************************/
/*  Settings                                                             */
/*************************************************************************/

void RigidBody2D::set_mode(Mode p_mode) {
	// The node keeps its own copy because _direct_state_changed reads it: in MODE_KINEMATIC the
	// server's transform is not copied back and the node's own one stands.
	mode = p_mode;
	Physics2DServer *ps = Physics2DServer::get_singleton();
	// Modes are translated by name, so the two enums need not share numbers. A new mode needs its
	// own case here; without one the node would report it while the body stayed in the old mode.
	switch (p_mode) {
		case MODE_RIGID: ps->body_set_mode(get_rid(), Physics2DServer::BODY_MODE_RIGID); break;
		case MODE_STATIC: ps->body_set_mode(get_rid(), Physics2DServer::BODY_MODE_STATIC); break;
		case MODE_CHARACTER: ps->body_set_mode(get_rid(), Physics2DServer::BODY_MODE_CHARACTER); break;
		case MODE_KINEMATIC: ps->body_set_mode(get_rid(), Physics2DServer::BODY_MODE_KINEMATIC); break;
	}
}

RigidBody2D::Mode RigidBody2D::get_mode() const {
	return mode;
}

// A refused value returns before the field is written, so node and body both keep the former mass.
// set_weight comes through here and gets the same checks.
void RigidBody2D::set_mass(real_t p_mass) {
	ERR_FAIL_COND(p_mass<=0);
	// NaN passes the test above; the server refuses it and an infinite
	// mass, which the node would keep apart from its body.
	ERR_FAIL_COND(Math::is_nan(p_mass) || Math::is_inf(p_mass));
	mass = p_mass;
	Physics2DServer::get_singleton()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_MASS, mass);
}

real_t RigidBody2D::get_mass() const {
	return mass;
}

// Weight is not stored; it is derived from the mass with a gravity of 9.8. A weight of 19.6 sets a
// mass of 2, and get_weight multiplies that back to 19.6. A weight of zero or less is refused by
// set_mass.
void RigidBody2D::set_weight(real_t p_weight) {
	set_mass(double(p_weight) / 9.8);
}

real_t RigidBody2D::get_weight() const {
	return double(mass) * 9.8;
}

void RigidBody2D::set_friction(real_t p_friction) {
	ERR_FAIL_COND(p_friction<0 || p_friction>1);
	ERR_FAIL_COND(Math::is_nan(p_friction)); // passes the range check; its product poisons every contact's impulse
	friction = p_friction;
	Physics2DServer::get_singleton()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_FRICTION, friction);
}

real_t RigidBody2D::get_friction() const {
	return friction;
}

void RigidBody2D::set_bounce(real_t p_bounce) {
	ERR_FAIL_COND(p_bounce<0 || p_bounce>1);
	ERR_FAIL_COND(Math::is_nan(p_bounce)); // passes the range check; so would the contacts' restitution
	bounce = p_bounce;
	Physics2DServer::get_singleton()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_BOUNCE, bounce);
}

real_t RigidBody2D::get_bounce() const {
	return bounce;
}

void RigidBody2D::set_gravity_scale(real_t p_gravity_scale) {
	gravity_scale = p_gravity_scale;
	Physics2DServer::get_singleton()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_GRAVITY_SCALE, gravity_scale);
}

real_t RigidBody2D::get_gravity_scale() const {
	return gravity_scale;
}

// -1 itself is accepted and only smaller values are refused, which agrees with the lower end of
// the range given to the editor in _bind_methods.
void RigidBody2D::set_linear_damp(real_t p_linear_damp) {
	ERR_FAIL_COND(p_linear_damp<-1);
	linear_damp = p_linear_damp;
	Physics2DServer::get_singleton()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_LINEAR_DAMP, linear_damp);
}

real_t RigidBody2D::get_linear_damp() const {
	return linear_damp;
}

void RigidBody2D::set_angular_damp(real_t p_angular_damp) {
	ERR_FAIL_COND(p_angular_damp<-1);
	angular_damp = p_angular_damp;
	Physics2DServer::get_singleton()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_ANGULAR_DAMP, angular_damp);
}

real_t RigidBody2D::get_angular_damp() const {
	return angular_damp;
}

void RigidBody2D::set_linear_velocity(const Vector2 &p_velocity) {
	linear_velocity = p_velocity;
	// state is set only while _direct_state_changed runs. That method reads the velocities back
	// from the state after the contact signals, so a velocity chosen by a signal handler has to be
	// written there; kept in the field alone, it would be overwritten by the readback.
	if (state)
		state->set_linear_velocity(linear_velocity);
	else
		Physics2DServer::get_singleton()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_LINEAR_VELOCITY, linear_velocity);
}

Vector2 RigidBody2D::get_linear_velocity() const {
	return linear_velocity;
}

void RigidBody2D::set_angular_velocity(real_t p_velocity) {
	angular_velocity = p_velocity;
	if (state)
		state->set_angular_velocity(angular_velocity);
	else
		Physics2DServer::get_singleton()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_ANGULAR_VELOCITY, angular_velocity);
}

real_t RigidBody2D::get_angular_velocity() const {
	return angular_velocity;
}

void RigidBody2D::set_use_custom_integrator(bool p_enable) {
	if (custom_integrator == p_enable)
		return;
	custom_integrator = p_enable;
	Physics2DServer::get_singleton()->body_set_omit_force_integration(get_rid(), p_enable);
}

bool RigidBody2D::is_using_custom_integrator() {
	return custom_integrator;
}

// The field holds what was last asked for only until the next state callback, which replaces it
// with the server's own answer. is_sleeping therefore tells the last known state and does not
// query the server.
void RigidBody2D::set_sleeping(bool p_sleeping) {
	sleeping = p_sleeping;
	Physics2DServer::get_singleton()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_SLEEPING, sleeping);
}

bool RigidBody2D::is_sleeping() const {
	return sleeping;
}

void RigidBody2D::set_can_sleep(bool p_active) {
	can_sleep = p_active;
	Physics2DServer::get_singleton()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_CAN_SLEEP, p_active);
}

bool RigidBody2D::is_able_to_sleep() const {
	return can_sleep;
}

// The contact monitor learns of contacts only from the list the server reports with the state, so
// this amount also bounds what body_enter and body_enter_shape can tell.
void RigidBody2D::set_max_contacts_reported(int p_amount) {
	max_contacts_reported = p_amount;
	Physics2DServer::get_singleton()->body_set_max_contacts_reported(get_rid(), p_amount);
}

int RigidBody2D::get_max_contacts_reported() const {
	return max_contacts_reported;
}

void RigidBody2D::set_continuous_collision_detection_mode(CCDMode p_mode) {
	ccd_mode = p_mode;
	// Unlike set_mode this casts the number straight across, so both CCDMode enums must give the
	// same value to the same mode.
	Physics2DServer::get_singleton()->body_set_continuous_collision_detection_mode(get_rid(), Physics2DServer::CCDMode(p_mode));
}

RigidBody2D::CCDMode RigidBody2D::get_continuous_collision_detection_mode() const {
	return ccd_mode;
}

// Replaces the part of the velocity that lies along p_axis and keeps the rest. With v = (3, 4) and
// p_axis = (10, 0), the unit axis is (1, 0) and the dot product 3, so v becomes (0, 4) and then
// (10, 4). A zero p_axis normalizes to zero and leaves v as it was.
void RigidBody2D::set_axis_velocity(const Vector2 &p_axis) {
	Vector2 v = state ? state->get_linear_velocity() : linear_velocity;
	Vector2 axis = p_axis.normalized();
	v -= axis * axis.dot(v);
	v += p_axis;
	if (state) {
		set_linear_velocity(v);
	} else {
		// The server is handed the axis and not v, because v was worked out from the node's copy,
		// which may be older than the body's velocity. The field takes v as an estimate until the
		// next callback brings the real value.
		Physics2DServer::get_singleton()->body_set_axis_velocity(get_rid(), p_axis);
		linear_velocity = v;
	}
}

void RigidBody2D::apply_impulse(const Vector2 &p_pos, const Vector2 &p_impulse) {
	Physics2DServer::get_singleton()->body_apply_impulse(get_rid(), p_pos, p_impulse);
}

void RigidBody2D::set_applied_force(const Vector2 &p_force) {
	Physics2DServer::get_singleton()->body_set_applied_force(get_rid(), p_force);
}

Vector2 RigidBody2D::get_applied_force() const {
	return Physics2DServer::get_singleton()->body_get_applied_force(get_rid());
}

bool RigidBody2D::test_motion(const Vector2 &p_motion, float p_margin, const Ref<Physics2DTestMotionResult> &p_result) {
	// Without a result object the caller gets only the yes or no. With one, the server writes
	// through the pointer into that object. The node's own transform is not touched either way.
	Physics2DServer::MotionResult *r = p_result.is_valid() ? p_result->get_result_ptr() : nullptr;
	return Physics2DServer::get_singleton()->body_test_motion(get_rid(), p_motion, p_margin, r);
}

/*************************************************************************/
/*  Contact monitor                                                      */
/*************************************************************************/

void RigidBody2D::set_contact_monitor(bool p_enabled) {
	if (updating_state) {
		// Handlers of the contact signals run inside the update, which
		// still walks the records: the switch waits for it to finish.
		monitor_change_pending = true;
		// Only the latest request is kept: asking for off and then on within one update ends with
		// the monitor on, and the records are then never dropped.
		monitor_wanted = p_enabled;
		return;
	}
	_apply_contact_monitor(p_enabled);
}

// Makes the real switch. Both callers come here with no switch pending, so the comparison below
// sees whether a monitor exists and not what was last asked for.
void RigidBody2D::_apply_contact_monitor(bool p_enabled) {
	if (p_enabled == is_contact_monitor_enabled())
		return;
	if (!p_enabled) {
		// Undoes the connections _body_inout made, one pair for each recorded body. Left in place,
		// they would still call the tree handlers, which need a monitor. No exit signals are sent
		// for the bodies dropped this way.
		for (Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.front(); E; E = E->next()) {
			Node *node = Object::cast_to<Node>(ObjectDB::get_instance(E->key()));
			if (node) {
				node->disconnect(SceneStringNames::get_singleton()->enter_tree, this, "_body_enter_tree");
				node->disconnect(SceneStringNames::get_singleton()->exit_tree, this, "_body_exit_tree");
			}
		}
		memdelete(contact_monitor);
		contact_monitor = nullptr;
	} else {
		// The new monitor starts with no records, so bodies that already touch this one count as
		// entering at the next state callback.
		contact_monitor = memnew(ContactMonitor);
	}
}

bool RigidBody2D::is_contact_monitor_enabled() const {
	// A switch asked for inside the update already answers as asked.
	if (monitor_change_pending)
		return monitor_wanted;
	return contact_monitor != nullptr;
}

// Runs when a recorded body enters the tree; the id was bound at connect time. A body that touches
// while outside the tree has its pairs recorded silently, so this reports body_enter and then one
// body_enter_shape for each pair, without waiting for a new contact.
void RigidBody2D::_body_enter_tree(ObjectID p_id) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	ERR_FAIL_COND(!node);
	ERR_FAIL_COND(!contact_monitor);
	Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.find(p_id);
	ERR_FAIL_COND(!E);
	// This handler and _body_exit_tree must alternate for a record. A second entry without an exit
	// between would report the same body as entering twice.
	ERR_FAIL_COND(E->get().in_scene);

	E->get().in_scene = true;
	emit_signal(SceneStringNames::get_singleton()->body_enter, node);
	// A handler may have dropped the record; walk a copy of the pairs.
	VSet<ShapePair> pairs = E->get().shapes;
	for (int i = 0; i < pairs.size(); i++)
		emit_signal(SceneStringNames::get_singleton()->body_enter_shape, p_id, node, pairs[i].body_shape, pairs[i].local_shape);
}

void RigidBody2D::_body_exit_tree(ObjectID p_id) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	ERR_FAIL_COND(!node);
	ERR_FAIL_COND(!contact_monitor);
	Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.find(p_id);
	ERR_FAIL_COND(!E);
	ERR_FAIL_COND(!E->get().in_scene);

	// The record and its pairs stay although the body is reported as gone. With in_scene false,
	// _body_inout goes on updating the pairs but sends nothing, so a contact that ends later is
	// not reported a second time.
	E->get().in_scene = false;
	emit_signal(SceneStringNames::get_singleton()->body_exit, node);
	VSet<ShapePair> pairs = E->get().shapes;
	for (int i = 0; i < pairs.size(); i++)
		emit_signal(SceneStringNames::get_singleton()->body_exit_shape, p_id, node, pairs[i].body_shape, pairs[i].local_shape);
}

void RigidBody2D::_body_inout(int p_status, ObjectID p_instance, int p_body_shape, int p_local_shape) {
	// The callers pass 1 for an entering pair and 0 for a leaving one. p_body_shape is the other
	// body's shape index and p_local_shape is this body's; ShapePair takes them in that same
	// order, and swapping them would break the lookups.
	bool body_in = p_status == 1;
	ObjectID objid = p_instance;

	Object *obj = ObjectDB::get_instance(objid);
	Node *node = Object::cast_to<Node>(obj);

	Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.find(objid);

	ERR_FAIL_COND(!body_in && !E);

	if (body_in) {
		if (!E) {
			E = contact_monitor->body_map.insert(objid, BodyState());
			// Decided before the connections are made, so the tree handlers find a record that
			// already tells which side of the tree the body is on.
			E->get().in_scene = node && node->is_inside_tree();
			if (node) {
				// The id is bound because the handlers find the record by it. Connecting happens
				// once per record and not per pair: a body touching with three shape pairs has one
				// connection to each signal, and they are undone only when its last pair leaves.
				node->connect(SceneStringNames::get_singleton()->enter_tree, this, "_body_enter_tree", make_binds(objid));
				node->connect(SceneStringNames::get_singleton()->exit_tree, this, "_body_exit_tree", make_binds(objid));
				if (E->get().in_scene)
					emit_signal(SceneStringNames::get_singleton()->body_enter, node);
			}
		}
		// A handler above may have ended the record (a body freed or moved
		// out of the tree by it): look it up again before using it.
		E = contact_monitor->body_map.find(objid);
		if (!E)
			return;
		if (node) {
			// Each contact of the step comes here, and one shape pair may
			// touch at several points: only its first one is news.
			const ShapePair pair(p_body_shape, p_local_shape);
			if (E->get().shapes.has(pair))
				return;
			E->get().shapes.insert(pair);
		}
		// in_scene is read afresh since a body_enter handler may have taken the body out of the
		// tree. _body_exit_tree has then cleared the flag and sent body_exit, so the shape signal
		// is held back; the pair is recorded all the same and is reported if the body enters the
		// tree again.
		if (E->get().in_scene)
			emit_signal(SceneStringNames::get_singleton()->body_enter_shape, objid, node, p_body_shape, p_local_shape);
	} else {
		if (node)
			E->get().shapes.erase(ShapePair(p_body_shape, p_local_shape));
		// Copied out because the record may be erased below, while the shape signal at the end
		// still needs the answer.
		bool in_scene = E->get().in_scene;
		if (E->get().shapes.empty()) {
			if (node) {
				// Disconnected before body_exit is sent. If a handler of that signal takes the
				// body out of the tree, _body_exit_tree no longer runs and body_exit is not sent
				// twice.
				node->disconnect(SceneStringNames::get_singleton()->enter_tree, this, "_body_enter_tree");
				node->disconnect(SceneStringNames::get_singleton()->exit_tree, this, "_body_exit_tree");
			}
			if (node && in_scene)
				emit_signal(SceneStringNames::get_singleton()->body_exit, obj);
			// Erased between the two signals: a body_exit handler still finds the body in
			// get_colliding_bodies, while a body_exit_shape handler for the last pair does not.
			contact_monitor->body_map.erase(objid);
		}
		if (node && in_scene)
			emit_signal(SceneStringNames::get_singleton()->body_exit_shape, objid, obj, p_body_shape, p_local_shape);
	}
}

/*************************************************************************/
/*  State callback                                                       */
/*************************************************************************/

void RigidBody2D::_direct_state_changed(Object *p_state) {
	Physics2DDirectBodyState *body_state = Object::cast_to<Physics2DDirectBodyState>(p_state);
	// Scripts can call this too: only the server's body state is taken,
	// and a call from inside the update's own handlers is refused.
	ERR_FAIL_COND(!body_state);
	// A nested run would resize the scratch lists the outer run is walking and would clear state
	// before the outer run had finished with it.
	ERR_FAIL_COND(updating_state);

	// From here until it is cleared below, the velocity setters and set_axis_velocity work on this
	// state and not through the server.
	state = body_state;
	updating_state = true;

	// Compares the recorded pairs with this step's contacts. Say body A is recorded with pairs
	// (0,0) and (1,0), and the contacts are (1,0), (1,0) and (2,0). Both (1,0) contacts tag the
	// same record, (2,0) goes to the add list, and (0,0) stays untagged and goes to the remove
	// list.
	if (contact_monitor) {
		int rc = 0;
		for (Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.front(); E; E = E->next()) {
			for (int i = 0; i < E->get().shapes.size(); i++) {
				E->get().shapes[i].tagged = false;
				rc++;
			}
		}

		int contact_count = state->get_contact_count();
		// Both lists are sized for the worst case: every recorded pair leaving and every contact
		// new. toremove and toadd count the slots filled in this step, so the loops must stop at
		// them and not at the list size.
		scratch_remove.resize(rc);
		scratch_add.resize(MAX(contact_count, 0));
		int toadd = 0;
		int toremove = 0;

		for (int i = 0; i < contact_count; i++) {
			ObjectID obj = state->get_contact_collider_id(i);
			int local_shape = state->get_contact_local_shape(i);
			int shape = state->get_contact_collider_shape(i);

			// A known body with an unknown shape pair falls through to the add list too, so a body
			// already touching can still gain shape pairs.
			Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.find(obj);
			if (E) {
				int idx = E->get().shapes.find(ShapePair(shape, local_shape));
				if (idx != -1) {
					E->get().shapes[idx].tagged = true;
					continue;
				}
			}
			scratch_add[toadd].id = obj;
			scratch_add[toadd].shape = shape;
			scratch_add[toadd].local_shape = local_shape;
			toadd++;
		}

		// Leaving pairs are gathered first and reported afterwards, because _body_inout erases
		// pairs and whole records, which would disturb this walk over the same containers.
		for (Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.front(); E; E = E->next()) {
			for (int i = 0; i < E->get().shapes.size(); i++) {
				if (!E->get().shapes[i].tagged) {
					scratch_remove[toremove].body_id = E->key();
					scratch_remove[toremove].pair = E->get().shapes[i];
					toremove++;
				}
			}
		}

		// The handlers of these signals may ask to switch the monitor off;
		// that waits (set_contact_monitor), so the records stay.
		for (int i = 0; i < toremove; i++)
			_body_inout(0, scratch_remove[i].body_id, scratch_remove[i].pair.body_shape, scratch_remove[i].pair.local_shape);
		// Since leaving comes first, a body whose only pair changes from (0,0) to (1,0) in one
		// step loses its record and gets a new one: its handlers see body_exit and then
		// body_enter.
		for (int i = 0; i < toadd; i++)
			_body_inout(1, scratch_add[i].id, scratch_add[i].shape, scratch_add[i].local_shape);
	}

	set_block_transform_notify(true);
	// A kinematic body is placed by its node, so the server's transform must not replace the
	// node's. The velocities and the sleep flag are copied in every mode.
	if (mode != MODE_KINEMATIC)
		set_global_transform(state->get_transform());
	linear_velocity = state->get_linear_velocity();
	angular_velocity = state->get_angular_velocity();
	sleeping = state->is_sleeping();
	// Called after the copies, so the script finds this step's values in the node's getters.
	// Transform notices stay blocked until it returns.
	if (get_script_instance())
		get_script_instance()->call("_integrate_forces", state);
	set_block_transform_notify(false);

	state = nullptr;
	updating_state = false;
	if (monitor_change_pending) {
		// Cleared before the switch is made. While it is set, is_contact_monitor_enabled answers
		// with monitor_wanted, so _apply_contact_monitor would see no difference and return
		// without doing anything.
		monitor_change_pending = false;
		_apply_contact_monitor(monitor_wanted);
	}
}

// Lists the recorded bodies whether or not they are inside the tree. While a switch to off is
// pending, the records still exist and this still answers.
Array RigidBody2D::get_colliding_bodies() const {
	ERR_FAIL_COND_V(!contact_monitor, Array());
	Array ret;
	ret.resize(contact_monitor->body_map.size());
	int idx = 0;
	for (const Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->key());
		if (!obj) {
			// The array starts with one slot for each record and loses one for each object that no
			// longer exists. With three records and one object gone, it shrinks to 2 and idx ends
			// at 2, so no empty slot is left over.
			ret.resize(ret.size() - 1);
			continue;
		}
		ret[idx++] = obj;
	}
	return ret;
}

void RigidBody2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_mode", &RigidBody2D::set_mode);
	ObjectTypeDB::bind_method("get_mode", &RigidBody2D::get_mode);
	ObjectTypeDB::bind_method("set_mass", &RigidBody2D::set_mass);
	ObjectTypeDB::bind_method("get_mass", &RigidBody2D::get_mass);
	ObjectTypeDB::bind_method("set_weight", &RigidBody2D::set_weight);
	ObjectTypeDB::bind_method("get_weight", &RigidBody2D::get_weight);
	ObjectTypeDB::bind_method("set_friction", &RigidBody2D::set_friction);
	ObjectTypeDB::bind_method("get_friction", &RigidBody2D::get_friction);
	ObjectTypeDB::bind_method("set_bounce", &RigidBody2D::set_bounce);
	ObjectTypeDB::bind_method("get_bounce", &RigidBody2D::get_bounce);
	ObjectTypeDB::bind_method("set_gravity_scale", &RigidBody2D::set_gravity_scale);
	ObjectTypeDB::bind_method("get_gravity_scale", &RigidBody2D::get_gravity_scale);
	ObjectTypeDB::bind_method("set_linear_damp", &RigidBody2D::set_linear_damp);
	ObjectTypeDB::bind_method("get_linear_damp", &RigidBody2D::get_linear_damp);
	ObjectTypeDB::bind_method("set_angular_damp", &RigidBody2D::set_angular_damp);
	ObjectTypeDB::bind_method("get_angular_damp", &RigidBody2D::get_angular_damp);
	ObjectTypeDB::bind_method("set_linear_velocity", &RigidBody2D::set_linear_velocity);
	ObjectTypeDB::bind_method("get_linear_velocity", &RigidBody2D::get_linear_velocity);
	ObjectTypeDB::bind_method("set_angular_velocity", &RigidBody2D::set_angular_velocity);
	ObjectTypeDB::bind_method("get_angular_velocity", &RigidBody2D::get_angular_velocity);
	ObjectTypeDB::bind_method("set_max_contacts_reported", &RigidBody2D::set_max_contacts_reported);
	ObjectTypeDB::bind_method("get_max_contacts_reported", &RigidBody2D::get_max_contacts_reported);
	ObjectTypeDB::bind_method("set_use_custom_integrator", &RigidBody2D::set_use_custom_integrator);
	ObjectTypeDB::bind_method("is_using_custom_integrator", &RigidBody2D::is_using_custom_integrator);
	ObjectTypeDB::bind_method("set_contact_monitor", &RigidBody2D::set_contact_monitor);
	ObjectTypeDB::bind_method("is_contact_monitor_enabled", &RigidBody2D::is_contact_monitor_enabled);
	ObjectTypeDB::bind_method("set_continuous_collision_detection_mode", &RigidBody2D::set_continuous_collision_detection_mode);
	ObjectTypeDB::bind_method("get_continuous_collision_detection_mode", &RigidBody2D::get_continuous_collision_detection_mode);
	ObjectTypeDB::bind_method("set_axis_velocity", &RigidBody2D::set_axis_velocity);
	ObjectTypeDB::bind_method("apply_impulse", &RigidBody2D::apply_impulse);
	ObjectTypeDB::bind_method("set_applied_force", &RigidBody2D::set_applied_force);
	ObjectTypeDB::bind_method("get_applied_force", &RigidBody2D::get_applied_force);
	ObjectTypeDB::bind_method("set_sleeping", &RigidBody2D::set_sleeping);
	ObjectTypeDB::bind_method("is_sleeping", &RigidBody2D::is_sleeping);
	ObjectTypeDB::bind_method("set_can_sleep", &RigidBody2D::set_can_sleep);
	ObjectTypeDB::bind_method("is_able_to_sleep", &RigidBody2D::is_able_to_sleep);
	// The two defaults belong to the last parameters, the margin and the result. Left out by a
	// script, the result is an empty reference and test_motion passes a null pointer on.
	ObjectTypeDB::bind_method("test_motion", &RigidBody2D::test_motion, Variant(0.08), Variant());
	// This method and the two tree handlers are called by name, from the server callback and from
	// signal connections, so they must be registered although they are not meant for scripts.
	ObjectTypeDB::bind_method("_direct_state_changed", &RigidBody2D::_direct_state_changed);
	ObjectTypeDB::bind_method("_body_enter_tree", &RigidBody2D::_body_enter_tree);
	ObjectTypeDB::bind_method("_body_exit_tree", &RigidBody2D::_body_exit_tree);
	ObjectTypeDB::bind_method("get_colliding_bodies", &RigidBody2D::get_colliding_bodies);

	const StringName type = get_type_static();
	// The hint names are matched to values by position, so their order must follow the numbers of
	// the Mode enum. The same holds for continuous_cd and CCDMode.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Rigid,Static,Character,Kinematic"), "set_mode", "get_mode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "mass", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01"), "set_mass", "get_mass");
	// Shown in the editor but not saved, since it is only another view of the mass; stored as
	// well, the two could disagree on loading.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "weight", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01", PROPERTY_USAGE_EDITOR), "set_weight", "get_weight");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_friction", "get_friction");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_bounce", "get_bounce");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "gravity_scale", PROPERTY_HINT_RANGE, "-128,128,0.01"), "set_gravity_scale", "get_gravity_scale");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "custom_integrator"), "set_use_custom_integrator", "is_using_custom_integrator");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "continuous_cd", PROPERTY_HINT_ENUM, "Disabled,Cast Ray,Cast Shape"), "set_continuous_collision_detection_mode", "get_continuous_collision_detection_mode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "contacts_reported"), "set_max_contacts_reported", "get_max_contacts_reported");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "contact_monitor"), "set_contact_monitor", "is_contact_monitor_enabled");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "sleeping"), "set_sleeping", "is_sleeping");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "can_sleep"), "set_can_sleep", "is_able_to_sleep");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "velocity/linear"), "set_linear_velocity", "get_linear_velocity");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "velocity/angular"), "set_angular_velocity", "get_angular_velocity");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "damp_override/linear", PROPERTY_HINT_RANGE, "-1,128,0.01"), "set_linear_damp", "get_linear_damp");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "damp_override/angular", PROPERTY_HINT_RANGE, "-1,128,0.01"), "set_angular_damp", "get_angular_damp");

	// The arguments are listed in the order the emit_signal calls pass them: id, node, the other
	// body's shape, own shape.
	ObjectTypeDB::add_signal(type, MethodInfo("body_enter_shape", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "local_shape")));
	ObjectTypeDB::add_signal(type, MethodInfo("body_exit_shape", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "local_shape")));
	ObjectTypeDB::add_signal(type, MethodInfo("body_enter", PropertyInfo(Variant::OBJECT, "body")));
	ObjectTypeDB::add_signal(type, MethodInfo("body_exit", PropertyInfo(Variant::OBJECT, "body")));

	ObjectTypeDB::bind_integer_constant(type, "MODE_STATIC", MODE_STATIC);
	ObjectTypeDB::bind_integer_constant(type, "MODE_KINEMATIC", MODE_KINEMATIC);
	ObjectTypeDB::bind_integer_constant(type, "MODE_RIGID", MODE_RIGID);
	ObjectTypeDB::bind_integer_constant(type, "MODE_CHARACTER", MODE_CHARACTER);
	ObjectTypeDB::bind_integer_constant(type, "CCD_MODE_DISABLED", CCD_MODE_DISABLED);
	ObjectTypeDB::bind_integer_constant(type, "CCD_MODE_CAST_RAY", CCD_MODE_CAST_RAY);
	ObjectTypeDB::bind_integer_constant(type, "CCD_MODE_CAST_SHAPE", CCD_MODE_CAST_SHAPE);
}
