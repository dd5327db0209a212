/*************************************************************************/
/*  collision_shape_2d.cpp                                               */
/*************************************************************************/
#include "scene/2d/collision_shape_2d.h"

#include "core/object_type_db.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/resources/capsule_shape_2d.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/resources/segment_shape_2d.h"
#include "scene/resources/shape_line_2d.h"

#include <math.h>

// Supplies one shape resource to the parent collision object and draws it. set_shape() connects to
// the resource's "changed" signal, so an edit of the shape ends in _update_parent(), just like a
// new trigger flag, a move inside the tree or removal; the parent then rebuilds its list and this
// node adds its entry in _add_to_collision_object(). Drawing has a second result: _draw_shape()
// computes the bounds that get_item_rect() returns, so these lag behind a change until the next
// drawing.
void CollisionShape2D::_add_to_collision_object(Object *p_obj) {
	if (unparenting)
		return;
	CollisionObject2D *co = Object::cast_to<CollisionObject2D>(p_obj);
	ERR_FAIL_COND(!co);
	// A null shape is added as well, so the last index used for the trigger flag below is still
	// this node's own entry.
	co->add_shape(shape, get_transform());
	if (trigger)
		co->set_shape_as_trigger(co->get_shape_count() - 1, true);
}

void CollisionShape2D::_shape_changed() {
	update();
	_update_parent();
}

void CollisionShape2D::_update_parent() {
	CollisionObject2D *co = Object::cast_to<CollisionObject2D>(get_parent());
	if (!co)
		return;
	co->_update_shapes_from_children();
}

void CollisionShape2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			unparenting = false;
		} break;
		case NOTIFICATION_LOCAL_TRANSFORM_CHANGED: {
			if (is_inside_tree())
				_update_parent();
		} break;
		case NOTIFICATION_UNPARENTED: {
			// Set first, because the rebuild leads back to _add_to_collision_object() of this
			// node.
			unparenting = true;
			_update_parent();
		} break;
		case NOTIFICATION_DRAW: {
			_draw_shape();
		} break;
	}
}

// Colour and width of every collision drawing.
static const Color COLLISION_SHAPE_2D_COLOR(0, 0.6, 0.7, 0.5);
static const float COLLISION_SHAPE_2D_WIDTH = 3;

