/*************************************************************************/
/*  physics_server.cpp                                                   */
/*************************************************************************/
// The interface's own bodies: the default integration step, the script
// wrappers of the space queries, the query objects, and what scripts see
// of the server (made from the script column of servers/physics_server_ops.h).
#include "servers/physics_server.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"

// ---- PhysicsDirectBodyState -----------------------------------------------

Object *PhysicsDirectBodyState::get_contact_collider_object(int p_contact_idx) const {
	// The contact stores only the collider's id, and the pointer is looked up on each call. A
	// collider that has been freed since the contact was recorded therefore gives null rather than
	// a dangling pointer, so callers must test the result before using it.
	ObjectID objid = get_contact_collider_id(p_contact_idx);
	return ObjectDB::get_instance(objid);
}

// Default integration step for one body. It reads the step, gravity, density and both velocities
// through the state's own accessors and writes back only the two velocities; the transform is not
// touched. Gravity changes the linear velocity alone, while damping scales both.
void PhysicsDirectBodyState::integrate_forces() {
	real_t step = get_step();
	Vector3 lv = get_linear_velocity();
	// Gravity is added before the damping below, so the speed gained in this step is damped too.
	// With a vertical velocity of 10, gravity of -10, a step of 0.1 and a density of 2, the
	// velocity becomes 9, the factor is 1 - 0.2 = 0.8, and 7.2 is stored.
	lv += get_total_gravity() * step;

	Vector3 av = get_angular_velocity();

	// Linear approximation of drag: the fraction of velocity kept falls in proportion to step
	// times density. It goes below zero once that product exceeds 1; a step of 0.5 with a density
	// of 3 gives -0.5.
	float damp = 1.0 - step * get_total_density();
	if (damp < 0) { // reached zero in the given time
		// A negative factor would turn the velocities around instead of slowing them, so the body
		// is stopped at most.
		damp = 0;
	}
	lv *= damp;
	av *= damp;

	set_linear_velocity(lv);
	set_angular_velocity(av);
}

// The strings are the names scripts call, so renaming one breaks scripts even though the C++ still
// compiles.
void PhysicsDirectBodyState::_bind_methods() {
	ObjectTypeDB::bind_method("get_total_gravity", &PhysicsDirectBodyState::get_total_gravity);
	ObjectTypeDB::bind_method("get_total_density", &PhysicsDirectBodyState::get_total_density);
	ObjectTypeDB::bind_method("get_inverse_mass", &PhysicsDirectBodyState::get_inverse_mass);
	ObjectTypeDB::bind_method("get_inverse_inertia", &PhysicsDirectBodyState::get_inverse_inertia);
	ObjectTypeDB::bind_method("set_linear_velocity", &PhysicsDirectBodyState::set_linear_velocity);
	ObjectTypeDB::bind_method("get_linear_velocity", &PhysicsDirectBodyState::get_linear_velocity);
	ObjectTypeDB::bind_method("set_angular_velocity", &PhysicsDirectBodyState::set_angular_velocity);
	ObjectTypeDB::bind_method("get_angular_velocity", &PhysicsDirectBodyState::get_angular_velocity);
	ObjectTypeDB::bind_method("set_transform", &PhysicsDirectBodyState::set_transform);
	ObjectTypeDB::bind_method("get_transform", &PhysicsDirectBodyState::get_transform);
	ObjectTypeDB::bind_method("add_force", &PhysicsDirectBodyState::add_force);
	ObjectTypeDB::bind_method("apply_impulse", &PhysicsDirectBodyState::apply_impulse);
	ObjectTypeDB::bind_method("set_sleep_state", &PhysicsDirectBodyState::set_sleep_state);
	ObjectTypeDB::bind_method("is_sleeping", &PhysicsDirectBodyState::is_sleeping);
	ObjectTypeDB::bind_method("get_contact_count", &PhysicsDirectBodyState::get_contact_count);
	ObjectTypeDB::bind_method("get_contact_local_pos", &PhysicsDirectBodyState::get_contact_local_pos);
	ObjectTypeDB::bind_method("get_contact_local_normal", &PhysicsDirectBodyState::get_contact_local_normal);
	ObjectTypeDB::bind_method("get_contact_local_shape", &PhysicsDirectBodyState::get_contact_local_shape);
	ObjectTypeDB::bind_method("get_contact_collider", &PhysicsDirectBodyState::get_contact_collider);
	ObjectTypeDB::bind_method("get_contact_collider_pos", &PhysicsDirectBodyState::get_contact_collider_pos);
	ObjectTypeDB::bind_method("get_contact_collider_id", &PhysicsDirectBodyState::get_contact_collider_id);
	ObjectTypeDB::bind_method("get_contact_collider_object", &PhysicsDirectBodyState::get_contact_collider_object);
	ObjectTypeDB::bind_method("get_contact_collider_shape", &PhysicsDirectBodyState::get_contact_collider_shape);
	ObjectTypeDB::bind_method("get_contact_collider_velocity_at_pos", &PhysicsDirectBodyState::get_contact_collider_velocity_at_pos);
	ObjectTypeDB::bind_method("get_step", &PhysicsDirectBodyState::get_step);
	// Bound so that a script handling a body's state itself can still run the default gravity and
	// damping step and then adjust the velocities it leaves.
	ObjectTypeDB::bind_method("integrate_forces", &PhysicsDirectBodyState::integrate_forces);
	// The part after the colon is a type hint for the returned object and not part of the name a
	// script calls.
	ObjectTypeDB::bind_method("get_space_state:PhysicsDirectSpaceState", &PhysicsDirectBodyState::get_space_state);
}

