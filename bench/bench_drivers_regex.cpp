/*************************************************************************/
/*  bench_drivers_regex.cpp                                              */
/*************************************************************************/
// RegEx::find against POSIX regcomp/regexec (extended syntax) on the same
// patterns over the same 1 MiB of text, the only match near its end:
//   literal start ..... "needle[0-9]+x": a known first character lets the
//                       search skip ahead while nothing is alive
//   class start ....... "[0-9]+x[a-z]+": every position starts a thread
//   alternation ....... "(cat|dog|bird)s?!"

#include "drivers/trex/regex.h"

#include <benchmark/benchmark.h>

#include <regex.h>

#include <string>

namespace {

const int kTextSize = 1 << 20;

// Prose without digits or "!", then the match; "needle" occurs only there.
std::string make_text() {
	const char piece[] = "the quick brown fox jumps over the lazy cat and a dog near the bird. ";
	std::string s;
	s.reserve(kTextSize);
	while ((int)s.size() < kTextSize - 64) {
		s += piece;
	}
	s += "needle123x dogs! 42xyz";
	s.resize(kTextSize, ' ');
	return s;
}

const char *kPatterns[] = { "needle[0-9]+x", "[0-9]+x[a-z]+", "(cat|dog|bird)s?!" };

void BM_Find_RegEx(benchmark::State &state) {
	const std::string text = make_text();
	const String subject(text.c_str());
	RegEx re(kPatterns[state.range(0)]);
	int start = -1, end = -1;
	for (auto _ : state) {
		re.find(subject, start, end);
		benchmark::DoNotOptimize(start);
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)kTextSize);
	state.counters["match"] = start;
}

void BM_Find_Posix(benchmark::State &state) {
	const std::string text = make_text();
	regex_t re;
	if (regcomp(&re, kPatterns[state.range(0)], REG_EXTENDED) != 0) {
		state.SkipWithError("regcomp failed");
		return;
	}
	regmatch_t m[4];
	for (auto _ : state) {
		regexec(&re, text.c_str(), 4, m, 0);
		benchmark::DoNotOptimize(m[0].rm_so);
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)kTextSize);
	state.counters["match"] = (double)m[0].rm_so;
	regfree(&re);
}

BENCHMARK(BM_Find_RegEx)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_Posix)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
