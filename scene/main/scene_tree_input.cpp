/*************************************************************************/
/*  scene_tree_input.cpp                                                 */
/*************************************************************************/
// The tree's two window duties: passing each input event to every viewport
// (an input pass, then an unhandled pass unless some node took the event),
// and fitting the root viewport to the window with the stretch settings, so
// that a game made for one resolution fills windows of other sizes.

#include "scene/main/scene_tree.h"

#include "core/math/math_funcs.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "core/script_language.h"
#include "scene/main/viewport.h"
#include "servers/visual_server.h"

// ---- input ----------------------------------------------------------------

void SceneTree::input_event(const InputEvent &p_event) {
	// An editing tool reads the joysticks itself.
	if (editor_hint && (p_event.type == InputEvent::JOYSTICK_MOTION || p_event.type == InputEvent::JOYSTICK_BUTTON))
		return;

	input_handled = false;

	InputEvent ev = p_event;
	ev.ID = ++last_id;

	MainLoop::input_event(ev);

	call_group(GROUP_CALL_REALTIME, "_viewports", "_vp_input", ev);

	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (debugger && debugger->is_remote() && ev.type == InputEvent::KEY && ev.key.pressed && !ev.key.echo && ev.key.scancode == KEY_F8)
		debugger->request_quit();

	// Deferred calls made by the input handlers run before the unhandled pass.
	_flush_ugc();
	MessageQueue::get_singleton()->flush();

	if (input_handled)
		return;

	call_group(GROUP_CALL_REALTIME, "_viewports", "_vp_unhandled_input", ev);
	input_handled = true;
	_flush_ugc();
	MessageQueue::get_singleton()->flush();
}

void SceneTree::input_text(const String &p_text) {
	// No engine node joins "input" for text; controls that take composed
	// text answer the method named by the text.
	call_group(GROUP_CALL_REALTIME | GROUP_CALL_MULIILEVEL, "input", p_text);
}

void SceneTree::set_input_as_handled() {
	input_handled = true;
}

uint32_t SceneTree::get_last_event_id() const {
	return last_id;
}

// ---- screen stretch -------------------------------------------------------

void SceneTree::set_screen_stretch(StretchMode p_mode, StretchAspect p_aspect, const Size2 &p_minsize) {
	stretch_mode = p_mode;
	stretch_aspect = p_aspect;
	stretch_min = Size2i(p_minsize);
	_update_root_rect();
}

void SceneTree::_update_root_rect() {
	if (stretch_mode == STRETCH_MODE_DISABLED) {
		root->set_rect(Rect2(Point2(), last_screen_size));
		return;
	}

	// A design size without area has no aspect ratio to keep; the sizes
	// below would not be finite.
	ERR_FAIL_COND(stretch_min.x <= 0 || stretch_min.y <= 0);

	Size2 desired(stretch_min.x, stretch_min.y);
	OS::VideoMode vm = OS::get_singleton()->get_video_mode(0);
	Size2 video(vm.width, vm.height);

	float viewport_aspect = desired.x / desired.y;
	float video_aspect = video.x / video.y;

	Size2 viewport_size; // the resolution the game renders at
	Size2 screen_size; // the part of the window it covers

	if (stretch_aspect == STRETCH_ASPECT_IGNORE || Math::abs(viewport_aspect - video_aspect) < 0.00001) {
		viewport_size = desired;
		screen_size = video;
	} else if (viewport_aspect < video_aspect) {
		// The window is relatively wider.
		if (stretch_aspect == STRETCH_ASPECT_KEEP_HEIGHT) {
			viewport_size = Size2(desired.y * video_aspect, desired.y);
			screen_size = video;
		} else {
			viewport_size = desired;
			screen_size = Size2(video.y * viewport_aspect, video.y);
		}
	} else {
		// The window is relatively taller.
		if (stretch_aspect == STRETCH_ASPECT_KEEP_WIDTH) {
			viewport_size = Size2(desired.x, desired.x / video_aspect);
			screen_size = video;
		} else {
			viewport_size = desired;
			screen_size = Size2(video.x, video.x / viewport_aspect);
		}
	}

	screen_size = screen_size.floor();
	viewport_size = viewport_size.floor();

	Size2 margin;
	if (screen_size.x < video.x) {
		margin.x = Math::round((video.x - screen_size.x) / 2.0);
		VisualServer::get_singleton()->black_bars_set_margins(margin.x, 0, margin.x, 0);
	} else if (screen_size.y < video.y) {
		margin.y = Math::round((video.y - screen_size.y) / 2.0);
		VisualServer::get_singleton()->black_bars_set_margins(0, margin.y, 0, margin.y);
	} else {
		VisualServer::get_singleton()->black_bars_set_margins(0, 0, 0, 0);
	}

	switch (stretch_mode) {
		case STRETCH_MODE_2D: {
			root->set_as_render_target(false);
			root->set_rect(Rect2(margin, screen_size));
			root->set_size_override_stretch(true);
			root->set_size_override(true, viewport_size, Vector2());
		} break;
		case STRETCH_MODE_VIEWPORT: {
			root->set_rect(Rect2(Point2(), viewport_size));
			root->set_size_override_stretch(false);
			root->set_size_override(false, Size2(), Vector2());
			root->set_as_render_target(true);
			root->set_render_target_update_mode(Viewport::RENDER_TARGET_UPDATE_ALWAYS);
			root->set_render_target_to_screen_rect(Rect2(margin, screen_size));
		} break;
		default:
			break;
	}
}
