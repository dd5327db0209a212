/*************************************************************************/
/*  step_2d_sw.h                                                         */
/*************************************************************************/
// Advances one space by one fixed step: force integration, islands through
// the constraints, setup and solver passes, velocity integration, sleep.
//
// Islands are chains through the bodies' and constraints' own links,
// stamped with a counter that only grows, so nothing is cleared between
// steps and a step allocates nothing once the walk stack has grown to the
// largest island.
#ifndef VARLO_SERVERS_PHYSICS_2D_STEP_2D_SW_H
#define VARLO_SERVERS_PHYSICS_2D_STEP_2D_SW_H

#include "core/map.h"
#include "core/vector.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/constraint_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

#include <vector>

class Step2DSW {
	uint64_t _step = 1;

	// One body being walked: the constraint it is at, and the next body
	// index of that constraint (-1 before the constraint is taken).
	struct PopulateFrame {
		Body2DSW *body = nullptr;
		size_t link = 0; // in body's island links
		int next_index = -1;
	};
	// The walk keeps its own stack: an island of a long chain of bodies
	// would otherwise recurse once per body and overflow the thread stack.
	Vector<PopulateFrame> populate_stack;
	// One island's constraints in the order of its chain, so that each of
	// the solver's passes walks an array and can fetch ahead instead of
	// waiting on every link.
	std::vector<Constraint2DSW *> solve_order;

	// An island of contact pairs alone is solved from copies side by side:
	// its bodies' velocities, and its active contacts in solve order. A
	// large island's pairs and bodies lie all over the heap; the copies
	// stay in the cache over the passes. The arithmetic and its order are
	// BodyPair2DSW::solve's and Body2DSW::apply_impulse's; only where the
	// numbers sit differs.
	struct SolverBody {
		Vector2 linear_velocity;
		real_t angular_velocity;
		Vector2 biased_linear_velocity;
		real_t biased_angular_velocity;
		real_t inv_mass;
		real_t inv_inertia;
		Body2DSW *body;

		Vector2 get_linear_velocity() const { return linear_velocity; }
		real_t get_angular_velocity() const { return angular_velocity; }
		Vector2 get_biased_linear_velocity() const { return biased_linear_velocity; }
		real_t get_biased_angular_velocity() const { return biased_angular_velocity; }
		// As Body2DSW's.
		void apply_impulse(const Vector2 &p_pos, const Vector2 &p_j) {
			linear_velocity += p_j * inv_mass;
			angular_velocity += inv_inertia * p_pos.cross(p_j);
		}
		void apply_bias_impulse(const Vector2 &p_pos, const Vector2 &p_j) {
			biased_linear_velocity += p_j * inv_mass;
			biased_angular_velocity += inv_inertia * p_pos.cross(p_j);
		}
	};
	struct SolverContact {
		int a, b; // in solver_bodies
		Vector2 normal, rA, rB;
		real_t mass_normal, mass_tangent, bias, bounce, friction;
		real_t acc_normal_impulse, acc_tangent_impulse, acc_bias_impulse;
		void *source; // the pair's contact, for the impulses
	};
	uint64_t _solver_pass = 0;
	std::vector<SolverBody> solver_bodies;
	std::vector<SolverContact> solver_contacts;
	int _solver_slot(Body2DSW *p_body);
	bool _solve_contacts_packed(int p_iterations);

	void _push_island_body(Body2DSW *p_body, Body2DSW **p_island, int &r_depth);
	void _populate_island(Body2DSW *p_body, Body2DSW **p_island, Constraint2DSW **p_constraint_island);
	void _setup_island(Constraint2DSW *p_island, float p_delta);
	void _solve_island(Constraint2DSW *p_island, int p_iterations, float p_delta);
	void _check_suspend(Body2DSW *p_island, float p_delta);

public:
	void step(Space2DSW *p_space, float p_delta, int p_iterations);
	uint64_t get_step_count() const { return _step; }

	Step2DSW() {}
};

#endif // VARLO_SERVERS_PHYSICS_2D_STEP_2D_SW_H
