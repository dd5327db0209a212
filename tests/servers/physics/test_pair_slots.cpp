/*************************************************************************/
/*  test_pair_slots.cpp                                                  */
/*************************************************************************/
// The pair slots of a space: whole aligned lines, the last given back taken
// first, a slab asked of the pool only when every slot is taken, no memory
// reported by a null; and a 3D space whose pairs begin and end in its steps
// allocating nothing once its slots are there, each kind of pair given back
// to its own slots.

#include "core/counting_pool.h"
#include "physics_server_sw_fixture.h"
#include "servers/pair_slots.h"

#include <set>
#include <stdint.h>
#include <vector>

using varlo_test::CountingPool;

TEST(PairSlots, SlotsAreWholeAlignedLinesAndTheLastGivenIsTakenFirst) {
	const struct {
		size_t object;
		size_t slot;
	} cases[] = { { 1, 64 }, { 64, 64 }, { 65, 128 }, { 200, 256 }, { 256, 256 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.object);
		CountingPool *pool = CountingPool::get();
		pool->reset();
		{
			PairSlots slots(c.object, 4);
			EXPECT_EQ(slots.get_slot_size(), c.slot);
			std::vector<uint8_t *> taken;
			for (int i = 0; i < 6; i++)
				taken.push_back(static_cast<uint8_t *>(slots.take()));
			EXPECT_EQ(pool->allocs, 2); // a slab of four, then a second
			for (int i = 0; i < 6; i++) {
				ASSERT_NE(taken[i], nullptr);
				EXPECT_EQ(reinterpret_cast<uintptr_t>(taken[i]) % PairSlots::LINE, 0u);
				memset(taken[i], 0xa5, c.object); // the whole object fits
			}
			// A slab's slots are handed out from its start, one after another.
			for (int i = 1; i < 4; i++)
				EXPECT_EQ(taken[i] - taken[i - 1], ptrdiff_t(c.slot));
			EXPECT_EQ(taken[5] - taken[4], ptrdiff_t(c.slot));

			slots.give(taken[2]);
			slots.give(taken[4]);
			EXPECT_EQ(slots.take(), taken[4]);
			EXPECT_EQ(slots.take(), taken[2]);
			EXPECT_EQ(slots.take(), taken[4] + 2 * c.slot); // the second slab's rest
			EXPECT_EQ(pool->allocs, 2);
			EXPECT_EQ(pool->frees, 0);
		}
		EXPECT_EQ(pool->frees, 2); // the slabs, with the slots
	}
}

TEST(PairSlots, ASlabWithNoMemoryGivesANullAndTheNextTakeTriesAgain) {
	CountingPool *pool = CountingPool::get();
	pool->reset();
	PairSlots slots(100, 8);
	pool->fail_allocs = 1;
	EXPECT_EQ(slots.take(), nullptr);
	void *slot = slots.take();
	EXPECT_NE(slot, nullptr);
	EXPECT_EQ(pool->allocs, 2);
	slots.give(slot);
}

// Four balls fall past a column of static ones, beside them: near enough
// for the broad phase to pair them, too far to touch. Each step of the fall
// begins some pairs and ends others.
TEST_F(PhysicsServerSWTest, PairsBegunAndEndedInTheStepsAllocateNothingOnceTheirSlotsAreThere) {
	RID ball = sphere(0.5);
	for (int i = 0; i < 60; i++)
		body(PS::BODY_MODE_STATIC, ball, Vector3(0, -1.5f * i, 0));
	for (int i = 0; i < 4; i++)
		body(PS::BODY_MODE_RIGID, ball, Vector3(i < 2 ? 0.8f : -0.8f, 0, i % 2 ? 0.8f : -0.8f));

	// The engine's allocations in the steps alone (the flush makes a list
	// of the spaces), and how often the number of pairs changed.
	CountingPool *pool = CountingPool::get();
	auto steps = [&](int p_count, int *r_changes) {
		int allocs = 0;
		int pairs = ps->get_process_info(PS::INFO_COLLISION_PAIRS);
		*r_changes = 0;
		for (int i = 0; i < p_count; i++) {
			ps->sync();
			ps->flush_queries();
			pool->reset();
			ps->step(STEP);
			allocs += pool->allocs + pool->reallocs + pool->frees;
			int now = ps->get_process_info(PS::INFO_COLLISION_PAIRS);
			*r_changes += now != pairs;
			pairs = now;
		}
		return allocs;
	};

	int changes = 0;
	steps(120, &changes); // two seconds: the slabs are made
	EXPECT_EQ(steps(120, &changes), 0);
	EXPECT_GT(changes, 30);
	EXPECT_LT(origin_of(objects.back()).y, -60); // still falling past the column
	EXPECT_GT(origin_of(objects.back()).y, -88);
}

