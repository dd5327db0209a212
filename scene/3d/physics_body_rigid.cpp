/*************************************************************************/
/*  physics_body_rigid.cpp                                               */
/*************************************************************************/
// RigidBody: settings pushed to the server, the state read back in the
// force-integration callback, and the contact monitor.
//
// The callback (_direct_state_changed), once per step the server integrated
// the body:
//   contact monitor: tag the recorded pairs still reported, collect the
//     untagged ones (leaving) and the unrecorded contacts (entering), then
//     report all leaving before any entering (_body_inout)
//   transform and velocities copied back (transform notices blocked)
//   the script's "_integrate_forces"
// A monitor switch asked for by a signal handler while the records are being
// walked (the contact update, a recorded body entering or leaving the tree)
// is applied when that walk ends.
#include "scene/3d/physics_body.h"

#include "core/math/math_finite.h"
#include "core/object_type_db.h"
#include "core/script_language.h"
#include "scene/main/scene_tree.h"
#include "scene/scene_string_names.h"

// The server refuses NaN and infinities; the node refuses them as well, so
// what it reports is what the server holds.
// The reports quote this name; the test is the shared one.
template <typename T>
static bool _rigid_finite(const T &p_value) {
	// Callers pass both single numbers (set_mass) and whole vectors (the velocity setters), hence
	// the template; one NaN or infinite component refuses the whole vector.
	return is_finite(p_value);
}

RigidBody::RigidBody() :
		PhysicsBody(PhysicsServer::BODY_MODE_RIGID) {
	// The callback is registered by name, so "_direct_state_changed" must stay bound in
	// _bind_methods under this spelling, and renaming the method means changing both places.
	PhysicsServer::get_singleton()->body_set_force_integration_callback(get_rid(), this, "_direct_state_changed", Variant());
}

RigidBody::~RigidBody() {
	if (contact_monitor)
		memdelete(contact_monitor);
}

/*************************************************************************/
/*  Settings                                                             */
/*************************************************************************/

void RigidBody::set_mode(Mode p_mode) {
	// The modes are mapped one by one and there is no default case: a number outside the four is
	// remembered and returned by get_mode, while the server body stays in the mode it had before.
	mode = p_mode;
	PhysicsServer *ps = PhysicsServer::get_singleton();
	switch (p_mode) {
		case MODE_RIGID: ps->body_set_mode(get_rid(), PhysicsServer::BODY_MODE_RIGID); break;
		case MODE_STATIC: ps->body_set_mode(get_rid(), PhysicsServer::BODY_MODE_STATIC); break;
		case MODE_CHARACTER: ps->body_set_mode(get_rid(), PhysicsServer::BODY_MODE_CHARACTER); break;
		case MODE_KINEMATIC: ps->body_set_mode(get_rid(), PhysicsServer::BODY_MODE_KINEMATIC); break;
	}
}

RigidBody::Mode RigidBody::get_mode() const {
	return mode;
}

void RigidBody::set_mass(real_t p_mass) {
	// This test alone lets NaN through, because every comparison with NaN is false; the finite
	// test below catches it, and positive infinity as well. A refused value leaves both the copy
	// and the server as they were.
	ERR_FAIL_COND(p_mass<=0);
	ERR_FAIL_COND(!_rigid_finite(p_mass));
	mass = p_mass;
	PhysicsServer::get_singleton()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_MASS, mass);
}

real_t RigidBody::get_mass() const {
	return mass;
}

// Only the mass is kept. A weight of 19.6 becomes a mass of 2, and get_weight turns that back into
// 19.6. Zero, negative and non-finite weights are refused by set_mass, so its rules apply here
// unchanged.
void RigidBody::set_weight(real_t p_weight) {
	set_mass(double(p_weight) / 9.8);
}

real_t RigidBody::get_weight() const {
	return double(mass) * 9.8;
}

float RigidBody::get_inverse_mass() const {
	// The mass starts at 1 and set_mass accepts only values above 0, so this never divides by
	// zero.
	return 1.0f / mass;
}

