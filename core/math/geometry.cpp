/*************************************************************************/
/*  geometry.cpp                                                         */
/*************************************************************************/
#include "core/math/geometry.h"

Vector<Vector<Vector2> > (*Geometry::_decompose_func)(const Vector<Vector2> &p_polygon) = nullptr;

#include "core/error_macros.h"
#include "core/map.h"
#include "core/math/math_funcs.h"

// ---- Triangle tests -----------------------------------------------------------

// Möller & Trumbore, "Fast, Minimum Storage Ray/Triangle Intersection" (1997):
// solve p_from + dir·t = v0 + e1·u + e2·v by Cramer's rule with the scalar
// triple products, testing u and v as soon as each is known. The tolerances
// are compared in double.
static inline bool _triangle_hit(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, real_t &r_t) {
	Vector3 e1 = p_v1 - p_v0;
	Vector3 e2 = p_v2 - p_v0;
	Vector3 h = p_dir.cross(e2);
	real_t a = e1.dot(h);
	if (a > -1e-5 && a < 1e-5) // direction (nearly) in the triangle's plane
		return false;

	real_t f = 1.0f / a;

	Vector3 s = p_from - p_v0;
	real_t u = f * s.dot(h);
	if (u < 0.0f || u > 1.0f)
		return false;

	Vector3 q = s.cross(e1);
	real_t v = f * p_dir.dot(q);
	if (v < 0.0f || u + v > 1.0f)
		return false;

	r_t = f * e2.dot(q);
	return true;
}

bool Geometry::ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res) {
	real_t t;
	if (!_triangle_hit(p_from, p_dir, p_v0, p_v1, p_v2, t))
		return false;
	if (!(t > 1e-5))
		return false;
	if (r_res)
		*r_res = p_from + p_dir * t;
	return true;
}

bool Geometry::segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res) {
	Vector3 rel = p_to - p_from;
	real_t t;
	if (!_triangle_hit(p_from, rel, p_v0, p_v1, p_v2, t))
		return false;
	if (!(t > 1e-5) || t > 1.0f)
		return false;
	if (r_res)
		*r_res = p_from + rel * t;
	return true;
}

// ---- Closest points -----------------------------------------------------------

static inline real_t _clamp01(real_t p_v) {
	return p_v < 0 ? 0 : (p_v > 1 ? 1 : p_v);
}

// Ericson, "Real-Time Collision Detection" (2005), 5.1.9: minimise over the
// first parameter with the second following it, re-clamping the first when
// the second leaves 0..1.
real_t Geometry::get_closest_points_between_segments(const Vector2 &p1, const Vector2 &q1, const Vector2 &p2, const Vector2 &q2, Vector2 &c1, Vector2 &c2) {
	Vector2 d1 = q1 - p1;
	Vector2 d2 = q2 - p2;
	Vector2 r = p1 - p2;
	real_t a = d1.dot(d1);
	real_t e = d2.dot(d2);
	real_t f = d2.dot(r);
	real_t s, t;
	if (a <= 1e-5 && e <= 1e-5) {
		c1 = p1;
		c2 = p2;
		return (c1 - c2).length();
	}
	if (a <= 1e-5) {
		s = 0;
		t = _clamp01(f / e);
	} else {
		real_t c = d1.dot(r);
		if (e <= 1e-5) {
			t = 0;
			s = _clamp01(-c / a);
		} else {
			real_t b = d1.dot(d2);
			real_t denom = a * e - b * b;
			s = denom != 0 ? _clamp01((b * f - c * e) / denom) : 0;
			t = (b * s + f) / e;
			if (t < 0) {
				t = 0;
				s = _clamp01(-c / a);
			} else if (t > 1) {
				t = 1;
				s = _clamp01((b - c) / a);
			}
		}
	}
	c1 = p1 + d1 * s;
	c2 = p2 + d2 * t;
	return (c1 - c2).length();
}

