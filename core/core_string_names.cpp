/*************************************************************************/
/*  core_string_names.cpp                                                */
/*************************************************************************/
#include "core/core_string_names.h"

#include "core/os/memory.h"

// Holds the one table of ready-made names: create() builds it, with the constructor filling every
// field from a literal, and free() takes it down.
CoreStringNames *CoreStringNames::singleton = nullptr;

// Literals are wrapped, not copied: they outlive every name made from them.
CoreStringNames::CoreStringNames() :
		_free(StaticCString::create("free")),
		changed(StaticCString::create("changed")),
		_meta(StaticCString::create("__meta__")),
		_script(StaticCString::create("script/script")),
		script_changed(StaticCString::create("script_changed")),
		___pdcdata(StaticCString::create("___pdcdata")),
		__getvar(StaticCString::create("__getvar")),
		_iter_init(StaticCString::create("_iter_init")),
		_iter_next(StaticCString::create("_iter_next")),
		_iter_get(StaticCString::create("_iter_get")),
		get_rid(StaticCString::create("get_rid")) {
}

void CoreStringNames::create() {
	// Expects no table to exist yet: a second call would replace the pointer, and free() could
	// then delete only the newer table.
	singleton = memnew(CoreStringNames);
}

void CoreStringNames::free() {
	// Calling this before create(), or twice, does nothing.
	if (singleton)
		memdelete(singleton);
	singleton = nullptr;
}
