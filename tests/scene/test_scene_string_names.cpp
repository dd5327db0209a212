/*************************************************************************/
/*  test_scene_string_names.cpp                                          */
/*************************************************************************/
#include "scene/scene_string_names.h"

#include <gtest/gtest.h>

TEST(SceneStringNames, TextsAndLifetime) {
	SceneStringNames *previous = SceneStringNames::get_singleton();
	if (previous)
		SceneStringNames::free();
	SceneStringNames::create();
	SceneStringNames *sn = SceneStringNames::get_singleton();
	ASSERT_NE(sn, nullptr);

	// The five whose text differs from the member name, and a sample of the
	// rest, one per group of the table.
	struct Row {
		const StringName *member;
		const char *text;
	} rows[] = {
		{ &sn->dot, "." },
		{ &sn->doubledot, ".." },
		{ &sn->shader_shader, "shader/shader" },
		{ &sn->shading_mode, "shader/shading_mode" },
		{ &sn->play_play, "play/play" },
		{ &sn->_enter_tree, "_enter_tree" },
		{ &sn->_fixed_process, "_fixed_process" },
		{ &sn->item_rect_changed, "item_rect_changed" },
		{ &sn->line_separation, "line_separation" },
		{ &sn->_area_exit_tree, "_area_exit_tree" },
		{ &sn->exit_camera, "exit_camera" },
		{ &sn->_baked_light_changed, "_baked_light_changed" },
		{ &sn->rotation_mode, "rotation_mode" },
		{ &sn->animation_changed, "animation_changed" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		EXPECT_EQ(String(*r.member), String(r.text));
		EXPECT_TRUE(*r.member == StringName(r.text)); // the same interned record
	}

	// Creating again keeps the table (a second registration must not lose it).
	SceneStringNames::create();
	EXPECT_EQ(SceneStringNames::get_singleton(), sn);

	SceneStringNames::free();
	EXPECT_EQ(SceneStringNames::get_singleton(), nullptr);
	if (previous)
		SceneStringNames::create();
}
