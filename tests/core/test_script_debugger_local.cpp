/*************************************************************************/
/*  test_script_debugger_local.cpp                                       */
/*************************************************************************/
// Breakpoint places as "-bp" and the console's "br" and "delete" read them.
// The console itself runs on standard input in tests/e2e/test_e2e_debugger.cpp.

#include "core/script_debugger_local.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

TEST(ScriptDebuggerLocal, BreakpointPlaceSplitsAtTheLastColon) {
	struct Row {
		const char *place;
		bool ok;
		const char *source;
		int line;
	} rows[] = {
		{ "res://a.kl:12", true, "res://a.kl", 12 },
		{ "a.kl:3", true, "a.kl", 3 },
		{ " res://sub/b.kl : 40 ", true, "res://sub/b.kl", 40 },
		{ "res://x:y.kl:9", true, "res://x:y.kl", 9 },
		{ "res://a.kl:", true, "res://a.kl", 0 },
		// As the usage text writes the pair.
		{ "res://a.kl::12", true, "res://a.kl", 12 },
		{ "a.kl::3", true, "a.kl", 3 },
		{ "a.kl", false, "", 0 },
		{ "", false, "", 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.place);
		String source;
		int line = 0;
		EXPECT_EQ(ScriptDebuggerLocal::parse_breakpoint_place(row.place, source, line), row.ok);
		if (row.ok) {
			EXPECT_EQ(source, row.source);
			EXPECT_EQ(line, row.line);
		}
	}
}

// Nothing is queued at the console: a message is printed at once.
TEST(ScriptDebuggerLocal, MessagesArePrinted) {
	ScriptDebuggerLocal debugger;
	Array args;
	args.push_back(1);
	args.push_back(2);
	varlo_test::OutputCapture cap;
	debugger.send_message("hello", args);
	EXPECT_EQ(cap.text(), "MESSAGE: 'hello' - 1, 2\n");
}
