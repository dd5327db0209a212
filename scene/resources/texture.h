/*************************************************************************/
/*  texture.h                                                            */
/*************************************************************************/
// Texture resources: the abstract 2D Texture every node, control, theme and
// font draws through, and its kinds:
//   ImageTexture ... owns one visual-server texture filled from an Image
//   AtlasTexture ... a region (plus a trimmed-away margin) of another texture
//   LargeTexture ... several textures placed side by side as one image
// and CubeMap, six square images in one cube-map server texture (a Resource,
// not a Texture: it cannot be drawn on a canvas).
//
// The pixels live in the visual server, never in these objects; get_data
// asks the server for them. A texture's stored state is its property list in
// order, and "flags" comes before the image so that a reader allocates the
// server texture with the saved flags. No locks: one thread at a time; the
// server calls may be queued to the render thread.
#ifndef VARLO_SCENE_RESOURCES_TEXTURE_H
#define VARLO_SCENE_RESOURCES_TEXTURE_H

#include "core/image.h"
#include "core/math/math_2d.h"
#include "core/resource.h"
#include "core/rid.h"
#include "servers/visual_server.h"

/// The hint of a stored image property for a storage mode (0 raw, 1 lossy,
/// 2 lossless: the Storage values of ImageTexture and CubeMap), which tells
/// the binary resource writer how to pack the pixels.
PropertyHint texture_stored_image_hint(int p_storage);

/// Abstract 2D texture: size, alpha, flags, and drawing into a canvas item.
class Texture : public Resource {
	OBJ_TYPE(Texture, Resource);
	OBJ_SAVE_TYPE(Texture);

protected:
	static void _bind_methods();

public:
	/// Bits of a texture's flags (the visual server's numbers).
	enum Flags : int {
		FLAG_MIPMAPS = VisualServer::TEXTURE_FLAG_MIPMAPS,
		FLAG_REPEAT = VisualServer::TEXTURE_FLAG_REPEAT,
		FLAG_FILTER = VisualServer::TEXTURE_FLAG_FILTER,
		FLAG_ANISOTROPIC_FILTER = VisualServer::TEXTURE_FLAG_ANISOTROPIC_FILTER,
		FLAG_CONVERT_TO_LINEAR = VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR,
		FLAG_VIDEO_SURFACE = VisualServer::TEXTURE_FLAG_VIDEO_SURFACE,
		FLAGS_DEFAULT = FLAG_MIPMAPS | FLAG_REPEAT | FLAG_FILTER,
	};

	/// Width in pixels as drawn.
	virtual int get_width() const = 0;
	/// Height in pixels as drawn.
	virtual int get_height() const = 0;
	/// (width, height) as real numbers.
	virtual Size2 get_size() const;
	/// The visual-server texture drawn with; empty for kinds without one.
	virtual RID get_rid() const override = 0;
	/// True when the pixels carry alpha.
	virtual bool has_alpha() const = 0;
	/// Replaces the flags (Flags bits).
	virtual void set_flags(uint32_t p_flags) = 0;
	/// The flags (Flags bits).
	virtual uint32_t get_flags() const = 0;

	/// Adds the whole texture at p_pos, at its own size; never tiles.
	virtual void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) const;
	/// Adds the texture stretched (or, with p_tile, repeated) over p_rect.
	virtual void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) const;
	/// Adds the pixels p_src_rect of the texture stretched over p_rect.
	virtual void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) const;
	/// The destination and source rectangles to draw with get_rid() for the
	/// region p_src_rect shown at p_rect; false when nothing is visible.
	virtual bool get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const;

	Texture() {}
};

/// A texture that owns one visual-server texture, filled from an Image.
class ImageTexture : public Texture {
	OBJ_TYPE(ImageTexture, Texture);

public:
	/// How the binary resource writer stores the image.
	enum Storage : int {
		STORAGE_RAW,
		STORAGE_COMPRESS_LOSSY,
		STORAGE_COMPRESS_LOSSLESS,
	};

private:
	RID texture;
	Image::Format format = Image::FORMAT_GRAYSCALE;
	uint32_t flags = FLAGS_DEFAULT;
	int w = 0; // as reported and drawn; a size override replaces them
	int h = 0;
	Storage storage = STORAGE_RAW;
	float lossy_storage_quality = 0.7f;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

	/// Re-registers or clears the server's reload hook for the new path.
	virtual void _resource_path_changed() override;
	/// Called back by the server to upload the file's pixels again.
	void _reload_hook(const RID &p_hook);

public:
	/// Registers the "tex" resource base extension.
	static void register_custom_data_to_otdb();

