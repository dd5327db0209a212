/*************************************************************************/
/*  test_physics_2d_nodes_file.cpp                                       */
/*************************************************************************/
// A scene of every 2D physics node with shapes of every kind, packed, saved
// as binary and as XML, loaded and instanced: each node and shape answers
// what it was given, and the bodies hand their loaded shapes to the server.
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/collision_polygon_2d.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/joints_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/2d/ray_cast_2d.h"
#include "scene/physics_2d_node_test_util.h"
#include "scene/resources/capsule_shape_2d.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/concave_polygon_shape_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/resources/segment_shape_2d.h"
#include "scene/resources/shape_line_2d.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Fixture for a save and load round trip. build() makes the scene, the test body packs it and
// writes it into the scratch project, and the server calls recorded by the base class are read
// back through mark() and find(). Values set in build() are paired by hand with the expectations
// in the test, so a change to one needs the same change in the other.
class Physics2DNodesFileTest : public Physics2DNodeTest {
protected:
	varlo_test::ScratchProject project;

	// The project is made before the base fixture starts, and TearDown undoes the two in the
	// opposite order, so the project outlives whatever the base sets up.
	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_physics_nodes", false));
		Physics2DNodeTest::SetUp();
	}
	void TearDown() override {
		Physics2DNodeTest::TearDown();
		project.release();
	}

	// Adds a new named node below p_parent, or directly below p_root when p_parent is null. The
	// owner matters: packing a scene stores only nodes owned by its root, so a child without one
	// would be missing after loading. It is set after add_child because an owner has to be an
	// ancestor already. The parent then frees the node.
	template <class T>
	T *own(const char *p_name, Node *p_root, Node *p_parent = nullptr) {
		T *n = memnew(T);
		n->set_name(p_name);
		(p_parent ? p_parent : p_root)->add_child(n);
		n->set_owner(p_root);
		return n;
	}

	static DVector<Vector2> pts(std::initializer_list<Vector2> p_points) {
		DVector<Vector2> r;
		for (const Vector2 &p : p_points)
			r.push_back(p);
		return r;
	}

	// The scene, built outside the tree.
	Node *build() {
		// The root gets no owner, being the node that is packed. The caller owns it, and deleting
		// it deletes its children too.
		StaticBody2D *level = memnew(StaticBody2D);
		level->set_name("Level");
		level->set_constant_linear_velocity(Vector2(3, 0));
		level->set_friction(0.5);
		level->set_layer_mask(6);
		level->set_one_way_collision_direction(Vector2(0, -1));

		Ref<LineShape2D> line = memnew(LineShape2D);
		// Deliberately not of unit length: the test expects (0, 2) back, so the normal has to be
		// stored as given.
		line->set_normal(Vector2(0, 2));
		line->set_d(4);
		Ref<RayShape2D> ray = memnew(RayShape2D);
		ray->set_length(9);
		Ref<SegmentShape2D> seg = memnew(SegmentShape2D);
		// Only the first end is set; the second keeps its default, which the test expects to be
		// (0, 10) after loading.
		seg->set_a(Vector2(1, 2));
		Ref<CapsuleShape2D> capsule = memnew(CapsuleShape2D);
		capsule->set_height(4);
		// 0.25, like the 0.5 used elsewhere, is exact in binary, so the float comparisons after
		// loading can be exact.
		capsule->set_custom_solver_bias(0.25);
		Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
		convex->set_points(pts({ Vector2(0, 0), Vector2(4, 0), Vector2(0, 4) }));
		Ref<ConcavePolygonShape2D> concave = memnew(ConcavePolygonShape2D);
		// Points are taken in pairs, so these two make one segment.
		concave->set_segments(pts({ Vector2(0, 0), Vector2(8, 0) }));
		CollisionShape2D *cs = own<CollisionShape2D>("Shape", level);
		Ref<CircleShape2D> circle = memnew(CircleShape2D);
		circle->set_radius(7);
		cs->set_shape(circle);
		cs->set_trigger(true);
		CollisionPolygon2D *poly = own<CollisionPolygon2D>("Poly", level);
		// As segments, the three corners become a closed outline of three edges, stored as 3 x 2 =
		// 6 points. The test looks for 6 on the body's shape but 3 on the node's polygon.
		poly->set_build_mode(CollisionPolygon2D::BUILD_SEGMENTS);
		poly->set_polygon(pts({ Vector2(0, 0), Vector2(5, 0), Vector2(5, 5) }));

		RigidBody2D *rigid = own<RigidBody2D>("Rigid", level);
		rigid->set_mass(3);
		rigid->set_mode(RigidBody2D::MODE_CHARACTER);
		rigid->set_contact_monitor(true);
		rigid->set_max_contacts_reported(4);
		rigid->set_linear_velocity(Vector2(1, -1));
		rigid->set_continuous_collision_detection_mode(RigidBody2D::CCD_MODE_CAST_SHAPE);
		KinematicBody2D *kinematic = own<KinematicBody2D>("Kinematic", level);
		kinematic->set_collision_margin(0.5);
		// A list of its own (a body with shape nodes rebuilds its list from
		// them alone).
		kinematic->add_shape(line);
		kinematic->add_shape(ray, Matrix32(0, Vector2(1, 1)));
		kinematic->add_shape(seg);
		kinematic->add_shape(capsule);
		kinematic->add_shape(convex);
		kinematic->add_shape(concave);
		// Index 3 is the capsule, so this has to follow the fourth add_shape.
		kinematic->set_shape_as_trigger(3, true);
		Area2D *area = own<Area2D>("Area", level);
		area->set_gravity(50);
		area->set_priority(3);
		area->set_space_override_mode(Area2D::SPACE_OVERRIDE_COMBINE);
		area->set_enable_monitoring(false);
		RayCast2D *rc = own<RayCast2D>("Ray", level);
		rc->set_enabled(true);
		rc->set_cast_to(Vector2(5, 6));
		PinJoint2D *pin = own<PinJoint2D>("Pin", level);
		// The path starts at the joint itself: ".." is the level, and Rigid is a sibling below it.
		pin->set_node_a(NodePath("../Rigid"));
		pin->set_node_b(NodePath("../Kinematic"));
		DampedSpringJoint2D *spring = own<DampedSpringJoint2D>("Spring", level);
		spring->set_stiffness(7);
		spring->set_rest_length(3);
		return level;
	}
};

} // namespace

