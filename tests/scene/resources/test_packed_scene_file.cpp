/*************************************************************************/
/*  test_packed_scene_file.cpp                                           */
/*************************************************************************/
// Scenes through the resource files: packed, saved as binary and as XML,
// loaded, instanced and run under a scene tree.
#include "packed_scene_test_nodes.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/message_queue.h"
#include "scene/gui/label.h"
#include "scene/main/scene_tree.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "servers/fake_visual_server.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>

using namespace packed_scene_test;
using varlo_test::OutputCapture;

namespace {

class PackedSceneFile : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;

	static void SetUpTestSuite() {
		register_scene_types();
		register_test_types();
		if (!ObjectTypeDB::type_exists("Viewport"))
			ObjectTypeDB::register_type<Viewport>();
		if (!ObjectTypeDB::type_exists("SceneTree"))
			ObjectTypeDB::register_type<SceneTree>();
		if (!ObjectTypeDB::type_exists("Timer"))
			ObjectTypeDB::register_type<Timer>();
	}
	// The default theme the registration made is this suite's alone.
	static void TearDownTestSuite() { clear_default_theme(); }
	void SetUp() override { ASSERT_TRUE(project.make("varlo_scene", false)); }
	void TearDown() override {
		project.release();
		EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
	}

	static Error save(const RES &p_res, const char *p_path) {
		OutputCapture quiet; // the binary saver prints every path it writes
		return ResourceSaver::save(p_path, p_res);
	}

	// Packs a tree whose sub-scene was instanced without an edit state: its
	// root's own connection into the sub-scene is then reported as leaving
	// the scene (and dropped), which these tests do not look at.
	static void pack_quietly(Ref<PackedScene> p_scene, Node *p_root) {
		OutputCapture quiet;
		ASSERT_EQ(p_scene->pack(p_root), OK);
	}

	// The sub-scene: a root with a stored value and a group, and a child
	// connected to it; saved as res://sub.scn.
	void save_sub_scene() {
		PackTestNode *inner = make_node("Inner");
		inner->set_speed(5);
		inner->add_to_group("grp", true);
		PackTestNode *child = make_node("Child", inner, inner);
		child->connect("hit", inner, "on_hit", Node::make_binds("bound"), Object::CONNECT_PERSIST);
		inner->connect("hit", child, "on_hit", Vector<Variant>(), Object::CONNECT_PERSIST);
		Ref<PackedScene> sub = memnew(PackedScene);
		ASSERT_EQ(sub->pack(inner), OK);
		ASSERT_EQ(save(sub, "res://sub.scn"), OK);
		memdelete(inner);
	}

	// Outer (count 7, group "level") with the sub-scene renamed "Sub" (count
	// 4) and a one-shot autostart timer whose timeout calls the root.
	Node *outer_tree() {
		Ref<PackedScene> sub = ResourceLoader::load("res://sub.scn");
		EXPECT_TRUE(sub.is_valid());
		if (sub.is_null())
			return nullptr;
		PackTestNode *outer = make_node("Outer");
		outer->set_count(7);
		outer->add_to_group("level", true);
		PackTestNode *sub_root = Object::cast_to<PackTestNode>(sub->instance());
		EXPECT_NE(sub_root, nullptr);
		sub_root->set_name("Sub");
		sub_root->set_count(4);
		outer->add_child(sub_root);
		sub_root->set_owner(outer);
		Timer *clock = make_node<Timer>("Clock", outer, outer);
		clock->set_wait_time(0.5);
		clock->set_one_shot(true);
		clock->set_autostart(true);
		clock->connect("timeout", outer, "on_hit", Node::make_binds("tick"), Object::CONNECT_PERSIST);
		return outer;
	}

	// The outer tree packed and saved as res://level.scn, over a saved
	// sub-scene; nothing of either stays in memory.
	void save_level_scene() {
		save_sub_scene();
		Node *outer = outer_tree();
		ASSERT_NE(outer, nullptr);
		Ref<PackedScene> scene = memnew(PackedScene);
		pack_quietly(scene, outer);
		memdelete(outer);
		ASSERT_EQ(save(scene, "res://level.scn"), OK);
	}
};

