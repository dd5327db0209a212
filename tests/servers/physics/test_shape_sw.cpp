/*************************************************************************/
/*  test_shape_sw.cpp                                                    */
/*************************************************************************/
// The 3D server shapes: owners, supports, projections, segment tests,
// inertia, data forms, the triangle mesh's tree and the height map's cells.

#include "servers/physics/shape_sw.h"

#include "shape_sw_test_util.h"
#include "support/largest_request_pool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace shape3d_test;
using varlo_test::OutputCapture;

namespace {

// An owner as the collision object is: it holds the shape in slots and
// drops them all when told to.
struct SlotOwner : public ShapeOwnerSW {
	ShapeSW *shape = nullptr;
	// Mirrors the count the shape keeps for this owner while only take() and remove_shape() are
	// used: one raises both counts, the other lowers both. Tests that call the shape's
	// remove_owner() directly leave this number as it was.
	int slots = 0;
	int changed = 0;
	int removed = 0;
	// When false, remove_shape() counts the call but gives nothing back, which plays an owner that
	// ignores the request to let go.
	bool detaches = true;

	// Adds one registration per call, so taking the same shape three times makes one owner with a
	// count of three, not three owners.
	void take(ShapeSW *p_shape) {
		shape = p_shape;
		slots++;
		p_shape->add_owner(this);
	}
	void _shape_changed() override { changed++; }
	void remove_shape(ShapeSW *p_shape) override {
		removed++;
		// One remove_owner() call gives up a single registration, so an owner with two slots has
		// to call it twice. The flag sits in the loop condition, so an owner that does not detach
		// returns at once with its slots intact.
		while (detaches && slots > 0) {
			slots--;
			p_shape->remove_owner(this);
		}
	}
};

// Collects a shape's support points in the order the shape wrote them, and the tests compare that
// order exactly. p_max must not exceed 16, the size of the buffer. The amount starts at -1, so a
// shape that leaves it untouched gives an empty list, the same as one that answers 0.
std::vector<Vector3> supports_of(const ShapeSW &p_shape, const Vector3 &p_dir, int p_max = 16) {
	Vector3 out[16];
	int amount = -1;
	p_shape.get_supports(p_dir, p_max, out, amount);
	return std::vector<Vector3>(out, out + (amount > 0 ? amount : 0));
}

} // namespace

// ---- Base and owners ------------------------------------------------------

TEST(ShapeSW, OwnersCountSlotsAndHearEachConfigureOnce) {
	SphereShapeSW s;
	EXPECT_FALSE(s.is_configured());
	EXPECT_EQ(s.get_aabb(), AABB());

	SlotOwner owner;
	for (int i = 0; i < 3; i++) {
		owner.take(&s);
	}
	// Notification goes by owner and not by slot: with three registrations the owner hears of this
	// configure once, while the map entry for it still holds 3.
	s.set_data(1.0);
	EXPECT_EQ(owner.changed, 1);
	EXPECT_TRUE(s.is_configured());
	EXPECT_EQ(s.get_owners()[&owner], 3);

	// The count falls from 3 to 1 here and the owner is still known; the third call brings it to 0
	// and drops the entry.
	s.remove_owner(&owner);
	s.remove_owner(&owner);
	EXPECT_TRUE(s.is_owner(&owner));
	s.remove_owner(&owner);
	EXPECT_FALSE(s.is_owner(&owner));

	// A fourth removal finds no entry, so it is reported and changes nothing. The expected text
	// quotes the failed condition as it is written in the source, spaces included, so rewording a
	// condition there means changing the string here too.
	OutputCapture capture;
	s.remove_owner(&owner);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !E ' is true." });
}

TEST(ShapeSW, DestroyingAnOwnedShapeDetachesEveryOwnerFirst) {
	SlotOwner polite, stubborn;
	stubborn.detaches = false;
	{
		// Held by a raw pointer so that the destructor runs at a chosen point, inside the capture
		// and while both owners are still alive to be called.
		BoxShapeSW *s = new BoxShapeSW;
		polite.take(s);
		polite.take(s);
		stubborn.take(s);
		OutputCapture capture;
		// Destruction asks both owners to let go. The polite one returns its two slots within a
		// single call; the stubborn one stays in the map, which is then not empty, and that is
		// what the report says.
		delete s;
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' owners.size() ' is true." });
	}
	// Each owner was told to drop the shape; one that ignored it was
	// forgotten rather than looped on.
	EXPECT_EQ(polite.removed, 1);
	EXPECT_EQ(polite.slots, 0);
	EXPECT_EQ(stubborn.removed, 1);
}

TEST(ShapeSW, BaseSupportOfAShapeWithoutSupportsIsTheOrigin) {
	auto m = mesh({ Vector3(1, 1, 1), Vector3(2, 1, 1), Vector3(1, 2, 1) });
	// The qualified call bypasses virtual dispatch and runs the base class's own version, whatever
	// the mesh overrides. The base works from get_supports(), and the mesh gives no points there,
	// so the answer is the zero vector.
	EXPECT_EQ(m->ShapeSW::get_support(Vector3(1, 0, 0)), Vector3());
	EXPECT_TRUE(supports_of(*m, Vector3(1, 0, 0)).empty());
}

// ---- Plane, ray, sphere ---------------------------------------------------

TEST(ShapeSW, PlaneIsUnboundedAndHitFromEitherSide) {
	PlaneShapeSW p;
	p.set_data(Plane(Vector3(0, 1, 0), 2));
	// A plane has no finite extent, so a fixed box stands for it: it starts at -10000 and is 20000
	// wide, which puts its far side at +10000 on the three axes.
	EXPECT_EQ(p.get_aabb(), AABB(Vector3(-10000, -10000, -10000), Vector3(20000, 20000, 20000)));
	real_t mn, mx;
	// The range is a fixed wide one as well: neither the axis, which lies in the plane here, nor
	// the shift by 5 shows in the result.
	p.project_range(Vector3(0, 0, 1), at(5, 5, 5), mn, mx);
	EXPECT_EQ(mn, -10000000);
	EXPECT_EQ(mx, 10000000);
	EXPECT_EQ(p.get_support(Vector3(0, 1, 0)), Vector3(0, 1e15f, 0));
	EXPECT_TRUE(supports_of(p, Vector3(0, -1, 0)).empty());

	Vector3 r, n;
	// The segment climbs from y = -3 to y = 5 and meets y = 2 after 5/8 of its length; x stays 1.
	ASSERT_TRUE(p.intersect_segment(Vector3(1, -3, 0), Vector3(1, 5, 0), r, n));
	EXPECT_EQ(r, Vector3(1, 2, 0));
	EXPECT_EQ(n, Vector3(0, 1, 0)); // the plane's normal even from below
	// This segment lies in the plane itself. Being parallel to it, it has no single crossing point
	// and counts as a miss.
	EXPECT_FALSE(p.intersect_segment(Vector3(0, 2, 0), Vector3(5, 2, 0), r, n));
	EXPECT_EQ(p.get_moment_of_inertia(3), Vector3());
}

