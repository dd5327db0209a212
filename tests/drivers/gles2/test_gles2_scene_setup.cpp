/*************************************************************************/
/*  test_gles2_scene_setup.cpp                                           */
/*************************************************************************/
// Scene set-up of the OpenGL driver: the camera state, what begin_scene
// resets, and the light list with the view-space shadow matrices add_light
// computes.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "support/test_env.h"

#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;
// Drives set_camera, begin_scene and add_light directly and inspects the rasterizer's internal
// state afterwards, along with some GL state. The usual order is set_camera, then begin_scene,
// which empties the light list and advances scene_pass, then add_light, which appends the
// instance, stamps it with its index and the pass, and computes shadow matrices if its light casts
// shadows. Those matrices depend on the camera set before. Fixtures create lights through a helper
// that registers them for release, and tests reach into the instances to place them or to plant
// marker values.
typedef VisualServer VS;

class GLES2SceneSetupTest : public varlo_test::RasterizerGLES2RecordTest {
protected:
	RID vd;

	void SetUp() override {
		RasterizerGLES2RecordTest::SetUp();
		if (r)
			vd = keep(r->viewport_data_create());
	}
	// Light instances go before their lights.
	void TearDown() override {
		if (r) {
			// The camera test leaves this pointing at a render target on its own stack, which is
			// gone by the time TearDown runs.
			r->current_rt = nullptr;
			free_made(true);
			// The base TearDown must not find RIDs that have just been freed.
			made.clear();
		}
		RasterizerGLES2RecordTest::TearDown();
	}

	/// A light of p_type with shadows as asked and its instance.
	RID light_instance(VS::LightType p_type, bool p_shadow, VS::LightDirectionalShadowMode p_mode = VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL) {
		// The light is registered before its instance, an order the release in TearDown depends
		// on.
		RID light = keep(r->light_create(p_type));
		r->light_set_shadow(light, p_shadow);
		// The shadow mode applies to directional lights only; for other types p_mode is ignored.
		if (p_type == VS::LIGHT_DIRECTIONAL)
			r->light_directional_set_shadow_mode(light, p_mode);
		return keep(r->light_instance_create(light));
	}
	// Gives access to the instance's internal fields, which tests both read and overwrite.
	RasterizerGLES2::LightInstance *li(RID p_rid) { return r->light_instance_owner.get(p_rid); }
};

// Compares with a tolerance because the values come out of chained single-precision matrix
// products.
void expect_vec3_near(const Vector3 &p_actual, const Vector3 &p_expected) {
	EXPECT_NEAR(p_actual.x, p_expected.x, 1e-5);
	EXPECT_NEAR(p_actual.y, p_expected.y, 1e-5);
	EXPECT_NEAR(p_actual.z, p_expected.z, 1e-5);
}

