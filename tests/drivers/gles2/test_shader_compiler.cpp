/*************************************************************************/
/*  test_shader_compiler.cpp                                             */
/*************************************************************************/
// The GLSL translator: exact text of every node kind, the usage flags, the
// uniform map, the names it refuses, and GLSL that Mesa and glslangValidator
// both accept for programs touching every built-in, operator and function.

#include "drivers/gles2/shader_compiler_gles2.h"
#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#include "drivers/gles2/shaders/material_shader_gles2.h"

#include "support/gl_test_context.h"
#include "support/test_env.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Short name for the parser class, whose shader types, uniform records and type constants the
// tables below use.
typedef ShaderLanguage SL;
typedef ShaderCompilerGLES2::Flags ShCompFlags;

using varlo_test::str;

// One translated stage.
struct ShCompResult {
	// OK on success. On a refusal it tells the two kinds apart: ERR_PARSE_ERROR from the parser,
	// ERR_UNAVAILABLE for a name that parses but has no GLSL spelling in the shader type.
	Error err;
	// Body text with its outer braces, so even an empty source gives "{\n}\n". After a failed
	// translation it holds "<untouched>".
	std::string code;
	// Text that must stand outside main(): uniform declarations, user functions and helper
	// functions such as sinh_custom. It also holds "<untouched>" after a failure.
	std::string globals;
	ShCompFlags flags;
	std::string printed; // what compile() printed (the error, if any)
};

// Runs one stage through the given compiler. Passing the same compiler and the same map for
// several stages lets their uniforms meet, as the stages of one shader do; with no map the
// uniforms are only written as declarations.
ShCompResult shcomp_translate(ShaderCompilerGLES2 &p_compiler, SL::ShaderType p_type, const char *p_code, Map<StringName, SL::Uniform> *p_uniforms = nullptr) {
	ShCompResult r;
	// All flags start at zero, so a bit that no rule touches reads as false in shcomp_flag_bits. A
	// failed compile() does not clear each flag, as the refusal test shows with uses_alpha, so the
	// start value matters there too.
	memset(&r.flags, 0, sizeof(r.flags));
	// Both outputs start with a marker that no translation produces. A test can then tell "nothing
	// was delivered" from "empty text was delivered", which is a valid result for the globals.
	String code = "<untouched>";
	String globals = "<untouched>";
	// The capture has to exist before compile() runs and be read before this function returns,
	// since its text is taken from what is printed during its lifetime.
	varlo_test::OutputCapture capture;
	r.err = p_compiler.compile(String::utf8(p_code), p_type, code, globals, r.flags, p_uniforms);
	r.code = str(code);
	r.globals = str(globals);
	r.printed = capture.text();
	return r;
}

// Uses a new compiler for each call, so an exact-text case cannot depend on the case translated
// before it.
ShCompResult shcomp_translate(SL::ShaderType p_type, const char *p_code) {
	ShaderCompilerGLES2 compiler;
	return shcomp_translate(compiler, p_type, p_code);
}

// Builds the declaration text expected for one uniform. The guard carries the plain name and the
// variable the name with an underscore: "float", "amount" gives "uniform float _amount;" inside
// UNIFORM_DECLARED_amount. The guard is needed because fragment and light globals end up in one
// shader, and both stages may declare the same uniform.
std::string shcomp_uniform_decl(const char *p_type, const char *p_name) {
	return std::string("#ifndef UNIFORM_DECLARED_") + p_name + "\n#define UNIFORM_DECLARED_" + p_name + "\nuniform " + p_type + " _" + p_name + ";\n#endif\n";
}

// GLSL 1.20 has no sinh, so the translator supplies one through the exponential: for val 0, tmp is
// 1 and the result (1 - 1) / 2 = 0. The guard lets fragment and light code both bring the helper
// into one shader. The text case that calls sinh twice expects this definition once.
const char *const shcomp_sinh_def = "#ifndef SINH_CUSTOM_DEFINED\n#define SINH_CUSTOM_DEFINED\n"
									"float sinh_custom(float val)\n{\n    float tmp = exp(val);\n    float sinH = (tmp - 1.0 / tmp) / 2.0;\n    return sinH;\n}\n"
									"#endif\n";

/* ------------------------------------------------------------ exact text */

struct ShCompTextCase {
	// Selects the set of built-in names and their spellings, so the same source can give different
	// text under another type.
	SL::ShaderType type;
	const char *source;
	std::string globals;
	std::string code;
};

// Each case translates without error into exactly its global and its code text.
template <size_t N>
void shcomp_expect_texts(const ShCompTextCase (&p_cases)[N]) {
	// An ASSERT ends only this function, so a case that fails to translate skips the cases after
	// it, while a wrong text is reported and the loop goes on. The caller's test continues after
	// the return either way. The array comes in by reference, which lets the compiler deduce N.
	for (const ShCompTextCase &c : p_cases) {
		SCOPED_TRACE(c.source);
		ShCompResult r = shcomp_translate(c.type, c.source);
		ASSERT_EQ(OK, r.err);
		EXPECT_EQ(c.globals, r.globals);
		EXPECT_EQ(c.code, r.code);
	}
}

