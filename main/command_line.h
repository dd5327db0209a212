/*************************************************************************/
/*  command_line.h                                                       */
/*************************************************************************/
#ifndef VARLO_MAIN_COMMAND_LINE_H
#define VARLO_MAIN_COMMAND_LINE_H

// The grammar of the command line, read in two passes. The first pass runs
// inside Main::setup before the project is loaded: it takes the options that
// shape start-up and hands every word it does not know, in order, to the OS
// command line. The second pass runs in Main::start over that list and finds
// the scene or script to run. Options match exactly and case-sensitively; a
// first-pass option that takes a value takes the next word whatever it looks
// like.

#include "core/list.h"
#include "core/os/os.h"
#include "core/ustring.h"
#include "core/vector.h"

// What the first pass collects.
struct MainSetupArgs {
	OS::VideoMode video_mode; // "-r", "-f"; the caller sets the platform default first
	String video_driver; // "-vd"
	String audio_driver; // "-ad"
	String game_path = "."; // "-path" (when the directory cannot be entered), "-editor_scene", the first bare word (below)
	String project_folder = "."; // the project's folder as the user named it, for the reports
	String debug_mode; // "local" ("-d"), "remote" ("-rdebug")
	String debug_host; // "-rdebug" host:port
	String main_pack; // "-main_pack"
	bool path_missing = false; // "-path" named no folder that can be entered
	bool quiet_stdout = false; // "-quiet"
	int rtm = -1; // render-thread mode, -1 while not chosen
	String remotefs; // "-rfs" host[:port]
	String remotefs_pass; // "-rfs_pass"
	List<String> pack_list; // "-pack": accepted, read by nothing
	Vector<String> breakpoints; // "-bp", split at ","
	bool use_custom_res = true; // cleared in editor mode
	bool force_res = false; // a size came from "-r"
	bool editor = false; // "-e", "-editor"
	String locale; // "-lang"
	List<String> main_args; // every word the pass does not take
	bool help = false; // "-h", "--help", "/?": the usage text was asked for
	String option_error; // what is wrong with an option when the pass fails otherwise
};

// What the second pass collects.
struct MainStartArgs {
	bool editor = false;
	String script; // "-script", "-s"
	String test; // "-test"
	String game_path; // the first bare word: the scene to run
};

// p_text with every "%20" replaced by one blank; nothing else is decoded.
String unescape_cmdline(const String &p_text);

// The words after the program name, decoded as UTF-8 and normalised: the
// characters below code 32 removed, then "%20" decoded.
List<String> main_collect_words(int argc, char *argv[]);

// The first pass over p_words. Options that act at once do so here (working
// directory, no-window mode, verbose output, frame delay, time scale, the
// setting "editor_scene"). False on a help option (help set) or an option
// error (option_error says which option and what is wrong with it: a value
// missing, a malformed "-r" or "-rdebug" value); the caller then prints the
// usage and ends.
//
// An empty "-path" names no folder: the project is then named by the next
// word that is a folder, as after an empty "-editor_scene".
//
// The first word that is no option (nor the value of one, of either pass)
// names the project unless "-path" or "-editor_scene" did: a folder is
// where the project is looked for (the word is taken); a file's folder is,
// and the word goes on to the second pass as the scene to run. So
// "varlo demo" and "varlo demo/main.scn" run the project in "demo".
bool main_parse_setup_args(const List<String> &p_words, MainSetupArgs *r_args);

// The plain line that leads the report of a project that could not be
// loaded: which folder or pack the user named and what is wrong with it.
// p_damaged_folder names the folder whose engine.cfb ended the search
// damaged; empty when none did.
String main_project_failure_text(const MainSetupArgs &p_args, const String &p_damaged_folder);

// The line that names a driver option's value no driver of the platform has
// ("-vd", "video", "Bogus", "GLES2"): the option, the value and the names
// that would do.
String main_driver_error_text(const char *p_option, const char *p_kind, const String &p_value, const String &p_names);

// The second pass over the OS command line; "-level" is stored as the OS's
// custom level text. Never fails: unknown words are ignored.
void main_parse_start_args(const List<String> &p_args, MainStartArgs *r_args);

#endif // VARLO_MAIN_COMMAND_LINE_H
