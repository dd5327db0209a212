/*************************************************************************/
/*  collision_object_2d.h                                                */
/*************************************************************************/
// CollisionObject2D: the base of every 2D node that owns an object of the 2D
// physics server, a body (PhysicsBody2D and its kinds) or an area (Area2D).
//
// The node keeps its own list of shapes (shape, transform, trigger flag) and
// mirrors it into the server object after every change, so the server always
// holds the non-null entries in list order. The list is stored with the node
// as "shape_count" and "shapes/<n>/shape|transform|trigger", which is why a
// loaded scene needs no rebuild: the shape nodes under it (CollisionShape2D,
// CollisionPolygon2D) only rebuild the list when they themselves change.
//
// While the node is in the tree its server object sits in the space of its
// World2D and follows its global transform (once per transform flush).
// The server object lives from construction to destruction.
#ifndef VARLO_SCENE_2D_COLLISION_OBJECT_2D_H
#define VARLO_SCENE_2D_COLLISION_OBJECT_2D_H

#include "scene/2d/node_2d.h"
#include "scene/resources/shape_2d.h"

/// Abstract owner of a 2D physics body or area and of its shape list.
class CollisionObject2D : public Node2D {
	OBJ_TYPE(CollisionObject2D, Node2D);

	bool area;
	RID rid;
	bool pickable = true;

	struct ShapeData {
		Matrix32 xform;
		Ref<Shape2D> shape;
		bool trigger = false;
	};

	Vector<ShapeData> shapes;

	void _update_pickable();
	void _send_transform();

protected:
	CollisionObject2D(RID p_rid, bool p_area);

	void _notification(int p_what);
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

	/// Rebuilds the server object's shapes from the list.
	void _update_shapes();

	friend class CollisionShape2D;
	friend class CollisionPolygon2D;
	/// Empties the list and lets each child add its shapes again.
	void _update_shapes_from_children();

public:
	/// Appends an entry (null shapes are kept in the list, not sent).
	void add_shape(const Ref<Shape2D> &p_shape, const Matrix32 &p_transform = Matrix32());
	int get_shape_count() const;
	void set_shape(int p_shape_idx, const Ref<Shape2D> &p_shape);
	void set_shape_transform(int p_shape_idx, const Matrix32 &p_transform);
	/// For a body also sent to the server; an area keeps the flag only.
	void set_shape_as_trigger(int p_shape_idx, bool p_trigger);
	Ref<Shape2D> get_shape(int p_shape_idx) const;
	Matrix32 get_shape_transform(int p_shape_idx) const;
	bool is_shape_set_as_trigger(int p_shape_idx) const;
	void remove_shape(int p_shape_idx);
	void clear_shapes();

	/// The server body or area.
	RID get_rid() const { return rid; }

	/// Whether picking may find the object (also needs tree and visibility).
	void set_pickable(bool p_enabled);
	bool is_pickable() const;

	// The viewport's picking hooks: the script's callback first, then the
	// signal.
	void _input_event(Node *p_viewport, const InputEvent &p_input_event, int p_shape);
	void _mouse_enter();
	void _mouse_exit();

	/// Frees the server object.
	~CollisionObject2D();
};

#endif // VARLO_SCENE_2D_COLLISION_OBJECT_2D_H
