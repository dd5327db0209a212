/*************************************************************************/
/*  test_material_program.cpp                                            */
/*************************************************************************/
// The 3D material program on a real GL: its versions compile and link (each
// conditional alone and the combinations the drawing code uses), and what
// it draws matches the lighting, fog, discard, output and shadow rules.

#include "drivers/gles2/shaders/material_shader_gles2.h"

#include "support/gl_test_context.h"
#include "support/test_env.h"

#include <GL/glew.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using varlo_test::GLTestContext;
using varlo_test::OutputCapture;
typedef MaterialShaderGLES2 MSG;

// Every custom define line the shader records may hand in.
const char *material_test_custom_defines[] = {
	"#define ENABLE_COLOR_INTERP\n",
	"#define ENABLE_UV_INTERP\n",
	"#define ENABLE_UV2_INTERP\n",
	"#define ENABLE_TANGENT_INTERP\n",
	"#define ENABLE_VAR1_INTERP\n",
	"#define ENABLE_VAR2_INTERP\n",
	"#define ENABLE_TEXSCREEN\n",
	"#define ENABLE_SCREEN_UV\n",
	"#define ENABLE_DISCARD\n",
	"#define ENABLE_NORMALMAP\n",
	"#define USE_LIGHT_SHADER_CODE\n",
	"#define USE_TIME\n",
};

// Custom code that reads and writes what each insertion point offers, as
// the translator writes it (own names with a leading "_").
struct MaterialTestCode {
	const char *vertex_globals;
	const char *vertex;
	const char *fragment_globals;
	const char *fragment;
	const char *light;
};

const MaterialTestCode material_test_full_code = {
	"uniform vec4 _tint;\nfloat _wave(float _x) { return sin(_x + time); }\n",
	"vertex_in.y += _wave(vertex_in.x) * 0.0;\nvar1_interp = vec4(normal_in, binormalf);\nvar2_interp = vec4(tangent_in, instance_id);\n"
	"uv_interp = uv_interp * 2.0;\nuv2_interp = uv2_interp;\ncolor_interp = color_interp * _tint;\nvertex_specular_exp = 20.0;\n"
	"vertex_interp = (modelview * vertex_in).xyz;\ngl_PointSize = 1.0;\n",
	"uniform vec4 _tint;\nuniform sampler2D _tex;\n",
	"vec4 _c = texture2D(_tex, uv) * color + var1_interp + var2_interp;\ndiffuse = _c * _tint;\nspecular = vec3(0.5);\n"
	"emission = vec3(0.1);\nspecular_exp = 8.0;\nglow = 0.5;\nshade_param = 0.1;\nnormalmap = vec3(0.0, 0.0, 1.0);\n"
	"normaldepth = 0.5;\ndiscard_ = _c.a < 0.0;\nvec2 _s = screen_uv + uv2;\n"
	"diffuse.rgb += texture2D(texscreen_tex, clamp(_s * texscreen_screen_mult, texscreen_screen_clamp.xy, texscreen_screen_clamp.zw)).rgb;\n"
	"diffuse.rgb += (camera_inverse_transform * vec4(vertex + tangent + binormal + normal, 0.0)).xyz * side;\n",
	"light = (light_diffuse * mdiffuse * max(dot(normal, light_dir), 0.0) + light_specular * specular * pow(max(dot(eye_vec, reflect(-light_dir, normal)), 0.0), specular_exp)) * (1.0 - shade_param) + vec3(gl_PointCoord, 0.0) * 0.0 + vec3(time * 0.0);\n",
};

// A program of the class whose build log, when a build fails, is kept.
struct MaterialTestBuild {
	bool ok = false;
	std::string log;
};

// Builds the version of p_mask (USE_GLES_OVER_GL always added) with or
// without the full custom code; on failure the report (driver log with
// lines of material.glsl) comes back in log.
MaterialTestBuild material_test_build(MSG &p_shader, uint32_t p_mask, bool p_custom) {
	MaterialTestBuild out;
	OutputCapture capture;
	p_mask |= 1u << MSG::USE_GLES_OVER_GL;
	for (int i = 0; i < MSG::CONDITIONAL_COUNT; i++)
		p_shader.set_conditional((MSG::Conditionals)i, (p_mask >> i) & 1);
	uint32_t code = 0;
	if (p_custom) {
		code = p_shader.create_custom_shader();
		Vector<const char *> defines;
		for (const char *d : material_test_custom_defines)
			defines.push_back(d);
		Vector<StringName> uniforms;
		uniforms.push_back(StringName("_tint"));
		uniforms.push_back(StringName("_tex"));
		const MaterialTestCode &c = material_test_full_code;
		p_shader.set_custom_shader_code(code, c.vertex, c.vertex_globals, c.fragment, c.light, c.fragment_globals, uniforms, defines);
	}
	p_shader.set_custom_shader(code);
	out.ok = p_shader.bind() && p_shader.get_bound_version() && p_shader.get_bound_version()->ok;
	out.log = capture.text();
	return out;
}

// The conditional names of p_mask, for failure messages.
std::string material_test_mask_names(uint32_t p_mask) {
	std::string out;
	for (int i = 0; i < MSG::CONDITIONAL_COUNT; i++) {
		if ((p_mask >> i) & 1) {
			std::string d = MSG::get_conditional_define(i);
			out += d.substr(8, d.size() - 9) + " ";
		}
	}
	return out;
}


/* ---- drawing with the program ---- */

// One draw's program: conditionals, optional custom code (vertex and
// fragment code and the defines they need).
struct MaterialTestPass {
	uint32_t mask = 0;
	const char *vertex = "";
	const char *fragment = "";
	std::vector<const char *> defines;
};

