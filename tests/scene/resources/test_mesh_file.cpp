/*************************************************************************/
/*  test_mesh_file.cpp                                                   */
/*************************************************************************/
// Meshes, materials, shaders, environments and shader graphs through the
// binary and XML resource files: what comes back is what was saved, and it
// reaches the server again.
#include "scene/resources/environment.h"
#include "scene/resources/mesh.h"
#include "scene/resources/polygon_path_finder.h"
#include "scene/resources/shader_graph.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "material_test_server.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using varlo_test::OutputCapture;

// The parameter is the prefix of the file extension, empty for the binary form and \"x\" for XML.
// The tests build their file names through path() and so need not know which form they are
// running.
class MeshFile : public ::testing::TestWithParam<const char *> {
protected:
	varlo_test::ScratchProject project;
	MaterialTestServer *vs = nullptr;
	MessageQueue *mq = nullptr;

	// Unconditionally: a class another test made an object of is registered
	// already, but only by that object, so without its file extension and
	// its factory by name, which the loaders need; registering completes it.
	static void SetUpTestSuite() {
		ObjectTypeDB::register_virtual_type<Shader>();
		ObjectTypeDB::register_type<MaterialShader>();
		ObjectTypeDB::register_type<CanvasItemShader>();
		ObjectTypeDB::add_compatibility_type("Shader", "MaterialShader");
		ObjectTypeDB::register_virtual_type<ShaderGraph>();
		ObjectTypeDB::register_type<MaterialShaderGraph>();
		ObjectTypeDB::register_type<CanvasItemShaderGraph>();
		ObjectTypeDB::register_virtual_type<Material>();
		ObjectTypeDB::register_type<FixedMaterial>();
		ObjectTypeDB::register_type<ShaderMaterial>();
		ObjectTypeDB::register_type<Mesh>();
		ObjectTypeDB::register_type<Environment>();
		ObjectTypeDB::register_type<PolygonPathFinder>();
	}
	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_mesh_file", false));
		// The server comes first because the resources made by the tests, and those the loader
		// makes, register themselves with it. The queue is needed by the shader graphs, which put
		// off their updates.
		vs = memnew(MaterialTestServer);
		mq = memnew(MessageQueue(256));
	}
	void TearDown() override {
		// Calls still waiting in the queue are delivered while the server exists. After that the
		// queue and the server can go, and the scratch directory is given up last.
		mq->flush();
		memdelete(mq);
		memdelete(vs);
		project.release();
	}
	// "msh" and "xmsh"; the plain resource kind is "res" and "xml".
	String path(const char *p_base, const char *p_ext) const {
		// For XML the prefix gives \"xmsh\" from \"msh\", but a plain resource is \"xml\" and not
		// \"xres\", hence the special case. Both sides are made into String because comparing two
		// char pointers would compare addresses.
		const String ext = String(p_ext) == "res" && String(GetParam()) == "x" ? String("xml") : String(GetParam()) + p_ext;
		return String(project.root().c_str()) + "/" + p_base + "." + ext;
	}
	// Swallows what saving prints and hands back the error code, which the tests check before they
	// try to load the file.
	static Error save(const RES &p_res, const String &p_path) {
		OutputCapture quiet;
		return ResourceSaver::save(p_path, p_res);
	}
};

Array mesh_file_arrays() {
	Array a;
	a.resize(Mesh::ARRAY_MAX);
	DVector<Vector3> v;
	v.push_back(Vector3(0, 0, 0));
	v.push_back(Vector3(1, 0, 0));
	// The depth of 2 makes the box (1, 1, 2), so a lost or swapped axis shows in the loaded mesh.
	v.push_back(Vector3(0, 1, 2));
	a[Mesh::ARRAY_VERTEX] = v;
	DVector<Vector2> uv;
	uv.push_back(Vector2(0, 0));
	uv.push_back(Vector2(1, 0));
	uv.push_back(Vector2(0, 1));
	a[Mesh::ARRAY_TEX_UV] = uv;
	DVector<int> idx;
	idx.push_back(0);
	// The indices run 0, 2, 1 rather than 0, 1, 2, so a list that was made up on loading can be
	// told from the one that was stored.
	idx.push_back(2);
	idx.push_back(1);
	a[Mesh::ARRAY_INDEX] = idx;
	return a;
}

