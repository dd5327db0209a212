/*************************************************************************/
/*  material.h                                                           */
/*************************************************************************/
// Materials: the abstract Material around one visual-server material, with a
// copy of the settings every material has (flags, blend and depth modes, line
// width). Setters store and forward at once; getters answer from the copy,
// which is what scripts read and what files store.
//
// FixedMaterial keeps a fixed set of parameters the server turns into a
// generated shader; ShaderMaterial draws with a Shader and keeps no copy of
// its parameters (the server material is their only store).
// Main thread only.
#ifndef VARLO_SCENE_RESOURCES_MATERIAL_H
#define VARLO_SCENE_RESOURCES_MATERIAL_H

#include "core/resource.h"
#include "core/rid.h"
#include "scene/resources/shader.h"
#include "scene/resources/texture.h"
#include "servers/visual_server.h"

/// Settings shared by every material; only subclasses construct it.
class Material : public Resource {
	OBJ_TYPE(Material, Resource);
	OBJ_SAVE_TYPE(Material);

public:
	// The enumerations of this file have a fixed underlying type, so that a
	// number outside the list, as a script or a stored file may give, is a
	// value the range checks see rather than one no enumerator can hold.

	/// Same numbers as VisualServer::MaterialFlag.
	enum Flag : int {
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
	enum BlendMode : int {
		BLEND_MODE_MIX = VisualServer::MATERIAL_BLEND_MODE_MIX,
		BLEND_MODE_ADD = VisualServer::MATERIAL_BLEND_MODE_ADD,
		BLEND_MODE_SUB = VisualServer::MATERIAL_BLEND_MODE_SUB,
		BLEND_MODE_MUL = VisualServer::MATERIAL_BLEND_MODE_MUL,
		BLEND_MODE_PREMULT_ALPHA = VisualServer::MATERIAL_BLEND_MODE_PREMULT_ALPHA,
	};

	/// Same numbers as VisualServer::MaterialDepthDrawMode.
	enum DepthDrawMode : int {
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

/// A material of fixed parameters, textures and light shader.
class FixedMaterial : public Material {
	OBJ_TYPE(FixedMaterial, Material);

public:
	/// Same numbers as VisualServer::FixedMaterialParam.
	enum Parameter : int {
		PARAM_DIFFUSE = VisualServer::FIXED_MATERIAL_PARAM_DIFFUSE, ///< Color
		PARAM_DETAIL = VisualServer::FIXED_MATERIAL_PARAM_DETAIL, ///< number
		PARAM_SPECULAR = VisualServer::FIXED_MATERIAL_PARAM_SPECULAR, ///< Color
		PARAM_EMISSION = VisualServer::FIXED_MATERIAL_PARAM_EMISSION, ///< Color
		PARAM_SPECULAR_EXP = VisualServer::FIXED_MATERIAL_PARAM_SPECULAR_EXP, ///< number
		PARAM_GLOW = VisualServer::FIXED_MATERIAL_PARAM_GLOW, ///< number
		PARAM_NORMAL = VisualServer::FIXED_MATERIAL_PARAM_NORMAL, ///< number
		PARAM_SHADE_PARAM = VisualServer::FIXED_MATERIAL_PARAM_SHADE_PARAM, ///< number
		PARAM_MAX = VisualServer::FIXED_MATERIAL_PARAM_MAX,
	};

	enum TexCoordMode : int {
		TEXCOORD_UV = VisualServer::FIXED_MATERIAL_TEXCOORD_UV,
		TEXCOORD_UV_TRANSFORM = VisualServer::FIXED_MATERIAL_TEXCOORD_UV_TRANSFORM,
		TEXCOORD_UV2 = VisualServer::FIXED_MATERIAL_TEXCOORD_UV2,
		TEXCOORD_SPHERE = VisualServer::FIXED_MATERIAL_TEXCOORD_SPHERE,
	};

	enum FixedFlag : int {
		FLAG_USE_ALPHA = VisualServer::FIXED_MATERIAL_FLAG_USE_ALPHA,
		FLAG_USE_COLOR_ARRAY = VisualServer::FIXED_MATERIAL_FLAG_USE_COLOR_ARRAY,
		FLAG_USE_POINT_SIZE = VisualServer::FIXED_MATERIAL_FLAG_USE_POINT_SIZE,
		FLAG_DISCARD_ALPHA = VisualServer::FIXED_MATERIAL_FLAG_DISCARD_ALPHA,
		FLAG_USE_XY_NORMALMAP = VisualServer::FIXED_MATERIAL_FLAG_USE_XY_NORMALMAP,
		FLAG_MAX = VisualServer::FIXED_MATERIAL_FLAG_MAX,
	};

	enum LightShader : int {
		LIGHT_SHADER_LAMBERT = VisualServer::FIXED_MATERIAL_LIGHT_SHADER_LAMBERT,
		LIGHT_SHADER_WRAP = VisualServer::FIXED_MATERIAL_LIGHT_SHADER_WRAP,
		LIGHT_SHADER_VELVET = VisualServer::FIXED_MATERIAL_LIGHT_SHADER_VELVET,
		LIGHT_SHADER_TOON = VisualServer::FIXED_MATERIAL_LIGHT_SHADER_TOON,
	};

private:
	Variant param[PARAM_MAX]; // kept with the type given
	Ref<Texture> texture_param[PARAM_MAX];
	TexCoordMode texture_texcoord[PARAM_MAX];
	LightShader light_shader = LIGHT_SHADER_LAMBERT;
	bool fixed_flags[FLAG_MAX];
	float point_size = 1.0f;
	Transform uv_transform;

protected:
	static void _bind_methods();

public:
	/// Colours for the three colour parameters, INT or REAL for the others;
	/// any other value is refused.
	void set_parameter(Parameter p_parameter, const Variant &p_value);
	Variant get_parameter(Parameter p_parameter) const;
	void set_texture(Parameter p_parameter, const Ref<Texture> &p_texture);
	Ref<Texture> get_texture(Parameter p_parameter) const;
	/// An unchanged mode is not sent again.
	void set_texcoord_mode(Parameter p_parameter, TexCoordMode p_mode);
	TexCoordMode get_texcoord_mode(Parameter p_parameter) const;
	void set_light_shader(LightShader p_shader);
	LightShader get_light_shader() const;
	void set_uv_transform(const Transform &p_transform);
	Transform get_uv_transform() const;
	void set_fixed_flag(FixedFlag p_flag, bool p_enabled);
	bool get_fixed_flag(FixedFlag p_flag) const;
	/// A negative size is refused.
	void set_point_size(float p_size);
	float get_point_size() const;

	FixedMaterial();
	~FixedMaterial() override;
};

/// A material drawn by a Shader, showing its uniforms as "shader_param/"
/// properties.
class ShaderMaterial : public Material {
	OBJ_TYPE(ShaderMaterial, Material);

	Ref<Shader> shader;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();
	void _shader_changed();

public:
	/// Null is allowed; listens to the shader's "changed".
	void set_shader(const Ref<Shader> &p_shader);
	Ref<Shader> get_shader() const;
	/// p_param is the uniform's own name, without "shader_param/".
	void set_shader_param(const StringName &p_param, const Variant &p_value);
	Variant get_shader_param(const StringName &p_param) const;

	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	ShaderMaterial();
	~ShaderMaterial() override;
};

#endif // VARLO_SCENE_RESOURCES_MATERIAL_H
