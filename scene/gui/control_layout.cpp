/*************************************************************************/
/*  control_layout.cpp                                                   */
/*************************************************************************/
// Control layout: anchors and margins, the rectangle computed from them, the
// minimum size and its deferred update, size flags and the editing hooks.

#include "scene/gui/control.h"

#include "core/error_macros.h"
#include "core/math/math_finite.h"
#include "core/message_queue.h"
#include "core/script_language.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"

#include <cmath>

namespace {

// The reports quote this name.
bool control_layout_finite(const Vector2 &p_v) {
	return is_finite(p_v);
}

// The widgets draw and lay out in int pixels: a rectangle a script's margins
// put beyond 2^28 pixels (a margin of INT_MIN, or infinite) would overflow
// their sums, so each coordinate of a control's rectangle stays within that
// bound, and one that is NaN is 0.
const float CONTROL_LAYOUT_BOUND = 268435456.0f;

// Bounding is per axis, so one bad coordinate leaves the other untouched: (NaN, 1e12) becomes (0,
// 2^28). Position plus size then comes to at most 2^29, which still fits an int.
Vector2 control_layout_bounded(const Vector2 &p_v) {
	Vector2 r;
	for (int i = 0; i < 2; i++) {
		const float c = i ? p_v.y : p_v.x;
		(i ? r.y : r.x) = std::isnan(c) ? 0.0f : CLAMP(c, -CONTROL_LAYOUT_BOUND, CONTROL_LAYOUT_BOUND);
	}
	return r;
}

} // namespace

// ---- Anchor conversions ----------------------------------------------------

float Control::_a2s(float p_val, AnchorType p_anchor, float p_range) {
	// Turns a stored margin into the side's pixel coordinate in the parent. In a range of 200, a
	// margin of 20 gives 20 from the beginning, 180 from the end and 80 from the centre, while a
	// ratio of 0.25 gives 50.
	float side;
	switch (p_anchor) {
		case ANCHOR_BEGIN: side = p_val; break;
		case ANCHOR_END: side = p_range - p_val; break;
		case ANCHOR_RATIO: side = p_range * p_val; break;
		case ANCHOR_CENTER: side = p_range / 2 - p_val; break;
		default: return 0;
	}
	// Sides land on whole pixels, rounded towards minus infinity: 40.5 becomes 40 and -0.5 becomes
	// -1. It matches the flooring in _size_changed(), so the setters start from the same sides the
	// layout uses.
	return (float)std::floor((double)side);
}

// The inverse of _a2s(): finds the margin that puts a side at pixel p_val. Nothing is rounded
// here, so side 40 under a centre anchor in a range of 101 is stored as 10.5. p_keep is used by
// the ratio case alone.
float Control::_s2a(float p_val, AnchorType p_anchor, float p_range, float p_keep) {
	switch (p_anchor) {
		case ANCHOR_BEGIN: return p_val;
		case ANCHOR_END: return p_range - p_val;
		case ANCHOR_RATIO: {
			// A parent of no extent has no ratio that puts the side anywhere;
			// the side keeps its old fraction instead of turning infinite.
			float ratio = p_val / p_range;
			return std::isfinite(ratio) ? ratio : p_keep;
		}
		case ANCHOR_CENTER: return p_range / 2 - p_val;
		default: return 0;
	}
}

float Control::_get_parent_range(int p_idx) const {
	if (!is_inside_tree())
		return 1.0;
	// Left and right have even indices, top and bottom odd ones, so the low bit picks the axis.
	// set_pos() and set_size() rely on this when they pass plain 0 and 1.
	int axis = p_idx & 1;
	// A parent canvas item takes precedence over the viewport. get_parent_area_size() must choose
	// in the same order, or the setters would convert margins against another extent than the
	// layout does.
	if (data.parent_canvas_item) {
		Size2 s = data.parent_canvas_item->get_item_rect().size;
		return axis ? s.y : s.x;
	}
	if (data.viewport) {
		Size2 s = data.viewport->get_visible_rect().size;
		return axis ? s.y : s.x;
	}
	return 1.0;
}

Size2 Control::get_parent_area_size() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Size2());
	if (data.parent_canvas_item)
		return data.parent_canvas_item->get_item_rect().size;
	if (data.viewport)
		return data.viewport->get_visible_rect().size;
	return Size2();
}

// ---- The rectangle ---------------------------------------------------------

