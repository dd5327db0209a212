/*************************************************************************/
/*  button_group.cpp                                                     */
/*************************************************************************/
// Registration of members and the one-choice reaction.
#include "scene/gui/button_group.h"

#include "core/object_type_db.h"

// Keeps a set of toggle buttons in which pressing one releases the others. A joining button is
// switched to toggle on press, and its "pressed" signal is connected to _pressed with the button
// bound as argument, which tells the handler who was activated. The set holds no record of the
// choice: the pressed and focused members are searched for on demand. It is ordered by address, so
// whatever needs scene order sorts a copy first.
void ButtonGroup::_add_button(BaseButton *p_button) {
	buttons.insert(p_button);
	p_button->set_toggle_mode(true);
	p_button->set_click_on_press(true);
	if (!p_button->is_connected("pressed", this, "_pressed"))
		p_button->connect("pressed", this, "_pressed", varray(p_button));
}

// Drops the membership and the connection; toggle mode and click on press stay as _add_button set
// them.
void ButtonGroup::_remove_button(BaseButton *p_button) {
	buttons.erase(p_button);
	if (p_button->is_connected("pressed", this, "_pressed"))
		p_button->disconnect("pressed", this, "_pressed");
}

void ButtonGroup::_pressed(Object *p_button) {
	ERR_FAIL_NULL(p_button);
	BaseButton *b = Object::cast_to<BaseButton>(p_button);
	ERR_FAIL_COND(!b);
	// Setting the match to pressed keeps it chosen even when it is activated again. A button
	// outside the set matches nothing, so the members are all released.
	for (Set<BaseButton *>::Element *E = buttons.front(); E; E = E->next())
		E->get()->set_pressed(E->get() == b);
}

void ButtonGroup::set_pressed_button(BaseButton *p_button) {
	_pressed(p_button);
}

BaseButton *ButtonGroup::get_pressed_button() const {
	for (const Set<BaseButton *>::Element *E = buttons.front(); E; E = E->next())
		if (E->get()->is_pressed())
			return E->get();
	return nullptr;
}

BaseButton *ButtonGroup::get_focused_button() const {
	for (const Set<BaseButton *>::Element *E = buttons.front(); E; E = E->next())
		if (E->get()->has_focus())
			return E->get();
	return nullptr;
}

int ButtonGroup::get_pressed_button_index() const {
	ERR_FAIL_COND_V(!is_inside_tree(), 0);
	BaseButton *pressed = get_pressed_button();
	if (!pressed)
		return -1;
	List<BaseButton *> list;
	get_button_list(&list);
	// The list arrives in address order, so it is sorted before counting: with A, B, C in the tree
	// and C pressed, the result is 2.
	list.sort_custom<Node::Comparator>();
	int idx = 0;
	for (List<BaseButton *>::Element *E = list.front(); E; E = E->next(), idx++)
		if (E->get() == pressed)
			return idx;
	return -1;
}

void ButtonGroup::get_button_list(List<BaseButton *> *p_buttons) const {
	for (const Set<BaseButton *>::Element *E = buttons.front(); E; E = E->next())
		p_buttons->push_back(E->get());
}

Array ButtonGroup::_get_button_list() const {
	List<BaseButton *> list;
	get_button_list(&list);
	list.sort_custom<Node::Comparator>();
	Array arr;
	for (List<BaseButton *>::Element *E = list.front(); E; E = E->next())
		arr.push_back(E->get());
	return arr;
}

void ButtonGroup::_bind_methods() {
	ObjectTypeDB::bind_method("get_pressed_button:BaseButton", &ButtonGroup::get_pressed_button);
	ObjectTypeDB::bind_method("get_pressed_button_index", &ButtonGroup::get_pressed_button_index);
	ObjectTypeDB::bind_method("get_focused_button:BaseButton", &ButtonGroup::get_focused_button);
	ObjectTypeDB::bind_method("get_button_list", &ButtonGroup::_get_button_list);
	// The connections name "_pressed" as a string, so it has to stay registered.
	ObjectTypeDB::bind_method("_pressed", &ButtonGroup::_pressed);
	ObjectTypeDB::bind_method("set_pressed_button", &ButtonGroup::_pressed);
}

ButtonGroup::ButtonGroup() {}
