/*************************************************************************/
/*  test_main_setup.cpp                                                  */
/*************************************************************************/
// The start-up rules that combine the command line with the project
// settings, the usage text, the refusal of a shut-down without start-up and
// the driver registrations, run in the test process.

#include "core/globals.h"
#include "core/image.h"
#include "core/io/image_loader.h"
#include "core/io/resource_loader.h"
#include "core/object_type_db.h"
#include "core/os/memory.h"
#include "drivers/register_driver_types.h"
#include "main/boot_images.h"
#include "main/main.h"
#include "main/main_settings.h"
#include "support/child_run.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the start-up functions of main in the test process through tables of rows, then checks the
// usage text, the refused shut-down and the driver registrations. The rows of one settings test
// share the Globals its fixture makes, so each loop takes its own keys out again before or after a
// row. Window modes are compared as one text, which lets a failed row show its size and flags at
// once. Where reports matter, an OutputCapture is made shortly before the call under test. Driver
// types are registered and unregistered in pairs, and the test that must start without them runs
// in a process of its own.
std::string mode_text(const OS::VideoMode &p_mode) {
	return std::to_string(p_mode.width) + "x" + std::to_string(p_mode.height) + (p_mode.fullscreen ? " full" : "") + (p_mode.resizable ? " resizable" : "");
}

// The test framework builds a new fixture object for each test, so a setting left behind by one
// test cannot reach the next.
class MainSettings : public ::testing::Test {
protected:
	// main_window_mode() is handed this pointer. main_render_thread_mode() is not, and still reads
	// and defines its setting here, so the object has to be alive whenever that function is
	// called.
	Globals *globals = nullptr;
	void SetUp() override { globals = memnew(Globals); }
	void TearDown() override { memdelete(globals); }
};

// The test size beats the project's size, but only when both of its sides are set: 1024x768
// replaces 1280x720, while 1024x0 or a width alone changes nothing.
TEST_F(MainSettings, WindowModePrecedence) {
	struct Row {
		const char *settings; // "key=int" pairs, ";"-separated
		OS::VideoMode from_args;
		bool use_custom_res;
		// Keeps the size of from_args against both pairs of size settings. The two flags are still
		// the project's if it sets them, so 800x600 full turns into plain 800x600.
		bool force_res;
		const char *expected;
	};
	// The arguments are width, height, fullscreen and resizable, so this one reads back as
	// "640x480 resizable".
	const OS::VideoMode plain(640, 480, false, true);
	const OS::VideoMode forced_full(800, 600, true, true);
	const Row rows[] = {
		{ "", plain, true, false, "640x480 resizable" },
		{ "display/width=1280;display/height=720", plain, true, false, "1280x720 resizable" },
		{ "display/width=1280;display/height=720", forced_full, true, true, "800x600 full resizable" },
		// The project's flags win over "-f".
		{ "display/fullscreen=0;display/resizable=0", forced_full, true, true, "800x600" },
		{ "display/test_width=1024;display/test_height=768", plain, true, false, "1024x768 resizable" },
		{ "display/test_width=1024;display/test_height=768", forced_full, true, true, "800x600 full resizable" },
		{ "display/width=1280;display/height=720;display/test_width=1024;display/test_height=768", plain, true, false, "1024x768 resizable" },
		{ "display/width=1280;display/height=720;display/test_width=1024;display/test_height=0", plain, true, false, "1280x720 resizable" },
		{ "display/test_width=1024", plain, true, false, "640x480 resizable" },
		// Editor mode asks the project nothing.
		{ "display/width=1280;display/height=720;display/fullscreen=1", plain, false, false, "640x480 resizable" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.settings);
		Vector<String> pairs = String(row.settings).split(";", false);
		for (int i = 0; i < pairs.size(); i++) {
			String key = pairs[i].get_slice("=", 0);
			int value = pairs[i].get_slice("=", 1).to_int();
			// The row's text carries only numbers; the two flags are stored as booleans and the
			// sizes as integers.
			if (key == "display/fullscreen" || key == "display/resizable")
				globals->set(key, value != 0);
			else
				globals->set(key, value);
		}
		EXPECT_EQ(mode_text(main_window_mode(row.from_args, row.use_custom_res, row.force_res, globals)), row.expected);
		// The next row must start from a project that sets none of these keys: a test size left
		// over from this row would win over that row's own width and height.
		for (int i = 0; i < pairs.size(); i++)
			globals->clear(pairs[i].get_slice("=", 0));
	}
}

