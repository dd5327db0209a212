/*************************************************************************/
/*  main.cpp                                                             */
/*************************************************************************/
// Start-up (setup, setup2, the failure exit) and shut-down (cleanup) share
// the static slots below: what one makes, the other releases, each once.
//
// Start-up runs in three stages, and each has a release beside cleanup that
// undoes it step by step from its last step back to its first:
//
//   _setup_core      <->  _release_core       (both exits)
//   _setup_project   <->  _release_project    (both exits)
//   setup2           <->  _release_setup2     (cleanup only)
//
// The failure exit runs the first two releases, cleanup all three after
// ending what start and the run made. Where a step has no undo of its own,
// or its undo stands elsewhere, the release says so in its place.
//
// Map: slots, setup, setup2, release, failure exit, cleanup.

#include "main/main.h"

#include "core/globals.h"
#include "core/image.h"
#include "core/input_map.h"
#include "core/io/file_access_network.h"
#include "core/io/file_access_pack.h"
#include "core/io/file_access_zip.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/path_remap.h"
#include "core/print_string.h"
#include "core/register_core_types.h"
#include "core/rid.h"
#include "core/script_debugger_local.h"
#include "core/script_debugger_remote.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "drivers/register_driver_types.h"
#include "main/boot_images.h"
#include "main/command_line.h"
#include "main/main_settings.h"
#include "main/performance.h"
#include "modules/register_module_types.h"
#include "scene/register_scene_types.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/register_server_types.h"
#include "servers/visual_server.h"

// ---- slots ----

static Globals *startup_globals = nullptr;
static InputMap *startup_input_map = nullptr;
static PathRemap *startup_path_remap = nullptr;
static TranslationServer *startup_translation_server = nullptr;
static Performance *startup_performance = nullptr;
// Only a registry made here is released here.
static PackedData *startup_packed_data = nullptr;
static MessageQueue *startup_message_queue = nullptr;
// Made beside the platform's servers and, like them, gone before the
// settings store: its broad phases read their settings when spaces are made.
static Physics2DServer *startup_physics_2d_server = nullptr;
// "-rfs": the connection that serves every "res://" file; made before the
// settings are read, gone after everything that reads files.
static FileAccessNetworkClient *startup_file_access_network_client = nullptr;
// "-d" or "-rdebug": made before the script languages, which ask for it
// when they are made, and gone after them.
static ScriptDebugger *startup_script_debugger = nullptr;

static OS::VideoMode startup_video_mode;
static int startup_video_driver_idx = -1;
static int startup_audio_driver_idx = -1;
static String startup_locale;

bool Main::_start_success = false;

// The first pass met a help option: the usage text is the answer, and the
// program ends with success.
static bool startup_help_asked = false;

// The splash background.
static const Color boot_splash_bg_color(224 / 255.0, 224 / 255.0, 224 / 255.0, 1.0);

template <class T>
static void _release_startup_slot(T *&r_slot) {
	if (r_slot)
		memdelete(r_slot);
	r_slot = nullptr;
}

// The index of p_name among the OS's drivers (video or audio), or -1.
static int _find_startup_driver(const String &p_name, int p_count, const char *(OS::*p_get_name)(int) const) {
	OS *os = OS::get_singleton();
	for (int i = 0; i < p_count; i++) {
		if (p_name == (os->*p_get_name)(i))
			return i;
	}
	return -1;
}

// The names of the OS's drivers of one kind, apart by ", ".
static String _startup_driver_names(int p_count, const char *(OS::*p_get_name)(int) const) {
	OS *os = OS::get_singleton();
	String names;
	for (int i = 0; i < p_count; i++)
		names += String(i ? ", " : "") + (os->*p_get_name)(i);
	return names;
}

// ---- setup ----

// The engine's core: what every later stage builds on. Cannot fail.
static void _setup_core() {
	RID_OwnerBase::init_rid();
	OS::get_singleton()->initialize_core();
	ObjectTypeDB::init();
	register_core_types();
	register_core_driver_types();
}

