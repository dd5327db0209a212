/*************************************************************************/
/*  test_class_reference.cpp                                             */
/*************************************************************************/
// The class reference in docs/ is what the class registry holds: the
// generator under tools/class_reference runs as a program, cleanly, and
// prints exactly the committed file. A class, method, property, signal or
// constant added or removed without regenerating the file fails here.

#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string read_text(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

// "line N: expected <a>, generated <b>" for the first line that differs.
std::string first_difference(const std::string &p_committed, const std::string &p_generated) {
	std::istringstream a(p_committed);
	std::istringstream b(p_generated);
	std::string la;
	std::string lb;
	for (int line = 1;; line++) {
		const bool more_a = (bool)std::getline(a, la);
		const bool more_b = (bool)std::getline(b, lb);
		if (!more_a && !more_b)
			return "the files differ only in their last line break";
		if (!more_a || !more_b || la != lb)
			return "line " + std::to_string(line) + ": the file has \"" + (more_a ? la : std::string("<end>")) + "\", the registry gives \"" + (more_b ? lb : std::string("<end>")) + "\"";
	}
}

TEST(ClassReference, CommittedFileIsWhatTheRegistryHolds) {
	varlo_test::VarloRunOptions options;
	options.program = VARLO_CLASS_REFERENCE_PATH;
	options.timeout_seconds = 120;
	varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
	ASSERT_TRUE(r.started) << r.err;
	ASSERT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(r.err, ""); // the engine reported nothing while starting and stopping
	ASSERT_NE(r.out.find("### Node2D\n"), std::string::npos) << r.out.substr(0, 2000);

	const std::string committed = read_text(std::string(VARLO_DOCS_DIR) + "/classes.md");
	EXPECT_TRUE(committed == r.out) << "docs/classes.md is out of date (" << first_difference(committed, r.out)
									<< "); regenerate it from the repository root with: ./build/varlo_class_reference > docs/classes.md";
}

} // namespace
