/*************************************************************************/
/*  test_rasterizer_gles2.cpp                                            */
/*************************************************************************/
// The OpenGL driver as a whole: start-up settings and their clamps, the
// capability flags init leaves, the shadow-map ladder (made when a light
// first asks for a map), the default bone texels, and the statistics and
// feature queries.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "drivers/gles2/rasterizer_gles2_programs.h"
#include "support/test_env.h"

#include <math.h>

#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;
using varlo_test::RasterizerGLES2Test;

// A driver constructed (never initialised) next to the fixture's, reading
// the settings as they are now.
struct GLES2ExtraRasterizer {
	int saved_max_elements;
	RasterizerGLES2 *rasterizer;
	explicit GLES2ExtraRasterizer(bool p_default_fragment_lighting = true, bool p_use_reload_hooks = false) {
		// Has to be read before the construction below, which sets the static from the settings.
		// Read afterwards, it would hold the new capacity and the destructor would have nothing to
		// put back.
		saved_max_elements = RasterizerGLES2::RenderList::max_elements;
		rasterizer = memnew(RasterizerGLES2(false, true, p_default_fragment_lighting, p_use_reload_hooks));
	}
	~GLES2ExtraRasterizer() {
		// The driver goes first, while max_elements still has the value its own lists were made
		// with. The fixture's value comes back only after that.
		memdelete(rasterizer);
		// The render lists' capacity is process-wide: the fixture's lists
		// were made with the old one.
		RasterizerGLES2::RenderList::max_elements = saved_max_elements;
	}
};

class GLES2RasterizerTest : public RasterizerGLES2Test {};

TEST_F(GLES2RasterizerTest, ConstructorClampsRenderElementsAndSkinningBuffer) {
	struct Row {
		int elements_setting;
		int expected_elements;
		int kb_setting;
		int expected_bytes;
	};
	// Each row tests both clamps at once. Elements are held to 1024..64000, so 100 rises to 1024
	// and 100000 falls to 64000. The buffer is set in KB and kept in bytes, held to 256..16384 KB:
	// 0 becomes 256 * 1024 = 262144 and 20000 becomes 16384 * 1024 = 16777216. The middle rows
	// stand on each limit and one step outside it, and the last lies inside both ranges and passes
	// unchanged.
	const Row rows[] = {
		{ 100, 1024, 0, 262144 },
		{ 100000, 64000, 20000, 16777216 },
		{ 1023, 1024, 255, 262144 },
		{ 1024, 1024, 256, 262144 },
		{ 64000, 64000, 16384, 16777216 },
		{ 64001, 64000, 16385, 16777216 },
		{ 4096, 4096, 2048, 2097152 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.elements_setting);
		globals->set("rasterizer/max_render_elements", row.elements_setting);
		globals->set("rasterizer/skeleton_buffer_size_kb", row.kb_setting);
		// Built after both settings are written, since the constructor reads them. It dies at the
		// end of each pass, so the next row starts from the fixture's capacity again.
		GLES2ExtraRasterizer extra;
		EXPECT_EQ(RasterizerGLES2::RenderList::max_elements, row.expected_elements);
		EXPECT_EQ(extra.rasterizer->skinned_buffer_size, row.expected_bytes);
		// Fatal on failure, so that the writes below are not reached without a list to write to.
		ASSERT_NE(extra.rasterizer->opaque_render_list.elements, nullptr);
		// Both lists hold the full capacity: the last slot is writable.
		extra.rasterizer->opaque_render_list._elements[row.expected_elements - 1].additive = true;
		extra.rasterizer->alpha_render_list._elements[row.expected_elements - 1].additive = true;
		// No expectation follows these writes. An allocation shorter than the recorded size would
		// make them land past its end, which a memory checker reports.
		extra.rasterizer->skinned_buffer[row.expected_bytes - 1] = 1;
	}
}

