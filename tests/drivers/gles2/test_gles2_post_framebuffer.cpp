/*************************************************************************/
/*  test_gles2_post_framebuffer.cpp                                      */
/*************************************************************************/
// The off-screen buffer chain: sizes and formats as GL reports them, what a
// window resize or a setting change remakes, a refused buffer and a lost
// context.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "core/os/os.h"
#include "support/test_env.h"

#include <vector>

using namespace varlo_test;

namespace {

// Level-0 parameter p_name of a 2D texture.
GLint post_fb_tex_param(GLuint p_tex, GLenum p_name) {
	// Stays -1 if GL refuses the query, a value no test here expects.
	GLint value = -1;
	glBindTexture(GL_TEXTURE_2D, p_tex);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, p_name, &value);
	glBindTexture(GL_TEXTURE_2D, 0);
	return value;
}

GLint post_fb_filter(GLuint p_tex) {
	GLint value = -1;
	glBindTexture(GL_TEXTURE_2D, p_tex);
	// Reads the minifying filter only; the magnifying one is not looked at.
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
	glBindTexture(GL_TEXTURE_2D, 0);
	return value;
}

GLenum post_fb_status(GLuint p_fbo) {
	glBindFramebuffer(GL_FRAMEBUFFER, p_fbo);
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	// Back to 0, so checking a buffer never leaves it bound for the code under test.
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	return status;
}

class PostFramebufferTest : public RasterizerGLES2RecordTest {
protected:
	// Changes only what the OS reports. The buffers follow at the next _update_framebuffer().
	void set_window(int p_width, int p_height) {
		OS::get_singleton()->set_video_mode(OS::VideoMode(p_width, p_height));
	}
	// Level sizes in chain order, largest first; an empty chain gives an empty vector.
	std::vector<int> luminance_sizes() const {
		std::vector<int> sizes;
		for (int i = 0; i < r->framebuffer.luminance.size(); i++)
			sizes.push_back(r->framebuffer.luminance[i].size);
		return sizes;
	}
	void TearDown() override {
		RasterizerGLES2RecordTest::TearDown();
		// The OS singleton outlives the fixture, and 640 x 480 is the size tests start from; the
		// last test in this group relies on that width.
		set_window(640, 480);
	}
};

class PostFramebuffer8BitTest : public PostFramebufferTest {
protected:
	// The 8-bit test inspects the buffers without an update of its own, so the format has to be
	// chosen before the fixture's renderer makes them.
	void configure(Globals *p_globals) override { p_globals->set("rasterizer/fp16_framebuffer", false); }
};