// A side X or GL cannot make a window of is reported, and the size it
// would have replaced kept; the bounds themselves are kept.
TEST_F(MainSettings, WindowSidesOutOfRangeKeepTheSizeBefore) {
	struct Row {
		// Variants, so that a row can leave a setting out with NIL or give it the wrong type: the
		// text "wide" counts as 0 and is reported as such.
		Variant width, height, test_width, test_height;
		const char *expected;
		// Compared as a whole list, so number and order count, width before height, and an empty
		// list demands silence.
		std::vector<std::string> reports;
	};
	const Variant none;
	const OS::VideoMode plain(640, 480, false, true);
	// Each side falls back alone, to the value reached so far. With a project size of 1280x720, a
	// test size of 100000x768 gives 1280x768: the width comes from the project, not from the 640
	// of plain, and the good height is still used.
	const Row rows[] = {
		{ 0, 100000, none, none, "640x480 resizable",
				{ "Invalid \"display/width\": 0 (must be 1 to 16384); using 640.", "Invalid \"display/height\": 100000 (must be 1 to 16384); using 480." } },
		{ -1, 720, none, none, "640x720 resizable", { "Invalid \"display/width\": -1 (must be 1 to 16384); using 640." } },
		{ "wide", 2147483647, none, none, "640x480 resizable",
				{ "Invalid \"display/width\": 0 (must be 1 to 16384); using 640.", "Invalid \"display/height\": 2147483647 (must be 1 to 16384); using 480." } },
		{ 1280, 720, 100000, 768, "1280x768 resizable", { "Invalid \"display/test_width\": 100000 (must be 1 to 16384); using 1280." } },
		{ 16384, 1, none, none, "16384x1 resizable", {} },
		{ 1280, 720, 16384, 16384, "16384x16384 resizable", {} },
	};
	const char *const keys[4] = { "display/width", "display/height", "display/test_width", "display/test_height" };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.expected);
		// Same order as keys, because one index walks both arrays.
		const Variant *values[4] = { &row.width, &row.height, &row.test_width, &row.test_height };
		// NIL entries are not set at all, so the test size plays no part in the rows that give
		// none.
		for (int i = 0; i < 4; i++)
			if (values[i]->get_type() != Variant::NIL)
				globals->set(keys[i], *values[i]);
		// Made after the settings are in place and anew for each row, so it holds the reports of
		// this one call.
		varlo_test::OutputCapture cap;
		EXPECT_EQ(mode_text(main_window_mode(plain, true, false, globals)), row.expected);
		EXPECT_EQ(cap.errors(), row.reports);
		for (int i = 0; i < 4; i++)
			if (globals->has(keys[i]))
				globals->clear(keys[i]);
	}
}

// An option of 0 or more is returned as it is, 2 included. Without one the project's value counts,
// with 1 as its upper limit: 2 and 7 both give 1, while -3 comes back unchanged.
TEST_F(MainSettings, RenderThreadMode) {
	struct Row {
		int option; // -1: no "-rthread"
		int setting; // -100: not in the project
		int expected;
	};
	const Row rows[] = {
		{ -1, -100, 1 },
		{ -1, 0, 0 },
		{ -1, 1, 1 },
		{ -1, 2, 1 },
		{ -1, 7, 1 },
		{ -1, -3, -3 },
		{ 0, 2, 0 },
		{ 2, 0, 2 },
		{ 1, 0, 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::to_string(row.option) + " " + std::to_string(row.setting));
		// Cleared before the row and not after it, because main_render_thread_mode() can define
		// the setting itself and a row without a setting must not find it.
		if (globals->has("render/thread_model"))
			globals->clear("render/thread_model");
		if (row.setting != -100)
			globals->set("render/thread_model", row.setting);
		EXPECT_EQ(main_render_thread_mode(row.option), row.expected);
	}
	// Asked without the option, the setting is defined with its default.
	globals->clear("render/thread_model");
	// The last row left the setting at 0 and it has just been cleared, so the 1 read next can only
	// come from this call.
	main_render_thread_mode(-1);
	EXPECT_EQ(int(globals->get("render/thread_model")), 1);
}

