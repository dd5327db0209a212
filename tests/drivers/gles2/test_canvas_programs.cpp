/*************************************************************************/
/*  test_canvas_programs.cpp                                             */
/*************************************************************************/
// The canvas and canvas shadow programs on the real GL: the switches and the
// custom-code switches compile alone and in the light passes the drawing
// code makes, custom canvas code is spliced where it can see what it may
// use, and items, light passes, shadow lookups and occluder depth give their
// values, drawn into float targets from float textures.

#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#include "drivers/gles2/shaders/canvas_shadow_shader_gles2.h"

#include "program_draw_util.h"
#include "support/gl_test_context.h"
#include "support/test_env.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using program_draw_util::FloatTarget;
using program_draw_util::RGBA;
typedef CanvasShaderGLES2 Canvas;

// Texture units of the canvas program's samplers in these tests.
enum CanvasTestUnit {
	CANVAS_TEST_UNIT_TEXTURE = 0,
	CANVAS_TEST_UNIT_LIGHT = 1,
	CANVAS_TEST_UNIT_SHADOW = 2,
	CANVAS_TEST_UNIT_TEXSCREEN = 3,
};

// Custom code as the translator hands it over: the five pieces, the custom
// uniforms and the define lines.
struct CanvasTestCode {
	const char *vertex_globals;
	const char *vertex;
	const char *fragment_globals;
	const char *fragment;
	const char *light;
	std::vector<const char *> uniforms;
	std::vector<const char *> defines;
};

// Uses every name custom canvas code may use, with every custom switch on;
// each one adds a little to the result, so none is optimised away.
const CanvasTestCode canvas_test_code_everything = {
	"uniform vec4 _tint;\n",
	"outvec.xy = src_vtx + vec2(0.0); color_interp *= _tint; uv_interp = uv_interp * 1.0;\n"
	"var1_interp = vec4(time); var2_interp = extra_matrix[0] + modelview_matrix[1] + projection_matrix[2]; gl_PointSize = 1.0;",
	"uniform float _gain;\n",
	"color.rgb *= _gain; normal_map = vec3(uv_interp, 1.0); normal_depth = 0.5;\n"
	"vec4 _scr = texture2D(texscreen_tex, clamp(screen_uv * texscreen_screen_mult, texscreen_screen_clamp.xy, texscreen_screen_clamp.zw));\n"
	"color += _scr * 0.001 + var1_interp * 0.001 + var2_interp * 0.001 + vec4(texpixel_size, time, gl_PointCoord.x) * 0.001 + texture2D(texture, uv_interp) * 0.001 + color_interp * vec4(normal, 1.0) * 0.001;",
	"light_out = light * color + vec4(light_vec, light_height, 0.0) * 0.001 + vec4(light_uv, screen_uv) * 0.001 + texture2D(texture, uv_interp) * 0.001;\n"
	"light_out += var1_interp * 0.001 + var2_interp * 0.001 + vec4(texpixel_size, time, gl_PointCoord.y) * 0.001 + vec4(normal, 0.0) * 0.001;\n"
	"shadow_color = vec4(0.0, 0.0, 0.0, 0.5);",
	{ "_tint", "_gain" },
	{ "#define USE_TIME\n", "#define NORMAL_USED\n", "#define USE_NORMALMAP\n", "#define USE_LIGHT_SHADER_CODE\n", "#define USE_TEXPIXEL_SIZE\n", "#define USE_LIGHT_SHADOW_COLOR\n", "#define USE_WORLD_VEC\n", "#define ENABLE_VAR1_INTERP\n", "#define ENABLE_VAR2_INTERP\n", "#define ENABLE_TEXSCREEN\n", "#define ENABLE_SCREEN_UV\n" },
};

// The least custom code: no switches, no uniforms.
const CanvasTestCode canvas_test_code_minimal = { "", "outvec.xy += vec2(0.0);", "", "color *= 1.0;", "", {}, {} };

class CanvasProgramTest : public varlo_test::GLTest {
protected:
	CanvasShaderGLES2 canvas;

	void SetUp() override {
		varlo_test::GLTest::SetUp();
		if (HasFatalFailure()) {
			return;
		}
		canvas.init();
	}
	void TearDown() override {
		canvas.unbind();
		varlo_test::GLTest::TearDown();
	}

	// A custom code record holding p_code; returns its id.
	uint32_t add_code(const CanvasTestCode &p_code) {
		uint32_t id = canvas.create_custom_shader();
		Vector<StringName> uniforms;
		for (const char *u : p_code.uniforms) {
			uniforms.push_back(StringName(u));
		}
		Vector<const char *> defines;
		for (const char *d : p_code.defines) {
			defines.push_back(d);
		}
		canvas.set_custom_shader_code(id, p_code.vertex, p_code.vertex_globals, p_code.fragment, p_code.light, p_code.fragment_globals, uniforms, defines);
		return id;
	}

	// Switches exactly the given conditionals on (desktop prologue always),
	// selects custom code p_code_id and binds; true when the version
	// compiled and linked.
	bool bind_with(const std::vector<Canvas::Conditionals> &p_on, uint32_t p_code_id = 0) {
		for (int j = 0; j <= Canvas::SHADOW_PCF13; j++) {
			canvas.set_conditional((Canvas::Conditionals)j, false);
		}
		canvas.set_conditional(Canvas::USE_GLES_OVER_GL, true);
		for (Canvas::Conditionals c : p_on) {
			canvas.set_conditional(c, true);
		}
		canvas.set_custom_shader(p_code_id);
		canvas.bind();
		const ShaderGLES2::Version *v = canvas.get_bound_version();
		return v && v->ok && ShaderGLES2::get_active() == &canvas;
	}

