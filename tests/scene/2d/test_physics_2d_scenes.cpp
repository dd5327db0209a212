/*************************************************************************/
/*  test_physics_2d_scenes.cpp                                           */
/*************************************************************************/
// Scenes of the 2D physics nodes in a real scene tree over the software 2D
// physics server, stepped as the frame loop steps them (sync, flush, the
// tree's fixed step, the server's step): a rigid body comes to rest on a
// static floor and on a tile map's collision, a kinematic body slides along
// a wall, an area reports a body crossing it, a contact monitor reports a
// crate lying on the floor.
#include "core/globals.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/2d/tile_map.h"
#include "scene/physics_2d_node_test_util.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/resources/texture.h"
#include "scene/resources/tile_set.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/broad_phase_2d_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The software server, also telling how many contacts it reported for a
// body at its last step.
class ContactCountingServer : public Physics2DServerSW {
public:
	int contacts_of(RID p_body) const { return body_owner.get(p_body)->get_contact_count(); }
};

class Physics2DScenesTest : public FakeServerTreeTest {
protected:
	ContactCountingServer *ps = nullptr;
	PhysicsSignalLog *signals = nullptr;
	static constexpr float slice = 1.0 / 60;

	Physics2DScenesTest() :
			FakeServerTreeTest(1 << 16) {}

	void SetUp() override {
		// The server first: the root's world makes its space with it.
		ps = memnew(ContactCountingServer);
		ps->init();
		FakeServerTreeTest::SetUp();
		if (!ObjectTypeDB::type_exists("PhysicsSignalLog"))
			ObjectTypeDB::register_type<PhysicsSignalLog>();
		signals = memnew(PhysicsSignalLog);
		signals->log = &log;
	}

	void TearDown() override {
		FakeServerTreeTest::TearDown();
		memdelete(signals);
		ps->finish();
		memdelete(ps);
		BroadPhase2DSW::create_func = nullptr;
	}

	/// p_count fixed steps as the frame loop runs them; p_fixed runs where
	/// the scripts' fixed processing would.
	void run(int p_count, const std::function<void()> &p_fixed = nullptr) {
		for (int i = 0; i < p_count; i++) {
			ps->sync();
			ps->flush_queries();
			if (p_fixed)
				p_fixed();
			tree->iteration(slice);
			mq->flush();
			ps->step(slice);
		}
	}

	template <class T>
	T *body(const char *p_name, const Vector2 &p_pos, const Ref<Shape2D> &p_shape) {
		T *b = memnew(T);
		b->set_name(p_name);
		b->set_pos(p_pos);
		root()->add_child(b);
		CollisionShape2D *cs = memnew(CollisionShape2D);
		b->add_child(cs);
		cs->set_shape(p_shape);
		return b;
	}

	static Ref<Shape2D> box(const Vector2 &p_extents) {
		Ref<RectangleShape2D> r = memnew(RectangleShape2D);
		r->set_extents(p_extents);
		return r;
	}
	static Ref<Shape2D> ball(real_t p_radius) {
		Ref<CircleShape2D> c = memnew(CircleShape2D);
		c->set_radius(p_radius);
		return c;
	}
};

} // namespace

TEST_F(Physics2DScenesTest, RigidBodyFallsOntoAStaticFloorAndRests) {
	// The floor's top is at y = 90: the box's centre rests 10 above it,
	// sunk by at most the world's allowed penetration (0.3), and does not
	// slide.
	StaticBody2D *floor = body<StaticBody2D>("floor", Vector2(0, 100), box(Vector2(200, 10)));
	RigidBody2D *crate = body<RigidBody2D>("crate", Vector2(-40, 0), box(Vector2(10, 10)));
	run(300);
	Vector2 at = crate->get_global_pos();
	EXPECT_GE(at.y, 80.0f);
	EXPECT_LE(at.y, 80.3f + 1e-4f);
	EXPECT_NEAR(at.x, -40, 0.01);
	EXPECT_EQ(floor->get_global_pos(), Vector2(0, 100));
	// The node answers the server's place (its rotation goes through the
	// node's angle and may differ in the last bit).
	Matrix32 held = ps->body_get_state(crate->get_rid(), Physics2DServer::BODY_STATE_TRANSFORM);
	EXPECT_EQ(crate->get_global_pos(), held.get_origin());
	EXPECT_LT(crate->get_linear_velocity().length(), 1.0f);
}

