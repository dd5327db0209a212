/*************************************************************************/
/*  test_shader_gles2.cpp                                                */
/*************************************************************************/
// The GL program cache on a real GL: cutting sources at their markers,
// building, caching and binding versions, uniform values read back from GL,
// custom code records and the error reports with moved line numbers.

#include "drivers/gles2/shader_gles2.h"

#include "support/gl_test_context.h"
#include "support/test_env.h"

#include <GL/glew.h>

#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// A small program with every marker and two conditionals. Line 1 of each
// text is the line after its section header, as in an embedded source.
const char *shader_gles2_test_vertex =
		"attribute vec4 vertex_attrib;\n" // 1
		"uniform float u_scale;\n" // 2
		"#ifdef USE_OFFSET\n" // 3
		"uniform vec2 u_offset;\n" // 4
		"#endif\n" // 5
		"VERTEX_SHADER_GLOBALS\n" // 6
		"void main() {\n" // 7
		"\tvec4 p = vertex_attrib * u_scale;\n" // 8
		"VERTEX_SHADER_CODE\n" // 9
		"#ifdef USE_OFFSET\n" // 10
		"\tp.xy += u_offset;\n" // 11
		"#endif\n" // 12
		"\tgl_Position = p;\n" // 13
		"}\n";

const char *shader_gles2_test_fragment =
		"uniform vec4 u_color;\n" // 1
		"uniform mat4 u_matrix;\n" // 2
		"uniform sampler2D u_tex;\n" // 3
		"FRAGMENT_SHADER_GLOBALS\n" // 4
		"void main() {\n" // 5
		"\tvec4 c = u_color + u_matrix[0] + texture2D(u_tex, vec2(0.5));\n" // 6
		"#ifdef USE_TINT\n" // 7
		"\tc *= 0.5;\n" // 8
		"#endif\n" // 9
		"FRAGMENT_SHADER_CODE\n" // 10
		"\tvec3 light = vec3(0.0);\n" // 11
		"LIGHT_SHADER_CODE\n" // 12
		"\tgl_FragColor = c + vec4(light, 0.0);\n" // 13
		"}\n";

// The file line of the header of each section (the text starts a line later).
const int shader_gles2_test_vertex_start = 10;
const int shader_gles2_test_fragment_start = 40;

const char *shader_gles2_test_defines[2] = { "#define USE_OFFSET\n", "#define USE_TINT\n" };
const char *shader_gles2_test_uniforms[5] = { "u_scale", "u_offset", "u_color", "u_matrix", "u_tex" };

// A derived program as the built-in ones are made, with the protected
// pieces opened for the tests.
class TestShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_OFFSET,
		USE_TINT,
	};
	enum Uniforms {
		U_SCALE,
		U_OFFSET,
		U_COLOR,
		U_MATRIX,
		U_TEX,
	};
	VARLO_SHADER_GLES2_FRONT_END

	const char *vertex_source = shader_gles2_test_vertex;
	const char *fragment_source = shader_gles2_test_fragment;

	String get_shader_name() const override { return "TestShaderGLES2"; }
	void init() override {
		static const AttributePair attributes[1] = { { "vertex_attrib", 0 } };
		static const TexUnitPair texunits[1] = { { "u_tex", 3 } };
		setup(shader_gles2_test_defines, 2, shader_gles2_test_uniforms, 5, attributes, 1, texunits, 1, vertex_source, fragment_source, shader_gles2_test_vertex_start, shader_gles2_test_fragment_start);
	}

	std::vector<std::string> vertex_pieces() const {
		return { vertex_code0.get_data(), vertex_code1.get_data(), vertex_code2.get_data() };
	}
	std::vector<std::string> fragment_pieces() const {
		return { fragment_code0.get_data(), fragment_code1.get_data(), fragment_code2.get_data(), fragment_code3.get_data() };
	}
	uint32_t next_custom_code() const { return last_custom_code; }
};

GLint shader_gles2_current_program() {
	GLint program = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	return program;
}

class ShaderGLES2Test : public varlo_test::GLTest {};

/* ---- without GL ---- */

