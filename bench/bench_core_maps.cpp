/*************************************************************************/
/*  bench_core_maps.cpp                                                  */
/*************************************************************************/
// HashMap against std::unordered_map and Map against std::map, on the same
// keys: insert, find (hits), and insert followed by erasing every key.
// Int keys are scattered 32-bit values; text keys are "key_<n>" as String
// on the engine side and, on the std side, both std::u32string (the same
// 32-bit code units, the like-for-like peer) and std::string (8-bit, short
// enough for its in-place buffer: a lower bound no 32-bit text reaches).
// Last, the script benchmark's dictionary workload (100k writes d[i] = i to a
// shared Dictionary, then 100k reads) beside std::unordered_map doing the same,
// and a Dictionary of 2,000 String keys read through copies of its keys (the
// script bench's dictobj) beside std::unordered_map<std::u32string, ...>.

#include "core/dictionary.h"
#include "core/hash_map.h"
#include "core/map.h"
#include "core/ustring.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::vector<int> random_keys(int p_count) {
	std::mt19937 rng(1234);
	std::vector<int> v(p_count);
	for (int &x : v)
		x = (int)rng();
	return v;
}

std::vector<std::string> text_keys(int p_count) {
	std::vector<int> ints = random_keys(p_count);
	std::vector<std::string> v;
	for (int x : ints)
		v.push_back("key_" + std::to_string((unsigned)x));
	return v;
}

std::vector<std::u32string> u32_text_keys(int p_count) {
	std::vector<std::u32string> v;
	for (const std::string &s : text_keys(p_count))
		v.push_back(std::u32string(s.begin(), s.end()));
	return v;
}

std::vector<String> engine_text_keys(int p_count) {
	std::vector<String> v;
	for (const std::string &s : text_keys(p_count))
		v.push_back(String(s.c_str()));
	return v;
}

// Node allocator straight over malloc: separates the cost of the tree from
// the cost of the static pool (which takes a lock around every malloc/free).
struct MallocAllocator {
	static void *alloc(size_t p_bytes) { return malloc(p_bytes); }
	static void free(void *p_ptr) { ::free(p_ptr); }
};

// Same operations spelled for each container.
template <class M, class K>
inline void put(M &m, const K &k, int v) { m[k] = v; }
template <class K, class V, class H>
inline void put(HashMap<K, V, H> &m, const K &k, int v) { m.set(k, v); }
template <class K, class V, class C, class A>
inline void put(Map<K, V, C, A> &m, const K &k, int v) { m.insert(k, v); }

template <class M, class K>
inline const int *lookup(const M &m, const K &k) {
	auto it = m.find(k);
	return it == m.end() ? nullptr : &it->second;
}
template <class K, class V, class H>
inline const int *lookup(const HashMap<K, V, H> &m, const K &k) { return m.getptr(k); }
template <class K, class V, class C, class A>
inline const int *lookup(const Map<K, V, C, A> &m, const K &k) {
	const typename Map<K, V, C, A>::Element *e = m.find(k);
	return e ? &e->value() : nullptr;
}

// The keys of a run, made on first use (the engine's String needs the core,
// which starts in main) and kept for the whole program. Deliberately never
// freed: their Strings must not outlive the pool they came from.
template <class K>
const std::vector<K> &keys_for(std::vector<K> (*p_make)(int), int p_count) {
	static std::map<int, std::vector<K> *> *cache = new std::map<int, std::vector<K> *>;
	std::vector<K> *&slot = (*cache)[p_count];
	if (!slot)
		slot = new std::vector<K>(p_make(p_count));
	return *slot;
}

template <class M, class K>
void BM_Insert(benchmark::State &state, std::vector<K> (*p_make)(int)) {
	const std::vector<K> &keys = keys_for(p_make, (int)state.range(0));
	for (auto _ : state) {
		M m;
		for (size_t i = 0; i < keys.size(); i++)
			put(m, keys[i], (int)i);
		benchmark::DoNotOptimize(&m);
	}
	state.SetItemsProcessed(state.iterations() * keys.size());
}

