/*************************************************************************/
/*  compression.cpp                                                      */
/*************************************************************************/
#include "core/io/compression.h"

#include "core/error_macros.h"

int Compression::compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	(void)p_dst;
	(void)p_src;
	(void)p_src_size;
	(void)p_mode;
	return -1;
}

int Compression::get_max_compressed_buffer_size(int p_src_size, Mode p_mode) {
	(void)p_src_size;
	(void)p_mode;
	return -1;
}

void Compression::decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	(void)p_dst;
	(void)p_dst_max_size;
	(void)p_src;
	(void)p_src_size;
	(void)p_mode;
}
