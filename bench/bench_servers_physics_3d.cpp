/*************************************************************************/
/*  bench_servers_physics_3d.cpp                                         */
/*************************************************************************/
// Milliseconds per step of whole 3D scenes, stepped at 1/60 s under
// gravity 9.80665, each scene beside the same one in Bullet 3.24 (Debian
// libbullet-dev; built only when the bench target defines
// VARLO_HAVE_BULLET, never linked into the engine):
//   Pile ..... 3,000 boxes (8 × 8 columns of 47 layers of 2 × 2 × 2 boxes,
//              mass 2, each layer shifted by -0.35) falling on a static
//              ground box, 200 steps
//   Tower .... a 20-high tower of 2 × 2 × 2 boxes, 200 steps
//   Bowl ..... 1,000 spheres of radius 0.5 dropped into a bowl of five
//              static boxes (floor and four walls), 200 steps
// Each run builds the scene outside the timing; the counters are the mean
// milliseconds per step and the height of the lowest box of the first
// column (or the tower's top) at the end, to show the stacks held.

#include "core/globals.h"
#include "servers/physics/physics_server_sw.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#ifdef VARLO_HAVE_BULLET
#include <btBulletDynamicsCommon.h>
#endif

namespace {

const int bp3_steps = 200;
const float bp3_step = 1.0f / 60.0f;
const float bp3_gravity = 9.80665f;

struct Bp3Body {
	float x, y, z;
	bool sphere;
};

// The moving bodies of a scene; the ground is a static box under y = 0.
struct Bp3Scene {
	std::vector<Bp3Body> bodies;
	bool bowl = false;
};

Bp3Scene bp3_pile() {
	Bp3Scene s;
	for (int layer = 0; layer < 47; layer++) {
		float shift = -0.35f * layer;
		for (int i = 0; i < 8; i++) {
			for (int j = 0; j < 8; j++)
				s.bodies.push_back({ i * 2.5f + shift, 1.0f + layer * 2.0f, j * 2.5f + shift, false });
		}
	}
	return s;
}

Bp3Scene bp3_tower() {
	Bp3Scene s;
	for (int layer = 0; layer < 20; layer++)
		s.bodies.push_back({ 0, 1.0f + layer * 2.0f, 0, false });
	return s;
}

Bp3Scene bp3_bowl() {
	Bp3Scene s;
	s.bowl = true;
	for (int i = 0; i < 1000; i++)
		s.bodies.push_back({ (i % 10) * 1.1f - 5, 2.0f + (i / 100) * 1.1f, ((i / 10) % 10) * 1.1f - 5, true });
	return s;
}

// The static boxes: half extents and centres.
struct Bp3Static {
	float hx, hy, hz, x, y, z;
};

std::vector<Bp3Static> bp3_statics(const Bp3Scene &p_scene) {
	std::vector<Bp3Static> out;
	out.push_back({ 100, 1, 100, 0, -1, 0 });
	if (p_scene.bowl) {
		out.push_back({ 1, 10, 8, -8, 10, 0 });
		out.push_back({ 1, 10, 8, 8, 10, 0 });
		out.push_back({ 8, 10, 1, 0, 10, -8 });
		out.push_back({ 8, 10, 1, 0, 10, 8 });
	}
	return out;
}

void bp3_varlo(benchmark::State &p_state, Bp3Scene (*p_make)()) {
	Bp3Scene scene = p_make();
	double total_ms = 0;
	float end_y = 0;
	for (auto _ : p_state) {
		p_state.PauseTiming();
		Globals *globals = memnew(Globals);
		PhysicsServerSW *ps = memnew(PhysicsServerSW);
		ps->init();
		RID space = ps->space_create();
		ps->space_set_active(space, true);
		std::vector<RID> rids, shapes;
		for (const Bp3Static &st : bp3_statics(scene)) {
			RID shape = ps->shape_create(PhysicsServer::SHAPE_BOX);
			ps->shape_set_data(shape, Vector3(st.hx, st.hy, st.hz));
			shapes.push_back(shape);
			RID b = ps->body_create(PhysicsServer::BODY_MODE_STATIC, false);
			ps->body_add_shape(b, shape, Transform());
			ps->body_set_state(b, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Matrix3(), Vector3(st.x, st.y, st.z)));
			ps->body_set_space(b, space);
			rids.push_back(b);
		}
		RID box = ps->shape_create(PhysicsServer::SHAPE_BOX);
		ps->shape_set_data(box, Vector3(1, 1, 1));
		RID ball = ps->shape_create(PhysicsServer::SHAPE_SPHERE);
		ps->shape_set_data(ball, 0.5f);
		shapes.push_back(box);
		shapes.push_back(ball);
		RID first;
		for (const Bp3Body &body : scene.bodies) {
			RID b = ps->body_create(PhysicsServer::BODY_MODE_RIGID, false);
			ps->body_add_shape(b, body.sphere ? ball : box, Transform());
			ps->body_set_param(b, PhysicsServer::BODY_PARAM_MASS, 2);
			ps->body_set_state(b, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Matrix3(), Vector3(body.x, body.y, body.z)));
			ps->body_set_space(b, space);
			rids.push_back(b);
			if (!first.is_valid())
				first = b;
		}
		ps->area_set_param(space, PhysicsServer::AREA_PARAM_GRAVITY, bp3_gravity);
		p_state.ResumeTiming();

