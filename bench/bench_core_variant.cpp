/*************************************************************************/
/*  bench_core_variant.cpp                                               */
/*************************************************************************/
// Variant beside a std::variant<int32_t, double, std::u32string> peer on the
// same work:
//   - Lifetime: build a value of INT, REAL, STRING or ARRAY from a prepared
//     source, copy it, destroy both. The peer's array alternative is a
//     shared_ptr to a vector of peers (a reference-counted body, as a shared
//     Array; the default Array is unshared, so each copy gets a body of its
//     own: one small allocation. ARRAY_SHARED shows the shared case).
//   - Operators: OP_ADD and OP_LESS through Variant::evaluate on INT/INT,
//     REAL/REAL and STRING/STRING, beside std::visit with a visitor that does
//     the same work (32-bit wrapping add, double add, text concatenation; the
//     numeric promotion and the invalid-pair answer are there too).

#include "core/array.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdint.h>
#include <string>
#include <variant>
#include <vector>

namespace {

struct StdArray;
typedef std::variant<int32_t, double, std::u32string, std::shared_ptr<StdArray> > StdValue;
struct StdArray {
	std::vector<StdValue> elements;
};

// Texts long enough to live on the heap in both worlds.
const char *const TEXT_A = "position_of_the_first_node";
const char *const TEXT_B = "position_of_the_second_node";

std::u32string to_u32(const char *p_text) {
	std::u32string s;
	for (const char *c = p_text; *c; c++)
		s.push_back(char32_t(*c));
	return s;
}

// ---- Lifetime -----------------------------------------------------------------

// Sources are made inside the benchmark, once the core is running.
template <class Source>
void BM_Varlo_Lifetime(benchmark::State &state, Source (*p_make)()) {
	const Source source = p_make();
	for (auto _ : state) {
		Variant v(source);
		Variant copy(v);
		benchmark::DoNotOptimize(v);
		benchmark::DoNotOptimize(copy);
	}
}

template <class Source>
void BM_Std_Lifetime(benchmark::State &state, Source (*p_make)()) {
	const Source source = p_make();
	for (auto _ : state) {
		StdValue v(source);
		StdValue copy(v);
		benchmark::DoNotOptimize(v);
		benchmark::DoNotOptimize(copy);
	}
}

Array fill(Array p_array) {
	for (int i = 0; i < 8; i++)
		p_array.push_back(i);
	return p_array;
}

Array make_array() {
	return fill(Array());
}

// A shared body: copies only count a reference, as the peer's shared_ptr.
Array make_shared_array() {
	return fill(Array(true));
}

std::shared_ptr<StdArray> make_std_array() {
	std::shared_ptr<StdArray> a = std::make_shared<StdArray>();
	a->elements.resize(8); // sized once: every element starts as the INT 0
	for (int i = 0; i < 8; i++)
		std::get<int32_t>(a->elements[i]) = i;
	return a;
}

int32_t make_int() { return 42; }
double make_real() { return 2.5; }
String make_string() { return TEXT_A; }
std::u32string make_u32() { return to_u32(TEXT_A); }

BENCHMARK_CAPTURE(BM_Varlo_Lifetime, INT, make_int);
BENCHMARK_CAPTURE(BM_Std_Lifetime, INT, make_int);
BENCHMARK_CAPTURE(BM_Varlo_Lifetime, REAL, make_real);
BENCHMARK_CAPTURE(BM_Std_Lifetime, REAL, make_real);
BENCHMARK_CAPTURE(BM_Varlo_Lifetime, STRING, make_string);
BENCHMARK_CAPTURE(BM_Std_Lifetime, STRING, make_u32);
BENCHMARK_CAPTURE(BM_Varlo_Lifetime, ARRAY, make_array);
BENCHMARK_CAPTURE(BM_Std_Lifetime, ARRAY, make_std_array);
BENCHMARK_CAPTURE(BM_Varlo_Lifetime, ARRAY_SHARED, make_shared_array);

// ---- Operators ------------------------------------------------------------------

// The peer of evaluate(OP_ADD): numbers promote to double when either is a
// double, texts concatenate, anything else is invalid.
struct StdAdd {
	bool &valid;
	StdValue operator()(int32_t a, int32_t b) const { return int32_t(uint32_t(a) + uint32_t(b)); }
	StdValue operator()(int32_t a, double b) const { return double(a) + b; }
	StdValue operator()(double a, int32_t b) const { return a + double(b); }
	StdValue operator()(double a, double b) const { return a + b; }
	StdValue operator()(const std::u32string &a, const std::u32string &b) const { return a + b; }
	template <class A, class B>
	StdValue operator()(const A &, const B &) const {
		valid = false;
		return StdValue();
	}
};

// The peer of evaluate(OP_LESS).
struct StdLess {
	bool &valid;
	bool operator()(int32_t a, int32_t b) const { return a < b; }
	bool operator()(int32_t a, double b) const { return double(a) < b; }
	bool operator()(double a, int32_t b) const { return a < double(b); }
	bool operator()(double a, double b) const { return a < b; }
	bool operator()(const std::u32string &a, const std::u32string &b) const { return a < b; }
	template <class A, class B>
	bool operator()(const A &, const B &) const {
		valid = false;
		return false;
	}
};

// Texts come in as const char* and become String or std::u32string here.
inline Variant varlo_value(int32_t p_v) { return p_v; }
inline Variant varlo_value(double p_v) { return p_v; }
inline Variant varlo_value(const char *p_v) { return String(p_v); }
inline StdValue std_value(int32_t p_v) { return p_v; }
inline StdValue std_value(double p_v) { return p_v; }
inline StdValue std_value(const char *p_v) { return to_u32(p_v); }

template <class Source>
void BM_Varlo_Evaluate(benchmark::State &state, Variant::Operator p_op, Source p_a, Source p_b) {
	const Variant a = varlo_value(p_a), b = varlo_value(p_b);
	Variant result;
	for (auto _ : state) {
		bool valid;
		Variant::evaluate(p_op, a, b, result, valid);
		benchmark::DoNotOptimize(valid);
		benchmark::DoNotOptimize(result);
	}
}

template <class Source>
void BM_Std_Add(benchmark::State &state, Source p_a, Source p_b) {
	const StdValue a = std_value(p_a), b = std_value(p_b);
	StdValue result;
	for (auto _ : state) {
		bool valid = true;
		result = std::visit(StdAdd{ valid }, a, b);
		benchmark::DoNotOptimize(valid);
		benchmark::DoNotOptimize(result);
	}
}

template <class Source>
void BM_Std_Less(benchmark::State &state, Source p_a, Source p_b) {
	const StdValue a = std_value(p_a), b = std_value(p_b);
	StdValue result;
	for (auto _ : state) {
		bool valid = true;
		const bool less = std::visit(StdLess{ valid }, a, b);
		if (valid)
			result = int32_t(less); // stored as evaluate stores its BOOL
		benchmark::DoNotOptimize(valid);
		benchmark::DoNotOptimize(result);
	}
}

BENCHMARK_CAPTURE(BM_Varlo_Evaluate, ADD_INT, Variant::OP_ADD, int32_t(7), int32_t(35));
BENCHMARK_CAPTURE(BM_Std_Add, INT, int32_t(7), int32_t(35));
BENCHMARK_CAPTURE(BM_Varlo_Evaluate, ADD_REAL, Variant::OP_ADD, 1.5, 2.25);
BENCHMARK_CAPTURE(BM_Std_Add, REAL, 1.5, 2.25);
BENCHMARK_CAPTURE(BM_Varlo_Evaluate, ADD_STRING, Variant::OP_ADD, TEXT_A, TEXT_B);
BENCHMARK_CAPTURE(BM_Std_Add, STRING, TEXT_A, TEXT_B);

BENCHMARK_CAPTURE(BM_Varlo_Evaluate, LESS_INT, Variant::OP_LESS, int32_t(7), int32_t(35));
BENCHMARK_CAPTURE(BM_Std_Less, INT, int32_t(7), int32_t(35));
BENCHMARK_CAPTURE(BM_Varlo_Evaluate, LESS_REAL, Variant::OP_LESS, 1.5, 2.25);
BENCHMARK_CAPTURE(BM_Std_Less, REAL, 1.5, 2.25);
BENCHMARK_CAPTURE(BM_Varlo_Evaluate, LESS_STRING, Variant::OP_LESS, TEXT_A, TEXT_B);
BENCHMARK_CAPTURE(BM_Std_Less, STRING, TEXT_A, TEXT_B);

} // namespace