	// Canvas pixels to clip space for a p_size x p_size target, identity
	// item transforms, every sampler on its unit.
	void set_plain_uniforms(int p_size) {
		CameraMatrix projection;
		projection.matrix[0][0] = 2.0f / p_size;
		projection.matrix[1][1] = 2.0f / p_size;
		projection.matrix[3][0] = -1.0f;
		projection.matrix[3][1] = -1.0f;
		canvas.set_uniform(Canvas::PROJECTION_MATRIX, projection);
		canvas.set_uniform(Canvas::MODELVIEW_MATRIX, Transform());
		canvas.set_uniform(Canvas::EXTRA_MATRIX, Transform());
		canvas.set_uniform(Canvas::TEXTURE, (int)CANVAS_TEST_UNIT_TEXTURE);
		canvas.set_uniform(Canvas::LIGHT_TEXTURE, (int)CANVAS_TEST_UNIT_LIGHT);
		canvas.set_uniform(Canvas::SHADOW_TEXTURE, (int)CANVAS_TEST_UNIT_SHADOW);
		canvas.set_uniform(Canvas::TEXSCREEN_TEX, (int)CANVAS_TEST_UNIT_TEXSCREEN);
	}

	// One item quad over the whole p_size x p_size target, of one vertex
	// colour.
	static void draw_item(int p_size, const RGBA &p_color) {
		const float s = (float)p_size;
		std::vector<float> colors;
		for (int i = 0; i < 4; i++) {
			colors.insert(colors.end(), p_color.begin(), p_color.end());
		}
		program_draw_util::draw_arrays(GL_TRIANGLE_FAN, 4, {
																   { 0, 3, { 0, 0, 0, s, 0, 0, s, s, 0, 0, s, 0 } },
																   { 3, 4, colors },
																   { 4, 2, program_draw_util::uv_quad() },
														   });
	}
};

std::string canvas_test_names(const std::vector<Canvas::Conditionals> &p_on) {
	std::string s;
	for (Canvas::Conditionals c : p_on) {
		s += std::to_string((int)c) + " ";
	}
	return s;
}

// The light passes the drawing code makes: no shadow, or a shadow with each
// filter, read from depth or RGBA buffers.
std::vector<std::vector<Canvas::Conditionals>> canvas_test_light_passes() {
	std::vector<std::vector<Canvas::Conditionals>> passes = { { Canvas::USE_LIGHTING } };
	const Canvas::Conditionals filters[] = { Canvas::USE_LIGHTING, Canvas::SHADOW_PCF5, Canvas::SHADOW_PCF13, Canvas::SHADOW_ESM };
	for (Canvas::Conditionals filter : filters) {
		for (int depth = 0; depth < 2; depth++) {
			std::vector<Canvas::Conditionals> pass = { Canvas::USE_LIGHTING, Canvas::USE_SHADOWS, filter };
			if (depth) {
				pass.push_back(Canvas::USE_DEPTH_SHADOWS);
			}
			passes.push_back(pass);
		}
	}
	return passes;
}

TEST_F(CanvasProgramTest, EveryConditionalAloneTheLightPassesAndCustomCodeCompileAndLink) {
	const uint32_t everything = add_code(canvas_test_code_everything);
	const uint32_t minimal = add_code(canvas_test_code_minimal);
	struct Variant {
		std::vector<Canvas::Conditionals> on;
		uint32_t code;
	};
	std::vector<Variant> variants;
	for (int j = 0; j <= Canvas::SHADOW_PCF13; j++) {
		variants.push_back({ { (Canvas::Conditionals)j }, 0 });
	}
	for (const std::vector<Canvas::Conditionals> &pass : canvas_test_light_passes()) {
		variants.push_back({ pass, 0 });
		variants.push_back({ pass, everything });
		std::vector<Canvas::Conditionals> modulated = pass;
		modulated.push_back(Canvas::USE_MODULATE);
		variants.push_back({ modulated, minimal });
	}
	variants.push_back({ { Canvas::USE_MODULATE, Canvas::USE_PIXEL_SNAP, Canvas::USE_DISTANCE_FIELD }, 0 });
	variants.push_back({ { Canvas::DEBUG_ENCODED_32, Canvas::USE_MODULATE }, 0 });
	variants.push_back({ { Canvas::USE_MODULATE, Canvas::USE_PIXEL_SNAP }, everything });
	variants.push_back({ {}, minimal });

	varlo_test::OutputCapture capture;
	std::set<std::pair<std::vector<Canvas::Conditionals>, uint32_t>> distinct;
	for (const Variant &v : variants) {
		SCOPED_TRACE(canvas_test_names(v.on) + "code " + std::to_string(v.code));
		distinct.insert({ v.on, v.code });
		ASSERT_TRUE(bind_with(v.on, v.code));
		if (v.code == everything) {
			// Both custom uniforms are used, so both have a location.
			EXPECT_GE(canvas.get_custom_uniform_location(0), 0);
			EXPECT_GE(canvas.get_custom_uniform_location(1), 0);
		}
	}
	EXPECT_EQ(std::vector<std::string>(), capture.errors());
	// One version per distinct key; asking again for a key builds nothing.
	EXPECT_EQ((int)distinct.size(), canvas.get_version_count());
}

