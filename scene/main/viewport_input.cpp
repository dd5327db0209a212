/*************************************************************************/
/*  viewport_input.cpp                                                   */
/*************************************************************************/
// Input of a viewport: events arrive from the scene tree in window pixels,
// are made local (the viewport's canvas-layer coordinates) and go to the
// nodes of this viewport's input groups; pointer events nobody handled are
// kept for physics picking, run once per physics step.
//
//   window point --P--> viewport pixels --final^-1--> local point
//
// P undoes the viewport's place in its parent (or, for a render target, the
// screen rectangle it is shown in); final is stretch * global canvas. The
// canvas transform is left out on purpose: 2D nodes apply it themselves.

#include "core/os/input.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/3d/camera.h"
#include "scene/3d/collision_object.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"

Matrix32 Viewport::_get_input_pre_xform() const {
	Matrix32 pre_xf;
	if (render_target) {
		// Kept unspaced: the conditions are reported as written.
		ERR_FAIL_COND_V(to_screen_rect.size.x==0, pre_xf);
		ERR_FAIL_COND_V(to_screen_rect.size.y==0, pre_xf);
		pre_xf.set_origin(-to_screen_rect.pos);
		// Scales the translation too: p -> (p - screen pos) * ratio.
		pre_xf.scale(rect.size / to_screen_rect.size);
	} else {
		pre_xf.set_origin(-rect.pos);
	}
	return pre_xf;
}

Matrix32 Viewport::_get_input_xform() const {
	// P first, then the inverse final transform.
	return get_final_transform().affine_inverse() * _get_input_pre_xform();
}

// Integer fields truncate toward zero, past the int range to its nearest
// end (a plain conversion of those is undefined); float fields take the value.
static inline void vp_store(int &r_field, real_t p_value) {
	r_field = Point2i::truncate(p_value);
}

static inline void vp_store(float &r_field, real_t p_value) {
	r_field = p_value;
}

// A position pair takes the whole transform.
template <class T>
static inline void vp_xform_position(const Matrix32 &p_xform, T &r_x, T &r_y) {
	Vector2 v = p_xform.xform(Vector2(r_x, r_y));
	vp_store(r_x, v.x);
	vp_store(r_y, v.y);
}

// A motion or speed pair takes the basis only: moving the origin does not change it.
template <class T>
static inline void vp_xform_motion(const Matrix32 &p_xform, T &r_x, T &r_y) {
	Vector2 v = p_xform.basis_xform(Vector2(r_x, r_y));
	vp_store(r_x, v.x);
	vp_store(r_y, v.y);
}

void Viewport::_make_input_local(InputEvent &r_event) const {
	Matrix32 ai = _get_input_xform();
	// Positions take the whole transform, motions and speeds its basis only;
	// integer fields truncate toward zero.
	switch (r_event.type) {
		case InputEvent::MOUSE_BUTTON: {
			InputEventMouseButton &mb = r_event.mouse_button;
			vp_xform_position(ai, mb.x, mb.y);
			vp_xform_position(ai, mb.global_x, mb.global_y);
		} break;
		case InputEvent::MOUSE_MOTION: {
			InputEventMouseMotion &mm = r_event.mouse_motion;
			vp_xform_position(ai, mm.x, mm.y);
			vp_xform_position(ai, mm.global_x, mm.global_y);
			vp_xform_motion(ai, mm.relative_x, mm.relative_y);
			vp_xform_motion(ai, mm.speed_x, mm.speed_y);
		} break;
		case InputEvent::SCREEN_TOUCH: {
			InputEventScreenTouch &st = r_event.screen_touch;
			vp_xform_position(ai, st.x, st.y);
		} break;
		case InputEvent::SCREEN_DRAG: {
			InputEventScreenDrag &sd = r_event.screen_drag;
			vp_xform_position(ai, sd.x, sd.y);
			vp_xform_motion(ai, sd.relative_x, sd.relative_y);
			vp_xform_motion(ai, sd.speed_x, sd.speed_y);
		} break;
		default:
			break;
	}
}

