/*************************************************************************/
/*  register_types.h                                                     */
/*************************************************************************/
// Installs the script language at start-up and removes it at shut-down.

#ifndef VARLO_MODULES_RIVODUDA_REGISTER_TYPES_H
#define VARLO_MODULES_RIVODUDA_REGISTER_TYPES_H

// Registers the script classes, makes the language and hands it to the
// script server, and adds the file loader and saver.
void register_rivoduda_types();
// Deletes the language, the loader and the saver (taking the last two out
// of their registries). The script server keeps no way to forget a
// language, so this belongs at the very end, after the last script ran.
void unregister_rivoduda_types();

#endif // VARLO_MODULES_RIVODUDA_REGISTER_TYPES_H
