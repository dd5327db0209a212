/*************************************************************************/
/*  test_collision_solver_sat.cpp                                        */
/*************************************************************************/
// The separating-axis pairs with hand-worked contacts, the contact
// generators, the margin instances and the dispatcher's refusals.

#include "servers/physics/collision_solver_sat.h"
#include "servers/sat_lanes.h"

#include "shape_sw_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace shape3d_test;
using varlo_test::OutputCapture;

namespace {

bool less_vec(const Vector3 &a, const Vector3 &b) {
	if (a.x != b.x) {
		return a.x < b.x;
	}
	if (a.y != b.y) {
		return a.y < b.y;
	}
	return a.z < b.z;
}

std::vector<ContactPair> sorted(std::vector<ContactPair> p_pairs) {
	std::sort(p_pairs.begin(), p_pairs.end(), [](const ContactPair &a, const ContactPair &b) {
		if (a.first != b.first) {
			return less_vec(a.first, b.first);
		}
		return less_vec(a.second, b.second);
	});
	return p_pairs;
}

std::vector<ContactPair> swapped(const std::vector<ContactPair> &p_pairs) {
	std::vector<ContactPair> out;
	for (const ContactPair &p : p_pairs) {
		out.emplace_back(p.second, p.first);
	}
	return out;
}

// A capsule lying along world x: local z is world +x.
const Matrix3 ALONG_X(0, 0, 1, 0, 1, 0, -1, 0, 0);

// A triangle in the plane y = 0 facing up, holding [-1, 1] x [-1, 1].
std::unique_ptr<FaceShapeSW> floor_face() {
	std::unique_ptr<FaceShapeSW> f(new FaceShapeSW);
	f->vertex[0] = Vector3(-8, 0, 8);
	f->vertex[1] = Vector3(0, 0, -8);
	f->vertex[2] = Vector3(8, 0, 8);
	f->normal = Plane(f->vertex[0], f->vertex[1], f->vertex[2]).normal;
	return f;
}

std::vector<ContactPair> square_on(real_t p_y_a, real_t p_y_b, real_t p_h) {
	std::vector<ContactPair> out;
	for (real_t x : { -p_h, p_h }) {
		for (real_t z : { -p_h, p_h }) {
			out.emplace_back(Vector3(x, p_y_a, z), Vector3(x, p_y_b, z));
		}
	}
	return sorted(out);
}

} // namespace