		auto begin = std::chrono::steady_clock::now();
		for (int i = 0; i < bp3_steps; i++) {
			ps->sync();
			ps->flush_queries();
			ps->step(bp3_step);
		}
		total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();

		p_state.PauseTiming();
		end_y = Transform(ps->body_get_state(scene.bodies.size() == 20 ? rids.back() : first, PhysicsServer::BODY_STATE_TRANSFORM)).origin.y;
		for (const RID &r : rids)
			ps->free(r);
		ps->free(space);
		for (const RID &r : shapes)
			ps->free(r);
		ps->finish();
		memdelete(ps);
		memdelete(globals);
		p_state.ResumeTiming();
	}
	p_state.counters["ms_per_step"] = total_ms / (bp3_steps * p_state.iterations());
	p_state.counters["end_y"] = end_y;
}

#ifdef VARLO_HAVE_BULLET
void bp3_bullet(benchmark::State &p_state, Bp3Scene (*p_make)()) {
	Bp3Scene scene = p_make();
	double total_ms = 0;
	float end_y = 0;
	for (auto _ : p_state) {
		p_state.PauseTiming();
		btDefaultCollisionConfiguration config;
		btCollisionDispatcher dispatcher(&config);
		btDbvtBroadphase broadphase;
		btSequentialImpulseConstraintSolver solver;
		btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
		world.setGravity(btVector3(0, -bp3_gravity, 0));
		std::vector<btCollisionShape *> shapes;
		std::vector<btRigidBody *> bodies;
		for (const Bp3Static &st : bp3_statics(scene)) {
			btCollisionShape *shape = new btBoxShape(btVector3(st.hx, st.hy, st.hz));
			shapes.push_back(shape);
			btTransform t;
			t.setIdentity();
			t.setOrigin(btVector3(st.x, st.y, st.z));
			btRigidBody *b = new btRigidBody(0, new btDefaultMotionState(t), shape);
			world.addRigidBody(b);
			bodies.push_back(b);
		}
		btBoxShape *box = new btBoxShape(btVector3(1, 1, 1));
		btSphereShape *ball = new btSphereShape(0.5f);
		shapes.push_back(box);
		shapes.push_back(ball);
		btRigidBody *first = nullptr;
		for (const Bp3Body &body : scene.bodies) {
			btCollisionShape *shape = body.sphere ? (btCollisionShape *)ball : (btCollisionShape *)box;
			btVector3 inertia;
			shape->calculateLocalInertia(2, inertia);
			btTransform t;
			t.setIdentity();
			t.setOrigin(btVector3(body.x, body.y, body.z));
			btRigidBody *b = new btRigidBody(2, new btDefaultMotionState(t), shape, inertia);
			world.addRigidBody(b);
			bodies.push_back(b);
			if (!first)
				first = b;
		}
		p_state.ResumeTiming();

		auto begin = std::chrono::steady_clock::now();
		for (int i = 0; i < bp3_steps; i++)
			world.stepSimulation(bp3_step, 0, bp3_step);
		total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();

		p_state.PauseTiming();
		end_y = (scene.bodies.size() == 20 ? bodies.back() : first)->getWorldTransform().getOrigin().y();
		for (btRigidBody *b : bodies) {
			world.removeRigidBody(b);
			delete b->getMotionState();
			delete b;
		}
		for (btCollisionShape *s : shapes)
			delete s;
		p_state.ResumeTiming();
	}
	p_state.counters["ms_per_step"] = total_ms / (bp3_steps * p_state.iterations());
	p_state.counters["end_y"] = end_y;
}
#endif

} // namespace

BENCHMARK_CAPTURE(bp3_varlo, Pile, bp3_pile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bp3_varlo, Tower, bp3_tower)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bp3_varlo, Bowl, bp3_bowl)->Iterations(1)->Unit(benchmark::kMillisecond);
#ifdef VARLO_HAVE_BULLET
BENCHMARK_CAPTURE(bp3_bullet, Pile, bp3_pile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bp3_bullet, Tower, bp3_tower)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bp3_bullet, Bowl, bp3_bowl)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif
