/*************************************************************************/
/*  test_gles2_matgeo_material.cpp                                       */
/*************************************************************************/
// Material set-up on the real GL: the depth, culling and line state it
// leaves, the program variant it binds, and the values it sends (shader
// parameters and their texture units, the screen copy, time, shadow depth
// offsets, fog), read back from GL.

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "drivers/gles2/shaders/material_shader_gles2.h"
#include "rasterizer_gles2_test_util.h"
#include "support/test_env.h"

#include <GL/glew.h>

#include <vector>

namespace {

typedef VisualServer VS;
typedef MaterialShaderGLES2 MS;
using varlo_test::OutputCapture;

class GLES2MatgeoMaterialTest : public varlo_test::RasterizerGLES2RecordTest {
protected:
	// A compiled material-mode shader.
	RasterizerGLES2::Shader *shader_with(const char *p_fragment, const char *p_vertex = "") {
		RID s = keep(r->shader_create(VS::SHADER_MATERIAL));
		r->shader_set_code(s, p_vertex, p_fragment, "", 0, 0, 0);
		RasterizerGLES2::Shader *sh = r->shader_owner.get(s);
		r->_update_shader(sh);
		EXPECT_TRUE(sh->valid) << p_fragment;
		return sh;
	}
	// A material with that shader, resolved as collection resolves it.
	RasterizerGLES2::Material *material_with(RasterizerGLES2::Shader *p_shader, RID *r_rid = nullptr) {
		RID m = keep(r->material_create());
		RasterizerGLES2::Material *mat = r->material_owner.get(m);
		if (p_shader) {
			List<RID> shaders;
			r->shader_owner.get_owned_list(&shaders);
			for (List<RID>::Element *E = shaders.front(); E; E = E->next())
				if (r->shader_owner.get(E->get()) == p_shader)
					r->material_set_shader(m, E->get());
			mat->shader_cache = p_shader;
		}
		if (r_rid)
			*r_rid = m;
		return mat;
	}
	// A texture of 1x1 RGBA.
	RID texture() {
		RID t = keep(r->texture_create());
		r->texture_allocate(t, 1, 1, Image::FORMAT_RGBA, 0);
		return t;
	}
	static GLint current_program() {
		GLint p = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &p);
		return p;
	}
	static std::vector<float> floats_at(GLint p_location, int p_count) {
		std::vector<float> v(16, -99.0f);
		EXPECT_LE(0, p_location);
		if (p_location >= 0)
			glGetUniformfv(current_program(), p_location, v.data());
		v.resize(p_count);
		return v;
	}
	std::vector<float> builtin(MS::Uniforms p_uniform, int p_count) { return floats_at(r->material_shader->get_uniform(p_uniform), p_count); }
	static int int_at(GLint p_location) {
		GLint v = -99;
		EXPECT_LE(0, p_location);
		if (p_location >= 0)
			glGetUniformiv(current_program(), p_location, &v);
		return v;
	}
	static GLuint texture_on_unit(int p_unit) {
		GLint name = 0;
		glActiveTexture(GL_TEXTURE0 + p_unit);
		glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
		glActiveTexture(GL_TEXTURE0);
		return name;
	}
	bool conditional_on(MS::Conditionals p_which) const { return (r->material_shader->get_version_key().version >> p_which) & 1; }

	void TearDown() override {
		if (r) {
			r->shadow = nullptr;
			r->shadow_pass = 0;
			r->current_env = nullptr;
			r->framebuffer.active = false;
			r->framebuffer.sample_color = 0;
			r->material_shader->set_conditional(MS::USE_DUAL_PARABOLOID, false);
			r->material_shader->set_custom_shader(0);
			r->material_shader->unbind();
		}
		varlo_test::RasterizerGLES2RecordTest::TearDown();
	}
};

