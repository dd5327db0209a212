/*************************************************************************/
/*  test_visual_instance.cpp                                             */
/*************************************************************************/
// VisualInstance and GeometryInstance over the recording server: the
// instance in and out of the world's scenario, the transform pushed once per
// flush, visibility combined with the ancestors', the flag and margin checks,
// and the links to rooms, samplers and baked lights.

#include "spatial_test_util.h"

#include "scene/3d/baked_light_instance.h"
#include "scene/3d/light.h"
#include "scene/3d/room_instance.h"
#include "scene/3d/test_cube.h"
#include "scene/resources/world.h"

#include <math.h>

namespace {

using VisualInstanceTest = SpatialTreeTest;

// Follows one instance from creation through entering, moving and leaving to its release. The log
// is cleared between stages, so each check sees only the calls of its own stage.
TEST_F(VisualInstanceTest, InstanceJoinsTheScenarioAndFollowsTheTransformOncePerFlush) {
	TestCube *cube = memnew(TestCube);
	const RID inst = cube->get_instance();
	// The helper lists the arguments of every matching call without the leading instance RID, so
	// this means exactly one call, made before the cube is in any tree.
	EXPECT_EQ(sent_to("instance_attach_object_instance_ID", inst), std::vector<std::vector<Variant> >({ { (int)cube->get_instance_ID() } }));
	vs->clear_log();

	root()->add_child(cube);
	const Variant scenario = rid_arg(tree->get_root()->find_world()->get_scenario());
	EXPECT_EQ(sent_to("instance_set_scenario", inst), std::vector<std::vector<Variant> >({ { scenario } }));
	EXPECT_TRUE(sent_to("instance_set_transform", inst).empty()); // waits for the flush

	cube->set_translation(Vector3(1, 0, 0));
	// Two moves before one flush: the server gets a single transform with x = 2 and never hears of
	// x = 1.
	cube->set_translation(Vector3(2, 0, 0));
	frame();
	EXPECT_EQ(sent_to("instance_set_transform", inst), std::vector<std::vector<Variant> >({ { Transform(Matrix3(), Vector3(2, 0, 0)) } }));

	vs->clear_log();
	root()->remove_child(cube);
	// The raw log is read here because the helper looks at one call name at a time and would lose
	// the order between different calls.
	std::vector<String> order;
	for (const FakeVisualServer::Call &c : vs->calls())
		if (!c.args.empty() && c.args[0] == rid_arg(inst))
			order.push_back(c.name);
	EXPECT_EQ(order, std::vector<String>({ "instance_set_scenario", "instance_set_room", "instance_attach_skeleton", "instance_geometry_set_baked_light_sampler" }));
	// An empty RID as the scenario takes the instance out of the world; the instance itself lives
	// on until the cube is deleted.
	EXPECT_EQ(sent_to("instance_set_scenario", inst).back(), std::vector<Variant>({ rid_arg(RID()) }));
	memdelete(cube);
	EXPECT_FALSE(vs->is_live(inst));
}

TEST_F(VisualInstanceTest, GeometryIsDrawnOnlyWhenItAndEveryAncestorIsVisible) {
	LogSpatial *a = add("a");
	TestCube *cube = add_node<TestCube>(a);
	const RID inst = cube->get_instance();
	// Picks the newest visibility value sent for the cube, which is the one the server now holds.
	// Other flags go through the same call, so they are filtered out by the first argument; the
	// second is the value.
	auto last_visible = [&]() {
		std::vector<std::vector<Variant> > v;
		for (const std::vector<Variant> &args : sent_to("instance_geometry_set_flag", inst))
			if (args[0] == Variant((int)VisualServer::INSTANCE_FLAG_VISIBLE))
				v.push_back(args);
		return v.empty() ? Variant() : v.back()[1];
	};
	EXPECT_EQ(last_visible(), Variant(true));
	a->hide();
	EXPECT_EQ(last_visible(), Variant(false));
	// Hiding an ancestor changes only what is sent. The cube's own flag stays on, which is how
	// showing the ancestor can bring it back.
	EXPECT_TRUE(cube->get_flag(GeometryInstance::FLAG_VISIBLE));
	a->show();
	EXPECT_EQ(last_visible(), Variant(true));
	cube->set_flag(GeometryInstance::FLAG_VISIBLE, false);
	EXPECT_EQ(last_visible(), Variant(false));
	// With the cube's own flag off, toggling the ancestor must not make it visible again.
	a->hide();
	a->show();
	EXPECT_EQ(last_visible(), Variant(false));

	// An unchanged flag sends nothing.
	vs->clear_log();
	cube->set_flag(GeometryInstance::FLAG_CAST_SHADOW, true);
	EXPECT_EQ(vs->count("instance_geometry_set_flag"), 0);
}

TEST_F(VisualInstanceTest, BadFlagsAndMarginsAreRefused) {
	TestCube cube;
	varlo_test::OutputCapture capture;
	// An index outside the flag range is refused by setter and getter alike, each with its own
	// error, and the getter then answers false.
	cube.set_flag(GeometryInstance::Flags(8), true);
	EXPECT_FALSE(cube.get_flag(GeometryInstance::Flags(8)));
	cube.set_extra_cull_margin(2);
	cube.set_extra_cull_margin(-1);
	// NaN needs a check of its own: NaN < 0 is false, so it would slip past the test for negative
	// margins. After both refusals the margin is still 2.
	cube.set_extra_cull_margin(NAN);
	EXPECT_EQ(cube.get_extra_cull_margin(), 2);
	// Zero is the smallest margin accepted, so it replaces the 2 without an error.
	cube.set_extra_cull_margin(0);
	EXPECT_EQ(cube.get_extra_cull_margin(), 0);
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Index p_flag out of size (FLAG_MAX).", "Index p_flag out of size (FLAG_MAX).", "Condition ' p_margin<0 ' is true.", "Condition ' Math::is_nan(p_margin) ' is true." }));
}

TEST_F(VisualInstanceTest, DrawRangeSendsBothEnds) {
	TestCube cube;
	// Either setter sends the pair, with the end not yet set at its default: first 2 and 0, then 2
	// and 5.
	cube.set_draw_range_begin(2);
	cube.set_draw_range_end(5);
	EXPECT_EQ(sent_to("instance_geometry_set_draw_range", cube.get_instance()), std::vector<std::vector<Variant> >({ { 2.0, 0.0 }, { 2.0, 5.0 } }));
}

TEST_F(VisualInstanceTest, NearestRoomOrSamplerWins) {
	// Two opposite nestings: a sampler inside a room, and a room inside a sampler. The search goes
	// up from the node and stops at the first ancestor that fits, so the outer one must not be
	// sent.
	Room *room = add_node<Room>();
	BakedLightSampler *sampler = add_node<BakedLightSampler>(room);
	TestCube *below_sampler = add_node<TestCube>(sampler);
	OmniLight *light_below_sampler = add_node<OmniLight>(sampler);
	BakedLightSampler *sampler2 = add_node<BakedLightSampler>();
	Room *room2 = add_node<Room>(sampler2);
	TestCube *below_room = add_node<TestCube>(room2);

	EXPECT_EQ(sent_to("instance_geometry_set_baked_light_sampler", below_sampler->get_instance()), std::vector<std::vector<Variant> >({ { rid_arg(sampler->get_instance()) } }));
	EXPECT_TRUE(sent_to("instance_set_room", below_sampler->get_instance()).empty());
	// A light is no geometry: it walks on to the room.
	EXPECT_EQ(sent_to("instance_set_room", light_below_sampler->get_instance()), std::vector<std::vector<Variant> >({ { rid_arg(room->get_instance()) } }));
	EXPECT_EQ(sent_to("instance_set_room", below_room->get_instance()), std::vector<std::vector<Variant> >({ { rid_arg(room2->get_instance()) } }));
	EXPECT_TRUE(sent_to("instance_geometry_set_baked_light_sampler", below_room->get_instance()).empty());
}

TEST_F(VisualInstanceTest, BakedLightIsFollowedAndConnectedOnce) {
	BakedLightInstance *bli = add_node<BakedLightInstance>();
	// A plain node sits between the baked light and the cube, so the search has to look past the
	// direct parent.
	Node *plain = memnew(Node);
	bli->add_child(plain);
	TestCube *cube = add_node<TestCube>(plain);
	const RID inst = cube->get_instance();

	cube->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true);
	EXPECT_EQ(sent_to("instance_geometry_set_baked_light", inst).back(), std::vector<Variant>({ rid_arg(RID()) })); // no data yet

