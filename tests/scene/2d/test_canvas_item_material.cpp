/*************************************************************************/
/*  test_canvas_item_material.cpp                                        */
/*************************************************************************/
// CanvasItemMaterial: the shader-mode check, the parameter properties that a
// shader brings (kept on the server), the shading mode and completion; and
// how a canvas item hands its material to the server.

#include "canvas_item_test_util.h"

#include <map>

namespace {

// A server whose shaders all declare the uniforms "tint" (REAL) and "tex"
// (a texture, RID) and whose materials keep the parameter values.
class MaterialTestServer : public FakeVisualServer {
public:
	// Keyed by material id and parameter name. Nothing here erases an entry, so a value outlives
	// the shader that declared its parameter; the shader test still reads 0.25 after the shader is
	// removed.
	std::map<std::pair<int, String>, Variant> params;

	// Appends to whatever the base call lists, tint before tex. The property and completion tests
	// compare in that order.
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_list) override {
		FakeVisualServer::shader_get_param_list(p_shader, p_list);
		p_list->push_back(PropertyInfo(Variant::REAL, "tint"));
		p_list->push_back(PropertyInfo(Variant::_RID, "tex", PROPERTY_HINT_RESOURCE_TYPE, "Texture"));
	}
	void canvas_item_material_set_shader_param(RID p_material, const StringName &p_param, const Variant &p_value) override {
		FakeVisualServer::canvas_item_material_set_shader_param(p_material, p_param, p_value);
		params[{ (int)p_material.get_id(), String(p_param) }] = p_value;
	}
	// A parameter that was never written reads as a NIL Variant. The base is still called, but its
	// result is dropped in favour of the stored value.
	Variant canvas_item_material_get_shader_param(RID p_material, const StringName &p_param) override {
		FakeVisualServer::canvas_item_material_get_shader_param(p_material, p_param);
		auto it = params.find({ (int)p_material.get_id(), String(p_param) });
		return it == params.end() ? Variant() : it->second;
	}
};

class CanvasItemMaterialTest : public CanvasItemTreeTest {
protected:
	Ref<CanvasItemMaterial> mat;
	Ref<Shader> canvas_shader;

	FakeVisualServer *make_server() override { return memnew(MaterialTestServer); }

	// The base set-up runs first because the material and the shader get their RIDs from the
	// server it puts in place.
	void SetUp() override {
		CanvasItemTreeTest::SetUp();
		mat = Ref<CanvasItemMaterial>(memnew(CanvasItemMaterial));
		canvas_shader = Ref<Shader>(memnew(Shader(Shader::MODE_CANVAS_ITEM)));
	}
	// Both references are dropped while the server still exists, since releasing the last one
	// frees its RID there.
	void TearDown() override {
		mat = Ref<CanvasItemMaterial>();
		canvas_shader = Ref<Shader>();
		CanvasItemTreeTest::TearDown();
	}

	// "name:TYPE" per property after the class category.
	std::vector<std::string> props() const {
		// Skips everything up to the class category and stops at "script/script", so the result
		// holds only the material's own properties, for example "shader/shading_mode:" followed by
		// the number of Variant::INT.
		List<PropertyInfo> list;
		mat->get_property_list(&list);
		std::vector<std::string> out;
		bool after = false;
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			if (E->get().name == "CanvasItemMaterial") {
				after = true;
				continue;
			}
			if (E->get().name == "script/script")
				break; // Object's own, after every class's
			if (after)
				out.push_back(std::string(E->get().name.utf8().get_data()) + ":" + std::to_string(E->get().type));
		}
		return out;
	}
};

// The type numbers as text, because props() prints the enum value and not its name.
const std::string OBJ = std::to_string(Variant::OBJECT);
const std::string INT = std::to_string(Variant::INT);
const std::string REAL = std::to_string(Variant::REAL);

TEST_F(CanvasItemMaterialTest, RefusesShadersOfAnotherMode) {
	for (Shader::Mode mode : { Shader::MODE_MATERIAL, Shader::MODE_POST_PROCESS }) {
		Ref<Shader> other = memnew(Shader(mode));
		varlo_test::OutputCapture out;
		vs->clear_log();
		mat->set_shader(other);
		// The error text quotes the condition as it is written in the source, so its spacing has
		// to match as well.
		EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' p_shader.is_valid() && p_shader->get_mode()!=Shader::MODE_CANVAS_ITEM ' is true." });
		EXPECT_TRUE(mat->get_shader().is_null());
		// The refusal comes before any server call, and without a shader only the two fixed
		// properties are listed.
		EXPECT_EQ(vs->count("canvas_item_material_set_shader"), 0);
		EXPECT_EQ(props(), (std::vector<std::string>{ "shader/shader:" + OBJ, "shader/shading_mode:" + INT }));
	}
}

