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

#include <vector>

// A body's velocities while contacts are solved, away from the body: in
// registers over one pair's contacts, or in the stepper's compact array
// over an island's rows. The same operations as Body2DSW::apply_impulse
// and apply_bias_impulse, written back once.
struct BodyPairSolveState {
	Vector2 v;
	real_t w;
	Vector2 bv;
	real_t bw;
	real_t inv_mass;
	real_t inv_inertia;

	BodyPairSolveState() {}
	explicit BodyPairSolveState(const Body2DSW *p_body) :
			v(p_body->get_linear_velocity()),
			w(p_body->get_angular_velocity()),
			bv(p_body->get_biased_linear_velocity()),
			bw(p_body->get_biased_angular_velocity()),
			inv_mass(p_body->get_inv_mass()),
			inv_inertia(p_body->get_inv_inertia()) {}

	inline void apply_impulse(const Vector2 &p_pos, const Vector2 &p_j) {
		v += p_j * inv_mass;
		w += inv_inertia * p_pos.cross(p_j);
	}
	inline void apply_bias_impulse(const Vector2 &p_pos, const Vector2 &p_j) {
		bv += p_j * inv_mass;
		bw += inv_inertia * p_pos.cross(p_j);
	}
	inline void store(Body2DSW *p_body) const {
		p_body->set_linear_velocity(v);
		p_body->set_angular_velocity(w);
		p_body->set_biased_linear_velocity(bv);
		p_body->set_biased_angular_velocity(bw);
	}
};

// One active contact as the solver passes need it, laid out for a pass
// that walks an island's contacts in a row; a and b are the bodies' slots
// in the stepper's compact array.
struct BodyPairContactRow {
	Vector2 normal;
	Vector2 rA, rB;
	real_t mass_normal, mass_tangent;
	real_t bias, bounce;
	real_t friction; // the product of both bodies' frictions
	real_t acc_normal_impulse, acc_tangent_impulse, acc_bias_impulse;
	uint32_t a, b;
};

// The clamps of the contact solve as MAX and CLAMP take them, to the bit
// (NaNs and signed zeros included), without a branch: whether an impulse
// clamps changes from contact to contact, so a branch on it is missed
// often, and the solve is run eight times a step over every contact.
// MAXSS and MINSS on the scalar registers the solve's arithmetic is in:
// the intrinsics' vector forms had moved each operand through a general
// register and back to clear the upper lanes, on the path from one
// contact's impulse to the next's, and plain selects against a constant
// are compiled to a branch.
static inline real_t body_pair_max(real_t p_a, real_t p_b) {
#if defined(__SSE2__) && defined(__GNUC__)
	// MAXSS returns its first operand when it is greater, else the second.
	__asm__("maxss %1, %0"
			: "+x"(p_a)
			: "x"(p_b));
	return p_a;
#else
	return MAX(p_a, p_b);
#endif
}
static inline real_t body_pair_clamp(real_t p_v, real_t p_min, real_t p_max) {
#if defined(__SSE2__) && defined(__GNUC__)
	// MINSS returns its first operand when it is less, else the second:
	// p_max when p_v > p_max, else p_v; then p_min where p_v < p_min.
	real_t upper = p_max;
	__asm__("minss %1, %0"
			: "+x"(upper)
			: "x"(p_v));
	real_t below, r;
	__asm__("movaps %[v], %[below]\n\t"
			"cmpltss %[lo], %[below]\n\t"
			"movaps %[below], %[r]\n\t"
			"andps %[lo], %[r]\n\t"
			"andnps %[up], %[below]\n\t"
			"orps %[below], %[r]"
			: [below] "=&x"(below), [r] "=&x"(r)
			: [v] "x"(p_v), [lo] "x"(p_min), [up] "x"(upper));
	return r;
#else
	return CLAMP(p_v, p_min, p_max);
#endif
}

