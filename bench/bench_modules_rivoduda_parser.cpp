/*************************************************************************/
/*  bench_modules_rivoduda_parser.cpp                                    */
/*************************************************************************/
// The script front end on a 10,000-line script, from its source text and
// from its compiled token form side by side, so the gain of shipping
// compiled tokens shows as the ratio of the two parse cases:
//   BM_KLTokenizeText .... the source text tokenizer walked to the end
//   BM_KLWriteBuffer ..... parse_code_string (lexing and packing)
//   BM_KLReadBuffer ...... set_code_buffer and a walk to the end
//   BM_KLParseText ....... KLParser::parse on the source text
//   BM_KLParseBuffer ..... KLParser::parse_bytecode on the compiled form
// Time per script in milliseconds; source lines per second beside them.

#include "modules/rivoduda/kl_parser.h"
#include "modules/rivoduda/kl_tokenizer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const int KL_BENCH_LINES = 10000;

// A class script of member declarations and functions: every statement
// form, operators of most priorities, literals of each kind, calls of
// built-in functions, arrays and dictionaries.
String kl_bench_script() {
	std::string s = "extends Node\n\nconst LIMIT = 100\nvar total = 0\nvar names = [\"a\", \"b\", \"c\"]\n\n";
	int lines = 6;
	for (int i = 0; lines + 17 <= KL_BENCH_LINES; i++) {
		const std::string n = std::to_string(i);
		s += "func f" + n + "(a, b):\n";
		s += "\tvar x = a * 2 + b - " + n + "\n";
		s += "\tif x > LIMIT and not false:\n";
		s += "\t\ttotal += x % 7\n";
		s += "\telif x == 3 or x <= -1:\n";
		s += "\t\tx = sin(b) + 1.5e2 * (b << 1)\n";
		s += "\telse:\n";
		s += "\t\tpass\n";
		s += "\tfor i in range(3):\n";
		s += "\t\ttotal -= i\n";
		s += "\twhile x > 0:\n";
		s += "\t\tx -= 1\n";
		s += "\tvar p = @\"/root/n" + n + "\"\n";
		s += "\tvar s = \"text " + n + "\"\n";
		s += "\treturn {\"k\": x, \"n\": names[1], \"s\": s}\n";
		s += "\n";
		lines += 16;
	}
	while (lines < KL_BENCH_LINES) {
		s += "var pad" + std::to_string(lines) + " = 0\n";
		lines++;
	}
	return String(s.c_str());
}

const String &kl_bench_code() {
	static const String code = kl_bench_script();
	return code;
}

std::string kl_bench_error(const KLParser &p_parser) {
	return std::to_string(p_parser.get_error_line()) + ":" + std::to_string(p_parser.get_error_column()) + ": " + p_parser.get_error().utf8().get_data();
}

void kl_bench_lines(benchmark::State &state) {
	state.counters["lines_per_s"] = benchmark::Counter(double(state.iterations()) * KL_BENCH_LINES, benchmark::Counter::kIsRate);
}

void BM_KLTokenizeText(benchmark::State &state) {
	const String &code = kl_bench_code();
	for (auto _ : state) {
		KLTokenizerText tt;
		tt.set_code(code);
		int count = 0;
		while (tt.get_token(0) != KLTokenizer::TK_EOF && tt.get_token(0) != KLTokenizer::TK_ERROR) {
			tt.advance(1);
			count++;
		}
		benchmark::DoNotOptimize(count);
	}
	kl_bench_lines(state);
}

void BM_KLWriteBuffer(benchmark::State &state) {
	const String &code = kl_bench_code();
	for (auto _ : state) {
		Vector<uint8_t> buf = KLTokenizerBuffer::parse_code_string(code);
		if (buf.empty()) {
			state.SkipWithError("script does not write");
			return;
		}
		benchmark::DoNotOptimize(buf);
	}
	kl_bench_lines(state);
}

void BM_KLReadBuffer(benchmark::State &state) {
	const Vector<uint8_t> buf = KLTokenizerBuffer::parse_code_string(kl_bench_code());
	for (auto _ : state) {
		KLTokenizerBuffer tb;
		if (tb.set_code_buffer(buf) != OK) {
			state.SkipWithError("buffer does not read");
			return;
		}
		int count = 0;
		while (tb.get_token(0) != KLTokenizer::TK_EOF) {
			tb.advance(1);
			count++;
		}
		benchmark::DoNotOptimize(count);
	}
	kl_bench_lines(state);
}

void BM_KLParseText(benchmark::State &state) {
	const String &code = kl_bench_code();
	KLParser parser;
	for (auto _ : state) {
		if (parser.parse(code) != OK) {
			state.SkipWithError(kl_bench_error(parser).c_str());
			return;
		}
	}
	kl_bench_lines(state);
}

void BM_KLParseBuffer(benchmark::State &state) {
	const Vector<uint8_t> buf = KLTokenizerBuffer::parse_code_string(kl_bench_code());
	KLParser parser;
	for (auto _ : state) {
		if (parser.parse_bytecode(buf) != OK) {
			state.SkipWithError(kl_bench_error(parser).c_str());
			return;
		}
	}
	kl_bench_lines(state);
}

} // namespace

BENCHMARK(BM_KLTokenizeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KLWriteBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KLReadBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KLParseText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KLParseBuffer)->Unit(benchmark::kMillisecond);
