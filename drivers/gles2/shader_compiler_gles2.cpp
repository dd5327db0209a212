/*************************************************************************/
/*  shader_compiler_gles2.cpp                                            */
/*************************************************************************/
// Translation of engine shader code into GLSL 1.20 for the GLES2 back end;
// see the header for how names are spelt and what is refused.

#include "drivers/gles2/shader_compiler_gles2.h"

#include "core/print_string.h"

#include <algorithm>
#include <vector>

typedef ShaderLanguage SL;

/* ---------------------------------------------------------------- tables */

namespace {

struct ShCompGLES2Entry {
	const char *name;
	const char *glsl;
};

// Spellings shared by every type. "texa" and "tex2" are no built-in of any
// type: spelling them as themselves would make a uniform of that name
// declared as "_texa" but referenced as "texa", so they stay user names.
const ShCompGLES2Entry shcomp_gles2_common[] = {
	{ "bool", "bool" }, { "float", "float" }, { "vec2", "vec2" }, { "vec3", "vec3" },
	{ "vec4", "vec4" }, { "mat2", "mat2" }, { "mat3", "mat3" }, { "mat4", "mat4" },
	{ "texture", "sampler2D" }, { "cubemap", "samplerCube" },
	{ "sin", "sin" }, { "cos", "cos" }, { "tan", "tan" }, { "asin", "asin" },
	{ "acos", "acos" }, { "atan", "atan" }, { "pow", "pow" }, { "exp", "exp" },
	{ "log", "log" }, { "sqrt", "sqrt" }, { "abs", "abs" }, { "sign", "sign" },
	{ "floor", "floor" }, { "ceil", "ceil" }, { "fract", "fract" }, { "mod", "mod" },
	{ "min", "min" }, { "max", "max" }, { "clamp", "clamp" }, { "mix", "mix" },
	{ "step", "step" }, { "smoothstep", "smoothstep" }, { "length", "length" },
	{ "distance", "distance" }, { "dot", "dot" }, { "cross", "cross" },
	{ "normalize", "normalize" }, { "reflect", "reflect" }, { "refract", "refract" },
	{ "tex", "tex" }, { "texscreen", "texscreen" }, { "texpos", "texpos" },
	{ "atan2", "atan" }, { "sinh", "sinh_custom" }, { "cosh", "cosh_custom" },
	{ "tanh", "tanh_custom" },
	// GLSL 1.20 has neither round nor trunc: both become emulation code.
	{ "round", "roundfix" }, { "trunc", "trunc_custom" },
	{ "texcube", "textureCube" },
	{ nullptr, nullptr }
};

const ShCompGLES2Entry shcomp_gles2_material_vertex[] = {
	{ "SRC_VERTEX", "vertex_in.xyz" }, { "SRC_NORMAL", "normal_in" },
	{ "SRC_TANGENT", "tangent_in" }, { "SRC_BINORMALF", "binormalf" },
	{ "VERTEX", "vertex_interp" }, { "NORMAL", "normal_interp" },
	{ "TANGENT", "tangent_interp" }, { "BINORMAL", "binormal_interp" },
	{ "UV", "uv_interp.xy" }, { "UV2", "uv2_interp" }, { "COLOR", "color_interp" },
	{ "SPEC_EXP", "vertex_specular_exp" }, { "WORLD_MATRIX", "world_transform" },
	{ "INV_CAMERA_MATRIX", "camera_inverse_transform" },
	{ "PROJECTION_MATRIX", "projection_transform" }, { "MODELVIEW_MATRIX", "modelview" },
	{ "POINT_SIZE", "gl_PointSize" }, { "VAR1", "var1_interp" }, { "VAR2", "var2_interp" },
	{ "INSTANCE_ID", "instance_id" }, { "TIME", "time" },
	// Bone data reaches the vertex code only with hardware skinning; with
	// software skinning the vertices arrive skinned and these read zero.
	{ "BONES", "bones_custom" }, { "WEIGHTS", "weights_custom" },
	{ nullptr, nullptr }
};

const ShCompGLES2Entry shcomp_gles2_material_fragment[] = {
	{ "VERTEX", "vertex" }, { "POSITION", "gl_Position" }, { "NORMAL", "normal" },
	{ "TANGENT", "tangent" }, { "BINORMAL", "binormal" }, { "NORMALMAP", "normalmap" },
	{ "NORMALMAP_DEPTH", "normaldepth" }, { "UV", "uv" }, { "UV2", "uv2" },
	{ "COLOR", "color" }, { "VAR1", "var1_interp" }, { "VAR2", "var2_interp" },
	{ "DIFFUSE", "diffuse.rgb" }, { "DIFFUSE_ALPHA", "diffuse" }, { "SPECULAR", "specular" },
	{ "EMISSION", "emission" }, { "SPEC_EXP", "specular_exp" }, { "GLOW", "glow" },
	{ "SHADE_PARAM", "shade_param" }, { "DISCARD", "discard_" }, { "SCREEN_UV", "screen_uv" },
	{ "POINT_COORD", "gl_PointCoord" }, { "INV_CAMERA_MATRIX", "camera_inverse_transform" },
	{ "TIME", "time" },
	{ nullptr, nullptr }
};

const ShCompGLES2Entry shcomp_gles2_material_light[] = {
	{ "NORMAL", "normal" }, { "LIGHT_DIR", "light_dir" }, { "LIGHT_DIFFUSE", "light_diffuse" },
	{ "LIGHT_SPECULAR", "light_specular" }, { "EYE_VEC", "eye_vec" }, { "DIFFUSE", "mdiffuse" },
	{ "SPECULAR", "specular" }, { "SPECULAR_EXP", "specular_exp" },
	{ "SHADE_PARAM", "shade_param" }, { "LIGHT", "light" }, { "POINT_COORD", "gl_PointCoord" },
	{ "TIME", "time" },
	{ nullptr, nullptr }
};

const ShCompGLES2Entry shcomp_gles2_canvas_vertex[] = {
	{ "SRC_VERTEX", "src_vtx" }, { "VERTEX", "outvec.xy" }, { "WORLD_VERTEX", "outvec.xy" },
	{ "UV", "uv_interp" }, { "COLOR", "color_interp" }, { "VAR1", "var1_interp" },
	{ "VAR2", "var2_interp" }, { "POINT_SIZE", "gl_PointSize" },
	{ "WORLD_MATRIX", "modelview_matrix" }, { "PROJECTION_MATRIX", "projection_matrix" },
	{ "EXTRA_MATRIX", "extra_matrix" }, { "TIME", "time" },
	{ nullptr, nullptr }
};

const ShCompGLES2Entry shcomp_gles2_canvas_fragment[] = {
	{ "POSITION", "gl_Position" }, { "NORMAL", "normal" }, { "NORMALMAP", "normal_map" },
	{ "NORMALMAP_DEPTH", "normal_depth" }, { "UV", "uv_interp" }, { "SRC_COLOR", "color_interp" },
	{ "COLOR", "color" }, { "TEXTURE", "texture" }, { "TEXTURE_PIXEL_SIZE", "texpixel_size" },
	{ "VAR1", "var1_interp" }, { "VAR2", "var2_interp" }, { "SCREEN_UV", "screen_uv" },
	{ "POINT_COORD", "gl_PointCoord" }, { "TIME", "time" },
	{ nullptr, nullptr }
};

const ShCompGLES2Entry shcomp_gles2_canvas_light[] = {
	{ "POSITION", "gl_Position" }, { "NORMAL", "normal" }, { "UV", "uv_interp" },
	{ "COLOR", "color" }, { "TEXTURE", "texture" }, { "TEXTURE_PIXEL_SIZE", "texpixel_size" },
	{ "VAR1", "var1_interp" }, { "VAR2", "var2_interp" }, { "LIGHT_VEC", "light_vec" },
	{ "LIGHT_HEIGHT", "light_height" }, { "LIGHT_COLOR", "light" }, { "LIGHT_UV", "light_uv" },
	{ "LIGHT", "light_out" }, { "SHADOW", "shadow_color" }, { "SCREEN_UV", "screen_uv" },
	{ "POINT_COORD", "gl_PointCoord" }, { "TIME", "time" },
	{ nullptr, nullptr }
};

// Built-ins whose GLSL name is a uniform, an attribute, a varying read by a
// fragment shader or a read-only GLSL variable: GLSL refuses to write them.
// Index: ShaderLanguage::ShaderType.
const char *const shcomp_gles2_read_only[7][9] = {
	{ "WORLD_MATRIX", "INV_CAMERA_MATRIX", "PROJECTION_MATRIX", "INSTANCE_ID", "TIME", "BONES", "WEIGHTS", nullptr },
	{ "VAR1", "VAR2", "POINT_COORD", "INV_CAMERA_MATRIX", "TIME", nullptr },
	{ "LIGHT_DIFFUSE", "LIGHT_SPECULAR", "POINT_COORD", "TIME", nullptr },
	{ "WORLD_MATRIX", "PROJECTION_MATRIX", "EXTRA_MATRIX", "TIME", nullptr },
	{ "UV", "SRC_COLOR", "TEXTURE", "TEXTURE_PIXEL_SIZE", "VAR1", "VAR2", "POINT_COORD", "TIME", nullptr },
	{ "UV", "TEXTURE", "TEXTURE_PIXEL_SIZE", "VAR1", "VAR2", "LIGHT_HEIGHT", "POINT_COORD", "TIME", nullptr },
	{ nullptr },
};

// Emulation code. Each piece is guarded so that the fragment and light
// stages, joined into one GLSL shader, may both bring it.
const char *shcomp_gles2_cosh_code = "#ifndef COSH_CUSTOM_DEFINED\n#define COSH_CUSTOM_DEFINED\n"
									 "float cosh_custom(float val)\n{\n    float tmp = exp(val);\n    float cosH = (tmp + 1.0 / tmp) / 2.0;\n    return cosH;\n}\n"
									 "#endif\n";
const char *shcomp_gles2_sinh_code = "#ifndef SINH_CUSTOM_DEFINED\n#define SINH_CUSTOM_DEFINED\n"
									 "float sinh_custom(float val)\n{\n    float tmp = exp(val);\n    float sinH = (tmp - 1.0 / tmp) / 2.0;\n    return sinH;\n}\n"
									 "#endif\n";
const char *shcomp_gles2_tanh_code = "#ifndef TANH_CUSTOM_DEFINED\n#define TANH_CUSTOM_DEFINED\n"
									 "float tanh_custom(float val)\n{\n    float tmp = exp(val);\n    float tanH = (tmp - 1.0 / tmp) / (tmp + 1.0 / tmp);\n    return tanH;\n}\n"
									 "#endif\n";
// The material program defines the same macro on desktop GL; the canvas
// program does not, so the stage brings it when it is missing.
const char *shcomp_gles2_round_code = "#ifndef roundfix\n#define roundfix( m_val ) floor( (m_val) + 0.5 )\n#endif\n";
// Functions, not a macro, so the argument is evaluated once.
const char *shcomp_gles2_trunc_code = "#ifndef TRUNC_CUSTOM_DEFINED\n#define TRUNC_CUSTOM_DEFINED\n"
									  "float trunc_custom(float v) { return sign(v) * floor(abs(v)); }\n"
									  "vec2 trunc_custom(vec2 v) { return sign(v) * floor(abs(v)); }\n"
									  "vec3 trunc_custom(vec3 v) { return sign(v) * floor(abs(v)); }\n"
									  "vec4 trunc_custom(vec4 v) { return sign(v) * floor(abs(v)); }\n"
									  "#endif\n";
// The attributes exist only with hardware skinning (USE_SKELETON).
const char *shcomp_gles2_bones_code = "#ifndef bones_custom\n#ifdef USE_SKELETON\n#define bones_custom bone_indices\n#define weights_custom bone_weights\n"
									  "#else\n#define bones_custom vec4(0.0)\n#define weights_custom vec4(0.0)\n#endif\n#endif\n";

void shcomp_gles2_fill(Map<StringName, StringName> &r_map, const ShCompGLES2Entry *p_entries) {
	for (int i = 0; p_entries[i].name; i++)
		r_map[p_entries[i].name] = p_entries[i].glsl;
}

bool shcomp_gles2_in_list(const char *const *p_list, const StringName &p_name) {
	for (int i = 0; p_list[i]; i++) {
		if (p_name == p_list[i])
			return true;
	}
	return false;
}

// Appends p_text to r_out; a "-" meeting a "-" gets a space between, since
// GLSL reads "--" as a decrement ("a - -b", "a - -1.0", "- -b").
void shcomp_gles2_append(String &r_out, const String &p_text) {
	if (!r_out.empty() && !p_text.empty() && r_out[r_out.length() - 1] == '-' && p_text[0] == '-')
		r_out += " ";
	r_out += p_text;
}

// The binary operators that are no assignment: their two operands are
// written in place, so a chain of them can be written in one loop.
bool shcomp_gles2_is_binary(SL::Operator p_op) {
	switch (p_op) {
		case SL::OP_ADD:
		case SL::OP_SUB:
		case SL::OP_MUL:
		case SL::OP_DIV:
		case SL::OP_CMP_EQ:
		case SL::OP_CMP_NEQ:
		case SL::OP_CMP_LEQ:
		case SL::OP_CMP_GEQ:
		case SL::OP_CMP_LESS:
		case SL::OP_CMP_GREATER:
		case SL::OP_CMP_OR:
		case SL::OP_CMP_AND: return true;
		default: return false;
	}
}

// A node of such an operator, with its two operands.
bool shcomp_gles2_is_chain_op(const SL::Node *p_node) {
	if (!p_node || p_node->type != SL::Node::TYPE_OPERATOR)
		return false;
	const SL::OperatorNode *op = static_cast<const SL::OperatorNode *>(p_node);
	return op->arguments.size() == 2 && shcomp_gles2_is_binary(op->op);
}

// A binary operator's text around its operands: opening, left operand,
// middle (null: the operator's own text), right operand (after a space when
// both sides meet as "--"), closing.
struct ShCompGLES2BinaryForm {
	const char *opening;
	const char *middle;
	const char *closing;
};

// A vector against a larger matrix is a point in homogeneous coordinates,
// cut back to its size.
const struct {
	SL::DataType left, right;
	const char *opening, *middle, *closing;
} shcomp_gles2_point_products[] = {
	{ SL::TYPE_MAT4, SL::TYPE_VEC3, "(", "*vec4(", ",1.0)).xyz" },
	{ SL::TYPE_VEC3, SL::TYPE_MAT4, "(vec4(", ",1.0)*", ").xyz" },
	{ SL::TYPE_MAT4, SL::TYPE_VEC2, "(", "*vec4(", ",0.0,1.0)).xy" },
	{ SL::TYPE_VEC2, SL::TYPE_MAT4, "(vec4(", ",0.0,1.0)*", ").xy" },
	{ SL::TYPE_MAT3, SL::TYPE_VEC2, "(", "*vec3(", ",1.0)).xy" },
	{ SL::TYPE_VEC2, SL::TYPE_MAT3, "(vec3(", ",1.0)*", ").xy" },
};

ShCompGLES2BinaryForm shcomp_gles2_binary_form(const SL::OperatorNode *p_op) {
	if (p_op->op == SL::OP_MUL) {
		const SL::DataType left = p_op->arguments[0]->get_datatype();
		const SL::DataType right = p_op->arguments[1]->get_datatype();
		for (const auto &p : shcomp_gles2_point_products) {
			if (p.left == left && p.right == right)
				return { p.opening, p.middle, p.closing };
		}
	}
	return { "(", nullptr, ")" };
}

} // namespace

