/*************************************************************************/
/*  test_grid_map.cpp                                                    */
/*************************************************************************/
// GridMap cells, settings and stored form over the recording server: octant
// keys, coordinate limits, refused settings and item ids, the "data"
// dictionary's exact integers, and a map through both resource formats.

#include "gridmap_test_util.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/3d/spatial_test_util.h"
#include "scene/resources/packed_scene.h"
#include "support/scratch_project.h"

namespace {

using varlo_test::OutputCapture;

// Sets, replaces and erases cells of GridMap objects and reads them back through the getters, the
// octant table and the "data" property. The helpers turn octant keys and stored integers into
// plain vectors that can be compared whole. Most maps are made with memnew, stay outside the tree
// and are deleted by the test; the one that checks server calls is added with add_node(). Refused
// calls are counted through an OutputCapture, and the map is then read again to show that they
// changed nothing.
class GridMapTest : public SpatialTreeTest {
protected:
	void SetUp() override {
		// The base comes first, since the grid map classes build on the scene types it registers.
		// The call after it does its work once per process, so repeating it for each test is
		// harmless.
		SpatialTreeTest::SetUp();
		gridmap_test_register();
	}

	// The octant keys of the map, ascending, as "x,y,z".
	static std::vector<std::string> octants(const GridMap *p_map) {
		std::vector<std::string> out;
		for (const Map<GridMap::OctantKey, GridMap::Octant *>::Element *E = p_map->get_octants().front(); E; E = E->next())
			out.push_back(std::to_string(E->key().x) + "," + std::to_string(E->key().y) + "," + std::to_string(E->key().z));
		return out;
	}

	// Goes through the property and not the cell table, so a test sees the integers as they are
	// stored: three for each cell, two for its key and one for its content.
	static std::vector<int> stored_cells(GridMap *p_map) {
		Dictionary d = p_map->get("data");
		DVector<int> cells = d["cells"];
		std::vector<int> out;
		for (int i = 0; i < cells.size(); i++)
			out.push_back(cells[i]);
		return out;
	}

	static DVector<int> int_array(const std::vector<int> &p_values) {
		DVector<int> out;
		for (int v : p_values)
			out.push_back(v);
		return out;
	}
};

// The key is the coordinate divided by the octant size, 4 in a new map, by integer division: -3 /
// 4 is 0 and -8 / 4 is -2. Octant 0 therefore spans seven cells along an axis, -3 to 3, where the
// others span four.
TEST_F(GridMapTest, OctantKeysTruncateTowardZero) {
	GridMap *map = memnew(GridMap);
	const struct {
		int x;
		const char *octant;
	} cases[] = { { -3, "0,0,0" }, { 3, "0,0,0" }, { -4, "-1,0,0" }, { 4, "1,0,0" }, { -8, "-2,0,0" } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.x);
		map->set_cell_item(c.x, 0, 0, 1);
		EXPECT_EQ(octants(map), std::vector<std::string>({ c.octant }));
		map->set_cell_item(c.x, 0, 0, GridMap::INVALID_CELL_ITEM);
		// An octant goes with its last cell; otherwise the next row would find two.
		EXPECT_TRUE(octants(map).empty());
	}
	memdelete(map);
}

TEST_F(GridMapTest, CoordinatesOutsideSixteenBitsAreRefused) {
	GridMap *map = memnew(GridMap);
	map->set_cell_item(32767, 0, 0, 1);
	EXPECT_EQ(map->get_cell_item(32767, 0, 0), 1);
	map->set_cell_item(-32768, 0, 0, 2);
	EXPECT_EQ(map->get_cell_item(-32768, 0, 0), 2);

	OutputCapture capture;
	// 32768 cut to 16 bits is -32768, the cell holding item 2. If the range were checked after the
	// cut, this call would overwrite that item with 3.
	map->set_cell_item(32768, 0, 0, 3);
	map->set_cell_item(0, -32769, 0, 3);
	EXPECT_EQ(map->get_cell_item(40000, 0, 0), GridMap::INVALID_CELL_ITEM);
	EXPECT_EQ(map->get_cell_item_orientation(0, 0, 40000), -1);
	// The ends of the int range, whose shift into 0..65535 must not wrap.
	map->set_cell_item(INT32_MAX, 0, 0, 3);
	EXPECT_EQ(map->get_cell_item(0, INT32_MAX, 0), GridMap::INVALID_CELL_ITEM);
	EXPECT_EQ(map->get_cell_item_orientation(0, 0, INT32_MIN), -1);
	// One report for each refused call, getters included: four just outside the range and three at
	// the ends of int.
	EXPECT_EQ(capture.errors().size(), 7u);
	EXPECT_EQ(map->get_cell_count(), 2); // (32768, 0, 0) did not wrap to -32768
	EXPECT_EQ(map->get_cell_item(-32768, 0, 0), 2);
	memdelete(map);
}

