/*************************************************************************/
/*  bench_scene_3d_navigation.cpp                                        */
/*************************************************************************/
// A path query across one navigation mesh of about N polygons: a square
// grid of unit quads on the ground over shared vertices. Times in us per
// path; the 5k and 50k rows show the growth (the graph has no spatial index,
// so placing the ends scans every fan triangle, and the search's open list
// is scanned in full at each step).
//   NavigationPath3D/<polygons> ........... corner to opposite corner,
//                                            optimised (funnel)
//   NavigationPathAroundWall3D/<polygons> .. from one side of a wall of
//                                            missing cells to the other,
//                                            round its end: the search
//                                            spreads over the near half

#include "scene/3d/navigation.h"

#include "servers/fake_visual_server.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A side x side grid; with p_wall, the cells of column side / 2 are left
// out but for the last row.
Ref<NavigationMesh> nav3_bench_grid(int p_side, bool p_wall) {
	Ref<NavigationMesh> nm = memnew(NavigationMesh);
	DVector<Vector3> verts;
	for (int z = 0; z <= p_side; z++) {
		for (int x = 0; x <= p_side; x++)
			verts.push_back(Vector3(x, 0, z));
	}
	nm->set_vertices(verts);
	const int row = p_side + 1;
	for (int z = 0; z < p_side; z++) {
		for (int x = 0; x < p_side; x++) {
			if (p_wall && x == p_side / 2 && z < p_side - 1)
				continue;
			Vector<int> quad;
			quad.push_back(z * row + x);
			quad.push_back(z * row + x + 1);
			quad.push_back((z + 1) * row + x + 1);
			quad.push_back((z + 1) * row + x);
			nm->add_polygon(quad);
		}
	}
	return nm;
}

int nav3_bench_sink = 0;

void nav3_bench_run(benchmark::State &state, bool p_wall) {
	FakeVisualServer *vs = memnew(FakeVisualServer);
	vs->log_calls = false;
	{
		Navigation *nav = memnew(Navigation);
		const int side = (int)std::lround(std::sqrt((double)state.range(0)));
		Ref<NavigationMesh> nm = nav3_bench_grid(side, p_wall);
		nav->navmesh_create(nm, Transform());
		Vector3 from(0.5, 0, 0.5);
		Vector3 to = p_wall ? Vector3(side - 0.5, 0, 0.5) : Vector3(side - 0.5, 0, side - 0.5);
		int points = 0;
		for (auto _ : state) {
			DVector<Vector3> path = nav->get_simple_path(from, to, true);
			points = path.size();
			nav3_bench_sink += points;
		}
		state.counters["polygons"] = nm->get_polygon_count();
		state.counters["points"] = points;
		memdelete(nav);
	}
	memdelete(vs);
}

void NavigationPath3D(benchmark::State &state) {
	nav3_bench_run(state, false);
}
BENCHMARK(NavigationPath3D)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void NavigationPathAroundWall3D(benchmark::State &state) {
	nav3_bench_run(state, true);
}
BENCHMARK(NavigationPathAroundWall3D)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

} // namespace
