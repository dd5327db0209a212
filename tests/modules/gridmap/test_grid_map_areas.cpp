/*************************************************************************/
/*  test_grid_map_areas.cpp                                              */
/*************************************************************************/
// GridMap areas: which boxes and ids are refused, cells moving into the
// octants of a new area and back, the id queries, and the "areas/"
// properties in the order a saved scene replays them.

#include "gridmap_test_util.h"

#include "scene/3d/spatial_test_util.h"

namespace {

using varlo_test::OutputCapture;

// Maps made with add_node stand in the tree; maps made with plain memnew stay outside it, and the
// test that made them deletes them.
class GridMapAreaTest : public SpatialTreeTest {
protected:
	void SetUp() override {
		SpatialTreeTest::SetUp();
		gridmap_test_register();
	}

	// Gives one entry per octant, in the key order of the octant map, without merging equal ids. A
	// result of { 0, 5 } therefore means exactly two octants, one outside any area and one in area
	// 5.
	static std::vector<int> octant_areas(const GridMap *p_map) {
		std::vector<int> out;
		for (const Map<GridMap::OctantKey, GridMap::Octant *>::Element *E = p_map->get_octants().front(); E; E = E->next())
			out.push_back(E->key().area);
		return out;
	}
};

TEST_F(GridMapAreaTest, CreateAreaRefusals) {
	GridMap *map = memnew(GridMap);
	ASSERT_EQ(map->create_area(1, AABB(Vector3(0, 0, 0), Vector3(4, 2, 4))), OK);
	// The cases run in order on one map, so every accepted box limits the ones after it. Area 1
	// fills x 0..4: a box over x 3..5 overlaps it and is refused, while one starting at x 4 only
	// touches it. Id 2 stays free through its refusals until the touching box takes it. 65538 cut
	// to 16 bits would also be 2, so the range has to be checked on the full id.
	const struct {
		int id;
		AABB box;
		Error want;
		const char *report; // nullptr: refused silently
	} cases[] = {
		{ 1, AABB(Vector3(10, 0, 0), Vector3(1, 1, 1)), ERR_ALREADY_EXISTS, "Condition ' area_map.has(p_id) ' is true. returned: ERR_ALREADY_EXISTS" },
		{ 0, AABB(Vector3(10, 0, 0), Vector3(1, 1, 1)), ERR_INVALID_PARAMETER, "Condition ' p_id==0 ' is true. returned: ERR_INVALID_PARAMETER" },
		{ 65538, AABB(Vector3(10, 0, 0), Vector3(1, 1, 1)), ERR_INVALID_PARAMETER, "Condition ' p_id < -32768 || p_id > 32767 ' is true. returned: ERR_INVALID_PARAMETER" },
		{ -40000, AABB(Vector3(10, 0, 0), Vector3(1, 1, 1)), ERR_INVALID_PARAMETER, "Condition ' p_id < -32768 || p_id > 32767 ' is true. returned: ERR_INVALID_PARAMETER" },
		{ 2, AABB(Vector3(10, 0, 0), Vector3(1, 0, 1)), ERR_INVALID_PARAMETER, "Condition ' p_bounds.has_no_area() ' is true. returned: ERR_INVALID_PARAMETER" },
		{ 2, AABB(Vector3(NAN, 0, 0), Vector3(1, 1, 1)), ERR_INVALID_PARAMETER, "Condition ' !_grid_map_int_box(p_bounds) ' is true. returned: ERR_INVALID_PARAMETER" },
		{ 2, AABB(Vector3(10, 0, 0), Vector3(1, INFINITY, 1)), ERR_INVALID_PARAMETER, "Condition ' !_grid_map_int_box(p_bounds) ' is true. returned: ERR_INVALID_PARAMETER" },
		{ 2, AABB(Vector3(10, 0, -1e30f), Vector3(1, 1, 1)), ERR_INVALID_PARAMETER, "Condition ' !_grid_map_int_box(p_bounds) ' is true. returned: ERR_INVALID_PARAMETER" },
		{ 2, AABB(Vector3(3, 0, 0), Vector3(2, 1, 1)), ERR_INVALID_PARAMETER, nullptr },
		{ 2, AABB(Vector3(4, 0, 0), Vector3(2, 1, 1)), OK, nullptr }, // touching on X
		{ -2, AABB(Vector3(-0.5f, 5, 0), Vector3(0.5f, 1, 1)), OK, nullptr },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.id);
		OutputCapture capture;
		EXPECT_EQ(map->create_area(c.id, c.box), c.want);
		// A silent refusal and a success both expect an empty list here; the return value checked
		// above tells them apart. The capture is made anew for each case, so no report carries
		// over.
		EXPECT_EQ(capture.errors(), c.report ? std::vector<std::string>({ c.report }) : std::vector<std::string>());
	}
	List<int> ids;
	map->get_area_list(&ids);
	// Areas 1, 2 and -2 are there, which shows that no refused call left an area behind.
	EXPECT_EQ(ids.size(), 3);
	EXPECT_EQ(map->area_get_name(1), "Area 1");
	EXPECT_EQ(map->area_get_bounds(1), AABB(Vector3(0, 0, 0), Vector3(4, 2, 4)));
	// -0.5 truncates to 0 and the size of 0.5 to nothing: a box of no cells.
	EXPECT_EQ(map->area_get_bounds(-2), AABB(Vector3(0, 5, 0), Vector3(0, 1, 1)));
	// The largest id is 2, and the negative id has no say in the result.
	EXPECT_EQ(map->get_unused_area_id(), 3);
	memdelete(map);
}