TEST(ShapeSW, RayProjectsItsEndsAndSupportsAlongZ) {
	RayShapeSW ray;
	EXPECT_EQ(ray.get_length(), 1.0f);
	EXPECT_FALSE(ray.is_configured());
	ray.set_data(2.0);
	// The ray runs from the origin to z = 2. Its box is given a thickness of 0.1 in x and y so
	// that it is not flat.
	EXPECT_EQ(ray.get_aabb(), AABB(Vector3(), Vector3(0.1f, 0.1f, 2)));

	struct Row {
		Vector3 axis;
		real_t min, max;
	};
	// The two ends project to 0 and 2 on +z. On -z they become 0 and -2, so the shape must put
	// them in order to keep min below max; across the ray both ends fall on 0.
	const Row rows[] = { { Vector3(0, 0, 1), 0, 2 }, { Vector3(0, 0, -1), -2, 0 }, { Vector3(1, 0, 0), 0, 0 } };
	for (const Row &row : rows) {
		real_t mn, mx;
		ray.project_range(row.axis, Transform(), mn, mx);
		EXPECT_EQ(mn, row.min);
		EXPECT_EQ(mx, row.max);
	}
	// Square to the ray neither end is farther than the other, so both are supports, origin first.
	// Along the ray the farther end stands alone.
	EXPECT_EQ(supports_of(ray, Vector3(1, 0, 0)), (std::vector<Vector3>{ Vector3(), Vector3(0, 0, 2) }));
	EXPECT_EQ(supports_of(ray, Vector3(0, 0, 1)), std::vector<Vector3>{ Vector3(0, 0, 2) });
	EXPECT_EQ(supports_of(ray, Vector3(0, 0, -1)), std::vector<Vector3>{ Vector3() });
}

TEST(ShapeSW, SphereScalesWithItsBasisAndIsEnteredOnlyFromOutside) {
	auto s = sphere(2);
	real_t mn, mx;
	// The basis stretches x by 3, so the radius of 2 reaches 6 along the axis. Around the centre
	// at x = 1 that gives 1 - 6 = -5 and 1 + 6 = 7.
	Transform t(Matrix3(3, 0, 0, 0, 1, 0, 0, 0, 1), Vector3(1, 0, 0));
	s->project_range(Vector3(1, 0, 0), t, mn, mx);
	EXPECT_EQ(mn, -5);
	EXPECT_EQ(mx, 7);

	Vector3 r, n;
	ASSERT_TRUE(s->intersect_segment(Vector3(-5, 0, 0), Vector3(5, 0, 0), r, n));
	EXPECT_EQ(r, Vector3(-2, 0, 0));
	EXPECT_EQ(n, Vector3(-1, 0, 0));
	// From the centre the segment crosses the surface only on its way out, and an exit is not a
	// hit. The box differs: it reports a start inside as a hit.
	EXPECT_FALSE(s->intersect_segment(Vector3(0, 0, 0), Vector3(5, 0, 0), r, n));

	auto unit = sphere(1);
	// The solid sphere's 2/5 of mass times radius squared: 0.4 * 5 * 1 = 2 about the three axes.
	EXPECT_EQ(unit->get_moment_of_inertia(5), Vector3(2, 2, 2));
}

// ---- Box and capsule ------------------------------------------------------

TEST(ShapeSW, BoxSupportFeatures) {
	auto b = box(Vector3(1, 2, 3));
	struct Row {
		const char *name;
		Vector3 dir;
		std::vector<Vector3> expected;
	};
	// The dot product of a unit direction with the face normal is the cosine of the angle between
	// them. 0.99985 still counts as the face and 0.99939 does not, so the limit lies between one
	// and two degrees. The small y parts keep the directions from being exactly square to the edge
	// along y, which is why the second one ends at a corner and not at that edge.
	const float s1 = 0.017452406f, c1 = 0.9998477f; // 1 degree
	const float s2 = 0.034899496f, c2 = 0.99939083f; // 2 degrees
	const Row rows[] = {
		{ "top face", Vector3(0, 0, 1), { Vector3(-1, 2, 3), Vector3(1, 2, 3), Vector3(1, -2, 3), Vector3(-1, -2, 3) } },
		{ "bottom face", Vector3(0, 0, -1), { Vector3(1, 2, -3), Vector3(-1, 2, -3), Vector3(-1, -2, -3), Vector3(1, -2, -3) } },
		{ "edge", Vector3(0.70710677f, 0.70710677f, 0), { Vector3(1, 2, 3), Vector3(1, 2, -3) } },
		{ "corner", Vector3(0.5f, 0.5f, 0.70710677f), { Vector3(1, 2, 3) } },
		{ "one degree off is still the face", Vector3(s1, 0.0002f, c1), { Vector3(-1, 2, 3), Vector3(1, 2, 3), Vector3(1, -2, 3), Vector3(-1, -2, 3) } },
		{ "two degrees off is the corner", Vector3(s2, 0.01f, c2), { Vector3(1, 2, 3) } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(supports_of(*b, row.dir), row.expected);
	}
}

TEST(ShapeSW, BoxDataInertiaAndSegments) {
	BoxShapeSW b;
	// Half extents lose their signs when stored, so the data read back is (1, 2, 3) and the box
	// runs from minus that to plus that.
	b.set_data(Vector3(-1, 2, -3));
	EXPECT_EQ(b.get_data(), Variant(Vector3(1, 2, 3)));
	EXPECT_EQ(b.get_aabb(), AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)));
	// With half extents (1, 2, 3) and mass 3, the factor mass / 3 is 1, leaving the sums of
	// squares of the other two axes: 4 + 9, 1 + 9 and 1 + 4.
	EXPECT_EQ(b.get_moment_of_inertia(3), Vector3(13, 10, 5));
	// A zero component is a tie between two sides, and the positive side wins: y = 0 gives +2.
	EXPECT_EQ(b.get_support(Vector3(-1, 0, 1)), Vector3(-1, 2, 3));

	real_t mn, mx;
	// A quarter turn about z lays the local x side, half extent 1, along world y, so the range is
	// 10 - 1 to 10 + 1. The sine and cosine of a rounded angle are not exact, hence the tolerance.
	b.project_range(Vector3(0, 1, 0), turned(Vector3(0, 0, 1), Math_PI * 0.5, Vector3(0, 10, 0)), mn, mx);
	EXPECT_NEAR(mn, 9, 1e-5);
	EXPECT_NEAR(mx, 11, 1e-5);

	Vector3 r, n;
	ASSERT_TRUE(b.intersect_segment(Vector3(5, 0, 0), Vector3(-5, 0, 0), r, n));
	EXPECT_EQ(r, Vector3(1, 0, 0));
	EXPECT_EQ(n, Vector3(1, 0, 0));
	ASSERT_TRUE(b.intersect_segment(Vector3(0, 0, 0), Vector3(5, 0, 0), r, n));
	EXPECT_EQ(r, Vector3(0, 0, 0)); // starting inside: hit at the start
	EXPECT_EQ(n, Vector3(0, 0, 0));
}

