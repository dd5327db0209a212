/*************************************************************************/
/*  test_gles2_environment.cpp                                           */
/*************************************************************************/
// Environments: every default, the index checks that guard the arrays (made
// before the lookup), and values of any type stored unchanged.

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "rasterizer_gles2_test_util.h"
#include "support/test_env.h"

#include <functional>
#include <vector>

namespace {

using varlo_test::OutputCapture;
// Runs the environment calls of the driver against a real rasterizer: what a new environment
// answers, how an index out of range is refused, and what a freed environment gives back. The
// tests write through the setters and read back through the getters, passing the same RID to both.
// Tables of rows drive the longer checks, and an OutputCapture counts the error reports. A capture
// has to be constructed before the calls it is meant to count, so its place in a test decides
// which reports belong to it.
typedef VisualServer VS;

// Adds nothing to the base fixture; it gives these tests a suite name of their own, while the
// rasterizer they use comes from the base class.
class GLES2EnvironmentTest : public varlo_test::RasterizerGLES2Test {};

TEST_F(GLES2EnvironmentTest, NewEnvironmentHoldsEveryDefault) {
	RasterizerGLES2 *r = rasterizer;
	RID env = r->environment_create();
	ASSERT_TRUE(env.is_valid());
	EXPECT_EQ(VS::ENV_BG_DEFAULT_COLOR, r->environment_get_background(env));

	// The parameter is a plain int because the same row type serves two enums, the background
	// parameters and the effect parameters; each loop casts it back to the enum its getter takes.
	struct Row {
		int param;
		Variant expected;
	};
	const Row bg_rows[] = {
		{ VS::ENV_BG_PARAM_CANVAS_MAX_LAYER, Variant(0) },
		{ VS::ENV_BG_PARAM_COLOR, Variant(Color(0, 0, 0, 1)) },
		{ VS::ENV_BG_PARAM_TEXTURE, Variant(RID()) },
		{ VS::ENV_BG_PARAM_CUBEMAP, Variant(RID()) },
		{ VS::ENV_BG_PARAM_ENERGY, Variant(1.0) },
		{ VS::ENV_BG_PARAM_SCALE, Variant(1.0) },
		{ VS::ENV_BG_PARAM_GLOW, Variant(0.0) },
	};
	for (const Row &row : bg_rows) {
		SCOPED_TRACE(row.param);
		Variant v = r->environment_get_background_param(env, VS::EnvironmentBGParam(row.param));
		// The type is checked apart from the value, so that a failure tells an integer 0 from a
		// real 0.0. GLOW expects the real, CANVAS_MAX_LAYER the integer.
		EXPECT_EQ(row.expected.get_type(), v.get_type());
		EXPECT_TRUE(v == row.expected);
	}

	// The two ambient light parameters start as nil, so code that reads them before they are set
	// gets no colour and no number. The other rows hold typed values.
	const Row fx_rows[] = {
		{ VS::ENV_FX_PARAM_AMBIENT_LIGHT_COLOR, Variant() },
		{ VS::ENV_FX_PARAM_AMBIENT_LIGHT_ENERGY, Variant() },
		{ VS::ENV_FX_PARAM_GLOW_BLUR_PASSES, Variant(1) },
		{ VS::ENV_FX_PARAM_GLOW_BLUR_SCALE, Variant(1.0) },
		{ VS::ENV_FX_PARAM_GLOW_BLUR_STRENGTH, Variant(1.0) },
		{ VS::ENV_FX_PARAM_GLOW_BLUR_BLEND_MODE, Variant(0) },
		{ VS::ENV_FX_PARAM_GLOW_BLOOM, Variant(0.0) },
		{ VS::ENV_FX_PARAM_GLOW_BLOOM_TRESHOLD, Variant(0.5) },
		{ VS::ENV_FX_PARAM_DOF_BLUR_PASSES, Variant(1) },
		{ VS::ENV_FX_PARAM_DOF_BLUR_BEGIN, Variant(100.0) },
		{ VS::ENV_FX_PARAM_DOF_BLUR_RANGE, Variant(10.0) },
		{ VS::ENV_FX_PARAM_HDR_TONEMAPPER, Variant(0) },
		{ VS::ENV_FX_PARAM_HDR_EXPOSURE, Variant(0.4) },
		{ VS::ENV_FX_PARAM_HDR_WHITE, Variant(1.0) },
		{ VS::ENV_FX_PARAM_HDR_GLOW_TRESHOLD, Variant(0.95) },
		{ VS::ENV_FX_PARAM_HDR_GLOW_SCALE, Variant(0.2) },
		{ VS::ENV_FX_PARAM_HDR_MIN_LUMINANCE, Variant(0.4) },
		{ VS::ENV_FX_PARAM_HDR_MAX_LUMINANCE, Variant(8.0) },
		{ VS::ENV_FX_PARAM_HDR_EXPOSURE_ADJUST_SPEED, Variant(0.5) },
		{ VS::ENV_FX_PARAM_FOG_BEGIN, Variant(100.0) },
		{ VS::ENV_FX_PARAM_FOG_BEGIN_COLOR, Variant(Color(0, 0, 0, 1)) },
		{ VS::ENV_FX_PARAM_FOG_END_COLOR, Variant(Color(0, 0, 0, 1)) },
		{ VS::ENV_FX_PARAM_FOG_ATTENUATION, Variant(1.0) },
		{ VS::ENV_FX_PARAM_FOG_BG, Variant(true) },
		{ VS::ENV_FX_PARAM_BCS_BRIGHTNESS, Variant(1.0) },
		{ VS::ENV_FX_PARAM_BCS_CONTRAST, Variant(1.0) },
		{ VS::ENV_FX_PARAM_BCS_SATURATION, Variant(1.0) },
	};
	// A parameter added to the enum without a row here stops the test instead of going unchecked.
	// The comparison is of counts alone: a row listed twice could stand in for one left out.
	ASSERT_EQ((size_t)VS::ENV_FX_PARAM_MAX, sizeof(fx_rows) / sizeof(fx_rows[0]));
	for (const Row &row : fx_rows) {
		SCOPED_TRACE(row.param);
		Variant v = r->environment_fx_get_param(env, VS::EnvironmentFxParam(row.param));
		EXPECT_EQ(row.expected.get_type(), v.get_type());
		EXPECT_TRUE(v == row.expected);
	}
	// The exposure is the double nearest to 0.4, not a widened float.
	EXPECT_EQ(0.4, (double)r->environment_fx_get_param(env, VS::ENV_FX_PARAM_HDR_EXPOSURE));

	for (int fx = 0; fx < VS::ENV_FX_MAX; fx++)
		EXPECT_FALSE(r->environment_is_fx_enabled(env, VS::EnvironmentFx(fx))) << fx;
	r->free(env);
}

TEST_F(GLES2EnvironmentTest, IndexesAreCheckedBeforeTheLookup) {
	RasterizerGLES2 *r = rasterizer;
	RID env = r->environment_create();
	// A light serves here because its RID is valid and in use, yet belongs to another kind of
	// object. An empty RID would not show that the range check comes before the search among
	// environments.
	RID missing = r->light_create(VS::LIGHT_OMNI); // a RID that names no environment

	// Last index stored, one past it refused with exactly the range report,
	// also for a RID that names no environment.
	{
		// The capture sits in its own block so that the accepted calls are judged apart from the
		// refused ones further down.
		OutputCapture capture;
		r->environment_set_background(env, VS::ENV_BG_CANVAS);
		r->environment_fx_set_param(env, VS::ENV_FX_PARAM_BCS_SATURATION, 2.5);
		r->environment_set_background_param(env, VS::ENV_BG_PARAM_GLOW, 0.75);
		r->environment_set_enable_fx(env, VS::ENV_FX_SRGB, true);
		EXPECT_EQ(0u, capture.errors().size());
	}
	EXPECT_EQ(VS::ENV_BG_CANVAS, r->environment_get_background(env));
	EXPECT_EQ(2.5, (double)r->environment_fx_get_param(env, VS::ENV_FX_PARAM_BCS_SATURATION));
	EXPECT_EQ(0.75, (double)r->environment_get_background_param(env, VS::ENV_BG_PARAM_GLOW));
	EXPECT_TRUE(r->environment_is_fx_enabled(env, VS::ENV_FX_SRGB));

	// Each row wraps its call in a function of the RID, so the same bad index can be tried on the
	// real environment and on the light.
	struct Row {
		const char *what;
		std::function<void(RID)> call;
		const char *message;
	};
	// Each index but the last is the enum's MAX value, one past the end. The cast of -1 covers the
	// other side, which a check against the upper bound alone would let through.
	const Row rows[] = {
		{ "background 6", [&](RID p) { r->environment_set_background(p, VS::ENV_BG_MAX); }, "Index p_bg out of size (VisualServer::ENV_BG_MAX)." },
		{ "bg param 7", [&](RID p) { r->environment_set_background_param(p, VS::ENV_BG_PARAM_MAX, 1); }, "Index p_param out of size (VisualServer::ENV_BG_PARAM_MAX)." },
		{ "fx 8", [&](RID p) { r->environment_set_enable_fx(p, VS::ENV_FX_MAX, true); }, "Index p_effect out of size (VisualServer::ENV_FX_MAX)." },
		{ "fx param 27", [&](RID p) { r->environment_fx_set_param(p, VS::ENV_FX_PARAM_MAX, 1); }, "Index p_param out of size (VisualServer::ENV_FX_PARAM_MAX)." },
		{ "fx param -1", [&](RID p) { r->environment_fx_set_param(p, VS::EnvironmentFxParam(-1), 1); }, "Index p_param out of size (VisualServer::ENV_FX_PARAM_MAX)." },
	};
	for (const Row &row : rows) {
		for (RID target : { env, missing }) {
			SCOPED_TRACE(row.what);
			OutputCapture capture;
			row.call(target);
			std::vector<std::string> errors = capture.errors();
			// Exactly one report is what proves the order. If the lookup ran first, the light's
			// RID would produce a report of its own, and the count or the text would differ.
			ASSERT_EQ(1u, errors.size());
			EXPECT_EQ(row.message, errors[0]);
		}
	}
	// Nothing changed by the refused calls.
	EXPECT_EQ(VS::ENV_BG_CANVAS, r->environment_get_background(env));
	// The stored 2.5 sits in the last parameter slot, next to the index that was refused, so a
	// write that strayed by one would be likely to show here.
	EXPECT_EQ(2.5, (double)r->environment_fx_get_param(env, VS::ENV_FX_PARAM_BCS_SATURATION));
	r->free(missing);
	r->free(env);
}

TEST_F(GLES2EnvironmentTest, StoresAnyTypeAndMissingRecordsGiveNeutralValues) {
	RasterizerGLES2 *r = rasterizer;
	RID env = r->environment_create();
	// The default of this parameter is a real. A string must come back as a string, which shows
	// that the setter does not convert to the type of the default.
	r->environment_fx_set_param(env, VS::ENV_FX_PARAM_HDR_EXPOSURE, "bright");
	Variant v = r->environment_fx_get_param(env, VS::ENV_FX_PARAM_HDR_EXPOSURE);
	EXPECT_EQ(Variant::STRING, v.get_type());
	EXPECT_EQ(String("bright"), String(v));
	r->free(env);

	// A freed environment: lookup report plus the operation's own check.
	OutputCapture capture;
	// The variable env still carries the old id after the free, so these getters search for a
	// record that is gone. ENV_BG_MAX is returned as a value no stored background can have.
	EXPECT_EQ(VS::ENV_BG_MAX, r->environment_get_background(env));
	EXPECT_EQ(Variant::NIL, r->environment_fx_get_param(env, VS::ENV_FX_PARAM_HDR_WHITE).get_type());
	EXPECT_EQ(Variant::NIL, r->environment_get_background_param(env, VS::ENV_BG_PARAM_ENERGY).get_type());
	EXPECT_FALSE(r->environment_is_fx_enabled(env, VS::ENV_FX_FOG));
	// Four getters were called and two reports are due from each: 4 × 2 = 8.
	EXPECT_EQ(8u, capture.errors().size());
}

} // namespace
