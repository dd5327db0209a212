/*************************************************************************/
/*  skeleton.h                                                           */
/*************************************************************************/
// Skeleton: an ordered list of bones (name, parent, rest, pose, optional
// custom pose, enabled flag, bound nodes) and a server skeleton. One
// deferred pass per batch of changes (NOTIFICATION_UPDATE_SKELETON through
// the message queue) turns them into one skinning transform per bone for the
// server and places the bound nodes (bone attachments) at their bones.
//
// A bone's parent is -1 or a smaller index, so one pass in index order sees
// every parent before its children; set_bone_parent refuses anything else,
// which keeps loops and parents past the end out.
//
// For bone i: R rest (relative to the parent's rest), P pose (relative to
// the rest), C custom pose, G pose in skeleton space, Q inverse global rest;
// the skinning transform is G x Q (the identity at rest).
#ifndef VARLO_SCENE_3D_SKELETON_H
#define VARLO_SCENE_3D_SKELETON_H

#include "core/list.h"
#include "scene/3d/spatial.h"

/// Bones for skinning and for attachments.
class Skeleton : public Spatial {
	OBJ_TYPE(Skeleton, Spatial);

	struct Bone {
		String name;
		bool enabled = true;
		int parent = -1;
		Transform rest;
		Transform rest_global_inverse;
		Transform pose;
		Transform pose_global;
		bool custom_pose_enable = false;
		Transform custom_pose;
		List<uint32_t> nodes_bound;
	};

	bool rest_global_inverse_dirty = true;
	Vector<Bone> bones;
	RID skeleton;
	bool dirty = false;

	void _make_dirty();
	void _update_pass();
	Array _get_bound_child_nodes_to_bone(int p_bone) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	enum {
		NOTIFICATION_UPDATE_SKELETON = 50,
	};

	RID get_skeleton() const { return skeleton; }

	/// Refuses an empty name, one with ":" or "/", and a name already taken.
	void add_bone(const String &p_name);
	/// The first bone of that name, or -1.
	int find_bone(const String &p_name) const;
	String get_bone_name(int p_bone) const;
	int get_bone_parent(int p_bone) const;
	/// -1 or an index below p_bone.
	void set_bone_parent(int p_bone, int p_parent);
	int get_bone_count() const { return bones.size(); }

	void set_bone_rest(int p_bone, const Transform &p_rest);
	Transform get_bone_rest(int p_bone) const;
	/// Rests given in skeleton space made parent-relative.
	void localize_rests();

	void set_bone_enabled(int p_bone, bool p_enabled);
	bool is_bone_enabled(int p_bone) const;

	void bind_child_node_to_bone(int p_bone, Node *p_node);
	void unbind_child_node_from_bone(int p_bone, Node *p_node);
	void get_bound_child_nodes_to_bone(int p_bone, List<Node *> *p_bound) const;

	void clear_bones();

	/// Only inside the tree.
	void set_bone_pose(int p_bone, const Transform &p_pose);
	Transform get_bone_pose(int p_bone) const;
	/// Sets the pose that puts the bone at p_pose in skeleton space.
	void set_bone_global_pose(int p_bone, const Transform &p_pose);
	/// G, after any pending pass.
	Transform get_bone_global_pose(int p_bone) const;
	/// Identity switches the custom pose off.
	void set_bone_custom_pose(int p_bone, const Transform &p_custom_pose);
	Transform get_bone_custom_pose(int p_bone) const;
	/// The skinning transform G x Q, after any pending pass.
	Transform get_bone_transform(int p_bone) const;

	Skeleton();
	~Skeleton();
};

#endif // VARLO_SCENE_3D_SKELETON_H
