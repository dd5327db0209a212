/*************************************************************************/
/*  hashfuncs.h                                                          */
/*************************************************************************/
#ifndef VARLO_CORE_HASHFUNCS_H
#define VARLO_CORE_HASHFUNCS_H

// The djb2 steps that hashes of composite values are built from: each step
// is h = h * 33 + input (h * 33 computed as (h << 5) + h), wrapping modulo
// 2^32 (2^64 for the 64-bit step). Chains start from the seed 5381, the
// default of every `p_prev`.

#include "core/typedefs.h"

#include <string.h>

// djb2 over p_len bytes, each read unsigned, continuing from p_prev;
// p_prev unchanged for p_len <= 0.
static inline uint32_t hash_djb2_buffer(const uint8_t *p_buff, int p_len, uint32_t p_prev = 5381) {
	uint32_t hash = p_prev;
	for (int i = 0; i < p_len; i++)
		hash = ((hash << 5) + hash) + p_buff[i]; // hash * 33 + c
	return hash;
}

// One 32-bit step: p_prev * 33 + p_in.
static inline uint32_t hash_djb2_one_32(uint32_t p_in, uint32_t p_prev = 5381) {
	return ((p_prev << 5) + p_prev) + p_in;
}

// One step over the IEEE-754 bit pattern of p_in, taken as it is: 0.0 and
// -0.0 differ, and each NaN hashes by its own bits.
static inline uint32_t hash_djb2_one_float(float p_in, uint32_t p_prev = 5381) {
	uint32_t bits;
	memcpy(&bits, &p_in, sizeof(bits));
	return ((p_prev << 5) + p_prev) + bits;
}

// One 64-bit step: p_prev * 33 + p_in modulo 2^64.
static inline uint64_t hash_djb2_one_64(uint64_t p_in, uint64_t p_prev = 5381) {
	return ((p_prev << 5) + p_prev) + p_in;
}

// The bytes of p_in read as a 64-bit unsigned integer, the bytes beyond its
// size zero (only the first 8 bytes of a larger value count). Hashes
// pointers by address.
template <class T>
static inline uint64_t make_uint64_t(T p_in) {
	uint64_t u = 0;
	memcpy(&u, &p_in, sizeof(T) < sizeof(u) ? sizeof(T) : sizeof(u));
	return u;
}

#endif // VARLO_CORE_HASHFUNCS_H
