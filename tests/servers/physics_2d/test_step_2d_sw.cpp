/*************************************************************************/
/*  test_step_2d_sw.cpp                                                  */
/*************************************************************************/
#include "servers/physics_2d/body_pair_2d_sw.h"
#include "servers/physics_2d/step_2d_sw.h"

#include "space_scene_fixture.h"
#include "space_test_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

using varlo_test::OutputCapture;

namespace {

typedef Physics2DServer PS;

// A constraint between bodies that only counts what the stepper asks of it.
class CountingConstraint : public Constraint2DSW {
	Body2DSW *bodies[2] = {};
	int count;

public:
	int setups = 0;
	int solves = 0;
	bool setup(float) override {
		setups++;
		return false; // solve runs anyway
	}
	void solve(float) override { solves++; }
	CountingConstraint(std::initializer_list<Body2DSW *> p_bodies) :
			Constraint2DSW(bodies, p_bodies.size()), count(p_bodies.size()) {
		int i = 0;
		for (Body2DSW *b : p_bodies) {
			bodies[i] = b;
			b->add_constraint(this, i++);
		}
	}
	~CountingConstraint() override {
		for (int i = 0; i < count; i++)
			bodies[i]->remove_constraint(this);
	}
};

// A space without gravity or damping, so that bodies at rest stay at rest.
class StepFixture : public SpaceTestBase {
protected:
	Step2DSW stepper;
	std::vector<std::unique_ptr<Body2DSW>> bodies;

	void SetUp() override {
		SpaceTestBase::SetUp();
		make_default_area(0, Vector2(0, 1));
	}
	void TearDown() override {
		for (std::unique_ptr<Body2DSW> &b : bodies)
			b->set_space(nullptr);
		bodies.clear();
		SpaceTestBase::TearDown();
	}

	Body2DSW *add_body(PS::BodyMode p_mode = PS::BODY_MODE_RIGID) {
		bodies.emplace_back(new Body2DSW);
		Body2DSW *b = bodies.back().get();
		b->set_space(space);
		b->set_mode(p_mode);
		b->set_state(PS::BODY_STATE_CAN_SLEEP, true);
		return b;
	}
};

TEST_F(StepFixture, AnEmptySpaceStillDrainsMovedAreasAndCounts) {
	Area2DSW area;
	area.set_space(space);
	area.set_transform(Matrix32(0, Vector2(3, 3)));
	ASSERT_TRUE(space->get_moved_area_list().first());
	space->set_active_objects(7);
	space->set_island_count(7);
	uint64_t before = stepper.get_step_count();
	stepper.step(space, 0.1, 8);
	EXPECT_FALSE(space->get_moved_area_list().first());
	EXPECT_EQ(0, space->get_active_objects());
	EXPECT_EQ(0, space->get_island_count());
	EXPECT_EQ(before + 1, stepper.get_step_count());
	EXPECT_FALSE(space->is_locked());
	area.set_space(nullptr);
}

TEST_F(StepFixture, IslandsFormThroughConstraintsButNotThroughStaticBodies) {
	Body2DSW *ground = add_body(PS::BODY_MODE_STATIC);
	Body2DSW *a = add_body();
	Body2DSW *b = add_body();
	Body2DSW *lone = add_body();
	lone->set_linear_velocity(Vector2(1, 0)); // awake, in no constraint
	CountingConstraint contact_a({ a, ground }), contact_b({ b, ground });
	stepper.step(space, 0.1, 8);
	EXPECT_EQ(3, space->get_active_objects());
	EXPECT_EQ(2, space->get_island_count()); // the lone body is not counted
	EXPECT_EQ(1, contact_a.setups);
	EXPECT_EQ(8, contact_a.solves);
	EXPECT_EQ(1, contact_b.setups);
	EXPECT_EQ(8, contact_b.solves);
}

TEST_F(StepFixture, AJointIsSetUpOnceAndSolvedPerPass) {
	Body2DSW *a = add_body();
	Body2DSW *b = add_body();
	Body2DSW *c = add_body();
	CountingConstraint ab({ a, b }), bc({ b, c });
	stepper.step(space, 0.1, 8);
	EXPECT_EQ(1, space->get_island_count());
	EXPECT_EQ(1, ab.setups);
	EXPECT_EQ(8, ab.solves);
	EXPECT_EQ(1, bc.setups);
	EXPECT_EQ(8, bc.solves);
}

TEST_F(StepFixture, AnIslandSleepsOrWakesAsAWhole) {
	Body2DSW *a = add_body();
	Body2DSW *b = add_body();
	Body2DSW *c = add_body();
	CountingConstraint ab({ a, b }), bc({ b, c });
	c->set_state(PS::BODY_STATE_SLEEPING, true);
	a->set_linear_velocity(Vector2(5, 0)); // above the threshold
	stepper.step(space, 0.1, 1);
	EXPECT_TRUE(c->is_active()); // woken by the moving body's island
	EXPECT_EQ(3, active_count());

	a->set_linear_velocity(Vector2());
	// still time must exceed 0.5 s: six steps of 0.1 reach 0.6
	for (int i = 0; i < 5; i++)
		stepper.step(space, 0.1, 1);
	EXPECT_EQ(3, active_count());
	stepper.step(space, 0.1, 1);
	EXPECT_FALSE(a->is_active());
	EXPECT_FALSE(b->is_active());
	EXPECT_FALSE(c->is_active());
	EXPECT_EQ(0, active_count());
}

// Bodies an awake island wakes join the active list island by island, the
// island walked last first and each one's bodies from the last taken, each
// at the front: the order the next step walks, sets up and solves them in.
// The list holds b before a (the later first), so b's island is walked
// first and a's bodies come in, a2 then a1, before b1.
TEST_F(StepFixture, WokenBodiesJoinTheActiveListInTheWalksOrder) {
	Body2DSW *a = add_body();
	Body2DSW *a1 = add_body();
	Body2DSW *a2 = add_body();
	Body2DSW *b = add_body();
	Body2DSW *b1 = add_body();
	CountingConstraint chain_1({ a, a1 }), chain_2({ a1, a2 }), other({ b, b1 });
	for (Body2DSW *sleeper : { a1, a2, b1 })
		sleeper->set_state(PS::BODY_STATE_SLEEPING, true);
	a->set_linear_velocity(Vector2(5, 0));
	b->set_linear_velocity(Vector2(0, 5));
	stepper.step(space, 0.1, 1);
	std::vector<Body2DSW *> order;
	for (const SelfList<Body2DSW> *e = space->get_active_body_list().first(); e; e = e->next())
		order.push_back(e->self());
	EXPECT_EQ((std::vector<Body2DSW *>{ b1, a1, a2, b, a }), order);
}

TEST_F(StepFixture, AStoppedKinematicBodyLeavesTheListMidWalk) {
	Body2DSW *moving = add_body();
	Body2DSW *kinematic = add_body(PS::BODY_MODE_KINEMATIC);
	kinematic->set_state(PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(1, 1)));
	Body2DSW *last = add_body();
	moving->set_linear_velocity(Vector2(10, 0));
	last->set_linear_velocity(Vector2(0, 10));
	stepper.step(space, 0.1, 1);
	EXPECT_FALSE(kinematic->is_active());
	EXPECT_EQ(Vector2(1, 0), moving->get_transform().get_origin());
	EXPECT_EQ(Vector2(0, 1), last->get_transform().get_origin());
	EXPECT_EQ(2, active_count());
}

