/*************************************************************************/
/*  md5.h                                                                */
/*************************************************************************/
#ifndef VARLO_CORE_MD5_H
#define VARLO_CORE_MD5_H

// The MD5 message digest of RFC 1321, written for the engine so that no
// outside library is needed. Digests here are fingerprints of texts (cache
// keys, change detection), not a security measure: MD5 is broken for that.
//
// Use: MD5Init, then MD5Update over the bytes in as many pieces as wanted,
// then MD5Final; the 16-byte result is in `digest` (first byte first, as the
// RFC prints it).

#include "core/typedefs.h"

struct MD5_CTX {
	uint32_t state[4]; // running A, B, C, D words
	uint64_t bit_count; // message length so far, in bits, modulo 2^64
	uint8_t buffer[64]; // bytes of the current, unfinished 64-byte block
	uint8_t digest[16]; // the result, valid after MD5Final
};

// Starts a new digest.
void MD5Init(MD5_CTX *p_ctx);
// Feeds p_len bytes; p_bytes may be null only when p_len is 0.
void MD5Update(MD5_CTX *p_ctx, const uint8_t *p_bytes, uint32_t p_len);
// Pads the message, finishes the digest into p_ctx->digest and clears the
// working state.
void MD5Final(MD5_CTX *p_ctx);

#endif // VARLO_CORE_MD5_H
