/*************************************************************************/
/*  zip_io.h                                                             */
/*************************************************************************/
#ifndef VARLO_CORE_IO_ZIP_IO_H
#define VARLO_CORE_IO_ZIP_IO_H

// zlib's allocator pair over the engine's allocator, shared by the
// compression layer and the zip archives: every block zlib asks for comes
// from the static pool, zero-filled (zlib reads parts of its tables before
// writing them, and zeros keep its output reproducible).

#include <zlib.h>

// p_items * p_size zero-filled bytes; null for zero bytes or on overflow.
voidpf zipio_alloc(voidpf p_opaque, uInt p_items, uInt p_size);
// Returns a block of zipio_alloc (null is allowed).
void zipio_free(voidpf p_opaque, voidpf p_address);

#endif // VARLO_CORE_IO_ZIP_IO_H
