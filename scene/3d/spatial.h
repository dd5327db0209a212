/*************************************************************************/
/*  spatial.h                                                            */
/*************************************************************************/
// Spatial: the base of every 3D scene node. It keeps a transform relative to
// the nearest Spatial parent, computes the global transform lazily, tells a
// node once per flush that it may have moved (NOTIFICATION_TRANSFORM_CHANGED,
// through the scene tree's transform-change list), brackets the time the node
// can reach its World (NOTIFICATION_ENTER_WORLD / NOTIFICATION_EXIT_WORLD)
// and carries a visibility flag inherited along the Spatial hierarchy.
//
// The local transform has two forms: the matrix, and the rotation and scale
// vectors that scripts edit. At most one of them is stale at a time
// (DIRTY_LOCAL: rebuild the basis; DIRTY_VECTORS: re-derive the vectors);
// the origin is always current. A parent's change marks its whole subtree
// (top-level subtrees apart) DIRTY_GLOBAL, so a cached global transform is
// never stale with respect to an ancestor. Main thread only.
//
//   spatial.cpp ......... transforms, propagation, visibility, lifecycle,
//                         helpers, registration
#ifndef VARLO_SCENE_3D_SPATIAL_H
#define VARLO_SCENE_3D_SPATIAL_H

#include "core/list.h"
#include "core/math/transform.h"
#include "core/reference.h"
#include "core/self_list.h"
#include "scene/main/node.h"

class World;

/// Editor gizmo interface; nothing in the run-time makes, stores or calls one.
class SpatialGizmo : public Reference {
	OBJ_TYPE(SpatialGizmo, Reference);

public:
	virtual void create() = 0;
	virtual void transform() = 0;
	virtual void clear() = 0;
	virtual void redraw() = 0;
	virtual void free() = 0;

	SpatialGizmo() {}
	~SpatialGizmo() {}
};

/// A 3D node: local and global transform, world membership, visibility.
class Spatial : public Node {
	OBJ_TYPE(Spatial, Node);

public:
	enum {
		NOTIFICATION_TRANSFORM_CHANGED = 29, // the scene tree's number, delivered at its flush
		NOTIFICATION_ENTER_WORLD = 41,
		NOTIFICATION_EXIT_WORLD = 42,
		NOTIFICATION_VISIBILITY_CHANGED = 43,
	};

	/// Bits of Data::dirty.
	enum TransformDirty {
		DIRTY_NONE = 0,
		DIRTY_VECTORS = 1,
		DIRTY_LOCAL = 2,
		DIRTY_GLOBAL = 4,
	};

private:
	SelfList<Node> xform_change;

	struct Data {
		mutable Transform global_transform;
		mutable Transform local_transform;
		mutable Vector3 rotation;
		mutable Vector3 scale = Vector3(1, 1, 1);
		mutable int dirty = DIRTY_NONE;
		Viewport *viewport = nullptr;
		bool toplevel_active = false;
		bool toplevel = false;
		bool inside_world = false;
		int children_lock = 0;
		Spatial *parent = nullptr;
		List<Spatial *> children;
		List<Spatial *>::Element *C = nullptr;
		bool ignore_notification = false;
		bool visible = true;
	} data;

	void _update_local_transform() const;
	void _refresh_vectors() const;
	void _propagate_transform_changed(Spatial *p_origin);
	void _propagate_visibility_changed();
	void _notify_dirty();
	void _set_rotation_deg(const Vector3 &p_deg);
	Vector3 _get_rotation_deg() const;
	void _set_visible_(bool p_visible);
	bool _is_visible_() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Local transform := p_transform; the vectors follow when next read.
	void set_transform(const Transform &p_transform);
	/// The local transform (rebuilt from the vectors when they were set).
	Transform get_transform() const;
	/// Turned into a local transform under the Spatial parent.
	void set_global_transform(const Transform &p_transform);
	/// Identity (after a report) outside the tree.
	Transform get_global_transform() const;

	/// The origin of the local transform; touches no dirty bit.
	void set_translation(const Vector3 &p_translation);
	Vector3 get_translation() const;
	/// Euler angles of the local basis, radians.
	void set_rotation(const Vector3 &p_euler);
	Vector3 get_rotation() const;
	/// Scale along the node's own axes.
	void set_scale(const Vector3 &p_scale);
	Vector3 get_scale() const;

	/// The tree parent when it is a Spatial, else null (and outside the tree).
	Spatial *get_parent_spatial() const;
	/// This node's transform relative to the Spatial ancestor p_parent.
	Transform get_relative_transform(const Node *p_parent) const;

	/// Top-level: the node ignores its parent's transform.
	void set_as_toplevel(bool p_enabled);
	bool is_set_as_toplevel() const;
	/// A node that ignores is never queued for the transform notification.
	void set_ignore_transform_notification(bool p_ignore);

	/// The world of the node's viewport; empty (after a report) outside it.
	Ref<World> get_world() const;
	bool is_inside_world() const { return data.inside_world; }
	/// The nearest Viewport ancestor while in the world.
	Viewport *get_world_viewport() const { return data.viewport; }

	void show();
	void hide();
	/// This node and every Spatial ancestor visible.
	bool is_visible() const;
	/// The node's own flag is clear.
	bool is_hidden() const;

	/// Turns the local basis about p_normal (in the node's own frame).
	void rotate(const Vector3 &p_normal, float p_radians);
	void rotate_x(float p_radians);
	void rotate_y(float p_radians);
	void rotate_z(float p_radians);
	/// Moves along the parent's axes.
	void translate(const Vector3 &p_offset);
	/// Scales along the node's own axes.
	void scale(const Vector3 &p_ratio);
	/// Turns about a world axis through the node's origin.
	void global_rotate(const Vector3 &p_normal, float p_radians);
	/// Moves along the world's axes.
	void global_translate(const Vector3 &p_offset);
	void orthonormalize();
	void set_identity();
	/// Faces p_target from the global origin; the scale is dropped.
	void look_at(const Vector3 &p_target, const Vector3 &p_up_normal);
	void look_at_from_pos(const Vector3 &p_pos, const Vector3 &p_target, const Vector3 &p_up_normal);

	/// Editor hooks; harmless no-ops in the run-time.
	void update_gizmo();
	void set_gizmo(const Ref<SpatialGizmo> &p_gizmo);
	Ref<SpatialGizmo> get_gizmo() const;

	Spatial();
	~Spatial();
};

#endif // VARLO_SCENE_3D_SPATIAL_H
