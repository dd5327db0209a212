/*************************************************************************/
/*  label.cpp                                                            */
/*************************************************************************/
// Label: the word cache, measuring and drawing.
#include "scene/gui/label.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"
#include "servers/visual_server.h"

namespace {

// Advance of a character without kerning, whole pixels; 0 when the font
// lacks it or there is no font.
int label_char_width(const Ref<Font> &p_font, CharType p_char) {
	if (p_font.is_null())
		return 0;
	return (int)p_font->get_char_size(p_char).width;
}

} // namespace

CharType Label::_scan_char(int p_pos) const {
	// The scan runs past the end: those positions read as spaces.
	CharType c = p_pos < text.length() ? text[p_pos] : ' ';
	return uppercase ? String::char_uppercase(c) : c;
}

void Label::_clear_word_cache() {
	while (word_cache) {
		WordCache *current = word_cache;
		word_cache = current->next;
		memdelete(current);
	}
}

int Label::get_longest_line_width() const {
	Ref<Font> font = get_font("font");
	int max_line_width = 0;
	int line_width = 0;
	for (int i = 0; i <= text.size(); i++) {
		CharType current = _scan_char(i);
		if (current < 32) {
			if (current == '\n') {
				max_line_width = MAX(max_line_width, line_width);
				line_width = 0;
			}
		} else {
			line_width += label_char_width(font, current);
		}
	}
	return MAX(max_line_width, line_width);
}

void Label::regenerate_word_cache() {
	_clear_word_cache();

	Ref<Font> font = get_font("font");
	int width = autowrap ? (int)get_size().width : get_longest_line_width();

	int current_word_size = 0;
	int word_pos = 0;
	int line_width = 0;
	int space_count = 0;
	int space_width = label_char_width(font, ' ');
	line_count = 1;
	total_char_cache = 0;
	WordCache *last = nullptr;

	// Appends an entry after the last one.
	auto append = [&](int p_pos, int p_len, int p_width, int p_spaces) {
		WordCache *wc = memnew(WordCache);
		wc->char_pos = p_pos;
		wc->word_len = p_len;
		wc->pixel_width = p_width;
		wc->space_count = p_spaces;
		if (last)
			last->next = wc;
		else
			word_cache = wc;
		last = wc;
	};

	for (int i = 0; i <= text.size(); i++) {
		CharType current = _scan_char(i);
		bool not_latin = current >= 33 && (current < 65 || current > 90) && (current < 97 || current > 122) && (current < 48 || current > 57);
		bool insert_newline = false;
		int char_width = 0;

		if (current < 33) {
			if (current_word_size > 0) {
				append(word_pos, i - word_pos, current_word_size, space_count);
				current_word_size = 0;
				space_count = 0;
			}
			if (current == '\n')
				insert_newline = true;
			else
				total_char_cache++;

			if (i < text.length() && text[i] == ' ') {
				total_char_cache--;
				if (line_width <= 0 && last && last->char_pos == WordCache::CHAR_WRAPLINE) {
					// Spaces at the start of a wrapped line vanish.
					space_count = 0;
				} else {
					space_count++;
					line_width += space_width;
				}
			}
		} else {
			char_width = label_char_width(font, current);
			if (current_word_size == 0)
				word_pos = i;
			current_word_size += char_width;
			line_width += char_width;
			total_char_cache++;
		}

		bool wrap_due = autowrap && line_width >= width && ((last && last->char_pos >= 0) || not_latin);
		if (insert_newline || wrap_due) {
			if (not_latin && current_word_size > 0) {
				// Non-Latin text may break before any character: this one opens the next line.
				append(word_pos, i - word_pos, current_word_size - char_width, space_count);
				current_word_size = char_width;
				space_count = 0;
				word_pos = i;
			}
			append(insert_newline ? WordCache::CHAR_NEWLINE : WordCache::CHAR_WRAPLINE, 0, 0, 0);
			line_width = current_word_size;
			line_count++;
			space_count = 0;
		}
	}

	float font_h = font.is_valid() ? font->get_height() : 0;
	if (!autowrap) {
		minsize.x = width;
		minsize.y = font_h * line_count;
		set_page(line_count);
	} else {
		// Without a font height no line fits.
		set_page(font_h > 0 ? get_size().height / font_h : 0);
	}
	set_max(line_count);
	word_cache_dirty = false;
}