TEST(ShaderGLES2Key, HashIsThomasWang64To32) {
	struct Row {
		uint64_t key;
		uint32_t hash;
	};
	// Reference values computed independently of this code.
	const Row rows[] = {
		{ 0x0ull, 720020139u },
		{ 0x1ull, 357654460u },
		{ 0x100000000ull, 3244942266u },
		{ 0x500000003ull, 193057424u },
		{ 0xffffffffffffffffull, 532412650u },
		{ 0x123456789abcdef0ull, 39739685u },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.key);
		EXPECT_EQ(r.hash, ShaderGLES2::VersionKeyHash::hash(ShaderGLES2::VersionKey(r.key)));
	}
	ShaderGLES2::VersionKey k;
	k.version = 3;
	k.code_version = 5;
	EXPECT_EQ(0x500000003ull, k.key);
}

TEST(ShaderGLES2Log, LineNumbersAreMovedToTheSourceFile) {
	struct Row {
		const char *log;
		int start;
		int offset;
		const char *expected;
	};
	const Row rows[] = {
		// "(line)" form: every group, empty ones as line 0, wider results.
		{ "0(12) : error C0000: syntax error", 478, 5, "0(485) : error C0000: syntax error" },
		{ "main() at (3) and (997)", 478, 5, "main(473) at (476) and (1470)" },
		{ "(2)", 1, 4, "(-1)" },
		{ "(12 ) (x) ()", 0, 0, "(12 ) (x) (0)" },
		// "source:line(column)" form: the line moves, the column stays.
		{ "0:12(5): error: `x' undeclared\n0:3(10): error: x", 478, 5, "0:485(5): error: `x' undeclared\n0:476(10): error: x" },
		{ "no numbers here", 10, 2, "no numbers here" },
		{ "", 10, 2, "" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.log);
		EXPECT_EQ(std::string(r.expected), ShaderGLES2::_fix_error_code_line(String(r.log), r.start, r.offset).utf8().get_data());
	}
}

TEST(ShaderGLES2Matrix, TransformsBecomeColumnMajorGLMatrices) {
	Transform t;
	t.basis.elements[0] = Vector3(1, 2, 3);
	t.basis.elements[1] = Vector3(4, 5, 6);
	t.basis.elements[2] = Vector3(7, 8, 9);
	t.origin = Vector3(10, 11, 12);
	float m[16];
	ShaderGLES2::transform_to_gl_matrix(t, m);
	const float expected_t[16] = { 1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 10, 11, 12, 1 };
	for (int i = 0; i < 16; i++)
		EXPECT_EQ(expected_t[i], m[i]) << i;

	Matrix32 m2;
	m2.elements[0] = Vector2(1, 2);
	m2.elements[1] = Vector2(3, 4);
	m2.elements[2] = Vector2(5, 6);
	ShaderGLES2::matrix32_to_gl_matrix(m2, m);
	const float expected_2[16] = { 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1 };
	for (int i = 0; i < 16; i++)
		EXPECT_EQ(expected_2[i], m[i]) << i;
}

TEST(ShaderGLES2Setup, SourcesAreCutAtTheirMarkers) {
	struct Row {
		const char *vertex;
		std::vector<std::string> vpieces;
		const char *fragment;
		std::vector<std::string> fpieces;
	};
	const Row rows[] = {
		{ "a\nVERTEX_SHADER_GLOBALS x\nb\nVERTEX_SHADER_CODE\nc", { "a", " x\nb", "\nc" },
				"a\nFRAGMENT_SHADER_GLOBALS\nb\nFRAGMENT_SHADER_CODE\nc\nLIGHT_SHADER_CODE\nd", { "a", "\nb", "\nc", "\nd" } },
		// No markers: all in piece 0.
		{ "a\nb\n", { "a\nb\n", "", "" }, "f\n", { "f\n", "", "", "" } },
		// A missing marker ends the cutting; a marker needs a line feed
		// before it.
		{ "a\nVERTEX_SHADER_GLOBALS\nb", { "a", "\nb", "" },
				"FRAGMENT_SHADER_GLOBALS\nb\nLIGHT_SHADER_CODE\nc", { "FRAGMENT_SHADER_GLOBALS\nb\nLIGHT_SHADER_CODE\nc", "", "", "" } },
		{ "a\nVERTEX_SHADER_CODE\nb", { "a\nVERTEX_SHADER_CODE\nb", "", "" },
				"a\nFRAGMENT_SHADER_GLOBALS\nb\nLIGHT_SHADER_CODE\nc", { "a", "\nb\nLIGHT_SHADER_CODE\nc", "", "" } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.vertex);
		TestShaderGLES2 s;
		s.vertex_source = r.vertex;
		s.fragment_source = r.fragment;
		s.init();
		EXPECT_EQ(r.vpieces, s.vertex_pieces());
		EXPECT_EQ(r.fpieces, s.fragment_pieces());
	}
}

