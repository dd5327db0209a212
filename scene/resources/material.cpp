/*************************************************************************/
/*  material.cpp                                                         */
/*************************************************************************/
// Material, FixedMaterial and ShaderMaterial.
//
// The constructors send every initial value the resource keeps that a new
// server material does not already hold (the lightmap flag, the sRGB colour
// flag, the shade parameter), so that what a script reads, what a file
// stores and what is drawn agree from the start.
#include "scene/resources/material.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

/*************************************************************************/
/*  Material                                                             */
/*************************************************************************/

namespace {

// Runs parallel to material_flag_indices: entry i of one belongs to entry i of the other. The
// names become part of the property paths, such as "flags/on_top", so renaming one changes the key
// that saved materials use.
const char *const material_flag_names[Material::FLAG_MAX] = {
	"visible", "double_sided", "invert_faces", "unshaded", "on_top", "lightmap_on_uv2", "colarray_is_srgb"
};
// Maps the position of a name to its flag value, which _bind_methods passes as the property index.
// A new flag needs an entry in both tables at the same position.
const Material::Flag material_flag_indices[Material::FLAG_MAX] = {
	Material::FLAG_VISIBLE, Material::FLAG_DOUBLE_SIDED, Material::FLAG_INVERT_FACES, Material::FLAG_UNSHADED,
	Material::FLAG_ONTOP, Material::FLAG_LIGHTMAP_ON_UV2, Material::FLAG_COLOR_ARRAY_SRGB
};

} // namespace

// Updates the local copy, which get_flag reads, and the server together. The cast is a plain
// conversion, so the two flag enums have to agree number for number. An index out of range is
// refused before it can reach the array.
void Material::set_flag(Flag p_flag, bool p_enabled) {
	ERR_FAIL_INDEX(p_flag, FLAG_MAX);
	flags[p_flag] = p_enabled;
	VisualServer::get_singleton()->material_set_flag(material, (VisualServer::MaterialFlag)p_flag, p_enabled);
}

