/*************************************************************************/
/*  rasterizer_gles2_material.cpp                                        */
/*************************************************************************/
// Materials of the GLES2 back end: switches, blend and depth modes, a line
// width, a shader and the parameter values by uniform name.
//
// The parameter table follows the uniforms of the material's shader lazily:
// values are stored as given, and whenever the shader has been compiled anew
// (its version moved past the one the table was built against) the next
// lookup or draw rebuilds the table, keeping the values that still fit a
// uniform and giving the other uniforms their defaults.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

RID RasterizerGLES2::material_create() {

	Material *material = memnew(Material);
	ERR_FAIL_COND_V(!material, RID());
	return material_owner.make_rid(material);
}

void RasterizerGLES2::material_set_shader(RID p_material, RID p_shader) {

	Material *material = material_owner.get(p_material);
	ERR_FAIL_COND(!material);
	if (material->shader == p_shader)
		return;
	// The table is kept: values for names and types the new shader shares
	// survive the rebuild that version 0 forces.
	material->shader = p_shader;
	material->shader_version = 0;
}

RID RasterizerGLES2::material_get_shader(RID p_material) {

	const Material *material = material_owner.get(p_material);
	ERR_FAIL_COND_V(!material, RID());
	return material->shader;
}

void RasterizerGLES2::material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) {

	Material *material = material_owner.get(p_material);
	ERR_FAIL_COND(!material);

	Map<StringName, Material::UniformData>::Element *E = material->shader_params.find(p_param);
	if (E) {
		if (p_value.get_type() == Variant::NIL) {
			// Erased: the next rebuild brings the uniform back with its default.
			material->shader_params.erase(E);
			material->shader_version = 0;
		} else {
			E->value().value = p_value;
			E->value().inuse = true;
		}
		return;
	}

	if (p_value.get_type() == Variant::NIL)
		return;

	Material::UniformData ud;
	ud.index = -1;
	ud.inuse = true;
	ud.istexture = p_value.get_type() == Variant::_RID;
	ud.value = p_value;
	material->shader_params[p_param] = ud;
}

Variant RasterizerGLES2::material_get_param(RID p_material, const StringName &p_param) {

	Material *material = material_owner.get(p_material);
	ERR_FAIL_COND_V(!material, Variant());

	if (material->shader.is_valid()) {
		// The lookup reports a shader that was freed; from then on the
		// material has none and keeps its values as they are.
		Shader *shader = shader_owner.get(material->shader);
		material->shader_cache = shader;
		if (!shader) {
			material->shader = RID();
		} else {
			if (shader->dirty_list.in_list())
				_update_shader(shader);
			if (shader->valid && shader->version != material->shader_version)
				_update_material_shader_params(material);
		}
	}

	const Map<StringName, Material::UniformData>::Element *E = material->shader_params.find(p_param);
	if (E && E->value().inuse)
		return E->value().value;
	return Variant();
}

void RasterizerGLES2::material_set_flag(RID p_material, VisualServer::MaterialFlag p_flag, bool p_enabled) {

	Material *material = material_owner.get(p_material);
	ERR_FAIL_COND(!material);
	ERR_FAIL_INDEX(p_flag, VisualServer::MATERIAL_FLAG_MAX);
	material->flags[p_flag] = p_enabled;
}

bool RasterizerGLES2::material_get_flag(RID p_material, VisualServer::MaterialFlag p_flag) {

	const Material *material = material_owner.get(p_material);
	ERR_FAIL_COND_V(!material, false);
	ERR_FAIL_INDEX_V(p_flag, VisualServer::MATERIAL_FLAG_MAX, false);
	return material->flags[p_flag];
}

void RasterizerGLES2::material_set_depth_draw_mode(RID p_material, VisualServer::MaterialDepthDrawMode p_mode) {

	Material *material = material_owner.get(p_material);
	ERR_FAIL_COND(!material);
	// The field is the enumeration itself: a value outside it cannot be
	// stored and read back. Checked as a plain number, since the
	// enumeration's own range ends at 3 and a compiler may take its
	// comparison with 4 as always false.
	const int mode = p_mode;
	ERR_FAIL_INDEX(mode, 4);
	material->depth_draw_mode = p_mode;
}

VisualServer::MaterialDepthDrawMode RasterizerGLES2::material_get_depth_draw_mode(RID p_material) {

	const Material *material = material_owner.get(p_material);
	ERR_FAIL_COND_V(!material, VisualServer::MATERIAL_DEPTH_DRAW_ALWAYS);
	return material->depth_draw_mode;
}

void RasterizerGLES2::material_set_blend_mode(RID p_material, VisualServer::MaterialBlendMode p_mode) {

	Material *material = material_owner.get(p_material);
	ERR_FAIL_COND(!material);
	ERR_FAIL_INDEX(p_mode, 5);
	material->blend_mode = p_mode;
}

VisualServer::MaterialBlendMode RasterizerGLES2::material_get_blend_mode(RID p_material) {

	const Material *material = material_owner.get(p_material);
	ERR_FAIL_COND_V(!material, VisualServer::MATERIAL_BLEND_MODE_ADD);
	return material->blend_mode;
}

void RasterizerGLES2::material_set_line_width(RID p_material, float p_line_width) {

	Material *material = material_owner.get(p_material);
	ERR_FAIL_COND(!material);
	material->line_width = p_line_width;
}

float RasterizerGLES2::material_get_line_width(RID p_material) {

	const Material *material = material_owner.get(p_material);
	ERR_FAIL_COND_V(!material, 0);
	return material->line_width;
}

void RasterizerGLES2::_update_material_shader_params(Material *p_material) const {

	const Shader *shader = p_material->shader_cache;
	ERR_FAIL_COND(!shader);

	Map<StringName, Material::UniformData> old_params = p_material->shader_params;
	p_material->shader_params.clear();

	// The index is the uniform's place in the shader's uniform map, which is
	// also its place among the custom uniforms of the GL program.
	int idx = 0;
	for (const Map<StringName, ShaderLanguage::Uniform>::Element *E = shader->uniforms.front(); E; E = E->next()) {

		const ShaderLanguage::Uniform &uniform = E->value();
		const bool is_texture = uniform.type == ShaderLanguage::TYPE_TEXTURE || uniform.type == ShaderLanguage::TYPE_CUBEMAP;
		const Variant::Type default_type = uniform.default_value.get_type();

		Material::UniformData ud;
		bool keep = false;

		const Map<StringName, Material::UniformData>::Element *OLD = old_params.find(E->key());
		if (OLD && OLD->value().inuse) {
			const Variant &old_value = OLD->value().value;
			if (old_value.get_type() == default_type) {
				ud.value = old_value;
				keep = true;
			} else if (old_value.get_type() == Variant::INT && uniform.type == ShaderLanguage::TYPE_FLOAT) {
				ud.value = Variant((double)(int64_t)old_value);
				keep = true;
			} else if (is_texture || default_type == Variant::NIL) {
				ud.value = old_value;
				keep = true;
			}
		}

		if (keep) {
			ud.inuse = true;
		} else {
			const Map<StringName, RID>::Element *DT = is_texture ? shader->default_textures.find(E->key()) : nullptr;
			ud.value = DT ? Variant(DT->value()) : uniform.default_value;
			ud.inuse = false;
		}

		ud.istexture = is_texture;
		ud.index = idx++;
		p_material->shader_params[E->key()] = ud;
	}

	p_material->shader_version = shader->version;
}
