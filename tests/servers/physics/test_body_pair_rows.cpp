/*************************************************************************/
/*  test_body_pair_rows.cpp                                              */
/*************************************************************************/
// The solver rows of islands of contact pairs alone: the same scenes
// stepped on rows and through each pair's own solve end in the same bits.

#include "physics_server_sw_fixture.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_pair_sw.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/step_sw.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

typedef PhysicsServer PS;

// A joint-like constraint of two bodies that pushes them apart a little
// each pass, as a joint's solve changes its bodies.
class RowsTestPush : public ConstraintSW {
	BodySW *_arr[2];

public:
	bool setup(float p_step) override { return true; }
	void solve(float p_step) override {
		_arr[0]->apply_impulse(Vector3(0, 0.1f, 0), Vector3(0.01f, 0, 0));
		_arr[1]->apply_impulse(Vector3(0, -0.1f, 0), Vector3(-0.01f, 0, 0));
	}
	RowsTestPush(BodySW *p_a, BodySW *p_b) :
			ConstraintSW(_arr, 2) {
		_arr[0] = p_a;
		_arr[1] = p_b;
		p_a->add_constraint(this, 0);
		p_b->add_constraint(this, 1);
	}
	~RowsTestPush() override {
		_arr[0]->remove_constraint(this);
		_arr[1]->remove_constraint(this);
	}
};

struct RowsTestCase {
	const char *what;
	int spheres; // a lattice of this many balls per side, 3 high
	int boxes; // a staggered stack of this many boxes, turned a little
	bool walls; // a pen of four static walls around them
	bool kinematic; // the ground is a kinematic box sliding sideways
	bool joint; // the top two boxes are held by a push constraint
	float bounce;
	float friction; // of every other body
	int steps;
};

