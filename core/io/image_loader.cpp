/*************************************************************************/
/*  image_loader.cpp                                                     */
/*************************************************************************/

#include "core/io/image_loader.h"

#include "core/error_macros.h"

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
		// Opening a path needs the file subsystem, which this build does not
		// have yet: every such open fails as a file that cannot be opened.
		return ERR_FILE_CANT_OPEN;
	}

	String extension = p_file.extension();
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize(extension))
			continue;
		// The file goes to the next decoder as this one left it.
		Error err = loader[i]->load_image(p_image, f);
		if (err != ERR_FILE_UNRECOGNIZED)
			return err;
	}

	return ERR_FILE_UNRECOGNIZED;
}

void ImageLoader::add_image_format_loader(ImageFormatLoader *p_loader) {
	ERR_FAIL_COND(loader_count >=MAX_LOADERS);
	loader[loader_count++] = p_loader;
}
