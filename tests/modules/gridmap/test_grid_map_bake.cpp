/*************************************************************************/
/*  test_grid_map_bake.cpp                                               */
/*************************************************************************/
// GridMap geometry baking over the recording server: merged octant meshes
// with their progress lines and shading, cell edits and clearing giving the
// octant's instances back to the scenario, the item's own material left
// alone, scaled cells baked as drawn, and bakes surviving the stored form
// with areas.

#include "gridmap_test_util.h"

#include "scene/3d/baked_light_instance.h"
#include "scene/3d/light.h"
#include "scene/3d/spatial_test_util.h"
#include "scene/resources/material.h"
#include "scene/resources/world.h"

namespace {

using varlo_test::OutputCapture;

class GridMapBakeTest : public SpatialTreeTest {
protected:
	// Item 0 is the one item every test starts with, a triangle that uses the material below.
	// Tests that need more items add them themselves.
	Ref<MeshLibrary> lib;
	Ref<FixedMaterial> material;

	void SetUp() override {
		SpatialTreeTest::SetUp();
		gridmap_test_register();
		lib = Ref<MeshLibrary>(memnew(MeshLibrary));
		material = Ref<FixedMaterial>(memnew(FixedMaterial));
		Ref<Mesh> mesh = gridmap_test_triangle();
		mesh->surface_set_material(0, material);
		lib->create_item(0);
		lib->set_item_mesh(0, mesh);
	}
	// The references are dropped first, so the library, mesh and material are let go while the
	// base fixture still stands.
	void TearDown() override {
		lib = Ref<MeshLibrary>();
		material = Ref<FixedMaterial>();
		SpatialTreeTest::TearDown();
	}

