/*************************************************************************/
/*  resource_loader.h                                                    */
/*************************************************************************/
#ifndef VARLO_CORE_IO_RESOURCE_LOADER_H
#define VARLO_CORE_IO_RESOURCE_LOADER_H

// The resource loader registry: the format loaders that turn files into
// resources, asked in the order they were added. The registry does not own
// them; whoever adds a loader deletes it at shut-down.
//
// Every load shares the same path rules: a relative path means "res://"
// plus the path, an absolute one is localized to "res://" form, a trailing
// "*" stands for any extension a loader knows, the localized path is looked
// up in ResourceCache, and the file actually read is the one PathRemap names
// for it. Among the loaders that recognize the remapped file's extension
// (and handle the type hint, when one is given) the first to produce a
// resource wins, so the order of registration is behaviour.
//
// The tables are filled at start-up and only read afterwards, all on the
// main thread: they take no lock. The cache takes its own.
//
// Loads run on any thread, and the cache gives one resource per path. A
// load of a path that another thread is loading waits for that load and
// takes its result instead of reading the file again: a second read would
// make a second resource, which could not take the path the first holds.
// It waits even when the resource already holds the path: a format names
// its resource before it has filled it (a script takes its path before it
// compiles), and a resource is handed to no other thread before its load
// has ended. When the load waited for fails, the waiter reads the file
// itself and reports its own failure. The list of loads under way is kept
// under the global lock, which is never held while a format loader runs,
// so a load of one path holds up no load of another.
//
// A load never waits for one it would hold up in turn: a load inside a load
// of the same path on its thread, or a circle of loads on several threads
// at once, goes ahead as it would on one thread. It takes the unfinished
// resource when that has its path already (two scripts that preload each
// other), and otherwise reads the file, where the formats refuse the
// circle. A thread that took another thread's unfinished resource then
// waits for that load once it has released its own load that the other
// waits for (or, were the wait still to close a circle, an outer load of
// its own), so a load asked for outside any load returns finished
// resources only.
//
// The main thread waits too. In the visual server's one-thread model the
// loading thread may itself be waiting for the main thread's next frame
// (the calls it queues for the visual server): there the main thread waits
// serving those calls (ServedWait), so neither waits for ever.
//
// Index:
//   ResourceInteractiveLoader ........ a load in stages
//   ResourceInteractiveLoaderDefault . a load that is already complete
//   ResourceFormatLoader ............. one file format's loader
//   ResourceLoadPurpose .............. who asked for the loads below it
//   ResourceLoader ................... the registry
//
// A load that fails makes the fixed failure report, then one plain line
// that names the file, who used it and why it gave nothing:
//   cannot load 'res://ball.png', used by 'res://main.xml': file not found
// A file that is not there has its line first, before the format loaders'
// reports of the same failure: the one line a person acts on leads.

#include "core/list.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/ustring.h"

/*************************************************************************/
/*  ResourceInteractiveLoader                                            */
/*************************************************************************/

// Loads one resource step by step: poll() does one stage and answers OK
// while stages remain, ERR_FILE_EOF once the resource is ready, anything
// else on failure. Dropping the last reference abandons the load.
class ResourceInteractiveLoader : public Reference {
	OBJ_TYPE(ResourceInteractiveLoader, Reference);

protected:
	static void _bind_methods();

public:
	// The "res://" path the loaded resource will be known under.
	virtual void set_local_path(const String &p_local_path) = 0;
	// The result; valid once poll() has answered ERR_FILE_EOF.
	virtual Ref<Resource> get_resource() = 0;
	// Performs one stage (see above).
	virtual Error poll() = 0;
	// Stages done so far.
	virtual int get_stage() const = 0;
	// Total number of stages.
	virtual int get_stage_count() const = 0;
	// Polls until the answer is not OK and returns it: ERR_FILE_EOF on
	// success.
	virtual Error wait();

	ResourceInteractiveLoader() {}
};

/*************************************************************************/
/*  ResourceInteractiveLoaderDefault                                     */
/*************************************************************************/

// Stands for a load that has nothing left to do: a cached resource, or the
// result of a format that only loads at once.
class ResourceInteractiveLoaderDefault : public ResourceInteractiveLoader {
	OBJ_TYPE(ResourceInteractiveLoaderDefault, ResourceInteractiveLoader);

public:
	Ref<Resource> resource; // the finished result; null after construction

	// The resource already has its path: ignored.
	virtual void set_local_path(const String &p_local_path) override {}
	virtual Ref<Resource> get_resource() override { return resource; }
	// Done at once.
	virtual Error poll() override { return ERR_FILE_EOF; }
	virtual int get_stage() const override { return 1; }
	virtual int get_stage_count() const override { return 1; }

	ResourceInteractiveLoaderDefault() {}
};

/*************************************************************************/
/*  ResourceFormatLoader                                                 */
/*************************************************************************/

