/*************************************************************************/
/*  test_area_2d_sw.cpp                                                  */
/*************************************************************************/
#include "servers/physics_2d/area_2d_sw.h"

#include "servers/physics_2d/area_pair_2d_sw.h"
#include "space_scene_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Gravity 10 down.
class AreaScene : public SpaceSceneBase {
protected:
	SpaceSceneReceiver *receiver = nullptr;

	void SetUp() override {
		SpaceSceneBase::SetUp();
		setup_scene(10);
		receiver = memnew(SpaceSceneReceiver);
	}
	void TearDown() override {
		SpaceSceneBase::TearDown();
		if (receiver)
			memdelete(receiver);
	}

	Area2DSW *monitoring_area(const Vector2 &p_pos, real_t p_half = 2) {
		Area2DSW *a = add_area(box(p_half, p_half), p_pos);
		a->set_monitor_callback(receiver->get_instance_ID(), "_body_inout");
		return a;
	}
	/// (status, RID id, instance id, body shape, area shape) of each call.
	std::vector<std::vector<int>> reports() const {
		std::vector<std::vector<int>> out;
		for (const SpaceSceneReceiver::Call &c : receiver->calls) {
			std::vector<int> row;
			for (size_t i = 0; i < c.args.size(); i++)
				row.push_back(i == 1 ? (int)RID(c.args[i]).get_id() : (int)c.args[i]);
			out.push_back(row);
		}
		return out;
	}
	void flush_step(int p_count) {
		for (int i = 0; i < p_count; i++) {
			step(1);
			space->call_queries();
		}
	}
};

TEST_F(AreaScene, ANewAreaHasItsDefaultsAndStoresItsParameters) {
	Area2DSW area;
	EXPECT_EQ(PS::AREA_SPACE_OVERRIDE_DISABLED, area.get_space_override_mode());
	EXPECT_FALSE(area.is_monitorable());
	EXPECT_TRUE(area.is_static());
	EXPECT_FALSE(area.has_monitor_callback());
	EXPECT_FALSE(area.has_area_monitor_callback());

	struct Case {
		PS::AreaParameter param;
		Variant initial;
		Variant set;
	};
	const Case cases[] = {
		{ PS::AREA_PARAM_GRAVITY, 9.80665f, 3.5f },
		{ PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, -1), Vector2(1, 0) },
		{ PS::AREA_PARAM_GRAVITY_IS_POINT, false, true },
		{ PS::AREA_PARAM_GRAVITY_POINT_ATTENUATION, 1.0f, 2.0f },
		{ PS::AREA_PARAM_LINEAR_DAMP, 0.1f, 0.5f },
		{ PS::AREA_PARAM_ANGULAR_DAMP, 1.0f, 0.25f },
		{ PS::AREA_PARAM_PRIORITY, 0, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE((int)c.param);
		EXPECT_EQ(c.initial.get_type(), area.get_param(c.param).get_type());
		EXPECT_TRUE(c.initial == area.get_param(c.param));
		area.set_param(c.param, c.set);
		EXPECT_TRUE(c.set == area.get_param(c.param));
	}
	area.set_param((PS::AreaParameter)7, 100);
	EXPECT_EQ(Variant::NIL, area.get_param((PS::AreaParameter)7).get_type());
	for (const Case &c : cases)
		EXPECT_TRUE(c.set == area.get_param(c.param));
}

// A body falling through an area: one entry, later one exit, delivered at
// the flushes; the arguments are (status, body RID, its instance id, its
// shape, the area's shape).
TEST_F(AreaScene, ABodyFallingThroughIsReportedOnEntryAndOnExit) {
	monitoring_area(Vector2(0, 0));
	Body2DSW *b = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2(0, -4));
	b->set_instance_id(42);
	int rid = b->get_self().get_id();

	flush_step(30); // 0.5 s: about 1.25 units down, inside
	EXPECT_EQ((std::vector<std::vector<int>>{ { PS::AREA_BODY_ADDED, rid, 42, 0, 0 } }), reports());
	ASSERT_EQ(1u, receiver->calls.size());
	EXPECT_EQ("_body_inout", receiver->calls[0].method);

	flush_step(60); // 1.5 s: 11 units down, out below
	EXPECT_EQ((std::vector<std::vector<int>>{ { PS::AREA_BODY_ADDED, rid, 42, 0, 0 }, { PS::AREA_BODY_REMOVED, rid, 42, 0, 0 } }), reports());
}

