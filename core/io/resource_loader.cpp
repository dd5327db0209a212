/*************************************************************************/
/*  resource_loader.cpp                                                  */
/*************************************************************************/
#include "core/io/resource_loader.h"

#include "core/io/resource_path_localize.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/os/schedule_perturb.h"
#include "core/os/semaphore.h"
#include "core/os/served_wait.h"
#include "core/os/thread.h"
#include "core/path_remap.h"
#include "core/print_string.h"

/*************************************************************************/
/*  ResourceInteractiveLoader                                            */
/*************************************************************************/

Error ResourceInteractiveLoader::wait() {
	Error err = poll();
	while (err == OK)
		err = poll();
	return err;
}

void ResourceInteractiveLoader::_bind_methods() {
	ObjectTypeDB::bind_method("get_resource", &ResourceInteractiveLoader::get_resource);
	ObjectTypeDB::bind_method("poll", &ResourceInteractiveLoader::poll);
	ObjectTypeDB::bind_method("wait", &ResourceInteractiveLoader::wait);
	ObjectTypeDB::bind_method("get_stage", &ResourceInteractiveLoader::get_stage);
	ObjectTypeDB::bind_method("get_stage_count", &ResourceInteractiveLoader::get_stage_count);
}

/*************************************************************************/
/*  ResourceFormatLoader                                                 */
/*************************************************************************/

Ref<ResourceInteractiveLoader> ResourceFormatLoader::load_interactive(const String &p_path) {
	RES res = load(p_path, "");
	if (res.is_null())
		return Ref<ResourceInteractiveLoader>();

	Ref<ResourceInteractiveLoaderDefault> ril = memnew(ResourceInteractiveLoaderDefault);
	ril->resource = res;
	return ril;
}

RES ResourceFormatLoader::load(const String &p_path, const String &p_original_path) {
	Ref<ResourceInteractiveLoader> ril = load_interactive(p_path);
	if (ril.is_null())
		return RES();
	ril->set_local_path(p_original_path);

	while (true) {
		Error err = ril->poll();
		if (err == ERR_FILE_EOF)
			return ril->get_resource();
		if (err != OK)
			ResourceLoader::note_load_error(err);
		ERR_FAIL_COND_V(err!=OK, RES());
	}
}

void ResourceFormatLoader::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type == "" || handles_type(p_type))
		get_recognized_extensions(p_extensions);
}

bool ResourceFormatLoader::recognize(const String &p_extension) const {
	List<String> extensions;
	get_recognized_extensions(&extensions);
	String ext = p_extension.extension();
	for (const List<String>::Element *E = extensions.front(); E; E = E->next()) {
		if (E->get().nocasecmp_to(ext) == 0)
			return true;
	}
	return false;
}

/*************************************************************************/
/*  ResourceLoader                                                       */
/*************************************************************************/

ResourceFormatLoader *ResourceLoader::loader[ResourceLoader::MAX_LOADERS] = {};
int ResourceLoader::loader_count = 0;
ResourceLoadErrorNotify ResourceLoader::err_notify = nullptr;
void *ResourceLoader::err_notify_ud = nullptr;
bool ResourceLoader::abort_on_missing_resource = true;

