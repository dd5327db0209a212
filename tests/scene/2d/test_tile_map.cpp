/*************************************************************************/
/*  test_tile_map.cpp                                                    */
/*************************************************************************/
// TileMap over recording servers: coordinates, cells and their quadrants,
// the "tile_data" format and its refusals, the deferred update after an
// early return, the item rectangle, and the tile set's tiles.

#include "scene/2d/tile_map.h"

#include "scene/2d/navigation2d.h"
#include "scene/2d/sprite_test_util.h"
#include "scene/fake_server_tree_test_util.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "servers/physics_2d/fake_physics_2d_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits.h>

#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// Fixture with a recording physics server beside the recording visual server of its base, and a
// tile set whose tiles 0 and 1 have 16 x 16 textures. Tests create their own maps and delete them
// before the fixture is torn down.
class TileMapTest : public FakeServerTreeTest {
protected:
	FakePhysics2DServer *ps = nullptr;
	Ref<TileSet> ts;

	TileMapTest() :
			FakeServerTreeTest(1 << 16) {}

	void SetUp() override {
		// Made before the base sets up the tree and deleted after the base has torn it down, so
		// the nodes have a physics server for their whole life.
		ps = memnew(FakePhysics2DServer);
		FakeServerTreeTest::SetUp();
		ts = Ref<TileSet>(memnew(TileSet));
		for (int id : { 0, 1 }) {
			ts->create_tile(id);
			ts->tile_set_texture(id, sprite_test_texture(16, 16));
		}
	}
	void TearDown() override {
		// Drops the fixture's reference first, so that the tile set and its textures can go while
		// the base's servers are still there.
		ts = Ref<TileSet>();
		FakeServerTreeTest::TearDown();
		memdelete(ps);
	}

	// Counts the calls logged under exactly this name since the log was last cleared. Tests clear
	// ps->calls to limit what is counted.
	int ps_count(const char *p_name) const {
		int n = 0;
		for (const auto &c : ps->calls)
			n += c.name == p_name;
		return n;
	}

	// Copies into a standard vector, which the test macros can compare and print. dvec() goes the
	// other way.
	static std::vector<int> ints(const DVector<int> &p_data) {
		std::vector<int> out;
		for (int i = 0; i < p_data.size(); i++)
			out.push_back(p_data.get(i));
		return out;
	}

	static DVector<int> dvec(const std::vector<int> &p_ints) {
		DVector<int> out;
		for (int v : p_ints)
			out.push_back(v);
		return out;
	}
};

