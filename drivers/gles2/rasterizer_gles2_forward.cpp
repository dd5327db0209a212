/*************************************************************************/
/*  rasterizer_gles2_forward.cpp                                         */
/*************************************************************************/
// Forward drawing of one sorted render list with the 3D material program.
//
// Lighting is multi-pass: collection made one element per (surface, light),
// all elements of a surface sharing one already-drawn flag. The first of
// them drawn is the ordinary pass (ambient light, emission, glow); every
// later one only adds its light, blended additively.
//
// The loop is a state machine over the list: it remembers what the last
// element set up (material, light, light type, geometry, skeleton, sort
// flags, baked light, blending) and touches GL, the program's conditionals
// and its uniforms only where the next element differs. Per element, in
// this order:
//   screen copy -> light type -> additive -> glow -> blending
//   -> ambient sources -> instancing -> skeleton -> _setup_material
//   -> _setup_geometry -> _setup_light -> ambient uniforms -> cull
//   -> program-wide uniforms -> world transform -> _render
// Conditionals are only recorded; the program is bound anew at most once per
// element, inside material set-up, when the material changed or `rebind`
// says a recorded conditional must take effect.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "drivers/gles2/shaders/material_shader_gles2.h"

namespace {

// Codes no element carries, so that the first element always sets its light
// type and light.
const uint16_t GLES2_FORWARD_NO_PREV_LIGHT = 0x777E;
const uint8_t GLES2_FORWARD_NO_PREV_LIGHT_TYPE = 0xEF;
const uint8_t GLES2_FORWARD_NO_PREV_SORT_FLAGS = 0xFF;
// The element is lit by no light: ambient only.
const uint16_t GLES2_FORWARD_NO_LIGHT = 0xFFFF;

// Bits of an element's light-type code.
const uint8_t GLES2_FORWARD_LIGHT_TYPE_MASK = 3;
const uint8_t GLES2_FORWARD_LIGHT_TYPE_NONE = 3;
const uint8_t GLES2_FORWARD_LIGHT_SHADOW = 8;
const uint8_t GLES2_FORWARD_LIGHT_PSSM = 16;
const uint8_t GLES2_FORWARD_LIGHT_PSSM4 = 32;

typedef MaterialShaderGLES2 GLES2ForwardMS;

// The light conditionals of one light-type code (all off for "no light").
void gles2_forward_set_light_conditionals(MaterialShaderGLES2 *p_shader, uint8_t p_light_type) {
	const uint8_t kind = p_light_type & GLES2_FORWARD_LIGHT_TYPE_MASK;
	p_shader->set_conditional(GLES2ForwardMS::LIGHT_TYPE_DIRECTIONAL, kind == 0);
	p_shader->set_conditional(GLES2ForwardMS::LIGHT_TYPE_OMNI, kind == 1);
	p_shader->set_conditional(GLES2ForwardMS::LIGHT_TYPE_SPOT, kind == 2);
	p_shader->set_conditional(GLES2ForwardMS::LIGHT_USE_SHADOW, (p_light_type & GLES2_FORWARD_LIGHT_SHADOW) != 0);
	p_shader->set_conditional(GLES2ForwardMS::LIGHT_USE_PSSM, (p_light_type & GLES2_FORWARD_LIGHT_PSSM) != 0);
	p_shader->set_conditional(GLES2ForwardMS::LIGHT_USE_PSSM4, (p_light_type & GLES2_FORWARD_LIGHT_PSSM4) != 0);
}

} // namespace

void RasterizerGLES2::_set_cull(bool p_front, bool p_reverse_cull) {
	const bool front = p_front != p_reverse_cull;
	if (front == cull_front)
		return;
	glCullFace(front ? GL_FRONT : GL_BACK);
	cull_front = front;
}

void RasterizerGLES2::_forward_set_blend_mode(VisualServer::MaterialBlendMode p_mode, bool p_alpha_pass) {
	const bool transparent_rt = current_rt && current_rt_transparent;
	switch (p_mode) {
		case VisualServer::MATERIAL_BLEND_MODE_MIX:
		case VisualServer::MATERIAL_BLEND_MODE_MUL: {
			// No multiplying factor pair in this pass: MUL blends as MIX.
			glBlendEquation(GL_FUNC_ADD);
			if (transparent_rt)
				glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
			else
				glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		} break;
		case VisualServer::MATERIAL_BLEND_MODE_ADD: {
			glBlendEquation(GL_FUNC_ADD);
			glBlendFunc(p_alpha_pass ? GL_SRC_ALPHA : GL_ONE, GL_ONE);
		} break;
		case VisualServer::MATERIAL_BLEND_MODE_SUB: {
			glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
			glBlendFunc(GL_SRC_ALPHA, GL_ONE);
		} break;
		default: {
			// Premultiplied alpha: the factors of the previous mode stay.
		}
	}
	current_blend_mode = p_mode;
}

