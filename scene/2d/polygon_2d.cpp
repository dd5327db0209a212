/*************************************************************************/
/*  polygon_2d.cpp                                                       */
/*************************************************************************/
// Polygon2D; see polygon_2d.h.
#include "scene/2d/polygon_2d.h"

#include "core/math/geometry.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

#include <cmath>

namespace {

// Copies the pool array into a plain Vector, which the outline and triangulation code takes. The
// Read object gives access to the source elements and must live as long as the loop uses them. An
// empty array gives an empty Vector.
Vector<Vector2> polygon2d_to_vector(const DVector<Vector2> &p_points) {
	Vector<Vector2> v;
	const int n = p_points.size();
	v.resize(n);
	DVector<Vector2>::Read r = p_points.read();
	for (int i = 0; i < n; i++)
		v.set(i, r[i]);
	return v;
}

} // namespace

// Builds one outline that fills the bounds, grown by p_border, around the polygon and leaves the
// polygon itself as a hole. A narrow slit from the point with the largest y joins the two loops.
// Seven points are added, so 4 points become 11; an empty input is returned as it is.
Vector<Vector2> Polygon2D::invert_outline(const Vector<Vector2> &p_points, float p_border) {
	const int n = p_points.size();
	if (n == 0)
		return p_points;
	Vector<Vector2> points = p_points;

	Rect2 bounds(points[0], Size2());
	int lowest = -1;
	float lowest_y = -1e20f;
	float winding = 0;
	for (int i = 0; i < n; i++) {
		const Vector2 &p = points[i];
		const Vector2 &q = points[(i + 1) % n];
		bounds.expand_to(p);
		// The strict comparison keeps the first of several points that share the largest y. No
		// point lies beyond it in y, so the slit can run straight to the border without crossing
		// the polygon.
		if (p.y > lowest_y) {
			lowest = i;
			lowest_y = p.y;
		}
		// Sums the trapezoids under the edges, which gives twice the signed area; only the sign is
		// used, to tell which way the points run.
		winding += (p.y + q.y) * (q.x - p.x);
	}
	if (lowest < 0)
		return p_points; // every y NaN: nothing to bridge from

	bounds = bounds.grow(p_border);

	const Vector2 low = points[lowest];
	// The slit must be narrow but not empty, or the outline would touch
	// itself; the subtraction is done in double precision.
	const float slit_x = (float)((double)low.x - 0.00001);
	// For the square (0,0), (10,0), (10,10), (0,10) and a border of 5, the slit starts at (10,10).
	// The bridge goes to (10,15), round the corners (15,15), (15,-5), (-5,-5) and (-5,15), and
	// back through x = 9.99999 at y 15 and y 10. The outline then goes on to (0,10).
	Vector2 bridge[7] = {
		Vector2(low.x, low.y + p_border),
		bounds.pos + bounds.size,
		Vector2(bounds.pos.x + bounds.size.x, bounds.pos.y),
		bounds.pos,
		Vector2(bounds.pos.x, bounds.pos.y + bounds.size.y),
		Vector2(slit_x, low.y + p_border),
		Vector2(slit_x, low.y),
	};

	if (winding > 0) {
		// Walk the bounds the other way so the result stays simple.
		SWAP(bridge[1], bridge[4]);
		SWAP(bridge[2], bridge[3]);
		SWAP(bridge[0], bridge[5]);
		// The slit's two ends at the polygon trade places as well: the shifted copy takes the slot
		// in the outline and the true point closes the bridge. Without this the two sides of the
		// slit would cross.
		const Vector2 held = points[lowest];
		points.set(lowest, bridge[6]);
		bridge[6] = held;
	}

	// Each insert moves the later points up by one, so the growing index keeps the bridge in order
	// right after the lowest point.
	for (int i = 0; i < 7; i++)
		points.insert(lowest + 1 + i, bridge[i]);
	return points;
}