// The port of a "host:port" option; false for one that no socket can have,
// which would otherwise wrap to some other port.
static bool _startup_port(const String &p_text, int &r_port) {
	r_port = p_text.to_int();
	return p_text.is_valid_integer() && r_port >= 1 && r_port <= 65535;
}

// "-rdebug" host:port or "-d", then the breakpoints of "-bp". A remote
// debugger that cannot reach its host is dropped: the game runs without one.
static void _setup_script_debugger(const MainSetupArgs &p_args) {
	if (p_args.debug_mode == "remote") {
		String host = p_args.debug_host.get_slice(":", 0);
		int port = 0;
		if (!_startup_port(p_args.debug_host.get_slice(":", 1), port)) {
			print_line("Remote Debugger: Invalid port: " + p_args.debug_host.get_slice(":", 1) + " (1 to 65535)");
		} else {
			ScriptDebuggerRemote *sdr = memnew(ScriptDebuggerRemote);
			if (sdr->connect_to_host(host, port) == OK)
				startup_script_debugger = sdr;
			else
				memdelete(sdr);
		}
	} else if (p_args.debug_mode == "local") {
		startup_script_debugger = memnew(ScriptDebuggerLocal);
	}
	if (!startup_script_debugger)
		return;
	for (int i = 0; i < p_args.breakpoints.size(); i++) {
		String source;
		int line = 0;
		if (p_args.breakpoints[i].empty())
			continue;
		const int sp = p_args.breakpoints[i].find_last(":");
		ERR_CONTINUE(sp==-1);
		if (!ScriptDebuggerLocal::parse_breakpoint_place(p_args.breakpoints[i], source, line)) {
			ERR_PRINT(("A breakpoint of \"-bp\" is no source:line: " + p_args.breakpoints[i]).utf8().get_data());
			continue;
		}
		startup_script_debugger->insert_breakpoint(line, startup_script_debugger->breakpoint_find_source(source));
	}
}

