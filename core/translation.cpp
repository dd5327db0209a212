/*************************************************************************/
/*  translation.cpp                                                      */
/*************************************************************************/
#include "core/translation.h"

#include "core/globals.h"
#include "core/io/resource_loader.h"
#include "core/object_type_db.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include <stdlib.h>

/*************************************************************************/
/*  Locale codes                                                         */
/*************************************************************************/

namespace {

// Both pointers refer to string literals, so an entry owns nothing and the table needs no set-up
// or release.
struct LocaleEntry {
	const char *code;
	const char *name; // English display name
};

// The fixed locale table; its order is the order scripts see.
const LocaleEntry locale_table[] = {
	{ "ar", "Arabic" },
	{ "ar_AE", "Arabic (United Arab Emirates)" },
	{ "ar_BH", "Arabic (Bahrain)" },
	{ "ar_DZ", "Arabic (Algeria)" },
	{ "ar_EG", "Arabic (Egypt)" },
	{ "ar_IQ", "Arabic (Iraq)" },
	{ "ar_JO", "Arabic (Jordan)" },
	{ "ar_KW", "Arabic (Kuwait)" },
	{ "ar_LB", "Arabic (Lebanon)" },
	{ "ar_LY", "Arabic (Libya)" },
	{ "ar_MA", "Arabic (Morocco)" },
	{ "ar_OM", "Arabic (Oman)" },
	{ "ar_QA", "Arabic (Qatar)" },
	{ "ar_SA", "Arabic (Saudi Arabia)" },
	{ "ar_SD", "Arabic (Sudan)" },
	{ "ar_SY", "Arabic (Syria)" },
	{ "ar_TN", "Arabic (Tunisia)" },
	{ "ar_YE", "Arabic (Yemen)" },
	{ "be", "Belarusian" },
	{ "be_BY", "Belarusian (Belarus)" },
	{ "bg", "Bulgarian" },
	{ "bg_BG", "Bulgarian (Bulgaria)" },
	{ "ca", "Catalan" },
	{ "ca_ES", "Catalan (Spain)" },
	{ "cs", "Czech" },
	{ "cs_CZ", "Czech (Czech Republic)" },
	{ "da", "Danish" },
	{ "da_DK", "Danish (Denmark)" },
	{ "de", "German" },
	{ "de_AT", "German (Austria)" },
	{ "de_CH", "German (Switzerland)" },
	{ "de_DE", "German (Germany)" },
	{ "de_LU", "German (Luxembourg)" },
	{ "el", "Greek" },
	{ "el_CY", "Greek (Cyprus)" },
	{ "el_GR", "Greek (Greece)" },
	{ "en", "English" },
	{ "en_AU", "English (Australia)" },
	{ "en_CA", "English (Canada)" },
	{ "en_GB", "English (United Kingdom)" },
	{ "en_IE", "English (Ireland)" },
	{ "en_IN", "English (India)" },
	{ "en_MT", "English (Malta)" },
	{ "en_NZ", "English (New Zealand)" },
	{ "en_PH", "English (Philippines)" },
	{ "en_SG", "English (Singapore)" },
	{ "en_US", "English (United States)" },
	{ "en_ZA", "English (South Africa)" },
	{ "es", "Spanish" },
	{ "es_AR", "Spanish (Argentina)" },
	{ "es_BO", "Spanish (Bolivia)" },
	{ "es_CL", "Spanish (Chile)" },
	{ "es_CO", "Spanish (Colombia)" },
	{ "es_CR", "Spanish (Costa Rica)" },
	{ "es_DO", "Spanish (Dominican Republic)" },
	{ "es_EC", "Spanish (Ecuador)" },
	{ "es_ES", "Spanish (Spain)" },
	{ "es_GT", "Spanish (Guatemala)" },
	{ "es_HN", "Spanish (Honduras)" },
	{ "es_MX", "Spanish (Mexico)" },
	{ "es_NI", "Spanish (Nicaragua)" },
	{ "es_PA", "Spanish (Panama)" },
	{ "es_PE", "Spanish (Peru)" },
	{ "es_PR", "Spanish (Puerto Rico)" },
	{ "es_PY", "Spanish (Paraguay)" },
	{ "es_SV", "Spanish (El Salvador)" },
	{ "es_US", "Spanish (United States)" },
	{ "es_UY", "Spanish (Uruguay)" },
	{ "es_VE", "Spanish (Venezuela)" },
	{ "et", "Estonian" },
	{ "et_EE", "Estonian (Estonia)" },
	{ "fi", "Finnish" },
	{ "fi_FI", "Finnish (Finland)" },
	{ "fr", "French" },
	{ "fr_BE", "French (Belgium)" },
	{ "fr_CA", "French (Canada)" },
	{ "fr_CH", "French (Switzerland)" },
	{ "fr_FR", "French (France)" },
	{ "fr_LU", "French (Luxembourg)" },
	{ "ga", "Irish" },
	{ "ga_IE", "Irish (Ireland)" },
	{ "hi", "Hindi (India)" },
	{ "hi_IN", "Hindi (India)" },
	{ "hr", "Croatian" },
	{ "hr_HR", "Croatian (Croatia)" },
	{ "hu", "Hungarian" },
	{ "hu_HU", "Hungarian (Hungary)" },
	{ "in", "Indonesian" },
	{ "in_ID", "Indonesian (Indonesia)" },
	{ "is", "Icelandic" },
	{ "is_IS", "Icelandic (Iceland)" },
	{ "it", "Italian" },
	{ "it_CH", "Italian (Switzerland)" },
	{ "it_IT", "Italian (Italy)" },
	{ "iw", "Hebrew" },
	{ "iw_IL", "Hebrew (Israel)" },
	{ "ja", "Japanese" },
	{ "ja_JP", "Japanese (Japan)" },
	{ "ja_JP_JP", "Japanese (Japan JP)" },
	{ "ko", "Korean" },
	{ "ko_KR", "Korean (South Korea)" },
	{ "lt", "Lithuanian" },
	{ "lt_LT", "Lithuanian (Lithuania)" },
	{ "lv", "Latvian" },
	{ "lv_LV", "Latvian (Latvia)" },
	{ "mk", "Macedonian" },
	{ "mk_MK", "Macedonian (Macedonia)" },
	{ "ms", "Malay" },
	{ "ms_MY", "Malay (Malaysia)" },
	{ "mt", "Maltese" },
	{ "mt_MT", "Maltese (Malta)" },
	{ "nl", "Dutch" },
	{ "nl_BE", "Dutch (Belgium)" },
	{ "nl_NL", "Dutch (Netherlands)" },
	{ "no", "Norwegian" },
	{ "no_NO", "Norwegian (Norway)" },
	{ "no_NO_NY", "Norwegian (Norway Nynorsk)" },
	{ "pl", "Polish" },
	{ "pl_PL", "Polish (Poland)" },
	{ "pt", "Portuguese" },
	{ "pt_BR", "Portuguese (Brazil)" },
	{ "pt_PT", "Portuguese (Portugal)" },
	{ "ro", "Romanian" },
	{ "ro_RO", "Romanian (Romania)" },
	{ "ru", "Russian" },
	{ "ru_RU", "Russian (Russia)" },
	{ "sk", "Slovak" },
	{ "sk_SK", "Slovak (Slovakia)" },
	{ "sl", "Slovenian" },
	{ "sl_SI", "Slovenian (Slovenia)" },
	{ "sq", "Albanian" },
	{ "sq_AL", "Albanian (Albania)" },
	{ "sr", "Serbian" },
	{ "sr_BA", "Serbian (Bosnia and Herzegovina)" },
	{ "sr_CS", "Serbian (Serbia and Montenegro)" },
	{ "sr_ME", "Serbian (Montenegro)" },
	{ "sr_RS", "Serbian (Serbia)" },
	{ "sv", "Swedish" },
	{ "sv_SE", "Swedish (Sweden)" },
	{ "th", "Thai" },
	{ "th_TH", "Thai (Thailand)" },
	{ "th_TH_TH", "Thai (Thailand TH)" },
	{ "tr", "Turkish" },
	{ "tr_TR", "Turkish (Turkey)" },
	{ "uk", "Ukrainian" },
	{ "uk_UA", "Ukrainian (Ukraine)" },
	{ "vi", "Vietnamese" },
	{ "vi_VN", "Vietnamese (Vietnam)" },
	{ "zh", "Chinese" },
	{ "zh_CN", "Chinese (China)" },
	{ "zh_HK", "Chinese (Hong Kong)" },
	{ "zh_SG", "Chinese (Singapore)" },
	{ "zh_TW", "Chinese (Taiwan)" },
};

// Taken from the array itself, so the loops over the table follow any change to its rows.
const int locale_count = sizeof(locale_table) / sizeof(locale_table[0]);
// Adding or removing a row stops the build until the number here is changed with it.
static_assert(sizeof(locale_table) / sizeof(locale_table[0]) == 153, "the locale table has 153 codes");

} // namespace

