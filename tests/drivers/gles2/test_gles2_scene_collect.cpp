/*************************************************************************/
/*  test_gles2_scene_collect.cpp                                         */
/*************************************************************************/
// Instance collection: which list an instance's surfaces land in, with which
// material, and the light codes of the elements made for its lights.

#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "servers/visual/rasterizer_scene_records.h"
#include "support/test_env.h"

#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;
// Checks what the rasterizer's add_* calls put into the opaque and alpha render lists, without
// drawing anything. A test builds resources through the fixture's helpers, starts a scene or a
// shadow pass, adds lights and then geometry, and inspects the resulting elements. Lights have to
// be added after new_scene and before the geometry, because elements are made for the lights the
// current scene knows. The tests share one instance per fixture, so a loop over table rows must
// reset whatever the row before it changed. Error output is captured where a lookup is expected to
// fail or where silence is part of the contract.
typedef VisualServer VS;
typedef RasterizerGLES2::RenderList::Element SceneElement;

// The value expected in an element's light field when the element was made for no light.
const uint16_t SCENE_NO_LIGHT = 0xFFFF;

class GLES2SceneCollectTest : public varlo_test::RasterizerGLES2RecordTest {
protected:
	RID vd;
	Rasterizer::InstanceData instance;
	// The tests use its address alone: a non-null r->shadow is what turns collection into a shadow
	// pass.
	RasterizerGLES2::LightInstance shadow_light; // stands for the light of a shadow pass

	void SetUp() override {
		RasterizerGLES2RecordTest::SetUp();
		// Returning from the base SetUp does not end this one, so a fixture left without a
		// rasterizer has to stop here.
		if (!r)
			return;
		vd = keep(r->viewport_data_create());
		r->set_camera(Transform(Matrix3(), Vector3(0, 0, 5)), CameraMatrix());
		// Offsets of 3 and 4 from the camera give a distance of 5, while the depth along the view
		// axis would be 4. The whole number allows an exact comparison, and the test can tell the
		// two measures apart.
		instance.transform.origin = Vector3(3, 0, 1);
	}
	void TearDown() override {
		if (r) {
			// The pointer leads into this fixture, so it must not outlast it. The kept resources
			// are freed next, while the rasterizer still exists, and the list is emptied so that
			// it names no freed handles when the base TearDown runs.
			r->shadow = nullptr;
			free_made(true);
			made.clear();
		}
		RasterizerGLES2RecordTest::TearDown();
	}

	/// A new frame and scene: materials resolve their shaders again.
	void new_scene(VS::ScenarioDebugMode p_debug = VS::SCENARIO_DEBUG_DISABLED) {
		r->frame++;
		// Tests that alternate the two passes come here with shadow still set; left so, the scene
		// would be collected as a shadow pass.
		r->shadow = nullptr;
		r->begin_scene(vd, RID(), p_debug);
	}
	/// A shadow pass after the scene: both lists emptied, shadow set.
	void new_shadow_pass() {
		r->frame++;
		// No begin_scene runs here, so the elements of the last scene would still be in the lists
		// and be counted with the new ones.
		r->opaque_render_list.clear();
		r->alpha_render_list.clear();
		r->shadow = &shadow_light;
	}

	/// A mesh of p_surfaces one-triangle surfaces.
	RID mesh(int p_surfaces) {
		RID m = keep(r->mesh_create());
		for (int s = 0; s < p_surfaces; s++) {
			Array a;
			// The array needs all its slots before one is assigned by index. Those left empty give
			// a surface with positions and no other vertex data.
			a.resize(VS::ARRAY_MAX);
			DVector<Vector3> v;
			v.push_back(Vector3(0, 0, 0));
			v.push_back(Vector3(1, 0, 0));
			v.push_back(Vector3(0, 1, 0));
			a[VS::ARRAY_VERTEX] = v;
			r->mesh_add_surface(m, VS::PRIMITIVE_TRIANGLES, a, Array(), false);
		}
		return m;
	}
	RasterizerGLES2::Mesh *mesh_rec(RID p_mesh) { return r->mesh_owner.get(p_mesh); }

