/*************************************************************************/
/*  resource_saver_png.cpp                                               */
/*************************************************************************/
#include "drivers/png/resource_saver_png.h"

#include "core/globals.h"
#include "core/os/file_access.h"
#include "drivers/png/png_write.h"
#include "servers/visual_server.h"

// Passes what libpng writes to the FileAccess given as the I/O pointer.
static void _write_png_data(png_structp p_png, png_bytep p_data, png_size_t p_length) {
	FileAccess *f = (FileAccess *)png_get_io_ptr(p_png);
	f->store_buffer((const uint8_t *)p_data, (int)p_length);
}

// The image is prepared and both libpng structures are made before the file is opened, so a format
// that can't be written or a failed allocation leaves an existing file at p_path untouched.
Error ResourceSaverPNG::save_image(const String &p_path, Image &p_img) {
	if (!_png_prepare_image(p_img)) {
		ERR_PRINT("Condition ' p_img.get_format() > Image::FORMAT_INDEXED_ALPHA ' is true. returned: ERR_INVALID_PARAMETER");
		return ERR_INVALID_PARAMETER;
	}

	png_structp png_ptr = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	ERR_FAIL_COND_V(!png_ptr, ERR_CANT_CREATE);
	png_infop info_ptr = png_create_info_struct(png_ptr);
	if (!info_ptr) {
		// info_ptr is null on this path, so the check below always reports and returns; png_ptr
		// has to be released before it.
		png_destroy_write_struct(&png_ptr, nullptr);
		ERR_FAIL_COND_V(!info_ptr, ERR_CANT_CREATE);
	}

	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE, &err);
	if (!f) {
		png_destroy_write_struct(&png_ptr, &info_ptr);
		ERR_FAIL_V(err);
	}

	const bool ok = _png_write_prepared(png_ptr, info_ptr, p_img, _write_png_data, f);
	// Cleanup comes before ok is looked at, so success and failure both release the structures and
	// the file. f is libpng's I/O pointer and therefore outlives the structures.
	png_destroy_write_struct(&png_ptr, &info_ptr);
	f->close();
	memdelete(f);
	if (!ok)
		ERR_FAIL_V(ERR_CANT_OPEN);
	return OK;
}

// A project setting read as a boolean; missing (or no settings) is false.
static bool _png_setting(const char *p_name) {
	Globals *g = Globals::get_singleton();
	return g && bool(g->get(p_name));
}

String ResourceSaverPNG::make_flags_text(uint32_t p_flags) {
	struct Default {
		const char *key;
		const char *setting;
		uint32_t flag;
	};
	const Default defaults[] = {
		{ "filter", "image_loader/filter", VisualServer::TEXTURE_FLAG_FILTER },
		{ "gen_mipmaps", "image_loader/gen_mipmaps", VisualServer::TEXTURE_FLAG_MIPMAPS },
		{ "repeat", "image_loader/repeat", VisualServer::TEXTURE_FLAG_REPEAT },
	};
	String text;
	// Only differences are written. If the project sets filter to true and leaves the other two
	// unset, a texture with just the repeat flag gives "filter=false" and "repeat=true", and no
	// line for gen_mipmaps.
	for (const Default &d : defaults) {
		const bool own = (p_flags & d.flag) != 0;
		if (own != _png_setting(d.setting))
			text += String(d.key) + "=" + (own ? "true" : "false") + "\n";
	}
	// These two flags are compared with no project setting, so a line appears only when the flag
	// is set.
	if (p_flags & VisualServer::TEXTURE_FLAG_ANISOTROPIC_FILTER)
		text += "anisotropic=true\n";
	if (p_flags & VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR)
		text += "tolinear=true\n";
	return text;
}

Error ResourceSaverPNG::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	if (!recognize(p_resource)) {
		ERR_PRINT("Condition ' !texture.is_valid() ' is true. returned: ERR_INVALID_PARAMETER");
		return ERR_INVALID_PARAMETER;
	}
	// The getters are bound as calls, which the object model makes on a
	// non-const object; they change nothing.
	Resource *texture = const_cast<Resource *>(p_resource.ptr());
	const int width = texture->call("get_width");
	const int height = texture->call("get_height");
	if (!width || !height) {
		ERR_PRINT("Condition ' !texture->get_width() || !texture->get_height() ' is true. returned: ERR_INVALID_PARAMETER");
		return ERR_INVALID_PARAMETER;
	}

	// A copy: the texture's own image is not converted.
	Image img = texture->call("get_data");
	// The image goes first: if it fails, the ".flags" file beside it is neither created nor
	// changed.
	Error err = save_image(p_path, img);
	if (err != OK)
		return err;

	const String text = make_flags_text((int)texture->call("get_flags"));
	const String flags_path = p_path + ".flags";
	// An existing file is emptied when the flags now match the defaults.
	if (!text.empty() || FileAccess::exists(flags_path)) {
		FileAccess *f = FileAccess::open(flags_path, FileAccess::WRITE);
		// The result doesn't depend on this file: with the image already written, save returns OK
		// even when the flags can't be stored.
		if (f) {
			f->store_string(text);
			f->close();
			memdelete(f);
		}
	}
	return OK;
}

bool ResourceSaverPNG::recognize(const RES &p_resource) const {
	// The validity test must come first, because is_type is called through the reference.
	return p_resource.is_valid() && p_resource->is_type("ImageTexture");
}

void ResourceSaverPNG::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	if (recognize(p_resource))
		p_extensions->push_back("png");
}

ResourceSaverPNG::ResourceSaverPNG() {
	// save_image is static, so the hook needs no saver object and the pointer stays callable after
	// this one is deleted.
	Image::save_png_func = save_image;
}
