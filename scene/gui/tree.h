/*************************************************************************/
/*  tree.h                                                               */
/*************************************************************************/
// Tree: a multi-column control showing a hierarchy of TreeItem rows.
//
// An item holds one Cell per column (text, check box, number or option
// list, icon or custom content, with icon, colours, buttons, tooltip and
// metadata) and its place in the hierarchy (parent, next sibling, first
// child, collapsed). Items are made only by Tree::create_item; the tree owns
// its root and every item through it. Deleting an item deletes its subtree
// and clears every reference the tree holds to it (root, cursor, edited and
// in-place edited item), so a freed item is never read.
//
// What is here: the items with their cells and hierarchy operations, and
// the tree's items, columns and widths, selection (the single-selection
// walk of the three select modes), row geometry, text and incremental
// search. Drawing and the mouse and key tables are not here yet.
// Main thread only.
#ifndef VARLO_SCENE_GUI_TREE_H
#define VARLO_SCENE_GUI_TREE_H

#include "core/os/input_event.h"
#include "scene/gui/control.h"

class Tree;
class LineEdit;
class HSlider;
class PopupMenu;
class HScrollBar;
class VScrollBar;

class TreeItem : public Object {
	OBJ_TYPE(TreeItem, Object);

public:
	enum TreeCellMode : int {
		CELL_MODE_STRING,
		CELL_MODE_CHECK,
		CELL_MODE_RANGE,
		CELL_MODE_ICON,
		CELL_MODE_CUSTOM,
	};

	struct Cell {
		TreeCellMode mode = CELL_MODE_STRING;
		Ref<Texture> icon;
		Rect2i icon_region; ///< all 0: the whole texture
		String text; ///< in CELL_MODE_RANGE, non-empty: comma-separated options
		double min = 0;
		double max = 100;
		double step = 1;
		double val = 0;
		int icon_max_w = 0;
		bool expr = false;
		bool checked = false;
		bool editable = false;
		bool selected = false;
		bool selectable = true;
		bool custom_color = false;
		Color color = Color(0, 0, 0, 1);
		bool custom_bg_color = false;
		Color bg_color = Color(0, 0, 0, 1);
		Variant meta;
		String tooltip;
		ObjectID custom_draw_obj = 0;
		StringName custom_draw_callback;

		struct Button {
			int id = 0;
			Ref<Texture> texture;
		};
		Vector<Button> buttons;

		Size2 get_icon_size() const;
		void draw_icon(const RID &p_where, const Point2 &p_pos, const Size2 &p_size = Size2()) const;
	};

private:
	friend class Tree;

	Vector<Cell> cells;
	bool collapsed = false;
	TreeItem *parent = nullptr;
	TreeItem *next = nullptr;
	TreeItem *childs = nullptr; ///< the first child
	Tree *tree;
	/// The tree's instance ID: an item detached with remove_child may be
	/// freed after its tree is gone, and must not touch it then.
	ObjectID tree_id;

