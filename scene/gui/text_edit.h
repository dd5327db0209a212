/*************************************************************************/
/*  text_edit.h                                                          */
/*************************************************************************/
// TextEdit: the multi-line, code-oriented text editor control.
//
// What is here:
//   - the line store TextEdit::Text, one Line per line with its width and
//     colour-region keys cached on demand, and the colouring configuration
//     (keywords, symbol colour, colour regions);
//   - the editing core: three primitives on the store (_base_insert_text,
//     _base_remove_text, _base_get_text), the recorded edits _insert_text and
//     _remove_text that every user or script change goes through, and the
//     undo history of TextOperations, where consecutive typing or
//     backspacing merges into one step that an idle timer closes;
//   - the keyboard: typing, deletion, clipboard keys, undo, cursor moves
//     with Shift selection, word moves and indentation;
//   - the cursor and selection setters, the clipboard operations, search,
//     the word under the cursor and the per-line breakpoint and marked bits.
//   - drawing (text_edit_draw.cpp): the frame, the line-number gutter, the
//     visible rows with the selection, marked, breakpoint and current-line
//     bands, and the cursor bar.
//     It also places the two scroll bars and sets their ranges.
//     Rows take their syntax colours while they are drawn, and the
//     brackets at the cursor are underlined with their partners.
//   - code completion and the code hint (text_edit_completion.cpp): the
//     owner is asked for candidates with "request_completion" and answers
//     with code_complete; the list filters them by the typed prefix and is
//     drawn below (or above) the cursor, the hint in a panel above it.
//
// "text_changed" and "cursor_changed" are deferred: any number of changes in
// one frame give one emission at the message-queue flush.
// Main thread only.
#ifndef VARLO_SCENE_GUI_TEXT_EDIT_H
#define VARLO_SCENE_GUI_TEXT_EDIT_H

#include "core/dvector.h"
#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/set.h"
#include "scene/gui/control.h"

class HScrollBar;
class Timer;
class VScrollBar;

class TextEdit : public Control {
	OBJ_TYPE(TextEdit, Control);

public:
	/// A span of text coloured as one: a comment or a string. Keys are only
	/// found where their first character is a symbol.
	struct ColorRegion {
		Color color;
		String begin_key;
		String end_key; ///< may be empty: the region ends with its line
		bool line_only = false;
		bool eq = false; ///< begin_key == end_key

		ColorRegion(const String &p_begin_key = "", const String &p_end_key = "", const Color &p_color = Color(), bool p_line_only = false);
	};

	/// The line store. Always holds at least one line once the editor
	/// cleared it.
	class Text {
	public:
		struct ColorRegionInfo {
			int region = 0; ///< index in the editor's colour-region list
			bool end = false; ///< the key found is the region's end key
		};

		struct Line {
			int width_cache : 24; ///< pixels; -1 while not computed
			bool marked : 1;
			bool breakpoint : 1;
			Map<int, ColorRegionInfo> region_info; ///< keys by column
			String data;

			Line() :
					width_cache(-1), marked(false), breakpoint(false) {}
		};

	private:
		const Vector<ColorRegion> *color_regions = nullptr;
		Vector<Line> text;
		Ref<Font> font;
		int tab_size = 4;

		// So that the widest width costs no walk over every line each
		// frame: how many measured lines have each width, and the lines
		// changed since the last measuring (or, past a few, a walk of all).
		mutable Map<int, int> width_counts;
		mutable Vector<int> unmeasured;
		mutable bool measure_all = false;
		int first_changed = 0; ///< the first line changed since mark_unchanged
		void _count_width(int p_width, int p_delta) const;
		void _forget_width(int p_line);
		void _changed(int p_line);

		void _update_line_cache(int p_line) const;

