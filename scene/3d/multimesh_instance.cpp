/*************************************************************************/
/*  multimesh_instance.cpp                                               */
/*************************************************************************/
#include "scene/3d/multimesh_instance.h"

#include "core/object_type_db.h"

// Shows one multimesh by handing its RID to the node's instance as the base, and answers bounds
// queries from the same resource. The reference is stored before the RID is passed on, so the node
// holds the resource while it is shown. A null reference clears the base.
void MultiMeshInstance::set_multimesh(const Ref<MultiMesh> &p_multimesh) {
	multimesh = p_multimesh;
	set_base(multimesh.is_valid() ? multimesh->get_rid() : RID());
}

AABB MultiMeshInstance::get_aabb() const {
	return multimesh.is_valid() ? multimesh->get_aabb() : AABB();
}

DVector<Face3> MultiMeshInstance::get_faces(uint32_t) const {
	return DVector<Face3>();
}

void MultiMeshInstance::_bind_methods() {
	ObjectTypeDB::bind_method("set_multimesh", &MultiMeshInstance::set_multimesh);
	ObjectTypeDB::bind_method("get_multimesh", &MultiMeshInstance::get_multimesh);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::OBJECT, "multimesh", PROPERTY_HINT_RESOURCE_TYPE, "MultiMesh"), "set_multimesh", "get_multimesh");
}