// ---- PhysicsShapeQueryResult --------------------------------------------

int PhysicsShapeQueryResult::get_result_count() const {
	// The upper limit for the index the getters below take: valid indices run from 0 to this count
	// minus 1, and an empty result has none.
	return result.size();
}

RID PhysicsShapeQueryResult::get_result_rid(int p_idx) const {
	// A negative index, or one at or past the count, is reported and gives an empty RID; nothing
	// is read from the vector.
	ERR_FAIL_INDEX_V(p_idx, result.size(), RID());
	return result[p_idx].rid;
}

ObjectID PhysicsShapeQueryResult::get_result_object_id(int p_idx) const {
	// The fallback for a bad index is id 0, returned after the error is reported.
	ERR_FAIL_INDEX_V(p_idx, result.size(), 0);
	return result[p_idx].collider_id;
}

Object *PhysicsShapeQueryResult::get_result_object(int p_idx) const {
	// The pointer comes straight from the stored result, with no lookup by id as in
	// get_contact_collider_object. It is only as current as the query that filled the entry.
	ERR_FAIL_INDEX_V(p_idx, result.size(), nullptr);
	return result[p_idx].collider;
}

int PhysicsShapeQueryResult::get_result_object_shape(int p_idx) const {
	// The fallback 0 is also a usual shape index, so the return value alone does not tell a bad
	// index from the first shape. Callers should stay below get_result_count.
	ERR_FAIL_INDEX_V(p_idx, result.size(), 0);
	return result[p_idx].shape;
}

void PhysicsShapeQueryResult::_bind_methods() {
	ObjectTypeDB::bind_method("get_result_count", &PhysicsShapeQueryResult::get_result_count);
	ObjectTypeDB::bind_method("get_result_rid", &PhysicsShapeQueryResult::get_result_rid);
	ObjectTypeDB::bind_method("get_result_object_id", &PhysicsShapeQueryResult::get_result_object_id);
	ObjectTypeDB::bind_method("get_result_object", &PhysicsShapeQueryResult::get_result_object);
	ObjectTypeDB::bind_method("get_result_object_shape", &PhysicsShapeQueryResult::get_result_object_shape);
}