namespace {

// One load in progress on this thread, or the purpose a caller gave for the
// loads below it; on the stack of whoever made it, linked from the newest.
struct ResourceLoadFrame {
	ResourceLoadFrame *outer = nullptr;
	String path; // the resource being loaded; empty for a purpose
	String purpose; // a caller's words; empty for a load
	String failed_use; // the first resource it uses that could not be loaded
	Error error = OK; // why its format loader gave nothing, when it said
	int error_line = 0; // where in a text file it found the damage; 0: not said
};

thread_local ResourceLoadFrame *resource_load_top = nullptr;

// Lists a load for its lifetime.
struct ResourceLoadScope {
	ResourceLoadFrame frame;
	explicit ResourceLoadScope(const String &p_path) {
		frame.path = p_path;
		frame.outer = resource_load_top;
		resource_load_top = &frame;
	}
	~ResourceLoadScope() { resource_load_top = frame.outer; }
};

// The plain line after the report of a failed load: which file, who used
// it, why. The load that used it fails in turn, and its line names this one.
void resource_loader_print_failure(ResourceLoadFrame &p_frame, const String &p_reason) {
	String line = "cannot load '" + p_frame.path + "'";
	ResourceLoadFrame *outer = p_frame.outer;
	if (outer && outer->path != "")
		line += ", used by '" + outer->path + "'";
	else if (outer)
		line += ", " + outer->purpose;
	line += ": " + p_reason;
	if (OS::get_singleton())
		OS::get_singleton()->print("%s\n", line.utf8().get_data());
	if (outer && outer->path != "" && outer->failed_use == "")
		outer->failed_use = p_frame.path;
}

// The path the file system reads for p_local_path.
String resource_loader_remapped(const String &p_local_path) {
	PathRemap *remap = PathRemap::get_singleton();
	return remap ? remap->get_remap(p_local_path) : p_local_path;
}

bool resource_loader_verbose() {
	OS *os = OS::get_singleton();
	return os && os->is_stdout_verbose();
}

struct ResourceLoadThread;

// A cached load of one path under way: the thread that claimed it reads the
// file, and a thread asking for the path meanwhile waits for its result.
// Listed in resource_load_claims from claim to release; freed by the last
// of its loader and its waiters to let it go. Every field is under the
// global lock.
struct ResourceLoadClaim {
	ResourceLoadClaim *next = nullptr;
	String path; // localized
	ResourceLoadThread *owner = nullptr; // the claiming thread's, alive until release
	Semaphore *done = nullptr; // made by the first waiter that sleeps on it; posted once per waiter at release
	int waiters = 0; // not yet woken and gone
	bool released = false;
	RES result; // from release on; null when the load failed
	// Claims of other threads whose unfinished resource this load took
	// where waiting would have closed a circle (resource_load_begin): its
	// owner waits for each, as one of its waiters, once it has released
	// this one, which those loads wait for in turn.
	Vector<ResourceLoadClaim *> then_await;