TEST_F(StepFixture, AMovedAreasPairsRunEvenWhenItsBodiesSleep) {
	Body2DSW *sleeper = add_body();
	sleeper->set_state(PS::BODY_STATE_SLEEPING, true);
	Area2DSW area;
	area.set_space(space);
	CountingConstraint pair({ sleeper });
	area.add_constraint(&pair);
	area.set_transform(Matrix32(0, Vector2(2, 0)));
	stepper.step(space, 0.1, 4);
	EXPECT_EQ(1, pair.setups);
	EXPECT_EQ(4, pair.solves);
	stepper.step(space, 0.1, 4); // not moved again: nothing to do
	EXPECT_EQ(1, pair.setups);
	EXPECT_FALSE(sleeper->is_active());
	area.remove_constraint(&pair);
	area.set_space(nullptr);
}

TEST_F(StepFixture, AVeryLongChainIsWalkedWithoutRecursion) {
	const int count = 200000;
	std::vector<std::unique_ptr<CountingConstraint>> links;
	Body2DSW *prev = add_body();
	for (int i = 1; i < count; i++) {
		Body2DSW *b = add_body();
		links.emplace_back(new CountingConstraint({ prev, b }));
		prev = b;
	}
	stepper.step(space, 0.1, 1);
	EXPECT_EQ(1, space->get_island_count());
	EXPECT_EQ(1, links.front()->solves);
	EXPECT_EQ(1, links.back()->solves);
	links.clear();
}

TEST_F(StepFixture, AStepThatIsNotPositiveIsRefused) {
	Body2DSW *kinematic = add_body(PS::BODY_MODE_KINEMATIC);
	kinematic->set_state(PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(1, 1)));
	kinematic->set_state(PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(2, 1)));
	Body2DSW *b = add_body();
	b->set_linear_velocity(Vector2(3, 0));
	const float bad[] = { 0, -0.1f, NAN };
	for (float delta : bad) {
		SCOPED_TRACE(delta);
		uint64_t before = stepper.get_step_count();
		OutputCapture out;
		stepper.step(space, delta, 8);
		ASSERT_EQ(1u, out.errors().size());
		EXPECT_EQ("Condition ' !(p_delta > 0) ' is true.", out.errors()[0]);
		EXPECT_EQ(before, stepper.get_step_count());
		EXPECT_EQ(Vector2(), kinematic->get_linear_velocity());
		EXPECT_EQ(Vector2(), b->get_transform().get_origin());
	}
}