	public:
		void set_font(const Ref<Font> &p_font) { font = p_font; }
		void set_tab_size(int p_tab_size) { tab_size = p_tab_size; }
		void set_color_regions(const Vector<ColorRegion> *p_regions) { color_regions = p_regions; }
		/// The pixel width of one tab stop; never 0, so the tab rule can
		/// divide by it even with a font that has no space glyph.
		int get_tab_width() const;
		int size() const { return text.size(); }
		const String &operator[](int p_line) const { return text[p_line].data; }
		void set(int p_line, const String &p_text);
		void insert(int p_at, const String &p_text);
		void remove(int p_at);
		/// Many lines at once, in one pass over the lines after them
		/// (one line at a time moves every later line each time).
		void insert_lines(int p_at, const Vector<String> &p_lines);
		void remove_lines(int p_from, int p_count);
		void clear();
		void clear_caches();
		int get_line_width(int p_line) const;
		/// The widest line; measures only the lines changed since the
		/// last call.
		int get_max_width() const;
		/// The first line whose text changed (or was added or removed)
		/// since mark_unchanged: what a state carried down from the top of
		/// the text must be computed again from.
		int get_first_changed() const { return first_changed; }
		void mark_unchanged() { first_changed = INT32_MAX; }
		const Map<int, ColorRegionInfo> &get_color_region_info(int p_line) const;
		void set_marked(int p_line, bool p_marked) { text[p_line].marked = p_marked; }
		bool is_marked(int p_line) const { return text[p_line].marked; }
		void set_breakpoint(int p_line, bool p_breakpoint) { text[p_line].breakpoint = p_breakpoint; }
		bool is_breakpoint(int p_line) const { return text[p_line].breakpoint; }
	};

	struct Cursor {
		int last_fit_x = 0; ///< preferred pixel column, kept across lines
		int line = 0;
		int column = 0;
		int x_ofs = 0; ///< horizontal scroll in pixels
		int line_ofs = 0; ///< first visible line
	};

	struct Selection {
		enum Mode {
			MODE_NONE,
			MODE_SHIFT,
			MODE_POINTER,
		};
		Mode selecting_mode = MODE_NONE;
		int selecting_line = 0, selecting_column = 0; ///< the anchor
		bool selecting_test = false;
		bool active = false;
		int from_line = 0, from_column = 0;
		int to_line = 0, to_column = 0;
		bool shiftclick_left = false;
	};

	/// One undo record.
	struct TextOperation {
		enum Type {
			TYPE_NONE,
			TYPE_INSERT,
			TYPE_REMOVE,
		};
		Type type = TYPE_NONE;
		int from_line = 0, from_column = 0;
		int to_line = 0, to_column = 0; ///< for an insertion, after the text
		String text; ///< "\n" between lines
		uint32_t version = 0; ///< of the latest edit merged into it
		bool chain_forward = false; ///< first of a complex operation
		bool chain_backward = false; ///< last of a complex operation
	};

	enum SearchFlags {
		SEARCH_MATCH_CASE = 1,
		SEARCH_WHOLE_WORDS = 2,
		SEARCH_BACKWARDS = 4,
	};

	/// Theme items the draw pass reads, refreshed by _update_caches.
	struct Cache {
		Ref<Texture> tab_icon;
		Ref<StyleBox> style_normal;
		Ref<StyleBox> style_focus;
		Ref<Font> font;
		Color font_color = Color(0, 0, 0, 1);
		Color font_selected_color = Color(0, 0, 0, 1);
		Color keyword_color = Color(0, 0, 0, 1);
		Color selection_color = Color(0, 0, 0, 1);
		Color mark_color = Color(0, 0, 0, 1);
		Color breakpoint_color = Color(0, 0, 0, 1);
		Color current_line_color = Color(0, 0, 0, 1);
		Color brace_mismatch_color = Color(0, 0, 0, 1);
		int row_height = 0;
		int line_spacing = 0;
		int line_number_w = 0; ///< gutter width, recomputed by each draw pass
		Size2 size = Size2(1, 1);
	};

private:
	friend class TextEditTestAccess;

