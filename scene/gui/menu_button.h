/*************************************************************************/
/*  menu_button.h                                                        */
/*************************************************************************/
// MenuButton: a flat button that opens its PopupMenu below itself on the
// press of the left button, and fires the menu's items by their keyboard
// accelerators from unhandled key input while the menu is closed. The
// button stores the menu's items as its own "items" property.
#ifndef VARLO_SCENE_GUI_MENU_BUTTON_H
#define VARLO_SCENE_GUI_MENU_BUTTON_H

#include "scene/gui/button.h"
#include "scene/gui/inner_child.h"
#include "scene/gui/popup_menu.h"

class MenuButton : public Button {
	OBJ_TYPE(MenuButton, Button);

	InnerChild<PopupMenu> popup; ///< a child; never replaced

	void _set_items(const Array &p_items);
	Array _get_items() const;

protected:
	/// Opens the menu.
	virtual void pressed() override;
	static void _bind_methods();

public:
	virtual void _input_event(InputEvent p_event) override;
	void _unhandled_key_input(InputEvent p_event);
	PopupMenu *get_popup();

	MenuButton();
};

#endif // VARLO_SCENE_GUI_MENU_BUTTON_H
