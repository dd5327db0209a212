/*************************************************************************/
/*  os.cpp                                                               */
/*************************************************************************/
#include "core/os/os.h"

#include "core/error_macros.h"
#include "core/globals.h"
#include "core/math/math_funcs.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "core/resource.h"
#include "core/safe_refcount.h"

#include "core/os/dir_access.h"
#include "core/os/file_access.h"

#include <stdlib.h>
#include <string.h>

OS *OS::singleton = nullptr;

OS *OS::get_singleton() {
	return singleton;
}

// ---- printing ----

void OS::set_cmdline(const char *p_execpath, const List<String> &p_args) {
	_execpath = p_execpath;
	_cmdline = p_args;
}

void OS::print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	if (p_rationale && *p_rationale)
		print("**ERROR**: %s\n ", p_rationale);
	print("**ERROR**: At: %s:%i:%s() - %s\n", p_file, p_line, p_function, p_code);
}

void OS::print(const char *p_format, ...) {
	va_list list;
	va_start(list, p_format);
	vprint(p_format, list, false);
	va_end(list);
}

void OS::printerr(const char *p_format, ...) {
	va_list list;
	va_start(list, p_format);
	vprint(p_format, list, true);
	va_end(list);
}

// ---- last error ----

// Each thread's explanation for its next report, kept whole however long:
// it names a file, and a cut one lost the name or split a character in
// two. A block of the C heap that only its thread reads, writes and hands
// to the report that spends it: the pools may not exist yet or any more
// when a report is made, and a process-wide copy was freed by one thread's
// report while another's still read it.
namespace {

__thread char *os_last_error_text = nullptr; // null: no block
__thread size_t os_last_error_room = 0; // the block's bytes

// Frees the thread's block when the thread ends.
struct OSLastErrorRelease {
	~OSLastErrorRelease() {
		free(os_last_error_text);
		os_last_error_text = nullptr;
		os_last_error_room = 0;
	}
};

// Made once per thread, by the first block the thread takes.
void os_last_error_release_at_thread_end() {
	static thread_local OSLastErrorRelease release;
}

} // namespace

void OS::set_last_error(const char *p_error) {
	if (p_error == nullptr)
		p_error = "Unknown Error";
	const size_t len = strlen(p_error);
	if (len < os_last_error_room) {
		// memmove: the text may be (part of) the one kept, read back.
		memmove(os_last_error_text, p_error, len + 1);
		return;
	}
	// The new block is filled before the old one goes, for the same reason.
	char *block = (char *)malloc(len + 1);
	if (!block) {
		// The report then gives its own fixed text, rather than a piece of
		// this one or of the one before.
		clear_last_error();
		return;
	}
	memcpy(block, p_error, len + 1);
	free(os_last_error_text);
	os_last_error_release_at_thread_end();
	os_last_error_text = block;
	os_last_error_room = len + 1;
}

const char *OS::get_last_error() const {
	return os_last_error_text ? os_last_error_text : "";
}

void OS::clear_last_error() {
	if (os_last_error_text)
		os_last_error_text[0] = 0;
}

char *OS::take_last_error() {
	char *text = os_last_error_text;
	os_last_error_text = nullptr;
	os_last_error_room = 0;
	return text;
}

void OS::release_last_error(char *p_text) {
	free(p_text);
}

// ---- mouse, window, video: neutral answers ----

void OS::set_mouse_mode(MouseMode p_mode) {}
OS::MouseMode OS::get_mouse_mode() const { return MOUSE_MODE_VISIBLE; }
void OS::warp_mouse_pos(const Point2 &p_to) {}
void OS::set_clipboard(const String &p_text) { _local_clipboard = p_text; }
String OS::get_clipboard() const { return _local_clipboard; }
int OS::get_screen_count() const { return 1; }
int OS::get_current_screen() const { return 0; }
void OS::set_current_screen(int p_screen) {}
Point2 OS::get_screen_position(int p_screen) const { return Point2(); }
Size2 OS::get_screen_size(int p_screen) const { return get_window_size(); }
Point2 OS::get_window_position() const { return Point2(); }
void OS::set_window_position(const Point2 &p_position) {}
void OS::set_window_size(const Size2 p_size) {}
void OS::set_window_fullscreen(bool p_enabled) {}
bool OS::is_window_fullscreen() const { return true; }
void OS::set_window_resizable(bool p_enabled) {}
bool OS::is_window_resizable() const { return false; }
void OS::set_window_minimized(bool p_enabled) {}
bool OS::is_window_minimized() const { return false; }
void OS::set_window_maximized(bool p_enabled) {}
bool OS::is_window_maximized() const { return true; }

