/*************************************************************************/
/*  test_world_2d.cpp                                                    */
/*************************************************************************/
// World2D: its canvas on the visual server, the 2D physics settings it
// makes and its script interface.

#include "scene/resources/world_2d.h"

#include "core/globals.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

TEST(World2D, CreatesAndFreesItsCanvas) {
	FakeVisualServer vs;
	RID canvas;
	{
		Ref<World2D> world = memnew(World2D);
		canvas = world->get_canvas();
		ASSERT_TRUE(canvas.is_valid());
		EXPECT_TRUE(vs.is_live(canvas));
		EXPECT_EQ(vs.call_names(), (std::vector<String>{ "canvas_create" }));
		EXPECT_EQ(RID(world->call("get_canvas")), canvas);
		// Without the 2D physics and sound servers the two spaces stay empty.
		EXPECT_FALSE(RID(world->call("get_space")).is_valid());
		EXPECT_FALSE(RID(world->call("get_sound_space")).is_valid());
	}
	EXPECT_FALSE(vs.is_live(canvas));
	EXPECT_EQ(vs.call_names(), (std::vector<String>{ "canvas_create", "free" }));
	EXPECT_EQ(vs.last("free").args[0], Variant((int)canvas.get_id()));
}

TEST(World2D, MakesTheDefaultPhysicsSettingsAndKeepsAProjectsOwn) {
	FakeVisualServer vs;
	Globals *globals = memnew(Globals);
	globals->set("physics_2d/default_gravity", 500);
	{
		Ref<World2D> world = memnew(World2D);
	}
	EXPECT_EQ(globals->get("physics_2d/default_gravity"), Variant(500));
	EXPECT_EQ(globals->get("physics_2d/default_gravity_vector"), Variant(Vector2(0, 1)));
	EXPECT_EQ(globals->get("physics_2d/default_density"), Variant(0.1));
	memdelete(globals);
}

} // namespace
