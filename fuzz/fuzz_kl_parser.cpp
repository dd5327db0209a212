/*************************************************************************/
/*  fuzz_kl_parser.cpp                                                   */
/*************************************************************************/
// The script parser on any input. The first byte picks the input:
//   0: the rest as script source text.
//   1: the rest as a compiled token buffer.
//   2: the rest as source text, compiled to a token buffer which is then
//      parsed too: a source that parses must parse from its buffer as well.
// Every case parses twice on one parser, so freeing a (partial) tree before
// the next parse is exercised on every input.
#include "fuzz_env.h"

#include "modules/rivoduda/kl_parser.h"
#include "modules/rivoduda/kl_tokenizer.h"

#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	KLParser parser;
	switch (in.u8() % 3) {
		case 0: {
			const String code = in.rest_utf8();
			parser.parse(code);
			parser.parse(code, "res://", true, "res://fuzz.kl");
		} break;
		case 1: {
			Vector<uint8_t> buffer;
			while (!in.empty())
				buffer.push_back(in.u8());
			parser.parse_bytecode(buffer);
			parser.parse_bytecode(buffer);
		} break;
		default: {
			const String code = in.rest_utf8();
			const Error from_text = parser.parse(code);
			const Vector<uint8_t> buffer = KLTokenizerBuffer::parse_code_string(code);
			if (buffer.size() == 0)
				break; // the writer refused the source
			const Error from_buffer = parser.parse_bytecode(buffer);
			if (from_text == OK && from_buffer != OK)
				abort();
		} break;
	}
	return 0;
}
