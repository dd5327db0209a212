/*************************************************************************/
/*  test_gles2_scene_end.cpp                                             */
/*************************************************************************/
// End of a 3D scene drawn straight into its target: the clear each
// background asks for, placed in the viewport, and the state the scene
// leaves behind.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "support/test_env.h"

#include <string>

namespace {

typedef VisualServer VS;

class GLES2SceneEndTest : public varlo_test::RasterizerGLES2RecordTest {
protected:
	static const int RT_SIZE = 16;
	RID vd;
	RID rt;

	void SetUp() override {
		RasterizerGLES2RecordTest::SetUp();
		if (!r)
			return;
		vd = keep(r->viewport_data_create());
		rt = keep(r->render_target_create());
		r->render_target_set_size(rt, RT_SIZE, RT_SIZE);
		r->window_size = Size2(256, 256);
	}
	void TearDown() override {
		if (r)
			r->set_render_target(RID(), false, false);
		RasterizerGLES2RecordTest::TearDown();
	}

	/// Fills the bound target with a colour and a depth no scene clears to.
	static void prefill() {
		glDisable(GL_SCISSOR_TEST);
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		glDepthMask(GL_TRUE);
		glClearColor(0, 1, 0, 1);
		glClearDepth(0.5);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	}

	/// One whole scene without camera or instances.
	void draw_scene(RID p_env, VS::ScenarioDebugMode p_debug = VS::SCENARIO_DEBUG_DISABLED) {
		r->begin_scene(vd, p_env, p_debug);
		r->end_scene();
	}

