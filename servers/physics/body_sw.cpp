/*************************************************************************/
/*  body_sw.cpp                                                          */
/*************************************************************************/
#include "servers/physics/body_sw.h"

#include "core/error_macros.h"
#include "core/math/math_finite.h"
#include "core/math/math_funcs.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "core/sort.h"
#include "servers/physics/constraint_sw.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/space_sw.h"
#include "servers/physics_bounds.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

PhysicsDirectBodyStateSW *PhysicsDirectBodyStateSW::singleton = nullptr;

// The reports quote this name; the test is the shared one.
template <typename T>
static inline bool body_sw_finite(const T &p_value) {
	return is_finite(p_value);
}

// Every axis within ±p_bound; false for a NaN one too. The reports quote
// this name; the test is the shared one.
static inline bool body_sw_within(const Vector3 &p_value, real_t p_bound) {
	return physics_within(p_value, p_bound);
}

const char *const BodySW::VELOCITY_CLAMPED = "Body velocity beyond 1e16 on an axis; clamped.";

bool BodySW::hold_velocity(Vector3 &r_velocity) {
	if (body_sw_within(r_velocity, VELOCITY_MAX))
		return false;
	for (int i = 0; i < 3; i++)
		r_velocity[i] = Math::is_nan(r_velocity[i]) ? 0 : CLAMP(r_velocity[i], -VELOCITY_MAX, VELOCITY_MAX);
	return true;
}

// Only what no game sets gets here (a force of 1e30, a bias over an overlap
// of a billion units, masses a billion apart): each such body is reported
// once, since whatever pushed it usually goes on pushing every step.
void BodySW::_hold_velocities_in_step() {
	bool held = hold_velocity(linear_velocity);
	held = hold_velocity(angular_velocity) || held;
	held = hold_velocity(biased_linear_velocity) || held;
	held = hold_velocity(biased_angular_velocity) || held;
	if (held && !velocity_held_reported) {
		velocity_held_reported = true;
		ERR_PRINT(VELOCITY_CLAMPED);
	}
}

// The body stops at the edge on each axis it crossed. A NaN axis (a step
// given straight to the stepper, past the server's bound) keeps the place
// it had.
void BodySW::_hold_origin_in_step(Vector3 &r_origin) {
	for (int i = 0; i < 3; i++) {
		if (Math::is_nan(r_origin[i])) {
			r_origin[i] = get_transform().origin[i];
			linear_velocity[i] = 0;
		} else if (r_origin[i] > ORIGIN_MAX) {
			r_origin[i] = ORIGIN_MAX;
			linear_velocity[i] = MIN(linear_velocity[i], 0);
		} else if (r_origin[i] < -ORIGIN_MAX) {
			r_origin[i] = -ORIGIN_MAX;
			linear_velocity[i] = MAX(linear_velocity[i], 0);
		}
	}
	if (!origin_held_reported) {
		origin_held_reported = true;
		ERR_PRINT("Body moved beyond 536870912 from the origin on an axis; held there.");
	}
}

void BodySW::_update_inertia() {
	if (get_space() && !inertia_update_list.in_list())
		get_space()->body_add_to_inertia_update_list(&inertia_update_list);
}

// The world tensor: the basis with each column scaled by the body's
// inverse moment on that axis, times the basis turned over. Made in place
// with Matrix3::scale's products and operator*'s sums in their order:
// element (i, j) is (t[i][0] * b[j][0] + t[i][1] * b[j][1]) + t[i][2] * b[j][2],
// t the scaled basis.
void BodySW::_update_inertia_tensor() {
	const Matrix3 &b = get_transform().basis;
#if defined(__SSE2__)
	// Row i of the tensor on lanes j: t's row i spread, times b's columns.
	const __m128 inv = _mm_setr_ps(_inv_inertia.x, _inv_inertia.y, _inv_inertia.z, 0);
	__m128 column[3];
	for (int k = 0; k < 3; k++)
		column[k] = _mm_setr_ps(b.elements[0][k], b.elements[1][k], b.elements[2][k], 0);
	for (int i = 0; i < 3; i++) {
		const __m128 t = _mm_mul_ps(_mm_setr_ps(b.elements[i].x, b.elements[i].y, b.elements[i].z, 0), inv);
		const __m128 t0 = _mm_shuffle_ps(t, t, _MM_SHUFFLE(0, 0, 0, 0));
		const __m128 t1 = _mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 1, 1, 1));
		const __m128 t2 = _mm_shuffle_ps(t, t, _MM_SHUFFLE(2, 2, 2, 2));
		const __m128 row = _mm_add_ps(_mm_add_ps(_mm_mul_ps(t0, column[0]), _mm_mul_ps(t1, column[1])), _mm_mul_ps(t2, column[2]));
		alignas(16) real_t lanes[4];
		_mm_store_ps(lanes, row);
		_inv_inertia_tensor.elements[i] = Vector3(lanes[0], lanes[1], lanes[2]);
	}