TEST_F(TileMapTest, MapAndWorldCoordinates) {
	TileMap *tm = memnew(TileMap);
	// World to map rounds down, so (-1, -1) is cell (-1, -1), while map to world truncates, so 1.9
	// counts as 1 and -1.9 as -1. HALF_OFFSET_X shifts odd rows, negative ones too, right by half
	// a cell: (10, -60) is in row -1, where 10 - 32 = -22 falls in column -1. In isometric mode a
	// step in x moves by (w/2, h/2) and a step in y by (-w/2, h/2). A NaN coordinate counts as 0,
	// and a huge one clamps to the largest int before it is multiplied.
	const struct {
		TileMap::Mode mode;
		Vector2 cell;
		TileMap::HalfOffset half;
		bool to_world;
		Vector2 in, want;
		bool ignore_ofs;
	} rows[] = {
		{ TileMap::MODE_SQUARE, Vector2(64, 32), TileMap::HALF_OFFSET_DISABLED, true, Vector2(3, 2), Vector2(192, 64), false },
		{ TileMap::MODE_SQUARE, Vector2(64, 32), TileMap::HALF_OFFSET_DISABLED, false, Vector2(200, 70), Vector2(3, 2), false },
		{ TileMap::MODE_SQUARE, Vector2(64, 32), TileMap::HALF_OFFSET_DISABLED, false, Vector2(-1, -1), Vector2(-1, -1), false },
		{ TileMap::MODE_SQUARE, Vector2(64, 64), TileMap::HALF_OFFSET_X, true, Vector2(0, 1), Vector2(32, 64), false },
		{ TileMap::MODE_SQUARE, Vector2(64, 64), TileMap::HALF_OFFSET_X, true, Vector2(0, 1), Vector2(0, 64), true },
		{ TileMap::MODE_SQUARE, Vector2(64, 64), TileMap::HALF_OFFSET_X, true, Vector2(0, -1), Vector2(32, -64), false },
		{ TileMap::MODE_SQUARE, Vector2(64, 64), TileMap::HALF_OFFSET_X, false, Vector2(10, -60), Vector2(-1, -1), false },
		{ TileMap::MODE_SQUARE, Vector2(64, 64), TileMap::HALF_OFFSET_X, false, Vector2(40, -60), Vector2(0, -1), false },
		{ TileMap::MODE_SQUARE, Vector2(64, 64), TileMap::HALF_OFFSET_DISABLED, true, Vector2(1.9, -1.9), Vector2(64, -64), false },
		{ TileMap::MODE_ISOMETRIC, Vector2(64, 32), TileMap::HALF_OFFSET_DISABLED, true, Vector2(1, 0), Vector2(32, 16), false },
		{ TileMap::MODE_ISOMETRIC, Vector2(64, 32), TileMap::HALF_OFFSET_DISABLED, true, Vector2(0, 1), Vector2(-32, 16), false },
		{ TileMap::MODE_SQUARE, Vector2(64, 64), TileMap::HALF_OFFSET_DISABLED, true, Vector2(NAN, 1e30), Vector2(0, 64.0f * 2147483647), false },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(testing::Message() << row.in.x << "," << row.in.y << " mode " << row.mode << " half " << row.half);
		// All three settings are written for each row, so no row depends on the one before it.
		tm->set_mode(row.mode);
		tm->set_cell_size(row.cell);
		tm->set_half_offset(row.half);
		EXPECT_EQ(row.to_world ? tm->map_to_world(row.in, row.ignore_ofs) : tm->world_to_map(row.in), row.want);
	}
	tm->set_mode(TileMap::MODE_ISOMETRIC);
	// The cell size is still 64 x 64 from the last row, and isometric mode draws half a cell width
	// to the left.
	EXPECT_EQ(tm->get_cell_draw_offset(), Vector2(-32, 0));

	OutputCapture capture;
	// One component below 1 is enough to refuse the whole size, and the 64 x 64 set before stays.
	tm->set_cell_size(Vector2(0.5, 10));
	tm->set_quadrant_size(0);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' p_size.x<1 || p_size.y<1 ' is true.", "Condition ' p_size<1 ' is true." }));
	EXPECT_EQ(tm->get_cell_size(), Vector2(64, 64));
	// A valid size is truncated to whole units: 10.9 becomes 10.
	tm->set_cell_size(Vector2(10.9, 10));
	EXPECT_EQ(tm->get_cell_size(), Vector2(10, 10));
	memdelete(tm);
}

TEST_F(TileMapTest, CellsGroupIntoQuadrants) {
	// A quadrant is 16 cells wide by default, so 15 and 16 fall into different ones. The cell is
	// divided with truncation toward zero: -1 / 16 is 0, so cells -1 and 1 share a quadrant, while
	// -16 / 16 is -1. With y sort on, each of the three cells gets a quadrant of its own.
	const struct {
		std::vector<Vector2> cells;
		bool y_sort;
		int quadrants;
	} rows[] = {
		{ { Vector2(0, 0), Vector2(15, 15), Vector2(16, 0) }, false, 2 },
		{ { Vector2(0, 0), Vector2(15, 15), Vector2(16, 0) }, true, 3 },
		{ { Vector2(-1, 0), Vector2(1, 0) }, false, 1 },
		{ { Vector2(-16, 0), Vector2(0, 0) }, false, 2 },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.quadrants);
		TileMap *tm = memnew(TileMap);
		tm->set_tileset(ts);
		tm->set_y_sort_mode(row.y_sort);
		// Cleared after the settings, so only bodies made for the cells are counted.
		ps->calls.clear();
		for (const Vector2 &c : row.cells)
			tm->set_cell(c.x, c.y, 0);
		// Each new quadrant creates one body as soon as its first cell is set, even outside the
		// tree, so the bodies count the quadrants.
		EXPECT_EQ(ps_count("body_create"), row.quadrants);
		memdelete(tm);
	}
}

