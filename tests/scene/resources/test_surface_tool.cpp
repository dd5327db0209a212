/*************************************************************************/
/*  test_surface_tool.cpp                                                */
/*************************************************************************/
// SurfaceTool on hand-worked meshes: attribute declaration, merging equal
// vertices and expanding them again, the committed arrays, flat and
// smoothed normals, tangents and their signs, and surfaces read back.

#include "scene/resources/surface_tool.h"

#include "core/object_type_db.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// Every test starts with a new fake server and a new SurfaceTool that has not begun. The helpers
// below turn the tool's list and the committed arrays into std::vector, which gtest compares and
// prints element by element.
class SurfaceToolTest : public ::testing::Test {
protected:
	FakeVisualServer *vs = nullptr;
	Ref<SurfaceTool> st;

	// The type registry outlives one suite, so each registration is guarded by type_exists.
	// Material goes in before FixedMaterial, which derives from it.
	static void SetUpTestSuite() {
		if (!ObjectTypeDB::type_exists("Mesh"))
			ObjectTypeDB::register_type<Mesh>();
		if (!ObjectTypeDB::type_exists("Material")) {
			ObjectTypeDB::register_virtual_type<Material>();
			ObjectTypeDB::register_type<FixedMaterial>();
		}
		if (!ObjectTypeDB::type_exists("SurfaceTool"))
			ObjectTypeDB::register_type<SurfaceTool>();
	}
	void SetUp() override {
		// The server has to exist before the tool and outlive it: TearDown drops the tool, with
		// the material it may hold, before the server is deleted.
		vs = memnew(FakeVisualServer);
		st = Ref<SurfaceTool>(memnew(SurfaceTool));
	}
	void TearDown() override {
		st = Ref<SurfaceTool>();
		memdelete(vs);
	}

	// Reads the tool's own list, not a mesh, so it shows the state between calls: one entry per
	// corner before index(), one per distinct vertex after it.
	std::vector<Vector3> positions() {
		std::vector<Vector3> out;
		for (List<SurfaceTool::Vertex>::Element *E = st->get_vertex_array().front(); E; E = E->next())
			out.push_back(E->get().vertex);
		return out;
	}
	std::vector<Vector3> normals() {
		std::vector<Vector3> out;
		for (List<SurfaceTool::Vertex>::Element *E = st->get_vertex_array().front(); E; E = E->next())
			out.push_back(E->get().normal);
		return out;
	}
	// Reads the index array of a committed surface. It has one entry per corner, each the number
	// of a vertex in that surface.
	std::vector<int> indices(const Ref<Mesh> &p_mesh, int p_surface = 0) {
		DVector<int> idx = p_mesh->surface_get_arrays(p_surface)[Mesh::ARRAY_INDEX];
		std::vector<int> out;
		for (int i = 0; i < idx.size(); i++)
			out.push_back(idx.get(i));
		return out;
	}
	// The element type must be named by the caller, as in vec<float>(...), because the argument
	// arrives as a Variant and T cannot be deduced through that conversion.
	template <class T>
	static std::vector<T> vec(const DVector<T> &p_a) {
		std::vector<T> out;
		for (int i = 0; i < p_a.size(); i++)
			out.push_back(p_a.get(i));
		return out;
	}
};

const Vector3 ST_A(0, 0, 0), ST_B(1, 0, 0), ST_C(0, 1, 0);

