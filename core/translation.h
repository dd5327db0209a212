/*************************************************************************/
/*  translation.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_TRANSLATION_H
#define VARLO_CORE_TRANSLATION_H

// Translations of user-visible messages.
//
// A Translation maps source messages to translated ones for one locale; the
// TranslationServer singleton holds the current locale, a fallback locale and
// the loaded translations, and answers Object::XL_MESSAGE. A search prefers a
// translation of exactly the current locale over one of the same language
// for another region.
//
// Locales are the 153 fixed codes of translation.cpp: a two-letter language,
// optionally "_" and a two-letter region, and for three codes a variant.
// Anything else is refused, so a typo in a setting cannot select a locale no
// translation will ever carry.

#include "core/dvector.h"
#include "core/list.h"
#include "core/map.h"
#include "core/resource.h"
#include "core/set.h"
#include "core/vector.h"

// True when p_locale is exactly (case-sensitive) one of the fixed codes.
bool is_valid_locale(const String &p_locale);

class Translation : public Resource {
	OBJ_TYPE(Translation, Resource);
	OBJ_SAVE_TYPE(Translation);

	String locale = "en";
	Map<StringName, StringName> translation_map; // source -> translated

	// The entries flattened as source, translated, ...: the stored form.
	DVector<String> _get_messages() const;
	// Adds the pairs of an even-sized array in order; an odd one is refused
	// whole, so a truncated file adds no half pair.
	void _set_messages(const DVector<String> &p_messages);
	// The source messages, for scripts.
	DVector<String> _get_message_list() const;

protected:
	static void _bind_methods();

public:
	// Translations save as ".xl".
	virtual String get_base_extension() const override { return "xl"; }
	// Claims "xl" for Translation in the type registry.
	static void register_custom_data_to_otdb();

	// Refuses (reported) a code that is not valid; the locale stays.
	void set_locale(const String &p_locale);
	// The translation's locale, "en" until set.
	String get_locale() const;

	// Adds or replaces the entry of p_src_text.
	void add_message(const StringName &p_src_text, const StringName &p_xlated_text);
	// The translation of p_src_text; the empty name when there is none.
	virtual StringName get_message(const StringName &p_src_text) const;
	// Removes the entry of p_src_text when there is one.
	void erase_message(const StringName &p_src_text);
	// Appends every source message, in table order.
	void get_message_list(List<StringName> *r_sources) const;
	// The number of entries.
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

protected:
	static void _bind_methods();

public:
	// The server made last, or null when none exists.
	static TranslationServer *get_singleton() { return singleton; }

	// While disabled, translate() returns every message unchanged.
	void set_enabled(bool p_enabled) { enabled = p_enabled; }
	bool is_enabled() const { return enabled; }

	// Refuses (reported) a code that is not valid; the locale stays.
	void set_locale(const String &p_locale);
	// The current locale, "en" until set.
	String get_locale() const;

	// A translation already present stays once.
	void add_translation(const Ref<Translation> &p_translation);
	// Removes p_translation when present.
	void remove_translation(const Ref<Translation> &p_translation);
	// Removes every translation.
	void clear();

	// The translation for the current locale, else for the fallback; the
	// message itself when disabled or when nothing translates it.
	StringName translate(const StringName &p_message) const;

	// Takes the locale from "locale/test" or the OS, and the fallback from
	// "locale/fallback" (stored unchecked: a bad one only finds nothing).
	void setup();
	// Loads the translations listed for every locale, then those for the
	// current language and for the full current locale.
	void load_translations();
	// Loads and adds every Translation listed in the setting p_setting; false
	// when the setting does not exist.
	bool _load_translations(const String &p_setting);

	// Every locale code, respectively its English name, in table order.
	static Vector<String> get_all_locales();
	static Vector<String> get_all_locale_names();

	TranslationServer();
	~TranslationServer();
};

#endif // VARLO_CORE_TRANSLATION_H
