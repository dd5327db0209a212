/*************************************************************************/
/*  path_2d.cpp                                                          */
/*************************************************************************/
// The path's curve and drawing, and the follower's placement; see path_2d.h.
#include "scene/2d/path_2d.h"

#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"

#include <cmath>

// ---- Path2D -----------------------------------------------------------------

void Path2D::_notification(int p_what) {
	// The curve can be null because set_curve accepts a null reference, so it is ruled out before
	// the loop dereferences it.
	if (p_what != NOTIFICATION_DRAW || curve.is_null())
		return;
	// The tree test comes first because get_tree() is only meaningful once the node is known to be
	// inside a tree.
	if (!is_inside_tree() || !get_tree()->is_editor_hint())
		return;
	// Eight chords per segment; the last point's chords have no length.
	const Color color(0.5, 0.6, 1.0, 0.7);
	for (int i = 0; i < curve->get_point_count(); i++) {
		Vector2 prev = curve->get_point_pos(i);
		for (int j = 1; j <= 8; j++) {
			// The divisor is a float on purpose: with integer division j / 8 would be 0 for j = 1
			// to 7. At j = 8 the fraction is 1, the end of segment i, which is where the next pass
			// of the outer loop starts.
			Vector2 next = curve->interpolate(i, j / 8.0f);
			draw_line(prev, next, color, 2);
			prev = next;
		}
	}
}

// Runs on the curve's "changed" signal. It asks for a redraw under the same condition that the
// draw notification checks, so a running game does not queue redraws that would draw nothing.
void Path2D::_curve_changed() {
	if (is_inside_tree() && get_tree()->is_editor_hint())
		update();
}

void Path2D::set_curve(const Ref<Curve2D> &p_curve) {
	// This reference keeps the previous curve alive until its signal is disconnected, even if the
	// node held the last other reference to it.
	Ref<Curve2D> old = curve;
	curve = p_curve;
	if (old.is_valid())
		old->disconnect("changed", this, "_curve_changed");
	// Connecting comes after disconnecting, so passing the curve that is already set ends with
	// exactly one connection rather than a duplicate attempt followed by a removal.
	if (curve.is_valid())
		curve->connect("changed", this, "_curve_changed");
}

Ref<Curve2D> Path2D::get_curve() const {
	return curve;
}

void Path2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_curve", &Path2D::set_curve);
	ObjectTypeDB::bind_method("get_curve:Curve2D", &Path2D::get_curve);
	// The signal connection finds its handler by this name, so the string has to match the one
	// used in set_curve.
	ObjectTypeDB::bind_method("_curve_changed", &Path2D::_curve_changed);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::OBJECT, "curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve2D"), "set_curve", "get_curve");
}

Path2D::Path2D() {
	// Going through the setter also connects the first curve's signal; assigning the field
	// directly would leave edits to that curve unnoticed.
	set_curve(Ref<Curve2D>(memnew(Curve2D)));
}

// ---- PathFollow2D -----------------------------------------------------------

Ref<Curve2D> PathFollow2D::_get_curve() const {
	if (!path)
		return Ref<Curve2D>();
	// The result may still be null, because a Path2D can hold no curve. Callers test the reference
	// and not just the path.
	return path->get_curve();
}

