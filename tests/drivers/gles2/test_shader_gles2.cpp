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

#include <cstring>
#include <string>
#include <vector>

namespace {

using varlo_test::GLTestContext;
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

// Each uniform feeds the colour expression, so the GLSL compiler cannot drop it as unused and
// get_uniform() has a location to return. The numbers at the line ends count: tests add them to
// the start constants below, so inserting a line here moves the expected error lines.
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

// Order must follow the Conditionals enum, because the enum value selects the define. Each string
// ends in a line feed so that it takes up a line of its own ahead of the source.
const char *shader_gles2_test_defines[2] = { "#define USE_OFFSET\n", "#define USE_TINT\n" };
// Order must follow the Uniforms enum: get_uniform(U_COLOR) looks up entry 2, "u_color". The
// count, 5, is also the first index the range tests expect to be refused.
const char *shader_gles2_test_uniforms[5] = { "u_scale", "u_offset", "u_color", "u_matrix", "u_tex" };

// A derived program as the built-in ones are made, with the protected
// pieces opened for the tests.
class TestShaderGLES2 : public ShaderGLES2 {
public:
	// Each value is also a bit position in the version key: USE_OFFSET alone gives key 1, USE_TINT
	// alone gives key 2.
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
	// Both pointers are read by init(), so a test that wants other sources assigns them first.
	// They own nothing: a std::string behind them has to outlive the program object's use of it,
	// which is why the tests declare the strings before the object.
	const char *fragment_source = shader_gles2_test_fragment;

	// The error reports start with this name, so the expected headers in the compile and link
	// tests have to change along with it.
	String get_shader_name() const override { return "TestShaderGLES2"; }
	void init() override {
		// The tables are static, so their addresses stay valid after init() returns.
		static const AttributePair attributes[1] = { { "vertex_attrib", 0 } };
		// Unit 3 rather than 0, because GL sets samplers to 0 when it links; reading back 3 shows
		// that the table was really applied.
		static const TexUnitPair texunits[1] = { { "u_tex", 3 } };
		// The counts 2, 5, 1 and 1 are written by hand and must match the array lengths. setup()
		// makes no GL call that needs a context here, since the tests without GL run init() too.
		setup(shader_gles2_test_defines, 2, shader_gles2_test_uniforms, 5, attributes, 1, texunits, 1, vertex_source, fragment_source, shader_gles2_test_vertex_start, shader_gles2_test_fragment_start);
	}

	// Two markers cut the vertex text into three pieces; a piece that was never cut off is
	// expected as an empty string.
	std::vector<std::string> vertex_pieces() const {
		return { vertex_code0.get_data(), vertex_code1.get_data(), vertex_code2.get_data() };
	}
	// Three markers, for globals, code and light code, give four pieces.
	std::vector<std::string> fragment_pieces() const {
		return { fragment_code0.get_data(), fragment_code1.get_data(), fragment_code2.get_data(), fragment_code3.get_data() };
	}
	uint32_t next_custom_code() const { return last_custom_code; }
};

// Asks GL itself instead of the wrapper, so the tests notice when the wrapper's idea of the bound
// program and the real state differ. The result is 0 when no program is in use.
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
		// Keys 0x1 and 0x100000000 differ only in which half holds the 1. Their different hashes
		// show that the custom code half takes part as well as the conditional half.
		EXPECT_EQ(r.hash, ShaderGLES2::VersionKeyHash::hash(ShaderGLES2::VersionKey(r.key)));
	}
	// The two 32-bit fields share storage with the 64-bit key: version is the low half and
	// code_version the high half, so 3 and 5 read back as 0x500000003.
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
		// The std::string on the expected side makes EXPECT_EQ compare the text; two char pointers
		// would be compared by address.
		EXPECT_EQ(std::string(r.expected), ShaderGLES2::_fix_error_code_line(String(r.log), r.start, r.offset).utf8().get_data());
	}
}

