/*************************************************************************/
/*  test_e2e_tile_map_scene.cpp                                          */
/*************************************************************************/
// The built program drawing a tile map and running physics and navigation
// on it (tests/e2e/projects/tile_map_scene): a rigid crate falls onto the
// tiles' collision and rests on the row's top, a navigation path goes
// around the polygon's hole by its corners, and the frame captured after the
// crate came to rest matches the reference picture.
//
// The crate steps on the fixed step and the capture is queued on a fixed
// step, so the frame is the same on every run; the tolerance only absorbs
// rounding of a different software GL build.

#include "e2e/e2e_run_util.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(E2ETileMapScene, CrateRestsOnTheTilesPathAvoidsTheHoleAndTheFrameMatches) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::TempDir dir("varlo_e2e_tiles_");
	const std::string capture = dir.path() + "/frame.png";
	const std::string project = std::string(VARLO_E2E_PROJECTS) + "/tile_map_scene";
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-path", project, "-tile_test=" + capture }, project, 120);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	// The navigation server announces each polygon it links and unlinks.
	const std::vector<std::string> expected = {
		"LINK",
		"path 20,45 140,30 180,30 300,45",
		"path clear of the hole True",
		"crate rests True True",
		"capture saved",
		"UNLINK",
	};
	EXPECT_EQ(varlo_test::program_lines(r.out), expected) << r.out << r.err;
	Image frame = varlo_test::e2e_read_png(capture);
	ASSERT_FALSE(frame.empty()) << "no capture at " << capture;
	EXPECT_TRUE(varlo_test::image_matches_reference(frame, "e2e/data/tile_map_scene.png", 8, 64));
}

} // namespace
