/*************************************************************************/
/*  bench_core_json.cpp                                                  */
/*************************************************************************/
// JSON on one ~10 MiB document (an object holding an array of records with
// strings, integers, reals, booleans, nulls, nested objects and arrays),
// side by side with RapidJSON (header-only) on the same text:
//   - Parse: JSON::parse of the document (already a String, as
//     Dictionary::parse_json gets it) into a Dictionary; the peer parses the
//     UTF-8 bytes into a DOM (default flags, a fresh Document each time).
//   - ParseUtf8: what a game does with a file, the UTF-8 bytes made a String
//     (String::utf8) and then parsed; the peer is the same Parse.
//   - FirstParse: the first ParseUtf8 in the process and the one after it,
//     timed once each (first_ms, second_ms) with the pages each touched
//     for the first time (first_faults, second_faults): what a fresh
//     process pays more the first time. It runs before every other case.
//   - Print: JSON::print of the parsed Dictionary; the peer writes its DOM
//     with a Writer into a StringBuffer.
// Bytes processed are the document's bytes, so the figures read as MB/s of
// JSON text.
//
// Figures (RelWithDebInfo -O2, ms, medians of five runs taken in turn with
// the program before, three repetitions each, pinned to one core of a
// machine loaded by other builds; ratio to RapidJSON's Parse (Print: its
// Print) of the same run, median of the five). After: an escaped text
// decoded in one pass into a scratch block from its first escape; keys,
// strings, numbers, literals and opening brackets read at once after the
// spaces, without the general token, the string, number and value readers
// inlined into the member and element loops; the value stacks' block and
// capacity kept beside their vectors; a member's key built in its stack
// slot when read and taken off when no value follows (a nested object
// takes its values' base apart); shared texts of two or three code points
// compared as two words:
//   case          before          after           RapidJSON
//   Parse         105   (2.24)    80.8  (1.78)    45-49
//   ParseUtf8     105   (2.49)    77.5  (2.05)    45-49
//   Print         51.8  (1.50)    45.8  (1.32)    31-38
// Two parses take 17.7 % fewer instructions (1,086 M to 894 M in
// JSON::parse, callgrind); a hash of every parsed value (types, the reals'
// bits, the texts, the key order) is the same before and after. The first
// fast paths, without the readers inlined, took more instructions than the
// general token (1,052 M to 1,062 M): the string and number readers became
// calls. What stays: a copy of a shared key text takes its share count
// with a locked instruction, which waits for the stores to fresh heap
// blocks before it (about a sixth of the member loop's samples).
//
// Tried and dropped: the text cache's hash of one to eight code points
// without a loop (5381 * 33^n plus the first four and the last four
// weighed by a table picked by the length, the indices clamped into the
// text; the same hash values, the parsed values' hash the same). The
// loop's leftover steps, whose count changes from key to key, took about
// 15 % of the parse's mispredicted branches in callgrind's branch model
// (0.45 M of 3.0 M); without them the model's mispredicts did not fall
// (2.94-3.02 M to 3.06-3.15 M a parse), and the instructions rose 5 % (447
// M to 469 M in JSON::parse, even inlined; as an out-of-line String::hash,
// 473 M). Timed in turn on a loaded machine the parse showed no gain
// (median 73.8 before, 89.6 after, ms; RapidJSON 39-41 in the same runs).
//
// Also measured and dropped (the third try at a smaller table for a
// parsed object): the map Dictionary::from_pairs lays into its first block
// (up to 64 pairs) with a compact table, one summary word shared by its
// eight buckets and then their chain heads (72 bytes, not 128), told
// apart from an ordinary table by no test of its own: every look-up and
// insert reads a head at 8 + (i << stride) and a summary at (i << stride)
// & mask, both kept per map in its padding. 1,546 heap bytes a record
// before, 1,418 after; in two sets of runs in turn Parse 94.7 -> 107.5 and
// 119 -> 90.9 ms, ParseUtf8 95.5 -> 101.3 and 128 -> 113, Print 44.1 ->
// 42.7 and 52.6 -> 45.9 (RapidJSON 30-50 across the runs): the parse
// within the noise, while every ordinary map paid the stride and the mask
// (bench_core_maps, 1,000 keys, callgrind: finds and inserts 0.4-1.8 %
// more instructions, erasures 8 %).
//
// Freeing the parsed tree (a quarter of Parse: a case that timed only
// the free of one document, parsed with the timer paused, took 19-21 ms)
// waits on its first read of each map's entry block (half of the clear's
// samples on the load of the first entry's type). Tried and not kept:
// the clear of a map asking for every value's heap block (Variant's
// payload pointer) before destroying its entries, and a fixed array
// asking for its elements' the same way, also with eight lines of a
// nested Dictionary's body and block: free alone, medians of five
// interleaved rounds, 20.6 ms to 21.3 ms and 19.3 ms to 19.7 ms; two
// parses 0.7 % more instructions (1,435 M to 1,445 M). The stall only
// moved to the look-ahead loop: the values' blocks lie next to their
// record (the parse allocates them in order) and come with it; what
// stays is each record's own block, reached from the array's element
// loop one record after another.
//
// Freeing, second look (free alone timed by a small driver that parses ten
// times and times each free; the shortest of the ten, median over eight
// processes run in turn with the program before on one core): 13.8 ms to
// 12.6 ms. What changed: a map's clear asks for 32 lines from its block
// instead of 16, so that the next record's texts and containers, which the
// parse allocated right after this one, are on their way while this map's
// entries go; a map with neither table nor block is not cleared at all (a
// parsed body's map was cleared three times: by its free, by the body's
// destructor and by the map's own); a Dictionary or Array body whose count
// reads 1 is freed without the locked decrement. Parse, medians of five
// rounds in turn: 55.0 (1.88) before, 55.2 (1.51) after, RapidJSON
// 30.6 and 34.3 in the same runs: the gain is within this machine's noise.
// Two frees take 203.4 M instructions (198.6 M before: the extra lines
// cost more than the two empty clears save, 8 M).
//
// Tried and dropped: the array's element loop asking for a record's body
// and block (twelve lines) four records ahead, 13.5 to 17.0 ms; the three
// steps of the print walk (body six ahead, entries four, values' blocks
// two), 24 ms; a clear asking only for the lines its used entries reach
// (175.6 M instructions, yet 14.2 to 20.2 ms); 64 lines, no better than
// 16. Freeing a text's block without the locked decrement when its count
// reads 1 gained nothing: a record's keys are shared texts and its values
// its own, so that branch goes one way and then the other.

