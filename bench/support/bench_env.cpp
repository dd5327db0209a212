/*************************************************************************/
/*  bench_env.cpp                                                        */
/*************************************************************************/
// Starts the engine's core the way the platform does, then runs the
// benchmarks registered by the program's own file.

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/rid.h"
#include "core/safe_refcount.h"
#include "drivers/unix/os_unix.h"
#if __has_include("core/string_db.h")
#include "core/string_db.h"
#define VARLO_BENCH_HAS_STRING_NAME
#endif

#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
	RID_OwnerBase::init_rid();
	OS_Unix::initialize_core();
	OS_Unix *os = new OS_Unix;
	_global_mutex = Mutex::create(true);
#ifdef VARLO_BENCH_HAS_STRING_NAME
	StringName::setup();
#endif
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
#ifdef VARLO_BENCH_HAS_STRING_NAME
	StringName::cleanup();
#endif
	delete os;
	return 0;
}
