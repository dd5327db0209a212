/*************************************************************************/
/*  test_space_2d_sw_queries.cpp                                         */
/*************************************************************************/
#include "servers/physics_2d/space_2d_sw.h"

#include "space_scene_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Runs the direct-state queries of a 2D space (ray, point, shape, cast, contacts, rest) against
// one small scene and compares the answers with numbers worked out from its geometry. SetUp builds
// the scene anew for each test, and the queries go through the state object taken from that space.
// No test steps the space, so the ball stays at the origin although it has velocities. Outputs are
// often preset to odd values, so that a refused query can be seen to leave them alone.
typedef Physics2DDirectSpaceState DSS;

// No gravity. A floor with its top at y = 9 (x from -10 to 10), a ball of
// radius 1 at the origin spinning and moving, an area at (20, 0) and a
// character box at (-20, 0).
class QueryScene : public SpaceSceneBase {
protected:
	Body2DSW *floor = nullptr;
	Body2DSW *ball = nullptr;
	Area2DSW *area = nullptr;
	Body2DSW *character = nullptr;
	Physics2DDirectSpaceStateSW *dss = nullptr;

	void SetUp() override {
		SpaceSceneBase::SetUp();
		setup_scene(0);
		// Sizes are half extents and y grows downwards: a half height of 1 centred on y = 10 puts
		// the top at 9.
		floor = add_body(PS::BODY_MODE_STATIC, box(10, 1), Vector2(0, 10));
		// The id and the shape's metadata are what the shape and rest queries must hand back for a
		// hit on the floor.
		floor->set_instance_id(11);
		floor->set_shape_metadata(0, "floor");
		ball = add_body(PS::BODY_MODE_RIGID, circle(1), Vector2(0, 0));
		// Read by the rest query alone, which reports the velocity at the contact point.
		ball->set_linear_velocity(Vector2(1, 2));
		ball->set_angular_velocity(2);
		area = add_area(box(2, 2), Vector2(20, 0));
		character = add_body(PS::BODY_MODE_CHARACTER, box(1, 1), Vector2(-20, 0));
		dss = space->get_direct_state();
	}
};