bool Material::get_flag(Flag p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

void Material::set_blend_mode(BlendMode p_blend_mode) {
	// All five server modes draw; the editor hint names four of them.
	ERR_FAIL_INDEX(p_blend_mode, 5);
	// The field and the server are changed only after the range check, so a refused mode leaves
	// the two in agreement.
	blend_mode = p_blend_mode;
	VisualServer::get_singleton()->material_set_blend_mode(material, (VisualServer::MaterialBlendMode)p_blend_mode);
}

Material::BlendMode Material::get_blend_mode() const {
	return blend_mode;
}

// The value is cast straight to the server's enum, so both enums have to use the same numbers.
void Material::set_depth_draw_mode(DepthDrawMode p_depth_draw_mode) {
	depth_draw_mode = p_depth_draw_mode;
	VisualServer::get_singleton()->material_set_depth_draw_mode(material, (VisualServer::MaterialDepthDrawMode)p_depth_draw_mode);
}

Material::DepthDrawMode Material::get_depth_draw_mode() const {
	return depth_draw_mode;
}

void Material::set_line_width(float p_width) {
	line_width = p_width;
	VisualServer::get_singleton()->material_set_line_width(material, p_width);
}

float Material::get_line_width() const {
	return line_width;
}

// Created by the derived class's constructor and kept for the whole life of the object, so users
// may hold on to it while they hold the material.
RID Material::get_rid() const {
	return material;
}

void Material::_bind_methods() {
	ObjectTypeDB::bind_method("set_flag", &Material::set_flag);
	ObjectTypeDB::bind_method("get_flag", &Material::get_flag);
	ObjectTypeDB::bind_method("set_blend_mode", &Material::set_blend_mode);
	ObjectTypeDB::bind_method("get_blend_mode", &Material::get_blend_mode);
	ObjectTypeDB::bind_method("set_line_width", &Material::set_line_width);
	ObjectTypeDB::bind_method("get_line_width", &Material::get_line_width);
	ObjectTypeDB::bind_method("set_depth_draw_mode", &Material::set_depth_draw_mode);
	ObjectTypeDB::bind_method("get_depth_draw_mode", &Material::get_depth_draw_mode);

	const StringName type = get_type_static();
	for (int i = 0; i < FLAG_MAX; i++)
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, String("flags/") + material_flag_names[i]), "set_flag", "get_flag", material_flag_indices[i]);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "params/blend_mode", PROPERTY_HINT_ENUM, "Mix,Add,Sub,PMAlpha"), "set_blend_mode", "get_blend_mode");
	// An enum hint labels values by position, so the labels have to stay in the order of the
	// DepthDrawMode values.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "params/depth_draw", PROPERTY_HINT_ENUM, "Always,Opaque Only,Pre-Pass Alpha,Never"), "set_depth_draw_mode", "get_depth_draw_mode");
	// The range guides the editor's control; set_line_width itself passes on whatever it is given.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/line_width", PROPERTY_HINT_RANGE, "0.1,32.0,0.1"), "set_line_width", "get_line_width");

	ObjectTypeDB::bind_integer_constant(type, "FLAG_VISIBLE", FLAG_VISIBLE);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_DOUBLE_SIDED", FLAG_DOUBLE_SIDED);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_INVERT_FACES", FLAG_INVERT_FACES);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_UNSHADED", FLAG_UNSHADED);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_ONTOP", FLAG_ONTOP);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_LIGHTMAP_ON_UV2", FLAG_LIGHTMAP_ON_UV2);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_COLOR_ARRAY_SRGB", FLAG_COLOR_ARRAY_SRGB);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_MAX", FLAG_MAX);
	ObjectTypeDB::bind_integer_constant(type, "DEPTH_DRAW_ALWAYS", DEPTH_DRAW_ALWAYS);
	ObjectTypeDB::bind_integer_constant(type, "DEPTH_DRAW_OPAQUE_ONLY", DEPTH_DRAW_OPAQUE_ONLY);
	ObjectTypeDB::bind_integer_constant(type, "DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA", DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA);
	ObjectTypeDB::bind_integer_constant(type, "DEPTH_DRAW_NEVER", DEPTH_DRAW_NEVER);
	ObjectTypeDB::bind_integer_constant(type, "BLEND_MODE_MIX", BLEND_MODE_MIX);
	ObjectTypeDB::bind_integer_constant(type, "BLEND_MODE_ADD", BLEND_MODE_ADD);
	ObjectTypeDB::bind_integer_constant(type, "BLEND_MODE_SUB", BLEND_MODE_SUB);
	ObjectTypeDB::bind_integer_constant(type, "BLEND_MODE_MUL", BLEND_MODE_MUL);
	ObjectTypeDB::bind_integer_constant(type, "BLEND_MODE_PREMULT_ALPHA", BLEND_MODE_PREMULT_ALPHA);
}

void Material::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("mtl", get_type_static());
}

// Takes over a server material that the derived class has just created, which is how a fixed and a
// shader material can share this base. The destructor frees it.
Material::Material(const RID &p_material) :
		material(p_material) {
	for (int i = 0; i < FLAG_MAX; i++)
		flags[i] = false;
	// Written straight into the array without a server call, because a new server material is
	// already visible. The loop has to run first, or it would wipe this out again.
	flags[FLAG_VISIBLE] = true;
	// A new server material starts with this flag off.
	set_flag(FLAG_LIGHTMAP_ON_UV2, true);
}

// Frees the server material for both derived classes, so their own destructors must not free it a
// second time.
Material::~Material() {
	VisualServer::get_singleton()->free(material);
}

/*************************************************************************/
/*  FixedMaterial                                                        */
/*************************************************************************/

namespace {

// Indexed by Parameter: the binding loop uses one number both to pick a name and as the parameter
// value, so the order has to follow the enum. The names end up in property paths such as
// "textures/glow".
const char *const fixed_material_param_names[FixedMaterial::PARAM_MAX] = {
	"diffuse", "detail", "specular", "emission", "specular_exp", "glow", "normal", "shade_param"
};

} // namespace

// Diffuse, specular and emission take a colour; the other parameters take an integer or a real.
// Anything else is refused before the local copy or the server changes. Only the type is checked,
// so numbers are neither clamped nor converted: an INT 40 is read back as an INT.
void FixedMaterial::set_parameter(Parameter p_parameter, const Variant &p_value) {
	ERR_FAIL_INDEX(p_parameter, PARAM_MAX);
	const Variant::Type type = p_value.get_type();
	if (p_parameter == PARAM_DIFFUSE || p_parameter == PARAM_SPECULAR || p_parameter == PARAM_EMISSION) {
		if (type != Variant::COLOR)
			ERR_FAIL();
	} else if (type != Variant::INT && type != Variant::REAL) {
		ERR_FAIL();
	}
	param[p_parameter] = p_value;
	VisualServer::get_singleton()->fixed_material_set_param(get_rid(), (VisualServer::FixedMaterialParam)p_parameter, p_value);
}

