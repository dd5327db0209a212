/*************************************************************************/
/*  test_world.cpp                                                       */
/*************************************************************************/
// World: its scenario on the visual server, its script interface and its
// type data.

#include "scene/resources/world.h"

#include "core/object_type_db.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

TEST(World, CreatesAndFreesItsScenario) {
	FakeVisualServer vs;
	// Declared outside the block so the handle can still be checked once the World is gone.
	RID scenario;
	{
		// This Ref is the sole owner, so leaving the block destroys the World while the server is
		// still alive to record the free.
		Ref<World> world = memnew(World);
		scenario = world->get_scenario();
		ASSERT_TRUE(scenario.is_valid());
		EXPECT_TRUE(vs.is_live(scenario));
		// The whole call log is compared, so a second scenario or any other recorded server call
		// during construction would fail here.
		EXPECT_EQ(vs.call_names(), (std::vector<String>{ "scenario_create" }));
		EXPECT_EQ(vs.last("scenario_create").result, Variant((int)scenario.get_id()));
	}
	EXPECT_FALSE(vs.is_live(scenario));
	EXPECT_EQ(vs.call_names(), (std::vector<String>{ "scenario_create", "free" }));
	EXPECT_EQ(vs.last("free").args[0], Variant((int)scenario.get_id()));
}

TEST(World, ScriptsReadTheHandles) {
	FakeVisualServer vs;
	Ref<World> world = memnew(World);
	// Going by method name exercises the script binding; the returned Variant is converted back to
	// a RID to compare with the direct call.
	EXPECT_EQ(RID(world->call("get_scenario")), world->get_scenario());
	// Without the physics and sound servers the two spaces stay empty.
	EXPECT_FALSE(RID(world->call("get_space")).is_valid());
	EXPECT_FALSE(RID(world->call("get_sound_space")).is_valid());
}

TEST(World, SavesUnderItsOwnExtension) {
	FakeVisualServer vs;
	ObjectTypeDB::register_type<World>();
	Ref<World> world = memnew(World);
	EXPECT_EQ(world->get_base_extension(), "wrd");
	List<String> extensions;
	ObjectTypeDB::get_resource_base_extensions(&extensions);
	// find() gives a null element when nothing matches, so non-null means the extension is listed.
	EXPECT_NE(extensions.find("wrd"), nullptr);
}

} // namespace
