/*************************************************************************/
/*  sample_library.h                                                     */
/*************************************************************************/
// Samples by name, each with a volume offset (dB) and a pitch factor that the
// players apply on top of their own settings. Stored as one "samples/<name>"
// dictionary property per entry ("sample", "pitch", "db"). Names list in the
// map's order, which is the interned names' identity order: fixed for the
// run, neither alphabetical nor the order of insertion.
#ifndef VARLO_SCENE_RESOURCES_SAMPLE_LIBRARY_H
#define VARLO_SCENE_RESOURCES_SAMPLE_LIBRARY_H

#include "core/map.h"
#include "scene/resources/sample.h"

/// Named samples with their volume and pitch.
class SampleLibrary : public Resource {
	OBJ_TYPE(SampleLibrary, Resource);

public:
	/// One entry of the library.
	struct SampleData {
		Ref<Sample> sample;
		float db = 0;
		float pitch_scale = 1.0;
	};

private:
	Map<StringName, SampleData> sample_map;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	/// Sets the entry to {p_sample, 0 dB, pitch 1}, replacing any of that name.
	void add_sample(const StringName &p_name, const Ref<Sample> &p_sample);
	/// The entry's sample; null (reported) for an unknown name.
	Ref<Sample> get_sample(const StringName &p_name) const;
	bool has_sample(const StringName &p_name) const;
	/// Unknown names are ignored.
	void remove_sample(const StringName &p_name);

	void sample_set_volume_db(const StringName &p_name, float p_db);
	/// 0 (reported) for an unknown name.
	float sample_get_volume_db(const StringName &p_name) const;
	void sample_set_pitch_scale(const StringName &p_name, float p_pitch);
	/// 0, not 1 (reported), for an unknown name.
	float sample_get_pitch_scale(const StringName &p_name) const;

	/// Appends every name in map order.
	void get_sample_list(List<StringName> *p_samples) const;
	/// The p_idx-th name in map order; the empty name out of range.
	StringName get_sample_idx(int p_idx) const;

	SampleLibrary() {}
};

#endif // VARLO_SCENE_RESOURCES_SAMPLE_LIBRARY_H
