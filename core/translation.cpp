/*************************************************************************/
/*  translation.cpp                                                      */
/*************************************************************************/
#include "core/translation.h"

/*************************************************************************/
/*  Translation                                                          */
/*************************************************************************/

void Translation::set_locale(const String &p_locale) {
	locale = p_locale;
}

String Translation::get_locale() const {
	return locale;
}

void Translation::add_message(const StringName &p_src_text, const StringName &p_xlated_text) {
	translation_map[p_src_text] = p_xlated_text;
}

StringName Translation::get_message(const StringName &p_src_text) const {
	const Map<StringName, StringName>::Element *E = translation_map.find(p_src_text);
	if (!E)
		return StringName();
	return E->get();
}

void Translation::erase_message(const StringName &p_src_text) {
	translation_map.erase(p_src_text);
}

int Translation::get_message_count() const {
	return translation_map.size();
}

/*************************************************************************/
/*  TranslationServer                                                    */
/*************************************************************************/

TranslationServer *TranslationServer::singleton = nullptr;

void TranslationServer::set_locale(const String &p_locale) {
	locale = p_locale;
}

String TranslationServer::get_locale() const {
	return locale;
}

void TranslationServer::add_translation(const Ref<Translation> &p_translation) {
	translations.insert(p_translation);
}

void TranslationServer::remove_translation(const Ref<Translation> &p_translation) {
	translations.erase(p_translation);
}

void TranslationServer::clear() {
	translations.clear();
}

StringName TranslationServer::_search(const String &p_locale, const StringName &p_message) const {
	StringName res;
	bool near_match = false;
	const CharType *lp = p_locale.c_str();

	for (const Set<Ref<Translation> >::Element *E = translations.front(); E; E = E->next()) {
		const Ref<Translation> &t = E->get();
		String l = t->get_locale();
		const CharType *tp = l.c_str();
		// The same language is required: the first two characters.
		if (p_locale.length() < 2 || l.length() < 2 || lp[0] != tp[0] || lp[1] != tp[1])
			continue;
		bool exact = (l == p_locale);
		if (near_match && !exact)
			continue;

		StringName r = t->get_message(p_message);
		if (!r)
			continue;
		res = r;
		if (exact)
			break;
		near_match = true;
	}
	return res;
}

StringName TranslationServer::translate(const StringName &p_message) const {
	if (!enabled)
		return p_message;

	StringName res = _search(locale, p_message);
	if (!res && fallback.length() >= 2)
		res = _search(fallback, p_message);

	return res ? res : p_message;
}

TranslationServer::TranslationServer() {
	singleton = this;
}

TranslationServer::~TranslationServer() {
	if (singleton == this)
		singleton = nullptr;
}
