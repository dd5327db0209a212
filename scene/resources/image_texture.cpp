/*************************************************************************/
/*  image_texture.cpp                                                    */
/*************************************************************************/
// ImageTexture: one visual-server texture filled from an Image. The pixels
// stay in the server; this object keeps only what it reports (size, format,
// flags) and the storage preference the binary resource writer reads from
// the "image" property's hint.
#include "scene/resources/texture.h"

#include "core/io/image_loader.h"
#include "core/object_type_db.h"

// The server texture exists from construction, but it has no size or pixels until create or
// create_from_image allocates it. Its RID stays the same through later reallocations, so a user
// that fetched it early sees the new image.
ImageTexture::ImageTexture() {
	texture = VisualServer::get_singleton()->texture_create();
}

// This object owns the server texture, so a RID obtained from get_rid is dead after this. Users
// have to hold a reference to the object and not just the RID.
ImageTexture::~ImageTexture() {
	VisualServer::get_singleton()->free(texture);
}

void ImageTexture::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("tex", get_type_static());
}

// Allocates storage without filling it; set_data can supply the pixels afterwards. Size, format
// and flags are copied into fields because the getters answer from those without asking the
// server.
void ImageTexture::create(int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {
	flags = p_flags;
	VisualServer::get_singleton()->texture_allocate(texture, p_width, p_height, p_format, p_flags);
	format = p_format;
	w = p_width;
	h = p_height;
}

// Replaces size, format and flags together with the pixels, so a size override reported until now
// gives way to the image's own dimensions. The storage has to be allocated before the upload,
// which writes into it.
void ImageTexture::create_from_image(const Image &p_image, uint32_t p_flags) {
	flags = p_flags;
	w = p_image.get_width();
	h = p_image.get_height();
	format = p_image.get_format();
	VisualServer::get_singleton()->texture_allocate(texture, w, h, format, flags);
	VisualServer::get_singleton()->texture_set_data(texture, p_image, VisualServer::CUBEMAP_LEFT);
}

Image::Format ImageTexture::get_format() const {
	return format;
}

void ImageTexture::load(const String &p_path) {
	Image img;
	img.load(p_path);
	create_from_image(img, FLAGS_DEFAULT);
}

// Uploads into the storage already allocated. The size, format and flags kept here are not
// touched, so an image that differs in any of them belongs in create_from_image instead.
void ImageTexture::set_data(const Image &p_image) {
	VisualServer::get_singleton()->texture_set_data(texture, p_image, VisualServer::CUBEMAP_LEFT);
	// The server must no longer rebuild these pixels from the file.
	VisualServer::get_singleton()->texture_set_reload_hook(texture, 0, StringName());
}

// Fetches the pixels back from the server on each call, from the same side that set_data writes,
// since no copy is held here.
Image ImageTexture::get_data() const {
	return VisualServer::get_singleton()->texture_get_data(texture, VisualServer::CUBEMAP_LEFT);
}

int ImageTexture::get_width() const {
	return w;
}

int ImageTexture::get_height() const {
	return h;
}

RID ImageTexture::get_rid() const {
	return texture;
}

// Decided by the format alone; the pixels are not examined, so a fully opaque RGBA image still
// answers true.
bool ImageTexture::has_alpha() const {
	return format == Image::FORMAT_GRAYSCALE_ALPHA || format == Image::FORMAT_INDEXED_ALPHA || format == Image::FORMAT_RGBA;
}

void ImageTexture::set_flags(uint32_t p_flags) {
	flags = p_flags;
	VisualServer::get_singleton()->texture_set_flags(texture, p_flags);
}

uint32_t ImageTexture::get_flags() const {
	return flags;
}

void ImageTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose) const {
	// The bitwise OR is zero only when width and height are both zero, as with a texture that has
	// no image yet; no command is added then.
	if ((w | h) == 0)
		return;
	VisualServer::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, Rect2(p_pos, Size2(w, h)), texture, false, p_modulate, p_transpose);
}

void ImageTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose) const {
	if ((w | h) == 0)
		return;
	VisualServer::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, p_rect, texture, p_tile, p_modulate, p_transpose);
}

void ImageTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose) const {
	if ((w | h) == 0)
		return;
	VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, p_rect, texture, p_src_rect, p_modulate, p_transpose);
}

void ImageTexture::set_storage(Storage p_storage) {
	storage = p_storage;
}

ImageTexture::Storage ImageTexture::get_storage() const {
	return storage;
}

void ImageTexture::set_lossy_storage_quality(float p_quality) {
	lossy_storage_quality = p_quality;
}

