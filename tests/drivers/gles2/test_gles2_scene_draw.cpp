/*************************************************************************/
/*  test_gles2_scene_draw.cpp                                            */
/*************************************************************************/
// Whole 3D frames through the visual server on the OpenGL driver: a camera,
// a quad facing it, lights and fog, seen in the pixels of the window.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "core/os/os.h"
#include "servers/visual/visual_server_raster.h"
#include "support/image_compare.h"

#include <string>
#include <vector>

namespace {

typedef VisualServer VS;

// An RGB pixel as GL reads it back.
struct ScenePx {
	int r, g, b;
};

std::ostream &operator<<(std::ostream &os, const ScenePx &p) {
	return os << "(" << p.r << "," << p.g << "," << p.b << ")";
}

class GLES2SceneDrawTest : public varlo_test::RasterizerGLES2Test {
protected:
	static const int SIZE = 64;
	VisualServerRaster *vs = nullptr;
	RID scenario, viewport, camera, quad_mesh, quad, material;
	OS::VideoMode saved_mode; // the window's, put back at the end

	// The server starts the driver itself.
	bool run_init() const override { return false; }

	void SetUp() override {
		RasterizerGLES2Test::SetUp();
		if (HasFatalFailure())
			return;
		saved_mode = OS::get_singleton()->get_video_mode(0);
		OS::VideoMode mode;
		mode.width = SIZE;
		mode.height = SIZE;
		OS::get_singleton()->set_video_mode(mode, 0);
		vs = memnew(VisualServerRaster(rasterizer));
		vs->init();

		scenario = vs->scenario_create();
		viewport = vs->viewport_create();
		VS::ViewportRect rect;
		rect.x = 0;
		rect.y = 0;
		rect.width = SIZE;
		rect.height = SIZE;
		vs->viewport_set_rect(viewport, rect);
		vs->viewport_set_scenario(viewport, scenario);
		vs->viewport_attach_to_screen(viewport, 0);
		camera = vs->camera_create();
		vs->camera_set_perspective(camera, 60, 0.1, 100);
		vs->camera_set_transform(camera, Transform(Matrix3(), Vector3(0, 0, 3)));
		vs->viewport_attach_camera(viewport, camera);

		// A 2 x 2 quad at z = 0 facing the camera: clockwise as the camera
		// sees it, the front face of this driver.
		quad_mesh = vs->mesh_create();
		Array arrays;
		arrays.resize(VS::ARRAY_MAX);
		DVector<Vector3> vertices, normals;
		const Vector3 corners[6] = { Vector3(-1, -1, 0), Vector3(1, 1, 0), Vector3(1, -1, 0), Vector3(-1, -1, 0), Vector3(-1, 1, 0), Vector3(1, 1, 0) };
		for (const Vector3 &c : corners) {
			vertices.push_back(c);
			normals.push_back(Vector3(0, 0, 1));
		}
		arrays[VS::ARRAY_VERTEX] = vertices;
		arrays[VS::ARRAY_NORMAL] = normals;
		vs->mesh_add_surface(quad_mesh, VS::PRIMITIVE_TRIANGLES, arrays, Array(), false);
		material = vs->fixed_material_create();
		vs->mesh_surface_set_material(quad_mesh, 0, material);
		quad = vs->instance_create2(quad_mesh, scenario);
	}

	void TearDown() override {
		if (vs) {
			vs->free(quad);
			vs->free(quad_mesh);
			vs->free(material);
			vs->free(camera);
			vs->free(viewport);
			vs->free(scenario);
			vs->finish();
			memdelete(vs);
			vs = nullptr;
			OS::get_singleton()->set_video_mode(saved_mode, 0);
		}
		RasterizerGLES2Test::TearDown();
	}

	/// A light of p_type as an instance in the scenario.
	RID add_light(VS::LightType p_type, const Transform &p_xform, RID *r_light) {
		*r_light = vs->light_create(p_type);
		RID instance = vs->instance_create2(*r_light, scenario);
		vs->instance_set_transform(instance, p_xform);
		return instance;
	}

