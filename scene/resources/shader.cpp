/*************************************************************************/
/*  shader.cpp                                                           */
/*************************************************************************/
#include "scene/resources/shader.h"

#include "core/object_type_db.h"

// Wraps one visual-server shader. The code texts live in the server and are read back from it,
// while the resource holds the default textures and a cache that maps "shader_param/" names to
// uniform names. set_code marks the cache stale, and the next listing or lookup rebuilds it from
// the server. For storage, the texts and textures are packed into one dictionary and restored
// through the same setters that callers use.
Shader::Mode Shader::get_mode() const {
	return (Mode)VisualServer::get_singleton()->shader_get_mode(shader);
}

void Shader::set_code(const String &p_vertex, const String &p_fragment, const String &p_light, int p_fragment_ofs, int p_light_ofs) {
	VisualServer::get_singleton()->shader_set_code(shader, p_vertex, p_fragment, p_light, 0, p_fragment_ofs, p_light_ofs);
	// New code may declare other uniforms. The flag is set before the signal, so a listener that
	// calls has_param at once already gets a rebuilt cache.
	params_cache_dirty = true;
	emit_changed();
}

String Shader::get_vertex_code() const {
	return VisualServer::get_singleton()->shader_get_vertex_code(shader);
}

String Shader::get_fragment_code() const {
	return VisualServer::get_singleton()->shader_get_fragment_code(shader);
}

String Shader::get_light_code() const {
	return VisualServer::get_singleton()->shader_get_light_code(shader);
}

// Does two jobs: it rebuilds the cache on every call and, when p_params is given, appends the
// parameters to it. has_param and remap_param pass null to get the rebuild alone.
void Shader::get_param_list(List<PropertyInfo> *p_params) const {
	List<PropertyInfo> local;
	VisualServer::get_singleton()->shader_get_param_list(shader, &local);
	// Cleared first so that uniforms no longer in the code do not linger.
	params_cache.clear();
	params_cache_dirty = false;
	for (List<PropertyInfo>::Element *E = local.front(); E; E = E->next()) {
		PropertyInfo pi = E->get();
		// Taken before the prefix is added: for a uniform "tint" the cache gets
		// "shader_param/tint" as the key and "tint" as the value.
		const StringName uniform = pi.name;
		pi.name = "shader_param/" + pi.name;
		params_cache[pi.name] = uniform;
		if (!p_params)
			continue;
		// A uniform that the server types as a RID is listed as an object, because the property
		// holds a resource and not a server handle.
		if (pi.type == Variant::_RID)
			pi.type = Variant::OBJECT;
		p_params->push_back(pi);
	}
}

bool Shader::has_param(const StringName &p_param) const {
	if (params_cache_dirty)
		get_param_list(nullptr);
	// Expects the prefixed name: "shader_param/tint" is found where plain "tint" is not.
	return params_cache.has(p_param);
}

StringName Shader::remap_param(const StringName &p_param) const {
	if (params_cache_dirty)
		get_param_list(nullptr);
	// The lookup yields null for an unknown name and adds nothing to the cache; the caller then
	// gets the empty name.
	const StringName *uniform = params_cache.getptr(p_param);
	return uniform ? *uniform : StringName();
}

void Shader::set_default_texture_param(const StringName &p_param, const Ref<Texture> &p_texture) {
	if (p_texture.is_valid()) {
		// The reference kept here holds the texture alive, while the server is given only its RID.
		// The name goes to the server as it is, without remap_param.
		default_textures[p_param] = p_texture;
		VisualServer::get_singleton()->shader_set_default_texture_param(shader, p_param, p_texture->get_rid());
	} else {
		// A null texture clears the entry on both sides, so it is also left out of the stored
		// form.
		default_textures.erase(p_param);
		VisualServer::get_singleton()->shader_set_default_texture_param(shader, p_param, RID());
	}
}

Ref<Texture> Shader::get_default_texture_param(const StringName &p_param) const {
	const Map<StringName, Ref<Texture>>::Element *E = default_textures.find(p_param);
	return E ? E->get() : Ref<Texture>();
}

void Shader::get_default_texture_param_list(List<StringName> *r_textures) const {
	for (const Map<StringName, Ref<Texture>>::Element *E = default_textures.front(); E; E = E->next())
		r_textures->push_back(E->key());
}

Dictionary Shader::_get_code() {
	Dictionary c;
	c["fragment"] = get_fragment_code();
	// The offsets are written as 0, and _set_code passes 0 without reading them.
	c["fragment_ofs"] = 0;
	c["vertex"] = get_vertex_code();
	c["vertex_ofs"] = 0;
	c["light"] = get_light_code();
	c["light_ofs"] = 0;
	if (default_textures.size()) {
		// A flat list of pairs, name first: two textures give four elements.
		Array arr;
		for (Map<StringName, Ref<Texture>>::Element *E = default_textures.front(); E; E = E->next()) {
			arr.push_back(String(E->key()));
			arr.push_back(E->get());
		}
		c["default_tex"] = arr;
	}
	return c;
}

void Shader::_set_code(const Dictionary &p_string) {
	// Both required texts are checked before anything is set; "light" may be missing and then
	// counts as empty.
	ERR_FAIL_COND(!p_string.has("fragment"));
	ERR_FAIL_COND(!p_string.has("vertex"));
	const String light = p_string.has("light") ? String(p_string["light"]) : String();
	set_code(p_string["vertex"], p_string["fragment"], light, 0, 0);
	if (p_string.has("default_tex")) {
		const Array arr = p_string["default_tex"];
		// An odd count cannot be split into pairs, so the whole list is ignored, while the code
		// set above stays.
		if ((arr.size() & 1) == 0) {
			for (int i = 0; i < arr.size(); i += 2)
				set_default_texture_param(String(arr[i]), arr[i + 1]);
		}
	}
}

RID Shader::get_rid() const {
	return shader;
}

void Shader::_bind_methods() {
	ObjectTypeDB::bind_method("get_mode", &Shader::get_mode);
	// The two defaults belong to the trailing offsets, so a script can pass just the three texts.
	ObjectTypeDB::bind_method("set_code", &Shader::set_code, Variant(0), Variant(0));
	ObjectTypeDB::bind_method("get_vertex_code", &Shader::get_vertex_code);
	ObjectTypeDB::bind_method("get_fragment_code", &Shader::get_fragment_code);
	ObjectTypeDB::bind_method("get_light_code", &Shader::get_light_code);
	ObjectTypeDB::bind_method("set_default_texture_param", &Shader::set_default_texture_param);
	ObjectTypeDB::bind_method("get_default_texture_param:Texture", &Shader::get_default_texture_param);
	ObjectTypeDB::bind_method("has_param", &Shader::has_param);
	ObjectTypeDB::bind_method("_set_code", &Shader::_set_code);
	ObjectTypeDB::bind_method("_get_code", &Shader::_get_code);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::DICTIONARY, "_code", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_code", "_get_code");
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MODE_MATERIAL", MODE_MATERIAL);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MODE_CANVAS_ITEM", MODE_CANVAS_ITEM);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MODE_POST_PROCESS", MODE_POST_PROCESS);
}

void Shader::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("shd", "Shader");
}

Shader::Shader(Mode p_mode) {
	// The cast, and the one back in get_mode, need Mode to keep the server's values.
	shader = VisualServer::get_singleton()->shader_create(VisualServer::ShaderMode(p_mode));
}

Shader::~Shader() {
	// Members are destroyed after this body, so the references to the default textures are dropped
	// only once the shader is freed.
	VisualServer::get_singleton()->free(shader);
}
