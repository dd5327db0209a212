/*************************************************************************/
/*  fuzz_dds.cpp                                                         */
/*************************************************************************/
// ResourceFormatDDS::load on any file; an image it accepts must hold
// exactly the bytes its size and format call for.
#include "fuzz_env.h"

#include "core/resource.h"
#include "drivers/dds/texture_loader_dds.h"

#include <stdlib.h>

namespace {

RES dds_fuzz_maker(const Image &p_image, uint32_t p_flags) {
	if (p_image.empty())
		abort();
	if (p_image.get_data().size() != Image::get_image_data_size(p_image.get_width(), p_image.get_height(), p_image.get_format(), p_image.get_mipmaps()))
		abort();
	if (p_flags & ~7u)
		abort();
	return RES(memnew(Resource));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	static ResourceFormatDDS *loader = nullptr;
	if (!loader) {
		loader = new ResourceFormatDDS;
		ResourceFormatDDS::texture_maker = dds_fuzz_maker;
	}
	loader->load(String(varlo_fuzz::write_scratch_file("in.dds", p_data, p_size).c_str()));
	return 0;
}