TEST_F(SurfaceToolTest, IndexMergesEqualVerticesOnly) {
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	// A, B, A keeps A and B in order of first appearance, so the three corners become the indices
	// 0, 1, 0.
	st->add_vertex(ST_A);
	st->add_vertex(ST_B);
	st->add_vertex(ST_A);
	st->index();
	EXPECT_EQ(positions(), (std::vector<Vector3>{ ST_A, ST_B }));
	Ref<Mesh> m = st->commit();
	EXPECT_EQ(indices(m), (std::vector<int>{ 0, 1, 0 }));
	st->index(); // indexed already: nothing
	EXPECT_EQ(positions().size(), 2u);

	// Rows of two vertices that must stay apart.
	struct Row {
		const char *what;
		std::function<void(SurfaceTool *)> second;
	};
	// No row sets a UV for its second vertex, so (1, 1) carries over and only the named attribute
	// can keep the two apart. NaN is unequal even to itself. 0 and -0 are equal under ==, yet two
	// vertices are expected, so merging cannot rest on == alone.
	const Row rows[] = {
		{ "normal", [](SurfaceTool *s) { s->add_normal(Vector3(0, 0, -1)); s->add_vertex(ST_A); } },
		{ "NaN", [](SurfaceTool *s) { s->add_normal(Vector3(0, 0, 1)); s->add_vertex(Vector3(NAN, 0, 0)); } },
		{ "-0", [](SurfaceTool *s) { s->add_normal(Vector3(0, 0, 1)); s->add_vertex(Vector3(-0.0f, 0, 0)); } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		st->begin(Mesh::PRIMITIVE_POINTS);
		st->add_normal(Vector3(0, 0, 1));
		st->add_uv(Vector2(1, 1));
		// In the NaN row both vertices get the same NaN position. With ST_A here the row would
		// pass just because the positions differ.
		st->add_vertex(std::string(row.what) == "NaN" ? Vector3(NAN, 0, 0) : ST_A);
		row.second(st.ptr());
		st->index();
		EXPECT_EQ(positions().size(), 2u);
	}

	// deindex gives the plain list back, vertex for vertex.
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	// The second triangle repeats the first in reverse, so the merged list has three vertices and
	// the indices read 0, 1, 2, 2, 1, 0. A deindex that lost the order would show up at once.
	for (const Vector3 &v : { ST_A, ST_B, ST_C, ST_C, ST_B, ST_A })
		st->add_vertex(v);
	st->index();
	EXPECT_EQ(positions().size(), 3u);
	st->deindex();
	EXPECT_EQ(positions(), (std::vector<Vector3>{ ST_A, ST_B, ST_C, ST_C, ST_B, ST_A }));
	// Works only because deindex also ends the indexed state; otherwise this call would do
	// nothing, as the repeated index() above does.
	st->index();
	EXPECT_EQ(indices(st->commit()), (std::vector<int>{ 0, 1, 2, 2, 1, 0 }));
}

TEST_F(SurfaceToolTest, AttributesAreFixedByTheFirstVertexAndCommitted) {
	OutputCapture capture;
	// Comes before begin on purpose and gives the first of the three expected reports.
	st->add_vertex(ST_A);
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	Vector<int> three;
	// One short of the four bones a vertex needs, so add_bones refuses it and gives the second
	// report.
	three.resize(3);
	st->add_bones(three);
	st->add_uv2(Vector2(0.5, 0.25));
	st->add_normal(Vector3(0, 0, 1));
	// The plane's normal is the tangent and its d the sign. No later vertex sets a tangent, so all
	// three carry (1, 0, 0) with d = -1.
	st->add_tangent(Plane(1, 0, 0, -1));
	st->add_vertex(ST_A);
	st->add_color(Color(1, 0, 0)); // not declared before the first vertex
	// Allowed after the first vertex because UV2 was declared before it. The third vertex sets
	// none and repeats (0.75, 1).
	st->add_uv2(Vector2(0.75, 1));
	// The cross product of (1, 0, 0) with itself is zero and gives no side, so this vertex is
	// expected to have w = +1 although d is -1.
	st->add_normal(Vector3(1, 0, 0)); // parallel to the tangent
	st->add_vertex(ST_B);
	st->add_normal(Vector3(0, 1, 0));
	st->add_vertex(ST_C);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' !begun ' is true.", "Condition ' p_bones.size()!=4 ' is true.", "Condition ' !first && !(format&Mesh::ARRAY_FORMAT_COLOR) ' is true." }));

	Ref<FixedMaterial> mat = memnew(FixedMaterial);
	st->set_material(mat);
	Ref<Mesh> m = st->commit();
	ASSERT_EQ(m->get_surface_count(), 1);
	Array a = m->surface_get_arrays(0);
	// The refused colour must not add a colour array, so the slot stays NIL instead of holding
	// default colours.
	EXPECT_EQ(a[Mesh::ARRAY_COLOR].get_type(), Variant::NIL);
	EXPECT_EQ(vec<Vector2>(a[Mesh::ARRAY_TEX_UV2]), (std::vector<Vector2>{ Vector2(0.5, 0.25), Vector2(0.75, 1), Vector2(0.75, 1) }));
	// w is -1 where d is -1 and the normal is not parallel to the tangent.
	EXPECT_EQ(vec<float>(a[Mesh::ARRAY_TANGENT]), (std::vector<float>{ 1, 0, 0, -1, 1, 0, 0, 1, 1, 0, 0, -1 }));
	EXPECT_EQ(m->surface_get_material(0), Ref<Material>(mat));

	// Committing again adds an equal surface; clear keeps the material.
	st->commit(m);
	EXPECT_EQ(m->get_surface_count(), 2);
	EXPECT_EQ(Variant(m->surface_get_arrays(1)), Variant(a));
	st->clear();
	// After clear there is nothing to commit: the mesh that was passed in comes back with its two
	// surfaces and no third, empty one.
	EXPECT_EQ(st->commit(m)->get_surface_count(), 2);
	st->begin(Mesh::PRIMITIVE_POINTS);
	st->add_vertex(ST_A);
	st->commit(m);
	EXPECT_EQ(m->surface_get_material(2), Ref<Material>(mat));
}

TEST_F(SurfaceToolTest, FlatAndSmoothedNormals) {
	// Two coplanar triangles of normal (0, 0, 1) and one of normal
	// (1, 0, 0), all sharing the corner at the origin.
	auto add_fan = [&]() {
		// Corners run clockwise as seen from the side the normal points to. From +z, origin, up,
		// right is clockwise and gives (0, 0, 1); a counter-clockwise order would turn the normal
		// round. The origin is corner 0, 3 and 6.
		for (const Vector3 &v : { Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0),
					 Vector3(0, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0),
					 Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0) })
			st->add_vertex(v);
	};
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	add_fan();
	OutputCapture capture;
	st->generate_normals();
	EXPECT_EQ(capture.take(), "SMOOTH BEGIN? 0\n");
	std::vector<Vector3> n = normals();
	EXPECT_EQ(n[0], Vector3(0, 0, 1));
	EXPECT_EQ(n[3], Vector3(0, 0, 1));
	EXPECT_EQ(n[6], Vector3(1, 0, 0));

	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	// Set before the first vertex, so smoothing is on from corner 0 and the printed line ends in 1
	// instead of 0.
	st->add_smooth_group(true);
	add_fan();
	st->generate_normals();
	n = normals();
	// The face normals at the origin add up to (0, 0, 1) + (0, 0, 1) + (1, 0, 0) = (1, 0, 2), of
	// length 2.236, and all three corners there get the same result.
	const Vector3 corner = Vector3(1, 0, 2).normalized(); // (0.4472, 0, 0.8944)
	EXPECT_EQ(n[0], corner);
	EXPECT_EQ(n[3], corner);
	EXPECT_EQ(n[6], corner);
	EXPECT_EQ(n[4], Vector3(0, 0, 1)); // only in one triangle
	EXPECT_EQ(capture.take(), "SMOOTH BEGIN? 1\n");

	// Smooth at 0, flat from 6 on; a switch at 4 is never reached.
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_smooth_group(true);
	for (int i = 0; i < 9; i++) {
		// Triangles start at corners 0, 3, 6. A switch at 4 lies inside the second triangle, so no
		// "SMOOTH AT 4" line is expected, while the one at 6 takes effect.
		if (i == 4)
			st->add_smooth_group(true);
		if (i == 6)
			st->add_smooth_group(false);
		st->add_vertex(std::vector<Vector3>{ Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0) }[i]);
	}
	st->generate_normals();
	EXPECT_EQ(capture.take(), "SMOOTH BEGIN? 1\nSMOOTH AT 6: 0\n");
	n = normals();
	// The smooth group closes at corner 6 with only the two coplanar triangles in it, so the
	// origin stays at (0, 0, 1) instead of leaning towards x as in the run before.
	EXPECT_EQ(n[0], Vector3(0, 0, 1));
	EXPECT_EQ(n[6], Vector3(1, 0, 0));

	// Seven vertices: the last triangle is short.
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	for (int i = 0; i < 7; i++)
		st->add_vertex(Vector3(i, i * i, 0));
	st->generate_normals();
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !v[1] ' is true." });
	// Empties the capture, so the next check sees only the report about the primitive type.
	capture.take();
	st->begin(Mesh::PRIMITIVE_LINES);
	st->generate_normals();
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' primitive!=Mesh::PRIMITIVE_TRIANGLES ' is true." });
}

