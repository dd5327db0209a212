/*************************************************************************/
/*  collision_polygon_2d.h                                               */
/*************************************************************************/
// CollisionPolygon2D: gives its parent collision object the geometry of a
// closed polygon, either as convex pieces (through the geometry service's
// decomposition routine, when one is installed) or as the outline's
// segments. Like CollisionShape2D it never talks to the server: on a change
// the parent rebuilds its list, and this node makes new shapes for it then.
#ifndef VARLO_SCENE_2D_COLLISION_POLYGON_2D_H
#define VARLO_SCENE_2D_COLLISION_POLYGON_2D_H

#include "core/dvector.h"
#include "scene/2d/node_2d.h"

/// A polygon's collision geometry for the parent collision object.
class CollisionPolygon2D : public Node2D {
	OBJ_TYPE(CollisionPolygon2D, Node2D);

public:
	enum BuildMode : int {
		BUILD_SOLIDS,
		BUILD_SEGMENTS,
	};

private:
	Rect2 aabb = Rect2(-Point2(10, 10), Point2(20, 20));
	BuildMode build_mode = BUILD_SOLIDS;
	Vector<Point2> polygon;
	bool trigger = false;
	bool unparenting = false;

	void _update_parent();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _add_to_collision_object(Object *p_obj);

	void set_trigger(bool p_trigger);
	bool is_trigger() const;

	/// 0 (solids) or 1 (segments); other values are refused.
	void set_build_mode(BuildMode p_mode);
	BuildMode get_build_mode() const;

	void set_polygon(const DVector<Point2> &p_polygon);
	DVector<Point2> get_polygon() const;

	/// The points' bounds widened by 30% on each side.
	virtual Rect2 get_item_rect() const override;

	CollisionPolygon2D() {}
};

#endif // VARLO_SCENE_2D_COLLISION_POLYGON_2D_H
