/*************************************************************************/
/*  test_rooms_portals.cpp                                               */
/*************************************************************************/
// Rooms, room bounds, portals and baked light over the recording server:
// what each sends, the stored forms, and the refused bad input.

#include "spatial_test_util.h"

#include "scene/3d/baked_light_instance.h"
#include "scene/3d/portal.h"
#include "scene/3d/room_instance.h"
#include "scene/3d/test_cube.h"
#include "scene/resources/baked_light.h"
#include "servers/spatial_sound/spatial_sound_server_sw.h"

#include <initializer_list>

#include <cmath>

namespace {

// Returns a Vector<float> by value, so the portal tests can write a stored shape inline as a
// braced list.
Vector<float> floats(std::initializer_list<float> p_values) {
	Vector<float> v;
	for (float f : p_values)
		v.push_back(f);
	return v;
}

using RoomTest = SpatialTreeTest;

// The last message is the one that counts here: sent_to gives the arguments after the target RID,
// and back() picks the latest base sent for this room. Clearing the resource has to send a null
// RID, or the server would keep the old bounds as the base.
TEST_F(RoomTest, RoomBaseFollowsTheResourceAndTheSubtreeHearsOfIt) {
	Room *room = memnew(Room);
	Ref<RoomBounds> rb = memnew(RoomBounds);
	room->set_room(rb);
	EXPECT_EQ(sent_to("instance_set_base", room->get_instance()).back(), std::vector<Variant>({ rid_arg(rb->get_rid()) }));
	// Bounds just created hold no geometry, so the room reports the default box although it has a
	// resource.
	EXPECT_EQ(room->get_aabb(), AABB());
	root()->add_child(room);
	room->set_room(Ref<RoomBounds>());
	EXPECT_EQ(sent_to("instance_set_base", room->get_instance()).back(), std::vector<Variant>({ rid_arg(RID()) }));
	EXPECT_EQ(room->get_faces(VisualInstance::FACES_ENCLOSING).size(), 0);
}

TEST_F(RoomTest, DegenerateBoundsGiveAnEmptyRoomNotACrash) {
	Ref<RoomBounds> rb = memnew(RoomBounds);
	Room room;
	room.set_room(rb);
	varlo_test::OutputCapture capture;
	// A dictionary missing its keys, then faces all in one plane.
	rb->set("bounds", Dictionary());
	// The room reads its box through the resource at each call, so changes made to rb after
	// set_room show up here without setting it again.
	EXPECT_EQ(room.get_aabb(), AABB());
	// One triangle in the plane z = 0. It spans one unit in x and y and none in z, which is what
	// leaves the solid without volume.
	DVector<Vector3> flat;
	for (const Vector3 &v : { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) })
		flat.push_back(v);
	rb->set("geometry_hint", flat);
	rb->call("regenerate_bsp");
	// A flat box and no planes: reported, nothing inside.
	EXPECT_EQ(room.get_aabb().size.z, 0);
	// The point lies well within the triangle, since 0.2 + 0.2 is less than 1, so it is refused
	// for want of an enclosing solid and not because of its position.
	EXPECT_FALSE(rb->get_bounds().point_is_inside(Vector3(0.2f, 0.2f, 0)));
	EXPECT_FALSE(capture.errors().empty());

	// Wrapped in a voxel shell, the flat faces enclose a thin box.
	rb->call("regenerate_bsp_cubic");
	const AABB box = room.get_aabb();
	// The same point that was outside the flat solid now has to fall within the rebuilt box. The
	// box text is printed on failure because the thickness comes from the voxel size and is not
	// fixed by this test.
	EXPECT_TRUE(box.has_point(Vector3(0.2f, 0.2f, 0))) << String(box).utf8().get_data();
	EXPECT_GT(box.size.z, 0);
}