template <class M, class K>
void BM_Find(benchmark::State &state, std::vector<K> (*p_make)(int)) {
	const std::vector<K> &keys = keys_for(p_make, (int)state.range(0));
	M m;
	for (size_t i = 0; i < keys.size(); i++)
		put(m, keys[i], (int)i);
	for (auto _ : state) {
		int sum = 0;
		for (const K &k : keys)
			sum += *lookup(m, k);
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * keys.size());
}

template <class M, class K>
void BM_InsertErase(benchmark::State &state, std::vector<K> (*p_make)(int)) {
	const std::vector<K> &keys = keys_for(p_make, (int)state.range(0));
	for (auto _ : state) {
		M m;
		for (size_t i = 0; i < keys.size(); i++)
			put(m, keys[i], (int)i);
		for (const K &k : keys)
			m.erase(k);
		benchmark::DoNotOptimize(&m);
	}
	state.SetItemsProcessed(state.iterations() * keys.size());
}

// Visits every key: HashMap through next() from the key it returned (as
// Dictionary::keys walks), the std maps through their iterators.
template <class K, class V, class H>
inline int walk_keys(const HashMap<K, V, H> &m) {
	int n = 0;
	for (const K *k = m.next(nullptr); k; k = m.next(k))
		n++;
	return n;
}
template <class M>
inline int walk_keys(const M &m) {
	int n = 0;
	for (auto it = m.begin(); it != m.end(); ++it)
		n++;
	return n;
}

template <class M, class K>
void BM_Walk(benchmark::State &state, std::vector<K> (*p_make)(int)) {
	const std::vector<K> &keys = keys_for(p_make, (int)state.range(0));
	M m;
	for (size_t i = 0; i < keys.size(); i++)
		put(m, keys[i], (int)i);
	for (auto _ : state)
		benchmark::DoNotOptimize(walk_keys(m));
	state.SetItemsProcessed(state.iterations() * keys.size());
}

// Registers the three workloads for one container at 1000 and 100000 keys.
template <class M, class K>
void register_all(const char *p_name, std::vector<K> (*p_make)(int)) {
	std::string name(p_name);
	benchmark::RegisterBenchmark((name + "_Insert").c_str(), BM_Insert<M, K>, p_make)->Arg(1000)->Arg(100000);
	benchmark::RegisterBenchmark((name + "_Find").c_str(), BM_Find<M, K>, p_make)->Arg(1000)->Arg(100000);
	benchmark::RegisterBenchmark((name + "_InsertErase").c_str(), BM_InsertErase<M, K>, p_make)->Arg(1000)->Arg(100000);
}

// The key walk, for the hashed containers of text keys.
template <class M, class K>
void register_walk(const char *p_name, std::vector<K> (*p_make)(int)) {
	benchmark::RegisterBenchmark((std::string(p_name) + "_Walk").c_str(), BM_Walk<M, K>, p_make)->Arg(1000)->Arg(100000);
}

const int DICT_COUNT = 100000;

void BM_Dictionary_IntWriteRead(benchmark::State &state) {
	for (auto _ : state) {
		Dictionary d(true);
		for (int i = 0; i < DICT_COUNT; i++)
			d[Variant(i)] = Variant(i);
		int64_t sum = 0;
		for (int i = 0; i < DICT_COUNT; i++)
			sum += int(d[Variant(i)]);
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * DICT_COUNT);
}
BENCHMARK(BM_Dictionary_IntWriteRead)->Unit(benchmark::kMillisecond);

void BM_StdUnorderedMap_IntWriteRead(benchmark::State &state) {
	for (auto _ : state) {
		std::unordered_map<int, int> d;
		for (int i = 0; i < DICT_COUNT; i++)
			d[i] = i;
		int64_t sum = 0;
		for (int i = 0; i < DICT_COUNT; i++)
			sum += d[i];
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * DICT_COUNT);
}
BENCHMARK(BM_StdUnorderedMap_IntWriteRead)->Unit(benchmark::kMillisecond);

