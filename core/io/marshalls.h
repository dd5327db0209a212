/*************************************************************************/
/*  marshalls.h                                                          */
/*************************************************************************/
#ifndef VARLO_CORE_IO_MARSHALLS_H
#define VARLO_CORE_IO_MARSHALLS_H

// The binary form of a Variant, shared by packets, the binary settings file,
// compiled scripts, stored script variables and Base64 text: a u32 type tag
// (the Variant::Type number) and a payload whose shape the type decides.
// Every integer and float is little-endian whatever the host, and every
// value, nested ones included, fills a multiple of 4 bytes. Objects and RIDs
// travel as their tag alone and come back null / empty.
//
// Callers size first (encode_variant with a null buffer), allocate exactly
// that, then encode into it. decode_variant trusts nothing in its input:
// every count and length is held against the bytes left before it sizes or
// reads anything, and a failure leaves the target value as it was.
//
// Below them, the byte-order primitives; header-level so that each unit
// that packs bytes gets its own inlined copy.

#include "core/error_list.h"
#include "core/typedefs.h"

#include <stdint.h>

class Variant;

// Float bits through an integer without breaking aliasing rules.
union MarshallFloat {
	uint32_t i;
	float f;
};

// Writes 2 bytes, least significant first; returns 2.
static inline unsigned int encode_uint16(uint16_t p_uint, uint8_t *p_arr) {
	p_arr[0] = (uint8_t)(p_uint & 0xFF);
	p_arr[1] = (uint8_t)(p_uint >> 8);
	return sizeof(uint16_t);
}

// Writes 4 bytes, least significant first; returns 4.
static inline unsigned int encode_uint32(uint32_t p_uint, uint8_t *p_arr) {
	for (int i = 0; i < 4; i++) {
		p_arr[i] = (uint8_t)(p_uint & 0xFF);
		p_uint >>= 8;
	}
	return sizeof(uint32_t);
}

// Writes 8 bytes, least significant first; returns 8.
static inline unsigned int encode_uint64(uint64_t p_uint, uint8_t *p_arr) {
	for (int i = 0; i < 8; i++) {
		p_arr[i] = (uint8_t)(p_uint & 0xFF);
		p_uint >>= 8;
	}
	return sizeof(uint64_t);
}

// Writes the float's bit pattern as encode_uint32 does; returns 4.
static inline unsigned int encode_float(float p_float, uint8_t *p_arr) {
	MarshallFloat mf;
	mf.f = p_float;
	encode_uint32(mf.i, p_arr);
	return sizeof(uint32_t);
}

// Reads 2 bytes, least significant first.
static inline uint16_t decode_uint16(const uint8_t *p_arr) {
	return (uint16_t)(p_arr[0] | ((uint16_t)p_arr[1] << 8));
}

// Reads 4 bytes, least significant first.
static inline uint32_t decode_uint32(const uint8_t *p_arr) {
	return (uint32_t)p_arr[0] | ((uint32_t)p_arr[1] << 8) | ((uint32_t)p_arr[2] << 16) | ((uint32_t)p_arr[3] << 24);
}

// Reads 8 bytes, least significant first.
static inline uint64_t decode_uint64(const uint8_t *p_arr) {
	return (uint64_t)decode_uint32(p_arr) | ((uint64_t)decode_uint32(p_arr + 4) << 32);
}

// Reads a u32 and takes its bits as a float.
static inline float decode_float(const uint8_t *p_arr) {
	MarshallFloat mf;
	mf.i = decode_uint32(p_arr);
	return mf.f;
}

// Sets r_len to the encoded size of p_variant and, when r_buffer is not
// null, writes the bytes there (r_buffer must hold r_len bytes, as a first
// call with a null buffer tells). ERR_BUG for a type that cannot exist;
// ERR_INVALID_DATA for a value nested too deep (a shared container that holds
// itself) or too large for an int length.
Error encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len);

// Reads one encoded value from the p_len bytes at p_buffer into r_variant.
// r_len, when given, receives the bytes the value occupies (tag and padding
// included; may count padding missing at the very end). On error r_variant
// keeps its previous value; r_len may already count what was read.
Error decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len = nullptr);

#endif // VARLO_CORE_IO_MARSHALLS_H