#else
	real_t t[3][3];
	for (int i = 0; i < 3; i++) {
		for (int k = 0; k < 3; k++)
			t[i][k] = b.elements[i][k] * _inv_inertia[k];
	}
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++)
			_inv_inertia_tensor.elements[i][j] = (t[i][0] * b.elements[j][0] + t[i][1] * b.elements[j][1]) + t[i][2] * b.elements[j][2];
	}
#endif
}

void BodySW::update_inertias() {
	switch (mode) {
		case PhysicsServer::BODY_MODE_RIGID: {
			real_t total_area = 0;
			for (int i = 0; i < get_shape_count(); i++)
				total_area += get_shape_aabb(i).get_area();

			// Boxes of no volume at all (flat shapes) cannot split the mass
			// by volume: 0 / 0 would give every moment NaN, so the shapes
			// share it equally instead.
			int shape_count = get_shape_count();
			Vector3 inertia;
			for (int i = 0; i < shape_count; i++) {
				real_t shape_mass = total_area > 0 ? (mass * get_shape_aabb(i).get_area()) / total_area : mass / shape_count;
				inertia += get_shape(i)->get_moment_of_inertia(shape_mass);
				// Parallel axis: the shape's moment about the body's origin
				// grows by its mass times the squared distance of its centre
				// from each axis, whichever side of the origin it lies on.
				Vector3 o = get_shape_transform(i).origin;
				inertia += Vector3(o.y * o.y + o.z * o.z, o.x * o.x + o.z * o.z, o.x * o.x + o.y * o.y) * shape_mass;
			}
			// An axis with no moment (a body of rays or of points on that
			// axis) cannot be turned about: its inverse is 0, not infinite.
			for (int i = 0; i < 3; i++)
				_inv_inertia[i] = inertia[i] > 0 ? 1.0 / inertia[i] : 0.0;
			_inv_mass = mass != 0 ? 1.0 / mass : 0.0;
		} break;
		case PhysicsServer::BODY_MODE_KINEMATIC:
		case PhysicsServer::BODY_MODE_STATIC: {
			_inv_inertia = Vector3();
			_inv_mass = 0;
		} break;
		case PhysicsServer::BODY_MODE_CHARACTER: {
			_inv_inertia = Vector3();
			_inv_mass = 1.0 / mass;
		} break;
	}
	_update_inertia_tensor();
}

void BodySW::set_active(bool p_active) {
	if (active == p_active)
		return;

	active = p_active;
	if (!p_active) {
		if (get_space() && active_list.in_list())
			get_space()->body_remove_from_active_list(&active_list);
	} else {
		if (mode == PhysicsServer::BODY_MODE_STATIC)
			return; // static bodies are never stepped
		if (get_space())
			get_space()->body_add_to_active_list(&active_list);
	}
}

