/*************************************************************************/
/*  translation.h                                                        */
/*************************************************************************/
#ifndef TRANSLATION_H
#define TRANSLATION_H

// Translations of user-visible messages.
//
// A Translation maps source messages to translated ones for one locale; the
// TranslationServer singleton holds the current locale, a fallback locale and
// the loaded translations, and answers Object::XL_MESSAGE. A search prefers a
// translation of exactly the current locale over one of the same language
// for another region.

#include "core/map.h"
#include "core/resource.h"
#include "core/set.h"

class Translation : public Resource {
	OBJ_TYPE(Translation, Resource);
	OBJ_SAVE_TYPE(Translation);

	String locale = "en";
	Map<StringName, StringName> translation_map; // source -> translated

public:
	void set_locale(const String &p_locale);
	String get_locale() const;

	// Adds or replaces the entry of p_src_text.
	void add_message(const StringName &p_src_text, const StringName &p_xlated_text);
	// The translation of p_src_text; the empty name when there is none.
	virtual StringName get_message(const StringName &p_src_text) const;
	void erase_message(const StringName &p_src_text);
	int get_message_count() const;

	Translation() {}
};

class TranslationServer : public Object {
	OBJ_TYPE(TranslationServer, Object);

	String locale = "en";
	String fallback; // empty: no fallback search
	Set<Ref<Translation> > translations; // ordered by object address
	bool enabled = true;

	static TranslationServer *singleton;

	// The best translation of p_message for p_locale: one of exactly that
	// locale wins, else the first of the same language; empty when none.
	StringName _search(const String &p_locale, const StringName &p_message) const;

public:
	// The server made last, or null when none exists.
	static TranslationServer *get_singleton() { return singleton; }

	void set_enabled(bool p_enabled) { enabled = p_enabled; }
	bool is_enabled() const { return enabled; }

	void set_locale(const String &p_locale);
	String get_locale() const;

	// A translation already present stays once.
	void add_translation(const Ref<Translation> &p_translation);
	void remove_translation(const Ref<Translation> &p_translation);
	void clear();

	// The translation for the current locale, else for the fallback; the
	// message itself when disabled or when nothing translates it.
	StringName translate(const StringName &p_message) const;

	TranslationServer();
	~TranslationServer();
};

#endif // TRANSLATION_H
