/*************************************************************************/
/*  cube_map.cpp                                                         */
/*************************************************************************/
// CubeMap: six square images in one cube-map server texture. The first side
// set fixes size and format and allocates; later sides are only uploaded,
// and the server judges whether they fit.
#include "scene/resources/texture.h"

#include "core/object_type_db.h"

namespace {

// Property names of the sides, in Side order.
const char *const cube_map_side_names[6] = {
	"side/left", "side/right", "side/bottom", "side/top", "side/front", "side/back"
};

} // namespace

CubeMap::CubeMap() {
	// Creates only the handle; size and format wait for the first side.
	cubemap = VisualServer::get_singleton()->texture_create();
}

CubeMap::~CubeMap() {
	// The texture belongs to this object, so a RID taken from get_rid must not be used after this.
	VisualServer::get_singleton()->free(cubemap);
}

void CubeMap::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("cbm", get_type_static());
}

// set_side marks a side only after it has allocated the texture, so a single marked side is proof
// of the allocation.
bool CubeMap::_is_allocated() const {
	for (int i = 0; i < 6; i++) {
		if (valid[i])
			return true;
	}
	return false;
}

void CubeMap::set_flags(uint32_t p_flags) {
	flags = p_flags;
	// Before any side the flags only wait for the allocation.
	if (_is_allocated())
		VisualServer::get_singleton()->texture_set_flags(cubemap, flags | VisualServer::TEXTURE_FLAG_CUBEMAP);
}

uint32_t CubeMap::get_flags() const {
	return flags;
}

void CubeMap::set_side(Side p_side, const Image &p_image) {
	// Both checks run before the allocation, so a refused image or side index cannot fix the size
	// and format.
	ERR_FAIL_COND(p_image.empty());
	ERR_FAIL_INDEX(p_side, 6);
	// Runs for the first side only. If that side is 256 x 256 and the next 128 x 128, w and h stay
	// 256 and the smaller image goes straight to the upload.
	if (!_is_allocated()) {
		format = p_image.get_format();
		w = p_image.get_width();
		h = p_image.get_height();
		// The cube-map bit is added only in the server calls; the field keeps the caller's value,
		// so get_flags and the "flags" property return it without that bit.
		VisualServer::get_singleton()->texture_allocate(cubemap, w, h, format, flags | VisualServer::TEXTURE_FLAG_CUBEMAP);
	}
	// The side number is cast straight across, so Side and the server's CubeMapSide must keep
	// matching values.
	VisualServer::get_singleton()->texture_set_data(cubemap, p_image, VisualServer::CubeMapSide(p_side));
	valid[p_side] = true;
}

Image CubeMap::get_side(Side p_side) const {
	// A bad index or a side not yet set gives an empty image without an error report, which lets
	// _get ask for all six sides at any time.
	if (p_side < 0 || p_side >= 6 || !valid[p_side])
		return Image();
	// No image is kept in the resource; each call fetches the side from the server.
	return VisualServer::get_singleton()->texture_get_data(cubemap, VisualServer::CubeMapSide(p_side));
}

// Format, width and height describe the first side set; later sides do not change them.
Image::Format CubeMap::get_format() const {
	return format;
}

int CubeMap::get_width() const {
	return w;
}

int CubeMap::get_height() const {
	return h;
}

RID CubeMap::get_rid() const {
	return cubemap;
}

// Does not touch the texture. The mode only selects the hint that _get_property_list attaches to
// the side images.
void CubeMap::set_storage(Storage p_storage) {
	storage = p_storage;
}

CubeMap::Storage CubeMap::get_storage() const {
	return storage;
}

// Like the storage mode, this leaves the texture alone and only reaches the side images' hint
// text.
void CubeMap::set_lossy_storage_quality(float p_quality) {
	lossy_storage_quality = p_quality;
}

float CubeMap::get_lossy_storage_quality() const {
	return lossy_storage_quality;
}

bool CubeMap::_set(const StringName &p_name, const Variant &p_value) {
	// The loop index serves as both the position in the name table and the Side value, so
	// reordering the table would load images onto the wrong faces.
	for (int i = 0; i < 6; i++) {
		if (p_name == cube_map_side_names[i]) {
			set_side(Side(i), p_value);
			// True means the name was a side, even when set_side refused the image.
			return true;
		}
	}
	if (p_name == "flags") {
		set_flags(p_value);
	} else if (p_name == "storage") {
		storage = Storage(int(p_value));
	} else if (p_name == "lossy_quality") {
		lossy_storage_quality = p_value;
	} else {
		return false;
	}
	return true;
}

