/*************************************************************************/
/*  baked_light_instance.h                                               */
/*************************************************************************/
// BakedLightInstance puts a BakedLight's server object into the scenario at
// the node's transform; geometry with FLAG_USE_BAKED_LIGHT below it takes it
// as its baked light and follows "baked_light_changed". BakedLightSampler
// owns a server probe that samples the baked light around it; geometry
// below it is bound to it on entering the world.
#ifndef VARLO_SCENE_3D_BAKED_LIGHT_INSTANCE_H
#define VARLO_SCENE_3D_BAKED_LIGHT_INSTANCE_H

#include "scene/3d/visual_instance.h"
#include "scene/resources/baked_light.h"

/// A BakedLight placed in the world.
class BakedLightInstance : public VisualInstance {
	OBJ_TYPE(BakedLightInstance, VisualInstance);

	Ref<BakedLight> baked_light;

protected:
	static void _bind_methods();

public:
	/// Makes the resource the instance's base; in the world, tells the
	/// geometry below with "baked_light_changed".
	void set_baked_light(const Ref<BakedLight> &p_baked_light);
	Ref<BakedLight> get_baked_light() const { return baked_light; }
	/// The instance geometry hands the server; empty without a resource.
	RID get_baked_light_instance() const;

	/// The unit box at the origin.
	AABB get_aabb() const override;
	DVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	BakedLightInstance() {}
};

/// A probe sampling the baked light around it.
class BakedLightSampler : public VisualInstance {
	OBJ_TYPE(BakedLightSampler, VisualInstance);

public:
	enum Param : int {
		PARAM_RADIUS = VisualServer::BAKED_LIGHT_SAMPLER_RADIUS,
		PARAM_STRENGTH = VisualServer::BAKED_LIGHT_SAMPLER_STRENGTH,
		PARAM_ATTENUATION = VisualServer::BAKED_LIGHT_SAMPLER_ATTENUATION,
		PARAM_DETAIL_RATIO = VisualServer::BAKED_LIGHT_SAMPLER_DETAIL_RATIO,
		PARAM_MAX = VisualServer::BAKED_LIGHT_SAMPLER_MAX,
	};

private:
	RID base;
	float params[PARAM_MAX] = { 1.0f, 1.0f, 1.0f, 0.1f };
	int resolution = 16;

protected:
	static void _bind_methods();

public:
	void set_param(Param p_param, float p_value);
	float get_param(Param p_param) const;
	/// 4 to 32.
	void set_resolution(int p_resolution);
	int get_resolution() const { return resolution; }

	/// The cube of the radius about the origin.
	AABB get_aabb() const override;
	DVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	BakedLightSampler();
	~BakedLightSampler();
};

#endif // VARLO_SCENE_3D_BAKED_LIGHT_INSTANCE_H
