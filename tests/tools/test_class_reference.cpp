/*************************************************************************/
/*  test_class_reference.cpp                                             */
/*************************************************************************/
// The class reference in docs/ is what the class registry holds: the
// generator under tools/class_reference runs as a program, cleanly, and
// prints exactly the committed file. A class, method, property, signal or
// constant added or removed without regenerating the file fails here.

#include "support/test_env.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_text(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

// "line N: expected <a>, generated <b>" for the first line that differs.
std::string first_difference(const std::string &p_committed, const std::string &p_generated) {
	std::istringstream a(p_committed);
	std::istringstream b(p_generated);
	std::string la;
	std::string lb;
	for (int line = 1;; line++) {
		const bool more_a = (bool)std::getline(a, la);
		const bool more_b = (bool)std::getline(b, lb);
		if (!more_a && !more_b)
			return "the files differ only in their last line break";
		if (!more_a || !more_b || la != lb)
			return "line " + std::to_string(line) + ": the file has \"" + (more_a ? la : std::string("<end>")) + "\", the registry gives \"" + (more_b ? lb : std::string("<end>")) + "\"";
	}
}

// The generator's run, as the tests make it.
varlo_test::VarloRunResult run_generator() {
	varlo_test::VarloRunOptions options;
	options.program = VARLO_CLASS_REFERENCE_PATH;
	options.timeout_seconds = 120;
	return varlo_test::varlo_run(options);
}

TEST(ClassReference, CommittedFileIsWhatTheRegistryHolds) {
	varlo_test::VarloRunResult r = run_generator();
	ASSERT_TRUE(r.started) << r.err;
	ASSERT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	EXPECT_EQ(r.err, ""); // the engine reported nothing while starting and stopping
	ASSERT_NE(r.out.find("### Node2D\n"), std::string::npos) << r.out.substr(0, 2000);

	const std::string committed = read_text(std::string(VARLO_DOCS_DIR) + "/classes.md");
	EXPECT_TRUE(committed == r.out) << "docs/classes.md is out of date (" << first_difference(committed, r.out)
									<< "); regenerate it from the repository root with: ./build/varlo_class_reference > docs/classes.md";
}

// A method reads with its arguments' names and types, its defaults, its
// result's type and what it does: the binder's signature and defaults, the
// names and the line from the member's declaration (for a value type, the
// names and result its method table registers); a class a game uses most
// has its own description first.
TEST(ClassReference, MethodsShowNamesTypesResultsAndMeanings) {
	varlo_test::VarloRunResult r = run_generator();
	ASSERT_TRUE(r.started) << r.err;
	ASSERT_EQ(r.exit_code, 0) << r.err;
	const char *lines[] = {
		"- `set_pos(pos: Vector2)`: Position in the parent item's space.",
		"- `move_local_x(delta: float, scaled: bool = false)`: Moves along the node's own x axis; with scaled the scale applies.",
		"- `get_pos() -> Vector2`: The position.",
		"- `move(motion: Vector2) -> Vector2`: Moves as far as motion is free; returns the part not made.",
		"- `add_child(child: Node)`: Adds child last, after making its name unique among the siblings.",
		"- `get_node(path: NodePath) -> Node`: The node at path, from this node (from the root for an absolute path); null when none is there, after a line naming the path and a report.",
		// A server's operation, named in its list of operations.
		"- `texture_set_flags(texture: RID, flags: int)`: A cube map keeps TEXTURE_FLAG_CUBEMAP whatever flags says.",
		"- `call(...)`: any number of arguments, of any type, passed on as they come.",
		// A default written in a list of operations; members bound by a
		// macro; a parameter its declaration leaves unnamed.
		"- `canvas_item_add_line(item: RID, from: Vector2, to: Vector2, color: Color, width: float = 1)`: Draw commands, kept until canvas_item_clear.",
		"- `set_flag_x(flag: int, value: bool)`",
		"- `_scroll_changed(float)`",
		// Value types: the names of the C++ members' parameters and the
		// result type, from the method tables.
		"- `find(str: String, from: int = 0) -> int`",
		"- `replace(key: String, with: String) -> String`",
		"- `distance_to(vector2: Vector2) -> float`",
		"- `get_pixel(x: int, y: int, mipmap: int = 0) -> Color`",
		"- `set(index: int, val: Color)`",
		"- `sort_custom(obj: Object, function: String)`", // no result
		// An empty RID as a default reads as scripts write it.
		"- `pin_joint_create(pos: Vector2, body_a: RID, body_b: RID = RID()) -> RID`: An empty body_b pins body A to the world.",
		"- `xform(vector: any) -> any`: The result has the argument's type; nil for a type it does not map.",
	};
	for (const char *line : lines)
		EXPECT_NE(r.out.find(std::string("\n") + line + "\n"), std::string::npos) << line;
	const size_t node2d = r.out.find("### Node2D\n");
	ASSERT_NE(node2d, std::string::npos);
	EXPECT_EQ(r.out.substr(node2d, 100), "### Node2D\n\nInherits [CanvasItem](#canvasitem). Made with `Node2D.new()`.\n\nA 2D node with a position");
	// A class whose name scripts take for a value type is not made by name
	// (`Object.new()` is a parse error).
	EXPECT_NE(r.out.find("\n### Object\n\nThe root of every class. Not made by name: scripts take `Object` for the type of objects.\n"), std::string::npos);
}

