/*************************************************************************/
/*  step_2d_sw.h                                                         */
/*************************************************************************/
// Advances one space by one fixed step: force integration, islands through
// the constraints, setup and solver passes, velocity integration, sleep.
//
// Islands are runs of the stepper's arrays of the bodies and constraints
// the walk takes, which are stamped with a counter that only grows, so
// nothing is cleared between steps and a step allocates nothing once the
// arrays and the walk stack have grown to the largest scene.
#ifndef VARLO_SERVERS_PHYSICS_2D_STEP_2D_SW_H
#define VARLO_SERVERS_PHYSICS_2D_STEP_2D_SW_H

#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/body_pair_2d_sw.h"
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
		// One past the serial of the last constraint the body has taken or
		// found taken (0: none): its links are in serial order, so a
		// constraint of two whose other body is walking here is taken when
		// its serial is below this, and the walk need not read the
		// constraint to know.
		uint64_t done_serial = 0;
	};
	// The walk keeps its own stack: an island of a long chain of bodies
	// would otherwise recurse once per body and overflow the thread stack.
	std::vector<PopulateFrame> populate_stack; // a plain array: no shared-copy check per frame
	// The space's active bodies at the start of the step, in the list's
	// order (the walks up to the islands' setup leave the list as it is).
	std::vector<Body2DSW *> active_bodies;
	// Every island's bodies in the order the walk took them, island after
	// island; island_starts holds where each island's run begins. The sleep
	// test goes over these, from the last taken, and asks for bodies
	// ahead.
	std::vector<Body2DSW *> island_bodies;
	std::vector<size_t> island_starts;
	// The same for the constraints each island takes, and where each island
	// with any begins; then the pairs of the moved areas, each set up on its
	// own. Setup goes over them from the last taken, and asks ahead.
	std::vector<Constraint2DSW *> island_constraints;
	std::vector<size_t> constraint_starts;
	std::vector<Constraint2DSW *> area_constraints;
	// Every island's constraints with something to solve, island after
	// island, each in the order setup takes them, so that each of the solver's
	// passes walks an array and can fetch ahead instead of waiting on every
	// link. Taken while setup has each constraint at hand; solve_ends holds
	// where each island's run ends.
	std::vector<Constraint2DSW *> solve_order;
	// For each of them, which of a contact pair's contacts made rows
	// (contact i as bit i; 0 for the rest), so the impulses are taken back
	// without reading the pair's counts and flags again.
	std::vector<uint32_t> solve_taken;
	// An island of contact pairs only is solved as rows: its active
	// contacts one after another, its bodies' velocities in a compact array
	// (solve_bodies[i] owns solve_states[i]), both kept from step to step.
	// The rows and the bodies' slots are taken during setup, while each
	// pair is at hand; the states when the island is solved, after every
	// setup has had its say on the bodies' velocities.
	std::vector<BodyPairContactRow> solve_rows;
	std::vector<BodyPairSolveState> solve_states;
	std::vector<Body2DSW *> solve_bodies;
	uint64_t _solve_run = 0;
	// Where each island's run ends in solve_order and, for an island of
	// contact pairs only, in solve_rows and solve_bodies.
	struct IslandEnd {
		size_t order;
		size_t rows;
		size_t bodies;
		bool pairs_only;
	};
	std::vector<IslandEnd> solve_ends;

	void _push_island_body(Body2DSW *p_body, int &r_depth);
	void _populate_island(Body2DSW *p_body);
	bool _taken_from(const Body2DSW *p_across, uint64_t p_serial, int p_depth) const;
	void _setup_island(Constraint2DSW *const *p_first, size_t p_count, float p_delta);
	void _solve_island(const IslandEnd &p_begin, const IslandEnd &p_end, int p_iterations, float p_delta);
	void _solve_rows(const IslandEnd &p_begin, const IslandEnd &p_end, int p_iterations);
	void _check_suspend(size_t p_begin, size_t p_end, float p_delta);

public:
	void step(Space2DSW *p_space, float p_delta, int p_iterations);
	uint64_t get_step_count() const { return _step; }

	Step2DSW() {}
};

#endif // VARLO_SERVERS_PHYSICS_2D_STEP_2D_SW_H
