/*************************************************************************/
/*  main_start.cpp                                                       */
/*************************************************************************/
// The choice of the main loop (a script's, the project's class, or the
// scene tree), and for a scene tree its screen, title, autoloads and main
// scene. Nothing reaches the OS unless every required step succeeded; a
// main loop made on the way is released on failure.

#include "main/main.h"

#include "core/error_macros.h"
#include "core/globals.h"
#include "core/image.h"
#include "core/io/resource_loader.h"
#include "core/object_type_db.h"
#include "core/os/dir_access.h"
#include "core/os/main_loop.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "main/command_line.h"
#include "main/main_settings.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/packed_scene.h"
#include "servers/visual_server.h"

static SceneTree::StretchMode _start_stretch_mode(const String &p_word) {
	if (p_word == "2d")
		return SceneTree::STRETCH_MODE_2D;
	if (p_word == "viewport")
		return SceneTree::STRETCH_MODE_VIEWPORT;
	return SceneTree::STRETCH_MODE_DISABLED;
}

static SceneTree::StretchAspect _start_stretch_aspect(const String &p_word) {
	if (p_word == "keep")
		return SceneTree::STRETCH_ASPECT_KEEP;
	if (p_word == "keep_width")
		return SceneTree::STRETCH_ASPECT_KEEP_WIDTH;
	if (p_word == "keep_height")
		return SceneTree::STRETCH_ASPECT_KEEP_HEIGHT;
	return SceneTree::STRETCH_ASPECT_IGNORE;
}

// A scene tree's root viewport lives in the visual server: without one (a
// platform that made no window) a tree cannot even be built.
static bool _start_tree_impossible(const String &p_type) {
	return !VisualServer::get_singleton() && ObjectTypeDB::is_type(p_type, "SceneTree");
}

// A game (a scene tree chosen by the settings, not a script given with
// -script) where the platform found no screen: it would run unseen, so it
// is not started. A script's own tree builds content and needs none.
static bool _start_needs_display(const String &p_type) {
	return OS::get_singleton()->get_screen_count() == 0 && ObjectTypeDB::is_type(p_type, "SceneTree");
}

// The plain line after a start-up report: what could not be run and why.
static void _start_say(const String &p_line) {
	OS::get_singleton()->print("%s\n", p_line.utf8().get_data());
}

// What p_res is, in the words of the lines above: "a script", "a picture",
// else its type.
static String _start_kind(const RES &p_res) {
	if (p_res->is_type("Script"))
		return "a script";
	if (p_res->is_type("Texture"))
		return "a picture";
	if (p_res->is_type("PackedScene"))
		return "a scene";
	return "a resource of type " + p_res->get_type();
}

static void _start_release(MainLoop *&r_main_loop) {
	if (r_main_loop)
		memdelete(r_main_loop);
	r_main_loop = nullptr;
}

String Main::resolve_scene_path(const String &p_game_path) {
	String path = p_game_path.replace("\\", "/");
	bool absolute = path.length() > 0 && (path[0] == '/' || (path.length() > 1 && path[1] == ':'));
	if (!path.begins_with("res://") && !absolute) {
		if (Globals::get_singleton()->is_using_datapack()) {
			path = "res://" + path;
		} else if (path.find("/") < 0) {
			DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
			if (da) {
				path = da->get_current_dir() + "/" + path;
				memdelete(da);
			}
		} else {
			int slash = path.find_last("/");
			DirAccess *da = DirAccess::open(path.substr(0, slash));
			if (da) {
				path = da->get_current_dir() + "/" + path.substr(slash + 1, path.length());
				memdelete(da);
			}
		}
	}
	return Globals::get_singleton()->localize_path(path);
}