// One contact's sequential impulses: the bias impulse on the biased
// velocities, then normal and friction together. The pair's solve and the
// stepper's rows both run this.
template <class Contact>
static inline __attribute__((always_inline)) void body_pair_solve_contact(Contact &c, real_t p_friction, BodyPairSolveState &a, BodyPairSolveState &b) {
	Vector2 crA(-a.w * c.rA.y, a.w * c.rA.x);
	Vector2 crB(-b.w * c.rB.y, b.w * c.rB.x);
	Vector2 dv = b.v + crB - a.v - crA;

	Vector2 crbA(-a.bw * c.rA.y, a.bw * c.rA.x);
	Vector2 crbB(-b.bw * c.rB.y, b.bw * c.rB.x);
	Vector2 dbv = b.bv + crbB - a.bv - crbA;

	real_t vn = dv.dot(c.normal);
	real_t vbn = dbv.dot(c.normal);
	Vector2 tangent = c.normal.tangent();
	real_t vt = dv.dot(tangent);

	real_t jbn = (c.bias - vbn) * c.mass_normal;
	real_t jbnOld = c.acc_bias_impulse;
	c.acc_bias_impulse = body_pair_max(jbnOld + jbn, 0.0f);

	Vector2 jb = c.normal * (c.acc_bias_impulse - jbnOld);
	a.apply_bias_impulse(c.rA, -jb);
	b.apply_bias_impulse(c.rB, jb);

	real_t jn = -(c.bounce + vn) * c.mass_normal;
	real_t jnOld = c.acc_normal_impulse;
	c.acc_normal_impulse = body_pair_max(jnOld + jn, 0.0f);

	real_t jtMax = p_friction * c.acc_normal_impulse;
	real_t jt = -vt * c.mass_tangent;
	real_t jtOld = c.acc_tangent_impulse;
	c.acc_tangent_impulse = body_pair_clamp(jtOld + jt, -jtMax, jtMax);

	Vector2 j = c.normal * (c.acc_normal_impulse - jnOld) + tangent * (c.acc_tangent_impulse - jtOld);
	a.apply_impulse(c.rA, -j);
	b.apply_impulse(c.rB, j);
}

class BodyPair2DSW : public Constraint2DSW {
	enum {
		MAX_CONTACTS = 2
	};
	// Four whole cache lines (the space's pair slots are of whole lines):
	// the flags of a contact side by side, the space read through A. The
	// counts first, in the tail of the constraint base's first line (the
	// compiler places them in its padding): a pair with one contact or
	// none is then set up from its first three lines.
	uint8_t contact_count;
	bool collided;
	int shape_A;
	int shape_B;

	struct Contact {
		Vector2 normal; // from A into B
		Vector2 local_A, local_B; // in each body's own orientation
		float acc_normal_impulse = 0;
		float acc_tangent_impulse = 0;
		float acc_bias_impulse = 0;
		float mass_normal = 0, mass_tangent = 0;
		float bias = 0;
		float depth = 0;
		Vector2 rA, rB; // lever arms, world orientation
		float bounce = 0;
		bool active = false;
		bool reused = false;
	};

	Vector2 offset_B; // B's origin minus A's
	Vector2 sep_axis;
	Contact contacts[MAX_CONTACTS];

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

	/// The active contacts as rows at the end of r_rows, A's velocities in
	/// slot p_slot_A and B's in p_slot_B; nothing when solve would idle.
	/// Returns which contacts it took, contact i as bit i.
	uint32_t append_rows(std::vector<BodyPairContactRow> &r_rows, uint32_t p_slot_A, uint32_t p_slot_B) const;
	/// Takes the impulses back from the rows append_rows made, p_taken
	/// being what it returned; returns how many rows it read. Reads and
	/// writes nothing of the pair but those contacts' impulses.
	int take_rows(const BodyPairContactRow *p_rows, uint32_t p_taken);
	/// Asks the cache for the lines take_rows writes; a hint only.
	void prefetch_impulses(uint32_t p_taken) const {
		for (int i = 0; i < MAX_CONTACTS; i++) {
			if (p_taken >> i & 1)
				__builtin_prefetch(&contacts[i].acc_normal_impulse, 1);
		}
	}
	/// Asks the cache for the slot's last line, where the second contact
	/// ends, when the pair has two; a hint only.
	void prefetch_second_contact() const {
		if (contact_count == MAX_CONTACTS)
			__builtin_prefetch(reinterpret_cast<const char *>(this) + 3 * 64, 1);
	}

	int get_contact_count() const { return contact_count; }
	bool is_colliding() const { return collided; }

	BodyPair2DSW(Body2DSW *p_A, int p_shape_A, Body2DSW *p_B, int p_shape_B);
	~BodyPair2DSW() override;
};

#endif // VARLO_SERVERS_PHYSICS_2D_BODY_PAIR_2D_SW_H
