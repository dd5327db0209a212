/*************************************************************************/
/*  kl_tokenizer_buffer.cpp                                              */
/*************************************************************************/
// The compiled token form "KLSC": its reader (set_code_buffer and the
// accessors) and its writer (parse_code_string).
//
// Layout, all integers 32-bit little-endian:
//   header       "KLSC", version, identifier, constant, line and token counts
//   identifiers  per entry: byte length (a multiple of 4), then the UTF-8
//                text, a zero and zero fill, every byte scrambled
//   constants    encode_variant values, one after the other
//   lines        (token index, line word) pairs in increasing token index
//   tokens       one byte (bit 7 clear) or four bytes (bit 7 of the first
//                set, cleared in the word) per token word
//
// Every count in a buffer comes from outside: the reader never sizes a table
// from one before the bytes it promises have been seen to be there.

#include "modules/rivoduda/kl_tokenizer.h"

#include "core/hash_map.h"
#include "core/io/marshalls.h"
#include "core/sort.h"

#include <limits.h>
#include <string.h>

namespace {

const int KLSC_HEADER_SIZE = 24;
const int KLSC_VERSION = 3;
// Identifier bytes are stored XORed with this, so that a compiled script
// does not show its names as plain text. Shared by the writer and reader.
const uint8_t KLSC_IDENTIFIER_SCRAMBLE = 0xb6;
// Payloads and lines live in 24 bits of their words.
const int64_t KLSC_PAYLOAD_MAX = 0xffffff;

// A constant of the writer's pool: two constants are one only when they
// have the same type and compare equal, so 1 and 1.0 stay apart.
struct KLSCConstantKey {
	Variant value;

	bool operator==(const KLSCConstantKey &p_other) const {
		return value.get_type() == p_other.value.get_type() && value == p_other.value;
	}
};

struct KLSCConstantHasher {
	static uint32_t hash(const KLSCConstantKey &p_key) {
		return p_key.value.hash() ^ (uint32_t(p_key.value.get_type()) * 0x9e3779b9u);
	}
};

// One entry of a line table read out of order.
struct KLSCLineEntry {
	unsigned int index;
	unsigned int word;
	int order; // position in the buffer: the later entry of an index wins
};

struct KLSCLineEntryOrder {
	bool operator()(const KLSCLineEntry &p_a, const KLSCLineEntry &p_b) const {
		return p_a.index < p_b.index || (p_a.index == p_b.index && p_a.order < p_b.order);
	}
};

} // namespace

/* ---------------------------------------------------------------------- */
/*  Reader                                                                */
/* ---------------------------------------------------------------------- */

void KLTokenizerBuffer::_clear() {
	identifiers.clear();
	constants.clear();
	lines = VMap<unsigned int, unsigned int>();
	tokens.clear();
	token = 0;
	line_hint = 0;
}

Error KLTokenizerBuffer::_read_lines(const uint8_t *p_entries, int p_count) {
	bool ascending = true;
	for (int i = 1; i < p_count && ascending; i++)
		ascending = decode_uint32(p_entries + i * 8) > decode_uint32(p_entries + (i - 1) * 8);

	if (ascending) {
		// What the writer stores: each entry lands at the end of the map.
		for (int i = 0; i < p_count; i++)
			lines.insert(decode_uint32(p_entries + i * 8), decode_uint32(p_entries + i * 8 + 4));
		return lines.size() == p_count ? OK : ERR_OUT_OF_MEMORY;
	}

	// Any other order is sorted first: inserting it entry by entry would
	// shift the map's tail each time, n^2 work for a crafted table.
	Vector<KLSCLineEntry> sorted;
	ERR_FAIL_COND_V(sorted.resize(p_count) != OK, ERR_OUT_OF_MEMORY);
	KLSCLineEntry *e = sorted.ptr();
	for (int i = 0; i < p_count; i++) {
		e[i].index = decode_uint32(p_entries + i * 8);
		e[i].word = decode_uint32(p_entries + i * 8 + 4);
		e[i].order = i;
	}
	sorted.sort_custom<KLSCLineEntryOrder>();
	for (int i = 0; i < p_count; i++) {
		if (i + 1 < p_count && e[i + 1].index == e[i].index)
			continue; // a later entry of the same index replaces this one
		lines.insert(e[i].index, e[i].word);
	}
	return OK;
}

