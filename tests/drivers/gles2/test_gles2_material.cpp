/*************************************************************************/
/*  test_gles2_material.cpp                                              */
/*************************************************************************/
// Materials: defaults, flags and modes, and the rule by which the parameter
// table follows its shader's uniforms after every new compilation. The
// shader's compilation result is written into its record directly here, so
// that the rule is tested apart from the translator.

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "rasterizer_gles2_test_util.h"
#include "support/test_env.h"

#include <vector>

namespace {

using varlo_test::OutputCapture;
typedef VisualServer VS;
typedef ShaderLanguage SL;

class GLES2MaterialTest : public varlo_test::RasterizerGLES2RecordTest {
protected:
	RID material() { return keep(r->material_create()); }

	struct UniformRow {
		const char *name;
		SL::DataType type;
		Variant default_value;
	};

	// A post-process shader (no translation) whose record is then given the
	// uniforms as a successful compilation would, with a new version.
	RID shader(const std::vector<UniformRow> &p_uniforms) {
		RID rid = keep(r->shader_create(VS::SHADER_POST_PROCESS));
		recompile(rid, p_uniforms);
		return rid;
	}
	void recompile(RID p_shader, const std::vector<UniformRow> &p_uniforms) {
		RasterizerGLES2::Shader *s = r->shader_owner.get(p_shader);
		if (s->dirty_list.in_list())
			r->_shader_dirty_list.remove(&s->dirty_list);
		s->uniforms.clear();
		int order = 0;
		for (const UniformRow &u : p_uniforms) {
			SL::Uniform uniform;
			uniform.order = order++;
			uniform.type = u.type;
			uniform.default_value = u.default_value;
			s->uniforms[u.name] = uniform;
		}
		s->valid = true;
		s->version++;
	}
};

TEST_F(GLES2MaterialTest, NewMaterialDefaultsAndStoredSwitches) {
	RID m = material();
	for (int f = 0; f < VS::MATERIAL_FLAG_MAX; f++)
		EXPECT_EQ(f == VS::MATERIAL_FLAG_VISIBLE, r->material_get_flag(m, VS::MaterialFlag(f))) << f;
	EXPECT_EQ(1.0f, r->material_get_line_width(m));
	EXPECT_EQ(VS::MATERIAL_DEPTH_DRAW_OPAQUE_ONLY, r->material_get_depth_draw_mode(m));
	EXPECT_EQ(VS::MATERIAL_BLEND_MODE_MIX, r->material_get_blend_mode(m));
	EXPECT_FALSE(r->material_get_shader(m).is_valid());

	r->material_set_flag(m, VS::MATERIAL_FLAG_ONTOP, true);
	r->material_set_blend_mode(m, VS::MATERIAL_BLEND_MODE_PREMULT_ALPHA);
	r->material_set_depth_draw_mode(m, VS::MATERIAL_DEPTH_DRAW_NEVER);
	r->material_set_line_width(m, 2.5f);
	EXPECT_TRUE(r->material_get_flag(m, VS::MATERIAL_FLAG_ONTOP));
	EXPECT_EQ(VS::MATERIAL_BLEND_MODE_PREMULT_ALPHA, r->material_get_blend_mode(m));
	EXPECT_EQ(VS::MATERIAL_DEPTH_DRAW_NEVER, r->material_get_depth_draw_mode(m));
	EXPECT_EQ(2.5f, r->material_get_line_width(m));

	{
		// Flags past the seven, and modes the enumerations cannot hold (a
		// field of the enumeration type could not read them back).
		OutputCapture capture;
		r->material_set_flag(m, VS::MATERIAL_FLAG_MAX, true);
		EXPECT_FALSE(r->material_get_flag(m, VS::MATERIAL_FLAG_MAX));
		r->material_set_blend_mode(m, VS::MaterialBlendMode(5));
		r->material_set_depth_draw_mode(m, VS::MaterialDepthDrawMode(4));
		std::vector<std::string> errors = capture.errors();
		ASSERT_EQ(4u, errors.size());
		EXPECT_EQ("Index p_flag out of size (VisualServer::MATERIAL_FLAG_MAX).", errors[0]);
		EXPECT_EQ("Index p_mode out of size (5).", errors[2]);
		EXPECT_EQ("Index mode out of size (4).", errors[3]);
	}
	EXPECT_EQ(VS::MATERIAL_BLEND_MODE_PREMULT_ALPHA, r->material_get_blend_mode(m));
	EXPECT_EQ(VS::MATERIAL_DEPTH_DRAW_NEVER, r->material_get_depth_draw_mode(m));

	r->free(m);
	OutputCapture capture;
	EXPECT_EQ(VS::MATERIAL_BLEND_MODE_ADD, r->material_get_blend_mode(m));
	EXPECT_EQ(VS::MATERIAL_DEPTH_DRAW_ALWAYS, r->material_get_depth_draw_mode(m));
	EXPECT_EQ(0.0f, r->material_get_line_width(m));
	EXPECT_FALSE(r->material_get_flag(m, VS::MATERIAL_FLAG_VISIBLE));
	EXPECT_EQ(8u, capture.errors().size());
}

TEST_F(GLES2MaterialTest, RebuildKeepsValuesThatFitTheUniforms) {
	RID tex = r->texture_create();
	made.push_back(tex);
	RID def_tex = r->texture_create();
	made.push_back(def_tex);

	RID sh = shader({
			{ "f", SL::TYPE_FLOAT, Variant(0.25) },
			{ "g", SL::TYPE_FLOAT, Variant(0.5) },
			{ "v", SL::TYPE_VEC3, Variant(Vector3(1, 2, 3)) },
			{ "t", SL::TYPE_TEXTURE, Variant() },
			{ "u", SL::TYPE_TEXTURE, Variant() },
			{ "n", SL::TYPE_MAT2, Variant() },
	});
	r->shader_set_default_texture_param(sh, "u", def_tex);
	recompile(sh, {
						  { "f", SL::TYPE_FLOAT, Variant(0.25) },
						  { "g", SL::TYPE_FLOAT, Variant(0.5) },
						  { "v", SL::TYPE_VEC3, Variant(Vector3(1, 2, 3)) },
						  { "t", SL::TYPE_TEXTURE, Variant() },
						  { "u", SL::TYPE_TEXTURE, Variant() },
						  { "n", SL::TYPE_MAT2, Variant() },
				  });

	RID m = material();
	r->material_set_shader(m, sh);

	struct Row {
		const char *name;
		Variant set; // NIL: not set
		Variant before; // returned before the rebuild (set, or NIL)
		Variant after; // returned after it
		Variant stored; // table value after it
		bool inuse;
	};
	const Row rows[] = {
		// INT on a float uniform becomes the REAL of the same number.
		{ "f", Variant(5), Variant(5), Variant(5.0), Variant(5.0), true },
		// Another type is dropped for the default.
		{ "v", Variant(7.0), Variant(7.0), Variant(), Variant(Vector3(1, 2, 3)), false },
		// Never set: NIL, though the default is there.
		{ "g", Variant(), Variant(), Variant(), Variant(0.5), false },
		// Texture uniforms take any value set.
		{ "t", Variant(tex), Variant(tex), Variant(tex), Variant(tex), true },
		// Unset texture uniform: the shader's default texture, not returned.
		{ "u", Variant(), Variant(), Variant(), Variant(def_tex), false },
		// A NIL default accepts any type.
		{ "n", Variant("x"), Variant("x"), Variant("x"), Variant("x"), true },
		// Not a uniform: returned as set until the rebuild drops it.
		{ "gone", Variant(3.0), Variant(3.0), Variant(), Variant(), false },
	};

	// Setting before any lookup stores as given (no rebuild yet: the shader
	// version is new, so the first lookup rebuilds).
	for (const Row &row : rows)
		if (row.set.get_type() != Variant::NIL)
			r->material_set_param(m, row.name, row.set);
	RasterizerGLES2::Material *mat = r->material_owner.get(m);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		const Map<StringName, RasterizerGLES2::Material::UniformData>::Element *E = mat->shader_params.find(row.name);
		if (row.set.get_type() == Variant::NIL) {
			EXPECT_EQ(nullptr, E);
			continue;
		}
		ASSERT_NE(nullptr, E);
		EXPECT_EQ(-1, E->value().index);
		EXPECT_TRUE(E->value().value == row.before);
		EXPECT_EQ(row.before.get_type(), E->value().value.get_type());
	}

