/*************************************************************************/
/*  test_material.cpp                                                    */
/*************************************************************************/
// Material, FixedMaterial and ShaderMaterial: the kept copy against what the
// server is told, refusals that leave both unchanged, and the shader
// parameter properties.
#include "scene/resources/material.h"

#include "core/object_type_db.h"
#include "material_test_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <math.h>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

class MaterialTest : public ::testing::Test {
protected:
	// Created before and deleted after each test body. Materials are local Refs inside the bodies,
	// so they are released while the server still exists.
	MaterialTestServer *vs = nullptr;

	// Types stay registered for the whole process, so each group is guarded. A base is registered
	// before the types derived from it.
	static void SetUpTestSuite() {
		if (!ObjectTypeDB::type_exists("Material")) {
			ObjectTypeDB::register_virtual_type<Material>();
			ObjectTypeDB::register_type<FixedMaterial>();
		}
		if (!ObjectTypeDB::type_exists("ShaderMaterial"))
			ObjectTypeDB::register_type<ShaderMaterial>();
		if (!ObjectTypeDB::type_exists("Shader")) {
			ObjectTypeDB::register_virtual_type<Shader>();
			ObjectTypeDB::register_type<MaterialShader>();
		}
	}
	void SetUp() override { vs = memnew(MaterialTestServer); }
	void TearDown() override { memdelete(vs); }
};

TEST_F(MaterialTest, NewFixedMaterialAgreesWithItsServerMaterial) {
	Ref<FixedMaterial> m = memnew(FixedMaterial);
	// Taken by value, a snapshot of the server's side right after construction to hold against the
	// material's own copy.
	const FakeVisualServer::Material kept = vs->material(m->get_rid());
	for (int f = 0; f < Material::FLAG_MAX; f++) {
		SCOPED_TRACE(f);
		// These three flags start on and the rest off, in the kept copy and on the server alike.
		const bool on = f == Material::FLAG_VISIBLE || f == Material::FLAG_LIGHTMAP_ON_UV2 || f == Material::FLAG_COLOR_ARRAY_SRGB;
		EXPECT_EQ(m->get_flag(Material::Flag(f)), on);
		if (f != Material::FLAG_VISIBLE) { // a new server material is visible of itself
			EXPECT_EQ(kept.flags[f], on);
		}
	}
	EXPECT_EQ(m->get_depth_draw_mode(), Material::DEPTH_DRAW_OPAQUE_ONLY);
	EXPECT_EQ(m->get_blend_mode(), Material::BLEND_MODE_MIX);
	EXPECT_EQ(m->get_line_width(), 1.0f);

	const Variant spec = m->get_parameter(FixedMaterial::PARAM_SPECULAR_EXP);
	// The type is checked besides the number, since the material hands back a Variant as it was
	// given: the exponent is an INT and the shade parameter a REAL.
	EXPECT_EQ(spec.get_type(), Variant::INT);
	EXPECT_EQ(int(spec), 40);
	const Variant shade = m->get_parameter(FixedMaterial::PARAM_SHADE_PARAM);
	EXPECT_EQ(shade.get_type(), Variant::REAL);
	EXPECT_EQ(double(shade), 0.5);
	// The server's own start is the INT 0; the constructor says 0.5.
	EXPECT_EQ(kept.params[FixedMaterial::PARAM_SHADE_PARAM], Variant(0.5));
	EXPECT_EQ(Color(m->get_parameter(FixedMaterial::PARAM_DIFFUSE)), Color(1, 1, 1, 1));
	for (int f = 0; f < FixedMaterial::FLAG_MAX; f++)
		EXPECT_FALSE(m->get_fixed_flag(FixedMaterial::FixedFlag(f)));
}

