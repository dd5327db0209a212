/*************************************************************************/
/*  test_path_remap.cpp                                                  */
/*************************************************************************/
#include "core/dictionary.h"
#include "core/globals.h"
#include "core/object_type_db.h"
#include "core/os/os.h"
#include "core/path_remap.h"
#include "core/translation.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using varlo_test::OutputCapture;

namespace {

// The platform's own remap setting: "remap/" and the OS's name.
String platform_remap_setting() {
	return "remap/" + OS::get_singleton()->get_name();
}

using varlo_test::str;

// Remap settings are flat string arrays, so this builds one from a brace list; the order is kept,
// which matters because sources and targets are told apart by position.
DVector<String> strings(std::initializer_list<const char *> p_items) {
	DVector<String> v;
	for (const char *s : p_items)
		v.push_back(s);
	return v;
}

// A remap service with the translation server (for the locale) and a
// settings store of its own.
class PathRemapTest : public ::testing::Test {
protected:
	Globals *globals = nullptr;
	TranslationServer *ts = nullptr;
	PathRemap *pr = nullptr;

	void SetUp() override {
		// Each test gets new objects, so no remap, locale or setting carries over from the test
		// before.
		globals = memnew(Globals);
		ts = memnew(TranslationServer);
		pr = memnew(PathRemap);
	}
	void TearDown() override {
		// Reverse of the creation order, so the settings and the translation server outlive the
		// remap service.
		memdelete(pr);
		memdelete(ts);
		memdelete(globals);
	}
};

TEST_F(PathRemapTest, LocaleThenLanguageThenAlways) {
	struct Row {
		const char *locale;
		const char *pt_br; // targets; "" means none
		const char *pt;
		const char *always;
		const char *expected;
	} rows[] = {
		{ "pt_BR", "br.png", "pt.png", "all.png", "br.png" },
		{ "pt_BR", "", "pt.png", "all.png", "pt.png" },
		{ "pt_BR", "", "", "all.png", "all.png" },
		{ "pt_BR", "", "", "", "res://a.png" },
		{ "pt", "br.png", "pt.png", "", "pt.png" },
		{ "pt_PT", "br.png", "", "all.png", "all.png" },
		{ "en", "br.png", "pt.png", "", "res://a.png" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.locale) + " " + r.pt_br + " " + r.pt + " " + r.always);
		// All rows share one service. Without this, the second row, which adds no pt_BR target,
		// would still find br.png from the first.
		pr->clear_remaps();
		ts->set_locale(r.locale);
		// An empty string skips the call, so that locale gets no entry at all, rather than an
		// entry with an empty target. In the fourth row nothing is added and the source path comes
		// back unchanged.
		if (*r.pt_br)
			pr->add_remap("res://a.png", r.pt_br, "pt_BR");
		if (*r.pt)
			pr->add_remap("res://a.png", r.pt, "pt");
		if (*r.always)
			pr->add_remap("res://a.png", r.always);
		EXPECT_EQ(str(pr->get_remap("res://a.png")), r.expected);
	}
}

TEST_F(PathRemapTest, VariantLocaleFallsBackToItsLanguage) {
	// No target matches the full locale, so the lookup goes straight to the language, ja. The
	// ja_JP target is there to show that the locale is not shortened one part at a time.
	ts->set_locale("ja_JP_JP");
	pr->add_remap("res://t.png", "ja.png", "ja");
	pr->add_remap("res://t.png", "jp.png", "ja_JP"); // not a prefix step
	EXPECT_EQ(str(pr->get_remap("res://t.png")), "ja.png");
}

