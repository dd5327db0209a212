/*************************************************************************/
/*  bench_core_variant_call.cpp                                          */
/*************************************************************************/
// A built-in method called by name through Variant::call beside the same C++
// member called directly, for three cheap methods: Vector2.length,
// String.length and Array.size. The ratio of the two is the cost of the
// dynamic path (table lookup by interned name, handler, result Variant).
//
// The direct calls read their operand through a volatile-free pointer that
// the optimizer cannot fold, and keep the result alive with DoNotOptimize.

#include "core/array.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Call_Vector2_length(benchmark::State &state) {
	Variant v = Vector2(3, 4);
	StringName name("length");
	Variant::CallError err;
	for (auto _ : state) {
		Variant r = v.call(name, nullptr, 0, err);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_Call_Vector2_length);

void BM_Direct_Vector2_length(benchmark::State &state) {
	Vector2 v(3, 4);
	for (auto _ : state) {
		benchmark::DoNotOptimize(v);
		float r = v.length();
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_Direct_Vector2_length);

void BM_Call_String_length(benchmark::State &state) {
	Variant v = String("position_of_the_first_node");
	StringName name("length");
	Variant::CallError err;
	for (auto _ : state) {
		Variant r = v.call(name, nullptr, 0, err);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_Call_String_length);

void BM_Direct_String_length(benchmark::State &state) {
	String s("position_of_the_first_node");
	for (auto _ : state) {
		benchmark::DoNotOptimize(s);
		int r = s.length();
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_Direct_String_length);

void BM_Call_Array_size(benchmark::State &state) {
	Array a;
	for (int i = 0; i < 8; i++)
		a.push_back(i);
	Variant v = a;
	StringName name("size");
	Variant::CallError err;
	for (auto _ : state) {
		Variant r = v.call(name, nullptr, 0, err);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_Call_Array_size);

void BM_Direct_Array_size(benchmark::State &state) {
	Array a;
	for (int i = 0; i < 8; i++)
		a.push_back(i);
	for (auto _ : state) {
		benchmark::DoNotOptimize(a);
		int r = a.size();
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_Direct_Array_size);

} // namespace
