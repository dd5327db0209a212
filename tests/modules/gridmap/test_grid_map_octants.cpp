/*************************************************************************/
/*  test_grid_map_octants.cpp                                            */
/*************************************************************************/
// GridMap octants over the recording server: one coalesced rebuild with
// exact multimesh counts, octants built on entering the world, clipping,
// cell transforms, and instances placed where the node stands.

#include "gridmap_test_util.h"

#include "scene/3d/spatial_test_util.h"
#include "scene/resources/world.h"

namespace {

using varlo_test::OutputCapture;

// The library holds two drawable items, so a test can tell a new octant from a new item entry in
// an octant that is already there.
class GridMapOctantTest : public SpatialTreeTest {
protected:
	Ref<MeshLibrary> lib;

	void SetUp() override {
		SpatialTreeTest::SetUp();
		gridmap_test_register();
		lib = Ref<MeshLibrary>(memnew(MeshLibrary));
		for (int id : { 0, 1 }) {
			lib->create_item(id);
			lib->set_item_mesh(id, gridmap_test_triangle());
		}
	}
	void TearDown() override {
		lib = Ref<MeshLibrary>();
		SpatialTreeTest::TearDown();
	}

	// The octant and the item must exist. Tests call this again after a change instead of keeping
	// the result, since a rebuild can replace the instance behind an entry.
	static const GridMap::Octant::ItemInstances &entry(GridMap *p_map, int p_x, int p_y, int p_z, int p_item) {
		GridMap::OctantKey ok;
		ok.x = p_x;
		ok.y = p_y;
		ok.z = p_z;
		return p_map->get_octants()[ok]->items[p_item];
	}