	/// A material, with a hand-set shader record when p_shader.
	RID material(RasterizerGLES2::Shader **r_shader = nullptr) {
		RID m = keep(r->material_create());
		if (r_shader) {
			// No shader code is set: the record is marked valid by hand, and the caller gets a
			// pointer to it. A test can go on changing its flags up to the add_mesh call that
			// reads them.
			RID s = keep(r->shader_create(VS::SHADER_MATERIAL));
			*r_shader = r->shader_owner.get(s);
			(*r_shader)->valid = true;
			r->material_set_shader(m, s);
		}
		return m;
	}
	RasterizerGLES2::Material *mat(RID p_material) { return r->material_owner.get(p_material); }

	// Returns the light instance, which is what add_light and an instance's light list take, and
	// not the light itself. Both are kept for TearDown. The shadow mode is set on directional
	// lights alone, so p_mode has no effect for the other types.
	RID light(VS::LightType p_type, bool p_shadow, VS::LightDirectionalShadowMode p_mode = VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL) {
		RID l = keep(r->light_create(p_type));
		r->light_set_shadow(l, p_shadow);
		if (p_type == VS::LIGHT_DIRECTIONAL)
			r->light_directional_set_shadow_mode(l, p_mode);
		return keep(r->light_instance_create(l));
	}
	// Read this after add_light: the key belongs to the light's place in the current scene.
	uint16_t key(RID p_light_instance) { return r->light_instance_owner.get(p_light_instance)->sort_key; }

	// Copies the pointers up to element_count; the elements themselves still belong to the render
	// list.
	static std::vector<SceneElement *> list(const RasterizerGLES2::RenderList &p_list) {
		return std::vector<SceneElement *>(p_list.elements, p_list.elements + p_list.element_count);
	}
};

// With no lights in the scene a surface must still be drawn once, so it gets an element with light
// type 3 and no light. That element is the first of its group, hence its additive pointer leads to
// its own flag.
TEST_F(GLES2SceneCollectTest, UnlitSurfacesGetOneAmbientElementEach) {
	RID m = mesh(3);
	new_scene();
	r->add_mesh(m, &instance);
	EXPECT_EQ(mesh_rec(m)->last_pass, r->frame);
	std::vector<SceneElement *> opaque = list(r->opaque_render_list);
	ASSERT_EQ(opaque.size(), 3u);
	EXPECT_EQ(r->alpha_render_list.element_count, 0);
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		const SceneElement *e = opaque[i];
		EXPECT_EQ(e->geometry, mesh_rec(m)->surfaces[i]);
		EXPECT_EQ(e->geometry_cmp, mesh_rec(m)->surfaces[i]);
		EXPECT_EQ(e->material, mat(r->default_material));
		EXPECT_EQ(e->instance, &instance);
		EXPECT_EQ(e->depth, 5); // from (0, 0, 5) to (3, 0, 1)
		EXPECT_EQ(e->owner, nullptr);
		EXPECT_EQ(e->skeleton, nullptr);
		EXPECT_EQ(e->light_type, 3);
		EXPECT_EQ(e->light, SCENE_NO_LIGHT);
		EXPECT_EQ(e->sort_flags, 0);
		EXPECT_EQ(e->additive_ptr, &e->additive);
		EXPECT_FALSE(e->additive);
	}
}

