/*************************************************************************/
/*  test_error_macros.cpp                                                */
/*************************************************************************/
#include "core/error_macros.h"
#include "core/os/os.h"
#include "core/safe_refcount.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using varlo_test::OutputCapture;

namespace {

int fail_cond(int x) {
	ERR_FAIL_COND_V(x > 3, -1);
	return x;
}

int fail_cond_unnamed(int x) {
	ERR_FAIL_COND_V_UNNAMED(x>3, -1);
	return x;
}

void fail_index(int i, int size, int *r_hit) {
	ERR_FAIL_INDEX(i, size);
	*r_hit = 1;
}

int loop_checks(bool use_break) {
	int sum = 0;
	for (int i = 0; i < 4; i++) {
		if (use_break) {
			ERR_BREAK(i == 2);
		} else {
			ERR_CONTINUE(i == 2);
		}
		sum += i;
	}
	return sum;
}

const char *null_param(const char *p_text) {
	ERR_FAIL_NULL_V(p_text, "none");
	return p_text;
}

int always_fail() {
	ERR_FAIL_V(7);
}

struct Recorded {
	std::string tag, function, error;
	int type;
};
std::vector<Recorded> recorded;

void record_handler(void *p_ud, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_explanation, ErrorHandlerType p_type) {
	recorded.push_back({ (const char *)p_ud, p_function, p_error, (int)p_type });
}

void reentrant_handler(void *p_ud, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_explanation, ErrorHandlerType p_type) {
	// Reporting from inside a handler (global lock held) must not deadlock.
	if (std::string(p_error) != "inner")
		_err_print_error("inner_fn", "x", 1, "inner");
}

} // namespace

TEST(ErrorMacros, MessagesQuoteTheCheckExactly) {
	struct Case {
		const char *name;
		std::function<void()> run;
		const char *message;
	};
	int hit = 0;
	std::vector<Case> cases = {
		{ "cond_v", [] { EXPECT_EQ(fail_cond(5), -1); }, "Condition ' x > 3 ' is true. returned: -1" },
		{ "cond_v_unnamed", [] { EXPECT_EQ(fail_cond_unnamed(5), -1); }, "Condition ' x>3 ' is true." },
		{ "index", [&] { fail_index(4, 4, &hit); }, "Index i out of size (size)." },
		{ "index_negative", [&] { fail_index(-1, 4, &hit); }, "Index i out of size (size)." },
		{ "continue", [] { EXPECT_EQ(loop_checks(false), 0 + 1 + 3); }, "Condition ' i == 2 ' is true. Continuing..:" },
		{ "break", [] { EXPECT_EQ(loop_checks(true), 0 + 1); }, "Condition ' i == 2 ' is true. Breaking..:" },
		{ "null", [] { EXPECT_STREQ(null_param(nullptr), "none"); }, "Parameter ' p_text ' is null." },
		{ "fail_v", [] { EXPECT_EQ(always_fail(), 7); }, "Method/Function Failed, returning: 7" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		OutputCapture cap;
		c.run();
		std::vector<std::string> errs = cap.errors();
		ASSERT_EQ(errs.size(), 1u);
		EXPECT_EQ(errs[0], c.message);
	}
	EXPECT_EQ(hit, 0);
}

TEST(ErrorMacros, PassingCheckPrintsNothing) {
	OutputCapture cap;
	int hit = 0;
	EXPECT_EQ(fail_cond(2), 2);
	fail_index(3, 4, &hit);
	EXPECT_EQ(hit, 1);
	EXPECT_EQ(cap.text(), "");
}

TEST(ErrorMacros, ReportIsTwoColouredLinesWithFunctionFileAndLine) {
	OutputCapture cap;
	_err_print_error("resize", "core/vector.h", 42, "Method/Function Failed.");
	EXPECT_EQ(cap.text(), varlo_test::error_report("resize", "core/vector.h", 42, "Method/Function Failed."));
	EXPECT_EQ(cap.text(), "\x1b[1;31;40mERROR: resize: \x1b[1;37;40mMethod/Function Failed.\n"
						  "\x1b[0;31;40m   At: core/vector.h:42.\x1b[0;0;37m\n");
	EXPECT_EQ(cap.report_lines(), std::vector<std::string>({ "ERROR: resize: Method/Function Failed." }));
}

TEST(ErrorMacros, SourcePathIsRelativeToTheTree) {
	OutputCapture cap;
	fail_cond(9);
	EXPECT_NE(cap.text().find("At: tests/core/test_error_macros.cpp:"), std::string::npos) << cap.text();
}

TEST(ErrorMacros, HandlersRunNewestFirstAfterPrinting) {
	recorded.clear();
	ErrorHandlerList a, b;
	a.errfunc = record_handler;
	a.userdata = (void *)"A";
	b.errfunc = record_handler;
	b.userdata = (void *)"B";
	add_error_handler(&a);
	add_error_handler(&b);
	{
		OutputCapture cap;
		WARN_PRINT("careful");
	}
	remove_error_handler(&a);
	remove_error_handler(&b);
	remove_error_handler(&b); // not registered any more: ignored
	ASSERT_EQ(recorded.size(), 2u);
	EXPECT_EQ(recorded[0].tag, "B");
	EXPECT_EQ(recorded[1].tag, "A");
	EXPECT_EQ(recorded[0].error, "careful");
	EXPECT_EQ(recorded[0].type, (int)ERR_HANDLER_WARNING);
}

TEST(ErrorMacros, ReportFromInsideAHandlerDoesNotDeadlock) {
	ErrorHandlerList h;
	h.errfunc = reentrant_handler;
	add_error_handler(&h);
	OutputCapture cap;
	_err_print_error("outer_fn", "x", 1, "outer");
	remove_error_handler(&h);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "outer", "inner" }));
}

