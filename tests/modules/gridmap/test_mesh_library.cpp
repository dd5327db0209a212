/*************************************************************************/
/*  test_mesh_library.cpp                                                */
/*************************************************************************/
// MeshLibrary: ids and names, the "item/<id>/<field>" properties, who hears
// of which change, and a library through both resource formats.

#include "gridmap_test_util.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/fake_server_tree_test_util.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using varlo_test::OutputCapture;

// The settings, a server for the meshes and the scene types.
class MeshLibraryTest : public FakeServerTreeTest {
protected:
	MeshLibraryTest() :
			FakeServerTreeTest(4096) {}
	// The base set-up has to come first: it builds the server tree this fixture stands on, and
	// only then are the grid map types registered.
	void SetUp() override {
		FakeServerTreeTest::SetUp();
		gridmap_test_register();
	}
};

TEST_F(MeshLibraryTest, LastUnusedIdAndNameLookUp) {
	Ref<MeshLibrary> lib = memnew(MeshLibrary);
	EXPECT_EQ(lib->get_last_unused_item_id(), 0);
	// Created out of order, so the sorted list expected below shows that ids come back in
	// ascending order and not in the order of creation.
	for (int id : { 7, 0, 1 })
		lib->create_item(id);
	// The answer is the largest id plus one, not the first gap: ids 0, 1 and 7 give 8 although 2
	// is free. Once 7 is removed the largest is 1, and the answer drops to 2.
	EXPECT_EQ(lib->get_last_unused_item_id(), 8);
	EXPECT_EQ(gridmap_test_ids(lib->get_item_list()), std::vector<int>({ 0, 1, 7 }));
	lib->remove_item(7);
	EXPECT_EQ(lib->get_last_unused_item_id(), 2);

	// Past the largest id an int holds there is none: -1, reported, where
	// the sum overflowed.
	lib->create_item(2147483646);
	// The last sum that still fits: 2147483646 + 1 is the largest value of a 32-bit int.
	EXPECT_EQ(lib->get_last_unused_item_id(), 2147483647);
	lib->create_item(2147483647);
	{
		// This capture ends with its block, before the second one further down begins, so the two
		// lists of errors stay apart.
		varlo_test::OutputCapture capture;
		EXPECT_EQ(lib->get_last_unused_item_id(), -1);
		EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' last == largest_id ' is true. returned: -1" }));
	}
	// Both large ids go, which leaves the unnamed items 0 and 1 for the name look-ups.
	lib->remove_item(2147483646);
	lib->remove_item(2147483647);

	EXPECT_EQ(lib->find_item_name(""), 0); // a name never set is empty
	// Item 1 is named before item 0, yet the look-up must return 0: among equal names the lowest
	// id wins, whichever was named first. The comparison heeds case, and no match gives -1.
	lib->set_item_name(1, "wall");
	lib->set_item_name(0, "wall");
	EXPECT_EQ(lib->find_item_name("wall"), 0);
	EXPECT_EQ(lib->find_item_name("Wall"), -1);

	// Four refused calls in a row: a negative id, an id in use, and a write and a read on the
	// missing item 5. The reports are compared as a whole list, so an extra, absent or reordered
	// one fails too.
	OutputCapture capture;
	lib->create_item(-1);
	lib->create_item(1);
	lib->set_item_name(5, "x");
	EXPECT_EQ(lib->get_item_mesh(5), Ref<Mesh>());
	EXPECT_EQ(capture.errors(), std::vector<std::string>({
										"Condition ' p_item<0 ' is true.",
										"Condition ' item_map.has(p_item) ' is true.",
										"Condition ' !item_map.has(p_item) ' is true.",
										"Condition ' !item_map.has(p_item) ' is true. returned: Ref<Mesh>()",
								}));
	EXPECT_EQ(lib->get_item_name(1), "wall"); // the refused create kept it
}

