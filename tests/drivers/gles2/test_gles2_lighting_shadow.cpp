/*************************************************************************/
/*  test_gles2_lighting_shadow.cpp                                       */
/*************************************************************************/
// Shadow maps: the buffers in both storage modes, opening and closing a
// pass, where each pass of each light type lands in its buffer (read back
// texel by texel), the per-pass camera values written to the light
// instance, the failures that must not leave a pass open, and the ESM blur.

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "drivers/gles2/shaders/copy_shader_gles2.h"
#include "drivers/gles2/shaders/material_shader_gles2.h"
#include "rasterizer_gles2_test_util.h"
#include "support/test_env.h"

#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;
typedef VisualServer VS;
typedef RasterizerGLES2::ShadowBuffer ShadowBuffer;

// Index of the 64-texel map in the start-up ladder (1024 ... 16).
const int LIGHTING_SHADOW_MAP_64 = 4;

// Fixture for the shadow tests. The base class supplies the rasterizer r, which may be null when
// setup did not succeed, so both hooks below test it before use. Each test borrows the same
// 64-texel map through shadowed(), and loops hand it back with shadow_clear_near() before the next
// row's light claims it.
class GLES2LightingShadowTest : public varlo_test::RasterizerGLES2RecordTest {
protected:
	void SetUp() override {
		varlo_test::RasterizerGLES2RecordTest::SetUp();
		// The maps the first shadowed light asks for.
		if (r)
			r->_shadow_make_maps();
	}
	// Order matters: the open pass and the lent map are dropped first, because both refer to light
	// instances that free_made() may release. The base TearDown comes last, since the steps before
	// it still need r.
	void TearDown() override {
		if (r) {
			r->shadow = nullptr;
			r->shadow_clear_near();
			free_made(true);
		}
		varlo_test::RasterizerGLES2RecordTest::TearDown();
	}

	/// A light instance of p_type holding the 64-texel map.
	RasterizerGLES2::LightInstance *shadowed(VS::LightType p_type, RID *r_instance = nullptr) {
		// keep() registers both RIDs for release, so callers use the returned pointer without
		// freeing anything.
		RID light = keep(r->light_create(p_type));
		RID instance = keep(r->light_instance_create(light));
		RasterizerGLES2::LightInstance *li = r->light_instance_owner.get(instance);
		// The ladder halves at each step: 1024, 512, 256, 128, 64, so index 4 is the 64-texel map.
		ShadowBuffer &sb = r->near_shadow_buffers[LIGHTING_SHADOW_MAP_64];
		// The loan is recorded at both ends, owner in the buffer and near_shadow_buffer in the
		// light. A test that swaps in its own buffer has to undo the owner half as well.
		sb.owner = li;
		li->near_shadow_buffer = &sb;
		if (r_instance)
			*r_instance = instance;
		return li;
	}

	/// Fills a whole depth texture with p_value.
	static void fill_depth(GLuint p_tex, int p_size, float p_value) {
		// The upload reads p_size * p_size floats, so p_size must be the real side of the texture.
		// A smaller value would leave old depths in part of the map.
		std::vector<float> texels(p_size * p_size, p_value);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, p_tex);
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p_size, p_size, GL_DEPTH_COMPONENT, GL_FLOAT, texels.data());
	}

	/// Sets one texel of a depth texture.
	static void set_depth(GLuint p_tex, int p_x, int p_y, float p_value) {
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, p_tex);
		glTexSubImage2D(GL_TEXTURE_2D, 0, p_x, p_y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &p_value);
	}

	/// The texels of a depth texture, bottom row first.
	static std::vector<float> read_depth(GLuint p_tex, int p_size) {
		// Depths lie in 0..1, so a texel that the read-back did not fill stays at -1 and cannot
		// match an expected value.
		std::vector<float> texels(p_size * p_size, -1.0f);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, p_tex);
		// Rows arrive bottom first, so texel (x, y) is at index y * p_size + x. The tests below
		// index with that formula.
		glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, texels.data());
		return texels;
	}
};

