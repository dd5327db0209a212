/*************************************************************************/
/*  globals.h                                                            */
/*************************************************************************/
#ifndef VARLO_CORE_GLOBALS_H
#define VARLO_CORE_GLOBALS_H

// The project settings store: one Object whose properties are the settings
// ("display/width", ...), kept in the order they were first created, with the
// project's resource path that "res://" stands for, per-setting property
// descriptions and the list of named singletons that scripts reach by name.
// Subsystems read settings through _GLOBAL_DEF, which stores the default the
// first time a setting is asked for.
//
// A name whose category carries "." and platform names (display.X11/width)
// is a platform override: on that platform it also writes display/width and
// freezes it, so the project's per-platform value wins over every later
// ordinary write (a later file line, a default, a script).
//
// Finding the project and the settings files ("engine.cfg", "engine.cfb",
// "override.cfg") live in globals_files.cpp.

#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/object.h"
#include "core/os/thread_safe.h"
#include "core/set.h"

class Globals : public Object {
	OBJ_TYPE(Globals, Object);

	_THREAD_SAFE_CLASS_

public:
	// A script-visible singleton object, not owned by the store.
	struct Singleton {
		StringName name;
		Object *ptr = nullptr;

		Singleton(const StringName &p_name = StringName(), Object *p_ptr = nullptr) :
				name(p_name),
				ptr(p_ptr) {}
	};

	// The order number of entries that callers of save_custom add: after
	// every stored setting of their category.
	enum {
		CUSTOM_ORDER = 0xFFFFFFF
	};

protected:
	// One setting.
	struct VariantContainer {
		int order = 0; // position in listings and saved files
		bool persist = false; // written back by save
		Variant variant;
		bool hide_from_editor = false; // left out of listings and saving
		bool overrided = false; // set by a platform override; ordinary writes leave it

		VariantContainer() {}
		VariantContainer(const Variant &p_variant, int p_order, bool p_persist = false) :
				order(p_order),
				persist(p_persist),
				variant(p_variant) {}
	};

	int last_order = 0; // order of the next new setting
	// A record as stored: the setting plus whether its name has the
	// platform-override form, decided once when the record is made.
	struct PropEntry : VariantContainer {
		bool may_override = false;

		PropEntry() {}
		explicit PropEntry(const VariantContainer &p_container) :
				VariantContainer(p_container) {}
	};

	// Hashed: reads and writes by name are the hot path, and every listing
	// and save sorts by (order, name) anyway. Short chains (two entries a
	// bucket on average) keep a look-up to one or two key compares.
	typedef HashMap<StringName, PropEntry, StringNameHasher, 3, 2> PropMap;
	PropMap props;
	String resource_path; // no trailing "/"; empty until setup
	Map<StringName, PropertyInfo> custom_prop_info; // kept whether or not the setting exists
	bool disable_platform_override = false;
	bool using_datapack = false;
	List<Singleton> singletons; // in the order added

	static Globals *singleton;

	// Writes a setting; a NIL value removes it. Always true.
	bool _set(const StringName &p_name, const Variant &p_value);
	// False for a setting that does not exist.
	bool _get(const StringName &p_name, Variant &r_ret) const;
	// The settings in (order, name) order, with their descriptions.
	void _get_property_list(List<PropertyInfo> *p_list) const;

	static void _bind_methods();

	// Reads prefix + "engine.cfg" (or "engine.cfb"), then "override.cfg"
	// when one of them was read; OK when one was, else the error of the
	// last file tried (ERR_FILE_CORRUPT: a damaged "engine.cfb").
	Error _load_settings_from(const String &p_prefix);
	// The directory walk of setup; p_path is where it starts.
	Error _setup_walk(const String &p_path);

public:
	// Sort record of listing and saving: (order, name) order.
	struct _VCSort {
		String name;
		StringName key; // the setting's own name, to look up without interning
		Variant::Type type = Variant::NIL;
		int order = 0;
		int flags = 0;

		bool operator<(const _VCSort &p_vcs) const { return order == p_vcs.order ? name < p_vcs.name : order < p_vcs.order; }
	};

	// The store, or null before it is made and after it is destroyed.
	static Globals *get_singleton() { return singleton; }

