/*************************************************************************/
/*  test_collision_solver_sw.cpp                                         */
/*************************************************************************/
// The solver's roads: planes, rays, triangle meshes and height maps against
// spheres and boxes, the margins on the concave road, and closest points.

#include "servers/physics/collision_solver_sat.h"
#include "servers/physics/collision_solver_sw.h"

#include "shape_sw_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <vector>

using namespace shape3d_test;
using varlo_test::OutputCapture;

namespace {

std::unique_ptr<PlaneShapeSW> floor_plane() {
	std::unique_ptr<PlaneShapeSW> p(new PlaneShapeSW);
	p->set_data(Plane(Vector3(0, 1, 0), 0));
	return p;
}

// Two triangles making the square [-4, 4] x [-4, 4] at y = 0, facing up.
std::vector<Vector3> floor_quad() {
	return { Vector3(-4, 0, -4), Vector3(4, 0, -4), Vector3(-4, 0, 4),
		Vector3(4, 0, -4), Vector3(4, 0, 4), Vector3(-4, 0, 4) };
}

} // namespace

TEST(CollisionSolverSW, PlaneReportsEverySupportBelowIt) {
	auto plane = floor_plane();
	auto unit_box = box(Vector3(1, 1, 1));
	auto ball = sphere(1);

	// A box sunk 0.5, face down: its four bottom corners with their feet,
	// in the box's order of corners.
	Contacts c;
	ASSERT_TRUE(solve(plane.get(), Transform(), unit_box.get(), at(0, 0.5, 0), &c));
	const std::vector<ContactPair> corners = {
		{ Vector3(1, 0, 1), Vector3(1, -0.5, 1) },
		{ Vector3(1, 0, -1), Vector3(1, -0.5, -1) },
		{ Vector3(-1, 0, -1), Vector3(-1, -0.5, -1) },
		{ Vector3(-1, 0, 1), Vector3(-1, -0.5, 1) },
	};
	EXPECT_EQ(c.pairs, corners);

	// Passed second, the plane's points come second.
	Contacts back;
	ASSERT_TRUE(solve(unit_box.get(), at(0, 0.5, 0), plane.get(), Transform(), &back));
	ASSERT_EQ(back.pairs.size(), 4u);
	EXPECT_EQ(back.pairs[0], ContactPair(Vector3(1, -0.5, 1), Vector3(1, 0, 1)));

	// Resting exactly on it is no contact; a null callback still answers.
	EXPECT_FALSE(solve(plane.get(), Transform(), ball.get(), at(0, 1, 0), nullptr));
	EXPECT_TRUE(solve(plane.get(), Transform(), ball.get(), at(0, 0.75, 0), nullptr));

	// The plane road neither reads nor writes a previous axis.
	Vector3 axis(1, 0, 0);
	EXPECT_TRUE(solve(plane.get(), Transform(), ball.get(), at(0, 0.75, 0), nullptr, &axis));
	EXPECT_EQ(axis, Vector3(1, 0, 0));

	// Shapes with no supports, and other planes and rays, never touch it.
	auto m = mesh(floor_quad());
	RayShapeSW ray;
	ray.set_data(5.0);
	EXPECT_FALSE(solve(plane.get(), Transform(), m.get(), at(0, -1, 0), nullptr));
	EXPECT_FALSE(solve(plane.get(), Transform(), plane.get(), Transform(), nullptr));
	EXPECT_FALSE(solve(plane.get(), Transform(), &ray, at(0, -1, 0), nullptr));
	EXPECT_FALSE(solve(&ray, Transform(), &ray, Transform(), nullptr));
}