// Between two flushes the counts of a shape pair add up: an entry and an
// exit give no call, an exit alone one removal; shapes are reported by
// their indices in order.
TEST_F(AreaScene, ReportsCoalescePerShapePairBetweenFlushes) {
	Area2DSW *area = monitoring_area(Vector2(0, 0));
	Body2DSW *b = add_body(PS::BODY_MODE_KINEMATIC, nullptr, Vector2(0, 0));
	int rid = b->get_self().get_id();

	area->add_body_to_query(b, 0, 0);
	area->remove_body_from_query(b, 0, 0);
	area->add_body_to_query(b, 1, 0);
	area->remove_body_from_query(b, 3, 2);
	area->add_body_to_query(b, 0, 1);
	space->call_queries();
	EXPECT_EQ((std::vector<std::vector<int>>{ { PS::AREA_BODY_ADDED, rid, 0, 0, 1 }, { PS::AREA_BODY_ADDED, rid, 0, 1, 0 }, { PS::AREA_BODY_REMOVED, rid, 0, 3, 2 } }), reports());

	receiver->calls.clear();
	space->call_queries(); // delivered once: nothing is left
	EXPECT_TRUE(receiver->calls.empty());
}

TEST_F(AreaScene, AGoneReceiverTurnsTheMonitorOff) {
	Area2DSW *area = monitoring_area(Vector2(0, 0));
	add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2(0, 0));
	memdelete(receiver);
	receiver = nullptr;
	OutputCapture out;
	flush_step(1);
	EXPECT_FALSE(area->has_monitor_callback());
	EXPECT_TRUE(out.errors().empty());
}

// An area leaving its space reports the removal of what it overlapped at
// that space's next flush.
TEST_F(AreaScene, LeavingTheSpaceReportsEveryOverlapAsRemoved) {
	Area2DSW *area = monitoring_area(Vector2(0, 0));
	Body2DSW *b = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2(0, 0));
	flush_step(1);
	ASSERT_EQ(1u, receiver->calls.size());

	area->set_space(nullptr);
	space->call_queries();
	EXPECT_EQ((std::vector<std::vector<int>>{ { PS::AREA_BODY_ADDED, (int)b->get_self().get_id(), 0, 0, 0 }, { PS::AREA_BODY_REMOVED, (int)b->get_self().get_id(), 0, 0, 0 } }), reports());
}

// Gravity of a body inside two areas: from the highest priority down, each
// overriding area adds its gravity until one replaces the rest; the
// space's own area (10 down) counts when none replaced.
TEST_F(AreaScene, OverlappingAreasOverrideGravityByPriority) {
	struct Case {
		const char *name;
		PS::AreaSpaceOverrideMode mode_1; // gravity 1 along +x
		int priority_1;
		PS::AreaSpaceOverrideMode mode_2; // gravity 2 along -y
		int priority_2;
		Vector2 gravity;
	};
	const PS::AreaSpaceOverrideMode off = PS::AREA_SPACE_OVERRIDE_DISABLED, add = PS::AREA_SPACE_OVERRIDE_COMBINE, replace = PS::AREA_SPACE_OVERRIDE_REPLACE;
	const Case cases[] = {
		{ "both off", off, 1, off, 2, Vector2(0, 10) },
		{ "both combine", add, 1, add, 2, Vector2(1, 8) },
		{ "higher replaces", add, 1, replace, 2, Vector2(0, -2) },
		{ "lower replaces", replace, 1, add, 2, Vector2(1, -2) },
		{ "priority decides, not the order", replace, 2, add, 1, Vector2(1, 0) },
		{ "one off", off, 1, replace, 2, Vector2(0, -2) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Area2DSW *a1 = add_area(box(5, 5), Vector2());
		a1->set_gravity(1);
		a1->set_gravity_vector(Vector2(1, 0));
		a1->set_priority(c.priority_1);
		a1->set_space_override_mode(c.mode_1);
		Area2DSW *a2 = add_area(box(5, 5), Vector2());
		a2->set_gravity(2);
		a2->set_gravity_vector(Vector2(0, -1));
		a2->set_priority(c.priority_2);
		a2->set_space_override_mode(c.mode_2);
		Body2DSW *b = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2());

		step(2); // the pairs list the areas in the first step; the second reads them
		EXPECT_EQ(c.gravity, b->get_gravity());

		free_object(b);
		free_object(a1);
		free_object(a2);
	}
}

