/*************************************************************************/
/*  test_shader.cpp                                                      */
/*************************************************************************/
// Shader: the parameter map, default textures and the "_code" form; the
// ".shader" text loader: sections, line numbers, parameter lines.
#include "scene/resources/shader.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object_type_db.h"
#include "material_test_server.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

class ShaderTest : public ::testing::Test {
protected:
	MaterialTestServer *vs = nullptr;
	varlo_test::ScratchProject project;

	// Unconditionally: a class another test made an object of is registered
	// already, but only by that object, so without its file extension and
	// its factory by name, which the loaders need; registering completes it.
	static void SetUpTestSuite() {
		ObjectTypeDB::register_virtual_type<Shader>();
		ObjectTypeDB::register_type<MaterialShader>();
		ObjectTypeDB::register_type<CanvasItemShader>();
		ObjectTypeDB::register_virtual_type<Texture>();
		ObjectTypeDB::register_type<ImageTexture>();
	}
	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_shader", false));
		vs = memnew(MaterialTestServer);
	}
	void TearDown() override {
		memdelete(vs);
		project.release();
	}

	Ref<Texture> texture() {
		Ref<ImageTexture> t = memnew(ImageTexture);
		DVector<uint8_t> data;
		data.resize(4 * 3);
		t->create_from_image(Image(2, 2, 0, Image::FORMAT_RGB, data));
		return t;
	}

	// Loads text written as a ".shader" file; null on failure.
	Ref<Shader> load_text(const std::string &p_text, std::vector<std::string> *r_errors = nullptr) {
		const std::string path = project.root() + "/t.shader";
		varlo_test::ScratchProject::write_file(path, p_text);
		ResourceFormatLoaderShader loader;
		OutputCapture capture;
		Ref<Shader> s = loader.load(path.c_str());
		if (r_errors)
			*r_errors = capture.errors();
		return s;
	}
};

TEST_F(ShaderTest, ModesAndTheParameterMap) {
	Ref<Shader> m = memnew(MaterialShader);
	Ref<Shader> c = memnew(CanvasItemShader);
	EXPECT_EQ(m->get_mode(), Shader::MODE_MATERIAL);
	EXPECT_EQ(c->get_mode(), Shader::MODE_CANVAS_ITEM);

	EXPECT_FALSE(m->has_param("shader_param/tint"));
	m->set_code("", "COLOR=vec4(1);", "");
	EXPECT_TRUE(m->has_param("shader_param/tint"));
	EXPECT_FALSE(m->has_param("tint"));
	EXPECT_EQ(m->remap_param("shader_param/tint"), StringName("tint"));
	EXPECT_EQ(m->remap_param("nope"), StringName());

	List<PropertyInfo> list;
	list.push_back(PropertyInfo(Variant::INT, "before"));
	m->get_param_list(&list);
	ASSERT_EQ(list.size(), 3);
	EXPECT_EQ(list.back()->get().name, "shader_param/tex");
	EXPECT_EQ(list.back()->get().type, Variant::OBJECT);
	EXPECT_EQ(list.back()->get().hint_string, "Texture");
}

TEST_F(ShaderTest, StoredCodeRoundTrip) {
	Ref<Shader> s = memnew(MaterialShader);
	s->set_code("V", "F", "L");
	Dictionary d = s->_get_code();
	EXPECT_EQ(d.size(), 6);
	EXPECT_EQ(String(d["light"]), "L");
	EXPECT_EQ(int(d["fragment_ofs"]), 0);

	Ref<Texture> t = texture();
	s->set_default_texture_param("tex", t);
	d = s->_get_code();
	Array pairs = d["default_tex"];
	ASSERT_EQ(pairs.size(), 2);
	EXPECT_EQ(String(pairs[0]), "tex");

	Ref<Shader> back = memnew(MaterialShader);
	back->_set_code(d);
	EXPECT_EQ(back->get_vertex_code(), "V");
	EXPECT_EQ(back->get_fragment_code(), "F");
	EXPECT_EQ(back->get_default_texture_param("tex"), t);

	Dictionary odd;
	odd["vertex"] = "a";
	odd["fragment"] = "b";
	Array three;
	three.push_back("x");
	three.push_back(t);
	three.push_back("y");
	odd["default_tex"] = three;
	Ref<Shader> o = memnew(MaterialShader);
	o->_set_code(odd);
	EXPECT_EQ(o->get_light_code(), "");
	EXPECT_TRUE(o->get_default_texture_param("x").is_null());

	Dictionary no_vertex;
	no_vertex["fragment"] = "b";
	OutputCapture capture;
	o->_set_code(no_vertex);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !p_string.has(\"vertex\") ' is true." });
	EXPECT_EQ(o->get_fragment_code(), "b"); // unchanged

	s->set_default_texture_param("tex", Ref<Texture>());
	EXPECT_TRUE(s->get_default_texture_param("tex").is_null());
	EXPECT_EQ(vs->last("shader_set_default_texture_param").args[2], Variant(0));
}