// The same minimisation in 3D. Solving on the infinite lines and clamping
// each parameter on its own can return a pair that is not the closest one, so
// the second parameter follows the clamped first and the first is re-clamped
// when the second leaves its segment. Segments with squared length <= 1e-5
// are points; parallel segments start from the first one's start point.
void Geometry::get_closest_points_between_segments(const Vector3 &p1, const Vector3 &p2, const Vector3 &q1, const Vector3 &q2, Vector3 &c1, Vector3 &c2) {
	Vector3 d1 = p2 - p1;
	Vector3 d2 = q2 - q1;
	Vector3 r = p1 - q1;
	real_t a = d1.dot(d1);
	real_t e = d2.dot(d2);
	real_t f = d2.dot(r);
	real_t s, t;
	if (a <= 1e-5 && e <= 1e-5) {
		s = 0;
		t = 0;
	} else if (a <= 1e-5) {
		s = 0;
		t = _clamp01(f / e);
	} else {
		real_t c = d1.dot(r);
		if (e <= 1e-5) {
			t = 0;
			s = _clamp01(-c / a);
		} else {
			real_t b = d1.dot(d2);
			real_t denom = a * e - b * b;
			s = denom > 0 ? _clamp01((b * f - c * e) / denom) : 0;
			t = (b * s + f) / e;
			if (t < 0) {
				t = 0;
				s = _clamp01(-c / a);
			} else if (t > 1) {
				t = 1;
				s = _clamp01((b - c) / a);
			}
		}
	}
	c1 = p1 + d1 * s;
	c2 = q1 + d2 * t;
}

template <class V>
static inline V _closest_to_segment(const V &p_point, const V *p_segment, bool p_capped) {
	V p = p_point - p_segment[0];
	V n = p_segment[1] - p_segment[0];
	real_t l = n.length();
	if (l < 1e-10)
		return p_segment[0]; // the segment is a point
	n = n / l;
	real_t d = n.dot(p);
	if (p_capped) {
		if (d <= 0)
			return p_segment[0];
		if (d >= l)
			return p_segment[1];
	}
	return p_segment[0] + n * d;
}

Vector2 Geometry::get_closest_point_to_segment_2d(const Vector2 &p_point, const Vector2 *p_segment) {
	return _closest_to_segment(p_point, p_segment, true);
}

Vector2 Geometry::get_closest_point_to_segment_uncapped_2d(const Vector2 &p_point, const Vector2 *p_segment) {
	return _closest_to_segment(p_point, p_segment, false);
}

Vector3 Geometry::get_closest_point_to_segment(const Vector3 &p_point, const Vector3 *p_segment) {
	return _closest_to_segment(p_point, p_segment, true);
}

Vector3 Geometry::get_closest_point_to_segment_uncapped(const Vector3 &p_point, const Vector3 *p_segment) {
	return _closest_to_segment(p_point, p_segment, false);
}

// ---- 2D tests -----------------------------------------------------------------

bool Geometry::segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b, Vector2 *r_result) {
	Vector2 B = p_to_a - p_from_a;
	Vector2 C = p_from_b - p_from_a;
	Vector2 D = p_to_b - p_from_a;

	real_t ABlen = B.dot(B);
	if (ABlen <= 0)
		return false;
	// Divided by the squared length: positions along A come out in units of
	// A's length (0 at p_from_a, 1 at p_to_a).
	Vector2 Bn = B / ABlen;
	C = Vector2(C.x * Bn.x + C.y * Bn.y, C.y * Bn.x - C.x * Bn.y);
	D = Vector2(D.x * Bn.x + D.y * Bn.y, D.y * Bn.x - D.x * Bn.y);

	// Both ends on one side of A's line (on the line counts as non-negative).
	if ((C.y < 0 && D.y < 0) || (C.y >= 0 && D.y >= 0))
		return false;

	real_t ABpos = D.x + (C.x - D.x) * D.y / (D.y - C.y);
	if (ABpos < 0 || ABpos > 1)
		return false;

	if (r_result)
		*r_result = p_from_a + B * ABpos;
	return true;
}

bool Geometry::is_point_in_triangle(const Vector2 &s, const Vector2 &a, const Vector2 &b, const Vector2 &c) {
	Vector2 as = s - a;
	bool s_ab = (b.x - a.x) * as.y - (b.y - a.y) * as.x > 0;
	if (((c.x - a.x) * as.y - (c.y - a.y) * as.x > 0) == s_ab)
		return false;
	if (((c.x - b.x) * (s.y - b.y) - (c.y - b.y) * (s.x - b.x) > 0) != s_ab)
		return false;
	return true;
}

