/*************************************************************************/
/*  test_particle_system_sw.cpp                                          */
/*************************************************************************/
// Software particles: the system defaults, the simulation step (checks,
// emission timing, exact trajectories from the fixed seed) and the draw
// preparation (life fractions, colour ramp, quad axes, back-to-front order).
// Expected trajectories were worked out independently, operation by
// operation in single precision, and are compared bit for bit.

#include "servers/visual/particle_system_sw.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

typedef VisualServer VS;
typedef ParticleSystemProcessSW::ParticleData PSWParticle;

void psw_expect_vec3(const Vector3 &p_got, const Vector3 &p_want) {
	EXPECT_EQ(p_got.x, p_want.x);
	EXPECT_EQ(p_got.y, p_want.y);
	EXPECT_EQ(p_got.z, p_want.z);
}

void psw_expect_color(const Color &p_got, const Color &p_want) {
	EXPECT_EQ(p_got.r, p_want.r);
	EXPECT_EQ(p_got.g, p_want.g);
	EXPECT_EQ(p_got.b, p_want.b);
	EXPECT_EQ(p_got.a, p_want.a);
}

// Bitmask of the active particles, bit i for particle i.
unsigned psw_active_mask(const ParticleSystemProcessSW &p_state) {
	unsigned mask = 0;
	for (int i = 0; i < p_state.particle_data.size(); i++)
		if (p_state.particle_data[i].active)
			mask |= 1u << i;
	return mask;
}

// A state holding p_particles as they are, with the clock at p_clock, as a
// process() call would have left it.
ParticleSystemProcessSW psw_make_state(const std::vector<PSWParticle> &p_particles, float p_clock) {
	ParticleSystemProcessSW state;
	state.particle_data.resize((int)p_particles.size());
	for (size_t i = 0; i < p_particles.size(); i++)
		state.particle_data.set((int)i, p_particles[i]);
	state.particle_system_time = p_clock;
	state.valid = true;
	return state;
}

PSWParticle psw_make_particle(const Vector3 &p_pos, const Vector3 &p_vel = Vector3(), float p_rot = 0) {
	PSWParticle p;
	p.pos = p_pos;
	p.vel = p_vel;
	p.rot = p_rot;
	p.active = true;
	return p;
}

// A system with every force off, so a test turns on only what it looks at.
void psw_clear_forces(ParticleSystemSW &r_system) {
	r_system.particle_vars[VS::PARTICLE_GRAVITY] = 0;
	r_system.particle_vars[VS::PARTICLE_TANGENTIAL_ACCELERATION] = 0;
}

} // namespace

// ---- The system record -----------------------------------------------------

TEST(ParticleSystemSW, Defaults) {
	ParticleSystemSW s;
	const float vars[VS::PARTICLE_VAR_MAX] = { 2.0f, 0.2f, 9.8f, 0.2f, 0, 0, 0, 1.0f, 0, 1.0f, 0.8f, 0, 1.0f, 1.0f };
	for (int i = 0; i < VS::PARTICLE_VAR_MAX; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(s.particle_vars[i], vars[i]);
		EXPECT_EQ(s.particle_randomness[i], 0.0f);
	}
	psw_expect_vec3(s.emission_half_extents, Vector3(1, 1, 1));
	EXPECT_EQ(s.emission_points.size(), 0);
	psw_expect_vec3(s.gravity_normal, Vector3(0, -1, 0));
	psw_expect_vec3(s.emission_base_velocity, Vector3());
	EXPECT_EQ(s.amount, 8);
	EXPECT_TRUE(s.emitting);
	EXPECT_FALSE(s.height_from_velocity);
	psw_expect_vec3(s.visibility_aabb.pos, Vector3(-64, -64, -64));
	psw_expect_vec3(s.visibility_aabb.size, Vector3(128, 128, 128));
	EXPECT_FALSE(s.local_coordinates);
	EXPECT_EQ(s.color_phase_count, 0);
	EXPECT_EQ(s.color_phases[0].pos, 0.0f);
	psw_expect_color(s.color_phases[0].color, Color(1, 0, 0, 1));
	for (int i = 1; i < VS::MAX_PARTICLE_COLOR_PHASES; i++) {
		EXPECT_EQ(s.color_phases[i].pos, 1.0f);
		psw_expect_color(s.color_phases[i].color, Color(0, 0, 1, 1));
	}
	EXPECT_EQ(s.attractor_count, 0);
	for (int i = 0; i < VS::MAX_PARTICLE_ATTRACTORS; i++) {
		psw_expect_vec3(s.attractors[i].pos, Vector3());
		EXPECT_EQ(s.attractors[i].force, 0.0f);
	}

	ParticleSystemProcessSW state;
	EXPECT_FALSE(state.valid);
	EXPECT_EQ(state.particle_system_time, 0.0f);
	EXPECT_EQ(state.rand_seed, 1234567u);
	EXPECT_EQ(state.particle_data.size(), 0);
}

