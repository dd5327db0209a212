/*************************************************************************/
/*  test_copy_programs.cpp                                               */
/*************************************************************************/
// The copy and blur programs on the real GL: every switch compiles alone and
// in the groups the post-processing chain draws with, and each step of the
// copy program gives its values, drawn into a float target from flat float
// textures so that results come back unrounded.

#include "drivers/gles2/shaders/blur_shader_gles2.h"
#include "drivers/gles2/shaders/copy_shader_gles2.h"

#include "program_draw_util.h"
#include "support/gl_test_context.h"
#include "support/test_env.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using program_draw_util::FloatTarget;
using program_draw_util::RGBA;
typedef CopyShaderGLES2 Copy;

// Texture units of the copy program's samplers in these tests.
enum CopyTestUnit {
	// The values are used twice: as the number handed to a sampler uniform, and as the position of
	// the texture in the array that EachStepGivesItsValues builds, so enum order and array order
	// must stay the same.
	COPY_TEST_UNIT_SOURCE = 0,
	COPY_TEST_UNIT_GLOW = 1,
	COPY_TEST_UNIT_HDR = 2,
	COPY_TEST_UNIT_VD_LUM = 3,
};

// Each test gets a fresh program object, and bind_with() then moves that one object from version
// to version. Uniforms therefore have to be set after bind_with(), once the wanted version is the
// bound one.
class CopyProgramTest : public varlo_test::GLTest {
protected:
	CopyShaderGLES2 copy;

	void SetUp() override {
		varlo_test::GLTest::SetUp();
		// A fatal failure in the base SetUp() only returns from that function, so it has to be
		// tested here before init() is called on a program that may have no context.
		if (HasFatalFailure()) {
			return;
		}
		copy.init();
	}
	void TearDown() override {
		// The program is unbound first, while the base fixture is still set up and the member
		// object still exists.
		copy.unbind();
		varlo_test::GLTest::TearDown();
	}

	// Switches exactly the given conditionals on (desktop prologue always)
	// and binds; true when the version compiled and linked.
	bool bind_with(const std::vector<Copy::Conditionals> &p_on) {
		// Switches keep their state between calls, so all are cleared first. The loop relies on
		// USE_NO_ALPHA having the highest value; a conditional placed after it would leak from one
		// case into the next.
		for (int j = 0; j <= Copy::USE_NO_ALPHA; j++) {
			copy.set_conditional((Copy::Conditionals)j, false);
		}
		// This has to follow the loop, which clears the desktop switch along with the others when
		// it falls in that range.
		copy.set_conditional(Copy::USE_GLES_OVER_GL, true);
		for (Copy::Conditionals c : p_on) {
			copy.set_conditional(c, true);
		}
		copy.bind();
		// Success is read from the version itself, and the comparison with get_active() also
		// checks that this object, and not another shader, is the one now current.
		const ShaderGLES2::Version *v = copy.get_bound_version();
		return v && v->ok && ShaderGLES2::get_active() == &copy;
	}

	// Draws the whole 4x4 target with the bound version.
	static void draw_full_quad() {
		// Each entry is attribute location, components per vertex, data. Location 0 takes the
		// clip-space position, 4 and 5 both take the same texture coordinates, and the four
		// corners form a fan of two triangles.
		program_draw_util::draw_arrays(GL_TRIANGLE_FAN, 4, {
																   { 0, 4, program_draw_util::clip_quad() },
																   { 4, 2, program_draw_util::uv_quad() },
																   { 5, 2, program_draw_util::uv_quad() },
														   });
	}
};

// Gives the enumerator numbers, not their names, so a trace such as "3 7 " has to be looked up in
// the enum of the copy shader's header.
std::string copy_test_names(const std::vector<Copy::Conditionals> &p_on) {
	std::string s;
	for (Copy::Conditionals c : p_on) {
		s += std::to_string((int)c) + " ";
	}
	return s;
}