// Binds p_pass (USE_GLES_OVER_GL added) and sets the uniforms every draw
// needs: identity transforms, normals as given, no ambient, full weight.
bool material_test_bind(MSG &p_shader, const MaterialTestPass &p_pass, std::string *r_log) {
	OutputCapture capture;
	const uint32_t mask = p_pass.mask | (1u << MSG::USE_GLES_OVER_GL);
	for (int i = 0; i < MSG::CONDITIONAL_COUNT; i++)
		p_shader.set_conditional((MSG::Conditionals)i, (mask >> i) & 1);
	uint32_t code = 0;
	if (*p_pass.vertex || *p_pass.fragment || !p_pass.defines.empty()) {
		code = p_shader.create_custom_shader();
		Vector<const char *> defines;
		for (const char *d : p_pass.defines)
			defines.push_back(d);
		p_shader.set_custom_shader_code(code, p_pass.vertex, "", p_pass.fragment, "", "", Vector<StringName>(), defines);
	}
	p_shader.set_custom_shader(code);
	p_shader.bind();
	*r_log = capture.text();
	if (!p_shader.get_bound_version() || !p_shader.get_bound_version()->ok)
		return false;
	CameraMatrix identity;
	identity.set_identity();
	p_shader.set_uniform(MSG::WORLD_TRANSFORM, Transform());
	p_shader.set_uniform(MSG::CAMERA_INVERSE_TRANSFORM, Transform());
	p_shader.set_uniform(MSG::PROJECTION_TRANSFORM, identity);
	p_shader.set_uniform(MSG::NORMAL_MULT, 1.0f);
	p_shader.set_uniform(MSG::CONST_LIGHT_MULT, 1.0f);
	p_shader.set_uniform(MSG::AMBIENT_LIGHT, Vector3(0, 0, 0));
	return true;
}

// Clears to transparent black and draws the rectangle (x0, y0)-(x1, y1) of
// clip space at depth p_z, front facing, with normal (0, 0, 1).
void material_test_draw(float p_x0, float p_y0, float p_x1, float p_y1, float p_z) {
	glViewport(0, 0, 256, 256);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_BLEND);
	glDisable(GL_CULL_FACE);
	// "Front facing" by GL's default winding: a rasterizer made earlier in
	// the process leaves its own winding on the shared context.
	glFrontFace(GL_CCW);
	glClearColor(0, 0, 0, 0);
	glClear(GL_COLOR_BUFFER_BIT);
	const GLfloat verts[12] = { p_x0, p_y0, p_z, p_x1, p_y0, p_z, p_x0, p_y1, p_z, p_x1, p_y1, p_z };
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glEnableVertexAttribArray(0);
	glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, verts);
	glVertexAttrib3f(1, 0, 0, 1);
	glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
	glFinish();
	glDisableVertexAttribArray(0);
}

// The RGBA bytes of the window pixel (p_x, p_y).
std::vector<int> material_test_pixel(int p_x, int p_y) {
	std::string px = GLTestContext::read_pixels(p_x, p_y, 1, 1);
	std::vector<int> out;
	for (char c : px)
		out.push_back((unsigned char)c);
	return out;
}

// Expects p_got to be p_expected (0..1 floats) as bytes, within one step.
void material_test_expect_color(const std::vector<float> &p_expected, const std::vector<int> &p_got) {
	ASSERT_EQ(4u, p_got.size());
	for (int i = 0; i < 4; i++)
		EXPECT_NEAR(p_expected[i] * 255.0f, (float)p_got[i], 1.0f) << "channel " << i;
}

// A 2D RGBA8 texture of p_width x p_height texels on unit p_unit, nearest
// filtering, clamped.
GLuint material_test_texture(int p_unit, int p_width, int p_height, const std::vector<uint8_t> &p_texels) {
	GLuint tex = 0;
	glActiveTexture(GL_TEXTURE0 + p_unit);
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p_width, p_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, p_texels.data());
	glActiveTexture(GL_TEXTURE0);
	return tex;
}

// A shadow matrix that sends every vertex to the one point (p_x, p_y, p_z).
CameraMatrix material_test_point_matrix(float p_x, float p_y, float p_z) {
	CameraMatrix m;
	for (int i = 0; i < 16; i++)
		m.matrix[i / 4][i % 4] = 0;
	m.matrix[3][0] = p_x;
	m.matrix[3][1] = p_y;
	m.matrix[3][2] = p_z;
	m.matrix[3][3] = 1;
	return m;
}

#define MATERIAL_TEST_BIT(m_name) (1u << MSG::m_name)

class MaterialProgramTest : public varlo_test::GLTest {};

