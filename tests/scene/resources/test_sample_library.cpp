/*************************************************************************/
/*  test_sample_library.cpp                                              */
/*************************************************************************/
// SampleLibrary: entries by name, their stored "samples/" properties and the
// reports for unknown names.

#include "scene/resources/sample_library.h"

#include "sample_test_env.h"
#include "support/test_env.h"

namespace {

using SampleLibraryTest = SampleServerFixture;

Dictionary sample_library_entry(const Ref<Sample> &p_sample, float p_pitch, float p_db) {
	Dictionary d;
	d["sample"] = p_sample;
	d["pitch"] = p_pitch;
	d["db"] = p_db;
	return d;
}

// Whether the library took the property as its own.
bool sample_library_set(Ref<SampleLibrary> p_lib, const String &p_name, const Variant &p_value) {
	bool valid = false;
	p_lib->set(p_name, p_value, &valid);
	return valid;
}

TEST_F(SampleLibraryTest, AddSampleResetsTheEntry) {
	Ref<SampleLibrary> lib = memnew(SampleLibrary);
	Ref<Sample> s = memnew(Sample);
	lib->add_sample("boom", s);
	lib->sample_set_volume_db("boom", -6);
	lib->sample_set_pitch_scale("boom", 2);
	EXPECT_EQ(lib->sample_get_volume_db("boom"), -6);
	EXPECT_EQ(lib->sample_get_pitch_scale("boom"), 2);
	lib->add_sample("boom", s);
	EXPECT_EQ(lib->sample_get_volume_db("boom"), 0);
	EXPECT_EQ(lib->sample_get_pitch_scale("boom"), 1);
	EXPECT_EQ(lib->get_sample("boom"), s);

	varlo_test::OutputCapture cap;
	lib->add_sample("null", Ref<Sample>());
	EXPECT_FALSE(lib->has_sample("null"));
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_sample.is_null() ' is true." });
}

TEST_F(SampleLibraryTest, UnknownNamesAreReportedWithNeutralResults) {
	Ref<SampleLibrary> lib = memnew(SampleLibrary);
	lib->add_sample("a", memnew(Sample));
	varlo_test::OutputCapture cap;
	EXPECT_TRUE(lib->get_sample("x").is_null());
	EXPECT_EQ(lib->sample_get_volume_db("x"), 0);
	EXPECT_EQ(lib->sample_get_pitch_scale("x"), 0);
	lib->sample_set_volume_db("x", 3);
	lib->sample_set_pitch_scale("x", 3);
	lib->remove_sample("x");
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Condition ' !sample_map.has(p_name) ' is true. returned: Ref<Sample>()",
									"Condition ' !sample_map.has(p_name) ' is true. returned: 0",
									"Condition ' !sample_map.has(p_name) ' is true. returned: 0",
									"Condition ' !sample_map.has(p_name) ' is true.",
									"Condition ' !sample_map.has(p_name) ' is true.",
							}));
	EXPECT_FALSE(lib->has_sample("x"));
	EXPECT_EQ(lib->get_sample_idx(-1), StringName());
	EXPECT_EQ(lib->get_sample_idx(1), StringName());
	EXPECT_EQ(lib->get_sample_idx(0), StringName("a"));
}

// The entry name is the text between the first and the second "/"; a value
// that is neither an object nor a dictionary stores a default entry.
TEST_F(SampleLibraryTest, StoredPropertiesNameAndFillEntries) {
	Ref<Sample> s = memnew(Sample);
	const struct Row {
		const char *property;
		Variant value;
		const char *name;
		bool has_sample;
		float pitch, db;
	} rows[] = {
		{ "samples/boom", sample_library_entry(s, 0.5, -3), "boom", true, 0.5, -3 },
		{ "samples/boom/extra/more", sample_library_entry(s, 2, 1), "boom", true, 2, 1 },
		{ "samples/", sample_library_entry(s, 1, 0), "", true, 1, 0 },
		{ "samples/obj", Variant(s), "obj", true, 1, 0 },
		{ "samples/int", Variant(7), "int", false, 1, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.property);
		Ref<SampleLibrary> lib = memnew(SampleLibrary);
		EXPECT_TRUE(sample_library_set(lib, row.property, row.value));
		const StringName name = String(row.name);
		ASSERT_TRUE(lib->has_sample(name));
		EXPECT_EQ(lib->get_sample(name).is_valid(), row.has_sample);
		EXPECT_EQ(lib->sample_get_pitch_scale(name), row.pitch);
		EXPECT_EQ(lib->sample_get_volume_db(name), row.db);
		const Dictionary d = lib->get(String("samples/") + row.name);
		EXPECT_EQ(float(d["pitch"]), row.pitch);
		EXPECT_EQ(float(d["db"]), row.db);
		EXPECT_EQ(Ref<Sample>(d["sample"]).is_valid(), row.has_sample);
		List<PropertyInfo> props;
		lib->get_property_list(&props);
		bool listed = false;
		for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next())
			listed |= e->get().name == String("samples/") + row.name && e->get().hint_string == "Sample" && e->get().usage == 5;
		EXPECT_TRUE(listed);
	}
}

TEST_F(SampleLibraryTest, StoredDictionaryMissingAKeyIsRefusedWhole) {
	Ref<SampleLibrary> lib = memnew(SampleLibrary);
	Ref<Sample> s = memnew(Sample);
	lib->add_sample("boom", s);
	lib->sample_set_volume_db("boom", -6);
	for (const char *key : { "sample", "pitch", "db" }) {
		SCOPED_TRACE(key);
		Dictionary d = sample_library_entry(Ref<Sample>(), 3, 3);
		d.erase(key);
		varlo_test::OutputCapture cap;
		EXPECT_FALSE(sample_library_set(lib, "samples/boom", d));
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !d.has(\"" + std::string(key) + "\") ' is true. returned: false" });
		EXPECT_EQ(lib->get_sample("boom"), s);
		EXPECT_EQ(lib->sample_get_volume_db("boom"), -6);
	}
	// Nil removes; for an unknown name it is handled and changes nothing.
	EXPECT_TRUE(sample_library_set(lib, "samples/none", Variant()));
	EXPECT_TRUE(sample_library_set(lib, "samples/boom", Variant()));
	EXPECT_FALSE(lib->has_sample("boom"));
	EXPECT_FALSE(sample_library_set(lib, "other/boom", Variant(s)));
}

} // namespace
