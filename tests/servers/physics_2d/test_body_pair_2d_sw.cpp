/*************************************************************************/
/*  test_body_pair_2d_sw.cpp                                             */
/*************************************************************************/
#include "servers/physics_2d/body_pair_2d_sw.h"

#include "space_scene_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

// Reaches into a pair's contact cache.
class BodyPair2DSWTest {
public:
	static void add(BodyPair2DSW *p_pair, const Vector2 &p_a, const Vector2 &p_b) { p_pair->_contact_added_callback(p_a, p_b); }
	static void validate(BodyPair2DSW *p_pair) { p_pair->_validate_contacts(); }
	static int count(const BodyPair2DSW *p_pair) { return p_pair->contact_count; }
	static Vector2 local_A(const BodyPair2DSW *p_pair, int p_idx) { return p_pair->contacts[p_idx].local_A; }
	static float &impulse(BodyPair2DSW *p_pair, int p_idx) { return p_pair->contacts[p_idx].acc_normal_impulse; }
	static bool &reused(BodyPair2DSW *p_pair, int p_idx) { return p_pair->contacts[p_idx].reused; }
};

namespace {

typedef BodyPair2DSWTest BPT;

// Gravity 10 down, a static floor whose top is at y = 0.
class BodyPairScene : public SpaceSceneBase {
protected:
	Body2DSW *floor = nullptr;

	void SetUp() override {
		SpaceSceneBase::SetUp();
		setup_scene(10);
		floor = add_body(PS::BODY_MODE_STATIC, box(100, 10), Vector2(0, 10));
	}

	Body2DSW *drop(Shape2DSW *p_shape, const Vector2 &p_pos) {
		Body2DSW *b = add_body(PS::BODY_MODE_RIGID, p_shape, p_pos);
		b->set_state(PS::BODY_STATE_CAN_SLEEP, true);
		return b;
	}
};

// The solver lets a resting contact sink to the allowed penetration (0.01)
// and no further; each body then falls asleep where it stands.
TEST_F(BodyPairScene, ADroppedBodyComesToRestOnTheFloor) {
	struct Case {
		const char *name;
		bool is_box;
		Vector2 start;
		Vector2 rest; // exact, after 300 steps at 60 Hz
	};
	const Case cases[] = {
		{ "box", true, Vector2(0, -5), Vector2(-0.000504373864f, -0.989998221f) },
		{ "circle", false, Vector2(30, -5), Vector2(30, -0.989997447f) },
	};
	std::vector<Body2DSW *> bodies;
	for (const Case &c : cases)
		bodies.push_back(drop(c.is_box ? (Shape2DSW *)box(1, 1) : (Shape2DSW *)circle(1), c.start));

	step(300);

	for (size_t i = 0; i < bodies.size(); i++) {
		SCOPED_TRACE(cases[i].name);
		Vector2 pos = bodies[i]->get_transform().get_origin();
		EXPECT_EQ(cases[i].rest.x, pos.x);
		EXPECT_EQ(cases[i].rest.y, pos.y);
		EXPECT_NEAR(-1 + 0.01, pos.y, 1e-4); // half size 1, sunk by the allowed penetration
		EXPECT_FALSE(bodies[i]->is_active());
	}
}

TEST_F(BodyPairScene, AStackOfBoxesStands) {
	const Vector2 rest[4] = {
		Vector2(-0.000120451863f, -0.997119188f),
		Vector2(0.000505336444f, -2.99146247f),
		Vector2(0.000979049713f, -4.98313332f),
		Vector2(0.000678087818f, -6.97317839f),
	};
	Body2DSW *b[4];
	for (int i = 0; i < 4; i++)
		b[i] = drop(box(1, 1), Vector2(0, -1.0f - 2.0f * i));

	step(600);

	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		Vector2 pos = b[i]->get_transform().get_origin();
		EXPECT_EQ(rest[i].x, pos.x);
		EXPECT_EQ(rest[i].y, pos.y);
		// Each box sits on the one below, each contact at most the allowed
		// penetration deep; none slides or tips.
		EXPECT_LE(pos.y, -1.0f - 2.0f * i + 0.01f * (i + 1));
		EXPECT_GE(pos.y, -1.0f - 2.0f * i);
		EXPECT_LT(std::fabs(pos.x), 2e-3);
		EXPECT_LT(std::fabs(b[i]->get_transform().get_rotation()), 1e-3);
		EXPECT_FALSE(b[i]->is_active());
	}
}

