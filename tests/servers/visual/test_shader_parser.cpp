/*************************************************************************/
/*  test_shader_parser.cpp                                               */
/*************************************************************************/
// The shading language's parser: tree shapes, uniforms, functions, the
// first error with its line, and the limits that keep hostile code from
// crashing the engine or reaching the GL as code it cannot compile.
#include "servers/visual/shader_language.h"

#include "shader_parser_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace shader_parser_test;

namespace {

// One source text and the dump its main block must give. The dump is compared as an exact string,
// so spacing and number format count: 6.0 has to appear as 6.
struct ShaderParserTreeCase {
	const char *code;
	SL::ShaderType type;
	// Prefix form: operator first, then operands, with nested parentheses showing the grouping. A
	// declaration appears as an assignment, so "float a;" reads (= a 0) and a declaration with an
	// initializer shows the initializer instead.
	const char *body;
};

// One source text that must fail, with the whole outcome expected of it. The message is matched in
// full, including the identifier or type names the parser puts into it, so rewording a message in
// the parser means changing its rows here.
struct ShaderParserErrorCase {
	const char *code;
	SL::ShaderType type;
	Error err;
	const char *message;
	int line;
};

// The shader type decides which built-ins exist and which may be written, so an expected result
// holds for the row's own type only. "COLOR = tex(TEXTURE, UV);" parses as SHP_CF, but as SHP_MF
// it stops at TEXTURE.
const SL::ShaderType SHP_MV = SL::SHADER_MATERIAL_VERTEX;
const SL::ShaderType SHP_MF = SL::SHADER_MATERIAL_FRAGMENT;
const SL::ShaderType SHP_ML = SL::SHADER_MATERIAL_LIGHT;
const SL::ShaderType SHP_CV = SL::SHADER_CANVAS_ITEM_VERTEX;
const SL::ShaderType SHP_CF = SL::SHADER_CANVAS_ITEM_FRAGMENT;
const SL::ShaderType SHP_CL = SL::SHADER_CANVAS_ITEM_LIGHT;
const SL::ShaderType SHP_PP = SL::SHADER_POST_PROCESS;

// Joins p_count copies of p_piece with nothing between them, so a piece has to bring its own
// spaces. A count of zero gives the empty string.
std::string shader_parser_repeat(const char *p_piece, int p_count) {
	std::string s;
	for (int i = 0; i < p_count; i++)
		s += p_piece;
	return s;
}

// Compiles each row and compares every part of the result. The checks are EXPECT, not ASSERT, so
// one wrong row does not hide the rows after it. Callers take p_count from sizeof on the array
// itself, which picks up added rows but would give a wrong count on a pointer.
void shader_parser_check_errors(const ShaderParserErrorCase *p_cases, size_t p_count) {
	for (size_t i = 0; i < p_count; i++) {
		const ShaderParserErrorCase &c = p_cases[i];
		// All rows share the source lines of the checks below, so the trace is what tells which
		// shader text failed.
		SCOPED_TRACE(c.code);
		// Made anew for each row and set up before the compile, so it covers that compile's output
		// alone. The text is not compared here; tests that care about it read the capture
		// themselves.
		varlo_test::OutputCapture capture;
		const CompileResult r = compile(c.code, c.type);
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.error, c.message);
		EXPECT_EQ(r.line, c.line);
		// These errors are located by line only; the column is expected to stay 0 even where the
		// mistake is in the middle of a line.
		EXPECT_EQ(r.column, 0);
		// A source with an error must never reach the callback, so a consumer is not handed a
		// partly built tree.
		EXPECT_FALSE(r.called);
	}
}

} // namespace

