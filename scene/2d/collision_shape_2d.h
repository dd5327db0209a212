/*************************************************************************/
/*  collision_shape_2d.h                                                 */
/*************************************************************************/
// CollisionShape2D: gives its parent collision object one shape, placed by
// the node's own transform. It never talks to the physics server: when it
// changes (new shape, a "changed" of its shape, trigger, a move, removal) the
// parent rebuilds its shape list from its children, and this node adds its
// entry then (_add_to_collision_object). It draws its shape in a fixed
// translucent colour.
#ifndef VARLO_SCENE_2D_COLLISION_SHAPE_2D_H
#define VARLO_SCENE_2D_COLLISION_SHAPE_2D_H

#include "scene/2d/node_2d.h"
#include "scene/resources/shape_2d.h"

/// One shape for the parent collision object.
class CollisionShape2D : public Node2D {
	OBJ_TYPE(CollisionShape2D, Node2D);

	Ref<Shape2D> shape;
	Rect2 rect = Rect2(-Point2(10, 10), Point2(20, 20));
	bool trigger = false;
	// From removal from the parent until the next tree entry: the parent's
	// rebuild then still reaches this node, which must add nothing.
	bool unparenting = false;

	void _shape_changed();
	void _update_parent();
	void _draw_shape();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _add_to_collision_object(Object *p_obj);

	void set_shape(const Ref<Shape2D> &p_shape);
	Ref<Shape2D> get_shape() const;

	/// The rectangle of the last drawing (grown by 3).
	virtual Rect2 get_item_rect() const override;

	void set_trigger(bool p_trigger);
	bool is_trigger() const;

	CollisionShape2D() {}
};

#endif // VARLO_SCENE_2D_COLLISION_SHAPE_2D_H
