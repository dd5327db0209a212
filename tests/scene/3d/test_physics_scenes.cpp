/*************************************************************************/
/*  test_physics_scenes.cpp                                              */
/*************************************************************************/
// Scenes of the 3D physics nodes in a real scene tree over the software 3D
// physics server, stepped as the frame loop steps them (sync, flush, the
// tree's fixed step, the server's step): a rigid body comes to rest on a
// static box, an area reports a body, the shape list reaches the server
// with the right indices, and signal handlers that switch monitoring off or
// take the area out of the tree leave sound records behind.
#include "core/globals.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/3d/area.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/physics_3d_scene_test_util.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/ray_cast.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/sphere_shape.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using varlo_test::OutputCapture;

TEST_F(PhysicsScenesTest, RigidBodyFallsOntoAStaticBoxAndRests) {
	// The floor's top is at y = 1: the crate's centre rests 0.5 above it,
	// sunk by at most the space's allowed penetration, and does not slide.
	StaticBody *floor = body<StaticBody>("floor", Vector3(0, 0, 0), box(Vector3(10, 1, 10)));
	RigidBody *crate = body<RigidBody>("crate", Vector3(2, 6, -1), box(Vector3(0.5, 0.5, 0.5)));
	run(300);
	const Vector3 at = crate->get_global_transform().origin;
	EXPECT_GT(at.y, 1.5f - 0.1f);
	EXPECT_LE(at.y, 1.5f + 1e-3f);
	EXPECT_NEAR(at.x, 2, 0.01);
	EXPECT_NEAR(at.z, -1, 0.01);
	EXPECT_LT(crate->get_linear_velocity().length(), 0.1f);
	EXPECT_EQ(floor->get_global_transform().origin, Vector3());
	// The node holds the place the server gave it (through the node's
	// rotation and scale, so up to rounding).
	const Transform held = ps->body_get_state(crate->get_rid(), PhysicsServer::BODY_STATE_TRANSFORM);
	EXPECT_LT(at.distance_to(held.origin), 1e-5f);
}

TEST_F(PhysicsScenesTest, AreaReportsABodyEnteringAndLeaving) {
	body<StaticBody>("floor", Vector3(0, 0, 0), box(Vector3(10, 1, 10)));
	Area *area = body<Area>("zone", Vector3(0, 1.5, 0), box(Vector3(2, 1, 2)));
	signals->watch(area, "body");
	RigidBody *crate = body<RigidBody>("crate", Vector3(0, 6, 0), box(Vector3(0.5, 0.5, 0.5)));
	run(120);
	const std::string id = std::to_string(crate->get_instance_ID());
	EXPECT_EQ(take(), "body_enter(crate) body_enter_shape(" + id + ",crate,0,0)");
	ASSERT_EQ(area->get_overlapping_bodies().size(), 1);
	EXPECT_EQ((Object *)(area->get_overlapping_bodies()[0]), (Object *)crate);

	// The server owns a rigid body's place: the area moves away instead.
	area->set_translation(Vector3(40, 1.5, 0));
	run(3);
	EXPECT_EQ(take(), "body_exit(crate) body_exit_shape(" + id + ",crate,0,0)");
	EXPECT_EQ(area->get_overlapping_bodies().size(), 0);
}

// An area that a handler of a report takes out of the tree clears its
// records once the report is handled; back in the tree it counts the body
// once, so the body can leave again.
TEST_F(PhysicsScenesTest, AreaRemovedByItsOwnHandlerKeepsNoStaleRecords) {
	body<StaticBody>("floor", Vector3(0, 0, 0), box(Vector3(10, 1, 10)));
	Area *area = body<Area>("zone", Vector3(0, 1.5, 0), box(Vector3(2, 1, 2)));
	signals->watch(area, "body");
	bool removed = false;
	signals->on_signal = [&](const std::string &p_entry) {
		if (!removed && p_entry.compare(0, 11, "body_enter(") == 0) {
			removed = true;
			root()->remove_child(area);
		}
	};
	RigidBody *crate = body<RigidBody>("crate", Vector3(0, 6, 0), box(Vector3(0.5, 0.5, 0.5)));
	{
		OutputCapture quiet;
		run(120);
	}
	ASSERT_TRUE(removed);
	EXPECT_EQ(area->get_overlapping_bodies().size(), 0);
	log.clear();

	root()->add_child(area);
	run(3);
	const std::string id = std::to_string(crate->get_instance_ID());
	EXPECT_EQ(take(), "body_enter(crate) body_enter_shape(" + id + ",crate,0,0)");
	area->set_translation(Vector3(40, 1.5, 0));
	run(3);
	EXPECT_EQ(take(), "body_exit(crate) body_exit_shape(" + id + ",crate,0,0)");
	EXPECT_EQ(area->get_overlapping_bodies().size(), 0);
	signals->on_signal = nullptr;
}

// A contact handler switching the monitor off must not delete the records
// the contact update is still walking (ASan shows the use after free).
TEST_F(PhysicsScenesTest, ContactMonitorSwitchedOffByItsOwnHandler) {
	body<StaticBody>("floor", Vector3(0, 0, 0), box(Vector3(10, 1, 10)));
	RigidBody *crate = body<RigidBody>("crate", Vector3(0, 3, 0), box(Vector3(0.5, 0.5, 0.5)));
	crate->set_max_contacts_reported(4);
	crate->set_contact_monitor(true);
	signals->watch(crate, "body");
	signals->on_signal = [&](const std::string &) { crate->set_contact_monitor(false); };
	run(120);
	EXPECT_TRUE(logged("body_enter(floor)"));
	EXPECT_FALSE(crate->is_contact_monitor_enabled());
	log.clear();
	run(10);
	EXPECT_EQ(take(), "");
	signals->on_signal = nullptr;
}

// A crate with a contact monitor landed on a floor.
class CrateOnFloorTest : public PhysicsScenesTest {
protected:
	StaticBody *floor = nullptr;
	RigidBody *crate = nullptr;
	std::string entered, left; // the words of the floor entering and leaving

