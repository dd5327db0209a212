/*************************************************************************/
/*  test_e2e_physics_3d_nodes.cpp                                        */
/*************************************************************************/
// The built program running scenes of the 3D physics nodes and of
// navigation on its fixed step (tests/e2e/projects/physics_3d_nodes): a
// rigid crate comes to rest on a static triangle mesh, a kinematic ball
// slides along one wall into a corner with a second, an area reports a body
// entering and leaving through its signals, and a navigation path goes round
// an obstacle. The script prints its figures; the area's lines come from its
// signal handlers.

#include "e2e/e2e_run_util.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(E2EPhysics3DNodes, BodiesRestSlideCrossAnAreaAndFindAPathInTheProgram) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	const std::string project = std::string(VARLO_E2E_PROJECTS) + "/physics_3d_nodes";
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-path", project }, project, 120);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	const std::vector<std::string> lines = varlo_test::program_lines(r.out);
	ASSERT_EQ(lines.size(), 7u) << r.out << r.err;

	// The navigation mesh links when its instance enters the tree and
	// unlinks when it leaves at the end.
	EXPECT_EQ(lines[0], "LINK");
	EXPECT_EQ(lines[6], "UNLINK");

	// Moved in at step 20 and out at 40: each report comes with the next
	// step's server pass.
	int enter_step = 0, exit_step = 0;
	ASSERT_EQ(sscanf(lines[1].c_str(), "enter visitor %d", &enter_step), 1) << lines[1];
	ASSERT_EQ(sscanf(lines[2].c_str(), "exit visitor %d", &exit_step), 1) << lines[2];
	EXPECT_TRUE(enter_step > 20 && enter_step <= 22) << enter_step;
	EXPECT_TRUE(exit_step > 40 && exit_step <= 42) << exit_step;

	// The crate's centre rests half its size above the mesh, sunk by at
	// most the allowed penetration, near where it was dropped, at rest.
	float cx, cy, cz, speed;
	ASSERT_EQ(sscanf(lines[3].c_str(), "crate %f %f %f speed %f", &cx, &cy, &cz, &speed), 4) << lines[3];
	EXPECT_GT(cy, 0.45f);
	EXPECT_LE(cy, 0.501f);
	EXPECT_NEAR(cx, 0.3f, 0.1f);
	EXPECT_NEAR(cz, -0.2f, 0.1f);
	EXPECT_LT(speed, 0.05f);

	// The ball (radius 0.5) never passes the first wall's face at x = 1002
	// by more than the move's margin, and ends in the corner with the
	// second wall, at z = 4 - 0.5, after sliding along both.
	float max_x, bx, bz;
	int hits = 0;
	ASSERT_EQ(sscanf(lines[4].c_str(), "ball %f %f %f hits %d", &max_x, &bx, &bz, &hits), 4) << lines[4];
	EXPECT_LE(max_x, 1001.52f);
	EXPECT_NEAR(bx, 1001.5f, 0.02f);
	EXPECT_NEAR(bz, 3.5f, 0.02f);
	EXPECT_GT(hits, 100);

	// Round the obstacle's two near corners, from and to the mesh points
	// under the given ends.
	EXPECT_EQ(lines[5], "path (1, 0, 2.5) (2, 0, 2) (4, 0, 2) (5, 0, 2.5) length 4.236") << r.out;
}

} // namespace
