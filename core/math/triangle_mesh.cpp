/*************************************************************************/
/*  triangle_mesh.cpp                                                    */
/*************************************************************************/
#include "core/math/triangle_mesh.h"

#include "core/map.h"
#include "core/sort.h"

#include <stdint.h>

namespace {

// Traversal stack entry: node index in the low 29 bits, visit state on top.
enum : uint32_t {
	// State and index share one 32-bit word, so an entry changes state by being rewritten: node 5
	// waiting for its right child is 0x40000005.
	VISIT_TEST = 0,
	VISIT_LEFT = 1u << 29,
	VISIT_RIGHT = 2u << 29,
	VISIT_DONE = 3u << 29,
	VISIT_MASK = 7u << 29,
	NODE_MASK = (1u << 29) - 1
};

// Depth-first walk over the hierarchy, left child before right, without
// recursion. p_box_test(node) decides whether to descend; p_leaf(face) is
// called for every leaf whose box passes.
template <class BoxTest, class LeafTest>
inline void _walk(const TriangleMesh::BVH *p_nodes, int p_node_count, int p_max_depth, BoxTest p_box_test, LeafTest p_leaf) {
	// The upper depth check protects the fixed-size stack below, which holds one entry for each
	// level on the current path.
	if (p_node_count <= 0 || p_max_depth <= 0 || p_max_depth > TriangleMesh::MAX_DEPTH)
		return; // never built: nothing to walk
	uint32_t stack[TriangleMesh::MAX_DEPTH];
	int level = 0;
	// The root is the last node, so p_node_count must be the exact number of built nodes, not the
	// capacity reserved for them.
	stack[0] = (uint32_t)(p_node_count - 1) | VISIT_TEST;

	while (true) {
		uint32_t node = stack[level] & NODE_MASK;
		const TriangleMesh::BVH &b = p_nodes[node];
		switch (stack[level] & VISIT_MASK) {
			case VISIT_TEST: {
				if (p_box_test(b.aabb)) {
					if (b.face_index >= 0) {
						p_leaf(b.face_index);
						stack[level] = node | VISIT_DONE;
					} else {
						stack[level] = node | VISIT_LEFT;
					}
				} else {
					// A failed box test finishes the node at once, which skips its whole subtree.
					stack[level] = node | VISIT_DONE;
				}
			} break;
			case VISIT_LEFT: {
				// The parent's next state is stored before the child is pushed, so when the child
				// is done and level drops back, the walk resumes with the right child. A root with
				// two leaves goes through TEST, LEFT, first leaf, RIGHT, second leaf, DONE.
				stack[level] = node | VISIT_RIGHT;
				stack[++level] = (uint32_t)b.left | VISIT_TEST;
			} break;
			case VISIT_RIGHT: {
				stack[level] = node | VISIT_DONE;
				stack[++level] = (uint32_t)b.right | VISIT_TEST;
			} break;
			default: { // VISIT_DONE
				if (level == 0)
					return;
				level--;
			} break;
		}
	}
}

} // namespace

int TriangleMesh::_create_bvh(BVH *p_bvh, BVH **p_bb, int p_from, int p_size, int p_depth, int &r_max_depth, int &r_max_alloc) {
	if (p_depth > r_max_depth)
		r_max_depth = p_depth;

	// A leaf is already filled in by create(), so only its position in the node array is returned.
	// That position equals its face index.
	if (p_size == 1)
		return p_bb[p_from] - p_bvh;
	if (p_size == 0)
		return -1;

	// The box of the whole range is needed before splitting, as its longest axis picks the sort
	// key.
	AABB aabb = p_bb[p_from]->aabb;
	for (int i = 1; i < p_size; i++)
		aabb.merge_with(p_bb[p_from + i]->aabb);

	// Median split: selection puts the middle element in place with the
	// smaller centres before it, which is all the split needs.
	switch (aabb.get_longest_axis_index()) {
		case 0: {
			SortArray<BVH *, BVHCmpX> sort_x;
			// Positions are relative to p_bb[p_from]. Only the pointers are reordered; the nodes
			// stay put, so leaf i keeps holding face i.
			sort_x.nth_element(0, p_size, p_size / 2, &p_bb[p_from]);
		} break;
		case 1: {
			SortArray<BVH *, BVHCmpY> sort_y;
			sort_y.nth_element(0, p_size, p_size / 2, &p_bb[p_from]);
		} break;
		case 2: {
			SortArray<BVH *, BVHCmpZ> sort_z;
			sort_z.nth_element(0, p_size, p_size / 2, &p_bb[p_from]);
		} break;
	}

	// The split is by count, not by position, so faces with equal centres still divide and the
	// recursion ends. Five faces split into 2 and 3, and neither half is ever empty for p_size of
	// 2 or more.
	int left = _create_bvh(p_bvh, p_bb, p_from, p_size / 2, p_depth + 1, r_max_depth, r_max_alloc);
	int right = _create_bvh(p_bvh, p_bb, p_from + p_size / 2, p_size - p_size / 2, p_depth + 1, r_max_depth, r_max_alloc);

	// Taking the number after both children are built gives every parent a higher index than its
	// children. With 3 faces the leaves are 0 to 2, the inner pair is 3 and the root is 4.
	int index = r_max_alloc++;
	BVH *node = &p_bvh[index];
	node->aabb = aabb;
	node->center = aabb.pos + aabb.size * 0.5;
	node->face_index = -1;
	node->left = left;
	node->right = right;
	return index;
}