TEST_F(StepFixture, QueuedMassChangesTakeEffectAtTheNextStep) {
	Body2DSW *b = add_body();
	b->set_param(PS::BODY_PARAM_MASS, 4);
	EXPECT_EQ(1.0f, b->get_inv_mass());
	stepper.step(space, 0.1, 1);
	EXPECT_EQ(0.25f, b->get_inv_mass());
	EXPECT_FALSE(space->get_inertia_update_list().first());
}

} // namespace

// ---- contact rows -----------------------------------------------------------

namespace {

class ContactRowsScene : public SpaceSceneBase {
protected:
	struct Setting {
		const char *what;
		int circles;
		int boxes;
		real_t angle; // of every box
		real_t friction;
		real_t bounce;
		int steps;
	};

	void SetUp() override {
		SpaceSceneBase::SetUp();
		setup_scene(98);
	}

	// A floor, two walls and a heap dropped into them; the bits of every
	// body's transform and velocities after the steps. With p_one_by_one
	// each moving body holds an IdleConstraint. r_points counts the contact
	// points solved over the run.
	std::vector<uint32_t> run(const Setting &p_setting, bool p_one_by_one, int &r_points) {
		std::vector<Body2DSW *> bodies;
		bodies.push_back(add_body(PS::BODY_MODE_STATIC, box(60, 5), Vector2(0, 5)));
		bodies.push_back(add_body(PS::BODY_MODE_STATIC, box(5, 60), Vector2(-40, -50)));
		bodies.push_back(add_body(PS::BODY_MODE_STATIC, box(5, 60), Vector2(40, -50)));
		CircleShape2DSW *ball = circle(3);
		RectangleShape2DSW *crate = box(4, 2.5);
		for (int i = 0; i < p_setting.circles + p_setting.boxes; i++) {
			bool is_box = i % 2 ? i / 2 < p_setting.boxes : i / 2 >= p_setting.circles;
			Vector2 pos(-30 + (i * 7) % 60 + 0.37f * i, -4 - 6.5f * (i / 8));
			bodies.push_back(add_body(PS::BODY_MODE_RIGID, is_box ? static_cast<Shape2DSW *>(crate) : ball, pos, is_box ? p_setting.angle * i : 0));
		}
		std::vector<std::unique_ptr<IdleConstraint>> idle;
		for (Body2DSW *b : bodies) {
			b->set_param(PS::BODY_PARAM_FRICTION, p_setting.friction);
			b->set_param(PS::BODY_PARAM_BOUNCE, p_setting.bounce);
			if (p_one_by_one && b->get_mode() == PS::BODY_MODE_RIGID)
				idle.emplace_back(new IdleConstraint(b));
		}
		r_points = 0;
		for (int s = 0; s < p_setting.steps; s++) {
			step(1);
			r_points += touching_contact_points(bodies);
		}
		const std::vector<uint32_t> bits = body_state_bits(bodies);
		idle.clear();
		for (Body2DSW *b : bodies)
			free_object(b);
		return bits;
	}
};

} // namespace

// The rows make the impulses the pairs' own solves make, in the same order:
// every body ends a run on the same bits either way.
TEST_F(ContactRowsScene, RowsGiveThePairsSolvesBits) {
	const Setting settings[] = {
		{ "circles", 24, 0, 0, 0.6, 0, 90 },
		{ "boxes", 0, 16, 0.3, 0.6, 0, 90 },
		{ "mixed, slippery", 14, 10, 0.7, 0.05, 0, 120 },
		{ "mixed, bouncy", 12, 12, -0.2, 1, 0.6, 120 },
		{ "one box", 0, 1, 0.5, 0.6, 0, 60 },
	};
	for (const Setting &s : settings) {
		SCOPED_TRACE(s.what);
		int rows_points = 0, pairs_points = 0;
		std::vector<uint32_t> rows = run(s, false, rows_points);
		std::vector<uint32_t> pairs = run(s, true, pairs_points);
		EXPECT_GT(rows_points, 0); // the bodies landed: there were rows
		EXPECT_EQ(pairs_points, rows_points);
		ASSERT_EQ(pairs.size(), rows.size());
		for (size_t i = 0; i < rows.size(); i++)
			ASSERT_EQ(pairs[i], rows[i]) << "value " << i % 9 << " of body " << i / 9;
	}
}