// The text of class p_class's section in p_reference, up to the next
// heading; empty when there is none.
std::string class_section(const std::string &p_reference, const std::string &p_class) {
	const size_t at = p_reference.find("\n### " + p_class + "\n");
	if (at == std::string::npos)
		return std::string();
	const size_t end = p_reference.find("\n### ", at + 1);
	return p_reference.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
}

// A class lists the properties it saves: those of a new object's property
// list with the storage usage, the ones its property list handler gives
// (Camera's) as well as the registered ones, under the class that declares
// them (Node's script, not every node's), without the registered ones that
// are not saved (Spatial's editor-only translation). An abstract class's
// own come from an object of a class below it.
TEST(ClassReference, PropertiesAreThoseAClassSaves) {
	varlo_test::VarloRunResult r = run_generator();
	ASSERT_TRUE(r.started) << r.err;
	ASSERT_EQ(r.exit_code, 0) << r.err;
	const std::string heading = "Properties (saved with the object; read and written with `get` and `set`):\n\n";
	struct Case {
		const char *cls;
		std::vector<std::string> listed; // in this order, the whole list
	};
	const Case cases[] = {
		// Given by the handler alone, as a new (perspective) camera lists them.
		{ "Camera", { "projection` (int)", "fov` (float)", "near` (float)", "far` (float)", "keep_aspect` (int)", "current` (bool)", "visible_layers` (int)", "environment` (Environment)", "h_offset` (float)", "v_offset` (float)" } },
		// Registered and saved; the editor-only ones left out.
		{ "Spatial", { "transform/local` (Transform)", "visibility/visible` (bool)" } },
		// What every object that carries a script adds, under the first
		// class that does.
		{ "Node", { "process/pause_mode` (int)", "script/script` (Script)" } },
		{ "Resource", { "resource/name` (String)", "script/script` (Script)" } },
		// An abstract class, read from an object of a class below it.
		{ "CollisionObject2D", { "input/pickable` (bool)", "shape_count` (int)" } },
		// A hint naming several resource classes.
		{ "ShaderMaterial", { "shader/shader` (MaterialShader or MaterialShaderGraph)" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.cls);
		const std::string section = class_section(r.out, c.cls);
		ASSERT_NE(section, "");
		std::string expected = heading;
		for (const std::string &line : c.listed)
			expected += "- `" + line + "\n";
		const size_t at = section.find(heading);
		ASSERT_NE(at, std::string::npos) << section;
		EXPECT_EQ(section.substr(at, section.find("\n\n", at + heading.size()) - at + 1), expected);
	}
	// Node's script is not listed again under the classes below it.
	EXPECT_EQ(class_section(r.out, "Node2D").find("`script/script`"), std::string::npos);
	EXPECT_EQ(class_section(r.out, "Timer").find("`script/script`"), std::string::npos);
}

// The settings reference in docs/ is what the sources register: its
// generator, run on the source tree, prints exactly the committed file, and
// a setting there reads with its section, type, default and meaning.
TEST(SettingsReference, CommittedFileIsWhatTheSourcesRegister) {
	const std::string docs = VARLO_DOCS_DIR;
	const std::string root = docs.substr(0, docs.rfind('/'));
	int status = -1;
	const std::string generated = varlo_test::run_command("python3 '" + root + "/tools/class_reference/settings_reference.py' '" + root + "'", &status);
	ASSERT_EQ(status, 0) << "python3 is missing or the generator failed (tools/install_deps.sh installs python3)";
	EXPECT_NE(generated.find("## [physics]\n"), std::string::npos);
	EXPECT_NE(generated.find("| `fixed_fps` | int | 60 | Physics steps (and fixed-process calls) a second; at least 1. A step lasts 1 / fixed_fps seconds times the time scale (OS.set_time_scale); the physics servers take steps of 0.000001 to 1000 seconds: a shorter one waits and is taken with the next ones once they add up to 0.000001 (no time is lost), a longer one is shortened to 1000 (reported once). |\n"), std::string::npos);
	EXPECT_NE(generated.find("| `target_fps` | int | 0 | The most frames drawn a second; 0 draws as many as the machine can. |\n"), std::string::npos);
	EXPECT_NE(generated.find("| `width` | int | 800 | The window's width in pixels. |\n"), std::string::npos);
	const std::string committed = read_text(docs + "/settings.md");
	EXPECT_TRUE(committed == generated) << "docs/settings.md is out of date (" << first_difference(committed, generated)
										<< "); regenerate it from the repository root with: python3 tools/class_reference/settings_reference.py . > docs/settings.md";
}

} // namespace
