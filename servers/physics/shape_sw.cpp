/*************************************************************************/
/*  shape_sw.cpp                                                         */
/*************************************************************************/
// Shape bodies, in the order of the header. A set_data checks the whole
// value before it touches the stored data, so a refused value leaves the
// shape as it was and its owners unbothered.
#include "servers/physics/shape_sw.h"

#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/math/face3.h"
#include "core/math/geometry.h"
#include "core/math/math_finite.h"
#include "core/math/math_funcs.h"
#include "core/math/quick_hull.h"
#include "core/os/memory.h"
#include "core/sort.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// Doubles: a single-precision product compared with them is widened first.
static constexpr double SHAPE_FACE_TRESHOLD = 0.9998;
static constexpr double SHAPE_EDGE_TRESHOLD = 0.0002;

// A NaN size passes every later test (each comparison with it is false);
// it would reach the shape's bounds, the body's inertia and its velocity.
static bool shape_has_nan(const Vector3 &p_v) {
	return Math::is_nan(p_v.x) || Math::is_nan(p_v.y) || Math::is_nan(p_v.z);
}

// An infinite size or point (tested after the NaN, which keeps its own
// report where a shape had one) makes bounds that are not finite: the broad
// phase refuses them on every step the shape's body moves. A finite size
// out of a shape's range (a negative radius) is the shape's own matter and
// is taken as it is. The reports quote this name; the test is the shared
// one.
template <typename T>
static inline bool shape_finite(const T &p_value) {
	return is_finite(p_value);
}

// Moments of a solid box of half extents p_half and mass p_mass, the
// estimate every shape without a closed form uses.
static Vector3 shape_box_inertia(float p_mass, const Vector3 &p_half) {
	double k = p_mass / 3.0;
	return Vector3(float(k * (p_half.y * p_half.y + p_half.z * p_half.z)),
			float(k * (p_half.x * p_half.x + p_half.z * p_half.z)),
			float(k * (p_half.x * p_half.x + p_half.y * p_half.y)));
}

// Range of the placed points on p_normal; the first point sets both ends.
static void shape_project_points(const Vector3 *p_points, int p_count, const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) {
	for (int i = 0; i < p_count; i++) {
		real_t d = p_normal.dot(p_transform.xform(p_points[i]));
		if (i == 0 || d > r_max) {
			r_max = d;
		}
		if (i == 0 || d < r_min) {
			r_min = d;
		}
	}
}

// The point farthest along p_normal, the first of equals; p_count > 0.
static int shape_support_index(const Vector3 *p_points, int p_count, const Vector3 &p_normal) {
	int idx = 0;
	real_t max = 0;
	for (int i = 0; i < p_count; i++) {
		real_t d = p_normal.dot(p_points[i]);
		if (i == 0 || d > max) {
			max = d;
			idx = i;
		}
	}
	return idx;
}

// ---- ShapeSW --------------------------------------------------------------

void ShapeSW::configure(const AABB &p_aabb) {
	aabb = p_aabb;
	configured = true;
	for (OwnerMap::Element *E = owners.front(); E; E = E->next()) {
		E->key()->_shape_changed();
	}
}

Vector3 ShapeSW::get_support(const Vector3 &p_normal) const {
	Vector3 res[16];
	res[0] = Vector3();
	int amnt = 0;
	get_supports(p_normal, 1, res, amnt);
	return res[0];
}

void ShapeSW::add_owner(ShapeOwnerSW *p_owner) {
	OwnerMap::Element *E = owners.find(p_owner);
	if (E) {
		E->get()++;
	} else {
		owners[p_owner] = 1;
	}
}

void ShapeSW::remove_owner(ShapeOwnerSW *p_owner) {
	OwnerMap::Element *E = owners.find(p_owner);
	ERR_FAIL_COND(!E);
	E->get()--;
	if (E->get() == 0) {
		owners.erase(E);
	}
}

bool ShapeSW::is_owner(ShapeOwnerSW *p_owner) const {
	return owners.has(p_owner);
}

const ShapeSW::OwnerMap &ShapeSW::get_owners() const {
	return owners;
}

ShapeSW::~ShapeSW() {
	if (owners.size()) {
		ERR_PRINT("Condition ' owners.size() ' is true.");
		// Each owner drops its slots (and with them its entry); one that
		// does not is forgotten, so the loop always ends and nobody keeps a
		// pointer to the freed shape through us.
		while (owners.size()) {
			ShapeOwnerSW *owner = owners.front()->key();
			owner->remove_shape(this);
			OwnerMap::Element *E = owners.find(owner);
			if (E) {
				owners.erase(E);
			}
		}
	}
}

// ---- PlaneShapeSW -----------------------------------------------------------

void PlaneShapeSW::_setup(const Plane &p_plane) {
	plane = p_plane;
	configure(AABB(Vector3(-10000, -10000, -10000), Vector3(20000, 20000, 20000)));
}

void PlaneShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	r_min = -10000000;
	r_max = 10000000;
}

Vector3 PlaneShapeSW::get_support(const Vector3 &p_normal) const {
	return p_normal * 1e15;
}

bool PlaneShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const {
	bool inters = plane.intersects_segment(p_begin, p_end, &r_result);
	if (inters) {
		r_normal = plane.normal;
	}
	return inters;
}

Vector3 PlaneShapeSW::get_moment_of_inertia(float p_mass) const {
	return Vector3();
}

void PlaneShapeSW::set_data(const Variant &p_data) {
	Plane new_plane = p_data;
	ERR_FAIL_COND(shape_has_nan(new_plane.normal) || Math::is_nan(new_plane.d));
	ERR_FAIL_COND(!shape_finite(new_plane.normal) || !shape_finite(new_plane.d));
	_setup(new_plane);
}

Variant PlaneShapeSW::get_data() const {
	return plane;
}

// ---- RayShapeSW -------------------------------------------------------------

void RayShapeSW::_setup(float p_length) {
	length = p_length;
	configure(AABB(Vector3(0, 0, 0), Vector3(0.1, 0.1, length)));
}

void RayShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	real_t a = p_normal.dot(p_transform.origin);
	real_t b = p_normal.dot(p_transform.xform(Vector3(0, 0, length)));
	r_min = MIN(a, b);
	r_max = MAX(a, b);
}

