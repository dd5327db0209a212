/*************************************************************************/
/*  tile_set.cpp                                                         */
/*************************************************************************/
// The tile records, their "<id>/<field>" properties and bindings; see
// tile_set.h.
#include "scene/resources/tile_set.h"

#include "core/object_type_db.h"

#include <limits>

// Truncation toward zero; a value no int holds (NaN, huge) is pinned
// instead of converted, which would be undefined.
static int tile_set_trunc(float p_value) {
	if (!(p_value > -2147483648.0f))
		return p_value != p_value ? 0 : INT32_MIN;
	if (p_value >= 2147483648.0f)
		return INT32_MAX;
	return (int)p_value;
}

bool TileSet::_set(const StringName &p_name, const Variant &p_value) {
	String n = p_name;
	int slash = n.find("/");
	if (slash == -1)
		return false;
	int id = n.substr(0, slash).to_int();
	if (!tile_map.has(id))
		create_tile(id);
	String what = n.substr(slash + 1, n.length());

	if (what == "name")
		tile_set_name(id, p_value);
	else if (what == "texture")
		tile_set_texture(id, p_value);
	else if (what == "tex_offset")
		tile_set_texture_offset(id, p_value);
	else if (what == "material")
		tile_set_material(id, p_value);
	else if (what == "shape_offset")
		tile_set_shape_offset(id, p_value);
	else if (what == "region")
		tile_set_region(id, p_value);
	else if (what == "shape")
		tile_set_shape(id, p_value);
	else if (what == "shapes")
		_tile_set_shapes(id, p_value);
	else if (what == "occluder")
		tile_set_light_occluder(id, p_value);
	else if (what == "occluder_offset")
		tile_set_occluder_offset(id, p_value);
	else if (what == "navigation")
		tile_set_navigation_polygon(id, p_value);
	else if (what == "navigation_offset")
		tile_set_navigation_polygon_offset(id, p_value);
	else
		return false;
	return true;
}

bool TileSet::_get(const StringName &p_name, Variant &r_ret) const {
	String n = p_name;
	int slash = n.find("/");
	if (slash == -1)
		return false;
	int id = n.substr(0, slash).to_int();
	ERR_FAIL_COND_V(!tile_map.has(id), false);
	String what = n.substr(slash + 1, n.length());

	if (what == "name")
		r_ret = tile_get_name(id);
	else if (what == "texture")
		r_ret = tile_get_texture(id);
	else if (what == "tex_offset")
		r_ret = tile_get_texture_offset(id);
	else if (what == "material")
		r_ret = tile_get_material(id);
	else if (what == "shape_offset")
		r_ret = tile_get_shape_offset(id);
	else if (what == "region")
		r_ret = tile_get_region(id);
	else if (what == "shape")
		r_ret = tile_get_shape(id);
	else if (what == "shapes")
		r_ret = _tile_get_shapes(id);
	else if (what == "occluder")
		r_ret = tile_get_light_occluder(id);
	else if (what == "occluder_offset")
		r_ret = tile_get_occluder_offset(id);
	else if (what == "navigation")
		r_ret = tile_get_navigation_polygon(id);
	else if (what == "navigation_offset")
		r_ret = tile_get_navigation_polygon_offset(id);
	else
		return false;
	return true;
}

void TileSet::_get_property_list(List<PropertyInfo> *p_list) const {
	for (const Map<int, Data>::Element *E = tile_map.front(); E; E = E->next()) {
		String pre = itos(E->key()) + "/";
		p_list->push_back(PropertyInfo(Variant::STRING, pre + "name"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, pre + "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"));
		p_list->push_back(PropertyInfo(Variant::VECTOR2, pre + "tex_offset"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, pre + "material", PROPERTY_HINT_RESOURCE_TYPE, "CanvasItemMaterial"));
		p_list->push_back(PropertyInfo(Variant::RECT2, pre + "region"));
		p_list->push_back(PropertyInfo(Variant::VECTOR2, pre + "occluder_offset"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, pre + "occluder", PROPERTY_HINT_RESOURCE_TYPE, "OccluderPolygon2D"));
		p_list->push_back(PropertyInfo(Variant::VECTOR2, pre + "navigation_offset"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, pre + "navigation", PROPERTY_HINT_RESOURCE_TYPE, "NavigationPolygon"));
		p_list->push_back(PropertyInfo(Variant::VECTOR2, pre + "shape_offset"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, pre + "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape2D", PROPERTY_USAGE_EDITOR));
		p_list->push_back(PropertyInfo(Variant::ARRAY, pre + "shapes", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	}
}

void TileSet::create_tile(int p_id) {
	ERR_FAIL_COND(tile_map.has(p_id));
	tile_map[p_id] = Data();
	emit_changed();
}

void TileSet::tile_set_name(int p_id, const String &p_name) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].name = p_name;
	emit_changed();
}

