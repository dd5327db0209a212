/*************************************************************************/
/*  bone_attachment.h                                                    */
/*************************************************************************/
// BoneAttachment: a direct child of a Skeleton that follows one bone, named
// by "bone_name". While in the tree it is bound to that bone and each update
// pass of the skeleton places it (and what hangs under it) at the bone.
#ifndef VARLO_SCENE_3D_BONE_ATTACHMENT_H
#define VARLO_SCENE_3D_BONE_ATTACHMENT_H

#include "scene/3d/spatial.h"

/// Follows one bone of the parent skeleton.
class BoneAttachment : public Spatial {
	OBJ_TYPE(BoneAttachment, Spatial);

	bool bound = false;
	String bone_name;

	void _check_bind();
	void _check_unbind();

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);

public:
	/// Inside the tree the binding moves to the new bone (none when no bone
	/// has that name).
	void set_bone_name(const String &p_name);
	String get_bone_name() const { return bone_name; }

	BoneAttachment() {}
};

#endif // VARLO_SCENE_3D_BONE_ATTACHMENT_H
