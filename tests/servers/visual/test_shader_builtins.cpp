/*************************************************************************/
/*  test_shader_builtins.cpp                                             */
/*************************************************************************/
// The shading language's vocabulary: built-in variables per shader type,
// function and operator signatures, and the two checks that type every
// operator and call and compute operations on constants.
#include "servers/visual/shader_language.h"

#include "shader_parser_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <vector>

using namespace shader_parser_test;

namespace {

// Checks the shader language's tables and the two validators that use them. Some tests read the
// tables and their lookups directly; others build nodes by hand in ShaderBuiltinsFixture and pass
// them to validate_operator or validate_function_call, or compile short sources and compare the
// resulting type, error or dumped body. The validators return null for a refusal, the same node
// with its type filled in, or a constant node that replaces it. Row numbers and counts are written
// out, so adding or moving a table row means updating several tests together.
std::string shader_builtins_join(const List<String> &p_list, int p_from, int p_count) {
	std::string s;
	int i = 0;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next(), i++) {
		if (i < p_from || i >= p_from + p_count)
			continue;
		s += (s.empty() ? "" : " ") + str(E->get());
	}
	return s;
}

// A parser with one variable node per type to build operator nodes from.
struct ShaderBuiltinsFixture {
	SL::Parser parser;
	// Parent of the nodes made by the helpers below. It belongs to the parser's program, so it
	// must not be used after the fixture is gone.
	SL::BlockNode *block;

	ShaderBuiltinsFixture() :
			parser(Vector<SL::Token>()) {
		// The token list is empty and nothing is parsed, so the program and its body have to be
		// made by hand, in this order, before any other node can hang below them.
		parser.program = parser.create_node<SL::ProgramNode>(nullptr);
		parser.program->body = parser.create_node<SL::BlockNode>(parser.program);
		block = parser.program->body;
	}

	SL::Node *var(SL::DataType p_type) {
		SL::VariableNode *v = parser.create_node<SL::VariableNode>(block);
		v->name = "v";
		// The type is written straight into the node, since the name v is never declared in the
		// block.
		v->datatype_cache = p_type;
		return v;
	}

	SL::Node *constant(SL::DataType p_type, const Variant &p_value) {
		// Type and value are stored separately and not compared here; the caller has to pass a
		// matching pair, such as TYPE_VEC4 with a Plane.
		SL::ConstantNode *c = parser.create_node<SL::ConstantNode>(block);
		c->datatype = p_type;
		c->value = p_value;
		return c;
	}

	SL::OperatorNode *op(SL::Operator p_op, SL::Node *p_a, SL::Node *p_b = nullptr) {
		SL::OperatorNode *o = parser.create_node<SL::OperatorNode>(block);
		o->op = p_op;
		o->arguments.push_back(p_a);
		// Without a second operand the node gets one argument, which is the form of the unary
		// operators.
		if (p_b)
			o->arguments.push_back(p_b);
		return o;
	}
};

} // namespace

TEST(ShaderBuiltins, TableSizes) {
	int functions = 0;
	// The function table ends with a null name, and the operator table below with OP_MAX; the
	// loops rely on these end rows.
	while (SL::intrinsic_func_defs[functions].name)
		functions++;
	int operators = 0;
	while (SL::operator_defs[operators].op != SL::OP_MAX)
		operators++;
	// Other tests build on this count: the keyword list adds 135 words for functions, and texpos
	// is expected in the last row, 134.
	EXPECT_EQ(functions, 135);
	EXPECT_EQ(operators, 106);
	// No row uses the fifth argument slot.
	for (int i = 0; i < functions; i++)
		EXPECT_EQ(SL::intrinsic_func_defs[i].args[4], SL::TYPE_VOID) << SL::intrinsic_func_defs[i].name;
}

