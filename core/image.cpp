/*************************************************************************/
/*  image.cpp                                                            */
/*************************************************************************/

// Image data model: the format size table, the size rule of the mipmap
// chain, level offsets, creation, loading and saving through the hooks, and
// equality.

#include "core/image.h"

#include "core/io/image_loader.h"

#include <limits.h>

// ---- Hooks: all empty until a codec installs itself ----------------------

SavePNGFunc Image::save_png_func = nullptr;
Image (*Image::_png_mem_loader_func)(const uint8_t *, int) = nullptr;
void (*Image::_image_compress_bc_func)(Image *) = nullptr;
void (*Image::_image_compress_pvrtc2_func)(Image *) = nullptr;
void (*Image::_image_compress_pvrtc4_func)(Image *) = nullptr;
void (*Image::_image_compress_etc_func)(Image *) = nullptr;
void (*Image::_image_decompress_pvrtc)(Image *) = nullptr;
void (*Image::_image_decompress_bc)(Image *) = nullptr;
void (*Image::_image_decompress_etc)(Image *) = nullptr;
DVector<uint8_t> (*Image::lossy_packer)(const Image &, float) = nullptr;
Image (*Image::lossy_unpacker)(const DVector<uint8_t> &) = nullptr;
DVector<uint8_t> (*Image::lossless_packer)(const Image &) = nullptr;
Image (*Image::lossless_unpacker)(const DVector<uint8_t> &) = nullptr;

void Image::set_compress_bc_func(void (*p_compress_func)(Image *)) {
	_image_compress_bc_func = p_compress_func;
}

// ---- Format table ----------------------------------------------------------

int Image::get_format_pixel_size(Format p_format) {
	switch (p_format) {
		case FORMAT_GRAYSCALE:
		case FORMAT_INTENSITY:
			return 1;
		case FORMAT_GRAYSCALE_ALPHA:
			return 2;
		case FORMAT_RGB:
			return 3;
		case FORMAT_RGBA:
			return 4;
		case FORMAT_INDEXED:
		case FORMAT_INDEXED_ALPHA:
			return 1; // the index byte; the palette is counted apart
		case FORMAT_YUV_422:
			return 2;
		case FORMAT_YUV_444:
			return 3;
		// The block formats store one byte per pixel before the shift.
		case FORMAT_BC1:
		case FORMAT_BC2:
		case FORMAT_BC3:
		case FORMAT_BC4:
		case FORMAT_BC5:
		case FORMAT_PVRTC2:
		case FORMAT_PVRTC2_ALPHA:
		case FORMAT_PVRTC4:
		case FORMAT_PVRTC4_ALPHA:
		case FORMAT_ETC:
		case FORMAT_ATC:
		case FORMAT_ATC_ALPHA_EXPLICIT:
		case FORMAT_ATC_ALPHA_INTERPOLATED:
			return 1;
		default: {
			// FORMAT_CUSTOM has no pixel size of its own.
			ERR_FAIL_V(1);
		}
	}
}

int Image::get_format_pixel_rshift(Format p_format) {
	switch (p_format) {
		case FORMAT_BC1:
		case FORMAT_BC4:
		case FORMAT_PVRTC4:
		case FORMAT_PVRTC4_ALPHA:
		case FORMAT_ETC:
		case FORMAT_ATC:
			return 1; // 4 bits per pixel
		case FORMAT_PVRTC2:
		case FORMAT_PVRTC2_ALPHA:
			return 2; // 2 bits per pixel
		default:
			return 0;
	}
}

int Image::get_format_pallete_size(Format p_format) {
	switch (p_format) {
		case FORMAT_INDEXED:
			return 256 * 3;
		case FORMAT_INDEXED_ALPHA:
			return 256 * 4;
		default:
			return 0;
	}
}

bool Image::_can_modify(Format p_format) const {
	return p_format >= FORMAT_GRAYSCALE && p_format <= FORMAT_RGBA;
}

// ---- Size rule ---------------------------------------------------------------

int Image::_get_dst_image_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps) {
	int pixsize = get_format_pixel_size(p_format);
	int pixshift = get_format_pixel_rshift(p_format);
	int minw, minh;
	_get_format_min_data_size(p_format, minw, minh);

	// Summed in 64 bits: within MAX_WIDTH by MAX_HEIGHT every chain fits in
	// an int, but the static queries take any size.
	int64_t size = get_format_pallete_size(p_format);
	int w = p_width;
	int h = p_height;
	int mm = 0;

	while (true) {
		int64_t level = ((int64_t)w * h * pixsize) >> pixshift;
		size += level;

		if (p_mipmaps >= 0 && mm == p_mipmaps)
			break;
		if (w == minw && h == minh) {
			if (p_mipmaps < 0)
				break;
			// Every further level asked for repeats the minimum level; count
			// them at once instead of walking a huge count level by level.
			size += level * (int64_t)(p_mipmaps - mm);
			mm = p_mipmaps;
			break;
		}
		if (size > INT_MAX)
			break;

		w = MAX(minw, w >> 1);
		h = MAX(minh, h >> 1);
		mm++;
	}

	r_mipmaps = mm;
	// A size no int can hold matches no buffer and allocates nothing.
	return size > INT_MAX ? -1 : (int)size;
}