float ImageTexture::get_lossy_storage_quality() const {
	return lossy_storage_quality;
}

// Works on a copy fetched from the server and uploads the result. RGBA is required; other formats
// return without change. Going through set_data also drops the reload hook, so a rebuild from the
// file cannot undo the edit.
void ImageTexture::fix_alpha_edges() {
	if (format != Image::FORMAT_RGBA)
		return;
	Image img = get_data();
	img.fix_alpha_edges();
	set_data(img);
}

// Takes the same route as fix_alpha_edges. Nothing records that the multiplication was done, and
// the format stays RGBA, so a second call multiplies the colours by alpha again.
void ImageTexture::premultiply_alpha() {
	if (format != Image::FORMAT_RGBA)
		return;
	Image img = get_data();
	img.premultiply_alpha();
	set_data(img);
}

// Goes through create_from_image rather than set_data because the converted image may have another
// format, and the storage and the format field must then follow it. The current flags are passed
// on so that they survive.
void ImageTexture::normal_to_xy() {
	Image img = get_data();
	img.normalmap_to_xy();
	create_from_image(img, flags);
}

// Whether both components truncate to an int: a NaN, an infinity or a size
// past the int range would be no number of pixels.
static bool image_texture_size_fits(const Size2 &p_size) {
	// Comparisons with NaN are false, so NaN fails the test below without a check of its own. The
	// largest float under the limit, 2147483520, still passes and fits an int.
	const float limit = 2147483648.0f; // 2^31, exact in a float
	return p_size.x > -limit && p_size.x < limit && p_size.y > -limit && p_size.y < limit;
}

// A zero component means "keep the current value": on a 64x64 texture, (128, 0) reports 128x64.
// Only the reported size changes here; the pixels are not resampled.
void ImageTexture::set_size_override(const Size2 &p_size) {
	ERR_FAIL_COND(!image_texture_size_fits(p_size));
	if (p_size.x != 0)
		w = int(p_size.x);
	if (p_size.y != 0)
		h = int(p_size.y);
	VisualServer::get_singleton()->texture_set_size_override(texture, w, h);
}

// Flags are saved first and handed back because the file supplies only pixels, size and format. If
// loading fails, the function returns before anything is replaced.
void ImageTexture::reload_from_file() {
	const String path = get_path();
	if (!path.is_resource_file())
		return;
	const uint32_t kept_flags = get_flags();
	Image img;
	Error err = ImageLoader::load_image(path, &img);
	ERR_FAIL_COND(err!=OK);
	create_from_image(img, kept_flags);
}

// Keeps the server's reload hook in step with the path. It is set only for a resource file whose
// extension an image loader recognizes; any other path clears it, so that an earlier file is not
// read again.
void ImageTexture::_resource_path_changed() {
	VisualServer *vs = VisualServer::get_singleton();
	if (!vs->has_feature(VisualServer::FEATURE_NEEDS_RELOAD_HOOK))
		return;
	const String path = get_path();
	if (path.is_resource_file() && ImageLoader::recognize(path.extension())) {
		vs->texture_set_reload_hook(texture, get_instance_ID(), "_reload_hook");
	} else {
		vs->texture_set_reload_hook(texture, 0, StringName());
	}
}

// Called by name through the registered hook. It refills the pixels only: size, format and flags
// stay as they are, and unlike set_data it leaves the hook in place for the next time.
void ImageTexture::_reload_hook(const RID &p_hook) {
	const String path = get_path();
	if (!path.is_resource_file())
		return;
	Image img;
	Error err = ImageLoader::load_image(path, &img);
	ERR_FAIL_COND(err!=OK);
	VisualServer::get_singleton()->texture_set_data(texture, img, VisualServer::CUBEMAP_LEFT);
}

bool ImageTexture::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == "image" && p_value.get_type() == Variant::IMAGE) {
		create_from_image(p_value, flags);
	} else if (p_name == "flags") {
		if (w == 0 || h == 0) {
			// Not allocated yet: the flags wait for the image that follows.
			flags = p_value;
		} else {
			set_flags(p_value);
		}
	} else if (p_name == "size") {
		const Size2 s = p_value;
		ERR_FAIL_COND_V(!image_texture_size_fits(s), true);
		// Unlike set_size_override, a zero here is taken literally. Fractions are cut off, so 64.9
		// becomes 64.
		w = int(s.x);
		h = int(s.y);
		VisualServer::get_singleton()->texture_set_size_override(texture, w, h);
	} else if (p_name == "storage") {
		storage = Storage(int(p_value));
	} else if (p_name == "lossy_quality") {
		lossy_storage_quality = p_value;
	} else if (p_name == "_data") {
		Dictionary d = p_value;
		// One dictionary carrying the whole state. The size is applied last because
		// create_from_image overwrites width and height with those of the image.
		Image img = d["image"];
		uint32_t fl = d["flags"];
		create_from_image(img, fl);
		set_storage(Storage(int(d["storage"])));
		set_lossy_storage_quality(d["lossy_quality"]);
		set_size_override(d["size"]);
	} else {
		return false;
	}
	return true;
}