TEST(ShaderGLES2CustomCode, IdsAreHandedOutAndFreed) {
	OutputCapture capture;
	TestShaderGLES2 s;
	s.init();
	EXPECT_EQ(1u, s.create_custom_shader());
	EXPECT_EQ(2u, s.create_custom_shader());
	s.free_custom_shader(1);
	s.free_custom_shader(1);
	EXPECT_EQ(3u, s.create_custom_shader());
	std::string text = capture.text();
	EXPECT_NE(std::string::npos, text.find("freed code id 1\n"));
	EXPECT_NE(std::string::npos, text.find("no code id 1\n"));
	s.set_custom_shader_code(7, "", "", "", "", "", Vector<StringName>(), Vector<const char *>());
	s.set_conditional((TestShaderGLES2::Conditionals)2, true);
	s.set_conditional((TestShaderGLES2::Conditionals)-1, true);
	std::vector<std::string> expected = {
		"Condition ' !exists ' is true.",
		"Condition ' !cc ' is true.",
		"Index p_which out of size (conditional_count).",
		"Index p_which out of size (conditional_count).",
	};
	EXPECT_EQ(expected, capture.errors());
	s.clear_caches();
	EXPECT_EQ(1u, s.create_custom_shader());
}

/* ---- with GL ---- */

