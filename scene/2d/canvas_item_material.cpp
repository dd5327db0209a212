/*************************************************************************/
/*  canvas_item_material.cpp                                             */
/*************************************************************************/
// CanvasItemMaterial: shader, shading mode and the parameter properties.
// Parameter values live in the server material only, so saving or
// inspecting a material reads them back from there.
#include "scene/2d/canvas_item.h"

#include "core/object_type_db.h"

// Keeps a server material in step with its resource: the constructor creates it, the setters
// forward to it and the destructor frees it. The shader and shading mode are also held here, so
// their getters need no server call. Property access handles two fixed names first and then asks
// the shader to translate the rest into uniform names, which is why parameters cannot be reached
// as properties until a shader is set. set_shader accepts null, which clears the shader, but
// refuses one written for another mode and then leaves the old one in place.
void CanvasItemMaterial::set_shader(const Ref<Shader> &p_shader) {
	ERR_FAIL_COND(p_shader.is_valid() && p_shader->get_mode()!=Shader::MODE_CANVAS_ITEM);
	shader = p_shader;
	VisualServer::get_singleton()->canvas_item_material_set_shader(material, shader.is_valid() ? shader->get_rid() : RID());
	emit_changed();
}

Ref<Shader> CanvasItemMaterial::get_shader() const {
	return shader;
}

// Takes the uniform's own name and sends it straight on, without the translation _set does and
// without needing a shader to be set.
void CanvasItemMaterial::set_shader_param(const StringName &p_param, const Variant &p_value) {
	VisualServer::get_singleton()->canvas_item_material_set_shader_param(material, p_param, p_value);
}

Variant CanvasItemMaterial::get_shader_param(const StringName &p_param) const {
	return VisualServer::get_singleton()->canvas_item_material_get_shader_param(material, p_param);
}

void CanvasItemMaterial::set_shading_mode(ShadingMode p_mode) {
	// The server's enumeration has no room for other values: reading one
	// back there is undefined.
	ERR_FAIL_INDEX(p_mode, 3);
	shading_mode = p_mode;
	VisualServer::get_singleton()->canvas_item_material_set_shading_mode(material, VisualServer::CanvasItemShadingMode(p_mode));
}

CanvasItemMaterial::ShadingMode CanvasItemMaterial::get_shading_mode() const {
	return shading_mode;
}

RID CanvasItemMaterial::get_rid() const {
	return material;
}

bool CanvasItemMaterial::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == "shader/shader") {
		set_shader(p_value);
		// True means the name was recognised. set_shader reports a refused shader itself, so the
		// result does not tell whether the value was taken.
		return true;
	}
	if (p_name == "shader/shading_mode") {
		set_shading_mode(ShadingMode(int(p_value)));
		return true;
	}
	if (shader.is_null())
		return false;

	StringName uniform = shader->remap_param(p_name);
	if (uniform == StringName()) {
		// A name the shader does not know is still accepted with this prefix: "param/glow" has 10
		// characters, so the last 4 are kept and the uniform is "glow". Other names return false,
		// leaving them unhandled.
		const String name = p_name;
		if (!name.begins_with("param/"))
			return false;
		uniform = name.substr(6, name.length() - 6);
	}
	VisualServer::get_singleton()->canvas_item_material_set_shader_param(material, uniform, p_value);
	return true;
}

bool CanvasItemMaterial::_get(const StringName &p_name, Variant &r_ret) const {
	if (p_name == "shader/shader") {
		r_ret = shader;
		return true;
	}
	if (p_name == "shader/shading_mode") {
		r_ret = int(shading_mode);
		return true;
	}
	if (shader.is_null())
		return false;

	const StringName uniform = shader->remap_param(p_name);
	// Reading relies on the shader's translation alone; the "param/" form accepted by _set is not
	// looked up here.
	if (uniform == StringName())
		return false;
	r_ret = VisualServer::get_singleton()->canvas_item_material_get_shader_param(material, uniform);
	return true;
}

// The shader is listed before its parameters, so when properties are restored in this order it is
// already in place to translate their names.
void CanvasItemMaterial::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::OBJECT, "shader/shader", PROPERTY_HINT_RESOURCE_TYPE, "CanvasItemShader,CanvasItemShaderGraph"));
	// The three labels follow the mode values 0 to 2, the range set_shading_mode accepts.
	p_list->push_back(PropertyInfo(Variant::INT, "shader/shading_mode", PROPERTY_HINT_ENUM, "Normal,Unshaded,Light Only"));
	if (shader.is_valid())
		shader->get_param_list(p_list);
}

void CanvasItemMaterial::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	const String f = p_function;
	// Offers names only for the first argument. A parameter listed as "shader_param/glow" is
	// offered as "glow" in quotes, the bare uniform name both methods take.
	if ((f == "get_shader_param" || f == "set_shader_param") && p_idx == 0 && shader.is_valid()) {
		List<PropertyInfo> params;
		shader->get_param_list(&params);
		for (List<PropertyInfo>::Element *E = params.front(); E; E = E->next())
			r_options->push_back("\"" + E->get().name.replace_first("shader_param/", "") + "\"");
	}
	Resource::get_argument_options(p_function, p_idx, r_options);
}

void CanvasItemMaterial::_bind_methods() {
	const StringName type = get_type_static();
	ObjectTypeDB::bind_method("set_shader", &CanvasItemMaterial::set_shader);
	ObjectTypeDB::bind_method("get_shader:Shader", &CanvasItemMaterial::get_shader);
	ObjectTypeDB::bind_method("set_shader_param", &CanvasItemMaterial::set_shader_param);
	ObjectTypeDB::bind_method("get_shader_param", &CanvasItemMaterial::get_shader_param);
	ObjectTypeDB::bind_method("set_shading_mode", &CanvasItemMaterial::set_shading_mode);
	ObjectTypeDB::bind_method("get_shading_mode", &CanvasItemMaterial::get_shading_mode);
	ObjectTypeDB::bind_integer_constant(type, "SHADING_NORMAL", SHADING_NORMAL);
	ObjectTypeDB::bind_integer_constant(type, "SHADING_UNSHADED", SHADING_UNSHADED);
	ObjectTypeDB::bind_integer_constant(type, "SHADING_ONLY_LIGHT", SHADING_ONLY_LIGHT);
}

CanvasItemMaterial::CanvasItemMaterial() {
	material = VisualServer::get_singleton()->canvas_item_material_create();
}

CanvasItemMaterial::~CanvasItemMaterial() {
	VisualServer::get_singleton()->free(material);
}
