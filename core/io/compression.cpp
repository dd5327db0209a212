/*************************************************************************/
/*  compression.cpp                                                      */
/*************************************************************************/
#include "core/io/compression.h"

#include "core/error_macros.h"
#include "core/io/fastlz.h"
#include "core/io/zip_io.h"

#include <limits.h>
#include <string.h>
#include <zlib.h>

// The reports below name the zlib status by its number ("err!=1"), so those
// numbers must not move under us.
static_assert(Z_OK == 0 && Z_STREAM_END == 1, "zlib status numbers");

// FastLZ is not worth running on fewer bytes, so they are padded up to this.
static const int COMPRESSION_FASTLZ_MIN = 16;

static void compression_zstream_init(z_stream &r_strm) {
	memset(&r_strm, 0, sizeof(r_strm));
	r_strm.zalloc = zipio_alloc;
	r_strm.zfree = zipio_free;
	r_strm.opaque = Z_NULL;
}

int Compression::compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	ERR_FAIL_COND_V(p_src_size < 0, -1);
	ERR_FAIL_COND_V(!p_dst || (!p_src && p_src_size > 0), -1);

	switch (p_mode) {
		case MODE_FASTLZ: {
			if (p_src_size < COMPRESSION_FASTLZ_MIN) {
				uint8_t src[COMPRESSION_FASTLZ_MIN] = {};
				if (p_src_size > 0)
					memcpy(src, p_src, p_src_size);
				return fastlz_compress(src, COMPRESSION_FASTLZ_MIN, p_dst);
			}
			return fastlz_compress(p_src, p_src_size, p_dst);
		}
		case MODE_DEFLATE: {
			z_stream strm;
			compression_zstream_init(strm);
			if (deflateInit(&strm, Z_DEFAULT_COMPRESSION) != Z_OK)
				return -1;
			uLong space = deflateBound(&strm, (uLong)p_src_size);
			strm.avail_in = (uInt)p_src_size;
			strm.next_in = (Bytef *)p_src;
			strm.avail_out = (uInt)space;
			strm.next_out = p_dst;
			int err = deflate(&strm, Z_FINISH);
			int written = (int)(space - strm.avail_out);
			deflateEnd(&strm);
			// With deflateBound's room one call always finishes; anything
			// else would be a cut stream passed off as a whole one.
			if (err != Z_STREAM_END)
				return -1;
			return written;
		}
	}
	ERR_FAIL_V(-1);
}

int Compression::get_max_compressed_buffer_size(int p_src_size, Mode p_mode) {
	ERR_FAIL_COND_V(p_src_size < 0, -1);

	switch (p_mode) {
		case MODE_FASTLZ: {
			int64_t ss = (int64_t)p_src_size + (int64_t)p_src_size * 6 / 100;
			if (ss < 66)
				ss = 66;
			ERR_FAIL_COND_V(ss > INT_MAX, -1);
			return (int)ss;
		}
		case MODE_DEFLATE: {
			z_stream strm;
			compression_zstream_init(strm);
			if (deflateInit(&strm, Z_DEFAULT_COMPRESSION) != Z_OK)
				return -1;
			uLong bound = deflateBound(&strm, (uLong)p_src_size);
			deflateEnd(&strm);
			ERR_FAIL_COND_V(bound > (uLong)INT_MAX, -1);
			return (int)bound;
		}
	}
	ERR_FAIL_V(-1);
}

void Compression::decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	ERR_FAIL_COND(p_dst_max_size < 0 || p_src_size < 0);
	ERR_FAIL_COND(!p_dst && p_dst_max_size > 0);
	ERR_FAIL_COND(!p_src && p_src_size > 0);

	switch (p_mode) {
		case MODE_FASTLZ: {
			int produced = 0;
			if (p_dst_max_size < COMPRESSION_FASTLZ_MIN) {
				uint8_t dst[COMPRESSION_FASTLZ_MIN];
				int got = fastlz_decompress(p_src, p_src_size, dst, COMPRESSION_FASTLZ_MIN);
				// The pad that compress added is dropped here.
				produced = got < p_dst_max_size ? got : p_dst_max_size;
				if (produced > 0)
					memcpy(p_dst, dst, produced);
			} else {
				produced = fastlz_decompress(p_src, p_src_size, p_dst, p_dst_max_size);
			}
			if (produced != p_dst_max_size) {
				// A corrupt block must not hand out what the buffer held before.
				int kept = produced > 0 ? produced : 0;
				memset(p_dst + kept, 0, p_dst_max_size - kept);
				ERR_FAIL_COND(produced != p_dst_max_size);
			}
			return;
		}
		case MODE_DEFLATE: {
			z_stream strm;
			compression_zstream_init(strm);
			int err = inflateInit(&strm);
			ERR_FAIL_COND(err!=0);

			strm.avail_in = (uInt)p_src_size;
			strm.next_in = (Bytef *)p_src;
			// zlib refuses a null output even when there is no room to fill.
			uint8_t no_room;
			strm.avail_out = (uInt)p_dst_max_size;
			strm.next_out = p_dst ? p_dst : &no_room;
			err = inflate(&strm, Z_FINISH);
			int produced = p_dst_max_size - (int)strm.avail_out;
			inflateEnd(&strm);
			if (produced < p_dst_max_size)
				memset(p_dst + produced, 0, p_dst_max_size - produced);
			ERR_FAIL_COND(err!=1);
			return;
		}
	}
	ERR_FAIL();
}