TEST(ShaderParser, TreeShapes) {
	// The first rows fix precedence and grouping: "a + b * c" must nest the product inside the
	// sum, and "a - b - a" must group as (a - b) - a. Variables declared without a value show
	// their defaults: zero or false, the identity for matrices, and alpha 1 for color, where a
	// plain vec4 gets 0.
	static const ShaderParserTreeCase cases[] = {
		{ "", SHP_MF, "{ }" },
		{ "float a; float b; float c; a = a + b * c;", SHP_MF, "{ (= a 0) (= b 0) (= c 0) (= a (+ a (* b c))) }" },
		{ "float a; float b; a = a - b - a;", SHP_MF, "{ (= a 0) (= b 0) (= a (- (- a b) a)) }" },
		{ "float a; float b; a = -a * b;", SHP_MF, "{ (= a 0) (= b 0) (= a (* (- a) b)) }" },
		{ "float a; float b; a = a * -b;", SHP_MF, "{ (= a 0) (= b 0) (= a (* a (- b))) }" },
		{ "bool p; bool q; p = !p && q;", SHP_MF, "{ (= p false) (= q false) (= p (&& (! p) q)) }" },
		{ "bool p; bool q; p = p || q && p == q;", SHP_MF, "{ (= p false) (= q false) (= p (|| p (&& q (== p q)))) }" },
		{ "float a, b;", SHP_MF, "{ (= a 0) (= b 0) }" },
		{ "vec4 a; mat3 m; color c;", SHP_MF, "{ (= a vec4(0,0,0,0)) (= m mat3:identity) (= c vec4(0,0,0,1)) }" },
		// Operations on constants become constants.
		{ "float a = 2.0 * 3.0;", SHP_MF, "{ (= a 6) }" },
		{ "float a = (1.0 + 2.0) * 3.0;", SHP_MF, "{ (= a 9) }" },
		{ "float a = - - 2.0;", SHP_MF, "{ (= a 2) }" },
		{ "bool b = 2.0 < 3.0;", SHP_MF, "{ (= b true) }" },
		{ "bool b = !(1.0 == 2.0);", SHP_MF, "{ (= b true) }" },
		{ "vec2 v = vec2(1.0, 2.0);", SHP_MF, "{ (= v vec2(1,2)) }" },
		{ "vec3 v = vec3(2.0);", SHP_MF, "{ (= v vec3(2,2,2)) }" },
		{ "vec4 v = vec4(1.0);", SHP_MF, "{ (= v vec4(1,1,1,1)) }" },
		{ "vec4 v = vec4(vec2(1.0, 2.0), 3.0, 4.0);", SHP_MF, "{ (= v vec4(1,2,3,4)) }" },
		{ "color v = color(0.5, vec3(1.0, 2.0, 3.0));", SHP_MF, "{ (= v vec4(0.5,1,2,3)) }" },
		{ "bool b = bool(true);", SHP_MF, "{ (= b true) }" },
		// Value arithmetic without an answer, and matrices, stay operations.
		{ "vec4 v = vec4(1.0) * 0.5;", SHP_MF, "{ (= v (* vec4(1,1,1,1) 0.5)) }" },
		{ "vec2 v = 2.0 / vec2(1.0, 2.0);", SHP_MF, "{ (= v (/ 2 vec2(1,2))) }" },
		{ "mat2 m = mat2(vec2(1.0, 0.0), vec2(0.0, 1.0));", SHP_MF, "{ (= m (() mat2 vec2(1,0) vec2(0,1))) }" },
		// Calls are never computed; constructors of non-constants stay.
		{ "float a = sin(0.5);", SHP_MF, "{ (= a (call sin 0.5)) }" },
		{ "vec2 p; vec3 v = vec3(p, 1.0);", SHP_MF, "{ (= p vec2(0,0)) (= v (() vec3 p 1)) }" },
		// Members and swizzles.
		{ "vec3 v; vec2 w = v.zy; v.x += 1.0;", SHP_MF, "{ (= v vec3(0,0,0)) (= w v.zy) (+= v.x 1) }" },
		{ "vec3 v; vec2 w = normalize(v).xy;", SHP_MF, "{ (= v vec3(0,0,0)) (= w (call normalize v).xy) }" },
		{ "mat3 m; vec3 r = m.y;", SHP_MF, "{ (= m mat3:identity) (= r m.y) }" },
		// if, with braced, single and empty branches.
		{ "bool k; float a; if (k) { a = 1.0; } else { a = 2.0; }", SHP_MF, "{ (= k false) (= a 0) (if k { (= a 1) } { (= a 2) }) }" },
		{ "bool k; float a; if (k) a = 1.0; else a = 2.0;", SHP_MF, "{ (= k false) (= a 0) (if k (= a 1) (= a 2)) }" },
		{ "bool k; if (k) ;", SHP_MF, "{ (= k false) (if k { }) }" },
		{ "bool k; if (k) ; else ;", SHP_MF, "{ (= k false) (if k { } { }) }" },
		{ "bool k; float a; { float b = a; }", SHP_MF, "{ (= k false) (= a 0) { (= b a) } }" },
		// Built-ins of the shader type.
		{ "COLOR = tex(TEXTURE, UV);", SHP_CF, "{ (= COLOR (call tex TEXTURE UV)) }" },
		{ "VERTEX = SRC_VERTEX * 2.0; UV = UV * 0.5;", SHP_MV, "{ (= VERTEX (* SRC_VERTEX 2)) (= UV (* UV 0.5)) }" },
		{ "OUT_COLOR = IN_COLOR * TIME;", SHP_PP, "{ (= OUT_COLOR (* IN_COLOR TIME)) }" },
		{ "LIGHT = LIGHT_DIFFUSE * DIFFUSE;", SHP_ML, "{ (= LIGHT (* LIGHT_DIFFUSE DIFFUSE)) }" },
	};
	for (const ShaderParserTreeCase &c : cases) {
		SCOPED_TRACE(c.code);
		const CompileResult r = compile(c.code, c.type);
		// ASSERT ends the whole test here, since there is no tree worth comparing once the compile
		// has failed. The streamed error text names the reason.
		ASSERT_EQ(r.err, OK) << r.error;
		// This holds for the empty source too: it is a valid program, and the callback still runs
		// with an empty body.
		EXPECT_TRUE(r.called);
		EXPECT_EQ(r.body, c.body);
	}
}

// Checks the type the parser gives the last statement's expression. An assignment has type void,
// not the type of its target, which is why "a = b = c" is refused in ExpressionErrors. A vector
// times a matrix keeps the vector's type, and a swizzle's type follows its number of letters:
// v.zyx is a vec3, v.x a float.
TEST(ShaderParser, ExpressionTypes) {
	static const struct {
		const char *code;
		SL::DataType type;
	} cases[] = {
		{ "vec3 v; clamp(v, 0.0, 1.0);", SL::TYPE_VEC3 },
		{ "vec2 v; step(0.5, v);", SL::TYPE_VEC2 },
		{ "vec2 p; vec2 q; p == q;", SL::TYPE_BOOL },
		{ "vec2 v; mat3 m; v * m;", SL::TYPE_VEC2 },
		{ "vec3 v; dot(v, v);", SL::TYPE_FLOAT },
		{ "vec3 v; v.zyx;", SL::TYPE_VEC3 },
		{ "vec4 v; v.x;", SL::TYPE_FLOAT },
		{ "mat4 m; m.w;", SL::TYPE_VEC4 },
		{ "float f; f = 1.0;", SL::TYPE_VOID },
		{ "uniform cubemap c; texcube(c, vec3(1.0));", SL::TYPE_VEC4 },
		{ "texscreen(vec2(0.5));", SL::TYPE_VEC3 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.code);
		const CompileResult r = compile(c.code);
		ASSERT_EQ(r.err, OK) << r.error;
		// Only the final statement counts, so the declarations in front of it merely supply
		// operands and may have other types.
		EXPECT_EQ(r.last_type, c.type);
	}
}