	/// Allocates the server texture without uploading any pixels.
	void create(int p_width, int p_height, Image::Format p_format, uint32_t p_flags = FLAGS_DEFAULT);
	/// Allocates the server texture at p_image's size and format, uploads it.
	void create_from_image(const Image &p_image, uint32_t p_flags = FLAGS_DEFAULT);
	/// Format of the last allocation.
	Image::Format get_format() const;
	/// Loads the image file at p_path with the default flags.
	void load(const String &p_path);
	/// Uploads p_image into the existing allocation and detaches the reload
	/// hook (the pixels no longer come from the file).
	void set_data(const Image &p_image);
	/// The pixels, read back from the visual server.
	Image get_data() const;

	virtual int get_width() const override;
	virtual int get_height() const override;
	virtual RID get_rid() const override;
	virtual bool has_alpha() const override;
	virtual void set_flags(uint32_t p_flags) override;
	virtual uint32_t get_flags() const override;

	virtual void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) const override;
	virtual void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) const override;
	virtual void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) const override;

	/// Chooses the image property's hint for the binary resource writer.
	void set_storage(Storage p_storage);
	/// The storage mode.
	Storage get_storage() const;
	/// Quality (0 to 1) used for lossy storage.
	void set_lossy_storage_quality(float p_quality);
	/// Quality used for lossy storage.
	float get_lossy_storage_quality() const;

	/// RGBA only: spreads colour into fully transparent edge pixels.
	void fix_alpha_edges();
	/// RGBA only: multiplies colour by alpha.
	void premultiply_alpha();
	/// Packs a normal map into grey (y) and alpha (x); reallocates.
	void normal_to_xy();

	/// Non-zero components replace the reported and drawn size.
	void set_size_override(const Size2 &p_size);

	virtual String get_base_extension() const override { return "tex"; }
	virtual bool can_reload_from_file() override { return true; }
	/// Loads the image again from a res:// path, keeping the flags.
	virtual void reload_from_file() override;

	ImageTexture();
	~ImageTexture();
};

/// A region of another texture (the atlas) shown as a texture of its own;
/// the margin stands for the transparent border cut away when packing.
class AtlasTexture : public Texture {
	OBJ_TYPE(AtlasTexture, Texture);

	Ref<Texture> atlas;
	Rect2 region; // a zero size component means the atlas's full extent
	Rect2 margin; // pos: left/top border; size: total growth per axis

	/// Shared by draw_rect_region and get_rect_region: the destination and
	/// the atlas-space source; false when the region is not visible.
	bool _region_rects(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const;
	/// region with its zero size components replaced by the atlas's size.
	Rect2 _full_region() const;

protected:
	static void _bind_methods();

public:
	/// Registers the "atex" resource base extension.
	static void register_custom_data_to_otdb();

	/// The texture cut from; emits "changed".
	void set_atlas(const Ref<Texture> &p_atlas);
	/// The texture cut from.
	Ref<Texture> get_atlas() const;
	/// The region in atlas pixels; emits "changed". A region (or, below, a
	/// margin) that is not a number of pixels an int holds, or whose size
	/// with the margin's is not, is refused with a report.
	void set_region(const Rect2 &p_region);
	/// The region in atlas pixels.
	Rect2 get_region() const;
	/// The cut-away border; emits "changed".
	void set_margin(const Rect2 &p_margin);
	/// The cut-away border.
	Rect2 get_margin() const;

	virtual int get_width() const override;
	virtual int get_height() const override;
	virtual RID get_rid() const override;
	virtual bool has_alpha() const override;
	virtual void set_flags(uint32_t p_flags) override;
	virtual uint32_t get_flags() const override;

	virtual void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) const override;
	virtual void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) const override;
	virtual void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) const override;
	virtual bool get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const override;

	virtual String get_base_extension() const override { return "atex"; }

	AtlasTexture() {}
};

/// Several textures placed at offsets inside one declared size. It has no
/// server texture of its own: it is drawn only through the draw operations.
class LargeTexture : public Texture {
	OBJ_TYPE(LargeTexture, Texture);

public:
	/// One placed texture.
	struct Piece {
		Point2 offset; // top-left corner inside the large texture, pixels
		Ref<Texture> texture;
	};

private:
	Vector<Piece> pieces; // drawing order
	Size2i size;

protected:
	static void _bind_methods();

public:
	/// Registers the "ltex" resource base extension.
	static void register_custom_data_to_otdb();