// What keeps a pair from being solved lets the box fall through the floor.
TEST_F(BodyPairScene, FilteredPairsLetTheBodyThrough) {
	struct Case {
		const char *name;
		int filter;
	};
	const Case cases[] = { { "solid", 0 }, { "masks", 1 }, { "exception on the body", 2 }, { "exception on the floor", 3 }, { "trigger shape", 4 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Body2DSW *b = drop(box(1, 1), Vector2(0, -2));
		b->set_max_contacts_reported(4);
		switch (c.filter) {
			case 1:
				b->set_layer_mask(2);
				b->set_collision_mask(2);
				break;
			case 2: b->add_exception(floor->get_self()); break;
			case 3: floor->add_exception(b->get_self()); break;
			case 4: b->set_shape_as_trigger(0, true); break;
		}
		step(60);
		if (c.filter == 0) {
			EXPECT_LT(b->get_transform().get_origin().y, -0.98);
		} else {
			EXPECT_GT(b->get_transform().get_origin().y, 0.5);
		}
		// A trigger's contacts are reported though never solved.
		if (c.filter == 4) {
			EXPECT_GT(b->get_contact_count(), 0);
		}
		floor->remove_exception(b->get_self());
		b->set_space(nullptr);
	}
}

// A pair's setup takes slot 0 from a copy beside the body's transform:
// every change to the slot reaches it, whether or not the body's pairs are
// made again. Each body rests on the floor first, then its slot 0 changes
// so that the box's bottom is 2 lower or higher than the origin says.
TEST_F(BodyPairScene, APairSetsUpWithWhatSlotZeroHoldsNow) {
	struct Case {
		const char *name;
		int change;
		real_t rest_before, rest_after; // the origin's height on the floor
	};
	const Case cases[] = {
		{ "transform moved down", 0, -0.99f, -2.99f },
		{ "shape made taller", 1, -0.99f, -2.99f },
		{ "slot 0 removed, slot 1 renumbered", 2, -2.99f, -0.99f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Body2DSW *b = add_body(PS::BODY_MODE_RIGID, c.change == 2 ? box(1, 3) : box(1, 1), Vector2(0, -4));
		if (c.change == 2)
			b->add_shape(box(1, 1));
		step(90);
		EXPECT_NEAR(c.rest_before, b->get_transform().get_origin().y, 0.02);
		switch (c.change) {
			case 0: b->set_shape_transform(0, Matrix32(0, Vector2(0, 2))); break;
			case 1: b->set_shape(0, box(1, 3)); break;
			case 2: b->remove_shape(0); break;
		}
		step(120);
		EXPECT_NEAR(c.rest_after, b->get_transform().get_origin().y, 0.02);
		b->set_space(nullptr);
	}
}

// A small box at 10 units a step passes a thin floor between two steps
// unless its continuous collision detection catches it.
TEST_F(BodyPairScene, FastBodiesStopOnAThinFloorOnlyWithContinuousDetection) {
	struct Case {
		PS::CCDMode mode;
		bool stops;
	};
	const Case cases[] = {
		{ PS::CCD_MODE_DISABLED, false },
		{ PS::CCD_MODE_CAST_RAY, true },
		{ PS::CCD_MODE_CAST_SHAPE, true },
	};
	Body2DSW *thin = add_body(PS::BODY_MODE_STATIC, box(100, 0.05f), Vector2(0, -30));
	for (const Case &c : cases) {
		SCOPED_TRACE((int)c.mode);
		Body2DSW *b = drop(box(0.1f, 0.1f), Vector2(0, -55));
		b->set_continuous_collision_detection_mode(c.mode);
		b->set_linear_velocity(Vector2(0, 600));
		step(6);
		EXPECT_EQ(c.stops, b->get_transform().get_origin().y < -30) << b->get_transform().get_origin().y;
		b->set_space(nullptr);
	}
	thin->set_space(nullptr);
}

// The bias divides by the step: a pair refuses a step that is not positive.
TEST_F(BodyPairScene, SetupRefusesAStepThatIsNotPositive) {
	Body2DSW *b = drop(box(1, 1), Vector2(0, -0.995f));
	BodyPair2DSW pair(b, 0, floor, 0);
	for (float dt : { 0.0f, -1.0f, NAN }) {
		SCOPED_TRACE(dt);
		OutputCapture out;
		EXPECT_FALSE(pair.setup(dt));
		EXPECT_EQ(std::vector<std::string>{ "Condition ' !(p_step > 0) ' is true. returned: false" }, out.errors());
		EXPECT_EQ(0, pair.get_contact_count());
	}
	EXPECT_TRUE(pair.setup(1.0f / 60));
	EXPECT_EQ(2, pair.get_contact_count());
}

// The cache, with both bodies at the origin so that the points are their
// own local points: recycle radius 0.01; a third point drops the shallowest
// of the three, each measured along its own normal.
TEST_F(BodyPairScene, TheContactCacheRecyclesAndDropsTheShallowest) {
	struct Add {
		Vector2 a, b;
		bool next_step = false; // validate first, as a new step does
	};
	struct Case {
		const char *name;
		std::vector<Add> adds;
		std::vector<float> local_A_x; // the cache afterwards
		std::vector<float> impulses;
	};
	// Each add sets the impulse of every entry to its index + 1 first, so
	// a recycled entry shows the impulse it took over.
	const Case cases[] = {
		{ "within the radius", { { Vector2(0, 0), Vector2(0, 1) }, { Vector2(0.005f, 0), Vector2(0.005f, 1) } }, { 0.005f }, { 1 } },
		{ "exactly at the radius", { { Vector2(0, 0), Vector2(0, 1) }, { Vector2(0.01f, 0), Vector2(0.01f, 1) } }, { 0, 0.01f }, { 1, 0 } },
		// A point stays on the body that makes it while the other slides
		// under it: one end near is the same point.
		{ "only A's end near", { { Vector2(0, 0), Vector2(0, 1) }, { Vector2(0.005f, 0), Vector2(0.5f, 1) } }, { 0.005f }, { 1 } },
		{ "only B's end near", { { Vector2(0, 0), Vector2(0, 1) }, { Vector2(0.5f, 0), Vector2(0.005f, 1) } }, { 0.5f }, { 1 } },
		{ "the nearer of two cached", { { Vector2(0, 0), Vector2(0, 1) }, { Vector2(0.012f, 0), Vector2(0.5f, 1) }, { Vector2(0.008f, 0), Vector2(0.5f, 2) } }, { 0, 0.008f }, { 1, 2 } },
		{ "a shallower third is dropped", { { Vector2(0, 0), Vector2(0, 1) }, { Vector2(1, 0), Vector2(1, 2) }, { Vector2(2, 0), Vector2(2, 0.5f) } }, { 0, 1 }, { 1, 2 } },
		{ "a deeper third replaces the shallowest", { { Vector2(0, 0), Vector2(0, 1) }, { Vector2(1, 0), Vector2(1, 2) }, { Vector2(2, 0), Vector2(2, 3) } }, { 2, 1 }, { 0, 2 } },
		{ "on a tie the cached entry goes", { { Vector2(0, 0), Vector2(0, 1) }, { Vector2(1, 0), Vector2(1, 2) }, { Vector2(2, 0), Vector2(2, 1) } }, { 2, 1 }, { 0, 2 } },
		// The last step's entries are gone at the next validation: however
		// deep they are, this step's points take their places first.
		{ "this step's points replace the last step's", { { Vector2(0, 0), Vector2(0, 1) }, { Vector2(1, 0), Vector2(1, 2) }, { Vector2(2, 0), Vector2(2, 0.5f), true }, { Vector2(3, 0), Vector2(3, 3) } }, { 2, 3 }, { 1, 0 } },
		{ "then the shallowest of this step's goes", { { Vector2(0, 0), Vector2(0, 1) }, { Vector2(1, 0), Vector2(1, 2), true }, { Vector2(2, 0), Vector2(2, 3) }, { Vector2(3, 0), Vector2(3, 0.5f) } }, { 2, 1 }, { 1, 2 } },
	};
	Body2DSW *a = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2());
	Body2DSW *b = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2());
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		BodyPair2DSW pair(a, 0, b, 0);
		for (const Add &add : c.adds) {
			for (int i = 0; i < BPT::count(&pair); i++)
				BPT::impulse(&pair, i) = i + 1;
			if (add.next_step)
				BPT::validate(&pair);
			BPT::add(&pair, add.a, add.b);
		}
		ASSERT_EQ((int)c.local_A_x.size(), BPT::count(&pair));
		for (int i = 0; i < BPT::count(&pair); i++) {
			EXPECT_EQ(c.local_A_x[i], BPT::local_A(&pair, i).x) << i;
			EXPECT_EQ(c.impulses[i], BPT::impulse(&pair, i)) << i;
		}
	}
}

