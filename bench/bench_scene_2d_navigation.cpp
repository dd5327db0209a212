/*************************************************************************/
/*  bench_scene_2d_navigation.cpp                                        */
/*************************************************************************/
// A path query across one navigation polygon resource of N vertices: a
// zig-zag corridor of N / 2 - 1 quads, end to end, so the funnel turns at
// every bend. Times in us per path; the 1k and 10k rows show the growth
// (the graph has no spatial index, so placing the ends scans every
// polygon, and the search's open list is scanned in full at each step).
//   NavigationPath/<vertices> ... Navigation2D::get_simple_path, optimised
//   NavigationPathMidpoints/<vertices> ... the same without the funnel

#include "scene/2d/navigation2d.h"

#include "servers/fake_visual_server.h"

#include <benchmark/benchmark.h>

namespace {

// Quads of 10 x 10 along x, every 8th column shifted by 5 in y, which makes
// bends; vertex pairs (top, bottom) per column.
Ref<NavigationPolygon> nav_bench_corridor(int p_vertices) {
	Ref<NavigationPolygon> np = memnew(NavigationPolygon);
	int columns = p_vertices / 2;
	DVector<Vector2> verts;
	for (int c = 0; c < columns; c++) {
		float y = ((c / 8) % 2) * 5.0f;
		verts.push_back(Vector2(c * 10.0f, y));
		verts.push_back(Vector2(c * 10.0f, y + 10.0f));
	}
	np->set_vertices(verts);
	for (int c = 0; c + 1 < columns; c++) {
		Vector<int> quad;
		quad.push_back(c * 2);
		quad.push_back(c * 2 + 2);
		quad.push_back(c * 2 + 3);
		quad.push_back(c * 2 + 1);
		np->add_polygon(quad);
	}
	return np;
}

int nav_bench_sink = 0;

void nav_bench_run(benchmark::State &state, bool p_optimize) {
	FakeVisualServer *vs = memnew(FakeVisualServer);
	vs->log_calls = false;
	{
		Navigation2D *nav = memnew(Navigation2D);
		int n = (int)state.range(0);
		nav->navpoly_create(nav_bench_corridor(n), Matrix32());
		Vector2 from(2, 5);
		Vector2 to((n / 2 - 1) * 10.0f - 2, ((((n / 2 - 2) / 8) % 2) * 5.0f) + 5);
		int points = 0;
		for (auto _ : state) {
			DVector<Vector2> path = nav->get_simple_path(from, to, p_optimize);
			points = path.size();
			nav_bench_sink += points;
		}
		state.counters["points"] = points;
		memdelete(nav);
	}
	memdelete(vs);
}

void NavigationPath(benchmark::State &state) {
	nav_bench_run(state, true);
}
BENCHMARK(NavigationPath)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void NavigationPathMidpoints(benchmark::State &state) {
	nav_bench_run(state, false);
}
BENCHMARK(NavigationPathMidpoints)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