TEST(ShapeSW, CapsuleFeaturesAndSegments) {
	// Radius 1 and height 2, where the height is that of the straight part alone. The caps add a
	// radius at both ends, so the capsule reaches 2 / 2 + 1 = 2 along z.
	auto c = capsule(1, 2);
	EXPECT_EQ(c->get_aabb(), AABB(Vector3(-1, -1, -2), Vector3(2, 2, 4)));
	// Seen from the side, the support is the straight line on the wall, given by its ends at z = 1
	// and z = -1 where the caps begin.
	EXPECT_EQ(supports_of(*c, Vector3(1, 0, 0)), (std::vector<Vector3>{ Vector3(1, 0, 1), Vector3(1, 0, -1) }));
	EXPECT_EQ(supports_of(*c, Vector3(0, 0, 1)), std::vector<Vector3>{ Vector3(0, 0, 2) });
	EXPECT_EQ(c->get_support(Vector3(1, 0, 0)), Vector3(1, 0, -1)); // z = 0 takes the lower cap

	real_t mn, mx;
	c->project_range(Vector3(0, 0, 1), at(0, 0, 5), mn, mx);
	EXPECT_EQ(mn, 3);
	EXPECT_EQ(mx, 7);

	Vector3 r, n;
	// Two segments for the two parts of the surface: the first comes down the axis and meets the
	// top cap at z = 2, the second crosses at z = 0.5, inside the straight part, and meets the
	// wall at the radius.
	ASSERT_TRUE(c->intersect_segment(Vector3(0, 0, 5), Vector3(0, 0, -5), r, n));
	EXPECT_EQ(r, Vector3(0, 0, 2));
	EXPECT_EQ(n, Vector3(0, 0, 1));
	ASSERT_TRUE(c->intersect_segment(Vector3(4, 0, 0.5f), Vector3(-4, 0, 0.5f), r, n));
	EXPECT_EQ(r, Vector3(1, 0, 0.5f));
	EXPECT_EQ(n, Vector3(1, 0, 0));

	// Bounding-box moments: e = (1, 1, 2), k = 1.
	EXPECT_EQ(c->get_moment_of_inertia(3), Vector3(5, 5, 2));

	Dictionary data = c->get_data();
	EXPECT_EQ(float(data["radius"]), 1.0f);
	EXPECT_EQ(float(data["height"]), 2.0f);
}

TEST(ShapeSW, CapsuleRefusesDataWithoutBothKeys) {
	struct Row {
		const char *name;
		Variant data;
		const char *message;
	};
	// The radius key is looked for before the height key. A value that is not a dictionary
	// converts to an empty one, so it lacks both keys and is reported for the radius.
	Dictionary only_height, only_radius;
	only_height["height"] = 5;
	only_radius["radius"] = 5;
	const Row rows[] = {
		{ "no radius", only_height, "Condition ' !d.has(\"radius\") ' is true." },
		{ "no height", only_radius, "Condition ' !d.has(\"height\") ' is true." },
		{ "not a dictionary", Variant(3.0), "Condition ' !d.has(\"radius\") ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		auto c = capsule(1, 2);
		SlotOwner owner;
		owner.take(c.get());
		OutputCapture capture;
		c->set_data(row.data);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ row.message });
		EXPECT_EQ(owner.changed, 0);
		EXPECT_EQ(c->get_radius(), 1);
		EXPECT_EQ(c->get_height(), 2);
		// The owner is declared after the shape and so is destroyed before it. Without this call
		// the shape's destructor would find the owner still registered and call into an object
		// that is gone. The other tests that pair a local owner with a longer-lived shape end the
		// same way.
		c->remove_owner(&owner);
	}
}