	~ResourceLoadClaim() {
		if (done)
			memdelete(done);
	}
};

// What other threads see of this thread's loads: the claim it waits for.
struct ResourceLoadThread {
	ResourceLoadClaim *waits_for = nullptr; // under the global lock
};

thread_local ResourceLoadThread resource_load_thread;
ResourceLoadClaim *resource_load_claims = nullptr; // under the global lock

// The claim of this thread that waiting for p_claim would wait for: p_claim
// itself when it is ours (a load inside our own load of the path), or the
// one of ours that its owner waits for through the owners of further
// claims; null when the wait closes no circle. Under the global lock. The
// walk ends: no wait is ever entered that would close a circle. A released
// claim ends it too; its owner may be gone, and its waiters are about to
// run.
ResourceLoadClaim *resource_load_circle(ResourceLoadClaim *p_claim) {
	for (ResourceLoadClaim *c = p_claim; c && !c->released; c = c->owner->waits_for) {
		if (c->owner == &resource_load_thread)
			return c;
	}
	return nullptr;
}

// Whether p_claim (a ResourceLoadClaim) was released: the served wait's
// question.
bool resource_load_claim_released(void *p_claim) {
	GLOBAL_LOCK_FUNCTION
	return static_cast<ResourceLoadClaim *>(p_claim)->released;
}

// Waits for the release of p_claim, whose waiters count this thread and for
// which resource_load_thread.waits_for was set in the same hold of the
// global lock as the look for a circle; then lets go of it. r_res gets its
// result.
void resource_load_sleep(ResourceLoadClaim *p_claim, RES &r_res) {
	SCHEDULE_PERTURB("load: wait");
	if (!ServedWait::serve_until(&resource_load_claim_released, p_claim))
		p_claim->done->wait();
	SCHEDULE_PERTURB("load: woken");
	bool last = false;
	{
		GLOBAL_LOCK_FUNCTION
		resource_load_thread.waits_for = nullptr;
		r_res = p_claim->result;
		last = --p_claim->waiters == 0;
	}
	if (last)
		memdelete(p_claim);
}

// Has the claim p_ours of this thread wait for p_claim, whose waiters count
// this thread once for it, when it is released. Under the global lock.
void resource_load_await_after(ResourceLoadClaim *p_ours, ResourceLoadClaim *p_claim) {
	if (p_ours->then_await.find(p_claim) >= 0)
		p_claim->waiters--; // awaited once already; the other count stays
	else
		p_ours->then_await.push_back(p_claim);
}

// How a cached load of a path begins (resource_load_begin).
enum ResourceLoadStart {
	RESOURCE_LOAD_CACHED, // the cache's resource: finished, or one this thread's loads see unfinished, as on one thread
	RESOURCE_LOAD_WAITED, // another thread's load of the path ended: its result, null when it failed
	RESOURCE_LOAD_CLAIMED, // ours to read and to end with resource_load_end
	RESOURCE_LOAD_UNCLAIMED, // ours to read without a claim
};

// Looks p_path up in the loads under way and in the cache in one hold of
// the global lock, so no other load of the path can come between the two,
// and waits (outside it) for another thread's load. The loads under way
// come first: a format names its resource before it has filled it (a
// script takes its path before it compiles, for its own relative paths
// and for the scripts that preload it back), and that resource is handed
// to no other thread until the load has ended. Where the wait would close
// a circle (the load is this thread's own, or one that waits for this
// thread), this load sees what it would on one thread: the unfinished
// resource when it has the path, else the file read anew, which the
// formats refuse as a circle; and one taken from another thread is waited
// for once the claim of ours it waits for is released. r_res gets the
// resource, *r_claim (when r_claim is not null; null: claim nothing) the
// claim made, r_dying whether the cache holds a resource whose last count
// is going: it is not handed out again, the file is read anew and the new
// resource takes the path over.
ResourceLoadStart resource_load_begin(const String &p_path, RES &r_res, ResourceLoadClaim **r_claim, bool &r_dying) {
	SCHEDULE_PERTURB("load: claim");
	ResourceLoadClaim *claim = nullptr;
	{
		GLOBAL_LOCK_FUNCTION
		claim = resource_load_claims;
		while (claim && claim->path != p_path)
			claim = claim->next;
		ResourceLoadClaim *ours = claim ? resource_load_circle(claim) : nullptr;
		if (!claim || ours) {
			r_res = ResourceCache::get(p_path);
			if (r_res.is_valid() && ours && ours != claim) {
				// Another thread's unfinished resource: its owner waits for
				// `ours`, so this thread waits for it once that is released.
				if (!claim->done)
					claim->done = Semaphore::create();
				if (claim->done) {
					claim->waiters++;
					resource_load_await_after(ours, claim);
				}
			}
			if (r_res.is_valid())
				return RESOURCE_LOAD_CACHED;
			r_dying = ResourceCache::has(p_path);
			if (claim || !r_claim)
				return RESOURCE_LOAD_UNCLAIMED;
			*r_claim = memnew(ResourceLoadClaim);
			(*r_claim)->path = p_path;
			(*r_claim)->owner = &resource_load_thread;
			(*r_claim)->next = resource_load_claims;
			resource_load_claims = *r_claim;
			return RESOURCE_LOAD_CLAIMED;
		}
		// In the default thread model the visual server runs the calls of
		// other threads on the main thread, so the loading thread may be
		// waiting for it (a material, a shader, a batch of textures): that
		// thread waits serving those calls.
		if (!ServedWait::is_serving_thread() && !claim->done) {
			claim->done = Semaphore::create();
			if (!claim->done)
				return RESOURCE_LOAD_UNCLAIMED; // reported: no semaphores to wait with
		}
		claim->waiters++;
		resource_load_thread.waits_for = claim;
	}
	resource_load_sleep(claim, r_res);
	return RESOURCE_LOAD_WAITED;
}

// Ends p_claim with the result of its load (the path already given to it)
// and wakes the threads waiting for it; then waits for the loads whose
// unfinished resources the load took (then_await), each in turn: one that
// would still close a circle, through a claim of an outer load of this
// thread, is waited for when that one is released instead.
void resource_load_end(ResourceLoadClaim *p_claim, const RES &p_res) {
	SCHEDULE_PERTURB("load: release");
	bool last = false;
	Vector<ResourceLoadClaim *> then_await;
	{
		GLOBAL_LOCK_FUNCTION
		ResourceLoadClaim **at = &resource_load_claims;
		while (*at != p_claim)
			at = &(*at)->next;
		*at = p_claim->next;
		p_claim->released = true;
		p_claim->result = p_res;
		then_await = p_claim->then_await;
		// The serving thread, when it is a waiter, waits without the
		// semaphore (and may be the only waiter).
		for (int i = 0; p_claim->done && i < p_claim->waiters; i++)
			p_claim->done->post();
		last = p_claim->waiters == 0;
	}
	// A serving thread among the waiters asks again.
	ServedWait::wake();
	if (last)
		memdelete(p_claim);
	for (int i = 0; i < then_await.size(); i++) {
		ResourceLoadClaim *claim = then_await[i];
		{
			GLOBAL_LOCK_FUNCTION
			ResourceLoadClaim *ours = resource_load_circle(claim);
			if (ours) {
				resource_load_await_after(ours, claim);
				continue;
			}
			resource_load_thread.waits_for = claim;
		}
		RES finished;
		resource_load_sleep(claim, finished);
	}
}

// Ends the claim of a load, when it made one, as the load returns: with
// `result`, which stays null unless the load gave a resource. The load's
// failure line is printed by then, before any waiter tries again.
struct ResourceLoadClaimScope {
	ResourceLoadClaim *claim = nullptr;
	RES result;