void RasterizerGLES2::_render_list_forward(RenderList *p_render_list, const Transform &p_view_transform, const Transform &p_view_transform_inverse, const CameraMatrix &p_projection, bool p_reverse_cull, bool p_fragment_light, bool p_alpha_pass) {
	ERR_FAIL_COND(!p_render_list);
	MaterialShaderGLES2 *ms = material_shader;

	// A flipped render target turns the winding of every triangle.
	const bool flip_front = current_rt && current_rt_vflip;
	if (flip_front)
		glFrontFace(GL_CCW);

	ForwardPass pass;
	_forward_begin(pass, p_fragment_light, p_alpha_pass);

	for (int i = 0; i < p_render_list->element_count; i++) {
		const RenderList::Element *e = p_render_list->elements[i];
		const InstanceData *instance = e->instance;
		ForwardElement fe;
		fe.baked_light = instance->baked_light;

		if (!shadow) {
			_forward_copy_screen(pass, e->material);
			_forward_light_type(pass, e, fe);
			_forward_blending(pass, e, fe);
			_forward_ambient_source(pass, e, fe);
		}
		_forward_instancing(pass, e, fe);
		_forward_setup(pass, e, fe, i == 0);
		_forward_ambient_uniforms(pass, e, fe);
		_set_cull(e->mirror, p_reverse_cull);
		if (i == 0 || fe.rebind)
			_forward_program_uniforms(e, fe, p_view_transform_inverse, p_projection);

		ms->set_uniform(GLES2ForwardMS::WORLD_TRANSFORM, _forward_world_transform(instance, p_view_transform, p_projection));
		ms->set_uniform(GLES2ForwardMS::NORMAL_MULT, e->mirror ? -1.0f : 1.0f);
		ms->set_uniform(GLES2ForwardMS::CONST_LIGHT_MULT, fe.additive ? 0.0f : 1.0f);
		_render(e->geometry, e->material, e->skeleton, e->owner, instance->transform);

		_forward_remember(pass, e, fe);
	}

	if (flip_front)
		glFrontFace(GL_CW);
}

void RasterizerGLES2::_forward_begin(ForwardPass &r_pass, bool p_fragment_light, bool p_alpha_pass) {
	MaterialShaderGLES2 *ms = material_shader;
	r_pass.alpha_pass = p_alpha_pass;
	_forward_forget(r_pass);

	ms->set_conditional(GLES2ForwardMS::USE_VERTEX_LIGHTING, !shadow && !p_fragment_light);
	ms->set_conditional(GLES2ForwardMS::USE_FRAGMENT_LIGHTING, !shadow && p_fragment_light);
	ms->set_conditional(GLES2ForwardMS::USE_SKELETON, false);

	if (shadow) {
		gles2_forward_set_light_conditionals(ms, GLES2_FORWARD_LIGHT_TYPE_NONE);
		ms->set_conditional(GLES2ForwardMS::SHADELESS, false);
		ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_OCTREE, false);
		ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_LIGHTMAP, false);
	}

	r_pass.stores_glow = !shadow && current_env && current_env->fx_enabled[VisualServer::ENV_FX_GLOW] && !p_alpha_pass;
	glDisable(GL_BLEND);

	// The units below the top hold the per-light and per-instance textures.
	r_pass.unit_ambient = max_texture_units - 3;
	r_pass.unit_ambient_light = max_texture_units - 4;
}

void RasterizerGLES2::_forward_forget(ForwardPass &r_pass) {
	r_pass.material = nullptr;
	r_pass.light = GLES2_FORWARD_NO_PREV_LIGHT;
	r_pass.geometry_cmp = nullptr;
	r_pass.light_type = GLES2_FORWARD_NO_PREV_LIGHT_TYPE;
	r_pass.skeleton = nullptr;
	r_pass.sort_flags = GLES2_FORWARD_NO_PREV_SORT_FLAGS;
}

