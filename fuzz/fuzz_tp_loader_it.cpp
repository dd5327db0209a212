/*************************************************************************/
/*  fuzz_tp_loader_it.cpp                                                */
/*************************************************************************/
// The IT module loader on any bytes.
#include "fuzz_tp_loader.h"

#include "drivers/tundo/tp_loader_it.h"

// Hands the whole input to the shared tp_load_all, which tries the instrument and sample loads the
// loader offers even after a refused song.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	varlo_fuzz::tp_load_all<TPLoader_IT>(data, size);
	return 0;
}
