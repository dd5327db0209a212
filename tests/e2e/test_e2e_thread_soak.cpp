/*************************************************************************/
/*  test_e2e_thread_soak.cpp                                             */
/*************************************************************************/
// The script threads' soak (tests/e2e/projects/thread_soak, main.kl says
// what each part does): for about four seconds the game's threads free and
// queue-free nodes of the tree and other objects the main thread keeps
// using (children whose parent the main thread frees, members of a group
// it calls and looks up, targets of function references the threads call),
// emit and connect on objects other threads free, load and drop the
// project's resources (two at once a script not cached yet), make textures
// and meshes, make deliberate reports all at once and nest calls down to
// the interpreter's guard, while the main thread runs its frames and joins
// them; at the end the game quits right after starting threads on its
// main loop's script. The game must end by itself with exit code 0, its
// one summary line and one line of the threads joined after the quit, all
// of which ran, and report nothing but the deliberate reports, each kind
// exactly as often as the summary counts it: a sanitizer's report, a
// crash, a hang or a check of the script's own ("soak: mismatch: ...")
// fails the test, with the output shown.

#include "e2e/e2e_run_util.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A deliberate report: the function the report names, its text (a prefix
// where the text carries a number or a path the engine chooses), and the
// summary's figure that counts it. The script's own reports fold repeats
// into "... repeated N times" lines of their function. A kind without a
// function is a plain line of its own (the text leads it), never folded.
struct SoakReportKind {
	const char *function;
	const char *text;
	bool prefix;
	const char *figure;
};

// clang-format off
const SoakReportKind soak_report_kinds[] = {
	{ "_free_object", "Can't 'free' a reference-counted object; it is deleted when its last reference is released.", false, "freed_references" },
	{ "soak_free_reference", "Attempted to free a reference.", false, "freed_references" },
	{ "soak_use_freed", "Attempt to call function 'get_name' in base 'previously freed instance' on a null instance.", false, "freed_uses" },
	{ "dive", "Stack overflow: ", true, "overflows" },
	{ "queue_delete", "Condition ' !is_inside_tree() ' is true.", false, "refused" },
	{ "soak_call_func", "Attempt to call function 'call_func' in base 'Object' on a null instance.", false, "lost_calls" },
	{ "get_node", "Condition ' !node ' is true. returned: __null", false, "lost_lookups" },
	{ nullptr, "Node not found: \"", true, "lost_lookups" },
};
// clang-format on

// The figures of the summary line "soak: rounds=N threads=N ... seconds=S"
// (or of the line "soak: after quit: threads=N ran=N").
std::map<std::string, double> soak_figures(const std::string &p_line) {
	std::map<std::string, double> figures;
	std::stringstream ss(p_line.substr(6));
	std::string word;
	while (ss >> word) {
		const size_t eq = word.find('=');
		if (eq != std::string::npos)
			figures[word.substr(0, eq)] = atof(word.c_str() + eq + 1);
	}
	return figures;
}

// How many reports a line "ERROR: <function>: <rest>" of p_kind stands for:
// 1 for the report itself, N for a count of repeats, -1 for anything else.
long soak_report_weight(const SoakReportKind &p_kind, const std::string &p_rest) {
	if (p_rest == "... repeated once")
		return 1;
	const std::string repeated = "... repeated ";
	if (p_rest.compare(0, repeated.size(), repeated) == 0 && p_rest.size() > repeated.size() + 6 && p_rest.compare(p_rest.size() - 6, 6, " times") == 0)
		return atol(p_rest.c_str() + repeated.size());
	const std::string text = p_kind.text;
	if (p_kind.prefix ? p_rest.compare(0, text.size(), text) == 0 : p_rest == text)
		return 1;
	return -1;
}

