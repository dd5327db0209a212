/*************************************************************************/
/*  bench_scene_tree.cpp                                                 */
/*************************************************************************/
// The scene tree's hot paths, over a logging-free FakeVisualServer. Trees
// are balanced with ten children per node, named "N<i>"; setup and tear
// down stay outside the timed loop. The "per_node" counters are seconds per
// node (per node and frame for the frame), so costs that grow with the tree
// show at a glance.
//   SceneInstance/N .... PackedScene::instance of a packed tree of N nodes
//   SceneFrame/N ....... one fixed step and one idle frame of a tree of N
//                        nodes, all with fixed and idle processing on
//   SceneEnterLeave/N .. that tree entering the running tree, one frame,
//                        and leaving it again
//   GetNodeRelative .... get_node("L1/.../L8") from the top of a chain of
//                        eight levels, eight siblings at each level
//   GetNodeAbsolute .... get_node("/root/C/L1/.../L7"), same chain, depth 8
//   CallGroup1k ........ a realtime call_group to 1k members (one bound
//                        method each)

#include "core/globals.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/packed_scene.h"
#include "scene/scene_string_names.h"
#include "tests/servers/fake_visual_server.h"

#include <benchmark/benchmark.h>

namespace {

// A member of the benchmark group: a bound method that does next to nothing.
class BenchSceneTreeMember : public Node {
	OBJ_TYPE(BenchSceneTreeMember, Node);

public:
	int hits = 0;
	void ping() { hits++; }
	static void _bind_methods() { ObjectTypeDB::bind_method("ping", &BenchSceneTreeMember::ping); }
};

// The engine state a tree needs, made once for the whole program.
void bench_scene_tree_env() {
	static bool done = false;
	if (done)
		return;
	done = true;
	memnew(MessageQueue);
	memnew(Globals);
	SceneStringNames::create();
	Node::init_node_hrcr();
	ObjectTypeDB::register_type<Node>();
	ObjectTypeDB::register_type<SceneTree>();
	ObjectTypeDB::register_type<Viewport>();
	ObjectTypeDB::register_type<PackedScene>();
	ObjectTypeDB::register_type<BenchSceneTreeMember>();
}

// A running tree with its server; the root viewport is the top.
struct BenchSceneTreeRunning {
	FakeVisualServer server;
	SceneTree *tree;
	BenchSceneTreeRunning() {
		server.log_calls = false;
		tree = memnew(SceneTree);
		tree->init();
	}
	~BenchSceneTreeRunning() {
		tree->finish();
		memdelete(tree);
	}
};

// A balanced tree of p_count nodes, ten children per node, breadth first.
Node *bench_scene_tree_build(int p_count, bool p_process) {
	Vector<Node *> all;
	all.resize(p_count);
	for (int i = 0; i < p_count; i++) {
		Node *n = memnew(Node);
		n->set_name("N" + itos(i));
		if (p_process) {
			n->set_process(true);
			n->set_fixed_process(true);
		}
		all[i] = n;
		if (i > 0)
			all[(i - 1) / 10]->add_child(n);
	}
	return all[0];
}

void bench_scene_tree_own(Node *p_node, Node *p_owner) {
	for (int i = 0; i < p_node->get_child_count(); i++) {
		Node *c = p_node->get_child(i);
		c->set_owner(p_owner);
		bench_scene_tree_own(c, p_owner);
	}
}

void SceneInstance(benchmark::State &state) {
	bench_scene_tree_env();
	const int count = state.range(0);
	Node *top = bench_scene_tree_build(count, false);
	bench_scene_tree_own(top, top);
	Ref<PackedScene> scene = memnew(PackedScene);
	if (scene->pack(top) != OK)
		state.SkipWithError("pack failed");
	memdelete(top);

	for (auto _ : state) {
		Node *n = scene->instance();
		benchmark::DoNotOptimize(n);
		state.PauseTiming();
		memdelete(n);
		state.ResumeTiming();
	}
	state.counters["per_node"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SceneInstance)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SceneFrame(benchmark::State &state) {
	bench_scene_tree_env();
	const int count = state.range(0);
	BenchSceneTreeRunning run;
	run.tree->get_root()->add_child(bench_scene_tree_build(count, true));
	for (auto _ : state) {
		run.tree->iteration(1.0f / 60);
		run.tree->idle(1.0f / 60);
	}
	state.counters["per_node"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SceneFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void SceneEnterLeave(benchmark::State &state) {
	bench_scene_tree_env();
	const int count = state.range(0);
	BenchSceneTreeRunning run;
	Node *top = bench_scene_tree_build(count, true);
	for (auto _ : state) {
		run.tree->get_root()->add_child(top);
		// A frame sorts the processing groups, as in a running game.
		run.tree->idle(1.0f / 60);
		run.tree->get_root()->remove_child(top);
	}
	memdelete(top);
	state.counters["per_node"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SceneEnterLeave)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Eight levels L1..L8 under a top C; each level also has seven siblings
// before the one the path follows, so every step scans.
Node *bench_scene_tree_chain() {
	Node *top = memnew(Node);
	top->set_name("C");
	Node *at = top;
	for (int level = 1; level <= 8; level++) {
		for (int s = 0; s < 7; s++) {
			Node *sib = memnew(Node);
			sib->set_name("S" + itos(s));
			at->add_child(sib);
		}
		Node *next = memnew(Node);
		next->set_name("L" + itos(level));
		at->add_child(next);
		at = next;
	}
	return top;
}

void GetNodeRelative(benchmark::State &state) {
	bench_scene_tree_env();
	BenchSceneTreeRunning run;
	Node *top = bench_scene_tree_chain();
	run.tree->get_root()->add_child(top);
	const NodePath path("L1/L2/L3/L4/L5/L6/L7/L8");
	for (auto _ : state)
		benchmark::DoNotOptimize(top->get_node(path));
}
BENCHMARK(GetNodeRelative);

void GetNodeAbsolute(benchmark::State &state) {
	bench_scene_tree_env();
	BenchSceneTreeRunning run;
	Node *top = bench_scene_tree_chain();
	run.tree->get_root()->add_child(top);
	const NodePath path("/root/C/L1/L2/L3/L4/L5/L6/L7");
	for (auto _ : state)
		benchmark::DoNotOptimize(top->get_node(path));
}
BENCHMARK(GetNodeAbsolute);

void CallGroup1k(benchmark::State &state) {
	bench_scene_tree_env();
	BenchSceneTreeRunning run;
	Node *top = memnew(Node);
	run.tree->get_root()->add_child(top);
	for (int i = 0; i < 1000; i++) {
		BenchSceneTreeMember *m = memnew(BenchSceneTreeMember);
		top->add_child(m);
		m->add_to_group("bench");
	}
	const StringName group = "bench", method = "ping";
	for (auto _ : state)
		run.tree->call_group(SceneTree::GROUP_CALL_REALTIME, group, method);
	state.counters["per_node"] = benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(CallGroup1k)->Unit(benchmark::kMicrosecond);

} // namespace
