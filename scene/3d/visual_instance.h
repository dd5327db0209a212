/*************************************************************************/
/*  visual_instance.h                                                    */
/*************************************************************************/
// VisualInstance: a Spatial that owns one visual-server instance and keeps
// it in step with the node: in the scenario of the node's World while the
// node is in the world, at the node's global transform (pushed once per
// flush), linked to the nearest enclosing Room, on the node's layers. What
// the instance draws (its base) is the subclass's choice, through set_base.
//
// GeometryInstance adds what drawable geometry carries: the geometry flags
// (the visible one combined with the inherited visibility), a material
// override, a draw range, an extra culling margin and the link to the
// nearest BakedLightInstance above it (or to a nearer BakedLightSampler).
#ifndef VARLO_SCENE_3D_VISUAL_INSTANCE_H
#define VARLO_SCENE_3D_VISUAL_INSTANCE_H

#include "core/dvector.h"
#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "scene/3d/spatial.h"
#include "scene/resources/material.h"
#include "servers/visual_server.h"

class BakedLightInstance;

/// A Spatial with a visual-server instance.
class VisualInstance : public Spatial {
	OBJ_TYPE(VisualInstance, Spatial);

	RID instance;
	uint32_t layers = 1;

	RID _get_visual_instance_rid() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Purposes a caller asks get_faces for.
	enum GetFacesFlags {
		FACES_SOLID = 1,
		FACES_ENCLOSING = 2,
		FACES_DYNAMIC = 4,
	};

	RID get_instance() const { return instance; }
	/// What the instance draws; empty for nothing.
	void set_base(const RID &p_base);
	void set_layer_mask(uint32_t p_mask);
	uint32_t get_layer_mask() const { return layers; }

	/// The box of what the node draws, local space.
	virtual AABB get_aabb() const = 0;
	/// The triangles of what the node draws, local space.
	virtual DVector<Face3> get_faces(uint32_t p_usage_flags) const = 0;
	/// get_aabb() carried into world space.
	virtual AABB get_transformed_aabb() const;

	VisualInstance();
	~VisualInstance();
};

/// A VisualInstance for drawable geometry.
class GeometryInstance : public VisualInstance {
	OBJ_TYPE(GeometryInstance, VisualInstance);

public:
	/// The server's instance flags of the same names.
	enum Flags : int {
		FLAG_VISIBLE = VisualServer::INSTANCE_FLAG_VISIBLE,
		FLAG_BILLBOARD = VisualServer::INSTANCE_FLAG_BILLBOARD,
		FLAG_BILLBOARD_FIX_Y = VisualServer::INSTANCE_FLAG_BILLBOARD_FIX_Y,
		FLAG_CAST_SHADOW = VisualServer::INSTANCE_FLAG_CAST_SHADOW,
		FLAG_RECEIVE_SHADOWS = VisualServer::INSTANCE_FLAG_RECEIVE_SHADOWS,
		FLAG_DEPH_SCALE = VisualServer::INSTANCE_FLAG_DEPH_SCALE,
		FLAG_VISIBLE_IN_ALL_ROOMS = VisualServer::INSTANCE_FLAG_VISIBLE_IN_ALL_ROOMS,
		FLAG_USE_BAKED_LIGHT = VisualServer::INSTANCE_FLAG_USE_BAKED_LIGHT,
		FLAG_MAX = VisualServer::INSTANCE_FLAG_MAX,
	};

private:
	bool flags[FLAG_MAX] = {};
	Ref<Material> material_override;
	float draw_begin = 0;
	float draw_end = 0;
	BakedLightInstance *baked_light_instance = nullptr;
	int baked_light_texture_id = 0;
	float extra_cull_margin = 0;

	void _disconnect_baked_light();

protected:
	void _notification(int p_what);
	static void _bind_methods();

	void _find_baked_light();
	void _update_visibility();

public:
	void set_flag(Flags p_flag, bool p_value);
	bool get_flag(Flags p_flag) const;

	void set_material_override(const Ref<Material> &p_material);
	Ref<Material> get_material_override() const;

	void set_draw_range_begin(float p_dist);
	float get_draw_range_begin() const { return draw_begin; }
	void set_draw_range_end(float p_dist);
	float get_draw_range_end() const { return draw_end; }

	/// Refuses a negative margin.
	void set_extra_cull_margin(float p_margin);
	float get_extra_cull_margin() const { return extra_cull_margin; }

	void set_baked_light_texture_id(int p_id);
	int get_baked_light_texture_id() const { return baked_light_texture_id; }

	/// Sends the remembered baked light (or none) to the server.
	void _baked_light_changed();

	GeometryInstance();
	~GeometryInstance() {}
};

#endif // VARLO_SCENE_3D_VISUAL_INSTANCE_H
