/*************************************************************************/
/*  physics_bounds_rows.h                                                */
/*************************************************************************/
// The cases the 2D and the 3D software physics servers' bounds suites
// share, written once and run against each server
// (physics/test_physics_server_sw_bounds.cpp,
// physics_2d/test_physics_2d_server_sw_bounds.cpp):
//   physics_bounds_step_rows ..... runs of steps asked for, and whether each
//                                  is taken as asked

#ifndef VARLO_TESTS_SERVERS_PHYSICS_BOUNDS_ROWS_H
#define VARLO_TESTS_SERVERS_PHYSICS_BOUNDS_ROWS_H

#include <cfloat>
#include <vector>

/// A run of p_count steps of p_step each.
struct PhysicsBoundsStepRun {
	float step;
	int count;
};

struct PhysicsBoundsStepRow {
	const char *name;
	std::vector<PhysicsBoundsStepRun> runs;
	bool exact; // every step is taken as asked
};

/// Steps shorter than a server takes (1e-6 s) wait until those after them
/// add up to one; p_step is the fixed frame's.
inline std::vector<PhysicsBoundsStepRow> physics_bounds_step_rows(float p_step) {
	const float tiny = 0.001f * 0.0005f; // 1,000 steps a second at 0.0005
	// clang-format off
	return {
		{ "a sixtieth", { { p_step, 30 } }, true },
		{ "the shortest", { { 1e-6f, 100 } }, true },
		{ "1,000 a second at time scale 0.0005", { { tiny, 2000 } }, false },
		{ "a third of the shortest", { { 1e-6f / 3, 1000 } }, false },
		{ "just under the shortest", { { 0.999e-6f, 1000 } }, false },
		{ "time scale 1e-30", { { p_step * 1e-30f, 100 } }, false },
		{ "the smallest float", { { FLT_TRUE_MIN, 100 } }, false },
		{ "tiny, then a sixtieth, then tiny", { { tiny, 3 }, { p_step, 5 }, { tiny, 7 }, { 1e-6f, 4 } }, false },
	};
	// clang-format on
}

#endif // VARLO_TESTS_SERVERS_PHYSICS_BOUNDS_ROWS_H