// Each uniform exists only where its switches are on: the plain item has the
// three matrices and the texture and nothing else; a shadowed, modulated
// light pass with every custom switch has all but the two that no stage
// reads and snap_pixels, which no stage declares.
TEST_F(CanvasProgramTest, UniformsExistOnlyUnderTheirSwitches) {
	const std::set<int> plain = { Canvas::PROJECTION_MATRIX, Canvas::MODELVIEW_MATRIX, Canvas::EXTRA_MATRIX, Canvas::TEXTURE };
	ASSERT_TRUE(bind_with({}));
	for (int u = 0; u <= Canvas::TEXPIXEL_SIZE; u++) {
		SCOPED_TRACE(u);
		if (plain.count(u)) {
			EXPECT_GE(canvas.get_uniform((Canvas::Uniforms)u), 0);
		} else {
			EXPECT_EQ(-1, canvas.get_uniform((Canvas::Uniforms)u));
		}
	}

	const uint32_t everything = add_code(canvas_test_code_everything);
	ASSERT_TRUE(bind_with({ Canvas::USE_LIGHTING, Canvas::USE_SHADOWS, Canvas::SHADOW_ESM, Canvas::USE_MODULATE }, everything));
	const std::set<int> unread = { Canvas::LIGHT_POS, Canvas::SNAP_PIXELS, Canvas::SHADOW_ATTENUATION };
	for (int u = 0; u <= Canvas::TEXPIXEL_SIZE; u++) {
		SCOPED_TRACE(u);
		if (u == Canvas::SNAP_PIXELS) {
			EXPECT_EQ(-1, canvas.get_uniform((Canvas::Uniforms)u));
		} else if (!unread.count(u)) {
			EXPECT_GE(canvas.get_uniform((Canvas::Uniforms)u), 0);
		}
	}
	const GLuint program = canvas.get_bound_version()->id;
	EXPECT_EQ(0, glGetAttribLocation(program, "vertex"));
	EXPECT_EQ(3, glGetAttribLocation(program, "color_attrib"));
	EXPECT_EQ(4, glGetAttribLocation(program, "uv_attrib"));
}

// Items without light: texture x vertex colour, then the modulation, the
// distance-field edge and the packed-depth debug view.
TEST_F(CanvasProgramTest, ItemsDrawTextureTimesVertexColourAndTheirSwitches) {
	struct ItemCase {
		const char *name;
		std::vector<Canvas::Conditionals> on;
		RGBA texel;
		RGBA vertex_color;
		RGBA expected;
		float tolerance;
	};
	const RGBA tex = { { 0.5f, 0.25f, 1.0f, 0.5f } };
	const RGBA col = { { 0.5f, 1.0f, 0.25f, 1.0f } };
	const float sm = 1.0f / 32.0f;
	const float e = 0.25f / (256.0f * 256.0f * 256.0f) + 0.25f / (256.0f * 256.0f) + 0.25f / 256.0f + 0.5f;
	const std::vector<ItemCase> cases = {
		{ "texture times colour", {}, tex, col, { { 0.25f, 0.25f, 0.25f, 0.5f } }, 0.0f },
		{ "modulated", { Canvas::USE_MODULATE }, tex, col, { { 0.125f, 0.5f, 0.125f, 0.25f } }, 0.0f },
		{ "distance field at the edge", { Canvas::USE_DISTANCE_FIELD }, { { 0, 0, 0, 0.5f } }, col, { { 0.5f, 1.0f, 0.25f, 0.5f } }, 1e-6f },
		{ "distance field a smoothing width inside", { Canvas::USE_DISTANCE_FIELD }, { { 0, 0, 0, 0.5f + sm } }, col, { { 0.5f, 1.0f, 0.25f, 1.0f } }, 0.0f },
		{ "distance field a smoothing width outside", { Canvas::USE_DISTANCE_FIELD }, { { 0, 0, 0, 0.5f - sm } }, col, { { 0.5f, 1.0f, 0.25f, 0.0f } }, 0.0f },
		{ "distance field far outside", { Canvas::USE_DISTANCE_FIELD }, { { 1, 1, 1, 0.25f } }, col, { { 0.5f, 1.0f, 0.25f, 0.0f } }, 0.0f },
		{ "packed depth debug view", { Canvas::DEBUG_ENCODED_32 }, { { 0.25f, 0.25f, 0.25f, 0.5f } }, { { 1, 1, 1, 1 } }, { { e, e, e, 1.0f } }, 2e-7f },
	};
	FloatTarget target(4, 4);
	ASSERT_TRUE(target.complete());
	for (const ItemCase &k : cases) {
		SCOPED_TRACE(k.name);
		GLuint t = program_draw_util::make_flat_texture(2, 2, k.texel, CANVAS_TEST_UNIT_TEXTURE);
		ASSERT_TRUE(bind_with(k.on));
		set_plain_uniforms(4);
		canvas.set_uniform(Canvas::MODULATE, Color(0.5f, 2.0f, 0.5f, 0.5f));
		glClear(GL_COLOR_BUFFER_BIT);
		draw_item(4, k.vertex_color);
		for (const RGBA &got : target.pixels()) {
			for (int i = 0; i < 4; i++) {
				EXPECT_NEAR(k.expected[i], got[i], k.tolerance) << "channel " << i;
			}
		}
		glDeleteTextures(1, &t);
	}
}