// The part of setup that can fail; false sends setup to the failure exit.
// Its word lists are gone by then, so nothing of the core outlives the
// release there.
static bool _setup_project(const char *p_execpath, int argc, char *argv[]) {
	OS *os = OS::get_singleton();
	startup_globals = memnew(Globals);
	startup_input_map = memnew(InputMap);
	startup_path_remap = memnew(PathRemap);
	startup_translation_server = memnew(TranslationServer);
	startup_performance = memnew(Performance);
	startup_globals->add_singleton(Globals::Singleton("Performance", startup_performance));

	List<String> words = main_collect_words(argc, argv);
	startup_video_mode = os->get_default_video_mode();

	if (!PackedData::get_singleton())
		startup_packed_data = memnew(PackedData);
	PackedData::get_singleton()->add_pack_source(ZipArchive::get_singleton());

	MainSetupArgs args;
	args.video_mode = startup_video_mode;
	if (!main_parse_setup_args(words, &args)) {
		startup_help_asked = args.help;
		if (!args.option_error.empty())
			os->print("error: %s\n", args.option_error.utf8().get_data());
		return false;
	}
	startup_video_mode = args.video_mode;
	startup_locale = args.locale;

	_setup_script_debugger(args);

	if (!args.remotefs.empty()) {
		String host = args.remotefs;
		int port = 6010;
		bool port_ok = true;
		if (host.find(":") >= 0) {
			port_ok = _startup_port(host.get_slice(":", 1), port);
			host = host.get_slice(":", 0);
		}
		startup_file_access_network_client = memnew(FileAccessNetworkClient);
		if (!port_ok || startup_file_access_network_client->connect(host, port, args.remotefs_pass) != OK) {
			os->printerr("Could not connect to remotefs: %s:%i\n", host.utf8().get_data(), port);
			return false;
		}
		FileAccess::make_default<FileAccessNetwork>(FileAccess::ACCESS_RESOURCES);
	}

	// A "-path" that names no folder is an error, not a walk from the
	// working directory that could find and run some other project.
	const Error project_error = args.path_missing ? ERR_FILE_NOT_FOUND : startup_globals->setup(args.game_path, args.main_pack);
	if (project_error != OK) {
		// What the user can mend comes first; the fixed line and the usage
		// text follow. The folder as the user named it: after a "-path"
		// that could be entered, the game path is only ".".
		const String damaged = project_error == ERR_FILE_CORRUPT ? startup_globals->get_resource_path() : String();
		os->print("%s\n", main_project_failure_text(args, damaged).utf8().get_data());
		os->print("error: Couldn't load game path '%s'\n", (args.path_missing ? args.game_path : args.project_folder).utf8().get_data());
		return false;
	}

	if (args.editor) {
		args.main_args.push_back("-editor");
		args.use_custom_res = false;
	}

	if (startup_globals->has("application/disable_stdout") && bool(startup_globals->get("application/disable_stdout")))
		args.quiet_stdout = true;
	if (args.quiet_stdout)
		_print_line_enabled = false;

	os->set_cmdline(p_execpath, args.main_args);
	startup_input_map->load_from_globals();

	// A driver named on the command line must exist, video or audio alike:
	// a mistyped option is the user's to mend, not to run past.
	const bool video_driver_given = !args.video_driver.empty();
	const bool audio_driver_given = !args.audio_driver.empty();
	if (args.video_driver.empty())
		args.video_driver = _GLOBAL_DEF("display/driver", os->get_video_driver_name(0));

	startup_video_mode = main_window_mode(startup_video_mode, args.use_custom_res, args.force_res, startup_globals);
	_GLOBAL_DEF("display/width", startup_video_mode.width);
	_GLOBAL_DEF("display/height", startup_video_mode.height);
	_GLOBAL_DEF("display/fullscreen", startup_video_mode.fullscreen);
	_GLOBAL_DEF("display/resizable", startup_video_mode.resizable);
	_GLOBAL_DEF("display/test_width", 0);
	_GLOBAL_DEF("display/test_height", 0);

	int rtm = main_render_thread_mode(args.rtm);
	if (rtm >= 0 && rtm < 3)
		os->_render_thread_mode = OS::RenderThreadMode(rtm);

	if (args.audio_driver.empty())
		args.audio_driver = _GLOBAL_DEF("audio/driver", os->get_audio_driver_name(0));

	startup_video_driver_idx = _find_startup_driver(args.video_driver, os->get_video_driver_count(), &OS::get_video_driver_name);
	if (startup_video_driver_idx < 0) {
		// Start-up goes on with the first video driver (there is one), where
		// an unknown audio driver stops it.
		if (video_driver_given)
			os->print("warning: %s; using %s\n", main_driver_error_text("-vd", "video", args.video_driver, _startup_driver_names(os->get_video_driver_count(), &OS::get_video_driver_name)).utf8().get_data(), os->get_video_driver_name(0));
		os->alert("Invalid Video Driver: " + args.video_driver, "ALERT!");
		startup_video_driver_idx = 0;
	}
	startup_audio_driver_idx = _find_startup_driver(args.audio_driver, os->get_audio_driver_count(), &OS::get_audio_driver_name);
	if (startup_audio_driver_idx < 0) {
		if (audio_driver_given)
			os->print("error: %s\n", main_driver_error_text("-ad", "audio", args.audio_driver, _startup_driver_names(os->get_audio_driver_count(), &OS::get_audio_driver_name)).utf8().get_data());
		os->alert("Invalid Audio Driver: " + args.audio_driver, "ALERT!");
		return false;
	}

	os->set_screen_orientation(main_screen_orientation(_GLOBAL_DEF("display/orientation", "landscape")));

	int fixed_fps = _GLOBAL_DEF("physics/fixed_fps", 60);
	if (fixed_fps < 1) {
		// Without a fixed step the main loop never runs, so nothing could
		// ever end the program.
		String msg = "Invalid \"physics/fixed_fps\": " + itos(fixed_fps) + " (must be 1 or more); using 60.";
		ERR_PRINT(msg.utf8().get_data());
		fixed_fps = 60;
	}
	os->set_iterations_per_second(fixed_fps);
	os->set_target_fps(_GLOBAL_DEF("application/target_fps", 0));

	if (!os->is_stdout_verbose())
		os->set_stdout_verbose(_GLOBAL_DEF("debug/verbose_stdout", false));

	startup_message_queue = memnew(MessageQueue);
	startup_globals->register_global_defaults();
	return true;
}

