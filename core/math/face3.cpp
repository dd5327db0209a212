/*************************************************************************/
/*  face3.cpp                                                            */
/*************************************************************************/
#include "core/math/face3.h"

#include "core/error_macros.h"
#include "core/math/geometry.h"
#include "core/ustring.h"

// ---- Splitting ----------------------------------------------------------------

int Face3::split_by_plane(const Plane &p_plane, Face3 *p_res, bool *p_is_point_over) const {
	ERR_FAIL_COND_V(is_degenerate(), 0);

	// Walking the vertices in order, each side collects its own vertices and
	// every crossing point; a vertex on the plane belongs to both sides.
	Vector3 above[4];
	int above_count = 0;

	Vector3 below[4];
	int below_count = 0;

	for (int i = 0; i < 3; i++) {
		if (p_plane.has_point(vertex[i], 1e-5)) {
			ERR_FAIL_COND_V(above_count>=4, 0);
			above[above_count++] = vertex[i];
			ERR_FAIL_COND_V(below_count>=4, 0);
			below[below_count++] = vertex[i];
			continue;
		}

		if (p_plane.is_point_over(vertex[i])) {
			ERR_FAIL_COND_V(above_count>=4, 0);
			above[above_count++] = vertex[i];
		} else {
			ERR_FAIL_COND_V(below_count>=4, 0);
			below[below_count++] = vertex[i];
		}

		// A crossing is only looked for between two vertices off the plane:
		// when the next vertex lies on the plane, the segment "crosses"
		// exactly there and that vertex is added by its own step already.
		// Adding it twice would overfill a side when the other two vertices
		// are on opposite sides, and make a zero-area triangle otherwise.
		int next = (i + 1) % 3;
		if (p_plane.has_point(vertex[next], 1e-5))
			continue;

		Vector3 inters;
		if (p_plane.intersects_segment(vertex[i], vertex[next], &inters)) {
			ERR_FAIL_COND_V(above_count>=4, 0);
			above[above_count++] = inters;
			ERR_FAIL_COND_V(below_count>=4, 0);
			below[below_count++] = inters;
		}
	}

	ERR_FAIL_COND_V(above_count>=4 && below_count>=4, 0);

	int polygons_created = 0;

	if (above_count >= 3) {
		p_res[polygons_created] = Face3(above[0], above[1], above[2]);
		p_is_point_over[polygons_created] = true;
		polygons_created++;

		if (above_count == 4) {
			p_res[polygons_created] = Face3(above[2], above[3], above[0]);
			p_is_point_over[polygons_created] = true;
			polygons_created++;
		}
	}

	if (below_count >= 3) {
		p_res[polygons_created] = Face3(below[0], below[1], below[2]);
		p_is_point_over[polygons_created] = false;
		polygons_created++;

		if (below_count == 4) {
			p_res[polygons_created] = Face3(below[2], below[3], below[0]);
			p_is_point_over[polygons_created] = false;
			polygons_created++;
		}
	}

	return polygons_created;
}

// ---- Simple queries -------------------------------------------------------------

bool Face3::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_intersection) const {
	return Geometry::ray_intersects_triangle(p_from, p_dir, vertex[0], vertex[1], vertex[2], r_intersection);
}

bool Face3::intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_intersection) const {
	return Geometry::segment_intersects_triangle(p_from, p_to, vertex[0], vertex[1], vertex[2], r_intersection);
}

bool Face3::is_degenerate() const {
	Vector3 normal = (vertex[0] - vertex[1]).cross(vertex[0] - vertex[2]);
	// 1e-10 is (1e-5)² taken in double; the comparison is made in double.
	return (normal.length_squared() < 1e-5 * 1e-5);
}

Face3::Side Face3::get_side_of(const Face3 &p_face, ClockDirection p_clock_dir) const {
	int over = 0, under = 0;

	Plane plane = get_plane(p_clock_dir);

	for (int i = 0; i < 3; i++) {
		const Vector3 &v = p_face.vertex[i];

		if (plane.has_point(v)) // coplanar points decide nothing
			continue;

		if (plane.is_point_over(v))
			over++;
		else
			under++;
	}

	if (over > 0 && under == 0)
		return SIDE_OVER;
	else if (under > 0 && over == 0)
		return SIDE_UNDER;
	else if (under == 0 && over == 0)
		return SIDE_COPLANAR;
	else
		return SIDE_SPANNING;
}