Error KLTokenizerBuffer::set_code_buffer(const Vector<uint8_t> &p_buffer) {
	_clear();

	ERR_FAIL_COND_V(p_buffer.size()<24 || p_buffer[0]!='K' || p_buffer[1]!='L' || p_buffer[2]!='S' || p_buffer[3]!='C', ERR_INVALID_DATA);
	const uint8_t *buf = p_buffer.ptr();

	const int version = int32_t(decode_uint32(&buf[4]));
	ERR_FAIL_COND_V(version>3, ERR_INVALID_DATA);

	// Read as signed, then widened: no product of a count wraps around.
	const int64_t identifier_count = int32_t(decode_uint32(&buf[8]));
	const int64_t constant_count = int32_t(decode_uint32(&buf[12]));
	const int64_t line_count = int32_t(decode_uint32(&buf[16]));
	const int64_t token_count = int32_t(decode_uint32(&buf[20]));
	ERR_FAIL_COND_V(identifier_count < 0 || constant_count < 0 || line_count < 0 || token_count < 0, ERR_INVALID_DATA);

	const uint8_t *b = &buf[KLSC_HEADER_SIZE];
	int64_t total_len = p_buffer.size() - KLSC_HEADER_SIZE;

	// Identifiers. Each entry takes at least 5 bytes, so the loop ends at
	// the first entry that is not there, before a count could grow the table
	// beyond the buffer.
	Vector<char> text;
	for (int64_t i = 0; i < identifier_count; i++) {
		ERR_FAIL_COND_V(total_len<4, ERR_INVALID_DATA);
		const int64_t len = int32_t(decode_uint32(b));
		b += 4;
		total_len -= 4;
		ERR_FAIL_COND_V(len<1, ERR_INVALID_DATA);
		ERR_FAIL_COND_V(len>total_len, ERR_INVALID_DATA);

		// The last byte counts as the terminator whatever it holds.
		int n = 0;
		while (n < len - 1 && (b[n] ^ KLSC_IDENTIFIER_SCRAMBLE) != 0)
			n++;
		ERR_FAIL_COND_V(text.resize(n + 1) != OK, ERR_OUT_OF_MEMORY);
		char *t = text.ptr();
		for (int j = 0; j < n; j++)
			t[j] = char(b[j] ^ KLSC_IDENTIFIER_SCRAMBLE);
		t[n] = 0;
		String name;
		name.parse_utf8(t, n);
		ERR_FAIL_COND_V(identifiers.push_back(StringName(name)), ERR_OUT_OF_MEMORY);

		b += len;
		total_len -= len;
	}

	// Constants: each takes at least one byte, which bounds the loop alike.
	for (int64_t i = 0; i < constant_count; i++) {
		Variant v;
		int used = 0;
		const Error err = decode_variant(v, b, int(total_len), &used);
		ERR_FAIL_COND_V(err != OK, err);
		ERR_FAIL_COND_V(used < 1 || used > total_len, ERR_INVALID_DATA);
		ERR_FAIL_COND_V(constants.push_back(v), ERR_OUT_OF_MEMORY);
		b += used;
		total_len -= used;
	}

	ERR_FAIL_COND_V(line_count*8>total_len, ERR_INVALID_DATA);
	const Error lines_err = _read_lines(b, int(line_count));
	ERR_FAIL_COND_V(lines_err != OK, lines_err);
	b += line_count * 8;
	total_len -= line_count * 8;

	// Tokens: walk the stream once to see that every promised token is there
	// and belongs to the token set, then size the table and fill it.
	const uint8_t *stream = b;
	for (int64_t i = 0; i < token_count; i++) {
		ERR_FAIL_COND_V(total_len < 1, ERR_INVALID_DATA);
		uint32_t word;
		if (*b & TOKEN_BYTE_MASK) {
			ERR_FAIL_COND_V(total_len < 4, ERR_INVALID_DATA);
			word = decode_uint32(b) & ~uint32_t(TOKEN_BYTE_MASK);
			b += 4;
			total_len -= 4;
		} else {
			word = *b;
			b += 1;
			total_len -= 1;
		}
		// The parser and compiler index their tables with these values.
		const uint32_t type = word & TOKEN_MASK;
		const uint32_t payload = word >> TOKEN_BITS;
		ERR_FAIL_COND_V(type >= TK_MAX, ERR_INVALID_DATA);
		ERR_FAIL_COND_V(type == TK_BUILT_IN_TYPE && payload >= Variant::VARIANT_MAX, ERR_INVALID_DATA);
		ERR_FAIL_COND_V(type == TK_BUILT_IN_FUNC && payload >= KLFunctions::FUNC_MAX, ERR_INVALID_DATA);
	}

	ERR_FAIL_COND_V(tokens.resize(int(token_count)) != OK, ERR_OUT_OF_MEMORY);
	unsigned int *w = tokens.ptr();
	b = stream;
	for (int64_t i = 0; i < token_count; i++) {
		if (*b & TOKEN_BYTE_MASK) {
			w[i] = decode_uint32(b) & ~uint32_t(TOKEN_BYTE_MASK);
			b += 4;
		} else {
			w[i] = *b;
			b += 1;
		}
	}

	token = 0;
	return OK;
}