// A filter number past the four techniques is reported and PCF5 used: the
// shaders' switches compare against each technique.
TEST_F(GLES2RasterizerTest, AShadowFilterOutsideTheTechniquesIsPCF5) {
	struct Row {
		int setting;
		Rasterizer::ShadowFilterTechnique expected;
		bool refused;
	};
	// 0 and 3 are the ends of the accepted range, 4 and -1 their nearest neighbours outside it,
	// and 2147483647 is the largest int. The setting is replaced, not clamped: 4 gives PCF5, which
	// is technique 1, and not 3.
	const Row rows[] = {
		{ 0, Rasterizer::SHADOW_FILTER_NONE, false },
		{ 3, Rasterizer::SHADOW_FILTER_ESM, false },
		{ 4, Rasterizer::SHADOW_FILTER_PCF5, true },
		{ -1, Rasterizer::SHADOW_FILTER_PCF5, true },
		{ 2147483647, Rasterizer::SHADOW_FILTER_PCF5, true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.setting);
		globals->set("rasterizer/shadow_filter", row.setting);
		// Declared ahead of the driver, because the message comes out of the constructor. A
		// capture opened after it would miss the message.
		OutputCapture cap;
		GLES2ExtraRasterizer extra;
		EXPECT_EQ(int(extra.rasterizer->shadow_filter), int(row.expected));
		// Accepted rows expect an empty list, so a needless report fails the test as much as a
		// missing one.
		EXPECT_EQ(cap.errors(), row.refused ? std::vector<std::string>{ "\"rasterizer/shadow_filter\" lies outside 0..3: 1 (PCF5) is used." } : std::vector<std::string>{});
	}
	// Leaves the setting at its default of 1 instead of the last row's refused value.
	globals->set("rasterizer/shadow_filter", 1);
}

TEST_F(GLES2RasterizerTest, SettingsGetTheirDefaultsAndTheArgumentsOnlyTheirOwnFields) {
	// Nothing in this test writes a setting first, so these are the values left by the fixture's
	// set-up. A changed default has to be changed here too.
	EXPECT_EQ(int(globals->get("rasterizer/max_render_elements")), 4096);
	EXPECT_EQ(int(globals->get("rasterizer/skeleton_buffer_size_kb")), 2048);
	EXPECT_EQ(bool(globals->get("rasterizer/use_fragment_lighting")), true);
	EXPECT_EQ(int(globals->get("rasterizer/shadow_filter")), 1);
	EXPECT_EQ(bool(globals->get("rasterizer/fp16_framebuffer")), true);
	EXPECT_EQ(bool(globals->get("rasterizer/trilinear_mipmap_filter")), true);
	EXPECT_EQ(double(globals->get("rasterizer/anisotropic_filter_level")), 4.0);
	EXPECT_EQ(int(globals->get("rasterizer/max_shadow_buffer_size")), 1024);
	EXPECT_EQ(bool(globals->get("rasterizer/use_pixel_snap")), false);
	// The setting's 1 read back as the technique it selects. The fields below show what the
	// fixture's own constructor arguments left.
	EXPECT_EQ(rasterizer->shadow_filter, Rasterizer::SHADOW_FILTER_PCF5);
	EXPECT_FALSE(rasterizer->use_fast_texture_filter);
	EXPECT_TRUE(rasterizer->keep_copies);
	EXPECT_FALSE(rasterizer->use_reload_hooks);

	// The fragment-lighting switch of the constructor has no effect; the
	// reload-hook switch answers the feature query.
	GLES2ExtraRasterizer no_fragment_lighting(false, true);
	EXPECT_TRUE(no_fragment_lighting.rasterizer->fragment_lighting);
	EXPECT_TRUE(no_fragment_lighting.rasterizer->has_feature(VisualServer::FEATURE_NEEDS_RELOAD_HOOK));
	// Asked of the fixture's driver while the other one is still alive: the answer belongs to each
	// driver and is not shared between them.
	EXPECT_FALSE(rasterizer->has_feature(VisualServer::FEATURE_NEEDS_RELOAD_HOOK));
	EXPECT_TRUE(rasterizer->has_feature(VisualServer::FEATURE_SHADERS));
	EXPECT_FALSE(rasterizer->has_feature(VisualServer::FEATURE_MULTITHREADED));
}