Vector3 Face3::get_random_point_inside() const {
	real_t a = Math::random(0, 1);
	real_t b = Math::random(0, 1);
	if (a > b)
		SWAP(a, b);

	// Sorted a <= b split 0..1 into three barycentric weights.
	return vertex[0] * a + vertex[1] * (b - a) + vertex[2] * (1.0f - b);
}

Plane Face3::get_plane(ClockDirection p_dir) const {
	return Plane(vertex[0], vertex[1], vertex[2], p_dir);
}

Vector3 Face3::get_median_point() const {
	return (vertex[0] + vertex[1] + vertex[2]) / 3.0f;
}

real_t Face3::get_area() const {
	return (vertex[0] - vertex[1]).cross(vertex[0] - vertex[2]).length();
}

ClockDirection Face3::get_clock_dir() const {
	Vector3 normal = (vertex[0] - vertex[1]).cross(vertex[0] - vertex[2]);
	return (normal.dot(vertex[0]) >= 0) ? CLOCKWISE : COUNTERCLOCKWISE;
}

AABB Face3::get_aabb() const {
	AABB aabb(vertex[0], Vector3());
	aabb.expand_to(vertex[1]);
	aabb.expand_to(vertex[2]);
	return aabb;
}

void Face3::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	for (int i = 0; i < 3; i++) {
		Vector3 v = p_transform.xform(vertex[i]);
		real_t d = p_normal.dot(v);

		if (i == 0 || d > r_max)
			r_max = d;

		if (i == 0 || d < r_min)
			r_min = d;
	}
}

// ---- Separating axes ------------------------------------------------------------

bool Face3::intersects_aabb(const AABB &p_aabb) const {
	// The triangle's plane.
	if (!p_aabb.intersects_plane(get_plane()))
		return false;

	// The three box face normals.
	for (int axis = 0; axis < 3; axis++) {
		real_t tri_min = vertex[0][axis];
		real_t tri_max = vertex[0][axis];
		for (int i = 1; i < 3; i++) {
			if (vertex[i][axis] < tri_min)
				tri_min = vertex[i][axis];
			if (vertex[i][axis] > tri_max)
				tri_max = vertex[i][axis];
		}
		real_t box_begin = p_aabb.pos[axis];
		real_t box_end = box_begin + p_aabb.size[axis];
		if (box_begin > tri_max || tri_min > box_end)
			return false;
	}

	// Cross products of box edges with triangle edges.
	const Vector3 edge_norms[3] = {
		vertex[0] - vertex[1],
		vertex[1] - vertex[2],
		vertex[2] - vertex[0],
	};

	for (int i = 0; i < 12; i++) {
		Vector3 from, to;
		p_aabb.get_edge(i, from, to);
		Vector3 e1 = from - to;
		for (int j = 0; j < 3; j++) {
			Vector3 axis = e1.cross(edge_norms[j]);

			if (axis.length_squared() < 0.0001) // (nearly) parallel edges
				continue;
			axis.normalize();

			real_t minA, maxA, minB, maxB;
			p_aabb.project_range_in_plane(Plane(axis, 0), minA, maxA);
			project_range(axis, Transform(), minB, maxB);

			if (maxA < minB || maxB < minA)
				return false;
		}
	}
	return true;
}

// ---- Narrow-phase support ------------------------------------------------------

