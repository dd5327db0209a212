/*************************************************************************/
/*  core_bind_resource.cpp                                               */
/*************************************************************************/
#include "core/bind/core_bind.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_path_localize.h"
#include "core/io/resource_saver.h"
#include "core/object_type_db.h"

namespace {

// Shared by the loader and the saver below: the engine's static calls fill a List, and scripts get
// an array. Order and duplicates are kept, and an empty list gives an empty array.
DVector<String> core_bind_resource_strings(const List<String> &p_list) {
	DVector<String> out;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next())
		out.push_back(E->get());
	return out;
}

} // namespace

/*************************************************************************/
/*  _ResourceLoader                                                      */
/*************************************************************************/

// A singleton is cleared only by its own object, so destroying an older
// instance leaves a newer one in place.

_ResourceLoader *_ResourceLoader::singleton = nullptr;

// The last argument is fixed at false here, so unlike load this call gives scripts no choice about
// bypassing the cache.
Ref<ResourceInteractiveLoader> _ResourceLoader::load_interactive(const String &p_path, const String &p_type_hint) {
	return ResourceLoader::load_interactive(p_path, p_type_hint, false);
}

Ref<Resource> _ResourceLoader::load(const String &p_path, const String &p_type_hint, bool p_no_cache) {
	return ResourceLoader::load(p_path, p_type_hint, p_no_cache);
}

DVector<String> _ResourceLoader::get_recognized_extensions_for_type(const String &p_type) {
	List<String> extensions;
	ResourceLoader::get_recognized_extensions_for_type(p_type, &extensions);
	return core_bind_resource_strings(extensions);
}

void _ResourceLoader::set_abort_on_missing_resources(bool p_abort) {
	ResourceLoader::set_abort_on_missing_resources(p_abort);
}

// The engine reports through an output list, so a path that adds nothing to it comes back as an
// empty array and not as an error.
DVector<String> _ResourceLoader::get_dependencies(const String &p_path) {
	List<String> dependencies;
	ResourceLoader::get_dependencies(p_path, &dependencies);
	return core_bind_resource_strings(dependencies);
}

// Asks only whether the resource is in the cache now, not whether a file exists. The path is
// localized first so that the lookup uses the localized spelling and not whatever form the script
// passed.
bool _ResourceLoader::has(const String &p_path) {
	return ResourceCache::has(resource_localize_path(p_path));
}

// The part of a name after the colon states the return type. For load the two defaults fill
// p_type_hint and p_no_cache in that order, so a script may pass the path alone.
void _ResourceLoader::_bind_methods() {
	ObjectTypeDB::bind_method("load_interactive:ResourceInteractiveLoader", &_ResourceLoader::load_interactive, "");
	ObjectTypeDB::bind_method("load:Resource", &_ResourceLoader::load, "", false);
	ObjectTypeDB::bind_method("get_recognized_extensions_for_type", &_ResourceLoader::get_recognized_extensions_for_type);
	ObjectTypeDB::bind_method("set_abort_on_missing_resources", &_ResourceLoader::set_abort_on_missing_resources);
	ObjectTypeDB::bind_method("get_dependencies", &_ResourceLoader::get_dependencies);
	ObjectTypeDB::bind_method("has", &_ResourceLoader::has);
}

// The newest instance takes over the pointer. If A is built and then B, destroying A leaves B in
// place, while destroying B sets null and does not bring A back.
_ResourceLoader::_ResourceLoader() {
	singleton = this;
}

_ResourceLoader::~_ResourceLoader() {
	if (singleton == this)
		singleton = nullptr;
}

/*************************************************************************/
/*  _ResourceSaver                                                       */
/*************************************************************************/

_ResourceSaver *_ResourceSaver::singleton = nullptr;

// A null reference is turned away here with ERR_INVALID_PARAMETER, before the engine's saver is
// called. Otherwise the saver's own error code is returned unchanged.
Error _ResourceSaver::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	ERR_FAIL_COND_V(p_resource.is_null(), ERR_INVALID_PARAMETER);
	return ResourceSaver::save(p_path, p_resource, p_flags);
}

// For a null reference the result is an empty array, which a script cannot tell from a resource
// with no matching extension except by the logged error.
DVector<String> _ResourceSaver::get_recognized_extensions(const Ref<Resource> &p_resource) {
	ERR_FAIL_COND_V(p_resource.is_null(), DVector<String>());
	List<String> extensions;
	ResourceSaver::get_recognized_extensions(p_resource, &extensions);
	return core_bind_resource_strings(extensions);
}

void _ResourceSaver::_bind_methods() {
	ObjectTypeDB::bind_method("save", &_ResourceSaver::save, 0);
	ObjectTypeDB::bind_method("get_recognized_extensions", &_ResourceSaver::get_recognized_extensions);

	// These are meant for the p_flags argument of save, which forwards the number untouched, so
	// they must carry the same values as the flags of the engine's ResourceSaver. Leaving the
	// argument out passes 0.
	ObjectTypeDB::bind_integer_constant(get_type_static(), "FLAG_RELATIVE_PATHS", FLAG_RELATIVE_PATHS);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "FLAG_BUNDLE_RESOURCES", FLAG_BUNDLE_RESOURCES);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "FLAG_CHANGE_PATH", FLAG_CHANGE_PATH);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "FLAG_OMIT_EDITOR_PROPERTIES", FLAG_OMIT_EDITOR_PROPERTIES);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "FLAG_SAVE_BIG_ENDIAN", FLAG_SAVE_BIG_ENDIAN);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "FLAG_COMPRESS", FLAG_COMPRESS);
}

// Follows the same rule as the loader: the last one built is the one the pointer names.
_ResourceSaver::_ResourceSaver() {
	singleton = this;
}

_ResourceSaver::~_ResourceSaver() {
	if (singleton == this)
		singleton = nullptr;
}