TEST(MaterialProgramTables, EnumsNamesAndDefinesAgree) {
	EXPECT_EQ(29, (int)MSG::CONDITIONAL_COUNT);
	EXPECT_EQ(50, (int)MSG::UNIFORM_COUNT);
	struct Row {
		int conditional;
		const char *define;
	};
	const Row conditionals[] = {
		{ MSG::USE_GLES_OVER_GL, "#define USE_GLES_OVER_GL\n" },
		{ MSG::ENABLE_AMBIENT_OCTREE, "#define ENABLE_AMBIENT_OCTREE\n" },
		{ MSG::LIGHT_TYPE_SPOT, "#define LIGHT_TYPE_SPOT\n" },
		{ MSG::USE_SHADOW_ESM, "#define USE_SHADOW_ESM\n" },
		{ MSG::USE_8BIT_HDR, "#define USE_8BIT_HDR\n" },
	};
	for (const Row &r : conditionals)
		EXPECT_STREQ(r.define, MSG::get_conditional_define(r.conditional));
	const Row uniforms[] = {
		{ MSG::NORMAL_MULT, "normal_mult" },
		{ MSG::INSTANCE_TRANSFORM, "instance_transform" },
		{ MSG::CONST_LIGHT_MULT, "const_light_mult" },
		{ MSG::AMBIENT_OCTREE_STEPS, "ambient_octree_steps" },
		{ MSG::SCREEN_UV_MULT, "screen_uv_mult" },
	};
	for (const Row &r : uniforms)
		EXPECT_STREQ(r.define, MSG::get_uniform_name(r.conditional));
	// Every define line is "#define " + a name + a line feed, and every
	// uniform name is declared in the source.
	const std::string vertex = MSG::get_vertex_code();
	const std::string fragment = MSG::get_fragment_code();
	for (int i = 0; i < MSG::CONDITIONAL_COUNT; i++) {
		std::string d = MSG::get_conditional_define(i);
		EXPECT_EQ(0u, d.find("#define ")) << d;
		EXPECT_EQ('\n', d.back()) << d;
	}
	for (int i = 0; i < MSG::UNIFORM_COUNT; i++) {
		std::string name = std::string(" ") + MSG::get_uniform_name(i) + ";";
		EXPECT_TRUE(vertex.find(name) != std::string::npos || fragment.find(name) != std::string::npos) << name;
	}
	MSG s;
	EXPECT_EQ(String("MaterialShaderGLES2"), s.get_shader_name());
}

TEST_F(MaterialProgramTest, EachConditionalCompilesAloneWithAndWithoutCustomCode) {
	MSG shader;
	shader.init();
	for (int i = 0; i < MSG::CONDITIONAL_COUNT; i++) {
		for (int custom = 0; custom < 2; custom++) {
			MaterialTestBuild b = material_test_build(shader, 1u << i, custom);
			EXPECT_TRUE(b.ok) << material_test_mask_names(1u << i) << (custom ? "with custom code\n" : "\n") << b.log;
		}
	}
}

TEST_F(MaterialProgramTest, TheDrawingCombinationsCompile) {
	// Light passes: lighting mode x light type x shadow filter x shadow map
	// kind, with fog on every second one; parallel splits for directional
	// lights. Every version carries the full custom code.
	std::vector<uint32_t> masks;
	const uint32_t lighting[] = { MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING), MATERIAL_TEST_BIT(USE_VERTEX_LIGHTING) };
	const uint32_t lights[] = { MATERIAL_TEST_BIT(LIGHT_TYPE_DIRECTIONAL), MATERIAL_TEST_BIT(LIGHT_TYPE_OMNI), MATERIAL_TEST_BIT(LIGHT_TYPE_SPOT) };
	const uint32_t filters[] = { 0, MATERIAL_TEST_BIT(USE_SHADOW_PCF), MATERIAL_TEST_BIT(USE_SHADOW_PCF) | MATERIAL_TEST_BIT(USE_SHADOW_PCF_HQ), MATERIAL_TEST_BIT(USE_SHADOW_ESM) };
	const uint32_t splits[] = { MATERIAL_TEST_BIT(LIGHT_USE_PSSM), MATERIAL_TEST_BIT(LIGHT_USE_PSSM) | MATERIAL_TEST_BIT(LIGHT_USE_PSSM4) };
	int n = 0;
	for (uint32_t lm : lighting) {
		for (uint32_t lt : lights) {
			masks.push_back(lm | lt | ((n++ & 1) ? MATERIAL_TEST_BIT(USE_FOG) : 0));
			for (uint32_t f : filters) {
				for (int depth = 0; depth < 2; depth++) {
					uint32_t m = lm | lt | f | MATERIAL_TEST_BIT(LIGHT_USE_SHADOW) | (depth ? MATERIAL_TEST_BIT(USE_DEPTH_SHADOWS) : 0);
					masks.push_back(m | ((n++ & 1) ? MATERIAL_TEST_BIT(USE_FOG) : 0));
					if (lt == MATERIAL_TEST_BIT(LIGHT_TYPE_DIRECTIONAL)) {
						for (uint32_t s : splits)
							masks.push_back(m | s);
					}
				}
			}
		}
		// The ambient pass: no light, each baked ambient source, shadeless.
		masks.push_back(lm | MATERIAL_TEST_BIT(USE_FOG));
		masks.push_back(lm | MATERIAL_TEST_BIT(SHADELESS));
		masks.push_back(lm | MATERIAL_TEST_BIT(ENABLE_AMBIENT_LIGHTMAP));
		masks.push_back(lm | MATERIAL_TEST_BIT(ENABLE_AMBIENT_LIGHTMAP) | MATERIAL_TEST_BIT(USE_LIGHTMAP_ON_UV2) | MATERIAL_TEST_BIT(LIGHT_TYPE_OMNI));
		masks.push_back(lm | MATERIAL_TEST_BIT(ENABLE_AMBIENT_OCTREE) | MATERIAL_TEST_BIT(LIGHT_TYPE_DIRECTIONAL) | MATERIAL_TEST_BIT(LIGHT_USE_SHADOW));
		masks.push_back(lm | MATERIAL_TEST_BIT(ENABLE_AMBIENT_DP_SAMPLER) | MATERIAL_TEST_BIT(LIGHT_TYPE_SPOT));
	}
	// Geometry kinds: skinning and each instancing mode, lit and in shadow
	// passes (with and without depth textures, dual paraboloid for omni).
	const uint32_t geometry[] = { MATERIAL_TEST_BIT(USE_SKELETON), MATERIAL_TEST_BIT(USE_UNIFORM_INSTANCING), MATERIAL_TEST_BIT(USE_ATTRIBUTE_INSTANCING), MATERIAL_TEST_BIT(USE_TEXTURE_INSTANCING), MATERIAL_TEST_BIT(USE_SKELETON) | MATERIAL_TEST_BIT(USE_ATTRIBUTE_INSTANCING) };
	for (uint32_t g : geometry) {
		masks.push_back(g | MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(LIGHT_TYPE_SPOT) | MATERIAL_TEST_BIT(LIGHT_USE_SHADOW) | MATERIAL_TEST_BIT(ENABLE_AMBIENT_OCTREE));
		masks.push_back(g | MATERIAL_TEST_BIT(USE_SHADOW_PASS));
		masks.push_back(g | MATERIAL_TEST_BIT(USE_SHADOW_PASS) | MATERIAL_TEST_BIT(USE_DEPTH_SHADOWS) | MATERIAL_TEST_BIT(USE_DUAL_PARABOLOID));
	}
	// Output modes of the post-processing chain.
	masks.push_back(MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(LIGHT_TYPE_OMNI) | MATERIAL_TEST_BIT(USE_GLOW) | MATERIAL_TEST_BIT(USE_8BIT_HDR) | MATERIAL_TEST_BIT(ENABLE_CLIP_ALPHA) | MATERIAL_TEST_BIT(USE_COLOR_ATTRIB_SRGB_TO_LINEAR));
	masks.push_back(MATERIAL_TEST_BIT(USE_VERTEX_LIGHTING) | MATERIAL_TEST_BIT(SHADELESS) | MATERIAL_TEST_BIT(USE_GLOW) | MATERIAL_TEST_BIT(USE_COLOR_ATTRIB_SRGB_TO_LINEAR));

	MSG shader;
	shader.init();
	for (uint32_t m : masks) {
		MaterialTestBuild b = material_test_build(shader, m, true);
		EXPECT_TRUE(b.ok) << material_test_mask_names(m) << "\n"
						  << b.log;
	}
	EXPECT_EQ((int)masks.size(), shader.get_version_count());
}