	explicit TreeItem(Tree *p_tree);
	void _changed_notify(int p_cell = -1);
	/// The items' places moved (added, removed, reordered): the tree's
	/// rows are laid out again, unless the tree is gone.
	void _layout_changed();
	Dictionary _get_range_config(int p_column);
	void _remove_child(Object *p_child);

protected:
	static void _bind_methods();

public:
	// ---- Cells ----
	void set_cell_mode(int p_column, TreeCellMode p_mode);
	TreeCellMode get_cell_mode(int p_column) const;
	void set_checked(int p_column, bool p_checked);
	bool is_checked(int p_column) const;
	/// On a range cell the text is also its option list: the range becomes
	/// 0 to the last option's index.
	void set_text(int p_column, const String &p_text);
	String get_text(int p_column) const;
	void set_icon(int p_column, const Ref<Texture> &p_icon);
	Ref<Texture> get_icon(int p_column) const;
	void set_icon_region(int p_column, const Rect2 &p_icon_region);
	Rect2 get_icon_region(int p_column) const;
	void set_icon_max_width(int p_column, int p_max);
	int get_icon_max_width(int p_column) const;
	/// Stepped, then clamped to min, then to max.
	void set_range(int p_column, double p_value);
	double get_range(int p_column) const;
	void set_range_config(int p_column, double p_min, double p_max, double p_step, bool p_exp = false);
	void get_range_config(int p_column, double &r_min, double &r_max, double &r_step) const;
	bool is_range_exponential(int p_column) const;
	void set_metadata(int p_column, const Variant &p_meta);
	Variant get_metadata(int p_column) const;
	void set_custom_draw(int p_column, Object *p_object, const StringName &p_callback);
	void set_selectable(int p_column, bool p_selectable);
	bool is_selectable(int p_column) const;
	bool is_selected(int p_column);
	void select(int p_column);
	void deselect(int p_column);
	void set_as_cursor(int p_column);
	void set_editable(int p_column, bool p_editable);
	bool is_editable(int p_column);
	void set_custom_color(int p_column, const Color &p_color);
	void clear_custom_color(int p_column);
	void set_custom_bg_color(int p_column, const Color &p_color);
	void clear_custom_bg_color(int p_column);
	Color get_custom_bg_color(int p_column) const;
	void set_tooltip(int p_column, const String &p_tooltip);
	String get_tooltip(int p_column) const;
	const Cell *get_cell(int p_column) const { return p_column >= 0 && p_column < cells.size() ? &cells[p_column] : nullptr; }

	// ---- Buttons ----
	/// A negative id becomes the new button's index.
	void add_button(int p_column, const Ref<Texture> &p_button, int p_id = -1);
	int get_button_count(int p_column) const;
	Ref<Texture> get_button(int p_column, int p_idx) const;
	int get_button_id(int p_column, int p_idx) const;
	int get_button_by_id(int p_column, int p_id) const;
	void set_button(int p_column, int p_idx, const Ref<Texture> &p_button);
	void erase_button(int p_column, int p_idx);

	// ---- Hierarchy ----
	TreeItem *get_parent() { return parent; }
	TreeItem *get_next() { return next; }
	TreeItem *get_children() { return childs; }
	TreeItem *get_prev();
	TreeItem *get_next_visible();
	TreeItem *get_prev_visible();
	bool is_collapsed() { return collapsed; }
	void set_collapsed(bool p_collapsed);
	/// Detaches a direct child without deleting it.
	void remove_child(TreeItem *p_item);
	void clear_children();
	void move_to_top();
	void move_to_bottom();

	~TreeItem();
};

class Tree : public Control {
	OBJ_TYPE(Tree, Control);

public:
	enum SelectMode : int {
		SELECT_SINGLE,
		SELECT_ROW,
		SELECT_MULTI,
	};

	struct ColumnInfo {
		int min_width = 1;
		bool expand = true;
		String title;
	};

	/// Theme items read once per frame, and the click and hover state the
	/// input code keeps.
	struct Cache {
		enum ClickType {
			CLICK_NONE,
			CLICK_TITLE,
			CLICK_BUTTON,
		};

		Ref<Font> font;
		Ref<Font> tb_font;
		Ref<StyleBox> bg;
		Ref<StyleBox> selected;
		Ref<StyleBox> selected_focus;
		Ref<StyleBox> cursor;
		Ref<StyleBox> cursor_unfocus;
		Ref<StyleBox> button_pressed;
		Ref<StyleBox> title_button;
		Ref<StyleBox> title_button_hover;
		Ref<StyleBox> title_button_pressed;
		Color title_button_color;
		Ref<Texture> checked;
		Ref<Texture> unchecked;
		Ref<Texture> arrow_collapsed;
		Ref<Texture> arrow;
		Ref<Texture> select_arrow;
		Ref<Texture> updown;
		Color font_color;
		Color font_color_selected;
		Color guide_color;
		int hseparation = 0;
		int vseparation = 0;
		int item_margin = 0;
		int guide_width = 0;
		int button_margin = 0;
		Point2 offset;
		ClickType click_type = CLICK_NONE;
		ClickType hover_type = CLICK_NONE;
		int click_index = -1;
		int click_id = -1;
		TreeItem *click_item = nullptr;
		int click_column = 0;
		int hover_index = -1;
	};

private:
	friend class TreeItem;