// Covers uniforms with and without an initializer in one program, so their order can be checked as
// well. "1.0 + 2.0" is accepted as a default because it is folded to 3 while parsing; an
// initializer that is no constant, such as TIME, is an error in StatementErrors.
TEST(ShaderParser, UniformsKeepOrderTypeAndDefault) {
	const CompileResult r = compile(
			"uniform float a;\n"
			"uniform vec2 b = vec2(1.0, 2.0);\n"
			"uniform color c = vec4(1.0, 0.0, 0.0, 1.0);\n"
			"uniform color d;\n"
			"uniform float e = 1.0 + 2.0;\n"
			"uniform mat4 m;\n"
			"uniform texture t;\n"
			"uniform vec4 p;\n"
			"uniform bool k = true;\n");
	ASSERT_EQ(r.err, OK) << r.error;
	// A color uniform has the data type vec4 but keeps a color as its default value, even when
	// initialized from a vec4. This is how c and d differ from p: without an initializer d gets
	// color(0,0,0,1) while p gets vec4(0,0,0,0).
	EXPECT_EQ(r.uniforms, "a:float=0 b:vec2=vec2(1,2) c:vec4=color(1,0,0,1) d:vec4=color(0,0,0,1) e:float=3 "
						  "m:mat4=mat4:identity t:texture=rid p:vec4=vec4(0,0,0,0) k:bool=true");
	// A uniform declaration leaves no statement.
	EXPECT_EQ(r.body, "{ }");
}

// Functions are listed apart from the main body, in the order of their declaration, and that order
// matters because a call finds only functions declared before it. The comma between arguments is
// optional: pair lists its two without one and both appear in the dump.
TEST(ShaderParser, FunctionsInDeclarationOrder) {
	const CompileResult r = compile(
			"float twice(float x) { return x * 2.0; }\n"
			"float other(float y) { return y; }\n"
			"void nothing() { return; }\n"
			"vec2 pair(float a float b) { return vec2(a, b); }\n"
			"float a = twice(1.0);\n");
	ASSERT_EQ(r.err, OK) << r.error;
	EXPECT_EQ(r.functions, "float twice(float x){ (return (* x 2)) } float other(float y){ (return y) } "
						   "void nothing(){ (return) } vec2 pair(float a,float b){ (return (() vec2 a b)) }");
	// Only the main code is in the body. The call stays a call although its argument is constant,
	// and the four functions leave no statement behind.
	EXPECT_EQ(r.body, "{ (= a (call twice 1)) }");
}

TEST(ShaderParser, CallbackResultReturnedAsIs) {
	// The outputs start with values that compile would not produce here, so the checks after the
	// call prove that it resets them rather than leaving them alone.
	String error = "stale";
	int line = 7, column = 7;
	bool called = false;
	// The lambda captures nothing, which lets it convert to a plain function pointer. What it has
	// to tell the test therefore goes through the user data pointer, here the address of called.
	const Error err = SL::compile(
			"float a;", SL::SHADER_MATERIAL_FRAGMENT, [](void *p_ud, SL::ProgramNode *) -> Error {
				*static_cast<bool *>(p_ud) = true;
				return ERR_INVALID_DATA;
			},
			&called, &error, &line, &column);
	// The callback's own error comes back unchanged and without message or line, since the parse
	// itself succeeded. A caller must judge by the returned code, not by whether the error text is
	// empty.
	EXPECT_EQ(err, ERR_INVALID_DATA);
	EXPECT_TRUE(called);
	EXPECT_TRUE(error.empty());
	EXPECT_EQ(line, 0);
	EXPECT_EQ(column, 0);

	// No callback: the parse alone.
	EXPECT_EQ(SL::compile("float a;", SL::SHADER_MATERIAL_FRAGMENT, nullptr, nullptr, &error, &line, &column), OK);
}

// A character the tokenizer does not know, here a single "&", gives ERR_COMPILATION_FAILED instead
// of the parser's ERR_PARSE_ERROR, and also prints a notice. The capture has to exist before the
// compile to see that notice.
TEST(ShaderParser, TokenizerErrorIsReportedAndPrinted) {
	varlo_test::OutputCapture capture;
	const CompileResult r = compile("float a;\nfloat b = 1.0 & 2.0;");
	EXPECT_EQ(r.err, ERR_COMPILATION_FAILED);
	EXPECT_EQ(r.error, "Unknown character");
	// The bad character follows one line break, so its line counted from 0 is 1.
	EXPECT_EQ(r.line, 1);
	EXPECT_FALSE(r.called);
	EXPECT_EQ(capture.text(), "tokenizer error!\n");
}

