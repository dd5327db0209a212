/*************************************************************************/
/*  bench_inputs.h                                                       */
/*************************************************************************/
#ifndef VARLO_BENCH_SUPPORT_BENCH_INPUTS_H
#define VARLO_BENCH_SUPPORT_BENCH_INPUTS_H

// Deterministic inputs in -1..1 for the math benchmarks: p_items records of
// p_stride floats from a small LCG (a benchmark must not depend on the
// engine's global generator, and both sides of a comparison read the same
// numbers).

#include <stdint.h>
#include <vector>

template <int p_items, int p_stride>
struct BenchInputs {
	std::vector<float> values;
	uint32_t state = 12345;

	float next() {
		state = state * 1664525u + 1013904223u;
		return (float)((state >> 8) & 0xFFFF) / 32768.0f - 1.0f;
	}

	BenchInputs() {
		values.resize(p_items * p_stride);
		for (float &v : values)
			v = next();
	}
	// The p_stride floats of record i.
	const float *at(int i) const { return &values[i * p_stride]; }

	// The one shared set of this shape.
	static const BenchInputs &get() {
		static BenchInputs in;
		return in;
	}
};

#endif // VARLO_BENCH_SUPPORT_BENCH_INPUTS_H