TEST(ErrorMacros, ExplanationReplacesTheTextOnlyForTheNextReport) {
	OutputCapture cap;
	ERR_EXPLAIN("why it failed");
	fail_cond(8);
	fail_cond(8);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "why it failed", "Condition ' x > 3 ' is true. returned: -1" }));
	EXPECT_STREQ(OS::get_singleton()->get_last_error(), "");
}

// Passing checks on many threads at once: the pending-explanation flag they
// all look at is shared, and a passing check only reads it (the thread
// sanitizer build reports any unsynchronised write).
TEST(ErrorMacros, PassingChecksOnManyThreadsShareTheFlagSafely) {
	const int THREADS = 4;
	std::atomic<int> passed(0);
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&]() {
			int local = 0;
			for (int i = 0; i < 20000; i++)
				local += fail_cond(i & 3) == i % 4 ? 1 : 0;
			passed += local;
		});
	}
	for (std::thread &t : threads)
		t.join();
	EXPECT_EQ(passed.load(), THREADS * 20000);
}

// Two threads reporting side by side, each from a function of its own so
// that a report names its thread: one always explains its refusal, the
// other never does. What each report printed and told the handlers is
// counted by function and explanation.
namespace {

const char *const err_thread_reason = "the explaining thread's reason";

void err_explained_refusal() {
	ERR_EXPLAIN(err_thread_reason);
	ERR_FAIL();
}

void err_plain_refusal() {
	ERR_FAIL();
}

struct ErrThreadHeard {
	std::atomic<int> explained_own{ 0 }, explained_other{ 0 }, plain_none{ 0 }, plain_other{ 0 };
};

void err_thread_handler(void *p_ud, const char *p_function, const char *, int, const char *, const char *p_explanation, ErrorHandlerType) {
	ErrThreadHeard *heard = (ErrThreadHeard *)p_ud;
	const std::string function = p_function, explanation = p_explanation;
	if (function == "err_explained_refusal")
		(explanation == err_thread_reason ? heard->explained_own : heard->explained_other)++;
	else if (function == "err_plain_refusal")
		(explanation.empty() ? heard->plain_none : heard->plain_other)++;
}

} // namespace

// Many thousands of reports at once: every explained report carries its own
// explanation and no plain one carries any, in print and to the handlers;
// the sanitizer builds see no explanation read after another thread freed
// it.
TEST(ErrorMacros, AnExplanationBelongsToTheThreadThatMadeIt) {
	const int EACH = 20000;
	ErrThreadHeard heard;
	ErrorHandlerList h;
	h.errfunc = err_thread_handler;
	h.userdata = &heard;
	add_error_handler(&h);
	OutputCapture cap;
	varlo_test::run_together(2, [](int p_thread) {
		for (int i = 0; i < EACH; i++) {
			if (p_thread == 0)
				err_explained_refusal();
			else
				err_plain_refusal();
		}
	});
	remove_error_handler(&h);
	EXPECT_EQ(heard.explained_own.load(), EACH);
	EXPECT_EQ(heard.explained_other.load(), 0);
	EXPECT_EQ(heard.plain_none.load(), EACH);
	EXPECT_EQ(heard.plain_other.load(), 0);

	int explained_printed = 0, plain_printed = 0, other = 0;
	for (const std::string &line : cap.report_lines()) {
		if (line == std::string("ERROR: err_explained_refusal: ") + err_thread_reason)
			explained_printed++;
		else if (line == "ERROR: err_plain_refusal: Method/Function Failed.")
			plain_printed++;
		else
			other++;
	}
	EXPECT_EQ(explained_printed, EACH);
	EXPECT_EQ(plain_printed, EACH);
	EXPECT_EQ(other, 0);
}

