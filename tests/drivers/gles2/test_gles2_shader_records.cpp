/*************************************************************************/
/*  test_gles2_shader_records.cpp                                        */
/*************************************************************************/
// Shader records: custom code slots per mode, deferred compilation through
// the dirty list, the parameter list and defaults, and shader code that
// compiles into a real linked GL program of its mode.

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "drivers/gles2/shader_gles2.h"
#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#include "drivers/gles2/shaders/material_shader_gles2.h"
#include "rasterizer_gles2_test_util.h"
#include "support/test_env.h"

#include <GL/glew.h>

#include <vector>

namespace {

using varlo_test::OutputCapture;
typedef VisualServer VS;
typedef ShaderLanguage SL;

class GLES2ShaderRecordTest : public varlo_test::RasterizerGLES2RecordTest {
protected:
	RID shader(VS::ShaderMode p_mode) { return keep(r->shader_create(p_mode)); }
	RasterizerGLES2::Shader *rec(RID p_shader) { return r->shader_owner.get(p_shader); }
};

TEST_F(GLES2ShaderRecordTest, EachModeHoldsTheSlotOfItsProgram) {
	// Both programs number their slots from 1: one slot taken in the canvas
	// program keeps the two numberings apart.
	const uint32_t canvas_taken = r->canvas_shader->create_custom_shader();
	RID s = shader(VS::SHADER_MATERIAL);
	ASSERT_TRUE(s.is_valid());
	const uint32_t material_slot = rec(s)->custom_code_id;
	EXPECT_NE(0u, material_slot);
	EXPECT_TRUE(rec(s)->dirty_list.in_list());

	struct Row {
		VS::ShaderMode mode;
		bool same_slot; // keeps the slot it had
		bool has_slot;
		std::string printed; // what freeing a slot prints
	};
	const Row rows[] = {
		{ VS::SHADER_MATERIAL, true, true, "" },
		{ VS::SHADER_CANVAS_ITEM, false, true, "freed code id " + std::to_string(material_slot) + "\n" },
		{ VS::SHADER_POST_PROCESS, false, false, "freed code id " },
		{ VS::SHADER_POST_PROCESS, true, false, "" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.mode);
		const uint32_t before = rec(s)->custom_code_id;
		OutputCapture capture;
		r->shader_set_mode(s, row.mode);
		EXPECT_EQ(0u, capture.errors().size());
		EXPECT_EQ(row.mode, r->shader_get_mode(s));
		EXPECT_EQ(row.same_slot, rec(s)->custom_code_id == before);
		EXPECT_EQ(row.has_slot, rec(s)->custom_code_id != 0);
		EXPECT_EQ(0u, capture.text().find(row.printed)) << capture.text();
		if (row.printed.empty()) {
			EXPECT_EQ("", capture.text());
		}
	}

	// No program holds a fourth mode: refused at creation and when set.
	OutputCapture capture;
	r->shader_set_mode(s, VS::ShaderMode(3));
	EXPECT_FALSE(r->shader_create(VS::ShaderMode(3)).is_valid());
	std::vector<std::string> errors = capture.errors();
	ASSERT_EQ(2u, errors.size());
	EXPECT_EQ("Index p_mode out of size (3).", errors[0]);
	EXPECT_EQ("Index p_mode out of size (3).", errors[1]);
	EXPECT_EQ(VS::SHADER_POST_PROCESS, r->shader_get_mode(s));
	r->canvas_shader->free_custom_shader(canvas_taken);
}

TEST_F(GLES2ShaderRecordTest, ChangesAreCompiledOnceAtTheNextLookup) {
	// A post-process shader compiles without translation, which shows the
	// bookkeeping alone.
	RID s = shader(VS::SHADER_POST_PROCESS);
	r->shader_set_code(s, "v", "f", "l", 3, 4, 5);
	r->shader_set_code(s, "vertex", "fragment", "light", 6, 7, 8);
	EXPECT_EQ(1u, rec(s)->version); // nothing compiled yet
	EXPECT_TRUE(rec(s)->dirty_list.in_list());
	EXPECT_EQ(String("fragment"), r->shader_get_fragment_code(s));
	EXPECT_EQ(String("vertex"), r->shader_get_vertex_code(s));
	EXPECT_EQ(String("light"), r->shader_get_light_code(s));
	EXPECT_EQ(7, rec(s)->fragment_line);

	EXPECT_EQ(Variant::NIL, r->shader_get_default_param(s, "x").get_type());
	EXPECT_EQ(2u, rec(s)->version);
	EXPECT_TRUE(rec(s)->valid);
	EXPECT_FALSE(rec(s)->dirty_list.in_list());
	List<PropertyInfo> params;
	r->shader_get_param_list(s, &params);
	EXPECT_EQ(0, params.size());
	EXPECT_EQ(2u, rec(s)->version); // no second compilation

	r->shader_set_mode(s, VS::SHADER_POST_PROCESS);
	EXPECT_TRUE(rec(s)->dirty_list.in_list());

	// Two changes before a frame start: the frame start compiles once.
	r->shader_set_code(s, "a", "b", "c", 0, 0, 0);
	r->shader_set_default_texture_param(s, "t", RID());
	r->begin_frame();
	EXPECT_EQ(3u, rec(s)->version);
	EXPECT_FALSE(rec(s)->dirty_list.in_list());
	r->begin_frame();
	EXPECT_EQ(3u, rec(s)->version);
}

TEST_F(GLES2ShaderRecordTest, ParamListFollowsDeclarationOrderAndTypes) {
	RID s = shader(VS::SHADER_POST_PROCESS);
	r->shader_get_default_param(s, "x"); // compile the empty code first
	struct Row {
		const char *name;
		int order;
		SL::DataType type;
		Variant default_value;
		Variant::Type listed_type;
		PropertyHint hint;
		const char *hint_string;
	};
	// Vertex code's uniform first (order 0), then the fragment code's two.
	const Row rows[] = {
		{ "zeta", 0, SL::TYPE_VEC3, Variant(Vector3(1, 2, 3)), Variant::VECTOR3, PROPERTY_HINT_NONE, "" },
		{ "alpha", 1, SL::TYPE_TEXTURE, Variant(), Variant::_RID, PROPERTY_HINT_RESOURCE_TYPE, "Texture" },
		{ "mid", 2, SL::TYPE_MAT2, Variant(), Variant::NIL, PROPERTY_HINT_NONE, "" },
		{ "env", 3, SL::TYPE_CUBEMAP, Variant(), Variant::_RID, PROPERTY_HINT_RESOURCE_TYPE, "CubeMap" },
		{ "col", 4, SL::TYPE_VEC4, Variant(Color(1, 0, 0, 1)), Variant::COLOR, PROPERTY_HINT_NONE, "" },
		{ "b", 5, SL::TYPE_BOOL, Variant(true), Variant::BOOL, PROPERTY_HINT_NONE, "" },
	};
	RasterizerGLES2::Shader *sh = rec(s);
	for (const Row &row : rows) {
		SL::Uniform u;
		u.order = row.order;
		u.type = row.type;
		u.default_value = row.default_value;
		sh->uniforms[row.name] = u;
	}
	// Valid: defaults are answered.
	EXPECT_TRUE(r->shader_get_default_param(s, "zeta") == Variant(Vector3(1, 2, 3)));
	EXPECT_EQ(Variant::NIL, r->shader_get_default_param(s, "nope").get_type());

	List<PropertyInfo> params;
	r->shader_get_param_list(s, &params);
	ASSERT_EQ(6, params.size());
	int i = 0;
	for (const List<PropertyInfo>::Element *E = params.front(); E; E = E->next(), i++) {
		SCOPED_TRACE(rows[i].name);
		EXPECT_EQ(String(rows[i].name), E->get().name);
		EXPECT_EQ(rows[i].listed_type, E->get().type);
		EXPECT_EQ(rows[i].hint, E->get().hint);
		EXPECT_EQ(String(rows[i].hint_string), E->get().hint_string);
		EXPECT_EQ((uint32_t)PROPERTY_USAGE_DEFAULT, E->get().usage);
	}

	// Invalid: defaults are NIL even for a declared uniform, the list stays.
	sh->valid = false;
	EXPECT_EQ(Variant::NIL, r->shader_get_default_param(s, "zeta").get_type());
	params.clear();
	r->shader_get_param_list(s, &params);
	EXPECT_EQ(6, params.size());

	// Two uniforms of one order (one name in two codes): only the one met
	// later in the map's key order is listed.
	sh->uniforms["aaa"] = sh->uniforms["zeta"];
	StringName later;
	for (const Map<StringName, SL::Uniform>::Element *E = sh->uniforms.front(); E; E = E->next())
		if (E->value().order == 0)
			later = E->key();
	params.clear();
	r->shader_get_param_list(s, &params);
	ASSERT_EQ(6, params.size());
	EXPECT_EQ(String(later), params.front()->get().name);
}

TEST_F(GLES2ShaderRecordTest, DefaultTexturesMustBeTextures) {
	RID s = shader(VS::SHADER_POST_PROCESS);
	RID tex = r->texture_create();
	made.push_back(tex);
	RID not_texture = r->material_create();

	r->shader_set_default_texture_param(s, "t", tex);
	EXPECT_EQ(tex, r->shader_get_default_texture_param(s, "t"));
	{
		OutputCapture capture;
		r->shader_set_default_texture_param(s, "t", not_texture);
		std::vector<std::string> errors = capture.errors();
		ASSERT_EQ(1u, errors.size());
		EXPECT_EQ("Condition ' p_texture.is_valid() && !texture_owner.owns(p_texture) ' is true.", errors[0]);
	}
	EXPECT_EQ(tex, r->shader_get_default_texture_param(s, "t"));
	r->shader_set_default_texture_param(s, "t", RID());
	EXPECT_FALSE(r->shader_get_default_texture_param(s, "t").is_valid());
	EXPECT_FALSE(r->shader_get_default_texture_param(s, "other").is_valid());
	r->free(not_texture);
}

// What one compilation of a shader's code leaves in its record, and that the
// code then links into the built-in program of its mode on the real GL.
TEST_F(GLES2ShaderRecordTest, CodeCompilesIntoALinkedProgramOfItsMode) {
	struct Row {
		const char *what;
		VS::ShaderMode mode;
		const char *vertex;
		const char *fragment;
		const char *light;
		std::vector<const char *> uniforms; // in declaration order
		bool has_alpha, writes_vertex, uses_discard, can_zpass, uses_time;
	};
	const Row rows[] = {
		{ "material plain", VS::SHADER_MATERIAL, "", "DIFFUSE = vec3(1.0, 0.5, 0.25);\n", "", {}, false, false, false, true, false },
		// One uniform and one emulation function used by both fragment and
		// light code: the one fragment shader declares each once.
		{ "material shared", VS::SHADER_MATERIAL,
				"uniform float wave;\nVERTEX = VERTEX + vec3(0.0, wave * sin(TIME), 0.0);\n",
				"uniform color tint;\nuniform texture tex1;\nDIFFUSE = tint.rgb * tex(tex1, UV).rgb * sinh(0.5);\n",
				"uniform color tint;\nLIGHT = LIGHT_DIFFUSE * tint.rgb * sinh(0.25);\n",
				// tint is declared again by the light code, whose entry (and
				// order) it keeps.
				{ "wave", "tex1", "tint" }, false, true, false, false, true },
		{ "material alpha discard", VS::SHADER_MATERIAL, "",
				"DIFFUSE_ALPHA = vec4(COLOR.rgb, 0.5);\nDISCARD = COLOR.a < 0.5;\n", "", {}, true, false, true, false, false },
		{ "canvas shared", VS::SHADER_CANVAS_ITEM, "uniform float k;\nVERTEX = VERTEX * k;\n",
				"uniform float k;\nCOLOR = tex(TEXTURE, UV) * k;\n",
				"uniform float k;\nLIGHT = LIGHT_COLOR * k;\n", { "k" }, false, false, false, true, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		RID s = shader(row.mode);
		r->shader_set_code(s, row.vertex, row.fragment, row.light, 0, 0, 0);
		const uint32_t version = rec(s)->version;
		List<PropertyInfo> params;
		r->shader_get_param_list(s, &params); // compiles on demand
		RasterizerGLES2::Shader *sh = rec(s);
		ASSERT_TRUE(sh->valid);
		EXPECT_EQ(version + 1, sh->version);
		ASSERT_EQ((int)row.uniforms.size(), params.size());
		int i = 0;
		for (const List<PropertyInfo>::Element *E = params.front(); E; E = E->next(), i++)
			EXPECT_EQ(String(row.uniforms[i]), E->get().name);
		EXPECT_EQ(row.has_alpha, sh->has_alpha);
		EXPECT_EQ(row.writes_vertex, sh->writes_vertex);
		EXPECT_EQ(row.uses_discard, sh->uses_discard);
		EXPECT_EQ(row.can_zpass, sh->can_zpass);
		EXPECT_EQ(row.uses_time, sh->uses_time);

		ShaderGLES2 *program = row.mode == VS::SHADER_MATERIAL ? (ShaderGLES2 *)r->material_shader : (ShaderGLES2 *)r->canvas_shader;
		program->set_custom_shader(sh->custom_code_id);
		OutputCapture capture;
		EXPECT_TRUE(program->bind()) << capture.text();
		EXPECT_EQ(0u, capture.errors().size()) << capture.text();
		GLint current = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &current);
		EXPECT_NE(0, current);
		for (size_t u = 0; u < row.uniforms.size(); u++)
			EXPECT_LE(0, program->get_custom_uniform_location((int)u)) << row.uniforms[u];
		program->set_custom_shader(0);
		program->unbind();
	}
}

TEST_F(GLES2ShaderRecordTest, FailedCompilationLeavesTheShaderInvalid) {
	RID s = shader(VS::SHADER_MATERIAL);
	r->shader_set_code(s, "uniform float a;\nVERTEX.x += a;\n", "uniform float b;\nDIFFUSE = nothing_here;\n", "uniform float c;\n", 0, 0, 0);
	OutputCapture capture;
	EXPECT_EQ(Variant::NIL, r->shader_get_default_param(s, "a").get_type());
	RasterizerGLES2::Shader *sh = rec(s);
	EXPECT_FALSE(sh->valid);
	EXPECT_EQ(1u, sh->version);
	EXPECT_FALSE(sh->dirty_list.in_list());
	EXPECT_NE(std::string::npos, capture.text().find("***Error precompiling shader: ")) << capture.text();
	// The vertex code's uniform was gathered before the failure and is listed.
	List<PropertyInfo> params;
	r->shader_get_param_list(s, &params);
	ASSERT_EQ(1, params.size());
	EXPECT_EQ(String("a"), params.front()->get().name);

	// Mended code compiles at the next lookup.
	r->shader_set_code(s, "uniform float a;\nVERTEX.x += a;\n", "uniform float b;\nDIFFUSE = vec3(b);\n", "", 0, 0, 0);
	params.clear();
	r->shader_get_param_list(s, &params);
	EXPECT_TRUE(sh->valid);
	EXPECT_EQ(2u, sh->version);
	EXPECT_EQ(2, params.size());
}

TEST_F(GLES2ShaderRecordTest, LightCodeAloneSwitchesOnWhatItReads) {
	// Only the light code reads each of these; the fragment shader it is
	// spliced into must still declare them, in the lit variant of the mode.
	struct Row {
		const char *what;
		VS::ShaderMode mode;
		const char *vertex;
		const char *light;
		bool has_texscreen, has_screen_uv, uses_texpixel_size, uses_normal;
	};
	const Row rows[] = {
		{ "canvas NORMAL", VS::SHADER_CANVAS_ITEM, "", "LIGHT = LIGHT_COLOR * NORMAL.z;\n", false, false, false, true },
		// A varying the vertex code does not write fails to link on desktop
		// GL, so the vertex code writes them.
		{ "canvas VAR1 VAR2", VS::SHADER_CANVAS_ITEM, "VAR1 = vec4(0.5);\nVAR2 = vec4(0.25);\n", "LIGHT = LIGHT_COLOR * VAR1 * VAR2;\n", false, false, false, false },
		{ "canvas TEXTURE_PIXEL_SIZE", VS::SHADER_CANVAS_ITEM, "", "LIGHT = LIGHT_COLOR * TEXTURE_PIXEL_SIZE.x;\n", false, false, true, false },
		{ "canvas SCREEN_UV", VS::SHADER_CANVAS_ITEM, "", "LIGHT = LIGHT_COLOR * SCREEN_UV.y;\n", false, true, false, false },
		{ "canvas texscreen", VS::SHADER_CANVAS_ITEM, "", "LIGHT = LIGHT_COLOR * texscreen(LIGHT_UV).x;\n", true, false, false, false },
		{ "material texscreen", VS::SHADER_MATERIAL, "", "LIGHT = LIGHT_DIFFUSE * texscreen(vec2(0.5, 0.5));\n", true, false, false, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		RID s = shader(row.mode);
		r->shader_set_code(s, row.vertex, "", row.light, 0, 0, 0);
		List<PropertyInfo> params;
		r->shader_get_param_list(s, &params); // compiles on demand
		RasterizerGLES2::Shader *sh = rec(s);
		ASSERT_TRUE(sh->valid);
		EXPECT_EQ(row.has_texscreen, sh->has_texscreen);
		EXPECT_EQ(row.has_texscreen, sh->has_alpha);
		EXPECT_EQ(row.has_screen_uv, sh->has_screen_uv);
		EXPECT_EQ(row.uses_texpixel_size, sh->uses_texpixel_size);
		EXPECT_EQ(row.uses_normal, sh->uses_normal);

		ShaderGLES2 *program;
		if (row.mode == VS::SHADER_MATERIAL) {
			MaterialShaderGLES2 *m = r->material_shader;
			m->set_conditional(MaterialShaderGLES2::USE_GLES_OVER_GL, true);
			m->set_conditional(MaterialShaderGLES2::USE_FRAGMENT_LIGHTING, true);
			m->set_conditional(MaterialShaderGLES2::LIGHT_TYPE_OMNI, true);
			program = m;
		} else {
			CanvasShaderGLES2 *c = r->canvas_shader;
			c->set_conditional(CanvasShaderGLES2::USE_GLES_OVER_GL, true);
			c->set_conditional(CanvasShaderGLES2::USE_LIGHTING, true);
			program = c;
		}
		program->set_custom_shader(sh->custom_code_id);
		OutputCapture capture;
		EXPECT_TRUE(program->bind()) << capture.text();
		EXPECT_EQ(0u, capture.errors().size()) << capture.text();
		program->set_custom_shader(0);
		program->unbind();
		if (row.mode == VS::SHADER_MATERIAL) {
			r->material_shader->set_conditional(MaterialShaderGLES2::USE_FRAGMENT_LIGHTING, false);
			r->material_shader->set_conditional(MaterialShaderGLES2::LIGHT_TYPE_OMNI, false);
		} else {
			r->canvas_shader->set_conditional(CanvasShaderGLES2::USE_LIGHTING, false);
		}
	}
}

} // namespace