TEST(ShaderParser, StatementErrors) {
	static const ShaderParserErrorCase cases[] = {
		{ "float a = 1.0;\nfloat a;", SHP_MF, ERR_PARSE_ERROR, "Duplicate Identifier (existing variable/function): a", 1 },
		{ "float sin;", SHP_MF, ERR_PARSE_ERROR, "Duplicate Identifier (existing variable/function): sin", 0 },
		{ "float TIME;", SHP_MF, ERR_PARSE_ERROR, "Duplicate Identifier (existing variable/function): TIME", 0 },
		{ "float a; { float a; }", SHP_MF, ERR_PARSE_ERROR, "Duplicate Identifier (existing variable/function): a", 0 },
		{ "float f(float x) { return x; }\nvoid f() { }", SHP_MF, ERR_PARSE_ERROR, "Duplicate Identifier (existing variable/builtin/function): f", 1 },
		{ "\n}", SHP_MF, ERR_PARSE_ERROR, "Unexpected '}'", 1 },
		{ "void f() {\n", SHP_MF, ERR_PARSE_ERROR, "Unexpected End of File", 0 },
		{ "void f() {\nuniform float u; }", SHP_MF, ERR_PARSE_ERROR, "Uniform only allowed in main program body.", 1 },
		{ "{ uniform float u; }", SHP_MF, ERR_PARSE_ERROR, "Uniform only allowed in main program body.", 0 },
		{ "texture t;", SHP_MF, ERR_PARSE_ERROR, "Cannot Declare a Non-Uniform Texture", 0 },
		{ "cubemap c;", SHP_MF, ERR_PARSE_ERROR, "Cannot Declare a Non-Uniform Cubemap", 0 },
		{ "void v;", SHP_MF, ERR_PARSE_ERROR, "Cannot Declare a 'void' Variable", 0 },
		{ "uniform foo;", SHP_MF, ERR_PARSE_ERROR, "Cannot Declare a 'void' Variable", 0 },
		{ "float a b;", SHP_MF, ERR_PARSE_ERROR, "Expected ';'", 0 },
		{ "float 1.0;", SHP_MF, ERR_PARSE_ERROR, "Identifier Expected", 0 },
		{ "\nreturn 1.0;", SHP_MF, ERR_PARSE_ERROR, "'return' must be inside a function", 1 },
		{ "void f() { return 1.0; }", SHP_MF, ERR_PARSE_ERROR, "Expected ';'", 0 },
		{ "float f() { return true; }", SHP_MF, ERR_PARSE_ERROR, "Invalid type for 'return' expression", 0 },
		{ "float f(float x) {\nif (x > 0.0) { return 1.0; }\n}\nfloat y;", SHP_MF, ERR_PARSE_ERROR, "Function must return a value (use the main block)", 3 },
		{ "void g(float x,) { }", SHP_MF, ERR_PARSE_ERROR, "Expected Identifier or ')' following ','", 0 },
		{ "void g(float x, float x) { }", SHP_MF, ERR_DUPLICATE_SYMBOL, "Duplicate Argument Identifier: x", 0 },
		{ "void g(float g) { }", SHP_MF, ERR_DUPLICATE_SYMBOL, "Duplicate Argument Identifier: g", 0 },
		{ "void g(float UV) { }", SHP_MF, ERR_DUPLICATE_SYMBOL, "Duplicate Argument Identifier: UV", 0 },
		{ "void g(void x) { }", SHP_MF, ERR_PARSE_ERROR, "Invalid Argument Type", 0 },
		{ "void g(float) { }", SHP_MF, ERR_PARSE_ERROR, "Expected Argument Identifier", 0 },
		{ "void g() ;", SHP_MF, ERR_PARSE_ERROR, "Expected '{'", 0 },
		{ "void f() { void g() { } }", SHP_MF, ERR_PARSE_ERROR, "Misplaced function", 0 },
		{ "if true) { }", SHP_MF, ERR_PARSE_ERROR, "Expected '(' after 'if'", 0 },
		{ "if (1.0) { }", SHP_MF, ERR_PARSE_ERROR, "Expression for 'if' is not boolean", 0 },
		{ "bool k;\nif (k { }", SHP_MF, ERR_PARSE_ERROR, "Expected ')' after expression", 1 },
		{ "float a;\na = 1.0", SHP_MF, ERR_PARSE_ERROR, "Expected ';'", 0 },
		{ "uniform float f = TIME;", SHP_MF, ERR_PARSE_ERROR, "Uniform can only be initialized to a constant.", 0 },
		{ "float a = vec2(1.0, 2.0);", SHP_MF, ERR_PARSE_ERROR, "Invalid initializer for variable: a", 0 },
		// Calls resolve to earlier functions only, never to the caller.
		{ "float f(float x) { return f(x); }", SHP_MF, ERR_PARSE_ERROR, "Invalid arguments to function/constructor: f", 0 },
		{ "float a = g(1.0);\nfloat g(float x) { return x; }", SHP_MF, ERR_PARSE_ERROR, "Unknown identifier in expression: g", 0 },
		{ "float g(float x) { return x; }\nfloat a = g(vec2(1.0));", SHP_MF, ERR_PARSE_ERROR, "Invalid arguments to function/constructor: g", 1 },
		// Code of a function sees no variable of the main code.
		{ "float m;\nfloat f() { return m; }", SHP_MF, ERR_PARSE_ERROR, "Unexisting identifier in expression: m", 1 },
	};
	shader_parser_check_errors(cases, sizeof(cases) / sizeof(cases[0]));
}

