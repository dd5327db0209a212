/*************************************************************************/
/*  test_tile_map_file.cpp                                               */
/*************************************************************************/
// A tile map scene with its tile set through the binary and XML resource
// formats: the cells (negative ids and every flag included), the settings
// and the tiles' fields come back as saved.

#include "scene/2d/tile_map.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/2d/sprite_test_util.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/scene_test_types.h"
#include "servers/fake_visual_server.h"
#include "servers/physics_2d/fake_physics_2d_server.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using varlo_test::OutputCapture;

// Each test gets its own scratch project and a pair of fake servers. They are made before any node
// exists, and a test must delete its nodes in its body, because TearDown deletes the servers.
class TileMapFile : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	FakeVisualServer *vs = nullptr;
	FakePhysics2DServer *ps = nullptr;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_tile_map", false));
		scene_test_register_tree_types();
		vs = memnew(FakeVisualServer);
		ps = memnew(FakePhysics2DServer);
	}
	void TearDown() override {
		memdelete(ps);
		memdelete(vs);
		project.release();
	}
};

TEST_F(TileMapFile, CellsSettingsAndTilesRoundTrip) {
	// The file extension picks the format, so one body covers both.
	for (const char *path : { "res://map.scn", "res://map.xml" }) {
		SCOPED_TRACE(path);
		Ref<TileSet> ts = memnew(TileSet);
		ts->create_tile(-3);
		ts->tile_set_name(-3, "water");
		ts->tile_set_region(-3, Rect2(1, 2, 30, 40));
		ts->tile_set_texture_offset(-3, Vector2(0.5, -2));
		ts->tile_set_shape(-3, Ref<RectangleShape2D>(memnew(RectangleShape2D)));
		// Tile 4 keeps its defaults; only its presence is checked after loading.
		ts->create_tile(4);

		TileMap *tm = memnew(TileMap);
		tm->set_name("Map");
		tm->set_tileset(ts);
		tm->set_cell_size(Vector2(32, 16));
		tm->set_mode(TileMap::MODE_ISOMETRIC);
		tm->set_quadrant_size(8);
		tm->set_collision_layer(6);
		// The coordinates are the two ends of the signed 16-bit range. A negative id with all
		// three flags set shows whether sign bits and flag bits stay apart when a cell is packed.
		tm->set_cell(-32768, 32767, -3, true, true, true);
		tm->set_cell(0, 0, 4);
		// 8388607 is 2^23 - 1, the largest signed 24-bit value. The set has no such tile, so the
		// cell must keep its id without one. Only the y flip is set.
		tm->set_cell(12, -7, 8388607, false, true);

		Ref<PackedScene> scene = memnew(PackedScene);
		ASSERT_EQ(scene->pack(tm), OK);
		{
			// This capture ends with the block, so the one below holds only errors from loading
			// and instancing.
			OutputCapture quiet;
			ASSERT_EQ(ResourceSaver::save(path, scene), OK);
		}
		OutputCapture capture;
		Ref<PackedScene> loaded = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(loaded.is_valid());
		TileMap *back = Object::cast_to<TileMap>(loaded->instance());
		ASSERT_TRUE(back);
		EXPECT_TRUE(capture.errors().empty());

		// Equal packed data could still hide a loss made in both maps, so the getters below
		// compare against the literal values.
		EXPECT_EQ(Variant(back->get("tile_data")), Variant(tm->get("tile_data")));
		EXPECT_EQ(back->get_used_cells().size(), 3);
		EXPECT_EQ(back->get_cell(-32768, 32767), -3);
		EXPECT_TRUE(back->is_cell_x_flipped(-32768, 32767) && back->is_cell_y_flipped(-32768, 32767) && back->is_cell_transposed(-32768, 32767));
		EXPECT_EQ(back->get_cell(12, -7), 8388607);
		EXPECT_FALSE(back->is_cell_x_flipped(12, -7));
		EXPECT_TRUE(back->is_cell_y_flipped(12, -7));
		EXPECT_EQ(back->get_cell_size(), Vector2(32, 16));
		EXPECT_EQ(back->get_mode(), TileMap::MODE_ISOMETRIC);
		EXPECT_EQ(back->get_quadrant_size(), 8);
		EXPECT_EQ(back->get_collision_layer(), 6u);

		Ref<TileSet> ts2 = back->get_tileset();
		ASSERT_TRUE(ts2.is_valid());
		EXPECT_TRUE(ts2->has_tile(4));
		EXPECT_EQ(ts2->tile_get_name(-3), "water");
		EXPECT_EQ(ts2->tile_get_region(-3), Rect2(1, 2, 30, 40));
		EXPECT_EQ(ts2->tile_get_texture_offset(-3), Vector2(0.5, -2));
		EXPECT_TRUE(ts2->tile_get_shape(-3).is_valid());
		// Nodes are not reference counted. The original lives until here because its tile_data is
		// read for the comparison.
		memdelete(back);
		memdelete(tm);
	}
}

} // namespace