TEST_F(SurfaceToolTest, TangentsFollowTheUvDirections) {
	// A unit quad in the xy plane facing +z, as two indexed triangles.
	const struct {
		// A corner's UV is its x and y times uv_scale. The tangent follows growing u, and w tells
		// whether v grows along normal x tangent. With u mirrored the tangent is -x, (0, 0, 1) x
		// (-1, 0, 0) is -y, and v grows along +y, hence w = -1.
		const char *what;
		Vector2 uv_scale;
		Vector3 tangent;
		float w;
	} rows[] = {
		{ "u along x, v along y", Vector2(1, 1), Vector3(1, 0, 0), 1 },
		{ "v mirrored", Vector2(1, -1), Vector3(1, 0, 0), -1 },
		{ "u mirrored", Vector2(-1, 1), Vector3(-1, 0, 0), -1 },
	};
	const Vector3 quad[4] = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) };
	for (const auto &row : rows) {
		SCOPED_TRACE(row.what);
		st->begin(Mesh::PRIMITIVE_TRIANGLES);
		for (int k : { 0, 1, 2, 0, 2, 3 }) {
			st->add_normal(Vector3(0, 0, 1));
			st->add_uv(Vector2(quad[k].x * row.uv_scale.x, quad[k].y * row.uv_scale.y));
			st->add_vertex(quad[k]);
		}
		// Six corners become four vertices. Generating tangents must keep that: 4 vertices of 4
		// floats make the 16 checked below, and the six indices remain.
		st->index();
		OutputCapture capture;
		st->generate_tangents();
		EXPECT_TRUE(capture.errors().empty());
		Array a = st->commit()->surface_get_arrays(0);
		EXPECT_EQ(indices(st->commit()).size(), 6u); // still indexed
		std::vector<float> t = vec<float>(a[Mesh::ARRAY_TANGENT]);
		ASSERT_EQ(t.size(), 16u);
		for (int v = 0; v < 4; v++)
			EXPECT_EQ((std::vector<float>{ t[v * 4], t[v * 4 + 1], t[v * 4 + 2], t[v * 4 + 3] }), (std::vector<float>{ row.tangent.x, row.tangent.y, row.tangent.z, row.w })) << v;
	}

	// Seven vertices: the first six get tangents, the last keeps none (+1).
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	// Corners 4 to 6 repeat quad corners 0 to 2 at z = 1, so there are two whole triangles and one
	// spare vertex. UV y is negated, which makes the expected w -1. Nothing is indexed: 7 x 4 = 28
	// floats, with vertex 5 at 20 to 23 and vertex 6 at 24 to 27.
	for (int i = 0; i < 7; i++) {
		st->add_normal(Vector3(0, 0, 1));
		st->add_uv(Vector2(quad[i % 4].x, -quad[i % 4].y));
		st->add_vertex(quad[i % 4] + Vector3(0, 0, i / 4));
	}
	st->generate_tangents();
	std::vector<float> t = vec<float>(st->commit()->surface_get_arrays(0)[Mesh::ARRAY_TANGENT]);
	ASSERT_EQ(t.size(), 28u);
	EXPECT_EQ(t[20], 1.0f);
	EXPECT_EQ(t[23], -1.0f);
	EXPECT_EQ((std::vector<float>{ t[24], t[25], t[26], t[27] }), (std::vector<float>{ 0, 0, 0, 1 }));

	OutputCapture capture;
	// Three surfaces follow, each lacking something: UVs, then normals, then a third vertex. The
	// expected reports are in the order of the calls, with the refused add_normal between the last
	// two.
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_normal(Vector3(0, 0, 1));
	st->add_vertex(ST_A);
	st->generate_tangents();
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_uv(Vector2());
	st->add_vertex(ST_A);
	st->generate_tangents();
	st->add_normal(Vector3(0, 0, 1)); // refused: after the first vertex
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	st->add_uv(Vector2());
	st->add_normal(Vector3(0, 0, 1));
	st->add_vertex(ST_A);
	st->add_vertex(ST_B);
	st->generate_tangents();
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' !(format&Mesh::ARRAY_FORMAT_TEX_UV) ' is true.", "Condition ' !(format&Mesh::ARRAY_FORMAT_NORMAL) ' is true.", "Condition ' !first && !(format&Mesh::ARRAY_FORMAT_NORMAL) ' is true.", "Condition ' !res ' is true." }));
}

