/*************************************************************************/
/*  test_globals.cpp                                                     */
/*************************************************************************/
#include "core/globals.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using varlo_test::OutputCapture;

namespace {

TEST(Globals, GlobalDefStoresTheDefaultOnlyOnce) {
	Globals *g = memnew(Globals);
	ASSERT_EQ(Globals::get_singleton(), g);

	EXPECT_FALSE(g->has("core/size"));
	EXPECT_EQ((int)_GLOBAL_DEF("core/size", 1024), 1024);
	EXPECT_TRUE(g->has("core/size"));
	// An existing setting wins over a later default.
	EXPECT_EQ((int)_GLOBAL_DEF("core/size", 8), 1024);
	g->set("core/size", 16);
	EXPECT_EQ((int)_GLOBAL_DEF("core/size", 8), 16);

	// A NIL value removes the setting.
	g->set("core/size", Variant());
	EXPECT_FALSE(g->has("core/size"));

	memdelete(g);
	EXPECT_EQ(Globals::get_singleton(), nullptr);
}

TEST(Globals, GlobalDefWithoutStoreReportsAndGivesTheDefault) {
	OutputCapture cap;
	EXPECT_EQ((int)_GLOBAL_DEF("core/size", 5), 5);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !g ' is true. returned: p_default" }));
}

TEST(Globals, SingletonsKeepTheirOrder) {
	Globals *g = memnew(Globals);
	Object *a = memnew(Object);
	g->add_singleton(Globals::Singleton("A", a));
	g->add_singleton(Globals::Singleton("B", g));
	g->add_singleton(Globals::Singleton("A", nullptr)); // no duplicate check

	List<Globals::Singleton> list;
	g->get_singletons(&list);
	ASSERT_EQ(list.size(), 3);
	const List<Globals::Singleton>::Element *E = list.front();
	EXPECT_TRUE(E->get().name == StringName("A"));
	EXPECT_EQ(E->get().ptr, a);
	E = E->next();
	EXPECT_TRUE(E->get().name == StringName("B"));
	EXPECT_EQ(E->get().ptr, g);
	EXPECT_EQ(E->next()->get().ptr, nullptr);

	memdelete(a);
	memdelete(g);
}

} // namespace
