/*************************************************************************/
/*  bench_scene_3d.cpp                                                   */
/*************************************************************************/
// The 3D scene nodes under load, in a running SceneTree over
// VisualServerRaster and the OpenGL driver on Mesa's software renderer
// (640x480 window, every frame ending with glFinish). Times in ms per frame
// unless said; counters split the real time:
//
//   Nodes1kTwoLights/shadows .. 1,000 TestCube nodes on a 10x10x10 grid
//                       under a directional and an omni light (with shadows
//                       when the argument is 1), seen by a Camera node that
//                       turns a little every frame:
//                         tree_ms ...... message queue, idle, the transform
//                                        flush pushing the camera
//                         draw_ms ...... the visual server's frame: cull,
//                                        render lists and draw calls, and
//                                        the GL's work
//                         draw_cpu_ms .. CPU time of the calling thread in
//                                        the server's frame (cull, lists,
//                                        GL calls; not Mesa's rasterizer
//                                        thread filling pixels)
//   Cull100kTurning/fov ....... the scenario's octree as the server uses it
//                       (unit size 1, 100k boxes on a 100x10x100 grid)
//                       culled by a camera's frustum that turns a degree a
//                       frame; us per frame, "visible" the boxes found; the
//                       argument is the field of view, so the cost can be
//                       read against the number seen
//   Skinned100x64 ............. 100 Skeleton nodes of 64 bones, every bone
//                       posed every frame, then the deferred update passes
//                       sending the skinning transforms to the server
//
// Run with LP_NUM_THREADS=1 (set here unless the environment says
// otherwise) on one core: taskset -c 3. The frame benchmarks need the
// tests' GL context (test_support linked); the octree one does not.

#include <benchmark/benchmark.h>

#include "core/math/camera_matrix.h"
#include "core/math/octree.h"

#include <time.h>

#include <vector>