// A NaN size passes every comparison, and an infinite one makes bounds that
// are not finite; both are refused, so the shape keeps its bounds and data
// (which the body's inertia comes from) and no owner hears of it. The NaN
// keeps the report it had.
TEST(ShapeSW, SizesThatAreNotFiniteAreRefusedAndLeaveTheShapeAsItWas) {
	const real_t nan = NAN, inf = INFINITY;
	Dictionary nan_height, nan_radius;
	// The other value beside the bad one is valid in these dictionaries, so a refusal can come
	// only from the one named by the row. The pair of keys is complete too, which gets the data
	// past the missing-key checks.
	nan_height["height"] = nan;
	nan_height["radius"] = 1;
	nan_radius["height"] = 2;
	nan_radius["radius"] = nan;
	Dictionary inf_height, inf_radius;
	inf_height["height"] = inf;
	inf_height["radius"] = 1;
	inf_radius["height"] = 2;
	inf_radius["radius"] = -inf;
	struct Row {
		const char *name;
		std::unique_ptr<ShapeSW> shape;
		Variant bad;
		const char *message;
	};
	Row rows[] = {
		{ "plane normal", std::unique_ptr<ShapeSW>(new PlaneShapeSW), Plane(Vector3(0, nan, 0), 2), "Condition ' shape_has_nan(new_plane.normal) || Math::is_nan(new_plane.d) ' is true." },
		{ "plane distance", std::unique_ptr<ShapeSW>(new PlaneShapeSW), Plane(Vector3(0, 1, 0), nan), "Condition ' shape_has_nan(new_plane.normal) || Math::is_nan(new_plane.d) ' is true." },
		{ "ray length", std::unique_ptr<ShapeSW>(new RayShapeSW), nan, "Condition ' Math::is_nan(new_length) ' is true." },
		{ "sphere radius", sphere(1), nan, "Condition ' Math::is_nan(new_radius) ' is true." },
		{ "box extent", box(Vector3(1, 2, 3)), Vector3(1, nan, 3), "Condition ' shape_has_nan(new_half_extents) ' is true." },
		{ "capsule height", capsule(1, 2), nan_height, "Condition ' Math::is_nan(new_height) || Math::is_nan(new_radius) ' is true." },
		{ "capsule radius", capsule(1, 2), nan_radius, "Condition ' Math::is_nan(new_height) || Math::is_nan(new_radius) ' is true." },
		{ "plane normal infinite", std::unique_ptr<ShapeSW>(new PlaneShapeSW), Plane(Vector3(0, inf, 0), 2), "Condition ' !shape_finite(new_plane.normal) || !shape_finite(new_plane.d) ' is true." },
		{ "plane distance infinite", std::unique_ptr<ShapeSW>(new PlaneShapeSW), Plane(Vector3(0, 1, 0), -inf), "Condition ' !shape_finite(new_plane.normal) || !shape_finite(new_plane.d) ' is true." },
		{ "ray length infinite", std::unique_ptr<ShapeSW>(new RayShapeSW), inf, "Condition ' !shape_finite(new_length) ' is true." },
		{ "sphere radius infinite", sphere(1), inf, "Condition ' !shape_finite(new_radius) ' is true." },
		{ "box extent infinite", box(Vector3(1, 2, 3)), Vector3(1, 2, -inf), "Condition ' !shape_finite(new_half_extents) ' is true." },
		{ "capsule height infinite", capsule(1, 2), inf_height, "Condition ' !shape_finite(new_height) || !shape_finite(new_radius) ' is true." },
		{ "capsule radius minus infinite", capsule(1, 2), inf_radius, "Condition ' !shape_finite(new_height) || !shape_finite(new_radius) ' is true." },
	};
	// The planes and rays in the table are bare new objects, while the helpers for the other
	// shapes take sizes up front. Giving these good data first means the refusal below has real
	// values to preserve.
	for (Row &row : rows) {
		if (row.shape->get_type() == PhysicsServer::SHAPE_PLANE)
			row.shape->set_data(Plane(Vector3(0, 1, 0), 2));
		else if (row.shape->get_type() == PhysicsServer::SHAPE_RAY)
			row.shape->set_data(2.0);
	}
	for (Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Bounds, inertia and data are read before the bad call and compared after it. The data is
		// held as text, so one comparison serves planes, numbers, vectors and dictionaries alike.
		const AABB aabb = row.shape->get_aabb();
		const Vector3 inertia = row.shape->get_moment_of_inertia(1);
		const String data = row.shape->get_data();
		SlotOwner owner;
		owner.take(row.shape.get());
		{
			OutputCapture capture;
			row.shape->set_data(row.bad);
			EXPECT_EQ(capture.errors(), std::vector<std::string>{ row.message });
		}
		EXPECT_EQ(owner.changed, 0);
		EXPECT_EQ(row.shape->get_aabb(), aabb);
		EXPECT_EQ(row.shape->get_moment_of_inertia(1), inertia);
		EXPECT_EQ(String(row.shape->get_data()), data);
		row.shape->remove_owner(&owner);
	}
}

// ---- Convex polygon -------------------------------------------------------

TEST(ShapeSW, ConvexCubeSupportFeatures) {
	auto c = convex(cube_points(Vector3(1, 1, 1)));
	const Geometry::MeshData &m = c->get_mesh();
	// The hull merges coplanar triangles: six faces of four corners and twelve edges, where plain
	// triangles would give twelve faces. The four-point supports below depend on that.
	ASSERT_EQ(m.faces.size(), 6);
	ASSERT_EQ(m.edges.size(), 12);

	std::vector<Vector3> top = supports_of(*c, Vector3(0, 0, 1));
	ASSERT_EQ(top.size(), 4u);
	for (const Vector3 &p : top) {
		EXPECT_EQ(p.z, 1);
	}
	// The corners run around the face: each next one is an edge away.
	for (int i = 0; i < 4; i++) {
		// Neighbouring corners of this cube are 2 apart, squared 4. Corners given out of turn
		// would step across a diagonal and give 8.
		EXPECT_EQ((top[i] - top[(i + 1) % 4]).length_squared(), 4);
	}
	// A smaller limit cuts the list short without changing its order, so the first three corners
	// come back.
	std::vector<Vector3> three = supports_of(*c, Vector3(0, 0, 1), 3);
	EXPECT_EQ(three, std::vector<Vector3>(top.begin(), top.begin() + 3));
	for (const Vector3 &p : supports_of(*c, Vector3(0, 0, -1))) {
		EXPECT_EQ(p.z, -1);
	}

	// Halfway between +x and +z the two faces share an edge. Which end comes first is left open,
	// so the check is that the ends have opposite y.
	std::vector<Vector3> edge = supports_of(*c, Vector3(0.70710677f, 0, 0.70710677f));
	ASSERT_EQ(edge.size(), 2u);
	EXPECT_EQ(edge[0].x, 1);
	EXPECT_EQ(edge[0].z, 1);
	EXPECT_EQ(edge[1].x, 1);
	EXPECT_EQ(edge[1].z, 1);
	EXPECT_EQ(edge[0].y, -edge[1].y);

	EXPECT_EQ(supports_of(*c, Vector3(0.57735026f, 0.57735026f, 0.57735026f)), std::vector<Vector3>{ Vector3(1, 1, 1) });
	EXPECT_EQ(c->get_moment_of_inertia(3), Vector3(2, 2, 2));

	Vector3 r, n;
	ASSERT_TRUE(c->intersect_segment(Vector3(0.5f, 0.25f, 5), Vector3(0.5f, 0.25f, -5), r, n));
	EXPECT_EQ(r, Vector3(0.5f, 0.25f, 1));
	EXPECT_EQ(n, Vector3(0, 0, 1));
}

TEST(ShapeSW, ConvexKeepsGivenPointsButNeverSupportsAnInteriorOne) {
	std::vector<Vector3> pts = cube_points(Vector3(1, 2, 3));
	pts.push_back(Vector3(0.5f, 0.5f, 0.5f));
	auto c = convex(pts);
	// The stored data is the points as given, eight corners and the inner one, and the inertia
	// matches a box with the same half extents. The inner point must still not win in the
	// directions tried below, since a hull corner lies farther out.
	EXPECT_EQ(DVector<Vector3>(c->get_data()).size(), 9);
	EXPECT_EQ(c->get_moment_of_inertia(3), Vector3(13, 10, 5));
	for (const Vector3 &dir : { Vector3(1, 0, 0), Vector3(0.6f, 0.8f, 0), Vector3(0.48f, 0.6f, 0.64f) }) {
		EXPECT_NE(c->get_support(dir), Vector3(0.5f, 0.5f, 0.5f));
	}
}