TEST(ShaderBuiltins, KeywordListPerShaderType) {
	static const struct {
		SL::ShaderType type;
		int builtin_count;
		const char *builtins;
	} cases[] = {
		{ SL::SHADER_MATERIAL_VERTEX, 23, "SRC_VERTEX SRC_NORMAL SRC_TANGENT SRC_BINORMALF VERTEX NORMAL TANGENT BINORMAL UV UV2 COLOR BONES WEIGHTS VAR1 VAR2 SPEC_EXP POINT_SIZE WORLD_MATRIX INV_CAMERA_MATRIX PROJECTION_MATRIX MODELVIEW_MATRIX INSTANCE_ID TIME" },
		{ SL::SHADER_MATERIAL_FRAGMENT, 24, "VERTEX POSITION NORMAL TANGENT BINORMAL NORMALMAP NORMALMAP_DEPTH UV UV2 COLOR VAR1 VAR2 DIFFUSE DIFFUSE_ALPHA SPECULAR EMISSION SPEC_EXP GLOW SHADE_PARAM DISCARD SCREEN_UV POINT_COORD INV_CAMERA_MATRIX TIME" },
		{ SL::SHADER_MATERIAL_LIGHT, 12, "NORMAL LIGHT_DIR LIGHT_DIFFUSE LIGHT_SPECULAR EYE_VEC DIFFUSE SPECULAR SPECULAR_EXP SHADE_PARAM LIGHT POINT_COORD TIME" },
		{ SL::SHADER_CANVAS_ITEM_VERTEX, 12, "SRC_VERTEX VERTEX WORLD_VERTEX UV COLOR VAR1 VAR2 POINT_SIZE WORLD_MATRIX PROJECTION_MATRIX EXTRA_MATRIX TIME" },
		{ SL::SHADER_CANVAS_ITEM_FRAGMENT, 14, "SRC_COLOR POSITION NORMAL NORMALMAP NORMALMAP_DEPTH UV COLOR TEXTURE TEXTURE_PIXEL_SIZE VAR1 VAR2 SCREEN_UV POINT_COORD TIME" },
		{ SL::SHADER_CANVAS_ITEM_LIGHT, 17, "POSITION NORMAL UV COLOR TEXTURE TEXTURE_PIXEL_SIZE VAR1 VAR2 SCREEN_UV LIGHT_VEC LIGHT_HEIGHT LIGHT_COLOR LIGHT_UV LIGHT SHADOW POINT_COORD TIME" },
		{ SL::SHADER_POST_PROCESS, 6, "IN_COLOR IN_POSITION OUT_COLOR SCREEN_POS SCREEN_TEXEL_SIZE TIME" },
		{ SL::ShaderType(7), 0, "" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(int(c.type));
		List<String> words;
		// A word already in the list shows that get_keyword_list appends and does not clear it.
		words.push_back("kept");
		SL::get_keyword_list(c.type, &words);
		// One kept word, six general words, one word per function row and the built-ins: for the
		// material vertex shader 1 + 6 + 135 + 23 = 165.
		ASSERT_EQ(words.size(), 1 + 6 + 135 + c.builtin_count);
		EXPECT_EQ(shader_builtins_join(words, 0, 7), "kept uniform texture cubemap color if else");
		// Function names come once per table row, not once per name, so vec2 appears twice in a
		// row.
		EXPECT_EQ(shader_builtins_join(words, 7, 5), "bool float vec2 vec2 vec3");
		// Function words start at index 7, so row 131 is word 138 and the four words end with row
		// 134.
		EXPECT_EQ(shader_builtins_join(words, 7 + 131, 4), "tex texcube texscreen texpos");
		// Built-ins follow the last function word, from index 142. The type value 7 in the final
		// case matches no shader type and must add none.
		EXPECT_EQ(shader_builtins_join(words, 7 + 135, c.builtin_count), c.builtins);
	}
}

// The rows a name or an operator is looked up in: all of them, in table
// order, so the first matching row still decides.
TEST(ShaderBuiltins, RowsOfANameAndOfAnOperator) {
	static const struct {
		const char *name;
		// Table indices expected for the name; an empty list means that no function has it. VERTEX
		// is such a case, being a built-in variable.
		std::vector<int> rows;
	} names[] = {
		{ "bool", { 0 } },
		{ "vec4", { 8, 9, 10, 11, 12, 13, 14, 15 } },
		{ "sin", { 19 } },
		{ "atan2", { 25 } },
		{ "texpos", { 134 } },
		{ "nosuch", {} },
		{ "VERTEX", {} },
		{ "", {} },
	};
	for (const auto &c : names) {
		SCOPED_TRACE(c.name);
		const int *rows = nullptr;
		const int count = SL::get_intrinsic_rows(StringName(String(c.name)), &rows);
		// With a count of 0 the range is empty, so the comparison holds whether or not the lookup
		// set the pointer.
		EXPECT_EQ(std::vector<int>(rows, rows + count), c.rows);
	}
	// Rows of one name wherever they sit: clamp's vector-by-float rows follow
	// its four generic ones.
	const int *clamp_rows = nullptr;
	const int clamp_count = SL::get_intrinsic_rows(StringName("clamp"), &clamp_rows);
	// Four generic rows and three vector-by-float ones; the loop then expects them next to each
	// other and in rising order.
	ASSERT_EQ(clamp_count, 7);
	for (int i = 0; i < clamp_count; i++) {
		EXPECT_STREQ(SL::intrinsic_func_defs[clamp_rows[i]].name, "clamp");
		if (i > 0) {
			EXPECT_EQ(clamp_rows[i], clamp_rows[i - 1] + 1);
		}
	}

	static const struct {
		SL::Operator op;
		// The rows of an operator form one block, given by its first index and length: OP_ADD
		// covers 8 to 11. OP_CALL has no rows, and its first index is never used.
		int first;
		int count;
	} ops[] = {
		{ SL::OP_ASSIGN, 0, 8 },
		{ SL::OP_ADD, 8, 4 },
		{ SL::OP_NEG, 85, 4 },
		{ SL::OP_NOT, 89, 1 },
		{ SL::OP_CMP_EQ, 90, 5 },
		{ SL::OP_CMP_AND, 105, 1 },
		{ SL::OP_CALL, 0, 0 },
	};
	for (const auto &c : ops) {
		SCOPED_TRACE(int(c.op));
		const int *rows = nullptr;
		const int count = SL::get_operator_rows(c.op, &rows);
		// Must stop the test on a mismatch, because the loop reads as many entries as the table of
		// cases says.
		ASSERT_EQ(count, c.count);
		for (int i = 0; i < count; i++) {
			// The lookup yields indices into operator_defs: for OP_NEG, entry 2 must be 85 + 2 =
			// 87.
			EXPECT_EQ(rows[i], c.first + i);
			EXPECT_EQ(SL::operator_defs[rows[i]].op, c.op);
		}
	}
}

TEST(ShaderBuiltins, FunctionSignatures) {
	static const char *const decls = "float f; vec2 a; vec3 b; vec4 c; uniform texture t; uniform cubemap q;\n";
	static const struct {
		const char *call;
		// Void is free to mark a refusal because none of the accepted calls listed here returns
		// it.
		SL::DataType type; // TYPE_VOID: refused
	} cases[] = {
		{ "atan2(f, f)", SL::TYPE_FLOAT },
		{ "sinh(f)", SL::TYPE_FLOAT },
		{ "sinh(a)", SL::TYPE_VOID },
		{ "pow(b, f)", SL::TYPE_VEC3 },
		{ "pow(f, b)", SL::TYPE_VOID },
		{ "trunc(c)", SL::TYPE_VEC4 },
		{ "round(a)", SL::TYPE_VEC2 },
		{ "mod(b, b)", SL::TYPE_VEC3 },
		{ "mod(b, f)", SL::TYPE_VOID },
		{ "clamp(c, f, f)", SL::TYPE_VEC4 },
		{ "clamp(f, a, a)", SL::TYPE_VOID },
		{ "mix(a, a, f)", SL::TYPE_VEC2 },
		{ "mix(f, f, a)", SL::TYPE_VOID },
		{ "smoothstep(f, f, b)", SL::TYPE_VEC3 },
		{ "smoothstep(b, b, f)", SL::TYPE_VOID },
		{ "length(c)", SL::TYPE_FLOAT },
		{ "length(f)", SL::TYPE_VOID },
		{ "distance(a, a)", SL::TYPE_FLOAT },
		{ "cross(b, b)", SL::TYPE_VEC3 },
		{ "cross(c, c)", SL::TYPE_VOID },
		{ "normalize(f)", SL::TYPE_VOID },
		{ "reflect(b, b)", SL::TYPE_VEC3 },
		{ "refract(b, b, f)", SL::TYPE_VEC3 },
		{ "tex(t, a)", SL::TYPE_VEC4 },
		{ "tex(q, b)", SL::TYPE_VOID },
		{ "texcube(q, b)", SL::TYPE_VEC4 },
		{ "texscreen(a)", SL::TYPE_VEC3 },
		{ "mat3(b, b, b)", SL::TYPE_MAT3 },
		{ "mat4(c, c, c)", SL::TYPE_VOID },
		{ "vec4(f, a, f)", SL::TYPE_VEC4 },
		{ "vec4(b, b)", SL::TYPE_VOID },
		{ "color(f, b)", SL::TYPE_VEC4 },
		{ "float(a)", SL::TYPE_VOID },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.call);
		// In parentheses, so that a constructor is not read as a declaration.
		const std::string code = std::string(decls) + "(" + c.call + ");";
		const CompileResult r = compile(code.c_str());
		if (c.type == SL::TYPE_VOID) {
			EXPECT_EQ(r.err, ERR_PARSE_ERROR);
			const std::string call = c.call;
			// The message names the function up to its opening parenthesis, as pow for "pow(f,
			// b)". The color constructor is the exception and is reported as vec4.
			EXPECT_EQ(r.error, "Invalid arguments to function/constructor: " + (call.compare(0, 5, "color") == 0 ? std::string("vec4") : call.substr(0, call.find('('))));
			EXPECT_EQ(r.line, 1);
		} else {
			// The compile error is printed on failure, and the type is checked only once the
			// source was accepted.
			ASSERT_EQ(r.err, OK) << r.error;
			EXPECT_EQ(r.last_type, c.type);
		}
	}
}