// Linear scan for the whole code, with no fallback to the language: "de_AT" passes, while "de_BE"
// fails although "de" is listed. The separator must be an underscore, so "en-US" fails, as does an
// empty text. Both set_locale methods accept a code only through this check.
bool is_valid_locale(const String &p_locale) {
	for (int i = 0; i < locale_count; i++) {
		if (p_locale == locale_table[i].code)
			return true;
	}
	return false;
}

/*************************************************************************/
/*  Translation                                                          */
/*************************************************************************/

void Translation::set_locale(const String &p_locale) {
	// An unlisted code is reported and the previous locale stays in force.
	ERR_FAIL_COND(!is_valid_locale(p_locale));
	locale = p_locale;
}

String Translation::get_locale() const {
	return locale;
}

void Translation::add_message(const StringName &p_src_text, const StringName &p_xlated_text) {
	// A source text that is already present has its translation replaced, so the message count
	// grows only for new sources.
	translation_map[p_src_text] = p_xlated_text;
}

StringName Translation::get_message(const StringName &p_src_text) const {
	const Map<StringName, StringName>::Element *E = translation_map.find(p_src_text);
	// A miss gives the empty name, which TranslationServer::_search takes as the sign to go on to
	// the next translation.
	if (!E)
		return StringName();
	return E->get();
}

