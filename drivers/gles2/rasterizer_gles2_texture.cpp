/*************************************************************************/
/*  rasterizer_gles2_texture.cpp                                         */
/*************************************************************************/
// Textures: allocation, upload of images and cube faces, kept RAM copies,
// flags, size overrides, reload hooks, and the table that turns an image
// format into GL formats (converting a copy of the image where GL cannot
// take the data as it is).
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/os/memory.h"

namespace {

// Edge of a texture the size override accepts.
const int GLES2_TEX_MAX_OVERRIDE = 16384;
// GL_TEXTURE_MAX_ANISOTROPY_EXT.
const GLenum GLES2_TEX_MAX_ANISOTROPY = 0x84FE;

// Compressed formats GLEW may not name.
const GLenum GLES2_TEX_LATC1 = 0x8C70;
const GLenum GLES2_TEX_LATC2 = 0x8C72;
const GLenum GLES2_TEX_PVRTC_RGB_2BPP = 0x8C01;
const GLenum GLES2_TEX_PVRTC_RGBA_2BPP = 0x8C03;
const GLenum GLES2_TEX_PVRTC_RGB_4BPP = 0x8C00;
const GLenum GLES2_TEX_PVRTC_RGBA_4BPP = 0x8C02;
const GLenum GLES2_TEX_PVRTC_SRGB_2BPP = 0x8A54;
const GLenum GLES2_TEX_PVRTC_SRGB_ALPHA_2BPP = 0x8A56;
const GLenum GLES2_TEX_PVRTC_SRGB_4BPP = 0x8A55;
const GLenum GLES2_TEX_PVRTC_SRGB_ALPHA_4BPP = 0x8A57;
const GLenum GLES2_TEX_ETC1 = 0x8D64;
const GLenum GLES2_TEX_ATC_RGB = 0x8C92;
const GLenum GLES2_TEX_ATC_EXPLICIT = 0x8C93;
const GLenum GLES2_TEX_ATC_INTERPOLATED = 0x87EE;

// Zero and negative values are rejected first, because 0 & -1 is also 0. For 12, 12 & 11 gives 8,
// so it fails; for 16, 16 & 15 gives 0, so it passes.
inline bool gles2_tex_is_po2(int p_value) {
	return p_value > 0 && (p_value & (p_value - 1)) == 0;
}

} // namespace

// The GL texture lives exactly as long as this object, so destroying it needs the GL context to be
// current. A zero name means there is nothing to release.
RasterizerGLES2::Texture::~Texture() {
	if (tex_id)
		glDeleteTextures(1, &tex_id);
}

// Maps an engine cube side to the GL face that receives its pixels. The table is indexed by the
// side's value, so its order must follow the CubeMapSide enumeration.
GLenum RasterizerGLES2::_cube_side_enum(VisualServer::CubeMapSide p_side) {
	static const GLenum faces[6] = {
		GL_TEXTURE_CUBE_MAP_NEGATIVE_X, // left
		GL_TEXTURE_CUBE_MAP_POSITIVE_X, // right
		GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, // bottom
		GL_TEXTURE_CUBE_MAP_POSITIVE_Y, // top
		GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, // front
		GL_TEXTURE_CUBE_MAP_POSITIVE_Z, // back
	};
	// An out-of-range side still yields a valid face enum, so a caller that carries on never hands
	// GL a meaningless target.
	ERR_FAIL_INDEX_V(int(p_side), 6, GL_TEXTURE_CUBE_MAP_NEGATIVE_X);
	return faces[p_side];
}

// ============================================================================
// Format table
// ============================================================================

