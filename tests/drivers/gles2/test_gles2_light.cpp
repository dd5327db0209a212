/*************************************************************************/
/*  test_gles2_light.cpp                                                 */
/*************************************************************************/
// Lights and light instances: defaults, bounding boxes, the checks that
// guard the arrays, shadow types and passes, and the lending of the near
// shadow maps made at start-up (1024 down to 16).

#include "core/math/math_funcs.h"
#include "drivers/gles2/rasterizer_gles2_private.h"
#include "rasterizer_gles2_test_util.h"
#include "support/test_env.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using varlo_test::OutputCapture;
typedef VisualServer VS;

// Works on the rasterizer r of the base class. The two helpers pass what they create through keep,
// which enters the RID in made so that TearDown can free it. A RID that a test frees by hand must
// therefore leave made, and one created directly on r must be entered or freed by the test itself.
class GLES2LightTest : public varlo_test::RasterizerGLES2RecordTest {
protected:
	void TearDown() override {
		// GoogleTest runs TearDown even after a fatal failure in SetUp, so r may still be null
		// here. The loans of near maps end first, while the light instances they point to still
		// exist, and the framebuffer fields go back to the values that pass over no map.
		if (r) {
			r->shadow_clear_near();
			r->framebuffer.active = false;
			r->framebuffer.scale = 1;
			// Instances before their lights, as the visual server frees them.
			free_made(true);
		}
		varlo_test::RasterizerGLES2RecordTest::TearDown();
	}
	RID light(VS::LightType p_type) { return keep(r->light_create(p_type)); }
	RID instance(RID p_light) { return keep(r->light_instance_create(p_light)); }
};

// The defaults do not depend on the type: settings meant for another type, such as the omni shadow
// mode of a directional light, can be read as well and hold the same value.
TEST_F(GLES2LightTest, NewLightsOfEveryTypeHoldTheSameDefaults) {
	// In the order of VS::LightParam and compared exactly. If the enumeration grows, C++ fills the
	// missing entries of this array with 0 and still compiles, so a new parameter's default has to
	// be added here by hand.
	const float vars[VS::LIGHT_PARAM_MAX] = { 1.0f, 45.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.2f, 1.4f, 60.0f, 1.0f };
	for (VS::LightType type : { VS::LIGHT_DIRECTIONAL, VS::LIGHT_OMNI, VS::LIGHT_SPOT }) {
		SCOPED_TRACE(type);
		RID l = light(type);
		EXPECT_EQ(type, r->light_get_type(l));
		for (int i = 0; i < VS::LIGHT_PARAM_MAX; i++)
			EXPECT_EQ(vars[i], r->light_get_var(l, VS::LightParam(i))) << i;
		EXPECT_TRUE(r->light_get_color(l, VS::LIGHT_COLOR_DIFFUSE) == Color(1, 1, 1, 1));
		EXPECT_TRUE(r->light_get_color(l, VS::LIGHT_COLOR_SPECULAR) == Color(1, 1, 1, 1));
		// The third colour slot is reached by a cast. It starts as opaque black, unlike the two
		// white slots before it.
		EXPECT_TRUE(r->light_get_color(l, VS::LightColor(2)) == Color(0, 0, 0, 1));
		EXPECT_FALSE(r->light_has_shadow(l));
		EXPECT_FALSE(r->light_is_volumetric(l));
		EXPECT_FALSE(r->light_get_projector(l).is_valid());
		EXPECT_EQ(VS::LIGHT_OMNI_SHADOW_DEFAULT, r->light_omni_get_shadow_mode(l));
		EXPECT_EQ(VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, r->light_directional_get_shadow_mode(l));
		EXPECT_EQ(0.0f, r->light_directional_get_shadow_param(l, VS::LIGHT_DIRECTIONAL_SHADOW_PARAM_MAX_DISTANCE));
		EXPECT_EQ(0.5f, r->light_directional_get_shadow_param(l, VS::LIGHT_DIRECTIONAL_SHADOW_PARAM_PSSM_SPLIT_WEIGHT));
		EXPECT_EQ(2.0f, r->light_directional_get_shadow_param(l, VS::LIGHT_DIRECTIONAL_SHADOW_PARAM_PSSM_ZOFFSET_SCALE));
	}
}