TEST(ShaderBuiltins, OperatorSignatures) {
	static const struct {
		SL::Operator op;
		SL::DataType a, b;
		SL::DataType ret;
		// A separate flag is needed here, since void is the proper result of an accepted
		// assignment. When it is set, ret is not looked at.
		bool refused;
	} cases[] = {
		{ SL::OP_ASSIGN, SL::TYPE_MAT2, SL::TYPE_MAT2, SL::TYPE_VOID, false },
		{ SL::OP_ASSIGN, SL::TYPE_TEXTURE, SL::TYPE_TEXTURE, SL::TYPE_VOID, true },
		{ SL::OP_ASSIGN, SL::TYPE_FLOAT, SL::TYPE_VEC2, SL::TYPE_VOID, true },
		{ SL::OP_ADD, SL::TYPE_VEC3, SL::TYPE_VEC3, SL::TYPE_VEC3, false },
		{ SL::OP_ADD, SL::TYPE_VEC3, SL::TYPE_FLOAT, SL::TYPE_VOID, true },
		{ SL::OP_ADD, SL::TYPE_MAT2, SL::TYPE_MAT2, SL::TYPE_VOID, true },
		{ SL::OP_MUL, SL::TYPE_VEC2, SL::TYPE_MAT3, SL::TYPE_VEC2, false },
		{ SL::OP_MUL, SL::TYPE_MAT4, SL::TYPE_VEC2, SL::TYPE_VEC2, false },
		{ SL::OP_MUL, SL::TYPE_MAT4, SL::TYPE_VEC3, SL::TYPE_VEC3, false },
		{ SL::OP_MUL, SL::TYPE_VEC3, SL::TYPE_MAT4, SL::TYPE_VOID, true },
		{ SL::OP_MUL, SL::TYPE_VEC4, SL::TYPE_MAT4, SL::TYPE_VEC4, false },
		{ SL::OP_MUL, SL::TYPE_MAT3, SL::TYPE_MAT3, SL::TYPE_MAT3, false },
		{ SL::OP_MUL, SL::TYPE_MAT3, SL::TYPE_MAT4, SL::TYPE_VOID, true },
		{ SL::OP_DIV, SL::TYPE_FLOAT, SL::TYPE_VEC4, SL::TYPE_VEC4, false },
		{ SL::OP_DIV, SL::TYPE_VEC2, SL::TYPE_MAT2, SL::TYPE_VOID, true },
		{ SL::OP_ASSIGN_ADD, SL::TYPE_VEC4, SL::TYPE_FLOAT, SL::TYPE_VOID, false },
		{ SL::OP_ASSIGN_ADD, SL::TYPE_FLOAT, SL::TYPE_VEC4, SL::TYPE_VOID, true },
		{ SL::OP_ASSIGN_SUB, SL::TYPE_VEC2, SL::TYPE_FLOAT, SL::TYPE_VOID, false },
		{ SL::OP_ASSIGN_MUL, SL::TYPE_VEC3, SL::TYPE_MAT4, SL::TYPE_VOID, false },
		{ SL::OP_ASSIGN_MUL, SL::TYPE_MAT2, SL::TYPE_MAT2, SL::TYPE_VOID, false },
		{ SL::OP_ASSIGN_MUL, SL::TYPE_VEC2, SL::TYPE_MAT3, SL::TYPE_VOID, true },
		{ SL::OP_ASSIGN_DIV, SL::TYPE_VEC3, SL::TYPE_FLOAT, SL::TYPE_VOID, false },
		{ SL::OP_ASSIGN_DIV, SL::TYPE_MAT3, SL::TYPE_MAT3, SL::TYPE_VOID, true },
		{ SL::OP_NEG, SL::TYPE_VEC4, SL::TYPE_VOID, SL::TYPE_VEC4, false },
		{ SL::OP_NEG, SL::TYPE_MAT2, SL::TYPE_VOID, SL::TYPE_VOID, true },
		{ SL::OP_NOT, SL::TYPE_BOOL, SL::TYPE_VOID, SL::TYPE_BOOL, false },
		{ SL::OP_NOT, SL::TYPE_FLOAT, SL::TYPE_VOID, SL::TYPE_VOID, true },
		{ SL::OP_CMP_EQ, SL::TYPE_BOOL, SL::TYPE_BOOL, SL::TYPE_BOOL, false },
		{ SL::OP_CMP_NEQ, SL::TYPE_VEC4, SL::TYPE_VEC4, SL::TYPE_BOOL, false },
		{ SL::OP_CMP_LESS, SL::TYPE_VEC2, SL::TYPE_VEC2, SL::TYPE_VOID, true },
		{ SL::OP_CMP_GEQ, SL::TYPE_FLOAT, SL::TYPE_FLOAT, SL::TYPE_BOOL, false },
		{ SL::OP_CMP_AND, SL::TYPE_BOOL, SL::TYPE_BOOL, SL::TYPE_BOOL, false },
		{ SL::OP_CMP_OR, SL::TYPE_FLOAT, SL::TYPE_FLOAT, SL::TYPE_VOID, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(SL::op_names[c.op]) + " " + str(SL::get_datatype_name(c.a)) + " " + str(SL::get_datatype_name(c.b)));
		ShaderBuiltinsFixture fx;
		// A void second type stands for a missing operand, so the node is built with a single
		// argument.
		SL::OperatorNode *node = fx.op(c.op, fx.var(c.a), c.b == SL::TYPE_VOID ? nullptr : fx.var(c.b));
		SL::Node *result = SL::validate_operator(fx.parser, node);
		if (c.refused) {
			EXPECT_EQ(result, nullptr);
		} else {
			// Operands that are variables cannot be computed, so the validator must hand back the
			// very node it was given, now with its result type filled in.
			ASSERT_EQ(result, node);
			EXPECT_EQ(node->return_cache, c.ret);
		}
	}
}