void RigidBody::set_friction(real_t p_friction) {
	ERR_FAIL_COND(p_friction<0 || p_friction>1);
	// Infinities already fail the range test above, but NaN is neither below 0 nor above 1 and
	// needs a test of its own.
	ERR_FAIL_COND(Math::is_nan(p_friction));
	friction = p_friction;
	PhysicsServer::get_singleton()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_FRICTION, friction);
}

real_t RigidBody::get_friction() const {
	return friction;
}

void RigidBody::set_bounce(real_t p_bounce) {
	ERR_FAIL_COND(p_bounce<0 || p_bounce>1);
	ERR_FAIL_COND(Math::is_nan(p_bounce));
	bounce = p_bounce;
	PhysicsServer::get_singleton()->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_BOUNCE, bounce);
}

real_t RigidBody::get_bounce() const {
	return bounce;
}

// The copy is updated at once, so the getter answers with the new value before the next step.
// During the callback the value must go into the state: _direct_state_changed reads the velocities
// back from there after the contact signals, so a velocity set by a contact handler survives that
// read.
void RigidBody::set_linear_velocity(const Vector3 &p_velocity) {
	ERR_FAIL_COND(!_rigid_finite(p_velocity));
	linear_velocity = p_velocity;
	if (state)
		state->set_linear_velocity(linear_velocity);
	else
		PhysicsServer::get_singleton()->body_set_state(get_rid(), PhysicsServer::BODY_STATE_LINEAR_VELOCITY, linear_velocity);
}

Vector3 RigidBody::get_linear_velocity() const {
	return linear_velocity;
}

void RigidBody::set_angular_velocity(const Vector3 &p_velocity) {
	ERR_FAIL_COND(!_rigid_finite(p_velocity));
	angular_velocity = p_velocity;
	if (state)
		state->set_angular_velocity(angular_velocity);
	else
		PhysicsServer::get_singleton()->body_set_state(get_rid(), PhysicsServer::BODY_STATE_ANGULAR_VELOCITY, angular_velocity);
}

Vector3 RigidBody::get_angular_velocity() const {
	return angular_velocity;
}

void RigidBody::set_use_custom_integrator(bool p_enable) {
	// The server is told only about real changes; the node's flag starts as false.
	if (custom_integrator == p_enable)
		return;
	custom_integrator = p_enable;
	PhysicsServer::get_singleton()->body_set_omit_force_integration(get_rid(), p_enable);
}

bool RigidBody::is_using_custom_integrator() {
	return custom_integrator;
}

void RigidBody::set_sleeping(bool p_sleeping) {
	// This is a request as much as a setting: the next state callback overwrites the copy with
	// what the server's state says.
	sleeping = p_sleeping;
	PhysicsServer::get_singleton()->body_set_state(get_rid(), PhysicsServer::BODY_STATE_SLEEPING, sleeping);
}

bool RigidBody::is_sleeping() const {
	return sleeping;
}

void RigidBody::set_can_sleep(bool p_active) {
	can_sleep = p_active;
	PhysicsServer::get_singleton()->body_set_state(get_rid(), PhysicsServer::BODY_STATE_CAN_SLEEP, p_active);
}

bool RigidBody::is_able_to_sleep() const {
	return can_sleep;
}

// The monitor learns of contacts only through those the state reports to _update_contacts, so this
// limit decides what it can see. The node's own value starts at 0.
void RigidBody::set_max_contacts_reported(int p_amount) {
	max_contacts_reported = p_amount;
	PhysicsServer::get_singleton()->body_set_max_contacts_reported(get_rid(), p_amount);
}

int RigidBody::get_max_contacts_reported() const {
	return max_contacts_reported;
}

void RigidBody::set_use_continuous_collision_detection(bool p_enable) {
	ccd = p_enable;
	PhysicsServer::get_singleton()->body_set_enable_continuous_collision_detection(get_rid(), p_enable);
}

bool RigidBody::is_using_continuous_collision_detection() const {
	return ccd;
}