	/// The window's pixel at (p_x, p_y) counted from the top left.
	static ScenePx read(int p_x, int p_y) {
		std::string px = varlo_test::GLTestContext::read_pixels(p_x, SIZE - 1 - p_y, 1, 1);
		return ScenePx{ uint8_t(px[0]), uint8_t(px[1]), uint8_t(px[2]) };
	}
};

void expect_px_near(const ScenePx &p_actual, const ScenePx &p_expected, int p_tolerance) {
	EXPECT_NEAR(p_actual.r, p_expected.r, p_tolerance) << p_actual;
	EXPECT_NEAR(p_actual.g, p_expected.g, p_tolerance) << p_actual;
	EXPECT_NEAR(p_actual.b, p_expected.b, p_tolerance) << p_actual;
}

TEST_F(GLES2SceneDrawTest, UnshadedQuadOverTheClearColour) {
	vs->fixed_material_set_param(material, VS::FIXED_MATERIAL_PARAM_DIFFUSE, Color(1, 0, 0, 1));
	vs->material_set_flag(material, VS::MATERIAL_FLAG_UNSHADED, true);
	vs->draw();
	struct Row {
		int x, y;
		ScenePx expected;
	};
	// The quad spans a third of the half-height of a 60 degree view on each
	// side: pixels 14 to 49.
	const Row rows[] = {
		{ 32, 32, { 255, 0, 0 } },
		{ 15, 15, { 255, 0, 0 } },
		{ 48, 48, { 255, 0, 0 } },
		{ 0, 0, { 76, 76, 76 } },
		{ 63, 32, { 76, 76, 76 } },
		{ 32, 10, { 76, 76, 76 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
		// The clear is (0.3, 0.3, 0.3): 76.5 rounds either way.
		expect_px_near(read(row.x, row.y), row.expected, 1);
	}
}

TEST_F(GLES2SceneDrawTest, LightsAddUpPassByPass) {
	vs->fixed_material_set_param(material, VS::FIXED_MATERIAL_PARAM_DIFFUSE, Color(0.25, 0.25, 0.25, 1));
	vs->fixed_material_set_param(material, VS::FIXED_MATERIAL_PARAM_SPECULAR, Color(0, 0, 0, 1));
	const Transform toward_quad; // shines down -z onto the quad's face
	const Transform from_behind(Matrix3(Vector3(0, 1, 0), Math_PI), Vector3());
	struct Row {
		const char *name;
		int facing; // directional lights shining at the quad
		int behind; // directional lights shining at its back
		int expected;
	};
	const Row rows[] = {
		{ "no light", 0, 0, 0 },
		{ "one light", 1, 0, 64 },
		{ "one from behind", 0, 1, 0 },
		{ "two lights, two passes", 2, 0, 128 },
		{ "three lights", 3, 0, 191 },
		{ "one each way", 1, 1, 64 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<RID> made;
		for (int i = 0; i < row.facing + row.behind; i++) {
			RID light;
			made.push_back(add_light(VS::LIGHT_DIRECTIONAL, i < row.facing ? toward_quad : from_behind, &light));
			made.push_back(light);
		}
		vs->draw();
		expect_px_near(read(32, 32), ScenePx{ row.expected, row.expected, row.expected }, 1);
		for (RID rid : made)
			vs->free(rid);
	}
}

TEST_F(GLES2SceneDrawTest, OmniLightReachesOnlyWithinItsRadius) {
	vs->fixed_material_set_param(material, VS::FIXED_MATERIAL_PARAM_DIFFUSE, Color(0.5, 0.5, 0.5, 1));
	vs->fixed_material_set_param(material, VS::FIXED_MATERIAL_PARAM_SPECULAR, Color(0, 0, 0, 1));
	RID light;
	RID omni = add_light(VS::LIGHT_OMNI, Transform(Matrix3(), Vector3(0, 0, 0.5)), &light);
	vs->light_set_param(light, VS::LIGHT_PARAM_RADIUS, 4);
	vs->draw();
	const ScenePx near = read(32, 32);
	const ScenePx edge = read(15, 32);
	vs->light_set_param(light, VS::LIGHT_PARAM_RADIUS, 0.25);
	vs->draw();
	const ScenePx out_of_reach = read(32, 32);
	EXPECT_GT(near.r, edge.r);
	EXPECT_GT(edge.r, 0);
	expect_px_near(out_of_reach, ScenePx{ 0, 0, 0 }, 0);
	vs->free(omni);
	vs->free(light);
}

TEST_F(GLES2SceneDrawTest, FogTintsTheQuad) {
	vs->fixed_material_set_param(material, VS::FIXED_MATERIAL_PARAM_DIFFUSE, Color(1, 0, 0, 1));
	vs->fixed_material_set_param(material, VS::FIXED_MATERIAL_PARAM_SPECULAR, Color(0, 0, 0, 1));
	RID light;
	RID sun = add_light(VS::LIGHT_DIRECTIONAL, Transform(), &light);
	RID env = vs->environment_create();
	vs->environment_set_background(env, VS::ENV_BG_COLOR);
	vs->environment_set_background_param(env, VS::ENV_BG_PARAM_COLOR, Color(0, 0, 0, 1));
	vs->environment_set_enable_fx(env, VS::ENV_FX_FOG, true);
	vs->environment_fx_set_param(env, VS::ENV_FX_PARAM_FOG_BEGIN, 0.0);
	vs->environment_fx_set_param(env, VS::ENV_FX_PARAM_FOG_BEGIN_COLOR, Color(0, 0, 1, 1));
	vs->environment_fx_set_param(env, VS::ENV_FX_PARAM_FOG_END_COLOR, Color(0, 0, 1, 1));
	vs->scenario_set_environment(scenario, env);
	vs->draw();
	// The lit red quad is mixed towards the blue fog: the two add up to the
	// whole, up to a step of rounding each.
	const ScenePx fogged = read(32, 32);
	EXPECT_GT(fogged.b, 0);
	EXPECT_LT(fogged.r, 255);
	EXPECT_EQ(fogged.g, 0);
	EXPECT_NEAR(fogged.r + fogged.b, 255, 2) << fogged;
	// The background is the environment's black, left without fog.
	expect_px_near(read(0, 0), ScenePx{ 0, 0, 0 }, 0);
	vs->scenario_set_environment(scenario, RID());
	vs->free(env);
	vs->free(sun);
	vs->free(light);
}

// The light comes in at 45 degrees from the left (its -z axis is
// (0.707, 0, -0.707)); a small caster 1 in front of the quad and left of its
// centre throws its shadow 1 to the right of it, where the camera sees the
// quad uncovered.
TEST_F(GLES2SceneDrawTest, ShadowedDirectionalLight) {
	vs->fixed_material_set_param(material, VS::FIXED_MATERIAL_PARAM_DIFFUSE, Color(0.5, 0.5, 0.5, 1));
	vs->fixed_material_set_param(material, VS::FIXED_MATERIAL_PARAM_SPECULAR, Color(0, 0, 0, 1));
	RID caster = vs->instance_create2(quad_mesh, scenario);
	vs->instance_set_transform(caster, Transform(Matrix3().scaled(Vector3(0.2, 0.2, 1)), Vector3(-0.5, 0, 1)));
	vs->instance_geometry_set_flag(caster, VS::INSTANCE_FLAG_CAST_SHADOW, true);
	RID light;
	RID sun = add_light(VS::LIGHT_DIRECTIONAL, Transform(Matrix3(Vector3(0, 1, 0), Math_PI / 4), Vector3()), &light);
	vs->light_set_shadow(light, true);
	vs->light_directional_set_shadow_param(light, VS::LIGHT_DIRECTIONAL_SHADOW_PARAM_MAX_DISTANCE, 5);
	vs->draw();
	EXPECT_TRUE(rasterizer->lights_use_shadow);
	ASSERT_EQ(rasterizer->light_instance_count, 1);
	EXPECT_NE(rasterizer->light_instances[0]->near_shadow_buffer, nullptr);
	struct Row {
		int x, y;
		int expected;
	};
	// Lit: 0.5 x cos 45 degrees = 0.354, 90 of 255; the shadow (pixels 38 to
	// 44 across, 28 to 34 down) has no ambient light to show. The caster
	// itself is lit like the quad.
	const Row rows[] = {
		{ 41, 31, 0 },
		{ 39, 30, 0 },
		{ 43, 33, 0 },
		{ 41, 45, 90 },
		{ 47, 31, 90 },
		{ 34, 31, 90 },
		{ 18, 31, 90 },
		{ 16, 16, 90 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
		expect_px_near(read(row.x, row.y), ScenePx{ row.expected, row.expected, row.expected }, 1);
	}
	vs->free(sun);
	vs->free(light);
	vs->free(caster);
}

// Effects applied by the one copy from the scene buffer into the window.
TEST_F(GLES2SceneDrawTest, FinalCopyAppliesBrightnessAndSrgb) {
	vs->material_set_flag(material, VS::MATERIAL_FLAG_UNSHADED, true);
	RID env = vs->environment_create();
	vs->environment_set_background(env, VS::ENV_BG_COLOR);
	vs->environment_set_background_param(env, VS::ENV_BG_PARAM_COLOR, Color(0, 0, 0, 1));
	vs->scenario_set_environment(scenario, env);
	struct Row {
		const char *name;
		Color diffuse;
		VS::EnvironmentFx fx;
		float brightness;
		ScenePx expected;
	};
	const Row rows[] = {
		// Colour x brightness; contrast and saturation 1 leave it.
		{ "brightness", Color(1, 0, 0, 1), VS::ENV_FX_BCS, 0.5f, { 128, 0, 0 } },
		// Linearised for the program (0.214), encoded back by the copy.
		{ "sRGB there and back", Color(0.5, 0.5, 1, 1), VS::ENV_FX_SRGB, 1.0f, { 128, 128, 255 } },
		// Off screen with nothing to apply.
		{ "depth of field", Color(0.5, 0.5, 1, 1), VS::ENV_FX_DOF_BLUR, 1.0f, { 128, 128, 255 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		vs->fixed_material_set_param(material, VS::FIXED_MATERIAL_PARAM_DIFFUSE, row.diffuse);
		vs->environment_fx_set_param(env, VS::ENV_FX_PARAM_BCS_BRIGHTNESS, row.brightness);
		vs->environment_set_enable_fx(env, row.fx, true);
		vs->draw();
		expect_px_near(read(32, 32), row.expected, 1);
		expect_px_near(read(0, 0), ScenePx{ 0, 0, 0 }, 0);
		vs->environment_set_enable_fx(env, row.fx, false);
	}
	vs->scenario_set_environment(scenario, RID());
	vs->free(env);
}

// A whole lit scene whose pixels are not worth working out by hand: a
// tilted floor and a caster under a shadowed sun, a red omni light and
// fog, compared with the picture this driver made when it was checked by
// eye. A channel may drift by 3 (rounding of another GL build) on at most
// 1% of the pixels.
TEST_F(GLES2SceneDrawTest, LitFoggedShadowedSceneMatchesItsReference) {
	vs->fixed_material_set_param(material, VS::FIXED_MATERIAL_PARAM_DIFFUSE, Color(0.8, 0.8, 0.8, 1));
	vs->fixed_material_set_param(material, VS::FIXED_MATERIAL_PARAM_SPECULAR, Color(0.3, 0.3, 0.3, 1));
	vs->instance_set_transform(quad, Transform(Matrix3(Vector3(1, 0, 0), -0.6).scaled(Vector3(1.4, 1.4, 1)), Vector3(0, -0.2, -0.5)));
	RID caster = vs->instance_create2(quad_mesh, scenario);
	vs->instance_set_transform(caster, Transform(Matrix3().scaled(Vector3(0.25, 0.25, 1)), Vector3(-0.3, 0.1, 0.6)));
	vs->instance_geometry_set_flag(caster, VS::INSTANCE_FLAG_CAST_SHADOW, true);
	RID sun_light;
	RID sun = add_light(VS::LIGHT_DIRECTIONAL, Transform(Matrix3(Vector3(0, 1, 0), Math_PI / 5) * Matrix3(Vector3(1, 0, 0), -0.4), Vector3()), &sun_light);
	vs->light_set_shadow(sun_light, true);
	vs->light_directional_set_shadow_param(sun_light, VS::LIGHT_DIRECTIONAL_SHADOW_PARAM_MAX_DISTANCE, 6);
	RID omni_light;
	RID omni = add_light(VS::LIGHT_OMNI, Transform(Matrix3(), Vector3(0.6, 0.3, 0.4)), &omni_light);
	vs->light_set_color(omni_light, VS::LIGHT_COLOR_DIFFUSE, Color(1, 0.2, 0.1));
	vs->light_set_param(omni_light, VS::LIGHT_PARAM_RADIUS, 1.5);
	RID env = vs->environment_create();
	vs->environment_set_background(env, VS::ENV_BG_COLOR);
	vs->environment_set_background_param(env, VS::ENV_BG_PARAM_COLOR, Color(0.1, 0.1, 0.2, 1));
	vs->environment_set_enable_fx(env, VS::ENV_FX_FOG, true);
	vs->environment_fx_set_param(env, VS::ENV_FX_PARAM_FOG_BEGIN, 2.5);
	vs->environment_fx_set_param(env, VS::ENV_FX_PARAM_FOG_BEGIN_COLOR, Color(0.2, 0.3, 0.5, 1));
	vs->environment_fx_set_param(env, VS::ENV_FX_PARAM_FOG_END_COLOR, Color(0.2, 0.3, 0.5, 1));
	vs->scenario_set_environment(scenario, env);
	vs->draw();

	std::string rows = varlo_test::GLTestContext::read_pixels(0, 0, SIZE, SIZE);
	Image picture = varlo_test::image_from_rgba(reinterpret_cast<const uint8_t *>(rows.data()), SIZE, SIZE, true);
	EXPECT_TRUE(varlo_test::image_matches_reference(picture, "drivers/gles2/data/ref/scene_lit_fog_shadow.png", 3, SIZE * SIZE / 100));

	vs->scenario_set_environment(scenario, RID());
	for (RID rid : { env, omni, omni_light, sun, sun_light, caster })
		vs->free(rid);
}

} // namespace
