/*************************************************************************/
/*  test_grid_map_pixels.cpp                                             */
/*************************************************************************/
// A grid map drawn for real: the scene tree over the concrete visual server
// and the GLES2 driver on llvmpipe, compared with a reference picture
// (checked by eye once) under tests/modules/gridmap/data/ref/. Cells of two
// items, one rotated, in two octants, under a moved node.

#include "scene/scene_pixels_test_util.h"

#include "modules/gridmap/grid_map.h"
#include "modules/gridmap/register_types.h"
#include "scene/3d/camera.h"
#include "scene/3d/light.h"
#include "support/image_compare.h"

namespace {

// A box of p_size (x, y, z) from the origin, with face normals.
Ref<Mesh> grid_pixels_box(const Vector3 &p_size) {
	DVector<Vector3> verts, normals;
	for (int axis = 0; axis < 3; axis++) {
		for (int side = 0; side < 2; side++) {
			Vector3 n;
			n[axis] = side ? 1 : -1;
			const int u = (axis + 1) % 3, v = (axis + 2) % 3;
			Vector3 c[4];
			for (int k = 0; k < 4; k++) {
				c[k][axis] = side ? p_size[axis] : 0;
				c[k][u] = (k == 1 || k == 2) ? p_size[u] : 0;
				c[k][v] = (k >= 2) ? p_size[v] : 0;
			}
			const int order[2][6] = { { 0, 2, 1, 0, 3, 2 }, { 0, 1, 2, 0, 2, 3 } };
			for (int k : order[side]) {
				verts.push_back(c[k]);
				normals.push_back(n);
			}
		}
	}
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	arrays[Mesh::ARRAY_VERTEX] = verts;
	arrays[Mesh::ARRAY_NORMAL] = normals;
	Ref<Mesh> mesh = memnew(Mesh);
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, arrays);
	return mesh;
}

class GridMapPixels : public varlo_test::ScenePixelTest {
protected:
	static constexpr int PX = 64;
	Size2i screen_size() const override { return Size2i(PX, PX); }
	int message_queue_bytes() const override { return 8192; }

	void SetUp() override {
		varlo_test::ScenePixelTest::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			register_gridmap_types();
		}
	}
};

TEST_F(GridMapPixels, CellsOfTwoItemsUnderAMovedNode) {
	Camera *cam = memnew(Camera);
	cam->make_current();
	tree->get_root()->add_child(cam);
	cam->look_at_from_pos(Vector3(3, 5, 6), Vector3(0, 0.5f, 0), Vector3(0, 1, 0));
	DirectionalLight *sun = memnew(DirectionalLight);
	tree->get_root()->add_child(sun);
	sun->look_at_from_pos(Vector3(-2, 5, 3), Vector3(), Vector3(0, 1, 0));

	Ref<MeshLibrary> lib = memnew(MeshLibrary);
	lib->create_item(0);
	lib->set_item_mesh(0, grid_pixels_box(Vector3(1, 0.25f, 1)));
	lib->create_item(1);
	lib->set_item_mesh(1, grid_pixels_box(Vector3(0.5f, 2, 0.5f)));

	GridMap *map = memnew(GridMap);
	tree->get_root()->add_child(map);
	map->set_transform(Transform(Matrix3(), Vector3(-3, 0, -3)));
	map->set_theme(lib);
	map->set_cell_size(1);
	map->set_center_y(false);
	for (int x = 0; x < 6; x++)
		for (int z = 0; z < 6; z++)
			map->set_cell_item(x, 0, z, 0);
	map->set_cell_item(1, 1, 1, 1);
	map->set_cell_item(4, 1, 4, 1, 16); // tipped over, in the next octant
	frame();
	frame(); // the second frame draws what the first one's flush placed
	const std::string rgba = varlo_test::GLTestContext::read_pixels(0, 0, PX, PX);
	EXPECT_TRUE(varlo_test::image_matches_reference(varlo_test::image_from_rgba((const uint8_t *)rgba.data(), PX, PX, true),
			"modules/gridmap/data/ref/two_items_moved.png", 2, 8));
}

} // namespace
