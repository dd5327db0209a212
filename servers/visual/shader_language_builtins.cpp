/*************************************************************************/
/*  shader_language_builtins.cpp                                         */
/*************************************************************************/
// The vocabulary every shader gets: built-in variables per shader type,
// built-in functions and constructors, operator signatures, and the two
// checks the expression parser runs on every operator and call (which also
// compute operations on constants while the tree is built).
//
// Index:
//   built-in variable tables ........ *_builtins_defs
//   read-only built-ins ............. builtin readonly tables (see below)
//   functions and constructors ...... intrinsic_func_defs
//   operator signatures ............. operator_defs
//   validate_operator, validate_function_call, get_keyword_list
//
// Row order matters: lookups take the first matching row, and the keyword
// list repeats the function table row by row.
#include "servers/visual/shader_language.h"

#include "core/error_macros.h"

#include <cstring>

// Pastes its argument onto TYPE_, so SHL_T(VEC3) becomes ShaderLanguage::TYPE_VEC3 and a table
// cell must be spelled exactly like the enum suffix. SHL_V is the VOID cell that pads unused
// argument slots. Both are undefined again at the end of the file.
#define SHL_T(m_t) ShaderLanguage::TYPE_##m_t
#define SHL_V SHL_T(VOID)

// ---------------------------------------------------------------------------
// Built-in variables per shader type.

const ShaderLanguage::BuiltinsDef ShaderLanguage::vertex_builtins_defs[] = {
	{ "SRC_VERTEX", SHL_T(VEC3) },
	{ "SRC_NORMAL", SHL_T(VEC3) },
	{ "SRC_TANGENT", SHL_T(VEC3) },
	{ "SRC_BINORMALF", SHL_T(FLOAT) },
	{ "VERTEX", SHL_T(VEC3) },
	{ "NORMAL", SHL_T(VEC3) },
	{ "TANGENT", SHL_T(VEC3) },
	{ "BINORMAL", SHL_T(VEC3) },
	{ "UV", SHL_T(VEC2) },
	{ "UV2", SHL_T(VEC2) },
	{ "COLOR", SHL_T(VEC4) },
	{ "BONES", SHL_T(VEC4) },
	{ "WEIGHTS", SHL_T(VEC4) },
	{ "VAR1", SHL_T(VEC4) },
	{ "VAR2", SHL_T(VEC4) },
	{ "SPEC_EXP", SHL_T(FLOAT) },
	{ "POINT_SIZE", SHL_T(FLOAT) },
	{ "WORLD_MATRIX", SHL_T(MAT4) },
	{ "INV_CAMERA_MATRIX", SHL_T(MAT4) },
	{ "PROJECTION_MATRIX", SHL_T(MAT4) },
	{ "MODELVIEW_MATRIX", SHL_T(MAT4) },
	{ "INSTANCE_ID", SHL_T(FLOAT) },
	{ "TIME", SHL_T(FLOAT) },
	{ nullptr, SHL_V }
};

// Like the other variable tables, this one ends in a row whose name is nullptr, and
// get_keyword_list walks it until that row, so new entries must go above it. DISCARD is the only
// BOOL variable in these tables. DIFFUSE and DIFFUSE_ALPHA are separate entries of different
// width, VEC3 and VEC4.
const ShaderLanguage::BuiltinsDef ShaderLanguage::fragment_builtins_defs[] = {
	{ "VERTEX", SHL_T(VEC3) },
	{ "POSITION", SHL_T(VEC4) },
	{ "NORMAL", SHL_T(VEC3) },
	{ "TANGENT", SHL_T(VEC3) },
	{ "BINORMAL", SHL_T(VEC3) },
	{ "NORMALMAP", SHL_T(VEC3) },
	{ "NORMALMAP_DEPTH", SHL_T(FLOAT) },
	{ "UV", SHL_T(VEC2) },
	{ "UV2", SHL_T(VEC2) },
	{ "COLOR", SHL_T(VEC4) },
	{ "VAR1", SHL_T(VEC4) },
	{ "VAR2", SHL_T(VEC4) },
	{ "DIFFUSE", SHL_T(VEC3) },
	{ "DIFFUSE_ALPHA", SHL_T(VEC4) },
	{ "SPECULAR", SHL_T(VEC3) },
	{ "EMISSION", SHL_T(VEC3) },
	{ "SPEC_EXP", SHL_T(FLOAT) },
	{ "GLOW", SHL_T(FLOAT) },
	{ "SHADE_PARAM", SHL_T(FLOAT) },
	{ "DISCARD", SHL_T(BOOL) },
	{ "SCREEN_UV", SHL_T(VEC2) },
	{ "POINT_COORD", SHL_T(VEC2) },
	{ "INV_CAMERA_MATRIX", SHL_T(MAT4) },
	{ "TIME", SHL_T(FLOAT) },
	{ nullptr, SHL_V }
};

// The exponent is called SPECULAR_EXP here but SPEC_EXP in the vertex and fragment tables, so the
// same spelling does not carry over between shader types.
const ShaderLanguage::BuiltinsDef ShaderLanguage::light_builtins_defs[] = {
	{ "NORMAL", SHL_T(VEC3) },
	{ "LIGHT_DIR", SHL_T(VEC3) },
	{ "LIGHT_DIFFUSE", SHL_T(VEC3) },
	{ "LIGHT_SPECULAR", SHL_T(VEC3) },
	{ "EYE_VEC", SHL_T(VEC3) },
	{ "DIFFUSE", SHL_T(VEC3) },
	{ "SPECULAR", SHL_T(VEC3) },
	{ "SPECULAR_EXP", SHL_T(FLOAT) },
	{ "SHADE_PARAM", SHL_T(FLOAT) },
	{ "LIGHT", SHL_T(VEC3) },
	{ "POINT_COORD", SHL_T(VEC2) },
	{ "TIME", SHL_T(FLOAT) },
	{ nullptr, SHL_V }
};

