/*************************************************************************/
/*  resource.cpp                                                         */
/*************************************************************************/
#include "core/resource.h"

#include "core/core_string_names.h"
#include "core/object_type_db.h"
#include "core/print_string.h"
#include "core/safe_refcount.h"

/*************************************************************************/
/*  ResourceImportMetadata                                               */
/*************************************************************************/

void ResourceImportMetadata::set_editor(const String &p_editor) {
	editor = p_editor;
}

String ResourceImportMetadata::get_editor() const {
	return editor;
}

void ResourceImportMetadata::add_source(const String &p_path, const String &p_md5) {
	Source s;
	s.path = p_path;
	s.md5 = p_md5;
	sources.push_back(s);
}

String ResourceImportMetadata::get_source_path(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, sources.size(), String());
	return sources[p_idx].path;
}

String ResourceImportMetadata::get_source_md5(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, sources.size(), String());
	return sources[p_idx].md5;
}

void ResourceImportMetadata::set_source_md5(int p_idx, const String &p_md5) {
	ERR_FAIL_INDEX(p_idx, sources.size());
	sources[p_idx].md5 = p_md5;
}

void ResourceImportMetadata::remove_source(int p_idx) {
	ERR_FAIL_INDEX(p_idx, sources.size());
	sources.remove(p_idx);
}

int ResourceImportMetadata::get_source_count() const {
	return sources.size();
}

void ResourceImportMetadata::set_option(const String &p_key, const Variant &p_value) {
	if (p_value.get_type() == Variant::NIL) {
		options.erase(p_key);
		return;
	}
	// A stored record must not name live engine objects.
	ERR_FAIL_COND(p_value.get_type() == Variant::OBJECT);
	ERR_FAIL_COND(p_value.get_type() == Variant::_RID);
	options[p_key] = p_value;
}

bool ResourceImportMetadata::has_option(const String &p_key) const {
	return options.has(p_key);
}

Variant ResourceImportMetadata::get_option(const String &p_key) const {
	if (!options.has(p_key))
		print_line(p_key); // names the missing key before the report
	ERR_FAIL_COND_V(!options.has(p_key), Variant());
	return options[p_key];
}

void ResourceImportMetadata::get_options(List<String> *r_options) const {
	for (const Map<String, Variant>::Element *E = options.front(); E; E = E->next())
		r_options->push_back(E->key());
}

DVector<String> ResourceImportMetadata::_get_options() const {
	DVector<String> keys;
	keys.resize(options.size());
	int i = 0;
	for (const Map<String, Variant>::Element *E = options.front(); E; E = E->next())
		keys.set(i++, E->key());
	return keys;
}

void ResourceImportMetadata::_bind_methods() {
	ObjectTypeDB::bind_method("set_editor", &ResourceImportMetadata::set_editor);
	ObjectTypeDB::bind_method("get_editor", &ResourceImportMetadata::get_editor);
	ObjectTypeDB::bind_method("add_source", &ResourceImportMetadata::add_source, "");
	ObjectTypeDB::bind_method("get_source_path", &ResourceImportMetadata::get_source_path);
	ObjectTypeDB::bind_method("get_source_md5", &ResourceImportMetadata::get_source_md5);
	ObjectTypeDB::bind_method("remove_source", &ResourceImportMetadata::remove_source);
	ObjectTypeDB::bind_method("get_source_count", &ResourceImportMetadata::get_source_count);
	ObjectTypeDB::bind_method("set_option", &ResourceImportMetadata::set_option);
	ObjectTypeDB::bind_method("get_option", &ResourceImportMetadata::get_option);
	ObjectTypeDB::bind_method("get_options", &ResourceImportMetadata::_get_options);
}

/*************************************************************************/
/*  Resource                                                             */
/*************************************************************************/

void Resource::_remove_from_cache() {
	// The invariant says the entry is this resource; checking costs nothing
	// next to the erase and keeps another owner's entry safe regardless.
	Resource **entry = ResourceCache::resources.getptr(path_cache);
	if (entry && *entry == this)
		ResourceCache::resources.erase(path_cache);
}

void Resource::set_path(const String &p_path, bool p_take_over) {
	if (path_cache == p_path)
		return;

	Resource *loser = nullptr; // the live resource whose path is taken over, with a count of ours
	{
		GLOBAL_LOCK_FUNCTION

		if (path_cache != "")
			_remove_from_cache();
		path_cache = "";

		Resource **holder = ResourceCache::resources.getptr(p_path);
		if (holder) {
			// A holder whose last count is gone is on its way out, and its
			// path free: a format reading the file anew for a load that
			// takes the path over names its resource so before the load does.
			if (!p_take_over && (*holder)->reference_get_count() != 0) {
				ERR_FAIL_COND(ResourceCache::resources.has( p_path ));
			}
			// The entry keeps the holder's memory while the lock is held: its
			// destructor takes the entry out under this lock. Whether it
			// lives past the lock is settled here, by taking a count: that
			// fails once its last count is gone, when its release has begun
			// on some thread and its destructor may be running. Such a
			// resource is neither called nor written, now or after the lock;
			// its destructor finds the entry no longer its own. A count, not
			// a Ref: a Ref would adopt the birth count of a resource no Ref
			// owns yet and free it under its maker when it went.
			(*holder)->reference();
			if ((*holder)->reference_get_count() != 0) {
				loser = *holder;
				// Keeps the invariant: a path names its cache entry or nothing.
				loser->path_cache = "";
			}
		}

		path_cache = p_path;
		if (path_cache != "")
			ResourceCache::resources[path_cache] = this;
	}

	// Callbacks run outside the lock: they are the classes' own code.
	if (loser) {
		loser->_resource_path_changed();
		if (loser->unreference())
			memdelete(loser);
	}
	_resource_path_changed();
}