// ---- Simulation checks -----------------------------------------------------

TEST(ParticleSystemProcessSW, ChecksRejectBadSystems) {
	struct Row {
		const char *name;
		std::function<void(ParticleSystemSW &)> setup;
		const char *report; // null: the system runs
	};
	const Row rows[] = {
		{ "amount 0", [](ParticleSystemSW &s) { s.amount = 0; }, "Condition ' p_system->amount<=0 ' is true." },
		{ "attractors -1", [](ParticleSystemSW &s) { s.attractor_count = -1; }, "Condition ' p_system->attractor_count<0 || p_system->attractor_count>VisualServer::MAX_PARTICLE_ATTRACTORS ' is true." },
		{ "attractors 5", [](ParticleSystemSW &s) { s.attractor_count = 5; }, "Condition ' p_system->attractor_count<0 || p_system->attractor_count>VisualServer::MAX_PARTICLE_ATTRACTORS ' is true." },
		{ "lifetime 0.000001", [](ParticleSystemSW &s) { s.particle_vars[VS::PARTICLE_LIFETIME] = 0.000001f; }, "Condition ' lifetime<0.00001 ' is true." },
		// The float nearest 0.00001 lies below it.
		{ "lifetime 0.00001f", [](ParticleSystemSW &s) { s.particle_vars[VS::PARTICLE_LIFETIME] = 0.00001f; }, "Condition ' lifetime<0.00001 ' is true." },
		{ "lifetime 0.0000101", [](ParticleSystemSW &s) { s.particle_vars[VS::PARTICLE_LIFETIME] = 0.0000101f; }, nullptr },
		{ "attractors 4", [](ParticleSystemSW &s) { s.attractor_count = 4; }, nullptr },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		ParticleSystemSW good;
		ParticleSystemProcessSW state;
		state.process(&good, Transform(), 0.7f);
		ASSERT_TRUE(state.valid);
		std::vector<PSWParticle> before(state.particle_data.ptr(), state.particle_data.ptr() + state.particle_data.size());
		const uint32_t seed_before = state.rand_seed;

		ParticleSystemSW bad;
		row.setup(bad);
		OutputCapture cap;
		state.process(&bad, Transform(), 0.1f);
		if (row.report) {
			EXPECT_FALSE(state.valid);
			EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.report });
			// Nothing but valid changed.
			EXPECT_EQ(state.particle_system_time, 0.7f);
			EXPECT_EQ(state.rand_seed, seed_before);
			ASSERT_EQ(state.particle_data.size(), (int)before.size());
			for (size_t i = 0; i < before.size(); i++)
				psw_expect_vec3(state.particle_data[(int)i].pos, before[i].pos);
		} else {
			EXPECT_TRUE(state.valid);
			EXPECT_TRUE(cap.errors().empty());
		}
	}
}