// The match is exact, case included, and an unknown or empty word gives landscape: "Portrait" is
// not "portrait" and so ends up as landscape.
TEST(MainSettingsWords, ScreenOrientation) {
	struct Row {
		const char *word;
		OS::ScreenOrientation expected;
	};
	const Row rows[] = {
		{ "landscape", OS::SCREEN_LANDSCAPE },
		{ "portrait", OS::SCREEN_PORTRAIT },
		{ "reverse_landscape", OS::SCREEN_REVERSE_LANDSCAPE },
		{ "reverse_portrait", OS::SCREEN_REVERSE_PORTRAIT },
		{ "sensor_landscape", OS::SCREEN_SENSOR_LANDSCAPE },
		{ "sensor_portrait", OS::SCREEN_SENSOR_PORTRAIT },
		{ "sensor", OS::SCREEN_SENSOR },
		{ "Portrait", OS::SCREEN_LANDSCAPE },
		{ "", OS::SCREEN_LANDSCAPE },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.word);
		EXPECT_EQ(main_screen_orientation(row.word), row.expected);
	}
}

// The text is compared in one piece, tabs and line breaks included. A change to an option line has
// to be made here and also in the list of test_main_program.cpp, which checks the driver lists by
// their frame only.
TEST(MainUsage, TextIsExact) {
	varlo_test::OutputCapture cap;
	Main::print_help("bin/varlo");
	// The test platform is the Unix one: no video driver, the "dummy" audio driver.
	EXPECT_EQ(cap.text(),
			"Varlo Engine v1.0 - a 2D and 3D game engine run-time\n"
			"Usage: bin/varlo [options] [scene]\n"
			"Options:\n"
			"\t-path [dir] : Path to a game, containing engine.cfg\n"
			"\t-test [test] : Run a test.\n"
			"\t\t()\n"
			"\t-r WIDTHxHEIGHT\t : Request Screen Resolution\n"
			"\t-f\t\t : Request Fullscreen\n"
			"\t-vd DRIVER\t : Video Driver ()\n"
			"\t-ad DRIVER\t : Audio Driver (dummy)\n"
			"\t-rthread <mode>\t : Render Thread Mode ('unsafe', 'safe', 'separate).)\n"
			"\t-s,-script [script] : Run a script.\n"
			"\t-d,-debug : Debug (local stdout debugger).\n"
			"\t-rdebug ADDRESS : Remote debug (<ip>:<port> host address).\n"
			"\t-fdelay [msec]: Simulate high CPU load (delay each frame by [msec]).\n"
			"\t-bp : breakpoint list as source::line comma separated pairs, no spaces (%20,%2C,etc instead).\n"
			"\t-v : Verbose stdout mode\n"
			"\t-lang [locale]: Use a specific locale\n"
			"\t-rfs <host/ip>[:<port>] : Remote FileSystem.\n"
			"\t-rfs_pass <password> : Password for Remote FileSystem.\n"
			"\t-main_pack <file> : Run the project packed in <file>.\n"
			"\t-quiet : Print none of the game's lines (error reports still show).\n"
			"\t-nowindow : No-window mode (this platform opens its window all the same).\n"
			"\t-timescale <factor> : Speed of the game's time (1 is normal, 0.5 half).\n"
			"\t-l,-level <text> : Text the game reads with OS.get_custom_level().\n"
			"\t-h,--help,/? : Print this text.\n"
			"\t-noop : Ignored.\n"
			"\t-pack <file> : Accepted, no effect.\n"
			"\t-e,-editor, -editor_scene <path>, -export, -export_debug, -import, -import_script <value>,\n"
			"\t\t-dumpstrings <file>, -doctool <file>, -nodocbase, -optimize, -optimize_preset <value>,\n"
			"\t\t-noquit, -convert_old : Editor options, accepted (no editor is built).\n"
			"\t[scene] : A scene file to run, its project found from the file's folder;\n"
			"\t\tor a project folder (the project is looked for in it and in the folders above it).\n");
}