	static std::string rgba(int p_x, int p_y) {
		return varlo_test::GLTestContext::read_pixels(p_x, p_y, 1, 1);
	}
	static float depth(int p_x, int p_y) {
		float d = -1;
		glReadPixels(p_x, p_y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
		return d;
	}
	static std::string bytes(int p_r, int p_g, int p_b, int p_a) {
		return std::string{ char(p_r), char(p_g), char(p_b), char(p_a) };
	}
};

// Channels 0 to p_channels - 1 of two RGBA8 pixels, within p_tolerance.
void expect_rgba_near(const std::string &p_actual, const std::string &p_expected, int p_tolerance, int p_channels = 4) {
	ASSERT_EQ(p_actual.size(), 4u);
	for (int c = 0; c < p_channels; c++)
		EXPECT_NEAR(int(uint8_t(p_actual[c])), int(uint8_t(p_expected[c])), p_tolerance) << "channel " << c;
}

TEST_F(GLES2SceneEndTest, ClearByBackground) {
	struct Row {
		const char *name;
		bool env;
		VS::EnvironmentBG bg;
		VS::EnvironmentFx fx; // ENV_FX_MAX: none
		VS::ScenarioDebugMode debug;
		bool transparent_target;
		std::string colour;
		float depth;
	};
	const std::string green = bytes(0, 255, 0, 255);
	const VS::ScenarioDebugMode OFF = VS::SCENARIO_DEBUG_DISABLED;
	const VS::EnvironmentFx NO_FX = VS::ENV_FX_MAX;
	const Row rows[] = {
		{ "no environment", false, VS::ENV_BG_KEEP, NO_FX, OFF, false, bytes(77, 77, 77, 0), 1.0f },
		{ "colour", true, VS::ENV_BG_COLOR, NO_FX, OFF, false, bytes(51, 102, 153, 255), 1.0f },
		{ "fog alone stays direct", true, VS::ENV_BG_COLOR, VS::ENV_FX_FOG, OFF, false, bytes(51, 102, 153, 255), 1.0f },
		{ "default colour", true, VS::ENV_BG_DEFAULT_COLOR, NO_FX, OFF, false, bytes(255, 128, 0, 255), 1.0f },
		{ "keep", true, VS::ENV_BG_KEEP, NO_FX, OFF, false, green, 1.0f },
		{ "canvas", true, VS::ENV_BG_CANVAS, NO_FX, OFF, false, green, 1.0f },
		{ "texture clears depth only", true, VS::ENV_BG_TEXTURE, NO_FX, OFF, false, green, 1.0f },
		{ "out of range clears nothing", true, VS::ENV_BG_MAX, NO_FX, OFF, false, green, 0.5f },
		{ "overdraw", true, VS::ENV_BG_COLOR, NO_FX, VS::SCENARIO_DEBUG_OVERDRAW, false, bytes(0, 0, 0, 255), 1.0f },
		{ "overdraw beats a transparent target", true, VS::ENV_BG_COLOR, NO_FX, VS::SCENARIO_DEBUG_OVERDRAW, true, bytes(0, 0, 0, 255), 1.0f },
		{ "transparent target", true, VS::ENV_BG_COLOR, NO_FX, OFF, true, bytes(0, 0, 0, 0), 1.0f },
		{ "transparent target without environment", false, VS::ENV_BG_KEEP, NO_FX, OFF, true, bytes(0, 0, 0, 0), 1.0f },
		// Off screen: the target gets the copy (alpha 1, its depth untouched);
		// sRGB linearises the clear and the copy encodes it back.
		{ "depth of field goes off screen", true, VS::ENV_BG_COLOR, VS::ENV_FX_DOF_BLUR, OFF, false, bytes(51, 102, 153, 255), 0.5f },
		{ "sRGB colour there and back", true, VS::ENV_BG_COLOR, VS::ENV_FX_SRGB, OFF, false, bytes(51, 102, 153, 255), 0.5f },
	};
	globals->set("render/default_clear_color", Color(1, 0.5, 0, 1));
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		RID env;
		if (row.env) {
			env = keep(r->environment_create());
			if (row.bg != VS::ENV_BG_MAX)
				r->environment_set_background(env, row.bg);
			r->environment_set_background_param(env, VS::ENV_BG_PARAM_COLOR, Color(0.2, 0.4, 0.6, 0.1));
			r->environment_set_background_param(env, VS::ENV_BG_PARAM_GLOW, 0.25);
			if (row.fx != NO_FX)
				r->environment_set_enable_fx(env, row.fx, true);
			if (row.bg == VS::ENV_BG_MAX)
				r->environment_owner.get(env)->bg_mode = VS::ENV_BG_MAX; // past the setter's range
		}
		r->set_render_target(rt, row.transparent_target, false);
		r->set_viewport(VS::ViewportRect{ 0, 0, RT_SIZE, RT_SIZE });
		prefill();
		draw_scene(env, row.debug);
		// One step of rounding from float to 8 bits.
		expect_rgba_near(rgba(RT_SIZE / 2, RT_SIZE / 2), row.colour, 1);
		// Depth is stored in 24 bits.
		EXPECT_NEAR(depth(RT_SIZE / 2, RT_SIZE / 2), row.depth, 1e-6);
	}
}

// HDR reads and writes the viewport's luminance: a scene whose viewport data
// is missing is drawn as without HDR instead of reading through nothing.
TEST_F(GLES2SceneEndTest, HdrWithoutViewportDataDrawsAsWithoutHdr) {
	RID env = keep(r->environment_create());
	r->environment_set_background(env, VS::ENV_BG_COLOR);
	r->environment_set_background_param(env, VS::ENV_BG_PARAM_COLOR, Color(0.2, 0.4, 0.6, 1));
	r->environment_set_enable_fx(env, VS::ENV_FX_HDR, true);
	r->set_render_target(rt, false, false);
	r->set_viewport(VS::ViewportRect{ 0, 0, RT_SIZE, RT_SIZE });
	prefill();
	{
		varlo_test::OutputCapture capture;
		r->begin_scene(RID(), env, VS::SCENARIO_DEBUG_DISABLED);
		EXPECT_EQ(capture.errors().size(), 1u);
	}
	ASSERT_EQ(r->current_vd, nullptr);
	r->end_scene();
	expect_rgba_near(rgba(RT_SIZE / 2, RT_SIZE / 2), bytes(51, 102, 153, 255), 1);
}

TEST_F(GLES2SceneEndTest, WindowClearStaysInsideTheViewport) {
	r->set_render_target(RID(), false, false);
	// 24 wide and 8 high at (16, 32) from the top: GL rows 216 to 223.
	r->set_viewport(VS::ViewportRect{ 16, 32, 24, 8 });
	prefill();
	draw_scene(RID());
	struct Row {
		int x, y;
		bool cleared;
	};
	const Row rows[] = {
		{ 16, 216, true },
		{ 39, 223, true },
		{ 15, 216, false },
		{ 40, 223, false },
		{ 16, 215, false },
		{ 16, 224, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
		// The window may lack alpha: compare colour only.
		expect_rgba_near(rgba(row.x, row.y), row.cleared ? bytes(77, 77, 77, 0) : bytes(0, 255, 0, 0), 1, 3);
	}
}

TEST_F(GLES2SceneEndTest, SceneLeavesFillModeBlendOffAndForgetsItsEnvironment) {
	RID env = keep(r->environment_create());
	r->set_render_target(rt, true, false);
	r->set_viewport(VS::ViewportRect{ 0, 0, RT_SIZE, RT_SIZE });
	r->begin_scene(vd, env, VS::SCENARIO_DEBUG_WIREFRAME);
	r->current_blend_mode = VS::MATERIAL_BLEND_MODE_ADD;
	r->current_depth_mask = false;
	r->texscreen_copied = true;
	r->end_scene();
	EXPECT_EQ(r->current_env, nullptr);
	EXPECT_EQ(r->current_debug, VS::SCENARIO_DEBUG_DISABLED);
	EXPECT_EQ(r->current_blend_mode, VS::MATERIAL_BLEND_MODE_MIX);
	EXPECT_TRUE(r->current_depth_mask);
	EXPECT_TRUE(r->current_depth_test);
	EXPECT_FALSE(r->texscreen_copied);
	GLint modes[2] = { 0, 0 };
	glGetIntegerv(GL_POLYGON_MODE, modes);
	EXPECT_EQ(modes[0], GL_FILL);
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
	// A transparent target blends alpha on its own terms.
	GLint src_alpha = 0, dst_alpha = 0, src_rgb = 0;
	glGetIntegerv(GL_BLEND_SRC_ALPHA, &src_alpha);
	glGetIntegerv(GL_BLEND_DST_ALPHA, &dst_alpha);
	glGetIntegerv(GL_BLEND_SRC_RGB, &src_rgb);
	EXPECT_EQ(src_alpha, GL_ONE);
	EXPECT_EQ(dst_alpha, GL_ONE_MINUS_SRC_ALPHA);
	EXPECT_EQ(src_rgb, GL_SRC_ALPHA);
}

} // namespace
