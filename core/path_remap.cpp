/*************************************************************************/
/*  path_remap.cpp                                                       */
/*************************************************************************/
#include "core/path_remap.h"

#include "core/dictionary.h"
#include "core/dvector.h"
#include "core/globals.h"
#include "core/object_type_db.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/translation.h"

namespace {

// Tolerates a missing OS instance, so get_remap can ask at that stage and simply prints nothing.
bool verbose() {
	OS *os = OS::get_singleton();
	return os && os->is_stdout_verbose();
}

// A setting's value; NIL when the store or the setting is missing.
Variant setting(const String &p_name) {
	Globals *g = Globals::get_singleton();
	if (!g || !g->has(p_name))
		return Variant();
	return g->get(p_name);
}

} // namespace

PathRemap *PathRemap::singleton = nullptr;

void PathRemap::add_remap(const String &p_from, const String &p_to, const String &p_locale) {
	// The index operator makes the entry on first use, so even an empty target leaves a key that
	// has_remap reports. Later calls fill the same entry: "always" and locale targets exist side
	// by side.
	RemapData &d = remap[p_from];
	if (p_locale == String())
		d.always = p_to;
	else
		d.locale[p_locale] = p_to;
}

bool PathRemap::has_remap(const String &p_from) const {
	return remap.has(p_from);
}

String PathRemap::get_remap(const String &p_from) const {
	String target;
	const RemapData *d = remap.getptr(p_from);
	if (d) {
		TranslationServer *ts = TranslationServer::get_singleton();
		String locale = ts ? ts->get_locale() : String("en");

		const Map<String, String>::Element *E = d->locale.find(locale);
		if (!E) {
			// With "pt_BR", sep is 2 and the second lookup uses "pt". A locale without an
			// underscore gets no second try.
			int sep = locale.find("_");
			if (sep >= 0)
				E = d->locale.find(locale.substr(0, sep));
		}
		// The entry decides, not its text: a locale entry with an empty target still wins over
		// "always", and the path then comes back unchanged.
		if (E)
			target = E->get();
		else if (d->always != String())
			target = d->always;
	}

	// Paths without an entry end here too, so "remap failed" is an ordinary line in verbose
	// output.
	if (target == String()) {
		if (verbose())
			print_line("remap failed: " + p_from);
		return p_from;
	}
	if (verbose())
		print_line("remap found: " + p_from + " -> " + target);
	return target;
}

void PathRemap::erase_remap(const String &p_from) {
	ERR_FAIL_COND(!remap.has(p_from));
	remap.erase(p_from);
}

void PathRemap::clear_remaps() {
	remap.clear();
}

bool PathRemap::_add_always_pairs(const Variant &p_pairs) {
	DVector<String> pairs = p_pairs;
	int count = pairs.size();
	ERR_FAIL_COND_V(count % 2, false);
	DVector<String>::Read r = pairs.read();
	for (int i = 0; i < count; i += 2)
		add_remap(r[i + 0], r[i + 1]);
	return true;
}

// Adds to the table without clearing it, so a second call overwrites matching targets and keeps
// the rest.
void PathRemap::load_remaps() {
	// A malformed list stops the rest too: later settings are meant to
	// refine earlier ones, and refining a half-read table would mislead.
	if (!_add_always_pairs(setting("remap/all")))
		return;
	if (!_add_always_pairs(setting("remap/" + OS::get_singleton()->get_name())))
		return;

	Variant tr = setting("locale/translation_remaps");
	if (tr.get_type() == Variant::NIL)
		return;
	const Dictionary remaps = tr;
	List<Variant> keys;
	remaps.get_key_list(&keys);
	for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		String source = E->get();
		DVector<String> targets = remaps[E->get()];
		for (int i = 0; i < targets.size(); i++) {
			String entry = targets.get(i);
			// Split at the last ":", so a target path holding ":" stays whole.
			int sep = entry.find_last(":");
			if (sep < 0)
				continue;
			// "a:b.png:pt" has sep 7, giving the target "a:b.png" and the locale "pt". An entry
			// ending in ":" has an empty locale and so sets the "always" target.
			add_remap(source, entry.substr(0, sep), entry.substr(sep + 1, entry.length()));
		}
	}
}

void PathRemap::_bind_methods() {
	ObjectTypeDB::bind_method("add_remap", &PathRemap::add_remap, String());
	ObjectTypeDB::bind_method("has_remap", &PathRemap::has_remap);
	ObjectTypeDB::bind_method("get_remap", &PathRemap::get_remap);
	ObjectTypeDB::bind_method("erase_remap", &PathRemap::erase_remap);
	ObjectTypeDB::bind_method("clear_remaps", &PathRemap::clear_remaps);
}

PathRemap::PathRemap() {
	singleton = this;
}

PathRemap::~PathRemap() {
	// The constructor overwrites the pointer, so an older instance destroyed after a newer one was
	// made must leave it alone.
	if (singleton == this)
		singleton = nullptr;
}