TEST(ShapeSW, ConvexReportsTheFirstOfTwoFacesBothFacingTheNormal) {
	// A box with a low ridge on top: the two roof faces share the ridge and
	// both lie within the face threshold of straight up, so the first of
	// them in the hull's face order is the one reported.
	auto hull = convex({ Vector3(-1, -1, -1), Vector3(1, -1, -1), Vector3(-1, 1, -1), Vector3(1, 1, -1),
			Vector3(-1, -1, 1), Vector3(-1, 1, 1), Vector3(0, -1, 1.01), Vector3(0, 1, 1.01),
			Vector3(1, -1, 1), Vector3(1, 1, 1) });
	const Geometry::MeshData &mesh = hull->get_mesh();
	// Besides straight up, the directions lean along the ridge and to either side of it. The last
	// two each favour a different roof face, yet the answer must remain the first face in hull
	// order and not the better aligned one.
	for (const Vector3 &dir : { Vector3(0, 0, 1), Vector3(0, 0.002, 1).normalized(), Vector3(0.001, 0, 1).normalized(), Vector3(-0.001, 0, 1).normalized() }) {
		SCOPED_TRACE(testing::Message() << "dir " << dir.x << " " << dir.y << " " << dir.z);
		Vector3 top = hull->get_support(dir);
		// Works out the expected face independently of the shape's own search: a candidate must
		// hold the support point and have a normal within 0.9998 of the direction. The ridge rises
		// 0.01 over a width of 1, so straight up both roof normals score about 0.99995.
		int facing = 0, first = -1;
		for (int f = 0; f < mesh.faces.size(); f++) {
			bool holds_top = false;
			for (int k = 0; k < mesh.faces[f].indices.size(); k++) {
				holds_top = holds_top || mesh.vertices[mesh.faces[f].indices[k]] == top;
			}
			if (holds_top && mesh.faces[f].plane.normal.dot(dir) > 0.9998) {
				facing++;
				first = first < 0 ? f : first;
			}
		}
		// If just one face qualified, the comparison below would say nothing about which of two is
		// chosen, so the test stops here.
		ASSERT_EQ(facing, 2);
		std::vector<Vector3> expected;
		for (int k = 0; k < mesh.faces[first].indices.size(); k++) {
			expected.push_back(mesh.vertices[mesh.faces[first].indices[k]]);
		}
		EXPECT_EQ(supports_of(*hull, dir), expected);
	}
}

TEST(ShapeSW, ConvexWithoutAVolumeStaysAsItWas) {
	struct Row {
		const char *name;
		std::vector<Vector3> pts;
	};
	const Row rows[] = {
		{ "no points", {} },
		{ "one point repeated", { Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1) } },
		{ "coplanar", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0) } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// A shape that never had a hull is not taken for a solid, and its
		// queries answer from no points without reading any.
		ConvexPolygonShapeSW fresh;
		SlotOwner owner;
		owner.take(&fresh);
		fresh.set_data(points(row.pts));
		EXPECT_FALSE(fresh.is_configured());
		EXPECT_EQ(owner.changed, 0);
		// Starting at 7 proves that the query writes both results; a range left untouched would
		// not read as 0.
		real_t mn = 7, mx = 7;
		fresh.project_range(Vector3(1, 0, 0), Transform(), mn, mx);
		EXPECT_EQ(mn, 0);
		EXPECT_EQ(mx, 0);
		EXPECT_TRUE(supports_of(fresh, Vector3(1, 0, 0)).empty());
		fresh.remove_owner(&owner);

		// One that had a hull keeps it.
		auto kept = convex(cube_points(Vector3(1, 1, 1)));
		// The refused points leave the old hull in place whole: its eight points, its configured
		// state and its supports.
		kept->set_data(points(row.pts));
		EXPECT_TRUE(kept->is_configured());
		EXPECT_EQ(DVector<Vector3>(kept->get_data()).size(), 8);
		EXPECT_EQ(kept->get_support(Vector3(0.57735026f, 0.57735026f, 0.57735026f)), Vector3(1, 1, 1));
	}
}

// ---- Motion and face ------------------------------------------------------

TEST(ShapeSW, MotionShapeSweepsItsShape) {
	auto s = sphere(1);
	MotionShapeSW m;
	EXPECT_TRUE(m.is_configured());
	// The motion shape is set up through its fields and keeps a plain pointer, so the sphere must
	// stay alive while it is queried. It counts as configured from construction, with no
	// set_data() needed.
	m.shape = s.get();
	m.motion = Vector3(0, 0, 4);

	real_t mn, mx;
	// The range covers the sphere at both ends of the motion: -1 to 1 at the start and 3 to 5 at
	// the end, together -1 to 5. On the opposite axis the same span reads -5 to 1.
	m.project_range(Vector3(0, 0, 1), Transform(), mn, mx);
	EXPECT_EQ(mn, -1);
	EXPECT_EQ(mx, 5);
	m.project_range(Vector3(0, 0, -1), Transform(), mn, mx);
	EXPECT_EQ(mn, -5);
	EXPECT_EQ(mx, 1);
	// The motion is added to the support when the direction runs along it: 1 + 4 = 5. Against it
	// or square to it, the support is that of the shape at its start.
	EXPECT_EQ(m.get_support(Vector3(0, 0, 1)), Vector3(0, 0, 5));
	EXPECT_EQ(m.get_support(Vector3(0, 0, -1)), Vector3(0, 0, -1));
	EXPECT_EQ(m.get_support(Vector3(1, 0, 0)), Vector3(1, 0, 0));

	// Turned a quarter about X so that local +z is world -y, the motion
	// runs along world -y.
	m.project_range(Vector3(0, -1, 0), turned(Vector3(1, 0, 0), -Math_PI * 0.5, Vector3()), mn, mx);
	EXPECT_NEAR(mn, -1, 1e-5);
	EXPECT_NEAR(mx, 5, 1e-5);
	// Data passed this way is not kept: reading it back gives an empty Variant.
	m.set_data(5);
	EXPECT_EQ(m.get_data(), Variant());
}

