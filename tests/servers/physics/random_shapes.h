/*************************************************************************/
/*  random_shapes.h                                                      */
/*************************************************************************/
// Seeded random convex shapes and placements for the property tests, and
// the checks that do not trust the narrow phase: whether a point lies in a
// placed shape, and the brute-force distance of two point-cloud hulls.
#ifndef VARLO_TESTS_SERVERS_PHYSICS_RANDOM_SHAPES_H
#define VARLO_TESTS_SERVERS_PHYSICS_RANDOM_SHAPES_H

#include "core/math/face3.h"
#include "core/math/geometry.h"
#include "shape_sw_test_util.h"

#include <cmath>
#include <random>

namespace shape3d_test {

class RandomShapes {
	std::mt19937 rng;

public:
	explicit RandomShapes(unsigned p_seed) :
			rng(p_seed) {}

	real_t uniform(real_t p_lo, real_t p_hi) {
		return p_lo + (p_hi - p_lo) * real_t(double(rng() & 0xffffff) / double(0x1000000));
	}

	Vector3 vector(real_t p_extent) {
		return Vector3(uniform(-p_extent, p_extent), uniform(-p_extent, p_extent), uniform(-p_extent, p_extent));
	}

	Transform placement(real_t p_extent) {
		Vector3 axis = vector(1);
		if (axis.length_squared() < 0.01) {
			axis = Vector3(0, 1, 0);
		}
		return Transform(Matrix3(axis.normalized(), uniform(-3.1, 3.1)), vector(p_extent));
	}

	std::vector<Vector3> cloud(int p_count, real_t p_extent) {
		std::vector<Vector3> pts;
		for (int i = 0; i < p_count; i++) {
			pts.push_back(vector(p_extent));
		}
		return pts;
	}

	// One of sphere, box, capsule and hull, kind p_kind (0 to 3).
	std::unique_ptr<ShapeSW> shape(int p_kind) {
		switch (p_kind) {
			case 0:
				return sphere(uniform(0.2, 1.2));
			case 1:
				return box(Vector3(uniform(0.2, 1.2), uniform(0.2, 1.2), uniform(0.2, 1.2)));
			case 2:
				return capsule(uniform(0.2, 0.8), uniform(0, 2));
			default:
				return convex(cloud(4 + int(rng() % 17), 1.2));
		}
	}
};

// Whether p_point lies in the placed convex shape grown by p_tolerance,
// judged along many directions by the shape's own farthest points.
inline bool contains(const ShapeSW &p_shape, const Transform &p_xform, const Vector3 &p_point, real_t p_tolerance) {
	for (int i = 0; i < 200; i++) {
		// Spread over the sphere: a golden-angle spiral.
		real_t z = 1 - (2 * i + 1) / 200.0;
		real_t r = std::sqrt(1 - z * z);
		real_t a = i * 2.39996323;
		Vector3 n(r * std::cos(a), r * std::sin(a), z);
		Vector3 s = p_xform.xform(p_shape.get_support(p_xform.basis.xform_inv(n).normalized()));
		if (n.dot(p_point) > n.dot(s) + p_tolerance) {
			return false;
		}
	}
	return true;
}

// The distance of two disjoint hulls, feature by feature.
inline real_t hull_distance(const Geometry::MeshData &p_a, const Transform &p_xa, const Geometry::MeshData &p_b, const Transform &p_xb) {
	real_t best = 1e30;
	auto vertex_faces = [&](const Geometry::MeshData &p_v, const Transform &p_xv, const Geometry::MeshData &p_f, const Transform &p_xf) {
		for (int f = 0; f < p_f.faces.size(); f++) {
			const Vector<int> &ind = p_f.faces[f].indices;
			for (int k = 1; k + 1 < ind.size(); k++) {
				Face3 tri(p_xf.xform(p_f.vertices[ind[0]]), p_xf.xform(p_f.vertices[ind[k]]), p_xf.xform(p_f.vertices[ind[k + 1]]));
				for (int v = 0; v < p_v.vertices.size(); v++) {
					Vector3 p = p_xv.xform(p_v.vertices[v]);
					best = MIN(best, p.distance_to(tri.get_closest_point_to(p)));
				}
			}
		}
	};
	vertex_faces(p_a, p_xa, p_b, p_xb);
	vertex_faces(p_b, p_xb, p_a, p_xa);
	for (int i = 0; i < p_a.edges.size(); i++) {
		for (int j = 0; j < p_b.edges.size(); j++) {
			Vector3 c1, c2;
			Geometry::get_closest_points_between_segments(p_xa.xform(p_a.vertices[p_a.edges[i].a]), p_xa.xform(p_a.vertices[p_a.edges[i].b]),
					p_xb.xform(p_b.vertices[p_b.edges[j].a]), p_xb.xform(p_b.vertices[p_b.edges[j].b]), c1, c2);
			best = MIN(best, c1.distance_to(c2));
		}
	}
	return best;
}

} // namespace shape3d_test

#endif // VARLO_TESTS_SERVERS_PHYSICS_RANDOM_SHAPES_H
