/*************************************************************************/
/*  resource.h                                                           */
/*************************************************************************/
#ifndef VARLO_CORE_RESOURCE_H
#define VARLO_CORE_RESOURCE_H

// Shared engine data: textures, meshes, scripts, scenes...
//
// A Resource is a Reference with a name, a path and the "changed" signal. A
// resource with a non-empty path is entered in ResourceCache under it, so the
// loaders hand out one live instance per path. The cache holds plain
// pointers: an entry does not keep its resource alive, and a resource takes
// its entry out when its path changes or when it dies.
//
// Invariant: every live resource with a non-empty path is the cache entry
// for that path. Taking over a path that another resource holds therefore
// clears the other resource's path; otherwise the loser, when it changed
// path, would remove the new owner's entry. A loser whose release has begun
// (its last count gone, its destructor running or about to run on another
// thread) is left alone instead: touching it there would race its
// destructor, which takes its entry out only while the entry is still its
// own.
//
// Every access to the cache map holds the global lock, so look-ups from
// loader threads and path changes on the main thread do not race.
//
// Index:
//   ResourceImportMetadata ... how an imported resource was made
//   Resource ................. the base class
//   ResourceCache ............ path -> live resource

#include "core/hash_map.h"
#include "core/map.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/rid.h"
#include "core/set.h"
#include "core/ustring.h"
#include "core/vector.h"

/*************************************************************************/
/*  ResourceImportMetadata                                               */
/*************************************************************************/

// The record of an import: the importer's name, the source files (each with
// the MD5 digest it had at import time, neither computed nor checked here)
// and the importer's options. Options never hold NIL, OBJECT or _RID values:
// a stored record must not name live engine objects.
class ResourceImportMetadata : public Reference {
	OBJ_TYPE(ResourceImportMetadata, Reference);

public:
	// One source file; `md5` is empty when absent.
	struct Source {
		String path;
		String md5;
	};

private:
	Vector<Source> sources; // in the order added
	String editor; // the importer's name
	Map<String, Variant> options; // ascending key order

	// The option keys, ascending, for scripts.
	DVector<String> _get_options() const;

	ResourceImportMetadata(const ResourceImportMetadata &) = delete;
	ResourceImportMetadata &operator=(const ResourceImportMetadata &) = delete;

protected:
	virtual bool _use_builtin_script() const override { return false; }
	static void _bind_methods();

public:
	void set_editor(const String &p_editor);
	String get_editor() const;

	// Appends a source.
	void add_source(const String &p_path, const String &p_md5 = "");
	// The fields of source p_idx; an out-of-range index is reported and
	// answers "".
	String get_source_path(int p_idx) const;
	String get_source_md5(int p_idx) const;
	void set_source_md5(int p_idx, const String &p_md5);
	// Later sources move down by one.
	void remove_source(int p_idx);
	int get_source_count() const;

	// A NIL value removes the key; OBJECT and _RID values are refused.
	void set_option(const String &p_key, const Variant &p_value);
	bool has_option(const String &p_key) const;
	// The stored value; an absent key is printed, reported and answers NIL.
	Variant get_option(const String &p_key) const;
	// Appends every key, ascending.
	void get_options(List<String> *r_options) const;

	ResourceImportMetadata() {}
};

/*************************************************************************/
/*  Resource                                                             */
/*************************************************************************/

class Resource : public Reference {
	OBJ_TYPE(Resource, Reference);

	friend class ResourceCache;

	Set<ObjectID> owners; // registered owners, ascending
	String name;
	String path_cache; // non-empty: the key of this resource in ResourceCache

	// Takes the cache entry under path_cache out, when it is this resource;
	// the caller holds the global lock.
	void _remove_from_cache();

	// set_path for scripts: without and with take-over.
	void _set_path(const String &p_path);
	void _take_over_path(const String &p_path);

	// Deep copy; p_chain lists the resources being copied further up, so a
	// cycle of sub-resources ends instead of recursing without end.
	Ref<Resource> _duplicate(bool p_subresources, Vector<const Resource *> &p_chain) const;

	Resource(const Resource &) = delete;
	Resource &operator=(const Resource &) = delete;

protected:
	virtual bool _use_builtin_script() const override { return true; }
	static void _bind_methods();

public:
	// The extension of the class's native file format ("res").
	virtual String get_base_extension() const { return "res"; }
	// Runs after every change of the path.
	virtual void _resource_path_changed() {}
	virtual bool can_reload_from_file() { return false; }
	virtual void reload_from_file() {}
	// The server-side handle the resource owns; none here.
	virtual RID get_rid() const { return RID(); }

	// Claims "res" for Resource in the type registry; registering a resource
	// class runs the class's own version.
	static void register_custom_data_to_otdb();

	// Moves the resource to p_path in the cache. A path held by another
	// resource is refused (the resource ends without a path) unless
	// p_take_over, which takes the entry and clears the other's path (a
	// dying other is left alone: see above).
	void set_path(const String &p_path, bool p_take_over = false);
	String get_path() const;

	void set_name(const String &p_name);
	String get_name() const;

	// A new resource of the same class with the same stored properties; no
	// path, not cached. With p_subresources, sub-resources are copied deeply
	// (one copy per reference, a cycle shared and reported).
	Ref<Resource> duplicate(bool p_subresources = false) const;

	// Emits "changed".
	void emit_changed();

	void register_owner(Object *p_owner);
	void unregister_owner(Object *p_owner);
	// Calls "resource_changed" on every live owner, ascending ID; a stale ID
	// is reported and kept.
	void notify_change_to_owners();

	// Resources keep no import record: the record is dropped, none reported.
	void set_import_metadata(const Ref<ResourceImportMetadata> &p_metadata);
	Ref<ResourceImportMetadata> get_import_metadata() const;

	Resource() {}
	~Resource();
};

typedef Ref<Resource> RES;

/*************************************************************************/
/*  ResourceCache                                                        */
/*************************************************************************/

// Path -> live resource, one per path. Entries are plain pointers that keep
// nothing alive; Resource maintains them.
class ResourceCache {
	friend class Resource;

	static HashMap<String, Resource *> resources;

public:
	static bool has(const String &p_path);
	// The registered resource with a count of its own, or an empty Ref (also
	// for a resource whose last count is being released).
	static Ref<Resource> get(const String &p_path);
	// Appends a Ref to every registered resource still alive, in map order.
	static void get_cached_resources(List<Ref<Resource>> *p_resources);
	static int get_cached_resource_count();
	// At shut-down: reports resources still registered, then forgets them
	// (they are not touched).
	static void clear();
	static void reload_externals();
	// The OS's resource listings call this; nothing is listed.
	static void dump(const char *p_file = nullptr, bool p_short = false);
};

#endif // VARLO_CORE_RESOURCE_H