	Cache cache;
	bool line_numbers = false;
	bool draw_tabs = false;
	int line_number_char_count = 0;
	InnerChild<HScrollBar> h_scroll; ///< a bar a script freed counts as hidden
	InnerChild<VScrollBar> v_scroll;
	bool updating_scrolls = false; ///< set while _update_scrollbars moves them
	void _update_caches();
	void _update_scrollbars();
	/// The "normal" frame, or an empty one when no theme has any box.
	Ref<StyleBox> _get_normal_style() const;
	mutable Ref<StyleBox> empty_style;
	/// Applies a key of region p_region to r_in_region; true when it
	/// closed the region it was in.
	bool _step_color_region(int p_region, bool p_end, int &r_in_region) const;
	void _scroll_moved(double p_value);
	void _draw();
	/// The colour region open at the start of p_line, from the keys of the
	/// lines above; the region open at every REGION_CHECKPOINT-th line is
	/// remembered until a line above it changes, so scrolling either way
	/// and editing in view scan at most that many lines.
	int _region_at_line(int p_line);
	Vector<int> region_checkpoints; ///< [k]: the region open at line k * REGION_CHECKPOINT

	/// Where the brackets beside the cursor find their partners; filled
	/// once per draw pass.
	struct BraceMatch {
		bool open_scanned = false; ///< a bracket opens at the cursor
		bool open_matching = false;
		bool open_mismatch = false;
		int open_match_line = 0, open_match_column = 0;
		bool close_scanned = false; ///< a bracket closes before the cursor
		bool close_matching = false;
		bool close_mismatch = false;
		int close_match_line = 0, close_match_column = 0;
	};
	void _match_braces(BraceMatch &r_match) const;

	// ---- Completion list and code hint ----
	Set<String> completion_prefixes;
	bool completion_enabled = false;
	Vector<String> completion_strings; ///< all the owner's candidates
	Vector<String> completion_options; ///< those matching the typed prefix
	bool completion_active = false;
	String completion_current;
	String completion_base; ///< the typed prefix
	int completion_index = 0;
	Rect2i completion_rect; ///< the candidates' area as last drawn
	int completion_line_ofs = 0; ///< first candidate row shown
	String completion_hint; ///< lines split by "\n"; U+FFFF marks the argument
	int completion_hint_offset = 0; ///< the panel's x; -65535 until placed
	Point2i cursor_pos; ///< the cursor bar of the last draw pass, or (0, 0)
	void _draw_completion();
	void _draw_code_hint();
	void _update_completion_candidates();
	void _confirm_completion();
	void _cancel_completion();
	void _cancel_code_hint();
	/// The list keys while the list is shown; false for any other key.
	bool _handle_completion_key(const InputEventKey &p_key);
	/// True when the click or wheel step went to the shown list.
	bool _completion_mouse_button(const InputEventMouseButton &p_button);
	void _completion_show_index(int p_index);

	Cursor cursor;
	Selection selection;
	TextOperation current_op;
	List<TextOperation> undo_stack;
	List<TextOperation>::Element *undo_stack_pos = nullptr; ///< first undone
	Color symbol_color = Color(0, 0, 0, 1);
	HashMap<String, Color> keywords;
	Color custom_bg_color = Color(0, 0, 0, 0);
	Vector<ColorRegion> color_regions;
	bool setting_text = false;
	Text text;
	uint32_t version = 0;
	uint32_t saved_version = 0;
	bool readonly = false;
	bool auto_brace_completion_enabled = false;
	bool brace_matching_enabled = false;
	uint32_t last_dblclk = 0; ///< ms of the last double click, for triple clicks
	void _mouse_button(const InputEventMouseButton &p_button);
	bool syntax_coloring = false;
	int tab_size = 4;
	bool setting_row = false;
	bool cursor_changed_dirty = false;
	bool text_changed_dirty = false;
	bool undo_enabled = true;
	InnerChild<Timer> idle_detect;
	bool next_operation_is_complex = false;
	bool cut_copy_line = false; ///< the clipboard holds a whole line
	ObjectID tooltip_obj_id = 0; ///< the tooltip hook's object, looked up per request
	StringName tooltip_func;
	Variant tooltip_ud;

