/*************************************************************************/
/*  test_e2e_demo_smoke.cpp                                              */
/*************************************************************************/
// The built program on a project with the faults a game maker makes
// (tests/e2e/projects/broken): a script with a syntax error, a scene naming
// a picture that does not exist, a scene file cut short. Each gives its
// report, the program runs on and ends normally, no sanitizer report
// appears, and no file of the project changes.

#include "e2e/e2e_run_util.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The text from p_from on, up to the next line that p_until starts; empty
// when p_from is missing.
std::string smoke_section(const std::string &p_out, const std::string &p_from, const std::string &p_until) {
	size_t begin = p_out.find(p_from);
	if (begin == std::string::npos)
		return std::string();
	size_t end = p_out.find(p_until, begin + p_from.size());
	return p_out.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

TEST(E2EDemoSmoke, BrokenProjectReportsEachFaultAndChangesNothing) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	const std::string project = std::string(VARLO_E2E_PROJECTS) + "/broken";
	const std::map<std::string, std::string> before = varlo_test::e2e_tree_files(project);
	ASSERT_EQ(before.size(), 6u);

	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-path", project }, "/tmp", 120);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	// The faults are in files the game loads; the game itself ends normally.
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;

	// The syntax error: the parser's message with the script's path and line.
	EXPECT_NE(r.out.find("Parse Error: Expected ')' in expression"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("At: res://syntax_error.kl:6."), std::string::npos) << r.out;

	// The missing picture: the image reader's report, then the scene's
	// reader giving up on the picture it names, then no scene.
	const std::string missing = smoke_section(r.out, "broken: res://syntax_error.kl", "broken: res://picture_missing.xml");
	EXPECT_NE(missing.find("At: scene/io/resource_format_image.cpp"), std::string::npos) << missing;
	EXPECT_NE(missing.find("ERROR: _load_external: "), std::string::npos) << missing;
	// Each failed load says in plain words which file, who used it, why.
	EXPECT_NE(missing.find("\ncannot load 'res://pictures/missing.png', used by 'res://picture_missing.xml': file not found\n"), std::string::npos) << missing;
	EXPECT_NE(missing.find("\ncannot load 'res://picture_missing.xml': it uses 'res://pictures/missing.png', which cannot be loaded\n"), std::string::npos) << missing;
	EXPECT_NE(r.out.find("broken: res://picture_missing.xml gave [Object:null]"), std::string::npos) << r.out;

	// The scene cut short: the XML reader's report of a corrupt file.
	const std::string cut = smoke_section(r.out, "broken: res://picture_missing.xml", "broken: res://cut_short.xml");
	EXPECT_NE(cut.find("returned: ERR_FILE_CORRUPT"), std::string::npos) << cut;
	EXPECT_NE(cut.find("\ncannot load 'res://cut_short.xml': the file is damaged or cut short (at line 20)\n"), std::string::npos) << cut;
	EXPECT_NE(r.out.find("broken: res://cut_short.xml gave [Object:null]"), std::string::npos) << r.out;

	EXPECT_EQ(varlo_test::e2e_tree_files(project), before);
}

// A main loop script that does not parse: start-up fails with exit code 1
// after the parser's message, and nothing is freed after the engine's
// memory is gone (the message's text once outlived it and the program
// crashed on its way out).
TEST(E2EDemoSmoke, ScriptMainLoopWithASyntaxErrorExitsWithOne) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	const std::string project = std::string(VARLO_E2E_PROJECTS) + "/broken";
	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-path", project, "-script", "syntax_error.kl" }, "/tmp", 120);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
	EXPECT_NE(r.out.find("Parse Error: Expected ')' in expression"), std::string::npos) << r.out;
	EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

} // namespace
