/*************************************************************************/
/*  back_buffer_copy.cpp                                                 */
/*************************************************************************/
// BackBufferCopy: the copy request lives on the node's own canvas item from
// construction on, so it needs no tree handling at all.
#include "scene/2d/back_buffer_copy.h"

#include "core/object_type_db.h"
#include "servers/visual_server.h"

// Sent on every change, even an unchanged one, so the server's request always
// matches the last valid mode; an unknown mode leaves the request alone.
void BackBufferCopy::_update_copy_mode() {
	switch (copy_mode) {
		case COPY_MODE_DISALED: {
			VisualServer::get_singleton()->canvas_item_set_copy_to_backbuffer(get_canvas_item(), false, Rect2());
		} break;
		case COPY_MODE_RECT: {
			VisualServer::get_singleton()->canvas_item_set_copy_to_backbuffer(get_canvas_item(), true, rect);
		} break;
		case COPY_MODE_VIEWPORT: {
			VisualServer::get_singleton()->canvas_item_set_copy_to_backbuffer(get_canvas_item(), true, Rect2());
		} break;
	}
}

void BackBufferCopy::set_rect(const Rect2 &p_rect) {
	rect = p_rect;
	_update_copy_mode();
}

Rect2 BackBufferCopy::get_rect() const {
	return rect;
}

void BackBufferCopy::set_copy_mode(CopyMode p_mode) {
	copy_mode = p_mode;
	_update_copy_mode();
}

BackBufferCopy::CopyMode BackBufferCopy::get_copy_mode() const {
	return copy_mode;
}

Rect2 BackBufferCopy::get_item_rect() const {
	return rect;
}

void BackBufferCopy::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("set_rect", &BackBufferCopy::set_rect);
	ObjectTypeDB::bind_method("get_rect", &BackBufferCopy::get_rect);
	ObjectTypeDB::bind_method("set_copy_mode", &BackBufferCopy::set_copy_mode);
	ObjectTypeDB::bind_method("get_copy_mode", &BackBufferCopy::get_copy_mode);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "copy_mode", PROPERTY_HINT_ENUM, "Disabled,Rect,Viewport"), "set_copy_mode", "get_copy_mode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::RECT2, "rect"), "set_rect", "get_rect");

	ObjectTypeDB::bind_integer_constant(type, "COPY_MODE_DISALED", COPY_MODE_DISALED);
	ObjectTypeDB::bind_integer_constant(type, "COPY_MODE_RECT", COPY_MODE_RECT);
	ObjectTypeDB::bind_integer_constant(type, "COPY_MODE_VIEWPORT", COPY_MODE_VIEWPORT);
}

BackBufferCopy::BackBufferCopy() {
	_update_copy_mode();
}