// Positions are VEC2 here, while the material vertex table gives VERTEX and SRC_VERTEX as VEC3. A
// name therefore has a type only together with its shader type, and code must not carry a type
// over from another table.
const ShaderLanguage::BuiltinsDef ShaderLanguage::ci_vertex_builtins_defs[] = {
	{ "SRC_VERTEX", SHL_T(VEC2) },
	{ "VERTEX", SHL_T(VEC2) },
	{ "WORLD_VERTEX", SHL_T(VEC2) },
	{ "UV", SHL_T(VEC2) },
	{ "COLOR", SHL_T(VEC4) },
	{ "VAR1", SHL_T(VEC4) },
	{ "VAR2", SHL_T(VEC4) },
	{ "POINT_SIZE", SHL_T(FLOAT) },
	{ "WORLD_MATRIX", SHL_T(MAT4) },
	{ "PROJECTION_MATRIX", SHL_T(MAT4) },
	{ "EXTRA_MATRIX", SHL_T(MAT4) },
	{ "TIME", SHL_T(FLOAT) },
	{ nullptr, SHL_V }
};

// TEXTURE is a variable of type TEXTURE, which is what the first argument of the "tex" row asks
// for: tex(TEXTURE, UV) matches (TEXTURE, VEC2) and yields a VEC4.
const ShaderLanguage::BuiltinsDef ShaderLanguage::ci_fragment_builtins_defs[] = {
	{ "SRC_COLOR", SHL_T(VEC4) },
	{ "POSITION", SHL_T(VEC4) },
	{ "NORMAL", SHL_T(VEC3) },
	{ "NORMALMAP", SHL_T(VEC3) },
	{ "NORMALMAP_DEPTH", SHL_T(FLOAT) },
	{ "UV", SHL_T(VEC2) },
	{ "COLOR", SHL_T(VEC4) },
	{ "TEXTURE", SHL_T(TEXTURE) },
	{ "TEXTURE_PIXEL_SIZE", SHL_T(VEC2) },
	{ "VAR1", SHL_T(VEC4) },
	{ "VAR2", SHL_T(VEC4) },
	{ "SCREEN_UV", SHL_T(VEC2) },
	{ "POINT_COORD", SHL_T(VEC2) },
	{ "TIME", SHL_T(FLOAT) },
	{ nullptr, SHL_V }
};

// LIGHT and SHADOW are VEC4 here, whereas LIGHT in the material light table is VEC3.
const ShaderLanguage::BuiltinsDef ShaderLanguage::ci_light_builtins_defs[] = {
	{ "POSITION", SHL_T(VEC4) },
	{ "NORMAL", SHL_T(VEC3) },
	{ "UV", SHL_T(VEC2) },
	{ "COLOR", SHL_T(VEC4) },
	{ "TEXTURE", SHL_T(TEXTURE) },
	{ "TEXTURE_PIXEL_SIZE", SHL_T(VEC2) },
	{ "VAR1", SHL_T(VEC4) },
	{ "VAR2", SHL_T(VEC4) },
	{ "SCREEN_UV", SHL_T(VEC2) },
	{ "LIGHT_VEC", SHL_T(VEC2) },
	{ "LIGHT_HEIGHT", SHL_T(FLOAT) },
	{ "LIGHT_COLOR", SHL_T(VEC4) },
	{ "LIGHT_UV", SHL_T(VEC2) },
	{ "LIGHT", SHL_T(VEC4) },
	{ "SHADOW", SHL_T(VEC4) },
	{ "POINT_COORD", SHL_T(VEC2) },
	{ "TIME", SHL_T(FLOAT) },
	{ nullptr, SHL_V }
};

// Colors are VEC3 in this table, so a post-process shader has no alpha component to read or write
// through them.
const ShaderLanguage::BuiltinsDef ShaderLanguage::postprocess_fragment_builtins_defs[] = {
	{ "IN_COLOR", SHL_T(VEC3) },
	{ "IN_POSITION", SHL_T(VEC3) },
	{ "OUT_COLOR", SHL_T(VEC3) },
	{ "SCREEN_POS", SHL_T(VEC2) },
	{ "SCREEN_TEXEL_SIZE", SHL_T(VEC2) },
	{ "TIME", SHL_T(FLOAT) },
	{ nullptr, SHL_V }
};

// ---------------------------------------------------------------------------
// Built-in functions and constructors.

#define SHL_F1(m_name, m_ret, m_a)                                       \
	{                                                                    \
		m_name, SHL_T(m_ret), { SHL_T(m_a), SHL_V, SHL_V, SHL_V, SHL_V } \
	}
// The SHL_F macros differ only in how many argument cells they fill; the remaining ones of the
// five become VOID. validate_function_call counts the cells before the first VOID to learn how
// many arguments a row takes, so a VOID must never stand before a real argument.
#define SHL_F2(m_name, m_ret, m_a, m_b)                                       \
	{                                                                         \
		m_name, SHL_T(m_ret), { SHL_T(m_a), SHL_T(m_b), SHL_V, SHL_V, SHL_V } \
	}
#define SHL_F3(m_name, m_ret, m_a, m_b, m_c)                                       \
	{                                                                              \
		m_name, SHL_T(m_ret), { SHL_T(m_a), SHL_T(m_b), SHL_T(m_c), SHL_V, SHL_V } \
	}
// Four is the widest row: the fifth cell stays VOID, and validate_function_call relies on this
// when it skips the table for calls with more than four arguments.
#define SHL_F4(m_name, m_ret, m_a, m_b, m_c, m_d)                                       \
	{                                                                                   \
		m_name, SHL_T(m_ret), { SHL_T(m_a), SHL_T(m_b), SHL_T(m_c), SHL_T(m_d), SHL_V } \
	}
// One row per float, vec2, vec3, vec4, in that order.
#define SHL_GEN1(m_name) SHL_F1(m_name, FLOAT, FLOAT), SHL_F1(m_name, VEC2, VEC2), SHL_F1(m_name, VEC3, VEC3), SHL_F1(m_name, VEC4, VEC4)
// Both arguments and the result share one type. min(vec3, float) therefore matches no row of
// "min"; functions that accept such a mix, like "step", list the extra rows by hand.
#define SHL_GEN2(m_name) SHL_F2(m_name, FLOAT, FLOAT, FLOAT), SHL_F2(m_name, VEC2, VEC2, VEC2), SHL_F2(m_name, VEC3, VEC3, VEC3), SHL_F2(m_name, VEC4, VEC4, VEC4)
// Same rule for three arguments. "clamp" and "smoothstep" add rows with float bounds after it,
// while "mix" spells out all its rows.
#define SHL_GEN3(m_name) SHL_F3(m_name, FLOAT, FLOAT, FLOAT, FLOAT), SHL_F3(m_name, VEC2, VEC2, VEC2, VEC2), SHL_F3(m_name, VEC3, VEC3, VEC3, VEC3), SHL_F3(m_name, VEC4, VEC4, VEC4, VEC4)