TEST_F(PathRemapTest, EntriesExistWhateverTheirTargets) {
	ts->set_locale("de");
	pr->add_remap("res://a.png", "fr.png", "fr");
	// has_remap tells whether the path has an entry, not whether the current locale would change
	// it: with only a fr target, a de lookup still returns the source.
	EXPECT_TRUE(pr->has_remap("res://a.png"));
	EXPECT_EQ(str(pr->get_remap("res://a.png")), "res://a.png");
	EXPECT_FALSE(pr->has_remap("res://b.png"));
	EXPECT_EQ(str(pr->get_remap("res://b.png")), "res://b.png");

	// A later call for the same source and locale replaces the target.
	pr->add_remap("res://a.png", "de1.png", "de");
	pr->add_remap("res://a.png", "de2.png", "de");
	EXPECT_EQ(str(pr->get_remap("res://a.png")), "de2.png");
	// Remaps follow locale changes at once.
	ts->set_locale("fr_CA");
	// The fr target was added before the two de ones and is still there, so replacing a target
	// touches its own locale only.
	EXPECT_EQ(str(pr->get_remap("res://a.png")), "fr.png");

	{
		OutputCapture cap;
		pr->erase_remap("res://b.png");
		// The expected text quotes the condition as written in the source, so renaming remap or
		// p_from there changes this message.
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !remap.has(p_from) ' is true." });
	}
	EXPECT_TRUE(pr->has_remap("res://a.png"));
	// Erasing drops the targets of every locale. The locale is still fr_CA, so a leftover fr
	// target would show up in the lookup below.
	pr->erase_remap("res://a.png");
	EXPECT_FALSE(pr->has_remap("res://a.png"));
	EXPECT_EQ(str(pr->get_remap("res://a.png")), "res://a.png");

	pr->add_remap("res://c.png", "x.png");
	pr->clear_remaps();
	EXPECT_FALSE(pr->has_remap("res://c.png"));
}

TEST_F(PathRemapTest, VerboseRunsPrintEveryChoice) {
	OS *os = OS::get_singleton();
	ASSERT_NE(os, nullptr);
	// The verbose flag belongs to the OS object, which outlives this fixture, so it is saved here
	// and put back at the end.
	bool was = os->is_stdout_verbose();
	pr->add_remap("res://a.png", "b.png");
	// No locale is set in this test, so the failed lookup of c.png relies on the server's starting
	// locale not leading to fr.
	pr->add_remap("res://c.png", "d.png", "fr");
	{
		OutputCapture cap;
		os->set_stdout_verbose(true);
		pr->get_remap("res://a.png");
		pr->get_remap("res://c.png");
		pr->get_remap("res://none.png");
		os->set_stdout_verbose(false);
		// The fourth lookup runs with verbose off and must add nothing: four lookups, three lines.
		pr->get_remap("res://a.png");
		EXPECT_EQ(cap.text(), "remap found: res://a.png -> b.png\n"
							  "remap failed: res://c.png\n"
							  "remap failed: res://none.png\n");
	}
	os->set_stdout_verbose(was);
}

TEST_F(PathRemapTest, LoadRemapsFromTheSettings) {
	Dictionary tr;
	tr["res://voice.wav"] = strings({ "res://pt/voice.wav:pt_BR", "res://c:/voice_de.wav:de", "no_colon", "res://any.wav:" });
	tr["res://logo.png"] = strings({ "res://logo_fr.png:fr" });
	// These lists alternate source and target. b.png appears here and in the platform list, which
	// gives the two a conflict to settle.
	globals->set("remap/all", strings({ "res://a.png", "res://a_all.png", "res://b.png", "res://b_all.png" }));
	globals->set(platform_remap_setting(), strings({ "res://b.png", "res://b_x11.png" }));
	globals->set("locale/translation_remaps", tr);
	pr->load_remaps();

	struct Row {
		const char *locale;
		const char *from;
		const char *expected;
	} rows[] = {
		{ "en", "res://a.png", "res://a_all.png" },
		{ "en", "res://b.png", "res://b_x11.png" }, // the platform's own wins
		{ "pt_BR", "res://voice.wav", "res://pt/voice.wav" },
		{ "de_AT", "res://voice.wav", "res://c:/voice_de.wav" }, // split at the last ":"
		{ "en", "res://voice.wav", "res://any.wav" }, // empty locale: always
		{ "fr", "res://logo.png", "res://logo_fr.png" },
		{ "en", "res://logo.png", "res://logo.png" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.locale) + " " + r.from);
		// The remaps are loaded once and only the locale changes, so the target is chosen at
		// lookup and not while loading.
		ts->set_locale(r.locale);
		EXPECT_EQ(str(pr->get_remap(r.from)), r.expected);
	}

	// A remap added after loading replaces the loaded one.
	pr->add_remap("res://voice.wav", "res://new_pt.wav", "pt_BR");
	ts->set_locale("pt_BR");
	EXPECT_EQ(str(pr->get_remap("res://voice.wav")), "res://new_pt.wav");
}

