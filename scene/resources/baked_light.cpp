/*************************************************************************/
/*  baked_light.cpp                                                      */
/*************************************************************************/
#include "scene/resources/baked_light.h"

#include "core/object_type_db.h"
#include "servers/visual_server.h"

/* ---------------------------------------------------------------------- */
/*  What reaches the server                                               */
/* ---------------------------------------------------------------------- */

void BakedLight::set_mode(Mode p_mode) {
	// The member keeps the mode for this object's own use, and the next line passes it on. The
	// cast carries the bare number across, so Mode and VisualServer::BakedLightMode must give the
	// same values to the same modes.
	mode = p_mode;
	VisualServer::get_singleton()->baked_light_set_mode(baked_light, VisualServer::BakedLightMode(p_mode));
}

// The server is not told the format, only a multiplier for the lightmaps: 8 for FORMAT_HDR8 and 1
// for every other format, FORMAT_HDR16 among them. Lightmaps already in the list are not converted
// here, so after a change of format the same textures go with the new multiplier.
void BakedLight::set_format(Format p_format) {
	format = p_format;
	VisualServer::get_singleton()->baked_light_set_lightmap_multiplier(baked_light, p_format == FORMAT_HDR8 ? 8.0f : 1.0f);
}

// No copy is kept in this object: the server holds the octree, and get_octree asks it for the
// bytes. Saving the "octree" property therefore reads them back from the server. The light data
// and the sampler octree work the same way.
void BakedLight::set_octree(const DVector<uint8_t> &p_octree) {
	VisualServer::get_singleton()->baked_light_set_octree(baked_light, p_octree);
}

DVector<uint8_t> BakedLight::get_octree() const {
	return VisualServer::get_singleton()->baked_light_get_octree(baked_light);
}

// Sent apart from the octree, in a call of its own: setting one does not resend or clear the other
// here.
void BakedLight::set_light(const DVector<uint8_t> &p_light) {
	VisualServer::get_singleton()->baked_light_set_light(baked_light, p_light);
}

DVector<uint8_t> BakedLight::get_light() const {
	return VisualServer::get_singleton()->baked_light_get_light(baked_light);
}

// Unlike the two byte arrays above, this one holds ints, which is why it is registered below as an
// INT_ARRAY property.
void BakedLight::set_sampler_octree(const DVector<int> &p_sampler_octree) {
	VisualServer::get_singleton()->baked_light_set_sampler_octree(baked_light, p_sampler_octree);
}

DVector<int> BakedLight::get_sampler_octree() const {
	return VisualServer::get_singleton()->baked_light_get_sampler_octree(baked_light);
}

// Flags stay in this object and are not sent to the server. The one setter serves all the
// "baking_flags/" properties, each of which passes its own flag as p_flag.
void BakedLight::set_bake_flag(BakeFlags p_flag, bool p_enable) {
	// BAKE_MAX is the count of flags and no flag itself, so it is refused like any number past the
	// end, before it can index the array.
	ERR_FAIL_INDEX(p_flag, BAKE_MAX);
	flags[p_flag] = p_enable;
}

bool BakedLight::get_bake_flag(BakeFlags p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, BAKE_MAX, false);
	return flags[p_flag];
}

/* ---------------------------------------------------------------------- */
/*  Lightmap list                                                         */
/* ---------------------------------------------------------------------- */

void BakedLight::_update_lightmaps() {
	// The server's list is rebuilt from nothing at each change. Lightmaps are known there by their
	// index, and removing one moves all later ones down, so patching single entries would have to
	// renumber them.
	VisualServer *vs = VisualServer::get_singleton();
	vs->baked_light_clear_lightmaps(baked_light);
	for (int i = 0; i < lightmaps.size(); i++) {
		const Ref<Texture> &t = lightmaps[i].texture;
		// A lightmap without a texture is still sent, with an empty RID, so that index i means the
		// same entry here and on the server. The gen size is not sent; it lives only in this list.
		vs->baked_light_add_lightmap(baked_light, t.is_valid() ? t->get_rid() : RID(), i);
	}
}

