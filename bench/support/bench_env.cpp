/*************************************************************************/
/*  bench_env.cpp                                                        */
/*************************************************************************/
// Starts the engine's core the way the platform does, then runs the
// benchmarks registered by the program's own file.

#include "support/bench_env.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"
#include "core/register_core_types.h"
#include "core/rid.h"
#include "drivers/unix/os_unix.h"

#include <benchmark/benchmark.h>

namespace {

const int BENCH_STOPS_MAX = 8;
void (*bench_stops[BENCH_STOPS_MAX])() = {};
int bench_stop_count = 0;

} // namespace

void bench_at_exit(void (*p_stop)()) {
	// The check comes before the write, so with 8 stops held (indices 0 to 7) a ninth is reported
	// and dropped, and its function never runs.
	ERR_FAIL_COND(bench_stop_count >= BENCH_STOPS_MAX);
	bench_stops[bench_stop_count++] = p_stop;
}

int main(int argc, char **argv) {
	RID_OwnerBase::init_rid();
	OS_Unix *os = new OS_Unix;
	os->initialize_core();
	ObjectTypeDB::init();
	register_core_types();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	// The count is one past the newest entry, so it drops before the call: with 3 stops held,
	// indices 2, 1, 0 run. It is read again each round, so a stop registered by a running stop
	// also runs.
	while (bench_stop_count > 0)
		bench_stops[--bench_stop_count]();
	unregister_core_types();
	// Deleted last, so the OS object still exists while the stops and the core's unregistering
	// run.
	delete os;
	return 0;
}
