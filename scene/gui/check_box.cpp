/*************************************************************************/
/*  check_box.cpp                                                        */
/*************************************************************************/
// The check or radio mark over the button.
#include "scene/gui/check_box.h"
#include "scene/gui/widget_theme.h"

#include "scene/gui/button_group.h"

bool CheckBox::is_radio() const {
	for (Node *p = get_parent(); p; p = p->get_parent())
		if (Object::cast_to<ButtonGroup>(p))
			return true;
	return false;
}

void CheckBox::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW)
		return;
	bool radio = is_radio();
	Ref<Texture> on = get_icon(radio ? "radio_checked" : "checked");
	Ref<Texture> off = get_icon(radio ? "radio_unchecked" : "unchecked");
	// Placed by the "on" mark, whichever is drawn, so the two never jump.
	Point2 ofs(0, (int)((get_size().height - widget_texture_size(on).height) / 2));
	widget_draw_texture(is_pressed() ? on : off, get_canvas_item(), ofs);
}

CheckBox::CheckBox(const String &p_text) :
		Button(p_text) {
	set_toggle_mode(true);
	set_text_align(ALIGN_LEFT);
}