TEST(ParticleSystemProcessSW, CapsAtMaxParticlesWithoutResetting) {
	ParticleSystemSW s;
	s.amount = 2000;
	ParticleSystemProcessSW state;
	state.process(&s, Transform(), 0.5f);
	ASSERT_TRUE(state.valid);
	EXPECT_EQ(state.particle_data.size(), 1024);
	EXPECT_EQ(state.particle_system_time, 0.5f);
	// The capped array matches the capped count, so the next step goes on.
	state.process(&s, Transform(), 0.25f);
	EXPECT_EQ(state.particle_data.size(), 1024);
	EXPECT_EQ(state.particle_system_time, 0.75f);

	// Only a change of the count restarts: the clock goes back to 0, every
	// particle is off, and the seed runs on.
	const uint32_t seed = state.rand_seed;
	s.amount = 4;
	state.process(&s, Transform(), 0.0f);
	EXPECT_EQ(state.particle_data.size(), 4);
	EXPECT_EQ(state.particle_system_time, 0.0f);
	EXPECT_EQ(psw_active_mask(state), 0u);
	EXPECT_EQ(state.rand_seed, seed);
}

// Four particles, lifetime 2: respawn times 0, 0.5, 1.0 and 1.5, each inside
// a step's clock interval only when strictly between its two ends.
TEST(ParticleSystemProcessSW, EmissionTiming) {
	struct Row {
		const char *name;
		std::vector<float> steps;
		std::vector<unsigned> masks; // active particles after each step
	};
	const Row rows[] = {
		{ "zero step", { 0.0f }, { 0x0 } },
		{ "0.4 then 0.6 passes 0.5", { 0.4f, 0.2f }, { 0x0, 0x2 } },
		{ "to 1.9 then wrap to 0.1", { 1.9f, 0.2f }, { 0xE, 0xF } },
		{ "landing on respawn times", { 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f }, { 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		ParticleSystemSW s;
		s.amount = 4;
		ParticleSystemProcessSW state;
		for (size_t i = 0; i < row.steps.size(); i++) {
			state.process(&s, Transform(), row.steps[i]);
			EXPECT_EQ(psw_active_mask(state), row.masks[i]) << "step " << i;
		}
	}
}

TEST(ParticleSystemProcessSW, StoppedSystemSwitchesParticlesOffOnTheirTurn) {
	ParticleSystemSW s;
	s.amount = 4;
	ParticleSystemProcessSW state;
	state.process(&s, Transform(), 1.9f);
	state.process(&s, Transform(), 0.2f); // clock 0.1, all four active
	ASSERT_EQ(psw_active_mask(state), 0xFu);
	s.emitting = false;
	state.process(&s, Transform(), 0.6f); // passes particle 1's turn only
	EXPECT_EQ(psw_active_mask(state), 0xDu);
	psw_expect_vec3(state.particle_data[1].pos, Vector3());
	psw_expect_vec3(state.particle_data[1].vel, Vector3());
	EXPECT_EQ(state.particle_data[1].rot, 0.0f);
	state.process(&s, Transform(), 1.5f); // one lifetime after stopping
	EXPECT_EQ(psw_active_mask(state), 0x0u);
}

// With emission points one raw generator state picks the point: from the
// start seed the first state is 1422014746 (index 1 of 5); a seed of 0 is
// replaced before stepping and gives 719435623 (index 3 of 5).
TEST(ParticleSystemProcessSW, EmissionPointPickedByRawDraw) {
	const struct {
		uint32_t seed;
		int index;
	} rows[] = { { 1234567u, 1 }, { 0u, 3 } };
	for (const auto &row : rows) {
		SCOPED_TRACE(row.seed);
		ParticleSystemSW s;
		s.amount = 1;
		s.local_coordinates = true;
		for (int i = 0; i < 5; i++)
			s.emission_points.push_back(Vector3((float)i, 10.0f * i, 100.0f * i));
		ParticleSystemProcessSW state;
		state.rand_seed = row.seed;
		state.process(&s, Transform(), 1.5f);
		state.process(&s, Transform(), 1.0f); // wraps past particle 0's turn
		ASSERT_TRUE(state.particle_data[0].active);
		psw_expect_vec3(state.particle_data[0].pos, s.emission_points[row.index]);
	}
}

// ---- Exact trajectories ----------------------------------------------------

namespace {

// Every force and random spread in use, an attractor, and an emitter
// transform that rotates, scales and moves.
void psw_make_trajectory_system(ParticleSystemSW &r_s, bool p_local) {
	r_s.amount = 1;
	r_s.local_coordinates = p_local;
	const float vars[VS::PARTICLE_VAR_MAX] = { 2.0f, 0.2f, 9.8f, 2.0f, 1.5f, 0.3f, 0.4f, 1.0f, 0.2f, 1.0f, 0.8f, 0.1f, 1.0f, 1.0f };
	const float rnds[VS::PARTICLE_VAR_MAX] = { 0, 0, 0.5f, 0.5f, 0.25f, 0.1f, 0.2f, 0.3f, 0.5f, 0, 0, 0.05f, 0, 0 };
	for (int i = 0; i < VS::PARTICLE_VAR_MAX; i++) {
		r_s.particle_vars[i] = vars[i];
		r_s.particle_randomness[i] = rnds[i];
	}
	r_s.emission_half_extents = Vector3(1, 2, 3);
	r_s.emission_base_velocity = Vector3(0, 0.5f, 0);
	r_s.attractor_count = 1;
	r_s.attractors[0].pos = Vector3(1, 0, 0);
	r_s.attractors[0].force = -2;
}

Transform psw_trajectory_emitter() {
	Transform t;
	t.set(0, -1, 0, 1, 0, 0, 0, 0, 2, 5, -3, 2);
	return t;
}

struct psw_TrajectoryStep {
	float clock;
	Vector3 pos;
	Vector3 vel;
	float rot;
};

void psw_check_trajectory(bool p_local, const psw_TrajectoryStep (&p_want)[3]) {
	ParticleSystemSW s;
	psw_make_trajectory_system(s, p_local);
	ParticleSystemProcessSW state;
	const Transform xf = psw_trajectory_emitter();
	state.process(&s, xf, 1.9f);
	EXPECT_FALSE(state.particle_data[0].active);
	EXPECT_EQ(state.rand_seed, 1234567u);

	const float steps[3] = { 0.2f, 0.1f, 0.1f }; // emit on the wrap, then move twice
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		state.process(&s, xf, steps[i]);
		const PSWParticle &p = state.particle_data[0];
		ASSERT_TRUE(p.active);
		EXPECT_EQ(state.particle_system_time, p_want[i].clock);
		psw_expect_vec3(p.pos, p_want[i].pos);
		psw_expect_vec3(p.vel, p_want[i].vel);
		EXPECT_EQ(p.rot, p_want[i].rot);
	}
	// Fourteen draws at the emission; moving draws nothing.
	EXPECT_EQ(state.rand_seed, 2083900982u);
	const float random[8] = { 0x1.b164d8p-2f, -0x1.516fb4p-1f, -0x1.7073f8p-1f, -0x1.cf993cp-1f, -0x1.584698p-3f, 0x1.5dcbb4p-1f, 0x1.c373e0p-2f, -0x1.18e4d0p-2f };
	for (int k = 0; k < 8; k++)
		EXPECT_EQ(state.particle_data[0].random[k], random[k]) << "random " << k;
}

} // namespace

TEST(ParticleSystemProcessSW, WorldTrajectory) {
	const psw_TrajectoryStep want[3] = {
		{ 0x1.99998p-4f, Vector3(0x1.8fa90cp+2f, -0x1.637a36p+1f, -0x1.2a9634p+1f), Vector3(-0x1.137ab2p-1f, 0x1.3e1644p+0f, 0x1.8a6332p+1f), 0x1.93e0cp-4f },
		{ 0x1.99998cp-3f, Vector3(0x1.8b7ad6p+2f, -0x1.5fdbeep+1f, -0x1.01655ep+1f), Vector3(-0x1.4e70cap-1f, 0x1.217644p-2f, 0x1.9be864p+1f), 0x1.f48836p-3f },
		{ 0x1.33332cp-2f, Vector3(0x1.868e24p+2f, -0x1.687c36p+1f, -0x1.ace0eap+0f), Vector3(-0x1.89f796p-1f, -0x1.590b3p-1f, 0x1.ad911ap+1f), 0x1.8f9006p-2f },
	};
	psw_check_trajectory(false, want);
}

// Positions and velocities stay in the emitter's space, and so does the
// attractor they are pulled towards.
TEST(ParticleSystemProcessSW, LocalTrajectory) {
	const psw_TrajectoryStep want[3] = {
		{ 0x1.99998p-4f, Vector3(0x1.c85ca0p-3f, -0x1.3ea434p+0f, -0x1.154b1ap+1f), Vector3(0x1.7c2c8ap-1f, 0x1.09bd58p+0f, 0x1.8a6332p+0f), 0x1.93e0cp-4f },
		{ 0x1.99998cp-3f, Vector3(0x1.2ec672p-2f, -0x1.3b5496p+0f, -0x1.ffe808p+0f), Vector3(0x1.74f8aap-1f, 0x1.08e166p-3f, 0x1.aacdc0p+0f), 0x1.f48836p-3f },
		{ 0x1.33332cp-2f, Vector3(0x1.7819f8p-2f, -0x1.4f1732p+0f, -0x1.d1fdd2p+0f), Vector3(0x1.6ea198p-1f, -0x1.8b343ep-1f, 0x1.cb261ap+0f), 0x1.8f9006p-2f },
	};
	psw_check_trajectory(true, want);
}

// One step of a hand-placed particle under a single force.
TEST(ParticleSystemProcessSW, SingleForceSteps) {
	struct Row {
		const char *name;
		std::function<void(ParticleSystemSW &)> setup;
		Transform emitter;
		PSWParticle start;
		Vector3 vel;
		Vector3 pos;
	};
	Transform far_right;
	far_right.origin = Vector3(100, 0, 0);
	const Row rows[] = {
		// The emitter sits at x = 100 and the attractor at x = -1 of its
		// space: a local particle at the emitter's origin is pulled towards
		// -x, not towards the attractor's world position at x = 99.
		{ "local attractor pulls in emitter space",
				[](ParticleSystemSW &s) {
					s.local_coordinates = true;
					s.attractor_count = 1;
					s.attractors[0].pos = Vector3(-1, 0, 0);
					s.attractors[0].force = -1;
				},
				far_right, psw_make_particle(Vector3()), Vector3(-0.5f, 0, 0), Vector3(-0.25f, 0, 0) },
		{ "world attractor goes through the emitter",
				[](ParticleSystemSW &s) {
					s.attractor_count = 1;
					s.attractors[0].pos = Vector3(-1, 0, 0);
					s.attractors[0].force = -1;
				},
				far_right, psw_make_particle(Vector3(100, 0, 0)), Vector3(-0.5f, 0, 0), Vector3(99.75f, 0, 0) },
		{ "damping beyond the speed stops dead",
				[](ParticleSystemSW &s) { s.particle_vars[VS::PARTICLE_DAMPING] = 10; },
				Transform(), psw_make_particle(Vector3(1, 2, 3), Vector3(1, 0, 0)), Vector3(), Vector3(1, 2, 3) },
		{ "damping randomness scales every particle alike",
				[](ParticleSystemSW &s) {
					s.particle_vars[VS::PARTICLE_DAMPING] = 2;
					s.particle_randomness[VS::PARTICLE_DAMPING] = 1; // damp 4
				},
				Transform(), psw_make_particle(Vector3(), Vector3(0, 0, 8)), Vector3(0, 0, 6), Vector3(0, 0, 3) },
		{ "gravity along the given normal",
				[](ParticleSystemSW &s) {
					s.particle_vars[VS::PARTICLE_GRAVITY] = 4;
					s.gravity_normal = Vector3(0, 0, 2); // not normalized
				},
				Transform(), psw_make_particle(Vector3()), Vector3(0, 0, 4), Vector3(0, 0, 2) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		ParticleSystemSW s;
		s.amount = 1;
		psw_clear_forces(s);
		row.setup(s);
		// Particle 0 respawns at clock 0, outside the step (0, 0.5).
		ParticleSystemProcessSW state = psw_make_state({ row.start }, 0);
		state.process(&s, row.emitter, 0.5f);
		ASSERT_TRUE(state.valid);
		psw_expect_vec3(state.particle_data[0].vel, row.vel);
		psw_expect_vec3(state.particle_data[0].pos, row.pos);
	}
}

// ---- Draw preparation ------------------------------------------------------

TEST(ParticleSystemDrawInfoSW, ChecksAndPreparedCount) {
	auto block = std::make_unique<ParticleSystemDrawInfoSW>();
	ParticleSystemSW s;
	ParticleSystemProcessSW state;

	s.amount = 1023;
	state.process(&s, Transform(), 0.5f);
	{
		OutputCapture cap;
		block->prepare(&s, &state, Transform(), Transform());
		EXPECT_TRUE(cap.errors().empty());
		EXPECT_EQ(block->prepared_count, 1023);
	}

	// A failed preparation leaves the records of the last one in the block;
	// the count says there is nothing to draw from them.
	const struct {
		int amount;
		bool run_process;
		const char *report;
	} rows[] = {
		{ 1024, true, "Condition ' p_system->amount<=0 || p_system->amount>=ParticleSystemSW::MAX_PARTICLES ' is true." },
		{ 7, false, "Condition ' p_process->particle_data.size() != p_system->amount ' is true." },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.amount);
		s.amount = 1023;
		state.process(&s, Transform(), 0.5f);
		block->prepare(&s, &state, Transform(), Transform());
		ASSERT_EQ(block->prepared_count, 1023);

		s.amount = row.amount;
		if (row.run_process)
			state.process(&s, Transform(), 0.5f);
		OutputCapture cap;
		block->prepare(&s, &state, Transform(), Transform());
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.report });
		EXPECT_EQ(block->prepared_count, 0);
	}
}

