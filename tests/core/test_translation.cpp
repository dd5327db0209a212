/*************************************************************************/
/*  test_translation.cpp                                                 */
/*************************************************************************/
#include "core/globals.h"
#include "core/object_type_db.h"
#include "core/translation.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <stdlib.h>

using varlo_test::OutputCapture;

namespace {

using varlo_test::str;

// Builds a translation holding a single message whose source is "msg". Tests look up "msg"
// afterwards: getting p_text back means this translation was used, getting "msg" back means the
// lookup found nothing.
Ref<Translation> make(const char *p_locale, const char *p_text) {
	Ref<Translation> t = memnew(Translation);
	t->set_locale(p_locale);
	// The empty text as the empty name: a StringName made from "" is reported.
	t->add_message("msg", *p_text ? StringName(p_text) : StringName());
	return t;
}

// Builds the string array form that the "messages" property and the "locale/translations" settings
// are given in these tests.
DVector<String> translation_strings(std::initializer_list<const char *> p_items) {
	DVector<String> v;
	for (const char *s : p_items)
		v.push_back(s);
	return v;
}

// Copies into standard types so that two arrays can be compared with EXPECT_EQ, element by element
// and in order.
std::vector<std::string> to_std(const DVector<String> &p_v) {
	std::vector<std::string> out;
	for (int i = 0; i < p_v.size(); i++)
		out.push_back(str(p_v.get(i)));
	return out;
}

// A settings store and a translation server of their own for one test.
class TranslationServerTest : public ::testing::Test {
protected:
	Globals *globals = nullptr;
	TranslationServer *ts = nullptr;

