/*************************************************************************/
/*  register_png_driver.h                                                */
/*************************************************************************/
#ifndef VARLO_DRIVERS_PNG_REGISTER_PNG_DRIVER_H
#define VARLO_DRIVERS_PNG_REGISTER_PNG_DRIVER_H

// Registers the PNG image loader (before any other image loader, so that it
// is asked first) and the PNG resource saver, which install the Image PNG
// hooks. Both live until the program ends: the registries cannot drop them.
// A second call does nothing.
/// Installs the PNG image loader and resource saver once.
void register_png_driver();
/// Takes them out of their registries and deletes them.
void unregister_png_driver();

#endif // VARLO_DRIVERS_PNG_REGISTER_PNG_DRIVER_H