TEST_F(RoomTest, PortalDefaultsAndItsStoredShape) {
	Portal p;
	// The outline is stored as a flat run of x, y pairs. These eight floats are the four corners
	// (-1, 1), (1, 1), (1, -1) and (-1, -1), a square two units wide.
	EXPECT_TRUE(p.get("shape") == Variant(floats({ -1, 1, 1, 1, 1, -1, -1, -1 })));
	EXPECT_TRUE(p.is_enabled());
	EXPECT_EQ(p.get_disable_distance(), 50);
	EXPECT_FLOAT_EQ(p.get_connect_range(), 0.8f);
	EXPECT_EQ(p.get_disabled_color(), Color(0, 0, 0, 1));
	EXPECT_EQ(p.get_aabb(), AABB());

	const DVector<Face3> faces = p.get_faces(VisualInstance::FACES_ENCLOSING);
	ASSERT_EQ(faces.size(), 4);
	// The opening is returned as a fan around the local origin: four outline points give four
	// triangles, and each has the origin as its first vertex.
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(faces[i].vertex[0], Vector3(0, 0, 0)) << i;
	EXPECT_EQ(p.get_faces(VisualInstance::FACES_SOLID).size(), 0);

	// Six floats pair up as (0, 0), (2, 0) and (2, 2), hence three points.
	p.set("shape", floats({ 0, 0, 2, 0, 2, 2 }));
	EXPECT_EQ(p.get_shape().size(), 3);
}

TEST_F(RoomTest, PortalRefusesOutlinesThatEncloseNothing) {
	const struct {
		std::vector<float> coords;
		// Four means that the default square survived a refused value. The accepted empty outline
		// is the one case that replaces it, leaving zero points.
		int points_after;
		int errors;
	} cases[] = {
		{ { 0, 0, 2 }, 4, 1 }, // odd: not even points
		{ { 0, 0 }, 4, 1 }, // one point
		{ { 0, 0, 1, 1 }, 4, 1 }, // two points
		{ {}, 0, 0 }, // empty: accepted, no opening
		{ { 0, 0, NAN, 1, 1, 1 }, 4, 1 }, // a NaN point: a NaN bounding box
		{ { 0, 0, 1, INFINITY, 1, 1 }, 4, 1 },
		{ { -INFINITY, 0, 1, 1, 1, 0 }, 4, 1 },
	};
	for (const auto &cs : cases) {
		// The trace shows the number of coordinates, not the row, so the three rows with six
		// values share the same label.
		SCOPED_TRACE(cs.coords.size());
		// A new portal for each row, so that a refused outline is compared with the default four
		// points and not with what an earlier row left behind.
		Portal p;
		varlo_test::OutputCapture capture;
		Vector<float> v;
		for (float f : cs.coords)
			v.push_back(f);
		// Goes through the stored property, the way a saved scene would supply the outline. This
		// is where an odd number of floats can arrive at all, since get_shape deals in whole
		// points.
		p.set("shape", v);
		EXPECT_EQ((int)capture.errors().size(), cs.errors);
		EXPECT_EQ(p.get_shape().size(), cs.points_after);
	}
}