	~ResourceLoadClaimScope() {
		if (claim)
			resource_load_end(claim, result);
	}
};

} // namespace

String ResourceLoader::_localize(const String &p_path) {
	if (p_path.is_rel_path())
		return "res://" + p_path;
	return resource_localize_path(p_path);
}

void ResourceLoader::add_resource_format_loader(ResourceFormatLoader *p_format_loader) {
	ERR_FAIL_COND(loader_count >= MAX_LOADERS);
	loader[loader_count++] = p_format_loader;
}

void ResourceLoader::remove_resource_format_loader(ResourceFormatLoader *p_format_loader) {
	int at = 0;
	while (at < loader_count && loader[at] != p_format_loader)
		at++;
	ERR_FAIL_COND(at == loader_count);
	for (int i = at + 1; i < loader_count; i++)
		loader[i - 1] = loader[i];
	loader[--loader_count] = nullptr;
}

// Why no loader produced the resource of p_frame from p_remapped_path.
String ResourceLoader::_failure_reason(const String &p_remapped_path, const String &p_type_hint, bool p_known_extension, bool p_tried, const String &p_failed_use, Error p_error) {
	// extension() answers the whole text when there is no ".".
	String file = p_remapped_path.get_file();
	String extension = file.find(".") >= 0 ? file.extension() : String();
	if (!p_tried && extension == "")
		return "the file name has no extension, so no loader knows its kind";
	if (!p_tried && p_known_extension)
		return "no loader reads a " + p_type_hint + " from '." + extension + "' files";
	if (!p_tried)
		return "no loader reads '." + extension + "' files";
	if (!FileAccess::exists(p_remapped_path))
		return "file not found";
	if (p_failed_use != "")
		return "it uses '" + p_failed_use + "', which cannot be loaded";
	return describe_load_error(p_error);
}

String ResourceLoader::describe_load_error(Error p_error) {
	switch (p_error) {
		case OK:
			return "the file holds nothing this engine reads (damaged, cut short or of another kind)";
		case ERR_FILE_CORRUPT:
		case ERR_FILE_EOF:
			return "the file is damaged or cut short";
		case ERR_FILE_UNRECOGNIZED:
			return "the file is not of the kind its name says";
		case ERR_PARSE_ERROR:
			return "the file has errors (reported above)";
		case ERR_FILE_CANT_OPEN:
		case ERR_FILE_CANT_READ:
		case ERR_FILE_NO_PERMISSION:
			return "the file cannot be read";
		case ERR_OUT_OF_MEMORY:
			return "out of memory";
		default:
			return "the file cannot be read as a resource (error " + itos(p_error) + ")";
	}
}