Variant FixedMaterial::get_parameter(Parameter p_parameter) const {
	ERR_FAIL_INDEX_V(p_parameter, PARAM_MAX, Variant());
	return param[p_parameter];
}

// The stored reference keeps the texture alive while the server uses its RID. A null texture sends
// an empty RID, which takes the texture off that parameter. A LargeTexture has an empty RID too,
// so it is kept and returned by get_texture, but the server receives no texture.
void FixedMaterial::set_texture(Parameter p_parameter, const Ref<Texture> &p_texture) {
	ERR_FAIL_INDEX(p_parameter, PARAM_MAX);
	texture_param[p_parameter] = p_texture;
	VisualServer::get_singleton()->fixed_material_set_texture(get_rid(), (VisualServer::FixedMaterialParam)p_parameter, p_texture.is_null() ? RID() : p_texture->get_rid());
}

Ref<Texture> FixedMaterial::get_texture(Parameter p_parameter) const {
	ERR_FAIL_INDEX_V(p_parameter, PARAM_MAX, Ref<Texture>());
	return texture_param[p_parameter];
}

void FixedMaterial::set_texcoord_mode(Parameter p_parameter, TexCoordMode p_mode) {
	ERR_FAIL_INDEX(p_parameter, PARAM_MAX);
	ERR_FAIL_INDEX(p_mode, 4);
	// An unchanged mode is not sent again. This relies on the field matching the server from the
	// start: the constructor fills in TEXCOORD_UV without a server call, so setting UV on a new
	// material sends nothing.
	if (p_mode == texture_texcoord[p_parameter])
		return;
	texture_texcoord[p_parameter] = p_mode;
	VisualServer::get_singleton()->fixed_material_set_texcoord_mode(get_rid(), (VisualServer::FixedMaterialParam)p_parameter, (VisualServer::FixedMaterialTexCoordMode)p_mode);
}

FixedMaterial::TexCoordMode FixedMaterial::get_texcoord_mode(Parameter p_parameter) const {
	ERR_FAIL_INDEX_V(p_parameter, PARAM_MAX, TEXCOORD_UV);
	return texture_texcoord[p_parameter];
}

// Selects the lighting formula; the number that goes with it is a separate parameter,
// PARAM_SHADE_PARAM, and is not touched here.
void FixedMaterial::set_light_shader(LightShader p_shader) {
	light_shader = p_shader;
	VisualServer::get_singleton()->fixed_material_set_light_shader(get_rid(), (VisualServer::FixedMaterialLightShader)p_shader);
}

FixedMaterial::LightShader FixedMaterial::get_light_shader() const {
	return light_shader;
}

// Kept here as well as sent, so that get_uv_transform can answer without asking the server.
void FixedMaterial::set_uv_transform(const Transform &p_transform) {
	uv_transform = p_transform;
	VisualServer::get_singleton()->fixed_material_set_uv_transform(get_rid(), p_transform);
}

Transform FixedMaterial::get_uv_transform() const {
	return uv_transform;
}

// These flags are separate from the ones in Material::set_flag: they have their own array, their
// own enum and their own server call. The bound of five matches the five "fixed_flags/" properties
// below.
void FixedMaterial::set_fixed_flag(FixedFlag p_flag, bool p_enabled) {
	ERR_FAIL_INDEX(p_flag, 5);
	fixed_flags[p_flag] = p_enabled;
	VisualServer::get_singleton()->fixed_material_set_flag(get_rid(), (VisualServer::FixedMaterialFlags)p_flag, p_enabled);
}

bool FixedMaterial::get_fixed_flag(FixedFlag p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, 5, false);
	return fixed_flags[p_flag];
}

void FixedMaterial::set_point_size(float p_size) {
	// Zero is accepted; only negative sizes are refused here.
	ERR_FAIL_COND(p_size<0);
	ERR_FAIL_COND(Math::is_nan(p_size)); // passes the sign check; the material would keep it
	point_size = p_size;
	VisualServer::get_singleton()->fixed_material_set_point_size(get_rid(), p_size);
}

float FixedMaterial::get_point_size() const {
	return point_size;
}

