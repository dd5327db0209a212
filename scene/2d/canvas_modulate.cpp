/*************************************************************************/
/*  canvas_modulate.cpp                                                  */
/*************************************************************************/
// CanvasModulate: the tint is the canvas's, so the node writes it only while
// it is on one and puts white back when it leaves.
#include "scene/2d/canvas_modulate.h"

#include "core/object_type_db.h"
#include "servers/visual_server.h"

void CanvasModulate::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_CANVAS: {
			VisualServer::get_singleton()->canvas_set_modulate(get_canvas(), color);
		} break;
		case NOTIFICATION_EXIT_CANVAS: {
			VisualServer::get_singleton()->canvas_set_modulate(get_canvas(), Color(1, 1, 1, 1));
		} break;
	}
}

void CanvasModulate::set_color(const Color &p_color) {
	color = p_color;
	if (is_inside_tree())
		VisualServer::get_singleton()->canvas_set_modulate(get_canvas(), color);
}

Color CanvasModulate::get_color() const {
	return color;
}

void CanvasModulate::_bind_methods() {
	ObjectTypeDB::bind_method("set_color", &CanvasModulate::set_color);
	ObjectTypeDB::bind_method("get_color", &CanvasModulate::get_color);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
}

CanvasModulate::CanvasModulate() {
}