TEST_F(TileMapTest, CellsOutsideTheGridOrIdsBeyondTwentyFourBitsAreRefused) {
	TileMap *tm = memnew(TileMap);
	tm->set_tileset(ts);
	// Id 5 is not in the tile set: a cell keeps its id whether or not such a tile exists.
	tm->set_cell(1, 1, 5);
	OutputCapture capture;
	const struct {
		// Coordinates must fit in 16 signed bits, -32768 to 32767, and ids in 24 signed bits,
		// -8388608 to 8388607. 16777215 would fit in 24 bits without a sign but is still refused.
		int x, y, id;
		const char *error;
	} rows[] = {
		{ 32768, 0, 1, "Condition ' p_x < -32768 || p_x > 32767 || p_y < -32768 || p_y > 32767 ' is true." },
		{ 0, -32769, 1, "Condition ' p_x < -32768 || p_x > 32767 || p_y < -32768 || p_y > 32767 ' is true." },
		{ 0, 0, 16777215, "Condition ' p_tile < TILE_MAP_ID_MIN || p_tile > TILE_MAP_ID_MAX ' is true." },
		{ 1, 1, 8388608, "Condition ' p_tile < TILE_MAP_ID_MIN || p_tile > TILE_MAP_ID_MAX ' is true." },
		{ 0, 0, -8388609, "Condition ' p_tile < TILE_MAP_ID_MIN || p_tile > TILE_MAP_ID_MAX ' is true." },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.id);
		tm->set_cell(row.x, row.y, row.id);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ row.error });
		// Empties the capture, so that each row is compared with its own error alone.
		capture.take();
	}
	// The refused calls added no cell, and the one aimed at (1, 1) did not overwrite the id there.
	EXPECT_EQ(tm->get_used_cells().size(), 1);
	EXPECT_EQ(tm->get_cell(1, 1), 5);
	// The ends of the ranges are kept exactly and can be erased again.
	tm->set_cell(32767, -32768, 8388607);
	tm->set_cell(-32768, 32767, -8388608, true);
	EXPECT_EQ(tm->get_cell(32767, -32768), 8388607);
	EXPECT_EQ(tm->get_cell(-32768, 32767), -8388608);
	EXPECT_TRUE(tm->is_cell_x_flipped(-32768, 32767));
	// Setting INVALID_CELL removes the cell instead of storing an id, so the number of used cells
	// falls back to one.
	tm->set_cell(32767, -32768, TileMap::INVALID_CELL);
	tm->set_cell(-32768, 32767, TileMap::INVALID_CELL);
	EXPECT_EQ(tm->get_used_cells().size(), 1);
	EXPECT_TRUE(capture.errors().empty());
	memdelete(tm);
}