/* ------------------------------------------------------------ small texts */

String ShaderCompilerGLES2::_mktab(int p_level) {
	String tb;
	for (int i = 0; i < p_level; i++)
		tb += "\t";
	return tb;
}

String ShaderCompilerGLES2::_typestr(SL::DataType p_type) {
	switch (p_type) {
		case SL::TYPE_VOID: return "void";
		case SL::TYPE_BOOL: return "bool";
		case SL::TYPE_FLOAT: return "float";
		case SL::TYPE_VEC2: return "vec2";
		case SL::TYPE_VEC3: return "vec3";
		case SL::TYPE_VEC4: return "vec4";
		case SL::TYPE_MAT2: return "mat2";
		case SL::TYPE_MAT3: return "mat3";
		case SL::TYPE_MAT4: return "mat4";
		case SL::TYPE_TEXTURE: return "sampler2D";
		case SL::TYPE_CUBEMAP: return "samplerCube";
	}
	return "";
}

String ShaderCompilerGLES2::_mknum(float p_num) {
	// GLSL has no literal for these; a constant division gives the value.
	if (Math::is_nan(p_num))
		return "(0.0/0.0)";
	if (Math::is_inf(p_num))
		return p_num < 0 ? "(-1.0/0.0)" : "(1.0/0.0)";
	return String::num_real(p_num);
}