TEST_F(Physics2DNodesFileTest, EveryNodeAndShapeRoundTripsThroughBothFormats) {
	Node *level = build();
	Ref<PackedScene> scene = memnew(PackedScene);
	ASSERT_EQ(scene->pack(level), OK);
	// The original nodes go before anything is saved, so the copies below can come only from the
	// packed scene.
	memdelete(level);

	// The file extension selects the format, binary for .scn and text for .xml.
	for (const char *path : { "res://level.scn", "res://level.xml" }) {
		SCOPED_TRACE(path);
		{
			// The capture lasts for the save alone; the inner block ends it before loading starts.
			varlo_test::OutputCapture quiet;
			ASSERT_EQ(ResourceSaver::save(path, scene), OK);
		}
		// The last argument asks the loader to bypass its cache, so the scene is read from the
		// file just written.
		Ref<PackedScene> loaded = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(loaded.is_valid());
		// Marked before instancing, since the shape calls checked further down are sent while the
		// copy is still outside the tree.
		size_t from = mark();
		StaticBody2D *copy = Object::cast_to<StaticBody2D>(loaded->instance());
		ASSERT_NE(copy, nullptr);

		EXPECT_EQ(copy->get_constant_linear_velocity(), Vector2(3, 0));
		EXPECT_EQ(copy->get_friction(), 0.5f);
		EXPECT_EQ(copy->get_layer_mask(), 6u);
		EXPECT_EQ(copy->get_one_way_collision_direction(), Vector2(0, -1));
		// The level's list is its shape nodes' entries.
		ASSERT_EQ(copy->get_shape_count(), 2);
		// Entry 0 comes from Shape and entry 1 from Poly, following child order. Assigning to a
		// typed Ref leaves it null when the shape is of another class, so is_valid() checks the
		// kind as well.
		Ref<CircleShape2D> circle = copy->get_shape(0);
		ASSERT_TRUE(circle.is_valid());
		EXPECT_EQ(circle->get_radius(), 7);
		EXPECT_TRUE(copy->is_shape_set_as_trigger(0));
		Ref<ConcavePolygonShape2D> outline = copy->get_shape(1);
		ASSERT_TRUE(outline.is_valid());
		EXPECT_EQ(outline->get_segments().size(), 6);

		CollisionShape2D *cs = Object::cast_to<CollisionShape2D>(copy->get_node(NodePath("Shape")));
		ASSERT_NE(cs, nullptr);
		EXPECT_TRUE(cs->is_trigger());
		EXPECT_EQ(Ref<CircleShape2D>(cs->get_shape())->get_radius(), 7);
		CollisionPolygon2D *poly = Object::cast_to<CollisionPolygon2D>(copy->get_node(NodePath("Poly")));
		ASSERT_NE(poly, nullptr);
		EXPECT_EQ(poly->get_build_mode(), CollisionPolygon2D::BUILD_SEGMENTS);
		EXPECT_EQ(poly->get_polygon().size(), 3);

		RigidBody2D *rigid = Object::cast_to<RigidBody2D>(copy->get_node(NodePath("Rigid")));
		ASSERT_NE(rigid, nullptr);
		EXPECT_EQ(rigid->get_mass(), 3);
		EXPECT_EQ(rigid->get_mode(), RigidBody2D::MODE_CHARACTER);
		EXPECT_TRUE(rigid->is_contact_monitor_enabled());
		EXPECT_EQ(rigid->get_max_contacts_reported(), 4);
		EXPECT_EQ(rigid->get_linear_velocity(), Vector2(1, -1));
		EXPECT_EQ(rigid->get_continuous_collision_detection_mode(), RigidBody2D::CCD_MODE_CAST_SHAPE);
		KinematicBody2D *kinematic = Object::cast_to<KinematicBody2D>(copy->get_node(NodePath("Kinematic")));
		ASSERT_NE(kinematic, nullptr);
		EXPECT_EQ(kinematic->get_collision_margin(), 0.5f);
		// The kinematic body's own list, stored with it.
		ASSERT_EQ(kinematic->get_shape_count(), 6);
		Ref<LineShape2D> line = kinematic->get_shape(0);
		ASSERT_TRUE(line.is_valid());
		EXPECT_EQ(line->get_normal(), Vector2(0, 2));
		EXPECT_EQ(line->get_d(), 4);
		Ref<RayShape2D> ray = kinematic->get_shape(1);
		ASSERT_TRUE(ray.is_valid());
		EXPECT_EQ(ray->get_length(), 9);
		EXPECT_EQ(kinematic->get_shape_transform(1), Matrix32(0, Vector2(1, 1)));
		Ref<SegmentShape2D> seg = kinematic->get_shape(2);
		ASSERT_TRUE(seg.is_valid());
		EXPECT_EQ(seg->get_a(), Vector2(1, 2));
		EXPECT_EQ(seg->get_b(), Vector2(0, 10));
		Ref<CapsuleShape2D> capsule = kinematic->get_shape(3);
		ASSERT_TRUE(capsule.is_valid());
		EXPECT_EQ(capsule->get_height(), 4);
		EXPECT_EQ(capsule->get_custom_solver_bias(), 0.25f);
		EXPECT_TRUE(kinematic->is_shape_set_as_trigger(3));
		Ref<ConvexPolygonShape2D> convex = kinematic->get_shape(4);
		ASSERT_TRUE(convex.is_valid());
		EXPECT_EQ(convex->get_points().size(), 3);
		EXPECT_EQ(convex->get_points()[1], Vector2(4, 0));
		Ref<ConcavePolygonShape2D> concave = kinematic->get_shape(5);
		ASSERT_TRUE(concave.is_valid());
		ASSERT_EQ(concave->get_segments().size(), 2);
		EXPECT_EQ(concave->get_segments()[1], Vector2(8, 0));
		// The loaded list reaches the server, the trigger included.
		bool trigger_sent = false;
		// Matching on the body's RID as well as the index keeps the level's own trigger, at entry
		// 0, from counting.
		for (const auto *c : ps->find("body_set_shape_as_trigger", from))
			trigger_sent |= c->args[0] == Variant(kinematic->get_rid()) && c->args[1] == Variant(3);
		EXPECT_TRUE(trigger_sent);

		Area2D *area = Object::cast_to<Area2D>(copy->get_node(NodePath("Area")));
		ASSERT_NE(area, nullptr);
		EXPECT_EQ(area->get_gravity(), 50);
		EXPECT_EQ(area->get_priority(), 3);
		EXPECT_EQ(area->get_space_override_mode(), Area2D::SPACE_OVERRIDE_COMBINE);
		EXPECT_FALSE(area->is_monitoring_enabled());
		RayCast2D *rc = Object::cast_to<RayCast2D>(copy->get_node(NodePath("Ray")));
		ASSERT_NE(rc, nullptr);
		EXPECT_TRUE(rc->is_enabled());
		EXPECT_EQ(rc->get_cast_to(), Vector2(5, 6));
		PinJoint2D *pin = Object::cast_to<PinJoint2D>(copy->get_node(NodePath("Pin")));
		ASSERT_NE(pin, nullptr);
		EXPECT_EQ(String(pin->get_node_b()), String("../Kinematic"));
		DampedSpringJoint2D *spring = Object::cast_to<DampedSpringJoint2D>(copy->get_node(NodePath("Spring")));
		ASSERT_NE(spring, nullptr);
		EXPECT_EQ(spring->get_stiffness(), 7);
		EXPECT_EQ(spring->get_rest_length(), 3);

		// In the tree the joint is built between the loaded bodies.
		from = mark();
		root()->add_child(copy);
		auto pins = ps->find("pin_joint_create", from);
		// Exactly one is expected, and asserted first because pins[0] is read next. The bodies'
		// RIDs in its arguments show that both node paths were resolved within the copy.
		ASSERT_EQ(pins.size(), 1u);
		EXPECT_EQ(pins[0]->args[1], Variant(rigid->get_rid()));
		EXPECT_EQ(pins[0]->args[2], Variant(kinematic->get_rid()));
		// Taken out and freed in each pass, so the second format starts without the first copy in
		// the tree.
		root()->remove_child(copy);
		memdelete(copy);
	}
}