TEST_F(MaterialProgramTest, SurfaceOutputFollowsLightingAndOutputModes) {
	struct Row {
		const char *name;
		uint32_t mask;
		const char *fragment;
		std::vector<float> expected;
	};
	// Ambient (0.5, 1.0, 0.25) on the default diffuse 0.9.
	const Row rows[] = {
		{ "fragment lighting, no light: ambient times diffuse", MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING), "", { 0.45f, 0.9f, 0.225f, 1.0f } },
		{ "shadeless keeps the diffuse colour", MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(SHADELESS), "", { 0.9f, 0.9f, 0.9f, 1.0f } },
		{ "emission is added", MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING), "emission = vec3(0.5, 0.0, 0.25);\n", { 0.95f, 0.9f, 0.475f, 1.0f } },
		{ "8-bit HDR writes a quarter, alpha kept", MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(USE_8BIT_HDR), "", { 0.1125f, 0.225f, 0.05625f, 1.0f } },
		{ "glow goes to alpha", MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(SHADELESS) | MATERIAL_TEST_BIT(USE_GLOW), "glow = 0.5;\n", { 0.9f, 0.9f, 0.9f, 0.5f } },
		{ "neither lighting mode: the colour as custom code left it", 0, "diffuse = vec4(0.2, 0.4, 0.6, 0.8);\n", { 0.2f, 0.4f, 0.6f, 0.8f } },
		{ "vertex lighting, no light: ambient only", MATERIAL_TEST_BIT(USE_VERTEX_LIGHTING), "", { 0.45f, 0.9f, 0.225f, 1.0f } },
		{ "vertex lighting, shadeless: lit fully", MATERIAL_TEST_BIT(USE_VERTEX_LIGHTING) | MATERIAL_TEST_BIT(SHADELESS), "", { 1.0f, 1.0f, 1.0f, 1.0f } },
		{ "front face: side is 1", MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(SHADELESS), "diffuse = vec4(side * 0.5 + 0.5, normal.z * 0.5 + 0.5, 0.0, 1.0);\n", { 1.0f, 1.0f, 0.0f, 1.0f } },
	};
	MSG shader;
	shader.init();
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		MaterialTestPass pass;
		pass.mask = r.mask;
		pass.fragment = r.fragment;
		std::string log;
		ASSERT_TRUE(material_test_bind(shader, pass, &log)) << log;
		shader.set_uniform(MSG::AMBIENT_LIGHT, Vector3(0.5, 1.0, 0.25));
		material_test_draw(-1, -1, 1, 1, 0);
		material_test_expect_color(r.expected, material_test_pixel(128, 128));
	}
}

TEST_F(MaterialProgramTest, BackFacesFlipTheirNormalBeforeCustomCode) {
	MSG shader;
	shader.init();
	MaterialTestPass pass;
	pass.mask = MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(SHADELESS);
	pass.fragment = "diffuse = vec4(side * 0.5 + 0.5, normal.z * 0.5 + 0.5, 0.0, 1.0);\n";
	std::string log;
	ASSERT_TRUE(material_test_bind(shader, pass, &log)) << log;
	// Drawn clockwise: the back face.
	material_test_draw(1, -1, -1, 1, 0);
	material_test_expect_color({ 0.0f, 0.0f, 0.0f, 1.0f }, material_test_pixel(128, 128));
}

TEST_F(MaterialProgramTest, ClipAlphaDiscardsBelowThreshold) {
	struct Row {
		const char *fragment;
		bool drawn;
	};
	const Row rows[] = {
		{ "diffuse.a = 0.99;\n", true },
		{ "diffuse.a = 0.989;\n", false },
		{ "diffuse.a = 1.0;\n", true },
	};
	MSG shader;
	shader.init();
	for (const Row &r : rows) {
		SCOPED_TRACE(r.fragment);
		MaterialTestPass pass;
		pass.mask = MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(SHADELESS) | MATERIAL_TEST_BIT(ENABLE_CLIP_ALPHA);
		pass.fragment = r.fragment;
		std::string log;
		ASSERT_TRUE(material_test_bind(shader, pass, &log)) << log;
		material_test_draw(-1, -1, 1, 1, 0);
		EXPECT_EQ(r.drawn ? 230 : 0, material_test_pixel(128, 128)[0]);
	}
}

