/*************************************************************************/
/*  test_gles2_post_effects.cpp                                          */
/*************************************************************************/
// Backgrounds, glow and automatic exposure, drawn with the real programs and
// read back: texture crops and scales, cube-map directions, the glow
// extraction and its 7-tap blur, the luminance reduction and its easing.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "core/os/os.h"
#include "drivers/gles2/shaders/copy_shader_gles2.h"

#include <cmath>
#include <vector>

using namespace varlo_test;

namespace {

// Calls single steps of the renderer directly (glow extraction and blur, exposure, backgrounds,
// the screen copy) and checks the pixels, draw counts and GL state they leave. A fixture supplies
// sizes and formats through settings; a test then prepares the environment, viewport data or
// target its step reads and calls the step. The inputs travel through the renderer's own members,
// such as current_env, current_vd, viewport and framebuffer, so they must be set before the call.
// The buffers are tiny and their sizes related, so that expected values can be worked out by hand.
typedef VisualServer VS;

// Driver with a small square window, blur buffers of that size and a
// luminance chain starting there; 8-bit buffers when p_fp16 is false.
class PostEffectsTest : public RasterizerGLES2RecordTest {
protected:
	// Sets both the video mode and the blur buffer size, so one blur pixel covers exactly one
	// scene pixel. PostHdrTest overrides it.
	virtual int window() const { return 8; }
	// The chain divides by 3 in whole numbers while something is left: 9 gives levels 9, 3 and 1,
	// and only a chain ending in one texel can store an adapted luminance.
	virtual int luminance_size() const { return 9; }
	// Also decides how set_lum() uploads and stored_lum() decodes the luminance texel, so the
	// helpers follow the same switch as the renderer.
	virtual bool fp16() const { return true; }

	// The values come from virtual methods, so a derived fixture changes one number and keeps the
	// rest of the set-up.
	void configure(Globals *p_globals) override {
		OS::get_singleton()->set_video_mode(OS::VideoMode(window(), window()));
		p_globals->set("rasterizer/blur_buffer_size", window());
		p_globals->set("rasterizer/luminance_buffer_size", luminance_size());
		p_globals->set("rasterizer/fp16_framebuffer", fp16());
	}
	// The video mode lives in the OS singleton and outlives the fixture, so it is put back to 640
	// x 480 for whatever test runs next.
	void TearDown() override {
		RasterizerGLES2RecordTest::TearDown();
		OS::get_singleton()->set_video_mode(OS::VideoMode(640, 480));
	}

	/// An environment made current, as begin_scene does.
	RasterizerGLES2::Environment *make_env() {
		RID env = keep(r->environment_create());
		r->current_env = r->environment_owner.get(env);
		return r->current_env;
	}
	/// An environment with HDR on, adapting at p_speed within the limits.
	RasterizerGLES2::Environment *make_hdr_env(float p_speed, float p_min, float p_max) {
		RasterizerGLES2::Environment *env = make_env();
		env->fx_enabled[VS::ENV_FX_HDR] = true;
		// One step moves the stored luminance by speed x time_delta x its distance from the
		// measured mean. The two limits then clamp the outcome, so equal limits pin it to one
		// value.
		env->fx_param[VS::ENV_FX_PARAM_HDR_EXPOSURE_ADJUST_SPEED] = p_speed;
		env->fx_param[VS::ENV_FX_PARAM_HDR_MIN_LUMINANCE] = p_min;
		env->fx_param[VS::ENV_FX_PARAM_HDR_MAX_LUMINANCE] = p_max;
		return env;
	}
	/// Viewport data made current, its adapted luminance set to p_lum.
	RasterizerGLES2::ViewportData *make_vd(float p_lum) {
		RID vd = keep(r->viewport_data_create());
		r->current_vd = r->viewport_data_owner.get(vd);
		// The easing starts from this value; a test that wants the plain measured mean back starts
		// from 0 and takes a full step.
		set_lum(r->current_vd->lum_color, p_lum);
		return r->current_vd;
	}
	void set_lum(GLuint p_tex, float p_lum) {
		glBindTexture(GL_TEXTURE_2D, p_tex);
		// In 8-bit mode the four channels are digits of one number, so the same value in all of
		// them decodes to exactly p_lum only for 0. Pass 0 there.
		const float texel[4] = { p_lum, p_lum, p_lum, p_lum };
		// GL_RG takes just the first two floats. The format follows the texel's layout: two float
		// channels in half-float mode, RGBA8 otherwise.
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, fp16() ? GL_RG : GL_RGBA, GL_FLOAT, texel);
		glBindTexture(GL_TEXTURE_2D, 0);
	}
	/// Fills the whole scene buffer, rows bottom first, and makes the
	/// viewport cover it; the GL state end of scene leaves for the effects.
	void fill_scene(const std::vector<float> &p_rgba) {
		const int n = window();
		// A vector that is too short would make the upload read past its end. A failed ASSERT
		// leaves only this helper, so the calling test goes on.
		ASSERT_EQ(p_rgba.size(), size_t(n * n * 4));
		glBindTexture(GL_TEXTURE_2D, r->framebuffer.color);
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, n, n, GL_RGBA, GL_FLOAT, p_rgba.data());
		glBindTexture(GL_TEXTURE_2D, 0);
		// A test that wants to use only part of the buffer must set its own viewport after this
		// call, or it is overwritten here.
		r->viewport = VS::ViewportRect{ 0, 0, n, n };
		glDisable(GL_BLEND);
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_CULL_FACE);
		glDisable(GL_SCISSOR_TEST);
	}
	std::vector<float> flat(float p_r, float p_g, float p_b, float p_a) const {
		std::vector<float> out;
		// One texel per window pixel, which is the size fill_scene() asserts.
		for (int i = 0; i < window() * window(); i++)
			out.insert(out.end(), { p_r, p_g, p_b, p_a });
		return out;
	}
	/// p_w x p_h RGBA floats of a framebuffer, rows bottom first.
	static std::vector<float> read(GLuint p_fbo, int p_w, int p_h) {
		std::vector<float> out(p_w * p_h * 4);
		glBindFramebuffer(GL_FRAMEBUFFER, p_fbo);
		glReadPixels(0, 0, p_w, p_h, GL_RGBA, GL_FLOAT, out.data());
		// Framebuffer 0 stays bound after a read, so a step that draws into the bound target needs
		// its own bind first.
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		return out;
	}
	/// Adapted luminance held by the current viewport.
	float stored_lum() {
		// Goes through current_vd at the time of the call, so after _process_hdr() has swapped the
		// record's buffer this reads the new one.
		std::vector<float> px = read(r->current_vd->lum_fbo, 1, 1);
		if (fp16())
			return px[0];
		// Base-256 digits, most significant in alpha.
		return px[0] / (256.0f * 256.0f * 256.0f) + px[1] / (256.0f * 256.0f) + px[2] / 256.0f + px[3];
	}
};