// Each row creates a light, changes radius and angle where asked, and compares the box in the
// light's own space, where a spot points along -Z.
TEST_F(GLES2LightTest, BoundingBoxFollowsTypeRadiusAndAngle) {
	struct Row {
		int type;
		float radius; // < 0: keep the default
		// Degrees between the cone's axis and its side; as with the radius, a negative value keeps
		// the default.
		float angle;
		AABB expected;
		size_t reports;
	};
	// Half width of the cone at distance 3 with its side 30 degrees off the axis: tan 30 is
	// 0.57735, times 3 gives 1.73205. The boxes below are compared with ==, so the rounding of
	// this value matters.
	const float h30 = (float)(Math::tan(Math::deg2rad(30.0)) * 3.0f); // 1.7320508
	// With the default radius 1 the omni box runs from -1 to 1 on each axis. A spot's box ends at
	// the light itself, so its depth is the radius and not twice that, and its half width is
	// tan(angle) times the radius: 1 at the default 45 degrees. A spot of radius 0 and a
	// directional light, even with radius 5, give the empty box.
	const Row rows[] = {
		{ VS::LIGHT_OMNI, -1, -1, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), 0 },
		{ VS::LIGHT_SPOT, -1, -1, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 1)), 0 },
		{ VS::LIGHT_SPOT, 3, 30, AABB(Vector3(-h30, -h30, -3), Vector3(h30 + h30, h30 + h30, 3)), 0 },
		{ VS::LIGHT_SPOT, 0, -1, AABB(), 0 },
		{ VS::LIGHT_DIRECTIONAL, 5, -1, AABB(), 0 },
	};
	EXPECT_FLOAT_EQ(1.7320508f, h30);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.type);
		RID l = light(VS::LightType(row.type));
		EXPECT_EQ(row.type, (int)r->light_get_type(l));
		if (row.radius >= 0)
			r->light_set_var(l, VS::LIGHT_PARAM_RADIUS, row.radius);
		if (row.angle >= 0)
			r->light_set_var(l, VS::LIGHT_PARAM_SPOT_ANGLE, row.angle);
		// Opened after the setters, so the count covers light_get_aabb alone. An empty box is a
		// normal answer and comes without a report.
		OutputCapture capture;
		AABB box = r->light_get_aabb(l);
		EXPECT_EQ(row.reports, capture.errors().size());
		EXPECT_TRUE(box.pos == row.expected.pos) << box.pos.x << " " << box.pos.y << " " << box.pos.z;
		EXPECT_TRUE(box.size == row.expected.size) << box.size.x << " " << box.size.y << " " << box.size.z;
	}
}