#include "core/dictionary.h"
#include "core/io/json.h"

#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <stdio.h>
#include <string>
#include <sys/resource.h>

namespace {

const size_t DOC_BYTES = 10 * 1024 * 1024;

// Deterministic content: a small LCG, the same on every run.
struct JsonBenchLcg {
	uint32_t state = 12345;
	uint32_t next() {
		state = state * 1664525u + 1013904223u;
		return state >> 8;
	}
};

const std::string &document() {
	static std::string doc;
	if (!doc.empty())
		return doc;
	JsonBenchLcg r;
	doc = "{\"version\": 3, \"items\": [";
	char buf[512];
	for (int i = 0; doc.size() < DOC_BYTES; i++) {
		if (i)
			doc += ", ";
		snprintf(buf, sizeof(buf),
				"{\"id\": %d, \"name\": \"item %u \\\"quoted\\\" \\u00e9\\n\", \"price\": %u.%02u, "
				"\"ratio\": %.6f, \"active\": %s, \"note\": null, "
				"\"tags\": [\"red\", \"green\", \"t%u\"], \"pos\": {\"x\": %d.5, \"y\": -%u.25, \"z\": %ue-3}}",
				i, r.next(), r.next() % 1000, r.next() % 100,
				double(r.next() % 1000000) / 1000000.0, (r.next() & 1) ? "true" : "false",
				r.next() % 64, int(r.next() % 2000) - 1000, r.next() % 1000, r.next() % 100000);
		doc += buf;
	}
	doc += "]}";
	return doc;
}

double elapsed_ms(std::chrono::steady_clock::time_point p_from) {
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - p_from).count();
}

// Pages the process has touched for the first time so far.
long minor_faults() {
	struct rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_minflt;
}

bool parse_utf8_document() {
	const std::string &bytes = document();
	Dictionary d;
	String err;
	int line = 0;
	return JSON::parse(String::utf8(bytes.c_str(), int(bytes.size())), d, err, line) == OK;
}

// The figures of a first and a second parse, as counters of one iteration.
void report_first_parse(benchmark::State &state, bool p_ok, double p_first_ms, double p_second_ms, double p_first_faults, double p_second_faults) {
	if (!p_ok)
		state.SkipWithError("parse failed");
	for (auto _ : state)
		benchmark::DoNotOptimize(p_first_ms);
	state.counters["first_ms"] = p_first_ms;
	state.counters["second_ms"] = p_second_ms;
	state.counters["first_faults"] = p_first_faults;
	state.counters["second_faults"] = p_second_faults;
}