TEST_P(MeshFile, MeshWithMaterialsAndMorphTargets) {
	Ref<Mesh> mesh = memnew(Mesh);
	// The target must be added before any surface, and the loader is bound by the same rule: the
	// names have to be restored before the surfaces that carry morph arrays.
	mesh->add_morph_target("open");
	mesh->set_morph_target_mode(Mesh::MORPH_MODE_NORMALIZED);
	Array morphs;
	Array target = mesh_file_arrays();
	// The target repeats the vertices and texture coordinates of the surface, so it matches in
	// count and format. The index list belongs to the surface alone and is taken out.
	target[Mesh::ARRAY_INDEX] = Variant();
	morphs.push_back(target);
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, mesh_file_arrays(), morphs, true);
	Ref<FixedMaterial> m = memnew(FixedMaterial);
	m->set_parameter(FixedMaterial::PARAM_DIFFUSE, Color(0.5, 0.25, 1));
	m->set_fixed_flag(FixedMaterial::FLAG_USE_ALPHA, true);
	mesh->surface_set_material(0, m);
	mesh->surface_set_name(0, "hull");
	// The second surface has no name, no material and no alpha sorting, so one file covers both
	// the present and the missing values. A value leaking from surface 0 into surface 1 would show
	// below.
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, mesh_file_arrays(), morphs);
	mesh->set_custom_aabb(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	const String p = path("ship", "msh");
	ASSERT_EQ(save(mesh, p), OK);

	Ref<Mesh> back = ResourceLoader::load(p);
	ASSERT_TRUE(back.is_valid());
	ASSERT_EQ(back->get_surface_count(), 2);
	EXPECT_EQ(back->get_morph_target_count(), 1);
	EXPECT_EQ(String(back->get_morph_target_name(0)), "open");
	EXPECT_EQ(back->get_morph_target_mode(), Mesh::MORPH_MODE_NORMALIZED);
	EXPECT_EQ(back->surface_get_name(0), "hull");
	EXPECT_EQ(back->surface_get_name(1), "");
	EXPECT_TRUE(back->surface_is_alpha_sorting_enabled(0));
	EXPECT_FALSE(back->surface_is_alpha_sorting_enabled(1));
	EXPECT_EQ(back->surface_get_primitive_type(0), Mesh::PRIMITIVE_TRIANGLES);
	// This box is worked out from the loaded points. The custom box is larger and is read
	// separately, so neither can pass for the other.
	EXPECT_EQ(back->get_aabb(), AABB(Vector3(0, 0, 0), Vector3(1, 1, 2)));
	EXPECT_EQ(back->get_custom_aabb(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	EXPECT_EQ(DVector<int>(back->surface_get_arrays(0)[Mesh::ARRAY_INDEX])[1], 2);
	EXPECT_EQ(Array(back->surface_get_morph_arrays(0)).size(), 1);
	Ref<FixedMaterial> bm = back->surface_get_material(0);
	ASSERT_TRUE(bm.is_valid());
	EXPECT_EQ(Color(bm->get_parameter(FixedMaterial::PARAM_DIFFUSE)), Color(0.5, 0.25, 1));
	EXPECT_TRUE(bm->get_fixed_flag(FixedMaterial::FLAG_USE_ALPHA));
	// Reads the server's record instead of the resource's. A flag restored only in the resource
	// would pass the line above and fail here.
	EXPECT_TRUE(vs->material(bm->get_rid()).fixed_flags[FixedMaterial::FLAG_USE_ALPHA]);
	EXPECT_TRUE(back->surface_get_material(1).is_null());
	EXPECT_EQ(vs->surfaces(back->get_rid())[0].material, bm->get_rid());
}

TEST_P(MeshFile, ShaderMaterialWithItsParameters) {
	// The shader is never saved by itself, so it can come back only from inside the material's
	// file.
	Ref<Shader> s = memnew(MaterialShader);
	s->set_code("", "uniform float tint;\nCOLOR=vec4(tint);", "");
	Ref<ShaderMaterial> m = memnew(ShaderMaterial);
	m->set_shader(s);
	// 0.75 has an exact binary form, so the comparison after loading needs no tolerance.
	m->set_shader_param("tint", 0.75);
	m->set_flag(Material::FLAG_DOUBLE_SIDED, true);
	const String p = path("glass", "mtl");
	ASSERT_EQ(save(m, p), OK);
	Ref<ShaderMaterial> back = ResourceLoader::load(p);
	ASSERT_TRUE(back.is_valid());
	ASSERT_TRUE(back->get_shader().is_valid());
	EXPECT_EQ(back->get_shader()->get_fragment_code(), s->get_fragment_code());
	EXPECT_EQ(back->get_shader_param("tint"), Variant(0.75));
	EXPECT_TRUE(back->get_flag(Material::FLAG_DOUBLE_SIDED));
}

TEST_P(MeshFile, EnvironmentKeepsEveryValue) {
	Ref<Environment> env = memnew(Environment);
	env->set_background(Environment::BG_COLOR);
	env->set_background_param(Environment::BG_PARAM_COLOR, Color(0.1, 0.2, 0.3));
	env->set_enable_fx(Environment::FX_GLOW, true);
	env->fx_set_param(Environment::FX_PARAM_GLOW_BLUR_PASSES, 3);
	env->fx_set_param(Environment::FX_PARAM_HDR_EXPOSURE, 2.5);
	const String p = path("sky", "res");
	ASSERT_EQ(save(env, p), OK);
	Ref<Environment> back = ResourceLoader::load(p);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_background(), Environment::BG_COLOR);
	EXPECT_EQ(Color(back->get_background_param(Environment::BG_PARAM_COLOR)), Color(0.1, 0.2, 0.3));
	EXPECT_TRUE(back->is_fx_enabled(Environment::FX_GLOW));
	EXPECT_EQ(int(back->fx_get_param(Environment::FX_PARAM_GLOW_BLUR_PASSES)), 3);
	EXPECT_EQ(double(back->fx_get_param(Environment::FX_PARAM_HDR_EXPOSURE)), 2.5);
	// This parameter was never set, so it must read as its default of 0 after loading, untouched
	// by the values stored around it.
	EXPECT_EQ(int(back->get_background_param(Environment::BG_PARAM_CANVAS_MAX_LAYER)), 0);
}

TEST_P(MeshFile, ShaderGraphComesBackCompiled) {
	Ref<ShaderGraph> g = memnew(MaterialShaderGraph);
	const ShaderGraph::ShaderType f = ShaderGraph::SHADER_TYPE_FRAGMENT;
	g->node_add(f, ShaderGraph::NODE_RGB_INPUT, 1);
	g->rgb_input_node_set_value(f, 1, Color(1, 0.5, 0.25));
	// Joins output 0 of node 1 to input 0 of node 0. Node 0 is not added here, because a new graph
	// already has it.
	g->connect_node(f, 1, 0, 0, 0);
	// The graph's code is rebuilt through the message queue. Flushing now gives g the code of the
	// joined graph, which the loaded one is compared with.
	mq->flush();
	const String p = path("paint", "sgp");
	ASSERT_EQ(save(g, p), OK);
	Ref<ShaderGraph> back = ResourceLoader::load(p);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_mode(), Shader::MODE_MATERIAL);
	// The test does not flush after the load, so the loaded graph must have its code by the time
	// it is asked for.
	EXPECT_EQ(back->get_fragment_code(), g->get_fragment_code());
	EXPECT_EQ(back->rgb_input_node_get_value(f, 1), Color(1, 0.5, 0.25));
	EXPECT_TRUE(back->is_node_connected(f, 1, 0, 0, 0));
}

