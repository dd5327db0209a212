/*************************************************************************/
/*  text_edit.cpp                                                        */
/*************************************************************************/
// TextEdit: the line store and its per-line cache, colouring settings,
// cursor and selection setters, clipboard, search, per-line flags, the
// script interface and construction. The editing core and the undo
// history are in text_edit_undo.cpp.
#include "scene/gui/text_edit.h"

#include "core/globals.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "core/os/os.h"
#include "scene/gui/scroll_bar.h"
#include "scene/main/timer.h"

// ---- Character classes (code values only; nothing depends on locale) ----

bool TextEdit::_is_text_char(CharType c) {
	// ASCII only: an accented or other non-ASCII letter is neither a text character nor a symbol,
	// so whole-word search and get_word_under_cursor treat it as a word boundary.
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The ranges are the printable ASCII characters that are not letters, digits or "_"; 95 is "_" and
// is taken out of 91 to 96. Tab counts as a symbol, space does not.
bool TextEdit::_is_symbol(CharType c) {
	return c == '\t' || (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96 && c != '_') || (c >= 123 && c <= 126);
}

// An empty end key forces line_only, because nothing could close such a region on a later line. eq
// marks regions such as quotes, where one and the same key both opens and closes.
TextEdit::ColorRegion::ColorRegion(const String &p_begin_key, const String &p_end_key, const Color &p_color, bool p_line_only) :
		color(p_color),
		begin_key(p_begin_key),
		end_key(p_end_key),
		line_only(p_line_only || p_end_key.empty()),
		eq(p_begin_key == p_end_key) {}

// ---- Line store ----

// Without a space glyph the tab stop would be 0 wide and the tab rule
// divides by it: such a font gets a stop of this many pixels per space.
static const int TAB_FALLBACK_SPACE_WIDTH = 8;

// 8388607, the largest value a signed 24-bit field holds; Line::width_cache is such a field.
static const int TEXT_EDIT_MAX_LINE_WIDTH = (1 << 23) - 1;

// A stop is at most as wide as the widest line the cache holds, so that a
// tab size of two billion neither overflows the stop nor the widths that
// add it up.
int TextEdit::Text::get_tab_width() const {
	// The product stays a float until it has been compared with the limit, since converting a
	// float too large for an int is undefined.
	const float stop = font.is_valid() ? tab_size * font->get_char_size(' ').width : 0;
	int tab_w = 0;
	if (stop >= TEXT_EDIT_MAX_LINE_WIDTH)
		tab_w = TEXT_EDIT_MAX_LINE_WIDTH;
	else if (stop > 0)
		tab_w = (int)stop;
	// A stop between 0 and 1 pixel is truncated to 0 and takes the fallback too. With tab size 4
	// and a space 7.5 wide the stop is 30; without a usable space it is 4 * 8 = 32.
	if (tab_w > 0)
		return tab_w;
	// The multiplication is done in 64 bits because a tab size of two billion times 8 does not fit
	// in 32. MAX keeps the stop above 0 even for a tab size of 0 or less.
	return (int)MIN((int64_t)MAX(tab_size, 1) * TAB_FALLBACK_SPACE_WIDTH, (int64_t)TEXT_EDIT_MAX_LINE_WIDTH);
}

// p_w advanced over a tab: to the next stop, at most the widest line width.
static int text_edit_after_tab(int p_w, int p_tab_w) {
	// With a stop of 32, 40 goes to 40 + 32 - 8 = 64, and 32, already on a stop, also goes to 64:
	// a tab advances by at least one pixel until the limit is reached. p_tab_w must not be 0.
	return MIN(p_w + p_tab_w - (p_w % p_tab_w), TEXT_EDIT_MAX_LINE_WIDTH);
}

// Does no bounds check: the caller makes sure that p_key fits between p_at and the end of the
// line. An empty key matches everywhere, so callers rule it out first.
static bool _key_at(const String &p_line, int p_at, const String &p_key) {
	for (int k = 0; k < p_key.length(); k++) {
		if (p_line[p_at + k] != p_key[k])
			return false;
	}
	return true;
}

// Past this many changed lines since the last measuring, the next one
// walks all lines rather than a list that would cost as much to keep.
static const int TEXT_EDIT_MAX_UNMEASURED = 64;

// Const, with mutable counts, because measuring is started from const getters. A width that no
// line has any more is erased rather than kept at 0: get_max_width takes the last key of this
// sorted map as the widest line.
void TextEdit::Text::_count_width(int p_width, int p_delta) const {
	Map<int, int>::Element *e = width_counts.find(p_width);
	if (!e)
		e = width_counts.insert(p_width, 0);
	e->get() += p_delta;
	if (e->get() <= 0)
		width_counts.erase(e);
}

// The line's width leaves the counts (it is about to change or go).
void TextEdit::Text::_forget_width(int p_line) {
	// A line at -1 is not in the counts, so there is nothing to take out.
	if (text[p_line].width_cache != -1)
		_count_width(text[p_line].width_cache, -1);
	text[p_line].width_cache = -1;
}

// Records that a line needs measuring. The same line may be listed several times; get_max_width
// skips the repeats because the first one fills the cache. first_changed is lowered even when the
// list is no longer kept.
void TextEdit::Text::_changed(int p_line) {
	first_changed = MIN(first_changed, p_line);
	if (measure_all)
		return;
	if (unmeasured.size() >= TEXT_EDIT_MAX_UNMEASURED) {
		// The list holds 64 entries, so the 65th change switches to a full walk. The entries can
		// go, since the walk finds each unmeasured line by its -1.
		measure_all = true;
		unmeasured.clear();
		return;
	}
	unmeasured.push_back(p_line);
}

void TextEdit::Text::_update_line_cache(int p_line) const {
	// Reached from const getters, so the cache is written through a cast. Only width_cache and
	// region_info change here, never the text or the flags.
	Line &line = const_cast<Line &>(text[p_line]);
	const String &str = line.data;
	int len = str.length();

	int tab_w = get_tab_width();
	int w = 0;
	for (int i = 0; i < len; i++) {
		if (str[i] == '\t')
			w = text_edit_after_tab(w, tab_w);
		else if (font.is_valid())
			w = (int)(w + font->get_char_size(str[i], i + 1 < len ? str[i + 1] : 0).width);
	}
	// The cache holds 24 bits: a wider line (a megabyte of text on one
	// line) reads as the widest width it can hold rather than as a wrapped,
	// negative one.
	if (line.width_cache != -1)
		_count_width(line.width_cache, -1);
	line.width_cache = MIN(w, TEXT_EDIT_MAX_LINE_WIDTH);
	_count_width(line.width_cache, 1);

	// Keys of the old text are dropped before the early return, so a line has none when there is
	// no region list. Width and keys are refreshed together, which is why width_cache == -1 marks
	// both as stale.
	line.region_info.clear();
	if (!color_regions)
		return;
	for (int i = 0; i < len;) {
		// Skipping non-symbols saves trying every region at every letter; it also means that a key
		// starting with a letter, digit or space is never found.
		if (!_is_symbol(str[i])) {
			i++;
			continue;
		}
		if (str[i] == '\\') {
			// In "\"" the quotes at columns 0 and 3 are recorded and the one at column 2 is
			// skipped. A key that itself starts with a backslash is never found. The index may
			// pass the end of the line, which ends the loop.
			i += 2; // an escaped character never starts a key
			continue;
		}
		int left = len - i;
		bool found = false;
		// The first region in the list that matches wins, by its begin key or its end key, so the
		// order of add_color_region calls decides between keys that share a start.
		for (int j = 0; j < color_regions->size() && !found; j++) {
			const ColorRegion &cr = (*color_regions)[j];
			if (cr.begin_key.empty())
				continue;
			// Each key is measured against what is left on its own: an end
			// key shorter than its begin key (the "-->" of "<!--") near the
			// end of a line must still close the region.
			if (cr.begin_key.length() <= left && _key_at(str, i, cr.begin_key)) {
				ColorRegionInfo info;
				info.region = j;
				// A region whose keys are equal always matches in this branch, so its closing key
				// is stored with end false as well. Whoever reads the keys has to consult eq to
				// tell opening from closing.
				info.end = false;
				line.region_info[i] = info;
				i += cr.begin_key.length();
				found = true;
			} else if (!cr.end_key.empty() && cr.end_key.length() <= left && _key_at(str, i, cr.end_key)) {
				ColorRegionInfo info;
				info.region = j;
				info.end = true;
				line.region_info[i] = info;
				// The scan resumes after the whole key, so keys never overlap.
				i += cr.end_key.length();
				found = true;
			}
		}
		if (!found)
			i++;
	}
}

// Replaces only the text: the line's marked and breakpoint bits stay as they are.
void TextEdit::Text::set(int p_line, const String &p_text) {
	ERR_FAIL_INDEX(p_line, text.size());
	_forget_width(p_line);
	text[p_line].data = p_text;
	_changed(p_line);
}

// The new line starts unmeasured and without flags; the lines below take their flags along as they
// move down. p_at may equal size(), which appends.
void TextEdit::Text::insert(int p_at, const String &p_text) {
	Line line;
	line.data = p_text;
	text.insert(p_at, line);
	// The lines listed as changed below the new one moved down.
	for (int i = 0; i < unmeasured.size(); i++) {
		if (unmeasured[i] >= p_at)
			unmeasured[i]++;
	}
	// Has to follow the shift above, which would otherwise move the new entry on to p_at + 1.
	_changed(p_at);
}

void TextEdit::Text::remove(int p_at) {
	_forget_width(p_at);
	text.remove(p_at);
	for (int i = unmeasured.size() - 1; i >= 0; i--) {
		if (unmeasured[i] == p_at)
			unmeasured.remove(i);
		else if (unmeasured[i] > p_at)
			unmeasured[i]--;
	}
	// The removed line needs no measuring, but the line now at p_at has a different line above it,
	// so anything carried down from the top is stale from here on.
	first_changed = MIN(first_changed, p_at);
}

void TextEdit::Text::insert_lines(int p_at, const Vector<String> &p_lines) {
	const int count = p_lines.size();
	if (count == 0)
		return;
	if (count == 1) {
		insert(p_at, p_lines[0]);
		return;
	}
	const int old_size = text.size();
	text.resize(old_size + count);
	// Runs from the last line upwards: the ranges overlap, and going the other way would overwrite
	// lines that have not been moved yet.
	for (int i = old_size - 1; i >= p_at; i--)
		text[i + count] = text[i];
	for (int i = 0; i < count; i++) {
		// A fresh Line is assigned because the slot still holds a copy of a line that moved down.
		// Setting only its data would leave that line's flags and cached width behind.
		Line line;
		line.data = p_lines[i];
		text[p_at + i] = line;
	}
	for (int i = 0; i < unmeasured.size(); i++) {
		if (unmeasured[i] >= p_at)
			unmeasured[i] += count;
	}
	// Once the full walk is due, listing more lines is pointless. The loop may therefore not run
	// at all, which is why first_changed is also lowered separately below.
	for (int i = 0; i < count && !measure_all; i++)
		_changed(p_at + i);
	first_changed = MIN(first_changed, p_at);
}

// The range from p_from to p_from + p_count - 1 must lie within the text; it is not checked here.
void TextEdit::Text::remove_lines(int p_from, int p_count) {
	if (p_count <= 0)
		return;
	const int old_size = text.size();
	// The widths leave the counts before the lines are overwritten; afterwards their values would
	// be lost and the counts would keep widths that no line has.
	for (int i = p_from; i < p_from + p_count; i++)
		_forget_width(i);
	for (int i = p_from; i + p_count < old_size; i++)
		text[i] = text[i + p_count];
	text.resize(old_size - p_count);
	for (int i = unmeasured.size() - 1; i >= 0; i--) {
		if (unmeasured[i] >= p_from + p_count)
			unmeasured[i] -= p_count;
		else if (unmeasured[i] >= p_from)
			unmeasured.remove(i);
	}
	first_changed = MIN(first_changed, p_from);
}

// Leaves one empty line rather than none. The rest of the editor relies on this, since it reads
// text[cursor.line] without checking for an empty store.
void TextEdit::Text::clear() {
	text.clear();
	width_counts.clear();
	unmeasured.clear();
	// Reset before the insertion, so that the new line is put on the list of lines to measure.
	measure_all = false;
	insert(0, "");
	first_changed = 0;
}

// For changes that make every cached width or key stale while the text stays the same, such as a
// new font or colour region. The counts are wiped whole, so the widths need not be taken out line
// by line.
void TextEdit::Text::clear_caches() {
	for (int i = 0; i < text.size(); i++)
		text[i].width_cache = -1;
	width_counts.clear();
	unmeasured.clear();
	measure_all = true;
	// Nothing in the text changed, but the colour-region keys may have, so a state carried down
	// from the top is invalid from the first line.
	first_changed = 0;
}

int TextEdit::Text::get_line_width(int p_line) const {
	ERR_FAIL_INDEX_V(p_line, text.size(), -1);
	if (text[p_line].width_cache == -1)
		_update_line_cache(p_line);
	return text[p_line].width_cache;
}

int TextEdit::Text::get_max_width() const {
	if (measure_all) {
		for (int i = 0; i < text.size(); i++) {
			if (text[i].width_cache == -1)
				_update_line_cache(i);
		}
		measure_all = false;
	} else {
		for (int i = 0; i < unmeasured.size(); i++) {
			// The line may have been measured already, by get_line_width or by an earlier entry
			// for the same line.
			if (text[unmeasured[i]].width_cache == -1)
				_update_line_cache(unmeasured[i]);
		}
	}
	unmeasured.clear();
	return width_counts.empty() ? 0 : width_counts.back()->key();
}

const Map<int, TextEdit::Text::ColorRegionInfo> &TextEdit::Text::get_color_region_info(int p_line) const {
	// Static, because a reference to it is returned and has to outlive the call.
	static const Map<int, ColorRegionInfo> none;
	ERR_FAIL_INDEX_V(p_line, text.size(), none);
	if (text[p_line].width_cache == -1)
		_update_line_cache(p_line);
	return text[p_line].region_info;
}

int TextEdit::get_char_count() const {
	int total = 0;
	for (int i = 0; i < text.size(); i++)
		total += text[i].length();
	// One character for each line break: "ab" and "c" on two lines give 3 + 2 - 1 = 4.
	return total + text.size() - 1;
}

// ---- Colouring ----

void TextEdit::set_syntax_coloring(bool p_enabled) {
	syntax_coloring = p_enabled;
	update();
}

// A keyword added again takes the new colour. Keywords are not part of the per-line cache, so a
// redraw is enough here, unlike for colour regions.
void TextEdit::add_keyword_color(const String &p_keyword, const Color &p_color) {
	keywords[p_keyword] = p_color;
	update();
}

void TextEdit::add_color_region(const String &p_begin_key, const String &p_end_key, const Color &p_color, bool p_line_only) {
	color_regions.push_back(ColorRegion(p_begin_key, p_end_key, p_color, p_line_only));
	// The keys found in each line are cached, so lines scanned before this region existed have to
	// be scanned again.
	text.clear_caches();
	update();
}

void TextEdit::set_symbol_color(const Color &p_color) {
	symbol_color = p_color;
	update();
}

void TextEdit::set_custom_bg_color(const Color &p_color) {
	custom_bg_color = p_color;
	update();
}

void TextEdit::clear_colors() {
	keywords.clear();
	color_regions.clear();
	// Cached keys refer to regions by their index in the list just emptied, so they must not
	// survive it.
	text.clear_caches();
	custom_bg_color = Color(0, 0, 0, 0);
}

void TextEdit::set_tab_size(int p_size) {
	ERR_FAIL_COND(p_size <= 0);
	tab_size = p_size;
	text.set_tab_size(p_size);
	update();
}

// ---- Settings that nothing applies ----

void TextEdit::set_readonly(bool p_readonly) { readonly = p_readonly; }

void TextEdit::set_max_chars(int p_max_chars) {
	// ERR_EXPLAIN supplies the text for the error that the next macro reports, so it has to come
	// first.
	ERR_EXPLAIN("TextEdit has no character limit; the text is not limited.");
	ERR_FAIL();
}

void TextEdit::set_wrap(bool p_wrap) {
	ERR_EXPLAIN("TextEdit does not wrap lines; long lines scroll horizontally.");
	ERR_FAIL();
}

// ---- Cursor ----

int TextEdit::_get_column_x_offset(int p_column, const String &p_text) const {
	Ref<Font> font = get_font("font");
	int tab_w = text.get_tab_width();
	int w = 0;
	// A column past the end of p_text gives the width of the whole text.
	for (int i = 0; i < p_column && i < p_text.length(); i++) {
		if (p_text[i] == '\t')
			w = text_edit_after_tab(w, tab_w);
		else if (font.is_valid())
			w = (int)(w + font->get_char_size(p_text[i], i + 1 < p_text.length() ? p_text[i + 1] : 0).width);
	}
	return w;
}

// With characters 10 pixels wide, 14 gives column 1 and 15 gives column 2. A negative offset gives
// 0, and one past the last character gives the length, which is a valid cursor column. A tab's
// width depends on the x at which it starts.
int TextEdit::_get_char_pos_for(int p_px, const String &p_text) const {
	// A point in the left half of a character gives the column before it,
	// in the right half the column after it.
	Ref<Font> font = get_font("font");
	int tab_w = text.get_tab_width();
	int len = p_text.length();
	int x = 0;
	for (int c = 0; c < len; c++) {
		int w;
		if (p_text[c] == '\t')
			w = text_edit_after_tab(x, tab_w) - x;
		else
			w = font.is_valid() ? (int)font->get_char_size(p_text[c], c + 1 < len ? p_text[c + 1] : 0).width : 0;
		if (p_px < x + w / 2)
			return c;
		x += w;
	}
	return len;
}

// ---- Rows, the pointer and tooltips ----

int TextEdit::get_row_height() const {
	Ref<Font> font = get_font("font");
	int h = (int)((font.is_valid() ? font->get_height() : 0) + get_constant("line_spacing"));
	// A negative "line_spacing" must not make rows 0 high: the row
	// computations divide by the height.
	return MAX(h, 1);
}

// Counts whole rows only: 100 pixels of content height with rows of 16 give 6.
int TextEdit::get_visible_rows() const {
	int height = (int)((int)get_size().height - _get_normal_style()->get_minimum_size().height);
	return height / get_row_height();
}

bool TextEdit::_get_mouse_pos(const Point2i &p_mouse, int &r_row, int &r_col) const {
	Ref<StyleBox> normal = _get_normal_style();
	int row = (int)(p_mouse.y - normal->get_margin(MARGIN_TOP)) / get_row_height();
	// Tested while the row is still relative to the top of the view; the scroll offset is added
	// only afterwards. On false the two results are left unset.
	if (row < 0 || row >= get_visible_rows())
		return false;
	row += cursor.line_ofs;
	int col;
	if (row >= text.size()) {
		// A point in the empty rows below the text counts as the end of the last line.
		row = text.size() - 1;
		col = text[row].length();
	} else {
		// The frame's margin and the gutter are subtracted and the horizontal scroll is added,
		// which turns the point into a pixel offset within the line.
		col = _get_char_pos_for((int)(p_mouse.x - (normal->get_margin(MARGIN_LEFT) + cache.line_number_w)) + cursor.x_ofs, text[row]);
	}
	r_row = row;
	r_col = col;
	return true;
}

void TextEdit::set_tooltip_request_func(Object *p_obj, const StringName &p_function, const Variant &p_udata) {
	// A null object is stored as ID 0, which get_tooltip treats as no hook.
	tooltip_obj_id = p_obj ? p_obj->get_instance_ID() : 0;
	tooltip_func = p_function;
	tooltip_ud = p_udata;
}

String TextEdit::get_tooltip(const Point2 &p_pos) const {
	// The hook holds the object's ID, not the object: hovering after the
	// object was freed must find nothing rather than call through a
	// dangling pointer.
	int row, col;
	if (!ObjectDB::get_instance(tooltip_obj_id) || !_get_mouse_pos(Point2i(p_pos), row, col))
		return Control::get_tooltip(p_pos);
	const String &s = text[row];
	if (s.length() == 0)
		return Control::get_tooltip(p_pos);
	int beg = CLAMP(col, 0, s.length());
	int end = beg;
	// The end of the line is tested first, so s[beg] is not read past it. Whitespace and control
	// characters, 32 and below, get the default tooltip.
	if (beg == s.length() || s[beg] > 32) {
		bool symbol = beg < s.length() && _is_symbol(s[beg]);
		// Extends over neighbours of the same kind, either symbols or non-symbols. In "foo+bar"
		// with col 5, beg stops at 4 and end at 6; the step below makes end exclusive, 7, and the
		// hook is given "bar".
		while (beg > 0 && s[beg - 1] > 32 && _is_symbol(s[beg - 1]) == symbol)
			beg--;
		while (end < s.length() - 1 && s[end + 1] > 32 && _is_symbol(s[end + 1]) == symbol)
			end++;
		if (end < s.length())
			end++;
		// Any object, which another thread may free meanwhile: counted for
		// the call, its deletion waits for it.
		Object *obj = ObjectDB::lock_instance(tooltip_obj_id);
		// The object found by the check at the top may have been freed since, so the result of the
		// lock has to be tested again.
		if (!obj)
			return Control::get_tooltip(p_pos);
		const String tip = obj->call(tooltip_func, s.substr(beg, end - beg), tooltip_ud);
		obj->_unlock_call(); // may delete it
		return tip;
	}
	return Control::get_tooltip(p_pos);
}

// Expects cursor.line to be a valid line. Scrolls by the least amount in each direction, then asks
// for a redraw.
void TextEdit::adjust_viewport_to_cursor() {
	if (cursor.line_ofs > cursor.line)
		cursor.line_ofs = cursor.line;

	int visible_width = (int)(cache.size.width - _get_normal_style()->get_minimum_size().width - cache.line_number_w);
	VScrollBar *vbar = v_scroll.get();
	if (vbar && vbar->is_visible())
		visible_width = (int)(visible_width - vbar->get_combined_minimum_size().width);
	visible_width -= 20; // keep a little room to the right of the cursor

	int visible_rows = get_visible_rows();
	HScrollBar *hbar = h_scroll.get();
	// The bar's height less one pixel is taken off in fractions of a row, then rounded down: 20
	// rows of 16 pixels with a bar 12 high give 20 - 11 / 16, so 19.
	if (hbar && hbar->is_visible())
		visible_rows = (int)(visible_rows - (hbar->get_combined_minimum_size().height - 1) / get_row_height());

	if (cursor.line >= cursor.line_ofs + visible_rows)
		cursor.line_ofs = cursor.line - visible_rows + 1;
	// Not redundant: in a control too low for a single row the step above puts the offset past the
	// cursor, and this brings it back.
	if (cursor.line < cursor.line_ofs)
		cursor.line_ofs = cursor.line;

	int x = _get_column_x_offset(cursor.column, text[cursor.line]);
	if (x > cursor.x_ofs + visible_width)
		cursor.x_ofs = x - visible_width + 1;
	// Runs last so that it wins when visible_width is negative, where the step above scrolls
	// beyond the cursor.
	if (x < cursor.x_ofs)
		cursor.x_ofs = x;
	update();
}

// Clamps against the current line, so when both are set the line has to come first. The column may
// equal the length, which is after the last character. This also sets the preferred x that later
// line changes aim for.
void TextEdit::cursor_set_column(int p_column) {
	cursor.column = CLAMP(p_column, 0, text[cursor.line].length());
	cursor.last_fit_x = _get_column_x_offset(cursor.column, text[cursor.line]);
	adjust_viewport_to_cursor();
	_cursor_changed_notify();
}

void TextEdit::cursor_set_line(int p_line) {
	// A call made while another one is still running is ignored.
	if (setting_row)
		return;
	setting_row = true;
	cursor.line = CLAMP(p_line, 0, text.size() - 1);
	// last_fit_x is read but not updated here, so moving through a short line and on to a long one
	// returns to the original column.
	cursor.column = _get_char_pos_for(cursor.last_fit_x, text[cursor.line]);
	adjust_viewport_to_cursor();
	setting_row = false;
	_cursor_changed_notify();
}

// ---- Selection ----

void TextEdit::select_all() {
	// A text of one empty line has nothing to select; any existing selection state is left alone.
	if (text.size() == 1 && text[0].length() == 0)
		return;
	selection.active = true;
	selection.from_line = 0;
	selection.from_column = 0;
	selection.to_line = text.size() - 1;
	selection.to_column = text[selection.to_line].length();
	selection.selecting_mode = Selection::MODE_NONE;
	update();
}

void TextEdit::select(int p_from_line, int p_from_column, int p_to_line, int p_to_column) {
	// Scripts may pass negative positions; they clamp to the start as the
	// far ends clamp to the end.
	p_from_line = CLAMP(p_from_line, 0, text.size() - 1);
	p_to_line = CLAMP(p_to_line, 0, text.size() - 1);
	p_from_column = CLAMP(p_from_column, 0, text[p_from_line].length());
	p_to_column = CLAMP(p_to_column, 0, text[p_to_line].length());

	selection.from_line = p_from_line;
	selection.from_column = p_from_column;
	selection.to_line = p_to_line;
	selection.to_column = p_to_column;
	selection.active = true;
	if (p_from_line == p_to_line) {
		if (p_from_column == p_to_column) {
			// An empty range is not a selection, so the code that relies on active never sees one.
			selection.active = false;
		} else if (p_from_column > p_to_column) {
			SWAP(selection.from_column, selection.to_column);
		}
	} else if (p_from_line > p_to_line) {
		SWAP(selection.from_line, selection.to_line);
		SWAP(selection.from_column, selection.to_column);
	}
	update();
}

void TextEdit::_remove_selection() {
	if (!selection.active)
		return;
	// The cursor moves to the start before the text goes, line first and then column. Text before
	// the start is unaffected by the removal, so the position stays valid, whereas a cursor left
	// inside the range could point past the end.
	cursor_set_line(selection.from_line);
	cursor_set_column(selection.from_column);
	_remove_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
	selection.active = false;
	selection.selecting_mode = Selection::MODE_NONE;
}

void TextEdit::deselect() {
	selection.active = false;
	update();
}

int TextEdit::get_selection_from_line() const {
	// Asking without a selection is reported as an error and gives -1; get_selection_text returns
	// an empty string without a report.
	ERR_FAIL_COND_V(!selection.active, -1);
	return selection.from_line;
}

int TextEdit::get_selection_from_column() const {
	ERR_FAIL_COND_V(!selection.active, -1);
	return selection.from_column;
}

int TextEdit::get_selection_to_line() const {
	ERR_FAIL_COND_V(!selection.active, -1);
	return selection.to_line;
}

int TextEdit::get_selection_to_column() const {
	ERR_FAIL_COND_V(!selection.active, -1);
	return selection.to_column;
}

String TextEdit::get_selection_text() const {
	if (!selection.active)
		return "";
	return _base_get_text(selection.from_line, selection.from_column, selection.to_line, selection.to_column);
}

// ---- Clipboard ----

void TextEdit::cut() {
	if (!selection.active)
		return;
	// The text has to be read before the selection is removed.
	OS::get_singleton()->set_clipboard(get_selection_text());
	_remove_selection();
	update();
}

void TextEdit::copy() {
	if (!selection.active)
		return;
	OS::get_singleton()->set_clipboard(get_selection_text());
}

void TextEdit::paste() {
	String clip = OS::get_singleton()->get_clipboard();
	// The selection is replaced by the clipboard text, and the insertion happens at its start,
	// where this leaves the cursor.
	_remove_selection();
	// An empty clipboard (or one that could not be read) inserts nothing: an
	// empty step would announce a change, mark the text unsaved and take an
	// undo of its own before the selection came back.
	if (!clip.empty())
		_insert_text_at_cursor(clip);
	update();
}

// ---- Search ----

// The occurrence of p_key in p_line nearest to p_from in the search's
// direction, or -1.
static int _find_in_line(const String &p_line, const String &p_key, int p_from, bool p_match_case, bool p_backwards) {
	if (p_backwards) {
		// p_from is the last column at which a match may start, lowered so that the key still
		// fits: "bc" searched in "abc" from 3 starts at 1. A key longer than the line gives a
		// negative start and no match.
		int from = MIN(p_from, p_line.length() - p_key.length());
		if (from < 0)
			return -1;
		return p_match_case ? p_line.rfind(p_key, from) : p_line.rfindn(p_key, from);
	}
	if (p_from > p_line.length())
		return -1;
	return p_match_case ? p_line.find(p_key, p_from) : p_line.findn(p_key, p_from);
}

bool TextEdit::search(const String &p_key, uint32_t p_search_flags, int p_from_line, int p_from_column, int &r_line, int &r_column) const {
	if (p_key.length() == 0)
		return false;
	ERR_FAIL_INDEX_V(p_from_line, text.size(), false);
	// The column just after the last character is a valid start, hence the + 1.
	ERR_FAIL_INDEX_V(p_from_column, text[p_from_line].length()+1, false);

	bool match_case = p_search_flags & SEARCH_MATCH_CASE;
	bool whole_words = p_search_flags & SEARCH_WHOLE_WORDS;
	bool backwards = p_search_flags & SEARCH_BACKWARDS;
	int line = p_from_line;
	// One pass more than there are lines: the starting line comes up again at the end, searched
	// whole, so that an occurrence on the other side of the starting column is found as well.
	for (int pass = 0; pass < text.size() + 1; pass++) {
		const String &str = text[line];
		// After the first pass every line is searched whole.
		int from = pass == 0 ? p_from_column : (backwards ? str.length() : 0);

		int pos = _find_in_line(str, p_key, from, match_case, backwards);
		// An occurrence inside a longer word is passed over and the search
		// goes on in the same line, so "ab" is found in "xab ab".
		while (pos != -1 && whole_words) {
			bool before = pos > 0 && _is_text_char(str[pos - 1]);
			int after = pos + p_key.length();
			bool follows = after < str.length() && _is_text_char(str[after]);
			if (!before && !follows)
				break;
			// Steps by one character rather than by the key's length, so overlapping occurrences
			// are tried too. Backwards, an occurrence at column 0 is the last one in the line.
			pos = backwards ? (pos > 0 ? _find_in_line(str, p_key, pos - 1, match_case, true) : -1) : _find_in_line(str, p_key, pos + 1, match_case, false);
		}
		if (pos != -1) {
			r_line = line;
			r_column = pos;
			return true;
		}
		line = backwards ? (line == 0 ? text.size() - 1 : line - 1) : (line + 1) % text.size();
	}
	r_line = -1;
	r_column = -1;
	return false;
}

// Gives scripts an array instead of reference parameters: the column first, then the line, or an
// empty array when nothing was found.
DVector<int> TextEdit::_search_bind(const String &p_key, uint32_t p_search_flags, int p_from_line, int p_from_column) const {
	int col, line;
	DVector<int> result;
	if (search(p_key, p_search_flags, p_from_line, p_from_column, line, col)) {
		result.resize(2);
		result.set(0, col);
		result.set(1, line);
	}
	return result;
}

String TextEdit::get_word_under_cursor() const {
	const String &s = text[cursor.line];
	int p = cursor.column, n = cursor.column;
	while (p > 0 && _is_text_char(s[p - 1]))
		p--;
	while (n < s.length() && _is_text_char(s[n]))
		n++;
	// The cursor must have word characters on both sides: in "foo bar" column 2 gives "foo", while
	// column 3, at its end, gives an empty string.
	if (p == cursor.column || n == cursor.column)
		return "";
	return s.substr(p, n - p);
}

// ---- Per-line flags ----

void TextEdit::set_line_as_marked(int p_line, bool p_marked) {
	// Checked here because the store's flag setters index the line without a check of their own.
	ERR_FAIL_INDEX(p_line, text.size());
	text.set_marked(p_line, p_marked);
	update();
}

void TextEdit::set_line_as_breakpoint(int p_line, bool p_breakpoint) {
	ERR_FAIL_INDEX(p_line, text.size());
	text.set_breakpoint(p_line, p_breakpoint);
	update();
}

bool TextEdit::is_line_set_as_breakpoint(int p_line) const {
	ERR_FAIL_INDEX_V(p_line, text.size(), false);
	return text.is_breakpoint(p_line);
}

// Appends line indices in ascending order; the caller's list is not cleared first.
void TextEdit::get_breakpoints(List<int> *p_breakpoints) const {
	for (int i = 0; i < text.size(); i++) {
		if (text.is_breakpoint(i))
			p_breakpoints->push_back(i);
	}
}

// ---- Notifications, script interface, construction ----

void TextEdit::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			_update_caches();
			// Lines may have been measured before the theme's font was available, so those widths
			// are thrown away.
			text.clear_caches();
			// A change still marked as unannounced on entering the tree has its signal queued
			// here, so it is emitted at the next flush.
			if (cursor_changed_dirty)
				MessageQueue::get_singleton()->push_call(this, "_cursor_changed_emit");
			if (text_changed_dirty)
				MessageQueue::get_singleton()->push_call(this, "_text_changed_emit");
			break;
		case NOTIFICATION_THEME_CHANGED:
			// Widths measured with another font are stale.
			_update_caches();
			text.clear_caches();
			break;
		case NOTIFICATION_RESIZED:
			// Updated first, because adjust_viewport_to_cursor works out the visible width from
			// cache.size.
			cache.size = get_size();
			adjust_viewport_to_cursor();
			break;
		case NOTIFICATION_FOCUS_ENTER:
			if (OS::get_singleton()->has_virtual_keyboard())
				OS::get_singleton()->show_virtual_keyboard(get_text(), get_global_rect());
			break;
		case NOTIFICATION_FOCUS_EXIT:
			if (OS::get_singleton()->has_virtual_keyboard())
				OS::get_singleton()->hide_virtual_keyboard();
			break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		default: break;
	}
}