// Several rows are near twins of accepted code. step(0.5, v) is fine but step(v, 0.5) is not, and
// clamp takes a vector with two floats but not with a vector and a float. "a = b = c" groups from
// the left, so the second assignment sees void on its left side. Only one member access may follow
// an expression, so "v.xy.x" stops at the second dot. A function name without parentheses is
// looked up as a variable and not found.
TEST(ShaderParser, ExpressionErrors) {
	static const ShaderParserErrorCase cases[] = {
		{ "float a = 1.0 + true;", SHP_MF, ERR_PARSE_ERROR, "Invalid arguments to operator +: float and bool", 0 },
		{ "bool b = -true;", SHP_MF, ERR_PARSE_ERROR, "Invalid argument to unary operator -: bool", 0 },
		{ "float a; float b; float c; a = b = c;", SHP_MF, ERR_PARSE_ERROR, "Invalid arguments to operator =: void and float", 0 },
		{ "vec3 a; vec2 b; bool r = a == b;", SHP_MF, ERR_PARSE_ERROR, "Invalid arguments to operator ==: vec3 and vec2", 0 },
		{ "mat3 a; mat3 b; bool r = a == b;", SHP_MF, ERR_PARSE_ERROR, "Invalid arguments to operator ==: mat3 and mat3", 0 },
		{ "vec3 v; float f = v.w;", SHP_MF, ERR_PARSE_ERROR, "Invalid member for expression: .w", 0 },
		{ "vec2 v; vec3 f = v.xyz;", SHP_MF, ERR_PARSE_ERROR, "Invalid member for expression: .xyz", 0 },
		{ "float f; float g = f.x;", SHP_MF, ERR_PARSE_ERROR, "Invalid member for expression: .x", 0 },
		{ "mat3 m; vec3 r = m.xy;", SHP_MF, ERR_PARSE_ERROR, "Invalid member for expression: .xy", 0 },
		{ "vec3 v; v.xy.x;", SHP_MF, ERR_PARSE_ERROR, "Expected ';'", 0 },
		{ "vec3 v; v.;", SHP_MF, ERR_PARSE_ERROR, "Expected identifier as member", 0 },
		{ "vec2 v = vec2(1.0, );", SHP_MF, ERR_PARSE_ERROR, "Expression expected", 0 },
		{ "vec2 v = vec2(1.0 2.0);", SHP_MF, ERR_PARSE_ERROR, "Expected ',' or ')'", 0 },
		{ "float a = (1.0;", SHP_MF, ERR_PARSE_ERROR, "Expected ')' in expression", 0 },
		{ "float a = foo(1.0);", SHP_MF, ERR_PARSE_ERROR, "Unknown identifier in expression: foo", 0 },
		{ "float a;\n\na = q + 1.0;", SHP_MF, ERR_PARSE_ERROR, "Unexisting identifier in expression: q", 2 },
		{ "float a = void;", SHP_MF, ERR_PARSE_ERROR, "Void value not allowed in Expression", 0 },
		{ "vec3 v; vec3 w; vec3 r = clamp(v, w, 1.0);", SHP_MF, ERR_PARSE_ERROR, "Invalid arguments to function/constructor: clamp", 0 },
		{ "vec2 v; vec2 r = step(v, 0.5);", SHP_MF, ERR_PARSE_ERROR, "Invalid arguments to function/constructor: step", 0 },
		{ "vec4 c = tex(TEXTURE, vec3(1.0));", SHP_CF, ERR_PARSE_ERROR, "Invalid arguments to function/constructor: tex", 0 },
		{ "vec2 v = vec2(1.0, 2.0, 3.0);", SHP_MF, ERR_PARSE_ERROR, "Invalid arguments to function/constructor: vec2", 0 },
		{ "float a = sin(1.0, 2.0, 3.0, 4.0, 5.0);", SHP_MF, ERR_PARSE_ERROR, "Invalid arguments to function/constructor: sin", 0 },
		// Built-ins exist only in their shader types.
		{ "COLOR = tex(TEXTURE, UV);", SHP_MF, ERR_PARSE_ERROR, "Unexisting identifier in expression: TEXTURE", 0 },
		{ "DIFFUSE = vec3(1.0);", SHP_MV, ERR_PARSE_ERROR, "Unexisting identifier in expression: DIFFUSE", 0 },
		{ "VERTEX = WORLD_VERTEX;", SHP_CF, ERR_PARSE_ERROR, "Unexisting identifier in expression: VERTEX", 0 },
		{ "COLOR = vec4(1.0);", SHP_PP, ERR_PARSE_ERROR, "Unexisting identifier in expression: COLOR", 0 },
		{ "float f = sin;", SHP_MF, ERR_PARSE_ERROR, "Unexisting identifier in expression: sin", 0 },
	};
	shader_parser_check_errors(cases, sizeof(cases) / sizeof(cases[0]));
}

// Names the shader type lists but no GL program of it can have are refused
// at their line, not left for the GLSL writer to drop without one.
TEST(ShaderParser, NamesWithoutGLProgramAreRefusedAtTheirLine) {
	// The refusal of a function depends on its name and the shader type, not on its arguments:
	// texpos(1.0) and texpos(IN_COLOR) must give the availability message too, not the one about
	// invalid arguments. texpos is refused in every type, texscreen in the two vertex types, and
	// POSITION in fragment and light code.
	static const ShaderParserErrorCase cases[] = {
		{ "float g;\ng = POSITION.x;", SHP_MF, ERR_PARSE_ERROR, "Built-in not available in fragment or light code: POSITION", 1 },
		{ "\n\nPOSITION = vec4(1.0);", SHP_MF, ERR_PARSE_ERROR, "Built-in not available in fragment or light code: POSITION", 2 },
		{ "COLOR = POSITION;", SHP_CF, ERR_PARSE_ERROR, "Built-in not available in fragment or light code: POSITION", 0 },
		{ "float x;\nLIGHT = POSITION * x;", SHP_CL, ERR_PARSE_ERROR, "Built-in not available in fragment or light code: POSITION", 1 },
		{ "DIFFUSE = texpos(VERTEX);", SHP_MF, ERR_PARSE_ERROR, "Function not available in any shader type: texpos", 0 },
		{ "\nVERTEX = texpos(VERTEX);", SHP_MV, ERR_PARSE_ERROR, "Function not available in any shader type: texpos", 1 },
		{ "LIGHT = texpos(vec3(1.0));", SHP_ML, ERR_PARSE_ERROR, "Function not available in any shader type: texpos", 0 },
		{ "vec3 p;\n\n\nCOLOR.rgb = texpos(p);", SHP_CF, ERR_PARSE_ERROR, "Function not available in any shader type: texpos", 3 },
		{ "vec3 p = texpos(vec3(1.0));", SHP_CV, ERR_PARSE_ERROR, "Function not available in any shader type: texpos", 0 },
		{ "vec3 p = texpos(IN_COLOR);", SHP_PP, ERR_PARSE_ERROR, "Function not available in any shader type: texpos", 0 },
		{ "vec3 p = texpos(1.0);", SHP_MF, ERR_PARSE_ERROR, "Function not available in any shader type: texpos", 0 },
		{ "float f;\nVERTEX = texscreen(UV);", SHP_MV, ERR_PARSE_ERROR, "Function not available in vertex code: texscreen", 1 },
		{ "COLOR.rgb = texscreen(UV);", SHP_CV, ERR_PARSE_ERROR, "Function not available in vertex code: texscreen", 0 },
	};
	shader_parser_check_errors(cases, sizeof(cases) / sizeof(cases[0]));

	// Where a GL program has them, the same names still parse.
	static const struct {
		const char *code;
		SL::ShaderType type;
	} accepted[] = {
		{ "DIFFUSE = texscreen(UV);", SHP_MF },
		{ "LIGHT = texscreen(vec2(0.5));", SHP_ML },
		{ "COLOR.rgb = texscreen(SCREEN_UV);", SHP_CF },
		{ "LIGHT.rgb = texscreen(UV);", SHP_CL },
		{ "vec3 c = texscreen(IN_POSITION.xy);", SHP_PP },
	};
	for (const auto &c : accepted) {
		SCOPED_TRACE(c.code);
		const CompileResult r = compile(c.code, c.type);
		EXPECT_EQ(r.err, OK) << r.error;
		EXPECT_TRUE(r.called);
	}
}

