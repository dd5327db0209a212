/*************************************************************************/
/*  command_line.cpp                                                     */
/*************************************************************************/
#include "main/command_line.h"

#include "core/globals.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "main/builtin_tests.h"
#include "main/main.h"
#include "main/main_settings.h"

String unescape_cmdline(const String &p_text) {
	return p_text.replace("%20", " ");
}

List<String> main_collect_words(int argc, char *argv[]) {
	List<String> words;
	for (int i = 0; i < argc; i++)
		words.push_back(String::utf8(argv[i]));
	for (List<String>::Element *E = words.front(); E; E = E->next())
		E->get() = unescape_cmdline(E->get().strip_escapes());
	return words;
}

// The second pass's options that take the next word as their value. The
// first pass skips these values when it looks for the first bare word, so
// that "-script demo/check.kl" names no project.
static const char *const start_value_options[] = {
	"-doctool", "-script", "-s", "-level", "-l", "-test", "-optimize", "-optimize_preset",
	"-export", "-export_debug", "-import", "-import_script", "-dumpstrings", nullptr
};

static bool _is_start_value_option(const String &p_word) {
	for (int i = 0; start_value_options[i]; i++) {
		if (p_word == start_value_options[i])
			return true;
	}
	return false;
}

static bool _is_directory(const String &p_path) {
	DirAccess *da = DirAccess::open(p_path);
	if (!da)
		return false;
	memdelete(da);
	return true;
}

// ---- first pass ----

// The first bare word as the project: a folder is where the project is
// looked for (true: the word is taken); otherwise, when the word's folder
// exists, the project is looked for there and the word, a scene, goes on.
// Resource paths ("res://...") name no folder yet.
static bool _take_project_word(const String &p_word, MainSetupArgs *r_args) {
	if (p_word.find("://") >= 0)
		return false;
	if (_is_directory(p_word)) {
		r_args->game_path = p_word;
		r_args->project_folder = p_word;
		return true;
	}
	int slash = p_word.replace("\\", "/").find_last("/");
	if (slash >= 0) {
		String folder = slash == 0 ? String("/") : p_word.substr(0, slash);
		if (_is_directory(folder)) {
			r_args->game_path = folder;
			r_args->project_folder = folder;
		}
	}
	return false;
}

// What the value of each first-pass option is, for the line that says one
// is missing.
struct MainOptionValue {
	const char *option;
	const char *value;
};
// clang-format off
static const MainOptionValue setup_option_values[] = {
	{ "-r", "WIDTHxHEIGHT, such as 1024x768" }, { "-vd", "a video driver" }, { "-lang", "a locale, such as fr_FR" },
	{ "-rfs", "host[:port]" }, { "-rfs_pass", "a password" }, { "-rthread", "unsafe, safe or separate" },
	{ "-ad", "an audio driver" }, { "-path", "a folder" }, { "-bp", "source:line pairs apart by commas" },
	{ "-fdelay", "milliseconds" }, { "-timescale", "a factor, such as 0.5" }, { "-pack", "a file" },
	{ "-main_pack", "a pack file" }, { "-editor_scene", "a scene" }, { "-rdebug", "host:port" }, { nullptr, nullptr }
};
// clang-format on

static String _missing_value_text(const String &p_option) {
	for (int i = 0; setup_option_values[i].option; i++) {
		if (p_option == setup_option_values[i].option)
			return "option " + p_option + " needs a value: " + setup_option_values[i].value;
	}
	return "option " + p_option + " needs a value";
}

// "-r": WIDTHxHEIGHT, both non-zero; false leaves the mode unchanged.
static bool _parse_resolution(const String &p_value, OS::VideoMode *r_mode) {
	if (p_value.find("x") < 0)
		return false;
	int w = p_value.get_slice("x", 0).to_int();
	int h = p_value.get_slice("x", 1).to_int();
	if (w == 0 || h == 0)
		return false;
	r_mode->width = w;
	r_mode->height = h;
	return true;
}

