/*************************************************************************/
/*  compressed_translation.cpp                                           */
/*************************************************************************/
#include "core/compressed_translation.h"

#include "core/object_type_db.h"
#include "core/print_string.h"
#include "core/vector.h"

#include <stdint.h>

#include <string.h>

/*************************************************************************/
/*  Smaz coding                                                          */
/*************************************************************************/

namespace {

// Finds translated messages in three stored arrays and codes short texts with smaz, where one byte
// can stand for a whole common fragment. A lookup in get_message hashes the source text with seed
// 0 to pick a slot, follows the slot to a bucket, hashes again with that bucket's seed to pick an
// element, and takes the text from strings, through smaz_decompress when it is coded. The arrays
// arrive through _set one property at a time, so they are checked against each other at lookup,
// not at load. Compressor and decompressor share the codebook and the two escape values and have
// to change together.
struct SmazEntry {
	const char *text;
	int len; // explicit: some entries are control bytes
};

// The fixed codebook: byte c (0..253) stands for entry c. Stored tables were
// coded with exactly this list, so it never changes.
const SmazEntry smaz_codebook[254] = {
	{ " ", 1 }, // 0
	{ "the", 3 },
	{ "e", 1 },
	{ "t", 1 },
	{ "a", 1 },
	{ "of", 2 },
	{ "o", 1 },
	{ "and", 3 },
	{ "i", 1 },
	{ "n", 1 },
	{ "s", 1 }, // 10
	{ "e ", 2 },
	{ "r", 1 },
	{ " th", 3 },
	{ " t", 2 },
	{ "in", 2 },
	{ "he", 2 },
	{ "th", 2 },
	{ "h", 1 },
	{ "he ", 3 },
	{ "to", 2 }, // 20
	{ "\x0d\x0a", 2 },
	{ "l", 1 },
	{ "s ", 2 },
	{ "d", 1 },
	{ " a", 2 },
	{ "an", 2 },
	{ "er", 2 },
	{ "c", 1 },
	{ " o", 2 },
	{ "d ", 2 }, // 30
	{ "on", 2 },
	{ " of", 3 },
	{ "re", 2 },
	{ "of ", 3 },
	{ "t ", 2 },
	{ ", ", 2 },
	{ "is", 2 },
	{ "u", 1 },
	{ "at", 2 },
	{ "   ", 3 }, // 40
	{ "n ", 2 },
	{ "or", 2 },
	{ "which", 5 },
	{ "f", 1 },
	{ "m", 1 },
	{ "as", 2 },
	{ "it", 2 },
	{ "that", 4 },
	{ "\x0a", 1 },
	{ "was", 3 }, // 50
	{ "en", 2 },
	{ "  ", 2 },
	{ " w", 2 },
	{ "es", 2 },
	{ " an", 3 },
	{ " i", 2 },
	{ "\x0d", 1 },
	{ "f ", 2 },
	{ "g", 1 },
	{ "p", 1 }, // 60
	{ "nd", 2 },
	{ " s", 2 },
	{ "nd ", 3 },
	{ "ed ", 3 },
	{ "w", 1 },
	{ "ed", 2 },
	{ "http://", 7 },
	{ "for", 3 },
	{ "te", 2 },
	{ "ing", 3 }, // 70
	{ "y ", 2 },
	{ "The", 3 },
	{ " c", 2 },
	{ "ti", 2 },
	{ "r ", 2 },
	{ "his", 3 },
	{ "st", 2 },
	{ " in", 3 },
	{ "ar", 2 },
	{ "nt", 2 }, // 80
	{ ",", 1 },
	{ " to", 3 },
	{ "y", 1 },
	{ "ng", 2 },
	{ " h", 2 },
	{ "with", 4 },
	{ "le", 2 },
	{ "al", 2 },
	{ "to ", 3 },
	{ "b", 1 }, // 90
	{ "ou", 2 },
	{ "be", 2 },
	{ "were", 4 },
	{ " b", 2 },
	{ "se", 2 },
	{ "o ", 2 },
	{ "ent", 3 },
	{ "ha", 2 },
	{ "ng ", 3 },
	{ "their", 5 }, // 100
	{ "\"", 1 },
	{ "hi", 2 },
	{ "from", 4 },
	{ " f", 2 },
	{ "in ", 3 },
	{ "de", 2 },
	{ "ion", 3 },
	{ "me", 2 },
	{ "v", 1 },
	{ ".", 1 }, // 110
	{ "ve", 2 },
	{ "all", 3 },
	{ "re ", 3 },
	{ "ri", 2 },
	{ "ro", 2 },
	{ "is ", 3 },
	{ "co", 2 },
	{ "f t", 3 },
	{ "are", 3 },
	{ "ea", 2 }, // 120
	{ ". ", 2 },
	{ "her", 3 },
	{ " m", 2 },
	{ "er ", 3 },
	{ " p", 2 },
	{ "es ", 3 },
	{ "by", 2 },
	{ "they", 4 },
	{ "di", 2 },
	{ "ra", 2 }, // 130
	{ "ic", 2 },
	{ "not", 3 },
	{ "s, ", 3 },
	{ "d t", 3 },
	{ "at ", 3 },
	{ "ce", 2 },
	{ "la", 2 },
	{ "h ", 2 },
	{ "ne", 2 },
	{ "as ", 3 }, // 140
	{ "tio", 3 },
	{ "on ", 3 },
	{ "n t", 3 },
	{ "io", 2 },
	{ "we", 2 },
	{ " a ", 3 },
	{ "om", 2 },
	{ ", a", 3 },
	{ "s o", 3 },
	{ "ur", 2 }, // 150
	{ "li", 2 },
	{ "ll", 2 },
	{ "ch", 2 },
	{ "had", 3 },
	{ "this", 4 },
	{ "e t", 3 },
	{ "g ", 2 },
	{ "e\x0d\x0a", 3 },
	{ " wh", 3 },
	{ "ere", 3 }, // 160
	{ " co", 3 },
	{ "e o", 3 },
	{ "a ", 2 },
	{ "us", 2 },
	{ " d", 2 },
	{ "ss", 2 },
	{ "\x0a\x0d\x0a", 3 },
	{ "\x0d\x0a\x0d", 3 },
	{ "=\"", 2 },
	{ " be", 3 }, // 170
	{ " e", 2 },
	{ "s a", 3 },
	{ "ma", 2 },
	{ "one", 3 },
	{ "t t", 3 },
	{ "or ", 3 },
	{ "but", 3 },
	{ "el", 2 },
	{ "so", 2 },
	{ "l ", 2 }, // 180
	{ "e s", 3 },
	{ "s,", 2 },
	{ "no", 2 },
	{ "ter", 3 },
	{ " wa", 3 },
	{ "iv", 2 },
	{ "ho", 2 },
	{ "e a", 3 },
	{ " r", 2 },
	{ "hat", 3 }, // 190
	{ "s t", 3 },
	{ "ns", 2 },
	{ "ch ", 3 },
	{ "wh", 2 },
	{ "tr", 2 },
	{ "ut", 2 },
	{ "/", 1 },
	{ "have", 4 },
	{ "ly ", 3 },
	{ "ta", 2 }, // 200
	{ " ha", 3 },
	{ " on", 3 },
	{ "tha", 3 },
	{ "-", 1 },
	{ " l", 2 },
	{ "ati", 3 },
	{ "en ", 3 },
	{ "pe", 2 },
	{ " re", 3 },
	{ "there", 5 }, // 210
	{ "ass", 3 },
	{ "si", 2 },
	{ " fo", 3 },
	{ "wa", 2 },
	{ "ec", 2 },
	{ "our", 3 },
	{ "who", 3 },
	{ "its", 3 },
	{ "z", 1 },
	{ "fo", 2 }, // 220
	{ "rs", 2 },
	{ ">", 1 },
	{ "ot", 2 },
	{ "un", 2 },
	{ "<", 1 },
	{ "im", 2 },
	{ "th ", 3 },
	{ "nc", 2 },
	{ "ate", 3 },
	{ "><", 2 }, // 230
	{ "ver", 3 },
	{ "ad", 2 },
	{ " we", 3 },
	{ "ly", 2 },
	{ "ee", 2 },
	{ " n", 2 },
	{ "id", 2 },
	{ " cl", 3 },
	{ "ac", 2 },
	{ "il", 2 }, // 240
	{ "</", 2 },
	{ "rt", 2 },
	{ " wi", 3 },
	{ "div", 3 },
	{ "e, ", 3 },
	{ " it", 3 },
	{ "whi", 3 },
	{ " ma", 3 },
	{ "ge", 2 },
	{ "x", 1 }, // 250
	{ "e c", 3 },
	{ "men", 3 },
	{ ".com", 4 },
};

// Both escapes lie just past the last codebook index, 253, so a coded byte is either an entry or
// an escape and never both.
const int SMAZ_ESC_BYTE = 254; // one literal byte follows
const int SMAZ_ESC_RUN = 255; // a count n, then n + 1 literal bytes
// The count byte holds the length less one, so 255 stands for 256 literals.
const int SMAZ_MAX_RUN = 256;

// A decoded text is sized by an int.
const uint32_t MAX_TEXT_BYTES = 0x7fffffff;

// Writes the pending literal run as one item; false when it does not fit.
bool smaz_flush_literals(const char *p_lit, int p_len, char *&r_out, int &r_room) {
	// A single literal costs 2 bytes and a longer run its length plus 2: 3 literals take 5 bytes,
	// 256 take 258.
	int need = p_len == 1 ? 2 : p_len + 2;
	// Tested before the first write, so a refused run leaves r_out and r_room as they were.
	if (need > r_room)
		return false;
	if (p_len == 1) {
		*r_out++ = (char)SMAZ_ESC_BYTE;
	} else {
		*r_out++ = (char)SMAZ_ESC_RUN;
		*r_out++ = (char)(p_len - 1);
	}
	memcpy(r_out, p_lit, p_len);
	r_out += p_len;
	r_room -= need;
	return true;
}

// The codebook index of the entry equal to the p_len bytes at p_in, or -1.
int smaz_find(const char *p_in, int p_len) {
	// A plain scan in index order; lengths are compared first, so memcmp reads no more than p_len
	// bytes on either side.
	for (int i = 0; i < 254; i++) {
		if (smaz_codebook[i].len == p_len && memcmp(smaz_codebook[i].text, p_in, p_len) == 0)
			return i;
	}
	return -1;
}

} // namespace