// The tables fix the layout down to brackets and line breaks. Each binary operator and nearly
// every assignment gets its own brackets, so GLSL precedence never has to match the shader
// language's. Local variables move to the top of their block, not in source order: "bool k = true;
// float a;" declares _a before _k. The assignments keep the source order.
TEST(ShaderCompilerText, EveryNodeKindIsWrittenExactly) {
	// A variable without an initial value gets one: 0.0 for a float, the identity for a matrix. A
	// vec3 times a mat4 is widened and cut back, so m * VERTEX becomes
	// (_m*vec4(vertex_interp,1.0)).xyz; a canvas position, having two components, is widened with
	// 0.0,1.0 and cut to .xy. Matrix members become column indices, m.y to _m[1] and m.w to _m[3].
	// A float exponent next to a vec3 base is wrapped, as GLSL's pow wants both arguments of one
	// type.
	const ShCompTextCase cases[] = {
		{ SL::SHADER_MATERIAL_FRAGMENT, "", "", "{\n}\n" },
		{ SL::SHADER_CANVAS_ITEM_FRAGMENT, "uniform float amount; COLOR = tex(TEXTURE, UV) * amount;",
				shcomp_uniform_decl("float", "amount"), "{\n(color=(texture2D( texture,uv_interp)*_amount));\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "mat3 m;", "",
				"{\nmat3 _m;\n(_m=mat3( vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), vec3(0.0, 0.0, 1.0)));\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "mat2 m;", "", "{\nmat2 _m;\n(_m=mat2( vec2(1.0, 0.0), vec2(0.0, 1.0)));\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "mat4 m;", "",
				"{\nmat4 _m;\n(_m=mat4( vec4(1.0, 0.0, 0.0,0.0), vec4(0.0, 1.0, 0.0,0.0), vec4(0.0, 0.0, 1.0,0.0), vec4(0.0, 0.0, 0.0,1.0)));\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "vec4 c = vec4(1.0, -2.5, 0.25, 3.0);", "", "{\nvec4 _c;\n(_c=vec4(1.0, -2.5, 0.25, 3.0));\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "bool k = true; float a; if (k) a = 1.0;", "",
				"{\nfloat _a;\nbool _k;\n(_k=true);\n(_a=0.0);\nif (_k) {\n(_a=1.0);\n}\n;\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "bool k = false; float a; if (k) { a = 1.0; } else a = 2.0;", "",
				"{\nfloat _a;\nbool _k;\n(_k=false);\n(_a=0.0);\nif (_k) {\n{\n\t(_a=1.0);\n}\n} else {\n(_a=2.0);\n}\n;\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "bool k = true; if (k) ; else if (!k) GLOW = 1.0;", "",
				"{\nbool _k;\n(_k=true);\nif (_k) {\n{\n}\n} else {\nif (!_k) {\n(glow=1.0);\n}\n;\n}\n;\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "float twice(float x) { return x*2.0; } GLOW = twice(1.0);",
				"float _twice(float _x) {\n{\n\treturn (_x*2.0);\n}\n}\n", "{\n(glow=_twice(1.0));\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "GLOW = sinh(GLOW) + sinh(1.0) + atan2(GLOW, 2.0);", shcomp_sinh_def,
				"{\n(glow=((sinh_custom(glow)+sinh_custom(1.0))+atan(glow, 2.0)));\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "uniform cubemap cube; DIFFUSE_ALPHA = texcube(cube, NORMAL);",
				shcomp_uniform_decl("samplerCube", "cube"), "{\n(diffuse=textureCube(_cube, normal));\n}\n" },
		{ SL::SHADER_MATERIAL_VERTEX, "uniform mat4 m; VERTEX = m * VERTEX; VERTEX *= m; NORMAL = NORMAL * mat3(NORMAL, NORMAL, NORMAL);",
				shcomp_uniform_decl("mat4", "m"),
				"{\n(vertex_interp=(_m*vec4(vertex_interp,1.0)).xyz);\nvertex_interp=(vec4(vertex_interp,1.0)*(_m)).xyz;\n(normal_interp=(normal_interp*mat3(normal_interp, normal_interp, normal_interp)));\n}\n" },
		{ SL::SHADER_CANVAS_ITEM_VERTEX, "VERTEX = VERTEX * WORLD_MATRIX; VERTEX = mat2(VERTEX, VERTEX) * VERTEX;", "",
				"{\n(outvec.xy=(vec4(outvec.xy,0.0,1.0)*modelview_matrix).xy);\n(outvec.xy=(mat2(outvec.xy, outvec.xy)*outvec.xy));\n}\n" },
		{ SL::SHADER_MATERIAL_VERTEX, "mat4 m = WORLD_MATRIX; VAR1 = m.y + m.w; VAR2.zw = UV.yx;", "",
				"{\nmat4 _m;\n(_m=world_transform);\n(var1_interp=(_m[1]+_m[3]));\n(var2_interp.zw=uv_interp.xy.yx);\n}\n" },
		{ SL::SHADER_MATERIAL_LIGHT, "LIGHT = DIFFUSE * LIGHT_DIFFUSE;", "", "{\n(light=(mdiffuse*light_diffuse));\n}\n" },
		{ SL::SHADER_MATERIAL_LIGHT, "LIGHT = pow(DIFFUSE, 2.0) + pow(DIFFUSE, DIFFUSE) + vec3(pow(SPECULAR_EXP, 2.0));", "",
				"{\n(light=((pow(mdiffuse, vec3(2.0))+pow(mdiffuse, mdiffuse))+vec3(pow(specular_exp, 2.0))));\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "DIFFUSE = COLOR.rgb; bool b = !(GLOW < 1.0) && GLOW >= 0.5 || GLOW != 2.0;", "",
				"{\nbool _b;\n(diffuse.rgb=color.rgb);\n(_b=((!(glow<1.0)&&(glow>=0.5))||(glow!=2.0)));\n}\n" },
	};
	shcomp_expect_texts(cases);
}

// "--" is a decrement in GLSL: a minus meeting a minus keeps a space.
TEST(ShaderCompilerText, TwoMinusSignsStayApart) {
	// The space appears only where two minus signs would touch: glow- -shade_param, but also
	// before a negative constant, glow- -1.5. After "-=" the equals sign already parts them, and
	// "+-" is no GLSL token, so those two rows expect no space.
	const ShCompTextCase cases[] = {
		{ SL::SHADER_MATERIAL_FRAGMENT, "GLOW = GLOW - -SHADE_PARAM;", "", "{\n(glow=(glow- -shade_param));\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "GLOW = GLOW - -1.5;", "", "{\n(glow=(glow- -1.5));\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "GLOW = - -GLOW;", "", "{\n(glow=- -glow);\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "GLOW -= -GLOW;", "", "{\n(glow-=-glow);\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "GLOW = GLOW + -GLOW;", "", "{\n(glow=(glow+-glow));\n}\n" },
	};
	shcomp_expect_texts(cases);
}

// A flat chain of binary operators, as shader graphs write long sums, is
// written whatever its length, with the text a short chain gets: no stack
// or time grows with it beyond the text itself.
TEST(ShaderCompilerText, FlatChainsOfAnyLengthAreWritten) {
	// Describes a source of repeated links together with the pieces of its expected text, so that
	// both long strings are built by the same loop below.
	struct Row {
		SL::ShaderType type;
		const char *head; // then "first", the links, ";"
		const char *first;
		const char *link;
		// Number of repetitions after the first operand: 99999 links make a sum of 100000
		// operands.
		int links;
		// Binary operators of the chain in one link. The second row's link subtracts twice, so
		// 50000 links need 100000 opening brackets. The brackets of m * VERTEX are not counted,
		// because they are part of that operand's own text.
		int ops_per_link;
		std::string globals;
		// The assigned variable as GLSL spells it, without the bracket that opens the assignment.
		const char *target; // the written text: target, an opening per operator,
		const char *first_text; // the first operand, the closings
		const char *link_text;
	} rows[] = {
		{ SL::SHADER_MATERIAL_FRAGMENT, "GLOW = ", "GLOW", " + GLOW", 99999, 1, "", "glow", "glow", "+glow)" },
		{ SL::SHADER_MATERIAL_VERTEX, "uniform mat4 m; VERTEX = ", "m * VERTEX", " - -VERTEX - m * VERTEX", 50000, 2,
				shcomp_uniform_decl("mat4", "m"), "vertex_interp", "(_m*vec4(vertex_interp,1.0)).xyz",
				"- -vertex_interp)-(_m*vec4(vertex_interp,1.0)).xyz)" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.link);
		std::string source = std::string(r.head) + r.first;
		// The operators group from the left, so all opening brackets stand together before the
		// first operand. With two links of the first row this gives "{\n(glow=((glow", then
		// "+glow)" twice, and in the end "(glow=((glow+glow)+glow));".
		std::string expected = std::string("{\n(") + r.target + "=" + std::string(size_t(r.links) * r.ops_per_link, '(') + r.first_text;
		for (int i = 0; i < r.links; i++) {
			source += r.link;
			expected += r.link_text;
		}
		source += ";";
		// The one closing bracket here belongs to the assignment. Those of the operators are
		// already in link_text.
		expected += ");\n}\n";
		ShCompResult res = shcomp_translate(r.type, source.c_str());
		ASSERT_EQ(OK, res.err) << res.printed;
		EXPECT_EQ(r.globals, res.globals);
		EXPECT_TRUE(res.code == expected) << "the text differs"; // too long to print
	}
}

// GLSL has no literal for an infinite or undefined float.
TEST(ShaderCompilerText, ConstantsOutsideTheFloatRangeAreWrittenAsDivisions) {
	// 1e39 is above the largest 32-bit float, about 3.4e38, so it becomes infinite and is written
	// as 1.0/0.0, with the sign moved into the numerator for -1e39. 1e400 * 0.0 is infinity times
	// zero, hence undefined; one division in the result shows that the product was computed before
	// writing. The brackets keep the division together as a single operand or argument.
	const ShCompTextCase cases[] = {
		{ SL::SHADER_MATERIAL_FRAGMENT, "GLOW = 1e39;", "", "{\n(glow=(1.0/0.0));\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "GLOW = -1e39;", "", "{\n(glow=(-1.0/0.0));\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "GLOW = 1e400 * 0.0;", "", "{\n(glow=(0.0/0.0));\n}\n" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "SPECULAR = vec3(1e39, 1.0, 2.0);", "", "{\n(specular=vec3((1.0/0.0), 1.0, 2.0));\n}\n" },
	};
	shcomp_expect_texts(cases);
}

// A name in the shader language and the GLSL that replace_string must give for it under one shader
// type.
struct ShCompSpellCase {
	SL::ShaderType type;
	const char *name;
	const char *glsl;
};

TEST(ShaderCompilerNames, BuiltInsAreSpeltByTypeAndOwnNamesGetAnUnderscore) {
	// The type decides the spelling: UV is uv_interp.xy, uv or uv_interp in the first three rows.
	// In canvas light code LIGHT is the result, light_out, while LIGHT_COLOR is the incoming
	// light. A name the type's table lacks is treated like a user's own name and only gets the
	// underscore, which is why TIME turns into _TIME under post-processing.
	const ShCompSpellCase cases[] = {
		{ SL::SHADER_MATERIAL_VERTEX, "UV", "uv_interp.xy" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "UV", "uv" },
		{ SL::SHADER_CANVAS_ITEM_FRAGMENT, "UV", "uv_interp" },
		{ SL::SHADER_MATERIAL_VERTEX, "COLOR", "color_interp" },
		{ SL::SHADER_CANVAS_ITEM_LIGHT, "COLOR", "color" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "DIFFUSE", "diffuse.rgb" },
		{ SL::SHADER_MATERIAL_LIGHT, "DIFFUSE", "mdiffuse" },
		{ SL::SHADER_CANVAS_ITEM_VERTEX, "WORLD_VERTEX", "outvec.xy" },
		{ SL::SHADER_CANVAS_ITEM_LIGHT, "LIGHT", "light_out" },
		{ SL::SHADER_CANVAS_ITEM_LIGHT, "LIGHT_COLOR", "light" },
		{ SL::SHADER_MATERIAL_VERTEX, "BONES", "bones_custom" },
		{ SL::SHADER_MATERIAL_VERTEX, "texture", "sampler2D" },
		{ SL::SHADER_MATERIAL_VERTEX, "round", "roundfix" },
		{ SL::SHADER_MATERIAL_VERTEX, "trunc", "trunc_custom" },
		{ SL::SHADER_CANVAS_ITEM_VERTEX, "blend", "_blend" },
		// no built-in function is called so: a uniform of that name is declared and read as one name
		{ SL::SHADER_CANVAS_ITEM_VERTEX, "texa", "_texa" },
		{ SL::SHADER_CANVAS_ITEM_VERTEX, "tex2", "_tex2" },
		{ SL::SHADER_POST_PROCESS, "TIME", "_TIME" },
	};
	// One compiler serves all rows, so each row also checks that the table is switched away from
	// the row before.
	ShaderCompilerGLES2 compiler;
	for (const ShCompSpellCase &c : cases) {
		SCOPED_TRACE(c.name);
		ShCompFlags flags;
		String code, globals;
		// the type of the last translation picks the table
		varlo_test::OutputCapture capture;
		compiler.compile("", c.type, code, globals, flags, nullptr);
		EXPECT_EQ(c.glsl, str(compiler.replace_string(c.name)));
	}
}

// Both uniform names begin with the letters of the function tex. Taking that prefix for the
// function would make the declaration and the use disagree, so the test compares the globals and
// the code of one translation.
TEST(ShaderCompilerText, UniformNamedTexaIsDeclaredAndReadUnderOneName) {
	ShCompResult r = shcomp_translate(SL::SHADER_CANVAS_ITEM_FRAGMENT, "uniform texture texa; uniform texture tex2; COLOR = tex(texa, UV) + tex(tex2, UV);");
	ASSERT_EQ(OK, r.err);
	// the map orders uniforms by name identity, so either order may come
	const std::string a = shcomp_uniform_decl("sampler2D", "texa"), b = shcomp_uniform_decl("sampler2D", "tex2");
	EXPECT_TRUE(r.globals == a + b || r.globals == b + a) << r.globals;
	EXPECT_EQ("{\n(color=(texture2D( _texa,uv_interp)+texture2D( _tex2,uv_interp)));\n}\n", r.code);
}

/* ---------------------------------------------------------------- flags */

enum {
	// Each constant is the bit that shcomp_flag_bits gives the field at the same index of its
	// array; the two lists have to change together. Bit 2 has no constant here: it stands for
	// uses_texpos, which no case expects, so setting it would still make a case fail.
	SHC_ALPHA = 1 << 0,
	SHC_TEXSCREEN = 1 << 1,
	SHC_NORMALMAP = 1 << 3,
	SHC_WRITES_VERTEX = 1 << 4,
	SHC_DISCARD = 1 << 5,
	SHC_SCREEN_UV = 1 << 6,
	SHC_COLOR = 1 << 7,
	SHC_UV = 1 << 8,
	SHC_UV2 = 1 << 9,
	SHC_TANGENT = 1 << 10,
	SHC_VAR1 = 1 << 11,
	SHC_VAR2 = 1 << 12,
	SHC_LIGHT = 1 << 13,
	SHC_TIME = 1 << 14,
	SHC_NORMAL = 1 << 15,
	SHC_TEXPIXEL = 1 << 16,
	SHC_WORLDVEC = 1 << 17,
	SHC_SHADOW = 1 << 18,
};

// Packs the flags into one integer, so that a single comparison checks the expected bits and the
// absence of the others. With uses_alpha and uses_time set, the result is 1 + 16384 = 16385.
int shcomp_flag_bits(const ShCompFlags &f) {
	// The position in this array is the bit number. A flag added to the translator has to be
	// appended here, with the size and the loop limit raised, or the flag cases will not notice
	// it.
	const bool bits[19] = { f.uses_alpha, f.uses_texscreen, f.uses_texpos, f.uses_normalmap, f.vertex_code_writes_vertex,
		f.uses_discard, f.uses_screen_uv, f.use_color_interp, f.use_uv_interp, f.use_uv2_interp, f.use_tangent_interp,
		f.use_var1_interp, f.use_var2_interp, f.uses_light, f.uses_time, f.uses_normal, f.uses_texpixel_size,
		f.uses_worldvec, f.uses_shadow_color };
	int mask = 0;
	for (int i = 0; i < 19; i++)
		mask |= bits[i] ? 1 << i : 0;
	return mask;
}

struct ShCompFlagCase {
	SL::ShaderType type;
	const char *source;
	// The exact mask, not a minimum: an extra bit fails the case just as a lacking one does.
	int bits;
};

TEST(ShaderCompilerFlags, EachRuleSetsItsBitsAndNothingElse) {
	// Some rules look at the form of the write. VERTEX as a whole sets SHC_WRITES_VERTEX in a
	// material, VERTEX.x does not; DIFFUSE_ALPHA as a whole sets SHC_ALPHA, while reading it or
	// writing only its .a does not. Others depend on the type: NORMAL counts in canvas code but
	// not in material fragment code. Some reach further than the name, such as SRC_BINORMALF
	// needing the tangent and canvas NORMALMAP_DEPTH also setting SHC_NORMAL.
	const ShCompFlagCase cases[] = {
		{ SL::SHADER_MATERIAL_VERTEX, "VERTEX = SRC_VERTEX;", SHC_WRITES_VERTEX },
		{ SL::SHADER_MATERIAL_VERTEX, "VERTEX.x = 1.0; VAR1.xyz = VERTEX;", SHC_VAR1 },
		{ SL::SHADER_MATERIAL_VERTEX, "COLOR = vec4(UV, UV2); BINORMAL = TANGENT;", SHC_COLOR | SHC_UV | SHC_UV2 | SHC_TANGENT },
		{ SL::SHADER_MATERIAL_VERTEX, "VAR2 = vec4(TIME);", SHC_VAR2 | SHC_TIME },
		{ SL::SHADER_MATERIAL_VERTEX, "VERTEX = SRC_TANGENT; NORMAL = SRC_NORMAL;", SHC_WRITES_VERTEX | SHC_TANGENT },
		{ SL::SHADER_MATERIAL_VERTEX, "SPEC_EXP = SRC_BINORMALF;", SHC_TANGENT },
		{ SL::SHADER_MATERIAL_FRAGMENT, "DIFFUSE_ALPHA = vec4(1.0);", SHC_ALPHA },
		{ SL::SHADER_MATERIAL_FRAGMENT, "DIFFUSE = DIFFUSE_ALPHA.rgb; DIFFUSE_ALPHA.a = 0.5;", 0 },
		{ SL::SHADER_MATERIAL_FRAGMENT, "DISCARD = SCREEN_UV.x > 0.5; NORMAL = NORMALMAP;", SHC_DISCARD | SHC_SCREEN_UV | SHC_NORMALMAP },
		{ SL::SHADER_MATERIAL_FRAGMENT, "DIFFUSE = texscreen(SCREEN_UV) * TANGENT;", SHC_TEXSCREEN | SHC_SCREEN_UV | SHC_TANGENT },
		{ SL::SHADER_MATERIAL_FRAGMENT, "NORMAL = NORMAL;", 0 },
		{ SL::SHADER_MATERIAL_LIGHT, "LIGHT = NORMAL * TIME;", SHC_LIGHT | SHC_TIME },
		{ SL::SHADER_CANVAS_ITEM_VERTEX, "VERTEX = SRC_VERTEX; VAR1 = COLOR;", SHC_VAR1 },
		{ SL::SHADER_CANVAS_ITEM_VERTEX, "WORLD_VERTEX = UV; VAR2 = vec4(0.0);", SHC_WORLDVEC | SHC_VAR2 },
		{ SL::SHADER_CANVAS_ITEM_FRAGMENT, "COLOR.rg = TEXTURE_PIXEL_SIZE; NORMAL = vec3(0.0);", SHC_TEXPIXEL | SHC_NORMAL },
		{ SL::SHADER_CANVAS_ITEM_FRAGMENT, "NORMALMAP_DEPTH = 1.0; COLOR = VAR1 + VAR2 + vec4(SCREEN_UV, 0.0, 0.0);", SHC_NORMALMAP | SHC_NORMAL | SHC_VAR1 | SHC_VAR2 | SHC_SCREEN_UV },
		{ SL::SHADER_CANVAS_ITEM_LIGHT, "LIGHT = SHADOW * NORMAL.x;", SHC_LIGHT | SHC_SHADOW | SHC_NORMAL },
		{ SL::SHADER_CANVAS_ITEM_LIGHT, "COLOR = vec4(UV, 0.0, 1.0);", 0 },
		{ SL::SHADER_CANVAS_ITEM_LIGHT, "LIGHT = VAR1 + VAR2 + vec4(TEXTURE_PIXEL_SIZE, SCREEN_UV);", SHC_LIGHT | SHC_VAR1 | SHC_VAR2 | SHC_TEXPIXEL | SHC_SCREEN_UV },
	};
	// The compiler is reused over all rows on purpose of the check: a row that expects 0 after one
	// with several bits fails if anything is carried over between translations.
	ShaderCompilerGLES2 compiler;
	for (const ShCompFlagCase &c : cases) {
		SCOPED_TRACE(c.source);
		ShCompResult r = shcomp_translate(compiler, c.type, c.source);
		ASSERT_EQ(OK, r.err);
		EXPECT_EQ(c.bits, shcomp_flag_bits(r.flags));
	}
}

/* ------------------------------------------------------------- uniforms */

TEST(ShaderCompilerUniforms, StagesShareTheMapWithRaisedOrders) {
	ShaderCompilerGLES2 compiler;
	Map<StringName, SL::Uniform> map;
	// The vertex stage meets an empty map, so a gets order 0 and b order 1.
	ASSERT_EQ(OK, shcomp_translate(compiler, SL::SHADER_MATERIAL_VERTEX, "uniform float a; uniform vec2 b = vec2(1.0, 2.0); VERTEX.x = a + b.x;", &map).err);
	ASSERT_EQ(OK, shcomp_translate(compiler, SL::SHADER_MATERIAL_FRAGMENT, "uniform color c; uniform float a = 3.0; GLOW = a + c.r;", &map).err);
	// Four declarations leave three entries, because a is declared by both stages and the later
	// record replaces the earlier one. The orders left are 1, 2 and 3; order 0 went away with the
	// first record of a.
	ASSERT_EQ(3, map.size());
	EXPECT_EQ(1, map["b"].order);
	EXPECT_EQ(Variant(Vector2(1, 2)), map["b"].default_value);
	// fragment records: orders 0 and 1 raised by the two entries already there
	EXPECT_EQ(SL::TYPE_VEC4, map["c"].type);
	// The uniform was declared without a default. A color then starts as opaque black, with alpha
	// 1, and is stored as a Color even though its type is TYPE_VEC4.
	EXPECT_EQ(Variant(Color(0, 0, 0, 1)), map["c"].default_value);
	EXPECT_EQ(2, map["c"].order);
	EXPECT_EQ(3, map["a"].order);
	EXPECT_EQ(Variant(3.0), map["a"].default_value);

	// a failed stage adds nothing and hands out nothing
	ShCompResult bad = shcomp_translate(compiler, SL::SHADER_MATERIAL_LIGHT, "uniform float z; LIGHT = ;", &map);
	EXPECT_NE(OK, bad.err);
	EXPECT_EQ("<untouched>", bad.code);
	EXPECT_EQ("<untouched>", bad.globals);
	// The declaration of z parsed well before the error in the next statement, so an unchanged
	// size shows that uniforms reach the map only when the whole stage succeeds.
	EXPECT_EQ(3, map.size());

	// without a map the declarations are still written
	ShCompResult nomap = shcomp_translate(compiler, SL::SHADER_MATERIAL_LIGHT, "uniform float z; LIGHT = vec3(z);", nullptr);
	ASSERT_EQ(OK, nomap.err);
	// The same compiler refused a shader with this z just before; the declaration comes out
	// complete, so the failure left nothing behind that hinders the next translation.
	EXPECT_EQ(shcomp_uniform_decl("float", "z"), nomap.globals);
}

/* ------------------------------------------------------------- refusals */

struct ShCompRefuseCase {
	SL::ShaderType type;
	const char *source;
	const char *message;
	// Names the parser already refuses fail as a parse error.
	Error err = ERR_UNAVAILABLE;
};

TEST(ShaderCompilerRefusals, NamesWithoutGLSLMeaningAreRefusedAndNothingIsDelivered) {
	// The post-processing rows get through the parser and fail when the text is written, since no
	// GLSL spelling exists for the name. The other rows fail earlier, in the parser, because the
	// name or function is not allowed in that kind of code. Both ways must leave the caller's
	// outputs alone.
	const ShCompRefuseCase cases[] = {
		{ SL::SHADER_POST_PROCESS, "OUT_COLOR = IN_COLOR;", "Built-in 'OUT_COLOR' has no GLSL translation in this shader type." },
		{ SL::SHADER_POST_PROCESS, "float t = TIME;", "Built-in 'TIME' has no GLSL translation in this shader type." },
		{ SL::SHADER_MATERIAL_FRAGMENT, "DIFFUSE = texpos(VERTEX);", "Function not available in any shader type: texpos", ERR_PARSE_ERROR },
		{ SL::SHADER_MATERIAL_FRAGMENT, "GLOW = POSITION.x;", "Built-in not available in fragment or light code: POSITION", ERR_PARSE_ERROR },
		{ SL::SHADER_CANVAS_ITEM_LIGHT, "LIGHT = POSITION;", "Built-in not available in fragment or light code: POSITION", ERR_PARSE_ERROR },
		{ SL::SHADER_MATERIAL_VERTEX, "VERTEX = texscreen(UV);", "Function not available in vertex code: texscreen", ERR_PARSE_ERROR },
		{ SL::SHADER_CANVAS_ITEM_VERTEX, "COLOR.rgb = texscreen(UV);", "Function not available in vertex code: texscreen", ERR_PARSE_ERROR },
	};
	for (const ShCompRefuseCase &c : cases) {
		SCOPED_TRACE(c.source);
		ShaderCompilerGLES2 compiler;
		Map<StringName, SL::Uniform> map;
		ShCompFlags flags;
		flags.uses_alpha = true; // not one of the bits a failure clears
		String code = "<untouched>", globals = "<untouched>";
		varlo_test::OutputCapture capture;
		// A uniform is appended to each source. In the rows that parse completely it is known by
		// the time the translation fails, so the empty map below shows that it was held back.
		Error err = compiler.compile(String::utf8(c.source) + " uniform float u;", c.type, code, globals, flags, &map);
		EXPECT_EQ(c.err, err);
		// Compares everything that was printed, so a second message would fail the case too. The
		// position reads 0:0 in both kinds of refusal.
		EXPECT_EQ(std::string("***Error precompiling shader: ") + c.message + "\nerror 0:0\n", capture.text());
		EXPECT_EQ("<untouched>", str(code));
		EXPECT_EQ("<untouched>", str(globals));
		EXPECT_TRUE(flags.uses_alpha);
		EXPECT_EQ(0, map.size());
	}
}

TEST(ShaderCompilerRefusals, WritesToNamesReadOnlyInGLSLAreRefused) {
	// In GLSL these names are uniforms, or varyings seen from the fragment stage, and neither can
	// be assigned there. A write counts in each form: whole, to one member as in VAR2.x, or
	// compound as in TIME += 1.0. The stage matters, because VAR1 and VAR2 are writable in vertex
	// code.
	const ShCompRefuseCase cases[] = {
		{ SL::SHADER_MATERIAL_FRAGMENT, "VAR1 = vec4(1.0);", "VAR1" },
		{ SL::SHADER_MATERIAL_FRAGMENT, "VAR2.x = 1.0;", "VAR2" },
		{ SL::SHADER_MATERIAL_VERTEX, "WORLD_MATRIX = mat4(vec4(1.0), vec4(1.0), vec4(1.0), vec4(1.0));", "WORLD_MATRIX" },
		{ SL::SHADER_MATERIAL_VERTEX, "TIME += 1.0;", "TIME" },
		{ SL::SHADER_MATERIAL_LIGHT, "LIGHT_DIFFUSE *= 2.0;", "LIGHT_DIFFUSE" },
		{ SL::SHADER_CANVAS_ITEM_FRAGMENT, "UV = vec2(0.0);", "UV" },
		{ SL::SHADER_CANVAS_ITEM_LIGHT, "LIGHT_HEIGHT = 1.0;", "LIGHT_HEIGHT" },
	};
	for (const ShCompRefuseCase &c : cases) {
		SCOPED_TRACE(c.source);
		ShCompResult r = shcomp_translate(c.type, c.source);
		EXPECT_NE(OK, r.err);
		EXPECT_EQ("<untouched>", r.code);
	}
}

/* -------------------------------------------------------- real GLSL text */

// Stage texts that declare every name the tables spell, with the types and
// kinds (uniform, varying, local) the built-in programs give them, and the
// markers where translated code goes.
const char *const shcomp_material_vertex_frame =
		"#version 120\n"
		"#define roundfix( m_val ) floor( (m_val) + 0.5 )\n"
		"attribute vec4 vertex_attrib;\nattribute vec3 normal_attrib;\nattribute vec4 tangent_attrib;\n"
		"uniform mat4 world_transform;\nuniform mat4 camera_inverse_transform;\nuniform mat4 projection_transform;\n"
		"uniform float time;\nuniform float instance_id;\n"
		"varying vec3 vertex_interp;\nvarying vec3 normal_interp;\nvarying vec3 tangent_interp;\nvarying vec3 binormal_interp;\n"
		"varying vec2 uv_interp;\nvarying vec2 uv2_interp;\nvarying vec4 color_interp;\nvarying vec4 var1_interp;\nvarying vec4 var2_interp;\n"
		"@GLOBALS@"
		"void main() {\n"
		"mat4 modelview = camera_inverse_transform * world_transform;\n"
		"vec4 vertex_in = vertex_attrib;\nvec3 normal_in = normal_attrib;\nvec3 tangent_in = tangent_attrib.xyz;\nfloat binormalf = tangent_attrib.w;\n"
		"float vertex_specular_exp = 40.0;\n"
		"vertex_interp = vertex_in.xyz;\nnormal_interp = normal_in;\ntangent_interp = tangent_in;\nbinormal_interp = normal_in;\n"
		"uv_interp = vertex_attrib.xy;\nuv2_interp = vertex_attrib.yx;\ncolor_interp = vertex_attrib;\nvar1_interp = vec4(0.0);\nvar2_interp = vec4(0.0);\n"
		"@CODE@"
		"gl_Position = projection_transform * vec4(vertex_interp, 1.0);\n}\n";

// Fragment and light code share one main(). The light marker comes after mdiffuse is copied from
// diffuse.rgb, so light code reads the colour the fragment code has written. The material spelling
// of round is roundfix, which the macro supplies. discard is a GLSL keyword, so the flag is called
// discard_ and is acted on only at the end.
const char *const shcomp_material_fragment_frame =
		"#version 120\n"
		"#define roundfix( m_val ) floor( (m_val) + 0.5 )\n"
		"uniform mat4 camera_inverse_transform;\nuniform float time;\nuniform vec3 light_diffuse;\nuniform vec3 light_specular;\n"
		"uniform vec2 texscreen_screen_mult;\nuniform vec4 texscreen_screen_clamp;\nuniform sampler2D texscreen_tex;\n"
		"varying vec3 vertex_interp;\nvarying vec4 var1_interp;\nvarying vec4 var2_interp;\n"
		"@GLOBALS@"
		"void main() {\n"
		"vec3 vertex = vertex_interp;\nvec3 normal = vec3(0.0, 0.0, 1.0);\nvec3 tangent = vec3(1.0, 0.0, 0.0);\nvec3 binormal = vec3(0.0, 1.0, 0.0);\n"
		"vec3 normalmap = vec3(0.0);\nfloat normaldepth = 1.0;\nvec2 uv = vec2(0.0);\nvec2 uv2 = vec2(0.0);\nvec4 color = vec4(1.0);\n"
		"vec4 diffuse = vec4(1.0);\nvec3 specular = vec3(0.0);\nvec3 emission = vec3(0.0);\nfloat specular_exp = 1.0;\nfloat glow = 0.0;\n"
		"float shade_param = 0.0;\nbool discard_ = false;\nvec2 screen_uv = gl_FragCoord.xy;\n"
		"@CODE@"
		"vec3 light_dir = vec3(0.0, 0.0, 1.0);\nvec3 eye_vec = vec3(0.0, 0.0, 1.0);\nvec3 mdiffuse = diffuse.rgb;\nvec3 light = vec3(0.0);\n"
		"@LIGHT@"
		"if (discard_) discard;\ngl_FragColor = vec4(diffuse.rgb + light + emission * glow, diffuse.a);\n}\n";

// The canvas position lives in the vec4 outvec, of which translated code sees only .xy. The
// varyings get values before the code marker, because shader code may read UV or COLOR before it
// writes them.
const char *const shcomp_canvas_vertex_frame =
		"#version 120\n"
		"attribute vec2 vertex;\n"
		"uniform mat4 modelview_matrix;\nuniform mat4 projection_matrix;\nuniform mat4 extra_matrix;\nuniform float time;\n"
		"varying vec2 uv_interp;\nvarying vec4 color_interp;\nvarying vec4 var1_interp;\nvarying vec4 var2_interp;\n"
		"@GLOBALS@"
		"void main() {\n"
		"vec2 src_vtx = vertex;\nvec4 outvec = vec4(src_vtx, 0.0, 1.0);\n"
		"uv_interp = vertex;\ncolor_interp = vec4(1.0);\nvar1_interp = vec4(0.0);\nvar2_interp = vec4(0.0);\n"
		"@CODE@"
		"gl_Position = projection_matrix * modelview_matrix * outvec;\n}\n";

// light_out starts as light * color after the fragment code has run, so an empty light stage still
// gives a lit colour, and light code may read or replace it. The names differ from the material
// frame: normal_map and normal_depth here, normalmap and normaldepth there.
const char *const shcomp_canvas_fragment_frame =
		"#version 120\n"
		"uniform sampler2D texture;\nuniform vec2 texpixel_size;\nuniform float time;\nuniform float light_height;\n"
		"uniform vec2 texscreen_screen_mult;\nuniform vec4 texscreen_screen_clamp;\nuniform sampler2D texscreen_tex;\n"
		"varying vec2 uv_interp;\nvarying vec4 color_interp;\nvarying vec4 var1_interp;\nvarying vec4 var2_interp;\n"
		"@GLOBALS@"
		"void main() {\n"
		"vec4 color = color_interp;\nvec3 normal = vec3(0.0, 0.0, 1.0);\nvec3 normal_map = vec3(0.0, 0.0, 1.0);\nfloat normal_depth = 1.0;\n"
		"vec2 screen_uv = gl_FragCoord.xy;\n"
		"@CODE@"
		"vec2 light_vec = vec2(0.0);\nvec4 light = vec4(1.0);\nvec2 light_uv = vec2(0.0);\nvec4 light_out = light * color;\nvec4 shadow_color = vec4(0.0);\n"
		"@LIGHT@"
		"gl_FragColor = light_out + shadow_color;\n}\n";

// Puts the translated texts into a frame in place of its markers. Only the first occurrence of
// each marker is replaced, so a frame may hold each of them once.
std::string shcomp_splice(const char *p_frame, const std::string &p_globals, const std::string &p_code, const std::string &p_light) {
	std::string text = p_frame;
	const char *keys[3] = { "@GLOBALS@", "@CODE@", "@LIGHT@" };
	const std::string values[3] = { p_globals, p_code, p_light };
	for (int i = 0; i < 3; i++) {
		size_t at = text.find(keys[i]);
		// A frame need not have every marker: the vertex frames have no place for light code, and
		// the text given for it is then dropped.
		if (at != std::string::npos)
			text.replace(at, strlen(keys[i]), values[i]);
	}
	return text;
}

// Both GLSL checkers must accept the text.
void shcomp_expect_glsl(GLenum p_stage, const std::string &p_text) {
	const std::string mesa = varlo_test::GLTestContext::compile_error(p_stage, p_text);
	EXPECT_EQ("", mesa) << p_text;
	// The checker takes the stage by name. Everything but a vertex shader is passed as a fragment
	// shader, which covers the two stages used here.
	const std::string glslang = varlo_test::GLTestContext::glslang_error(p_stage == GL_VERTEX_SHADER ? "vert" : "frag", p_text);
	EXPECT_EQ("", glslang) << p_text;
}

// A shader of three stages and the built-in stage texts it goes into.
struct ShCompGLCase {
	const char *what;
	// Chooses between the canvas item types, frames and program and the material ones for all
	// three stages.
	bool canvas;
	const char *vertex;
	const char *fragment;
	// May be empty. The stage is translated all the same and then adds an empty block to the
	// fragment shader.
	const char *light;
};

// Every built-in of every type, every operator (with each matrix-vector
// widening), every built-in function, constants of every type, user
// functions, if/else, return, members and swizzles.
const ShCompGLCase shcomp_gl_cases[] = {
	{ "material built-ins and operators", false,
			"uniform mat4 um; uniform mat3 m3; uniform mat2 m2; uniform color tint = vec4(1.0, 0.5, 0.5, 1.0);\n"
			"vec3 shift(vec3 v, float k) { if (k > 0.0) { return v + vec3(k); } return v - vec3(1.0); }\n"
			"void nop() { if (TIME > 1.0) return; }\n"
			"VERTEX = shift(SRC_VERTEX + SRC_NORMAL * SRC_BINORMALF + SRC_TANGENT, INSTANCE_ID);\n"
			"NORMAL = normalize(NORMAL); TANGENT = -TANGENT; BINORMAL = BINORMAL / 2.0;\n"
			"UV = UV * 2.0; UV2 += vec2(1.0, 2.0); UV2 -= UV; UV2 *= 0.5; UV2 /= 4.0; COLOR *= tint;\n"
			"VAR1 = BONES * WEIGHTS; VAR2 = vec4(UV, UV2);\n"
			"SPEC_EXP = SPEC_EXP - -1.0; POINT_SIZE = 1.0; nop();\n"
			"mat4 mv = MODELVIEW_MATRIX * WORLD_MATRIX * INV_CAMERA_MATRIX * PROJECTION_MATRIX;\n"
			"VERTEX = mv * VERTEX; VERTEX *= um; VAR1 = um * VAR1; VAR1 = VAR1 * um; VAR1 *= um;\n"
			"UV = um * UV; UV = UV * um; UV = m3 * UV; UV = UV * m3; UV = m2 * UV; UV = UV * m2; UV *= m2;\n"
			"NORMAL = m3 * NORMAL; NORMAL = NORMAL * m3; NORMAL *= m3; mat2 l2 = m2; mat3 l3 = m3; l2 *= l2; l3 *= l3; mv *= mv;\n"
			"vec4 c4 = mv.x; vec3 c3 = m3.z; VAR2.xy = c4.xy + c3.xy + m2.y; mat2 z2; mat3 z3; mat4 z4;\n"
			"vec2 q2 = z2.x; vec3 q3 = z3.y; vec4 q4 = z4.w; VAR2.x += q2.x + q3.y + q4.w;\n"
			"bool b = !(TIME < 1.0) && TIME >= 0.5 || TIME != 2.0 && TIME <= 3.0 && TIME > -1.0 && VAR1 == VAR2 && true;\n"
			"if (b) VERTEX.x = -VERTEX.x; else { VERTEX.y = - -VERTEX.y; }\n",
			"uniform texture tx; uniform cubemap cb; uniform texture texa; uniform float shared_u;\n"
			"float twice(float x) { return x * 2.0; }\n"
			"VERTEX = VERTEX; NORMAL = normalize(NORMAL + TANGENT + BINORMAL + NORMALMAP * NORMALMAP_DEPTH);\n"
			"DIFFUSE = tex(tx, UV + UV2).rgb * COLOR.rgb + VAR1.rgb + VAR2.rgb + texcube(cb, NORMAL).rgb + tex(texa, SCREEN_UV + POINT_COORD).rgb;\n"
			"DIFFUSE_ALPHA.a = 1.0; SPECULAR = vec3(1.0); EMISSION = vec3(0.0); SPEC_EXP = twice(SPEC_EXP); GLOW = shared_u + sinh(TIME);\n"
			"SHADE_PARAM = (INV_CAMERA_MATRIX * vec4(VERTEX, 1.0)).x; DISCARD = GLOW > 10.0; DIFFUSE += texscreen(SCREEN_UV);\n"
			"SHADE_PARAM += clamp(SHADE_PARAM, -1e39, 1e39);\n",
			"uniform float shared_u;\n"
			"LIGHT = NORMAL * LIGHT_DIR + LIGHT_DIFFUSE * DIFFUSE * dot(NORMAL, LIGHT_DIR) + LIGHT_SPECULAR * SPECULAR * pow(max(dot(EYE_VEC, NORMAL), 0.0), SPECULAR_EXP);\n"
			"LIGHT *= SHADE_PARAM + POINT_COORD.x + TIME + shared_u + sinh(SHADE_PARAM) + round(TIME);\n" },
	{ "canvas built-ins", true,
			"uniform texture tex2;\n"
			"VERTEX = SRC_VERTEX * 2.0; WORLD_VERTEX = (EXTRA_MATRIX * vec4(VERTEX, 0.0, 1.0)).xy;\n"
			"UV = UV + tex(tex2, UV).xy; COLOR = COLOR * 0.5; VAR1 = COLOR; VAR2 = vec4(TIME);\n"
			"POINT_SIZE = 2.0; VERTEX = VERTEX * WORLD_MATRIX; VERTEX = PROJECTION_MATRIX * VERTEX;\n",
			"uniform float amount; uniform vec2 off = vec2(0.5, -0.5);\n"
			"COLOR = tex(TEXTURE, UV + off * TEXTURE_PIXEL_SIZE) * SRC_COLOR * amount + VAR1 + VAR2;\n"
			"NORMAL = vec3(0.0, 0.0, 1.0); NORMALMAP = NORMAL; NORMALMAP_DEPTH = 1.0;\n"
			"COLOR.rgb += texscreen(SCREEN_UV) + vec3(POINT_COORD, TIME) + vec3(round(amount), trunc(amount), 0.0);\n",
			"uniform float amount;\n"
			"LIGHT = LIGHT_COLOR * COLOR * tex(TEXTURE, UV + TEXTURE_PIXEL_SIZE) * amount + VAR1 * VAR2;\n"
			"LIGHT.rgb *= NORMAL * vec3(LIGHT_VEC, LIGHT_HEIGHT); LIGHT.xy += LIGHT_UV + SCREEN_UV + POINT_COORD;\n"
			"SHADOW = vec4(TIME, 0.0, 0.0, 1.0) * round(amount) * trunc(amount);\n" },
	{ "every built-in function", false,
			"uniform texture tx;\n"
			"float f = sin(1.0) + cos(TIME) + tan(TIME) + asin(0.5) + acos(0.5) + atan(TIME) + atan2(TIME, 1.0);\n"
			"f += sinh(f) + cosh(f) + tanh(f) + cosh(TIME) + pow(f, 2.0) + exp(f) + log(f) + sqrt(f) + abs(f) + sign(f);\n"
			"f += floor(f) + trunc(f) + round(f) + ceil(f) + fract(f) + mod(f, 2.0) + min(f, 1.0) + max(f, 1.0);\n"
			"f += clamp(f, 0.0, 1.0) + mix(f, 1.0, 0.5) + step(0.5, f) + smoothstep(0.0, 1.0, f);\n"
			"vec2 v2 = pow(UV, vec2(2.0)) + exp(UV) + log(UV) + sqrt(UV) + abs(UV) + sign(UV) + floor(UV) + trunc(UV) + round(UV);\n"
			"v2 += ceil(UV) + fract(UV) + mod(UV, UV) + min(UV, UV) + max(UV, UV) + clamp(UV, 0.0, 1.0) + clamp(UV, UV, UV);\n"
			"v2 += mix(UV, UV, 0.5) + mix(UV, UV, UV) + step(UV, UV) + step(0.5, UV) + smoothstep(UV, UV, UV) + smoothstep(0.0, 1.0, UV);\n"
			"v2 += normalize(UV) * (length(UV) + distance(UV, UV) + dot(UV, UV)) + tex(tx, UV).xy;\n"
			"vec3 v3 = trunc(SRC_NORMAL) + round(SRC_NORMAL) + cross(SRC_NORMAL, SRC_TANGENT) + reflect(SRC_NORMAL, SRC_TANGENT) + refract(SRC_NORMAL, SRC_TANGENT, 0.5);\n"
			"v3 += clamp(SRC_NORMAL, 0.0, 1.0) + mix(SRC_NORMAL, SRC_NORMAL, SRC_NORMAL) + step(0.5, SRC_NORMAL) + smoothstep(0.0, 1.0, SRC_NORMAL);\n"
			"vec4 v4 = trunc(COLOR) + round(COLOR) + pow(COLOR, 2.0) + clamp(COLOR, 0.0, 1.0) + mix(COLOR, COLOR, 0.5) + normalize(COLOR) * length(COLOR);\n"
			"v4 += vec4(f) + vec4(1.0, 2.0, 3.0, 4.0) + vec4(UV, 0.0, 1.0) + vec4(UV, UV) + vec4(f, v3) + vec4(v3, f) + vec4(f, UV, f) + vec4(f, f, UV);\n"
			"v3 += vec3(f) + vec3(UV, f) + vec3(f, UV) + vec3(1.0, 2.0, 3.0); v2 += vec2(f) + vec2(f, 1.0);\n"
			"mat2 a2 = mat2(v2, v2); mat3 a3 = mat3(v3, v3, v3); mat4 a4 = mat4(v4, v4, v4, v4);\n"
			"bool bb = bool(f > 0.0); float ff = float(v2.x);\n"
			"VERTEX = v3 + vec3(v2, ff) + v4.xyz + (a4 * v4).xyz + a3 * v3 + vec3(a2 * v2, 0.0);\n"
			"if (bb) { VERTEX.x = ff; }\n",
			"", "" },
};

// Gives these tests a suite name of their own on top of the shared GL fixture, which they need
// because they compile real shaders.
class ShaderCompilerGL : public varlo_test::GLTest {};

TEST_F(ShaderCompilerGL, TranslatedStagesCompileOnMesaAndGlslang) {
	for (const ShCompGLCase &c : shcomp_gl_cases) {
		SCOPED_TRACE(c.what);
		ShaderCompilerGLES2 compiler;
		// The three stages of a case share one map and one compiler. The first case declares
		// shared_u in both fragment and light code, so this also covers one uniform coming from
		// two stages.
		Map<StringName, SL::Uniform> map;
		const SL::ShaderType types[3] = {
			c.canvas ? SL::SHADER_CANVAS_ITEM_VERTEX : SL::SHADER_MATERIAL_VERTEX,
			c.canvas ? SL::SHADER_CANVAS_ITEM_FRAGMENT : SL::SHADER_MATERIAL_FRAGMENT,
			c.canvas ? SL::SHADER_CANVAS_ITEM_LIGHT : SL::SHADER_MATERIAL_LIGHT,
		};
		const char *sources[3] = { c.vertex, c.fragment, c.light };
		ShCompResult r[3];
		for (int i = 0; i < 3; i++) {
			r[i] = shcomp_translate(compiler, types[i], sources[i], &map);
			// The later steps need all three texts, so the first stage that fails to translate
			// ends the test, showing the printed error and the source.
			ASSERT_EQ(OK, r[i].err) << r[i].printed << sources[i];
		}
		// The light text is left empty here; it belongs to the fragment shader, which is checked
		// next.
		shcomp_expect_glsl(GL_VERTEX_SHADER, shcomp_splice(c.canvas ? shcomp_canvas_vertex_frame : shcomp_material_vertex_frame, r[0].globals, r[0].code, ""));
		// the rasterizer appends the light globals to the fragment globals
		shcomp_expect_glsl(GL_FRAGMENT_SHADER, shcomp_splice(c.canvas ? shcomp_canvas_fragment_frame : shcomp_material_fragment_frame, r[1].globals + r[2].globals, r[1].code, r[2].code));
	}
}

/* ------------------------------------------- spliced into the real program */

// The define lines the rasterizer derives from the three stages' flags.
Vector<const char *> shcomp_material_defines(const ShCompFlags &v, const ShCompFlags &f, const ShCompFlags &l) {
	// The vector holds plain pointers to string literals, which live as long as the program runs,
	// so it can be returned and handed on without copying the text.
	Vector<const char *> d;
	// A varying has to exist on both sides, so a use in either the vertex or the fragment stage
	// switches it on for the whole program. The same holds for the five conditions that follow.
	if (f.use_color_interp || v.use_color_interp)
		d.push_back("#define ENABLE_COLOR_INTERP\n");
	if (f.use_uv_interp || v.use_uv_interp)
		d.push_back("#define ENABLE_UV_INTERP\n");
	if (f.use_uv2_interp || v.use_uv2_interp)
		d.push_back("#define ENABLE_UV2_INTERP\n");
	// Normal mapping needs the tangent even when the shader never names TANGENT: NORMAL =
	// NORMALMAP sets only the normal map bit, and the define has to follow from that.
	if (f.use_tangent_interp || v.use_tangent_interp || f.uses_normalmap)
		d.push_back("#define ENABLE_TANGENT_INTERP\n");
	if (f.use_var1_interp || v.use_var1_interp)
		d.push_back("#define ENABLE_VAR1_INTERP\n");
	if (f.use_var2_interp || v.use_var2_interp)
		d.push_back("#define ENABLE_VAR2_INTERP\n");
	if (f.uses_texscreen)
		d.push_back("#define ENABLE_TEXSCREEN\n");
	if (f.uses_screen_uv)
		d.push_back("#define ENABLE_SCREEN_UV\n");
	if (f.uses_discard)
		d.push_back("#define ENABLE_DISCARD\n");
	if (f.uses_normalmap)
		d.push_back("#define ENABLE_NORMALMAP\n");
	if (l.uses_light)
		d.push_back("#define USE_LIGHT_SHADER_CODE\n");
	// The define applies to the whole program, so TIME in one of the three stages is enough.
	if (v.uses_time || f.uses_time || l.uses_time)
		d.push_back("#define USE_TIME\n");
	return d;
}

// Fixture for the tests that link translated code into the complete material and canvas programs,
// where it has to fit the real declarations and conditionals.
class ShaderCompilerBuiltInPrograms : public varlo_test::GLTest {};

// Each material case goes through the program cache into the material
// program: without a light, with a fragment-lit light (the light code is
// spliced in) and with hardware skinning (BONES and WEIGHTS read attributes).
TEST_F(ShaderCompilerBuiltInPrograms, TranslatedCodeLinksIntoTheMaterialProgram) {
	typedef MaterialShaderGLES2 M;
	// Each row lists the three conditionals to switch on for one version. The first row repeats
	// USE_GLES_OVER_GL only to fill its three places; setting it again changes nothing.
	const M::Conditionals version_sets[3][3] = {
		{ M::USE_GLES_OVER_GL, M::USE_GLES_OVER_GL, M::USE_GLES_OVER_GL },
		{ M::USE_GLES_OVER_GL, M::USE_FRAGMENT_LIGHTING, M::LIGHT_TYPE_OMNI },
		{ M::USE_GLES_OVER_GL, M::USE_SKELETON, M::LIGHT_TYPE_DIRECTIONAL },
	};
	for (const ShCompGLCase &c : shcomp_gl_cases) {
		if (c.canvas)
			continue;
		SCOPED_TRACE(c.what);
		ShaderCompilerGLES2 compiler;
		Map<StringName, SL::Uniform> map;
		const SL::ShaderType types[3] = { SL::SHADER_MATERIAL_VERTEX, SL::SHADER_MATERIAL_FRAGMENT, SL::SHADER_MATERIAL_LIGHT };
		const char *sources[3] = { c.vertex, c.fragment, c.light };
		ShCompFlags flags[3];
		String code[3], globals[3];
		for (int i = 0; i < 3; i++) {
			varlo_test::OutputCapture capture;
			ASSERT_EQ(OK, compiler.compile(sources[i], types[i], code[i], globals[i], flags[i], &map)) << capture.text();
		}
		// The position of a name in this list is the index later given to
		// get_custom_uniform_location, so the order must not change in between. The names carry
		// the underscore that the translator puts before a user's own names, as the program looks
		// for the GLSL spelling.
		Vector<StringName> uniform_names;
		for (Map<StringName, SL::Uniform>::Element *E = map.front(); E; E = E->next())
			uniform_names.push_back("_" + String(E->key()));

		MaterialShaderGLES2 program;
		program.init();
		const uint32_t id = program.create_custom_shader();
		// The vertex stage passes its code before its globals. Fragment and light code go in
		// separately, but their globals are joined, because both stages end up in one fragment
		// shader; the guards around uniforms and helpers keep this from declaring anything twice.
		program.set_custom_shader_code(id, code[0], globals[0], code[1], code[2], globals[1] + globals[2], uniform_names, shcomp_material_defines(flags[0], flags[1], flags[2]));
		program.set_custom_shader(id);
		for (int v = 0; v < 3; v++) {
			SCOPED_TRACE(v);
			// Conditionals stay set on the program between rounds. Without this reset the third
			// version would still carry the fragment lighting and omni light of the second.
			for (int k = 0; k < M::CONDITIONAL_COUNT; k++)
				program.set_conditional(M::Conditionals(k), false);
			for (int k = 0; k < 3; k++)
				program.set_conditional(version_sets[v][k], true);
			varlo_test::OutputCapture capture;
			program.bind();
			const ShaderGLES2::Version *version = program.get_bound_version();
			// Must come before the version is used. A missing version ends the test, while one
			// that exists but did not build is reported by the next check and the remaining
			// versions are still tried.
			ASSERT_TRUE(version != nullptr) << capture.text();
			EXPECT_TRUE(version->ok) << capture.text();
			// every custom uniform of the shader is found in the linked program
			for (int u = 0; u < uniform_names.size(); u++)
				EXPECT_NE(-1, program.get_custom_uniform_location(u)) << str(uniform_names[u]);
		}
		program.unbind();
		program.finish();
	}
}

// The define lines for a canvas-item shader; the light stage's bits count
// with the fragment stage's, since both stages share the fragment shader.
Vector<const char *> shcomp_canvas_defines(const ShCompFlags &v, const ShCompFlags &f, const ShCompFlags &l) {
	// Differs from the material list in asking the light flags as well for varyings, texscreen,
	// screen UV, pixel size and the normal. Without them, a shader that reads VAR1 only in light
	// code would be built without that varying.
	Vector<const char *> d;
	if (v.uses_time || f.uses_time || l.uses_time)
		d.push_back("#define USE_TIME\n");
	if (f.uses_normal || l.uses_normal)
		d.push_back("#define NORMAL_USED\n");
	if (f.uses_normalmap)
		d.push_back("#define USE_NORMALMAP\n");
	if (l.uses_light)
		d.push_back("#define USE_LIGHT_SHADER_CODE\n");
	if (f.use_var1_interp || v.use_var1_interp || l.use_var1_interp)
		d.push_back("#define ENABLE_VAR1_INTERP\n");
	if (f.use_var2_interp || v.use_var2_interp || l.use_var2_interp)
		d.push_back("#define ENABLE_VAR2_INTERP\n");
	if (f.uses_texscreen || l.uses_texscreen)
		d.push_back("#define ENABLE_TEXSCREEN\n");
	if (f.uses_screen_uv || l.uses_screen_uv)
		d.push_back("#define ENABLE_SCREEN_UV\n");
	if (f.uses_texpixel_size || l.uses_texpixel_size)
		d.push_back("#define USE_TEXPIXEL_SIZE\n");
	// Only light code is asked here, because the shadow colour is an output of that stage. In the
	// same way the world vertex define below depends on the vertex stage alone.
	if (l.uses_shadow_color)
		d.push_back("#define USE_LIGHT_SHADOW_COLOR\n");
	if (v.uses_worldvec)
		d.push_back("#define USE_WORLD_VEC\n");
	return d;
}

// Canvas shaders (the table's, and one whose light code alone reads what
// the fragment code must switch on) go into the canvas program: unlit, lit,
// and lit with shadows.
TEST_F(ShaderCompilerBuiltInPrograms, TranslatedCodeLinksIntoTheCanvasProgram) {
	typedef CanvasShaderGLES2 C;
	// The fragment source is empty, so its flags switch nothing on. VAR1 and VAR2 are written in
	// vertex code, but texscreen, screen UV, pixel size and the normal are requested by the light
	// stage alone, and the program builds only if shcomp_canvas_defines counts that stage.
	ShCompGLCase light_only = { "light code alone reads varyings, pixel size, screen UV and normal", true, "VAR1 = vec4(1.0); VAR2 = COLOR;", "",
		"LIGHT = LIGHT_COLOR * (VAR1 + VAR2) * vec4(TEXTURE_PIXEL_SIZE, SCREEN_UV) * NORMAL.z; LIGHT.rgb += texscreen(UV);" };
	// Keeps pointers and not copies. Both the static table and light_only outlive the loop that
	// reads them.
	Vector<const ShCompGLCase *> cases;
	for (const ShCompGLCase &c : shcomp_gl_cases) {
		if (c.canvas)
			cases.push_back(&c);
	}
	cases.push_back(&light_only);
	for (int n = 0; n < cases.size(); n++) {
		const ShCompGLCase &c = *cases[n];
		SCOPED_TRACE(c.what);
		ShaderCompilerGLES2 compiler;
		Map<StringName, SL::Uniform> map;
		const SL::ShaderType types[3] = { SL::SHADER_CANVAS_ITEM_VERTEX, SL::SHADER_CANVAS_ITEM_FRAGMENT, SL::SHADER_CANVAS_ITEM_LIGHT };
		const char *sources[3] = { c.vertex, c.fragment, c.light };
		ShCompFlags flags[3];
		String code[3], globals[3];
		for (int i = 0; i < 3; i++) {
			varlo_test::OutputCapture capture;
			ASSERT_EQ(OK, compiler.compile(sources[i], types[i], code[i], globals[i], flags[i], &map)) << capture.text();
		}
		Vector<StringName> uniform_names;
		for (Map<StringName, SL::Uniform>::Element *E = map.front(); E; E = E->next())
			uniform_names.push_back("_" + String(E->key()));

		// Each case gets a program object of its own, so no custom code or built version passes
		// from one case to the next.
		CanvasShaderGLES2 program;
		program.init();
		const uint32_t id = program.create_custom_shader();
		program.set_custom_shader_code(id, code[0], globals[0], code[1], code[2], globals[1] + globals[2], uniform_names, shcomp_canvas_defines(flags[0], flags[1], flags[2]));
		program.set_custom_shader(id);
		for (int v = 0; v < 3; v++) {
			SCOPED_TRACE(v);
			// All four conditionals are set in each round, to true or false, so no reset is
			// needed: round 0 is unlit, round 1 lit, round 2 lit with shadows and their filter.
			program.set_conditional(C::USE_GLES_OVER_GL, true);
			program.set_conditional(C::USE_LIGHTING, v >= 1);
			program.set_conditional(C::USE_SHADOWS, v == 2);
			program.set_conditional(C::SHADOW_PCF5, v == 2);
			varlo_test::OutputCapture capture;
			program.bind();
			const ShaderGLES2::Version *version = program.get_bound_version();
			ASSERT_TRUE(version != nullptr) << capture.text();
			EXPECT_TRUE(version->ok) << capture.text();
			// GL has no location for a uniform the linker removed as unused, so each uniform of a
			// case in the table must influence the result in every version. For light_only the
			// list is empty and the loop does nothing.
			for (int u = 0; u < uniform_names.size(); u++)
				EXPECT_NE(-1, program.get_custom_uniform_location(u)) << str(uniform_names[u]);
		}
		// The program is released from use before finish() tears it down, once all three versions
		// have been checked.
		program.unbind();
		program.finish();
	}
}

} // namespace