// Pixel snapping rounds the canvas position to whole pixels after the item
// transform. The canvas is drawn 4 target pixels per canvas pixel, shifted
// by half a target pixel, so each canvas position lands on one pixel.
TEST_F(CanvasProgramTest, PixelSnapRoundsPositionsToWholePixels) {
	struct SnapCase {
		float x, y;
		bool snap;
		int px, py;
	};
	const SnapCase cases[] = {
		{ 10.5f, 3.49f, true, 44, 12 },
		{ 10.5f, 3.49f, false, 42, 14 },
		{ 7.49f, 7.51f, true, 28, 32 },
		{ 7.49f, 7.51f, false, 30, 30 },
		{ 0.2f, 12.7f, true, 0, 52 },
		{ 0.2f, 12.7f, false, 1, 51 },
	};
	FloatTarget target(64, 64);
	GLuint t = program_draw_util::make_flat_texture(1, 1, { { 1, 1, 1, 1 } }, CANVAS_TEST_UNIT_TEXTURE);
	for (const SnapCase &k : cases) {
		SCOPED_TRACE(std::to_string(k.x) + ", " + std::to_string(k.y) + (k.snap ? " snapped" : ""));
		ASSERT_TRUE(bind_with(k.snap ? std::vector<Canvas::Conditionals>{ Canvas::USE_PIXEL_SNAP } : std::vector<Canvas::Conditionals>{}));
		set_plain_uniforms(64);
		CameraMatrix projection;
		projection.matrix[0][0] = 8.0f / 64.0f;
		projection.matrix[1][1] = 8.0f / 64.0f;
		projection.matrix[3][0] = 1.0f / 64.0f - 1.0f;
		projection.matrix[3][1] = 1.0f / 64.0f - 1.0f;
		canvas.set_uniform(Canvas::PROJECTION_MATRIX, projection);
		glClear(GL_COLOR_BUFFER_BIT);
		program_draw_util::draw_arrays(GL_POINTS, 1, { { 0, 3, { k.x, k.y, 0 } }, { 3, 4, { 1, 1, 1, 1 } }, { 4, 2, { 0.5f, 0.5f } } });
		std::vector<RGBA> all = target.pixels();
		std::vector<std::pair<int, int>> lit;
		for (int i = 0; i < (int)all.size(); i++) {
			if (all[i][3] != 0.0f) {
				lit.push_back({ i % 64, i / 64 });
			}
		}
		EXPECT_EQ((std::vector<std::pair<int, int>>{ { k.px, k.py } }), lit);
	}
	glDeleteTextures(1, &t);
}

// A light pass multiplies the item by the light's texture and colour, shades
// by the normal when there is one, runs custom light code, and drops
// fragments outside the light's texture.
TEST_F(CanvasProgramTest, LightPassLightsInsideTheLightTextureOnly) {
	const CanvasTestCode untouched = { "", "", "", "", "float _h = light_height;", {}, { "#define USE_LIGHT_SHADER_CODE\n" } };
	const CanvasTestCode normal_only = { "", "", "", "", "", {}, { "#define NORMAL_USED\n" } };
	const CanvasTestCode green_up = { "", "", "", "normal_map = vec3(0.5, 1.0, 0.5);", "", {}, { "#define NORMAL_USED\n", "#define USE_NORMALMAP\n" } };
	const CanvasTestCode green_down = { "", "", "", "normal_map = vec3(0.5, 0.0, 0.5);", "", {}, { "#define NORMAL_USED\n", "#define USE_NORMALMAP\n" } };
	const CanvasTestCode red_right = { "", "", "", "normal_map = vec3(1.0, 0.5, 0.5);", "", {}, { "#define NORMAL_USED\n", "#define USE_NORMALMAP\n" } };
	struct LightCase {
		const char *name;
		const CanvasTestCode *code;
		Vector2 light_uv;
		Vector2 light_vec;
		Vector2 normal_flip;
		float factor; // of light x colour
		float alpha; // after the texture test
	};
	const std::vector<LightCase> cases = {
		{ "inside", nullptr, Vector2(0.5f, 0.5f), Vector2(3, 0), Vector2(1, 1), 1.0f, 1.0f },
		{ "u exactly 1", nullptr, Vector2(1.0f, 0.5f), Vector2(3, 0), Vector2(1, 1), 1.0f, 0.0f },
		{ "v exactly 1", nullptr, Vector2(0.5f, 1.0f), Vector2(3, 0), Vector2(1, 1), 1.0f, 0.0f },
		{ "u below 0", nullptr, Vector2(-0.0001f, 0.5f), Vector2(3, 0), Vector2(1, 1), 1.0f, 0.0f },
		{ "v exactly 0, u just below 1", nullptr, Vector2(0.999f, 0.0f), Vector2(3, 0), Vector2(1, 1), 1.0f, 1.0f },
		{ "custom light code leaving light_out alone", &untouched, Vector2(0.5f, 0.5f), Vector2(3, 0), Vector2(1, 1), 1.0f, 1.0f },
		{ "flat normal facing a light 4 up and 3 across", &normal_only, Vector2(0.5f, 0.5f), Vector2(3, 0), Vector2(1, 1), 0.8f, 0.8f },
		{ "normal map green read inverted", &green_up, Vector2(0.5f, 0.5f), Vector2(0, 3), Vector2(1, 1), 1.0f, 1.0f },
		{ "normal map green turned away", &green_down, Vector2(0.5f, 0.5f), Vector2(0, 3), Vector2(1, 1), 0.0f, 0.0f },
		{ "normal map red, x axis flipped", &red_right, Vector2(0.5f, 0.5f), Vector2(3, 0), Vector2(-1, 1), 1.0f, 1.0f },
		{ "normal map red, x axis kept", &red_right, Vector2(0.5f, 0.5f), Vector2(3, 0), Vector2(1, 1), 0.0f, 0.0f },
	};
	const RGBA light_color = { { 0.5f, 0.25f, 1.0f, 1.0f } };
	const RGBA vertex_color = { { 0.5f, 0.5f, 0.5f, 1.0f } };
	FloatTarget target(4, 4);
	GLuint t = program_draw_util::make_flat_texture(1, 1, { { 1, 1, 1, 1 } }, CANVAS_TEST_UNIT_TEXTURE);
	GLuint lt = program_draw_util::make_flat_texture(1, 1, { { 1, 1, 1, 1 } }, CANVAS_TEST_UNIT_LIGHT);
	for (const LightCase &k : cases) {
		SCOPED_TRACE(k.name);
		const uint32_t code = k.code ? add_code(*k.code) : 0;
		ASSERT_TRUE(bind_with({ Canvas::USE_LIGHTING }, code));
		set_plain_uniforms(4);
		canvas.set_uniform(Canvas::LIGHT_MATRIX, program_draw_util::constant_matrix(k.light_uv.x, k.light_uv.y));
		canvas.set_uniform(Canvas::LIGHT_LOCAL_MATRIX, program_draw_util::constant_matrix(k.light_vec.x, k.light_vec.y));
		canvas.set_uniform(Canvas::LIGHT_COLOR, Color(light_color[0], light_color[1], light_color[2], light_color[3]));
		canvas.set_uniform(Canvas::LIGHT_HEIGHT, 4.0f);
		canvas.set_uniform(Canvas::NORMAL_FLIP, k.normal_flip);
		glClear(GL_COLOR_BUFFER_BIT);
		draw_item(4, vertex_color);
		const RGBA got = target.pixel(1, 2);
		for (int i = 0; i < 3; i++) {
			EXPECT_NEAR(light_color[i] * vertex_color[i] * k.factor, got[i], 1e-6f) << "channel " << i;
		}
		EXPECT_NEAR(k.alpha, got[3], 1e-6f);
	}
	glDeleteTextures(1, &t);
	glDeleteTextures(1, &lt);
}

