/*************************************************************************/
/*  bit_mask.cpp                                                         */
/*************************************************************************/
#include "scene/resources/bit_mask.h"

#include "core/io/image_loader.h"
#include "core/object_type_db.h"

#include <climits>

// The byte count for w x h bits; the caller has checked both are at least 1.
static int64_t _bit_mask_byte_count(int64_t p_width, int64_t p_height) {
	return p_width * p_height / 8 + 1;
}

// True when the byte count for p_size (each side at least 1) fits in an
// int; false for a NaN.
static bool _bit_mask_size_fits(const Size2 &p_size) {
	// 2^31 exactly: every real below it converts to an int.
	const double side_limit = 2147483648.0;
	if (!((double)p_size.width < side_limit && (double)p_size.height < side_limit))
		return false;
	return _bit_mask_byte_count((int64_t)p_size.width, (int64_t)p_size.height) <= INT_MAX;
}

// Half away from zero, as positions given in real numbers address bits.
// Values far outside any bitmap clamp to a position that is out of range
// anyway, so the conversion never leaves int.
static int _bit_mask_round(real_t p_v) {
	if (!(p_v > -1e9 && p_v < 1e9))
		return p_v > 0 ? INT_MAX : INT_MIN;
	return p_v > 0 ? (int)(p_v + 0.5) : (int)(p_v - 0.5);
}

void BitMap::create(const Size2 &p_size) {
	ERR_FAIL_COND(p_size.width<1);
	ERR_FAIL_COND(p_size.height<1);
	// A size from a stored dictionary must not overflow the byte count (or
	// be a NaN, which passes the tests above).
	ERR_FAIL_COND(!_bit_mask_size_fits(p_size));

	int w = (int)p_size.width;
	int h = (int)p_size.height;
	ERR_FAIL_COND(bitmask.resize((int)_bit_mask_byte_count(w, h)) != OK);
	width = w;
	height = h;
	uint8_t *bytes = bitmask.ptr();
	for (int i = 0; i < bitmask.size(); i++)
		bytes[i] = 0;
}

void BitMap::create_from_image_alpha(const Image &p_image) {
	ERR_FAIL_COND(p_image.empty());
	Image img = p_image;
	img.convert(Image::FORMAT_INTENSITY);
	ERR_FAIL_COND(img.get_format()!=Image::FORMAT_INTENSITY);

	create(Size2(img.get_width(), img.get_height()));
	if (width != img.get_width() || height != img.get_height())
		return; // create reported why

	DVector<uint8_t> data = img.get_data();
	int count = width * height;
	ERR_FAIL_COND(data.size() < count);
	DVector<uint8_t>::Read r = data.read();
	uint8_t *bytes = bitmask.ptr();
	for (int i = 0; i < count; i++) {
		if (r[i] != 0)
			bytes[i >> 3] |= (uint8_t)(1 << (i & 7));
	}
}

void BitMap::set_bit(const Point2 &p_pos, bool p_value) {
	int x = _bit_mask_round(p_pos.x);
	int y = _bit_mask_round(p_pos.y);
	ERR_FAIL_INDEX(x, width);
	ERR_FAIL_INDEX(y, height);

	int idx = y * width + x;
	uint8_t *bytes = bitmask.ptr();
	if (p_value)
		bytes[idx >> 3] |= (uint8_t)(1 << (idx & 7));
	else
		bytes[idx >> 3] &= (uint8_t) ~(1 << (idx & 7));
}

bool BitMap::get_bit(const Point2 &p_pos) const {
	int x = _bit_mask_round(p_pos.x);
	int y = _bit_mask_round(p_pos.y);
	ERR_FAIL_INDEX_V(x, width, false);
	ERR_FAIL_INDEX_V(y, height, false);

	int idx = y * width + x;
	return (bitmask[idx >> 3] >> (idx & 7)) & 1;
}

void BitMap::set_bit_rect(const Rect2 &p_rect, bool p_value) {
	Rect2i current = Rect2i(0, 0, width, height).clip(p_rect);
	uint8_t *bytes = bitmask.ptr();
	for (int y = current.pos.y; y < current.pos.y + current.size.y; y++) {
		for (int x = current.pos.x; x < current.pos.x + current.size.x; x++) {
			int idx = y * width + x;
			if (p_value)
				bytes[idx >> 3] |= (uint8_t)(1 << (idx & 7));
			else
				bytes[idx >> 3] &= (uint8_t) ~(1 << (idx & 7));
		}
	}
}

