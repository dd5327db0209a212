/*************************************************************************/
/*  tone_measure.h                                                       */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_TONE_MEASURE_H
#define VARLO_TESTS_SUPPORT_TONE_MEASURE_H

// What the sound tests read back from played audio: the frequency of a
// steady tone and its level.

#include <math.h>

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

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_TONE_MEASURE_H
