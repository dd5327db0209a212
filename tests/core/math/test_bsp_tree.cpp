/*************************************************************************/
/*  test_bsp_tree.cpp                                                    */
/*************************************************************************/
#include "core/array.h"
#include "core/dictionary.h"
#include "core/math/bsp_tree.h"
#include "core/math/math_funcs.h"
#include "core/variant.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

const uint16_t UL = BSP_Tree::UNDER_LEAF;
const uint16_t OL = BSP_Tree::OVER_LEAF;

// The two triangles of the quad a,b,c,d (counter-clockwise seen from outside),
// each wound so that its clockwise plane faces outwards.
void add_quad(DVector<Face3> &r_faces, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
	r_faces.push_back(Face3(a, c, b));
	r_faces.push_back(Face3(a, d, c));
}

// The 12 triangles of the cube [-1, 1]^3, sides in the order +x, -x, +y, -y, +z, -z.
DVector<Face3> cube_faces() {
	DVector<Face3> f;
	add_quad(f, Vector3(1, -1, -1), Vector3(1, 1, -1), Vector3(1, 1, 1), Vector3(1, -1, 1));
	add_quad(f, Vector3(-1, -1, -1), Vector3(-1, -1, 1), Vector3(-1, 1, 1), Vector3(-1, 1, -1));
	add_quad(f, Vector3(-1, 1, -1), Vector3(-1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, -1));
	add_quad(f, Vector3(-1, -1, -1), Vector3(1, -1, -1), Vector3(1, -1, 1), Vector3(-1, -1, 1));
	add_quad(f, Vector3(-1, -1, 1), Vector3(1, -1, 1), Vector3(1, 1, 1), Vector3(-1, 1, 1));
	add_quad(f, Vector3(-1, -1, -1), Vector3(-1, 1, -1), Vector3(1, 1, -1), Vector3(1, -1, -1));
	return f;
}

// The tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1), faces wound outwards.
DVector<Face3> tetra_faces() {
	Vector3 o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
	DVector<Face3> f;
	f.push_back(Face3(o, x, y)); // z = 0, normal -z
	f.push_back(Face3(o, z, x)); // y = 0, normal -y
	f.push_back(Face3(o, y, z)); // x = 0, normal -x
	f.push_back(Face3(x, z, y)); // x + y + z = 1, normal +(1,1,1)
	return f;
}

struct NodeRow {
	uint16_t plane, under, over;
};

void expect_nodes(const std::vector<NodeRow> &p_expected, const Vector<BSP_Tree::Node> &p_nodes) {
	ASSERT_EQ((int)p_expected.size(), p_nodes.size());
	for (int i = 0; i < p_nodes.size(); i++) {
		SCOPED_TRACE(::testing::Message() << "node " << i);
		EXPECT_EQ(p_expected[i].plane, p_nodes[i].plane);
		EXPECT_EQ(p_expected[i].under, p_nodes[i].under);
		EXPECT_EQ(p_expected[i].over, p_nodes[i].over);
	}
}

void expect_plane(const Plane &p_expected, const Plane &p_actual) {
	EXPECT_EQ(p_expected.normal.x, p_actual.normal.x);
	EXPECT_EQ(p_expected.normal.y, p_actual.normal.y);
	EXPECT_EQ(p_expected.normal.z, p_actual.normal.z);
	EXPECT_EQ(p_expected.d, p_actual.d);
}

void expect_empty(const BSP_Tree &p_tree) {
	EXPECT_TRUE(p_tree.is_empty());
	EXPECT_EQ(0, p_tree.get_planes().size());
	Vector3 origin;
	EXPECT_FALSE(p_tree.point_is_inside(origin));
	EXPECT_EQ(0, p_tree.get_points_inside(&origin, 1));
}

struct PointRow {
	Vector3 point;
	bool inside;
};

void expect_points(const BSP_Tree &p_tree, const std::vector<PointRow> &p_rows) {
	std::vector<Vector3> points;
	int inside = 0;
	for (const PointRow &r : p_rows) {
		SCOPED_TRACE(::testing::Message() << "point " << r.point.x << ", " << r.point.y << ", " << r.point.z);
		EXPECT_EQ(r.inside, p_tree.point_is_inside(r.point));
		points.push_back(r.point);
		inside += r.inside;
	}
	EXPECT_EQ(inside, p_tree.get_points_inside(points.data(), (int)points.size()));
}

} // namespace