TEST_F(PathRemapTest, OddRemapListStopsLoading) {
	Dictionary tr;
	tr["res://voice.wav"] = strings({ "res://voice_en.wav:en" });
	globals->set("locale/translation_remaps", tr);
	globals->set(platform_remap_setting(), strings({ "res://b.png", "res://b_x11.png" }));

	struct Row {
		const char *what;
		DVector<String> all;
		DVector<String> x11;
		std::vector<bool> loaded; // a, b, voice
	} rows[] = {
		{ "odd all", strings({ "res://a.png", "res://a_all.png", "res://c.png" }), strings({ "res://b.png", "res://b_x11.png" }), { false, false, false } },
		{ "odd platform", strings({ "res://a.png", "res://a_all.png" }), strings({ "res://b.png" }), { true, false, false } },
		{ "both even", strings({ "res://a.png", "res://a_all.png" }), strings({ "res://b.png", "res://b_x11.png" }), { true, true, true } },
	};
	// The rows show the loading order: the common list, the platform list, then the translation
	// remaps. An odd common list loads nothing, not even its complete first pair, so the length is
	// checked before pairs are added. An odd platform list leaves a.png loaded but stops before
	// voice.wav.
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		pr->clear_remaps();
		globals->set("remap/all", r.all);
		globals->set(platform_remap_setting(), r.x11);
		OutputCapture cap;
		pr->load_remaps();
		// voice.wav comes from the last step, so it is missing just when an odd list stopped the
		// load, and that stop reports one error.
		EXPECT_EQ(cap.errors().size(), r.loaded[2] ? 0u : 1u);
		EXPECT_EQ(pr->has_remap("res://a.png"), r.loaded[0]);
		EXPECT_EQ(pr->has_remap("res://b.png"), r.loaded[1]);
		EXPECT_EQ(pr->has_remap("res://voice.wav"), r.loaded[2]);
		EXPECT_FALSE(pr->has_remap("res://c.png"));
	}
}

TEST_F(PathRemapTest, MissingSettingsLoadNothing) {
	OutputCapture cap;
	pr->load_remaps();
	EXPECT_EQ(cap.text(), "");
	// Absent settings must not turn into an entry for the empty path.
	EXPECT_FALSE(pr->has_remap(""));
}

TEST_F(PathRemapTest, ScriptApiIsRegistered) {
	// Creating the service in SetUp is enough to make it the singleton.
	EXPECT_EQ(PathRemap::get_singleton(), pr);
	for (const char *m : { "add_remap", "has_remap", "get_remap", "erase_remap", "clear_remaps" })
		EXPECT_TRUE(ObjectTypeDB::has_method("PathRemap", m, true)) << m;
	// Loading from the settings is left to native code; scripts can only edit and query the
	// remaps.
	EXPECT_FALSE(ObjectTypeDB::has_method("PathRemap", "load_remaps"));

	pr->call("add_remap", "res://a.png", "res://b.png"); // locale defaults to ""
	EXPECT_TRUE(bool(pr->call("has_remap", "res://a.png")));
	EXPECT_EQ(str(pr->call("get_remap", "res://a.png")), "res://b.png");
}

} // namespace