bool main_parse_setup_args(const List<String> &p_words, MainSetupArgs *r_args) {
	OS *os = OS::get_singleton();
	MainSetupArgs &a = *r_args;
	// How the project was named so far: by an option, by the first bare
	// word, or not yet; and whether a bare word was met at all.
	bool project_named = false;
	bool project_from_word = false;
	bool bare_word_seen = false;
	// The word before was a second-pass option whose value this one is.
	bool start_value_due = false;
	const List<String>::Element *I = p_words.front();
	while (I) {
		const String &w = I->get();
		const List<String>::Element *N = I->next();
		// An option with a value takes N; without one the pass fails.
		const String value = N ? N->get() : String();
#define NEED_VALUE                               \
	if (!N) {                                    \
		a.option_error = _missing_value_text(w); \
		return false;                            \
	}                                            \
	N = N->next();

		if (w == "-noop") {
			// Ignored.
		} else if (w == "-h" || w == "--help" || w == "/?") {
			a.help = true;
			return false;
		} else if (w == "-r") {
			NEED_VALUE
			if (!_parse_resolution(value, &a.video_mode)) {
				a.option_error = "option -r: '" + value + "' is no size WIDTHxHEIGHT, such as 1024x768 (neither may be 0)";
				return false;
			}
			// X takes no window of a negative side, GL none past 16384.
			if (!main_window_side_ok(a.video_mode.width) || !main_window_side_ok(a.video_mode.height)) {
				a.option_error = "option -r: '" + value + "' has a side outside 1 to " + itos(MAIN_WINDOW_MAX_SIDE);
				return false;
			}
			a.force_res = true;
		} else if (w == "-vd") {
			NEED_VALUE
			a.video_driver = value;
		} else if (w == "-lang") {
			NEED_VALUE
			a.locale = value;
		} else if (w == "-rfs") {
			NEED_VALUE
			a.remotefs = value;
		} else if (w == "-rfs_pass") {
			NEED_VALUE
			a.remotefs_pass = value;
		} else if (w == "-rthread") {
			NEED_VALUE
			if (value == "safe")
				a.rtm = OS::RENDER_THREAD_SAFE;
			else if (value == "unsafe")
				a.rtm = OS::RENDER_THREAD_UNSAFE;
			else if (value == "separate")
				a.rtm = OS::RENDER_SEPARATE_THREAD;
		} else if (w == "-ad") {
			NEED_VALUE
			a.audio_driver = value;
		} else if (w == "-f") {
			a.video_mode.fullscreen = true;
		} else if (w == "-e" || w == "-editor") {
			a.editor = true;
		} else if (w == "-nowindow") {
			os->set_no_window_mode(true);
		} else if (w == "-quiet") {
			a.quiet_stdout = true;
		} else if (w == "-v") {
			os->set_stdout_verbose(true);
		} else if (w == "-path" && N && N->get().empty()) {
			// No path: the next folder word names the project.
			N = N->next();
			a.game_path = "";
			project_named = false;
			project_from_word = false;
		} else if (w == "-path") {
			NEED_VALUE
			a.project_folder = value;
			a.path_missing = os->set_cwd(value) != OK;
			if (a.path_missing)
				a.game_path = value;
			else if (project_from_word)
				a.game_path = "."; // the option over an earlier bare word
			project_named = true;
			project_from_word = false;
		} else if (w == "-bp") {
			NEED_VALUE
			a.breakpoints = value.split(",", true);
		} else if (w == "-fdelay") {
			NEED_VALUE
			os->set_frame_delay(value.to_int());
		} else if (w == "-timescale") {
			NEED_VALUE
			os->set_time_scale((float)value.to_double());
		} else if (w == "-pack") {
			NEED_VALUE
			a.pack_list.push_back(value);
		} else if (w == "-main_pack") {
			NEED_VALUE
			a.main_pack = value;
		} else if (w == "-debug" || w == "-d") {
			a.debug_mode = "local";
		} else if (w == "-editor_scene") {
			NEED_VALUE
			a.game_path = value;
			project_named = true;
			project_from_word = false;
			if (Globals::get_singleton())
				Globals::get_singleton()->set("editor_scene", value);
		} else if (w == "-rdebug") {
			NEED_VALUE
			if (value.find(":") < 0) {
				a.option_error = "option -rdebug: '" + value + "' is no host:port, such as 127.0.0.1:6007";
				return false;
			}
			a.debug_mode = "remote";
			a.debug_host = value;
		} else {
			bool taken = false;
			if (start_value_due) {
				start_value_due = false;
			} else if (w.begins_with("-")) {
				start_value_due = _is_start_value_option(w);
			} else if (a.game_path.empty() && _is_directory(w)) {
				a.game_path = w;
				a.project_folder = w;
				taken = true;
			} else if (!project_named && !bare_word_seen) {
				taken = _take_project_word(w, &a);
				project_from_word = a.game_path != ".";
				project_named = project_from_word;
			}
			if (!w.begins_with("-"))
				bare_word_seen = true;
			if (!taken)
				a.main_args.push_back(w);
		}
#undef NEED_VALUE
		I = N;
	}
	return true;
}

String main_project_failure_text(const MainSetupArgs &p_args, const String &p_damaged_folder) {
	if (!p_damaged_folder.empty())
		return "cannot load the project in '" + p_damaged_folder + "': its engine.cfb is damaged (reported above); replace it with a good one, or remove it and give the folder an engine.cfg, which is read before any engine.cfb";
	if (p_args.path_missing) {
		const char *why = FileAccess::exists(p_args.project_folder) ? "not a folder" : "no such folder";
		return "cannot use -path '" + p_args.project_folder + "': " + why;
	}
	if (!p_args.main_pack.empty()) {
		const char *why = FileAccess::exists(p_args.main_pack) ? "not a pack file, or a damaged one" : "file not found";
		return "cannot open the pack '" + p_args.main_pack + "' given with -main_pack: " + why;
	}
	return "no engine.cfg in '" + p_args.project_folder + "' or any folder above it";
}

