/*************************************************************************/
/*  test_body_pair_rows_waves.cpp                                        */
/*************************************************************************/
// Heaps whose rows share a fixed ground (a static or kinematic body that no
// pass changes), solved on rows in waves, four or eight rows at a time, and
// through each pair's own solve: the same bits, at any pass count, whatever
// the ground's velocity; a ground a pass would change (a -0 in its
// velocity) orders its rows as one row at a time does; and an impulse that
// is not finite has the island passed again one row at a time.

#include "physics_server_sw_fixture.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_pair_sw.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/step_sw.h"
#include "servers/sat_lanes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef PhysicsServer PS;

struct WavesCase {
	const char *what;
	int side; // a lattice of side x side balls a layer
	int layers;
	int boxes; // boxes at the lattice's side, two by two a layer
	bool plane; // the ground a plane shape instead of a box
	PS::BodyMode ground_mode;
	Vector3 ground_velocity;
	int passes;
	int steps;
	float heavy_mass = 0; // a ball of this mass, thrown down at the ground
};

struct WavesRun {
	// Every moving body's transform and four velocities, then the ground's
	// four velocities (which a pass may write, changing no bit but a
	// zero's sign).
	std::vector<uint32_t> bits;
	uint64_t row_islands = 0;
	uint64_t wave_islands = 0;
	uint64_t wave_retries = 0;
};

// The scene of p_case stepped on rows, in waves of up to eight rows a step
// (four where the processor has no AVX) or four, or not in waves, or
// through each pair's own solve.
enum WavesSolve {
	WAVES_ROWS_IN_WAVES,
	WAVES_ROWS_IN_WAVES_OF_FOUR,
	WAVES_ROWS_ONE_AFTER_ANOTHER,
	WAVES_PAIRS,
};