TEST_F(CanvasItemMaterialTest, AShaderBringsItsParameterProperties) {
	LogItem2D *watcher = add("w");
	// Discards what adding the watcher logged, so the next take() holds only the material's
	// signal.
	take();
	mat->connect("changed", watcher, "on_signal", Node::make_binds(String("changed")));
	mat->set("shader/shader", canvas_shader);
	EXPECT_EQ(take(), "w:changed");
	EXPECT_EQ(vs->last("canvas_item_material_set_shader").args, (std::vector<Variant>{ (int)mat->get_rid().get_id(), (int)canvas_shader->get_rid().get_id() }));
	// The server reports tex as an RID with a texture hint, but the material lists it as OBJECT,
	// since a property holds the texture resource. The REAL uniform keeps its type.
	EXPECT_EQ(props(), (std::vector<std::string>{ "shader/shader:" + OBJ, "shader/shading_mode:" + INT, "shader_param/tint:" + REAL, "shader_param/tex:" + OBJ }));

	mat->set("shader_param/tint", 0.5);
	EXPECT_EQ(mat->get("shader_param/tint"), Variant(0.5));
	EXPECT_EQ(mat->get_shader_param("tint"), Variant(0.5));

	// The short form writes; reading it is not handled.
	mat->set("param/tint", 0.25);
	EXPECT_EQ(mat->get_shader_param("tint"), Variant(0.25));
	bool valid = true;
	mat->get("param/tint", &valid);
	EXPECT_FALSE(valid);

	bool set_valid = true;
	// A name that the shader does not declare is refused, which shows only in the valid flag.
	mat->set("shader_param/nothing", 1, &set_valid);
	EXPECT_FALSE(set_valid);

	mat->set_shader(Ref<Shader>());
	// A null shader reaches the server as id 0.
	EXPECT_EQ(vs->last("canvas_item_material_set_shader").args[1], Variant(0));
	EXPECT_EQ(props(), (std::vector<std::string>{ "shader/shader:" + OBJ, "shader/shading_mode:" + INT }));
	// With no shader the property name no longer resolves, so 9 is not written. get_shader_param
	// still finds the 0.25 stored under the material's id.
	mat->set("shader_param/tint", 9, &set_valid);
	EXPECT_FALSE(set_valid);
	EXPECT_EQ(mat->get_shader_param("tint"), Variant(0.25));
}

TEST_F(CanvasItemMaterialTest, ShadingModeGoesToTheServer) {
	// Each mode differs from the one before it, so a write that was dropped would leave the
	// earlier value and fail the comparison.
	for (int mode : { 2, 0, 1 }) {
		mat->set("shader/shading_mode", mode);
		EXPECT_EQ(vs->last("canvas_item_material_set_shading_mode").args[1], Variant(mode));
		EXPECT_EQ(mat->get("shader/shading_mode"), Variant(mode));
	}
}

TEST_F(CanvasItemMaterialTest, ShadingModeOutsideTheEnumerationIsRefused) {
	// Set before the log is cleared, so the count of 0 below concerns the bad value alone, and the
	// mode has a known value to keep.
	mat->set_shading_mode(CanvasItemMaterial::SHADING_UNSHADED);
	// 3 is the first value past the end of the three modes, 7 lies further out and -1 lies below
	// the range.
	for (int bad : { 3, 7, -1 }) {
		varlo_test::OutputCapture out;
		vs->clear_log();
		mat->set("shader/shading_mode", bad);
		EXPECT_EQ(out.errors(), std::vector<std::string>{ "Index p_mode out of size (3)." }) << bad;
		EXPECT_EQ(vs->count("canvas_item_material_set_shading_mode"), 0) << bad;
		EXPECT_EQ(mat->get_shading_mode(), CanvasItemMaterial::SHADING_UNSHADED);
	}
}

TEST_F(CanvasItemMaterialTest, CompletionListsTheUniformNamesQuoted) {
	mat->set_shader(canvas_shader);
	for (const char *f : { "set_shader_param", "get_shader_param" }) {
		List<String> options;
		mat->get_argument_options(f, 0, &options);
		// Stops the test before options[0] and options[1] are read from a list that is too short.
		ASSERT_GE(options.size(), 2);
		EXPECT_EQ(options[0], "\"tint\"");
		EXPECT_EQ(options[1], "\"tex\"");
	}
	// Argument 1 is the value, for which no names are offered.
	List<String> none;
	mat->get_argument_options("set_shader_param", 1, &none);
	EXPECT_TRUE(none.empty());
}

TEST_F(CanvasItemMaterialTest, ItemsHandTheirMaterialToTheServer) {
	LogItem2D *a = add("a");
	vs->clear_log();
	a->set("material/material", mat);
	a->set_material(Ref<CanvasItemMaterial>());
	a->set("material/use_parent", true);
	std::vector<std::vector<Variant>> got;
	// Collects every call since the log was cleared, so an extra server call would fail the
	// comparison too. Clearing the material is expected as id 0.
	for (const FakeVisualServer::Call &c : vs->calls())
		got.push_back(c.args);
	EXPECT_EQ(got, (std::vector<std::vector<Variant>>{
						   { ci_id(a), (int)mat->get_rid().get_id() },
						   { ci_id(a), 0 },
						   { ci_id(a), true },
				   }));
	EXPECT_TRUE(a->get_use_parent_material());
}

TEST_F(CanvasItemMaterialTest, TheServerMaterialLivesAsLongAsTheResource) {
	// The RID is copied first because the material cannot be asked for it once it is gone. The
	// fixture holds the only reference, so emptying mat destroys the resource.
	const RID rid = mat->get_rid();
	EXPECT_TRUE(vs->is_live(rid));
	mat = Ref<CanvasItemMaterial>();
	EXPECT_FALSE(vs->is_live(rid));
}

} // namespace