TEST(ShaderBuiltins, ConstantOperandsAreComputed) {
	static const struct {
		SL::Operator op;
		SL::DataType a_type;
		Variant a;
		SL::DataType b_type;
		Variant b;
		// Expected text of the computed constant as dump writes it.
		const char *folded; // nullptr: stays an operator node
	} cases[] = {
		{ SL::OP_ADD, SL::TYPE_FLOAT, 1.5, SL::TYPE_FLOAT, 2.0, "3.5" },
		{ SL::OP_DIV, SL::TYPE_FLOAT, 1.0, SL::TYPE_FLOAT, 4.0, "0.25" },
		{ SL::OP_MUL, SL::TYPE_VEC2, Vector2(1, 2), SL::TYPE_FLOAT, 3.0, "vec2(3,6)" },
		{ SL::OP_SUB, SL::TYPE_VEC3, Vector3(1, 2, 3), SL::TYPE_VEC3, Vector3(1, 1, 1), "vec3(0,1,2)" },
		{ SL::OP_NEG, SL::TYPE_VEC4, Plane(1, 2, 3, 4), SL::TYPE_VOID, Variant(), "vec4(-1,-2,-3,-4)" },
		{ SL::OP_NOT, SL::TYPE_BOOL, true, SL::TYPE_VOID, Variant(), "false" },
		{ SL::OP_CMP_GREATER, SL::TYPE_FLOAT, 1.0, SL::TYPE_FLOAT, 2.0, "false" },
		{ SL::OP_CMP_EQ, SL::TYPE_VEC4, Plane(1, 2, 3, 4), SL::TYPE_VEC4, Plane(1, 2, 3, 4), "true" },
		{ SL::OP_CMP_AND, SL::TYPE_BOOL, true, SL::TYPE_BOOL, false, "false" },
		// Value arithmetic that has no answer keeps the operation.
		{ SL::OP_MUL, SL::TYPE_VEC4, Plane(1, 1, 1, 1), SL::TYPE_FLOAT, 0.5, nullptr },
		{ SL::OP_DIV, SL::TYPE_FLOAT, 2.0, SL::TYPE_VEC2, Vector2(1, 2), nullptr },
		// Assignments are never computed.
		{ SL::OP_ASSIGN, SL::TYPE_FLOAT, 1.0, SL::TYPE_FLOAT, 2.0, nullptr },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(SL::op_names[c.op]);
		ShaderBuiltinsFixture fx;
		SL::OperatorNode *node = fx.op(c.op, fx.constant(c.a_type, c.a), c.b_type == SL::TYPE_VOID ? nullptr : fx.constant(c.b_type, c.b));
		SL::Node *result = SL::validate_operator(fx.parser, node);
		// Every case here has a valid signature, so null would mean a refusal and not merely an
		// operation left uncomputed.
		ASSERT_NE(result, nullptr);
		if (!c.folded) {
			// The types fit but no value could be computed, or the operator assigns; the node
			// stays in the tree as it was.
			EXPECT_EQ(result, node);
			continue;
		}
		// Has to hold before the cast to ConstantNode below.
		ASSERT_EQ(result->type, SL::Node::TYPE_CONSTANT);
		// The constant takes the operator's place in the tree and therefore needs the same parent.
		EXPECT_EQ(result->parent, node->parent);
		// The constant carries the operator's result type, not that of its operands: comparing two
		// vec4 values gives a bool.
		EXPECT_EQ(static_cast<SL::ConstantNode *>(result)->datatype, node->return_cache);
		EXPECT_EQ(dump(result), c.folded);
	}
}

