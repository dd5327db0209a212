/*************************************************************************/
/*  test_packed_scene_pack.cpp                                           */
/*************************************************************************/
// Packing live trees into tables.
#include "packed_scene_test_nodes.h"

#include "support/test_env.h"

#include "scene/gui/dialogs.h"
#include "servers/fake_visual_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace packed_scene_test;
using varlo_test::OutputCapture;

namespace {

class PackedScenePack : public ::testing::Test {
protected:
	static void SetUpTestSuite() { register_test_types(); }
};

// The tree of the worked example: its packed form is example_bundle().
Node *example_tree() {
	PackTestNode *root = make_node("Root");
	root->set_speed(5);
	root->add_to_group("grp", true);
	PackTestNode *child = make_node("Child", root, root);
	child->connect("hit", root, "on_hit", Node::make_binds("bound"), Object::CONNECT_PERSIST);
	return root;
}

TEST_F(PackedScenePack, ExampleTreePacksToItsTables) {
	Node *root = example_tree();
	Ref<PackedScene> scene = memnew(PackedScene);
	EXPECT_EQ(scene->pack(root), OK);
	EXPECT_EQ(bundle_text(scene->_get_bundled_scene()), bundle_text(example_bundle()));

	// The same unchanged tree packs the same again.
	Ref<PackedScene> again = memnew(PackedScene);
	EXPECT_EQ(again->pack(root), OK);
	EXPECT_EQ(bundle_text(again->_get_bundled_scene()), bundle_text(example_bundle()));
	memdelete(root);
}

TEST_F(PackedScenePack, LoneNode) {
	Node *lone = make_node<Node>("Lone");
	Ref<PackedScene> scene = memnew(PackedScene);
	EXPECT_EQ(scene->pack(lone), OK);
	EXPECT_EQ(bundle_text(scene->_get_bundled_scene()),
			"names:StringArray=Lone,Node variants:Array= node_count:int=1 nodes:IntArray=-1,-1,1,0,-1,0,0 "
			"conn_count:int=0 conns:IntArray= version:int=1 ");
	memdelete(lone);
}

// Only nodes the root owns are stored; a node owned by anyone else hides its
// whole subtree, even descendants that the root owns.
TEST_F(PackedScenePack, OwnershipDecidesMembership) {
	Node *root = make_node<Node>("R");
	make_node<Node>("A", root, root);
	Node *loose = make_node<Node>("Loose", root); // no owner
	make_node<Node>("Under", loose, root); // owned by the root, under a loose node
	Node *inner = make_node<Node>("Inner", root, root);
	Node *deep = make_node<Node>("Deep", inner, inner); // owned by another node
	make_node<Node>("Deeper", deep, root);
	make_node<Node>("B", inner, root);

	Ref<PackedScene> scene = memnew(PackedScene);
	OutputCapture cap;
	EXPECT_EQ(scene->pack(root), OK);
	EXPECT_EQ(bundle_text(scene->_get_bundled_scene()),
			"names:StringArray=R,Node,A,Inner,B variants:Array= node_count:int=4 "
			"nodes:IntArray=-1,-1,1,0,-1,0,0,0,0,1,2,-1,0,0,0,0,1,3,-1,0,0,2,0,1,4,-1,0,0 "
			"conn_count:int=0 conns:IntArray= version:int=1 ");
	// The node owned by nobody is named, once; the one owned by another
	// node (a sub-scene's) and the nodes hidden below either are not.
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Node 'Loose' has no owner: it is left out of the packed scene with its children (set_owner to the scene's root keeps it)." });
	memdelete(root);
}

// A child added without an owner deep in the tree is named by its path from
// the packing root.
TEST_F(PackedScenePack, NodeWithoutOwnerIsNamedByItsPath) {
	Node *root = make_node<Node>("Main");
	Node *hud = make_node<Node>("HUD", root, root);
	make_node<Node>("Score", hud);
	Ref<PackedScene> scene = memnew(PackedScene);
	OutputCapture cap;
	EXPECT_EQ(scene->pack(root), OK);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Node 'HUD/Score' has no owner: it is left out of the packed scene with its children (set_owner to the scene's root keeps it)." });
	EXPECT_EQ(scene->_get_bundled_scene()["node_count"], Variant(2));
	memdelete(root);
}

// A node that makes a child of its own while it is being built, as the
// dialogs and containers do.
class PackTestBuiltWithChild : public Node {
	OBJ_TYPE(PackTestBuiltWithChild, Node);

public:
	PackTestBuiltWithChild() {
		Node *part = memnew(Node);
		part->set_name("Part");
		add_child(part);
	}
};

// The children a node makes for itself need no owner and are not named;
// a node the game added without one still is, beside them and below them.
TEST_F(PackedScenePack, InternalChildrenAreLeftOutWithoutAWarning) {
	struct Row {
		const char *name;
		std::function<void(Node *)> add; // adds under the root "Main"
		std::vector<std::string> warnings;
		int node_count;
	} rows[] = {
		{ "a dialog's own children", [](Node *p_root) { make_node<AcceptDialog>("Dialog", p_root, p_root); }, {}, 2 },
		{ "a child made by the constructor", [](Node *p_root) { make_node<PackTestBuiltWithChild>("Built", p_root, p_root); }, {}, 2 },
		{ "a game's child of a dialog", [](Node *p_root) {
			 AcceptDialog *dialog = make_node<AcceptDialog>("Dialog", p_root, p_root);
			 make_node<Node>("Loose", dialog);
		 },
				{ "Node 'Dialog/Loose' has no owner: it is left out of the packed scene with its children (set_owner to the scene's root keeps it)." }, 2 },
		{ "a game's child of the root", [](Node *p_root) {
			 make_node<PackTestBuiltWithChild>("Built", p_root, p_root);
			 make_node<Node>("Loose", p_root);
		 },
				{ "Node 'Loose' has no owner: it is left out of the packed scene with its children (set_owner to the scene's root keeps it)." }, 2 },
	};
	FakeVisualServer *vs = memnew(FakeVisualServer); // the controls draw through it
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Node *root = make_node<Node>("Main");
		row.add(root);
		Ref<PackedScene> scene = memnew(PackedScene);
		OutputCapture cap;
		EXPECT_EQ(scene->pack(root), OK);
		EXPECT_EQ(cap.errors(), row.warnings);
		EXPECT_EQ(scene->_get_bundled_scene()["node_count"], Variant(row.node_count));
		memdelete(root);
	}
	memdelete(vs);
}

// Storage only, zero left out where the property asks for it, and one
// value entry per equal value of the same type.
TEST_F(PackedScenePack, PropertiesAndValueSharing) {
	PackTestNode *root = make_node("R");
	root->set_speed(1.0);
	root->set_count(1);
	root->set_view(9); // editor only: never stored
	PackTestNode *child = make_node("C", root, root);
	child->set_count(2);
	child->set_tag(2);

	Ref<PackedScene> scene = memnew(PackedScene);
	EXPECT_EQ(scene->pack(root), OK);
	EXPECT_EQ(bundle_text(scene->_get_bundled_scene()),
			"names:StringArray=R,PackTestNode,speed,count,C,tag variants:Array=float:1,int:1,int:2 node_count:int=2 "
			"nodes:IntArray=-1,-1,1,0,-1,2,2,0,3,1,0,0,0,1,4,-1,2,3,2,5,2,0 "
			"conn_count:int=0 conns:IntArray= version:int=1 ");
	memdelete(root);
}

// Groups and connections that are not persistent stay out; a persistent
// connection leaving the scene is dropped with a warning.
TEST_F(PackedScenePack, OnlyPersistentGroupsAndInsideConnections) {
	PackTestNode *root = make_node("R");
	root->add_to_group("temp");
	PackTestNode *child = make_node("C", root, root);
	PackTestNode *outside = make_node("Out");
	child->connect("hit", root, "on_hit"); // not persistent
	child->connect("hit", outside, "on_hit", Vector<Variant>(), Object::CONNECT_PERSIST);
	root->connect("hit", child, "on_hit", Vector<Variant>(), Object::CONNECT_PERSIST | Object::CONNECT_DEFERRED);

	Ref<PackedScene> scene = memnew(PackedScene);
	OutputCapture cap;
	EXPECT_EQ(scene->pack(root), OK);
	EXPECT_NE(cap.text().find("Connection to node outside scene??"), std::string::npos);
	EXPECT_EQ(bundle_text(scene->_get_bundled_scene()),
			"names:StringArray=R,PackTestNode,C,on_hit,hit variants:Array= node_count:int=2 "
			"nodes:IntArray=-1,-1,1,0,-1,0,0,0,0,1,2,-1,0,0 "
			"conn_count:int=1 conns:IntArray=0,1,4,3,3,0 version:int=1 ");
	memdelete(root);
	memdelete(outside);
}

// The packing root is stored whole although it came from a file.
TEST_F(PackedScenePack, RootWithFileNameIsNotASubScene) {
	PackTestNode *root = make_node("R");
	root->set_filename("res://nowhere.scn");
	root->set_count(3);
	Ref<PackedScene> scene = memnew(PackedScene);
	EXPECT_EQ(scene->pack(root), OK);
	EXPECT_EQ(bundle_text(scene->_get_bundled_scene()),
			"names:StringArray=R,PackTestNode,count variants:Array=int:3 node_count:int=1 "
			"nodes:IntArray=-1,-1,1,0,-1,1,2,0,0 conn_count:int=0 conns:IntArray= version:int=1 ");
	memdelete(root);
}

TEST_F(PackedScenePack, NullRootLeavesTablesAlone) {
	Ref<PackedScene> scene = memnew(PackedScene);
	scene->_set_bundled_scene(example_bundle());
	OutputCapture cap;
	EXPECT_EQ(scene->pack(nullptr), ERR_INVALID_PARAMETER);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Parameter ' p_scene ' is null." });
	EXPECT_EQ(bundle_text(scene->_get_bundled_scene()), bundle_text(example_bundle()));
}

// A sub-scene whose file cannot be loaded fails the whole pack and leaves
// the scene empty.
TEST_F(PackedScenePack, MissingSubSceneFileFails) {
	Node *root = make_node<Node>("R");
	Node *sub = make_node<Node>("Sub", root, root);
	sub->set_filename("/nonexistent/varlo_sub.scn");
	Ref<PackedScene> scene = memnew(PackedScene);
	scene->_set_bundled_scene(example_bundle());
	OutputCapture cap;
	EXPECT_EQ(scene->pack(root), ERR_CANT_OPEN);
	std::vector<std::string> errors = cap.errors();
	ASSERT_FALSE(errors.empty());
	EXPECT_EQ(errors.back(), "Method/Function Failed, returning: err");
	EXPECT_FALSE(scene->can_instance());
	Ref<PackedScene> fresh = memnew(PackedScene);
	EXPECT_EQ(bundle_text(scene->_get_bundled_scene()), bundle_text(fresh->_get_bundled_scene()));
	memdelete(root);
}

} // namespace
