/*************************************************************************/
/*  png_write.h                                                          */
/*************************************************************************/
#ifndef VARLO_DRIVERS_PNG_PNG_WRITE_H
#define VARLO_DRIVERS_PNG_PNG_WRITE_H

// The PNG encoding shared by the lossless packer and the saver (private to
// drivers/png). Both write 8 bits per sample, without interlacing, in the
// colour type the image's format asks for.

#include "core/image.h"

#include <png.h>

// Turns p_image into a format a PNG can hold: decompresses block formats,
// then makes intensity and palette images RGB, or RGBA when they have alpha.
// False when the format is still not writable.
bool _png_prepare_image(Image &p_image);

// Encodes a prepared image through p_write_func with p_io as its I/O
// pointer; p_png is a write structure made by the caller, p_info its info.
// False on a library error.
bool _png_write_prepared(png_structp p_png, png_infop p_info, const Image &p_image, png_rw_ptr p_write_func, void *p_io);

#endif // VARLO_DRIVERS_PNG_PNG_WRITE_H