// The bits of every moving body's transform and velocities after stepping
// the scene of p_case, on rows or not; r_row_islands gets the stepper's
// count of islands solved on rows.
std::vector<uint32_t> rows_test_run(const RowsTestCase &p_case, bool p_rows, uint64_t &r_row_islands) {
	SpaceSW *s = memnew(SpaceSW);
	AreaSW def_area;
	def_area.set_space(s);
	s->set_default_area(&def_area);

	SphereShapeSW ball;
	ball.set_data(0.5f);
	BoxShapeSW cube;
	cube.set_data(Vector3(0.5f, 0.5f, 0.5f));
	BoxShapeSW ground;
	ground.set_data(Vector3(20, 1, 20));
	BoxShapeSW wall;
	wall.set_data(Vector3(0.5f, 4, 6));

	std::vector<BodySW *> fixed, moving;
	auto add = [&](ShapeSW *p_shape, PS::BodyMode p_mode, const Transform &p_xform) {
		BodySW *b = memnew(BodySW);
		b->add_shape(p_shape, Transform());
		b->set_mode(p_mode);
		b->set_state(PS::BODY_STATE_TRANSFORM, p_xform);
		b->set_space(s);
		return b;
	};
	fixed.push_back(add(&ground, p_case.kinematic ? PS::BODY_MODE_KINEMATIC : PS::BODY_MODE_STATIC, Transform(Matrix3(), Vector3(0, -1, 0))));
	if (p_case.walls) {
		for (int side = -1; side <= 1; side += 2) {
			fixed.push_back(add(&wall, PS::BODY_MODE_STATIC, Transform(Matrix3(), Vector3(side * 3.2f, 4, 0))));
			fixed.push_back(add(&wall, PS::BODY_MODE_STATIC, Transform(Matrix3(Vector3(0, 1, 0), Math_PI / 2), Vector3(0, 4, side * 3.2f))));
		}
	}
	for (int i = 0; i < p_case.spheres * p_case.spheres * 3; i++) {
		int layer = i / (p_case.spheres * p_case.spheres);
		float shift = 0.03f * float(layer % 3) - 0.03f;
		Vector3 at((i % p_case.spheres) * 1.1f - 2 + shift, 0.6f + layer * 1.1f, ((i / p_case.spheres) % p_case.spheres) * 1.1f - 2 - shift * 0.5f);
		moving.push_back(add(&ball, PS::BODY_MODE_RIGID, Transform(Matrix3(), at)));
	}
	for (int i = 0; i < p_case.boxes; i++) {
		Matrix3 turn(Vector3(0.2f, 1, 0.1f).normalized(), 0.3f * i);
		moving.push_back(add(&cube, PS::BODY_MODE_RIGID, Transform(turn, Vector3(3 + 0.3f * (i % 2), 0.55f + i * 1.02f, -0.2f * (i % 3)))));
	}
	for (size_t i = 0; i < moving.size(); i++) {
		BodySW *b = moving[i];
		b->set_param(PS::BODY_PARAM_MASS, 1 + 0.25f * (i % 3));
		b->set_param(PS::BODY_PARAM_BOUNCE, p_case.bounce);
		if (i % 2)
			b->set_param(PS::BODY_PARAM_FRICTION, p_case.friction);
		b->set_state(PS::BODY_STATE_LINEAR_VELOCITY, Vector3(0.2f * (i % 5) - 0.4f, 0, 0.1f * (i % 3)));
		b->set_state(PS::BODY_STATE_ANGULAR_VELOCITY, Vector3(0, 0.3f * (i % 4), 0));
	}
	RowsTestPush *push = p_case.joint ? memnew(RowsTestPush(moving[moving.size() - 2], moving.back())) : nullptr;

	StepSW stepper;
	stepper.set_use_rows(p_rows);
	for (int i = 0; i < p_case.steps; i++) {
		if (p_case.kinematic)
			fixed[0]->set_state(PS::BODY_STATE_TRANSFORM, Transform(Matrix3(), Vector3(0.01f * i, -1, 0)));
		stepper.step(s, 1.0f / 60.0f, 8);
	}
	r_row_islands = stepper.get_row_island_count();

	std::vector<uint32_t> bits;
	auto put = [&](float p_value) {
		uint32_t u;
		memcpy(&u, &p_value, sizeof(u));
		bits.push_back(u);
	};
	for (BodySW *b : moving) {
		Transform t = b->get_transform();
		for (int r = 0; r < 3; r++) {
			for (int c = 0; c < 3; c++)
				put(t.basis[r][c]);
			put(t.origin[r]);
			put(b->get_linear_velocity()[r]);
			put(b->get_angular_velocity()[r]);
			put(b->get_biased_linear_velocity()[r]);
			put(b->get_biased_angular_velocity()[r]);
		}
	}

	if (push)
		memdelete(push);
	for (std::vector<BodySW *> *list : { &moving, &fixed }) {
		for (BodySW *b : *list) {
			b->set_space(nullptr);
			while (b->get_shape_count())
				b->remove_shape(0);
			memdelete(b);
		}
	}
	def_area.set_space(nullptr);
	memdelete(s);
	return bits;
}

} // namespace

TEST_F(PhysicsServerSWTest, IslandsOfContactPairsSolvedOnRowsEndInTheSameBits) {
	const RowsTestCase cases[] = {
		{ "balls on a box", 4, 0, false, false, false, 0, 1, 90 },
		{ "balls in a pen, bouncing", 4, 0, true, false, false, 0.5f, 0.3f, 90 },
		{ "a stack of turned boxes", 0, 6, false, false, false, 0, 0.6f, 120 },
		{ "balls and boxes on a sliding kinematic box", 3, 4, false, true, false, 0.2f, 0.8f, 90 },
		{ "balls, and boxes two of which a joint holds", 3, 3, false, false, true, 0, 1, 60 },
	};
	for (const RowsTestCase &c : cases) {
		SCOPED_TRACE(c.what);
		uint64_t on_rows = 0, off_rows = 0;
		std::vector<uint32_t> with = rows_test_run(c, true, on_rows);
		std::vector<uint32_t> without = rows_test_run(c, false, off_rows);
		EXPECT_GT(on_rows, 0u); // the rows did solve
		EXPECT_EQ(off_rows, 0u);
		ASSERT_EQ(with.size(), without.size());
		for (size_t i = 0; i < with.size(); i++) {
			if (with[i] != without[i]) {
				ADD_FAILURE() << "body " << i / 45 << " value " << i % 45 << ": " << with[i] << " against " << without[i];
				break;
			}
		}
	}
}