TEST(BSP_Tree, CubeFromFacesHasSixSharedPlanesInAChain) {
	OutputCapture cap;
	BSP_Tree tree(cube_faces(), 0.25);
	EXPECT_TRUE(cap.errors().empty());

	// Every candidate of an n-face list scores (n-1)/n (all others under). For
	// n = 12 the float-held cost 11/12 rounds above the double score, so each
	// later candidate takes over and the last face (-z) divides; for n = 10, 8,
	// 6, 4, 2 it rounds down or is exact and the first face of the list keeps
	// it (+x, -x, +y, -y, +z). Planes and nodes are stored deepest first.
	expect_nodes({ { 0, UL, OL }, { 1, 0, OL }, { 2, 1, OL }, { 3, 2, OL }, { 4, 3, OL }, { 5, 4, OL } }, tree.get_nodes());
	Vector<Plane> planes = tree.get_planes();
	ASSERT_EQ(6, planes.size());
	const Plane expected[6] = {
		Plane(Vector3(0, 0, 1), 1), Plane(Vector3(0, -1, 0), 1), Plane(Vector3(0, 1, 0), 1),
		Plane(Vector3(-1, 0, 0), 1), Plane(Vector3(1, 0, 0), 1), Plane(Vector3(0, 0, -1), 1)
	};
	for (int i = 0; i < 6; i++) {
		SCOPED_TRACE(::testing::Message() << "plane " << i);
		expect_plane(expected[i], planes[i]);
	}
	EXPECT_TRUE(tree.get_aabb() == AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));

	expect_points(tree, {
								{ Vector3(0, 0, 0), true },
								{ Vector3(0.999f, -0.999f, 0.5f), true },
								{ Vector3(1, 1, 1), true }, // on the planes: under, box inclusive
								{ Vector3(-1, -1, -1), true },
								{ Vector3(1.001f, 0, 0), false },
								{ Vector3(0, -1.001f, 0), false },
								{ Vector3(0, 0, 1.001f), false },
								{ Vector3(-1.001f, 0.5f, 0.5f), false },
						});
}

TEST(BSP_Tree, TetrahedronPlanesCutInsideItsBox) {
	BSP_Tree tree(tetra_faces());
	EXPECT_EQ(4, tree.get_nodes().size());
	// All these points pass the box test; only the slanted plane decides.
	expect_points(tree, {
								{ Vector3(0.2f, 0.2f, 0.2f), true },
								{ Vector3(0.5f, 0.25f, 0.25f), true }, // on the slanted plane
								{ Vector3(0.6f, 0.6f, 0.6f), false },
								{ Vector3(0.9f, 0.9f, 0), false },
								{ Vector3(1, 1, 1), false },
						});
}

