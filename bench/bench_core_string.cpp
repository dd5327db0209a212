/*************************************************************************/
/*  bench_core_string.cpp                                                */
/*************************************************************************/
// String against its standard peers on the same workloads:
//   concatenation ..... String vs std::u32string (pieces, single code points,
//                       operator+)
//   find .............. String::find vs std::u32string::find
//   UTF-8 ............. String::utf8 / parse_utf8 vs the std::codecvt_utf8
//                       facet (the standard library's own UTF-8 converter),
//                       on 4 KiB of mixed text and on 10 MiB of JSON text
//                       (what a game's JSON file goes through before parsing)

#include "core/ustring.h"

#include <benchmark/benchmark.h>

#include <codecvt>
#include <cstring>
#include <locale>
#include <string>

namespace {

// ~4 KiB of mixed text: ASCII with Latin-1, CJK and astral code points.
std::u32string mixed_text() {
	const char32_t pattern[] = U"The quick brown fox jumps over the lazy dog; caf\u00E9 \u4E2D\u6587 \U0001F600. ";
	std::u32string s;
	while (s.size() < 4096)
		s += pattern;
	return s;
}

String to_string(const std::u32string &p_s) {
	return String((const CharType *)p_s.c_str(), (int)p_s.size());
}

// ---- Concatenation ---------------------------------------------------------

void BM_Concat_Pieces_String(benchmark::State &state) {
	const String piece = "chunk_08";
	for (auto _ : state) {
		String s;
		for (int i = 0; i < state.range(0); i++)
			s += piece;
		benchmark::DoNotOptimize(s.c_str());
	}
}

void BM_Concat_Pieces_Std(benchmark::State &state) {
	const std::u32string piece = U"chunk_08";
	for (auto _ : state) {
		std::u32string s;
		for (int i = 0; i < state.range(0); i++)
			s += piece;
		benchmark::DoNotOptimize(s.c_str());
	}
}

void BM_Concat_CodePoints_String(benchmark::State &state) {
	for (auto _ : state) {
		String s;
		for (int i = 0; i < state.range(0); i++)
			s += (CharType)('a' + (i & 15));
		benchmark::DoNotOptimize(s.c_str());
	}
}

void BM_Concat_CodePoints_Std(benchmark::State &state) {
	for (auto _ : state) {
		std::u32string s;
		for (int i = 0; i < state.range(0); i++)
			s += (char32_t)('a' + (i & 15));
		benchmark::DoNotOptimize(s.c_str());
	}
}

void BM_Concat_Plus_String(benchmark::State &state) {
	const String a = to_string(std::u32string(state.range(0), U'a'));
	const String b = to_string(std::u32string(state.range(0), U'b'));
	for (auto _ : state) {
		String c = a + b;
		benchmark::DoNotOptimize(c.c_str());
	}
}

void BM_Concat_Plus_Std(benchmark::State &state) {
	const std::u32string a(state.range(0), U'a');
	const std::u32string b(state.range(0), U'b');
	for (auto _ : state) {
		std::u32string c = a + b;
		benchmark::DoNotOptimize(c.c_str());
	}
}

// ---- Find ------------------------------------------------------------------

// The needle sits at the very end of the haystack.
const char32_t NEEDLE[] = U"needle in a haystack";

void BM_Find_String(benchmark::State &state) {
	const String hay = to_string(mixed_text() + NEEDLE);
	const String needle = to_string(NEEDLE);
	for (auto _ : state)
		benchmark::DoNotOptimize(hay.find(needle));
}

void BM_Find_Std(benchmark::State &state) {
	const std::u32string hay = mixed_text() + NEEDLE;
	const std::u32string needle = NEEDLE;
	for (auto _ : state)
		benchmark::DoNotOptimize(hay.find(needle));
}

// ---- UTF-8 -----------------------------------------------------------------

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
typedef std::codecvt_utf8<char32_t> Utf8Facet;

void BM_Utf8_Encode_String(benchmark::State &state) {
	const String text = to_string(mixed_text());
	for (auto _ : state) {
		CharString cs = text.utf8();
		benchmark::DoNotOptimize(cs.get_data());
	}
}

void BM_Utf8_Encode_Std(benchmark::State &state) {
	const std::u32string text = mixed_text();
	Utf8Facet facet;
	for (auto _ : state) {
		std::mbstate_t st = std::mbstate_t();
		std::string out(text.size() * 4, '\0');
		const char32_t *from_next;
		char *to_next;
		facet.out(st, text.data(), text.data() + text.size(), from_next, &out[0], &out[0] + out.size(), to_next);
		out.resize(to_next - &out[0]);
		benchmark::DoNotOptimize(out.data());
	}
}

// Each decode of p_bytes into a fresh text, through the engine or the facet.
void decode_string(benchmark::State &state, const CharString &p_bytes) {
	for (auto _ : state) {
		String s;
		s.parse_utf8(p_bytes.get_data(), p_bytes.length());
		benchmark::DoNotOptimize(s.c_str());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * p_bytes.length());
}

void decode_std(benchmark::State &state, const CharString &p_bytes) {
	Utf8Facet facet;
	for (auto _ : state) {
		std::mbstate_t st = std::mbstate_t();
		std::u32string out(p_bytes.length(), U'\0');
		const char *from_next;
		char32_t *to_next;
		facet.in(st, p_bytes.get_data(), p_bytes.get_data() + p_bytes.length(), from_next, &out[0], &out[0] + out.size(), to_next);
		out.resize(to_next - &out[0]);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * p_bytes.length());
}

void BM_Utf8_Decode_String(benchmark::State &state) {
	decode_string(state, to_string(mixed_text()).utf8());
}

void BM_Utf8_Decode_Std(benchmark::State &state) {
	decode_std(state, to_string(mixed_text()).utf8());
}

// 10 MiB of ASCII JSON text, each byte one code point: the decoded block
// (40 MiB) is memory the C library maps fresh on every decode.
CharString large_json_bytes() {
	std::string doc = "[";
	while (doc.size() < 10u * 1024 * 1024)
		doc += "{\"id\": 12, \"name\": \"item \\\"quoted\\\" \\u00e9\\n\", \"price\": 1.25, \"tags\": [\"red\", null]}, ";
	doc += "{}]";
	CharString bytes;
	bytes.resize(int(doc.size()) + 1);
	memcpy(bytes.ptr(), doc.c_str(), doc.size() + 1);
	return bytes;
}

void BM_Utf8_Decode_Large_String(benchmark::State &state) {
	decode_string(state, large_json_bytes());
}

void BM_Utf8_Decode_Large_Std(benchmark::State &state) {
	decode_std(state, large_json_bytes());
}
#pragma GCC diagnostic pop

} // namespace

BENCHMARK(BM_Concat_Pieces_String)->Arg(16)->Arg(1024);
BENCHMARK(BM_Concat_Pieces_Std)->Arg(16)->Arg(1024);
BENCHMARK(BM_Concat_CodePoints_String)->Arg(16)->Arg(4096);
BENCHMARK(BM_Concat_CodePoints_Std)->Arg(16)->Arg(4096);
BENCHMARK(BM_Concat_Plus_String)->Arg(8)->Arg(1024);
BENCHMARK(BM_Concat_Plus_Std)->Arg(8)->Arg(1024);
BENCHMARK(BM_Find_String);
BENCHMARK(BM_Find_Std);
BENCHMARK(BM_Utf8_Encode_String);
BENCHMARK(BM_Utf8_Encode_Std);
BENCHMARK(BM_Utf8_Decode_String);
BENCHMARK(BM_Utf8_Decode_Std);
BENCHMARK(BM_Utf8_Decode_Large_String)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8_Decode_Large_Std)->Unit(benchmark::kMillisecond);