void RigidBody::set_axis_lock(AxisLock p_lock) {
	// Scripts hand the lock over as a plain number, so the range is checked before it is stored
	// and cast. The cast relies on both enums having the same values in the same order.
	ERR_FAIL_COND(p_lock < AXIS_LOCK_DISABLED || p_lock > AXIS_LOCK_Z);
	axis_lock = p_lock;
	PhysicsServer::get_singleton()->body_set_axis_lock(get_rid(), PhysicsServer::BodyAxisLock(axis_lock));
}

RigidBody::AxisLock RigidBody::get_axis_lock() const {
	return axis_lock;
}

void RigidBody::set_axis_velocity(const Vector3 &p_axis) {
	// During the callback the member may still hold the previous step's velocity, since contact
	// handlers run before the copy back; the state has the current one.
	Vector3 v = state ? state->get_linear_velocity() : linear_velocity;
	const Vector3 axis = p_axis.normalized();
	// Takes out the part of v along the axis, then puts p_axis in its place. With v = (3, 5, 0)
	// and p_axis = (0, 2, 0) the axis is (0, 1, 0) and the dot product 5, which leaves (3, 0, 0)
	// and then gives (3, 2, 0).
	v -= axis * axis.dot(v);
	v += p_axis;
	if (state) {
		set_linear_velocity(v);
	} else {
		// Outside the callback the server makes the same replacement on its own velocity, so it
		// gets p_axis and not v; the copy is set by hand to keep the getter in step.
		PhysicsServer::get_singleton()->body_set_axis_velocity(get_rid(), p_axis);
		linear_velocity = v;
	}
}

// The velocity copies are not touched here, so the getters show the effect of an impulse only
// after the next state callback has read the velocities back.
void RigidBody::apply_impulse(const Vector3 &p_pos, const Vector3 &p_impulse) {
	PhysicsServer::get_singleton()->body_apply_impulse(get_rid(), p_pos, p_impulse);
}

/*************************************************************************/
/*  Contact monitor                                                      */
/*************************************************************************/

void RigidBody::set_contact_monitor(bool p_enabled) {
	if (monitor_walks > 0) {
		// A walk over the records is on the stack: deleting them now would
		// pull them from under it, so the switch waits for its end.
		monitor_change_pending = true;
		// The last request of a walk wins. Off followed by on leaves true here, and
		// _apply_contact_monitor then finds the monitor still present and does nothing, so the
		// records survive.
		monitor_wanted = p_enabled;
		return;
	}
	_apply_contact_monitor(p_enabled);
}

// Must not run while a walk is on the stack; set_contact_monitor and _end_monitor_walk see to
// that. Switching off drops the records without sending any exit signals.
void RigidBody::_apply_contact_monitor(bool p_enabled) {
	if (p_enabled == (contact_monitor != nullptr))
		return;
	if (!p_enabled) {
		for (Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.front(); E; E = E->next()) {
			// A recorded body may have been freed since, so it is looked up by ID. Those still
			// alive must be disconnected, or their tree signals would keep calling handlers that
			// find no monitor and report an error.
			Node *node = Object::cast_to<Node>(ObjectDB::get_instance(E->key()));
			if (node) {
				node->disconnect(SceneStringNames::get_singleton()->enter_tree, this, "_body_enter_tree");
				node->disconnect(SceneStringNames::get_singleton()->exit_tree, this, "_body_exit_tree");
			}
		}
		memdelete(contact_monitor);
		contact_monitor = nullptr;
	} else {
		// The records start empty, so contacts that already exist are reported as entering at the
		// next update.
		contact_monitor = memnew(ContactMonitor);
	}
}

void RigidBody::_begin_monitor_walk() {
	// A counter and not a flag, because walks nest: a handler called from the contact update may
	// take a recorded body out of the tree, which starts a second walk in _body_exit_tree.
	monitor_walks++;
}