WavesRun waves_run(const WavesCase &p_case, WavesSolve p_solve) {
	SpaceSW *space = memnew(SpaceSW);
	AreaSW area;
	area.set_space(space);
	space->set_default_area(&area);
	SphereShapeSW ball;
	ball.set_data(0.5f);
	BoxShapeSW cube;
	cube.set_data(Vector3(0.5f, 0.5f, 0.5f));
	BoxShapeSW ground_box;
	ground_box.set_data(Vector3(30, 1, 30));
	PlaneShapeSW ground_plane;
	ground_plane.set_data(Plane(Vector3(0, 1, 0), 0));

	auto add = [&](ShapeSW *p_shape, PS::BodyMode p_mode, const Transform &p_xform) {
		BodySW *b = memnew(BodySW);
		b->add_shape(p_shape, Transform());
		b->set_mode(p_mode);
		b->set_state(PS::BODY_STATE_TRANSFORM, p_xform);
		b->set_space(space);
		return b;
	};
	BodySW *ground = add(p_case.plane ? static_cast<ShapeSW *>(&ground_plane) : &ground_box, p_case.ground_mode, Transform(Matrix3(), Vector3(0, p_case.plane ? 0 : -1, 0)));
	if (p_case.ground_mode == PS::BODY_MODE_STATIC)
		ground->set_state(PS::BODY_STATE_LINEAR_VELOCITY, p_case.ground_velocity);
	std::vector<BodySW *> moving;
	for (int layer = 0; layer < p_case.layers; layer++) {
		const float dx = 0.04f * float(layer % 3 - 1), dz = 0.03f * float((layer + 1) % 3 - 1);
		for (int i = 0; i < p_case.side * p_case.side; i++) {
			Vector3 at((i % p_case.side) * 1.08f + dx, 0.51f + layer * 1.08f, (i / p_case.side) * 1.08f + dz);
			moving.push_back(add(&ball, PS::BODY_MODE_RIGID, Transform(Matrix3(), at)));
		}
	}
	for (int i = 0; i < p_case.boxes; i++) {
		Matrix3 turn(Vector3(0, 1, 0), 0.2f * i);
		moving.push_back(add(&cube, PS::BODY_MODE_RIGID, Transform(turn, Vector3(-1.6f + 1.05f * (i % 2), 0.52f + (i / 2) * 1.01f, 0.3f * (i % 3)))));
	}
	for (size_t i = 0; i < moving.size(); i++) {
		moving[i]->set_param(PS::BODY_PARAM_MASS, 1 + 0.5f * (i % 3));
		moving[i]->set_state(PS::BODY_STATE_LINEAR_VELOCITY, Vector3(0.3f * (i % 3) - 0.3f, 0, 0.2f * (i % 2)));
	}
	if (p_case.heavy_mass > 0) {
		// Beside the first ball, into it, so heavy that its impulse on
		// the ground overflows when it strikes, in the fourth step, as the
		// lowest layer comes to lie on the ground.
		BodySW *heavy = add(&ball, PS::BODY_MODE_RIGID, Transform(Matrix3(), Vector3(-1.0f, 1.3f, 0)));
		heavy->set_param(PS::BODY_PARAM_MASS, p_case.heavy_mass);
		heavy->set_state(PS::BODY_STATE_LINEAR_VELOCITY, Vector3(0, -20, 0));
		moving.push_back(heavy);
	}

	StepSW stepper;
	stepper.set_use_rows(p_solve != WAVES_PAIRS);
	stepper.set_use_waves(p_solve == WAVES_ROWS_IN_WAVES || p_solve == WAVES_ROWS_IN_WAVES_OF_FOUR);
	stepper.set_wave_lanes(p_solve == WAVES_ROWS_IN_WAVES_OF_FOUR ? 4 : 8);
	for (int i = 0; i < p_case.steps; i++) {
		if (p_case.ground_mode == PS::BODY_MODE_KINEMATIC)
			ground->set_state(PS::BODY_STATE_TRANSFORM, Transform(Matrix3(), Vector3(0.02f * i, -1, 0.01f * i)));
		stepper.step(space, 1.0f / 60.0f, p_case.passes);
	}

	WavesRun run;
	run.row_islands = stepper.get_row_island_count();
	run.wave_islands = stepper.get_pair_rows().get_wave_island_count();
	run.wave_retries = stepper.get_pair_rows().get_wave_retry_count();
	auto put = [&](const Vector3 &p_v) {
		for (int k = 0; k < 3; k++) {
			uint32_t u;
			memcpy(&u, &p_v[k], sizeof(u));
			run.bits.push_back(u);
		}
	};
	for (const BodySW *b : moving) {
		const Transform t = b->get_transform();
		for (const Vector3 &e : { t.basis[0], t.basis[1], t.basis[2], t.origin })
			put(e);
	}
	moving.push_back(ground);
	for (const BodySW *b : moving) {
		for (const Vector3 &e : { b->get_linear_velocity(), b->get_angular_velocity(), b->get_biased_linear_velocity(), b->get_biased_angular_velocity() })
			put(e);
	}
	for (BodySW *b : moving) {
		b->set_space(nullptr);
		b->remove_shape(0);
		memdelete(b);
	}
	area.set_space(nullptr);
	memdelete(space);
	return run;
}

// The first value that differs, as "value v: x against y", or "".
std::string waves_first_difference(const std::vector<uint32_t> &p_with, const std::vector<uint32_t> &p_without) {
	for (size_t i = 0; i < p_with.size() && i < p_without.size(); i++) {
		if (p_with[i] != p_without[i])
			return "value " + std::to_string(i) + ": " + std::to_string(p_with[i]) + " against " + std::to_string(p_without[i]);
	}
	return "";
}

} // namespace