// Indexes inside the arrays are stored silently, indexes outside them are reported once and change
// nothing, and a freed light is answered with fixed fallback values.
TEST_F(GLES2LightTest, IndexChecksGuardTheArraysAndOperatorIsDropped) {
	RID l = light(VS::LIGHT_SPOT);
	{
		OutputCapture capture;
		// Slot 2 is the last colour index that the bound of 3 lets through, so it must be stored
		// without a report.
		r->light_set_color(l, VS::LightColor(2), Color(0.25, 0.5, 0.75, 1));
		r->light_set_var(l, VS::LIGHT_PARAM_SHADOW_BLUR_PASSES, 3);
		// Neither operator call looks its RID up: the null RID draws no report, and the getter
		// answers ADD for a real light and for no light alike.
		r->light_set_operator(RID(), VS::LIGHT_OPERATOR_SUB);
		EXPECT_EQ(VS::LIGHT_OPERATOR_ADD, r->light_get_operator(l));
		EXPECT_EQ(VS::LIGHT_OPERATOR_ADD, r->light_get_operator(RID()));
		EXPECT_EQ(0u, capture.errors().size());
	}
	EXPECT_TRUE(r->light_get_color(l, VS::LightColor(2)) == Color(0.25, 0.5, 0.75, 1));
	EXPECT_EQ(3.0f, r->light_get_var(l, VS::LIGHT_PARAM_SHADOW_BLUR_PASSES));

	struct Row {
		const char *what;
		std::function<void()> call;
		const char *message;
	};
	// The calls in the table capture these and l by reference, so they are declared before it and
	// reset ahead of each row.
	float got = -1;
	Color got_color;
	// Mostly the first index past each array, plus -1 for the lower end. The messages quote the
	// parameter name and the bound as they are spelled in the driver's checks, so rewording a
	// check there changes the text expected here.
	const Row rows[] = {
		{ "color 3", [&] { r->light_set_color(l, VS::LightColor(3), Color(1, 0, 0, 1)); }, "Index p_type out of size (3)." },
		{ "color -1", [&] { r->light_set_color(l, VS::LightColor(-1), Color(1, 0, 0, 1)); }, "Index p_type out of size (3)." },
		{ "get color 3", [&] { got_color = r->light_get_color(l, VS::LightColor(3)); }, "Index p_type out of size (3)." },
		{ "var 10", [&] { r->light_set_var(l, VS::LIGHT_PARAM_MAX, 9); }, "Index p_var out of size (VisualServer::LIGHT_PARAM_MAX)." },
		{ "get var 10", [&] { got = r->light_get_var(l, VS::LIGHT_PARAM_MAX); }, "Index p_var out of size (VisualServer::LIGHT_PARAM_MAX)." },
		// Three directional values: an index past them must not be written.
		{ "dir param 3", [&] { r->light_directional_set_shadow_param(l, VS::LightDirectionalShadowParam(3), 9); }, "Index p_param out of size (3)." },
		{ "get dir param 3", [&] { got = r->light_directional_get_shadow_param(l, VS::LightDirectionalShadowParam(3)); }, "Index p_param out of size (3)." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		got = -1;
		got_color = Color(1, 1, 1, 1);
		OutputCapture capture;
		row.call();
		std::vector<std::string> errors = capture.errors();
		// Has to be an ASSERT, because errors[0] is read next and must not be touched when the
		// list is empty.
		ASSERT_EQ(1u, errors.size());
		EXPECT_EQ(row.message, errors[0]);
	}
	// The refused writes did not land in a valid slot: diffuse is still white although red was
	// offered for indexes 3 and -1.
	EXPECT_EQ(0.0f, r->light_get_var(l, VS::LIGHT_PARAM_SHADOW_DARKENING));
	EXPECT_TRUE(r->light_get_color(l, VS::LIGHT_COLOR_DIFFUSE) == Color(1, 1, 1, 1));

	// A RID that names no light: the lookup's report and the light's own.
	RID gone = r->light_create(VS::LIGHT_OMNI);
	// This RID never went through keep, so TearDown will not free it a second time.
	r->free(gone);
	OutputCapture capture;
	EXPECT_EQ(VS::LIGHT_OMNI, r->light_get_type(gone));
	EXPECT_EQ(0.0f, r->light_get_var(gone, VS::LIGHT_PARAM_ENERGY));
	EXPECT_TRUE(r->light_get_color(gone, VS::LIGHT_COLOR_DIFFUSE) == Color(0, 0, 0, 1));
	// Three getters with two reports each.
	EXPECT_EQ(6u, capture.errors().size());
}

// The directional mode decides both results for a directional light only; omni and spot lights
// have fixed answers.
TEST_F(GLES2LightTest, ShadowTypeAndPassesFollowTypeAndDirectionalMode) {
	struct Row {
		VS::LightType type;
		int directional_mode;
		int omni_mode;
		Rasterizer::ShadowType shadow;
		int passes;
	};
	// The last three rows carry modes that must have no effect. An omni light set to 4 splits
	// still takes 2 passes, one for each paraboloid, and in cubemap mode it stays a dual
	// paraboloid; a spot set to 2 splits still takes 1 pass.
	const Row rows[] = {
		{ VS::LIGHT_DIRECTIONAL, VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0, Rasterizer::SHADOW_ORTHOGONAL, 1 },
		{ VS::LIGHT_DIRECTIONAL, VS::LIGHT_DIRECTIONAL_SHADOW_PERSPECTIVE, 0, Rasterizer::SHADOW_PSM, 1 },
		{ VS::LIGHT_DIRECTIONAL, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 0, Rasterizer::SHADOW_PSSM, 2 },
		{ VS::LIGHT_DIRECTIONAL, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 0, Rasterizer::SHADOW_PSSM, 4 },
		{ VS::LIGHT_OMNI, 0, VS::LIGHT_OMNI_SHADOW_CUBEMAP, Rasterizer::SHADOW_DUAL_PARABOLOID, 2 },
		{ VS::LIGHT_OMNI, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 0, Rasterizer::SHADOW_DUAL_PARABOLOID, 2 },
		{ VS::LIGHT_SPOT, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 0, Rasterizer::SHADOW_SIMPLE, 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.type << "/" << row.directional_mode);
		RID l = light(row.type);
		// Both modes are set on each light whatever its type, since the setters do not check the
		// type.
		r->light_directional_set_shadow_mode(l, VS::LightDirectionalShadowMode(row.directional_mode));
		r->light_omni_set_shadow_mode(l, VS::LightOmniShadowMode(row.omni_mode));
		RID li = instance(l);
		// The bool argument makes no difference to the shadow type in these rows.
		EXPECT_EQ(row.shadow, r->light_instance_get_shadow_type(li, false));
		EXPECT_EQ(row.shadow, r->light_instance_get_shadow_type(li, true));
		EXPECT_EQ(row.passes, r->light_instance_get_shadow_passes(li));
	}
}

// The type and mode fields are enumerations: a value past them could not be
// read back, so it is refused instead of stored.
TEST_F(GLES2LightTest, TypesAndModesOutsideTheirEnumerationsAreRefused) {
	RID l = light(VS::LIGHT_DIRECTIONAL);
	// Both modes differ from a new light's defaults, so a stored bad value and a fall back to the
	// default would each show in the final checks.
	r->light_directional_set_shadow_mode(l, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS);
	r->light_omni_set_shadow_mode(l, VS::LIGHT_OMNI_SHADOW_CUBEMAP);
	struct Row {
		const char *what;
		std::function<void()> call;
		const char *message;
	};
	RID made_light;
	// Each value is the first one past its enumeration: 3 light types, 4 directional modes, 3 omni
	// modes.
	const Row rows[] = {
		{ "type 3", [&] { made_light = r->light_create(VS::LightType(3)); }, "Index p_type out of size (3)." },
		{ "directional mode 4", [&] { r->light_directional_set_shadow_mode(l, VS::LightDirectionalShadowMode(4)); }, "Index p_mode out of size (4)." },
		{ "omni mode 3", [&] { r->light_omni_set_shadow_mode(l, VS::LightOmniShadowMode(3)); }, "Index p_mode out of size (3)." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		OutputCapture capture;
		row.call();
		std::vector<std::string> errors = capture.errors();
		ASSERT_EQ(1u, errors.size());
		EXPECT_EQ(row.message, errors[0]);
	}
	EXPECT_FALSE(made_light.is_valid());
	EXPECT_EQ(VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, r->light_directional_get_shadow_mode(l));
	EXPECT_EQ(VS::LIGHT_OMNI_SHADOW_CUBEMAP, r->light_omni_get_shadow_mode(l));
}

TEST_F(GLES2LightTest, ShadowTransformIsStoredForDirectionalLightsOnly) {
	RID dir = instance(light(VS::LIGHT_DIRECTIONAL));
	RID omni = instance(light(VS::LIGHT_OMNI));
	CameraMatrix cam;
	// The x scale of this projection is 2 / (2 - -2) = 0.5, which an identity matrix would not
	// match when the stored copy is compared.
	cam.set_orthogonal(-2, 2, -2, 2, 0.5, 50);
	Transform xf(Matrix3(), Vector3(1, 2, 3));

	r->light_instance_set_shadow_transform(dir, 1, cam, xf, 10, 50);
	RasterizerGLES2::LightInstance *d = r->light_instance_owner.get(dir);
	// The split is kept as the reciprocal of the far distance, 1 / 50 = 0.02; the near distance 10
	// does not enter it.
	EXPECT_EQ(1.0f / 50.0f, d->shadow_split[1]);
	EXPECT_FLOAT_EQ(0.02f, d->shadow_split[1]);
	EXPECT_TRUE(d->custom_transform[1].origin == Vector3(1, 2, 3));
	EXPECT_EQ(cam.matrix[0][0], d->custom_projection[1].matrix[0][0]);
	// A far distance of 0 is stored as its reciprocal too, which is infinity.
	r->light_instance_set_shadow_transform(dir, 0, cam, xf, 0, 0);
	EXPECT_EQ(INFINITY, d->shadow_split[0]);

	// Two refusals with different causes, reported in call order: the wrong light type, then an
	// index past the four slots.
	OutputCapture capture;
	r->light_instance_set_shadow_transform(omni, 0, cam, xf, 10, 50);
	r->light_instance_set_shadow_transform(dir, 4, cam, xf, 10, 25); // past the four passes
	std::vector<std::string> errors = capture.errors();
	ASSERT_EQ(2u, errors.size());
	EXPECT_EQ("Condition ' lighti->base->type!=VisualServer::LIGHT_DIRECTIONAL ' is true.", errors[0]);
	EXPECT_EQ("Index p_index out of size (4).", errors[1]);
	RasterizerGLES2::LightInstance *o = r->light_instance_owner.get(omni);
	// The refused call left the omni instance's slot as it was created: split 0 and no
	// translation.
	EXPECT_EQ(0.0f, o->shadow_split[0]);
	EXPECT_TRUE(o->custom_transform[0].origin == Vector3());
}

TEST_F(GLES2LightTest, NearShadowMapsAreLentLargestFirst) {
	// The maps are made by the first request, not at start-up.
	ASSERT_EQ(0, r->near_shadow_buffers.size());
	std::vector<RID> li;
	for (int i = 0; i < 8; i++)
		li.push_back(instance(light(VS::LIGHT_SPOT)));

	// What light_instance_get_shadow_size answers is half the side of the lent map: the 1024 map
	// gives 512, and the smallest, 16, gives 8. The second argument does not change the answer
	// here.
	const int sizes[7] = { 512, 256, 128, 64, 32, 16, 8 };
	for (int i = 0; i < 7; i++) {
		SCOPED_TRACE(i);
		OutputCapture capture;
		EXPECT_TRUE(r->shadow_allocate_near(li[i]));
		EXPECT_EQ(sizes[i], r->light_instance_get_shadow_size(li[i], 3));
		EXPECT_EQ(0u, capture.errors().size());
	}
	ASSERT_EQ(7, r->near_shadow_buffers.size());
	{
		OutputCapture capture;
		// Running out of maps is an expected outcome for the caller, so it is no error; asking for
		// the size of a map that was not lent is one, and is answered with 256.
		EXPECT_FALSE(r->shadow_allocate_near(li[7])); // every map lent: silent
		EXPECT_EQ(0u, capture.errors().size());
		EXPECT_EQ(256, r->light_instance_get_shadow_size(li[7], 0));
		std::vector<std::string> errors = capture.errors();
		ASSERT_EQ(1u, errors.size());
		EXPECT_EQ("Condition ' !lighti->near_shadow_buffer ' is true. returned: 256", errors[0]);
	}
	{
		// Asking twice keeps the first map and reports.
		OutputCapture capture;
		EXPECT_FALSE(r->shadow_allocate_near(li[0]));
		EXPECT_EQ(1u, capture.errors().size());
		EXPECT_EQ(512, r->light_instance_get_shadow_size(li[0], 0));
	}

	// Freeing a holder gives its map back for the next request.
	r->free(li[2]);
	// Already freed above; left in made it would be freed again in TearDown.
	made.erase(std::find(made.begin(), made.end(), li[2]));
	// The other six maps are still lent, so the only one to be had is the 256 map that li[2] held,
	// reported as 128.
	EXPECT_TRUE(r->shadow_allocate_near(li[7]));
	EXPECT_EQ(128, r->light_instance_get_shadow_size(li[7], 0));

	// A loan is recorded twice, as owner in the map and as near_shadow_buffer in the light
	// instance. Both ends must be cleared, or one would point at something no longer tied to it.
	r->shadow_clear_near();
	for (int i = 0; i < r->near_shadow_buffers.size(); i++)
		EXPECT_EQ(nullptr, r->near_shadow_buffers[i].owner) << i;
	for (RID rid : { li[0], li[1], li[7] })
		EXPECT_EQ(nullptr, r->light_instance_owner.get(rid)->near_shadow_buffer);
	r->shadow_clear_near(); // nothing left to end
	// li[1] had the second map before; with every loan ended it now gets the largest.
	EXPECT_TRUE(r->shadow_allocate_near(li[1]));
	EXPECT_EQ(512, r->light_instance_get_shadow_size(li[1], 0));
}

// An active framebuffer passes over one map for each halving that fits in its scale: none at 1,
// one at 2 and 3, two at 4, three at 8. An inactive one ignores the scale.
TEST_F(GLES2LightTest, ShrunkenFramebufferPassesOverTheLargestMaps) {
	struct Row {
		bool active;
		int scale;
		int lent_first; // index of a map lent before the requests, -1 none
		std::vector<int> sizes; // sizes received in turn, then a refusal
	};
	// In the last row the 1024 map is passed over and the 512 map is lent, so the first request
	// gets 256. That row cannot come first: it indexes maps which exist only after an earlier
	// row's request has made them.
	const Row rows[] = {
		{ true, 1, -1, { 1024, 512, 256, 128, 64, 32, 16 } },
		{ true, 2, -1, { 512, 256, 128, 64, 32, 16 } },
		{ true, 3, -1, { 512, 256, 128, 64, 32, 16 } },
		{ true, 4, -1, { 256, 128, 64, 32, 16 } },
		{ true, 8, -1, { 128, 64, 32, 16 } },
		{ false, 8, -1, { 1024, 512, 256, 128, 64, 32, 16 } },
		// A lent map among the passed-over ones is not counted twice.
		{ true, 2, 1, { 256, 128, 64, 32, 16 } },
	};
	// One more than the seven maps, so that even the longest row has a light left for the refused
	// request.
	std::vector<RID> li;
	for (int i = 0; i < 8; i++)
		li.push_back(instance(light(VS::LIGHT_OMNI)));
	// Kept apart from li because a light that already has a map is refused a second one.
	RID holder = instance(light(VS::LIGHT_OMNI));

	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.active << " scale " << row.scale);
		r->shadow_clear_near();
		r->framebuffer.active = row.active;
		r->framebuffer.scale = row.scale;
		if (row.lent_first >= 0) {
			// Sets both ends of the loan by hand, as shadow_clear_near undoes both.
			r->near_shadow_buffers[row.lent_first].owner = r->light_instance_owner.get(holder);
			r->light_instance_owner.get(holder)->near_shadow_buffer = &r->near_shadow_buffers[row.lent_first];
		}
		size_t i = 0;
		for (; i < row.sizes.size(); i++) {
			ASSERT_TRUE(r->shadow_allocate_near(li[i])) << i;
			EXPECT_EQ(row.sizes[i], r->light_instance_owner.get(li[i])->near_shadow_buffer->size);
		}
		// Passed-over maps are not a reserve: at scale 8 the three largest are still free when the
		// fifth request is refused.
		EXPECT_FALSE(r->shadow_allocate_near(li[i]));
	}
}