int BitMap::get_true_bit_count() const {
	int count = 0;
	const uint8_t *bytes = bitmask.ptr();
	for (int i = 0; i < bitmask.size(); i++) {
		uint8_t b = bytes[i];
		while (b) {
			count += b & 1;
			b >>= 1;
		}
	}
	return count;
}

Size2 BitMap::get_size() const {
	return Size2(width, height);
}

void BitMap::_set_data(const Dictionary &p_d) {
	ERR_FAIL_COND(!p_d.has("size"));
	ERR_FAIL_COND(!p_d.has("data"));

	Size2 size = p_d["size"];
	DVector<uint8_t> data = p_d["data"];
	// Every operation reads and writes width * height / 8 + 1 bytes, so a
	// stored byte count that differs (a damaged or hand-made file) is
	// refused before anything changes.
	// Sizes create refuses are left to its own report.
	if (size.width >= 1 && size.height >= 1 && _bit_mask_size_fits(size)) {
		int64_t expected = _bit_mask_byte_count((int64_t)size.width, (int64_t)size.height);
		ERR_FAIL_COND(data.size()!=expected);
	}

	int old_w = width, old_h = height;
	width = 0;
	height = 0;
	create(size);
	if (width == 0) {
		// create refused the size and kept the bytes.
		width = old_w;
		height = old_h;
		return;
	}

	DVector<uint8_t>::Read r = data.read();
	uint8_t *bytes = bitmask.ptr();
	for (int i = 0; i < bitmask.size(); i++)
		bytes[i] = r[i];
}

Dictionary BitMap::_get_data() const {
	Dictionary d;
	d["size"] = get_size();
	DVector<uint8_t> data;
	data.resize(bitmask.size());
	{
		DVector<uint8_t>::Write w = data.write();
		const uint8_t *bytes = bitmask.ptr();
		for (int i = 0; i < bitmask.size(); i++)
			w[i] = bytes[i];
	}
	d["data"] = data;
	return d;
}

void BitMap::_bind_methods() {
	ObjectTypeDB::bind_method("create", &BitMap::create);
	ObjectTypeDB::bind_method("create_from_image_alpha", &BitMap::create_from_image_alpha);
	ObjectTypeDB::bind_method("set_bit", &BitMap::set_bit);
	ObjectTypeDB::bind_method("get_bit", &BitMap::get_bit);
	ObjectTypeDB::bind_method("set_bit_rect", &BitMap::set_bit_rect);
	ObjectTypeDB::bind_method("get_true_bit_count", &BitMap::get_true_bit_count);
	ObjectTypeDB::bind_method("get_size", &BitMap::get_size);
	ObjectTypeDB::bind_method("_set_data", &BitMap::_set_data);
	ObjectTypeDB::bind_method("_get_data", &BitMap::_get_data);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_data", "_get_data");
}

BitMap::BitMap() :
		width(0),
		height(0) {
}

//////////////////////////////////////////////////////////////////////////

RES ResourceFormatLoaderBitMap::load(const String &p_path, const String &p_original_path) {
	Ref<BitMap> rbm = memnew(BitMap);
	Image image;
	Error err = ImageLoader::load_image(p_path, &image);
	ERR_FAIL_COND_V(err, RES());
	rbm->create_from_image_alpha(image);
	return rbm;
}

void ResourceFormatLoaderBitMap::get_recognized_extensions(List<String> *p_extensions) const {
	ImageLoader::get_recognized_extensions(p_extensions);
}

bool ResourceFormatLoaderBitMap::handles_type(const String &p_type) const {
	return p_type == "BitMap";
}

String ResourceFormatLoaderBitMap::get_resource_type(const String &p_path) const {
	String ext = p_path.extension().to_lower();
	List<String> extensions;
	ImageLoader::get_recognized_extensions(&extensions);
	for (const List<String>::Element *E = extensions.front(); E; E = E->next()) {
		if (E->get() == ext)
			return "BitMap";
	}
	return "";
}