TEST_F(GridMapTest, ReplacingAndEmptyingCellsKeepsTheOctantsExact) {
	GridMap *map = add_node<GridMap>();
	// Orientation 37 is 32 + 5, and the 32 lies above the bits that are kept.
	map->set_cell_item(0, 0, 0, 1, 37);
	EXPECT_EQ(map->get_cell_item_orientation(0, 0, 0), 5); // low 5 bits
	EXPECT_EQ(map->get_cell_item_orientation(1, 0, 0), -1);
	map->set_cell_item(1, 0, 0, 1);
	map->set_cell_item(0, 0, 0, 2);
	// Both cells lie in this octant, so the pointer holds through the changes below until the last
	// cell is erased; it must not be used after that.
	const GridMap::Octant *g = map->get_octants().front()->get();
	ASSERT_EQ(g->items.size(), 2);
	EXPECT_EQ(g->items[1].cells.size(), 1);
	EXPECT_EQ(g->items[2].cells.size(), 1);
	EXPECT_EQ(map->get_cell_item(0, 0, 0), 2);

	// -5 empties the cell just as INVALID_CELL_ITEM does. Item 1 had no other cell here, so its
	// entry leaves the octant too.
	map->set_cell_item(1, 0, 0, -5);
	ASSERT_EQ(g->items.size(), 1);
	EXPECT_FALSE(g->items.has(1));
	// Copied before the erase, because the entry it is read from is gone afterwards.
	RID last = g->items[2].multimesh_instance;
	map->set_cell_item(0, 0, 0, GridMap::INVALID_CELL_ITEM);
	EXPECT_TRUE(map->get_octants().empty());
	EXPECT_EQ(sent_to("free", last).size(), 1u);
	EXPECT_EQ(map->get_cell_count(), 0);
}

TEST_F(GridMapTest, ItemIdsAboveSixteenBitsAndOctantSizesBelowOneAreRefused) {
	GridMap *map = memnew(GridMap);
	map->set_cell_item(0, 0, 0, 4);
	OutputCapture capture;
	// 65536 + 4 has the same low 16 bits as the 4 already in the cell, so an id that was merely
	// cut would leave the same item and show only by the missing report.
	map->set_cell_item(0, 0, 0, 65536 + 4);
	map->set_cell_item(1, 0, 0, 70000);
	// Coordinates are divided by the octant size, so 0 cannot be accepted.
	map->set_octant_size(0);
	map->set_octant_size(-2);
	bool valid = false;
	map->set("cell/octant_size", 0, &valid);
	EXPECT_EQ(capture.errors().size(), 5u);
	EXPECT_EQ(map->get_octant_size(), 4);
	EXPECT_EQ(map->get_cell_count(), 1);
	EXPECT_EQ(map->get_cell_item(1, 0, 0), GridMap::INVALID_CELL_ITEM);
	// The refused id left the cell as it was, and it can still be erased.
	map->set_cell_item(0, 0, 0, GridMap::INVALID_CELL_ITEM);
	EXPECT_EQ(map->get_cell_count(), 0);
	EXPECT_TRUE(map->get_octants().empty());
	map->set_cell_item(0, 0, 0, 65535);
	EXPECT_EQ(map->get_cell_item(0, 0, 0), 65535);
	memdelete(map);
}