TEST_F(GLES2SceneSetupTest, SetCameraStoresTransformsPlaneAndProjectionMeasures) {
	struct Row {
		const char *name;
		bool flipped_target; // a render target drawn without the vertical flip
		Vector3 expected_y_axis;
	};
	const Row rows[] = {
		{ "window", false, Vector3(0, 1, 0) },
		{ "flipped render target", true, Vector3(0, -1, 0) },
	};
	// Declared outside the loop so that current_rt stays valid for the whole test.
	RasterizerGLES2::RenderTarget target;
	CameraMatrix projection;
	// Left, right, bottom, top, near and far. The measures checked below come from these: near 1,
	// far 100, and half extents of 1 by 0.5 on the near plane.
	projection.set_frustum(-1, 1, -0.5, 0.5, 1, 100);
	const Transform world(Matrix3(), Vector3(1, 2, 3));
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Pointer and flag change together: null and false for the window, the target and true for
		// the flipped row. In the flipped case set_camera is expected to negate the y axis of the
		// stored transform and leave the origin alone.
		r->current_rt = row.flipped_target ? &target : nullptr;
		r->current_rt_vflip = row.flipped_target;
		r->set_camera(world, projection);
		EXPECT_TRUE(r->camera_transform.basis.get_axis(1) == row.expected_y_axis);
		EXPECT_TRUE(r->camera_transform.origin == Vector3(1, 2, 3));
		// The inverse takes the camera's own y axis back to (0, 1, 0).
		expect_vec3_near(r->camera_transform_inverse.xform(Vector3(1, 2, 3) + row.expected_y_axis), Vector3(0, 1, 0));
		// The plane uses the z axis only, so the flip leaves it alone.
		EXPECT_TRUE(r->camera_plane.normal == Vector3(0, 0, 1));
		// The plane passes through the camera, so d is the normal dotted with the origin: (0, 0,
		// 1) with (1, 2, 3) gives 3.
		EXPECT_EQ(r->camera_plane.d, 3);
		EXPECT_FLOAT_EQ(r->camera_z_near, 1);
		// The far plane is normalised in single precision.
		EXPECT_NEAR(r->camera_z_far, 100, 1e-3);
		// The viewport size is half the near plane's width and height, not the full 2 by 1.
		EXPECT_FLOAT_EQ(r->camera_vp_size.x, 1);
		EXPECT_FLOAT_EQ(r->camera_vp_size.y, 0.5);
	}
}

TEST_F(GLES2SceneSetupTest, CameraPlaneNormalIsTheUnnormalisedZAxis) {
	Transform world(Matrix3(), Vector3(0, 0, 4));
	world.basis.set_axis(2, Vector3(0, 0, 2));
	r->set_camera(world, CameraMatrix());
	EXPECT_TRUE(r->camera_plane.normal == Vector3(0, 0, 2));
	// With a z axis of length 2 and the origin at z = 4, d is 2 x 4 = 8; a normalised plane would
	// give 4. Distances measured against this plane are thus scaled by the length of the axis.
	EXPECT_EQ(r->camera_plane.d, 8);
}

TEST_F(GLES2SceneSetupTest, BeginSceneResetsTheSceneState) {
	RID env = keep(r->environment_create());
	// Each field gets a value that a fresh scene would not have, so the checks after begin_scene
	// can only pass if it was really reset.
	r->light_instance_count = 7;
	r->directional_light_count = 2;
	r->last_light_id = 5;
	r->lights_use_shadow = true;
	r->texscreen_used = true;
	r->opaque_render_list.add_element();
	r->alpha_render_list.add_element();
	r->cull_front = false;
	// The cached flag and the GL state are changed together, since begin_scene has to restore
	// both; resetting just one would leave them disagreeing.
	glCullFace(GL_BACK);
	const uint64_t pass = r->scene_pass;

	OutputCapture capture;
	r->begin_scene(vd, env, VS::SCENARIO_DEBUG_OVERDRAW);
	EXPECT_TRUE(capture.errors().empty());
	// add_light stamps instances with this counter, so it has to advance for each scene to tell
	// current lights from those of an earlier one.
	EXPECT_EQ(r->scene_pass, pass + 1);
	EXPECT_EQ(r->current_env, r->environment_owner.get(env));
	EXPECT_EQ(r->current_vd, r->viewport_data_owner.get(vd));
	EXPECT_EQ(r->current_debug, VS::SCENARIO_DEBUG_OVERDRAW);
	EXPECT_EQ(r->light_instance_count, 0);
	EXPECT_EQ(r->directional_light_count, 0);
	EXPECT_EQ(r->last_light_id, 0);
	EXPECT_FALSE(r->lights_use_shadow);
	EXPECT_FALSE(r->texscreen_used);
	EXPECT_EQ(r->opaque_render_list.element_count, 0);
	EXPECT_EQ(r->alpha_render_list.element_count, 0);
	EXPECT_TRUE(r->cull_front);
	GLint cull = 0;
	glGetIntegerv(GL_CULL_FACE_MODE, &cull);
	EXPECT_EQ(cull, GL_FRONT);
}

