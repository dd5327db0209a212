/*************************************************************************/
/*  test_kl_report_texts.cpp                                             */
/*************************************************************************/
// The fixed texts of the script module's refusals, each compared as the
// whole line the report prints: the check is quoted as it is written, so a
// change of spacing inside a check's parentheses fails here.

#include "modules/rivoduda/kl_tokenizer.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

TEST(KLReportTexts, RefusalsPrintTheirFixedLines) {
	// A compiled-token header of version 4; the rest of its 24 bytes zero.
	Vector<uint8_t> version_4;
	version_4.resize(24);
	for (int i = 0; i < 24; i++)
		version_4.set(i, 0);
	version_4.set(0, 'K');
	version_4.set(1, 'L');
	version_4.set(2, 'S');
	version_4.set(3, 'C');
	version_4.set(4, 4);
	KLTokenizerBuffer compiled;
	// One token: the stream cannot move past it.
	KLTokenizerBuffer one_token;
	ASSERT_EQ(one_token.set_code_buffer(KLTokenizerBuffer::parse_code_string("")), OK);
	varlo_test::expect_report_lines({
			{ "name of no token", [&] { KLTokenizer::get_token_name(KLTokenizer::TK_MAX); }, { "ERROR: get_token_name: Index p_token out of size (TK_MAX)." } },
			{ "compiled tokens of a later version", [&] { EXPECT_EQ(compiled.set_code_buffer(version_4), ERR_INVALID_DATA); }, { "ERROR: set_code_buffer: Condition ' version>3 ' is true. returned: ERR_INVALID_DATA" } },
			{ "past the last compiled token", [&] { one_token.advance(5); }, { "ERROR: advance: Index p_amount+token out of size (tokens.size())." } },
	});
}

} // namespace
