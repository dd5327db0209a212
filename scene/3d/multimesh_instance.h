/*************************************************************************/
/*  multimesh_instance.h                                                 */
/*************************************************************************/
// MultiMeshInstance: shows one MultiMesh (one mesh drawn many times) as
// the base of its instance.
#ifndef VARLO_SCENE_3D_MULTIMESH_INSTANCE_H
#define VARLO_SCENE_3D_MULTIMESH_INSTANCE_H

#include "scene/3d/visual_instance.h"
#include "scene/resources/multimesh.h"

/// A multimesh in the world.
class MultiMeshInstance : public GeometryInstance {
	OBJ_TYPE(MultiMeshInstance, GeometryInstance);

	Ref<MultiMesh> multimesh;

protected:
	static void _bind_methods();

public:
	void set_multimesh(const Ref<MultiMesh> &p_multimesh);
	Ref<MultiMesh> get_multimesh() const { return multimesh; }

	/// The multimesh's box; empty without one.
	AABB get_aabb() const override;
	/// Always empty.
	DVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	MultiMeshInstance() {}
};

#endif // VARLO_SCENE_3D_MULTIMESH_INSTANCE_H
