/*************************************************************************/
/*  bench_core_variant_parser.cpp                                        */
/*************************************************************************/
// The engine text value syntax on 10k values of each covered type:
//   - Write: _encode_variant of each value; Read: _decode_variant of each
//     value's text. Bytes processed are the texts' code points, so the
//     figure is text throughput (MB/s of settings text).
//   - Peers: for REAL and INT the C library on the same numbers ("%.17g" /
//     strtod and "%d" / strtol, shortest-text search left out, so the peer
//     is the floor); for a mixed array of scalars and containers JSON (the
//     engine's own other text format) writing and reading the same values.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/image.h"
#include "core/io/json.h"
#include "core/os/input_event.h"
#include "core/variant_parser.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

// Size of each input set. One benchmark iteration goes through all 10000 values, so a reported
// time is for the whole set, not for one value.
const int COUNT = 10000;

// Deterministic values: a small LCG, the same on every run.
struct Lcg {
	// Each input set starts its own generator from this seed, so the write, read and peer
	// benchmarks of one type work on identical values.
	uint32_t state = 12345;
	uint32_t next() {
		// Unsigned arithmetic wraps modulo 2^32, which is well defined. From the seed 12345 the
		// first state is 87628868, and the shift below returns 342300.
		state = state * 1664525u + 1013904223u;
		// The low bits of a power-of-two LCG repeat with short periods, so they are dropped. What
		// remains is 24 bits, 0 to 16777215.
		return state >> 8;
	}
	// Dividing 24 bits by 2^24 is exact in a double and gives a value from 0 up to, but not
	// including, 1.
	double unit() { return double(next() & 0xFFFFFF) / double(0x1000000); }
};

// Draws from the caller's generator, so changing the number of draws in one case also changes
// every value made after it from the same generator.
Variant make_value(Variant::Type p_type, Lcg &r) {
	switch (p_type) {
		case Variant::BOOL:
			return (r.next() & 1) != 0;
		case Variant::INT:
			// Centres the 24-bit draw on zero, giving -8388608 to 8388607; a first draw of 342300
			// becomes -8046308.
			return int(r.next()) - (1 << 23);
		case Variant::REAL:
			// Spreads the values over -500000 up to, but not including, 500000, so both signs and
			// long fractions occur.
			return (r.unit() - 0.5) * 1e6;
		case Variant::STRING:
			return "value <" + itos(r.next()) + "> & more";
		case Variant::COLOR:
			return Color(r.unit(), r.unit(), r.unit(), 1);
		case Variant::IMAGE: {
			DVector<uint8_t> data;
			data.resize(8 * 8 * 4);
			DVector<uint8_t>::Write w = data.write();
			for (int i = 0; i < 8 * 8 * 4; i++)
				w[i] = uint8_t(r.next());
			// Replaces the write accessor with an empty one, so that it no longer refers to the
			// buffer when data is handed to the Image.
			w = DVector<uint8_t>::Write();
			return Image(8, 8, 0, Image::FORMAT_RGBA, data);
		}
		case Variant::INPUT_EVENT: {
			InputEvent ie;
			ie.type = InputEvent::KEY;
			ie.key.scancode = 65 + r.next() % 26;
			ie.key.mod.control = (r.next() & 1) != 0;
			return ie;
		}
		case Variant::ARRAY: {
			Array a;
			a.push_back(int(r.next() % 1000));
			a.push_back(r.unit());
			a.push_back("s" + itos(r.next() % 100));
			return a;
		}
		case Variant::DICTIONARY: {
			Dictionary d;
			d["x"] = int(r.next() % 1000);
			d["name"] = "n" + itos(r.next() % 100);
			return d;
		}
		case Variant::INT_ARRAY: {
			DVector<int> a;
			for (int i = 0; i < 4; i++)
				a.push_back(int(r.next() % 100000));
			return a;
		}
		case Variant::REAL_ARRAY: {
			DVector<float> a;
			for (int i = 0; i < 4; i++)
				a.push_back(float(r.unit()));
			return a;
		}
		// Serves STRING_ARRAY, and also catches any type without a case above: a newly benchmarked
		// type needs its own case or it will measure string arrays.
		default: {
			DVector<String> a;
			for (int i = 0; i < 4; i++)
				a.push_back("t" + itos(r.next() % 1000));
			return a;
		}
	}
}

// texts[i] is the encoded form of values[i], and bytes is the summed length of all texts, the
// amount handled by one pass.
struct Inputs {
	std::vector<Variant> values;
	std::vector<String> texts;
	int64_t bytes = 0;
};

// Encodes everything up front, so the read benchmark times decoding alone.
Inputs make_inputs(Variant::Type p_type) {
	Inputs in;
	Lcg r;
	for (int i = 0; i < COUNT; i++) {
		in.values.push_back(make_value(p_type, r));
		in.texts.push_back(_encode_variant(in.values.back()));
		in.bytes += in.texts.back().length();
	}
	return in;
}

void BM_Varlo_Write(benchmark::State &state, Variant::Type p_type) {
	const Inputs in = make_inputs(p_type);
	for (auto _ : state) {
		for (const Variant &v : in.values) {
			String t = _encode_variant(v);
			benchmark::DoNotOptimize(t);
		}
	}
	state.SetBytesProcessed(state.iterations() * in.bytes);
}

void BM_Varlo_Read(benchmark::State &state, Variant::Type p_type) {
	const Inputs in = make_inputs(p_type);
	for (auto _ : state) {
		for (const String &t : in.texts) {
			Variant v = _decode_variant(t);
			benchmark::DoNotOptimize(v);
		}
	}
	state.SetBytesProcessed(state.iterations() * in.bytes);
}