TEST_F(GLES2LightingShadowTest, BuffersOfBothModesAreCompleteWithTheirOwnStorage) {
	struct Row {
		const char *name;
		bool use_depth;
		GLint texture_format;
		GLint filter;
		GLint texture_attachment;
		GLint rbo_width; // storage of the renderbuffer
	};
	// Width 0 is what a renderbuffer reports before it has been given storage: in depth mode the
	// texture itself is the depth attachment. In colour mode the texture holds packed depth as
	// colour, and the 32-wide renderbuffer has real storage.
	const Row rows[] = {
		{ "depth texture", true, GL_DEPTH_COMPONENT, GL_LINEAR, GL_DEPTH_ATTACHMENT, 0 },
		{ "packed colour", false, GL_RGBA, GL_NEAREST, GL_COLOR_ATTACHMENT0, 32 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		ShadowBuffer sb;
		ASSERT_TRUE(sb.init(32, row.use_depth));
		EXPECT_EQ(32, sb.size);
		EXPECT_EQ(0u, sb.rgba);
		EXPECT_EQ(nullptr, sb.owner);
		// Starting from -1 keeps a query that failed from passing as framebuffer 0, the window.
		GLint bound = -1;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
		EXPECT_EQ(0, bound);

		GLint format = 0, filter = 0, rbo_width = -1, attached = 0;
		glBindTexture(GL_TEXTURE_2D, sb.depth);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
		glBindRenderbuffer(GL_RENDERBUFFER, sb.rbo);
		glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &rbo_width);
		// The attachment and completeness queries act on the bound framebuffer, so the buffer's
		// own one is bound for them and released again before the checks.
		glBindFramebuffer(GL_FRAMEBUFFER, sb.fbo);
		glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, row.texture_attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
		EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		// Mesa may pick a sized depth format for the unsized request.
		if (row.use_depth)
			EXPECT_TRUE(format == GL_DEPTH_COMPONENT || format == GL_DEPTH_COMPONENT24 || format == GL_DEPTH_COMPONENT32 || format == GL_DEPTH_COMPONENT16) << format;
		else
			EXPECT_TRUE(format == GL_RGBA || format == GL_RGBA8) << format;
		EXPECT_EQ(row.filter, filter);
		EXPECT_EQ(row.rbo_width, rbo_width);
		// The attached object has to be the very texture later sampled as the map, otherwise
		// passes would draw into one image and lights would read another.
		EXPECT_EQ(GLint(sb.depth), attached);
		// This buffer is a local outside the driver's ladder, so its three GL objects are deleted
		// here, once per row.
		glDeleteFramebuffers(1, &sb.fbo);
		glDeleteRenderbuffers(1, &sb.rbo);
		glDeleteTextures(1, &sb.depth);
	}
	EXPECT_TRUE(r->_test_depth_shadow_buffer());
	EXPECT_EQ(GLenum(GL_NO_ERROR), drain_gl_errors());
}

TEST_F(GLES2LightingShadowTest, BeginOpensOnePassAndRefusesASecondOrAMissingInstance) {
	RID instance;
	RasterizerGLES2::LightInstance *li = shadowed(VS::LIGHT_SPOT, &instance);
	// Counts left over from earlier work. With zeros here, the checks after begin_shadow_map()
	// could not tell a reset from no action.
	r->light_instance_count = 3;
	r->opaque_render_list.element_count = 2;
	r->alpha_render_list.element_count = 1;
	// Culling starts in the opposite state, both in the driver's cached flag and in GL. If begin
	// changed just one of them, one of the two checks below would fail.
	r->cull_front = false;
	glCullFace(GL_BACK);

	OutputCapture capture;
	r->begin_shadow_map(instance, 0);
	EXPECT_EQ(0u, capture.errors().size());
	EXPECT_EQ(li, r->shadow);
	EXPECT_EQ(0, r->light_instance_count);
	EXPECT_EQ(0, r->opaque_render_list.element_count);
	EXPECT_EQ(0, r->alpha_render_list.element_count);
	EXPECT_TRUE(r->cull_front);
	GLint face = 0;
	glGetIntegerv(GL_CULL_FACE_MODE, &face);
	EXPECT_EQ(GL_FRONT, face);

	// The refusal comes before anything is stored: the open light stays, and shadow_pass is still
	// 0 rather than 1.
	r->begin_shadow_map(instance, 1);
	EXPECT_EQ(std::vector<std::string>{ "Condition ' shadow ' is true." }, capture.errors());
	EXPECT_EQ(li, r->shadow);
	EXPECT_EQ(0, r->shadow_pass);

	// A RID naming no instance: the lookup's report, then the pass's own.
	r->shadow = nullptr;
	r->begin_shadow_map(RID(), 2);
	const std::vector<std::string> errors = capture.errors();
	// The capture accumulates over the whole test: one message from the refused second pass above,
	// then two from this call.
	ASSERT_EQ(3u, errors.size());
	EXPECT_EQ("Condition ' !shadow ' is true.", errors.back());
	EXPECT_EQ(nullptr, r->shadow);
	// Unlike the refused second pass, this call has already stored its pass number when the lookup
	// fails, while shadow is left null so that a later pass can open.
	EXPECT_EQ(2, r->shadow_pass);
}