// Whether both components truncate to an int: a NaN, an infinity or a size
// past the int range is no lightmap size.
static bool baked_light_size_fits(const Size2 &p_size) {
	const float limit = 2147483648.0f; // 2^31, exact in a float
	// Each test asks whether the value lies inside, because a comparison with NaN is false and so
	// makes the whole result false; asking whether it lies outside would let NaN through. The
	// bounds are strict: 2147483648 is refused, and so is -2147483648, although an int could hold
	// that one.
	return p_size.x > -limit && p_size.x < limit && p_size.y > -limit && p_size.y < limit;
}

// Appends at the end, so existing indices stay valid. The texture may be null: the entry then
// waits for set_lightmap_texture.
void BakedLight::add_lightmap(const Ref<Texture> &p_texture, Size2 p_gen_size) {
	// Must come before the conversion below, as casting a float that does not fit an int is
	// undefined in C++.
	ERR_FAIL_COND(!baked_light_size_fits(p_gen_size));
	LightMap lm;
	// The cast cuts toward zero: 256.9 becomes 256.
	lm.gen_size = Size2i(int(p_gen_size.x), int(p_gen_size.y));
	lm.texture = p_texture;
	lightmaps.push_back(lm);
	_update_lightmaps();
}

// Later lightmaps move down by one: after erasing index 0 of three, the old 1 and 2 are 0 and 1.
// An index kept from before the call may then name another lightmap or none.
void BakedLight::erase_lightmap(int p_idx) {
	ERR_FAIL_INDEX(p_idx, lightmaps.size());
	lightmaps.remove(p_idx);
	_update_lightmaps();
}

void BakedLight::clear_lightmaps() {
	lightmaps.clear();
	_update_lightmaps();
}

// Both checks run before anything is written, so a refused call leaves the entry and the server's
// list untouched.
void BakedLight::set_lightmap_gen_size(int p_idx, const Size2 &p_size) {
	ERR_FAIL_INDEX(p_idx, lightmaps.size());
	ERR_FAIL_COND(!baked_light_size_fits(p_size));
	lightmaps[p_idx].gen_size = Size2i(int(p_size.x), int(p_size.y));
	_update_lightmaps();
}

// Gives back the whole numbers that were stored, not the size passed in: 100.7 reads as 100. A bad
// index gives a zero size.
Size2 BakedLight::get_lightmap_gen_size(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, lightmaps.size(), Size2());
	return Size2(lightmaps[p_idx].gen_size.x, lightmaps[p_idx].gen_size.y);
}

// A null texture is accepted and empties the entry without removing it, so the indices of the
// others do not move.
void BakedLight::set_lightmap_texture(int p_idx, const Ref<Texture> &p_texture) {
	ERR_FAIL_INDEX(p_idx, lightmaps.size());
	lightmaps[p_idx].texture = p_texture;
	_update_lightmaps();
}

Ref<Texture> BakedLight::get_lightmap_texture(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, lightmaps.size(), Ref<Texture>());
	return lightmaps[p_idx].texture;
}

// A flat list of pairs, size first and then texture: two lightmaps make four elements, with
// lightmap i at 2 * i and 2 * i + 1. _set_lightmap_data reads this same order, so the two must
// change together.
Array BakedLight::_get_lightmap_data() const {
	Array ret;
	for (int i = 0; i < lightmaps.size(); i++) {
		ret.push_back(Size2(lightmaps[i].gen_size.x, lightmaps[i].gen_size.y));
		ret.push_back(lightmaps[i].texture);
	}
	return ret;
}

void BakedLight::_set_lightmap_data(const Array &p_data) {
	// A size no int holds refuses the whole list, which stays as it was.
	for (int k = 0; k < p_data.size(); k += 2)
		ERR_FAIL_COND(!baked_light_size_fits(p_data[k]));
	// Cleared only now that every size has passed the check above.
	lightmaps.clear();
	// An odd last element has no texture after it: it makes a lightmap
	// without one.
	for (int k = 0; k < p_data.size(); k += 2) {
		const Size2 s = p_data[k];
		LightMap lm;
		lm.gen_size = Size2i(int(s.x), int(s.y));
		// An element that is not a Texture comes out of the cast as null, so its lightmap is kept,
		// without a texture, and those after it keep their indices.
		if (k + 1 < p_data.size())
			lm.texture = Ref<Texture>(Object::cast_to<Texture>(p_data[k + 1].operator Object *()));
		lightmaps.push_back(lm);
	}
	// One rebuild after the loop. Going through add_lightmap would rebuild the server's list once
	// for each entry.
	_update_lightmaps();
}

