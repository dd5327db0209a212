/*************************************************************************/
/*  test_mesh.cpp                                                        */
/*************************************************************************/
// Mesh: the surface list against the server, boxes, morph targets, the
// stored-form keys, and refusals of surfaces the server would not take.
#include "scene/resources/mesh.h"

#include "core/object_type_db.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

DVector<Vector3> mesh_test_points(const std::vector<Vector3> &p_points) {
	DVector<Vector3> out;
	for (const Vector3 &v : p_points)
		out.push_back(v);
	return out;
}

// Nine nil arrays but the vertices.
Array mesh_test_arrays(const std::vector<Vector3> &p_vertices) {
	Array a;
	a.resize(Mesh::ARRAY_MAX);
	a[Mesh::ARRAY_VERTEX] = mesh_test_points(p_vertices);
	return a;
}

// Each test gets its own fake server and its own mesh, so call counts and surface lists start from
// nothing and no test depends on the order they run in.
class MeshTest : public ::testing::Test {
protected:
	FakeVisualServer *vs = nullptr;
	Ref<Mesh> mesh;

	static void SetUpTestSuite() {
		// The type database outlives a single suite, so a class is registered here only if it is
		// not there yet. The property list, the stored keys and the call by name below go through
		// these registrations.
		if (!ObjectTypeDB::type_exists("Mesh"))
			ObjectTypeDB::register_type<Mesh>();
		if (!ObjectTypeDB::type_exists("Material")) {
			ObjectTypeDB::register_virtual_type<Material>();
			ObjectTypeDB::register_type<FixedMaterial>();
		}
	}
	// The server must exist before the mesh, because a new mesh sends its morph mode to the server
	// as it is built.
	void SetUp() override {
		vs = memnew(FakeVisualServer);
		mesh = Ref<Mesh>(memnew(Mesh));
	}
	// The mesh goes first: it is known to the server by its RID, so its last reference is dropped
	// while the server still stands.
	void TearDown() override {
		mesh = Ref<Mesh>();
		memdelete(vs);
	}
	// Asks the server rather than the mesh, so that a test can hold this count against
	// get_surface_count() and see the two lists drift apart.
	int server_surfaces() const { return (int)vs->surfaces(mesh->get_rid()).size(); }
};

TEST_F(MeshTest, NewMeshIsEmptyAndTellsTheServerItsMorphMode) {
	EXPECT_EQ(mesh->get_surface_count(), 0);
	EXPECT_EQ(mesh->get_morph_target_count(), 0);
	EXPECT_EQ(mesh->get_aabb(), AABB());
	EXPECT_EQ(mesh->get_custom_aabb(), AABB());
	EXPECT_EQ(mesh->get_morph_target_mode(), Mesh::MORPH_MODE_RELATIVE);
	// A new server mesh is normalized: the relative mode a script reads must
	// be the one drawn.
	FakeVisualServer::Call c = vs->last("mesh_set_morph_target_mode");
	// Fatal on purpose: the next line reads args[1], which a shorter call would not have.
	ASSERT_EQ(c.args.size(), 2u);
	EXPECT_EQ(int(c.args[1]), int(Mesh::MORPH_MODE_RELATIVE));

	List<PropertyInfo> props;
	mesh->get_property_list(&props);
	std::vector<std::string> names;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		names.push_back(varlo_test::str(E->get().name));
	// Entries from base classes may come before the Mesh category, so the test looks for the
	// category and then checks its neighbour. The two fatal checks keep category + 1 within the
	// list before it is read.
	auto category = std::find(names.begin(), names.end(), "Mesh");
	ASSERT_NE(category, names.end());
	ASSERT_NE(category + 1, names.end());
	EXPECT_EQ(*(category + 1), "custom_aabb/custom_aabb");
	// rfind with position 0 can match only at the start of the name, so this tests for a prefix. A
	// mesh without surfaces or morph targets must list no property for either.
	for (const std::string &n : names)
		EXPECT_TRUE(n.rfind("surface", 0) != 0 && n.rfind("morph_target", 0) != 0) << n;
}