TEST_F(GLES2LightingShadowTest, EachPassClearsOnlyItsRegionOfTheMap) {
	struct Row {
		const char *name;
		VS::LightType type;
		VS::LightDirectionalShadowMode mode;
		int pass;
		// y counts from the bottom row, as in the read-back, so an "upper" region starts at y =
		// 32.
		int x, y, w, h; // cleared texels of the 64 map
	};
	const Row rows[] = {
		{ "4 splits, pass 0: upper left", VS::LIGHT_DIRECTIONAL, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 0, 0, 32, 32, 32 },
		{ "4 splits, pass 1: lower left", VS::LIGHT_DIRECTIONAL, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 1, 0, 0, 32, 32 },
		{ "4 splits, pass 2: upper right", VS::LIGHT_DIRECTIONAL, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 2, 32, 32, 32, 32 },
		{ "4 splits, pass 3: lower right", VS::LIGHT_DIRECTIONAL, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 3, 32, 0, 32, 32 },
		{ "2 splits, pass 0: upper half", VS::LIGHT_DIRECTIONAL, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 0, 0, 32, 64, 32 },
		{ "2 splits, pass 1: lower half", VS::LIGHT_DIRECTIONAL, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 1, 0, 0, 64, 32 },
		{ "orthogonal: whole map", VS::LIGHT_DIRECTIONAL, VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0, 0, 0, 64, 64 },
		{ "perspective: whole map", VS::LIGHT_DIRECTIONAL, VS::LIGHT_DIRECTIONAL_SHADOW_PERSPECTIVE, 0, 0, 0, 64, 64 },
		{ "omni pass 0: upper half", VS::LIGHT_OMNI, VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0, 0, 32, 64, 32 },
		{ "omni pass 1: lower half", VS::LIGHT_OMNI, VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 1, 0, 0, 64, 32 },
		{ "spot: whole map", VS::LIGHT_SPOT, VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0, 0, 0, 64, 64 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		RID instance;
		RasterizerGLES2::LightInstance *li = shadowed(row.type, &instance);
		// The mode is set for every light type. The omni and spot rows share one mode yet expect
		// different regions, so their layout follows from the type.
		li->base->directional_shadow_mode = row.mode;
		const ShadowBuffer &sb = *li->near_shadow_buffer;
		// 0.5 differs from the clear depth of 1.0, so each texel tells whether the pass touched
		// it.
		fill_depth(sb.depth, 64, 0.5f);

		OutputCapture capture;
		// No mesh is added between begin and end, so the clear is the one thing that can change
		// the map.
		r->begin_shadow_map(instance, row.pass);
		r->end_shadow_map();
		EXPECT_EQ(0u, capture.errors().size()) << capture.text();

		const std::vector<float> depth = read_depth(sb.depth, 64);
		int wrong = 0;
		for (int y = 0; y < 64; y++)
			for (int x = 0; x < 64; x++) {
				// The rectangle is half open. For pass 1 of the 4 splits, (31, 31) is inside and
				// must read 1.0, while (32, 31) and (31, 32) are outside and must keep 0.5.
				// Mismatches are counted so that a wrong region gives one failure instead of
				// thousands.
				const bool inside = x >= row.x && x < row.x + row.w && y >= row.y && y < row.y + row.h;
				if (depth[y * 64 + x] != (inside ? 1.0f : 0.5f))
					wrong++;
			}
		EXPECT_EQ(0, wrong);

		// The pass is closed: the window bound again, every colour written.
		EXPECT_EQ(nullptr, r->shadow);
		GLint bound = -1;
		// The zeroed mask fails the check if the query writes nothing.
		GLboolean mask[4] = {};
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
		glGetBooleanv(GL_COLOR_WRITEMASK, mask);
		EXPECT_EQ(0, bound);
		EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
		EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
		// The next row's shadowed() takes the same 64-texel map, so this light has to give it up
		// first.
		r->shadow_clear_near();
	}
	EXPECT_EQ(GLenum(GL_NO_ERROR), drain_gl_errors());
}

TEST_F(GLES2LightingShadowTest, ColourModeClearsThePackedMapToWhiteInTheRegion) {
	ShadowBuffer sb;
	ASSERT_TRUE(sb.init(64, false));
	r->use_rgba_shadowmaps = true;
	RID instance;
	RasterizerGLES2::LightInstance *li = shadowed(VS::LIGHT_OMNI, &instance);
	// Undoes the loan made by shadowed(): the driver's map must not name an owner that now uses
	// another buffer.
	li->near_shadow_buffer->owner = nullptr;
	li->near_shadow_buffer = &sb;
	std::vector<uint8_t> grey(64 * 64 * 4, 0x40);
	glBindTexture(GL_TEXTURE_2D, sb.depth);
	glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());

	r->begin_shadow_map(instance, 1);
	r->end_shadow_map();
	// Both are put back before the checks. The light would otherwise keep a pointer to a local
	// buffer whose GL objects are deleted below.
	r->use_rgba_shadowmaps = false;
	li->near_shadow_buffer = nullptr;

	std::vector<uint8_t> texels(64 * 64 * 4, 0);
	glBindTexture(GL_TEXTURE_2D, sb.depth);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
	int wrong = 0;
	// i / 4 is the texel and a further / 64 its row. Byte 8191 belongs to row 31 and must be 0xFF;
	// byte 8192 starts row 32 and must still be 0x40. All four channels are compared, as each
	// carries part of the packed depth.
	for (int i = 0; i < 64 * 64 * 4; i++)
		if (texels[i] != ((i / 4) / 64 < 32 ? 0xFF : 0x40))
			wrong++;
	EXPECT_EQ(0, wrong);
	glDeleteFramebuffers(1, &sb.fbo);
	glDeleteRenderbuffers(1, &sb.rbo);
	glDeleteTextures(1, &sb.depth);
	EXPECT_EQ(GLenum(GL_NO_ERROR), drain_gl_errors());
}