void Viewport::_vp_input(const InputEvent &p_ev) {
	// A render target not shown on screen has no window area to take input from.
	if (render_target && to_screen_rect == Rect2())
		return;
	InputEvent ev = p_ev;
	_make_input_local(ev);
	input(ev);
}

void Viewport::_vp_unhandled_input(const InputEvent &p_ev) {
	if (render_target && to_screen_rect == Rect2())
		return;
	InputEvent ev = p_ev;
	_make_input_local(ev);
	unhandled_input(ev);
}

void Viewport::input(const InputEvent &p_event) {
	ERR_FAIL_COND(!is_inside_tree());
	SceneTree *tree = get_tree();
	tree->_call_input_pause(input_group, "_input", p_event);
	// GUI roots see every event, handled or not: a control may need the
	// release of a press another node took.
	tree->call_group(SceneTree::GROUP_CALL_REVERSE | SceneTree::GROUP_CALL_REALTIME | SceneTree::GROUP_CALL_MULIILEVEL, gui_input_group, "_gui_input", p_event);
}

void Viewport::unhandled_input(const InputEvent &p_event) {
	ERR_FAIL_COND(!is_inside_tree());
	SceneTree *tree = get_tree();
	tree->_call_input_pause(unhandled_input_group, "_unhandled_input", p_event);
	if (!tree->input_handled && p_event.type == InputEvent::KEY)
		tree->_call_input_pause(unhandled_key_input_group, "_unhandled_key_input", p_event);

	if (physics_object_picking && !tree->input_handled) {
		switch (p_event.type) {
			case InputEvent::MOUSE_BUTTON:
			case InputEvent::MOUSE_MOTION:
			case InputEvent::SCREEN_DRAG:
			case InputEvent::SCREEN_TOUCH:
				physics_picking_events.push_back(p_event);
				break;
			default:
				break;
		}
	}
}

void Viewport::warp_mouse(const Vector2 &p_pos) {
	ERR_FAIL_COND(!Input::get_singleton());
	Vector2 window_pos = _get_input_xform().affine_inverse().xform(p_pos);
	Input::get_singleton()->warp_mouse_pos(window_pos);
}

Vector2 Viewport::get_camera_coords(const Vector2 &p_viewport_coords) const {
	return get_final_transform().xform(p_viewport_coords);
}

Size2 Viewport::get_camera_rect_size() const {
	return last_vp_rect.size;
}

/* ---------------------------------------------------------------------- */
/*  Physics picking                                                       */
/* ---------------------------------------------------------------------- */

void Viewport::set_physics_object_picking(bool p_enable) {
	physics_object_picking = p_enable;
	// Picking runs on the fixed-process notification, so it costs nothing
	// while off.
	set_fixed_process(p_enable);
	if (!p_enable)
		physics_picking_events.clear();
}

bool Viewport::get_physics_object_picking() const {
	return physics_object_picking;
}

// The ray picking casts from the camera through a point: as far as any
// scene reaches.
static const float VIEWPORT_PICK_RAY_LENGTH = 10000;

void Viewport::_test_new_mouseover(ObjectID p_id) {
	if (p_id == physics_object_over)
		return;
	if (physics_object_over) {
		CollisionObject *co = Object::cast_to<CollisionObject>(ObjectDB::get_instance(physics_object_over));
		if (co)
			co->_mouse_exit();
	}
	if (p_id) {
		CollisionObject *co = Object::cast_to<CollisionObject>(ObjectDB::get_instance(p_id));
		if (co)
			co->_mouse_enter();
	}
	physics_object_over = p_id;
}

// The query state of this viewport's 3D space; null without a server, a
// world with a space, or outside the server's query phase.
static PhysicsDirectSpaceState *viewport_space_state(const Viewport *p_viewport) {
	if (!PhysicsServer::get_singleton())
		return nullptr;
	Ref<World> world = p_viewport->find_world();
	if (world.is_null() || !world->get_space().is_valid())
		return nullptr;
	return PhysicsServer::get_singleton()->space_get_direct_state(world->get_space());
}

