/*************************************************************************/
/*  step_sw.h                                                            */
/*************************************************************************/
// Advances one space by one fixed step: force integration, islands through
// the constraints, setup and solver passes, velocity integration, sleep.
//
// Islands are chains through the bodies' and constraints' own links,
// stamped with a counter that only grows, so nothing is cleared between
// steps and a step allocates nothing once the walk stack has grown to the
// largest island.
#ifndef VARLO_SERVERS_PHYSICS_STEP_SW_H
#define VARLO_SERVERS_PHYSICS_STEP_SW_H

#include "core/map.h"
#include "core/vector.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/constraint_sw.h"
#include "servers/physics/space_sw.h"

#include <vector>

class StepSW {
	uint64_t _step = 1;

	// One body being walked: the constraint it is at, and the next body
	// index of that constraint (-1 before the constraint is taken).
	struct PopulateFrame {
		BodySW *body = nullptr;
		size_t link = 0; // in body's island links
		int next_index = -1;
	};
	// The walk keeps its own stack: an island of a long chain of bodies
	// would otherwise recurse once per body and overflow the thread stack.
	Vector<PopulateFrame> populate_stack;
	// The acting chain of each island, kept between steps for its room.
	std::vector<ConstraintSW *> solve_islands;
	// One island's acting constraints in chain order, for the passes.
	std::vector<ConstraintSW *> solve_order;

	void _push_island_body(BodySW *p_body, BodySW **p_island, int &r_depth);
	void _populate_island(BodySW *p_body, BodySW **p_island, ConstraintSW **p_constraint_island);
	// Sets up every constraint of the island and returns the chain of those
	// that act this step (setup true), in the same order; null if none.
	ConstraintSW *_setup_island(ConstraintSW *p_island, float p_delta);
	void _solve_island(ConstraintSW *p_island, int p_iterations, float p_delta);
	void _check_suspend(BodySW *p_island, float p_delta);

public:
	void step(SpaceSW *p_space, float p_delta, int p_iterations);
	uint64_t get_step_count() const { return _step; }

	StepSW() {}
};

#endif // VARLO_SERVERS_PHYSICS_STEP_SW_H