TEST_F(GLES2SceneCollectTest, LightCodesOfEachKindOfLight) {
	struct Row {
		const char *name;
		VS::LightType type;
		bool shadow;
		VS::LightDirectionalShadowMode mode;
		uint8_t code;
	};
	// Turning the shadow on adds 0x08 in each case: 0x41 becomes 0x49 for an omni and 0x42 becomes
	// 0x4A for a spot. The split modes add 0x10 or 0x30 on top of that, but just for a shadowed
	// sun; the second row has splits without a shadow and stays 0x00.
	const Row rows[] = {
		{ "sun", VS::LIGHT_DIRECTIONAL, false, VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0x00 },
		{ "sun, 2 splits, no shadow", VS::LIGHT_DIRECTIONAL, false, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 0x00 },
		{ "shadowed sun", VS::LIGHT_DIRECTIONAL, true, VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0x08 },
		{ "sun, 2 splits", VS::LIGHT_DIRECTIONAL, true, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 0x18 },
		{ "sun, 4 splits", VS::LIGHT_DIRECTIONAL, true, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 0x38 },
		{ "omni", VS::LIGHT_OMNI, false, VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0x41 },
		{ "spot", VS::LIGHT_SPOT, false, VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0x42 },
		{ "shadowed omni", VS::LIGHT_OMNI, true, VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0x49 },
		{ "shadowed spot", VS::LIGHT_SPOT, true, VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0x4A },
	};
	RID m = mesh(1);
	RID filler = light(VS::LIGHT_OMNI, false); // so the light is not index 0
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		RID l = light(row.type, row.shadow, row.mode);
		instance.light_instances.clear();
		// A directional light reaches every instance without being listed, so listing is needed
		// for omnis and spots alone. The filler is in the scene but not in the instance's list,
		// which is why a single element results.
		if (row.type != VS::LIGHT_DIRECTIONAL)
			instance.light_instances.push_back(l);
		new_scene();
		r->add_light(filler);
		r->add_light(l);
		r->add_mesh(m, &instance);
		ASSERT_EQ(r->opaque_render_list.element_count, 1);
		EXPECT_EQ(r->opaque_render_list.elements[0]->light_type, row.code);
		EXPECT_EQ(r->opaque_render_list.elements[0]->light, 1);
	}
}

// Five lights lead to three elements. The sun comes first although the instance does not list it,
// then the listed lights in their order. The stale one is skipped quietly because the current
// scene did not add it, and the freed one is skipped after the lookup's own error.
TEST_F(GLES2SceneCollectTest, EveryLightGetsACopySharingTheFirstElementsFlag) {
	RID m = mesh(1);
	RID sun = light(VS::LIGHT_DIRECTIONAL, false);
	RID omni_a = light(VS::LIGHT_OMNI, false);
	RID stale = light(VS::LIGHT_OMNI, false);
	RID omni_b = light(VS::LIGHT_SPOT, true);
	RID freed = light(VS::LIGHT_OMNI, false);
	r->free(freed);
	new_scene();
	r->add_light(stale); // added in an earlier scene only
	new_scene();
	r->add_light(sun);
	r->add_light(omni_a);
	r->add_light(omni_b);
	instance.light_instances.push_back(omni_a);
	instance.light_instances.push_back(stale);
	instance.light_instances.push_back(freed);
	instance.light_instances.push_back(omni_b);

	OutputCapture capture;
	r->add_mesh(m, &instance);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !elem ' is true. returned: __null" });

	std::vector<SceneElement *> opaque = list(r->opaque_render_list);
	ASSERT_EQ(opaque.size(), 3u);
	// The keys are taken after the add_light calls, so they are those of this scene and not of the
	// one that held the stale light.
	const uint16_t lights[3] = { key(sun), key(omni_a), key(omni_b) };
	const uint8_t codes[3] = { 0x00, 0x41, 0x4A };
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(opaque[i]->light, lights[i]);
		EXPECT_EQ(opaque[i]->light_type, codes[i]);
		// Copies two and three point at the first element's flag, so a change made through any of
		// them is seen by the whole group.
		EXPECT_EQ(opaque[i]->additive_ptr, &opaque[0]->additive);
		EXPECT_EQ(opaque[i]->geometry, mesh_rec(m)->surfaces[0]);
	}
}