/* ---------------------------------------------------------------------- */
/*  Per-slot lightmap properties (editing)                                */
/* ---------------------------------------------------------------------- */

bool BakedLight::_set(const StringName &p_name, const Variant &p_value) {
	// Names have the form "lightmaps/2/texture": slice 1 is the index and slice 2 the field.
	const String name = p_name;
	if (!name.begins_with("lightmap"))
		return false;
	const int idx = name.get_slice("/", 1).to_int();
	const String what = name.get_slice("/", 2);
	ERR_FAIL_COND_V(idx<0, false);
	// An index equal to the size is let through on purpose: it names the blank slot that
	// _get_property_list shows after the last lightmap.
	ERR_FAIL_COND_V(idx>lightmaps.size(), false);

	// One call carries one field, so at most one of these two gets a value and the other keeps its
	// empty default.
	Ref<Texture> tex;
	Size2 gen;
	if (what == "texture")
		tex = Ref<Texture>(Object::cast_to<Texture>(p_value.operator Object *()));
	else if (what == "gen_size")
		gen = p_value;

	// Filling in the blank slot appends a lightmap with the given field set and the other one
	// empty. An empty value appends nothing, so the list does not grow by blank entries.
	if (idx == lightmaps.size()) {
		if (tex.is_valid() || gen != Size2())
			add_lightmap(tex, gen);
	} else if (tex.is_valid()) {
		set_lightmap_texture(idx, tex);
	} else if (gen != Size2()) {
		set_lightmap_gen_size(idx, gen);
	}
	return true;
}

bool BakedLight::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (!name.begins_with("lightmap"))
		return false;
	const int idx = name.get_slice("/", 1).to_int();
	const String what = name.get_slice("/", 2);
	ERR_FAIL_COND_V(idx<0, false);
	ERR_FAIL_COND_V(idx>lightmaps.size(), false);
	if (what == "texture") {
		// The blank slot has no entry to read, so it answers with a null object here and a zero
		// size below; indexing the list would run past its end.
		if (idx == lightmaps.size())
			r_ret = Variant((Object *)nullptr);
		else
			r_ret = lightmaps[idx].texture;
		return true;
	}
	if (what == "gen_size") {
		r_ret = idx == lightmaps.size() ? Size2() : get_lightmap_gen_size(idx);
		return true;
	}
	return false;
}

void BakedLight::_get_property_list(List<PropertyInfo> *p_list) const {
	// The loop runs one past the last lightmap to offer a blank slot: with two lightmaps it lists
	// 0, 1 and 2, and setting a field of 2 adds a third. These entries are for the editor only;
	// what gets stored is the single "lightmaps" array registered in _bind_methods.
	for (int i = 0; i <= lightmaps.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::VECTOR2, "lightmaps/" + itos(i) + "/gen_size", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
		p_list->push_back(PropertyInfo(Variant::OBJECT, "lightmaps/" + itos(i) + "/texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", PROPERTY_USAGE_EDITOR));
	}
}

/* ---------------------------------------------------------------------- */
/*  Registration                                                          */
/* ---------------------------------------------------------------------- */

