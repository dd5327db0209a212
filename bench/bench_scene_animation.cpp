/*************************************************************************/
/*  bench_scene_animation.cpp                                            */
/*************************************************************************/
// The animation hot paths, each beside what it is measured against.
//   ValueTracks10k ........ 10k value tracks of 100 REAL keys, each sampled
//                           once per frame at a moving time (value_track_
//                           interpolate: two binary searches and a blend)
//   PlainInterpolation10k . the same keys in plain float arrays, one binary
//                           search and a lerp per track: the peer of the
//                           above (goal: at most twice as fast)
//   TransformReduction100k  optimize() of one transform track of 100k keys
//                           on a slowly bending path (rebuilt per run,
//                           outside the timing)
//   Tweens10k ............. one step of a tween running 10k property records
//                           on 10k objects
// "per_item" counters are seconds per track, key or record.

#include "core/globals.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "scene/animation/tween.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/animation.h"
#include "scene/scene_string_names.h"
#include "support/bench_env.h"
#include "tests/servers/fake_visual_server.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const int BENCH_ANIM_TRACKS = 10000;
const int BENCH_ANIM_KEYS = 100;
const float BENCH_ANIM_FRAME = 1.0f / 60;

// Sinks, so the samples are not optimised away.
float bench_anim_sink = 0;

float bench_anim_key_value(int p_track, int p_key) {
	return float((p_track * 31 + p_key * 17) % 97);
}

Ref<Animation> bench_anim_value_tracks() {
	Ref<Animation> a = memnew(Animation);
	a->set_length(BENCH_ANIM_KEYS);
	a->set_loop(true);
	for (int t = 0; t < BENCH_ANIM_TRACKS; t++) {
		a->add_track(Animation::TYPE_VALUE);
		for (int k = 0; k < BENCH_ANIM_KEYS; k++)
			a->track_insert_key(t, k, bench_anim_key_value(t, k));
	}
	return a;
}

void ValueTracks10k(benchmark::State &state) {
	Ref<Animation> a = bench_anim_value_tracks();
	float time = 0;
	for (auto _ : state) {
		float sum = 0;
		for (int t = 0; t < BENCH_ANIM_TRACKS; t++)
			sum += float(a->value_track_interpolate(t, time));
		bench_anim_sink += sum;
		time = std::fmod(time + BENCH_ANIM_FRAME * 7, float(BENCH_ANIM_KEYS - 1));
	}
	state.counters["per_item"] = benchmark::Counter(BENCH_ANIM_TRACKS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ValueTracks10k)->Unit(benchmark::kMicrosecond);

// One key of the peer: what an interpolation loop over plain data reads.
struct BenchAnimPlainKey {
	float time;
	float value;
};

void PlainInterpolation10k(benchmark::State &state) {
	// Keys of their own per track, as tracks have.
	std::vector<std::vector<BenchAnimPlainKey> > tracks(BENCH_ANIM_TRACKS, std::vector<BenchAnimPlainKey>(BENCH_ANIM_KEYS));
	for (int t = 0; t < BENCH_ANIM_TRACKS; t++) {
		for (int k = 0; k < BENCH_ANIM_KEYS; k++)
			tracks[t][k] = { float(k), bench_anim_key_value(t, k) };
	}
	float time = 0;
	for (auto _ : state) {
		float sum = 0;
		for (int t = 0; t < BENCH_ANIM_TRACKS; t++) {
			const std::vector<BenchAnimPlainKey> &v = tracks[t];
			int i = int(std::upper_bound(v.begin(), v.end(), time, [](float p_t, const BenchAnimPlainKey &p_k) { return p_t < p_k.time; }) - v.begin()) - 1;
			if (i < 0)
				i = 0;
			int n = std::min(i + 1, BENCH_ANIM_KEYS - 1);
			float c = n == i ? 0 : (time - v[i].time) / (v[n].time - v[i].time);
			sum += v[i].value + (v[n].value - v[i].value) * c;
		}
		bench_anim_sink += sum;
		time = std::fmod(time + BENCH_ANIM_FRAME * 7, float(BENCH_ANIM_KEYS - 1));
	}
	state.counters["per_item"] = benchmark::Counter(BENCH_ANIM_TRACKS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PlainInterpolation10k)->Unit(benchmark::kMicrosecond);

void TransformReduction100k(benchmark::State &state) {
	const int keys = 100000;
	int left = 0;
	for (auto _ : state) {
		state.PauseTiming();
		Ref<Animation> a = memnew(Animation);
		a->set_length(keys);
		int t = a->add_track(Animation::TYPE_TRANSFORM);
		for (int k = 0; k < keys; k++) {
			// A wide arc: runs of keys fall within the tolerance, then break.
			float ang = k * 0.0005f;
			a->transform_track_insert_key(t, k, Vector3(std::cos(ang) * 100, std::sin(ang) * 100, 0), Quat(Vector3(0, 1, 0), ang * 0.1f), Vector3(1, 1, 1));
		}
		state.ResumeTiming();
		a->optimize(0.05, 0.01, 0.4);
		left = a->track_get_key_count(t);
	}
	state.counters["keys_left"] = left;
	state.counters["per_item"] = benchmark::Counter(keys, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(TransformReduction100k)->Unit(benchmark::kMillisecond);

// What the tween's records animate: one float property.
class BenchTweenTarget : public Object {
	OBJ_TYPE(BenchTweenTarget, Object);

	float value = 0;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name != bench_tween_name)
			return false;
		value = p_value;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name != bench_tween_name)
			return false;
		r_ret = value;
		return true;
	}

public:
	static StringName bench_tween_name;
};
StringName BenchTweenTarget::bench_tween_name;

void bench_anim_stop_env() {
	BenchTweenTarget::bench_tween_name = StringName();
	memdelete(Globals::get_singleton());
	memdelete(MessageQueue::get_singleton());
}

void Tweens10k(benchmark::State &state) {
	static bool ready = false;
	if (!ready) {
		ready = true;
		memnew(MessageQueue);
		memnew(Globals);
		SceneStringNames::create();
		Node::init_node_hrcr();
		ObjectTypeDB::register_type<Node>();
		ObjectTypeDB::register_type<SceneTree>();
		ObjectTypeDB::register_type<Viewport>();
		ObjectTypeDB::register_type<Tween>();
		ObjectTypeDB::register_type<BenchTweenTarget>();
		BenchTweenTarget::bench_tween_name = "value";
		bench_at_exit(bench_anim_stop_env);
	}
	FakeVisualServer server;
	server.log_calls = false;
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Tween *tween = memnew(Tween);
	tree->get_root()->add_child(tween);
	std::vector<BenchTweenTarget *> targets;
	for (int i = 0; i < BENCH_ANIM_TRACKS; i++) {
		targets.push_back(memnew(BenchTweenTarget));
		tween->interpolate_property(targets.back(), "value", 0.0, 100.0, 1e6, Tween::TransitionType(i % Tween::TRANS_COUNT), Tween::EaseType(i % Tween::EASE_COUNT));
	}
	tween->start();
	for (auto _ : state)
		tree->idle(BENCH_ANIM_FRAME);
	state.counters["per_item"] = benchmark::Counter(BENCH_ANIM_TRACKS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	tree->finish();
	memdelete(tree);
	for (BenchTweenTarget *t : targets)
		memdelete(t);
}
BENCHMARK(Tweens10k)->Unit(benchmark::kMicrosecond);

} // namespace
