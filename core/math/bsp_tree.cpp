/*************************************************************************/
/*  bsp_tree.cpp                                                         */
/*************************************************************************/
#include "core/math/bsp_tree.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/variant.h"

// A vertex is over a plane when its distance exceeds the tolerance, under when
// it is below -tolerance, on the plane otherwise. Counts land in r_over/r_under.
static inline void _bsp_classify(const Face3 &p_face, const Plane &p_plane, real_t p_tolerance, int &r_over, int &r_under) {
	r_over = 0;
	r_under = 0;
	for (int k = 0; k < 3; k++) {
		real_t dist = p_plane.distance_to(p_face.vertex[k]);
		if (dist > p_tolerance)
			r_over++;
		else if (dist < -p_tolerance)
			r_under++;
	}
}

// Position (in p_indices) of the face whose plane best balances the others:
// score = |over - under| / list size. Spanning faces count on neither side, so
// only balance decides. The held cost is single precision, the score double:
// ties kept by the earlier candidate only where float holds the score exactly.
static int _bsp_find_best_half_plane(const Face3 *p_faces, const Vector<int> &p_indices, real_t p_tolerance) {
	int ic = p_indices.size();
	const int *indices = p_indices.ptr();

	int best_plane = -1;
	real_t best_plane_cost = 1e20;

	for (int i = 0; i < ic; i++) {
		const Face3 &f = p_faces[indices[i]];
		Plane p = f.get_plane(CLOCKWISE);

		int num_over = 0;
		int num_under = 0;

		for (int j = 0; j < ic; j++) {
			if (i == j)
				continue;
			int over, under;
			_bsp_classify(p_faces[indices[j]], p, p_tolerance, over, under);
			if (over && under)
				continue; // spanning
			if (over)
				num_over++;
			else
				num_under++;
		}

		double score = ABS(num_over - num_under) / (double)ic;
		if ((double)best_plane_cost > score) {
			best_plane = i;
			best_plane_cost = score;
		}
	}

	return best_plane;
}

// Builds the subtree of the faces listed in p_indices and returns its root
// node index, or -1. Nodes are appended after their children.
static int _bsp_create_node(const Face3 *p_faces, const Vector<int> &p_indices, Vector<Plane> &p_planes, Vector<BSP_Tree::Node> &p_nodes, real_t p_tolerance) {
	ERR_FAIL_COND_V(p_nodes.size() == BSP_Tree::MAX_NODES, -1);
	ERR_FAIL_COND_V(p_indices.size() == 0, -1);

	int divisor_idx = _bsp_find_best_half_plane(p_faces, p_indices, p_tolerance);
	ERR_FAIL_COND_V(divisor_idx<0, -1);

	const int *indices = p_indices.ptr();
	Plane divisor_plane = p_faces[indices[divisor_idx]].get_plane(CLOCKWISE);

	Vector<int> faces_over;
	Vector<int> faces_under;

	int ic = p_indices.size();
	for (int i = 0; i < ic; i++) {
		if (i == divisor_idx)
			continue;
		int over, under;
		_bsp_classify(p_faces[indices[i]], divisor_plane, p_tolerance, over, under);
		// A spanning face goes to both sides unsplit; a face in the plane to neither.
		if (over)
			faces_over.push_back(indices[i]);
		if (under)
			faces_under.push_back(indices[i]);
	}

	uint16_t over_idx = BSP_Tree::OVER_LEAF;
	uint16_t under_idx = BSP_Tree::UNDER_LEAF;

	if (faces_over.size() > 0) {
		int idx = _bsp_create_node(p_faces, faces_over, p_planes, p_nodes, p_tolerance);
		if (idx >= 0)
			over_idx = idx;
	}
	if (faces_under.size() > 0) {
		int idx = _bsp_create_node(p_faces, faces_under, p_planes, p_nodes, p_tolerance);
		if (idx >= 0)
			under_idx = idx;
	}

	int divisor_plane_idx = -1;
	for (int i = 0; i < p_planes.size(); i++) {
		if (p_planes[i].is_almost_like(divisor_plane)) {
			divisor_plane_idx = i;
			break;
		}
	}
	if (divisor_plane_idx == -1) {
		ERR_FAIL_COND_V(p_planes.size() == BSP_Tree::MAX_PLANES, -1);
		divisor_plane_idx = p_planes.size();
		p_planes.push_back(divisor_plane);
	}

	// The sub-trees above may have filled the node list after this node was
	// begun; appending now would give an index that collides with a leaf code.
	// Failing instead turns this side into a leaf in the caller, and a root
	// that cannot be stored empties the whole tree.
	ERR_FAIL_COND_V(p_nodes.size() == BSP_Tree::MAX_NODES, -1);

	BSP_Tree::Node node;
	node.plane = divisor_plane_idx;
	node.under = under_idx;
	node.over = over_idx;
	p_nodes.push_back(node);

	return p_nodes.size() - 1;
}