// ---- PhysicsShapeQueryParameters ----------------------------------------

void PhysicsShapeQueryParameters::set_shape(const Ref<Resource> &p_shape) {
	// A null resource is reported and leaves the shape set earlier in place.
	ERR_FAIL_COND(p_shape.is_null());
	// Only the RID is kept, not the reference, so this object does not keep the resource alive.
	// Whoever sets the shape must hold the resource for as long as queries use it.
	shape = p_shape->get_rid();
}

void PhysicsShapeQueryParameters::set_shape_rid(const RID &p_shape) {
	// Takes the RID as given, without the null test of set_shape, so an empty RID replaces the
	// earlier shape.
	shape = p_shape;
}

RID PhysicsShapeQueryParameters::get_shape_rid() const {
	return shape;
}

void PhysicsShapeQueryParameters::set_transform(const Transform &p_transform) {
	// Like the other plain setters here, this only stores the value. The space wrappers read the
	// fields when a query is run, so one parameters object can be changed and used again between
	// queries.
	transform = p_transform;
}

Transform PhysicsShapeQueryParameters::get_transform() const {
	return transform;
}

void PhysicsShapeQueryParameters::set_margin(float p_margin) {
	margin = p_margin;
}

float PhysicsShapeQueryParameters::get_margin() const {
	return margin;
}

void PhysicsShapeQueryParameters::set_layer_mask(int p_layer_mask) {
	layer_mask = p_layer_mask;
}

int PhysicsShapeQueryParameters::get_layer_mask() const {
	return layer_mask;
}

void PhysicsShapeQueryParameters::set_object_type_mask(int p_object_type_mask) {
	object_type_mask = p_object_type_mask;
}

int PhysicsShapeQueryParameters::get_object_type_mask() const {
	return object_type_mask;
}

void PhysicsShapeQueryParameters::set_exclude(const Vector<RID> &p_exclude) {
	// The new list replaces the old one instead of adding to it; passing an empty vector therefore
	// clears all exclusions.
	exclude.clear();
	for (int i = 0; i < p_exclude.size(); i++) {
		// The set drops duplicates, so a RID listed twice is held once.
		exclude.insert(p_exclude[i]);
	}
}

