/*************************************************************************/
/*  memory_pool_dynamic.cpp                                              */
/*************************************************************************/
#include "core/os/memory_pool_dynamic.h"

#include "core/error_macros.h"

MemoryPoolDynamic *MemoryPoolDynamic::singleton = nullptr;

MemoryPoolDynamic::MemoryPoolDynamic() {
	ERR_FAIL_COND(singleton!=__null);
	singleton = this;
}

MemoryPoolDynamic::~MemoryPoolDynamic() {
	// A refused second pool must not uninstall the first one on its way out.
	if (singleton == this)
		singleton = nullptr;
}
