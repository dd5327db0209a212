/*************************************************************************/
/*  path_remap.h                                                         */
/*************************************************************************/
#ifndef VARLO_CORE_PATH_REMAP_H
#define VARLO_CORE_PATH_REMAP_H

// The resource path remapping service (one instance, reached by scripts as
// the singleton "PathRemap").
//
// A remap replaces the path of a resource before it loads: always, or only
// for one locale (a full code such as "pt_BR" or a bare language "pt"). The
// resource loader asks get_remap for every path; the choice follows the
// translation server's locale at the time of the call, so remaps follow
// later locale changes without reloading anything here.

#include "core/hash_map.h"
#include "core/map.h"
#include "core/object.h"

class PathRemap : public Object {
	OBJ_TYPE(PathRemap, Object);

public:
	// The targets of one source path.
	struct RemapData {
		String always; // target for every locale; empty: none
		Map<String, String> locale; // locale or bare language -> target
	};

private:
	HashMap<String, RemapData> remap; // keyed by the exact source path text

	static PathRemap *singleton;

	// Adds the pairs of an even-sized array as "always" remaps; false
	// (reported) for an odd size, and then nothing is added.
	bool _add_always_pairs(const Variant &p_pairs);

protected:
	static void _bind_methods();

public:
	// The service, or null while none exists.
	static PathRemap *get_singleton() { return singleton; }

	// An empty p_locale sets the "always" target; any other sets the target
	// for that locale. A later call for the same pair replaces the target.
	void add_remap(const String &p_from, const String &p_to, const String &p_locale = String());
	// Whether p_from has an entry, whatever its targets.
	bool has_remap(const String &p_from) const;
	// The target for the current locale, else for its language, else the
	// "always" target, else p_from itself.
	String get_remap(const String &p_from) const;
	// Removes the entry with all its targets; reported when there is none.
	void erase_remap(const String &p_from);
	// Removes every entry.
	void clear_remaps();

	// Fills the table from "remap/all", "remap/" plus the OS name and
	// "locale/translation_remaps", in that order.
	void load_remaps();

	PathRemap();
	~PathRemap();
};

#endif // VARLO_CORE_PATH_REMAP_H
