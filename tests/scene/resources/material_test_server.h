/*************************************************************************/
/*  material_test_server.h                                               */
/*************************************************************************/
// A recording server that also keeps what the material and shader tests
// read back: each shader's mode and code, material parameters, and a fixed
// uniform list ("tint", a REAL, and "tex", a texture) for every shader
// whose fragment code is not empty.
#ifndef VARLO_TESTS_SCENE_RESOURCES_MATERIAL_TEST_SERVER_H
#define VARLO_TESTS_SCENE_RESOURCES_MATERIAL_TEST_SERVER_H

#include "servers/fake_visual_server.h"

#include <map>
#include <utility>

// Lets a test write shader and material state through the server interface and read it back. The
// overrides of the fake server's setters, creation call and listed getters run the base version
// first and then touch the two maps, which are keyed by the number from RID::get_id(). The three
// code getters read the shader map directly, without a base call. Nothing removes an entry, so
// state lasts as long as the server object.
class MaterialTestServer : public FakeVisualServer {
public:
	struct Code {
		ShaderMode mode = SHADER_MATERIAL;
		String vertex, fragment, light;
	};
	std::map<int, Code> shaders;
	// Keyed by material id and parameter name together, so two materials can hold different values
	// under one name.
	std::map<std::pair<int, String>, Variant> params;

	RID shader_create(ShaderMode p_mode) override {
		RID rid = FakeVisualServer::shader_create(p_mode);
		shaders[(int)rid.get_id()].mode = p_mode;
		return rid;
	}
	ShaderMode shader_get_mode(RID p_shader) override {
		FakeVisualServer::shader_get_mode(p_shader);
		// operator[] adds a default entry for an id it does not know, so such a shader reads as
		// SHADER_MATERIAL with empty code.
		return shaders[(int)p_shader.get_id()].mode;
	}
	void shader_set_code(RID p_shader, const String &p_vertex, const String &p_fragment, const String &p_light, int p_vertex_ofs, int p_fragment_ofs, int p_light_ofs) override {
		FakeVisualServer::shader_set_code(p_shader, p_vertex, p_fragment, p_light, p_vertex_ofs, p_fragment_ofs, p_light_ofs);
		// Taken by reference, so the mode set at creation stays while the three texts are
		// replaced. The offsets go to the base class and are not kept here.
		Code &c = shaders[(int)p_shader.get_id()];
		c.vertex = p_vertex;
		c.fragment = p_fragment;
		c.light = p_light;
	}
	String shader_get_vertex_code(RID p_shader) override { return shaders[(int)p_shader.get_id()].vertex; }
	String shader_get_fragment_code(RID p_shader) override { return shaders[(int)p_shader.get_id()].fragment; }
	String shader_get_light_code(RID p_shader) override { return shaders[(int)p_shader.get_id()].light; }
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_list) override {
		FakeVisualServer::shader_get_param_list(p_shader, p_list);
		if (shaders[(int)p_shader.get_id()].fragment.empty())
			return;
		p_list->push_back(PropertyInfo(Variant::REAL, "tint"));
		p_list->push_back(PropertyInfo(Variant::_RID, "tex", PROPERTY_HINT_RESOURCE_TYPE, "Texture"));
	}
	void material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) override {
		FakeVisualServer::material_set_param(p_material, p_param, p_value);
		params[{ (int)p_material.get_id(), String(p_param) }] = p_value;
	}
	Variant material_get_param(RID p_material, const StringName &p_param) override {
		FakeVisualServer::material_get_param(p_material, p_param);
		// Uses find, not operator[], so reading an unset parameter returns a nil Variant and
		// leaves the map unchanged.
		auto it = params.find({ (int)p_material.get_id(), String(p_param) });
		return it == params.end() ? Variant() : it->second;
	}
};

#endif // VARLO_TESTS_SCENE_RESOURCES_MATERIAL_TEST_SERVER_H
