/*************************************************************************/
/*  core_bind_os.cpp                                                     */
/*************************************************************************/
// The script-facing OS: forwarders to the platform object, conversions of
// its records and lists into values, and the reports on cached resources.

#include "core/bind/core_bind.h"

#include "core/image.h"
#include "core/map.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/resource.h"
#include "core/sort.h"

#include <algorithm>
#include <vector>

namespace {

// One row of the texture report.
struct _OSCoreBindImg {
	// Printed in the report as the resource's own path, and plays no part in the sort order.
	String path;
	// Width and height in pixels as the texture itself reports them. They feed the memory figure
	// and are printed in the row.
	Size2 size;
	// Image format as a plain int, because it arrives as a value from a call by name. It is cast
	// back to Image::Format when the memory is computed and is not printed.
	int fmt = 0;
	// Instance ID of the texture, kept only to break ties between rows of equal memory.
	ObjectID id = 0;
	// Bytes worked out from the size and format, not measured on the graphics device. It is the
	// main sort key and the amount taken off the running total.
	int vram = 0;

	// Largest memory first; equal memory by ascending instance ID, so the
	// report reads the same on every run.
	bool operator<(const _OSCoreBindImg &p_img) const {
		// std::sort needs a strict ordering, so a row must never come before itself: with equal
		// vram and equal id both tests give false. For example 4096 bytes with id 9 goes before
		// 1024 bytes with id 3, while of two rows of 4096 bytes id 3 goes before id 9.
		return vram == p_img.vram ? id < p_img.id : vram > p_img.vram;
	}
};

} // namespace

Point2 _OS::get_mouse_pos() const {
	return OS::get_singleton()->get_mouse_pos();
}

int _OS::get_mouse_button_state() const {
	return OS::get_singleton()->get_mouse_button_state();
}

void _OS::set_clipboard(const String &p_text) {
	OS::get_singleton()->set_clipboard(p_text);
}

String _OS::get_clipboard() const {
	return OS::get_singleton()->get_clipboard();
}

// Refuses the whole request before the platform sees any of it if either dimension cannot be held
// in an int. The range test is written as a negated "inside" test because every comparison with
// NaN is false, so NaN fails it too; testing for "outside" instead would let NaN through to the
// casts below, where the conversion is undefined.
void _OS::set_video_mode(const Size2 &p_size, bool p_fullscreen, bool p_resizeable, int p_screen) {
	// Pixels, as ints: NaN, infinity or 1e30 is no size.
	ERR_FAIL_COND(!(p_size.width > -2147483648.0f && p_size.width < 2147483648.0f && p_size.height > -2147483648.0f && p_size.height < 2147483648.0f));
	// Only the four fields set below come from the caller; whatever else VideoMode holds keeps the
	// value its default construction gives it.
	OS::VideoMode vm;
	// The cast drops the fraction, so a width of 1280.9 becomes 1280.
	vm.width = (int)p_size.width;
	vm.height = (int)p_size.height;
	vm.fullscreen = p_fullscreen;
	vm.resizable = p_resizeable;
	OS::get_singleton()->set_video_mode(vm, p_screen);
}

// Gives only the dimensions of the mode. The two flags that travel in the same record are read
// through is_video_mode_fullscreen and is_video_mode_resizable, each of which asks the platform
// again, so three calls are three separate queries and not one snapshot.
Size2 _OS::get_video_mode(int p_screen) const {
	OS::VideoMode vm = OS::get_singleton()->get_video_mode(p_screen);
	return Size2(vm.width, vm.height);
}

bool _OS::is_video_mode_fullscreen(int p_screen) const {
	return OS::get_singleton()->get_video_mode(p_screen).fullscreen;
}

bool _OS::is_video_mode_resizable(int p_screen) const {
	return OS::get_singleton()->get_video_mode(p_screen).resizable;
}

// The platform fills a typed list, which is then flattened into an Array of Size2 in the same
// order. Only width and height survive the conversion, so modes that differ in another field show
// up as equal sizes. No modes gives an empty Array.
Array _OS::get_fullscreen_mode_list(int p_screen) const {
	List<OS::VideoMode> modes;
	OS::get_singleton()->get_fullscreen_mode_list(&modes, p_screen);
	Array result;
	for (const List<OS::VideoMode>::Element *E = modes.front(); E; E = E->next()) {
		result.push_back(Size2(E->get().width, E->get().height));
	}
	return result;
}

