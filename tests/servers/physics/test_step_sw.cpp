/*************************************************************************/
/*  test_step_sw.cpp                                                     */
/*************************************************************************/
// The island stepper: solver passes by priority, islands cut at static
// bodies, and continuous collision through the step.

#include "physics_server_sw_fixture.h"

#include <cstdint>
#include <cstdlib>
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

// Where every body of a pile ends, and how fast it moves then.
struct StepSWPileState {
	Transform xform;
	Vector3 linear;
	Vector3 angular;
};

// Four layers of 3 x 3 boxes, each layer shifted, dropped on a ground box:
// the upper layers straddle the lower ones, so each box touches several and
// the order in which the contacts are solved shows in the result. With
// p_cube_data_last the boxes are placed before their shape has its data:
// setting it then moves them all, and makes their first pairs, at once.
std::vector<StepSWPileState> step_sw_run_pile(PhysicsServerSW *p_ps, bool p_cube_data_last) {
	typedef PhysicsServer PS;
	RID space = p_ps->space_create();
	p_ps->space_set_active(space, true);
	RID ground_shape = p_ps->shape_create(PS::SHAPE_BOX);
	p_ps->shape_set_data(ground_shape, Vector3(20, 1, 20));
	RID cube = p_ps->shape_create(PS::SHAPE_BOX);
	if (!p_cube_data_last)
		p_ps->shape_set_data(cube, Vector3(1, 1, 1));

	std::vector<RID> bodies;
	auto add = [&](PS::BodyMode p_mode, RID p_shape, const Vector3 &p_origin) {
		RID b = p_ps->body_create(p_mode, false);
		p_ps->body_add_shape(b, p_shape, Transform());
		p_ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Matrix3(), p_origin));
		p_ps->body_set_space(b, space);
		bodies.push_back(b);
	};
	add(PS::BODY_MODE_STATIC, ground_shape, Vector3(0, -1, 0));
	for (int layer = 0; layer < 4; layer++) {
		float shift = -0.7f * layer;
		for (int i = 0; i < 3; i++) {
			for (int j = 0; j < 3; j++)
				add(PS::BODY_MODE_RIGID, cube, Vector3(i * 2.1f + shift, 1 + layer * 2.05f, j * 2.1f + shift * 0.5f));
		}
	}
	if (p_cube_data_last)
		p_ps->shape_set_data(cube, Vector3(1, 1, 1));

	for (int i = 0; i < 90; i++) {
		p_ps->sync();
		p_ps->flush_queries();
		p_ps->step(1.0f / 60.0f);
	}

	std::vector<StepSWPileState> out;
	for (const RID &b : bodies) {
		out.push_back({ p_ps->body_get_state(b, PS::BODY_STATE_TRANSFORM), p_ps->body_get_state(b, PS::BODY_STATE_LINEAR_VELOCITY), p_ps->body_get_state(b, PS::BODY_STATE_ANGULAR_VELOCITY) });
		p_ps->free(b);
	}
	p_ps->free(space);
	p_ps->free(cube);
	p_ps->free(ground_shape);
	return out;
}

void step_sw_compare_pile_runs(PhysicsServerSW *ps, bool p_cube_data_last) {
	std::vector<StepSWPileState> first = step_sw_run_pile(ps, p_cube_data_last);

	// Blocks of many sizes, freed in a scrambled order with some kept: the
	// allocator hands the second pile's objects out at other addresses, in
	// another order of addresses.
	std::vector<void *> kept;
	std::vector<void *> blocks;
	uint32_t seed = 12345;
	for (int i = 0; i < 6000; i++) {
		seed = seed * 1664525u + 1013904223u;
		blocks.push_back(malloc(16 + (seed >> 8) % 2048));
	}
	for (size_t i = 0; i < blocks.size(); i++) {
		size_t k = (i * 7919) % blocks.size();
		if (k % 5 == 0)
			kept.push_back(blocks[k]);
		else
			free(blocks[k]);
	}

	std::vector<StepSWPileState> second = step_sw_run_pile(ps, p_cube_data_last);
	for (void *p : kept)
		free(p);

	ASSERT_EQ(second.size(), first.size());
	for (size_t i = 0; i < first.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(second[i].xform, first[i].xform);
		EXPECT_EQ(second[i].linear, first[i].linear);
		EXPECT_EQ(second[i].angular, first[i].angular);
	}
}

} // namespace

TEST_F(PhysicsServerSWTest, APileGivesTheSameBitsWhereverTheHeapPutsIt) {
	for (bool cube_data_last : { false, true }) {
		SCOPED_TRACE(cube_data_last);
		step_sw_compare_pile_runs(ps, cube_data_last);
	}
}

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

TEST_F(PhysicsServerSWTest, TwoBallsPairedButApartAreOneIslandAndStayWhereTheyAre) {
	// Two balls of radius 0.5 (one held off its body's origin by its shape)
	// close enough for their grown boxes to meet, so that the broad phase
	// pairs them, and no gravity. Apart, by little or plainly, the pair
	// joins them into one island and moves nothing; an overlap deeper than
	// the allowed penetration is pushed apart. Far from the world's origin
	// the same holds.
	struct Row {
		const char *what;
		real_t gap; // between the surfaces; below 0 an overlap
		real_t far; // where along x the pair sits
		bool moved;
	};
	const Row rows[] = {
		{ "overlap", -0.05f, 0, true },
		{ "apart by a hair", 0.002f, 0, false },
		{ "plainly apart", 0.04f, 0, false },
		{ "overlap far out", -0.05f, 1000, true },
		{ "apart far out", 0.04f, 1000, false },
	};
	RID ball = sphere(0.5);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		RID a = body(PS::BODY_MODE_RIGID, ball, Vector3(row.far, 3, 0));
		RID b = ps->body_create(PS::BODY_MODE_RIGID, false);
		ps->body_add_shape(b, ball, Transform(Matrix3(), Vector3(0.25f, 0, 0)));
		ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Matrix3(), Vector3(row.far + 0.75f + row.gap, 3, 0)));
		ps->body_set_space(b, space);
		objects.push_back(b);
		const Vector3 start_a = origin_of(a), start_b = origin_of(b);
		for (RID r : { a, b })
			ps->body_set_omit_force_integration(r, true);
		for (int i = 0; i < 3; i++) {
			frame();
			EXPECT_EQ(ps->get_process_info(PS::INFO_ISLAND_COUNT), 1);
		}
		EXPECT_EQ(origin_of(a) != start_a, row.moved);
		EXPECT_EQ(origin_of(b) != start_b, row.moved);
		for (RID r : { a, b }) {
			ps->free(r);
			forget(r);
		}
	}
}
