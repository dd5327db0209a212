/*************************************************************************/
/*  rich_text_label.h                                                    */
/*************************************************************************/
// RichTextLabel: formatted, read-only text.
//
// The content is a tree of items built with an append-only, stack-like
// API (add_text, push_color, ..., pop) or by the BBCode reader. Items are
// only appended as the last child of the current container, so their
// creation index is document order. Next to the tree there is one Line per
// paragraph; the paragraphs from first_invalid_line on are stale and get
// laid out again at the next draw.
//
// One routine, _process_line, lays a paragraph out in three modes: the
// cache pass decides where visual lines break and records their offsets,
// heights and gap counts; the draw and pointer passes walk the same words
// and read those records, so what is drawn and what a click finds agree.
// Main thread only.
#ifndef VARLO_SCENE_GUI_RICH_TEXT_LABEL_H
#define VARLO_SCENE_GUI_RICH_TEXT_LABEL_H

#include "core/list.h"
#include "core/os/input_event.h"
#include "scene/gui/control.h"

class VScrollBar;

class RichTextLabel : public Control {
	OBJ_TYPE(RichTextLabel, Control);

public:
	enum Align : int {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
		ALIGN_FILL,
	};

	enum ListType : int {
		LIST_NUMBERS,
		LIST_LETTERS,
		LIST_DOTS,
	};

	enum ProcessMode : int {
		PROCESS_CACHE,
		PROCESS_DRAW,
		PROCESS_POINTER,
	};

	enum ItemType : int {
		ITEM_MAIN,
		ITEM_TEXT,
		ITEM_IMAGE,
		ITEM_NEWLINE,
		ITEM_FONT,
		ITEM_COLOR,
		ITEM_UNDERLINE,
		ITEM_ALIGN,
		ITEM_INDENT,
		ITEM_LIST,
		ITEM_META,
	};

	struct Item {
		int index = 0; ///< creation number: document order
		Item *parent = nullptr;
		ItemType type;
		List<Item *> subitems; ///< owned
		List<Item *>::Element *E = nullptr; ///< this item in the parent's list

		/// Deletes the subtree below the item, without recursion.
		void _clear_children();
		explicit Item(ItemType p_type) :
				type(p_type) {}
		virtual ~Item() { _clear_children(); }
	};

	struct ItemMain : public Item {
		ItemMain() :
				Item(ITEM_MAIN) {}
	};
	struct ItemText : public Item {
		String text;
		ItemText() :
				Item(ITEM_TEXT) {}
	};
	struct ItemImage : public Item {
		Ref<Texture> image;
		ItemImage() :
				Item(ITEM_IMAGE) {}
	};
	struct ItemNewline : public Item {
		int line = 0; ///< the paragraph it opens
		ItemNewline() :
				Item(ITEM_NEWLINE) {}
	};
	struct ItemFont : public Item {
		Ref<Font> font;
		ItemFont() :
				Item(ITEM_FONT) {}
	};
	struct ItemColor : public Item {
		Color color = Color(0, 0, 0, 1);
		ItemColor() :
				Item(ITEM_COLOR) {}
	};
	struct ItemUnderline : public Item {
		ItemUnderline() :
				Item(ITEM_UNDERLINE) {}
	};
	struct ItemAlign : public Item {
		Align align = ALIGN_LEFT;
		ItemAlign() :
				Item(ITEM_ALIGN) {}
	};
	struct ItemIndent : public Item {
		int level = 0;
		ItemIndent() :
				Item(ITEM_INDENT) {}
	};
	struct ItemList : public Item {
		ListType list_type = LIST_DOTS;
		ItemList() :
				Item(ITEM_LIST) {}
	};
	struct ItemMeta : public Item {
		Variant meta;
		ItemMeta() :
				Item(ITEM_META) {}
	};

	/// One paragraph and its layout caches.
	struct Line {
		Item *from = nullptr; ///< the item that opened the paragraph
		Vector<int> offset_caches;
		Vector<int> height_caches;
		Vector<int> space_caches;
		int height_cache = 0;
		int height_accum_cache = 0;
	};

	struct Selection {
		Item *click = nullptr; ///< where the drag began; null with no drag
		int click_char = 0;
		Item *from = nullptr;
		int from_char = 0;
		Item *to = nullptr;
		int to_char = 0; ///< inclusive
		bool active = false;
		bool enabled = false;
	};

private:
	ItemMain *main;
	Item *current;
	int current_idx = 1;
	Vector<Line> lines;
	int first_invalid_line = 0;
	int tab_size = 4;
	Align default_align = ALIGN_LEFT;
	bool use_bbcode = false;
	String bbcode;
	bool underline_meta = true;
	Selection selection;