// ---- frame pacing ----

// The main loop's fixed slice is 1 / ips: at 0 or below no fixed step
// would ever run, or (a negative slice) they would run without end.
void OS::set_iterations_per_second(int p_ips) {
	ERR_FAIL_COND(p_ips < 1);
	ips = p_ips;
}
int OS::get_iterations_per_second() const { return ips; }
void OS::set_target_fps(int p_fps) { _target_fps = p_fps < 0 ? 0 : p_fps; }
float OS::get_target_fps() const { return (float)_target_fps; }
// Every step of the frame is scaled by it: NaN would reach each node's
// process and every timer and tween in the tree for good, and an infinite
// scale makes every step infinite. A huge finite one is kept: the physics
// servers bound the steps they take.
void OS::set_time_scale(float p_scale) {
	ERR_FAIL_COND(Math::is_nan(p_scale));
	ERR_FAIL_COND(Math::is_inf(p_scale));
	_time_scale = p_scale;
}
float OS::get_frames_per_second() const { return _fps; }
void OS::set_low_processor_usage_mode(bool p_enabled) { low_processor_usage_mode = p_enabled; }
bool OS::is_in_low_processor_usage_mode() const { return low_processor_usage_mode; }

// ---- processes and environment ----

String OS::get_executable_path() const { return _execpath; }
int OS::get_process_ID() const { return -1; }
Error OS::shell_open(String p_uri) { return ERR_UNAVAILABLE; }
Error OS::set_cwd(const String &p_cwd) { return ERR_CANT_OPEN; }
List<String> OS::get_cmdline_args() const { return _cmdline; }
String OS::get_model_name() const { return "GenericDevice"; }
void OS::yield() {}
uint64_t OS::get_unix_time() const { return 0; }

// ---- drawing and input helpers ----

bool OS::has_virtual_keyboard() const { return false; }
void OS::show_virtual_keyboard(const String &p_existing_text, const Rect2 &p_screen_rect) {}
void OS::hide_virtual_keyboard() {}
bool OS::get_swap_ok_cancel() { return false; }

// ---- memory and resources ----

void OS::dump_memory_to_file(const char *p_file) {
	Memory::dump_static_mem_to_file(p_file);
}

void OS::dump_resources_to_file(const char *p_file) {
	ResourceCache::dump(p_file, false);
}

void OS::print_resources_in_use(bool p_short) {
	ResourceCache::dump(nullptr, p_short);
}

// Null while idle; the walk's callback has no user pointer, hence file scope.
static FileAccess *_resource_listing = nullptr;

static void _list_resource(Object *p_object) {
	Resource *res = Object::cast_to<Resource>(p_object);
	if (!res)
		return;
	String line = itos(res->get_instance_ID()) + res->get_type() + ":" + res->get_name() + " - " + res->get_path();
	if (_resource_listing) {
		_resource_listing->store_line(line);
		return;
	}
	print_line(line);
}

void OS::print_all_resources(String p_to_file) {
	ERR_FAIL_COND(p_to_file != "" && _resource_listing);
	if (p_to_file != "") {
		Error err;
		_resource_listing = FileAccess::open(p_to_file, FileAccess::WRITE, &err);
		if (err != OK) {
			_resource_listing = nullptr;
			ERR_FAIL_COND(err != OK);
		}
	}
	ObjectDB::debug_objects(_list_resource);
	if (p_to_file != "") {
		if (_resource_listing)
			memdelete(_resource_listing);
		_resource_listing = nullptr;
	}
}

int OS::get_static_memory_usage() const { return (int)Memory::get_static_mem_usage(); }
int OS::get_static_memory_peak_usage() const { return (int)Memory::get_static_mem_max_usage(); }
int OS::get_dynamic_memory_usage() const { return (int)Memory::get_dynamic_mem_usage(); }
int OS::get_free_static_memory() const { return (int)Memory::get_static_mem_available(); }