// One file format's loader. A format overrides at least one of load and
// load_interactive: each default is written in terms of the other. Every
// format also answers get_recognized_extensions, handles_type and
// get_resource_type; their defaults here claim nothing, so a format that
// forgets one is simply never chosen.
class ResourceFormatLoader {
public:
	// A load in stages of the file at p_path. The default loads at once
	// through load(p_path) and wraps the result; null when that fails.
	virtual Ref<ResourceInteractiveLoader> load_interactive(const String &p_path);
	// The resource in the file at p_path, to be known as p_original_path.
	// The default polls load_interactive(p_path) to the end; null on
	// failure.
	virtual RES load(const String &p_path, const String &p_original_path = "");
	// Appends the extensions (without the dot) the format reads.
	virtual void get_recognized_extensions(List<String> *p_extensions) const {}
	// Appends get_recognized_extensions when p_type is "" or handled, and
	// nothing otherwise.
	virtual void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const;
	// True when the extension of p_extension (the text after the last ".",
	// or all of it) is one of ours, ignoring case.
	bool recognize(const String &p_extension) const;
	// Whether the format can produce a resource of type p_type.
	virtual bool handles_type(const String &p_type) const { return false; }
	// The type name of the resource in the file at p_path; "" when the file
	// is not of this format or cannot be read.
	virtual String get_resource_type(const String &p_path) const { return ""; }
	// Appends the paths of the resources the file at p_path refers to; the
	// default appends nothing.
	virtual void get_dependencies(const String &p_path, List<String> *p_dependencies) {}
	// Fills r_var with the import record of the file at p_path; the default
	// answers ERR_UNAVAILABLE and leaves r_var alone.
	virtual Error load_import_metadata(const String &p_path, Ref<ResourceImportMetadata> &r_var) const { return ERR_UNAVAILABLE; }

	virtual ~ResourceFormatLoader() {}
};

// Called with the user data and a message for every resource that a format
// reader could not load and went on without.
typedef void (*ResourceLoadErrorNotify)(void *p_ud, const String &p_text);

/*************************************************************************/
/*  ResourceLoadPurpose                                                  */
/*************************************************************************/

// While it lives, a load made on this thread outside any other load says
// in its failure line who asked for it: p_purpose follows the path, as in
// "cannot load 'res://main.xml', named by application/main_scene in
// engine.cfg: file not found". A load inside another load names that one
// ("used by 'res://main.xml'") instead. Scoped; nests.
class ResourceLoadPurpose {
	const void *frame;

public:
	explicit ResourceLoadPurpose(const String &p_purpose);
	~ResourceLoadPurpose();

	ResourceLoadPurpose(const ResourceLoadPurpose &) = delete;
	ResourceLoadPurpose &operator=(const ResourceLoadPurpose &) = delete;
};

/*************************************************************************/
/*  ResourceLoader                                                       */
/*************************************************************************/

class ResourceLoader {
	enum {
		MAX_LOADERS = 64
	};

	static ResourceFormatLoader *loader[MAX_LOADERS]; // in the order added
	static int loader_count;
	static ResourceLoadErrorNotify err_notify;
	static void *err_notify_ud;
	static bool abort_on_missing_resource;

	// p_path as "res://" path: relative paths are taken under "res://".
	static String _localize(const String &p_path);
	// Why no loader produced a resource from p_remapped_path: no loader for
	// its extension (p_known_extension: one, but not for p_type_hint), the
	// file missing, a resource it uses, or what the loader noted.
	static String _failure_reason(const String &p_remapped_path, const String &p_type_hint, bool p_known_extension, bool p_tried, const String &p_failed_use, Error p_error);

public:
	// Appends p_format_loader (not taken over); a full table reports and
	// ignores it.
	static void add_resource_format_loader(ResourceFormatLoader *p_format_loader);
	// Takes p_format_loader out of the table (not deleted: the caller may
	// then delete it), the others keeping their order; one not in the table
	// is reported.
	static void remove_resource_format_loader(ResourceFormatLoader *p_format_loader);

	// The resource at p_path: from the cache unless p_no_cache, else from
	// the first loader that recognizes the remapped file's extension,
	// handles p_type_hint (when not "") and produces it. Null, reported,
	// when none does. A load of the path under way on another thread is
	// waited for (see above).
	static RES load(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false);
	// As load, but hands back the loader to poll; a cached resource comes
	// as a loader that is already done, and a load of the path under way is
	// waited for as by load. It claims no load of the path for others to
	// wait for: its loader is polled later, or never, by whoever holds it,
	// so what that loader names is handed out as the cache holds it.
	static Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false);

	// p_path unless it ends with "*"; then the first existing (or remapped)
	// path with the "*" replaced by an extension of a loader for p_type, in
	// loader order, preferring one whose file holds a p_type when several
	// exist. "" when none does.
	static String find_complete_path(const String &p_path, const String &p_type);
	// find_complete_path of the localized p_path.
	static String guess_full_filename(const String &p_path, const String &p_type);

	// Appends every loader's extensions for p_type, in loader order;
	// duplicates kept.
	static void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions);
	// The first non-empty type any loader reports for the file; "" if none.
	static String get_resource_type(const String &p_path);
	// Appends what every loader of the remapped file's extension lists.
	static void get_dependencies(const String &p_path, List<String> *p_dependencies);
	// The import record from the first loader of the extension that has
	// one; null when none does.
	static Ref<ResourceImportMetadata> load_import_metadata(const String &p_path);

	// A format loader tells why the file it reads right now gave no
	// resource; the failure line of the load says it in plain words.
	static void note_load_error(Error p_error);
	// A loader of a text format tells the line where it found the damage;
	// the failure line of the load then names it.
	static void note_load_error_line(int p_line);
	// The plain words for why a format loader refused a file (p_error as
	// it noted it; OK when it said nothing).
	static String describe_load_error(Error p_error);

	// Passes p_err to the notification function, when one is set.
	static void notify_load_error(const String &p_err);
	// Sets the notification function and its user data; null removes it.
	static void set_error_notify_func(void *p_ud, ResourceLoadErrorNotify p_err_notify);

	// Whether a format reader fails a load when a resource the file refers
	// to cannot be loaded (true), or notifies and goes on without it.
	static void set_abort_on_missing_resources(bool p_abort);
	static bool get_abort_on_missing_resources();
};

#endif // VARLO_CORE_IO_RESOURCE_LOADER_H
