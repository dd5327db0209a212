/*************************************************************************/
/*  test_space_2d_sw.cpp                                                 */
/*************************************************************************/
#include "servers/physics_2d/space_2d_sw.h"

#include "core/globals.h"
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"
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

} // namespace
