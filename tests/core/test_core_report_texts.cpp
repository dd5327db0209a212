/*************************************************************************/
/*  test_core_report_texts.cpp                                           */
/*************************************************************************/
// The fixed texts of the core containers' and the remote debugger's
// refusals, each compared as the whole line the report prints: the check
// is quoted as it is written, so a change of spacing inside a check's
// parentheses fails here.

#include "core/hash_map.h"
#include "core/map.h"
#include "core/script_debugger_remote.h"
#include "core/vector.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

TEST(CoreReportTexts, RefusalsPrintTheirFixedLines) {
	Vector<int> vector;
	const Map<int, int> empty_map;
	Map<int, int> filled;
	filled[1] = 10;
	const Map<int, int> &one_entry = filled;
	HashMap<int, int> hash;
	hash.set(1, 10);
	const HashMap<int, int> &const_hash = hash;
	String name;
	Array args;
	varlo_test::expect_report_lines({
			{ "negative size", [&] { EXPECT_EQ(vector.resize(-1), ERR_INVALID_PARAMETER); }, { "ERROR: resize: Condition ' p_size<0 ' is true. returned: ERR_INVALID_PARAMETER" } },
			{ "value of an empty map", [&] { EXPECT_EQ(empty_map[3], 0); }, { "ERROR: operator[]: Condition ' !_data._root ' is true. returned: *(V*)__null" } },
			{ "value of a missing key", [&] { EXPECT_EQ(one_entry[3], 0); }, { "ERROR: operator[]: Condition ' !e ' is true. returned: *(V*)__null" } },
			{ "hash value of a missing key", [&] { EXPECT_EQ(const_hash.get(3), 0); }, { "ERROR: get: Condition ' !res ' is true. returned: *res" } },
			{ "debugger packet not an array", [&] { EXPECT_FALSE(ScriptDebuggerRemote::parse_command(Variant("step"), name, args)); }, { "ERROR: parse_command: Condition ' var.get_type()!=Variant::ARRAY ' is true. Continuing..:" } },
			{ "debugger command without a name", [&] { EXPECT_FALSE(ScriptDebuggerRemote::parse_command(Array(), name, args)); }, { "ERROR: parse_command: Condition ' cmd.size()==0 ' is true. Continuing..:" } },
	});
}

} // namespace