void FixedMaterial::_bind_methods() {
	ObjectTypeDB::bind_method("set_parameter", &FixedMaterial::set_parameter);
	ObjectTypeDB::bind_method("get_parameter", &FixedMaterial::get_parameter);
	ObjectTypeDB::bind_method("set_texture", &FixedMaterial::set_texture);
	ObjectTypeDB::bind_method("get_texture:Texture", &FixedMaterial::get_texture);
	ObjectTypeDB::bind_method("set_texcoord_mode", &FixedMaterial::set_texcoord_mode);
	ObjectTypeDB::bind_method("get_texcoord_mode", &FixedMaterial::get_texcoord_mode);
	ObjectTypeDB::bind_method("set_fixed_flag", &FixedMaterial::set_fixed_flag);
	ObjectTypeDB::bind_method("get_fixed_flag", &FixedMaterial::get_fixed_flag);
	ObjectTypeDB::bind_method("set_uv_transform", &FixedMaterial::set_uv_transform);
	ObjectTypeDB::bind_method("get_uv_transform", &FixedMaterial::get_uv_transform);
	ObjectTypeDB::bind_method("set_light_shader", &FixedMaterial::set_light_shader);
	ObjectTypeDB::bind_method("get_light_shader", &FixedMaterial::get_light_shader);
	ObjectTypeDB::bind_method("set_point_size", &FixedMaterial::set_point_size);
	ObjectTypeDB::bind_method("get_point_size", &FixedMaterial::get_point_size);

	const StringName type = get_type_static();
	// The fixed flags share one setter and getter, with the flag passed as the index, in the same
	// way as the flags of the base class.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "fixed_flags/use_alpha"), "set_fixed_flag", "get_fixed_flag", FLAG_USE_ALPHA);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "fixed_flags/use_color_array"), "set_fixed_flag", "get_fixed_flag", FLAG_USE_COLOR_ARRAY);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "fixed_flags/use_point_size"), "set_fixed_flag", "get_fixed_flag", FLAG_USE_POINT_SIZE);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "fixed_flags/discard_alpha"), "set_fixed_flag", "get_fixed_flag", FLAG_DISCARD_ALPHA);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "fixed_flags/use_xy_normalmap"), "set_fixed_flag", "get_fixed_flag", FLAG_USE_XY_NORMALMAP);
	// The colour and number parameters all go through set_parameter, whose type check has to agree
	// with the type declared here: a COLOR property bound to a number parameter could never be
	// set.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "params/diffuse"), "set_parameter", "get_parameter", PARAM_DIFFUSE);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "params/specular", PROPERTY_HINT_COLOR_NO_ALPHA), "set_parameter", "get_parameter", PARAM_SPECULAR);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "params/emission", PROPERTY_HINT_COLOR_NO_ALPHA), "set_parameter", "get_parameter", PARAM_EMISSION);
	// The ranges only guide the editor. set_parameter does not clamp, so a script can store 100
	// here although the hint stops at 64.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/specular_exp", PROPERTY_HINT_RANGE, "1,64,0.01"), "set_parameter", "get_parameter", PARAM_SPECULAR_EXP);
	// Some property names differ from those in fixed_material_param_names: "detail_mix" is
	// PARAM_DETAIL, "normal_depth" is PARAM_NORMAL and "shader_param" is PARAM_SHADE_PARAM. Saved
	// materials refer to the names given here.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/detail_mix", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_parameter", "get_parameter", PARAM_DETAIL);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/normal_depth", PROPERTY_HINT_RANGE, "-4,4,0.01"), "set_parameter", "get_parameter", PARAM_NORMAL);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "params/shader", PROPERTY_HINT_ENUM, "Lambert,Wrap,Velvet,Toon"), "set_light_shader", "get_light_shader");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/shader_param", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_parameter", "get_parameter", PARAM_SHADE_PARAM);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/glow", PROPERTY_HINT_RANGE, "0,8,0.01"), "set_parameter", "get_parameter", PARAM_GLOW);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/point_size", PROPERTY_HINT_RANGE, "0,1024,1"), "set_point_size", "get_point_size");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::TRANSFORM, "uv_xform"), "set_uv_transform", "get_uv_transform");
	// Each parameter gets two properties, a texture and the choice of its coordinates. Index 0,
	// for example, gives "textures/diffuse" and "textures/diffuse_tc".
	for (int i = 0; i < PARAM_MAX; i++) {
		const String name = fixed_material_param_names[i];
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "textures/" + name, PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture", i);
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "textures/" + name + "_tc", PROPERTY_HINT_ENUM, "UV,UV Xform,UV2,Sphere"), "set_texcoord_mode", "get_texcoord_mode", i);
	}

	ObjectTypeDB::bind_integer_constant(type, "PARAM_DIFFUSE", PARAM_DIFFUSE);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_DETAIL", PARAM_DETAIL);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_SPECULAR", PARAM_SPECULAR);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_EMISSION", PARAM_EMISSION);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_SPECULAR_EXP", PARAM_SPECULAR_EXP);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_GLOW", PARAM_GLOW);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_NORMAL", PARAM_NORMAL);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_SHADE_PARAM", PARAM_SHADE_PARAM);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_MAX", PARAM_MAX);
	ObjectTypeDB::bind_integer_constant(type, "TEXCOORD_SPHERE", TEXCOORD_SPHERE);
	ObjectTypeDB::bind_integer_constant(type, "TEXCOORD_UV", TEXCOORD_UV);
	ObjectTypeDB::bind_integer_constant(type, "TEXCOORD_UV_TRANSFORM", TEXCOORD_UV_TRANSFORM);
	ObjectTypeDB::bind_integer_constant(type, "TEXCOORD_UV2", TEXCOORD_UV2);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_USE_ALPHA", FLAG_USE_ALPHA);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_USE_COLOR_ARRAY", FLAG_USE_COLOR_ARRAY);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_USE_POINT_SIZE", FLAG_USE_POINT_SIZE);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_DISCARD_ALPHA", FLAG_DISCARD_ALPHA);
}

