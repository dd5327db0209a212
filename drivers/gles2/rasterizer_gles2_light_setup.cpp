/*************************************************************************/
/*  rasterizer_gles2_light_setup.cpp                                     */
/*************************************************************************/
// Loading one light into the 3D material program before the elements it
// lights are drawn. Everything is sent in view space, so the program's
// lighting code never needs the camera; the light-type and shadow
// conditionals were already chosen per element by the forward renderer.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/math/math_funcs.h"
#include "drivers/gles2/shaders/material_shader_gles2.h"

namespace {

// Light number that stands for "no light" in the render elements.
const uint16_t GLES2_LIGHT_SETUP_NO_LIGHT = 0xFFFF;

// Rows of the per-light table, in the order they are sent.
const MaterialShaderGLES2::Uniforms GLES2_LIGHT_SETUP_UNIFORMS[6] = {
	MaterialShaderGLES2::LIGHT_POS,
	MaterialShaderGLES2::LIGHT_DIRECTION,
	MaterialShaderGLES2::LIGHT_ATTENUATION,
	MaterialShaderGLES2::LIGHT_SPOT_ATTENUATION,
	MaterialShaderGLES2::LIGHT_DIFFUSE,
	MaterialShaderGLES2::LIGHT_SPECULAR,
};

} // namespace

void RasterizerGLES2::_setup_light(uint16_t p_light) {
	// Shadow passes draw depth only: no light is loaded for them.
	if (shadow)
		return;
	if (p_light == GLES2_LIGHT_SETUP_NO_LIGHT)
		return;
	// Elements carry numbers handed out by add_light in this scene; anything
	// else would read a stale or missing entry of the light list.
	ERR_FAIL_INDEX(int(p_light), light_instance_count);

	const LightInstance *li = light_instances[p_light];
	const Light *l = li->base;

	float light_data[6][3];
	for (int i = 0; i < 6; i++)
		for (int j = 0; j < 3; j++)
			light_data[i][j] = 0.0f;

	const Color col_diffuse = _convert_color(l->colors[VisualServer::LIGHT_COLOR_DIFFUSE]);
	const Color col_specular = _convert_color(l->colors[VisualServer::LIGHT_COLOR_SPECULAR]);
	light_data[4][0] = col_diffuse.r;
	light_data[4][1] = col_diffuse.g;
	light_data[4][2] = col_diffuse.b;
	light_data[5][0] = col_specular.r;
	light_data[5][1] = col_specular.g;
	light_data[5][2] = col_specular.b;

	if (l->type != VisualServer::LIGHT_OMNI) {
		// Only the camera's rotation turns a direction: its position must not
		// move a directional light.
		Vector3 direction = camera_transform_inverse.basis.xform(-li->transform.basis.get_axis(2));
		direction.normalize();
		light_data[1][0] = direction.x;
		light_data[1][1] = direction.y;
		light_data[1][2] = direction.z;
	}

	if (l->type != VisualServer::LIGHT_DIRECTIONAL) {
		const Vector3 position = camera_transform_inverse.xform(li->transform.origin);
		light_data[0][0] = position.x;
		light_data[0][1] = position.y;
		light_data[0][2] = position.z;
	}

	const ShadowBuffer *sb = li->near_shadow_buffer;
	if (sb) {
		const int unit = max_texture_units - 1;
		glActiveTexture(GL_TEXTURE0 + unit);
		glBindTexture(GL_TEXTURE_2D, sb->depth);

		material_shader->set_uniform(MaterialShaderGLES2::SHADOW_MATRIX, li->shadow_projection[0]);
		material_shader->set_uniform(MaterialShaderGLES2::SHADOW_TEXEL_SIZE, Vector2(1.0f, 1.0f) / float(sb->size));
		material_shader->set_uniform(MaterialShaderGLES2::SHADOW_TEXTURE, unit);
		if (shadow_filter == SHADOW_FILTER_ESM)
			material_shader->set_uniform(MaterialShaderGLES2::ESM_MULTIPLIER, float(l->vars[VisualServer::LIGHT_PARAM_SHADOW_ESM_MULTIPLIER]));

		if (l->type == VisualServer::LIGHT_DIRECTIONAL) {
			if (l->directional_shadow_mode == VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS) {
				material_shader->set_uniform(MaterialShaderGLES2::SHADOW_MATRIX2, li->shadow_projection[1]);
				material_shader->set_uniform(MaterialShaderGLES2::LIGHT_PSSM_SPLIT, Vector3(li->shadow_split[0], li->shadow_split[1], li->shadow_split[2]));
			} else if (l->directional_shadow_mode == VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS) {
				material_shader->set_uniform(MaterialShaderGLES2::SHADOW_MATRIX2, li->shadow_projection[1]);
				material_shader->set_uniform(MaterialShaderGLES2::SHADOW_MATRIX3, li->shadow_projection[2]);
				material_shader->set_uniform(MaterialShaderGLES2::SHADOW_MATRIX4, li->shadow_projection[3]);
				material_shader->set_uniform(MaterialShaderGLES2::LIGHT_PSSM_SPLIT, Vector3(li->shadow_split[0], li->shadow_split[1], li->shadow_split[2]));
			}
		}

		material_shader->set_uniform(MaterialShaderGLES2::SHADOW_DARKENING, float(l->vars[VisualServer::LIGHT_PARAM_SHADOW_DARKENING]));
	}

	// Every type sends these rows; the program ignores what its type skips.
	light_data[2][0] = l->vars[VisualServer::LIGHT_PARAM_ENERGY];
	light_data[2][1] = l->vars[VisualServer::LIGHT_PARAM_RADIUS];
	light_data[2][2] = l->vars[VisualServer::LIGHT_PARAM_ATTENUATION];
	light_data[3][0] = Math::cos(Math::deg2rad(l->vars[VisualServer::LIGHT_PARAM_SPOT_ANGLE]));
	light_data[3][1] = l->vars[VisualServer::LIGHT_PARAM_SPOT_ATTENUATION];
	light_data[3][2] = 0.0f;

	for (int i = 0; i < 6; i++)
		glUniform3f(material_shader->get_uniform(GLES2_LIGHT_SETUP_UNIFORMS[i]), light_data[i][0], light_data[i][1], light_data[i][2]);
}
