/*************************************************************************/
/*  test_e2e_physics_2d.cpp                                              */
/*************************************************************************/
// The built program stepping the 2D physics server on its fixed step: a
// script drops a box and a ball onto a static floor through PS2D, lets the
// frame loop run 300 fixed steps at 60 a second and prints where they are.
// The oracle is the same scene stepped here, in this process, by the same
// server 300 times by 1/60 s: the program must print exactly those places,
// and they must be the rest on the floor.

#include "e2e/e2e_run_util.h"
#include "support/test_env.h"
#include "support/varlo_run.h"

#include "core/globals.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef Physics2DServer PS;

struct DropBody {
	PS::BodyMode mode;
	PS::ShapeType shape;
	Variant data;
	Vector2 start;
};

// The bodies of tests/e2e/projects/physics_2d_drop/drop.kl, in its order.
const DropBody drop_bodies[] = {
	{ PS::BODY_MODE_STATIC, PS::SHAPE_RECTANGLE, Vector2(200, 10), Vector2(0, 100) },
	{ PS::BODY_MODE_RIGID, PS::SHAPE_RECTANGLE, Vector2(10, 10), Vector2(-40, 0) },
	{ PS::BODY_MODE_RIGID, PS::SHAPE_CIRCLE, 10, Vector2(40, -30) },
};
const int drop_steps = 300;

// Where the bodies are after the steps, as the script prints them.
std::vector<std::string> drop_in_process(std::vector<Vector2> *r_places) {
	Globals *globals = memnew(Globals);
	Physics2DServerSW *ps = memnew(Physics2DServerSW);
	ps->init();
	RID space = ps->space_create();
	ps->space_set_active(space, true);
	ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, 98);
	ps->area_set_param(space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
	std::vector<RID> bodies, shapes;
	for (const DropBody &d : drop_bodies) {
		RID shape = ps->shape_create(d.shape);
		ps->shape_set_data(shape, d.data);
		RID body = ps->body_create(d.mode, false);
		ps->body_add_shape(body, shape, Matrix32());
		// The script's Matrix32(Vector2(1, 0), Vector2(0, 1), pos).
		Matrix32 place;
		place.elements[2] = d.start;
		ps->body_set_state(body, PS::BODY_STATE_TRANSFORM, place);
		ps->body_set_space(body, space);
		shapes.push_back(shape);
		bodies.push_back(body);
	}
	// The fixed step as the frame loop computes it.
	const float slice = 1.0 / 60;
	for (int i = 0; i < drop_steps; i++) {
		ps->sync();
		ps->flush_queries();
		ps->step(slice);
	}
	std::vector<std::string> lines;
	for (RID body : bodies) {
		Matrix32 xform = ps->body_get_state(body, PS::BODY_STATE_TRANSFORM);
		r_places->push_back(xform.get_origin());
		String sleeping = ps->body_get_state(body, PS::BODY_STATE_SLEEPING);
		lines.push_back(std::string((String("at ") + String(Variant(xform.get_origin())) + " sleeping " + sleeping).utf8().get_data()));
		ps->free(body);
	}
	for (RID shape : shapes)
		ps->free(shape);
	ps->free(space);
	ps->finish();
	memdelete(ps);
	BroadPhase2DSW::create_func = nullptr;
	memdelete(globals);
	lines.push_back("freed");
	return lines;
}

TEST(E2EPhysics2D, BodiesDroppedThroughTheServerRestOnTheFloorAfterTheFixedSteps) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	std::vector<Vector2> places;
	std::vector<std::string> expected = drop_in_process(&places);

	// The oracle itself rests: the floor's top is at y = 90, so the box's
	// centre and the ball's rest 10 above it, sunk by at most the allowed
	// penetration, and neither slid.
	ASSERT_EQ(3u, places.size());
	EXPECT_EQ(Vector2(0, 100), places[0]);
	for (int i = 1; i < 3; i++) {
		SCOPED_TRACE(i);
		EXPECT_GE(places[i].y, 80.0f);
		EXPECT_LE(places[i].y, 80.02f);
		EXPECT_NEAR(drop_bodies[i].start.x, places[i].x, 0.01);
	}

	varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-script", "drop.kl" }, std::string(VARLO_E2E_PROJECTS) + "/physics_2d_drop", 120);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_EQ(varlo_test::program_lines(r.out), expected) << r.out;
}

} // namespace
