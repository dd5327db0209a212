/*************************************************************************/
/*  body_2d_sw.cpp                                                       */
/*************************************************************************/
#include "servers/physics_2d/body_2d_sw.h"

#include "core/error_macros.h"
#include "core/math/math_finite.h"
#include "core/math/math_funcs.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "servers/physics_2d/constraint_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "servers/physics_bounds.h"

// Holds the state of a 2D body and moves it through a step. integrate_forces turns gravity,
// damping and forces into velocities, the solver then changes these, and integrate_velocities
// turns the result into a new transform. In between, the body sits in lists of its space (active,
// inertia update, state query), which set_space has to leave before the space changes. Velocities
// and the origin are kept finite and within fixed bounds, both where callers set them and inside
// the step. Kinematic bodies run the other way round: they are given a target transform, and their
// velocity is derived from it.
Physics2DDirectBodyStateSW *Physics2DDirectBodyStateSW::singleton = nullptr;

// The reports quote this name; the test is the shared one.
template <typename T>
static inline bool body2d_finite(const T &p_value) {
	return is_finite(p_value);
}

// Every axis within ±p_bound; false for a NaN one too. The reports quote
// this name; the test is the shared one.
template <typename T>
static inline bool body2d_within(const T &p_value, real_t p_bound) {
	return physics_within(p_value, p_bound);
}

const char *const Body2DSW::VELOCITY_CLAMPED = "Body velocity beyond 1e16 on an axis; clamped.";

// Returns true when the value had to be changed. With the bound of 1e16 that the report names,
// -3e16 becomes -1e16. NaN is handled apart because it compares false with both limits and would
// come out of the clamp as NaN.
bool Body2DSW::hold_velocity(real_t &r_velocity) {
	if (body2d_within(r_velocity, VELOCITY_MAX))
		return false;
	r_velocity = Math::is_nan(r_velocity) ? 0 : CLAMP(r_velocity, -VELOCITY_MAX, VELOCITY_MAX);
	return true;
}

bool Body2DSW::hold_velocity(Vector2 &r_velocity) {
	// Both axes are held before the results are combined; joining the two calls with || would
	// leave y unchecked whenever x was clamped.
	const bool x = hold_velocity(r_velocity.x);
	const bool y = hold_velocity(r_velocity.y);
	return x || y;
}