void Polygon2D::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW)
		return;
	if (polygon.size() < 3)
		return;

	// The offset is added before inverting, so the border is measured around the shifted polygon.
	Vector<Vector2> points = polygon2d_to_vector(polygon);
	for (int i = 0; i < points.size(); i++)
		points.set(i, points[i] + offset);
	if (invert)
		points = invert_outline(points, invert_border);
	const int len = points.size();

	// A texture with no pixels would put infinities into the coordinates;
	// the polygon is then filled as if it had none.
	const bool textured = texture.is_valid() && texture->get_width() > 0 && texture->get_height() > 0;
	Vector<Vector2> uvs;
	if (textured) {
		// The uv array counts only if it has one entry for each drawn point. Four uvs fit a plain
		// 4-point polygon, but inverted it has 11 points, and the points themselves, offset
		// included, then serve as coordinates.
		const bool use_uv = uv.size() == len;
		DVector<Vector2>::Read uvr = uv.read();
		const Size2 tex_size = texture->get_size();
		const float c = Math::cos(tex_rot);
		const float s = Math::sin(tex_rot);
		uvs.resize(len);
		for (int i = 0; i < len; i++) {
			const Vector2 v = use_uv ? uvr[i] : points[i];
			// The point is turned by -tex_rot, then shifted, then scaled, and the division brings
			// pixels to the 0 to 1 range. With no rotation or offset and a scale of 1, (32, 16) on
			// a 64 by 64 texture gives (0.5, 0.25).
			const float x = tex_scale.x * (c * v.x + s * v.y + tex_ofs.x);
			const float y = tex_scale.y * (-s * v.x + c * v.y + tex_ofs.y);
			uvs.set(i, Vector2(x / tex_size.x, y / tex_size.y));
		}
	}

	Vector<Color> colors;
	colors.push_back(color);

	const Vector<int> indices = Geometry::triangulate_polygon(points);
	VisualServer::get_singleton()->canvas_item_add_triangle_array(get_canvas_item(), indices, points, colors, uvs, textured ? texture->get_rid() : RID(), -1);
}

void Polygon2D::edit_set_pivot(const Point2 &p_pivot) {
	set_offset(p_pivot);
}

Point2 Polygon2D::edit_get_pivot() const {
	return offset;
}

bool Polygon2D::edit_has_pivot() const {
	return true;
}

Rect2 Polygon2D::get_item_rect() const {
	if (rect_cache_dirty) {
		const int n = polygon.size();
		DVector<Vector2>::Read r = polygon.read();
		item_rect = Rect2();
		for (int i = 0; i < n; i++) {
			const Vector2 p = r[i] + offset;
			// The first point seeds the rectangle; expanding the empty one would always take in
			// the origin. Points (100,100) and (110,120) give a size of (10,20), and after
			// growing, position (80,80) and size (50,60).
			if (i == 0)
				item_rect = Rect2(p, Size2());
			else
				item_rect.expand_to(p);
		}
		item_rect = item_rect.grow(20);
		rect_cache_dirty = false;
	}
	return item_rect;
}

void Polygon2D::set_polygon(const DVector<Vector2> &p_polygon) {
	polygon = p_polygon;
	// The rectangle depends on the points and the offset alone, so this setter and set_offset are
	// the ones that mark it stale.
	rect_cache_dirty = true;
	update();
}

DVector<Vector2> Polygon2D::get_polygon() const {
	return polygon;
}

void Polygon2D::set_uv(const DVector<Vector2> &p_uv) {
	uv = p_uv;
	update();
}

DVector<Vector2> Polygon2D::get_uv() const {
	return uv;
}

void Polygon2D::set_color(const Color &p_color) {
	color = p_color;
	update();
}

Color Polygon2D::get_color() const {
	return color;
}

void Polygon2D::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	update();
}

Ref<Texture> Polygon2D::get_texture() const {
	return texture;
}

void Polygon2D::set_texture_offset(const Vector2 &p_offset) {
	tex_ofs = p_offset;
	update();
}

Vector2 Polygon2D::get_texture_offset() const {
	return tex_ofs;
}

void Polygon2D::set_texture_rotation(float p_rot) {
	tex_rot = p_rot;
	update();
}