// ---------------------------------------------------------------------------
// Glow
// ---------------------------------------------------------------------------

TEST_F(PostEffectsTest, GlowTakesAlphaAndBloomThenGainsPerBlurDraw) {
	struct Row {
		const char *name;
		float r, g, b, a;
		float bloom, treshold;
		int passes;
		float strength;
		float expect_r, expect_g, expect_b;
	};
	// With bloom 0 the extraction yields colour x alpha: 0.5 x 0.5 = 0.25. With alpha 0 it yields
	// colour x bloom above the threshold: 0.6 x 0.5 = 0.3. Both draws of a blur pass multiply by
	// the strength, so strength 2 gives a factor of 4 after one pass (0.1 to 0.4) and 16 after two
	// (0.1 to 1.6). Results such as 3.2 need the half-float buffers.
	const Row rows[] = {
		{ "glow amount in alpha", 0.5f, 0.25f, 1.0f, 0.5f, 0, 0.5f, 0, 1, 0.25f, 0.125f, 0.5f },
		{ "bloom above the threshold", 0.6f, 0.6f, 0.6f, 0, 0.5f, 0.5f, 0, 1, 0.3f, 0.3f, 0.3f },
		{ "below the bloom threshold", 0.6f, 0.6f, 0.6f, 0, 0.5f, 0.7f, 0, 1, 0, 0, 0 },
		{ "threshold 0 blooms all", 0.2f, 0.4f, 0.1f, 0, 1, 0, 0, 1, 0.2f, 0.4f, 0.1f },
		{ "nothing glows", 0.9f, 0.9f, 0.9f, 0, 0, 0.5f, 2, 1, 0, 0, 0 },
		{ "strength 1 keeps flat", 0.1f, 0.2f, 0.05f, 1, 0, 0.5f, 3, 1, 0.1f, 0.2f, 0.05f },
		{ "one pass squares", 0.1f, 0.2f, 0.05f, 1, 0, 0.5f, 1, 2, 0.4f, 0.8f, 0.2f },
		{ "two passes", 0.1f, 0.2f, 0.05f, 1, 0, 0.5f, 2, 2, 1.6f, 3.2f, 0.8f },
	};
	RasterizerGLES2::Environment *env = make_env();
	env->fx_enabled[VS::ENV_FX_GLOW] = true;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		env->fx_param[VS::ENV_FX_PARAM_GLOW_BLOOM] = row.bloom;
		env->fx_param[VS::ENV_FX_PARAM_GLOW_BLOOM_TRESHOLD] = row.treshold;
		env->fx_param[VS::ENV_FX_PARAM_GLOW_BLUR_PASSES] = row.passes;
		env->fx_param[VS::ENV_FX_PARAM_GLOW_BLUR_STRENGTH] = row.strength;
		fill_scene(flat(row.r, row.g, row.b, row.a));
		// The counter keeps running across rows, so only the difference counts.
		const int commands = r->_rinfo.ci_draw_commands;
		r->_process_glow_bloom();
		// One extraction draw, then one draw per axis for each pass: 0 passes make 1 draw, 3
		// passes make 7.
		EXPECT_EQ(r->_rinfo.ci_draw_commands - commands, 1 + 2 * row.passes);
		// The result is expected in blur[0] whatever the number of passes, including none.
		std::vector<float> px = read(r->framebuffer.blur[0].fbo, window(), window());
		// A step of 9 in a row length of 8 walks the diagonal from (0, 0) to (7, 7), so every row
		// and every column is checked once.
		for (int i = 0; i < window() * window(); i += 9) {
			EXPECT_NEAR(px[i * 4 + 0], row.expect_r, 2e-3) << i;
			EXPECT_NEAR(px[i * 4 + 1], row.expect_g, 2e-3) << i;
			EXPECT_NEAR(px[i * 4 + 2], row.expect_b, 2e-3) << i;
			EXPECT_EQ(px[i * 4 + 3], 0.0f) << i;
		}
	}
	// The step leaves the GL viewport at the blur buffer's size; code drawing afterwards has to
	// set its own.
	GLint viewport[4] = {};
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(viewport[2], window());
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(PostEffectsTest, GlowBlurIsASevenTapBoxAlongEachAxis) {
	// Glow 0.7 at x 3 (every row, or only row 3); taps reach 3 spacings
	// either way and clamp at the edges.
	const float k = 0.7f / 7;
	// The 8 x 8 table matches the default window(); a fixture with another size could not use it.
	struct Row {
		const char *name;
		bool whole_column;
		float scale;
		float expected[8][8]; // [y][x]
	};
	const Row rows[] = {
		{ "column", true, 1, {} },
		{ "column, taps two apart", true, 2, {} },
		{ "one pixel spreads down then across", false, 1, {} },
	};
	// The literal rows are const and leave the table empty, so they are copied and the expected
	// pixels filled in below.
	std::vector<Row> table(rows, rows + 3);
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < 8; x++) {
			// Taps one apart reach x 3 from x 0 to 6, and exactly one of the seven hits it: 0.7 /
			// 7 = 0.1. At x 7 the taps cover 4 to 10, clamped to 7, and miss. The vertical draw
			// changes nothing, as the column is constant.
			table[0].expected[y][x] = x < 7 ? k : 0;
			// Taps at -6, -4, ... 6 keep the parity of x, so only odd pixels can land on x 3: x 1
			// by its +2 tap, x 7 by its -4 tap.
			table[1].expected[y][x] = x % 2 == 1 ? k : 0;
			// A single pixel is divided by 7 once per axis: 0.7 / 49, about 0.0143, over the 7 x 7
			// block around (3, 3).
			table[2].expected[y][x] = x < 7 && y < 7 ? k / 7 : 0;
		}
	RasterizerGLES2::Environment *env = make_env();
	env->fx_param[VS::ENV_FX_PARAM_GLOW_BLUR_PASSES] = 1;
	env->fx_param[VS::ENV_FX_PARAM_GLOW_BLUR_STRENGTH] = 1.0;
	// Without bloom the alpha channel alone decides what glows, so only the pixels given alpha 1
	// below enter the blur.
	env->fx_param[VS::ENV_FX_PARAM_GLOW_BLOOM] = 0.0;
	for (const Row &row : table) {
		SCOPED_TRACE(row.name);
		env->fx_param[VS::ENV_FX_PARAM_GLOW_BLUR_SCALE] = row.scale;
		std::vector<float> scene = flat(0, 0, 0, 0);
		for (int y = 0; y < window(); y++) {
			if (!row.whole_column && y != 3)
				continue;
			// Index of the red channel at x 3 in row y. Green and blue stay 0, and the check reads
			// red only.
			float *px = &scene[(y * window() + 3) * 4];
			px[0] = 0.7f;
			px[3] = 1.0f;
		}
		fill_scene(scene);
		r->_process_glow_bloom();
		std::vector<float> px = read(r->framebuffer.blur[0].fbo, window(), window());
		for (int y = 0; y < window(); y++)
			for (int x = 0; x < window(); x++)
				EXPECT_NEAR(px[(y * window() + x) * 4], row.expected[y][x], 1e-3) << x << "," << y;
	}
}