	// Only x is set, so this finds octants at y 0 and z 0 outside any area. The result is
	// dereferenced without a check, so the octant must exist.
	static const GridMap::Octant &octant(GridMap *p_map, int p_x) {
		GridMap::OctantKey ok;
		ok.x = p_x;
		return *p_map->get_octants()[ok];
	}
	// The recording server keeps the calls it was sent, so the last scenario sent counts as the
	// current one. An instance that was never given a scenario yields an empty Variant.
	Variant scenario_of(RID p_instance) const {
		std::vector<std::vector<Variant> > sent = sent_to("instance_set_scenario", p_instance);
		return sent.empty() ? Variant() : sent.back()[0];
	}
	// Two cells in octant 0 and one in octant 1, in the world.
	GridMap *baked_map() {
		GridMap *map = add_node<GridMap>();
		map->set_theme(lib);
		map->set_cell_item(0, 0, 0, 0);
		map->set_cell_item(1, 0, 0, 0);
		map->set_cell_item(4, 0, 0, 0);
		// Runs the rebuilds queued by the edits before the bake starts, so the bake works on
		// octants that are up to date.
		mq->flush();
		OutputCapture quiet;
		map->bake_geometry();
		return map;
	}
};

TEST_F(GridMapBakeTest, EachOctantIsMergedAndShownInPlaceOfItsItems) {
	GridMap *map = add_node<GridMap>();
	map->set_theme(lib);
	map->set_cell_item(0, 0, 0, 0);
	map->set_cell_item(1, 0, 0, 0);
	map->set_cell_item(4, 0, 0, 0);
	mq->flush();
	OutputCapture capture;
	map->bake_geometry();
	EXPECT_NE(capture.text().find("baking 0/2\nbaking 1/2\n"), std::string::npos) << capture.text();
	// An octant's two forms trade places through the scenario: the baked instance is in the
	// world's scenario, and the item instances are sent an empty one so that nothing is drawn
	// twice.
	const Variant world = rid_arg(map->get_world()->get_scenario());
	for (int x : { 0, 1 }) {
		SCOPED_TRACE(x);
		const GridMap::Octant &g = octant(map, x);
		ASSERT_TRUE(g.baked.is_valid());
		EXPECT_EQ(scenario_of(g.bake_instance), world);
		EXPECT_EQ(scenario_of(g.items[0].multimesh_instance), rid_arg(RID()));
	}
	// Octant 0 holds both cells' triangles, relative to the octant.
	EXPECT_EQ(octant(map, 0).baked->get_aabb(), AABB(Vector3(1, 1, 1), Vector3(3, 1, 0)));
	// The triangle spans 0..1 on x and y, and centring in a cell of size 2 moves it by 1. In
	// octant 0 the cells give x 1..2 and 3..4, hence a width of 3. Cell 4 lies at x 9 in the map
	// but is stored as 1, relative to the octant's origin at 8.
	EXPECT_EQ(octant(map, 1).baked->get_aabb(), AABB(Vector3(1, 1, 1), Vector3(1, 1, 0)));
	// The item's own material never gains the colour array.
	EXPECT_FALSE(material->get_fixed_flag(FixedMaterial::FLAG_USE_COLOR_ARRAY));

	// Baking again clears the first bake: its instance is freed.
	RID first = octant(map, 0).bake_instance;
	{
		OutputCapture quiet;
		map->bake_geometry();
	}
	// Exactly one free call, so the old instance is neither leaked nor freed twice.
	EXPECT_EQ(sent_to("free", first).size(), 1u);
}

TEST_F(GridMapBakeTest, EditingABakedOctantGivesItsOtherItemsBackToTheScenario) {
	GridMap *map = baked_map();
	const Variant world = rid_arg(map->get_world()->get_scenario());
	// Noted before the edit, because dropping the bake also drops the octant's hold on this
	// instance.
	RID bake = octant(map, 0).bake_instance;
	// Cell 0 keeps octant 0 alive, so the octant can be examined afterwards. There is no flush
	// before the checks: the bake goes and the items return within the call itself.
	map->set_cell_item(1, 0, 0, -1);
	EXPECT_FALSE(octant(map, 0).baked.is_valid());
	EXPECT_EQ(sent_to("free", bake).size(), 1u);
	EXPECT_EQ(scenario_of(octant(map, 0).items[0].multimesh_instance), world);
	// The other octant keeps its bake until baking is switched off.
	EXPECT_TRUE(octant(map, 1).baked.is_valid());
	map->set_bake(false);
	EXPECT_FALSE(octant(map, 1).baked.is_valid());
	EXPECT_EQ(scenario_of(octant(map, 1).items[0].multimesh_instance), world);
}

TEST_F(GridMapBakeTest, ScaledCellsAreBakedAsDrawn) {
	GridMap *map = add_node<GridMap>();
	map->set_theme(lib);
	// Without centring the cell's origin is 0, so the box shows the scale alone: the 1 by 1
	// triangle becomes 0.5 by 0.5.
	map->set_center_x(false);
	map->set_center_y(false);
	map->set_center_z(false);
	map->set_cell_scale(0.5);
	map->set_cell_item(0, 0, 0, 0);
	mq->flush();
	OutputCapture quiet;
	map->bake_geometry();
	EXPECT_EQ(octant(map, 0).baked->get_aabb(), AABB(Vector3(), Vector3(0.5, 0.5, 0)));
}

TEST_F(GridMapBakeTest, BakesSurviveTheStoredFormWithAreasInTheWorld) {
	GridMap *map = add_node<GridMap>();
	map->set_theme(lib);
	map->set_cell_item(0, 0, 0, 0);
	map->set_cell_item(9, 0, 0, 0);
	// The area covers cells 8..11, so cell 9 lies in an octant keyed with area 1 and cell 0 in one
	// of area 0. Both kinds of key must find their bake again after loading.
	ASSERT_EQ(map->create_area(1, AABB(Vector3(8, 0, 0), Vector3(4, 1, 1))), OK);
	mq->flush();
	{
		OutputCapture quiet;
		map->bake_geometry();
	}

	// The copy enters the world before its properties are set, so its octants, areas and bakes are
	// all restored on a live node.
	GridMap *back = add_node<GridMap>();
	List<PropertyInfo> props;
	map->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		back->set(E->get().name, map->get(E->get().name));
	// Any rebuild queued by the loading runs here, and the restored bakes must outlast it.
	mq->flush();
	const Variant world = rid_arg(back->get_world()->get_scenario());
	ASSERT_EQ(back->get_octants().size(), 2);
	for (const Map<GridMap::OctantKey, GridMap::Octant *>::Element *E = back->get_octants().front(); E; E = E->next()) {
		SCOPED_TRACE(E->key().area);
		ASSERT_TRUE(E->get()->baked.is_valid());
		EXPECT_EQ(scenario_of(E->get()->bake_instance), world);
	}
}

TEST_F(GridMapBakeTest, BlockedDirectionalLightsDarkenTheFloor) {
	// A floor cell under a wider roof cell, both facing up; each light
	// shines from straight above, so the roof blocks every floor vertex.
	auto quad = [](float p_half) {
		Ref<Mesh> mesh = memnew(Mesh);
		DVector<Vector3> verts;
		for (const Vector3 &v : { Vector3(-1, 0, -1), Vector3(-1, 0, 1), Vector3(1, 0, -1), Vector3(1, 0, -1), Vector3(-1, 0, 1), Vector3(1, 0, 1) })
			verts.push_back(v * p_half);
		Array arrays;
		arrays.resize(Mesh::ARRAY_MAX);
		arrays[Mesh::ARRAY_VERTEX] = verts;
		mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, arrays);
		return mesh;
	};
	lib->create_item(1);
	lib->set_item_mesh(1, quad(1));
	lib->create_item(2);
	lib->set_item_mesh(2, quad(3));