// Greedy coding: each step takes the longest codebook entry that matches at p_in, and bytes that
// match none gather in lit until an entry follows, the run is full or the input ends. For example
// "the " becomes the bytes 1 and 0, and "AB" becomes 255, 1, 'A', 'B'.
int smaz_compress(const char *p_in, int p_inlen, char *p_out, int p_outlen) {
	char lit[SMAZ_MAX_RUN];
	int lit_len = 0;
	char *out = p_out;
	int room = p_outlen;

	while (p_inlen > 0) {
		int idx = -1;
		int j = p_inlen < 7 ? p_inlen : 7;
		// Longest first, so "there" becomes the one byte 210 and not "the" followed by more items.
		// When nothing matches, idx is left at -1.
		for (; j > 0; j--) {
			idx = smaz_find(p_in, j);
			if (idx >= 0)
				break;
		}

		if (idx >= 0) {
			// Waiting literals stand before this match in the text, so they have to be written
			// before its byte.
			if (lit_len) {
				if (!smaz_flush_literals(lit, lit_len, out, room))
					return p_outlen + 1;
				lit_len = 0;
			}
			if (room < 1)
				return p_outlen + 1;
			*out++ = (char)idx;
			room--;
			p_in += j;
			p_inlen -= j;
			continue;
		}

		lit[lit_len++] = *p_in++;
		p_inlen--;
		// One more literal would overrun lit and the count byte, so a full run goes out at once.
		if (lit_len == SMAZ_MAX_RUN) {
			if (!smaz_flush_literals(lit, lit_len, out, room))
				return p_outlen + 1;
			lit_len = 0;
		}
	}
	// Literals at the very end have no match after them to push them out.
	if (lit_len && !smaz_flush_literals(lit, lit_len, out, room))
		return p_outlen + 1;
	return (int)(out - p_out);
}