// The negative rows show that the largest id itself counts: { -2 } gives -1, where a maximum
// started from 0 would give 1. Only a map without areas falls back to 1.
TEST_F(GridMapAreaTest, UnusedIdIsOnePastTheLargest) {
	const struct {
		std::vector<int> ids;
		int want;
	} cases[] = { { {}, 1 }, { { 3, 7 }, 8 }, { { -2 }, -1 }, { { -1 }, 0 } };
	for (const auto &c : cases) {
		GridMap *map = memnew(GridMap);
		int x = 0;
		for (int id : c.ids) {
			// Each box is 1 wide and starts 2 after the one before, so no two overlap and the ids
			// alone decide the outcome.
			ASSERT_EQ(map->create_area(id, AABB(Vector3(x, 0, 0), Vector3(1, 1, 1))), OK);
			x += 2;
		}
		EXPECT_EQ(map->get_unused_area_id(), c.want);
		memdelete(map);
	}
}

TEST_F(GridMapAreaTest, CellsMoveIntoTheAreasOctantsAndBack) {
	GridMap *map = add_node<GridMap>();
	map->set_cell_item(0, 0, 0, 1);
	map->set_cell_item(1, 0, 0, 1);
	map->set_cell_item(2, 0, 0, 1);
	EXPECT_EQ(octant_areas(map), std::vector<int>({ 0 }));
	// The box covers x 1..2, which is cell 1 alone. That cell moves to an octant keyed with area
	// 5, while cells 0 and 2 stay in the octant of area 0. The count of 3 below shows that the
	// move neither loses nor doubles a cell.
	ASSERT_EQ(map->create_area(5, AABB(Vector3(1, 0, 0), Vector3(1, 1, 1))), OK);
	EXPECT_EQ(octant_areas(map), std::vector<int>({ 0, 5 }));
	EXPECT_EQ(map->get_cell_count(), 3);
	map->set_cell_item(1, 0, 0, -1); // the area's only cell: its octant goes
	EXPECT_EQ(octant_areas(map), std::vector<int>({ 0 }));
	// Filling the cell again brings the area's octant back, so that erase_area has a cell to move
	// out. The item 2 read afterwards shows that the cell kept its content on the way.
	map->set_cell_item(1, 0, 0, 2);
	map->erase_area(5);
	EXPECT_EQ(octant_areas(map), std::vector<int>({ 0 }));
	EXPECT_EQ(map->get_cell_item(1, 0, 0), 2);

	map->clear();
	// The capture starts only now, so the list below holds just the report of the query for an
	// unknown id, which answers with an empty name.
	OutputCapture capture;
	EXPECT_EQ(map->area_get_name(5), "");
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' !area_map.has(p_area) ' is true. returned: \"\"" }));
}