// Every conditional alone, and the groups the drawing code switches on
// together: the glow and luminance passes, the blurs of glow buffers and
// shadow maps, the final composite in each tone mapper and glow blend, and
// backgrounds.
TEST_F(CopyProgramTest, EveryConditionalAloneAndTheDrawnGroupsCompileAndLink) {
	std::vector<std::vector<Copy::Conditionals>> variants;
	// The entry for the desktop switch itself adds nothing to what bind_with() sets anyway, so it
	// stands for the program with no other conditional on.
	for (int j = 0; j <= Copy::USE_NO_ALPHA; j++) {
		variants.push_back({ (Copy::Conditionals)j });
	}
	const std::vector<std::vector<Copy::Conditionals>> groups = {
		{ Copy::USE_GLOW_COPY, Copy::USE_HDR },
		{ Copy::USE_GLOW_COPY, Copy::USE_HDR, Copy::USE_8BIT_HDR },
		{ Copy::USE_GLOW_COPY, Copy::USE_HDR, Copy::USE_AUTOWHITE },
		{ Copy::BLUR_V_PASS, Copy::USE_HIGHP_SOURCE },
		{ Copy::BLUR_H_PASS, Copy::USE_NO_ALPHA },
		{ Copy::SHADOW_BLUR_V_PASS, Copy::USE_RGBA_DEPTH },
		{ Copy::SHADOW_BLUR_H_PASS, Copy::USE_RGBA_DEPTH },
		{ Copy::USE_HDR_COPY, Copy::USE_8BIT_HDR },
		{ Copy::USE_HDR_REDUCE, Copy::USE_HDR_STORE },
		{ Copy::USE_HDR_REDUCE, Copy::USE_HDR_STORE, Copy::USE_8BIT_HDR },
		{ Copy::USE_HDR_REDUCE, Copy::USE_HDR_STORE, Copy::USE_AUTOWHITE },
		{ Copy::USE_HDR_REDUCE, Copy::USE_AUTOWHITE },
		{ Copy::USE_GLOW, Copy::USE_HDR, Copy::USE_BCS, Copy::USE_SRGB, Copy::USE_FXAA, Copy::USE_ENERGY, Copy::USE_NO_ALPHA },
		{ Copy::USE_GLOW, Copy::USE_GLOW_SCREEN, Copy::USE_HDR, Copy::USE_REINHARDT_TONEMAPPER, Copy::USE_AUTOWHITE, Copy::USE_BCS, Copy::USE_SRGB },
		{ Copy::USE_GLOW, Copy::USE_GLOW_SOFTLIGHT, Copy::USE_HDR, Copy::USE_LOG_TONEMAPPER, Copy::USE_8BIT_HDR, Copy::USE_FXAA },
		{ Copy::USE_GLOW, Copy::USE_GLOW_SOFTLIGHT, Copy::USE_HDR, Copy::USE_REINHARDT_TONEMAPPER, Copy::USE_8BIT_HDR },
		{ Copy::USE_CUBEMAP, Copy::USE_ENERGY, Copy::USE_NO_ALPHA },
		{ Copy::USE_ENERGY, Copy::USE_CUSTOM_ALPHA, Copy::HIGHP_SOURCE },
	};
	variants.insert(variants.end(), groups.begin(), groups.end());

	// The capture starts before the first bind, so that errors reported while any of the variants
	// is built end up in it.
	varlo_test::OutputCapture capture;
	for (const std::vector<Copy::Conditionals> &v : variants) {
		SCOPED_TRACE(copy_test_names(v));
		// EXPECT rather than ASSERT lets the remaining variants run after one fails, so a single
		// run names all the broken combinations.
		EXPECT_TRUE(bind_with(v));
	}
	EXPECT_EQ(std::vector<std::string>(), capture.errors());
	// One version per entry is expected, so a new group has to differ as a set from the groups
	// above and from the single conditionals.
	EXPECT_EQ((int)variants.size(), copy.get_version_count());
}

// One drawn step: the switches, flat textures (source; glow on unit 1; the
// luminance textures on units 2 and 3), the uniforms, and the colour every
// pixel must get.
struct CopyStepCase {
	const char *name;
	std::vector<Copy::Conditionals> on;
	RGBA source;
	RGBA glow;
	// In the float cases red holds the average luminance and green the white level. With
	// USE_8BIT_HDR the luminance is packed over the four channels instead, where { 0, 0, 0, 0.25 }
	// stands for 0.25.
	RGBA lum;
	// The luminance that eye adaptation starts from. The rate is time delta times speed: 0 * 5 = 0
	// keeps the stored 0.6, while 0.5 * 2 = 1 moves all the way to the new 0.35. With a lower
	// bound of 0.5 that same 0.35 comes out as 0.5.
	RGBA stored_lum;
	// Runs after the version is bound and before the draw. A case that needs the glow or
	// stored-luminance texture must also point that sampler at its unit here, as the test body
	// sets just SOURCE and HDR_SOURCE.
	std::function<void(CopyShaderGLES2 &)> uniforms;
	RGBA expected;
	// Largest allowed difference per channel. 0 demands the exact float, which suits plain copies
	// and replaced alpha; the cases with pow or log get more room than simple arithmetic.
	float tolerance;
};

// Linear near black and a power curve above. Both branches give about 0.04045 at 0.0031308, so it
// hardly matters on which side of the limit a rounded float falls.
double copy_test_srgb(double p_c) {
	return p_c < 0.0031308 ? 12.92 * p_c : 1.055 * std::pow(p_c, 1.0 / 2.4) - 0.055;
}

// Returns the factor for the colour, not a mapped luminance. With exposure 1.5, average 0.5 and
// source luminance 0.364, l is 1.092; a white of 2 then gives 1.092 * 1.546 / 2.092, about 0.807,
// so a red of 0.2 becomes about 0.161. p_white divides l as it is, without being squared here.
double copy_test_reinhard(double p_exposure, double p_lum, double p_src_lum, double p_white) {
	double l = p_exposure / p_lum * p_src_lum;
	return l * (1.0 + l / p_white) / (1.0 + l);
}