	EXPECT_EQ(0u, mat->shader_version);
	r->material_get_param(m, "f"); // first lookup: rebuild
	EXPECT_EQ(r->shader_owner.get(sh)->version, mat->shader_version);

	// Indexes follow the key order of the shader's uniform map.
	int expected_index = 0;
	for (const Map<StringName, SL::Uniform>::Element *E = r->shader_owner.get(sh)->uniforms.front(); E; E = E->next())
		EXPECT_EQ(expected_index++, mat->shader_params[E->key()].index) << String(E->key()).utf8().get_data();
	EXPECT_EQ(6, expected_index);

	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Variant got = r->material_get_param(m, row.name);
		EXPECT_EQ(row.after.get_type(), got.get_type());
		EXPECT_TRUE(got == row.after);
		const Map<StringName, RasterizerGLES2::Material::UniformData>::Element *E = mat->shader_params.find(row.name);
		if (String(row.name) == "gone") {
			EXPECT_EQ(nullptr, E);
			continue;
		}
		ASSERT_NE(nullptr, E);
		EXPECT_EQ(row.stored.get_type(), E->value().value.get_type());
		EXPECT_TRUE(E->value().value == row.stored);
		EXPECT_EQ(row.inuse, E->value().inuse);
		EXPECT_EQ(String(row.name) == "t" || String(row.name) == "u", E->value().istexture);
	}
}

