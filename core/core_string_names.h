/*************************************************************************/
/*  core_string_names.h                                                  */
/*************************************************************************/
#ifndef VARLO_CORE_CORE_STRING_NAMES_H
#define VARLO_CORE_CORE_STRING_NAMES_H

// The interned names the core compares against or calls by name. Holding them
// once means a check such as `p_name == CoreStringNames::get_singleton()->_meta`
// is one pointer comparison. The table exists from register_core_types to
// unregister_core_types; it needs the interned-name table to be set up first.

#include "core/string_db.h"

class CoreStringNames {
	static CoreStringNames *singleton;

	CoreStringNames();

public:
	// Makes the table (the name table must be set up).
	static void create();
	// Deletes it; get_singleton() answers null afterwards.
	static void free();
	// The table, or null outside its lifetime.
	static inline CoreStringNames *get_singleton() { return singleton; }

	// Fields are made in this order and released in reverse.
	StringName _free; // "free": the method that deletes an object
	StringName changed; // "changed": a resource's change signal
	StringName _meta; // "__meta__": the metadata property
	StringName _script; // "script/script": the script property
	StringName script_changed; // "script_changed": emitted by set_script
	StringName ___pdcdata; // "___pdcdata"
	StringName __getvar; // "__getvar"
	StringName _iter_init; // "_iter_init": starts iterating an object
	StringName _iter_next; // "_iter_next": advances the iteration
	StringName _iter_get; // "_iter_get": the current element
	StringName get_rid; // "get_rid": an object's server handle
};

#endif // VARLO_CORE_CORE_STRING_NAMES_H
