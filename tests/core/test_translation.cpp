/*************************************************************************/
/*  test_translation.cpp                                                 */
/*************************************************************************/
#include "core/translation.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

std::string str(const String &p_text) {
	return p_text.utf8().get_data();
}

Ref<Translation> make(const char *p_locale, const char *p_text) {
	Ref<Translation> t = memnew(Translation);
	t->set_locale(p_locale);
	t->add_message("msg", p_text);
	return t;
}

TEST(Translation, ExactLocaleWinsThenSameLanguage) {
	struct Row {
		const char *locale;
		std::vector<std::pair<const char *, const char *> > translations;
		const char *expected;
	} rows[] = {
		{ "en_US", { { "en", "en" }, { "en_US", "en_US" } }, "en_US" },
		{ "en_US", { { "en_US", "en_US" }, { "en", "en" } }, "en_US" },
		{ "en_US", { { "en_GB", "en_GB" } }, "en_GB" },
		{ "de", { { "en", "en" } }, "msg" },
		{ "en", { { "en", "" } }, "msg" }, // an empty translation does not count
		{ "en", {}, "msg" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.locale);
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
	EXPECT_EQ(TranslationServer::get_singleton(), ts);
	Ref<Translation> t = make("en", "hello");
	ts->add_translation(t);
	ts->add_translation(t); // kept once

	EXPECT_EQ(str(ts->translate("msg")), "hello");
	ts->set_enabled(false);
	EXPECT_EQ(str(ts->translate("msg")), "msg");
	ts->set_enabled(true);

	ts->remove_translation(t);
	EXPECT_EQ(str(ts->translate("msg")), "msg");

	EXPECT_EQ(t->get_message_count(), 1);
	EXPECT_TRUE(t->get_message("other") == StringName());
	t->erase_message("msg");
	EXPECT_EQ(t->get_message_count(), 0);
	EXPECT_EQ(str(t->get_save_type()), "Translation");

	memdelete(ts);
	EXPECT_EQ(TranslationServer::get_singleton(), nullptr);
}

} // namespace
