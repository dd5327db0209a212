/*************************************************************************/
/*  test_schedule_perturb.cpp                                            */
/*************************************************************************/
// The schedule's perturbing points: nothing unless VARLO_PERTURB names a
// seed, and then each point met is counted and, one in N, yields or sleeps.
// Each row runs in a child, set up as its environment would set it.

#include "core/os/schedule_perturb.h"

#include "support/child_run.h"

#include <gtest/gtest.h>

#include <string>

#ifdef VARLO_SCHEDULE_PERTURB

namespace {

TEST(SchedulePerturb, PointsPerturbAndAreCountedOnlyWithASeed) {
	struct Row {
		const char *name;
		const char *seed; // null: unset
		const char *figures; // on, points, hits, whether every hit yielded or slept
	};
	// "7:1" chooses every point met: each hit yields or sleeps.
	const Row rows[] = {
		{ "unset", nullptr, "off 0 0 no" },
		{ "empty", "", "off 0 0 no" },
		{ "a seed, every point chosen", "7:1", "on 2 13 yes" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		varlo_test::ChildRun run = varlo_test::run_in_child([&]() {
			// As the environment would give it; this process read its own
			// long ago.
			schedule_perturb::configure(r.seed, false);
			const bool on = schedule_perturb::on();
			const schedule_perturb::Figures before = schedule_perturb::figures();
			for (int i = 0; i < 10; i++)
				SCHEDULE_PERTURB("test: a");
			for (int i = 0; i < 3; i++)
				SCHEDULE_PERTURB("test: b");
			const schedule_perturb::Figures f = schedule_perturb::figures();
			const uint64_t hits = f.hits - before.hits;
			const uint64_t chosen = f.yields + f.sleeps - before.yields - before.sleeps;
			return std::string(on ? "on " : "off ") + std::to_string(f.points - before.points) + " " + std::to_string(hits) + " " + (hits && chosen == hits ? "yes" : "no");
		});
		ASSERT_EQ(run.status, 0) << run.output;
		EXPECT_EQ(run.report, r.figures);
	}
}

} // namespace

#endif
