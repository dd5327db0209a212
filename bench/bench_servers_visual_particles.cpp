/*************************************************************************/
/*  bench_servers_visual_particles.cpp                                   */
/*************************************************************************/
// Software particles at 100,000 particles a frame: 100 placed instances of
// one system of 1,000 particles (a system draws at most 1,023), every force,
// the random spreads and one attractor on, all particles alive.
//   process ............. ParticleSystemProcessSW::process, one 1/60 s step
//                         of every instance
//   prepare ............. ParticleSystemDrawInfoSW::prepare of every
//                         instance through one reused block
//   depth sort peer ..... the sort share of prepare: the same 1,000 record
//                         pointers per instance ordered by SortArray and by
//                         std::sort with the same comparison
// The per_particle counter is the time per particle per step.

#include "core/sort.h"
#include "servers/visual/particle_system_sw.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const int PSW_INSTANCES = 100;
const int PSW_AMOUNT = 1000;
const float PSW_STEP = 1.0f / 60.0f;

typedef VisualServer VS;

void setup_system(ParticleSystemSW &r_s) {
	r_s.amount = PSW_AMOUNT;
	r_s.particle_vars[VS::PARTICLE_LINEAR_VELOCITY] = 2;
	r_s.particle_vars[VS::PARTICLE_ANGULAR_VELOCITY] = 1;
	r_s.particle_vars[VS::PARTICLE_LINEAR_ACCELERATION] = 0.3f;
	r_s.particle_vars[VS::PARTICLE_RADIAL_ACCELERATION] = 0.4f;
	r_s.particle_vars[VS::PARTICLE_DAMPING] = 0.2f;
	for (int i = VS::PARTICLE_GRAVITY; i < VS::PARTICLE_VAR_MAX; i++)
		r_s.particle_randomness[i] = 0.25f;
	r_s.attractor_count = 1;
	r_s.attractors[0].pos = Vector3(1, 2, 0);
	r_s.attractors[0].force = -1;
	r_s.color_phase_count = 2;
}

Transform emitter(int p_index) {
	Transform t;
	t.origin = Vector3((float)(p_index % 10) * 4, 0, (float)(p_index / 10) * -4);
	return t;
}

// Instances run for more than a lifetime so every particle is alive.
std::vector<ParticleSystemProcessSW> warm_instances(const ParticleSystemSW &p_s) {
	std::vector<ParticleSystemProcessSW> out(PSW_INSTANCES);
	for (int i = 0; i < PSW_INSTANCES; i++) {
		out[i].rand_seed += i;
		for (int k = 0; k < 150; k++)
			out[i].process(&p_s, emitter(i), PSW_STEP);
	}
	return out;
}

Transform bench_camera() {
	Transform cam;
	cam.origin = Vector3(18, 6, 12);
	return cam;
}

void set_per_particle(benchmark::State &state) {
	state.counters["per_particle"] = benchmark::Counter((double)PSW_INSTANCES * PSW_AMOUNT,
			benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParticlesProcess_Varlo(benchmark::State &state) {
	ParticleSystemSW s;
	setup_system(s);
	std::vector<ParticleSystemProcessSW> inst = warm_instances(s);
	for (auto _ : state) {
		for (int i = 0; i < PSW_INSTANCES; i++)
			inst[i].process(&s, emitter(i), PSW_STEP);
		benchmark::DoNotOptimize(inst[0].particle_data[0].pos);
	}
	set_per_particle(state);
}
BENCHMARK(BM_ParticlesProcess_Varlo)->Unit(benchmark::kMicrosecond);

void BM_ParticlesPrepare_Varlo(benchmark::State &state) {
	ParticleSystemSW s;
	setup_system(s);
	std::vector<ParticleSystemProcessSW> inst = warm_instances(s);
	auto block = std::make_unique<ParticleSystemDrawInfoSW>();
	const Transform cam = bench_camera();
	for (auto _ : state) {
		for (int i = 0; i < PSW_INSTANCES; i++) {
			block->prepare(&s, &inst[i], emitter(i), cam);
			benchmark::DoNotOptimize(block->draw_info_order[0]);
		}
	}
	set_per_particle(state);
}
BENCHMARK(BM_ParticlesPrepare_Varlo)->Unit(benchmark::kMicrosecond);

// The depth order of every instance's records, restored from the index order
// before each sort so both sorters see the same input.
template <class Sorter>
void run_depth_sort(benchmark::State &state, Sorter p_sort) {
	ParticleSystemSW s;
	setup_system(s);
	std::vector<ParticleSystemProcessSW> inst = warm_instances(s);
	std::vector<std::unique_ptr<ParticleSystemDrawInfoSW> > blocks(PSW_INSTANCES);
	const Transform cam = bench_camera();
	for (int i = 0; i < PSW_INSTANCES; i++) {
		blocks[i] = std::make_unique<ParticleSystemDrawInfoSW>();
		blocks[i]->prepare(&s, &inst[i], emitter(i), cam);
	}
	for (auto _ : state) {
		for (int i = 0; i < PSW_INSTANCES; i++) {
			ParticleSystemDrawInfoSW &b = *blocks[i];
			for (int k = 0; k < PSW_AMOUNT; k++)
				b.draw_info_order[k] = &b.draw_info[k];
			p_sort(b.draw_info_order, PSW_AMOUNT);
			benchmark::DoNotOptimize(b.draw_info_order[0]);
		}
	}
	set_per_particle(state);
}

void BM_ParticlesDepthSort_Varlo(benchmark::State &state) {
	run_depth_sort(state, [](ParticleSystemDrawInfoSW::ParticleDrawInfo **p_order, int p_count) {
		SortArray<ParticleSystemDrawInfoSW::ParticleDrawInfo *, _ParticleSorterSW> sorter;
		sorter.sort(p_order, p_count);
	});
}
BENCHMARK(BM_ParticlesDepthSort_Varlo)->Unit(benchmark::kMicrosecond);

void BM_ParticlesDepthSort_Std(benchmark::State &state) {
	run_depth_sort(state, [](ParticleSystemDrawInfoSW::ParticleDrawInfo **p_order, int p_count) {
		std::sort(p_order, p_order + p_count, _ParticleSorterSW());
	});
}
BENCHMARK(BM_ParticlesDepthSort_Std)->Unit(benchmark::kMicrosecond);

} // namespace
