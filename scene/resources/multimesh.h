/*************************************************************************/
/*  multimesh.h                                                          */
/*************************************************************************/
// MultiMesh: one mesh drawn many times, each instance with its own
// transform and colour, inside one bounding box for culling.
//
// The instances live only in the visual server: the resource owns one
// server multimesh, forwards every setting to it and reads the instances
// back from it; it keeps only the mesh reference and the box. The box
// follows the instances only through generate_aabb. Saved as
// "instance_count", "mesh", "aabb", then "transform_array" (per instance
// the three basis rows and the origin) and "color_array", in that order,
// so that loading restores the count before the arrays that need it.
#ifndef VARLO_SCENE_RESOURCES_MULTIMESH_H
#define VARLO_SCENE_RESOURCES_MULTIMESH_H

#include "scene/resources/mesh.h"

/// Instances of one mesh, held by the visual server.
class MultiMesh : public Resource {
	OBJ_TYPE(MultiMesh, Resource);

	AABB aabb;
	Ref<Mesh> mesh;
	RID multimesh; // owned

protected:
	static void _bind_methods();

	void _set_transform_array(const DVector<Vector3> &p_array);
	DVector<Vector3> _get_transform_array() const;
	void _set_color_array(const DVector<Color> &p_array);
	DVector<Color> _get_color_array() const;

public:
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const;

	void set_instance_count(int p_count);
	int get_instance_count() const;

	void set_instance_transform(int p_instance, const Transform &p_transform);
	Transform get_instance_transform(int p_instance) const;
	void set_instance_color(int p_instance, const Color &p_color);
	Color get_instance_color(int p_instance) const;

	/// Stores the box and sends it to the server.
	void set_aabb(const AABB &p_aabb);
	virtual AABB get_aabb() const;
	/// The mesh's box under every instance's transform, merged; refused
	/// without a mesh.
	void generate_aabb();

	String get_base_extension() const override { return "mmsh"; }
	RID get_rid() const override { return multimesh; }

	/// Claims "mmsh" for MultiMesh in the type registry.
	static void register_custom_data_to_otdb();

	MultiMesh();
	~MultiMesh() override;
};

#endif // VARLO_SCENE_RESOURCES_MULTIMESH_H
