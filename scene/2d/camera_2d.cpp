/*************************************************************************/
/*  camera_2d.cpp                                                        */
/*************************************************************************/
// Camera2D: the view computation and the current-camera handshake over the
// viewport's camera group.
#include "scene/2d/camera_2d.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cmath>

// Turns the node's position into the canvas transform of the nearest viewport above it. Tree entry
// finds that viewport and joins a group named after it; from then on moves, fixed steps and
// several setters run this method, which does nothing unless the camera is current.
// get_camera_transform then applies drag margins, smoothing, zoom, limits and offset in that
// order, and the result goes to the viewport and, as _camera_moved, to the group. The same group
// carries the _make_current call by which one camera takes over and the others drop their flag.
void Camera2D::_update_scroll() {
	if (!is_inside_tree())
		return;
	if (get_tree()->is_editor_hint())
		return;
	if (!current)
		return;

	// Computed once and shared by both receivers, because a second call would advance the
	// smoothing another step.
	const Matrix32 xform = get_camera_transform();
	if (viewport)
		viewport->set_canvas_transform(xform);
	get_tree()->call_group(SceneTree::GROUP_CALL_REALTIME, group_name, "_camera_moved", xform);
}

// Shifts the view so that it lies within the limits, keeping its size. With a right limit of 1000,
// a view from 900 to 1100 moves to start at 800. A mirrored one with position 1100 and width -200
// covers the same area, so its position moves by the same -100, to 1000.
void Camera2D::_clamp_to_limits(Rect2 &r_view) const {
	// A negative zoom mirrors the view, so its rectangle runs backwards
	// from its position: clamp the area it covers and move the view along.
	const Size2 size = r_view.size.abs();
	const Point2 from = Point2(MIN(r_view.pos.x, r_view.pos.x + r_view.size.x), MIN(r_view.pos.y, r_view.pos.y + r_view.size.y));
	Point2 to = from;
	if (to.x + size.x > limit[MARGIN_RIGHT])
		to.x = limit[MARGIN_RIGHT] - size.x;
	if (to.y + size.y > limit[MARGIN_BOTTOM])
		to.y = limit[MARGIN_BOTTOM] - size.y;
	// Left and top are tested last, so they win when the view is larger than the limits: a width
	// of 1200 between 0 and 1000 first gives -200, then 0.
	if (to.x < limit[MARGIN_LEFT])
		to.x = limit[MARGIN_LEFT];
	if (to.y < limit[MARGIN_TOP])
		to.y = limit[MARGIN_TOP];
	r_view.pos += to - from;
}

