/*************************************************************************/
/*  test_register_scene_types.cpp                                        */
/*************************************************************************/
// Start-up registration of the scene classes: every one becomes known and,
// unless abstract, creatable by name; the shared scene names and the
// settings it reads are made, and unregistration frees what it owns.

#include "scene/register_scene_types.h"

#include "core/globals.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "core/reference.h"
#include "scene/scene_string_names.h"
#include "servers/fake_visual_server.h"
#include "support/child_run.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

struct SceneTypeCase {
	const char *name;
	bool instanced;
};

// In registration order.
const SceneTypeCase scene_type_cases[] = {
	{ "Node", true },
	{ "Viewport", true },
	{ "RenderTargetTexture", false },
	{ "Timer", true },
	{ "CanvasLayer", true },
	{ "ResourcePreloader", true },
	{ "World", true },
	{ "World2D", true },
	{ "Texture", false },
	{ "ImageTexture", true },
	{ "AtlasTexture", true },
	{ "LargeTexture", true },
	{ "CubeMap", true },
	{ "Font", true },
	{ "StyleBox", false },
	{ "StyleBoxEmpty", true },
	{ "StyleBoxTexture", true },
	{ "StyleBoxFlat", true },
	{ "StyleBoxImageMask", true },
	{ "Theme", true },
	{ "BitMap", true },
	{ "PackedScene", true },
	{ "SceneTree", true },
};

// In a fresh process: a class once registered stays so, and so does one
// another test made an object of.
TEST(RegisterSceneTypes, MakesEverySceneClassKnownAndTheConcreteOnesCreatable) {
	varlo_test::expect_in_fresh_process([] {
		FakeVisualServer vs;
		MessageQueue *mq = memnew(MessageQueue(64));
		Globals *globals = memnew(Globals);
		for (const SceneTypeCase &c : scene_type_cases)
			EXPECT_FALSE(ObjectTypeDB::type_exists(c.name)) << c.name;

		register_scene_types();
		ASSERT_NE(SceneStringNames::get_singleton(), nullptr);

		for (const SceneTypeCase &c : scene_type_cases) {
			SCOPED_TRACE(c.name);
			EXPECT_TRUE(ObjectTypeDB::type_exists(c.name));
			EXPECT_EQ(ObjectTypeDB::can_instance(c.name), c.instanced);
			if (!c.instanced)
				continue;
			Object *o = ObjectTypeDB::instance(c.name);
			ASSERT_NE(o, nullptr);
			EXPECT_EQ(o->get_type(), String(c.name));
			if (Reference *r = Object::cast_to<Reference>(o)) {
				Ref<Reference> hold(r);
			} else {
				memdelete(o);
			}
		}

		// An abstract class is known with its interface but refused by name.
		varlo_test::OutputCapture cap;
		EXPECT_EQ(ObjectTypeDB::instance("RenderTargetTexture"), nullptr);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !ti->creation_func ' is true. returned: __null" });
		EXPECT_EQ(ObjectTypeDB::type_inherits_from("RenderTargetTexture"), String("Texture"));
		EXPECT_EQ(ObjectTypeDB::type_inherits_from("Texture"), String("Resource"));

		// Absent, the swap of OK and Cancel is made with the platform's choice.
		EXPECT_EQ(globals->get("display/swap_ok_cancel"), Variant(false));
		// World saves under its own extension.
		List<String> extensions;
		ObjectTypeDB::get_resource_base_extensions(&extensions);
		EXPECT_NE(extensions.find("wrd"), nullptr);

		unregister_scene_types();
		EXPECT_EQ(SceneStringNames::get_singleton(), nullptr);
		// The classes stay until the core's own unregistration.
		EXPECT_TRUE(ObjectTypeDB::can_instance("CanvasLayer"));
		memdelete(globals);
		memdelete(mq);
	});
}

TEST(RegisterSceneTypes, KeepsAProjectsSwapSetting) {
	FakeVisualServer vs;
	Globals *globals = memnew(Globals);
	globals->set("display/swap_ok_cancel", true);
	register_scene_types();
	EXPECT_EQ(globals->get("display/swap_ok_cancel"), Variant(true));
	unregister_scene_types();
	memdelete(globals);
}

} // namespace