String TileSet::tile_get_name(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), String());
	return tile_map[p_id].name;
}

void TileSet::tile_set_texture(int p_id, const Ref<Texture> &p_texture) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].texture = p_texture;
	emit_changed();
}

Ref<Texture> TileSet::tile_get_texture(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Ref<Texture>());
	return tile_map[p_id].texture;
}

void TileSet::tile_set_texture_offset(int p_id, const Vector2 &p_offset) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].offset = p_offset;
	emit_changed();
}

Vector2 TileSet::tile_get_texture_offset(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Vector2());
	return tile_map[p_id].offset;
}

void TileSet::tile_set_region(int p_id, const Rect2 &p_region) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].region = Rect2i(tile_set_trunc(p_region.pos.x), tile_set_trunc(p_region.pos.y), tile_set_trunc(p_region.size.x), tile_set_trunc(p_region.size.y));
	emit_changed();
}

Rect2 TileSet::tile_get_region(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Rect2());
	const Rect2i &r = tile_map[p_id].region;
	return Rect2(r.pos.x, r.pos.y, r.size.x, r.size.y);
}

void TileSet::tile_set_material(int p_id, const Ref<CanvasItemMaterial> &p_material) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].material = p_material;
	emit_changed();
}

Ref<CanvasItemMaterial> TileSet::tile_get_material(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Ref<CanvasItemMaterial>());
	return tile_map[p_id].material;
}

void TileSet::tile_set_shape_offset(int p_id, const Vector2 &p_offset) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].shape_offset = p_offset;
	emit_changed();
}

Vector2 TileSet::tile_get_shape_offset(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Vector2());
	return tile_map[p_id].shape_offset;
}

void TileSet::tile_set_shape(int p_id, const Ref<Shape2D> &p_shape) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].shapes.resize(1);
	tile_map[p_id].shapes[0] = p_shape;
	emit_changed();
}

Ref<Shape2D> TileSet::tile_get_shape(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Ref<Shape2D>());
	if (tile_map[p_id].shapes.size() > 0)
		return tile_map[p_id].shapes[0];
	return Ref<Shape2D>();
}

void TileSet::tile_set_shapes(int p_id, const Vector<Ref<Shape2D> > &p_shapes) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].shapes = p_shapes;
	emit_changed();
}

Vector<Ref<Shape2D> > TileSet::tile_get_shapes(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Vector<Ref<Shape2D> >());
	return tile_map[p_id].shapes;
}

void TileSet::_tile_set_shapes(int p_id, const Array &p_shapes) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	Vector<Ref<Shape2D> > shapes;
	for (int i = 0; i < p_shapes.size(); i++) {
		Ref<Shape2D> s = p_shapes[i];
		if (s.is_valid())
			shapes.push_back(s);
	}
	tile_set_shapes(p_id, shapes);
}

Array TileSet::_tile_get_shapes(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Array());
	Array arr;
	const Vector<Ref<Shape2D> > &shp = tile_map[p_id].shapes;
	for (int i = 0; i < shp.size(); i++)
		arr.push_back(shp[i]);
	return arr;
}

void TileSet::tile_set_navigation_polygon(int p_id, const Ref<NavigationPolygon> &p_navigation_polygon) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].navigation_polygon = p_navigation_polygon;
}

Ref<NavigationPolygon> TileSet::tile_get_navigation_polygon(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Ref<NavigationPolygon>());
	return tile_map[p_id].navigation_polygon;
}

void TileSet::tile_set_navigation_polygon_offset(int p_id, const Vector2 &p_offset) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].navigation_polygon_offset = p_offset;
}

Vector2 TileSet::tile_get_navigation_polygon_offset(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Vector2());
	return tile_map[p_id].navigation_polygon_offset;
}

void TileSet::tile_set_light_occluder(int p_id, const Ref<OccluderPolygon2D> &p_light_occluder) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].occluder = p_light_occluder;
}

Ref<OccluderPolygon2D> TileSet::tile_get_light_occluder(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Ref<OccluderPolygon2D>());
	return tile_map[p_id].occluder;
}

void TileSet::tile_set_occluder_offset(int p_id, const Vector2 &p_offset) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].occluder_offset = p_offset;
}

Vector2 TileSet::tile_get_occluder_offset(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Vector2());
	return tile_map[p_id].occluder_offset;
}

