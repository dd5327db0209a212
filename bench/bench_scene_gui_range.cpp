/*************************************************************************/
/*  bench_scene_gui_range.cpp                                            */
/*************************************************************************/
// Range value changes with connected signals, beside a plain peer.
//
//   RangeValueChanges10k ... 10k set_val calls on a Range inside the tree
//       whose record a second Range shares, "value_changed" connected on
//       both (2 receivers per change, 20k signal calls), then the flush of
//       the redraw requests.
//   PeerValueChanges10k .... the peer: the same clamp and two std::function
//       callbacks per change, no objects; what the object model and the
//       shared record add is the difference.
//
// Run on one core: taskset -c 3 ./bench_scene_gui_range

#include "core/globals.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "scene/gui/range.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"
#include "support/bench_env.h"
#include "tests/servers/fake_visual_server.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// Counts what reaches it.
class BenchRangeSink : public Object {
	OBJ_TYPE(BenchRangeSink, Object);

public:
	double sum = 0;
	void on_value(double p_value) { sum += p_value; }

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("on_value", &BenchRangeSink::on_value); }
};

double bench_widgets_sink = 0; // results sunk here

MessageQueue *bench_range_queue = nullptr;
Globals *bench_range_globals = nullptr;

void bench_range_stop() {
	SceneStringNames::free();
	memdelete(bench_range_globals);
	memdelete(bench_range_queue);
}

void RangeValueChanges10k(benchmark::State &state) {
	MessageQueue *&queue = bench_range_queue;
	if (!queue) {
		queue = memnew(MessageQueue);
		bench_range_globals = memnew(Globals);
		bench_at_exit(bench_range_stop);
		SceneStringNames::create();
		Node::init_node_hrcr();
		ObjectTypeDB::register_type<Node>();
		ObjectTypeDB::register_type<SceneTree>();
		ObjectTypeDB::register_type<Viewport>();
	}
	FakeVisualServer server; // what the tree's viewport is made on
	server.log_calls = false;
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Range *a = memnew(Range);
	Range *b = memnew(Range);
	tree->get_root()->add_child(a);
	tree->get_root()->add_child(b);
	a->set_max(10000);
	a->share(b);
	BenchRangeSink *sink = memnew(BenchRangeSink);
	a->connect("value_changed", sink, "on_value");
	b->connect("value_changed", sink, "on_value");
	for (auto _ : state) {
		for (int i = 0; i < 10000; i++)
			a->set_val(i & 1 ? i : 10000 - i);
		queue->flush(); // the redraw requests
	}
	bench_widgets_sink += sink->sum;
	memdelete(sink);
	tree->finish();
	memdelete(tree);
	queue->flush();
}

void PeerValueChanges10k(benchmark::State &state) {
	struct PeerRange {
		double val = 1, min = 0, max = 10000, page = 0;
		std::function<void(double)> listeners[2];
		void set_val(double p_val) {
			if (p_val > max - page)
				p_val = max - page;
			if (p_val < min)
				p_val = min;
			if (val == p_val)
				return;
			val = p_val;
			for (auto &l : listeners)
				l(val);
		}
	} r;
	double sum = 0;
	r.listeners[0] = [&sum](double v) { sum += v; };
	r.listeners[1] = [&sum](double v) { sum += v; };
	for (auto _ : state)
		for (int i = 0; i < 10000; i++)
			r.set_val(i & 1 ? i : 10000 - i);
	bench_widgets_sink += sum;
}

} // namespace

BENCHMARK(RangeValueChanges10k)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerValueChanges10k)->Unit(benchmark::kMillisecond);