bool CubeMap::_get(const StringName &p_name, Variant &r_ret) const {
	for (int i = 0; i < 6; i++) {
		if (p_name == cube_map_side_names[i]) {
			// A side that was never set is still a known property and yields an empty image.
			r_ret = get_side(Side(i));
			return true;
		}
	}
	if (p_name == "flags") {
		r_ret = flags;
	} else if (p_name == "storage") {
		r_ret = storage;
	} else if (p_name == "lossy_quality") {
		r_ret = lossy_storage_quality;
	} else {
		return false;
	}
	return true;
}

void CubeMap::_get_property_list(List<PropertyInfo> *p_list) const {
	// Derived on every call, so a changed storage mode shows in the next listing.
	const PropertyHint img_hint = texture_stored_image_hint(storage);

	// Listed ahead of the sides: when properties are applied in this order, the flags are already
	// known as the first side allocates the texture.
	p_list->push_back(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter"));
	for (int i = 0; i < 6; i++) {
		// Each side carries the quality as its hint string, next to the hint chosen by the storage
		// mode.
		p_list->push_back(PropertyInfo(Variant::IMAGE, cube_map_side_names[i], img_hint, String::num(lossy_storage_quality)));
	}
	// Shown, not stored: after loading the mode reads STORAGE_RAW again.
	p_list->push_back(PropertyInfo(Variant::INT, "storage", PROPERTY_HINT_ENUM, "Uncompressed,Compress Lossy,Compress Lossless", PROPERTY_USAGE_EDITOR));
	p_list->push_back(PropertyInfo(Variant::REAL, "lossy_quality", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"));
}

void CubeMap::_bind_methods() {
	ObjectTypeDB::bind_method("get_width", &CubeMap::get_width);
	ObjectTypeDB::bind_method("get_height", &CubeMap::get_height);
	ObjectTypeDB::bind_method("get_rid", &CubeMap::get_rid);
	ObjectTypeDB::bind_method("set_flags", &CubeMap::set_flags);
	ObjectTypeDB::bind_method("get_flags", &CubeMap::get_flags);
	ObjectTypeDB::bind_method("set_side", &CubeMap::set_side);
	ObjectTypeDB::bind_method("get_side", &CubeMap::get_side);
	ObjectTypeDB::bind_method("set_storage", &CubeMap::set_storage);
	ObjectTypeDB::bind_method("get_storage", &CubeMap::get_storage);
	ObjectTypeDB::bind_method("set_lossy_storage_quality", &CubeMap::set_lossy_storage_quality);
	ObjectTypeDB::bind_method("get_lossy_storage_quality", &CubeMap::get_lossy_storage_quality);
	ObjectTypeDB::bind_method("get_format", &CubeMap::get_format);

	const String type = get_type_static();
	// Registered under the type's name, so scripts can name the modes, sides and flags that the
	// bound methods take as numbers.
	ObjectTypeDB::bind_integer_constant(type, "STORAGE_RAW", STORAGE_RAW);
	ObjectTypeDB::bind_integer_constant(type, "STORAGE_COMPRESS_LOSSY", STORAGE_COMPRESS_LOSSY);
	ObjectTypeDB::bind_integer_constant(type, "STORAGE_COMPRESS_LOSSLESS", STORAGE_COMPRESS_LOSSLESS);
	ObjectTypeDB::bind_integer_constant(type, "SIDE_LEFT", SIDE_LEFT);
	ObjectTypeDB::bind_integer_constant(type, "SIDE_RIGHT", SIDE_RIGHT);
	ObjectTypeDB::bind_integer_constant(type, "SIDE_BOTTOM", SIDE_BOTTOM);
	ObjectTypeDB::bind_integer_constant(type, "SIDE_TOP", SIDE_TOP);
	ObjectTypeDB::bind_integer_constant(type, "SIDE_FRONT", SIDE_FRONT);
	ObjectTypeDB::bind_integer_constant(type, "SIDE_BACK", SIDE_BACK);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_MIPMAPS", FLAG_MIPMAPS);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_REPEAT", FLAG_REPEAT);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_FILTER", FLAG_FILTER);
	ObjectTypeDB::bind_integer_constant(type, "FLAGS_DEFAULT", FLAGS_DEFAULT);
}