// p_g is the blend operand, neutral at 0.5, where the colour comes back unchanged. For p_g = 1, a
// colour of 0.2 takes the polynomial branch and gives 0.448, and 0.64 takes the square root and
// gives 0.8. In the soft-light case a glow of 0 has to leave blue at 0.6, which is this neutral
// result and not what p_g = 0 would give.
double copy_test_soft_light(double p_c, double p_g) {
	if (p_g <= 0.5) {
		return p_c - (1.0 - 2.0 * p_g) * p_c * (1.0 - p_c);
	}
	if (p_c <= 0.25) {
		return p_c + (2.0 * p_g - 1.0) * (4.0 * p_c * (4.0 * p_c + 1.0) * (p_c - 1.0) + 7.0 * p_c);
	}
	return p_c + (2.0 * p_g - 1.0) * (std::sqrt(p_c) - p_c);
}

TEST_F(CopyProgramTest, EachStepGivesItsValues) {
	// The four channels differ, so a swapped channel or an alpha that is treated like a colour
	// shows up in the result.
	const RGBA c = { { 0.2f, 0.4f, 0.6f, 0.8f } };
	const RGBA none = { { 0, 0, 0, 0 } };
	// One texel of the 4x4 source textures in texture coordinates.
	const float px = 1.0f / 4.0f;
	// Builds a uniform setter for a given gain. The inner lambda captures by value because it
	// outlives this call inside the case table.
	auto blur = [px](float p_magnitude) {
		return [px, p_magnitude](CopyShaderGLES2 &s) {
			s.set_uniform(Copy::PIXEL_SIZE, Vector2(px, px));
			s.set_uniform(Copy::PIXEL_SCALE, 1.0f);
			s.set_uniform(Copy::BLUR_MAGNITUDE, p_magnitude);
		};
	};
	auto nothing = [](CopyShaderGLES2 &) {};
	// The weights add up to 1, and for c the sum is 0.06 + 0.232 + 0.072 = 0.364.
	const double lum = 0.3 * 0.2 + 0.58 * 0.4 + 0.12 * 0.6;
	const double r_white = copy_test_reinhard(1.5, 0.5, lum, 2.0);
	// The automatic white point scales the fixed 2.0 by the square of twice the green value: 2 *
	// 1.5 * 1.5 = 4.5. The higher white lowers the factor from about 0.807 to about 0.649.
	const double r_autowhite = copy_test_reinhard(1.5, 0.5, lum, 2.0 * (2.0 * 0.75) * (2.0 * 0.75));
	// Divisor of the logarithmic mapper, ln(1 + average luminance) = ln 1.5, about 0.405. Red then
	// becomes 1.5 * ln 1.2 / 0.405, about 0.674.
	const double log_l = std::log(0.5 + 1.0);
	// Covers both ends and the limit between the two branches. Alpha is 0.003 because encoding it
	// by mistake would give about 0.039, far outside the tolerance.
	const RGBA srgb_in = { { 0.0f, 1.0f, 0.0031308f, 0.003f } };

	// Columns follow CopyStepCase. Some results worked out: brightness 0.5 turns red 0.2 into 0.1,
	// and contrast 2 about the middle 0.5 makes it -0.3, which a clamped target could not hold.
	// HDR glow takes the brightest channel 0.6, less the threshold 0.4, times scale 2, so 0.4 of
	// the colour is added to rgb times alpha: red is 0.16 + 0.08 = 0.24. Screen glow is c + g - c
	// * g, for red 0.2 + 0.5 - 0.1 = 0.6. The 8-bit adaptation heads for 0.5 but stops at 1.5 / 4
	// = 0.375.
	const std::vector<CopyStepCase> cases = {
		{ "plain copy", {}, c, none, none, none, nothing, c, 0.0f },
		{ "flat source passes FXAA unchanged", { Copy::USE_FXAA }, c, none, none, none, [px](CopyShaderGLES2 &s) { s.set_uniform(Copy::PIXEL_SIZE, Vector2(px, px)); }, c, 1e-6f },
		{ "bcs (1, 1, 1) keeps the colour", { Copy::USE_BCS }, c, none, none, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::BCS, Vector3(1, 1, 1)); }, c, 1e-6f },
		{ "saturation 0 gives grey at a third of the sum", { Copy::USE_BCS }, c, none, none, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::BCS, Vector3(1, 1, 0)); }, { { 1.2f * 0.33333f, 1.2f * 0.33333f, 1.2f * 0.33333f, 0.8f } }, 1e-6f },
		{ "brightness then contrast", { Copy::USE_BCS }, c, none, none, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::BCS, Vector3(0.5f, 2.0f, 1.0f)); }, { { 0.5f + (0.1f - 0.5f) * 2.0f, 0.5f + (0.2f - 0.5f) * 2.0f, 0.5f + (0.3f - 0.5f) * 2.0f, 0.8f } }, 1e-6f },
		{ "flat source through a vertical box blur of gain 1", { Copy::BLUR_V_PASS }, c, none, none, none, blur(1.0f), c, 1e-6f },
		{ "horizontal box blur of gain 0.5 halves all four channels", { Copy::BLUR_H_PASS }, c, none, none, none, blur(0.5f), { { 0.1f, 0.2f, 0.3f, 0.4f } }, 1e-6f },
		{ "linear tone mapping with exposure equal to the luminance", { Copy::USE_HDR }, c, none, { { 0.5f, 0, 0, 1 } }, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::TONEMAP_EXPOSURE, 0.5f); }, c, 1e-6f },
		{ "8-bit luminance is unpacked and scaled by the range", { Copy::USE_HDR, Copy::USE_8BIT_HDR }, c, none, { { 0, 0, 0, 0.25f } }, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::TONEMAP_EXPOSURE, 2.0f); }, { { 0.2f * 8, 0.4f * 8, 0.6f * 8, 0.8f } }, 1e-6f },
		{ "Reinhard", { Copy::USE_HDR, Copy::USE_REINHARDT_TONEMAPPER }, c, none, { { 0.5f, 0.75f, 0, 1 } }, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::TONEMAP_EXPOSURE, 1.5f); s.set_uniform(Copy::TONEMAP_WHITE, 2.0f); }, { { float(0.2 * r_white), float(0.4 * r_white), float(0.6 * r_white), 0.8f } }, 1e-6f },
		{ "Reinhard with the white point from green", { Copy::USE_HDR, Copy::USE_REINHARDT_TONEMAPPER, Copy::USE_AUTOWHITE }, c, none, { { 0.5f, 0.75f, 0, 1 } }, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::TONEMAP_EXPOSURE, 1.5f); s.set_uniform(Copy::TONEMAP_WHITE, 2.0f); }, { { float(0.2 * r_autowhite), float(0.4 * r_autowhite), float(0.6 * r_autowhite), 0.8f } }, 1e-6f },
		{ "logarithmic", { Copy::USE_HDR, Copy::USE_LOG_TONEMAPPER }, c, none, { { 0.5f, 0, 0, 1 } }, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::TONEMAP_EXPOSURE, 1.5f); }, { { float(1.5 * std::log(1.2) / log_l), float(1.5 * std::log(1.4) / log_l), float(1.5 * std::log(1.6) / log_l), 0.8f } }, 2e-5f },
		{ "glow extraction below the bloom threshold keeps rgb times alpha", { Copy::USE_GLOW_COPY }, c, none, none, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::BLOOM, 3.0f); s.set_uniform(Copy::BLOOM_TRESHOLD, 0.5f); }, { { 0.16f, 0.32f, 0.48f, 0.0f } }, 1e-6f },
		{ "glow extraction at the threshold adds the bloom", { Copy::USE_GLOW_COPY }, c, none, none, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::BLOOM, 3.0f); s.set_uniform(Copy::BLOOM_TRESHOLD, 0.3f); }, { { 0.16f + 0.6f, 0.32f + 1.2f, 0.48f + 1.8f, 0.0f } }, 1e-6f },
		{ "HDR glow adds what the brightest channel has above its threshold", { Copy::USE_GLOW_COPY, Copy::USE_HDR }, c, none, { { 1.0f, 0, 0, 1 } }, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::TONEMAP_EXPOSURE, 1.0f); s.set_uniform(Copy::BLOOM, 0.0f); s.set_uniform(Copy::BLOOM_TRESHOLD, 1.0f); s.set_uniform(Copy::HDR_GLOW_TRESHOLD, 0.4f); s.set_uniform(Copy::HDR_GLOW_SCALE, 2.0f); }, { { 0.16f + 0.2f * 0.4f, 0.32f + 0.4f * 0.4f, 0.48f + 0.6f * 0.4f, 0.0f } }, 1e-6f },
		{ "additive glow", { Copy::USE_GLOW }, c, { { 0.1f, 0.2f, 0.3f, 1 } }, none, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::GLOW_SOURCE, (int)COPY_TEST_UNIT_GLOW); }, { { 0.3f, 0.6f, 0.9f, 0.8f } }, 1e-6f },
		{ "screen glow", { Copy::USE_GLOW, Copy::USE_GLOW_SCREEN }, c, { { 0.5f, 1.0f, 0.0f, 1 } }, none, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::GLOW_SOURCE, (int)COPY_TEST_UNIT_GLOW); }, { { 0.7f - 0.1f, 1.0f, 0.6f, 0.8f } }, 1e-6f },
		{ "soft-light glow, each branch", { Copy::USE_GLOW, Copy::USE_GLOW_SOFTLIGHT }, { { 0.2f, 0.64f, 0.6f, 0.8f } }, { { 1.0f, 1.0f, 0.0f, 1 } }, none, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::GLOW_SOURCE, (int)COPY_TEST_UNIT_GLOW); }, { { float(copy_test_soft_light(0.2, 1.0)), 0.8f, 0.6f, 0.8f } }, 1e-6f },
		{ "sRGB encoding", { Copy::USE_SRGB }, srgb_in, none, none, none, nothing, { { 0.0f, 1.0f, float(copy_test_srgb(0.0031308)), 0.003f } }, 2e-6f },
		{ "luminance copy", { Copy::USE_HDR_COPY }, c, none, none, none, nothing, { { float(lum), float(lum), float(lum), 0.8f } }, 1e-6f },
		{ "flat luminance through a 3x3 reduction", { Copy::USE_HDR_REDUCE }, { { 0.35f, 0.9f, 0, 1 } }, none, none, none, blur(1.0f), { { 0.35f, 0.35f, 0.35f, 1 } }, 1e-6f },
		{ "reduction keeps the greatest green with automatic white", { Copy::USE_HDR_REDUCE, Copy::USE_AUTOWHITE }, { { 0.35f, 0.9f, 0, 1 } }, none, none, none, blur(1.0f), { { 0.35f, 0.9f, 0, 1 } }, 1e-6f },
		{ "eye adaptation at rate 0 keeps the stored luminance", { Copy::USE_HDR_REDUCE, Copy::USE_HDR_STORE }, { { 0.35f, 0, 0, 1 } }, none, none, { { 0.6f, 0, 0, 1 } }, [blur](CopyShaderGLES2 &s) { blur(1.0f)(s); s.set_uniform(Copy::HDR_TIME_DELTA, 0.0f); s.set_uniform(Copy::HDR_EXP_ADJ_SPEED, 5.0f); s.set_uniform(Copy::MIN_LUMINANCE, 0.0f); s.set_uniform(Copy::MAX_LUMINANCE, 8.0f); s.set_uniform(Copy::SOURCE_VD_LUM, (int)COPY_TEST_UNIT_VD_LUM); }, { { 0.6f, 0.6f, 0.6f, 1 } }, 1e-6f },
		{ "eye adaptation at rate 1 takes the new luminance", { Copy::USE_HDR_REDUCE, Copy::USE_HDR_STORE }, { { 0.35f, 0, 0, 1 } }, none, none, { { 0.6f, 0, 0, 1 } }, [blur](CopyShaderGLES2 &s) { blur(1.0f)(s); s.set_uniform(Copy::HDR_TIME_DELTA, 0.5f); s.set_uniform(Copy::HDR_EXP_ADJ_SPEED, 2.0f); s.set_uniform(Copy::MIN_LUMINANCE, 0.0f); s.set_uniform(Copy::MAX_LUMINANCE, 8.0f); s.set_uniform(Copy::SOURCE_VD_LUM, (int)COPY_TEST_UNIT_VD_LUM); }, { { 0.35f, 0.35f, 0.35f, 1 } }, 1e-6f },
		{ "eye adaptation is clamped to the bounds", { Copy::USE_HDR_REDUCE, Copy::USE_HDR_STORE }, { { 0.35f, 0, 0, 1 } }, none, none, { { 0.6f, 0, 0, 1 } }, [blur](CopyShaderGLES2 &s) { blur(1.0f)(s); s.set_uniform(Copy::HDR_TIME_DELTA, 0.5f); s.set_uniform(Copy::HDR_EXP_ADJ_SPEED, 2.0f); s.set_uniform(Copy::MIN_LUMINANCE, 0.5f); s.set_uniform(Copy::MAX_LUMINANCE, 8.0f); s.set_uniform(Copy::SOURCE_VD_LUM, (int)COPY_TEST_UNIT_VD_LUM); }, { { 0.5f, 0.5f, 0.5f, 1 } }, 1e-6f },
		{ "8-bit eye adaptation clamps to the bounds over the range", { Copy::USE_HDR_REDUCE, Copy::USE_HDR_STORE, Copy::USE_8BIT_HDR }, { { 0, 0, 0, 0.5f } }, none, none, { { 0, 0, 0, 0.25f } }, [blur](CopyShaderGLES2 &s) { blur(1.0f)(s); s.set_uniform(Copy::HDR_TIME_DELTA, 1.0f); s.set_uniform(Copy::HDR_EXP_ADJ_SPEED, 1.0f); s.set_uniform(Copy::MIN_LUMINANCE, 0.0f); s.set_uniform(Copy::MAX_LUMINANCE, 1.5f); s.set_uniform(Copy::SOURCE_VD_LUM, (int)COPY_TEST_UNIT_VD_LUM); }, program_draw_util::pack_depth(1.5f / 4.0f), 1e-6f },
		{ "energy", { Copy::USE_ENERGY }, c, none, none, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::ENERGY, 2.5f); }, { { 0.5f, 1.0f, 1.5f, 0.8f } }, 1e-6f },
		{ "no alpha", { Copy::USE_NO_ALPHA }, c, none, none, none, nothing, { { 0.2f, 0.4f, 0.6f, 1.0f } }, 0.0f },
		{ "custom alpha wins over no alpha", { Copy::USE_NO_ALPHA, Copy::USE_CUSTOM_ALPHA }, c, none, none, none, [](CopyShaderGLES2 &s) { s.set_uniform(Copy::CUSTOM_ALPHA, 0.25f); }, { { 0.2f, 0.4f, 0.6f, 0.25f } }, 0.0f },
	};

	FloatTarget target(4, 4);
	// Nothing drawn into an incomplete framebuffer could be compared, so the whole test stops
	// here.
	ASSERT_TRUE(target.complete());
	for (const CopyStepCase &k : cases) {
		SCOPED_TRACE(k.name);
		// All four units are filled in each case, with zeros where the case has no use for one, so
		// that no sampler can pick up a texture left from an earlier case.
		GLuint textures[4] = {
			program_draw_util::make_flat_texture(4, 4, k.source, COPY_TEST_UNIT_SOURCE),
			program_draw_util::make_flat_texture(4, 4, k.glow, COPY_TEST_UNIT_GLOW),
			program_draw_util::make_flat_texture(4, 4, k.lum, COPY_TEST_UNIT_HDR),
			program_draw_util::make_flat_texture(4, 4, k.stored_lum, COPY_TEST_UNIT_VD_LUM),
		};
		ASSERT_TRUE(bind_with(k.on));
		// Set again in each case, since uniforms belong to the linked program and another set of
		// switches binds another one.
		copy.set_uniform(Copy::SOURCE, (int)COPY_TEST_UNIT_SOURCE);
		copy.set_uniform(Copy::HDR_SOURCE, (int)COPY_TEST_UNIT_HDR);
		k.uniforms(copy);
		glClear(GL_COLOR_BUFFER_BIT);
		draw_full_quad();
		// Checked before the pixels are read, so that a bad uniform or draw call is reported as
		// such and not as sixteen wrong colours.
		ASSERT_EQ((GLenum)GL_NO_ERROR, glGetError());
		// The sources are flat, so the pixels on the border, where blur taps reach past the edge,
		// must give the same value as the inner ones.
		for (const RGBA &got : target.pixels()) {
			for (int i = 0; i < 4; i++) {
				EXPECT_NEAR(k.expected[i], got[i], k.tolerance) << "channel " << i;
			}
		}
		glDeleteTextures(4, textures);
	}
}