Image RasterizerGLES2::_get_gl_image_and_format(const Image &p_image, Image::Format p_format, uint32_t p_flags, GLenum &r_gl_format, GLenum &r_gl_internal_format, int &r_gl_components, bool &r_has_alpha_cache, bool &r_compressed) {
	r_has_alpha_cache = false;
	r_compressed = false;
	// Zero marks "not chosen yet". The compressed branches leave it at zero, and the end of the
	// function then copies the internal format into it.
	r_gl_format = 0;
	Image image = p_image;
	const bool linear = p_flags & VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR;

	// The sRGB variant when linear is asked for and the GL has it; the
	// pixels stay as they are.
	auto plain_choice = [&](GLenum p_plain, GLenum p_srgb) -> GLenum {
		return (srgb_supported && linear) ? p_srgb : p_plain;
	};
	// Without sRGB formats the pixels themselves are made linear.
	auto linearising_choice = [&](GLenum p_plain, GLenum p_srgb) -> GLenum {
		// Also called with an empty image when texture_allocate merely wants the formats. The GL
		// enums then come out the same as for a real upload, and just the pixel conversion is
		// skipped.
		if (!linear)
			return p_plain;
		if (srgb_supported)
			return p_srgb;
		if (!image.empty())
			image.srgb_to_linear();
		return p_plain;
	};
	// Compressed data GL cannot take is expanded; data nothing can expand
	// must not reach GL as if it were pixels.
	auto decompress_to = [&](Image::Format p_target) -> bool {
		// No pixels counts as success, so that allocation can learn the fallback formats before
		// any data exists.
		if (image.empty())
			return true;
		if (image.decompress() != OK)
			return false;
		if (image.get_format() != p_target)
			image.convert(p_target);
		return true;
	};
	// Compressed blocks cannot be made linear in place, so a linear request needs the sRGB
	// variants. With S3TC but no sRGB S3TC, a linear BC1 image gets false here and takes the
	// expanding branch below, while a non-linear one stays compressed.
	const bool s3tc_usable = s3tc_supported && (s3tc_srgb_supported || !linear);
	const bool pvr_usable = pvr_supported && (pvr_srgb_supported || !linear);
	auto compressed_choice = [&](GLenum p_plain, GLenum p_srgb) {
		// A p_srgb of 0 means the format has no sRGB variant, and the plain enum is used even when
		// linear was asked for.
		r_gl_internal_format = (srgb_supported && linear && p_srgb) ? p_srgb : p_plain;
		r_gl_components = 1;
		r_compressed = true;
	};

	switch (p_format) {
		case Image::FORMAT_GRAYSCALE:
			r_gl_format = GL_LUMINANCE;
			r_gl_internal_format = plain_choice(GL_LUMINANCE, GL_SLUMINANCE);
			r_gl_components = 1;
			break;
		case Image::FORMAT_INTENSITY:
			// GL gets this format as four-component RGBA, so the pixels must be expanded to match
			// the formats chosen below.
			if (!image.empty())
				image.convert(Image::FORMAT_RGBA);
			r_gl_format = GL_RGBA;
			r_gl_internal_format = plain_choice(GL_RGBA, GL_SRGB_ALPHA);
			r_gl_components = 4;
			r_has_alpha_cache = true;
			break;
		case Image::FORMAT_GRAYSCALE_ALPHA:
			r_gl_format = GL_LUMINANCE_ALPHA;
			r_gl_internal_format = plain_choice(GL_LUMINANCE_ALPHA, GL_SLUMINANCE_ALPHA);
			r_gl_components = 2;
			r_has_alpha_cache = true;
			break;
		case Image::FORMAT_RGB:
			r_gl_format = GL_RGB;
			r_gl_internal_format = linearising_choice(GL_RGB, GL_SRGB);
			r_gl_components = 3;
			break;
		case Image::FORMAT_RGBA:
			r_gl_format = GL_RGBA;
			r_gl_internal_format = linearising_choice(GL_RGBA, GL_SRGB_ALPHA);
			r_gl_components = 4;
			r_has_alpha_cache = true;
			break;
		case Image::FORMAT_INDEXED:
			if (!image.empty())
				image.convert(Image::FORMAT_RGB);
			r_gl_format = GL_RGB;
			r_gl_internal_format = plain_choice(GL_RGB, GL_SRGB);
			r_gl_components = 3;
			break;
		case Image::FORMAT_INDEXED_ALPHA:
			if (!image.empty())
				image.convert(Image::FORMAT_RGBA);
			r_gl_format = GL_RGBA;
			r_gl_internal_format = linearising_choice(GL_RGBA, GL_SRGB_ALPHA);
			r_gl_components = 4;
			r_has_alpha_cache = true;
			break;
		case Image::FORMAT_YUV_422:
		case Image::FORMAT_YUV_444:
			if (!image.empty())
				image.convert(Image::FORMAT_RGB);
			r_gl_format = GL_RGB;
			r_gl_internal_format = GL_RGB;
			r_gl_components = 3;
			break;
		case Image::FORMAT_BC1:
		case Image::FORMAT_BC2:
		case Image::FORMAT_BC3:
		case Image::FORMAT_PVRTC2:
		case Image::FORMAT_PVRTC2_ALPHA:
		case Image::FORMAT_PVRTC4:
		case Image::FORMAT_PVRTC4_ALPHA:
		case Image::FORMAT_BC4:
		case Image::FORMAT_BC5: {
			// Only the nine formats of this case group get here, so a comparison is enough to
			// split them. It depends on the enumeration placing the BC formats before the PVRTC
			// ones, and BC4 and BC5 after BC1 to BC3.
			bool is_bc = p_format <= Image::FORMAT_BC5;
			bool usable = is_bc ? (p_format >= Image::FORMAT_BC4 ? latc_supported : s3tc_usable) : pvr_usable;
			if (usable) {
				switch (p_format) {
					case Image::FORMAT_BC1:
						compressed_choice(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT);
						break;
					case Image::FORMAT_BC2:
						compressed_choice(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT);
						r_has_alpha_cache = true;
						break;
					case Image::FORMAT_BC3:
						compressed_choice(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT);
						r_has_alpha_cache = true;
						break;
					case Image::FORMAT_BC4:
						compressed_choice(GLES2_TEX_LATC1, 0);
						break;
					case Image::FORMAT_BC5:
						compressed_choice(GLES2_TEX_LATC2, 0);
						break;
					case Image::FORMAT_PVRTC2:
						compressed_choice(GLES2_TEX_PVRTC_RGB_2BPP, GLES2_TEX_PVRTC_SRGB_2BPP);
						break;
					case Image::FORMAT_PVRTC2_ALPHA:
						compressed_choice(GLES2_TEX_PVRTC_RGBA_2BPP, GLES2_TEX_PVRTC_SRGB_ALPHA_2BPP);
						break;
					case Image::FORMAT_PVRTC4:
						compressed_choice(GLES2_TEX_PVRTC_RGB_4BPP, GLES2_TEX_PVRTC_SRGB_4BPP);
						break;
					// PVRTC4_ALPHA is the one format of the group without its own label, so it
					// lands here. A format added to the outer case list would also land here
					// unless it gets a label.
					default:
						compressed_choice(GLES2_TEX_PVRTC_RGBA_4BPP, GLES2_TEX_PVRTC_SRGB_ALPHA_4BPP);
						break;
				}
			} else {
				r_gl_format = GL_RGBA;
				r_gl_components = 4;
				r_has_alpha_cache = true;
				bool expanded = decompress_to(Image::FORMAT_RGBA);
				// Set before the failure check so that the caller has a complete set of formats
				// even when expansion fails and an empty image is returned.
				r_gl_internal_format = GL_RGBA;
				ERR_FAIL_COND_V(!expanded, Image());
				// Must follow the expansion: without sRGB textures this call converts the pixels
				// to linear, which needs plain RGBA data rather than compressed blocks.
				r_gl_internal_format = linearising_choice(GL_RGBA, GL_SRGB_ALPHA);
			}
		} break;
		case Image::FORMAT_ETC:
			// ETC1 has no sRGB variant, so a linear request is always expanded to RGB, whatever
			// the GL supports.
			if (etc_supported && !linear) {
				compressed_choice(GLES2_TEX_ETC1, 0);
			} else {
				r_gl_format = GL_RGB;
				r_gl_components = 3;
				bool expanded = decompress_to(Image::FORMAT_RGB);
				r_gl_internal_format = GL_RGB;
				ERR_FAIL_COND_V(!expanded, Image());
				r_gl_internal_format = linearising_choice(GL_RGB, GL_SRGB);
			}
			break;
		case Image::FORMAT_ATC:
		case Image::FORMAT_ATC_ALPHA_EXPLICIT:
		case Image::FORMAT_ATC_ALPHA_INTERPOLATED: {
			GLenum compressed_enum = p_format == Image::FORMAT_ATC ? GLES2_TEX_ATC_RGB : (p_format == Image::FORMAT_ATC_ALPHA_EXPLICIT ? GLES2_TEX_ATC_EXPLICIT : GLES2_TEX_ATC_INTERPOLATED);
			if (atitc_supported) {
				r_gl_internal_format = compressed_enum;
				r_gl_components = 1;
				r_compressed = true;
			} else {
				bool rgb = p_format == Image::FORMAT_ATC;
				r_gl_format = rgb ? GL_RGB : GL_RGBA;
				r_gl_internal_format = r_gl_format;
				r_gl_components = rgb ? 3 : 4;
				bool expanded = decompress_to(rgb ? Image::FORMAT_RGB : Image::FORMAT_RGBA);
				ERR_FAIL_COND_V(!expanded, Image());
			}
		} break;
		default:
			r_gl_internal_format = 0;
			r_gl_components = 0;
			ERR_FAIL_V(Image());
	}

	// For compressed data both enums become the same value, which is why texture_set_data can pass
	// gl_format to glCompressedTexImage2D as the internal format.
	if (r_gl_format == 0)
		r_gl_format = r_gl_internal_format;
	return image;
}