void Face3::get_support(const Vector3 &p_normal, const Transform &p_transform, Vector3 *p_vertices, int *p_count, int p_max) const {
	// Cosine above which the face counts as facing the direction, and the
	// |cosine| below which an edge counts as perpendicular to it.
	const double face_is_support = 0.98;
	const double edge_is_support = 0.05;

	if (p_max <= 0)
		return;

	Vector3 n = p_transform.basis.xform_inv(p_normal);

	// The whole face.
	if (get_plane().normal.dot(n) > face_is_support) {
		*p_count = MIN(3, p_max);
		for (int i = 0; i < *p_count; i++)
			p_vertices[i] = p_transform.xform(vertex[i]);
		return;
	}

	// The furthest vertex; ties keep the earlier one.
	int vert_support_idx = -1;
	real_t support_max = 0;
	for (int i = 0; i < 3; i++) {
		real_t d = n.dot(vertex[i]);
		if (i == 0 || d > support_max) {
			support_max = d;
			vert_support_idx = i;
		}
	}

	// An edge through that vertex, if it is perpendicular to the direction.
	for (int i = 0; i < 3; i++) {
		int next = (i + 1) % 3;
		if (i != vert_support_idx && next != vert_support_idx)
			continue;

		Vector3 dir = (vertex[i] - vertex[next]).normalized();
		if (Math::absf(dir.dot(n)) < edge_is_support) {
			*p_count = MIN(2, p_max);
			for (int j = 0; j < *p_count; j++)
				p_vertices[j] = p_transform.xform(vertex[(j + i) % 3]);
			return;
		}
	}

	*p_count = 1;
	p_vertices[0] = p_transform.xform(vertex[vert_support_idx]);
}

// ---- Closest point --------------------------------------------------------------

// 0 below 0 (and for NaN), 1 above 1.
static inline real_t _clamp01(real_t p_v) {
	if (p_v > 1)
		return 1;
	if (p_v >= 0)
		return p_v;
	return 0;
}

// Region method (Eberly, "Distance Between Point and Triangle in 3D"): the
// unconstrained minimum of |V0 + E·s + F·t - point|² is clamped onto the
// triangle according to the region of the (s, t) plane it falls in.
Vector3 Face3::get_closest_point_to(const Vector3 &p_point) const {
	Vector3 edge0 = vertex[1] - vertex[0];
	Vector3 edge1 = vertex[2] - vertex[0];
	Vector3 v0 = vertex[0] - p_point;

	real_t a = edge0.dot(edge0);
	real_t b = edge0.dot(edge1);
	real_t c = edge1.dot(edge1);
	real_t d = edge0.dot(v0);
	real_t e = edge1.dot(v0);

	real_t det = a * c - b * b;
	real_t s = b * e - c * d;
	real_t t = b * d - a * e;

	if (s + t < det) {
		if (s < 0.f) {
			if (t < 0.f) {
				if (d < 0.f) {
					s = _clamp01(-d / a);
					t = 0.f;
				} else {
					s = 0.f;
					t = _clamp01(-e / c);
				}
			} else {
				s = 0.f;
				t = _clamp01(-e / c);
			}
		} else if (t < 0.f) {
			s = _clamp01(-d / a);
			t = 0.f;
		} else {
			real_t inv_det = 1.f / det;
			s *= inv_det;
			t *= inv_det;
		}
	} else {
		if (s < 0.f) {
			real_t tmp0 = b + d;
			real_t tmp1 = c + e;
			if (tmp1 > tmp0) {
				real_t numer = tmp1 - tmp0;
				real_t denom = (a - (b + b)) + c;
				s = _clamp01(numer / denom);
				t = 1 - s;
			} else {
				t = _clamp01(-e / c);
				s = 0.f;
			}
		} else if (t < 0.f) {
			if (a + d > b + e) {
				real_t numer = ((c + e) - b) - d;
				real_t denom = (a - (b + b)) + c;
				s = _clamp01(numer / denom);
				t = 1 - s;
			} else {
				s = _clamp01(-d / a);
				t = 0.f;
			}
		} else {
			real_t numer = ((c + e) - b) - d;
			real_t denom = (a - (b + b)) + c;
			s = _clamp01(numer / denom);
			t = 1.f - s;
		}
	}

	return (edge1 * t + edge0 * s) + vertex[0];
}

Face3::operator String() const {
	return String(vertex[0]) + ", " + String(vertex[1]) + ", " + String(vertex[2]);
}