TEST(ShapeSW, FaceSupportsAndTwoSidedSegments) {
	FaceShapeSW f;
	EXPECT_TRUE(f.is_configured());
	f.vertex[0] = Vector3(0, 0, 0);
	f.vertex[1] = Vector3(2, 0, 0);
	f.vertex[2] = Vector3(0, 0, 2);
	// The face does not work out its normal from the corners; whoever fills them in sets it too.
	// This corner order gives +y, and reversing two corners would give -y.
	f.normal = Plane(f.vertex[0], f.vertex[1], f.vertex[2]).normal;
	EXPECT_EQ(f.normal, Vector3(0, 1, 0));

	struct Row {
		const char *name;
		Vector3 dir;
		std::vector<Vector3> expected;
	};
	// For the corner row the dot products are 0, 1.2 and 1.6, so the third vertex wins alone.
	// Across edge 1 the second and third tie. Against the normal the three corners tie, and the
	// first edge is the one returned.
	const Row rows[] = {
		{ "along the normal: the face", Vector3(0, 1, 0), { f.vertex[0], f.vertex[1], f.vertex[2] } },
		{ "against it: never the face", Vector3(0, -1, 0), { f.vertex[0], f.vertex[1] } },
		{ "a corner", Vector3(0.6f, 0, 0.8f), { f.vertex[2] } },
		{ "across edge 1", Vector3(0.70710677f, 0, 0.70710677f), { f.vertex[1], f.vertex[2] } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(supports_of(f, row.dir), row.expected);
	}

	for (real_t side : { 1.0f, -1.0f }) {
		Vector3 r, n;
		ASSERT_TRUE(f.intersect_segment(Vector3(0.5f, side, 0.5f), Vector3(0.5f, -side, 0.5f), r, n));
		EXPECT_EQ(r, Vector3(0.5f, 0, 0.5f));
		EXPECT_EQ(n, Vector3(0, side, 0)); // faces the segment's start
	}
	Vector3 r, n;
	// Two misses: a segment that starts on the face and leaves it, and one that passes half a unit
	// above, parallel to it.
	EXPECT_FALSE(f.intersect_segment(Vector3(0.5f, 0, 0.5f), Vector3(0.5f, 1, 0.5f), r, n));
	EXPECT_FALSE(f.intersect_segment(Vector3(-1, 0.5f, 0), Vector3(3, 0.5f, 0), r, n));
}

// ---- Concave polygon ------------------------------------------------------

namespace {

std::vector<const FaceShapeSW *> g_seen;
std::vector<std::vector<Vector3>> g_seen_faces;

// Copies the corners out at once, so the record does not depend on how long the face handed over
// stays valid or unchanged. The cast needs the culled shape to pass faces, as the concave shapes
// here do.
void record_face(void *p_userdata, ShapeSW *p_convex) {
	const FaceShapeSW *f = static_cast<const FaceShapeSW *>(p_convex);
	g_seen_faces.push_back({ f->vertex[0], f->vertex[1], f->vertex[2] });
}

// Clears the shared list before the walk and returns a copy, so an earlier result survives the
// next call.
std::vector<std::vector<Vector3>> cull_of(const ConcaveShapeSW &p_shape, const AABB &p_box) {
	g_seen_faces.clear();
	p_shape.cull(p_box, record_face, nullptr);
	return g_seen_faces;
}

// Two flat triangles at y = 0 with a gap between x = 1 and x = 2. Giving the right one first lets
// the tests tell the order of the tree from the order of the input; several tests also use this
// mesh as the good state that a refused change must preserve.
const std::vector<Vector3> TWO_SIDE_BY_SIDE = {
	Vector3(2, 0, 0),
	Vector3(3, 0, 0),
	Vector3(2, 0, 1), // larger centre x, given first
	Vector3(0, 0, 0),
	Vector3(1, 0, 0),
	Vector3(0, 0, 1),
};

} // namespace

TEST(ShapeSW, ConcaveTreeAndCull) {
	auto one = mesh({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) });
	EXPECT_EQ(cull_of(*one, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2))).size(), 1u);
	// A flat triangle counts for a box whose y range strictly holds 0...
	EXPECT_EQ(cull_of(*one, AABB(Vector3(0.1f, -0.5f, 0.1f), Vector3(0.1f, 1, 0.1f))).size(), 1u);
	// ...not for one that ends at y = 0, nor one that only touches its box.
	EXPECT_TRUE(cull_of(*one, AABB(Vector3(0.1f, -1, 0.1f), Vector3(0.1f, 1, 0.1f))).empty());
	EXPECT_TRUE(cull_of(*one, AABB(Vector3(1, -1, 0), Vector3(1, 2, 1))).empty());

	// Two triangles along x: the left leaf holds the smaller centre x.
	auto two = mesh(TWO_SIDE_BY_SIDE);
	// The walk returns the triangles sorted along x, while the data read back below keeps the
	// order in which they were given.
	std::vector<std::vector<Vector3>> both = cull_of(*two, AABB(Vector3(-1, -1, -1), Vector3(5, 2, 3)));
	ASSERT_EQ(both.size(), 2u);
	EXPECT_EQ(both[0][0], Vector3(0, 0, 0));
	EXPECT_EQ(both[1][0], Vector3(2, 0, 0));
	EXPECT_EQ(two->get_data(), Variant(points(TWO_SIDE_BY_SIDE)));
	EXPECT_EQ(two->get_aabb(), AABB(Vector3(0, 0, 0), Vector3(3, 0, 1)));
	// 2 × 4 × 6 box of mass 3.
	auto tall = mesh({ Vector3(0, 0, 0), Vector3(2, 4, 0), Vector3(0, 0, 6) });
	// The mesh is weighed as its bounding box: half extents (1, 2, 3) give the same (13, 10, 5) as
	// the solid box of that size.
	EXPECT_EQ(tall->get_moment_of_inertia(3), Vector3(13, 10, 5));
}

// Eight triangles along x, given out of order: a walk down a tree three
// levels deep meets them left to right, and only those the box reaches;
// new data is what the next walk meets.
TEST(ShapeSW, ConcaveCullWalksADeepTreeInOrder) {
	auto row_of = [](const std::vector<int> &p_cells) {
		std::vector<Vector3> tris;
		for (int c : p_cells) {
			tris.insert(tris.end(), { Vector3(c, 0, 0), Vector3(c + 1, 0, 0), Vector3(c, 0, 1) });
		}
		return tris;
	};
	// The first corner of a triangle sits at its cell number, so these x values name the triangles
	// met, in order.
	auto corners_x = [](const std::vector<std::vector<Vector3>> &p_faces) {
		std::vector<real_t> xs;
		for (const std::vector<Vector3> &f : p_faces) {
			xs.push_back(f[0].x);
		}
		return xs;
	};
	auto m = mesh(row_of({ 5, 2, 7, 0, 3, 6, 1, 4 }));
	EXPECT_EQ(corners_x(cull_of(*m, AABB(Vector3(-1, -1, -1), Vector3(10, 2, 3)))), (std::vector<real_t>{ 0, 1, 2, 3, 4, 5, 6, 7 }));
	// The box spans x from 2.5 to 5.5: it starts inside cell 2 and ends inside cell 5, so those
	// two and the cells between them are met.
	EXPECT_EQ(corners_x(cull_of(*m, AABB(Vector3(2.5f, -1, -1), Vector3(3, 2, 3)))), (std::vector<real_t>{ 2, 3, 4, 5 }));

	// Going from eight triangles to two also checks that nothing of the larger old tree is walked.
	m->set_data(points(row_of({ 11, 10 })));
	EXPECT_EQ(corners_x(cull_of(*m, AABB(Vector3(-1, -1, -1), Vector3(20, 2, 3)))), (std::vector<real_t>{ 10, 11 }));
}