void RasterizerGLES2::_forward_copy_screen(ForwardPass &r_pass, const Material *p_material) {
	// At most once per scene, right before the first element whose shader
	// reads the screen.
	if (!texscreen_used || texscreen_copied || !p_material->shader_cache || !p_material->shader_cache->valid || !p_material->shader_cache->has_texscreen)
		return;
	texscreen_copied = true;
	_copy_to_texscreen();
	// The copy leaves its own program current: set this element up from
	// scratch.
	_forward_forget(r_pass);
	glDepthMask(GL_TRUE);
	current_depth_mask = true;
	glEnable(GL_DEPTH_TEST);
	current_depth_test = true;
	glDisable(GL_SCISSOR_TEST);
	// The copy turned blending off; bring back what the pass remembers, so
	// that the remembered flag stays true.
	if (r_pass.blend)
		glEnable(GL_BLEND);
	_forward_set_blend_mode(current_blend_mode, r_pass.alpha_pass);
}

void RasterizerGLES2::_forward_light_type(ForwardPass &r_pass, const RenderList::Element *p_e, ForwardElement &r_fe) {
	if (p_e->light_type == r_pass.light_type)
		return;
	MaterialShaderGLES2 *ms = material_shader;
	if (p_e->material->flags[VisualServer::MATERIAL_FLAG_UNSHADED] || current_debug == VisualServer::SCENARIO_DEBUG_SHADELESS) {
		gles2_forward_set_light_conditionals(ms, GLES2_FORWARD_LIGHT_TYPE_NONE);
		ms->set_conditional(GLES2ForwardMS::SHADELESS, true);
	} else {
		gles2_forward_set_light_conditionals(ms, p_e->light_type);
		ms->set_conditional(GLES2ForwardMS::SHADELESS, false);
	}
	r_fe.rebind = true;
}

void RasterizerGLES2::_forward_blending(ForwardPass &r_pass, const RenderList::Element *p_e, ForwardElement &r_fe) {
	// Only the first pass of a surface is not additive, and only it writes
	// glow.
	r_fe.additive = *p_e->additive_ptr;
	*p_e->additive_ptr = true;
	if (r_pass.stores_glow)
		material_shader->set_conditional(GLES2ForwardMS::USE_GLOW, !r_fe.additive);

	const bool desired_blend = r_fe.additive || r_pass.alpha_pass;
	const VisualServer::MaterialBlendMode desired_blend_mode = r_fe.additive ? VisualServer::MATERIAL_BLEND_MODE_ADD : p_e->material->blend_mode;
	if (desired_blend != r_pass.blend) {
		if (desired_blend) {
			glEnable(GL_BLEND);
			// An opaque target keeps its alpha: blended passes must not
			// write it.
			if (!current_rt || !current_rt_transparent)
				glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
		} else {
			glDisable(GL_BLEND);
			glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		}
		r_pass.blend = desired_blend;
	}
	if (desired_blend && desired_blend_mode != current_blend_mode)
		_forward_set_blend_mode(desired_blend_mode, r_pass.alpha_pass);
}

void RasterizerGLES2::_forward_ambient_source(ForwardPass &r_pass, const RenderList::Element *p_e, ForwardElement &r_fe) {
	MaterialShaderGLES2 *ms = material_shader;
	const InstanceData *instance = p_e->instance;
	ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_OCTREE, false);
	ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_LIGHTMAP, false);
	ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_DP_SAMPLER, false);

	if (instance->sampled_light.is_valid() && sampled_light_owner.owns(instance->sampled_light)) {
		// A sampled light replaces the baked light for the element.
		const SampledLight *sl = sampled_light_owner.get(instance->sampled_light);
		r_fe.baked_light = nullptr;
		ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_DP_SAMPLER, true);
		glActiveTexture(GL_TEXTURE0 + r_pass.unit_ambient);
		glBindTexture(GL_TEXTURE_2D, sl->texture);
		r_pass.dp_multiplier = sl->multiplier;
		r_fe.dp_sampler = true;
	}

	const BakedLightData *baked_light = r_fe.baked_light;
	if (!r_fe.additive && baked_light) {
		if (baked_light->mode == VisualServer::BAKED_LIGHT_OCTREE && baked_light->octree_texture.is_valid() && instance->baked_light_octree_xform) {
			ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_OCTREE, true);
			r_fe.octree = true;
			if (r_pass.baked_light != baked_light) {
				_forward_bind_texture(baked_light->octree_texture, r_pass.unit_ambient);
				if (baked_light->light_texture.is_valid())
					_forward_bind_texture(baked_light->light_texture, r_pass.unit_ambient_light);
			}
		} else if (baked_light->mode == VisualServer::BAKED_LIGHT_LIGHTMAPS) {
			RID lightmap;
			const Map<int, RID>::Element *LM = baked_light->lightmaps.find(instance->baked_lightmap_id);
			if (LM)
				lightmap = LM->get();
			if (r_pass.baked_light != baked_light || lightmap != r_pass.baked_light_texture) {
				if (lightmap.is_valid())
					_forward_bind_texture(lightmap, r_pass.unit_ambient);
				r_pass.baked_light_texture = lightmap;
			}
			if (lightmap.is_valid()) {
				ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_LIGHTMAP, true);
				r_fe.lightmap = true;
			}
		}
	}

	// A program with an ambient source and one without differ.
	if ((r_pass.baked_light == nullptr) != (baked_light == nullptr))
		r_fe.rebind = true;
}