// Validation erases what was not reported again, moving the last entry
// into the gap.
TEST_F(BodyPairScene, ValidationErasesStaleContacts) {
	Body2DSW *a = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2());
	Body2DSW *b = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2());
	BodyPair2DSW pair(a, 0, b, 0);
	BPT::add(&pair, Vector2(0, 0), Vector2(0, 1)); // depth 1
	BPT::add(&pair, Vector2(1, 0), Vector2(1, 2)); // depth 2
	BPT::reused(&pair, 0) = false;

	BPT::validate(&pair);
	ASSERT_EQ(1, BPT::count(&pair));
	EXPECT_EQ(1, BPT::local_A(&pair, 0).x);
	EXPECT_FALSE(BPT::reused(&pair, 0));

	BPT::validate(&pair); // not reported since: gone
	EXPECT_EQ(0, BPT::count(&pair));
}


// A step that is not positive is refused before anything runs: a resting
// box keeps its place and its velocity, with one report per step.
TEST_F(BodyPairScene, AStepThatIsNotPositiveMovesNothing) {
	Body2DSW *b = drop(box(1, 1), Vector2(0, -5));
	step(120);
	Matrix32 rest = b->get_transform();
	Vector2 velocity = b->get_linear_velocity();
	for (float dt : { 0.0f, -1.0f / 60, NAN }) {
		SCOPED_TRACE(dt);
		OutputCapture out;
		step(3, dt);
		EXPECT_EQ(3u, out.errors().size());
		EXPECT_EQ(rest, b->get_transform());
		EXPECT_EQ(velocity, b->get_linear_velocity());
	}
	step(1);
	EXPECT_FALSE(std::isnan(b->get_transform().get_origin().y));
}


