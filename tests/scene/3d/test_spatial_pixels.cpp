/*************************************************************************/
/*  test_spatial_pixels.cpp                                              */
/*************************************************************************/
// 3D scenes built from the scene nodes and drawn for real: a scene tree over
// the concrete visual server and the GLES2 driver on llvmpipe, compared with
// reference pictures (checked by eye once) under tests/scene/3d/data/ref/.
// llvmpipe rasterizes the same way every run; the tolerance of 2 per
// channel and 8 pixels covers rounding between driver builds, not content.

#include "scene/scene_pixels_test_util.h"

#include "scene/3d/camera.h"
#include "scene/3d/light.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/portal.h"
#include "scene/3d/room_instance.h"
#include "scene/3d/skeleton.h"
#include "scene/3d/sprite_3d.h"
#include "scene/3d/test_cube.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "support/image_compare.h"

namespace {

Vector<Point2> square_outline(float p_half) {
	Vector<Point2> v;
	v.push_back(Point2(-p_half, p_half));
	v.push_back(Point2(p_half, p_half));
	v.push_back(Point2(p_half, -p_half));
	v.push_back(Point2(-p_half, -p_half));
	return v;
}

class SpatialPixels : public varlo_test::ScenePixelTest {
protected:
	static constexpr int PX = 64;
	Size2i screen_size() const override { return Size2i(PX, PX); }
	int message_queue_bytes() const override { return 8192; }

	template <class T>
	T *add(Node *p_parent = nullptr) {
		T *n = memnew(T);
		(p_parent ? p_parent : (Node *)tree->get_root())->add_child(n);
		return n;
	}

	// A current camera at p_pos looking at the origin.
	Camera *camera_at(const Vector3 &p_pos) {
		Camera *c = memnew(Camera);
		c->make_current();
		tree->get_root()->add_child(c);
		c->look_at_from_pos(p_pos, Vector3(), Vector3(0, 1, 0));
		return c;
	}

	Image screen() const {
		const std::string rgba = varlo_test::GLTestContext::read_pixels(0, 0, PX, PX);
		return varlo_test::image_from_rgba((const uint8_t *)rgba.data(), PX, PX, true);
	}

	void expect_reference(const char *p_name) {
		frame();
		frame(); // the second frame draws what the first one's flush placed
		EXPECT_TRUE(varlo_test::image_matches_reference(screen(), std::string("scene/3d/data/ref/") + p_name + ".png", 2, 8));
	}
};

TEST_F(SpatialPixels, LitShadowedCubeThroughAPerspectiveCamera) {
	camera_at(Vector3(2.5f, 3, 4.5f));
	TestCube *cube = add<TestCube>();
	cube->set_transform(Transform(Matrix3().scaled(Vector3(0.6f, 0.6f, 0.6f)), Vector3(0, 0.6f, 0)));
	TestCube *floor = add<TestCube>();
	floor->set_transform(Transform(Matrix3().scaled(Vector3(3, 0.05f, 3)), Vector3(0, -0.05f, 0)));
	DirectionalLight *sun = add<DirectionalLight>();
	sun->look_at_from_pos(Vector3(-1, 3, 1), Vector3(), Vector3(0, 1, 0));
	sun->set_project_shadows(true);
	expect_reference("lit_cube_perspective");
}

TEST_F(SpatialPixels, CubeThroughAnOrthogonalCamera) {
	Camera *c = camera_at(Vector3(3, 3, 3));
	c->set_orthogonal(4, 0.1f, 20);
	add<TestCube>();
	DirectionalLight *sun = add<DirectionalLight>();
	sun->look_at_from_pos(Vector3(-1, 2, 3), Vector3(), Vector3(0, 1, 0));
	expect_reference("cube_orthogonal");
}

TEST_F(SpatialPixels, OmniAndSpotLights) {
	camera_at(Vector3(0, 4, 5));
	TestCube *floor = add<TestCube>();
	floor->set_transform(Transform(Matrix3().scaled(Vector3(3, 0.1f, 3)), Vector3(0, -1, 0)));
	OmniLight *omni = add<OmniLight>();
	omni->set_translation(Vector3(-1.5f, 0, 0));
	omni->set_parameter(Light::PARAM_RADIUS, 2);
	omni->set_color(Light::COLOR_DIFFUSE, Color(1, 0.2f, 0.2f));
	SpotLight *spot = add<SpotLight>();
	spot->look_at_from_pos(Vector3(1.5f, 2, 0), Vector3(1.5f, -1, 0), Vector3(0, 0, -1));
	spot->set_parameter(Light::PARAM_RADIUS, 5);
	spot->set_color(Light::COLOR_DIFFUSE, Color(0.2f, 0.2f, 1));
	expect_reference("omni_and_spot");
}

TEST_F(SpatialPixels, SpriteFacingTheCamera) {
	camera_at(Vector3(0, 0, 2));
	Image img(4, 4, false, Image::FORMAT_RGBA);
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 4; x++)
			img.put_pixel(x, y, y < 2 ? (x < 2 ? Color(1, 0, 0) : Color(0, 1, 0)) : (x < 2 ? Color(0, 0, 1) : Color(1, 1, 1)));
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create_from_image(img, 0);
	Sprite3D *s = add<Sprite3D>();
	s->set_texture(tex);
	s->set_pixel_size(0.25f);
	expect_reference("sprite_3d");
	// Upright and not mirrored: red top left, white bottom right.
	expect_pixels({ { 24, 24, "255,0,0" }, { 40, 24, "0,255,0" }, { 24, 40, "0,0,255" }, { 40, 40, "255,255,255" } }, "sprite");
}