TEST(CollisionSolverSAT, PairsReportHandWorkedContacts) {
	auto ball = sphere(1);
	auto small_ball = sphere(0.5);
	auto unit_box = box(Vector3(1, 1, 1));
	auto small_box = box(Vector3(0.5, 0.5, 0.5));
	auto slab_box = box(Vector3(2, 1, 2));
	auto small_cube = convex(cube_points(Vector3(0.5, 0.5, 0.5)));
	auto unit_cube = convex(cube_points(Vector3(1, 1, 1)));
	auto slab_cube = convex(cube_points(Vector3(2, 1, 2)));
	auto pill = capsule(0.5, 2);
	auto face = floor_face();

	struct Row {
		const char *name;
		const ShapeSW *a;
		Transform xa;
		const ShapeSW *b;
		Transform xb;
		std::vector<ContactPair> expected; // sorted
	};
	const std::vector<ContactPair> sunk_cube = square_on(0.75, 1, 0.5);
	const Row rows[] = {
		// Overlap 0.5 along x: each sphere's point nearest the other.
		{ "sphere-sphere", ball.get(), Transform(), ball.get(), at(1.5, 0, 0), { { Vector3(1, 0, 0), Vector3(0.5, 0, 0) } } },
		// Same centre: the fallback axis (0, 1, 0), reversed.
		{ "sphere-sphere same centre", ball.get(), Transform(), ball.get(), Transform(), { { Vector3(0, 1, 0), Vector3(0, -1, 0) } } },
		{ "sphere-box face", small_ball.get(), at(1.25, 0, 0), unit_box.get(), Transform(), { { Vector3(0.75, 0, 0), Vector3(1, 0, 0) } } },
		{ "sphere-capsule side", small_ball.get(), at(0.75, 0, 0.5), pill.get(), Transform(), { { Vector3(0.25, 0, 0.5), Vector3(0.5, 0, 0.5) } } },
		{ "sphere-convex face", small_ball.get(), at(1.25, 0, 0), unit_cube.get(), Transform(), { { Vector3(0.75, 0, 0), Vector3(1, 0, 0) } } },
		{ "sphere-face", ball.get(), at(0, 0.5, 0), face.get(), Transform(), { { Vector3(0, -0.5, 0), Vector3(0, 0, 0) } } },
		// A small box sunk 0.25, face down, into a larger one: its four
		// bottom corners over their feet on the top face.
		{ "box-box", small_box.get(), at(0, 1.25, 0), slab_box.get(), Transform(), sunk_cube },
		{ "box-convex", small_box.get(), at(0, 1.25, 0), slab_cube.get(), Transform(), sunk_cube },
		{ "convex-convex", small_cube.get(), at(0, 1.25, 0), slab_cube.get(), Transform(), sunk_cube },
		{ "box-face", unit_box.get(), at(0, 0.75, 0), face.get(), Transform(), square_on(-0.25, 0, 1) },
		{ "convex-face", unit_cube.get(), at(0, 0.75, 0), face.get(), Transform(), square_on(-0.25, 0, 1) },
		// A capsule lying 0.25 deep on a box: its core's two ends.
		{ "box-capsule", unit_box.get(), Transform(), pill.get(), Transform(ALONG_X, Vector3(0, 1.25, 0)), { { Vector3(-1, 1, 0), Vector3(-1, 0.75, 0) }, { Vector3(1, 1, 0), Vector3(1, 0.75, 0) } } },
		{ "capsule-convex", pill.get(), Transform(ALONG_X, Vector3(0, 1.25, 0)), unit_cube.get(), Transform(), { { Vector3(-1, 0.75, 0), Vector3(-1, 1, 0) }, { Vector3(1, 0.75, 0), Vector3(1, 1, 0) } } },
		{ "capsule-face", pill.get(), Transform(ALONG_X, Vector3(0, 0.25, 0)), face.get(), Transform(), { { Vector3(-1, -0.25, 0), Vector3(-1, 0, 0) }, { Vector3(1, -0.25, 0), Vector3(1, 0, 0) } } },
		// Parallel capsules overlapping 0.25 side by side: the two ends of
		// the stretch their cores share.
		{ "capsule-capsule", pill.get(), Transform(), pill.get(), at(0.75, 0, 1), { { Vector3(0.5, 0, 0), Vector3(0.25, 0, 0) }, { Vector3(0.5, 0, 1), Vector3(0.25, 0, 1) } } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Contacts c;
		ASSERT_TRUE(sat_calculate_penetration(row.a, row.xa, row.b, row.xb, Contacts::record, &c));
		EXPECT_EQ(sorted(c.pairs), row.expected);

		// Passed the other way round, the points come back the other way.
		Contacts back;
		ASSERT_TRUE(sat_calculate_penetration(row.b, row.xb, row.a, row.xa, Contacts::record, &back));
		if (row.a->get_type() != row.b->get_type()) {
			EXPECT_EQ(sorted(back.pairs), sorted(swapped(row.expected)));
		}
	}
}

TEST(CollisionSolverSAT, FaceDownBoxCornersComeInTheFacesOrder) {
	auto small_box = box(Vector3(0.5, 0.5, 0.5));
	auto slab_box = box(Vector3(2, 1, 2));
	Contacts c;
	ASSERT_TRUE(sat_calculate_penetration(small_box.get(), at(0, 1.25, 0), slab_box.get(), Transform(), Contacts::record, &c));
	const std::vector<ContactPair> expected = {
		{ Vector3(0.5, 0.75, 0.5), Vector3(0.5, 1, 0.5) },
		{ Vector3(0.5, 0.75, -0.5), Vector3(0.5, 1, -0.5) },
		{ Vector3(-0.5, 0.75, -0.5), Vector3(-0.5, 1, -0.5) },
		{ Vector3(-0.5, 0.75, 0.5), Vector3(-0.5, 1, 0.5) },
	};
	EXPECT_EQ(c.pairs, expected);
}

TEST(CollisionSolverSAT, SeparatedPairsReportNothing) {
	auto ball = sphere(0.5);
	auto big_ball = sphere(1);
	auto unit_box = box(Vector3(1, 1, 1));
	auto pill = capsule(0.5, 4);
	auto face = floor_face();
	auto unit_cube = convex(cube_points(Vector3(1, 1, 1)));
	const Transform edge_up = turned(Vector3(0, 0, 1), Math_PI * 0.25, Vector3());
	const Transform edge_down = turned(Vector3(1, 0, 0), Math_PI * 0.25, Vector3(0, 2 * 1.41421356 + 0.05, 0));
	struct Row {
		const char *name;
		const ShapeSW *a;
		Transform xa;
		const ShapeSW *b;
		Transform xb;
	};
	const Row rows[] = {
		{ "sphere beyond a box face", ball.get(), at(3, 0, 0), unit_box.get(), Transform() },
		// No face normal separates (each overlap 0.1); the corner axis does.
		{ "sphere off a box corner", ball.get(), at(1.4, 1.4, 1.4), unit_box.get(), Transform() },
		{ "sphere beside a capsule", ball.get(), at(2, 0, 0), pill.get(), Transform() },
		{ "sphere beyond a capsule end", ball.get(), at(0, 0, 4), pill.get(), Transform() },
		{ "sphere beyond a triangle's edge", big_ball.get(), at(0, 0, 9.5), face.get(), Transform() },
		{ "box above a triangle", unit_box.get(), at(0, 1.5, 0), face.get(), Transform() },
		{ "boxes apart along x", unit_box.get(), Transform(), unit_box.get(), at(2.5, 0, 0) },
		// Turned 45 degrees about z and about x: a top edge along z under a
		// bottom edge along x, 0.05 apart. Every face axis overlaps; only
		// the two edges' cross product separates.
		{ "boxes apart across crossed edges", unit_box.get(), edge_up, unit_box.get(), edge_down },
		{ "hulls apart across crossed edges", unit_cube.get(), edge_up, unit_cube.get(), edge_down },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Contacts c;
		Vector3 axis(0.6, 0, 0.8);
		EXPECT_FALSE(sat_calculate_penetration(row.a, row.xa, row.b, row.xb, Contacts::record, &c, false, &axis));
		EXPECT_TRUE(c.pairs.empty());
		EXPECT_EQ(axis, Vector3(0.6, 0, 0.8)); // a previous axis stays as it was
	}
}

TEST(CollisionSolverSAT, PreviousAxisIsTestedFirstAndKept) {
	auto ball = sphere(1);
	// A previous axis that separates ends the call, even though the spheres
	// overlap: it is only a hint, trusted as such.
	Vector3 axis(0, 1, 0);
	Transform side = at(0, 1.5, 0);
	EXPECT_FALSE(sat_calculate_penetration(ball.get(), Transform(), ball.get(), at(0, 2.5, 0), nullptr, nullptr, false, &axis));
	EXPECT_EQ(axis, Vector3(0, 1, 0));

	// Touching: the best axis is stored, also with no callback.
	axis = Vector3();
	EXPECT_TRUE(sat_calculate_penetration(ball.get(), Transform(), ball.get(), side, nullptr, nullptr, false, &axis));
	EXPECT_EQ(axis, Vector3(0, -1, 0));

	// Equal overlap on the previous axis and the centre axis: the previous
	// one (here reversed) stays the normal.
	axis = Vector3(0, 1, 0);
	Contacts c;
	EXPECT_TRUE(sat_calculate_penetration(ball.get(), Transform(), ball.get(), side, Contacts::record, &c, false, &axis));
	EXPECT_EQ(axis, Vector3(0, -1, 0));
	ASSERT_EQ(c.pairs.size(), 1u);
	EXPECT_EQ(c.pairs[0], ContactPair(Vector3(0, 1, 0), Vector3(0, 0.5, 0)));

	// Exactly touching counts, with a contact of zero length.
	Contacts touch;
	EXPECT_TRUE(sat_calculate_penetration(ball.get(), Transform(), ball.get(), at(0, 2, 0), Contacts::record, &touch));
	ASSERT_EQ(touch.pairs.size(), 1u);
	EXPECT_EQ(touch.pairs[0].first, touch.pairs[0].second);

	// p_swap and an exchange by kind cancel.
	auto unit_box = box(Vector3(1, 1, 1));
	Contacts both;
	EXPECT_TRUE(sat_calculate_penetration(unit_box.get(), Transform(), ball.get(), at(1.5, 0, 0), Contacts::record, &both, true));
	ASSERT_EQ(both.pairs.size(), 1u);
	EXPECT_EQ(both.pairs[0], ContactPair(Vector3(0.5, 0, 0), Vector3(1, 0, 0)));
}

TEST(CollisionSolverSAT, MarginsGrowEachShape) {
	auto ball = sphere(1);
	Contacts c;
	EXPECT_FALSE(sat_calculate_penetration(ball.get(), Transform(), ball.get(), at(2.5, 0, 0), Contacts::record, &c));
	ASSERT_TRUE(sat_calculate_penetration(ball.get(), Transform(), ball.get(), at(2.5, 0, 0), Contacts::record, &c, false, nullptr, 0.5, 0.25));
	ASSERT_EQ(c.pairs.size(), 1u);
	EXPECT_EQ(c.pairs[0], ContactPair(Vector3(1.5, 0, 0), Vector3(1.25, 0, 0)));
	// One margin alone takes the margin instance too.
	EXPECT_TRUE(sat_calculate_penetration(ball.get(), Transform(), ball.get(), at(2.5, 0, 0), nullptr, nullptr, false, nullptr, 0, 0.5));
}

// A margin of either zero is none, a NaN one is a margin: the NaN grows the
// ranges to nothing that overlaps, so no contact, whichever road the
// dispatcher takes for the pair (the boxes' and the ball-box's own, the
// table's for the rest).
TEST(CollisionSolverSAT, NegativeZeroMarginsAreNoneAndNotANumberIsOne) {
	auto ball = sphere(1);
	auto unit_box = box(Vector3(1, 1, 1));
	auto pill = capsule(0.5, 2);
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const ShapeSW *pairs[][2] = { { ball.get(), ball.get() }, { unit_box.get(), unit_box.get() }, { ball.get(), unit_box.get() }, { pill.get(), pill.get() } };
	struct Row {
		float margin_a, margin_b;
		bool same_as_none;
	} rows[] = { { -0.0f, -0.0f, true }, { -0.0f, 0.0f, true }, { nan, 0.0f, false }, { 0.0f, nan, false }, { -0.0f, -nan, false } };
	for (const auto &pair : pairs) {
		Contacts none;
		ASSERT_TRUE(solve(pair[0], Transform(), pair[1], at(0.5, 0.25, 0), &none));
		for (const Row &row : rows) {
			SCOPED_TRACE(testing::Message() << pair[0]->get_type() << "-" << pair[1]->get_type() << " margins " << row.margin_a << " " << row.margin_b);
			for (bool direct : { false, true }) {
				Contacts c;
				const bool touch = direct ? sat_calculate_penetration(pair[0], Transform(), pair[1], at(0.5, 0.25, 0), Contacts::record, &c, false, nullptr, row.margin_a, row.margin_b) : solve(pair[0], Transform(), pair[1], at(0.5, 0.25, 0), &c, nullptr, row.margin_a, row.margin_b);
				EXPECT_EQ(touch, row.same_as_none);
				EXPECT_EQ(c.pairs, row.same_as_none ? none.pairs : std::vector<ContactPair>());
			}
		}
	}
}

TEST(CollisionSolverSAT, MarginInstancesRoundCornersApart) {
	// Diagonally off each other's corner by 0.2 along each axis: the face
	// axes overlap once grown by the margins, the corner axis does not.
	auto unit_box = box(Vector3(1, 1, 1));
	auto unit_cube = convex(cube_points(Vector3(1, 1, 1)));
	FaceShapeSW corner_face;
	corner_face.vertex[0] = Vector3(-1, -1, -1);
	corner_face.vertex[1] = Vector3(-1, 1, -2);
	corner_face.vertex[2] = Vector3(1, -1, -2);
	corner_face.normal = Plane(corner_face.vertex[0], corner_face.vertex[1], corner_face.vertex[2]).normal;
	struct Row {
		const char *name;
		const ShapeSW *a;
		const ShapeSW *b;
	};
	const Row rows[] = {
		{ "box-box", unit_box.get(), unit_box.get() },
		{ "box-convex", unit_box.get(), unit_cube.get() },
		{ "convex-convex", unit_cube.get(), unit_cube.get() },
		{ "box-face", unit_box.get(), &corner_face },
		{ "convex-face", unit_cube.get(), &corner_face },
	};
	const Transform apart = at(2.2, 2.2, 2.2);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_FALSE(sat_calculate_penetration(row.a, Transform(), row.b, apart, nullptr, nullptr, false, nullptr, 0.15, 0.15));
		EXPECT_TRUE(sat_calculate_penetration(row.a, Transform(), row.b, apart, nullptr, nullptr, false, nullptr, 0.2, 0.2));
	}
}