TEST_F(Physics2DScenesTest, RigidBodyFallsOntoATileMapsCollisionAndRests) {
	// A row of 32-pixel tiles whose top is at y = 96, each tile's collision
	// a box filling it: the box of half-size 10 rests with its centre 10
	// above the row, sunk by at most the world's allowed penetration, and
	// stays over the cell it fell onto (it lands across two tiles' seam).
	// A tile is only laid, collision and all, when it has a picture.
	Ref<ImageTexture> picture = memnew(ImageTexture);
	picture->create(32, 32, Image::FORMAT_RGBA);
	Ref<TileSet> tiles = memnew(TileSet);
	tiles->create_tile(0);
	tiles->tile_set_texture(0, picture);
	tiles->tile_set_shape(0, box(Vector2(16, 16)));
	tiles->tile_set_shape_offset(0, Vector2(16, 16));
	TileMap *map = memnew(TileMap);
	map->set_name("map");
	map->set_cell_size(Size2(32, 32));
	map->set_tileset(tiles);
	for (int x = 0; x < 10; x++)
		map->set_cell(x, 3, 0);
	root()->add_child(map);
	RigidBody2D *crate = body<RigidBody2D>("crate", Vector2(128, 0), box(Vector2(10, 10)));
	run(300);
	const Vector2 at = crate->get_global_pos();
	EXPECT_GE(at.y, 86.0f);
	EXPECT_LE(at.y, 86.3f + 1e-4f);
	EXPECT_NEAR(at.x, 128, 0.01);
	EXPECT_LT(crate->get_linear_velocity().length(), 1.0f);
	// Without the tiles' collision it falls on through the row.
	map->clear();
	crate->set_global_pos(Vector2(128, 0));
	crate->set_linear_velocity(Vector2());
	run(60);
	EXPECT_GT(crate->get_global_pos().y, 120.0f);
}

TEST_F(Physics2DScenesTest, KinematicBodySlidesAlongAWallWithMove) {
	// The wall's face is at x = 40; the ball of radius 10 moves right and
	// down each step and slides down the wall once it touches it.
	body<StaticBody2D>("wall", Vector2(50, 0), box(Vector2(10, 400)));
	KinematicBody2D *player = body<KinematicBody2D>("player", Vector2(0, 0), ball(10));
	int hits = 0;
	float max_x = 0;
	run(60, [&] {
		Vector2 rest = player->move(Vector2(4, 2));
		if (player->is_colliding()) {
			hits++;
			player->move(player->get_collision_normal().slide(rest));
		}
		max_x = MAX(max_x, player->get_global_pos().x);
	});
	Vector2 at = player->get_global_pos();
	EXPECT_GT(hits, 40);
	EXPECT_LE(max_x, 30.0f); // never into the wall
	EXPECT_GE(at.x, 29.0f);
	EXPECT_GT(at.y, 110.0f); // it went on down along the wall
}

TEST_F(Physics2DScenesTest, AreaReportsABodyEnteringAndLeaving) {
	Area2D *area = body<Area2D>("area", Vector2(0, 0), box(Vector2(20, 20)));
	KinematicBody2D *mover = body<KinematicBody2D>("mover", Vector2(-100, 0), box(Vector2(5, 5)));
	signals->watch(area, "body");
	const std::string id = std::to_string(mover->get_instance_ID());
	run(5);
	EXPECT_EQ(take(), "");
	mover->set_pos(Vector2(0, 0));
	run(5);
	EXPECT_EQ(take(), "body_enter(mover) body_enter_shape(" + id + ",mover,0,0)");
	EXPECT_TRUE(area->overlaps_body(mover));
	mover->set_pos(Vector2(100, 0));
	run(5);
	EXPECT_EQ(take(), "body_exit(mover) body_exit_shape(" + id + ",mover,0,0)");
	EXPECT_FALSE(area->overlaps_body(mover));
}