Vector<RID> PhysicsShapeQueryParameters::get_exclude() const {
	// Rebuilds a vector from the set. The RIDs come in the set's order, not the order given to
	// set_exclude, and without repeats: three entries of which two are equal come back as two.
	// Changing the returned vector does not change the query.
	Vector<RID> ret;
	for (const Set<RID>::Element *E = exclude.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

void PhysicsShapeQueryParameters::_bind_methods() {
	ObjectTypeDB::bind_method("set_shape", &PhysicsShapeQueryParameters::set_shape);
	ObjectTypeDB::bind_method("set_shape_rid", &PhysicsShapeQueryParameters::set_shape_rid);
	ObjectTypeDB::bind_method("get_shape_rid", &PhysicsShapeQueryParameters::get_shape_rid);
	ObjectTypeDB::bind_method("set_transform", &PhysicsShapeQueryParameters::set_transform);
	ObjectTypeDB::bind_method("get_transform", &PhysicsShapeQueryParameters::get_transform);
	ObjectTypeDB::bind_method("set_margin", &PhysicsShapeQueryParameters::set_margin);
	ObjectTypeDB::bind_method("get_margin", &PhysicsShapeQueryParameters::get_margin);
	ObjectTypeDB::bind_method("set_layer_mask", &PhysicsShapeQueryParameters::set_layer_mask);
	ObjectTypeDB::bind_method("get_layer_mask", &PhysicsShapeQueryParameters::get_layer_mask);
	ObjectTypeDB::bind_method("set_object_type_mask", &PhysicsShapeQueryParameters::set_object_type_mask);
	ObjectTypeDB::bind_method("get_object_type_mask", &PhysicsShapeQueryParameters::get_object_type_mask);
	ObjectTypeDB::bind_method("set_exclude", &PhysicsShapeQueryParameters::set_exclude);
	ObjectTypeDB::bind_method("get_exclude", &PhysicsShapeQueryParameters::get_exclude);
}

// ---- PhysicsDirectSpaceState: script wrappers -----------------------------

static Set<RID> ps_exclude_set(const Array &p_exclude) {
	// Builds the set the native query expects from a script array. Each element is converted from
	// a Variant to a RID on insertion, and repeated entries collapse into one.
	Set<RID> exclude;
	for (int i = 0; i < p_exclude.size(); i++) {
		exclude.insert(p_exclude[i]);
	}
	return exclude;
}

// Sizes a wrapper's buffer to the maximum asked for (p_per_result entries
// a result) and returns the results it has room for. A negative maximum is
// the buffer's refusal, which its resize reports, and leaves no room. Never
// more than a space can report, so the size (twice the maximum for point
// pairs) cannot overflow.
template <class T>
static int ps_result_room(Vector<T> &r_buffer, int p_max_results, int p_per_result) {
	// Clamping to -1 rather than 0 keeps a negative request negative, so that resize still refuses
	// it. A request of -5 with two entries a result becomes -1, resize is asked for -2 and fails,
	// and the caller gets 0.
	int room = CLAMP(p_max_results, -1, (int)PhysicsDirectSpaceState::RESULT_MAX);
	if (r_buffer.resize(room * p_per_result) != OK) {
		return 0;
	}
	// Counted in results, not buffer entries: for 32 point pairs the buffer holds 64 vectors and
	// 32 is returned. The queries take this count as their limit, so it must match what the buffer
	// can hold.
	return room;
}

// Script form of intersect_ray: the excluded array becomes a set and the hit becomes a dictionary.
Variant PhysicsDirectSpaceState::_intersect_ray(const Vector3 &p_from, const Vector3 &p_to, const Array &p_exclude, uint32_t p_layers, uint32_t p_object_type_mask) {
	RayResult inters;
	bool res = intersect_ray(p_from, p_to, inters, ps_exclude_set(p_exclude), p_layers, p_object_type_mask);

	if (!res) {
		// A miss gives an empty dictionary, so a script must test for that before reading any key.
		return Dictionary(true);
	}

	Dictionary d(true);
	d["position"] = inters.position;
	d["normal"] = inters.normal;
	d["collider_id"] = inters.collider_id;
	d["collider"] = inters.collider;
	d["shape"] = inters.shape;
	d["rid"] = inters.rid;
	return d;
}

Array PhysicsDirectSpaceState::_intersect_shape(const Ref<PhysicsShapeQueryParameters> &p_shape_query, int p_max_results) {
	ERR_FAIL_COND_V(p_shape_query.is_null(), Array());
	Vector<ShapeResult> sr;
	int room = ps_result_room(sr, p_max_results, 1);
	// With a refused maximum the room is 0, and the query still runs but may write nothing into
	// the buffer.
	int rc = intersect_shape(p_shape_query->shape, p_shape_query->transform, p_shape_query->margin, sr.ptr(), room, p_shape_query->exclude, p_shape_query->layer_mask, p_shape_query->object_type_mask);
	Array ret;
	// Bounded by both counts, so entries past the buffer are never read even if the query returns
	// a larger number. With room for 32 and 3 found, three dictionaries are returned.
	for (int i = 0; i < MIN(rc, room); i++) {
		Dictionary d;
		d["rid"] = sr[i].rid;
		d["collider_id"] = sr[i].collider_id;
		d["collider"] = sr[i].collider;
		d["shape"] = sr[i].shape;
		ret.push_back(d);
	}
	return ret;
}

Array PhysicsDirectSpaceState::_cast_motion(const Ref<PhysicsShapeQueryParameters> &p_shape_query, const Vector3 &p_motion) {
	ERR_FAIL_COND_V(p_shape_query.is_null(), Array());
	// Both fractions start at 1, the whole motion, so they hold a defined value even if the query
	// succeeds without writing them.
	float closest_safe = 1, closest_unsafe = 1;
	bool res = cast_motion(p_shape_query->shape, p_shape_query->transform, p_motion, p_shape_query->margin, closest_safe, closest_unsafe, p_shape_query->exclude, p_shape_query->layer_mask, p_shape_query->object_type_mask, nullptr);
	if (!res) {
		// A failed query gives an empty array, whereas a successful one always has two elements.
		// Scripts must check the size before indexing.
		return Array();
	}
	Array ret(true);
	ret.resize(2);
	// The order is part of the script interface: the safe fraction at 0, the unsafe one at 1.
	ret[0] = closest_safe;
	ret[1] = closest_unsafe;
	return ret;
}

Array PhysicsDirectSpaceState::_collide_shape(const Ref<PhysicsShapeQueryParameters> &p_shape_query, int p_max_results) {
	ERR_FAIL_COND_V(p_shape_query.is_null(), Array());
	Vector<Vector3> ret;
	// Each result is a pair of points, hence two vectors a result, while room and rc both count
	// pairs.
	int room = ps_result_room(ret, p_max_results, 2);
	int rc = 0;
	bool res = collide_shape(p_shape_query->shape, p_shape_query->transform, p_shape_query->margin, ret.ptr(), room, rc, p_shape_query->exclude, p_shape_query->layer_mask, p_shape_query->object_type_mask);
	if (!res) {
		return Array();
	}
	Array r;
	// Pairs are flattened into one array, pair i at indices 2i and 2i + 1. Three pairs give six
	// points; the factor of 2 must match the one passed to ps_result_room.
	for (int i = 0; i < MIN(rc, room) * 2; i++) {
		r.push_back(ret[i]);
	}
	return r;
}

Variant PhysicsDirectSpaceState::_get_rest_info(const Ref<PhysicsShapeQueryParameters> &p_shape_query) {
	ERR_FAIL_COND_V(p_shape_query.is_null(), Dictionary(true));
	ShapeRestInfo sri;

	// The info is read only after this returns true; otherwise the script gets an empty
	// dictionary, the same as for a null query.
	bool res = rest_info(p_shape_query->shape, p_shape_query->transform, p_shape_query->margin, &sri, p_shape_query->exclude, p_shape_query->layer_mask, p_shape_query->object_type_mask);
	Dictionary r(true);
	if (!res) {
		return r;
	}

	r["point"] = sri.point;
	r["normal"] = sri.normal;
	r["rid"] = sri.rid;
	// The collider is given by id only, without the object pointer that the ray and shape
	// dictionaries also carry.
	r["collider_id"] = sri.collider_id;
	r["shape"] = sri.shape;
	r["linear_velocity"] = sri.linear_velocity;
	return r;
}

// Registers a constant under its own C++ spelling, so the script name and the value cannot drift
// apart. It relies on get_type_static, which resolves to the class whose _bind_methods uses the
// macro, so it works only inside such a member.
#define PS_BIND_CONSTANT(m_constant) ObjectTypeDB::bind_integer_constant(get_type_static(), #m_constant, m_constant)

void PhysicsDirectSpaceState::_bind_methods() {
	// The defaults fill the last three parameters: nothing excluded, every layer bit but the
	// highest, and the collision type mask. A script may thus pass only the two end points.
	ObjectTypeDB::bind_method("intersect_ray:Dictionary", &PhysicsDirectSpaceState::_intersect_ray, Array(), 0x7FFFFFFF, (int)TYPE_MASK_COLLISION);
	ObjectTypeDB::bind_method("intersect_shape", &PhysicsDirectSpaceState::_intersect_shape, 32);
	ObjectTypeDB::bind_method("cast_motion", &PhysicsDirectSpaceState::_cast_motion);
	// The default of 32 counts pairs, so a script can receive up to 64 points.
	ObjectTypeDB::bind_method("collide_shape", &PhysicsDirectSpaceState::_collide_shape, 32);
	ObjectTypeDB::bind_method("get_rest_info", &PhysicsDirectSpaceState::_get_rest_info);

	PS_BIND_CONSTANT(TYPE_MASK_STATIC_BODY);
	PS_BIND_CONSTANT(TYPE_MASK_KINEMATIC_BODY);
	PS_BIND_CONSTANT(TYPE_MASK_RIGID_BODY);
	PS_BIND_CONSTANT(TYPE_MASK_CHARACTER_BODY);
	PS_BIND_CONSTANT(TYPE_MASK_AREA);
	PS_BIND_CONSTANT(TYPE_MASK_COLLISION);
}

// ---- PhysicsServer --------------------------------------------------------

PhysicsServer *PhysicsServer::singleton = nullptr;

// Binds the operations by expanding the shared list once with the macros below. Each entry becomes
// its own block, which lets every one declare a local called method. Since auto cannot choose
// between overloads, a listed name must refer to a single member function.
void PhysicsServer::_bind_methods() {
	// The list's script column, with `method` naming the operation.
#define PS_OP(m_ret, m_name, m_params, m_args, m_script) \
	{                                                    \
		auto method = &PhysicsServer::m_name;            \
		m_script;                                        \
	}
// Values after the script name are passed on as default arguments. The ## drops the comma before
// them when an entry has none.
#define PS_SCRIPT(m_script_name, ...) ObjectTypeDB::bind_method(m_script_name, method, ##__VA_ARGS__)
// For operations not offered to scripts. The cast uses the variable so that it raises no unused
// warning, while taking its address still checks that the member exists.
#define PS_NATIVE (void)method
#include "servers/physics_server_ops.h"

	// Values come from the enumerators themselves, so the order of these lines does not matter. A
	// new enumerator stays unknown to scripts until it gets a line here.
	PS_BIND_CONSTANT(JOINT_PIN);
	PS_BIND_CONSTANT(JOINT_HINGE);
	PS_BIND_CONSTANT(JOINT_SLIDER);
	PS_BIND_CONSTANT(JOINT_CONE_TWIST);
	PS_BIND_CONSTANT(JOINT_6DOF);

	PS_BIND_CONSTANT(PIN_JOINT_BIAS);
	PS_BIND_CONSTANT(PIN_JOINT_DAMPING);
	PS_BIND_CONSTANT(PIN_JOINT_IMPULSE_CLAMP);

	PS_BIND_CONSTANT(HINGE_JOINT_BIAS);
	PS_BIND_CONSTANT(HINGE_JOINT_LIMIT_UPPER);
	PS_BIND_CONSTANT(HINGE_JOINT_LIMIT_LOWER);
	PS_BIND_CONSTANT(HINGE_JOINT_LIMIT_BIAS);
	PS_BIND_CONSTANT(HINGE_JOINT_LIMIT_SOFTNESS);
	PS_BIND_CONSTANT(HINGE_JOINT_LIMIT_RELAXATION);
	PS_BIND_CONSTANT(HINGE_JOINT_MOTOR_TARGET_VELOCITY);
	PS_BIND_CONSTANT(HINGE_JOINT_MOTOR_MAX_IMPULSE);

	PS_BIND_CONSTANT(HINGE_JOINT_FLAG_USE_LIMIT);
	PS_BIND_CONSTANT(HINGE_JOINT_FLAG_ENABLE_MOTOR);

	PS_BIND_CONSTANT(SLIDER_JOINT_LINEAR_LIMIT_UPPER);
	PS_BIND_CONSTANT(SLIDER_JOINT_LINEAR_LIMIT_LOWER);
	PS_BIND_CONSTANT(SLIDER_JOINT_LINEAR_LIMIT_SOFTNESS);
	PS_BIND_CONSTANT(SLIDER_JOINT_LINEAR_LIMIT_RESTITUTION);
	PS_BIND_CONSTANT(SLIDER_JOINT_LINEAR_LIMIT_DAMPING);
	PS_BIND_CONSTANT(SLIDER_JOINT_LINEAR_MOTION_SOFTNESS);
	PS_BIND_CONSTANT(SLIDER_JOINT_LINEAR_MOTION_RESTITUTION);
	PS_BIND_CONSTANT(SLIDER_JOINT_LINEAR_MOTION_DAMPING);
	PS_BIND_CONSTANT(SLIDER_JOINT_LINEAR_ORTHOGONAL_SOFTNESS);
	PS_BIND_CONSTANT(SLIDER_JOINT_LINEAR_ORTHOGONAL_RESTITUTION);
	PS_BIND_CONSTANT(SLIDER_JOINT_LINEAR_ORTHOGONAL_DAMPING);
	PS_BIND_CONSTANT(SLIDER_JOINT_ANGULAR_LIMIT_UPPER);
	PS_BIND_CONSTANT(SLIDER_JOINT_ANGULAR_LIMIT_LOWER);
	PS_BIND_CONSTANT(SLIDER_JOINT_ANGULAR_LIMIT_SOFTNESS);
	PS_BIND_CONSTANT(SLIDER_JOINT_ANGULAR_LIMIT_RESTITUTION);
	PS_BIND_CONSTANT(SLIDER_JOINT_ANGULAR_LIMIT_DAMPING);
	PS_BIND_CONSTANT(SLIDER_JOINT_ANGULAR_MOTION_SOFTNESS);
	PS_BIND_CONSTANT(SLIDER_JOINT_ANGULAR_MOTION_RESTITUTION);
	PS_BIND_CONSTANT(SLIDER_JOINT_ANGULAR_MOTION_DAMPING);
	PS_BIND_CONSTANT(SLIDER_JOINT_ANGULAR_ORTHOGONAL_SOFTNESS);
	PS_BIND_CONSTANT(SLIDER_JOINT_ANGULAR_ORTHOGONAL_RESTITUTION);
	PS_BIND_CONSTANT(SLIDER_JOINT_ANGULAR_ORTHOGONAL_DAMPING);
	PS_BIND_CONSTANT(SLIDER_JOINT_MAX);

	PS_BIND_CONSTANT(CONE_TWIST_JOINT_SWING_SPAN);
	PS_BIND_CONSTANT(CONE_TWIST_JOINT_TWIST_SPAN);
	PS_BIND_CONSTANT(CONE_TWIST_JOINT_BIAS);
	PS_BIND_CONSTANT(CONE_TWIST_JOINT_SOFTNESS);
	PS_BIND_CONSTANT(CONE_TWIST_JOINT_RELAXATION);

	PS_BIND_CONSTANT(G6DOF_JOINT_LINEAR_LOWER_LIMIT);
	PS_BIND_CONSTANT(G6DOF_JOINT_LINEAR_UPPER_LIMIT);
	PS_BIND_CONSTANT(G6DOF_JOINT_LINEAR_LIMIT_SOFTNESS);
	PS_BIND_CONSTANT(G6DOF_JOINT_LINEAR_RESTITUTION);
	PS_BIND_CONSTANT(G6DOF_JOINT_LINEAR_DAMPING);
	PS_BIND_CONSTANT(G6DOF_JOINT_ANGULAR_LOWER_LIMIT);
	PS_BIND_CONSTANT(G6DOF_JOINT_ANGULAR_UPPER_LIMIT);
	PS_BIND_CONSTANT(G6DOF_JOINT_ANGULAR_LIMIT_SOFTNESS);
	PS_BIND_CONSTANT(G6DOF_JOINT_ANGULAR_DAMPING);
	PS_BIND_CONSTANT(G6DOF_JOINT_ANGULAR_RESTITUTION);
	PS_BIND_CONSTANT(G6DOF_JOINT_ANGULAR_FORCE_LIMIT);
	PS_BIND_CONSTANT(G6DOF_JOINT_ANGULAR_ERP);
	PS_BIND_CONSTANT(G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY);
	PS_BIND_CONSTANT(G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT);

	PS_BIND_CONSTANT(G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT);
	PS_BIND_CONSTANT(G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT);
	PS_BIND_CONSTANT(G6DOF_JOINT_FLAG_ENABLE_MOTOR);

	PS_BIND_CONSTANT(SHAPE_PLANE);
	PS_BIND_CONSTANT(SHAPE_RAY);
	PS_BIND_CONSTANT(SHAPE_SPHERE);
	PS_BIND_CONSTANT(SHAPE_BOX);
	PS_BIND_CONSTANT(SHAPE_CAPSULE);
	PS_BIND_CONSTANT(SHAPE_CONVEX_POLYGON);
	PS_BIND_CONSTANT(SHAPE_CONCAVE_POLYGON);
	PS_BIND_CONSTANT(SHAPE_HEIGHTMAP);
	PS_BIND_CONSTANT(SHAPE_CUSTOM);

	PS_BIND_CONSTANT(AREA_PARAM_GRAVITY);
	PS_BIND_CONSTANT(AREA_PARAM_GRAVITY_VECTOR);
	PS_BIND_CONSTANT(AREA_PARAM_GRAVITY_IS_POINT);
	PS_BIND_CONSTANT(AREA_PARAM_GRAVITY_POINT_ATTENUATION);
	PS_BIND_CONSTANT(AREA_PARAM_DENSITY);
	PS_BIND_CONSTANT(AREA_PARAM_PRIORITY);

	PS_BIND_CONSTANT(AREA_SPACE_OVERRIDE_COMBINE);
	PS_BIND_CONSTANT(AREA_SPACE_OVERRIDE_DISABLED);
	PS_BIND_CONSTANT(AREA_SPACE_OVERRIDE_REPLACE);

	PS_BIND_CONSTANT(BODY_MODE_STATIC);
	PS_BIND_CONSTANT(BODY_MODE_KINEMATIC);
	PS_BIND_CONSTANT(BODY_MODE_RIGID);
	PS_BIND_CONSTANT(BODY_MODE_CHARACTER);

	PS_BIND_CONSTANT(BODY_PARAM_BOUNCE);
	PS_BIND_CONSTANT(BODY_PARAM_FRICTION);
	PS_BIND_CONSTANT(BODY_PARAM_MASS);
	PS_BIND_CONSTANT(BODY_PARAM_MAX);

	PS_BIND_CONSTANT(BODY_STATE_TRANSFORM);
	PS_BIND_CONSTANT(BODY_STATE_LINEAR_VELOCITY);
	PS_BIND_CONSTANT(BODY_STATE_ANGULAR_VELOCITY);
	PS_BIND_CONSTANT(BODY_STATE_SLEEPING);
	PS_BIND_CONSTANT(BODY_STATE_CAN_SLEEP);

	PS_BIND_CONSTANT(AREA_BODY_ADDED);
	PS_BIND_CONSTANT(AREA_BODY_REMOVED);

	PS_BIND_CONSTANT(INFO_ACTIVE_OBJECTS);
	PS_BIND_CONSTANT(INFO_COLLISION_PAIRS);
	PS_BIND_CONSTANT(INFO_ISLAND_COUNT);
}

PhysicsServer::PhysicsServer() {
	// Only one server can be registered at a time. A second one is reported and the constructor
	// returns early, leaving the first in place; the second object still exists but is not
	// reachable through singleton.
	ERR_FAIL_COND(singleton!=__null);
	singleton = this;
}

PhysicsServer::~PhysicsServer() {
	// The test matters when a second, refused server is destroyed: it must not clear the pointer
	// to the first. Once the registered one is gone, a new server can take its place.
	if (singleton == this) {
		singleton = nullptr;
	}
}
