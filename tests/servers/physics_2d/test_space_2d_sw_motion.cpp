/*************************************************************************/
/*  test_space_2d_sw_motion.cpp                                          */
/*************************************************************************/
#include "servers/physics_2d/space_2d_sw.h"

#include "space_scene_fixture.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// No gravity; a wall whose left face is at x = 19 (y from -10 to 10) that
// moves down at 3 and turns at 0.5 rad/s, so its velocity at a point shows.
class MotionScene : public SpaceSceneBase {
protected:
	Body2DSW *wall = nullptr;
	void SetUp() override {
		SpaceSceneBase::SetUp();
		setup_scene(0);
		wall = add_body(PS::BODY_MODE_KINEMATIC, box(1, 10), Vector2(20, 0));
		wall->set_instance_id(7);
		wall->set_shape_metadata(0, "wall");
		wall->set_linear_velocity(Vector2(0, 3));
		wall->set_angular_velocity(0.5f);
	}
};

// A box (half size 1) moved with margin 0.08. The free fraction is found
// by eight halvings, so the travel is a multiple of 1/256 of the motion.
TEST_F(MotionScene, AMotionStopsAtTheWallWithTheExactTravelAndNormal) {
	struct Case {
		const char *name;
		Vector2 from;
		Vector2 motion;
		bool hit;
		Vector2 travel;
		Vector2 remainder;
	};
	const Case cases[] = {
		{ "far from everything", Vector2(0, 50), Vector2(5, 0), false, Vector2(5, 0), Vector2() },
		// 18 free of 30: 0.6, of which 153/256 is known free and 154/256
		// blocked.
		{ "towards the wall", Vector2(0, 0), Vector2(30, 0), true, Vector2(30.0f * 153 / 256, 0), Vector2(30 - 30.0f * 153 / 256, 0) },
		// Overlapping by 0.5 + 0.08: each of the four recovery attempts
		// moves 0.4 of each of the two corner pairs' depth, 0.8 of it in
		// all, so the push is 0.58 × (1 − 0.2⁴) = 0.579072, counted in.
		{ "out of an overlap, away", Vector2(18.5f, 0), Vector2(-5, 0), false, Vector2(-5.57907104f, 0), Vector2() },
		{ "out of an overlap, back in", Vector2(19.5f, 0), Vector2(5, 0), true, Vector2(-1.51887894f, 0), Vector2(5 - 5.0f * 3 / 256, 0) },
		{ "standing still, free", Vector2(0, 0), Vector2(), false, Vector2(), Vector2() },
		{ "standing still, overlapping", Vector2(18.5f, 0), Vector2(), false, Vector2(-0.579071045f, 0), Vector2() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Body2DSW *b = add_body(PS::BODY_MODE_KINEMATIC, box(1, 1), c.from);
		PS::MotionResult r;
		r.collider_shape = 99; // a miss leaves the collision fields alone
		EXPECT_EQ(c.hit, space->test_body_motion(b, c.motion, 0.08f, &r));
		EXPECT_EQ(c.hit, space->test_body_motion(b, c.motion, 0.08f, nullptr));
		EXPECT_EQ(c.travel, r.motion);
		EXPECT_EQ(c.remainder, r.remainder);
		if (c.hit) {
			// The first of the two equally deep corner contacts, on the wall's
			// face; the normal points out of the wall towards the body.
			EXPECT_EQ(Vector2(19, 1), r.collision_point);
			EXPECT_EQ(Vector2(-1, 0), r.collision_normal);
			EXPECT_EQ(Vector2(-0.5f * 1, 0.5f * -1 + 3), r.collider_velocity);
			EXPECT_EQ(wall->get_self(), r.collider);
			EXPECT_EQ(7u, r.collider_id);
			EXPECT_EQ(0, r.collider_shape);
			EXPECT_EQ(String("wall"), String(r.collider_metadata));
		} else {
			EXPECT_EQ(99, r.collider_shape);
			EXPECT_EQ(0u, r.collider_id);
		}
		// Nothing moved.
		EXPECT_EQ(c.from, b->get_transform().get_origin());
		free_object(b);
	}
}

// What the body may not collide with neither blocks nor pushes it.
TEST_F(MotionScene, ObstaclesItCannotHitLetTheBodyPass) {
	struct Case {
		const char *name;
		int kind;
	};
	const Case cases[] = { { "a body", 0 }, { "an area", 1 }, { "a trigger shape", 2 }, { "masks apart", 3 }, { "its exception", 4 }, { "the obstacle's exception", 5 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Body2DSW *b = add_body(PS::BODY_MODE_KINEMATIC, box(1, 1), Vector2(0, 50));
		CollisionObject2DSW *obstacle;
		if (c.kind == 1) {
			obstacle = add_area(box(1, 1), Vector2(4.5f, 50)); // overlaps at the start
		} else {
			Body2DSW *o = add_body(PS::BODY_MODE_STATIC, box(1, 1), Vector2(4.5f, 50));
			obstacle = o;
			if (c.kind == 2)
				o->set_shape_as_trigger(0, true);
			if (c.kind == 3)
				o->set_layer_mask(2), o->set_collision_mask(2);
			if (c.kind == 4)
				b->add_exception(o->get_self());
			if (c.kind == 5)
				o->add_exception(b->get_self());
		}
		PS::MotionResult r;
		EXPECT_EQ(c.kind == 0, space->test_body_motion(b, Vector2(10, 0), 0.08f, &r));
		if (c.kind != 0) {
			EXPECT_EQ(Vector2(10, 0), r.motion);
		}
		free_object(obstacle);
		free_object(b);
	}
}

TEST_F(MotionScene, ABodyWithoutSolidShapesMovesFreely) {
	for (bool trigger : { false, true }) {
		SCOPED_TRACE(trigger);
		Body2DSW *b = add_body(PS::BODY_MODE_KINEMATIC, trigger ? box(1, 1) : nullptr, Vector2(0, 0));
		if (trigger)
			b->set_shape_as_trigger(0, true);
		PS::MotionResult r;
		EXPECT_FALSE(space->test_body_motion(b, Vector2(30, 0), 0.08f, &r));
		EXPECT_EQ(Vector2(30, 0), r.motion);
		EXPECT_EQ(Vector2(), r.remainder);
		free_object(b);
	}
}


// A one-way platform (direction down, +y): a body coming from above lands,
// one coming from below or starting inside it passes; the motion test and
// the cast query agree.
TEST_F(MotionScene, AOneWayPlatformStopsOnlyFromItsSide) {
	Body2DSW *platform = add_body(PS::BODY_MODE_STATIC, box(5, 0.5f), Vector2(0, 100));
	platform->set_one_way_collision_direction(Vector2(0, 1));
	platform->set_one_way_collision_max_depth(1);
	struct Case {
		const char *name;
		Vector2 from, motion;
		bool blocked;
	};
	const Case cases[] = {
		{ "from above", Vector2(0, 95), Vector2(0, 10), true },
		{ "from below", Vector2(0, 105), Vector2(0, -10), false },
		{ "from inside", Vector2(0, 100), Vector2(0, 10), false },
	};
	RectangleShape2DSW *shape = box(1, 1);
	RID probe = shape_rid(shape);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Body2DSW *b = add_body(PS::BODY_MODE_KINEMATIC, shape, c.from);
		PS::MotionResult r;
		EXPECT_EQ(c.blocked, space->test_body_motion(b, c.motion, 0, &r));
		if (c.blocked) {
			EXPECT_EQ(c.motion * (89 / 256.0f), r.motion); // 3.5 of 10 free: 0.35 lies in [89, 90] / 256
			EXPECT_EQ(Vector2(0, -1), r.collision_normal);
		} else {
			EXPECT_EQ(c.motion, r.motion);
		}
		float safe = 7, unsafe = 7;
		Set<RID> self;
		self.insert(b->get_self());
		EXPECT_TRUE(space->get_direct_state()->cast_motion(probe, Matrix32(0, c.from), c.motion, 0, safe, unsafe, self));
		EXPECT_EQ(c.blocked ? 89 / 256.0f : 1.0f, safe);
		free_object(b);
	}
}


// A sweep by NaN or infinity cannot be made: the motion test and the cast
// report it and answer "blocked where it stands" instead of "free".
TEST_F(MotionScene, ASweepThatIsNotFiniteIsRefused) {
	Body2DSW *b = add_body(PS::BODY_MODE_KINEMATIC, box(1, 1), Vector2(0, 0));
	RID probe = shape_rid(box(1, 1));
	struct Case {
		const char *name;
		Vector2 motion;
		float margin;
		Matrix32 xform;
	};
	const Case cases[] = {
		{ "NaN motion", Vector2(NAN, 0), 0, Matrix32() },
		{ "infinite motion", Vector2(0, -INFINITY), 0, Matrix32() },
		{ "NaN margin", Vector2(5, 0), NAN, Matrix32() },
		{ "NaN transform", Vector2(5, 0), 0, Matrix32(0, Vector2(NAN, 0)) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		varlo_test::OutputCapture out;
		bool xform_only = c.xform.get_origin().x != c.xform.get_origin().x;
		if (!xform_only) {
			PS::MotionResult r;
			r.motion = Vector2(7, 7);
			EXPECT_FALSE(space->test_body_motion(b, c.motion, c.margin, &r));
			EXPECT_EQ(Vector2(7, 7), r.motion);
		}
		float safe = 7, unsafe = 7;
		EXPECT_FALSE(space->get_direct_state()->cast_motion(probe, c.xform, c.motion, c.margin, safe, unsafe));
		EXPECT_EQ(7, safe);
		EXPECT_EQ(7, unsafe);
		EXPECT_EQ(xform_only ? 1u : 2u, out.errors().size());
	}
}

} // namespace
