/*************************************************************************/
/*  bench_core_vector3.cpp                                               */
/*************************************************************************/
// Vector3 and Plane against GLM on the same workloads, 1024 items per
// iteration, every result sunk:
//   normalize ........... Vector3::normalized vs glm::normalize
//   cross + dot ......... Vector3::cross/dot vs glm::cross/dot
//   length .............. Vector3::length vs glm::length
//   linear interpolate .. Vector3::linear_interpolate vs glm::mix
//   plane distance ...... Plane::distance_to vs dot(n, p) - d
//
// Vector3 roots go through double (narrowed back) so results match bit for
// bit on every build; GLM takes the float root. The gap shows that cost.

#include "core/math/plane.h"
#include "core/math/vector3.h"

#include "support/bench_inputs.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <vector>

namespace {

// Compares the engine's vector and plane arithmetic with GLM, operation by operation. Both sides
// build their arrays from the same shared float records before timing starts, so they differ in
// type but not in values. Each timed iteration then walks all COUNT items and sinks every result
// separately, which stops the compiler from removing the calculation. The reported item rate is
// therefore per vector, while the reported time is per pass over the whole array.
const int COUNT = 1024;

const BenchInputs<COUNT, 8> &inputs() {
	return BenchInputs<COUNT, 8>::get();
}

// Takes three consecutive floats from each record, starting at p_offset. Offset 0 reads floats 0
// to 2 and offset 3 reads floats 3 to 5, so the two operands of a binary operation share no
// component. Keep this in step with glm_vectors, or the two sides will work on different values.
std::vector<Vector3> varlo_vectors(int p_offset) {
	std::vector<Vector3> out(COUNT);
	for (int i = 0; i < COUNT; i++) {
		const float *v = inputs().at(i) + p_offset;
		out[i] = Vector3(v[0], v[1], v[2]);
	}
	return out;
}

std::vector<glm::vec3> glm_vectors(int p_offset) {
	std::vector<glm::vec3> out(COUNT);
	for (int i = 0; i < COUNT; i++) {
		const float *v = inputs().at(i) + p_offset;
		out[i] = glm::vec3(v[0], v[1], v[2]);
	}
	return out;
}

// ---- normalize ---------------------------------------------------------------

void BM_Vector3Normalize_Varlo(benchmark::State &state) {
	std::vector<Vector3> a = varlo_vectors(0);
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			Vector3 n = a[i].normalized();
			benchmark::DoNotOptimize(n);
		}
	}
	// Scales by COUNT because one iteration handles the whole array: a time of 2048 ns per
	// iteration means 2 ns per vector.
	state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_Vector3Normalize_Glm(benchmark::State &state) {
	std::vector<glm::vec3> a = glm_vectors(0);
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			// GLM does not test for zero length here, so a zero vector would give NaN components.
			glm::vec3 n = glm::normalize(a[i]);
			benchmark::DoNotOptimize(n);
		}
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

// ---- cross + dot -------------------------------------------------------------

void BM_Vector3CrossDot_Varlo(benchmark::State &state) {
	std::vector<Vector3> a = varlo_vectors(0), b = varlo_vectors(3);
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			// The cross product is perpendicular to both operands, so the exact answer is 0 and d
			// holds only rounding error. For a = (1, 0, 0) and b = (0, 1, 0), the cross is (0, 0,
			// 1) and its dot with (1, 1, 0) is 0. The value serves as a sink for the work, not as
			// a meaningful result.
			real_t d = a[i].cross(b[i]).dot(a[i] + b[i]);
			benchmark::DoNotOptimize(d);
		}
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_Vector3CrossDot_Glm(benchmark::State &state) {
	std::vector<glm::vec3> a = glm_vectors(0), b = glm_vectors(3);
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			float d = glm::dot(glm::cross(a[i], b[i]), a[i] + b[i]);
			benchmark::DoNotOptimize(d);
		}
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

// ---- length ------------------------------------------------------------------

void BM_Vector3Length_Varlo(benchmark::State &state) {
	std::vector<Vector3> a = varlo_vectors(0);
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			real_t l = a[i].length();
			benchmark::DoNotOptimize(l);
		}
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_Vector3Length_Glm(benchmark::State &state) {
	std::vector<glm::vec3> a = glm_vectors(0);
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			float l = glm::length(a[i]);
			benchmark::DoNotOptimize(l);
		}
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

// ---- linear interpolate ------------------------------------------------------

void BM_Vector3Lerp_Varlo(benchmark::State &state) {
	std::vector<Vector3> a = varlo_vectors(0), b = varlo_vectors(3);
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			// The weight 0.3 lies three tenths of the way from a to b: components 2 and 12 give 5.
			// The GLM peer must use the same weight.
			Vector3 v = a[i].linear_interpolate(b[i], 0.3f);
			benchmark::DoNotOptimize(v);
		}
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_Vector3Lerp_Glm(benchmark::State &state) {
	std::vector<glm::vec3> a = glm_vectors(0), b = glm_vectors(3);
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			glm::vec3 v = glm::mix(a[i], b[i], 0.3f);
			benchmark::DoNotOptimize(v);
		}
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

// ---- plane distance ----------------------------------------------------------

void BM_PlaneDistance_Varlo(benchmark::State &state) {
	std::vector<Vector3> p = varlo_vectors(0);
	// The normal has unit length, since 0.36 + 0.64 = 1, so the dot product minus 0.25 is a true
	// signed distance. The point (1, 1, 0) gives 0.6 + 0.8 - 0.25 = 1.15.
	const Plane plane(Vector3(0.6f, 0.8f, 0), 0.25f);
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			real_t d = plane.distance_to(p[i]);
			benchmark::DoNotOptimize(d);
		}
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_PlaneDistance_Glm(benchmark::State &state) {
	std::vector<glm::vec3> p = glm_vectors(0);
	// Repeats the normal and offset of the Plane in BM_PlaneDistance_Varlo; change them together.
	const glm::vec3 n(0.6f, 0.8f, 0);
	const float d = 0.25f;
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			float dist = glm::dot(n, p[i]) - d;
			benchmark::DoNotOptimize(dist);
		}
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

} // namespace

// No Arg is given, so the workload size comes from COUNT alone and state.range must not be read in
// these functions. Registering each engine benchmark just before its GLM peer puts the two next to
// each other in the report.
BENCHMARK(BM_Vector3Normalize_Varlo);
BENCHMARK(BM_Vector3Normalize_Glm);
BENCHMARK(BM_Vector3CrossDot_Varlo);
BENCHMARK(BM_Vector3CrossDot_Glm);
BENCHMARK(BM_Vector3Length_Varlo);
BENCHMARK(BM_Vector3Length_Glm);
BENCHMARK(BM_Vector3Lerp_Varlo);
BENCHMARK(BM_Vector3Lerp_Glm);
BENCHMARK(BM_PlaneDistance_Varlo);
BENCHMARK(BM_PlaneDistance_Glm);
