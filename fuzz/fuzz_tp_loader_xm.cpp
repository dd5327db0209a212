/*************************************************************************/
/*  fuzz_tp_loader_xm.cpp                                                */
/*************************************************************************/
// The XM module loader on any bytes.
#include "fuzz_tp_loader.h"

#include "drivers/tundo/tp_loader_xm.h"

// Returns 0 for refused files as well: tp_load_all ignores load results and aborts only on an open
// file or a bad loop.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	varlo_fuzz::tp_load_all<TPLoader_XM>(data, size);
	return 0;
}