// A column of four boxes along Y, skinned to two bones: the lower two
// vertex rows follow bone 0, the upper two bone 1.
Ref<Mesh> skinned_column() {
	DVector<Vector3> vertices, normals;
	DVector<float> bones, weights;
	DVector<int> indices;
	const float ys[4] = { -1, 0, 0, 1 };
	for (int row = 0; row < 4; row++) {
		for (int corner = 0; corner < 2; corner++) {
			vertices.push_back(Vector3(corner ? 0.3f : -0.3f, ys[row], 0));
			normals.push_back(Vector3(0, 0, 1));
			const int bone = row < 2 ? 0 : 1;
			for (int k = 0; k < 4; k++) {
				bones.push_back(k == 0 ? bone : 0);
				weights.push_back(k == 0 ? 1 : 0);
			}
		}
	}
	const int quads[2] = { 0, 4 };
	for (int q : quads) {
		for (int i : { 0, 3, 1, 0, 2, 3 })
			indices.push_back(q + i);
	}
	Array arr;
	arr.resize(VisualServer::ARRAY_MAX);
	arr[VisualServer::ARRAY_VERTEX] = vertices;
	arr[VisualServer::ARRAY_NORMAL] = normals;
	arr[VisualServer::ARRAY_BONES] = bones;
	arr[VisualServer::ARRAY_WEIGHTS] = weights;
	arr[VisualServer::ARRAY_INDEX] = indices;
	Ref<Mesh> mesh = memnew(Mesh);
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, arr);
	Ref<FixedMaterial> mat = memnew(FixedMaterial);
	mat->set_flag(Material::FLAG_UNSHADED, true);
	mat->set_flag(Material::FLAG_DOUBLE_SIDED, true);
	mesh->surface_set_material(0, mat);
	return mesh;
}

TEST_F(SpatialPixels, SkinnedMeshPosedByItsSkeleton) {
	camera_at(Vector3(0, 0, 4));
	Skeleton *sk = add<Skeleton>();
	sk->add_bone("low");
	sk->add_bone("high");
	sk->set_bone_parent(1, 0);
	sk->set_bone_rest(1, Transform(Matrix3(), Vector3(0, 0, 0)));
	MeshInstance *mi = memnew(MeshInstance);
	mi->set_mesh(skinned_column());
	sk->add_child(mi);
	// The upper bone bent sideways about the joint at y = 0.
	sk->set_bone_pose(1, Transform(Matrix3(Vector3(0, 0, 1), -1.0f), Vector3()));
	expect_reference("skinned_column");
}

TEST_F(SpatialPixels, PortalHidesTheRoomBehindItWhenItIsShut) {
	// The camera stands in room A; room B lies behind A's far wall, seen
	// only through a portal pair. A portal faces out of its room, the
	// normal pointing into the room it leads to.
	camera_at(Vector3(0, 0, 4));
	Ref<RoomBounds> ba = memnew(RoomBounds);
	BSP_Tree ta;
	ta.from_aabb(AABB(Vector3(-3, -3, 0), Vector3(6, 6, 6)));
	ba->set_bounds(ta);
	Ref<RoomBounds> bb = memnew(RoomBounds);
	BSP_Tree tb;
	tb.from_aabb(AABB(Vector3(-3, -3, -6), Vector3(6, 6, 6)));
	bb->set_bounds(tb);
	Room *a = add<Room>();
	a->set_room(ba);
	Room *b = add<Room>();
	b->set_room(bb);
	Portal *pa = add<Portal>(a);
	pa->set_transform(Transform(Matrix3(Vector3(0, 1, 0), Math_PI), Vector3()));
	pa->set_shape(square_outline(0.5f));
	Portal *pb = add<Portal>(b);
	pb->set_shape(square_outline(0.5f));
	TestCube *near_cube = add<TestCube>(a);
	near_cube->set_transform(Transform(Matrix3().scaled(Vector3(0.3f, 0.3f, 0.3f)), Vector3(-1, 1, 1)));
	TestCube *far_cube = add<TestCube>(b);
	far_cube->set_transform(Transform(Matrix3().scaled(Vector3(1, 1, 0.5f)), Vector3(0.5f, -0.5f, -3)));
	expect_reference("room_portal_open");

	// Too far to look through: room B and its cube are not drawn.
	pa->set_disable_distance(1);
	pb->set_disable_distance(1);
	expect_reference("room_portal_shut");
}

} // namespace
