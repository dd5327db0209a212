/*************************************************************************/
/*  tone_measure.h                                                       */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_TONE_MEASURE_H
#define VARLO_TESTS_SUPPORT_TONE_MEASURE_H

// What the sound tests read back from played audio: the frequency of a
// steady tone and its level.

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace varlo_test {

// Root mean square.
inline double tone_rms(const std::vector<double> &p_values) {
	double sum = 0;
	for (double v : p_values)
		sum += v * v;
	return p_values.empty() ? 0 : sqrt(sum / p_values.size());
}

// The frequency of a steady tone, from its upward zero crossings (linearly
// placed between samples) over the whole block; 0 without two of them.
inline double tone_frequency(const std::vector<double> &p_values, double p_rate) {
	double first = -1, last = -1;
	int crossings = 0;
	for (size_t i = 1; i < p_values.size(); i++) {
		if (p_values[i - 1] < 0 && p_values[i] >= 0) {
			double at = (i - 1) + (-p_values[i - 1]) / (p_values[i] - p_values[i - 1]);
			if (first < 0)
				first = at;
			else
				crossings++;
			last = at;
		}
	}
	return crossings ? crossings * p_rate / (last - first) : 0;
}

// One channel (0 left, 1 right) of a recording of interleaved 16-bit stereo
// frames: the loudest tenth of a second of p_count tenths from frame p_from
// on. A loaded machine can starve the sound server, which then records
// silence where the program's blocks came late; such gaps only lower a
// tenth's level, so the loudest tenth is one the program's sound filled
// whole, while a wrong level or pitch shows in every tenth. Tenths past the
// recording's end are left out.
inline std::vector<double> tone_loudest_tenth(const std::vector<int16_t> &p_rec, int p_channel, size_t p_from, int p_count) {
	const size_t tenth = 4410;
	std::vector<double> best;
	double best_rms = -1;
	for (int k = 0; k < p_count; k++) {
		const size_t from = p_from + k * tenth;
		if ((from + tenth) * 2 > p_rec.size())
			break;
		std::vector<double> values;
		for (size_t i = from; i < from + tenth; i++)
			values.push_back(p_rec[i * 2 + p_channel]);
		const double rms = tone_rms(values);
		if (rms > best_rms) {
			best_rms = rms;
			best = values;
		}
	}
	return best;
}

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_TONE_MEASURE_H
