/*************************************************************************/
/*  test_body_pair_rows_stacks.cpp                                       */
/*************************************************************************/
// Straight stacks of boxes, whose rows share each body only with the rows
// of the pairs just above and below it, solved on rows (which then take two
// passes at once, the second some rows behind the first) and through each
// pair's own solve, at odd and even pass counts: the same bits. A tall
// stack's rows take four passes at once, one on each lane of a register,
// its pairs' bodies in either role.

#include "physics_server_sw_fixture.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/step_sw.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct RowsStackCase {
	int boxes;
	int passes; // solver iterations a step
	float lean; // each box's turn about the vertical, radians per box
	// Whether the boxes start straight above each other, each a little
	// into the one below, at rest with no force integrated, their
	// velocities -0 (which a pass that applies nothing must keep).
	bool still = false;
	// Whether the boxes are made every other one first (the even ones, then
	// the odd ones), so that a pair's first body is the upper box in some
	// pairs and the lower in others: two pairs in turn then share their
	// first body or their second.
	bool interleaved = false;
};

// The bits of every box's transform and four velocities after stepping a
// stack of p_case on a static ground, 1/60 s at a time.
std::vector<uint32_t> rows_stack_bits(const RowsStackCase &p_case, bool p_rows) {
	SpaceSW *space = memnew(SpaceSW);
	AreaSW area;
	area.set_space(space);
	space->set_default_area(&area);
	BoxShapeSW ground_shape, box_shape;
	ground_shape.set_data(Vector3(10, 1, 10));
	box_shape.set_data(Vector3(0.5f, 0.5f, 0.5f));

	std::vector<BodySW *> bodies;
	std::vector<int> order = { -1 };
	for (int i = 0; i < p_case.boxes; i += p_case.interleaved ? 2 : 1)
		order.push_back(i);
	for (int i = 1; p_case.interleaved && i < p_case.boxes; i += 2)
		order.push_back(i);
	for (int i : order) {
		BodySW *b = memnew(BodySW);
		b->add_shape(i < 0 ? &ground_shape : &box_shape, Transform());
		b->set_mode(i < 0 ? PhysicsServer::BODY_MODE_STATIC : PhysicsServer::BODY_MODE_RIGID);
		Matrix3 turn(Vector3(0, 1, 0), p_case.lean * i);
		float x = p_case.still ? 0 : 0.02f * (i % 3);
		float spacing = p_case.still ? 0.999f : 1.001f;
		b->set_state(PhysicsServer::BODY_STATE_TRANSFORM, Transform(turn, Vector3(x, i < 0 ? -1 : 0.5f + spacing * i, 0)));
		b->set_space(space);
		if (i >= 0 && p_case.still) {
			b->set_omit_force_integration(true);
			b->set_state(PhysicsServer::BODY_STATE_LINEAR_VELOCITY, Vector3(-0.0f, -0.0f, -0.0f));
			b->set_state(PhysicsServer::BODY_STATE_ANGULAR_VELOCITY, Vector3(-0.0f, -0.0f, -0.0f));
		} else if (i >= 0) {
			b->set_state(PhysicsServer::BODY_STATE_ANGULAR_VELOCITY, Vector3(0.1f * (i % 2), 0.2f, 0));
		}
		bodies.push_back(b);
	}

	StepSW stepper;
	stepper.set_use_rows(p_rows);
	for (int i = 0; i < 80; i++)
		stepper.step(space, 1.0f / 60.0f, p_case.passes);

	std::vector<uint32_t> bits;
	for (size_t i = 1; i < bodies.size(); i++) {
		const BodySW *b = bodies[i];
		const Transform t = b->get_transform();
		const Vector3 v[] = { t.basis[0], t.basis[1], t.basis[2], t.origin, b->get_linear_velocity(), b->get_angular_velocity(), b->get_biased_linear_velocity(), b->get_biased_angular_velocity() };
		for (const Vector3 &e : v) {
			for (int k = 0; k < 3; k++) {
				uint32_t u;
				memcpy(&u, &e[k], sizeof(u));
				bits.push_back(u);
			}
		}
	}
	for (BodySW *b : bodies) {
		b->set_space(nullptr);
		b->remove_shape(0);
		memdelete(b);
	}
	area.set_space(nullptr);
	memdelete(space);
	return bits;
}

} // namespace

TEST_F(PhysicsServerSWTest, StacksSolvedOnRowsEndInTheSameBitsAtAnyPassCount) {
	const RowsStackCase cases[] = {
		{ 2, 8, 0.1f },
		{ 3, 6, 0.1f },
		{ 6, 1, 0.05f },
		{ 6, 3, 0.05f },
		{ 6, 8, 0.3f },
		{ 9, 7, 0 },
		// Four passes at once, the passes not a multiple of four, and more
		// passes than four lanes take in one round.
		{ 12, 5, 0.1f },
		{ 20, 8, 0.02f },
		{ 16, 10, 0.05f },
		{ 20, 8, 0, true },
		{ 20, 8, 0.02f, false, true },
		{ 13, 6, 0.05f, false, true },
	};
	for (const RowsStackCase &c : cases) {
		SCOPED_TRACE(testing::Message() << c.boxes << " boxes, " << c.passes << " passes");
		std::vector<uint32_t> with = rows_stack_bits(c, true);
		std::vector<uint32_t> without = rows_stack_bits(c, false);
		ASSERT_EQ(with.size(), size_t(c.boxes) * 24);
		ASSERT_EQ(with.size(), without.size());
		for (size_t i = 0; i < with.size(); i++) {
			if (with[i] != without[i]) {
				ADD_FAILURE() << "box " << i / 24 << " value " << i % 24 << ": " << with[i] << " against " << without[i];
				break;
			}
		}
	}
}
