/*************************************************************************/
/*  shader.cpp                                                           */
/*************************************************************************/
#include "scene/resources/shader.h"

#include "core/object_type_db.h"

Shader::Mode Shader::get_mode() const {
	return mode;
}

void Shader::set_code(const String &p_vertex, const String &p_fragment, const String &p_light, int p_fragment_ofs, int p_light_ofs) {
	VisualServer::get_singleton()->shader_set_code(shader, p_vertex, p_fragment, p_light, 0, p_fragment_ofs, p_light_ofs);
	params_cache_dirty = true;
	emit_changed();
}

void Shader::get_param_list(List<PropertyInfo> *p_params) const {
	ERR_FAIL_NULL(p_params);
	List<PropertyInfo> local;
	VisualServer::get_singleton()->shader_get_param_list(shader, &local);
	params_cache.clear();
	params_cache_dirty = false;
	for (List<PropertyInfo>::Element *E = local.front(); E; E = E->next()) {
		PropertyInfo pi = E->get();
		const StringName uniform = pi.name;
		pi.name = "shader_param/" + pi.name;
		params_cache[pi.name] = uniform;
		if (pi.type == Variant::_RID)
			pi.type = Variant::OBJECT;
		p_params->push_back(pi);
	}
}

StringName Shader::remap_param(const StringName &p_param) const {
	if (params_cache_dirty) {
		List<PropertyInfo> discard;
		get_param_list(&discard);
	}
	const StringName *uniform = params_cache.getptr(p_param);
	return uniform ? *uniform : StringName();
}

RID Shader::get_rid() const {
	return shader;
}

void Shader::_bind_methods() {
	ObjectTypeDB::bind_method("get_mode", &Shader::get_mode);
	ObjectTypeDB::bind_method("set_code", &Shader::set_code, 0, 0);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MODE_MATERIAL", MODE_MATERIAL);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MODE_CANVAS_ITEM", MODE_CANVAS_ITEM);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MODE_POST_PROCESS", MODE_POST_PROCESS);
}

Shader::Shader(Mode p_mode) :
		mode(p_mode) {
	shader = VisualServer::get_singleton()->shader_create(VisualServer::ShaderMode(p_mode));
}

Shader::~Shader() {
	VisualServer::get_singleton()->free(shader);
}