void BM_Varlo_FirstParse(benchmark::State &state) {
	static double first_ms = -1, second_ms = -1, first_faults = 0, second_faults = 0;
	static bool ok = true;
	if (first_ms < 0) {
		document();
		long faults = minor_faults();
		std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now();
		ok = parse_utf8_document();
		first_ms = elapsed_ms(t);
		first_faults = double(minor_faults() - faults);
		faults = minor_faults();
		t = std::chrono::steady_clock::now();
		ok = parse_utf8_document() && ok;
		second_ms = elapsed_ms(t);
		second_faults = double(minor_faults() - faults);
	}
	report_first_parse(state, ok, first_ms, second_ms, first_faults, second_faults);
}
BENCHMARK(BM_Varlo_FirstParse)->Iterations(1);

// The peer's first and second parse, timed the same way; fresh only when
// it runs alone (--benchmark_filter=RapidJSON_FirstParse), since otherwise
// it reuses the memory the engine's parses gave back.
void BM_RapidJSON_FirstParse(benchmark::State &state) {
	static double first_ms = -1, second_ms = -1, first_faults = 0, second_faults = 0;
	static bool ok = true;
	if (first_ms < 0) {
		const std::string &text = document();
		for (int run = 0; run < 2; run++) {
			const long faults = minor_faults();
			const std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now();
			{
				rapidjson::Document d;
				d.Parse(text.c_str(), text.size());
				ok = ok && !d.HasParseError();
			}
			(run ? second_ms : first_ms) = elapsed_ms(t);
			(run ? second_faults : first_faults) = double(minor_faults() - faults);
		}
	}
	report_first_parse(state, ok, first_ms, second_ms, first_faults, second_faults);
}
BENCHMARK(BM_RapidJSON_FirstParse)->Iterations(1);

void BM_Varlo_ParseUtf8(benchmark::State &state) {
	for (auto _ : state) {
		if (!parse_utf8_document())
			state.SkipWithError("parse failed");
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}
BENCHMARK(BM_Varlo_ParseUtf8)->Unit(benchmark::kMillisecond);

void BM_Varlo_Parse(benchmark::State &state) {
	const String text = String::utf8(document().c_str());
	for (auto _ : state) {
		Dictionary d;
		String err;
		int line = 0;
		if (JSON::parse(text, d, err, line) != OK)
			state.SkipWithError("parse failed");
		benchmark::DoNotOptimize(d);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
#ifdef __GLIBC__
	// What one parsed record holds of the C heap (malloc's own overhead
	// included), the document's records all alive at once.
	const size_t heap_before = mallinfo2().uordblks;
	Dictionary d;
	String err;
	int line = 0;
	if (JSON::parse(text, d, err, line) == OK) {
		const int records = Array(d["items"]).size();
		state.counters["heap_bytes_per_record"] = double(mallinfo2().uordblks - heap_before) / double(records);
	}
#endif
}
BENCHMARK(BM_Varlo_Parse)->Unit(benchmark::kMillisecond);

void BM_RapidJSON_Parse(benchmark::State &state) {
	const std::string &text = document();
	for (auto _ : state) {
		rapidjson::Document d;
		d.Parse(text.c_str(), text.size());
		if (d.HasParseError())
			state.SkipWithError("parse failed");
		benchmark::DoNotOptimize(d);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}
BENCHMARK(BM_RapidJSON_Parse)->Unit(benchmark::kMillisecond);

void BM_Varlo_Print(benchmark::State &state) {
	Dictionary d;
	String err;
	int line = 0;
	if (JSON::parse(String::utf8(document().c_str()), d, err, line) != OK)
		state.SkipWithError("parse failed");
	for (auto _ : state) {
		String out = JSON::print(d);
		benchmark::DoNotOptimize(out);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}
BENCHMARK(BM_Varlo_Print)->Unit(benchmark::kMillisecond);

void BM_RapidJSON_Print(benchmark::State &state) {
	rapidjson::Document d;
	d.Parse(document().c_str(), document().size());
	if (d.HasParseError())
		state.SkipWithError("parse failed");
	for (auto _ : state) {
		rapidjson::StringBuffer out;
		rapidjson::Writer<rapidjson::StringBuffer> writer(out);
		d.Accept(writer);
		benchmark::DoNotOptimize(out.GetString());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}
BENCHMARK(BM_RapidJSON_Print)->Unit(benchmark::kMillisecond);

} // namespace