// The smaller root of |from + t·(to - from) - centre|² = radius².
real_t Geometry::segment_intersects_circle(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_circle_pos, real_t p_circle_radius) {
	Vector2 line_vec = p_to - p_from;
	Vector2 vec_to_line = p_from - p_circle_pos;

	real_t a = line_vec.dot(line_vec);
	if (a == 0)
		return -1; // a point has no segment parameter
	real_t b = 2 * vec_to_line.dot(line_vec);
	real_t c = vec_to_line.dot(vec_to_line) - p_circle_radius * p_circle_radius;

	real_t sqrtterm = b * b - 4 * a * c;
	if (sqrtterm < 0)
		return -1;
	sqrtterm = Math::sqrt((double)sqrtterm);
	real_t res1 = (-b - sqrtterm) / (2 * a);
	if (res1 >= 0 && res1 <= 1)
		return res1;
	return -1;
}

// ---- 3D tests -----------------------------------------------------------------

bool Geometry::segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, real_t p_sphere_radius, Vector3 *r_res, Vector3 *r_norm) {
	Vector3 sphere_pos = p_sphere_pos - p_from;
	Vector3 rel = p_to - p_from;
	real_t rel_l = rel.length();
	if (rel_l < 1e-5)
		return false;
	Vector3 normal = rel / rel_l;

	real_t sphere_d = normal.dot(sphere_pos); // along the segment to the centre's foot
	real_t ray_distance = (normal * sphere_d - sphere_pos).length();
	if (ray_distance >= p_sphere_radius)
		return false;

	real_t inters_d2 = p_sphere_radius * p_sphere_radius - ray_distance * ray_distance;
	real_t inters_d = sphere_d;
	if (inters_d2 >= 1e-5) // a grazing line keeps the foot point
		inters_d -= Math::sqrt((double)inters_d2);

	if (inters_d < 0 || inters_d > rel_l)
		return false;

	Vector3 result = p_from + normal * inters_d;
	if (r_res)
		*r_res = result;
	if (r_norm)
		*r_norm = (result - p_sphere_pos).normalized();
	return true;
}

bool Geometry::segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, float p_height, float p_radius, Vector3 *r_res, Vector3 *r_norm) {
	Vector3 rel = p_to - p_from;
	real_t rel_l = rel.length();
	if (rel_l < 1e-5)
		return false;
	Vector3 normal = rel / rel_l;

	// The plane that holds the segment and is parallel to the cylinder's axis
	// cuts it in a rectangle; clip the segment against that rectangle.
	Vector3 crs = normal.cross(Vector3(0, 0, 1));
	real_t crs_l = crs.length();
	Vector3 axis = crs_l < 1e-5 ? Vector3(1, 0, 0) : crs / crs_l;

	real_t dist = axis.dot(p_from);
	if (dist >= p_radius)
		return false;
	real_t w2 = p_radius * p_radius - dist * dist;
	if (w2 < 1e-5)
		return false;

	Vector2 size(Math::sqrt((double)w2), p_height * 0.5);
	Vector3 x_dir = axis.cross(Vector3(0, 0, 1)).normalized();
	Vector2 from2D(x_dir.dot(p_from), p_from.z);
	Vector2 to2D(x_dir.dot(p_to), p_to.z);

	real_t min = 0, max = 1;
	int axis_entry = -1; // -1: starts inside; 0: through the side; 1: a cap
	for (int i = 0; i < 2; i++) {
		real_t seg_from = from2D[i];
		real_t seg_to = to2D[i];
		real_t box_begin = -size[i];
		real_t box_end = size[i];
		real_t length = seg_to - seg_from;
		real_t cmin, cmax;
		if (seg_from < seg_to) {
			if (seg_from > box_end || seg_to < box_begin)
				return false;
			cmin = seg_from < box_begin ? (box_begin - seg_from) / length : 0;
			cmax = seg_to > box_end ? (box_end - seg_from) / length : 1;
		} else {
			if (seg_to > box_end || seg_from < box_begin)
				return false;
			cmin = seg_from > box_end ? (box_end - seg_from) / length : 0;
			cmax = seg_to < box_begin ? (box_begin - seg_from) / length : 1;
		}
		if (cmin > min) {
			min = cmin;
			axis_entry = i;
		}
		if (cmax < max)
			max = cmax;
		if (max < min)
			return false;
	}

	Vector3 result = p_from + rel * min;
	Vector3 res_normal = axis_entry == 0 ? Vector3(result.x, result.y, 0).normalized() : Vector3(0, 0, result.z).normalized();
	if (r_res)
		*r_res = result;
	if (r_norm)
		*r_norm = res_normal;
	return true;
}

