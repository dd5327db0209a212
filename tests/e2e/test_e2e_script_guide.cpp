/*************************************************************************/
/*  test_e2e_script_guide.cpp                                            */
/*************************************************************************/
// What docs/script_language.md and the class reference tell a newcomer,
// run through the built program: the guide's scene change, word for word,
// into a 3D room (which draws only through a camera made current), the
// value types' constructors and argument counts, and the defaults of
// RayCast and AnimationPlayer. The projects are under
// tests/e2e/projects/scene_change and script_guide.

#include "e2e/e2e_guide.h"
#include "e2e/e2e_run_util.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string script_guide_page() {
	const std::string readme = VARLO_README;
	return varlo_test::guide_read(readme.substr(0, readme.rfind('/') + 1) + "docs/script_language.md");
}

// The guide's first code block that holds p_text, or empty.
std::string guide_block_holding(const std::string &p_page, const std::string &p_text) {
	for (const varlo_test::GuideBlock &b : varlo_test::guide_blocks(p_page)) {
		if (b.text.find(p_text) != std::string::npos)
			return b.text;
	}
	return std::string();
}

// The "At:" line of the report a script's reload makes when its parse
// failed, its line read from the source so that it follows the code.
std::string reload_parse_failure_at() {
	const std::string readme = VARLO_README;
	const std::string file = "modules/rivoduda/kl_script_resource.cpp";
	const std::string source = varlo_test::guide_read(readme.substr(0, readme.rfind('/') + 1) + file);
	const size_t reload = source.find("_err_print_error(\"RIVoduda::reload\"");
	const size_t fail = source.find("ERR_FAIL_V(ERR_PARSE_ERROR);", reload);
	if (reload == std::string::npos || fail == std::string::npos)
		return "(the reload's parse failure is not in " + file + ")";
	const long line = 1 + std::count(source.begin(), source.begin() + fail, '\n');
	return "   At: " + file + ":" + std::to_string(line) + ".";
}

// A copy of tests/e2e/projects/p_name in a folder of the test's own, which
// is also the runs' home ("user://").
class E2EScriptGuide : public ::testing::Test {
protected:
	varlo_test::TempDir dir;
	std::string project;

	void copy_project(const std::string &p_name) {
		ASSERT_TRUE(dir.make("varlo_e2e_guide_"));
		project = dir.path() + "/" + p_name;
		std::error_code ec;
		std::filesystem::copy(std::string(VARLO_E2E_PROJECTS) + "/" + p_name, project, std::filesystem::copy_options::recursive, ec);
		ASSERT_FALSE(ec) << ec.message();
	}
	varlo_test::VarloRunResult run(const std::vector<std::string> &p_args, const std::string &p_display = std::string()) {
		varlo_test::VarloRunOptions options;
		options.program = VARLO_PROGRAM_PATH;
		options.args = p_args;
		options.cwd = project;
		options.home = dir.path();
		options.display = p_display;
		options.timeout_seconds = 120;
		return varlo_test::varlo_run(options);
	}
};

// How many pixels of p_frame differ from its top left one (the clear
// colour wherever nothing is drawn there).
int pixels_drawn(const Image &p_frame) {
	const Color background = p_frame.get_pixel(0, 0);
	int drawn = 0;
	for (int y = 0; y < p_frame.get_height(); y++)
		for (int x = 0; x < p_frame.get_width(); x++)
			drawn += p_frame.get_pixel(x, y) != background;
	return drawn;
}