// The node of one autoload entry (p_key names it), or null after a report.
static Node *_start_autoload_node(const String &p_key, const String &p_path) {
	RES res;
	{
		ResourceLoadPurpose purpose("named by the setting " + p_key);
		res = ResourceLoader::load(p_path);
	}
	ERR_FAIL_COND_V(res.is_null(), nullptr);

	Node *node = nullptr;
	if (res->is_type("PackedScene")) {
		Ref<PackedScene> ps = res;
		node = ps->instance();
	} else if (res->is_type("Script")) {
		Ref<Script> script = res;
		StringName base = script->get_instance_base_type();
		if (!ObjectTypeDB::is_type(base, "Node")) {
			ERR_PRINT("Condition ' !ObjectTypeDB::is_type(base, \"Node\") ' is true. returned: nullptr");
			_start_say("cannot add the autoload " + p_key + ": the script '" + p_path + "' extends " + String(base) + ", not a Node");
			return nullptr;
		}
		Object *obj = ObjectTypeDB::instance(base);
		ERR_FAIL_COND_V(!obj, nullptr);
		node = Object::cast_to<Node>(obj);
		if (!node) {
			memdelete(obj);
			ERR_FAIL_V(nullptr);
		}
		node->set_script(script.get_ref_ptr());
	}
	if (!node) {
		ERR_PRINT("Condition ' !node ' is true. returned: nullptr");
		if (!res->is_type("PackedScene") && !res->is_type("Script"))
			_start_say("cannot add the autoload " + p_key + ": '" + p_path + "' is " + _start_kind(res) + ", neither a scene nor a script");
		return nullptr;
	}
	return node;
}

static bool _start_has_autoloads() {
	List<PropertyInfo> props;
	Globals::get_singleton()->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name.begins_with("autoload/"))
			return true;
	}
	return false;
}

static void _start_autoloads(SceneTree *p_tree) {
	List<PropertyInfo> props;
	Globals::get_singleton()->get_property_list(&props);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		String key = E->get().name;
		if (!key.begins_with("autoload/"))
			continue;
		String name = key.get_slice("/", 1);
		String path = Globals::get_singleton()->get(key);
		Node *node = _start_autoload_node(key, path);
		if (!node)
			continue;
		node->set_name(name);
		p_tree->get_root()->add_child(node);
	}
}

// Screen, title, autoloads, main scene and icon of a scene-tree main loop.
static bool _start_prepare_tree(SceneTree *p_tree, const MainStartArgs &p_args, const String &p_game_path) {
	Globals *globals = Globals::get_singleton();
	if (!p_args.editor) {
		String stretch_mode = _GLOBAL_DEF("display/stretch_mode", "disabled");
		String stretch_aspect = _GLOBAL_DEF("display/stretch_aspect", "ignore");
		// A side start-up refused for the window (and reported) is the
		// window's side here too: a view of no size would show nothing.
		const OS::VideoMode window = OS::get_singleton()->get_video_mode();
		int stretch_width = _GLOBAL_DEF("display/width", 0);
		int stretch_height = _GLOBAL_DEF("display/height", 0);
		Size2 stretch_size(main_window_side_ok(stretch_width) ? stretch_width : window.width, main_window_side_ok(stretch_height) ? stretch_height : window.height);
		p_tree->set_screen_stretch(_start_stretch_mode(stretch_mode), _start_stretch_aspect(stretch_aspect), stretch_size);
		p_tree->set_auto_accept_quit(_GLOBAL_DEF("application/auto_accept_quit", true));

		String title = globals->get("application/name");
		TranslationServer *ts = TranslationServer::get_singleton();
		if (ts)
			title = String(ts->translate(title));
		OS::get_singleton()->set_window_title(title);
	} else {
		_GLOBAL_DEF("display/stretch_mode", "disabled");
		globals->set_custom_property_info("display/stretch_mode", PropertyInfo(Variant::STRING, "display/stretch_mode", PROPERTY_HINT_ENUM, "disabled,2d,viewport", PROPERTY_USAGE_DEFAULT));
		_GLOBAL_DEF("display/stretch_aspect", "ignore");
		globals->set_custom_property_info("display/stretch_aspect", PropertyInfo(Variant::STRING, "display/stretch_aspect", PROPERTY_HINT_ENUM, "ignore,keep,keep_width,keep_height", PROPERTY_USAGE_DEFAULT));
		p_tree->set_auto_accept_quit(_GLOBAL_DEF("application/auto_accept_quit", true));
	}

	if (p_game_path.empty()) {
		// Autoloads start only with a scene: a game that has some and
		// names none would open an empty window and stay silent.
		if (p_args.script.empty() && !p_args.editor && _start_has_autoloads())
			_start_say("the autoloads are not started: no scene to run, so the window stays empty; name the game's scene in the setting application/main_scene");
		return true;
	}

	String scene_path = Main::resolve_scene_path(p_game_path);
	_start_autoloads(p_tree);

	Node *scene = nullptr;
	RES res;
	{
		ResourceLoadPurpose purpose(p_args.game_path.empty() ? "named by the setting application/main_scene" : "named on the command line");
		res = ResourceLoader::load(scene_path);
	}
	Ref<PackedScene> ps = res;
	if (ps.is_valid())
		scene = ps->instance();
	if (!scene) {
		ERR_PRINT("Condition ' !scene ' is true. returned: false");
		// A failed load has said why already.
		if (res.is_valid() && ps.is_null())
			_start_say("cannot run '" + scene_path + "' as the main scene: it is " + _start_kind(res) + ", not a scene");
		else if (ps.is_valid())
			_start_say("cannot run '" + scene_path + "' as the main scene: the scene makes no node");
		return false;
	}
	p_tree->get_root()->add_child(scene);

	String icon_path = _GLOBAL_DEF("application/icon", String());
	if (!icon_path.empty()) {
		Image icon;
		if (icon.load(icon_path) == OK)
			OS::get_singleton()->set_icon(icon);
	}
	return true;
}

