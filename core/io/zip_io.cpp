/*************************************************************************/
/*  zip_io.cpp                                                           */
/*************************************************************************/
#include "core/io/zip_io.h"

#include "core/os/memory.h"

#include <stdint.h>
#include <string.h>

voidpf zipio_alloc(voidpf p_opaque, uInt p_items, uInt p_size) {
	(void)p_opaque;
	// Widened before multiplying, as a 32-bit product would wrap: 65536 items of 65536 bytes would
	// come out as 0.
	uint64_t bytes = (uint64_t)p_items * (uint64_t)p_size;
	// The upper bound matters where size_t has 32 bits: the cast below would otherwise truncate
	// the size and yield too small a block.
	if (bytes == 0 || bytes > SIZE_MAX)
		return nullptr;
	void *ptr = Memory::alloc_static((size_t)bytes, "zlib");
	if (ptr)
		memset(ptr, 0, (size_t)bytes);
	return ptr;
}

void zipio_free(voidpf p_opaque, voidpf p_address) {
	(void)p_opaque;
	if (p_address)
		Memory::free_static(p_address);
}