// The argument serves both as the benchmark's label and as the Variant enumerator, so
// TYPE_BENCH(INT) registers BM_Varlo_Write/INT and BM_Varlo_Read/INT.
#define TYPE_BENCH(m_type)                                                                     \
	BENCHMARK_CAPTURE(BM_Varlo_Write, m_type, Variant::m_type)->Unit(benchmark::kMillisecond); \
	BENCHMARK_CAPTURE(BM_Varlo_Read, m_type, Variant::m_type)->Unit(benchmark::kMillisecond);

TYPE_BENCH(BOOL)
TYPE_BENCH(INT)
TYPE_BENCH(REAL)
TYPE_BENCH(STRING)
TYPE_BENCH(COLOR)
TYPE_BENCH(IMAGE)
TYPE_BENCH(INPUT_EVENT)
TYPE_BENCH(ARRAY)
TYPE_BENCH(DICTIONARY)
TYPE_BENCH(INT_ARRAY)
TYPE_BENCH(REAL_ARRAY)
TYPE_BENCH(STRING_ARRAY)

// ---- C library peers for numbers --------------------------------------------------

void BM_Std_WriteRead_REAL(benchmark::State &state) {
	const Inputs in = make_inputs(Variant::REAL);
	// Unpacked to plain doubles before timing, so the loop doesn't pay for Variant conversions.
	std::vector<double> numbers;
	for (const Variant &v : in.values)
		numbers.push_back(v);
	int64_t bytes = 0;
	char buf[64];
	for (auto _ : state) {
		// Restarted on each pass so that it ends up holding one pass's total, which is multiplied
		// by the iteration count below.
		bytes = 0;
		for (double d : numbers) {
			// 17 significant digits are enough for strtod to give back the same double.
			const int n = snprintf(buf, sizeof(buf), "%.17g", d);
			bytes += n;
			double back = strtod(buf, nullptr);
			benchmark::DoNotOptimize(back);
		}
	}
	// The text is counted once although it is both written and read, as in the engine's round
	// trip.
	state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_Std_WriteRead_REAL)->Unit(benchmark::kMillisecond);

void BM_Varlo_WriteRead_REAL(benchmark::State &state) {
	const Inputs in = make_inputs(Variant::REAL);
	for (auto _ : state) {
		for (const Variant &v : in.values) {
			Variant back = _decode_variant(_encode_variant(v));
			benchmark::DoNotOptimize(back);
		}
	}
	state.SetBytesProcessed(state.iterations() * in.bytes);
}
BENCHMARK(BM_Varlo_WriteRead_REAL)->Unit(benchmark::kMillisecond);

void BM_Std_WriteRead_INT(benchmark::State &state) {
	const Inputs in = make_inputs(Variant::INT);
	std::vector<int> numbers;
	for (const Variant &v : in.values)
		numbers.push_back(v);
	int64_t bytes = 0;
	char buf[32];
	for (auto _ : state) {
		bytes = 0;
		for (int i : numbers) {
			bytes += snprintf(buf, sizeof(buf), "%d", i);
			long back = strtol(buf, nullptr, 10);
			benchmark::DoNotOptimize(back);
		}
	}
	state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_Std_WriteRead_INT)->Unit(benchmark::kMillisecond);

void BM_Varlo_WriteRead_INT(benchmark::State &state) {
	const Inputs in = make_inputs(Variant::INT);
	for (auto _ : state) {
		for (const Variant &v : in.values) {
			Variant back = _decode_variant(_encode_variant(v));
			benchmark::DoNotOptimize(back);
		}
	}
	state.SetBytesProcessed(state.iterations() * in.bytes);
}
BENCHMARK(BM_Varlo_WriteRead_INT)->Unit(benchmark::kMillisecond);

// ---- JSON peer on one mixed array -----------------------------------------------------

// One array of 10k values cycling through the types both formats cover.
Array make_mixed() {
	// The index i % 6 below must match the number of entries. With 10000 values the first four
	// types occur 1667 times and the last two 1666 times.
	static const Variant::Type types[] = { Variant::BOOL, Variant::INT, Variant::REAL, Variant::STRING, Variant::ARRAY, Variant::DICTIONARY };
	Lcg r;
	Array a;
	for (int i = 0; i < COUNT; i++)
		a.push_back(make_value(types[i % 6], r));
	return a;
}

void BM_Varlo_WriteRead_Mixed(benchmark::State &state) {
	const Array a = make_mixed();
	int64_t bytes = 0;
	for (auto _ : state) {
		const String t = _encode_variant(a);
		// Assigned rather than summed: every pass encodes the same array, so the last length
		// stands for each.
		bytes = t.length();
		Variant back = _decode_variant(t);
		benchmark::DoNotOptimize(back);
	}
	state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_Varlo_WriteRead_Mixed)->Unit(benchmark::kMillisecond);

void BM_Json_WriteRead_Mixed(benchmark::State &state) {
	Dictionary d;
	// JSON::print is given a Dictionary here, so the array is wrapped under a single key, which
	// adds a few characters to the text.
	d["v"] = make_mixed();
	int64_t bytes = 0;
	for (auto _ : state) {
		const String t = JSON::print(d);
		bytes = t.length();
		// Declared inside the loop so that each parse fills a new, empty dictionary.
		Dictionary back;
		String err;
		int line;
		JSON::parse(t, back, err, line);
		benchmark::DoNotOptimize(back);
	}
	state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_Json_WriteRead_Mixed)->Unit(benchmark::kMillisecond);

} // namespace
