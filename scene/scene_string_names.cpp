/*************************************************************************/
/*  scene_string_names.cpp                                               */
/*************************************************************************/
#include "scene/scene_string_names.h"

#include "core/os/memory.h"

// Builds and tears down the single table of interned scene names. create() allocates it, the
// constructor fills each member from a string literal, and get_singleton() hands the table out
// until free() deletes it. A new name needs both a member in the class and an entry in the
// constructor's list: with the entry left out the code still compiles, but the member is
// default-constructed and holds no text. Members are initialised in the order the class declares
// them, whatever the order of the list, so keep the two in step.
SceneStringNames *SceneStringNames::singleton = nullptr;

// Literals are wrapped, not copied: they outlive every name made from them.
SceneStringNames::SceneStringNames() :
		dot(StaticCString::create(".")),
		doubledot(StaticCString::create("..")),
		enter_tree(StaticCString::create("enter_tree")),
		exit_tree(StaticCString::create("exit_tree")),
		_enter_tree(StaticCString::create("_enter_tree")),
		_exit_tree(StaticCString::create("_exit_tree")),
		_ready(StaticCString::create("_ready")),
		_process(StaticCString::create("_process")),
		_fixed_process(StaticCString::create("_fixed_process")),
		draw(StaticCString::create("draw")),
		_draw(StaticCString::create("_draw")),
		hide(StaticCString::create("hide")),
		visibility_changed(StaticCString::create("visibility_changed")),
		item_rect_changed(StaticCString::create("item_rect_changed")),
		frame_changed(StaticCString::create("frame_changed")),
		update(StaticCString::create("update")),
		resized(StaticCString::create("resized")),
		size_flags_changed(StaticCString::create("size_flags_changed")),
		minimum_size_changed(StaticCString::create("minimum_size_changed")),
		focus_enter(StaticCString::create("focus_enter")),
		focus_exit(StaticCString::create("focus_exit")),
		mouse_enter(StaticCString::create("mouse_enter")),
		mouse_exit(StaticCString::create("mouse_exit")),
		input_event(StaticCString::create("input_event")),
		_input_event(StaticCString::create("_input_event")),
		has_point(StaticCString::create("has_point")),
		get_drag_data(StaticCString::create("get_drag_data")),
		can_drop_data(StaticCString::create("can_drop_data")),
		drop_data(StaticCString::create("drop_data")),
		get_minimum_size(StaticCString::create("get_minimum_size")),
		sort_children(StaticCString::create("sort_children")),
		_pressed(StaticCString::create("_pressed")),
		_toggled(StaticCString::create("_toggled")),
		line_separation(StaticCString::create("line_separation")),
		body_enter(StaticCString::create("body_enter")),
		body_exit(StaticCString::create("body_exit")),
		body_enter_shape(StaticCString::create("body_enter_shape")),
		body_exit_shape(StaticCString::create("body_exit_shape")),
		area_enter(StaticCString::create("area_enter")),
		area_exit(StaticCString::create("area_exit")),
		area_enter_shape(StaticCString::create("area_enter_shape")),
		area_exit_shape(StaticCString::create("area_exit_shape")),
		_body_enter_tree(StaticCString::create("_body_enter_tree")),
		_body_exit_tree(StaticCString::create("_body_exit_tree")),
		_area_enter_tree(StaticCString::create("_area_enter_tree")),
		_area_exit_tree(StaticCString::create("_area_exit_tree")),
		_mouse_enter(StaticCString::create("_mouse_enter")),
		_mouse_exit(StaticCString::create("_mouse_exit")),
		enter_screen(StaticCString::create("enter_screen")),
		exit_screen(StaticCString::create("exit_screen")),
		enter_viewport(StaticCString::create("enter_viewport")),
		exit_viewport(StaticCString::create("exit_viewport")),
		enter_camera(StaticCString::create("enter_camera")),
		exit_camera(StaticCString::create("exit_camera")),
		_enter_world(StaticCString::create("_enter_world")),
		_exit_world(StaticCString::create("_exit_world")),
		_im_update(StaticCString::create("_im_update")),
		_queue_update(StaticCString::create("_queue_update")),
		baked_light_changed(StaticCString::create("baked_light_changed")),
		_baked_light_changed(StaticCString::create("_baked_light_changed")),
		offset(StaticCString::create("offset")),
		unit_offset(StaticCString::create("unit_offset")),
		rotation_mode(StaticCString::create("rotation_mode")),
		rotate(StaticCString::create("rotate")),
		v_offset(StaticCString::create("v_offset")),
		h_offset(StaticCString::create("h_offset")),
		changed(StaticCString::create("changed")),
		_shader_changed(StaticCString::create("_shader_changed")),
		shader_shader(StaticCString::create("shader/shader")),
		shading_mode(StaticCString::create("shader/shading_mode")),
		updated(StaticCString::create("updated")),
		finished(StaticCString::create("finished")),
		animation_changed(StaticCString::create("animation_changed")),
		play_play(StaticCString::create("play/play")) {
}

// Calls are not counted. After create(), create(), free() the table is gone, because the second
// call added nothing and a single free() ends it. The test and the assignment take no lock, so
// create() and free() must not overlap each other or any reader.
void SceneStringNames::create() {
	// A second registration keeps the table it finds: replacing it would
	// lose the first one, and every name in it is the same anyway.
	if (singleton)
		return;
	// The pointer is stored only once the constructor has returned, so get_singleton() still
	// answers null while the names are being made.
	singleton = memnew(SceneStringNames);
}

// Pointers and references to the table or its members, kept from get_singleton(), dangle after
// this call. Copy a StringName that has to last longer.
void SceneStringNames::free() {
	// Without a table there is nothing to delete, so a call before create(), or a second call in a
	// row, has no effect.
	if (singleton)
		memdelete(singleton);
	// The reset also lets create() build a new table later. With the old pointer left in place,
	// create() would take the deleted table for a live one and return early.
	singleton = nullptr;
}