// Custom code runs where it can see what it may use: the incoming vertex,
// the position being built (placed by the item transform afterwards unless
// the code says it placed it itself), the free varyings, time in both
// stages, screen and texel sizes, the textured colour, its own uniforms and
// its own global functions.
TEST_F(CanvasProgramTest, CustomCodeSeesWhatItMayUse) {
	struct CustomCase {
		const char *name;
		CanvasTestCode code;
		int x, y;
		RGBA expected;
	};
	const RGBA white = { { 1, 1, 1, 1 } };
	const RGBA vertex_color = { { 0.25f, 0.5f, 0.75f, 1.0f } };
	const RGBA clear = { { 0, 0, 0, 0 } };
	const std::vector<CustomCase> cases = {
		{ "the item transform follows the vertex code", { "", "outvec.xy = src_vtx * 0.5;", "", "", "", {}, {} }, 3, 3, vertex_color },
		{ "USE_WORLD_VEC: the vertex code placed the vertex", { "", "outvec.xy = src_vtx * 0.5;", "", "", "", {}, { "#define USE_WORLD_VEC\n" } }, 3, 3, clear },
		{ "USE_WORLD_VEC keeps what the code placed", { "", "outvec.xy = src_vtx * 0.5;", "", "", "", {}, { "#define USE_WORLD_VEC\n" } }, 1, 1, vertex_color },
		{ "screen UV", { "", "", "", "color = vec4(screen_uv, 0.0, 1.0);", "", {}, { "#define ENABLE_SCREEN_UV\n" } }, 1, 2, { { 0.375f, 0.625f, 0, 1 } } },
		{ "first free varying", { "", "var1_interp = vec4(0.25, 0.5, 0.75, 1.0);", "", "color = var1_interp;", "", {}, { "#define ENABLE_VAR1_INTERP\n" } }, 2, 0, { { 0.25f, 0.5f, 0.75f, 1 } } },
		{ "time in both stages", { "", "var2_interp = vec4(time);", "", "color = var2_interp + vec4(time, 0.0, 0.0, 0.0);", "", {}, { "#define USE_TIME\n", "#define ENABLE_VAR2_INTERP\n" } }, 0, 3, { { 1.0f, 0.5f, 0.5f, 0.5f } } },
		{ "texel size", { "", "", "", "color = vec4(texpixel_size, 0.0, 1.0);", "", {}, { "#define USE_TEXPIXEL_SIZE\n" } }, 2, 2, { { 0.125f, 0.0625f, 0, 1 } } },
		{ "colour is texture times vertex colour", { "", "", "", "color = color.bgra;", "", {}, {} }, 1, 1, { { 0.75f, 0.5f, 0.25f, 1 } } },
		{ "own uniform", { "", "", "uniform vec4 _tint;\n", "color *= _tint;", "", { "_tint" }, {} }, 1, 1, { { 0.125f, 0.25f, 0.375f, 0.5f } } },
		{ "own global function", { "", "", "vec4 _half(vec4 _c) { return _c * 0.5; }\n", "color = _half(color);", "", {}, {} }, 1, 1, { { 0.125f, 0.25f, 0.375f, 0.5f } } },
	};
	FloatTarget target(4, 4);
	GLuint t = program_draw_util::make_flat_texture(1, 1, white, CANVAS_TEST_UNIT_TEXTURE);
	for (const CustomCase &k : cases) {
		SCOPED_TRACE(k.name);
		ASSERT_TRUE(bind_with({}, add_code(k.code)));
		set_plain_uniforms(4);
		Transform twice;
		twice.basis.scale(Vector3(2, 2, 1));
		canvas.set_uniform(Canvas::MODELVIEW_MATRIX, twice);
		canvas.set_uniform(Canvas::SCREEN_UV_MULT, Vector2(0.25f, 0.25f));
		canvas.set_uniform(Canvas::TIME, 0.5f);
		canvas.set_uniform(Canvas::TEXPIXEL_SIZE, Vector2(0.125f, 0.0625f));
		if (!k.code.uniforms.empty()) {
			canvas.set_custom_uniform(0, Color(0.5f, 0.5f, 0.5f, 0.5f));
		}
		glClear(GL_COLOR_BUFFER_BIT);
		draw_item(4, vertex_color);
		EXPECT_EQ(k.expected, target.pixel(k.x, k.y));
	}
	glDeleteTextures(1, &t);
}