TEST_F(PostFramebufferTest, BuffersFollowTheShrunkWindowSize) {
	struct Row {
		int window_w, window_h, shrink;
		int width, height, scale;
	};
	// Sizes are divided in whole numbers: 1023 / 2 = 511 and 200 / 3 = 66. A shrink of 241 would
	// leave 240 / 241 = 0 rows, so 1 is used instead, and fb.scale reports the value in use, not
	// the setting.
	const Row rows[] = {
		{ 1024, 768, 2, 512, 384, 2 },
		{ 1023, 767, 2, 511, 383, 2 },
		{ 640, 480, 1, 640, 480, 1 },
		{ 300, 200, 3, 100, 66, 3 },
		// No shrink below 1: the window size as it is.
		{ 320, 240, 0, 320, 240, 1 },
		{ 320, 240, -2, 320, 240, 1 },
		// Nor one that leaves no pixel (reported).
		{ 320, 240, 241, 320, 240, 1 },
		{ 320, 240, 2147483647, 320, 240, 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.window_w << "x" << row.window_h << " / " << row.shrink);
		set_window(row.window_w, row.window_h);
		globals->set("rasterizer/framebuffer_shrink", row.shrink);
		r->_update_framebuffer();
		// A reference into the renderer, so it shows the state after the update above.
		const RasterizerGLES2::FrameBuffer &fb = r->framebuffer;
		ASSERT_TRUE(fb.active);
		EXPECT_EQ(fb.width, row.width);
		EXPECT_EQ(fb.height, row.height);
		EXPECT_EQ(fb.scale, row.scale);
		// The copy buffer has to match the scene buffer in size, as screen copies keep each texel
		// at its place.
		for (GLuint tex : { fb.color, fb.sample_color }) {
			EXPECT_EQ(post_fb_tex_param(tex, GL_TEXTURE_WIDTH), row.width);
			EXPECT_EQ(post_fb_tex_param(tex, GL_TEXTURE_HEIGHT), row.height);
		}
		GLint rb_w = 0, rb_h = 0;
		// Depth is a renderbuffer and not a texture, so its size needs its own query.
		glBindRenderbuffer(GL_RENDERBUFFER, fb.depth);
		glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &rb_w);
		glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &rb_h);
		glBindRenderbuffer(GL_RENDERBUFFER, 0);
		EXPECT_EQ(rb_w, row.width);
		EXPECT_EQ(rb_h, row.height);
		EXPECT_EQ(post_fb_status(fb.fbo), GLenum(GL_FRAMEBUFFER_COMPLETE));
		EXPECT_EQ(post_fb_status(fb.sample_fbo), GLenum(GL_FRAMEBUFFER_COMPLETE));
	}
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(PostFramebufferTest, HalfFloatBuffersKeepValuesAboveOne) {
	// No update is called here: these are the buffers made at set-up with the default settings.
	const RasterizerGLES2::FrameBuffer &fb = r->framebuffer;
	ASSERT_TRUE(fb.active);
	// Colour buffers: 16-bit float RGBA; the scene buffer has 24-bit depth.
	for (GLuint tex : { fb.color, fb.sample_color, fb.blur[0].color, fb.blur[1].color, fb.blur[2].color }) {
		EXPECT_EQ(post_fb_tex_param(tex, GL_TEXTURE_RED_TYPE), GL_FLOAT);
		EXPECT_EQ(post_fb_tex_param(tex, GL_TEXTURE_RED_SIZE), 16);
		EXPECT_EQ(post_fb_tex_param(tex, GL_TEXTURE_ALPHA_SIZE), 16);
	}
	GLint depth_bits = 0;
	glBindRenderbuffer(GL_RENDERBUFFER, fb.depth);
	glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_DEPTH_SIZE, &depth_bits);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	EXPECT_EQ(depth_bits, 24);
	// Luminance: two 32-bit float channels, as the viewport's own texel.
	ASSERT_EQ(fb.luminance.size(), 5);
	// The exposure step swaps the last level with the viewport's own texel, so the two must have
	// the same format or the swap would change what later frames store.
	for (int i = 0; i < fb.luminance.size(); i++) {
		EXPECT_EQ(post_fb_tex_param(fb.luminance[i].color, GL_TEXTURE_RED_TYPE), GL_FLOAT);
		EXPECT_EQ(post_fb_tex_param(fb.luminance[i].color, GL_TEXTURE_RED_SIZE), 32);
		EXPECT_EQ(post_fb_tex_param(fb.luminance[i].color, GL_TEXTURE_GREEN_SIZE), 32);
		EXPECT_EQ(post_fb_tex_param(fb.luminance[i].color, GL_TEXTURE_BLUE_SIZE), 0);
		EXPECT_EQ(post_fb_filter(fb.luminance[i].color), GL_NEAREST);
	}
	EXPECT_EQ(post_fb_filter(fb.color), GL_NEAREST);
	EXPECT_EQ(post_fb_filter(fb.sample_color), GL_NEAREST);
	// The blur buffers are filtered linearly, while the scene and copy buffers return single
	// texels.
	EXPECT_EQ(post_fb_filter(fb.blur[0].color), GL_LINEAR);

	// A value above 1 drawn into the scene buffer reads back unclamped.
	glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
	// 2.5 and 0.25 are exact in half floats, so the read-back can be compared for equality. A
	// normalised format would have stopped at 1.
	glClearColor(2.5f, 0.25f, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	float px[4] = {};
	glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, px);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	// The clear colour is shared context state, so it is put back.
	glClearColor(0, 0, 0, 1);
	EXPECT_EQ(px[0], 2.5f);
	EXPECT_EQ(px[1], 0.25f);
}

TEST_F(PostFramebuffer8BitTest, WithoutHalfFloatEveryBufferIsEightBitRGBA) {
	const RasterizerGLES2::FrameBuffer &fb = r->framebuffer;
	ASSERT_TRUE(fb.active);
	// The luminance levels join the list as well: in this mode they are RGBA8 too and hold a
	// luminance as digits spread over the four channels.
	std::vector<GLuint> textures = { fb.color, fb.sample_color, fb.blur[0].color, fb.blur[1].color, fb.blur[2].color };
	for (int i = 0; i < fb.luminance.size(); i++)
		textures.push_back(fb.luminance[i].color);
	for (GLuint tex : textures) {
		EXPECT_EQ(post_fb_tex_param(tex, GL_TEXTURE_RED_TYPE), GL_UNSIGNED_NORMALIZED);
		EXPECT_EQ(post_fb_tex_param(tex, GL_TEXTURE_RED_SIZE), 8);
		EXPECT_EQ(post_fb_tex_param(tex, GL_TEXTURE_ALPHA_SIZE), 8);
	}
}