TEST_F(PostEffectsTest, HdrGlowNeedsTheViewportsLuminance) {
	RasterizerGLES2::Environment *env = make_env();
	env->fx_enabled[VS::ENV_FX_HDR] = true;
	// No blur draws, so the extraction's own output is what gets read back.
	env->fx_param[VS::ENV_FX_PARAM_GLOW_BLUR_PASSES] = 0;
	env->fx_param[VS::ENV_FX_PARAM_GLOW_BLOOM] = 0.0;
	env->fx_param[VS::ENV_FX_PARAM_HDR_EXPOSURE] = 2.0;
	env->fx_param[VS::ENV_FX_PARAM_HDR_GLOW_TRESHOLD] = 0.5;
	env->fx_param[VS::ENV_FX_PARAM_HDR_GLOW_SCALE] = 0.25;
	// Alpha 0 together with bloom 0 silences the other two sources of glow, which leaves the HDR
	// part alone.
	fill_scene(flat(0.5f, 0.5f, 0.5f, 0));

	// Without a viewport record the HDR part is left out: nothing glows.
	r->current_vd = nullptr;
	r->_process_glow_bloom();
	EXPECT_NEAR(read(r->framebuffer.blur[0].fbo, 1, 1)[0], 0.0f, 1e-6);

	// Exposure 2 over luminance 1 makes 1.0, 0.5 above the threshold: 1.0 x
	// 0.5 x 0.25.
	make_vd(1.0f);
	r->_process_glow_bloom();
	// The scene is flat and unblurred, so one pixel stands for the whole buffer.
	std::vector<float> px = read(r->framebuffer.blur[0].fbo, 1, 1);
	EXPECT_NEAR(px[0], 0.125f, 1e-3);
	EXPECT_NEAR(px[2], 0.125f, 1e-3);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------
// Automatic exposure
// ---------------------------------------------------------------------------

class PostHdrTest : public PostEffectsTest {
protected:
	// Equal to the first luminance level, so that level maps pixel for pixel to the scene and each
	// later texel averages a whole 3 x 3 block.
	int window() const override { return 9; }
};

TEST_F(PostHdrTest, TheStoreEasesTheAdaptedLuminanceTowardsTheMeanWithinLimits) {
	struct Row {
		const char *name;
		float before, scene, delta, speed, min, max;
		float expected;
	};
	// The result is before + (scene - before) x delta x speed, then clamped. Half way: 0.2 + 0.8 x
	// 0.5 = 0.6. A factor of 2 is not held at the target: 0.2 + 0.8 x 2 = 1.8. With delta 0 the
	// old 0.7 stays. The scene is grey, so its luminance equals its channel value.
	const Row rows[] = {
		{ "half way", 0.2f, 1.0f, 0.5f, 1, 0, 10, 0.6f },
		{ "past the measured value", 0.2f, 1.0f, 1.0f, 2, 0, 10, 1.8f },
		{ "capped", 0.2f, 1.0f, 0.5f, 1, 0, 0.5f, 0.5f },
		{ "pinned", 0.2f, 1.0f, 0.5f, 1, 0.3f, 0.3f, 0.3f },
		{ "raised to the minimum", 0.8f, 0.2f, 0.5f, 1, 0.5f, 10, 0.5f },
		{ "no time passed", 0.7f, 0.1f, 0, 1, 0, 10, 0.7f },
	};
	// One record serves all rows, so each row also runs on the buffers the row before it swapped.
	RasterizerGLES2::ViewportData *vd = make_vd(0);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		make_hdr_env(row.speed, row.min, row.max);
		r->time_delta = row.delta;
		// Uses the record's present texture name, since the previous row's store exchanged it.
		set_lum(vd->lum_color, row.before);
		fill_scene(flat(row.scene, row.scene, row.scene, 1));
		// Cleared so that the check below shows this very call asking for another frame, which the
		// easing needs to go on.
		r->draw_next_frame = false;

		// Copied by value: the call overwrites this entry, and the old names are needed for
		// comparison. Index 2 is the one-texel level of 9, 3, 1.
		const RasterizerGLES2::FrameBuffer::Luminance last = r->framebuffer.luminance[2];
		const GLuint vd_fbo = vd->lum_fbo, vd_color = vd->lum_color;
		const int commands = r->_rinfo.ci_draw_commands;
		r->_process_hdr();
		// One measuring draw and one per further level (9, 3, 1).
		EXPECT_EQ(r->_rinfo.ci_draw_commands - commands, 3);
		EXPECT_TRUE(r->draw_next_frame);
		// The store trades names with the chain's last level.
		EXPECT_EQ(vd->lum_fbo, last.fbo);
		EXPECT_EQ(vd->lum_color, last.color);
		EXPECT_EQ(r->framebuffer.luminance[2].fbo, vd_fbo);
		EXPECT_EQ(r->framebuffer.luminance[2].color, vd_color);
		EXPECT_NEAR(stored_lum(), row.expected, 1e-3);
	}
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(PostHdrTest, TheMeasureIsTheMeanLuminanceOfTheWholeViewport) {
	make_hdr_env(1, 0, 10);
	// Speed 1 x delta 1 from a stored 0 takes the whole step, so what is stored is the measured
	// mean itself; the limits 0 and 10 do not touch it.
	r->time_delta = 1.0;
	make_vd(0);
	// Three columns of pure red, green and blue, the rest black: the
	// luminance weights 0.3, 0.58 and 0.12 over 27 of 81 pixels.
	std::vector<float> scene = flat(0, 0, 0, 1);
	// The column number doubles as the channel number: x 0 sets red, x 1 green, x 2 blue, each to
	// 2.
	for (int y = 0; y < 9; y++)
		for (int x = 0; x < 3; x++)
			scene[(y * 9 + x) * 4 + x] = 2.0f;
	fill_scene(scene);
	r->_process_hdr();
	// Each colour fills 9 of the 81 pixels and the weights add up to 1, so the mean is 2 x 9 / 81,
	// about 0.222. A level that skipped or repeated pixels would shift it.
	EXPECT_NEAR(stored_lum(), 2.0f * (0.3f + 0.58f + 0.12f) * 9 / 81, 1e-4);
}

class PostHdrShortChainTest : public PostEffectsTest {
protected:
	// 8 / 3 is 2 and 2 / 3 is 0, so the chain is 8, 2 and has no one-texel level.
	int luminance_size() const override { return 8; }
};

TEST_F(PostHdrShortChainTest, AChainEndingAboveOneTexelNeverStores) {
	make_hdr_env(1, 0, 10);
	r->time_delta = 1.0;
	RasterizerGLES2::ViewportData *vd = make_vd(0.25f);
	const GLuint vd_fbo = vd->lum_fbo;
	fill_scene(flat(1, 1, 1, 1));
	// Makes sure the chain really is the short one; with a one-texel level the checks below would
	// mean nothing.
	ASSERT_EQ(r->framebuffer.luminance.size(), 2);
	r->_process_hdr();
	// An unchanged name shows that no swap took place, and the value below that nothing was drawn
	// into the old texel either.
	EXPECT_EQ(vd->lum_fbo, vd_fbo);
	EXPECT_NEAR(stored_lum(), 0.25f, 1e-6);
}

TEST_F(PostHdrShortChainTest, WithoutAViewportRecordNothingIsDrawn) {
	make_hdr_env(1, 0, 10);
	r->current_vd = nullptr;
	// No record means no place to store a result, so the measuring draws are expected to be left
	// out as well.
	const int commands = r->_rinfo.ci_draw_commands;
	r->_process_hdr();
	EXPECT_EQ(r->_rinfo.ci_draw_commands, commands);
}

class PostHdr8BitTest : public PostHdrTest {
protected:
	// Window and chain stay at 9, so the chain still ends in one texel and only the encoding
	// differs.
	bool fp16() const override { return false; }
};

TEST_F(PostHdr8BitTest, EightBitLimitsAreStoredAtAQuarter) {
	// Equal limits fix the luminance at 0.5 although the scene is black. A quarter of that, 0.125,
	// is what the texel holds, to within one 8-bit step.
	make_hdr_env(1, 0.5f, 0.5f);
	r->time_delta = 1.0;
	make_vd(0);
	fill_scene(flat(0, 0, 0, 1));
	r->_process_hdr();
	EXPECT_NEAR(stored_lum(), 0.125f, 1.0f / 255);
}

// ---------------------------------------------------------------------------
// Backgrounds
// ---------------------------------------------------------------------------

// An RGBA8 colour buffer with depth of its own to draw backgrounds into.
class PostBackgroundTest : public PostEffectsTest {
protected:
	// fbo is 0 while no target exists, and release_target() relies on that.
	GLuint fbo = 0, color = 0, depth = 0;

	// Leaves the new target bound, as _draw_tex_bg() is given none and draws into the current one.
	// Calling it again replaces the old target.
	void make_target(int p_w, int p_h) {
		release_target();
		glGenFramebuffers(1, &fbo);
		glBindFramebuffer(GL_FRAMEBUFFER, fbo);
		glGenTextures(1, &color);
		glBindTexture(GL_TEXTURE_2D, color);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p_w, p_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
		glGenRenderbuffers(1, &depth);
		glBindRenderbuffer(GL_RENDERBUFFER, depth);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, p_w, p_h);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
		ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
		glViewport(0, 0, p_w, p_h);
		// Alpha 1 marks untouched pixels: a background drawn with glow 0 writes alpha 0 over it.
		glClearColor(0, 0, 0, 1);
		// The far depth stands for pixels with no geometry, which are the ones a background may
		// fill.
		glClearDepth(1.0);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		r->viewport = VS::ViewportRect{ 0, 0, p_w, p_h };
	}
	void release_target() {
		if (fbo) {
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
			glDeleteFramebuffers(1, &fbo);
			glDeleteTextures(1, &color);
			glDeleteRenderbuffers(1, &depth);
			// Zeroed names turn a second release into a no-op, so TearDown() can call it whether
			// or not a target was made.
			fbo = color = depth = 0;
		}
	}
	void TearDown() override {
		release_target();
		PostEffectsTest::TearDown();
	}
	/// RGBA8 pixels of the target, rows bottom first.
	std::vector<unsigned char> read_target(int p_w, int p_h) {
		std::vector<unsigned char> out(p_w * p_h * 4);
		// The target stays bound afterwards, unlike with read(); the depth read in the opaque-pass
		// test depends on it.
		glBindFramebuffer(GL_FRAMEBUFFER, fbo);
		glReadPixels(0, 0, p_w, p_h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
		return out;
	}
	/// A 4 x 4 texture whose texel (x, y), rows top first, reads
	/// (10 + 60x, 10 + 60y, 200, 255).
	RID make_grid_texture(uint32_t p_flags) {
		DVector<uint8_t> data;
		data.resize(4 * 4 * 4);
		{
			// The write access ends with this block, before the data is handed to the image.
			DVector<uint8_t>::Write w = data.write();
			for (int y = 0; y < 4; y++)
				for (int x = 0; x < 4; x++) {
					uint8_t *t = &w[(y * 4 + x) * 4];
					// Gives 10, 70, 130, 190, all within a byte, so red names the column and green
					// the row. Blue is constant, so brightness can be checked at any pixel.
					t[0] = uint8_t(10 + 60 * x);
					t[1] = uint8_t(10 + 60 * y);
					t[2] = 200;
					t[3] = 255;
				}
		}
		Image image;
		image.create(4, 4, 0, Image::FORMAT_RGBA, data);
		RID tex = keep(r->texture_create());
		r->texture_allocate(tex, 4, 4, Image::FORMAT_RGBA, p_flags);
		// A 2D texture has no sides to choose from; the argument is filled in because the call
		// takes one.
		r->texture_set_data(tex, image, VS::CUBEMAP_LEFT);
		return tex;
	}
};

TEST_F(PostBackgroundTest, ATextureBackgroundCoversTheViewportCroppedAndScaled) {
	// columns needs w entries and rows needs h, as the loops below index them by pixel.
	struct Row {
		const char *name;
		int w, h;
		float scale;
		uint32_t flags;
		// Texel column per pixel column, texel row per pixel row (bottom first).
		std::vector<int> columns, rows;
	};
	// The texture keeps its shape and is cropped: at 8 x 4 its full width shows but only half its
	// height, texel rows 1 and 2. At scale 2 pixel x samples texel 2x + 1, so 1, 3, 5, 7, which
	// repeat wraps to 1, 3, 1, 3. Texel rows count from the top and pixel rows from the bottom,
	// hence the reversed lists.
	const Row rows[] = {
		{ "square", 4, 4, 1, 0, { 0, 1, 2, 3 }, { 3, 2, 1, 0 } },
		{ "wide: middle band", 8, 4, 1, 0, { 0, 0, 1, 1, 2, 2, 3, 3 }, { 2, 2, 1, 1 } },
		{ "tall: middle band", 4, 8, 1, 0, { 1, 1, 2, 2 }, { 3, 3, 2, 2, 1, 1, 0, 0 } },
		{ "scale 2 about the corner", 4, 4, 2, VS::TEXTURE_FLAG_REPEAT, { 1, 3, 1, 3 }, { 3, 1, 3, 1 } },
	};
	RasterizerGLES2::Environment *env = make_env();
	env->bg_mode = VS::ENV_BG_TEXTURE;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// The flags are given when the texture is allocated, so each row gets a texture of its
		// own.
		env->bg_param[VS::ENV_BG_PARAM_TEXTURE] = make_grid_texture(row.flags);
		env->bg_param[VS::ENV_BG_PARAM_SCALE] = row.scale;
		make_target(row.w, row.h);
		r->_draw_tex_bg();
		std::vector<unsigned char> px = read_target(row.w, row.h);
		for (int y = 0; y < row.h; y++)
			for (int x = 0; x < row.w; x++) {
				const unsigned char *p = &px[(y * row.w + x) * 4];
				EXPECT_EQ(p[0], 10 + 60 * row.columns[x]) << x << "," << y;
				EXPECT_EQ(p[1], 10 + 60 * row.rows[y]) << x << "," << y;
				EXPECT_EQ(p[2], 200);
				// The glow amount 0 goes to alpha.
				EXPECT_EQ(p[3], 0);
			}
	}
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(PostBackgroundTest, EnergyGlowAndTheEightBitHdrQuarter) {
	struct Row {
		bool hdr, fp16;
		float energy, glow;
		int blue, alpha;
	};
	// Blue is 200 x energy, so 0.5 gives 100, and alpha is glow x 255, so 0.4 gives 102. Only HDR
	// together with 8-bit buffers divides the colour by 4, 200 to 50; either one alone leaves it.
	const Row rows[] = {
		{ false, true, 1.0f, 0, 200, 0 },
		{ false, true, 0.5f, 0.4f, 100, 102 },
		{ true, true, 1.0f, 1, 200, 255 },
		{ true, false, 1.0f, 0, 50, 0 },
		{ false, false, 1.0f, 0, 200, 0 },
	};
	RasterizerGLES2::Environment *env = make_env();
	env->bg_mode = VS::ENV_BG_TEXTURE;
	env->bg_param[VS::ENV_BG_PARAM_TEXTURE] = make_grid_texture(0);
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.hdr << row.fp16 << " " << row.energy);
		env->fx_enabled[VS::ENV_FX_HDR] = row.hdr;
		env->bg_param[VS::ENV_BG_PARAM_ENERGY] = row.energy;
		env->bg_param[VS::ENV_BG_PARAM_GLOW] = row.glow;
		// Only switches the renderer's choice of path. The target is RGBA8 in every row, so the
		// quarter comes from the drawing and not from the buffer.
		r->use_fp16_fb = row.fp16;
		make_target(4, 4);
		r->_draw_tex_bg();
		std::vector<unsigned char> px = read_target(4, 4);
		EXPECT_EQ(px[2], row.blue);
		EXPECT_EQ(px[3], row.alpha);
	}
}