// The base class receives a server material of the fixed kind, which the fixed_material calls made
// through get_rid need. It is stored before this body runs, so the setters below can already use
// it.
FixedMaterial::FixedMaterial() :
		Material(VisualServer::get_singleton()->fixed_material_create()) {
	// These defaults are written to the array only, since a new server material already holds
	// them. Changing one means sending it with set_parameter; otherwise get_parameter would report
	// a value that is not the one drawn.
	param[PARAM_DIFFUSE] = Color(1, 1, 1);
	param[PARAM_DETAIL] = 1.0;
	param[PARAM_SPECULAR] = Color(0.0, 0.0, 0.0);
	param[PARAM_EMISSION] = Color(0.0, 0.0, 0.0);
	param[PARAM_SPECULAR_EXP] = 40;
	param[PARAM_GLOW] = 0;
	param[PARAM_NORMAL] = 1;
	// Has to match the server's starting mode, because set_texcoord_mode skips a value equal to
	// the one stored here.
	for (int i = 0; i < PARAM_MAX; i++)
		texture_texcoord[i] = TEXCOORD_UV;
	for (int i = 0; i < FLAG_MAX; i++)
		fixed_flags[i] = false;
	// A new server fixed material starts with the INT 0 here.
	set_parameter(PARAM_SHADE_PARAM, 0.5);
	// Overrides the false left by the base constructor, and goes through set_flag so that the
	// server hears of it. A new FixedMaterial therefore starts with three base flags on: visible,
	// lightmap on UV2 and this one.
	set_flag(Material::FLAG_COLOR_ARRAY_SRGB, true);
}

// Nothing to release here: the base destructor frees the server material, and the texture
// references drop by themselves.
FixedMaterial::~FixedMaterial() {
}

/*************************************************************************/
/*  ShaderMaterial                                                       */
/*************************************************************************/

void ShaderMaterial::set_shader(const Ref<Shader> &p_shader) {
	// The old shader has to be disconnected while it is still referenced, before the assignment
	// below replaces it. Setting the same shader again also passes through here, so its signal is
	// not connected twice.
	if (shader.is_valid())
		shader->disconnect("changed", this, "_shader_changed");
	shader = p_shader;
	// A null shader sends an empty RID, which detaches the previous one from the server material.
	VisualServer::get_singleton()->material_set_shader(get_rid(), shader.is_valid() ? shader->get_rid() : RID());
	if (shader.is_valid())
		shader->connect("changed", this, "_shader_changed");
}

Ref<Shader> ShaderMaterial::get_shader() const {
	return shader;
}

// Takes the bare uniform name, without the prefix that property names carry, and works without a
// shader being set. The value is held by the server only; no copy is kept in this object.
void ShaderMaterial::set_shader_param(const StringName &p_param, const Variant &p_value) {
	VisualServer::get_singleton()->material_set_param(get_rid(), p_param, p_value);
}

