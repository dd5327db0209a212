/*************************************************************************/
/*  bench_core_signals.cpp                                               */
/*************************************************************************/
// Emitting a signal with one INT argument to 1 and to 10 connected targets,
// each target method adding the argument to a counter. The peer is the usual
// hand-made signal: an std::unordered_map from the signal name to a vector of
// std::function slots, looked up by name, copied and called in order. The engine's
// emission reads its slots in place (it keeps a copy only when a connection
// changes during the emission), and calls each target's method by name with
// Variant arguments, counting the call so that the target outlives it.

#include "core/object.h"
#include "core/object_type_db.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

class BenchTarget : public Object {
	OBJ_TYPE(BenchTarget, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("hit", &BenchTarget::hit);
	}

public:
	int64_t sum = 0;
	void hit(int p_value) { sum += p_value; }
};

class BenchEmitter : public Object {
	OBJ_TYPE(BenchEmitter, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::add_signal("BenchEmitter", MethodInfo("ping", PropertyInfo(Variant::INT, "value")));
	}
};

void BM_Signal_Emit(benchmark::State &state) {
	const int targets = (int)state.range(0);
	BenchEmitter *emitter = memnew(BenchEmitter);
	std::vector<BenchTarget *> objects;
	for (int i = 0; i < targets; i++) {
		objects.push_back(memnew(BenchTarget));
		emitter->connect("ping", objects.back(), "hit");
	}
	const StringName ping = "ping";
	const Variant one = 1;

	for (auto _ : state)
		emitter->emit_signal(ping, one);

	int64_t total = 0;
	for (BenchTarget *t : objects) {
		total += t->sum;
		memdelete(t);
	}
	benchmark::DoNotOptimize(total);
	memdelete(emitter);
	state.SetItemsProcessed(state.iterations() * targets);
}
BENCHMARK(BM_Signal_Emit)->Arg(1)->Arg(10);

struct StdTarget {
	int64_t sum = 0;
	void hit(int p_value) { sum += p_value; }
};

void BM_Signal_StdFunctionPeer(benchmark::State &state) {
	const int targets = (int)state.range(0);
	std::vector<StdTarget> objects(targets);
	std::unordered_map<std::string, std::vector<std::function<void(int)> > > signals;
	signals["other"];
	for (int i = 0; i < targets; i++) {
		StdTarget *t = &objects[i];
		signals["ping"].push_back([t](int p_value) { t->hit(p_value); });
	}
	const std::string ping = "ping";
	int one = 1;

	for (auto _ : state) {
		benchmark::DoNotOptimize(one);
		auto it = signals.find(ping);
		if (it != signals.end()) {
			// A copy first, as a safe emitter takes: a slot may connect or
			// disconnect while the signal is being delivered.
			const std::vector<std::function<void(int)> > slots = it->second;
			for (const std::function<void(int)> &slot : slots)
				slot(one);
		}
	}

	int64_t total = 0;
	for (const StdTarget &t : objects)
		total += t.sum;
	benchmark::DoNotOptimize(total);
	state.SetItemsProcessed(state.iterations() * targets);
}
BENCHMARK(BM_Signal_StdFunctionPeer)->Arg(1)->Arg(10);

} // namespace