// A viewport makes its first camera current only when it becomes ready,
// which the root is long before a scene is switched to: a room whose
// camera was saved without "current" draws nothing after a 2D scene, where
// the same file as the main scene draws its cube. A camera saved current,
// or made current by the room's _ready, draws it after the switch too, and
// so does any camera of the new room when the scene left had the current
// one, which hands over as it leaves.
TEST_F(E2EScriptGuide, SceneChangeDrawsOnlyThroughACameraMadeCurrent) {
	const std::string display = varlo_test::varlo_test_display();
	ASSERT_NE(display, "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	const std::string page = script_guide_page();
	ASSERT_NE(page, "") << "docs/script_language.md cannot be read";
	const std::string change = guide_block_holding(page, "func _switch(");
	ASSERT_NE(change, "") << "the guide's scene change (func _switch) is missing";
	const std::string made_current = guide_block_holding(page, "make_current()");
	ASSERT_NE(made_current, "") << "the guide's camera made current in _ready is missing";
	ASSERT_NO_FATAL_FAILURE(copy_project("scene_change"));
	// The guide's functions, as the body of the autoload's base script and
	// of the script of the room that makes its camera current.
	std::ofstream(project + "/switch.kl") << "extends Node\n\n" + change;
	std::ofstream(project + "/room_ready.kl") << "extends Spatial\n\n" + made_current;

	varlo_test::VarloRunResult made = run({ "-script", "make_scenes.kl" });
	ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
	ASSERT_EQ(varlo_test::program_lines(made.out), (std::vector<std::string>{ "saved res://menu.xml", "saved res://room_plain.xml", "saved res://room_current.xml", "saved res://room_ready.xml" })) << made.out << made.err;

	struct Case {
		const char *how;
		std::vector<std::string> args; // after the capture's file
		const char *camera_line;
		bool draws;
	};
	const Case cases[] = {
		{ "switched to, camera saved without current", { "-room=res://room_plain.xml" }, "current camera: none", false },
		{ "switched to, camera saved current", { "-room=res://room_current.xml" }, "current camera: Camera of res://room_current.xml", true },
		{ "switched to, make_current() in the room's _ready", { "-room=res://room_ready.xml" }, "current camera: Camera of res://room_ready.xml", true },
		{ "the same room as the main scene", { "room_plain.xml" }, "current camera: Camera of res://room_plain.xml", true },
		// The current camera of the scene left hands over to the new one's.
		{ "switched to from a room whose camera is current", { "room_current.xml", "-room=res://room_plain.xml" }, "current camera: Camera of res://room_plain.xml", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.how);
		const std::string capture = dir.path() + "/frame.png";
		std::filesystem::remove(capture);
		std::vector<std::string> args = { "-capture=" + capture };
		args.insert(args.end(), c.args.begin(), c.args.end());
		varlo_test::VarloRunResult r = run(args, display);
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
		// The driver reports the material shader it frees on the way out.
		EXPECT_EQ(varlo_test::program_lines(r.out), (std::vector<std::string>{ c.camera_line, "freed code id 1" })) << r.out << r.err;
		EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
		const Image frame = varlo_test::e2e_read_png(capture);
		ASSERT_EQ(frame.get_width(), 160);
		ASSERT_EQ(frame.get_height(), 120);
		// The cube covers a good part of the frame; a plain frame has not
		// one pixel of another colour.
		if (c.draws)
			EXPECT_GT(pixels_drawn(frame), 1000);
		else
			EXPECT_EQ(pixels_drawn(frame), 0);
	}
}

// A script makes an image of a size from the empty one (Image() resized,
// then converted), not with Image's constructor, which takes no size; a
// method of a value type ignores surplus arguments as an engine method
// does, while a missing one and a surplus one to a script function are
// reported.
TEST_F(E2EScriptGuide, ValueTypesAndArgumentCountsAsTheGuideSays) {
	ASSERT_NO_FATAL_FAILURE(copy_project("script_guide"));
	varlo_test::VarloRunResult r = run({ "-script", "values.kl" });
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	const std::vector<std::string> expected = {
		"Image().resized(16, 8): 16x8, RGBA True, pixel 0,0,0,1",
		"put_pixel: 1,0,0,1",
		"saved and loaded: True, 16x8, pixel 1,0,0,1",
		"ERROR: image_of_a_size: Invalid call. Unexisting 'Image' constructor.",
		"   At: res://values.kl:12.",
		"Image(side, side, false, Image.FORMAT_RGBA): ",
		"ERROR: RIVoduda::reload: Parse Error: Invalid arguments for 'Image'' constructor.",
		"   At: res://image_size.kl:6.",
		"ERROR: reload: Method/Function Failed, returning: ERR_PARSE_ERROR",
		reload_parse_failure_at(),
		"written out, the script compiles: False",
		"Vector2(3, 4).length(5): 5",
		"Vector2(1, 2).dot(Vector2(1, 1), 7, 8): 3",
		"set_name(\"A\", 5): A",
		"ERROR: too_few_for_dot: Invalid call to function 'dot' in base 'Vector2'. Expected 1 arguments.",
		"   At: res://values.kl:15.",
		"Vector2(1, 2).dot(): ",
		"ERROR: too_many_for_a_script_function: Invalid call to function 'take_one' in base 'Object'. Expected 1 arguments.",
		"   At: res://values.kl:18.",
		"take_one(1, 2): ",
	};
	EXPECT_EQ(varlo_test::guide_output(r.out), expected) << r.out << r.err;
}

// A RayCast (and a RayCast2D) starts disabled and does not collide until
// set_enabled(true); an AnimationPlayer's tracks are taken from its root,
// ".." by default, so ".:transform/scale" scales the parent and
// "..:transform/scale" the parent's parent.
TEST_F(E2EScriptGuide, RayCastAndAnimationPlayerDefaults) {
	ASSERT_NO_FATAL_FAILURE(copy_project("script_guide"));
	varlo_test::VarloRunResult r = run({ "-script", "defaults.kl" });
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	const std::vector<std::string> expected = {
		"RayCast enabled: False",
		"RayCast2D enabled: False",
		"AnimationPlayer root: ..",
		"from the player under the crate, \"..:transform/scale\" to 2 and \".:transform/scale\" to 3: level 2,2, crate 3,3",
		"colliding after 3 steps: False",
		"enabled, colliding after 3 more: True",
	};
	EXPECT_EQ(varlo_test::guide_output(r.out), expected) << r.out << r.err;
}

} // namespace
