/*************************************************************************/
/*  fuzz_bit_map_loader.cpp                                              */
/*************************************************************************/
// The bit map loader on any file: the file is named in.png and decoded by
// the PNG loader through the image loader registry, then its alpha becomes
// the bit map. A bit map that loads has the picture's size and no bit set
// outside it.
#include "fuzz_env.h"

#include "core/io/image_loader.h"
#include "drivers/png/image_loader_png.h"
#include "scene/resources/bit_mask.h"

#include <stdlib.h>
#include <string>

namespace {

ImageLoaderPNG *fuzz_bit_map_png = nullptr;

void fuzz_bit_map_start() {
	if (fuzz_bit_map_png)
		return;
	varlo_fuzz::start_core();
	fuzz_bit_map_png = memnew(ImageLoaderPNG);
	ImageLoader::add_image_format_loader(fuzz_bit_map_png);
	atexit([] {
		ImageLoader::remove_image_format_loader(fuzz_bit_map_png);
		memdelete(fuzz_bit_map_png);
	});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_bit_map_start();
	if (p_size > (1 << 16))
		return 0;
	const std::string path = varlo_fuzz::write_scratch_file("in.png", p_data, p_size);

	ResourceFormatLoaderBitMap loader;
	Ref<BitMap> bits = loader.load(String(path.c_str()));
	if (bits.is_null())
		return 0;
	const Size2 size = bits->get_size();
	if (size.x < 0 || size.y < 0 || bits->get_true_bit_count() > size.x * size.y)
		abort();
	return 0;
}