// Asks the server, which is the only holder of shader parameters.
Variant ShaderMaterial::get_shader_param(const StringName &p_param) const {
	return VisualServer::get_singleton()->material_get_param(get_rid(), p_param);
}

void ShaderMaterial::_shader_changed() {
	// The property list is built afresh on each request; nothing is cached.
}

// Turns a property name into a uniform name and sends the value to the server. A false result
// tells the caller that the property is not one of this class's.
bool ShaderMaterial::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == "shader/shader") {
		set_shader(p_value);
		return true;
	}
	// Parameter names can only be translated by a shader, so the shader has to be set before any
	// of its parameters. Until then they are reported as unknown.
	if (shader.is_null())
		return false;
	// The shader's own mapping is tried first; an empty name means that it does not know the
	// property.
	StringName uniform = shader->remap_param(p_name);
	if (uniform == StringName()) {
		const String name = p_name;
		// Fallback for names the shader did not map: the six characters of "param/" are cut off,
		// so "param/speed" sets the uniform "speed". The uniform is not checked against the
		// shader, so the call reports success for whatever name follows the prefix.
		if (name.begins_with("param/"))
			uniform = name.substr(6, name.length() - 6);
	}
	if (uniform == StringName())
		return false;
	VisualServer::get_singleton()->material_set_param(get_rid(), uniform, p_value);
	return true;
}

// Mirrors _set for the names the shader can map, but has no "param/" fallback: a name that only
// the fallback accepts can be set here and not read back under the same name.
bool ShaderMaterial::_get(const StringName &p_name, Variant &r_ret) const {
	if (p_name == "shader/shader") {
		r_ret = shader;
		return true;
	}
	if (shader.is_null())
		return false;
	const StringName uniform = shader->remap_param(p_name);
	if (uniform == StringName())
		return false;
	r_ret = VisualServer::get_singleton()->material_get_param(get_rid(), uniform);
	return true;
}

void ShaderMaterial::_get_property_list(List<PropertyInfo> *p_list) const {
	// The shader comes first in the list, so that properties restored in this order find it in
	// place when their names have to be translated.
	p_list->push_back(PropertyInfo(Variant::OBJECT, "shader/shader", PROPERTY_HINT_RESOURCE_TYPE, "MaterialShader,MaterialShaderGraph"));
	// The parameters come from the shader on each request, so the list follows whatever shader is
	// set at that moment.
	if (shader.is_valid())
		shader->get_param_list(p_list);
}

// Offers the shader's parameters as completions for the first argument of the two parameter
// methods. Names are put in quotes because the argument is a string, and the "shader_param/"
// prefix is removed because those methods take bare uniform names: "shader_param/speed" is offered
// as "speed" in quotes.
void ShaderMaterial::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	const String f = p_function;
	if ((f == "get_shader_param" || f == "set_shader_param") && p_idx == 0 && shader.is_valid()) {
		List<PropertyInfo> pl;
		shader->get_param_list(&pl);
		for (List<PropertyInfo>::Element *E = pl.front(); E; E = E->next())
			r_options->push_back("\"" + E->get().name.replace_first("shader_param/", "") + "\"");
	}
	// Runs in every case, so the base class's suggestions are added after the ones above.
	Material::get_argument_options(p_function, p_idx, r_options);
}

void ShaderMaterial::_bind_methods() {
	ObjectTypeDB::bind_method("set_shader", &ShaderMaterial::set_shader);
	ObjectTypeDB::bind_method("get_shader:Shader", &ShaderMaterial::get_shader);
	ObjectTypeDB::bind_method("set_shader_param", &ShaderMaterial::set_shader_param);
	ObjectTypeDB::bind_method("get_shader_param:var", &ShaderMaterial::get_shader_param);
	// Has to be bound although its body is empty: set_shader connects the "changed" signal to it
	// by this name.
	ObjectTypeDB::bind_method("_shader_changed", &ShaderMaterial::_shader_changed);
}

// Starts from a general server material with no shader; set_shader attaches one later.
ShaderMaterial::ShaderMaterial() :
		Material(VisualServer::get_singleton()->material_create()) {
}

// The server material is freed by the base class, and the shader reference is dropped with the
// member.
ShaderMaterial::~ShaderMaterial() {
}