TEST_F(GLES2RasterizerTest, InitLeavesTheFixedCapabilityFlagsOfThisBackEnd) {
	struct Row {
		const char *name;
		bool value;
		bool expected;
	};
	const RasterizerGLES2 &r = *rasterizer;
	// The flags are copied when the table is built, after the fixture has run init, so each row
	// shows what init left. The expected values fit the desktop GL these tests run on, and another
	// GL may need other values. The name serves only to tell the failing row.
	const Row rows[] = {
		{ "pvr_supported", r.pvr_supported, false },
		{ "pvr_srgb_supported", r.pvr_srgb_supported, false },
		{ "s3tc_supported", r.s3tc_supported, true },
		{ "s3tc_srgb_supported", r.s3tc_srgb_supported, true },
		{ "latc_supported", r.latc_supported, true },
		{ "etc_supported", r.etc_supported, false },
		{ "atitc_supported", r.atitc_supported, false },
		{ "npo2_textures_available", r.npo2_textures_available, true },
		// Mesa completes a framebuffer with a depth texture.
		{ "read_depth_supported", r.read_depth_supported, true },
		{ "use_rgba_shadowmaps", r.use_rgba_shadowmaps, false },
		{ "use_framebuffers", r.use_framebuffers, true },
		{ "full_float_fb_supported", r.full_float_fb_supported, true },
		{ "use_shadow_mapping", r.use_shadow_mapping, true },
		{ "use_fp16_fb", r.use_fp16_fb, true },
		{ "srgb_supported", r.srgb_supported, true },
		{ "float_linear_supported", r.float_linear_supported, true },
		{ "use_hw_skeleton_xform", r.use_hw_skeleton_xform, false },
		{ "use_depth24", r.use_depth24, true },
		{ "use_texture_instancing", r.use_texture_instancing, false },
		{ "use_attribute_instancing", r.use_attribute_instancing, true },
		{ "use_anisotropic_filter", r.use_anisotropic_filter, true },
		{ "use_half_float", r.use_half_float, true },
		{ "fragment_lighting", r.fragment_lighting, true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(row.value, row.expected);
	}
	// These two limits differ between GL implementations, so they are compared with what the
	// running GL answers and not with fixed numbers.
	GLint units = 0, size = 0;
	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
	EXPECT_EQ(r.max_texture_units, units);
	EXPECT_EQ(r.max_texture_size, size);
	// The starting points of the two counters: scene_pass begins at 1, while frame begins at 0 and
	// reads 1 after the first begin_frame.
	EXPECT_EQ(r.scene_pass, 1u);
	EXPECT_EQ(r.frame, 0u);
	EXPECT_NE(r.white_tex, 0u);
	// GL keeps an error until it is asked for, so a single check at the end covers all the calls
	// before it.
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2RasterizerTest, WhiteTextureIsEightByEightWhiteWithMipmaps) {
	glBindTexture(GL_TEXTURE_2D, rasterizer->white_tex);
	GLint w = 0, h = 0, w3 = 0;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
	// Level 3 is the last of the chain: 8, 4, 2, 1. A width of 1 shows that the mipmaps go all the
	// way down.
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &w3);
	EXPECT_EQ(w, 8);
	EXPECT_EQ(h, 8);
	EXPECT_EQ(w3, 1);
	// Every level is white, so sampling it at any distance gives white.
	unsigned char texels[8 * 8 * 3];
	// The loop below reads the rows as tightly packed. With GL's default alignment of 4, a row of
	// level 2, which is 2 texels or 6 bytes wide, would be padded to 8 bytes, and the count would
	// take in padding bytes.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	// Mesa's software driver may hand a generated level back before the
	// blit that fills it has run on its rasterizer thread (all zeros, now
	// and then on a loaded machine): let the GL finish first.
	glFinish();
	for (int level = 0; level < 4; level++) {
		SCOPED_TRACE(level);
		GLint lw = 0;
		glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &lw);
		EXPECT_EQ(lw, 8 >> level);
		// The array is sized for level 0, 8 * 8 * 3 = 192 bytes, and each smaller level overwrites
		// its start. Only lw * lw * 3 bytes of it belong to the current level.
		glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, texels);
		// Counted first and checked once, so a bad level gives one failure and not up to 192.
		int not_white = 0;
		for (int i = 0; i < lw * lw * 3; i++)
			not_white += texels[i] != 255;
		EXPECT_EQ(not_white, 0);
	}
	glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(GLES2RasterizerTest, AnisotropicLevelIsTheSmallerOfTheGLMaximumAndTheSetting) {
	GLfloat gl_max = 0;
	glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &gl_max);
	// The checks below need the setting of 4 to be the smaller side. On a GL with a maximum of 2
	// the level would be 2 and the next line would fail for a reason unrelated to the driver.
	ASSERT_GE(gl_max, 4.0f);
	EXPECT_EQ(rasterizer->anisotropic_level, 4.0f);

	globals->set("rasterizer/anisotropic_filter_level", 1000.0);
	// init reads this setting afresh on each call, so the same driver can be started again to see
	// a new value.
	rasterizer->init();
	EXPECT_EQ(rasterizer->anisotropic_level, gl_max);
	globals->set("rasterizer/anisotropic_filter_level", 2.5);
	rasterizer->init();
	EXPECT_EQ(rasterizer->anisotropic_level, 2.5f);
	// 1 is the lowest level accepted, so it is kept as it stands and not reported like the values
	// below it.
	globals->set("rasterizer/anisotropic_filter_level", 1.0);
	rasterizer->init();
	EXPECT_EQ(rasterizer->anisotropic_level, 1.0f);

	// A level GL would refuse on every texture is reported and 4 used.
	for (double level : { 0.5, -1.0, double(NAN) }) {
		// NaN compares false with every number, so a plain "level < 1" test would let it through.
		// Its pass shows that it is caught as well.
		SCOPED_TRACE(level);
		globals->set("rasterizer/anisotropic_filter_level", level);
		OutputCapture cap;
		rasterizer->init();
		EXPECT_EQ(rasterizer->anisotropic_level, 4.0f);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "\"rasterizer/anisotropic_filter_level\" is below 1 or not a number: 4 is used." });
	}
	// Puts the default back, so the last refused value does not stay in the settings.
	globals->set("rasterizer/anisotropic_filter_level", 4.0);
}

