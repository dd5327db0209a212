/*************************************************************************/
/*  font.h                                                               */
/*************************************************************************/
// The bitmap font resource every text-drawing node measures and draws with:
// glyph pages (textures), a table saying for each code point which page
// rectangle it shows, where that image sits against the pen and how far the
// pen then moves, kerning pairs, line height and ascent.
//
// Drawing only adds texture-region commands to a canvas item; nothing is
// cached, so every query looks the characters up again. Positions given to
// the draw calls are points on the baseline. A font is filled through its
// stored properties (by a resource reader) or from a BMFont text description
// (create_from_fnt). Main thread only.
#ifndef VARLO_SCENE_RESOURCES_FONT_H
#define VARLO_SCENE_RESOURCES_FONT_H

#include "core/hash_map.h"
#include "core/map.h"
#include "core/math/math_2d.h"
#include "core/resource.h"
#include "scene/resources/texture.h"

/// Bitmap font: pages, characters, kerning.
class Font : public Resource {
	OBJ_TYPE(Font, Resource);

public:
	/// One glyph.
	struct Character {
		int texture_idx; ///< page index; -1: no image, only advances the pen
		Rect2 rect; ///< source rectangle on the page, in texels; also the drawn size
		float v_align; ///< vertical offset of the image from the top of the line
		float h_align; ///< horizontal offset of the image from the pen
		float advance; ///< how far the pen moves after the character

		Character() {
			texture_idx = 0;
			v_align = 0;
			h_align = 0;
			advance = 0;
		}
	};

	/// A kerning pair; ordered by the 64-bit value with A in the low half,
	/// so by second character first.
	struct KerningPairKey {
		union {
			struct {
				uint32_t A;
				uint32_t B;
			};
			uint64_t pair;
		};

		inline bool operator<(const KerningPairKey &p_r) const { return pair < p_r.pair; }
	};

private:
	HashMap<CharType, Character> char_map;
	Map<KerningPairKey, int> kerning_map;
	float height;
	float ascent;
	bool distance_field_hint;
	Vector<Ref<Texture> > textures;

	void _set_chars(const DVector<int> &p_chars);
	DVector<int> _get_chars() const;
	void _set_kernings(const DVector<int> &p_kernings);
	DVector<int> _get_kernings() const;
	void _set_textures(const Array &p_textures);
	Array _get_textures() const;

protected:
	static void _bind_methods();

public:
	/// Registers the "fnt" resource base extension.
	static void register_custom_data_to_otdb();
	/// "fnt".
	virtual String get_base_extension() const override { return "fnt"; }

	/// Empties the font and fills it from the BMFont text file at p_path;
	/// ERR_FILE_NOT_FOUND (font untouched) when it cannot be opened.
	Error create_from_fnt(const String &p_path);

	/// Line height in pixels.
	void set_height(float p_height);
	float get_height() const;
	/// Distance from the top of the line to the baseline.
	void set_ascent(float p_ascent);
	float get_ascent() const;
	/// Height minus ascent.
	float get_descent() const;

	/// Sets the kerning of A followed by B; 0 removes an existing pair.
	void add_kerning_pair(CharType p_A, CharType p_B, int p_kerning);
	/// The kerning of A followed by B; 0 when absent.
	int get_kerning_pair(CharType p_A, CharType p_B) const;

	/// Appends a page; a null texture is refused.
	void add_texture(const Ref<Texture> &p_texture);
	/// Sets the record of p_char; a negative advance becomes the rect's width.
	void add_char(CharType p_char, int p_texture_idx, const Rect2 &p_rect, const Size2 &p_align = Size2(), float p_advance = -1);

	/// Number of characters.
	int get_character_count() const;
	/// The code points, in table order.
	Vector<CharType> get_char_keys() const;
	/// A copy of the record of p_char; a default record when absent.
	Character get_character(CharType p_char) const;

	/// Number of pages.
	int get_texture_count() const;
	/// Page p_idx; null outside the pages.
	Ref<Texture> get_texture(int p_idx) const;

	/// The kerning keys, in key order.
	Vector<KerningPairKey> get_kerning_pair_keys() const;

	/// (advance less kerning with p_next, rect height); (0, 0) when absent.
	Size2 get_char_size(CharType p_char, CharType p_next = 0) const;
	/// (sum of the advances, height).
	Size2 get_string_size(const String &p_string) const;

	/// Pages hold distance fields; emits "changed".
	void set_distance_field_hint(bool p_distance_field);
	bool is_distance_field_hint() const;

	/// Back to the state after construction.
	void clear();

	/// Draws p_text from p_pos (on the baseline), stopping at the first
	/// glyph that would end past p_clip_w (unless negative).
	void draw(RID p_canvas_item, const Point2 &p_pos, const String &p_text, const Color &p_modulate = Color(1, 1, 1), int p_clip_w = -1) const;
	/// Draws p_text aligned within p_width.
	void draw_halign(RID p_canvas_item, const Point2 &p_pos, HAlign p_align, float p_width, const String &p_text, const Color &p_modulate = Color(1, 1, 1, 1)) const;
	/// Draws one character; returns how far the pen moves.
	float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = -1, const Color &p_modulate = Color(1, 1, 1, 1)) const;

	Font();
	~Font();
};

#endif // VARLO_SCENE_RESOURCES_FONT_H
