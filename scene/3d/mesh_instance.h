/*************************************************************************/
/*  mesh_instance.h                                                      */
/*************************************************************************/
// MeshInstance: places one Mesh in the world as the base of its instance,
// exposes one weight property per morph target ("morph/<name>"), and binds
// the Skeleton found at skeleton_path so that the server deforms the mesh.
// A path inside the tree that is empty or names no Skeleton detaches any
// skeleton bound before, so what is drawn matches what is saved.
#ifndef VARLO_SCENE_3D_MESH_INSTANCE_H
#define VARLO_SCENE_3D_MESH_INSTANCE_H

#include "core/map.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/mesh.h"

/// A mesh in the world.
class MeshInstance : public GeometryInstance {
	OBJ_TYPE(MeshInstance, GeometryInstance);

	struct MorphTrack {
		int idx = 0;
		float value = 0;
	};

	Ref<Mesh> mesh;
	NodePath skeleton_path = NodePath("..");
	Map<StringName, MorphTrack> morph_tracks;

	void _resolve_skeleton_path();

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Rebuilds the morph tracks, all weights 0.
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const { return mesh; }
	/// Inside the tree the skeleton is bound again at once.
	void set_skeleton_path(const NodePath &p_skeleton);
	NodePath get_skeleton_path() const { return skeleton_path; }

	/// The mesh's box; empty without one.
	AABB get_aabb() const override;
	/// The mesh's faces for FACES_SOLID or FACES_ENCLOSING.
	DVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	/// A new, parentless StaticBody holding the mesh's triangle shape, owned
	/// by the caller; null without a mesh or triangles.
	Node *create_trimesh_collision_node();
	/// Adds such a body ("<name>_col") with a CollisionShape as a child,
	/// both in this node's scene.
	void create_trimesh_collision();
	/// As create_trimesh_collision_node with the mesh's convex shape.
	Node *create_convex_collision_node();
	void create_convex_collision();

	MeshInstance() {}
};

#endif // VARLO_SCENE_3D_MESH_INSTANCE_H