// Overloads are separate rows with the same name, and arguments must match a row exactly, since no
// conversion is tried. The row with a nullptr name ends the table for the index builder and for
// get_keyword_list. Adding a row needs no other change as long as the total stays within
// SHADER_BUILTINS_MAX_ROWS.
const ShaderLanguage::IntrinsicFuncDef ShaderLanguage::intrinsic_func_defs[] = {
	// constructors
	SHL_F1("bool", BOOL, BOOL),
	SHL_F1("float", FLOAT, FLOAT),
	SHL_F1("vec2", VEC2, FLOAT),
	SHL_F2("vec2", VEC2, FLOAT, FLOAT),
	SHL_F1("vec3", VEC3, FLOAT),
	SHL_F3("vec3", VEC3, FLOAT, FLOAT, FLOAT),
	SHL_F2("vec3", VEC3, VEC2, FLOAT),
	SHL_F2("vec3", VEC3, FLOAT, VEC2),
	SHL_F1("vec4", VEC4, FLOAT),
	SHL_F4("vec4", VEC4, FLOAT, FLOAT, FLOAT, FLOAT),
	SHL_F3("vec4", VEC4, FLOAT, VEC2, FLOAT),
	SHL_F3("vec4", VEC4, VEC2, FLOAT, FLOAT),
	SHL_F3("vec4", VEC4, FLOAT, FLOAT, VEC2),
	SHL_F2("vec4", VEC4, FLOAT, VEC3),
	SHL_F2("vec4", VEC4, VEC3, FLOAT),
	SHL_F2("vec4", VEC4, VEC2, VEC2),
	SHL_F2("mat2", MAT2, VEC2, VEC2),
	SHL_F3("mat3", MAT3, VEC3, VEC3, VEC3),
	SHL_F4("mat4", MAT4, VEC4, VEC4, VEC4, VEC4),
	// trigonometry
	SHL_F1("sin", FLOAT, FLOAT),
	SHL_F1("cos", FLOAT, FLOAT),
	SHL_F1("tan", FLOAT, FLOAT),
	SHL_F1("asin", FLOAT, FLOAT),
	SHL_F1("acos", FLOAT, FLOAT),
	SHL_F1("atan", FLOAT, FLOAT),
	SHL_F2("atan2", FLOAT, FLOAT, FLOAT),
	SHL_F1("sinh", FLOAT, FLOAT),
	SHL_F1("cosh", FLOAT, FLOAT),
	SHL_F1("tanh", FLOAT, FLOAT),
	// exponents
	SHL_F2("pow", FLOAT, FLOAT, FLOAT),
	SHL_F2("pow", VEC2, VEC2, FLOAT),
	SHL_F2("pow", VEC2, VEC2, VEC2),
	SHL_F2("pow", VEC3, VEC3, FLOAT),
	SHL_F2("pow", VEC3, VEC3, VEC3),
	SHL_F2("pow", VEC4, VEC4, FLOAT),
	SHL_F2("pow", VEC4, VEC4, VEC4),
	SHL_GEN1("exp"),
	SHL_GEN1("log"),
	SHL_GEN1("sqrt"),
	SHL_GEN1("abs"),
	SHL_GEN1("sign"),
	SHL_GEN1("floor"),
	SHL_GEN1("trunc"),
	SHL_GEN1("round"),
	SHL_GEN1("ceil"),
	SHL_GEN1("fract"),
	SHL_GEN2("mod"),
	SHL_GEN2("min"),
	SHL_GEN2("max"),
	SHL_GEN3("clamp"),
	SHL_F3("clamp", VEC2, VEC2, FLOAT, FLOAT),
	SHL_F3("clamp", VEC3, VEC3, FLOAT, FLOAT),
	SHL_F3("clamp", VEC4, VEC4, FLOAT, FLOAT),
	SHL_F3("mix", FLOAT, FLOAT, FLOAT, FLOAT),
	SHL_F3("mix", VEC2, VEC2, VEC2, FLOAT),
	SHL_F3("mix", VEC2, VEC2, VEC2, VEC2),
	SHL_F3("mix", VEC3, VEC3, VEC3, FLOAT),
	SHL_F3("mix", VEC3, VEC3, VEC3, VEC3),
	SHL_F3("mix", VEC4, VEC4, VEC4, FLOAT),
	SHL_F3("mix", VEC4, VEC4, VEC4, VEC4),
	SHL_GEN2("step"),
	SHL_F2("step", VEC2, FLOAT, VEC2),
	SHL_F2("step", VEC3, FLOAT, VEC3),
	SHL_F2("step", VEC4, FLOAT, VEC4),
	SHL_GEN3("smoothstep"),
	SHL_F3("smoothstep", VEC2, FLOAT, FLOAT, VEC2),
	SHL_F3("smoothstep", VEC3, FLOAT, FLOAT, VEC3),
	SHL_F3("smoothstep", VEC4, FLOAT, FLOAT, VEC4),
	// geometry
	SHL_F1("length", FLOAT, VEC2),
	SHL_F1("length", FLOAT, VEC3),
	SHL_F1("length", FLOAT, VEC4),
	SHL_F2("distance", FLOAT, VEC2, VEC2),
	SHL_F2("distance", FLOAT, VEC3, VEC3),
	SHL_F2("distance", FLOAT, VEC4, VEC4),
	SHL_F2("dot", FLOAT, VEC2, VEC2),
	SHL_F2("dot", FLOAT, VEC3, VEC3),
	SHL_F2("dot", FLOAT, VEC4, VEC4),
	SHL_F2("cross", VEC3, VEC3, VEC3),
	SHL_F1("normalize", VEC2, VEC2),
	SHL_F1("normalize", VEC3, VEC3),
	SHL_F1("normalize", VEC4, VEC4),
	SHL_F2("reflect", VEC3, VEC3, VEC3),
	SHL_F3("refract", VEC3, VEC3, VEC3, FLOAT),
	// sampling
	SHL_F2("tex", VEC4, TEXTURE, VEC2),
	SHL_F2("texcube", VEC4, CUBEMAP, VEC3),
	SHL_F1("texscreen", VEC3, VEC2),
	SHL_F1("texpos", VEC3, VEC3),
	{ nullptr, SHL_V, { SHL_V, SHL_V, SHL_V, SHL_V, SHL_V } }
};