// Copies into a std::vector so that the result can be compared with the expected rows directly and
// printed on failure.
std::vector<int> shader_gles2_test_vec(const Vector<int> &p_v) {
	std::vector<int> out;
	for (int i = 0; i < p_v.size(); i++)
		out.push_back(p_v[i]);
	return out;
}

TEST(ShaderGLES2Log, CompiledLinesMapBackToWhereTheyCameFrom) {
	struct Row {
		const char *what;
		std::vector<const char *> strings;
		std::vector<int> first_lines;
		// Counts leading strings, not lines. The "spliced" row has 4 prologue strings but only 3
		// lines, since the unset conditional is an empty string.
		int prologue;
		int start;
		std::vector<int> expected;
	};
	const Row rows[] = {
		// Version, an unset conditional, a conditional and a custom define;
		// a piece, a marker's line feed, two lines of custom code, the rest.
		{ "spliced", { "#version 120\n", "", "#define A\n", "#define B\n", "a1\na2", "\n", "g1\ng2\n", "\nb3\n" },
				{ 0, 0, 0, 0, 11, 12, 1, 13 }, 4, 10, { 8, 9, 10, 11, 12, 1, 2, 13, 14 } },
		// Custom code without a final line feed shares its last line with
		// the built-in text after it: the line is the custom code's.
		{ "glued", { "#version 120\n", "x\n", "\n", "g1", "\ny\n" }, { 0, 1, 2, 1, 2 }, 1, 0, { 0, 1, 2, 1, 3 } },
		{ "prologue only", { "#version 120\n", "#define A\n" }, { 0, 0 }, 2, 40, { 39, 40 } },
		{ "nothing", {}, {}, 0, 5, {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		// The "nothing" row passes the data() of empty vectors with a count of 0, so the function
		// must not read through either pointer before looking at the count.
		Vector<int> map = ShaderGLES2::_source_line_map(r.strings.data(), r.first_lines.data(), (int)r.strings.size(), r.prologue, r.start);
		EXPECT_EQ(r.expected, shader_gles2_test_vec(map));
	}
}

TEST(ShaderGLES2Log, LineNumbersAreRewrittenThroughTheLineMap) {
	struct Row {
		const char *log;
		std::vector<int> map;
		const char *expected;
	};
	const std::vector<int> map = { 8, 9, 10, 11, 12, 1, 2, 13, 14 };
	const Row rows[] = {
		{ "0:7(5): error: `x' undeclared\n0:4(1): error: y", map, "0:2(5): error: `x' undeclared\n0:11(1): error: y" },
		{ "0(4) : error C0000: syntax error", map, "0(11) : error C0000: syntax error" },
		// Past the end of the text: on from the last line.
		{ "0:11(1): error: unexpected end of file", map, "0:16(1): error: unexpected end of file" },
		// No line 0 to map; an empty map leaves every number.
		{ "0:0(3): error", map, "0:0(3): error" },
		{ "0:5(1): error", {}, "0:5(1): error" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.log);
		// Stays empty for the row without a map, which is the case where the log has to come back
		// unchanged.
		Vector<int> line_map;
		for (int line : r.map)
			line_map.push_back(line);
		EXPECT_EQ(std::string(r.expected), ShaderGLES2::_fix_error_code_lines(String(r.log), line_map).utf8().get_data());
	}
}

TEST(ShaderGLES2Matrix, TransformsBecomeColumnMajorGLMatrices) {
	// The basis is stored by rows while GL wants columns, so the conversion transposes: the first
	// column is 1, 4, 7, taken from the first element of each row. The origin goes to entries 12
	// to 14.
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
	// Here the elements are already the axes, with the origin third, so they are copied without
	// transposing: (1, 2) fills entries 0 and 1, and (5, 6) fills entries 12 and 13. Entry 10 is 1
	// so that z passes through.
	m2.elements[0] = Vector2(1, 2);
	m2.elements[1] = Vector2(3, 4);
	m2.elements[2] = Vector2(5, 6);
	// The array still holds the 3D result, so this also checks that all 16 entries are written:
	// entry 2 was 7 and has to become 0.
	ShaderGLES2::matrix32_to_gl_matrix(m2, m);
	const float expected_2[16] = { 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1 };
	for (int i = 0; i < 16; i++)
		EXPECT_EQ(expected_2[i], m[i]) << i;
}

TEST(ShaderGLES2Setup, SourcesAreCutAtTheirMarkers) {
	// A cut removes the marker together with the line feed before it, and keeps whatever follows
	// it, even on the same line: "a\nVERTEX_SHADER_GLOBALS x\nb" gives "a" and " x\nb". Markers
	// are looked for in a fixed order, so a code marker without a globals marker before it stays
	// in the text.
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
		// The cutting happens in here, so the sources have to be replaced before this call.
		s.init();
		EXPECT_EQ(r.vpieces, s.vertex_pieces());
		EXPECT_EQ(r.fpieces, s.fragment_pieces());
	}
}

TEST(ShaderGLES2CustomCode, IdsAreHandedOutAndFreed) {
	OutputCapture capture;
	TestShaderGLES2 s;
	s.init();
	// Ids start at 1 because 0 selects the built-in code alone.
	EXPECT_EQ(1u, s.create_custom_shader());
	EXPECT_EQ(2u, s.create_custom_shader());
	s.free_custom_shader(1);
	// Freeing the same id twice is reported, and does no further harm to the numbering: the next
	// id is 3, so a freed id is not handed out again.
	s.free_custom_shader(1);
	EXPECT_EQ(3u, s.create_custom_shader());
	std::string text = capture.text();
	EXPECT_NE(std::string::npos, text.find("freed code id 1\n"));
	EXPECT_NE(std::string::npos, text.find("no code id 1\n"));
	// Id 7 was never created, so the code is refused with an error and no record is made for it.
	s.set_custom_shader_code(7, "", "", "", "", "", Vector<StringName>(), Vector<const char *>());
	// There are two conditionals, so 2 is the first index out of range. The -1 below checks the
	// lower bound.
	s.set_conditional((TestShaderGLES2::Conditionals)2, true);
	s.set_conditional((TestShaderGLES2::Conditionals)-1, true);
	std::vector<std::string> expected = {
		"Condition ' !exists ' is true.",
		"Condition ' !custom_code_map.has(p_code_id) ' is true.",
		"Index p_which out of size (conditional_count).",
		"Index p_which out of size (conditional_count).",
	};
	// The errors are compared in call order, starting with the second free above; reading the text
	// earlier does not remove them from the capture.
	EXPECT_EQ(expected, capture.errors());
	// Clearing drops the id counter along with the records, so ids from before this call may be
	// given out again for other code.
	s.clear_caches();
	EXPECT_EQ(1u, s.create_custom_shader());
}

/* ---- with GL ---- */

TEST_F(ShaderGLES2Test, VersionsAreBuiltOnceCachedAndRebound) {
	TestShaderGLES2 s;
	s.init();
	// The active program is static state shared by every ShaderGLES2 object, so this holds only if
	// nothing that ran earlier left a program active.
	EXPECT_EQ(nullptr, ShaderGLES2::get_active());
	// True means that a version was bound by this call. False has two meanings: nothing had
	// changed, or the build failed; get_bound_version() is null after a failed build.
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
	// Bit 0 stands for USE_OFFSET, and the high half is 0 because no custom code is selected.
	EXPECT_EQ(1ull, s.get_version_key().key);
	EXPECT_GE(s.get_uniform(TestShaderGLES2::U_OFFSET), 0);

	s.set_conditional(TestShaderGLES2::USE_OFFSET, false);
	ASSERT_TRUE(s.bind());
	// Going back to the first key finds its cached program, so the count stays at two versions,
	// one for each key used.
	EXPECT_EQ(plain, shader_gles2_current_program());
	EXPECT_EQ(2, s.get_version_count());
	// The plain version was compiled without the offset uniform.
	EXPECT_EQ(-1, s.get_uniform(TestShaderGLES2::U_OFFSET));

	EXPECT_EQ(s.get_uniform(TestShaderGLES2::U_COLOR), s.get_uniform_location(TestShaderGLES2::U_COLOR));
	EXPECT_EQ(glGetUniformLocation(plain, "u_color"), s.get_uniform_location(String("u_color")));
	{
		OutputCapture capture;
		EXPECT_EQ(-1, s.get_uniform_location(5));
		EXPECT_EQ(-1, s.get_uniform_location(-1));
		EXPECT_EQ(-1, s.get_uniform(TestShaderGLES2::Uniforms(5)));
		// The first two calls go through get_uniform_location() and the third through
		// get_uniform(), whose parameter has another name; hence the one message that differs.
		std::vector<std::string> expected(3, "Index p_idx out of size (uniform_count).");
		expected[2] = "Index p_which out of size (uniform_count).";
		EXPECT_EQ(expected, capture.errors());
	}

	s.unbind();
	EXPECT_EQ(nullptr, ShaderGLES2::get_active());
	EXPECT_EQ(0, shader_gles2_current_program());
	{
		// Without a bound version there are no locations to look up, so both forms of the call
		// report an error and return -1.
		OutputCapture capture;
		EXPECT_EQ(-1, s.get_uniform_location(0));
		EXPECT_EQ(-1, s.get_uniform_location(String("u_color")));
		EXPECT_EQ(std::vector<std::string>(2, "Condition ' !version ' is true. returned: -1"), capture.errors());
	}
	// The key has not changed since the last bind, yet this returns true: unbind() cleared the
	// active program, so the cached one has to be put back into use.
	EXPECT_TRUE(s.bind());
	EXPECT_EQ(plain, shader_gles2_current_program());
	EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(ShaderGLES2Test, UniformValuesReachGL) {
	TestShaderGLES2 s;
	s.init();
	// u_offset exists only in versions built with this conditional. Without it the location would
	// be -1 and the reads below would have nothing to read.
	s.set_conditional(TestShaderGLES2::USE_OFFSET, true);
	ASSERT_TRUE(s.bind());
	const GLuint program = shader_gles2_current_program();
	GLfloat f[16];
	GLint i = -1;

	// The values used in this test are exact in binary floating point, so comparing with EXPECT_EQ
	// needs no tolerance.
	s.set_uniform(TestShaderGLES2::U_SCALE, 2.5f);
	glGetUniformfv(program, s.get_uniform(TestShaderGLES2::U_SCALE), f);
	EXPECT_EQ(2.5f, f[0]);
	// A double literal, so this goes through a different argument type from the float above.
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

	// The default basis is the identity. Replacing its first row puts 1, 2, 3 into entries 0, 4
	// and 8 of the GL matrix, which shows that the upload transposes.
	Transform t;
	t.basis.elements[0] = Vector3(1, 2, 3);
	t.origin = Vector3(10, 11, 12);
	s.set_uniform(TestShaderGLES2::U_MATRIX, t);
	glGetUniformfv(program, s.get_uniform(TestShaderGLES2::U_MATRIX), f);
	const float expected_t[16] = { 1, 0, 0, 0, 2, 1, 0, 0, 3, 0, 1, 0, 10, 11, 12, 1 };
	for (int k = 0; k < 16; k++)
		EXPECT_EQ(expected_t[k], f[k]) << k;

	// Indexed column first, in GL's own order, so the values arrive without transposing: k = 6
	// writes matrix[1][2] = 7 and is read back as entry 6.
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
	// The argument has to stay an int: GL raises an error when a sampler is set through a float
	// call, and the glGetError() check at the end would catch it.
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
	// Done while a is active, so 4 is the value that must survive the refused call below.
	a.set_uniform(TestShaderGLES2::U_SCALE, 4.0f);
	ASSERT_TRUE(b.bind());
	OutputCapture capture;
	// glUniform calls write to the program in use, which is now b's. Without the check, the 9
	// would be sent to b's program at a location that belongs to a.
	a.set_uniform(TestShaderGLES2::U_SCALE, 9.0f);
	// Not compiled into this version: silent.
	b.set_uniform(TestShaderGLES2::U_OFFSET, Vector2(1, 1));
	EXPECT_EQ(std::vector<std::string>{ "Condition ' get_active()!=this ' is true." }, capture.errors());
	GLfloat f = 0;
	// Looking up a location works on an inactive object, because a keeps its own bound version
	// while b is active.
	glGetUniformfv(program_a, a.get_uniform(TestShaderGLES2::U_SCALE), &f);
	EXPECT_EQ(4.0f, f);
}

TEST_F(ShaderGLES2Test, CustomCodeIsSplicedAndRebuiltWhenItChanges) {
	TestShaderGLES2 s;
	s.init();
	uint32_t id = s.create_custom_shader();
	Vector<StringName> uniforms;
	uniforms.push_back(StringName("_k"));
	// No source declares this name, so its location is -1. It still takes up index 1, since custom
	// uniforms are addressed by their place in this list.
	uniforms.push_back(StringName("_unused"));
	Vector<const char *> defines;
	defines.push_back("#define CUSTOM_ON\n");
	// The order of the texts is easy to get wrong: vertex code, vertex globals, fragment code,
	// light code, fragment globals. The _k declaration is passed twice because each stage needs
	// its own.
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
	// The id stays the same, so the key does too; only the version number of the code tells the
	// next bind that the cached program is out of date.
	s.set_custom_shader_code(id, "", "", "c += _m;\n", "", "uniform vec4 _m;\n", uniforms, Vector<const char *>());
	ASSERT_TRUE(s.bind());
	EXPECT_EQ(2, s.get_version_count());
	// This number may equal the first one, as GL can reuse the name of a deleted program. The
	// checks below therefore look at the bound version and at _m instead of expecting a different
	// program.
	const GLuint second = shader_gles2_current_program();
	EXPECT_EQ(second, s.get_bound_version()->id);
	// The built version records which state of the custom code it came from. After one create and
	// two set calls that is 3.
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
	// Needed so that the next bind has something to do; with the version still active and the key
	// unchanged it would return early.
	s.unbind();
	OutputCapture capture;
	s.free_custom_shader(cached);
	s.free_custom_shader(never_built);
	// The code record is gone, but its program is still cached, so the bind succeeds with that
	// program and reports the first of the expected errors.
	ASSERT_TRUE(s.bind());
	EXPECT_EQ(program, shader_gles2_current_program());
	s.set_custom_shader(never_built);
	// This id was freed before any build, so there is no program to fall back on. The bind reports
	// the other two errors and leaves no bound version.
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
		// The lengths 10 and 34 must equal the lengths of the searched texts. The replacements add
		// no line feed, so the later line numbers stay as they were.
		if (r.tint)
			fragment.replace(fragment.find("\tc *= 0.5;"), 10, "\tc *= nope;");
		else
			vertex.replace(vertex.find("\tvec4 p = vertex_attrib * u_scale;"), 34, "\tvec4 p = vertex_attrib * nope;");
		TestShaderGLES2 s;
		s.vertex_source = vertex.c_str();
		s.fragment_source = fragment.c_str();
		s.init();
		// The broken fragment line sits inside the USE_TINT block, so it is compiled only with the
		// conditional on.
		s.set_conditional(TestShaderGLES2::USE_TINT, r.tint);
		OutputCapture capture;
		EXPECT_FALSE(s.bind());
		std::string text = capture.text();
		std::vector<std::string> errors = capture.errors();
		// An assertion, because the entries are indexed right after it.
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

TEST_F(ShaderGLES2Test, ErrorsInAndAfterCustomCodeNameTheirOwnLines) {
	// Custom code of several lines behind more define lines than custom
	// code ever had: an error in it names its own line, an error in the
	// built-in text after it the line of the source file.
	struct Row {
		const char *what;
		bool fragment;
		const char *find; // broken text; null: none
		const char *replace;
		int line;
	};
	const Row rows[] = {
		{ "fragment code line 3", true, "c.y += 1.0;", "c.y += nope;", 3 },
		{ "light code line 2", true, "light.x += 0.5;", "light.x += nope;", 2 },
		{ "fragment globals line 3", true, "return 2.0;", "return nope;", 3 },
		{ "built-in fragment line 13", true, "gl_FragColor = c", "gl_FragColor = nope", shader_gles2_test_fragment_start + 13 },
		{ "vertex globals line 3", false, "return 1.0;", "return nope;", 3 },
		{ "vertex code line 2", false, "p.y += _vf();", "p.y += nope;", 2 },
		{ "built-in vertex line 13", false, "gl_Position = p;", "gl_Position = nope;", shader_gles2_test_vertex_start + 13 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		std::string vertex = shader_gles2_test_vertex;
		std::string fragment = shader_gles2_test_fragment;
		std::string vertex_globals = "uniform vec4 _k;\nfloat _vf() {\n\treturn 1.0;\n}\n";
		std::string vertex_code = "p.x += _k.x;\np.y += _vf();\n";
		std::string fragment_globals = "uniform vec4 _k;\nfloat _ff() {\n\treturn 2.0;\n}\n";
		std::string fragment_code = "c += _k;\nc.x += _ff();\nc.y += 1.0;\n";
		std::string light_code = "light = vec3(1.0);\nlight.x += 0.5;\n";
		std::string *texts[] = { &vertex, &fragment, &vertex_globals, &vertex_code, &fragment_globals, &fragment_code, &light_code };
		int found = 0;
		for (std::string *t : texts) {
			size_t at = t->find(r.find);
			// Skips texts of the other stage, so a row can break only the stage whose header it
			// expects.
			if (at == std::string::npos || (r.fragment != (t == &fragment || t == &fragment_globals || t == &fragment_code || t == &light_code)))
				continue;
			t->replace(at, strlen(r.find), r.replace);
			found++;
		}
		// Guards the table itself: a search text that matches nothing, or matches in two texts of
		// the stage, would make the expected line meaningless.
		ASSERT_EQ(1, found);
		TestShaderGLES2 s;
		// The pointers are taken only after the replacements, since editing a std::string can move
		// its buffer.
		s.vertex_source = vertex.c_str();
		s.fragment_source = fragment.c_str();
		s.init();
		uint32_t id = s.create_custom_shader();
		Vector<const char *> defines;
		defines.push_back("#define CUSTOM_A\n");
		defines.push_back("#define CUSTOM_B\n");
		defines.push_back("#define CUSTOM_C\n");
		s.set_custom_shader_code(id, vertex_code.c_str(), vertex_globals.c_str(), fragment_code.c_str(), light_code.c_str(), fragment_globals.c_str(), Vector<StringName>(), defines);
		s.set_custom_shader(id);
		s.set_conditional(TestShaderGLES2::USE_TINT, true);
		s.set_conditional(TestShaderGLES2::USE_OFFSET, true);
		OutputCapture capture;
		EXPECT_FALSE(s.bind());
		const std::string header = r.fragment ? "TestShaderGLES2: Fragment Program Compilation Failed:" : "TestShaderGLES2: Vertex Program Compilation Failed:";
		std::vector<std::string> errors = capture.errors();
		ASSERT_EQ(3u, errors.size()) << capture.text();
		EXPECT_EQ(header, errors[0]);
		EXPECT_NE(std::string::npos, capture.text().find(header + "\n0:" + std::to_string(r.line) + "(")) << capture.text();
	}
}

TEST_F(ShaderGLES2Test, VariantValuesAreSetByTheirType) {
	// Custom uniforms of every kind a material parameter may have.
	TestShaderGLES2 s;
	s.init();
	uint32_t id = s.create_custom_shader();
	Vector<StringName> uniforms;
	const char *names[] = { "_f", "_v2", "_v3", "_v4", "_m" };
	for (const char *n : names)
		uniforms.push_back(StringName(n));
	// Each uniform is used in the sum so that it stays active; one that was optimised away would
	// have no location to read back.
	s.set_custom_shader_code(id, "", "", "c += vec4(_f) + vec4(_v2, _v3.xy) + _v4 + _m[3];\n", "", "uniform float _f;\nuniform vec2 _v2;\nuniform vec3 _v3;\nuniform vec4 _v4;\nuniform mat4 _m;\n", uniforms, Vector<const char *>());
	s.set_custom_shader(id);
	ASSERT_TRUE(s.bind());
	const GLuint program = shader_gles2_current_program();

	Matrix32 m2;
	m2.elements[0] = Vector2(1, 2);
	m2.elements[1] = Vector2(3, 4);
	m2.elements[2] = Vector2(5, 6);
	Transform t;
	t.basis.elements[0] = Vector3(1, 2, 3);
	t.origin = Vector3(7, 8, 9);
	// Only the second row is replaced, so after transposing, 4, 5, 6 land in entries 1, 5 and 9,
	// with the identity around them and no translation.
	Matrix3 basis;
	basis.elements[1] = Vector3(4, 5, 6);
	struct Row {
		int index;
		Variant value;
		std::vector<float> expected;
	};
	// Order matters for index 0: 0.5 is its last value, and the end of the test expects to find it
	// untouched after the refused calls.
	const Row rows[] = {
		{ 0, Variant(true), { 1 } },
		{ 0, Variant(7), { 7 } },
		{ 0, Variant(0.5), { 0.5f } },
		{ 1, Variant(Vector2(1.5, -2)), { 1.5f, -2 } },
		{ 2, Variant(Vector3(1, 2, 3)), { 1, 2, 3 } },
		{ 3, Variant(Plane(Vector3(1, 2, 3), 4)), { 1, 2, 3, 4 } },
		{ 3, Variant(Color(0.25, 0.5, 0.75, 1)), { 0.25f, 0.5f, 0.75f, 1 } },
		{ 4, Variant(m2), { 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1 } },
		{ 4, Variant(t), { 1, 0, 0, 0, 2, 1, 0, 0, 3, 0, 1, 0, 7, 8, 9, 1 } },
		{ 4, Variant(basis), { 1, 4, 0, 0, 0, 5, 0, 0, 0, 6, 1, 0, 0, 0, 0, 1 } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(Variant::get_type_name(r.value.get_type()).utf8().get_data());
		s.set_custom_uniform(r.index, r.value);
		GLfloat f[16];
		glGetUniformfv(program, s.get_custom_uniform_location(r.index), f);
		// Only as many floats are compared as the row lists, as GL writes just the components of
		// the uniform and leaves the rest of the array unset. A row may list at most 16.
		EXPECT_EQ(r.expected, std::vector<float>(f, f + r.expected.size()));
	}
	EXPECT_EQ(GL_NO_ERROR, glGetError());

	// Values GL has no uniform for are refused, and nothing is set.
	OutputCapture capture;
	s.set_custom_uniform(0, Variant("text"));
	// There are five custom uniforms, so 5 is the first index out of range.
	s.set_custom_uniform(5, Variant(1.0));
	s.unbind();
	s.set_custom_uniform(0, Variant(1.0));
	EXPECT_EQ(-1, s.get_custom_uniform_location(0));
	std::vector<std::string> expected = {
		"Method/Function Failed.",
		"Index p_idx out of size (version->custom_uniform_locations.size()).",
		"Condition ' !version ' is true.",
		"Condition ' !version ' is true. returned: -1",
	};
	EXPECT_EQ(expected, capture.errors());
	GLfloat f = 0;
	// Asks GL for the location directly, because the wrapper answers -1 once nothing is bound.
	glGetUniformfv(program, glGetUniformLocation(program, "_f"), &f);
	EXPECT_EQ(0.5f, f);
}

TEST_F(ShaderGLES2Test, LinkFailuresAreReported) {
	// The fragment stage reads a varying the vertex stage never writes.
	TestShaderGLES2 s;
	s.init();
	uint32_t id = s.create_custom_shader();
	// Each stage compiles on its own, since declaring and reading a varying is valid there. The
	// mismatch shows only when the two are linked, so the link report is reached.
	s.set_custom_shader_code(id, "", "", "c += v_missing;\n", "", "varying vec4 v_missing;\n", Vector<StringName>(), Vector<const char *>());
	s.set_custom_shader(id);
	OutputCapture capture;
	EXPECT_FALSE(s.bind());
	std::vector<std::string> errors = capture.errors();
	ASSERT_EQ(3u, errors.size());
	EXPECT_EQ("TestShaderGLES2: Program LINK FAILED:", errors[0]);
	EXPECT_EQ("Method/Function Failed, returning: nullptr", errors[1]);
	EXPECT_NE(std::string::npos, capture.text().find("v_missing")) << capture.text();
}

TEST_F(ShaderGLES2Test, ProgramsWithoutMarkersTakeCustomCodeAfterTheirText) {
	TestShaderGLES2 s;
	s.vertex_source = "attribute vec4 vertex_attrib;\nvoid main() { gl_Position = vertex_attrib; }\n";
	s.fragment_source = "uniform vec4 u_color;\nvoid main() { gl_FragColor = u_color; }\n";
	s.init();
	ASSERT_TRUE(s.bind());
	uint32_t id = s.create_custom_shader();
	s.set_custom_shader_code(id, "", "float _vf() { return 1.0; }\n", "", "", "float _ff() { return 1.0; }\n", Vector<StringName>(), Vector<const char *>());
	s.set_custom_shader(id);
	// With no markers the whole text is piece 0 and the other pieces are empty, so the custom
	// globals follow the finished main().
	EXPECT_TRUE(s.bind());
	GLint length = 0;
	// The length GL reports includes the terminating zero, so the string is cut back to its real
	// text before the comparison.
	glGetShaderiv(s.get_bound_version()->frag_id, GL_SHADER_SOURCE_LENGTH, &length);
	std::string text(length, '\0');
	glGetShaderSource(s.get_bound_version()->frag_id, length, nullptr, &text[0]);
	text.resize(strlen(text.c_str()));
	// A line feed takes the place of each of the three fragment markers: one before the _ff line
	// and two at the end, where the fragment and light code are empty.
	EXPECT_EQ("#version 120\nuniform vec4 u_color;\nvoid main() { gl_FragColor = u_color; }\n\nfloat _ff() { return 1.0; }\n\n\n", text);
}

TEST_F(ShaderGLES2Test, ALostContextIsRecoveredByClearingTheCaches) {
	TestShaderGLES2 s;
	s.init();
	// Gives the key the value 2, which is not the default, so the check after recovery can tell a
	// kept key from a reset one.
	s.set_conditional(TestShaderGLES2::USE_TINT, true);
	ASSERT_TRUE(s.bind());
	uint32_t id = s.create_custom_shader();
	EXPECT_EQ(1u, id);
	s.unbind();
	GLTestContext::lose_context();
	std::string error;
	ASSERT_TRUE(GLTestContext::recreate_context(&error)) << error;
	// Has to come before the next bind: the cached program names belong to the lost context and
	// mean nothing in the new one.
	s.clear_caches();
	EXPECT_EQ(0, s.get_version_count());
	EXPECT_EQ(nullptr, s.get_bound_version());
	// The requested key is kept; the custom code records are gone.
	ASSERT_TRUE(s.bind());
	EXPECT_EQ(2ull, s.get_version_key().key);
	EXPECT_EQ(GL_TRUE, glIsProgram(s.get_bound_version()->id));
	EXPECT_GE(s.get_uniform(TestShaderGLES2::U_COLOR), 0);
	// The id is 1 again, the same as before the loss, so ids kept from the old context must not be
	// used afterwards.
	EXPECT_EQ(1u, s.create_custom_shader());
	EXPECT_EQ(GL_NO_ERROR, glGetError());
}

} // namespace
