/*************************************************************************/
/*  etc1_block.h                                                         */
/*************************************************************************/
// Packing and unpacking of single ETC1 blocks: 4 by 4 pixels in 8 bytes,
// two half-blocks each with a base colour and one of eight brightness
// tables.
#ifndef VARLO_DRIVERS_ETC1_ETC1_BLOCK_H
#define VARLO_DRIVERS_ETC1_ETC1_BLOCK_H

#include <cstdint>

// Packs 16 RGBA pixels (row by row, pixel index = row × 4 + column) into
// one 8-byte block; alpha is not stored, and pixels with alpha 0 are
// padding whose colour does not matter. Returns the summed squared error of
// the other pixels' colours as the block decodes them.
uint64_t etc1_pack_block(uint8_t p_block[8], const uint8_t p_pixels[64]);

// Unpacks one 8-byte block into 16 RGBA pixels, row by row, alpha 255.
void etc1_unpack_block(const uint8_t p_block[8], uint8_t r_pixels[64]);

#endif // VARLO_DRIVERS_ETC1_ETC1_BLOCK_H