TEST_F(MaterialProgramTest, LightRuleGivesDirectionAndAttenuation) {
	struct Row {
		const char *name;
		uint32_t light;
		Vector3 pos;
		Vector3 direction;
		Vector3 attenuation; // energy, radius, exponent
		Vector3 spot; // cutoff cosine, exponent
		float expected; // red channel; light diffuse (1, 1, 1) on diffuse 0.9
	};
	const Row rows[] = {
		{ "directional: energy only", MATERIAL_TEST_BIT(LIGHT_TYPE_DIRECTIONAL), Vector3(), Vector3(0, 0, -1), Vector3(0.5, 0, 0), Vector3(), 0.45f },
		{ "directional from behind: unlit", MATERIAL_TEST_BIT(LIGHT_TYPE_DIRECTIONAL), Vector3(), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(), 0.0f },
		{ "omni at distance 1 of radius 4, exponent 1", MATERIAL_TEST_BIT(LIGHT_TYPE_OMNI), Vector3(0, 0, 1), Vector3(), Vector3(1, 4, 1), Vector3(), 0.675f },
		{ "omni, exponent 2", MATERIAL_TEST_BIT(LIGHT_TYPE_OMNI), Vector3(0, 0, 1), Vector3(), Vector3(1, 2, 2), Vector3(), 0.225f },
		{ "omni beyond its radius", MATERIAL_TEST_BIT(LIGHT_TYPE_OMNI), Vector3(0, 0, 3), Vector3(), Vector3(1, 2, 1), Vector3(), 0.0f },
		{ "spot on its axis", MATERIAL_TEST_BIT(LIGHT_TYPE_SPOT), Vector3(0, 0, 1), Vector3(0, 0, -1), Vector3(1, 4, 1), Vector3(0.5, 1, 0), 0.675f },
	};
	MSG shader;
	shader.init();
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		MaterialTestPass pass;
		pass.mask = MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | r.light;
		std::string log;
		ASSERT_TRUE(material_test_bind(shader, pass, &log)) << log;
		shader.set_uniform(MSG::LIGHT_POS, r.pos);
		shader.set_uniform(MSG::LIGHT_DIRECTION, r.direction);
		shader.set_uniform(MSG::LIGHT_ATTENUATION, r.attenuation);
		shader.set_uniform(MSG::LIGHT_SPOT_ATTENUATION, r.spot);
		shader.set_uniform(MSG::LIGHT_DIFFUSE, Vector3(1, 1, 1));
		shader.set_uniform(MSG::LIGHT_SPECULAR, Vector3(0, 0, 0));
		// A small quad around the centre, so the view position is ~0.
		material_test_draw(-0.05f, -0.05f, 0.05f, 0.05f, 0);
		material_test_expect_color({ r.expected, r.expected, r.expected, 1.0f }, material_test_pixel(128, 128));
	}
}

TEST_F(MaterialProgramTest, FogFollowsDistanceAndLightingMode) {
	struct Row {
		const char *name;
		uint32_t mask;
		Vector3 params; // begin, end, exponent
		float expected; // red: base 0.45 (ambient 0.5 on diffuse 0.9), fog red 1 at the end
	};
	// The quad's corners are all sqrt(2) from the eye, so the fog amount is
	// the same over the whole quad.
	const float d = std::sqrt(2.0f);
	const Row rows[] = {
		{ "before the begin distance: none", MATERIAL_TEST_BIT(USE_VERTEX_LIGHTING), Vector3(2, 3, 1), 0.45f },
		{ "beyond the end distance: all", MATERIAL_TEST_BIT(USE_VERTEX_LIGHTING), Vector3(0, 1, 1), 1.0f },
		{ "half way with exponent 2: a quarter", MATERIAL_TEST_BIT(USE_VERTEX_LIGHTING), Vector3(0, 2 * d, 2), 0.45f + (0.25f - 0.45f) * 0.25f },
		{ "fragment lighting without a light adds none", MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING), Vector3(0, 1, 1), 0.45f },
	};
	MSG shader;
	shader.init();
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		MaterialTestPass pass;
		pass.mask = r.mask | MATERIAL_TEST_BIT(USE_FOG);
		std::string log;
		ASSERT_TRUE(material_test_bind(shader, pass, &log)) << log;
		shader.set_uniform(MSG::AMBIENT_LIGHT, Vector3(0.5, 0.5, 0.5));
		shader.set_uniform(MSG::FOG_PARAMS, r.params);
		// Begin colour red 0, end colour red 1: at amount a the fog red is a.
		shader.set_uniform(MSG::FOG_COLOR_BEGIN, Vector3(0, 0, 0));
		shader.set_uniform(MSG::FOG_COLOR_END, Vector3(1, 0, 0));
		material_test_draw(-1, -1, 1, 1, 0);
		EXPECT_NEAR(r.expected * 255.0f, (float)material_test_pixel(128, 128)[0], 1.0f);
	}
}