TEST_F(GLES2RasterizerTest, DefaultBoneTexelsAreIdentityRowsThenZeros) {
	const Vector<float> &skel = rasterizer->skel_default;
	// 4096 floats are 1024 RGBA texels. A bone takes 3 texels, or 12 floats, so 341 whole bones
	// fill 4092 floats and one texel is left over. The check is fatal because the loops below
	// index up to 4095.
	ASSERT_EQ(skel.size(), 4096);
	// Three rows of four: the upper part of an identity matrix, with the translation in the last
	// column of each row. The constant row 0, 0, 0, 1 is not stored.
	const float identity_rows[12] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0 };
	int mismatches = 0;
	for (int bone = 0; bone < 341; bone++) {
		for (int k = 0; k < 12; k++)
			mismatches += skel[bone * 12 + k] != identity_rows[k];
	}
	EXPECT_EQ(mismatches, 0);
	for (int k = 4092; k < 4096; k++)
		EXPECT_EQ(skel[k], 0.0f) << k;
}

TEST_F(GLES2RasterizerTest, RenderInfoReportsTheCountersAndMemory) {
	// Each counter gets a different value, so a query that answers from the wrong counter shows
	// up.
	rasterizer->_rinfo.texture_mem = 12345;
	rasterizer->_rinfo.object_count = 1;
	rasterizer->_rinfo.vertex_count = 2;
	rasterizer->_rinfo.mat_change_count = 3;
	rasterizer->_rinfo.shader_change_count = 4;
	rasterizer->_rinfo.surface_count = 5;
	rasterizer->_rinfo.draw_calls = 6;
	// No row of the table below reports this counter, so its reset is checked on the field itself
	// at the end of the test.
	rasterizer->_rinfo.ci_draw_commands = 7;
	struct Row {
		VisualServer::RenderInfo info;
		int expected;
	};
	// Total video memory and vertex memory answer 0 here, while memory in use and texture memory
	// both give the texture counter.
	const Row rows[] = {
		{ VisualServer::INFO_OBJECTS_IN_FRAME, 1 },
		{ VisualServer::INFO_VERTICES_IN_FRAME, 2 },
		{ VisualServer::INFO_MATERIAL_CHANGES_IN_FRAME, 3 },
		{ VisualServer::INFO_SHADER_CHANGES_IN_FRAME, 4 },
		{ VisualServer::INFO_SURFACE_CHANGES_IN_FRAME, 5 },
		{ VisualServer::INFO_DRAW_CALLS_IN_FRAME, 6 },
		{ VisualServer::INFO_USAGE_VIDEO_MEM_TOTAL, 0 },
		{ VisualServer::INFO_VIDEO_MEM_USED, 12345 },
		{ VisualServer::INFO_TEXTURE_MEM_USED, 12345 },
		{ VisualServer::INFO_VERTEX_MEM_USED, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(int(row.info));
		EXPECT_EQ(rasterizer->get_render_info(row.info), row.expected);
	}

	// A frame starts every counter but the texture memory afresh.
	rasterizer->draw_next_frame = true;
	// One call does three things checked here: it advances the frame number, clears the request
	// for another frame and resets the counters.
	rasterizer->begin_frame();
	EXPECT_EQ(rasterizer->frame, 1u);
	EXPECT_FALSE(rasterizer->needs_to_draw_next_frame());
	for (const Row &row : rows) {
		SCOPED_TRACE(int(row.info));
		// The texture memory belongs to textures that outlive the frame, so the two queries that
		// read it must still give 12345.
		bool memory = row.info == VisualServer::INFO_VIDEO_MEM_USED || row.info == VisualServer::INFO_TEXTURE_MEM_USED;
		EXPECT_EQ(rasterizer->get_render_info(row.info), memory ? 12345 : 0);
	}
	EXPECT_EQ(rasterizer->_rinfo.ci_draw_commands, 0);
}

// ---- the built-in programs ----

struct GLES2ProgramRow {
	// On, it adds USE_PIXEL_SNAP to the canvas program's expected switches and to no other
	// program's.
	bool pixel_snap;
	// Works the other way round: the copy program gets its extra switch, USE_8BIT_HDR, when this
	// is off.
	bool fp16;
};

class GLES2StartupProgramTest : public RasterizerGLES2Test, public ::testing::WithParamInterface<GLES2ProgramRow> {
protected:
	// The settings are written here and not in the test body, because by then init has run and the
	// programs have their switches.
	void configure(Globals *p_globals) override {
		p_globals->set("rasterizer/use_pixel_snap", GetParam().pixel_snap);
		p_globals->set("rasterizer/fp16_framebuffer", GetParam().fp16);
	}
};

TEST_P(GLES2StartupProgramTest, InitLeavesEachProgramLinkableWithItsStartUpSwitches) {
	const GLES2ProgramRow &row = GetParam();
	RasterizerGLES2 &r = *rasterizer;
	struct Row {
		const char *name;
		ShaderGLES2 *program;
		uint32_t expected_mask;
	};
	// The shaders' enumerators are bit numbers, so each mask is built by shifting.
	// USE_GLES_OVER_GL is expected in every program and USE_DEPTH_SHADOWS in all but the copy
	// program.
	const Row rows[] = {
		{ "material", r.material_shader, (1u << MaterialShaderGLES2::USE_GLES_OVER_GL) | (1u << MaterialShaderGLES2::USE_DEPTH_SHADOWS) },
		{ "canvas", r.canvas_shader, (1u << CanvasShaderGLES2::USE_GLES_OVER_GL) | (1u << CanvasShaderGLES2::USE_DEPTH_SHADOWS) | (row.pixel_snap ? 1u << CanvasShaderGLES2::USE_PIXEL_SNAP : 0u) },
		{ "canvas shadow", r.canvas_shadow_shader, (1u << CanvasShadowShaderGLES2::USE_GLES_OVER_GL) | (1u << CanvasShadowShaderGLES2::USE_DEPTH_SHADOWS) },
		{ "copy", r.copy_shader, (1u << CopyShaderGLES2::USE_GLES_OVER_GL) | (row.fp16 ? 0u : 1u << CopyShaderGLES2::USE_8BIT_HDR) },
	};
	for (const Row &p : rows) {
		SCOPED_TRACE(p.name);
		ASSERT_NE(p.program, nullptr);
		// Opened anew for each program, so any text printed while that program is bound counts
		// against it alone.
		OutputCapture capture;
		EXPECT_TRUE(p.program->bind());
		EXPECT_EQ(capture.text(), "");
		// Compared as a whole: a switch set without need fails here just as a missing one does.
		EXPECT_EQ(p.program->get_version_key().version, p.expected_mask);
		EXPECT_EQ(p.program->get_version_key().code_version, 0u);
		p.program->unbind();
	}
	EXPECT_NE(r.blur_shader, nullptr);
	EXPECT_NE(r.shader_precompiler, nullptr);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

// Two rows are enough to see both settings on and off, as they act on different programs. The
// instances are named NoSnapFp16 and PixelSnapEightBit.
INSTANTIATE_TEST_SUITE_P(Switches, GLES2StartupProgramTest,
		::testing::Values(GLES2ProgramRow{ false, true }, GLES2ProgramRow{ true, false }),
		[](const ::testing::TestParamInfo<GLES2ProgramRow> &p_info) { return std::string(p_info.param.pixel_snap ? "PixelSnap" : "NoSnap") + (p_info.param.fp16 ? "Fp16" : "EightBit"); });

// ---- the shadow-map ladder ----

struct GLES2LadderRow {
	int setting;
	// The expected sizes from the largest map down. It may be empty, when the setting itself is
	// below 16.
	std::vector<int> near_sizes;
	// The blur map takes the full size of the setting and is made even when there is no near map,
	// as the row for 8 shows.
	int blur_size;
};

class GLES2ShadowLadderTest : public RasterizerGLES2Test, public ::testing::WithParamInterface<GLES2LadderRow> {
protected:
	// Written before the test body runs, because _shadow_make_maps builds the ladder from this
	// setting.
	void configure(Globals *p_globals) override {
		p_globals->set("rasterizer/max_shadow_buffer_size", GetParam().setting);
	}
};

TEST_P(GLES2ShadowLadderTest, NearMapsHalveFromTheSettingDownToSixteen) {
	const GLES2LadderRow &row = GetParam();
	rasterizer->_shadow_make_maps(); // as the first shadowed light does
	std::vector<int> sizes;
	for (int i = 0; i < rasterizer->near_shadow_buffers.size(); i++) {
		const RasterizerGLES2::ShadowBuffer &sb = rasterizer->near_shadow_buffers[i];
		sizes.push_back(sb.size);
		// No light has asked for a map yet, so none of them may be marked as lent.
		EXPECT_EQ(sb.owner, nullptr);
		EXPECT_EQ(glIsFramebuffer(sb.fbo), GLboolean(GL_TRUE));
		// Depth textures are readable here, so every map is one.
		EXPECT_EQ(glIsTexture(sb.depth), GLboolean(GL_TRUE));
		EXPECT_EQ(sb.rgba, 0u);
		GLint w = 0;
		glBindTexture(GL_TEXTURE_2D, sb.depth);
		// The recorded size is compared with the storage GL really has, since a light draws into
		// the one and is told the other.
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
		EXPECT_EQ(w, sb.size);
	}
	glBindTexture(GL_TEXTURE_2D, 0);
	// Halving is whole-number division: 1000 gives 500, 250, 125, 62 and 31. The next would be 15,
	// which is under 16, so the ladder ends there.
	EXPECT_EQ(sizes, row.near_sizes);
	EXPECT_EQ(rasterizer->blur_shadow_buffer.size, row.blur_size);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Sizes, GLES2ShadowLadderTest,
		::testing::Values(
				GLES2LadderRow{ 1024, { 1024, 512, 256, 128, 64, 32, 16 }, 1024 },
				GLES2LadderRow{ 1000, { 1000, 500, 250, 125, 62, 31 }, 1000 },
				GLES2LadderRow{ 16, { 16 }, 16 },
				GLES2LadderRow{ 8, {}, 8 },
				// Above 8192 a side: reported, and the default ladder made.
				GLES2LadderRow{ 8193, { 1024, 512, 256, 128, 64, 32, 16 }, 1024 },
				GLES2LadderRow{ 2147483647, { 1024, 512, 256, 128, 64, 32, 16 }, 1024 }),
		[](const ::testing::TestParamInfo<GLES2LadderRow> &p_info) { return "Setting" + std::to_string(p_info.param.setting); });

class GLES2ShadowMapsOnDemandTest : public RasterizerGLES2Test {};

TEST_F(GLES2ShadowMapsOnDemandTest, TheFirstLightToAskMakesTheMapsAndKeepsTheFrameBindings) {
	// After init alone there must be no maps at all, neither near maps nor the blur map.
	EXPECT_EQ(rasterizer->near_shadow_buffers.size(), 0);
	EXPECT_EQ(rasterizer->blur_shadow_buffer.fbo, 0u);
	RID light = rasterizer->light_create(VisualServer::LIGHT_SPOT);
	// Two instances of one light. Each borrows a map of its own, so the second request has to find
	// a different one.
	RID first = rasterizer->light_instance_create(light);
	RID second = rasterizer->light_instance_create(light);

	// What a frame has bound when its shadow passes begin.
	GLuint fbo = 0, rbo = 0, tex = 0;
	// Real objects with names other than 0, and a texture unit other than the first. Code that
	// just reset the bindings to 0, or went back to unit 0, would otherwise look as if it had
	// restored them.
	glGenFramebuffers(1, &fbo);
	glGenRenderbuffers(1, &rbo);
	glGenTextures(1, &tex);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	glBindRenderbuffer(GL_RENDERBUFFER, rbo);
	glActiveTexture(GL_TEXTURE3);
	glBindTexture(GL_TEXTURE_2D, tex);

	ASSERT_TRUE(rasterizer->shadow_allocate_near(first));
	// The default setting of 1024 gives the seven maps from 1024 down to 16.
	ASSERT_EQ(rasterizer->near_shadow_buffers.size(), 7);
	EXPECT_EQ(rasterizer->light_instance_get_shadow_size(first, 0), 512); // half of the largest
	EXPECT_EQ(glIsFramebuffer(rasterizer->blur_shadow_buffer.fbo), GLboolean(GL_TRUE));
	EXPECT_EQ(rasterizer->blur_shadow_buffer.size, 1024);
	GLint bound_fbo = 0, bound_rbo = 0, active = 0, bound_tex = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound_fbo);
	glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound_rbo);
	glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
	// This query answers for the active unit, which the line above has read: it is unit 3 that
	// must still hold the texture.
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_tex);
	EXPECT_EQ(GLuint(bound_fbo), fbo);
	EXPECT_EQ(GLuint(bound_rbo), rbo);
	EXPECT_EQ(active, GL_TEXTURE3);
	EXPECT_EQ(GLuint(bound_tex), tex);

	// The next request lends from the same maps.
	const GLuint largest = rasterizer->near_shadow_buffers[0].fbo;
	ASSERT_TRUE(rasterizer->shadow_allocate_near(second));
	EXPECT_EQ(rasterizer->near_shadow_buffers[0].fbo, largest);
	// The 512 map is still held by the first instance, so the second gets the next size down.
	EXPECT_EQ(rasterizer->light_instance_get_shadow_size(second, 0), 256);

	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	// Unit 3 is still active here, so its texture is unbound before unit 0 is made active again.
	glBindTexture(GL_TEXTURE_2D, 0);
	glActiveTexture(GL_TEXTURE0);
	glDeleteFramebuffers(1, &fbo);
	glDeleteRenderbuffers(1, &rbo);
	glDeleteTextures(1, &tex);
	// Both instances go before the light they were created from.
	rasterizer->free(first);
	rasterizer->free(second);
	rasterizer->free(light);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