void RigidBody::_end_monitor_walk() {
	monitor_walks--;
	// Only the outermost walk may apply the switch; an inner one ending would otherwise delete the
	// records its caller still uses.
	if (monitor_walks == 0 && monitor_change_pending) {
		monitor_change_pending = false;
		_apply_contact_monitor(monitor_wanted);
	}
}

bool RigidBody::is_contact_monitor_enabled() const {
	// A switch asked for during a walk already answers as asked.
	if (monitor_change_pending)
		return monitor_wanted;
	return contact_monitor != nullptr;
}

// Connected to the enter_tree signal of each recorded body, with the body's ID bound as the
// argument. It reports a body that was touched while outside the tree, or that came back, as if
// its contacts had just begun: body_enter first, then one body_enter_shape per recorded pair.
void RigidBody::_body_enter_tree(ObjectID p_id) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	ERR_FAIL_COND(!node);
	ERR_FAIL_COND(!contact_monitor);
	Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.find(p_id);
	ERR_FAIL_COND(!E);
	ERR_FAIL_COND(E->get().in_tree);

	E->get().in_tree = true;
	// A handler may end the record: walk a copy of the pairs.
	const VSet<ShapePair> pairs = E->get().shapes;
	_begin_monitor_walk();
	emit_signal(SceneStringNames::get_singleton()->body_enter, node);
	for (int i = 0; i < pairs.size(); i++)
		emit_signal(SceneStringNames::get_singleton()->body_enter_shape, p_id, node, pairs[i].body_shape, pairs[i].local_shape);
	_end_monitor_walk();
}

void RigidBody::_body_exit_tree(ObjectID p_id) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	ERR_FAIL_COND(!node);
	ERR_FAIL_COND(!contact_monitor);
	Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.find(p_id);
	ERR_FAIL_COND(!E);
	ERR_FAIL_COND(!E->get().in_tree);

	// The record and its pairs stay; only the flag changes. When the next update drops those
	// pairs, _body_inout sees the flag and stays silent, so the exits sent here are not sent
	// twice. The flag is set before the signals, so handlers already find the new state.
	E->get().in_tree = false;
	const VSet<ShapePair> pairs = E->get().shapes;
	_begin_monitor_walk();
	emit_signal(SceneStringNames::get_singleton()->body_exit, node);
	for (int i = 0; i < pairs.size(); i++)
		emit_signal(SceneStringNames::get_singleton()->body_exit_shape, p_id, node, pairs[i].body_shape, pairs[i].local_shape);
	_end_monitor_walk();
}

