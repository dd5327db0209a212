/*************************************************************************/
/*  test_area_sw.cpp                                                     */
/*************************************************************************/
// Areas: their monitor reports, gravity for the bodies inside, and reports
// that survive a receiver freeing the area or the area changing spaces.

#include "physics_server_sw_fixture.h"

#include <string>
#include <utility>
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

namespace {

// The reports of one receiver as "status:body" words.
std::string area_sw_reports(const Ps3dReceiver &p_receiver, const RID &p_first, const RID &p_second) {
	std::string out;
	for (const Ps3dReceiver::Call &c : p_receiver.calls) {
		const RID body = c.args[1];
		out += (out.empty() ? "" : " ") + std::string(int(c.args[0]) == PhysicsServer::AREA_BODY_ADDED ? "added:" : "removed:");
		out += body == p_first ? "1" : body == p_second ? "2"
														: "?";
	}
	return out;
}

// p_a and p_b in the order of their RIDs, which is the order of their
// reports.
std::pair<RID, RID> area_sw_by_rid(const RID &p_a, const RID &p_b) {
	return p_a.get_id() < p_b.get_id() ? std::make_pair(p_a, p_b) : std::make_pair(p_b, p_a);
}

} // namespace

// The receiver may move the area to another space inside its first report:
// the rest of that delivery still arrives, and the exits the move records
// arrive once each from the new space, in this flush when that space is
// asked after the old one, in the next when before it.
TEST_F(PhysicsServerSWTest, AMonitorThatMovesItsAreaToAnotherSpaceGetsEveryReportOnce) {
	struct Row {
		bool target_made_later;
		const char *after_first_flush;
	};
	const Row rows[] = {
		{ true, "added:1 added:2 removed:1 removed:2" },
		{ false, "added:1 added:2" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.target_made_later);
		RID home = ps->space_create();
		ps->space_set_active(home, true);
		RID later = ps->space_create();
		ps->space_set_active(later, true);
		const RID target = row.target_made_later ? later : space; // the fixture's space is the oldest

		RID zone = ps->area_create();
		ps->area_add_shape(zone, box(Vector3(2, 2, 2)), Transform());
		ps->area_set_space(zone, home);
		RID bodies[2];
		for (int i = 0; i < 2; i++) {
			bodies[i] = ps->body_create(PS::BODY_MODE_RIGID, false);
			ps->body_add_shape(bodies[i], sphere(0.5), Transform());
			ps->body_set_state(bodies[i], PS::BODY_STATE_TRANSFORM, Transform(Matrix3(), Vector3(i ? -1 : 1, 0, 0)));
			ps->body_set_omit_force_integration(bodies[i], true);
			ps->body_set_space(bodies[i], home);
		}
		const RID first = area_sw_by_rid(bodies[0], bodies[1]).first;
		const RID second = area_sw_by_rid(bodies[0], bodies[1]).second;

		Ps3dReceiver receiver;
		receiver.on_call = [&](const Ps3dReceiver::Call &) {
			if (receiver.calls.size() == 1)
				ps->area_set_space(zone, target);
		};
		ps->area_set_monitor_callback(zone, &receiver, "_body_inout");
		frame(); // the entries are recorded
		frame(); // and reported
		EXPECT_EQ(area_sw_reports(receiver, first, second), row.after_first_flush);
		EXPECT_EQ(ps->area_get_space(zone), target);
		frame();
		frame();
		EXPECT_EQ(area_sw_reports(receiver, first, second), "added:1 added:2 removed:1 removed:2");

		ps->free(zone);
		for (const RID &r : bodies)
			ps->free(r);
		ps->free(home);
		ps->free(later);
	}
}

// The receiver may hand the area to another receiver (or to none) inside
// its first report: the rest of that delivery still goes to the first one,
// which hears of no exit; the area's pairs are made anew, so the new
// receiver hears of every body inside once, and of its leaving.
TEST_F(PhysicsServerSWTest, AMonitorThatSetsAnotherReceiverKeepsTheRestOfTheDelivery) {
	struct Row {
		bool to_another;
		const char *second_hears;
	};
	const Row rows[] = {
		{ true, "added:1 added:2" },
		{ false, "" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.to_another);
		RID zone = area(box(Vector3(2, 2, 2)), Vector3(0, 0, 0));
		RID one = body(PS::BODY_MODE_RIGID, sphere(0.5), Vector3(1, 0, 0));
		RID two = body(PS::BODY_MODE_RIGID, sphere(0.5), Vector3(-1, 0, 0));
		for (const RID &r : { one, two })
			ps->body_set_omit_force_integration(r, true);
		const RID first = area_sw_by_rid(one, two).first;
		const RID second = area_sw_by_rid(one, two).second;

		Ps3dReceiver receiver, other;
		receiver.on_call = [&](const Ps3dReceiver::Call &) {
			if (receiver.calls.size() == 1)
				ps->area_set_monitor_callback(zone, row.to_another ? &other : nullptr, "_other_inout");
		};
		ps->area_set_monitor_callback(zone, &receiver, "_body_inout");
		frame();
		frame();
		EXPECT_EQ(area_sw_reports(receiver, first, second), "added:1 added:2");
		EXPECT_TRUE(other.calls.empty());
		frame();
		frame();
		EXPECT_EQ(area_sw_reports(other, first, second), row.second_hears);
		for (const Ps3dReceiver::Call &c : other.calls)
			EXPECT_EQ(c.method, "_other_inout");

		// Both bodies leave: only the receiver set last hears it.
		ps->area_set_transform(zone, Transform(Matrix3(), Vector3(50, 0, 0)));
		frame();
		frame();
		EXPECT_EQ(area_sw_reports(receiver, first, second), "added:1 added:2");
		EXPECT_EQ(area_sw_reports(other, first, second), row.to_another ? "added:1 added:2 removed:1 removed:2" : "");

		for (const RID &r : { zone, one, two }) {
			ps->free(r);
			forget(r);
		}
	}
}