#undef SHL_GEN1
#undef SHL_GEN2
#undef SHL_GEN3
#undef SHL_F1
#undef SHL_F2
#undef SHL_F3
#undef SHL_F4

// ---------------------------------------------------------------------------
// Operator signatures.

#define SHL_O1(m_op, m_ret, m_a)                                  \
	{                                                             \
		ShaderLanguage::m_op, SHL_T(m_ret), { SHL_T(m_a), SHL_V } \
	}
// A unary row made by SHL_O1 leaves its second cell VOID. That matches the VOID validate_operator
// puts in for a missing operand, so unary and binary rows can share one comparison.
#define SHL_O2(m_op, m_ret, m_a, m_b)                                  \
	{                                                                  \
		ShaderLanguage::m_op, SHL_T(m_ret), { SHL_T(m_a), SHL_T(m_b) } \
	}
// Same-typed pairs only: vec3 + float finds no row under OP_ADD, although vec3 += float does under
// OP_ASSIGN_ADD.
#define SHL_OGEN(m_op) SHL_O2(m_op, FLOAT, FLOAT, FLOAT), SHL_O2(m_op, VEC2, VEC2, VEC2), SHL_O2(m_op, VEC3, VEC3, VEC3), SHL_O2(m_op, VEC4, VEC4, VEC4)
// The compound assignments of + and - take the same seven pairs.
#define SHL_OASSIGN7(m_op)                                                    \
	SHL_O2(m_op, VOID, FLOAT, FLOAT), SHL_O2(m_op, VOID, VEC2, VEC2),         \
			SHL_O2(m_op, VOID, VEC3, VEC3), SHL_O2(m_op, VOID, VEC4, VEC4),   \
			SHL_O2(m_op, VOID, VEC2, FLOAT), SHL_O2(m_op, VOID, VEC3, FLOAT), \
			SHL_O2(m_op, VOID, VEC4, FLOAT)
// Equality covers bool, float and the vectors but no matrices, and yields one BOOL for the whole
// value rather than one per component. The ordering comparisons further down take floats only.
#define SHL_OCMP5(m_op)                                                     \
	SHL_O2(m_op, BOOL, BOOL, BOOL), SHL_O2(m_op, BOOL, FLOAT, FLOAT),       \
			SHL_O2(m_op, BOOL, VEC2, VEC2), SHL_O2(m_op, BOOL, VEC3, VEC3), \
			SHL_O2(m_op, BOOL, VEC4, VEC4)

