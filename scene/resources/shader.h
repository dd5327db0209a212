/*************************************************************************/
/*  shader.h                                                             */
/*************************************************************************/
// Shader: the resource around one visual-server shader (its mode and code),
// with the map from "shader_param/<uniform>" property names to uniform names
// that materials use to expose the parameters.
//
// Only what 2D materials need: mode, code, the parameter list and the map.
// Main thread only.
#ifndef VARLO_SCENE_RESOURCES_SHADER_H
#define VARLO_SCENE_RESOURCES_SHADER_H

#include "core/hash_map.h"
#include "core/resource.h"
#include "core/rid.h"
#include "servers/visual_server.h"

/// A shader program of one mode, owned by the visual server.
class Shader : public Resource {
	OBJ_TYPE(Shader, Resource);

public:
	/// Same numbers as VisualServer::ShaderMode.
	enum Mode {
		MODE_MATERIAL,
		MODE_CANVAS_ITEM,
		MODE_POST_PROCESS,
	};

private:
	RID shader; // owned
	Mode mode;
	// "shader_param/<uniform>" -> uniform, rebuilt by get_param_list.
	mutable HashMap<StringName, StringName, StringNameHasher> params_cache;
	mutable bool params_cache_dirty = true;

protected:
	static void _bind_methods();

public:
	/// The mode given at construction.
	Mode get_mode() const;
	/// Replaces the three code parts; the parameter map goes stale.
	void set_code(const String &p_vertex, const String &p_fragment, const String &p_light, int p_fragment_ofs = 0, int p_light_ofs = 0);
	/// One property per uniform, "shader_param/<uniform>"; RID uniforms are
	/// listed as OBJECT. Rebuilds the parameter map.
	void get_param_list(List<PropertyInfo> *p_params) const;
	/// The uniform behind a parameter property name, or an empty name.
	StringName remap_param(const StringName &p_param) const;
	/// The server shader.
	RID get_rid() const override;

	explicit Shader(Mode p_mode = MODE_MATERIAL);
	~Shader() override;
};

#endif // VARLO_SCENE_RESOURCES_SHADER_H