TEST_F(GridMapTest, StoredCellsAreTheKeyHalvesAndTheCellWord) {
	GridMap *map = memnew(GridMap);
	// The first integer is x + y * 65536, here 1 + 131072 = 131073, and the second is z, 3. The
	// third is item + orientation * 65536, here 7 + 262144 = 262151.
	map->set_cell_item(1, 2, 3, 7, 4);
	// -1 and -2 are stored as 65535 and 65534. Item 0 is a real item, so a content word of 0 still
	// means a filled cell.
	map->set_cell_item(-1, 0, -2, 0);
	// Ascending key: z first, as unsigned 16-bit patterns (3 before -2).
	EXPECT_EQ(stored_cells(map), std::vector<int>({ 131073, 3, 262151, 65535, 65534, 0 }));

	GridMap *back = memnew(GridMap);
	Dictionary d;
	// A layer in bits 21-28 loads as layer 0; bits 48-63 of a key are not a cell's.
	d["cells"] = int_array({ 131073, 3, 262151 | (5 << 21), 65535, 65534 | (9 << 16), 0 });
	bool valid = false;
	back->set("data", d, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(back->get_cell_item(1, 2, 3), 7);
	EXPECT_EQ(back->get_cell_item_orientation(1, 2, 3), 4);
	EXPECT_EQ(back->get_cell_item(-1, 0, -2), 0);
	// Storing the loaded map again gives the same six integers, so neither of the extra values was
	// kept.
	EXPECT_EQ(stored_cells(back), stored_cells(map));
	memdelete(back);
	memdelete(map);
}

TEST_F(GridMapTest, StoredCellsOfTheWrongLengthChangeNothing) {
	GridMap *map = memnew(GridMap);
	map->set_cell_item(5, 5, 5, 2);
	const std::vector<int> before = stored_cells(map);
	// Lengths that are no multiple of three. They have to be refused before the old cells are
	// dropped, or the cell at (5, 5, 5) would be lost.
	for (int n : { 1, 2, 4, 5 }) {
		SCOPED_TRACE(n);
		Dictionary d;
		d["cells"] = int_array(std::vector<int>(n, 0));
		OutputCapture capture;
		// Starts as the opposite of the expected result, so set() has to write it.
		bool valid = true;
		map->set("data", d, &valid);
		EXPECT_FALSE(valid);
		EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' amount%3 ' is true. returned: false" }));
		EXPECT_EQ(stored_cells(map), before);
	}
	// Without "cells" the map keeps its cells.
	bool valid = false;
	map->set("data", Dictionary(), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(stored_cells(map), before);
	memdelete(map);
}

TEST_F(GridMapTest, MapRoundTripsThroughBothFormats) {
	varlo_test::ScratchProject project;
	ASSERT_TRUE(project.make("varlo_grid_map", false));
	for (const char *path : { "res://level.scn", "res://level.xml" }) {
		SCOPED_TRACE(path);
		Ref<MeshLibrary> lib = memnew(MeshLibrary);
		lib->create_item(3);
		lib->set_item_mesh(3, gridmap_test_triangle());
		GridMap *map = memnew(GridMap);
		map->set_name("Grid");
		map->set_theme(lib);
		map->set_cell_size(1.5);
		// Differs from the 4 of a new map, so a size lost on the way would show.
		map->set_octant_size(8);
		map->set_center_y(false);
		map->set_cell_item(-20, 1, 300, 3, 10);
		map->set_cell_item(0, 0, 0, 3);
		// The library holds item 3 only; a cell whose item it lacks must still survive saving and
		// loading.
		map->set_cell_item(2, -7, 1, 65535, 23);

		Ref<PackedScene> scene = memnew(PackedScene);
		ASSERT_EQ(scene->pack(map), OK);
		{
			// Keeps what the saver prints apart from the capture below, which has to stay free of
			// errors.
			OutputCapture quiet;
			ASSERT_EQ(ResourceSaver::save(path, scene), OK);
		}
		OutputCapture capture;
		Ref<PackedScene> loaded = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(loaded.is_valid()) << capture.text();
		GridMap *back = Object::cast_to<GridMap>(loaded->instance());
		ASSERT_TRUE(back);
		EXPECT_EQ(capture.errors(), std::vector<std::string>());
		EXPECT_EQ(stored_cells(back), stored_cells(map));
		EXPECT_EQ(back->get_cell_item_orientation(2, -7, 1), 23);
		EXPECT_EQ(back->get_cell_size(), 1.5f);
		EXPECT_EQ(back->get_octant_size(), 8);
		EXPECT_FALSE(back->get_center_y());
		ASSERT_TRUE(back->get_theme().is_valid());
		EXPECT_TRUE(back->get_theme()->get_item_mesh(3).is_valid());
		// The keys depend on the cells and on the size 8 together: the cell (-20, 1, 300) lies in
		// octant -2,0,37.
		EXPECT_EQ(octants(back), octants(map));
		memdelete(back);
		memdelete(map);
	}
	project.release();
}

} // namespace
