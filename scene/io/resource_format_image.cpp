/*************************************************************************/
/*  resource_format_image.cpp                                            */
/*************************************************************************/
// Image files to ImageTexture (flags from a ".flags" file or the settings)
// and ".cube" files to CubeMap.
#include "scene/io/resource_format_image.h"

#include "core/globals.h"
#include "core/io/image_loader.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "scene/resources/texture.h"

namespace {

// What a ".flags" file said about one key: absent, or true or false.
enum ImageFlagsValue {
	// Kept apart from false so that "filter=false" can override a setting that is on, while a file
	// that says nothing of filter leaves the choice to the setting.
	IMAGE_FLAGS_ABSENT,
	IMAGE_FLAGS_FALSE,
	IMAGE_FLAGS_TRUE,
};

// The keys of a ".flags" file, with their flag, and the setting that
// decides when the key is absent (empty: the flag stays off).
struct ImageFlagsKey {
	const char *key;
	uint32_t flag;
	const char *setting;
	bool setting_default;
};

// Entries with a setting must stay in front: the constructor registers the first three by index. A
// new entry with a setting has to go before "anisotropic", and the constructor's count must grow
// with it.
const ImageFlagsKey image_flags_keys[] = {
	{ "filter", Texture::FLAG_FILTER, "image_loader/filter", true },
	{ "gen_mipmaps", Texture::FLAG_MIPMAPS, "image_loader/gen_mipmaps", true },
	{ "repeat", Texture::FLAG_REPEAT, "image_loader/repeat", false },
	{ "anisotropic", Texture::FLAG_ANISOTROPIC_FILTER, "", false },
	{ "tolinear", Texture::FLAG_CONVERT_TO_LINEAR, "", false },
};

const int image_flags_key_count = sizeof(image_flags_keys) / sizeof(image_flags_keys[0]);

} // namespace

ResourceFormatLoaderImage::ResourceFormatLoaderImage() {
	debug_load_times = _GLOBAL_DEF("debug/image_load_times", false);
	// Stops before the last two keys, whose setting name is empty and so can't be registered.
	for (int i = 0; i < 3; i++)
		_GLOBAL_DEF(image_flags_keys[i].setting, image_flags_keys[i].setting_default);
}

RES ResourceFormatLoaderImage::_load_cube(const String &p_path) {
	Ref<CubeMap> cube = memnew(CubeMap);
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err, RES());
	ERR_FAIL_COND_V(!f, RES());

	const String base_dir = p_path.substr(0, p_path.rfind("/") + 1);
	// Blank lines are not skipped, as each line read takes up one side. Lines after the sixth are
	// ignored.
	for (int i = 0; i < 6; i++) {
		const String name = f->get_line().strip_edges();
		Image image;
		err = ImageLoader::load_image(base_dir + name, &image);
		// The file is a plain pointer owned here, so it must be released before the macro below
		// returns. The half-filled cube is freed by its reference.
		if (err) {
			f->close();
			memdelete(f);
		}
		ERR_FAIL_COND_V(err, RES());
		// The line's index is cast straight to a side, so the file's line order has to follow the
		// enum's values.
		cube->set_side(CubeMap::Side(i), image);
	}
	f->close();
	memdelete(f);

	cube->set_name(p_path.get_file());
	return cube;
}