void BodySW::set_param(PhysicsServer::BodyParameter p_param, real_t p_value) {
	// Bounce and friction scale every contact impulse of the body: a NaN or
	// an infinity would reach the velocities of all it touches. The mass has
	// checks of its own below.
	if (p_param != PhysicsServer::BODY_PARAM_MASS)
		ERR_FAIL_COND(!body_sw_finite(p_value));
	switch (p_param) {
		case PhysicsServer::BODY_PARAM_BOUNCE: bounce = p_value; break;
		case PhysicsServer::BODY_PARAM_FRICTION: friction = p_value; break;
		case PhysicsServer::BODY_PARAM_MASS: {
			ERR_FAIL_COND(p_value<=0);
			// NaN passes the test above and an infinite mass turns the
			// gravity force into inf * 0: both would poison every impulse.
			ERR_FAIL_COND(Math::is_nan(p_value) || Math::is_inf(p_value));
			mass = p_value;
			_update_inertia();
		} break;
		default: break;
	}
}

real_t BodySW::get_param(PhysicsServer::BodyParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::BODY_PARAM_BOUNCE: return bounce;
		case PhysicsServer::BODY_PARAM_FRICTION: return friction;
		case PhysicsServer::BODY_PARAM_MASS: return mass;
		default: break;
	}
	return 0;
}

void BodySW::set_mode(PhysicsServer::BodyMode p_mode) {
	PhysicsServer::BodyMode prev = mode;
	mode = p_mode;

	switch (p_mode) {
		case PhysicsServer::BODY_MODE_STATIC:
		case PhysicsServer::BODY_MODE_KINEMATIC: {
			_set_inv_transform(get_transform().affine_inverse());
			_inv_mass = 0;
			_set_static(p_mode == PhysicsServer::BODY_MODE_STATIC);
			set_active(p_mode == PhysicsServer::BODY_MODE_KINEMATIC && contacts.size());
			linear_velocity = Vector3();
			angular_velocity = Vector3();
			if (mode == PhysicsServer::BODY_MODE_KINEMATIC && prev != mode)
				first_time_kinematic = true;
		} break;
		case PhysicsServer::BODY_MODE_RIGID:
		case PhysicsServer::BODY_MODE_CHARACTER: {
			_inv_mass = mass > 0 ? (1.0 / mass) : 0;
			_set_static(false);
		} break;
	}

	_update_inertia();
}

void BodySW::_shapes_changed() {
	single_sphere = get_shape_count() == 1 && get_shape(0)->get_type() == PhysicsServer::SHAPE_SPHERE;
	single_sphere_radius = single_sphere ? static_cast<const SphereShapeSW *>(get_shape(0))->get_radius() : 0;
	single_sphere_centre = single_sphere ? get_shape_transform(0).origin : Vector3();
	_update_inertia();
	wakeup_neighbours();
}

void BodySW::set_state(PhysicsServer::BodyState p_state, const Variant &p_variant) {
	switch (p_state) {
		case PhysicsServer::BODY_STATE_TRANSFORM: {
			// A NaN or infinite transform would spread through every contact
			// and joint the body takes part in: keep the last good one.
			Transform checked = p_variant;
			ERR_FAIL_COND(!body_sw_finite(checked));
			ERR_FAIL_COND(!body_sw_within(checked.origin, ORIGIN_MAX));
			if (mode == PhysicsServer::BODY_MODE_KINEMATIC) {
				new_transform = p_variant;
				set_active(true);
				if (first_time_kinematic) {
					_set_transform(p_variant);
					_set_inv_transform(get_transform().affine_inverse());
					first_time_kinematic = false;
				}
			} else if (mode == PhysicsServer::BODY_MODE_STATIC) {
				_set_transform(p_variant);
				_set_inv_transform(get_transform().affine_inverse());
				wakeup_neighbours();
			} else {
				Transform t = p_variant;
				t.orthonormalize();
				_set_transform(t);
				_set_inv_transform(get_transform().inverse());
				_update_inertia_tensor();
			}
			wakeup();
		} break;
		case PhysicsServer::BODY_STATE_LINEAR_VELOCITY: {
			Vector3 velocity = p_variant;
			ERR_FAIL_COND(!body_sw_finite(velocity));
			if (hold_velocity(velocity) && velocity_clamp_report_due())
				ERR_PRINT(VELOCITY_CLAMPED);
			linear_velocity = velocity;
			wakeup();
		} break;
		case PhysicsServer::BODY_STATE_ANGULAR_VELOCITY: {
			Vector3 velocity = p_variant;
			ERR_FAIL_COND(!body_sw_finite(velocity));
			if (hold_velocity(velocity) && velocity_clamp_report_due())
				ERR_PRINT(VELOCITY_CLAMPED);
			angular_velocity = velocity;
			wakeup();
		} break;
		case PhysicsServer::BODY_STATE_SLEEPING: {
			if (mode == PhysicsServer::BODY_MODE_STATIC || mode == PhysicsServer::BODY_MODE_KINEMATIC)
				break;
			bool do_sleep = p_variant;
			if (do_sleep) {
				linear_velocity = Vector3();
				angular_velocity = Vector3();
				set_active(false);
			} else {
				set_active(true);
			}
		} break;
		case PhysicsServer::BODY_STATE_CAN_SLEEP: {
			can_sleep = p_variant;
			if (mode == PhysicsServer::BODY_MODE_RIGID && !active && !can_sleep)
				set_active(true);
		} break;
	}
}