TEST_F(GLES2SceneCollectTest, ListAndMaterialByMaterialKindInSceneAndShadowPass) {
	// What the shadow pass should draw with: the surface's own material, the shared shadow
	// material, or nothing at all.
	enum ShadowMaterial {
		OWN,
		SHADOW_MATERIAL,
		NONE,
	};
	struct Row {
		const char *name;
		bool shader;
		bool shader_valid;
		bool shader_alpha;
		bool writes_vertex;
		bool uses_discard;
		VS::MaterialBlendMode blend;
		bool ontop;
		VS::MaterialDepthDrawMode depth_draw;
		int scene_opaque;
		int scene_alpha;
		ShadowMaterial shadow;
	};
	const VS::MaterialDepthDrawMode OPAQUE_ONLY = VS::MATERIAL_DEPTH_DRAW_OPAQUE_ONLY;
	const VS::MaterialDepthDrawMode PRE_PASS = VS::MATERIAL_DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA;
	const VS::MaterialBlendMode MIX = VS::MATERIAL_BLEND_MODE_MIX;
	// The shared shadow material stands in where a valid opaque shader neither writes vertices nor
	// discards and no pre-pass is asked for. An invalid shader's alpha flag is ignored, so that
	// row stays opaque. An alpha shader with the pre-pass lands in both lists (1, 1), but a blend
	// mode other than mix takes the opaque copy away (0, 1). Rows that are in the alpha list alone
	// cast no shadow.
	const Row rows[] = {
		{ "no shader", false, false, false, false, false, MIX, false, OPAQUE_ONLY, 1, 0, OWN },
		{ "opaque shader", true, true, false, false, false, MIX, false, OPAQUE_ONLY, 1, 0, SHADOW_MATERIAL },
		{ "opaque shader with pre-pass mode", true, true, false, false, false, MIX, false, PRE_PASS, 1, 0, OWN },
		{ "vertex shader", true, true, false, true, false, MIX, false, OPAQUE_ONLY, 1, 0, OWN },
		{ "discarding shader", true, true, false, false, true, MIX, false, OPAQUE_ONLY, 1, 0, OWN },
		{ "invalid alpha shader", true, false, true, false, false, MIX, false, OPAQUE_ONLY, 1, 0, OWN },
		{ "on top", true, true, false, false, false, MIX, true, OPAQUE_ONLY, 0, 1, NONE },
		{ "additive blend", false, false, false, false, false, VS::MATERIAL_BLEND_MODE_ADD, false, OPAQUE_ONLY, 0, 1, NONE },
		{ "alpha shader", true, true, true, false, false, MIX, false, OPAQUE_ONLY, 0, 1, NONE },
		{ "alpha shader, depth pre-pass", true, true, true, false, false, MIX, false, PRE_PASS, 1, 1, OWN },
		{ "alpha shader, pre-pass, blended", true, true, true, false, false, VS::MATERIAL_BLEND_MODE_MUL, false, PRE_PASS, 0, 1, NONE },
	};
	RID m = mesh(1);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Starts as null in each row, so that rows without a shader skip the block that writes its
		// flags.
		RasterizerGLES2::Shader *shader = nullptr;
		RID mt = material(row.shader ? &shader : nullptr);
		if (shader) {
			// Overwrites the true set by the helper, which the row with the invalid shader depends
			// on.
			shader->valid = row.shader_valid;
			shader->has_alpha = row.shader_alpha;
			shader->writes_vertex = row.writes_vertex;
			shader->uses_discard = row.uses_discard;
		}
		r->material_set_blend_mode(mt, row.blend);
		r->material_set_flag(mt, VS::MATERIAL_FLAG_ONTOP, row.ontop);
		r->material_set_depth_draw_mode(mt, row.depth_draw);
		instance.material_override = mt;

		new_scene();
		r->add_mesh(m, &instance);
		EXPECT_EQ(r->opaque_render_list.element_count, row.scene_opaque);
		EXPECT_EQ(r->alpha_render_list.element_count, row.scene_alpha);
		// Covers the depth pre-pass copy too: it keeps the surface's own material and carries the
		// unlit code 3.
		for (SceneElement *e : list(r->opaque_render_list)) {
			EXPECT_EQ(e->material, mat(mt));
			EXPECT_EQ(e->light_type, 3);
		}

		new_shadow_pass();
		r->add_mesh(m, &instance);
		EXPECT_EQ(r->alpha_render_list.element_count, 0);
		// Has to stop the test on a mismatch, since elements[0] is read next.
		ASSERT_EQ(r->opaque_render_list.element_count, row.shadow == NONE ? 0 : 1);
		if (row.shadow != NONE) {
			const SceneElement *e = r->opaque_render_list.elements[0];
			EXPECT_EQ(e->material, row.shadow == OWN ? mat(mt) : r->shadow_mat_ptr);
			// In a shadow pass the code is 0x7F rather than the 3 of an unlit scene element,
			// though neither has a light.
			EXPECT_EQ(e->light_type, 0x7F);
			EXPECT_EQ(e->light, SCENE_NO_LIGHT);
		}
	}
}