String main_driver_error_text(const char *p_option, const char *p_kind, const String &p_value, const String &p_names) {
	return String("option ") + p_option + ": no " + p_kind + " driver is named '" + p_value + "' (the drivers: " + p_names + ")";
}

// ---- second pass ----

void main_parse_start_args(const List<String> &p_args, MainStartArgs *r_args) {
	MainStartArgs &a = *r_args;
	const List<String>::Element *I = p_args.front();
	while (I) {
		const String &w = I->get();
		// A value option matches only when a word follows; that word is
		// its value and is skipped.
		const List<String>::Element *N = I->next();
		const bool has_value = N != nullptr;
		const String value = has_value ? N->get() : String();
		bool took_value = false;

		if (has_value && _is_start_value_option(w)) {
			took_value = true;
			if (w == "-script" || w == "-s")
				a.script = value;
			else if (w == "-level" || w == "-l")
				OS::get_singleton()->_custom_level = value;
			else if (w == "-test")
				a.test = value;
			else if (w == "-export" || w == "-export_debug" || w == "-import" || w == "-import_script" || w == "-dumpstrings")
				a.editor = true;
			// "-doctool", "-optimize", "-optimize_preset": consumed only.
		} else if (w == "-nodocbase") {
		} else if (w == "-noquit" || w == "-convert_old") {
		} else if (w == "-editor" || w == "-e") {
			a.editor = true;
		} else if (!w.empty() && !w.begins_with("-") && a.game_path.empty()) {
			a.game_path = w;
		}
		I = took_value ? N->next() : N;
	}
}

// ---- usage text ----

void Main::print_help(const char *p_binary) {
	OS *os = OS::get_singleton();
	os->print("Varlo Engine v1.0 - a 2D and 3D game engine run-time\n");
	os->print("Usage: %s [options] [scene]\n", p_binary);
	os->print("Options:\n");
	os->print("\t-path [dir] : Path to a game, containing engine.cfg\n");
	os->print("\t-test [test] : Run a test.\n");
	os->print("\t\t(");
	const char **test_names = tests_get_names();
	const char *separator = "";
	for (int i = 0; test_names[i]; i++) {
		os->print("%s%s", separator, test_names[i]);
		separator = ", ";
	}
	os->print(")\n");
	os->print("\t-r WIDTHxHEIGHT\t : Request Screen Resolution\n");
	os->print("\t-f\t\t : Request Fullscreen\n");
	os->print("\t-vd DRIVER\t : Video Driver (");
	for (int i = 0; i < os->get_video_driver_count(); i++) {
		if (i > 0)
			os->print(", ");
		os->print("%s", os->get_video_driver_name(i));
	}
	os->print(")\n");
	os->print("\t-ad DRIVER\t : Audio Driver (");
	for (int i = 0; i < os->get_audio_driver_count(); i++) {
		if (i > 0)
			os->print(", ");
		os->print("%s", os->get_audio_driver_name(i));
	}
	os->print(")\n");
	os->print("\t-rthread <mode>\t : Render Thread Mode ('unsafe', 'safe', 'separate).");
	os->print(")\n");
	os->print("\t-s,-script [script] : Run a script.\n");
	os->print("\t-d,-debug : Debug (local stdout debugger).\n");
	os->print("\t-rdebug ADDRESS : Remote debug (<ip>:<port> host address).\n");
	os->print("\t-fdelay [msec]: Simulate high CPU load (delay each frame by [msec]).\n");
	os->print("\t-bp : breakpoint list as source::line comma separated pairs, no spaces (%%20,%%2C,etc instead).\n");
	os->print("\t-v : Verbose stdout mode\n");
	os->print("\t-lang [locale]: Use a specific locale\n");
	os->print("\t-rfs <host/ip>[:<port>] : Remote FileSystem.\n");
	os->print("\t-rfs_pass <password> : Password for Remote FileSystem.\n");
	// Beyond the classic list: every other option the two passes take.
	os->print("\t-main_pack <file> : Run the project packed in <file>.\n");
	os->print("\t-quiet : Print none of the game's lines (error reports still show).\n");
	os->print("\t-nowindow : No-window mode (this platform opens its window all the same).\n");
	os->print("\t-timescale <factor> : Speed of the game's time (1 is normal, 0.5 half).\n");
	os->print("\t-l,-level <text> : Text the game reads with OS.get_custom_level().\n");
	os->print("\t-h,--help,/? : Print this text.\n");
	os->print("\t-noop : Ignored.\n");
	os->print("\t-pack <file> : Accepted, no effect.\n");
	os->print("\t-e,-editor, -editor_scene <path>, -export, -export_debug, -import, -import_script <value>,\n");
	os->print("\t\t-dumpstrings <file>, -doctool <file>, -nodocbase, -optimize, -optimize_preset <value>,\n");
	os->print("\t\t-noquit, -convert_old : Editor options, accepted (no editor is built).\n");
	os->print("\t[scene] : A scene file to run, its project found from the file's folder;\n");
	os->print("\t\tor a project folder (the project is looked for in it and in the folders above it).\n");
}
