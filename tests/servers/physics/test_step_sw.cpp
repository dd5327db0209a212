/*************************************************************************/
/*  test_step_sw.cpp                                                     */
/*************************************************************************/
// The island stepper: solver passes by priority, islands cut at static
// bodies, and continuous collision through the step.

#include "physics_server_sw_fixture.h"

#include <vector>

namespace {

// A constraint between two bodies that only counts its calls.
class StepSWCountingConstraint : public ConstraintSW {
	BodySW *_arr[2];

public:
	int setups = 0;
	int solves = 0;
	bool acts = true; // what setup answers
	bool setup(float p_step) override {
		setups++;
		return acts;
	}
	void solve(float p_step) override { solves++; }

	StepSWCountingConstraint(BodySW *p_a, BodySW *p_b) :
			ConstraintSW(_arr, 2) {
		_arr[0] = p_a;
		_arr[1] = p_b;
		p_a->add_constraint(this, 0);
		p_b->add_constraint(this, 1);
	}
	~StepSWCountingConstraint() override {
		_arr[0]->remove_constraint(this);
		_arr[1]->remove_constraint(this);
	}
};

} // namespace

TEST_F(PhysicsServerSWTest, EachConstraintIsSolvedItsPriorityTimesTheIterations) {
	SpaceSW *s = memnew(SpaceSW);
	AreaSW def_area;
	def_area.set_space(s);
	s->set_default_area(&def_area);
	BodySW a, b, c, floor;
	floor.set_mode(PS::BODY_MODE_STATIC);
	for (BodySW *body : { &a, &b, &c, &floor })
		body->set_space(s);

	// A constraint whose setup finds nothing to do (a contact pair whose
	// shapes are apart) is set up, then left out of the passes.
	struct Row {
		int priority;
		bool acts;
		int solves;
	};
	const Row rows[] = { { 1, true, 8 }, { 3, true, 24 }, { 0, true, 8 }, { -4, true, 8 }, { 2, true, 16 }, { 3, false, 0 }, { 1, false, 0 } };
	std::vector<StepSWCountingConstraint *> joints;
	joints.push_back(memnew(StepSWCountingConstraint(&a, &b)));
	joints.push_back(memnew(StepSWCountingConstraint(&b, &c)));
	joints.push_back(memnew(StepSWCountingConstraint(&a, &c)));
	joints.push_back(memnew(StepSWCountingConstraint(&c, &floor)));
	joints.push_back(memnew(StepSWCountingConstraint(&a, &floor)));
	joints.push_back(memnew(StepSWCountingConstraint(&b, &floor)));
	joints.push_back(memnew(StepSWCountingConstraint(&a, &b)));
	for (size_t i = 0; i < joints.size(); i++) {
		joints[i]->set_priority(rows[i].priority);
		joints[i]->acts = rows[i].acts;
	}

	StepSW stepper;
	stepper.step(s, STEP, 8);
	for (size_t i = 0; i < joints.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(joints[i]->setups, 1);
		EXPECT_EQ(joints[i]->solves, rows[i].solves);
	}
	EXPECT_EQ(s->get_island_count(), 1); // the floor joins no island
	EXPECT_EQ(s->get_active_objects(), 3);

	for (StepSWCountingConstraint *j : joints)
		memdelete(j);
	for (BodySW *body : { &a, &b, &c, &floor })
		body->set_space(nullptr);
	def_area.set_space(nullptr);
	memdelete(s);
}

TEST_F(PhysicsServerSWTest, ContinuousCollisionStopsAFastBallAtAThinWall) {
	body(PS::BODY_MODE_STATIC, box(Vector3(0.05, 5, 5)), Vector3(10, 0, 0));
	struct Row {
		bool ccd;
		bool stopped;
	};
	const Row rows[] = { { false, false }, { true, true } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.ccd);
		RID ball = body(PS::BODY_MODE_RIGID, sphere(0.25), Vector3(0, 0, 0));
		ps->body_set_omit_force_integration(ball, true);
		ps->body_set_enable_continuous_collision_detection(ball, row.ccd);
		ps->body_set_state(ball, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(300, 0, 0)); // 5 per step
		for (int i = 0; i < 4; i++)
			frame();
		EXPECT_EQ(origin_of(ball).x < 10, row.stopped);
		ps->free(ball);
		forget(ball);
	}
}
