/*************************************************************************/
/*  test_gles2_matgeo_shader.cpp                                         */
/*************************************************************************/
// Shader update: the define lines handed to the program with the custom
// code, in their order, and the usage facts and first texture recorded on
// the shader.

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "drivers/gles2/shader_gles2.h"
#include "rasterizer_gles2_test_util.h"

#include <string>
#include <vector>

namespace {

// Runs a table of small shader texts through the rasterizer and checks what an update leaves
// behind. A row passes through shader_create(), shader_set_code() and _update_shader() in that
// order. The shader object then gives its usage facts, and its custom_code_id finds the define
// lines in the program that serves its mode. MatgeoShaderCustomCodePeek is the way into that map,
// which belongs to the program and not to the shader.
typedef VisualServer VS;

// Reaches the custom code records the program keeps for each id.
struct MatgeoShaderCustomCodePeek : public ShaderGLES2 {
	static const CustomCode *get(ShaderGLES2 *p_program, uint32_t p_id) {
		// Naming the member through the derived struct satisfies protected access, yet the pointer
		// to member has the base type, so it applies to a program that is not itself a peek
		// object.
		HashMap<uint32_t, CustomCode, CustomCodeIdHash> ShaderGLES2::*map = &MatgeoShaderCustomCodePeek::custom_code_map;
		return (p_program->*map).getptr(p_id);
	}
};

class GLES2MatgeoShaderTest : public varlo_test::RasterizerGLES2RecordTest {};

TEST_F(GLES2MatgeoShaderTest, DefinesAndUsageFactsOfAnUpdate) {
	struct Row {
		const char *what;
		VS::ShaderMode mode;
		const char *vertex;
		const char *fragment;
		const char *light;
		std::vector<std::string> defines;
		bool has_alpha, can_zpass, uses_time;
		const char *first_texture;
	};
	// Order is part of the expectation: time read in canvas light code puts USE_TIME first, while
	// time read in material vertex code puts it after the light define. The two depth facts move
	// apart: a screen read sets has_alpha and leaves can_zpass true, whereas a discard or a write
	// to VERTEX clears can_zpass and leaves has_alpha false.
	const Row rows[] = {
		{ "material normal map", VS::SHADER_MATERIAL, "", "NORMALMAP = vec3(0.0, 0.0, 1.0);\n", "",
				{ "#define ENABLE_TANGENT_INTERP\n", "#define ENABLE_NORMALMAP\n" }, false, true, false, "" },
		{ "canvas light reads time", VS::SHADER_CANVAS_ITEM, "", "", "LIGHT = LIGHT_COLOR * sin(TIME);\n",
				{ "#define USE_TIME\n", "#define USE_LIGHT_SHADER_CODE\n" }, false, true, true, "" },
		{ "material screen read", VS::SHADER_MATERIAL, "", "DIFFUSE = texscreen(vec2(0.5, 0.5));\n", "",
				{ "#define ENABLE_TEXSCREEN\n" }, true, true, false, "" },
		{ "material discard only", VS::SHADER_MATERIAL, "", "DISCARD = true;\n", "",
				{ "#define ENABLE_DISCARD\n" }, false, false, false, "" },
		{ "material vertex time and light", VS::SHADER_MATERIAL, "VERTEX = VERTEX * sin(TIME);\n", "", "LIGHT = LIGHT_DIFFUSE;\n",
				{ "#define USE_LIGHT_SHADER_CODE\n", "#define USE_TIME\n" }, false, false, true, "" },
		// Textures declared third and first: the first declared wins,
		// whatever order the uniform table keeps.
		{ "first texture", VS::SHADER_MATERIAL, "", "uniform texture zz;\nuniform float k;\nuniform texture aa;\nDIFFUSE = tex(zz, UV).rgb * tex(aa, UV).rgb * k;\n", "",
				{ "#define ENABLE_UV_INTERP\n" }, false, true, false, "zz" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		RID s = keep(r->shader_create(row.mode));
		r->shader_set_code(s, row.vertex, row.fragment, row.light, 0, 0, 0);
		RasterizerGLES2::Shader *sh = r->shader_owner.get(s);
		r->_update_shader(sh);
		ASSERT_TRUE(sh->valid);
		ShaderGLES2 *program = row.mode == VS::SHADER_MATERIAL ? (ShaderGLES2 *)r->material_shader : (ShaderGLES2 *)r->canvas_shader;
		const auto *code = MatgeoShaderCustomCodePeek::get(program, sh->custom_code_id);
		ASSERT_NE(nullptr, code);
		std::vector<std::string> defines;
		for (int i = 0; i < code->custom_defines.size(); i++)
			defines.push_back(code->custom_defines[i]);
		EXPECT_EQ(row.defines, defines);
		EXPECT_EQ(row.has_alpha, sh->has_alpha);
		EXPECT_EQ(row.can_zpass, sh->can_zpass);
		EXPECT_EQ(row.uses_time, sh->uses_time);
		EXPECT_EQ(row.first_texture[0] ? StringName(row.first_texture) : StringName(), sh->first_texture);
	}
}

} // namespace