void PathFollow2D::_update_transform() {
	Ref<Curve2D> c = _get_curve();
	if (c.is_null())
		return;

	// Wrapping works on a local copy, so get_offset() goes on returning the number that was set,
	// however many laps it covers.
	float o = offset;
	if (loop) {
		// Wrapped so that -L is the end of the path and L its start. A path
		// of length 0 (or NaN) has nothing to wrap round: dividing by it
		// would make every sample NaN, so the offset stays as it is and the
		// curve's own clamping places the node.
		double len = c->get_baked_length();
		if (len > 0) {
			double d = o;
			// std::fmod keeps the sign of its first argument, so negative offsets are negated
			// first and then measured back from the end. With a length of 100, 250 becomes 50 and
			// -30 becomes 100 - 30 = 70.
			d = d >= 0 ? std::fmod(d, len) : len - std::fmod(-d, len);
			o = (float)d;
		}
	}

	Vector2 pos = c->interpolate_baked(o, cubic);
	if (rotate) {
		// The direction is taken from two samples of the baked curve, the second one lookahead
		// further on. A larger lookahead smooths the turning, a smaller one follows bends more
		// closely.
		Vector2 ahead = c->interpolate_baked(o + lookahead, cubic);
		Vector2 n = (ahead - pos).normalized();
		// A quarter turn of the unit direction n gives the sideways axis t. Heading (1, 0) gives t
		// = (0, 1), so offsets h = 5 and v = 2 shift the node by (5, 2), as in the branch without
		// rotation; heading (0, 1) gives t = (-1, 0) and a shift of (-2, 5).
		Vector2 t(-n.y, n.x);
		pos += n * h_offset;
		pos += t * v_offset;
		// Since t is (-n.y, n.x), this is the angle of n with its sign reversed: heading (1, 0)
		// gives 0 and heading (0, 1) gives -pi/2.
		set_rot(Math::atan2(t.x, t.y));
	} else {
		pos.x += h_offset;
		pos.y += v_offset;
	}
	set_pos(pos);
}

void PathFollow2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// The cast yields null when the parent is some other kind of node; the follower then
			// stays where it is and its setters only store values.
			path = Object::cast_to<Path2D>(get_parent());
			if (path)
				_update_transform();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// The pointer is not owned and the parent may be freed once this node has left it, so
			// it must not outlive the stay in the tree.
			path = nullptr;
		} break;
	}
}

bool PathFollow2D::_set(const StringName &p_name, const Variant &p_value) {
	// The names compared here have to match those in _get and _get_property_list. An unknown name
	// returns false, which tells the caller that this class did not handle the property.
	const String name = p_name;
	if (name == "offset")
		set_offset(p_value);
	else if (name == "unit_offset")
		set_unit_offset(p_value);
	else if (name == "rotate")
		set_rotate(p_value);
	else if (name == "v_offset")
		set_v_offset(p_value);
	else if (name == "h_offset")
		set_h_offset(p_value);
	else if (name == "cubic_interp")
		set_cubic_interpolation(p_value);
	else if (name == "loop")
		set_loop(p_value);
	else if (name == "lookahead")
		set_lookahead(p_value);
	else
		return false;
	return true;
}

bool PathFollow2D::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "offset")
		r_ret = get_offset();
	else if (name == "unit_offset")
		r_ret = get_unit_offset();
	else if (name == "rotate")
		r_ret = is_rotating();
	else if (name == "v_offset")
		r_ret = get_v_offset();
	else if (name == "h_offset")
		r_ret = get_h_offset();
	else if (name == "cubic_interp")
		r_ret = get_cubic_interpolation();
	else if (name == "loop")
		r_ret = has_loop();
	else if (name == "lookahead")
		r_ret = get_lookahead();
	else
		return false;
	return true;
}

void PathFollow2D::_get_property_list(List<PropertyInfo> *p_list) const {
	// This upper bound for the editor's range is used while there is no curve to measure.
	float max = 10000;
	Ref<Curve2D> c = _get_curve();
	if (c.is_valid())
		max = c->get_baked_length();

	// The length is written into the hint text at the time of the call, so a path 350 long gives a
	// range of 0 to 350. It is only a hint: set_offset itself does not clamp.
	p_list->push_back(PropertyInfo(Variant::REAL, "offset", PROPERTY_HINT_RANGE, "0," + rtos(max) + ",0.01"));
	// Shown in the editor but not stored, because it is derived from offset and its setter has no
	// effect while the node is outside a path.
	p_list->push_back(PropertyInfo(Variant::REAL, "unit_offset", PROPERTY_HINT_RANGE, "0,1,0.0001", PROPERTY_USAGE_EDITOR));
	p_list->push_back(PropertyInfo(Variant::REAL, "h_offset"));
	p_list->push_back(PropertyInfo(Variant::REAL, "v_offset"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "rotate"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "cubic_interp"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "loop"));
	p_list->push_back(PropertyInfo(Variant::REAL, "lookahead", PROPERTY_HINT_RANGE, "0.001,1024.0,0.001"));
}