// Works in two passes: first note what the file said for each key, then settle each flag. With
// default settings, a file holding "filter=false" and "repeat=1" gives mipmaps and repeat: filter
// is denied, gen_mipmaps falls back to its setting, and the last two stay off.
uint32_t ResourceFormatLoaderImage::_read_flags(const String &p_path) {
	ImageFlagsValue said[image_flags_key_count];
	for (int i = 0; i < image_flags_key_count; i++)
		said[i] = IMAGE_FLAGS_ABSENT;

	FileAccess *f = FileAccess::open(p_path + ".flags", FileAccess::READ);
	// The flags file is optional; without it every key stays absent and the settings decide.
	if (f) {
		while (!f->eof_reached()) {
			const String line = f->get_line();
			// Splits at the first "=", and lines without one are passed over.
			const int eq = line.find("=");
			if (eq == -1)
				continue;
			// Keys match with exact case; values are read lowered.
			const String key = line.substr(0, eq).strip_edges();
			// Only "true" and "1" switch a flag on; "yes" or an empty value counts as false, not
			// as absent. If a key is repeated, its last line wins.
			const String value = line.substr(eq + 1, line.length()).strip_edges().to_lower();
			for (int i = 0; i < image_flags_key_count; i++) {
				if (key == image_flags_keys[i].key)
					said[i] = (value == "true" || value == "1") ? IMAGE_FLAGS_TRUE : IMAGE_FLAGS_FALSE;
			}
		}
		f->close();
		memdelete(f);
	}

	uint32_t flags = 0;
	for (int i = 0; i < image_flags_key_count; i++) {
		bool on;
		if (said[i] != IMAGE_FLAGS_ABSENT) {
			on = said[i] == IMAGE_FLAGS_TRUE;
		} else if (image_flags_keys[i].setting[0]) {
			// Read at every load, so that a changed setting applies next time.
			on = _GLOBAL_DEF(image_flags_keys[i].setting, image_flags_keys[i].setting_default);
		} else {
			on = false;
		}
		if (on)
			flags |= image_flags_keys[i].flag;
	}
	return flags;
}

// The image, its flags file and the resource name all come from p_path; p_original_path is not
// used.
RES ResourceFormatLoaderImage::load(const String &p_path, const String &p_original_path) {
	// Typed by the lowered extension, so a ".CUBE" file is loaded as the cube
	// get_resource_type promises, not decoded as an image.
	if (p_path.extension().to_lower() == "cube")
		return _load_cube(p_path);

	Ref<ImageTexture> texture = memnew(ImageTexture);
	Image image;
	uint64_t begin = debug_load_times ? OS::get_singleton()->get_ticks_usec() : 0;
	Error err = ImageLoader::load_image(p_path, &image);
	// Passes on the specific error code before the macro returns, since the null result can't
	// carry it.
	if (err)
		ResourceLoader::note_load_error(err);
	ERR_FAIL_COND_V(err, RES());
	if (debug_load_times) {
		const uint64_t end = OS::get_singleton()->get_ticks_usec();
		print_line("IMAGE: " + itos(image.get_width()) + "x" + itos(image.get_height()));
		print_line("  -load: " + rtos((end - begin) / 1000000.0));
		// Restarts the clock, so the second time covers reading the flags and making the texture
		// but not decoding.
		begin = end;
	}

	// Read only after decoding succeeded, so a broken image never opens its flags file.
	const uint32_t flags = _read_flags(p_path);
	texture->create_from_image(image, flags);
	texture->set_name(p_path.get_file());
	if (debug_load_times) {
		const uint64_t end = OS::get_singleton()->get_ticks_usec();
		print_line("  -make texture: " + rtos((end - begin) / 1000000.0));
	}
	return texture;
}

void ResourceFormatLoaderImage::get_recognized_extensions(List<String> *p_extensions) const {
	ImageLoader::get_recognized_extensions(p_extensions);
	p_extensions->push_back("cube");
}

bool ResourceFormatLoaderImage::handles_type(const String &p_type) const {
	return ObjectTypeDB::is_type(p_type, "Texture") || ObjectTypeDB::is_type(p_type, "CubeMap");
}

// Judges by extension alone without opening the file, and has to agree with the branch in load.
String ResourceFormatLoaderImage::get_resource_type(const String &p_path) const {
	const String ext = p_path.extension().to_lower();
	if (ext == "cube")
		return "CubeMap";

	List<String> extensions;
	ImageLoader::get_recognized_extensions(&extensions);
	// Both sides are lowered, so a decoder's extension matches whatever case either is written in.
	for (const List<String>::Element *E = extensions.front(); E; E = E->next()) {
		if (E->get().to_lower() == ext)
			return "ImageTexture";
	}
	return "";
}