TEST_F(TileMapTest, TileDataLayoutAndNegativeIds) {
	TileMap *tm = memnew(TileMap);
	EXPECT_TRUE(ints(tm->get("tile_data")).empty());
	// Two ints describe a cell. The first holds y in the upper 16 bits and x in the lower: (-1, 2)
	// is 0x0002FFFF. The second holds the id with the flags above it, 0x20000000 for flip x,
	// 0x40000000 for flip y and 0x80000000 for transpose, so id 7 flipped in x is 0x20000007.
	// Cells are written by position, not in the order they were set, so row -4 comes before row 2.
	tm->set_cell(-1, 2, 7, true);
	tm->set_cell(3, -4, 1, false, false, true);
	EXPECT_EQ(ints(tm->get("tile_data")), (std::vector<int>{ (int)0xFFFC0003, (int)0x80000001, 0x0002FFFF, 0x20000007 }));

	// A negative id is written as its 24 bits, clear of the flags, and
	// reloads as itself with no flag set.
	TileMap *neg = memnew(TileMap);
	neg->set_cell(0, 0, -2);
	neg->set_cell(1, 0, -8388608, false, true);
	// -2 keeps its low 24 bits, 0x00FFFFFE. The smallest id is 0x00800000, and with flip y it
	// becomes 0x40800000.
	EXPECT_EQ(ints(neg->get("tile_data")), (std::vector<int>{ 0, 0x00FFFFFE, 1, 0x40800000 }));
	TileMap *back = memnew(TileMap);
	// Loading has to extend the sign from bit 23: without that, 0x00FFFFFE would come back as
	// 16777214 instead of -2.
	back->set("tile_data", neg->get("tile_data"));
	EXPECT_EQ(back->get_cell(0, 0), -2);
	EXPECT_FALSE(back->is_cell_x_flipped(0, 0) || back->is_cell_y_flipped(0, 0) || back->is_cell_transposed(0, 0));
	EXPECT_EQ(back->get_cell(1, 0), -8388608);
	EXPECT_TRUE(back->is_cell_y_flipped(1, 0));

	// Reading adds to the cells there.
	back->set_cell(5, 5, 1);
	// 0x00010002 is row 1, column 2, and 0x40000003 is id 3 with flip y. The cell set at (5, 5) is
	// not in the data and stays.
	back->set("tile_data", dvec({ 0x00010002, 0x40000003 }));
	EXPECT_EQ(back->get_cell(5, 5), 1);
	EXPECT_EQ(back->get_cell(2, 1), 3);
	EXPECT_TRUE(back->is_cell_y_flipped(2, 1));
	memdelete(back);
	memdelete(neg);
	memdelete(tm);
}

TEST_F(TileMapTest, BadTileDataIsRefusedCellByCell) {
	TileMap *tm = memnew(TileMap);
	OutputCapture capture;
	// An id using bits 24-28, then a good cell, then a lone int.
	tm->set("tile_data", dvec({ 0x00000001, 0x01000005, 0x00000002, 0x00000009, 0x00030003 }));
	// The order of the errors shows that the complete pairs are read first and the odd length is
	// reported afterwards, so neither fault costs the good cell between them.
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' p_tile < TILE_MAP_ID_MIN || p_tile > TILE_MAP_ID_MAX ' is true.", "Condition ' c % 2 != 0 ' is true." }));
	EXPECT_EQ(tm->get_used_cells().size(), 1);
	EXPECT_EQ(tm->get_cell(2, 0), 9);
	memdelete(tm);
}

TEST_F(TileMapTest, AnUpdateThatReturnedEarlyDoesNotBlockLaterOnes) {
	// In the tree without a tile set: the queued update finds nothing to
	// draw with and returns.
	TileMap *tm = memnew(TileMap);
	root()->add_child(tm);
	// The cell is stored and an update is queued although there is no tile set yet.
	tm->set_cell(0, 0, 0);
	flush();
	EXPECT_EQ(vs->count("canvas_item_add_texture_rect"), 0);
	// The early return must not leave the update marked as pending. If it did, this call would
	// queue nothing and the count would stay 0.
	tm->set_tileset(ts);
	flush();
	EXPECT_EQ(vs->count("canvas_item_add_texture_rect"), 1);
	// And later cell changes reach the servers too.
	tm->set_cell(1, 0, 1);
	flush();
	// The count runs on from the first draw: a changed cell redraws its whole quadrant, here both
	// cells, so 1 + 2 = 3.
	EXPECT_EQ(vs->count("canvas_item_add_texture_rect"), 3);
	memdelete(tm);
}