// ============================================================================
// Operations
// ============================================================================

RID RasterizerGLES2::texture_create() {
	Texture *texture = memnew(Texture);
	glGenTextures(1, &texture->tex_id);
	// The texture has a name but no size or format yet. texture_set_data and texture_get_data
	// refuse it until texture_allocate sets this flag.
	texture->active = false;
	texture->total_data_size = 0;
	return texture_owner.make_rid(texture);
}

// Fixes the size, format, flags and GL enums that later uploads must agree with. GL storage is
// made here just for video surfaces; other textures get theirs in texture_set_data. The checks
// come before the first write to the texture, so a refused call leaves its previous state intact.
void RasterizerGLES2::texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {
	int po2_width = next_power_of_2(p_width);
	int po2_height = next_power_of_2(p_height);
	if (p_flags & VisualServer::TEXTURE_FLAG_VIDEO_SURFACE)
		p_flags &= ~uint32_t(VisualServer::TEXTURE_FLAG_MIPMAPS);

	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND(!texture);
	// Storage of no size cannot be made; a render target's storage is its
	// framebuffer's.
	ERR_FAIL_COND(p_width <= 0 || p_height <= 0);
	ERR_FAIL_COND(texture->render_target);

	GLenum gl_format, gl_internal_format;
	int gl_components = 0;
	bool has_alpha = false, compressed = false;
	// The empty image asks the table for its formats alone; no pixels are converted and the
	// returned image is not needed.
	_get_gl_image_and_format(Image(), p_format, p_flags, gl_format, gl_internal_format, gl_components, has_alpha, compressed);

	// Uncompressed textures are rounded up to powers of two when they use mipmaps or the GL lacks
	// other sizes. A 300x200 texture with mipmaps gets 512x256 storage; without mipmaps, and with
	// npo2_textures_available, it stays 300x200. Compressed data and video surfaces keep their own
	// size.
	bool scaled = !(compressed || (p_flags & VisualServer::TEXTURE_FLAG_VIDEO_SURFACE) || (npo2_textures_available && !(p_flags & VisualServer::TEXTURE_FLAG_MIPMAPS)));
	// GL refuses storage beyond its limit, and the upload would then count
	// bytes GL never took: refuse before anything changes.
	int storage_width = scaled ? po2_width : p_width;
	int storage_height = scaled ? po2_height : p_height;
	// A limit of zero or less switches this check off. The rounded size is what counts: with a
	// limit of 4096, a width of 4097 that is rounded to 8192 is refused.
	ERR_FAIL_COND(max_texture_size > 0 && (storage_width > max_texture_size || storage_height > max_texture_size));

	// These hold the size reported to callers, while alloc_width and alloc_height hold the size GL
	// stores. The two differ when the texture is rounded up or its size is overridden.
	texture->width = p_width;
	texture->height = p_height;
	texture->format = p_format;
	texture->flags = p_flags;
	texture->target = (p_flags & VisualServer::TEXTURE_FLAG_CUBEMAP) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;

	texture->alloc_width = storage_width;
	texture->alloc_height = storage_height;

	texture->gl_components_cache = gl_components;
	texture->gl_format_cache = gl_format;
	texture->gl_internal_format_cache = gl_internal_format;
	texture->format_has_alpha = has_alpha;
	texture->compressed = compressed;
	texture->has_alpha = false;
	// Zero makes texture_get_data refuse until a new upload has happened.
	texture->data_size = 0;

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(texture->target, texture->tex_id);
	// The null pointer reserves level 0 without filling it. texture_set_data later updates video
	// surfaces with glTexSubImage2D, which fails unless storage already exists.
	if (p_flags & VisualServer::TEXTURE_FLAG_VIDEO_SURFACE)
		glTexImage2D(texture->target, 0, gl_internal_format, p_width, p_height, 0, gl_format, GL_UNSIGNED_BYTE, nullptr);

	texture->active = true;
}