// A thread's explanation waits for that thread's next report: another
// thread's report neither prints it nor spends it, and another thread's
// passing check does not drop it.
TEST(ErrorMacros, AnotherThreadsReportNeitherShowsNorSpendsAnExplanation) {
	ErrThreadHeard heard;
	ErrorHandlerList h;
	h.errfunc = err_thread_handler;
	h.userdata = &heard;
	add_error_handler(&h);
	OutputCapture cap;
	std::atomic<int> step(0);
	std::thread explaining([&]() {
		ERR_EXPLAIN(err_thread_reason);
		step = 1;
		while (step.load() != 2)
			std::this_thread::yield();
		ERR_FAIL();
	});
	while (step.load() != 1)
		std::this_thread::yield();
	err_plain_refusal();
	EXPECT_EQ(fail_cond(1), 1);
	step = 2;
	explaining.join();
	remove_error_handler(&h);
	EXPECT_EQ(heard.plain_none.load(), 1);
	EXPECT_EQ(heard.plain_other.load(), 0);
	const std::vector<std::string> lines = cap.report_lines();
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0], "ERROR: err_plain_refusal: Method/Function Failed.");
	EXPECT_EQ(lines[1], std::string("ERROR: operator(): ") + err_thread_reason);
}

// Explanations longer than any short buffer, of two-byte characters, with
// the file they name at their end: a cut would lose the name, or leave half
// a character.
namespace {

std::string err_two_byte_text(const char *p_char, int p_count, const std::string &p_name) {
	std::string out;
	for (int i = 0; i < p_count; i++)
		out += p_char;
	return out + p_name;
}

void err_long_refusal(const char *p_why) {
	ERR_EXPLAIN(p_why);
	ERR_FAIL();
}

void err_keep_explanation(void *p_ud, const char *, const char *, int, const char *, const char *p_explanation, ErrorHandlerType) {
	((std::vector<std::string> *)p_ud)->push_back(p_explanation);
}

} // namespace

TEST(ErrorMacros, ALongExplanationIsReportedWhole) {
	struct Row {
		const char *what;
		std::string text;
	};
	const Row rows[] = {
		{ "2,047 bytes in falls inside a character", err_two_byte_text("\xc3\xa9", 1100, "/scripts/zero.kl") },
		{ "a path as long as the system takes", err_two_byte_text("\xc3\xbc", 2048, "/z.kl") },
		{ "64 KiB", err_two_byte_text("\xc3\x9f", 32768, "/far.kl") },
	};
	std::vector<std::string> heard;
	ErrorHandlerList h;
	h.errfunc = err_keep_explanation;
	h.userdata = &heard;
	add_error_handler(&h);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		heard.clear();
		OutputCapture cap;
		err_long_refusal(row.text.c_str());
		EXPECT_EQ(cap.report_lines(), std::vector<std::string>{ "ERROR: err_long_refusal: " + row.text });
		EXPECT_EQ(heard, std::vector<std::string>{ row.text });
		EXPECT_STREQ(OS::get_singleton()->get_last_error(), "");
	}
	remove_error_handler(&h);
}

namespace {

const int ERR_LONG_THREADS = 4;
thread_local int err_long_thread = -1; // which text the calling thread explains with

struct ErrLongHeard {
	const std::vector<std::string> *texts;
	std::atomic<int> own[ERR_LONG_THREADS] = {};
	std::atomic<int> other{ 0 };
};

void err_long_handler(void *p_ud, const char *p_function, const char *, int, const char *, const char *p_explanation, ErrorHandlerType) {
	ErrLongHeard *heard = (ErrLongHeard *)p_ud;
	if (err_long_thread >= 0 && (*heard->texts)[err_long_thread] == p_explanation)
		heard->own[err_long_thread]++;
	else
		heard->other++;
}

} // namespace

