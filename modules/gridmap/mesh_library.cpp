/*************************************************************************/
/*  mesh_library.cpp                                                     */
/*************************************************************************/
// The item records, their "item/<id>/<field>" properties and bindings; see
// mesh_library.h.
#include "modules/gridmap/mesh_library.h"

#include "core/object_type_db.h"

// Restores one field of one item. "item/12/mesh" splits at the slashes into "item", "12" and
// "mesh", so idx is 12 and what is "mesh". Names without the "item/" prefix are left to other
// handlers by returning false.
bool MeshLibrary::_set(const StringName &p_name, const Variant &p_value) {
	String n = p_name;
	if (!n.begins_with("item/"))
		return false;
	int idx = n.get_slice("/", 1).to_int();
	String what = n.get_slice("/", 2);
	// The setters below refuse an unknown id, so the first property that arrives for an id has to
	// create its item. The fields of an item can therefore come in any order.
	if (!item_map.has(idx))
		create_item(idx);

	// Going through the setters keeps their notifications: setting an item's mesh and then its
	// shape tells the owners twice.
	if (what == "name")
		set_item_name(idx, p_value);
	else if (what == "mesh")
		set_item_mesh(idx, p_value);
	else if (what == "shape")
		set_item_shape(idx, p_value);
	else if (what == "preview")
		set_item_preview(idx, p_value);
	else
		return false;
	return true;
}

// The reverse of _set, except that reading never creates an item: an absent id reports an error
// and returns false.
bool MeshLibrary::_get(const StringName &p_name, Variant &r_ret) const {
	String n = p_name;
	if (!n.begins_with("item/"))
		return false;
	int idx = n.get_slice("/", 1).to_int();
	ERR_FAIL_COND_V(!item_map.has(idx), false);
	String what = n.get_slice("/", 2);

	if (what == "name")
		r_ret = get_item_name(idx);
	else if (what == "mesh")
		r_ret = get_item_mesh(idx);
	else if (what == "shape")
		r_ret = get_item_shape(idx);
	else if (what == "preview")
		r_ret = get_item_preview(idx);
	else
		return false;
	return true;
}

// The names built here must stay in step with the ones _set and _get parse. Item 3 yields
// "item/3/name", "item/3/mesh", "item/3/shape" and "item/3/preview".
void MeshLibrary::_get_property_list(List<PropertyInfo> *p_list) const {
	for (const Map<int, Item>::Element *E = item_map.front(); E; E = E->next()) {
		String pre = "item/" + itos(E->key()) + "/";
		p_list->push_back(PropertyInfo(Variant::STRING, pre + "name"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, pre + "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, pre + "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, pre + "preview", PROPERTY_HINT_RESOURCE_TYPE, "Texture", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_EDITOR_HELPER));
	}
}

void MeshLibrary::create_item(int p_item) {
	ERR_FAIL_COND(p_item<0);
	// Without this check, the assignment below would replace an existing item's fields with empty
	// ones.
	ERR_FAIL_COND(item_map.has(p_item));
	item_map[p_item] = Item();
}

void MeshLibrary::set_item_name(int p_item, const String &p_name) {
	// Indexing a non-const Map inserts a missing key, so without this check a wrong id would
	// silently add an item.
	ERR_FAIL_COND(!item_map.has(p_item));
	item_map[p_item].name = p_name;
	emit_changed();
}

void MeshLibrary::set_item_mesh(int p_item, const Ref<Mesh> &p_mesh) {
	ERR_FAIL_COND(!item_map.has(p_item));
	item_map[p_item].mesh = p_mesh;
	// Runs after the new mesh is stored, so an owner that reads the item back while being notified
	// gets the new mesh.
	notify_change_to_owners();
	emit_changed();
}

void MeshLibrary::set_item_shape(int p_item, const Ref<Shape> &p_shape) {
	ERR_FAIL_COND(!item_map.has(p_item));
	item_map[p_item].shape = p_shape;
	notify_change_to_owners();
	emit_changed();
}