void TriangleMesh::create(const DVector<Vector3> &p_faces) {
	// Cleared before the input checks, so a rejected call leaves the mesh not valid even if an
	// earlier build succeeded.
	valid = false;

	int fc = p_faces.size();
	ERR_FAIL_COND(!fc || ((fc%3) != 0));
	fc /= 3;
	// Node indices must fit the traversal's 29-bit field.
	ERR_FAIL_COND(fc > MAX_FACES);

	triangles.resize(fc);
	bvh.resize(fc * 3); // room for the 2*fc-1 nodes of the build

	// Maps each snapped corner to its index in vertices.
	Map<Vector3, int> db;
	{
		DVector<Vector3>::Read r = p_faces.read();
		DVector<Triangle>::Write w = triangles.write();
		DVector<BVH>::Write bw = bvh.write();

		for (int i = 0; i < fc; i++) {
			Triangle &f = w[i];
			const Vector3 *v = &r[i * 3];

			for (int j = 0; j < 3; j++) {
				Vector3 vs = v[j].snapped(0.0001);
				int vidx;
				Map<Vector3, int>::Element *E = db.find(vs);
				if (E) {
					vidx = E->get();
				} else {
					// The size before the insert is the next free index, so indices run from 0
					// without gaps. Two triangles sharing an edge have six corners but get only
					// indices 0 to 3.
					vidx = db.size();
					db.insert(vs, vidx);
				}
				f.indices[j] = vidx;
				// The first corner starts a zero-size box, so nothing but this face's own corners
				// counts towards it.
				if (j == 0)
					bw[i].aabb = AABB(vs, Vector3());
				else
					bw[i].aabb.expand_to(vs);
			}

			f.normal = Face3(r[i * 3 + 0], r[i * 3 + 1], r[i * 3 + 2]).get_plane().get_normal();

			bw[i].left = -1;
			bw[i].right = -1;
			bw[i].face_index = i;
			bw[i].center = bw[i].aabb.pos + bw[i].aabb.size * 0.5;
		}
	}

	vertices.resize(db.size());
	{
		DVector<Vector3>::Write vw = vertices.write();
		// The map iterates in key order, not insertion order; the stored value puts each position
		// at the index the triangles already refer to.
		for (Map<Vector3, int>::Element *E = db.front(); E; E = E->next())
			vw[E->get()] = E->key();
	}

	DVector<BVH *> bwptrs;
	bwptrs.resize(fc);
	int max_alloc = fc;
	{
		// The pointers collected here aim into the storage held by bw, so bvh must not be resized
		// until the build in this scope is over.
		DVector<BVH *>::Write bwp = bwptrs.write();
		DVector<BVH>::Write bw = bvh.write();
		for (int i = 0; i < fc; i++)
			bwp[i] = &bw[i];

		max_depth = 0;
		_create_bvh(bw.ptr(), bwp.ptr(), 0, fc, 1, max_depth, max_alloc);
	}

	// The walk finds the root through the array size, so the spare room has to go: 4 faces reserve
	// 12 nodes and keep 7, with the root at index 6.
	bvh.resize(max_alloc); // 2*fc-1
	valid = true;
}

bool TriangleMesh::is_valid() const {
	return valid;
}