// The alpha element takes part in lighting, while its copy in the opaque list must not, even with
// a sun in the scene. If the two shared a flag, a change made for one would show in the other.
TEST_F(GLES2SceneCollectTest, DepthPrePassCopyIsUnlitAndHasItsOwnFlag) {
	RID m = mesh(1);
	RID sun = light(VS::LIGHT_DIRECTIONAL, false);
	RasterizerGLES2::Shader *shader = nullptr;
	RID mt = material(&shader);
	shader->has_alpha = true;
	r->material_set_depth_draw_mode(mt, VS::MATERIAL_DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA);
	instance.material_override = mt;
	new_scene();
	r->add_light(sun);
	r->add_mesh(m, &instance);
	ASSERT_EQ(r->opaque_render_list.element_count, 1);
	ASSERT_EQ(r->alpha_render_list.element_count, 1);
	const SceneElement *depth = r->opaque_render_list.elements[0];
	const SceneElement *lit = r->alpha_render_list.elements[0];
	EXPECT_EQ(depth->light_type, 3);
	EXPECT_EQ(depth->light, SCENE_NO_LIGHT);
	EXPECT_EQ(depth->additive_ptr, &depth->additive);
	EXPECT_EQ(lit->light_type, 0);
	EXPECT_EQ(lit->light, key(sun));
	EXPECT_EQ(lit->additive_ptr, &lit->additive);
}

TEST_F(GLES2SceneCollectTest, UnshadedAndShadelessGetNoLights) {
	struct Row {
		const char *name;
		bool unshaded;
		VS::ScenarioDebugMode debug;
		int elements;
		uint8_t code;
	};
	// The lit row expects two elements, one for the sun and one for the omni, with the sun's 0x00
	// first. Either way of switching lighting off leaves a single element with 0x7F, and not the 3
	// of a lit material that finds no lights.
	const Row rows[] = {
		{ "lit", false, VS::SCENARIO_DEBUG_DISABLED, 2, 0x00 },
		{ "unshaded material", true, VS::SCENARIO_DEBUG_DISABLED, 1, 0x7F },
		{ "shadeless debug", false, VS::SCENARIO_DEBUG_SHADELESS, 1, 0x7F },
	};
	RID m = mesh(1);
	RID sun = light(VS::LIGHT_DIRECTIONAL, false);
	RID omni = light(VS::LIGHT_OMNI, false);
	instance.light_instances.push_back(omni);
	RID mt = material();
	instance.material_override = mt;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Set in each row, also to false, because the material is shared and the row before may
		// have left the flag on.
		r->material_set_flag(mt, VS::MATERIAL_FLAG_UNSHADED, row.unshaded);
		new_scene(row.debug);
		r->add_light(sun);
		r->add_light(omni);
		r->add_mesh(m, &instance);
		ASSERT_EQ(r->opaque_render_list.element_count, row.elements);
		EXPECT_EQ(r->opaque_render_list.elements[0]->light_type, row.code);
	}
}

TEST_F(GLES2SceneCollectTest, MirrorIsFlippedByInvertedFaces) {
	struct Row {
		bool mirror;
		bool invert;
		bool expected;
	};
	// The result is the exclusive or of the two inputs: a mirrored instance with inverted faces is
	// back to the normal winding.
	const Row rows[] = { { false, false, false }, { true, false, true }, { false, true, true }, { true, true, false } };
	RID m = mesh(1);
	RID mt = material();
	instance.material_override = mt;
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.mirror << row.invert);
		instance.mirror = row.mirror;
		r->material_set_flag(mt, VS::MATERIAL_FLAG_INVERT_FACES, row.invert);
		new_scene();
		r->add_mesh(m, &instance);
		ASSERT_EQ(r->opaque_render_list.element_count, 1);
		EXPECT_EQ(r->opaque_render_list.elements[0]->mirror, row.expected);
	}
}