int _OS::get_screen_count() const {
	return OS::get_singleton()->get_screen_count();
}

int _OS::get_current_screen() const {
	return OS::get_singleton()->get_current_screen();
}

void _OS::set_current_screen(int p_screen) {
	OS::get_singleton()->set_current_screen(p_screen);
}

Point2 _OS::get_screen_position(int p_screen) const {
	return OS::get_singleton()->get_screen_position(p_screen);
}

Size2 _OS::get_screen_size(int p_screen) const {
	return OS::get_singleton()->get_screen_size(p_screen);
}

Point2 _OS::get_window_position() const {
	return OS::get_singleton()->get_window_position();
}

void _OS::set_window_position(const Point2 &p_position) {
	OS::get_singleton()->set_window_position(p_position);
}

Size2 _OS::get_window_size() const {
	return OS::get_singleton()->get_window_size();
}

void _OS::set_window_size(const Size2 &p_size) {
	OS::get_singleton()->set_window_size(p_size);
}

void _OS::set_window_fullscreen(bool p_enabled) {
	OS::get_singleton()->set_window_fullscreen(p_enabled);
}

bool _OS::is_window_fullscreen() const {
	return OS::get_singleton()->is_window_fullscreen();
}

void _OS::set_window_resizable(bool p_enabled) {
	OS::get_singleton()->set_window_resizable(p_enabled);
}

bool _OS::is_window_resizable() const {
	return OS::get_singleton()->is_window_resizable();
}

void _OS::set_window_minimized(bool p_enabled) {
	OS::get_singleton()->set_window_minimized(p_enabled);
}

bool _OS::is_window_minimized() const {
	return OS::get_singleton()->is_window_minimized();
}

void _OS::set_window_maximized(bool p_enabled) {
	OS::get_singleton()->set_window_maximized(p_enabled);
}

bool _OS::is_window_maximized() const {
	return OS::get_singleton()->is_window_maximized();
}

void _OS::set_iterations_per_second(int p_ips) {
	OS::get_singleton()->set_iterations_per_second(p_ips);
}

int _OS::get_iterations_per_second() const {
	return OS::get_singleton()->get_iterations_per_second();
}

void _OS::set_target_fps(int p_fps) {
	OS::get_singleton()->set_target_fps(p_fps);
}

float _OS::get_target_fps() const {
	return OS::get_singleton()->get_target_fps();
}

void _OS::set_time_scale(float p_scale) {
	OS::get_singleton()->set_time_scale(p_scale);
}

float _OS::get_time_scale() {
	return OS::get_singleton()->get_time_scale();
}

bool _OS::has_touchscreen_ui_hint() const {
	return OS::get_singleton()->has_touchscreen_ui_hint();
}

void _OS::set_window_title(const String &p_title) {
	OS::get_singleton()->set_window_title(p_title);
}

void _OS::set_low_processor_usage_mode(bool p_enabled) {
	OS::get_singleton()->set_low_processor_usage_mode(p_enabled);
}

bool _OS::is_in_low_processor_usage_mode() const {
	return OS::get_singleton()->is_in_low_processor_usage_mode();
}

int _OS::get_processor_count() const {
	return OS::get_singleton()->get_processor_count();
}

String _OS::get_executable_path() const {
	return OS::get_singleton()->get_executable_path();
}

// Runs a program and packs two results into one int and one array. A failed start gives -1, a
// blocking run that worked gives 0, and a run that was not blocking gives the process id, say
// 4312, which is the number kill expects. Text from the process goes to p_output.
int _OS::execute(const String &p_path, const DVector<String> &p_arguments, bool p_blocking, Array p_output) {
	// The platform call takes a List, so the script's array is copied over element by element.
	// Order matters, since it is the order of the arguments on the command line.
	List<String> args;
	for (int i = 0; i < p_arguments.size(); i++) {
		args.push_back(p_arguments[i]);
	}
	// A blocking run reports no id; 0 then stands for success.
	OS::ProcessID pid = 0;
	String pipe;
	Error err = OS::get_singleton()->execute(p_path, args, p_blocking, &pid, &pipe);
	// The array is emptied first so that results of an earlier run do not pile up in it. It then
	// holds exactly one element, the whole output as one string, and this happens before the error
	// test, so it has that shape after a failed run as well.
	p_output.clear();
	p_output.push_back(pipe);
	// The error code itself is dropped here; a script sees only -1 and cannot tell one cause of
	// failure from another.
	if (err != OK) {
		return -1;
	}
	return (int)pid;
}