String ShaderCompilerGLES2::_opstr(SL::Operator p_op) {
	switch (p_op) {
		case SL::OP_ASSIGN: return "=";
		case SL::OP_ADD: return "+";
		case SL::OP_SUB: return "-";
		case SL::OP_MUL: return "*";
		case SL::OP_DIV: return "/";
		case SL::OP_ASSIGN_ADD: return "+=";
		case SL::OP_ASSIGN_SUB: return "-=";
		case SL::OP_ASSIGN_MUL: return "*=";
		case SL::OP_ASSIGN_DIV: return "/=";
		case SL::OP_NEG: return "-";
		case SL::OP_NOT: return "!";
		case SL::OP_CMP_EQ: return "==";
		case SL::OP_CMP_NEQ: return "!=";
		case SL::OP_CMP_LEQ: return "<=";
		case SL::OP_CMP_GEQ: return ">=";
		case SL::OP_CMP_LESS: return "<";
		case SL::OP_CMP_GREATER: return ">";
		case SL::OP_CMP_OR: return "||";
		case SL::OP_CMP_AND: return "&&";
		default: break;
	}
	return "";
}

String ShaderCompilerGLES2::_constant_code(const SL::ConstantNode *p_cnode) {
	const Variant &v = p_cnode->value;
	switch (p_cnode->datatype) {
		case SL::TYPE_BOOL:
			return bool(v) ? "true" : "false";
		case SL::TYPE_FLOAT:
			return _mknum(v);
		case SL::TYPE_VEC2: {
			Vector2 p = v;
			return "vec2(" + _mknum(p.x) + ", " + _mknum(p.y) + ")";
		}
		case SL::TYPE_VEC3: {
			Vector3 p = v;
			return "vec3(" + _mknum(p.x) + ", " + _mknum(p.y) + ", " + _mknum(p.z) + ")";
		}
		case SL::TYPE_VEC4: {
			Plane p = v;
			return "vec4(" + _mknum(p.normal.x) + ", " + _mknum(p.normal.y) + ", " + _mknum(p.normal.z) + ", " + _mknum(p.d) + ")";
		}
		case SL::TYPE_MAT2: {
			Matrix32 m = v;
			return "mat2( vec2(" + _mknum(m.elements[0].x) + ", " + _mknum(m.elements[0].y) + "), vec2(" + _mknum(m.elements[1].x) + ", " + _mknum(m.elements[1].y) + "))";
		}
		case SL::TYPE_MAT3: {
			Matrix3 m = v;
			String text = "mat3(";
			for (int i = 0; i < 3; i++) {
				Vector3 axis = m.get_axis(i);
				text += String(i ? ", " : " ") + "vec3(" + _mknum(axis.x) + ", " + _mknum(axis.y) + ", " + _mknum(axis.z) + ")";
			}
			return text + ")";
		}
		case SL::TYPE_MAT4: {
			Transform t = v;
			String text = "mat4(";
			for (int i = 0; i < 3; i++) {
				Vector3 axis = t.basis.get_axis(i);
				text += String(i ? ", " : " ") + "vec4(" + _mknum(axis.x) + ", " + _mknum(axis.y) + ", " + _mknum(axis.z) + ",0.0)";
			}
			return text + ", vec4(" + _mknum(t.origin.x) + ", " + _mknum(t.origin.y) + ", " + _mknum(t.origin.z) + ",1.0))";
		}
		default:
			break;
	}
	return "<error: " + Variant::get_type_name(v.get_type()) + " (" + itos(p_cnode->datatype) + ">";
}

