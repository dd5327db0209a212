/*************************************************************************/
/*  rasterizer_gles2_shader.cpp                                          */
/*************************************************************************/
// Shader records of the GLES2 back end and their compilation.
//
// A shader holds three code texts in the engine's shading language and a
// custom code slot in the GL program of its mode (material or canvas item);
// a post-process shader has no slot. Changing code, mode or default textures
// never compiles: it links the record into _shader_dirty_list, and
// _update_shader translates it at the next frame start, or earlier when a
// lookup needs its uniforms.
//
//   _update_shader
//     ShaderCompilerGLES2::compile   vertex, fragment, light in turn
//     join fragment and light globals (one GLSL fragment shader holds both)
//     ShaderGLES2::set_custom_shader_code   code, "_" uniform names, defines
//     usage flags, valid, version + 1
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/map.h"
#include "drivers/gles2/rasterizer_gles2_programs.h"

/////////////////////////////////////////////////////////////////////////////
// record operations

void RasterizerGLES2::_shader_make_dirty(Shader *p_shader) {

	if (!p_shader->dirty_list.in_list())
		_shader_dirty_list.add(&p_shader->dirty_list);
}

RID RasterizerGLES2::shader_create(VisualServer::ShaderMode p_mode) {

	// A mode past the three would leave a record that no program can hold.
	ERR_FAIL_INDEX_V(p_mode, 3, RID());

	Shader *shader = memnew(Shader);
	ERR_FAIL_COND_V(!shader, RID());
	shader->mode = p_mode;
	RID rid = shader_owner.make_rid(shader);
	// Through the interface, which takes the custom code slot of the mode.
	shader_set_mode(rid, p_mode);
	_shader_make_dirty(shader);
	return rid;
}

void RasterizerGLES2::shader_set_mode(RID p_shader, VisualServer::ShaderMode p_mode) {

	ERR_FAIL_INDEX(p_mode, 3);
	Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND(!shader);

	if (shader->custom_code_id && p_mode == shader->mode)
		return;

	if (shader->custom_code_id) {
		switch (shader->mode) {
			case VisualServer::SHADER_MATERIAL: {
				material_shader->free_custom_shader(shader->custom_code_id);
			} break;
			case VisualServer::SHADER_CANVAS_ITEM: {
				canvas_shader->free_custom_shader(shader->custom_code_id);
			} break;
			default: {
			}
		}
		shader->custom_code_id = 0;
	}

	shader->mode = p_mode;

	switch (shader->mode) {
		case VisualServer::SHADER_MATERIAL: {
			ERR_FAIL_NULL(material_shader);
			shader->custom_code_id = material_shader->create_custom_shader();
		} break;
		case VisualServer::SHADER_CANVAS_ITEM: {
			ERR_FAIL_NULL(canvas_shader);
			shader->custom_code_id = canvas_shader->create_custom_shader();
		} break;
		default: {
			// Post-process shaders are not spliced into a program.
		}
	}

	_shader_make_dirty(shader);
}

VisualServer::ShaderMode RasterizerGLES2::shader_get_mode(RID p_shader) {

	const Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND_V(!shader, VisualServer::SHADER_MATERIAL);
	return shader->mode;
}

void RasterizerGLES2::shader_set_code(RID p_shader, const String &p_vertex, const String &p_fragment, const String &p_light, int p_vertex_ofs, int p_fragment_ofs, int p_light_ofs) {

	Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND(!shader);

	shader->vertex_code = p_vertex;
	shader->fragment_code = p_fragment;
	shader->light_code = p_light;
	shader->vertex_line = p_vertex_ofs;
	shader->fragment_line = p_fragment_ofs;
	shader->light_line = p_light_ofs;
	_shader_make_dirty(shader);
}

String RasterizerGLES2::shader_get_fragment_code(RID p_shader) {

	const Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND_V(!shader, String());
	return shader->fragment_code;
}

String RasterizerGLES2::shader_get_vertex_code(RID p_shader) {

	const Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND_V(!shader, String());
	return shader->vertex_code;
}

String RasterizerGLES2::shader_get_light_code(RID p_shader) {

	const Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND_V(!shader, String());
	return shader->light_code;
}

void RasterizerGLES2::shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) {

	Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND(!shader);
	ERR_FAIL_NULL(p_param_list);

	if (shader->dirty_list.in_list())
		_update_shader(shader);

	// By declaration order; of two uniforms sharing an order (one name in two
	// codes) the one met later in the name order wins.
	Map<int, StringName> by_order;
	for (const Map<StringName, ShaderLanguage::Uniform>::Element *E = shader->uniforms.front(); E; E = E->next())
		by_order[E->value().order] = E->key();

	for (const Map<int, StringName>::Element *E = by_order.front(); E; E = E->next()) {

		const ShaderLanguage::Uniform &uniform = shader->uniforms[E->value()];

		PropertyInfo pi;
		pi.name = E->value();
		switch (uniform.type) {
			case ShaderLanguage::TYPE_MAT2: {
				// No Variant type holds a 2x2 matrix.
				pi.type = Variant::NIL;
			} break;
			case ShaderLanguage::TYPE_TEXTURE: {
				pi.type = Variant::_RID;
				pi.hint = PROPERTY_HINT_RESOURCE_TYPE;
				pi.hint_string = "Texture";
			} break;
			case ShaderLanguage::TYPE_CUBEMAP: {
				pi.type = Variant::_RID;
				pi.hint = PROPERTY_HINT_RESOURCE_TYPE;
				pi.hint_string = "CubeMap";
			} break;
			default: {
				pi.type = uniform.default_value.get_type();
			}
		}
		p_param_list->push_back(pi);
	}
}

