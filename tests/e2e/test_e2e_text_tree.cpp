/*************************************************************************/
/*  test_e2e_text_tree.cpp                                               */
/*************************************************************************/
// A text editor and a tree of a running game driven by X input injected
// with xdotool: text typed, a line break, undo and redo by their
// shortcuts, a selection dragged with the mouse, copied to the real X
// clipboard (read back with xclip), pasted, then text another client put
// on the clipboard pasted; a tree item expanded by its arrow, selected and
// renamed in place. The game prints every change; the game runs on an X
// server of the test's own.

#include "e2e/e2e_run_util.h"
#include "support/test_env.h"
#include "support/varlo_run.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Whether p_wanted appears in p_lines in this order (other lines may come
// between: typing prints once per frame, and how many keys fall in one
// frame is up to the machine).
::testing::AssertionResult in_order(const std::vector<std::string> &p_lines, const std::vector<std::string> &p_wanted) {
	size_t at = 0;
	for (const std::string &line : p_lines) {
		if (at < p_wanted.size() && line == p_wanted[at])
			at++;
	}
	if (at == p_wanted.size())
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "missing, in order: \"" << p_wanted[at] << "\"";
}

TEST(E2ETextTree, TypingUndoDragClipboardAndTreeEditTakeRealInput) {
	varlo_test::XvfbServer xvfb;
	std::string error;
	ASSERT_TRUE(xvfb.start({ "-screen", "0", "800x600x24" }, &error)) << error;
	const std::string display = xvfb.get_name();
	int status = -1;
	varlo_test::run_command("command -v xdotool && command -v xclip", &status);
	ASSERT_EQ(status, 0) << "xdotool or xclip is missing (tools/install_deps.sh installs them)";

	// In coordinates of the 640x480 window: the editor's rows are 17 px
	// from y 11, the tree's from y 14 with "a"'s arrow at x 339. A step
	// starting with "!" runs on the test's side instead of xdotool; after
	// a step the game answers, the next waits for its answer.
	const std::vector<std::string> steps = {
		"mousemove --window W 100 60",
		"click 1",
		"type --window W 'hello world'",
		"wait text 'hello world' at 0:11",
		"key --window W Return",
		"type --window W second",
		"wait text 'hello world|second' at 1:6",
		"key --window W ctrl+z",
		"wait text 'hello world|' at 1:0",
		"key --window W ctrl+shift+z",
		"wait text 'hello world|second' at 1:0",
		// From past the end of the first row to past the end of the second.
		"mousemove --window W 250 19",
		"mousedown 1",
		"mousemove --window W 250 30",
		"mousemove --window W 250 36",
		"mouseup 1",
		"wait sel 0:11-1:6",
		"key --window W ctrl+c",
		"!read",
		"key --window W End",
		"wait sel none",
		"key --window W ctrl+v",
		"wait text 'hello world|second|second' at 2:6",
		"!offer",
		"key --window W ctrl+v",
		"wait secondfrom X",
		// The tree: "a" expanded by its arrow, "a1" under it selected, then
		// clicked again to edit it in place (10 px aside, so that however
		// soon the second click comes it is not a double click).
		"mousemove --window W 339 22",
		"click 1",
		"wait collapsed a False",
		"mousemove --window W 420 40",
		"click 1",
		"wait selected a1",
		"mousemove --window W 430 40",
		"click 1",
		"type --window W renamed",
		"key --window W Return",
	};
	std::string copied = "(not read)";
	const std::string on_display = "DISPLAY=" + display + " ";
	varlo_test::E2EXdotoolSteps driver;
	driver.display = display;
	driver.title = "E2E Text Tree ready";
	driver.steps = steps;
	driver.local = [&](const std::string &p_step) {
		int st = -1;
		if (p_step == "!read") {
			// What the game put on the clipboard, as another client sees
			// it, once the game has taken the clipboard (xclip fails while
			// nobody holds it).
			copied = varlo_test::run_command(on_display + "xclip -o -selection clipboard 2>&1", &st);
			return st == 0;
		}
		// Another client takes the clipboard (xclip stays to serve it until
		// the X server ends).
		varlo_test::run_command("printf 'from X' | " + on_display + "xclip -i -selection clipboard >/dev/null 2>&1", &st);
		return true;
	};
	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args = { "-path", std::string(VARLO_E2E_PROJECTS) + "/text_tree" };
	options.cwd = "/tmp";
	options.display = display;
	options.timeout_seconds = 240;
	options.on_output = [&](const std::string &p_out) { driver.tick(p_out); };
	varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out) << "steps sent: " << driver.sent << "\n"
							  << r.out << r.err;
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(copied, "\nsecond");
	const std::vector<std::string> lines = varlo_test::E2EXdotoolSteps::game_lines(r.out);
	EXPECT_TRUE(in_order(lines, {
										"ready",
										"text 'hello world' at 0:11",
										"text 'hello world|second' at 1:6",
										// Undo takes back the word typed after the line break,
										// redo brings it again with the cursor where it began.
										"text 'hello world|' at 1:0",
										"text 'hello world|second' at 1:0",
										"sel 0:11-1:6 '|second'",
										// End of the selection, then the copy pasted after it.
										"sel none",
										"text 'hello world|second|second' at 2:6",
										"text 'hello world|second|secondfrom X' at 2:12",
										"collapsed a False",
										"selected a1",
										"edited renamed",
								}))
			<< r.out << r.err;
}

} // namespace
