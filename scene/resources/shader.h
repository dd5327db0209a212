/*************************************************************************/
/*  shader.h                                                             */
/*************************************************************************/
// Shader: the resource around one visual-server shader. The server keeps
// the mode and the three code texts and compiles them; the resource keeps
// the map from "shader_param/<uniform>" property names to uniform names that
// materials use to expose the parameters, and one default texture per
// parameter. Stored as one "_code" dictionary.
//
// MaterialShader and CanvasItemShader fix the mode; ShaderGraph derives from
// Shader and writes its compiled code through set_code.
// Main thread only.
#ifndef VARLO_SCENE_RESOURCES_SHADER_H
#define VARLO_SCENE_RESOURCES_SHADER_H

#include "core/hash_map.h"
#include "core/io/resource_loader.h"
#include "core/map.h"
#include "core/resource.h"
#include "core/rid.h"
#include "scene/resources/texture.h"
#include "servers/visual_server.h"

/// A shader program of one mode, owned by the visual server.
class Shader : public Resource {
	OBJ_TYPE(Shader, Resource);
	OBJ_SAVE_TYPE(Shader);

public:
	/// Same numbers as VisualServer::ShaderMode.
	enum Mode : int {
		MODE_MATERIAL,
		MODE_CANVAS_ITEM,
		MODE_POST_PROCESS,
		MODE_MAX,
	};

private:
	RID shader; // owned
	// The mode given at construction. The server's never changes after it
	// (nothing calls shader_set_mode), so the copy answers for it, also on
	// servers that keep no modes.
	Mode mode;
	// "shader_param/<uniform>" -> uniform, rebuilt by get_param_list.
	mutable HashMap<StringName, StringName, StringNameHasher> params_cache;
	mutable bool params_cache_dirty = true;
	Map<StringName, Ref<Texture>> default_textures; // only valid textures

protected:
	static void _bind_methods();

public:
	/// The mode given at construction, which is the server's.
	Mode get_mode() const;
	/// Replaces the three code parts and emits "changed"; the parameter map
	/// goes stale. The server compiles and reports errors.
	void set_code(const String &p_vertex, const String &p_fragment, const String &p_light, int p_fragment_ofs = 0, int p_light_ofs = 0);
	String get_vertex_code() const;
	String get_fragment_code() const;
	String get_light_code() const;
	/// One property per uniform, "shader_param/<uniform>"; RID uniforms are
	/// listed as OBJECT. Appends; rebuilds the parameter map. May be null.
	void get_param_list(List<PropertyInfo> *p_params) const;
	/// Whether a "shader_param/" name is one of the shader's.
	bool has_param(const StringName &p_param) const;
	/// The uniform behind a parameter property name, or an empty name.
	StringName remap_param(const StringName &p_param) const;
	/// A null texture removes the entry; the server is told either way.
	void set_default_texture_param(const StringName &p_param, const Ref<Texture> &p_texture);
	Ref<Texture> get_default_texture_param(const StringName &p_param) const;
	void get_default_texture_param_list(List<StringName> *r_textures) const;

	/// The stored form: the three codes, zero offsets, "default_tex" pairs.
	Dictionary _get_code();
	/// Needs "fragment" and "vertex"; an odd "default_tex" is skipped.
	void _set_code(const Dictionary &p_string);

	String get_base_extension() const override { return "shd"; }
	/// The server shader.
	RID get_rid() const override;

	/// Claims "shd" for Shader in the type registry.
	static void register_custom_data_to_otdb();

	explicit Shader(Mode p_mode = MODE_MATERIAL);
	~Shader() override;
};

/// A shader of 3D materials.
class MaterialShader : public Shader {
	OBJ_TYPE(MaterialShader, Shader);

public:
	MaterialShader() :
			Shader(MODE_MATERIAL) {}
};

/// A shader of 2D canvas items.
class CanvasItemShader : public Shader {
	OBJ_TYPE(CanvasItemShader, Shader);

public:
	CanvasItemShader() :
			Shader(MODE_CANVAS_ITEM) {}
};

/// Loads ".shader" text files ("[params]", "[vertex]", "[fragment]") into a
/// MaterialShader. A "tex" parameter becomes the parameter's default
/// texture; other parameter values have no store and are reported ignored.
class ResourceFormatLoaderShader : public ResourceFormatLoader {
public:
	RES load(const String &p_path, const String &p_original_path = "") override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // VARLO_SCENE_RESOURCES_SHADER_H