void Translation::erase_message(const StringName &p_src_text) {
	translation_map.erase(p_src_text);
}

// Appends to r_sources without clearing it; the pointer must not be null. StringName orders by
// entry address, so the sequence is not alphabetical and can differ between runs.
void Translation::get_message_list(List<StringName> *r_sources) const {
	for (const Map<StringName, StringName>::Element *E = translation_map.front(); E; E = E->next())
		r_sources->push_back(E->key());
}

int Translation::get_message_count() const {
	return translation_map.size();
}

// Flattens the map into source/translation pairs, the layout _set_messages reads back. Two
// messages give four strings: sources at 0 and 2, their translations at 1 and 3.
DVector<String> Translation::_get_messages() const {
	DVector<String> msgs;
	// The full size is reserved first because the loop writes by index; when that fails, the
	// result is an empty array rather than a partial one.
	if (msgs.resize(translation_map.size() * 2) != OK)
		return DVector<String>();
	DVector<String>::Write w = msgs.write();
	int idx = 0;
	for (const Map<StringName, StringName>::Element *E = translation_map.front(); E; E = E->next()) {
		w[idx++] = E->key();
		w[idx++] = E->get();
	}
	return msgs;
}

// Adds the pairs to the messages already held: nothing is cleared first, and a source that occurs
// again takes the later translation.
void Translation::_set_messages(const DVector<String> &p_messages) {
	int msg_count = p_messages.size();
	// An odd length would leave a source without its translation, and r[i + 1] would read past the
	// end in the last step. The check comes before the loop, so a refused array changes nothing.
	ERR_FAIL_COND(msg_count % 2);

	DVector<String>::Read r = p_messages.read();
	for (int i = 0; i < msg_count; i += 2)
		add_message(r[i + 0], r[i + 1]);
}