TEST_F(RoomTest, SamplerParametersAndResolutionAreChecked) {
	BakedLightSampler s;
	// The box runs from -radius and is twice the radius wide on each axis: radius 1 gives -1 and
	// 2, radius 3 gives -3 and 6.
	EXPECT_EQ(s.get_aabb(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	s.set_param(BakedLightSampler::PARAM_RADIUS, 3);
	EXPECT_EQ(s.get_aabb(), AABB(Vector3(-3, -3, -3), Vector3(6, 6, 6)));
	// Cleared so that the count of zero calls below covers just the refused ones; set_param above
	// may already have sent something.
	vs->clear_log();
	varlo_test::OutputCapture capture;
	// The casts make parameter indices outside the accepted range. Together with the resolutions 3
	// and 33 they account for the four reports, and the refused getter falls back to 0.
	s.set_param(BakedLightSampler::Param(4), 1);
	EXPECT_EQ(s.get_param(BakedLightSampler::Param(-1)), 0);
	s.set_resolution(3);
	s.set_resolution(33);
	EXPECT_EQ(vs->calls().size(), 0u);
	EXPECT_EQ(capture.errors().size(), 4u);
	// Both ends of the range are accepted, 4 and 32, and each reaches the server.
	s.set_resolution(4);
	s.set_resolution(32);
	EXPECT_EQ(vs->count("baked_light_sampler_set_resolution"), 2);
	// A stored number may arrive as a real, so the property has to turn 8.0 into the integer 8.
	s.set("params/resolution", 8.0);
	EXPECT_EQ(s.get_resolution(), 8);
}

TEST_F(RoomTest, BakedLightSendsTheWholeLightmapListOnEveryChange) {
	Ref<BakedLight> bl = memnew(BakedLight);
	Ref<ImageTexture> t = memnew(ImageTexture);
	t->create(1, 1, Image::FORMAT_RGBA);
	// The stored list alternates size and texture, so these four entries describe two lightmaps.
	// The first has no texture.
	Array data;
	data.push_back(Vector2(64, 64));
	data.push_back(Variant());
	// The fractions are dropped, not rounded: 32.9 by 16.2 reads back as 32 by 16.
	data.push_back(Vector2(32.9, 16.2));
	data.push_back(t);
	vs->clear_log();
	bl->set("lightmaps", data);
	EXPECT_EQ(vs->count("baked_light_clear_lightmaps"), 1);
	// The second argument is the slot. A lightmap without a texture still sends a null RID for
	// slot 0, which keeps the textured one at slot 1.
	EXPECT_EQ(sent_to("baked_light_add_lightmap", bl->get_rid()), std::vector<std::vector<Variant> >({ { rid_arg(RID()), 0 }, { rid_arg(t->get_rid()), 1 } }));
	EXPECT_EQ(bl->get_lightmap_gen_size(1), Size2(32, 16));

	vs->clear_log();
	// Erasing slot 0 shifts the rest down, so the texture that was sent with index 1 is sent again
	// with index 0.
	bl->erase_lightmap(0);
	EXPECT_EQ(sent_to("baked_light_add_lightmap", bl->get_rid()), std::vector<std::vector<Variant> >({ { rid_arg(t->get_rid()), 0 } }));
	varlo_test::OutputCapture capture;
	// One lightmap is left, so index 2 is past the end. In the property below, 5 is greater than
	// the count of 1; an index equal to the count would pass that particular check.
	bl->erase_lightmap(2);
	bool valid = true;
	bl->set("lightmaps/5/texture", t, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Index p_idx out of size (lightmaps.size()).", "Condition ' idx>lightmaps.size() ' is true. returned: false" }));
	EXPECT_EQ(bl->get_lightmaps_count(), 1);

	bl->set_format(BakedLight::FORMAT_HDR8);
	bl->set_format(BakedLight::FORMAT_HDR16);
	// The multiplier follows the format: 8.0 goes out for HDR8 and 1.0 for HDR16, in the order the
	// formats were set.
	EXPECT_EQ(sent_to("baked_light_set_lightmap_multiplier", bl->get_rid()), std::vector<std::vector<Variant> >({ { 8.0 }, { 1.0 } }));
}

// A lightmap size no int holds is refused, where it used to be converted
// (undefined); a stored list holding one leaves the lightmaps as they were.
TEST_F(RoomTest, BakedLightRefusesSizesPastTheIntRange) {
	Ref<BakedLight> bl = memnew(BakedLight);
	// The known state that every refused value below must leave untouched: one lightmap of 8 by 4.
	bl->add_lightmap(Ref<Texture>(), Size2(8, 4));
	// The last size is finite but still too large, because 3e9 exceeds the largest 32-bit int,
	// 2147483647.
	for (const Vector2 &bad : { Vector2(NAN, 1), Vector2(1, INFINITY), Vector2(-9.6e30f, 2), Vector2(3e9f, 1) }) {
		SCOPED_TRACE(std::to_string(bad.x) + "," + std::to_string(bad.y));
		Array data;
		// A good pair comes before the bad size. If the list were applied as it is read, the 16 by
		// 16 entry would replace the 8 by 4 one before the refusal.
		data.push_back(Vector2(16, 16));
		data.push_back(Variant());
		data.push_back(bad);
		varlo_test::OutputCapture capture;
		bl->set("lightmaps", data);
		bl->add_lightmap(Ref<Texture>(), bad);
		bl->set_lightmap_gen_size(0, bad);
		// One report from each way in, in call order: the stored list, add_lightmap and
		// set_lightmap_gen_size.
		EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' !baked_light_size_fits(p_data[k]) ' is true.", "Condition ' !baked_light_size_fits(p_gen_size) ' is true.", "Condition ' !baked_light_size_fits(p_size) ' is true." }));
		EXPECT_EQ(bl->get_lightmaps_count(), 1);
		EXPECT_EQ(bl->get_lightmap_gen_size(0), Size2(8, 4));
	}
}

TEST_F(RoomTest, BakedLightInstanceTellsItsGeometryOnlyInTheWorld) {
	BakedLightInstance *bli = memnew(BakedLightInstance);
	// Without a resource the node offers no instance to its geometry, even though it has one of
	// its own on the server.
	EXPECT_EQ(bli->get_baked_light_instance(), RID());
	Ref<BakedLight> bl = memnew(BakedLight);
	bli->set_baked_light(bl); // outside the world: the base only
	EXPECT_EQ(bli->get_baked_light_instance(), bli->get_instance());
	root()->add_child(bli);
	TestCube *cube = memnew(TestCube);
	cube->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true);
	bli->add_child(cube);
	// The geometry is given the RID of the node's instance, not that of the BakedLight resource.
	EXPECT_EQ(sent_to("instance_geometry_set_baked_light", cube->get_instance()).back(), std::vector<Variant>({ rid_arg(bli->get_instance()) }));
	bli->set_baked_light(Ref<BakedLight>());
	EXPECT_EQ(sent_to("instance_geometry_set_baked_light", cube->get_instance()).back(), std::vector<Variant>({ rid_arg(RID()) }));
	// With the resource cleared the box falls back to a unit cube at the origin.
	EXPECT_EQ(bli->get_aabb(), AABB(Vector3(), Vector3(1, 1, 1)));
}

} // namespace

namespace {

// With the positional sound server running, each Room keeps a sound room
// in step; the world gets a sound space from it.
class RoomSoundTest : public SpatialTreeTest {
protected:
	// Made in make_server and freed in TearDown; the fixture owns it.
	SpatialSoundServerSW *ss = nullptr;

	FakeVisualServer *make_server() override {
		ss = memnew(SpatialSoundServerSW); // before the world is made
		return SpatialTreeTest::make_server();
	}
	// The base class goes first, so the sound server is still alive while the tree and the world
	// made after it are taken down.
	void TearDown() override {
		SpatialTreeTest::TearDown();
		memdelete(ss);
	}
};

TEST_F(RoomSoundTest, SoundRoomTakesTheBoundsItEntersWithAndLosesThemWhenCleared) {
	Ref<RoomBounds> rb = memnew(RoomBounds);
	BSP_Tree tree_bounds;
	// The half sizes 1, 2 and 3 differ, so bounds with swapped axes would not compare equal.
	tree_bounds.from_aabb(AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)));
	rb->set_bounds(tree_bounds);
	Room *room = memnew(Room);
	room->set_room(rb); // as a loaded scene does, before the tree
	ASSERT_TRUE(room->get_sound_room().is_valid());
	room->set_simulate_acoustics(true);
	root()->add_child(room);
	EXPECT_EQ(ss->room_get_bounds(room->get_sound_room()).get_aabb(), AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)));
	// On entry the sound room joins the sound space of the world that the tree's root uses.
	EXPECT_EQ(ss->room_get_space(room->get_sound_room()), tree->get_root()->find_world()->get_sound_space());

	room->set_room(Ref<RoomBounds>());
	EXPECT_EQ(ss->room_get_bounds(room->get_sound_room()).get_aabb(), AABB());

	room->set_translation(Vector3(5, 0, 0));
	// The move is delivered with the frame, so the sound room is read after it.
	frame();
	EXPECT_EQ(ss->room_get_transform(room->get_sound_room()).origin, Vector3(5, 0, 0));
	// Leaving the tree detaches the sound room from its space while its RID stays usable. The test
	// owns the node from here and has to free it.
	root()->remove_child(room);
	EXPECT_EQ(ss->room_get_space(room->get_sound_room()), RID());
	memdelete(room);
}

} // namespace
