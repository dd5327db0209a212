/*************************************************************************/
/*  globals.h                                                            */
/*************************************************************************/
#ifndef GLOBALS_H
#define GLOBALS_H

// The project settings store: one Object whose properties are the settings
// ("display/width", ...), and the list of named singletons that scripts
// reach by name. Subsystems read settings through _GLOBAL_DEF, which stores
// the default the first time a setting is asked for.

#include "core/list.h"
#include "core/map.h"
#include "core/object.h"
#include "core/os/thread_safe.h"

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

private:
	Map<StringName, Variant> props; // the settings by name
	List<Singleton> singletons; // in the order added

	static Globals *singleton;

protected:
	String resource_path; // what "res://" stands for, no trailing "/"

protected:
	// A NIL value removes the setting; any other value is stored.
	bool _set(const StringName &p_name, const Variant &p_value);
	// False for a setting that does not exist.
	bool _get(const StringName &p_name, Variant &r_ret) const;

public:
	// The store, or null before it is made and after it is destroyed.
	static Globals *get_singleton() { return singleton; }

	bool has(String p_var) const;

	// The project directory that "res://" stands for; empty before set-up.
	String get_resource_path() const;
	// A "res://" path as a real path; any other path unchanged.
	String globalize_path(const String &p_path) const;

	// Appends the record; duplicates and null objects are not checked.
	void add_singleton(const Singleton &p_singleton);
	// Appends every record, in the order added.
	void get_singletons(List<Singleton> *p_singletons) const;

	Globals();
	~Globals();
};

// The setting p_var when it exists; otherwise stores p_default under that
// name and returns it.
Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default);

#define GLOBAL_DEF(m_var, m_value) _GLOBAL_DEF(m_var, m_value)

#endif // GLOBALS_H
