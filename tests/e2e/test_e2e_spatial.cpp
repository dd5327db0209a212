/*************************************************************************/
/*  test_e2e_spatial.cpp                                                 */
/*************************************************************************/
// A 3D scene drawn by the built program on the test display: the project's
// script builds a camera, a lit, shadowed cube on a floor, captures one
// frame and quits; the frame is compared with a reference picture.

#include "e2e/e2e_run_util.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {


TEST(E2ESpatial, ProgramDrawsTheLitScene) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::TempDir dir("varlo_e2e_spatial_");
	ASSERT_FALSE(dir.path().empty());
	const std::string capture = dir.path() + "/frame.png";
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-path", std::string(VARLO_E2E_PROJECTS) + "/spatial", "-capture=" + capture }, dir.path(), 240);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	// The driver reports the material shader it frees on the way out.
	EXPECT_EQ(varlo_test::program_lines(r.out), (std::vector<std::string>{ "spatial capture saved", "freed code id 1" })) << r.out << r.err;
	EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;

	Image frame = varlo_test::e2e_read_png(capture);
	ASSERT_EQ(frame.get_width(), 160);
	ASSERT_EQ(frame.get_height(), 120);
	// llvmpipe draws the same frame every run; the tolerance absorbs
	// rounding of another software GL build.
	EXPECT_TRUE(varlo_test::image_matches_reference(frame, "e2e/data/spatial_frame.png", 8, 40));
}

} // namespace