TEST_F(TileMapTest, ItemRectCoversTheDrawnTiles) {
	TileMap *tm = memnew(TileMap);
	tm->set_tileset(ts);
	root()->add_child(tm);
	// A map without cells reports an empty rectangle, unlike a sprite without a texture, which
	// reports one unit.
	EXPECT_EQ(tm->get_item_rect(), Rect2());
	// 16 x 16 textures in 64 x 64 cells; one far off in another quadrant
	// and a mirrored one, which is drawn over its own cell.
	tm->set_cell(0, 0, 0);
	tm->set_cell(-20, 3, 1, true);
	// Cell (-20, 3) starts at (-1280, 192) and is 16 x 16. Together with the tile at the origin
	// that gives x from -1280 to 16, a width of 1296, and y from 0 to 208. No flush is needed: the
	// rectangle is already right when it is asked for.
	EXPECT_EQ(tm->get_item_rect(), Rect2(-1280, 0, 1296, 208));
	tm->set_cell(-20, 3, TileMap::INVALID_CELL);
	// Erasing the far cell makes the rectangle shrink again instead of keeping the largest extent
	// reached.
	EXPECT_EQ(tm->get_item_rect(), Rect2(0, 0, 16, 16));
	// The tiles are now larger than the cells: cell (2, 2) starts at 16 and its texture reaches to
	// 32, and it is the drawn size that counts.
	tm->set_cell_size(Vector2(8, 8));
	tm->set_cell(2, 2, 1);
	EXPECT_EQ(tm->get_item_rect(), Rect2(0, 0, 32, 32));
	memdelete(tm);
}

TEST_F(TileMapTest, QuadrantBodiesCarryTheShapesOfTheirCells) {
	Ref<RectangleShape2D> box = memnew(RectangleShape2D);
	ts->tile_set_shapes(0, Vector<Ref<Shape2D> >());
	// A null entry sits between two uses of the same shape. It is skipped, so each cell of tile 0
	// adds two shapes.
	Vector<Ref<Shape2D> > shapes;
	shapes.push_back(box);
	shapes.push_back(Ref<Shape2D>());
	shapes.push_back(box);
	ts->tile_set_shapes(0, shapes);
	ts->tile_set_shape_offset(0, Vector2(2, 3));
	// A tile with shapes but no texture adds nothing.
	ts->create_tile(2);
	ts->tile_set_shape(2, box);

	TileMap *tm = memnew(TileMap);
	tm->set_tileset(ts);
	root()->add_child(tm);
	tm->set_cell(3, -2, 0);
	tm->set_cell(4, -2, 2);
	tm->set_cell(5, -2, 0, true);
	// The cells above already touched the server, so the log is emptied to leave what the queued
	// update sends.
	ps->calls.clear();
	flush();
	std::vector<Variant> meta;
	std::vector<Vector2> origins;
	for (const auto &c : ps->calls) {
		if (c.name == "body_set_shape_metadata") {
			// Shape indexes must run on without a gap across cells and skipped shapes, because the
			// metadata is attached by index.
			EXPECT_EQ((int)c.args[1], (int)meta.size());
			// The metadata is the cell a shape belongs to, so a contact with the body can be
			// traced back to a cell.
			meta.push_back(c.args[2]);
		}
		if (c.name == "body_add_shape")
			origins.push_back(Matrix32(c.args[2]).get_origin());
	}
	EXPECT_EQ(meta, (std::vector<Variant>{ Vector2(3, -2), Vector2(3, -2), Vector2(5, -2), Vector2(5, -2) }));
	// Cell 3 sits at 192 in its quadrant; the flipped cell's offset mirrors
	// within the 16 x 16 tile.
	EXPECT_EQ(origins, (std::vector<Vector2>{ Vector2(194, -125), Vector2(194, -125), Vector2(334, -125), Vector2(334, -125) }));
	memdelete(tm);
}