TEST_F(GLES2MaterialTest, ErasingChangingAndLosingTheShader) {
	RID a = shader({ { "k", SL::TYPE_FLOAT, Variant(1.0) }, { "c", SL::TYPE_VEC4, Variant(Plane(1, 2, 3, 4)) } });
	RID b = shader({ { "k", SL::TYPE_FLOAT, Variant(2.0) }, { "c", SL::TYPE_VEC3, Variant(Vector3()) } });
	RID m = material();
	r->material_set_shader(m, a);
	r->material_set_param(m, "k", 0.75);
	r->material_set_param(m, "c", Plane(5, 6, 7, 8));
	EXPECT_EQ(0.75, (double)r->material_get_param(m, "k"));

	// NIL erases; the next rebuild brings the default back, not in use.
	r->material_set_param(m, "k", Variant());
	EXPECT_EQ(Variant::NIL, r->material_get_param(m, "k").get_type());
	RasterizerGLES2::Material *mat = r->material_owner.get(m);
	EXPECT_EQ(1.0, (double)mat->shader_params["k"].value);
	EXPECT_FALSE(mat->shader_params["k"].inuse);

	// The same shader again rebuilds nothing.
	const uint32_t seen = mat->shader_version;
	r->material_set_shader(m, a);
	EXPECT_EQ(seen, mat->shader_version);

	// A new shader keeps the values whose names and types it shares.
	r->material_set_param(m, "k", 0.5);
	r->material_set_shader(m, b);
	EXPECT_EQ(0u, mat->shader_version);
	EXPECT_EQ(0.5, (double)r->material_get_param(m, "k"));
	EXPECT_EQ(Variant::NIL, r->material_get_param(m, "c").get_type());
	EXPECT_TRUE(mat->shader_params["c"].value == Variant(Vector3()));

	// A freed shader reports once; the material then has none and keeps
	// its values.
	r->free(b);
	{
		OutputCapture capture;
		EXPECT_EQ(0.5, (double)r->material_get_param(m, "k"));
		EXPECT_EQ(1u, capture.errors().size());
	}
	EXPECT_FALSE(r->material_get_shader(m).is_valid());
	EXPECT_EQ(nullptr, mat->shader_cache);
	OutputCapture capture;
	EXPECT_EQ(0.5, (double)r->material_get_param(m, "k"));
	EXPECT_EQ(0u, capture.errors().size());
}

} // namespace