TEST_F(GridMapAreaTest, ExteriorFlagRebuildsOnlyWhenItChanges) {
	GridMap *map = add_node<GridMap>();
	map->set_cell_item(0, 0, 0, 1);
	ASSERT_EQ(map->create_area(1, AABB(Vector3(0, 0, 0), Vector3(1, 1, 1))), OK);
	// The map has one octant with one item, so a rebuild creates exactly one instance. The counts
	// are compared without a flush, because the flag takes effect within the call. Setting false
	// first changes nothing, as a new area is not an exterior portal.
	int made = vs->count("instance_create");
	map->area_set_exterior_portal(1, false);
	EXPECT_EQ(vs->count("instance_create"), made);
	map->area_set_exterior_portal(1, true);
	EXPECT_EQ(vs->count("instance_create"), made + 1);
	EXPECT_TRUE(map->area_is_exterior_portal(1));
}

TEST_F(GridMapAreaTest, AreaPropertiesReplayInListOrder) {
	GridMap *map = memnew(GridMap);
	ASSERT_EQ(map->create_area(2, AABB(Vector3(-3, 0, 1), Vector3(2, 2, 2))), OK);
	map->area_set_name(2, "hall");
	map->area_set_portal_disable_distance(2, 12.5);
	map->area_set_portal_disable_color(2, Color(1, 0.5, 0.25, 1));
	map->area_set_exterior_portal(2, true);

	// This map starts with no areas, so the replay relies on the bounds coming first: setting them
	// creates area 2, and the other properties are refused for an id that does not exist yet.
	GridMap *back = memnew(GridMap);
	List<PropertyInfo> props;
	map->get_property_list(&props);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		String n = E->get().name;
		if (!n.begins_with("areas/"))
			continue;
		names.push_back(varlo_test::str(n));
		bool valid = false;
		back->set(n, map->get(n), &valid);
		EXPECT_TRUE(valid) << varlo_test::str(n);
	}
	// The exact order is part of the test, since a name listed before the bounds would fail to
	// load.
	EXPECT_EQ(names, std::vector<std::string>({ "areas/2/bounds", "areas/2/name", "areas/2/disable_distance", "areas/2/disable_color", "areas/2/exterior_portal" }));
	EXPECT_EQ(back->area_get_bounds(2), AABB(Vector3(-3, 0, 1), Vector3(2, 2, 2)));
	EXPECT_EQ(back->area_get_name(2), "hall");
	EXPECT_EQ(back->area_get_portal_disable_distance(2), 12.5f);
	EXPECT_EQ(back->area_get_portal_disable_color(2), Color(1, 0.5, 0.25, 1));
	EXPECT_TRUE(back->area_is_exterior_portal(2));

	OutputCapture capture;
	bool valid = true;
	// Bounds can create an area but not change one, so setting them again for id 2 is refused. The
	// flag starts as true to show that the refusal writes to it.
	back->set("areas/2/bounds", AABB(Vector3(), Vector3(1, 1, 1)), &valid);
	EXPECT_FALSE(valid);
	back->set("areas/4/name", "x", &valid);
	EXPECT_FALSE(valid);
	// One report for each refused set, in call order, shows that both were turned down and for
	// different reasons.
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' area_map.has(which) ' is true. returned: false", "Condition ' !area_map.has(which) ' is true. returned: false" }));
	memdelete(back);
	memdelete(map);
}

} // namespace