Variant BodySW::get_state(PhysicsServer::BodyState p_state) const {
	switch (p_state) {
		case PhysicsServer::BODY_STATE_TRANSFORM: return get_transform();
		case PhysicsServer::BODY_STATE_LINEAR_VELOCITY: return linear_velocity;
		case PhysicsServer::BODY_STATE_ANGULAR_VELOCITY: return angular_velocity;
		case PhysicsServer::BODY_STATE_SLEEPING: return !is_active();
		case PhysicsServer::BODY_STATE_CAN_SLEEP: return can_sleep;
	}
	return Variant();
}

void BodySW::set_space(SpaceSW *p_space) {
	if (get_space()) {
		wakeup_neighbours();

		if (inertia_update_list.in_list())
			get_space()->body_remove_from_inertia_update_list(&inertia_update_list);
		if (active_list.in_list())
			get_space()->body_remove_from_active_list(&active_list);
		if (direct_state_query_list.in_list())
			get_space()->body_remove_from_state_query_list(&direct_state_query_list);
	}

	_set_space(p_space);

	if (get_space()) {
		_update_inertia();
		if (active && mode != PhysicsServer::BODY_MODE_STATIC)
			get_space()->body_add_to_active_list(&active_list);
	}
}

void BodySW::add_area(AreaSW *p_area) {
	size_t pos = 0;
	while (pos < areas.size() && !(p_area->get_priority() < areas[pos].area->get_priority()))
		pos++;
	areas.insert(areas.begin() + pos, AreaCMP(p_area));
}

void BodySW::remove_area(AreaSW *p_area) {
	std::vector<AreaCMP>::iterator found = std::find(areas.begin(), areas.end(), AreaCMP(p_area));
	if (found != areas.end())
		areas.erase(found);
}

void BodySW::_compute_area_gravity(const AreaSW *p_area) {
	if (p_area->is_gravity_point()) {
		Vector3 to_point = p_area->get_transform().xform(p_area->get_gravity_vector()) - get_transform().get_origin();
		if (to_point != Vector3())
			gravity += to_point.normalized() * p_area->get_gravity();
	} else {
		gravity += p_area->get_gravity_vector() * p_area->get_gravity();
	}
}