// Threads explaining long texts at once, each its own (another character,
// its own name at the end): every report prints and tells the handlers its
// own thread's text, whole.
TEST(ErrorMacros, LongExplanationsOnManyThreadsAreEachWholeAndTheirOwn) {
	const int EACH = 300;
	const char *const chars[ERR_LONG_THREADS] = { "\xc3\xa9", "\xc3\xbc", "\xc3\x9f", "\xc3\xb1" };
	std::vector<std::string> texts;
	for (int t = 0; t < ERR_LONG_THREADS; t++)
		texts.push_back(err_two_byte_text(chars[t], 1500 + 7 * t, "/thread_" + std::to_string(t) + ".kl"));
	ErrLongHeard heard;
	heard.texts = &texts;
	ErrorHandlerList h;
	h.errfunc = err_long_handler;
	h.userdata = &heard;
	add_error_handler(&h);
	OutputCapture cap;
	varlo_test::run_together(ERR_LONG_THREADS, [&texts](int p_thread) {
		err_long_thread = p_thread;
		for (int i = 0; i < EACH; i++)
			err_long_refusal(texts[p_thread].c_str());
	});
	remove_error_handler(&h);
	std::vector<int> printed(ERR_LONG_THREADS, 0);
	int other = 0;
	for (const std::string &line : cap.report_lines()) {
		int found = -1;
		for (int t = 0; t < ERR_LONG_THREADS; t++)
			if (line == "ERROR: err_long_refusal: " + texts[t])
				found = t;
		if (found < 0)
			other++;
		else
			printed[found]++;
	}
	for (int t = 0; t < ERR_LONG_THREADS; t++) {
		SCOPED_TRACE(t);
		EXPECT_EQ(heard.own[t].load(), EACH);
		EXPECT_EQ(printed[t], EACH);
	}
	EXPECT_EQ(heard.other.load(), 0);
	EXPECT_EQ(other, 0);
}

// An explanation its thread never reported (the check after it passed)
// goes with the thread: the leak check of the sanitizer build sees no block
// left behind by the threads that end here.
TEST(ErrorMacros, AnUnspentExplanationGoesWithItsThread) {
	const std::string why = err_two_byte_text("\xc3\xa9", 3000, "/unspent.kl");
	varlo_test::run_together(4, [&why](int) {
		ERR_EXPLAIN(why.c_str());
		EXPECT_EQ(fail_cond(1), 1);
		EXPECT_EQ(std::string(OS::get_singleton()->get_last_error()), why);
	});
}

// Repeated reports of one place: folding on for the test's run, every place
// forgotten before and after, every report heard by a handler.
class ErrorRepeats : public ::testing::Test {
protected:
	ErrorHandlerList counter;
	static int heard;

	static void count_handler(void *, const char *, const char *, int, const char *, const char *, ErrorHandlerType) { heard++; }

	void SetUp() override {
		heard = 0;
		_err_reset_repeats();
		_err_set_fold_repeats(true);
		counter.errfunc = count_handler;
		add_error_handler(&counter);
	}
	void TearDown() override {
		remove_error_handler(&counter);
		_err_set_fold_repeats(false);
		_err_reset_repeats();
	}
	static void report(int p_line, const char *p_text, uint64_t p_at_usec) {
		_err_print_repeatable_at("Main._process", "res://main.kl", p_line, p_text, ERR_HANDLER_ERROR, p_at_usec);
	}
};
int ErrorRepeats::heard = 0;

const uint64_t second = 1000000;

