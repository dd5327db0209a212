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

#include "drivers/gles2/rasterizer_gles2.h"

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

	const Material *prev_material = nullptr;
	uint16_t prev_light = GLES2_FORWARD_NO_PREV_LIGHT;
	const Geometry *prev_geometry_cmp = nullptr;
	uint8_t prev_light_type = GLES2_FORWARD_NO_PREV_LIGHT_TYPE;
	const Skeleton *prev_skeleton = nullptr;
	uint8_t prev_sort_flags = GLES2_FORWARD_NO_PREV_SORT_FLAGS;
	const BakedLightData *prev_baked_light = nullptr;
	RID prev_baked_light_texture;
	bool prev_blend = false;

	ms->set_conditional(GLES2ForwardMS::USE_VERTEX_LIGHTING, !shadow && !p_fragment_light);
	ms->set_conditional(GLES2ForwardMS::USE_FRAGMENT_LIGHTING, !shadow && p_fragment_light);
	ms->set_conditional(GLES2ForwardMS::USE_SKELETON, false);

	if (shadow) {
		ms->set_conditional(GLES2ForwardMS::LIGHT_TYPE_DIRECTIONAL, false);
		ms->set_conditional(GLES2ForwardMS::LIGHT_TYPE_OMNI, false);
		ms->set_conditional(GLES2ForwardMS::LIGHT_TYPE_SPOT, false);
		ms->set_conditional(GLES2ForwardMS::LIGHT_USE_SHADOW, false);
		ms->set_conditional(GLES2ForwardMS::LIGHT_USE_PSSM, false);
		ms->set_conditional(GLES2ForwardMS::LIGHT_USE_PSSM4, false);
		ms->set_conditional(GLES2ForwardMS::SHADELESS, false);
		ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_OCTREE, false);
		ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_LIGHTMAP, false);
	}

	const bool stores_glow = !shadow && current_env && current_env->fx_enabled[VisualServer::ENV_FX_GLOW] && !p_alpha_pass;
	float sampled_light_dp_multiplier = 1.0f;
	glDisable(GL_BLEND);

	// The units below the top hold the per-light and per-instance textures.
	const int unit_ambient = max_texture_units - 3;
	const int unit_ambient_light = max_texture_units - 4;

	for (int i = 0; i < p_render_list->element_count; i++) {
		const RenderList::Element *e = p_render_list->elements[i];
		const Material *material = e->material;
		const InstanceData *instance = e->instance;
		const BakedLightData *baked_light = instance->baked_light;

		bool rebind = false;
		bool additive = false;
		bool bind_baked_light_octree = false;
		bool bind_baked_lightmap = false;
		bool bind_dp_sampler = false;

		if (!shadow) {
			// B1: the screen copy, at most once per scene, right before the
			// first element whose shader reads the screen.
			if (texscreen_used && !texscreen_copied && material->shader_cache && material->shader_cache->valid && material->shader_cache->has_texscreen) {
				texscreen_copied = true;
				_copy_to_texscreen();
				// The copy leaves its own program current: set this element
				// up from scratch.
				prev_material = nullptr;
				prev_light = GLES2_FORWARD_NO_PREV_LIGHT;
				prev_geometry_cmp = nullptr;
				prev_light_type = GLES2_FORWARD_NO_PREV_LIGHT_TYPE;
				prev_skeleton = nullptr;
				prev_sort_flags = GLES2_FORWARD_NO_PREV_SORT_FLAGS;
				glDepthMask(GL_TRUE);
				current_depth_mask = true;
				glEnable(GL_DEPTH_TEST);
				current_depth_test = true;
				glDisable(GL_SCISSOR_TEST);
				// The copy turned blending off; bring back what the pass
				// remembers, so that the remembered flag stays true.
				if (prev_blend)
					glEnable(GL_BLEND);
				_forward_set_blend_mode(current_blend_mode, p_alpha_pass);
			}

			// B2: light type.
			if (e->light_type != prev_light_type) {
				if (material->flags[VisualServer::MATERIAL_FLAG_UNSHADED] || current_debug == VisualServer::SCENARIO_DEBUG_SHADELESS) {
					gles2_forward_set_light_conditionals(ms, GLES2_FORWARD_LIGHT_TYPE_NONE);
					ms->set_conditional(GLES2ForwardMS::SHADELESS, true);
				} else {
					gles2_forward_set_light_conditionals(ms, e->light_type);
					ms->set_conditional(GLES2ForwardMS::SHADELESS, false);
				}
				rebind = true;
			}

			// B3: only the first pass of a surface is not additive.
			if (!*e->additive_ptr) {
				additive = false;
				*e->additive_ptr = true;
			} else {
				additive = true;
			}

			// B4: only the first pass writes glow.
			if (stores_glow)
				ms->set_conditional(GLES2ForwardMS::USE_GLOW, !additive);

			// B5: blending.
			const bool desired_blend = additive || p_alpha_pass;
			const VisualServer::MaterialBlendMode desired_blend_mode = additive ? VisualServer::MATERIAL_BLEND_MODE_ADD : material->blend_mode;
			if (desired_blend != prev_blend) {
				if (desired_blend) {
					glEnable(GL_BLEND);
					// An opaque target keeps its alpha: blended passes must
					// not write it.
					if (!current_rt || !current_rt_transparent)
						glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
				} else {
					glDisable(GL_BLEND);
					glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
				}
				prev_blend = desired_blend;
			}
			if (desired_blend && desired_blend_mode != current_blend_mode)
				_forward_set_blend_mode(desired_blend_mode, p_alpha_pass);

			// B6: ambient sources.
			ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_OCTREE, false);
			ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_LIGHTMAP, false);
			ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_DP_SAMPLER, false);

			if (instance->sampled_light.is_valid() && sampled_light_owner.owns(instance->sampled_light)) {
				// A sampled light replaces the baked light for the element.
				const SampledLight *sl = sampled_light_owner.get(instance->sampled_light);
				baked_light = nullptr;
				ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_DP_SAMPLER, true);
				glActiveTexture(GL_TEXTURE0 + unit_ambient);
				glBindTexture(GL_TEXTURE_2D, sl->texture);
				sampled_light_dp_multiplier = sl->multiplier;
				bind_dp_sampler = true;
			}

			if (!additive && baked_light) {
				if (baked_light->mode == VisualServer::BAKED_LIGHT_OCTREE && baked_light->octree_texture.is_valid() && instance->baked_light_octree_xform) {
					ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_OCTREE, true);
					bind_baked_light_octree = true;
					if (prev_baked_light != baked_light) {
						const Texture *tex = texture_owner.get(baked_light->octree_texture);
						if (tex) {
							glActiveTexture(GL_TEXTURE0 + unit_ambient);
							glBindTexture(tex->target, tex->tex_id);
						}
						if (baked_light->light_texture.is_valid()) {
							const Texture *light_tex = texture_owner.get(baked_light->light_texture);
							if (light_tex) {
								glActiveTexture(GL_TEXTURE0 + unit_ambient_light);
								glBindTexture(light_tex->target, light_tex->tex_id);
							}
						}
					}
				} else if (baked_light->mode == VisualServer::BAKED_LIGHT_LIGHTMAPS) {
					RID lightmap;
					const Map<int, RID>::Element *LM = baked_light->lightmaps.find(instance->baked_lightmap_id);
					if (LM)
						lightmap = LM->get();
					if (prev_baked_light != baked_light || lightmap != prev_baked_light_texture) {
						const Texture *tex = lightmap.is_valid() ? texture_owner.get(lightmap) : nullptr;
						if (tex) {
							glActiveTexture(GL_TEXTURE0 + unit_ambient);
							glBindTexture(tex->target, tex->tex_id);
						}
						prev_baked_light_texture = lightmap;
					}
					if (lightmap.is_valid()) {
						ms->set_conditional(GLES2ForwardMS::ENABLE_AMBIENT_LIGHTMAP, true);
						bind_baked_lightmap = true;
					}
				}
			}

			// B7: a program with an ambient source and one without differ.
			if ((prev_baked_light == nullptr) != (baked_light == nullptr))
				rebind = true;
		}

		// B8: instancing.
		if (e->sort_flags != prev_sort_flags) {
			if (e->sort_flags & RasterizerGLES2::RenderList::SORT_FLAG_INSTANCING) {
				ms->set_conditional(GLES2ForwardMS::USE_UNIFORM_INSTANCING, !use_texture_instancing && !use_attribute_instancing);
				ms->set_conditional(GLES2ForwardMS::USE_ATTRIBUTE_INSTANCING, use_attribute_instancing);
				ms->set_conditional(GLES2ForwardMS::USE_TEXTURE_INSTANCING, use_texture_instancing);
			} else {
				ms->set_conditional(GLES2ForwardMS::USE_UNIFORM_INSTANCING, false);
				ms->set_conditional(GLES2ForwardMS::USE_ATTRIBUTE_INSTANCING, false);
				ms->set_conditional(GLES2ForwardMS::USE_TEXTURE_INSTANCING, false);
			}
			rebind = true;
		}

		// B9: hardware skinning only.
		if (use_hw_skeleton_xform && e->skeleton != prev_skeleton) {
			if (!e->skeleton || !prev_skeleton)
				rebind = true;
			_setup_skeleton(e->skeleton);
		}

		// B10: material; from here on `rebind` says the program was bound anew.
		if (material != prev_material || rebind) {
			rebind = _setup_material(e->geometry, material, additive, !p_alpha_pass);
			_rinfo.mat_change_count++;
		}

		// B11: geometry.
		if (e->geometry_cmp != prev_geometry_cmp || e->skeleton != prev_skeleton) {
			_setup_geometry(e->geometry, material, e->skeleton, instance->morph_values.ptr());
			_rinfo.surface_count++;
		}

		// B12: light.
		if (i == 0 || e->light != prev_light || rebind) {
			if (e->light != GLES2_FORWARD_NO_LIGHT)
				_setup_light(e->light);
		}

		// B13-B15: ambient uniforms.
		if (bind_baked_light_octree && (baked_light != prev_baked_light || rebind)) {
			ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_INVERSE_TRANSFORM, *instance->baked_light_octree_xform);
			ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_LATTICE_SIZE, baked_light->octree_lattice_size);
			ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_LATTICE_DIVIDE, baked_light->octree_lattice_divide);
			ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_STEPS, (int32_t)baked_light->octree_steps);
			ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_TEX, (int32_t)unit_ambient);
			if (baked_light->light_texture.is_valid()) {
				ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_LIGHT_TEX, (int32_t)unit_ambient_light);
				ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_LIGHT_PIX_SIZE, baked_light->light_tex_pixel_size);
			} else {
				ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_LIGHT_TEX, (int32_t)unit_ambient);
				ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_LIGHT_PIX_SIZE, baked_light->octree_tex_pixel_size);
			}
			ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_MULTIPLIER, baked_light->texture_multiplier);
			ms->set_uniform(GLES2ForwardMS::AMBIENT_OCTREE_PIX_SIZE, baked_light->octree_tex_pixel_size);
		}
		if (bind_baked_lightmap && (baked_light != prev_baked_light || rebind)) {
			ms->set_uniform(GLES2ForwardMS::AMBIENT_LIGHTMAP, (int32_t)unit_ambient);
			ms->set_uniform(GLES2ForwardMS::AMBIENT_LIGHTMAP_MULTIPLIER, baked_light->lightmap_multiplier);
		}
		if (bind_dp_sampler) {
			ms->set_uniform(GLES2ForwardMS::AMBIENT_DP_SAMPLER_MULTIPLIER, sampled_light_dp_multiplier);
			ms->set_uniform(GLES2ForwardMS::AMBIENT_DP_SAMPLER, (int32_t)unit_ambient);
		}

		// B16.
		_set_cull(e->mirror, p_reverse_cull);

		// B17: program-wide uniforms, after a new bind or for the first element.
		if (i == 0 || rebind) {
			ms->set_uniform(GLES2ForwardMS::CAMERA_INVERSE_TRANSFORM, p_view_transform_inverse);
			ms->set_uniform(GLES2ForwardMS::PROJECTION_TRANSFORM, p_projection);
			if (e->skeleton && use_hw_skeleton_xform) {
				ms->set_uniform(GLES2ForwardMS::SKELETON_MATRICES, (int32_t)(max_texture_units - 2));
				ms->set_uniform(GLES2ForwardMS::SKELTEX_PIXEL_SIZE, e->skeleton->pixel_size);
			}
			if (!shadow) {
				if (!additive && current_env && current_env->fx_enabled[VisualServer::ENV_FX_AMBIENT_LIGHT]) {
					Color ambient = _convert_color(current_env->fx_param[VisualServer::ENV_FX_PARAM_AMBIENT_LIGHT_COLOR]);
					const float energy = current_env->fx_param[VisualServer::ENV_FX_PARAM_AMBIENT_LIGHT_ENERGY];
					ms->set_uniform(GLES2ForwardMS::AMBIENT_LIGHT, Vector3(ambient.r * energy, ambient.g * energy, ambient.b * energy));
				} else {
					ms->set_uniform(GLES2ForwardMS::AMBIENT_LIGHT, Vector3(0, 0, 0));
				}
			}
			_rinfo.shader_change_count++;
		}

		// B18: world transform.
		if (instance->billboard || instance->depth_scale) {
			Transform xf = instance->transform;
			if (instance->depth_scale) {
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
			if (instance->billboard) {
				const Vector3 size = xf.basis.get_scale();
				xf.set_look_at(xf.origin, xf.origin + p_view_transform.get_basis().get_axis(2), p_view_transform.get_basis().get_axis(1));
				xf.basis.scale(size);
			}
			ms->set_uniform(GLES2ForwardMS::WORLD_TRANSFORM, xf);
		} else {
			ms->set_uniform(GLES2ForwardMS::WORLD_TRANSFORM, instance->transform);
		}

		// B19.
		ms->set_uniform(GLES2ForwardMS::NORMAL_MULT, e->mirror ? -1.0f : 1.0f);
		ms->set_uniform(GLES2ForwardMS::CONST_LIGHT_MULT, additive ? 0.0f : 1.0f);

		// B20.
		_render(e->geometry, material, e->skeleton, e->owner, instance->transform);

		// B21.
		prev_material = material;
		prev_skeleton = e->skeleton;
		prev_geometry_cmp = e->geometry_cmp;
		prev_light = e->light;
		prev_light_type = e->light_type;
		prev_sort_flags = e->sort_flags;
		prev_baked_light = baked_light;
	}

	if (flip_front)
		glFrontFace(GL_CW);
}
