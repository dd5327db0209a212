/*************************************************************************/
/*  image_test_bytes.h                                                   */
/*************************************************************************/
#ifndef IMAGE_TEST_BYTES_H
#define IMAGE_TEST_BYTES_H

// Byte-level helpers of the image tests: build an image over given bytes and
// read an image's bytes back, so expectations are exact byte lists.

#include "core/image.h"

#include <stdint.h>
#include <vector>

namespace image_test {

typedef std::vector<int> Bytes;

inline DVector<uint8_t> to_dvector(const Bytes &p_bytes) {
	DVector<uint8_t> d;
	d.resize((int)p_bytes.size());
	DVector<uint8_t>::Write w = d.write();
	for (size_t i = 0; i < p_bytes.size(); i++)
		w[(int)i] = (uint8_t)p_bytes[i];
	return d;
}

// An image over p_bytes (which must match the size rule).
inline Image make(int p_w, int p_h, Image::Format p_format, const Bytes &p_bytes, int p_mipmaps = 0) {
	return Image(p_w, p_h, p_mipmaps, p_format, to_dvector(p_bytes));
}

// Every byte of the image's buffer.
inline Bytes bytes(const Image &p_img) {
	DVector<uint8_t> d = p_img.get_data();
	DVector<uint8_t>::Read r = d.read();
	return Bytes(r.ptr(), r.ptr() + d.size());
}

// The bytes of one level.
inline Bytes level(const Image &p_img, int p_mipmap) {
	int ofs, size;
	p_img.get_mipmap_offset_and_size(p_mipmap, ofs, size);
	Bytes all = bytes(p_img);
	return Bytes(all.begin() + ofs, all.begin() + ofs + size);
}

} // namespace image_test

#endif // IMAGE_TEST_BYTES_H