// Depth writes by depth draw mode and pass, and the clip-alpha variant of an
// alpha shader; a shadow pass leaves the depth state alone.
TEST_F(GLES2MatgeoMaterialTest, DepthWritesAndClipAlphaByDrawModeAndPass) {
	RasterizerGLES2::Shader *alpha = shader_with("DIFFUSE_ALPHA = vec4(1.0, 1.0, 1.0, 0.5);\n");
	ASSERT_TRUE(alpha->has_alpha);
	struct Row {
		VS::MaterialDepthDrawMode mode;
		bool opaque_pass;
		bool writes;
		bool clip_alpha;
	};
	const Row rows[] = {
		{ VS::MATERIAL_DEPTH_DRAW_ALWAYS, true, true, false },
		{ VS::MATERIAL_DEPTH_DRAW_ALWAYS, false, true, false },
		{ VS::MATERIAL_DEPTH_DRAW_OPAQUE_ONLY, true, true, false },
		{ VS::MATERIAL_DEPTH_DRAW_OPAQUE_ONLY, false, false, false },
		{ VS::MATERIAL_DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA, true, true, true },
		{ VS::MATERIAL_DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA, false, false, false },
		{ VS::MATERIAL_DEPTH_DRAW_NEVER, true, false, false },
		{ VS::MATERIAL_DEPTH_DRAW_NEVER, false, false, false },
	};
	RID light = keep(r->light_create(VS::LIGHT_DIRECTIONAL));
	RID li = keep(r->light_instance_create(light));
	for (int shadow_pass = 0; shadow_pass < 2; shadow_pass++) {
		for (const Row &row : rows) {
			SCOPED_TRACE(testing::Message() << "mode " << row.mode << " opaque " << row.opaque_pass << " shadow " << shadow_pass);
			RasterizerGLES2::Material *mat = material_with(alpha);
			mat->depth_draw_mode = row.mode;
			// Start from the opposite of what a scene pass would leave.
			r->current_depth_mask = !row.writes;
			glDepthMask(!row.writes);
			r->shadow = shadow_pass ? r->light_instance_owner.get(li) : nullptr;
			r->_setup_material(nullptr, mat, false, row.opaque_pass);
			const bool expected = shadow_pass ? !row.writes : row.writes;
			GLboolean mask = GL_FALSE;
			glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
			EXPECT_EQ(expected, r->current_depth_mask);
			EXPECT_EQ(expected, mask == GL_TRUE);
			EXPECT_EQ(row.clip_alpha, conditional_on(MS::ENABLE_CLIP_ALPHA));
			EXPECT_EQ(shadow_pass == 1, conditional_on(MS::USE_SHADOW_PASS));
		}
	}
	r->shadow = nullptr;

	// Without alpha in the shader there is nothing to clip.
	RasterizerGLES2::Material *opaque = material_with(shader_with("DIFFUSE = vec3(1.0);\n"));
	opaque->depth_draw_mode = VS::MATERIAL_DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA;
	r->_setup_material(nullptr, opaque, false, true);
	EXPECT_FALSE(conditional_on(MS::ENABLE_CLIP_ALPHA));
}

// Culling, on-top and line width follow each material; the depth test is
// sent only when it changes.
TEST_F(GLES2MatgeoMaterialTest, CullingDepthTestAndLineWidthFollowTheMaterial) {
	RasterizerGLES2::Material *ontop = material_with(nullptr);
	ontop->flags[VS::MATERIAL_FLAG_ONTOP] = true;
	ontop->flags[VS::MATERIAL_FLAG_DOUBLE_SIDED] = true;
	ontop->line_width = 3.0f;
	RasterizerGLES2::Material *plain = material_with(nullptr);
	plain->line_width = 0.0f;

	r->current_depth_test = true;
	glEnable(GL_DEPTH_TEST);
	r->_setup_material(nullptr, ontop, false, true);
	EXPECT_FALSE(r->current_depth_test);
	EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
	GLfloat width = 0;
	glGetFloatv(GL_LINE_WIDTH, &width);
	EXPECT_EQ(3.0f, width);
	// No shader: the program without custom code.
	EXPECT_EQ(0u, r->material_shader->get_version_key().code_version);

	r->_setup_material(nullptr, plain, false, true);
	EXPECT_TRUE(r->current_depth_test);
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	glGetFloatv(GL_LINE_WIDTH, &width);
	EXPECT_EQ(3.0f, width); // 0 keeps the width
	glLineWidth(1.0f);
	glDisable(GL_CULL_FACE);
}

