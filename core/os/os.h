/*************************************************************************/
/*  os.h                                                                 */
/*************************************************************************/
#ifndef VARLO_CORE_OS_OS_H
#define VARLO_CORE_OS_OS_H

// The platform object: one per process, constructed by the program entry
// before anything else and alive for the whole run of main(). Everything
// that reaches the operating system goes through it: the window and video
// mode, mouse and cursor, clipboard, time, processes and environment, paths,
// printing and error output, memory statistics and the main loop the
// platform drives.
//
// Operations declared pure here have no sensible platform-free answer and
// every platform supplies them; the others answer with the neutral value a
// platform without that feature gives (nothing done, (0, 0), false, "" or an
// Error), never with a failure report, so callers need no platform tests.
//
// Map: nested types, state, window and video, time, processes and
// environment, memory and resources, dialogs, non-virtual accessors.

#include "core/error_list.h"
#include "core/list.h"
#include "core/math/math_2d.h"
#include "core/typedefs.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <stdarg.h>

class MainLoop;
class Object;
class Image;

class OS {
	static OS *singleton;

	String _execpath;
	List<String> _cmdline;
	int ips;
	bool low_processor_usage_mode;
	String _local_clipboard;
	uint32_t _frame_delay;
	bool _no_window;
	int _exit_code;
	int _orientation;
	int _target_fps;
	float _time_scale;

public:
	// ---- nested types ----

	// A window size request or answer.
	struct VideoMode {
		int width;
		int height;
		bool fullscreen;
		bool resizable;
		// The fallback when a platform knows nothing better: 640x480, windowed, resizable.
		VideoMode(int p_width = 640, int p_height = 480, bool p_fullscreen = false, bool p_resizable = true) :
				width(p_width),
				height(p_height),
				fullscreen(p_fullscreen),
				resizable(p_resizable) {}
	};

	enum RenderThreadMode {
		RENDER_THREAD_UNSAFE,
		RENDER_THREAD_SAFE,
		RENDER_SEPARATE_THREAD
	};

	enum ErrorType {
		ERR_ERROR,
		ERR_WARNING,
		ERR_SCRIPT
	};

	enum MouseMode : int {
		MOUSE_MODE_VISIBLE,
		MOUSE_MODE_HIDDEN,
		MOUSE_MODE_CAPTURED
	};

	enum Weekday {
		DAY_SUNDAY,
		DAY_MONDAY,
		DAY_TUESDAY,
		DAY_WEDNESDAY,
		DAY_THURSDAY,
		DAY_FRIDAY,
		DAY_SATURDAY
	};

	enum Month {
		MONTH_JANUARY,
		MONTH_FEBRUARY,
		MONTH_MARCH,
		MONTH_APRIL,
		MONTH_MAY,
		MONTH_JUNE,
		MONTH_JULY,
		MONTH_AUGUST,
		MONTH_SEPTEMBER,
		MONTH_OCTOBER,
		MONTH_NOVEMBER,
		MONTH_DECEMBER
	};

	// A calendar date; dst is true while daylight-saving time is in effect.
	struct Date {
		int year;
		Month month;
		int day;
		Weekday weekday;
		bool dst;
	};

	// A time of day.
	struct Time {
		int hour;
		int min;
		int sec;
	};

	enum CursorShape : int {
		CURSOR_ARROW,
		CURSOR_IBEAM,
		CURSOR_POINTING_HAND,
		CURSOR_CROSS,
		CURSOR_WAIT,
		CURSOR_BUSY,
		CURSOR_DRAG,
		CURSOR_CAN_DROP,
		CURSOR_FORBIDDEN,
		CURSOR_VSIZE,
		CURSOR_HSIZE,
		CURSOR_BDIAGSIZE,
		CURSOR_FDIAGSIZE,
		CURSOR_MOVE,
		CURSOR_VSPLIT,
		CURSOR_HSPLIT,
		CURSOR_HELP,
		CURSOR_MAX
	};

