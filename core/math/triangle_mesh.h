/*************************************************************************/
/*  triangle_mesh.h                                                      */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_TRIANGLE_MESH_H
#define VARLO_CORE_MATH_TRIANGLE_MESH_H

// A counted, read-only triangle set with a bounding-volume hierarchy, for
// nearest-hit segment and ray queries and for the average face normal inside
// a box (light baking, picking).
//
// Built once by create(): corners are snapped to a 0.0001 grid and exactly
// equal snapped corners merged. The hierarchy is a median split along the
// longest axis; nodes 0..n-1 are the leaves (node i holds face i), the n-1
// inner nodes follow with every child below its parent, so the root is the
// last node. Queries walk it with a small stack on their own frame and
// allocate nothing.

#include "core/dvector.h"
#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/math/vector3.h"
#include "core/reference.h"

class TriangleMesh : public Reference {
	OBJ_TYPE(TriangleMesh, Reference);

public:
	// One face: its plane normal (from the unsnapped input corners,
	// clockwise) and the indices of its corners in `vertices`.
	struct Triangle {
		Vector3 normal;
		int indices[3];
		Triangle() {}
	};

	// One hierarchy node; a leaf has face_index >= 0 and no children (-1).
	struct BVH {
		AABB aabb; // box of the node's snapped corners
		Vector3 center; // aabb.pos + aabb.size * 0.5, the split key
		int left;
		int right;
		int face_index;
		BVH() {}
	};

	// Orders node pointers by the x, y or z of their centre.
	struct BVHCmpX {
		bool operator()(const BVH *p_left, const BVH *p_right) const { return p_left->center.x < p_right->center.x; }
	};
	struct BVHCmpY {
		bool operator()(const BVH *p_left, const BVH *p_right) const { return p_left->center.y < p_right->center.y; }
	};
	struct BVHCmpZ {
		bool operator()(const BVH *p_left, const BVH *p_right) const { return p_left->center.z < p_right->center.z; }
	};

private:
	DVector<Triangle> triangles; // input order
	DVector<Vector3> vertices; // merged snapped positions
	DVector<BVH> bvh; // 2n-1 nodes, root last
	int max_depth = 0; // levels of the hierarchy (root alone: 1)
	bool valid = false;

	// Builds the subtree over p_size node pointers from p_bb[p_from]; returns
	// its root index (-1 for none). Inner nodes are numbered from r_max_alloc.
	int _create_bvh(BVH *p_bvh, BVH **p_bb, int p_from, int p_size, int p_depth, int &r_max_depth, int &r_max_alloc);

public:
	// Traversal stack entries keep the node index in 29 bits, so a mesh has
	// fewer than 2^28 faces; a median-split tree over those is at most
	// MAX_DEPTH levels deep.
	enum {
		MAX_FACES = (1 << 28) - 1,
		MAX_DEPTH = 32
	};

	// Builds from three vertices per face; a size of 0 or not a multiple of
	// 3 is reported and leaves the mesh not valid.
	void create(const DVector<Vector3> &p_faces);
	// True once create() has succeeded.
	bool is_valid() const;
	// One Face3 per triangle with its snapped corners; empty when not valid.
	DVector<Face3> get_faces() const;
	// Average (not renormalised) normal of the faces whose leaf boxes
	// intersect p_aabb (touching is not enough); zero when none does.
	Vector3 get_area_normal(const AABB &p_aabb) const;
	// Nearest hit along p_begin..p_end; the normal faces against the
	// segment. r_point and r_normal are written only on a hit.
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const;
	// The same for the ray from p_begin along p_dir.
	bool intersect_ray(const Vector3 &p_begin, const Vector3 &p_dir, Vector3 &r_point, Vector3 &r_normal) const;

	// Read-only views of the built data, for inspection.
	const DVector<Triangle> &get_triangles() const { return triangles; }
	const DVector<Vector3> &get_vertices() const { return vertices; }
	const DVector<BVH> &get_bvh() const { return bvh; }
	int get_max_depth() const { return max_depth; }

	TriangleMesh();
};

#endif // VARLO_CORE_MATH_TRIANGLE_MESH_H