bool Main::start() {
	ERR_FAIL_COND_V(!_start_success, false);

	MainStartArgs args;
	main_parse_start_args(OS::get_singleton()->get_cmdline_args(), &args);
	Globals *globals = Globals::get_singleton();

	if (args.editor)
		globals->set("editor_active", true);

	String game_path = args.game_path;
	if (args.script.empty() && game_path.empty() && !args.editor) {
		String main_scene = _GLOBAL_DEF("application/main_scene", "");
		if (!main_scene.empty())
			game_path = main_scene;
	}

	MainLoop *main_loop = nullptr;
	if (args.editor) {
		ERR_FAIL_COND_V(_start_tree_impossible("SceneTree"), false);
		main_loop = memnew(SceneTree);
	}

	String main_loop_type;
	if (!args.test.empty()) {
		// No test is built in: the scene tree runs.
	} else if (!args.script.empty()) {
		RES res;
		{
			ResourceLoadPurpose purpose("given with -script");
			res = ResourceLoader::load(args.script);
		}
		Ref<Script> script = res;
		if (script.is_null()) {
			_start_release(main_loop);
			_ERR_REPORT("Method/Function Failed, returning: false");
			// A failed load has said why already.
			if (res.is_valid())
				_start_say("cannot run '" + res->get_path() + "' with -script: it is " + _start_kind(res) + ", not a script");
			return false;
		}
		if (!script->can_instance()) {
			_start_release(main_loop);
			_start_say("cannot run '" + script->get_path() + "' with -script: the script has errors (reported above)");
			return false;
		}
		if (_start_tree_impossible(script->get_instance_base_type())) {
			_start_release(main_loop);
			ERR_FAIL_V(false);
		}
		Object *obj = ObjectTypeDB::instance(script->get_instance_base_type());
		MainLoop *script_loop = Object::cast_to<MainLoop>(obj);
		if (!script_loop) {
			if (obj)
				memdelete(obj);
			_start_release(main_loop);
			_ERR_REPORT("Method/Function Failed, returning: false");
			_start_say("cannot run '" + script->get_path() + "' with -script: it extends " + String(script->get_instance_base_type()) + "; a script run with -script extends MainLoop or SceneTree");
			return false;
		}
		script_loop->set_init_script(script);
		_start_release(main_loop);
		main_loop = script_loop;
	} else {
		main_loop_type = _GLOBAL_DEF("application/main_loop_type", "");
	}

	if (!main_loop && main_loop_type.empty())
		main_loop_type = "SceneTree";

	if (!main_loop) {
		if (!ObjectTypeDB::type_exists(main_loop_type)) {
			OS::get_singleton()->alert("varlo: error: MainLoop type doesn't exist: " + main_loop_type, "ALERT!");
			return false;
		}
		if (_start_needs_display(main_loop_type)) {
			_start_say("cannot run the game without a display (see the first line above); a script given with -script runs without one");
			return false;
		}
		ERR_FAIL_COND_V(_start_tree_impossible(main_loop_type), false);
		Object *obj = ObjectTypeDB::instance(main_loop_type);
		if (!obj)
			ERR_FAIL_V(false);
		main_loop = Object::cast_to<MainLoop>(obj);
		if (!main_loop) {
			memdelete(obj);
			ERR_FAIL_V(false);
		}
	}

	SceneTree *tree = Object::cast_to<SceneTree>(main_loop);
	if (tree && !_start_prepare_tree(tree, args, game_path)) {
		_start_release(main_loop);
		return false;
	}

	OS::get_singleton()->set_main_loop(main_loop);
	return true;
}