TEST(MainCleanup, RefusedBeforeStartUp) {
	// A precondition of the test: cleanup() goes by this state, and the refusal can only be seen
	// while no start-up has succeeded in this process.
	ASSERT_FALSE(Main::is_start_success());
	varlo_test::OutputCapture cap;
	Main::cleanup();
	// The report quotes the condition as written in the source, so renaming that flag changes the
	// expected text.
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !_start_success ' is true." });
	// The platform is untouched: its cores are still there to print with.
	EXPECT_NE(OS::get_singleton(), nullptr);
}

// Keeps the order of the list, which is what the callers check; an empty list gives an empty
// string.
std::string extensions_text(const List<String> &p_list) {
	std::string s;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next())
		s += std::string(E == p_list.front() ? "" : ",") + E->get().utf8().get_data();
	return s;
}

// In a fresh process: a class once registered stays so.
TEST(MainDriverTypes, RegisteredInOrder) {
	varlo_test::expect_in_fresh_process([] {
		// Shows that the process really is fresh. Were the class known already, finding it after
		// the registration would prove nothing.
		ASSERT_FALSE(ObjectTypeDB::type_exists("RegEx"));
		register_core_driver_types();
		List<String> image_ext;
		ImageLoader::get_recognized_extensions(&image_ext);
		// PNG is asked first, then WebP, then JPEG.
		EXPECT_EQ(extensions_text(image_ext), "png,webp,jpg,jpeg");
		EXPECT_TRUE(ObjectTypeDB::type_exists("RegEx"));
		EXPECT_NE(Image::_png_mem_loader_func, nullptr);

		register_driver_types();
		List<String> res_ext;
		ResourceLoader::get_recognized_extensions_for_type("", &res_ext);
		std::string text = extensions_text(res_ext);
		EXPECT_NE(text.find("dds"), std::string::npos) << text;
		// Positions in the comma-joined text stand for the order in which the extensions are
		// listed, so "dds" has to come before "pvr".
		EXPECT_LT(text.find("dds"), text.find("pvr")) << text;
		EXPECT_NE(Image::_image_compress_etc_func, nullptr);
		EXPECT_NE(Image::_image_decompress_etc, nullptr);

		// Undone in the reverse order of the registration, the core driver types last.
		unregister_driver_types();
		unregister_core_driver_types();
	});
}

// The splash and the icon built into the program are PNG data the program's
// own PNG loader reads.
TEST(MainDriverTypes, BuiltInImagesDecode) {
	// The PNG loader comes with the core driver types, so they have to be registered before an
	// Image is made from PNG bytes.
	register_core_driver_types();
	struct Row {
		const uint8_t *png;
		int size;
		int width;
		int height;
	};
	// The sizes are taken with sizeof, which gives the byte count only as long as both images are
	// declared as arrays and not as pointers.
	const Row rows[] = {
		{ boot_splash_png, (int)sizeof(boot_splash_png), 96, 64 },
		{ app_icon_png, (int)sizeof(app_icon_png), 16, 16 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.width);
		varlo_test::OutputCapture cap;
		Image image(row.png, row.size);
		EXPECT_EQ(image.get_width(), row.width);
		EXPECT_EQ(image.get_height(), row.height);
		EXPECT_EQ(image.get_format(), Image::FORMAT_RGBA);
		// Silence is part of the check: a loader that yields the right image but prints something
		// fails here.
		EXPECT_EQ(cap.text(), "");
	}
	unregister_core_driver_types();
}

} // namespace
