/*************************************************************************/
/*  bench_drivers_gles2_shader_compiler.cpp                              */
/*************************************************************************/
// Translation of a 200-line material fragment shader into GLSL, against the
// front end alone (tokenize + parse + type checks, no callback) on the same
// text, so the difference is the cost of writing GLSL:
//   BM_ShaderParseOnly ........... ShaderLanguage::compile, null callback
//   BM_ShaderParseAndTranslate ... ShaderCompilerGLES2::compile
// Time per shader in microseconds.

#include "drivers/gles2/shader_compiler_gles2.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Uniforms, user functions and 200 lines in all: arithmetic, calls of
// built-in and user functions, swizzles, matrices and nested ifs.
String make_shader() {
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

Error bench_null_compile(void *, ShaderLanguage::ProgramNode *) {
	return OK;
}

void BM_ShaderParseOnly(benchmark::State &state) {
	const String code = make_shader();
	String error;
	int line = 0, col = 0;
	for (auto _ : state) {
		Error err = ShaderLanguage::compile(code, ShaderLanguage::SHADER_MATERIAL_FRAGMENT, bench_null_compile, nullptr, &error, &line, &col);
		if (err != OK) {
			state.SkipWithError("shader does not parse");
			return;
		}
		benchmark::DoNotOptimize(err);
	}
}

void BM_ShaderParseAndTranslate(benchmark::State &state) {
	const String code = make_shader();
	ShaderCompilerGLES2 compiler;
	String body, globals;
	ShaderCompilerGLES2::Flags flags;
	Map<StringName, ShaderLanguage::Uniform> uniforms;
	for (auto _ : state) {
		Error err = compiler.compile(code, ShaderLanguage::SHADER_MATERIAL_FRAGMENT, body, globals, flags, &uniforms);
		if (err != OK) {
			state.SkipWithError("shader does not translate");
			return;
		}
		benchmark::DoNotOptimize(body);
	}
	state.counters["glsl_chars"] = body.length() + globals.length();
}

BENCHMARK(BM_ShaderParseOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShaderParseAndTranslate)->Unit(benchmark::kMicrosecond);

} // namespace
