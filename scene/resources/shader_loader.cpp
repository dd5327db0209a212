/*************************************************************************/
/*  shader_loader.cpp                                                    */
/*************************************************************************/
// The ".shader" text file loader.
//
//   file      := line*
//   section   := none | "[params]" | "[vertex]" | "[fragment]"   (only forward)
//   param     := name "=" value                (in [params]; ";" starts a comment)
//   value     := "true" | "false" | number | html-colour
//              | "tex(" path? ")" | "vec3(" x,y,z? ")" | "xform(" 12 numbers? ")"
//
// Each code text gets one line feed for every line read before its section's
// first code line, and one after each code line, so a line of code keeps its
// line number of the file in the server's error reports.
#include "scene/resources/shader.h"

#include "core/os/file_access.h"

namespace {

// Checks one "[params]" value; a texture it names is loaded into r_texture.
// False fails the load.
bool shader_loader_check_value(const String &p_value, const String &p_base_dir, Ref<Texture> &r_texture) {
	if (p_value == "true" || p_value == "false" || p_value.is_valid_float() || p_value.is_valid_html_color())
		return true;
	const int open = p_value.find("(");
	const int close = p_value.find_last(")");
	if (open == -1 || close == -1 || close < open)
		return false;
	const String func = p_value.substr(0, open);
	const String arg = p_value.substr(open + 1, close - open - 1).strip_edges();
	if (func == "tex") {
		if (arg.empty())
			return true;
		const String path = arg.is_abs_path() ? arg : p_base_dir + "/" + arg;
		r_texture = ResourceLoader::load(path);
		return r_texture.is_valid();
	}
	if (func == "vec3")
		return arg.empty() || arg.split(",").size() == 3;
	if (func == "xform")
		return arg.empty() || arg.split(",").size() == 12;
	return false;
}

} // namespace

RES ResourceFormatLoaderShader::load(const String &p_path, const String &p_original_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err, RES());
	const String base_dir = p_path.get_base_dir();

	Ref<Shader> shader = memnew(MaterialShader);
	String vertex_code;
	String fragment_code;
	String light_code;

	enum Section {
		SECTION_NONE,
		SECTION_PARAMS,
		SECTION_VERTEX,
		SECTION_FRAGMENT,
	};
	Section section = SECTION_NONE;
	bool failed = false;

	while (!f->eof_reached()) {
		String l = f->get_line();
		if (section <= SECTION_PARAMS) {
			l = l.strip_edges();
			const int comment = l.find(";");
			if (comment != -1)
				l = l.substr(0, comment);
		}
		if (section <= SECTION_PARAMS)
			vertex_code += "\n";
		if (section <= SECTION_VERTEX)
			fragment_code += "\n";
		if (section <= SECTION_PARAMS && l.empty())
			continue;

		if (l.begins_with("[")) {
			const String header = l.strip_edges();
			if (header == "[params]" && section == SECTION_NONE) {
				section = SECTION_PARAMS;
			} else if (header == "[vertex]" && section <= SECTION_PARAMS) {
				section = SECTION_VERTEX;
			} else if (header == "[fragment]" && section <= SECTION_VERTEX) {
				section = SECTION_FRAGMENT;
			} else {
				ERR_PRINT((p_path + ": misplaced or unknown section header \"" + header + "\".").utf8().get_data());
				failed = true;
				break;
			}
			continue;
		}

		switch (section) {
			case SECTION_NONE:
				break;
			case SECTION_PARAMS: {
				const int eq = l.find("=");
				const String name = eq == -1 ? String() : l.substr(0, eq).strip_edges();
				const String value = eq == -1 ? String() : l.substr(eq + 1, l.length() - eq - 1).strip_edges();
				Ref<Texture> texture;
				if (eq == -1 || value.empty() || !shader_loader_check_value(value, base_dir, texture)) {
					ERR_PRINT((p_path + ": bad parameter line \"" + l + "\".").utf8().get_data());
					failed = true;
					break;
				}
				// A shader keeps default textures, nothing else: a texture is
				// kept for its parameter, any other value is said to be lost.
				if (texture.is_valid() && !name.empty())
					shader->set_default_texture_param(name, texture);
				else if (!value.begins_with("tex("))
					WARN_PRINT((p_path + ": the value of parameter \"" + name + "\" is ignored; shaders keep only default textures.").utf8().get_data());
			} break;
			case SECTION_VERTEX:
				vertex_code += l + "\n";
				break;
			case SECTION_FRAGMENT:
				fragment_code += l + "\n";
				break;
		}
		if (failed)
			break;
	}

	f->close();
	memdelete(f);
	if (failed)
		ERR_FAIL_V(RES());

	shader->set_code(vertex_code, fragment_code, light_code, 0, 0);
	return shader;
}

void ResourceFormatLoaderShader::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("shader");
}

bool ResourceFormatLoaderShader::handles_type(const String &p_type) const {
	return p_type == "Shader";
}

String ResourceFormatLoaderShader::get_resource_type(const String &p_path) const {
	return p_path.extension().to_lower() == "shader" ? "Shader" : "";
}