TEST_F(GLES2SceneCollectTest, MaterialChoiceAndShaderResolution) {
	RID m = mesh(1);
	RasterizerGLES2::Shader *shader = nullptr;
	RID surface_mat = material(&shader);
	shader->has_texscreen = true;
	r->mesh_surface_set_material(m, 0, surface_mat, false);
	RID override_mat = material();
	// Not passed to keep, since it is freed right here and the handle is wanted dead.
	RID freed_mat = r->material_create();
	r->free(freed_mat);

	struct Row {
		const char *name;
		RID override_rid;
		RasterizerGLES2::Material *expected;
		bool texscreen;
		size_t errors;
	};
	// An override wins over the surface's material. When the override is dead the default material
	// is used, with one error, and not the surface's own. The first row leaves texscreen_used
	// true, so the rows after it also check that the flag does not carry over into a new scene.
	const Row rows[] = {
		{ "surface material", RID(), mat(surface_mat), true, 0 },
		{ "override", override_mat, mat(override_mat), false, 0 },
		{ "freed override", freed_mat, mat(r->default_material), false, 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		instance.material_override = row.override_rid;
		new_scene();
		OutputCapture capture;
		r->add_mesh(m, &instance);
		EXPECT_EQ(capture.errors().size(), row.errors);
		ASSERT_EQ(r->opaque_render_list.element_count, 1);
		EXPECT_EQ(r->opaque_render_list.elements[0]->material, row.expected);
		EXPECT_EQ(r->texscreen_used, row.texscreen);
		EXPECT_EQ(row.expected->last_pass, r->frame);
	}
	// The pointer resolved in the first row is still cached after two scenes that did not use this
	// material.
	EXPECT_EQ(mat(surface_mat)->shader_cache, shader);
}

TEST_F(GLES2SceneCollectTest, FreedShaderIsForgottenByItsMaterial) {
	RID m = mesh(1);
	RasterizerGLES2::Shader *shader = nullptr;
	RID mt = material(&shader);
	RID shader_rid = r->material_get_shader(mt);
	instance.material_override = mt;
	new_scene();
	r->add_mesh(m, &instance);
	EXPECT_EQ(mat(mt)->shader_cache, shader);
	// Freed behind the material's back, as a server that forgot it would.
	RasterizerGLES2::Shader *rec = r->shader_owner.get(shader_rid);
	// This path bypasses r->free: the handle is taken out of the owner and the record deleted, so
	// the material is left with a dangling cached pointer.
	r->shader_owner.free(shader_rid);
	memdelete(rec);
	// The new frame makes the material look its shader up again. Within the old frame the cached
	// pointer to the deleted record could still be taken as current.
	new_scene();
	OutputCapture capture;
	r->add_mesh(m, &instance);
	EXPECT_EQ(capture.errors().size(), 1u);
	EXPECT_EQ(mat(mt)->shader_cache, nullptr);
	// The handle is dropped along with the pointer, so later frames have no dead shader to look
	// up.
	EXPECT_FALSE(mat(mt)->shader.is_valid());
}

TEST_F(GLES2SceneCollectTest, SkeletonFlagAndAFreedSkeletonIsForgotten) {
	RID m = mesh(1);
	RID skeleton = keep(r->skeleton_create());
	RID gone = r->skeleton_create();
	r->free(gone);
	struct Row {
		const char *name;
		RID skeleton;
		bool flagged;
		size_t errors;
	};
	const Row rows[] = {
		{ "none", RID(), false, 0 },
		{ "skeleton", skeleton, true, 0 },
		{ "freed", gone, false, 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		instance.skeleton = row.skeleton;
		new_scene();
		OutputCapture capture;
		r->add_mesh(m, &instance);
		EXPECT_EQ(capture.errors().size(), row.errors);
		const SceneElement *e = r->opaque_render_list.elements[0];
		EXPECT_EQ(e->skeleton, row.flagged ? r->skeleton_owner.get(skeleton) : nullptr);
		EXPECT_EQ(e->sort_flags, row.flagged ? RasterizerGLES2::RenderList::SORT_FLAG_SKELETON : 0);
		// add_mesh writes to the instance it is given: a dead skeleton handle is replaced by an
		// empty one, while a live one is left alone.
		EXPECT_EQ(instance.skeleton, row.errors ? RID() : row.skeleton);
	}
}

TEST_F(GLES2SceneCollectTest, MultimeshSurfacesAreDrawnThroughItsCache) {
	RID m = mesh(2);
	RID mm = keep(r->multimesh_create());
	r->multimesh_set_mesh(mm, m);
	new_scene();
	OutputCapture capture;
	// An empty multimesh is a normal state, so it adds nothing and reports nothing.
	r->add_multimesh(mm, &instance); // no instances yet
	EXPECT_EQ(r->opaque_render_list.element_count, 0);
	EXPECT_TRUE(capture.errors().empty());

	r->multimesh_set_instance_count(mm, 3);
	r->add_multimesh(mm, &instance);
	RasterizerGLES2::MultiMesh *rec = r->multimesh_owner.get(mm);
	ASSERT_EQ(rec->cache_surfaces.size(), 2);
	// Compared with scene_pass, where a mesh's last_pass is compared with frame.
	EXPECT_EQ(rec->last_pass, r->scene_pass);
	std::vector<SceneElement *> opaque = list(r->opaque_render_list);
	ASSERT_EQ(opaque.size(), 2u);
	for (int i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		// The element points into the multimesh's cache, so it holds just as long as that cache is
		// not rebuilt. geometry_cmp still names the mesh's surface, which makes multimeshes of the
		// same mesh equal in that field.
		EXPECT_EQ(opaque[i]->geometry, &rec->cache_surfaces[i]);
		EXPECT_EQ(opaque[i]->geometry_cmp, mesh_rec(m)->surfaces[i]);
		EXPECT_EQ(rec->cache_surfaces[i].surface, mesh_rec(m)->surfaces[i]);
		EXPECT_EQ(opaque[i]->owner, rec);
		EXPECT_EQ(opaque[i]->sort_flags, RasterizerGLES2::RenderList::SORT_FLAG_INSTANCING);
	}
}

// A shadow pass runs before its scene's begin_scene: the surface cache built
// in the previous scene must not be trusted, since the mesh may have lost
// surfaces since (the stale cache points at freed surfaces).
TEST_F(GLES2SceneCollectTest, ShadowPassDoesNotUseASurfaceCacheOfAChangedMesh) {
	RID m = mesh(2);
	RID mm = keep(r->multimesh_create());
	r->multimesh_set_mesh(mm, m);
	r->multimesh_set_instance_count(mm, 1);
	new_scene();
	r->add_multimesh(mm, &instance);

	// The surface that was second moves to index 0, so both cached entries are out of date: one
	// points at a removed surface and there is one too many.
	r->mesh_remove_surface(m, 0);
	// This advances frame but leaves scene_pass alone, so a cache stamped in the last scene still
	// looks current by that number.
	new_shadow_pass();
	r->add_multimesh(mm, &instance);
	RasterizerGLES2::MultiMesh *rec = r->multimesh_owner.get(mm);
	ASSERT_EQ(r->opaque_render_list.element_count, 1);
	const SceneElement *e = r->opaque_render_list.elements[0];
	EXPECT_EQ(e->geometry_cmp, mesh_rec(m)->surfaces[0]);
	EXPECT_EQ(rec->cache_surfaces[0].surface, mesh_rec(m)->surfaces[0]);
}

TEST_F(GLES2SceneCollectTest, ImmediateAndParticles) {
	RID im = keep(r->immediate_create());
	RID particles = keep(r->particles_create());
	RID pi = keep(r->particles_instance_create(particles));
	new_scene();
	// Cleared by hand so that the two checks below show which call sets it: particles ask for
	// another frame, immediate geometry does not.
	r->draw_next_frame = false;
	r->add_immediate(im, &instance);
	EXPECT_FALSE(r->draw_next_frame);
	r->add_particles(pi, &instance);
	EXPECT_TRUE(r->draw_next_frame);
	std::vector<SceneElement *> opaque = list(r->opaque_render_list);
	ASSERT_EQ(opaque.size(), 2u);
	EXPECT_EQ(opaque[0]->geometry, r->immediate_owner.get(im));
	EXPECT_EQ(opaque[0]->geometry_cmp, r->immediate_owner.get(im));
	EXPECT_EQ(opaque[0]->owner, nullptr);
	EXPECT_EQ(opaque[1]->geometry, r->particles_owner.get(particles));
	// The geometry is the shared particle system, while the owner is the particles instance that
	// was added.
	EXPECT_EQ(opaque[1]->owner, r->particles_instance_owner.get(pi));
}

TEST_F(GLES2SceneCollectTest, MissingResourcesAddNothing) {
	RID mm_without_mesh_record = keep(r->multimesh_create());
	RID gone_mesh = r->mesh_create();
	r->multimesh_set_mesh(mm_without_mesh_record, gone_mesh);
	// One instance is needed here: with none, the call would end quietly as it does for an empty
	// multimesh, and the missing mesh would not be reported.
	r->multimesh_set_instance_count(mm_without_mesh_record, 1);
	r->free(gone_mesh);
	RID particles = r->particles_create();
	RID pi = keep(r->particles_instance_create(particles));
	// The particles instance outlives its system, so its own lookup succeeds and the one for the
	// system fails.
	r->free(particles);
	struct Row {
		const char *name;
		std::function<void()> call;
		const char *message;
	};
	const Row rows[] = {
		{ "mesh", [&] { r->add_mesh(RID(), &instance); }, "Condition ' !mesh ' is true." },
		{ "multimesh", [&] { r->add_multimesh(RID(), &instance); }, "Condition ' !multimesh ' is true." },
		{ "multimesh's mesh", [&] { r->add_multimesh(mm_without_mesh_record, &instance); }, "Condition ' !mesh ' is true." },
		{ "immediate", [&] { r->add_immediate(RID(), &instance); }, "Condition ' !immediate ' is true." },
		{ "particles instance", [&] { r->add_particles(RID(), &instance); }, "Condition ' !particles_instance ' is true." },
		{ "particles", [&] { r->add_particles(pi, &instance); }, "Condition ' !p ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		new_scene();
		OutputCapture capture;
		row.call();
		std::vector<std::string> errors = capture.errors();
		// Each failure is reported twice, first by the owner's lookup and then by the add call
		// itself, and an empty RID counts as a failed lookup too.
		ASSERT_EQ(errors.size(), 2u);
		EXPECT_EQ(errors[0], "Condition ' !elem ' is true. returned: __null");
		EXPECT_EQ(errors[1], row.message);
		EXPECT_EQ(r->opaque_render_list.element_count, 0);
	}
}

// A small list that is nearly full.
class GLES2SceneCollectFullTest : public GLES2SceneCollectTest {
protected:
	void configure(Globals *p_globals) override {
		// With 1024 slots, starting counts of 1022 and 1023 leave two slots and one.
		p_globals->set("rasterizer/max_render_elements", 1024);
	}
};

TEST_F(GLES2SceneCollectFullTest, AFullListDropsElementsAndLightCopies) {
	struct Row {
		const char *name;
		int surfaces;
		int filled;
		bool lit;
		int expected_new;
	};
	// Five surfaces need five elements, so three are dropped. One surface with two lights needs
	// two: with one slot left the light copy is lost, with two the list is filled exactly to 1024.
	const Row rows[] = {
		{ "five unlit surfaces into two slots", 5, 1022, false, 2 },
		{ "a surface with two lights into one slot", 1, 1023, true, 1 },
		{ "a surface with two lights into two slots", 1, 1022, true, 2 },
	};
	RID sun = light(VS::LIGHT_DIRECTIONAL, false);
	RID omni = light(VS::LIGHT_OMNI, false);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		RID m = mesh(row.surfaces);
		instance.light_instances.clear();
		new_scene();
		if (row.lit) {
			r->add_light(sun);
			r->add_light(omni);
			instance.light_instances.push_back(omni);
		}
		// Pretends the list is nearly full instead of adding a thousand elements. It must come
		// after new_scene, which starts the list from empty; the slots below this count are not
		// read here.
		r->opaque_render_list.element_count = row.filled;
		OutputCapture capture;
		r->add_mesh(m, &instance);
		// Running out of slots is not treated as an error, so the drops must be silent.
		EXPECT_TRUE(capture.errors().empty());
		EXPECT_EQ(r->opaque_render_list.element_count, row.filled + row.expected_new);
		// The first free slot goes to the first surface, so what gets lost is the tail.
		EXPECT_EQ(r->opaque_render_list.elements[row.filled]->geometry, mesh_rec(m)->surfaces[0]);
	}
}

} // namespace
