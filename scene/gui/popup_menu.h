/*************************************************************************/
/*  popup_menu.h                                                         */
/*************************************************************************/
// PopupMenu: the popup list of commands of menu and option buttons.
//
// Each item has a text, an optional icon and check box, an accelerator, an
// ID reported when it is chosen, metadata and a disabled flag; separators
// are items too. The pointer highlights items, a left release chooses the
// one under it (unless the click that opened the menu is still being
// ignored), Enter chooses the highlighted one and Up and Down move the
// highlight. Choosing emits "item_pressed" with the ID and hides the menu.
//
// Built so far: what the drop-down buttons use. Submenus, auto-hide areas,
// tooltips and wheel scrolling of a tall menu join later.
#ifndef VARLO_SCENE_GUI_POPUP_MENU_H
#define VARLO_SCENE_GUI_POPUP_MENU_H

#include "scene/gui/inner_child.h"
#include "scene/gui/popup.h"
#include "scene/main/timer.h"

class PopupMenu : public Popup {
	OBJ_TYPE(PopupMenu, Popup);

	struct Item {
		Ref<Texture> icon;
		String text;
		bool checked = false;
		bool checkable = false;
		bool separator = false;
		bool disabled = false;
		int ID = 0;
		Variant metadata;
		String submenu;
		String tooltip;
		uint32_t accel = 0; ///< key code with the modifier mask bits; 0: none
		int _ofs_cache = 0; ///< the item's top, written by every draw
	};

	Vector<Item> items;
	int idcount = 0; ///< next automatic ID
	int mouse_over = -1; ///< highlighted item
	int submenu_over = -1; ///< item whose submenu waits on the timer
	InnerChild<Timer> submenu_timer; ///< without it (a script freed it) no submenu opens
	List<Rect2> autohide_areas; ///< menu coordinates; the pointer there closes the menu
	Rect2 parent_rect; ///< the opener's rectangle, menu coordinates
	bool invalidated_click = false; ///< ignore the next release until the pointer moves
	Vector2 moved;

	void _add(const Item &p_item, int p_ID);
	/// The item's row height: the larger of its icon and the font.
	float _item_height(const Item &p_item, float p_font_h) const;
	/// The item under a local point; -1 for none.
	int _get_mouse_over(const Point2 &p_pos) const;
	String _get_accel_text(uint32_t p_accel) const;
	Array _get_items() const;
	void _set_items(const Array &p_items);
	/// Highlight and submenu marks drop when items go.
	void _forget_hover();
	void _activate_submenu(int p_over);
	void _scroll(int p_dir, const Point2 &p_at);
	void _motion(const Point2 &p_pos, const Vector2 &p_relative);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _input_event(const InputEvent &p_event);
	void _submenu_timeout();
	virtual String get_tooltip(const Point2 &p_pos) const override;
	virtual Size2 get_minimum_size() const override;
	/// Inside the parent rectangle or the menu.
	virtual bool has_point(const Point2 &p_point) const override;
	virtual void get_translatable_strings(List<String> *p_strings) const override;

	/// The label is stored translated; a negative ID takes the next automatic one.
	void add_item(const String &p_label, int p_ID = -1, uint32_t p_accel = 0);
	void add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_ID = -1, uint32_t p_accel = 0);
	void add_check_item(const String &p_label, int p_ID = -1, uint32_t p_accel = 0);
	void add_icon_check_item(const Ref<Texture> &p_icon, const String &p_label, int p_ID = -1, uint32_t p_accel = 0);
	void add_submenu_item(const String &p_label, const String &p_submenu, int p_ID = -1);
	void add_separator();

	void set_item_text(int p_idx, const String &p_text);
	void set_item_icon(int p_idx, const Ref<Texture> &p_icon);
	void set_item_checked(int p_idx, bool p_checked);
	void set_item_ID(int p_idx, int p_ID);
	void set_item_accelerator(int p_idx, uint32_t p_accel);
	void set_item_metadata(int p_idx, const Variant &p_meta);
	void set_item_disabled(int p_idx, bool p_disabled);
	void set_item_submenu(int p_idx, const String &p_submenu);
	void set_item_as_separator(int p_idx, bool p_separator);
	void set_item_as_checkable(int p_idx, bool p_checkable);
	void set_item_tooltip(int p_idx, const String &p_tooltip);

	String get_item_text(int p_idx) const;
	Ref<Texture> get_item_icon(int p_idx) const;
	bool is_item_checked(int p_idx) const;
	int get_item_ID(int p_idx) const;
	int get_item_index(int p_ID) const;
	uint32_t get_item_accelerator(int p_idx) const;
	Variant get_item_metadata(int p_idx) const;
	bool is_item_disabled(int p_idx) const;
	String get_item_submenu(int p_idx) const;
	bool is_item_separator(int p_idx) const;
	bool is_item_checkable(int p_idx) const;
	String get_item_tooltip(int p_idx) const;
	int get_item_count() const;

	void remove_item(int p_idx);
	/// Removes every item; automatic IDs start over at 0.
	void clear();

	/// Emits "item_pressed" with the item's ID and hides the menu.
	void activate_item(int p_item);
	/// The first item whose accelerator is exactly p_accel; -1 for none.
	int find_item_by_accelerator(uint32_t p_accel) const;
	void set_parent_rect(const Rect2 &p_rect);
	void add_autohide_area(const Rect2 &p_area);
	void clear_autohide_areas();
	/// The next left release is ignored unless the pointer first moves more than 4.
	void set_invalidate_click_until_motion();

	PopupMenu();
};

#endif // VARLO_SCENE_GUI_POPUP_MENU_H