TEST(E2EThreadSoak, ThreadsFreeLoadReportAndJoinWithOnlyTheDeliberateReports) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.cwd = std::string(VARLO_E2E_PROJECTS) + "/thread_soak";
	options.display = varlo_test::varlo_test_display();
	// Every part, for the script's own length of run, whatever the caller's
	// environment says.
	options.environment = { "SOAK_PARTS", "SOAK_SECONDS" };
	// Many times the run's own length, sanitizers and a loaded machine
	// included: a hang (a join that waits for a thread that waits for the
	// main thread) fails here rather than at CTest's limit.
	options.timeout_seconds = 120;
	varlo_test::VarloRunResult r = varlo_test::varlo_run(options);
	ASSERT_TRUE(r.started) << r.err;
	// The run's output, given with the first failure only (a failure's
	// message is made only when it fails).
	bool shown = false;
	auto output = [&]() {
		const std::string text = shown ? std::string() : "\n" + r.out + r.err;
		shown = true;
		return text;
	};
	EXPECT_FALSE(r.timed_out) << output();
	EXPECT_EQ(r.exit_code, 0) << output();

	std::vector<std::string> summaries;
	std::vector<std::string> after_quit;
	std::vector<std::string> unexpected;
	long counted[sizeof(soak_report_kinds) / sizeof(soak_report_kinds[0])] = {};
	for (const std::string &line : varlo_test::program_lines(r.out)) {
		if (line.compare(0, 7, "   At: ") == 0)
			continue;
		if (line.compare(0, 12, "soak: rounds") == 0) {
			summaries.push_back(line);
			continue;
		}
		if (line.compare(0, 16, "soak: after quit") == 0) {
			after_quit.push_back(line);
			continue;
		}
		bool known = false;
		for (size_t k = 0; k < sizeof(soak_report_kinds) / sizeof(soak_report_kinds[0]); k++) {
			const std::string text = soak_report_kinds[k].text;
			if (!soak_report_kinds[k].function && line.compare(0, text.size(), text) == 0) {
				counted[k]++;
				known = true;
			}
		}
		if (!known && line.compare(0, 7, "ERROR: ") == 0) {
			const size_t colon = line.find(": ", 7);
			const std::string function = line.substr(7, colon == std::string::npos ? std::string::npos : colon - 7);
			for (size_t k = 0; k < sizeof(soak_report_kinds) / sizeof(soak_report_kinds[0]); k++) {
				if (colon == std::string::npos || !soak_report_kinds[k].function || function != soak_report_kinds[k].function)
					continue;
				const long weight = soak_report_weight(soak_report_kinds[k], line.substr(colon + 2));
				if (weight > 0) {
					counted[k] += weight;
					known = true;
				}
				break;
			}
		}
		if (!known)
			unexpected.push_back(line);
	}
	// The sanitizers report on the standard error.
	std::stringstream err(r.err);
	for (std::string line; std::getline(err, line);) {
		for (const char *word : { "ERROR", "WARNING", "Sanitizer", "runtime error" }) {
			if (line.find(word) != std::string::npos) {
				unexpected.push_back(line);
				break;
			}
		}
	}
	EXPECT_EQ(unexpected, std::vector<std::string>()) << output();
	ASSERT_EQ(summaries.size(), 1u) << output();
	// The threads started on the main loop's script as the game quit: each
	// ran its method, and the soak's node joined them as it left the tree.
	ASSERT_EQ(after_quit.size(), 1u) << output();
	std::map<std::string, double> joined = soak_figures(after_quit[0]);
	EXPECT_GT(joined["threads"], 0) << after_quit[0] << output();
	EXPECT_EQ(joined["ran"], joined["threads"]) << after_quit[0] << output();

	// Every part ran and did its work, and each kind of deliberate report
	// came as often as the script made it (a queue_free refused for a node
	// out of the tree as often as the script found one refused).
	std::map<std::string, double> figures = soak_figures(summaries[0]);
	for (const char *figure : { "rounds", "threads", "frees", "queue_frees", "deferred", "emits", "pulses", "loads", "textures", "freed_references", "freed_uses", "overflows",
				 "parents", "burst_emits", "funcref_calls", "lost_calls", "compiles", "group_calls", "lost_lookups", "seconds" }) {
		SCOPED_TRACE(figure);
		EXPECT_GT(figures[figure], 0) << summaries[0] << output();
	}
	for (size_t k = 0; k < sizeof(soak_report_kinds) / sizeof(soak_report_kinds[0]); k++) {
		SCOPED_TRACE(soak_report_kinds[k].function);
		EXPECT_EQ(counted[k], (long)figures[soak_report_kinds[k].figure]) << summaries[0] << output();
	}
}

} // namespace
