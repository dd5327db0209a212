/*************************************************************************/
/*  test_grid_map_bodies.cpp                                             */
/*************************************************************************/
// The static bodies of GridMap octants over the software 3D physics server:
// one body per octant with the shapes of its cells at their cell
// transforms, standing where the node stands (also for octants made while
// the node is in the world, and after a rebuild of every octant), following
// the node, leaving the space with it, and freed with the octant; and a ray
// that meets a cell of a moved map.

#include "gridmap_test_util.h"

#include "scene/3d/spatial_test_util.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/world.h"
#include "servers/physics/physics_server_sw.h"

namespace {

class GridMapBodyTest : public SpatialTreeTest {
protected:
	PhysicsServerSW *ps = nullptr;
	Ref<MeshLibrary> lib;
	Ref<BoxShape> cube;

	void SetUp() override {
		// The server first: the root's world makes its space with it.
		ps = memnew(PhysicsServerSW);
		ps->init();
		SpatialTreeTest::SetUp();
		gridmap_test_register();
		cube = Ref<BoxShape>(memnew(BoxShape));
		cube->set_extents(Vector3(1, 1, 1));
		lib = Ref<MeshLibrary>(memnew(MeshLibrary));
		for (int id : { 0, 1 }) {
			lib->create_item(id);
			lib->set_item_mesh(id, gridmap_test_triangle());
		}
		// Item 0 collides, item 1 is only drawn.
		lib->set_item_shape(0, cube);
	}
	void TearDown() override {
		lib = Ref<MeshLibrary>();
		cube = Ref<BoxShape>();
		SpatialTreeTest::TearDown();
		ps->finish();
		memdelete(ps);
	}

	static RID body(GridMap *p_map, int p_x, int p_y, int p_z) {
		GridMap::OctantKey ok;
		ok.x = p_x;
		ok.y = p_y;
		ok.z = p_z;
		const Map<GridMap::OctantKey, GridMap::Octant *>::Element *E = p_map->get_octants().find(ok);
		return E ? E->get()->static_body : RID();
	}
	Transform placed(RID p_body) const { return ps->body_get_state(p_body, PhysicsServer::BODY_STATE_TRANSFORM); }
	RID space() { return tree->get_root()->get_world()->get_space(); }
};

TEST_F(GridMapBodyTest, OctantBodiesStandWhereTheNodeStands) {
	GridMap *map = add_node<GridMap>();
	map->set_theme(lib);
	const Transform moved(Matrix3(Vector3(0, 1, 0), 0.5f), Vector3(10, 0, -4));
	map->set_transform(moved);
	frame();
	// Made at run time, in new octants: placed and in the space at once.
	map->set_cell_item(0, 0, 0, 0);
	map->set_cell_item(0, 0, 1, 1);
	map->set_cell_item(1, 0, 0, 0);
	map->set_cell_item(40, 0, 0, 1);
	mq->flush();
	const RID first = body(map, 0, 0, 0);
	const RID far = body(map, 10, 0, 0);
	for (RID b : { first, far }) {
		ASSERT_TRUE(b.is_valid());
		EXPECT_EQ(placed(b), moved);
		EXPECT_EQ(ps->body_get_space(b), space());
	}
	// One shape per cell of a shaped item, at its cell transform (cell size
	// 2, centred); the unshaped item adds none.
	ASSERT_EQ(ps->body_get_shape_count(first), 2);
	EXPECT_EQ(ps->body_get_shape(first, 0), cube->get_rid());
	EXPECT_EQ(ps->body_get_shape_transform(first, 0), Transform(Matrix3(), Vector3(1, 1, 1)));
	EXPECT_EQ(ps->body_get_shape_transform(first, 1), Transform(Matrix3(), Vector3(3, 1, 1)));
	EXPECT_EQ(ps->body_get_shape_count(far), 0);

	// A rebuild of every octant (a new cell size) makes new bodies, placed.
	map->set_cell_size(3);
	mq->flush();
	const RID rebuilt = body(map, 0, 0, 0);
	ASSERT_TRUE(rebuilt.is_valid());
	EXPECT_NE(rebuilt, first);
	EXPECT_EQ(placed(rebuilt), moved);
	EXPECT_EQ(ps->body_get_space(rebuilt), space());
	EXPECT_EQ(ps->body_get_shape_transform(rebuilt, 1), Transform(Matrix3(), Vector3(4.5, 1.5, 1.5)));

	// The bodies follow the node, and leave the space with it.
	const Transform again(Matrix3(), Vector3(1, 2, 3));
	map->set_transform(again);
	frame();
	EXPECT_EQ(placed(rebuilt), again);
	root()->remove_child(map);
	EXPECT_EQ(ps->body_get_space(rebuilt), RID());
	root()->add_child(map);
	EXPECT_EQ(ps->body_get_space(rebuilt), space());

	// The last cell of an octant takes its body with it.
	map->set_cell_item(40, 0, 0, -1);
	EXPECT_FALSE(body(map, 10, 0, 0).is_valid());
	map->clear();
	EXPECT_TRUE(map->get_octants().empty());
}

TEST_F(GridMapBodyTest, ARayMeetsACellOfAMovedMap) {
	GridMap *map = add_node<GridMap>();
	map->set_theme(lib);
	map->set_transform(Transform(Matrix3(), Vector3(100, 0, 0)));
	frame();
	map->set_cell_item(0, 0, 0, 0);
	mq->flush();
	// The cell's box spans x 100..102 and y 0..2 in the world.
	ps->sync();
	ps->flush_queries();
	ps->step(1.0 / 60);
	ps->sync();
	ps->flush_queries();
	PhysicsDirectSpaceState *dss = ps->space_get_direct_state(space());
	ASSERT_TRUE(dss);
	PhysicsDirectSpaceState::RayResult hit;
	ASSERT_TRUE(dss->intersect_ray(Vector3(101, 10, 1), Vector3(101, -10, 1), hit));
	EXPECT_EQ(hit.position, Vector3(101, 2, 1));
	EXPECT_EQ(hit.collider, map);
	EXPECT_FALSE(dss->intersect_ray(Vector3(1, 10, 1), Vector3(1, -10, 1), hit));
	ps->step(1.0 / 60);
}

} // namespace