// A one-way platform (direction down, +y) holds a box that falls onto it
// and lets one rise through it from below (to land on it on the way
// down); without the one-way direction the rising box bounces off its
// underside to the floor. A kinematic platform pairs with the box in
// either order, so both orders are tried.
TEST_F(BodyPairScene, AOneWayPlatformHoldsOnlyWhatComesFromItsSide) {
	struct Case {
		const char *name;
		PS::BodyMode platform_mode;
		bool platform_first;
		bool from_below;
		bool one_way;
		float rest_y;
	};
	const float on_platform = -21.49f, on_floor = -0.99f;
	const Case cases[] = {
		{ "static, from above", PS::BODY_MODE_STATIC, true, false, true, on_platform },
		{ "static, from below", PS::BODY_MODE_STATIC, true, true, true, on_platform },
		{ "kinematic first, from above", PS::BODY_MODE_KINEMATIC, true, false, true, on_platform },
		{ "kinematic second, from above", PS::BODY_MODE_KINEMATIC, false, false, true, on_platform },
		{ "kinematic first, from below", PS::BODY_MODE_KINEMATIC, true, true, true, on_platform },
		{ "kinematic second, from below", PS::BODY_MODE_KINEMATIC, false, true, true, on_platform },
		{ "solid, from below", PS::BODY_MODE_STATIC, true, true, false, on_floor },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Body2DSW *platform = nullptr;
		Body2DSW *b = nullptr;
		for (int i = 0; i < 2; i++) {
			if ((i == 0) == c.platform_first) {
				platform = add_body(c.platform_mode, box(5, 0.5f), Vector2(0, -20));
				if (c.one_way)
					platform->set_one_way_collision_direction(Vector2(0, 1));
			} else {
				b = drop(box(1, 1), Vector2(0, c.from_below ? -18.0f : -24.0f));
			}
		}
		if (c.from_below)
			b->set_linear_velocity(Vector2(0, -12)); // up by 7.2, well past the platform
		step(300);
		float y = b->get_transform().get_origin().y;
		EXPECT_LE(y, c.rest_y + 1e-4f); // resting, sunk by at most the allowed penetration
		EXPECT_GE(y, c.rest_y - 0.01f);
		free_object(b);
		free_object(platform);
	}
}


