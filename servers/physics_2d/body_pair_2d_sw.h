/*************************************************************************/
/*  body_pair_2d_sw.h                                                    */
/*************************************************************************/
// The contact constraint between one shape of a body and one shape of
// another: the space makes it when the broad phase pairs the two shapes and
// deletes it when they part.
//
// setup (once a step): filters (masks, exceptions, two immovable bodies),
// runs the narrow phase into a cache of at most two contacts kept from step
// to step (warm starting), falls back to a ray for fast bodies, applies
// one-way collision, reports contacts to the bodies that ask, and prepares
// each active contact's masses, bias and restitution.
// solve (8 times a step): sequential impulses per contact: the bias
// impulse on the biased velocities, then normal and friction together.
//
// Every point exchanged in setup is in world orientation with A's origin
// at (0, 0), which keeps the numbers small far from the world origin.
#ifndef VARLO_SERVERS_PHYSICS_2D_BODY_PAIR_2D_SW_H
#define VARLO_SERVERS_PHYSICS_2D_BODY_PAIR_2D_SW_H

#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/constraint_2d_sw.h"

class BodyPair2DSW : public Constraint2DSW {
	enum {
		MAX_CONTACTS = 2
	};
	union {
		struct {
			Body2DSW *A;
			Body2DSW *B;
		};
		Body2DSW *_arr[2];
	};

	int shape_A;
	int shape_B;

	Space2DSW *space;

	struct Contact {
		Vector2 normal; // from A into B
		Vector2 local_A, local_B; // in each body's own orientation
		float acc_normal_impulse = 0;
		float acc_tangent_impulse = 0;
		float acc_bias_impulse = 0;
		float mass_normal = 0, mass_tangent = 0;
		float bias = 0;
		float depth = 0;
		bool active = false;
		Vector2 rA, rB; // lever arms, world orientation
		bool reused = false;
		float bounce = 0;
	};

	Vector2 offset_B; // B's origin minus A's
	Vector2 sep_axis;
	Contact contacts[MAX_CONTACTS];
	int contact_count;
	bool collided;

	static void _add_contact(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_self);
	void _contact_added_callback(const Vector2 &p_point_A, const Vector2 &p_point_B);
	bool _collide_direct(const Shape2DSW *p_shape_A, const Matrix32 &p_xform_A, const Shape2DSW *p_shape_B, const Matrix32 &p_xform_B, bool &r_collided);
	void _validate_contacts();
	bool _one_way_allows(const Vector2 &p_direction, real_t p_normal_sign, const Body2DSW *p_other) const;
	bool _test_ccd(float p_step, Body2DSW *p_A, int p_shape_A, const Matrix32 &p_xform_A, Body2DSW *p_B, int p_shape_B, const Matrix32 &p_xform_B, bool p_swap_result = false);

	friend class BodyPair2DSWTest;

public:
	/// False when the pair has nothing to solve this step.
	bool setup(float p_step) override;
	void solve(float p_step) override;
	/// solve returns at once unless the shapes collided this step.
	bool is_idle() const override { return !collided; }

	int get_contact_count() const { return contact_count; }
	bool is_colliding() const { return collided; }

	BodyPair2DSW(Body2DSW *p_A, int p_shape_A, Body2DSW *p_B, int p_shape_B);
	~BodyPair2DSW() override;
};

#endif // VARLO_SERVERS_PHYSICS_2D_BODY_PAIR_2D_SW_H
