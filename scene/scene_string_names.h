/*************************************************************************/
/*  scene_string_names.h                                                 */
/*************************************************************************/
#ifndef VARLO_SCENE_SCENE_STRING_NAMES_H
#define VARLO_SCENE_SCENE_STRING_NAMES_H

// The interned names the scene classes emit, call and compare on every
// frame: signal names, script callbacks, methods called by name and a few
// property names. Interning them once at start-up means an emit or a
// callback hashes and compares a ready StringName, never a text.
//
// The table lives from the start of scene type registration to the end of
// its unregistration; it is read-only in between, so any thread may read it.
// A member's text is its own name unless the comment gives another.

#include "core/string_db.h"

class SceneStringNames {
	static SceneStringNames *singleton;

	SceneStringNames();

public:
	// Makes the table (the name table must be set up); keeps an existing one.
	static void create();
	// Deletes it; get_singleton() answers null afterwards.
	static void free();
	// The table, or null outside its lifetime.
	static inline SceneStringNames *get_singleton() { return singleton; }

	// Node tree and lifecycle
	StringName dot; // "."
	StringName doubledot; // ".."
	StringName enter_tree;
	StringName exit_tree;
	StringName _enter_tree;
	StringName _exit_tree;
	StringName _ready;
	StringName _process;
	StringName _fixed_process;

	// 2D drawing
	StringName draw;
	StringName _draw;
	StringName hide;
	StringName visibility_changed;
	StringName item_rect_changed;
	StringName frame_changed;
	StringName update;

	// GUI
	StringName resized;
	StringName size_flags_changed;
	StringName minimum_size_changed;
	StringName focus_enter;
	StringName focus_exit;
	StringName mouse_enter;
	StringName mouse_exit;
	StringName input_event;
	StringName _input_event;
	StringName has_point;
	StringName get_drag_data;
	StringName can_drop_data;
	StringName drop_data;
	StringName get_minimum_size;
	StringName sort_children;
	StringName _pressed;
	StringName _toggled;
	StringName line_separation;

	// Physics areas and bodies
	StringName body_enter;
	StringName body_exit;
	StringName body_enter_shape;
	StringName body_exit_shape;
	StringName area_enter;
	StringName area_exit;
	StringName area_enter_shape;
	StringName area_exit_shape;
	StringName _body_enter_tree;
	StringName _body_exit_tree;
	StringName _area_enter_tree;
	StringName _area_exit_tree;
	StringName _mouse_enter;
	StringName _mouse_exit;

	// Visibility notifiers
	StringName enter_screen;
	StringName exit_screen;
	StringName enter_viewport;
	StringName exit_viewport;
	StringName enter_camera;
	StringName exit_camera;

	// 3D nodes
	StringName _enter_world;
	StringName _exit_world;
	StringName _im_update;
	StringName _queue_update;
	StringName baked_light_changed;
	StringName _baked_light_changed;

	// Path followers
	StringName offset;
	StringName unit_offset;
	StringName rotation_mode;
	StringName rotate;
	StringName v_offset;
	StringName h_offset;

	// Resources and players
	StringName changed;
	StringName _shader_changed;
	StringName shader_shader; // "shader/shader"
	StringName shading_mode; // "shader/shading_mode"
	StringName updated;
	StringName finished;
	StringName animation_changed;
	StringName play_play; // "play/play"
};

#endif // VARLO_SCENE_SCENE_STRING_NAMES_H
