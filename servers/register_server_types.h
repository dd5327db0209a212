/*************************************************************************/
/*  register_server_types.h                                              */
/*************************************************************************/
// Start-up and shut-down hooks that make the servers visible to scripts:
// each server's singleton is published by name in the settings store.
#ifndef VARLO_SERVERS_REGISTER_SERVER_TYPES_H
#define VARLO_SERVERS_REGISTER_SERVER_TYPES_H

/// Publishes the servers' singletons under their long and short names; run
/// once, after every server exists and after the core singletons.
void register_server_types();

/// Counterpart of register_server_types; there is nothing to undo.
void unregister_server_types();

#endif // VARLO_SERVERS_REGISTER_SERVER_TYPES_H
