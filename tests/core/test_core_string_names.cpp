/*************************************************************************/
/*  test_core_string_names.cpp                                           */
/*************************************************************************/
#include "core/core_string_names.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// The core's start-up made the table; a test may free and remake it.
TEST(CoreStringNames, ExistsOnlyBetweenCreateAndFree) {
	EXPECT_NE(CoreStringNames::get_singleton(), nullptr);
	CoreStringNames::free();
	EXPECT_EQ(CoreStringNames::get_singleton(), nullptr);
	// Freeing again is harmless.
	CoreStringNames::free();
	EXPECT_EQ(CoreStringNames::get_singleton(), nullptr);
	CoreStringNames::create();
	EXPECT_NE(CoreStringNames::get_singleton(), nullptr);
}

TEST(CoreStringNames, FieldsAreTheInternedNames) {
	const CoreStringNames *n = CoreStringNames::get_singleton();
	ASSERT_NE(n, nullptr);
	struct Row {
		const StringName *field;
		const char *text;
	} rows[] = {
		{ &n->_free, "free" },
		{ &n->changed, "changed" },
		{ &n->_meta, "__meta__" },
		{ &n->_script, "script/script" },
		{ &n->script_changed, "script_changed" },
		{ &n->___pdcdata, "___pdcdata" },
		{ &n->__getvar, "__getvar" },
		{ &n->_iter_init, "_iter_init" },
		{ &n->_iter_next, "_iter_next" },
		{ &n->_iter_get, "_iter_get" },
		{ &n->get_rid, "get_rid" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		// Identity: a name made elsewhere from the same text is the same entry.
		EXPECT_TRUE(*r.field == StringName(String(r.text)));
		EXPECT_TRUE(*r.field == String(r.text));
	}
}

} // namespace
