/*************************************************************************/
/*  register_driver_types.h                                              */
/*************************************************************************/
#ifndef REGISTER_DRIVER_TYPES_H
#define REGISTER_DRIVER_TYPES_H

// The file-format drivers plugged into the engine at start-up. The core
// drivers (PNG, WebP and JPEG images, regular expressions) join during the
// core start-up, before the project is read; the other drivers (compressed
// texture files, ETC1) once the window and servers exist. Each format object
// is kept here and released at shut-down without being taken out of its
// registry: the registries are torn down with the core types right after.

// PNG loader and saver, WebP loader, JPEG loader (in this order, so PNG is
// asked first), then the RegEx class.
void register_core_driver_types();
// Releases the loaders and saver of register_core_driver_types.
void unregister_core_driver_types();

// DDS and PVR texture loaders, then the ETC1 image hooks.
void register_driver_types();
// Releases the loaders of register_driver_types.
void unregister_driver_types();

#endif // REGISTER_DRIVER_TYPES_H