/* ---------------------------------------------------------------------- */
/*  Accessors                                                             */
/* ---------------------------------------------------------------------- */

bool KLTokenizerBuffer::_get_line_word(int64_t p_index, unsigned int &r_word) const {
	const int n = lines.size();
	if (p_index < 0 || n == 0)
		return false;
	const unsigned int key = p_index > int64_t(UINT_MAX) ? UINT_MAX : (unsigned int)p_index;
	const VMap<unsigned int, unsigned int>::_Pair *entries = lines.get_array();

	// The parser asks about the tokens around the current one, over and
	// over: the entry found last usually holds again.
	int pos = line_hint;
	if (pos >= n || entries[pos].key > key || (pos + 1 < n && entries[pos + 1].key <= key)) {
		pos = lines.find_nearest(key);
		if (pos == n || entries[pos].key != key) {
			if (pos == 0)
				return false; // every entry lies after the token
			pos--;
		}
		line_hint = pos;
	}
	r_word = entries[pos].value;
	return true;
}

const Variant &KLTokenizerBuffer::get_token_constant(int p_offset) const {
	const int64_t offset = int64_t(token) + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), nil);
	const int constant = int(tokens[int(offset)] >> TOKEN_BITS);
	ERR_FAIL_INDEX_V(constant, constants.size(), nil);
	return constants[constant];
}

KLTokenizer::Token KLTokenizerBuffer::get_token(int p_offset) const {
	const int64_t offset = int64_t(token) + p_offset;
	if (offset < 0 || offset >= tokens.size())
		return TK_EOF;
	return Token(tokens[int(offset)] & TOKEN_MASK);
}

StringName KLTokenizerBuffer::get_token_identifier(int p_offset) const {
	const int64_t offset = int64_t(token) + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), StringName());
	const int identifier = int(tokens[int(offset)] >> TOKEN_BITS);
	ERR_FAIL_INDEX_V(identifier, identifiers.size(), StringName());
	return identifiers[identifier];
}

KLFunctions::Function KLTokenizerBuffer::get_token_built_in_func(int p_offset) const {
	const int64_t offset = int64_t(token) + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), KLFunctions::FUNC_MAX);
	return KLFunctions::Function(tokens[int(offset)] >> TOKEN_BITS);
}

Variant::Type KLTokenizerBuffer::get_token_type(int p_offset) const {
	const int64_t offset = int64_t(token) + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), Variant::NIL);
	return Variant::Type(tokens[int(offset)] >> TOKEN_BITS);
}

int KLTokenizerBuffer::get_token_line(int p_offset) const {
	unsigned int word;
	if (!_get_line_word(int64_t(token) + p_offset, word))
		return -1;
	return int(word & TOKEN_LINE_MASK);
}

int KLTokenizerBuffer::get_token_column(int p_offset) const {
	unsigned int word;
	if (!_get_line_word(int64_t(token) + p_offset, word))
		return -1;
	return int(word >> TOKEN_LINE_BITS);
}

int KLTokenizerBuffer::get_token_line_indent(int p_offset) const {
	const int64_t offset = int64_t(token) + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), 0);
	return int(tokens[int(offset)] >> TOKEN_BITS);
}

String KLTokenizerBuffer::get_token_error(int p_offset) const {
	// A compiled script never holds a lexical error.
	(void)p_offset;
	ERR_FAIL_V(String());
}

void KLTokenizerBuffer::advance(int p_amount) {
	// Summed in 64 bits: no amount wraps the index back into the stream.
	if (unlikely(int64_t(p_amount) + token < 0 || int64_t(p_amount) + token >= tokens.size())) {
		ERR_PRINT("Index p_amount+token out of size (tokens.size()).");
		return;
	}
	token += p_amount;
}

/* ---------------------------------------------------------------------- */
/*  Writer                                                                */
/* ---------------------------------------------------------------------- */