TEST_F(ShaderTest, LoaderKeepsLineNumbers) {
	Ref<Shader> s = load_text("junk before\n[params]\n; a comment\n[vertex]\nVERTEX=1;\nPOS=2;\n[fragment]\nCOLOR=3;\n");
	ASSERT_TRUE(s.is_valid());
	// Line 5 of the file is on line 5 of the vertex code, line 8 on line 8.
	EXPECT_EQ(s->get_vertex_code(), "\n\n\n\nVERTEX=1;\nPOS=2;\n");
	EXPECT_EQ(varlo_test::str(s->get_fragment_code()), "\n\n\n\n\n\n\nCOLOR=3;\n\n"); // the empty line after the last line feed is read too
	EXPECT_EQ(s->get_light_code(), "");
	EXPECT_EQ(vs->count("shader_set_code"), 1);

	Ref<Shader> bare = load_text("x\ny\n");
	ASSERT_TRUE(bare.is_valid());
	EXPECT_EQ(varlo_test::str(bare->get_vertex_code()), "\n\n\n");
}

TEST_F(ShaderTest, LoaderRefusals) {
	struct Row {
		const char *what;
		const char *text;
	};
	const Row rows[] = {
		{ "params after vertex", "[vertex]\n[params]\n" },
		{ "vertex after fragment", "[fragment]\n[vertex]\n" },
		{ "fragment twice", "[fragment]\n[fragment]\n" },
		{ "unknown header", "[shading]\n" },
		{ "header with a comment in code", "[vertex]\n[fragment] ; x\n" },
		{ "bracket line in code", "[vertex]\n[x]\n" },
		{ "no equals", "[params]\nfoo\n" },
		{ "nothing after equals", "[params]\nfoo=\n" },
		{ "no parenthesis", "[params]\nfoo=bar\n" },
		{ "no closing parenthesis", "[params]\nfoo=vec3(1,2,3\n" },
		{ "vec3 of two", "[params]\nfoo=vec3(1,2)\n" },
		{ "xform of eleven", "[params]\nfoo=xform(1,2,3,4,5,6,7,8,9,10,11)\n" },
		{ "unknown function", "[params]\nfoo=vec4(1,2,3,4)\n" },
		{ "space before parenthesis", "[params]\nfoo=vec3 (1,2,3)\n" },
		{ "texture that is not there", "[params]\nfoo=tex(nothing.tex)\n" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		std::vector<std::string> errors;
		EXPECT_TRUE(load_text(r.text, &errors).is_null());
		ASSERT_FALSE(errors.empty());
		EXPECT_EQ(errors.back(), "Method/Function Failed, returning: RES()");
	}
	ResourceFormatLoaderShader loader;
	OutputCapture capture;
	EXPECT_TRUE(loader.load((project.root() + "/none.shader").c_str()).is_null());
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' err ' is true. returned: RES()" });
}

TEST_F(ShaderTest, LoaderAcceptsEveryValueForm) {
	std::vector<std::string> errors;
	Ref<Shader> s = load_text("[params]\na=true\nb=-1.5e3\nc=#ff00ff\nd=tex()\ne=vec3()\nf=vec3(1,,3)\ng=xform()\n=1\n[fragment]\n [not a header\n", &errors);
	ASSERT_TRUE(s.is_valid());
	EXPECT_EQ(s->get_fragment_code().strip_edges(), "[not a header");
	// Only default textures have a store; every other value says it is lost.
	EXPECT_EQ(errors.size(), 7u) << ::testing::PrintToString(errors);
}

TEST_F(ShaderTest, LoaderKeepsTexturesAsDefaults) {
	ASSERT_EQ(ResourceSaver::save((project.root() + "/wood.tex").c_str(), texture()), OK);
	std::vector<std::string> errors;
	Ref<Shader> s = load_text("[params]\nbark = tex(wood.tex)\n[fragment]\nCOLOR=vec4(1);\n", &errors);
	ASSERT_TRUE(s.is_valid());
	EXPECT_TRUE(errors.empty());
	Ref<Texture> t = s->get_default_texture_param("bark");
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(t->get_width(), 2);
	EXPECT_EQ(vs->last("shader_set_default_texture_param").args[2], Variant((int)t->get_rid().get_id()));
}

TEST(ShaderLoader, TypesAndExtensions) {
	ResourceFormatLoaderShader loader;
	EXPECT_TRUE(loader.handles_type("Shader"));
	EXPECT_FALSE(loader.handles_type("MaterialShader"));
	EXPECT_EQ(loader.get_resource_type("res://a.SHADER"), "Shader");
	EXPECT_EQ(loader.get_resource_type("res://a.shd"), "");
	List<String> ext;
	loader.get_recognized_extensions(&ext);
	ASSERT_EQ(ext.size(), 1);
	EXPECT_EQ(ext.front()->get(), "shader");
}

} // namespace
