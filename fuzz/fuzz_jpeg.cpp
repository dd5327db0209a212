/*************************************************************************/
/*  fuzz_jpeg.cpp                                                        */
/*************************************************************************/
// JPEG decoding: the bytes as a whole file in memory, through the loader's
// decode. Frames that declare more than four million pixels are skipped
// before decoding (a few bytes can ask for 16384 by 16384, which the
// loader accepts and allocates for): the target looks for faults, not for
// the memory limit.
#include "fuzz_env.h"

#include "core/image.h"
#include "drivers/jpg/image_loader_jpg.h"

namespace {

// True when some start-of-frame segment declares more than four million
// pixels.
bool fuzz_jpeg_too_large(const uint8_t *p_data, size_t p_size) {
	for (size_t i = 0; i + 8 < p_size; i++) {
		if (p_data[i] != 0xFF)
			continue;
		const uint8_t m = p_data[i + 1];
		if (m < 0xC0 || m > 0xCF || m == 0xC4 || m == 0xC8 || m == 0xCC)
			continue;
		const int64_t h = (p_data[i + 5] << 8) | p_data[i + 6];
		const int64_t w = (p_data[i + 7] << 8) | p_data[i + 8];
		if (w * h > 4 * 1024 * 1024)
			return true;
	}
	return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	if (p_size > (1 << 20) || fuzz_jpeg_too_large(p_data, p_size))
		return 0;
	Image img;
	if (ImageLoaderJPG::load_image_from_buffer(&img, p_data, (int)p_size) == OK) {
		// A decoded image is whole: every byte of its rows is there.
		if (img.get_data().size() != img.get_width() * img.get_height() * 3)
			__builtin_trap();
	}
	return 0;
}