TEST_F(GLES2LightingShadowTest, PassesWriteTheLightsParaboloidAndSpotProjection) {
	struct Row {
		const char *name;
		VS::LightType type;
		int pass;
		float range;
		// x is the reciprocal of the range, 1/4 = 0.25 and 1/8 = 0.125. y is the hemisphere's
		// sign, -1 for pass 0 and +1 for pass 1.
		Vector2 dp;
		// Both spot rows expect the range divided by 200: 10 / 200 = 0.05 and 100 / 200 = 0.5.
		float near; // spot only
	};
	const Row rows[] = {
		{ "omni pass 0", VS::LIGHT_OMNI, 0, 4.0f, Vector2(0.25f, -1.0f), 0 },
		{ "omni pass 1", VS::LIGHT_OMNI, 1, 8.0f, Vector2(0.125f, 1.0f), 0 },
		{ "spot of range 10: near raised", VS::LIGHT_SPOT, 0, 10.0f, Vector2(), 0.05f },
		{ "spot of range 100", VS::LIGHT_SPOT, 0, 100.0f, Vector2(), 0.5f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		RID instance;
		RasterizerGLES2::LightInstance *li = shadowed(row.type, &instance);
		li->base->vars[VS::LIGHT_PARAM_RADIUS] = row.range;
		li->base->vars[VS::LIGHT_PARAM_SPOT_ANGLE] = 30.0f;
		// A value that neither expected matrix has in this cell, so a projection left over from
		// before the pass is noticed.
		li->projection.matrix[0][1] = 9.0f;
		r->begin_shadow_map(instance, row.pass);
		r->end_shadow_map();

		// For omni lights this stays as constructed, because their shape is carried by dp. For
		// spots the light's angle is measured from the axis, so 30 degrees becomes a field of view
		// of 60.
		CameraMatrix expected;
		if (row.type == VS::LIGHT_OMNI)
			EXPECT_EQ(row.dp, li->dp);
		else
			expected.set_perspective(60.0f, 1.0f, row.near, row.range);
		for (int i = 0; i < 4; i++)
			for (int j = 0; j < 4; j++)
				EXPECT_EQ(expected.matrix[i][j], li->projection.matrix[i][j]) << i << "," << j;
		r->shadow_clear_near();
	}
}

TEST_F(GLES2LightingShadowTest, FailedPassesAreClosedSoLaterPassesAndLightsStillWork) {
	struct Row {
		const char *name;
		VS::LightType type;
		float range;
		bool lend_map;
		std::string error;
	};
	const Row rows[] = {
		{ "no pass open", VS::LIGHT_SPOT, 10.0f, true, "Condition ' !shadow ' is true." },
		{ "no map lent", VS::LIGHT_SPOT, 10.0f, false, "Condition ' !sb ' is true." },
		{ "spot of no range", VS::LIGHT_SPOT, 0.0f, true, "Condition ' far<=0 ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		RID instance;
		RasterizerGLES2::LightInstance *li = shadowed(row.type, &instance);
		li->base->vars[VS::LIGHT_PARAM_RADIUS] = row.range;
		// Takes the map away again. begin_shadow_map() does not need one, so the failure shows up
		// in end_shadow_map().
		if (!row.lend_map)
			li->clear_near_shadow_buffers();
		// The expected message also selects the scenario: the first row skips begin, so end finds
		// no open pass.
		if (row.error != "Condition ' !shadow ' is true.")
			r->begin_shadow_map(instance, 0);

		{
			// The capture starts after begin, so the list compared holds just what end reports,
			// and it must be exactly one message.
			OutputCapture capture;
			r->end_shadow_map();
			EXPECT_EQ(std::vector<std::string>{ row.error }, capture.errors());
		}
		// If a failed end left shadow set, each later begin would be refused with "Condition '
		// shadow ' is true."
		EXPECT_EQ(nullptr, r->shadow);
		GLint bound = -1;
		GLboolean mask[4] = {};
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
		glGetBooleanv(GL_COLOR_WRITEMASK, mask);
		EXPECT_EQ(0, bound);
		EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);

		// A later pass opens.
		OutputCapture later;
		r->begin_shadow_map(instance, 0);
		EXPECT_EQ(li, r->shadow);
		EXPECT_EQ(0u, later.errors().size()) << later.text();
		// Closed by hand, since end_shadow_map() would fail again for the rows without a map or a
		// range.
		r->shadow = nullptr;
		r->shadow_clear_near();
	}
}

TEST_F(GLES2LightingShadowTest, BlurRunsOnlyWithEsmAndOnlyAsOftenAsTheLightAsks) {
	struct Row {
		const char *name;
		Rasterizer::ShadowFilterTechnique filter;
		float passes;
		bool blurred;
	};
	const Row rows[] = {
		{ "PCF5", Rasterizer::SHADOW_FILTER_PCF5, 1.0f, false },
		{ "ESM, no passes", Rasterizer::SHADOW_FILTER_ESM, 0.0f, false },
		{ "ESM, one pass", Rasterizer::SHADOW_FILTER_ESM, 1.9f, true },
	};
	// The check at column 64 below relies on the blur buffer being wider than the 64-texel map.
	const int blur_size = r->blur_shadow_buffer.size;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		RID instance;
		RasterizerGLES2::LightInstance *li = shadowed(VS::LIGHT_SPOT, &instance);
		li->base->vars[VS::LIGHT_PARAM_SHADOW_BLUR_PASSES] = row.passes;
		r->shadow_filter = row.filter;
		// Marks the blur buffer with a depth that the blur of an empty map cannot give: the
		// cleared map holds 1.0 everywhere, and its weighted sum is stored as 1.0.
		fill_depth(r->blur_shadow_buffer.depth, blur_size, 0.25f);

		r->begin_shadow_map(instance, 0);
		r->end_shadow_map();

		// The vertical pass writes the region of the map (64 texels) into the
		// same texels of the blur buffer.
		const std::vector<float> blur = read_depth(r->blur_shadow_buffer.depth, blur_size);
		EXPECT_EQ(row.blurred ? 1.0f : 0.25f, blur[10 * blur_size + 10]);
		// Column 64 is the first one past the map's region, so it keeps the mark even in the
		// blurred row.
		EXPECT_EQ(0.25f, blur[10 * blur_size + 64]);
		GLint func = 0;
		glGetIntegerv(GL_DEPTH_FUNC, &func);
		// GL_LEQUAL must be back in place whether or not the blur ran, since later drawing depends
		// on the depth comparison.
		EXPECT_EQ(GL_LEQUAL, func);
		r->shadow_clear_near();
	}
	r->shadow_filter = Rasterizer::SHADOW_FILTER_PCF5;
	EXPECT_EQ(GLenum(GL_NO_ERROR), drain_gl_errors());
}

