/*************************************************************************/
/*  parallax_layer.cpp                                                   */
/*************************************************************************/
// ParallaxLayer: placement from the background's scroll, and the mirroring
// wrap.
#include "scene/2d/parallax_layer.h"

#include "core/object_type_db.h"
#include "scene/2d/parallax_background.h"
#include "scene/main/scene_tree.h"
#include "servers/visual_server.h"

#include <cmath>

namespace {

// Brings p into [-p_step, 0), as stepping by p_step would, in one remainder
// so that a far-off position costs no more than a near one. A step that is
// not a positive finite number, or a position that is not finite, would
// never land in the interval: the position is left as it is.
float parallax_wrap(float p, float p_step) {
	if (!(p_step > 0) || !std::isfinite(p_step) || !std::isfinite(p))
		return p;
	p = std::fmod(p, p_step);
	if (p >= 0)
		p -= p_step;
	return p;
}

} // namespace

void ParallaxLayer::_update_mirroring() {
	ParallaxBackground *pb = Object::cast_to<ParallaxBackground>(get_parent());
	if (!pb)
		return;
	const RID canvas = pb->get_world_2d()->get_canvas();
	VisualServer::get_singleton()->canvas_set_item_mirroring(canvas, get_canvas_item(), mirroring);
}

void ParallaxLayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			orig_offset = get_pos();
			_update_mirroring();
		} break;
	}
}

void ParallaxLayer::set_base_offset_and_scale(const Point2 &p_offset, float p_scale) {
	if (!is_inside_tree())
		return;
	if (get_tree()->is_editor_hint())
		return;

	Point2 new_ofs = ((orig_offset + p_offset) * motion_scale) * p_scale;
	if (mirroring.x)
		new_ofs.x = parallax_wrap(new_ofs.x, mirroring.x * p_scale);
	if (mirroring.y)
		new_ofs.y = parallax_wrap(new_ofs.y, mirroring.y * p_scale);

	set_pos(new_ofs);
	set_scale(Vector2(1, 1) * p_scale);
}

void ParallaxLayer::set_motion_scale(const Size2 &p_scale) {
	motion_scale = p_scale;
}

Size2 ParallaxLayer::get_motion_scale() const {
	return motion_scale;
}

void ParallaxLayer::set_mirroring(const Vector2 &p_mirroring) {
	mirroring = p_mirroring;
	_update_mirroring();
}

Vector2 ParallaxLayer::get_mirroring() const {
	return mirroring;
}

void ParallaxLayer::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("set_motion_scale", &ParallaxLayer::set_motion_scale);
	ObjectTypeDB::bind_method("get_motion_scale", &ParallaxLayer::get_motion_scale);
	ObjectTypeDB::bind_method("set_mirroring", &ParallaxLayer::set_mirroring);
	ObjectTypeDB::bind_method("get_mirroring", &ParallaxLayer::get_mirroring);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "motion/scale"), "set_motion_scale", "get_motion_scale");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "motion/mirroring"), "set_mirroring", "get_mirroring");
}

ParallaxLayer::ParallaxLayer() {
}