void BodySW::integrate_forces(real_t p_step) {
	if (mode == PhysicsServer::BODY_MODE_STATIC)
		return;

	AreaSW *def_area = get_space()->get_default_area();
	ERR_FAIL_COND(!def_area);

	gravity = Vector3();
	const AreaSW *damp_area = def_area;

	bool replace = false;
	if (!areas.empty()) {
		SortArray<AreaCMP> sorter; // Vector::sort's sort, on the same order
		sorter.sort(areas.data(), int(areas.size()));
		damp_area = areas[areas.size() - 1].area;
		for (int i = int(areas.size()) - 1; i >= 0; i--) {
			_compute_area_gravity(areas[i].area);
			if (areas[i].area->get_space_override_mode() == PhysicsServer::AREA_SPACE_OVERRIDE_REPLACE) {
				replace = true;
				break;
			}
		}
	}
	if (!replace)
		_compute_area_gravity(def_area);

	density = damp_area->get_density();

	Vector3 motion;
	bool do_motion = false;

	if (mode == PhysicsServer::BODY_MODE_KINEMATIC) {
		linear_velocity = (new_transform.origin - get_transform().origin) / p_step;

		Matrix3 rot = new_transform.basis.orthonormalized().transposed() * get_transform().basis.orthonormalized();
		Vector3 axis;
		real_t angle = 0;
		rot.get_axis_and_angle(axis, angle);
		axis.normalize();
		angular_velocity = axis * (angle / p_step);

		motion = new_transform.origin - get_transform().origin;
		do_motion = true;
	} else {
		if (!omit_force_integration) {
			Vector3 force = gravity * mass + applied_force;
			Vector3 torque = applied_torque;

			real_t damp = 1.0 - p_step * density;
			if (damp < 0)
				damp = 0;
			real_t angular_damp = 1.0 - density * p_step * get_space()->get_body_angular_velocity_damp_ratio();
			if (angular_damp < 0)
				angular_damp = 0;

			linear_velocity *= damp;
			angular_velocity *= angular_damp;

			linear_velocity += force * _inv_mass * p_step;
			angular_velocity += _inv_inertia_tensor.xform(torque) * p_step;
			// Forces have no bound of their own: what a huge one (or one on
			// a tiny mass) made is held before the solver squares it.
			if (unlikely(!body_sw_within(linear_velocity, VELOCITY_MAX) || !body_sw_within(angular_velocity, VELOCITY_MAX)))
				_hold_velocities_in_step();
		}

		if (continuous_cd) {
			motion = linear_velocity * p_step;
			do_motion = true;
		}
	}

	applied_force = Vector3();
	applied_torque = Vector3();
	biased_angular_velocity = Vector3();
	biased_linear_velocity = Vector3();

	if (do_motion)
		_update_shapes_with_motion(motion);

	contact_count = 0;
}

#if defined(__SSE2__)
// Matrix3(p_axis, p_phi), its doubles two at a time: the same float
// products (the axis's squares and pairs, and each coordinate times the
// sine), widened, and the same double sums of them, each rounded once.
static inline void body_sw_rotation(const Vector3 &p_axis, real_t p_phi, Matrix3 &r_rot) {
	const real_t cosine = Math::cos(p_phi);
	const real_t sine = Math::sin(p_phi);
	const __m128 axis = _mm_setr_ps(p_axis.x, p_axis.y, p_axis.z, 0);
	const __m128 squares = _mm_mul_ps(axis, axis); // x * x, y * y, z * z
	// x * y, z * x, y * z; z * sine, y * sine, x * sine.
	const __m128 pairs = _mm_mul_ps(_mm_setr_ps(p_axis.x, p_axis.z, p_axis.y, 0), _mm_setr_ps(p_axis.y, p_axis.x, p_axis.z, 0));
	const __m128 turns = _mm_mul_ps(_mm_setr_ps(p_axis.z, p_axis.y, p_axis.x, 0), _mm_set1_ps(sine));
	const __m128d c = _mm_set1_pd(cosine);
	const __m128d one = _mm_set1_pd(1.0);
	const __m128d one_less_c = _mm_sub_pd(one, c);
	// axis_sq + cosine * (1.0 - axis_sq): the diagonal.
	const __m128d sq_xy = _mm_cvtps_pd(squares), sq_z = _mm_cvtps_pd(_mm_movehl_ps(squares, squares));
	const __m128d d_xy = _mm_add_pd(sq_xy, _mm_mul_pd(c, _mm_sub_pd(one, sq_xy)));
	const __m128d d_z = _mm_add_pd(sq_z, _mm_mul_pd(c, _mm_sub_pd(one, sq_z)));
	// pair * (1.0 - cosine) plus or less the coordinate times the sine.
	const __m128d p01 = _mm_mul_pd(_mm_cvtps_pd(pairs), one_less_c), p2 = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(pairs, pairs)), one_less_c);
	const __m128d t01 = _mm_cvtps_pd(turns), t2 = _mm_cvtps_pd(_mm_movehl_ps(turns, turns));
	const __m128d plus01 = _mm_add_pd(p01, t01), less01 = _mm_sub_pd(p01, t01); // (e01, e20), (e10, e02)
	const __m128d plus2 = _mm_add_pd(p2, t2), less2 = _mm_sub_pd(p2, t2); // e12, e21
	alignas(16) float f[4][4];
	_mm_store_ps(f[0], _mm_movelh_ps(_mm_cvtpd_ps(d_xy), _mm_cvtpd_ps(d_z))); // e00, e11, e22
	_mm_store_ps(f[1], _mm_movelh_ps(_mm_cvtpd_ps(plus01), _mm_cvtpd_ps(plus2))); // e01, e20, e12
	_mm_store_ps(f[2], _mm_movelh_ps(_mm_cvtpd_ps(less01), _mm_cvtpd_ps(less2))); // e10, e02, e21
	r_rot.elements[0] = Vector3(f[0][0], f[1][0], f[2][1]);
	r_rot.elements[1] = Vector3(f[2][0], f[0][1], f[1][2]);
	r_rot.elements[2] = Vector3(f[1][1], f[2][2], f[0][2]);
}
#endif