// Operand order counts, so float * vec2 and vec2 * float each need a row. Assignments return VOID,
// and no signature accepts VOID as its first operand. The end is marked by OP_MAX in the op field,
// not by a null name as in the other tables.
const ShaderLanguage::OperatorDef ShaderLanguage::operator_defs[] = {
	SHL_O2(OP_ASSIGN, VOID, BOOL, BOOL),
	SHL_O2(OP_ASSIGN, VOID, FLOAT, FLOAT),
	SHL_O2(OP_ASSIGN, VOID, VEC2, VEC2),
	SHL_O2(OP_ASSIGN, VOID, VEC3, VEC3),
	SHL_O2(OP_ASSIGN, VOID, VEC4, VEC4),
	SHL_O2(OP_ASSIGN, VOID, MAT2, MAT2),
	SHL_O2(OP_ASSIGN, VOID, MAT3, MAT3),
	SHL_O2(OP_ASSIGN, VOID, MAT4, MAT4),
	SHL_OGEN(OP_ADD),
	SHL_OGEN(OP_SUB),
	SHL_O2(OP_MUL, FLOAT, FLOAT, FLOAT),
	SHL_O2(OP_MUL, VEC2, VEC2, VEC2),
	SHL_O2(OP_MUL, VEC2, VEC2, FLOAT),
	SHL_O2(OP_MUL, VEC2, FLOAT, VEC2),
	SHL_O2(OP_MUL, VEC2, VEC2, MAT3),
	SHL_O2(OP_MUL, VEC2, MAT2, VEC2),
	SHL_O2(OP_MUL, VEC2, VEC2, MAT2),
	SHL_O2(OP_MUL, VEC2, MAT3, VEC2),
	SHL_O2(OP_MUL, VEC2, VEC2, MAT4),
	SHL_O2(OP_MUL, VEC2, MAT4, VEC2),
	SHL_O2(OP_MUL, VEC3, VEC3, VEC3),
	SHL_O2(OP_MUL, VEC3, VEC3, FLOAT),
	SHL_O2(OP_MUL, VEC3, FLOAT, VEC3),
	SHL_O2(OP_MUL, VEC3, MAT3, VEC3),
	SHL_O2(OP_MUL, VEC3, MAT4, VEC3),
	SHL_O2(OP_MUL, VEC3, VEC3, MAT3),
	SHL_O2(OP_MUL, VEC4, VEC4, VEC4),
	SHL_O2(OP_MUL, VEC4, VEC4, FLOAT),
	SHL_O2(OP_MUL, VEC4, FLOAT, VEC4),
	SHL_O2(OP_MUL, VEC4, MAT4, VEC4),
	SHL_O2(OP_MUL, VEC4, VEC4, MAT4),
	SHL_O2(OP_MUL, MAT2, MAT2, MAT2),
	SHL_O2(OP_MUL, MAT3, MAT3, MAT3),
	SHL_O2(OP_MUL, MAT4, MAT4, MAT4),
	SHL_O2(OP_DIV, FLOAT, FLOAT, FLOAT),
	SHL_O2(OP_DIV, VEC2, VEC2, VEC2),
	SHL_O2(OP_DIV, VEC2, VEC2, FLOAT),
	SHL_O2(OP_DIV, VEC2, FLOAT, VEC2),
	SHL_O2(OP_DIV, VEC3, VEC3, VEC3),
	SHL_O2(OP_DIV, VEC3, VEC3, FLOAT),
	SHL_O2(OP_DIV, VEC3, FLOAT, VEC3),
	SHL_O2(OP_DIV, VEC4, VEC4, VEC4),
	SHL_O2(OP_DIV, VEC4, VEC4, FLOAT),
	SHL_O2(OP_DIV, VEC4, FLOAT, VEC4),
	SHL_OASSIGN7(OP_ASSIGN_ADD),
	SHL_OASSIGN7(OP_ASSIGN_SUB),
	SHL_O2(OP_ASSIGN_MUL, VOID, FLOAT, FLOAT),
	SHL_O2(OP_ASSIGN_MUL, VOID, VEC2, VEC2),
	SHL_O2(OP_ASSIGN_MUL, VOID, VEC2, FLOAT),
	SHL_O2(OP_ASSIGN_MUL, VOID, VEC2, MAT2),
	SHL_O2(OP_ASSIGN_MUL, VOID, MAT2, MAT2),
	SHL_O2(OP_ASSIGN_MUL, VOID, VEC3, MAT3),
	SHL_O2(OP_ASSIGN_MUL, VOID, VEC3, VEC3),
	SHL_O2(OP_ASSIGN_MUL, VOID, VEC3, FLOAT),
	SHL_O2(OP_ASSIGN_MUL, VOID, VEC3, MAT4),
	SHL_O2(OP_ASSIGN_MUL, VOID, VEC4, VEC4),
	SHL_O2(OP_ASSIGN_MUL, VOID, VEC4, FLOAT),
	SHL_O2(OP_ASSIGN_MUL, VOID, VEC4, MAT4),
	SHL_O2(OP_ASSIGN_MUL, VOID, MAT3, MAT3),
	SHL_O2(OP_ASSIGN_MUL, VOID, MAT4, MAT4),
	SHL_O2(OP_ASSIGN_DIV, VOID, FLOAT, FLOAT),
	SHL_O2(OP_ASSIGN_DIV, VOID, VEC2, VEC2),
	SHL_O2(OP_ASSIGN_DIV, VOID, VEC2, FLOAT),
	SHL_O2(OP_ASSIGN_DIV, VOID, VEC3, VEC3),
	SHL_O2(OP_ASSIGN_DIV, VOID, VEC3, FLOAT),
	SHL_O2(OP_ASSIGN_DIV, VOID, VEC4, VEC4),
	SHL_O2(OP_ASSIGN_DIV, VOID, VEC4, FLOAT),
	SHL_O1(OP_NEG, FLOAT, FLOAT),
	SHL_O1(OP_NEG, VEC2, VEC2),
	SHL_O1(OP_NEG, VEC3, VEC3),
	SHL_O1(OP_NEG, VEC4, VEC4),
	SHL_O1(OP_NOT, BOOL, BOOL),
	SHL_OCMP5(OP_CMP_EQ),
	SHL_OCMP5(OP_CMP_NEQ),
	SHL_O2(OP_CMP_LEQ, BOOL, FLOAT, FLOAT),
	SHL_O2(OP_CMP_GEQ, BOOL, FLOAT, FLOAT),
	SHL_O2(OP_CMP_LESS, BOOL, FLOAT, FLOAT),
	SHL_O2(OP_CMP_GREATER, BOOL, FLOAT, FLOAT),
	SHL_O2(OP_CMP_OR, BOOL, BOOL, BOOL),
	SHL_O2(OP_CMP_AND, BOOL, BOOL, BOOL),
	{ ShaderLanguage::OP_MAX, SHL_V, { SHL_V, SHL_V } }
};

#undef SHL_O1
#undef SHL_O2
#undef SHL_OGEN
#undef SHL_OASSIGN7
#undef SHL_OCMP5

// ---------------------------------------------------------------------------
// Checks of operators and calls.