// The query state of this viewport's 2D space, fetched once per picking
// run; null as for 3D.
static Physics2DDirectSpaceState *viewport_space_state_2d(const Viewport *p_viewport) {
	if (!Physics2DServer::get_singleton())
		return nullptr;
	Ref<World2D> world = p_viewport->find_world_2d();
	if (world.is_null() || !world->get_space().is_valid())
		return nullptr;
	return Physics2DServer::get_singleton()->space_get_direct_state(world->get_space());
}

// At most this many 2D objects see one pointer event.
static const int VIEWPORT_PICK_2D_MAX = 64;

void Viewport::_pick_2d(Physics2DDirectSpaceState *p_space, const InputEvent &p_event, const Vector2 &p_pos) {
	// Every entry hit in this run carries its frame; an entry with an older
	// one was not under this event and is left below.
	const uint64_t frame = (uint64_t)get_tree()->get_frame();
	// Local points are canvas-layer coordinates; the 2D world lies behind
	// the canvas transform.
	Vector2 point = get_canvas_transform().affine_inverse().xform(p_pos);
	Physics2DDirectSpaceState::ShapeResult hits[VIEWPORT_PICK_2D_MAX];
	int count = p_space->intersect_point(point, hits, VIEWPORT_PICK_2D_MAX, Set<RID>(), 0xFFFFFFFF, 0xFFFFFFFF);

	for (int i = 0; i < count; i++) {
		// By ID, not by the query's pointer: a handler called for an
		// earlier hit (or this object's own enter) may have freed it.
		ObjectID id = hits[i].collider_id;
		CollisionObject2D *co = id ? Object::cast_to<CollisionObject2D>(ObjectDB::get_instance(id)) : nullptr;
		if (!co)
			continue;
		Map<ObjectID, uint64_t>::Element *e = physics_2d_mouseover.find(id);
		if (e) {
			e->value() = frame;
		} else {
			physics_2d_mouseover.insert(id, frame);
			co->_mouse_enter();
			co = Object::cast_to<CollisionObject2D>(ObjectDB::get_instance(id));
			if (!co)
				continue;
		}
		co->_input_event(this, p_event, hits[i].shape);
	}

	// Collected first: the exit handlers run with the map left whole.
	Vector<ObjectID> left;
	for (Map<ObjectID, uint64_t>::Element *e = physics_2d_mouseover.front(); e; e = e->next()) {
		if (e->value() != frame)
			left.push_back(e->key());
	}
	for (int i = 0; i < left.size(); i++) {
		CollisionObject2D *co = Object::cast_to<CollisionObject2D>(ObjectDB::get_instance(left[i]));
		if (co)
			co->_mouse_exit();
		physics_2d_mouseover.erase(left[i]);
	}
}

static bool viewport_is_left_press(const InputEvent &p_event) {
	return p_event.type == InputEvent::MOUSE_BUTTON && p_event.mouse_button.button_index == BUTTON_LEFT && p_event.mouse_button.pressed;
}