// Texture parameters take units 0 and 1 in table order, the screen copy the
// next one; each sampler names the unit that holds its texture; the first
// declared texture is remembered for immediate geometry; a render target's
// texture marks the target drawn in this frame.
TEST_F(GLES2MatgeoMaterialTest, TexturesTakeUnitsInOrderAndTheScreenCopyTheNext) {
	RasterizerGLES2::Shader *sh = shader_with("uniform texture ta;\nuniform texture tb;\nDIFFUSE = tex(ta, UV).rgb * tex(tb, UV).rgb * texscreen(vec2(0.5, 0.5));\n");
	ASSERT_TRUE(sh->has_texscreen);
	EXPECT_EQ(StringName("ta"), sh->first_texture);
	RID mrid;
	RasterizerGLES2::Material *mat = material_with(sh, &mrid);
	RID ta = texture();
	RID rt = keep(r->render_target_create());
	r->render_target_set_size(rt, 4, 4);
	RID tb = r->render_target_get_texture(rt);
	r->material_set_param(mrid, "ta", ta);
	r->material_set_param(mrid, "tb", tb);

	GLuint screen = 0;
	glGenTextures(1, &screen);
	r->framebuffer.active = true;
	r->framebuffer.width = 256;
	r->framebuffer.height = 128;
	r->framebuffer.sample_color = screen;
	r->viewport.width = 64;
	r->viewport.height = 96;
	r->frame = 41;

	r->_setup_material(nullptr, mat, false, true);
	EXPECT_EQ(sh->version, mat->shader_version);

	const GLuint names[2] = { r->texture_owner.get(ta)->tex_id, r->texture_owner.get(tb)->tex_id };
	int units_seen = 0;
	for (Map<StringName, RasterizerGLES2::Material::UniformData>::Element *E = mat->shader_params.front(); E; E = E->next()) {
		const int unit = int_at(r->material_shader->get_custom_uniform_location(E->value().index));
		SCOPED_TRACE(String(E->key()).utf8().get_data());
		EXPECT_EQ(units_seen, unit);
		units_seen++;
		EXPECT_EQ(names[E->key() == StringName("ta") ? 0 : 1], texture_on_unit(unit));
		if (E->key() == StringName("ta")) {
			EXPECT_EQ(unit, r->tc0_idx);
			EXPECT_EQ(names[0], r->tc0_id_cache);
		}
	}
	EXPECT_EQ(2, units_seen);
	EXPECT_EQ(41u, r->render_target_owner.get(rt)->last_pass);
	EXPECT_EQ(2, int_at(r->material_shader->get_uniform(MS::TEXSCREEN_TEX)));
	EXPECT_EQ(screen, texture_on_unit(2));
	EXPECT_EQ((std::vector<float>{ 0.25f, 0.75f }), builtin(MS::TEXSCREEN_SCREEN_MULT, 2));
	EXPECT_EQ((std::vector<float>{ 0.0f, 0.0f, 0.25f, 0.75f }), builtin(MS::TEXSCREEN_SCREEN_CLAMP, 4));

	r->framebuffer.active = false;
	r->framebuffer.sample_color = 0;
	glDeleteTextures(1, &screen);
}

