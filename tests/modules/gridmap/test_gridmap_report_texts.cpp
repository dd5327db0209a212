/*************************************************************************/
/*  test_gridmap_report_texts.cpp                                        */
/*************************************************************************/
// The fixed texts of the grid map's and the mesh library's failure
// reports, each compared as the whole line the report prints: the check is
// quoted as it is written, so a change of spacing inside a check's
// parentheses fails here.

#include "gridmap_test_util.h"

#include "scene/3d/spatial_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

class GridMapReportTextTest : public SpatialTreeTest {
protected:
	void SetUp() override {
		SpatialTreeTest::SetUp();
		gridmap_test_register();
	}
};

TEST_F(GridMapReportTextTest, RefusalsPrintTheirFixedLines) {
	Ref<MeshLibrary> lib = memnew(MeshLibrary);
	GridMap *map = memnew(GridMap);
	Dictionary four_cells;
	DVector<int> cells;
	cells.resize(4);
	four_cells["cells"] = cells;
	varlo_test::expect_report_lines({
			{ "negative item id", [&] { lib->create_item(-1); }, { "ERROR: create_item: Condition ' p_item<0 ' is true." } },
			{ "shape of a missing item", [&] { EXPECT_TRUE(lib->get_item_shape(9).is_null()); }, { "ERROR: get_item_shape: Condition ' !item_map.has(p_item) ' is true. returned: Ref<Shape>()" } },
			{ "stored cells not in threes", [&] { map->set("data", four_cells); }, { "ERROR: _set_data: Condition ' amount%3 ' is true. returned: false" } },
			{ "area id 0", [&] { EXPECT_EQ(map->create_area(0, AABB(Vector3(), Vector3(1, 1, 1))), ERR_INVALID_PARAMETER); }, { "ERROR: create_area: Condition ' p_id==0 ' is true. returned: ERR_INVALID_PARAMETER" } },
	});
	memdelete(map);
}

} // namespace