TEST_F(MaterialProgramTest, ShadowPassPacksDepthIntoRGBA) {
	MSG shader;
	shader.init();
	MaterialTestPass pass;
	pass.mask = MATERIAL_TEST_BIT(USE_SHADOW_PASS);
	std::string log;
	ASSERT_TRUE(material_test_bind(shader, pass, &log)) << log;
	shader.set_uniform(MSG::SHADOW_Z_OFFSET, 0.0f);
	shader.set_uniform(MSG::SHADOW_Z_SLOPE_SCALE, 0.0f);
	const float zs[] = { -0.5f, -0.123f, 0.0f, 0.31f, 0.9f };
	for (float z : zs) {
		SCOPED_TRACE(z);
		material_test_draw(-1, -1, 1, 1, z);
		std::vector<int> px = material_test_pixel(128, 128);
		// Read back as the shadow lookup reads it.
		double unpacked = px[0] / 255.0 / (256.0 * 256.0 * 256.0) + px[1] / 255.0 / (256.0 * 256.0) + px[2] / 255.0 / 256.0 + px[3] / 255.0;
		EXPECT_NEAR((z + 1.0) * 0.5, unpacked, 1.0 / 255.0);
	}
	// The constant bias moves the written depth.
	shader.set_uniform(MSG::SHADOW_Z_OFFSET, 0.5f);
	material_test_draw(-1, -1, 1, 1, 0.5f);
	EXPECT_NEAR(128, material_test_pixel(128, 128)[3], 1);
}

TEST_F(MaterialProgramTest, ShadowTestsAndDarkening) {
	// One texel holding depth 128/255 packed (alpha only); a directional
	// light of energy 1 straight on: the red channel is 0.9 x shadow.
	const float stored = 128.0f / 255.0f;
	struct Row {
		const char *name;
		uint32_t filter;
		float z;
		float darkening;
		float esm;
		float expected;
	};
	const Row rows[] = {
		{ "plain, in front of the stored depth: lit", 0, stored - 0.01f, 0, 0, 0.9f },
		{ "plain, behind it: shadowed", 0, stored + 0.01f, 0, 0, 0.0f },
		{ "darkening 1 removes the shadow", 0, stored + 0.01f, 1, 0, 0.9f },
		{ "darkening 0.25", 0, stored + 0.01f, 0.25f, 0, 0.225f },
		{ "PCF of equal taps", MATERIAL_TEST_BIT(USE_SHADOW_PCF), stored + 0.01f, 0, 0, 0.0f },
		{ "PCF 13 of equal taps, lit", MATERIAL_TEST_BIT(USE_SHADOW_PCF) | MATERIAL_TEST_BIT(USE_SHADOW_PCF_HQ), stored - 0.01f, 0, 0, 0.9f },
		{ "ESM in front: clamped to 1", MATERIAL_TEST_BIT(USE_SHADOW_ESM), stored - 0.01f, 0, 100, 0.9f },
		{ "ESM behind: exp(-1)", MATERIAL_TEST_BIT(USE_SHADOW_ESM), stored + 0.01f, 0, 100, 0.9f * std::exp(-1.0f) },
	};
	GLuint tex = material_test_texture(1, 1, 1, { 0, 0, 0, 128 });
	MSG shader;
	shader.init();
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		MaterialTestPass pass;
		pass.mask = MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(LIGHT_TYPE_DIRECTIONAL) | MATERIAL_TEST_BIT(LIGHT_USE_SHADOW) | r.filter;
		std::string log;
		ASSERT_TRUE(material_test_bind(shader, pass, &log)) << log;
		shader.set_uniform(MSG::LIGHT_DIRECTION, Vector3(0, 0, -1));
		shader.set_uniform(MSG::LIGHT_ATTENUATION, Vector3(1, 0, 0));
		shader.set_uniform(MSG::LIGHT_DIFFUSE, Vector3(1, 1, 1));
		shader.set_uniform(MSG::LIGHT_SPECULAR, Vector3(0, 0, 0));
		shader.set_uniform(MSG::SHADOW_TEXTURE, 1);
		shader.set_uniform(MSG::SHADOW_TEXEL_SIZE, Vector2(1, 1));
		shader.set_uniform(MSG::SHADOW_DARKENING, r.darkening);
		shader.set_uniform(MSG::ESM_MULTIPLIER, r.esm);
		// Every vertex maps to (0.5, 0.5, z).
		shader.set_uniform(MSG::SHADOW_MATRIX, material_test_point_matrix(0.5f, 0.5f, r.z));
		material_test_draw(-1, -1, 1, 1, 0);
		EXPECT_NEAR(r.expected * 255.0f, (float)material_test_pixel(128, 128)[0], 1.0f);
	}
	glDeleteTextures(1, &tex);
}

TEST_F(MaterialProgramTest, OmniShadowUsesLowerHalfForPositiveZ) {
	// Row 0 (v below 0.5) holds depth 0: shadowed; row 1 depth ~1: lit.
	GLuint tex = material_test_texture(1, 1, 2, { 0, 0, 0, 0, 0, 0, 0, 255 });
	struct Row {
		float local_z;
		float expected;
	};
	// Light at distance 1 of radius 4: attenuation 0.75, depth 0.25.
	const Row rows[] = { { 1, 0.0f }, { -1, 0.9f * 0.75f } };
	MSG shader;
	shader.init();
	for (const Row &r : rows) {
		SCOPED_TRACE(r.local_z);
		MaterialTestPass pass;
		pass.mask = MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(LIGHT_TYPE_OMNI) | MATERIAL_TEST_BIT(LIGHT_USE_SHADOW);
		std::string log;
		ASSERT_TRUE(material_test_bind(shader, pass, &log)) << log;
		shader.set_uniform(MSG::LIGHT_POS, Vector3(0, 0, 1));
		shader.set_uniform(MSG::LIGHT_ATTENUATION, Vector3(1, 4, 1));
		shader.set_uniform(MSG::LIGHT_DIFFUSE, Vector3(1, 1, 1));
		shader.set_uniform(MSG::LIGHT_SPECULAR, Vector3(0, 0, 0));
		shader.set_uniform(MSG::SHADOW_TEXTURE, 1);
		shader.set_uniform(MSG::SHADOW_TEXEL_SIZE, Vector2(1, 0.5));
		shader.set_uniform(MSG::SHADOW_DARKENING, 0.0f);
		shader.set_uniform(MSG::SHADOW_MATRIX, material_test_point_matrix(0, 0, r.local_z));
		material_test_draw(-0.05f, -0.05f, 0.05f, 0.05f, 0);
		EXPECT_NEAR(r.expected * 255.0f, (float)material_test_pixel(128, 128)[0], 1.0f);
	}
	glDeleteTextures(1, &tex);
}

