/*************************************************************************/
/*  core_bind.h                                                          */
/*************************************************************************/
#ifndef VARLO_CORE_BIND_CORE_BIND_H
#define VARLO_CORE_BIND_CORE_BIND_H

// The script-facing faces of core services: the singletons "ResourceLoader",
// "ResourceSaver", "OS", "Geometry" and "Marshalls", and the file, directory,
// thread, mutex and semaphore objects that scripts create.
//
// Each singleton class makes the object it constructs its class's singleton.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/dvector.h"
#include "core/math/math_2d.h"
#include "core/math/vector3.h"
#include "core/os/thread_safe.h"
#include "core/reference.h"
#include "core/variant.h"
#include "core/vector.h"

#include <atomic>

class Resource;
class ResourceInteractiveLoader;

// The resource loader registry as scripts see it ("ResourceLoader"): loads
// at once or step by step, lists extensions and dependencies, and tells
// whether a path is loaded. Keeps no state; turns the registry's lists into
// string arrays.
class _ResourceLoader : public Object {
	OBJ_TYPE(_ResourceLoader, Object);

	static _ResourceLoader *singleton;

protected:
	static void _bind_methods();

public:
	static _ResourceLoader *get_singleton() { return singleton; }

	// A load in stages, always through the resource cache.
	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_type_hint = "");
	// The resource at p_path; null when nothing loads it.
	Ref<Resource> load(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false);
	// The extensions that can be loaded as p_type, in loader order.
	DVector<String> get_recognized_extensions_for_type(const String &p_type);
	// The process-wide switch of the format readers (see ResourceLoader).
	void set_abort_on_missing_resources(bool p_abort);
	// The resources the file at p_path refers to.
	DVector<String> get_dependencies(const String &p_path);
	// Whether a resource is loaded and alive under p_path (localized first);
	// says nothing about files.
	bool has(const String &p_path);

	_ResourceLoader();
	~_ResourceLoader();
};

// The resource saver registry as scripts see it ("ResourceSaver"). Keeps no
// state; a null resource is refused before the registry sees it.
class _ResourceSaver : public Object {
	OBJ_TYPE(_ResourceSaver, Object);

	static _ResourceSaver *singleton;

protected:
	static void _bind_methods();

public:
	// Bits passed unchanged to the saver registry.
	enum SaverFlags {
		FLAG_RELATIVE_PATHS = 1,
		FLAG_BUNDLE_RESOURCES = 2,
		FLAG_CHANGE_PATH = 4,
		FLAG_OMIT_EDITOR_PROPERTIES = 8,
		FLAG_SAVE_BIG_ENDIAN = 16,
		FLAG_COMPRESS = 32,
	};

	static _ResourceSaver *get_singleton() { return singleton; }

	// ResourceSaver::save; ERR_INVALID_PARAMETER, reported, for a null
	// resource.
	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0);
	// The extensions p_resource can be saved under, in saver order; empty,
	// reported, for a null resource.
	DVector<String> get_recognized_extensions(const Ref<Resource> &p_resource);

	_ResourceSaver();
	~_ResourceSaver();
};

// The platform object as scripts see it. OS is not an Object and its lists,
// records and enumerations are not values, so this stands in front of it:
// nearly every method forwards to OS::get_singleton(); the rest turn results
// into dictionaries and arrays or print reports on the cached resources.
// Keeps no state of its own.
class _OS : public Object {
	OBJ_TYPE(_OS, Object);

	static _OS *singleton;

protected:
	static void _bind_methods();

public:
	// Same numbers as OS::Weekday.
	enum Weekday {
		DAY_SUNDAY,
		DAY_MONDAY,
		DAY_TUESDAY,
		DAY_WEDNESDAY,
		DAY_THURSDAY,
		DAY_FRIDAY,
		DAY_SATURDAY
	};

	// Same numbers as OS::Month: January is 0.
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

	// Same numbers as OS::SystemDir, passed through unchanged.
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

	static _OS *get_singleton() { return singleton; }

	// Unless a comment says otherwise, each method below calls the OS
	// operation of the same name and returns its answer unchanged.

	// Not registered for scripts.
	Point2 get_mouse_pos() const;
	// Not registered for scripts.
	int get_mouse_button_state() const;

	void set_clipboard(const String &p_text);
	String get_clipboard() const;