/* ---------------------------------------------------------------- names */

String ShaderCompilerGLES2::replace_string(const StringName &p_string) {
	Map<StringName, StringName>::Element *E = replace_table.find(p_string);
	if (E)
		return E->get();
	// As an int: the enum's own range makes the bound check look vacuous.
	const int type_index = int(type);
	if (type_index >= 0 && type_index < 9) {
		E = mode_replace_table[type_index].find(p_string);
		if (E)
			return E->get();
	}
	return "_" + String(p_string);
}

void ShaderCompilerGLES2::_refuse(const String &p_error) {
	if (translate_error.empty())
		translate_error = p_error;
}

void ShaderCompilerGLES2::_check_builtin(const StringName &p_name) {
	if (!program_node || !program_node->builtin_variables.has(p_name))
		return; // a name of the shader's own
	if (type < 0 || type > SL::SHADER_POST_PROCESS || !mode_replace_table[type].has(p_name)) {
		_refuse("Built-in '" + String(p_name) + "' has no GLSL translation in this shader type.");
		return;
	}
	// gl_Position exists only in vertex shaders; the fragment types give
	// POSITION no other meaning.
	if (p_name == vname_position && type != SL::SHADER_MATERIAL_VERTEX && type != SL::SHADER_CANVAS_ITEM_VERTEX) {
		_refuse("Built-in 'POSITION' has no GLSL translation in this shader type.");
		return;
	}
	if (assign_target_depth > 0 && shcomp_gles2_in_list(shcomp_gles2_read_only[type], p_name))
		_refuse("Built-in '" + String(p_name) + "' is read-only in this shader type.");
}

