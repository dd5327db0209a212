/*************************************************************************/
/*  test_e2e_window_sides.cpp                                            */
/*************************************************************************/
// The built program started on tests/e2e/projects/window_sides with window
// sizes a game maker may get wrong: X refuses a window of no size, and a
// side near 2^31 broke the GL driver. Each such side is reported and the
// default used, for the window and for the stretched view alike, and the
// game runs.

#include "e2e/e2e_run_util.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool window_sides_has_line(const std::string &p_text, const std::string &p_line) {
	std::stringstream ss(p_text);
	std::string line;
	while (std::getline(ss, line))
		if (line == p_line)
			return true;
	return false;
}

TEST(E2EWindowSides, ASideNoWindowCanHaveIsTheDefaultsAndTheGameRuns) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	struct Row {
		const char *display; // the [display] lines besides stretch_mode="2d"
		const char *view;
		std::vector<std::string> reports;
	};
	const Row rows[] = {
		{ "width=640\nheight=480", "view 640,480", {} },
		{ "width=0\nheight=480", "view 800,480", { "Invalid \"display/width\": 0 (must be 1 to 16384); using 800." } },
		{ "width=100000\nheight=100000", "view 800,600",
				{ "Invalid \"display/width\": 100000 (must be 1 to 16384); using 800.", "Invalid \"display/height\": 100000 (must be 1 to 16384); using 600." } },
		{ "width=640\nheight=2147483647", "view 640,600", { "Invalid \"display/height\": 2147483647 (must be 1 to 16384); using 600." } },
	};
	varlo_test::TempDir scratch("e2e_window_sides_");
	ASSERT_NE(scratch.path(), "");
	int n = 0;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.display);
		const std::string game = scratch.file("game" + std::to_string(n++));
		std::filesystem::copy(std::string(VARLO_E2E_PROJECTS) + "/window_sides", game);
		std::ofstream(game + "/engine.cfg") << "[application]\nname=\"E2E Window Sides\"\nmain_scene=\"res://main.xml\"\n[display]\nstretch_mode=\"2d\"\n"
											<< row.display << "\n";
		varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({}, game, 120);
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
		EXPECT_TRUE(window_sides_has_line(r.out, row.view)) << r.out << r.err;
		for (const std::string &report : row.reports) {
			SCOPED_TRACE(report);
			EXPECT_NE(r.out.find(report), std::string::npos) << r.out;
		}
	}
}

} // namespace