	// _OS::get_system_dir passes a script's number on as one: a fixed type
	// makes any int a value, which the platform checks against its table.
	enum SystemDir : int {
		SYSTEM_DIR_DESKTOP,
		SYSTEM_DIR_DCIM,
		SYSTEM_DIR_DOCUMENTS,
		SYSTEM_DIR_DOWNLOADS,
		SYSTEM_DIR_MOVIES,
		SYSTEM_DIR_MUSIC,
		SYSTEM_DIR_PICTURES,
		SYSTEM_DIR_RINGTONES
	};

	enum ScreenOrientation {
		SCREEN_LANDSCAPE,
		SCREEN_PORTRAIT,
		SCREEN_REVERSE_LANDSCAPE,
		SCREEN_REVERSE_PORTRAIT,
		SCREEN_SENSOR_LANDSCAPE,
		SCREEN_SENSOR_PORTRAIT,
		SCREEN_SENSOR
	};

	enum LatinKeyboardVariant {
		LATIN_KEYBOARD_QWERTY,
		LATIN_KEYBOARD_QWERTZ,
		LATIN_KEYBOARD_AZERTY,
		LATIN_KEYBOARD_QZERTY,
		LATIN_KEYBOARD_DVORAK,
		LATIN_KEYBOARD_NEO
	};

	// A process identifier as the platform hands it out.
	typedef int64_t ProcessID;

	// ---- state the program entry writes directly ----

	String _custom_level; // "-level" / "-l"
	bool _verbose_stdout; // "-v" or "debug/verbose_stdout"
	uint64_t frames_drawn; // counted by the frame loop
	uint64_t _msec_splash; // ticks when the boot splash was shown
	float _fps; // frames counted in the last second
	RenderThreadMode _render_thread_mode;

	// ---- drivers and life cycle (platform-supplied) ----

	virtual int get_video_driver_count() const = 0;
	virtual const char *get_video_driver_name(int p_driver) const = 0;
	virtual VideoMode get_default_video_mode() const = 0;
	virtual int get_audio_driver_count() const = 0;
	virtual const char *get_audio_driver_name(int p_driver) const = 0;