	Ref<BakedLight> bl = memnew(BakedLight);
	// The cube is not touched here. It learns of the new data through the baked light's signal and
	// then sends the RID of the light's instance, not of the resource.
	bli->set_baked_light(bl);
	EXPECT_EQ(sent_to("instance_geometry_set_baked_light", inst).back(), std::vector<Variant>({ rid_arg(bli->get_instance()) }));

	// Leaving and entering again must not pile up connections: a second one would make the cube
	// react twice to each change.
	plain->remove_child(cube);
	plain->add_child(cube);
	List<Object::Connection> conns;
	bli->get_signal_connection_list("baked_light_changed", &conns);
	EXPECT_EQ(conns.size(), 1);

	vs->clear_log();
	// Turning the flag off both clears the link on the server and drops the signal connection.
	cube->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, false);
	EXPECT_EQ(sent_to("instance_geometry_set_baked_light", inst).back(), std::vector<Variant>({ rid_arg(RID()) }));
	conns.clear();
	bli->get_signal_connection_list("baked_light_changed", &conns);
	EXPECT_EQ(conns.size(), 0);
}

TEST_F(VisualInstanceTest, TransformedBoxIsTheLocalBoxInWorldSpace) {
	TestCube *cube = add_node<TestCube>();
	// Along X the local box runs from -1 to 1; scaled by 2 it runs from -2 to 2, and moved by 10
	// from 8 to 12, hence position 8 and size 4. Y and Z keep -1 and size 2, and the local box is
	// unchanged.
	cube->set_transform(Transform(Matrix3().scaled(Vector3(2, 1, 1)), Vector3(10, 0, 0)));
	EXPECT_EQ(cube->get_transformed_aabb(), AABB(Vector3(8, -1, -1), Vector3(4, 2, 2)));
	EXPECT_EQ(cube->get_aabb(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	EXPECT_EQ(cube->get_faces(VisualInstance::FACES_SOLID).size(), 0);
}

} // namespace
