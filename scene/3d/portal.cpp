/*************************************************************************/
/*  portal.cpp                                                           */
/*************************************************************************/
#include "scene/3d/portal.h"

#include "core/math/math_finite.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

// Whether every point is made of finite numbers: a NaN or infinite one
// would make the portal's bounding box NaN.
static bool portal_finite(const Vector<Point2> &p_shape) {
	for (int i = 0; i < p_shape.size(); i++) {
		const Point2 &p = p_shape[i];
		if (!is_finite(p))
			return false;
	}
	return true;
}

// The outline lives only on the server: no field here holds it, and get_shape reads it back. Both
// checks come before the server call, so a refused outline leaves the previous one in place. An
// empty outline passes both, since the finite check then has no point to reject.
void Portal::set_shape(const Vector<Point2> &p_shape) {
	ERR_FAIL_COND(p_shape.size() > 0 && p_shape.size() < 3);
	ERR_FAIL_COND(!portal_finite(p_shape));
	VisualServer::get_singleton()->portal_set_shape(portal, p_shape);
	update_gizmo();
}

Vector<Point2> Portal::get_shape() const {
	return VisualServer::get_singleton()->portal_get_shape(portal);
}

// Like the three setters below, this keeps a copy in the node and forwards it at once. The inline
// getters and _get answer from the copy, so a change made without the setter would leave node and
// server with different values.
void Portal::set_enabled(bool p_enabled) {
	enabled = p_enabled;
	VisualServer::get_singleton()->portal_set_enabled(portal, enabled);
}

void Portal::set_disable_distance(float p_distance) {
	disable_distance = p_distance;
	VisualServer::get_singleton()->portal_set_disable_distance(portal, disable_distance);
}

void Portal::set_disabled_color(const Color &p_disabled_color) {
	disabled_color = p_disabled_color;
	VisualServer::get_singleton()->portal_set_disabled_color(portal, disabled_color);
}

void Portal::set_connect_range(float p_range) {
	connect_range = p_range;
	VisualServer::get_singleton()->portal_set_connect_range(portal, connect_range);
}

// Builds one triangle per outline edge, from the average of the points to both ends of the edge,
// in the node's local plane z = 0. A request without FACES_ENCLOSING gets an empty list.
DVector<Face3> Portal::get_faces(uint32_t p_usage_flags) const {
	if (!(p_usage_flags & FACES_ENCLOSING))
		return DVector<Face3>();
	const Vector<Point2> shape = get_shape();
	const int n = shape.size();
	// An empty outline has no average point; going on would divide by zero below.
	if (n == 0)
		return DVector<Face3>();
	Vector2 c;
	for (int i = 0; i < n; i++)
		c += shape[i];
	c /= n;
	DVector<Face3> faces;
	faces.resize(n);
	DVector<Face3>::Write w = faces.write();
	for (int i = 0; i < n; i++) {
		const Point2 &a = shape[i];
		// The modulo closes the fan: for the default square, i = 3 pairs the last corner (-1, -1)
		// with the first, (-1, 1).
		const Point2 &b = shape[(i + 1) % n];
		w[i] = Face3(Vector3(c.x, c.y, 0), Vector3(a.x, a.y, 0), Vector3(b.x, b.y, 0));
	}
	return faces;
}

// The shape arrives as a flat list x0, y0, x1, y1 and so on, so 8 numbers make 4 points; an odd
// count is refused and leaves the outline unchanged. Values go through the public setters, which
// keeps their checks and the forwarding to the server.
bool Portal::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "shape") {
		const Vector<float> src_coords = p_value;
		const int src_coords_size = src_coords.size();
		ERR_FAIL_COND_V(src_coords_size%2, false);
		Vector<Point2> points;
		points.resize(src_coords_size / 2);
		for (int i = 0; i < points.size(); i++)
			points.set(i, Point2(src_coords[i * 2], src_coords[i * 2 + 1]));
		set_shape(points);
	} else if (name == "enabled") {
		set_enabled(p_value);
	} else if (name == "disable_distance") {
		set_disable_distance(p_value);
	} else if (name == "disabled_color") {
		set_disabled_color(p_value);
	} else if (name == "connect_range") {
		set_connect_range(p_value);
	} else {
		return false;
	}
	return true;
}

// The reverse of _set, in the same flat layout: the default square reads as -1, 1, 1, 1, 1, -1,
// -1, -1. The outline comes from the server, the other values from the node's fields.
bool Portal::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "shape") {
		const Vector<Point2> points = get_shape();
		Vector<float> dst_coords;
		dst_coords.resize(points.size() * 2);
		for (int i = 0; i < points.size(); i++) {
			dst_coords.set(i * 2, points[i].x);
			dst_coords.set(i * 2 + 1, points[i].y);
		}
		r_ret = dst_coords;
	} else if (name == "enabled") {
		r_ret = enabled;
	} else if (name == "disable_distance") {
		r_ret = disable_distance;
	} else if (name == "disabled_color") {
		r_ret = disabled_color;
	} else if (name == "connect_range") {
		r_ret = connect_range;
	} else {
		return false;
	}
	return true;
}

// Each name here has to match a branch in both _set and _get, which compare the same strings.
void Portal::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::REAL_ARRAY, "shape"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "enabled"));
	p_list->push_back(PropertyInfo(Variant::REAL, "disable_distance", PROPERTY_HINT_RANGE, "0,4096,0.01"));
	p_list->push_back(PropertyInfo(Variant::COLOR, "disabled_color"));
	p_list->push_back(PropertyInfo(Variant::REAL, "connect_range", PROPERTY_HINT_RANGE, "0.1,4096,0.01"));
}

void Portal::_bind_methods() {
	ObjectTypeDB::bind_method("set_shape", &Portal::set_shape);
	ObjectTypeDB::bind_method("get_shape", &Portal::get_shape);
	ObjectTypeDB::bind_method("set_enabled", &Portal::set_enabled);
	ObjectTypeDB::bind_method("is_enabled", &Portal::is_enabled);
	ObjectTypeDB::bind_method("set_disable_distance", &Portal::set_disable_distance);
	ObjectTypeDB::bind_method("get_disable_distance", &Portal::get_disable_distance);
	ObjectTypeDB::bind_method("set_disabled_color", &Portal::set_disabled_color);
	ObjectTypeDB::bind_method("get_disabled_color", &Portal::get_disabled_color);
	ObjectTypeDB::bind_method("set_connect_range", &Portal::set_connect_range);
	ObjectTypeDB::bind_method("get_connect_range", &Portal::get_connect_range);
}

// The server portal has to be created first, because each setter below passes its RID along.
Portal::Portal() {
	portal = VisualServer::get_singleton()->portal_create();
	Vector<Point2> square;
	square.push_back(Point2(-1, 1));
	square.push_back(Point2(1, 1));
	square.push_back(Point2(1, -1));
	square.push_back(Point2(-1, -1));
	set_shape(square);
	set_connect_range(0.8f);
	set_disable_distance(50);
	set_enabled(true);
	set_base(portal);
}

// The node owns the portal it created, so this free pairs with portal_create in the constructor.
Portal::~Portal() {
	VisualServer::get_singleton()->free(portal);
}