// A report every frame at 60 frames a second: the first prints, then one
// count a second for its place; another place prints on its own; a count
// the frames stopped adding to shows at the next flush a second on.
TEST_F(ErrorRepeats, APlacePrintsOnceThenACountAtMostOnceASecond) {
	OutputCapture cap;
	const uint64_t t0 = 5 * second;
	report(12, "Invalid get index 'x' (on base: 'Nil').", t0);
	for (int frame = 1; frame < 60; frame++)
		report(12, "Invalid get index 'y' (on base: 'Nil').", t0 + frame * second / 60);
	report(30, "Division by zero.", t0 + second / 2);
	EXPECT_EQ(cap.take(), varlo_test::error_report("Main._process", "res://main.kl", 12, "Invalid get index 'x' (on base: 'Nil').") + varlo_test::error_report("Main._process", "res://main.kl", 30, "Division by zero."));

	report(12, "Invalid get index 'x' (on base: 'Nil').", t0 + second);
	EXPECT_EQ(cap.take(), varlo_test::error_report("Main._process", "res://main.kl", 12, "... repeated 60 times"));
	report(12, "Invalid get index 'x' (on base: 'Nil').", t0 + second + second / 2);
	_err_flush_repeats(t0 + second + second / 2, false);
	EXPECT_EQ(cap.take(), "");
	_err_flush_repeats(t0 + 2 * second, false);
	EXPECT_EQ(cap.take(), varlo_test::error_report("Main._process", "res://main.kl", 12, "... repeated once"));
	_err_flush_repeats(t0 + 10 * second, true);
	EXPECT_EQ(cap.take(), "");
	EXPECT_EQ(heard, 63);
}

// The end of a run shows every count held, however recent; with folding
// off each report prints.
TEST_F(ErrorRepeats, FlushingAllShowsEveryCountAndFoldingOffPrintsEach) {
	OutputCapture cap;
	report(1, "a", second);
	report(1, "a", second + 1);
	report(1, "a", second + 2);
	cap.take();
	_err_flush_repeats(second + 3, true);
	EXPECT_EQ(cap.take(), varlo_test::error_report("Main._process", "res://main.kl", 1, "... repeated 2 times"));

	_err_set_fold_repeats(false);
	report(1, "a", second + 4);
	report(1, "a", second + 5);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "a", "a" }));
	EXPECT_EQ(heard, 5);
}

// A counted report spends the explanation made for it, as a printed one
// does, so the next report of another place is not explained by it.
TEST_F(ErrorRepeats, ACountedReportSpendsItsExplanation) {
	OutputCapture cap;
	report(1, "a", second);
	ERR_EXPLAIN("why a failed");
	report(1, "a", second + 1);
	report(2, "b", second + 2);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "a", "b" }));
}

// More places than the table holds: the one heard from longest ago makes
// room, and its count shows first.
TEST_F(ErrorRepeats, AFullTableGivesUpTheOldestPlaceWithItsCount) {
	OutputCapture cap;
	report(1000, "old", second);
	report(1000, "old", second + 1);
	for (int line = 1; line < 64; line++)
		report(line, "other", second + 10 + line);
	cap.take();
	report(2000, "new", second + 100);
	EXPECT_EQ(cap.take(), varlo_test::error_report("Main._process", "res://main.kl", 1000, "... repeated once") + varlo_test::error_report("Main._process", "res://main.kl", 2000, "new"));
	// Its place was forgotten: it prints anew.
	report(1000, "old", second + 101);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "old" }));
}

// Many threads repeating one place at once: it prints once, and the count
// holds every other report.
TEST_F(ErrorRepeats, ThreadsRepeatingOnePlaceCountEveryReport) {
	OutputCapture cap;
	const int THREADS = 8, EACH = 500;
	varlo_test::run_together(THREADS, [](int) {
		for (int i = 0; i < EACH; i++)
			report(7, "shared", second);
	});
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "shared" });
	cap.take();
	_err_flush_repeats(second, true);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "... repeated " + std::to_string(THREADS * EACH - 1) + " times" });
	EXPECT_EQ(heard, THREADS * EACH);
}

TEST(SafeRefCount, CountsAndNeverRevivesZero) {
	SafeRefCount rc;
	rc.init(0);
	EXPECT_FALSE(rc.ref());
	EXPECT_EQ(rc.refval(), 0);
	EXPECT_EQ(rc.get(), 0);
	rc.init(5);
	EXPECT_EQ(rc.refval(), 5);
	EXPECT_EQ(rc.get(), 6);
	rc.init(2);
	EXPECT_FALSE(rc.unref());
	EXPECT_EQ(rc.get(), 1);
	EXPECT_TRUE(rc.unref());
	EXPECT_EQ(rc.get(), 0);
}

TEST(Typedefs, NearestShift) {
	const struct {
		unsigned int in;
		int out;
	} rows[] = { { 0, 0 }, { 1, 1 }, { 8, 4 }, { 255, 8 }, { 256, 9 }, { 2147483648u, 0 } };
	for (const auto &r : rows) {
		SCOPED_TRACE(r.in);
		EXPECT_EQ(nearest_shift(r.in), r.out);
	}
}
