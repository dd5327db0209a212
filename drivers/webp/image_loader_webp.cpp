/*************************************************************************/
/*  image_loader_webp.cpp                                                */
/*************************************************************************/

#include "drivers/webp/image_loader_webp.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/print_string.h"

#include <limits.h>
#include <string.h>

#include <webp/decode.h>
#include <webp/encode.h>

namespace {

// Decodes a stream whose features were read into a new image; false when
// the decoder refused it. Never larger than the features say: the buffer is
// sized from them and the decoder is told its size.
bool webp_decode_into(const uint8_t *p_data, size_t p_size, const WebPBitstreamFeatures &p_features, Image &r_image) {
	const int width = p_features.width, height = p_features.height;
	const int bpp = p_features.has_alpha ? 4 : 3;
	// The product is taken in 64 bits: 32768 x 32768 x 4 is 4294967296, which 32 bits would fold
	// to 0. Once it passes, the int arithmetic below cannot overflow.
	if (width < 1 || height < 1 || width > Image::MAX_WIDTH || height > Image::MAX_HEIGHT || int64_t(width) * height * bpp > INT_MAX)
		return false;

	DVector<uint8_t> data;
	data.resize(width * height * bpp);
	// A failed resize shows in the size, and decoding into a shorter buffer must not start.
	if (data.size() != width * height * bpp)
		return false;
	uint8_t *decoded;
	{
		DVector<uint8_t>::Write w = data.write();
		// The stride equals the row's pixel bytes, so rows are packed without padding: 10 RGBA
		// pixels take 40 bytes.
		if (p_features.has_alpha)
			decoded = WebPDecodeRGBAInto(p_data, p_size, w.ptr(), data.size(), width * 4);
		else
			decoded = WebPDecodeRGBInto(p_data, p_size, w.ptr(), data.size(), width * 3);
	}
	if (!decoded)
		return false;
	r_image = Image(width, height, 0, p_features.has_alpha ? Image::FORMAT_RGBA : Image::FORMAT_RGB, data);
	return !r_image.empty();
}

} // namespace

// Reads the whole file into memory, takes the dimensions from the stream's header, then decodes
// with webp_decode_into.
Error ImageLoaderWEBP::load_image(Image *p_image, FileAccess *f) {
	const uint64_t len = f->get_len();
	// The whole file goes through one int-sized read.
	ERR_FAIL_COND_V(len > uint64_t(INT_MAX), ERR_FILE_CORRUPT);
	DVector<uint8_t> src_image;
	src_image.resize((int)len);
	ERR_FAIL_COND_V(src_image.size() != (int)len, ERR_OUT_OF_MEMORY);
	{
		DVector<uint8_t>::Write w = src_image.write();
		f->get_buffer(w.ptr(), (int)len);
	}
	ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_EOF);

	DVector<uint8_t>::Read r = src_image.read();
	WebPBitstreamFeatures features;
	// Parses the header without decoding pixels; the output buffer is sized from these features.
	if (WebPGetFeatures(r.ptr(), len, &features) != VP8_STATUS_OK) {
		f->close();
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}

	print_line("width: " + itos(features.width));
	print_line("height: " + itos(features.height));
	print_line("alpha: " + itos(features.has_alpha ? 1 : 0));

	// Decoding goes to a local image, so a refused stream leaves the caller's image untouched.
	Image result;
	const bool errdec = !webp_decode_into(r.ptr(), len, features, result);
	ERR_FAIL_COND_V(errdec, ERR_FILE_CORRUPT);
	*p_image = result;
	return OK;
}

void ImageLoaderWEBP::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("webp");
}

ImageLoaderWEBP::ImageLoaderWEBP() {
	// Both hooks are free functions that use no loader object, so they remain callable after the
	// loader is deleted.
	Image::lossy_packer = _webp_lossy_pack;
	Image::lossy_unpacker = _webp_lossy_unpack;
}