void ResourceLoader::note_load_error(Error p_error) {
	ResourceLoadFrame *top = resource_load_top;
	if (top && top->path != "" && top->error == OK)
		top->error = p_error;
}

void ResourceLoader::note_load_error_line(int p_line) {
	ResourceLoadFrame *top = resource_load_top;
	if (top && top->path != "" && top->error_line == 0)
		top->error_line = p_line;
}

RES ResourceLoader::load(const String &p_path, const String &p_type_hint, bool p_no_cache) {
	String local_path = find_complete_path(_localize(p_path), p_type_hint);
	if (local_path == "") {
		_ERR_REPORT("Condition ' local_path == \"\" ' is true. returned: RES()");
		ResourceLoadScope scope(_localize(p_path));
		resource_loader_print_failure(scope.frame, "no file of that name has an extension a loader reads");
		return RES();
	}

	bool dying_entry = false;
	ResourceLoadClaimScope claimed;
	while (!p_no_cache) {
		RES res;
		ResourceLoadStart start = resource_load_begin(local_path, res, &claimed.claim, dying_entry);
		if (start == RESOURCE_LOAD_CACHED || (start == RESOURCE_LOAD_WAITED && res.is_valid())) {
			if (resource_loader_verbose())
				print_line("load resource: " + local_path + " (cached)");
			return res;
		}
		// A load waited for that failed is tried again, here: this load
		// then reports its own failure, naming who asked for it.
		if (start != RESOURCE_LOAD_WAITED)
			break;
	}

	String remapped_path = resource_loader_remapped(local_path);
	if (resource_loader_verbose())
		print_line("load resource: " + remapped_path);
	String extension = remapped_path.extension();

	ResourceLoadScope scope(local_path);
	bool known_extension = false;
	bool tried = false;
	bool missing_said = false;
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize(extension))
			continue;
		known_extension = true;
		if (p_type_hint != "" && !loader[i]->handles_type(p_type_hint))
			continue;
		if (!tried) {
			tried = true;
			// A missing file is the common mistake: its line leads, and the
			// format loaders' reports of the same failure follow it.
			missing_said = !FileAccess::exists(remapped_path);
			if (missing_said)
				resource_loader_print_failure(scope.frame, "file not found");
		}
		RES res = loader[i]->load(remapped_path, local_path);
		if (res.is_null())
			continue;
		if (!p_no_cache)
			res->set_path(local_path, dying_entry);
		// Named, and handed to waiters only once the claim is released.
		SCHEDULE_PERTURB("load: named");
		claimed.result = res;
		return res;
	}

	_ERR_REPORT("Method/Function Failed, returning: RES()");
	if (missing_said)
		return RES();
	String reason = _failure_reason(remapped_path, p_type_hint, known_extension, tried, scope.frame.failed_use, scope.frame.error);
	// Where the damage is, unless a resource it uses is what failed.
	if (scope.frame.error_line > 0 && scope.frame.failed_use == "")
		reason += " (at line " + itos(scope.frame.error_line) + ")";
	resource_loader_print_failure(scope.frame, reason);
	return RES();
}

Ref<ResourceInteractiveLoader> ResourceLoader::load_interactive(const String &p_path, const String &p_type_hint, bool p_no_cache) {
	String local_path = find_complete_path(_localize(p_path), p_type_hint);
	ERR_FAIL_COND_V(local_path == "", Ref<ResourceInteractiveLoader>());

	bool dying_entry = false;
	while (!p_no_cache) {
		// A load of the path under way is waited for as load() does: its
		// resource is not handed out unfinished.
		RES cached;
		ResourceLoadStart start = resource_load_begin(local_path, cached, nullptr, dying_entry);
		if (cached.is_valid()) {
			if (resource_loader_verbose())
				print_line("load resource: " + local_path + " (cached)");
			Ref<ResourceInteractiveLoaderDefault> ril = memnew(ResourceInteractiveLoaderDefault);
			ril->resource = cached;
			return ril;
		}
		if (start != RESOURCE_LOAD_WAITED)
			break;
	}

	String remapped_path = resource_loader_remapped(local_path);
	if (resource_loader_verbose())
		print_line("load resource: " + remapped_path);
	String extension = remapped_path.extension();

	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize(extension))
			continue;
		if (p_type_hint != "" && !loader[i]->handles_type(p_type_hint))
			continue;
		Ref<ResourceInteractiveLoader> ril = loader[i]->load_interactive(remapped_path);
		if (ril.is_null())
			continue;
		// Without the cache the loader is not told where the result
		// belongs, so it does not claim the path.
		if (!p_no_cache)
			ril->set_local_path(local_path);
		return ril;
	}

	ERR_FAIL_V(Ref<ResourceInteractiveLoader>());
}

