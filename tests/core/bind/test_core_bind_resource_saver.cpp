/*************************************************************************/
/*  test_core_bind_resource_saver.cpp                                    */
/*************************************************************************/
#include "core/bind/core_bind.h"
#include "core/object_type_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(CoreBindResourceSaver, FlagConstants) {
	ASSERT_NE(_ResourceSaver::get_singleton(), nullptr);
	List<String> names;
	ObjectTypeDB::get_integer_constant_list("_ResourceSaver", &names, true);
	std::vector<std::string> got;
	for (const List<String>::Element *e = names.front(); e; e = e->next()) {
		got.push_back(e->get().utf8().get_data());
	}
	// Each flag is a separate bit, so a caller can combine them: FLAG_CHANGE_PATH with
	// FLAG_COMPRESS is 4 | 32 = 36.
	const std::vector<std::pair<std::string, int>> expected = {
		{ "FLAG_RELATIVE_PATHS", 1 },
		{ "FLAG_BUNDLE_RESOURCES", 2 },
		{ "FLAG_CHANGE_PATH", 4 },
		{ "FLAG_OMIT_EDITOR_PROPERTIES", 8 },
		{ "FLAG_SAVE_BIG_ENDIAN", 16 },
		{ "FLAG_COMPRESS", 32 },
	};
	// The registry lists constants in its own order.
	std::sort(got.begin(), got.end());
	std::vector<std::string> names_expected;
	for (const auto &e : expected) {
		names_expected.push_back(e.first);
	}
	std::sort(names_expected.begin(), names_expected.end());
	// Comparing the whole list catches a flag that was added or removed, while the loop below only
	// looks up the names it already knows.
	EXPECT_EQ(got, names_expected);
	for (size_t i = 0; i < expected.size(); i++) {
		bool ok = false;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant("_ResourceSaver", expected[i].first.c_str(), &ok), expected[i].second);
		// Shows that the name was really found, so that the value compared above is the constant's
		// own and not a fallback.
		EXPECT_TRUE(ok);
	}
}

} // namespace