// Works on whatever texture is bound to the target on the active unit, so the caller must bind
// p_texture first, as both texture_set_data and texture_set_flags do.
void RasterizerGLES2::_texture_apply_parameters(Texture *p_texture) {
	const uint32_t flags = p_texture->flags;
	const GLenum target = p_texture->target;
	// A mipmapping filter on a texture that has just its base level makes it incomplete, and it
	// would not sample properly. ignore_mipmaps covers compressed images that arrived without
	// levels.
	const bool mipmapped = (flags & VisualServer::TEXTURE_FLAG_MIPMAPS) && !p_texture->ignore_mipmaps;

	// Basic GL ES 2 allows repeat wrapping for power-of-two sizes only. A 300x200 texture is
	// therefore clamped even if the repeat flag is set, while 256x128 may repeat.
	bool force_clamp = !mipmapped && (!gles2_tex_is_po2(p_texture->alloc_width) || !gles2_tex_is_po2(p_texture->alloc_height));
	GLfloat wrap = (!force_clamp && (flags & VisualServer::TEXTURE_FLAG_REPEAT) && target != GL_TEXTURE_CUBE_MAP) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
	glTexParameterf(target, GL_TEXTURE_WRAP_S, wrap);
	glTexParameterf(target, GL_TEXTURE_WRAP_T, wrap);

	// Sampler settings stay with the texture object, so 1.0 is written when the flag is off to
	// undo an earlier level.
	if (use_anisotropic_filter)
		glTexParameterf(target, GLES2_TEX_MAX_ANISOTROPY, (flags & VisualServer::TEXTURE_FLAG_ANISOTROPIC_FILTER) ? anisotropic_level : 1.0f);

	const bool filter = flags & VisualServer::TEXTURE_FLAG_FILTER;
	GLint min_filter;
	// With mipmaps the minifying filter ignores the filter flag; that flag then decides
	// magnification alone.
	if (mipmapped)
		min_filter = use_fast_texture_filter ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
	else
		min_filter = filter ? GL_LINEAR : GL_NEAREST;
	glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min_filter);
	glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter ? GL_LINEAR : GL_NEAREST);
}

