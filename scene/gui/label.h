/*************************************************************************/
/*  label.h                                                              */
/*************************************************************************/
// Label: a control that shows text in one font, aligned horizontally and
// vertically, optionally wrapped at its width, upper-cased, shadowed or
// outlined, and limited to a number of drawn characters.
//
// The text is broken into a cached singly linked list of words and line
// breaks, rebuilt lazily when the text, wrapping, case, size or theme
// changes; the list drives the minimum size, the line count and drawing.
// The label is a Range: its value is the first line drawn, its page the
// lines that fit and its maximum the line count, so it scrolls by lines.
// Main thread only.
#ifndef VARLO_SCENE_GUI_LABEL_H
#define VARLO_SCENE_GUI_LABEL_H

#include "scene/gui/range.h"

/// A control showing a piece of text.
class Label : public Range {
	OBJ_TYPE(Label, Range);

public:
	/// Horizontal alignment of each line. A fixed underlying type, so that
	/// a value outside the list, as a script may pass, is a value the
	/// setters' range checks see rather than one the compiler may assume
	/// away.
	enum Align : int {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
		ALIGN_FILL ///< lines ended by wrapping are justified
	};

	/// Vertical placement of the lines in the rectangle (fixed type: see
	/// Align).
	enum VAlign : int {
		VALIGN_TOP,
		VALIGN_CENTER,
		VALIGN_BOTTOM,
		VALIGN_FILL ///< lines spread over the height
	};

	/// One entry of the word cache: a word, or a line break.
	struct WordCache {
		enum {
			CHAR_NEWLINE = -1, ///< break from a newline character
			CHAR_WRAPLINE = -2 ///< break inserted by wrapping
		};
		int char_pos = 0; ///< first character of the word, or a break kind
		int word_len = 0; ///< characters in the word
		int pixel_width = 0; ///< sum of the characters' advances
		int space_count = 0; ///< spaces before the word on its line
		WordCache *next = nullptr;
	};

private:
	Align align = ALIGN_LEFT;
	VAlign valign = VALIGN_TOP;
	String text;
	bool autowrap = false;
	bool clip = false;
	Size2 minsize; ///< measured without wrapping
	int line_count = 0;
	bool uppercase = false;
	bool word_cache_dirty = true;
	float percent_visible = -1;
	WordCache *word_cache = nullptr; ///< owned
	int total_char_cache = 0; ///< drawable characters counted by the cache
	int visible_chars = -1; ///< negative: all

	/// Deletes every cache entry.
	void _clear_word_cache();
	/// Character at a scan position: beyond the text a space; upper-cased on demand.
	CharType _scan_char(int p_pos) const;
	/// Draws the label into its canvas item.
	void _draw();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Stores the horizontal alignment (0..3) and redraws.
	void set_align(Align p_align);
	Align get_align() const;
	/// Stores the vertical alignment (0..3) and redraws.
	void set_valign(VAlign p_align);
	VAlign get_valign() const;
	/// Stores the translated text; an equal text changes nothing.
	void set_text(const String &p_string);
	String get_text() const;
	void set_autowrap(bool p_autowrap);
	bool has_autowrap() const;
	void set_uppercase(bool p_uppercase);
	bool is_uppercase() const;
	/// Clip drawing to the control; the minimum width becomes 1.
	void set_clip_text(bool p_clip);
	bool is_clipping_text() const;
	/// Characters drawn; negative draws all.
	void set_visible_characters(int p_amount);
	/// Visible characters as a fraction of the current total; negative: all.
	void set_percent_visible(float p_percent);
	float get_percent_visible() const;

	/// Height of the theme font, truncated.
	int get_line_height() const;
	/// Lines of the cache; 1 outside the tree.
	int get_line_count() const;
	/// Drawable characters counted by the cache.
	int get_total_character_count() const;
	/// Widest line of the text without wrapping.
	int get_longest_line_width() const;
	/// Rebuilds the word cache, line count, minimum size, page and maximum.
	void regenerate_word_cache();

	/// (1, 1) with autowrap; else the measured size, width 1 when clipping.
	virtual Size2 get_minimum_size() const override;

	explicit Label(const String &p_text = String());
	~Label();
};


#endif // VARLO_SCENE_GUI_LABEL_H
