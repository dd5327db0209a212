/*************************************************************************/
/*  test_packed_scene_instance.cpp                                       */
/*************************************************************************/
// Building live trees from packed scenes, and refusing bad tables.
#include "packed_scene_test_nodes.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace packed_scene_test;
using varlo_test::OutputCapture;

namespace {

// Registered, but made disabled by the tests that need one.
class PackTestDisabled : public Node {
	OBJ_TYPE(PackTestDisabled, Node);
};

// Registered as abstract: known by name, never created by name.
class PackTestAbstract : public Node {
	OBJ_TYPE(PackTestAbstract, Node);
};

// The tests hand-write the tables that instance() reads. A node record is parent, owner, class
// name, node name, sub-scene, property count, (name, value) pairs, group count, group names, with
// names and values given as indices into "names" and "variants". So -1, -1, 1, 0, -1, 1, 2, 0, 1,
// 3 is a root of class names[1], called names[0], with no sub-scene, names[2] set to variants[0],
// in group names[3]. A connection record is from, to, signal, method, flags, bind count, binds.
class PackedSceneInstance : public ::testing::Test {
protected:
	// Runs once before the first test of the suite, as type registration is global and outlives
	// each fixture object.
	static void SetUpTestSuite() {
		register_test_types();
		ObjectTypeDB::register_type<PackTestDisabled>();
		ObjectTypeDB::register_virtual_type<PackTestAbstract>();
	}
	// The log is shared by all tests, so it must be emptied before each one for the exact
	// comparisons below to hold.
	void SetUp() override { instanced_log().clear(); }