float Polygon2D::get_texture_rotation() const {
	return tex_rot;
}

// The field is kept in radians; this pair converts for the editor property, which works in
// degrees.
void Polygon2D::_set_texture_rotationd(float p_rot) {
	set_texture_rotation(Math::deg2rad(p_rot));
}

float Polygon2D::_get_texture_rotationd() const {
	return Math::rad2deg(get_texture_rotation());
}

void Polygon2D::set_texture_scale(const Vector2 &p_scale) {
	tex_scale = p_scale;
	update();
}

Vector2 Polygon2D::get_texture_scale() const {
	return tex_scale;
}

void Polygon2D::set_invert(bool p_invert) {
	invert = p_invert;
	update();
}

bool Polygon2D::get_invert() const {
	return invert;
}

void Polygon2D::set_invert_border(float p_border) {
	invert_border = p_border;
	update();
}

float Polygon2D::get_invert_border() const {
	return invert_border;
}

void Polygon2D::set_offset(const Vector2 &p_offset) {
	offset = p_offset;
	rect_cache_dirty = true;
	update();
}

Vector2 Polygon2D::get_offset() const {
	return offset;
}

void Polygon2D::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("set_polygon", &Polygon2D::set_polygon);
	ObjectTypeDB::bind_method("get_polygon", &Polygon2D::get_polygon);
	ObjectTypeDB::bind_method("set_uv", &Polygon2D::set_uv);
	ObjectTypeDB::bind_method("get_uv", &Polygon2D::get_uv);
	ObjectTypeDB::bind_method("set_color", &Polygon2D::set_color);
	ObjectTypeDB::bind_method("get_color", &Polygon2D::get_color);
	ObjectTypeDB::bind_method("set_texture", &Polygon2D::set_texture);
	ObjectTypeDB::bind_method("get_texture", &Polygon2D::get_texture);
	ObjectTypeDB::bind_method("set_texture_offset", &Polygon2D::set_texture_offset);
	ObjectTypeDB::bind_method("get_texture_offset", &Polygon2D::get_texture_offset);
	ObjectTypeDB::bind_method("set_texture_rotation", &Polygon2D::set_texture_rotation);
	ObjectTypeDB::bind_method("get_texture_rotation", &Polygon2D::get_texture_rotation);
	ObjectTypeDB::bind_method("_set_texture_rotationd", &Polygon2D::_set_texture_rotationd);
	ObjectTypeDB::bind_method("_get_texture_rotationd", &Polygon2D::_get_texture_rotationd);
	ObjectTypeDB::bind_method("set_texture_scale", &Polygon2D::set_texture_scale);
	ObjectTypeDB::bind_method("get_texture_scale", &Polygon2D::get_texture_scale);
	ObjectTypeDB::bind_method("set_invert", &Polygon2D::set_invert);
	ObjectTypeDB::bind_method("get_invert", &Polygon2D::get_invert);
	ObjectTypeDB::bind_method("set_invert_border", &Polygon2D::set_invert_border);
	ObjectTypeDB::bind_method("get_invert_border", &Polygon2D::get_invert_border);
	ObjectTypeDB::bind_method("set_offset", &Polygon2D::set_offset);
	ObjectTypeDB::bind_method("get_offset", &Polygon2D::get_offset);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2_ARRAY, "polygon"), "set_polygon", "get_polygon");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2_ARRAY, "uv"), "set_uv", "get_uv");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "texture/texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "texture/offset"), "set_texture_offset", "get_texture_offset");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "texture/scale"), "set_texture_scale", "get_texture_scale");
	// Bound to the degree accessors, so the range is in degrees, while set_texture_rotation takes
	// radians.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "texture/rotation", PROPERTY_HINT_RANGE, "-1440,1440,0.1"), "_set_texture_rotationd", "_get_texture_rotationd");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "invert/enable"), "set_invert", "get_invert");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "invert/border", PROPERTY_HINT_RANGE, "0.1,16384,0.1"), "set_invert_border", "get_invert_border");
}

Polygon2D::Polygon2D() {
}
