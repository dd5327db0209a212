/*************************************************************************/
/*  base64.cpp                                                           */
/*************************************************************************/
#include "core/io/base64.h"

#include "core/error_macros.h"

// Converts bytes to Base64 text and back, packing three bytes or four characters at a time into a
// 24-bit group. Encoding indexes this table while decoding goes through base64_value, so the two
// must keep the same order. No state is kept between calls.
static const char base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a character; "=" counts as 0; -1 outside the alphabet.
static int base64_value(char p_c) {
	if (p_c >= 'A' && p_c <= 'Z')
		return p_c - 'A';
	if (p_c >= 'a' && p_c <= 'z')
		return p_c - 'a' + 26;
	if (p_c >= '0' && p_c <= '9')
		return p_c - '0' + 52;
	if (p_c == '+')
		return 62;
	if (p_c == '/')
		return 63;
	// Shares 0 with 'A', so the decoder has to test the character itself to count padding.
	if (p_c == '=')
		return 0;
	return -1;
}

long base64_encode(char *p_to, const uint8_t *p_from, uint32_t p_len) {
	ERR_FAIL_COND_V(!p_to, 0);
	ERR_FAIL_COND_V(!p_from && p_len > 0, 0);

	long out = 0;
	uint32_t i = 0;
	// i never passes p_len, so this subtraction cannot wrap, whereas i + 3 could near the top of
	// uint32_t.
	for (; p_len - i >= 3; i += 3) {
		uint32_t group = (uint32_t)p_from[i] << 16 | (uint32_t)p_from[i + 1] << 8 | p_from[i + 2];
		p_to[out++] = base64_alphabet[(group >> 18) & 63];
		p_to[out++] = base64_alphabet[(group >> 12) & 63];
		p_to[out++] = base64_alphabet[(group >> 6) & 63];
		p_to[out++] = base64_alphabet[group & 63];
	}
	uint32_t left = p_len - i;
	if (left > 0) {
		// The missing bytes stay zero: a lone 77 gives indexes 19 and 16, hence "TQ==".
		uint32_t group = (uint32_t)p_from[i] << 16;
		if (left == 2)
			group |= (uint32_t)p_from[i + 1] << 8;
		p_to[out++] = base64_alphabet[(group >> 18) & 63];
		p_to[out++] = base64_alphabet[(group >> 12) & 63];
		p_to[out++] = left == 2 ? base64_alphabet[(group >> 6) & 63] : '=';
		p_to[out++] = '=';
	}
	p_to[out] = 0;
	return out;
}

long base64_decode(uint8_t *p_to, const char *p_from, uint32_t p_len) {
	ERR_FAIL_COND_V(!p_to, -1);
	ERR_FAIL_COND_V(!p_from && p_len > 0, -1);

	long out = 0;
	long pad = 0;
	uint32_t i = 0;
	for (; p_len - i >= 4; i += 4) {
		uint32_t group = 0;
		for (int k = 0; k < 4; k++) {
			char c = p_from[i + k];
			int v = base64_value(c);
			if (v < 0)
				return -1;
			// Only the last two places can be padding; any real character
			// there means the padding seen so far was not the end.
			if (k >= 2)
				pad = c == '=' ? pad + 1 : 0;
			group = group << 6 | (uint32_t)v;
		}
		p_to[out++] = (uint8_t)(group >> 16);
		p_to[out++] = (uint8_t)(group >> 8);
		p_to[out++] = (uint8_t)group;
	}
	// The NUL follows the padding's zero bytes too, and is written even when leftover characters
	// make the call fail.
	p_to[out] = 0;
	if (i != p_len)
		return -1;
	// "TQ==" writes 77, 0, 0 and returns 3 - 2 = 1.
	return out - pad;
}