// Applies one change to the records and sends its signals. A status of 1 is a pair entering,
// anything else one leaving. It uses contact_monitor unchecked, so it must be called inside a
// walk, as _update_contacts does.
void RigidBody::_body_inout(int p_status, ObjectID p_instance, int p_body_shape, int p_local_shape) {
	const bool body_in = p_status == 1;
	const ObjectID objid = p_instance;

	Object *obj = ObjectDB::get_instance(objid);
	Node *node = Object::cast_to<Node>(obj);

	Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.find(objid);

	ERR_FAIL_COND(!body_in && !E);

	if (body_in) {
		if (!E) {
			E = contact_monitor->body_map.insert(objid, BodyState());
			// A body outside the tree is recorded without signals; _body_enter_tree reports it
			// once it enters. The record has to exist before body_enter goes out, since a handler
			// may move the body and so trigger the tree handlers, which look the record up.
			E->get().in_tree = node && node->is_inside_tree();
			if (node) {
				node->connect(SceneStringNames::get_singleton()->enter_tree, this, "_body_enter_tree", make_binds(objid));
				node->connect(SceneStringNames::get_singleton()->exit_tree, this, "_body_exit_tree", make_binds(objid));
				if (E->get().in_tree)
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
			// The look-up ignores the tag, because ShapePair compares only its two shape indices.
			if (E->get().shapes.has(pair))
				return;
			E->get().shapes.insert(pair);
		}
		if (E->get().in_tree)
			emit_signal(SceneStringNames::get_singleton()->body_enter_shape, objid, node, p_body_shape, p_local_shape);
	} else {
		if (node)
			E->get().shapes.erase(ShapePair(p_body_shape, p_local_shape));
		// Read now because the record may be erased below, while the last signal still needs the
		// answer.
		const bool in_tree = E->get().in_tree;
		// The last pair is gone, so the body itself has left. Its body_exit comes before the
		// body_exit_shape of that pair; a body with pairs remaining sends only the latter.
		if (E->get().shapes.empty()) {
			if (node) {
				node->disconnect(SceneStringNames::get_singleton()->enter_tree, this, "_body_enter_tree");
				node->disconnect(SceneStringNames::get_singleton()->exit_tree, this, "_body_exit_tree");
			}
			if (node && in_tree)
				emit_signal(SceneStringNames::get_singleton()->body_exit, obj);
			// By key: the handler may have moved things around the map, but
			// it cannot delete the monitor while this walk runs.
			contact_monitor->body_map.erase(objid);
		}
		if (node && in_tree)
			emit_signal(SceneStringNames::get_singleton()->body_exit_shape, objid, obj, p_body_shape, p_local_shape);
	}
}

// Compares the records with the contacts of this step in three passes: clear the tags, tag what is
// still reported, collect what stayed untagged. With pairs (0,0) and (0,1) recorded and (0,1) and
// (1,0) reported for the same body, (0,0) leaves, (1,0) enters and (0,1) causes no signal.
void RigidBody::_update_contacts() {
	int rc = 0;
	for (Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.front(); E; E = E->next()) {
		for (int i = 0; i < E->get().shapes.size(); i++) {
			// Changing the tag in place is allowed because the set's order does not depend on it.
			// The count gives the worst case for the removals, every recorded pair leaving.
			E->get().shapes[i].tagged = false;
			rc++;
		}
	}

	const int contact_count = state->get_contact_count();
	// Both lists are sized for the worst case, so the used part is given by toremove and toadd,
	// not by their sizes. Sharing them between updates works because _direct_state_changed refuses
	// nested calls while state is set.
	scratch_remove.resize(rc);
	scratch_add.resize(MAX(contact_count, 0));
	int toadd = 0;
	int toremove = 0;

	for (int i = 0; i < contact_count; i++) {
		const ObjectID obj = state->get_contact_collider_id(i);
		const int local_shape = state->get_contact_local_shape(i);
		const int shape = state->get_contact_collider_shape(i);

		Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.find(obj);
		if (E) {
			// Order matters: the collider's shape comes first and this body's own second, as in
			// the ShapePair constructor.
			const int idx = E->get().shapes.find(ShapePair(shape, local_shape));
			if (idx != -1) {
				E->get().shapes[idx].tagged = true;
				continue;
			}
		}
		// Two contact points of one new pair both land in this list, since nothing is recorded
		// until later; _body_inout drops the second.
		scratch_add[toadd].id = obj;
		scratch_add[toadd].shape = shape;
		scratch_add[toadd].local_shape = local_shape;
		toadd++;
	}

	// The leaving pairs are copied out before anything is reported, since _body_inout erases from
	// these very sets and from the map.
	for (Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.front(); E; E = E->next()) {
		for (int i = 0; i < E->get().shapes.size(); i++) {
			if (!E->get().shapes[i].tagged) {
				scratch_remove[toremove].body_id = E->key();
				scratch_remove[toremove].pair = E->get().shapes[i];
				toremove++;
			}
		}
	}

	// The handlers of these signals may switch the monitor off; that waits
	// for the walk's end, so the records stay for the rest of the lists.
	_begin_monitor_walk();
	// With leaving first, a body whose only pair changes from (0,0) to (1,0) loses its record and
	// gets a new one: it sends body_exit and then body_enter within the same step.
	for (int i = 0; i < toremove; i++)
		_body_inout(0, scratch_remove[i].body_id, scratch_remove[i].pair.body_shape, scratch_remove[i].pair.local_shape);
	for (int i = 0; i < toadd; i++)
		_body_inout(1, scratch_add[i].id, scratch_add[i].shape, scratch_add[i].local_shape);
	_end_monitor_walk();
}

/*************************************************************************/
/*  State callback                                                       */
/*************************************************************************/

void RigidBody::_direct_state_changed(Object *p_state) {
	PhysicsDirectBodyState *body_state = Object::cast_to<PhysicsDirectBodyState>(p_state);
	// Scripts can call this too: only the server's body state is taken,
	// and a call from inside the callback's own handlers is refused.
	ERR_FAIL_COND(!body_state);
	ERR_FAIL_COND(state);

	// Set before everything else: _update_contacts reads the contacts from it, and the velocity
	// setters called by handlers write to it.
	state = body_state;
	if (contact_monitor)
		_update_contacts();

	// The new transform comes from the server, so the node should not treat it as a move of its
	// own. The block also covers the script call below.
	set_ignore_transform_notification(true);
	set_global_transform(state->get_transform());
	linear_velocity = state->get_linear_velocity();
	angular_velocity = state->get_angular_velocity();
	sleeping = state->is_sleeping();
	// The script runs last, so the getters already answer with this step's values, and a velocity
	// it sets goes into the state and into the copy.
	if (get_script_instance())
		get_script_instance()->call("_integrate_forces", state);
	set_ignore_transform_notification(false);

	// From here on the velocity setters talk to the server again, and the next callback is
	// accepted.
	state = nullptr;
}

Array RigidBody::get_colliding_bodies() const {
	ERR_FAIL_COND_V(!contact_monitor, Array());
	Array ret;
	// Sized for every record, then shortened by one for each object that no longer exists: three
	// records with one freed body give a size of 2, filled at 0 and 1. Recorded bodies outside the
	// tree are included.
	ret.resize(contact_monitor->body_map.size());
	int idx = 0;
	for (const Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->key());
		if (!obj) {
			ret.resize(ret.size() - 1);
			continue;
		}
		ret[idx++] = obj;
	}
	return ret;
}

