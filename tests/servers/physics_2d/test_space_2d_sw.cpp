/*************************************************************************/
/*  test_space_2d_sw.cpp                                                 */
/*************************************************************************/
#include "servers/physics_2d/space_2d_sw.h"

#include "core/globals.h"
#include "servers/physics_2d/area_pair_2d_sw.h"
#include "servers/physics_2d/body_pair_2d_sw.h"
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"
#include "space_scene_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

class Space : public ::testing::Test {
protected:
	Globals *globals = nullptr;

	void SetUp() override {
		globals = memnew(Globals);
		BroadPhase2DSW::create_func = BroadPhase2DHashGrid::_create;
	}
	void TearDown() override {
		BroadPhase2DSW::create_func = nullptr;
		memdelete(globals);
	}
};

TEST_F(Space, ParametersStartAtTheirDefaultsAndAreStored) {
	struct Case {
		Physics2DServer::SpaceParameter param;
		real_t initial;
	};
	const Case cases[] = {
		{ Physics2DServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS, 0.01f },
		{ Physics2DServer::SPACE_PARAM_CONTACT_MAX_SEPARATION, 0.05f },
		{ Physics2DServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION, 0.01f },
		{ Physics2DServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_TRESHOLD, 0.01f },
		{ Physics2DServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_TRESHOLD, 0.13962634f },
		{ Physics2DServer::SPACE_PARAM_BODY_TIME_TO_SLEEP, 0.5f },
		{ Physics2DServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS, 0.01f },
	};
	Space2DSW space;
	ASSERT_NE(nullptr, space.get_broadphase());
	EXPECT_FALSE(space.is_locked());
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.param));
		EXPECT_EQ(c.initial, space.get_param(c.param));
		space.set_param(c.param, 2.5f + int(c.param));
		EXPECT_EQ(2.5f + int(c.param), space.get_param(c.param));
	}
	EXPECT_EQ(2.5f + 3, space.get_body_linear_velocity_sleep_treshold());
	EXPECT_EQ(2.5f + 4, space.get_body_angular_velocity_sleep_treshold());
	EXPECT_EQ(2.5f + 5, space.get_body_time_to_sleep());
	EXPECT_EQ(2.5f + 6, space.get_constraint_bias());
	// Outside the enumeration: ignored, read as 0.
	space.set_param(Physics2DServer::SpaceParameter(99), 7);
	EXPECT_EQ(0, space.get_param(Physics2DServer::SpaceParameter(99)));
	space.lock();
	EXPECT_TRUE(space.is_locked());
	space.unlock();
	EXPECT_FALSE(space.is_locked());
}

TEST_F(Space, WithoutAFactoryItReportsAndHasNoBroadPhase) {
	BroadPhase2DSW::create_func = nullptr;
	OutputCapture out;
	Space2DSW space;
	EXPECT_EQ(nullptr, space.get_broadphase());
	EXPECT_EQ(std::vector<std::string>{ "Condition ' !BroadPhase2DSW::create_func ' is true." }, out.errors());
}


// A space without gravity, with a receiver for callbacks.
class SpaceFlush : public SpaceSceneBase {
protected:
	SpaceSceneReceiver *receiver = nullptr;

	void SetUp() override {
		SpaceSceneBase::SetUp();
		setup_scene(0);
		receiver = memnew(SpaceSceneReceiver);
	}
	void TearDown() override {
		SpaceSceneBase::TearDown();
		memdelete(receiver);
	}

	/// A body whose force-integration callback calls p_method.
	Body2DSW *calling_body(const char *p_method, const Vector2 &p_pos) {
		Body2DSW *b = add_body(PS::BODY_MODE_RIGID, box(1, 1), p_pos);
		b->set_force_integration_callback(receiver->get_instance_ID(), p_method);
		return b;
	}
	std::vector<std::string> methods() const {
		std::vector<std::string> out;
		for (const SpaceSceneReceiver::Call &c : receiver->calls)
			out.push_back(c.method);
		return out;
	}
};

// Every overlap the broad phase reports gets its pair, whatever the masks:
// a body and an area give an area pair with the body first, in either
// order of arrival; the count follows the pairs.
TEST_F(SpaceFlush, EveryOverlapGetsThePairOfItsKind) {
	Area2DSW *area = add_area(box(2, 2), Vector2());
	area->set_monitorable(true); // so that a second area pairs with it
	Body2DSW *body = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2());
	body->set_layer_mask(8);
	body->set_collision_mask(8); // no mask meets the area's
	EXPECT_EQ(1, space->get_collision_pairs());
	ASSERT_EQ(1, area->get_constraints().size());
	Constraint2DSW *c = area->get_constraints().front()->get();
	EXPECT_NE(nullptr, dynamic_cast<AreaPair2DSW *>(c));
	EXPECT_EQ(0, body->get_constraint_map()[c]);

	Body2DSW *body2 = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2(1, 0)); // after the area
	EXPECT_EQ(3, space->get_collision_pairs()); // with the area and with the body
	int body_pairs = 0, area_pairs = 0;
	for (const Body2DSW::ConstraintMap::Element *E = body2->get_constraint_map().front(); E; E = E->next()) {
		body_pairs += dynamic_cast<BodyPair2DSW *>(E->key().constraint) != nullptr;
		area_pairs += dynamic_cast<AreaPair2DSW *>(E->key().constraint) != nullptr;
		if (dynamic_cast<AreaPair2DSW *>(E->key().constraint)) {
			EXPECT_EQ(0, E->get());
		}
	}
	EXPECT_EQ(1, body_pairs);
	EXPECT_EQ(1, area_pairs);

	Area2DSW *area2 = add_area(box(1, 1), Vector2(0, 1));
	EXPECT_EQ(6, space->get_collision_pairs());
	bool area_pair_found = false;
	for (const Area2DSW::ConstraintSet::Element *E = area2->get_constraints().front(); E; E = E->next())
		area_pair_found |= dynamic_cast<Area2Pair2DSW *>(E->get()) != nullptr;
	EXPECT_TRUE(area_pair_found);

	free_object(body);
	free_object(area2);
	free_object(body2);
	free_object(area);
	EXPECT_EQ(0, space->get_collision_pairs());
}

