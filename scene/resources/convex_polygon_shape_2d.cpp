/*************************************************************************/
/*  convex_polygon_shape_2d.cpp                                          */
/*************************************************************************/
#include "scene/resources/convex_polygon_shape_2d.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "servers/physics_2d_server.h"

#include <algorithm>
#include <math.h>

// Twice the signed area of (o, a, b): positive when b lies left of o->a.
static double convex_shape_cross(const Vector2 &p_o, const Vector2 &p_a, const Vector2 &p_b) {
	// Widening to double before subtracting keeps rounding from flipping the sign for nearly
	// collinear points. For o (0, 0), a (1, 0), b (0, 1) the result is 1 * 1 - 0 * 0 = 1.
	return (double(p_a.x) - p_o.x) * (double(p_b.y) - p_o.y) - (double(p_a.y) - p_o.y) * (double(p_b.x) - p_o.x);
}

// Monotone chain: the hull's corners with collinear points dropped, in the
// turning sense of the default triangle (positive signed area).
static Vector<Vector2> convex_shape_hull(Vector<Vector2> p_points) {
	int n = p_points.size();
	// The chain relies on this order: by x, then by y. It also puts equal points side by side,
	// where their zero cross product gets them dropped.
	std::sort(p_points.ptr(), p_points.ptr() + n, [](const Vector2 &p_a, const Vector2 &p_b) {
		return p_a.x < p_b.x || (p_a.x == p_b.x && p_a.y < p_b.y);
	});
	Vector<Vector2> hull;
	// Room for both passes, which together push at most n + (n - 1) points.
	hull.resize(2 * n);
	int k = 0;
	for (int i = 0; i < n; i++) {
		while (k >= 2 && convex_shape_cross(hull[k - 2], hull[k - 1], p_points[i]) <= 0)
			k--;
		hull[k++] = p_points[i];
	}
	// The last sorted point already ends the first chain, so the way back starts at n - 2. The
	// bound lower keeps this pass from popping corners of the first chain.
	for (int i = n - 2, lower = k + 1; i >= 0; i--) {
		while (k >= lower && convex_shape_cross(hull[k - 2], hull[k - 1], p_points[i]) <= 0)
			k--;
		hull[k++] = p_points[i];
	}
	hull.resize(k > 1 ? k - 1 : k); // the last point repeats the first
	return hull;
}

void ConvexPolygonShape2D::_update_shape() {
	DVector<Vector2> arr;
	arr.resize(points.size());
	for (int i = 0; i < points.size(); i++)
		arr.set(i, points[i]);
	Physics2DServer::get_singleton()->shape_set_data(get_rid(), arr);
}

void ConvexPolygonShape2D::set_point_cloud(const DVector<Vector2> &p_points) {
	Vector<Vector2> cloud;
	cloud.resize(p_points.size());
	for (int i = 0; i < p_points.size(); i++) {
		Vector2 p = p_points[i];
		// A NaN would break the strict ordering std::sort requires, and an infinity can turn the
		// cross product into a NaN.
		ERR_FAIL_COND(isnan(p.x) || isnan(p.y) || isinf(p.x) || isinf(p.y));
		cloud[i] = p;
	}
	Vector<Vector2> hull = convex_shape_hull(cloud);
	// Collinear input ends here too: (0, 0), (1, 0), (2, 0) leaves only (0, 0) and (2, 0). The old
	// polygon is still in place.
	ERR_FAIL_COND(hull.size() < 3);
	points = hull;
	_update_shape();
}

void ConvexPolygonShape2D::set_points(const DVector<Vector2> &p_points) {
	// Checks the whole list before the resize, so a NaN in a late corner cannot leave the polygon
	// half replaced.
	for (int i = 0; i < p_points.size(); i++)
		ERR_FAIL_COND(Math::is_nan(p_points[i].x) || Math::is_nan(p_points[i].y));
	points.resize(p_points.size());
	for (int i = 0; i < p_points.size(); i++)
		points[i] = p_points[i];
	_update_shape();
}

DVector<Vector2> ConvexPolygonShape2D::get_points() const {
	DVector<Vector2> arr;
	arr.resize(points.size());
	for (int i = 0; i < points.size(); i++)
		arr.set(i, points[i]);
	return arr;
}

void ConvexPolygonShape2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_point_cloud", &ConvexPolygonShape2D::set_point_cloud);
	ObjectTypeDB::bind_method("set_points", &ConvexPolygonShape2D::set_points);
	ObjectTypeDB::bind_method("get_points", &ConvexPolygonShape2D::get_points);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::VECTOR2_ARRAY, "points"), "set_points", "get_points");
}

ConvexPolygonShape2D::ConvexPolygonShape2D() :
		Shape2D(Physics2DServer::get_singleton()->shape_create(Physics2DServer::SHAPE_CONVEX_POLYGON)) {
	points.resize(3);
	for (int i = 0; i < 3; i++) {
		// Steps of 120 degrees starting at (0, -10). The corners turn with positive signed area,
		// as the hull's do.
		double a = (i * Math_PI * 2) / 3;
		points[i] = Vector2(sin(a), -cos(a)) * 10;
	}
	_update_shape();
}