	// Asks for p_size (components truncated toward zero) with the two flags.
	void set_video_mode(const Size2 &p_size, bool p_fullscreen, bool p_resizeable, int p_screen = 0);
	// The size of the current video mode; bound as "get_video_mode_size".
	Size2 get_video_mode(int p_screen = 0) const;
	bool is_video_mode_fullscreen(int p_screen = 0) const;
	bool is_video_mode_resizable(int p_screen = 0) const;
	// One Vector2 (width, height) per mode, in the platform's order.
	Array get_fullscreen_mode_list(int p_screen = 0) const;

	// Screens and window; virtual so that a script class can stand in.
	virtual int get_screen_count() const;
	virtual int get_current_screen() const;
	virtual void set_current_screen(int p_screen);
	virtual Point2 get_screen_position(int p_screen = 0) const;
	virtual Size2 get_screen_size(int p_screen = 0) const;
	virtual Point2 get_window_position() const;
	virtual void set_window_position(const Point2 &p_position);
	virtual Size2 get_window_size() const;
	virtual void set_window_size(const Size2 &p_size);
	virtual void set_window_fullscreen(bool p_enabled);
	virtual bool is_window_fullscreen() const;
	virtual void set_window_resizable(bool p_enabled);
	virtual bool is_window_resizable() const;
	virtual void set_window_minimized(bool p_enabled);
	virtual bool is_window_minimized() const;
	virtual void set_window_maximized(bool p_enabled);
	virtual bool is_window_maximized() const;

	void set_iterations_per_second(int p_ips);
	int get_iterations_per_second() const;
	void set_target_fps(int p_fps);
	float get_target_fps() const;
	void set_time_scale(float p_scale);
	float get_time_scale();
	bool has_touchscreen_ui_hint() const;
	void set_window_title(const String &p_title);
	void set_low_processor_usage_mode(bool p_enabled);
	bool is_in_low_processor_usage_mode() const;
	int get_processor_count() const;
	String get_executable_path() const;

	// Starts p_path with p_arguments. p_output is emptied and given one
	// String, the text the child wrote (blocking runs only). -1 on failure,
	// else the process id the platform reported.
	int execute(const String &p_path, const DVector<String> &p_arguments, bool p_blocking, Array p_output = Array());
	// Widens the id to the platform's process id type.
	Error kill(int p_pid);
	Error shell_open(const String &p_uri);
	int get_process_ID() const;
	// "" for a variable that is not set.
	String get_environment(const String &p_var) const;
	bool has_environment(const String &p_var) const;
	String get_name() const;
	// The arguments of the command line, in order.
	DVector<String> get_cmdline_args();
	// The MainLoop the platform drives, or null.
	Object *get_main_loop() const;

	// {"year", "month" (a Month), "day", "weekday" (a Weekday), "dst" (bool)}.
	Dictionary get_date() const;
	// {"hour", "minute", "second"}.
	Dictionary get_time() const;
	// Seconds since 1970-01-01 UTC; scripts receive the low 32 bits.
	uint64_t get_unix_time() const;

	void set_icon(const Image &p_icon);
	void delay_usec(uint32_t p_usec) const;
	// The microseconds are counted in 32 bits, so delays above 4294967 ms wrap.
	void delay_msec(uint32_t p_msec) const;
	uint32_t get_ticks_msec() const;
	uint32_t get_splash_tick_msec() const;
	String get_locale() const;
	String get_model_name() const;
	String get_custom_level() const;
	bool can_draw() const;
	int get_frames_drawn();
	bool is_stdout_verbose() const;
	bool can_use_threads() const;
	// Scripts never run a debug build of the engine.
	bool is_debug_build() const;

	// The path goes to the platform as UTF-8.
	void dump_memory_to_file(const String &p_file);
	// The path goes to the platform as UTF-8.
	void dump_resources_to_file(const String &p_file);
	void print_resources_in_use(bool p_short = false);
	void print_all_resources(const String &p_to_file = "");
	int get_static_memory_usage() const;
	int get_static_memory_peak_usage() const;
	int get_dynamic_memory_usage() const;
	String get_data_dir() const;
	String get_system_dir(SystemDir p_dir) const;
	String get_unique_ID() const;
	// OS::get_swap_ok_cancel.
	bool is_ok_left_and_cancel_right() const;
	float get_frames_per_second() const;

	// Every cached ImageTexture, largest memory first, with a running total.
	void print_all_textures_by_size();
	// Every cached resource of one of p_types with its metadata, then a
	// count per concrete type in name order.
	void print_resources_by_type(const DVector<String> &p_types);

	Error native_video_play(String p_path, float p_volume, String p_audio_track, String p_subtitle_track);
	bool native_video_is_playing();
	void native_video_pause();
	void native_video_stop();

