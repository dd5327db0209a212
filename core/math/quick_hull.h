/*************************************************************************/
/*  quick_hull.h                                                         */
/*************************************************************************/
#ifndef QUICK_HULL_H
#define QUICK_HULL_H

// Convex hull of a 3D point cloud (QuickHull): grown from a starting
// tetrahedron by adding, step by step, the farthest point outside a face;
// neighbouring triangles with almost equal planes are merged into polygons.
// The result is a Geometry::MeshData whose vertices are all input points.

#include "core/list.h"
#include "core/math/geometry.h"
#include "core/typedefs.h"

#include <cstdint>

class QuickHull {
public:
	// Key of an undirected edge: the smaller point index first. Keys order
	// by id = larger index · 2^32 + smaller index.
	struct Edge {
		uint32_t vertices[2];
		uint64_t id;

		inline bool operator<(const Edge &p_edge) const { return id < p_edge.id; }

		inline Edge(int p_vtx_a = 0, int p_vtx_b = 0) {
			uint32_t a = (uint32_t)p_vtx_a, b = (uint32_t)p_vtx_b;
			if (a > b)
				SWAP(a, b);
			vertices[0] = a;
			vertices[1] = b;
			id = ((uint64_t)b << 32) | a;
		}
	};

	// A triangle of the hull being built.
	struct Face {
		Plane plane; // outward
		int vertices[3]; // corners, clockwise seen from outside
		Vector<int> points_over; // points more than the tolerance over the plane
		bool lit = false; // seen by the point being added (then about to go)

		// Faces order by their number of assigned points, fewer first.
		inline bool operator<(const Face &p_face) const { return points_over.size() < p_face.points_over.size(); }

		inline Face() {
			vertices[0] = vertices[1] = vertices[2] = 0;
		}
	};

private:
	// The two faces sharing an edge: left runs it from its smaller to its
	// larger index, right the other way.
	struct FaceConnect {
		List<Face>::Element *left = nullptr;
		List<Face>::Element *right = nullptr;
	};
	struct RetFaceConnect {
		List<Geometry::MeshData::Face>::Element *left = nullptr;
		List<Geometry::MeshData::Face>::Element *right = nullptr;
	};

public:
	// Upper bound on growth steps per build (for stepping through a build).
	static uint32_t debug_stop_after;

	// OK with r_mesh filled; ERR_CANT_CREATE (r_mesh unchanged, nothing
	// printed) when the points span no volume: no points, all points equal,
	// or all points on one line or plane within 0.0001; ERR_BUG on a broken
	// invariant.
	static Error build(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh);
};

#endif // QUICK_HULL_H
