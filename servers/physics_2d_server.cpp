/*************************************************************************/
/*  physics_2d_server.cpp                                                */
/*************************************************************************/
// The interface's own bodies: the default integration step, the script
// wrappers of the space queries, the query objects, and what scripts see
// of the server (made from the script column of
// servers/physics_2d_server_ops.h).
#include "servers/physics_2d_server.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"

// ---- Physics2DDirectBodyState ---------------------------------------------

Object *Physics2DDirectBodyState::get_contact_collider_object(int p_contact_idx) const {
	ObjectID objid = get_contact_collider_id(p_contact_idx);
	return ObjectDB::get_instance(objid);
}

void Physics2DDirectBodyState::integrate_forces() {
	real_t step = get_step();
	Vector2 lv = get_linear_velocity();
	lv += get_total_gravity() * step;

	real_t av = get_angular_velocity();

	float damp = 1.0 - step * get_total_linear_damp();
	if (damp < 0) { // reached zero in the given time
		damp = 0;
	}
	lv *= damp;

	damp = 1.0 - step * get_total_angular_damp();
	if (damp < 0) {
		damp = 0;
	}
	av *= damp;

	set_linear_velocity(lv);
	set_angular_velocity(av);
}

void Physics2DDirectBodyState::_bind_methods() {
	ObjectTypeDB::bind_method("get_total_gravity", &Physics2DDirectBodyState::get_total_gravity);
	ObjectTypeDB::bind_method("get_total_linear_damp", &Physics2DDirectBodyState::get_total_linear_damp);
	ObjectTypeDB::bind_method("get_total_angular_damp", &Physics2DDirectBodyState::get_total_angular_damp);
	ObjectTypeDB::bind_method("get_inverse_mass", &Physics2DDirectBodyState::get_inverse_mass);
	ObjectTypeDB::bind_method("get_inverse_inertia", &Physics2DDirectBodyState::get_inverse_inertia);
	ObjectTypeDB::bind_method("set_linear_velocity", &Physics2DDirectBodyState::set_linear_velocity);
	ObjectTypeDB::bind_method("get_linear_velocity", &Physics2DDirectBodyState::get_linear_velocity);
	ObjectTypeDB::bind_method("set_angular_velocity", &Physics2DDirectBodyState::set_angular_velocity);
	ObjectTypeDB::bind_method("get_angular_velocity", &Physics2DDirectBodyState::get_angular_velocity);
	ObjectTypeDB::bind_method("set_transform", &Physics2DDirectBodyState::set_transform);
	ObjectTypeDB::bind_method("get_transform", &Physics2DDirectBodyState::get_transform);
	ObjectTypeDB::bind_method("set_sleep_state", &Physics2DDirectBodyState::set_sleep_state);
	ObjectTypeDB::bind_method("is_sleeping", &Physics2DDirectBodyState::is_sleeping);
	ObjectTypeDB::bind_method("get_contact_count", &Physics2DDirectBodyState::get_contact_count);
	ObjectTypeDB::bind_method("get_contact_local_pos", &Physics2DDirectBodyState::get_contact_local_pos);
	ObjectTypeDB::bind_method("get_contact_local_normal", &Physics2DDirectBodyState::get_contact_local_normal);
	ObjectTypeDB::bind_method("get_contact_local_shape", &Physics2DDirectBodyState::get_contact_local_shape);
	ObjectTypeDB::bind_method("get_contact_collider", &Physics2DDirectBodyState::get_contact_collider);
	ObjectTypeDB::bind_method("get_contact_collider_pos", &Physics2DDirectBodyState::get_contact_collider_pos);
	ObjectTypeDB::bind_method("get_contact_collider_id", &Physics2DDirectBodyState::get_contact_collider_id);
	ObjectTypeDB::bind_method("get_contact_collider_object", &Physics2DDirectBodyState::get_contact_collider_object);
	ObjectTypeDB::bind_method("get_contact_collider_shape", &Physics2DDirectBodyState::get_contact_collider_shape);
	ObjectTypeDB::bind_method("get_contact_collider_shape_metadata:var", &Physics2DDirectBodyState::get_contact_collider_shape_metadata);
	ObjectTypeDB::bind_method("get_contact_collider_velocity_at_pos", &Physics2DDirectBodyState::get_contact_collider_velocity_at_pos);
	ObjectTypeDB::bind_method("get_step", &Physics2DDirectBodyState::get_step);
	ObjectTypeDB::bind_method("integrate_forces", &Physics2DDirectBodyState::integrate_forces);
	ObjectTypeDB::bind_method("get_space_state:Physics2DDirectSpaceState", &Physics2DDirectBodyState::get_space_state);
}