TEST_F(QueryScene, ARayReportsTheNearestHitWithItsNormal) {
	struct Case {
		const char *name;
		Vector2 from, to;
		Set<RID> exclude;
		bool hit;
		Vector2 position, normal;
		// Null in the row that misses, so the loop must leave that row before it reads this.
		Body2DSW *hit_body;
	};
	Set<RID> no_ball;
	no_ball.insert(ball->get_self());
	// The ball's top is at y = -1: a ray down from -5 meets it after 4 units, while one that ends
	// at -3 stops 2 short. With the ball excluded the same long ray goes on to the floor's top at
	// 9.
	const Case cases[] = {
		{ "the ball first", Vector2(0, -5), Vector2(0, 20), Set<RID>(), true, Vector2(0, -1), Vector2(0, -1), ball },
		{ "the ball excluded", Vector2(0, -5), Vector2(0, 20), no_ball, true, Vector2(0, 9), Vector2(0, -1), floor },
		{ "from the side", Vector2(-5, 0), Vector2(5, 0), Set<RID>(), true, Vector2(-1, 0), Vector2(-1, 0), ball },
		{ "short of everything", Vector2(0, -5), Vector2(0, -3), Set<RID>(), false, Vector2(), Vector2(), nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		DSS::RayResult r;
		// No shape here has index 99, so finding it still there after a miss shows that the result
		// was not written.
		r.shape = 99;
		EXPECT_EQ(c.hit, dss->intersect_ray(c.from, c.to, r, c.exclude));
		if (!c.hit) {
			EXPECT_EQ(99, r.shape); // untouched
			continue;
		}
		EXPECT_EQ(c.position, r.position);
		EXPECT_EQ(c.normal, r.normal);
		EXPECT_EQ(c.hit_body->get_self(), r.rid);
		EXPECT_EQ(c.hit_body->get_instance_id(), r.collider_id);
		EXPECT_EQ(0, r.shape);
	}
	// The area is found only when asked for.
	DSS::RayResult r;
	EXPECT_FALSE(dss->intersect_ray(Vector2(15, 0), Vector2(25, 0), r));
	// The layer mask is spelled out just to reach the type mask after it. The area reaches 2 to
	// each side of x = 20, hence the entry at 18.
	EXPECT_TRUE(dss->intersect_ray(Vector2(15, 0), Vector2(25, 0), r, Set<RID>(), 0xFFFFFFFF, DSS::TYPE_MASK_AREA));
	EXPECT_EQ(Vector2(18, 0), r.position);
	EXPECT_EQ(area->get_self(), r.rid);
}

TEST_F(QueryScene, ARayRefusesWhileTheSpaceSteps) {
	// The lock stands in for a step in progress. The ray would otherwise hit the ball, so the
	// refusal comes from the lock.
	space->lock();
	OutputCapture out;
	DSS::RayResult r;
	EXPECT_FALSE(dss->intersect_ray(Vector2(0, -5), Vector2(0, 20), r));
	EXPECT_EQ(std::vector<std::string>{ "Condition ' space->locked ' is true. returned: false" }, out.errors());
	space->unlock();
}

// The filter: layers, kinds by body mode, exclusion, and (points only)
// pickability.
TEST_F(QueryScene, APointFindsTheShapesThatPassTheFilter) {
	Set<RID> no_ball;
	no_ball.insert(ball->get_self());
	struct Case {
		const char *name;
		Vector2 point;
		Set<RID> exclude;
		// A candidate must share a bit with the layers and be of a kind named in the types; a
		// layer mask of 0 therefore finds nothing.
		uint32_t layers, types;
		std::vector<RID> found;
	};
	const Case cases[] = {
		{ "the ball", Vector2(0.5f, 0), Set<RID>(), 0xFFFFFFFF, DSS::TYPE_MASK_COLLISION, { ball->get_self() } },
		{ "rigid bodies only", Vector2(0.5f, 0), Set<RID>(), 0xFFFFFFFF, DSS::TYPE_MASK_RIGID_BODY, { ball->get_self() } },
		{ "static bodies only", Vector2(0.5f, 0), Set<RID>(), 0xFFFFFFFF, DSS::TYPE_MASK_STATIC_BODY, {} },
		{ "excluded", Vector2(0.5f, 0), no_ball, 0xFFFFFFFF, DSS::TYPE_MASK_COLLISION, {} },
		{ "no layer", Vector2(0.5f, 0), Set<RID>(), 0, DSS::TYPE_MASK_COLLISION, {} },
		{ "an area, not asked for", Vector2(20, 0), Set<RID>(), 0xFFFFFFFF, DSS::TYPE_MASK_COLLISION, {} },
		{ "an area, asked for", Vector2(20, 0), Set<RID>(), 0xFFFFFFFF, DSS::TYPE_MASK_AREA, { area->get_self() } },
		{ "a character, without its bit", Vector2(-20, 0), Set<RID>(), 0xFFFFFFFF, DSS::TYPE_MASK_COLLISION & ~DSS::TYPE_MASK_CHARACTER_BODY, {} },
		{ "a character, with it", Vector2(-20, 0), Set<RID>(), 0xFFFFFFFF, DSS::TYPE_MASK_CHARACTER_BODY, { character->get_self() } },
		{ "nothing there", Vector2(0, 5), Set<RID>(), 0xFFFFFFFF, DSS::TYPE_MASK_COLLISION, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Room for 4 where a row expects at most one, so a surplus result would show in the count
		// instead of being cut off.
		DSS::ShapeResult r[4];
		int n = dss->intersect_point(c.point, r, 4, c.exclude, c.layers, c.types);
		// Must stop the test on a mismatch: the loop below indexes the expected list up to n.
		ASSERT_EQ((int)c.found.size(), n);
		for (int i = 0; i < n; i++)
			EXPECT_EQ(c.found[i], r[i].rid);
	}

	DSS::ShapeResult r[4];
	EXPECT_EQ(0, dss->intersect_point(Vector2(0.5f, 0), r, 0));
	// Comes last because it changes the ball, which the queries above need pickable.
	ball->set_pickable(false);
	EXPECT_EQ(0, dss->intersect_point(Vector2(0.5f, 0), r, 4));
}

// Each shape of an object is its own candidate; the count stops at the
// room given.
TEST_F(QueryScene, APointReportsEachShapeAndStopsAtTheRoomGiven) {
	// Starts without a shape; the 40 circles then all lie on the same spot, so one point is inside
	// each of them.
	Body2DSW *stack = add_body(PS::BODY_MODE_STATIC, nullptr, Vector2(50, 0));
	stack->set_instance_id(33);
	for (int i = 0; i < 40; i++)
		stack->add_shape(circle(1));
	// One more than the 40 shapes: the first query leaves entries past its room to look at, and
	// the second shows the count ending with the shapes, not with the room.
	std::vector<DSS::ShapeResult> r(41);
	EXPECT_EQ(32, dss->intersect_point(Vector2(50, 0), r.data(), 32));
	for (int i = 0; i < 32; i++) {
		EXPECT_EQ(stack->get_self(), r[i].rid);
		EXPECT_EQ(33u, r[i].collider_id);
	}
	EXPECT_EQ(RID(), r[32].rid); // nothing past the room
	EXPECT_EQ(40, dss->intersect_point(Vector2(50, 0), r.data(), 41));
}

TEST_F(QueryScene, AShapeFindsWhatItOverlapsAtItsStart) {
	// At y = 8.5 the probe's underside is at 9.5, past the floor's top at 9. At x = 5 it spans 4
	// to 6, clear of the ball.
	RID probe = shape_rid(box(1, 1));
	DSS::ShapeResult r[4];
	// 0.5 into the floor.
	ASSERT_EQ(1, dss->intersect_shape(probe, Matrix32(0, Vector2(5, 8.5f)), Vector2(), 0, r, 4));
	EXPECT_EQ(floor->get_self(), r[0].rid);
	EXPECT_EQ(String("floor"), String(r[0].metadata));
	// 1 above it: a margin of 1.5 reaches it, a motion alone does not.
	EXPECT_EQ(0, dss->intersect_shape(probe, Matrix32(0, Vector2(5, 7)), Vector2(0, 5), 0, r, 4));
	EXPECT_EQ(1, dss->intersect_shape(probe, Matrix32(0, Vector2(5, 7)), Vector2(), 1.5f, r, 4));
	EXPECT_EQ(0, dss->intersect_shape(probe, Matrix32(0, Vector2(5, 8.5f)), Vector2(), 0, r, 0));
}

TEST_F(QueryScene, QueriesByAnUnknownShapeReportAndTouchNothing) {
	RID stale = shape_rid(box(1, 1));
	// The RID keeps its value but no longer leads to a shape. Freed before the capture starts, so
	// the list below holds the queries' reports alone.
	shape_table.free(stale);
	OutputCapture out;
	DSS::ShapeResult r[4];
	EXPECT_EQ(0, dss->intersect_shape(stale, Matrix32(), Vector2(), 0, r, 4));
	float safe = 7, unsafe = 7;
	EXPECT_FALSE(dss->cast_motion(stale, Matrix32(), Vector2(1, 0), 0, safe, unsafe));
	EXPECT_EQ(7, safe);
	Vector2 pairs[2];
	int count = 7;
	EXPECT_FALSE(dss->collide_shape(stale, Matrix32(), Vector2(), 0, pairs, 1, count));
	EXPECT_EQ(7, count);
	DSS::ShapeRestInfo info;
	EXPECT_FALSE(dss->rest_info(stale, Matrix32(), Vector2(), 0, &info));
	// Two reports per query, in call order: the failed lookup, then the query's own check. The
	// text is compared exactly; __null is how GCC and Clang expand NULL.
	EXPECT_EQ((std::vector<std::string>{
					  "Condition ' !elem ' is true. returned: __null",
					  "Condition ' !shape ' is true. returned: 0",
					  "Condition ' !elem ' is true. returned: __null",
					  "Condition ' !shape ' is true. returned: false",
					  "Condition ' !elem ' is true. returned: __null",
					  "Condition ' !shape ' is true. returned: 0",
					  "Condition ' !elem ' is true. returned: __null",
					  "Condition ' !shape ' is true. returned: 0",
			  }),
			out.errors());
}

// A ball of radius 0.5 cast down at x = 5 has 8.5 free of 10: 0.85 lies
// between 217/256 (free) and 218/256 (touching).
TEST_F(QueryScene, ACastFindsTheFreeFractionByHalvings) {
	RID probe = shape_rid(circle(0.5f));
	struct Case {
		const char *name;
		Vector2 from, motion;
		bool ok;
		// Eight halvings give steps of 1/256, so a blocked cast ends with the two one step apart:
		// 0.85 * 256 = 217.6 gives 217 and 218. These fractions are exact in a float and can be
		// compared for equality. A free path gives 1 for both.
		float safe, unsafe;
	};
	const Case cases[] = {
		{ "onto the floor", Vector2(5, 0), Vector2(0, 10), true, 217 / 256.0f, 218 / 256.0f },
		{ "nothing in the way", Vector2(5, 0), Vector2(0, -10), true, 1, 1 },
		{ "standing still", Vector2(5, 0), Vector2(), true, 1, 1 },
		{ "touching at the start", Vector2(5, 9), Vector2(0, -10), false, 7, 7 },
		// Two obstacles on the way: the ball, 3.5 of 20 away (0.175, between
		// 44/256 and 45/256), stops it before the floor does.
		{ "the ball before the floor", Vector2(0, -5), Vector2(0, 20), true, 44 / 256.0f, 45 / 256.0f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Outside the range 0 to 1, so a 7 left after a refused cast cannot be a computed
		// fraction.
		float safe = 7, unsafe = 7;
		EXPECT_EQ(c.ok, dss->cast_motion(probe, Matrix32(0, c.from), c.motion, 0, safe, unsafe));
		EXPECT_EQ(c.safe, safe);
		EXPECT_EQ(c.unsafe, unsafe);
	}
}

TEST_F(QueryScene, CollideAndRestReportTheContacts) {
	RID probe = shape_rid(box(1, 1));
	Matrix32 sunk(0, Vector2(5, 8.5f)); // half a unit into the floor
	// Each contact takes two entries, the point on the query shape and then the one on the other,
	// so the array must be twice the room passed.
	Vector2 pairs[4];
	int count = 0;
	ASSERT_TRUE(dss->collide_shape(probe, sunk, Vector2(), 0, pairs, 2, count));
	ASSERT_EQ(2, count);
	// Only y is checked, which leaves the order of the two contacts and their x open.
	for (int i = 0; i < 2; i++) {
		EXPECT_EQ(9.5f, pairs[2 * i].y); // on the query box
		EXPECT_EQ(9.0f, pairs[2 * i + 1].y); // on the floor
	}
	EXPECT_TRUE(dss->collide_shape(probe, sunk, Vector2(), 0, pairs, 1, count));
	EXPECT_EQ(1, count);
	// Without room for a contact the answer is false, even though the shapes overlap.
	EXPECT_FALSE(dss->collide_shape(probe, sunk, Vector2(), 0, pairs, 0, count));

	DSS::ShapeRestInfo info;
	ASSERT_TRUE(dss->rest_info(probe, sunk, Vector2(), 0, &info));
	EXPECT_EQ(floor->get_self(), info.rid);
	EXPECT_EQ(11u, info.collider_id);
	EXPECT_EQ(9.0f, info.point.y);
	// Points up, out of the floor and towards the probe.
	EXPECT_EQ(Vector2(0, -1), info.normal);
	EXPECT_EQ(Vector2(), info.linear_velocity);
	EXPECT_EQ(String("floor"), String(info.metadata));

	// Into the spinning ball from its right: the velocity at the contact
	// point (1, 0) from its centre is v + w × r = (1, 2) + (0, 2).
	ASSERT_TRUE(dss->rest_info(probe, Matrix32(0, Vector2(1.5f, 0)), Vector2(), 0, &info));
	EXPECT_EQ(ball->get_self(), info.rid);
	// The point lies on the ball's surface, not on the probe, whose left side is at 1.5 - 1 = 0.5.
	EXPECT_EQ(Vector2(1, 0), info.point);
	EXPECT_EQ(Vector2(1, 4), info.linear_velocity);

	// Merely touching: no depth, no rest contact.
	EXPECT_FALSE(dss->rest_info(probe, Matrix32(0, Vector2(5, 8)), Vector2(), 0, &info));
}

} // namespace