// ---- paths and locale ----

String OS::get_locale() const { return "en"; }
String OS::get_data_dir() const { return "."; }

String OS::get_resource_dir() const {
	Globals *globals = Globals::get_singleton();
	return globals ? globals->get_resource_path() : String();
}

String OS::get_system_dir(SystemDir p_dir) const { return "."; }

void OS::_ensure_data_dir() {
	String dd = get_data_dir();
	DirAccess *da = DirAccess::open(dd);
	if (da) {
		memdelete(da);
		return;
	}
	da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	ERR_FAIL_COND(!da);
	Error err = da->make_dir_recursive(dd);
	memdelete(da);
	ERR_FAIL_COND(err != OK);
}

// ---- miscellany ----

void OS::set_no_window_mode(bool p_enable) { _no_window = p_enable; }
bool OS::is_no_window_mode_enabled() const { return _no_window; }
bool OS::has_touchscreen_ui_hint() const { return _GLOBAL_DEF("display/emulate_touchscreen", false); }
void OS::set_screen_orientation(ScreenOrientation p_orientation) { _orientation = p_orientation; }
void OS::move_window_to_foreground() {}
void OS::debug_break() {}
void OS::release_rendering_thread() {}
void OS::make_rendering_thread() {}
void OS::swap_buffers() {}
void OS::set_icon(const Image &p_icon) {}
int OS::get_exit_code() const { return _exit_code; }
void OS::set_exit_code(int p_code) { _exit_code = p_code; }
int OS::get_processor_count() const { return 1; }

String OS::get_unique_ID() const {
	ERR_FAIL_V("");
}

Error OS::native_video_play(String p_path, float p_volume, String p_audio_track, String p_subtitle_track) { return FAILED; }
bool OS::native_video_is_playing() const { return false; }
void OS::native_video_pause() {}
void OS::native_video_stop() {}
bool OS::can_use_threads() const { return true; }
OS::LatinKeyboardVariant OS::get_latin_keyboard_variant() const { return LATIN_KEYBOARD_QWERTY; }

// ---- console dialogs ----

Error OS::dialog_show(String p_title, String p_description, Vector<String> p_buttons, Object *p_obj, String p_callback) {
	while (true) {
		print("%ls\n--------\n%ls\n", p_title.c_str(), p_description.c_str());
		for (int i = 0; i < p_buttons.size(); i++) {
			if (i > 0)
				print(", ");
			print("%i=%ls", i + 1, p_buttons[i].c_str());
		}
		print("\n");
		String res = get_stdin_string(true).strip_edges();
		if (!res.is_numeric())
			continue;
		int n = res.to_int();
		if (n < 1 || n > p_buttons.size())
			continue;
		if (p_obj && p_callback != "")
			p_obj->call_deferred(p_callback, n - 1);
		return OK;
	}
}

Error OS::dialog_input_text(String p_title, String p_description, String p_partial, Object *p_obj, String p_callback) {
	ERR_FAIL_COND_V(!p_obj, FAILED);
	ERR_FAIL_COND_V(p_callback == "", FAILED);
	print("%ls\n---------\n%ls\n[%ls]:\n", p_title.c_str(), p_description.c_str(), p_partial.c_str());
	String res = get_stdin_string(true).strip_edges();
	if (res == "")
		res = p_partial;
	p_obj->call_deferred(p_callback, true, res);
	return OK;
}

// ---- life cycle ----

OS::OS() :
		ips(60),
		low_processor_usage_mode(false),
		_frame_delay(0),
		_no_window(false),
		_exit_code(0),
		_orientation(SCREEN_LANDSCAPE),
		_target_fps(0),
		_time_scale(1.0),
		_verbose_stdout(false),
		frames_drawn(0),
		_msec_splash(0),
		_fps(1),
		_render_thread_mode(RENDER_THREAD_SAFE) {
	singleton = this;
	// Every run draws the same sequence unless something reseeds.
	Math::seed(1234567);
}

OS::~OS() {
	if (singleton == this)
		singleton = nullptr;
}