// Area pairs, set up by hand: what the body lists and what is reported.
TEST_F(AreaScene, AnAreaPairListsOverridingAreasAndReportsToMonitors) {
	struct Case {
		const char *name;
		PS::AreaSpaceOverrideMode mode;
		bool monitor;
		bool masks_match;
		int listed;
		int reported;
	};
	const Case cases[] = {
		{ "override and monitor", PS::AREA_SPACE_OVERRIDE_COMBINE, true, true, 1, 1 },
		{ "monitor only", PS::AREA_SPACE_OVERRIDE_DISABLED, true, true, 0, 1 },
		{ "override only", PS::AREA_SPACE_OVERRIDE_REPLACE, false, true, 1, 0 },
		{ "masks apart", PS::AREA_SPACE_OVERRIDE_COMBINE, true, false, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		receiver->calls.clear();
		Area2DSW *area = add_area(box(2, 2), Vector2(50, 0));
		area->set_space_override_mode(c.mode);
		if (c.monitor)
			area->set_monitor_callback(receiver->get_instance_ID(), "_body_inout");
		Body2DSW *b = add_body(PS::BODY_MODE_KINEMATIC, box(1, 1), Vector2(50, 0));
		if (!c.masks_match)
			b->set_layer_mask(4), b->set_collision_mask(4);
		b->set_active(false);
		{
			AreaPair2DSW pair(b, 0, area, 0);
			EXPECT_TRUE(b->is_active()); // a kinematic body wakes when paired
			EXPECT_FALSE(pair.setup(1.0f / 60));
			EXPECT_EQ(c.listed, b->get_area_count());
			space->call_queries();
			EXPECT_EQ(c.reported, (int)receiver->calls.size());
		}
		// The pair's end is the overlap's end.
		EXPECT_EQ(0, b->get_area_count());
		space->call_queries();
		ASSERT_EQ(2 * c.reported, (int)receiver->calls.size());
		for (int i = 0; i < 2 * c.reported; i++)
			EXPECT_EQ(i ? PS::AREA_BODY_REMOVED : PS::AREA_BODY_ADDED, (int)receiver->calls[i].args[0]);
		free_object(b);
		free_object(area);
	}
}


// Two overlapping areas: each with an area monitor hears of the other only
// when the other is monitorable, with the other's shape first.
TEST_F(AreaScene, AreasReportMonitorableAreasToEachOther) {
	struct Case {
		const char *name;
		bool monitorable_a, monitorable_b;
		std::vector<std::string> heard; // "a" for a call on a's monitor, in name order
	};
	const Case cases[] = {
		{ "both monitorable", true, true, { "a", "b" } },
		{ "only b monitorable", false, true, { "a" } },
		{ "only a monitorable", true, false, { "b" } },
		{ "neither: never paired", false, false, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		receiver->calls.clear();
		Area2DSW *a = add_area(box(2, 2), Vector2(100, 0));
		a->add_shape(box(1, 1)); // shape 1, far from b
		a->set_shape_transform(1, Matrix32(0, Vector2(0, 50)));
		Area2DSW *b = add_area(box(2, 2), Vector2(101, 0));
		a->set_monitorable(c.monitorable_a);
		b->set_monitorable(c.monitorable_b);
		a->set_area_monitor_callback(receiver->get_instance_ID(), "a");
		b->set_area_monitor_callback(receiver->get_instance_ID(), "b");

		flush_step(1);
		std::sort(receiver->calls.begin(), receiver->calls.end(), [](const SpaceSceneReceiver::Call &p_l, const SpaceSceneReceiver::Call &p_r) { return p_l.method < p_r.method; });
		ASSERT_EQ(c.heard.size(), receiver->calls.size());
		for (size_t i = 0; i < c.heard.size(); i++) {
			const SpaceSceneReceiver::Call &call = receiver->calls[i];
			EXPECT_EQ(c.heard[i], call.method);
			Area2DSW *other = call.method == "a" ? b : a;
			EXPECT_EQ((int)PS::AREA_BODY_ADDED, (int)call.args[0]);
			EXPECT_EQ(other->get_self(), RID(call.args[1]));
			EXPECT_EQ(0, (int)call.args[3]);
			EXPECT_EQ(0, (int)call.args[4]);
		}
		free_object(a);
		free_object(b);
	}
}

// A new receiver hears nothing of what was pending, but once the rebuilt
// pairs are set up, every overlap is an entry for it.
TEST_F(AreaScene, ANewReceiverHearsOfTheOverlapsAnew) {
	Area2DSW *area = monitoring_area(Vector2(0, 0));
	Body2DSW *b = add_body(PS::BODY_MODE_KINEMATIC, box(1, 1), Vector2(0, 0));
	step(1);
	SpaceSceneReceiver *second = memnew(SpaceSceneReceiver);
	area->set_monitor_callback(second->get_instance_ID(), "_body_inout");
	space->call_queries();
	EXPECT_TRUE(receiver->calls.empty());
	EXPECT_TRUE(second->calls.empty());

	flush_step(1);
	ASSERT_EQ(1u, second->calls.size());
	EXPECT_EQ((int)PS::AREA_BODY_ADDED, (int)second->calls[0].args[0]);
	EXPECT_EQ(b->get_self(), RID(second->calls[0].args[1]));
	EXPECT_TRUE(receiver->calls.empty());
	free_object(area); // before its receiver goes
	memdelete(second);
}


// Switching overriding on or off rebuilds the area's pairs (so the bodies'
// lists follow); combine and replace share the pairs; an unchanged
// monitorable flag touches nothing.
TEST_F(AreaScene, OverridingTurnedOnOrOffRebuildsThePairs) {
	Area2DSW *area = add_area(box(2, 2), Vector2());
	area->set_space_override_mode(PS::AREA_SPACE_OVERRIDE_COMBINE);
	Body2DSW *b = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2());
	step(1);
	ASSERT_EQ(1, area->get_constraints().size());
	Constraint2DSW *pair = area->get_constraints().front()->get();
	EXPECT_EQ(1, b->get_area_count());

	area->set_space_override_mode(PS::AREA_SPACE_OVERRIDE_REPLACE);
	EXPECT_EQ(pair, area->get_constraints().front()->get());
	EXPECT_EQ(1, b->get_area_count());
	area->set_monitorable(false);
	EXPECT_EQ(pair, area->get_constraints().front()->get());

	area->set_space_override_mode(PS::AREA_SPACE_OVERRIDE_DISABLED);
	EXPECT_EQ(0, b->get_area_count()); // the old pair took the area out
	ASSERT_EQ(1, area->get_constraints().size()); // and a new one stands
	step(1);
	EXPECT_EQ(0, b->get_area_count());

	area->set_space_override_mode(PS::AREA_SPACE_OVERRIDE_COMBINE);
	step(1);
	EXPECT_EQ(1, b->get_area_count());
}


// The same receiver with another method keeps what is pending and hears
// it under the new name.
TEST_F(AreaScene, ANewMethodOfTheSameReceiverGetsThePendingReports) {
	Area2DSW *area = monitoring_area(Vector2(0, 0));
	Body2DSW *b = add_body(PS::BODY_MODE_KINEMATIC, nullptr, Vector2(0, 0));
	area->add_body_to_query(b, 0, 0);
	area->set_monitor_callback(receiver->get_instance_ID(), "_renamed");
	space->call_queries();
	ASSERT_EQ(1u, receiver->calls.size());
	EXPECT_EQ("_renamed", receiver->calls[0].method);
}

// A gone body receiver ends the delivery at once: the area reports wait
// until the area is queued again.
TEST_F(AreaScene, AGoneBodyReceiverHoldsBackTheAreaReports) {
	Area2DSW *area = monitoring_area(Vector2(0, 0));
	area->set_area_monitor_callback(receiver->get_instance_ID(), "_area_inout");
	SpaceSceneReceiver *gone = memnew(SpaceSceneReceiver);
	area->set_monitor_callback(gone->get_instance_ID(), "_body_inout");
	Body2DSW *b = add_body(PS::BODY_MODE_KINEMATIC, nullptr, Vector2(0, 0));
	Area2DSW *other = add_area(box(1, 1), Vector2(0, 0));
	area->add_body_to_query(b, 0, 0);
	area->add_area_to_query(other, 0, 0);
	memdelete(gone);

	space->call_queries();
	EXPECT_TRUE(receiver->calls.empty());
	EXPECT_FALSE(area->has_monitor_callback());

	area->add_area_to_query(other, 1, 0); // queued again
	space->call_queries();
	ASSERT_EQ(2u, receiver->calls.size());
	EXPECT_EQ(0, (int)receiver->calls[0].args[3]);
	EXPECT_EQ(1, (int)receiver->calls[1].args[3]);
}

} // namespace