void ShaderCompilerGLES2::_apply_flag_rules(const StringName &p_name, bool p_written) {
	if (p_name == vname_time)
		uses_time = true;

	switch (type) {
		case SL::SHADER_MATERIAL_VERTEX:
		case SL::SHADER_MATERIAL_FRAGMENT: {
			const bool vertex = type == SL::SHADER_MATERIAL_VERTEX;
			if (vertex && p_written && p_name == vname_vertex)
				vertex_code_writes_vertex = true;
			if (!vertex) {
				if (p_name == vname_discard)
					uses_discard = true;
				if (p_name == vname_normalmap)
					uses_normalmap = true;
				if (p_name == vname_screen_uv)
					uses_screen_uv = true;
				if (p_written && p_name == vname_diffuse_alpha)
					uses_alpha = true;
			}
			if (p_name == vname_color_interp)
				flags->use_color_interp = true;
			if (p_name == vname_uv_interp)
				flags->use_uv_interp = true;
			if (p_name == vname_uv2_interp)
				flags->use_uv2_interp = true;
			if (p_name == vname_var1_interp)
				flags->use_var1_interp = true;
			if (p_name == vname_var2_interp)
				flags->use_var2_interp = true;
			if (p_name == vname_tangent_interp || p_name == vname_binormal_interp)
				flags->use_tangent_interp = true;
			// The material program reads the tangent attribute into these
			// locals only when tangents are interpolated.
			if (vertex && (p_name == vname_src_tangent || p_name == vname_src_binormalf))
				flags->use_tangent_interp = true;
		} break;
		case SL::SHADER_MATERIAL_LIGHT: {
			if (p_name == vname_light)
				uses_light = true;
		} break;
		case SL::SHADER_CANVAS_ITEM_VERTEX: {
			if (p_name == vname_var1_interp)
				flags->use_var1_interp = true;
			if (p_name == vname_var2_interp)
				flags->use_var2_interp = true;
			if (p_name == vname_world_vec)
				uses_worldvec = true;
		} break;
		case SL::SHADER_CANVAS_ITEM_FRAGMENT: {
			if (p_name == vname_texpixel_size)
				uses_texpixel_size = true;
			if (p_name == vname_normal)
				uses_normal = true;
			if (p_name == vname_normalmap || p_name == vname_normalmap_depth) {
				uses_normalmap = true;
				uses_normal = true;
			}
			if (p_name == vname_screen_uv)
				uses_screen_uv = true;
			if (p_name == vname_var1_interp)
				flags->use_var1_interp = true;
			if (p_name == vname_var2_interp)
				flags->use_var2_interp = true;
		} break;
		case SL::SHADER_CANVAS_ITEM_LIGHT: {
			if (p_name == vname_light)
				uses_light = true;
			if (p_name == vname_normal)
				uses_normal = true;
			if (p_name == vname_shadow)
				uses_shadow_color = true;
			// The light code shares the fragment shader: what it reads must
			// be switched on there as for fragment code, so it reports the
			// same bits (the rasterizer joins them with the fragment's).
			if (p_name == vname_texpixel_size)
				uses_texpixel_size = true;
			if (p_name == vname_screen_uv)
				uses_screen_uv = true;
			if (p_name == vname_var1_interp)
				flags->use_var1_interp = true;
			if (p_name == vname_var2_interp)
				flags->use_var2_interp = true;
		} break;
		default:
			break;
	}
}

void ShaderCompilerGLES2::_use_emulation(const StringName &p_function) {
	const char *text = nullptr;
	bool *used = nullptr;
	if (custom_h && p_function == fname_cosh) {
		text = shcomp_gles2_cosh_code;
		used = &cosh_used;
	} else if (custom_h && p_function == fname_sinh) {
		text = shcomp_gles2_sinh_code;
		used = &sinh_used;
	} else if (custom_h && p_function == fname_tanh) {
		text = shcomp_gles2_tanh_code;
		used = &tanh_used;
	} else if (p_function == fname_round) {
		text = shcomp_gles2_round_code;
		used = &round_used;
	} else if (p_function == fname_trunc) {
		text = shcomp_gles2_trunc_code;
		used = &trunc_used;
	}
	if (text && !*used) {
		emulation_code += text;
		*used = true;
	}
}

/* ---------------------------------------------------------------- the walk */