TEST(ShaderParser, MisplacedTokenPrintsDiagnostics) {
	// An if takes a single else, so the second else in the first row begins a new statement, where
	// an expression is expected. The same happens to a closing parenthesis with nothing open.
	static const struct {
		const char *code;
		const char *name;
	} cases[] = {
		{ "bool k; if (k) { } else { } else;", "CF_ELSE" },
		{ ") ;", "PARENTHESIS_CLOSE" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.code);
		varlo_test::OutputCapture capture;
		const CompileResult r = compile(c.code);
		EXPECT_EQ(r.err, ERR_PARSE_ERROR);
		// The token's name appears twice: in the returned message and in the printed text checked
		// next. A renamed token changes both.
		EXPECT_EQ(r.error, std::string("Error parsing expression, misplaced: ") + c.name);
		EXPECT_EQ(capture.text(), std::string("found bug?\nmisplaced token: ") + c.name + "\n");
	}
}

// These inputs end in ERR_BUG with an empty message: "!" standing between two operands, and the
// type names texture and cubemap called like constructors. Code that shows errors to a user cannot
// take an empty message to mean success.
TEST(ShaderParser, InternalFailuresLeaveNoMessage) {
	static const char *const cases[] = {
		"bool p; bool q; p ! q;",
		"float a = texture(1.0);",
		"float a = cubemap(1.0);",
	};
	for (const char *code : cases) {
		SCOPED_TRACE(code);
		varlo_test::OutputCapture capture;
		const CompileResult r = compile(code);
		EXPECT_EQ(r.err, ERR_BUG);
		EXPECT_EQ(r.error, "");
		// The failure must still leave a trace in the output, reported exactly once per compile.
		EXPECT_EQ(capture.errors().size(), 1u);
	}
}

// Input nested without bound used to recurse once per level in the parser
// and in the translator's walk: a long enough shader overflowed the stack.
// Nesting is bounded now, and the bound leaves real code alone.
TEST(ShaderParser, NestingIsBounded) {
	// One message serves every kind of nesting, so all rows below share it.
	const std::string nesting_error = "Code nested too deeply (blocks, statements, parentheses or operators)";
	static const struct {
		// The source is head, open repeated n times, middle, close repeated n times, then tail.
		// With n = 2 the row with " + (2.0" becomes "float a = 1.0 + (2.0 + (2.0));". An empty
		// close fits prefix forms such as "-" or "if (k) ", which have nothing to shut.
		const char *head;
		const char *open;
		const char *middle;
		const char *close;
		const char *tail;
		// A depth that must still parse, not the limit itself. The limit may lie anywhere between
		// this number and the 100000 levels tried below, so it can be tuned without touching the
		// rows as long as these depths pass.
		int accepted;
	} cases[] = {
		{ "float a = ", "(", "1.0", ")", ";", 100 },
		{ "float a = ", "sin(", "1.0", ")", ";", 100 },
		{ "", "{", "", "}", "", 60 },
		{ "bool k; ", "if (k) ", ";", "", "", 100 },
		{ "float a = 1.0", " + (2.0", "", ")", ";", 60 },
		{ "float a = ", "-", "1.0", "", ";", 100 },
		{ "bool k; bool a = ", "!", "k", "", ";", 100 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.open) + c.middle + c.close);
		std::string fine = c.head + shader_parser_repeat(c.open, c.accepted) + c.middle + shader_parser_repeat(c.close, c.accepted) + c.tail;
		const CompileResult ok = compile(fine.c_str());
		EXPECT_EQ(ok.err, OK) << ok.error;

		// Deep enough that recursing once per level would be likely to exhaust the stack and end
		// the test process instead of failing a check. The bound therefore has to act while
		// parsing goes down, before the nesting is complete.
		std::string deep = c.head + shader_parser_repeat(c.open, 100000) + c.middle + shader_parser_repeat(c.close, 100000) + c.tail;
		const CompileResult r = compile(deep.c_str());
		EXPECT_EQ(r.err, ERR_PARSE_ERROR);
		EXPECT_EQ(r.error, nesting_error);
	}
}