// Slab clipping: the latest entry and the earliest exit along the segment.
bool Geometry::segment_intersects_convex(const Vector3 &p_from, const Vector3 &p_to, const Plane *p_planes, int p_plane_count, Vector3 *p_res, Vector3 *p_norm) {
	Vector3 rel = p_to - p_from;
	real_t rel_l = rel.length();
	if (rel_l < 1e-5)
		return false;
	Vector3 dir = rel / rel_l;

	real_t min = -1e20, max = 1e20;
	int min_index = -1;
	for (int i = 0; i < p_plane_count; i++) {
		const Plane &p = p_planes[i];
		real_t den = p.normal.dot(dir);
		real_t dist = -p.distance_to(p_from);
		if (Math::absf(den) <= 1e-5) {
			// Parallel to the plane: the segment stays on one side of it, and
			// on the outer side it never reaches the region.
			if (dist < 0)
				return false;
			continue;
		}
		dist /= den;
		if (den > 0) { // leaves through this plane
			if (dist < max)
				max = dist;
		} else if (dist > min) { // enters through it
			min = dist;
			min_index = i;
		}
	}

	if (max <= min || min < 0 || min > rel_l || min_index == -1)
		return false;

	if (p_res)
		*p_res = p_from + dir * min;
	if (p_norm)
		*p_norm = p_planes[min_index].normal;
	return true;
}

// ---- Convex meshes ------------------------------------------------------------

void Geometry::MeshData::optimize_vertices() {
	Map<int, int> vtx_remap; // old index -> new index, in order of first use

	for (int i = 0; i < faces.size(); i++) {
		Vector<int> &indices = faces[i].indices;
		for (int j = 0; j < indices.size(); j++) {
			int idx = indices[j];
			if (!vtx_remap.has(idx)) {
				int next = vtx_remap.size();
				vtx_remap[idx] = next;
			}
			indices[j] = vtx_remap[idx];
		}
	}

	for (int i = 0; i < edges.size(); i++) {
		int *ends[2] = { &edges[i].a, &edges[i].b };
		for (int k = 0; k < 2; k++) {
			int idx = *ends[k];
			if (!vtx_remap.has(idx)) {
				int next = vtx_remap.size();
				vtx_remap[idx] = next;
			}
			*ends[k] = vtx_remap[idx];
		}
	}

	Vector<Vector3> new_vertices;
	new_vertices.resize(vtx_remap.size());
	for (int i = 0; i < new_vertices.size(); i++)
		new_vertices[i] = Vector3();
	for (int i = 0; i < vertices.size(); i++) {
		const Map<int, int>::Element *E = vtx_remap.find(i);
		if (E)
			new_vertices[E->get()] = vertices[i];
	}
	vertices = new_vertices;
}

// Each plane starts as a large square (half side subplane_size) and is
// clipped by every other plane; what remains is its face. Corners closer than
// 0.001 share a vertex. Plane sets are small, so the vertex and edge searches
// stay linear.
Geometry::MeshData Geometry::build_convex_mesh(const DVector<Plane> &p_planes) {
	const real_t subplane_size = 1024.0;

	MeshData mesh;
	DVector<Plane>::Read planes_r = p_planes.read();
	const Plane *planes = planes_r.ptr();
	int plane_count = p_planes.size();

	for (int i = 0; i < plane_count; i++) {
		const Plane &p = planes[i];

		Vector3 ref(0.0, 1.0, 0.0);
		if (Math::absf(p.normal.dot(ref)) > 0.95)
			ref = Vector3(0.0, 0.0, 1.0);

		Vector3 right = p.normal.cross(ref).normalized();
		Vector3 up = p.normal.cross(right).normalized();
		Vector3 center = p.get_any_point();

		// Clockwise seen from the side the normal points to.
		Vector<Vector3> vertices;
		vertices.push_back(center - up * subplane_size + right * subplane_size);
		vertices.push_back(center - up * subplane_size - right * subplane_size);
		vertices.push_back(center + up * subplane_size - right * subplane_size);
		vertices.push_back(center + up * subplane_size + right * subplane_size);

		for (int j = 0; j < plane_count; j++) {
			if (j == i)
				continue;
			const Plane &clip = planes[j];
			if (clip.normal.dot(p.normal) > 0.95)
				continue; // facing (almost) the same way: never cuts this face
			if (vertices.size() < 3)
				break;

			Vector<Vector3> new_vertices;
			int vertex_count = vertices.size();
			for (int k = 0; k < vertex_count; k++) {
				int k_n = (k + 1) % vertex_count;
				const Vector3 &edge0_A = vertices[k];
				const Vector3 &edge1_A = vertices[k_n];
				real_t dist0 = clip.distance_to(edge0_A);
				real_t dist1 = clip.distance_to(edge1_A);

				if (dist0 <= 0)
					new_vertices.push_back(edge0_A);

				if (dist0 * dist1 < 0) { // strictly opposite sides: the edge crosses
					Vector3 rel = edge1_A - edge0_A;
					real_t den = clip.normal.dot(rel);
					if (Math::absf(den) < 1e-5)
						continue;
					real_t t = -(clip.normal.dot(edge0_A) - clip.d) / den;
					new_vertices.push_back(edge0_A + rel * t);
				}
			}
			vertices = new_vertices;
		}

		if (vertices.size() < 3)
			continue;

		MeshData::Face face;
		face.plane = p;
		for (int j = 0; j < vertices.size(); j++) {
			int idx = -1;
			for (int k = 0; k < mesh.vertices.size(); k++) {
				if (mesh.vertices[k].distance_to(vertices[j]) < 0.001) {
					idx = k;
					break;
				}
			}
			if (idx == -1) {
				idx = mesh.vertices.size();
				mesh.vertices.push_back(vertices[j]);
			}
			face.indices.push_back(idx);
		}
		mesh.faces.push_back(face);

		for (int j = 0; j < face.indices.size(); j++) {
			int a = face.indices[j];
			int b = face.indices[(j + 1) % face.indices.size()];
			bool found = false;
			for (int k = 0; k < mesh.edges.size(); k++) {
				const MeshData::Edge &e = mesh.edges[k];
				if ((e.a == a && e.b == b) || (e.a == b && e.b == a)) {
					found = true;
					break;
				}
			}
			if (!found) {
				MeshData::Edge edge;
				edge.a = a;
				edge.b = b;
				mesh.edges.push_back(edge);
			}
		}
	}

	return mesh;
}