// A partial triangle is refused with its own report, even when a point of
// it is not finite as well.
TEST(ShapeSW, ConcaveRefusesAPartialTriangle) {
	auto two = mesh(TWO_SIDE_BY_SIDE);
	// Seven points leave a remainder of 1 after division by 3. The mesh is shared by both rounds,
	// so the second also shows that the first refusal left it usable.
	for (const Vector3 &extra : { Vector3(9, 9, 9), Vector3(NAN, 9, 9) }) {
		SCOPED_TRACE(extra.x);
		SlotOwner owner;
		owner.take(two.get());
		OutputCapture capture;
		std::vector<Vector3> seven = TWO_SIDE_BY_SIDE;
		seven.push_back(extra);
		two->set_data(points(seven));
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' src_face_count%3 ' is true." });
		EXPECT_EQ(owner.changed, 0);
		EXPECT_EQ(cull_of(*two, AABB(Vector3(-1, -1, -1), Vector3(5, 2, 3))).size(), 2u);
		two->remove_owner(&owner);
	}

	// No points at all: an empty shape that answers every query as empty.
	two->set_data(points({}));
	EXPECT_TRUE(cull_of(*two, AABB(Vector3(-1, -1, -1), Vector3(5, 2, 3))).empty());
	Vector3 r, n;
	EXPECT_FALSE(two->intersect_segment(Vector3(0.2f, 1, 0.2f), Vector3(0.2f, -1, 0.2f), r, n));
	real_t mn, mx;
	two->project_range(Vector3(0, 1, 0), Transform(), mn, mx);
	EXPECT_EQ(mn, 0);
	EXPECT_EQ(mx, 0);
}

// A set-up whose allocations fail (as for the faces of a huge mesh) reports
// and leaves the shape as it was, never writing through a failed buffer. A
// mesh of 1,000 triangles asks for about 40,000 bytes for its sorting
// records, then 24,000 and 36,000 for its faces and corners and about
// 72,000 for its tree.
TEST(ShapeSW, ConcaveSetupThatCannotAllocateKeepsTheOldShape) {
	struct Row {
		size_t refuse_above;
		const char *last_report;
	};
	// The first limit refuses the sorting records at once. The second lets through the records,
	// faces and corners, the largest of them about 40,000 bytes, and stops at the tree: 1,000
	// leaves need 2 * 1000 - 1 = 1,999 nodes, about 36 bytes apiece.
	const Row rows[] = {
		{ 10000, "Condition ' bvh_array.resize(src_face_count) != OK ' is true." },
		{ 50000, "Condition ' new_bvh.resize(tree_count ? tree_count * 2 - 1 : 0) != OK ' is true." },
	};
	std::vector<Vector3> many;
	for (int i = 0; i < 1000; i++) {
		many.push_back(Vector3(i, 0, 0));
		many.push_back(Vector3(i + 1, 0, 0));
		many.push_back(Vector3(i, 0, 1));
	}
	// Built before a limit is in force, because its own 3,000 points of three floats take 36,000
	// bytes and would be refused under the lower one.
	const Variant big = points(many);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.refuse_above);
		auto two = mesh(TWO_SIDE_BY_SIDE);
		SlotOwner owner;
		owner.take(two.get());
		std::vector<std::string> errors;
		{
			OutputCapture capture;
			varlo_test::RecordLargestRequest refusing(row.refuse_above);
			two->set_data(big);
			// Copied out because the capture and the allocation limit both end with this block,
			// which leaves the checks that follow free to allocate.
			errors = capture.errors();
		}
		ASSERT_FALSE(errors.empty());
		// The failed request may be reported by other code first, so the test looks at the last
		// message, the one from the set-up itself.
		EXPECT_EQ(errors.back(), row.last_report);
		EXPECT_EQ(owner.changed, 0);
		EXPECT_EQ(two->get_data(), Variant(points(TWO_SIDE_BY_SIDE)));
		EXPECT_EQ(cull_of(*two, AABB(Vector3(-1, -1, -1), Vector3(5, 2, 3))).size(), 2u);
		two->remove_owner(&owner);
	}
}

TEST(ShapeSW, ConcaveSegmentTakesTheNearerTriangleFacingItsStart) {
	// Two stacked triangles, wound opposite ways.
	auto m = mesh({ Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(0, 0, 4),
			Vector3(0, 2, 0), Vector3(0, 2, 4), Vector3(4, 2, 0) });
	// From above the triangle at y = 2 is met first, from below the one at y = 0. By their winding
	// both normals point away from the start, down and up respectively, so the expected values
	// show that the normal is turned to face it.
	for (real_t from : { 5.0f, -5.0f }) {
		Vector3 r, n;
		ASSERT_TRUE(m->intersect_segment(Vector3(1, from, 1), Vector3(1, -from, 1), r, n));
		EXPECT_EQ(r, Vector3(1, from > 0 ? 2 : 0, 1));
		EXPECT_EQ(n, Vector3(0, from > 0 ? 1 : -1, 0));
	}
	// A segment of zero length hits nothing, and the 7s show that the point is not written on a
	// miss.
	Vector3 r(7, 7, 7), n(7, 7, 7);
	EXPECT_FALSE(m->intersect_segment(Vector3(1, 1, 1), Vector3(1, 1, 1), r, n));
	EXPECT_EQ(r, Vector3(7, 7, 7));
}

// ---- Height map -----------------------------------------------------------

