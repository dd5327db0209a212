/*************************************************************************/
/*  resource_preloader.cpp                                               */
/*************************************************************************/
#include "scene/main/resource_preloader.h"

#include "core/array.h"
#include "core/dvector.h"
#include "core/object_type_db.h"
#include "core/set.h"

void ResourcePreloader::_set_resources(const Array &p_data) {
	// Checked before clearing: a malformed stored form must not cost the
	// resources already held.
	ERR_FAIL_COND(p_data.size()!=2);
	// Names and resources are matched by index alone, so lists of unequal length are refused as a
	// whole instead of being paired up wrongly.
	DVector<String> names = p_data[0];
	Array resdata = p_data[1];
	ERR_FAIL_COND(names.size()!=resdata.size());

	resources.clear();

	DVector<String>::Read r = names.read();
	for (int i = 0; i < resdata.size(); i++) {
		Ref<Resource> resource = resdata[i];
		// An element that holds no resource is reported and skipped along with its name; the
		// others still load, and the map stays free of null references.
		ERR_CONTINUE(!resource.is_valid());
		// Plain replacement: a stored set never renumbers its own names.
		resources[r[i]] = resource;
	}
}

Array ResourcePreloader::_get_resources() const {
	Set<String> sorted_names;
	for (const Map<StringName, Ref<Resource> >::Element *E = resources.front(); E; E = E->next())
		sorted_names.insert(E->key());

	DVector<String> names;
	Array arr;
	names.resize(sorted_names.size());
	arr.resize(sorted_names.size());
	{
		DVector<String>::Write w = names.write();
		int i = 0;
		// The set walks in ascending order while i advances with it, which keeps w[i] and arr[i]
		// on the same entry. The lookup finds its name because the set was filled from this same
		// map.
		for (Set<String>::Element *E = sorted_names.front(); E; E = E->next(), i++) {
			w[i] = E->get();
			arr[i] = resources[E->get()];
		}
	}

	Array res;
	res.push_back(names);
	res.push_back(arr);
	return res;
}

void ResourcePreloader::add_resource(const StringName &p_name, const Ref<Resource> &p_resource) {
	ERR_FAIL_COND(p_resource.is_null());
	if (!resources.has(p_name)) {
		resources[p_name] = p_resource;
		return;
	}
	String base = p_name;
	// The number is added to the whole requested name, and a number already in it is not parsed.
	// With "a" and "a 2" held, adding "a" gives "a 3", while adding "a 2" gives "a 2 2". A number
	// freed by a removal is used again. The caller is not told which name was chosen.
	for (int idx = 2;; idx++) {
		StringName name = base + " " + itos(idx);
		if (!resources.has(name)) {
			resources[name] = p_resource;
			return;
		}
	}
}

void ResourcePreloader::remove_resource(const StringName &p_name) {
	ERR_FAIL_COND(!resources.has(p_name));
	resources.erase(p_name);
}

void ResourcePreloader::rename_resource(const StringName &p_from_name, const StringName &p_to_name) {
	ERR_FAIL_COND(!resources.has(p_from_name));
	// This reference keeps the resource alive once the map's own is erased, which may have been
	// the last one.
	Ref<Resource> res = resources[p_from_name];
	// Erasing comes before adding so that renaming "a" to "a" finds the name free and keeps it;
	// the other order would give "a 2".
	resources.erase(p_from_name);
	add_resource(p_to_name, res);
}

bool ResourcePreloader::has_resource(const StringName &p_name) const {
	return resources.has(p_name);
}

Ref<Resource> ResourcePreloader::get_resource(const StringName &p_name) const {
	// The map is const here, so the lookup below cannot create a missing entry; the name has to
	// exist already.
	ERR_FAIL_COND_V(!resources.has(p_name), RES());
	return resources[p_name];
}

void ResourcePreloader::get_resource_list(List<StringName> *p_list) {
	for (Map<StringName, Ref<Resource> >::Element *E = resources.front(); E; E = E->next())
		p_list->push_back(E->key());
}

DVector<String> ResourcePreloader::_get_resource_list() const {
	DVector<String> res;
	for (const Map<StringName, Ref<Resource> >::Element *E = resources.front(); E; E = E->next())
		res.push_back(E->key());
	return res;
}

void ResourcePreloader::_bind_methods() {
	ObjectTypeDB::bind_method("_set_resources", &ResourcePreloader::_set_resources);
	ObjectTypeDB::bind_method("_get_resources", &ResourcePreloader::_get_resources);
	ObjectTypeDB::bind_method("add_resource", &ResourcePreloader::add_resource);
	ObjectTypeDB::bind_method("remove_resource", &ResourcePreloader::remove_resource);
	ObjectTypeDB::bind_method("rename_resource", &ResourcePreloader::rename_resource);
	ObjectTypeDB::bind_method("has_resource", &ResourcePreloader::has_resource);
	ObjectTypeDB::bind_method("get_resource", &ResourcePreloader::get_resource);
	// Scripts get the variant that returns an array, since the public one fills a native List
	// through a pointer.
	ObjectTypeDB::bind_method("get_resource_list", &ResourcePreloader::_get_resource_list);

	// Stored with the scene but not shown in the inspector. The setter and getter are given by
	// name and must match the two methods bound first above.
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::ARRAY, "resources", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_resources", "_get_resources");
}
