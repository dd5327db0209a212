/*************************************************************************/
/*  collision_object.h                                                   */
/*************************************************************************/
// CollisionObject: the base of every 3D node that owns an object of the 3D
// physics server, a body (PhysicsBody and its kinds) or an area (Area).
//
// The node keeps its own list of shapes (shape, transform, trigger flag) and
// mirrors it into the server object after every change, so the server always
// holds the non-empty entries in list order; a shape's server index is its
// position among the non-empty entries. The list is stored with the node as
// "shape_count" and "shapes/<n>/shape|transform|trigger". Shape nodes below
// it (CollisionShape) rebuild the list through _update_shapes_from_children.
//
// While the node is in a world its server object sits in the world's space
// and follows its global transform; ray pickability is the user's flag and
// the node's visibility together. The server object lives from construction
// to destruction.
#ifndef VARLO_SCENE_3D_COLLISION_OBJECT_H
#define VARLO_SCENE_3D_COLLISION_OBJECT_H

#include "scene/3d/spatial.h"
#include "scene/resources/shape.h"

/// Abstract owner of a 3D physics body or area and of its shape list.
class CollisionObject : public Spatial {
	OBJ_TYPE(CollisionObject, Spatial);

	bool area;
	RID rid;
	bool capture_input_on_drag = false;
	bool ray_pickable = true;

	struct ShapeData {
		Transform xform;
		Ref<Shape> shape;
		bool trigger = false;
	};

	Vector<ShapeData> shapes;

	void _send_transform();
	/// The server's index of entry p_shape_idx: the non-empty entries before it.
	int _server_index(int p_shape_idx) const;

protected:
	CollisionObject(RID p_rid, bool p_area);

	void _notification(int p_what);
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

	/// Sends the ray pickability (flag, tree and visibility) to the server.
	void _update_pickable();

public:
	/// Rebuilds the server object's shapes from the list.
	void _update_shapes();
	/// Empties the list, lets each child add its shapes again, then pushes
	/// the result (also when no child added anything).
	void _update_shapes_from_children();

	/// Appends an entry; a null shape makes an empty entry, kept but not sent.
	void add_shape(const Ref<Shape> &p_shape, const Transform &p_transform = Transform());
	int get_shape_count() const;
	void set_shape(int p_shape_idx, const Ref<Shape> &p_shape);
	void set_shape_transform(int p_shape_idx, const Transform &p_transform);
	/// For a body also sent to the server; an area keeps the flag only.
	void set_shape_as_trigger(int p_shape_idx, bool p_trigger);
	Ref<Shape> get_shape(int p_shape_idx) const;
	Transform get_shape_transform(int p_shape_idx) const;
	bool is_shape_set_as_trigger(int p_shape_idx) const;
	void remove_shape(int p_shape_idx);
	void clear_shapes();

	/// The server body or area.
	RID get_rid() const { return rid; }

	void set_ray_pickable(bool p_ray_pickable);
	bool is_ray_pickable() const;
	/// Read by the viewport: a left press on the node captures the input
	/// until the release.
	void set_capture_input_on_drag(bool p_capture);
	bool get_capture_input_on_drag() const;

	// The viewport's picking hooks: the script's callback first, then the
	// signal.
	virtual void _input_event(Node *p_camera, const InputEvent &p_input_event, const Vector3 &p_pos, const Vector3 &p_normal, int p_shape);
	virtual void _mouse_enter();
	virtual void _mouse_exit();

	/// Frees the server object.
	virtual ~CollisionObject();
};

#endif // VARLO_SCENE_3D_COLLISION_OBJECT_H
