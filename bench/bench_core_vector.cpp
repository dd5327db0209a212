/*************************************************************************/
/*  bench_core_vector.cpp                                                */
/*************************************************************************/
// Vector against std::vector, SortArray against std::sort, on the same data.

#include "core/sort.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Times the engine's Vector and SortArray against their standard library counterparts on equal
// workloads. Setup such as filling or resizing sits before the timed loop unless building the
// container is itself the subject. The sort and selection runs start from the same random
// integers, because the generator is seeded with a constant, and they restore the unsorted data
// before each iteration with the clock paused. Passing a pointer or sum to DoNotOptimize keeps the
// compiler from discarding the work, and the item counts turn the times into per-element rates.
std::vector<int> random_ints(int p_count) {
	std::mt19937 rng(1234);
	std::vector<int> v(p_count);
	for (int &x : v)
		x = (int)rng();
	return v;
}

/* push_back from empty ----------------------------------------------------- */

void BM_Vector_PushBack(benchmark::State &state) {
	int n = (int)state.range(0);
	for (auto _ : state) {
		// Declared inside the timed loop, so every iteration pays for growth from empty and for
		// the destructor. Moving it out would keep appending to an ever larger vector.
		Vector<int> v;
		for (int i = 0; i < n; i++)
			v.push_back(i);
		benchmark::DoNotOptimize(v.ptr());
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Vector_PushBack)->Arg(1000)->Arg(100000);

void BM_StdVector_PushBack(benchmark::State &state) {
	int n = (int)state.range(0);
	for (auto _ : state) {
		std::vector<int> v;
		for (int i = 0; i < n; i++)
			v.push_back(i);
		benchmark::DoNotOptimize(v.data());
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdVector_PushBack)->Arg(1000)->Arg(100000);

/* Insert and remove at the front: shifting counted elements --------------- */

// Each step inserts one text before range(0) others, then removes it again:
// the whole tail moves twice. The engine's texts share one block, so a
// shift that copied elements would change its count twice per element.
void BM_Vector_String_InsertRemoveFront(benchmark::State &state) {
	int n = (int)state.range(0);
	const String text = "shared text";
	Vector<String> v;
	for (int i = 0; i < n; i++)
		v.push_back(text);
	for (auto _ : state) {
		// Insert and remove are paired so that each iteration starts again with n elements.
		v.insert(0, text);
		v.remove(0);
		benchmark::DoNotOptimize(v.ptr());
	}
	// The factor 2 counts both shifts: with n = 1000, the insert moves 1000 elements up and the
	// remove moves them back, giving 2000 items per iteration.
	state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_Vector_String_InsertRemoveFront)->Arg(1000);

void BM_StdVector_U32String_InsertRemoveFront(benchmark::State &state) {
	int n = (int)state.range(0);
	const std::u32string text = U"shared text";
	// Unlike the engine's texts, each u32string here owns its characters. The first insert may
	// reallocate, but erase keeps the capacity, so later iterations only shift.
	std::vector<std::u32string> v(n, text);
	for (auto _ : state) {
		v.insert(v.begin(), text);
		v.erase(v.begin());
		benchmark::DoNotOptimize(v.data());
	}
	state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_StdVector_U32String_InsertRemoveFront)->Arg(1000);

/* Iteration: sum through the indexed read ---------------------------------- */

void BM_Vector_IterateIndex(benchmark::State &state) {
	int n = (int)state.range(0);
	Vector<int> v;
	v.resize(n);
	for (int i = 0; i < n; i++)
		v.set(i, i);
	// The const reference makes the loop below use the const overloads of size and the index
	// operator.
	const Vector<int> &cv = v;
	for (auto _ : state) {
		// For n = 100000 the sum is 4999950000, which would overflow a 32-bit int.
		long sum = 0;
		for (int i = 0; i < cv.size(); i++)
			sum += cv[i];
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Vector_IterateIndex)->Arg(100000);

void BM_Vector_IteratePtr(benchmark::State &state) {
	int n = (int)state.range(0);
	Vector<int> v;
	v.resize(n);
	for (int i = 0; i < n; i++)
		v.set(i, i);
	const Vector<int> &cv = v;
	for (auto _ : state) {
		long sum = 0;
		// Pointer and length are fetched once per iteration, whereas BM_Vector_IterateIndex calls
		// size and the index operator for every element.
		const int *p = cv.ptr();
		int len = cv.size();
		for (int i = 0; i < len; i++)
			sum += p[i];
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Vector_IteratePtr)->Arg(100000);

void BM_StdVector_Iterate(benchmark::State &state) {
	int n = (int)state.range(0);
	std::vector<int> v(n);
	for (int i = 0; i < n; i++)
		v[i] = i;
	for (auto _ : state) {
		long sum = 0;
		for (size_t i = 0; i < v.size(); i++)
			sum += v[i];
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdVector_Iterate)->Arg(100000);

/* Sorting 100k random ints ------------------------------------------------- */

// Times p_work on a fresh copy of the same state.range(0) random ints each
// iteration (the copy is not timed).
template <class Work>
void time_on_copies(benchmark::State &state, Work p_work) {
	std::vector<int> src = random_ints((int)state.range(0));
	std::vector<int> v;
	for (auto _ : state) {
		state.PauseTiming();
		// Needed because p_work reorders v in place; without it, every iteration after the first
		// would get already processed data. As v outlives the loop, later assignments can reuse
		// its storage.
		v = src;
		state.ResumeTiming();
		p_work(v);
		benchmark::DoNotOptimize(v.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SortArray_Sort(benchmark::State &state) {
	time_on_copies(state, [](std::vector<int> &v) { SortArray<int>().sort(v.data(), (int)v.size()); });
}
BENCHMARK(BM_SortArray_Sort)->Arg(100000);

void BM_StdSort(benchmark::State &state) {
	time_on_copies(state, [](std::vector<int> &v) { std::sort(v.begin(), v.end()); });
}
BENCHMARK(BM_StdSort)->Arg(100000);

void BM_Vector_Sort(benchmark::State &state) {
	std::vector<int> src = random_ints((int)state.range(0));
	Vector<int> v;
	v.resize((int)src.size());
	for (auto _ : state) {
		state.PauseTiming();
		// Refills v in place, which relies on the resize above having made room for all of src:
		// 100000 ints of 4 bytes are 400000 bytes.
		memcpy(v.ptr(), src.data(), src.size() * sizeof(int));
		state.ResumeTiming();
		v.sort();
		benchmark::DoNotOptimize(v.ptr());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Vector_Sort)->Arg(100000);

/* nth_element on 100k random ints ------------------------------------------ */

void BM_SortArray_NthElement(benchmark::State &state) {
	// The bounds come first, then the wanted index, then the data. For 100000 elements the index
	// is 50000, the same position BM_StdNthElement asks for.
	time_on_copies(state, [](std::vector<int> &v) { SortArray<int>().nth_element(0, (int)v.size(), (int)v.size() / 2, v.data()); });
}
BENCHMARK(BM_SortArray_NthElement)->Arg(100000);

void BM_StdNthElement(benchmark::State &state) {
	time_on_copies(state, [](std::vector<int> &v) { std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end()); });
}
BENCHMARK(BM_StdNthElement)->Arg(100000);

} // namespace