// Only what no game sets gets here (a force of 1e30, a bias over an overlap
// of a billion units, masses a billion apart): each such body is reported
// once, since whatever pushed it usually goes on pushing every step.
void Body2DSW::_hold_velocities_in_step() {
	bool held = hold_velocity(linear_velocity);
	// The call stands to the left of || so that it runs even when an earlier velocity was already
	// held.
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
void Body2DSW::_hold_origin_in_step(Vector2 &r_origin) {
	for (int i = 0; i < 2; i++) {
		// NaN is tested first since it fails both comparisons below and would otherwise be stored
		// as the new place.
		if (Math::is_nan(r_origin[i])) {
			r_origin[i] = get_transform().get_origin()[i];
			linear_velocity[i] = 0;
		} else if (r_origin[i] > ORIGIN_MAX) {
			r_origin[i] = ORIGIN_MAX;
			// Only the outward part of the velocity goes: past the positive edge 50 becomes 0
			// while -50 stays, so the body can still come back.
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

// Queues the body once however many changes come before the recomputation. Outside a space nothing
// is queued; set_space does it on entry.
void Body2DSW::_update_inertia() {
	if (get_space() && !inertia_update_list.in_list())
		get_space()->body_add_to_inertia_update_list(&inertia_update_list);
}

// Recomputes the inverse mass and inertia for the current mode. For a rigid body the mass is split
// over the shapes by the area of their bounding rectangles, and each share adds its own moment
// plus share times squared distance from the body's origin. A mass of 8 over areas 1 and 3 gives
// shares of 2 and 6; if the first shape lies 2 units off the origin, that offset adds 2 * 4 = 8.
void Body2DSW::update_inertias() {
	switch (mode) {
		case Physics2DServer::BODY_MODE_RIGID: {
			real_t total_area = 0;
			for (int i = 0; i < get_shape_count(); i++)
				total_area += get_shape_aabb(i).get_area();

			real_t inertia = 0;
			// Shapes with no extent at all leave the split undefined: the
			// body then keeps its mass but gets no rotational inertia from
			// them, rather than NaN from 0 / 0.
			if (total_area > 0) {
				for (int i = 0; i < get_shape_count(); i++) {
					const Matrix32 &mtx = get_shape_transform(i);
					real_t area = get_shape_aabb(i).get_area();
					real_t shape_mass = area * mass / total_area;
					inertia += get_shape(i)->get_moment_of_inertia(shape_mass, mtx.get_scale()) + shape_mass * mtx.get_origin().length_squared();
				}
			}
			// A zero inverse means the quantity can't be changed: without inertia, torques do not
			// turn the body.
			_inv_inertia = inertia != 0 ? 1.0 / inertia : 0.0;
			_inv_mass = mass != 0 ? 1.0 / mass : 0.0;
		} break;
		case Physics2DServer::BODY_MODE_KINEMATIC:
		case Physics2DServer::BODY_MODE_STATIC: {
			_inv_inertia = 0;
			_inv_mass = 0;
		} break;
		case Physics2DServer::BODY_MODE_CHARACTER: {
			// A character is pushed by forces but never turned by them. The division below relies
			// on set_param refusing a mass of zero or less.
			_inv_inertia = 0;
			_inv_mass = 1.0 / mass;
		} break;
	}
}

// Links the body into the space's active list or takes it out. The early return keeps a body from
// being linked twice.
void Body2DSW::set_active(bool p_active) {
	if (active == p_active)
		return;

	// The flag is stored even where no list is touched, for a static body or one outside a space,
	// so set_space looks at both the flag and the mode when it links the body.
	active = p_active;
	if (!p_active) {
		if (get_space() && active_list.in_list())
			get_space()->body_remove_from_active_list(&active_list);
	} else {
		if (mode == Physics2DServer::BODY_MODE_STATIC)
			return; // static bodies are never stepped
		if (get_space())
			get_space()->body_add_to_active_list(&active_list);
	}
}

void Body2DSW::set_param(Physics2DServer::BodyParameter p_param, real_t p_value) {
	// Bounce and friction scale every contact impulse of the body, the
	// gravity scale and the damping its velocities on every step: a NaN or
	// an infinity would fill them with NaNs or throw the body to the edge of
	// the world. The mass has checks of its own below.
	if (p_param != Physics2DServer::BODY_PARAM_MASS)
		ERR_FAIL_COND(!body2d_finite(p_value));
	switch (p_param) {
		case Physics2DServer::BODY_PARAM_BOUNCE: bounce = p_value; break;
		case Physics2DServer::BODY_PARAM_FRICTION: friction = p_value; break;
		case Physics2DServer::BODY_PARAM_MASS: {
			ERR_FAIL_COND(p_value<=0);
			// NaN passes the test above and an infinite mass turns the
			// gravity force into inf * 0: both would poison every impulse.
			ERR_FAIL_COND(Math::is_nan(p_value) || Math::is_inf(p_value));
			mass = p_value;
			// The new mass is stored at once, but the inverses the solver works with change only
			// when update_inertias runs.
			_update_inertia();
		} break;
		case Physics2DServer::BODY_PARAM_GRAVITY_SCALE: gravity_scale = p_value; break;
		case Physics2DServer::BODY_PARAM_LINEAR_DAMP: linear_damp = p_value; break;
		case Physics2DServer::BODY_PARAM_ANGULAR_DAMP: angular_damp = p_value; break;
		default: break;
	}
}

real_t Body2DSW::get_param(Physics2DServer::BodyParameter p_param) const {
	switch (p_param) {
		case Physics2DServer::BODY_PARAM_BOUNCE: return bounce;
		case Physics2DServer::BODY_PARAM_FRICTION: return friction;
		case Physics2DServer::BODY_PARAM_MASS: return mass;
		case Physics2DServer::BODY_PARAM_GRAVITY_SCALE: return gravity_scale;
		case Physics2DServer::BODY_PARAM_LINEAR_DAMP: return linear_damp;
		case Physics2DServer::BODY_PARAM_ANGULAR_DAMP: return angular_damp;
		default: break;
	}
	return 0;
}

void Body2DSW::set_mode(Physics2DServer::BodyMode p_mode) {
	Physics2DServer::BodyMode prev = mode;
	mode = p_mode;

	switch (p_mode) {
		case Physics2DServer::BODY_MODE_STATIC:
		case Physics2DServer::BODY_MODE_KINEMATIC: {
			// Static and kinematic bodies may carry scale in their transform, which needs the full
			// affine inverse. set_state strips scale from the other modes, so the plain inverse is
			// enough there.
			_set_inv_transform(get_transform().affine_inverse());
			_inv_mass = 0;
			_set_static(p_mode == Physics2DServer::BODY_MODE_STATIC);
			// A kinematic body stays active here only if it has a contact buffer to fill.
			// Otherwise it waits for a new transform to wake it.
			set_active(p_mode == Physics2DServer::BODY_MODE_KINEMATIC && contacts.size());
			linear_velocity = Vector2();
			angular_velocity = 0;
			// Arms set_state to apply the next transform directly. Setting kinematic again on a
			// kinematic body does not arm it a second time.
			if (mode == Physics2DServer::BODY_MODE_KINEMATIC && prev != mode)
				first_time_kinematic = true;
		} break;
		case Physics2DServer::BODY_MODE_RIGID:
		case Physics2DServer::BODY_MODE_CHARACTER: {
			// The inverse mass is right at once; the inertia follows through the queue below.
			_inv_mass = mass > 0 ? (1.0 / mass) : 0;
			_set_static(false);
		} break;
	}

	_update_inertia();
}

// Besides the inertia, what touches the body may have changed: a neighbour asleep on top of it
// could have lost its support.
void Body2DSW::_shapes_changed() {
	_update_inertia();
	wakeup_neighbours();
}

void Body2DSW::set_state(Physics2DServer::BodyState p_state, const Variant &p_variant) {
	switch (p_state) {
		case Physics2DServer::BODY_STATE_TRANSFORM: {
			// A NaN or infinite transform would spread through every contact
			// and joint the body takes part in: keep the last good one.
			Matrix32 checked = p_variant;
			ERR_FAIL_COND(!body2d_finite(checked.elements[0]) || !body2d_finite(checked.elements[1]) || !body2d_finite(checked.elements[2]));
			// A place beyond the bound is refused and the old transform stays, unlike a velocity
			// beyond its bound, which is clamped and accepted.
			ERR_FAIL_COND(!body2d_within(checked.elements[2], ORIGIN_MAX));
			if (mode == Physics2DServer::BODY_MODE_KINEMATIC) {
				// Only the target is stored. The next step derives the velocity from the gap to it
				// and then moves the body there, so that contacts feel the motion.
				new_transform = p_variant;
				set_active(true);
				// The first transform after turning kinematic is a placement, not a motion.
				// Applied at once, it leaves no gap, so the jump from the old place yields no
				// velocity.
				if (first_time_kinematic) {
					_set_transform(p_variant);
					_set_inv_transform(get_transform().affine_inverse());
					first_time_kinematic = false;
				}
			} else if (mode == Physics2DServer::BODY_MODE_STATIC) {
				_set_transform(p_variant);
				_set_inv_transform(get_transform().affine_inverse());
				// A static body is never stepped, so sleeping bodies that rest on it have to be
				// woken here to notice the move.
				wakeup_neighbours();
			} else {
				Matrix32 t = p_variant;
				// Removes scale and skew, which the plain inverse below depends on.
				t.orthonormalize();
				new_transform = get_transform(); // the reference of the swept rectangles
				_set_transform(t);
				_set_inv_transform(get_transform().inverse());
			}
			wakeup();
		} break;
		case Physics2DServer::BODY_STATE_LINEAR_VELOCITY: {
			Vector2 velocity = p_variant;
			// NaN and infinity are refused and leave the old velocity; a finite value that is
			// merely too large is clamped and used.
			ERR_FAIL_COND(!body2d_finite(velocity));
			if (hold_velocity(velocity) && velocity_clamp_report_due())
				ERR_PRINT(VELOCITY_CLAMPED);
			linear_velocity = velocity;
			wakeup();
		} break;
		case Physics2DServer::BODY_STATE_ANGULAR_VELOCITY: {
			real_t velocity = p_variant;
			ERR_FAIL_COND(!body2d_finite(velocity));
			if (hold_velocity(velocity) && velocity_clamp_report_due())
				ERR_PRINT(VELOCITY_CLAMPED);
			angular_velocity = velocity;
			wakeup();
		} break;
		case Physics2DServer::BODY_STATE_SLEEPING: {
			if (mode == Physics2DServer::BODY_MODE_STATIC || mode == Physics2DServer::BODY_MODE_KINEMATIC)
				break;
			bool do_sleep = p_variant;
			if (do_sleep) {
				// Cleared so that the body wakes at rest instead of going on with the speed it had
				// when put to sleep.
				linear_velocity = Vector2();
				angular_velocity = 0;
				set_active(false);
			} else {
				set_active(true);
			}
		} break;
		case Physics2DServer::BODY_STATE_CAN_SLEEP: {
			can_sleep = p_variant;
			// A rigid body already asleep would stay so despite the new setting, so it is woken.
			// Characters are left as they are.
			if (mode == Physics2DServer::BODY_MODE_RIGID && !active && !can_sleep)
				set_active(true);
		} break;
	}
}

Variant Body2DSW::get_state(Physics2DServer::BodyState p_state) const {
	switch (p_state) {
		case Physics2DServer::BODY_STATE_TRANSFORM: return get_transform();
		case Physics2DServer::BODY_STATE_LINEAR_VELOCITY: return linear_velocity;
		case Physics2DServer::BODY_STATE_ANGULAR_VELOCITY: return angular_velocity;
		case Physics2DServer::BODY_STATE_SLEEPING: return !is_active();
		case Physics2DServer::BODY_STATE_CAN_SLEEP: return can_sleep;
	}
	return Variant();
}

void Body2DSW::set_space(Space2DSW *p_space) {
	if (get_space()) {
		// Has to come before the space changes, while the links that lead to the neighbours still
		// stand.
		wakeup_neighbours();

		// The list nodes belong to the old space; a node left in one of its lists would have that
		// space go on working on a body that is gone from it.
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
		// set_active would return early here because the flag is already true, so the body is
		// linked directly.
		if (active && mode != Physics2DServer::BODY_MODE_STATIC)
			get_space()->body_add_to_active_list(&active_list);
	}
}

// Keeps the list in rising priority, a new area going behind those of equal priority. Into
// priorities 0, 2, 2 a new 1 goes to index 1 and a new 2 to index 3.
void Body2DSW::add_area(Area2DSW *p_area) {
	int pos = 0;
	while (pos < areas.size() && !(p_area->get_priority() < areas[pos].area->get_priority()))
		pos++;
	areas.insert(pos, AreaCMP(p_area));
}

// Takes out a single entry, so a body that entered through two shape pairs stays under the area
// until the second pair ends too. An area not in the list is ignored.
void Body2DSW::remove_area(Area2DSW *p_area) {
	int index = areas.find(AreaCMP(p_area));
	if (index >= 0)
		areas.remove(index);
}

void Body2DSW::_compute_area_gravity(const Area2DSW *p_area) {
	if (p_area->is_gravity_point()) {
		// For point gravity the vector is a position in the area's own space. Only the direction
		// to it counts: with a gravity of 10, bodies 3 and 300 units away both get 10.
		Vector2 to_point = p_area->get_transform().xform(p_area->get_gravity_vector()) - get_transform().get_origin();
		gravity += to_point.normalized() * p_area->get_gravity();
	} else {
		gravity += p_area->get_gravity_vector() * p_area->get_gravity();
	}
}

// First half of the step, run before the solver. The body must be in a space, whose default area
// supplies gravity and damping where no other area does.
void Body2DSW::integrate_forces(real_t p_step) {
	if (mode == Physics2DServer::BODY_MODE_STATIC)
		return;

	Area2DSW *def_area = get_space()->get_default_area();
	ERR_FAIL_COND(!def_area);

	gravity = Vector2();
	const Area2DSW *damp_area = def_area;

	bool replace = false;
	if (!areas.empty()) {
		// An area's priority can change while the body is inside and the setter does not touch
		// this list, so the order made by add_area may be out of date.
		areas.sort();
		// Damping comes from the area of highest priority alone, even when gravity is summed over
		// several.
		damp_area = areas[areas.size() - 1].area;
		// Gravity is added from the highest priority down until an area replaces the rest. With
		// priorities 3 (combine), 2 (replace) and 1 (combine), areas 3 and 2 count, while 1 and
		// the default area are left out.
		for (int i = areas.size() - 1; i >= 0; i--) {
			_compute_area_gravity(areas[i].area);
			if (areas[i].area->get_space_override_mode() == Physics2DServer::AREA_SPACE_OVERRIDE_REPLACE) {
				replace = true;
				break;
			}
		}
	}
	if (!replace)
		_compute_area_gravity(def_area);

	gravity *= gravity_scale;

	// A negative damp on the body means it takes the area's: -1 in an area with 0.1 gives 0.1,
	// while 0 stays 0 and switches damping off.
	area_linear_damp = linear_damp >= 0 ? linear_damp : damp_area->get_linear_damp();
	area_angular_damp = angular_damp >= 0 ? angular_damp : damp_area->get_angular_damp();

	Vector2 motion;
	bool do_motion = false;

	if (mode == Physics2DServer::BODY_MODE_KINEMATIC) {
		// Covers the gap to the target in exactly one step: 2 units in a step of 0.5 give a
		// velocity of 4. The step must not be zero.
		linear_velocity = (new_transform.get_origin() - get_transform().get_origin()) / p_step;

		// The current y axis seen from the target's frame is (0, 1) when nothing turned, which
		// gives an angle of 0. The result lies within half a turn, so a larger turn in one step is
		// read as the shorter way round.
		Vector2 axis = new_transform.affine_inverse().basis_xform(get_transform().elements[1]);
		angular_velocity = Math::atan2(axis.x, axis.y) / p_step;

		motion = new_transform.get_origin() - get_transform().get_origin();
		do_motion = true;
	} else {
		if (!omit_force_integration) {
			Vector2 force = gravity * mass + applied_force;
			real_t torque = applied_torque;

			real_t damp = 1.0 - p_step * area_linear_damp;
			// Without the floor, strong damping would reverse the motion: a damp of 3 with a step
			// of 0.5 gives -0.5.
			if (damp < 0)
				damp = 0;
			real_t angular_damp_factor = 1.0 - p_step * area_angular_damp;
			if (angular_damp_factor < 0)
				angular_damp_factor = 0;

			// Damping is applied before the forces are added, so this step's push arrives
			// undamped.
			linear_velocity *= damp;
			angular_velocity *= angular_damp_factor;

			linear_velocity += force * _inv_mass * p_step;
			angular_velocity += torque * _inv_inertia * p_step;
			// Forces have no bound of their own: what a huge one (or one on
			// a tiny mass) made is held before the solver squares it.
			if (unlikely(!body2d_within(linear_velocity, VELOCITY_MAX) || !body2d_within(angular_velocity, VELOCITY_MAX)))
				_hold_velocities_in_step();
		}

		if (continuous_cd_mode != Physics2DServer::CCD_MODE_DISABLED) {
			motion = new_transform.get_origin() - get_transform().get_origin();
			do_motion = true;
		}
	}

	// The biased velocities last one step. They start from zero here, add to the motion in
	// integrate_velocities and are never carried into the body's real velocity, so pushing
	// overlaps apart does not leave it with extra speed.
	biased_angular_velocity = 0;
	biased_linear_velocity = Vector2();

	if (do_motion)
		_update_shapes_with_motion(motion);

	// Contacts are gathered afresh each step; the old entries stay in the buffer and are
	// overwritten.
	contact_count = 0;
}

void Body2DSW::integrate_velocities(real_t p_step) {
	if (mode == Physics2DServer::BODY_MODE_STATIC)
		return;

	// Done before the kinematic branch returns, so kinematic bodies get their callback as well.
	if (fi_callback && !direct_state_query_list.in_list())
		get_space()->body_add_to_state_query_list(&direct_state_query_list);

	if (mode == Physics2DServer::BODY_MODE_KINEMATIC) {
		// The target itself is taken rather than velocity times step, so rounding can't make the
		// body miss it.
		_set_transform(new_transform, false);
		_set_inv_transform(new_transform.affine_inverse());
		// A kinematic body with a contact buffer stays active even at rest, since it could
		// otherwise not report what runs into it.
		if (contacts.size() == 0 && linear_velocity == Vector2() && angular_velocity == 0)
			set_active(false); // it stopped moving: nothing left to step
		return;
	}

	real_t total_angular_velocity = angular_velocity + biased_angular_velocity;
	// The solver's impulses may leave a velocity past the bound (a bias
	// over a deep overlap, masses far apart). The rate of turn is the test
	// of the angular ones (NaN fails it too); a linear one past the bound
	// carries the body out of the world in this step, where the test of the
	// origin below holds it.
	if (unlikely(!body2d_within(total_angular_velocity, VELOCITY_MAX))) {
		_hold_velocities_in_step();
		// Summed again because the hold has changed the parts. Two parts that are each within the
		// bound can still add up to twice the bound.
		total_angular_velocity = angular_velocity + biased_angular_velocity;
	}
	Vector2 total_linear_velocity = linear_velocity + biased_linear_velocity;

	// A positive angular velocity lowers the angle in this matrix convention: from 1.0, a velocity
	// of 2 over a step of 0.1 leads to 0.8.
	real_t angle = get_transform().get_rotation() - total_angular_velocity * p_step;
	Vector2 pos = get_transform().get_origin() + total_linear_velocity * p_step;
	if (unlikely(!body2d_within(pos, ORIGIN_MAX)))
		_hold_origin_in_step(pos);

	// Building the matrix anew from angle and position keeps the basis free of scale and skew over
	// many steps, as the plain inverse below requires.
	_set_transform(Matrix32(angle, pos), continuous_cd_mode == Physics2DServer::CCD_MODE_DISABLED);
	_set_inv_transform(get_transform().inverse());

	if (continuous_cd_mode != Physics2DServer::CCD_MODE_DISABLED)
		new_transform = get_transform();
}

void Body2DSW::add_constraint(Constraint2DSW *p_constraint, int p_pos) {
	Space2DSW *in = get_space();
	// While the space holds its island links, the change is recorded in an entry of the space
	// instead of going through the direct path below.
	if (in && in->is_holding_island_links()) {
		Space2DSW::IslandLinkChange &change = in->hold_island_link_change(false);
		change.body = this;
		// Cleared first so that a refusal shows: if it is still null after set, the entry just
		// opened describes no link and has to be dropped again.
		change.link.constraint = nullptr;
		island_links.set(p_constraint, p_pos, &change.link);
		if (!change.link.constraint)
			in->drop_last_held_entry(); // the position was refused
		return;
	}
	island_links.set(p_constraint, p_pos);
	constraint_map_stale = true;
}

void Body2DSW::remove_constraint(Constraint2DSW *p_constraint) {
	Space2DSW *in = get_space();
	if (in && in->is_holding_island_links()) {
		Space2DSW::IslandLinkChange &change = in->hold_island_link_change(true);
		change.body = this;
		change.link.constraint = p_constraint;
		// The serial is copied now because a constraint calls this from its destructor, as
		// AreaPair2DSW does, and can't be asked later. The shift leaves the lowest bit 0: serial 5
		// is stored as 10.
		change.link.serial_pos = p_constraint->get_creation_serial() << 1;
		change.link.partner = nullptr;
		return;
	}
	island_links.erase(p_constraint);
	constraint_map_stale = true;
}

const Body2DSW::ConstraintMap &Body2DSW::get_constraint_map() const {
	// The map is a cache of the links, rebuilt only when asked for after a direct change. The
	// returned reference is to that one map, so a later rebuild changes what an earlier caller
	// holds.
	if (constraint_map_stale) {
		constraint_map.clear();
		for (size_t i = 0; i < island_links.size(); i++)
			constraint_map.insert(ConstraintKey(island_links[i].constraint), island_links[i].pos());
		constraint_map_stale = false;
	}
	return constraint_map;
}

// Wakes the sleeping rigid bodies that share a constraint with this one. Constraints with an empty
// body list, such as area pairs, add nothing.
void Body2DSW::wakeup_neighbours() {
	for (size_t l = 0; l < island_links.size(); l++) {
		const Constraint2DSW *c = island_links[l].constraint;
		Body2DSW **bodies = c->get_body_ptr();
		for (int i = 0; i < c->get_body_count(); i++) {
			// This is the body itself, at its own position in the constraint.
			if (i == island_links[l].pos())
				continue;
			Body2DSW *b = bodies[i];
			if (b->mode != Physics2DServer::BODY_MODE_RIGID)
				continue;
			if (!b->is_active())
				b->set_active(true);
		}
	}
}

void Body2DSW::call_queries() {
	if (fi_callback) {
		Physics2DDirectBodyStateSW *dbs = Physics2DDirectBodyStateSW::singleton;
		// One state object serves every body and is pointed at this one just for the call, so a
		// callback must not keep it for later use.
		dbs->body = this;

		// The callback may replace or clear its own record: the call works
		// on copies, never on the record it could delete.
		Variant v = dbs;
		Variant udata = fi_callback->callback_udata;
		StringName method = fi_callback->method;
		const Variant *vp[2] = { &v, &udata };

		Object *obj = ObjectDB::get_instance(fi_callback->id);
		if (!obj) {
			// The receiver is gone, so the record is dropped and later flushes do not look it up
			// again.
			set_force_integration_callback(0, StringName());
		} else {
			Variant::CallError ce;
			// Without user data the method gets the state alone, so a receiver then has to take
			// one argument, not two.
			int argc = (udata.get_type() == Variant::NIL) ? 1 : 2;
			obj->call(method, vp, argc, ce);
		}
	}
}

bool Body2DSW::sleep_test(real_t p_step) {
	// These modes agree to sleep at any time, so they never keep other bodies awake.
	if (mode == Physics2DServer::BODY_MODE_KINEMATIC || mode == Physics2DServer::BODY_MODE_STATIC)
		return true;
	if (mode == Physics2DServer::BODY_MODE_CHARACTER)
		return !active; // characters never fall asleep by themselves
	if (!can_sleep)
		return false;

	Space2DSW *space = get_space();
	// Comparing squares saves the square root; the linear threshold is squared to match.
	if (Math::abs(angular_velocity) < space->get_body_angular_velocity_sleep_treshold() && Math::abs(linear_velocity.length_squared()) < space->get_body_linear_velocity_sleep_treshold() * space->get_body_linear_velocity_sleep_treshold()) {
		still_time += p_step;
		// Strictly greater: with a time to sleep of 0.5 and steps of 0.25, the body is ready at
		// the third still step, not the second. One step above either threshold starts the count
		// again.
		return still_time > space->get_body_time_to_sleep();
	}

	still_time = 0;
	return false;
}

// Replaces the record the body owns; an id of 0 only removes it. The old record is deleted here,
// even when the call comes from inside its own callback.
void Body2DSW::set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata) {
	if (fi_callback) {
		memdelete(fi_callback);
		fi_callback = nullptr;
	}

	if (p_id != 0) {
		fi_callback = memnew(ForceIntegrationCallback);
		fi_callback->id = p_id;
		fi_callback->method = p_method;
		fi_callback->callback_udata = p_udata;
	}
}

void Body2DSW::set_max_contacts_reported(int p_size) {
	// The buffer refuses a negative size itself, with its own report.
	contacts.resize(p_size);
	// Read from the buffer rather than from p_size, since a refused size does not take effect.
	reports_contacts = !contacts.empty();
	for (int i = 0; i < contacts.size(); i++)
		contacts[i] = Contact();
	contact_count = 0;
	// A kinematic body at rest may have been taken off the active list and would collect no
	// contacts until it moved.
	if (mode == Physics2DServer::BODY_MODE_KINEMATIC && p_size)
		set_active(true);
}

// Keeps the deepest contacts once the buffer is full. With depths 0.1 and 0.4 in a buffer of two,
// a new 0.3 replaces the 0.1, while a new 0.05 is dropped. At equal depth the kept one stays.
void Body2DSW::add_contact(const Vector2 &p_local_pos, const Vector2 &p_local_normal, float p_depth, int p_local_shape, const Vector2 &p_collider_pos, int p_collider_shape, ObjectID p_collider_instance_id, const RID &p_collider, const Vector2 &p_collider_velocity_at_pos) {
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
			// The first entry is taken without comparison, so there is a candidate whatever depth
			// it holds.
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

Body2DSW::Body2DSW() :
		CollisionObject2DSW(TYPE_BODY),
		active_list(this),
		inertia_update_list(this),
		direct_state_query_list(this) {
	_set_static(false);
}

Body2DSW::~Body2DSW() {
	// The record is made in set_force_integration_callback and has no other owner.
	if (fi_callback)
		memdelete(fi_callback);
}

// ---- Physics2DDirectBodyStateSW ------------------------------------------------

void Physics2DDirectBodyStateSW::set_linear_velocity(const Vector2 &p_velocity) {
	// This path goes straight to the body's setter instead of through set_state, so it repeats the
	// same refusal and clamp.
	ERR_FAIL_COND(!body2d_finite(p_velocity));
	Vector2 velocity = p_velocity;
	if (Body2DSW::hold_velocity(velocity) && body->velocity_clamp_report_due())
		ERR_PRINT(Body2DSW::VELOCITY_CLAMPED);
	body->set_linear_velocity(velocity);
}

void Physics2DDirectBodyStateSW::set_angular_velocity(real_t p_velocity) {
	ERR_FAIL_COND(!body2d_finite(p_velocity));
	real_t velocity = p_velocity;
	// The clamp comes first in the condition, so the body is asked whether a report is due only
	// when a value was really changed.
	if (Body2DSW::hold_velocity(velocity) && body->velocity_clamp_report_due())
		ERR_PRINT(Body2DSW::VELOCITY_CLAMPED);
	body->set_angular_velocity(velocity);
}
