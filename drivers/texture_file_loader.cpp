/*************************************************************************/
/*  texture_file_loader.cpp                                              */
/*************************************************************************/
#include "drivers/texture_file_loader.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"

// Answers the resource loader's queries about a file type from one stored extension, and passes a
// decoded image on to a static maker that the loaders built on this class share.
ResourceFormatTextureFile::TextureMaker ResourceFormatTextureFile::texture_maker = nullptr;

ResourceFormatTextureFile::ResourceFormatTextureFile(const char *p_extension) :
		extension(p_extension) {
}

RES ResourceFormatTextureFile::make_texture(const Image &p_image, uint32_t p_flags) {
	ERR_FAIL_COND_V(!texture_maker, RES());
	return texture_maker(p_image, p_flags);
}

void ResourceFormatTextureFile::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back(extension);
}

bool ResourceFormatTextureFile::handles_type(const String &p_type) const {
	return ObjectTypeDB::is_type(p_type, "Texture");
}

String ResourceFormatTextureFile::get_resource_type(const String &p_path) const {
	// Only the path's side is lowered: "A.PVR" matches "pvr", while an extension stored in upper
	// case would match no path.
	if (p_path.extension().to_lower() == extension)
		return "ImageTexture";
	return "";
}