TEST_F(SurfaceToolTest, SurfacesReadBackAndAppendUnderATransform) {
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	const Vector3 quad[4] = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) };
	for (int k : { 0, 1, 2, 0, 2, 3 }) {
		st->add_normal(Vector3(0, 0, 1));
		// Corner 3 is used once, so its differing sign splits no vertex and four remain. It does
		// make the read-back below prove that w survives for each vertex.
		st->add_tangent(Plane(1, 0, 0, k == 3 ? -1 : 1));
		st->add_uv(Vector2(quad[k].x, quad[k].y));
		st->add_vertex(quad[k]);
	}
	st->index();
	Ref<Mesh> m = st->commit();
	Array original = m->surface_get_arrays(0);

	Ref<SurfaceTool> back = memnew(SurfaceTool);
	back->create_from(m, 0);
	EXPECT_EQ(Variant(back->commit()->surface_get_arrays(0)), Variant(original));

	// Appending raises the indices by the vertices already held, and the
	// basis scales the normals without normalising them.
	Ref<SurfaceTool> both = memnew(SurfaceTool);
	both->append_from(m, 0, Transform());
	OutputCapture capture;
	// The first copy holds vertices 0 to 3, so the second copy's 0, 1, 2, 0, 2, 3 become 4, 5, 6,
	// 4, 6, 7. Vertex 6 is corner (1, 1, 0), scaled to (2, 2, 0) and then moved to (7, 2, 0).
	both->append_from(m, 0, Transform(Matrix3().scaled(Vector3(2, 2, 2)), Vector3(5, 0, 0)));
	EXPECT_EQ(capture.text(), "");
	Array a = both->commit()->surface_get_arrays(0);
	EXPECT_EQ(indices(both->commit()), (std::vector<int>{ 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 }));
	std::vector<Vector3> n = vec<Vector3>(a[Mesh::ARRAY_NORMAL]);
	EXPECT_EQ(n[0], Vector3(0, 0, 1));
	EXPECT_EQ(n[4], Vector3(0, 0, 2));
	EXPECT_EQ(vec<Vector3>(a[Mesh::ARRAY_VERTEX])[6], Vector3(7, 2, 0));

	// A bad surface number: the mesh's report and the tool's.
	capture.take();
	Ref<SurfaceTool> none = memnew(SurfaceTool);
	// The mesh has one surface, so 3 is out of range. The tool is left with nothing to commit.
	none->create_from(m, 3);
	EXPECT_EQ(none->commit()->get_surface_count(), 0);
	std::vector<std::string> errors = capture.errors();
	// Searched for instead of compared with the whole list, because the mesh's own report stands
	// in the same capture.
	EXPECT_NE(std::find(errors.begin(), errors.end(), "Condition ' arr.size() !=VisualServer::ARRAY_MAX ' is true."), errors.end());
}

} // namespace
