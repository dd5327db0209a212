/*************************************************************************/
/*  fastlz.h                                                             */
/*************************************************************************/
#ifndef VARLO_CORE_IO_FASTLZ_H
#define VARLO_CORE_IO_FASTLZ_H

// The FastLZ block format, written and read here so that stored blocks stay
// readable by any FastLZ reader and ours reads theirs.
//
// A block is a run of instructions; the top 3 bits of the very first byte
// also carry the level minus one (0: level 1, 1: level 2), and the first
// instruction is always a literal run, whose own top 3 bits are zero.
//   literal run  000nnnnn                 n + 1 bytes follow verbatim (1-32)
//   match        LLLooooo [ext] oooooooo  copy L + 2 bytes (L = 1..6) from
//                                         distance (o << 8 | byte) + 1
//   with L = 7 the length is 7 + ext + 2. Level 1 has a single ext byte.
//   Level 2 adds ext bytes while they are 255, and a match whose 13-bit
//   distance field is all ones (31, 255) takes two more bytes, a big-endian
//   u16 d, for a distance of d + 8192.
// Level 1 serves inputs below 65,536 bytes, level 2 larger ones.

#include "core/typedefs.h"

// Compresses p_length bytes of p_input into p_output, which must hold at
// least p_length + p_length / 32 + 1 bytes (what data without any repeat
// costs: one control byte per 32 literals). Returns the bytes written; 0 for
// an empty or negative length.
int fastlz_compress(const void *p_input, int p_length, void *p_output);

// Expands the p_length bytes of p_input into p_output, writing at most
// p_maxout bytes. Returns the bytes written, or 0 when the input is corrupt
// or truncated, names an unknown level or would write past p_maxout. Never
// reads or writes outside the two buffers.
int fastlz_decompress(const void *p_input, int p_length, void *p_output, int p_maxout);

#endif // VARLO_CORE_IO_FASTLZ_H