// Custom code that GL refuses fails the build with the program's own name in
// the report, and the version is not bound.
TEST_F(CanvasProgramTest, RefusedCustomCodeIsReportedUnderTheProgramsName) {
	struct RefusedCase {
		const char *name;
		CanvasTestCode code;
		const char *stage;
	};
	const RefusedCase cases[] = {
		{ "vertex", { "", "outvec.xy = _nowhere;", "", "", "", {}, {} }, "CanvasShaderGLES2: Vertex Program Compilation Failed:" },
		{ "fragment", { "", "", "", "color = _nowhere;", "", {}, {} }, "CanvasShaderGLES2: Fragment Program Compilation Failed:" },
	};
	for (const RefusedCase &k : cases) {
		SCOPED_TRACE(k.name);
		varlo_test::OutputCapture capture;
		EXPECT_FALSE(bind_with({}, add_code(k.code)));
		EXPECT_EQ(nullptr, canvas.get_bound_version());
		const std::string printed = capture.text();
		EXPECT_NE(std::string::npos, printed.find(k.stage)) << printed;
		EXPECT_NE(std::string::npos, printed.find("_nowhere")) << printed;
	}
}

// The fixture of the shadow lookups: a white item lit by a white light at
// light texture coordinate (0.5, 0.5), the fragment at p_light_vec from the
// light, a 16 x 4 shadow buffer whose texel (column, row) holds
// p_depth(column, row), and a shadow matrix that puts the lookup at the
// centre of column 8 with depth 0.5.
class CanvasShadowLookupTest : public CanvasProgramTest {
protected:
	float shade(const std::vector<Canvas::Conditionals> &p_on, const Vector2 &p_light_vec, float (*p_depth)(int, int), float p_esm_multiplier = 1.0f) {
		bool depth_texture = false;
		for (Canvas::Conditionals c : p_on) {
			depth_texture = depth_texture || c == Canvas::USE_DEPTH_SHADOWS;
		}
		std::vector<RGBA> texels;
		for (int row = 0; row < 4; row++) {
			for (int column = 0; column < 16; column++) {
				const float d = p_depth(column, row);
				texels.push_back(depth_texture ? RGBA{ { 0, 0, d, 0 } } : RGBA{ { 0, 0, 0, d } });
			}
		}
		FloatTarget target(4, 4);
		GLuint t = program_draw_util::make_flat_texture(1, 1, { { 1, 1, 1, 1 } }, CANVAS_TEST_UNIT_TEXTURE);
		GLuint lt = program_draw_util::make_flat_texture(1, 1, { { 1, 1, 1, 1 } }, CANVAS_TEST_UNIT_LIGHT);
		GLuint st = program_draw_util::make_float_texture(16, 4, texels, CANVAS_TEST_UNIT_SHADOW);
		std::vector<Canvas::Conditionals> on = p_on;
		on.push_back(Canvas::USE_LIGHTING);
		on.push_back(Canvas::USE_SHADOWS);
		float s = -1.0f;
		if (bind_with(on)) {
			set_plain_uniforms(4);
			canvas.set_uniform(Canvas::LIGHT_MATRIX, program_draw_util::constant_matrix(0.5f, 0.5f));
			canvas.set_uniform(Canvas::LIGHT_LOCAL_MATRIX, program_draw_util::constant_matrix(p_light_vec.x, p_light_vec.y));
			canvas.set_uniform(Canvas::LIGHT_COLOR, Color(1, 1, 1, 1));
			canvas.set_uniform(Canvas::SHADOW_MATRIX, program_draw_util::constant_matrix(0.0625f, 0.0f, 0.0f));
			canvas.set_uniform(Canvas::SHADOWPIXEL_SIZE, 1.0f / 16.0f);
			canvas.set_uniform(Canvas::SHADOW_ESM_MULTIPLIER, p_esm_multiplier);
			draw_item(4, { { 1, 1, 1, 1 } });
			s = target.pixel(2, 1)[0];
		} else {
			ADD_FAILURE() << "the shadowed light pass did not build";
		}
		glDeleteTextures(1, &t);
		glDeleteTextures(1, &lt);
		glDeleteTextures(1, &st);
		return s;
	}
};

// The buffer's row of the expected quadrant is the only one open, or the
// only one closed: the fragment is lit exactly when its row is open.
TEST_F(CanvasShadowLookupTest, EachDirectionReadsTheRowOfItsQuadrant) {
	struct RowCase {
		Vector2 light_vec;
		int row;
	};
	const RowCase cases[] = {
		{ Vector2(0, 2), 0 }, // +y: row 1/8
		{ Vector2(-2, 0), 1 }, // -x: row 3/8
		{ Vector2(0, -2), 2 }, // -y: row 5/8
		{ Vector2(2, 0), 3 }, // +x: row 7/8
		{ Vector2(1, 1.01f), 0 }, // just inside 45 degrees of +y
		{ Vector2(1.01f, 1), 3 }, // just past it, towards +x
		{ Vector2(-1.01f, -1), 1 },
		{ Vector2(-1, -1.01f), 2 },
	};
	static int canvas_test_row;
	for (const RowCase &k : cases) {
		SCOPED_TRACE(std::to_string(k.light_vec.x) + ", " + std::to_string(k.light_vec.y));
		canvas_test_row = k.row;
		for (int depth = 0; depth < 2; depth++) {
			const std::vector<Canvas::Conditionals> on = depth ? std::vector<Canvas::Conditionals>{ Canvas::USE_DEPTH_SHADOWS } : std::vector<Canvas::Conditionals>{};
			EXPECT_EQ(1.0f, shade(on, k.light_vec, [](int, int row) { return row == canvas_test_row ? 1.0f : 0.0f; }));
			EXPECT_EQ(0.0f, shade(on, k.light_vec, [](int, int row) { return row == canvas_test_row ? 0.0f : 1.0f; }));
		}
	}
}

