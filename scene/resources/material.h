/*************************************************************************/
/*  material.h                                                           */
/*************************************************************************/
// Materials: the abstract Material around one visual-server material, with a
// copy of the settings every material has (flags, blend and depth modes, line
// width). Setters store and forward at once; getters answer from the copy,
// which is what scripts read and what files store.
//
// FixedMaterial and ShaderMaterial live in their own headers.
// Main thread only.
#ifndef VARLO_SCENE_RESOURCES_MATERIAL_H
#define VARLO_SCENE_RESOURCES_MATERIAL_H

#include "core/resource.h"
#include "core/rid.h"
#include "servers/visual_server.h"

/// Settings shared by every material; only subclasses construct it.
class Material : public Resource {
	OBJ_TYPE(Material, Resource);
	OBJ_SAVE_TYPE(Material);

public:
	/// Same numbers as VisualServer::MaterialFlag.
	enum Flag {
		FLAG_VISIBLE = VisualServer::MATERIAL_FLAG_VISIBLE,
		FLAG_DOUBLE_SIDED = VisualServer::MATERIAL_FLAG_DOUBLE_SIDED,
		FLAG_INVERT_FACES = VisualServer::MATERIAL_FLAG_INVERT_FACES,
		FLAG_UNSHADED = VisualServer::MATERIAL_FLAG_UNSHADED,
		FLAG_ONTOP = VisualServer::MATERIAL_FLAG_ONTOP,
		FLAG_LIGHTMAP_ON_UV2 = VisualServer::MATERIAL_FLAG_LIGHTMAP_ON_UV2,
		FLAG_COLOR_ARRAY_SRGB = VisualServer::MATERIAL_FLAG_COLOR_ARRAY_SRGB,
		FLAG_MAX = VisualServer::MATERIAL_FLAG_MAX,
	};

	/// Same numbers as VisualServer::MaterialBlendMode.
	enum BlendMode {
		BLEND_MODE_MIX = VisualServer::MATERIAL_BLEND_MODE_MIX,
		BLEND_MODE_ADD = VisualServer::MATERIAL_BLEND_MODE_ADD,
		BLEND_MODE_SUB = VisualServer::MATERIAL_BLEND_MODE_SUB,
		BLEND_MODE_MUL = VisualServer::MATERIAL_BLEND_MODE_MUL,
		BLEND_MODE_PREMULT_ALPHA = VisualServer::MATERIAL_BLEND_MODE_PREMULT_ALPHA,
	};

	/// Same numbers as VisualServer::MaterialDepthDrawMode.
	enum DepthDrawMode {
		DEPTH_DRAW_ALWAYS = VisualServer::MATERIAL_DEPTH_DRAW_ALWAYS,
		DEPTH_DRAW_OPAQUE_ONLY = VisualServer::MATERIAL_DEPTH_DRAW_OPAQUE_ONLY,
		DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA = VisualServer::MATERIAL_DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA,
		DEPTH_DRAW_NEVER = VisualServer::MATERIAL_DEPTH_DRAW_NEVER,
	};

private:
	BlendMode blend_mode = BLEND_MODE_MIX;
	bool flags[FLAG_MAX];
	float line_width = 1.0f;
	DepthDrawMode depth_draw_mode = DEPTH_DRAW_OPAQUE_ONLY;
	RID material; // owned

protected:
	static void _bind_methods();

	/// Takes ownership of a server material the subclass has just created
	/// and sends it the initial values.
	explicit Material(const RID &p_material);

public:
	/// A flag outside 0..FLAG_MAX-1 is reported and changes nothing.
	void set_flag(Flag p_flag, bool p_enabled);
	bool get_flag(Flag p_flag) const;
	/// Every mode of BlendMode is admitted.
	void set_blend_mode(BlendMode p_blend_mode);
	BlendMode get_blend_mode() const;
	void set_depth_draw_mode(DepthDrawMode p_depth_draw_mode);
	DepthDrawMode get_depth_draw_mode() const;
	void set_line_width(float p_width);
	float get_line_width() const;

	String get_base_extension() const override { return "mtl"; }
	/// The server material.
	RID get_rid() const override;

	/// Claims "mtl" for Material in the type registry.
	static void register_custom_data_to_otdb();

	~Material() override;
};

#endif // VARLO_SCENE_RESOURCES_MATERIAL_H