String ShaderCompilerGLES2::dump_node_code(SL::Node *p_node, int p_level, bool p_assign_left) {
	// An absent child (the parser's empty statement) writes nothing.
	if (!p_node)
		return String();

	String code;

	switch (p_node->type) {
		case SL::Node::TYPE_PROGRAM: {
			SL::ProgramNode *pnode = static_cast<SL::ProgramNode *>(p_node);
			code += dump_node_code(pnode->body, p_level);
		} break;
		case SL::Node::TYPE_FUNCTION: {
			// written by compile_node
		} break;
		case SL::Node::TYPE_BLOCK: {
			SL::BlockNode *bnode = static_cast<SL::BlockNode *>(p_node);
			const String tabs = _mktab(p_level);
			code += "{\n";
			// Locals in name order: the map's own order follows where the
			// interned names happen to live, and the same shader must give the
			// same text every time (the program cache keys on it).
			std::vector<const Map<StringName, SL::DataType>::Element *> locals;
			for (const Map<StringName, SL::DataType>::Element *E = bnode->variables.front(); E; E = E->next())
				locals.push_back(E);
			std::sort(locals.begin(), locals.end(), [](const Map<StringName, SL::DataType>::Element *a, const Map<StringName, SL::DataType>::Element *b) {
				return String(a->key()) < String(b->key());
			});
			for (const Map<StringName, SL::DataType>::Element *E : locals)
				code += tabs + _typestr(E->value()) + " " + replace_string(E->key()) + ";\n";
			for (List<SL::Node *>::Element *E = bnode->statements.front(); E; E = E->next())
				code += tabs + dump_node_code(E->get(), p_level) + ";\n";
			code += "}\n";
		} break;
		case SL::Node::TYPE_VARIABLE: {
			SL::VariableNode *vnode = static_cast<SL::VariableNode *>(p_node);
			_apply_flag_rules(vnode->name, p_assign_left);
			_check_builtin(vnode->name);
			code = replace_string(vnode->name);
			if (type == SL::SHADER_MATERIAL_VERTEX && !bones_used && (vnode->name == vname_bones || vnode->name == vname_weights)) {
				emulation_code += shcomp_gles2_bones_code;
				bones_used = true;
			}
		} break;
		case SL::Node::TYPE_CONSTANT: {
			code = _constant_code(static_cast<SL::ConstantNode *>(p_node));
		} break;
		case SL::Node::TYPE_OPERATOR: {
			SL::OperatorNode *onode = static_cast<SL::OperatorNode *>(p_node);
			const int argc = onode->arguments.size();
			if (shcomp_gles2_is_binary(onode->op)) {
				ERR_FAIL_COND_V(argc != 2, String());
				code = _binary_chain_code(onode, p_level);
				break;
			}
			switch (onode->op) {
				case SL::OP_ASSIGN:
				case SL::OP_ASSIGN_ADD:
				case SL::OP_ASSIGN_SUB:
				case SL::OP_ASSIGN_MUL:
				case SL::OP_ASSIGN_DIV: {
					ERR_FAIL_COND_V(argc != 2, String());
					assign_target_depth++;
					const String left = dump_node_code(onode->arguments[0], p_level, true);
					assign_target_depth--;
					const String right = dump_node_code(onode->arguments[1], p_level);
					if (onode->op == SL::OP_ASSIGN_MUL && onode->arguments[0]->get_datatype() == SL::TYPE_VEC3 && onode->arguments[1]->get_datatype() == SL::TYPE_MAT4) {
						code = left + "=(vec4(" + left + ",1.0)*(" + right + ")).xyz";
					} else {
						code = "(" + left + _opstr(onode->op);
						shcomp_gles2_append(code, right);
						code += ")";
					}
				} break;
				case SL::OP_NEG:
				case SL::OP_NOT: {
					ERR_FAIL_COND_V(argc < 1, String());
					code = _opstr(onode->op);
					shcomp_gles2_append(code, dump_node_code(onode->arguments[0], p_level));
				} break;
				case SL::OP_CALL:
				case SL::OP_CONSTRUCT: {
					ERR_FAIL_COND_V(argc < 1 || !onode->arguments[0] || onode->arguments[0]->type != SL::Node::TYPE_VARIABLE, String());
					// Built-in functions are told apart by name; no shader
					// function may take the name of one.
					const StringName &fname = static_cast<SL::VariableNode *>(onode->arguments[0])->name;
					const String callfunc = dump_node_code(onode->arguments[0], p_level);
					if (fname == fname_tex && argc == 3) {
						code = "texture2D( " + dump_node_code(onode->arguments[1], p_level) + "," + dump_node_code(onode->arguments[2], p_level) + ")";
					} else if (fname == fname_texscreen && (type == SL::SHADER_MATERIAL_VERTEX || type == SL::SHADER_CANVAS_ITEM_VERTEX)) {
						// The screen copy and its uniforms exist in fragment shaders only.
						_refuse("Function 'texscreen' has no GLSL translation in vertex code.");
					} else if (fname == fname_texscreen && argc == 2) {
						uses_texscreen = true;
						code = "(texture2D( texscreen_tex, clamp((" + dump_node_code(onode->arguments[1], p_level) + ").xy*texscreen_screen_mult,texscreen_screen_clamp.xy,texscreen_screen_clamp.zw))).rgb";
					} else if (fname == fname_texpos) {
						// No built-in program says what it samples.
						_refuse("Function 'texpos' has no GLSL translation.");
					} else if (fname == fname_pow && argc == 3 && onode->arguments[1]->get_datatype() != SL::TYPE_FLOAT && onode->arguments[2]->get_datatype() == SL::TYPE_FLOAT) {
						// GLSL's pow takes no float exponent for a vector:
						// the exponent is widened to the base's type.
						code = "pow(" + dump_node_code(onode->arguments[1], p_level) + ", " + _typestr(onode->arguments[1]->get_datatype()) + "(" + dump_node_code(onode->arguments[2], p_level) + "))";
					} else {
						_use_emulation(fname);
						code = callfunc + "(";
						for (int i = 1; i < argc; i++) {
							if (i > 1)
								code += ", ";
							code += dump_node_code(onode->arguments[i], p_level);
						}
						code += ")";
					}
				} break;
				default:
					break;
			}
		} break;
		case SL::Node::TYPE_CONTROL_FLOW: {
			SL::ControlFlowNode *cfnode = static_cast<SL::ControlFlowNode *>(p_node);
			const int count = cfnode->statements.size();
			if (cfnode->flow_op == SL::FLOW_OP_IF) {
				ERR_FAIL_COND_V(count < 2, String());
				code += "if (" + dump_node_code(cfnode->statements[0], p_level) + ") {\n";
				for (int i = 1; i < count && i < 3; i++) {
					if (i == 2)
						code += "} else {\n";
					SL::Node *branch = cfnode->statements[i];
					code += dump_node_code(branch, p_level + 1);
					// A branch that is no block ends like a statement; an
					// absent branch leaves the braces empty.
					if (branch && branch->type != SL::Node::TYPE_BLOCK)
						code += ";\n";
				}
				code += "}\n";
			} else if (cfnode->flow_op == SL::FLOW_OP_RETURN) {
				if (count > 0 && cfnode->statements[0])
					code = "return " + dump_node_code(cfnode->statements[0], p_level);
				else
					code = "return";
			}
		} break;
		case SL::Node::TYPE_MEMBER: {
			SL::MemberNode *mnode = static_cast<SL::MemberNode *>(p_node);
			// The owner of a written member is written too, for the
			// read-only check; it is no direct target for the flag rules.
			code = dump_node_code(mnode->owner, p_level);
			const String m = mnode->name;
			int columns = 0;
			if (mnode->basetype == SL::TYPE_MAT2)
				columns = 2;
			else if (mnode->basetype == SL::TYPE_MAT3)
				columns = 3;
			else if (mnode->basetype == SL::TYPE_MAT4)
				columns = 4;
			if (columns) {
				static const char *const shcomp_gles2_members[4] = { "x", "y", "z", "w" };
				for (int i = 0; i < columns; i++) {
					if (m == shcomp_gles2_members[i]) {
						code += "[" + itos(i) + "]";
						break;
					}
				}
			} else {
				code += "." + m;
			}
		} break;
	}

	return code;
}