// Script-facing counterpart of get_message_list: it returns the source texts as an array of
// strings, in the same map order, instead of filling a List.
DVector<String> Translation::_get_message_list() const {
	DVector<String> msgs;
	if (msgs.resize(translation_map.size()) != OK)
		return DVector<String>();
	DVector<String>::Write w = msgs.write();
	int idx = 0;
	for (const Map<StringName, StringName>::Element *E = translation_map.front(); E; E = E->next())
		w[idx++] = E->key();
	return msgs;
}

void Translation::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("xl", get_type_static());
}

void Translation::_bind_methods() {
	ObjectTypeDB::bind_method("set_locale", &Translation::set_locale);
	ObjectTypeDB::bind_method("get_locale", &Translation::get_locale);
	ObjectTypeDB::bind_method("add_message", &Translation::add_message);
	ObjectTypeDB::bind_method("get_message", &Translation::get_message);
	ObjectTypeDB::bind_method("erase_message", &Translation::erase_message);
	// Scripts get the array-returning variant under the plain name; the List version with its
	// output pointer is not bound.
	ObjectTypeDB::bind_method("get_message_list", &Translation::_get_message_list);
	ObjectTypeDB::bind_method("get_message_count", &Translation::get_message_count);
	// These two are bound because the "messages" property below names its setter and getter by
	// these strings; renaming one means changing both places.
	ObjectTypeDB::bind_method("_set_messages", &Translation::_set_messages);
	ObjectTypeDB::bind_method("_get_messages", &Translation::_get_messages);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::STRING_ARRAY, "messages", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_messages", "_get_messages");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::STRING, "locale"), "set_locale", "get_locale");
}

/*************************************************************************/
/*  TranslationServer                                                    */
/*************************************************************************/

TranslationServer *TranslationServer::singleton = nullptr;

// Only stores the code. No translations are loaded or dropped here, so after a change of locale
// the look-ups work with whatever the set already holds.
void TranslationServer::set_locale(const String &p_locale) {
	ERR_FAIL_COND(!is_valid_locale(p_locale));
	locale = p_locale;
}

String TranslationServer::get_locale() const {
	return locale;
}

void TranslationServer::add_translation(const Ref<Translation> &p_translation) {
	// Every look-up reads each translation's locale: an empty one (a script
	// may pass null or another class) is refused here.
	ERR_FAIL_COND(p_translation.is_null());
	// The set keeps one element for equivalent references, so adding the same translation again
	// has no further effect.
	translations.insert(p_translation);
}

void TranslationServer::remove_translation(const Ref<Translation> &p_translation) {
	// A translation that is not in the set is ignored; the result of erase is not passed on.
	translations.erase(p_translation);
}

void TranslationServer::clear() {
	translations.clear();
}

// Finds the message in the translations that share the language of p_locale, preferring one with
// exactly that locale. With p_locale "es_MX", a hit in "es_AR" is kept provisionally and replaced
// if "es_MX" has the message too; if it does not, the "es_AR" text is returned. Two characters are
// enough to compare because every code in the table starts with a two-letter language.
StringName TranslationServer::_search(const String &p_locale, const StringName &p_message) const {
	StringName res;
	bool near_match = false;
	const CharType *lp = p_locale.c_str();

	for (const Set<Ref<Translation> >::Element *E = translations.front(); E; E = E->next()) {
		const Ref<Translation> &t = E->get();
		// Kept in a named local because tp points into its buffer and is read below.
		String l = t->get_locale();
		const CharType *tp = l.c_str();
		// The same language is required: the first two characters.
		if (p_locale.length() < 2 || l.length() < 2 || lp[0] != tp[0] || lp[1] != tp[1])
			continue;
		bool exact = (l == p_locale);
		// The first near match in set order wins; after it, only an exact locale can improve the
		// result, so other regions are skipped without a look-up.
		if (near_match && !exact)
			continue;

		StringName r = t->get_message(p_message);
		// Catches a missing message and also one stored with an empty text, since a StringName
		// tests false in both cases. An untranslated entry therefore doesn't hide a usable one
		// elsewhere.
		if (!r)
			continue;
		res = r;
		// Nothing can beat an exact match that has the message. If several translations share the
		// locale, a later one is reached only for messages the earlier ones lack.
		if (exact)
			break;
		near_match = true;
	}
	return res;
}

