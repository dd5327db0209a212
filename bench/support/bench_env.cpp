/*************************************************************************/
/*  bench_env.cpp                                                        */
/*************************************************************************/
// Starts the engine's core the way the platform does, then runs the
// benchmarks registered by the program's own file.

#include "core/object_type_db.h"
#include "core/register_core_types.h"
#include "core/rid.h"
#include "drivers/unix/os_unix.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
	RID_OwnerBase::init_rid();
	OS_Unix *os = new OS_Unix;
	os->initialize_core();
	ObjectTypeDB::init();
	register_core_types();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	unregister_core_types();
	delete os;
	return 0;
}