// Four particles, lifetime 2, clock 0.5: life fractions 0.25, 1.0, 0.75, 0.5.
TEST(ParticleSystemDrawInfoSW, ColourRamp) {
	const Color white(1, 1, 1, 1), red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
	struct Phase {
		float pos;
		Color color;
	};
	struct Row {
		const char *name;
		int count;
		std::vector<Phase> phases; // written from phase 0 on
		Color want[4];
	};
	const Row rows[] = {
		{ "no phase in use", 0, {}, { white, white, white, white } },
		{ "one phase at 0.5", 1, { { 0.5f, green } }, { white, green, green, green } },
		{ "red at 0 to blue at 1", 2, { { 0, red }, { 1, blue } }, { Color(0.75f, 0, 0.25f, 1), blue, Color(0.25f, 0, 0.75f, 1), Color(0.5f, 0, 0.5f, 1) } },
		{ "alpha blends too", 2, { { 0, Color(1, 1, 1, 0) }, { 1, white } }, { Color(1, 1, 1, 0.25f), white, Color(1, 1, 1, 0.75f), Color(1, 1, 1, 0.5f) } },
		{ "the later of two phases at one position wins", 3, { { 0.5f, red }, { 0.5f, green }, { 1, blue } }, { white, blue, Color(0, 0.5f, 0.5f, 1), green } },
		{ "a phase at -1 ends the ramp", 3, { { 0, red }, { -1, green }, { 0.5f, blue } }, { red, red, red, red } },
		// Phases 2 and 3 keep their defaults (position 1, blue).
		{ "raised count shows default phases", 4, { { 0, red }, { 0.5f, green } }, { Color(0.5f, 0.5f, 0, 1), blue, Color(0, 0.5f, 0.5f, 1), green } },
		// Only four phases exist; a larger count must not read past them.
		{ "count beyond the phases", 7, { { 0, red }, { 1, blue } }, { Color(0.75f, 0, 0.25f, 1), blue, Color(0.25f, 0, 0.75f, 1), Color(0.5f, 0, 0.5f, 1) } },
	};
	auto block = std::make_unique<ParticleSystemDrawInfoSW>();
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		ParticleSystemSW s;
		s.amount = 4;
		s.color_phase_count = row.count;
		for (size_t j = 0; j < row.phases.size(); j++) {
			s.color_phases[j].pos = row.phases[j].pos;
			s.color_phases[j].color = row.phases[j].color;
		}
		ParticleSystemProcessSW state = psw_make_state({ psw_make_particle(Vector3(0, 0, -1)), psw_make_particle(Vector3(0, 0, -2)), psw_make_particle(Vector3(0, 0, -3)), psw_make_particle(Vector3(0, 0, -4)) }, 0.5f);
		block->prepare(&s, &state, Transform(), Transform());
		ASSERT_EQ(block->prepared_count, 4);
		for (int i = 0; i < 4; i++) {
			SCOPED_TRACE(i);
			EXPECT_EQ(block->draw_info[i].data, &state.particle_data[i]);
			psw_expect_color(block->draw_info[i].color, row.want[i]);
		}
	}
}