// Not a plain getter: a call updates camera_pos, smoothed_camera_pos and camera_screen_center, and
// advances the smoothing by one step. Outside the tree it returns the identity and changes
// nothing.
Matrix32 Camera2D::get_camera_transform() {
	if (!get_tree())
		return Matrix32();

	const Size2 screen_size = get_viewport_rect().size;
	const Point2 new_camera_pos = get_global_transform().get_origin();
	Point2 ret_camera_pos;

	// The first update after entering the tree jumps straight to the node, so the view does not
	// glide or drag in from an old position.
	if (first) {
		first = false;
		camera_pos = new_camera_pos;
		smoothed_camera_pos = new_camera_pos;
		ret_camera_pos = new_camera_pos;
	} else {
		if (centered) {
			// With dragging on, camera_pos stays put while the node moves within a band and is
			// then pulled along by its edge. For a screen 1000 wide and margins of 0.2 the band
			// reaches 100 to each side: with the node at 500, a camera at 300 is pulled to 400,
			// while one at 450 stays.
			if (h_drag_enabled) {
				camera_pos.x = MIN(camera_pos.x, new_camera_pos.x + screen_size.x * 0.5 * drag_margin[MARGIN_RIGHT]);
				camera_pos.x = MAX(camera_pos.x, new_camera_pos.x - screen_size.x * 0.5 * drag_margin[MARGIN_LEFT]);
			} else {
				const float m = h_ofs < 0 ? drag_margin[MARGIN_RIGHT] : drag_margin[MARGIN_LEFT];
				camera_pos.x = new_camera_pos.x + h_ofs * screen_size.x * 0.5 * m;
			}
			if (v_drag_enabled) {
				camera_pos.y = MIN(camera_pos.y, new_camera_pos.y + screen_size.y * 0.5 * drag_margin[MARGIN_BOTTOM]);
				camera_pos.y = MAX(camera_pos.y, new_camera_pos.y - screen_size.y * 0.5 * drag_margin[MARGIN_TOP]);
			} else {
				// Without dragging, v_ofs places the camera inside the vertical band directly. On
				// a screen 600 high with margins of 0.2, -1 puts it 60 above the node and 0.5 puts
				// it 30 below.
				const float m = v_ofs < 0 ? drag_margin[MARGIN_TOP] : drag_margin[MARGIN_BOTTOM];
				camera_pos.y = new_camera_pos.y + v_ofs * screen_size.y * 0.5 * m;
			}
		} else {
			// Drag margins are measured around a centre, so a camera that
			// puts its corner on the node has none: it follows the node
			// exactly instead of freezing where it first stood.
			camera_pos = new_camera_pos;
		}

		if (smoothing > 0) {
			// Covers a fixed share of the remaining distance each step: a speed of 5 and a step of
			// 0.02 give 0.1, so a gap of 100 shrinks to 90, then 81.
			const float c = smoothing * get_fixed_process_delta_time();
			smoothed_camera_pos = ((new_camera_pos - smoothed_camera_pos) * c) + smoothed_camera_pos;
			ret_camera_pos = smoothed_camera_pos;
		} else {
			// Kept in step while smoothing is off, so that switching it on later starts from the
			// present position.
			smoothed_camera_pos = camera_pos;
			ret_camera_pos = camera_pos;
		}
	}

	// Distance from the view's corner to the camera position, in canvas units. A 1000 by 600
	// screen at zoom 2 shows 2000 by 1200 units, so the corner lies (1000, 600) before the centre.
	Point2 screen_offset = centered ? (screen_size * 0.5 * zoom) : Point2();
	const float angle = get_global_transform().get_rotation();
	if (rotating)
		screen_offset = screen_offset.rotated(angle);

	// The view covers the viewport's pixels times the zoom in canvas units;
	// the limits and the reported centre must measure that area, not the
	// pixel size, or a zoomed camera would see past its limits.
	Rect2 screen_rect(-screen_offset + ret_camera_pos, screen_size * zoom);
	_clamp_to_limits(screen_rect);
	// The offset is added to the clamped view, so it acts at once even when the camera is far past
	// a limit. A view 200 wide wanting to start at 900 under a right limit of 1000 is held at 800,
	// and an offset of -50 gives 750; added before the clamp it would be swallowed. The second
	// clamp keeps the offset from leaving the limits.
	if (offset != Vector2()) {
		screen_rect.pos += offset;
		_clamp_to_limits(screen_rect);
	}

	camera_screen_center = screen_rect.pos + screen_rect.size * 0.5;

	// Builds the placement of the view in the canvas, then inverts it to map canvas to screen.
	// Unrotated, with zoom 2 and the view starting at x = 100, canvas x = 300 lands on screen x =
	// 100. The inverse exists because set_zoom refuses zero.
	Matrix32 xform;
	if (rotating)
		xform.set_rotation(angle);
	xform.scale_basis(zoom);
	xform.set_origin(screen_rect.pos);
	return xform.affine_inverse();
}

void Camera2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_FIXED_PROCESS: {
			_update_scroll();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			// While fixed processing runs, each step updates the view anyway, and an extra update
			// here would advance the smoothing twice.
			if (!is_fixed_processing())
				_update_scroll();
		} break;
		// The viewport and group names must be set before _update_scroll, which uses both. If no
		// ancestor is a viewport, the pointer stays null and the group name is built from an empty
		// RID.
		case NOTIFICATION_ENTER_TREE: {
			viewport = nullptr;
			for (Node *n = this; n; n = n->get_parent()) {
				viewport = Object::cast_to<Viewport>(n);
				if (viewport)
					break;
			}
			canvas = get_canvas();
			const RID vp = viewport ? viewport->get_viewport() : RID();
			group_name = String("__cameras_") + itos(vp.get_id());
			canvas_group_name = String("__cameras_c") + itos(canvas.get_id());
			add_to_group(group_name);
			add_to_group(canvas_group_name);
			_update_scroll();
			// Set after the update, so the next one snaps to the node again instead of dragging or
			// smoothing from the position taken during entry.
			first = true;
		} break;
		// A current camera gives the viewport back an identity transform, which has to happen
		// before the pointer is dropped. The current flag is kept, so a camera that enters again
		// takes the view once more.
		case NOTIFICATION_EXIT_TREE: {
			if (is_current() && viewport)
				viewport->set_canvas_transform(Matrix32());
			remove_from_group(group_name);
			remove_from_group(canvas_group_name);
			viewport = nullptr;
		} break;
	}
}

