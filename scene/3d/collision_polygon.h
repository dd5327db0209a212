/*************************************************************************/
/*  collision_polygon.h                                                  */
/*************************************************************************/
// CollisionPolygon: gives its parent collision object the shapes of a 2D
// outline drawn in the node's x-y plane and extruded along its z axis by a
// depth, centred on z = 0: one convex shape per convex piece of the outline
// (from the geometry service's decomposition, when one is installed). Like
// CollisionShape it owns no server object: on any change the parent rebuilds
// its whole shape list from its children, and this node makes new shapes
// for it then.
#ifndef VARLO_SCENE_3D_COLLISION_POLYGON_H
#define VARLO_SCENE_3D_COLLISION_POLYGON_H

#include "core/dvector.h"
#include "scene/3d/spatial.h"

/// An extruded outline's collision pieces for the parent CollisionObject.
class CollisionPolygon : public Spatial {
	OBJ_TYPE(CollisionPolygon, Spatial);

public:
	/// Both modes make the same convex pieces; the mode is only kept.
	enum BuildMode : int {
		BUILD_SOLIDS,
		BUILD_TRIANGLES,
	};

private:
	float depth = 1.0;
	AABB aabb = AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2));
	BuildMode build_mode = BUILD_SOLIDS;
	Vector<Point2> polygon;
	// Set from the removal from a parent until the next tree entry: the
	// former parent's rebuild, which still lists this node, leaves it out.
	bool unparenting = false;

	void _update_parent();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Called by the parent's rebuild: adds one convex shape per piece.
	void _add_to_collision_object(Object *p_obj);

	/// 0 (solids) or 1 (triangles); other values are refused.
	void set_build_mode(BuildMode p_mode);
	BuildMode get_build_mode() const;

	/// Also recomputes the bounds, with the depth in force now.
	void set_polygon(const DVector<Point2> &p_polygon);
	DVector<Point2> get_polygon() const;

	/// Leaves the bounds as they are until the outline is set again.
	void set_depth(float p_depth);
	float get_depth() const;

	/// The extruded outline's bounds widened by 30% of their size per side.
	virtual AABB get_item_rect() const;

	CollisionPolygon() {}
};

#endif // VARLO_SCENE_3D_COLLISION_POLYGON_H
