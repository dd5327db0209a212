/*************************************************************************/
/*  rasterizer_scene_records.h                                           */
/*************************************************************************/
// Per-instance records the server hands the driver with each 3D draw.
//
// The visual server keeps one InstanceData inside each scenario instance and
// one BakedLightData inside each baked light; the driver reads them during
// add_mesh, add_multimesh, add_immediate and add_particles.
#ifndef VARLO_SERVERS_VISUAL_RASTERIZER_SCENE_RECORDS_H
#define VARLO_SERVERS_VISUAL_RASTERIZER_SCENE_RECORDS_H

#include "servers/visual/rasterizer.h"

#include "core/map.h"
#include "core/math/math_2d.h"
#include "core/math/transform.h"
#include "core/rid.h"
#include "core/vector.h"

/// The driver-facing part of a scenario instance.
struct Rasterizer::InstanceData {
	/// World transform.
	Transform transform;
	/// Attached skeleton, or empty.
	RID skeleton;
	/// Replaces the materials of all surfaces when set.
	RID material_override;
	/// Sampled-light texture of the baked-light sampler that lights it.
	RID sampled_light;
	/// The light instances that light it.
	Vector<RID> light_instances;
	/// Blend-shape weights, one per morph target of the mesh.
	Vector<float> morph_values;

	// The server's instance record gives these their values when it is made;
	// they start neutral so a bare record never points anywhere.

	/// The baked light whose octree covers the instance; not owned.
	BakedLightData *baked_light = nullptr;
	/// From the instance into that octree's space; not owned.
	Transform *baked_light_octree_xform = nullptr;
	/// Which lightmap of the baked light it uses; -1 for none.
	int baked_lightmap_id = -1;
	/// The transform's basis has a negative determinant (faces flip).
	bool mirror : 8;
	/// Depth-scale flag.
	bool depth_scale : 8;
	/// Faces the camera.
	bool billboard : 8;
	/// Turns about Y only to face the camera.
	bool billboard_y : 8;

	InstanceData() :
			mirror(false),
			depth_scale(false),
			billboard(false),
			billboard_y(false) {}
};

/// The driver-facing part of a baked light.
struct Rasterizer::BakedLightData {
	/// Octree or light-map lighting.
	VisualServer::BakedLightMode mode = VisualServer::BAKED_LIGHT_OCTREE;
	/// Driver texture holding the light octree.
	RID octree_texture;
	/// Driver texture holding the octree's light values.
	RID light_texture;
	/// Multiplier of the octree's light colours.
	float color_multiplier = 1.0;
	/// From the baked light's space into octree space.
	Transform octree_transform;
	/// Light-map textures by index.
	Map<int, RID> lightmaps;
	/// Lattice size of the octree.
	float octree_lattice_size = 0;
	/// Lattice division of the octree.
	float octree_lattice_divide = 0;
	/// Multiplier of texture lighting.
	float texture_multiplier = 1.0;
	/// Multiplier of light-map lighting.
	float lightmap_multiplier = 1.0;
	/// Octree depth used when sampling.
	int octree_steps = 1;
	/// Size of one texel of the octree texture.
	Vector2 octree_tex_pixel_size;
	/// Size of one texel of the light texture.
	Vector2 light_tex_pixel_size;
};

#endif // VARLO_SERVERS_VISUAL_RASTERIZER_SCENE_RECORDS_H
