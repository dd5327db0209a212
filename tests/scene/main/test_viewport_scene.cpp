/*************************************************************************/
/*  test_viewport_scene.cpp                                              */
/*************************************************************************/
// A Viewport stored in a scene file (binary and XML), loaded, instanced and
// run under the tree: its settings come back and reach the server.

#include "viewport_test_util.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/resources/packed_scene.h"
#include "support/scratch_project.h"

namespace {

class ViewportScene : public ViewportTreeFixture {
protected:
	varlo_test::ScratchProject project;

	void SetUp() override {
		ViewportTreeFixture::SetUp();
		ASSERT_TRUE(project.make("varlo_viewport", false));
	}
	void TearDown() override {
		// Released before the tree goes down, the reverse of the order in SetUp.
		project.release();
		ViewportTreeFixture::TearDown();
	}
};

TEST_F(ViewportScene, StoredSettingsComeBackAndReachTheServer) {
	{
		Node *level = memnew(Node);
		level->set_name("Level");
		Viewport *screen = memnew(Viewport);
		screen->set_name("Screen");
		level->add_child(screen);
		// Packing stores the nodes owned by the packed root, so without an owner Screen would be
		// left out of the scene. It has to be a child of level before this call.
		screen->set_owner(level);
		screen->set_rect(Rect2(10, 20, 300, 200));
		screen->set_use_own_world(true);
		screen->set_transparent_background(true);
		screen->set_as_render_target(true);
		screen->set_render_target_filter(true);
		screen->set_render_target_update_mode(Viewport::RENDER_TARGET_UPDATE_ALWAYS);
		screen->set_physics_object_picking(true);
		Ref<PackedScene> scene = memnew(PackedScene);
		ASSERT_EQ(scene->pack(level), OK);
		// The packed scene holds its own description of the nodes, so the originals can go before
		// it is saved.
		memdelete(level);
		varlo_test::OutputCapture quiet; // the binary saver prints its paths
		ASSERT_EQ(ResourceSaver::save("res://screen.scn", scene), OK);
		ASSERT_EQ(ResourceSaver::save("res://screen.xscn", scene), OK);
	}

	// Both file formats must pass exactly the same checks.
	for (const char *path : { "res://screen.scn", "res://screen.xscn" }) {
		SCOPED_TRACE(path);
		Ref<PackedScene> scene = ResourceLoader::load(path);
		ASSERT_TRUE(scene.is_valid());
		Node *level = scene->instance();
		ASSERT_NE(level, nullptr);
		Viewport *screen = Object::cast_to<Viewport>(level->get_node(NodePath("Screen")));
		ASSERT_NE(screen, nullptr);
		// Cleared after instancing, so the log below holds only what entering the tree sends, not
		// the calls made while the properties were restored.
		vs.clear_log();
		root->add_child(level);

		EXPECT_EQ(screen->get_rect(), Rect2(10, 20, 300, 200));
		EXPECT_TRUE(screen->is_using_own_world());
		EXPECT_TRUE(screen->has_transparent_background());
		EXPECT_TRUE(screen->is_set_as_render_target());
		EXPECT_TRUE(screen->get_render_target_filter());
		EXPECT_EQ(screen->get_render_target_update_mode(), Viewport::RENDER_TARGET_UPDATE_ALWAYS);
		EXPECT_TRUE(screen->get_physics_object_picking());

		// Entering the tree: a render target stays off the screen, shows its
		// own world and draws from its own corner.
		Variant vp = viewport_test_id(screen->get_viewport());
		EXPECT_EQ(vs.count("viewport_attach_to_screen"), 0);
		EXPECT_EQ(vs.last("viewport_set_scenario").args, (std::vector<Variant>{ vp, viewport_test_id(screen->find_world()->get_scenario()) }));
		// The stored position (10, 20) is still what get_rect answers, but the server gets origin
		// (0, 0) because the viewport is a render target.
		EXPECT_EQ(vs.last("viewport_set_rect").args, (std::vector<Variant>{ vp, "ViewportRect(0, 0, 300, 200)" }));
		EXPECT_EQ(screen->get_render_target_texture()->get_rid(), vs.rt_texture);
		// Takes the level out of root again, so the next format starts from the same tree.
		memdelete(level);
	}
}

} // namespace