TEST_F(PostBackgroundTest, TheBackgroundFillsOnlyWhatTheOpaquePassLeftAndWritesFarDepth) {
	RasterizerGLES2::Environment *env = make_env();
	env->bg_mode = VS::ENV_BG_TEXTURE;
	env->bg_param[VS::ENV_BG_PARAM_TEXTURE] = make_grid_texture(0);
	make_target(4, 4);
	// The left half holds geometry at depth 0.5.
	glEnable(GL_SCISSOR_TEST);
	// The scissor box limits glClear too, so only x 0 and 1 receive the green colour and depth
	// 0.5.
	glScissor(0, 0, 2, 4);
	glClearDepth(0.5);
	glClearColor(0, 1, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	// Off again before drawing, or the box itself could keep the background out of the right half.
	glDisable(GL_SCISSOR_TEST);
	glClearDepth(1.0);
	r->_draw_tex_bg();
	std::vector<unsigned char> px = read_target(4, 4);
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 4; x++) {
			const unsigned char *p = &px[(y * 4 + x) * 4];
			// Blue tells the two apart: the green geometry has 0, the texture 200 in every texel.
			EXPECT_EQ(p[2], x < 2 ? 0 : 200) << x << "," << y;
		}
	float d = 0;
	// Pixel (3, 0) lies in the right half, where the background was drawn.
	glReadPixels(3, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
	EXPECT_EQ(d, 1.0f);
	// The GL state left behind counts as well: passes after the background find depth testing on
	// and blending off.
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(PostBackgroundTest, AMissingTextureDrawsNothing) {
	RasterizerGLES2::Environment *env = make_env();
	for (VS::EnvironmentBG mode : { VS::ENV_BG_TEXTURE, VS::ENV_BG_CUBEMAP }) {
		env->bg_mode = mode;
		// Both parameters are emptied, so whichever one the mode reads holds no texture.
		env->bg_param[VS::ENV_BG_PARAM_TEXTURE] = RID();
		env->bg_param[VS::ENV_BG_PARAM_CUBEMAP] = RID();
		make_target(4, 4);
		const int commands = r->_rinfo.ci_draw_commands;
		r->_draw_tex_bg();
		EXPECT_EQ(r->_rinfo.ci_draw_commands, commands);
		// Black with alpha 255 is what make_target() cleared to, so the target was not touched.
		std::vector<unsigned char> px = read_target(4, 4);
		EXPECT_EQ(px[0], 0);
		EXPECT_EQ(px[3], 255);
	}
}

TEST_F(PostBackgroundTest, ACubeMapBackgroundTurnsWithTheCameraButDoesNotMove) {
	// Each face one colour: side s reads (40s + 10, 0, 0).
	RID cube = keep(r->texture_create());
	// With one texel per face, any direction within a face reads the same colour.
	r->texture_allocate(cube, 1, 1, Image::FORMAT_RGBA, VS::TEXTURE_FLAG_CUBEMAP);
	for (int side = 0; side < 6; side++) {
		DVector<uint8_t> data;
		data.resize(4);
		{
			DVector<uint8_t>::Write w = data.write();
			w[0] = uint8_t(10 + 40 * side);
			w[1] = 0;
			w[2] = 0;
			w[3] = 255;
		}
		Image image;
		image.create(1, 1, 0, Image::FORMAT_RGBA, data);
		r->texture_set_data(cube, image, VS::CubeMapSide(side));
	}
	RasterizerGLES2::Environment *env = make_env();
	env->bg_mode = VS::ENV_BG_CUBEMAP;
	env->bg_param[VS::ENV_BG_PARAM_CUBEMAP] = cube;
	// 90 degrees at aspect 1 spans exactly one cube face, so along an axis all 16 pixel centres
	// fall on the same face.
	r->camera_projection.set_perspective(90, 1, 1, 100);

	struct Row {
		const char *name;
		Vector3 axis;
		float degrees;
		Vector3 position;
		Vector3 looks; // the camera's -z after the turn
		VS::CubeMapSide side;
	};
	// A positive angle about y turns -z towards +x here, and one about x turns it towards -y. The
	// moved rows must read the same face as they would from the origin, since only the rotation
	// may count.
	const Row rows[] = {
		// Looking down -z reads the +z face: the map is mirrored in z.
		{ "ahead", Vector3(0, 1, 0), 0, Vector3(), Vector3(0, 0, -1), VS::CUBEMAP_BACK },
		{ "ahead, moved", Vector3(0, 1, 0), 0, Vector3(50, -20, 7), Vector3(0, 0, -1), VS::CUBEMAP_BACK },
		{ "looking along +x", Vector3(0, 1, 0), 90, Vector3(), Vector3(1, 0, 0), VS::CUBEMAP_RIGHT },
		{ "looking along -x", Vector3(0, 1, 0), -90, Vector3(), Vector3(-1, 0, 0), VS::CUBEMAP_LEFT },
		{ "turned round", Vector3(0, 1, 0), 180, Vector3(), Vector3(0, 0, 1), VS::CUBEMAP_FRONT },
		{ "looking down", Vector3(1, 0, 0), 90, Vector3(), Vector3(0, -1, 0), VS::CUBEMAP_BOTTOM },
		{ "looking up", Vector3(1, 0, 0), -90, Vector3(0, 3, 0), Vector3(0, 1, 0), VS::CUBEMAP_TOP },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		r->camera_transform = Transform(Matrix3(row.axis, Math::deg2rad(row.degrees)), row.position);
		// Checks the turn by itself first, so a wrong face below points to the background's
		// directions and not to the matrix.
		const Vector3 forward = r->camera_transform.basis.xform(Vector3(0, 0, -1));
		ASSERT_LT((forward - row.looks).length(), 1e-5f);
		make_target(4, 4);
		r->_draw_tex_bg();
		std::vector<unsigned char> px = read_target(4, 4);
		for (int i = 0; i < 16; i++)
			EXPECT_EQ(px[i * 4], 10 + 40 * int(row.side)) << i;
	}
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------
// Screen copies
// ---------------------------------------------------------------------------

TEST_F(PostEffectsTest, TheScreenQuadSamplesOnlyTheUsedPartOfTheSceneBuffer) {
	// A scene buffer of 8 x 8 with a viewport of 4 x 2: each texel (x, y)
	// reads (x / 8, y / 8); the copy fills the copy buffer's corner the
	// viewport occupies.
	std::vector<float> scene;
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < 8; x++)
			scene.insert(scene.end(), { x / 8.0f, y / 8.0f, 0.5f, 1 });
	fill_scene(scene);
	// Has to follow fill_scene(), which sets the viewport to the full 8 x 8.
	r->viewport = VS::ViewportRect{ 0, 0, 4, 2 };
	glBindFramebuffer(GL_FRAMEBUFFER, r->framebuffer.sample_fbo);
	// White marks what the copy leaves alone; a scene texel reads at most 7/8 in red and green.
	glClearColor(1, 1, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	glClearColor(0, 0, 0, 1);
	// The step starts with the scene buffer bound and must bind it again when done, as checked
	// below.
	glBindFramebuffer(GL_FRAMEBUFFER, r->framebuffer.fbo);
	glViewport(0, 0, 4, 2);
	r->texscreen_copied = true;
	const int commands = r->_rinfo.ci_draw_commands;
	r->_copy_to_texscreen();
	EXPECT_EQ(r->_rinfo.ci_draw_commands - commands, 1);
	GLint bound = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
	EXPECT_EQ(GLuint(bound), r->framebuffer.fbo);

	// The copy keeps texels in place: pixel (3, 1) must read (3/8, 1/8). Squeezing the whole
	// buffer into the corner would put a texel near x 7 there. Eighths are exact in half floats,
	// so equality can be asked for.
	std::vector<float> px = read(r->framebuffer.sample_fbo, 8, 8);
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < 8; x++) {
			const float *p = &px[(y * 8 + x) * 4];
			const bool inside = x < 4 && y < 2;
			EXPECT_EQ(p[0], inside ? x / 8.0f : 1.0f) << x << "," << y;
			EXPECT_EQ(p[1], inside ? y / 8.0f : 1.0f) << x << "," << y;
		}
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(PostEffectsTest, TheScreenCopyLeavesBlendingOffWithTheTargetsBlendFunction) {
	struct Row {
		bool render_target, transparent;
		GLint src_alpha, dst_alpha;
	};
	// Source factor GL_ONE needs both a render target and transparency. Half coverage over half
	// then gives 0.5 + 0.5 x 0.5 = 0.75 in alpha, while GL_SRC_ALPHA would give 0.25 + 0.25 = 0.5.
	const Row rows[] = {
		{ false, false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA },
		{ false, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA },
		{ true, false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA },
		// A target that keeps alpha accumulates coverage in it.
		{ true, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA },
	};
	RasterizerGLES2::RenderTarget target;
	fill_scene(flat(0, 0, 0, 1));
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.render_target << row.transparent);
		r->current_rt = row.render_target ? &target : nullptr;
		r->current_rt_transparent = row.transparent;
		// All four are switched on first, so finding them off afterwards is the copy's doing and
		// not left over from fill_scene().
		glEnable(GL_BLEND);
		glEnable(GL_DEPTH_TEST);
		glEnable(GL_CULL_FACE);
		glEnable(GL_SCISSOR_TEST);
		r->_copy_to_texscreen();
		GLint src_rgb = 0, src_alpha = 0, dst_alpha = 0;
		glGetIntegerv(GL_BLEND_SRC_RGB, &src_rgb);
		glGetIntegerv(GL_BLEND_SRC_ALPHA, &src_alpha);
		glGetIntegerv(GL_BLEND_DST_ALPHA, &dst_alpha);
		EXPECT_EQ(src_rgb, GL_SRC_ALPHA);
		EXPECT_EQ(src_alpha, row.src_alpha);
		EXPECT_EQ(dst_alpha, row.dst_alpha);
		for (GLenum cap : { GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST })
			EXPECT_FALSE(glIsEnabled(cap)) << cap;
	}
	// The target is a local of this test, so the renderer must not keep its address past the end.
	r->current_rt = nullptr;
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

} // namespace