bool ImageTexture::_get(const StringName &p_name, Variant &r_ret) const {
	if (p_name == "image_data") {
		// Answered as handled, with no value: nothing is stored under it.
	} else if (p_name == "image") {
		r_ret = get_data();
	} else if (p_name == "flags") {
		r_ret = flags;
	} else if (p_name == "size") {
		r_ret = Size2(w, h);
	} else if (p_name == "storage") {
		r_ret = storage;
	} else if (p_name == "lossy_quality") {
		r_ret = lossy_storage_quality;
	} else {
		return false;
	}
	return true;
}

// The order matters when properties are set back in sequence: flags come before the image, which
// is allocated with them, and size comes after it, since creating the image resets the size.
void ImageTexture::_get_property_list(List<PropertyInfo> *p_list) const {
	const PropertyHint img_hint = texture_stored_image_hint(storage);

	p_list->push_back(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter,Anisotropic,sRGB"));
	// The hint string carries the lossy quality as text, for example "0.7", next to the hint
	// chosen from the storage mode.
	p_list->push_back(PropertyInfo(Variant::IMAGE, "image", img_hint, String::num(lossy_storage_quality)));
	p_list->push_back(PropertyInfo(Variant::VECTOR2, "size", PROPERTY_HINT_NONE, ""));
	p_list->push_back(PropertyInfo(Variant::INT, "storage", PROPERTY_HINT_ENUM, "Uncompressed,Compress Lossy,Compress Lossless"));
	p_list->push_back(PropertyInfo(Variant::REAL, "lossy_quality", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"));
}

void ImageTexture::_bind_methods() {
	ObjectTypeDB::bind_method("create", &ImageTexture::create, FLAGS_DEFAULT);
	ObjectTypeDB::bind_method("create_from_image", &ImageTexture::create_from_image, FLAGS_DEFAULT);
	ObjectTypeDB::bind_method("get_format", &ImageTexture::get_format);
	ObjectTypeDB::bind_method("load", &ImageTexture::load);
	ObjectTypeDB::bind_method("set_data", &ImageTexture::set_data);
	ObjectTypeDB::bind_method("get_data", &ImageTexture::get_data);
	ObjectTypeDB::bind_method("set_storage", &ImageTexture::set_storage);
	ObjectTypeDB::bind_method("get_storage", &ImageTexture::get_storage);
	ObjectTypeDB::bind_method("set_lossy_storage_quality", &ImageTexture::set_lossy_storage_quality);
	ObjectTypeDB::bind_method("get_lossy_storage_quality", &ImageTexture::get_lossy_storage_quality);
	const uint32_t editor_flags = METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR;
	ObjectTypeDB::bind_methodfi(editor_flags, create_method_bind(&ImageTexture::fix_alpha_edges), "fix_alpha_edges", nullptr, 0);
	ObjectTypeDB::bind_methodfi(editor_flags, create_method_bind(&ImageTexture::premultiply_alpha), "premultiply_alpha", nullptr, 0);
	ObjectTypeDB::bind_methodfi(editor_flags, create_method_bind(&ImageTexture::normal_to_xy), "normal_to_xy", nullptr, 0);
	ObjectTypeDB::bind_method("set_size_override", &ImageTexture::set_size_override);
	// Must stay bound under exactly this name, because _resource_path_changed registers the hook
	// by that string.
	ObjectTypeDB::bind_method("_reload_hook", &ImageTexture::_reload_hook);

	const String type = get_type_static();
	ObjectTypeDB::bind_integer_constant(type, "STORAGE_RAW", STORAGE_RAW);
	ObjectTypeDB::bind_integer_constant(type, "STORAGE_COMPRESS_LOSSY", STORAGE_COMPRESS_LOSSY);
	ObjectTypeDB::bind_integer_constant(type, "STORAGE_COMPRESS_LOSSLESS", STORAGE_COMPRESS_LOSSLESS);
}