TEST_F(GLES2LightingShadowTest, BlurOfASmallMapIsAGaussianInsideItsRegion) {
	RID instance;
	RasterizerGLES2::LightInstance *li = shadowed(VS::LIGHT_SPOT, &instance);
	li->base->vars[VS::LIGHT_PARAM_SHADOW_BLUR_PASSES] = 1.0f;
	const ShadowBuffer *sb = li->near_shadow_buffer;
	// One near texel in the middle of the region, one outside it.
	fill_depth(sb->depth, 64, 1.0f);
	// The region covers texels 16 to 47 on both axes, so (32, 32) lies inside it and (4, 4)
	// outside.
	set_depth(sb->depth, 32, 32, 0.0f);
	set_depth(sb->depth, 4, 4, 0.0f);
	fill_depth(r->blur_shadow_buffer.depth, r->blur_shadow_buffer.size, 1.0f);

	// _shadow_blur() is called directly, so the test sets by hand the state of an open pass: the
	// current light, the map's framebuffer, the viewport of the region and colour writes off. All
	// but the viewport are reset afterwards.
	r->shadow = li;
	glBindFramebuffer(GL_FRAMEBUFFER, sb->fbo);
	glViewport(16, 16, 32, 32);
	glColorMask(0, 0, 0, 0);
	r->_shadow_blur(sb, 16, 16, 32, 32);
	r->shadow = nullptr;
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glColorMask(1, 1, 1, 1);

	// Weights 0.006 0.061 0.242 0.383 0.242 0.061 0.006 (sum 1.001) down,
	// then across; sums above 1 are stored as 1.
	struct Row {
		int x, y;
		float depth;
	};
	// Down first: column 32 becomes 1.001 - 0.383 = 0.618 at y = 32 and 0.759 at y = 33, while
	// other columns clamp to 1. Across then gives 0.618 + 0.383 * 0.618 = 0.8547 at (32, 32). The
	// clamp between the passes makes (33, 32) 0.90856 but (32, 33) 0.90870, so the tolerance of
	// 1e-5 also proves the order of the passes. (36, 32) is four texels away, beyond the three
	// taps on each side.
	const Row rows[] = {
		{ 32, 32, 0.618f + 0.383f * 0.618f },
		{ 33, 32, 0.759f + 0.242f * 0.618f },
		{ 32, 33, 0.618f + 0.383f * 0.759f },
		{ 35, 32, 0.995f + 0.006f * 0.618f },
		{ 36, 32, 1.0f },
		{ 4, 4, 0.0f }, // outside the region: untouched
		{ 20, 20, 1.0f },
	};
	const std::vector<float> depth = read_depth(sb->depth, 64);
	for (const Row &row : rows)
		EXPECT_NEAR(row.depth, depth[row.y * 64 + row.x], 1e-5f) << row.x << "," << row.y;
	EXPECT_EQ(GLenum(GL_NO_ERROR), drain_gl_errors());
}