String ShaderCompilerGLES2::_binary_chain_code(SL::OperatorNode *p_node, int p_level) {
	// Binary operators group from the left, so a long flat chain (a + b +
	// c ..., as shader graphs write sums) is a spine down the left operands
	// as deep as the chain is long. Each node's text is its opening, its left
	// operand's text, then its closing with the right operand: the openings
	// are written root first, then the bottom operand, then the closings from
	// the bottom up, which visits the operands in the order recursion would.
	// Only right operands recurse, as deep as the source nests.
	std::vector<SL::OperatorNode *> spine;
	SL::Node *bottom = p_node;
	while (bottom == p_node || shcomp_gles2_is_chain_op(bottom)) {
		spine.push_back(static_cast<SL::OperatorNode *>(bottom));
		bottom = spine.back()->arguments[0];
	}

	String code;
	for (SL::OperatorNode *op : spine)
		code += shcomp_gles2_binary_form(op).opening;
	code += dump_node_code(bottom, p_level);
	for (size_t i = spine.size(); i-- > 0;) {
		const ShCompGLES2BinaryForm form = shcomp_gles2_binary_form(spine[i]);
		code += form.middle ? String(form.middle) : _opstr(spine[i]->op);
		shcomp_gles2_append(code, dump_node_code(spine[i]->arguments[1], p_level));
		code += form.closing;
	}
	return code;
}

Error ShaderCompilerGLES2::compile_node(SL::ProgramNode *p_program) {
	program_node = p_program;
	global_code = "";
	emulation_code = "";

	const int ubase = uniforms ? uniforms->size() : 0;
	// Collected first and handed over only when the whole walk succeeds, so
	// a refused translation leaves the caller's map as it was.
	Map<StringName, SL::Uniform> stage_uniforms;
	for (Map<StringName, SL::Uniform>::Element *E = p_program->uniforms.front(); E; E = E->next()) {
		const String name = "_" + String(E->key());
		// Guarded: the joined fragment and light shader may declare it twice.
		const String guard = "UNIFORM_DECLARED" + name;
		global_code += "#ifndef " + guard + "\n#define " + guard + "\nuniform " + _typestr(E->value().type) + " " + name + ";\n#endif\n";
		SL::Uniform u = E->value();
		u.order += ubase;
		stage_uniforms[E->key()] = u;
	}

	for (int i = 0; i < p_program->functions.size(); i++) {
		SL::FunctionNode *fnode = p_program->functions[i].function;
		global_code += _typestr(fnode->return_type) + " " + replace_string(fnode->name) + "(";
		for (int j = 0; j < fnode->arguments.size(); j++) {
			if (j > 0)
				global_code += ", ";
			global_code += _typestr(fnode->arguments[j].type) + " " + replace_string(fnode->arguments[j].name);
		}
		global_code += ") {\n";
		global_code += dump_node_code(fnode->body, 1);
		global_code += "}\n";
	}

	code = dump_node_code(p_program, 0);
	global_code = emulation_code + global_code;
	program_node = nullptr;

	if (!translate_error.empty())
		return ERR_UNAVAILABLE;

	if (uniforms) {
		for (Map<StringName, SL::Uniform>::Element *E = stage_uniforms.front(); E; E = E->next())
			(*uniforms)[E->key()] = E->value();
	}
	return OK;
}

Error ShaderCompilerGLES2::create_glsl_120_code(void *p_str, SL::ProgramNode *p_program) {
	ShaderCompilerGLES2 *compiler = static_cast<ShaderCompilerGLES2 *>(p_str);
	return compiler->compile_node(p_program);
}

