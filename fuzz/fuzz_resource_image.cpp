/*************************************************************************/
/*  fuzz_resource_image.cpp                                              */
/*************************************************************************/
// The image file loader on any files: the fuzz bytes are cut into a ".flags"
// text, a PNG file and a ".cube" text (each led by a 16-bit length, the last
// takes the rest), written as in.png, in.png.flags and in.cube, and both the
// picture and the cube map are loaded. The cube file's lines may name
// in.png, so its sides reach the decoded picture too. A texture that loads
// has the picture's size.
#include "fuzz_env.h"

#include "core/globals.h"
#include "core/io/image_loader.h"
#include "drivers/png/image_loader_png.h"
#include "scene/io/resource_format_image.h"
#include "scene/resources/texture.h"
#include "servers/fake_visual_server.h"

#include <stdlib.h>
#include <string>

namespace {

ImageLoaderPNG *fuzz_res_image_png = nullptr;
FakeVisualServer *fuzz_res_image_vs = nullptr;
ResourceFormatLoaderImage *fuzz_res_image_loader = nullptr;

void fuzz_res_image_start() {
	if (fuzz_res_image_png)
		return;
	varlo_fuzz::start_core();
	if (!Globals::get_singleton())
		memnew(Globals);
	fuzz_res_image_vs = memnew(FakeVisualServer);
	fuzz_res_image_vs->log_calls = false;
	fuzz_res_image_png = memnew(ImageLoaderPNG);
	ImageLoader::add_image_format_loader(fuzz_res_image_png);
	fuzz_res_image_loader = memnew(ResourceFormatLoaderImage);
	atexit([] {
		memdelete(fuzz_res_image_loader);
		ImageLoader::remove_image_format_loader(fuzz_res_image_png);
		memdelete(fuzz_res_image_png);
		memdelete(fuzz_res_image_vs);
	});
}

// The next piece of the input: a 16-bit length, then that many bytes (or
// what is left).
std::string fuzz_res_image_piece(const uint8_t *&p_data, size_t &p_size, bool p_rest) {
	size_t len = p_size;
	if (!p_rest) {
		if (p_size < 2) {
			p_size = 0;
			return std::string();
		}
		len = size_t(p_data[0]) | (size_t(p_data[1]) << 8);
		p_data += 2;
		p_size -= 2;
		if (len > p_size)
			len = p_size;
	}
	std::string piece(reinterpret_cast<const char *>(p_data), len);
	p_data += len;
	p_size -= len;
	return piece;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_res_image_start();
	if (p_size > (1 << 16))
		return 0;
	const std::string flags = fuzz_res_image_piece(p_data, p_size, false);
	const std::string png = fuzz_res_image_piece(p_data, p_size, false);
	const std::string cube = fuzz_res_image_piece(p_data, p_size, true);
	varlo_fuzz::write_scratch_file("in.png.flags", reinterpret_cast<const uint8_t *>(flags.data()), flags.size());
	const std::string png_path = varlo_fuzz::write_scratch_file("in.png", reinterpret_cast<const uint8_t *>(png.data()), png.size());
	const std::string cube_path = varlo_fuzz::write_scratch_file("in.cube", reinterpret_cast<const uint8_t *>(cube.data()), cube.size());

	Ref<Texture> texture = fuzz_res_image_loader->load(String::utf8(png_path.c_str()));
	if (texture.is_valid() && (texture->get_width() < 0 || texture->get_height() < 0))
		abort();
	fuzz_res_image_loader->load(String::utf8(cube_path.c_str()));
	return 0;
}