TEST(ShaderBuiltins, ConstructorsOfConstants) {
	static const struct {
		const char *code;
		// A computed constructor shows up as a plain value, with a single number spread over the
		// vector: vec2(0.5) becomes vec2(0.5,0.5). The mat3 row remains a constructor node, though
		// its three vec3 arguments are computed.
		const char *body;
	} cases[] = {
		{ "float a = float(1.1);", "{ (= a 1.1) }" },
		{ "vec2 a = vec2(0.5);", "{ (= a vec2(0.5,0.5)) }" },
		{ "vec3 a = vec3(vec2(1.0, 2.0), 3.0);", "{ (= a vec3(1,2,3)) }" },
		{ "vec3 a = vec3(1.0, vec2(2.0, 3.0));", "{ (= a vec3(1,2,3)) }" },
		{ "vec4 a = vec4(1.0, 2.0, vec2(3.0, 4.0));", "{ (= a vec4(1,2,3,4)) }" },
		{ "vec4 a = vec4(vec3(1.0, 2.0, 3.0), 4.0);", "{ (= a vec4(1,2,3,4)) }" },
		{ "vec4 a = vec4(vec2(1.0, 2.0), vec2(3.0, 4.0));", "{ (= a vec4(1,2,3,4)) }" },
		{ "bool a = bool(false);", "{ (= a false) }" },
		{ "mat3 m = mat3(vec3(1.0), vec3(2.0), vec3(3.0));", "{ (= m (() mat3 vec3(1,1,1) vec3(2,2,2) vec3(3,3,3))) }" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.code);
		const CompileResult r = compile(c.code);
		ASSERT_EQ(r.err, OK) << r.error;
		EXPECT_EQ(r.body, c.body);
	}
	// Folded constructors go through single precision: 1.1 is the float
	// nearest to it, not the double.
	ShaderBuiltinsFixture fx;
	// Built by hand so that the stored number can be read; the printed form "1.1" in the cases
	// above would not reveal the lost precision.
	SL::OperatorNode *ctor = fx.parser.create_node<SL::OperatorNode>(fx.block);
	ctor->op = SL::OP_CONSTRUCT;
	SL::VariableNode *name = fx.parser.create_node<SL::VariableNode>(ctor);
	name->name = "float";
	// The first argument of a constructor node is its name, and the values follow from the second
	// on.
	ctor->arguments.push_back(name);
	ctor->arguments.push_back(fx.constant(SL::TYPE_FLOAT, 1.1));
	SL::Node *result = SL::validate_function_call(fx.parser, ctor);
	ASSERT_NE(result, nullptr);
	ASSERT_EQ(result->type, SL::Node::TYPE_CONSTANT);
	// Widened back to double, 1.1f is about 1.10000002, so a value kept in double precision would
	// fail this check.
	EXPECT_EQ(double(static_cast<SL::ConstantNode *>(result)->value), double(1.1f));
}