void RasterizerGLES2::_forward_bind_texture(RID p_texture, int p_unit) {
	const Texture *tex = texture_owner.get(p_texture);
	if (!tex)
		return;
	glActiveTexture(GL_TEXTURE0 + p_unit);
	glBindTexture(tex->target, tex->tex_id);
}

void RasterizerGLES2::_forward_instancing(ForwardPass &r_pass, const RenderList::Element *p_e, ForwardElement &r_fe) {
	if (p_e->sort_flags == r_pass.sort_flags)
		return;
	MaterialShaderGLES2 *ms = material_shader;
	const bool instancing = (p_e->sort_flags & RasterizerGLES2::RenderList::SORT_FLAG_INSTANCING) != 0;
	ms->set_conditional(GLES2ForwardMS::USE_UNIFORM_INSTANCING, instancing && !use_texture_instancing && !use_attribute_instancing);
	ms->set_conditional(GLES2ForwardMS::USE_ATTRIBUTE_INSTANCING, instancing && use_attribute_instancing);
	ms->set_conditional(GLES2ForwardMS::USE_TEXTURE_INSTANCING, instancing && use_texture_instancing);
	r_fe.rebind = true;
}

void RasterizerGLES2::_forward_setup(ForwardPass &r_pass, const RenderList::Element *p_e, ForwardElement &r_fe, bool p_first) {
	// Hardware skinning only.
	if (use_hw_skeleton_xform && p_e->skeleton != r_pass.skeleton) {
		if (!p_e->skeleton || !r_pass.skeleton)
			r_fe.rebind = true;
		_setup_skeleton(p_e->skeleton);
	}

	// From here on `rebind` says the program was bound anew.
	if (p_e->material != r_pass.material || r_fe.rebind) {
		r_fe.rebind = _setup_material(p_e->geometry, p_e->material, r_fe.additive, !r_pass.alpha_pass);
		_rinfo.mat_change_count++;
	}

	if (p_e->geometry_cmp != r_pass.geometry_cmp || p_e->skeleton != r_pass.skeleton) {
		_setup_geometry(p_e->geometry, p_e->material, p_e->skeleton, p_e->instance->morph_values.ptr());
		_rinfo.surface_count++;
	}

	if ((p_first || p_e->light != r_pass.light || r_fe.rebind) && p_e->light != GLES2_FORWARD_NO_LIGHT)
		_setup_light(p_e->light);
}

