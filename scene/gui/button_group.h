/*************************************************************************/
/*  button_group.h                                                       */
/*************************************************************************/
// ButtonGroup: a control whose descendant buttons act as one choice.
//
// Membership is found, not declared: a BaseButton joins the group it finds
// among its canvas-item parents when it enters the tree and leaves it when
// it exits, so a member is always inside the tree below the group (a button
// freed while pressed leaves on its way out).
#ifndef VARLO_SCENE_GUI_BUTTON_GROUP_H
#define VARLO_SCENE_GUI_BUTTON_GROUP_H

#include "core/set.h"
#include "scene/gui/base_button.h"

/// Keeps exactly the member activated last pressed.
class ButtonGroup : public Control {
	OBJ_TYPE(ButtonGroup, Control);

	/// The members, by address; not owned.
	Set<BaseButton *> buttons;

	/// The members in scene-tree order, for scripts.
	Array _get_button_list() const;

protected:
	static void _bind_methods();

public:
	/// Called by a member entering the tree: toggle mode, act on press.
	void _add_button(BaseButton *p_button);
	/// Called by a member leaving the tree.
	void _remove_button(BaseButton *p_button);
	/// Presses p_button and releases every other member.
	void _pressed(Object *p_button);
	void set_pressed_button(BaseButton *p_button);

	/// The first pressed member by address; null when none.
	BaseButton *get_pressed_button() const;
	/// The member with the keyboard focus; null when none.
	BaseButton *get_focused_button() const;
	/// The pressed member's place in tree order; -1 when none.
	int get_pressed_button_index() const;
	/// Appends the members in address order.
	void get_button_list(List<BaseButton *> *p_buttons) const;

	ButtonGroup();
};

#endif // VARLO_SCENE_GUI_BUTTON_GROUP_H