	InnerChild<VScrollBar> vscroll;
	bool scroll_visible = false;
	bool scroll_follow = false;
	bool scroll_following = false;
	bool scroll_active = true;
	int scroll_w = 0;
	bool updating_scroll = false;

	void _add_item(Item *p_item, bool p_enter = false);
	void _invalidate_current_line();
	/// push_font; false (and nothing pushed) for a null font.
	bool _push_font(const Ref<Font> &p_font);

	void _validate_line_caches();
	void _update_scroll();
	void _scroll_changed(double);
	/// The scroll bar's value; 0 without the bar.
	int _scroll_offset() const;
	void _draw();
	bool _is_selected(const Item *p_item, int p_char) const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// ---- Building ----
	/// "\n" opens paragraphs; text runs into one container merge.
	void add_text(const String &p_text);
	void add_image(const Ref<Texture> &p_image);
	void add_newline();
	void push_font(const Ref<Font> &p_font);
	void push_color(const Color &p_color);
	void push_underline();
	void push_align(Align p_align);
	void push_indent(int p_level);
	void push_list(ListType p_list);
	void push_meta(const Variant &p_meta);
	/// Leaves the current container; refused at the root.
	void pop();
	void clear();
	void set_tab_size(int p_spaces);
	int get_tab_size() const { return tab_size; }

	// ---- Tree walks and style look-ups ----
	const Item *get_main() const { return main; }
	const Item *get_current() const { return current; }
	int get_paragraph_count() const { return lines.size(); }
	const Line &get_paragraph(int p_idx) const { return lines[p_idx]; }
	int get_first_invalid_line() const { return first_invalid_line; }
	static Item *_get_next_item(Item *p_item);
	Ref<Font> _find_font(Item *p_item) const;
	Color _find_color(Item *p_item, const Color &p_default_color) const;
	Align _find_align(Item *p_item) const;
	bool _find_underline(Item *p_item) const;
	bool _find_meta(Item *p_item, Variant *r_meta) const;
	int _find_margin(Item *p_item, const Ref<Font> &p_base_font) const;

	// ---- Layout, drawing and hit testing ----
	/// One paragraph in one mode; y in: its top, out: the top of what follows.
	void _process_line(int &y, int p_width, int p_line, ProcessMode p_mode, const Ref<Font> &p_base_font, const Color &p_base_color, const Point2i &p_click_pos = Point2i(), Item **r_click_item = nullptr, int *r_click_char = nullptr, bool *r_outside = nullptr);
	/// The item and character under a point of the visible area; the caches
	/// must be valid.
	void _find_click(const Point2i &p_click, Item **r_click_item, int *r_click_char = nullptr, bool *r_outside = nullptr);
	void set_scroll_active(bool p_active);
	bool is_scroll_active() const { return scroll_active; }
	void set_scroll_follow(bool p_follow);
	bool is_scroll_following() const { return scroll_follow; }
	void set_offset(int p_pixel);
	/// Scrolls so that the paragraph after p_line is at the top.
	void scroll_to_line(int p_line);
	/// Paragraphs, not visual lines.
	int get_line_count() const { return lines.size(); }
	VScrollBar *get_v_scroll() const;

	// ---- Input, selection and search ----
	void _input_event(InputEvent p_event);
	CursorShape get_cursor_shape(const Point2 &p_pos) const override;
	void set_selection_enabled(bool p_enabled);
	bool is_selection_enabled() const { return selection.enabled; }
	const Selection &get_selection() const { return selection; }
	void selection_copy();
	bool search(const String &p_string, bool p_from_selection = false);
	void set_meta_underline(bool p_underline);
	bool is_meta_underlined() const { return underline_meta; }

	// ---- BBCode ----
	/// Appends the markup's content at the current position; always OK.
	Error append_bbcode(const String &p_bbcode);
	Error parse_bbcode(const String &p_bbcode);
	void set_bbcode(const String &p_bbcode);
	String get_bbcode() const { return bbcode; }
	void set_use_bbcode(bool p_enable);
	bool is_using_bbcode() const { return use_bbcode; }

	RichTextLabel();
	~RichTextLabel();
};

#endif // VARLO_SCENE_GUI_RICH_TEXT_LABEL_H
