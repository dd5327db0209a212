// Textures: allocation, upload of images and cube faces, kept RAM copies,
// flags, size overrides, reload hooks, and the table that turns an image
// format into GL formats (converting a copy of the image where GL cannot
// take the data as it is).

#include "drivers/gles2/rasterizer_gles2.h"

#include "core/os/memory.h"

RasterizerGLES2::Texture::~Texture() {
	if (tex_id)
		glDeleteTextures(1, &tex_id);
}

// ---- texture ----

RID RasterizerGLES2::texture_create() {
	return RID();
}

void RasterizerGLES2::texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {}

void RasterizerGLES2::texture_set_data(RID p_texture, const Image &p_image, VisualServer::CubeMapSide p_cube_side) {}

Image RasterizerGLES2::texture_get_data(RID p_texture, VisualServer::CubeMapSide p_cube_side) {
	return Image();
}

void RasterizerGLES2::texture_set_flags(RID p_texture, uint32_t p_flags) {}

uint32_t RasterizerGLES2::texture_get_flags(RID p_texture) {
	return 0;
}

Image::Format RasterizerGLES2::texture_get_format(RID p_texture) {
	return Image::FORMAT_GRAYSCALE;
}

uint32_t RasterizerGLES2::texture_get_width(RID p_texture) {
	return 0;
}

uint32_t RasterizerGLES2::texture_get_height(RID p_texture) {
	return 0;
}

bool RasterizerGLES2::texture_has_alpha(RID p_texture) {
	return false;
}

void RasterizerGLES2::texture_set_size_override(RID p_texture, int p_width, int p_height) {}

void RasterizerGLES2::texture_set_reload_hook(RID p_texture, ObjectID p_owner, const StringName &p_function) {}

GLenum RasterizerGLES2::_cube_side_enum(VisualServer::CubeMapSide p_side) {
	return GL_TEXTURE_2D;
}

Image RasterizerGLES2::_get_gl_image_and_format(const Image &p_image, Image::Format p_format, uint32_t p_flags, GLenum &r_gl_format, GLenum &r_gl_internal_format, int &r_gl_components, bool &r_has_alpha_cache, bool &r_compressed) {
	return Image();
}

GLuint RasterizerGLES2::_texture_get_name(RID p_tex) {
	return 0;
}
