/*************************************************************************/
/*  test_area_sw.cpp                                                     */
/*************************************************************************/
// Areas: their monitor reports, gravity for the bodies inside, and reports
// that survive a receiver freeing the area or the area changing spaces.

#include "physics_server_sw_fixture.h"

#include <string>
#include <vector>

namespace {

// The status of each report, in order.
std::vector<int> area_sw_statuses(const Ps3dReceiver &p_receiver) {
	std::vector<int> out;
	for (const Ps3dReceiver::Call &c : p_receiver.calls)
		out.push_back(c.args[0]);
	return out;
}

} // namespace

TEST_F(PhysicsServerSWTest, AreaReportsABodyEnteringAndLeaving) {
	RID zone = area(box(Vector3(2, 2, 2)), Vector3(0, 0, 0));
	RID ball = body(PS::BODY_MODE_RIGID, sphere(0.5), Vector3(0, 0, 0));
	ps->body_attach_object_instance_ID(ball, 77);
	ps->body_set_omit_force_integration(ball, true);
	Ps3dReceiver receiver;
	ps->area_set_monitor_callback(zone, &receiver, "_body_inout");

	frame();
	frame();
	ASSERT_EQ(receiver.calls.size(), 1u);
	EXPECT_EQ(receiver.calls[0].method, "_body_inout");
	EXPECT_EQ(receiver.calls[0].args, (std::vector<Variant>{ PS::AREA_BODY_ADDED, ball, 77, 0, 0 }));

	ps->body_set_state(ball, PS::BODY_STATE_TRANSFORM, Transform(Matrix3(), Vector3(20, 0, 0)));
	frame();
	frame();
	EXPECT_EQ(area_sw_statuses(receiver), (std::vector<int>{ PS::AREA_BODY_ADDED, PS::AREA_BODY_REMOVED }));
}

TEST_F(PhysicsServerSWTest, AnAreaReplacingGravityRulesTheBodiesInside) {
	RID zone = area(box(Vector3(5, 5, 5)), Vector3(0, 0, 0));
	ps->area_set_space_override_mode(zone, PS::AREA_SPACE_OVERRIDE_REPLACE);
	ps->area_set_param(zone, PS::AREA_PARAM_GRAVITY, 2.0f);
	ps->area_set_param(zone, PS::AREA_PARAM_GRAVITY_VECTOR, Vector3(1, 0, 0));
	ps->area_set_param(zone, PS::AREA_PARAM_DENSITY, 0.0f);
	RID ball = body(PS::BODY_MODE_RIGID, sphere(0.5), Vector3(0, 0, 0));
	frame(); // the space's gravity; the pair's setup puts the area on the list
	frame(); // the area's gravity alone, and its density 0: no damping
	EXPECT_EQ(velocity_of(ball), Vector3(2 * STEP, -(9.80665f * STEP), 0));
}

// The receiver may free the area inside its first report: the reports are
// taken out of the area before the first call, so the rest still arrive
// and nothing reads the freed area.
TEST_F(PhysicsServerSWTest, AMonitorThatFreesItsAreaGetsTheRestOfItsReports) {
	RID zone = area(box(Vector3(2, 2, 2)), Vector3(0, 0, 0));
	body(PS::BODY_MODE_RIGID, sphere(0.5), Vector3(1, 0, 0));
	body(PS::BODY_MODE_RIGID, sphere(0.5), Vector3(-1, 0, 0));
	Ps3dReceiver receiver;
	receiver.on_call = [&](const Ps3dReceiver::Call &) {
		if (receiver.calls.size() == 1) {
			ps->free(zone);
			forget(zone);
		}
	};
	ps->area_set_monitor_callback(zone, &receiver, "_body_inout");
	frame();
	frame();
	EXPECT_EQ(area_sw_statuses(receiver), (std::vector<int>{ PS::AREA_BODY_ADDED, PS::AREA_BODY_ADDED }));
	frame();
	EXPECT_EQ(receiver.calls.size(), 2u);
}

// Leaving a space records the exits; an entry not yet reported cancels
// against its exit, so the receiver never hears of a body leaving that it
// never heard entering.
TEST_F(PhysicsServerSWTest, AnAreaLeavingBeforeItsReportReportsNothing) {
	RID other = ps->space_create();
	objects.push_back(other);
	ps->space_set_active(other, true);
	RID zone = area(box(Vector3(2, 2, 2)), Vector3(0, 0, 0));
	body(PS::BODY_MODE_RIGID, sphere(0.5), Vector3(0, 0, 0));
	Ps3dReceiver receiver;
	ps->area_set_monitor_callback(zone, &receiver, "_body_inout");
	frame(); // the entry is recorded, not yet reported
	ps->area_set_space(zone, other);
	frame();
	frame();
	EXPECT_EQ(receiver.calls.size(), 0u);
}

// The exits recorded while leaving wait in the area for its next report in
// its new space; the old space may be freed meanwhile, and nothing of the
// area may still be linked into it.
TEST_F(PhysicsServerSWTest, ExitsRecordedWhileLeavingArriveInTheNewSpace) {
	RID old_space = ps->space_create();
	ps->space_set_active(old_space, true);
	RID other = ps->space_create();
	objects.push_back(other);
	ps->space_set_active(other, true);

	RID zone = ps->area_create();
	ps->area_add_shape(zone, box(Vector3(2, 2, 2)), Transform());
	ps->area_set_space(zone, old_space);
	RID ball = ps->body_create(PS::BODY_MODE_RIGID, false);
	ps->body_add_shape(ball, sphere(0.5), Transform());
	ps->body_set_space(ball, old_space);
	objects.push_back(ball);
	Ps3dReceiver receiver;
	ps->area_set_monitor_callback(zone, &receiver, "_body_inout");
	frame();
	frame();
	ASSERT_EQ(area_sw_statuses(receiver), (std::vector<int>{ PS::AREA_BODY_ADDED }));

	ps->area_set_space(zone, other);
	ps->free(old_space);
	frame();
	EXPECT_EQ(area_sw_statuses(receiver), (std::vector<int>{ PS::AREA_BODY_ADDED, PS::AREA_BODY_REMOVED }));
	ps->free(zone); // its links must not lead into the freed space
}
