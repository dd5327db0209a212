/*************************************************************************/
/*  fuzz_tp_loader_s3m.cpp                                               */
/*************************************************************************/
// The S3M module loader on any bytes.
#include "fuzz_tp_loader.h"

#include "drivers/tundo/tp_loader_s3m.h"

// Loads into a fresh song on each call through tp_load_all, while the sample store is made once
// and kept for later calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	varlo_fuzz::tp_load_all<TPLoader_S3M>(data, size);
	return 0;
}