// Takes the id as the plain int that execute returned and casts it back to the platform's type.
// The -1 and 0 that execute can also return are not ids of a started process, so a caller should
// check for them before passing the value on.
Error _OS::kill(int p_pid) {
	return OS::get_singleton()->kill((OS::ProcessID)p_pid);
}

Error _OS::shell_open(const String &p_uri) {
	return OS::get_singleton()->shell_open(p_uri);
}

int _OS::get_process_ID() const {
	return OS::get_singleton()->get_process_ID();
}

String _OS::get_environment(const String &p_var) const {
	return OS::get_singleton()->get_environment(p_var);
}

bool _OS::has_environment(const String &p_var) const {
	return OS::get_singleton()->has_environment(p_var);
}

String _OS::get_name() const {
	return OS::get_singleton()->get_name();
}

// Copies the platform's list into an array that scripts can index, keeping the order. The list is
// held in a local so that the element pointers stay valid for the whole loop.
DVector<String> _OS::get_cmdline_args() {
	List<String> args = OS::get_singleton()->get_cmdline_args();
	DVector<String> result;
	for (const List<String>::Element *E = args.front(); E; E = E->next()) {
		result.push_back(E->get());
	}
	return result;
}

// Handing the loop out as a plain Object needs the full definition of its class for the conversion
// to the base pointer, which is why main_loop.h is included above.
Object *_OS::get_main_loop() const {
	return OS::get_singleton()->get_main_loop();
}

// Turns the platform's date record into a Dictionary. The keys are the interface scripts depend
// on, so renaming one breaks them without any compile error.
Dictionary _OS::get_date() const {
	OS::Date date = OS::get_singleton()->get_date();
	Dictionary d;
	d["year"] = date.year;
	// Month and weekday are enums in the record; the casts store them as plain numbers, which
	// scripts can compare with the MONTH_ and DAY_ constants registered in _bind_methods.
	d["month"] = (int)date.month;
	d["day"] = date.day;
	d["weekday"] = (int)date.weekday;
	d["dst"] = date.dst;
	return d;
}

// Same scheme as get_date, with hour, minute and second as keys. Date and time come from two
// separate queries, so a script that reads both around midnight can get the date of one day and
// the time of the next.
Dictionary _OS::get_time() const {
	OS::Time time = OS::get_singleton()->get_time();
	Dictionary d;
	d["hour"] = time.hour;
	d["minute"] = time.min;
	d["second"] = time.sec;
	return d;
}

uint64_t _OS::get_unix_time() const {
	return OS::get_singleton()->get_unix_time();
}

void _OS::set_icon(const Image &p_icon) {
	OS::get_singleton()->set_icon(p_icon);
}

void _OS::delay_usec(uint32_t p_usec) const {
	OS::get_singleton()->delay_usec(p_usec);
}

// The platform only offers a delay in microseconds here, so the value is scaled first: 250 ms
// becomes 250000 usec.
void _OS::delay_msec(uint32_t p_msec) const {
	OS::get_singleton()->delay_usec(p_msec * 1000u);
}

// The count is an unsigned 32-bit number of milliseconds, so its range covers about 49.7 days.
uint32_t _OS::get_ticks_msec() const {
	return OS::get_singleton()->get_ticks_msec();
}

uint32_t _OS::get_splash_tick_msec() const {
	return (uint32_t)OS::get_singleton()->get_splash_tick_msec();
}

String _OS::get_locale() const {
	return OS::get_singleton()->get_locale();
}

String _OS::get_model_name() const {
	return OS::get_singleton()->get_model_name();
}

String _OS::get_custom_level() const {
	return OS::get_singleton()->get_custom_level();
}

bool _OS::can_draw() const {
	return OS::get_singleton()->can_draw();
}

int _OS::get_frames_drawn() {
	return (int)OS::get_singleton()->get_frames_drawn();
}

bool _OS::is_stdout_verbose() const {
	return OS::get_singleton()->is_stdout_verbose();
}