// Shadow-map blurs: a flat depth d comes out as 1.001 d, packed into RGBA8
// with USE_RGBA_DEPTH, else as the fragment depth.
TEST_F(CopyProgramTest, ShadowBlursOfAFlatDepthGiveItsWeightSum) {
	struct ShadowBlurCase {
		Copy::Conditionals pass;
		// Chooses the storage on both sides: how the source texel holds its depth, and whether the
		// result is read from the colour or from the depth buffer.
		bool rgba;
		float depth;
	};
	const ShadowBlurCase cases[] = {
		{ Copy::SHADOW_BLUR_V_PASS, true, 0.3f },
		{ Copy::SHADOW_BLUR_H_PASS, true, 0.71f },
		{ Copy::SHADOW_BLUR_V_PASS, false, 0.5f },
		{ Copy::SHADOW_BLUR_H_PASS, false, 0.25f },
	};
	for (const ShadowBlurCase &k : cases) {
		SCOPED_TRACE(std::to_string(k.pass) + (k.rgba ? " rgba " : " depth ") + std::to_string(k.depth));
		// The last argument asks for the depth buffer that the depth test and depth_at() below
		// need.
		FloatTarget target(4, 4, true);
		ASSERT_TRUE(target.complete());
		const RGBA texel = k.rgba ? program_draw_util::pack_depth(k.depth) : RGBA{ { k.depth, 0, 0, 0 } };
		// Neither a unit nor the SOURCE sampler is given here, so this relies on the helper's
		// default unit being the one that the sampler reads.
		GLuint tex = program_draw_util::make_flat_texture(4, 4, texel);
		std::vector<Copy::Conditionals> on = { k.pass };
		if (k.rgba) {
			on.push_back(Copy::USE_RGBA_DEPTH);
		}
		ASSERT_TRUE(bind_with(on));
		copy.set_uniform(Copy::PIXEL_SIZE, Vector2(0.25f, 0.25f));
		copy.set_uniform(Copy::PIXEL_SCALE, 1.0f);
		// OpenGL writes no depth while the depth test is off, so it has to be on even though
		// GL_ALWAYS lets each fragment through whatever the buffer holds.
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(GL_ALWAYS);
		glClearDepth(1.0);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		draw_full_quad();
		// Puts back OpenGL's initial depth state, so that later draws do not inherit it.
		glDisable(GL_DEPTH_TEST);
		glDepthFunc(GL_LESS);
		// The factor is visible at these tolerances: 0.3 must come out as 0.3003 and 0.25 as
		// 0.25025, so weights adding up to exactly 1 would fail by 0.00025 or more.
		if (k.rgba) {
			EXPECT_NEAR(1.001f * k.depth, program_draw_util::unpack_depth(target.pixel(1, 2)), 1e-6f);
		} else {
			EXPECT_NEAR(1.001f * k.depth, target.depth_at(1, 2), 2e-7f);
		}
		glDeleteTextures(1, &tex);
	}
}