TEST(CollisionSolverSAT, BoxCornerBesideACapsuleSideIsApart) {
	// A capsule whose core passes 0.52 from a box corner across the
	// corner's diagonal, with radius 0.5: 0.02 apart. The pair stands away
	// from the world origin, where only axes from the capsule's own core
	// line see the gap.
	auto unit_box = box(Vector3(1, 1, 1));
	auto pill = capsule(0.5, 4);
	const Vector3 diag = Vector3(1, 1, 1).normalized();
	const Vector3 along = Vector3(1, -1, 0).normalized();
	const Matrix3 basis(diag.cross(along).x, diag.x, along.x, diag.cross(along).y, diag.y, along.y, diag.cross(along).z, diag.z, along.z);
	for (const Vector3 &offset : { Vector3(0, 0, 5), Vector3(-7, 3, 2) }) {
		SCOPED_TRACE(offset.z);
		const Vector3 corner = offset + Vector3(1, 1, 1);
		Transform box_xform = at(offset.x, offset.y, offset.z);
		EXPECT_FALSE(sat_calculate_penetration(unit_box.get(), box_xform, pill.get(), Transform(basis, corner + diag * 0.52), nullptr, nullptr));
		EXPECT_TRUE(sat_calculate_penetration(unit_box.get(), box_xform, pill.get(), Transform(basis, corner + diag * 0.48), nullptr, nullptr));
	}
}