TEST_F(PackedSceneFile, SavedSceneLoadsBackAsTheSameTree) {
	save_sub_scene();
	Node *outer = outer_tree();
	ASSERT_NE(outer, nullptr);
	const std::string original = describe(outer);
	EXPECT_EQ(original,
			". PackTestNode count=7 [level+]\n"
			"Sub PackTestNode owner=. speed=5 count=4 [grp+] {hit->Sub/Child.on_hit f2} file=res://sub.scn\n"
			"Sub/Child PackTestNode owner=Sub {hit->Sub.on_hit f2 bound}\n"
			"Clock Timer owner=. wait_time=0.5 one_shot=True autostart=True {timeout->..on_hit f2 tick}\n");

	Ref<PackedScene> scene = memnew(PackedScene);
	pack_quietly(scene, outer);
	// The sub-scene is one value: the scene loaded from its file.
	Array values = scene->_get_bundled_scene()["variants"];
	Ref<PackedScene> sub = ResourceLoader::load("res://sub.scn");
	EXPECT_NE(values.find(sub), -1);
	sub = Ref<PackedScene>();

	for (const char *path : { "res://outer.scn", "res://outer.xscn" }) {
		SCOPED_TRACE(path);
		ASSERT_EQ(save(scene, path), OK);
		Ref<PackedScene> loaded = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(loaded.is_valid());
		EXPECT_EQ(bundle_text(loaded->_get_bundled_scene()), bundle_text(scene->_get_bundled_scene()));
		loaded->set_path(path, true);
		Node *copy = loaded->instance();
		ASSERT_NE(copy, nullptr);
		std::string expected = original;
		expected.insert(expected.find('\n'), std::string(" file=") + path);
		EXPECT_EQ(describe(copy), expected);
		memdelete(copy);
	}
	memdelete(outer);
}

// A sub-scene root instanced with the edit state stores only what differs
// from its scene file: not its recorded values, groups and connections, and
// never a property kept out of instance states.
TEST_F(PackedSceneFile, RepackingAnEditedInstanceStoresOnlyChanges) {
	ASSERT_NO_FATAL_FAILURE(save_level_scene());

	Ref<PackedScene> level = ResourceLoader::load("res://level.scn");
	ASSERT_TRUE(level.is_valid());
	Node *edited = level->instance(true);
	ASSERT_NE(edited, nullptr);
	PackTestNode *sub_root = Object::cast_to<PackTestNode>(edited->get_node(NodePath("Sub")));
	ASSERT_NE(sub_root, nullptr);
	sub_root->set_tag(3);
	sub_root->add_to_group("extra", true);
	sub_root->connect("hit", edited, "on_hit", Vector<Variant>(), Object::CONNECT_PERSIST);

	Ref<PackedScene> repacked = memnew(PackedScene);
	OutputCapture cap;
	ASSERT_EQ(repacked->pack(edited), OK);
	EXPECT_EQ(cap.text(), ""); // the recorded connection into the sub-scene is not "outside"
	Dictionary d = repacked->_get_bundled_scene();
	EXPECT_EQ(bundle_text(d).substr(0, bundle_text(d).find(" variants")),
			"names:StringArray=Outer,PackTestNode,count,level,Sub,extra,Clock,Timer,wait_time,one_shot,autostart,on_hit,hit,timeout");
	EXPECT_EQ(join_ints(d["nodes"]), "-1,-1,1,0,-1,1,2,0,1,3,0,0,1,4,1,1,2,2,1,5,0,0,7,6,-1,3,8,3,9,4,10,4,0");
	EXPECT_EQ(join_ints(d["conns"]), "1,0,12,11,2,0,2,0,13,11,2,1,5");
	Array values = d["variants"];
	ASSERT_EQ(values.size(), 6);
	Ref<PackedScene> sub = ResourceLoader::load("res://sub.scn");
	EXPECT_TRUE(values[1] == Variant(sub));
	EXPECT_EQ((int)values[2], 4);
	memdelete(edited);
}

