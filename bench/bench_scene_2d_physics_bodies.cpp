/*************************************************************************/
/*  bench_scene_2d_physics_bodies.cpp                                    */
/*************************************************************************/
// 1,000 rigid circles falling into a box and piling up, stepped by the
// software 2D physics server at 60 steps a second, as the frame loop steps
// it (sync, query flush, the tree's fixed step, the server's step):
//
//   Nodes1000Rigid .... the scene as RigidBody2D nodes with CollisionShape2D
//                       children in a running SceneTree (over a logging-free
//                       FakeVisualServer); each step the server calls every
//                       awake body node back, and the node writes its place
//                       and velocities back into itself
//   Server1000Rigid ... the peer: the same bodies made and stepped through
//                       the server's RIDs directly, no nodes
//
// What the node layer adds is the ratio of the two (goal: at most 1.3).
// Each benchmark iteration is one step; both runs take the same 600 steps
// from the same start, so they see the same falls and the same pile.

#include "core/globals.h"
#include "core/message_queue.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/scene_string_names.h"
#include "servers/physics_2d/broad_phase_2d_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "support/bench_env.h"
#include "tests/servers/fake_visual_server.h"

#include <benchmark/benchmark.h>

namespace {

const int PBB_BODIES = 1000;
const int PBB_STEPS = 600;
const float PBB_SLICE = 1.0 / 60;
const float PBB_RADIUS = 4;

// Body i starts on a 40-wide grid above the box, a little jittered so the
// pile does not stack in columns.
Vector2 pbb_start(int p_i) {
	return Vector2(-200 + (p_i % 40) * 10 + (p_i % 7) * 0.5, -40 - (p_i / 40) * 10);
}

// The box: a floor and two walls, as (centre, half extents).
const struct {
	Vector2 pos, half;
} pbb_walls[] = {
	{ Vector2(0, 210), Vector2(240, 10) },
	{ Vector2(-230, 0), Vector2(10, 220) },
	{ Vector2(230, 0), Vector2(10, 220) },
};

MessageQueue *pbb_queue = nullptr;
Globals *pbb_globals = nullptr;

void pbb_stop() {
	unregister_scene_types();
	SceneStringNames::free();
	memdelete(pbb_globals);
	memdelete(pbb_queue);
}

void pbb_env() {
	if (pbb_queue)
		return;
	pbb_queue = memnew(MessageQueue);
	pbb_globals = memnew(Globals);
	register_scene_types();
	if (!SceneStringNames::get_singleton())
		SceneStringNames::create();
	bench_at_exit(pbb_stop);
}

void pbb_space_defaults(Physics2DServer *p_ps, RID p_space) {
	p_ps->area_set_param(p_space, Physics2DServer::AREA_PARAM_GRAVITY, 98);
	p_ps->area_set_param(p_space, Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
}

void Nodes1000Rigid(benchmark::State &state) {
	pbb_env();
	FakeVisualServer vs;
	vs.log_calls = false;
	Physics2DServerSW *ps = memnew(Physics2DServerSW);
	ps->init();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Node *root = tree->get_root();

	Ref<CircleShape2D> ball = memnew(CircleShape2D);
	ball->set_radius(PBB_RADIUS);
	for (const auto &w : pbb_walls) {
		StaticBody2D *wall = memnew(StaticBody2D);
		wall->set_pos(w.pos);
		root->add_child(wall);
		Ref<RectangleShape2D> box = memnew(RectangleShape2D);
		box->set_extents(w.half);
		CollisionShape2D *cs = memnew(CollisionShape2D);
		wall->add_child(cs);
		cs->set_shape(box);
	}
	for (int i = 0; i < PBB_BODIES; i++) {
		RigidBody2D *body = memnew(RigidBody2D);
		body->set_pos(pbb_start(i));
		root->add_child(body);
		CollisionShape2D *cs = memnew(CollisionShape2D);
		body->add_child(cs);
		cs->set_shape(ball);
	}
	MessageQueue::get_singleton()->flush();

	for (auto _ : state) {
		ps->sync();
		ps->flush_queries();
		tree->iteration(PBB_SLICE);
		MessageQueue::get_singleton()->flush();
		ps->step(PBB_SLICE);
	}
	state.counters["active"] = ps->get_process_info(Physics2DServer::INFO_ACTIVE_OBJECTS);

	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	ball = Ref<CircleShape2D>();
	ps->finish();
	memdelete(ps);
	BroadPhase2DSW::create_func = nullptr;
}

void Server1000Rigid(benchmark::State &state) {
	pbb_env();
	Physics2DServerSW *ps = memnew(Physics2DServerSW);
	ps->init();
	RID space = ps->space_create();
	ps->space_set_active(space, true);
	pbb_space_defaults(ps, space);
	// The world's space as the nodes get it.
	ps->area_set_param(space, Physics2DServer::AREA_PARAM_LINEAR_DAMP, 0.1);
	ps->area_set_param(space, Physics2DServer::AREA_PARAM_ANGULAR_DAMP, 0.1);
	ps->space_set_param(space, Physics2DServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS, 1.0);
	ps->space_set_param(space, Physics2DServer::SPACE_PARAM_CONTACT_MAX_SEPARATION, 1.5);
	ps->space_set_param(space, Physics2DServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION, 0.3);
	ps->space_set_param(space, Physics2DServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_TRESHOLD, 2.0);
	ps->space_set_param(space, Physics2DServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS, 0.2);

	std::vector<RID> rids;
	RID ball = ps->shape_create(Physics2DServer::SHAPE_CIRCLE);
	ps->shape_set_data(ball, PBB_RADIUS);
	rids.push_back(ball);
	for (const auto &w : pbb_walls) {
		RID box = ps->shape_create(Physics2DServer::SHAPE_RECTANGLE);
		ps->shape_set_data(box, w.half);
		RID wall = ps->body_create(Physics2DServer::BODY_MODE_STATIC, false);
		ps->body_add_shape(wall, box, Matrix32());
		ps->body_set_state(wall, Physics2DServer::BODY_STATE_TRANSFORM, Matrix32(0, w.pos));
		ps->body_set_space(wall, space);
		rids.push_back(wall);
		rids.push_back(box);
	}
	for (int i = 0; i < PBB_BODIES; i++) {
		RID body = ps->body_create(Physics2DServer::BODY_MODE_RIGID, false);
		ps->body_add_shape(body, ball, Matrix32());
		ps->body_set_state(body, Physics2DServer::BODY_STATE_TRANSFORM, Matrix32(0, pbb_start(i)));
		ps->body_set_space(body, space);
		rids.insert(rids.begin(), body);
	}

	for (auto _ : state) {
		ps->sync();
		ps->flush_queries();
		ps->step(PBB_SLICE);
	}
	state.counters["active"] = ps->get_process_info(Physics2DServer::INFO_ACTIVE_OBJECTS);

	for (RID r : rids)
		ps->free(r);
	ps->free(space);
	ps->finish();
	memdelete(ps);
	BroadPhase2DSW::create_func = nullptr;
}

} // namespace

BENCHMARK(Nodes1000Rigid)->Iterations(PBB_STEPS)->Unit(benchmark::kMillisecond);
BENCHMARK(Server1000Rigid)->Iterations(PBB_STEPS)->Unit(benchmark::kMillisecond);
