/*************************************************************************/
/*  bone_attachment.cpp                                                  */
/*************************************************************************/
#include "scene/3d/bone_attachment.h"

#include "scene/3d/skeleton.h"

// Registers a node with its parent skeleton under the bone it names. Entering the tree looks the
// bone up and binds the node, leaving withdraws it, and a rename does both in turn. The bound flag
// records whether a registration stands, so a missing skeleton or an unknown name leaves it false.
// The name is also a property, offered as a choice when the parent can list its bones.
void BoneAttachment::_check_bind() {
	Skeleton *sk = get_parent() ? Object::cast_to<Skeleton>(get_parent()) : nullptr;
	if (!sk)
		return;
	const int idx = sk->find_bone(bone_name);
	if (idx == -1)
		return;
	sk->bind_child_node_to_bone(idx, this);
	bound = true;
}

void BoneAttachment::_check_unbind() {
	if (!bound)
		return;
	Skeleton *sk = get_parent() ? Object::cast_to<Skeleton>(get_parent()) : nullptr;
	if (sk) {
		const int idx = sk->find_bone(bone_name);
		if (idx != -1)
			sk->unbind_child_node_from_bone(idx, this);
	}
	bound = false;
}

void BoneAttachment::set_bone_name(const String &p_name) {
	if (is_inside_tree())
		_check_unbind();
	// The old name must last until here, because _check_unbind finds the bone by it.
	bone_name = p_name;
	if (is_inside_tree())
		_check_bind();
}

void BoneAttachment::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			_check_bind();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			_check_unbind();
		} break;
	}
}

bool BoneAttachment::_set(const StringName &p_name, const Variant &p_value) {
	if (String(p_name) != "bone_name")
		return false;
	set_bone_name(p_value);
	return true;
}

bool BoneAttachment::_get(const StringName &p_name, Variant &r_ret) const {
	if (String(p_name) != "bone_name")
		return false;
	r_ret = get_bone_name();
	return true;
}

void BoneAttachment::_get_property_list(List<PropertyInfo> *p_list) const {
	Skeleton *sk = get_parent() ? Object::cast_to<Skeleton>(get_parent()) : nullptr;
	if (!sk) {
		p_list->push_back(PropertyInfo(Variant::STRING, "bone_name"));
		return;
	}
	String names;
	// Bones hip and arm give the hint "hip,arm".
	for (int i = 0; i < sk->get_bone_count(); i++) {
		if (i > 0)
			names += ",";
		names += sk->get_bone_name(i);
	}
	p_list->push_back(PropertyInfo(Variant::STRING, "bone_name", PROPERTY_HINT_ENUM, names));
}