// A scene loaded from its file and instanced under the tree's root becomes
// a live part of the tree: its timer starts when ready and calls the root.
TEST_F(PackedSceneFile, InstancedSceneRunsUnderTheTree) {
	ASSERT_NO_FATAL_FAILURE(save_level_scene());

	FakeVisualServer *vs = memnew(FakeVisualServer);
	MessageQueue *mq = memnew(MessageQueue(64));
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	{
		Ref<PackedScene> level = ResourceLoader::load("res://level.scn");
		ASSERT_TRUE(level.is_valid());
		PackTestNode *root = Object::cast_to<PackTestNode>(level->instance());
		ASSERT_NE(root, nullptr);
		tree->get_root()->add_child(root);
		EXPECT_EQ(str(String(root->get_path())), "/root/Outer");
		EXPECT_EQ(str(String(root->get_node(NodePath("Sub/Child"))->get_path())), "/root/Outer/Sub/Child");
		EXPECT_EQ(str(root->get_filename()), "res://level.scn");
		List<Node *> level_nodes;
		tree->get_nodes_in_group("level", &level_nodes);
		ASSERT_EQ(level_nodes.size(), 1);
		EXPECT_EQ(level_nodes.front()->get(), root);

		Timer *clock = Object::cast_to<Timer>(root->get_node(NodePath("Clock")));
		ASSERT_NE(clock, nullptr);
		EXPECT_TRUE(clock->is_processing()); // autostart on ready
		for (int frame = 1; frame <= 6; frame++) {
			tree->idle(0.25);
			EXPECT_EQ(root->hits.size(), frame >= 3 ? 1u : 0u) << "frame " << frame;
		}
		EXPECT_EQ(root->hits, std::vector<std::string>{ "tick" });
	}
	tree->finish();
	memdelete(tree);
	memdelete(mq);
	memdelete(vs);
}

// A control's overrides are the game maker's data: each kind is saved with
// the scene and loaded back in both formats, whether the built-in theme
// lists the item or not.
TEST_F(PackedSceneFile, ControlOverridesOutsideTheThemeAreSavedAndLoaded) {
	FakeVisualServer *vs = memnew(FakeVisualServer);
	{
		// The built-in theme lists a label's colours and font, but neither
		// this constant nor any style box.
		Ref<Theme> def = Theme::get_default();
		ASSERT_TRUE(def.is_valid());
		ASSERT_TRUE(def->has_color("font_color", "Label"));
		ASSERT_TRUE(def->has_font("font", "Label"));
		ASSERT_FALSE(def->has_constant("line_spacing", "Label"));
		List<StringName> styles;
		def->get_stylebox_list("Label", &styles);
		ASSERT_EQ(styles.size(), 0);

		Label *label = memnew(Label);
		label->set_name("Paused");
		label->add_color_override("font_color", Color(1, 0.75, 0.25));
		label->add_color_override("font_color_shadow", Color(0, 0, 0, 0.5));
		label->add_constant_override("line_spacing", 7);
		Ref<Font> font = memnew(Font);
		font->set_height(18);
		label->add_font_override("font", font);
		Ref<StyleBoxEmpty> box = memnew(StyleBoxEmpty);
		box->set_default_margin(MARGIN_LEFT, 6);
		label->add_style_override("normal", box);
		Ref<PackedScene> scene = memnew(PackedScene);
		ASSERT_EQ(scene->pack(label), OK);
		memdelete(label);

		for (const char *path : { "res://hud.scn", "res://hud.xml" }) {
			SCOPED_TRACE(path);
			ASSERT_EQ(save(scene, path), OK);
			Ref<PackedScene> loaded = ResourceLoader::load(path, "", true);
			ASSERT_TRUE(loaded.is_valid());
			Label *copy = Object::cast_to<Label>(loaded->instance());
			ASSERT_NE(copy, nullptr);
			EXPECT_EQ(copy->get("custom_colors/font_color"), Variant(Color(1, 0.75, 0.25)));
			EXPECT_EQ(copy->get("custom_colors/font_color_shadow"), Variant(Color(0, 0, 0, 0.5)));
			EXPECT_EQ(copy->get_constant("line_spacing"), 7);
			Ref<Font> copied_font = copy->get_font("font");
			ASSERT_TRUE(copied_font.is_valid());
			EXPECT_EQ(copied_font->get_height(), 18);
			Ref<StyleBox> copied_box = copy->get_stylebox("normal");
			ASSERT_TRUE(copied_box.is_valid());
			EXPECT_EQ(copied_box->get_type(), "StyleBoxEmpty");
			EXPECT_EQ(copied_box->get_default_margin(MARGIN_LEFT), 6);
			memdelete(copy);
		}
	}
	memdelete(vs);
}

} // namespace
