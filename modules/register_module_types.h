/*************************************************************************/
/*  register_module_types.h                                              */
/*************************************************************************/
#ifndef VARLO_MODULES_REGISTER_MODULE_TYPES_H
#define VARLO_MODULES_REGISTER_MODULE_TYPES_H

// The optional modules plugged in at start-up once the servers exist: the
// grid map and then the script language, each through its own pair of
// registration calls. The grid map is not built yet; its place is kept.

// Registers the modules' classes, grid map first.
void register_module_types();
// Unregisters them in the same order as registration.
void unregister_module_types();

#endif // VARLO_MODULES_REGISTER_MODULE_TYPES_H