	void land(int p_max) {
		floor = body<StaticBody>("floor", Vector3(0, 0, 0), box(Vector3(10, 1, 10)));
		crate = body<RigidBody>("crate", Vector3(0, 2, 0), box(Vector3(0.5, 0.5, 0.5)));
		crate->set_max_contacts_reported(p_max);
		crate->set_contact_monitor(true);
		signals->watch(crate, "body");
		run(30);
		const std::string id = std::to_string(floor->get_instance_ID());
		entered = "body_enter(floor) body_enter_shape(" + id + ",floor,0,0)";
		left = "body_exit(floor) body_exit_shape(" + id + ",floor,0,0)";
	}
	void clear() {
		for (Node *n : { (Node *)crate, (Node *)floor }) {
			root()->remove_child(n);
			memdelete(n);
		}
		log.clear();
	}
};

// A handler switching the monitor off while the body it touches enters or
// leaves the tree: the walk keeps its copy of the pairs, the records go
// when it ends, and the monitor switched on again starts afresh.
TEST_F(CrateOnFloorTest, ContactMonitorSwitchedOffByItsOwnHandlerInATreeWalk) {
	struct Row {
		bool in_enter; // the switch is made as the floor comes back
	};
	const Row rows[] = { { false }, { true } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.in_enter ? "enter" : "exit");
		land(4);
		ASSERT_EQ(take(), entered);

		const auto switch_off = [&](const std::string &) { crate->set_contact_monitor(false); };
		if (!row.in_enter)
			signals->on_signal = switch_off;
		root()->remove_child(floor);
		EXPECT_EQ(take(), left);
		if (row.in_enter)
			signals->on_signal = switch_off;
		root()->add_child(floor);
		EXPECT_EQ(take(), row.in_enter ? entered : "");
		EXPECT_FALSE(crate->is_contact_monitor_enabled());
		signals->on_signal = nullptr;

		// No record is left: the floor leaving and coming back, and the
		// contacts of the next steps, report nothing.
		root()->remove_child(floor);
		root()->add_child(floor);
		run(3);
		EXPECT_EQ(take(), "");
		for (const char *signal : { "enter_tree", "exit_tree" }) {
			List<Object::Connection> connections;
			floor->get_signal_connection_list(signal, &connections);
			for (List<Object::Connection>::Element *E = connections.front(); E; E = E->next())
				EXPECT_NE(E->get().target, (Object *)crate) << signal;
		}

		// Switched on again, the resting crate reports the floor once.
		crate->set_contact_monitor(true);
		run(3);
		EXPECT_EQ(take(), entered);
		ASSERT_EQ(crate->get_colliding_bodies().size(), 1);
		clear();
	}
}

TEST_F(PhysicsScenesTest, ContactMonitorReportsTheFloor) {
	StaticBody *floor = body<StaticBody>("floor", Vector3(0, 0, 0), box(Vector3(10, 1, 10)));
	RigidBody *crate = body<RigidBody>("crate", Vector3(0, 3, 0), box(Vector3(0.5, 0.5, 0.5)));
	crate->set_max_contacts_reported(4);
	crate->set_contact_monitor(true);
	signals->watch(crate, "body");
	run(120);
	EXPECT_TRUE(logged("body_enter(floor)"));
	EXPECT_TRUE(logged("body_enter_shape(" + std::to_string(floor->get_instance_ID()) + ",floor,0,0)"));
	const Array bodies = crate->get_colliding_bodies();
	ASSERT_EQ(bodies.size(), 1);
	EXPECT_EQ((Object *)(bodies[0]), (Object *)floor);
}

// A crate lying flat touches the floor at its four corners, all of one
// shape pair: the pair is reported once on entering and once on leaving,
// however many of the contacts are reported.
TEST_F(CrateOnFloorTest, ContactMonitorReportsAShapePairOnceForAllItsContacts) {
	const int maxima[] = { 1, 4, 8 };
	for (int max : maxima) {
		SCOPED_TRACE(max);
		land(max);
		EXPECT_EQ(take(), entered);
		floor->set_translation(Vector3(0, -40, 0));
		run(2);
		EXPECT_EQ(take(), left);
		EXPECT_EQ(crate->get_colliding_bodies().size(), 0);
		clear();
	}
}

// The server numbers only the non-empty entries: a trigger behind an empty
// entry names the server's index, and an empty entry sends nothing.
TEST_F(PhysicsScenesTest, TriggerFlagNamesTheServerIndexBehindAnEmptyEntry) {
	StaticBody *b = memnew(StaticBody);
	b->add_shape(Ref<Shape>());
	b->add_shape(box(Vector3(1, 1, 1)));
	b->add_shape(box(Vector3(2, 2, 2)));
	b->set_shape_as_trigger(1, true);
	{
		OutputCapture out;
		b->set_shape_as_trigger(0, true);
		EXPECT_TRUE(out.errors().empty());
	}
	ASSERT_EQ(ps->body_get_shape_count(b->get_rid()), 2);
	EXPECT_TRUE(ps->body_is_shape_set_as_trigger(b->get_rid(), 0));
	EXPECT_FALSE(ps->body_is_shape_set_as_trigger(b->get_rid(), 1));
	// The full push keeps it there.
	b->set_shape_transform(2, Transform(Matrix3(), Vector3(0, 3, 0)));
	EXPECT_TRUE(ps->body_is_shape_set_as_trigger(b->get_rid(), 0));
	EXPECT_FALSE(ps->body_is_shape_set_as_trigger(b->get_rid(), 1));
	EXPECT_EQ(ps->body_get_shape_transform(b->get_rid(), 1).origin, Vector3(0, 3, 0));
	EXPECT_TRUE(b->is_shape_set_as_trigger(0));
	EXPECT_EQ(b->get_shape_count(), 3);
	memdelete(b);
}