// A ball moved into an area and out again, and another onto a static ball
// and off, 300 times: each round begins and ends an area pair and a contact
// pair, in the slots of their own kind. The area and the body keep records
// of their meeting (the same blocks each round); the pairs themselves take
// no new slab after the first round: a slot given back to the wrong kind
// would have the area pairs run through their slab in 256 rounds.
TEST_F(PhysicsServerSWTest, AreaAndContactPairsBegunAndEndedGoBackToTheSlotsOfTheirKind) {
	RID ball = sphere(0.5);
	area(ball, Vector3(0, 0, 0));
	body(PS::BODY_MODE_STATIC, ball, Vector3(10, 0, 0));
	RID in_area = body(PS::BODY_MODE_RIGID, ball, Vector3(0, 50, 0));
	RID on_ball = body(PS::BODY_MODE_RIGID, ball, Vector3(10, 50, 0));
	// Made once: a transform's Variant allocates.
	const Variant area_in = Transform(Matrix3(), Vector3(0, 0.3, 0));
	const Variant ball_on = Transform(Matrix3(), Vector3(10, 0.8, 0));
	const Variant area_out = Transform(Matrix3(), Vector3(0, 50, 0));
	const Variant ball_off = Transform(Matrix3(), Vector3(10, 50, 0));
	const Variant still = Vector3();

	CountingPool *pool = CountingPool::get();
	const int rounds = 300;
	std::vector<int> allocs(rounds);
	int pairs_on = 0;
	for (int i = 0; i < rounds; i++) {
		for (bool on : { true, false }) {
			ps->sync();
			ps->flush_queries();
			pool->reset();
			ps->body_set_state(in_area, PS::BODY_STATE_TRANSFORM, on ? area_in : area_out);
			ps->body_set_state(on_ball, PS::BODY_STATE_TRANSFORM, on ? ball_on : ball_off);
			ps->body_set_state(in_area, PS::BODY_STATE_LINEAR_VELOCITY, still);
			ps->body_set_state(on_ball, PS::BODY_STATE_LINEAR_VELOCITY, still);
			ps->step(STEP);
			allocs[i] += pool->allocs;
			if (on)
				pairs_on += ps->get_process_info(PS::INFO_COLLISION_PAIRS) == 2;
		}
	}
	EXPECT_EQ(pairs_on, rounds);
	for (int i = 2; i < rounds; i++) {
		SCOPED_TRACE(i);
		ASSERT_EQ(allocs[i], allocs[1]);
	}
}

// A ball moved into an area and out again in turn: once the first rounds
// have made the room, a round (the pair begun, entered, exited and ended)
// takes and gives back nothing of the pool, whether or not the area
// overrides the space (when it does, the body keeps a record of it).
TEST_F(PhysicsServerSWTest, AnAreaPairBegunAndEndedTakesNothingOfThePoolOnceItsRoomIsThere) {
	const PS::AreaSpaceOverrideMode modes[] = { PS::AREA_SPACE_OVERRIDE_DISABLED, PS::AREA_SPACE_OVERRIDE_COMBINE };
	RID ball = sphere(0.5);
	for (PS::AreaSpaceOverrideMode mode : modes) {
		SCOPED_TRACE(int(mode));
		RID field = area(ball, Vector3(0, 0, 0));
		ps->area_set_space_override_mode(field, mode);
		ps->area_set_param(field, PS::AREA_PARAM_GRAVITY, 100.0);
		RID visitor = body(PS::BODY_MODE_RIGID, ball, Vector3(0, 50, 0));
		const Variant inside = Transform(Matrix3(), Vector3(0, 0.3, 0));
		const Variant outside = Transform(Matrix3(), Vector3(0, 50, 0));
		const Variant still = Vector3();

		CountingPool *pool = CountingPool::get();
		const int rounds = 6;
		int pool_calls[rounds] = {};
		float fall_inside = 0;
		for (int i = 0; i < rounds; i++) {
			for (bool in : { true, false }) {
				ps->sync();
				ps->flush_queries();
				pool->reset();
				ps->body_set_state(visitor, PS::BODY_STATE_TRANSFORM, in ? inside : outside);
				ps->body_set_state(visitor, PS::BODY_STATE_LINEAR_VELOCITY, still);
				ps->step(STEP);
				ps->step(STEP);
				pool_calls[i] += pool->allocs + pool->reallocs + pool->frees;
				if (in) {
					EXPECT_EQ(ps->get_process_info(PS::INFO_COLLISION_PAIRS), 1);
					fall_inside = Vector3(ps->body_get_state(visitor, PS::BODY_STATE_LINEAR_VELOCITY)).y;
				}
			}
		}
		// The area's gravity acts only when it overrides: the record is there.
		const float space_fall = -9.80665f * 2 * STEP;
		if (mode == PS::AREA_SPACE_OVERRIDE_DISABLED)
			EXPECT_NEAR(fall_inside, space_fall, 1e-2);
		else
			EXPECT_LT(fall_inside, space_fall * 2);
		for (int i = 2; i < rounds; i++) {
			SCOPED_TRACE(i);
			EXPECT_EQ(pool_calls[i], 0);
		}
		for (RID rid : objects)
			ps->free(rid);
		objects.clear();
	}
}
