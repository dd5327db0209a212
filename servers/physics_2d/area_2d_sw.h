/*************************************************************************/
/*  area_2d_sw.h                                                         */
/*************************************************************************/
// A 2D area as the bodies see it: the gravity and damping it hands to the
// bodies that overlap it, its priority among overlapping areas, and how it
// combines with the space's own area. Monitoring comes with the area pairs.
#ifndef VARLO_SERVERS_PHYSICS_2D_AREA_2D_SW_H
#define VARLO_SERVERS_PHYSICS_2D_AREA_2D_SW_H

#include "core/self_list.h"
#include "core/set.h"
#include "servers/physics_2d/collision_object_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

class Constraint2DSW;

class Area2DSW : public CollisionObject2DSW {
	Physics2DServer::AreaSpaceOverrideMode space_override_mode = Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED;
	float gravity = 9.80665;
	Vector2 gravity_vector = Vector2(0, -1);
	bool gravity_is_point = false;
	float point_attenuation = 1;
	float linear_damp = 0.1;
	float angular_damp = 1;
	int priority = 0;

	SelfList<Area2DSW> moved_list;
	/// The area pairs that involve this area.
	Set<Constraint2DSW *> constraints;

protected:
	void _shapes_changed() override {}

public:
	void set_space(Space2DSW *p_space) override {
		if (get_space() && moved_list.in_list())
			get_space()->area_remove_from_moved_list(&moved_list);
		_set_space(p_space);
	}

	void add_constraint(Constraint2DSW *p_constraint) { constraints.insert(p_constraint); }
	void remove_constraint(Constraint2DSW *p_constraint) { constraints.erase(p_constraint); }
	const Set<Constraint2DSW *> &get_constraints() const { return constraints; }

	void set_space_override_mode(Physics2DServer::AreaSpaceOverrideMode p_mode) { space_override_mode = p_mode; }
	Physics2DServer::AreaSpaceOverrideMode get_space_override_mode() const { return space_override_mode; }

	void set_gravity(float p_gravity) { gravity = p_gravity; }
	float get_gravity() const { return gravity; }
	void set_gravity_vector(const Vector2 &p_gravity) { gravity_vector = p_gravity; }
	Vector2 get_gravity_vector() const { return gravity_vector; }
	void set_gravity_as_point(bool p_enable) { gravity_is_point = p_enable; }
	bool is_gravity_point() const { return gravity_is_point; }
	void set_point_attenuation(float p_attenuation) { point_attenuation = p_attenuation; }
	float get_point_attenuation() const { return point_attenuation; }
	void set_linear_damp(float p_damp) { linear_damp = p_damp; }
	float get_linear_damp() const { return linear_damp; }
	void set_angular_damp(float p_damp) { angular_damp = p_damp; }
	float get_angular_damp() const { return angular_damp; }
	void set_priority(int p_priority) { priority = p_priority; }
	int get_priority() const { return priority; }

	/// A moved area's pairs are set up in the next step even when the
	/// bodies they touch sleep.
	void set_transform(const Matrix32 &p_transform) {
		if (get_space() && !moved_list.in_list())
			get_space()->area_add_to_moved_list(&moved_list);
		_set_transform(p_transform);
		_set_inv_transform(p_transform.affine_inverse());
	}

	Area2DSW() :
			CollisionObject2DSW(TYPE_AREA), moved_list(this) {}
};

#endif // VARLO_SERVERS_PHYSICS_2D_AREA_2D_SW_H