bool _OS::can_use_threads() const {
	return OS::get_singleton()->can_use_threads();
}

bool _OS::is_debug_build() const {
	return false;
}

// The UTF-8 buffer is a temporary that lives until the end of this statement. The pointer is
// therefore valid during the call only, and the platform code must not keep it. The same holds for
// dump_resources_to_file.
void _OS::dump_memory_to_file(const String &p_file) {
	OS::get_singleton()->dump_memory_to_file(p_file.utf8().get_data());
}

void _OS::dump_resources_to_file(const String &p_file) {
	OS::get_singleton()->dump_resources_to_file(p_file.utf8().get_data());
}

void _OS::print_resources_in_use(bool p_short) {
	OS::get_singleton()->print_resources_in_use(p_short);
}

void _OS::print_all_resources(const String &p_to_file) {
	OS::get_singleton()->print_all_resources(p_to_file);
}

int _OS::get_static_memory_usage() const {
	return OS::get_singleton()->get_static_memory_usage();
}

int _OS::get_static_memory_peak_usage() const {
	return OS::get_singleton()->get_static_memory_peak_usage();
}

int _OS::get_dynamic_memory_usage() const {
	return OS::get_singleton()->get_dynamic_memory_usage();
}

String _OS::get_data_dir() const {
	return OS::get_singleton()->get_data_dir();
}

// The cast goes from this class's enum to the platform's by number alone, so both must list the
// directories with the same values. Reordering one of them would compile and return the wrong
// folder.
String _OS::get_system_dir(SystemDir p_dir) const {
	return OS::get_singleton()->get_system_dir(OS::SystemDir(p_dir));
}

String _OS::get_unique_ID() const {
	return OS::get_singleton()->get_unique_ID();
}

// The platform knows this setting under another name, as swapping OK and Cancel; the answer is
// passed on without being inverted.
bool _OS::is_ok_left_and_cancel_right() const {
	return OS::get_singleton()->get_swap_ok_cancel();
}

float _OS::get_frames_per_second() const {
	return OS::get_singleton()->get_frames_per_second();
}

// Prints one line for each cached ImageTexture, heaviest first, in three steps: collect the rows
// and their sum, sort them, then print while counting the sum down. With no such texture in the
// cache nothing is printed.
void _OS::print_all_textures_by_size() {
	std::vector<_OSCoreBindImg> imgs;
	// Wider than the int in each row, so that the sum of many textures does not overflow.
	uint64_t total = 0;
	{
		// This list holds a reference to every cached resource, which keeps the raw pointers taken
		// in the loop valid. The enclosing block ends its life before sorting and printing, which
		// work on the copied rows alone, so the report does not keep resources alive longer than
		// needed.
		List<Ref<Resource>> rsrc;
		ResourceCache::get_cached_resources(&rsrc);
		for (List<Ref<Resource>>::Element *E = rsrc.front(); E; E = E->next()) {
			Resource *res = E->get().ptr();
			if (!res->is_type("ImageTexture")) {
				continue;
			}
			_OSCoreBindImg img;
			// Size and format are fetched by method name, since the code only has a Resource
			// pointer at this point. The type test above ensures that the object has these
			// methods.
			img.size = res->call("get_size");
			img.fmt = res->call("get_format");
			img.path = res->get_path();
			img.id = res->get_instance_ID();
			img.vram = Image::get_image_data_size((int)img.size.width, (int)img.size.height, Image::Format(img.fmt), 0);
			total += (uint64_t)img.vram;
			imgs.push_back(img);
		}
	}

	std::sort(imgs.begin(), imgs.end());

	for (const _OSCoreBindImg &img : imgs) {
		// The total shown is what this row and all rows after it use together, because the row is
		// subtracted only after printing. Textures of 4, 1 and 1 MB show totals of 6, 2 and 1 MB,
		// so the first line carries the sum of them all.
		print_line(img.path + " - " + String::humanize_size(img.vram) + "  (" + String(img.size) + ") - total:" + String::humanize_size(total));
		total -= (uint64_t)img.vram;
	}
}