	// Installs the platform's factories and memory pools; first of all.
	virtual void initialize_core() = 0;
	// Opens the window and makes the servers.
	virtual void initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) = 0;
	// Hands the platform the object it drives.
	virtual void set_main_loop(MainLoop *p_main_loop) = 0;
	// Deletes the main loop handed over, if any.
	virtual void delete_main_loop() = 0;
	// Undoes initialize.
	virtual void finalize() = 0;
	// Undoes initialize_core; last of all.
	virtual void finalize_core() = 0;

	// Stores the executable path and the arguments of the command line.
	virtual void set_cmdline(const char *p_execpath, const List<String> &p_args);

	// ---- printing ----

	// The two-line report of a failed check.
	virtual void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERR_ERROR);
	// printf-style output to the standard output.
	virtual void print(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	// printf-style output to the standard error.
	virtual void printerr(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	// Formats to the standard error when p_stderr, else to the standard output.
	virtual void vprint(const char *p_format, va_list p_list, bool p_stderr = false) = 0;
	// Shows an error text to the user.
	virtual void alert(const String &p_alert, const String &p_title = "ALERT!") = 0;
	// One line of standard input (waits for it when p_block).
	virtual String get_stdin_string(bool p_block = true) = 0;

	// The explanation text kept for the calling thread's next report: a
	// copy, whole however long; null keeps "Unknown Error". Each thread has
	// a text of its own, held in a block of the C heap that only that
	// thread reaches, so no other thread reads it, changes it or frees it,
	// and it works before the memory pools exist and after they end. When
	// no block can be had the thread keeps no text. An override of these
	// five keeps them together: a report reads the text only through
	// take_last_error.
	virtual void set_last_error(const char *p_error);
	// The calling thread's text, or "" when it has none; good until that
	// thread sets, clears or takes it.
	virtual const char *get_last_error() const;
	// Forgets the calling thread's text.
	virtual void clear_last_error();
	// Hands the calling thread's text, whole, to the report that spends it,
	// and leaves the thread none (null when it had no text): nothing the
	// report's handlers do on the thread meanwhile changes or frees it.
	virtual char *take_last_error();
	// Frees a text take_last_error handed over (null: nothing).
	virtual void release_last_error(char *p_text);

	// ---- mouse, window, video ----

	virtual void set_mouse_mode(MouseMode p_mode);
	virtual MouseMode get_mouse_mode() const;
	virtual void warp_mouse_pos(const Point2 &p_to);
	virtual Point2 get_mouse_pos() const = 0;
	virtual int get_mouse_button_state() const = 0;
	virtual void set_window_title(const String &p_title) = 0;

	// The process-local clipboard unless the platform has a real one.
	virtual void set_clipboard(const String &p_text);
	virtual String get_clipboard() const;

	virtual void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) = 0;
	virtual VideoMode get_video_mode(int p_screen = 0) const = 0;
	virtual void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const = 0;

	virtual int get_screen_count() const;
	virtual int get_current_screen() const;
	virtual void set_current_screen(int p_screen);
	virtual Point2 get_screen_position(int p_screen = 0) const;
	// The window size unless the platform knows its screens.
	virtual Size2 get_screen_size(int p_screen = 0) const;
	virtual Point2 get_window_position() const;
	virtual void set_window_position(const Point2 &p_position);
	virtual Size2 get_window_size() const = 0;
	virtual void set_window_size(const Size2 p_size);
	virtual void set_window_fullscreen(bool p_enabled);
	virtual bool is_window_fullscreen() const;
	virtual void set_window_resizable(bool p_enabled);
	virtual bool is_window_resizable() const;
	virtual void set_window_minimized(bool p_enabled);
	virtual bool is_window_minimized() const;
	virtual void set_window_maximized(bool p_enabled);
	virtual bool is_window_maximized() const;

	// ---- frame pacing ----

	virtual void set_iterations_per_second(int p_ips);
	virtual int get_iterations_per_second() const;
	// Negative caps are stored as 0 (no cap).
	virtual void set_target_fps(int p_fps);
	virtual float get_target_fps() const;
	virtual float get_frames_per_second() const;
	virtual void set_low_processor_usage_mode(bool p_enabled);
	virtual bool is_in_low_processor_usage_mode() const;

	// ---- processes and environment ----

	// The program's path as given on the command line unless the platform knows better.
	virtual String get_executable_path() const;
	// Runs the program at p_path with p_arguments; each out-parameter may be null.
	virtual Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id = nullptr, String *r_pipe = nullptr, int *r_exitcode = nullptr) = 0;
	virtual Error kill(const ProcessID &p_pid) = 0;
	virtual int get_process_ID() const;
	virtual Error shell_open(String p_uri);
	virtual Error set_cwd(const String &p_cwd);
	virtual bool has_environment(const String &p_var) const = 0;
	virtual String get_environment(const String &p_var) const = 0;
	virtual String get_name() = 0;
	// A copy of the arguments given to set_cmdline.
	virtual List<String> get_cmdline_args() const;
	virtual String get_model_name() const;
	virtual MainLoop *get_main_loop() const = 0;
	virtual void yield();

	// ---- time ----

	virtual Date get_date() const = 0;
	virtual Time get_time() const = 0;
	// Seconds since 1970-01-01 UTC.
	virtual uint64_t get_unix_time() const;
	// Sleeps the calling thread for at least p_usec microseconds.
	virtual void delay_usec(uint32_t p_usec) const = 0;
	// Microseconds since the platform started counting.
	virtual uint64_t get_ticks_usec() const = 0;

	// ---- drawing and input helpers ----

	virtual bool can_draw() const = 0;
	virtual bool has_virtual_keyboard() const;
	virtual void show_virtual_keyboard(const String &p_existing_text, const Rect2 &p_screen_rect = Rect2());
	virtual void hide_virtual_keyboard();
	virtual void set_cursor_shape(CursorShape p_shape) = 0;
	virtual bool get_swap_ok_cancel();

	// ---- memory and resources ----

	// The static pool's allocation list, written to p_file.
	virtual void dump_memory_to_file(const char *p_file);
	virtual void dump_resources_to_file(const char *p_file);
	virtual void print_resources_in_use(bool p_short = false);
	// Every live resource, one line each; an empty name prints them.
	virtual void print_all_resources(String p_to_file = "");
	virtual int get_static_memory_usage() const;
	virtual int get_static_memory_peak_usage() const;
	virtual int get_dynamic_memory_usage() const;
	virtual int get_free_static_memory() const;

	// ---- paths and locale ----

	virtual String get_locale() const;
	// Where user:// points.
	virtual String get_data_dir() const;
	// The project's resource path.
	virtual String get_resource_dir() const;
	virtual String get_system_dir(SystemDir p_dir) const;

	// ---- miscellany ----

	virtual void set_no_window_mode(bool p_enable);
	virtual bool is_no_window_mode_enabled() const;
	// The setting "display/emulate_touchscreen" (default false).
	virtual bool has_touchscreen_ui_hint() const;
	virtual void set_screen_orientation(ScreenOrientation p_orientation);
	virtual void move_window_to_foreground();
	virtual void debug_break();
	virtual void release_rendering_thread();
	virtual void make_rendering_thread();
	virtual void swap_buffers();
	virtual void set_icon(const Image &p_icon);
	virtual int get_exit_code() const;
	virtual void set_exit_code(int p_code);
	virtual int get_processor_count() const;
	// No platform-free identity exists: reports and answers "".
	virtual String get_unique_ID() const;
	virtual Error native_video_play(String p_path, float p_volume, String p_audio_track, String p_subtitle_track);
	virtual bool native_video_is_playing() const;
	virtual void native_video_pause();
	virtual void native_video_stop();
	virtual bool can_use_threads() const;

	// A numbered console menu; queues p_callback(index) on p_obj once a valid number is typed.
	virtual Error dialog_show(String p_title, String p_description, Vector<String> p_buttons, Object *p_obj, String p_callback);
	// A console prompt; queues p_callback(true, text) on p_obj, the proposed text for an empty answer.
	virtual Error dialog_input_text(String p_title, String p_description, String p_partial, Object *p_obj, String p_callback);

	virtual LatinKeyboardVariant get_latin_keyboard_variant() const;

	// ---- non-virtual accessors ----

	// The instance, or null before construction and after destruction.
	static OS *get_singleton();
	String get_custom_level() const { return _custom_level; }
	// Milliseconds, wrapping at 2^32 while the microsecond ticks go on.
	uint32_t get_ticks_msec() const { return (uint32_t)(get_ticks_usec() / 1000); }
	uint64_t get_splash_tick_msec() const { return _msec_splash; }
	void set_frame_delay(uint32_t p_msec) { _frame_delay = p_msec; }
	uint32_t get_frame_delay() const { return _frame_delay; }
	uint64_t get_frames_drawn() { return frames_drawn; }
	bool is_stdout_verbose() const { return _verbose_stdout; }
	void set_stdout_verbose(bool p_verbose) { _verbose_stdout = p_verbose; }
	RenderThreadMode get_render_thread_mode() const { return _render_thread_mode; }
	ScreenOrientation get_screen_orientation() const { return (ScreenOrientation)_orientation; }
	void set_time_scale(float p_scale);
	float get_time_scale() const { return _time_scale; }
	// Creates the user data directory unless it exists; called by the platform's initialize.
	void _ensure_data_dir();

	OS();
	virtual ~OS();
};

#endif // VARLO_CORE_OS_OS_H
