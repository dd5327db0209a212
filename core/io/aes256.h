/*************************************************************************/
/*  aes256.h                                                             */
/*************************************************************************/
#ifndef VARLO_CORE_IO_AES256_H
#define VARLO_CORE_IO_AES256_H

// AES-256 over whole 16-byte blocks, each block on its own (ECB), in place.
// The cipher itself comes from OpenSSL's libcrypto: a hand-written AES would
// only add a table-driven implementation that leaks timing, and the bytes are
// the same either way.
//
// ECB is what the encrypted file format stores, so it is kept for that
// format's sake; it shows equal plain blocks as equal cipher blocks and
// should not be chosen for anything new.

#include "core/typedefs.h"

#include <stddef.h>

namespace AES256 {

// Bytes in one cipher block; every buffer length must be a multiple of it.
constexpr size_t BLOCK_SIZE = 16;
// Bytes in a key.
constexpr size_t KEY_SIZE = 32;

// Encrypts p_len bytes at p_data in place with the 32-byte p_key. False
// (after a report, buffer unspecified) when p_len is not a multiple of
// BLOCK_SIZE or the library refuses; p_data may be null when p_len is 0.
bool encrypt_ecb(const uint8_t *p_key, uint8_t *p_data, size_t p_len);
// Decrypts in place; the same rules as encrypt_ecb.
bool decrypt_ecb(const uint8_t *p_key, uint8_t *p_data, size_t p_len);

} // namespace AES256

#endif // VARLO_CORE_IO_AES256_H