DVector<Face3> TriangleMesh::get_faces() const {
	if (!valid)
		return DVector<Face3>();

	DVector<Face3> faces;
	int ts = triangles.size();
	faces.resize(ts);

	DVector<Face3>::Write w = faces.write();
	DVector<Triangle>::Read r = triangles.read();
	DVector<Vector3>::Read rv = vertices.read();

	for (int i = 0; i < ts; i++) {
		for (int j = 0; j < 3; j++)
			w[i].vertex[j] = rv[r[i].indices[j]];
	}
	return faces;
}

Vector3 TriangleMesh::get_area_normal(const AABB &p_aabb) const {
	int n_count = 0;
	Vector3 n;

	DVector<Triangle>::Read trianglesr = triangles.read();
	DVector<BVH>::Read bvhr = bvh.read();
	const Triangle *tptr = trianglesr.ptr();

	_walk(
			bvhr.ptr(), bvh.size(), max_depth,
			[&](const AABB &p_box) { return p_aabb.intersects(p_box); },
			[&](int p_face) {
				// Each face counts once whatever its area, and passing the box test is enough; the
				// triangle itself is not tested. Normals (1, 0, 0) and (0, 1, 0) average to (0.5,
				// 0.5, 0).
				n += tptr[p_face].normal;
				n_count++;
			});

	if (n_count > 0)
		n /= n_count;
	return n;
}

// The hit nearest along p_dir among the faces whose boxes pass p_box_test and
// that p_face_test(face, &point) hits; its normal is turned to face p_dir.
template <class BoxTest, class FaceTest>
static bool _nearest_hit(const DVector<TriangleMesh::Triangle> &p_triangles, const DVector<Vector3> &p_vertices, const DVector<TriangleMesh::BVH> &p_bvh, int p_max_depth,
		const Vector3 &p_dir, BoxTest p_box_test, FaceTest p_face_test, Vector3 &r_point, Vector3 &r_normal) {
	real_t d = 0;
	bool inters = false;

	DVector<TriangleMesh::Triangle>::Read trianglesr = p_triangles.read();
	DVector<Vector3>::Read verticesr = p_vertices.read();
	DVector<TriangleMesh::BVH>::Read bvhr = p_bvh.read();
	const TriangleMesh::Triangle *tptr = trianglesr.ptr();
	const Vector3 *vptr = verticesr.ptr();

	_walk(bvhr.ptr(), p_bvh.size(), p_max_depth, p_box_test,
			[&](int p_face) {
				const TriangleMesh::Triangle &s = tptr[p_face];
				Face3 f3(vptr[s.indices[0]], vptr[s.indices[1]], vptr[s.indices[2]]);
				Vector3 res;
				if (p_face_test(f3, &res)) {
					// The projection on p_dir orders hits like the distance from the start,
					// because the start adds the same amount to each. From x = -10 along +x, hits
					// at x = -4 and x = 3 project to -4 and 3, so the first one wins. On a tie the
					// face visited earlier stays.
					real_t nd = p_dir.dot(res);
					// The first hit always counts: a starting bound would
					// drop hits lying beyond it along p_dir.
					if (!inters || nd < d) {
						d = nd;
						r_point = res;
						// Computed from the snapped corners, so it can differ slightly from the
						// normal stored in the triangle.
						r_normal = f3.get_plane().get_normal();
						inters = true;
					}
				}
			});

	// Turned once, after the walk, for the winning face only. The check on inters keeps r_normal
	// untouched on a miss.
	if (inters && p_dir.dot(r_normal) > 0)
		r_normal = -r_normal;
	return inters;
}

bool TriangleMesh::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	return _nearest_hit(
			triangles, vertices, bvh, max_depth, (p_end - p_begin).normalized(),
			[&](const AABB &p_box) { return p_box.intersects_segment(p_begin, p_end); },
			[&](const Face3 &p_face, Vector3 *r_hit) { return p_face.intersects_segment(p_begin, p_end, r_hit); },
			r_point, r_normal);
}

bool TriangleMesh::intersect_ray(const Vector3 &p_begin, const Vector3 &p_dir, Vector3 &r_point, Vector3 &r_normal) const {
	// p_dir is passed on without normalizing: a positive factor on its length scales all
	// projections alike and leaves the nearest hit the same.
	return _nearest_hit(
			triangles, vertices, bvh, max_depth, p_dir,
			[&](const AABB &p_box) { return p_box.intersects_ray(p_begin, p_dir); },
			[&](const Face3 &p_face, Vector3 *r_hit) { return p_face.intersects_ray(p_begin, p_dir, r_hit); },
			r_point, r_normal);
}

TriangleMesh::TriangleMesh() {
}
