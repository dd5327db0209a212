/*************************************************************************/
/*  bench_core_string_name.cpp                                           */
/*************************************************************************/
// Interned names against plain std strings on the same texts: interning a
// name that already exists (the common case: a method or property looked up
// by name), from a String and from a static literal, beside building a
// std::string and interning into a std::unordered_set; then equality of two
// handles of the same text, beside comparing two equal std::strings.

#include "core/string_db.h"
#include "core/ustring.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

const int TEXT_COUNT = 256;

// Literals for _scs_create must live for the whole program.
const char *const literals[] = {
	"position",
	"rotation",
	"scale",
	"transform",
	"visible",
	"modulate",
	"z_index",
	"texture",
	"material",
	"shader_param",
	"collision_layer",
	"collision_mask",
	"linear_velocity",
	"angular_velocity",
	"gravity_scale",
	"mass",
};
const int LITERAL_COUNT = sizeof(literals) / sizeof(literals[0]);

struct Texts {
	std::vector<std::string> std_texts;
	std::vector<String> strings;

	Texts() {
		char buf[64];
		for (int i = 0; i < TEXT_COUNT; i++) {
			snprintf(buf, sizeof(buf), "node_property_name_%d", i);
			std_texts.push_back(buf);
			strings.push_back(String(buf));
		}
	}
};

const Texts &texts() {
	static Texts t;
	return t;
}

// ---- Interning --------------------------------------------------------------

void BM_StringName_InternFromString(benchmark::State &state) {
	const Texts &t = texts();
	std::vector<StringName> kept(t.strings.begin(), t.strings.end());
	int i = 0;
	for (auto _ : state) {
		StringName n(t.strings[i]);
		benchmark::DoNotOptimize(n);
		i = (i + 1) % TEXT_COUNT;
	}
}
BENCHMARK(BM_StringName_InternFromString);

void BM_StringName_InternFromStaticLiteral(benchmark::State &state) {
	std::vector<StringName> kept;
	for (const char *l : literals)
		kept.push_back(_scs_create(l));
	int i = 0;
	for (auto _ : state) {
		StringName n = _scs_create(literals[i]);
		benchmark::DoNotOptimize(n);
		i = (i + 1) % LITERAL_COUNT;
	}
}
BENCHMARK(BM_StringName_InternFromStaticLiteral);

void BM_StdString_CreateFromLiteral(benchmark::State &state) {
	int i = 0;
	for (auto _ : state) {
		std::string s(literals[i]);
		benchmark::DoNotOptimize(s);
		i = (i + 1) % LITERAL_COUNT;
	}
}
BENCHMARK(BM_StdString_CreateFromLiteral);

void BM_StdString_CopyFromString(benchmark::State &state) {
	const Texts &t = texts();
	int i = 0;
	for (auto _ : state) {
		std::string s(t.std_texts[i]);
		benchmark::DoNotOptimize(s);
		i = (i + 1) % TEXT_COUNT;
	}
}
BENCHMARK(BM_StdString_CopyFromString);

void BM_StdUnorderedSet_Intern(benchmark::State &state) {
	const Texts &t = texts();
	std::unordered_set<std::string> table(t.std_texts.begin(), t.std_texts.end());
	int i = 0;
	for (auto _ : state) {
		const std::string *interned = &*table.insert(t.std_texts[i]).first;
		benchmark::DoNotOptimize(interned);
		i = (i + 1) % TEXT_COUNT;
	}
}
BENCHMARK(BM_StdUnorderedSet_Intern);

// ---- Comparison -------------------------------------------------------------
// Two separate handles (or copies) of every text, compared pairwise: names
// compare entry pointers, strings compare every character of equal texts.

void BM_StringName_CompareEqual(benchmark::State &state) {
	const Texts &t = texts();
	std::vector<StringName> a(t.strings.begin(), t.strings.end());
	std::vector<StringName> b(t.strings.begin(), t.strings.end());
	int i = 0;
	for (auto _ : state) {
		bool eq = (a[i] == b[i]);
		benchmark::DoNotOptimize(eq);
		i = (i + 1) % TEXT_COUNT;
	}
}
BENCHMARK(BM_StringName_CompareEqual);

void BM_StdString_CompareEqual(benchmark::State &state) {
	const Texts &t = texts();
	std::vector<std::string> a(t.std_texts.begin(), t.std_texts.end());
	std::vector<std::string> b(t.std_texts.begin(), t.std_texts.end());
	int i = 0;
	for (auto _ : state) {
		bool eq = (a[i] == b[i]);
		benchmark::DoNotOptimize(eq);
		i = (i + 1) % TEXT_COUNT;
	}
}
BENCHMARK(BM_StdString_CompareEqual);

void BM_String_CompareEqual(benchmark::State &state) {
	const Texts &t = texts();
	std::vector<String> a, b;
	for (const std::string &s : t.std_texts) {
		a.push_back(String(s.c_str())); // separate blocks, no shared shortcut
		b.push_back(String(s.c_str()));
	}
	int i = 0;
	for (auto _ : state) {
		bool eq = (a[i] == b[i]);
		benchmark::DoNotOptimize(eq);
		i = (i + 1) % TEXT_COUNT;
	}
}
BENCHMARK(BM_String_CompareEqual);

} // namespace