bool BSP_Tree::_is_well_formed(const Vector<Node> &p_nodes, int p_plane_count) {
	int nc = p_nodes.size();
	if (nc > MAX_NODES)
		return false; // the root index would not fit below the leaf codes
	const Node *n = p_nodes.ptr();
	for (int i = 0; i < nc; i++) {
		if (n[i].plane >= p_plane_count)
			return false;
		// Children strictly below their node: every descent ends.
		if (n[i].under != UNDER_LEAF && n[i].under != OVER_LEAF && n[i].under >= i)
			return false;
		if (n[i].over != UNDER_LEAF && n[i].over != OVER_LEAF && n[i].over >= i)
			return false;
	}
	return true;
}

bool BSP_Tree::_descend(const Vector3 &p_point) const {
	const Node *n = nodes.ptr();
	const Plane *p = planes.ptr();
	uint16_t idx = nodes.size() - 1;

	while (true) {
		if (idx == OVER_LEAF)
			return false;
		if (idx == UNDER_LEAF)
			return true;
		const Node &node = n[idx];
		const Plane &plane = p[node.plane];
		idx = (plane.normal.dot(p_point) > plane.d) ? node.over : node.under;
	}
}

bool BSP_Tree::point_is_inside(const Vector3 &p_point) const {
	if (!aabb.has_point(p_point))
		return false;
	if (nodes.size() == 0)
		return false;
	return _descend(p_point);
}

int BSP_Tree::get_points_inside(const Vector3 *p_points, int p_count) const {
	if (nodes.size() == 0)
		return 0;
	int inside = 0;
	for (int i = 0; i < p_count; i++) {
		if (aabb.has_point(p_points[i]) && _descend(p_points[i]))
			inside++;
	}
	return inside;
}

void BSP_Tree::from_aabb(const AABB &p_aabb) {
	planes.clear();
	for (int i = 0; i < 3; i++) {
		Vector3 n;
		n[i] = 1;
		planes.push_back(Plane(n, p_aabb.pos[i] + p_aabb.size[i]));
		planes.push_back(Plane(-n, -p_aabb.pos[i]));
	}

	nodes.clear();
	for (int i = 0; i < 6; i++) {
		Node n;
		n.plane = i;
		n.under = (i == 0) ? UNDER_LEAF : i - 1;
		n.over = OVER_LEAF;
		nodes.push_back(n);
	}

	aabb = p_aabb;
	error_radius = 0;
}

Vector<BSP_Tree::Node> BSP_Tree::get_nodes() const {
	return nodes;
}

Vector<Plane> BSP_Tree::get_planes() const {
	return planes;
}

AABB BSP_Tree::get_aabb() const {
	return aabb;
}

BSP_Tree::operator Variant() const {
	Dictionary d;
	d["error_radius"] = error_radius;

	DVector<real_t> plane_values;
	plane_values.resize(planes.size() * 4);
	{
		DVector<real_t>::Write w = plane_values.write();
		for (int i = 0; i < planes.size(); i++) {
			w[i * 4 + 0] = planes[i].normal.x;
			w[i * 4 + 1] = planes[i].normal.y;
			w[i * 4 + 2] = planes[i].normal.z;
			w[i * 4 + 3] = planes[i].d;
		}
	}
	d["planes"] = plane_values;

	DVector<int> dst_nodes;
	dst_nodes.resize(nodes.size() * 3);
	{
		DVector<int>::Write w = dst_nodes.write();
		for (int i = 0; i < nodes.size(); i++) {
			w[i * 3 + 0] = nodes[i].over;
			w[i * 3 + 1] = nodes[i].under;
			w[i * 3 + 2] = nodes[i].plane;
		}
	}
	d["nodes"] = dst_nodes;
	d["aabb"] = aabb;

	return Variant(d);
}