// Values packed into RGBA8 at or above 1 (a white pixel's luminance, a
// cleared shadow map blurred by weights that sum to 1.001, a reduction of
// such texels) saturate just below 1 instead of wrapping round to 0, which
// read back as black or as an occluder at the light.
TEST_F(CopyProgramTest, PackedValuesAtOrAboveOneSaturateInsteadOfWrapping) {
	struct SaturateCase {
		const char *name;
		std::vector<Copy::Conditionals> on;
		RGBA source;
	};
	// Serves both as a white pixel and as a packed texel at full depth.
	const RGBA cleared = { { 1, 1, 1, 1 } };
	// The inputs reach 1 in different ways. The luminance weights add up to 1, so white gives 1
	// and the float source gives 2, while the shadow blurs multiply a full depth by 1.001.
	const std::vector<SaturateCase> cases = {
		{ "luminance of white", { Copy::USE_HDR_COPY, Copy::USE_8BIT_HDR }, cleared },
		{ "luminance of a float source above 1", { Copy::USE_HDR_COPY, Copy::USE_8BIT_HDR }, { { 2, 2, 2, 1 } } },
		{ "vertical blur of a cleared shadow map", { Copy::SHADOW_BLUR_V_PASS, Copy::USE_RGBA_DEPTH }, cleared },
		{ "horizontal blur of a cleared shadow map", { Copy::SHADOW_BLUR_H_PASS, Copy::USE_RGBA_DEPTH }, cleared },
		{ "reduction of full texels", { Copy::USE_HDR_REDUCE, Copy::USE_8BIT_HDR }, cleared },
	};
	FloatTarget target(4, 4);
	for (const SaturateCase &k : cases) {
		SCOPED_TRACE(k.name);
		GLuint tex = program_draw_util::make_flat_texture(4, 4, k.source);
		ASSERT_TRUE(bind_with(k.on));
		// Set for all cases to keep the loop simple; the blurs and the reduction use them to step
		// between texels.
		copy.set_uniform(Copy::PIXEL_SIZE, Vector2(0.25f, 0.25f));
		copy.set_uniform(Copy::PIXEL_SCALE, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		draw_full_quad();
		// A wrapped value would read back near 0, so this narrow tolerance tells saturation from
		// wrapping and also limits how far below 1 the result may stop.
		EXPECT_NEAR(1.0f, program_draw_util::unpack_depth(target.pixel(2, 1)), 1e-6f);
		glDeleteTextures(1, &tex);
	}
}

// A cube-map background: the interpolated direction picks the face.
TEST_F(CopyProgramTest, CubeMapSourceIsSampledInTheInterpolatedDirection) {
	GLuint cube = 0;
	glGenTextures(1, &cube);
	glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
	for (int face = 0; face < 6; face++) {
		// Eighths are exact in a float, which allows the comparison by equality below. Starting at
		// 1/8 keeps the first face distinct from black.
		const float v = (face + 1) / 8.0f;
		std::vector<float> texels(2 * 2 * 4, v);
		// The six face targets are consecutive in the order +X, -X, +Y, -Y, +Z, -Z, so face 5 is
		// -Z and holds 6/8.
		glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA32F, 2, 2, 0, GL_RGBA, GL_FLOAT, texels.data());
	}
	// The default minifying filter expects mipmaps. With level 0 alone the texture would be
	// incomplete and could not be sampled properly.
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

	FloatTarget target(4, 4);
	ASSERT_TRUE(bind_with({ Copy::USE_CUBEMAP }));
	// Unit 0 has to be the unit that was active when the cube map was bound above.
	copy.set_uniform(Copy::SOURCE_CUBE, 0);
	const struct {
		// Deliberately not of unit length: the component with the greatest magnitude picks the
		// face, so (0.1, 0.5, 0) falls on +Y although it is short.
		float dir[3];
		float expected;
	} cases[] = {
		{ { 3, 0.5f, -0.25f }, 1 / 8.0f }, // +X
		{ { -2, 0, 0 }, 2 / 8.0f }, // -X
		{ { 0.1f, 0.5f, 0 }, 3 / 8.0f }, // +Y
		{ { 0, 0, -7 }, 6 / 8.0f }, // -Z
	};
	for (const auto &k : cases) {
		std::vector<float> dirs;
		// The four corners share one direction, so interpolation leaves it constant and any pixel
		// can be checked.
		for (int i = 0; i < 4; i++) {
			dirs.insert(dirs.end(), k.dir, k.dir + 3);
		}
		glClear(GL_COLOR_BUFFER_BIT);
		// Location 4 carries three components here, a direction in place of the texture
		// coordinates that draw_full_quad() sends there.
		program_draw_util::draw_arrays(GL_TRIANGLE_FAN, 4, { { 0, 4, program_draw_util::clip_quad() }, { 4, 3, dirs }, { 5, 2, program_draw_util::uv_quad() } });
		EXPECT_EQ(k.expected, target.pixel(2, 2)[0]) << k.dir[0] << " " << k.dir[1] << " " << k.dir[2];
	}
	glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
	glDeleteTextures(1, &cube);
}