// A NaN friction or bounce is refused: the map keeps its value, which its
// quadrants' bodies (and the ones made later) pass to every contact.
TEST_F(TileMapTest, NaNCollisionFrictionOrBounceIsRefused) {
	TileMap *tm = memnew(TileMap);
	tm->set_tileset(ts);
	root()->add_child(tm);
	tm->set_cell(0, 0, 0);
	// Builds the quadrant's body, so that an accepted value would have a body to be sent to.
	flush();
	// 0.5 and 0.25 are exact as floats, which lets the checks in the loop compare for equality.
	tm->set_collision_friction(0.5);
	tm->set_collision_bounce(0.25);
	struct Row {
		const char *name;
		std::function<void()> set;
		const char *message;
	} rows[] = {
		{ "friction", [&] { tm->set_collision_friction(NAN); }, "Condition ' Math::is_nan(p_friction) ' is true." },
		{ "bounce", [&] { tm->set_collision_bounce(NAN); }, "Condition ' Math::is_nan(p_bounce) ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Cleared for each row, so that zero body_set_param calls means the refusal comes before
		// the bodies are touched.
		ps->calls.clear();
		OutputCapture capture;
		row.set();
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ row.message });
		EXPECT_EQ(ps_count("body_set_param"), 0);
		EXPECT_EQ(tm->get_collision_friction(), 0.5f);
		EXPECT_EQ(tm->get_collision_bounce(), 0.25f);
	}
	memdelete(tm);
}

TEST_F(TileMapTest, CellsRegisterNavigationAndOccludersWhileInTheTree) {
	// A walkable 16 x 16 square and an occluder on tile 0.
	Ref<NavigationPolygon> walk = memnew(NavigationPolygon);
	DVector<Vector2> square;
	square.push_back(Vector2(0, 0));
	square.push_back(Vector2(16, 0));
	square.push_back(Vector2(16, 16));
	square.push_back(Vector2(0, 16));
	walk->set_vertices(square);
	// Indexes into the vertices: one polygon that uses all four corners.
	Vector<int> quad;
	for (int k = 0; k < 4; k++)
		quad.push_back(k);
	walk->add_polygon(quad);
	ts->tile_set_navigation_polygon(0, walk);
	Ref<OccluderPolygon2D> occ = memnew(OccluderPolygon2D);
	ts->tile_set_light_occluder(0, occ);

	Navigation2D *nav = memnew(Navigation2D);
	nav->set_pos(Vector2(1000, 0)); // moving the navigation node changes nothing
	root()->add_child(nav);
	TileMap *tm = memnew(TileMap);
	tm->set_cell_size(Vector2(16, 16));
	tm->set_tileset(ts);
	// The cells are 16 wide and adjacent, so in the navigation node's coordinates they cover x
	// 0..32 and y 32..48 and share the edge at x = 16.
	tm->set_pos(Vector2(0, 32));
	// Set before the map enters the tree: the registrations and occluders are made when it is
	// added to the navigation node below.
	tm->set_cell(0, 0, 0);
	tm->set_cell(1, 0, 0);
	OutputCapture capture;
	nav->add_child(tm);
	// Two registrations joined across their shared edge, in the navigation
	// node's coordinates.
	EXPECT_EQ(capture.take(), "LINK\nLINK\n");
	// Two points mean a straight line from start to end, which is possible only if the two squares
	// are joined.
	EXPECT_EQ(nav->get_simple_path(Vector2(4, 40), Vector2(28, 40)).size(), 2);
	// The map's own offset of 32 counts and the navigation node's offset of 1000 does not.
	EXPECT_EQ(nav->get_closest_point(Vector2(0, 0)), Vector2(0, 32));
	EXPECT_EQ(vs->count("canvas_light_occluder_create"), 2);

	// Leaving the tree releases both; coming back does not rebuild them.
	vs->clear_log();
	nav->remove_child(tm);
	EXPECT_EQ(capture.take(), "UNLINK\nUNLINK\n");
	// Two occluders are freed, one for each cell.
	EXPECT_EQ(vs->count("free"), 2);
	nav->add_child(tm);
	EXPECT_EQ(capture.take(), "");
	// With no polygon registered the closest point falls back to the zero vector.
	EXPECT_EQ(nav->get_closest_point(Vector2(0, 0)), Vector2());
	// A cell change rebuilds its quadrant, and with it both cells.
	tm->set_cell(1, 0, 0, true);
	flush();
	EXPECT_EQ(capture.take(), "LINK\nLINK\n");
	// Counted from the clear made before the removal, so both occluders belong to this rebuild and
	// not to the return into the tree.
	EXPECT_EQ(vs->count("canvas_light_occluder_create"), 2);
	EXPECT_TRUE(capture.errors().empty());
	// Deletes the map as well, which is its child.
	memdelete(nav);
}

