/*************************************************************************/
/*  shader_compiler_gles2.h                                              */
/*************************************************************************/
#ifndef VARLO_DRIVERS_GLES2_SHADER_COMPILER_GLES2_H
#define VARLO_DRIVERS_GLES2_SHADER_COMPILER_GLES2_H

// Translates one stage of engine shader code (vertex, fragment or light code
// of a material or canvas-item shader) into GLSL 1.20 text that the GL
// program cache splices into a built-in program, and reports which parts of
// that program the stage needs.
//
// Spelling of names: every identifier of the shader's own gets a leading "_"
// so it can never meet a name of the built-in program; every built-in
// variable becomes the fixed name the built-in program gives it (per-type
// tables), and a few built-in functions become GLSL functions or emulation
// code put ahead of the stage's globals (common table).
//
// The fragment and light stages of one shader share one GLSL fragment shader:
// the rasterizer appends the light stage's globals to the fragment stage's.
// So that a uniform or an emulation function used by both stages is still
// declared once, each of those declarations stands inside an #ifndef guard
// keyed on its own name; user functions are not guarded (two different
// bodies under one name must stay a visible error).
//
// Names the built-in programs give no meaning to (post-process built-ins,
// POSITION outside vertex code, texpos, texscreen in vertex code) and
// writes to names that are
// read-only in GLSL are refused with an error instead of producing GLSL that
// the driver rejects later without a line of the shader's own.
//
// One object serves any number of translations in turn, on the thread that
// owns the GL context; translations must not overlap.

#include "core/map.h"
#include "core/string_db.h"
#include "core/ustring.h"
#include "servers/visual/shader_language.h"

class ShaderCompilerGLES2 {
public:
	// Usage report of one translated stage; compile() defines every field.
	struct Flags {
		bool uses_alpha; // DIFFUSE_ALPHA written (material fragment)
		bool uses_texscreen; // texscreen() called
		bool uses_texpos; // texpos() called (never set: texpos is refused)
		bool uses_normalmap; // NORMALMAP (and canvas NORMALMAP_DEPTH) used
		bool vertex_code_writes_vertex; // VERTEX written (material vertex)
		bool uses_discard; // DISCARD used (material fragment)
		bool uses_screen_uv; // SCREEN_UV used
		bool use_color_interp; // COLOR used (material)
		bool use_uv_interp; // UV used (material)
		bool use_uv2_interp; // UV2 used (material)
		bool use_tangent_interp; // TANGENT, BINORMAL (or SRC_TANGENT, SRC_BINORMALF) used (material)
		bool use_var1_interp; // VAR1 used
		bool use_var2_interp; // VAR2 used
		bool uses_light; // LIGHT used (light code)
		bool uses_time; // TIME used
		bool uses_normal; // canvas NORMAL / NORMALMAP / NORMALMAP_DEPTH used
		bool uses_texpixel_size; // TEXTURE_PIXEL_SIZE used (canvas fragment)
		bool uses_worldvec; // WORLD_VERTEX used (canvas vertex)
		bool uses_shadow_color; // SHADOW used (canvas light)
	};

private:
	ShaderLanguage::ProgramNode *program_node; // tree under translation, only during compile_node
	bool uses_light; // usage bits of the translation under way
	bool uses_texscreen;
	bool uses_texpos;
	bool uses_alpha;
	bool uses_discard;
	bool uses_time;
	bool uses_screen_uv;
	bool uses_normalmap;
	bool uses_normal;
	bool uses_texpixel_size;
	bool uses_worldvec;
	bool vertex_code_writes_vertex;
	bool uses_shadow_color;
	bool sinh_used; // "sinh_custom" already put into this stage's globals
	bool tanh_used; // the same for "tanh_custom"
	bool cosh_used; // the same for "cosh_custom"
	bool custom_h; // hyperbolic functions go to emulation functions (always true)
	Flags *flags; // caller's record of the translation under way
	StringName vname_discard; // built-in names tested by the flag rules
	StringName vname_screen_uv;
	StringName vname_diffuse_alpha;
	StringName vname_color_interp;
	StringName vname_uv_interp;
	StringName vname_uv2_interp;
	StringName vname_tangent_interp;
	StringName vname_binormal_interp;
	StringName vname_var1_interp;
	StringName vname_var2_interp;
	StringName vname_vertex;
	StringName vname_light;
	StringName vname_time;
	StringName vname_normalmap;
	StringName vname_normalmap_depth;
	StringName vname_normal;
	StringName vname_texpixel_size;
	StringName vname_world_vec;
	StringName vname_shadow;
	StringName vname_src_tangent; // "SRC_TANGENT": needs the tangent locals of the material program
	StringName vname_src_binormalf; // "SRC_BINORMALF": the same
	StringName vname_position; // "POSITION": GLSL has it in vertex shaders only
	StringName vname_bones; // "BONES" and "WEIGHTS" bring their macros along
	StringName vname_weights;
	// Built-in functions the walk writes specially, compared by identity.
	StringName fname_tex;
	StringName fname_texscreen;
	StringName fname_texpos;
	StringName fname_pow;
	StringName fname_sinh;
	StringName fname_cosh;
	StringName fname_tanh;
	StringName fname_round;
	StringName fname_trunc;
	Map<StringName, ShaderLanguage::Uniform> *uniforms; // caller's uniform map, may be null
	StringName out_vertex_name; // "VERTEX"
	String global_code; // text ahead of main: emulation code, uniforms, user functions
	String code; // text of the main body
	ShaderLanguage::ShaderType type; // shader type of the translation under way
	Map<StringName, StringName> mode_replace_table[9]; // per-type spellings of built-ins
	Map<StringName, StringName> replace_table; // spellings common to every type

