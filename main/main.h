/*************************************************************************/
/*  main.h                                                               */
/*************************************************************************/
#ifndef VARLO_MAIN_MAIN_H
#define VARLO_MAIN_MAIN_H

// The program's life outside the platform's run loop. The process entry
// (platform/x11/varlo_x11.cpp) constructs the platform object, then:
//
//   Main::setup    core, command line (first pass), project settings, video
//                  mode and drivers; with the second phase also
//   Main::setup2   window and servers, boot splash, class registrations,
//                  translations
//   Main::start    second command-line pass, the main loop handed to the OS
//   (run loop)     the platform calls Main::iteration once a frame
//   Main::cleanup  everything released in exactly the reverse order
//
// A failed setup releases what it made by itself and the process ends with
// 255 (0 when the usage text was asked for); cleanup is then never called. A failed start skips the run loop but
// still ends through cleanup.
//
// The start-up objects (settings store, input map, remaps, translation
// server, pack registry, message queue) live in static slots of main.cpp.

#include "core/error_list.h"
#include "core/ustring.h"

#include <stdint.h>

class Main {
	// Set once setup2 has finished; start and cleanup refuse to work before.
	static bool _start_success;

	// The failure exit of setup: usage text, everything made so far released.
	static Error _setup_failed(const char *p_execpath);
	// Undoes setup2, last step first (main.cpp keeps the undo of each stage
	// of start-up beside cleanup).
	static void _release_setup2();

public:
	// The first phase of start-up; p_execpath is argv[0] and argv the words
	// after it. With p_second_phase a successful first phase also runs
	// setup2 and returns its result. ERR_HELP after a help option (the
	// usage printed, everything released: the program ends with success),
	// ERR_INVALID_PARAMETER after the failure exit.
	static Error setup(const char *p_execpath, int argc, char *argv[], bool p_second_phase = true);
	// The second phase: window, servers, registrations. Always OK.
	static Error setup2();
	// Prints the usage text through OS::print; p_binary is the program path
	// as invoked.
	static void print_help(const char *p_binary);
	// Whether setup2 has finished (and cleanup has not yet run).
	static bool is_start_success() { return _start_success; }
	// Releases everything setup made, in reverse. Reports and does nothing
	// unless start-up completed.
	static void cleanup();

	// ---- mainloop: main loop selection and frame loop ----
	// Chooses the main loop and hands it to the OS; false when it cannot
	// (the run loop is then skipped).
	static bool start();
	// One frame: fixed steps, the variable step, drawing and pacing. Called
	// by the platform's run loop; true when the main loop asked to end.
	static bool iteration();
	// The next frame draws even in low-processor mode (the window was exposed).
	static void force_redraw();

	// A scene path from the command line or the settings as a resource
	// path: separators made "/", a relative path taken from the working
	// directory (from "res://" when running from a pack), then localised.
	static String resolve_scene_path(const String &p_game_path);

	// The longest frame counted, in fixed steps: time beyond it is dropped.
	static const int MAX_FIXED_STEPS_PER_FRAME = 8;
	// The elapsed time of one frame in seconds, capped at
	// MAX_FIXED_STEPS_PER_FRAME steps of p_frame_slice seconds.
	static double frame_step(uint64_t p_ticks_elapsed, float p_frame_slice);
	// The target-rate tick p_target kept within one p_time_step of p_now:
	// a stall lets at most one frame run early, never a burst.
	static uint64_t clamp_target_ticks(uint64_t p_target, uint64_t p_now, uint64_t p_time_step);

private:
	static uint64_t last_ticks; // microseconds, start of the previous frame
	static uint64_t target_ticks; // microseconds, when the next frame should end
	static float time_accum; // seconds not yet spent on fixed steps
	static uint32_t frames; // frames in the current one-second window
	static uint32_t frame; // microseconds in the current one-second window
	static bool force_redraw_requested;
	// ---- end mainloop ----
};

#endif // VARLO_MAIN_MAIN_H