void Resource::_set_path(const String &p_path) {
	set_path(p_path, false);
}

void Resource::_take_over_path(const String &p_path) {
	set_path(p_path, true);
}

String Resource::get_path() const {
	return path_cache;
}

void Resource::set_name(const String &p_name) {
	name = p_name;
}

String Resource::get_name() const {
	return name;
}

Ref<Resource> Resource::duplicate(bool p_subresources) const {
	Vector<const Resource *> chain;
	return _duplicate(p_subresources, chain);
}

Ref<Resource> Resource::_duplicate(bool p_subresources, Vector<const Resource *> &p_chain) const {
	List<PropertyInfo> plist;
	get_property_list(&plist);

	Resource *r = Object::cast_to<Resource>(ObjectTypeDB::instance(get_type()));
	ERR_FAIL_COND_V(!r, Ref<Resource>());
	// Held from here on, so the copy is freed if nothing else takes it.
	Ref<Resource> copy(r);

	p_chain.push_back(this);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE))
			continue;
		Variant value = get(E->get().name);
		if (p_subresources && value.get_type() == Variant::OBJECT) {
			Ref<Resource> sr = value;
			if (sr.is_valid()) {
				if (p_chain.find(sr.ptr()) >= 0)
					ERR_PRINT("Sub-resources refer to each other in a cycle: the one closing it is shared, not copied");
				else
					value = sr->_duplicate(true, p_chain);
			}
		}
		r->set(E->get().name, value);
	}
	p_chain.resize(p_chain.size() - 1);

	return copy;
}

void Resource::emit_changed() {
	emit_signal(CoreStringNames::get_singleton()->changed);
}

void Resource::register_owner(Object *p_owner) {
	owners.insert(p_owner->get_instance_ID());
}

void Resource::unregister_owner(Object *p_owner) {
	owners.erase(p_owner->get_instance_ID());
}

void Resource::notify_change_to_owners() {
	// One value for every call. It is counted only when a Ref already owns
	// this resource: adopting a fresh one here would free it as soon as
	// the temporary went.
	Variant self = is_adopted() ? Variant(Ref<Resource>(this)) : Variant((Object *)this);
	for (Set<ObjectID>::Element *E = owners.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->get());
		ERR_CONTINUE(!obj); // the stale ID stays: its owner may be re-made under a new one
		obj->call("resource_changed", self);
	}
}

void Resource::set_import_metadata(const Ref<ResourceImportMetadata> &p_metadata) {
}

Ref<ResourceImportMetadata> Resource::get_import_metadata() const {
	return Ref<ResourceImportMetadata>();
}

void Resource::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("res", get_type_static());
}

void Resource::_bind_methods() {
	ObjectTypeDB::bind_method("set_path", &Resource::_set_path);
	ObjectTypeDB::bind_method("take_over_path", &Resource::_take_over_path);
	ObjectTypeDB::bind_method("get_path", &Resource::get_path);
	ObjectTypeDB::bind_method("set_name", &Resource::set_name);
	ObjectTypeDB::bind_method("get_name", &Resource::get_name);
	ObjectTypeDB::bind_method("get_rid", &Resource::get_rid);
	ObjectTypeDB::bind_method("set_import_metadata", &Resource::set_import_metadata);
	ObjectTypeDB::bind_method("get_import_metadata", &Resource::get_import_metadata);
	ObjectTypeDB::bind_method("duplicate", &Resource::duplicate, false);

	ObjectTypeDB::add_signal(get_type_static(), MethodInfo("changed"));

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::STRING, "resource/path", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_path", "get_path");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::STRING, "resource/name", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_name", "get_name");
}

Resource::~Resource() {
	// No other thread writes the path of a resource whose release has begun
	// (set_path), so it is read without the lock.
	if (path_cache != "") {
		GLOBAL_LOCK_FUNCTION
		_remove_from_cache();
	}
	if (owners.size())
		WARN_PRINT("Resource is still owned");
}

/*************************************************************************/
/*  ResourceCache                                                        */
/*************************************************************************/

HashMap<String, Resource *> ResourceCache::resources;

bool ResourceCache::has(const String &p_path) {
	GLOBAL_LOCK_FUNCTION
	return resources.has(p_path);
}

Ref<Resource> ResourceCache::get(const String &p_path) {
	// The Ref is made under the lock: once it is released, another thread
	// may drop the last count and the resource leaves the cache and memory.
	GLOBAL_LOCK_FUNCTION
	Resource **res = resources.getptr(p_path);
	return res ? Ref<Resource>(*res) : Ref<Resource>();
}

void ResourceCache::get_cached_resources(List<Ref<Resource>> *p_resources) {
	GLOBAL_LOCK_FUNCTION
	const String *K = nullptr;
	while ((K = resources.next(K))) {
		// A resource whose last count is being released is still entered
		// until its destructor runs; it cannot be handed out any more.
		Ref<Resource> r(resources[*K]);
		if (r.is_valid())
			p_resources->push_back(r);
	}
}

int ResourceCache::get_cached_resource_count() {
	GLOBAL_LOCK_FUNCTION
	return resources.size();
}

void ResourceCache::clear() {
	GLOBAL_LOCK_FUNCTION
	if (resources.size())
		ERR_PRINT("Resources Still in use at Exit!");
	resources.clear();
}

void ResourceCache::reload_externals() {
	GLOBAL_LOCK_FUNCTION
}

void ResourceCache::dump(const char *p_file, bool p_short) {
}
