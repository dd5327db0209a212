/*************************************************************************/
/*  fuzz_kl_tokenizer_buffer.cpp                                         */
/*************************************************************************/
// The compiled script token form on any bytes. The first byte picks the
// input:
//   0: the rest as a "KLSC" buffer; what reads is walked token by token
//      through every accessor, at offsets around the current token.
//   1: the rest as script source text; what the writer packs must read
//      back, token by token, as the stream the source text tokenizer gives.
#include "fuzz_env.h"

#include "modules/rivoduda/kl_tokenizer.h"

#include <string.h>

namespace {

void fuzz_klsc_walk(KLTokenizerBuffer &p_tb, int p_max_tokens) {
	for (int i = 0; i <= p_max_tokens; i++) {
		for (int ofs = -1; ofs <= 2; ofs++) {
			p_tb.get_token(ofs);
			p_tb.get_token_line(ofs);
			p_tb.get_token_column(ofs);
			switch (p_tb.get_token(ofs)) {
				case KLTokenizer::TK_IDENTIFIER:
					p_tb.get_token_identifier(ofs);
					break;
				case KLTokenizer::TK_CONSTANT:
					p_tb.get_token_constant(ofs).get_type();
					break;
				case KLTokenizer::TK_BUILT_IN_TYPE:
					if (p_tb.get_token_type(ofs) >= Variant::VARIANT_MAX)
						__builtin_trap(); // the reader lets no such type in
					break;
				case KLTokenizer::TK_BUILT_IN_FUNC:
					if (p_tb.get_token_built_in_func(ofs) >= KLFunctions::FUNC_MAX)
						__builtin_trap();
					break;
				case KLTokenizer::TK_NEWLINE:
					p_tb.get_token_line_indent(ofs);
					break;
				default:
					break;
			}
		}
		if (p_tb.get_token(0) == KLTokenizer::TK_EOF)
			return;
		p_tb.advance(1);
	}
}

// Traps unless the compiled form of p_code serves the text tokenizer's stream.
void fuzz_klsc_round_trip(const String &p_code) {
	const Vector<uint8_t> buf = KLTokenizerBuffer::parse_code_string(p_code);
	KLTokenizerText tt;
	tt.set_code(p_code);
	if (buf.empty()) {
		// Only a lexical error stops the writer (or a payload past 24 bits,
		// which no input this small reaches).
		for (int i = 0; i < p_code.length() + 2; i++) {
			if (tt.get_token(0) == KLTokenizer::TK_ERROR)
				return;
			if (tt.get_token(0) == KLTokenizer::TK_EOF)
				__builtin_trap();
			tt.advance(1);
		}
		__builtin_trap();
	}
	KLTokenizerBuffer tb;
	if (tb.set_code_buffer(buf) != OK)
		__builtin_trap();
	while (true) {
		const KLTokenizer::Token type = tt.get_token(0);
		if (tb.get_token(0) != type || tb.get_token_line(0) != tt.get_token_line(0) || tb.get_token_column(0) != 0)
			__builtin_trap();
		bool same = true;
		switch (type) {
			case KLTokenizer::TK_IDENTIFIER:
				same = tb.get_token_identifier(0) == tt.get_token_identifier(0);
				break;
			case KLTokenizer::TK_CONSTANT: {
				const Variant &a = tb.get_token_constant(0);
				const Variant &b = tt.get_token_constant(0);
				// Node paths by their text: NodePath's == tells a decoded
				// empty property from a missing one.
				same = a.get_type() == b.get_type() && (a.get_type() == Variant::NODE_PATH ? String(a) == String(b) : a == b);
			} break;
			case KLTokenizer::TK_BUILT_IN_TYPE:
				same = tb.get_token_type(0) == tt.get_token_type(0);
				break;
			case KLTokenizer::TK_BUILT_IN_FUNC:
				same = tb.get_token_built_in_func(0) == tt.get_token_built_in_func(0);
				break;
			case KLTokenizer::TK_NEWLINE:
				same = tb.get_token_line_indent(0) == tt.get_token_line_indent(0);
				break;
			default:
				break;
		}
		if (!same)
			__builtin_trap();
		if (type == KLTokenizer::TK_EOF)
			return;
		tb.advance(1);
		tt.advance(1);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	if (in.u8() % 2 == 0) {
		Vector<uint8_t> buf;
		if (p_size > 1) {
			buf.resize(int(p_size - 1));
			memcpy(buf.ptr(), p_data + 1, p_size - 1);
		}
		KLTokenizerBuffer tb;
		if (tb.set_code_buffer(buf) == OK)
			fuzz_klsc_walk(tb, int(p_size));
	} else {
		fuzz_klsc_round_trip(in.rest_utf8());
	}
	return 0;
}
