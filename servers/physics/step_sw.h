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
#include "servers/physics/body_pair_sw.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/constraint_sw.h"
#include "servers/physics/space_sw.h"

#include <vector>

class StepSW {
	uint64_t _step = 1;

	// One body being walked: the constraint it is at, and the next body
	// index of that constraint (-1 before the constraint is taken).
	// The body's links are read once into the frame: the walk changes no
	// link.
	struct PopulateFrame {
		BodySW *body = nullptr;
		const BodySW::IslandLinkList::Link *links = nullptr;
		size_t link_count = 0;
		size_t link = 0; // in body's island links
		int next_index = -1;
	};
	// The walk keeps its own stack: an island of a long chain of bodies
	// would otherwise recurse once per body and overflow the thread stack.
	// A std::vector: the walk indexes it at every link, and Vector's
	// writable index unshares first.
	std::vector<PopulateFrame> populate_stack;
	// Every constraint the island walks took, in the order taken, and where
	// each island's run of them starts (an area pair taken on its own is a
	// run of one). A run is set up from its end back, the order the
	// constraints were chained in when each walk put them in front.
	std::vector<ConstraintSW *> taken;
	// The active bodies in the order of the list as the island loop walked
	// it; kept between steps for their room.
	std::vector<BodySW *> active_bodies;
	std::vector<size_t> taken_starts;
	// Whether the walk of the island took a constraint, those it left out
	// of the setup too.
	bool island_took = false;
	// One constraint that acts this step and the cache lines its solve
	// reads, read from the constraint in setup (while it is in the cache),
	// so that a pass can ask for them ahead without a load of its own.
	struct Acting {
		ConstraintSW *constraint;
		int lines;
	};
	// The acting constraints of every island, each island's run ending at
	// acting_ends; kept between steps for their room.
	std::vector<Acting> acting;
	std::vector<size_t> acting_ends;
	// The rows of the contact pairs of each island that acts, in the order
	// of acting_ends, and whether that island acts through contact pairs
	// alone (then its passes run on the rows).
	BodyPairSW::Rows pair_rows;
	std::vector<bool> pairs_only;
	bool use_rows = true;
	uint64_t row_islands = 0;

	void _push_island_body(BodySW *p_body, BodySW **p_island, int &r_depth);
	void _populate_island(BodySW *p_body, BodySW **p_island);
	// Sets up every constraint of taken[p_start, p_end) from the end back
	// and appends those that act this step (setup true) to acting.
	void _setup_island(size_t p_start, size_t p_end, float p_delta);
	void _solve_island(Acting *p_island, size_t p_count, int p_iterations, float p_delta);
	void _check_suspend(BodySW *p_island, float p_delta);

public:
	void step(SpaceSW *p_space, float p_delta, int p_iterations);
	uint64_t get_step_count() const { return _step; }
	/// Whether an island of contact pairs alone is solved on flat rows (the
	/// default) or through each pair's own solve; the bits are the same.
	void set_use_rows(bool p_use) { use_rows = p_use; }
	/// Islands solved on rows so far.
	uint64_t get_row_island_count() const { return row_islands; }
	/// The rows of the last step, and their counts so far.
	const BodyPairSW::Rows &get_pair_rows() const { return pair_rows; }
	/// Whether an island's rows may be solved in waves (the default); the
	/// bits are the same.
	void set_use_waves(bool p_use) { pair_rows.set_use_waves(p_use); }
	/// The rows a step of the waves takes at most (see Rows::set_wave_lanes).
	void set_wave_lanes(int p_lanes) { pair_rows.set_wave_lanes(p_lanes); }

	StepSW() {}
};

#endif // VARLO_SERVERS_PHYSICS_STEP_SW_H