	TreeItem *root = nullptr;
	/// The item create_item made last: building a list appends after it
	/// without walking the parent's children again.
	TreeItem *last_created = nullptr;
	TreeItem *popup_edited_item = nullptr;
	TreeItem *selected_item = nullptr;
	TreeItem *edited_item = nullptr;
	int pressed_button = -1;
	Rect2 custom_popup_rect;
	int edited_col = -1;
	int selected_col = -1;
	int popup_edited_item_col = -1;
	bool hide_root = false;
	SelectMode select_mode = SELECT_SINGLE;
	int blocked = 0; ///< above 0 while a press is passed down the rows
	bool show_column_titles = false;
	InnerChild<LineEdit> text_editor;
	InnerChild<HSlider> value_editor;
	InnerChild<PopupMenu> popup_menu;
	Vector<ColumnInfo> columns;
	InnerChild<HScrollBar> h_scroll;
	InnerChild<VScrollBar> v_scroll;
	uint64_t last_keypress = 0; ///< ms; 0: no incremental search
	String incr_search;
	bool cursor_can_exit_tree = true;
	Cache cache;
	uint32_t focus_in_id = 0;
	bool click_handled = false; ///< a row took the last press
	bool updating_value_editor = false;

	// The displayed rows in drawing order (nothing under a collapsed item,
	// no hidden root) with their places, so a frame finds the rows in view
	// by a search instead of walking every item above them. Laid out again
	// after any change to the items or the theme's row sizes; it holds
	// item pointers, so every removal of an item changes layout_version.
	struct Row {
		TreeItem *item;
		int level; ///< indented by this many "item_margin"
		int y, height; ///< height with "vseparation"
	};
	mutable Vector<Row> rows;
	mutable int rows_height = 0; ///< the rows' height, as get_item_height(root)
	mutable uint64_t rows_version = 0;
	mutable int rows_theme[3] = { -1, -1, -1 }; ///< font height, vseparation, check icon height
	uint64_t layout_version = 1;
	void _add_rows(TreeItem *p_item, int p_level, int &r_y, int p_vsep) const;
	const Vector<Row> &_get_rows() const;

	// What an expanding column's width depends on, taken once for a pass
	// over the columns: each get_column_width walks every column, so a pass
	// asking it per column was quadratic in their count.
	struct ColumnLayout {
		int expand_area = 0; ///< the width the expanding columns share
		int expanding_total = 0; ///< their minimum widths together
	};
	ColumnLayout _get_column_layout() const;
	/// get_column_width under p_layout, for a p_column in range.
	int _get_column_width(int p_column, const ColumnLayout &p_layout) const;
	void _draw_row(const Point2i &p_pos, const Point2 &p_draw_ofs, TreeItem *p_item, int p_height, const ColumnLayout &p_layout);

	void _resize_cells(TreeItem *p_item, int p_columns);
	void select_single_item(TreeItem *p_selected, TreeItem *p_current, int p_col, TreeItem *p_prev = nullptr, bool *r_in_range = nullptr);
	/// The title row's height; 0 while the titles are hidden.
	int _get_title_button_height() const;
	/// The row and column at p_pos (content coordinates below the titles,
	/// relative to p_item's top); r_height gets the height walked.
	TreeItem *_find_item_at_pos(TreeItem *p_item, const Point2 &p_pos, int &r_column, int &r_height) const;
	void _scroll_moved(float p_value);
	TreeItem *_create_item(Object *p_parent);
	TreeItem *_get_next_selected(Object *p_item);
	Rect2 _get_item_rect(Object *p_item, int p_column);