void Label::_draw() {
	RID ci = get_canvas_item();
	VisualServer *vs = VisualServer::get_singleton();

	if (clip && !autowrap)
		vs->canvas_item_set_clip(ci, true);

	if (word_cache_dirty)
		regenerate_word_cache();

	Size2 size = get_size();
	Ref<Font> font = get_font("font");
	Color font_color = get_color("font_color");
	Color font_color_shadow = get_color("font_color_shadow");
	bool use_outline = get_constant("shadow_as_outline");
	Point2 shadow_ofs(get_constant("shadow_offset_x"), get_constant("shadow_offset_y"));

	vs->canvas_item_set_distance_field_mode(ci, font.is_valid() && font->is_distance_field_hint());

	int font_h = font.is_valid() ? (int)font->get_height() : 0;
	if (font_h <= 0)
		return; // nothing can be placed without a line height
	int line_from = (int)get_val();
	int lines_visible = (int)(size.y / font_h);
	int line_to = line_from + lines_visible;
	int space_w = label_char_width(font, ' ');
	int lines_total = (int)get_max();
	int vbegin = 0;
	int vsep = 0;

	if (lines_total && lines_total < lines_visible) {
		switch (valign) {
			case VALIGN_CENTER: vbegin = (lines_visible - lines_total) * font_h / 2; break;
			case VALIGN_BOTTOM: vbegin = (lines_visible - lines_total) * font_h; break;
			case VALIGN_FILL: vsep = lines_total > 1 ? (lines_visible - lines_total) * font_h / (lines_total - 1) : 0; break;
			default: break;
		}
	}

	WordCache *wc = word_cache;
	if (!wc)
		return;

	int line = 0;
	int chars_total = 0;
	float ascent = font->get_ascent();

	// Draws the characters of a word still within the visible count at p_x;
	// r_count is the running drawn-character counter; returns the pen x.
	auto draw_word = [&](const WordCache *p_word, int p_x, int p_y, int &r_count, bool p_shadow) -> int {
		int x = p_x;
		for (int i = 0; i < p_word->word_len; i++) {
			if (visible_chars >= 0 && r_count >= visible_chars)
				break;
			int pos = p_word->char_pos + i;
			CharType c = _scan_char(pos);
			CharType n = pos + 1 < text.length() ? _scan_char(pos + 1) : 0;
			if (p_shadow) {
				Point2 at(x, p_y);
				float move = font->draw_char(ci, at + shadow_ofs, c, n, font_color_shadow);
				if (use_outline) {
					font->draw_char(ci, at + Point2(-shadow_ofs.x, shadow_ofs.y), c, n, font_color_shadow);
					font->draw_char(ci, at + Point2(shadow_ofs.x, -shadow_ofs.y), c, n, font_color_shadow);
					font->draw_char(ci, at + Point2(-shadow_ofs.x, -shadow_ofs.y), c, n, font_color_shadow);
				}
				x += move;
			} else {
				x += font->draw_char(ci, Point2(x, p_y), c, n, font_color);
			}
			r_count++;
		}
		return x;
	};

	while (wc) {
		if (line > line_to)
			break;
		if (line < line_from) {
			while (wc && wc->char_pos >= 0)
				wc = wc->next;
			if (wc)
				wc = wc->next;
			line++;
			continue;
		}
		if (wc->char_pos < 0) {
			wc = wc->next;
			line++;
			continue;
		}

		WordCache *from = wc;
		WordCache *to = wc;
		int taken = 0;
		int spaces = 0;
		while (to && to->char_pos >= 0) {
			taken += to->pixel_width;
			if (to != from)
				spaces += to->space_count;
			to = to->next;
		}
		bool can_fill = to && to->char_pos == WordCache::CHAR_WRAPLINE;

		int x = 0;
		switch (align) {
			case ALIGN_CENTER: x = (int)(size.width - (taken + spaces * space_w)) / 2; break;
			case ALIGN_RIGHT: x = (int)(size.width - (taken + spaces * space_w)); break;
			default: break;
		}
		int y = (int)((line - line_from) * font_h + ascent) + vbegin + line * vsep;

		for (WordCache *w = from; w != to; w = w->next) {
			if (w->space_count) {
				x += space_w * w->space_count;
				if (can_fill && align == ALIGN_FILL && spaces)
					x += (int)((size.width - (taken + space_w * spaces)) / spaces);
			}
			if (font_color_shadow.a > 0) {
				int shadow_count = chars_total;
				draw_word(w, x, y, shadow_count, true);
			}
			x = draw_word(w, x, y, chars_total, false);
		}

		wc = to ? to->next : nullptr;
		line++;
	}
}

void Label::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW: _draw(); break;
		case NOTIFICATION_THEME_CHANGED:
			word_cache_dirty = true;
			update();
			break;
		case NOTIFICATION_RESIZED: word_cache_dirty = true; break;
	}
}

Size2 Label::get_minimum_size() const {
	if (autowrap)
		return Size2(1, 1);
	if (word_cache_dirty)
		const_cast<Label *>(this)->regenerate_word_cache();
	Size2 ms = minsize;
	if (clip)
		ms.width = 1;
	return ms;
}

int Label::get_line_height() const {
	Ref<Font> font = get_font("font");
	return font.is_valid() ? (int)font->get_height() : 0;
}

int Label::get_line_count() const {
	if (!is_inside_tree())
		return 1;
	if (word_cache_dirty)
		const_cast<Label *>(this)->regenerate_word_cache();
	return line_count;
}

int Label::get_total_character_count() const {
	if (word_cache_dirty)
		const_cast<Label *>(this)->regenerate_word_cache();
	return total_char_cache;
}