void RasterizerGLES2::shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) {

	Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND(!shader);
	ERR_FAIL_COND(p_texture.is_valid() && !texture_owner.owns(p_texture));

	if (p_texture.is_valid())
		shader->default_textures[p_name] = p_texture;
	else
		shader->default_textures.erase(p_name);

	_shader_make_dirty(shader);
}

RID RasterizerGLES2::shader_get_default_texture_param(RID p_shader, const StringName &p_name) {

	const Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND_V(!shader, RID());

	const Map<StringName, RID>::Element *E = shader->default_textures.find(p_name);
	if (!E)
		return RID();
	return E->value();
}

Variant RasterizerGLES2::shader_get_default_param(RID p_shader, const StringName &p_name) {

	Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND_V(!shader, Variant());

	if (shader->dirty_list.in_list())
		_update_shader(shader);

	if (!shader->valid)
		return Variant();
	const Map<StringName, ShaderLanguage::Uniform>::Element *E = shader->uniforms.find(p_name);
	if (!E)
		return Variant();
	return E->value().default_value;
}

/////////////////////////////////////////////////////////////////////////////
// compilation

void RasterizerGLES2::_update_shader(Shader *p_shader) {

	if (p_shader->dirty_list.in_list())
		_shader_dirty_list.remove(&p_shader->dirty_list);

	p_shader->valid = false;
	p_shader->uniforms.clear();

	const bool is_material = p_shader->mode == VisualServer::SHADER_MATERIAL;
	const bool is_canvas = p_shader->mode == VisualServer::SHADER_CANVAS_ITEM;

	if (!is_material && !is_canvas) {
		// Post-process shaders are not translated: no compiler result stands
		// behind the usage flags, so they keep their neutral values (those of
		// a new record) and only validity and the version move.
		p_shader->has_alpha = false;
		p_shader->writes_vertex = false;
		p_shader->uses_discard = false;
		p_shader->has_texscreen = false;
		p_shader->has_screen_uv = false;
		p_shader->can_zpass = true;
		p_shader->uses_normal = false;
		p_shader->uses_time = false;
		p_shader->uses_texpixel_size = false;
		p_shader->first_texture = StringName();
		p_shader->valid = true;
		p_shader->version++;
		return;
	}

	ERR_FAIL_NULL(shader_precompiler);
	ERR_FAIL_NULL(is_material ? (void *)material_shader : (void *)canvas_shader);
	ShaderCompilerGLES2 &compiler = *shader_precompiler;

	ShaderCompilerGLES2::Flags vertex_flags = ShaderCompilerGLES2::Flags();
	ShaderCompilerGLES2::Flags fragment_flags = ShaderCompilerGLES2::Flags();
	ShaderCompilerGLES2::Flags light_flags = ShaderCompilerGLES2::Flags();
	String vertex_code, vertex_globals;
	String fragment_code, fragment_globals;
	String light_code, light_globals;

	Error err = compiler.compile(p_shader->vertex_code, is_material ? ShaderLanguage::SHADER_MATERIAL_VERTEX : ShaderLanguage::SHADER_CANVAS_ITEM_VERTEX, vertex_code, vertex_globals, vertex_flags, &p_shader->uniforms);
	if (err != OK)
		return;
	err = compiler.compile(p_shader->fragment_code, is_material ? ShaderLanguage::SHADER_MATERIAL_FRAGMENT : ShaderLanguage::SHADER_CANVAS_ITEM_FRAGMENT, fragment_code, fragment_globals, fragment_flags, &p_shader->uniforms);
	if (err != OK)
		return;
	err = compiler.compile(p_shader->light_code, is_material ? ShaderLanguage::SHADER_MATERIAL_LIGHT : ShaderLanguage::SHADER_CANVAS_ITEM_LIGHT, light_code, light_globals, light_flags, &p_shader->uniforms);
	if (err != OK)
		return;

	// Fragment and light code share one GLSL fragment shader. A uniform or
	// emulation function that both use comes out of the translator guarded
	// by its own name, so the plain join declares it once.
	const String joined_globals = fragment_globals + light_globals;

	// First texture: the texture uniform declared first.
	p_shader->first_texture = StringName();
	int first_order = -1;
	Vector<StringName> uniform_names;
	for (const Map<StringName, ShaderLanguage::Uniform>::Element *E = p_shader->uniforms.front(); E; E = E->next()) {
		// Shader identifiers are spelt with a leading "_" in the GLSL text.
		uniform_names.push_back(StringName("_" + String(E->key())));
		if (E->value().type == ShaderLanguage::TYPE_TEXTURE && (first_order < 0 || E->value().order < first_order)) {
			first_order = E->value().order;
			p_shader->first_texture = E->key();
		}
	}

	const bool any_time = vertex_flags.uses_time || fragment_flags.uses_time || light_flags.uses_time;
	// The light code is spliced into the fragment shader: whatever it reads
	// must be switched on there just as for the fragment code, or the
	// program refers to declarations its defines left out.
	const bool any_texscreen = fragment_flags.uses_texscreen || light_flags.uses_texscreen;
	const bool any_screen_uv = fragment_flags.uses_screen_uv || light_flags.uses_screen_uv;
	const bool any_texpixel_size = fragment_flags.uses_texpixel_size || light_flags.uses_texpixel_size;
	const bool any_var1 = vertex_flags.use_var1_interp || fragment_flags.use_var1_interp || light_flags.use_var1_interp;
	const bool any_var2 = vertex_flags.use_var2_interp || fragment_flags.use_var2_interp || light_flags.use_var2_interp;
	Vector<const char *> defines;

	if (is_material) {
		if (fragment_flags.use_color_interp || vertex_flags.use_color_interp)
			defines.push_back("#define ENABLE_COLOR_INTERP\n");
		if (fragment_flags.use_uv_interp || vertex_flags.use_uv_interp)
			defines.push_back("#define ENABLE_UV_INTERP\n");
		if (fragment_flags.use_uv2_interp || vertex_flags.use_uv2_interp)
			defines.push_back("#define ENABLE_UV2_INTERP\n");
		if (fragment_flags.use_tangent_interp || vertex_flags.use_tangent_interp || fragment_flags.uses_normalmap)
			defines.push_back("#define ENABLE_TANGENT_INTERP\n");
		if (any_var1)
			defines.push_back("#define ENABLE_VAR1_INTERP\n");
		if (any_var2)
			defines.push_back("#define ENABLE_VAR2_INTERP\n");
		if (any_texscreen)
			defines.push_back("#define ENABLE_TEXSCREEN\n");
		if (any_screen_uv)
			defines.push_back("#define ENABLE_SCREEN_UV\n");
		if (fragment_flags.uses_discard)
			defines.push_back("#define ENABLE_DISCARD\n");
		if (fragment_flags.uses_normalmap)
			defines.push_back("#define ENABLE_NORMALMAP\n");
		if (light_flags.uses_light)
			defines.push_back("#define USE_LIGHT_SHADER_CODE\n");
		if (any_time)
			defines.push_back("#define USE_TIME\n");
	} else {
		if (any_time)
			defines.push_back("#define USE_TIME\n");
		if (fragment_flags.uses_normal || light_flags.uses_normal)
			defines.push_back("#define NORMAL_USED\n");
		if (fragment_flags.uses_normalmap)
			defines.push_back("#define USE_NORMALMAP\n");
		if (light_flags.uses_light)
			defines.push_back("#define USE_LIGHT_SHADER_CODE\n");
		if (any_var1)
			defines.push_back("#define ENABLE_VAR1_INTERP\n");
		if (any_var2)
			defines.push_back("#define ENABLE_VAR2_INTERP\n");
		if (any_texscreen)
			defines.push_back("#define ENABLE_TEXSCREEN\n");
		if (any_screen_uv)
			defines.push_back("#define ENABLE_SCREEN_UV\n");
		if (any_texpixel_size)
			defines.push_back("#define USE_TEXPIXEL_SIZE\n");
		if (light_flags.uses_shadow_color)
			defines.push_back("#define USE_LIGHT_SHADOW_COLOR\n");
		if (vertex_flags.uses_worldvec)
			defines.push_back("#define USE_WORLD_VEC\n");
	}

	if (is_material)
		material_shader->set_custom_shader_code(p_shader->custom_code_id, vertex_code, vertex_globals, fragment_code, light_code, joined_globals, uniform_names, defines);
	else
		canvas_shader->set_custom_shader_code(p_shader->custom_code_id, vertex_code, vertex_globals, fragment_code, light_code, joined_globals, uniform_names, defines);

	p_shader->valid = true;
	// The drawing code copies the screen, sets the screen size and the
	// texture pixel size only for shaders that say they need them; light
	// code that reads them needs them as much as fragment code does.
	p_shader->has_alpha = fragment_flags.uses_alpha || any_texscreen;
	p_shader->writes_vertex = vertex_flags.vertex_code_writes_vertex;
	p_shader->uses_discard = fragment_flags.uses_discard;
	p_shader->has_texscreen = any_texscreen;
	p_shader->has_screen_uv = any_screen_uv;
	p_shader->can_zpass = !fragment_flags.uses_discard && !vertex_flags.vertex_code_writes_vertex;
	p_shader->uses_normal = fragment_flags.uses_normal || light_flags.uses_normal;
	p_shader->uses_time = any_time;
	p_shader->uses_texpixel_size = any_texpixel_size;
	p_shader->version++;
}