	// Bypasses pack(), so a test can supply tables that no live tree would produce.
	static Ref<PackedScene> scene_of(const Dictionary &p_d) {
		Ref<PackedScene> s = memnew(PackedScene);
		s->_set_bundled_scene(p_d);
		return s;
	}
};

TEST_F(PackedSceneInstance, ExampleBuildsItsTree) {
	Ref<PackedScene> scene = scene_of(example_bundle());
	Node *root = scene->instance();
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(describe(root),
			". PackTestNode speed=5 [grp+]\n"
			"Child PackTestNode owner=. {hit->..on_hit f2 bound}\n");
	memdelete(root);
}

TEST_F(PackedSceneInstance, ConnectionsAlwaysPersist) {
	struct Case {
		int flags;
		unsigned expected;
	};
	// The expected value is the stored flags with bit 2 (CONNECT_PERSIST) or-ed in: 0 gives 2, 1
	// gives 3, 4 gives 6, and 2 stays 2.
	for (const Case &c : { Case{ 0, 2u }, Case{ 1, 3u }, Case{ 2, 2u }, Case{ 4, 6u } }) {
		SCOPED_TRACE(c.flags);
		Dictionary d = example_bundle();
		// From node 1 to node 0, signal names[6], method names[5], and a bind count of 0, which is
		// why binds must come back empty.
		d["conns"] = ints({ 1, 0, 6, 5, c.flags, 0 });
		// The temporary scene reference ends with this statement, so the tree has to stand without
		// the scene that built it.
		Node *root = scene_of(d)->instance();
		ASSERT_NE(root, nullptr);
		List<Object::Connection> conns;
		root->get_child(0)->get_signal_connection_list("hit", &conns);
		ASSERT_EQ(conns.size(), 1);
		EXPECT_EQ(conns.front()->get().flags, c.expected);
		EXPECT_EQ(conns.front()->get().binds.size(), 0);
		memdelete(root);
	}
}

TEST_F(PackedSceneInstance, TwoInstancesAreIndependent) {
	Ref<PackedScene> scene = scene_of(example_bundle());
	Node *a = scene->instance();
	Node *b = scene->instance();
	ASSERT_TRUE(a && b);
	EXPECT_EQ(describe(a), describe(b));
	// One property and one node name are changed in the first tree only; the second must still
	// read the speed of 5 stored in the shared tables.
	Object::cast_to<PackTestNode>(a)->set_speed(1);
	a->get_child(0)->set_name("Other");
	EXPECT_NE(describe(a), describe(b));
	EXPECT_EQ(Object::cast_to<PackTestNode>(b)->get_speed(), 5.0);
	memdelete(a);
	memdelete(b);
}

// The root is named by the file of the scene only when that is a file of its
// own.
TEST_F(PackedSceneInstance, RootTakesPlainScenePathAsFileName) {
	struct Case {
		const char *path;
		const char *filename;
	};
	const Case cases[] = { { "", "" }, { "res://level.scn", "res://level.scn" }, { "res://pack.res::3", "" } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		Ref<PackedScene> scene = scene_of(example_bundle());
		scene->set_path(c.path);
		Node *root = scene->instance();
		ASSERT_NE(root, nullptr);
		EXPECT_EQ(str(root->get_filename()), c.filename);
		// The path goes to the root alone; the child came from no file of its own.
		EXPECT_EQ(str(root->get_child(0)->get_filename()), "");
		memdelete(root);
	}
}

// A sub-scene root hears NOTIFICATION_INSTANCED before the outer root, and
// the outer root only once its connections are made. With the edit state,
// the sub-scene root records its values from before the outer record's.
TEST_F(PackedSceneInstance, SubScenesInstanceFirstAndRecordTheirState) {
	Dictionary inner = example_bundle();
	// Only names[0] differs from the example, so the inner tables keep their indices while the log
	// can tell the two roots apart.
	inner["names"] = strings({ "Inner", "PackTestNode", "speed", "grp", "Child", "on_hit", "hit" });
	Ref<PackedScene> sub = scene_of(inner);

	Dictionary d;
	d["names"] = strings({ "Outer", "PackTestNode", "Sub", "count", "hit", "on_hit" });
	Array values;
	// The sub-scene becomes variants[0] and the number 4 variants[1]; record 1 refers to them by
	// these positions.
	values.push_back(sub);
	values.push_back(4);
	d["variants"] = values;
	d["node_count"] = 2;
	// Record 1 instances the sub-scene, renamed "Sub", with count 4.
	d["nodes"] = ints({ -1, -1, 1, 0, -1, 0, 0, /**/ 0, 0, 1, 2, 0, 1, 3, 1, 0 });
	d["conn_count"] = 1;
	d["conns"] = ints({ 0, 1, 4, 5, 2, 0 });
	Ref<PackedScene> outer = scene_of(d);

	Node *root = outer->instance(true);
	ASSERT_NE(root, nullptr);
	// The inner root is logged as "Inner", not "Sub", because it is notified before the outer
	// record renames it.
	EXPECT_EQ(instanced_log(), (std::vector<std::string>{ "Inner:0", "Outer:1" }));
	EXPECT_EQ(describe(root),
			". PackTestNode {hit->Sub.on_hit f2}\n"
			"Sub PackTestNode owner=. speed=5 count=4 [grp+]\n"
			"Sub/Child PackTestNode owner=Sub {hit->Sub.on_hit f2 bound}\n");
	Node *sub_root = root->get_child(0);
	Dictionary state = sub_root->get_instance_state();
	EXPECT_EQ((double)state["speed"], 5.0);
	// The tree shows count=4, but the recorded state holds 0: the value the sub-scene gave before
	// the outer record overrode it.
	EXPECT_EQ((int)state["count"], 0);
	EXPECT_FALSE(state.has("tag")); // never part of an instance state
	EXPECT_EQ(sub_root->get_instance_groups().size(), 1);
	EXPECT_TRUE(root->get_instance_state().empty());
	memdelete(root);

	// Without the edit state nothing is recorded.
	root = outer->instance(false);
	ASSERT_NE(root, nullptr);
	EXPECT_TRUE(root->get_child(0)->get_instance_state().empty());
	memdelete(root);
}

// Bad indices and bad values: one report, null, nothing leaked.
TEST_F(PackedSceneInstance, BadTablesAreRefused) {
	struct Case {
		const char *what;
		const char *key;
		Variant value;
		const char *error;
	};
	// Each row replaces one table of the example, which has two nodes, seven names and two values,
	// so 7 and 2 are the first indices out of range. Parent and owner must be lower than the
	// record's own index: for the child, record 1, 0 is accepted and 1 is not. Value index 1 is in
	// range but holds no scene, so that row passes the range check and fails a later one.
	const Case cases[] = {
		{ "root owned by itself", "nodes", ints({ -1, 0, 1, 0, -1, 1, 2, 0, 1, 3, 0, 0, 1, 4, -1, 0, 0 }), "Index n.owner out of size (i)." },
		{ "child owned by itself", "nodes", ints({ -1, -1, 1, 0, -1, 1, 2, 0, 1, 3, 0, 1, 1, 4, -1, 0, 0 }), "Index n.owner out of size (i)." },
		{ "child its own parent", "nodes", ints({ -1, -1, 1, 0, -1, 1, 2, 0, 1, 3, 1, 0, 1, 4, -1, 0, 0 }), "Index n.parent out of size (i)." },
		{ "child without parent", "nodes", ints({ -1, -1, 1, 0, -1, 1, 2, 0, 1, 3, -1, 0, 1, 4, -1, 0, 0 }), "Index n.parent out of size (i)." },
		{ "property name", "nodes", ints({ -1, -1, 1, 0, -1, 1, 7, 0, 1, 3, 0, 0, 1, 4, -1, 0, 0 }), "Index nprops[j].name out of size (sname_count)." },
		{ "property value", "nodes", ints({ -1, -1, 1, 0, -1, 1, 2, 2, 1, 3, 0, 0, 1, 4, -1, 0, 0 }), "Index nprops[j].value out of size (prop_count)." },
		{ "group", "nodes", ints({ -1, -1, 1, 0, -1, 1, 2, 0, 1, -1, 0, 0, 1, 4, -1, 0, 0 }), "Index n.groups[j] out of size (sname_count)." },
		{ "class name", "nodes", ints({ -1, -1, 1, 0, -1, 1, 2, 0, 1, 3, 0, 0, 70, 4, -1, 0, 0 }), "Index n.type out of size (sname_count)." },
		{ "node name", "nodes", ints({ -1, -1, 1, 0, -1, 1, 2, 0, 1, 3, 0, 0, 1, -4, -1, 0, 0 }), "Index n.name out of size (sname_count)." },
		{ "sub-scene index", "nodes", ints({ -1, -1, 1, 0, -1, 1, 2, 0, 1, 3, 0, 0, 1, 4, 2, 0, 0 }), "Index n.instance out of size (prop_count)." },
		{ "sub-scene not a scene", "nodes", ints({ -1, -1, 1, 0, -1, 1, 2, 0, 1, 3, 0, 0, 1, 4, 1, 0, 0 }), "Condition ' !sdata.is_valid() ' is true. returned: __null" },
		{ "connection from", "conns", ints({ 2, 0, 6, 5, 2, 1, 1 }), "Index c.from out of size (nc)." },
		{ "connection to", "conns", ints({ 1, -2, 6, 5, 2, 1, 1 }), "Index c.to out of size (nc)." },
		{ "connection signal", "conns", ints({ 1, 0, 7, 5, 2, 1, 1 }), "Index c.signal out of size (sname_count)." },
		{ "connection method", "conns", ints({ 1, 0, 6, -1, 2, 1, 1 }), "Index c.method out of size (sname_count)." },
		{ "connection bind", "conns", ints({ 1, 0, 6, 5, 2, 1, 2 }), "Index c.binds[j] out of size (prop_count)." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Dictionary d = example_bundle();
		d[c.key] = c.value;
		Ref<PackedScene> scene = scene_of(d);
		// can_instance() does not look into the records; the refusal comes from instance() itself.
		ASSERT_TRUE(scene->can_instance());
		OutputCapture cap;
		EXPECT_EQ(scene->instance(), nullptr);
		// Comparing the whole list also proves that no second report follows the first.
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.error });
		// The log is not cleared between rows, so an entry left by one row would fail the later
		// rows too.
		EXPECT_TRUE(instanced_log().empty());
	}
}