TEST_F(PhysicsScenesTest, ShapeNodesRebuildTheServerShapes) {
	StaticBody *b = body<StaticBody>("wall", Vector3(), box(Vector3(1, 1, 1)));
	CollisionShape *second = memnew(CollisionShape);
	second->set_translation(Vector3(0, 2, 0));
	second->set_shape(box(Vector3(3, 3, 3)));
	second->set_trigger(true);
	b->add_child(second);
	run(1);
	ASSERT_EQ(ps->body_get_shape_count(b->get_rid()), 2);
	EXPECT_EQ(ps->body_get_shape_transform(b->get_rid(), 1).origin, Vector3(0, 2, 0));
	EXPECT_TRUE(ps->body_is_shape_set_as_trigger(b->get_rid(), 1));

	// Removing the last contributing shape node empties the server too.
	CollisionShape *first = Object::cast_to<CollisionShape>(b->get_child(0));
	b->remove_child(second);
	EXPECT_EQ(ps->body_get_shape_count(b->get_rid()), 1);
	b->remove_child(first);
	EXPECT_EQ(b->get_shape_count(), 0);
	EXPECT_EQ(ps->body_get_shape_count(b->get_rid()), 0);
	memdelete(first);
	memdelete(second);
}

// A shape node left without a shape gives no server shape, and the body's
// server list is rebuilt from the nodes in their order, flags and places
// included; given a shape again, the node takes its place back.
TEST_F(PhysicsScenesTest, ShapeNodeSetToNoShapeRebuildsTheServerShapes) {
	StaticBody *b = body<StaticBody>("wall", Vector3(), box(Vector3(1, 1, 1)));
	CollisionShape *first = Object::cast_to<CollisionShape>(b->get_child(0));
	CollisionShape *second = memnew(CollisionShape);
	second->set_translation(Vector3(0, 2, 0));
	second->set_shape(box(Vector3(3, 3, 3)));
	second->set_trigger(true);
	b->add_child(second);
	run(1);
	ASSERT_EQ(ps->body_get_shape_count(b->get_rid()), 2);

	struct Row {
		int node; // 0 the first shape node, 1 the second
		bool give_shape; // a new box, or none
		const char *server; // per server shape: its node, and "t" for a trigger
	};
	const Row rows[] = {
		{ 0, false, "2t" },
		{ 0, true, "1 2t" },
		{ 1, false, "1" },
		{ 0, false, "" },
		{ 1, true, "2t" },
		{ 0, true, "1 2t" },
	};
	CollisionShape *nodes[] = { first, second };
	const auto rid_of = [](const CollisionShape *p_node) { return p_node->get_shape().is_valid() ? p_node->get_shape()->get_rid() : RID(); };
	for (const Row &row : rows) {
		SCOPED_TRACE(std::to_string(row.node) + (row.give_shape ? " given a box" : " emptied"));
		nodes[row.node]->set_shape(row.give_shape ? box(Vector3(1 + row.node, 1, 1)) : Ref<Shape>());
		EXPECT_EQ(b->get_shape_count(), ps->body_get_shape_count(b->get_rid()));
		std::string server;
		for (int i = 0; i < ps->body_get_shape_count(b->get_rid()); i++) {
			const RID shape = ps->body_get_shape(b->get_rid(), i);
			const int node = shape == rid_of(first) ? 1 : shape == rid_of(second) ? 2
																				  : 0;
			server += (server.empty() ? "" : " ") + std::to_string(node);
			if (ps->body_is_shape_set_as_trigger(b->get_rid(), i))
				server += "t";
			EXPECT_EQ(ps->body_get_shape_transform(b->get_rid(), i).origin, node == 2 ? Vector3(0, 2, 0) : Vector3());
		}
		EXPECT_EQ(server, row.server);
	}
}

// Counts how often each body's shapes are cleared, that is rebuilt.
class ShapeRebuildCountingServer : public PhysicsServerSW {
public:
	Map<RID, int> clears;
	void body_clear_shapes(RID p_body) override {
		clears[p_body]++;
		PhysicsServerSW::body_clear_shapes(p_body);
	}
};

class ShapeNodeRebuildTest : public PhysicsScenesTest {
protected:
	PhysicsServerSW *make_physics_server() override { return memnew(ShapeRebuildCountingServer); }
	int clears(const CollisionObject *p_body) { return static_cast<ShapeRebuildCountingServer *>(ps)->clears[p_body->get_rid()]; }
};

TEST_F(ShapeNodeRebuildTest, AMovingBodyKeepsItsServerShapes) {
	// The body moving (by the server, or by a script) leaves its shape
	// nodes where they are in it: no rebuild, which would cost every moving
	// body its contacts on every step.
	body<StaticBody>("floor", Vector3(0, 0, 0), box(Vector3(10, 1, 10)));
	RigidBody *crate = body<RigidBody>("crate", Vector3(0, 4, 0), box(Vector3(0.5, 0.5, 0.5)));
	StaticBody *wall = body<StaticBody>("wall", Vector3(5, 0, 0), box(Vector3(1, 1, 1)));
	run(1);
	const int crate_clears = clears(crate);
	const int wall_clears = clears(wall);
	run(30);
	wall->set_translation(Vector3(6, 0, 0));
	run(1);
	EXPECT_LT(crate->get_global_transform().origin.y, 4.0f);
	EXPECT_EQ(clears(crate), crate_clears);
	EXPECT_EQ(clears(wall), wall_clears);
	EXPECT_EQ(ps->body_get_shape_count(crate->get_rid()), 1);

	// Moving the shape node itself does rebuild, with its new place.
	CollisionShape *cs = Object::cast_to<CollisionShape>(wall->get_child(0));
	cs->set_translation(Vector3(0, 0.5, 0));
	run(2);
	EXPECT_GT(clears(wall), wall_clears);
	EXPECT_EQ(ps->body_get_shape_transform(wall->get_rid(), 0).origin, Vector3(0, 0.5, 0));
}

