/*************************************************************************/
/*  test_packed_scene.cpp                                                */
/*************************************************************************/
// The "_bundled" dictionary: writing it, reading it, refusing malformed ones.
#include "packed_scene_test_nodes.h"

#include "core/array.h"
#include "core/dvector.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace packed_scene_test;
using varlo_test::OutputCapture;

namespace {

class PackedSceneFormat : public ::testing::Test {
protected:
	static void SetUpTestSuite() { register_test_types(); }
	void SetUp() override { instanced_log().clear(); }
};

TEST_F(PackedSceneFormat, NewSceneIsEmptyAndRegistered) {
	Ref<PackedScene> scene = memnew(PackedScene);
	EXPECT_FALSE(scene->can_instance());
	EXPECT_EQ(bundle_text(scene->_get_bundled_scene()),
			"names:StringArray= variants:Array= node_count:int=0 nodes:IntArray= conn_count:int=0 conns:IntArray= version:int=1 ");
	EXPECT_EQ(str(scene->get_base_extension()), "scn");

	List<String> exts;
	ObjectTypeDB::get_extensions_for_type("PackedScene", &exts);
	EXPECT_NE(exts.find("scn"), nullptr);

	List<PropertyInfo> props;
	// The last argument leaves out inherited properties, so the list holds just what PackedScene
	// itself declares.
	ObjectTypeDB::get_property_list("PackedScene", &props, true);
	ASSERT_EQ(props.size(), 1);
	EXPECT_EQ(str(props.front()->get().name), "_bundled");
	EXPECT_EQ(props.front()->get().type, Variant::DICTIONARY);
	EXPECT_EQ(props.front()->get().usage, 7u);
	// The property goes through the bundle methods.
	scene->set("_bundled", example_bundle());
	EXPECT_EQ(bundle_text(scene->get("_bundled")), bundle_text(example_bundle()));
}

TEST_F(PackedSceneFormat, ExampleReadsAndWritesBackExactly) {
	Ref<PackedScene> scene = memnew(PackedScene);
	scene->_set_bundled_scene(example_bundle());
	EXPECT_TRUE(scene->can_instance());
	// A node record is parent, owner, type, name, instance, property count, name/value pairs,
	// group count, groups. The first ten integers are Root: no parent or owner, type 1
	// (PackTestNode), name 0, no instance, one property 2,0 (speed is 5) and one group 3 (grp).
	// The other seven are Child, under node 0. A connection is source, target, signal, method,
	// flags, bind count, binds: 1,0,6,5,2,1,1 joins Child's hit to Root's on_hit with the value
	// "bound".
	EXPECT_EQ(bundle_text(scene->_get_bundled_scene()),
			"names:StringArray=Root,PackTestNode,speed,grp,Child,on_hit,hit variants:Array=float:5,String:bound "
			"node_count:int=2 nodes:IntArray=-1,-1,1,0,-1,1,2,0,1,3,0,0,1,4,-1,0,0 conn_count:int=1 conns:IntArray=1,0,6,5,2,1,1 version:int=1 ");

	// A second scene read from the written form writes the same again, and
	// the two dictionaries written share nothing.
	Dictionary first = scene->_get_bundled_scene();
	Dictionary second = scene->_get_bundled_scene();
	Ref<PackedScene> copy = memnew(PackedScene);
	copy->_set_bundled_scene(first);
	EXPECT_EQ(bundle_text(copy->_get_bundled_scene()), bundle_text(second));
	// The copy has already read the first form, so this change must reach neither the scene that
	// wrote it nor the copy that read it.
	Array values = first["variants"];
	values[0] = 9;
	first["node_count"] = 0;
	EXPECT_EQ(bundle_text(scene->_get_bundled_scene()), bundle_text(second));
	EXPECT_EQ(bundle_text(copy->_get_bundled_scene()), bundle_text(second));
}

TEST_F(PackedSceneFormat, VersionIsNotRead) {
	for (int version : { -1, 1, 7 }) {
		SCOPED_TRACE(version);
		Dictionary d = example_bundle();
		// A negative entry stands for a dictionary with no version key. The written form says
		// version 1 in each case, whatever was read.
		if (version < 0)
			d.erase("version");
		else
			d["version"] = version;
		Ref<PackedScene> scene = memnew(PackedScene);
		scene->_set_bundled_scene(d);
		EXPECT_EQ(bundle_text(scene->_get_bundled_scene()), bundle_text(example_bundle()));
	}
}

TEST_F(PackedSceneFormat, ZeroCountsIgnoreTheirArrays) {
	Dictionary d = example_bundle();
	d["node_count"] = 0;
	d["conn_count"] = 0;
	// The nodes and conns arrays still hold the example's records, whose indices point into tables
	// now empty; with both counts at 0 they are not read.
	d["names"] = DVector<String>();
	d["variants"] = Array();
	Ref<PackedScene> scene = memnew(PackedScene);
	// Loading the example first gives the second bundle something to clear; on a fresh scene,
	// leftover names could not show.
	scene->_set_bundled_scene(example_bundle());
	scene->_set_bundled_scene(d);
	EXPECT_FALSE(scene->can_instance());
	// An empty name table empties the names too: no stale name outlives the
	// records that used it.
	Ref<PackedScene> fresh = memnew(PackedScene);
	EXPECT_EQ(bundle_text(scene->_get_bundled_scene()), bundle_text(fresh->_get_bundled_scene()));
}

// A malformed dictionary set on a scene that already holds the example is
// refused with one report and leaves the tables as they were.
TEST_F(PackedSceneFormat, MalformedBundlesAreRefusedWhole) {
	struct Case {
		const char *what;
		const char *key; // replaced, or erased when value is NIL
		Variant value;
		const char *error;
	};
	// Each row changes one key of the example. Its nodes fill 17 integers as records of 10 and 7:
	// a count of 3 finds no third record, 14 integers end inside the second, 1000 pairs run past
	// the end, and a final group count of 1 has no index after it. 0x7fffffff is the largest
	// 32-bit int, so multiplying it by a record size would overflow. The one connection uses 7
	// integers, so a second record or a second bind is not there.
	const Case cases[] = {
		{ "no names", "names", Variant(), "Condition ' !d.has(\"names\") ' is true." },
		{ "no variants", "variants", Variant(), "Condition ' !d.has(\"variants\") ' is true." },
		{ "no node_count", "node_count", Variant(), "Condition ' !d.has(\"node_count\") ' is true." },
		{ "no nodes", "nodes", Variant(), "Condition ' !d.has(\"nodes\") ' is true." },
		{ "no conn_count", "conn_count", Variant(), "Condition ' !d.has(\"conn_count\") ' is true." },
		{ "no conns", "conns", Variant(), "Condition ' !d.has(\"conns\") ' is true." },
		{ "negative node count", "node_count", -1, "Condition ' !nodes_ok ' is true." },
		{ "node count past the array", "node_count", 3, "Condition ' !nodes_ok ' is true." },
		{ "huge node count", "node_count", 0x7fffffff, "Condition ' !nodes_ok ' is true." },
		{ "record cut short", "nodes", ints({ -1, -1, 1, 0, -1, 1, 2, 0, 1, 3, 0, 0, 1, 4 }), "Condition ' !nodes_ok ' is true." },
		{ "property count past the end", "nodes", ints({ -1, -1, 1, 0, -1, 1000, 2, 0, 1, 3, 0, 0, 1, 4, -1, 0, 0 }), "Condition ' !nodes_ok ' is true." },
		{ "negative property count", "nodes", ints({ -1, -1, 1, 0, -1, -1, 2, 0, 1, 3, 0, 0, 1, 4, -1, 0, 0 }), "Condition ' !nodes_ok ' is true." },
		{ "group count past the end", "nodes", ints({ -1, -1, 1, 0, -1, 1, 2, 0, 1, 3, 0, 0, 1, 4, -1, 0, 1 }), "Condition ' !nodes_ok ' is true." },
		{ "negative connection count", "conn_count", -5, "Condition ' !conns_ok ' is true." },
		{ "connection count past the array", "conn_count", 2, "Condition ' !conns_ok ' is true." },
		{ "bind count past the end", "conns", ints({ 1, 0, 6, 5, 2, 2, 1 }), "Condition ' !conns_ok ' is true." },
		{ "negative bind count", "conns", ints({ 1, 0, 6, 5, 2, -1, 1 }), "Condition ' !conns_ok ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Dictionary d = example_bundle();
		if (c.value.get_type() == Variant::NIL)
			d.erase(c.key);
		else
			d[c.key] = c.value;
		Ref<PackedScene> scene = memnew(PackedScene);
		scene->_set_bundled_scene(example_bundle());
		OutputCapture cap;
		scene->_set_bundled_scene(d);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.error });
		// In the connection cases the nodes are valid, so this also shows that no table is
		// replaced before the connections have been checked.
		EXPECT_EQ(bundle_text(scene->_get_bundled_scene()), bundle_text(example_bundle()));
	}
}

// A dictionary missing only "conns" leaves a fresh scene empty.
TEST_F(PackedSceneFormat, MissingConnsLeavesFreshSceneEmpty) {
	Dictionary d = example_bundle();
	d.erase("conns");
	Ref<PackedScene> scene = memnew(PackedScene);
	OutputCapture cap;
	scene->_set_bundled_scene(d);
	EXPECT_FALSE(scene->can_instance());
	// With no node records there is nothing to build: instance() gives null and adds the second
	// report. The __null in it is how GCC and Clang spell NULL when the macro is turned into text.
	EXPECT_EQ(scene->instance(), nullptr);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !d.has(\"conns\") ' is true.", "Condition ' nc==0 ' is true. returned: __null" }));
}

} // namespace