TEST_F(MeshLibraryTest, ItemPropertiesCreateItemsAndReportMissingOnes) {
	Ref<MeshLibrary> lib = memnew(MeshLibrary);
	Ref<Mesh> mesh = gridmap_test_triangle();
	bool valid = false;
	// No create_item comes before this: writing a field of an unknown id through its property path
	// makes the item.
	lib->set("item/3/mesh", mesh, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(lib->get_item_mesh(3), mesh);
	lib->set("item/4/colour", 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(lib->has_item(4)); // created before the field was looked at

	List<PropertyInfo> props;
	lib->get_property_list(&props);
	std::vector<std::string> names;
	// Properties outside "item/" are left out. Each remaining one is joined with its hint string,
	// so a name, which has no hint, ends in a bare colon. The order is by id, then name, mesh,
	// shape and preview.
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		if (String(E->get().name).begins_with("item/"))
			names.push_back(varlo_test::str(E->get().name) + ":" + varlo_test::str(E->get().hint_string));
	EXPECT_EQ(names, std::vector<std::string>({ "item/3/name:", "item/3/mesh:Mesh", "item/3/shape:Shape", "item/3/preview:Texture", "item/4/name:", "item/4/mesh:Mesh", "item/4/shape:Shape", "item/4/preview:Texture" }));

	OutputCapture capture;
	// Reading, unlike writing, makes no item: id 9 is reported as missing. The misspelt "items/"
	// path below is refused silently, which is why one error is expected for the two reads.
	EXPECT_EQ(lib->get("item/9/name", &valid), Variant());
	EXPECT_FALSE(valid);
	EXPECT_EQ(lib->get("items/3/name", &valid), Variant());
	EXPECT_FALSE(valid);
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' !item_map.has(idx) ' is true. returned: false" }));
}

TEST_F(MeshLibraryTest, MeshShapeAndRemovalReachOwnersNamesOnlyListeners) {
	Ref<MeshLibrary> lib = memnew(MeshLibrary);
	LibraryOwnerProbe *owner = memnew(LibraryOwnerProbe);
	lib->register_owner(owner);
	ASSERT_EQ(lib->connect("changed", owner, "on_changed"), OK);
	// The rows run in order on one library and build on each other: item 5 must exist before its
	// fields are set, and its removal leaves the library empty for the last row.
	const struct {
		const char *what;
		std::function<void()> op;
		int owner_calls;
		int changed_signals;
	} cases[] = {
		{ "create", [&]() { lib->create_item(5); }, 0, 0 },
		{ "name", [&]() { lib->set_item_name(5, "a"); }, 0, 1 },
		{ "preview", [&]() { lib->set_item_preview(5, Ref<Texture>()); }, 0, 1 },
		{ "mesh", [&]() { lib->set_item_mesh(5, gridmap_test_triangle()); }, 1, 1 },
		{ "shape", [&]() { lib->set_item_shape(5, Ref<Shape>()); }, 1, 1 },
		{ "remove", [&]() { lib->remove_item(5); }, 1, 1 },
		{ "clear empty", [&]() { lib->clear(); }, 1, 1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Cleared for each row, so the numbers are per operation and not running totals: the
		// "mesh" row expects 1 signal, where a total would stand at 3 after "name" and "preview".
		owner->changes = owner->signals = 0;
		c.op();
		EXPECT_EQ(owner->changes, c.owner_calls);
		EXPECT_EQ(owner->signals, c.changed_signals);
	}
	// The library outlives the probe here, so both ties are cut before the probe is freed;
	// otherwise the library would keep a listener that no longer exists.
	lib->disconnect("changed", owner, "on_changed");
	lib->unregister_owner(owner);
	memdelete(owner);
}

TEST_F(MeshLibraryTest, RoundTripsThroughBothFormatsWithGaps) {
	varlo_test::ScratchProject project;
	ASSERT_TRUE(project.make("varlo_mesh_library", false));
	// Both passes do the same work and differ only in the file's extension.
	for (const char *path : { "res://tiles.gt", "res://tiles.xgt" }) {
		SCOPED_TRACE(path);
		Ref<MeshLibrary> lib = memnew(MeshLibrary);
		lib->create_item(0);
		lib->set_item_name(0, "floor");
		lib->set_item_mesh(0, gridmap_test_triangle());
		lib->create_item(9);
		lib->set_item_name(9, "pillar");
		{
			// Whatever saving prints is kept out of the test's output; only the returned code is
			// checked.
			OutputCapture quiet;
			ASSERT_EQ(ResourceSaver::save(path, lib), OK);
		}
		OutputCapture capture;
		Ref<MeshLibrary> back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid()) << capture.text();
		EXPECT_EQ(capture.errors(), std::vector<std::string>());
		EXPECT_EQ(gridmap_test_ids(back->get_item_list()), std::vector<int>({ 0, 9 }));
		EXPECT_EQ(back->get_item_name(0), "floor");
		EXPECT_EQ(back->get_item_name(9), "pillar");
		ASSERT_TRUE(back->get_item_mesh(0).is_valid());
		// The triangle is flat, so its box has no depth: 1 by 1 by 0 from the origin.
		EXPECT_EQ(back->get_item_mesh(0)->get_aabb(), AABB(Vector3(), Vector3(1, 1, 0)));
		// Item 9 was saved without a mesh and must come back the same way, with no error reported.
		EXPECT_FALSE(back->get_item_mesh(9).is_valid());
	}
	project.release();
}

} // namespace