TEST_F(ShaderGLES2Test, VersionsAreBuiltOnceCachedAndRebound) {
	TestShaderGLES2 s;
	s.init();
	EXPECT_EQ(nullptr, ShaderGLES2::get_active());
	ASSERT_TRUE(s.bind());
	EXPECT_EQ(&s, ShaderGLES2::get_active());
	GLint plain = shader_gles2_current_program();
	EXPECT_NE(0, plain);
	// Nothing changed: no GL work.
	EXPECT_FALSE(s.bind());

	s.set_conditional(TestShaderGLES2::USE_OFFSET, true);
	ASSERT_TRUE(s.bind());
	GLint offset = shader_gles2_current_program();
	EXPECT_NE(plain, offset);
	EXPECT_EQ(1ull, s.get_version_key().key);
	EXPECT_GE(s.get_uniform(TestShaderGLES2::U_OFFSET), 0);

	s.set_conditional(TestShaderGLES2::USE_OFFSET, false);
	ASSERT_TRUE(s.bind());
	EXPECT_EQ(plain, shader_gles2_current_program());
	EXPECT_EQ(2, s.get_version_count());
	// The plain version was compiled without the offset uniform.
	EXPECT_EQ(-1, s.get_uniform(TestShaderGLES2::U_OFFSET));

	s.unbind();
	EXPECT_EQ(nullptr, ShaderGLES2::get_active());
	EXPECT_EQ(0, shader_gles2_current_program());
	EXPECT_TRUE(s.bind());
	EXPECT_EQ(plain, shader_gles2_current_program());
	EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(ShaderGLES2Test, UniformValuesReachGL) {
	TestShaderGLES2 s;
	s.init();
	s.set_conditional(TestShaderGLES2::USE_OFFSET, true);
	ASSERT_TRUE(s.bind());
	const GLuint program = shader_gles2_current_program();
	GLfloat f[16];
	GLint i = -1;

	s.set_uniform(TestShaderGLES2::U_SCALE, 2.5f);
	glGetUniformfv(program, s.get_uniform(TestShaderGLES2::U_SCALE), f);
	EXPECT_EQ(2.5f, f[0]);
	s.set_uniform(TestShaderGLES2::U_SCALE, 0.25);
	glGetUniformfv(program, s.get_uniform(TestShaderGLES2::U_SCALE), f);
	EXPECT_EQ(0.25f, f[0]);

	s.set_uniform(TestShaderGLES2::U_OFFSET, Vector2(3, -4));
	glGetUniformfv(program, s.get_uniform(TestShaderGLES2::U_OFFSET), f);
	EXPECT_EQ(3.0f, f[0]);
	EXPECT_EQ(-4.0f, f[1]);
	s.set_uniform(TestShaderGLES2::U_OFFSET, 7.0f, 8.0f);
	glGetUniformfv(program, s.get_uniform(TestShaderGLES2::U_OFFSET), f);
	EXPECT_EQ(7.0f, f[0]);
	EXPECT_EQ(8.0f, f[1]);

	s.set_uniform(TestShaderGLES2::U_COLOR, Color(0.5, 0.25, 0.125, 1));
	glGetUniformfv(program, s.get_uniform(TestShaderGLES2::U_COLOR), f);
	EXPECT_EQ(0.5f, f[0]);
	EXPECT_EQ(0.25f, f[1]);
	EXPECT_EQ(0.125f, f[2]);
	EXPECT_EQ(1.0f, f[3]);

	Transform t;
	t.basis.elements[0] = Vector3(1, 2, 3);
	t.origin = Vector3(10, 11, 12);
	s.set_uniform(TestShaderGLES2::U_MATRIX, t);
	glGetUniformfv(program, s.get_uniform(TestShaderGLES2::U_MATRIX), f);
	const float expected_t[16] = { 1, 0, 0, 0, 2, 1, 0, 0, 3, 0, 1, 0, 10, 11, 12, 1 };
	for (int k = 0; k < 16; k++)
		EXPECT_EQ(expected_t[k], f[k]) << k;

	CameraMatrix cm;
	for (int k = 0; k < 16; k++)
		cm.matrix[k / 4][k % 4] = (real_t)(k + 1);
	s.set_uniform(TestShaderGLES2::U_MATRIX, cm);
	glGetUniformfv(program, s.get_uniform(TestShaderGLES2::U_MATRIX), f);
	for (int k = 0; k < 16; k++)
		EXPECT_EQ((float)(k + 1), f[k]) << k;

	// The texture-unit table set the sampler after linking.
	glGetUniformiv(program, s.get_uniform(TestShaderGLES2::U_TEX), &i);
	EXPECT_EQ(3, i);
	s.set_uniform(TestShaderGLES2::U_TEX, 5);
	glGetUniformiv(program, s.get_uniform(TestShaderGLES2::U_TEX), &i);
	EXPECT_EQ(5, i);
	EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(ShaderGLES2Test, SettingUniformsOfAnInactiveProgramIsRefused) {
	TestShaderGLES2 a;
	TestShaderGLES2 b;
	a.init();
	b.init();
	ASSERT_TRUE(a.bind());
	const GLuint program_a = shader_gles2_current_program();
	a.set_uniform(TestShaderGLES2::U_SCALE, 4.0f);
	ASSERT_TRUE(b.bind());
	OutputCapture capture;
	a.set_uniform(TestShaderGLES2::U_SCALE, 9.0f);
	// Not compiled into this version: silent.
	b.set_uniform(TestShaderGLES2::U_OFFSET, Vector2(1, 1));
	EXPECT_EQ(std::vector<std::string>{ "Condition ' get_active() != this ' is true." }, capture.errors());
	GLfloat f = 0;
	glGetUniformfv(program_a, a.get_uniform(TestShaderGLES2::U_SCALE), &f);
	EXPECT_EQ(4.0f, f);
}

TEST_F(ShaderGLES2Test, CustomCodeIsSplicedAndRebuiltWhenItChanges) {
	TestShaderGLES2 s;
	s.init();
	uint32_t id = s.create_custom_shader();
	Vector<StringName> uniforms;
	uniforms.push_back(StringName("_k"));
	uniforms.push_back(StringName("_unused"));
	Vector<const char *> defines;
	defines.push_back("#define CUSTOM_ON\n");
	s.set_custom_shader_code(id, "p.x += _k.x;\n", "uniform vec4 _k;\n", "#ifdef CUSTOM_ON\nc += _k;\n#endif\n", "light = vec3(1.0);\n", "uniform vec4 _k;\n", uniforms, defines);
	s.set_custom_shader(id);
	ASSERT_TRUE(s.bind());
	const GLuint first = shader_gles2_current_program();
	EXPECT_GE(s.get_custom_uniform_location(0), 0);
	EXPECT_EQ(-1, s.get_custom_uniform_location(1));

	struct Row {
		Variant value;
		std::vector<float> expected;
	};
	const Row rows[] = {
		{ Variant(Plane(1, 2, 3, 4)), { 1, 2, 3, 4 } },
		{ Variant(Color(0.5, 0.25, 0, 1)), { 0.5f, 0.25f, 0, 1 } },
	};
	for (const Row &r : rows) {
		s.set_custom_uniform(0, r.value);
		GLfloat f[4];
		glGetUniformfv(first, s.get_custom_uniform_location(0), f);
		EXPECT_EQ(r.expected, std::vector<float>(f, f + 4));
	}

	// The built-in code alone is another version; back to the custom one
	// binds the cached program.
	s.set_custom_shader(0);
	ASSERT_TRUE(s.bind());
	EXPECT_NE((GLint)first, shader_gles2_current_program());
	s.set_custom_shader(id);
	ASSERT_TRUE(s.bind());
	EXPECT_EQ((GLint)first, shader_gles2_current_program());
	EXPECT_EQ(2, s.get_version_count());

	// New code while the version stays bound: the next bind rebuilds it
	// under the same key.
	uniforms.clear();
	uniforms.push_back(StringName("_m"));
	s.set_custom_shader_code(id, "", "", "c += _m;\n", "", "uniform vec4 _m;\n", uniforms, Vector<const char *>());
	ASSERT_TRUE(s.bind());
	EXPECT_EQ(2, s.get_version_count());
	const GLuint second = shader_gles2_current_program();
	EXPECT_EQ(second, s.get_bound_version()->id);
	EXPECT_EQ(3u, s.get_bound_version()->code_version);
	EXPECT_EQ(glGetUniformLocation(second, "_m"), s.get_custom_uniform_location(0));
	EXPECT_GE(s.get_custom_uniform_location(0), 0);
	EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(ShaderGLES2Test, FreedCustomCodeKeepsItsCachedVersion) {
	TestShaderGLES2 s;
	s.init();
	uint32_t cached = s.create_custom_shader();
	uint32_t never_built = s.create_custom_shader();
	s.set_custom_shader(cached);
	ASSERT_TRUE(s.bind());
	const GLint program = shader_gles2_current_program();
	s.unbind();
	OutputCapture capture;
	s.free_custom_shader(cached);
	s.free_custom_shader(never_built);
	ASSERT_TRUE(s.bind());
	EXPECT_EQ(program, shader_gles2_current_program());
	s.set_custom_shader(never_built);
	EXPECT_FALSE(s.bind());
	EXPECT_EQ(nullptr, s.get_bound_version());
	std::vector<std::string> expected = {
		"Condition ' !cc ' is true. returned: stale",
		"Condition ' !cc ' is true. returned: nullptr",
		"Condition ' !version ' is true. returned: false",
	};
	EXPECT_EQ(expected, capture.errors());
}

TEST_F(ShaderGLES2Test, CompileErrorsNameTheSourceLine) {
	struct Row {
		bool tint;
		const char *header;
		int line; // line of the source file the driver's error is on
	};
	const Row rows[] = {
		// The error line of the built-in source is moved past the define
		// lines back to its own line: fragment text line 8 with USE_TINT.
		{ true, "TestShaderGLES2: Fragment Program Compilation Failed:", shader_gles2_test_fragment_start + 8 },
		{ false, "TestShaderGLES2: Vertex Program Compilation Failed:", shader_gles2_test_vertex_start + 8 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.header);
		// Break one built-in line of the stage under test.
		std::string vertex = shader_gles2_test_vertex;
		std::string fragment = shader_gles2_test_fragment;
		if (r.tint)
			fragment.replace(fragment.find("\tc *= 0.5;"), 10, "\tc *= nope;");
		else
			vertex.replace(vertex.find("\tvec4 p = vertex_attrib * u_scale;"), 34, "\tvec4 p = vertex_attrib * nope;");
		TestShaderGLES2 s;
		s.vertex_source = vertex.c_str();
		s.fragment_source = fragment.c_str();
		s.init();
		s.set_conditional(TestShaderGLES2::USE_TINT, r.tint);
		OutputCapture capture;
		EXPECT_FALSE(s.bind());
		std::string text = capture.text();
		std::vector<std::string> errors = capture.errors();
		ASSERT_EQ(3u, errors.size());
		EXPECT_EQ(r.header, errors[0]);
		// The log follows the header line; Mesa writes "0:<line>(<column>)".
		EXPECT_NE(std::string::npos, text.find(std::string(r.header) + "\n0:" + std::to_string(r.line) + "(")) << text;
		EXPECT_EQ("Method/Function Failed, returning: nullptr", errors[1]);
		EXPECT_EQ("Condition ' !version ' is true. returned: false", errors[2]);
		// The failed key stays cached and is not compiled again.
		EXPECT_EQ(1, s.get_version_count());
		EXPECT_FALSE(s.bind());
		EXPECT_EQ(1, s.get_version_count());
	}
}

} // namespace