void BodySW::integrate_velocities(real_t p_step) {
	if (mode == PhysicsServer::BODY_MODE_STATIC)
		return;

	if (fi_callback && !direct_state_query_list.in_list())
		get_space()->body_add_to_state_query_list(&direct_state_query_list);

	if (mode == PhysicsServer::BODY_MODE_KINEMATIC) {
		_set_transform(new_transform, false);
		_set_inv_transform(new_transform.affine_inverse());
		if (contacts.size() == 0 && linear_velocity == Vector3() && angular_velocity == Vector3())
			set_active(false); // it stopped moving: nothing left to step
		return;
	}

	if (axis_lock != PhysicsServer::BODY_AXIS_LOCK_DISABLED) {
		int locked = axis_lock - 1;
		linear_velocity[locked] = 0;
		biased_linear_velocity[locked] = 0;
		for (int i = 0; i < 3; i++) {
			if (i == locked)
				continue;
			angular_velocity[i] = 0;
			biased_angular_velocity[i] = 0;
		}
	}

	Vector3 total_angular_velocity = angular_velocity + biased_angular_velocity;
	real_t ang_vel = total_angular_velocity.length();
	// The solver's impulses may leave a velocity past the bound (a bias
	// over a deep overlap, masses far apart). The rate of turn, made here
	// anyway, is the test of the angular ones (NaN and an overflow fail it
	// too); a linear one past the bound carries the body out of the world
	// in this step, where the test of the origin below holds it.
	if (unlikely(!(ang_vel <= VELOCITY_MAX))) {
		_hold_velocities_in_step();
		total_angular_velocity = angular_velocity + biased_angular_velocity;
		ang_vel = total_angular_velocity.length();
	}
	Transform transform = get_transform();

	if (ang_vel != 0.0) {
		Vector3 ang_vel_axis = total_angular_velocity / ang_vel;
#if defined(__SSE2__)
		Matrix3 rot;
		body_sw_rotation(ang_vel_axis, -ang_vel * p_step, rot);
#else
		Matrix3 rot(ang_vel_axis, -ang_vel * p_step);
#endif
		transform.basis = rot * transform.basis;
		transform.basis.orthonormalize(); // inline: Transform::orthonormalize is a call
	}

	Vector3 total_linear_velocity = linear_velocity + biased_linear_velocity;
	transform.origin += total_linear_velocity * p_step;
	if (unlikely(!body_sw_within(transform.origin, ORIGIN_MAX)))
		_hold_origin_in_step(transform.origin);

	_set_transform(transform);
	// Transform::inverse in place: the basis turned over, the origin the
	// turned basis's xform of the negated origin (each row's dot, as
	// Vector3::dot adds). Made from the placed transform's floats and set
	// whole: a turned basis written into a record and read back for the
	// origin read wider words over its narrower stores, which wait for
	// them to be written out.
	const Transform &placed = get_transform();
	const Vector3 *e = placed.basis.elements;
	const Vector3 o = -placed.origin;
	Transform inverse;
	inverse.set(e[0].x, e[1].x, e[2].x, e[0].y, e[1].y, e[2].y, e[0].z, e[1].z, e[2].z,
			(e[0].x * o.x + e[1].x * o.y) + e[2].x * o.z,
			(e[0].y * o.x + e[1].y * o.y) + e[2].y * o.z,
			(e[0].z * o.x + e[1].z * o.y) + e[2].z * o.z);
	_set_inv_transform(inverse);

	_update_inertia_tensor();
}

