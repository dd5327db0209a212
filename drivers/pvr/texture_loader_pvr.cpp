/*************************************************************************/
/*  texture_loader_pvr.cpp                                               */
/*************************************************************************/
// PVR reading: the 52-byte header, the pixel-type table and the surface.
#include "drivers/pvr/texture_loader_pvr.h"

#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/print_string.h"
#include "drivers/pvr/pvrtc_decoder.h"
#include "drivers/pvr/pvrtc_encoder.h"

#include <climits>

namespace {

enum {
	PVR_HEADER_BYTES = 52,
	PVR_FLAG_ALPHA = 0x8000,
	PVR_FLAG_FLIP = 0x10000,
};

// The image format of a pixel type; false for a type not listed.
bool pvr_format_of(uint32_t p_flags, Image::Format &r_format) {
	const bool alpha = p_flags & PVR_FLAG_ALPHA;
	switch (p_flags & 0xff) {
		case 4:
		case 21: r_format = Image::FORMAT_RGB; return true;
		case 5:
		case 18: r_format = Image::FORMAT_RGBA; return true;
		case 12:
		case 24: r_format = alpha ? Image::FORMAT_PVRTC2_ALPHA : Image::FORMAT_PVRTC2; return true;
		case 13:
		case 25: r_format = alpha ? Image::FORMAT_PVRTC4_ALPHA : Image::FORMAT_PVRTC4; return true;
		case 22: r_format = Image::FORMAT_GRAYSCALE; return true;
		case 23: r_format = Image::FORMAT_GRAYSCALE_ALPHA; return true;
		case 32:
		case 128:
		case 129: r_format = Image::FORMAT_BC1; return true;
		case 33:
		case 34:
		case 130:
		case 131: r_format = Image::FORMAT_BC2; return true;
		case 35:
		case 36:
		case 132:
		case 133: r_format = Image::FORMAT_BC3; return true;
		case 54: r_format = Image::FORMAT_ETC; return true;
		default: return false;
	}
}

// Closes the file on every way out of the loader.
struct PVRFileCloser {
	FileAccess *f;
	~PVRFileCloser() {
		if (f)
			memdelete(f);
	}
};

} // namespace

RES ResourceFormatPVR::load(const String &p_path, const String &p_original_path) {
	Error err = OK;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	PVRFileCloser closer{ f };
	// A missing file is reported like every other loader's failure.
	ERR_FAIL_COND_V(!f, RES());
	ERR_FAIL_COND_V(err, RES());

	const uint32_t hsize = f->get_32();
	ERR_FAIL_COND_V(hsize!=52, RES());
	const uint32_t height = f->get_32();
	const uint32_t width = f->get_32();
	const uint32_t mipmaps = f->get_32();
	const uint32_t flags = f->get_32();
	const uint32_t surfsize = f->get_32();
	f->get_32(); // bits per pixel
	f->get_32(); // red mask
	f->get_32(); // green mask
	f->get_32(); // blue mask
	f->get_32(); // alpha mask
	char pvrid[5] = {};
	f->get_buffer(reinterpret_cast<uint8_t *>(pvrid), 4);
	f->get_32(); // surface count
	ERR_FAIL_COND_V(String((char*)pvrid)!="PVR!", RES());

	// The surface size is a claim of the header: a file too short to hold
	// it fails as a read would, before anything is allocated for it.
	const uint64_t file_len = f->get_len();
	const uint64_t file_left = file_len > PVR_HEADER_BYTES ? file_len - PVR_HEADER_BYTES : 0;
	DVector<uint8_t> data;
	if (uint64_t(surfsize) > file_left || surfsize > uint32_t(INT_MAX)) {
		err = ERR_FILE_EOF;
	} else {
		data.resize(int(surfsize));
		ERR_FAIL_COND_V(data.size()==0, RES());
		DVector<uint8_t>::Write w = data.write();
		if (f->get_buffer(w.ptr(), int(surfsize)) != int(surfsize))
			err = ERR_FILE_EOF;
	}
	ERR_FAIL_COND_V(err!=OK, RES());

	Image::Format format;
	if (!pvr_format_of(flags, format)) {
		ERR_FAIL_V(RES());
	}

	uint32_t tex_flags = 2 | 4; // repeat, filter
	if (mipmaps)
		tex_flags |= 1;

	print_line("flip: " + String::num_int64(flags & PVR_FLAG_FLIP));

	// Sizes and level count are judged by the image against the data.
	if (width > uint32_t(Image::MAX_WIDTH) || height > uint32_t(Image::MAX_HEIGHT) || mipmaps > 32)
		ERR_FAIL_V(RES());
	Image image(int(width), int(height), int(mipmaps), format, data);
	ERR_FAIL_COND_V(image.empty(), RES());
	return make_texture(image, tex_flags);
}

ResourceFormatPVR::ResourceFormatPVR() :
		ResourceFormatTextureFile("pvr") {
	Image::_image_decompress_pvrtc = _pvrtc_decompress;
	Image::_image_compress_pvrtc4_func = _compress_pvrtc4;
	Image::_image_compress_pvrtc2_func = _compress_pvrtc4;
}
