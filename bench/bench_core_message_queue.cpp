/*************************************************************************/
/*  bench_core_message_queue.cpp                                         */
/*************************************************************************/
// Deferred calls: 100k calls with two int arguments queued to one object by
// instance ID, then delivered by one flush (look-up of the live object, call
// by method name through the class registry, arguments as Variants).
// The peer does the same work the usual hand-made way: a
// std::vector<std::function<void()>> of lambdas capturing the target's ID and
// the arguments, delivered through a std::unordered_map from ID to live
// object and a std::unordered_map<std::string, std::function> from method
// name to the call.

#include "core/message_queue.h"
#include "core/object.h"
#include "core/object_type_db.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int CALLS = 100000;

class QueueTarget : public Object {
	OBJ_TYPE(QueueTarget, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("add", &QueueTarget::add);
	}

public:
	int64_t total = 0;
	void add(int p_a, int p_b) { total += p_a + p_b; }
};

void BM_MessageQueue_PushFlush100k(benchmark::State &state) {
	ObjectTypeDB::register_type<QueueTarget>();
	// 100k calls of two values need about 7 MB.
	MessageQueue *mq = new MessageQueue(8192);
	QueueTarget *target = memnew(QueueTarget);
	const ObjectID id = target->get_instance_ID();
	const StringName add = "add";

	for (auto _ : state) {
		for (int i = 0; i < CALLS; i++)
			mq->push_call(id, add, i, 1);
		mq->flush();
	}
	benchmark::DoNotOptimize(target->total);
	state.SetItemsProcessed(state.iterations() * CALLS);

	memdelete(target);
	delete mq;
}
BENCHMARK(BM_MessageQueue_PushFlush100k)->Unit(benchmark::kMillisecond);

struct StdTarget {
	int64_t total = 0;
	void add(int p_a, int p_b) { total += p_a + p_b; }
};

void BM_StdFunctionQueue_PushFlush100k(benchmark::State &state) {
	StdTarget target;
	std::unordered_map<uint32_t, StdTarget *> live = { { 7, &target } };
	std::unordered_map<std::string, std::function<void(StdTarget *, int, int)>> methods;
	methods["add"] = [](StdTarget *p_obj, int p_a, int p_b) { p_obj->add(p_a, p_b); };
	const std::string add = "add";
	std::vector<std::function<void()>> queue;

	for (auto _ : state) {
		for (int i = 0; i < CALLS; i++) {
			queue.emplace_back([&live, &methods, &add, i]() {
				auto obj = live.find(7);
				if (obj == live.end())
					return; // freed: skipped
				methods.find(add)->second(obj->second, i, 1);
			});
		}
		for (std::function<void()> &f : queue)
			f();
		queue.clear(); // keeps its capacity, as the queue keeps its buffer
	}
	benchmark::DoNotOptimize(target.total);
	state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_StdFunctionQueue_PushFlush100k)->Unit(benchmark::kMillisecond);

} // namespace