TEST_F(TileMapTest, TileSetPropertiesAndRefusals) {
	Ref<TileSet> set = memnew(TileSet);
	EXPECT_EQ(set->get_last_unused_tile_id(), 0);
	bool valid = true;
	// The number before the slash creates the tile before the property name is looked at, so an
	// unknown name reports failure and still leaves tile 7.
	set->set("7/foo", 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(set->has_tile(7));
	// Each component of the region is truncated toward zero, and a negative size is kept: -20.2
	// becomes -20.
	set->set("9/region", Rect2(0.9, 1.5, 10.7, -20.2), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(set->tile_get_region(9), Rect2(0, 1, 10, -20));
	set->create_tile(-2);
	// One above the largest id, 9 + 1, so neither the gap at 8 nor the negative id is offered.
	EXPECT_EQ(set->get_last_unused_tile_id(), 10);
	EXPECT_EQ(set->find_tile_by_name(""), -2);
	EXPECT_EQ(set->find_tile_by_name("x"), -1);
	// No id above the largest one.
	{
		Ref<TileSet> full = memnew(TileSet);
		// The largest id is already INT_MAX, and adding one would overflow, so the call reports an
		// error and returns -1.
		full->create_tile(INT_MAX);
		varlo_test::OutputCapture out;
		EXPECT_EQ(full->get_last_unused_tile_id(), -1);
		EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' tile_map.back()->key() == std::numeric_limits<int>::max() ' is true. returned: -1" });
	}

	Ref<RectangleShape2D> a = memnew(RectangleShape2D);
	Ref<RectangleShape2D> b = memnew(RectangleShape2D);
	// An array as a script would pass it: the number and the null entry are dropped, which leaves
	// the two shapes.
	Array mixed;
	mixed.push_back(a);
	mixed.push_back(5);
	mixed.push_back(Variant());
	mixed.push_back(b);
	set->call("tile_set_shapes", 7, mixed);
	EXPECT_EQ(set->tile_get_shapes(7).size(), 2);
	// Replaces the whole list with a single entry, even when that entry is null. Null entries are
	// dropped only when the list comes as an array.
	set->tile_set_shape(7, Ref<Shape2D>());
	EXPECT_EQ(set->tile_get_shapes(7).size(), 1);
	EXPECT_TRUE(set->tile_get_shape(7).is_null());

	List<PropertyInfo> props;
	set->get_property_list(&props);
	std::vector<std::string> names;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		String n = E->get().name;
		// Keeps the names that begin with a tile id, a digit or a minus sign with a slash later
		// on, and drops the properties of the resource itself.
		if (n.find("/") > 0 && (n[0] == '-' || (n[0] >= '0' && n[0] <= '9')))
			names.push_back(n.utf8().get_data());
	}
	// Three tiles, -2, 7 and 9, with 12 properties each. They are listed in order of id, so
	// entries 0 to 11 belong to -2 and entry 12 starts tile 7.
	ASSERT_EQ(names.size(), 36u);
	EXPECT_EQ(names[0], "-2/name");
	EXPECT_EQ(names[11], "-2/shapes");
	EXPECT_EQ(names[12], "7/name");

	OutputCapture capture;
	set->create_tile(7);
	EXPECT_EQ(set->tile_get_texture(3), Ref<Texture>());
	// Reading never creates a tile, unlike the write to "7/foo" above: an unknown id is reported
	// and the result is marked invalid.
	set->get("3/texture", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' tile_map.has(p_id) ' is true.", "Condition ' !tile_map.has(p_id) ' is true. returned: Ref<Texture>()", "Condition ' !tile_map.has(id) ' is true. returned: false" }));
}

} // namespace