void MeshLibrary::set_item_preview(int p_item, const Ref<Texture> &p_preview) {
	ERR_FAIL_COND(!item_map.has(p_item));
	item_map[p_item].preview = p_preview;
	emit_changed();
}

String MeshLibrary::get_item_name(int p_item) const {
	ERR_FAIL_COND_V(!item_map.has(p_item), "");
	return item_map[p_item].name;
}

Ref<Mesh> MeshLibrary::get_item_mesh(int p_item) const {
	ERR_FAIL_COND_V(!item_map.has(p_item), Ref<Mesh>());
	return item_map[p_item].mesh;
}

Ref<Shape> MeshLibrary::get_item_shape(int p_item) const {
	ERR_FAIL_COND_V(!item_map.has(p_item), Ref<Shape>());
	return item_map[p_item].shape;
}

Ref<Texture> MeshLibrary::get_item_preview(int p_item) const {
	ERR_FAIL_COND_V(!item_map.has(p_item), Ref<Texture>());
	return item_map[p_item].preview;
}

void MeshLibrary::remove_item(int p_item) {
	ERR_FAIL_COND(!item_map.has(p_item));
	// Erased before the owners are told, so has_item is already false for this id during the
	// notification.
	item_map.erase(p_item);
	notify_change_to_owners();
	emit_changed();
}

// Empties the map in one go, so the owners are notified once and not once per item.
void MeshLibrary::clear() {
	item_map.clear();
	notify_change_to_owners();
	emit_changed();
}

// Returns a separate list, so a caller can remove items while walking it.
Vector<int> MeshLibrary::get_item_list() const {
	Vector<int> ret;
	for (const Map<int, Item>::Element *E = item_map.front(); E; E = E->next())
		ret.push_back(E->key());
	return ret;
}

// Walks the ids in ascending order and stops at the first match. Names need not be unique: if
// items 2 and 5 share one, the result is 2.
int MeshLibrary::find_item_name(const String &p_name) const {
	for (const Map<int, Item>::Element *E = item_map.front(); E; E = E->next()) {
		if (E->get().name == p_name)
			return E->key();
	}
	return -1;
}

// Map keys are sorted, so the last element holds the largest id. Ids 0, 2 and 7 give 8; once 7 is
// removed the answer drops to 3, so ids can be reused.
int MeshLibrary::get_last_unused_item_id() const {
	if (item_map.empty())
		return 0;
	// No id lies above the largest an int holds: -1, which create_item
	// refuses, rather than an overflow.
	const int last = item_map.back()->key();
	const int largest_id = 2147483647;
	ERR_FAIL_COND_V(last == largest_id, -1);
	return last + 1;
}

void MeshLibrary::_bind_methods() {
	ObjectTypeDB::bind_method("create_item", &MeshLibrary::create_item);
	ObjectTypeDB::bind_method("set_item_name", &MeshLibrary::set_item_name);
	ObjectTypeDB::bind_method("set_item_mesh", &MeshLibrary::set_item_mesh);
	ObjectTypeDB::bind_method("set_item_shape", &MeshLibrary::set_item_shape);
	ObjectTypeDB::bind_method("get_item_name", &MeshLibrary::get_item_name);
	// The part after the colon names the returned type and does not belong to the method name.
	ObjectTypeDB::bind_method("get_item_mesh:Mesh", &MeshLibrary::get_item_mesh);
	ObjectTypeDB::bind_method("get_item_shape:Shape", &MeshLibrary::get_item_shape);
	ObjectTypeDB::bind_method("remove_item", &MeshLibrary::remove_item);
	ObjectTypeDB::bind_method("clear", &MeshLibrary::clear);
	ObjectTypeDB::bind_method("get_item_list", &MeshLibrary::get_item_list);
	ObjectTypeDB::bind_method("get_last_unused_item_id", &MeshLibrary::get_last_unused_item_id);
}