// A flat chain of binary operators, as shader graphs write long sums, is no
// nesting however long: it used to count as such (a sum of 129 terms was
// "nested too deeply", and more than 1,024 operands "too long"). It parses,
// grouped from the left, without recursing per operand.
TEST(ShaderParser, FlatChainsOfAnyLengthAreAccepted) {
	static const struct {
		const char *head;
		const char *link; // repeated, then the tail ends the chain
		// The number of chain operators, one less than the number of operands: 128 links make a
		// sum of 129 terms, and 99999 make 100000.
		int links;
		const char *tail;
		// Includes the opening parenthesis and the space, so it matches only the start of such an
		// operation in the dump. Where a link holds two operators, as in "b * b - ", this is the
		// looser one that forms the chain; the products are its operands.
		const char *op; // as the tree dump names the chain's operator
	} cases[] = {
		{ "float b; float a = ", "b + ", 128, "b;", "(+ " },
		{ "float b; float a = ", "b + ", 99999, "b;", "(+ " },
		{ "float b; float a = ", "b * b - ", 50000, "b;", "(- " },
		{ "float b; bool a = ", "b < b && ", 50000, "b < b;", "(&& " },
		{ "vec3 b; mat4 m; vec3 a = ", "m * b + ", 50000, "b;", "(+ " },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.link) + "x " + std::to_string(c.links));
		const std::string code = c.head + shader_parser_repeat(c.link, c.links) + c.tail;
		const CompileResult r = compile(code.c_str());
		ASSERT_EQ(r.err, OK) << r.error;
		// The initializer: one chain operator per link, all on the left.
		const std::string chain = std::string("(= a ") + shader_parser_repeat(c.op, c.links);
		// The declaration of b is dumped as (= b 0), so the first match is the initializer of a.
		const size_t at = r.body.find("(= a ");
		// Must stop the test when nothing is found, because compare throws when given npos as its
		// start.
		ASSERT_NE(at, std::string::npos);
		// Operators that follow each other with no operand between them prove left grouping. Three
		// links of "b + " must begin (= a (+ (+ (+ b, while grouping from the right would give (+
		// b (+ b and fail.
		EXPECT_EQ(r.body.compare(at, chain.size(), chain), 0);
		// No chain operator may come after the leading run, so none sits in a right operand and
		// their number is exactly the number of links.
		EXPECT_EQ(r.body.find(c.op, at + chain.size()), std::string::npos);
	}
	// The smallest case in full: products first, then the sums from the left.
	const CompileResult r = compile("float b; float c; float a = b + c * b - c;");
	ASSERT_EQ(r.err, OK) << r.error;
	EXPECT_EQ(r.body, "{ (= b 0) (= c 0) (= a (- (+ b (* c b)) c)) }");
}

// An if branch that is a lone ";" used to be stored as a null entry, which
// the translator dereferenced. It is an empty block now.
TEST(ShaderParser, EmptyIfBranchIsEmptyBlock) {
	// Carries the findings out of the callback as a number and a flag; no pointer into the tree is
	// kept. slots starts at 0, so a callback that never ran fails the check on it even though
	// all_blocks starts as true.
	struct Seen {
		int slots = 0;
		bool all_blocks = true;
	} seen;
	String error;
	int line = 0, column = 0;
	const Error err = SL::compile(
			"bool k; if (k) ; else ;", SL::SHADER_MATERIAL_FRAGMENT, [](void *p_ud, SL::ProgramNode *p_program) -> Error {
				Seen *s = static_cast<Seen *>(p_ud);
				// The if is the last of the two statements, after the declaration of k. The cast
				// relies on that, so code added to this source has to go in front of the if.
				SL::ControlFlowNode *cf = static_cast<SL::ControlFlowNode *>(p_program->body->statements.back()->get());
				s->slots = cf->statements.size();
				// Slot 0 holds the condition, which is an expression and not a block, so the check
				// starts with the branches in slots 1 and 2.
				for (int i = 1; i < cf->statements.size(); i++) {
					SL::Node *n = cf->statements[i];
					// The order of the tests matters: null is ruled out before the node is read,
					// and the type is confirmed before the cast to BlockNode. The parent link has
					// to lead back to the if, as for a branch written with braces.
					if (!n || n->type != SL::Node::TYPE_BLOCK || n->parent != cf || static_cast<SL::BlockNode *>(n)->statements.size() != 0)
						s->all_blocks = false;
				}
				return OK;
			},
			&seen, &error, &line, &column);
	ASSERT_EQ(err, OK) << str(error);
	// Condition, then branch and else branch. The exact count also makes sure the loop had two
	// branches to look at.
	EXPECT_EQ(seen.slots, 3);
	EXPECT_TRUE(seen.all_blocks);
}

// A uniform's initializer used to be taken whatever its type, so a vec2
// default reached a float uniform. It is checked as an assignment is.
TEST(ShaderParser, UniformInitializerMustMatchType) {
	static const ShaderParserErrorCase refused[] = {
		{ "uniform float f = vec2(1.0, 2.0);", SHP_MF, ERR_PARSE_ERROR, "Invalid initializer for variable: f", 0 },
		{ "uniform vec3 v =\n1.0;", SHP_MF, ERR_PARSE_ERROR, "Invalid initializer for variable: v", 1 },
		{ "uniform bool b = 1.0;", SHP_MF, ERR_PARSE_ERROR, "Invalid initializer for variable: b", 0 },
		{ "uniform color c = vec3(1.0);", SHP_MF, ERR_PARSE_ERROR, "Invalid initializer for variable: c", 0 },
	};
	shader_parser_check_errors(refused, sizeof(refused) / sizeof(refused[0]));

	// vec4 and color count as the same type, so the first default is accepted and stored as a
	// color. vec2(3.0) is spread over both components before it is stored.
	const CompileResult ok = compile("uniform color c = vec4(1.0); uniform vec2 v = vec2(3.0);");
	ASSERT_EQ(ok.err, OK) << ok.error;
	EXPECT_EQ(ok.uniforms, "c:vec4=color(1,1,1,1) v:vec2=vec2(3,3)");
}