// The blur program is never drawn with, but its tables and source still make
// a program: its one sampler and attributes are where the tables say.
TEST_F(CopyProgramTest, BlurProgramBuildsFromItsTables) {
	// A local program apart from the fixture's copy, so TearDown() does not unbind it and the test
	// has to do so itself before it goes out of scope.
	BlurShaderGLES2 blur;
	blur.init();
	blur.set_conditional(BlurShaderGLES2::USE_GLES_OVER_GL, true);
	ASSERT_TRUE(blur.bind());
	EXPECT_EQ(String("BlurShaderGLES2"), blur.get_shader_name());
	// A location of -1 would mean that the linked program has no such active uniform.
	EXPECT_GE(blur.get_uniform(BlurShaderGLES2::TEXTURE), 0);
	const GLuint program = blur.get_bound_version()->id;
	// These numbers must match the locations passed to draw_arrays(), or the quad would be fed to
	// the wrong inputs.
	EXPECT_EQ(0, glGetAttribLocation(program, "vertex_attrib"));
	EXPECT_EQ(4, glGetAttribLocation(program, "uv_in"));

	FloatTarget target(4, 4);
	// Multiples of a quarter are exact in a float, so the unchanged colour can be compared without
	// a tolerance.
	const RGBA c = { { 0.75f, 0.5f, 0.25f, 1.0f } };
	GLuint tex = program_draw_util::make_flat_texture(4, 4, c);
	program_draw_util::draw_arrays(GL_TRIANGLE_FAN, 4, { { 0, 4, program_draw_util::clip_quad() }, { 4, 2, program_draw_util::uv_quad() } });
	EXPECT_EQ(c, target.pixel(3, 0));
	glDeleteTextures(1, &tex);
	blur.unbind();
}