Error Main::setup(const char *p_execpath, int argc, char *argv[], bool p_second_phase) {
	_setup_core();
	// The thread that sets the engine up is its main thread (a value only
	// Main may set, and nothing to release).
	Thread::_main_thread_id = Thread::get_caller_ID();

	if (!_setup_project(p_execpath, argc, argv))
		return _setup_failed(p_execpath);

	if (p_second_phase)
		return setup2();
	return OK;
}

// ---- setup2 ----

Error Main::setup2() {
	OS *os = OS::get_singleton();
	os->initialize(startup_video_mode, startup_video_driver_idx, startup_audio_driver_idx);
	// Nothing of the 2D physics server depends on the platform: it is made
	// here for every platform, right after the platform's own servers and
	// before the registrations that publish them.
	startup_physics_2d_server = memnew(Physics2DServerSW);
	startup_physics_2d_server->init();

	register_core_singletons();

	// Boot splash: the project's picture, else the built-in one. Shown only
	// where the platform made a visual server.
	String boot_logo_path = _GLOBAL_DEF("application/boot_splash", String());
	bool boot_logo_scale = _GLOBAL_DEF("application/boot_splash_fullsize", true);
	startup_globals->set_custom_property_info("application/boot_splash", PropertyInfo(Variant::STRING, "application/boot_splash", PROPERTY_HINT_FILE, "*.png", PROPERTY_USAGE_DEFAULT));
	Color clear = _GLOBAL_DEF("render/default_clear_color", Color(0.3, 0.3, 0.3));
	VisualServer *vs = VisualServer::get_singleton();
	Image boot_logo;
	boot_logo_path = boot_logo_path.strip_edges();
	if (boot_logo_path != String() && FileAccess::exists(boot_logo_path))
		boot_logo.load(boot_logo_path);
	if (!boot_logo.empty()) {
		os->_msec_splash = os->get_ticks_msec();
		Color boot_bg = _GLOBAL_DEF("application/boot_bg_color", clear);
		if (vs) {
			vs->set_default_clear_color(clear);
			vs->set_boot_image(boot_logo, boot_bg, boot_logo_scale);
		}
		startup_globals->set("application/boot_logo", Image());
	} else if (vs) {
		Image splash(boot_splash_png, (int)sizeof(boot_splash_png));
		vs->set_default_clear_color(boot_splash_bg_color);
		vs->set_boot_image(splash, boot_splash_bg_color, false);
		vs->set_default_clear_color(clear);
	}
	os->set_icon(Image(app_icon_png, (int)sizeof(app_icon_png)));

	_GLOBAL_DEF("application/icon", String());
	startup_globals->set_custom_property_info("application/icon", PropertyInfo(Variant::STRING, "application/icon", PROPERTY_HINT_FILE, "*.png,*.webp", PROPERTY_USAGE_DEFAULT));

	startup_path_remap->load_remaps();

	register_scene_types();
	register_server_types();
	register_module_types();
	register_driver_types();

	ScriptServer::init_languages();

	startup_translation_server->setup();
	if (!startup_locale.empty())
		startup_translation_server->set_locale(startup_locale);
	startup_translation_server->load_translations();

	_start_success = true;
	startup_locale = String();
	_err_set_fold_repeats(true);
	return OK;
}

// ---- release ----