namespace {

// The Variant operation an operator folds with; Variant::OP_MAX for
// operators that are never folded (assignments, calls, constructors).
Variant::Operator shader_builtins_fold_op(ShaderLanguage::Operator p_op) {
	// An operator added to the language lands in the default branch and simply stays unfolded
	// until it gets a case here; its type check does not depend on this switch.
	switch (p_op) {
		case ShaderLanguage::OP_ADD: return Variant::OP_ADD;
		case ShaderLanguage::OP_SUB: return Variant::OP_SUBSTRACT;
		case ShaderLanguage::OP_MUL: return Variant::OP_MULTIPLY;
		case ShaderLanguage::OP_DIV: return Variant::OP_DIVIDE;
		case ShaderLanguage::OP_NEG: return Variant::OP_NEGATE;
		case ShaderLanguage::OP_NOT: return Variant::OP_NOT;
		case ShaderLanguage::OP_CMP_EQ: return Variant::OP_EQUAL;
		case ShaderLanguage::OP_CMP_NEQ: return Variant::OP_NOT_EQUAL;
		case ShaderLanguage::OP_CMP_LEQ: return Variant::OP_LESS_EQUAL;
		case ShaderLanguage::OP_CMP_GEQ: return Variant::OP_GREATER_EQUAL;
		case ShaderLanguage::OP_CMP_LESS: return Variant::OP_LESS;
		case ShaderLanguage::OP_CMP_GREATER: return Variant::OP_GREATER;
		case ShaderLanguage::OP_CMP_OR: return Variant::OP_OR;
		case ShaderLanguage::OP_CMP_AND: return Variant::OP_AND;
		default: return Variant::OP_MAX;
	}
}

// Appends the float components of a constant's value; false for a value
// that has no components (a bool, an empty matrix value).
bool shader_builtins_collect_components(const Variant &p_value, float *r_comp, int &r_count) {
	// Each case tests the room left before it writes, so the four-float buffer cannot be overrun
	// and r_count is unchanged when false is returned. Calls accumulate: a Vector2 and then two
	// reals fill slots 0-1, 2 and 3.
	switch (p_value.get_type()) {
		case Variant::REAL: {
			if (r_count + 1 > 4)
				return false;
			r_comp[r_count++] = float(double(p_value));
		} break;
		case Variant::VECTOR2: {
			if (r_count + 2 > 4)
				return false;
			const Vector2 v = p_value;
			r_comp[r_count++] = v.x;
			r_comp[r_count++] = v.y;
		} break;
		case Variant::VECTOR3: {
			if (r_count + 3 > 4)
				return false;
			const Vector3 v = p_value;
			r_comp[r_count++] = v.x;
			r_comp[r_count++] = v.y;
			r_comp[r_count++] = v.z;
		} break;
		// A vec4 constant is held in a Plane, with x, y, z in the normal and w in d. The
		// constructor folding writes its result in the same layout, so the two must change
		// together.
		case Variant::PLANE: {
			if (r_count + 4 > 4)
				return false;
			const Plane p = p_value;
			r_comp[r_count++] = p.normal.x;
			r_comp[r_count++] = p.normal.y;
			r_comp[r_count++] = p.normal.z;
			r_comp[r_count++] = p.d;
		} break;
		default:
			return false;
	}
	return true;
}

// Constructors of constants become one constant. Matrices are left as
// constructor calls: a matrix value built from columns has no exact
// counterpart among the engine's matrix types, and an empty value would be
// read back as the identity.
ShaderLanguage::Node *shader_builtins_fold_constructor(ShaderLanguage::Parser &parser, ShaderLanguage::OperatorNode *p_func) {
	// Expects return_cache to be set already and every argument after the first to be a
	// ConstantNode, because the casts below are unchecked. validate_function_call establishes both
	// before calling.
	typedef ShaderLanguage SL;
	const SL::DataType type = p_func->return_cache;
	if (type == SL::TYPE_MAT2 || type == SL::TYPE_MAT3 || type == SL::TYPE_MAT4)
		return p_func;

	// The only "bool" row takes a single BOOL, so argument 1 exists and its value can be copied as
	// it is. This has to come before the component gathering, which rejects bools.
	if (type == SL::TYPE_BOOL) {
		SL::ConstantNode *cn = parser.create_node<SL::ConstantNode>(p_func->parent);
		cn->datatype = SL::TYPE_BOOL;
		cn->value = static_cast<SL::ConstantNode *>(p_func->arguments[1])->value;
		return cn;
	}

	float comp[4] = { 0, 0, 0, 0 };
	int count = 0;
	// Argument 0 holds the constructor's name, so values start at 1. For vec4(vec2(1, 2), 3, 4),
	// with the inner vec2 already folded to a constant, comp ends up as 1, 2, 3, 4 and count as 4.
	for (int i = 1; i < p_func->arguments.size(); i++) {
		const bool ok = shader_builtins_collect_components(static_cast<SL::ConstantNode *>(p_func->arguments[i])->value, comp, count);
		ERR_FAIL_COND_V(!ok, nullptr);
	}
	ERR_FAIL_COND_V(count < 1, nullptr);
	// A lone scalar spreads over the whole vector: vec3(0.5) becomes (0.5, 0.5, 0.5). For float()
	// the extra copies are ignored. In the other matched rows the arguments add up to exactly the
	// width of the result, so no component is left at its initial zero.
	if (count == 1)
		comp[1] = comp[2] = comp[3] = comp[0];

	SL::ConstantNode *cn = parser.create_node<SL::ConstantNode>(p_func->parent);
	cn->datatype = type;
	switch (type) {
		case SL::TYPE_FLOAT: cn->value = comp[0]; break;
		case SL::TYPE_VEC2: cn->value = Vector2(comp[0], comp[1]); break;
		case SL::TYPE_VEC3: cn->value = Vector3(comp[0], comp[1], comp[2]); break;
		case SL::TYPE_VEC4: cn->value = Plane(comp[0], comp[1], comp[2], comp[3]); break;
		default: ERR_FAIL_V(nullptr);
	}
	return cn;
}

} // namespace

namespace {

// Every identifier of a shader is looked up among the built-in functions
// (calls, and declarations checking for a clash), and every operator among
// the signatures. Scanning the tables row by row with text compares made
// those lookups the bulk of parsing; these indexes, built once, find the
// rows of a name by the hash a StringName already holds and the rows of an
// operator directly, still in table order so the first matching row wins
// as before.
const int SHADER_BUILTINS_MAX_ROWS = 256;

// Holds row numbers into intrinsic_func_defs and operator_defs, not copies of the rows. Both
// halves use the same layout: a flat array of row numbers, cut into runs by a start and a length.
struct ShaderBuiltinsIndex {
	// Distinct function names: their hash, their text, and their rows.
	int name_count = 0;
	uint32_t name_hash[SHADER_BUILTINS_MAX_ROWS];
	// Points at the name literals in the function table, which live as long as the program, so
	// nothing is copied or freed.
	const char *name_text[SHADER_BUILTINS_MAX_ROWS];
	int name_first[SHADER_BUILTINS_MAX_ROWS];
	int name_rows[SHADER_BUILTINS_MAX_ROWS];
	// func_rows[name_first[d] .. + name_rows[d]) are the rows of name d.
	int func_rows[SHADER_BUILTINS_MAX_ROWS];
	// op_rows[op_first[op] .. + op_count[op]) are the rows of op.
	int op_first[ShaderLanguage::OP_MAX + 1];
	int op_count[ShaderLanguage::OP_MAX + 1];
	int op_rows[SHADER_BUILTINS_MAX_ROWS];