// Bodies first, the last queued first, then the areas; every list ends
// empty, so a second flush calls nothing.
TEST_F(SpaceFlush, TheFlushCallsBodiesBeforeAreas) {
	Area2DSW *area = add_area(box(2, 2), Vector2(50, 0));
	area->set_monitor_callback(receiver->get_instance_ID(), "area");
	Body2DSW *first = calling_body("first", Vector2(0, 0));
	Body2DSW *second = calling_body("second", Vector2(10, 0));
	area->add_body_to_query(first, 0, 0);
	first->integrate_velocities(0.1f);
	second->integrate_velocities(0.1f);

	space->call_queries();
	EXPECT_EQ((std::vector<std::string>{ "second", "first", "area" }), methods());
	receiver->calls.clear();
	space->call_queries();
	EXPECT_TRUE(receiver->calls.empty());
}

// An object freed inside its own callback (the server frees it at once
// when asked there) leaves the flush to the others; under AddressSanitizer
// this reads no freed link.
TEST_F(SpaceFlush, ObjectsFreedInTheirOwnCallbacksLeaveTheFlushIntact) {
	Body2DSW *doomed = calling_body("doomed", Vector2(0, 0));
	Body2DSW *other = calling_body("other", Vector2(10, 0));
	Area2DSW *doomed_area = add_area(box(2, 2), Vector2(50, 0));
	doomed_area->set_monitor_callback(receiver->get_instance_ID(), "doomed_area");
	Area2DSW *other_area = add_area(box(2, 2), Vector2(80, 0));
	other_area->set_monitor_callback(receiver->get_instance_ID(), "other_area");
	Body2DSW *inside = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2(50, 0));
	Body2DSW *inside_other = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2(80, 0));
	other_area->add_body_to_query(inside_other, 0, 0);
	doomed_area->add_body_to_query(inside, 0, 0);
	doomed_area->add_body_to_query(inside, 1, 0);
	other->integrate_velocities(0.1f);
	doomed->integrate_velocities(0.1f);

	receiver->on_call = [&](const SpaceSceneReceiver::Call &p_call) {
		if (p_call.method == "doomed" && doomed) {
			free_object(doomed);
			doomed = nullptr;
		} else if (p_call.method == "doomed_area" && doomed_area) {
			free_object(doomed_area);
			doomed_area = nullptr;
		}
	};
	space->call_queries();
	// The freed area's second report was taken out with the first.
	EXPECT_EQ((std::vector<std::string>{ "doomed", "other", "doomed_area", "doomed_area", "other_area" }), methods());
}

// A space destroyed with objects still queued unlinks them quietly: an
// area that left it with exits pending can join another space.
TEST_F(SpaceFlush, ADestroyedSpaceLeavesNoLinksBehind) {
	Space2DSW *doomed = memnew(Space2DSW);
	Area2DSW *area = add_area(box(2, 2), Vector2());
	area->set_monitor_callback(receiver->get_instance_ID(), "area");
	area->set_space(doomed);
	Body2DSW *body = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2());
	body->set_space(doomed);
	area->add_body_to_query(body, 0, 0);
	area->set_transform(Matrix32(0, Vector2(1, 0)));
	body->set_space(nullptr);
	area->set_space(nullptr); // queued again in the doomed space by its exits

	OutputCapture out;
	memdelete(doomed);
	EXPECT_TRUE(out.errors().empty());

	area->set_space(space);
	area->add_body_to_query(body, 0, 0);
	space->call_queries();
	EXPECT_EQ((std::vector<std::string>{ "area" }), methods());
	EXPECT_TRUE(out.errors().empty());
}


// Deleting a space that still holds objects takes them out first, so they
// keep no pointer to it and their pairs are freed through the unpair path.
TEST_F(SpaceFlush, ADeletedSpaceReleasesTheObjectsStillInIt) {
	Space2DSW *doomed = memnew(Space2DSW);
	Body2DSW *a = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2());
	Body2DSW *b = add_body(PS::BODY_MODE_RIGID, box(1, 1), Vector2(1, 0));
	Area2DSW *area = add_area(box(2, 2), Vector2());
	for (CollisionObject2DSW *o : { (CollisionObject2DSW *)a, (CollisionObject2DSW *)b, (CollisionObject2DSW *)area })
		o->set_space(doomed);
	ASSERT_EQ(3, doomed->get_collision_pairs());

	memdelete(doomed);
	for (Body2DSW *body : { a, b }) {
		EXPECT_EQ(nullptr, body->get_space());
		EXPECT_EQ(0, body->get_constraint_map().size());
		EXPECT_EQ(0, body->get_area_count());
	}
	EXPECT_EQ(nullptr, area->get_space());
	EXPECT_EQ(0, area->get_constraints().size());
}

} // namespace