int smaz_decompress(const char *p_in, int p_inlen, char *p_out, int p_outlen) {
	// Read as unsigned, so that bytes from 128 up compare equal to the escapes and index the
	// codebook without turning negative.
	const unsigned char *c = (const unsigned char *)p_in;
	char *out = p_out;
	int room = p_outlen;

	while (p_inlen > 0) {
		const char *src;
		int len; // bytes the item writes
		int used; // bytes the item takes from the input
		if (*c == SMAZ_ESC_BYTE) {
			// A cut-off item ends the loop without an error: the result is then the count of bytes
			// decoded before it.
			if (p_inlen < 2)
				break; // the escape runs past the input
			src = (const char *)c + 1;
			len = 1;
			used = 2;
		} else if (*c == SMAZ_ESC_RUN) {
			// The first test guards the read of c[1]. A count byte of 4 means 5 literals, so the
			// item needs 7 input bytes.
			if (p_inlen < 2 || p_inlen < 2 + c[1] + 1)
				break;
			src = (const char *)c + 2;
			len = c[1] + 1;
			used = 2 + len;
		} else {
			// With 254 and 255 handled above, the index is at most 253, the last entry.
			src = smaz_codebook[*c].text;
			len = smaz_codebook[*c].len;
			used = 1;
		}
		// An item is written whole or not at all, and nothing goes past p_outlen.
		if (len > room)
			return p_outlen + 1;
		memcpy(out, src, len);
		out += len;
		room -= len;
		c += used;
		p_inlen -= used;
	}
	return (int)(out - p_out);
}