void PathFollow2D::set_offset(float p_offset) {
	offset = p_offset;
	// The value is kept even without a path and takes effect when the node enters one.
	if (path)
		_update_transform();
}

float PathFollow2D::get_offset() const {
	return offset;
}

void PathFollow2D::set_h_offset(float p_h_offset) {
	h_offset = p_h_offset;
	if (path)
		_update_transform();
}

float PathFollow2D::get_h_offset() const {
	return h_offset;
}

void PathFollow2D::set_v_offset(float p_v_offset) {
	v_offset = p_v_offset;
	if (path)
		_update_transform();
}

float PathFollow2D::get_v_offset() const {
	return v_offset;
}

void PathFollow2D::set_unit_offset(float p_unit_offset) {
	Ref<Curve2D> c = _get_curve();
	if (c.is_null())
		return;
	float len = c->get_baked_length();
	// On a length of 400, 0.25 becomes an offset of 100. The fraction is converted once, so if the
	// curve's length changes later the distance stays and the fraction differs.
	if (len != 0)
		set_offset(p_unit_offset * len);
}

float PathFollow2D::get_unit_offset() const {
	Ref<Curve2D> c = _get_curve();
	if (c.is_null())
		return 0;
	float len = c->get_baked_length();
	if (len == 0)
		return 0;
	// The unwrapped offset is divided, so the result can lie outside 0 to 1: an offset of 500 on a
	// length of 400 gives 1.25.
	return get_offset() / len;
}

void PathFollow2D::set_rotate(bool p_rotate) {
	rotate = p_rotate;
	// No test of path is needed here, since _update_transform returns by itself when _get_curve
	// gives null.
	_update_transform();
}

bool PathFollow2D::is_rotating() const {
	return rotate;
}

void PathFollow2D::set_cubic_interpolation(bool p_enable) {
	// Only stored: the node keeps its place until something next runs _update_transform. The loop
	// and lookahead setters work the same way.
	cubic = p_enable;
}

bool PathFollow2D::get_cubic_interpolation() const {
	return cubic;
}

void PathFollow2D::set_loop(bool p_loop) {
	loop = p_loop;
}

bool PathFollow2D::has_loop() const {
	return loop;
}

void PathFollow2D::set_lookahead(float p_lookahead) {
	lookahead = p_lookahead;
}

float PathFollow2D::get_lookahead() const {
	return lookahead;
}

void PathFollow2D::_bind_methods() {
	ObjectTypeDB::bind_method("set_offset", &PathFollow2D::set_offset);
	ObjectTypeDB::bind_method("get_offset", &PathFollow2D::get_offset);
	ObjectTypeDB::bind_method("set_h_offset", &PathFollow2D::set_h_offset);
	ObjectTypeDB::bind_method("get_h_offset", &PathFollow2D::get_h_offset);
	ObjectTypeDB::bind_method("set_v_offset", &PathFollow2D::set_v_offset);
	ObjectTypeDB::bind_method("get_v_offset", &PathFollow2D::get_v_offset);
	ObjectTypeDB::bind_method("set_unit_offset", &PathFollow2D::set_unit_offset);
	ObjectTypeDB::bind_method("get_unit_offset", &PathFollow2D::get_unit_offset);
	ObjectTypeDB::bind_method("set_rotate", &PathFollow2D::set_rotate);
	ObjectTypeDB::bind_method("is_rotating", &PathFollow2D::is_rotating);
	ObjectTypeDB::bind_method("set_cubic_interpolation", &PathFollow2D::set_cubic_interpolation);
	ObjectTypeDB::bind_method("get_cubic_interpolation", &PathFollow2D::get_cubic_interpolation);
	ObjectTypeDB::bind_method("set_loop", &PathFollow2D::set_loop);
	ObjectTypeDB::bind_method("has_loop", &PathFollow2D::has_loop);
}

PathFollow2D::PathFollow2D() {
}
