/*************************************************************************/
/*  image_loader.cpp                                                     */
/*************************************************************************/

#include "core/io/image_loader.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"

// Finds a decoder for an image file by its extension and lets it read the content. ImageLoader
// keeps the decoders in a fixed array whose first loader_count slots are filled, and load_image
// tries them in that order. An extension match only makes a decoder a candidate; its answer on the
// content decides.
bool ImageFormatLoader::recognize(const String &p_extension) const {
	List<String> extensions;
	get_recognized_extensions(&extensions);
	String ext = p_extension.extension();
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		if (E->get().nocasecmp_to(ext) == 0)
			return true;
	}
	return false;
}

ImageFormatLoader *ImageLoader::loader[MAX_LOADERS] = {};
int ImageLoader::loader_count = 0;

Error ImageLoader::load_image(String p_file, Image *p_image, FileAccess *p_custom) {
	FileAccess *f = p_custom;
	if (!f) {
		Error err = ERR_FILE_CANT_OPEN;
		f = FileAccess::open(p_file, FileAccess::READ, &err);
		// Never returns OK here, even if the open left err at OK without giving a file.
		if (!f)
			return err != OK ? err : ERR_FILE_CANT_OPEN;
	}

	// A caller's file may hold the image further in: "the start" is where
	// the file stood when it came.
	uint64_t start = f->get_pos();
	String extension = p_file.extension();
	Error result = ERR_FILE_UNRECOGNIZED;
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize(extension))
			continue;
		// Undoes the reading of a decoder that declined.
		f->seek(start);
		Error err = loader[i]->load_image(p_image, f);
		// A real failure ends the search just as success does.
		if (err != ERR_FILE_UNRECOGNIZED) {
			result = err;
			break;
		}
	}

	// A caller's file is left open, wherever the decoder stopped.
	if (!p_custom) {
		f->close();
		memdelete(f);
	}
	return result;
}

void ImageLoader::get_recognized_extensions(List<String> *p_extensions) {
	for (int i = 0; i < loader_count; i++)
		loader[i]->get_recognized_extensions(p_extensions);
}

bool ImageLoader::recognize(const String &p_extension) {
	for (int i = 0; i < loader_count; i++) {
		if (loader[i]->recognize(p_extension))
			return true;
	}
	return false;
}

void ImageLoader::add_image_format_loader(ImageFormatLoader *p_loader) {
	ERR_FAIL_COND(loader_count >=MAX_LOADERS);
	loader[loader_count++] = p_loader;
}

void ImageLoader::remove_image_format_loader(ImageFormatLoader *p_loader) {
	int at = 0;
	while (at < loader_count && loader[at] != p_loader)
		at++;
	// An unknown decoder is reported and the list stays as it was.
	ERR_FAIL_COND(at == loader_count);
	// Closes the gap: taking B from A, B, C leaves A, C, and the third slot is then cleared.
	for (int i = at + 1; i < loader_count; i++)
		loader[i - 1] = loader[i];
	loader[--loader_count] = nullptr;
}
