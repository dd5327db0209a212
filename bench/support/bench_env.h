/*************************************************************************/
/*  bench_env.h                                                          */
/*************************************************************************/
#ifndef VARLO_BENCH_SUPPORT_BENCH_ENV_H
#define VARLO_BENCH_SUPPORT_BENCH_ENV_H

// What a benchmark program's shared main offers its benchmarks.

/// Runs p_stop once the benchmarks are done, before the core goes (newest
/// first): for benchmarks that start more of the engine than the core, so
/// that the object database is empty when the core checks it.
void bench_at_exit(void (*p_stop)());

#endif // VARLO_BENCH_SUPPORT_BENCH_ENV_H