// The filters over one row: occluders (depth 0) at some columns, open
// texels (depth 1) elsewhere; the lookup sits on column 8 at depth 0.5.
TEST_F(CanvasShadowLookupTest, FiltersAverageTheirTaps) {
	struct FilterCase {
		const char *name;
		std::vector<Canvas::Conditionals> on;
		std::set<int> blocked;
		float expected;
	};
	const std::vector<FilterCase> cases = {
		{ "no filter, open", {}, {}, 1.0f },
		{ "no filter reads one texel past the lookup", {}, { 8 }, 1.0f },
		{ "no filter, that texel blocked", {}, { 9 }, 0.0f },
		{ "PCF5, open", { Canvas::SHADOW_PCF5 }, {}, 1.0f },
		{ "PCF5, centre blocked", { Canvas::SHADOW_PCF5 }, { 8 }, 4.0f / 5.0f },
		{ "PCF5, both outer taps blocked", { Canvas::SHADOW_PCF5 }, { 6, 10 }, 3.0f / 5.0f },
		{ "PCF5, beyond its taps", { Canvas::SHADOW_PCF5 }, { 5, 11 }, 1.0f },
		{ "PCF13, no occluder anywhere", { Canvas::SHADOW_PCF13 }, {}, 1.0f },
		{ "PCF13, centre blocked", { Canvas::SHADOW_PCF13 }, { 8 }, 12.0f / 13.0f },
		{ "PCF13, outermost taps blocked", { Canvas::SHADOW_PCF13 }, { 2, 14 }, 11.0f / 13.0f },
		{ "PCF13, beyond its taps", { Canvas::SHADOW_PCF13 }, { 1, 15 }, 1.0f },
		{ "PCF13 from a depth texture", { Canvas::SHADOW_PCF13, Canvas::USE_DEPTH_SHADOWS }, { 3, 4, 5 }, 10.0f / 13.0f },
	};
	static std::set<int> canvas_test_blocked;
	for (const FilterCase &k : cases) {
		SCOPED_TRACE(k.name);
		canvas_test_blocked = k.blocked;
		EXPECT_EQ(k.expected, shade(k.on, Vector2(0, 2), [](int column, int) { return canvas_test_blocked.count(column) ? 0.0f : 1.0f; }));
	}
}

// The exponential test mixes the two texels around the lookup by its
// position between them and compares with the fragment's depth.
TEST_F(CanvasShadowLookupTest, ExponentialTestMixesNeighbouringDepths) {
	struct EsmCase {
		const char *name;
		float (*depth)(int, int);
		float multiplier;
		double expected;
	};
	const EsmCase cases[] = {
		{ "flat occluder in front", [](int, int) { return 0.25f; }, 2.0f, std::exp(2.0 * (0.25 - 0.5)) },
		{ "texels 7 and 8 average to the fragment depth", [](int c, int) { return c == 7 ? 0.25f : (c == 8 ? 0.75f : 0.0f); }, 3.0f, 1.0 },
		{ "occluder behind the fragment is clamped to 1", [](int, int) { return 0.9f; }, 8.0f, 1.0 },
		{ "strong multiplier", [](int c, int) { return c == 7 ? 0.2f : (c == 8 ? 0.4f : 1.0f); }, 10.0f, std::exp(10.0 * (0.3 - 0.5)) },
	};
	for (const EsmCase &k : cases) {
		SCOPED_TRACE(k.name);
		EXPECT_NEAR(k.expected, shade({ Canvas::SHADOW_ESM }, Vector2(0, 2), k.depth, k.multiplier), 1e-6);
		EXPECT_NEAR(k.expected, shade({ Canvas::SHADOW_ESM, Canvas::USE_DEPTH_SHADOWS }, Vector2(0, 2), k.depth, k.multiplier), 1e-6);
	}
}

// With a shadow colour, shadowed light passes mix towards it.
TEST_F(CanvasShadowLookupTest, ShadowColourIsMixedInWhereShadowed) {
	const CanvasTestCode code = { "", "", "", "", "shadow_color = vec4(0.25, 0.5, 0.75, 1.0);", {}, { "#define USE_LIGHT_SHADER_CODE\n", "#define USE_LIGHT_SHADOW_COLOR\n" } };
	const uint32_t id = add_code(code);
	std::vector<RGBA> texels(16 * 4, RGBA{ { 0, 0, 0, 0 } });
	FloatTarget target(4, 4);
	GLuint t = program_draw_util::make_flat_texture(1, 1, { { 1, 1, 1, 1 } }, CANVAS_TEST_UNIT_TEXTURE);
	GLuint lt = program_draw_util::make_flat_texture(1, 1, { { 1, 1, 1, 1 } }, CANVAS_TEST_UNIT_LIGHT);
	GLuint st = program_draw_util::make_float_texture(16, 4, texels, CANVAS_TEST_UNIT_SHADOW);
	ASSERT_TRUE(bind_with({ Canvas::USE_LIGHTING, Canvas::USE_SHADOWS, Canvas::SHADOW_PCF5 }, id));
	set_plain_uniforms(4);
	canvas.set_uniform(Canvas::LIGHT_MATRIX, program_draw_util::constant_matrix(0.5f, 0.5f));
	canvas.set_uniform(Canvas::LIGHT_LOCAL_MATRIX, program_draw_util::constant_matrix(0.0f, 2.0f));
	canvas.set_uniform(Canvas::LIGHT_COLOR, Color(1, 1, 1, 1));
	canvas.set_uniform(Canvas::SHADOW_MATRIX, program_draw_util::constant_matrix(0.0625f, 0.0f, 0.0f));
	canvas.set_uniform(Canvas::SHADOWPIXEL_SIZE, 1.0f / 16.0f);
	draw_item(4, { { 1, 1, 1, 1 } });
	EXPECT_EQ((RGBA{ { 0.25f, 0.5f, 0.75f, 1.0f } }), target.pixel(0, 3));
	glDeleteTextures(1, &t);
	glDeleteTextures(1, &lt);
	glDeleteTextures(1, &st);
}

