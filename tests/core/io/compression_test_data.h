/*************************************************************************/
/*  compression_test_data.h                                              */
/*************************************************************************/
#ifndef VARLO_TESTS_CORE_IO_COMPRESSION_TEST_DATA_H
#define VARLO_TESTS_CORE_IO_COMPRESSION_TEST_DATA_H

// Reproducible inputs for the compression suites: each kind stresses a
// different path of a compressor (no repeats at all, short repeats, long
// runs, repeats farther back than a short distance reaches).

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace compression_test {

enum DataKind {
	DATA_RANDOM, // incompressible
	DATA_TEXT, // words from a small vocabulary: many short, near matches
	DATA_RUNS, // long runs of one byte
	DATA_MIXED, // random chunks repeated from far back, text and runs
};

inline const char *data_kind_name(DataKind p_kind) {
	switch (p_kind) {
		case DATA_RANDOM:
			return "random";
		case DATA_TEXT:
			return "text";
		case DATA_RUNS:
			return "runs";
		case DATA_MIXED:
			return "mixed";
	}
	return "?";
}

inline std::vector<uint8_t> make_data(DataKind p_kind, size_t p_size, uint32_t p_seed = 1) {
	std::mt19937 rng(p_seed);
	std::vector<uint8_t> out;
	out.reserve(p_size);
	static const char *const words[] = { "the ", "engine ", "loads ", "a ", "scene ", "and ", "draws ", "it, ", "frame ", "by ", "frame.\n" };
	while (out.size() < p_size) {
		DataKind kind = p_kind;
		if (kind == DATA_MIXED)
			kind = (DataKind)(rng() % 4);
		switch (kind) {
			case DATA_RANDOM:
				out.push_back((uint8_t)rng());
				break;
			case DATA_TEXT: {
				const char *w = words[rng() % (sizeof(words) / sizeof(words[0]))];
				for (const char *c = w; *c && out.size() < p_size; c++)
					out.push_back((uint8_t)*c);
			} break;
			case DATA_RUNS: {
				uint8_t b = (uint8_t)rng();
				size_t n = 1 + rng() % 700;
				for (size_t i = 0; i < n && out.size() < p_size; i++)
					out.push_back(b);
			} break;
			case DATA_MIXED: {
				// A chunk copied from up to 70,000 bytes back.
				if (out.size() < 64)
					break;
				size_t back = 1 + rng() % (out.size() < 70000 ? out.size() : 70000);
				size_t n = 3 + rng() % 300;
				size_t from = out.size() - back;
				for (size_t i = 0; i < n && out.size() < p_size; i++)
					out.push_back(out[from + i]);
			} break;
		}
	}
	return out;
}

} // namespace compression_test

#endif // VARLO_TESTS_CORE_IO_COMPRESSION_TEST_DATA_H