TEST_F(PostFramebufferTest, TheLuminanceChainShrinksByThirdsDownToOnePixel) {
	struct Row {
		int setting;
		std::vector<int> sizes;
	};
	// Each side is the one before divided by 3 in whole numbers, ending before 0: 256, 85, 28, 9,
	// 3, 1, but 8 stops at 2 because 2 / 3 is 0. A setting of 0 or less gives no levels at all.
	const Row rows[] = {
		{ 81, { 81, 27, 9, 3, 1 } },
		{ 256, { 256, 85, 28, 9, 3, 1 } },
		{ 8, { 8, 2 } },
		{ 2, { 2 } },
		{ 0, {} },
		{ -5, {} },
	};
	// Grows by one per row, so each update sees a size it has not met before.
	int window = 100;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.setting);
		globals->set("rasterizer/luminance_buffer_size", row.setting);
		// Only a new size rebuilds the chain.
		set_window(window, window);
		window++;
		r->_update_framebuffer();
		EXPECT_EQ(luminance_sizes(), row.sizes);
		// Does not run for an empty chain; the size comparison above covers that case.
		for (int i = 0; i < r->framebuffer.luminance.size(); i++) {
			const RasterizerGLES2::FrameBuffer::Luminance &level = r->framebuffer.luminance[i];
			EXPECT_EQ(post_fb_tex_param(level.color, GL_TEXTURE_WIDTH), level.size);
			EXPECT_EQ(post_fb_tex_param(level.color, GL_TEXTURE_HEIGHT), level.size);
			EXPECT_EQ(post_fb_status(level.fbo), GLenum(GL_FRAMEBUFFER_COMPLETE));
		}
	}
}