TEST_F(GLES2SceneSetupTest, BeginSceneEnvironmentLookup) {
	// Not passed to keep, because it is freed right here and would otherwise be freed a second
	// time in TearDown.
	RID env = r->environment_create();
	r->free(env); // a freed environment
	struct Row {
		const char *name;
		RID env;
		size_t errors;
	};
	const Row rows[] = {
		{ "empty", RID(), 0 },
		{ "freed", env, 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Any non-null address will do as a marker for a stale environment. It does not point at
		// an Environment, so begin_scene has to overwrite it without reading through it.
		r->current_env = reinterpret_cast<RasterizerGLES2::Environment *>(&r->framebuffer);
		OutputCapture capture;
		r->begin_scene(vd, row.env, VS::SCENARIO_DEBUG_DISABLED);
		EXPECT_EQ(r->current_env, nullptr);
		std::vector<std::string> errors = capture.errors();
		// An empty RID means no environment and stays silent, while a freed one is reported once
		// by the owner lookup; both end with current_env null.
		ASSERT_EQ(errors.size(), row.errors);
		if (row.errors) {
			EXPECT_EQ(errors[0], "Condition ' !elem ' is true. returned: __null");
		}
	}
}

TEST_F(GLES2SceneSetupTest, WireframeDebugDrawsLines) {
	struct Row {
		VS::ScenarioDebugMode mode;
		GLint expected;
	};
	const Row rows[] = {
		{ VS::SCENARIO_DEBUG_DISABLED, GL_FILL },
		{ VS::SCENARIO_DEBUG_WIREFRAME, GL_LINE },
		{ VS::SCENARIO_DEBUG_SHADELESS, GL_FILL },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(int(row.mode));
		// Starts each row from filled polygons, so lines left by the wireframe row cannot affect
		// the shadeless one.
		glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
		r->begin_scene(vd, RID(), row.mode);
		// GL returns two values for this query, the front and the back mode.
		GLint modes[2] = { 0, 0 };
		glGetIntegerv(GL_POLYGON_MODE, modes);
		EXPECT_EQ(modes[0], row.expected);
		EXPECT_EQ(modes[1], row.expected);
	}
	// No end_scene runs in this test, so the polygon mode is put back by hand.
	glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

TEST_F(GLES2SceneSetupTest, AddLightAppendsWithItsIndexAsSortKey) {
	RID sun = light_instance(VS::LIGHT_DIRECTIONAL, false);
	RID omni = light_instance(VS::LIGHT_OMNI, false);
	RID spot = light_instance(VS::LIGHT_SPOT, false);
	r->begin_scene(vd, RID(), VS::SCENARIO_DEBUG_DISABLED);
	r->add_light(sun);
	r->add_light(omni);
	r->add_light(spot);
	EXPECT_EQ(r->light_instance_count, 3);
	// The sun is in both lists: first in light_instances and also the sole entry of
	// directional_lights.
	EXPECT_EQ(r->directional_light_count, 1);
	EXPECT_EQ(r->directional_lights[0], li(sun));
	const RID order[3] = { sun, omni, spot };
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(r->light_instances[i], li(order[i]));
		// The sort key is the position in light_instances, so it follows the order of the
		// add_light calls, here 0, 1 and 2.
		EXPECT_EQ(li(order[i])->sort_key, i);
		EXPECT_EQ(li(order[i])->last_pass, r->scene_pass);
	}
	EXPECT_FALSE(r->lights_use_shadow);
}

TEST_F(GLES2SceneSetupTest, AddLightRefusesThe2049thLight) {
	// One instance is added over and over: add_light does not look for duplicates, and each call
	// overwrites the key, which ends at 2047. An omni light avoids the much lower limit on
	// directional ones.
	RID omni = light_instance(VS::LIGHT_OMNI, false);
	r->begin_scene(vd, RID(), VS::SCENARIO_DEBUG_DISABLED);
	for (int i = 0; i < RasterizerGLES2::MAX_SCENE_LIGHTS; i++)
		r->add_light(omni);
	EXPECT_EQ(r->light_instance_count, 2048);
	EXPECT_EQ(li(omni)->sort_key, 2047);
	// Capturing starts after the list is full, so it holds only the error of the refused call.
	OutputCapture capture;
	r->add_light(omni);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' light_instance_count >= MAX_SCENE_LIGHTS ' is true." });
	EXPECT_EQ(r->light_instance_count, 2048);
	EXPECT_EQ(li(omni)->sort_key, 2047);
}

TEST_F(GLES2SceneSetupTest, AddLightRefusesAFifthDirectionalLightFromBothLists) {
	RID old = light_instance(VS::LIGHT_DIRECTIONAL, false);
	RID sun = light_instance(VS::LIGHT_DIRECTIONAL, false);
	r->begin_scene(vd, RID(), VS::SCENARIO_DEBUG_DISABLED);
	r->add_light(old); // gives the fifth light a key and pass of an older scene
	const uint64_t old_pass = r->scene_pass;
	r->begin_scene(vd, RID(), VS::SCENARIO_DEBUG_DISABLED);
	// The same sun added four times fills the directional list, as repeated instances count
	// separately.
	r->add_light(sun);
	r->add_light(sun);
	r->add_light(sun);
	r->add_light(sun);
	OutputCapture capture;
	r->add_light(old);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' directional_light_count >= RenderList::MAX_LIGHTS ' is true." });
	EXPECT_EQ(r->directional_light_count, 4);
	EXPECT_EQ(r->light_instance_count, 4);
	// The refusal has to come before anything is written to the instance or to either list. The
	// old light keeps key 0 from the scene where it was first; had it been appended here, its key
	// would be 4 and its pass the current one.
	EXPECT_EQ(li(old)->last_pass, old_pass);
	EXPECT_EQ(li(old)->sort_key, 0);

	r->add_light(RID());
	EXPECT_EQ(capture.errors().back(), "Condition ' !li ' is true.");
	EXPECT_EQ(r->light_instance_count, 4);
}

// The camera at (0, 0, 5) looking down -z; lights take view-space points
// straight to their shadow maps.
class GLES2SceneShadowMatrixTest : public GLES2SceneSetupTest {
protected:
	void SetUp() override {
		GLES2SceneSetupTest::SetUp();
		if (!r)
			return;
		// The camera is set before any light is added, because add_light uses the camera transform
		// to build matrices that start from view space.
		r->set_camera(Transform(Matrix3(), Vector3(0, 0, 5)), CameraMatrix());
		r->begin_scene(vd, RID(), VS::SCENARIO_DEBUG_DISABLED);
	}
	/// An orthographic box of half size 1 from depth 0 to 10.
	static CameraMatrix box() {
		CameraMatrix m;
		// Clip coordinates run from -1 to 1, so a point 5 units in front lands at the middle of
		// the depth range.
		m.set_orthogonal(-1, 1, -1, 1, 0, 10);
		return m;
	}
	/// The view-space point of a world point.
	Vector3 view(const Vector3 &p_world) const { return p_world - Vector3(0, 0, 5); }
};

TEST_F(GLES2SceneShadowMatrixTest, DirectionalSplitsEachUseTheirOwnPlacement) {
	struct Row {
		VS::LightDirectionalShadowMode mode;
		int passes;
	};
	const Row rows[] = {
		{ VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 1 },
		{ VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 2 },
		{ VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 4 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(int(row.mode));
		RID sun = light_instance(VS::LIGHT_DIRECTIONAL, true, row.mode);
		CameraMatrix untouched;
		// A zero matrix marks splits that add_light did not write.
		untouched.set_zero();
		for (int i = 0; i < 4; i++) {
			// Splits sit 10 units apart along x, so using the placement of the wrong split would
			// shift the mapped point far out of the box.
			li(sun)->custom_transform[i] = Transform(Matrix3(), Vector3(i * 10, 0, 0));
			li(sun)->custom_projection[i] = box();
			li(sun)->shadow_projection[i] = untouched;
		}
		// Starting a new scene for each row clears lights_use_shadow, so the check below speaks
		// for this row's light alone.
		r->begin_scene(vd, RID(), VS::SCENARIO_DEBUG_DISABLED);
		r->add_light(sun);
		EXPECT_TRUE(r->lights_use_shadow);
		for (int i = 0; i < 4; i++) {
			SCOPED_TRACE(i);
			if (i < row.passes) {
				// Half a unit right of and below the split's origin, 5 in front.
				Vector3 mapped = li(sun)->shadow_projection[i].xform(view(Vector3(i * 10 + 0.5, -0.5, -5)));
				// In split space the point is (0.5, -0.5, -5), which the box projects to (0.5,
				// -0.5, 0). Halving and adding 0.5 moves that into the 0 to 1 range of a shadow
				// map: (0.75, 0.25, 0.5).
				expect_vec3_near(mapped, Vector3(0.75, 0.25, 0.5));
			} else {
				EXPECT_EQ(li(sun)->shadow_projection[i].matrix[0][0], 0);
				// A written orthographic matrix would have 1 here, so 0 shows that the unused
				// split was skipped.
				EXPECT_EQ(li(sun)->shadow_projection[i].matrix[3][3], 0);
			}
		}
	}
}

TEST_F(GLES2SceneShadowMatrixTest, OmniAndSpotShadowMatrices) {
	RID omni = light_instance(VS::LIGHT_OMNI, true);
	RID spot = light_instance(VS::LIGHT_SPOT, true);
	// Omni and spot lights take their placement from transform, whereas the directional splits
	// above use custom_transform. The spot also needs a projection of its own.
	li(omni)->transform = Transform(Matrix3(), Vector3(3, 0, 0));
	li(spot)->transform = Transform(Matrix3(), Vector3(0, 2, 0));
	li(spot)->projection = box();
	// World (4, 0.5, -1) less the omni's position (3, 0, 0) is (1, 0.5, -1), which comes out
	// unchanged. For the spot, (-0.5, 2.5, -5) less (0, 2, 0) is (-0.5, 0.5, -5); the box gives
	// (-0.5, 0.5, 0), and the bias gives (0.25, 0.75, 0.5).
	r->add_light(omni);
	r->add_light(spot);
	EXPECT_TRUE(r->lights_use_shadow);
	// Omni: light space itself, no bias and no projection.
	expect_vec3_near(li(omni)->shadow_projection[0].xform(view(Vector3(4, 0.5, -1))), Vector3(1, 0.5, -1));
	// Spot: biased into 0..1.
	expect_vec3_near(li(spot)->shadow_projection[0].xform(view(Vector3(-0.5, 2.5, -5))), Vector3(0.25, 0.75, 0.5));
}

TEST_F(GLES2SceneShadowMatrixTest, LightsWithoutShadowGetNoMatrices) {
	const VS::LightType types[] = { VS::LIGHT_DIRECTIONAL, VS::LIGHT_OMNI, VS::LIGHT_SPOT };
	for (VS::LightType type : types) {
		SCOPED_TRACE(int(type));
		RID l = light_instance(type, false);
		// Zeroed first so that any matrix written by add_light would show up as a non-zero last
		// element.
		li(l)->shadow_projection[0].set_zero();
		r->add_light(l);
		EXPECT_EQ(li(l)->shadow_projection[0].matrix[3][3], 0);
		// The three lights share one scene, so the flag must stay false as they accumulate.
		EXPECT_FALSE(r->lights_use_shadow);
	}
}

} // namespace
