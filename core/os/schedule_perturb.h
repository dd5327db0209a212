/*************************************************************************/
/*  schedule_perturb.h                                                   */
/*************************************************************************/
#ifndef VARLO_CORE_OS_SCHEDULE_PERTURB_H
#define VARLO_CORE_OS_SCHEDULE_PERTURB_H

// Points where the order in which two threads reach them decides what
// happens to an object or a resource: the steps of the deletion rule
// (core/object.h: counting and ending a call, claiming, waiting, handing,
// flushing) and the loader's claim of a path and its wait for another
// thread's load. In the test builds (VARLO_SCHEDULE_PERTURB, set by the
// sanitizer builds) each point may yield or sleep for a short random time
// while the variable VARLO_PERTURB names a seed, so that an order that a
// plain run meets once in many runs comes in every run; elsewhere, and in
// the shipped build always, a point is nothing.
//
//   VARLO_PERTURB=<seed>[:<one in N>]   perturb about one point in N (8)
//   VARLO_PERTURB_STATS=1               print the figures at exit, on stderr:
//                                       "perturb: points=P hits=H yields=Y sleeps=S"
//
// A point is SCHEDULE_PERTURB("what"), a string literal naming the step;
// the figures count the distinct names met (P) and how often any was (H).

#include "core/typedefs.h"

#ifdef VARLO_SCHEDULE_PERTURB

#include <atomic>

namespace schedule_perturb {

// 0 until read from the environment, then 1 off, 2 on.
extern std::atomic<int> state;
// Reads the environment once; whether points perturb.
bool read_state();
// Sets up as the environment would: p_seed as VARLO_PERTURB's value (null
// or empty: off), p_stats as VARLO_PERTURB_STATS. read_state calls it once;
// a test's child process calls it to start over with other values.
void configure(const char *p_seed, bool p_stats);
// The perturbing step of one point.
void at(const char *p_where);
// What the points met so far did: the distinct names, the hits, and of
// these how many yielded and how many slept.
struct Figures {
	int points;
	uint64_t hits;
	uint64_t yields;
	uint64_t sleeps;
};
Figures figures();

inline bool on() {
	const int s = state.load(std::memory_order_relaxed);
	return likely(s == 1) ? false : (s == 2 || read_state());
}

} // namespace schedule_perturb

#define SCHEDULE_PERTURB(m_where)             \
	do {                                      \
		if (unlikely(schedule_perturb::on())) \
			schedule_perturb::at(m_where);    \
	} while (0)

#else

#define SCHEDULE_PERTURB(m_where) ((void)0)

#endif

#endif // VARLO_CORE_OS_SCHEDULE_PERTURB_H