// Camera at the origin looking down -z. Two particles, lifetime 2, clock 1:
// life fractions 0.5 and 1.0, so sizes 0.75 and 0.5 from 1 to 0.5.
TEST(ParticleSystemDrawInfoSW, QuadFacesCameraWithExactCorners) {
	ParticleSystemSW s;
	s.amount = 2;
	s.particle_vars[VS::PARTICLE_FINAL_SIZE] = 0.5f;
	ParticleSystemProcessSW state = psw_make_state({ psw_make_particle(Vector3(0, 0, -5)), psw_make_particle(Vector3(0, 0, -8)) }, 1.0f);
	auto block = std::make_unique<ParticleSystemDrawInfoSW>();
	block->prepare(&s, &state, Transform(), Transform());
	ASSERT_EQ(block->prepared_count, 2);

	const float size[2] = { 0.75f, 0.5f };
	for (int i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		const Transform &xf = block->draw_info[i].transform;
		psw_expect_vec3(xf.basis.get_axis(0), Vector3(size[i], 0, 0));
		psw_expect_vec3(xf.basis.get_axis(1), Vector3(0, size[i], 0));
		psw_expect_vec3(xf.basis.get_axis(2), Vector3(0, 0, size[i]));
	}
	// The unit quad's corners through the first record.
	const Transform &xf = block->draw_info[0].transform;
	const Vector3 corners[4] = { Vector3(-0.75f, -0.75f, -5), Vector3(0.75f, -0.75f, -5), Vector3(0.75f, 0.75f, -5), Vector3(-0.75f, 0.75f, -5) };
	const float unit[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
	for (int c = 0; c < 4; c++)
		psw_expect_vec3(xf.xform(Vector3(unit[c][0], unit[c][1], 0)), corners[c]);
}

// One particle at (0, 0, -5) seen from the origin, size 1 throughout.
TEST(ParticleSystemDrawInfoSW, QuadTurnAndStretch) {
	// Quarter turn: the camera's up goes to (1, cos(pi/2 in float), 0).
	const float c = (float)std::cos((float)(Math_PI / 2));
	struct Row {
		const char *name;
		bool height_from_velocity;
		PSWParticle particle;
		Vector3 x, y, z;
	};
	const Row rows[] = {
		{ "rotation turns the quad about the view axis", false, psw_make_particle(Vector3(0, 0, -5), Vector3(), (float)(Math_PI / 2)), Vector3(c, -1, 0), Vector3(1, c, 0), Vector3(0, 0, 1) },
		{ "speed 10 across the view stretches by 11", true, psw_make_particle(Vector3(0, 0, -5), Vector3(10, 0, 0), 1.0f), Vector3(0, -1, 0), Vector3(11, 0, 0), Vector3(0, 0, 1) },
		{ "moving along the view keeps the camera's up", true, psw_make_particle(Vector3(0, 0, -5), Vector3(0, 0, 3)), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) },
	};
	auto block = std::make_unique<ParticleSystemDrawInfoSW>();
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		ParticleSystemSW s;
		s.amount = 1;
		s.particle_vars[VS::PARTICLE_FINAL_SIZE] = 1;
		s.height_from_velocity = row.height_from_velocity;
		ParticleSystemProcessSW state = psw_make_state({ row.particle }, 0);
		block->prepare(&s, &state, Transform(), Transform());
		ASSERT_EQ(block->prepared_count, 1);
		const Matrix3 &b = block->draw_info[0].transform.basis;
		psw_expect_vec3(b.get_axis(0), row.x);
		psw_expect_vec3(b.get_axis(1), row.y);
		psw_expect_vec3(b.get_axis(2), row.z);
	}
}