// A freed texture is reported once, then the parameter holds an empty RID and
// the white texture takes its unit.
TEST_F(GLES2MatgeoMaterialTest, FreedTextureFallsBackToWhiteOnce) {
	RasterizerGLES2::Shader *sh = shader_with("uniform texture ta;\nDIFFUSE = tex(ta, UV).rgb;\n");
	RID mrid;
	RasterizerGLES2::Material *mat = material_with(sh, &mrid);
	RID t = r->texture_create();
	r->texture_allocate(t, 1, 1, Image::FORMAT_RGBA, 0);
	r->material_set_param(mrid, "ta", t);
	r->free(t);
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		OutputCapture capture;
		r->_setup_material(nullptr, mat, false, true);
		EXPECT_EQ(round == 0 ? 1u : 0u, capture.errors().size()) << capture.text();
		if (round == 0 && capture.errors().size()) {
			EXPECT_EQ("Condition ' !elem ' is true. returned: __null", capture.errors()[0]);
		}
		EXPECT_FALSE(RID(mat->shader_params["ta"].value).is_valid());
		EXPECT_EQ(r->white_tex, texture_on_unit(0));
	}
}

// Colour parameters and fog colours are linearised only with the sRGB switch
// of the environment; fog is sent (and its variant chosen) with the fog
// switch, in shadow passes too.
TEST_F(GLES2MatgeoMaterialTest, ColoursAndFogFollowTheEnvironment) {
	RasterizerGLES2::Shader *sh = shader_with("uniform color tint;\nDIFFUSE = tint.rgb;\n");
	RID mrid;
	RasterizerGLES2::Material *mat = material_with(sh, &mrid);
	const Color tint(0.5f, 0.25f, 1.0f, 0.75f);
	r->material_set_param(mrid, "tint", tint);

	RID env = keep(r->environment_create());
	r->environment_set_enable_fx(env, VS::ENV_FX_FOG, true);
	r->environment_fx_set_param(env, VS::ENV_FX_PARAM_FOG_BEGIN, 10.0);
	r->environment_fx_set_param(env, VS::ENV_FX_PARAM_FOG_ATTENUATION, 2.0);
	const Color fog_begin(0.5f, 0.0f, 1.0f, 1.0f), fog_end(0.0f, 0.25f, 0.5f, 1.0f);
	r->environment_fx_set_param(env, VS::ENV_FX_PARAM_FOG_BEGIN_COLOR, fog_begin);
	r->environment_fx_set_param(env, VS::ENV_FX_PARAM_FOG_END_COLOR, fog_end);
	r->camera_z_far = 500.0f;
	r->current_env = r->environment_owner.get(env);
	// Fog is mixed in by the lit variants.
	r->material_shader->set_conditional(MS::USE_FRAGMENT_LIGHTING, true);
	r->material_shader->set_conditional(MS::LIGHT_TYPE_DIRECTIONAL, true);

	for (int srgb = 0; srgb < 2; srgb++) {
		SCOPED_TRACE(srgb);
		r->environment_set_enable_fx(env, VS::ENV_FX_SRGB, srgb == 1);
		r->_setup_material(nullptr, mat, false, true);
		EXPECT_TRUE(conditional_on(MS::USE_FOG));
		const Color t = srgb ? tint.to_linear() : tint;
		const Color b = srgb ? fog_begin.to_linear() : fog_begin;
		const Color e = srgb ? fog_end.to_linear() : fog_end;
		EXPECT_EQ((std::vector<float>{ t.r, t.g, t.b, t.a }), floats_at(r->material_shader->get_custom_uniform_location(0), 4));
		EXPECT_EQ((std::vector<float>{ 10.0f, 500.0f, 2.0f }), builtin(MS::FOG_PARAMS, 3));
		EXPECT_EQ((std::vector<float>{ b.r, b.g, b.b }), builtin(MS::FOG_COLOR_BEGIN, 3));
		EXPECT_EQ((std::vector<float>{ e.r, e.g, e.b }), builtin(MS::FOG_COLOR_END, 3));
	}
	EXPECT_NE(tint.to_linear().r, tint.r); // the two rounds differ

	// Without fog the variant drops it.
	r->environment_set_enable_fx(env, VS::ENV_FX_FOG, false);
	r->_setup_material(nullptr, mat, false, true);
	EXPECT_FALSE(conditional_on(MS::USE_FOG));
	r->current_env = nullptr;
	r->material_shader->set_conditional(MS::USE_FRAGMENT_LIGHTING, false);
	r->material_shader->set_conditional(MS::LIGHT_TYPE_DIRECTIONAL, false);
}

