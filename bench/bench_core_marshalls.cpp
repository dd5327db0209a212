/*************************************************************************/
/*  bench_core_marshalls.cpp                                             */
/*************************************************************************/
// The binary Variant encoding on one Array of 10k mixed values (scalars,
// strings, vectors, colours, small arrays, dictionaries and typed arrays):
//   - Encode: the two passes callers make (size, then write into a buffer
//     allocated once); Decode: decode_variant of those bytes.
//   - Peers: the engine's text value syntax writing and reading the same
//     Array (the other full-value form), and memcpy of the encoded bytes
//     (the floor: what moving the bytes alone costs).
// Every figure counts the bytes of the binary encoding, so MB/s compare as
// values per second across the four.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/dvector.h"
#include "core/io/marshalls.h"
#include "core/variant_parser.h"

#include <benchmark/benchmark.h>

#include <string.h>
#include <vector>

namespace {

const int COUNT = 10000;

// Deterministic values: a small LCG, the same on every run.
struct Lcg {
	uint32_t state = 12345;
	uint32_t next() {
		state = state * 1664525u + 1013904223u;
		return state >> 8;
	}
	double unit() { return double(next() & 0xFFFFFF) / double(0x1000000); }
};

Variant mixed_value(int p_index, Lcg &r) {
	switch (p_index % 10) {
		case 0:
			return int(r.next()) - (1 << 23);
		case 1:
			return (r.unit() - 0.5) * 1e6;
		case 2:
			return "name_" + itos(r.next() % 100000);
		case 3:
			return Vector3(r.unit(), r.unit(), r.unit());
		case 4:
			return Color(r.unit(), r.unit(), r.unit(), 1);
		case 5:
			return (r.next() & 1) != 0;
		case 6: {
			Array a;
			a.push_back(int(r.next() % 1000));
			a.push_back(Vector2(r.unit(), r.unit()));
			a.push_back("s" + itos(r.next() % 100));
			return a;
		}
		case 7: {
			Dictionary d;
			d["x"] = int(r.next() % 1000);
			d["name"] = "n" + itos(r.next() % 100);
			return d;
		}
		case 8: {
			DVector<float> a;
			for (int i = 0; i < 8; i++)
				a.push_back(float(r.unit()));
			return a;
		}
		default: {
			DVector<String> a;
			for (int i = 0; i < 4; i++)
				a.push_back("t" + itos(r.next() % 1000));
			return a;
		}
	}
}

struct Inputs {
	Variant array;
	std::vector<uint8_t> bytes;
	String text;
};

const Inputs &inputs() {
	static Inputs in = [] {
		Inputs made;
		Lcg r;
		Array a;
		for (int i = 0; i < COUNT; i++)
			a.push_back(mixed_value(i, r));
		made.array = a;
		int len = 0;
		encode_variant(made.array, nullptr, len);
		made.bytes.resize(len);
		encode_variant(made.array, made.bytes.data(), len);
		made.text = _encode_variant(made.array);
		return made;
	}();
	return in;
}

void BM_Varlo_Encode(benchmark::State &state) {
	const Inputs &in = inputs();
	std::vector<uint8_t> buf;
	for (auto _ : state) {
		int len = 0;
		encode_variant(in.array, nullptr, len);
		buf.resize(len);
		encode_variant(in.array, buf.data(), len);
		benchmark::DoNotOptimize(buf.data());
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)in.bytes.size());
}
BENCHMARK(BM_Varlo_Encode)->Unit(benchmark::kMillisecond);

void BM_Varlo_Decode(benchmark::State &state) {
	const Inputs &in = inputs();
	for (auto _ : state) {
		Variant v;
		decode_variant(v, in.bytes.data(), (int)in.bytes.size());
		benchmark::DoNotOptimize(v);
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)in.bytes.size());
}
BENCHMARK(BM_Varlo_Decode)->Unit(benchmark::kMillisecond);

void BM_Peer_TextWrite(benchmark::State &state) {
	const Inputs &in = inputs();
	for (auto _ : state) {
		String t = _encode_variant(in.array);
		benchmark::DoNotOptimize(t);
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)in.bytes.size());
}
BENCHMARK(BM_Peer_TextWrite)->Unit(benchmark::kMillisecond);

void BM_Peer_TextRead(benchmark::State &state) {
	const Inputs &in = inputs();
	for (auto _ : state) {
		Variant v = _decode_variant(in.text);
		benchmark::DoNotOptimize(v);
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)in.bytes.size());
}
BENCHMARK(BM_Peer_TextRead)->Unit(benchmark::kMillisecond);

void BM_Peer_Memcpy(benchmark::State &state) {
	const Inputs &in = inputs();
	std::vector<uint8_t> buf(in.bytes.size());
	for (auto _ : state) {
		memcpy(buf.data(), in.bytes.data(), in.bytes.size());
		benchmark::DoNotOptimize(buf.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)in.bytes.size());
}
BENCHMARK(BM_Peer_Memcpy)->Unit(benchmark::kMillisecond);

} // namespace