	// The settings must exist before a test calls ts->setup() or ts->load_translations(), since
	// both read them. TearDown goes the other way round: the server drops its translations and is
	// deleted while the settings are still there.
	void SetUp() override {
		globals = memnew(Globals);
		ts = memnew(TranslationServer);
	}
	void TearDown() override {
		ts->clear();
		memdelete(ts);
		memdelete(globals);
	}
};

// The first two rows hold the same pair in both orders, so the exact match must win whether it is
// added first or last. With only "en_GB" present, "en_US" still gets it because the language part
// "en" agrees.
TEST(Translation, ExactLocaleWinsThenSameLanguage) {
	struct Row {
		const char *locale;
		std::vector<std::pair<const char *, const char *> > translations;
		const char *expected;
	} rows[] = {
		{ "en_US", { { "en", "en" }, { "en_US", "en_US" } }, "en_US" },
		{ "en_US", { { "en_US", "en_US" }, { "en", "en" } }, "en_US" },
		{ "en_US", { { "en_GB", "en_GB" } }, "en_GB" },
		{ "es_AR", { { "es_MX", "es_MX" }, { "es_AR", "es_AR" }, { "es", "es" } }, "es_AR" },
		{ "de", { { "en", "en" } }, "msg" },
		{ "en", { { "en", "" } }, "msg" }, // an empty translation does not count
		{ "en", {}, "msg" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.locale);
		// A new server for each row, so that translations added by an earlier row cannot answer
		// for this one.
		TranslationServer *ts = memnew(TranslationServer);
		ts->set_locale(r.locale);
		for (const auto &t : r.translations)
			ts->add_translation(make(t.first, t.second));
		EXPECT_EQ(str(ts->translate("msg")), r.expected);
		ts->clear();
		memdelete(ts);
	}
}

TEST(Translation, DisabledServerAndMessagesOfTheTranslation) {
	TranslationServer *ts = memnew(TranslationServer);
	// Constructing the server makes it the singleton; the last line of this test checks that
	// deleting it resets the pointer to null.
	EXPECT_EQ(TranslationServer::get_singleton(), ts);
	Ref<Translation> t = make("en", "hello");
	ts->add_translation(t);
	ts->add_translation(t); // kept once

	EXPECT_EQ(str(ts->translate("msg")), "hello");
	EXPECT_TRUE(ts->translate(StringName()) == StringName()); // an empty message stays empty
	// Disabling leaves the translation registered but makes translate() hand back the message
	// itself. It is enabled again before the removal below, otherwise "msg" would come back there
	// for the wrong reason.
	ts->set_enabled(false);
	EXPECT_EQ(str(ts->translate("msg")), "msg");
	ts->set_enabled(true);

	// One removal has to undo both additions above. If the second had stored another copy, the
	// lookup would still give "hello".
	ts->remove_translation(t);
	EXPECT_EQ(str(ts->translate("msg")), "msg");

	// The local reference keeps the translation alive after its removal from the server, so its
	// own message table can still be examined.
	EXPECT_EQ(t->get_message_count(), 1);
	EXPECT_TRUE(t->get_message("other") == StringName());
	t->erase_message("msg");
	EXPECT_EQ(t->get_message_count(), 0);
	EXPECT_EQ(str(t->get_save_type()), "Translation");
	EXPECT_EQ(str(t->get_base_extension()), "xl");

	memdelete(ts);
	EXPECT_EQ(TranslationServer::get_singleton(), nullptr);
}

TEST(Translation, AnEmptyTranslationIsRefused) {
	TranslationServer *ts = memnew(TranslationServer);
	ts->set_locale("en");
	{
		varlo_test::OutputCapture out;
		// The null reference is passed once directly and once by name, where an empty Variant
		// becomes the null reference. Each path reports once, hence two equal errors.
		ts->add_translation(Ref<Translation>());
		ts->call("add_translation", Variant()); // what a script passing null gives
		EXPECT_EQ(out.errors(), std::vector<std::string>(2, "Condition ' p_translation.is_null() ' is true."));
	}
	// Look-ups still read every translation's locale, and there is none.
	EXPECT_EQ(str(ts->translate("msg")), "msg");
	memdelete(ts);
}

TEST(Translation, ValidLocalesAreExactlyTheTableCodes) {
	struct Row {
		const char *locale;
		bool valid;
	} rows[] = {
		{ "en", true },
		{ "EN", false },
		{ "ja_JP_JP", true },
		{ "no_NO_NY", true },
		{ "zh_TW", true },
		{ "ar", true },
		{ "", false },
		{ "en_", false },
		{ "en_us", false },
		{ "xx", false },
		{ "es_AR ", false },
		{ "en-US", false },
	};
	// The match is exact and case-sensitive: "en_us", "en-US" and a trailing space all fail, and
	// so does "en_", although "en" alone is valid.
	for (const Row &r : rows) {
		SCOPED_TRACE(r.locale);
		EXPECT_EQ(is_valid_locale(r.locale), r.valid);
	}
}

TEST(Translation, LocaleTablesAreParallel) {
	// Codes and names are paired only by index, so an entry inserted into one table alone would
	// shift every later name. The sampled rows run from index 0 to 152 to catch such a shift.
	// Names need not be unique: "hi" and "hi_IN" share one.
	Vector<String> codes = TranslationServer::get_all_locales();
	Vector<String> names = TranslationServer::get_all_locale_names();
	ASSERT_EQ(codes.size(), 153);
	ASSERT_EQ(names.size(), 153);
	EXPECT_EQ(str(codes[0]), "ar");
	EXPECT_EQ(str(codes[152]), "zh_TW");

	struct Row {
		int index;
		const char *code;
		const char *name;
	} rows[] = {
		{ 0, "ar", "Arabic" },
		{ 1, "ar_AE", "Arabic (United Arab Emirates)" },
		{ 20, "bg", "Bulgarian" },
		{ 81, "hi", "Hindi (India)" },
		{ 82, "hi_IN", "Hindi (India)" },
		{ 98, "ja_JP_JP", "Japanese (Japan JP)" },
		{ 116, "no_NO_NY", "Norwegian (Norway Nynorsk)" },
		{ 120, "pt_BR", "Portuguese (Brazil)" },
		{ 134, "sr_CS", "Serbian (Serbia and Montenegro)" },
		{ 141, "th_TH_TH", "Thai (Thailand TH)" },
		{ 152, "zh_TW", "Chinese (Taiwan)" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.code);
		EXPECT_EQ(str(codes[r.index]), r.code);
		EXPECT_EQ(str(names[r.index]), r.name);
	}
	for (int i = 0; i < codes.size(); i++)
		EXPECT_TRUE(is_valid_locale(codes[i])) << str(codes[i]);
}

TEST(Translation, InvalidLocaleIsRefusedAndKept) {
	TranslationServer *ts = memnew(TranslationServer);
	Ref<Translation> t = memnew(Translation);
	{
		OutputCapture cap;
		t->set_locale("EN");
		ts->set_locale("pt_br");
		EXPECT_EQ(cap.errors(), std::vector<std::string>(2, "Condition ' !is_valid_locale(p_locale) ' is true."));
	}
	// Both objects start out as "en", and a refused locale leaves that value in place instead of
	// clearing it.
	EXPECT_EQ(str(t->get_locale()), "en");
	EXPECT_EQ(str(ts->get_locale()), "en");
	t->set_locale("pt_BR");
	ts->set_locale("pt_BR");
	EXPECT_EQ(str(t->get_locale()), "pt_BR");
	EXPECT_EQ(str(ts->get_locale()), "pt_BR");
	memdelete(ts);
}

TEST(Translation, MessagesPropertyStoresPairs) {
	Ref<Translation> t = memnew(Translation);
	t->add_message("keep", "kept");
	t->add_message("a", "old");
	{
		OutputCapture cap;
		// Three strings cannot form source and translation pairs. The whole array is refused
		// before anything is stored, so the count below is still 2 and "x" is not added.
		t->set("messages", translation_strings({ "x", "y", "z" }));
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' msg_count % 2 ' is true." });
	}
	EXPECT_EQ(t->get_message_count(), 2);

	// Setting the property merges into the table and does not clear it first: "a" is replaced, "b"
	// is new and "keep" stays, so 2 messages become 3.
	t->set("messages", translation_strings({ "a", "A", "b", "B" }));
	EXPECT_EQ(t->get_message_count(), 3);
	EXPECT_EQ(str(t->get_message("a")), "A"); // replaced
	EXPECT_EQ(str(t->get_message("b")), "B");
	EXPECT_EQ(str(t->get_message("keep")), "kept");

	// The stored form lists source then translation, in the table's order,
	// and reads back into an equal translation.
	DVector<String> stored = t->get("messages");
	ASSERT_EQ(stored.size(), 6);
	List<StringName> sources;
	t->get_message_list(&sources);
	ASSERT_EQ(sources.size(), 3);
	int i = 0;
	// The index advances by 2 for each source: the sources sit at 0, 2 and 4, with their
	// translations at 1, 3 and 5.
	for (List<StringName>::Element *E = sources.front(); E; E = E->next(), i += 2) {
		EXPECT_EQ(str(stored.get(i)), str(E->get()));
		EXPECT_EQ(str(stored.get(i + 1)), str(t->get_message(E->get())));
	}
	Ref<Translation> copy = memnew(Translation);
	copy->set("messages", stored);
	EXPECT_EQ(to_std(copy->get("messages")), to_std(stored));

	// Called by name, the method takes no list to fill and returns the sources as a string array
	// instead.
	Variant list = t->call("get_message_list");
	EXPECT_EQ(list.get_type(), Variant::STRING_ARRAY);
	EXPECT_EQ(DVector<String>(list).size(), 3);
}

// The locale is "de", for which no translation exists, so the result depends on the fallback
// alone. "e" finds nothing even though it is the first letter of "en".
TEST_F(TranslationServerTest, FallbackSearchNeedsTwoCharacters) {
	struct Row {
		const char *fallback;
		const char *expected;
	} rows[] = {
		{ "en", "english" },
		{ "en_GB", "english" }, // same language as the "en" translation
		{ "e", "msg" },
		{ "", "msg" },
		{ "xx", "msg" }, // stored unchecked; finds nothing
	};
	ts->add_translation(make("en", "english"));
	for (const Row &r : rows) {
		SCOPED_TRACE(r.fallback);
		// Both settings are written before setup(), which is what carries them into the server.
		globals->set("locale/test", "de");
		globals->set("locale/fallback", r.fallback);
		ts->setup();
		EXPECT_EQ(str(ts->get_locale()), "de");
		EXPECT_EQ(str(ts->translate("msg")), r.expected);
	}
}

TEST_F(TranslationServerTest, SetupTakesTheTestLocaleStripped) {
	struct Row {
		const char *test;
		const char *expected;
		int errors;
	} rows[] = {
		{ "  es \t", "es", 0 },
		{ "ja_JP_JP", "ja_JP_JP", 0 },
		{ "xx_YY", "en", 1 },
		{ "Es", "en", 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.test);
		// Resets the locale so that a refused one shows as "en" and not as a value left by the row
		// before. For "xx_YY", setup() reports one error and the locale stays "en".
		ts->set_locale("en");
		globals->set("locale/test", r.test);
		OutputCapture cap;
		ts->setup();
		EXPECT_EQ(str(ts->get_locale()), r.expected);
		EXPECT_EQ((int)cap.errors().size(), r.errors);
	}
	// The fallback default is stored in the settings on first use.
	EXPECT_EQ(str(globals->get("locale/fallback")), "en");
}

TEST_F(TranslationServerTest, SetupWithoutTestLocaleTakesTheOSLocale) {
	const char *saved = getenv("LANG");
	// The text is copied because setenv() may invalidate the pointer getenv() returned. After
	// that, saved serves only to tell whether LANG was set at all.
	std::string old = saved ? saved : "";
	setenv("LANG", "pt_BR.UTF-8", 1);
	ts->setup();
	// The encoding suffix is dropped: "pt_BR.UTF-8" gives "pt_BR". The empty "locale/test" setting
	// checked next is what lets the OS locale through.
	EXPECT_EQ(str(ts->get_locale()), "pt_BR");
	EXPECT_EQ(str(globals->get("locale/test")), "");
	// The environment belongs to the whole process, so later tests would see the changed LANG. A
	// variable that was unset is removed again, not left as an empty string.
	if (saved)
		setenv("LANG", old.c_str(), 1);
	else
		unsetenv("LANG");
}

// Lines of p_text that announce a translation load, in order.
std::vector<std::string> loading_lines(const std::string &p_text) {
	std::vector<std::string> out;
	size_t pos = 0;
	const std::string tag = "Loading translation from ";
	while ((pos = p_text.find(tag, pos)) != std::string::npos) {
		size_t end = p_text.find('\n', pos);
		out.push_back(p_text.substr(pos + tag.size(), end - pos - tag.size()));
		pos = end;
	}
	return out;
}

// The general list is read first, then the one for the language, then the one for the full locale.
// "pt_BR" therefore loads from three settings, while "pt", being its own language, reads its list
// only once. The "en" list must not show up in any row.
TEST_F(TranslationServerTest, LoadTranslationsReadsLanguageThenLocaleSettings) {
	globals->set("locale/translations", translation_strings({ "res://all.xl" }));
	globals->set("locale/translations_pt", translation_strings({ "res://pt.xl", "res://pt2.xl" }));
	globals->set("locale/translations_pt_BR", translation_strings({ "res://pt_BR.xl" }));
	globals->set("locale/translations_en", translation_strings({ "res://en.xl" }));

	struct Row {
		const char *locale;
		std::vector<std::string> loaded;
	} rows[] = {
		{ "pt_BR", { "res://all.xl", "res://pt.xl", "res://pt2.xl", "res://pt_BR.xl" } },
		{ "pt", { "res://all.xl", "res://pt.xl", "res://pt2.xl" } },
		{ "de", { "res://all.xl" } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.locale);
		ts->set_locale(r.locale);
		OutputCapture cap;
		ts->load_translations();
		EXPECT_EQ(loading_lines(cap.text()), r.loaded);
	}

	// The result tells whether the setting exists, not whether anything was loaded: a missing
	// setting gives false, an empty array gives true.
	EXPECT_FALSE(ts->_load_translations("locale/translations_xx"));
	globals->set("locale/translations_xx", DVector<String>());
	EXPECT_TRUE(ts->_load_translations("locale/translations_xx"));
}

TEST(Translation, ScriptApiIsRegistered) {
	struct Row {
		const char *type;
		const char *method;
	} rows[] = {
		{ "Translation", "set_locale" },
		{ "Translation", "get_locale" },
		{ "Translation", "add_message" },
		{ "Translation", "get_message" },
		{ "Translation", "erase_message" },
		{ "Translation", "get_message_list" },
		{ "Translation", "get_message_count" },
		{ "Translation", "_set_messages" },
		{ "Translation", "_get_messages" },
		{ "TranslationServer", "set_locale" },
		{ "TranslationServer", "get_locale" },
		{ "TranslationServer", "translate" },
		{ "TranslationServer", "add_translation" },
		{ "TranslationServer", "remove_translation" },
		{ "TranslationServer", "clear" },
	};
	TranslationServer *ts = memnew(TranslationServer); // registers its class
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		EXPECT_TRUE(ObjectTypeDB::has_method(r.type, r.method, true));
	}
	List<PropertyInfo> props;
	ObjectTypeDB::get_property_list("Translation", &props, true);
	// The order of the list counts here: "messages" is expected at the front and "locale" at the
	// back.
	ASSERT_EQ(props.size(), 2);
	EXPECT_EQ(str(props.front()->get().name), "messages");
	EXPECT_EQ(props.front()->get().type, Variant::STRING_ARRAY);
	EXPECT_EQ(props.front()->get().usage, 5u);
	EXPECT_EQ(str(props.back()->get().name), "locale");
	EXPECT_EQ(props.back()->get().usage, (uint32_t)PROPERTY_USAGE_DEFAULT);

	// Scripts reach the server by name.
	Ref<Translation> t = make("en", "hi");
	// This runs the registered methods as well as finding them: the reference must survive the
	// passage through a Variant for "hi" to come back.
	ts->call("add_translation", t);
	EXPECT_EQ(str(ts->call("translate", "msg")), "hi");
	ts->call("clear");
	memdelete(ts);
}

} // namespace
