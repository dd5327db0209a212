/*************************************************************************/
/*  check_button.cpp                                                     */
/*************************************************************************/
// The switch over the button.
#include "scene/gui/check_button.h"
#include "scene/gui/widget_theme.h"

// Draws the on or off mark over the button, flush right and vertically centred. The "on" mark's
// size places both, so toggling does not shift the position; the cast drops half pixels, so 31
// high with a 16 high mark gives 7.
void CheckButton::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW)
		return;
	Ref<Texture> on = get_icon("on");
	Ref<Texture> off = get_icon("off");
	Size2 size = get_size();
	Size2 on_size = widget_texture_size(on);
	Point2 ofs(size.width - on_size.width, (int)((size.height - on_size.height) / 2));
	widget_draw_texture(is_pressed() ? on : off, get_canvas_item(), ofs);
}

CheckButton::CheckButton() :
		Button("") {
	set_toggle_mode(true);
	set_text_align(ALIGN_LEFT);
}