TEST_F(MaterialProgramTest, FourSplitsUseTheFourQuarters) {
	MSG shader;
	shader.init();
	MaterialTestPass pass;
	pass.mask = MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(SHADELESS) | MATERIAL_TEST_BIT(LIGHT_USE_SHADOW) | MATERIAL_TEST_BIT(LIGHT_USE_PSSM) | MATERIAL_TEST_BIT(LIGHT_USE_PSSM4);
	struct Row {
		const char *fragment;
		std::vector<float> expected;
	};
	// Every split's matrix maps to the centre of the unit square.
	const Row rows[] = {
		{ "diffuse = vec4(shadow_coord.xy, shadow_coord2.xy);\n", { 0.25f, 0.75f, 0.25f, 0.25f } },
		{ "diffuse = vec4(shadow_coord3.xy, shadow_coord4.xy);\n", { 0.75f, 0.75f, 0.75f, 0.25f } },
	};
	const CameraMatrix m = material_test_point_matrix(0.5f, 0.5f, 0);
	for (const Row &r : rows) {
		SCOPED_TRACE(r.fragment);
		pass.fragment = r.fragment;
		std::string log;
		ASSERT_TRUE(material_test_bind(shader, pass, &log)) << log;
		shader.set_uniform(MSG::SHADOW_MATRIX, m);
		shader.set_uniform(MSG::SHADOW_MATRIX2, m);
		shader.set_uniform(MSG::SHADOW_MATRIX3, m);
		shader.set_uniform(MSG::SHADOW_MATRIX4, m);
		shader.set_uniform(MSG::SHADOW_DARKENING, 0.0f);
		material_test_draw(-1, -1, 1, 1, 0);
		material_test_expect_color(r.expected, material_test_pixel(128, 128));
	}
}

TEST_F(MaterialProgramTest, DualParaboloidDiscardsTheOtherSide) {
	struct Row {
		float side;
		bool drawn;
	};
	const Row rows[] = { { 1, false }, { -1, true } };
	MSG shader;
	shader.init();
	for (const Row &r : rows) {
		SCOPED_TRACE(r.side);
		MaterialTestPass pass;
		pass.mask = MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(SHADELESS) | MATERIAL_TEST_BIT(USE_DUAL_PARABOLOID);
		std::string log;
		ASSERT_TRUE(material_test_bind(shader, pass, &log)) << log;
		shader.set_uniform(MSG::DUAL_PARABOLOID, Vector2(0.5, r.side));
		// In view space at z = -0.5: in front of the side -1 paraboloid.
		material_test_draw(-1, -1, 1, 1, -0.5f);
		EXPECT_EQ(r.drawn ? 230 : 0, material_test_pixel(128, 128)[0]);
	}
}

TEST_F(MaterialProgramTest, SkinningMovesByWeightedBones) {
	// Bone 0 translates x by 0.5; bone 1 would scale everything by 2 and
	// move it, but has weight 0. Three texels per bone, 8 texels wide.
	std::vector<uint8_t> texels = {
		255, 0, 0, 128, 0, 255, 0, 0, 0, 0, 255, 0, // bone 0 rows
		255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, // bone 1 rows
		0, 0, 0, 0, 0, 0, 0, 0, // padding
	};
	GLuint tex = material_test_texture(2, 8, 1, texels);
	struct Row {
		const char *name;
		float weights[4];
		int x; // window column to test
		bool drawn;
	};
	const Row rows[] = {
		{ "weight 1 on bone 0: moved right", { 1, 0, 0, 0 }, 192, true },
		{ "weight 1 on bone 0: the old place is empty", { 1, 0, 0, 0 }, 128, false },
		{ "no weights: collapsed to a point", { 0, 0, 0, 0 }, 192, false },
	};
	MSG shader;
	shader.init();
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		MaterialTestPass pass;
		pass.mask = MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(SHADELESS) | MATERIAL_TEST_BIT(USE_SKELETON);
		std::string log;
		ASSERT_TRUE(material_test_bind(shader, pass, &log)) << log;
		shader.set_uniform(MSG::SKELETON_MATRICES, 2);
		shader.set_uniform(MSG::SKELTEX_PIXEL_SIZE, 1.0f / 8.0f);
		glVertexAttrib4f(6, 0, 1, 1, 1);
		glVertexAttrib4f(7, r.weights[0], r.weights[1], r.weights[2], r.weights[3]);
		material_test_draw(-0.25f, -0.25f, 0.25f, 0.25f, 0);
		EXPECT_EQ(r.drawn ? 230 : 0, material_test_pixel(r.x, 128)[0]);
	}
	glDeleteTextures(1, &tex);
}