void BodySW::wakeup_neighbours() {
	for (size_t k = 0; k < island_links.size(); k++) {
		const ConstraintSW *c = island_links[k].constraint;
		BodySW **bodies = c->get_body_ptr();
		for (int i = 0; i < c->get_body_count(); i++) {
			if (i == island_links[k].pos)
				continue;
			BodySW *b = bodies[i];
			if (b->mode != PhysicsServer::BODY_MODE_RIGID)
				continue;
			if (!b->is_active())
				b->set_active(true);
		}
	}
}

void BodySW::call_queries() {
	if (fi_callback) {
		PhysicsDirectBodyStateSW *dbs = PhysicsDirectBodyStateSW::singleton;
		dbs->body = this;

		// The callback may replace or clear its own record: the call works
		// on copies, never on the record it could delete.
		Variant v = dbs;
		Variant udata = fi_callback->udata;
		StringName method = fi_callback->method;
		const Variant *vp[2] = { &v, &udata };

		Object *obj = ObjectDB::get_instance(fi_callback->id);
		if (!obj) {
			set_force_integration_callback(0, StringName());
		} else {
			Variant::CallError ce;
			int argc = (udata.get_type() == Variant::NIL) ? 1 : 2;
			obj->call(method, vp, argc, ce);
		}
	}
}

bool BodySW::sleep_test(real_t p_step) {
	if (mode == PhysicsServer::BODY_MODE_KINEMATIC || mode == PhysicsServer::BODY_MODE_STATIC)
		return true;
	if (mode == PhysicsServer::BODY_MODE_CHARACTER)
		return !active; // characters never fall asleep by themselves
	if (!can_sleep)
		return false;

	SpaceSW *space = get_space();
	if (angular_velocity.length() < space->get_body_angular_velocity_sleep_treshold() && Math::abs(linear_velocity.length_squared()) < space->get_body_linear_velocity_sleep_treshold() * space->get_body_linear_velocity_sleep_treshold()) {
		still_time += p_step;
		return still_time > space->get_body_time_to_sleep();
	}

	still_time = 0;
	return false;
}

void BodySW::set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata) {
	if (fi_callback) {
		memdelete(fi_callback);
		fi_callback = nullptr;
	}

	if (p_id != 0) {
		fi_callback = memnew(ForceIntegrationCallback);
		fi_callback->id = p_id;
		fi_callback->method = p_method;
		fi_callback->udata = p_udata;
	}
}

void BodySW::set_max_contacts_reported(int p_size) {
	// The buffer refuses a negative size itself, with its own report.
	contacts.resize(p_size);
	for (int i = 0; i < contacts.size(); i++)
		contacts[i] = Contact();
	contact_count = 0;
	if (mode == PhysicsServer::BODY_MODE_KINEMATIC && p_size)
		set_active(true);
}

void BodySW::add_contact(const Vector3 &p_local_pos, const Vector3 &p_local_normal, float p_depth, int p_local_shape, const Vector3 &p_collider_pos, int p_collider_shape, ObjectID p_collider_instance_id, const RID &p_collider, const Vector3 &p_collider_velocity_at_pos) {
	int c_max = contacts.size();
	if (c_max == 0)
		return;

	Contact *c = contacts.ptr();
	int idx = -1;
	if (contact_count < c_max) {
		idx = contact_count++;
	} else {
		real_t least_depth = 1e20;
		int least_deep = -1;
		for (int i = 0; i < c_max; i++) {
			if (i == 0 || c[i].depth < least_depth) {
				least_deep = i;
				least_depth = c[i].depth;
			}
		}
		if (least_deep >= 0 && least_depth < p_depth)
			idx = least_deep;
		if (idx == -1)
			return; // shallower than every kept contact
	}

	c[idx].local_pos = p_local_pos;
	c[idx].local_normal = p_local_normal;
	c[idx].depth = p_depth;
	c[idx].local_shape = p_local_shape;
	c[idx].collider_pos = p_collider_pos;
	c[idx].collider_shape = p_collider_shape;
	c[idx].collider_instance_id = p_collider_instance_id;
	c[idx].collider = p_collider;
	c[idx].collider_velocity_at_pos = p_collider_velocity_at_pos;
}

