/*************************************************************************/
/*  test_gles2_lighting_debug.cpp                                        */
/*************************************************************************/
// Debug overlays: which textures become tiles, where each tile lands (at
// twice its offset, rows wrapping at the viewport's width), how the
// luminance tiles are shown for 8-bit and float scene buffers, and the
// sampled-light overlay. Drawn into a
// 640 x 640 render target and read back.

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#include "rasterizer_gles2_test_util.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

typedef VisualServer VS;
typedef RasterizerGLES2::ShadowBuffer ShadowBuffer;

const int LIGHTING_DEBUG_TARGET = 640;

class GLES2LightingDebugTest : public varlo_test::RasterizerGLES2RecordTest {
protected:
	RasterizerGLES2::RenderTarget *rt = nullptr;
	std::vector<GLuint> textures;
	// The driver's own luminance chain, put back at the end.
	Vector<RasterizerGLES2::FrameBuffer::Luminance> saved_chain;
	bool swapped_chain = false;

	void SetUp() override {
		varlo_test::RasterizerGLES2RecordTest::SetUp();
		if (HasFatalFailure())
			return;
		RID target = keep(r->render_target_create());
		r->render_target_set_size(target, LIGHTING_DEBUG_TARGET, LIGHTING_DEBUG_TARGET);
		rt = r->render_target_owner.get(target);
		// Not flipped: canvas y grows with GL rows, so canvas (x, y) is
		// texel (x, y) of the target.
		r->set_render_target(target, false, false);
	}

	void TearDown() override {
		if (r) {
			r->shadow_clear_near();
			r->set_render_target(RID(), false, false);
			if (swapped_chain) {
				r->framebuffer.luminance = saved_chain;
				swapped_chain = false;
			}
			r->current_vd = nullptr;
			if (!textures.empty())
				glDeleteTextures(GLsizei(textures.size()), textures.data());
		}
		varlo_test::RasterizerGLES2RecordTest::TearDown();
	}

	void set_viewport_width(int p_width) {
		VS::ViewportRect rect;
		rect.width = p_width;
		rect.height = LIGHTING_DEBUG_TARGET;
		glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
		glViewport(0, 0, LIGHTING_DEBUG_TARGET, LIGHTING_DEBUG_TARGET);
		glClearColor(0, 0, 1, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		// Tiles past the viewport's width are clipped away.
		r->set_viewport(rect);
	}

	/// A 2x2 RGBA8 texture of one colour.
	GLuint solid(uint8_t p_r, uint8_t p_g, uint8_t p_b, uint8_t p_a) {
		const uint8_t texels[16] = { p_r, p_g, p_b, p_a, p_r, p_g, p_b, p_a, p_r, p_g, p_b, p_a, p_r, p_g, p_b, p_a };
		GLuint tex = 0;
		glGenTextures(1, &tex);
		glBindTexture(GL_TEXTURE_2D, tex);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		textures.push_back(tex);
		return tex;
	}

	static void fill_depth(const ShadowBuffer &p_sb, float p_value) {
		std::vector<float> texels(p_sb.size * p_sb.size, p_value);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, p_sb.depth);
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p_sb.size, p_sb.size, GL_DEPTH_COMPONENT, GL_FLOAT, texels.data());
	}

	/// The RGB of the target's texel (x, y).
	std::vector<int> pixel(int p_x, int p_y) {
		uint8_t rgba[4] = {};
		glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
		glReadPixels(p_x, p_y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
		return { rgba[0], rgba[1], rgba[2] };
	}

	static bool near(const std::vector<int> &p_a, const std::vector<int> &p_b) {
		for (int i = 0; i < 3; i++)
			if (std::abs(p_a[i] - p_b[i]) > 1)
				return false;
		return true;
	}
};

// Depth 0.25, 0.75 and 0.5 are shown as grey 64, 191 and 128 (within 1).
TEST_F(GLES2LightingDebugTest, ShadowOverlayShowsLentMapsAndTheEsmBlurBuffer) {
	const std::vector<int> background = { 0, 0, 255 };
	const std::vector<int> g25 = { 64, 64, 64 }, g75 = { 191, 191, 191 }, g50 = { 128, 128, 128 };
	struct Probe {
		int x, y;
		std::vector<int> rgb;
	};
	struct Row {
		const char *name;
		Rasterizer::ShadowFilterTechnique filter;
		int viewport_width;
		std::vector<Probe> probes;
	};
	const Row rows[] = {
		{ "PCF: two lent maps, a tile-wide gap", Rasterizer::SHADOW_FILTER_PCF5, 600,
				{ { 64, 64, g25 }, { 192, 64, background }, { 320, 64, g75 }, { 576, 64, background }, { 64, 192, background } } },
		{ "ESM: the blur buffer follows", Rasterizer::SHADOW_FILTER_ESM, 600,
				{ { 64, 64, g25 }, { 320, 64, g75 }, { 576, 64, g50 }, { 64, 320, background } } },
		{ "ESM in a narrow viewport: the third tile starts a row", Rasterizer::SHADOW_FILTER_ESM, 300,
				{ { 64, 64, g25 }, { 280, 64, g75 }, { 310, 64, background }, { 64, 320, g50 } } },
	};
	r->_shadow_make_maps(); // as the first shadowed light does
	ShadowBuffer &big = r->near_shadow_buffers[4]; // 64, lent
	ShadowBuffer &free_map = r->near_shadow_buffers[5]; // 32, free
	ShadowBuffer &small = r->near_shadow_buffers[6]; // 16, lent
	RasterizerGLES2::LightInstance holder;
	fill_depth(big, 0.25f);
	fill_depth(free_map, 0.0f);
	fill_depth(small, 0.75f);
	fill_depth(r->blur_shadow_buffer, 0.5f);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		big.owner = &holder;
		small.owner = &holder;
		r->shadow_filter = row.filter;
		set_viewport_width(row.viewport_width);
		r->_debug_shadows();
		for (const Probe &probe : row.probes)
			EXPECT_TRUE(near(probe.rgb, pixel(probe.x, probe.y))) << probe.x << "," << probe.y << ": " << pixel(probe.x, probe.y)[0] << " " << pixel(probe.x, probe.y)[1] << " " << pixel(probe.x, probe.y)[2];
		EXPECT_FALSE(glIsEnabled(GL_BLEND));
	}
	big.owner = nullptr;
	small.owner = nullptr;
	r->shadow_filter = Rasterizer::SHADOW_FILTER_PCF5;
	EXPECT_EQ(GLenum(GL_NO_ERROR), drain_gl_errors());
}

