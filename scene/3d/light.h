/*************************************************************************/
/*  light.h                                                              */
/*************************************************************************/
// Light nodes: a VisualInstance whose instance's base is a server light.
// DirectionalLight, OmniLight and SpotLight are the three kinds; Light holds
// their common settings, keeps its own copy of each and pushes every change
// to the server at once. The instance's light is enabled while the node is
// in the tree, visible (inherited) and enabled.
#ifndef VARLO_SCENE_3D_LIGHT_H
#define VARLO_SCENE_3D_LIGHT_H

#include "scene/3d/visual_instance.h"
#include "scene/resources/texture.h"

/// Settings shared by the three kinds of light.
class Light : public VisualInstance {
	OBJ_TYPE(Light, VisualInstance);

public:
	enum Parameter : int {
		PARAM_SPOT_ATTENUATION = VisualServer::LIGHT_PARAM_SPOT_ATTENUATION,
		PARAM_SPOT_ANGLE = VisualServer::LIGHT_PARAM_SPOT_ANGLE,
		PARAM_RADIUS = VisualServer::LIGHT_PARAM_RADIUS,
		PARAM_ENERGY = VisualServer::LIGHT_PARAM_ENERGY,
		PARAM_ATTENUATION = VisualServer::LIGHT_PARAM_ATTENUATION,
		PARAM_SHADOW_DARKENING = VisualServer::LIGHT_PARAM_SHADOW_DARKENING,
		PARAM_SHADOW_Z_OFFSET = VisualServer::LIGHT_PARAM_SHADOW_Z_OFFSET,
		PARAM_SHADOW_Z_SLOPE_SCALE = VisualServer::LIGHT_PARAM_SHADOW_Z_SLOPE_SCALE,
		PARAM_SHADOW_ESM_MULTIPLIER = VisualServer::LIGHT_PARAM_SHADOW_ESM_MULTIPLIER,
		PARAM_SHADOW_BLUR_PASSES = VisualServer::LIGHT_PARAM_SHADOW_BLUR_PASSES,
		PARAM_MAX = VisualServer::LIGHT_PARAM_MAX,
	};

	enum LightColor : int {
		COLOR_DIFFUSE = VisualServer::LIGHT_COLOR_DIFFUSE,
		COLOR_SPECULAR = VisualServer::LIGHT_COLOR_SPECULAR,
	};

	enum BakeMode : int {
		BAKE_MODE_DISABLED = 0,
		BAKE_MODE_INDIRECT = 1,
		BAKE_MODE_INDIRECT_AND_SHADOWS = 2,
		BAKE_MODE_FULL = 3,
	};

	enum Operator : int {
		OPERATOR_ADD = 0,
		OPERATOR_SUB = 1,
	};

private:
	Ref<Texture> projector;
	float vars[PARAM_MAX] = {};
	Color colors[3];
	BakeMode bake_mode = BAKE_MODE_DISABLED;
	VisualServer::LightType type = VisualServer::LIGHT_DIRECTIONAL;
	bool shadows = false;
	bool enabled = true;
	bool editor_only = false;
	Operator op = OPERATOR_ADD;

	void _update_visibility();

protected:
	RID light;

	void _notification(int p_what);
	static void _bind_methods();

	explicit Light(VisualServer::LightType p_type);

public:
	VisualServer::LightType get_light_type() const { return type; }

	void set_parameter(Parameter p_param, float p_value);
	float get_parameter(Parameter p_param) const;
	/// Index 2 is an unnamed slot, reachable only here.
	void set_color(LightColor p_color, const Color &p_value);
	Color get_color(LightColor p_color) const;
	void set_project_shadows(bool p_enabled);
	bool has_project_shadows() const { return shadows; }
	void set_projector(const Ref<Texture> &p_projector);
	Ref<Texture> get_projector() const { return projector; }
	void set_operator(Operator p_op);
	Operator get_operator() const { return op; }
	/// Stored only.
	void set_bake_mode(BakeMode p_bake_mode);
	BakeMode get_bake_mode() const { return bake_mode; }
	void set_enabled(bool p_enabled);
	bool is_enabled() const { return enabled; }
	/// Stored and saved; the run-time shows the light anyway.
	void set_editor_only(bool p_editor_only);
	bool is_editor_only() const { return editor_only; }

	/// Radius and energy from fixed-function attenuation factors.
	void approximate_opengl_attenuation(float p_constant, float p_linear, float p_quadratic, float p_radius_treshold = 0.5);

	AABB get_aabb() const override;
	/// Always empty.
	DVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	virtual bool _can_gizmo_scale() const { return false; }

	/// Only reports: a light needs a kind.
	Light();
	~Light();
};

/// A light from one direction (the node's -Z), everywhere.
class DirectionalLight : public Light {
	OBJ_TYPE(DirectionalLight, Light);

public:
	enum ShadowMode : int {
		SHADOW_ORTHOGONAL = 0,
		SHADOW_PERSPECTIVE = 1,
		SHADOW_PARALLEL_2_SPLITS = 2,
		SHADOW_PARALLEL_4_SPLITS = 3,
	};

	enum ShadowParam : int {
		SHADOW_PARAM_MAX_DISTANCE = 0,
		SHADOW_PARAM_PSSM_SPLIT_WEIGHT = 1,
		SHADOW_PARAM_PSSM_ZOFFSET_SCALE = 2,
	};

private:
	ShadowMode shadow_mode = SHADOW_ORTHOGONAL;
	float shadow_param[3] = { 0.0f, 0.5f, 2.0f };

protected:
	static void _bind_methods();

public:
	void set_shadow_mode(ShadowMode p_mode);
	ShadowMode get_shadow_mode() const { return shadow_mode; }
	void set_shadow_param(ShadowParam p_param, float p_value);
	float get_shadow_param(ShadowParam p_param) const;

	DirectionalLight();
};

/// A point light.
class OmniLight : public Light {
	OBJ_TYPE(OmniLight, Light);

protected:
	static void _bind_methods();

public:
	OmniLight();
};

/// A cone of light along the node's -Z.
class SpotLight : public Light {
	OBJ_TYPE(SpotLight, Light);

protected:
	static void _bind_methods();

public:
	SpotLight();
};

#endif // VARLO_SCENE_3D_LIGHT_H