// Undoes setup2 from its last step to its first.
void Main::_release_setup2() {
	OS *os = OS::get_singleton();
	// The run is over: every count of repeated reports still held shows.
	_err_flush_repeats(os->get_ticks_usec(), true);
	_err_set_fold_repeats(false);
	_err_reset_repeats();
	_start_success = false;

	// The translations loaded are data of the translation server, which
	// _release_project deletes. init_languages has no undo of its own: each
	// language ends with its module's unregistration.
	unregister_driver_types();
	unregister_module_types();
	unregister_server_types();
	unregister_scene_types();
	// The remaps loaded are data of the remap table (_release_project).

	// The icon and the boot splash went to the window and the visual
	// server, which finalize ends; the entries of register_core_singletons
	// go with the settings store (_release_project).
	os->finalize();
	// Every body, area and shape went with the main loop's scene; the
	// server holds only what its users forgot to free.
	if (startup_physics_2d_server) {
		startup_physics_2d_server->finish();
		_release_startup_slot(startup_physics_2d_server);
	}
}

// Undoes _setup_project from its last step to its first; a slot the stage
// did not reach is still null and skipped. Reached by cleanup and by the
// failure exit.
static void _release_project() {
	OS *os = OS::get_singleton();
	// The defaults registered last stay with the store, deleted below.
	_release_startup_slot(startup_message_queue);

	// The rates, orientation, render-thread mode and verbosity given to the
	// OS are plain values of the platform object, and the input map's
	// actions are data of the map: nothing to release here.

	// The executable path goes with the list: its text lives in the pools
	// that finalize_core ends.
	os->set_cmdline("", List<String>());
	// The quiet switch (_print_line_enabled) is not turned back on: a quiet
	// run stays quiet to its end, the core's own shut-down lines included.

	// setup2 empties it once used; the failure exit comes here before that.
	startup_locale = String();

	// The registry owns its pack sources, the zip source among them.
	_release_startup_slot(startup_packed_data);
	// Its entry among the store's singletons goes with the store below.
	_release_startup_slot(startup_performance);
	_release_startup_slot(startup_translation_server);
	_release_startup_slot(startup_path_remap);
	_release_startup_slot(startup_input_map);
	_release_startup_slot(startup_globals);
	_release_startup_slot(startup_script_debugger);
	// Last: every file read through it is closed by now. Its file class
	// stays the "res://" factory, which nothing uses after this.
	_release_startup_slot(startup_file_access_network_client);
}

// Undoes _setup_core from its last step to its first.
static void _release_core() {
	OS *os = OS::get_singleton();
	unregister_core_driver_types();
	// Also ends the class registry of ObjectTypeDB::init (ObjectTypeDB::
	// cleanup, after the report of every object still alive), which must
	// outlive the core types it holds.
	unregister_core_types();
	// An explanation left pending on this thread by any stage goes with
	// the core: a report made after shut-down must not print it.
	os->clear_last_error();
	os->finalize_core();
	// The RID counter of init_rid is a plain value: nothing to release.
}

// ---- failure exit ----

Error Main::_setup_failed(const char *p_execpath) {
	print_help(p_execpath);
	// setup2 never ran: only the first two stages are undone.
	_release_project();
	_release_core();
	const bool help = startup_help_asked;
	startup_help_asked = false;
	return help ? ERR_HELP : ERR_INVALID_PARAMETER;
}

// ---- cleanup ----

void Main::cleanup() {
	ERR_FAIL_COND(!_start_success);

	OS *os = OS::get_singleton();
	// What start made, last step first: the main loop it handed over (with
	// the scene), then the level text of its command-line pass.
	os->delete_main_loop();
	// What other threads freed for this one to delete, the main loop gone
	// (the deletion rule, core/object.h).
	ObjectDB::flush_handed_deletions();
	os->_custom_level = String();
	// The game may set the clipboard until its last node has gone with the
	// main loop, so it is emptied after it; like every text, before the
	// pools end.
	os->OS::set_clipboard(String());

	_release_setup2();
	_release_project();
	_release_core();
}