// Each row is a surface the server would refuse: nothing may be recorded,
// here or there, or the local indices would stop naming server surfaces.
TEST_F(MeshTest, SurfacesTheServerWouldRefuseAreNotRecorded) {
	const std::vector<Vector3> tri = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) };
	struct Row {
		const char *what;
		// Kept as an int, and cast at the call, so that a row can hold a number outside the enum.
		int primitive;
		Array arrays;
		Array morphs;
	};
	std::vector<Row> rows;
	{
		Array a;
		a.resize(8);
		a[0] = mesh_test_points(tri);
		rows.push_back({ "eight arrays", Mesh::PRIMITIVE_TRIANGLES, a, Array() });
	}
	{
		Array a = mesh_test_arrays(tri);
		a.push_back(Variant());
		rows.push_back({ "ten arrays", Mesh::PRIMITIVE_TRIANGLES, a, Array() });
	}
	rows.push_back({ "empty vertices", Mesh::PRIMITIVE_TRIANGLES, mesh_test_arrays({}), Array() });
	{
		Array a = mesh_test_arrays(tri);
		// A nil slot is a different case from the row above, where the slot holds an array of the
		// right type with no entries.
		a[Mesh::ARRAY_VERTEX] = Variant();
		rows.push_back({ "nil vertices", Mesh::PRIMITIVE_TRIANGLES, a, Array() });
	}
	{
		Array a = mesh_test_arrays(tri);
		a[Mesh::ARRAY_NORMAL] = mesh_test_points({ Vector3(0, 0, 1) });
		rows.push_back({ "short normals", Mesh::PRIMITIVE_TRIANGLES, a, Array() });
	}
	{
		Array a = mesh_test_arrays(tri);
		DVector<float> t;
		// Three vertices need 3 * 4 = 12 floats, so 11 is one short.
		t.resize(11);
		a[Mesh::ARRAY_TANGENT] = t;
		rows.push_back({ "tangents not four per vertex", Mesh::PRIMITIVE_TRIANGLES, a, Array() });
	}
	{
		Array a = mesh_test_arrays(tri);
		// Three points for three vertices: the length is right, so the element type is the one
		// thing left to refuse.
		a[Mesh::ARRAY_COLOR] = mesh_test_points(tri);
		rows.push_back({ "colours of the wrong type", Mesh::PRIMITIVE_TRIANGLES, a, Array() });
	}
	{
		Array a = mesh_test_arrays(tri);
		DVector<int> idx;
		idx.push_back(0);
		idx.push_back(1);
		// With three vertices the valid indices are 0 to 2, so 3 is the first one past the end.
		idx.push_back(3);
		a[Mesh::ARRAY_INDEX] = idx;
		rows.push_back({ "index past the vertices", Mesh::PRIMITIVE_TRIANGLES, a, Array() });
	}
	rows.push_back({ "primitive 7", 7, mesh_test_arrays(tri), Array() });
	{
		Array morphs;
		// One set of morph arrays against a mesh with no morph targets: the set itself fits the
		// surface, but the counts 1 and 0 differ.
		morphs.push_back(mesh_test_arrays(tri));
		rows.push_back({ "morph arrays without targets", Mesh::PRIMITIVE_TRIANGLES, mesh_test_arrays(tri), morphs });
	}

	// The rows share one mesh, so a surface wrongly kept by one row also fails the rows after it.
	// The capture is made anew in each turn, which ties the single expected error to its own row.
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		OutputCapture capture;
		mesh->add_surface(Mesh::PrimitiveType(r.primitive), r.arrays, r.morphs);
		EXPECT_EQ(capture.errors().size(), 1u);
		EXPECT_EQ(mesh->get_surface_count(), 0);
		EXPECT_EQ(server_surfaces(), 0);
		EXPECT_EQ(mesh->get_aabb(), AABB());
	}
	// Counts calls over the whole loop. Unlike the surface list, this would also show a surface
	// that was sent to the server and then taken back.
	EXPECT_EQ(vs->count("mesh_add_surface"), 0);
}

TEST_F(MeshTest, RefusalNamesTheMesh) {
	// The path is set before the refusal because the message carries it. The numbers in the text
	// come from the arrays below: one normal, two vertices, one normal needed for each vertex.
	mesh->set_path("res://ship.msh");
	Array a = mesh_test_arrays({ Vector3(), Vector3(1, 0, 0) });
	a[Mesh::ARRAY_NORMAL] = mesh_test_points({ Vector3() });
	OutputCapture capture;
	mesh->add_surface(Mesh::PRIMITIVE_LINES, a);
	ASSERT_EQ(capture.errors().size(), 1u);
	EXPECT_EQ(capture.errors()[0], "Mesh res://ship.msh: surface refused: the normal array has 1 entries where 2 vertices need 2.");
}

TEST_F(MeshTest, MorphTargetsMustMatchTheSurface) {
	// The target has to be declared before the first surface, since the mesh refuses new targets
	// once it has one. From here on a surface needs exactly one set of morph arrays.
	mesh->add_morph_target("smile");
	const std::vector<Vector3> tri = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) };
	Array short_target;
	// Two vertices in the target against three in the surface. The number of sets is right, so the
	// refusal must come from comparing the set with the surface.
	short_target.push_back(mesh_test_arrays({ Vector3(), Vector3() }));
	{
		OutputCapture capture;
		mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, mesh_test_arrays(tri), short_target);
		EXPECT_EQ(capture.errors().size(), 1u);
	}
	EXPECT_EQ(mesh->get_surface_count(), 0);
	Array good;
	good.push_back(mesh_test_arrays(tri));
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, mesh_test_arrays(tri), good);
	EXPECT_EQ(mesh->get_surface_count(), 1);
	EXPECT_EQ(server_surfaces(), 1);
}