// Lists the cached resources that match one of the requested types, each with its path and
// metadata, then prints a count per type. An empty request matches nothing and prints nothing.
void _OS::print_resources_by_type(const DVector<String> &p_types) {
	Map<String, int> type_count;

	List<Ref<Resource>> resources;
	ResourceCache::get_cached_resources(&resources);

	for (List<Ref<Resource>>::Element *E = resources.front(); E; E = E->next()) {
		// Holding a Ref keeps the resource alive while its path and metadata are read.
		Ref<Resource> r = E->get();

		bool found = false;
		for (int i = 0; i < p_types.size(); i++) {
			if (r->is_type(p_types[i])) {
				found = true;
				// One match is enough. Stopping here also means that a resource fitting several of
				// the requested types is still listed and counted once.
				break;
			}
		}
		if (!found) {
			continue;
		}

		// Counts go by the resource's own type, not by the requested name that matched. Since
		// is_type also accepts base types, asking for Texture can yield a line for ImageTexture.
		String type = r->get_type();
		// The first resource of a type starts its counter at 0, and the increment below brings it
		// to 1. Types without a match never enter the map, so no count of zero is printed.
		if (!type_count.has(type)) {
			type_count[type] = 0;
		}
		type_count[type]++;

		print_line(type + ": " + r->get_path());

		// Metadata is printed under its resource, indented by one space, as name and value; the
		// value is converted to text whatever its type.
		List<String> metas;
		r->get_meta_list(&metas);
		for (List<String>::Element *M = metas.front(); M; M = M->next()) {
			print_line(" " + M->get() + ": " + String(r->get_meta(M->get())));
		}
	}

	// The map is ordered by key, so the counts come out sorted by type name and not in the order
	// the resources were met.
	for (Map<String, int>::Element *E = type_count.front(); E; E = E->next()) {
		print_line(E->key() + " count: " + itos(E->get()));
	}
}

Error _OS::native_video_play(String p_path, float p_volume, String p_audio_track, String p_subtitle_track) {
	return OS::get_singleton()->native_video_play(p_path, p_volume, p_audio_track, p_subtitle_track);
}

bool _OS::native_video_is_playing() {
	return OS::get_singleton()->native_video_is_playing();
}

void _OS::native_video_pause() {
	OS::get_singleton()->native_video_pause();
}

void _OS::native_video_stop() {
	OS::get_singleton()->native_video_stop();
}

// Goes to a static setting of FileAccess and not to the platform object, so it applies beyond any
// single open file.
void _OS::set_use_file_access_save_and_swap(bool p_enable) {
	FileAccess::set_backup_save(p_enable);
}