	// The darkening values do not multiply: 0.3 and 0.6 together give a shade of 0.6, not 0.18.
	const struct {
		std::vector<float> darkening; // one directional light above each
		float shade;
	} cases[] = { { {}, 1 }, { { 0.3f }, 0.3f }, { { 0.3f, 0.6f }, 0.6f } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.darkening.size());
		GridMap *map = add_node<GridMap>();
		map->set_theme(lib);
		map->set_cell_item(0, 0, 0, 1);
		map->set_cell_item(0, 2, 0, 2);
		for (float d : c.darkening) {
			DirectionalLight *sun = memnew(DirectionalLight);
			map->add_child(sun);
			sun->set_transform(Transform(Matrix3(Vector3(1, 0, 0), Math_PI / 2), Vector3()));
			sun->set_parameter(Light::PARAM_SHADOW_DARKENING, d);
		}
		mq->flush();
		{
			OutputCapture quiet;
			map->bake_geometry();
		}
		Array baked_arrays = octant(map, 0).baked->surface_get_arrays(0);
		DVector<Vector3> v = baked_arrays[Mesh::ARRAY_VERTEX];
		DVector<Color> col = baked_arrays[Mesh::ARRAY_COLOR];
		// Both quads end up in one surface, 6 + 6 vertices. The sizes are asserted because the
		// loop below indexes up to 11.
		ASSERT_EQ(v.size(), 12);
		ASSERT_EQ(col.size(), 12);
		for (int i = 0; i < 12; i++) {
			// Centred cells put the floor at y 1 and the roof, in cell 2, at y 5, so a limit of 2
			// separates them. Both cells are in octant 0.
			const float want = v[i].y < 2 ? c.shade : 1; // nothing is above the roof
			EXPECT_EQ(col[i], Color(want, want, want, 1)) << i;
		}
		// The lights are children of the map and are deleted with it, so the next case starts with
		// only its own.
		root()->remove_child(map);
		memdelete(map);
	}
}

TEST_F(GridMapBakeTest, BakedLightLinksOnEnteringUnderABakedLightInstance) {
	BakedLightInstance *baked = add_node<BakedLightInstance>();
	GridMap *map = memnew(GridMap);
	map->set_theme(lib);
	map->set_cell_item(0, 0, 0, 0);
	map->set_use_baked_light(true); // outside the world: only stored
	EXPECT_TRUE(map->is_using_baked_light());
	// The instance exists before the map enters the world, and the same one is followed through
	// linking and unlinking.
	RID inst = octant(map, 0).items[0].multimesh_instance;
	const Variant none = rid_arg(RID());
	EXPECT_EQ(sent_to("instance_geometry_set_baked_light", inst).back(), std::vector<Variant>({ none }));
	baked->add_child(map);
	const Variant linked = rid_arg(baked->get_baked_light_instance());
	EXPECT_EQ(sent_to("instance_geometry_set_baked_light", inst).back(), std::vector<Variant>({ linked }));
	// The library has no item 1 here; the entry and its instance are made all the same.
	map->set_cell_item(0, 0, 1, 1); // a new entry gets the link when made
	EXPECT_EQ(sent_to("instance_geometry_set_baked_light", octant(map, 0).items[1].multimesh_instance).back(), std::vector<Variant>({ linked }));
	map->set_use_baked_light(false);
	EXPECT_EQ(sent_to("instance_geometry_set_baked_light", inst).back(), std::vector<Variant>({ none }));
}

} // namespace
