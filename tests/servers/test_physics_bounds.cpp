/*************************************************************************/
/*  test_physics_bounds.cpp                                              */
/*************************************************************************/
// The steps a physics server takes out of the steps it is asked for.

#include "servers/physics_bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct CarryRun {
	const char *name;
	std::vector<float> steps; // asked for in turn, round after round
};

} // namespace

// Over a long run the time taken stays within the shortest step behind the
// time asked for, and ahead of it by no more than half the rounding of the
// step last taken to a float; steps that are all long enough are taken as
// they are.
TEST(PhysicsStepCarry, TimeTakenStaysWithinTheShortestStepOfTheTimeAskedFor) {
	const float min_step = 0.000001f;
	const std::vector<CarryRun> runs = {
		{ "60 a second", { 1.0f / 60.0f } },
		{ "1,000 a second at a time scale of 0.0005", { 0.0005f / 1000.0f } },
		{ "tiny steps of mixed sizes", { 3e-7f, 7e-8f, 9.1e-7f, 2.5e-7f } },
		{ "tiny steps between long ones", { 1.0f / 60.0f, 4e-7f, 4e-7f, 1.0f / 144.0f, 9e-7f } },
	};
	for (const CarryRun &run : runs) {
		SCOPED_TRACE(run.name);
		PhysicsStepCarry carry;
		long double asked = 0, taken = 0;
		double most_behind = 0, most_ahead = 0;
		bool taken_as_asked = true;
		for (int i = 0; i < 100000; i++) {
			const float step = run.steps[i % run.steps.size()];
			asked += step;
			float r_step = 0;
			if (carry.take(step, min_step, r_step)) {
				EXPECT_GE(r_step, min_step);
				taken += r_step;
				taken_as_asked = taken_as_asked && r_step == step;
				const double ahead = double(taken - asked);
				// Half an ulp of the step just taken, as a double.
				const double half_rounding = std::ldexp(1.0, std::ilogb(r_step) - 24);
				ASSERT_LE(ahead, half_rounding) << "at step " << i;
				most_ahead = std::max(most_ahead, ahead);
			}
			const double behind = double(asked - taken);
			ASSERT_LT(behind, min_step) << "at step " << i;
			most_behind = std::max(most_behind, behind);
		}
		bool all_long = true;
		for (float s : run.steps)
			all_long = all_long && s >= min_step;
		EXPECT_EQ(taken_as_asked, all_long);
		if (all_long) {
			EXPECT_EQ(most_behind, 0.0);
		}
	}
}