// Exposes the stage sources and define lines a program was set up with.
template <class T>
class CopyTestSourceProbe : public T {
public:
	// The this-> is needed here and below because the base class depends on T, and plain names are
	// not looked up in a dependent base. The values are read after init() has been called.
	const char *vertex() const { return this->vertex_code; }
	const char *fragment() const { return this->fragment_code; }
	std::string define(int p_which) const { return this->conditional_defines[p_which]; }
	int define_count() const { return this->conditional_count; }
};

// glslangValidator, stricter than the driver, accepts both stages of the
// copy and blur programs with each conditional alone (desktop prologue on).
TEST_F(CopyProgramTest, EveryConditionalAlonePassesTheReferenceValidator) {
	CopyTestSourceProbe<CopyShaderGLES2> copy_probe;
	copy_probe.init();
	CopyTestSourceProbe<BlurShaderGLES2> blur_probe;
	blur_probe.init();
	struct Source {
		const char *name;
		const char *vertex;
		const char *fragment;
		// The desktop prologue's define, taken from index 0 of the program's table; both programs
		// have to keep it in that place.
		std::string gl_define;
		std::vector<std::string> defines;
	};
	// The structs hold plain pointers to the stage sources, so the probes are declared first and
	// outlive them.
	std::vector<Source> sources = { { "copy", copy_probe.vertex(), copy_probe.fragment(), copy_probe.define(0), {} }, { "blur", blur_probe.vertex(), blur_probe.fragment(), blur_probe.define(0), {} } };
	// Index 0 is included, which checks the source with the desktop prologue alone.
	for (int j = 0; j < copy_probe.define_count(); j++) {
		sources[0].defines.push_back(copy_probe.define(j));
	}
	sources[1].defines.push_back(blur_probe.define(0));
	for (const Source &src : sources) {
		for (const std::string &d : src.defines) {
			SCOPED_TRACE(std::string(src.name) + " " + d);
			std::vector<std::string> lines = { src.gl_define };
			// Keeps the prologue from being defined twice when it is itself the conditional under
			// test.
			if (d != src.gl_define) {
				lines.push_back(d);
			}
			// An empty string means that the validator accepted the stage; otherwise its message
			// appears in the failure. The check works on assembled text, without binding or
			// drawing anything.
			EXPECT_EQ("", varlo_test::GLTestContext::glslang_error("vert", program_draw_util::assemble_stage(src.vertex, lines)));
			EXPECT_EQ("", varlo_test::GLTestContext::glslang_error("frag", program_draw_util::assemble_stage(src.fragment, lines)));
		}
	}
}

} // namespace
