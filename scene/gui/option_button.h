/*************************************************************************/
/*  option_button.h                                                      */
/*************************************************************************/
// OptionButton: a button showing one item chosen from a list kept in its
// PopupMenu, with a drop-down arrow at its right edge.
//
// Items are addressed by index (separators included); the selection is an
// index, -1 for none. The button always shows the selected item's text and
// icon: every change of the list that touches the selection (removing,
// clearing, editing the selected item, restoring "items") refreshes it, and
// the selection never points past the end of the list.
#ifndef VARLO_SCENE_GUI_OPTION_BUTTON_H
#define VARLO_SCENE_GUI_OPTION_BUTTON_H

#include "scene/gui/button.h"
#include "scene/gui/inner_child.h"
#include "scene/gui/popup_menu.h"

class OptionButton : public Button {
	OBJ_TYPE(OptionButton, Button);

	InnerChild<PopupMenu> popup; ///< a child; never replaced
	int current = -1;

	/// Shows the selected item's text and icon (nothing without one) and
	/// checks it alone in the menu.
	void _refresh_current();
	void _select_int(int p_idx);
	void _set_items(const Array &p_items);
	Array _get_items() const;

protected:
	/// Opens the menu below the button.
	virtual void pressed() override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Selects p_idx; the signal only when p_emit and inside the tree.
	void _select(int p_idx, bool p_emit = false);
	/// The menu's "item_pressed": the first item with that ID.
	void _selected(int p_id);

	virtual Size2 get_minimum_size() const override;
	virtual void get_translatable_strings(List<String> *p_strings) const override;

	void add_item(const String &p_label, int p_ID = -1);
	void add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_ID);
	void add_separator();
	void set_item_text(int p_idx, const String &p_text);
	void set_item_icon(int p_idx, const Ref<Texture> &p_icon);
	void set_item_ID(int p_idx, int p_ID);
	void set_item_metadata(int p_idx, const Variant &p_metadata);
	void set_item_disabled(int p_idx, bool p_disabled);
	String get_item_text(int p_idx) const;
	Ref<Texture> get_item_icon(int p_idx) const;
	int get_item_ID(int p_idx) const;
	Variant get_item_metadata(int p_idx) const;
	bool is_item_disabled(int p_idx) const;
	int get_item_count() const;
	/// Removes an item; a selection after it follows it, a removed selection
	/// passes to the item now at its place (or the last one).
	void remove_item(int p_idx);
	void clear();

	void select(int p_idx);
	int get_selected() const;
	int get_selected_ID() const;
	Variant get_selected_metadata() const;

	OptionButton();
};

#endif // VARLO_SCENE_GUI_OPTION_BUTTON_H