TEST(CollisionSolverSAT, GeneratorsPairFeatures) {
	struct Row {
		const char *name;
		std::vector<Vector3> a, b;
		Vector3 normal;
		std::vector<ContactPair> expected;
	};
	const Row rows[] = {
		{ "point-edge, uncapped line", { Vector3(5, 1, 0) }, { Vector3(0, 0, 0), Vector3(2, 0, 0) }, Vector3(0, 1, 0), { { Vector3(5, 1, 0), Vector3(5, 0, 0) } } },
		{ "point-edge of one point", { Vector3(5, 1, 0) }, { Vector3(1, 0, 0), Vector3(1, 0, 0) }, Vector3(0, 1, 0), { { Vector3(5, 1, 0), Vector3(1, 0, 0) } } },
		{ "point-face", { Vector3(1, -1, 1) }, { Vector3(0, 0, 0), Vector3(0, 0, 4), Vector3(4, 0, 0) }, Vector3(0, -1, 0), { { Vector3(1, -1, 1), Vector3(1, 0, 1) } } },
		// Crossing edges: one pair at the closest points, clamped on A.
		{ "edge-edge crossing", { Vector3(-1, 1, 0), Vector3(5, 1, 0) }, { Vector3(0, 0, -1), Vector3(0, 0, 1) }, Vector3(0, 1, 0), { { Vector3(0, 1, 0), Vector3(0, 0, 0) } } },
		{ "edge-edge clamped", { Vector3(1, 1, 0), Vector3(5, 1, 0) }, { Vector3(0, 0, -1), Vector3(0, 0, 1) }, Vector3(0, 1, 0), { { Vector3(1, 1, 0), Vector3(0, 0, 0) } } },
		{ "edge-edge parallel", { Vector3(0, 1, 0), Vector3(4, 1, 0) }, { Vector3(2, 0, 0), Vector3(6, 0, 0) }, Vector3(0, 1, 0), { { Vector3(2, 1, 0), Vector3(2, 0, 0) }, { Vector3(4, 1, 0), Vector3(4, 0, 0) } } },
		// An edge sunk across a face (the normal from B toward A says A came
		// from above): cut once at each side, never twice.
		{ "edge-face", { Vector3(-3, -1, 0), Vector3(3, -1, 0) }, { Vector3(-1, 0, -1), Vector3(-1, 0, 1), Vector3(1, 0, 1), Vector3(1, 0, -1) }, Vector3(0, 1, 0), { { Vector3(-1, -1, 0), Vector3(-1, 0, 0) }, { Vector3(1, -1, 0), Vector3(1, 0, 0) } } },
		// A face's corner exactly on B's plane is not below it.
		{ "face-face, one corner level", { Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(1, -1, 0) }, { Vector3(-2, 0, -2), Vector3(-2, 0, 2), Vector3(2, 0, 2), Vector3(2, 0, -2) }, Vector3(0, 1, 0), { { Vector3(0, -1, 0), Vector3(0, 0, 0) }, { Vector3(1, -1, 0), Vector3(1, 0, 0) } } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Contacts c;
		_CollectorCallback cb = contacts_collector(&c, row.normal);
		_generate_contacts_from_supports(row.a.data(), int(row.a.size()), row.b.data(), int(row.b.size()), &cb);
		EXPECT_EQ(sorted(c.pairs), sorted(row.expected));

		// The larger set first: exchanged, and the points still come back
		// in the caller's order.
		Contacts back;
		cb.userdata = &back;
		cb.swap = false;
		cb.normal = -row.normal;
		_generate_contacts_from_supports(row.b.data(), int(row.b.size()), row.a.data(), int(row.a.size()), &cb);
		if (row.a.size() != row.b.size()) {
			EXPECT_EQ(sorted(back.pairs), sorted(swapped(row.expected)));
			EXPECT_TRUE(cb.swap);
		}
	}
}

TEST(CollisionSolverSAT, RefusalsAreReportedAsNoContact) {
	PlaneShapeSW plane;
	plane.set_data(Plane(Vector3(0, 1, 0), 0));
	RayShapeSW ray;
	ray.set_data(1.0);
	auto m = mesh({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) });
	auto ball = sphere(1);
	FaceShapeSW face;
	ConvexPolygonShapeSW empty_hull;
	auto small = sphere(0.5);
	MotionShapeSW motion;
	motion.shape = small.get();
	struct Row {
		const char *name;
		const ShapeSW *a;
		const ShapeSW *b;
		std::vector<std::string> errors;
	};
	const Row rows[] = {
		{ "plane first", &plane, ball.get(), { "Condition ' type_A==PhysicsServer::SHAPE_PLANE ' is true. returned: false" } },
		{ "ray first", &ray, ball.get(), { "Condition ' type_A==PhysicsServer::SHAPE_RAY ' is true. returned: false" } },
		{ "concave first", m.get(), ball.get(), { "Condition ' p_shape_A->is_concave() ' is true. returned: false" } },
		{ "plane second", ball.get(), &plane, { "Condition ' type_B==PhysicsServer::SHAPE_PLANE ' is true. returned: false" } },
		{ "ray second", ball.get(), &ray, { "Condition ' type_B==PhysicsServer::SHAPE_RAY ' is true. returned: false" } },
		{ "concave second", ball.get(), m.get(), { "Condition ' p_shape_B->is_concave() ' is true. returned: false" } },
		{ "two faces", &face, &face, { "Condition ' !collision_func ' is true. returned: false" } },
		// Neither reaches a pair function that would read what is not there.
		{ "a hull without points", ball.get(), &empty_hull, {} },
		{ "a motion shape", ball.get(), &motion, {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Contacts c;
		OutputCapture capture;
		EXPECT_FALSE(sat_calculate_penetration(row.a, Transform(), row.b, Transform(), Contacts::record, &c));
		EXPECT_EQ(capture.errors(), row.errors);
		EXPECT_TRUE(c.pairs.empty());
	}
}

TEST(CollisionSolverSAT, NotANumberNeverTouches) {
	auto ball = sphere(1);
	auto unit_box = box(Vector3(1, 1, 1));
	auto unit_cube = convex(cube_points(Vector3(1, 1, 1)));
	auto pill = capsule(0.5, 2);
	const ShapeSW *shapes[] = { ball.get(), unit_box.get(), pill.get(), unit_cube.get() };
	Transform nan_xform = at(NAN, 0, 0);
	for (const ShapeSW *a : shapes) {
		for (const ShapeSW *b : shapes) {
			Contacts c;
			EXPECT_FALSE(sat_calculate_penetration(a, nan_xform, b, Transform(), Contacts::record, &c));
			EXPECT_TRUE(c.pairs.empty());
		}
	}
}

TEST(CollisionSolverSAT, CapsulePairTakesThePreviousAxisAsGiven) {
	// Parallel capsules 0.25 deep side by side: x is the deepest of the
	// pair's own axes. A previous axis is tested first and as given, so a
	// half-length x halves the overlap on it and stays the axis; a zero one
	// is no axis.
	auto pill = capsule(0.5, 2);
	struct Row {
		const char *name;
		Vector3 previous, axis;
	} rows[] = {
		{ "half-length x", Vector3(0.5, 0, 0), Vector3(-0.5, 0, 0) },
		{ "half-length x turned", Vector3(-0.5, 0, 0), Vector3(-0.5, 0, 0) },
		{ "none", Vector3(), Vector3(-1, 0, 0) },
	};
	const std::vector<ContactPair> expected = { { Vector3(0.5, 0, -1), Vector3(0.25, 0, -1) }, { Vector3(0.5, 0, 1), Vector3(0.25, 0, 1) } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Contacts c;
		Vector3 axis = row.previous;
		EXPECT_TRUE(solve(pill.get(), Transform(), pill.get(), at(0.75, 0, 0), &c, &axis));
		EXPECT_EQ(axis, row.axis);
		EXPECT_EQ(sorted(c.pairs), expected);
	}
}

TEST(CollisionSolverSAT, CapsulePairContactsTakeMarginsAndEitherOrder) {
	// Each row's pair is reported the same passed either way round: a side
	// against a side (two points each), an upright capsule's end on a lying
	// one's side (one point against two) and two ends (one each); margins
	// push each side's points out along the normal.
	auto pill = capsule(0.5, 2);
	struct Row {
		const char *name;
		Transform xa, xb;
		float margin_a, margin_b;
		std::vector<ContactPair> expected; // sorted
	};
	const Row rows[] = {
		{ "sides with margins", Transform(), at(1.25, 0, 1), 0.25, 0.25, { { Vector3(0.75, 0, 0), Vector3(0.5, 0, 0) }, { Vector3(0.75, 0, 1), Vector3(0.5, 0, 1) } } },
		{ "end on a side", Transform(ALONG_X, Vector3()), at(0, 0, 1.75), 0, 0, { { Vector3(0, 0, 0.5), Vector3(0, 0, 0.25) } } },
		{ "end on a side with margins", Transform(ALONG_X, Vector3()), at(0, 0, 2), 0.25, 0, { { Vector3(0, 0, 0.75), Vector3(0, 0, 0.5) } } },
		{ "ends with margins", Transform(), at(0, 0, 3.25), 0, 0.5, { { Vector3(0, 0, 1.5), Vector3(0, 0, 1.25) } } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Contacts c;
		ASSERT_TRUE(sat_calculate_penetration(pill.get(), row.xa, pill.get(), row.xb, Contacts::record, &c, false, nullptr, row.margin_a, row.margin_b));
		EXPECT_EQ(sorted(c.pairs), row.expected);
		Contacts back;
		ASSERT_TRUE(sat_calculate_penetration(pill.get(), row.xb, pill.get(), row.xa, Contacts::record, &back, false, nullptr, row.margin_b, row.margin_a));
		EXPECT_EQ(sorted(back.pairs), sorted(swapped(row.expected)));
	}
}

// A cube's edge across each edge of a round hull, 0.01 deep along the
// bisector n of the edge's two faces, the cube's two faces at its edge
// turned 45 degrees either side of -n. The least overlap of the pair is
// that edge pair's: axis n, the two edges' middles the contact. No two
// edges of the hull are parallel, so no other pair finds n. A hull of 20
// points has 54 edges, whose edge pairs' face test is gathered in one word;
// one of 32 points 90, tested in rows of four: every lane of every row
// decides once. Against one of 34 points, 96 edges, the cube grown to 48
// faces has more faces by rows of four of those edges than the 1024 rows
// kept for all faces at once: each edge of A makes its faces' rows anew.
TEST(CollisionSolverSAT, HullEdgeAcrossEachRoundHullEdgeDecides) {
	const real_t depth = 0.01, h = 0.5, sqrt_half = Math::sqrt(0.5);
	auto cube = convex(cube_points(Vector3(h, h, h)));
	// The cube grown by points of a sphere beyond its faces, none on the
	// near side of the edge's two: those faces and the edge stay as they
	// are, and no direction finds less of it than of the cube.
	std::vector<Vector3> grown_points = cube_points(Vector3(h, h, h));
	Lcg grow = { 11 };
	while ((int)grown_points.size() < 30) {
		const Vector3 v = grow.vec(-1, 1);
		const Vector3 p = v.normalized() * 0.8;
		if (v.length_squared() > 0.01 && p.y > -0.4 && p.z > -0.4 && (Math::abs(p.x) > h || p.y > h || p.z > h)) {
			grown_points.push_back(p);
		}
	}
	auto grown = convex(grown_points);
	ASSERT_EQ(grown->get_mesh().faces.size(), 48);
	ASSERT_EQ(grown->get_edge_faces().size(), grown->get_mesh().edges.size() * 2);
	struct Row {
		const ConvexPolygonShapeSW *a;
		int points, edges;
	} rows[] = { { cube.get(), 20, 54 }, { cube.get(), 32, 90 }, { grown.get(), 34, 96 } };
	Lcg lcg = { 7 };
	for (const Row &row : rows) {
		std::vector<Vector3> pts;
		while ((int)pts.size() < row.points) {
			const Vector3 v = lcg.vec(-1, 1);
			if (v.length_squared() > 0.01) {
				pts.push_back(v.normalized());
			}
		}
		auto hull = convex(pts);
		const Geometry::MeshData &mesh = hull->get_mesh();
		const Vector<int> &edge_faces = hull->get_edge_faces();
		// At most 64 faces and 128 edges keep the pair's face test on.
		ASSERT_EQ(mesh.edges.size(), row.edges);
		ASSERT_LE(mesh.faces.size(), 64);
		ASSERT_EQ(edge_faces.size(), mesh.edges.size() * 2);
		for (int j = 0; j < mesh.edges.size(); j++) {
			SCOPED_TRACE(testing::Message() << row.a->get_mesh().faces.size() << " faces against " << row.points << " points, edge " << j << " (row " << j / 4 << ", lane " << j % 4 << ")");
			const Vector3 va = mesh.vertices[mesh.edges[j].a], vb = mesh.vertices[mesh.edges[j].b];
			const Vector3 c = mesh.faces[edge_faces[j * 2]].plane.normal;
			const Vector3 n = (c + mesh.faces[edge_faces[j * 2 + 1]].plane.normal).normalized();
			const Vector3 d = (vb - va).normalized().cross(n), w = n.cross(d);
			// A's edge along local x at y = z = -h: its faces' normals
			// -y and -z go to -(n + w) / sqrt(2) and -(n - w) / sqrt(2).
			Matrix3 basis;
			basis.set_axis(0, d);
			basis.set_axis(1, (n + w) * sqrt_half);
			basis.set_axis(2, (n - w) * sqrt_half);
			const Vector3 middle_B = (va + vb) * 0.5;
			const Vector3 middle_A = middle_B - n * depth;
			const Transform xa(basis, middle_A + n * (h / sqrt_half));

			Contacts contacts;
			Vector3 axis;
			ASSERT_TRUE(sat_calculate_penetration(row.a, xa, hull.get(), Transform(), Contacts::record, &contacts, false, &axis));
			EXPECT_NEAR(axis.x, n.x, 1e-5);
			EXPECT_NEAR(axis.y, n.y, 1e-5);
			EXPECT_NEAR(axis.z, n.z, 1e-5);
			if (c.dot(n) > 0.9995) {
				continue; // faces within 2 degrees of n: B's support is a face
			}
			ASSERT_EQ(contacts.pairs.size(), 1u);
			EXPECT_NEAR(contacts.pairs[0].first.distance_to(middle_A), 0, 1e-5);
			EXPECT_NEAR(contacts.pairs[0].second.distance_to(middle_B), 0, 1e-5);
		}
	}
}

TEST(CollisionSolverSAT, CapsulePairWithAnInexactHalfHeightTakesItsAxesOneAtATime) {
	// Half the smallest height is no float, so the pair's lanes cannot give
	// the one-axis steps' bits and the pair takes its axes one at a time:
	// balls of radius 0.5, touching or apart as balls are, the previous
	// axis replaced by the contact normal.
	auto ball = capsule(0.5, std::numeric_limits<float>::denorm_min());
	const float r = 0.5f * std::sqrt(0.5f);
	struct Row {
		const char *name;
		Vector3 origin_B;
		Vector3 axis; // from B toward A; zero when apart
		ContactPair contact;
	} rows[] = {
		{ "side by side", Vector3(0.8, 0, 0), Vector3(-1, 0, 0), { Vector3(0.5, 0, 0), Vector3(0.3, 0, 0) } },
		{ "across", Vector3(0.6, 0.6, 0), Vector3(-std::sqrt(0.5f), -std::sqrt(0.5f), 0), { Vector3(r, r, 0), Vector3(0.6f - r, 0.6f - r, 0) } },
		{ "apart", Vector3(1.2, 0, 0), Vector3(), {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Contacts c;
		Vector3 axis(0, 0, 1);
		EXPECT_EQ(solve(ball.get(), Transform(), ball.get(), Transform(Matrix3(), row.origin_B), &c, &axis), row.axis != Vector3());
		if (row.axis == Vector3()) {
			EXPECT_TRUE(c.pairs.empty());
			EXPECT_EQ(axis, Vector3(0, 0, 1));
			continue;
		}
		EXPECT_NEAR(axis.distance_to(row.axis), 0, 1e-6);
		ASSERT_FALSE(c.pairs.empty());
		for (const ContactPair &p : c.pairs) {
			EXPECT_NEAR(p.first.distance_to(row.contact.first), 0, 1e-6);
			EXPECT_NEAR(p.second.distance_to(row.contact.second), 0, 1e-6);
		}
	}
}

namespace {

// One capsule pair of a style chosen by p_index: crossed at random, side
// by side touching to a hair, deep, apart, parallel, turned by eighths of
// a turn and far from the origin; margins on every fifth, a previous axis
// (of any length, or zero) on every third.
struct CapsulePairCase {
	std::unique_ptr<CapsuleShapeSW> a, b;
	Transform xa, xb;
	float margin_a = 0, margin_b = 0;
	Vector3 previous;
};

CapsulePairCase capsule_pair_case(Lcg &r_lcg, int p_index) {
	CapsulePairCase c;
	const float ra = r_lcg.next(0.1, 1), rb = r_lcg.next(0.1, 1);
	c.a = capsule(ra, r_lcg.next(0, 3));
	c.b = capsule(rb, r_lcg.next(0, 3));
	const float reach = ra + rb + 1.5f;
	Matrix3 basis_a(r_lcg.vec(-1, 1).normalized(), r_lcg.next(0, 6.2831853f));
	Matrix3 basis_b(r_lcg.vec(-1, 1).normalized(), r_lcg.next(0, 6.2831853f));
	Vector3 direction = r_lcg.vec(-1, 1).normalized(), base;
	float distance = r_lcg.next(0, 1.25f) * reach;
	switch (p_index % 7) {
		case 1: // side by side, within a hair of touching
			basis_b = basis_a;
			direction = basis_a.get_axis(0);
			distance = ra + rb + r_lcg.next(-2e-5f, 2e-5f);
			break;
		case 2: distance *= 0.1f; break;
		case 3: distance = reach * r_lcg.next(1.1f, 2); break;
		case 4: basis_b = basis_a; break;
		case 5: {
			const float eighth = 6.2831853f / 8;
			basis_a = Matrix3(Vector3(0, 1, 0), eighth * int(r_lcg.next(0, 8)));
			basis_b = Matrix3(Vector3(1, 0, 0), eighth * int(r_lcg.next(0, 8)));
			direction = Vector3(int(r_lcg.next(-1, 2)), int(r_lcg.next(-1, 2)), int(r_lcg.next(-1, 2)));
			distance = reach * int(r_lcg.next(0, 8)) / 8;
		} break;
		case 6: base = r_lcg.vec(-2e3f, 2e3f); break;
		default: break;
	}
	c.xa = Transform(basis_a, base);
	c.xb = Transform(basis_b, base + direction * distance);
	if (p_index % 5 == 1) {
		c.margin_a = r_lcg.next(0, 0.1f);
		c.margin_b = r_lcg.next(0, 0.05f);
	}
	if (p_index % 3 == 2) {
		c.previous = p_index % 4 == 0 ? Vector3() : r_lcg.vec(-1, 1);
	}
	return c;
}

void push_bits(std::vector<uint32_t> &r_bits, const Vector3 &p_v) {
	for (int i = 0; i < 3; i++) {
		uint32_t b;
		memcpy(&b, &p_v[i], sizeof(b));
		r_bits.push_back(b);
	}
}

// Every output bit of the case through both entries (the general one also
// with no contacts asked), either way round.
std::vector<uint32_t> capsule_pair_bits(const CapsulePairCase &p_case, int &r_touching) {
	std::vector<uint32_t> bits;
	for (int order = 0; order < 2; order++) {
		const ShapeSW *a = order ? p_case.b.get() : p_case.a.get(), *b = order ? p_case.a.get() : p_case.b.get();
		const Transform &xa = order ? p_case.xb : p_case.xa, &xb = order ? p_case.xa : p_case.xb;
		for (int entry = 0; entry < 3; entry++) {
			Contacts c;
			Vector3 axis = p_case.previous;
			bool touching;
			if (entry < 2) {
				touching = sat_calculate_penetration(a, xa, b, xb, entry ? nullptr : Contacts::record, &c, false, &axis, order ? p_case.margin_b : p_case.margin_a, order ? p_case.margin_a : p_case.margin_b);
			} else {
				touching = sat_capsule_pair_penetration(a, xa, b, xb, Contacts::record, &c, &axis);
			}
			r_touching += touching;
			bits.push_back(touching);
			bits.push_back(uint32_t(c.pairs.size()));
			push_bits(bits, axis);
			for (const ContactPair &p : c.pairs) {
				push_bits(bits, p.first);
				push_bits(bits, p.second);
			}
		}
	}
	return bits;
}

// The capsule pair built for the base instruction set, where the processor
// has AVX (else it runs anyway).
struct CapsulePairBaseBuild {
	const bool was = sat_3d_avx_paths;
	CapsulePairBaseBuild() { sat_3d_avx_paths = false; }
	~CapsulePairBaseBuild() { sat_3d_avx_paths = was; }
};

} // namespace

TEST(CollisionSolverSAT, CapsulePairBuildsGiveTheSameBits) {
	// The pair's build for AVX, where the processor has it, and its base
	// build: the same contacts, results and axes to the bit over placed
	// pairs of every style, through both entries, either way round.
	Lcg lcg = { 2027 };
	int touching = 0, touching_base = 0;
	for (int i = 0; i < 1400; i++) {
		SCOPED_TRACE(testing::Message() << "case " << i);
		const CapsulePairCase c = capsule_pair_case(lcg, i);
		const std::vector<uint32_t> bits = capsule_pair_bits(c, touching);
		CapsulePairBaseBuild base;
		ASSERT_EQ(capsule_pair_bits(c, touching_base), bits);
	}
	EXPECT_GT(touching, 6 * 1400 / 4);
	EXPECT_LT(touching, 6 * 1400 * 3 / 4);
}

TEST(CollisionSolverSAT, CapsulePairBuildsAgreeOnRangesOfNoHalvableWidth) {
	// Capsules far below any body's size (the radius and the placement
	// near 1e-39, half the height an exact float), one or both of the
	// pair: their ranges' widths and centres are below 2^-125, where half
	// of one is no float and the ranges are taken about A's centre in
	// double. Both builds give the same bits, either way round.
	Lcg lcg = { 41 };
	int touching = 0, touching_base = 0;
	for (int i = 0; i < 600; i++) {
		SCOPED_TRACE(testing::Message() << "case " << i);
		CapsulePairCase c;
		const float tiny = 1e-39f;
		const float ra = lcg.next(0.5f, 4) * tiny;
		c.a = capsule(ra, i % 2 ? 0.0f : ldexpf(float(int(lcg.next(1, 64))), -140));
		const Vector3 at = lcg.vec(-4, 4) * tiny;
		c.xa = Transform(Matrix3(lcg.vec(-1, 1).normalized(), lcg.next(0, 6.2831853f)), at);
		const Matrix3 basis_b(lcg.vec(-1, 1).normalized(), lcg.next(0, 6.2831853f));
		const Vector3 direction = lcg.vec(-1, 1).normalized();
		if (i % 3 == 0) {
			// Both tiny, touching or a few radii apart.
			const float rb = lcg.next(0.5f, 4) * tiny;
			c.b = capsule(rb, 0);
			c.xb = Transform(basis_b, at + direction * (lcg.next(0, 2) * (ra + rb)));
		} else {
			const float rb = lcg.next(0.1f, 1), hb = lcg.next(0, 3);
			c.b = capsule(rb, hb);
			c.xb = Transform(basis_b, at + direction * (lcg.next(0, 1.5f) * (rb + hb * 0.5f)));
		}
		if (i % 5 == 1) {
			c.margin_a = lcg.next(0, 4) * tiny;
		}
		if (i % 4 == 2) {
			c.previous = lcg.vec(-1, 1);
		}
		const std::vector<uint32_t> bits = capsule_pair_bits(c, touching);
		CapsulePairBaseBuild base;
		ASSERT_EQ(capsule_pair_bits(c, touching_base), bits);
	}
	EXPECT_GT(touching, 6 * 600 / 5);
	EXPECT_LT(touching, 6 * 600 * 4 / 5);
}

TEST(CollisionSolverSAT, CapsulePairTakesDegenerateAxesAsTheVertical) {
	// Two unit balls (capsules of no height) side by side along x. An axis
	// whose parts are all below the threshold as given (a short previous
	// axis), or which normalises to zero (its squared length overflows,
	// the balls 3e19 apart), is tested as the world vertical, as test_axis
	// does: the axis given back is the deepest of the real ones, else the
	// vertical, on which the balls overlap.
	struct Row {
		const char *what;
		float distance;
		Vector3 previous, axis;
	} rows[] = {
		{ "a short previous axis", 1.5f, Vector3(1e-6f, 0, 0), Vector3(1, 0, 0) },
		{ "a short previous axis, no part zero", 1.5f, Vector3(5e-6f, -4e-6f, 3e-6f), Vector3(1, 0, 0) },
		{ "every axis overflowing", 3e19f, Vector3(), Vector3(0, 1, 0) },
		{ "every axis overflowing but a unit previous one", 3e19f, Vector3(0, 0, 1), Vector3(0, 0, 1) },
	};
	const std::unique_ptr<CapsuleShapeSW> ball = capsule(1, 0);
	for (const Row &row : rows) {
		const Transform xb(Matrix3(), Vector3(row.distance, 0, 0));
		for (int build = 0; build < 2; build++) {
			SCOPED_TRACE(testing::Message() << row.what << (build ? ", base build" : ""));
			std::unique_ptr<CapsulePairBaseBuild> base(build ? new CapsulePairBaseBuild : nullptr);
			Contacts c;
			Vector3 axis = row.previous;
			EXPECT_TRUE(sat_capsule_pair_penetration(ball.get(), Transform(), ball.get(), xb, Contacts::record, &c, &axis));
			EXPECT_EQ(Vector3(Math::abs(axis.x), Math::abs(axis.y), Math::abs(axis.z)), row.axis);
		}
	}
}

TEST(CollisionSolverSAT, CapsulePairContactsKeepTheSignsOfZeros) {
	// Two capsules end to end along z, A at an origin of a negative zero y:
	// the contacts' zero parts keep the signs the general steps give them
	// (a zero's sign reaches a point where its sum is zero), whichever
	// way the deepest axis is turned, A upright or turned half about y.
	auto pill = capsule(0.5, 2);
	const float half_turn = 3.14159265f;
	struct Row {
		const char *what;
		Matrix3 basis_A;
		float z_B;
		Vector3 axis, on_A, on_B;
	} rows[] = {
		{ "A turned, B above", Matrix3(Vector3(0, 1, 0), half_turn), 2.9f, Vector3(0x1.32833cp-26f, 0, -1), Vector3(-0x1.9dcac2p-24f, 0.0f, 1.5f), Vector3(0x1.32833cp-27f, 0, 0x1.666668p+0f) },
		{ "A turned, B below", Matrix3(Vector3(0, 1, 0), half_turn), -2.9f, Vector3(0x1.a1329cp-24f, 0, 1), Vector3(0x1.4dc218p-25f, 0.0f, -1.5f), Vector3(0x1.a1329cp-25f, 0, -0x1.666668p+0f) },
		{ "A upright, B above", Matrix3(), 2.9f, Vector3(0, 0, -1), Vector3(0, 0.0f, 1.5f), Vector3(0, 0, 0x1.666668p+0f) },
		{ "A upright, B below", Matrix3(), -2.9f, Vector3(0, 0, 1), Vector3(0, -0.0f, -1.5f), Vector3(0, 0, -0x1.666668p+0f) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Contacts c;
		Vector3 axis;
		ASSERT_TRUE(solve(pill.get(), Transform(row.basis_A, Vector3(0, -0.0f, 0)), pill.get(), Transform(Matrix3(), Vector3(0, 0, row.z_B)), &c, &axis));
		ASSERT_EQ(c.pairs.size(), 1u);
		std::vector<uint32_t> bits, expected;
		push_bits(bits, axis);
		push_bits(bits, c.pairs[0].first);
		push_bits(bits, c.pairs[0].second);
		push_bits(expected, row.axis);
		push_bits(expected, row.on_A);
		push_bits(expected, row.on_B);
		EXPECT_EQ(bits, expected);
	}
}

TEST(CollisionSolverSAT, CapsulePairSideContactsAreExact) {
	// Two capsules whose deepest axis lies across both: each support is a
	// side, and the contacts are the sides' closest points (crossed) or
	// the two inner ends of their overlap (parallel), to the bit. A at the
	// origin upright, B placed by the row.
	auto pill = capsule(0.5, 2);
	struct Row {
		const char *what;
		Matrix3 basis_B;
		Vector3 origin_B, axis;
		std::vector<ContactPair> contacts;
	} rows[] = {
		{ "crossed, a quarter turn", Matrix3(Vector3(0, 1, 0), 1.57079633f), Vector3(0.3f, 0.9f, 0.2f), Vector3(-0.0f, -1, 0),
				{ { Vector3(0, 0.5f, 0x1.999998p-3f), Vector3(0, 0x1.999998p-2f, 0x1.999998p-3f) } } },
		{ "crossed, at a slant", Matrix3(Vector3(1, 1, 0).normalized(), 1.0f), Vector3(0.7f, 0.4f, -0.3f), Vector3(-0x1.6a09e8p-1f, -0x1.6a09e8p-1f, 0),
				{ { Vector3(0x1.6a09e8p-2f, 0x1.6a09e8p-2f, -0x1.4f72p-3f), Vector3(0x1.92529cp-3f, 0x1.92528cp-3f, -0x1.4f72p-3f) } } },
		{ "parallel, side by side", Matrix3(), Vector3(0.9f, 0, 0.5f), Vector3(-1, 0, -0.0f),
				{ { Vector3(0.5f, 0, 1), Vector3(0x1.999998p-2f, 0, 1) }, { Vector3(0.5f, 0, -0.5f), Vector3(0x1.999998p-2f, 0, -0.5f) } } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Contacts c;
		Vector3 axis;
		ASSERT_TRUE(solve(pill.get(), Transform(), pill.get(), Transform(row.basis_B, row.origin_B), &c, &axis));
		std::vector<uint32_t> bits, expected;
		push_bits(bits, axis);
		push_bits(expected, row.axis);
		for (const ContactPair &p : c.pairs) {
			push_bits(bits, p.first);
			push_bits(bits, p.second);
		}
		for (const ContactPair &p : row.contacts) {
			push_bits(expected, p.first);
			push_bits(expected, p.second);
		}
		EXPECT_EQ(bits, expected);
	}
}
