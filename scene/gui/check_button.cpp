// The switch over the button.
#include "scene/gui/check_button.h"

void CheckButton::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW)
		return;
	Ref<Texture> on = get_icon("on");
	Ref<Texture> off = get_icon("off");
	Size2 size = get_size();
	Point2 ofs(size.width - on->get_width(), (int)((size.height - on->get_height()) / 2));
	(is_pressed() ? on : off)->draw(get_canvas_item(), ofs);
}

CheckButton::CheckButton() :
		Button("") {
	set_toggle_mode(true);
	set_text_align(ALIGN_LEFT);
}
