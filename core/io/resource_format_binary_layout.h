/*************************************************************************/
/*  resource_format_binary_layout.h                                      */
/*************************************************************************/
#ifndef VARLO_CORE_IO_RESOURCE_FORMAT_BINARY_LAYOUT_H
#define VARLO_CORE_IO_RESOURCE_FORMAT_BINARY_LAYOUT_H

// The numbers that the binary resource reader and writer share: magics,
// versions, value tags, image encodings and format codes, object reference
// kinds. They are file format: never renumber them. Only the two halves of
// the binary format include this header.
//
// A file is: magic "RSRC" (or "RSCC", then the rest is a block-compressed
// stream), u32 big-endian flag (always little-endian), u32 real64 flag, u32
// major, u32 minor, u32 format version, main type string, u64 import
// metadata offset, 14 reserved u32, string table, external table, internal
// table, one block per internal entry, optional import metadata, "RSRC".

#include "core/image.h"
#include "core/typedefs.h"
#include "core/variant.h"

namespace resource_binary {

// The version this code writes; readers take anything up to it.
enum {
	VERSION_MAJOR = 1,
	VERSION_MINOR = 1,
	FORMAT_VERSION = 0,
	RESERVED_FIELDS = 14,
};

// Compressed files are FastLZ streams of 4096-byte blocks.
enum {
	COMPRESSED_BLOCK_SIZE = 4096,
};

// Value tags; they are not Variant::Type numbers.
enum {
	VARIANT_NIL = 1,
	VARIANT_BOOL = 2,
	VARIANT_INT = 3,
	VARIANT_REAL = 4,
	VARIANT_STRING = 5,
	VARIANT_VECTOR2 = 10,
	VARIANT_RECT2 = 11,
	VARIANT_VECTOR3 = 12,
	VARIANT_PLANE = 13,
	VARIANT_QUAT = 14,
	VARIANT_AABB = 15,
	VARIANT_MATRIX3 = 16,
	VARIANT_TRANSFORM = 17,
	VARIANT_MATRIX32 = 18,
	VARIANT_COLOR = 20,
	VARIANT_IMAGE = 21,
	VARIANT_NODE_PATH = 22,
	VARIANT_RID = 23,
	VARIANT_OBJECT = 24,
	VARIANT_INPUT_EVENT = 25,
	VARIANT_DICTIONARY = 26,
	VARIANT_ARRAY = 30,
	VARIANT_RAW_ARRAY = 31,
	VARIANT_INT_ARRAY = 32,
	VARIANT_REAL_ARRAY = 33,
	VARIANT_STRING_ARRAY = 34,
	VARIANT_VECTOR3_ARRAY = 35,
	VARIANT_COLOR_ARRAY = 36,
	VARIANT_VECTOR2_ARRAY = 37,
};

// Image payload encodings.
enum {
	IMAGE_ENCODING_EMPTY = 0,
	IMAGE_ENCODING_RAW = 1,
	IMAGE_ENCODING_LOSSLESS = 2,
	IMAGE_ENCODING_LOSSY = 3,
};

// Image format codes of the raw encoding: Image::Format up to INDEXED_ALPHA,
// two lower from BC1 on (the YUV formats have no code), CUSTOM is 30.
enum {
	IMAGE_FORMAT_GRAYSCALE = 0,
	IMAGE_FORMAT_INTENSITY = 1,
	IMAGE_FORMAT_GRAYSCALE_ALPHA = 2,
	IMAGE_FORMAT_RGB = 3,
	IMAGE_FORMAT_RGBA = 4,
	IMAGE_FORMAT_INDEXED = 5,
	IMAGE_FORMAT_INDEXED_ALPHA = 6,
	IMAGE_FORMAT_BC1 = 7,
	IMAGE_FORMAT_BC2 = 8,
	IMAGE_FORMAT_BC3 = 9,
	IMAGE_FORMAT_BC4 = 10,
	IMAGE_FORMAT_BC5 = 11,
	IMAGE_FORMAT_PVRTC2 = 12,
	IMAGE_FORMAT_PVRTC2_ALPHA = 13,
	IMAGE_FORMAT_PVRTC4 = 14,
	IMAGE_FORMAT_PVRTC4_ALPHA = 15,
	IMAGE_FORMAT_ETC = 16,
	IMAGE_FORMAT_ATC = 17,
	IMAGE_FORMAT_ATC_ALPHA_EXPLICIT = 18,
	IMAGE_FORMAT_ATC_ALPHA_INTERPOLATED = 19,
	IMAGE_FORMAT_CUSTOM = 30,
};

// Object reference kinds.
enum {
	OBJECT_EMPTY = 0,
	OBJECT_EXTERNAL_RESOURCE = 1,
	OBJECT_INTERNAL_RESOURCE = 2,
};

// Bit 31 of a dictionary's or array's count is its shared flag.
enum : uint32_t {
	CONTAINER_SHARED_BIT = 0x80000000u,
	CONTAINER_COUNT_MASK = 0x7fffffffu,
	NODE_PATH_ABSOLUTE_BIT = 0x8000u,
};

// Arrays and dictionaries nested deeper than this are refused on both
// sides: the walk recurses once per level, and a container that holds
// itself would otherwise recurse until the stack runs out.
enum {
	MAX_NESTING = 256,
};

// The tags of the math values, whose payload is their components as reals
// in the order of core/io/math_value_components.h.
struct MathValueTag {
	Variant::Type type;
	uint32_t tag;
};
static const MathValueTag MATH_VALUE_TAGS[] = {
	{ Variant::VECTOR2, VARIANT_VECTOR2 },
	{ Variant::RECT2, VARIANT_RECT2 },
	{ Variant::VECTOR3, VARIANT_VECTOR3 },
	{ Variant::PLANE, VARIANT_PLANE },
	{ Variant::QUAT, VARIANT_QUAT },
	{ Variant::_AABB, VARIANT_AABB },
	{ Variant::MATRIX3, VARIANT_MATRIX3 },
	{ Variant::TRANSFORM, VARIANT_TRANSFORM },
	{ Variant::MATRIX32, VARIANT_MATRIX32 },
	{ Variant::COLOR, VARIANT_COLOR },
};

// The tag of a math value type; 0 (no tag) for any other type.
inline uint32_t math_value_tag(Variant::Type p_type) {
	for (const MathValueTag &m : MATH_VALUE_TAGS) {
		if (m.type == p_type)
			return m.tag;
	}
	return 0;
}

// The math value type of a tag; NIL for any other tag.
inline Variant::Type math_value_type(uint32_t p_tag) {
	for (const MathValueTag &m : MATH_VALUE_TAGS) {
		if (m.tag == p_tag)
			return m.type;
	}
	return Variant::NIL;
}

// The file code of an image format; -1 for a format without one.
inline int image_format_to_code(Image::Format p_format) {
	if (p_format >= Image::FORMAT_GRAYSCALE && p_format <= Image::FORMAT_INDEXED_ALPHA)
		return int(p_format);
	if (p_format >= Image::FORMAT_BC1 && p_format <= Image::FORMAT_ATC_ALPHA_INTERPOLATED)
		return int(p_format) - 2;
	if (p_format == Image::FORMAT_CUSTOM)
		return IMAGE_FORMAT_CUSTOM;
	return -1;
}

// The image format of a file code; false for a code outside the table.
inline bool image_format_from_code(uint32_t p_code, Image::Format &r_format) {
	if (p_code <= IMAGE_FORMAT_INDEXED_ALPHA) {
		r_format = Image::Format(p_code);
		return true;
	}
	if (p_code >= IMAGE_FORMAT_BC1 && p_code <= IMAGE_FORMAT_ATC_ALPHA_INTERPOLATED) {
		r_format = Image::Format(p_code + 2);
		return true;
	}
	if (p_code == IMAGE_FORMAT_CUSTOM) {
		r_format = Image::FORMAT_CUSTOM;
		return true;
	}
	return false;
}

} // namespace resource_binary

#endif // VARLO_CORE_IO_RESOURCE_FORMAT_BINARY_LAYOUT_H