Vector3 RayShapeSW::get_support(const Vector3 &p_normal) const {
	if (p_normal.z > 0) {
		return Vector3(0, 0, length);
	}
	return Vector3(0, 0, 0);
}

void RayShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	if (Math::abs(p_normal.z) < SHAPE_EDGE_TRESHOLD) {
		r_amount = 2;
		r_supports[0] = Vector3(0, 0, 0);
		r_supports[1] = Vector3(0, 0, length);
	} else {
		r_amount = 1;
		r_supports[0] = get_support(p_normal);
	}
}

void RayShapeSW::set_data(const Variant &p_data) {
	real_t new_length = p_data;
	ERR_FAIL_COND(Math::is_nan(new_length));
	ERR_FAIL_COND(!shape_finite(new_length));
	_setup(new_length);
}

Variant RayShapeSW::get_data() const {
	return length;
}

// ---- SphereShapeSW ----------------------------------------------------------

void SphereShapeSW::_setup(real_t p_radius) {
	radius = p_radius;
	configure(AABB(Vector3(-radius, -radius, -radius), Vector3(radius * 2.0, radius * 2.0, radius * 2.0)));
}

Vector3 SphereShapeSW::get_support(const Vector3 &p_normal) const {
	return p_normal * radius;
}

void SphereShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	r_supports[0] = p_normal * radius;
	r_amount = 1;
}

bool SphereShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const {
	return Geometry::segment_intersects_sphere(p_begin, p_end, Vector3(), radius, &r_result, &r_normal);
}

Vector3 SphereShapeSW::get_moment_of_inertia(float p_mass) const {
	float s = float(0.4 * p_mass * radius * radius);
	return Vector3(s, s, s);
}

void SphereShapeSW::set_data(const Variant &p_data) {
	real_t new_radius = p_data;
	ERR_FAIL_COND(Math::is_nan(new_radius));
	ERR_FAIL_COND(!shape_finite(new_radius));
	_setup(new_radius);
}

Variant SphereShapeSW::get_data() const {
	return radius;
}

// ---- BoxShapeSW -------------------------------------------------------------

static_assert(BoxShapeSW::FACE_SUPPORT_THRESHOLD == SHAPE_FACE_TRESHOLD, "the box pair's faces are get_supports' faces");

void BoxShapeSW::_setup(const Vector3 &p_half_extents) {
	half_extents = p_half_extents.abs();
	configure(AABB(-half_extents, half_extents * 2));
}

Vector3 BoxShapeSW::get_support(const Vector3 &p_normal) const {
	return Vector3(
			(p_normal.x < 0) ? -half_extents.x : half_extents.x,
			(p_normal.y < 0) ? -half_extents.y : half_extents.y,
			(p_normal.z < 0) ? -half_extents.z : half_extents.z);
}

void BoxShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	static const int next[3] = { 1, 2, 0 };
	static const int next2[3] = { 2, 0, 1 };
	// The signs of the two other coordinates at a face's corners, in order
	// around the face.
	static const real_t sign[4][2] = { { -1.0, 1.0 }, { 1.0, 1.0 }, { 1.0, -1.0 }, { -1.0, -1.0 } };

	for (int i = 0; i < 3; i++) {
		real_t dot = p_normal[i];
		if (Math::abs(dot) > SHAPE_FACE_TRESHOLD) {
			r_amount = 4;
			real_t face = half_extents[i];
			real_t along = half_extents[next[i]];
			real_t across = half_extents[next2[i]];
			for (int j = 0; j < 4; j++) {
				// Negating mirrors the order: the corners of the face on the
				// negative side are taken the other way round.
				int k = dot >= 0 ? j : 3 - j;
				real_t a = along * sign[k][0];
				real_t b = across * sign[k][1];
				// Made whole, as one value: a corner written a coordinate at
				// a time through an index and read back whole waits on the
				// writes.
				Vector3 point = i == 0 ? Vector3(face, a, b) : (i == 1 ? Vector3(b, face, a) : Vector3(a, b, face));
				r_supports[j] = dot >= 0 ? point : -point;
			}
			return;
		}
		r_amount = 0;
	}

	for (int i = 0; i < 3; i++) {
		if (Math::abs(p_normal[i]) < SHAPE_EDGE_TRESHOLD) {
			r_amount = 2;
			int i_n = next[i];
			int i_n2 = next2[i];
			Vector3 point = half_extents;
			if (p_normal[i_n] < 0) {
				point[i_n] = -point[i_n];
			}
			if (p_normal[i_n2] < 0) {
				point[i_n2] = -point[i_n2];
			}
			r_supports[0] = point;
			point[i] = -point[i];
			r_supports[1] = point;
			return;
		}
	}

	r_amount = 1;
	r_supports[0] = get_support(p_normal);
}

bool BoxShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const {
	AABB aabb(-half_extents, half_extents * 2.0);
	return aabb.intersects_segment(p_begin, p_end, &r_result, &r_normal);
}

Vector3 BoxShapeSW::get_moment_of_inertia(float p_mass) const {
	return shape_box_inertia(p_mass, half_extents);
}

void BoxShapeSW::set_data(const Variant &p_data) {
	Vector3 new_half_extents = p_data;
	ERR_FAIL_COND(shape_has_nan(new_half_extents));
	ERR_FAIL_COND(!shape_finite(new_half_extents));
	_setup(new_half_extents);
}

Variant BoxShapeSW::get_data() const {
	return half_extents;
}

// ---- CapsuleShapeSW ---------------------------------------------------------

void CapsuleShapeSW::_setup(real_t p_height, real_t p_radius) {
	height = p_height;
	radius = p_radius;
	configure(AABB(Vector3(-radius, -radius, -height * 0.5 - radius), Vector3(radius * 2, radius * 2, height + radius * 2.0)));
}

void CapsuleShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	Vector3 n = p_transform.basis.xform_inv(p_normal).normalized();
	real_t h = (n.z > 0) ? height : -height;

	n *= radius;
	n.z += h * 0.5;

	r_max = p_normal.dot(p_transform.xform(n));
	r_min = p_normal.dot(p_transform.xform(-n));
}

Vector3 CapsuleShapeSW::get_support(const Vector3 &p_normal) const {
	Vector3 n = p_normal;
	real_t h = (n.z > 0) ? height : -height;

	n *= radius;
	n.z += h * 0.5;
	return n;
}

void CapsuleShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	if (Math::abs(p_normal.z) < SHAPE_EDGE_TRESHOLD) {
		Vector3 n = Vector3(p_normal.x, p_normal.y, 0).normalized() * radius;
		r_amount = 2;
		r_supports[0] = n + Vector3(0, 0, height * 0.5);
		r_supports[1] = n - Vector3(0, 0, height * 0.5);
		return;
	}
	r_amount = 1;
	r_supports[0] = get_support(p_normal);
}

bool CapsuleShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const {
	Vector3 norm = (p_end - p_begin).normalized();
	real_t min_d = 1e20;

	Vector3 res, n;
	bool collision = false;

	Vector3 auxres, auxn;
	bool collided;

	// The side, then both caps; the nearest entry along the segment wins.
	collided = Geometry::segment_intersects_cylinder(p_begin, p_end, height, radius, &auxres, &auxn);
	if (collided) {
		real_t d = norm.dot(auxres);
		if (d < min_d) {
			min_d = d;
			res = auxres;
			n = auxn;
			collision = true;
		}
	}

	collided = Geometry::segment_intersects_sphere(p_begin, p_end, Vector3(0, 0, height * 0.5), radius, &auxres, &auxn);
	if (collided) {
		real_t d = norm.dot(auxres);
		if (d < min_d) {
			min_d = d;
			res = auxres;
			n = auxn;
			collision = true;
		}
	}

	collided = Geometry::segment_intersects_sphere(p_begin, p_end, Vector3(0, 0, height * -0.5), radius, &auxres, &auxn);
	if (collided) {
		real_t d = norm.dot(auxres);
		if (d < min_d) {
			min_d = d;
			res = auxres;
			n = auxn;
			collision = true;
		}
	}

	if (collision) {
		r_result = res;
		r_normal = n;
	}
	return collision;
}

Vector3 CapsuleShapeSW::get_moment_of_inertia(float p_mass) const {
	return shape_box_inertia(p_mass, get_aabb().size * 0.5);
}

void CapsuleShapeSW::set_data(const Variant &p_data) {
	Dictionary d = p_data;
	ERR_FAIL_COND(!d.has("radius"));
	ERR_FAIL_COND(!d.has("height"));
	real_t new_height = d["height"];
	real_t new_radius = d["radius"];
	ERR_FAIL_COND(Math::is_nan(new_height) || Math::is_nan(new_radius));
	ERR_FAIL_COND(!shape_finite(new_height) || !shape_finite(new_radius));
	_setup(new_height, new_radius);
}

Variant CapsuleShapeSW::get_data() const {
	Dictionary d;
	d["radius"] = radius;
	d["height"] = height;
	return d;
}

// ---- ConvexPolygonShapeSW ---------------------------------------------------

void ConvexPolygonShapeSW::_setup(const Vector<Vector3> &p_vertices) {
	// A cloud that spans no volume (no points, repeated or coplanar ones)
	// builds no hull. The previous hull, if any, stays in force; a shape
	// that never had one stays unconfigured, so no body or query ever takes
	// it for a solid.
	Error err = QuickHull::build(p_vertices, mesh);
	if (err != OK) {
		return;
	}

	int ec = mesh.edges.size();
	edge_faces.resize(ec * 2);
	for (int i = 0; i < ec * 2; i++) {
		edge_faces[i] = -1;
	}
	for (int f = 0; f < mesh.faces.size(); f++) {
		const Vector<int> &ind = mesh.faces[f].indices;
		for (int k = 0; k < ind.size(); k++) {
			int a = ind[k], b = ind[(k + 1) % ind.size()];
			for (int e = 0; e < ec; e++) {
				const Geometry::MeshData::Edge &edge = mesh.edges[e];
				if ((edge.a == a && edge.b == b) || (edge.a == b && edge.b == a)) {
					int slot = edge_faces[e * 2] < 0 ? 0 : 1;
					edge_faces[e * 2 + slot] = f;
					break;
				}
			}
		}
	}

	int fc = mesh.faces.size();
	int vc = mesh.vertices.size();
	vertex_face_start.resize(vc + 1);
	for (int v = 0; v <= vc; v++) {
		vertex_face_start[v] = 0;
	}
	// A face counts once per vertex, even if it lists the vertex twice:
	// only where the vertex first comes in its list.
	auto first_at = [](const Vector<int> &p_ind, int p_k) {
		for (int j = 0; j < p_k; j++) {
			if (p_ind[j] == p_ind[p_k])
				return false;
		}
		return true;
	};
	for (int f = 0; f < fc; f++) {
		const Vector<int> &ind = mesh.faces[f].indices;
		for (int k = 0; k < ind.size(); k++) {
			if (first_at(ind, k)) {
				vertex_face_start[ind[k] + 1]++;
			}
		}
	}
	for (int v = 0; v < vc; v++) {
		vertex_face_start[v + 1] += vertex_face_start[v];
	}
	vertex_faces.resize(vertex_face_start[vc]);
	Vector<int> fill_at;
	fill_at.resize(vc);
	for (int v = 0; v < vc; v++) {
		fill_at[v] = vertex_face_start[v];
	}
	for (int f = 0; f < fc; f++) {
		const Vector<int> &ind = mesh.faces[f].indices;
		for (int k = 0; k < ind.size(); k++) {
			if (first_at(ind, k)) {
				vertex_faces[fill_at[ind[k]]++] = f;
			}
		}
	}

	// An edge counts once at each end it has among the points.
	vertex_edge_start.resize(vc + 1);
	for (int v = 0; v <= vc; v++) {
		vertex_edge_start[v] = 0;
	}
	auto edge_ends = [&](int p_e, int &r_a, int &r_b) {
		const Geometry::MeshData::Edge &edge = mesh.edges[p_e];
		r_a = edge.a >= 0 && edge.a < vc ? edge.a : -1;
		r_b = edge.b >= 0 && edge.b < vc && edge.b != edge.a ? edge.b : -1;
	};
	for (int e = 0; e < ec; e++) {
		int a, b;
		edge_ends(e, a, b);
		if (a >= 0) {
			vertex_edge_start[a + 1]++;
		}
		if (b >= 0) {
			vertex_edge_start[b + 1]++;
		}
	}
	for (int v = 0; v < vc; v++) {
		vertex_edge_start[v + 1] += vertex_edge_start[v];
	}
	vertex_edges.resize(vertex_edge_start[vc]);
	for (int v = 0; v < vc; v++) {
		fill_at[v] = vertex_edge_start[v];
	}
	for (int e = 0; e < ec; e++) {
		int a, b;
		edge_ends(e, a, b);
		if (a >= 0) {
			vertex_edges[fill_at[a]++] = e;
		}
		if (b >= 0) {
			vertex_edges[fill_at[b]++] = e;
		}
	}

	int face_row_count = (fc + 3) / 4;
	face_rows.resize(face_row_count * 24);
	for (int r = 0; r < face_row_count; r++) {
		for (int k = 0; k < 4; k++) {
			int f = r * 4 + k < fc ? r * 4 + k : 0;
			const Plane &plane = mesh.faces[f].plane;
			Vector3 point = plane.normal * plane.d;
			Vector3 point_dir = point + plane.normal;
			const real_t values[6] = { point.x, point.y, point.z, point_dir.x, point_dir.y, point_dir.z };
			for (int c = 0; c < 6; c++) {
				face_rows[r * 24 + c * 4 + k] = values[c];
			}
		}
	}

	AABB _aabb;
	for (int i = 0; i < mesh.vertices.size(); i++) {
		if (i == 0) {
			_aabb.pos = mesh.vertices[i];
		} else {
			_aabb.expand_to(mesh.vertices[i]);
		}
	}

	configure(_aabb);
}

void ConvexPolygonShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	int vertex_count = mesh.vertices.size();
	if (vertex_count == 0) {
		// Defined even for a shape without a hull; the narrow phase refuses
		// such a shape before it projects it.
		r_min = 0;
		r_max = 0;
		return;
	}
	shape_project_points(mesh.vertices.ptr(), vertex_count, p_normal, p_transform, r_min, r_max);
}

Vector3 ConvexPolygonShapeSW::get_support(const Vector3 &p_normal) const {
	int vertex_count = mesh.vertices.size();
	if (vertex_count == 0) {
		return Vector3();
	}
	return mesh.vertices[shape_support_index(mesh.vertices.ptr(), vertex_count, p_normal)];
}

void ConvexPolygonShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	const Geometry::MeshData::Face *faces = mesh.faces.ptr();

	const Geometry::MeshData::Edge *edges = mesh.edges.ptr();

	const Vector3 *vertices = mesh.vertices.ptr();
	int vc = mesh.vertices.size();

	if (vc == 0) {
		r_amount = 0;
		return;
	}

	// The support vertex: every face and edge reported contains it.
	int vtx = shape_support_index(vertices, vc, p_normal);

	// Only the faces at the support vertex count; they are listed in face
	// order, so the first face that faces the normal is the one reported.
	const int *vertex_face = vertex_faces.ptr();
	int vf_end = vertex_face_start[vtx + 1];
	for (int k = vertex_face_start[vtx]; k < vf_end; k++) {
		int i = vertex_face[k];
		if (faces[i].plane.normal.dot(p_normal) > SHAPE_FACE_TRESHOLD) {
			int ic = faces[i].indices.size();
			const int *ind = faces[i].indices.ptr();
			int m = MIN(p_max, ic);
			for (int j = 0; j < m; j++) {
				r_supports[j] = vertices[ind[j]];
			}
			r_amount = m;
			return;
		}
	}

	// Only the edges at the support vertex count, read in edge order from
	// the vertex-to-edge table.
	const int *vertex_edge = vertex_edges.ptr();
	int ve_end = vertex_edge_start[vtx + 1];
	for (int k = vertex_edge_start[vtx]; k < ve_end; k++) {
		int i = vertex_edge[k];
		real_t dot = (vertices[edges[i].a] - vertices[edges[i].b]).normalized().dot(p_normal);
		dot = Math::abs(dot);
		if (dot < SHAPE_EDGE_TRESHOLD) {
			r_amount = 2;
			r_supports[0] = vertices[edges[i].a];
			r_supports[1] = vertices[edges[i].b];
			return;
		}
	}

	r_supports[0] = vertices[vtx];
	r_amount = 1;
}

bool ConvexPolygonShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const {
	const Geometry::MeshData::Face *faces = mesh.faces.ptr();
	int fc = mesh.faces.size();

	const Vector3 *vertices = mesh.vertices.ptr();

	Vector3 n = p_end - p_begin;
	real_t min = 1e20;
	bool col = false;

	for (int i = 0; i < fc; i++) {
		if (faces[i].plane.normal.dot(n) > 0) {
			continue; // the segment leaves through this face
		}

		int ic = faces[i].indices.size();
		const int *ind = faces[i].indices.ptr();

		for (int j = 1; j < ic - 1; j++) {
			Face3 f(vertices[ind[0]], vertices[ind[j]], vertices[ind[j + 1]]);
			Vector3 result;
			if (f.intersects_segment(p_begin, p_end, &result)) {
				real_t d = n.dot(result);
				if (d < min) {
					min = d;
					r_result = result;
					r_normal = faces[i].plane.normal;
					col = true;
				}

				break;
			}
		}
	}

	return col;
}

Vector3 ConvexPolygonShapeSW::get_moment_of_inertia(float p_mass) const {
	return shape_box_inertia(p_mass, get_aabb().size * 0.5);
}

void ConvexPolygonShapeSW::set_data(const Variant &p_data) {
	// A point that is not finite builds no hull; refused with a report
	// rather than left to the hull's silent failure.
	const Vector<Vector3> vertices = p_data;
	for (int i = 0; i < vertices.size(); i++) {
		ERR_FAIL_COND(!shape_finite(vertices[i]));
	}
	_setup(vertices);
}

Variant ConvexPolygonShapeSW::get_data() const {
	return mesh.vertices;
}

// ---- MotionShapeSW ----------------------------------------------------------

void MotionShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	Vector3 cast = p_transform.basis.xform(motion);
	real_t mina, maxa;
	real_t minb, maxb;
	Transform ofsb = p_transform;
	ofsb.origin += cast;
	shape->project_range(p_normal, p_transform, mina, maxa);
	shape->project_range(p_normal, ofsb, minb, maxb);
	r_min = mina < minb ? mina : minb;
	r_max = maxa > maxb ? maxa : maxb;
}