TEST_F(GLES2LightingShadowTest, ColourModeBlurUnpacksBlursAndPacksTheDepth) {
	// Colour-mode map and blur buffer in place of the driver's depth ones.
	ShadowBuffer sb, blur;
	ASSERT_TRUE(sb.init(64, false));
	ASSERT_TRUE(blur.init(128, false));
	// The struct copy keeps the GL names of the driver's own blur buffer. Without putting it back
	// at the end, the driver would go on using objects that this test deletes.
	const ShadowBuffer saved_blur = r->blur_shadow_buffer;
	r->blur_shadow_buffer = blur;
	r->use_rgba_shadowmaps = true;
	RID instance;
	RasterizerGLES2::LightInstance *li = shadowed(VS::LIGHT_SPOT, &instance);
	li->base->vars[VS::LIGHT_PARAM_SHADOW_BLUR_PASSES] = 1.0f;

	// Depth 128/255 everywhere (packed: alpha only), 0 at (32, 32) and at
	// (4, 4) outside the region.
	std::vector<uint8_t> texels(64 * 64 * 4, 0);
	// Texel (x, y) is index y * 64 + x, so the two exceptions are 32 * 64 + 32 = 2080 and 4 * 64 +
	// 4 = 260.
	for (int i = 0; i < 64 * 64; i++)
		texels[i * 4 + 3] = (i == 32 * 64 + 32 || i == 4 * 64 + 4) ? 0 : 128;
	glBindTexture(GL_TEXTURE_2D, sb.depth);
	glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());

	r->shadow = li;
	glBindFramebuffer(GL_FRAMEBUFFER, sb.fbo);
	glViewport(16, 16, 32, 32);
	r->_shadow_blur(&sb, 16, 16, 32, 32);
	r->shadow = nullptr;
	glBindFramebuffer(GL_FRAMEBUFFER, 0);

	glBindTexture(GL_TEXTURE_2D, sb.depth);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
	// Alpha is the most significant byte and red the least, each step down weighing 1/256 of the
	// one before. A texel with only alpha = 128 gives 128 / 255, about 0.50196.
	auto unpack = [&](int p_x, int p_y) {
		const uint8_t *t = &texels[(p_y * 64 + p_x) * 4];
		return t[0] / 255.0 / (256.0 * 256.0 * 256.0) + t[1] / 255.0 / (256.0 * 256.0) + t[2] / 255.0 / 256.0 + t[3] / 255.0;
	};
	// The two 7-tap passes keep 1.001 x 1.001 of a flat depth and take
	// 0.383 x 0.383 of it away where the near texel sits. The packing's
	// steps of 1/256 stored as bytes of 1/255 cost up to 0.004.
	const double a = 128.0 / 255.0;
	struct Row {
		int x, y;
		double depth;
	};
	// Values near 0.5 never reach the clamp at 1, so unlike in the depth-mode test the gain of
	// both passes survives and the weights simply multiply. (32, 32) comes to 0.50196 * (1.002001
	// - 0.146689), about 0.4293, and the flat part to about 0.5030.
	const Row rows[] = {
		{ 32, 32, a * (1.001 * 1.001 - 0.383 * 0.383) },
		{ 33, 32, a * (1.001 * 1.001 - 0.383 * 0.242) },
		{ 20, 20, a * 1.001 * 1.001 },
		{ 4, 4, 0.0 }, // outside the region: untouched
		{ 60, 60, a },
	};
	for (const Row &row : rows)
		EXPECT_NEAR(row.depth, unpack(row.x, row.y), 0.004) << row.x << "," << row.y;
	EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

	r->use_rgba_shadowmaps = false;
	r->blur_shadow_buffer = saved_blur;
	const ShadowBuffer *made[2] = { &sb, &blur };
	for (const ShadowBuffer *m : made) {
		glDeleteFramebuffers(1, &m->fbo);
		glDeleteRenderbuffers(1, &m->rbo);
		glDeleteTextures(1, &m->depth);
	}
	EXPECT_EQ(GLenum(GL_NO_ERROR), drain_gl_errors());
}

