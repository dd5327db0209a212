/*************************************************************************/
/*  bench_core_compression.cpp                                           */
/*************************************************************************/
// Compression in both modes on 1 MiB of mixed data (text, runs, random
// bytes and repeats from up to 70 KB back), each side by side with zlib
// called directly at the same level: the Deflate pair shows what the
// engine's wrapper and allocator cost, the FastLZ pair what the fast mode
// buys. Rates are of uncompressed bytes; "ratio" is compressed / input.

#include "core/io/compression.h"

#include <benchmark/benchmark.h>

#include <random>
#include <stdlib.h>
#include <vector>
#include <zlib.h>

namespace {

// Shared by all four benchmarks: input() returns exactly this many bytes, each decompression
// buffer has this size, and both the byte rates and "ratio" are computed from it.
const int INPUT_SIZE = 1 << 20;

// Builds the data once, on the first call, and returns the same vector afterwards. The benchmarks
// reach it before their timed loops, so generating it is never measured, and both sides of a pair
// work on identical bytes.
const std::vector<uint8_t> &input() {
	static std::vector<uint8_t> data = [] {
		std::mt19937 rng(42);
		std::vector<uint8_t> out;
		out.reserve(INPUT_SIZE);
		static const char *const words[] = { "the ", "engine ", "loads ", "a ", "scene ", "and ", "draws ", "it, ", "frame ", "by ", "frame.\n" };
		while ((int)out.size() < INPUT_SIZE) {
			// The four cases are equally likely but not equally long: a word averages 5 bytes, a
			// run about 100 and a repeat about 150, so text is only a small share of the output.
			switch (rng() % 4) {
				case 0:
					for (int i = 0; i < 64; i++)
						out.push_back((uint8_t)rng());
					break;
				case 1:
					for (const char *c = words[rng() % 11]; *c; c++)
						out.push_back((uint8_t)*c);
					break;
				case 2:
					out.insert(out.end(), 1 + rng() % 200, (uint8_t)rng());
					break;
				case 3: {
					if (out.size() < 64)
						break;
					// The distance is at least 1 and at most what has been written so far. Many of
					// these distances exceed Deflate's 32 KB window, so it cannot match those
					// repeats directly.
					size_t back = 1 + rng() % (out.size() < 70000 ? out.size() : 70000);
					size_t n = 3 + rng() % 300;
					size_t from = out.size() - back;
					// Copies byte by byte because n may exceed back, and then the source runs into
					// bytes just appended: with back 2 and n 5, a tail of "ab" grows by "ababa".
					for (size_t i = 0; i < n; i++)
						out.push_back(out[from + i]);
				} break;
			}
		}
		// The last piece may overshoot the target, so the excess is cut off.
		out.resize(INPUT_SIZE);
		return out;
	}();
	return data;
}

std::vector<uint8_t> packed(Compression::Mode p_mode) {
	const std::vector<uint8_t> &in = input();
	std::vector<uint8_t> out(Compression::get_max_compressed_buffer_size(INPUT_SIZE, p_mode));
	// The buffer starts at the worst-case size and is then cut to the length compress() returned,
	// so size() is the exact stream length that the decompressors pass on.
	out.resize(Compression::compress(out.data(), in.data(), INPUT_SIZE, p_mode));
	return out;
}

void BM_Compression_Compress(benchmark::State &state) {
	Compression::Mode mode = (Compression::Mode)state.range(0);
	const std::vector<uint8_t> &in = input();
	std::vector<uint8_t> out(Compression::get_max_compressed_buffer_size(INPUT_SIZE, mode));
	int n = 0;
	for (auto _ : state) {
		n = Compression::compress(out.data(), in.data(), INPUT_SIZE, mode);
		benchmark::DoNotOptimize(n);
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)INPUT_SIZE);
	state.counters["ratio"] = (double)n / INPUT_SIZE;
}

void BM_Compression_Decompress(benchmark::State &state) {
	Compression::Mode mode = (Compression::Mode)state.range(0);
	std::vector<uint8_t> src = packed(mode);
	std::vector<uint8_t> out(INPUT_SIZE);
	for (auto _ : state) {
		Compression::decompress(out.data(), INPUT_SIZE, src.data(), (int)src.size(), mode);
		benchmark::DoNotOptimize(out.data());
	}
	// Compared after the loop, so the check costs no measured time; it sees the output of the last
	// iteration.
	if (out != input())
		state.SkipWithError("round trip differs");
	state.SetBytesProcessed(state.iterations() * (int64_t)INPUT_SIZE);
}

void BM_Zlib_Compress(benchmark::State &state) {
	const std::vector<uint8_t> &in = input();
	std::vector<uint8_t> out(compressBound(INPUT_SIZE));
	uLongf n = 0;
	for (auto _ : state) {
		// compress2 reads n as the buffer's capacity and overwrites it with the compressed length,
		// so it must be set again each iteration.
		n = out.size();
		compress2(out.data(), &n, in.data(), INPUT_SIZE, Z_DEFAULT_COMPRESSION);
		benchmark::DoNotOptimize(n);
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)INPUT_SIZE);
	state.counters["ratio"] = (double)n / INPUT_SIZE;
}

void BM_Zlib_Decompress(benchmark::State &state) {
	// The same stream that BM_Compression_Decompress unpacks in Deflate mode, so the two differ
	// only in who calls inflate.
	std::vector<uint8_t> src = packed(Compression::MODE_DEFLATE);
	std::vector<uint8_t> out(INPUT_SIZE);
	for (auto _ : state) {
		uLongf n = INPUT_SIZE;
		uncompress(out.data(), &n, src.data(), src.size());
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)INPUT_SIZE);
}

BENCHMARK(BM_Compression_Compress)->Arg(Compression::MODE_FASTLZ)->Arg(Compression::MODE_DEFLATE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compression_Decompress)->Arg(Compression::MODE_FASTLZ)->Arg(Compression::MODE_DEFLATE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib_Compress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib_Decompress)->Unit(benchmark::kMillisecond);

} // namespace