void Control::_size_changed() {
	// Outside the tree there is no area to lay out in. The margin setters still store their
	// values, but get_pos() and get_size() go on returning the last computed rectangle.
	if (!is_inside_tree())
		return;

	Size2 area = get_parent_area_size();
	float sides[4];
	for (int i = 0; i < 4; i++) {
		float extent = (i & 1) ? area.y : area.x;
		float m = data.margin[i];
		switch (data.anchor[i]) {
			case ANCHOR_BEGIN: sides[i] = m; break;
			case ANCHOR_END: sides[i] = extent - m; break;
			case ANCHOR_RATIO: sides[i] = m * extent; break;
			case ANCHOR_CENTER: sides[i] = extent / 2 - m; break;
			default: sides[i] = 0; break;
		}
	}

	// Both corners are floored before they are subtracted, so the size starts out in whole pixels.
	// With centre margins of 20 and -20 in a parent 101 wide, the sides 30.5 and 70.5 become 30
	// and 70, a width of 40.
	Point2 new_pos = Point2(sides[MARGIN_LEFT], sides[MARGIN_TOP]).floor();
	Point2 new_end = Point2(sides[MARGIN_RIGHT], sides[MARGIN_BOTTOM]).floor();
	Size2 new_size = new_end - new_pos;

	// Too small a control grows right and down; its position stays.
	Size2 min = get_combined_minimum_size();
	if (min.x > new_size.x)
		new_size.x = min.x;
	if (min.y > new_size.y)
		new_size.y = min.y;
	// The bounds come after the minimum size, so an enormous minimum is limited too.
	new_pos = control_layout_bounded(new_pos);
	new_size = control_layout_bounded(new_size);

	// A margin change that does not move the floored rectangle sends nothing: a left margin going
	// from 10.2 to 10.6 still gives 10.
	if (new_pos == data.pos_cache && new_size == data.size_cache)
		return;

	// The caches are written before anyone is notified, so a handler that calls get_size() or
	// get_rect() already reads the new rectangle.
	data.pos_cache = new_pos;
	data.size_cache = new_size;

	notification(NOTIFICATION_RESIZED);
	item_rect_changed();
	_notify_transform();
}

void Control::set_anchor(Margin p_margin, AnchorType p_anchor) {
	ERR_FAIL_INDEX(p_margin, 4);
	// A mode outside the four would be stored and saved, and places the side
	// nowhere meaningful.
	ERR_FAIL_INDEX(p_anchor, 4);
	if (!is_inside_tree()) {
		// With no parent extent to convert against, the margin is kept as it is and takes its
		// meaning from the new anchor.
		data.anchor[p_margin] = p_anchor;
		return;
	}
	// Inside the tree the side stays where it is: its margin is re-expressed
	// under the new anchor.
	float range = _get_parent_range(p_margin);
	// In a parent 200 wide, a right margin of 150 from the beginning becomes 50 from the end; both
	// mean side 150.
	float side = _a2s(data.margin[p_margin], data.anchor[p_margin], range);
	data.anchor[p_margin] = p_anchor;
	data.margin[p_margin] = _s2a(side, p_anchor, range, data.margin[p_margin]);
}

Control::AnchorType Control::get_anchor(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, ANCHOR_BEGIN);
	return data.anchor[p_margin];
}

void Control::set_margin(Margin p_margin, float p_value) {
	ERR_FAIL_INDEX(p_margin, 4);
	ERR_FAIL_COND(!std::isfinite(p_value));
	data.margin[p_margin] = p_value;
	_size_changed();
}

float Control::get_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0);
	return data.margin[p_margin];
}

void Control::set_anchor_and_margin(Margin p_margin, AnchorType p_anchor, float p_pos) {
	// The anchor has to come first. set_anchor() may rewrite the margin, and set_margin() then
	// replaces it and lays out; the other way round, the requested margin would be converted away.
	set_anchor(p_margin, p_anchor);
	set_margin(p_margin, p_pos);
}

void Control::set_begin(const Size2 &p_point) {
	ERR_FAIL_COND(!control_layout_finite(p_point));
	// These are raw margins, not pixel positions: under an end anchor p_point.x is a distance from
	// the parent's far edge. Use set_pos() to place the corner in pixels.
	data.margin[MARGIN_LEFT] = p_point.x;
	data.margin[MARGIN_TOP] = p_point.y;
	_size_changed();
}

Size2 Control::get_begin() const {
	return Size2(data.margin[MARGIN_LEFT], data.margin[MARGIN_TOP]);
}

void Control::set_end(const Size2 &p_point) {
	ERR_FAIL_COND(!control_layout_finite(p_point));
	data.margin[MARGIN_RIGHT] = p_point.x;
	data.margin[MARGIN_BOTTOM] = p_point.y;
	_size_changed();
}

Size2 Control::get_end() const {
	return Size2(data.margin[MARGIN_RIGHT], data.margin[MARGIN_BOTTOM]);
}

