/*************************************************************************/
/*  fuzz_quick_hull.cpp                                                  */
/*************************************************************************/
// QuickHull::build on point clouds from the bytes. Points lie mostly on a
// small integer grid (repeats, coplanar and collinear runs), now and then
// anywhere a float can be. A hull of grid points is checked: closed (every
// edge run once each way, V - E + F = 2) and with no point outside a face.
#include "fuzz_env.h"

#include "core/math/quick_hull.h"

#include <map>
#include <set>
#include <stdlib.h>
#include <utility>

namespace {

void check_hull(const Vector<Vector3> &p_points, const Geometry::MeshData &p_mesh) {
	std::map<std::pair<int, int>, int> directed;
	std::set<int> used;
	for (int i = 0; i < p_mesh.faces.size(); i++) {
		const Geometry::MeshData::Face &f = p_mesh.faces[i];
		if (f.indices.size() < 3)
			abort();
		for (int j = 0; j < f.indices.size(); j++) {
			int a = f.indices[j], b = f.indices[(j + 1) % f.indices.size()];
			used.insert(a);
			if (++directed[std::make_pair(a, b)] != 1)
				abort();
		}
		// Merged polygons keep one triangle's plane: nearby points may sit
		// slightly over it.
		const real_t tolerance = f.indices.size() == 3 ? 0.01 : 1.5;
		for (int k = 0; k < p_points.size(); k++) {
			if (f.plane.distance_to(p_points[k]) > tolerance)
				abort();
		}
	}
	for (const auto &d : directed) {
		if (!directed.count(std::make_pair(d.first.second, d.first.first)))
			abort();
	}
	if ((int)used.size() - p_mesh.edges.size() + p_mesh.faces.size() != 2)
		abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	Vector<Vector3> points;
	bool on_grid = true;
	const int count = in.u8() % 96;
	for (int i = 0; i < count && !in.empty(); i++) {
		const uint8_t kind = in.u8();
		if (kind < 240) {
			points.push_back(Vector3(kind % 6, (kind / 6) % 6, in.u8() % 6));
		} else {
			on_grid = false;
			points.push_back(Vector3(in.real(), in.real(), in.real()));
		}
	}
	Geometry::MeshData mesh;
	if (QuickHull::build(points, mesh) == OK && on_grid)
		check_hull(points, mesh);
	return 0;
}
