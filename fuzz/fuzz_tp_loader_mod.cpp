/*************************************************************************/
/*  fuzz_tp_loader_mod.cpp                                               */
/*************************************************************************/
// The MOD module loader on any bytes.
#include "fuzz_tp_loader.h"

#include "drivers/tundo/tp_loader_mod.h"

// Runs the shared load with no size check of its own, so an empty input reaches the loader too, as
// a zero-byte file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	varlo_fuzz::tp_load_all<TPLoader_MOD>(data, size);
	return 0;
}