// Converts a copy to RGB or RGBA, has libwebp encode it, and copies the result behind the
// four-byte tag that _webp_lossy_unpack checks.
DVector<uint8_t> _webp_lossy_pack(const Image &p_image, float p_quality) {
	ERR_FAIL_COND_V(p_image.empty(), DVector<uint8_t>());

	Image img = p_image;
	// The choice follows what detect_alpha finds, not the format: an RGBA image in which it finds
	// no alpha is stored as RGB.
	const bool has_alpha = img.detect_alpha() != Image::ALPHA_NONE;
	img.convert(has_alpha ? Image::FORMAT_RGBA : Image::FORMAT_RGB);
	// A compressed image stays as it was: the encoder must not be handed
	// fewer bytes than the pixels it is told about.
	const int bpp = has_alpha ? 4 : 3;
	const Image::Format want = has_alpha ? Image::FORMAT_RGBA : Image::FORMAT_RGB;
	ERR_FAIL_COND_V(img.get_format() != want || img.get_data().size() < img.get_width() * img.get_height() * bpp, DVector<uint8_t>());

	// libwebp's scale runs from 0 to 100: 0.75 becomes 75, and 1.5 becomes 150 and is cut to 100.
	double quality = double(p_quality) * 100.0;
	// NaN fails every comparison, so the negated test catches it where quality <= 0.0 would let it
	// through.
	if (!(quality > 0.0)) // NaN too
		quality = 0.0;
	if (quality > 100.0)
		quality = 100.0;

	const int width = img.get_width(), height = img.get_height();
	DVector<uint8_t> data = img.get_data();
	// Starts as null so that the WebPFree on the failure path is valid even if the encoder
	// allocated nothing.
	uint8_t *dst_buff = nullptr;
	size_t dst_size;
	{
		DVector<uint8_t>::Read r = data.read();
		if (has_alpha)
			dst_size = WebPEncodeRGBA(r.ptr(), width, height, width * 4, (float)quality, &dst_buff);
		else
			dst_size = WebPEncodeRGB(r.ptr(), width, height, width * 3, (float)quality, &dst_buff);
	}
	if (dst_size == 0)
		WebPFree(dst_buff);
	ERR_FAIL_COND_V(dst_size==0, DVector<uint8_t>());

	DVector<uint8_t> dst;
	// The tag's 4 bytes must fit in the int size as well.
	const bool too_big = dst_size > size_t(INT_MAX - 4);
	if (!too_big)
		dst.resize(int(dst_size + 4));
	if (too_big || dst.size() != int(dst_size + 4)) {
		// The encoder's buffer belongs to libwebp and is not released by leaving the function, so
		// each way out frees it.
		WebPFree(dst_buff);
		ERR_FAIL_V(DVector<uint8_t>());
	}
	{
		DVector<uint8_t>::Write w = dst.write();
		// An encoded stream of 1000 bytes gives 1004: the tag at 0 to 3, the stream from 4 on.
		memcpy(w.ptr(), "WEBP", 4);
		memcpy(w.ptr() + 4, dst_buff, dst_size);
	}
	WebPFree(dst_buff);
	return dst;
}

Image _webp_lossy_unpack(const DVector<uint8_t> &p_buffer) {
	// The stream's length without the tag. An empty buffer gives -4 and a bare tag 0, both refused
	// below, which also guarantees that r[0] to r[4] exist.
	const int size = p_buffer.size() - 4;
	ERR_FAIL_COND_V(size<=0, Image());
	DVector<uint8_t>::Read r = p_buffer.read();
	ERR_FAIL_COND_V(r[0]!='W' || r[1]!='E' || r[2]!='B' || r[3]!='P', Image());

	WebPBitstreamFeatures features;
	if (WebPGetFeatures(&r[4], size, &features) != VP8_STATUS_OK) {
		ERR_FAIL_V(Image());
	}

	Image result;
	const bool errdec = !webp_decode_into(&r[4], size, features, result);
	ERR_FAIL_COND_V(errdec, Image());
	return result;
}

// Non-null exactly while a loader is registered; this is what makes repeated register and
// unregister calls harmless.
static ImageLoaderWEBP *registered_webp_loader = nullptr;

void register_webp_driver() {
	if (registered_webp_loader)
		return;
	registered_webp_loader = memnew(ImageLoaderWEBP);
	ImageLoader::add_image_format_loader(registered_webp_loader);
}

void unregister_webp_driver() {
	if (!registered_webp_loader)
		return;
	// Taken out of the registry before deletion, so ImageLoader does not keep a pointer to a freed
	// loader.
	ImageLoader::remove_image_format_loader(registered_webp_loader);
	memdelete(registered_webp_loader);
	// Allows a later register_webp_driver to create a new loader.
	registered_webp_loader = nullptr;
}