TEST(ShaderBuiltins, UserFunctionsMatchNameAndArguments) {
	static const struct {
		const char *code;
		const char *error; // nullptr: accepted
		// Null in the refused row, so it may be read only where no error is expected. In the
		// accepted rows the user call remains a call even with constant arguments. The last row
		// passes five arguments, although no built-in function row has more than four.
		const char *body;
	} cases[] = {
		{ "float twice(float x) { return x * 2.0; }\nfloat half(float x) { return x * 0.5; }\nfloat a = twice(1.0);", nullptr, "{ (= a (call twice 1)) }" },
		{ "float g(float x) { return x; }\nfloat h(vec2 v) { return g(v.x); }\nfloat a = h(vec2(1.0));", nullptr, "{ (= a (call h vec2(1,1))) }" },
		{ "float g(float x) { return x; }\nfloat a = g(1.0, 2.0);", "Invalid arguments to function/constructor: g", nullptr },
		{ "float g(float a, float b, float c, float d, float e) { return a; }\nfloat a = g(1.0, 2.0, 3.0, 4.0, 5.0);", nullptr, "{ (= a (call g 1 2 3 4 5)) }" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.code);
		const CompileResult r = compile(c.code);
		// The presence of an error text decides which of the two results is compared.
		if (c.error) {
			EXPECT_EQ(r.err, ERR_PARSE_ERROR);
			EXPECT_EQ(r.error, c.error);
		} else {
			ASSERT_EQ(r.err, OK) << r.error;
			EXPECT_EQ(r.body, c.body);
		}
	}
}