void Control::set_pos(const Point2 &p_point) {
	ERR_FAIL_COND(!control_layout_finite(p_point));
	float xr = _get_parent_range(0);
	float yr = _get_parent_range(1);

	// Moving keeps the size, so all four sides are worked out before any margin is overwritten. In
	// a parent 200 wide, a left margin of 10 and a right end margin of 20 span 10 to 180; moving
	// to x 30 puts the right side at 200, a margin of 0.
	float l = _a2s(data.margin[MARGIN_LEFT], data.anchor[MARGIN_LEFT], xr);
	float t = _a2s(data.margin[MARGIN_TOP], data.anchor[MARGIN_TOP], yr);
	float r = _a2s(data.margin[MARGIN_RIGHT], data.anchor[MARGIN_RIGHT], xr);
	float b = _a2s(data.margin[MARGIN_BOTTOM], data.anchor[MARGIN_BOTTOM], yr);

	Size2 size(r - l, b - t);
	Size2 min = get_combined_minimum_size();
	if (min.x > size.x)
		size.x = min.x;
	if (min.y > size.y)
		size.y = min.y;

	data.margin[MARGIN_LEFT] = _s2a(p_point.x, data.anchor[MARGIN_LEFT], xr, data.margin[MARGIN_LEFT]);
	data.margin[MARGIN_TOP] = _s2a(p_point.y, data.anchor[MARGIN_TOP], yr, data.margin[MARGIN_TOP]);
	data.margin[MARGIN_RIGHT] = _s2a(p_point.x + size.x, data.anchor[MARGIN_RIGHT], xr, data.margin[MARGIN_RIGHT]);
	data.margin[MARGIN_BOTTOM] = _s2a(p_point.y + size.y, data.anchor[MARGIN_BOTTOM], yr, data.margin[MARGIN_BOTTOM]);

	_size_changed();
}

Point2 Control::get_pos() const {
	// The computed position, after flooring and bounding, whereas get_begin() returns the stored
	// margins.
	return data.pos_cache;
}

void Control::set_size(const Size2 &p_size) {
	ERR_FAIL_COND(!control_layout_finite(p_size));
	Size2 size = p_size;
	Size2 min = get_combined_minimum_size();
	if (min.x > size.x)
		size.x = min.x;
	if (min.y > size.y)
		size.y = min.y;

	float xr = _get_parent_range(0);
	float yr = _get_parent_range(1);
	// The left and top sides stay fixed and only the right and bottom margins are rewritten. With
	// the left side at 10 and a width of 50, the right side is 60, which is an end margin of 140
	// in a parent 200 wide.
	float l = _a2s(data.margin[MARGIN_LEFT], data.anchor[MARGIN_LEFT], xr);
	float t = _a2s(data.margin[MARGIN_TOP], data.anchor[MARGIN_TOP], yr);

	data.margin[MARGIN_RIGHT] = _s2a(l + size.x, data.anchor[MARGIN_RIGHT], xr, data.margin[MARGIN_RIGHT]);
	data.margin[MARGIN_BOTTOM] = _s2a(t + size.y, data.anchor[MARGIN_BOTTOM], yr, data.margin[MARGIN_BOTTOM]);

	_size_changed();
}

Size2 Control::get_size() const {
	return data.size_cache;
}

void Control::set_global_pos(const Point2 &p_point) {
	ERR_FAIL_COND(!control_layout_finite(p_point));
	// Without a parent canvas item this stays the identity and the global point is used directly
	// as the local position.
	Matrix32 inv;
	if (data.parent_canvas_item)
		inv = data.parent_canvas_item->get_global_transform().affine_inverse();
	set_pos(inv.xform(p_point));
}

Point2 Control::get_global_pos() const {
	return get_global_transform().get_origin();
}

Rect2 Control::get_rect() const {
	return Rect2(data.pos_cache, data.size_cache);
}

Rect2 Control::get_global_rect() const {
	// The size is the control's own, so scaling in an ancestor moves the corner but does not
	// change the extent reported here.
	return Rect2(get_global_pos(), data.size_cache);
}

Rect2 Control::get_window_rect() const {
	Rect2 r = get_global_rect();
	if (data.viewport)
		r.pos += data.viewport->get_visible_rect().pos;
	return r;
}

Rect2 Control::get_item_rect() const {
	// The rectangle is in the control's own coordinates, hence the zero origin. Child controls
	// take the extent for their anchors from its size.
	return Rect2(Point2(), data.size_cache);
}

Matrix32 Control::get_transform() const {
	Matrix32 m;
	m.set_origin(data.pos_cache);
	return m;
}

Control *Control::get_parent_control() const {
	return data.parent;
}

void Control::set_area_as_parent_rect(int p_margin) {
	// The anchors are written directly, since set_anchor() would convert old margins that are
	// replaced just below. A margin of 8 in a 200 by 100 parent gives position (8, 8) and size
	// (184, 84).
	data.anchor[MARGIN_LEFT] = ANCHOR_BEGIN;
	data.anchor[MARGIN_TOP] = ANCHOR_BEGIN;
	data.anchor[MARGIN_RIGHT] = ANCHOR_END;
	data.anchor[MARGIN_BOTTOM] = ANCHOR_END;
	for (int i = 0; i < 4; i++)
		data.margin[i] = p_margin;
	_size_changed();
}