Vector3 MotionShapeSW::get_support(const Vector3 &p_normal) const {
	Vector3 support = shape->get_support(p_normal);
	if (p_normal.dot(motion) > 0) {
		support += motion;
	}
	return support;
}

// ---- FaceShapeSW ------------------------------------------------------------

void FaceShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	shape_project_points(vertex, 3, p_normal, p_transform, r_min, r_max);
}

Vector3 FaceShapeSW::get_support(const Vector3 &p_normal) const {
	return vertex[shape_support_index(vertex, 3, p_normal)];
}

void FaceShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	Vector3 n = p_normal;

	// Only the side the normal points to counts as the whole face.
	if (normal.dot(n) > SHAPE_FACE_TRESHOLD) {
		r_amount = 3;
		for (int i = 0; i < 3; i++) {
			r_supports[i] = vertex[i];
		}
		return;
	}

	int vert_support_idx = shape_support_index(vertex, 3, n);

	for (int i = 0; i < 3; i++) {
		int nx = (i + 1) % 3;
		if (i != vert_support_idx && nx != vert_support_idx) {
			continue;
		}

		real_t dot = (vertex[i] - vertex[nx]).normalized().dot(n);
		dot = Math::abs(dot);
		if (dot < SHAPE_EDGE_TRESHOLD) {
			r_amount = 2;
			r_supports[0] = vertex[i];
			r_supports[1] = vertex[nx];
			return;
		}
	}

	r_amount = 1;
	r_supports[0] = vertex[vert_support_idx];
}

bool FaceShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const {
	Vector3 result;
	bool c = Geometry::segment_intersects_triangle(p_begin, p_end, vertex[0], vertex[1], vertex[2], &result);
	if (c) {
		r_result = result;
		r_normal = Plane(vertex[0], vertex[1], vertex[2]).normal;
		if (r_normal.dot(p_end - p_begin) > 0) {
			r_normal = -r_normal;
		}
	}
	return c;
}

// ---- ConcavePolygonShapeSW --------------------------------------------------

void ConcavePolygonShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	int count = vertices.size();
	if (count == 0) {
		r_min = 0;
		r_max = 0;
		return;
	}
	DVector<Vector3>::Read r = vertices.read();
	shape_project_points(r.ptr(), count, p_normal, p_transform, r_min, r_max);
}

Vector3 ConcavePolygonShapeSW::get_support(const Vector3 &p_normal) const {
	int count = vertices.size();
	if (count == 0) {
		return Vector3();
	}
	DVector<Vector3>::Read r = vertices.read();
	return r.ptr()[shape_support_index(r.ptr(), count, p_normal)];
}

void ConcavePolygonShapeSW::_cull_segment(int p_idx, _SegmentCullParams *p_params) const {
	const BVH *bvh = &p_params->bvh[p_idx];

	if (!bvh->aabb.intersects_segment(p_params->from, p_params->to)) {
		return;
	}

	if (bvh->face_index >= 0) {
		const Face *f = &p_params->faces[bvh->face_index];
		const Vector3 &a = p_params->vertices[f->indices[0]];
		const Vector3 &b = p_params->vertices[f->indices[1]];
		const Vector3 &c = p_params->vertices[f->indices[2]];

		Vector3 res;
		if (Geometry::segment_intersects_triangle(p_params->from, p_params->to, a, b, c, &res)) {
			real_t d = p_params->dir.dot(res) - p_params->dir.dot(p_params->from);
			if (d > 0 && d < p_params->min_d) {
				p_params->min_d = d;
				p_params->result = res;
				p_params->normal = (a - c).cross(a - b).normalized();
				if (p_params->normal.dot(p_params->dir) > 0) {
					p_params->normal = -p_params->normal;
				}
				p_params->collisions++;
			}
		}
	} else {
		if (bvh->left >= 0) {
			_cull_segment(bvh->left, p_params);
		}
		if (bvh->right >= 0) {
			_cull_segment(bvh->right, p_params);
		}
	}
}

bool ConcavePolygonShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const {
	if (bvh.size() == 0) {
		return false;
	}

	DVector<Face>::Read fr = faces.read();
	DVector<Vector3>::Read vr = vertices.read();
	DVector<BVH>::Read br = bvh.read();

	_SegmentCullParams params;
	params.from = p_begin;
	params.to = p_end;
	params.collisions = 0;
	params.dir = (p_end - p_begin).normalized();

	params.faces = fr.ptr();
	params.vertices = vr.ptr();
	params.bvh = br.ptr();

	params.min_d = 1e20;

	_cull_segment(0, &params);

	if (params.collisions > 0) {
		r_result = params.result;
		r_normal = params.normal;
		return true;
	}
	return false;
}

void ConcavePolygonShapeSW::cull(const AABB &p_local_aabb, Callback p_callback, void *p_userdata) const {
	const BVH *nodes = bvh_read.ptr();
	if (!nodes) {
		return;
	}
	const Face *face_data = faces_read.ptr();
	const Vector3 *vertex_data = vertices_read.ptr();

	FaceShapeSW face; // one face serves the whole query

	const Vector3 q_min = p_local_aabb.pos;
	const Vector3 q_max(p_local_aabb.pos.x + p_local_aabb.size.x, p_local_aabb.pos.y + p_local_aabb.size.y, p_local_aabb.pos.z + p_local_aabb.size.z);

	// Pre-order, left before right: the right child waits on the stack
	// while the left one's subtree is walked. The tree halves its runs, so
	// it is far shallower than the stack is deep.
	int pending[64];
	int pending_count = 0;
	int idx = 0;
#if defined(__SSE2__)
	// The three axes on lanes (the fourth ignored), each end the same sum.
	const __m128 q_min4 = _mm_setr_ps(q_min.x, q_min.y, q_min.z, 0);
	const __m128 q_max4 = _mm_setr_ps(q_max.x, q_max.y, q_max.z, 0);
#endif
	for (;;) {
		const BVH &b = nodes[idx];
		// Strict on every axis: boxes that only touch do not overlap.
#if defined(__SSE2__)
		const __m128 b_min = _mm_loadu_ps(&b.aabb.pos.x);
		const __m128 b_size = _mm_loadu_ps(&b.aabb.size.x);
		// The size's fourth lane (the next field) put out of the sum's way.
		const __m128 b_max = _mm_add_ps(b_min, _mm_shuffle_ps(b_size, b_size, _MM_SHUFFLE(2, 2, 1, 0)));
		const bool overlap = (_mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(q_min4, b_max), _mm_cmplt_ps(b_min, q_max4))) & 7) == 7;
