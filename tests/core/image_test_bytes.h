/*************************************************************************/
/*  image_test_bytes.h                                                   */
/*************************************************************************/
#ifndef VARLO_TESTS_CORE_IMAGE_TEST_BYTES_H
#define VARLO_TESTS_CORE_IMAGE_TEST_BYTES_H

// Byte-level helpers of the image tests: build an image over given bytes and
// read an image's bytes back, so expectations are exact byte lists. Bytes
// holds ints so that failures print numbers; every value is 0..255.

#include "core/image.h"

#include <gtest/gtest.h>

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

// An image over p_bytes (which must match the size rule; a refused one fails
// the test here rather than as a puzzling empty image later).
inline Image make(int p_w, int p_h, Image::Format p_format, const Bytes &p_bytes, int p_mipmaps = 0) {
	Image img(p_w, p_h, p_mipmaps, p_format, to_dvector(p_bytes));
	EXPECT_EQ(img.get_width(), p_w) << "test image not created";
	return img;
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

// p_a followed by p_b.
inline Bytes cat(Bytes p_a, const Bytes &p_b) {
	p_a.insert(p_a.end(), p_b.begin(), p_b.end());
	return p_a;
}

// A 256-entry palette whose entry k is (k, 255 - k, k / 2[, 255 - k / 2]):
// every entry differs, so a wrong index or channel shows.
inline Bytes palette(int p_entry_size) {
	Bytes p;
	for (int k = 0; k < 256; k++) {
		p.push_back(k);
		p.push_back(255 - k);
		p.push_back(k / 2);
		if (p_entry_size == 4)
			p.push_back(255 - k / 2);
	}
	return p;
}

} // namespace image_test

#endif // VARLO_TESTS_CORE_IMAGE_TEST_BYTES_H