void Label::set_align(Align p_align) {
	ERR_FAIL_INDEX(p_align, 4);
	align = p_align;
	update();
}

Label::Align Label::get_align() const {
	return align;
}

void Label::set_valign(VAlign p_align) {
	ERR_FAIL_INDEX(p_align, 4);
	valign = p_align;
	update();
}

Label::VAlign Label::get_valign() const {
	return valign;
}

void Label::set_text(const String &p_string) {
	String str = XL_MESSAGE(p_string);
	if (text == str)
		return;
	text = str;
	word_cache_dirty = true;
	update();
	if (!autowrap)
		minimum_size_changed();
}

String Label::get_text() const {
	return text;
}

void Label::set_autowrap(bool p_autowrap) {
	autowrap = p_autowrap;
	word_cache_dirty = true;
	minimum_size_changed();
}

bool Label::has_autowrap() const {
	return autowrap;
}

void Label::set_uppercase(bool p_uppercase) {
	uppercase = p_uppercase;
	word_cache_dirty = true;
	minimum_size_changed();
}

bool Label::is_uppercase() const {
	return uppercase;
}

void Label::set_clip_text(bool p_clip) {
	if (clip == p_clip)
		return;
	clip = p_clip;
	update();
	minimum_size_changed();
}

bool Label::is_clipping_text() const {
	return clip;
}

void Label::set_visible_characters(int p_amount) {
	visible_chars = p_amount;
	update();
}

void Label::set_percent_visible(float p_percent) {
	ERR_FAIL_COND(Math::is_nan(p_percent)); // passes the sign check; no character count is NaN of the text
	if (p_percent < 0)
		set_visible_characters(-1);
	else {
		const float chars = get_total_character_count() * p_percent;
		ERR_FAIL_COND(!(chars < 2147483648.0f)); // a count no int holds (NaN: infinity times an empty text)
		set_visible_characters((int)chars);
	}
	percent_visible = p_percent;
}

float Label::get_percent_visible() const {
	return percent_visible;
}

void Label::_bind_methods() {
	ObjectTypeDB::bind_method("set_align", &Label::set_align);
	ObjectTypeDB::bind_method("get_align", &Label::get_align);
	ObjectTypeDB::bind_method("set_valign", &Label::set_valign);
	ObjectTypeDB::bind_method("get_valign", &Label::get_valign);
	ObjectTypeDB::bind_method("set_text", &Label::set_text);
	ObjectTypeDB::bind_method("get_text", &Label::get_text);
	ObjectTypeDB::bind_method("set_autowrap", &Label::set_autowrap);
	ObjectTypeDB::bind_method("has_autowrap", &Label::has_autowrap);
	ObjectTypeDB::bind_method("set_uppercase", &Label::set_uppercase);
	ObjectTypeDB::bind_method("is_uppercase", &Label::is_uppercase);
	ObjectTypeDB::bind_method("get_line_height", &Label::get_line_height);
	ObjectTypeDB::bind_method("get_line_count", &Label::get_line_count);
	ObjectTypeDB::bind_method("get_total_character_count", &Label::get_total_character_count);
	ObjectTypeDB::bind_method("set_visible_characters", &Label::set_visible_characters);
	ObjectTypeDB::bind_method("set_percent_visible", &Label::set_percent_visible);
	ObjectTypeDB::bind_method("get_percent_visible", &Label::get_percent_visible);

	const StringName type = get_type_static();
	ObjectTypeDB::bind_integer_constant(type, "ALIGN_LEFT", ALIGN_LEFT);
	ObjectTypeDB::bind_integer_constant(type, "ALIGN_CENTER", ALIGN_CENTER);
	ObjectTypeDB::bind_integer_constant(type, "ALIGN_RIGHT", ALIGN_RIGHT);
	ObjectTypeDB::bind_integer_constant(type, "ALIGN_FILL", ALIGN_FILL);
	ObjectTypeDB::bind_integer_constant(type, "VALIGN_TOP", VALIGN_TOP);
	ObjectTypeDB::bind_integer_constant(type, "VALIGN_CENTER", VALIGN_CENTER);
	ObjectTypeDB::bind_integer_constant(type, "VALIGN_BOTTOM", VALIGN_BOTTOM);
	ObjectTypeDB::bind_integer_constant(type, "VALIGN_FILL", VALIGN_FILL);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_MULTILINE_TEXT, "", PROPERTY_USAGE_DEFAULT_INTL), "set_text", "get_text");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "align", PROPERTY_HINT_ENUM, "Left,Center,Right,Fill"), "set_align", "get_align");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "valign", PROPERTY_HINT_ENUM, "Top,Center,Bottom,Fill"), "set_valign", "get_valign");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "autowrap"), "set_autowrap", "has_autowrap");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "uppercase"), "set_uppercase", "is_uppercase");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "percent_visible", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_percent_visible", "get_percent_visible");
}

Label::Label(const String &p_text) {
	set_ignore_mouse(true);
	set_v_size_flags(0);
	set_text(p_text);
}

Label::~Label() {
	_clear_word_cache();
}
