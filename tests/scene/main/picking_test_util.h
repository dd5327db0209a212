/*************************************************************************/
/*  picking_test_util.h                                                  */
/*************************************************************************/
// Shared by the 2D and 3D picking tests: pointer events sent into a scene
// tree as the window sends them, and one fixed step as the frame loop runs
// it over a physics server of either kind.
#ifndef VARLO_TESTS_SCENE_MAIN_PICKING_TEST_UTIL_H
#define VARLO_TESTS_SCENE_MAIN_PICKING_TEST_UTIL_H

#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "scene/main/scene_tree.h"

inline void picking_test_motion(SceneTree *p_tree, int p_x, int p_y) {
	InputEvent ev;
	ev.set_type(InputEvent::MOUSE_MOTION);
	ev.mouse_motion.x = p_x;
	ev.mouse_motion.y = p_y;
	p_tree->input_event(ev);
}

inline void picking_test_button(SceneTree *p_tree, int p_x, int p_y, bool p_pressed, int p_index = BUTTON_LEFT) {
	InputEvent ev;
	ev.set_type(InputEvent::MOUSE_BUTTON);
	ev.mouse_button.x = p_x;
	ev.mouse_button.y = p_y;
	ev.mouse_button.button_index = p_index;
	ev.mouse_button.pressed = p_pressed;
	p_tree->input_event(ev);
}

/// The server's queries open, the tree's fixed step (where picking runs),
/// its deferred calls, then the server's step.
template <class S>
inline void picking_test_step(S *p_server, SceneTree *p_tree, MessageQueue *p_mq) {
	p_server->sync();
	p_server->flush_queries();
	p_tree->iteration(1.0 / 60);
	p_mq->flush();
	p_server->step(1.0 / 60);
}

#endif // VARLO_TESTS_SCENE_MAIN_PICKING_TEST_UTIL_H
