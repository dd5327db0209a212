/*************************************************************************/
/*  fastlz.cpp                                                           */
/*************************************************************************/
#include "core/io/fastlz.h"

#include <string.h>

// Greedy single-probe matcher: a hash of the next three bytes finds the
// last position that had the same hash, and a match is taken when the bytes
// agree. Good enough for block storage and cheap per byte.

namespace {

const int FASTLZ_HASH_LOG = 13;
const int FASTLZ_HASH_SIZE = 1 << FASTLZ_HASH_LOG;
const int FASTLZ_MAX_LITERALS = 32;
// Distances one 13-bit field holds (encoded as distance - 1).
const int FASTLZ_NEAR_DISTANCE = 8191;
// Level 2's long form adds a u16 on top of 8192; one short of its top keeps
// us inside what every reader of the format accepts.
const int FASTLZ_FAR_DISTANCE = 65535 + 8191 - 1;
// Level 1 stores at most 7 + 255 as the length field.
const int FASTLZ_L1_MAX_MATCH = 7 + 255 + 2;
// The last bytes are always left as literals, so the matcher may read three
// bytes ahead without bounds checks.
const int FASTLZ_TAIL = 12;

inline uint32_t fastlz_hash3(const uint8_t *p) {
	uint32_t v = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
	return (v * 2654435761u) >> (32 - FASTLZ_HASH_LOG);
}

uint8_t *fastlz_emit_literals(uint8_t *op, const uint8_t *p_from, int p_count) {
	while (p_count > 0) {
		int run = p_count < FASTLZ_MAX_LITERALS ? p_count : FASTLZ_MAX_LITERALS;
		*op++ = (uint8_t)(run - 1);
		memcpy(op, p_from, run);
		op += run;
		p_from += run;
		p_count -= run;
	}
	return op;
}

// p_len is the match length minus 2 (at least 1), p_dist the distance minus 1.
uint8_t *fastlz_emit_match(uint8_t *op, int p_level, int p_len, int p_dist) {
	bool far = p_dist >= FASTLZ_NEAR_DISTANCE;
	int near_dist = far ? FASTLZ_NEAR_DISTANCE : p_dist;
	int field = p_len < 7 ? p_len : 7;
	*op++ = (uint8_t)((field << 5) | (near_dist >> 8));
	if (field == 7) {
		int rest = p_len - 7;
		if (p_level == 2) {
			for (; rest >= 255; rest -= 255)
				*op++ = 255;
		}
		*op++ = (uint8_t)rest; // level 1 callers keep rest below 256
	}
	*op++ = (uint8_t)(near_dist & 255);
	if (far) {
		int d = p_dist - FASTLZ_NEAR_DISTANCE;
		*op++ = (uint8_t)(d >> 8);
		*op++ = (uint8_t)(d & 255);
	}
	return op;
}

int fastlz_compress_level(int p_level, const uint8_t *p_in, int p_length, uint8_t *p_out) {
	uint8_t *op = p_out;
	int max_dist = p_level == 1 ? FASTLZ_NEAR_DISTANCE - 1 : FASTLZ_FAR_DISTANCE;
	int limit = p_length - FASTLZ_TAIL; // last position a match may start at
	int32_t table[FASTLZ_HASH_SIZE];
	for (int i = 0; i < FASTLZ_HASH_SIZE; i++)
		table[i] = -1;

	int anchor = 0; // first byte not yet emitted
	int ip = 1; // position 0 starts the leading literal run
	if (limit > 0)
		table[fastlz_hash3(p_in)] = 0;
	while (ip < limit) {
		uint32_t h = fastlz_hash3(p_in + ip);
		int ref = table[h];
		table[h] = ip;
		int dist = ip - ref - 1;
		if (ref < 0 || dist > max_dist || memcmp(p_in + ref, p_in + ip, 3) != 0) {
			ip++;
			continue;
		}
		// The long form costs two more bytes: only worth it for 5 or more.
		int min_len = dist >= FASTLZ_NEAR_DISTANCE ? 5 : 3;
		int max_len = p_length - ip;
		if (p_level == 1 && max_len > FASTLZ_L1_MAX_MATCH)
			max_len = FASTLZ_L1_MAX_MATCH;
		int len = 3;
		while (len < max_len && p_in[ref + len] == p_in[ip + len])
			len++;
		if (len < min_len) {
			ip++;
			continue;
		}
		op = fastlz_emit_literals(op, p_in + anchor, ip - anchor);
		op = fastlz_emit_match(op, p_level, len - 2, dist);
		ip += len;
		anchor = ip;
		// Seed the hash with the match's last two positions so that a run
		// continuing past it is found at once.
		if (ip < limit) {
			table[fastlz_hash3(p_in + ip - 2)] = ip - 2;
			table[fastlz_hash3(p_in + ip - 1)] = ip - 1;
		}
	}
	op = fastlz_emit_literals(op, p_in + anchor, p_length - anchor);
	p_out[0] |= (uint8_t)((p_level - 1) << 5);
	return (int)(op - p_out);
}

} // namespace

int fastlz_compress(const void *p_input, int p_length, void *p_output) {
	if (p_length <= 0)
		return 0;
	int level = p_length < 65536 ? 1 : 2;
	return fastlz_compress_level(level, (const uint8_t *)p_input, p_length, (uint8_t *)p_output);
}

int fastlz_decompress(const void *p_input, int p_length, void *p_output, int p_maxout) {
	if (p_input == nullptr || p_output == nullptr || p_length <= 0 || p_maxout < 0)
		return 0;
	const uint8_t *in = (const uint8_t *)p_input;
	uint8_t *out = (uint8_t *)p_output;
	int level = (in[0] >> 5) + 1;
	if (level != 1 && level != 2)
		return 0;

	int ip = 0;
	int op = 0;
	uint32_t ctrl = in[ip++] & 31;
	for (;;) {
		if (ctrl >= 32) {
			int len = (int)(ctrl >> 5) - 1;
			int dist = (int)(ctrl & 31) << 8;
			if (len == 6) {
				uint32_t code;
				do {
					if (ip >= p_length)
						return 0;
					code = in[ip++];
					len += (int)code;
					if (len > p_maxout)
						return 0; // also keeps len from overflowing
				} while (level == 2 && code == 255);
			}
			if (ip >= p_length)
				return 0;
			uint32_t code = in[ip++];
			len += 3;
			if (level == 2 && code == 255 && dist == (31 << 8)) {
				if (p_length - ip < 2)
					return 0;
				dist = ((int)in[ip] << 8 | (int)in[ip + 1]) + 8191;
				ip += 2;
			} else {
				dist += (int)code;
			}
			dist += 1;
			if (dist > op || len > p_maxout - op)
				return 0;
			// Byte by byte: a match may overlap the bytes it produces.
			const uint8_t *ref = out + op - dist;
			uint8_t *dst = out + op;
			for (int i = 0; i < len; i++)
				dst[i] = ref[i];
			op += len;
		} else {
			int run = (int)ctrl + 1;
			if (run > p_length - ip || run > p_maxout - op)
				return 0;
			memcpy(out + op, in + ip, run);
			ip += run;
			op += run;
		}
		if (ip >= p_length)
			break;
		ctrl = in[ip++];
	}
	return op;
}
