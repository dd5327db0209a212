/*************************************************************************/
/*  test_register_server_types.cpp                                       */
/*************************************************************************/
// Start-up publishing of the servers' singletons.

#include "servers/register_server_types.h"

#include "core/globals.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using varlo_test::str;

} // namespace

TEST(RegisterServerTypes, PublishesTheVisualServerUnderBothNames) {
	Globals *globals = memnew(Globals);
	FakeVisualServer raster;
	// The wrapper is constructed last and so is the singleton scripts get.
	FakeVisualServer wrapper;

	register_server_types();

	List<Globals::Singleton> published;
	globals->get_singletons(&published);
	ASSERT_EQ(published.size(), 2);
	EXPECT_EQ(str(published.front()->get().name), "VisualServer");
	EXPECT_EQ(published.front()->get().ptr, &wrapper);
	EXPECT_EQ(str(published.back()->get().name), "VS");
	EXPECT_EQ(published.back()->get().ptr, &wrapper);
	EXPECT_EQ(globals->get_singleton_object("VS"), globals->get_singleton_object("VisualServer"));

	unregister_server_types();
	published.clear();
	globals->get_singletons(&published);
	EXPECT_EQ(published.size(), 2);

	memdelete(globals);
}

TEST(RegisterServerTypes, WithoutSettingsStoreReportsAndPublishesNothing) {
	FakeVisualServer vs;
	varlo_test::OutputCapture cap;
	register_server_types();
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !globals ' is true." });
}