// The script bench's strdict: 100k writes d["k" + str(i)] = i to a shared
// Dictionary, then 100k reads through keys built afresh.
void BM_Dictionary_StringWriteRead(benchmark::State &state) {
	const String prefix = "k";
	for (auto _ : state) {
		Dictionary d(true);
		for (int i = 0; i < DICT_COUNT; i++)
			d[Variant(prefix + itos(i))] = Variant(i);
		int64_t sum = 0;
		for (int i = 0; i < DICT_COUNT; i++)
			sum += int(d[Variant(prefix + itos(i))]);
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * DICT_COUNT);
}
BENCHMARK(BM_Dictionary_StringWriteRead)->Unit(benchmark::kMillisecond);

void BM_StdUnorderedMap_StringWriteRead(benchmark::State &state) {
	for (auto _ : state) {
		std::unordered_map<std::u32string, int> d;
		for (int i = 0; i < DICT_COUNT; i++) {
			const std::string k = "k" + std::to_string(i);
			d[std::u32string(k.begin(), k.end())] = i;
		}
		int64_t sum = 0;
		for (int i = 0; i < DICT_COUNT; i++) {
			const std::string k = "k" + std::to_string(i);
			sum += d[std::u32string(k.begin(), k.end())];
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * DICT_COUNT);
}
BENCHMARK(BM_StdUnorderedMap_StringWriteRead)->Unit(benchmark::kMillisecond);

const int STRING_DICT_COUNT = 2000;
const int STRING_DICT_READS = 400000;

void BM_Dictionary_StringKeyReads(benchmark::State &state) {
	std::vector<Variant> keys;
	for (const String &k : engine_text_keys(STRING_DICT_COUNT))
		keys.push_back(k);
	Dictionary d(true);
	for (int i = 0; i < STRING_DICT_COUNT; i++)
		d[keys[i]] = i;
	const Dictionary &reader = d;
	for (auto _ : state) {
		int64_t sum = 0;
		for (int i = 0; i < STRING_DICT_READS; i++)
			sum += int(*reader.getptr(keys[i % STRING_DICT_COUNT]));
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * STRING_DICT_READS);
}
BENCHMARK(BM_Dictionary_StringKeyReads)->Unit(benchmark::kMillisecond);

void BM_StdUnorderedMap_StringKeyReads(benchmark::State &state) {
	const std::vector<std::u32string> keys = u32_text_keys(STRING_DICT_COUNT);
	std::unordered_map<std::u32string, int> d;
	for (int i = 0; i < STRING_DICT_COUNT; i++)
		d[keys[i]] = i;
	for (auto _ : state) {
		int64_t sum = 0;
		for (int i = 0; i < STRING_DICT_READS; i++)
			sum += d.find(keys[i % STRING_DICT_COUNT])->second;
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * STRING_DICT_READS);
}
BENCHMARK(BM_StdUnorderedMap_StringKeyReads)->Unit(benchmark::kMillisecond);

// Each engine container is registered right before its std peer, so the
// output lists them in pairs.
struct Registrar {
	Registrar() {
		register_all<HashMap<int, int>, int>("HashMap_Int", random_keys);
		register_all<std::unordered_map<int, int>, int>("StdUnorderedMap_Int", random_keys);
		register_all<Map<int, int>, int>("Map_Int", random_keys);
		register_all<Map<int, int, Comparator<int>, MallocAllocator>, int>("Map_Int_MallocNodes", random_keys);
		register_all<std::map<int, int>, int>("StdMap_Int", random_keys);
		register_all<HashMap<String, int>, String>("HashMap_String", engine_text_keys);
		register_all<std::unordered_map<std::u32string, int>, std::u32string>("StdUnorderedMap_U32String", u32_text_keys);
		register_all<std::unordered_map<std::string, int>, std::string>("StdUnorderedMap_String", text_keys);
		register_all<Map<String, int>, String>("Map_String", engine_text_keys);
		register_all<std::map<std::u32string, int>, std::u32string>("StdMap_U32String", u32_text_keys);
		register_all<std::map<std::string, int>, std::string>("StdMap_String", text_keys);
		register_walk<HashMap<String, int>, String>("HashMap_String", engine_text_keys);
		register_walk<std::unordered_map<std::u32string, int>, std::u32string>("StdUnorderedMap_U32String", u32_text_keys);
	}
} registrar;

} // namespace