	// While set, files opened for writing only are written under a temporary
	// name and moved into place when closed.
	void set_use_file_access_save_and_swap(bool p_enable);

	_OS();
	~_OS();
};

// Scripts reach the geometry routines through this: out-parameters and hit
// flags become values a script can hold (NIL for no hit, two-element arrays,
// a dictionary for the atlas). Stateless.
class _Geometry : public Object {
	OBJ_TYPE(_Geometry, Object);

	static _Geometry *singleton;

protected:
	static void _bind_methods();

public:
	static _Geometry *get_singleton() { return singleton; }

	// The planes of a box of half-sizes p_extents, as an Array of Plane.
	Array build_box_planes(const Vector3 &p_extents);
	// The planes of a prism of p_sides around axis p_axis (0 to 2).
	Array build_cylinder_planes(float p_radius, float p_height, int p_sides, int p_axis = Vector3::AXIS_Z);
	// The planes of a capsule around axis p_axis (0 to 2).
	Array build_capsule_planes(float p_radius, float p_height, int p_sides, int p_lats, int p_axis = Vector3::AXIS_Z);
	// Fraction along the segment where it first meets the circle; -1: none.
	float segment_intersects_circle(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_circle_pos, float p_circle_radius);
	// The crossing point, or NIL.
	Variant segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b);
	// The closest points of segments p1-q1 and p2-q2, in that order.
	DVector<Vector2> get_closest_points_between_segments_2d(const Vector2 &p1, const Vector2 &q1, const Vector2 &p2, const Vector2 &q2);
	// The closest points of segments p1-p2 and q1-q2, in that order.
	DVector<Vector3> get_closest_points_between_segments(const Vector3 &p1, const Vector3 &p2, const Vector3 &q1, const Vector3 &q2);
	// The point of segment p_a-p_b closest to p_point.
	Vector3 get_closest_point_to_segment(const Vector3 &p_point, const Vector3 &p_a, const Vector3 &p_b);
	// Which of 26 cells a unit direction falls in: 24 and 25 the caps around
	// +Y and -Y, 0 to 23 three bands of eight 45-degree sectors.
	int get_uv84_normal_bit(const Vector3 &p_vector);
	// The hit point, or NIL.
	Variant ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2);
	// The hit point, or NIL.
	Variant segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2);
	// Hit point then normal, or empty.
	DVector<Vector3> segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, float p_sphere_radius);
	// Hit point then normal, or empty.
	DVector<Vector3> segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, float p_height, float p_radius);
	// Hit point then normal against the convex set of p_planes, or empty.
	DVector<Vector3> segment_intersects_convex(const Vector3 &p_from, const Vector3 &p_to, const Array &p_planes);
	// Whether s lies in the triangle a, b, c.
	bool point_is_inside_triangle(const Vector2 &s, const Vector2 &a, const Vector2 &b, const Vector2 &c) const;
	// Three indices per triangle; empty when the polygon cannot be cut.
	DVector<int> triangulate_polygon(const DVector<Vector2> &p_polygon);
	// {"points": a position per size, "size": the atlas size}; sizes are
	// truncated to whole numbers first.
	Dictionary make_atlas(const DVector<Vector2> &p_rects);

	_Geometry();
	~_Geometry();
};

// Values to text and back through the binary value encoding and Base64
// (RFC 4648: "+" and "/", "=" padding, no line breaks), so that any value
// can travel through a text channel. Stateless: safe from any thread.
class _Marshalls : public Reference {
	OBJ_TYPE(_Marshalls, Reference);

protected:
	static void _bind_methods();

public:
	// The Base64 text of the value's encoding; empty (reported) when the
	// value cannot be encoded.
	String variant_to_base64(const Variant &p_var);
	// The value whose encoding the Base64 text holds; NIL (reported) for
	// text that is not Base64 or bytes that are not an encoded value.
	Variant base64_to_variant(const String &p_str);

	_Marshalls() {}
};

class FileAccess;
class DirAccess;

// A script's handle on one file: every read and write goes to the file it
// holds, with a report and a neutral value when none is open. The swap flag
// outlives the file so that a script can set it before opening.
class _File : public Reference {
	OBJ_TYPE(_File, Reference);

	FileAccess *f = nullptr;
	bool eswap = false;

protected:
	static void _bind_methods();

public:
	// The values of FileAccess::ModeFlags, passed on unchanged.
	enum ModeFlags {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3,
	};