// ---- Plane sets of convex shapes ----------------------------------------------

DVector<Plane> Geometry::build_box_planes(const Vector3 &p_extents) {
	DVector<Plane> planes;
	planes.push_back(Plane(Vector3(1, 0, 0), p_extents.x));
	planes.push_back(Plane(Vector3(-1, 0, 0), p_extents.x));
	planes.push_back(Plane(Vector3(0, 1, 0), p_extents.y));
	planes.push_back(Plane(Vector3(0, -1, 0), p_extents.y));
	planes.push_back(Plane(Vector3(0, 0, 1), p_extents.z));
	planes.push_back(Plane(Vector3(0, 0, -1), p_extents.z));
	return planes;
}

// Unit normal of side i of p_count around the axis: cos on axis u = axis + 1,
// sin on axis v = axis + 2 (mod 3).
static Vector3 _side_normal(int p_i, int p_count, int p_axis) {
	const double tau = 6.283185307179586;
	double angle = tau * p_i / p_count;
	Vector3 normal;
	normal[(p_axis + 1) % 3] = Math::cos(angle);
	normal[(p_axis + 2) % 3] = Math::sin(angle);
	return normal;
}

DVector<Plane> Geometry::build_cylinder_planes(float p_radius, float p_height, int p_sides, Vector3::Axis p_axis) {
	DVector<Plane> planes;
	for (int i = 0; i < p_sides; i++)
		planes.push_back(Plane(_side_normal(i, p_sides, p_axis), p_radius));

	Vector3 axis;
	axis[p_axis] = 1.0;
	planes.push_back(Plane(axis, p_height * 0.5));
	planes.push_back(Plane(-axis, p_height * 0.5));
	return planes;
}

// Sphere and capsule: per longitude its equator plane, then per latitude step
// the upper plane and its mirror through the equator. The last step is the
// pole plane, the same for every longitude, so only the first longitude adds
// the two pole planes (repeating them would give a convex mesh duplicate
// faces). p_offset moves the hemispheres out along the axis.
static DVector<Plane> _build_rounded_planes(float p_radius, float p_offset, int p_lats, int p_lons, Vector3::Axis p_axis) {
	DVector<Plane> planes;

	Vector3 axis;
	axis[p_axis] = 1.0;
	Vector3 axis_neg(1, 1, 1);
	axis_neg[p_axis] = -1.0;

	for (int i = 0; i < p_lons; i++) {
		Vector3 normal = _side_normal(i, p_lons, p_axis);
		planes.push_back(Plane(normal, p_radius));

		for (int j = 1; j <= p_lats; j++) {
			if (j == p_lats && i > 0)
				break; // the poles are already in
			Vector3 angle = normal.linear_interpolate(axis, j / (real_t)p_lats).normalized();
			Vector3 pos = angle * p_radius + axis * p_offset;
			planes.push_back(Plane(pos, angle));
			planes.push_back(Plane(pos * axis_neg, angle * axis_neg));
		}
	}
	return planes;
}