BodySW::BodySW() :
		CollisionObjectSW(TYPE_BODY),
		active_list(this),
		inertia_update_list(this),
		direct_state_query_list(this) {
	_set_static(false);
}

BodySW::~BodySW() {
	if (fi_callback)
		memdelete(fi_callback);
	if (PhysicsDirectBodyStateSW::singleton && PhysicsDirectBodyStateSW::singleton->body == this)
		PhysicsDirectBodyStateSW::singleton->body = nullptr;
}

// ---- PhysicsDirectBodyStateSW ---------------------------------------------------

void PhysicsDirectBodyStateSW::add_force(const Vector3 &p_force, const Vector3 &p_pos) {
	ERR_FAIL_COND(!body);
	// Kept until the step integrates it: a NaN would reach the velocities.
	ERR_FAIL_COND(!body_sw_finite(p_force) || !body_sw_finite(p_pos));
	body->applied_force += p_force;
	body->applied_torque += p_pos.cross(p_force);
}

void PhysicsDirectBodyStateSW::apply_impulse(const Vector3 &p_pos, const Vector3 &p_j) {
	ERR_FAIL_COND(!body);
	// A NaN or infinite impulse would leave the body's velocities so for good.
	ERR_FAIL_COND(!body_sw_finite(p_pos) || !body_sw_finite(p_j));
	body->apply_impulse(p_pos, p_j);
	if (body->hold_velocities() && body->velocity_clamp_report_due())
		ERR_PRINT(BodySW::VELOCITY_CLAMPED);
}

#define PDBS_CONTACT(m_field, m_neutral)                             \
	ERR_FAIL_COND_V(!body, m_neutral);                               \
	ERR_FAIL_INDEX_V(p_contact_idx, body->contact_count, m_neutral); \
	return body->contacts[p_contact_idx].m_field;

Vector3 PhysicsDirectBodyStateSW::get_contact_local_pos(int p_contact_idx) const { PDBS_CONTACT(local_pos, Vector3()) } Vector3 PhysicsDirectBodyStateSW::get_contact_local_normal(int p_contact_idx) const { PDBS_CONTACT(local_normal, Vector3()) }
int PhysicsDirectBodyStateSW::get_contact_local_shape(int p_contact_idx) const { PDBS_CONTACT(local_shape, -1) } RID PhysicsDirectBodyStateSW::get_contact_collider(int p_contact_idx) const { PDBS_CONTACT(collider, RID()) } Vector3 PhysicsDirectBodyStateSW::get_contact_collider_pos(int p_contact_idx) const { PDBS_CONTACT(collider_pos, Vector3()) } ObjectID PhysicsDirectBodyStateSW::get_contact_collider_id(int p_contact_idx) const { PDBS_CONTACT(collider_instance_id, 0) }
int PhysicsDirectBodyStateSW::get_contact_collider_shape(int p_contact_idx) const { PDBS_CONTACT(collider_shape, 0) } Vector3 PhysicsDirectBodyStateSW::get_contact_collider_velocity_at_pos(int p_contact_idx) const { PDBS_CONTACT(collider_velocity_at_pos, Vector3()) }

#undef PDBS_CONTACT

	PhysicsDirectSpaceState *PhysicsDirectBodyStateSW::get_space_state() {
	ERR_FAIL_COND_V(!body, nullptr);
	// A callback may have taken its body out of its space.
	if (!body->get_space())
		return nullptr;
	return body->get_space()->get_direct_state();
}