// ---- Physics2DShapeQueryResult --------------------------------------------

int Physics2DShapeQueryResult::get_result_count() const {
	return result.size();
}

RID Physics2DShapeQueryResult::get_result_rid(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, result.size(), RID());
	return result[p_idx].rid;
}

ObjectID Physics2DShapeQueryResult::get_result_object_id(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, result.size(), 0);
	return result[p_idx].collider_id;
}

Object *Physics2DShapeQueryResult::get_result_object(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, result.size(), nullptr);
	return result[p_idx].collider;
}

int Physics2DShapeQueryResult::get_result_object_shape(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, result.size(), 0);
	return result[p_idx].shape;
}

void Physics2DShapeQueryResult::_bind_methods() {
	ObjectTypeDB::bind_method("get_result_count", &Physics2DShapeQueryResult::get_result_count);
	ObjectTypeDB::bind_method("get_result_rid", &Physics2DShapeQueryResult::get_result_rid);
	ObjectTypeDB::bind_method("get_result_object_id", &Physics2DShapeQueryResult::get_result_object_id);
	ObjectTypeDB::bind_method("get_result_object", &Physics2DShapeQueryResult::get_result_object);
	ObjectTypeDB::bind_method("get_result_object_shape", &Physics2DShapeQueryResult::get_result_object_shape);
}

// ---- Physics2DShapeQueryParameters ----------------------------------------

void Physics2DShapeQueryParameters::set_shape(const Ref<Resource> &p_shape) {
	ERR_FAIL_COND(p_shape.is_null());
	shape = p_shape->get_rid();
}

void Physics2DShapeQueryParameters::set_shape_rid(const RID &p_shape) {
	shape = p_shape;
}

RID Physics2DShapeQueryParameters::get_shape_rid() const {
	return shape;
}

void Physics2DShapeQueryParameters::set_transform(const Matrix32 &p_transform) {
	transform = p_transform;
}

Matrix32 Physics2DShapeQueryParameters::get_transform() const {
	return transform;
}

void Physics2DShapeQueryParameters::set_motion(const Vector2 &p_motion) {
	motion = p_motion;
}

Vector2 Physics2DShapeQueryParameters::get_motion() const {
	return motion;
}

void Physics2DShapeQueryParameters::set_margin(float p_margin) {
	margin = p_margin;
}

float Physics2DShapeQueryParameters::get_margin() const {
	return margin;
}

void Physics2DShapeQueryParameters::set_layer_mask(int p_layer_mask) {
	layer_mask = p_layer_mask;
}

int Physics2DShapeQueryParameters::get_layer_mask() const {
	return layer_mask;
}

void Physics2DShapeQueryParameters::set_object_type_mask(int p_object_type_mask) {
	object_type_mask = p_object_type_mask;
}

int Physics2DShapeQueryParameters::get_object_type_mask() const {
	return object_type_mask;
}

void Physics2DShapeQueryParameters::set_exclude(const Vector<RID> &p_exclude) {
	exclude.clear();
	for (int i = 0; i < p_exclude.size(); i++) {
		exclude.insert(p_exclude[i]);
	}
}