// The shadow filter and the material's lightmap and colour-array switches
// choose the variant; the colour array is linearised only while the
// environment converts sRGB.
TEST_F(GLES2MatgeoMaterialTest, FilterAndMaterialSwitchesChooseTheVariant) {
	struct Row {
		Rasterizer::ShadowFilterTechnique filter;
		bool lightmap_uv2, color_srgb, env_srgb;
		bool pcf, pcf_hq, esm, lightmap, srgb_to_linear;
	};
	const Row rows[] = {
		{ Rasterizer::SHADOW_FILTER_NONE, false, false, false, false, false, false, false, false },
		{ Rasterizer::SHADOW_FILTER_PCF5, true, false, false, true, false, false, true, false },
		{ Rasterizer::SHADOW_FILTER_PCF13, false, true, false, true, true, false, false, false },
		{ Rasterizer::SHADOW_FILTER_ESM, false, true, true, false, false, true, false, true },
	};
	RID env = keep(r->environment_create());
	const Rasterizer::ShadowFilterTechnique saved = r->shadow_filter;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.filter);
		RasterizerGLES2::Material *mat = material_with(nullptr);
		mat->flags[VS::MATERIAL_FLAG_LIGHTMAP_ON_UV2] = row.lightmap_uv2;
		mat->flags[VS::MATERIAL_FLAG_COLOR_ARRAY_SRGB] = row.color_srgb;
		r->environment_set_enable_fx(env, VS::ENV_FX_SRGB, row.env_srgb);
		r->current_env = r->environment_owner.get(env);
		r->shadow_filter = row.filter;
		r->_setup_material(nullptr, mat, false, true);
		EXPECT_EQ(row.pcf, conditional_on(MS::USE_SHADOW_PCF));
		EXPECT_EQ(row.pcf_hq, conditional_on(MS::USE_SHADOW_PCF_HQ));
		EXPECT_EQ(row.esm, conditional_on(MS::USE_SHADOW_ESM));
		EXPECT_EQ(row.lightmap, conditional_on(MS::USE_LIGHTMAP_ON_UV2));
		EXPECT_EQ(row.srgb_to_linear, conditional_on(MS::USE_COLOR_ATTRIB_SRGB_TO_LINEAR));
	}
	r->shadow_filter = saved;
	r->current_env = nullptr;
}