#else
		const bool overlap = q_min.x < b.aabb.pos.x + b.aabb.size.x && b.aabb.pos.x < q_max.x &&
				q_min.y < b.aabb.pos.y + b.aabb.size.y && b.aabb.pos.y < q_max.y &&
				q_min.z < b.aabb.pos.z + b.aabb.size.z && b.aabb.pos.z < q_max.z;
#endif
		if (overlap) {
			if (b.face_index >= 0) {
				const Face &f = face_data[b.face_index];
				face.normal = f.normal;
				face.vertex[0] = vertex_data[f.indices[0]];
				face.vertex[1] = vertex_data[f.indices[1]];
				face.vertex[2] = vertex_data[f.indices[2]];
				p_callback(p_userdata, &face);
			} else {
				if (b.right >= 0) {
					pending[pending_count++] = b.right;
				}
				if (b.left >= 0) {
					idx = b.left;
					continue;
				}
			}
		}
		if (pending_count == 0) {
			return;
		}
		idx = pending[--pending_count];
	}
}

Vector3 ConcavePolygonShapeSW::get_moment_of_inertia(float p_mass) const {
	return shape_box_inertia(p_mass, get_aabb().size * 0.5);
}

// The tree is built from heap nodes and flattened in pre-order into `bvh`.
struct _VolumeSW_BVH_Element {
	AABB aabb;
	Vector3 center;
	int face_index;
};

struct _VolumeSW_BVH_CompareX {
	inline bool operator()(const _VolumeSW_BVH_Element &a, const _VolumeSW_BVH_Element &b) const { return a.center.x < b.center.x; }
};

struct _VolumeSW_BVH_CompareY {
	inline bool operator()(const _VolumeSW_BVH_Element &a, const _VolumeSW_BVH_Element &b) const { return a.center.y < b.center.y; }
};

struct _VolumeSW_BVH_CompareZ {
	inline bool operator()(const _VolumeSW_BVH_Element &a, const _VolumeSW_BVH_Element &b) const { return a.center.z < b.center.z; }
};

struct _VolumeSW_BVH {
	AABB aabb;
	_VolumeSW_BVH *left;
	_VolumeSW_BVH *right;
	int face_index;
};

static _VolumeSW_BVH *_volume_sw_build_bvh(_VolumeSW_BVH_Element *p_elements, int p_size, int &count) {
	_VolumeSW_BVH *bvh = memnew(_VolumeSW_BVH);

	if (p_size == 1) {
		bvh->aabb = p_elements[0].aabb;
		bvh->left = nullptr;
		bvh->right = nullptr;
		bvh->face_index = p_elements->face_index;
		count++;
		return bvh;
	}

	bvh->face_index = -1;

	AABB aabb;
	for (int i = 0; i < p_size; i++) {
		if (i == 0) {
			aabb = p_elements[i].aabb;
		} else {
			aabb.merge_with(p_elements[i].aabb);
		}
	}
	bvh->aabb = aabb;

	switch (aabb.get_longest_axis_index()) {
		case 0: {
			SortArray<_VolumeSW_BVH_Element, _VolumeSW_BVH_CompareX> sort_x;
			sort_x.sort(p_elements, p_size);
		} break;
		case 1: {
			SortArray<_VolumeSW_BVH_Element, _VolumeSW_BVH_CompareY> sort_y;
			sort_y.sort(p_elements, p_size);
		} break;
		case 2: {
			SortArray<_VolumeSW_BVH_Element, _VolumeSW_BVH_CompareZ> sort_z;
			sort_z.sort(p_elements, p_size);
		} break;
	}

	int split = p_size / 2;
	bvh->left = _volume_sw_build_bvh(p_elements, split, count);
	bvh->right = _volume_sw_build_bvh(&p_elements[split], p_size - split, count);

	count++;
	return bvh;
}

void ConcavePolygonShapeSW::_fill_bvh(_VolumeSW_BVH *p_bvh_tree, BVH *p_bvh_array, int &p_idx) {
	int idx = p_idx;

	p_bvh_array[idx].aabb = p_bvh_tree->aabb;
	p_bvh_array[idx].face_index = p_bvh_tree->face_index;

	if (p_bvh_tree->left) {
		p_bvh_array[idx].left = ++p_idx;
		_fill_bvh(p_bvh_tree->left, p_bvh_array, p_idx);
	} else {
		p_bvh_array[idx].left = -1;
	}

	if (p_bvh_tree->right) {
		p_bvh_array[idx].right = ++p_idx;
		_fill_bvh(p_bvh_tree->right, p_bvh_array, p_idx);
	} else {
		p_bvh_array[idx].right = -1;
	}

	memdelete(p_bvh_tree);
}