// Friction is the product of the two bodies' values, restitution the
// larger of their bounces.
TEST_F(BodyPairScene, FrictionAndBounceComeFromBothBodies) {
	struct Case {
		const char *name;
		float friction, floor_friction;
		float bounce, floor_bounce;
		bool slides, bounces;
	};
	const Case cases[] = {
		{ "rough on rough", 1, 1, 0, 0, false, false },
		{ "smooth body", 0, 1, 0, 0, true, false },
		{ "smooth floor", 1, 0, 0, 0, true, false },
		{ "bouncy body", 1, 1, 1, 0, false, true },
		{ "bouncy floor", 1, 1, 0, 1, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		floor->set_param(PS::BODY_PARAM_FRICTION, c.floor_friction);
		floor->set_param(PS::BODY_PARAM_BOUNCE, c.floor_bounce);
		Body2DSW *b = drop(circle(1), Vector2(0, -3));
		b->set_param(PS::BODY_PARAM_FRICTION, c.friction);
		b->set_param(PS::BODY_PARAM_BOUNCE, c.bounce);
		b->set_linear_velocity(Vector2(5, 0));
		b->set_state(PS::BODY_STATE_CAN_SLEEP, false);
		float highest_after_bounce = 0;
		bool bounced = false;
		for (int i = 0; i < 60; i++) {
			step(1);
			float y = b->get_transform().get_origin().y;
			bounced |= b->get_linear_velocity().y < -1; // thrown back up
			if (bounced)
				highest_after_bounce = MIN(highest_after_bounce, y);
		}
		EXPECT_EQ(c.bounces, bounced);
		if (c.bounces) {
			EXPECT_LT(highest_after_bounce, -2.5f); // back up most of the 2 it fell
		}
		// A ball rolls under friction; without it, it keeps sliding
		// without turning.
		EXPECT_EQ(c.slides, b->get_angular_velocity() == 0);
		if (c.slides) {
			EXPECT_EQ(5, b->get_linear_velocity().x);
		}
		free_object(b);
	}
}

// Two bodies that do not move under impulses only report their contacts,
// with the depth; a pair of them is never solved.
TEST_F(BodyPairScene, ImmovablePairsReportContactsButAreNotSolved) {
	Body2DSW *b = add_body(PS::BODY_MODE_KINEMATIC, box(1, 1), Vector2(0, -0.75f)); // 0.25 deep
	BodyPair2DSW pair(b, 0, floor, 0);
	EXPECT_FALSE(pair.setup(1.0f / 60)); // nobody asks for contacts
	EXPECT_EQ(0, pair.get_contact_count());

	b->set_max_contacts_reported(4);
	EXPECT_TRUE(pair.setup(1.0f / 60));
	EXPECT_FALSE(pair.is_colliding());
	ASSERT_EQ(2, b->get_contact_count());
	Physics2DDirectBodyStateSW::singleton->body = b;
	for (int i = 0; i < 2; i++) {
		EXPECT_EQ(floor->get_self(), body_state->get_contact_collider(i));
		EXPECT_EQ(Vector2(0, -1), body_state->get_contact_local_normal(i)); // out of the floor
	}
	pair.solve(1.0f / 60);
	EXPECT_EQ(Vector2(), b->get_linear_velocity());
}


// A moving platform is the pair's first body when it moves into the box:
// its one-way side must be judged the same way round. Rising under a box
// resting on a shelf it lifts the box like a solid platform; sinking onto
// the box from above it passes through.
TEST_F(BodyPairScene, AMovingOneWayPlatformJudgesItsSideEitherWayRound) {
	struct Case {
		const char *name;
		bool one_way;
		float start_y, rise; // per step
		float box_y; // after 120 steps
	};
	const Case cases[] = {
		{ "solid, rising", false, 3, 0.05f, -4.2f },
		{ "one-way, rising", true, 3, 0.05f, -4.2f },
		{ "one-way, sinking", true, -8, -0.05f, -1.48f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Body2DSW *shelf = add_body(PS::BODY_MODE_STATIC, box(0.5f, 0.5f), Vector2(0, -30));
		Body2DSW *b = drop(box(1, 1), Vector2(0, -31.5f));
		b->set_state(PS::BODY_STATE_CAN_SLEEP, false);
		step(60); // resting on the shelf
		Body2DSW *platform = add_body(PS::BODY_MODE_KINEMATIC, box(5, 0.25f), Vector2(0, -30 + c.start_y));
		if (c.one_way)
			platform->set_one_way_collision_direction(Vector2(0, 1));
		for (int k = 0; k < 120; k++) {
			platform->set_state(PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(0, -30 + c.start_y - k * c.rise)));
			step(1);
		}
		int platform_position = -1;
		for (const Body2DSW::ConstraintMap::Element *E = platform->get_constraint_map().front(); E; E = E->next()) {
			if (E->key()->get_body_count() == 2 && (E->key()->get_body_ptr()[0] == b || E->key()->get_body_ptr()[1] == b))
				platform_position = E->get();
		}
		EXPECT_EQ(0, platform_position); // what this test is about
		EXPECT_NEAR(-30 + c.box_y, b->get_transform().get_origin().y, 0.05f);
		free_object(b);
		free_object(platform);
		free_object(shelf);
	}
}

// ---- stacks at a game's scale -------------------------------------------------

// What a game's space gets from its World2D: gravity 98 px/s², contacts
// recycled within 1 px, kept to 1.5 px apart and let sink 0.3 px; 32-px
// boxes with friction 0.6 on a wide static floor whose top is y = 0.
class PixelStackScene : public SpaceSceneBase {
protected:
	static constexpr float HALF = 16;

	void SetUp() override {
		SpaceSceneBase::SetUp();
		setup_scene(98);
		space->set_param(PS::SPACE_PARAM_CONTACT_RECYCLE_RADIUS, 1.0);
		space->set_param(PS::SPACE_PARAM_CONTACT_MAX_SEPARATION, 1.5);
		space->set_param(PS::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION, 0.3);
		floor_body = add_body(PS::BODY_MODE_STATIC, box(2000, HALF), Vector2(0, HALF));
		box_shape = box(HALF, HALF);
	}

	Body2DSW *floor_body = nullptr;
	RectangleShape2DSW *box_shape = nullptr;
	std::vector<Body2DSW *> boxes;
	std::vector<Vector2> starts;

	Body2DSW *place(const Vector2 &p_pos) {
		Body2DSW *b = add_body(PS::BODY_MODE_RIGID, box_shape, p_pos);
		b->set_param(PS::BODY_PARAM_FRICTION, 0.6);
		b->set_max_contacts_reported(8);
		boxes.push_back(b);
		starts.push_back(p_pos);
		return b;
	}

	// Rows of touching boxes, each one box shorter than the one below.
	void pyramid(int p_base) {
		for (int row = 0; row < p_base; row++) {
			int count = p_base - row;
			for (int i = 0; i < count; i++)
				place(Vector2((float(i) - float(count - 1) * 0.5f) * 2 * HALF, -HALF - row * 2 * HALF));
		}
	}

	// The contacts body p_index reports with p_collider.
	int contacts_with(int p_index, const Body2DSW *p_collider) {
		Physics2DDirectBodyStateSW state;
		state.body = boxes[p_index];
		int n = 0;
		for (int i = 0; i < state.get_contact_count(); i++)
			n += state.get_contact_collider(i) == p_collider->get_self();
		return n;
	}

	// Every box still where it was put: sunk no more than the allowed
	// penetration of each contact beneath it (plus p_slack), slid sideways
	// by no more than p_slide and tipped by no more than p_tip.
	void expect_standing(float p_slack, float p_slide, float p_tip) {
		for (size_t i = 0; i < boxes.size(); i++) {
			SCOPED_TRACE(i);
			Vector2 pos = boxes[i]->get_transform().get_origin();
			int below = int(std::lround(-starts[i].y / (2 * HALF) + 0.5)); // rows down to the floor
			EXPECT_LT(pos.y - starts[i].y, 0.3f * below + p_slack);
			EXPECT_LT(std::fabs(pos.x - starts[i].x), p_slide);
			EXPECT_LT(std::fabs(boxes[i]->get_transform().get_rotation()), p_tip);
		}
	}
};

// A box resting flat holds a contact at each corner of its bottom edge, not
// one that rocks from corner to corner; so does each box of a column, and
// the column of 10 stands through 10 s.
TEST_F(PixelStackScene, AColumnOfTenRestsOnTwoContactsUnderEachBox) {
	for (int i = 0; i < 10; i++)
		place(Vector2(0, -HALF - i * 2 * HALF));
	for (int s = 0; s < 600; s++) {
		step(1);
		if (s < 120)
			continue; // settling
		for (int i = 0; i < 10; i++) {
			SCOPED_TRACE(i);
			ASSERT_EQ(2, contacts_with(i, i == 0 ? floor_body : boxes[i - 1])) << "step " << s;
		}
	}
	expect_standing(0.1f, 0.1f, 0.01f);
}

TEST_F(PixelStackScene, APyramidWithABaseOfFortyStandsForTenSeconds) {
	pyramid(40);
	step(600);
	// The boxes near the top shuffle a little (a box of 32 px, 1°).
	expect_standing(1.0f, 2.0f, 0.02f);
}

} // namespace

// The contact solve's clamps give what MAX and CLAMP give, bit for bit:
// signed zeros, infinities, NaNs on either side and a range turned round
// (a negative friction) included.
TEST(BodyPairClamps, MatchTheMacrosToTheBit) {
	const float inf = INFINITY, nan = NAN;
	const float values[] = { 0.0f, -0.0f, 1.5f, -1.5f, 3.0f, -3.0f, inf, -inf, nan, -nan, 1e-40f };
	const auto bits = [](float p_f) {
		uint32_t u;
		memcpy(&u, &p_f, sizeof(u));
		return u;
	};
	for (float a : values) {
		for (float b : values) {
			EXPECT_EQ(bits(body_pair_max(a, b)), bits(MAX(a, b))) << a << " " << b;
			for (float c : values)
				EXPECT_EQ(bits(body_pair_clamp(a, b, c)), bits(CLAMP(a, b, c))) << a << " " << b << " " << c;
		}
	}
}