String ResourceLoader::find_complete_path(const String &p_path, const String &p_type) {
	if (!p_path.ends_with("*"))
		return p_path;

	String base = p_path.substr(0, p_path.length() - 1);
	List<String> extensions;
	get_recognized_extensions_for_type(p_type, &extensions);

	PathRemap *remap = PathRemap::get_singleton();
	List<String> candidates;
	for (const List<String>::Element *E = extensions.front(); E; E = E->next()) {
		// The "*" stands for the extension alone: no dot is added.
		String candidate = base + E->get();
		if ((remap && remap->has_remap(candidate)) || FileAccess::exists(candidate))
			candidates.push_back(candidate);
	}

	if (candidates.empty())
		return "";
	if (candidates.size() == 1 || p_type == "")
		return candidates.front()->get();

	for (const List<String>::Element *E = candidates.front(); E; E = E->next()) {
		if (ObjectTypeDB::is_type(get_resource_type(E->get()), p_type))
			return E->get();
	}
	return "";
}

String ResourceLoader::guess_full_filename(const String &p_path, const String &p_type) {
	return find_complete_path(_localize(p_path), p_type);
}

void ResourceLoader::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) {
	for (int i = 0; i < loader_count; i++)
		loader[i]->get_recognized_extensions_for_type(p_type, p_extensions);
}

String ResourceLoader::get_resource_type(const String &p_path) {
	String local_path = _localize(p_path);
	for (int i = 0; i < loader_count; i++) {
		String type = loader[i]->get_resource_type(local_path);
		if (type != "")
			return type;
	}
	return "";
}

void ResourceLoader::get_dependencies(const String &p_path, List<String> *p_dependencies) {
	String remapped_path = resource_loader_remapped(_localize(p_path));
	String extension = remapped_path.extension();
	for (int i = 0; i < loader_count; i++) {
		if (loader[i]->recognize(extension))
			loader[i]->get_dependencies(remapped_path, p_dependencies);
	}
}

Ref<ResourceImportMetadata> ResourceLoader::load_import_metadata(const String &p_path) {
	String local_path = _localize(p_path);
	// The record belongs to the named file, not to what a remap reads.
	String extension = p_path.extension();
	Ref<ResourceImportMetadata> result;
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize(extension))
			continue;
		if (loader[i]->load_import_metadata(local_path, result) == OK)
			break;
	}
	return result;
}

/*************************************************************************/
/*  ResourceLoadPurpose                                                  */
/*************************************************************************/

ResourceLoadPurpose::ResourceLoadPurpose(const String &p_purpose) {
	ResourceLoadFrame *f = memnew(ResourceLoadFrame);
	f->purpose = p_purpose;
	f->outer = resource_load_top;
	resource_load_top = f;
	frame = f;
}

ResourceLoadPurpose::~ResourceLoadPurpose() {
	ResourceLoadFrame *f = (ResourceLoadFrame *)frame;
	resource_load_top = f->outer;
	memdelete(f);
}

void ResourceLoader::notify_load_error(const String &p_err) {
	if (err_notify)
		err_notify(err_notify_ud, p_err);
}

void ResourceLoader::set_error_notify_func(void *p_ud, ResourceLoadErrorNotify p_err_notify) {
	err_notify = p_err_notify;
	err_notify_ud = p_ud;
}

void ResourceLoader::set_abort_on_missing_resources(bool p_abort) {
	abort_on_missing_resource = p_abort;
}

bool ResourceLoader::get_abort_on_missing_resources() {
	return abort_on_missing_resource;
}