	// Opens through the encrypted-file layer with a raw 32-byte key.
	Error open_encrypted(const String &p_path, int p_mode_flags, const DVector<uint8_t> &p_key);
	// Opens through the encrypted-file layer with a key derived from p_pass.
	Error open_encrypted_pass(const String &p_path, int p_mode_flags, const String &p_pass);
	// Closes whatever is open, then opens p_path; nothing is open after a failure.
	Error open(const String &p_path, int p_mode_flags);
	// Deletes the held file, which flushes and closes it.
	void close();
	// Whether a file is held.
	bool is_open() const;

	// To an absolute position.
	void seek(int64_t p_position);
	// To a position relative to the end.
	void seek_end(int64_t p_position = 0);
	// The position; 0 without a file.
	uint64_t get_pos() const;
	// The length; 0 without a file.
	uint64_t get_len() const;
	// Whether a read went past the end.
	bool eof_reached() const;

	// Unsigned 8-bit read.
	uint8_t get_8() const;
	// Unsigned 16-bit read, swapped when asked.
	uint16_t get_16() const;
	// Unsigned 32-bit read, swapped when asked.
	uint32_t get_32() const;
	// Unsigned 64-bit read, swapped when asked.
	uint64_t get_64() const;
	// 32-bit float read.
	float get_float() const;
	// 64-bit float read.
	double get_double() const;
	// Engine real read.
	real_t get_real() const;

	// Up to p_length bytes; fewer at the end of the file.
	DVector<uint8_t> get_buffer(int p_length) const;
	// One line, carriage returns dropped.
	String get_line() const;
	// The rest of the file, lines joined with "\n".
	String get_as_text() const;

	// Whether multi-byte values are swapped.
	bool get_endian_swap();
	// Sets the swap flag here and on the held file.
	void set_endian_swap(bool p_swap);

	// The held file's last error; ERR_UNCONFIGURED without one.
	Error get_error() const;
	// One value record: a 32-bit length, then the encoded value.
	Variant get_var() const;
	// One line split into fields.
	DVector<String> get_csv_line() const;

	// Integer writes, cut to the operation's width.
	void store_8(uint8_t p_dest);
	// Unsigned 16-bit write.
	void store_16(uint16_t p_dest);
	// Unsigned 32-bit write.
	void store_32(uint32_t p_dest);
	// Unsigned 64-bit write.
	void store_64(uint64_t p_dest);
	// 32-bit float write.
	void store_float(float p_dest);
	// 64-bit float write.
	void store_double(double p_dest);
	// Engine real write.
	void store_real(real_t p_real);

	// The UTF-8 bytes and the byte 10.
	void store_line(const String &p_string);
	// The UTF-8 bytes alone.
	void store_string(const String &p_string);
	// A 32-bit byte count, then the UTF-8 bytes.
	virtual void store_pascal_string(const String &p_string);
	// Reads what store_pascal_string writes.
	virtual String get_pascal_string();

	// The array's bytes; an empty array writes nothing.
	void store_buffer(const DVector<uint8_t> &p_buffer);
	// Writes one value record (see get_var).
	void store_var(const Variant &p_var);

	// Whether p_name exists; needs no open file.
	bool file_exists(const String &p_name) const;

	_File();
	~_File();
};

// A script's handle on one directory access, forwarded to unchanged. It
// starts on resource paths so that a script can ask before any open.
class _Directory : public Reference {
	OBJ_TYPE(_Directory, Reference);

	DirAccess *d = nullptr;

protected:
	static void _bind_methods();

public:
	// Replaces the held access with one changed into p_path; on failure
	// the held access stays.
	Error open(const String &p_path);

	// True when the listing could not start.
	bool list_dir_begin();
	// The next entry's name; empty after the last.
	String get_next();
	// Whether the entry get_next gave last is a directory.
	bool current_is_dir() const;
	// Ends the listing.
	void list_dir_end();

	// The number of drives.
	int get_drive_count();
	// The name of drive p_drive.
	String get_drive(int p_drive);

	// Moves to p_dir, relative to the current directory or absolute.
	Error change_dir(String p_dir);
	// The current directory.
	String get_current_dir();
	// Makes one directory.
	Error make_dir(String p_dir);
	// Makes a directory and the missing ones above it.
	Error make_dir_recursive(String p_dir);

	// Whether file p_file exists.
	bool file_exists(String p_file);
	// Whether directory p_dir exists.
	bool dir_exists(String p_dir);
	// Free bytes, cut to a 32-bit script integer.
	int get_space_left();

