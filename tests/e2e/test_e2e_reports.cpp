/*************************************************************************/
/*  test_e2e_reports.cpp                                                 */
/*************************************************************************/
// What the built program says when a file of the game is wrong: the fixed
// report stays, and one plain line after it names the file, who used it
// and what is wrong (tests/e2e/projects/faults, bad_settings); the line of
// a file that is not there comes before the reports. A run-time
// script error of every frame prints once, then a count at most once a
// second.

#include "e2e/e2e_run_util.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The output's lines with the report colours taken out.
std::vector<std::string> reports_plain_lines(const std::string &p_text) {
	std::string plain;
	for (size_t i = 0; i < p_text.size(); i++) {
		if (p_text[i] == '\x1b') {
			size_t end = p_text.find('m', i);
			if (end == std::string::npos)
				break;
			i = end;
			continue;
		}
		plain += p_text[i];
	}
	std::vector<std::string> lines;
	std::stringstream ss(plain);
	std::string line;
	while (std::getline(ss, line))
		lines.push_back(line);
	return lines;
}

size_t reports_find(const std::vector<std::string> &p_lines, const std::string &p_line) {
	for (size_t i = 0; i < p_lines.size(); i++)
		if (p_lines[i] == p_line)
			return i;
	return std::string::npos;
}

TEST(E2EReports, ALoadThatFailsNamesTheFileWhoUsedItAndWhy) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	struct Row {
		std::vector<std::string> args;
		// The fixed report right before each plain line (its message).
		const char *report;
		std::vector<std::string> lines;
	};
	const char *load_failed = "Method/Function Failed, returning: RES()";
	const Row rows[] = {
		{ {}, load_failed, { "cannot load 'res://missing.xml', named by the setting application/main_scene: file not found" } },
		{ { "picture.png" }, "Condition ' !scene ' is true. returned: false", { "cannot run 'res://picture.png' as the main scene: it is a picture, not a scene" } },
		{ { "node.kl" }, "Condition ' !scene ' is true. returned: false", { "cannot run 'res://node.kl' as the main scene: it is a script, not a scene" } },
		{ { "notes.txt" }, load_failed, { "cannot load 'res://notes.txt', named on the command line: no loader reads '.txt' files" } },
		{ { "cut_short.xml" }, load_failed, { "cannot load 'res://cut_short.xml', named on the command line: the file is damaged or cut short (at line 20)" } },
		{ { "uses_missing.xml" }, load_failed,
				{ "cannot load 'res://pictures/missing.png', used by 'res://uses_missing.xml': file not found",
						"cannot load 'res://uses_missing.xml', named on the command line: it uses 'res://pictures/missing.png', which cannot be loaded" } },
		{ { "-script", "missing.kl" }, load_failed, { "cannot load 'res://missing.kl', given with -script: file not found" } },
		{ { "-script", "picture.png" }, "Method/Function Failed, returning: false", { "cannot run 'res://picture.png' with -script: it is a picture, not a script" } },
		{ { "-script", "node.kl" }, "Method/Function Failed, returning: false",
				{ "cannot run 'res://node.kl' with -script: it extends Node; a script run with -script extends MainLoop or SceneTree" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.args.empty() ? std::string("the main scene") : row.args.back());
		varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display(row.args, std::string(VARLO_E2E_PROJECTS) + "/faults", 120);
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out);
		// The start failed after a complete start-up.
		EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
		const std::vector<std::string> lines = reports_plain_lines(r.out);
		for (const std::string &want : row.lines) {
			const size_t at = reports_find(lines, want);
			ASSERT_NE(at, std::string::npos) << want << "\n"
											 << r.out;
			// A file that is not there is named first, its reports after.
			const std::string missing = ": file not found";
			if (want.size() > missing.size() && want.compare(want.size() - missing.size(), missing.size(), missing) == 0) {
				ASSERT_LT(at + 1, lines.size());
				EXPECT_EQ(lines[at + 1].find("ERROR: "), 0u) << lines[at + 1];
				// The load's own report follows the line, not leads it.
				if (at >= 2) {
					EXPECT_EQ(lines[at - 2].find(std::string(": ") + load_failed), std::string::npos) << lines[at - 2];
				}
				continue;
			}
			ASSERT_GE(at, 2u);
			EXPECT_NE(lines[at - 2].find(std::string(": ") + row.report), std::string::npos) << lines[at - 2];
			EXPECT_EQ(lines[at - 1].find("   At: "), 0u) << lines[at - 1];
		}
	}
}

// Every refused line of the settings file is named with the file and its
// line; the project still runs.
TEST(E2EReports, BadSettingsLinesNameTheFileAndLine) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	const std::string cfg = std::string(VARLO_E2E_PROJECTS) + "/bad_settings/engine.cfg";
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({}, std::string(VARLO_E2E_PROJECTS) + "/bad_settings", 120);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	struct Row {
		const char *report;
		std::string line;
	};
	const Row rows[] = {
		{ "Condition ' !props.has(p_name) ' is true.", cfg + ":7: the value of 'application/icon' cannot be read, so the setting is left out: \"res://icon.png" },
		{ "Condition ' end!=line.length()-1 ' is true. Continuing..:", cfg + ":9: the section line does not end with ']' (a comment must follow it directly), so the keys below stay in the section before: '[display '" },
		{ "Condition ' !props.has(p_name) ' is true.", cfg + ":10: the value of 'application/width' cannot be read, so the setting is left out: wide" },
		{ "Syntax error on line 11 of file ", cfg + ":11: neither a [section] line nor a key = value line: just some words" },
	};
	const std::vector<std::string> lines = reports_plain_lines(r.out);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.line);
		const size_t at = reports_find(lines, row.line);
		ASSERT_NE(at, std::string::npos) << r.out;
		ASSERT_GE(at, 2u);
		EXPECT_NE(lines[at - 2].find(row.report), std::string::npos) << lines[at - 2];
	}
	EXPECT_NE(reports_find(lines, "scene res://main.xml of E2E Bad Settings"), std::string::npos) << r.out;
}

// A main loop meets the same run-time error in every frame for a second
// and a half: the error prints once, then counts follow at most once a
// second (the last at the end of the run), and together they hold every
// frame's report.
TEST(E2EReports, AnErrorOfEveryFramePrintsOnceThenCounts) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-script", "repeat.kl" }, std::string(VARLO_E2E_PROJECTS) + "/faults", 120);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	const std::vector<std::string> lines = reports_plain_lines(r.out);
	int reports = 0, count_lines = 0, counted = 0, frames = -1;
	for (size_t i = 0; i < lines.size(); i++) {
		const std::string &l = lines[i];
		if (l == "ERROR: fail: Invalid get index 'missing' (on base: 'Nil').") {
			reports++;
			EXPECT_EQ(lines[i + 1], "   At: res://repeat.kl:13.");
		} else if (l.rfind("ERROR: fail: ... repeated ", 0) == 0) {
			count_lines++;
			const std::string n = l.substr(26);
			counted += n == "once" ? 1 : std::stoi(n);
			EXPECT_EQ(lines[i + 1], "   At: res://repeat.kl:13.");
		} else if (l.rfind("erred in ", 0) == 0) {
			frames = std::stoi(l.substr(9));
		}
	}
	EXPECT_EQ(reports, 1) << r.out;
	// One count during the run, perhaps one at the next second, and the
	// one at the end.
	EXPECT_GE(count_lines, 1) << r.out;
	EXPECT_LE(count_lines, 3) << r.out;
	EXPECT_GT(frames, 1);
	EXPECT_EQ(1 + counted, frames) << r.out;
}

} // namespace
