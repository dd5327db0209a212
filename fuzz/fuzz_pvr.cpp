/*************************************************************************/
/*  fuzz_pvr.cpp                                                         */
/*************************************************************************/
// ResourceFormatPVR::load on any file; an image it accepts must hold
// exactly the bytes its size and format call for, and PVRTC images
// decode to RGBA.
#include "fuzz_env.h"

#include "core/resource.h"
#include "drivers/pvr/texture_loader_pvr.h"

#include <stdlib.h>

namespace {

RES pvr_fuzz_maker(const Image &p_image, uint32_t p_flags) {
	if (p_image.empty())
		abort();
	if (p_image.get_data().size() != Image::get_image_data_size(p_image.get_width(), p_image.get_height(), p_image.get_format(), p_image.get_mipmaps()))
		abort();
	if (p_flags & ~7u)
		abort();
	Image img = p_image;
	if (img.get_format() >= Image::FORMAT_PVRTC2 && img.get_format() <= Image::FORMAT_PVRTC4_ALPHA) {
		// Decoded to RGBA of the same size, or (data of fewer than 2x2
		// blocks) refused and kept.
		img.decompress();
		if (img.get_format() == Image::FORMAT_RGBA) {
			if (img.get_width() != p_image.get_width() || img.get_height() != p_image.get_height())
				abort();
		} else if (img.get_format() != p_image.get_format() || img.get_data().size() != p_image.get_data().size()) {
			abort();
		}
	}
	return RES(memnew(Resource));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	static ResourceFormatPVR *loader = nullptr;
	if (!loader) {
		loader = new ResourceFormatPVR;
		ResourceFormatPVR::texture_maker = pvr_fuzz_maker;
	}
	loader->load(String(varlo_fuzz::write_scratch_file("in.pvr", p_data, p_size).c_str()));
	return 0;
}
