/*************************************************************************/
/*  register_core_types.h                                                */
/*************************************************************************/
#ifndef VARLO_CORE_REGISTER_CORE_TYPES_H
#define VARLO_CORE_REGISTER_CORE_TYPES_H

// Start-up and shut-down of the core.
//
// Start-up calls ObjectTypeDB::init(), then register_core_types(); once the
// project settings, input, translation and path-remap services exist it
// calls register_core_singletons(). Shut-down calls unregister_core_types()
// as the core's last step (also when start-up fails after
// register_core_types). All three run on the main thread.

// Creates the global lock's mutex, the interned-name table, the value types'
// built-in methods, the core string names and the core resource formats;
// registers the core classes; makes the host resolver (when the platform
// installed one) and the script-facing service objects.
void register_core_types();

// Publishes the script-facing singletons in the project settings object
// (which must exist), each pointer as it is now: a missing service is
// published as null.
void register_core_singletons();

// Deletes what register_core_types made, in reverse, and empties ObjectDB,
// ObjectTypeDB and ResourceCache. The singletons published in the settings
// object and the formats in the loader and saver registries are deleted
// without being withdrawn: nothing may load, save or look them up afterwards.
void unregister_core_types();

#endif // VARLO_CORE_REGISTER_CORE_TYPES_H