void CollisionShape2D::_draw_shape() {
	// Back to zero size at the origin: several branches move it to their first point and expand
	// from there. A shape that matches no branch ends with the 6 by 6 square made by the final
	// grow.
	rect = Rect2();
	const Color col = COLLISION_SHAPE_2D_COLOR;
	Shape2D *s = shape.ptr();

	if (LineShape2D *line = Object::cast_to<LineShape2D>(s)) {
		Vector2 n = line->get_normal();
		Vector2 p = n * line->get_d();
		// The normal turned by a right angle is the line's direction. With n = (0, -1) and d = 10,
		// the stretch drawn runs from (100, -10) to (-100, -10), and the tick marks the normal's
		// side, ending at (0, -40).
		Vector2 t(n.y, -n.x);
		draw_line(p - t * 100, p + t * 100, col, COLLISION_SHAPE_2D_WIDTH);
		draw_line(p, p + n * 30, col, COLLISION_SHAPE_2D_WIDTH);
		rect.pos = p - t * 100;
		rect.expand_to(p + t * 100);
		rect.expand_to(p);
		rect.expand_to(p + n * 30);
	} else if (SegmentShape2D *seg = Object::cast_to<SegmentShape2D>(s)) {
		draw_line(seg->get_a(), seg->get_b(), col, COLLISION_SHAPE_2D_WIDTH);
		rect.pos = seg->get_a();
		rect.expand_to(seg->get_b());
	} else if (RayShape2D *ray = Object::cast_to<RayShape2D>(s)) {
		Vector2 tip(0, ray->get_length());
		draw_line(Vector2(), tip, col, COLLISION_SHAPE_2D_WIDTH);
		const float tsize = 0.707 * 4.0; // the arrow head's half width
		Vector<Vector2> pts;
		pts.push_back(tip + Vector2(0, 4));
		pts.push_back(tip + Vector2(tsize, 0));
		pts.push_back(tip + Vector2(-tsize, 0));
		Vector<Color> cols;
		for (int i = 0; i < 3; i++)
			cols.push_back(col);
		draw_primitive(pts, cols, Vector<Vector2>());
		rect.pos = Vector2();
		rect.expand_to(tip);
		// The arrow head reaches 4 past the tip; the 2.83 or so added here and the 3 added at the
		// end cover it.
		rect = rect.grow(tsize);
	} else if (CircleShape2D *circle = Object::cast_to<CircleShape2D>(s)) {
		real_t r = circle->get_radius();
		Vector<Vector2> pts;
		for (int i = 0; i < 24; i++) {
			double a = i * Math_PI * 2.0 / 24.0;
			pts.push_back(Vector2(cos(a), sin(a)) * r);
		}
		draw_colored_polygon(pts, col);
		rect.pos = -Point2(r, r);
		rect.size = Point2(r, r) * 2.0;
	} else if (RectangleShape2D *rs = Object::cast_to<RectangleShape2D>(s)) {
		Vector2 e = rs->get_extents();
		rect = Rect2(-e, e * 2.0);
		draw_rect(rect, col);
	} else if (CapsuleShape2D *cap = Object::cast_to<CapsuleShape2D>(s)) {
		real_t r = cap->get_radius();
		real_t h = cap->get_height();
		float half_h = double(h) * 0.5;
		Vector<Vector2> pts;
		for (int i = 0; i < 24; i++) {
			double a = i * Math_PI * 2.0 / 24.0;
			Vector2 ofs(0, (i > 6 && i <= 18) ? -half_h : half_h);
			Vector2 rim = Vector2(sin(a), cos(a)) * r;
			pts.push_back(rim + ofs);
			// Where the rim passes from one cap to the other, its point is pushed again with the
			// opposite offset, which makes the straight side. With r = 10 and h = 20, i = 6 gives
			// (10, 10) and then (10, -10); the outline has 26 points in all.
			if (i == 6 || i == 18)
				pts.push_back(rim - ofs);
		}
		draw_colored_polygon(pts, col);
		// The height leaves out the caps: r = 10 and h = 20 give half extents of (10, 20).
		Vector2 he(r, float(double(r) + double(h) * 0.5));
		rect = Rect2(-he, he * 2.0);
	} else if (ConvexPolygonShape2D *convex = Object::cast_to<ConvexPolygonShape2D>(s)) {
		DVector<Vector2> points = convex->get_points();
		Vector<Vector2> pts;
		for (int i = 0; i < points.size(); i++)
			pts.push_back(points[i]);
		if (pts.size() > 0) {
			draw_colored_polygon(pts, col);
			rect.pos = pts[0];
			for (int i = 1; i < pts.size(); i++)
				rect.expand_to(pts[i]);
		}
	}

	rect = rect.grow(3);
}

void CollisionShape2D::set_shape(const Ref<Shape2D> &p_shape) {
	// The old shape must be disconnected while it is still held, or its later changes would go on
	// calling this node. Setting the same shape again still ends with a single connection.
	if (shape.is_valid())
		shape->disconnect("changed", this, "_shape_changed");
	shape = p_shape;
	update();
	_update_parent();
	if (shape.is_valid())
		shape->connect("changed", this, "_shape_changed");
}

Ref<Shape2D> CollisionShape2D::get_shape() const {
	return shape;
}

Rect2 CollisionShape2D::get_item_rect() const {
	return rect;
}

void CollisionShape2D::set_trigger(bool p_trigger) {
	trigger = p_trigger;
	_update_parent();
}

bool CollisionShape2D::is_trigger() const {
	return trigger;
}

void CollisionShape2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_shape", &CollisionShape2D::set_shape);
	ObjectTypeDB::bind_method("get_shape", &CollisionShape2D::get_shape);
	// Bound because the "changed" connection names its target method by string.
	ObjectTypeDB::bind_method("_shape_changed", &CollisionShape2D::_shape_changed);
	ObjectTypeDB::bind_method("_add_to_collision_object", &CollisionShape2D::_add_to_collision_object);
	ObjectTypeDB::bind_method("set_trigger", &CollisionShape2D::set_trigger);
	ObjectTypeDB::bind_method("is_trigger", &CollisionShape2D::is_trigger);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape2D", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_shape", "get_shape");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "trigger"), "set_trigger", "is_trigger");
}