TEST_P(MeshFile, PathFinderComesBackWithItsGraph) {
	Ref<PolygonPathFinder> finder = memnew(PolygonPathFinder);
	Vector<Vector2> pts;
	pts.push_back(Vector2(0, 0));
	pts.push_back(Vector2(10, 0));
	pts.push_back(Vector2(10, 10));
	pts.push_back(Vector2(0, 10));
	Vector<int> c;
	// Pairs of point indices, one pair for each side: 0-1, 1-2, 2-3 and 3-0 close the square.
	const int pairs[8] = { 0, 1, 1, 2, 2, 3, 3, 0 };
	for (int i : pairs)
		c.push_back(i);
	finder->setup(pts, c);
	const String p = path("walk", "res");
	ASSERT_EQ(save(finder, p), OK);
	Ref<PolygonPathFinder> back = ResourceLoader::load(p);
	ASSERT_TRUE(back.is_valid());
	EXPECT_TRUE(back->is_point_inside(Vector2(5, 5)));
	EXPECT_EQ(back->get_bounds(), Rect2(0, 0, 10, 10));
	// The square is convex, so a straight line joins the two points and the path holds just its
	// start and its end.
	EXPECT_EQ(back->find_path(Vector2(1, 1), Vector2(9, 9)).size(), 2);
}

// Runs each test of the fixture twice, once for each file form.
INSTANTIATE_TEST_SUITE_P(BinaryAndXml, MeshFile, ::testing::Values("", "x"));

} // namespace
