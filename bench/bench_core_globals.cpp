/*************************************************************************/
/*  bench_core_globals.cpp                                               */
/*************************************************************************/
// The settings store read and written by name through the object property
// protocol (Object::get / Object::set, the way _GLOBAL_DEF and scripts reach
// it), beside a plain HashMap<StringName, Variant> holding the same values:
// the price of the lock, the ordered map and the object model's own stages
// in front of the store. Names are interned beforehand on both sides, as
// callers that read a setting often keep its StringName.

#include "core/globals.h"
#include "core/hash_map.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const int SETTING_COUNT = 128;

std::vector<StringName> setting_names() {
	std::vector<StringName> names;
	for (int i = 0; i < SETTING_COUNT; i++)
		names.push_back(StringName("bench_category_" + itos(i % 8) + "/setting_" + itos(i)));
	return names;
}

void BM_Globals_GetByName(benchmark::State &state) {
	Globals *g = memnew(Globals);
	std::vector<StringName> names = setting_names();
	for (int i = 0; i < SETTING_COUNT; i++)
		g->set(names[i], i);
	int i = 0;
	for (auto _ : state) {
		Variant v = g->get(names[i]);
		benchmark::DoNotOptimize(v);
		i = (i + 1) % SETTING_COUNT;
	}
	memdelete(g);
}
BENCHMARK(BM_Globals_GetByName);

void BM_HashMap_GetByName(benchmark::State &state) {
	HashMap<StringName, Variant, StringNameHasher> map;
	std::vector<StringName> names = setting_names();
	for (int i = 0; i < SETTING_COUNT; i++)
		map.set(names[i], i);
	int i = 0;
	for (auto _ : state) {
		Variant v = map[names[i]];
		benchmark::DoNotOptimize(v);
		i = (i + 1) % SETTING_COUNT;
	}
}
BENCHMARK(BM_HashMap_GetByName);

void BM_Globals_SetByName(benchmark::State &state) {
	Globals *g = memnew(Globals);
	std::vector<StringName> names = setting_names();
	for (int i = 0; i < SETTING_COUNT; i++)
		g->set(names[i], i);
	int i = 0;
	for (auto _ : state) {
		g->set(names[i], i);
		i = (i + 1) % SETTING_COUNT;
	}
	memdelete(g);
}
BENCHMARK(BM_Globals_SetByName);

void BM_HashMap_SetByName(benchmark::State &state) {
	HashMap<StringName, Variant, StringNameHasher> map;
	std::vector<StringName> names = setting_names();
	for (int i = 0; i < SETTING_COUNT; i++)
		map.set(names[i], i);
	int i = 0;
	for (auto _ : state) {
		map.set(names[i], i);
		i = (i + 1) % SETTING_COUNT;
	}
	benchmark::DoNotOptimize(map.size());
}
BENCHMARK(BM_HashMap_SetByName);

} // namespace
