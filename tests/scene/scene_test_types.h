/*************************************************************************/
/*  scene_test_types.h                                                   */
/*************************************************************************/
// Shared by the scene test programs: registers, where still missing, the
// classes and names that scene objects under test are made by.
#ifndef VARLO_TESTS_SCENE_SCENE_TEST_TYPES_H
#define VARLO_TESTS_SCENE_SCENE_TEST_TYPES_H

#include "core/object_type_db.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/scene_string_names.h"

// The scene's string names and Node, with its generated-name counter set
// going; what a lone node needs.
inline void scene_test_register_node_types() {
	if (!SceneStringNames::get_singleton())
		SceneStringNames::create();
	if (!ObjectTypeDB::type_exists("Node")) {
		Node::init_node_hrcr();
		ObjectTypeDB::register_type<Node>();
	}
}

// Everything a running scene tree needs: the scene types, the node types,
// Viewport and SceneTree. The default theme made on the way is dropped at
// once: its pictures would live in the visual server of the test that
// registered first, which is gone before the next test runs. A test that
// wants the default theme makes it under its own server.
inline void scene_test_register_tree_types() {
	register_scene_types();
	clear_default_theme();
	scene_test_register_node_types();
	if (!ObjectTypeDB::type_exists("Viewport"))
		ObjectTypeDB::register_type<Viewport>();
	if (!ObjectTypeDB::type_exists("SceneTree"))
		ObjectTypeDB::register_type<SceneTree>();
}

#endif // VARLO_TESTS_SCENE_SCENE_TEST_TYPES_H
