/*************************************************************************/
/*  bench_servers_visual_shader_language.cpp                             */
/*************************************************************************/
// The shading language's front end taken apart, on a 200-line material
// fragment shader (the one the GLSL translation bench uses), so a change
// shows in the stage it touches:
//   BM_ShaderTokenize ....... ShaderLanguage::tokenize alone
//   BM_ShaderParseTokens .... ShaderLanguage::parse on tokens made once
// Time per shader in microseconds; tokens per second beside them.

#include "servers/visual/shader_language.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Uniforms, user functions and 200 lines in all: arithmetic, calls of
// built-in and user functions, swizzles, matrices and nested ifs.
String shlang_bench_shader() {
	std::string s;
	s += "uniform float amount = 0.5;\nuniform vec3 tint = vec3(1.0, 0.5, 0.25);\nuniform mat3 rot;\nuniform texture tx;\n";
	s += "float shade(float x, float k) { if (x > k) { return x * k; } return x - k; }\n";
	s += "vec3 wobble(vec3 v, float t) { return v + vec3(sin(t), cos(t), sinh(t)) * 0.1; }\n";
	int lines = 6;
	int i = 0;
	while (lines < 200) {
		const std::string n = std::to_string(i);
		s += "float f" + n + " = shade(UV.x * " + n + ".5 + TIME, amount) - -GLOW;\n";
		s += "vec3 v" + n + " = wobble(rot * NORMAL, f" + n + ") * tint + tex(tx, UV * f" + n + ").rgb;\n";
		s += "if (f" + n + " > 0.5) { DIFFUSE += v" + n + " * clamp(f" + n + ", 0.0, 1.0); } else { SPECULAR = mix(SPECULAR, v" + n + ", 0.5); }\n";
		s += "EMISSION.xy += normalize(v" + n + ".zy) * pow(abs(f" + n + "), 2.0);\n";
		lines += 4;
		i++;
	}
	return String(s.c_str());
}

void BM_ShaderTokenize(benchmark::State &state) {
	const String code = shlang_bench_shader();
	String error;
	int line = 0;
	int64_t tokens = 0;
	for (auto _ : state) {
		Vector<ShaderLanguage::Token> out;
		if (ShaderLanguage::tokenize(code, &out, &error, &line, nullptr) != OK) {
			state.SkipWithError("shader does not tokenize");
			return;
		}
		tokens += out.size();
		benchmark::DoNotOptimize(out);
	}
	state.counters["tokens_per_s"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
}

void BM_ShaderParseTokens(benchmark::State &state) {
	const String code = shlang_bench_shader();
	String error;
	int line = 0, col = 0;
	Vector<ShaderLanguage::Token> tokens;
	if (ShaderLanguage::tokenize(code, &tokens, &error, &line, nullptr) != OK) {
		state.SkipWithError("shader does not tokenize");
		return;
	}
	int64_t count = 0;
	for (auto _ : state) {
		Error err = ShaderLanguage::parse(tokens, ShaderLanguage::SHADER_MATERIAL_FRAGMENT, nullptr, nullptr, &error, &line, &col);
		if (err != OK) {
			state.SkipWithError("shader does not parse");
			return;
		}
		count += tokens.size();
		benchmark::DoNotOptimize(err);
	}
	state.counters["tokens_per_s"] = benchmark::Counter(double(count), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ShaderTokenize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShaderParseTokens)->Unit(benchmark::kMicrosecond);

} // namespace
