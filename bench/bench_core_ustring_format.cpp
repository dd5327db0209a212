/*************************************************************************/
/*  bench_core_ustring_format.cpp                                        */
/*************************************************************************/
// The % formatter (String::sprintf) beside snprintf on the same lines: a
// name, a number, the number padded with zeros and a value with two
// decimals ("%s %d %05d %.2f", the script bench's format program), each
// line a new text; and the fixed-point conversion alone ("%.2f", "%.12f").
// snprintf writes 8-bit text into a reused buffer and builds nothing, so it
// is a lower bound for the work, not a like-for-like peer.

#include "core/array.h"
#include "core/ustring.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>

#include <stdio.h>

namespace {

const char *const NAMES[] = { "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta" };
const int LINES = 10000;

void BM_Format_Line_String(benchmark::State &state) {
	const String format = "%s %d %05d %.2f";
	Variant names[7];
	for (int i = 0; i < 7; i++)
		names[i] = String(NAMES[i]);
	for (auto _ : state) {
		int64_t chars = 0;
		for (int i = 0; i < LINES; i++) {
			Array values;
			values.push_back(names[i % 7]);
			values.push_back(i);
			values.push_back(i);
			values.push_back((i - 5000) * 0.37);
			bool error = false;
			chars += format.sprintf(values, &error).length();
		}
		benchmark::DoNotOptimize(chars);
	}
	state.SetItemsProcessed(state.iterations() * LINES);
}

void BM_Format_Line_Snprintf(benchmark::State &state) {
	char line[128];
	for (auto _ : state) {
		int64_t chars = 0;
		for (int i = 0; i < LINES; i++)
			chars += snprintf(line, sizeof(line), "%s %d %05d %.2f", NAMES[i % 7], i, i, (i - 5000) * 0.37);
		benchmark::DoNotOptimize(chars);
	}
	state.SetItemsProcessed(state.iterations() * LINES);
}

void BM_Format_Fixed_String(benchmark::State &state) {
	const String format = state.range(0) == 2 ? "%.2f" : "%.12f";
	for (auto _ : state) {
		int64_t chars = 0;
		for (int i = 0; i < LINES; i++) {
			Array values;
			values.push_back((i - 5000) * 1.37);
			bool error = false;
			chars += format.sprintf(values, &error).length();
		}
		benchmark::DoNotOptimize(chars);
	}
	state.SetItemsProcessed(state.iterations() * LINES);
}

void BM_Format_Fixed_Snprintf(benchmark::State &state) {
	const int decimals = int(state.range(0));
	char text[64];
	for (auto _ : state) {
		int64_t chars = 0;
		for (int i = 0; i < LINES; i++)
			chars += snprintf(text, sizeof(text), "%.*f", decimals, (i - 5000) * 1.37);
		benchmark::DoNotOptimize(chars);
	}
	state.SetItemsProcessed(state.iterations() * LINES);
}

} // namespace

BENCHMARK(BM_Format_Line_String);
BENCHMARK(BM_Format_Line_Snprintf);
BENCHMARK(BM_Format_Fixed_String)->Arg(2)->Arg(12);
BENCHMARK(BM_Format_Fixed_Snprintf)->Arg(2)->Arg(12);
