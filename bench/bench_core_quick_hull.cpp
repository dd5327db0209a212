/*************************************************************************/
/*  bench_core_quick_hull.cpp                                            */
/*************************************************************************/
// Convex hull of 100k points spread uniformly inside a unit ball (and of
// 10k, to show the scaling), every result sunk.
//   QuickHull ..... QuickHull::build into a Geometry::MeshData
//   Qhull ......... qh_new_qhull (reentrant libqhull_r, default options:
//                   merged facets), the reference implementation, as a
//                   peer; built only when the bench target defines
//                   VARLO_HAVE_QHULL and links qhull_r.

#include "core/math/quick_hull.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#ifdef VARLO_HAVE_QHULL
extern "C" {
#include <libqhull_r/libqhull_r.h>
}
#endif

namespace {

// Deterministic points (xorshift), rejection-sampled inside the unit ball.
std::vector<Vector3> ball_points(int p_count) {
	uint32_t state = 2463534242u;
	auto next = [&state]() {
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		return (real_t)((state >> 8) / 16777216.0) * 2 - 1;
	};
	std::vector<Vector3> pts;
	pts.reserve(p_count);
	while ((int)pts.size() < p_count) {
		Vector3 p(next(), next(), next());
		if (p.length_squared() <= 1)
			pts.push_back(p);
	}
	return pts;
}

void BM_QuickHull(benchmark::State &state) {
	std::vector<Vector3> pts = ball_points(state.range(0));
	Vector<Vector3> points;
	points.resize(pts.size());
	for (size_t i = 0; i < pts.size(); i++)
		points[i] = pts[i];
	for (auto _ : state) {
		Geometry::MeshData mesh;
		Error err = QuickHull::build(points, mesh);
		benchmark::DoNotOptimize(err);
		benchmark::DoNotOptimize(mesh.faces.size());
	}
}
BENCHMARK(BM_QuickHull)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

#ifdef VARLO_HAVE_QHULL
void BM_Qhull(benchmark::State &state) {
	std::vector<Vector3> pts = ball_points(state.range(0));
	std::vector<coordT> coords;
	coords.reserve(pts.size() * 3);
	for (const Vector3 &p : pts) {
		coords.push_back(p.x);
		coords.push_back(p.y);
		coords.push_back(p.z);
	}
	char options[] = "qhull";
	for (auto _ : state) {
		qhT qh_qh;
		qhT *qh = &qh_qh;
		qh_zero(qh, stderr);
		int exitcode = qh_new_qhull(qh, 3, (int)pts.size(), coords.data(), False, options, nullptr, stderr);
		benchmark::DoNotOptimize(exitcode);
		benchmark::DoNotOptimize(qh->num_facets);
		qh_freeqhull(qh, !qh_ALL);
		int curlong, totlong;
		qh_memfreeshort(qh, &curlong, &totlong);
	}
}
BENCHMARK(BM_Qhull)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
#endif

} // namespace