TEST_F(PhysicsScenesTest, DirectStateCallbackRefusesOtherObjects) {
	RigidBody *crate = body<RigidBody>("crate", Vector3(0, 3, 0), box(Vector3(0.5, 0.5, 0.5)));
	Object other;
	for (const Variant &arg : { Variant(&other), Variant() }) {
		OutputCapture out;
		crate->call("_direct_state_changed", arg);
		EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' !body_state ' is true." });
	}
	EXPECT_EQ(crate->get_translation(), Vector3(0, 3, 0));
}

TEST_F(PhysicsScenesTest, MeshInstanceBuildsATrimeshStaticBody) {
	Ref<Mesh> mesh = memnew(Mesh);
	Array a;
	a.resize(Mesh::ARRAY_MAX);
	DVector<Vector3> v;
	for (const Vector3 &p : { Vector3(-5, 0, -5), Vector3(5, 0, -5), Vector3(0, 0, 5) })
		v.push_back(p);
	a[Mesh::ARRAY_VERTEX] = v;
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, a);
	MeshInstance *mi = memnew(MeshInstance);
	mi->set_name("ground");
	mi->set_mesh(mesh);
	root()->add_child(mi);
	mi->create_trimesh_collision();

	StaticBody *sb = Object::cast_to<StaticBody>(mi->get_node(NodePath("ground_col")));
	ASSERT_NE(sb, nullptr);
	ASSERT_EQ(sb->get_child_count(), 1);
	CollisionShape *cs = Object::cast_to<CollisionShape>(sb->get_child(0));
	ASSERT_NE(cs, nullptr);
	Ref<ConcavePolygonShape> shape = cs->get_shape();
	ASSERT_TRUE(shape.is_valid());
	EXPECT_EQ(shape->get_faces().size(), 3);
	// The shape node rebuilt the body: one server shape.
	EXPECT_EQ(ps->body_get_shape_count(sb->get_rid()), 1);

	MeshInstance *empty = memnew(MeshInstance);
	root()->add_child(empty);
	EXPECT_EQ(empty->create_trimesh_collision_node(), nullptr);
	EXPECT_EQ(empty->create_convex_collision_node(), nullptr);
}

// ---- kinematic body ------------------------------------------------------

class KinematicBodyTest : public PhysicsScenesTest {
protected:
	StaticBody *floor = nullptr; // top face at y = 1

	void SetUp() override {
		PhysicsScenesTest::SetUp();
		floor = body<StaticBody>("floor", Vector3(0, 0, 0), box(Vector3(10, 1, 10)));
	}

	static Ref<Shape> ball(float p_radius) {
		Ref<SphereShape> s = memnew(SphereShape);
		s->set_radius(p_radius);
		return s;
	}

	/// A kinematic body at p_pos with a ball of radius 0.5 as its only
	/// shape, settled in the space.
	KinematicBody *mover(const Vector3 &p_pos) {
		KinematicBody *k = memnew(KinematicBody);
		k->set_name("mover");
		k->set_translation(p_pos);
		k->add_shape(ball(0.5));
		root()->add_child(k);
		run(1);
		return k;
	}

	/// Runs p_fn in the query phase, where the space's direct state is
	/// handed out (as in the tree's fixed step).
	void in_query(const std::function<void()> &p_fn) {
		ps->sync();
		ps->flush_queries();
		p_fn();
		ps->step(slice);
	}
};

TEST_F(KinematicBodyTest, StopsJustAboveTheFloorAndRecordsIt) {
	// The ball's lowest point is 1 unit above the floor.
	KinematicBody *k = mover(Vector3(0, 2.5, 0));
	Vector3 left;
	in_query([&] { left = k->move(Vector3(0, -3, 0)); });
	const float y = k->get_global_transform().origin.y;
	EXPECT_GT(y, 1.5f);
	EXPECT_LT(y, 1.55f);
	EXPECT_EQ(left.x, 0);
	EXPECT_EQ(left.z, 0);
	EXPECT_FLOAT_EQ(left.y, -3 - (y - 2.5f));
	EXPECT_LT(left.y, -2);
	ASSERT_TRUE(k->is_colliding());
	EXPECT_EQ(k->get_collider(), floor->get_instance_ID());
	EXPECT_EQ((Object *)k->call("get_collider"), (Object *)floor);
	EXPECT_EQ(k->get_collider_shape(), 0);
	EXPECT_NEAR(k->get_collision_pos().y, 1, 1e-3);
	EXPECT_NEAR(k->get_collision_normal().y, 1, 1e-4);
	EXPECT_EQ(k->get_collider_velocity(), Vector3());

	// A free move goes all the way and keeps the last record's velocity.
	const Vector3 before = k->get_global_transform().origin;
	in_query([&] { left = k->move(Vector3(0, 2, 0)); });
	EXPECT_EQ(left, Vector3());
	EXPECT_EQ(k->get_global_transform().origin, before + Vector3(0, 2, 0));
	EXPECT_FALSE(k->is_colliding());
	OutputCapture out;
	EXPECT_EQ(k->get_collision_pos(), Vector3());
	EXPECT_EQ(k->get_collider_shape(), -1);
	EXPECT_TRUE(k->call("get_collider").get_type() == Variant::NIL);
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Condition ' !colliding ' is true. returned: Vector3()", "Condition ' !colliding ' is true. returned: -1", "Condition ' !colliding ' is true. returned: 0" }));
}