// Shadow passes get the light's depth offsets, scaled once more for each
// further split of a directional light, and an omni light's paraboloid.
TEST_F(GLES2MatgeoMaterialTest, ShadowPassesGetTheLightsDepthOffsets) {
	struct Row {
		VS::LightType type;
		int pass;
		float scale;
	};
	const Row rows[] = {
		{ VS::LIGHT_DIRECTIONAL, 0, 1.0f },
		{ VS::LIGHT_DIRECTIONAL, 1, 3.0f },
		{ VS::LIGHT_DIRECTIONAL, 2, 9.0f },
		{ VS::LIGHT_OMNI, 1, 1.0f },
		{ VS::LIGHT_SPOT, 2, 1.0f },
	};
	RasterizerGLES2::Material *mat = material_with(nullptr);
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << "type " << row.type << " pass " << row.pass);
		RID light = keep(r->light_create(row.type));
		r->light_set_var(light, VS::LIGHT_PARAM_SHADOW_Z_OFFSET, 0.125f);
		r->light_set_var(light, VS::LIGHT_PARAM_SHADOW_Z_SLOPE_SCALE, 0.5f);
		if (row.type == VS::LIGHT_DIRECTIONAL)
			r->light_directional_set_shadow_param(light, VS::LIGHT_DIRECTIONAL_SHADOW_PARAM_PSSM_ZOFFSET_SCALE, 3.0f);
		RID li = keep(r->light_instance_create(light));
		RasterizerGLES2::LightInstance *inst = r->light_instance_owner.get(li);
		inst->dp = Vector2(0.25f, -1.0f);
		r->shadow = inst;
		r->shadow_pass = row.pass;
		r->material_shader->set_conditional(MS::USE_DUAL_PARABOLOID, row.type == VS::LIGHT_OMNI);
		r->_setup_material(nullptr, mat, false, true);
		EXPECT_EQ((std::vector<float>{ 0.125f * row.scale }), builtin(MS::SHADOW_Z_OFFSET, 1));
		EXPECT_EQ((std::vector<float>{ 0.5f * row.scale }), builtin(MS::SHADOW_Z_SLOPE_SCALE, 1));
		if (row.type == VS::LIGHT_OMNI) {
			EXPECT_EQ((std::vector<float>{ 0.25f, -1.0f }), builtin(MS::DUAL_PARABOLOID, 2));
		}
	}
}

// Time is sent modulo 300 s and keeps frames coming; the screen UV factor is
// one over the viewport size.
TEST_F(GLES2MatgeoMaterialTest, TimeAndScreenUvFactors) {
	RasterizerGLES2::Material *mat = material_with(shader_with("DIFFUSE = vec3(sin(TIME)) * SCREEN_UV.x;\n"));
	ASSERT_TRUE(mat->shader_cache->uses_time);
	ASSERT_TRUE(mat->shader_cache->has_screen_uv);
	r->last_time = 301.5;
	r->viewport.width = 200;
	r->viewport.height = 64;
	r->draw_next_frame = false;
	r->_setup_material(nullptr, mat, false, true);
	EXPECT_EQ((std::vector<float>{ 1.5f }), builtin(MS::TIME, 1));
	EXPECT_EQ((std::vector<float>{ 1.0f / 200, 1.0f / 64 }), builtin(MS::SCREEN_UV_MULT, 2));
	EXPECT_TRUE(r->draw_next_frame);
}

// A shader compiled anew since the table was built: the table is rebuilt
// before its indices are used, so values reach the uniforms of the new code.
TEST_F(GLES2MatgeoMaterialTest, TableIsRebuiltForARecompiledShaderBeforeUse) {
	RasterizerGLES2::Shader *sh = shader_with("uniform float a;\nDIFFUSE = vec3(a);\n");
	RID mrid;
	RasterizerGLES2::Material *mat = material_with(sh, &mrid);
	r->material_set_param(mrid, "a", 0.5);
	r->_setup_material(nullptr, mat, false, true);
	EXPECT_EQ(sh->version, mat->shader_version);

	List<RID> shaders;
	r->shader_owner.get_owned_list(&shaders);
	r->shader_set_code(shaders.front()->get(), "", "uniform float b;\nuniform float c;\nuniform float a;\nDIFFUSE = vec3(a, b, c);\n", "", 0, 0, 0);
	r->_update_shader(sh);
	ASSERT_NE(sh->version, mat->shader_version);
	r->_setup_material(nullptr, mat, false, true);
	EXPECT_EQ(sh->version, mat->shader_version);
	ASSERT_EQ(3, mat->shader_params.size());
	const RasterizerGLES2::Material::UniformData &a = mat->shader_params["a"];
	EXPECT_TRUE(a.inuse);
	EXPECT_EQ((std::vector<float>{ 0.5f }), floats_at(r->material_shader->get_custom_uniform_location(a.index), 1));
	// The others get their defaults (0).
	EXPECT_EQ((std::vector<float>{ 0.0f }), floats_at(r->material_shader->get_custom_uniform_location(mat->shader_params["b"].index), 1));
}

} // namespace