void Viewport::_process_picking() {
	// Each event goes to the 2D objects under it first, then to the 3D
	// drag capture or the object its camera ray meets.
	Physics2DDirectSpaceState *space_2d = viewport_space_state_2d(this);
	const Vector2 none(1e20, 1e20);
	Vector2 last_pos = none;
	ObjectID last_id = 0;
	PhysicsDirectSpaceState::RayResult result;
	bool motion_seen = false;

	while (!physics_picking_events.empty()) {
		InputEvent ev = physics_picking_events.front()->get();
		physics_picking_events.pop_front();

		Vector2 pos;
		switch (ev.type) {
			case InputEvent::MOUSE_MOTION:
				pos = Vector2(ev.mouse_motion.x, ev.mouse_motion.y);
				motion_seen = true;
				physics_last_mousepos = pos;
				break;
			case InputEvent::MOUSE_BUTTON:
				pos = Vector2(ev.mouse_button.x, ev.mouse_button.y);
				break;
			case InputEvent::SCREEN_TOUCH:
				pos = Vector2(ev.screen_touch.x, ev.screen_touch.y);
				break;
			case InputEvent::SCREEN_DRAG:
				pos = Vector2(ev.screen_drag.x, ev.screen_drag.y);
				break;
			default:
				break;
		}

		// A handler may have taken this viewport out of the tree: its
		// remaining events have no frame to be picked in.
		if (space_2d && is_inside_tree())
			_pick_2d(space_2d, ev, pos);

		// ---- A running drag capture takes the event whole.
		bool captured = false;
		if (physics_object_capture) {
			CollisionObject *co = Object::cast_to<CollisionObject>(ObjectDB::get_instance(physics_object_capture));
			if (!co) {
				physics_object_capture = 0;
			} else {
				co->_input_event(get_camera(), ev, Vector3(), Vector3(), 0);
				captured = true;
				if (ev.type == InputEvent::MOUSE_BUTTON && ev.mouse_button.button_index == BUTTON_LEFT && !ev.mouse_button.pressed)
					physics_object_capture = 0;
			}
		}
		if (captured)
			continue;

		// ---- One ray per position and run.
		if (pos == last_pos) {
			if (last_id) {
				CollisionObject *co = Object::cast_to<CollisionObject>(ObjectDB::get_instance(last_id));
				if (co) {
					co->_input_event(get_camera(), ev, result.position, result.normal, result.shape);
					if (co->get_capture_input_on_drag() && viewport_is_left_press(ev))
						physics_object_capture = last_id;
				}
			}
			continue;
		}

		Camera *camera = get_camera();
		if (!camera)
			continue;
		Vector3 from = camera->project_ray_origin(pos);
		Vector3 dir = camera->project_ray_normal(pos);
		PhysicsDirectSpaceState *space = viewport_space_state(this);
		if (space) {
			ObjectID new_over = 0;
			bool hit = space->intersect_ray(from, from + dir * VIEWPORT_PICK_RAY_LENGTH, result, Set<RID>(), 0xFFFFFFFF, 0xFFFFFFFF);
			CollisionObject *co = hit ? Object::cast_to<CollisionObject>(result.collider) : nullptr;
			if (co) {
				co->_input_event(camera, ev, result.position, result.normal, result.shape);
				// The handler may have freed the node: go on by its ID.
				last_id = result.collider_id;
				new_over = last_id;
				co = Object::cast_to<CollisionObject>(ObjectDB::get_instance(last_id));
				if (co && co->get_capture_input_on_drag() && viewport_is_left_press(ev))
					physics_object_capture = last_id;
			} else {
				last_id = 0;
			}
			if (ev.type == InputEvent::MOUSE_MOTION)
				_test_new_mouseover(new_over);
		}
		last_pos = pos;
	}

	// A pointer standing still still enters and leaves the 3D objects that
	// move under it (2D objects wait for the next event).
	if (!motion_seen && physics_last_mousepos != none) {
		Camera *camera = get_camera();
		PhysicsDirectSpaceState *space = camera ? viewport_space_state(this) : nullptr;
		if (space) {
			Vector3 from = camera->project_ray_origin(physics_last_mousepos);
			Vector3 dir = camera->project_ray_normal(physics_last_mousepos);
			PhysicsDirectSpaceState::RayResult rr;
			ObjectID new_over = 0;
			if (space->intersect_ray(from, from + dir * VIEWPORT_PICK_RAY_LENGTH, rr, Set<RID>(), 0xFFFFFFFF, 0xFFFFFFFF) && Object::cast_to<CollisionObject>(rr.collider))
				new_over = rr.collider_id;
			_test_new_mouseover(new_over);
		}
	}
}
