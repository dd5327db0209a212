/*************************************************************************/
/*  base64.h                                                             */
/*************************************************************************/
#ifndef VARLO_CORE_IO_BASE64_H
#define VARLO_CORE_IO_BASE64_H

// Base64 text (standard alphabet, "=" padding) over plain byte buffers, for
// turning encoded values into text and back. The caller sizes both buffers;
// each function ends its output with a NUL.

#include "core/typedefs.h"

// Writes the Base64 text of p_len bytes of p_from into p_to, which must hold
// 4 * ceil(p_len / 3) + 1 bytes. Returns the characters written before the
// NUL.
long base64_encode(char *p_to, const uint8_t *p_from, uint32_t p_len);

// Decodes p_len characters of p_from into p_to, which must hold
// 3 * (p_len / 4) + 1 bytes. Every whole group of four characters yields
// three bytes ("=" reads as zero); the result is those bytes less one per
// "=" in the third and fourth places of the trailing groups. Returns -1 at
// the first character outside the alphabet (earlier groups already written)
// or when 1 to 3 characters are left over.
long base64_decode(uint8_t *p_to, const char *p_from, uint32_t p_len);

#endif // VARLO_CORE_IO_BASE64_H