// A blur or luminance side above 4096 is reported and the default used; at
// 2^31 GL itself gave way.
TEST_F(PostFramebufferTest, SquareBuffersAbove4096TakeTheirDefaults) {
	struct Row {
		int blur, luminance;
		int blur_size, luminance_size;
		std::vector<std::string> reports;
	};
	// 4096 itself is still accepted and 4097 is not. The two settings are judged apart, so one can
	// fall back while the other is kept, and the blur report comes before the luminance one.
	const Row rows[] = {
		{ 4097, 4097, 256, 81, { "\"rasterizer/blur_buffer_size\" is above 4096: 256 is used.", "\"rasterizer/luminance_buffer_size\" is above 4096: 81 is used." } },
		{ 2147483647, 9, 256, 9, { "\"rasterizer/blur_buffer_size\" is above 4096: 256 is used." } },
		{ 64, 2147483647, 64, 81, { "\"rasterizer/luminance_buffer_size\" is above 4096: 81 is used." } },
		{ 1024, 4096, 1024, 4096, {} },
	};
	int window = 100;
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.blur << " " << row.luminance);
		globals->set("rasterizer/blur_buffer_size", row.blur);
		globals->set("rasterizer/luminance_buffer_size", row.luminance);
		set_window(window, window);
		window++;
		// Starts after the settings are written and ends with the row, so it holds the reports of
		// this one update.
		OutputCapture cap;
		r->_update_framebuffer();
		EXPECT_EQ(cap.errors(), row.reports);
		EXPECT_EQ(r->framebuffer.blur_size, row.blur_size);
		EXPECT_EQ(post_fb_tex_param(r->framebuffer.blur[0].color, GL_TEXTURE_WIDTH), row.blur_size);
		// Guards the index below, as a chain can be empty.
		ASSERT_GT(r->framebuffer.luminance.size(), 0);
		EXPECT_EQ(r->framebuffer.luminance[0].size, row.luminance_size);
	}
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(PostFramebufferTest, SettingsWaitForTheNextSizeChangeWhichReleasesTheOldBuffersOnce) {
	// A reference, so fb shows the new values after each update; the names needed for comparison
	// are therefore copied below.
	RasterizerGLES2::FrameBuffer &fb = r->framebuffer;
	ASSERT_EQ(fb.blur_size, 256);
	const GLuint old_fbo = fb.fbo, old_color = fb.color, old_sample = fb.sample_color;
	const GLuint old_blur = fb.blur[0].color, old_lum = fb.luminance[0].color;

	// The window is unchanged, so this update must ignore both settings and keep even the
	// framebuffer name.
	globals->set("rasterizer/blur_buffer_size", 128);
	globals->set("rasterizer/luminance_buffer_size", 27);
	r->_update_framebuffer();
	EXPECT_EQ(fb.blur_size, 256);
	EXPECT_EQ(post_fb_tex_param(fb.blur[0].color, GL_TEXTURE_WIDTH), 256);
	EXPECT_EQ(luminance_sizes(), (std::vector<int>{ 81, 27, 9, 3, 1 }));
	EXPECT_EQ(fb.fbo, old_fbo);

	// The new size triggers the rebuild, and only now are the two settings read.
	set_window(320, 200);
	r->_update_framebuffer();
	EXPECT_EQ(fb.blur_size, 128);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(post_fb_tex_param(fb.blur[i].color, GL_TEXTURE_WIDTH), 128);
		EXPECT_EQ(post_fb_status(fb.blur[i].fbo), GLenum(GL_FRAMEBUFFER_COMPLETE));
	}
	EXPECT_EQ(luminance_sizes(), (std::vector<int>{ 27, 9, 3, 1 }));
	// The old objects are gone.
	EXPECT_FALSE(glIsFramebuffer(old_fbo) && old_fbo != fb.fbo && old_fbo != fb.sample_fbo);
	for (GLuint tex : { old_color, old_sample, old_blur, old_lum }) {
		// GL may hand out a deleted name again, so an old name can be valid as one of the new
		// textures. Only a name that is still a texture and is not in use now counts as left over.
		bool reused = false;
		for (GLuint now : { fb.color, fb.sample_color, fb.blur[0].color, fb.blur[1].color, fb.blur[2].color })
			reused = reused || now == tex;
		for (int i = 0; i < fb.luminance.size(); i++)
			reused = reused || fb.luminance[i].color == tex;
		EXPECT_TRUE(reused || !glIsTexture(tex)) << tex;
	}
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(PostFramebufferTest, ARefusedSceneBufferLeavesNoBuffersAndIsTriedAgainNextFrame) {
	GLint max_size = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
	// Twice the largest texture side GL supports, so the scene texture cannot be created.
	set_window(max_size * 2, 4);
	{
		OutputCapture cap;
		r->_update_framebuffer();
		EXPECT_NE(cap.text().find("Could not create framebuffer!!"), std::string::npos) << cap.text();
	}
	// The refused allocation leaves GL errors of its own; they are taken off here so that the last
	// check sees only what comes later.
	drain_gl_errors();
	EXPECT_FALSE(r->framebuffer.active);
	// Names set to 0 keep later code from using or deleting objects that no longer exist.
	EXPECT_EQ(r->framebuffer.fbo, 0u);
	EXPECT_EQ(r->framebuffer.color, 0u);
	EXPECT_EQ(r->framebuffer.sample_fbo, 0u);
	EXPECT_EQ(r->framebuffer.sample_color, 0u);

	// After a failure an ordinary size must bring both framebuffers back, so the failed attempt
	// may not block later ones.
	set_window(64, 32);
	r->_update_framebuffer();
	EXPECT_TRUE(r->framebuffer.active);
	EXPECT_EQ(post_fb_status(r->framebuffer.fbo), GLenum(GL_FRAMEBUFFER_COMPLETE));
	EXPECT_EQ(post_fb_status(r->framebuffer.sample_fbo), GLenum(GL_FRAMEBUFFER_COMPLETE));
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(PostFramebufferTest, ALostContextGetsEveryBufferAgainIncludingTheBlurBuffers) {
	lose_and_reload();
	// The window has not changed since set-up, so the rebuild has to come from the lost context
	// and not from a new size.
	r->_update_framebuffer();
	const RasterizerGLES2::FrameBuffer &fb = r->framebuffer;
	EXPECT_TRUE(fb.active);
	EXPECT_EQ(post_fb_status(fb.fbo), GLenum(GL_FRAMEBUFFER_COMPLETE));
	for (int i = 0; i < 3; i++) {
		// Checked before the status, because name 0 would query the default framebuffer, which can
		// be complete on its own.
		EXPECT_NE(fb.blur[i].fbo, 0u);
		EXPECT_EQ(post_fb_status(fb.blur[i].fbo), GLenum(GL_FRAMEBUFFER_COMPLETE));
		EXPECT_EQ(post_fb_tex_param(fb.blur[i].color, GL_TEXTURE_WIDTH), 256);
	}
	EXPECT_EQ(luminance_sizes(), (std::vector<int>{ 81, 27, 9, 3, 1 }));
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(PostFramebufferTest, WithoutFramebuffersNothingIsMade) {
	set_window(200, 100);
	// Switched off after the window change, so there is a resize waiting that the update must
	// leave alone.
	r->set_use_framebuffers(false);
	const GLuint before = r->framebuffer.fbo;
	r->_update_framebuffer();
	EXPECT_EQ(r->framebuffer.fbo, before);
	// Still the width from set-up, not the 200 asked for above.
	EXPECT_EQ(r->framebuffer.width, 640);
}

} // namespace