// A ball and a box take the pair function straight away: whichever is
// given first, the answer, the points (in the order of the arguments) and
// the axis left behind are those of the separating-axis dispatch, over a
// face, an edge, a corner, inside, apart, and with an axis from before.
TEST(CollisionSolverSW, ABallAndABoxEitherWayRoundAnswerAsTheSeparatingAxisDispatch) {
	auto ball = sphere(0.6f);
	auto slab = box(Vector3(1, 0.5f, 2));
	const Transform box_xform = turned(Vector3(0.3f, 1, 0.2f).normalized(), 0.4f, Vector3(0.5f, 0, -0.25f));
	const struct {
		Vector3 centre; // in the box's frame
		Vector3 axis_before;
		bool touch;
	} cases[] = {
		{ Vector3(0.2f, 1.0f, 0.3f), Vector3(), true }, // over the top face
		{ Vector3(1.3f, 0.8f, 0.1f), Vector3(), true }, // over an edge
		{ Vector3(1.25f, 0.75f, 2.2f), Vector3(), true }, // over a corner
		{ Vector3(0.1f, 0.1f, -0.4f), Vector3(), true }, // inside
		{ Vector3(0, 1.3f, 0), Vector3(), false }, // apart, above the face
		{ Vector3(0.2f, 1.0f, 0.3f), Vector3(0, 1, 0), true }, // axis from before
		{ Vector3(1.3f, 0.8f, 0.1f), Vector3(1, 0, 0), true },
	};
	for (const auto &c : cases) {
		const Transform ball_xform(Matrix3(), box_xform.xform(c.centre));
		for (bool box_first : { false, true }) {
			SCOPED_TRACE(testing::Message() << c.centre.x << " " << c.centre.y << " " << c.centre.z << " box first " << box_first);
			const ShapeSW *a = box_first ? static_cast<const ShapeSW *>(slab.get()) : ball.get();
			const ShapeSW *b = box_first ? static_cast<const ShapeSW *>(ball.get()) : slab.get();
			const Transform &xa = box_first ? box_xform : ball_xform;
			const Transform &xb = box_first ? ball_xform : box_xform;
			Contacts direct, dispatched;
			Vector3 axis_direct = c.axis_before, axis_dispatched = c.axis_before;
			bool touch = solve(a, xa, b, xb, &direct, &axis_direct);
			EXPECT_EQ(touch, c.touch);
			EXPECT_EQ(touch, sat_calculate_penetration(a, xa, b, xb, Contacts::record, &dispatched, false, &axis_dispatched));
			EXPECT_EQ(direct.pairs, dispatched.pairs);
			EXPECT_EQ(axis_direct, axis_dispatched);
			EXPECT_EQ(direct.pairs.empty(), !c.touch);
			for (const ContactPair &p : direct.pairs) {
				// The first point is on the first shape: the ball's is the
				// one a radius from its centre.
				const Vector3 &on_ball = box_first ? p.second : p.first;
				EXPECT_NEAR(on_ball.distance_to(ball_xform.origin), 0.6f, 1e-4);
			}
		}
	}
}

TEST(CollisionSolverSW, RayReportsItsEndAndTheHit) {
	RayShapeSW ray;
	ray.set_data(3.0);
	auto unit_box = box(Vector3(1, 1, 1));
	// Pointing down from y = 2: local +z turned onto world -y.
	const Transform down(Matrix3(1, 0, 0, 0, 0, -1, 0, 1, 0), Vector3(0, 2, 0));

	Contacts c;
	ASSERT_TRUE(solve(&ray, down, unit_box.get(), Transform(), &c));
	ASSERT_EQ(c.pairs.size(), 1u);
	EXPECT_EQ(c.pairs[0], ContactPair(Vector3(0, -1, 0), Vector3(0, 1, 0)));

	Contacts back;
	ASSERT_TRUE(solve(unit_box.get(), Transform(), &ray, down, &back));
	EXPECT_EQ(back.pairs[0], ContactPair(Vector3(0, 1, 0), Vector3(0, -1, 0)));

	// Too short, then scaled along its axis to reach twice as far.
	RayShapeSW stub;
	stub.set_data(0.75);
	EXPECT_FALSE(solve(&stub, down, unit_box.get(), Transform(), nullptr));
	Transform scaled = down;
	scaled.basis.scale(Vector3(2, 2, 2));
	EXPECT_TRUE(solve(&stub, scaled, unit_box.get(), Transform(), nullptr));

	// Rays hit meshes and height maps too.
	auto m = mesh(floor_quad());
	Contacts on_mesh;
	ASSERT_TRUE(solve(&ray, down, m.get(), at(0, 0.5, 0), &on_mesh));
	EXPECT_EQ(on_mesh.pairs[0], ContactPair(Vector3(0, -1, 0), Vector3(0, 0.5, 0)));
	auto h = heightmap(3, 3, 2, { 0, 0, 0, 0, 0, 0, 0, 0, 0 });
	Contacts on_ground;
	ASSERT_TRUE(solve(&ray, Transform(down.basis, Vector3(1, 2, 1)), h.get(), Transform(), &on_ground));
	EXPECT_EQ(on_ground.pairs[0], ContactPair(Vector3(1, -1, 1), Vector3(1, 0, 1)));
}