Error ShaderCompilerGLES2::compile(const String &p_code, SL::ShaderType p_type, String &r_code_line, String &r_globals_line, Flags &r_flags, Map<StringName, SL::Uniform> *r_uniforms) {
	uses_texscreen = false;
	uses_texpos = false;
	uses_alpha = false;
	uses_discard = false;
	uses_screen_uv = false;
	uses_light = false;
	uses_time = false;
	uses_normalmap = false;
	uses_normal = false;
	uses_texpixel_size = false;
	uses_worldvec = false;
	vertex_code_writes_vertex = false;
	uses_shadow_color = false;
	uniforms = r_uniforms;
	flags = &r_flags;
	flags->use_color_interp = false;
	flags->use_uv_interp = false;
	flags->use_uv2_interp = false;
	flags->use_tangent_interp = false;
	flags->use_var1_interp = false;
	flags->use_var2_interp = false;
	flags->uses_normalmap = false;
	flags->uses_normal = false;
	sinh_used = false;
	tanh_used = false;
	cosh_used = false;
	round_used = false;
	trunc_used = false;
	bones_used = false;
	translate_error = "";
	assign_target_depth = 0;
	type = p_type;

	String error;
	int errline = 0;
	int errcol = 0;
	Error err = SL::compile(p_code, p_type, create_glsl_120_code, this, &error, &errline, &errcol);

	if (err != OK) {
		if (error.empty())
			error = translate_error;
		print_line("***Error precompiling shader: " + error);
		print_line("error " + itos(errline) + ":" + itos(errcol));
		return err;
	}

	flags->uses_alpha = uses_alpha;
	flags->uses_texscreen = uses_texscreen;
	flags->uses_texpos = uses_texpos;
	flags->vertex_code_writes_vertex = vertex_code_writes_vertex;
	flags->uses_discard = uses_discard;
	flags->uses_screen_uv = uses_screen_uv;
	flags->uses_light = uses_light;
	flags->uses_time = uses_time;
	flags->uses_normalmap = uses_normalmap;
	flags->uses_normal = uses_normal;
	flags->uses_texpixel_size = uses_texpixel_size;
	flags->uses_worldvec = uses_worldvec;
	flags->uses_shadow_color = uses_shadow_color;

	r_code_line = code;
	r_globals_line = global_code;
	return OK;
}

/* ---------------------------------------------------------------- lifetime */

ShaderCompilerGLES2::ShaderCompilerGLES2() {
	program_node = nullptr;
	uses_light = false;
	uses_texscreen = false;
	uses_texpos = false;
	uses_alpha = false;
	uses_discard = false;
	uses_time = false;
	uses_screen_uv = false;
	uses_normalmap = false;
	uses_normal = false;
	uses_texpixel_size = false;
	uses_worldvec = false;
	vertex_code_writes_vertex = false;
	uses_shadow_color = false;
	sinh_used = false;
	tanh_used = false;
	cosh_used = false;
	round_used = false;
	trunc_used = false;
	bones_used = false;
	assign_target_depth = 0;
	flags = nullptr;
	uniforms = nullptr;
	type = SL::SHADER_MATERIAL_VERTEX;
	custom_h = true;

	vname_discard = "DISCARD";
	vname_screen_uv = "SCREEN_UV";
	vname_diffuse_alpha = "DIFFUSE_ALPHA";
	vname_color_interp = "COLOR";
	vname_uv_interp = "UV";
	vname_uv2_interp = "UV2";
	vname_tangent_interp = "TANGENT";
	vname_binormal_interp = "BINORMAL";
	vname_var1_interp = "VAR1";
	vname_var2_interp = "VAR2";
	vname_vertex = "VERTEX";
	vname_light = "LIGHT";
	vname_time = "TIME";
	vname_normalmap = "NORMALMAP";
	vname_normalmap_depth = "NORMALMAP_DEPTH";
	vname_normal = "NORMAL";
	vname_texpixel_size = "TEXTURE_PIXEL_SIZE";
	vname_world_vec = "WORLD_VERTEX";
	vname_shadow = "SHADOW";
	vname_src_tangent = "SRC_TANGENT";
	vname_src_binormalf = "SRC_BINORMALF";
	vname_position = "POSITION";
	vname_bones = "BONES";
	vname_weights = "WEIGHTS";
	fname_tex = "tex";
	fname_texscreen = "texscreen";
	fname_texpos = "texpos";
	fname_pow = "pow";
	fname_sinh = "sinh";
	fname_cosh = "cosh";
	fname_tanh = "tanh";
	fname_round = "round";
	fname_trunc = "trunc";
	out_vertex_name = "VERTEX";

	shcomp_gles2_fill(replace_table, shcomp_gles2_common);
	shcomp_gles2_fill(mode_replace_table[SL::SHADER_MATERIAL_VERTEX], shcomp_gles2_material_vertex);
	shcomp_gles2_fill(mode_replace_table[SL::SHADER_MATERIAL_FRAGMENT], shcomp_gles2_material_fragment);
	shcomp_gles2_fill(mode_replace_table[SL::SHADER_MATERIAL_LIGHT], shcomp_gles2_material_light);
	shcomp_gles2_fill(mode_replace_table[SL::SHADER_CANVAS_ITEM_VERTEX], shcomp_gles2_canvas_vertex);
	shcomp_gles2_fill(mode_replace_table[SL::SHADER_CANVAS_ITEM_FRAGMENT], shcomp_gles2_canvas_fragment);
	shcomp_gles2_fill(mode_replace_table[SL::SHADER_CANVAS_ITEM_LIGHT], shcomp_gles2_canvas_light);
}

ShaderCompilerGLES2::~ShaderCompilerGLES2() {
}