	void draw_item_rect(const TreeItem::Cell &p_cell, const Rect2i &p_rect, const Color &p_color);
	void _draw();
	int _title_column_at(int p_x) const;
	void _mouse_button(const InputEventMouseButton &p_button);
	void _key(const InputEventKey &p_key);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// ---- Input and in-place editing ----
	void _input_event(InputEvent p_event);
	/// Hit-tests a row and its displayed subtree: -1 when the press lay on
	/// one of them, else the height passed over.
	int propagate_mouse_event(const Point2i &p_pos, int x_ofs, int y_ofs, bool p_doubleclick, TreeItem *p_item, int p_button, const InputModifierState &p_mod);
	/// Opens the cursor cell's editor; false when it has none.
	bool edit_selected();
	void text_editor_enter(const String &p_text);
	void value_editor_changed(double p_value);
	void popup_select(int p_option);
	LineEdit *get_text_editor() const;
	HSlider *get_value_editor() const;
	PopupMenu *get_popup_menu() const;

	// ---- Items ----
	TreeItem *create_item(TreeItem *p_parent = nullptr);
	TreeItem *get_root() { return root; }
	TreeItem *get_last_item();
	void clear();
	TreeItem *get_next_selected(TreeItem *p_item);

	// ---- What items and the editors report ----
	void item_changed(int p_column, TreeItem *p_item);
	void item_selected(int p_column, TreeItem *p_item);
	void item_deselected(int p_column, TreeItem *p_item);
	void item_edited(int p_column, TreeItem *p_item);

	// ---- State ----
	TreeItem *get_selected() const { return selected_item; }
	int get_selected_column() const { return selected_col; }
	TreeItem *get_edited() const { return edited_item; }
	int get_edited_column() const { return edited_col; }
	int get_pressed_button() const { return pressed_button; }
	Rect2 get_custom_popup_rect() const { return custom_popup_rect; }
	void set_select_mode(SelectMode p_mode) { select_mode = p_mode; }
	SelectMode get_select_mode() const { return select_mode; }
	void set_hide_root(bool p_enabled);
	bool is_root_hidden() const { return hide_root; }
	void set_cursor_can_exit_tree(bool p_enable) { cursor_can_exit_tree = p_enable; }
	bool can_cursor_exit_tree() const { return cursor_can_exit_tree; }
	virtual Size2 get_minimum_size() const override { return Size2(1, 1); }

	// ---- Columns ----
	void set_columns(int p_columns);
	int get_columns() const { return columns.size(); }
	void set_column_min_width(int p_column, int p_min_width);
	void set_column_expand(int p_column, bool p_expand);
	int get_column_width(int p_column) const;
	void set_column_title(int p_column, const String &p_title);
	String get_column_title(int p_column) const;
	void set_column_titles_visible(bool p_show);
	bool are_column_titles_visible() const { return show_column_titles; }

	// ---- Geometry ----
	/// One row's content height plus "vseparation"; 0 for a hidden root.
	int compute_item_height(TreeItem *p_item) const;
	/// The row's height and that of its displayed subtree.
	int get_item_height(TreeItem *p_item) const;
	Size2 get_internal_min_size() const;
	void update_cache();
	void update_scrollbars();
	const Cache &get_cache() const { return cache; }
	HScrollBar *get_h_scroll() const;
	VScrollBar *get_v_scroll() const;
	int get_item_offset(TreeItem *p_item) const;
	// The control's own rectangle stays reachable beside an item's.
	using Control::get_item_rect;
	Rect2 get_item_rect(TreeItem *p_item, int p_column = -1) const;
	void ensure_cursor_is_visible();
	Point2 get_scroll() const;
	/// The tooltip of the cell under p_pos, or its text when it has none;
	/// the control's own tooltip elsewhere.
	virtual String get_tooltip(const Point2 &p_pos) const override;

	// ---- Search ----
	TreeItem *search_item_text(const String &p_find, int *r_col = nullptr, bool p_selectable = false);
	TreeItem *_search_item_text(TreeItem *p_at, const String &p_find, int *r_col, bool p_selectable, bool p_backwards = false);
	void _do_incr_search(const String &p_add);

	Tree();
	~Tree();
};

#endif // VARLO_SCENE_GUI_TREE_H