TEST_F(MeshTest, BoxesOfSurfacesAndTheirUnion) {
	// The least corner is (-1, 0, 2) and the greatest (3, 4, 5), so the size is (4, 4, 3).
	mesh->add_surface(Mesh::PRIMITIVE_POINTS, mesh_test_arrays({ Vector3(3, 0, 5), Vector3(-1, 4, 2), Vector3(0, 1, 3) }));
	EXPECT_EQ(mesh->get_aabb(), AABB(Vector3(-1, 0, 2), Vector3(4, 4, 3)));
	// A single point has a box of zero size, yet it must still widen the union: the greatest
	// corner becomes (7, 8, 9), and less (-1, 0, 2) that is (8, 8, 7).
	mesh->add_surface(Mesh::PRIMITIVE_POINTS, mesh_test_arrays({ Vector3(7, 8, 9) }));
	EXPECT_EQ(mesh->get_aabb(), AABB(Vector3(-1, 0, 2), Vector3(8, 8, 7)));

	// Setting a surface's custom box does not by itself change the mesh's box, which still reads
	// (8, 8, 7). Removing a surface works the union out again, and then the custom box stands in
	// for the points of its surface.
	mesh->surface_set_custom_aabb(1, AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
	EXPECT_EQ(mesh->get_aabb(), AABB(Vector3(-1, 0, 2), Vector3(8, 8, 7)));
	mesh->surface_remove(0);
	EXPECT_EQ(mesh->get_aabb(), AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
	EXPECT_EQ(server_surfaces(), 1);
	// The former surface 1 moved down to index 0 when the first was removed. With none left the
	// box returns to the empty one instead of keeping its last value.
	mesh->surface_remove(0);
	EXPECT_EQ(mesh->get_aabb(), AABB());
	EXPECT_EQ(server_surfaces(), 0);
}

TEST_F(MeshTest, MorphTargetNamesAreMadeUnique) {
	struct Row {
		std::vector<const char *> given;
		std::vector<const char *> kept;
	};
	// The suffix counts up from 2 until the name is free. In the second row the third name \"a\"
	// finds both \"a\" and \"a 2\" taken, so it becomes \"a 3\". Names without a clash keep their
	// text and their order.
	const Row rows[] = {
		{ { "a", "a", "a" }, { "a", "a 2", "a 3" } },
		{ { "a", "a 2", "a" }, { "a", "a 2", "a 3" } },
		{ { "b", "a" }, { "b", "a" } },
	};
	for (const Row &r : rows) {
		// A new mesh for each row, since names kept from an earlier row would change the suffixes.
		Ref<Mesh> m = memnew(Mesh);
		for (const char *n : r.given)
			m->add_morph_target(n);
		ASSERT_EQ(m->get_morph_target_count(), (int)r.kept.size());
		for (int i = 0; i < (int)r.kept.size(); i++)
			EXPECT_EQ(String(m->get_morph_target_name(i)), String(r.kept[i]));
		EXPECT_EQ(int(vs->last("mesh_set_morph_target_count").args[1]), (int)r.kept.size());
	}
}

TEST_F(MeshTest, MorphTargetsChangeOnlyWithoutSurfaces) {
	mesh->add_morph_target("a");
	mesh->clear_morph_targets();
	EXPECT_EQ(mesh->get_morph_target_count(), 0);
	EXPECT_EQ(int(vs->last("mesh_set_morph_target_count").args[1]), 0);

	// From here the set of targets is fixed, because a surface carries one set of morph arrays for
	// each target. Both calls below must fail on the same condition and leave the count alone.
	mesh->add_surface(Mesh::PRIMITIVE_POINTS, mesh_test_arrays({ Vector3() }));
	OutputCapture capture;
	mesh->add_morph_target("b");
	mesh->clear_morph_targets();
	EXPECT_EQ(capture.errors(), std::vector<std::string>(2, "Condition ' surfaces.size() ' is true."));
	EXPECT_EQ(mesh->get_morph_target_count(), 0);
}

TEST_F(MeshTest, BadSurfaceIndicesGiveTheNeutralValues) {
	// Two surfaces make 2 the first index past the end, so the calls below try the upper bound
	// itself as well as -1 and 5.
	mesh->add_surface(Mesh::PRIMITIVE_POINTS, mesh_test_arrays({ Vector3() }));
	mesh->add_surface(Mesh::PRIMITIVE_POINTS, mesh_test_arrays({ Vector3() }));
	OutputCapture capture;
	EXPECT_EQ(mesh->surface_get_primitive_type(-1), Mesh::PRIMITIVE_LINES);
	EXPECT_EQ(mesh->surface_get_array_len(5), -1);
	EXPECT_EQ(mesh->surface_get_array_index_len(2), -1);
	EXPECT_EQ(mesh->surface_get_format(2), 0u);
	EXPECT_EQ(mesh->surface_get_arrays(2).size(), 0);
	EXPECT_EQ(mesh->surface_get_name(2), String());
	EXPECT_TRUE(mesh->surface_get_material(2).is_null());
	EXPECT_EQ(capture.errors().size(), 7u);
	EXPECT_EQ(capture.errors()[0], "Index p_idx out of size (surfaces.size()).");
	// The text quotes the parameter name of the method that failed. Entry 4 belongs to the fifth
	// call, surface_get_arrays, which names its parameter differently from the first, so the order
	// of the calls above matters.
	EXPECT_EQ(capture.errors()[4], "Index p_surface out of size (surfaces.size()).");
}

TEST_F(MeshTest, SameMaterialIsSentOnce) {
	mesh->add_surface(Mesh::PRIMITIVE_POINTS, mesh_test_arrays({ Vector3() }));
	Ref<FixedMaterial> m = memnew(FixedMaterial);
	mesh->surface_set_material(0, m);
	// The second call passes the material the surface already has, so the server must not hear of
	// it again. Clearing it is a real change and must reach the server as an empty RID.
	mesh->surface_set_material(0, m);
	EXPECT_EQ(vs->count("mesh_surface_set_material"), 1);
	EXPECT_EQ(vs->surfaces(mesh->get_rid())[0].material, m->get_rid());
	mesh->surface_set_material(0, Ref<Material>());
	EXPECT_EQ(vs->surfaces(mesh->get_rid())[0].material, RID());
}

TEST_F(MeshTest, StoredFormKeys) {
	Array arr = mesh_test_arrays({ Vector3(1, 2, 3) });
	Dictionary d;
	d["primitive"] = int(Mesh::PRIMITIVE_POINTS);
	d["arrays"] = arr;
	d["morph_arrays"] = Array();
	d["name"] = "hull";

	bool valid = false;
	mesh->set("surfaces/1", d, &valid);
	EXPECT_FALSE(valid); // only the next index is taken
	// Only this dictionary may lose the key: d has to stay whole, because the later set of
	// \"surfaces/0\" with it must succeed.
	Dictionary lacking = d;
	lacking.erase("morph_arrays");
	{
		OutputCapture capture;
		mesh->set("surfaces/0", lacking, &valid);
		EXPECT_FALSE(valid);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !d.has(\"morph_arrays\") ' is true. returned: false" });
	}
	EXPECT_EQ(mesh->get_surface_count(), 0);

	mesh->set("surfaces/0", d, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(mesh->surface_get_name(0), "hull");
	// Keys of the form \"surface_N/\" count from one while \"surfaces/N\" counts from zero, so
	// surface_1 is surface 0. By the same rule surface_0 becomes index -1 and ends in the range
	// error below.
	EXPECT_EQ(String(mesh->get("surface_1/name")), "hull");
	mesh->set("surface_x", 1, &valid);
	EXPECT_FALSE(valid);
	{
		OutputCapture capture;
		mesh->set("surface_0/name", "x", &valid);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Index p_idx out of size (surfaces.size())." });
	}

	Dictionary back = mesh->get("surfaces/0");
	EXPECT_EQ(int(back["primitive"]), int(Mesh::PRIMITIVE_POINTS));
	EXPECT_EQ(String(back["name"]), "hull");
	// No material was set, so its key is left out instead of being stored as an empty value. The
	// alpha flag was not in d either, and reads back as false.
	EXPECT_FALSE(back.has("material"));
	EXPECT_FALSE(bool(back["alphasort"]));
}

TEST_F(MeshTest, BoundAddSurfaceWithThreeArgumentsSortsNoAlpha) {
	Variant::CallError ce;
	// The fourth parameter, the alpha flag, is left to the default of the binding. Going through
	// call() tests that default, which a direct C++ call would not.
	Variant args[3] = { int(Mesh::PRIMITIVE_POINTS), mesh_test_arrays({ Vector3() }), Array() };
	const Variant *argp[3] = { &args[0], &args[1], &args[2] };
	mesh->call("add_surface", argp, 3, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	ASSERT_EQ(mesh->get_surface_count(), 1);
	EXPECT_FALSE(mesh->surface_is_alpha_sorting_enabled(0));
}

} // namespace