TEST(CollisionSolverSW, ConvexShapesOnATriangleMesh) {
	auto m = mesh(floor_quad());
	auto ball = sphere(1);
	auto unit_box = box(Vector3(1, 1, 1));

	struct Row {
		const char *name;
		const ShapeSW *shape;
		Transform xform;
		std::vector<ContactPair> expected; // convex point first
	};
	const Row rows[] = {
		{ "sphere inside one triangle", ball.get(), at(-2, 0.75, -2), { { Vector3(-2, -0.25, -2), Vector3(-2, 0, -2) } } },
		// Over the shared edge: one contact from each triangle.
		{ "sphere on the shared edge", ball.get(), at(0, 0.75, 0), { { Vector3(0, -0.25, 0), Vector3(0, 0, 0) }, { Vector3(0, -0.25, 0), Vector3(0, 0, 0) } } },
		{ "sphere clear of it", ball.get(), at(0, 1.5, 0), {} },
		{ "sphere beside it", ball.get(), at(6, 0, 0), {} },
		// Scaled twice over, the ball reaches 2 down: 0.5 deep from 1.5 up.
		{ "doubled sphere", ball.get(), Transform(Matrix3(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(-2, 1.5, -2)), { { Vector3(-2, -0.5, -2), Vector3(-2, 0, -2) } } },
		// Centred on a corner, in the plane: the axis toward that corner
		// has no length and the vertical stands in for it; a tie with the
		// face's normal, which keeps the push downward.
		{ "sphere on a corner", ball.get(), at(-4, 0, -4), { { Vector3(-4, 1, -4), Vector3(-4, 0, -4) } } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Contacts c;
		EXPECT_EQ(solve(row.shape, row.xform, m.get(), Transform(), &c), !row.expected.empty());
		EXPECT_EQ(c.pairs, row.expected);

		// The mesh first: its points come first.
		Contacts back;
		EXPECT_EQ(solve(m.get(), Transform(), row.shape, row.xform, &back), !row.expected.empty());
		ASSERT_EQ(back.pairs.size(), row.expected.size());
		for (size_t i = 0; i < back.pairs.size(); i++) {
			EXPECT_EQ(back.pairs[i], ContactPair(row.expected[i].second, row.expected[i].first));
		}
	}

	// A box resting 0.25 deep across both triangles reports its bottom
	// corners from each triangle it sits on.
	Contacts c;
	ASSERT_TRUE(solve(unit_box.get(), at(0.5, 0.75, 0.5), m.get(), Transform(), &c));
	ASSERT_FALSE(c.pairs.empty());
	for (const ContactPair &p : c.pairs) {
		EXPECT_EQ(p.first.y, -0.25f);
		EXPECT_EQ(p.second.y, 0);
	}
	// Concave against concave, and a null callback.
	EXPECT_FALSE(solve(m.get(), Transform(), m.get(), Transform(), nullptr));
	EXPECT_TRUE(solve(unit_box.get(), at(0.5, 0.75, 0.5), m.get(), Transform(), nullptr));
}

TEST(CollisionSolverSW, ConvexShapesOnAHeightMap) {
	// 5 x 5 samples, cell 2, flat at y = 0 but for a bump of 1 at (4, 4).
	std::vector<float> heights(25, 0);
	heights[2 * 5 + 2] = 1;
	auto h = heightmap(5, 5, 2, heights);
	auto ball = sphere(1);
	auto unit_box = box(Vector3(1, 1, 1));

	Contacts resting;
	ASSERT_TRUE(solve(ball.get(), at(1, 0.75, 1), h.get(), Transform(), &resting));
	ASSERT_FALSE(resting.pairs.empty());
	for (const ContactPair &p : resting.pairs) {
		EXPECT_EQ(p.first, Vector3(1, -0.25, 1));
		EXPECT_EQ(p.second, Vector3(1, 0, 1));
	}

	// A box sunk into the flat part reports its corners on the ground.
	Contacts box_contacts;
	ASSERT_TRUE(solve(unit_box.get(), at(6.5, 0.75, 6.5), h.get(), Transform(), &box_contacts));
	for (const ContactPair &p : box_contacts.pairs) {
		EXPECT_EQ(p.first.y, -0.25f);
		EXPECT_EQ(p.second.y, 0);
	}

	// Off the grid, or clear above it, nothing.
	EXPECT_FALSE(solve(ball.get(), at(-3, 0, 1), h.get(), Transform(), nullptr));
	EXPECT_FALSE(solve(ball.get(), at(1, 1.5, 1), h.get(), Transform(), nullptr));
	// Moved with its transform.
	EXPECT_TRUE(solve(ball.get(), at(11, 10.75, 1), h.get(), at(10, 10, 0), nullptr));

	// The bump pushes a sphere above it up and aside.
	Contacts bump;
	ASSERT_TRUE(solve(ball.get(), at(4, 1.75, 4), h.get(), Transform(), &bump));
	for (const ContactPair &p : bump.pairs) {
		EXPECT_LT(p.first.y, 1);
	}
}

// Beside a corner two of the pair's axes give the same depth: the one
// asked first (the face's normal, then each corner's axis and its edge's,
// corner by corner) is kept, and the contact is the corner itself.
TEST(CollisionSolverSW, ASphereByATriangleKeepsTheFirstOfTiedAxes) {
	auto m = mesh({ Vector3(0, 0, -1.5f), Vector3(-0.5f, 0.75f, -1), Vector3(-1.25f, -1.5f, -0.5f) });
	auto ball = sphere(1);
	Contacts c;
	ASSERT_TRUE(solve(ball.get(), at(-0.5f, 1.25f, -1.75f), m.get(), Transform(), &c));
	const std::vector<ContactPair> expected = { { Vector3(-0.5f, 0x1.63fe56p-1f, -0x1.d5fd82p-1f), Vector3(-0.5f, 0.75f, -1) } };
	EXPECT_EQ(c.pairs, expected);
}

TEST(CollisionSolverSW, MarginsOnTheConcaveRoadStayWithTheirShapes) {
	auto m = mesh(floor_quad());
	auto ball = sphere(1);
	const Transform above = at(-2, 1.25, -2); // 0.25 above the mesh

	// The mesh's margin widens the mesh: its point rises to 0.5 and the
	// sphere's stays its lowest point, whichever shape is passed first.
	Contacts mesh_first;
	ASSERT_TRUE(solve(m.get(), Transform(), ball.get(), above, &mesh_first, nullptr, 0.5, 0));
	ASSERT_EQ(mesh_first.pairs.size(), 1u);
	EXPECT_EQ(mesh_first.pairs[0], ContactPair(Vector3(-2, 0.5, -2), Vector3(-2, 0.25, -2)));

	Contacts ball_first;
	ASSERT_TRUE(solve(ball.get(), above, m.get(), Transform(), &ball_first, nullptr, 0, 0.5));
	EXPECT_EQ(ball_first.pairs, std::vector<ContactPair>({ { Vector3(-2, 0.25, -2), Vector3(-2, 0.5, -2) } }));

	// Triangles within reach of the two margins together are tested.
	EXPECT_TRUE(solve(ball.get(), above, m.get(), Transform(), nullptr, nullptr, 0.15, 0.15));
	EXPECT_FALSE(solve(ball.get(), above, m.get(), Transform(), nullptr, nullptr, 0.1, 0.1));
}

TEST(CollisionSolverSW, DistanceBetweenConvexShapes) {
	auto ball = sphere(1);
	auto unit_box = box(Vector3(1, 1, 1));
	Vector3 a, b;
	ASSERT_TRUE(CollisionSolverSW::solve_distance(ball.get(), Transform(), ball.get(), at(5, 0, 0), a, b));
	EXPECT_NEAR(a.x, 1, 1e-5);
	EXPECT_NEAR(b.x, 4, 1e-5);

	// Overlapping: not apart, and the points untouched.
	a = b = Vector3(7, 7, 7);
	EXPECT_FALSE(CollisionSolverSW::solve_distance(ball.get(), Transform(), unit_box.get(), at(1.5, 0, 0), a, b));
	EXPECT_EQ(a, Vector3(7, 7, 7));
	EXPECT_FALSE(CollisionSolverSW::solve_distance(mesh(floor_quad()).get(), Transform(), ball.get(), Transform(), a, b));
}

TEST(CollisionSolverSW, DistanceToAPlane) {
	auto plane = floor_plane();
	auto unit_box = box(Vector3(1, 1, 1));
	Vector3 a, b;
	bool measured = false;
	ASSERT_TRUE(CollisionSolverSW::solve_distance(unit_box.get(), at(0, 2, 0), plane.get(), Transform(), a, b, AABB(), nullptr, &measured));
	EXPECT_TRUE(measured);
	EXPECT_EQ(a.y, 1);
	EXPECT_EQ(b, Vector3(a.x, 0, a.z));
	// Resting on it is not apart, and the points are still given.
	EXPECT_FALSE(CollisionSolverSW::solve_distance(unit_box.get(), at(0, 1, 0), plane.get(), Transform(), a, b));
	EXPECT_EQ(a.y, 0);

	// Nothing to measure against the plane: apart, points left alone.
	a = b = Vector3(7, 7, 7);
	auto m = mesh(floor_quad());
	MotionShapeSW motion;
	motion.shape = unit_box.get();
	EXPECT_FALSE(CollisionSolverSW::solve_distance(m.get(), at(0, 5, 0), plane.get(), Transform(), a, b, AABB(), nullptr, &measured));
	EXPECT_TRUE(CollisionSolverSW::solve_distance(plane.get(), at(0, 5, 0), plane.get(), Transform(), a, b, AABB(), nullptr, &measured));
	EXPECT_FALSE(measured);
	EXPECT_EQ(a, Vector3(7, 7, 7));
	EXPECT_EQ(b, Vector3(7, 7, 7));
}

TEST(CollisionSolverSW, DistanceToATriangleMesh) {
	auto m = mesh(floor_quad());
	auto ball = sphere(1);
	Vector3 a, b;
	bool measured = false;

	// The hint box reaches the mesh; the sphere 2 above it is apart.
	const AABB hint(Vector3(-3, -1, -3), Vector3(2, 5, 2));
	ASSERT_TRUE(CollisionSolverSW::solve_distance(ball.get(), at(-2, 3, -2), m.get(), Transform(), a, b, hint, nullptr, &measured));
	EXPECT_TRUE(measured);
	EXPECT_NEAR(a.y, 2, 1e-5);
	EXPECT_NEAR(b.y, 0, 1e-5);
	EXPECT_NEAR(a.x, -2, 1e-3);

	// Touching one triangle: not apart.
	EXPECT_FALSE(CollisionSolverSW::solve_distance(ball.get(), at(-2, 0.5, -2), m.get(), Transform(), a, b));

	// No triangle near: apart, but nothing was measured, and the points
	// are not made up.
	a = b = Vector3(7, 7, 7);
	EXPECT_TRUE(CollisionSolverSW::solve_distance(ball.get(), at(20, 3, 0), m.get(), Transform(), a, b, AABB(), nullptr, &measured));
	EXPECT_FALSE(measured);
	EXPECT_EQ(a, Vector3(7, 7, 7));
	EXPECT_EQ(b, Vector3(7, 7, 7));
}

// Triangles and heights that are not finite numbers are refused by the
// shapes (one report each time), so a floor given them keeps its own: only
// the floor reports contacts, and queries stay inside it.
TEST(CollisionSolverSW, TrianglesAndHeightsThatAreNotNumbersTouchNothing) {
	// The floor with 40 broken triangles mixed in.
	std::vector<Vector3> pts = floor_quad();
	for (int i = 0; i < 40; i++) {
		float bad = (i % 2) ? NAN : INFINITY;
		pts.insert(pts.end(), { Vector3(bad, 0, i), Vector3(i, bad, 0), Vector3(0, i, -bad) });
	}
	auto m = mesh(floor_quad());
	{
		OutputCapture capture;
		m->set_data(points(pts));
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !shape_finite(r[i]) ' is true." });
	}
	auto ball = sphere(1);
	Contacts c;
	ASSERT_TRUE(solve(ball.get(), at(-2, 0.75, -2), m.get(), Transform(), &c));
	for (const ContactPair &p : c.pairs) {
		EXPECT_EQ(p.second, Vector3(-2, 0, -2));
	}
	Vector3 r, n;
	EXPECT_TRUE(m->intersect_segment(Vector3(-2, 5, -2), Vector3(-2, -5, -2), r, n));

	std::vector<float> heights(9, 0);
	auto h = heightmap(3, 3, 1, heights);
	heights[4] = NAN;
	{
		OutputCapture capture;
		h->set_data(heightmap_data(3, 3, 1, heights));
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !shape_finite(h[i]) ' is true." });
	}
	EXPECT_EQ(h->get_heights()[4], 0);
	EXPECT_FALSE(solve(ball.get(), at(5, 0.5, 5), h.get(), Transform(), nullptr));
	Vector3 a, b;
	CollisionSolverSW::solve_distance(ball.get(), at(1, 3, 1), h.get(), Transform(), a, b);
}
