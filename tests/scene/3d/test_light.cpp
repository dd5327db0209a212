/*************************************************************************/
/*  test_light.cpp                                                       */
/*************************************************************************/
// The light nodes over the recording server: the defaults each kind pushes,
// the checked setters, the local boxes, the attenuation fit, and the
// instance's light following visibility and the enabled flag.

#include "spatial_test_util.h"

#include "scene/3d/light.h"

namespace {

using LightTest = SpatialTreeTest;

TEST_F(LightTest, EachKindStartsWithItsDefaults) {
	OmniLight omni;
	SpotLight spot;
	DirectionalLight dir;
	EXPECT_EQ(omni.get_light_type(), VisualServer::LIGHT_OMNI);
	EXPECT_FLOAT_EQ(omni.get_parameter(Light::PARAM_SHADOW_Z_OFFSET), 0.001f);
	EXPECT_FLOAT_EQ(spot.get_parameter(Light::PARAM_SHADOW_Z_OFFSET), 0.05f);
	EXPECT_FLOAT_EQ(dir.get_parameter(Light::PARAM_SHADOW_Z_OFFSET), 0.05f);
	EXPECT_EQ(dir.get_shadow_mode(), DirectionalLight::SHADOW_ORTHOGONAL);
	EXPECT_EQ(dir.get_shadow_param(DirectionalLight::SHADOW_PARAM_MAX_DISTANCE), 0.0f);
	EXPECT_EQ(dir.get_shadow_param(DirectionalLight::SHADOW_PARAM_PSSM_SPLIT_WEIGHT), 0.5f);
	EXPECT_EQ(dir.get_shadow_param(DirectionalLight::SHADOW_PARAM_PSSM_ZOFFSET_SCALE), 2.0f);
	EXPECT_EQ(spot.get_color(Light::COLOR_DIFFUSE), Color(1, 1, 1, 1));
	EXPECT_EQ(spot.get_color(Light::LightColor(2)), Color(0, 0, 0, 1));
	EXPECT_EQ(spot.get_parameter(Light::PARAM_SPOT_ANGLE), 30.0f);

	// The server light is the instance's base.
	const std::vector<std::vector<Variant> > bases = sent_to("instance_set_base", dir.get_instance());
	ASSERT_EQ(bases.size(), 1u);
	// The directional light is constructed last, so the latest light_create is its own. Another
	// light declared after it would break this comparison.
	EXPECT_EQ(vs->last("light_create").result, bases[0][0]);
}

// A refused setter leaves the stored value alone, and a refused getter falls back to 0 or to
// opaque black. The six bad calls give six reports, compared in call order, so a call added or
// moved here changes the list.
TEST_F(LightTest, CheckedSettersChangeNothingOnBadIndices) {
	SpotLight l;
	DirectionalLight d;
	varlo_test::OutputCapture capture;
	l.set_parameter(Light::Parameter(10), 5);
	EXPECT_EQ(l.get_parameter(Light::Parameter(-1)), 0);
	l.set_color(Light::LightColor(3), Color(1, 0, 0));
	EXPECT_EQ(l.get_color(Light::LightColor(3)), Color(0, 0, 0, 1));
	l.set_operator(Light::Operator(2));
	// Still the default, as the operator 2 was refused.
	EXPECT_EQ(l.get_operator(), Light::OPERATOR_ADD);
	d.set_shadow_param(DirectionalLight::ShadowParam(3), 1);
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Index p_param out of size (PARAM_MAX).", "Index p_param out of size (PARAM_MAX).", "Index p_color out of size (3).", "Index p_color out of size (3).", "Index p_op out of size (2).", "Index p_param out of size (3)." }));

	// Index 2 is the last colour accepted, next to the refused 3 above: the check must not be off
	// by one.
	l.set_color(Light::LightColor(2), Color(0.5, 0.5, 0.5));
	EXPECT_EQ(l.get_color(Light::LightColor(2)), Color(0.5, 0.5, 0.5));
	l.set_bake_mode(Light::BakeMode(7));
	EXPECT_EQ(l.get_bake_mode(), 7);
}

// Boxes are in the light's own space. The omni light reaches 2 in each direction, hence a cube of
// side 4 around the origin. The directional light has no position to measure from and reports a
// fixed cube of side 2.
TEST_F(LightTest, LocalBoxesCoverWhatEachKindLights) {
	OmniLight omni;
	SpotLight spot;
	DirectionalLight dir;
	// At 45 degrees the tangent is 1, so the cone is as wide to each side as it is long: a reach
	// of 2 gives x from -2 to 2. The cone points down -z, so z runs from -2 to 0. The width gets a
	// tolerance for the rounding in the trigonometry, the depth none.
	spot.set_parameter(Light::PARAM_SPOT_ANGLE, 45);
	EXPECT_EQ(omni.get_aabb(), AABB(Vector3(-2, -2, -2), Vector3(4, 4, 4)));
	const AABB s = spot.get_aabb();
	EXPECT_NEAR(s.pos.x, -2, 1e-5f);
	EXPECT_NEAR(s.size.x, 4, 1e-5f);
	EXPECT_EQ(s.pos.z, -2);
	EXPECT_EQ(s.size.z, 2);
	EXPECT_EQ(dir.get_aabb(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	EXPECT_EQ(omni.get_faces(VisualInstance::FACES_SOLID).size(), 0);
}

// The radius is the distance d where c + l * d + q * d * d reaches 1 / t. In the first row 1 + d =
// 10 gives 9; in the second d * d = 100 gives 10. The third has no term that grows with d, and the
// fourth asks for -d * d = 1, so neither has a solution and both end at 100.
TEST_F(LightTest, AttenuationFitGivesTheCutOffDistance) {
	const struct {
		float c, l, q, t, radius;
	} cases[] = {
		{ 1, 1, 0, 0.1f, 9 },
		{ 0, 0, 1, 0.01f, 10 },
		{ 1, 0, 0, 0.5f, 100 }, // infinite distance: capped, then 100
		{ 0, 0, -1, 1, 100 }, // negative discriminant
	};
	for (const auto &cs : cases) {
		SCOPED_TRACE(cs.radius);
		OmniLight l;
		// Starts away from 1, so that the check below proves the fit sets the energy itself.
		l.set_parameter(Light::PARAM_ENERGY, 5);
		l.approximate_opengl_attenuation(cs.c, cs.l, cs.q, cs.t);
		EXPECT_FLOAT_EQ(l.get_parameter(Light::PARAM_RADIUS), cs.radius);
		EXPECT_EQ(l.get_parameter(Light::PARAM_ENERGY), 1);
	}
}

TEST_F(LightTest, InstanceLightFollowsVisibilityAndEnabled) {
	LogSpatial *a = add("a");
	OmniLight *l = add_node<OmniLight>(a);
	// Reads the newest value sent for this instance. The log is never cleared here, so each check
	// sees the effect of the step just before it.
	auto enabled = [&]() { return sent_to("instance_light_set_enabled", l->get_instance()).back()[0]; };
	EXPECT_EQ(enabled(), Variant(true));
	l->set_enabled(false);
	EXPECT_EQ(enabled(), Variant(false));
	l->set_enabled(true);
	// Hiding the parent is enough: the light's own flag is still on, but the server is told off.
	a->hide();
	EXPECT_EQ(enabled(), Variant(false));
	a->show();
	// One check covers two steps: showing the parent turns the light on again, and the editor-only
	// flag leaves the last value sent at true.
	l->set_editor_only(true);
	EXPECT_EQ(enabled(), Variant(true));
}

} // namespace
