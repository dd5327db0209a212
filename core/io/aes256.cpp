/*************************************************************************/
/*  aes256.cpp                                                           */
/*************************************************************************/
#include "core/io/aes256.h"

#include "core/error_macros.h"

#include <limits.h>
#include <openssl/evp.h>

namespace {

// The library counts lengths in int: larger buffers go through in pieces of
// whole blocks, which ECB allows since no block depends on another.
constexpr size_t AES256_MAX_PIECE = (size_t)(INT_MAX / 2) & ~(AES256::BLOCK_SIZE - 1);

bool aes256_run_ecb(const uint8_t *p_key, uint8_t *p_data, size_t p_len, bool p_encrypt) {
	ERR_FAIL_COND_V(!p_key, false);
	ERR_FAIL_COND_V(p_len % AES256::BLOCK_SIZE != 0, false);
	if (p_len == 0)
		return true;
	ERR_FAIL_COND_V(!p_data, false);

	EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
	ERR_FAIL_COND_V(!ctx, false);
	bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_ecb(), nullptr, p_key, nullptr, p_encrypt ? 1 : 0) == 1;
	// Whole blocks only: the format pads on its own, so the library must not.
	ok = ok && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
	for (size_t done = 0; ok && done < p_len;) {
		const size_t piece = p_len - done < AES256_MAX_PIECE ? p_len - done : AES256_MAX_PIECE;
		int out_len = 0;
		// In place is allowed when input and output start at the same byte.
		ok = EVP_CipherUpdate(ctx, p_data + done, &out_len, p_data + done, (int)piece) == 1 && (size_t)out_len == piece;
		done += piece;
	}
	int tail = 0;
	ok = ok && EVP_CipherFinal_ex(ctx, p_data + p_len, &tail) == 1 && tail == 0;
	EVP_CIPHER_CTX_free(ctx); // also wipes the expanded key
	ERR_FAIL_COND_V(!ok, false);
	return true;
}

} // namespace

bool AES256::encrypt_ecb(const uint8_t *p_key, uint8_t *p_data, size_t p_len) {
	return aes256_run_ecb(p_key, p_data, p_len, true);
}

bool AES256::decrypt_ecb(const uint8_t *p_key, uint8_t *p_data, size_t p_len) {
	return aes256_run_ecb(p_key, p_data, p_len, false);
}
