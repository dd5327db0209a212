/*************************************************************************/
/*  test_e2e_vehicle.cpp                                                 */
/*************************************************************************/
// The built program driving a raycast vehicle on its fixed step
// (tests/e2e/projects/vehicle_drive): four wheels settle on a flat floor,
// an engine force drives the car for two seconds, the brake stops it. The
// script prints the chassis' place after each stage and how many wheels
// were on the floor.

#include "e2e/e2e_run_util.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Stage {
	char name[16] = {};
	float x = 0, y = 0, z = 0;
	int on_floor = -1;
};

TEST(E2EVehicle, DrivesAFixedDistanceWithItsWheelsOnTheFloor) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	const std::string project = std::string(VARLO_E2E_PROJECTS) + "/vehicle_drive";
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-path", project }, project, 120);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	const std::vector<std::string> lines = varlo_test::program_lines(r.out);
	ASSERT_EQ(lines.size(), 4u) << r.out << r.err;
	Stage st[4];
	const char *names[4] = { "settled", "driven", "stopped", "held" };
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(lines[i]);
		ASSERT_EQ(sscanf(lines[i].c_str(), "%15s %f %f %f %d", st[i].name, &st[i].x, &st[i].y, &st[i].z, &st[i].on_floor), 5);
		EXPECT_STREQ(st[i].name, names[i]);
		// On its four suspensions, the chassis box (0.25 deep) clear of the
		// floor, and never off its straight line.
		EXPECT_EQ(st[i].on_floor, 4);
		EXPECT_GT(st[i].y, 0.55f);
		EXPECT_LT(st[i].y, 0.575f);
		EXPECT_LT(std::abs(st[i].x), 1e-4f);
	}
	EXPECT_LT(std::abs(st[0].z), 1e-4f);
	// 4 m/s^2 (four wheels of engine force 40 on a mass of 40) for two
	// seconds would be 8 units; the body's default linear damping keeps it
	// to 7.43.
	EXPECT_NEAR(st[1].z, 7.425f, 0.01f);
	EXPECT_NEAR(st[2].z, 11.53f, 0.01f);
	// Braked: under 0.01 units a second over the last half second.
	EXPECT_LT(std::abs(st[3].z - st[2].z), 0.005f);
}

} // namespace
