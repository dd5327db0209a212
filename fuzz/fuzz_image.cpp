/*************************************************************************/
/*  fuzz_image.cpp                                                       */
/*************************************************************************/
// Raw images: an image of any format and size up to 32 by 32 made from the
// bytes (with or without mipmaps, data of the right size or not), then a
// sequence of operations chosen by the bytes. Sizes asked of the
// operations stay under a million pixels.
#include "fuzz_env.h"

#include "core/image.h"
#include "core/math/math_2d.h"

#include <limits.h>

namespace {

Image make_image(varlo_fuzz::Bytes &p_in) {
	const int w = p_in.u8() % 33, h = p_in.u8() % 33;
	const Image::Format format = Image::Format(p_in.u8() % (Image::FORMAT_MAX + 1));
	const bool mipmaps = p_in.u8() & 1;
	Image shape(w, h, mipmaps, format == Image::FORMAT_MAX ? Image::FORMAT_CUSTOM : format);
	DVector<uint8_t> data;
	int size = shape.get_data().size();
	if (p_in.u8() < 16)
		size = p_in.u8(); // a size that may not match
	data.resize(size);
	{
		DVector<uint8_t>::Write wr = data.write();
		for (int i = 0; i < size; i++)
			wr[i] = p_in.u8();
	}
	return Image(w, h, shape.get_mipmaps(), format, data);
}

// A side for an operation: small, or an edge value when the area stays
// under a million pixels.
int side(varlo_fuzz::Bytes &p_in) {
	int v = p_in.small_int();
	return (v > 1024 || v < -1024) && v != 16384 && v != 16385 ? v : v % 1024;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	Image img = make_image(in);
	for (int step = 0; step < 8 && !in.empty(); step++) {
		const uint8_t op = in.u8();
		switch (op % 24) {
			case 0: img.convert(Image::Format(in.small_int())); break;
			case 1: {
				int w = side(in), h = side(in);
				if ((int64_t)w * h < 1000000)
					img.resize(w, h, Image::Interpolation(in.u8() % 2));
			} break;
			case 2: {
				int w = side(in), h = side(in);
				if ((int64_t)w * h < 1000000)
					img.crop(w, h);
			} break;
			case 3: img.flip_x(); break;
			case 4: img.flip_y(); break;
			case 5: {
				// Levels past the full chain are 1 by 1 each: a count in the
				// millions asks for that many bytes and passes.
				int count = in.small_int();
				img.generate_mipmaps(count > 64 && count < INT_MAX - 1 ? count % 64 : count, in.u8() & 1);
			} break;
			case 6: img.clear_mipmaps(); break;
			case 7: img.decompress(); break;
			case 8: img.compress(Image::CompressMode(in.u8() % 4)); break;
			case 9: {
				Image src = make_image(in);
				Rect2 r(in.real(), in.real(), in.real(), in.real());
				img.blit_rect(src, r, Vector2(in.real(), in.real()));
			} break;
			case 10: {
				Image src = make_image(in), brush = make_image(in);
				img.brush_transfer(src, brush, Vector2(in.real(), in.real()));
			} break;
			case 11: img.srgb_to_linear(); break;
			case 12: img.premultiply_alpha(); break;
			case 13: img.fix_alpha_edges(); break;
			case 14: img.normalmap_to_xy(); break;
			case 15: img.make_normalmap(in.real()); break;
			case 16: {
				int x = in.small_int(), y = in.small_int();
				img.put_pixel(x, y, Color(in.real(), in.real(), in.real(), in.real()), in.small_int());
			} break;
			case 17: {
				volatile float sink = img.get_pixel(in.small_int(), in.small_int(), in.small_int()).r;
				(void)sink;
			} break;
			case 18: {
				int x = in.small_int(), y = in.small_int();
				img.put_indexed_pixel(x, y, in.u8(), in.small_int());
				volatile int sink = img.get_indexed_pixel(x, y, in.small_int());
				(void)sink;
			} break;
			case 19: {
				DVector<uint8_t> pal;
				pal.resize((in.u8() & 1) ? 768 : 1024 - (in.u8() % 2) * 1024);
				img.set_pallete(pal);
			} break;
			case 20: {
				volatile int sink = img.detect_alpha() + (int)img.get_used_rect().size.x;
				(void)sink;
			} break;
			case 21: {
				if (img.get_width() <= 512 && img.get_height() <= 512)
					img.resize_to_po2(in.u8() & 1);
			} break;
			case 22: {
				Rect2 r(in.real(), in.real(), side(in), side(in));
				if (r.size.x * r.size.y < 1000000)
					img = img.get_rect(r);
			} break;
			default: {
				int ofs, size, w, h;
				int level = in.small_int();
				volatile int sink = img.get_mipmap_offset(level);
				if (level >= 0 && level <= img.get_mipmaps())
					img.get_mipmap_offset_size_and_dimensions(level, ofs, size, w, h);
				(void)sink;
			} break;
		}
	}
	return 0;
}