void Camera2D::set_offset(const Vector2 &p_offset) {
	offset = p_offset;
	_update_scroll();
}

Vector2 Camera2D::get_offset() const {
	return offset;
}

void Camera2D::set_centered(bool p_centered) {
	centered = p_centered;
	_update_scroll();
}

bool Camera2D::is_centered() const {
	return centered;
}

void Camera2D::set_rotating(bool p_rotating) {
	rotating = p_rotating;
	_update_scroll();
}

bool Camera2D::is_rotating() const {
	return rotating;
}

// Runs on every camera of the group. The one passed in sets its flag and redraws the view; the
// rest only clear theirs, and a null argument clears them all.
void Camera2D::_make_current(Object *p_which) {
	if (p_which == this) {
		current = true;
		_update_scroll();
	} else {
		current = false;
	}
}

// Setter behind the "current" property. True goes through make_current and so unseats the other
// cameras; false clears this flag alone and leaves the others as they are.
void Camera2D::_set_current(bool p_current) {
	if (p_current)
		make_current();
	current = p_current;
}

bool Camera2D::is_current() const {
	return current;
}

// Outside the tree there is no group to call, so only the flag is set, and tree entry then applies
// the view.
void Camera2D::make_current() {
	if (!is_inside_tree()) {
		current = true;
		return;
	}
	get_tree()->call_group(SceneTree::GROUP_CALL_REALTIME, group_name, "_make_current", this);
}

// The null argument matches no camera, so the whole group ends up without a current one. The
// viewport keeps the transform it was last given.
void Camera2D::clear_current() {
	current = false;
	if (is_inside_tree())
		get_tree()->call_group(SceneTree::GROUP_CALL_REALTIME, group_name, "_make_current", (Object *)nullptr);
}

// A margin outside 0 to 3 is refused. A new limit shows at the next update, as do new drag margins
// and h/v offsets; force_update_scroll applies them at once.
void Camera2D::set_limit(Margin p_margin, int p_limit) {
	ERR_FAIL_INDEX(p_margin, 4);
	limit[p_margin] = p_limit;
}

int Camera2D::get_limit(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0);
	return limit[p_margin];
}

void Camera2D::set_drag_margin(Margin p_margin, float p_drag_margin) {
	ERR_FAIL_INDEX(p_margin, 4);
	drag_margin[p_margin] = p_drag_margin;
}

float Camera2D::get_drag_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0);
	return drag_margin[p_margin];
}

void Camera2D::set_v_drag_enabled(bool p_enabled) {
	v_drag_enabled = p_enabled;
}

bool Camera2D::is_v_drag_enabled() const {
	return v_drag_enabled;
}

void Camera2D::set_h_drag_enabled(bool p_enabled) {
	h_drag_enabled = p_enabled;
}

bool Camera2D::is_h_drag_enabled() const {
	return h_drag_enabled;
}

void Camera2D::set_v_offset(float p_offset) {
	v_ofs = p_offset;
}

float Camera2D::get_v_offset() const {
	return v_ofs;
}

void Camera2D::set_h_offset(float p_offset) {
	h_ofs = p_offset;
}

float Camera2D::get_h_offset() const {
	return h_ofs;
}

// The position after the drag margins as of the last update, before smoothing, limits and offset.
Vector2 Camera2D::get_camera_pos() const {
	return camera_pos;
}

Vector2 Camera2D::get_camera_screen_center() const {
	return camera_screen_center;
}

// A refused value leaves the old zoom in place. Negative factors pass and mirror the view.
void Camera2D::set_zoom(const Vector2 &p_zoom) {
	// A zero or non-finite zoom leaves no invertible canvas transform.
	ERR_FAIL_COND(p_zoom.x == 0 || p_zoom.y == 0 || !std::isfinite(p_zoom.x) || !std::isfinite(p_zoom.y));
	zoom = p_zoom;
	_update_scroll();
}

Vector2 Camera2D::get_zoom() const {
	return zoom;
}

// Zero or less turns smoothing off along with fixed processing, and the view then follows
// transform changes instead.
void Camera2D::set_follow_smoothing(float p_speed) {
	smoothing = p_speed;
	set_fixed_process(smoothing > 0);
}

float Camera2D::get_follow_smoothing() const {
	return smoothing;
}

void Camera2D::force_update_scroll() {
	_update_scroll();
}