Vector<RID> Physics2DShapeQueryParameters::get_exclude() const {
	Vector<RID> ret;
	for (const Set<RID>::Element *E = exclude.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

void Physics2DShapeQueryParameters::_bind_methods() {
	ObjectTypeDB::bind_method("set_shape", &Physics2DShapeQueryParameters::set_shape);
	ObjectTypeDB::bind_method("set_shape_rid", &Physics2DShapeQueryParameters::set_shape_rid);
	ObjectTypeDB::bind_method("get_shape_rid", &Physics2DShapeQueryParameters::get_shape_rid);
	ObjectTypeDB::bind_method("set_transform", &Physics2DShapeQueryParameters::set_transform);
	ObjectTypeDB::bind_method("get_transform", &Physics2DShapeQueryParameters::get_transform);
	ObjectTypeDB::bind_method("set_motion", &Physics2DShapeQueryParameters::set_motion);
	ObjectTypeDB::bind_method("get_motion", &Physics2DShapeQueryParameters::get_motion);
	ObjectTypeDB::bind_method("set_margin", &Physics2DShapeQueryParameters::set_margin);
	ObjectTypeDB::bind_method("get_margin", &Physics2DShapeQueryParameters::get_margin);
	ObjectTypeDB::bind_method("set_layer_mask", &Physics2DShapeQueryParameters::set_layer_mask);
	ObjectTypeDB::bind_method("get_layer_mask", &Physics2DShapeQueryParameters::get_layer_mask);
	ObjectTypeDB::bind_method("set_object_type_mask", &Physics2DShapeQueryParameters::set_object_type_mask);
	ObjectTypeDB::bind_method("get_object_type_mask", &Physics2DShapeQueryParameters::get_object_type_mask);
	ObjectTypeDB::bind_method("set_exclude", &Physics2DShapeQueryParameters::set_exclude);
	ObjectTypeDB::bind_method("get_exclude", &Physics2DShapeQueryParameters::get_exclude);
}

// ---- Physics2DDirectSpaceState: script wrappers ---------------------------

static Set<RID> ps2d_exclude_set(const Array &p_exclude) {
	Set<RID> exclude;
	for (int i = 0; i < p_exclude.size(); i++) {
		exclude.insert(p_exclude[i]);
	}
	return exclude;
}

// Sizes a script wrapper's buffer to the maximum asked for (p_per_result
// entries a result) and returns the results it has room for: none for a
// maximum below 1, a negative one being the buffer's refusal, which its
// resize reports; at most what a space can report (a larger one is never
// met, and its doubled count for point pairs would overflow).
template <class T>
static int ps2d_result_room(Vector<T> &r_buffer, int p_max_results, int p_per_result) {
	int room = CLAMP(p_max_results, -1, (int)Physics2DDirectSpaceState::RESULT_MAX);
	if (r_buffer.resize(room * p_per_result) != OK) {
		return 0;
	}
	return room;
}

static Array ps2d_shape_results(const Physics2DDirectSpaceState::ShapeResult *p_results, int p_count) {
	Array ret;
	for (int i = 0; i < p_count; i++) {
		Dictionary d;
		d["rid"] = p_results[i].rid;
		d["collider_id"] = p_results[i].collider_id;
		d["collider"] = p_results[i].collider;
		d["shape"] = p_results[i].shape;
		d["metadata"] = p_results[i].metadata;
		ret.push_back(d);
	}
	return ret;
}

Variant Physics2DDirectSpaceState::_intersect_ray(const Vector2 &p_from, const Vector2 &p_to, const Array &p_exclude, uint32_t p_layers, uint32_t p_object_type_mask) {
	RayResult inters;
	bool res = intersect_ray(p_from, p_to, inters, ps2d_exclude_set(p_exclude), p_layers, p_object_type_mask);

	if (!res) {
		return Dictionary(true);
	}

	Dictionary d(true);
	d["position"] = inters.position;
	d["normal"] = inters.normal;
	d["collider_id"] = inters.collider_id;
	d["collider"] = inters.collider;
	d["shape"] = inters.shape;
	d["rid"] = inters.rid;
	d["metadata"] = inters.metadata;
	return d;
}

Array Physics2DDirectSpaceState::_intersect_point(const Vector2 &p_point, int p_max_results, const Array &p_exclude, uint32_t p_layers, uint32_t p_object_type_mask) {
	Vector<ShapeResult> ret;
	int room = ps2d_result_room(ret, p_max_results, 1);
	if (room == 0) {
		return Array(); // the query's own limit
	}
	int rc = intersect_point(p_point, ret.ptr(), room, ps2d_exclude_set(p_exclude), p_layers, p_object_type_mask);
	return ps2d_shape_results(ret.ptr(), MIN(rc, room));
}

Array Physics2DDirectSpaceState::_intersect_shape(const Ref<Physics2DShapeQueryParameters> &p_shape_query, int p_max_results) {
	ERR_FAIL_COND_V(p_shape_query.is_null(), Array());
	Vector<ShapeResult> sr;
	int room = ps2d_result_room(sr, p_max_results, 1);
	if (room == 0) {
		return Array();
	}
	int rc = intersect_shape(p_shape_query->shape, p_shape_query->transform, p_shape_query->motion, p_shape_query->margin, sr.ptr(), room, p_shape_query->exclude, p_shape_query->layer_mask, p_shape_query->object_type_mask);
	return ps2d_shape_results(sr.ptr(), MIN(rc, room));
}

Array Physics2DDirectSpaceState::_cast_motion(const Ref<Physics2DShapeQueryParameters> &p_shape_query) {
	ERR_FAIL_COND_V(p_shape_query.is_null(), Array());
	float closest_safe, closest_unsafe;
	bool res = cast_motion(p_shape_query->shape, p_shape_query->transform, p_shape_query->motion, p_shape_query->margin, closest_safe, closest_unsafe, p_shape_query->exclude, p_shape_query->layer_mask, p_shape_query->object_type_mask);
	if (!res) {
		return Array();
	}
	Array ret(true);
	ret.resize(2);
	ret[0] = closest_safe;
	ret[1] = closest_unsafe;
	return ret;
}

Array Physics2DDirectSpaceState::_collide_shape(const Ref<Physics2DShapeQueryParameters> &p_shape_query, int p_max_results) {
	ERR_FAIL_COND_V(p_shape_query.is_null(), Array());
	Vector<Vector2> ret;
	int room = ps2d_result_room(ret, p_max_results, 2);
	if (room == 0) {
		return Array();
	}
	int rc = 0;
	bool res = collide_shape(p_shape_query->shape, p_shape_query->transform, p_shape_query->motion, p_shape_query->margin, ret.ptr(), room, rc, p_shape_query->exclude, p_shape_query->layer_mask, p_shape_query->object_type_mask);
	if (!res) {
		return Array();
	}
	Array r;
	for (int i = 0; i < MIN(rc, room) * 2; i++) {
		r.push_back(ret[i]);
	}
	return r;
}

Variant Physics2DDirectSpaceState::_get_rest_info(const Ref<Physics2DShapeQueryParameters> &p_shape_query) {
	ERR_FAIL_COND_V(p_shape_query.is_null(), Dictionary(true));
	ShapeRestInfo sri;

	bool res = rest_info(p_shape_query->shape, p_shape_query->transform, p_shape_query->motion, p_shape_query->margin, &sri, p_shape_query->exclude, p_shape_query->layer_mask, p_shape_query->object_type_mask);
	Dictionary r(true);
	if (!res) {
		return r;
	}

	r["point"] = sri.point;
	r["normal"] = sri.normal;
	r["rid"] = sri.rid;
	r["collider_id"] = sri.collider_id;
	r["shape"] = sri.shape;
	r["linear_velocity"] = sri.linear_velocity;
	r["metadata"] = sri.metadata;
	return r;
}

#define PS2D_BIND_CONSTANT(m_constant) ObjectTypeDB::bind_integer_constant(get_type_static(), #m_constant, m_constant)

void Physics2DDirectSpaceState::_bind_methods() {
	ObjectTypeDB::bind_method("intersect_point", &Physics2DDirectSpaceState::_intersect_point, 32, Array(), 0x7FFFFFFF, (int)TYPE_MASK_COLLISION);
	ObjectTypeDB::bind_method("intersect_ray:Dictionary", &Physics2DDirectSpaceState::_intersect_ray, Array(), 0x7FFFFFFF, (int)TYPE_MASK_COLLISION);
	ObjectTypeDB::bind_method("intersect_shape", &Physics2DDirectSpaceState::_intersect_shape, 32);
	ObjectTypeDB::bind_method("cast_motion", &Physics2DDirectSpaceState::_cast_motion);
	ObjectTypeDB::bind_method("collide_shape", &Physics2DDirectSpaceState::_collide_shape, 32);
	ObjectTypeDB::bind_method("get_rest_info", &Physics2DDirectSpaceState::_get_rest_info);

	PS2D_BIND_CONSTANT(TYPE_MASK_STATIC_BODY);
	PS2D_BIND_CONSTANT(TYPE_MASK_KINEMATIC_BODY);
	PS2D_BIND_CONSTANT(TYPE_MASK_RIGID_BODY);
	PS2D_BIND_CONSTANT(TYPE_MASK_CHARACTER_BODY);
	PS2D_BIND_CONSTANT(TYPE_MASK_AREA);
	PS2D_BIND_CONSTANT(TYPE_MASK_COLLISION);
}

// ---- Physics2DTestMotionResult --------------------------------------------

Vector2 Physics2DTestMotionResult::get_motion() const {
	return result.motion;
}

Vector2 Physics2DTestMotionResult::get_motion_remainder() const {
	return result.remainder;
}

Vector2 Physics2DTestMotionResult::get_collision_point() const {
	return result.collision_point;
}

Vector2 Physics2DTestMotionResult::get_collision_normal() const {
	return result.collision_normal;
}

Vector2 Physics2DTestMotionResult::get_collider_velocity() const {
	return result.collider_velocity;
}

ObjectID Physics2DTestMotionResult::get_collider_id() const {
	return result.collider_id;
}

RID Physics2DTestMotionResult::get_collider_rid() const {
	return result.collider;
}

Object *Physics2DTestMotionResult::get_collider() const {
	return ObjectDB::get_instance(result.collider_id);
}

int Physics2DTestMotionResult::get_collider_shape() const {
	return result.collider_shape;
}

void Physics2DTestMotionResult::_bind_methods() {
	ObjectTypeDB::bind_method("get_motion", &Physics2DTestMotionResult::get_motion);
	ObjectTypeDB::bind_method("get_motion_remainder", &Physics2DTestMotionResult::get_motion_remainder);
	ObjectTypeDB::bind_method("get_collision_point", &Physics2DTestMotionResult::get_collision_point);
	ObjectTypeDB::bind_method("get_collision_normal", &Physics2DTestMotionResult::get_collision_normal);
	ObjectTypeDB::bind_method("get_collider_velocity", &Physics2DTestMotionResult::get_collider_velocity);
	ObjectTypeDB::bind_method("get_collider_id", &Physics2DTestMotionResult::get_collider_id);
	ObjectTypeDB::bind_method("get_collider_rid", &Physics2DTestMotionResult::get_collider_rid);
	ObjectTypeDB::bind_method("get_collider", &Physics2DTestMotionResult::get_collider);
	ObjectTypeDB::bind_method("get_collider_shape", &Physics2DTestMotionResult::get_collider_shape);
}

// ---- Physics2DServer ------------------------------------------------------

Physics2DServer *Physics2DServer::singleton = nullptr;

bool Physics2DServer::_body_test_motion(RID p_body, const Vector2 &p_motion, float p_margin, const Ref<Physics2DTestMotionResult> &p_result) {
	MotionResult *r = nullptr;
	if (p_result.is_valid()) {
		r = p_result->get_result_ptr();
	}
	return body_test_motion(p_body, p_motion, p_margin, r);
}

void Physics2DServer::_bind_methods() {
	// The list's script column, with `method` naming the operation.
#define PS2D_OP(m_ret, m_name, m_params, m_args, m_script) \
	{                                                      \
		auto method = &Physics2DServer::m_name;            \
		m_script;                                          \
	}
#define PS2D_BUILTIN PS2D_OP
#define PS2D_SCRIPT(m_script_name, ...) ObjectTypeDB::bind_method(m_script_name, method, ##__VA_ARGS__)
#define PS2D_NATIVE (void)method
#include "servers/physics_2d_server_ops.h"

	PS2D_BIND_CONSTANT(SHAPE_LINE);
	PS2D_BIND_CONSTANT(SHAPE_SEGMENT);
	PS2D_BIND_CONSTANT(SHAPE_CIRCLE);
	PS2D_BIND_CONSTANT(SHAPE_RECTANGLE);
	PS2D_BIND_CONSTANT(SHAPE_CAPSULE);
	PS2D_BIND_CONSTANT(SHAPE_CONVEX_POLYGON);
	PS2D_BIND_CONSTANT(SHAPE_CONCAVE_POLYGON);
	PS2D_BIND_CONSTANT(SHAPE_CUSTOM);

	PS2D_BIND_CONSTANT(AREA_PARAM_GRAVITY);
	PS2D_BIND_CONSTANT(AREA_PARAM_GRAVITY_VECTOR);
	PS2D_BIND_CONSTANT(AREA_PARAM_GRAVITY_IS_POINT);
	PS2D_BIND_CONSTANT(AREA_PARAM_GRAVITY_POINT_ATTENUATION);
	PS2D_BIND_CONSTANT(AREA_PARAM_LINEAR_DAMP);
	PS2D_BIND_CONSTANT(AREA_PARAM_ANGULAR_DAMP);
	PS2D_BIND_CONSTANT(AREA_PARAM_PRIORITY);

	PS2D_BIND_CONSTANT(AREA_SPACE_OVERRIDE_COMBINE);
	PS2D_BIND_CONSTANT(AREA_SPACE_OVERRIDE_DISABLED);
	PS2D_BIND_CONSTANT(AREA_SPACE_OVERRIDE_REPLACE);

	PS2D_BIND_CONSTANT(BODY_MODE_STATIC);
	PS2D_BIND_CONSTANT(BODY_MODE_KINEMATIC);
	PS2D_BIND_CONSTANT(BODY_MODE_RIGID);
	PS2D_BIND_CONSTANT(BODY_MODE_CHARACTER);

	PS2D_BIND_CONSTANT(BODY_PARAM_BOUNCE);
	PS2D_BIND_CONSTANT(BODY_PARAM_FRICTION);
	PS2D_BIND_CONSTANT(BODY_PARAM_MASS);
	PS2D_BIND_CONSTANT(BODY_PARAM_GRAVITY_SCALE);
	PS2D_BIND_CONSTANT(BODY_PARAM_LINEAR_DAMP);
	PS2D_BIND_CONSTANT(BODY_PARAM_ANGULAR_DAMP);
	PS2D_BIND_CONSTANT(BODY_PARAM_MAX);

	PS2D_BIND_CONSTANT(BODY_STATE_TRANSFORM);
	PS2D_BIND_CONSTANT(BODY_STATE_LINEAR_VELOCITY);
	PS2D_BIND_CONSTANT(BODY_STATE_ANGULAR_VELOCITY);
	PS2D_BIND_CONSTANT(BODY_STATE_SLEEPING);
	PS2D_BIND_CONSTANT(BODY_STATE_CAN_SLEEP);

	PS2D_BIND_CONSTANT(JOINT_PIN);
	PS2D_BIND_CONSTANT(JOINT_GROOVE);
	PS2D_BIND_CONSTANT(JOINT_DAMPED_SPRING);

	PS2D_BIND_CONSTANT(DAMPED_STRING_REST_LENGTH);
	PS2D_BIND_CONSTANT(DAMPED_STRING_STIFFNESS);
	PS2D_BIND_CONSTANT(DAMPED_STRING_DAMPING);

	PS2D_BIND_CONSTANT(CCD_MODE_DISABLED);
	PS2D_BIND_CONSTANT(CCD_MODE_CAST_RAY);
	PS2D_BIND_CONSTANT(CCD_MODE_CAST_SHAPE);

	PS2D_BIND_CONSTANT(AREA_BODY_ADDED);
	PS2D_BIND_CONSTANT(AREA_BODY_REMOVED);

	PS2D_BIND_CONSTANT(INFO_ACTIVE_OBJECTS);
	PS2D_BIND_CONSTANT(INFO_COLLISION_PAIRS);
	PS2D_BIND_CONSTANT(INFO_ISLAND_COUNT);
}

Physics2DServer::Physics2DServer() {
	ERR_FAIL_COND(singleton!=__null);
	singleton = this;
}

Physics2DServer::~Physics2DServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