	ShaderBuiltinsIndex() {
		typedef ShaderLanguage SL;
		int rows = 0;
		while (SL::intrinsic_func_defs[rows].name)
			rows++;
		// Done ahead of the size checks because an early return would otherwise leave these arrays
		// uninitialized, and get_operator_rows would read garbage from them. name_count needs no
		// such step, having its own initializer.
		for (int op = 0; op <= SL::OP_MAX; op++)
			op_first[op] = op_count[op] = 0;
		// Sized for the tables below with room to spare; a table outgrowing
		// it leaves the index empty and reports, rather than overrunning.
		ERR_FAIL_COND(rows > SHADER_BUILTINS_MAX_ROWS);
		int filled = 0;
		for (int r = 0; r < rows; r++) {
			const char *text = SL::intrinsic_func_defs[r].name;
			bool seen = false;
			// The repeated scans make building quadratic in the number of rows, a cost paid once
			// per run.
			for (int d = 0; d < name_count; d++) {
				if (strcmp(name_text[d], text) == 0) {
					seen = true;
					break;
				}
			}
			if (seen)
				continue;
			const int d = name_count++;
			// Must be the same hash function StringName uses for its text, since
			// get_intrinsic_rows compares the two numbers first and a difference would hide the
			// name.
			name_hash[d] = String::hash(text);
			name_text[d] = text;
			name_first[d] = filled;
			name_rows[d] = 0;
			// Starting at r is enough, as this is the first row with that text. Scanning to the
			// end also gathers overloads that do not stand next to each other. With the current
			// table "bool" gets row 0, "float" row 1 and "vec2" rows 2 and 3, so name_first is 0,
			// 1, 2 and name_rows 1, 1, 2.
			for (int k = r; k < rows; k++) {
				if (strcmp(SL::intrinsic_func_defs[k].name, text) == 0) {
					func_rows[filled++] = k;
					name_rows[d]++;
				}
			}
		}

		int ops = 0;
		while (SL::operator_defs[ops].op != SL::OP_MAX)
			ops++;
		ERR_FAIL_COND(ops > SHADER_BUILTINS_MAX_ROWS);
		// Reused as the write position in op_rows. Operators without signatures get a count of 0
		// and a start equal to that of the next operator.
		filled = 0;
		for (int op = 0; op <= SL::OP_MAX; op++) {
			op_first[op] = filled;
			op_count[op] = 0;
			for (int k = 0; k < ops; k++) {
				if (SL::operator_defs[k].op == op) {
					op_rows[filled++] = k;
					op_count[op]++;
				}
			}
		}
	}
};

const ShaderBuiltinsIndex &shader_builtins_index() {
	// Built by the first lookup and then shared by all later ones. Initialization of a local
	// static is thread-safe since C++11, and the index is const afterwards, so lookups need no
	// lock.
	static const ShaderBuiltinsIndex index;
	return index;
}

} // namespace

// Sets r_rows to a run of row numbers into intrinsic_func_defs and returns its length; an unknown
// name gives nullptr and 0. The run belongs to the static index, so callers neither free nor
// change it.
int ShaderLanguage::get_intrinsic_rows(const StringName &p_name, const int **r_rows) {
	ERR_FAIL_NULL_V(r_rows, 0);
	const ShaderBuiltinsIndex &index = shader_builtins_index();
	const uint32_t hash = p_name.hash();
	for (int d = 0; d < index.name_count; d++) {
		// The hash only narrows the search; the text decides.
		if (index.name_hash[d] == hash && p_name == index.name_text[d]) {
			*r_rows = &index.func_rows[index.name_first[d]];
			return index.name_rows[d];
		}
	}
	*r_rows = nullptr;
	return 0;
}

// Counterpart of get_intrinsic_rows for operators; the numbers index operator_defs. An operator
// without signatures gives 0, possibly with a non-null pointer, so callers must go by the count.
int ShaderLanguage::get_operator_rows(Operator p_op, const int **r_rows) {
	ERR_FAIL_NULL_V(r_rows, 0);
	const ShaderBuiltinsIndex &index = shader_builtins_index();
	// The unsigned cast lets one comparison reject negative values as well as those past the end.
	// OP_MAX itself passes, since the arrays have a slot for it, and yields no rows.
	if (unsigned(p_op) > unsigned(OP_MAX)) {
		*r_rows = nullptr;
		return 0;
	}
	*r_rows = &index.op_rows[index.op_first[p_op]];
	return index.op_count[p_op];
}

// Returns nullptr when no signature fits, p_func itself with its result type filled in, or a new
// constant standing for the whole operation. The caller has to put the returned node in the tree,
// as it may not be the one passed in.
ShaderLanguage::Node *ShaderLanguage::validate_operator(Parser &parser, OperatorNode *p_func) {
	ERR_FAIL_COND_V(p_func->arguments.size() < 1 || p_func->arguments.size() > 2, nullptr);

	// VOID in the second slot marks a unary operation. A unary operator given two typed operands,
	// or a binary one given a single operand, thus matches no row without a separate count check.
	DataType args[2] = { TYPE_VOID, TYPE_VOID };
	bool all_const = true;
	for (int i = 0; i < p_func->arguments.size(); i++) {
		args[i] = compute_node_type(p_func->arguments[i]);
		if (p_func->arguments[i]->type != Node::TYPE_CONSTANT)
			all_const = false;
	}

	const OperatorDef *found = nullptr;
	const int *rows = nullptr;
	const int row_count = get_operator_rows(p_func->op, &rows);
	for (int r = 0; r < row_count; r++) {
		const OperatorDef &def = operator_defs[rows[r]];
		if (def.op == p_func->op && def.args[0] == args[0] && def.args[1] == args[1]) {
			found = &def;
			break;
		}
	}
	if (!found)
		return nullptr;
	// Set before folding is considered, so an operation that stays in the tree carries its type
	// too.
	p_func->return_cache = found->rettype;

	const Variant::Operator vop = shader_builtins_fold_op(p_func->op);
	if (!all_const || vop == Variant::OP_MAX)
		return p_func;

	const Variant &a = static_cast<ConstantNode *>(p_func->arguments[0])->value;
	// A unary operator passes an empty Variant as its second operand.
	const Variant b = p_func->arguments.size() > 1 ? static_cast<ConstantNode *>(p_func->arguments[1])->value : Variant();
	Variant ret;
	bool valid = false;
	Variant::evaluate(vop, a, b, ret, valid);
	// The signature is legal even where the value arithmetic has no answer
	// (vec4 products, a float over a vector): the operation then stays in
	// the tree and the GPU computes it, rather than refusing valid code.
	if (!valid)
		return p_func;

	// Takes over the operation's parent, because it stands in the same place. 2.0 * 3.0 gives a
	// FLOAT constant holding 6, which an enclosing operation can fold in turn.
	ConstantNode *cn = parser.create_node<ConstantNode>(p_func->parent);
	cn->datatype = found->rettype;
	cn->value = ret;
	return cn;
}