// Uploads one image, or one face of a cube map, to a texture that texture_allocate has prepared.
// The image must have the allocated format, because the storage size and the compressed flag were
// worked out for it.
void RasterizerGLES2::texture_set_data(RID p_texture, const Image &p_image, VisualServer::CubeMapSide p_cube_side) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND(!texture);
	ERR_FAIL_COND(!texture->active);
	ERR_FAIL_COND(texture->render_target);
	ERR_FAIL_COND(texture->format != p_image.get_format());
	ERR_FAIL_COND(p_image.empty());
	ERR_FAIL_INDEX(int(p_cube_side), 6);

	const uint32_t flags = texture->flags;
	const bool video = flags & VisualServer::TEXTURE_FLAG_VIDEO_SURFACE;

	// The copy is taken before any conversion or resizing, so texture_get_data gives back the
	// image as the caller passed it.
	if (keep_copies && !video && (!use_reload_hooks || texture->reloader == 0))
		texture->image[p_cube_side] = p_image;

	GLenum gl_format, gl_internal_format;
	int gl_components = 0;
	bool format_alpha = false, compressed = false;
	Image img = _get_gl_image_and_format(p_image, p_image.get_format(), flags, gl_format, gl_internal_format, gl_components, format_alpha, compressed);
	// Conversion refused the data (reported there).
	if (img.empty())
		return;
	// Data whose kind differs from the storage's would reach GL under the
	// wrong upload call.
	ERR_FAIL_COND(compressed != texture->compressed);

	// Formats up to INDEXED_ALPHA can be interpolated; compressed blocks cannot and go up at their
	// own size. A 300x200 image for 512x256 storage is stretched to fill it, so texture
	// coordinates from 0 to 1 still cover the whole picture.
	if ((img.get_width() != texture->alloc_width || img.get_height() != texture->alloc_height) && img.get_format() <= Image::FORMAT_INDEXED_ALPHA)
		img.resize(texture->alloc_width, texture->alloc_height, Image::INTERPOLATE_BILINEAR);

	// Uploads can raise this flag but never lower it, so one blended cube face marks the whole
	// texture. It is cleared by the next texture_allocate.
	if (!video && img.detect_alpha() == Image::ALPHA_BLEND)
		texture->has_alpha = true;

	// A cube map is bound through its general target, but each image has to be uploaded through
	// the enum of its face.
	GLenum blit_target = (texture->target == GL_TEXTURE_CUBE_MAP) ? _cube_side_enum(p_cube_side) : GL_TEXTURE_2D;

	DVector<uint8_t> data = img.get_data();
	texture->data_size = data.size();
	// Keeps the pixel memory accessible while level_data points into it, so it must stay in scope
	// until the upload loop ends.
	DVector<uint8_t>::Read read = data.read();

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(texture->target, texture->tex_id);

	// Has to be set before the parameters are applied, since they read it to choose the filter and
	// the wrapping.
	texture->ignore_mipmaps = compressed && img.get_mipmaps() == 0;
	_texture_apply_parameters(texture);

	// get_mipmaps() does not count the base image: 3 mipmaps mean 4 levels to upload. Without the
	// mipmap flag just the base is sent, even if the image carries more.
	int levels = ((flags & VisualServer::TEXTURE_FLAG_MIPMAPS) && img.get_mipmaps() > 0) ? img.get_mipmaps() + 1 : 1;
	int w = img.get_width();
	int h = img.get_height();
	int total = 0;
	for (int i = 0; i < levels; i++) {
		int ofs = 0, size = 0;
		img.get_mipmap_offset_and_size(i, ofs, size);
		const uint8_t *level_data = read.ptr() + ofs;
		if (texture->compressed) {
			glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
			glCompressedTexImage2D(blit_target, i, gl_format, w, h, 0, size, level_data);
		} else {
			// Rows are packed without padding. An RGB row 3 pixels wide takes 9 bytes, and GL's
			// default alignment of 4 would step 12 bytes and skew the picture.
			glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
			if (video)
				glTexSubImage2D(blit_target, i, 0, 0, w, h, gl_format, GL_UNSIGNED_BYTE, level_data);
			else
				glTexImage2D(blit_target, i, gl_internal_format, w, h, 0, gl_format, GL_UNSIGNED_BYTE, level_data);
		}
		total += size;
		// Each side halves but stops at 1, as GL expects of a mipmap chain: 8x2 goes to 4x1, 2x1
		// and 1x1.
		w = MAX(1, w >> 1);
		h = MAX(1, h >> 1);
	}

	_rinfo.texture_mem -= texture->total_data_size;
	texture->total_data_size = total;
	_rinfo.texture_mem += total;

	// Levels supplied with the image are kept as they are; GL builds the chain from the base when
	// none were uploaded. Compressed images without levels are left out through ignore_mipmaps.
	if ((flags & VisualServer::TEXTURE_FLAG_MIPMAPS) && levels == 1 && !texture->ignore_mipmaps)
		glGenerateMipmap(texture->target);
}