BSP_Tree::BSP_Tree() {
	error_radius = 0;
}

BSP_Tree::BSP_Tree(const Variant &p_variant) {
	error_radius = 0;

	Dictionary d = p_variant;
	ERR_FAIL_COND(!d.has("nodes"));
	ERR_FAIL_COND(!d.has("planes"));
	ERR_FAIL_COND(!d.has("aabb"));
	ERR_FAIL_COND(!d.has("error_radius"));

	DVector<int> src_nodes = d["nodes"];
	ERR_FAIL_COND(src_nodes.size()%3);

	Vector<Plane> src_planes;
	if (d["planes"].get_type() == Variant::REAL_ARRAY) {
		DVector<real_t> src_values = d["planes"];
		int plane_count = src_values.size();
		ERR_FAIL_COND(plane_count%4);
		src_planes.resize(plane_count / 4);
		DVector<real_t>::Read r = src_values.read();
		for (int i = 0; i < plane_count / 4; i++) {
			src_planes[i] = Plane(r[i * 4 + 0], r[i * 4 + 1], r[i * 4 + 2], r[i * 4 + 3]);
		}
	} else {
		Array src_array = d["planes"];
		src_planes.resize(src_array.size());
		for (int i = 0; i < src_array.size(); i++) {
			src_planes[i] = src_array[i];
		}
	}

	Vector<Node> read_nodes;
	read_nodes.resize(src_nodes.size() / 3);
	{
		DVector<int>::Read r = src_nodes.read();
		for (int i = 0; i < read_nodes.size(); i++) {
			read_nodes[i].over = r[i * 3 + 0];
			read_nodes[i].under = r[i * 3 + 1];
			read_nodes[i].plane = r[i * 3 + 2];
		}
	}

	// Indices read from outside could point past the lists or form a cycle.
	ERR_FAIL_COND(!_is_well_formed(read_nodes, src_planes.size()));

	error_radius = d["error_radius"];
	aabb = d["aabb"];
	nodes = read_nodes;
	planes = src_planes;
}

BSP_Tree::BSP_Tree(const DVector<Face3> &p_faces, real_t p_error_radius) {
	error_radius = 0;

	Vector<int> indices;
	int fc = p_faces.size();
	DVector<Face3>::Read r = p_faces.read();
	const Face3 *faces = fc ? &r[0] : nullptr;

	bool first = true;
	for (int i = 0; i < fc; i++) {
		const Face3 &f = faces[i];
		if (f.is_degenerate())
			continue;
		for (int j = 0; j < 3; j++) {
			if (first) {
				aabb.pos = f.vertex[0];
				aabb.size = Vector3();
				first = false;
			} else {
				aabb.expand_to(f.vertex[j]);
			}
		}
		indices.push_back(i);
	}

	ERR_FAIL_COND(aabb.has_no_area());

	real_t tolerance = (double)aabb.get_longest_axis_size() * 0.0001;

	int top = _bsp_create_node(faces, indices, planes, nodes, tolerance);

	if (top < 0) {
		nodes.clear();
		planes.clear();
		ERR_FAIL_COND(top < 0);
	}

	error_radius = p_error_radius;
}

BSP_Tree::BSP_Tree(const Vector<Node> &p_nodes, const Vector<Plane> &p_planes, const AABB &p_aabb, real_t p_error_radius) {
	error_radius = 0;
	ERR_FAIL_COND(!_is_well_formed(p_nodes, p_planes.size()));
	nodes = p_nodes;
	planes = p_planes;
	aabb = p_aabb;
	error_radius = p_error_radius;
}

BSP_Tree::BSP_Tree(const BSP_Tree &p_from) :
		nodes(p_from.nodes),
		planes(p_from.planes),
		aabb(p_from.aabb),
		error_radius(p_from.error_radius) {
}

void BSP_Tree::operator=(const BSP_Tree &p_from) {
	nodes = p_from.nodes;
	planes = p_from.planes;
	aabb = p_from.aabb;
	error_radius = p_from.error_radius;
}
