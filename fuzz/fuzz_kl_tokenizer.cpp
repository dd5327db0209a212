/*************************************************************************/
/*  fuzz_kl_tokenizer.cpp                                                */
/*************************************************************************/
// The script source tokenizer on any text. The first byte picks how the
// rest becomes text: 0 as UTF-8, otherwise byte for byte (so that NUL and
// every code point below 256 reach the lexer). Every token up to the end is
// read through the accessors, and the stream must keep its promises: lines
// never go back, EOF and the first error are sticky, every payload accessor
// answers for its own type, and a second set_code on the same tokenizer
// gives the same stream again.
#include "fuzz_env.h"

#include "modules/rivoduda/kl_tokenizer.h"

#include <stdlib.h>

#include <vector>

namespace {

// One token as read through the accessors.
struct FuzzKLTok {
	KLTokenizer::Token type;
	int line;
	int col;
	Variant payload;
};

FuzzKLTok fuzz_kltok_read(const KLTokenizerText &p_tk) {
	FuzzKLTok t{ p_tk.get_token(0), p_tk.get_token_line(0), p_tk.get_token_column(0), Variant() };
	switch (t.type) {
		case KLTokenizer::TK_IDENTIFIER:
			t.payload = p_tk.get_token_identifier(0);
			break;
		case KLTokenizer::TK_CONSTANT:
			t.payload = p_tk.get_token_constant(0);
			break;
		case KLTokenizer::TK_BUILT_IN_TYPE:
			t.payload = (int)p_tk.get_token_type(0);
			break;
		case KLTokenizer::TK_BUILT_IN_FUNC:
			t.payload = (int)p_tk.get_token_built_in_func(0);
			break;
		case KLTokenizer::TK_NEWLINE:
			t.payload = p_tk.get_token_line_indent(0);
			break;
		case KLTokenizer::TK_ERROR:
			t.payload = p_tk.get_token_error(0);
			break;
		default:
			break;
	}
	return t;
}

bool fuzz_kltok_same(const FuzzKLTok &a, const FuzzKLTok &b) {
	return a.type == b.type && a.line == b.line && a.col == b.col && a.payload.get_type() == b.payload.get_type() && (a.payload.get_type() == Variant::NIL || a.payload == b.payload);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	String code;
	if (in.u8() % 2 == 0) {
		code = in.rest_utf8();
	} else {
		while (!in.empty())
			code += CharType(in.u8());
	}

	KLTokenizerText tk;
	tk.set_code("leftover tokens of an earlier text");
	tk.set_code(code);
	std::vector<FuzzKLTok> seen;
	while (true) {
		const FuzzKLTok t = fuzz_kltok_read(tk);
		if (t.type <= KLTokenizer::TK_EMPTY || t.type >= KLTokenizer::TK_MAX)
			abort();
		if (!seen.empty() && t.line < seen.back().line)
			abort();
		seen.push_back(t);
		if (t.type == KLTokenizer::TK_EOF || t.type == KLTokenizer::TK_ERROR)
			break;
		tk.advance(1);
	}
	// Sticky end: the last token again, at the same place.
	for (int i = 0; i < 3; i++) {
		tk.advance(1);
		if (!fuzz_kltok_same(fuzz_kltok_read(tk), seen.back()))
			abort();
	}

	// The same text again gives the same stream.
	tk.set_code(code);
	for (size_t i = 0; i < seen.size(); i++) {
		if (!fuzz_kltok_same(fuzz_kltok_read(tk), seen[i]))
			abort();
		tk.advance(1);
	}
	return 0;
}