// Returns the copy held in RAM and never reads back from GL. The result is an empty image if no
// copy was kept for that side, for example for video surfaces or when keep_copies is off.
Image RasterizerGLES2::texture_get_data(RID p_texture, VisualServer::CubeMapSide p_cube_side) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND_V(!texture, Image());
	ERR_FAIL_COND_V(!texture->active, Image());
	ERR_FAIL_COND_V(texture->data_size == 0, Image());
	ERR_FAIL_COND_V(texture->render_target, Image());
	ERR_FAIL_INDEX_V(int(p_cube_side), 6, Image());
	return texture->image[p_cube_side];
}

void RasterizerGLES2::texture_set_flags(RID p_texture, uint32_t p_flags) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND(!texture);
	if (texture->render_target)
		p_flags &= VisualServer::TEXTURE_FLAG_FILTER;

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(texture->target, texture->tex_id);
	// The GL target was fixed at allocation, so the cube map bit is carried over from the old
	// flags and the caller's bit is ignored.
	uint32_t cube = texture->flags & VisualServer::TEXTURE_FLAG_CUBEMAP;
	texture->flags = (p_flags & ~uint32_t(VisualServer::TEXTURE_FLAG_CUBEMAP)) | cube;
	// An unsized render target has no GL texture to set.
	if (texture->tex_id)
		_texture_apply_parameters(texture);
}