// ---- shadow maps without depth textures ----

class GLES2ShadowBufferTest : public RasterizerGLES2Test {};

TEST_F(GLES2ShadowBufferTest, AnRGBAMapHasAColourTextureAndADepthBuffer) {
	RasterizerGLES2::ShadowBuffer sb;
	// The second argument says whether a depth texture is used. With false, depth is packed into a
	// colour texture and a renderbuffer does the depth test.
	ASSERT_TRUE(sb.init(64, false));
	EXPECT_EQ(sb.size, 64);
	// The packed-depth colour texture is the map the light set-up samples.
	EXPECT_EQ(glIsTexture(sb.depth), GLboolean(GL_TRUE));
	// The colour texture is kept in the depth field and not in this one, so code that samples the
	// map needs no second path.
	EXPECT_EQ(sb.rgba, 0u);
	EXPECT_EQ(glIsRenderbuffer(sb.rbo), GLboolean(GL_TRUE));
	// Starts at -1, so a query that wrote nothing could not pass for the expected 0.
	GLint bound = -1;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
	// init must leave framebuffer 0 bound, not its own, or later drawing would go into the shadow
	// map.
	EXPECT_EQ(bound, 0);
	glBindFramebuffer(GL_FRAMEBUFFER, sb.fbo);
	EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

TEST_F(GLES2ShadowBufferTest, AMapOfNoSizeIsRefused) {
	RasterizerGLES2::ShadowBuffer sb;
	OutputCapture capture;
	EXPECT_FALSE(sb.init(0, true));
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' p_size <= 0 ' is true. returned: false" });
	// The size is refused before any GL object is made, so there is nothing to release.
	EXPECT_EQ(sb.fbo, 0u);
	EXPECT_EQ(drain_gl_errors(), GLenum(GL_NO_ERROR));
}

} // namespace
