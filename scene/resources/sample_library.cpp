/*************************************************************************/
/*  sample_library.cpp                                                   */
/*************************************************************************/
#include "scene/resources/sample_library.h"

#include "core/object_type_db.h"

#include <math.h>

// Maps names to samples with a volume and a pitch, and offers the entries both through methods and
// as "samples/<name>" properties for storage. The property list announces one property per entry,
// _get packs that entry into a dictionary and _set unpacks it again. Volume and pitch can be
// changed only on an existing entry, so add_sample or _set comes first.
bool SampleLibrary::_set(const StringName &p_name, const Variant &p_value) {
	const String n = p_name;
	// False tells the caller that the property is not one of the library's.
	if (!n.begins_with("samples/"))
		return false;
	// "samples/jump" gives the entry name "jump".
	const StringName name = n.get_slice("/", 1);
	// Assigning null removes the entry, and counts as handled even if the name was unknown.
	if (p_value.get_type() == Variant::NIL) {
		sample_map.erase(name);
		return true;
	}
	SampleData sd;
	// A bare sample is accepted too and gets the defaults, 0 dB and pitch 1, as in add_sample.
	if (p_value.get_type() == Variant::OBJECT) {
		sd.sample = Ref<Sample>(p_value);
	} else if (p_value.get_type() == Variant::DICTIONARY) {
		const Dictionary d = p_value;
		// The three keys are checked before the map is touched, so an incomplete dictionary leaves
		// the old entry alone.
		ERR_FAIL_COND_V(!d.has("sample"), false);
		ERR_FAIL_COND_V(!d.has("pitch"), false);
		ERR_FAIL_COND_V(!d.has("db"), false);
		sd.sample = Ref<Sample>(d["sample"]);
		sd.pitch_scale = d["pitch"];
		sd.db = d["db"];
	}
	sample_map[name] = sd;
	return true;
}

bool SampleLibrary::_get(const StringName &p_name, Variant &r_ret) const {
	const String n = p_name;
	if (!n.begins_with("samples/"))
		return false;
	const Map<StringName, SampleData>::Element *e = sample_map.find(n.get_slice("/", 1));
	if (!e)
		return false;
	// The dictionary form is returned even for an entry set from a bare sample, so volume and
	// pitch are saved with it.
	Dictionary d;
	d["sample"] = e->get().sample;
	d["pitch"] = e->get().pitch_scale;
	d["db"] = e->get().db;
	r_ret = d;
	return true;
}

void SampleLibrary::_get_property_list(List<PropertyInfo> *p_list) const {
	// The entries are stored but kept out of the editor's property view.
	for (const Map<StringName, SampleData>::Element *e = sample_map.front(); e; e = e->next())
		p_list->push_back(PropertyInfo(Variant::DICTIONARY, "samples/" + String(e->key()), PROPERTY_HINT_RESOURCE_TYPE, "Sample", PROPERTY_USAGE_NOEDITOR));
}

void SampleLibrary::add_sample(const StringName &p_name, const Ref<Sample> &p_sample) {
	// Refusing null here keeps an existing entry of that name from being overwritten.
	ERR_FAIL_COND(p_sample.is_null());
	SampleData sd;
	sd.sample = p_sample;
	sample_map[p_name] = sd;
}

Ref<Sample> SampleLibrary::get_sample(const StringName &p_name) const {
	ERR_FAIL_COND_V(!sample_map.has(p_name), Ref<Sample>());
	return sample_map[p_name].sample;
}

bool SampleLibrary::has_sample(const StringName &p_name) const {
	return sample_map.has(p_name);
}

void SampleLibrary::remove_sample(const StringName &p_name) {
	sample_map.erase(p_name);
}

void SampleLibrary::sample_set_volume_db(const StringName &p_name, float p_db) {
	// The check is needed because operator[] on this map adds missing names: a mistyped one would
	// become an entry without a sample.
	ERR_FAIL_COND(!sample_map.has(p_name));
	sample_map[p_name].db = p_db;
}

float SampleLibrary::sample_get_volume_db(const StringName &p_name) const {
	ERR_FAIL_COND_V(!sample_map.has(p_name), 0);
	return sample_map[p_name].db;
}

void SampleLibrary::sample_set_pitch_scale(const StringName &p_name, float p_pitch) {
	ERR_FAIL_COND(!sample_map.has(p_name));
	// NaN and both infinities are refused, and the old factor stays.
	ERR_FAIL_COND(!isfinite(p_pitch));
	sample_map[p_name].pitch_scale = p_pitch;
}

float SampleLibrary::sample_get_pitch_scale(const StringName &p_name) const {
	ERR_FAIL_COND_V(!sample_map.has(p_name), 0);
	return sample_map[p_name].pitch_scale;
}

void SampleLibrary::get_sample_list(List<StringName> *p_samples) const {
	for (const Map<StringName, SampleData>::Element *e = sample_map.front(); e; e = e->next())
		p_samples->push_back(e->key());
}

StringName SampleLibrary::get_sample_idx(int p_idx) const {
	// Counts along the map from its front, so each call is a walk. With three entries, 3 or -1
	// matches nothing and the loop runs out. Adding or removing an entry can shift the indices of
	// others.
	int i = 0;
	for (const Map<StringName, SampleData>::Element *e = sample_map.front(); e; e = e->next(), i++) {
		if (i == p_idx)
			return e->key();
	}
	return StringName();
}

void SampleLibrary::_bind_methods() {
	ObjectTypeDB::bind_method("add_sample", &SampleLibrary::add_sample);
	ObjectTypeDB::bind_method("get_sample:Sample", &SampleLibrary::get_sample);
	ObjectTypeDB::bind_method("has_sample", &SampleLibrary::has_sample);
	ObjectTypeDB::bind_method("remove_sample", &SampleLibrary::remove_sample);
	ObjectTypeDB::bind_method("sample_set_volume_db", &SampleLibrary::sample_set_volume_db);
	ObjectTypeDB::bind_method("sample_get_volume_db", &SampleLibrary::sample_get_volume_db);
	ObjectTypeDB::bind_method("sample_set_pitch_scale", &SampleLibrary::sample_set_pitch_scale);
	ObjectTypeDB::bind_method("sample_get_pitch_scale", &SampleLibrary::sample_get_pitch_scale);
}
