/*************************************************************************/
/*  pvrtc_encoder.h                                                      */
/*************************************************************************/
// A small 4-bit PVRTC encoder and the Image compressor hook built on it.
// Blocks take the darkest and brightest corner of their pixels' colour box
// as their two colours; each pixel then picks the modulation that brings
// the decoded blend closest to it.
#ifndef VARLO_DRIVERS_PVR_PVRTC_ENCODER_H
#define VARLO_DRIVERS_PVR_PVRTC_ENCODER_H

#include "core/image.h"

#include <cstdint>

// Encodes p_width by p_height RGBA pixels into 4-bit PVRTC blocks in
// twiddled order (p_width × p_height / 2 bytes at p_dst). Both sides must
// be powers of two of at least 8; false, after a report and nothing
// written, otherwise.
bool pvrtc_encode_rgba_4bpp(const uint8_t *p_rgba, int p_width, int p_height, uint8_t *p_dst);

// The Image compressor hook: replaces the image by its FORMAT_PVRTC4 form
// (FORMAT_PVRTC4_ALPHA when it has alpha), growing its sides first as the
// encoder needs.
void _compress_pvrtc4(Image *p_img);

#endif // VARLO_DRIVERS_PVR_PVRTC_ENCODER_H