void Camera2D::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("set_offset", &Camera2D::set_offset);
	ObjectTypeDB::bind_method("get_offset", &Camera2D::get_offset);
	ObjectTypeDB::bind_method("set_centered", &Camera2D::set_centered);
	ObjectTypeDB::bind_method("is_centered", &Camera2D::is_centered);
	ObjectTypeDB::bind_method("set_rotating", &Camera2D::set_rotating);
	ObjectTypeDB::bind_method("is_rotating", &Camera2D::is_rotating);
	ObjectTypeDB::bind_method("make_current", &Camera2D::make_current);
	ObjectTypeDB::bind_method("clear_current", &Camera2D::clear_current);
	// The group calls in make_current and clear_current find the method by this bound name.
	ObjectTypeDB::bind_method("_make_current", &Camera2D::_make_current);
	ObjectTypeDB::bind_method("_update_scroll", &Camera2D::_update_scroll);
	ObjectTypeDB::bind_method("_set_current", &Camera2D::_set_current);
	ObjectTypeDB::bind_method("is_current", &Camera2D::is_current);
	ObjectTypeDB::bind_method("set_limit", &Camera2D::set_limit);
	ObjectTypeDB::bind_method("get_limit", &Camera2D::get_limit);
	ObjectTypeDB::bind_method("set_v_drag_enabled", &Camera2D::set_v_drag_enabled);
	ObjectTypeDB::bind_method("is_v_drag_enabled", &Camera2D::is_v_drag_enabled);
	ObjectTypeDB::bind_method("set_h_drag_enabled", &Camera2D::set_h_drag_enabled);
	ObjectTypeDB::bind_method("is_h_drag_enabled", &Camera2D::is_h_drag_enabled);
	ObjectTypeDB::bind_method("set_v_offset", &Camera2D::set_v_offset);
	ObjectTypeDB::bind_method("get_v_offset", &Camera2D::get_v_offset);
	ObjectTypeDB::bind_method("set_h_offset", &Camera2D::set_h_offset);
	ObjectTypeDB::bind_method("get_h_offset", &Camera2D::get_h_offset);
	ObjectTypeDB::bind_method("set_drag_margin", &Camera2D::set_drag_margin);
	ObjectTypeDB::bind_method("get_drag_margin", &Camera2D::get_drag_margin);
	ObjectTypeDB::bind_method("get_camera_pos", &Camera2D::get_camera_pos);
	ObjectTypeDB::bind_method("get_camera_screen_center", &Camera2D::get_camera_screen_center);
	ObjectTypeDB::bind_method("set_zoom", &Camera2D::set_zoom);
	ObjectTypeDB::bind_method("get_zoom", &Camera2D::get_zoom);
	ObjectTypeDB::bind_method("set_follow_smoothing", &Camera2D::set_follow_smoothing);
	ObjectTypeDB::bind_method("get_follow_smoothing", &Camera2D::get_follow_smoothing);
	ObjectTypeDB::bind_method("force_update_scroll", &Camera2D::force_update_scroll);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_offset", "get_offset");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "centered"), "set_centered", "is_centered");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "rotating"), "set_rotating", "is_rotating");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "current"), "_set_current", "is_current");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "smoothing"), "set_follow_smoothing", "get_follow_smoothing");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "zoom"), "set_zoom", "get_zoom");

	// The four limits share one setter and getter; the trailing index is passed as their margin
	// argument.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "limit/left"), "set_limit", "get_limit", MARGIN_LEFT);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "limit/top"), "set_limit", "get_limit", MARGIN_TOP);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "limit/right"), "set_limit", "get_limit", MARGIN_RIGHT);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "limit/bottom"), "set_limit", "get_limit", MARGIN_BOTTOM);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "drag_margin/h_enabled"), "set_h_drag_enabled", "is_h_drag_enabled");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "drag_margin/v_enabled"), "set_v_drag_enabled", "is_v_drag_enabled");

	// The range is a hint for the editor; set_drag_margin itself stores any value.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "drag_margin/left", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_LEFT);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "drag_margin/top", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_TOP);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "drag_margin/right", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_RIGHT);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "drag_margin/bottom", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_BOTTOM);
}

// The default limits are far enough out that ordinary scenes are not clamped. A margin of 0.2 is a
// share of half the screen, so a tenth of its full width or height.
Camera2D::Camera2D() {
	limit[MARGIN_LEFT] = -10000000;
	limit[MARGIN_TOP] = -10000000;
	limit[MARGIN_RIGHT] = 10000000;
	limit[MARGIN_BOTTOM] = 10000000;
	for (float &m : drag_margin)
		m = 0.2;
}