TEST_F(Physics2DScenesTest, TwoMovesInOneStepStopAtTheWall) {
	// The server takes the body's new place only at its next step; the
	// second move, tested from the old place alone, would end at x = 50,
	// inside the wall whose face is at 40.
	body<StaticBody2D>("wall", Vector2(50, 0), box(Vector2(10, 400)));
	KinematicBody2D *player = body<KinematicBody2D>("player", Vector2(0, 0), ball(10));
	run(2);
	run(1, [&] {
		player->move(Vector2(25, 0));
		player->move(Vector2(25, 0));
	});
	EXPECT_TRUE(player->is_colliding());
	EXPECT_LE(player->get_global_pos().x, 30.0f);
	EXPECT_GE(player->get_global_pos().x, 29.0f);
}

// A crate lying flat touches the floor at two corners of each of its boxes,
// all contacts of a box being of one shape pair: each pair is reported once
// on entering and once on leaving, and the floor itself once, however many
// of the contacts are reported.
TEST_F(Physics2DScenesTest, ContactMonitorReportsAShapePairOnceForAllItsContacts) {
	struct Row {
		int max; // contacts reported
		int boxes; // the crate's boxes, side by side
		int contacts; // the contacts behind the report of the floor entering
	};
	const Row rows[] = { { 1, 1, 1 }, { 2, 1, 2 }, { 4, 1, 2 }, { 4, 2, 4 }, { 8, 2, 4 } };
	for (const Row &row : rows) {
		SCOPED_TRACE(std::to_string(row.max) + " reported, " + std::to_string(row.boxes) + " boxes");
		StaticBody2D *floor = body<StaticBody2D>("floor", Vector2(0, 100), box(Vector2(200, 10)));
		RigidBody2D *crate = body<RigidBody2D>("crate", Vector2(0, 75), box(Vector2(10, 10)));
		for (int i = 1; i < row.boxes; i++) {
			CollisionShape2D *cs = memnew(CollisionShape2D);
			cs->set_pos(Vector2(20 * i, 0));
			crate->add_child(cs);
			cs->set_shape(box(Vector2(10, 10)));
		}
		crate->set_max_contacts_reported(row.max);
		crate->set_contact_monitor(true);
		signals->watch(crate, "body");
		int contacts = -1;
		signals->on_signal = [&](const std::string &) {
			if (contacts < 0)
				contacts = ps->contacts_of(crate->get_rid());
		};
		run(40);
		signals->on_signal = nullptr;
		EXPECT_EQ(contacts, row.contacts);

		const std::string id = std::to_string(floor->get_instance_ID());
		// Entering goes in the order of the server's contacts, which lists
		// the later box first; leaving in the order of the pairs.
		const auto pair = [&](int p_box) { return "(" + id + ",floor,0," + std::to_string(p_box) + ")"; };
		std::string entered = "body_enter(floor)", left;
		for (int i = 0; i < row.boxes; i++) {
			entered += " body_enter_shape" + pair(row.boxes - 1 - i);
			left += std::string(i ? " " : "") + (i == row.boxes - 1 ? "body_exit(floor) " : "") + "body_exit_shape" + pair(i);
		}
		EXPECT_EQ(take(), entered);
		ASSERT_EQ(crate->get_colliding_bodies().size(), 1);
		run(5);
		EXPECT_EQ(take(), "");

		floor->set_pos(Vector2(0, 1000));
		run(2);
		EXPECT_EQ(take(), left);
		EXPECT_EQ(crate->get_colliding_bodies().size(), 0);
		for (Node *n : { (Node *)crate, (Node *)floor }) {
			root()->remove_child(n);
			memdelete(n);
		}
		log.clear();
	}
}