TEST_F(MaterialTest, RefusedValuesChangeNothing) {
	Ref<FixedMaterial> m = memnew(FixedMaterial);
	// Construction sends its own commands; without this the empty log expected at the end could
	// not hold.
	vs->clear_log();
	struct Row {
		const char *what;
		// Each row wraps one call, so that every refusal passes through the same check of exactly
		// one message.
		std::function<void()> call;
		const char *message;
	};
	// Three kinds of refusal: indices just past either end or far outside, values of the wrong
	// type, and numbers out of range. Diffuse takes a colour and not a number, while detail takes
	// no colour. NaN needs a check of its own because NaN < 0 is false.
	const Row rows[] = {
		{ "flag 7", [&] { m->set_flag(Material::Flag(7), true); }, "Index p_flag out of size (FLAG_MAX)." },
		{ "flag -1", [&] { m->set_flag(Material::Flag(-1), true); }, "Index p_flag out of size (FLAG_MAX)." },
		{ "blend 5", [&] { m->set_blend_mode(Material::BlendMode(5)); }, "Index p_blend_mode out of size (5)." },
		// Numbers no enumerator is near, as a script passes them: the
		// enumeration could not hold them before it had a fixed type.
		{ "blend -251 by name", [&] { m->call("set_blend_mode", -251); }, "Index p_blend_mode out of size (5)." },
		{ "flag -251 by name", [&] { m->call("set_flag", -251, true); }, "Index p_flag out of size (FLAG_MAX)." },
		{ "parameter 1000 by name", [&] { m->call("set_parameter", 1000, 1); }, "Index p_parameter out of size (PARAM_MAX)." },
		{ "glow as text", [&] { m->set_parameter(FixedMaterial::PARAM_GLOW, "2"); }, "Method/Function Failed." },
		{ "diffuse as number", [&] { m->set_parameter(FixedMaterial::PARAM_DIFFUSE, 1.0); }, "Method/Function Failed." },
		{ "detail as colour", [&] { m->set_parameter(FixedMaterial::PARAM_DETAIL, Color(1, 1, 1)); }, "Method/Function Failed." },
		{ "parameter 8", [&] { m->set_parameter(FixedMaterial::Parameter(8), 1); }, "Index p_parameter out of size (PARAM_MAX)." },
		{ "texcoord mode 4", [&] { m->set_texcoord_mode(FixedMaterial::PARAM_DIFFUSE, FixedMaterial::TexCoordMode(4)); }, "Index p_mode out of size (4)." },
		{ "fixed flag 5", [&] { m->set_fixed_flag(FixedMaterial::FixedFlag(5), true); }, "Index p_flag out of size (5)." },
		{ "point size -0.5", [&] { m->set_point_size(-0.5f); }, "Condition ' p_size<0 ' is true." },
		{ "point size NaN", [&] { m->set_point_size(NAN); }, "Condition ' Math::is_nan(p_size) ' is true." },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		// A new capture for each row keeps one refusal's message from being counted for the next.
		OutputCapture capture;
		r.call();
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ r.message });
	}
	// Checked once after all rows: a refused value must stop before the server call, or the server
	// and the kept copy would drift apart.
	EXPECT_TRUE(vs->calls().empty());
	EXPECT_EQ(int(m->get_parameter(FixedMaterial::PARAM_GLOW)), 0);
	EXPECT_EQ(m->get_point_size(), 1.0f);
}