TEST_F(PackedSceneInstance, UnknownOrAbstractClassGetsPlainNode) {
	for (const char *type : { "NoSuchClass", "PackTestAbstract" }) {
		SCOPED_TRACE(type);
		Dictionary d = example_bundle();
		// The tested class is appended as names[7], which leaves the indices used by the other
		// records unchanged.
		d["names"] = strings({ "Root", "PackTestNode", "speed", "grp", "Child", "on_hit", "hit", type });
		// The child's class is the missing one; it keeps name, owner and a group.
		d["nodes"] = ints({ -1, -1, 1, 0, -1, 1, 2, 0, 1, 3, 0, 0, 7, 4, -1, 0, 1, 3 });
		OutputCapture cap;
		Node *root = scene_of(d)->instance();
		ASSERT_NE(root, nullptr);
		// Searches for the warning instead of comparing all output, since the failed connection
		// may report as well.
		EXPECT_NE(cap.text().find("Warning node of type " + std::string(type) + " does not exist."), std::string::npos);
		// The plain node has no "hit" signal, so the connection from it fails.
		EXPECT_EQ(describe(root),
				". PackTestNode speed=5 [grp+]\n"
				"Child Node owner=. [grp+]\n");
		memdelete(root);
	}
}

TEST_F(PackedSceneInstance, DisabledClassLeavesNoNode) {
	// This setting belongs to the type registry, not to a scene, and it stays off after the test
	// ends.
	ObjectTypeDB::set_type_enabled("PackTestDisabled", false);
	struct Case {
		const char *what;
		DVector<int> nodes;
		int node_count;
		int conn_count;
		const char *tree; // empty: instancing fails with `error`
		const char *error;
	};
	// names: 0 Root, 1 PackTestNode, 2 speed, 3 grp, 4 Child, 5 on_hit, 6 hit, 7 PackTestDisabled
	const Case cases[] = {
		{ "disabled leaf, its connection skipped", ints({ -1, -1, 1, 0, -1, 0, 0, 0, 0, 7, 4, -1, 0, 0 }), 2, 1, ". PackTestNode\n", "" },
		{ "disabled parent of an enabled child", ints({ -1, -1, 1, 0, -1, 0, 0, 0, 0, 7, 4, -1, 0, 0, 1, 0, 1, 4, -1, 0, 0 }), 3, 1, "", "Condition ' !ret_nodes[n.parent] ' is true. returned: __null" },
		{ "disabled owner", ints({ -1, -1, 1, 0, -1, 0, 0, 0, -1, 7, 4, -1, 0, 0, 0, 1, 1, 4, -1, 0, 0 }), 3, 1, "", "Condition ' !ret_nodes[n.owner] ' is true. returned: __null" },
		{ "disabled root alone", ints({ -1, -1, 7, 0, -1, 0, 0 }), 1, 0, "", "Condition ' !ret_nodes[0] ' is true. returned: __null" },
	};
	// A disabled class leaves an empty slot where an unknown one gets a plain Node. In the first
	// row nothing but a connection refers to slot 1, so the tree is still built. In the next two,
	// record 2 names slot 1 as its parent or its owner, and the whole instance fails.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Dictionary d = example_bundle();
		d["names"] = strings({ "Root", "PackTestNode", "speed", "grp", "Child", "on_hit", "hit", "PackTestDisabled" });
		d["nodes"] = c.nodes;
		d["node_count"] = c.node_count;
		// The lone root needs 0 here: the example's connection starts at node 1, which is out of
		// range when there is one node.
		d["conn_count"] = c.conn_count;
		OutputCapture cap;
		Node *root = scene_of(d)->instance();
		if (*c.tree) {
			ASSERT_NE(root, nullptr);
			EXPECT_EQ(describe(root), c.tree);
			// Leaving out a disabled leaf and its connection is not reported as an error.
			EXPECT_TRUE(cap.errors().empty());
			memdelete(root);
		} else {
			EXPECT_EQ(root, nullptr);
			EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.error });
		}
	}
}

// A scene that holds itself as a sub-scene would recurse without end.
TEST_F(PackedSceneInstance, SceneContainingItselfIsRefused) {
	Ref<PackedScene> scene = scene_of(example_bundle());
	Dictionary d = example_bundle();
	Array values = d["variants"];
	// The scene becomes variants[2], the index that record 1 below gives as its sub-scene.
	values.push_back(scene);
	d["variants"] = values;
	d["nodes"] = ints({ -1, -1, 1, 0, -1, 0, 0, 0, 0, 1, 4, 2, 0, 0 });
	// From here the scene's own table holds a reference to it, so dropping the local one would not
	// free it.
	scene->_set_bundled_scene(d);
	OutputCapture cap;
	EXPECT_EQ(scene->instance(), nullptr);
	// One error per level: the nested call finds the scene already being instanced and returns
	// null, then the outer call fails on that null node.
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' packed_scene_instancing.find(this) != -1 ' is true. returned: __null", "Condition ' !node ' is true. returned: __null" }));
	scene->clear(); // lets go of itself
}

} // namespace