TEST_F(GLES2LightTest, SilentAnswersNeedNoRecord) {
	RID never = r->light_create(VS::LIGHT_OMNI); // names no light instance
	made.push_back(never);
	OutputCapture capture;
	EXPECT_FALSE(r->shadow_allocate_far(never));
	EXPECT_FALSE(r->shadow_allocate_far(RID()));

	struct Row {
		int filter;
		bool overlap;
	};
	// Filters 3 and 4 ask for overlapping splits. The answer rests on the filter alone; the RID
	// given is no light instance and still draws no report.
	const Row rows[] = { { 0, false }, { 1, false }, { 2, false }, { 3, true }, { 4, true } };
	const Rasterizer::ShadowFilterTechnique saved = r->shadow_filter;
	for (const Row &row : rows) {
		r->shadow_filter = Rasterizer::ShadowFilterTechnique(row.filter);
		EXPECT_EQ(row.overlap, r->light_instance_get_pssm_shadow_overlap(never)) << row.filter;
	}
	r->shadow_filter = saved;

	// With either switch off the request is refused before the RID is looked up. Each switch is
	// turned back on before the next case so that one cause is tested at a time.
	r->use_shadow_mapping = false;
	EXPECT_FALSE(r->shadow_allocate_near(never));
	r->use_shadow_mapping = true;
	r->use_framebuffers = false;
	EXPECT_FALSE(r->shadow_allocate_near(never));
	r->use_framebuffers = true;
	EXPECT_EQ(0u, capture.errors().size());

	// Missing instances: lookup report and the operation's own check.
	EXPECT_FALSE(r->shadow_allocate_near(never));
	// A missing instance has size 1, whereas an instance without a map has 256.
	EXPECT_EQ(1, r->light_instance_get_shadow_size(never, 0));
	EXPECT_EQ(0, r->light_instance_get_shadow_passes(never));
	EXPECT_EQ(Rasterizer::SHADOW_NONE, r->light_instance_get_shadow_type(never, false));
	EXPECT_FALSE(r->light_instance_create(RID()).is_valid());
	// Five failed calls with two reports each, in the capture that was still empty above.
	EXPECT_EQ(10u, capture.errors().size());
}

} // namespace
