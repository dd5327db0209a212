/*************************************************************************/
/*  test_e2e_animation.cpp                                               */
/*************************************************************************/
// A game whose sprite an animation moves, turns and fades: the project's
// script poses it at fixed times (seek, so the frame rate does not matter)
// with the animation its scene holds in XML and with the same animation
// read from the binary file, and saves what the window shows; each picture
// is compared with its reference. A sweep through the animation then calls
// the script's function at the method keys.

#include "e2e/e2e_run_util.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// GL draws the same frame every run; a channel may still be this far off...
const int ANIM_SHOT_TOLERANCE = 4;
// ...in this many of the 320x240 pixels (edge pixels of the turned sprite).
const int ANIM_SHOT_MAX_DIFFERING = 24;

TEST(E2EAnimation, PosesMatchTheReferencesInBothFormats) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::TempDir dir("varlo_e2e_anim_");
	ASSERT_FALSE(dir.path().empty());
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-path", std::string(VARLO_E2E_PROJECTS) + "/anim", "-anim_out=" + dir.path() }, dir.path(), 120);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	// The calls run at the end of the frame of the sweep.
	EXPECT_EQ(varlo_test::program_lines(r.out), (std::vector<std::string>{ "done 1", "marker 1 on time", "marker 2 late" })) << r.out;
	EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;

	struct Shot {
		const char *file;
		const char *reference;
	};
	// The binary animation's pose at 0.5 s is the XML one's.
	const Shot shots[] = {
		{ "shot_xml_0.png", "e2e/data/anim_0.png" },
		{ "shot_xml_500.png", "e2e/data/anim_500.png" },
		{ "shot_xml_1000.png", "e2e/data/anim_1000.png" },
		{ "shot_bin_500.png", "e2e/data/anim_500.png" },
	};
	for (const Shot &s : shots) {
		SCOPED_TRACE(s.file);
		Image img = varlo_test::e2e_read_png(dir.path() + "/" + s.file);
		ASSERT_EQ(img.get_width(), 320);
		ASSERT_EQ(img.get_height(), 240);
		EXPECT_TRUE(varlo_test::image_matches_reference(img, s.reference, ANIM_SHOT_TOLERANCE, ANIM_SHOT_MAX_DIFFERING));
	}
}

} // namespace
