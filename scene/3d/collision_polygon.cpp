/*************************************************************************/
/*  collision_polygon.cpp                                                */
/*************************************************************************/
#include "scene/3d/collision_polygon.h"

#include "core/math/geometry.h"
#include "core/object_type_db.h"
#include "scene/3d/collision_object.h"
#include "scene/resources/convex_polygon_shape.h"

// Keeps the parent collision object supplied with one convex prism per convex piece of the
// outline. A change of outline, depth or mode is stored first and then goes to _update_parent,
// which has the parent rebuild its list; that rebuild comes back into this method, where the
// pieces are cut and extruded afresh from the stored fields. The unparenting mark makes the same
// path yield nothing while the node is being removed. The bounds are kept apart from the shapes
// and computed in set_polygon alone.
void CollisionPolygon::_add_to_collision_object(Object *p_obj) {
	if (unparenting)
		return;
	CollisionObject *co = Object::cast_to<CollisionObject>(p_obj);
	ERR_FAIL_COND(!co);
	if (polygon.size() == 0)
		return;

	const Vector<Vector<Vector2> > decomp = Geometry::decompose_polygon(polygon);
	for (int i = 0; i < decomp.size(); i++) {
		const Vector<Vector2> &piece = decomp[i];
		// Front and back point of each outline point, alternating.
		DVector<Vector3> points;
		// Two points per outline point: a piece of 4 corners fills indices 0 to 7, front points on
		// the even ones and back points on the odd ones.
		points.resize(piece.size() * 2);
		for (int j = 0; j < piece.size(); j++) {
			points.set(j * 2, Vector3(piece[j].x, piece[j].y, depth * 0.5));
			points.set(j * 2 + 1, Vector3(piece[j].x, piece[j].y, -depth * 0.5));
		}
		Ref<ConvexPolygonShape> convex = memnew(ConvexPolygonShape);
		convex->set_points(points);
		// The points stay in the node's own space; its local transform, passed with each piece,
		// places them in the parent.
		co->add_shape(convex, get_transform());
	}
}

// Looks at the direct parent only; under a node of another kind a change is just stored.
void CollisionPolygon::_update_parent() {
	CollisionObject *co = Object::cast_to<CollisionObject>(get_parent());
	if (co)
		co->_update_shapes_from_children();
}

void CollisionPolygon::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			unparenting = false;
		} break;
		case NOTIFICATION_UNPARENTED: {
			// The parent still lists the node: its rebuild must reach the
			// node and get nothing, or the pieces stay with the parent.
			unparenting = true;
			_update_parent();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			if (is_inside_tree())
				_update_parent();
		} break;
	}
}

void CollisionPolygon::set_polygon(const DVector<Point2> &p_polygon) {
	polygon.resize(p_polygon.size());
	for (int i = 0; i < p_polygon.size(); i++)
		polygon[i] = p_polygon[i];

	// An empty outline keeps the box it had; the border below still widens it.
	for (int i = 0; i < polygon.size(); i++) {
		// The first point restarts the box, so nothing of the previous outline's bounds remains.
		const Vector3 front(polygon[i].x, polygon[i].y, depth * 0.5);
		if (i == 0)
			aabb = AABB(front, Vector3());
		else
			aabb.expand_to(front);
		aabb.expand_to(Vector3(polygon[i].x, polygon[i].y, -depth * 0.5));
	}
	// A box equal to a default-made AABB is replaced by the cube from -1 to 1 the node starts
	// with, and gets no border.
	if (aabb == AABB()) {
		aabb = AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2));
	} else {
		// For corners (0,0) to (2,1) and depth 1 the size is (2,1,1): the position moves from
		// (0,0,-0.5) to (-0.6,-0.3,-0.8) and the size grows to (3.2,1.6,1.6).
		const Vector3 size = aabb.size;
		aabb.pos -= size * 0.3;
		aabb.size += size * 0.6;
	}

	_update_parent();
	update_gizmo();
}

// Builds a new array, so editing the result changes nothing until it is passed to set_polygon.
DVector<Point2> CollisionPolygon::get_polygon() const {
	DVector<Point2> ret;
	ret.resize(polygon.size());
	for (int i = 0; i < polygon.size(); i++)
		ret.set(i, polygon[i]);
	return ret;
}

void CollisionPolygon::set_depth(float p_depth) {
	// Extruded by NaN or an infinity the pieces would have no extent; the
	// old depth stays.
	ERR_FAIL_COND(Math::is_nan(p_depth) || Math::is_inf(p_depth));
	// Has to be stored before the update, because the rebuild reads it while extruding.
	depth = p_depth;
	_update_parent();
	update_gizmo();
}

float CollisionPolygon::get_depth() const {
	return depth;
}

void CollisionPolygon::set_build_mode(BuildMode p_mode) {
	// The 2 is the number of modes; it has to change together with the enum and the hint list in
	// _bind_methods.
	ERR_FAIL_INDEX(p_mode, 2);
	build_mode = p_mode;
	_update_parent();
}

CollisionPolygon::BuildMode CollisionPolygon::get_build_mode() const {
	return build_mode;
}

AABB CollisionPolygon::get_item_rect() const {
	return aabb;
}

void CollisionPolygon::_bind_methods() {
	ObjectTypeDB::bind_method("_add_to_collision_object", &CollisionPolygon::_add_to_collision_object);
	ObjectTypeDB::bind_method("set_polygon", &CollisionPolygon::set_polygon);
	ObjectTypeDB::bind_method("get_polygon", &CollisionPolygon::get_polygon);
	ObjectTypeDB::bind_method("set_depth", &CollisionPolygon::set_depth);
	ObjectTypeDB::bind_method("get_depth", &CollisionPolygon::get_depth);
	ObjectTypeDB::bind_method("set_build_mode", &CollisionPolygon::set_build_mode);
	ObjectTypeDB::bind_method("get_build_mode", &CollisionPolygon::get_build_mode);

	const StringName type = get_type_static();
	// The hint names stand in the order of the enum values: 0 is Solids, 1 is Triangles.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "build_mode", PROPERTY_HINT_ENUM, "Solids,Triangles"), "set_build_mode", "get_build_mode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2_ARRAY, "polygon"), "set_polygon", "get_polygon");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "depth"), "set_depth", "get_depth");
}