TEST_F(GLES2LightingDebugTest, LuminanceOverlayTilesEdgeToEdgeDecodedOnlyFor8BitBuffers) {
	struct Row {
		const char *name;
		bool fp16;
		bool viewport_data;
		int tiles;
	};
	const Row rows[] = {
		{ "8-bit buffer: decoded grey", false, true, 6 },
		{ "float buffer: shown as stored", true, true, 6 },
		{ "no viewport data: the chain only", false, false, 5 },
	};
	// Level k holds red 40k and alpha 100 + 20k; the viewport's luminance
	// red 250, alpha 240. Decoded, the grey is essentially the alpha.
	RasterizerGLES2::ViewportData vd;
	vd.lum_color = solid(250, 0, 0, 240);
	saved_chain = r->framebuffer.luminance;
	swapped_chain = true;
	r->framebuffer.luminance.clear();
	for (int k = 0; k < 5; k++) {
		RasterizerGLES2::FrameBuffer::Luminance level;
		level.color = solid(uint8_t(40 * k), 0, 0, uint8_t(100 + 20 * k));
		r->framebuffer.luminance.push_back(level);
	}
	const bool saved_fp16 = r->use_fp16_fb;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		r->use_fp16_fb = row.fp16;
		r->current_vd = row.viewport_data ? &vd : nullptr;
		// 300 wide: tiles 0-2 on the first row (corners x 0, 128, 256; the
		// third clipped at 300), 3-5 on the second (y 256).
		set_viewport_width(300);
		r->_debug_luminances();
		for (int k = 0; k < 6; k++) {
			const int x = 128 * (k % 3) + 20;
			const int y = 256 * (k / 3) + 64;
			std::vector<int> expected = { 0, 0, 255 };
			if (k < row.tiles) {
				const int red = k == 5 ? 250 : 40 * k;
				const int alpha = k == 5 ? 240 : 100 + 20 * k;
				if (row.fp16) {
					expected = { red, 0, 0 };
				} else {
					const int grey = int(255.0 * (alpha / 255.0 + (red / 255.0) / (256.0 * 256.0 * 256.0)) + 0.5);
					expected = { grey, grey, grey };
				}
			}
			const std::vector<int> got = pixel(x, y);
			EXPECT_TRUE(near(expected, got)) << "tile " << k << ": " << got[0] << " " << got[1] << " " << got[2];
		}
	}
	r->use_fp16_fb = saved_fp16;
	EXPECT_EQ(GLenum(GL_NO_ERROR), drain_gl_errors());
}

TEST_F(GLES2LightingDebugTest, SamplerOverlayShowsEverySampledLightAsStored) {
	const Color red[4] = { Color(1, 0, 0, 1), Color(1, 0, 0, 1), Color(1, 0, 0, 1), Color(1, 0, 0, 1) };
	const Color green[4] = { Color(0, 1, 0, 1), Color(0, 1, 0, 1), Color(0, 1, 0, 1), Color(0, 1, 0, 1) };
	RID first = keep(r->sampled_light_dp_create(2, 2));
	RID second = keep(r->sampled_light_dp_create(2, 2));
	r->sampled_light_dp_update(first, red, 1.0f);
	r->sampled_light_dp_update(second, green, 1.0f);
	// A decoding left on by an earlier overlay must not grey the colours.
	r->canvas_shader->set_conditional(CanvasShaderGLES2::DEBUG_ENCODED_32, true);
	set_viewport_width(600);

	r->_debug_samplers();

	// Offsets advance by half a tile: tiles edge to edge at x 0 and 128.
	std::vector<std::vector<int>> tiles = { pixel(64, 64), pixel(192, 64) };
	std::sort(tiles.begin(), tiles.end());
	EXPECT_EQ((std::vector<std::vector<int>>{ { 0, 255, 0 }, { 255, 0, 0 } }), tiles);
	EXPECT_EQ((std::vector<int>{ 0, 0, 255 }), pixel(320, 64));
	EXPECT_EQ(GLenum(GL_NO_ERROR), drain_gl_errors());
}

} // namespace