DVector<Plane> Geometry::build_sphere_planes(float p_radius, int p_lats, int p_lons, Vector3::Axis p_axis) {
	return _build_rounded_planes(p_radius, 0, p_lats, p_lons, p_axis);
}

DVector<Plane> Geometry::build_capsule_planes(float p_radius, float p_height, int p_sides, int p_lats, Vector3::Axis p_axis) {
	return _build_rounded_planes(p_radius, p_height * 0.5, p_lats, p_sides, p_axis);
}

// ---- Atlas packing ------------------------------------------------------------

struct _AtlasWorkRect {
	Size2i s;
	Point2i p;
	int idx = 0;
	// Wider first; equal widths keep their input order, so that packing is
	// repeatable.
	inline bool operator<(const _AtlasWorkRect &p_r) const { return s.x > p_r.s.x || (s.x == p_r.s.x && idx < p_r.idx); }
};

struct _AtlasWorkRectResult {
	Vector<_AtlasWorkRect> result;
	int max_w = 0;
	int max_h = 0;
};

// Columns under a skyline: a rectangle opening a row (at offset 0) sets the
// row's limit; later ones stack in the same column while they stay below it,
// else the next column starts at their right edge.
static _AtlasWorkRectResult _atlas_pack(const Vector<_AtlasWorkRect> &p_rects, int p_w) {
	Vector<int> hmax;
	hmax.resize(p_w);
	for (int i = 0; i < p_w; i++)
		hmax[i] = 0;

	_AtlasWorkRectResult res;
	res.result = p_rects;
	int ofs = 0;
	int limit_h = 0;
	for (int j = 0; j < res.result.size(); j++) {
		_AtlasWorkRect &r = res.result[j];
		if (ofs + r.s.x > p_w)
			ofs = 0;

		int from_y = 0;
		for (int k = 0; k < r.s.x; k++)
			from_y = MAX(from_y, hmax[ofs + k]);

		r.p = Point2i(ofs, from_y);
		int end_h = from_y + r.s.y;
		int end_w = ofs + r.s.x;
		if (ofs == 0)
			limit_h = end_h;
		for (int k = 0; k < r.s.x; k++)
			hmax[ofs + k] = end_h;

		res.max_h = MAX(res.max_h, end_h);
		res.max_w = MAX(res.max_w, end_w);

		if (ofs == 0 || end_h > limit_h)
			ofs = end_w;
	}
	return res;
}

void Geometry::make_atlas(const Vector<Point2i> &p_rects, Vector<Point2i> &r_result, Size2i &r_size) {
	ERR_FAIL_COND(p_rects.size()==0);

	Vector<_AtlasWorkRect> wrects;
	wrects.resize(p_rects.size());
	for (int i = 0; i < p_rects.size(); i++) {
		// A negative size would index the skyline out of range.
		ERR_FAIL_COND(p_rects[i].x<0 || p_rects[i].y<0);
		wrects[i].s = p_rects[i];
		wrects[i].idx = i;
	}
	wrects.sort();
	int widest = wrects[0].s.x;

	Vector<_AtlasWorkRectResult> results;
	for (int i = 0; i <= 12; i++) {
		int w = 1 << i;
		if (widest > w)
			continue;
		results.push_back(_atlas_pack(wrects, w));
	}

	int best = -1;
	real_t best_aspect = 1e20;
	for (int i = 0; i < results.size(); i++) {
		int h = next_power_of_2(results[i].max_h);
		int w = next_power_of_2(results[i].max_w);
		if (h == 0 || w == 0)
			continue; // a flat packing has no aspect
		real_t aspect = h > w ? h / (real_t)w : w / (real_t)h;
		if (aspect < best_aspect) {
			best = i;
			best_aspect = aspect;
		}
	}
	// Wider than 4096, or every rectangle of zero width or height.
	ERR_FAIL_COND(best==-1);

	r_result.resize(p_rects.size());
	const _AtlasWorkRectResult &chosen = results[best];
	for (int i = 0; i < chosen.result.size(); i++)
		r_result[chosen.result[i].idx] = chosen.result[i].p;
	r_size = Size2i(chosen.max_w, chosen.max_h);
}
