/*************************************************************************/
/*  test_vehicle_joints_file.cpp                                         */
/*************************************************************************/
// A scene of a collision polygon, the five joints and a vehicle with a
// wheel, saved in the binary and the XML scene formats and loaded again:
// every setting comes back, and once in the tree the copies build their
// server objects from what was stored.
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/math/geometry.h"
#include "scene/3d/collision_polygon.h"
#include "scene/3d/physics_3d_scene_test_util.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/physics_joint.h"
#include "scene/3d/vehicle_body.h"
#include "scene/resources/packed_scene.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using varlo_test::OutputCapture;

// The whole outline as one piece.
Vector<Vector<Vector2> > one_piece(const Vector<Vector2> &p_polygon) {
	// The outline is handed back unsplit, as a list with one entry. That suits the triangle used
	// below, which is convex already; a concave outline would stay concave.
	Vector<Vector<Vector2> > pieces;
	pieces.push_back(p_polygon);
	return pieces;
}

// Builds one rig in code, packs it once, then puts each saved format through the same checks. The
// expected values are written out as literals, because the rig itself is gone by the time the
// copies are read.
TEST_F(PhysicsNodesFileTest, PolygonsJointsAndVehiclesRoundTripThroughBothFormats) {
	// The hook is a static pointer shared by everything in the process that uses Geometry, so it
	// is set before the polygon gets its points, stays in place while the copies are built, and is
	// cleared at the end.
	Geometry::_decompose_func = one_piece;
	Spatial *rig = memnew(Spatial);
	rig->set_name("Rig");
	StaticBody *wall = own<StaticBody>("Wall", rig);
	// The third argument makes the wall the parent instead of the rig. The shape belongs to the
	// body above it, and the copy is later looked up as Wall/Outline.
	CollisionPolygon *outline = own<CollisionPolygon>("Outline", rig, wall);
	DVector<Vector2> tri;
	for (Vector2 p : { Vector2(0, 0), Vector2(2, 0), Vector2(0, 1) })
		tri.push_back(p);
	outline->set_depth(3);
	outline->set_polygon(tri);
	outline->set_build_mode(CollisionPolygon::BUILD_TRIANGLES);
	RigidBody *door = own<RigidBody>("Door", rig);
	door->set_translation(Vector3(0, 2, 0));
	// With a shape the door has the inertia its joints' rows divide by.
	own<CollisionShape>("Shape", rig, door)->set_shape(box(Vector3(0.5, 1, 0.1)));

	HingeJoint *hinge = own<HingeJoint>("Hinge", rig);
	// Paths start at the joint itself: up to the rig, then down to the sibling. They name nothing
	// above the rig, so they resolve the same way in every copy.
	hinge->set_node_a(NodePath("../Wall"));
	hinge->set_node_b(NodePath("../Door"));
	hinge->set_solver_priority(4);
	// The property takes degrees while the parameter behind it holds radians: 30 becomes about
	// 0.5236, which is what the loaded joint is compared with. The lower angle of -20 (about
	// -0.349) and the swing span of 10 (about 0.1745) work the same way.
	hinge->set("angular_limit/upper", 30.0);
	hinge->set_flag(HingeJoint::FLAG_ENABLE_MOTOR, true);
	hinge->set_param(HingeJoint::PARAM_MOTOR_TARGET_VELOCITY, 2.5);
	Generic6DOFJoint *six = own<Generic6DOFJoint>("Six", rig);
	six->set_node_a(NodePath("../Door"));
	six->set("angular_limit_z/lower_angle", -20.0);
	// Only the Y axis loses its linear limit. The copy is asked about X as well, where the flag
	// must still be on, so a mix-up between the axes on saving or loading would show.
	six->set_flag_y(Generic6DOFJoint::FLAG_ENABLE_LINEAR_LIMIT, false);
	six->set_param_x(Generic6DOFJoint::PARAM_LINEAR_UPPER_LIMIT, 0.75);
	SliderJoint *slider = own<SliderJoint>("Slider", rig);
	// The slider, cone and pin joints are given no nodes. Only their stored parameters are
	// compared below, not a joint on the server.
	slider->set_param(SliderJoint::PARAM_LINEAR_LIMIT_UPPER, 4);
	ConeTwistJoint *cone = own<ConeTwistJoint>("Cone", rig);
	cone->set("swing_span", 10.0);
	PinJoint *pin = own<PinJoint>("Pin", rig);
	pin->set_param(PinJoint::PARAM_DAMPING, 2);

	VehicleBody *car = own<VehicleBody>("Car", rig);
	car->set_mass(55);
	car->set_friction(0.5);
	car->set_engine_force(3);
	car->set_brake(0.25);
	car->set_steering(0.125);
	VehicleWheel *wheel = own<VehicleWheel>("Wheel", rig, car);
	wheel->set_translation(Vector3(1, 0, 2));
	// Neither 0.4 nor 0.3 has an exact binary form, yet both are compared exactly after loading,
	// so the text format has to write enough digits to give back the same float.
	wheel->set_radius(0.4);
	wheel->set_suspension_rest_length(0.3);
	wheel->set_suspension_travel(0.5);
	wheel->set_suspension_stiffness(20);
	wheel->set_suspension_max_force(1000);
	wheel->set_damping_compression(1.5);
	wheel->set_damping_relaxation(2.5);
	wheel->set_friction_slip(8);
	wheel->set_use_as_traction(true);
	wheel->set_use_as_steering(true);

	Ref<PackedScene> scene = memnew(PackedScene);
	// Packing copies the node data into the resource, so the rig can be freed before anything is
	// saved. Only nodes owned by the packed root are kept.
	ASSERT_EQ(scene->pack(rig), OK);
	memdelete(rig);

	for (const char *path : { "res://rig.scn", "res://rig.xml" }) {
		SCOPED_TRACE(path);
		{
			// Keeps whatever saving prints out of the test output. The inner block ends this
			// capture before the one that checks the copy begins.
			OutputCapture quiet;
			ASSERT_EQ(ResourceSaver::save(path, scene), OK);
		}
		// The last argument bypasses the resource cache, so the scene is read back from the file
		// just written.
		Ref<PackedScene> loaded = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(loaded.is_valid());
		// From here on nothing may be printed: instancing, entering the tree, the physics step and
		// every lookup are covered by the check for empty text at the end of the pass.
		OutputCapture out;
		Node *copy = loaded->instance();
		ASSERT_NE(copy, nullptr);
		root()->add_child(copy);

		CollisionPolygon *o = Object::cast_to<CollisionPolygon>(copy->get_node(NodePath("Wall/Outline")));
		ASSERT_NE(o, nullptr);
		EXPECT_EQ(o->get_polygon().size(), 3);
		EXPECT_EQ(o->get_polygon()[1], Vector2(2, 0));
		EXPECT_EQ(o->get_depth(), 3.0f);
		EXPECT_EQ(o->get_build_mode(), CollisionPolygon::BUILD_TRIANGLES);
		StaticBody *w = Object::cast_to<StaticBody>(copy->get_node(NodePath("Wall")));
		run(1);
		// One triangle in the outline gives one shape, counted both on the node and on its server
		// body.
		ASSERT_EQ(w->get_shape_count(), 1);
		EXPECT_EQ(ps->body_get_shape_count(w->get_rid()), 1);

		HingeJoint *h = Object::cast_to<HingeJoint>(copy->get_node(NodePath("Hinge")));
		ASSERT_NE(h, nullptr);
		// As text: the binary format gives the path an empty property name
		// where the original has none, and the two paths compare unequal.
		EXPECT_EQ(String(h->get_node_b()), String("../Door"));
		EXPECT_EQ(h->get_solver_priority(), 4);
		EXPECT_FLOAT_EQ(h->get_param(HingeJoint::PARAM_LIMIT_UPPER), Math::deg2rad(30.0));
		EXPECT_TRUE(h->get_flag(HingeJoint::FLAG_ENABLE_MOTOR));
		// Giving the hinge an upper limit does not switch limiting on. This flag was never set, so
		// it has to come back off while the motor flag comes back on.
		EXPECT_FALSE(h->get_flag(HingeJoint::FLAG_USE_LIMIT));
		ASSERT_TRUE(h->get_joint().is_valid());
		// Asking the server, and not just the node, shows that the stored settings were passed on
		// when the joint was created.
		EXPECT_EQ(ps->joint_get_solver_priority(h->get_joint()), 4);
		EXPECT_EQ(ps->hinge_joint_get_param(h->get_joint(), PhysicsServer::HINGE_JOINT_MOTOR_TARGET_VELOCITY), 2.5f);
		Generic6DOFJoint *s = Object::cast_to<Generic6DOFJoint>(copy->get_node(NodePath("Six")));
		ASSERT_NE(s, nullptr);
		EXPECT_FLOAT_EQ(s->get_param_z(Generic6DOFJoint::PARAM_ANGULAR_LOWER_LIMIT), Math::deg2rad(-20.0));
		EXPECT_FALSE(s->get_flag_y(Generic6DOFJoint::FLAG_ENABLE_LINEAR_LIMIT));
		EXPECT_TRUE(s->get_flag_x(Generic6DOFJoint::FLAG_ENABLE_LINEAR_LIMIT));
		EXPECT_EQ(s->get_param_x(Generic6DOFJoint::PARAM_LINEAR_UPPER_LIMIT), 0.75f);
		EXPECT_TRUE(s->get_joint().is_valid()); // the door tied to the world
		EXPECT_EQ(Object::cast_to<SliderJoint>(copy->get_node(NodePath("Slider")))->get_param(SliderJoint::PARAM_LINEAR_LIMIT_UPPER), 4.0f);
		EXPECT_FLOAT_EQ(Object::cast_to<ConeTwistJoint>(copy->get_node(NodePath("Cone")))->get_param(ConeTwistJoint::PARAM_SWING_SPAN), Math::deg2rad(10.0));
		EXPECT_EQ(Object::cast_to<PinJoint>(copy->get_node(NodePath("Pin")))->get_param(PinJoint::PARAM_DAMPING), 2.0f);

		VehicleBody *c = Object::cast_to<VehicleBody>(copy->get_node(NodePath("Car")));
		ASSERT_NE(c, nullptr);
		EXPECT_EQ(c->get_mass(), 55.0f);
		// The mass has to reach the server's body too; a value restored only in the node would
		// pass the line above and fail here.
		EXPECT_EQ(float(ps->body_get_param(c->get_rid(), PhysicsServer::BODY_PARAM_MASS)), 55.0f);
		EXPECT_EQ(c->get_friction(), 0.5f);
		EXPECT_EQ(c->get_engine_force(), 3.0f);
		EXPECT_EQ(c->get_brake(), 0.25f);
		EXPECT_EQ(c->get_steering(), 0.125f);
		VehicleWheel *wh = Object::cast_to<VehicleWheel>(copy->get_node(NodePath("Car/Wheel")));
		ASSERT_NE(wh, nullptr);
		EXPECT_EQ(wh->get_radius(), 0.4f);
		EXPECT_EQ(wh->get_suspension_rest_length(), 0.3f);
		EXPECT_FLOAT_EQ(wh->get_suspension_travel(), 0.5f);
		EXPECT_EQ(wh->get_suspension_stiffness(), 20.0f);
		EXPECT_EQ(wh->get_suspension_max_force(), 1000.0f);
		EXPECT_EQ(wh->get_damping_compression(), 1.5f);
		EXPECT_EQ(wh->get_damping_relaxation(), 2.5f);
		EXPECT_EQ(wh->get_friction_slip(), 8.0f);
		EXPECT_TRUE(wh->is_used_as_traction());
		EXPECT_TRUE(wh->is_used_as_steering());
		EXPECT_EQ(out.text(), "");

		// The copy leaves the tree and is freed before the next format's copy enters, so the two
		// never share the world.
		root()->remove_child(copy);
		memdelete(copy);
	}
	Geometry::_decompose_func = nullptr;
}

} // namespace