void RigidBody::_bind_methods() {
	ObjectTypeDB::bind_method("set_mode", &RigidBody::set_mode);
	ObjectTypeDB::bind_method("get_mode", &RigidBody::get_mode);
	ObjectTypeDB::bind_method("set_mass", &RigidBody::set_mass);
	ObjectTypeDB::bind_method("get_mass", &RigidBody::get_mass);
	ObjectTypeDB::bind_method("set_weight", &RigidBody::set_weight);
	ObjectTypeDB::bind_method("get_weight", &RigidBody::get_weight);
	ObjectTypeDB::bind_method("set_friction", &RigidBody::set_friction);
	ObjectTypeDB::bind_method("get_friction", &RigidBody::get_friction);
	ObjectTypeDB::bind_method("set_bounce", &RigidBody::set_bounce);
	ObjectTypeDB::bind_method("get_bounce", &RigidBody::get_bounce);
	ObjectTypeDB::bind_method("set_linear_velocity", &RigidBody::set_linear_velocity);
	ObjectTypeDB::bind_method("get_linear_velocity", &RigidBody::get_linear_velocity);
	ObjectTypeDB::bind_method("set_angular_velocity", &RigidBody::set_angular_velocity);
	ObjectTypeDB::bind_method("get_angular_velocity", &RigidBody::get_angular_velocity);
	ObjectTypeDB::bind_method("set_max_contacts_reported", &RigidBody::set_max_contacts_reported);
	ObjectTypeDB::bind_method("get_max_contacts_reported", &RigidBody::get_max_contacts_reported);
	ObjectTypeDB::bind_method("set_use_custom_integrator", &RigidBody::set_use_custom_integrator);
	ObjectTypeDB::bind_method("is_using_custom_integrator", &RigidBody::is_using_custom_integrator);
	ObjectTypeDB::bind_method("set_contact_monitor", &RigidBody::set_contact_monitor);
	ObjectTypeDB::bind_method("is_contact_monitor_enabled", &RigidBody::is_contact_monitor_enabled);
	ObjectTypeDB::bind_method("set_use_continuous_collision_detection", &RigidBody::set_use_continuous_collision_detection);
	ObjectTypeDB::bind_method("is_using_continuous_collision_detection", &RigidBody::is_using_continuous_collision_detection);
	ObjectTypeDB::bind_method("set_axis_velocity", &RigidBody::set_axis_velocity);
	ObjectTypeDB::bind_method("apply_impulse", &RigidBody::apply_impulse);
	ObjectTypeDB::bind_method("set_sleeping", &RigidBody::set_sleeping);
	ObjectTypeDB::bind_method("is_sleeping", &RigidBody::is_sleeping);
	ObjectTypeDB::bind_method("set_can_sleep", &RigidBody::set_can_sleep);
	ObjectTypeDB::bind_method("is_able_to_sleep", &RigidBody::is_able_to_sleep);
	// These three are bound because they are called by name, by the server callback and by the
	// tree signals that _body_inout connects.
	ObjectTypeDB::bind_method("_direct_state_changed", &RigidBody::_direct_state_changed);
	ObjectTypeDB::bind_method("_body_enter_tree", &RigidBody::_body_enter_tree);
	ObjectTypeDB::bind_method("_body_exit_tree", &RigidBody::_body_exit_tree);
	ObjectTypeDB::bind_method("set_axis_lock", &RigidBody::set_axis_lock);
	ObjectTypeDB::bind_method("get_axis_lock", &RigidBody::get_axis_lock);
	ObjectTypeDB::bind_method("get_colliding_bodies", &RigidBody::get_colliding_bodies);

	const StringName type = get_type_static();
	// The hint's names stand for the values 0, 1, 2 and 3, so their order must follow the Mode
	// enum; the same holds for axis_lock and AxisLock below.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Rigid,Static,Character,Kinematic"), "set_mode", "get_mode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "mass", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01"), "set_mass", "get_mass");
	// Shown in the editor but not stored, since it is derived from the mass; saving both would
	// keep the same value twice.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "weight", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01", PROPERTY_USAGE_EDITOR), "set_weight", "get_weight");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_friction", "get_friction");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_bounce", "get_bounce");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "custom_integrator"), "set_use_custom_integrator", "is_using_custom_integrator");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "continuous_cd"), "set_use_continuous_collision_detection", "is_using_continuous_collision_detection");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "contacts_reported"), "set_max_contacts_reported", "get_max_contacts_reported");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "contact_monitor"), "set_contact_monitor", "is_contact_monitor_enabled");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "sleeping"), "set_sleeping", "is_sleeping");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "can_sleep"), "set_can_sleep", "is_able_to_sleep");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "axis_lock", PROPERTY_HINT_ENUM, "Disabled,Lock X,Lock Y,Lock Z"), "set_axis_lock", "get_axis_lock");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3, "velocity/linear"), "set_linear_velocity", "get_linear_velocity");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR3, "velocity/angular"), "set_angular_velocity", "get_angular_velocity");

	// The argument order here must match the emit_signal calls in _body_inout and the two tree
	// handlers: ID, body, the other body's shape, own shape.
	ObjectTypeDB::add_signal(type, MethodInfo("body_enter_shape", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "local_shape")));
	ObjectTypeDB::add_signal(type, MethodInfo("body_exit_shape", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "local_shape")));
	ObjectTypeDB::add_signal(type, MethodInfo("body_enter", PropertyInfo(Variant::OBJECT, "body")));
	ObjectTypeDB::add_signal(type, MethodInfo("body_exit", PropertyInfo(Variant::OBJECT, "body")));

	ObjectTypeDB::bind_integer_constant(type, "MODE_STATIC", MODE_STATIC);
	ObjectTypeDB::bind_integer_constant(type, "MODE_KINEMATIC", MODE_KINEMATIC);
	ObjectTypeDB::bind_integer_constant(type, "MODE_RIGID", MODE_RIGID);
	ObjectTypeDB::bind_integer_constant(type, "MODE_CHARACTER", MODE_CHARACTER);
}
