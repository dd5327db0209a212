/*************************************************************************/
/*  tab_container.h                                                      */
/*************************************************************************/
// TabContainer: pages (its child controls that are not top level) behind a
// strip of tabs along the top edge; the current page is shown over the
// "panel" style box, the others hidden. Titles and icons are metadata of
// the pages ("_tab_name", "_tab_icon"), so they are stored with them. A
// strip wider than the control scrolls tab by tab with two arrows.
#ifndef VARLO_SCENE_GUI_TAB_CONTAINER_H
#define VARLO_SCENE_GUI_TAB_CONTAINER_H

#include "scene/gui/control.h"

class TabContainer : public Control {
	OBJ_TYPE(TabContainer, Control);

public:
	enum TabAlign : int {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT
	};

private:
	int tab_display_ofs = 0; ///< first tab shown while the strip scrolls
	int tabs_ofs_cache = 0; ///< x of the first drawn tab
	// -1 until the first draw: a click before it matches no tab.
	int last_tab_cache = -1;
	int current = 0;
	bool tabs_visible = true;
	bool buttons_visible_cache = false;
	TabAlign align = ALIGN_CENTER;

	Vector<Control *> _get_tabs() const;
	int _get_top_margin() const;
	/// Fills the container under the strip, less the panel's margins.
	void _set_page_rect(Control *p_page) const;
	String _tab_title(Control *p_page) const;
	Ref<Texture> _tab_icon(Control *p_page) const;
	/// Title width, plus icon and separation: what the style box surrounds.
	int _tab_content_width(Control *p_page) const;
	int _tab_width(int p_index, Control *p_page) const;
	void _child_renamed_callback();

protected:
	void _notification(int p_what);
	void add_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;
	static void _bind_methods();

public:
	void _input_event(const InputEvent &p_event);
	Size2 get_minimum_size() const override;
	void get_translatable_strings(List<String> *p_strings) const override;

	int get_tab_count() const;
	/// Shows that page, hides the others and emits "tab_changed".
	void set_current_tab(int p_current);
	int get_current_tab() const;
	void set_tab_align(TabAlign p_align);
	TabAlign get_tab_align() const;
	void set_tabs_visible(bool p_visible);
	bool are_tabs_visible() const;
	void set_tab_title(int p_tab, const String &p_title);
	String get_tab_title(int p_tab) const;
	void set_tab_icon(int p_tab, const Ref<Texture> &p_icon);
	Ref<Texture> get_tab_icon(int p_tab) const;
};

#endif // VARLO_SCENE_GUI_TAB_CONTAINER_H