// ---- Minimum size ----------------------------------------------------------

Size2 Control::get_minimum_size() const {
	// The script is asked on every call, and the layout and the setters call this often, so the
	// script method should be cheap. Without a script, or when the call fails, the minimum is
	// zero.
	ScriptInstance *si = get_script_instance();
	if (si) {
		Variant::CallError ce;
		Variant s = si->call(SceneStringNames::get_singleton()->get_minimum_size, nullptr, 0, ce);
		if (ce.error == Variant::CallError::CALL_OK)
			return s;
	}
	return Size2();
}

Size2 Control::get_combined_minimum_size() const {
	// The larger value wins on each axis separately: (40, 10) with a custom (20, 30) gives (40,
	// 30).
	Size2 min = get_minimum_size();
	Size2 custom = data.custom_minimum_size;
	return Size2(MAX(min.x, custom.x), MAX(min.y, custom.y));
}

void Control::set_custom_minimum_size(const Size2 &p_custom) {
	ERR_FAIL_COND(!control_layout_finite(p_custom));
	if (p_custom == data.custom_minimum_size)
		return;
	data.custom_minimum_size = p_custom;
	minimum_size_changed();
}

Size2 Control::get_custom_minimum_size() const {
	return data.custom_minimum_size;
}

void Control::minimum_size_changed() {
	// A pending control also stops the climb through the parents, as they were already told when
	// its flag was set.
	if (!is_inside_tree() || data.pending_min_size_update)
		return;

	// One deferred update per control until it runs, however many changes
	// come first; the ancestors up to a top-level control follow at once.
	data.pending_min_size_update = true;
	// The call is queued by name, so the method must stay registered under exactly this string.
	MessageQueue::get_singleton()->push_call(this, "_update_minimum_size");

	if (!is_toplevel_control() && data.parent)
		data.parent->minimum_size_changed();
}

void Control::_update_minimum_size() {
	if (!is_inside_tree())
		return;

	data.pending_min_size_update = false;
	Size2 min = get_combined_minimum_size();
	// Only a minimum that the current size no longer meets needs a new layout. The signal below is
	// sent either way, and after the layout, so listeners read the updated size.
	if (min.x > data.size_cache.x || min.y > data.size_cache.y)
		_size_changed();

	emit_signal(SceneStringNames::get_singleton()->minimum_size_changed);
}

// ---- Size flags ------------------------------------------------------------

void Control::set_h_size_flags(int p_flags) {
	// Setting the same flags again stays silent, so listeners are not made to react for nothing.
	// Both axes and the stretch ratio share one signal, which does not tell which of them changed.
	if (data.h_size_flags == p_flags)
		return;
	data.h_size_flags = p_flags;
	emit_signal(SceneStringNames::get_singleton()->size_flags_changed);
}

int Control::get_h_size_flags() const {
	return data.h_size_flags;
}

void Control::set_v_size_flags(int p_flags) {
	if (data.v_size_flags == p_flags)
		return;
	data.v_size_flags = p_flags;
	emit_signal(SceneStringNames::get_singleton()->size_flags_changed);
}

int Control::get_v_size_flags() const {
	return data.v_size_flags;
}

void Control::set_stretch_ratio(float p_ratio) {
	// A NaN never equals anything, so it always counts as a change.
	if (data.expand == p_ratio)
		return;
	data.expand = p_ratio;
	emit_signal(SceneStringNames::get_singleton()->size_flags_changed);
}

float Control::get_stretch_ratio() const {
	return data.expand;
}

// ---- Editing hooks ---------------------------------------------------------

Variant Control::edit_get_state() const {
	return get_rect();
}

void Control::edit_set_state(const Variant &p_state) {
	// The state is the rectangle from edit_get_state(). Anchors are not part of it, so the margins
	// are recomputed under whatever anchors are set now.
	Rect2 state = p_state;
	// Position goes first because set_size() measures the right and bottom sides from the left and
	// top ones.
	set_pos(state.pos);
	set_size(state.size);
}

void Control::edit_set_rect(const Rect2 &p_edit_rect) {
	// Snapping rounds to the nearest pixel, where the layout alone would floor: an edited x of
	// 10.6 ends at 11, not 10.
	set_pos(p_edit_rect.pos.snapped(Vector2(1, 1)));
	set_size(p_edit_rect.size.snapped(Vector2(1, 1)));
}

Size2 Control::edit_get_minimum_size() const {
	return get_combined_minimum_size();
}