// Tries the current locale, then the fallback, and finally returns the message itself, so callers
// can show the result without checking for a miss.
StringName TranslationServer::translate(const StringName &p_message) const {
	if (!enabled)
		return p_message;

	StringName res = _search(locale, p_message);
	// A near match in the current language comes before the fallback: with locale "de_AT" and
	// fallback "en", a "de_CH" text is chosen over an "en" one.
	if (!res && fallback.length() >= 2)
		res = _search(fallback, p_message);

	return res ? res : p_message;
}

// Chooses the locale and the fallback from the settings. It has to run before load_translations,
// which builds its setting names from the locale.
void TranslationServer::setup() {
	String test = String(_GLOBAL_DEF("locale/test", "")).strip_edges();
	// Edges are stripped first, so a setting of blanks counts as unset and the system locale is
	// used. A non-empty but unlisted test code is refused by set_locale, and the system locale is
	// not tried in its place.
	if (test != "")
		set_locale(test);
	else
		set_locale(OS::get_singleton()->get_locale());
	// Assigned directly, without the table check that set_locale makes; translate skips a fallback
	// shorter than two characters.
	fallback = _GLOBAL_DEF("locale/fallback", "en");
}

// Loads every path listed under p_setting. The result tells whether the setting exists, not
// whether anything was loaded.
bool TranslationServer::_load_translations(const String &p_setting) {
	Globals *g = Globals::get_singleton();
	if (!g || !g->has(p_setting))
		return false;

	DVector<String> paths = g->get(p_setting);
	for (int i = 0; i < paths.size(); i++) {
		String path = paths.get(i);
		print_line("Loading translation from " + path);
		Ref<Translation> tr;
		tr = ResourceLoader::load(path, "");
		// A path that yields no Translation leaves tr null and is skipped, so one bad entry
		// doesn't keep the rest of the list from loading.
		if (tr.is_valid())
			add_translation(tr);
	}
	return true;
}

// Goes from general to specific: for "pt_BR" it reads "locale/translations",
// "locale/translations_pt" and "locale/translations_pt_BR". Missing settings are passed over, and
// translations already in the set stay. The fallback gets no list of its own here, so its texts
// must come from these lists or from add_translation.
void TranslationServer::load_translations() {
	String l = get_locale();
	_load_translations("locale/translations");
	_load_translations("locale/translations_" + l.substr(0, 2));
	// For a bare language such as "pt" the full name equals the one just read, and the same list
	// would be loaded twice.
	if (l.length() > 2)
		_load_translations("locale/translations_" + l);
}

// Codes come in table order, so index i here matches index i of get_all_locale_names.
Vector<String> TranslationServer::get_all_locales() {
	Vector<String> locales;
	for (int i = 0; i < locale_count; i++)
		locales.push_back(locale_table[i].code);
	return locales;
}

Vector<String> TranslationServer::get_all_locale_names() {
	Vector<String> names;
	for (int i = 0; i < locale_count; i++)
		names.push_back(locale_table[i].name);
	return names;
}

void TranslationServer::_bind_methods() {
	ObjectTypeDB::bind_method("set_locale", &TranslationServer::set_locale);
	ObjectTypeDB::bind_method("get_locale", &TranslationServer::get_locale);
	ObjectTypeDB::bind_method("translate", &TranslationServer::translate);
	ObjectTypeDB::bind_method("add_translation", &TranslationServer::add_translation);
	ObjectTypeDB::bind_method("remove_translation", &TranslationServer::remove_translation);
	ObjectTypeDB::bind_method("clear", &TranslationServer::clear);
}

TranslationServer::TranslationServer() {
	// The instance constructed last becomes the singleton.
	singleton = this;
}

TranslationServer::~TranslationServer() {
	// Cleared only by the instance it points to, so destroying an earlier server leaves a newer
	// one reachable.
	if (singleton == this)
		singleton = nullptr;
}
