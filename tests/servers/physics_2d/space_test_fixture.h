/*************************************************************************/
/*  space_test_fixture.h                                                 */
/*************************************************************************/
// A space with a hash-grid broad phase, and optionally its own area, for
// the tests of what lives in a space: bodies, joints and the stepper.

#ifndef VARLO_TESTS_SERVERS_PHYSICS_2D_SPACE_TEST_FIXTURE_H
#define VARLO_TESTS_SERVERS_PHYSICS_2D_SPACE_TEST_FIXTURE_H

#include "core/globals.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"
#include "servers/physics_2d/space_2d_sw.h"

#include <gtest/gtest.h>

class SpaceTestBase : public ::testing::Test {
protected:
	Globals *globals = nullptr;
	Space2DSW *space = nullptr;
	Area2DSW *def_area = nullptr;

	void SetUp() override {
		globals = memnew(Globals);
		BroadPhase2DSW::create_func = BroadPhase2DHashGrid::_create;
		space = memnew(Space2DSW);
	}
	void TearDown() override {
		if (def_area) {
			def_area->set_space(nullptr);
			memdelete(def_area);
		}
		memdelete(space);
		BroadPhase2DSW::create_func = nullptr;
		memdelete(globals);
	}

	/// The space's own area, undamped, as the server would assign it.
	void make_default_area(real_t p_gravity, const Vector2 &p_direction) {
		def_area = memnew(Area2DSW);
		def_area->set_gravity(p_gravity);
		def_area->set_gravity_vector(p_direction);
		def_area->set_linear_damp(0);
		def_area->set_angular_damp(0);
		def_area->set_priority(-1);
		def_area->set_space(space);
		space->set_default_area(def_area);
	}

	int active_count() const {
		int n = 0;
		for (const SelfList<Body2DSW> *e = space->get_active_body_list().first(); e; e = e->next())
			n++;
		return n;
	}
};

#endif // VARLO_TESTS_SERVERS_PHYSICS_2D_SPACE_TEST_FIXTURE_H