uint32_t RasterizerGLES2::texture_get_flags(RID p_texture) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND_V(!texture, 0);
	return texture->flags;
}

Image::Format RasterizerGLES2::texture_get_format(RID p_texture) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND_V(!texture, Image::FORMAT_GRAYSCALE);
	return texture->format;
}

uint32_t RasterizerGLES2::texture_get_width(RID p_texture) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND_V(!texture, 0);
	return texture->width;
}

uint32_t RasterizerGLES2::texture_get_height(RID p_texture) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND_V(!texture, 0);
	return texture->height;
}

bool RasterizerGLES2::texture_has_alpha(RID p_texture) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND_V(!texture, false);
	return texture->has_alpha;
}

// Changes the reported size alone; the GL storage, its pixels and alloc_width and alloc_height
// stay as they were. Each side must lie between 1 and 16384.
void RasterizerGLES2::texture_set_size_override(RID p_texture, int p_width, int p_height) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND(!texture);
	ERR_FAIL_COND(texture->render_target);
	ERR_FAIL_COND(p_width <= 0 || p_width > GLES2_TEX_MAX_OVERRIDE);
	ERR_FAIL_COND(p_height <= 0 || p_height > GLES2_TEX_MAX_OVERRIDE);
	texture->width = p_width;
	texture->height = p_height;
}

void RasterizerGLES2::texture_set_reload_hook(RID p_texture, ObjectID p_owner, const StringName &p_function) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND(!texture);
	ERR_FAIL_COND(texture->render_target);
	texture->reloader = p_owner;
	texture->reloader_func = p_function;
	// With a hook in place the kept copies of all six sides are released, and later uploads no
	// longer store one. Passing an owner of 0 removes the hook, and copies are kept again from the
	// next upload on.
	if (use_reload_hooks && keep_copies && p_owner != 0) {
		for (int i = 0; i < 6; i++)
			texture->image[i] = Image();
	}
}

// Gives other code the GL name for binding. An unknown RID gives 0, which GL treats as no texture.
GLuint RasterizerGLES2::_texture_get_name(RID p_tex) {
	Texture *texture = texture_owner.get(p_tex);
	ERR_FAIL_COND_V(!texture, 0);
	return texture->tex_id;
}