TEST(ShapeSW, HeightMapBoxes) {
	struct Row {
		const char *name;
		int w, d;
		float cell;
		std::vector<float> heights;
		AABB box;
	};
	// Samples sit on cell corners, so 3 by 2 samples with cells of 2 span (3 - 1) * 2 = 4 in x and
	// (2 - 1) * 2 = 2 in z. The map starts at the origin and is not centred on it; y runs from the
	// lowest to the highest sample, -1 to 5, a size of 6.
	const Row rows[] = {
		{ "1 x 1", 1, 1, 3, { 7 }, AABB(Vector3(0, 7, 0), Vector3()) },
		{ "2 x 2 flat", 2, 2, 1, { 0, 0, 0, 0 }, AABB(Vector3(), Vector3(1, 0, 1)) },
		{ "3 x 2", 3, 2, 2, { 0, 1, 2, -1, 5, 0 }, AABB(Vector3(0, -1, 0), Vector3(4, 6, 2)) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		auto h = heightmap(row.w, row.d, row.cell, row.heights);
		EXPECT_TRUE(h->is_configured());
		EXPECT_EQ(h->get_aabb(), row.box);
	}
	auto h = heightmap(3, 2, 2, { 0, 1, 2, -1, 5, 0 });
	real_t mn, mx;
	h->project_range(Vector3(0, 1, 0), Transform(), mn, mx);
	EXPECT_EQ(mn, -1);
	EXPECT_EQ(mx, 5);
	// The farthest corner, as every other shape's support.
	EXPECT_EQ(h->get_support(Vector3(1, 1, -1)), Vector3(4, 5, 0));
	EXPECT_EQ(h->get_support(Vector3(-1, -1, 1)), Vector3(0, -1, 2));
	EXPECT_EQ(h->get_width(), 3);
	EXPECT_EQ(h->get_depth(), 2);
	EXPECT_EQ(h->get_cell_size(), 2);
	EXPECT_EQ(h->get_heights().size(), 6);
}

TEST(ShapeSW, HeightMapRefusals) {
	// Both the depth and the heights are absent, and the report names the depth, which shows the
	// order in which keys are looked for.
	Dictionary no_depth_no_heights;
	no_depth_no_heights["width"] = 2;
	no_depth_no_heights["cell_size"] = 1;
	struct Row {
		const char *name;
		Variant data;
		const char *message;
	};
	// The rows follow the checks from the type down to the count of heights. In the last one 65536
	// * 65536 is 2^32, which wraps to 0 in 32 bits and would then match the empty list of heights;
	// the sizes must be refused all the same.
	const Row rows[] = {
		{ "not a dictionary", Variant(5), "Condition ' p_data.get_type()!=Variant::DICTIONARY ' is true." },
		{ "first missing key", no_depth_no_heights, "Condition ' !d.has(\"depth\") ' is true." },
		{ "zero width", heightmap_data(0, 2, 1, {}), "Condition ' width<= 0 ' is true." },
		{ "negative depth", heightmap_data(2, -1, 1, {}), "Condition ' depth<= 0 ' is true." },
		{ "cell of 0.00001", heightmap_data(1, 1, 0.00001f, { 0 }), "Condition ' cell_size<= 0.00001 ' is true." },
		{ "5 heights for 2 x 3", heightmap_data(2, 3, 1, { 0, 0, 0, 0, 0 }), "Condition ' heights.size() != (width*depth) ' is true." },
		{ "sizes whose product wraps", heightmap_data(65536, 65536, 1, {}), "Condition ' heights.size() != (width*depth) ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		auto h = heightmap(2, 2, 1, { 1, 2, 3, 4 });
		OutputCapture capture;
		h->set_data(row.data);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ row.message });
		// A refusal leaves the earlier map in force: width 2, and bounds from height 1 to height
		// 4, a size of 3.
		EXPECT_EQ(h->get_width(), 2);
		EXPECT_EQ(h->get_aabb(), AABB(Vector3(0, 1, 0), Vector3(1, 3, 1)));
	}
	auto fine = heightmap(1, 1, 0.0001f, { 0 });
	EXPECT_TRUE(fine->is_configured());
	OutputCapture capture;
	EXPECT_EQ(fine->get_data(), Variant());
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Method/Function Failed, returning: Variant()" });
}

TEST(ShapeSW, HeightMapCellsAreTwoTrianglesEach) {
	// 3 x 3 samples, cell 1: four cells, eight triangles, flat at y = 0
	// except the centre sample at 1.
	auto h = heightmap(3, 3, 1, { 0, 0, 0, 0, 1, 0, 0, 0, 0 });

	EXPECT_EQ(cull_of(*h, AABB(Vector3(-1, -1, -1), Vector3(4, 3, 4))).size(), 8u);
	// A box over the first cell only, clear of its neighbours' boxes.
	std::vector<std::vector<Vector3>> cell = cull_of(*h, AABB(Vector3(0.1f, -0.5f, 0.1f), Vector3(0.2f, 1, 0.2f)));
	ASSERT_EQ(cell.size(), 2u);
	for (const std::vector<Vector3> &tri : cell) {
		for (const Vector3 &v : tri) {
			EXPECT_LE(v.x, 1);
			EXPECT_LE(v.z, 1);
		}
		// Ground faces up.
		EXPECT_GT((tri[0] - tri[2]).cross(tri[0] - tri[1]).y, 0);
	}
	// Two boxes that reach no triangle: one past the map's edge at x = 2 and z = 2, the other
	// starting at y = 2, above the highest sample at 1.
	EXPECT_TRUE(cull_of(*h, AABB(Vector3(5, -1, 5), Vector3(1, 2, 1))).empty());
	EXPECT_TRUE(cull_of(*h, AABB(Vector3(0.1f, 2, 0.1f), Vector3(1, 1, 1))).empty());

	// Rays find the ground, from above and from below, and the nearer hit.
	Vector3 r, n;
	// The exact hit at y = 0 depends on how the cell is split: this spot lies in the triangle of
	// the three flat corners, not in the one holding the raised centre sample.
	ASSERT_TRUE(h->intersect_segment(Vector3(0.25f, 5, 0.25f), Vector3(0.25f, -5, 0.25f), r, n));
	EXPECT_EQ(r, Vector3(0.25f, 0, 0.25f));
	EXPECT_EQ(n, Vector3(0, 1, 0));
	// Straight down onto the raised sample, where triangles of the four cells meet. Whichever of
	// them answers, the height is 1 up to rounding.
	ASSERT_TRUE(h->intersect_segment(Vector3(1, 5, 1), Vector3(1, -5, 1), r, n));
	EXPECT_NEAR(r.y, 1, 1e-6);
	// From below, the normal faces the start and so points down. Only its sign is checked, as the
	// ground in this cell is not flat throughout.
	ASSERT_TRUE(h->intersect_segment(Vector3(1.75f, -5, 0.25f), Vector3(1.75f, 5, 0.25f), r, n));
	EXPECT_EQ(n.y < 0, true);
	// A segment outside the map and one whose start has a NaN coordinate both count as misses.
	EXPECT_FALSE(h->intersect_segment(Vector3(5, 5, 5), Vector3(5, -5, 5), r, n));
	EXPECT_FALSE(h->intersect_segment(Vector3(NAN, 5, 1), Vector3(1, -5, 1), r, n));

	// One row of samples has no cells.
	auto line = heightmap(3, 1, 1, { 0, 0, 0 });
	EXPECT_TRUE(cull_of(*line, AABB(Vector3(-1, -1, -1), Vector3(4, 3, 4))).empty());
}