TEST(ShaderBuiltins, MalformedNodesAreRefused) {
	// Set up before the first refusal, since the reports are counted at the end.
	varlo_test::OutputCapture capture;
	ShaderBuiltinsFixture fx;
	// Three operands: no operator takes them.
	SL::OperatorNode *three = fx.op(SL::OP_ADD, fx.var(SL::TYPE_FLOAT), fx.var(SL::TYPE_FLOAT));
	// The helper takes two operands at most, so the third is added to the finished node.
	three->arguments.push_back(fx.var(SL::TYPE_FLOAT));
	EXPECT_EQ(SL::validate_operator(fx.parser, three), nullptr);
	// A call whose first argument is no name.
	SL::OperatorNode *call = fx.op(SL::OP_CALL, fx.constant(SL::TYPE_FLOAT, 1.0));
	// The called function's name is expected in a variable node at the front; the constant placed
	// there must be refused and not read as one.
	EXPECT_EQ(SL::validate_function_call(fx.parser, call), nullptr);
	// An operator that is no call.
	EXPECT_EQ(SL::validate_function_call(fx.parser, fx.op(SL::OP_ADD, fx.var(SL::TYPE_FLOAT))), nullptr);
	// Each of the three refusals reports one error of its own, besides returning null.
	EXPECT_EQ(capture.errors().size(), 3u);
}