void TileSet::remove_tile(int p_id) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map.erase(p_id);
	emit_changed();
}

bool TileSet::has_tile(int p_id) const {
	return tile_map.has(p_id);
}

int TileSet::find_tile_by_name(const String &p_name) const {
	for (const Map<int, Data>::Element *E = tile_map.front(); E; E = E->next()) {
		if (p_name == E->get().name)
			return E->key();
	}
	return -1;
}

void TileSet::get_tile_list(List<int> *p_tiles) const {
	for (const Map<int, Data>::Element *E = tile_map.front(); E; E = E->next())
		p_tiles->push_back(E->key());
}

Array TileSet::_get_tiles_ids() const {
	Array arr;
	for (const Map<int, Data>::Element *E = tile_map.front(); E; E = E->next())
		arr.push_back(E->key());
	return arr;
}

void TileSet::clear() {
	tile_map.clear();
	emit_changed();
}

int TileSet::get_last_unused_tile_id() const {
	if (tile_map.size()) {
		// No id lies above INT_MAX: reported, and -1 for none.
		ERR_FAIL_COND_V(tile_map.back()->key() == std::numeric_limits<int>::max(), -1);
		return tile_map.back()->key() + 1;
	}
	return 0;
}

void TileSet::_bind_methods() {
	ObjectTypeDB::bind_method("create_tile", &TileSet::create_tile);
	ObjectTypeDB::bind_method("tile_set_name", &TileSet::tile_set_name);
	ObjectTypeDB::bind_method("tile_get_name", &TileSet::tile_get_name);
	ObjectTypeDB::bind_method("tile_set_texture", &TileSet::tile_set_texture);
	ObjectTypeDB::bind_method("tile_get_texture:Texture", &TileSet::tile_get_texture);
	ObjectTypeDB::bind_method("tile_set_material", &TileSet::tile_set_material);
	ObjectTypeDB::bind_method("tile_get_material:CanvasItemMaterial", &TileSet::tile_get_material);
	ObjectTypeDB::bind_method("tile_set_texture_offset", &TileSet::tile_set_texture_offset);
	ObjectTypeDB::bind_method("tile_get_texture_offset", &TileSet::tile_get_texture_offset);
	ObjectTypeDB::bind_method("tile_set_shape_offset", &TileSet::tile_set_shape_offset);
	ObjectTypeDB::bind_method("tile_get_shape_offset", &TileSet::tile_get_shape_offset);
	ObjectTypeDB::bind_method("tile_set_region", &TileSet::tile_set_region);
	ObjectTypeDB::bind_method("tile_get_region", &TileSet::tile_get_region);
	ObjectTypeDB::bind_method("tile_set_shape", &TileSet::tile_set_shape);
	ObjectTypeDB::bind_method("tile_get_shape:Shape2D", &TileSet::tile_get_shape);
	ObjectTypeDB::bind_method("tile_set_shapes", &TileSet::_tile_set_shapes);
	ObjectTypeDB::bind_method("tile_get_shapes", &TileSet::_tile_get_shapes);
	ObjectTypeDB::bind_method("tile_set_navigation_polygon", &TileSet::tile_set_navigation_polygon);
	ObjectTypeDB::bind_method("tile_get_navigation_polygon:NavigationPolygon", &TileSet::tile_get_navigation_polygon);
	ObjectTypeDB::bind_method("tile_set_navigation_polygon_offset", &TileSet::tile_set_navigation_polygon_offset);
	ObjectTypeDB::bind_method("tile_get_navigation_polygon_offset", &TileSet::tile_get_navigation_polygon_offset);
	ObjectTypeDB::bind_method("tile_set_light_occluder", &TileSet::tile_set_light_occluder);
	ObjectTypeDB::bind_method("tile_get_light_occluder:OccluderPolygon2D", &TileSet::tile_get_light_occluder);
	ObjectTypeDB::bind_method("tile_set_occluder_offset", &TileSet::tile_set_occluder_offset);
	ObjectTypeDB::bind_method("tile_get_occluder_offset", &TileSet::tile_get_occluder_offset);
	ObjectTypeDB::bind_method("remove_tile", &TileSet::remove_tile);
	ObjectTypeDB::bind_method("clear", &TileSet::clear);
	ObjectTypeDB::bind_method("get_last_unused_tile_id", &TileSet::get_last_unused_tile_id);
	ObjectTypeDB::bind_method("find_tile_by_name", &TileSet::find_tile_by_name);
	ObjectTypeDB::bind_method("get_tiles_ids", &TileSet::_get_tiles_ids);
}

TileSet::TileSet() {
}
