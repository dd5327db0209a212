/*************************************************************************/
/*  fuzz_dds.cpp                                                         */
/*************************************************************************/
// ResourceFormatDDS::load on any file; an image it accepts must hold
// exactly the bytes its size and format call for.
#include "fuzz_env.h"

#include "core/resource.h"
#include "drivers/dds/texture_loader_dds.h"

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

// A scratch directory of this process, removed at exit.
const std::string &dds_fuzz_dir() {
	static std::string dir;
	if (dir.empty()) {
		char tmpl[] = "/tmp/varlo_fuzz_dds_XXXXXX";
		if (!mkdtemp(tmpl))
			abort();
		dir = tmpl;
		atexit([] {
			unlink((dir + "/in.dds").c_str());
			rmdir(dir.c_str());
		});
	}
	return dir;
}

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
	const std::string in = dds_fuzz_dir() + "/in.dds";
	FILE *f = fopen(in.c_str(), "wb");
	if (!f)
		abort();
	fwrite(p_data, 1, p_size, f);
	fclose(f);
	loader->load(String(in.c_str()));
	return 0;
}
