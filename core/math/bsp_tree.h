/*************************************************************************/
/*  bsp_tree.h                                                           */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_BSP_TREE_H
#define VARLO_CORE_MATH_BSP_TREE_H

// BSP_Tree: a solid-leaf partition of space by planes that answers "is this
// point inside the solid bounded by these triangles?". Every node sends a
// point under or over its plane, to another node or to one of two leaf codes
// (inside / outside). Rooms keep one as their bounds; scripts see it as a
// Dictionary with "nodes", "planes", "aabb" and "error_radius".
//
// Invariants of every tree this class holds: nodes are stored after both of
// their children (the root is the last node, each child index is a leaf code
// or smaller than its node's own index) and every plane index is below the
// plane count. Trees that would break this (from parts or from a dictionary)
// are refused, so a query always ends and never reads past the lists.

#include "core/dvector.h"
#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/math/plane.h"
#include "core/variant_fwd.h"
#include "core/vector.h"

class BSP_Tree {
public:
	enum {
		UNDER_LEAF = 0xFFFF, // child code: the point is inside
		OVER_LEAF = 0xFFFE, // child code: the point is outside
		MAX_NODES = 0xFFFE, // node indices must stay below the two leaf codes
		MAX_PLANES = (1 << 16) // every plane index fits 16 bits
	};

	// One plane test: 6 bytes, children are node indices or leaf codes.
	struct Node {
		uint16_t plane; // index into planes
		uint16_t under; // next step when the point is not over the plane
		uint16_t over; // next step when the point is over the plane
	};

private:
	// The rules are: a node's children come before it, the root is last.
	Vector<Node> nodes;
	Vector<Plane> planes;
	AABB aabb; // bounds of all faces the tree was built from
	real_t error_radius; // carried with the tree; no query uses it

	// Follows the tree from the root; p must already have passed the box test.
	bool _descend(const Vector3 &p_point) const;
	// True when the links and plane indices keep every descent in bounds and finite.
	static bool _is_well_formed(const Vector<Node> &p_nodes, int p_plane_count);

public:
	// True when there are no nodes.
	bool is_empty() const { return nodes.size() == 0; }
	// Copies of the fields.
	Vector<Node> get_nodes() const;
	Vector<Plane> get_planes() const;
	AABB get_aabb() const;

	// Inside when within the (inclusive) box and the descent ends in UNDER_LEAF.
	bool point_is_inside(const Vector3 &p_point) const;
	// How many of the p_count points at p_points are inside.
	int get_points_inside(const Vector3 *p_points, int p_count) const;
	// Replaces the tree by the six-plane tree of p_aabb.
	void from_aabb(const AABB &p_aabb);

	// The dictionary form (an unshared Dictionary).
	operator Variant() const;

	// The empty tree.
	BSP_Tree();
	// Reads the dictionary form; a malformed one reports and leaves the empty tree.
	BSP_Tree(const Variant &p_variant);
	// Builds the tree of p_faces (degenerate faces ignored).
	BSP_Tree(const DVector<Face3> &p_faces, real_t p_error_radius = 0);
	// Stores the parts unchanged; parts whose indices could send a query out of
	// the lists or round a cycle are reported and leave the empty tree.
	BSP_Tree(const Vector<Node> &p_nodes, const Vector<Plane> &p_planes, const AABB &p_aabb, real_t p_error_radius = 0);
	BSP_Tree(const BSP_Tree &p_from);
	void operator=(const BSP_Tree &p_from);
};

#endif // VARLO_CORE_MATH_BSP_TREE_H
