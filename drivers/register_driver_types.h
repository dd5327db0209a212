/*************************************************************************/
/*  register_driver_types.h                                              */
/*************************************************************************/
// Installs the file formats of the drivers: the image codecs (PNG, JPEG,
// WebP), the texture file loaders (DDS, PVR: their textures come from the
// maker the scene types install) and the ETC1 image hooks. The program calls
// register_driver_types once at start-up after the scene types and
// unregister_driver_types at shut-down.
#ifndef REGISTER_DRIVER_TYPES_H
#define REGISTER_DRIVER_TYPES_H

// Adds the loaders and installs the hooks; a second call adds nothing.
void register_driver_types();
// Takes the DDS and PVR loaders out of the resource loader registry and
// deletes them. The image codecs stay for the life of the process.
void unregister_driver_types();

#endif // REGISTER_DRIVER_TYPES_H
