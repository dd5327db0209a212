/*************************************************************************/
/*  bit_mask.h                                                           */
/*************************************************************************/
// A two-dimensional array of bits, usually made from an image's alpha (a
// texture button's click mask is one), and the loader that reads any image
// file an image loader decodes straight into one.
//
// Bit (x, y) has the index y * width + x and is bit index % 8, least
// significant first, of byte index / 8. A sized bitmap always holds
// width * height / 8 + 1 bytes; every operation reads and writes only within
// that count.
#ifndef VARLO_SCENE_RESOURCES_BIT_MASK_H
#define VARLO_SCENE_RESOURCES_BIT_MASK_H

#include "core/dictionary.h"
#include "core/image.h"
#include "core/io/resource_loader.h"
#include "core/resource.h"

/// Resource holding width x height bits.
class BitMap : public Resource {
	OBJ_TYPE(BitMap, Resource);

	Vector<uint8_t> bitmask;
	int width;
	int height;

protected:
	/// Restores the size and the bytes from a "size"/"data" dictionary.
	void _set_data(const Dictionary &p_d);
	/// The size and the bytes as a "size"/"data" dictionary.
	Dictionary _get_data() const;

	static void _bind_methods();

public:
	/// Sizes the bitmap to p_size (truncated) with every bit clear.
	void create(const Size2 &p_size);
	/// Sizes the bitmap to the image and sets the bit of every pixel whose
	/// alpha is above 0.
	void create_from_image_alpha(const Image &p_image);

	/// Sets or clears the bit at p_pos (rounded half away from zero).
	void set_bit(const Point2 &p_pos, bool p_value);
	/// The bit at p_pos (rounded half away from zero); false outside.
	bool get_bit(const Point2 &p_pos) const;
	/// Sets or clears every bit of p_rect (truncated) inside the bitmap.
	void set_bit_rect(const Rect2 &p_rect, bool p_value);
	/// Number of set bits.
	int get_true_bit_count() const;
	/// (width, height).
	Size2 get_size() const;

	BitMap();
};

/// Loads an image file decoded by a registered image loader as a BitMap of
/// its alpha.
class ResourceFormatLoaderBitMap : public ResourceFormatLoader {
public:
	/// The bitmap of the image at p_path; null when no loader decodes it.
	virtual RES load(const String &p_path, const String &p_original_path = "") override;
	/// The extensions of every registered image loader.
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	/// True for "BitMap" only.
	virtual bool handles_type(const String &p_type) const override;
	/// "BitMap" for a path with an image extension, else "".
	virtual String get_resource_type(const String &p_path) const override;

	virtual ~ResourceFormatLoaderBitMap() {}
};

#endif // VARLO_SCENE_RESOURCES_BIT_MASK_H
