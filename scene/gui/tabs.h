/*************************************************************************/
/*  tabs.h                                                               */
/*************************************************************************/
// Tabs: a bare tab bar. A row of titled tabs from the left edge, one of
// them current; a left click makes a tab current and every change is
// reported by "tab_changed". It owns no pages.
#ifndef VARLO_SCENE_GUI_TABS_H
#define VARLO_SCENE_GUI_TABS_H

#include "scene/gui/control.h"

class Tabs : public Control {
	OBJ_TYPE(Tabs, Control);

	struct Tab {
		String text;
		Ref<Texture> icon;
		int ofs_cache = 0; ///< right edge as last drawn; 0 matches no click before the first draw
	};

	Vector<Tab> tabs;
	int current = 0; ///< -1 once the last tab went

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _input_event(const InputEvent &p_event);
	Size2 get_minimum_size() const override;

	void add_tab(const String &p_str, const Ref<Texture> &p_icon);
	void remove_tab(int p_idx);
	int get_tab_count() const;
	/// Emits "tab_changed" even when p_current already was current.
	void set_current_tab(int p_current);
	int get_current_tab() const;
	void set_tab_title(int p_tab, const String &p_title);
	String get_tab_title(int p_tab) const;
	void set_tab_icon(int p_tab, const Ref<Texture> &p_icon);
	Ref<Texture> get_tab_icon(int p_tab) const;
};

#endif // VARLO_SCENE_GUI_TABS_H