void ConcavePolygonShapeSW::_setup(DVector<Vector3> p_faces) {
	int src_face_count = p_faces.size();
	ERR_FAIL_COND(src_face_count%3);
	src_face_count /= 3;

	if (src_face_count == 0) {
		// Nothing to build a tree over: the shape becomes empty, and every
		// query answers as for a shape without faces.
		_release_reads();
		faces = DVector<Face>();
		vertices = DVector<Vector3>();
		bvh = DVector<BVH>();
		configure(AABB());
		return;
	}

	DVector<Vector3>::Read r = p_faces.read();
	const Vector3 *facesr = r.ptr();

	// A failed allocation leaves the shape as it was.
	DVector<_VolumeSW_BVH_Element> bvh_array;
	ERR_FAIL_COND(bvh_array.resize(src_face_count) != OK);
	DVector<Face> new_faces;
	ERR_FAIL_COND(new_faces.resize(src_face_count) != OK);
	DVector<Vector3> new_vertices;
	ERR_FAIL_COND(new_vertices.resize(src_face_count * 3) != OK);

	DVector<_VolumeSW_BVH_Element>::Write bvhw = bvh_array.write();
	_VolumeSW_BVH_Element *bvh_arrayw = bvhw.ptr();

	DVector<Face>::Write w = new_faces.write();
	Face *facesw = w.ptr();

	DVector<Vector3>::Write vw = new_vertices.write();
	Vector3 *verticesw = vw.ptr();

	AABB _aabb;

	// A triangle with a coordinate that is not a finite number is kept in
	// the data but left out of the tree: its box would spoil every box
	// above it and hide the good triangles from every query. set_data
	// refuses such points; the tree does not rely on it.
	int tree_count = 0;
	for (int i = 0; i < src_face_count; i++) {
		Face3 face(facesr[i * 3 + 0], facesr[i * 3 + 1], facesr[i * 3 + 2]);

		facesw[i].indices[0] = i * 3 + 0;
		facesw[i].indices[1] = i * 3 + 1;
		facesw[i].indices[2] = i * 3 + 2;
		facesw[i].normal = face.get_plane().normal;
		verticesw[i * 3 + 0] = face.vertex[0];
		verticesw[i * 3 + 1] = face.vertex[1];
		verticesw[i * 3 + 2] = face.vertex[2];

		bool finite = true;
		for (int k = 0; k < 3; k++) {
			for (int c = 0; c < 3; c++) {
				finite = finite && !Math::is_nan(face.vertex[k][c]) && !Math::is_inf(face.vertex[k][c]);
			}
		}
		if (!finite) {
			continue;
		}

		_VolumeSW_BVH_Element &e = bvh_arrayw[tree_count];
		e.aabb = face.get_aabb();
		e.center = e.aabb.pos + e.aabb.size * 0.5;
		e.face_index = i;
		if (tree_count == 0) {
			_aabb = e.aabb;
		} else {
			_aabb.merge_with(e.aabb);
		}
		tree_count++;
	}

	w = DVector<Face>::Write();
	vw = DVector<Vector3>::Write();

	// The tree over tree_count leaves has 2 * tree_count - 1 nodes (every
	// inner node splits its run in two non-empty halves): made room for
	// before the tree is built, so a failed allocation has no tree to free.
	DVector<BVH> new_bvh;
	ERR_FAIL_COND(new_bvh.resize(tree_count ? tree_count * 2 - 1 : 0) != OK);
	int count = 0;
	_VolumeSW_BVH *bvh_tree = tree_count ? _volume_sw_build_bvh(bvh_arrayw, tree_count, count) : nullptr;

	if (bvh_tree) {
		DVector<BVH>::Write bvhw2 = new_bvh.write();
		int idx = 0;
		_fill_bvh(bvh_tree, bvhw2.ptr(), idx);
	}

	_release_reads();
	faces = new_faces;
	vertices = new_vertices;
	bvh = new_bvh;
	faces_read = faces.read();
	vertices_read = vertices.read();
	bvh_read = bvh.read();

	configure(_aabb);
}

void ConcavePolygonShapeSW::set_data(const Variant &p_data) {
	const DVector<Vector3> faces = p_data;
	// Points that are not finite are refused; a count that is not whole
	// triangles keeps the report _setup gives it first.
	if (faces.size() % 3 == 0) {
		DVector<Vector3>::Read r = faces.read();
		for (int i = 0; i < faces.size(); i++) {
			ERR_FAIL_COND(!shape_finite(r[i]));
		}
	}
	_setup(faces);
}

Variant ConcavePolygonShapeSW::get_data() const {
	return get_faces();
}

DVector<Vector3> ConcavePolygonShapeSW::get_faces() const {
	DVector<Vector3> rfaces;
	rfaces.resize(faces.size() * 3);

	DVector<Vector3>::Write w = rfaces.write();
	DVector<Face>::Read fr = faces.read();
	DVector<Vector3>::Read vr = vertices.read();
	for (int i = 0; i < faces.size(); i++) {
		const Face &f = fr[i];
		for (int j = 0; j < 3; j++) {
			w[i * 3 + j] = vr[f.indices[j]];
		}
	}

	return rfaces;
}

// ---- HeightMapShapeSW -------------------------------------------------------

void HeightMapShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	AABB b = p_transform.xform(get_aabb());
	Vector3 half = b.size * 0.5;
	Vector3 center = b.pos + half;
	real_t length = Math::abs(p_normal.x) * half.x + Math::abs(p_normal.y) * half.y + Math::abs(p_normal.z) * half.z;
	real_t distance = p_normal.dot(center);
	r_min = distance - length;
	r_max = distance + length;
}

Vector3 HeightMapShapeSW::get_support(const Vector3 &p_normal) const {
	// The corner of the box farthest along the direction, as every other
	// shape answers and the closest-point search expects.
	const AABB &b = get_aabb();
	return Vector3(
			p_normal.x > 0 ? b.pos.x + b.size.x : b.pos.x,
			p_normal.y > 0 ? b.pos.y + b.size.y : b.pos.y,
			p_normal.z > 0 ? b.pos.z + b.size.z : b.pos.z);
}

// The cells a local box or segment can reach, clamped to the grid; false
// when none. Cell (j, i) spans samples j..j+1 along x and i..i+1 along z.
static bool heightmap_cell_range(const Vector3 &p_from, const Vector3 &p_to, float p_cell, int p_width, int p_depth, int &r_x0, int &r_x1, int &r_z0, int &r_z1) {
	if (p_width < 2 || p_depth < 2) {
		return false;
	}
	double lo_x = MIN(p_from.x, p_to.x) / p_cell;
	double hi_x = MAX(p_from.x, p_to.x) / p_cell;
	double lo_z = MIN(p_from.z, p_to.z) / p_cell;
	double hi_z = MAX(p_from.z, p_to.z) / p_cell;
	// NaN fails both comparisons and so finds no cell.
	if (!(hi_x >= 0 && lo_x <= p_width - 1 && hi_z >= 0 && lo_z <= p_depth - 1)) {
		return false;
	}
	r_x0 = lo_x <= 0 ? 0 : int(Math::floor(lo_x));
	r_z0 = lo_z <= 0 ? 0 : int(Math::floor(lo_z));
	r_x1 = hi_x >= p_width - 2 ? p_width - 2 : int(Math::floor(hi_x));
	r_z1 = hi_z >= p_depth - 2 ? p_depth - 2 : int(Math::floor(hi_z));
	r_x0 = MIN(r_x0, p_width - 2);
	r_z0 = MIN(r_z0, p_depth - 2);
	return r_x0 <= r_x1 && r_z0 <= r_z1;
}