// Names the GL programs hold read-only (uniforms, varyings read by fragment
// code, GL inputs) used to be accepted as assignment targets, and the GL
// then refused the whole program. The parser refuses them with a line.
TEST(ShaderParser, ReadOnlyTargetsRefused) {
	// Whether a name is read-only depends on the shader type: VAR1 and UV are refused here in
	// fragment code but accepted below in vertex code. Writing one member or using a compound
	// operator counts as an assignment to the whole name. The rule also holds inside functions,
	// which can see uniforms. In the last row x and r name the same component, so ".xr" is a
	// repetition like ".xx".
	static const ShaderParserErrorCase refused[] = {
		{ "VAR1 = vec4(1.0);", SHP_MF, ERR_PARSE_ERROR, "Assignment to read-only variable: VAR1", 0 },
		{ "\nVAR2.x = 1.0;", SHP_MF, ERR_PARSE_ERROR, "Assignment to read-only variable: VAR2", 1 },
		{ "TIME = 1.0;", SHP_MF, ERR_PARSE_ERROR, "Assignment to read-only variable: TIME", 0 },
		{ "POINT_COORD = vec2(1.0);", SHP_MF, ERR_PARSE_ERROR, "Assignment to read-only variable: POINT_COORD", 0 },
		{ "INV_CAMERA_MATRIX *= INV_CAMERA_MATRIX;", SHP_MF, ERR_PARSE_ERROR, "Assignment to read-only variable: INV_CAMERA_MATRIX", 0 },
		{ "uniform float u; u = 1.0;", SHP_MF, ERR_PARSE_ERROR, "Assignment to read-only variable: u", 0 },
		{ "uniform vec3 u; void f() { u.x += 1.0; }", SHP_MF, ERR_PARSE_ERROR, "Assignment to read-only variable: u", 0 },
		{ "WORLD_MATRIX = WORLD_MATRIX;", SHP_MV, ERR_PARSE_ERROR, "Assignment to read-only variable: WORLD_MATRIX", 0 },
		{ "INSTANCE_ID = 1.0;", SHP_MV, ERR_PARSE_ERROR, "Assignment to read-only variable: INSTANCE_ID", 0 },
		{ "BONES = vec4(0.0);", SHP_MV, ERR_PARSE_ERROR, "Assignment to read-only variable: BONES", 0 },
		{ "LIGHT_DIFFUSE = vec3(1.0);", SHP_ML, ERR_PARSE_ERROR, "Assignment to read-only variable: LIGHT_DIFFUSE", 0 },
		{ "EXTRA_MATRIX = WORLD_MATRIX;", SHP_CV, ERR_PARSE_ERROR, "Assignment to read-only variable: EXTRA_MATRIX", 0 },
		{ "UV = vec2(1.0);", SHP_CF, ERR_PARSE_ERROR, "Assignment to read-only variable: UV", 0 },
		{ "SRC_COLOR = COLOR;", SHP_CF, ERR_PARSE_ERROR, "Assignment to read-only variable: SRC_COLOR", 0 },
		{ "TEXTURE_PIXEL_SIZE = vec2(1.0);", SHP_CF, ERR_PARSE_ERROR, "Assignment to read-only variable: TEXTURE_PIXEL_SIZE", 0 },
		{ "LIGHT_HEIGHT = 1.0;", SHP_CL, ERR_PARSE_ERROR, "Assignment to read-only variable: LIGHT_HEIGHT", 0 },
		{ "VAR1 = LIGHT;", SHP_CL, ERR_PARSE_ERROR, "Assignment to read-only variable: VAR1", 0 },
		{ "IN_COLOR = OUT_COLOR;", SHP_PP, ERR_PARSE_ERROR, "Assignment to read-only variable: IN_COLOR", 0 },
		// What GLSL cannot assign at all.
		{ "float a; 1.0 = a;", SHP_MF, ERR_PARSE_ERROR, "Assignment to an expression that is not a variable", 0 },
		{ "vec3 v; normalize(v) = v;", SHP_MF, ERR_PARSE_ERROR, "Assignment to an expression that is not a variable", 0 },
		{ "vec3 v; normalize(v).x = 1.0;", SHP_MF, ERR_PARSE_ERROR, "Assignment to an expression that is not a variable", 0 },
		{ "vec3 v; v.xx = vec2(1.0);", SHP_MF, ERR_PARSE_ERROR, "Repeated component in assignment to member: .xx", 0 },
		{ "vec4 v; v.xr += vec2(1.0);", SHP_MF, ERR_PARSE_ERROR, "Repeated component in assignment to member: .xr", 0 },
	};
	shader_parser_check_errors(refused, sizeof(refused) / sizeof(refused[0]));

	// The other side of the rule, where writing must remain possible. Function arguments are
	// ordinary variables. A repeated component is wrong only in a target, so reading v.xx is fine,
	// and a target may list distinct components in any order, as v.zx does.
	static const struct {
		const char *code;
		SL::ShaderType type;
	} accepted[] = {
		{ "VAR1 = vec4(1.0); VAR2.xy = UV; COLOR.a = 1.0; VERTEX += NORMAL; POINT_SIZE = 2.0;", SHP_MV },
		{ "DIFFUSE = vec3(1.0); DIFFUSE_ALPHA.a = 0.5; DISCARD = true; NORMAL = -NORMAL;", SHP_MF },
		{ "LIGHT = LIGHT_DIFFUSE; SPECULAR = vec3(0.0);", SHP_ML },
		{ "UV = vec2(1.0); VERTEX.x = 1.0; VAR1 = COLOR;", SHP_CV },
		{ "COLOR = vec4(VAR1.xyz, 1.0); NORMAL = vec3(UV, 1.0);", SHP_CF },
		{ "LIGHT = LIGHT_COLOR; SHADOW = vec4(0.0);", SHP_CL },
		{ "OUT_COLOR = IN_COLOR;", SHP_PP },
		{ "void f(float x) { x = 1.0; } vec3 v; vec2 w = v.xx; v.zx = w;", SHP_MF },
	};
	for (const auto &c : accepted) {
		SCOPED_TRACE(c.code);
		const CompileResult r = compile(c.code, c.type);
		EXPECT_EQ(r.err, OK) << r.error;
	}
}

TEST(ShaderParser, ErrorLinesPastSixteenBits) {
	// The line of an error far down a long shader is its true line.
	const std::string code = shader_parser_repeat("\n", 70000) + "float a = q;";
	const CompileResult r = compile(code.c_str());
	EXPECT_EQ(r.err, ERR_PARSE_ERROR);
	EXPECT_EQ(r.error, "Unexisting identifier in expression: q");
	EXPECT_EQ(r.line, 70000);
}