// Registers what scripts can call and which constants they see; a method missing from this list
// cannot be reached by name. Values after the method pointer are defaults for the last parameters,
// so a default must fit the type of the parameter at the end of the signature.
void _OS::_bind_methods() {
	ObjectTypeDB::bind_method("set_clipboard", &_OS::set_clipboard);
	ObjectTypeDB::bind_method("get_clipboard", &_OS::get_clipboard);

	// The 0 is the default for p_screen, the last parameter; size and both flags must still be
	// given.
	ObjectTypeDB::bind_method("set_video_mode", &_OS::set_video_mode, 0);
	// The script name differs from the C++ name: get_video_mode is exposed as get_video_mode_size,
	// which fits its result.
	ObjectTypeDB::bind_method("get_video_mode_size", &_OS::get_video_mode, 0);
	ObjectTypeDB::bind_method("is_video_mode_fullscreen", &_OS::is_video_mode_fullscreen, 0);
	ObjectTypeDB::bind_method("is_video_mode_resizable", &_OS::is_video_mode_resizable, 0);
	ObjectTypeDB::bind_method("get_fullscreen_mode_list", &_OS::get_fullscreen_mode_list, 0);

	ObjectTypeDB::bind_method("get_screen_count", &_OS::get_screen_count);
	ObjectTypeDB::bind_method("get_current_screen", &_OS::get_current_screen);
	ObjectTypeDB::bind_method("set_current_screen", &_OS::set_current_screen);
	ObjectTypeDB::bind_method("get_screen_position", &_OS::get_screen_position, 0);
	ObjectTypeDB::bind_method("get_screen_size", &_OS::get_screen_size, 0);
	ObjectTypeDB::bind_method("get_window_position", &_OS::get_window_position);
	ObjectTypeDB::bind_method("set_window_position", &_OS::set_window_position);
	ObjectTypeDB::bind_method("get_window_size", &_OS::get_window_size);
	ObjectTypeDB::bind_method("set_window_size", &_OS::set_window_size);
	ObjectTypeDB::bind_method("set_window_fullscreen", &_OS::set_window_fullscreen);
	ObjectTypeDB::bind_method("is_window_fullscreen", &_OS::is_window_fullscreen);
	ObjectTypeDB::bind_method("set_window_resizable", &_OS::set_window_resizable);
	ObjectTypeDB::bind_method("is_window_resizable", &_OS::is_window_resizable);
	ObjectTypeDB::bind_method("set_window_minimized", &_OS::set_window_minimized);
	ObjectTypeDB::bind_method("is_window_minimized", &_OS::is_window_minimized);
	ObjectTypeDB::bind_method("set_window_maximized", &_OS::set_window_maximized);
	ObjectTypeDB::bind_method("is_window_maximized", &_OS::is_window_maximized);

	ObjectTypeDB::bind_method("set_iterations_per_second", &_OS::set_iterations_per_second);
	ObjectTypeDB::bind_method("get_iterations_per_second", &_OS::get_iterations_per_second);
	ObjectTypeDB::bind_method("set_target_fps", &_OS::set_target_fps);
	ObjectTypeDB::bind_method("get_target_fps", &_OS::get_target_fps);
	ObjectTypeDB::bind_method("set_time_scale", &_OS::set_time_scale);
	ObjectTypeDB::bind_method("get_time_scale", &_OS::get_time_scale);
	ObjectTypeDB::bind_method("has_touchscreen_ui_hint", &_OS::has_touchscreen_ui_hint);
	ObjectTypeDB::bind_method("set_window_title", &_OS::set_window_title);
	ObjectTypeDB::bind_method("set_low_processor_usage_mode", &_OS::set_low_processor_usage_mode);
	ObjectTypeDB::bind_method("is_in_low_processor_usage_mode", &_OS::is_in_low_processor_usage_mode);
	ObjectTypeDB::bind_method("get_processor_count", &_OS::get_processor_count);
	ObjectTypeDB::bind_method("get_executable_path", &_OS::get_executable_path);
	// The default lets a script leave out p_output when it has no use for the text; the return
	// value is the same either way.
	ObjectTypeDB::bind_method("execute", &_OS::execute, Array());
	ObjectTypeDB::bind_method("kill", &_OS::kill);
	ObjectTypeDB::bind_method("shell_open", &_OS::shell_open);
	ObjectTypeDB::bind_method("get_process_ID", &_OS::get_process_ID);
	ObjectTypeDB::bind_method("get_environment", &_OS::get_environment);
	ObjectTypeDB::bind_method("has_environment", &_OS::has_environment);
	ObjectTypeDB::bind_method("get_name", &_OS::get_name);
	ObjectTypeDB::bind_method("get_cmdline_args", &_OS::get_cmdline_args);
	ObjectTypeDB::bind_method("get_main_loop", &_OS::get_main_loop);
	ObjectTypeDB::bind_method("get_date", &_OS::get_date);
	ObjectTypeDB::bind_method("get_time", &_OS::get_time);
	ObjectTypeDB::bind_method("get_unix_time", &_OS::get_unix_time);
	ObjectTypeDB::bind_method("set_icon", &_OS::set_icon);
	ObjectTypeDB::bind_method("delay_usec", &_OS::delay_usec);
	ObjectTypeDB::bind_method("delay_msec", &_OS::delay_msec);
	ObjectTypeDB::bind_method("get_ticks_msec", &_OS::get_ticks_msec);
	ObjectTypeDB::bind_method("get_splash_tick_msec", &_OS::get_splash_tick_msec);
	ObjectTypeDB::bind_method("get_locale", &_OS::get_locale);
	ObjectTypeDB::bind_method("get_model_name", &_OS::get_model_name);
	ObjectTypeDB::bind_method("get_custom_level", &_OS::get_custom_level);
	ObjectTypeDB::bind_method("can_draw", &_OS::can_draw);
	ObjectTypeDB::bind_method("get_frames_drawn", &_OS::get_frames_drawn);
	ObjectTypeDB::bind_method("is_stdout_verbose", &_OS::is_stdout_verbose);
	ObjectTypeDB::bind_method("can_use_threads", &_OS::can_use_threads);
	ObjectTypeDB::bind_method("is_debug_build", &_OS::is_debug_build);
	ObjectTypeDB::bind_method("dump_memory_to_file", &_OS::dump_memory_to_file);
	ObjectTypeDB::bind_method("dump_resources_to_file", &_OS::dump_resources_to_file);
	ObjectTypeDB::bind_method("print_resources_in_use", &_OS::print_resources_in_use, false);
	ObjectTypeDB::bind_method("print_all_resources", &_OS::print_all_resources, "");
	ObjectTypeDB::bind_method("get_static_memory_usage", &_OS::get_static_memory_usage);
	ObjectTypeDB::bind_method("get_static_memory_peak_usage", &_OS::get_static_memory_peak_usage);
	ObjectTypeDB::bind_method("get_dynamic_memory_usage", &_OS::get_dynamic_memory_usage);
	ObjectTypeDB::bind_method("get_data_dir", &_OS::get_data_dir);
	ObjectTypeDB::bind_method("get_system_dir", &_OS::get_system_dir);
	ObjectTypeDB::bind_method("get_unique_ID", &_OS::get_unique_ID);
	ObjectTypeDB::bind_method("is_ok_left_and_cancel_right", &_OS::is_ok_left_and_cancel_right);
	ObjectTypeDB::bind_method("get_frames_per_second", &_OS::get_frames_per_second);
	ObjectTypeDB::bind_method("print_all_textures_by_size", &_OS::print_all_textures_by_size);
	ObjectTypeDB::bind_method("print_resources_by_type", &_OS::print_resources_by_type);
	ObjectTypeDB::bind_method("native_video_play", &_OS::native_video_play);
	ObjectTypeDB::bind_method("native_video_is_playing", &_OS::native_video_is_playing);
	ObjectTypeDB::bind_method("native_video_stop", &_OS::native_video_stop);
	ObjectTypeDB::bind_method("native_video_pause", &_OS::native_video_pause);
	ObjectTypeDB::bind_method("set_use_file_access_save_and_swap", &_OS::set_use_file_access_save_and_swap);

	// These come from this class's own enum, while get_date passes on the platform's numbers.
	// Comparing the two works only as long as both enums number the days alike.
	ObjectTypeDB::bind_integer_constant(get_type_static(), "DAY_SUNDAY", DAY_SUNDAY);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "DAY_MONDAY", DAY_MONDAY);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "DAY_TUESDAY", DAY_TUESDAY);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "DAY_WEDNESDAY", DAY_WEDNESDAY);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "DAY_THURSDAY", DAY_THURSDAY);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "DAY_FRIDAY", DAY_FRIDAY);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "DAY_SATURDAY", DAY_SATURDAY);

	// The same agreement is needed between these values and the month that get_date returns.
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MONTH_JANUARY", MONTH_JANUARY);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MONTH_FEBRUARY", MONTH_FEBRUARY);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MONTH_MARCH", MONTH_MARCH);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MONTH_APRIL", MONTH_APRIL);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MONTH_MAY", MONTH_MAY);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MONTH_JUNE", MONTH_JUNE);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MONTH_JULY", MONTH_JULY);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MONTH_AUGUST", MONTH_AUGUST);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MONTH_SEPTEMBER", MONTH_SEPTEMBER);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MONTH_OCTOBER", MONTH_OCTOBER);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MONTH_NOVEMBER", MONTH_NOVEMBER);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "MONTH_DECEMBER", MONTH_DECEMBER);

	// Scripts pass these to get_system_dir, which hands the number straight to the platform.
	ObjectTypeDB::bind_integer_constant(get_type_static(), "SYSTEM_DIR_DESKTOP", SYSTEM_DIR_DESKTOP);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "SYSTEM_DIR_DCIM", SYSTEM_DIR_DCIM);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "SYSTEM_DIR_DOCUMENTS", SYSTEM_DIR_DOCUMENTS);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "SYSTEM_DIR_DOWNLOADS", SYSTEM_DIR_DOWNLOADS);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "SYSTEM_DIR_MOVIES", SYSTEM_DIR_MOVIES);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "SYSTEM_DIR_MUSIC", SYSTEM_DIR_MUSIC);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "SYSTEM_DIR_PICTURES", SYSTEM_DIR_PICTURES);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "SYSTEM_DIR_RINGTONES", SYSTEM_DIR_RINGTONES);
}