namespace {

// Read by the frame benchmark, built beside the tests only.
[[maybe_unused]] double s3d_bench_thread_ms() {
	timespec ts;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
	return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

struct S3DBenchBox {
	int index = 0;
};

void Cull100kTurning(benchmark::State &state) {
	const int SIDE_X = 100, SIDE_Y = 10, SIDE_Z = 100;
	Octree<S3DBenchBox, true> octree(1.0);
	std::vector<S3DBenchBox> boxes(SIDE_X * SIDE_Y * SIDE_Z);
	int n = 0;
	for (int x = 0; x < SIDE_X; x++)
		for (int y = 0; y < SIDE_Y; y++)
			for (int z = 0; z < SIDE_Z; z++) {
				boxes[n].index = n;
				const Vector3 pos((x - SIDE_X / 2) * 4.0f, y * 4.0f, (z - SIDE_Z / 2) * 4.0f);
				octree.create(&boxes[n], AABB(pos, Vector3(2, 2, 2)), 0, false, 1, 1);
				n++;
			}
	std::vector<S3DBenchBox *> result(boxes.size());
	CameraMatrix cm;
	cm.set_perspective(float(state.range(0)), 4.0f / 3.0f, 0.1f, 100.0f);
	float angle = 0;
	int visible = 0;
	for (auto _ : state) {
		Transform t(Matrix3(Vector3(0, 1, 0), angle), Vector3(0, 20, 0));
		angle += 0.01745f;
		const Vector<Plane> planes = cm.get_projection_planes(t);
		visible = octree.cull_convex(planes, result.data(), (int)result.size(), 0xFFFFFFFF);
		benchmark::DoNotOptimize(visible);
	}
	state.counters["visible"] = visible;
}

BENCHMARK(Cull100kTurning)->ArgName("fov")->Arg(30)->Arg(60)->Arg(90)->Unit(benchmark::kMicrosecond);

} // namespace

#ifdef VARLO_BENCH_TEST_SUPPORT
#include "bench_scene_gl_util.h"

#include "scene/3d/camera.h"
#include "scene/3d/light.h"
#include "scene/3d/skeleton.h"
#include "scene/3d/test_cube.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <GL/glew.h>

#include <string>

namespace {

const int S3D_BENCH_W = 640;
const int S3D_BENCH_H = 480;

void s3d_bench_frame(SceneTree *p_tree) {
	MessageQueue::get_singleton()->flush();
	p_tree->idle(1.0 / 60);
	MessageQueue::get_singleton()->flush();
}

void Nodes1kTwoLights(benchmark::State &state) {
	if (!varlo_bench::scene_env(state, S3D_BENCH_W, S3D_BENCH_H))
		return;
	varlo_bench::SceneDriver d;
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	{
		Node *root = tree->get_root();
		Camera *cam = memnew(Camera);
		cam->make_current();
		root->add_child(cam);
		cam->look_at_from_pos(Vector3(0, 8, 40), Vector3(), Vector3(0, 1, 0));
		const int SIDE = 10;
		const float STEP = 2.5f;
		for (int x = 0; x < SIDE; x++)
			for (int y = 0; y < SIDE; y++)
				for (int z = 0; z < SIDE; z++) {
					TestCube *c = memnew(TestCube);
					root->add_child(c);
					c->set_translation(Vector3((x - SIDE / 2) * STEP, (y - SIDE / 2) * STEP, (z - SIDE / 2) * STEP));
				}
		const bool shadows = state.range(0) != 0;
		DirectionalLight *sun = memnew(DirectionalLight);
		root->add_child(sun);
		sun->look_at_from_pos(Vector3(-1, 3, 2), Vector3(), Vector3(0, 1, 0));
		sun->set_project_shadows(shadows);
		OmniLight *omni = memnew(OmniLight);
		root->add_child(omni);
		omni->set_translation(Vector3(5, 5, 5));
		omni->set_parameter(Light::PARAM_RADIUS, 20);
		omni->set_project_shadows(shadows);

		s3d_bench_frame(tree);
		d.vs->draw();
		glFinish();
		std::string error;
		if (!varlo_bench::scene_drawn(S3D_BENCH_W, S3D_BENCH_H, 20, &error)) {
			state.SkipWithError(error.c_str());
		} else {
			double tree_ms = 0, draw_ms = 0, draw_cpu = 0;
			for (auto _ : state) {
				const varlo_bench::SceneClock::time_point t0 = varlo_bench::SceneClock::now();
				cam->rotate_y(0.002f);
				s3d_bench_frame(tree);
				const varlo_bench::SceneClock::time_point t1 = varlo_bench::SceneClock::now();
				const double c0 = s3d_bench_thread_ms();
				d.vs->draw();
				draw_cpu += s3d_bench_thread_ms() - c0;
				glFinish();
				const varlo_bench::SceneClock::time_point t2 = varlo_bench::SceneClock::now();
				tree_ms += varlo_bench::scene_ms(t0, t1);
				draw_ms += varlo_bench::scene_ms(t1, t2);
			}
			state.counters["tree_ms"] = benchmark::Counter(tree_ms, benchmark::Counter::kAvgIterations);
			state.counters["draw_ms"] = benchmark::Counter(draw_ms, benchmark::Counter::kAvgIterations);
			state.counters["draw_cpu_ms"] = benchmark::Counter(draw_cpu, benchmark::Counter::kAvgIterations);
			state.counters["draw_calls"] = d.rasterizer->get_render_info(VisualServer::INFO_DRAW_CALLS_IN_FRAME);
			state.counters["objects"] = d.rasterizer->get_render_info(VisualServer::INFO_OBJECTS_IN_FRAME);
		}
	}
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
}

void Skinned100x64(benchmark::State &state) {
	if (!varlo_bench::scene_env(state, S3D_BENCH_W, S3D_BENCH_H))
		return;
	varlo_bench::SceneDriver d;
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	{
		const int SKELETONS = 100, BONES = 64;
		std::vector<Skeleton *> skeletons;
		for (int s = 0; s < SKELETONS; s++) {
			Skeleton *sk = memnew(Skeleton);
			tree->get_root()->add_child(sk);
			for (int b = 0; b < BONES; b++) {
				sk->add_bone("b" + itos(b));
				if (b > 0)
					sk->set_bone_parent(b, b - 1);
				sk->set_bone_rest(b, Transform(Matrix3(), Vector3(0, 0.1f, 0)));
			}
			skeletons.push_back(sk);
		}
		s3d_bench_frame(tree);
		float angle = 0;
		for (auto _ : state) {
			angle += 0.01f;
			const Transform pose(Matrix3(Vector3(0, 0, 1), angle), Vector3());
			for (Skeleton *sk : skeletons)
				for (int b = 0; b < BONES; b++)
					sk->set_bone_pose(b, pose);
			MessageQueue::get_singleton()->flush();
		}
		state.counters["bones"] = SKELETONS * BONES;
	}
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
}

} // namespace

BENCHMARK(Nodes1kTwoLights)->ArgName("shadows")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(Skinned100x64)->Unit(benchmark::kMillisecond);

#endif