	/// Appends a piece; -1 (and nothing added) for a null texture.
	int add_piece(const Point2 &p_offset, const Ref<Texture> &p_texture);
	/// Moves piece p_idx.
	void set_piece_offset(int p_idx, const Point2 &p_offset);
	/// Replaces the texture of piece p_idx; a null one is refused.
	void set_piece_texture(int p_idx, const Ref<Texture> &p_texture);
	/// Declares the overall size (truncated to integers).
	void set_size(const Size2 &p_size);
	/// Removes every piece; the size becomes (0, 0).
	void clear();
	/// Number of pieces.
	int get_piece_count() const;
	/// Offset of piece p_idx; (0, 0) for a bad index.
	Vector2 get_piece_offset(int p_idx) const;
	/// Texture of piece p_idx; null for a bad index.
	Ref<Texture> get_piece_texture(int p_idx) const;

	/// Rebuilds from [offset, texture]... followed by the size.
	void _set_data(const Array &p_array);
	/// [offset, texture]... followed by the size.
	Array _get_data() const;

	virtual int get_width() const override;
	virtual int get_height() const override;
	virtual RID get_rid() const override;
	virtual bool has_alpha() const override;
	virtual void set_flags(uint32_t p_flags) override;
	virtual uint32_t get_flags() const override;

	virtual void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) const override;
	virtual void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) const override;
	virtual void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false) const override;

	virtual String get_base_extension() const override { return "ltex"; }

	LargeTexture() {}
};

/// Whether p_texture is p_other or draws it, through an atlas or the pieces
/// of a large texture. Sizes and draws follow those links without a bound,
/// so a link that would close a loop is refused where it is made.
bool texture_draws(const Texture *p_texture, const Texture *p_other);

/// Six square images in one cube-map server texture.
class CubeMap : public Resource {
	OBJ_TYPE(CubeMap, Resource);
	OBJ_SAVE_TYPE(CubeMap);

public:
	/// The visual server's cube sides, in its order.
	enum Side : int {
		SIDE_LEFT,
		SIDE_RIGHT,
		SIDE_BOTTOM,
		SIDE_TOP,
		SIDE_FRONT,
		SIDE_BACK,
	};

	/// Bits of the cube's flags.
	enum Flags : int {
		FLAG_MIPMAPS = VisualServer::TEXTURE_FLAG_MIPMAPS,
		FLAG_REPEAT = VisualServer::TEXTURE_FLAG_REPEAT,
		FLAG_FILTER = VisualServer::TEXTURE_FLAG_FILTER,
		FLAGS_DEFAULT = FLAG_MIPMAPS | FLAG_REPEAT | FLAG_FILTER,
	};

	/// How the binary resource writer stores the side images.
	enum Storage : int {
		STORAGE_RAW,
		STORAGE_COMPRESS_LOSSY,
		STORAGE_COMPRESS_LOSSLESS,
	};

private:
	bool valid[6] = { false, false, false, false, false, false };
	RID cubemap;
	Image::Format format = Image::FORMAT_GRAYSCALE;
	uint32_t flags = FLAGS_DEFAULT;
	int w = 0; // fixed by the first side set
	int h = 0;
	Storage storage = STORAGE_RAW;
	float lossy_storage_quality = 0.7f;

	/// True once any side has allocated the server texture.
	bool _is_allocated() const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	/// Registers the "cbm" resource base extension.
	static void register_custom_data_to_otdb();

	/// Flags (Flags bits), sent when the cube is allocated.
	void set_flags(uint32_t p_flags);
	/// Flags without the cube-map bit.
	uint32_t get_flags() const;

	/// Uploads one side; the first side fixes size and format.
	void set_side(Side p_side, const Image &p_image);
	/// A side's pixels from the server; empty when not set.
	Image get_side(Side p_side) const;

	/// Format of the first side set.
	Image::Format get_format() const;
	/// Width of the first side set; 0 before.
	int get_width() const;
	/// Height of the first side set; 0 before.
	int get_height() const;

	virtual RID get_rid() const override;

	/// Chooses the side properties' hint for the binary resource writer.
	void set_storage(Storage p_storage);
	/// The storage mode.
	Storage get_storage() const;
	/// Quality (0 to 1) used for lossy storage.
	void set_lossy_storage_quality(float p_quality);
	/// Quality used for lossy storage.
	float get_lossy_storage_quality() const;

	virtual String get_base_extension() const override { return "cbm"; }

	CubeMap();
	~CubeMap();
};

#endif // VARLO_SCENE_RESOURCES_TEXTURE_H
