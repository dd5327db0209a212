/*************************************************************************/
/*  os_unix.h                                                            */
/*************************************************************************/
#ifndef VARLO_DRIVERS_UNIX_OS_UNIX_H
#define VARLO_DRIVERS_UNIX_OS_UNIX_H

// The POSIX half of the platform object: everything that does not depend on
// the window system. It installs the POSIX files, directories, threads,
// mutexes, semaphores and sockets behind their facades, creates the memory
// pools, and answers about printing, standard input, time, processes,
// environment, locale, working directory, processors, the executable's path
// and the user data directory. The X11 platform derives from it and adds the
// window, input and driver choice; until it does, the window operations
// answer as a platform without a window.

#include "core/os/os.h"

class OS_Unix : public OS {
	// Wall-clock microseconds at core initialization; the zero of the ticks.
	uint64_t ticks_start;
	// Standard input taken but not yet handed out as a line.
	String stdin_buf;
	// The object handed over by set_main_loop; not owned until delete_main_loop.
	MainLoop *main_loop;

public:
	// ---- drivers and life cycle ----

	virtual int get_video_driver_count() const override;
	virtual const char *get_video_driver_name(int p_driver) const override;
	virtual VideoMode get_default_video_mode() const override;
	// One audio driver, "dummy"; the X11 platform replaces both.
	virtual int get_audio_driver_count() const override;
	virtual const char *get_audio_driver_name(int p_driver) const override;
	// Factories, memory pools and the zero of the ticks, in that order.
	virtual void initialize_core() override;
	virtual void initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override;
	virtual void set_main_loop(MainLoop *p_main_loop) override;
	virtual void delete_main_loop() override;
	virtual void finalize() override;
	// Deletes the dynamic pool, then the static pool.
	virtual void finalize_core() override;
	// Starts the chosen audio driver; this layer has none to start.
	virtual Error unix_initialize_audio(int p_audio_driver);

	// ---- printing and standard input ----

	// The two-line report, on the standard output whatever the type;
	// coloured only where that output is a terminal, so that pipes and
	// files get plain text.
	virtual void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERR_ERROR) override;
	// Whether the standard output is a terminal, which shows colour codes.
	virtual bool is_stdout_terminal() const;
	// Formats to the chosen stream and flushes it.
	virtual void vprint(const char *p_format, va_list p_list, bool p_stderr = false) override;
	// "ERROR: <text>" on the standard error; the title is not shown.
	virtual void alert(const String &p_alert, const String &p_title = "ALERT!") override;
	// Blocking: one line of at most 1023 bytes after what was kept. Not
	// blocking: a completed line from input already there, else "".
	virtual String get_stdin_string(bool p_block = true) override;

	// ---- window (none at this layer) ----

	virtual Point2 get_mouse_pos() const override;
	virtual int get_mouse_button_state() const override;
	virtual void set_window_title(const String &p_title) override;
	virtual void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) override;
	virtual VideoMode get_video_mode(int p_screen = 0) const override;
	virtual void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const override;
	virtual Size2 get_window_size() const override;
	virtual MainLoop *get_main_loop() const override;
	virtual bool can_draw() const override;
	virtual void set_cursor_shape(CursorShape p_shape) override;

	// ---- processes and environment ----

	// The target of /proc/self/exe, else the command-line path.
	virtual String get_executable_path() const override;
	// Runs the program at p_path with p_arguments as its argument vector, never through a shell.
	virtual Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id = nullptr, String *r_pipe = nullptr, int *r_exitcode = nullptr) override;
	// SIGKILL, then reaps the process.
	virtual Error kill(const ProcessID &p_pid) override;
	virtual int get_process_ID() const override;
	virtual Error set_cwd(const String &p_cwd) override;
	virtual bool has_environment(const String &p_var) const override;
	// "" for an unset variable.
	virtual String get_environment(const String &p_var) const override;
	// "Unix".
	virtual String get_name() override;

	// ---- time ----

	virtual Date get_date() const override;
	virtual Time get_time() const override;
	virtual uint64_t get_unix_time() const override;
	virtual void delay_usec(uint32_t p_usec) const override;
	virtual uint64_t get_ticks_usec() const override;

	// ---- paths, locale, miscellany ----

	// "LANG" up to its first "."; "en" when unset, empty, "C" or "POSIX".
	virtual String get_locale() const override;
	// Under "HOME", named after "application/name".
	virtual String get_data_dir() const override;
	// A failed assertion that ends the process.
	virtual void debug_break() override;
	virtual int get_processor_count() const override;

	OS_Unix();
};

#endif // VARLO_DRIVERS_UNIX_OS_UNIX_H