	// What the server was last told of a multimesh (the recording server
	// keeps no multimesh state): its instance count, -1 when never set.
	int instances(const Ref<MultiMesh> &p_mm) const {
		// The last call wins, as each rebuild sends the count again. The -1 keeps "never built"
		// apart from a count of 0.
		std::vector<std::vector<Variant> > sent = sent_to("multimesh_set_instance_count", p_mm->get_rid());
		return sent.empty() ? -1 : (int)sent.back()[0];
	}
	// Goes through all calls and keeps the last transform sent for the index, because rebuilds
	// send the same index again. An index that was never sent gives the identity.
	Transform instance_xform(const Ref<MultiMesh> &p_mm, int p_index) const {
		Transform t;
		for (const std::vector<Variant> &args : sent_to("multimesh_instance_set_transform", p_mm->get_rid()))
			if ((int)args[0] == p_index)
				t = args[1];
		return t;
	}
};

TEST_F(GridMapOctantTest, ManyEditsBeforeTheFlushRebuildEachOctantOnceWithExactCounts) {
	GridMap *map = add_node<GridMap>();
	map->set_theme(lib);
	mq->flush();
	// Taken after a flush, so only the work caused by the edits below is counted.
	int rebuilds_before = vs->count("multimesh_set_instance_count");
	// Twelve cells with x 0..3 and z 0..2 all fall in octant (0, 0, 0). The chequered choice of
	// item gives 6 cells to each of the two items.
	for (int x = 0; x < 4; x++)
		for (int z = 0; z < 3; z++)
			map->set_cell_item(x, 0, z, (x + z) % 2);
	map->set_cell_item(4, 0, 0, 1); // octant (1, 0, 0)
	// Octant coordinates are cell coordinates divided by 4 and cut toward zero: -9 / 4 gives -2,
	// not -3, and 5 / 4 gives 1. The octants at 0 therefore also hold cells -3..-1.
	map->set_cell_item(-9, 5, 0, 0); // octant (-2, 1, 0)
	EXPECT_EQ(vs->count("multimesh_set_instance_count"), rebuilds_before);
	mq->flush();

	const struct {
		int x, y, z, item, instances;
	} want[] = { { 0, 0, 0, 0, 6 }, { 0, 0, 0, 1, 6 }, { 1, 0, 0, 1, 1 }, { -2, 1, 0, 0, 1 } };
	for (const auto &w : want) {
		SCOPED_TRACE(std::to_string(w.x) + "," + std::to_string(w.y) + " item " + std::to_string(w.item));
		EXPECT_EQ(instances(entry(map, w.x, w.y, w.z, w.item).multimesh), w.instances);
	}
	EXPECT_EQ(map->get_octants().size(), 3);
	// One count per item entry: four entries, each rebuilt once.
	EXPECT_EQ(vs->count("multimesh_set_instance_count") - rebuilds_before, 4);
	// A second flush adds nothing, so a finished rebuild does not stay queued.
	mq->flush();
	EXPECT_EQ(vs->count("multimesh_set_instance_count") - rebuilds_before, 4);
}

TEST_F(GridMapOctantTest, OutsideTheWorldNothingIsQueuedUntilTheNodeEnters) {
	GridMap *map = memnew(GridMap);
	map->set_theme(lib);
	map->set_cell_item(0, 0, 0, 0);
	map->set_cell_item(1, 0, 0, 0);
	mq->flush();
	// The entry exists but was never given a count, even after a flush: outside the world the
	// cells are only stored.
	EXPECT_EQ(instances(entry(map, 0, 0, 0, 0).multimesh), -1);
	root()->add_child(map);
	// Checked without a flush, since entering the world builds the octants at once.
	EXPECT_EQ(instances(entry(map, 0, 0, 0, 0).multimesh), 2);
	EXPECT_EQ(sent_to("instance_set_scenario", entry(map, 0, 0, 0, 0).multimesh_instance).back(),
			std::vector<Variant>({ rid_arg(map->get_world()->get_scenario()) }));
	// Leaving takes the instances out of the scenario but keeps the octants, so the entry can
	// still be looked up.
	root()->remove_child(map);
	EXPECT_EQ(sent_to("instance_set_scenario", entry(map, 0, 0, 0, 0).multimesh_instance).back(), std::vector<Variant>({ rid_arg(RID()) }));
	memdelete(map);
}

TEST_F(GridMapOctantTest, CellTransformCentresRotatesAndScales) {
	GridMap *map = add_node<GridMap>();
	map->set_theme(lib);
	map->set_cell_item(0, 0, 0, 0);
	// With cells of size 2 and centring on, cell (1, 2, 3) stands at (2 + 1, 4 + 1, 6 + 1) = (3,
	// 5, 7). With centring off it stands at (2, 4, 6).
	map->set_cell_item(1, 2, 3, 1, 10);
	mq->flush();
	EXPECT_EQ(instance_xform(entry(map, 0, 0, 0, 0).multimesh, 0), Transform(Matrix3(), Vector3(1, 1, 1)));
	Matrix3 rot;
	rot.set_orthogonal_index(10);
	EXPECT_EQ(instance_xform(entry(map, 0, 0, 0, 1).multimesh, 0), Transform(rot, Vector3(3, 5, 7)));

	map->set_center_x(false);
	map->set_center_y(false);
	map->set_center_z(false);
	map->set_cell_scale(0.5);
	mq->flush();
	EXPECT_EQ(instance_xform(entry(map, 0, 0, 0, 0).multimesh, 0), Transform(Matrix3().scaled(Vector3(0.5, 0.5, 0.5)), Vector3()));
	// The scale reaches only the basis. The origin stays at (2, 4, 6), so smaller cells keep their
	// spacing.
	EXPECT_EQ(instance_xform(entry(map, 0, 0, 0, 1).multimesh, 0), Transform(rot.scaled(Vector3(0.5, 0.5, 0.5)), Vector3(2, 4, 6)));
}

TEST_F(GridMapOctantTest, ClipCollapsesCellsBeyondTheFloor) {
	GridMap *map = add_node<GridMap>();
	map->set_theme(lib);
	for (int y : { -1, 0, 1 })
		map->set_cell_item(0, y, 0, 0);
	mq->flush();
	// The three cells are in one item entry, in key order y = 0, 1, -1.
	Matrix3 zero;
	zero.set_zero();
	auto collapsed = [&]() {
		std::vector<bool> out;
		const Ref<MultiMesh> &mm = entry(map, 0, 0, 0, 0).multimesh;
		for (int i = 0; i < instances(mm); i++)
			out.push_back(instance_xform(mm, i).basis == zero);
		return out;
	};
	// Clipping above floor 0 collapses y = 1, and clipping below it collapses y = -1; the cell on
	// the floor itself stays in both cases. The change shows without a flush.
	map->set_clip(true, true, 0, Vector3::AXIS_Y);
	EXPECT_EQ(collapsed(), std::vector<bool>({ false, true, false }));
	int rebuilds = vs->count("multimesh_set_instance_count");
	// The same settings again must not cause a rebuild, so the count stays as it was.
	map->set_clip(true, true, 0, Vector3::AXIS_Y);
	EXPECT_EQ(vs->count("multimesh_set_instance_count"), rebuilds);
	map->set_clip(true, false, 0, Vector3::AXIS_Y);
	EXPECT_EQ(collapsed(), std::vector<bool>({ false, false, true }));
	map->set_clip(false);
	EXPECT_EQ(collapsed(), std::vector<bool>({ false, false, false }));

	// An axis other than X, Y or Z would index past the cell position.
	OutputCapture capture;
	// Clipping is off at this point. Each refused call reports one error and leaves it off; had
	// one been accepted, a cell would show as collapsed.
	for (int axis : { -1, 3, 7 })
		map->set_clip(true, true, 0, axis);
	EXPECT_EQ(capture.errors().size(), 3u);
	EXPECT_EQ(collapsed(), std::vector<bool>({ false, false, false }));
}

TEST_F(GridMapOctantTest, InstancesMadeInTheWorldStandWhereTheNodeStands) {
	GridMap *map = add_node<GridMap>();
	map->set_theme(lib);
	const Transform moved(Matrix3(Vector3(0, 1, 0), 0.5f), Vector3(10, 0, -4));
	map->set_transform(moved);
	// Lets the move reach the node before any cell exists, so the instances below can get the
	// transform only when they are made.
	frame();
	map->set_cell_item(0, 0, 0, 0); // a new octant
	map->set_cell_item(0, 0, 1, 1); // a new item in it
	map->set_cell_item(40, 0, 0, 1); // another octant
	mq->flush();
	for (const auto &c : { std::make_pair(0, 0), std::make_pair(0, 1), std::make_pair(10, 1) }) {
		SCOPED_TRACE(c.first);
		RID inst = entry(map, c.first, 0, 0, c.second).multimesh_instance;
		// Asserted because back() on an empty list is undefined.
		ASSERT_FALSE(sent_to("instance_set_transform", inst).empty());
		EXPECT_EQ(sent_to("instance_set_transform", inst).back(), std::vector<Variant>({ moved }));
	}
	// A theme change rebuilds every octant in place too.
	map->set_cell_size(3);
	// Looked up anew and without a flush, as the change of cell size has already rebuilt the
	// octants.
	RID inst = entry(map, 0, 0, 0, 0).multimesh_instance;
	EXPECT_EQ(sent_to("instance_set_transform", inst).back(), std::vector<Variant>({ moved }));

	const Transform again(Matrix3(), Vector3(1, 2, 3));
	// Here the instance already exists, so it has to follow the node without being made again.
	map->set_transform(again);
	frame();
	EXPECT_EQ(sent_to("instance_set_transform", inst).back(), std::vector<Variant>({ again }));
}

TEST_F(GridMapOctantTest, ThemeChangesRebuildRenamesDoNot) {
	GridMap *map = add_node<GridMap>();
	map->set_theme(lib);
	map->set_cell_item(0, 0, 0, 0);
	mq->flush();
	RID first = entry(map, 0, 0, 0, 0).multimesh_instance;
	// Neither a new name nor an added item changes what the map draws, so the instance must stay
	// the same one.
	lib->set_item_name(0, "floor");
	lib->create_item(5);
	EXPECT_EQ(entry(map, 0, 0, 0, 0).multimesh_instance, first);
	// The same shape but a different mesh object, which is enough to replace the instance and free
	// the old one exactly once.
	Ref<Mesh> other = gridmap_test_triangle();
	lib->set_item_mesh(0, other);
	EXPECT_NE(entry(map, 0, 0, 0, 0).multimesh_instance, first);
	EXPECT_EQ(sent_to("free", first).size(), 1u);
	EXPECT_EQ(entry(map, 0, 0, 0, 0).mesh, other);
}

TEST_F(GridMapOctantTest, ClearFreesEveryInstanceAndTheMapFillsAgain) {
	GridMap *map = add_node<GridMap>();
	map->set_theme(lib);
	std::vector<RID> made;
	// Cells 0, 8 and 16 fall in octants 0, 2 and 4, one instance each. The instances can be noted
	// straight away, since they are made with the cell and not at the flush.
	for (int x : { 0, 8, 16 }) {
		map->set_cell_item(x, 0, 0, 0);
		made.push_back(entry(map, x / 4, 0, 0, 0).multimesh_instance);
	}
	map->clear();
	EXPECT_TRUE(map->get_octants().empty());
	EXPECT_EQ(map->get_cell_count(), 0);
	for (RID r : made)
		EXPECT_EQ(sent_to("free", r).size(), 1u);
	// The edits before clear() were never flushed. This flush shows that queuing and rebuilding
	// still work after it, with a count of just the one new cell.
	map->set_cell_item(0, 0, 0, 1);
	mq->flush();
	EXPECT_EQ(instances(entry(map, 0, 0, 0, 1).multimesh), 1);
}

} // namespace
