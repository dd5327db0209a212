/*************************************************************************/
/*  bench_scene_3d_physics_bodies.cpp                                    */
/*************************************************************************/
// 1,000 rigid spheres falling into a box and piling up, stepped by the
// software 3D physics server at 60 steps a second, as the frame loop steps
// it (sync, query flush, the tree's fixed step, the server's step):
//
//   Nodes1000Rigid3D .... the scene as RigidBody nodes with CollisionShape
//                         children in a running SceneTree (over a
//                         logging-free FakeVisualServer); each step the
//                         server calls every awake body node back, and the
//                         node writes its transform and velocities back
//                         into itself
//   Server1000Rigid3D ... the peer: the same bodies made and stepped through
//                         the server's RIDs directly, no nodes
//
// What the node layer adds is the ratio of the two (goal: at most 1.3).
// Each benchmark iteration is one step; both runs take the same 600 steps
// from the same start, so they see the same falls and the same pile.

#include "core/globals.h"
#include "core/message_queue.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/physics_body.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/sphere_shape.h"
#include "scene/scene_string_names.h"
#include "servers/physics/broad_phase_sw.h"
#include "servers/physics/physics_server_sw.h"
#include "support/bench_env.h"
#include "tests/servers/fake_visual_server.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const int PB3_BODIES = 1000;
const int PB3_STEPS = 600;
const float PB3_SLICE = 1.0 / 60;
const float PB3_RADIUS = 0.5;

// Body i starts on a 10 x 10 grid of layers above the box, a little
// jittered so the pile does not stack in columns.
Vector3 pb3_start(int p_i) {
	int layer = p_i / 100;
	int cell = p_i % 100;
	return Vector3(-4.5 + (cell % 10) + (p_i % 7) * 0.03, 2 + layer * 1.2, -4.5 + (cell / 10) + (p_i % 5) * 0.03);
}

// The box: a floor and four walls, as (centre, half extents).
const struct {
	Vector3 pos, half;
} pb3_walls[] = {
	{ Vector3(0, -0.5, 0), Vector3(7, 0.5, 7) },
	{ Vector3(-6.5, 6, 0), Vector3(0.5, 6, 7) },
	{ Vector3(6.5, 6, 0), Vector3(0.5, 6, 7) },
	{ Vector3(0, 6, -6.5), Vector3(7, 6, 0.5) },
	{ Vector3(0, 6, 6.5), Vector3(7, 6, 0.5) },
};

MessageQueue *pb3_queue = nullptr;
Globals *pb3_globals = nullptr;

void pb3_stop() {
	unregister_scene_types();
	SceneStringNames::free();
	memdelete(pb3_globals);
	memdelete(pb3_queue);
}

void pb3_env() {
	if (pb3_queue)
		return;
	pb3_queue = memnew(MessageQueue);
	pb3_globals = memnew(Globals);
	register_scene_types();
	if (!SceneStringNames::get_singleton())
		SceneStringNames::create();
	bench_at_exit(pb3_stop);
}

void Nodes1000Rigid3D(benchmark::State &state) {
	pb3_env();
	FakeVisualServer vs;
	vs.log_calls = false;
	PhysicsServerSW *ps = memnew(PhysicsServerSW);
	ps->init();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Node *root = tree->get_root();

	Ref<SphereShape> ball = memnew(SphereShape);
	ball->set_radius(PB3_RADIUS);
	for (const auto &w : pb3_walls) {
		StaticBody *wall = memnew(StaticBody);
		wall->set_translation(w.pos);
		root->add_child(wall);
		Ref<BoxShape> box = memnew(BoxShape);
		box->set_extents(w.half);
		CollisionShape *cs = memnew(CollisionShape);
		wall->add_child(cs);
		cs->set_shape(box);
	}
	for (int i = 0; i < PB3_BODIES; i++) {
		RigidBody *body = memnew(RigidBody);
		body->set_translation(pb3_start(i));
		root->add_child(body);
		CollisionShape *cs = memnew(CollisionShape);
		body->add_child(cs);
		cs->set_shape(ball);
	}
	MessageQueue::get_singleton()->flush();

	for (auto _ : state) {
		ps->sync();
		ps->flush_queries();
		tree->iteration(PB3_SLICE);
		MessageQueue::get_singleton()->flush();
		ps->step(PB3_SLICE);
	}
	state.counters["active"] = ps->get_process_info(PhysicsServer::INFO_ACTIVE_OBJECTS);

	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	ball = Ref<SphereShape>();
	ps->finish();
	memdelete(ps);
	BroadPhaseSW::create_func = nullptr;
}

void Server1000Rigid3D(benchmark::State &state) {
	pb3_env();
	PhysicsServerSW *ps = memnew(PhysicsServerSW);
	ps->init();
	// The world's space as the nodes get it.
	RID space = ps->space_create();
	ps->space_set_active(space, true);

	std::vector<RID> rids;
	RID ball = ps->shape_create(PhysicsServer::SHAPE_SPHERE);
	ps->shape_set_data(ball, PB3_RADIUS);
	for (const auto &w : pb3_walls) {
		RID box = ps->shape_create(PhysicsServer::SHAPE_BOX);
		ps->shape_set_data(box, w.half);
		RID wall = ps->body_create(PhysicsServer::BODY_MODE_STATIC, false);
		ps->body_add_shape(wall, box, Transform());
		ps->body_set_state(wall, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Matrix3(), w.pos));
		ps->body_set_space(wall, space);
		rids.push_back(wall);
		rids.push_back(box);
	}
	for (int i = 0; i < PB3_BODIES; i++) {
		RID body = ps->body_create(PhysicsServer::BODY_MODE_RIGID, false);
		ps->body_add_shape(body, ball, Transform());
		ps->body_set_state(body, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Matrix3(), pb3_start(i)));
		ps->body_set_space(body, space);
		rids.insert(rids.begin(), body);
	}

	for (auto _ : state) {
		ps->sync();
		ps->flush_queries();
		ps->step(PB3_SLICE);
	}
	state.counters["active"] = ps->get_process_info(PhysicsServer::INFO_ACTIVE_OBJECTS);

	for (RID r : rids)
		ps->free(r);
	ps->free(ball);
	ps->free(space);
	ps->finish();
	memdelete(ps);
	BroadPhaseSW::create_func = nullptr;
}

} // namespace

BENCHMARK(Nodes1000Rigid3D)->Iterations(PB3_STEPS)->Unit(benchmark::kMillisecond);
BENCHMARK(Server1000Rigid3D)->Iterations(PB3_STEPS)->Unit(benchmark::kMillisecond);
