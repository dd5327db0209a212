/*************************************************************************/
/*  test_particles.cpp                                                   */
/*************************************************************************/
// Particles over the recording server: the defaults sent, the refused
// amounts, lifetimes and phase counts, and the emit time-out, which ends
// only the emission it was started for.

#include "spatial_test_util.h"

#include "scene/3d/particles.h"

#include <limits>

namespace {

using ParticlesTest = SpatialTreeTest;

// Deleted as nodes are (its timer child goes with it).
struct OwnedParticles {
	// The node never enters the tree in these tests, so the destructor can delete it without a
	// remove_child first.
	Particles *p = memnew(Particles);
	~OwnedParticles() { memdelete(p); }
	Particles *operator->() { return p; }
};

TEST_F(ParticlesTest, NewNodeHasItsDefaults) {
	OwnedParticles p;
	EXPECT_EQ(p->get_amount(), 64);
	EXPECT_TRUE(p->is_emitting());
	EXPECT_EQ(p->get_emit_timeout(), 0);
	EXPECT_FLOAT_EQ(p->get_variable(Particles::VAR_SPREAD), 0.2f);
	EXPECT_FLOAT_EQ(p->get_variable(Particles::VAR_GRAVITY), 9.8f);
	EXPECT_EQ(p->get_variable(Particles::VAR_LIFETIME), 5);
	EXPECT_EQ(p->get_color_phases(), 0);
	EXPECT_EQ(p->get_emission_points().size(), 0);
	EXPECT_EQ(p->get_aabb(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	EXPECT_EQ(p->get("vars/radial_accel"), Variant(0.0));
	// The second argument is the variable's index; the last one sent during construction must be
	// this one.
	EXPECT_EQ(vs->last("particles_set_variable").args[1], Variant((int)VisualServer::PARTICLE_HEIGHT_SPEED_SCALE));
}

TEST_F(ParticlesTest, ValuesTheServerWouldRefuseAreRefusedHere) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	OwnedParticles p;
	// Construction already logged calls; clearing them lets the zero count below cover the refused
	// values alone.
	vs->clear_log();
	varlo_test::OutputCapture capture;
	p->set_amount(0);
	p->set_amount(-3);
	p->set_amount(4096);
	p->set_color_phases(5);
	p->set_color_phases(-1);
	p->set_variable(Particles::VAR_LIFETIME, 0);
	p->set_variable(Particles::VAR_LIFETIME, -2);
	// NaN compares false with everything, so a plain "not above zero" test written as <= 0 would
	// let it through.
	p->set_variable(Particles::VAR_LIFETIME, nan);
	EXPECT_EQ(p->get_variable(Particles::Variable(14)), -1);
	EXPECT_EQ(p->get_color_phase_color(4), Color(0, 0, 0, 1));
	// Three amounts, two phase counts, three lifetimes and the two getters with an index out of
	// range: one report each.
	EXPECT_EQ(capture.errors().size(), 10u);
	EXPECT_EQ(vs->calls().size(), 0u);
	EXPECT_EQ(p->get_amount(), 64);
	EXPECT_EQ(p->get_color_phases(), 0);
	EXPECT_EQ(p->get_variable(Particles::VAR_LIFETIME), 5);

	// The largest accepted values, one below the refused 4096 and 5.
	p->set_amount(4095);
	p->set_color_phases(4);
	EXPECT_EQ(p->get_amount(), 4095);
	EXPECT_EQ(p->get_color_phases(), 4);
}

TEST_F(ParticlesTest, TimeoutSwitchesEmissionOffOnce) {
	Particles *p = add_node<Particles>();
	p->set_emit_timeout(2);
	frame(1.5f);
	EXPECT_TRUE(p->is_emitting());
	// 2.5 s in all, past the 2 s time-out.
	frame(1.0f);
	EXPECT_FALSE(p->is_emitting());
	frame(5.0f);
	EXPECT_FALSE(p->is_emitting());
}

TEST_F(ParticlesTest, AnOldCountdownDoesNotEndALaterEmission) {
	const struct {
		const char *what;
		bool off_then_on; // else: time-out set to 0
	} cases[] = { { "switched off", true }, { "time-out cleared", false } };
	for (const auto &cs : cases) {
		SCOPED_TRACE(cs.what);
		Particles *p = add_node<Particles>();
		p->set_emit_timeout(2);
		frame(1.0f);
		if (cs.off_then_on) {
			p->set_emitting(false);
			// Cleared before emission comes back on, so only the countdown begun earlier, with 1 s
			// left, could end the new emission.
			p->set_emit_timeout(0);
			p->set_emitting(true);
		} else {
			p->set_emit_timeout(0);
		}
		// Brings the old countdown to 2.5 s of its 2; the next frame gives a late time-out another
		// chance to show.
		frame(1.5f);
		frame(3.0f);
		EXPECT_TRUE(p->is_emitting());
		root()->remove_child(p);
		memdelete(p);
	}
}

TEST_F(ParticlesTest, ATimerAScriptFreedLeavesEmissionWithoutATimeOut) {
	Particles *p = add_node<Particles>();
	ASSERT_EQ(p->get_child_count(), 1);
	memdelete(p->get_child(0)); // what a script reaches through get_children
	p->set_emit_timeout(2);
	// Switching off and on again must also cope with the timer being gone.
	p->set_emitting(false);
	p->set_emitting(true);
	frame(3.0f);
	EXPECT_TRUE(p->is_emitting());
	// The setting is still stored, though nothing counts it down.
	EXPECT_EQ(p->get_emit_timeout(), 2);
	root()->remove_child(p);
	memdelete(p);
}

} // namespace
