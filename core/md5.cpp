/*************************************************************************/
/*  md5.cpp                                                              */
/*************************************************************************/
#include "core/md5.h"

#include <string.h>

// Written from RFC 1321. The message is cut into 64-byte blocks; each block
// is read as sixteen little-endian 32-bit words X[0..15] and mixes the four
// state words in four rounds of sixteen steps:
//   a = b + ((a + f(b, c, d) + X[k] + T[i]) <<< s)
// after which the registers rotate (a, b, c, d) -> (d, a, b, c).

namespace {

// T[i] = floor(2^32 * |sin(i + 1)|), i in radians.
// clang-format off
const uint32_t md5_sines[64] = {
	0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee,
	0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
	0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
	0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
	0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa,
	0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
	0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
	0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
	0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
	0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
	0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
	0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
	0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039,
	0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
	0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
	0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// clang-format on

// Left-rotation amounts, four per round, repeated four times in each round.
const int md5_shifts[4][4] = {
	{ 7, 12, 17, 22 },
	{ 5, 9, 14, 20 },
	{ 4, 11, 16, 23 },
	{ 6, 10, 15, 21 },
};

inline uint32_t rotl(uint32_t x, int s) {
	return (x << s) | (x >> (32 - s));
}

void md5_block(uint32_t p_state[4], const uint8_t p_block[64]) {
	uint32_t x[16];
	for (int i = 0; i < 16; i++) {
		const uint8_t *b = p_block + i * 4;
		x[i] = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
	}

	uint32_t a = p_state[0], b = p_state[1], c = p_state[2], d = p_state[3];
	for (int i = 0; i < 64; i++) {
		const int round = i >> 4;
		uint32_t f;
		int k;
		switch (round) {
			case 0: // F = XY v not(X) Z
				f = (b & c) | (~b & d);
				k = i;
				break;
			case 1: // G = XZ v Y not(Z)
				f = (b & d) | (c & ~d);
				k = (1 + 5 * i) & 15;
				break;
			case 2: // H = X xor Y xor Z
				f = b ^ c ^ d;
				k = (5 + 3 * i) & 15;
				break;
			default: // I = Y xor (X v not(Z))
				f = c ^ (b | ~d);
				k = (7 * i) & 15;
				break;
		}
		const uint32_t rotated = rotl(a + f + x[k] + md5_sines[i], md5_shifts[round][i & 3]);
		a = d;
		d = c;
		c = b;
		b = b + rotated;
	}
	p_state[0] += a;
	p_state[1] += b;
	p_state[2] += c;
	p_state[3] += d;
}

} // namespace

void MD5Init(MD5_CTX *p_ctx) {
	p_ctx->state[0] = 0x67452301;
	p_ctx->state[1] = 0xefcdab89;
	p_ctx->state[2] = 0x98badcfe;
	p_ctx->state[3] = 0x10325476;
	p_ctx->bit_count = 0;
	memset(p_ctx->buffer, 0, sizeof(p_ctx->buffer));
	memset(p_ctx->digest, 0, sizeof(p_ctx->digest));
}

void MD5Update(MD5_CTX *p_ctx, const uint8_t *p_bytes, uint32_t p_len) {
	if (p_len == 0)
		return; // p_bytes may be null then; memcpy must not see it
	uint32_t used = uint32_t(p_ctx->bit_count >> 3) & 63;
	p_ctx->bit_count += uint64_t(p_len) << 3;

	// Complete a partly filled block first, then whole blocks straight from
	// the input, and keep the tail for later.
	if (used) {
		const uint32_t room = 64 - used;
		if (p_len < room) {
			memcpy(p_ctx->buffer + used, p_bytes, p_len);
			return;
		}
		memcpy(p_ctx->buffer + used, p_bytes, room);
		md5_block(p_ctx->state, p_ctx->buffer);
		p_bytes += room;
		p_len -= room;
	}
	while (p_len >= 64) {
		md5_block(p_ctx->state, p_bytes);
		p_bytes += 64;
		p_len -= 64;
	}
	if (p_len)
		memcpy(p_ctx->buffer, p_bytes, p_len);
}

void MD5Final(MD5_CTX *p_ctx) {
	// Padding: one 1 bit, zeros up to 56 mod 64 bytes, then the bit length
	// of the message as a little-endian 64-bit number.
	uint8_t length_bytes[8];
	const uint64_t bits = p_ctx->bit_count;
	for (int i = 0; i < 8; i++)
		length_bytes[i] = uint8_t(bits >> (8 * i));

	static const uint8_t padding[64] = { 0x80 };
	const uint32_t used = uint32_t(bits >> 3) & 63;
	const uint32_t pad_len = (used < 56) ? (56 - used) : (120 - used);
	MD5Update(p_ctx, padding, pad_len);
	MD5Update(p_ctx, length_bytes, 8);

	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++)
			p_ctx->digest[i * 4 + j] = uint8_t(p_ctx->state[i] >> (8 * j));
	}
	// The working state could reveal the message; the digest is all we keep.
	memset(p_ctx->state, 0, sizeof(p_ctx->state));
	memset(p_ctx->buffer, 0, sizeof(p_ctx->buffer));
	p_ctx->bit_count = 0;
}
