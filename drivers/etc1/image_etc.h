/*************************************************************************/
/*  image_etc.h                                                          */
/*************************************************************************/
// The ETC1 hooks of Image: compressing to FORMAT_ETC level by level and
// decompressing FORMAT_ETC back to FORMAT_RGB.
#ifndef VARLO_DRIVERS_ETC1_IMAGE_ETC_H
#define VARLO_DRIVERS_ETC1_IMAGE_ETC_H

#include "core/image.h"

// Replaces a power-of-two image by its FORMAT_ETC form with a full level
// chain; other sizes are reported and left unchanged.
void _compress_etc(Image *p_img);

// Replaces a FORMAT_ETC image by its FORMAT_RGB form with the same levels;
// other formats are reported and left unchanged.
void _decompress_etc(Image *p_img);

// Installs both hooks in Image.
void _register_etc1_compress_func();

#endif // VARLO_DRIVERS_ETC1_IMAGE_ETC_H