	// Copies file p_from to p_to.
	Error copy(String p_from, String p_to);
	// Renames p_from to p_to.
	Error rename(String p_from, String p_to);
	// Removes a file or an empty directory.
	Error remove(String p_name);

	_Directory();
	~_Directory();
};

// Runs one method of an object on a thread of its own, and holds the object
// for as long as it may call it: a Reference by a count, any other Object by
// a call counted from start until the method returned, so that a free()
// meanwhile deletes it then, on the thread. Joined with wait_to_finish,
// after which the object may start again. Any thread may call any member;
// a second join while one runs is refused.
class _Thread : public Reference {
	OBJ_TYPE(_Thread, Reference);

	// Guards the members below against callers on several threads; never
	// held across the join, nor while the target may be let go.
	_THREAD_SAFE_CLASS_

protected:
	// What the method returned; NIL until it has run. Written by the thread,
	// read only after the join.
	Variant ret;
	// The one argument the method is called with.
	Variant userdata;
	// From a successful start until wait_to_finish; the thread itself never
	// touches it.
	bool active;
	// A wait_to_finish is joining the thread, from its checks to its end.
	bool joining;
	// Whose method runs: held by target_ref, or else by one call counted in
	// its other threads' word (Object::_lock_call_elsewhere; the deletion
	// rule, core/object.h), from start
	// until the thread is done with it.
	Object *target_instance;
	// The target is a main loop: the run is counted for its finish, which
	// waits for it (MainLoop::finish), from start until the thread is done
	// with the target.
	bool target_main_loop;
	// The count that holds a Reference target (one a Ref adopted); the
	// thread takes it over and lets it go after the call.
	Ref<Reference> target_ref;
	// Which method runs.
	StringName target_method;
	// The running or finished thread, owned; null when idle.
	class Thread *thread;
	// Raised by the thread once it is done with the target and with this
	// object; the serving thread's join serves until then (ServedWait).
	std::atomic<bool> finished;

	// The body of the new thread: p_ud is the _Thread that started it.
	static void _start_func(void *p_ud);
	// Joins p_thread. On the serving thread, serves the calls queued for it
	// until the run is done: the run may be waiting for one of them.
	void _join(class Thread *p_thread);

	static void _bind_methods();

public:
	// Mirrors Thread::Priority.
	enum Priority {
		PRIORITY_LOW,
		PRIORITY_NORMAL,
		PRIORITY_HIGH
	};

	// Calls p_instance's p_method(p_userdata) on a new thread.
	Error start(Object *p_instance, const StringName &p_method, const Variant &p_userdata = Variant(), int p_priority = PRIORITY_NORMAL);
	// The thread's decimal ID, "" when there is no thread.
	String get_id() const;
	// True from a successful start until wait_to_finish.
	bool is_active() const;
	// Joins the thread and gives what the method returned; NIL, reported,
	// while another caller joins it.
	Variant wait_to_finish();

	_Thread();
	~_Thread();
};

// A recursive mutex for scripts. On the serving thread (ServedWait), lock
// serves the calls queued for it while it waits.
class _Mutex : public Reference {
	OBJ_TYPE(_Mutex, Reference);

	// Owned, recursive; null only when no mutex factory is installed.
	class Mutex *mutex;

	static void _bind_methods();

public:
	// Blocks until the lock is held (again, by its holder).
	void lock();
	// OK when the lock was taken, ERR_BUSY when held elsewhere.
	Error try_lock();
	// Releases one lock.
	void unlock();

	_Mutex();
	~_Mutex();
};

// A counting semaphore for scripts, starting at 0. On the serving thread
// (ServedWait), wait serves the calls queued for it while it waits.
class _Semaphore : public Reference {
	OBJ_TYPE(_Semaphore, Reference);

	// The count the scripts see, kept here rather than in the facade, which
	// can only block: the serving thread takes a count without blocking.
	// Below 0, that many threads sleep on `semaphore`, each woken by one
	// post.
	std::atomic<int> count;
	// Owned; null only when no semaphore factory is installed.
	class Semaphore *semaphore;

	// Takes one count when there is one; for the serving thread's wait.
	static bool _take_count(void *p_semaphore);

	static void _bind_methods();

public:
	// Blocks until the count is above 0, then lowers it.
	Error wait();
	// Raises the count and wakes a waiter.
	Error post();

	_Semaphore();
	~_Semaphore();
};

#endif // VARLO_CORE_BIND_CORE_BIND_H