TEST(BSP_Tree, DegenerateAndFlatFaceLists) {
	{
		// A degenerate triangle (two equal corners) is skipped entirely.
		DVector<Face3> faces = cube_faces();
		faces.push_back(Face3(Vector3(5, 5, 5), Vector3(5, 5, 5), Vector3(6, 7, 8)));
		OutputCapture cap;
		BSP_Tree tree(faces);
		EXPECT_TRUE(cap.errors().empty());
		EXPECT_EQ(6, tree.get_nodes().size());
		EXPECT_TRUE(tree.get_aabb() == AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	}
	{
		// Two triangles in the plane z = 3: the box is flat.
		DVector<Face3> faces;
		add_quad(faces, Vector3(0, 0, 3), Vector3(1, 0, 3), Vector3(1, 1, 3), Vector3(0, 1, 3));
		OutputCapture cap;
		BSP_Tree tree(faces, 2);
		EXPECT_EQ(std::vector<std::string>{ "Condition ' aabb.has_no_area() ' is true." }, cap.errors());
		expect_empty(tree);
		EXPECT_TRUE(tree.get_aabb() == AABB(Vector3(0, 0, 3), Vector3(1, 1, 0)));
		EXPECT_EQ(0.0f, (float)(((Dictionary)(Variant)tree)["error_radius"]));
	}
}

TEST(BSP_Tree, FromAabbSixPlanes) {
	BSP_Tree tree;
	expect_empty(tree);
	tree.from_aabb(AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
	expect_nodes({ { 0, UL, OL }, { 1, 0, OL }, { 2, 1, OL }, { 3, 2, OL }, { 4, 3, OL }, { 5, 4, OL } }, tree.get_nodes());
	Vector<Plane> planes = tree.get_planes();
	ASSERT_EQ(6, planes.size());
	expect_plane(Plane(Vector3(1, 0, 0), 1), planes[0]);
	expect_plane(Plane(Vector3(-1, 0, 0), 0), planes[1]);
	expect_plane(Plane(Vector3(0, 0, -1), 0), planes[5]);
	expect_points(tree, {
								{ Vector3(0.5f, 0.5f, 0.5f), true },
								{ Vector3(1, 1, 1), true },
								{ Vector3(0, 0, 0), true },
								{ Vector3(1.001f, 0.5f, 0.5f), false },
								{ Vector3(0.5f, -0.001f, 0.5f), false },
						});
}

TEST(BSP_Tree, DictionaryRoundTrip) {
	BSP_Tree tree(cube_faces(), 0.25);
	Variant v = tree;
	ASSERT_EQ(Variant::DICTIONARY, v.get_type());
	Dictionary d = v;
	EXPECT_EQ(0.25f, (float)d["error_radius"]);
	EXPECT_EQ(Variant::REAL_ARRAY, d["planes"].get_type());
	EXPECT_EQ(Variant::INT_ARRAY, d["nodes"].get_type());
	DVector<int> ints = d["nodes"];
	ASSERT_EQ(18, ints.size());
	// over, under, plane of node 1.
	EXPECT_EQ(OL, ints[3]);
	EXPECT_EQ(0, ints[4]);
	EXPECT_EQ(1, ints[5]);
	DVector<real_t> reals = d["planes"];
	ASSERT_EQ(24, reals.size());
	EXPECT_EQ(1.0f, reals[2]); // plane 0: +z, d 1
	EXPECT_EQ(1.0f, reals[3]);

	OutputCapture cap;
	BSP_Tree back(v);
	EXPECT_TRUE(cap.errors().empty());
	expect_nodes({ { 0, UL, OL }, { 1, 0, OL }, { 2, 1, OL }, { 3, 2, OL }, { 4, 3, OL }, { 5, 4, OL } }, back.get_nodes());
	ASSERT_EQ(6, back.get_planes().size());
	for (int i = 0; i < 6; i++) {
		SCOPED_TRACE(::testing::Message() << "plane " << i);
		expect_plane(tree.get_planes()[i], back.get_planes()[i]);
	}
	EXPECT_TRUE(back.get_aabb() == tree.get_aabb());
	EXPECT_EQ(0.25f, (float)((Dictionary)(Variant)back)["error_radius"]);

	// Planes may also come as an Array of Plane values.
	Array plane_list;
	for (int i = 0; i < 6; i++)
		plane_list.push_back(tree.get_planes()[i]);
	d["planes"] = plane_list;
	BSP_Tree from_array(d);
	EXPECT_TRUE(cap.errors().empty());
	EXPECT_EQ(6, from_array.get_planes().size());
	EXPECT_TRUE(from_array.point_is_inside(Vector3(0, 0, 0)));
	EXPECT_FALSE(from_array.point_is_inside(Vector3(0, 0, 1.001f)));
}

TEST(BSP_Tree, MalformedDictionariesGiveTheEmptyTree) {
	Dictionary good = (Variant)BSP_Tree(cube_faces());

	auto without = [&](const char *p_key) {
		Dictionary d = good; // unshared: the first write copies
		d.erase(p_key);
		return d;
	};
	auto with = [&](const char *p_key, const Variant &p_value) {
		Dictionary d = good; // unshared: the first write copies
		d[p_key] = p_value;
		return d;
	};
	auto int_array = [](std::vector<int> p_values) {
		DVector<int> a;
		for (int x : p_values)
			a.push_back(x);
		return a;
	};
	DVector<real_t> five_reals;
	for (int i = 0; i < 5; i++)
		five_reals.push_back(1);

	const std::string BAD_LINKS = "Condition ' !_is_well_formed(read_nodes, src_planes.size()) ' is true.";
	struct Row {
		const char *name;
		Dictionary dict;
		std::string message;
	} rows[] = {
		{ "no nodes", without("nodes"), "Condition ' !d.has(\"nodes\") ' is true." },
		{ "no planes", without("planes"), "Condition ' !d.has(\"planes\") ' is true." },
		{ "no aabb", without("aabb"), "Condition ' !d.has(\"aabb\") ' is true." },
		{ "no error_radius", without("error_radius"), "Condition ' !d.has(\"error_radius\") ' is true." },
		{ "7 node ints", with("nodes", int_array({ 0, 0, 0, 0, 0, 0, 0 })), "Condition ' src_nodes.size()%3 ' is true." },
		{ "5 plane reals", with("planes", five_reals), "Condition ' plane_count%4 ' is true." },
		// over, under, plane: a child that is not below its node would loop.
		{ "self link", with("nodes", int_array({ OL, 0, 0 })), BAD_LINKS },
		{ "forward link", with("nodes", int_array({ OL, UL, 0, 2, UL, 0 })), BAD_LINKS },
		{ "plane index past the list", with("nodes", int_array({ OL, UL, 6 })), BAD_LINKS },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		BSP_Tree tree(r.dict);
		EXPECT_EQ(std::vector<std::string>{ r.message }, cap.errors());
		expect_empty(tree);
	}

	// Not a dictionary at all: every key is missing.
	OutputCapture cap;
	BSP_Tree tree(Variant(5));
	EXPECT_EQ(std::vector<std::string>{ "Condition ' !d.has(\"nodes\") ' is true." }, cap.errors());
	expect_empty(tree);
}

TEST(BSP_Tree, PartsWithBadLinksAreRefused) {
	Vector<Plane> planes;
	planes.push_back(Plane(Vector3(1, 0, 0), 1));
	Vector<BSP_Tree::Node> nodes;
	BSP_Tree::Node n = { 0, UL, OL };
	nodes.push_back(n);
	AABB box(Vector3(-1, -1, -1), Vector3(2, 2, 2));
	{
		OutputCapture cap;
		BSP_Tree tree(nodes, planes, box, 0.5f);
		EXPECT_TRUE(cap.errors().empty());
		EXPECT_TRUE(tree.point_is_inside(Vector3(1, 0, 0)));
		EXPECT_FALSE(tree.point_is_inside(Vector3(1.001f, 0, 0)));
		BSP_Tree copy = tree;
		EXPECT_EQ(1, copy.get_nodes().size());
		EXPECT_EQ(0.5f, (float)((Dictionary)(Variant)copy)["error_radius"]);
	}
	n.under = 1; // node 1 points at itself
	nodes.push_back(n);
	OutputCapture cap;
	BSP_Tree tree(nodes, planes, box);
	EXPECT_EQ(std::vector<std::string>{ "Condition ' !_is_well_formed(p_nodes, p_planes.size()) ' is true." }, cap.errors());
	expect_empty(tree);
}

// p_count triangles in vertical planes through the z axis, evenly turned over
// half a circle: each has one corner over and one under every other's plane,
// so all cut one another and the tree is full to depth p_count
// (2^p_count - 1 nodes, every candidate scoring 0).
static DVector<Face3> fan_faces(int p_count) {
	DVector<Face3> f;
	for (int i = 0; i < p_count; i++) {
		real_t a = Math_PI * i / p_count;
		Vector3 rim(Math::cos(a), Math::sin(a), 0);
		f.push_back(Face3(rim, -rim, Vector3(0, 0, 1)));
	}
	return f;
}

TEST(BSP_Tree, NodeIndicesNeverReachTheLeafCodes) {
	const std::string FULL = "Condition ' p_nodes.size() == BSP_Tree::MAX_NODES ' is true. returned: -1";
	struct Row {
		int faces;
		int nodes;
		std::vector<std::string> messages;
	} rows[] = {
		{ 15, 32767, {} },
		// The 65535th node would be the root at index 65534, the outside-leaf
		// code: the build fails as a whole instead.
		{ 16, 0, { FULL, "Condition ' top < 0 ' is true." } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(::testing::Message() << r.faces << " faces");
		OutputCapture cap;
		BSP_Tree tree(fan_faces(r.faces));
		EXPECT_EQ(r.messages, cap.errors());
		EXPECT_EQ(r.nodes, tree.get_nodes().size());
		EXPECT_EQ(r.nodes ? r.faces : 0, tree.get_planes().size());
	}

	// The full tree of 15 faces: the over sub-tree is built first, so the root
	// (last node) leads over to 16382 and under to 32765.
	BSP_Tree tree(fan_faces(15));
	Vector<BSP_Tree::Node> nodes = tree.get_nodes();
	ASSERT_EQ(32767, nodes.size());
	EXPECT_EQ(16382, nodes[32766].over);
	EXPECT_EQ(32765, nodes[32766].under);
	// Node 0 divides a one-face list: both sides are leaves.
	EXPECT_EQ(OL, nodes[0].over);
	EXPECT_EQ(UL, nodes[0].under);
}