/*************************************************************************/
/*  PHashTranslation                                                     */
/*************************************************************************/

uint32_t PHashTranslation::hash(uint32_t p_seed, const char *p_bytes) {
	const uint32_t prime = 0x01000193;
	// A table seed of 0 therefore gives the same hash as the slot lookup; an empty text returns
	// the starting value itself.
	uint32_t d = p_seed ? p_seed : prime;
	for (const char *c = p_bytes; *c; c++)
		d = (d * prime) ^ (uint32_t)(int32_t)(int8_t)*c;
	return d;
}

// Answers an empty name both for a message that is not in the table and for a table that fails a
// check; only the second is reported.
StringName PHashTranslation::get_message(const StringName &p_src_text) const {
	int htsize = hash_table.size();
	// An empty table has no slots, and the modulo below would divide by zero.
	if (htsize == 0)
		return StringName();

	CharString str = String(p_src_text).utf8();
	uint32_t h = hash(0, str.get_data());

	DVector<int>::Read htr = hash_table.read();
	int p = htr[h % (uint32_t)htsize];
	// An unused slot is an ordinary miss, so it is answered before the range check that would
	// report it.
	if (p == -1)
		return StringName();

	// Every word read below is checked against the bucket table first; the
	// sums run in 64 bits so stored values near 2^32 cannot wrap past a check.
	int btsize = bucket_table.size();
	// The size and seed words must both fit: with 6 ints in the table, p may be 4 but not 5.
	ERR_FAIL_COND_V(p < 0 || (int64_t)p + 2 > btsize, StringName());
	DVector<int>::Read btr = bucket_table.read();
	const uint32_t *bucket = (const uint32_t *)&btr[p];
	int64_t elem_count = (int32_t)bucket[0];
	// Each element takes 4 words, so a bucket at 4 with 3 elements needs 4 + 2 + 12 = 18 ints.
	ERR_FAIL_COND_V(elem_count < 0 || (int64_t)p + 2 + elem_count * 4 > btsize, StringName());

	// Messages that share a slot are told apart by this second hash under the bucket's own seed.
	uint32_t k = hash(bucket[1], str.get_data());
	const uint32_t *elem = nullptr;
	for (int64_t i = 0; i < elem_count; i++) {
		if (bucket[2 + i * 4] == k) {
			elem = &bucket[2 + i * 4];
			break;
		}
	}
	if (!elem)
		return StringName();

	uint32_t str_offset = elem[1];
	uint32_t comp_size = elem[2];
	uint32_t uncomp_size = elem[3];
	// In 32 bits an offset of 0xffffffff plus a size of 2 would wrap to 1 and pass.
	ERR_FAIL_COND_V((uint64_t)str_offset + comp_size > (uint64_t)strings.size(), StringName());
	DVector<uint8_t>::Read sr = strings.read();
	const char *text = (const char *)sr.ptr() + str_offset;

	// Equal sizes are the mark of a raw text, so a coded text has to differ in size from its
	// decoded form.
	if (comp_size == uncomp_size) {
		// Raw: the text ends at its NUL or at the stored bytes, whichever is first.
		const void *nul = memchr(text, 0, comp_size);
		int len = nul ? (int)((const char *)nul - text) : (int)comp_size;
		return StringName(String::utf8(text, len));
	}

	// One coded byte decodes to at most 7 (the longest codebook entry), so a
	// larger decoded size is corrupt; checking it bounds the buffer below.
	ERR_FAIL_COND_V((uint64_t)uncomp_size > (uint64_t)comp_size * 7 || uncomp_size > MAX_TEXT_BYTES, StringName());
	if (uncomp_size == 0)
		return StringName();
	Vector<char> buf;
	ERR_FAIL_COND_V(buf.resize(uncomp_size) != OK, StringName());
	char *b = buf.ptr();
	memset(b, 0, uncomp_size);
	int written = smaz_decompress(text, comp_size, b, uncomp_size);
	// A result above the buffer size is the decoder's sign that the text did not fit. A shorter
	// one is accepted and used as far as it goes.
	ERR_FAIL_COND_V(written > (int)uncomp_size, StringName());
	// The stored size counts the closing NUL, which must not become part of the text; only bytes
	// the decoder wrote are searched.
	const void *nul = memchr(b, 0, written);
	int len = nul ? (int)((const char *)nul - b) : written;
	return StringName(String::utf8(b, len));
}

