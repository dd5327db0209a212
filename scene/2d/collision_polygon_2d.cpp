/*************************************************************************/
/*  collision_polygon_2d.cpp                                             */
/*************************************************************************/
#include "scene/2d/collision_polygon_2d.h"

#include "core/color.h"
#include "core/math/geometry.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/resources/concave_polygon_shape_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"

#include <math.h>

// Turns a polygon into collision shapes for the parent collision object and draws it. A new
// polygon, mode or trigger flag, or a move inside the tree, leads to _update_parent(), on which
// the parent empties its shape list and lets its children fill it again; this node answers in
// _add_to_collision_object() with freshly built shapes. It keeps neither those shapes nor their
// indices, so a full rebuild is how it alters them. Removal from the parent takes the same path
// with unparenting set, which makes the node add nothing.
void CollisionPolygon2D::_add_to_collision_object(Object *p_obj) {
	if (unparenting)
		return;
	CollisionObject2D *co = Object::cast_to<CollisionObject2D>(p_obj);
	ERR_FAIL_COND(!co);
	if (polygon.size() == 0)
		return;

	if (build_mode == BUILD_SOLIDS) {
		// Every convex piece becomes an entry of its own with the same transform, so a concave
		// outline may take several; if the decomposition returns no pieces, nothing is added.
		Vector<Vector<Vector2> > decomp = Geometry::decompose_polygon(polygon);
		for (int i = 0; i < decomp.size(); i++) {
			Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
			DVector<Vector2> pts;
			pts.resize(decomp[i].size());
			for (int j = 0; j < decomp[i].size(); j++)
				pts.set(j, decomp[i][j]);
			convex->set_points(pts);
			co->add_shape(convex, get_transform());
			// add_shape() appends, so the entry just made is the last one; every piece needs the
			// flag separately.
			if (trigger)
				co->set_shape_as_trigger(co->get_shape_count() - 1, true);
		}
	} else {
		Ref<ConcavePolygonShape2D> concave = memnew(ConcavePolygonShape2D);
		int n = polygon.size();
		DVector<Vector2> segments;
		segments.resize(n * 2);
		for (int i = 0; i < n; i++) {
			segments.set(i * 2, polygon[i]);
			// The modulo closes the outline: for a triangle, i = 2 fills slots 4 and 5 with points
			// 2 and 0.
			segments.set(i * 2 + 1, polygon[(i + 1) % n]);
		}
		concave->set_segments(segments);
		co->add_shape(concave, get_transform());
		if (trigger)
			co->set_shape_as_trigger(co->get_shape_count() - 1, true);
	}
}

void CollisionPolygon2D::_update_parent() {
	CollisionObject2D *co = Object::cast_to<CollisionObject2D>(get_parent());
	if (!co)
		return;
	co->_update_shapes_from_children();
}

void CollisionPolygon2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			unparenting = false;
		} break;
		case NOTIFICATION_LOCAL_TRANSFORM_CHANGED: {
			if (is_inside_tree())
				_update_parent();
		} break;
		case NOTIFICATION_UNPARENTED: {
			// Must be set before the rebuild, or the departing node would add its shapes to the
			// old parent once more.
			unparenting = true;
			_update_parent();
		} break;
		case NOTIFICATION_DRAW: {
			const Color outline(0, 0.6, 0.7, 0.5);
			for (int i = 0; i < polygon.size(); i++)
				draw_line(polygon[i], polygon[(i + 1) % polygon.size()], outline, 3);
			Vector<Vector<Vector2> > decomp = Geometry::decompose_polygon(polygon);
			Color c(0.4, 0.9, 0.1);
			for (int i = 0; i < decomp.size(); i++) {
				// Stepping the hue by 0.738 and wrapping at 1 keeps neighbouring pieces apart:
				// from about 0.271 it goes to 0.009, 0.747 and 0.485.
				c.set_hsv(Math::fmod(double(c.get_h()) + 0.738, 1.0), c.get_s(), c.get_v(), 0.5);
				draw_colored_polygon(decomp[i], c);
			}
		} break;
	}
}

void CollisionPolygon2D::set_polygon(const DVector<Point2> &p_polygon) {
	polygon.resize(p_polygon.size());
	for (int i = 0; i < p_polygon.size(); i++)
		polygon[i] = p_polygon[i];

	// An empty polygon has no bounds of its own: it takes the default ones.
	if (polygon.size() == 0) {
		aabb = Rect2(-Point2(10, 10), Point2(20, 20));
	} else {
		// Starting at the first point keeps the origin out of the bounds of a polygon that lies
		// away from it.
		Rect2 r(polygon[0], Size2());
		for (int i = 1; i < polygon.size(); i++)
			r.expand_to(polygon[i]);
		if (r == Rect2()) {
			r = Rect2(-Point2(10, 10), Point2(20, 20));
		} else {
			Size2 size = r.size;
			// Points from x = 0 to x = 100 give a position of -30 and a width of 160, so the
			// bounds end at 130.
			r.pos -= size * 0.3;
			r.size += size * 0.6;
		}
		aabb = r;
	}

	_update_parent();
	update();
}

DVector<Point2> CollisionPolygon2D::get_polygon() const {
	DVector<Point2> ret;
	ret.resize(polygon.size());
	for (int i = 0; i < polygon.size(); i++)
		ret.set(i, polygon[i]);
	return ret;
}

void CollisionPolygon2D::set_build_mode(BuildMode p_mode) {
	ERR_FAIL_INDEX(p_mode, 2);
	build_mode = p_mode;
	_update_parent();
}

CollisionPolygon2D::BuildMode CollisionPolygon2D::get_build_mode() const {
	return build_mode;
}

Rect2 CollisionPolygon2D::get_item_rect() const {
	return aabb;
}

void CollisionPolygon2D::set_trigger(bool p_trigger) {
	trigger = p_trigger;
	_update_parent();
}

bool CollisionPolygon2D::is_trigger() const {
	return trigger;
}

void CollisionPolygon2D::_bind_methods() {
	ObjectTypeDB::bind_method("_add_to_collision_object", &CollisionPolygon2D::_add_to_collision_object);
	ObjectTypeDB::bind_method("set_polygon", &CollisionPolygon2D::set_polygon);
	ObjectTypeDB::bind_method("get_polygon", &CollisionPolygon2D::get_polygon);
	ObjectTypeDB::bind_method("set_build_mode", &CollisionPolygon2D::set_build_mode);
	ObjectTypeDB::bind_method("get_build_mode", &CollisionPolygon2D::get_build_mode);
	ObjectTypeDB::bind_method("set_trigger", &CollisionPolygon2D::set_trigger);
	ObjectTypeDB::bind_method("is_trigger", &CollisionPolygon2D::is_trigger);

	const StringName type = get_type_static();
	// The names pair with the BuildMode values by position, 0 and 1, the same two that
	// set_build_mode() accepts.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "build_mode", PROPERTY_HINT_ENUM, "Solids,Segments"), "set_build_mode", "get_build_mode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2_ARRAY, "polygon"), "set_polygon", "get_polygon");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "trigger"), "set_trigger", "is_trigger");
}