Vector<uint8_t> KLTokenizerBuffer::parse_code_string(const String &p_code) {
	KLTokenizerText tt;
	tt.set_code(p_code);

	HashMap<StringName, int, StringNameHasher> identifier_map;
	Vector<StringName> identifier_list;
	HashMap<KLSCConstantKey, int, KLSCConstantHasher> constant_map;
	Vector<Variant> constant_list;
	Vector<unsigned int> line_entries; // token index, line, token index, line...
	Vector<unsigned int> words;

	bool have_line = false;
	int prev_line = 0;
	while (true) {
		const Token type = tt.get_token(0);
		const int line = tt.get_token_line(0);
		if (!have_line || line != prev_line) {
			// The line word keeps a column in its top bits: a larger line
			// would change the line and the column both.
			ERR_FAIL_COND_V(line < 0 || line > KLSC_PAYLOAD_MAX, Vector<uint8_t>());
			ERR_FAIL_COND_V(line_entries.push_back(words.size()) || line_entries.push_back(line), Vector<uint8_t>());
			have_line = true;
			prev_line = line;
		}

		int64_t payload = 0;
		switch (type) {
			case TK_IDENTIFIER: {
				const StringName name = tt.get_token_identifier(0);
				const int *idx = identifier_map.getptr(name);
				if (idx) {
					payload = *idx;
				} else {
					payload = identifier_list.size();
					identifier_map.set(name, int(payload));
					identifier_list.push_back(name);
				}
			} break;
			case TK_CONSTANT: {
				const KLSCConstantKey key = { tt.get_token_constant(0) };
				const int *idx = constant_map.getptr(key);
				if (idx) {
					payload = *idx;
				} else {
					payload = constant_list.size();
					constant_map.set(key, int(payload));
					constant_list.push_back(key.value);
				}
			} break;
			case TK_BUILT_IN_TYPE: {
				payload = tt.get_token_type(0);
			} break;
			case TK_BUILT_IN_FUNC: {
				payload = tt.get_token_built_in_func(0);
			} break;
			case TK_NEWLINE: {
				payload = tt.get_token_line_indent(0);
			} break;
			case TK_ERROR: {
				ERR_FAIL_V(Vector<uint8_t>());
			} break;
			default: {
			}
		}
		// A larger payload would spill out of its word and be read back as
		// another value.
		ERR_FAIL_COND_V(payload<0 || payload>KLSC_PAYLOAD_MAX, Vector<uint8_t>());
		ERR_FAIL_COND_V(words.push_back(unsigned(type) | (unsigned(payload) << TOKEN_BITS)), Vector<uint8_t>());

		if (type == TK_EOF)
			break;
		tt.advance(1);
	}

	// Measure everything first, so that the buffer is allocated once.
	int64_t size = KLSC_HEADER_SIZE;
	Vector<CharString> identifier_texts;
	for (int i = 0; i < identifier_list.size(); i++) {
		identifier_texts.push_back(String(identifier_list[i]).utf8());
		const int64_t l = identifier_texts[i].length() + 1;
		size += 4 + l + (4 - l % 4) % 4;
	}
	Vector<int> constant_sizes;
	for (int i = 0; i < constant_list.size(); i++) {
		int len = 0;
		const Error err = encode_variant(constant_list[i], nullptr, len);
		ERR_FAIL_COND_V(err!=OK, Vector<uint8_t>());
		constant_sizes.push_back(len);
		size += len;
	}
	size += int64_t(line_entries.size()) * 4;
	for (int i = 0; i < words.size(); i++)
		size += words[i] < 256 ? 1 : 4;
	ERR_FAIL_COND_V(size > INT_MAX, Vector<uint8_t>());

	Vector<uint8_t> buf;
	ERR_FAIL_COND_V(buf.resize(int(size)) != OK, Vector<uint8_t>());
	uint8_t *b = buf.ptr();

	memcpy(b, "KLSC", 4);
	encode_uint32(KLSC_VERSION, &b[4]);
	encode_uint32(identifier_list.size(), &b[8]);
	encode_uint32(constant_list.size(), &b[12]);
	encode_uint32(line_entries.size() / 2, &b[16]);
	encode_uint32(words.size(), &b[20]);
	b += KLSC_HEADER_SIZE;

	for (int i = 0; i < identifier_texts.size(); i++) {
		const CharString &cs = identifier_texts[i];
		const int l = cs.length() + 1;
		const int entry = l + (4 - l % 4) % 4;
		b += encode_uint32(entry, b);
		const uint8_t *text = reinterpret_cast<const uint8_t *>(cs.get_data());
		for (int j = 0; j < entry; j++)
			*b++ = (j < l - 1 ? text[j] : 0) ^ KLSC_IDENTIFIER_SCRAMBLE;
	}

	for (int i = 0; i < constant_list.size(); i++) {
		int len = constant_sizes[i];
		const Error err = encode_variant(constant_list[i], b, len);
		ERR_FAIL_COND_V(err!=OK, Vector<uint8_t>());
		b += len;
	}

	for (int i = 0; i < line_entries.size(); i++)
		b += encode_uint32(line_entries[i], b);

	for (int i = 0; i < words.size(); i++) {
		const unsigned int word = words[i];
		if (word < 256) {
			*b++ = uint8_t(word);
		} else {
			b += encode_uint32(word | TOKEN_BYTE_MASK, b);
		}
	}

	return buf;
}