TEST(ParticleSystemDrawInfoSW, BackToFrontOrder) {
	Transform looking_down_x; // the camera's z axis is +x
	looking_down_x.basis.set_axis(0, Vector3(0, 0, -1));
	looking_down_x.basis.set_axis(2, Vector3(1, 0, 0));
	Transform ten_ahead;
	ten_ahead.origin = Vector3(0, 0, -10);
	struct Row {
		const char *name;
		bool local;
		Transform emitter;
		Transform camera;
		Vector3 pos[3];
		float d[3];
	};
	const Row rows[] = {
		{ "camera down -z", false, Transform(), Transform(), { Vector3(0, 0, -1), Vector3(0, 0, -5), Vector3(0, 0, -3) }, { 1, 5, 3 } },
		{ "camera down -x", false, Transform(), looking_down_x, { Vector3(2, 0, 0), Vector3(-7, 0, 0), Vector3(-4, 0, 0) }, { -2, 7, 4 } },
		{ "local particles through the emitter", true, ten_ahead, Transform(), { Vector3(0, 0, 9), Vector3(0, 0, 5), Vector3(0, 0, 7) }, { 1, 5, 3 } },
	};
	auto block = std::make_unique<ParticleSystemDrawInfoSW>();
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		ParticleSystemSW s;
		s.amount = 3;
		s.local_coordinates = row.local;
		ParticleSystemProcessSW state = psw_make_state({ psw_make_particle(row.pos[0]), psw_make_particle(row.pos[1]), psw_make_particle(row.pos[2]) }, 0.3f);
		block->prepare(&s, &state, row.emitter, row.camera);
		ASSERT_EQ(block->prepared_count, 3);
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(block->draw_info[i].d, row.d[i]) << i;
			psw_expect_vec3(block->draw_info[i].transform.origin, row.local ? row.emitter.xform(row.pos[i]) : row.pos[i]);
		}
		// Farthest (largest d) first.
		EXPECT_EQ(block->draw_info_order[0], &block->draw_info[1]);
		EXPECT_EQ(block->draw_info_order[1], &block->draw_info[2]);
		EXPECT_EQ(block->draw_info_order[2], &block->draw_info[0]);
	}
}
