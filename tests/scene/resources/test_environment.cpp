/*************************************************************************/
/*  test_environment.cpp                                                 */
/*************************************************************************/
// Environment: initial values kept and sent, index refusals, properties
// reaching their indexed setters.
#include "scene/resources/environment.h"

#include "core/object_type_db.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

class EnvironmentTest : public ::testing::Test {
protected:
	// The fake has to be alive for the whole life of env, whose construction already sends
	// commands to it. SetUp and TearDown keep that order by hand.
	FakeVisualServer *vs = nullptr;
	Ref<Environment> env;

	// The guard lets this suite share a process with others that may already have registered the
	// type.
	static void SetUpTestSuite() {
		if (!ObjectTypeDB::type_exists("Environment"))
			ObjectTypeDB::register_type<Environment>();
	}
	void SetUp() override {
		vs = memnew(FakeVisualServer);
		env = Ref<Environment>(memnew(Environment));
	}
	// Dropping the only reference destroys the Environment while the server still exists; the
	// server is deleted last.
	void TearDown() override {
		env = Ref<Environment>();
		memdelete(vs);
	}
};

// Nothing clears the log between SetUp and this body, so the calls made by the constructor are
// still there to be read back.
TEST_F(EnvironmentTest, EveryInitialValueIsKeptAndSent) {
	EXPECT_EQ(env->get_background(), Environment::BG_DEFAULT_COLOR);
	for (int i = 0; i < Environment::FX_MAX; i++)
		EXPECT_FALSE(env->is_fx_enabled(Environment::Fx(i)));
	EXPECT_EQ(env->get_background_param(Environment::BG_PARAM_ENERGY), Variant(1.0));
	// An unset texture is an OBJECT variant holding a null pointer, which differs from a nil
	// variant, so both the type and the pointer are checked.
	const Variant tex = env->get_background_param(Environment::BG_PARAM_TEXTURE);
	EXPECT_EQ(tex.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)tex, nullptr);
	EXPECT_EQ(env->fx_get_param(Environment::FX_PARAM_HDR_TONEMAPPER), Variant(0));
	EXPECT_EQ(env->fx_get_param(Environment::FX_PARAM_GLOW_BLUR_SCALE), Variant(1));
	EXPECT_EQ(env->fx_get_param(Environment::FX_PARAM_FOG_BG), Variant(true));
	// The two the server starts at 0 of itself are kept as 0 too, not nil.
	EXPECT_EQ(env->get_background_param(Environment::BG_PARAM_CANVAS_MAX_LAYER), Variant(0));
	EXPECT_EQ(env->fx_get_param(Environment::FX_PARAM_GLOW_BLUR_BLEND_MODE), Variant(0));

	// What the server was told equals the copy, parameter by parameter.
	std::map<int, Variant> fx_sent, bg_sent;
	// In both calls args[1] is the parameter index and args[2] the value. A parameter sent twice
	// keeps its last value, the one the server ends up with.
	for (const FakeVisualServer::Call &c : vs->calls_named("environment_fx_set_param"))
		fx_sent[int(c.args[1])] = c.args[2];
	for (const FakeVisualServer::Call &c : vs->calls_named("environment_set_background_param"))
		bg_sent[int(c.args[1])] = c.args[2];
	// The sizes are asserted before the loops because operator[] on a map would quietly insert a
	// nil for a parameter that was not sent.
	ASSERT_EQ(fx_sent.size(), (size_t)Environment::FX_PARAM_MAX);
	ASSERT_EQ(bg_sent.size(), (size_t)Environment::BG_PARAM_MAX);
	for (int i = 0; i < Environment::FX_PARAM_MAX; i++)
		EXPECT_EQ(fx_sent[i], env->fx_get_param(Environment::FxParam(i))) << i;
	// Background parameters are matched by Variant type only, while the fx loop above compares
	// whole values.
	for (int i = 0; i < Environment::BG_PARAM_MAX; i++)
		EXPECT_EQ(bg_sent[i].get_type(), env->get_background_param(Environment::BGParam(i)).get_type()) << i;
}

TEST_F(EnvironmentTest, BadIndicesChangeNothing) {
	// Drops the constructor's calls, so that the empty log expected at the end speaks for the
	// refused calls alone.
	vs->clear_log();
	OutputCapture capture;
	// Mode 5 is BG_CANVAS and is accepted, so 6 is the first value past the end; -1 covers the
	// other side.
	env->set_background(Environment::BG(6));
	env->set_background(Environment::BG(-1));
	EXPECT_EQ(env->get_background_param(Environment::BGParam(7)), Variant());
	EXPECT_FALSE(env->is_fx_enabled(Environment::Fx(8)));
	EXPECT_EQ(env->fx_get_param(Environment::FxParam(27)), Variant());
	env->fx_set_param(Environment::FxParam(27), 1);
	// Each refused call reports once, in call order. Getters report too, then return a neutral
	// value: a nil Variant or false.
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{
										"Index p_bg out of size (BG_MAX).",
										"Index p_bg out of size (BG_MAX).",
										"Index p_param out of size (BG_PARAM_MAX).",
										"Index p_effect out of size (FX_MAX).",
										"Index p_param out of size (FX_PARAM_MAX).",
										"Index p_param out of size (FX_PARAM_MAX).",
								}));
	EXPECT_TRUE(vs->calls().empty());
	EXPECT_EQ(env->get_background(), Environment::BG_DEFAULT_COLOR);
}

TEST_F(EnvironmentTest, PropertiesReachTheirIndexedSetters) {
	// The property carries no index of its own, so the test reads from the log which parameter the
	// setter was given.
	env->set("hdr/exposure", 2.5);
	EXPECT_EQ(int(vs->last("environment_fx_set_param").args[1]), 12);
	env->set("background/mode", 5);
	EXPECT_EQ(env->get_background(), Environment::BG_CANVAS);
	// Here the path runs the other way: written through the method, read back through the
	// property.
	env->set_enable_fx(Environment::FX_FOG, true);
	EXPECT_EQ(env->get("fog/enabled"), Variant(true));
	env->fx_set_param(Environment::FX_PARAM_GLOW_BLUR_PASSES, 100);
	EXPECT_EQ(env->get("glow/blur_passes"), Variant(100));

	List<PropertyInfo> props;
	env->get_property_list(&props);
	// Counting starts after the entry named "Environment", so properties listed before it are left
	// out. The script entry comes later in the list and is excluded by name.
	int ours = 0;
	bool after = false;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "Environment")
			after = true;
		else if (after && E->get().usage == PROPERTY_USAGE_DEFAULT && E->get().name != "script/script")
			ours++;
	}
	EXPECT_EQ(ours, 43);
	// Scripts see these numbers, so a constant inserted in the middle of an enumeration would show
	// up here.
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("Environment", "FX_PARAM_MAX"), 27);
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("Environment", "BG_PARAM_SCALE"), 5);
}

} // namespace