// The occluder program writes (z / w + 1) / 2 of the fully transformed
// vertex: as depth with USE_DEPTH_SHADOWS, else packed into the colour. The
// matrices apply world first, then light, then projection. An occluder on
// the far plane packs to just below 1, not round to 0 (which would read as
// an occluder at the light).
TEST_F(CanvasProgramTest, OccludersWriteTheirDepthPackedOrAsDepth) {
	CanvasShadowShaderGLES2 occluders;
	occluders.init();
	EXPECT_EQ(String("CanvasShadowShaderGLES2"), occluders.get_shader_name());
	CameraMatrix half_z;
	half_z.matrix[2][2] = 0.5f;
	CameraMatrix light_move;
	light_move.matrix[3][2] = 0.1f;
	Transform world_move;
	world_move.origin = Vector3(0, 0, 0.2f);
	struct OccluderCase {
		const char *name;
		CameraMatrix projection;
		CameraMatrix light;
		Transform world;
		float z;
		float depth;
	};
	const OccluderCase cases[] = {
		// 0.5 x (0.3 + 0.2 + 0.1) = 0.3 in clip space; the other order
		// would give 0.45.
		{ "world, light, projection", half_z, light_move, world_move, 0.3f, (0.3f + 1.0f) * 0.5f },
		{ "near plane", CameraMatrix(), CameraMatrix(), Transform(), -1.0f, 0.0f },
		{ "far plane", CameraMatrix(), CameraMatrix(), Transform(), 1.0f, 1.0f },
	};
	for (const OccluderCase &k : cases) {
		for (int depth = 0; depth < 2; depth++) {
			SCOPED_TRACE(std::string(k.name) + (depth ? " as depth" : " packed"));
			occluders.set_conditional(CanvasShadowShaderGLES2::USE_GLES_OVER_GL, true);
			occluders.set_conditional(CanvasShadowShaderGLES2::USE_DEPTH_SHADOWS, depth == 1);
			occluders.bind();
			ASSERT_EQ(&occluders, ShaderGLES2::get_active());
			occluders.set_uniform(CanvasShadowShaderGLES2::PROJECTION_MATRIX, k.projection);
			occluders.set_uniform(CanvasShadowShaderGLES2::LIGHT_MATRIX, k.light);
			occluders.set_uniform(CanvasShadowShaderGLES2::WORLD_MATRIX, k.world);
			FloatTarget target(4, 4, true);
			glEnable(GL_DEPTH_TEST);
			glDepthFunc(GL_ALWAYS);
			glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
			program_draw_util::draw_arrays(GL_TRIANGLE_FAN, 4, { { 0, 3, { -1, -1, k.z, 1, -1, k.z, 1, 1, k.z, -1, 1, k.z } } });
			glDisable(GL_DEPTH_TEST);
			glDepthFunc(GL_LESS);
			if (depth) {
				EXPECT_NEAR(k.depth, target.depth_at(2, 2), 2e-7f);
			} else {
				const RGBA got = target.pixel(2, 2);
				if (k.depth < 1.0f) {
					const RGBA expected = program_draw_util::pack_depth(k.depth);
					for (int i = 0; i < 4; i++) {
						EXPECT_NEAR(expected[i], got[i], 1e-6f) << "channel " << i;
					}
				}
				EXPECT_NEAR(k.depth, program_draw_util::unpack_depth(got), 2e-7f);
			}
		}
	}
	occluders.unbind();
}

// Exposes the stage sources and define lines a program was set up with.
template <class T>
class CanvasTestSourceProbe : public T {
public:
	const char *vertex() const { return this->vertex_code; }
	const char *fragment() const { return this->fragment_code; }
	std::string define(int p_which) const { return this->conditional_defines[p_which]; }
	int define_count() const { return this->conditional_count; }
};

// glslangValidator, stricter than the driver, accepts both stages of the
// canvas and canvas shadow programs with each conditional alone and in the
// light passes (desktop prologue on).
TEST_F(CanvasProgramTest, ConditionalsAndLightPassesPassTheReferenceValidator) {
	CanvasTestSourceProbe<CanvasShaderGLES2> canvas_probe;
	canvas_probe.init();
	CanvasTestSourceProbe<CanvasShadowShaderGLES2> shadow_probe;
	shadow_probe.init();
	std::vector<std::vector<std::string>> canvas_sets;
	for (int j = 1; j < canvas_probe.define_count(); j++) {
		canvas_sets.push_back({ canvas_probe.define(j) });
	}
	for (const std::vector<Canvas::Conditionals> &pass : canvas_test_light_passes()) {
		std::vector<std::string> lines;
		for (Canvas::Conditionals c : pass) {
			lines.push_back(canvas_probe.define(c));
		}
		canvas_sets.push_back(lines);
	}
	struct Check {
		const char *name;
		const char *vertex;
		const char *fragment;
		std::vector<std::string> lines;
	};
	std::vector<Check> checks;
	for (const std::vector<std::string> &set : canvas_sets) {
		std::vector<std::string> lines = { canvas_probe.define(0) };
		lines.insert(lines.end(), set.begin(), set.end());
		checks.push_back({ "canvas", canvas_probe.vertex(), canvas_probe.fragment(), lines });
	}
	checks.push_back({ "canvas shadow", shadow_probe.vertex(), shadow_probe.fragment(), { shadow_probe.define(0) } });
	checks.push_back({ "canvas shadow", shadow_probe.vertex(), shadow_probe.fragment(), { shadow_probe.define(0), shadow_probe.define(1) } });
	for (const Check &k : checks) {
		std::string trace = k.name;
		for (const std::string &l : k.lines) {
			trace += " " + l.substr(8, l.size() - 9);
		}
		SCOPED_TRACE(trace);
		EXPECT_EQ("", varlo_test::GLTestContext::glslang_error("vert", program_draw_util::assemble_stage(k.vertex, k.lines)));
		EXPECT_EQ("", varlo_test::GLTestContext::glslang_error("frag", program_draw_util::assemble_stage(k.fragment, k.lines)));
	}
}

} // namespace