// Tries the built-in rows first and user functions second, and returns nullptr when neither fits.
// Of the built-ins only constructors are folded: vec2(1.0, 2.0) can become a constant, while
// sin(1.0) remains a call. As with validate_operator, the returned node may be a new one.
ShaderLanguage::Node *ShaderLanguage::validate_function_call(Parser &parser, OperatorNode *p_func) {
	ERR_FAIL_COND_V(p_func->op != OP_CALL && p_func->op != OP_CONSTRUCT, nullptr);
	ERR_FAIL_COND_V(p_func->arguments.size() < 1, nullptr);
	// Argument 0 is the callee's name wrapped in a variable node; the real arguments follow. Hence
	// the minus one in argcount and the i - 1 below.
	ERR_FAIL_COND_V(p_func->arguments[0]->type != Node::TYPE_VARIABLE, nullptr);

	const StringName name = static_cast<VariableNode *>(p_func->arguments[0])->name;
	const int argcount = p_func->arguments.size() - 1;

	bool all_const = true;
	DataType args[IntrinsicFuncDef::MAX_ARGS] = { TYPE_VOID, TYPE_VOID, TYPE_VOID, TYPE_VOID, TYPE_VOID };
	for (int i = 1; i < p_func->arguments.size(); i++) {
		if (p_func->arguments[i]->type != Node::TYPE_CONSTANT)
			all_const = false;
		// Arguments beyond the array are not recorded, which keeps a long call from writing past
		// it. The user function search computes types again and so does not depend on this limit.
		if (i - 1 < IntrinsicFuncDef::MAX_ARGS)
			args[i - 1] = compute_node_type(p_func->arguments[i]);
	}

	// Because this runs first, a user function with the same name and argument types as a built-in
	// row is never reached. If the name matches but the types do not, the search goes on to the
	// user functions. A call without arguments matches nothing here, as each row takes at least
	// one.
	if (argcount <= 4) {
		const int *rows = nullptr;
		const int row_count = get_intrinsic_rows(name, &rows);
		for (int r = 0; r < row_count; r++) {
			const IntrinsicFuncDef &def = intrinsic_func_defs[rows[r]];
			bool fail = false;
			int def_count = 0;
			while (def_count < IntrinsicFuncDef::MAX_ARGS && def.args[def_count] != TYPE_VOID)
				def_count++;
			// Without this test a short call could match the start of a longer row, for instance
			// vec3(float) against the row of three floats.
			if (def_count != argcount)
				continue;
			for (int j = 0; j < argcount; j++) {
				if (def.args[j] != args[j]) {
					fail = true;
					break;
				}
			}
			if (fail)
				continue;

			// Has to precede the folding, which reads the type to build from return_cache.
			p_func->return_cache = def.rettype;
			if (p_func->op != OP_CONSTRUCT || !all_const)
				return p_func;
			return shader_builtins_fold_constructor(parser, p_func);
		}
	}

	// A user function: only those declared before the caller, and never the
	// caller itself (GLSL has no recursion).
	Node *n = p_func->parent;
	// Becomes the innermost function around the call. It is compared by pointer below, so another
	// function that shares the caller's name but not its arguments can still be called.
	FunctionNode *exclude = nullptr;
	while (n && n->type != Node::TYPE_PROGRAM) {
		if (!exclude && n->type == Node::TYPE_FUNCTION)
			exclude = static_cast<FunctionNode *>(n);
		n = n->parent;
	}
	// The walk depends on parent links, so p_func must already be attached under the program node;
	// a broken chain is reported and treated as a failed check.
	ERR_FAIL_COND_V(!n, nullptr);
	ProgramNode *program = static_cast<ProgramNode *>(n);
	for (int i = 0; i < program->functions.size(); i++) {
		FunctionNode *fn = program->functions[i].function;
		if (fn == exclude || program->functions[i].name != name)
			continue;
		if (fn->arguments.size() != argcount)
			continue;
		bool fail = false;
		for (int j = 0; j < argcount; j++) {
			// Types must be equal, as with the built-ins: passing a float where a vec3 is declared
			// rejects the candidate and the loop moves on to the next function.
			if (fn->arguments[j].type != compute_node_type(p_func->arguments[j + 1])) {
				fail = true;
				break;
			}
		}
		if (fail)
			continue;
		p_func->return_cache = fn->return_type;
		return p_func;
	}
	return nullptr;
}

// ---------------------------------------------------------------------------
// Word lists.

const ShaderLanguage::BuiltinsDef *ShaderLanguage::get_builtins_defs(ShaderType p_type) {
	// There is no default case, so compilers that warn about unhandled enum values can point out a
	// new shader type that lacks a table. Values outside the enum reach the nullptr below.
	switch (p_type) {
		case SHADER_MATERIAL_VERTEX: return vertex_builtins_defs;
		case SHADER_MATERIAL_FRAGMENT: return fragment_builtins_defs;
		case SHADER_MATERIAL_LIGHT: return light_builtins_defs;
		case SHADER_CANVAS_ITEM_VERTEX: return ci_vertex_builtins_defs;
		case SHADER_CANVAS_ITEM_FRAGMENT: return ci_fragment_builtins_defs;
		case SHADER_CANVAS_ITEM_LIGHT: return ci_light_builtins_defs;
		case SHADER_POST_PROCESS: return postprocess_fragment_builtins_defs;
	}
	return nullptr;
}

// Appends to the list without clearing it and without removing duplicates: "clamp" is added seven
// times, once per overload. Callers that need unique words must filter them.
void ShaderLanguage::get_keyword_list(ShaderType p_type, List<String> *p_keywords) {
	ERR_FAIL_NULL(p_keywords);
	static const char *const words[] = { "uniform", "texture", "cubemap", "color", "if", "else" };
	for (const char *w : words)
		p_keywords->push_back(w);
	for (int i = 0; intrinsic_func_defs[i].name; i++)
		p_keywords->push_back(intrinsic_func_defs[i].name);
	// An unknown shader type gives no table; the loop condition tests for that, and the list then
	// holds just the language words and the functions.
	const BuiltinsDef *defs = get_builtins_defs(p_type);
	for (int i = 0; defs && defs[i].name; i++)
		p_keywords->push_back(defs[i].name);
}

#undef SHL_T
#undef SHL_V