void TextEdit::_bind_methods() {
	const StringName type = get_type_static();
	// These methods are bound because they are reached by name, through signal connections and the
	// message queue, not only by scripts.
	ObjectTypeDB::bind_method("_input_event", &TextEdit::_input_event);
	ObjectTypeDB::bind_method("_scroll_moved", &TextEdit::_scroll_moved);
	ObjectTypeDB::bind_method("_cursor_changed_emit", &TextEdit::_cursor_changed_emit);
	ObjectTypeDB::bind_method("_text_changed_emit", &TextEdit::_text_changed_emit);
	ObjectTypeDB::bind_method("_push_current_op", &TextEdit::_push_current_op);
	ObjectTypeDB::bind_integer_constant(type, "SEARCH_MATCH_CASE", SEARCH_MATCH_CASE);
	ObjectTypeDB::bind_integer_constant(type, "SEARCH_WHOLE_WORDS", SEARCH_WHOLE_WORDS);
	ObjectTypeDB::bind_integer_constant(type, "SEARCH_BACKWARDS", SEARCH_BACKWARDS);
	ObjectTypeDB::bind_method("set_text", &TextEdit::set_text);
	ObjectTypeDB::bind_method("insert_text_at_cursor", &TextEdit::insert_text_at_cursor);
	ObjectTypeDB::bind_method("get_line_count", &TextEdit::get_line_count);
	ObjectTypeDB::bind_method("get_text", &TextEdit::get_text);
	ObjectTypeDB::bind_method("get_line", &TextEdit::get_line);
	ObjectTypeDB::bind_method("cursor_set_column", &TextEdit::cursor_set_column);
	ObjectTypeDB::bind_method("cursor_set_line", &TextEdit::cursor_set_line);
	ObjectTypeDB::bind_method("cursor_get_column", &TextEdit::cursor_get_column);
	ObjectTypeDB::bind_method("cursor_get_line", &TextEdit::cursor_get_line);
	ObjectTypeDB::bind_method("set_readonly", &TextEdit::set_readonly);
	ObjectTypeDB::bind_method("set_wrap", &TextEdit::set_wrap);
	ObjectTypeDB::bind_method("set_max_chars", &TextEdit::set_max_chars);
	ObjectTypeDB::bind_method("cut", &TextEdit::cut);
	ObjectTypeDB::bind_method("copy", &TextEdit::copy);
	ObjectTypeDB::bind_method("paste", &TextEdit::paste);
	ObjectTypeDB::bind_method("select_all", &TextEdit::select_all);
	ObjectTypeDB::bind_method("select", &TextEdit::select);
	ObjectTypeDB::bind_method("is_selection_active", &TextEdit::is_selection_active);
	ObjectTypeDB::bind_method("get_selection_from_line", &TextEdit::get_selection_from_line);
	ObjectTypeDB::bind_method("get_selection_from_column", &TextEdit::get_selection_from_column);
	ObjectTypeDB::bind_method("get_selection_to_line", &TextEdit::get_selection_to_line);
	ObjectTypeDB::bind_method("get_selection_to_column", &TextEdit::get_selection_to_column);
	ObjectTypeDB::bind_method("get_selection_text", &TextEdit::get_selection_text);
	ObjectTypeDB::bind_method("get_word_under_cursor", &TextEdit::get_word_under_cursor);
	// Bound through the wrapper, since search itself returns its position in reference parameters.
	ObjectTypeDB::bind_method("search", &TextEdit::_search_bind);
	ObjectTypeDB::bind_method("undo", &TextEdit::undo);
	ObjectTypeDB::bind_method("redo", &TextEdit::redo);
	ObjectTypeDB::bind_method("clear_undo_history", &TextEdit::clear_undo_history);
	ObjectTypeDB::bind_method("set_syntax_coloring", &TextEdit::set_syntax_coloring);
	ObjectTypeDB::bind_method("is_syntax_coloring_enabled", &TextEdit::is_syntax_coloring_enabled);
	ObjectTypeDB::bind_method("add_keyword_color", &TextEdit::add_keyword_color);
	// The bound default is for the last parameter, p_line_only, and matches the one in the
	// declaration.
	ObjectTypeDB::bind_method("add_color_region", &TextEdit::add_color_region, Variant(false));
	ObjectTypeDB::bind_method("set_symbol_color", &TextEdit::set_symbol_color);
	ObjectTypeDB::bind_method("set_custom_bg_color", &TextEdit::set_custom_bg_color);
	ObjectTypeDB::bind_method("clear_colors", &TextEdit::clear_colors);

	ObjectTypeDB::add_signal(type, MethodInfo("cursor_changed"));
	ObjectTypeDB::add_signal(type, MethodInfo("text_changed"));
	ObjectTypeDB::add_signal(type, MethodInfo("request_completion"));
}