TEST_F(MaterialProgramTest, LightmapAlphaIsBakedShadowAndUVIsInterpolated) {
	// The lightmap needs the first UV set even without ENABLE_UV_INTERP
	// among the custom defines. Lightmap texel (1, 0.5, 0, 0.5).
	GLuint tex = material_test_texture(3, 1, 1, { 255, 128, 0, 128 });
	MSG shader;
	shader.init();
	MaterialTestPass pass;
	pass.mask = MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(LIGHT_TYPE_DIRECTIONAL) | MATERIAL_TEST_BIT(ENABLE_AMBIENT_LIGHTMAP);
	std::string log;
	ASSERT_TRUE(material_test_bind(shader, pass, &log)) << log;
	shader.set_uniform(MSG::AMBIENT_LIGHTMAP, 3);
	shader.set_uniform(MSG::AMBIENT_LIGHTMAP_MULTIPLIER, 0.5f);
	shader.set_uniform(MSG::LIGHT_DIRECTION, Vector3(0, 0, -1));
	shader.set_uniform(MSG::LIGHT_ATTENUATION, Vector3(1, 0, 0));
	shader.set_uniform(MSG::LIGHT_DIFFUSE, Vector3(1, 1, 1));
	shader.set_uniform(MSG::LIGHT_SPECULAR, Vector3(0, 0, 0));
	glVertexAttrib2f(4, 0.5f, 0.5f);
	material_test_draw(-1, -1, 1, 1, 0);
	// light 0.9 x shadow 128/255, plus lightmap rgb x 0.5 x 0.9.
	const float shadow = 128.0f / 255.0f;
	material_test_expect_color({ 0.9f * shadow + 0.45f, 0.9f * shadow + 0.45f * shadow, 0.9f * shadow, 1.0f }, material_test_pixel(128, 128));
	glDeleteTextures(1, &tex);
}

TEST_F(MaterialProgramTest, VersionSourcesPassTheReferenceCompiler) {
	// The text GL compiled, read back, is also valid GLSL 1.20 for
	// glslangValidator: one version per light type with the full custom code.
	const uint32_t masks[] = {
		MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(LIGHT_TYPE_DIRECTIONAL) | MATERIAL_TEST_BIT(LIGHT_USE_SHADOW) | MATERIAL_TEST_BIT(LIGHT_USE_PSSM) | MATERIAL_TEST_BIT(LIGHT_USE_PSSM4) | MATERIAL_TEST_BIT(USE_SHADOW_ESM) | MATERIAL_TEST_BIT(USE_FOG) | MATERIAL_TEST_BIT(ENABLE_AMBIENT_OCTREE),
		MATERIAL_TEST_BIT(USE_VERTEX_LIGHTING) | MATERIAL_TEST_BIT(LIGHT_TYPE_OMNI) | MATERIAL_TEST_BIT(LIGHT_USE_SHADOW) | MATERIAL_TEST_BIT(USE_SHADOW_PCF) | MATERIAL_TEST_BIT(USE_SHADOW_PCF_HQ) | MATERIAL_TEST_BIT(USE_SKELETON) | MATERIAL_TEST_BIT(USE_FOG),
		MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(LIGHT_TYPE_SPOT) | MATERIAL_TEST_BIT(ENABLE_AMBIENT_DP_SAMPLER) | MATERIAL_TEST_BIT(USE_TEXTURE_INSTANCING) | MATERIAL_TEST_BIT(USE_GLOW) | MATERIAL_TEST_BIT(USE_COLOR_ATTRIB_SRGB_TO_LINEAR),
		MATERIAL_TEST_BIT(USE_SHADOW_PASS) | MATERIAL_TEST_BIT(USE_DUAL_PARABOLOID) | MATERIAL_TEST_BIT(USE_ATTRIBUTE_INSTANCING),
	};
	MSG shader;
	shader.init();
	for (uint32_t m : masks) {
		SCOPED_TRACE(material_test_mask_names(m));
		MaterialTestBuild b = material_test_build(shader, m, true);
		ASSERT_TRUE(b.ok) << b.log;
		const ShaderGLES2::Version *v = shader.get_bound_version();
		const GLuint stages[2] = { v->vert_id, v->frag_id };
		const char *names[2] = { "vert", "frag" };
		for (int i = 0; i < 2; i++) {
			GLint length = 0;
			glGetShaderiv(stages[i], GL_SHADER_SOURCE_LENGTH, &length);
			ASSERT_GT(length, 1000);
			std::string text(length, '\0');
			glGetShaderSource(stages[i], length, nullptr, &text[0]);
			text.resize(strlen(text.c_str()));
			EXPECT_EQ("", GLTestContext::glslang_error(names[i], text)) << text;
		}
	}
}

TEST_F(MaterialProgramTest, NormalMappingBringsItsTangentFrame) {
	// Code that writes only the normal map gets the tangent and binormal it
	// is applied with, though it never names them itself. With a map of
	// (1, 0, 0) at full depth the normal becomes the tangent (1, 0, 0).
	MSG shader;
	shader.init();
	MaterialTestPass pass;
	pass.mask = MATERIAL_TEST_BIT(USE_FRAGMENT_LIGHTING) | MATERIAL_TEST_BIT(LIGHT_TYPE_DIRECTIONAL);
	pass.fragment = "normalmap = vec3(1.0, 0.0, 0.0);\n";
	pass.defines = { "#define ENABLE_NORMALMAP\n" };
	std::string log;
	ASSERT_TRUE(material_test_bind(shader, pass, &log)) << log;
	shader.set_uniform(MSG::LIGHT_DIRECTION, Vector3(-1, 0, 0));
	shader.set_uniform(MSG::LIGHT_ATTENUATION, Vector3(1, 0, 0));
	shader.set_uniform(MSG::LIGHT_DIFFUSE, Vector3(1, 1, 1));
	shader.set_uniform(MSG::LIGHT_SPECULAR, Vector3(0, 0, 0));
	glVertexAttrib4f(2, 1, 0, 0, 1);
	material_test_draw(-1, -1, 1, 1, 0);
	// Lit from +x: full light on the mapped normal (unlit with the plain one).
	material_test_expect_color({ 0.9f, 0.9f, 0.9f, 1.0f }, material_test_pixel(128, 128));
}

#undef MATERIAL_TEST_BIT

} // namespace
