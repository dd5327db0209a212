/*************************************************************************/
/*  collision_shape.h                                                    */
/*************************************************************************/
// CollisionShape: gives its parent collision object one shape, placed by
// the node's own transform, with a trigger flag. It owns no server object:
// every change has the parent rebuild its whole shape list from its
// children, so the parent's shapes follow the shape nodes below it in child
// order. A shape resource changing its data needs no rebuild: the server
// shape keeps its RID and changes in place; nor does the parent moving,
// which leaves the node's placement in it as it was.
#ifndef VARLO_SCENE_3D_COLLISION_SHAPE_H
#define VARLO_SCENE_3D_COLLISION_SHAPE_H

#include "scene/3d/spatial.h"
#include "scene/resources/shape.h"

/// One collision shape for the parent CollisionObject.
class CollisionShape : public Spatial {
	OBJ_TYPE(CollisionShape, Spatial);

	Ref<Shape> shape;
	bool updating_body = true;
	// Set from the removal from a parent until the next tree entry: the
	// former parent's rebuild, which still lists this node, leaves it out.
	bool unparenting = false;
	bool trigger = false;
	// Whether the parent's last rebuild took this node in, and at which
	// local transform: a transform notification that only reports the
	// parent (or an ancestor) moving leaves the placement as it was, and
	// rebuilding then would drop the body's contacts on every step.
	bool added = false;
	Transform added_xform;

	void _update_body();
	void _add_to_collision_object(Object *p_cshape);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Called by the shape resource on a change of its data.
	void resource_changed(RES res);

	void set_shape(const Ref<Shape> &p_shape);
	Ref<Shape> get_shape() const;

	void set_trigger(bool p_trigger);
	bool is_trigger() const;

	/// Whether changes rebuild the parent's shapes.
	void set_updating_body(bool p_update);
	bool is_updating_body() const;

	/// Takes the convex shape of the last MeshInstance sibling with a mesh.
	void make_convex_from_brothers();

	CollisionShape();
	~CollisionShape();
};

#endif // VARLO_SCENE_3D_COLLISION_SHAPE_H