void RasterizerGLES2::_forward_ambient_uniforms(const ForwardPass &p_pass, const RenderList::Element *p_e, const ForwardElement &p_fe) {
	MaterialShaderGLES2 *ms = material_shader;
	const BakedLightData *baked_light = p_fe.baked_light;
	const bool changed = baked_light != p_pass.baked_light || p_fe.rebind;
	if (p_fe.octree && changed) {
		ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_INVERSE_TRANSFORM, *p_e->instance->baked_light_octree_xform);
		ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_LATTICE_SIZE, baked_light->octree_lattice_size);
		ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_LATTICE_DIVIDE, baked_light->octree_lattice_divide);
		ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_STEPS, (int32_t)baked_light->octree_steps);
		ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_TEX, (int32_t)p_pass.unit_ambient);
		if (baked_light->light_texture.is_valid()) {
			ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_LIGHT_TEX, (int32_t)p_pass.unit_ambient_light);
			ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_LIGHT_PIX_SIZE, baked_light->light_tex_pixel_size);
		} else {
			ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_LIGHT_TEX, (int32_t)p_pass.unit_ambient);
			ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_LIGHT_PIX_SIZE, baked_light->octree_tex_pixel_size);
		}
		ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_MULTIPLIER, baked_light->texture_multiplier);
		ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_PIX_SIZE, baked_light->octree_tex_pixel_size);
	}
	if (p_fe.lightmap && changed) {
		ms->set_uniform(GLES2ForwardMS::AMBIENT_LIGHTMAP, (int32_t)p_pass.unit_ambient);
		ms->set_uniform(GLES2ForwardMS::AMBIENT_LIGHTMAP_MULTIPLIER, baked_light->lightmap_multiplier);
	}
	if (p_fe.dp_sampler) {
		ms->set_uniform(GLES2ForwardMS::AMBIENT_DP_SAMPLER_MULTIPLIER, p_pass.dp_multiplier);
		ms->set_uniform(GLES2ForwardMS::AMBIENT_DP_SAMPLER, (int32_t)p_pass.unit_ambient);
	}
}

void RasterizerGLES2::_forward_program_uniforms(const RenderList::Element *p_e, const ForwardElement &p_fe, const Transform &p_view_transform_inverse, const CameraMatrix &p_projection) {
	MaterialShaderGLES2 *ms = material_shader;
	ms->set_uniform(GLES2ForwardMS::CAMERA_INVERSE_TRANSFORM, p_view_transform_inverse);
	ms->set_uniform(GLES2ForwardMS::PROJECTION_TRANSFORM, p_projection);
	if (p_e->skeleton && use_hw_skeleton_xform) {
		ms->set_uniform(GLES2ForwardMS::SKELETON_MATRICES, (int32_t)(max_texture_units - 2));
		ms->set_uniform(GLES2ForwardMS::SKELTEX_PIXEL_SIZE, p_e->skeleton->pixel_size);
	}
	if (!shadow) {
		if (!p_fe.additive && current_env && current_env->fx_enabled[VisualServer::ENV_FX_AMBIENT_LIGHT]) {
			Color ambient = _convert_color(current_env->fx_param[VisualServer::ENV_FX_PARAM_AMBIENT_LIGHT_COLOR]);
			const float energy = current_env->fx_param[VisualServer::ENV_FX_PARAM_AMBIENT_LIGHT_ENERGY];
			ms->set_uniform(GLES2ForwardMS::AMBIENT_LIGHT, Vector3(ambient.r * energy, ambient.g * energy, ambient.b * energy));
		} else {
			ms->set_uniform(GLES2ForwardMS::AMBIENT_LIGHT, Vector3(0, 0, 0));
		}
	}
	_rinfo.shader_change_count++;
}

Transform RasterizerGLES2::_forward_world_transform(const InstanceData *p_instance, const Transform &p_view_transform, const CameraMatrix &p_projection) const {
	Transform xf = p_instance->transform;
	if (p_instance->depth_scale) {
		float scale;
		if (p_projection.matrix[3][3] != 0) {
			// Orthogonal: the view's height, whatever the distance.
			const float h = Math::abs(1.0f / (2.0f * p_projection.matrix[1][1]));
			scale = 2.0f * h;
		} else {
			scale = -camera_plane.distance_to(xf.origin);
		}
		xf.basis.scale(Vector3(scale, scale, scale));
	}
	if (p_instance->billboard) {
		const Vector3 size = xf.basis.get_scale();
		xf.set_look_at(xf.origin, xf.origin + p_view_transform.get_basis().get_axis(2), p_view_transform.get_basis().get_axis(1));
		xf.basis.scale(size);
	}
	return xf;
}

void RasterizerGLES2::_forward_remember(ForwardPass &r_pass, const RenderList::Element *p_e, const ForwardElement &p_fe) {
	r_pass.material = p_e->material;
	r_pass.skeleton = p_e->skeleton;
	r_pass.geometry_cmp = p_e->geometry_cmp;
	r_pass.light = p_e->light;
	r_pass.light_type = p_e->light_type;
	r_pass.sort_flags = p_e->sort_flags;
	r_pass.baked_light = p_fe.baked_light;
}