void PHashTranslation::generate(const Ref<Translation> &p_from) {
}

// The tables may be set in any order, since nothing here compares one with another. False tells
// the caller that the name is not one of these properties.
bool PHashTranslation::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	if (name == "hash_table") {
		hash_table = p_value;
		print_line("translation: loaded hash table of size: " + itos(hash_table.size()));
	} else if (name == "bucket_table") {
		bucket_table = p_value;
		print_line("translation: loaded bucket table of size: " + itos(bucket_table.size()));
	} else if (name == "strings") {
		strings = p_value;
		print_line("translation: loaded string table of size: " + itos(strings.size()));
	} else if (name == "load_from") {
		print_line("generating");
		generate(p_value);
	} else {
		return false;
	}
	return true;
}

// Reads back the three tables only; load_from can be set but has no value to give.
bool PHashTranslation::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (name == "hash_table")
		r_ret = hash_table;
	else if (name == "bucket_table")
		r_ret = bucket_table;
	else if (name == "strings")
		r_ret = strings;
	else
		return false;
	return true;
}

// These names have to match the ones _set and _get compare against. The load_from entry is marked
// for the editor only.
void PHashTranslation::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "hash_table"));
	p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "bucket_table"));
	p_list->push_back(PropertyInfo(Variant::RAW_ARRAY, "strings"));
	p_list->push_back(PropertyInfo(Variant::OBJECT, "load_from", PROPERTY_HINT_RESOURCE_TYPE, "Translation", PROPERTY_USAGE_EDITOR));
}

void PHashTranslation::_bind_methods() {
	ObjectTypeDB::bind_method("generate", &PHashTranslation::generate);
}