int Image::get_image_data_size(int p_width, int p_height, Format p_format, int p_mipmaps) {
	int mm;
	return _get_dst_image_size(p_width, p_height, p_format, mm, p_mipmaps);
}

int Image::get_image_required_mipmaps(int p_width, int p_height, Format p_format) {
	int mm;
	_get_dst_image_size(p_width, p_height, p_format, mm, -1);
	return mm;
}

// ---- Levels ------------------------------------------------------------------

int Image::get_mipmap_offset(int p_mipmap) const {
	ERR_FAIL_INDEX_V(p_mipmap, (mipmaps+1), -1);

	int ofs, w, h;
	_get_mipmap_offset_and_size(p_mipmap, ofs, w, h);
	return ofs;
}

void Image::get_mipmap_offset_and_size(int p_mipmap, int &r_ofs, int &r_size) const {
	int ofs, w, h;
	_get_mipmap_offset_and_size(p_mipmap, ofs, w, h);
	int ofs2;
	_get_mipmap_offset_and_size(p_mipmap + 1, ofs2, w, h);
	r_ofs = ofs;
	r_size = ofs2 - ofs;
}

void Image::get_mipmap_offset_size_and_dimensions(int p_mipmap, int &r_ofs, int &r_size, int &w, int &h) const {
	int ofs;
	_get_mipmap_offset_and_size(p_mipmap, ofs, w, h);
	int ofs2, w2, h2;
	_get_mipmap_offset_and_size(p_mipmap + 1, ofs2, w2, h2);
	r_ofs = ofs;
	r_size = ofs2 - ofs;
}

// ---- Creation ----------------------------------------------------------------

void Image::create(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
	// Beyond the limits the size rule would overflow; a negative side has no
	// meaning. A zero side gives an image without bytes.
	ERR_FAIL_COND(p_width<0 || p_width>MAX_WIDTH);
	ERR_FAIL_COND(p_height<0 || p_height>MAX_HEIGHT);
	ERR_FAIL_INDEX(p_format, FORMAT_MAX);

	int mm = 0;
	int size = 0;
	if (p_width > 0 && p_height > 0)
		size = _get_dst_image_size(p_width, p_height, p_format, mm, p_use_mipmaps ? -1 : 0);

	// Always a fresh buffer, so no image sharing the old one sees zeros.
	DVector<uint8_t> new_data;
	if (size > 0) {
		ERR_FAIL_COND(new_data.resize(size) != OK);
		// resize value-initialises: every byte is already 0.
	}

	data = new_data;
	width = p_width;
	height = p_height;
	mipmaps = mm;
	format = p_format;
}

void Image::create(int p_width, int p_height, int p_mipmaps, Format p_format, const DVector<uint8_t> &p_data) {
	ERR_FAIL_INDEX(p_width-1, MAX_WIDTH);
	ERR_FAIL_INDEX(p_height-1, MAX_HEIGHT);
	// A negative count would be stored and disagree with any buffer.
	ERR_FAIL_COND(p_mipmaps<0);
	ERR_FAIL_INDEX(p_format, FORMAT_MAX);

	if (p_format < FORMAT_CUSTOM) {
		int mm;
		int size = _get_dst_image_size(p_width, p_height, p_format, mm, p_mipmaps);
		ERR_FAIL_COND(p_data.size()!=size);
	}

	height = p_height;
	width = p_width;
	format = p_format;
	data = p_data;
	mipmaps = p_mipmaps;
}

Image::Image() {
	width = 0;
	height = 0;
	mipmaps = 0;
	format = FORMAT_GRAYSCALE;
}

Image::Image(const char **p_xpm) :
		Image() {
	create(p_xpm);
}

Image::Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format) :
		Image() {
	create(p_width, p_height, p_use_mipmaps, p_format);
}

Image::Image(int p_width, int p_height, int p_mipmaps, Format p_format, const DVector<uint8_t> &p_data) :
		Image() {
	create(p_width, p_height, p_mipmaps, p_format, p_data);
}

Image::Image(const uint8_t *p_png, int p_size) :
		Image() {
	if (_png_mem_loader_func)
		*this = _png_mem_loader_func(p_png, p_size);
}

// ---- Files -------------------------------------------------------------------

Error Image::load(const String &p_path) {
	return ImageLoader::load_image(p_path, this);
}

Error Image::save_png(const String &p_path) {
	if (save_png_func == nullptr)
		return ERR_UNAVAILABLE;
	return save_png_func(p_path, *this);
}

// ---- Equality ----------------------------------------------------------------

bool Image::operator==(const Image &p_image) const {
	if (data.size() == 0 && p_image.data.size() == 0)
		return true;

	// Identity of the shared buffer, not equal contents: the read locks
	// yield the address of each block's elements.
	DVector<uint8_t>::Read r = data.read();
	DVector<uint8_t>::Read pr = p_image.data.read();
	return r.ptr() == pr.ptr();
}