	// Emulation code of this translation, put ahead of the uniforms in the
	// order of first use; each piece at most once per stage.
	String emulation_code;
	bool round_used; // "roundfix" macro already in emulation_code
	bool trunc_used; // "trunc_custom" functions already in emulation_code
	bool bones_used; // "bones_custom"/"weights_custom" macros already in emulation_code
	// First refusal of the walk; the translation fails when it is not empty.
	String translate_error;
	// Depth of the walk inside the target of an assignment, members included:
	// refusing writes to read-only names must see "VAR1.x = ..." too.
	int assign_target_depth;

	// Records the first refusal; later ones are dropped.
	void _refuse(const String &p_error);
	// Usage bits for a reference to p_name (p_written: direct assignment target).
	void _apply_flag_rules(const StringName &p_name, bool p_written);
	// Puts emulation code for a built-in function in front of the globals once.
	void _use_emulation(const StringName &p_function);
	// Refuses built-in names this type cannot spell or cannot write.
	void _check_builtin(const StringName &p_name);

	// Tabs for statements at depth p_level.
	static String _mktab(int p_level);
	// GLSL type name of a data type ("" outside the table).
	static String _typestr(ShaderLanguage::DataType p_type);
	// GLSL text of a number: digits, a point, no exponent.
	static String _mknum(float p_num);
	// GLSL text of an operator ("" for calls, constructors and unknowns).
	static String _opstr(ShaderLanguage::Operator p_op);
	// GLSL text of a constant node.
	static String _constant_code(const ShaderLanguage::ConstantNode *p_cnode);

	// GLSL text of one node; p_assign_left only for an assignment's target.
	String dump_node_code(ShaderLanguage::Node *p_node, int p_level, bool p_assign_left = false);
	// GLSL text of a binary operator that is no assignment, with the chain
	// of such operators down its left operands written in a loop.
	String _binary_chain_code(ShaderLanguage::OperatorNode *p_node, int p_level);
	// Translates a whole program into global_code and code.
	Error compile_node(ShaderLanguage::ProgramNode *p_program);
	// Callback handed to ShaderLanguage::compile; p_str is the translator.
	static Error create_glsl_120_code(void *p_str, ShaderLanguage::ProgramNode *p_program);

public:
	// GLSL spelling of an identifier: common table, then the type's table,
	// else "_" + the name.
	String replace_string(const StringName &p_string);

	// Translates one stage. On success fills r_code_line (main body, "{...}\n"),
	// r_globals_line (text ahead of main) and every field of r_flags, and adds
	// the stage's uniforms to *r_uniforms when it is not null. On failure prints
	// the error, returns it and delivers nothing but the cleared bits of r_flags.
	Error compile(const String &p_code, ShaderLanguage::ShaderType p_type, String &r_code_line, String &r_globals_line, Flags &r_flags, Map<StringName, ShaderLanguage::Uniform> *r_uniforms = nullptr);

	// Message of the last refused translation ("" when the parser failed or
	// nothing was refused); kept until the next compile().
	const String &get_translate_error() const { return translate_error; }

	ShaderCompilerGLES2();
	~ShaderCompilerGLES2();
};

#endif // VARLO_DRIVERS_GLES2_SHADER_COMPILER_GLES2_H