TEST_F(GLES2LightingShadowTest, CastersLandInTheMapAtTheirDepthSeenFromTheLight) {
	// A 2 x 2 quad 5 units down the light's -Z, with normals (the shadow
	// pass offsets depth along them), wound so that the light sees its back:
	// front faces are culled in shadow passes.
	RID quad = keep(r->mesh_create());
	{
		Array arrays;
		arrays.resize(VS::ARRAY_MAX);
		DVector<Vector3> v;
		// Both triangles run clockwise seen from the origin, where the light sits, so culling
		// treats them alike. If one were turned round, half the quad would be missing from the
		// map.
		const Vector3 corners[6] = { Vector3(-1, -1, -5), Vector3(1, 1, -5), Vector3(1, -1, -5), Vector3(-1, -1, -5), Vector3(-1, 1, -5), Vector3(1, 1, -5) };
		for (const Vector3 &c : corners)
			v.push_back(c);
		arrays[VS::ARRAY_VERTEX] = v;
		DVector<Vector3> n;
		for (int i = 0; i < 6; i++)
			n.push_back(Vector3(0, 0, 1));
		arrays[VS::ARRAY_NORMAL] = n;
		r->mesh_add_surface(quad, VS::PRIMITIVE_TRIANGLES, arrays, Array(), false);
	}
	struct Probe {
		int x, y;
		bool covered;
	};
	struct Row {
		const char *name;
		VS::LightType type;
		float depth; // of the quad, where it covers the map
		int covered; // texels it covers
		std::vector<Probe> probes;
	};
	// Spot: 90 degree cone, range 10 (near 0.05): the quad spans clip
	// -0.2..0.2, texel centres 26..37 (12 x 12), at perspective depth
	// 0.99497. Sun: an orthogonal box 4 wide and 10 deep: texels 16..47 at
	// depth 0.5.
	const Row rows[] = {
		{ "spot", VS::LIGHT_SPOT, 0.99497f, 144, { { 32, 32, true }, { 27, 37, true }, { 23, 32, false }, { 41, 32, false }, { 32, 5, false } } },
		{ "directional", VS::LIGHT_DIRECTIONAL, 0.5f, 1024, { { 32, 32, true }, { 17, 46, true }, { 14, 32, false }, { 50, 32, false }, { 32, 60, false } } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		RID instance;
		RasterizerGLES2::LightInstance *li = shadowed(row.type, &instance);
		li->base->vars[VS::LIGHT_PARAM_RADIUS] = 10.0f;
		li->base->vars[VS::LIGHT_PARAM_SPOT_ANGLE] = 45.0f;
		// With both offsets at zero the stored depth comes from the geometry alone and can be
		// compared with the computed one.
		li->base->vars[VS::LIGHT_PARAM_SHADOW_Z_OFFSET] = 0.0f;
		li->base->vars[VS::LIGHT_PARAM_SHADOW_Z_SLOPE_SCALE] = 0.0f;
		// Set for both rows, though the spot's expected values follow from its radius and angle
		// instead.
		li->custom_projection[0].set_orthogonal(-2, 2, -2, 2, 0, 10);
		const ShadowBuffer &sb = *li->near_shadow_buffer;

		Rasterizer::InstanceData data;
		OutputCapture capture;
		r->begin_shadow_map(instance, 0);
		// The mesh has to be added between begin and end: begin empties the render lists, and end
		// draws what has been collected since.
		r->add_mesh(quad, &data);
		EXPECT_EQ(1, r->opaque_render_list.element_count);
		// Zeroed here so that the count afterwards belongs to this pass alone.
		r->_rinfo.draw_calls = 0;
		r->end_shadow_map();
		EXPECT_EQ(1, r->_rinfo.draw_calls);
		EXPECT_EQ(0u, capture.errors().size()) << capture.text();

		const std::vector<float> depth = read_depth(sb.depth, 64);
		int covered = 0;
		for (float d : depth)
			covered += d < 1.0f ? 1 : 0;
		// The count fixes the size of the image but not its place; the probes on either side of
		// its edges catch a shifted or mirrored one.
		EXPECT_EQ(row.covered, covered);
		for (const Probe &probe : row.probes) {
			const float got = depth[probe.y * 64 + probe.x];
			if (probe.covered)
				EXPECT_NEAR(row.depth, got, 1e-4f) << probe.x << "," << probe.y;
			else
				EXPECT_EQ(1.0f, got) << probe.x << "," << probe.y;
		}
		r->shadow_clear_near();
	}
	EXPECT_EQ(GLenum(GL_NO_ERROR), drain_gl_errors());
}

} // namespace