TEST_F(PhysicsServerSWTest, HeapsOnAFixedGroundSolvedInWavesEndInTheSameBits) {
#if !defined(__SSE2__)
	GTEST_SKIP() << "the rows take waves in the SSE2 build only";
#endif
	const Vector3 still;
	const WavesCase cases[] = {
		{ "balls on a static box", 5, 4, 0, false, PS::BODY_MODE_STATIC, still, 8, 120 },
		{ "balls on a static plane, one pass", 5, 3, 0, true, PS::BODY_MODE_STATIC, still, 1, 90 },
		{ "balls on a static plane, five passes", 5, 3, 0, true, PS::BODY_MODE_STATIC, still, 5, 90 },
		{ "balls and boxes on a static box", 4, 3, 6, false, PS::BODY_MODE_STATIC, still, 8, 120 },
		{ "balls on a static box that carries them", 4, 3, 0, false, PS::BODY_MODE_STATIC, Vector3(0.5f, 0, -0.25f), 8, 90 },
		{ "balls on a sliding kinematic box", 4, 3, 2, false, PS::BODY_MODE_KINEMATIC, still, 6, 90 },
		// A -0 in the ground's velocity, which the first pass that applies
		// something to it turns into +0: until then its rows wait on each
		// other.
		{ "balls on a static box moving at -0", 5, 3, 0, false, PS::BODY_MODE_STATIC, Vector3(-0.0f, -0.0f, -0.0f), 8, 90 },
	};
	if (!sat_cpu_has_avx())
		std::printf("No AVX: the waves of eight rows a step are not taken here.\n");
	for (const WavesCase &c : cases) {
		SCOPED_TRACE(c.what);
		WavesRun rows = waves_run(c, WAVES_ROWS_ONE_AFTER_ANOTHER);
		WavesRun pairs = waves_run(c, WAVES_PAIRS);
		EXPECT_EQ(rows.wave_islands, 0u);
		EXPECT_GT(rows.row_islands, 0u);
		EXPECT_EQ(pairs.row_islands, 0u);
		ASSERT_EQ(rows.bits.size(), pairs.bits.size());
		EXPECT_EQ(waves_first_difference(rows.bits, pairs.bits), "");
		for (WavesSolve solve : { WAVES_ROWS_IN_WAVES, WAVES_ROWS_IN_WAVES_OF_FOUR }) {
			SCOPED_TRACE(solve == WAVES_ROWS_IN_WAVES ? "waves of eight" : "waves of four");
			WavesRun waves = waves_run(c, solve);
			EXPECT_GT(waves.wave_islands, 0u); // the waves did solve
			EXPECT_EQ(waves.wave_retries, 0u);
			ASSERT_EQ(waves.bits.size(), rows.bits.size());
			EXPECT_EQ(waves_first_difference(waves.bits, rows.bits), "");
		}
	}
}

// The NaN it makes spreads with signs that the rows' code and each pair's
// own solve leave apart (a difference taken as the sum of a negation keeps
// a number's bits, not a NaN's): the rows one after another are the bits
// to keep.
TEST_F(PhysicsServerSWTest, AnImpulseThatIsNotFiniteHasTheWavesPassedAgainOneRowAtATime) {
#if !defined(__SSE2__)
	GTEST_SKIP() << "the rows take waves in the SSE2 build only";
#endif
	const WavesCase c = { "a ball too heavy for a float's impulse", 4, 2, 0, false, PS::BODY_MODE_STATIC, Vector3(), 8, 6, 3e37f };
	WavesRun rows = waves_run(c, WAVES_ROWS_ONE_AFTER_ANOTHER);
	for (WavesSolve solve : { WAVES_ROWS_IN_WAVES, WAVES_ROWS_IN_WAVES_OF_FOUR }) {
		SCOPED_TRACE(solve == WAVES_ROWS_IN_WAVES ? "waves of eight" : "waves of four");
		WavesRun waves = waves_run(c, solve);
		EXPECT_GT(waves.wave_retries, 0u);
		ASSERT_EQ(waves.bits.size(), rows.bits.size());
		EXPECT_EQ(waves_first_difference(waves.bits, rows.bits), "");
	}
	// The solve did go wrong (the retries above); what it left in the heavy
	// ball is held by the step, which keeps every body finite (its linear
	// velocity's y, before the ground's four velocities).
	float heavy_linear_y;
	memcpy(&heavy_linear_y, &rows.bits[rows.bits.size() - 24 + 1], sizeof(heavy_linear_y));
	EXPECT_TRUE(std::isfinite(heavy_linear_y));
}