	// ---- Keys ----
	bool _handle_key(const InputEventKey &p_key);
	void _indent_selection(bool p_unindent);
	void _pre_shift_selection();
	void _post_shift_selection();

	// ---- Editing core ----
	/// False when the position was refused (reported); r_end_* then unset.
	bool _base_insert_text(int p_line, int p_char, const String &p_text, int &r_end_line, int &r_end_column);
	/// False when the range was refused (reported).
	bool _base_remove_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column);
	String _base_get_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column) const;
	/// The four index checks shared by removal and range reads (each then
	/// checks the order of the ends itself, reporting its own returned value).
	bool _check_range(int p_from_line, int p_from_column, int p_to_line, int p_to_column) const;
	void _text_changed_notify();
	void _cursor_changed_notify();
	void _insert_text(int p_line, int p_char, const String &p_text, int *r_end_line = nullptr, int *r_end_column = nullptr);
	void _remove_text(int p_from_line, int p_from_column, int p_to_line, int p_to_column);
	void _insert_text_at_cursor(const String &p_text);
	void _clear_redo();
	void _do_text_op(const TextOperation &p_op, bool p_reverse);
	void _clear();
	/// Removes the active selection (recorded) with the cursor at its start.
	void _remove_selection();
	DVector<int> _search_bind(const String &p_key, uint32_t p_search_flags, int p_from_line, int p_from_column) const;

	/// The pixel offset of column p_column within p_text, tabs included.
	int _get_column_x_offset(int p_column, const String &p_text) const;
	/// The column of p_text that best fits the pixel offset p_px.
	int _get_char_pos_for(int p_px, const String &p_text) const;
	/// The line and column under a point in the editor's coordinates;
	/// false outside the visible rows.
	bool _get_mouse_pos(const Point2i &p_mouse, int &r_row, int &r_col) const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _input_event(InputEvent p_event);
	/// Removes the character before the cursor (joining lines at column 0).
	void backspace_at_cursor();

	// ---- Text ----
	void set_text(const String &p_text);
	String get_text() const;
	/// An empty string for a line outside the text.
	String get_line(int p_line) const;
	int get_line_count() const;
	/// Lines plus one per line break.
	int get_char_count() const;
	/// A line outside the text is ignored.
	void set_line(int p_line, const String &p_text);
	/// p_text becomes new lines before p_line.
	void insert_at(const String &p_text, int p_line);
	void insert_text_at_cursor(const String &p_text);
	void clear();
	void set_readonly(bool p_readonly);
	bool is_readonly() const { return readonly; }
	/// Neither a length limit nor line wrapping is built: both say so
	/// rather than store a setting nothing reads.
	void set_max_chars(int p_max_chars);
	void set_wrap(bool p_wrap);

	// ---- Undo ----
	void undo();
	void redo();
	void clear_undo_history();
	void _push_current_op();
	void _begin_compex_operation();
	void _end_compex_operation();
	uint32_t get_version() const { return current_op.version; }
	uint32_t get_saved_version() const { return saved_version; }
	void tag_saved_version() { saved_version = get_version(); }
	void _text_changed_emit();
	void _cursor_changed_emit();

	// ---- Cursor and selection ----
	void cursor_set_column(int p_column);
	void cursor_set_line(int p_line);
	/// Scrolls just far enough that the cursor is in view.
	void adjust_viewport_to_cursor();
	int cursor_get_column() const { return cursor.column; }
	int cursor_get_line() const { return cursor.line; }
	void select_all();
	void select(int p_from_line, int p_from_column, int p_to_line, int p_to_column);
	void deselect();
	bool is_selection_active() const { return selection.active; }
	int get_selection_from_line() const;
	int get_selection_from_column() const;
	int get_selection_to_line() const;
	int get_selection_to_column() const;
	String get_selection_text() const;
	void cut();
	void copy();
	void paste();

	// ---- Colouring ----
	void set_syntax_coloring(bool p_enabled);
	bool is_syntax_coloring_enabled() const { return syntax_coloring; }
	void add_keyword_color(const String &p_keyword, const Color &p_color);
	void add_color_region(const String &p_begin_key, const String &p_end_key, const Color &p_color, bool p_line_only = false);
	void set_symbol_color(const Color &p_color);
	void set_custom_bg_color(const Color &p_color);
	void clear_colors();
	void set_tab_size(int p_size);
	const Text &get_text_store() const { return text; }

	/// Letters, digits and "_" of ASCII: what words are made of.
	static bool _is_text_char(CharType c);
	static bool _is_symbol(CharType c);
	static bool _is_pair_left_symbol(CharType c);
	static bool _is_pair_right_symbol(CharType c);
	/// The partner of a left pair symbol (a quote pairs with itself); 0.
	static CharType _get_right_pair_symbol(CharType c);
	/// Types p_ch with its partner, around the selection or over the
	/// partner already there.
	void _consume_pair_symbol(CharType p_ch);
	void _consume_backspace_for_pair_symbol(int p_prev_line, int p_prev_column);
	void set_auto_brace_completion(bool p_enabled) { auto_brace_completion_enabled = p_enabled; }
	bool is_auto_brace_completion_enabled() const { return auto_brace_completion_enabled; }
	void set_brace_matching(bool p_enabled);
	bool is_brace_matching_enabled() const { return brace_matching_enabled; }

	// ---- Completion and code hint ----
	/// p_prefixes: one-character strings after which completion may be
	/// asked for although they are not part of a word.
	void set_completion(bool p_enabled, const Vector<String> &p_prefixes);
	/// Emits "request_completion" when the character before the cursor
	/// can be completed.
	void query_code_comple();
	/// The owner's answer: shows the candidates that match the typed prefix.
	void code_complete(const Vector<String> &p_strings);
	bool is_completion_active() const { return completion_active; }
	const Vector<String> &get_completion_options() const { return completion_options; }
	int get_completion_index() const { return completion_index; }
	String get_completion_current() const { return completion_current; }
	Rect2i get_completion_rect() const { return completion_rect; }
	void set_code_hint(const String &p_hint);
	String get_code_hint() const { return completion_hint; }
	/// The whole text with U+FFFF at the cursor.
	String get_text_for_completion() const;
	virtual CursorShape get_cursor_shape(const Point2 &p_pos) const override;

	// ---- Rows and tooltips ----
	/// Font height plus "line_spacing", at least 1.
	int get_row_height() const;
	int get_visible_rows() const;
	/// p_obj's p_function(word, p_udata) answers tooltips over words; a
	/// null object switches it off.
	void set_tooltip_request_func(Object *p_obj, const StringName &p_function, const Variant &p_udata);
	virtual String get_tooltip(const Point2 &p_pos) const override;

	// ---- Drawing ----
	void set_show_line_numbers(bool p_show);
	bool is_show_line_numbers_enabled() const { return line_numbers; }
	void set_draw_tabs(bool p_draw) { draw_tabs = p_draw; }
	bool is_drawing_tabs() const { return draw_tabs; }
	virtual Size2 get_minimum_size() const override;
	int get_v_scroll() const;
	/// The first visible line becomes p_line, unbounded: rows past the
	/// last line stay empty.
	void set_v_scroll(int p_line);
	int get_h_scroll() const;
	void set_h_scroll(int p_px);

	// ---- Search and lines ----
	/// Wraps around the text once; r_line and r_column are -1 when not found.
	bool search(const String &p_key, uint32_t p_search_flags, int p_from_line, int p_from_column, int &r_line, int &r_column) const;
	String get_word_under_cursor() const;
	void set_line_as_marked(int p_line, bool p_marked);
	void set_line_as_breakpoint(int p_line, bool p_breakpoint);
	bool is_line_set_as_breakpoint(int p_line) const;
	void get_breakpoints(List<int> *p_breakpoints) const;

	TextEdit();
	~TextEdit();
};

#endif // VARLO_SCENE_GUI_TEXT_EDIT_H
