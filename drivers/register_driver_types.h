/*************************************************************************/
/*  register_driver_types.h                                              */
/*************************************************************************/
#ifndef VARLO_DRIVERS_REGISTER_DRIVER_TYPES_H
#define VARLO_DRIVERS_REGISTER_DRIVER_TYPES_H

// The file formats and classes of the drivers, installed by the program's
// start-up and taken out again at its shut-down.

/// The image codecs (PNG, WebP, JPEG, in the order they are asked) and the
/// regular expression class: wanted before the project's settings load.
void register_core_driver_types();
/// Takes the image codecs out of their registries and deletes them.
void unregister_core_driver_types();

/// The DDS and PVR texture loaders and the ETC1 packing hooks.
void register_driver_types();
/// Takes the texture loaders out of the registry and deletes them.
void unregister_driver_types();

#endif // VARLO_DRIVERS_REGISTER_DRIVER_TYPES_H