TextEdit::TextEdit() {
	text.set_tab_size(tab_size);
	// The store keeps a pointer to the editor's own list, so regions added later are seen without
	// passing the list again; the caches still have to be cleared.
	text.set_color_regions(&color_regions);
	// Creates the first empty line before the calls below, which may already lead to code that
	// reads the cursor's line.
	text.clear();
	Timer *idle = memnew(Timer);
	idle_detect = idle;
	add_child(idle);
	// One-shot: each start gives at most one timeout, and that closes the undo step being built.
	idle->set_one_shot(true);
	// The idle time comes from the project setting, 3 seconds if it is not set.
	idle->set_wait_time(GLOBAL_DEF("display/text_edit_idle_detect_sec", 3));
	idle->connect("timeout", this, "_push_current_op");
	HScrollBar *hbar = memnew(HScrollBar);
	VScrollBar *vbar = memnew(VScrollBar);
	h_scroll = hbar;
	v_scroll = vbar;
	add_child(hbar);
	add_child(vbar);
	// Both bars report to the same handler, which is connected by its bound name.
	hbar->connect("value_changed", this, "_scroll_moved");
	vbar->connect("value_changed", this, "_scroll_moved");
	set_focus_mode(FOCUS_ALL);
	set_default_cursor_shape(CURSOR_IBEAM);
	set_stop_mouse(true);
}

TextEdit::~TextEdit() {}