	// Whether the setting exists.
	bool has(String p_var) const;

	// Marks a setting to be written (or not) by save.
	void set_persisting(const String &p_name, bool p_persist);
	// Whether save writes the setting; false (reported) when it does not exist.
	bool is_persisting(const String &p_name) const;

	// The setting's order number; -1 (reported) when it does not exist.
	int get_order(const String &p_name) const;
	// Moves the setting in listings; equal orders list by name.
	void set_order(const String &p_name, int p_order);

	// Removes the setting.
	void clear(const String &p_name);

	// The project directory that "res://" stands for.
	String get_resource_path() const { return resource_path; }

	// A "res://" path turned into a file-system path.
	String globalize_path(const String &p_path) const;

	// The description listed for an existing setting.
	void set_custom_property_info(const String &p_prop, const PropertyInfo &p_info);

	// Appends the record; duplicates and null objects are not checked.
	void add_singleton(const Singleton &p_singleton);
	// Appends every record, in the order added.
	void get_singletons(List<Singleton> *p_singletons) const;
	// Whether a record of that name holds an object.
	bool has_singleton(const String &p_name) const;
	// The object of the first record of that name, or null.
	Object *get_singleton_object(const String &p_name) const;

	// The names under "optimizer_presets/", sorted.
	Vector<String> get_optimizer_presets() const;

	// Switches the platform override of _set off (or on again).
	void set_disable_platform_override(bool p_disable) { disable_platform_override = p_disable; }
	// Whether a data pack was mounted.
	bool is_using_datapack() const { return using_datapack; }

	// The defaults of the other platforms' settings; a loaded value wins.
	void register_global_defaults();

	// A file-system path (or "res://" path) turned into "res://" form; a path
	// outside the project comes back unchanged.
	String localize_path(const String &p_path) const;

	// Finds the project from p_path (or the pack p_main_pack) and reads its
	// settings. The walk from p_path answers ERR_FILE_NOT_FOUND when no
	// folder up to the root holds a settings file, and ERR_FILE_CORRUPT
	// when the first that does holds only a damaged "engine.cfb" (the
	// resource path is then that folder).
	Error setup(const String &p_path, const String &p_main_pack);
	// Mounts a data pack and serves "res://" from it.
	bool _load_resource_pack(const String &p_pack);
	// Reads a text settings file; every setting read is made persisting.
	Error _load_settings(const String p_path);
	// Reads a binary ("ECFG") settings file; every setting read is made
	// persisting. A name ends at its first zero byte; an entry whose value
	// does not decode is reported (the decoder's report, then "err!=OK")
	// and skipped. A damaged framing (a count or length past the end, bytes
	// the count leaves out) or a name that is not UTF-8 refuses the file:
	// ERR_FILE_CORRUPT after one report and a plain line naming the file
	// and the entry; the entries before the damage stay set.
	Error _load_settings_binary(const String p_path);
	// Writes the persisting settings to resource path + "/engine.cfg".
	Error save();
	// Writes the persisting settings not matched by p_ignore_masks, plus
	// p_custom, to p_path (".cfg" text, ".cfb" binary).
	Error save_custom(const String &p_path = "", const Map<String, Variant> &p_custom = Map<String, Variant>(), const Set<String> &p_ignore_masks = Set<String>());
	// Writers of the two formats; p_categories lists the short names of
	// each category in writing order.
	Error _save_settings_text(const String &p_file, const Map<String, List<String>> &p_categories, const Map<String, Variant> &p_custom);
	Error _save_settings_binary(const String &p_file, const Map<String, List<String>> &p_categories, const Map<String, Variant> &p_custom);

	// Whether p_dir is p_root or lies below it, comparing whole path
	// components: /p/game2 is not inside /p/game. A root with a trailing
	// "/" contains whatever begins with it.
	static bool _is_path_in_root(const String &p_dir, const String &p_root);

	Globals();
	~Globals();
};

// The setting p_var when it exists; otherwise stores p_default under that
// name (not persisting) and returns it.
Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default);

#define GLOBAL_DEF(m_var, m_value) _GLOBAL_DEF(m_var, m_value)

#endif // VARLO_CORE_GLOBALS_H