// The two triangles of cell (j, i), wound like a mesh face whose normal
// points up (+y) for flat ground.
static void heightmap_cell_triangles(const float *p_heights, int p_width, float p_cell, int p_j, int p_i, Vector3 r_tri[2][3]) {
	float x0 = p_j * p_cell, x1 = (p_j + 1) * p_cell;
	float z0 = p_i * p_cell, z1 = (p_i + 1) * p_cell;
	Vector3 a(x0, p_heights[p_i * p_width + p_j], z0);
	Vector3 b(x1, p_heights[p_i * p_width + p_j + 1], z0);
	Vector3 c(x0, p_heights[(p_i + 1) * p_width + p_j], z1);
	Vector3 d(x1, p_heights[(p_i + 1) * p_width + p_j + 1], z1);
	r_tri[0][0] = a;
	r_tri[0][1] = b;
	r_tri[0][2] = c;
	r_tri[1][0] = b;
	r_tri[1][1] = d;
	r_tri[1][2] = c;
}

bool HeightMapShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_result, Vector3 &r_normal) const {
	int x0, x1, z0, z1;
	if (!heightmap_cell_range(p_begin, p_end, cell_size, width, depth, x0, x1, z0, z1)) {
		return false;
	}

	DVector<float>::Read r = heights.read();
	const float *h = r.ptr();
	Vector3 dir = (p_end - p_begin).normalized();
	real_t min_d = 1e20;
	bool hit = false;

	// The cells under the segment's footprint: a terrain ray is mostly
	// short or steep, and a long flat one still costs only its rectangle.
	for (int i = z0; i <= z1; i++) {
		for (int j = x0; j <= x1; j++) {
			Vector3 tri[2][3];
			heightmap_cell_triangles(h, width, cell_size, j, i, tri);
			for (int t = 0; t < 2; t++) {
				Vector3 res;
				if (!Geometry::segment_intersects_triangle(p_begin, p_end, tri[t][0], tri[t][1], tri[t][2], &res)) {
					continue;
				}
				real_t d = dir.dot(res) - dir.dot(p_begin);
				if (d > 0 && d < min_d) {
					min_d = d;
					r_result = res;
					Vector3 n = (tri[t][0] - tri[t][2]).cross(tri[t][0] - tri[t][1]).normalized();
					r_normal = n.dot(dir) > 0 ? -n : n;
					hit = true;
				}
			}
		}
	}
	return hit;
}

void HeightMapShapeSW::cull(const AABB &p_local_aabb, Callback p_callback, void *p_userdata) const {
	int x0, x1, z0, z1;
	if (!heightmap_cell_range(p_local_aabb.pos, p_local_aabb.pos + p_local_aabb.size, cell_size, width, depth, x0, x1, z0, z1)) {
		return;
	}

	DVector<float>::Read r = heights.read();
	const float *h = r.ptr();
	FaceShapeSW face; // one face serves the whole query

	for (int i = z0; i <= z1; i++) {
		for (int j = x0; j <= x1; j++) {
			Vector3 tri[2][3];
			heightmap_cell_triangles(h, width, cell_size, j, i, tri);
			for (int t = 0; t < 2; t++) {
				// The same strict box test as the mesh: a triangle whose
				// box only touches the query box is left out.
				AABB tb = Face3(tri[t][0], tri[t][1], tri[t][2]).get_aabb();
				bool overlap = true;
				for (int k = 0; k < 3; k++) {
					if (!(p_local_aabb.pos[k] < tb.pos[k] + tb.size[k] && tb.pos[k] < p_local_aabb.pos[k] + p_local_aabb.size[k])) {
						overlap = false;
						break;
					}
				}
				if (!overlap) {
					continue;
				}
				face.vertex[0] = tri[t][0];
				face.vertex[1] = tri[t][1];
				face.vertex[2] = tri[t][2];
				face.normal = Plane(tri[t][0], tri[t][1], tri[t][2]).normal;
				p_callback(p_userdata, &face);
			}
		}
	}
}

Vector3 HeightMapShapeSW::get_moment_of_inertia(float p_mass) const {
	return shape_box_inertia(p_mass, get_aabb().size * 0.5);
}

void HeightMapShapeSW::_setup(DVector<float> p_heights, int p_width, int p_depth, float p_cell_size) {
	heights = p_heights;
	width = p_width;
	depth = p_depth;
	cell_size = p_cell_size;

	DVector<float>::Read r = heights.read();
	AABB aabb;
	for (int i = 0; i < depth; i++) {
		for (int j = 0; j < width; j++) {
			Vector3 pos(j * cell_size, r[i * width + j], i * cell_size);
			if (i == 0 && j == 0) {
				aabb.pos = pos;
			} else {
				aabb.expand_to(pos);
			}
		}
	}

	configure(aabb);
}

void HeightMapShapeSW::set_data(const Variant &p_data) {
	ERR_FAIL_COND(p_data.get_type()!=Variant::DICTIONARY);
	Dictionary d = p_data;
	ERR_FAIL_COND(!d.has("width"));
	ERR_FAIL_COND(!d.has("depth"));
	ERR_FAIL_COND(!d.has("cell_size"));
	ERR_FAIL_COND(!d.has("heights"));

	// 64 bits, so that the size check below cannot wrap.
	int64_t width = int(d["width"]);
	int64_t depth = int(d["depth"]);
	float cell_size = d["cell_size"];
	DVector<float> heights = d["heights"];

	ERR_FAIL_COND(width<= 0);
	ERR_FAIL_COND(depth<= 0);
	ERR_FAIL_COND(cell_size<= 0.00001);
	ERR_FAIL_COND(heights.size() != (width*depth));
	// After the tests above, which keep their reports (a cell size of -inf
	// is not above the least).
	ERR_FAIL_COND(!shape_finite(cell_size));
	{
		DVector<float>::Read h = heights.read();
		for (int i = 0; i < heights.size(); i++) {
			ERR_FAIL_COND(!shape_finite(h[i]));
		}
	}
	_setup(heights, int(width), int(depth), cell_size);
}

Variant HeightMapShapeSW::get_data() const {
	ERR_FAIL_V(Variant());
}
