/*************************************************************************/
/*  pvrtc_decoder.h                                                      */
/*************************************************************************/
// Software decoding of PVRTC data (2 and 4 bits per pixel) into RGBA bytes,
// for back ends that cannot take the compressed data and for saving such
// images in other formats.
#ifndef VARLO_DRIVERS_PVR_PVRTC_DECODER_H
#define VARLO_DRIVERS_PVR_PVRTC_DECODER_H

#include "core/image.h"

#include <cstdint>

// The index of the block at (p_y, p_x) among p_height rows by p_width
// columns of blocks stored in twiddled (Morton) order; both counts must be
// powers of two and the position inside them, else 0 after a report.
uint32_t pvrtc_twiddle_uv(uint32_t p_height, uint32_t p_width, uint32_t p_y, uint32_t p_x);

// Decodes one level of p_width by p_height pixels from p_data (p_data_size
// bytes of 8-byte blocks) into p_dst (width × height × 4 bytes of RGBA).
// p_tiled wraps the edges as a repeating texture would, otherwise they are
// clamped. False, with a report and nothing written, when the data holds
// fewer blocks than the size needs.
bool pvrtc_decompress(const uint8_t *p_data, int p_data_size, bool p_2bit, int p_width, int p_height, bool p_tiled, uint8_t *p_dst);

// The Image decoder hook: replaces a PVRTC image by its FORMAT_RGBA form
// (first level decoded, lower levels rebuilt); other formats are reported
// and left alone.
void _pvrtc_decompress(Image *p_img);

#endif // VARLO_DRIVERS_PVR_PVRTC_DECODER_H