void BakedLight::_bind_methods() {
	// The properties further down refer to their setters and getters by these strings, so a
	// renamed method must be changed in both places.
	ObjectTypeDB::bind_method("set_mode", &BakedLight::set_mode);
	ObjectTypeDB::bind_method("get_mode", &BakedLight::get_mode);
	ObjectTypeDB::bind_method("set_octree", &BakedLight::set_octree);
	ObjectTypeDB::bind_method("get_octree", &BakedLight::get_octree);
	ObjectTypeDB::bind_method("set_light", &BakedLight::set_light);
	ObjectTypeDB::bind_method("get_light", &BakedLight::get_light);
	ObjectTypeDB::bind_method("set_sampler_octree", &BakedLight::set_sampler_octree);
	ObjectTypeDB::bind_method("get_sampler_octree", &BakedLight::get_sampler_octree);
	ObjectTypeDB::bind_method("add_lightmap", &BakedLight::add_lightmap);
	ObjectTypeDB::bind_method("erase_lightmap", &BakedLight::erase_lightmap);
	ObjectTypeDB::bind_method("clear_lightmaps", &BakedLight::clear_lightmaps);
	// Bound so that the stored "lightmaps" property can reach the whole list in one call.
	ObjectTypeDB::bind_method("_set_lightmap_data", &BakedLight::_set_lightmap_data);
	ObjectTypeDB::bind_method("_get_lightmap_data", &BakedLight::_get_lightmap_data);
	ObjectTypeDB::bind_method("set_cell_subdivision", &BakedLight::set_cell_subdivision);
	ObjectTypeDB::bind_method("get_cell_subdivision", &BakedLight::get_cell_subdivision);
	ObjectTypeDB::bind_method("set_initial_lattice_subdiv", &BakedLight::set_initial_lattice_subdiv);
	ObjectTypeDB::bind_method("get_initial_lattice_subdiv", &BakedLight::get_initial_lattice_subdiv);
	ObjectTypeDB::bind_method("set_plot_size", &BakedLight::set_plot_size);
	ObjectTypeDB::bind_method("get_plot_size", &BakedLight::get_plot_size);
	ObjectTypeDB::bind_method("set_bounces", &BakedLight::set_bounces);
	ObjectTypeDB::bind_method("get_bounces", &BakedLight::get_bounces);
	ObjectTypeDB::bind_method("set_cell_extra_margin", &BakedLight::set_cell_extra_margin);
	ObjectTypeDB::bind_method("get_cell_extra_margin", &BakedLight::get_cell_extra_margin);
	ObjectTypeDB::bind_method("set_edge_damp", &BakedLight::set_edge_damp);
	ObjectTypeDB::bind_method("get_edge_damp", &BakedLight::get_edge_damp);
	ObjectTypeDB::bind_method("set_normal_damp", &BakedLight::set_normal_damp);
	ObjectTypeDB::bind_method("get_normal_damp", &BakedLight::get_normal_damp);
	ObjectTypeDB::bind_method("set_tint", &BakedLight::set_tint);
	ObjectTypeDB::bind_method("get_tint", &BakedLight::get_tint);
	ObjectTypeDB::bind_method("set_saturation", &BakedLight::set_saturation);
	ObjectTypeDB::bind_method("get_saturation", &BakedLight::get_saturation);
	ObjectTypeDB::bind_method("set_ao_radius", &BakedLight::set_ao_radius);
	ObjectTypeDB::bind_method("get_ao_radius", &BakedLight::get_ao_radius);
	ObjectTypeDB::bind_method("set_ao_strength", &BakedLight::set_ao_strength);
	ObjectTypeDB::bind_method("get_ao_strength", &BakedLight::get_ao_strength);
	ObjectTypeDB::bind_method("set_format", &BakedLight::set_format);
	ObjectTypeDB::bind_method("get_format", &BakedLight::get_format);
	ObjectTypeDB::bind_method("set_transfer_lightmaps_only_to_uv2", &BakedLight::set_transfer_lightmaps_only_to_uv2);
	ObjectTypeDB::bind_method("get_transfer_lightmaps_only_to_uv2", &BakedLight::get_transfer_lightmaps_only_to_uv2);
	ObjectTypeDB::bind_method("set_energy_multiplier", &BakedLight::set_energy_multiplier);
	ObjectTypeDB::bind_method("get_energy_multiplier", &BakedLight::get_energy_multiplier);
	ObjectTypeDB::bind_method("set_gamma_adjust", &BakedLight::set_gamma_adjust);
	ObjectTypeDB::bind_method("get_gamma_adjust", &BakedLight::get_gamma_adjust);
	ObjectTypeDB::bind_method("set_bake_flag", &BakedLight::set_bake_flag);
	ObjectTypeDB::bind_method("get_bake_flag", &BakedLight::get_bake_flag);

	const StringName type = get_type_static();
	// For bulk data: stored and sent over the network, but without the editor flag.
	const int stored = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK;
	// An enum hint numbers its names from 0, so their order must follow the values of Mode. The
	// same holds for Format on the next line.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "mode/mode", PROPERTY_HINT_ENUM, "Octree,Lightmaps"), "set_mode", "get_mode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "baking/format", PROPERTY_HINT_ENUM, "RGB,HDR8,HDR16"), "set_format", "get_format");
	// A range hint gives minimum, maximum and step, here 4 to 14 by 1. It guides the editor's
	// control and by itself checks nothing when the setter is called from code.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "baking/cell_subdiv", PROPERTY_HINT_RANGE, "4,14,1"), "set_cell_subdivision", "get_cell_subdivision");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "baking/lattice_subdiv", PROPERTY_HINT_RANGE, "1,5,1"), "set_initial_lattice_subdiv", "get_initial_lattice_subdiv");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "baking/light_bounces", PROPERTY_HINT_RANGE, "0,3,1"), "set_bounces", "get_bounces");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "baking/plot_size", PROPERTY_HINT_RANGE, "1.0,16.0,0.01"), "set_plot_size", "get_plot_size");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "baking/energy_mult", PROPERTY_HINT_RANGE, "0.01,4096.0,0.01"), "set_energy_multiplier", "get_energy_multiplier");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "baking/gamma_adjust", PROPERTY_HINT_EXP_EASING), "set_gamma_adjust", "get_gamma_adjust");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "baking/saturation", PROPERTY_HINT_RANGE, "0,8,0.01"), "set_saturation", "get_saturation");
	// The last argument is the index handed to the shared accessors ahead of the value, so setting
	// this property calls set_bake_flag(BAKE_DIFFUSE, value).
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "baking_flags/diffuse"), "set_bake_flag", "get_bake_flag", BAKE_DIFFUSE);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "baking_flags/specular"), "set_bake_flag", "get_bake_flag", BAKE_SPECULAR);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "baking_flags/translucent"), "set_bake_flag", "get_bake_flag", BAKE_TRANSLUCENT);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "baking_flags/conserve_energy"), "set_bake_flag", "get_bake_flag", BAKE_CONSERVE_ENERGY);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "baking_flags/linear_color"), "set_bake_flag", "get_bake_flag", BAKE_LINEAR_COLOR);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "lightmap/use_only_uv2"), "set_transfer_lightmaps_only_to_uv2", "get_transfer_lightmaps_only_to_uv2");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::RAW_ARRAY, "octree", PROPERTY_HINT_NONE, "", stored), "set_octree", "get_octree");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::RAW_ARRAY, "light", PROPERTY_HINT_NONE, "", stored), "set_light", "get_light");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT_ARRAY, "sampler_octree", PROPERTY_HINT_NONE, "", stored), "set_sampler_octree", "get_sampler_octree");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::ARRAY, "lightmaps", PROPERTY_HINT_NONE, "", stored), "_set_lightmap_data", "_get_lightmap_data");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "advanced/cell_margin", PROPERTY_HINT_RANGE, "0.01,0.8,0.01"), "set_cell_extra_margin", "get_cell_extra_margin");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "advanced/edge_damp", PROPERTY_HINT_RANGE, "0.0,8.0,0.1"), "set_edge_damp", "get_edge_damp");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "advanced/normal_damp", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"), "set_normal_damp", "get_normal_damp");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "advanced/light_tint", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"), "set_tint", "get_tint");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "advanced/ao_radius", PROPERTY_HINT_RANGE, "0.0,16.0,0.01"), "set_ao_radius", "get_ao_radius");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "advanced/ao_strength", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"), "set_ao_strength", "get_ao_strength");

	// Gives scripts names for the numbers that set_mode and set_bake_flag take.
	ObjectTypeDB::bind_integer_constant(type, "MODE_OCTREE", MODE_OCTREE);
	ObjectTypeDB::bind_integer_constant(type, "MODE_LIGHTMAPS", MODE_LIGHTMAPS);
	ObjectTypeDB::bind_integer_constant(type, "BAKE_DIFFUSE", BAKE_DIFFUSE);
	ObjectTypeDB::bind_integer_constant(type, "BAKE_SPECULAR", BAKE_SPECULAR);
	ObjectTypeDB::bind_integer_constant(type, "BAKE_TRANSLUCENT", BAKE_TRANSLUCENT);
	ObjectTypeDB::bind_integer_constant(type, "BAKE_CONSERVE_ENERGY", BAKE_CONSERVE_ENERGY);
	ObjectTypeDB::bind_integer_constant(type, "BAKE_MAX", BAKE_MAX);
}

BakedLight::BakedLight() {
	// The server must already exist when one of these is constructed, as the handle made here is
	// what the calls above pass to it.
	baked_light = VisualServer::get_singleton()->baked_light_create();
}

BakedLight::~BakedLight() {
	// Runs before the members are destroyed, so the server's object goes before this list lets go
	// of its texture references.
	VisualServer::get_singleton()->free(baked_light);
}