TEST_F(MaterialTest, AcceptedValuesAreKeptAsGivenAndForwarded) {
	Ref<FixedMaterial> m = memnew(FixedMaterial);
	m->set_parameter(FixedMaterial::PARAM_GLOW, 2);
	// The INT is kept as an INT and not turned into a REAL, so a property reads back with the type
	// it was set with.
	EXPECT_EQ(m->get_parameter(FixedMaterial::PARAM_GLOW).get_type(), Variant::INT);
	m->set_parameter(FixedMaterial::PARAM_NORMAL, -10);
	// No range is applied: a negative normal strength passes to the server as it is.
	EXPECT_EQ(vs->material(m->get_rid()).params[FixedMaterial::PARAM_NORMAL], Variant(-10));
	m->set_line_width(64.0f);
	EXPECT_EQ(m->get_line_width(), 64.0f);
	m->set_blend_mode(Material::BLEND_MODE_PREMULT_ALPHA);
	EXPECT_EQ(m->get_blend_mode(), Material::BLEND_MODE_PREMULT_ALPHA);

	vs->clear_log();
	m->set_texcoord_mode(FixedMaterial::PARAM_DIFFUSE, FixedMaterial::TEXCOORD_UV);
	// Choosing UV for the diffuse slot of a new material sends nothing, unlike set_flag below,
	// which sends although FLAG_ONTOP was already off.
	EXPECT_EQ(vs->count("fixed_material_set_texcoord_mode"), 0);
	// The property takes the mode as a plain int; 3 is the sphere mode and the highest one
	// accepted.
	m->set("textures/glow_tc", 3);
	EXPECT_EQ(m->get_texcoord_mode(FixedMaterial::PARAM_GLOW), FixedMaterial::TEXCOORD_SPHERE);
	m->set_flag(Material::FLAG_ONTOP, false);
	EXPECT_EQ(vs->count("material_set_flag"), 1); // unchanged values are sent too
	m->set("params/shader_param", 0.25);
	EXPECT_EQ(double(m->get_parameter(FixedMaterial::PARAM_SHADE_PARAM)), 0.25);
	m->set_texture(FixedMaterial::PARAM_NORMAL, Ref<Texture>());
	// A null texture is sent as an empty RID, which is how a slot is emptied on the server.
	EXPECT_EQ(vs->material(m->get_rid()).textures[FixedMaterial::PARAM_NORMAL], RID());
}

TEST_F(MaterialTest, ShaderMaterialParametersLiveOnTheServer) {
	Ref<ShaderMaterial> m = memnew(ShaderMaterial);
	Ref<Shader> s = memnew(MaterialShader);
	s->set_code("", "COLOR=vec4(1);", "");

	bool valid = true;
	// Names under "shader_param/" are accepted only if the current shader has such a parameter, so
	// without a shader even "tint" is refused.
	m->set("shader_param/tint", 2.0, &valid);
	EXPECT_FALSE(valid); // no shader yet
	m->set("shader/shader", s);
	// The server is given the shader's RID, logged as its integer id.
	EXPECT_EQ(vs->last("material_set_shader").args[1], Variant((int)s->get_rid().get_id()));
	// The material listens to its shader, so that it hears of changes made to the code later on.
	EXPECT_TRUE(s->is_connected("changed", m.ptr(), "_shader_changed"));

	m->set("shader_param/tint", 2.0, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(m->get_shader_param("tint"), Variant(2.0));
	EXPECT_EQ(m->get("shader_param/tint"), Variant(2.0));
	// Still refused with a shader set, because this shader has no parameter of that name.
	m->set("shader_param/nope", 1, &valid);
	EXPECT_FALSE(valid);
	// The "param/" prefix writes any name without asking the shader. It works for writing only:
	// the value comes back through get_shader_param, while reading "param/free" as a property is
	// refused.
	m->set("param/free", 3, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(m->get_shader_param("free"), Variant(3));
	m->get("param/free", &valid);
	EXPECT_FALSE(valid);

	List<String> options;
	m->get_argument_options("set_shader_param", 0, &options);
	ASSERT_EQ(options.size(), 2);
	// The suggestions are the parameter names with quotation marks around them, as they would be
	// typed in a script.
	EXPECT_EQ(options.front()->get(), "\"tint\"");

	// A nil value detaches the shader: the server gets id 0 and the signal is disconnected, so the
	// old shader no longer calls this material.
	m->set("shader/shader", Variant());
	EXPECT_TRUE(m->get_shader().is_null());
	EXPECT_EQ(vs->last("material_set_shader").args[1], Variant(0));
	EXPECT_FALSE(s->is_connected("changed", m.ptr(), "_shader_changed"));
}

} // namespace
