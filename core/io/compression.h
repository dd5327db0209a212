/*************************************************************************/
/*  compression.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_IO_COMPRESSION_H
#define VARLO_CORE_IO_COMPRESSION_H

// One entry point for compressing and expanding a whole memory buffer in one
// step, with the fast FastLZ block format or zlib-wrapped Deflate. No state
// survives a call, so block-compressed files call it once per block. The
// mode number is stored in files, so the values never change.
//
// FastLZ cannot compress fewer than 16 bytes usefully (nor can every FastLZ
// reader take them), so shorter inputs are padded with zeros to 16 bytes
// and the expanding side, which always knows the exact size, drops the pad.

#include "core/typedefs.h"

class Compression {
public:
	// A fixed underlying type, so that a stored number outside the list is
	// still a value that can be checked and refused.
	enum Mode : int {
		MODE_FASTLZ = 0,
		MODE_DEFLATE = 1
	};

	// Compresses p_src_size bytes of p_src into p_dst, which must hold
	// get_max_compressed_buffer_size(p_src_size, p_mode) bytes; the number of
	// bytes written, or -1.
	static int compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, Mode p_mode);
	// The room compress needs for p_src_size bytes in p_mode, or -1.
	static int get_max_compressed_buffer_size(int p_src_size, Mode p_mode);
	// Expands p_src into exactly p_dst_max_size bytes of p_dst, the size the
	// caller already knows. Corrupt or short input is reported, and whatever
	// it did not produce of p_dst reads as zeros rather than stale memory.
	static void decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, Mode p_mode);
};

#endif // VARLO_CORE_IO_COMPRESSION_H