TEST_F(KinematicBodyTest, FiltersByKindLayerAndNeverByException) {
	struct Case {
		const char *name;
		std::function<void(KinematicBody *)> setup;
		bool stops;
	} cases[] = {
		{ "defaults", [](KinematicBody *) {}, true },
		{ "no static bodies", [](KinematicBody *k) { k->set_collide_with_static_bodies(false); }, false },
		{ "no rigid bodies", [](KinematicBody *k) { k->set_collide_with_rigid_bodies(false); }, true },
		{ "nothing", [](KinematicBody *k) {
			 k->set_collide_with_static_bodies(false);
			 k->set_collide_with_rigid_bodies(false);
			 k->set_collide_with_kinematic_bodies(false);
			 k->set_collide_with_character_bodies(false);
		 },
				false },
		{ "exception with the floor", [this](KinematicBody *k) { k->add_collision_exception_with(floor); }, true },
		{ "no shared layer", [](KinematicBody *k) { k->set_layer_mask(2); }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		KinematicBody *k = mover(Vector3(0, 2.5, 0));
		c.setup(k);
		Vector3 left;
		in_query([&] { left = k->move(Vector3(0, -3, 0)); });
		EXPECT_EQ(k->is_colliding(), c.stops);
		EXPECT_EQ(left == Vector3(), !c.stops);
		root()->remove_child(k);
		memdelete(k);
	}
}

TEST_F(KinematicBodyTest, CanMoveToTestsOnlyTheTarget) {
	// A thin wall between x = 2.9 and 3.1; the ball is 0.5 wide.
	body<StaticBody>("wall", Vector3(3, 3, 0), box(Vector3(0.1, 2, 2)));
	KinematicBody *k = mover(Vector3(0, 3, 0));
	const struct {
		Vector3 target;
		bool fits;
	} cases[] = {
		{ Vector3(0, 0.5, 0), false }, // inside the floor
		{ Vector3(1, 3, 0), true },
		{ Vector3(3, 3, 0), false }, // inside the wall
		{ Vector3(5, 3, 0), true }, // beyond the wall: nothing is swept
	};
	in_query([&] {
		for (const auto &c : cases) {
			SCOPED_TRACE(c.target.x);
			EXPECT_EQ(k->can_move_to(c.target, false), c.fits);
			EXPECT_EQ(k->can_move_to(c.target, true), c.fits);
		}
	});
	EXPECT_EQ(k->get_global_transform().origin, Vector3(0, 3, 0));
	EXPECT_FALSE(k->is_colliding());
}

TEST_F(KinematicBodyTest, RefusesOutsideTheTreeAndOutsideTheQueryPhase) {
	KinematicBody *k = mover(Vector3(0, 5, 0));
	{
		// After the server's step: no direct state until the next flush.
		OutputCapture out;
		EXPECT_EQ(k->move(Vector3(1, 0, 0)), Vector3());
		EXPECT_FALSE(k->can_move_to(Vector3(1, 5, 0), false));
		const std::vector<std::string> errors = out.errors();
		ASSERT_EQ(errors.size(), 4u);
		EXPECT_EQ(errors[1], "Condition ' !dss ' is true. returned: Vector3()");
		EXPECT_EQ(errors[3], "Condition ' !dss ' is true. returned: false");
	}
	EXPECT_EQ(k->get_global_transform().origin, Vector3(0, 5, 0));

	root()->remove_child(k);
	{
		OutputCapture out;
		EXPECT_EQ(k->move(Vector3(1, 0, 0)), Vector3());
		EXPECT_FALSE(k->can_move_to(Vector3(1, 5, 0), false));
		EXPECT_FALSE(k->is_colliding());
		EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Condition ' !is_inside_tree() ' is true. returned: Vector3()", "Condition ' !is_inside_tree() ' is true. returned: false", "Condition ' !is_inside_tree() ' is true. returned: false" }));
	}
	EXPECT_EQ(k->get_translation(), Vector3(0, 5, 0));
	memdelete(k);
}

// A motion or target that is not finite would reach the sweep and leave the
// node's transform NaN: refused, and the body stays where it was.
TEST_F(KinematicBodyTest, NonFiniteMotionsAreRefused) {
	KinematicBody *k = mover(Vector3(0, 3, 0));
	const Vector3 nan_v(0, NAN, 0), inf_v(INFINITY, 0, 0);
	struct Row {
		const char *name;
		std::function<Variant()> call;
		Variant neutral;
	};
	const Row rows[] = {
		{ "move NaN", [&] { return Variant(k->move(nan_v)); }, Vector3() },
		{ "move infinite", [&] { return Variant(k->move(inf_v)); }, Vector3() },
		{ "move_to NaN", [&] { return Variant(k->move_to(nan_v)); }, Vector3() },
		{ "move_to infinite", [&] { return Variant(k->move_to(inf_v)); }, Vector3() },
		{ "can_move_to NaN", [&] { return Variant(k->can_move_to(nan_v, false)); }, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		OutputCapture out;
		Variant result;
		in_query([&] { result = row.call(); });
		EXPECT_EQ(result, row.neutral);
		EXPECT_EQ(out.errors().size(), 1u);
		EXPECT_EQ(k->get_global_transform().origin, Vector3(0, 3, 0));
	}
}

// Empty shape entries have no server shape: they are skipped, not queried.
TEST_F(KinematicBodyTest, EmptyShapeEntriesAreSkipped) {
	const struct {
		const char *name;
		std::function<void(KinematicBody *)> empty;
	} cases[] = {
		{ "added empty", [](KinematicBody *k) { k->add_shape(Ref<Shape>()); } },
		{ "set empty", [](KinematicBody *k) { k->add_shape(ball(0.5)); k->set_shape(1, Ref<Shape>()); } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		KinematicBody *k = mover(Vector3(0, 2.5, 0));
		c.empty(k);
		ASSERT_EQ(k->get_shape_count(), 2);
		Vector3 left;
		bool fits = true;
		in_query([&] {
			fits = k->can_move_to(Vector3(0, 0.5, 0), false);
			left = k->move(Vector3(0, -3, 0));
		});
		EXPECT_FALSE(fits);
		EXPECT_TRUE(k->is_colliding());
		EXPECT_LT(left.y, -2);
		root()->remove_child(k);
		memdelete(k);
	}
}

// The recovery sees the pairs of every shape: a first shape sunk into the
// floor is pushed out although the second, free one is queried after it.
TEST_F(KinematicBodyTest, RecoveryPushesOutEveryShape) {
	KinematicBody *k = mover(Vector3(0, 1.3, 0)); // 0.2 into the floor
	k->add_shape(ball(0.5), Transform(Matrix3(), Vector3(0, 3, 0)));
	Vector3 left;
	in_query([&] { left = k->move(Vector3(1, 0, 0)); });
	const Vector3 at = k->get_global_transform().origin;
	EXPECT_GT(at.y, 1.5f - 1e-3f);
	EXPECT_LT(at.y, 1.51f);
	EXPECT_GT(at.x, 0.9f);
	EXPECT_EQ(left, Vector3());
}

// ---- values that are no numbers --------------------------------------------

// NaN and infinities given to the body and area setters: each is refused
// with one report, and neither the node nor the server body changes.
TEST_F(PhysicsScenesTest, NonFiniteSettingsAreRefusedByNodeAndServerAlike) {
	RigidBody *crate = body<RigidBody>("crate", Vector3(0, 6, 0), box(Vector3(0.5, 0.5, 0.5)));
	StaticBody *floor = body<StaticBody>("floor", Vector3(0, 0, 0), box(Vector3(10, 1, 10)));
	Area *zone = body<Area>("zone", Vector3(0, 3, 0), box(Vector3(2, 1, 2)));
	crate->set_mass(2);
	crate->set_friction(0.25);
	crate->set_bounce(0.5);
	crate->set_linear_velocity(Vector3(1, 2, 3));
	crate->set_angular_velocity(Vector3(0, 1, 0));
	floor->set_friction(0.75);
	floor->set_constant_linear_velocity(Vector3(0, 0, 1));
	zone->set_gravity(4);
	zone->set_gravity_vector(Vector3(1, 0, 0));
	zone->set_density(0.5);
	zone->set_priority(2);

	typedef PhysicsServer PS;
	const RID c = crate->get_rid(), f = floor->get_rid(), z = zone->get_rid();
	auto str = [](const Variant &p_v) { return std::string(String(p_v).utf8().get_data()); };
	// Every value in play, as the nodes and the server tell them.
	auto state = [&]() {
		const Variant values[] = {
			crate->get_mass(),
			ps->body_get_param(c, PS::BODY_PARAM_MASS),
			crate->get_friction(),
			ps->body_get_param(c, PS::BODY_PARAM_FRICTION),
			crate->get_bounce(),
			ps->body_get_param(c, PS::BODY_PARAM_BOUNCE),
			crate->get_linear_velocity(),
			ps->body_get_state(c, PS::BODY_STATE_LINEAR_VELOCITY),
			crate->get_angular_velocity(),
			ps->body_get_state(c, PS::BODY_STATE_ANGULAR_VELOCITY),
			floor->get_friction(),
			ps->body_get_param(f, PS::BODY_PARAM_FRICTION),
			floor->get_bounce(),
			ps->body_get_param(f, PS::BODY_PARAM_BOUNCE),
			floor->get_constant_linear_velocity(),
			ps->body_get_state(f, PS::BODY_STATE_LINEAR_VELOCITY),
			floor->get_constant_angular_velocity(),
			ps->body_get_state(f, PS::BODY_STATE_ANGULAR_VELOCITY),
			zone->get_gravity(),
			ps->area_get_param(z, PS::AREA_PARAM_GRAVITY),
			zone->get_gravity_vector(),
			ps->area_get_param(z, PS::AREA_PARAM_GRAVITY_VECTOR),
			zone->get_density(),
			ps->area_get_param(z, PS::AREA_PARAM_DENSITY),
			zone->get_priority(),
			ps->area_get_param(z, PS::AREA_PARAM_PRIORITY),
			crate->get_axis_lock(),
			ps->body_get_axis_lock(c),
		};
		std::string out;
		for (const Variant &v : values)
			out += str(v) + " ";
		return out;
	};
	const std::string before = state();
	EXPECT_EQ(before, "2 2 0.25 0.25 0.5 0.5 1, 2, 3 1, 2, 3 0, 1, 0 0, 1, 0 0.75 0.75 0 0 0, 0, 1 0, 0, 1 0, 0, 0 0, 0, 0 "
					  "4 4 1, 0, 0 1, 0, 0 0.5 0.5 2 2 0 0 ");

	const real_t nan = NAN, inf = INFINITY;
	const Vector3 nan_v(0, nan, 0), inf_v(inf, 0, 0), minus_inf_v(0, 0, -inf);
	struct Row {
		const char *name;
		std::function<void()> call;
	};
	const Row rows[] = {
		{ "NaN mass", [&] { crate->set_mass(nan); } },
		{ "infinite mass", [&] { crate->set_mass(inf); } },
		{ "NaN weight", [&] { crate->set_weight(nan); } },
		{ "infinite weight", [&] { crate->set_weight(inf); } },
		{ "NaN friction", [&] { crate->set_friction(nan); } },
		{ "infinite friction", [&] { crate->set_friction(inf); } },
		{ "NaN bounce", [&] { crate->set_bounce(nan); } },
		{ "minus infinite bounce", [&] { crate->set_bounce(-inf); } },
		{ "NaN linear velocity", [&] { crate->set_linear_velocity(nan_v); } },
		{ "infinite linear velocity", [&] { crate->set_linear_velocity(minus_inf_v); } },
		{ "NaN angular velocity", [&] { crate->set_angular_velocity(nan_v); } },
		{ "infinite angular velocity", [&] { crate->set_angular_velocity(inf_v); } },
		{ "static NaN friction", [&] { floor->set_friction(nan); } },
		{ "static NaN bounce", [&] { floor->set_bounce(nan); } },
		{ "static NaN linear velocity", [&] { floor->set_constant_linear_velocity(nan_v); } },
		{ "static infinite angular velocity", [&] { floor->set_constant_angular_velocity(inf_v); } },
		{ "NaN gravity", [&] { zone->set_gravity(nan); } },
		{ "infinite gravity", [&] { zone->set_gravity(-inf); } },
		{ "NaN gravity vector", [&] { zone->set_gravity_vector(nan_v); } },
		{ "infinite gravity vector", [&] { zone->set_gravity_vector(inf_v); } },
		{ "NaN density", [&] { zone->set_density(nan); } },
		{ "NaN priority", [&] { zone->set_priority(nan); } },
		{ "infinite priority", [&] { zone->set_priority(inf); } },
		{ "priority past the int range", [&] { zone->set_priority(1e30f); } },
		{ "priority below the int range", [&] { zone->set_priority(-1e30f); } },
		// not a number to refuse, but an axis the step would index with
		{ "axis lock past Z", [&] { crate->set_axis_lock(RigidBody::AxisLock(99)); } },
		{ "negative axis lock", [&] { crate->set_axis_lock(RigidBody::AxisLock(-40)); } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		OutputCapture out;
		row.call();
		EXPECT_EQ(out.errors().size(), 1u);
		EXPECT_EQ(state(), before);
	}

	// The bodies still step as before, and finite values still go through.
	run(1);
	EXPECT_TRUE(std::isfinite(crate->get_global_transform().origin.y));
	crate->set_mass(3);
	zone->set_gravity(-2.5);
	EXPECT_EQ(ps->body_get_param(c, PS::BODY_PARAM_MASS), 3.0f);
	EXPECT_EQ(ps->area_get_param(z, PS::AREA_PARAM_GRAVITY), Variant(-2.5f));
}

// ---- ray cast -------------------------------------------------------------

class RayCastTest : public PhysicsScenesTest {
protected:
	StaticBody *floor = nullptr; // top face at y = 1

	void SetUp() override {
		PhysicsScenesTest::SetUp();
		floor = body<StaticBody>("floor", Vector3(0, 0, 0), box(Vector3(10, 1, 10)));
	}

	RayCast *ray(const Vector3 &p_pos, const Vector3 &p_cast_to) {
		RayCast *r = memnew(RayCast);
		r->set_translation(p_pos);
		r->set_cast_to(p_cast_to);
		r->set_enabled(true);
		root()->add_child(r);
		return r;
	}
};

TEST_F(RayCastTest, HitsTheFloorAndKeepsTheLastHitAfterAMiss) {
	RayCast *r = ray(Vector3(2, 3, 0), Vector3(0, -5, 0));
	run(2);
	ASSERT_TRUE(r->is_colliding());
	EXPECT_EQ(r->get_collider(), (Object *)floor);
	EXPECT_EQ(r->get_collider_shape(), 0);
	EXPECT_EQ(r->get_collision_point(), Vector3(2, 1, 0));
	EXPECT_EQ(r->get_collision_normal(), Vector3(0, 1, 0));

	// The default cast_to is one unit down: from y = 3 it misses.
	r->set_cast_to(Vector3(0, -1, 0));
	run(1);
	EXPECT_FALSE(r->is_colliding());
	EXPECT_EQ(r->get_collider(), (Object *)floor);
	EXPECT_EQ(r->get_collision_point(), Vector3(2, 1, 0));

	// The ray follows the node's rotation: turned upside down it misses.
	r->set_cast_to(Vector3(0, -5, 0));
	r->set_rotation(Vector3(Math_PI, 0, 0));
	run(1);
	EXPECT_FALSE(r->is_colliding());
	r->set_rotation(Vector3());
	run(1);
	EXPECT_TRUE(r->is_colliding());
	r->set_enabled(false);
	EXPECT_FALSE(r->is_colliding());
}

TEST_F(RayCastTest, SkipsExceptionsAreasAndHiddenBodies) {
	RayCast *r = ray(Vector3(0, 3, 0), Vector3(0, -5, 0));
	Spatial plain;
	const struct {
		const char *name;
		std::function<void()> setup, undo;
		bool hits;
	} cases[] = {
		{ "floor excepted", [&] { r->add_exception(floor); }, [&] { r->remove_exception(floor); }, false },
		{ "floor RID excepted", [&] { r->add_exception_rid(floor->get_rid()); r->add_exception_rid(floor->get_rid()); }, [&] { r->clear_exceptions(); }, false },
		{ "a plain node excepted", [&] { r->add_exception(&plain); }, [] {}, true },
		{ "floor hidden", [&] { floor->hide(); }, [&] { floor->show(); }, false },
		{ "an area above the floor", [] {}, [] {}, true },
	};
	Area *zone = body<Area>("zone", Vector3(0, 2, 0), box(Vector3(1, 0.5, 1)));
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		c.setup();
		run(1);
		EXPECT_EQ(r->is_colliding(), c.hits);
		if (c.hits) {
			EXPECT_EQ(r->get_collider(), (Object *)floor);
		}
		c.undo();
	}
	EXPECT_NE(r->get_collider(), (Object *)zone);
	OutputCapture out;
	r->add_exception(nullptr);
	r->remove_exception(nullptr);
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Parameter ' p_object ' is null.", "Parameter ' p_object ' is null." }));
}

TEST_F(RayCastTest, AZeroTargetCastsAShortRayUpwards) {
	// The box's bottom face is at y = 2; the ray starts 0.005 below it.
	body<StaticBody>("ceiling", Vector3(0, 2.5, 0), box(Vector3(1, 0.5, 1)));
	RayCast *r = ray(Vector3(0, 1.995, 0), Vector3());
	run(1);
	EXPECT_TRUE(r->is_colliding());
	EXPECT_EQ(r->get_cast_to(), Vector3());
	r->set_translation(Vector3(0, 1.985, 0));
	run(1);
	EXPECT_FALSE(r->is_colliding());
}

// A target that is no point is refused with a report; the ray keeps its
// old one and goes on hitting.
TEST_F(RayCastTest, NonFiniteTargetsAreRefused) {
	RayCast *r = ray(Vector3(2, 3, 0), Vector3(0, -5, 0));
	const Vector3 targets[] = { Vector3(0, NAN, 0), Vector3(INFINITY, -5, 0), Vector3(0, -5, -INFINITY) };
	for (const Vector3 &target : targets) {
		SCOPED_TRACE(std::string(String(target).utf8().get_data()));
		OutputCapture out;
		r->set_cast_to(target);
		EXPECT_EQ(out.errors().size(), 1u);
		EXPECT_EQ(r->get_cast_to(), Vector3(0, -5, 0));
		run(1);
		EXPECT_TRUE(r->is_colliding());
		EXPECT_EQ(r->get_collision_point(), Vector3(2, 1, 0));
	}
}

TEST_F(RayCastTest, StartsOnEnteringTheTreeAndForgetsAFreedCollider) {
	StaticBody *crate = body<StaticBody>("crate", Vector3(5, 2, 0), box(Vector3(0.5, 0.5, 0.5)));
	RayCast *r = memnew(RayCast);
	r->set_translation(Vector3(5, 4, 0));
	r->set_cast_to(Vector3(0, -3, 0));
	r->set_enabled(true);
	run(1);
	EXPECT_FALSE(r->is_colliding());
	root()->add_child(r);
	run(1);
	ASSERT_TRUE(r->is_colliding());
	EXPECT_EQ(r->get_collider(), (Object *)crate);
	memdelete(crate);
	EXPECT_EQ(r->get_collider(), nullptr);
	run(1);
	EXPECT_EQ(r->get_collider(), (Object *)floor);
}

TEST_F(PhysicsNodesFileTest, BodiesShapesAndAreasRoundTripThroughBothFormats) {
	StaticBody *level = memnew(StaticBody);
	level->set_name("Level");
	level->set_friction(0.5);
	level->set_bounce(0.25);
	level->set_constant_linear_velocity(Vector3(0, 0, 2));
	level->set_layer_mask(6);
	CollisionShape *cs = own<CollisionShape>("Shape", level);
	cs->set_shape(box(Vector3(4, 0.5, 4)));
	cs->set_trigger(true);
	cs->set_translation(Vector3(0, -1, 0));

	RigidBody *rigid = own<RigidBody>("Rigid", level);
	rigid->set_mass(3);
	rigid->set_mode(RigidBody::MODE_CHARACTER);
	rigid->set_contact_monitor(true);
	rigid->set_max_contacts_reported(4);
	rigid->set_axis_lock(RigidBody::AXIS_LOCK_Y);
	rigid->set_linear_velocity(Vector3(1, -1, 0));
	// A list of its own: a body without shape nodes keeps the stored one.
	Ref<SphereShape> ball = memnew(SphereShape);
	ball->set_radius(0.75);
	rigid->add_shape(Ref<Shape>());
	rigid->add_shape(ball, Transform(Matrix3(), Vector3(0, 1, 0)));
	rigid->set_shape_as_trigger(1, true);

	Area *area = own<Area>("Zone", level);
	area->set_gravity(20);
	area->set_priority(3);
	area->set_space_override_mode(Area::SPACE_OVERRIDE_REPLACE);
	area->set_enable_monitoring(false);

	Ref<PackedScene> scene = memnew(PackedScene);
	ASSERT_EQ(scene->pack(level), OK);
	memdelete(level);

	for (const char *path : { "res://level.scn", "res://level.xml" }) {
		SCOPED_TRACE(path);
		{
			OutputCapture quiet;
			ASSERT_EQ(ResourceSaver::save(path, scene), OK);
		}
		Ref<PackedScene> loaded = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(loaded.is_valid());
		StaticBody *copy = Object::cast_to<StaticBody>(loaded->instance());
		ASSERT_NE(copy, nullptr);
		EXPECT_EQ(copy->get_friction(), 0.5f);
		EXPECT_EQ(copy->get_bounce(), 0.25f);
		EXPECT_EQ(copy->get_constant_linear_velocity(), Vector3(0, 0, 2));
		EXPECT_EQ(copy->get_layer_mask(), 6u);
		ASSERT_EQ(copy->get_shape_count(), 1);
		EXPECT_TRUE(copy->is_shape_set_as_trigger(0));
		EXPECT_EQ(copy->get_shape_transform(0).origin, Vector3(0, -1, 0));
		EXPECT_EQ(Ref<BoxShape>(copy->get_shape(0))->get_extents(), Vector3(4, 0.5, 4));
		EXPECT_EQ(ps->body_get_shape_count(copy->get_rid()), 1);
		EXPECT_TRUE(ps->body_is_shape_set_as_trigger(copy->get_rid(), 0));

		RigidBody *r = Object::cast_to<RigidBody>(copy->get_node(NodePath("Rigid")));
		ASSERT_NE(r, nullptr);
		EXPECT_EQ(r->get_mass(), 3.0f);
		EXPECT_EQ(r->get_mode(), RigidBody::MODE_CHARACTER);
		EXPECT_TRUE(r->is_contact_monitor_enabled());
		EXPECT_EQ(r->get_max_contacts_reported(), 4);
		EXPECT_EQ(r->get_axis_lock(), RigidBody::AXIS_LOCK_Y);
		EXPECT_EQ(r->get_linear_velocity(), Vector3(1, -1, 0));
		ASSERT_EQ(r->get_shape_count(), 2);
		EXPECT_TRUE(r->get_shape(0).is_null());
		EXPECT_EQ(Ref<SphereShape>(r->get_shape(1))->get_radius(), 0.75f);
		EXPECT_TRUE(r->is_shape_set_as_trigger(1));
		ASSERT_EQ(ps->body_get_shape_count(r->get_rid()), 1);
		EXPECT_TRUE(ps->body_is_shape_set_as_trigger(r->get_rid(), 0));
		EXPECT_EQ(ps->body_get_shape_transform(r->get_rid(), 0).origin, Vector3(0, 1, 0));

		Area *a = Object::cast_to<Area>(copy->get_node(NodePath("Zone")));
		ASSERT_NE(a, nullptr);
		EXPECT_EQ(a->get_gravity(), 20.0f);
		EXPECT_EQ(a->get_priority(), 3.0f);
		EXPECT_EQ(a->get_space_override_mode(), Area::SPACE_OVERRIDE_REPLACE);
		EXPECT_FALSE(a->is_monitoring_enabled());
		EXPECT_EQ(real_t(ps->area_get_param(a->get_rid(), PhysicsServer::AREA_PARAM_GRAVITY)), 20.0f);
		memdelete(copy);
	}
}

} // namespace
