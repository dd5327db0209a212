/*************************************************************************/
/*  theme_test_env.h                                                     */
/*************************************************************************/
// Shared by the theme and style box tests: a counter of "changed" signals,
// and for the file tests a scratch project whose "game" folder is res://, a
// recording visual server, a message queue and the scene types (with their
// loaders and the PNG decoder) registered for one test, all undone at its
// end.
#ifndef VARLO_TESTS_SCENE_RESOURCES_THEME_TEST_ENV_H
#define VARLO_TESTS_SCENE_RESOURCES_THEME_TEST_ENV_H

#include "core/io/resource_saver.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "drivers/register_driver_types.h"
#include "scene/register_scene_types.h"
#include "servers/fake_visual_server.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>

// Counts the "changed" emissions of what it is connected to.
class ResourceChangeCounter : public Object {
	OBJ_TYPE(ResourceChangeCounter, Object);

public:
	int count = 0;
	void hit() { count++; }
	void watch(Object *p_resource) { p_resource->connect("changed", this, "hit"); }

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("hit", &ResourceChangeCounter::hit); }
};

class ThemeSceneTest : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	FakeVisualServer *vs = nullptr;
	MessageQueue *mq = nullptr;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_theme", false));
		vs = memnew(FakeVisualServer);
		mq = memnew(MessageQueue(256));
		register_scene_types();
		register_core_driver_types();
	}
	void TearDown() override {
		unregister_core_driver_types();
		unregister_scene_types();
		memdelete(mq);
		memdelete(vs);
		project.release();
	}

	// The folder res:// stands for.
	std::string game() const { return project.root() + "/game"; }
	void write(const std::string &p_name, const std::string &p_text) { varlo_test::ScratchProject::write_file(game() + "/" + p_name, p_text); }
	static Error save(const RES &p_res, const String &p_path) {
		varlo_test::OutputCapture quiet; // the binary writer prints every path it writes
		return ResourceSaver::save(p_path, p_res);
	}
};

#endif // VARLO_TESTS_SCENE_RESOURCES_THEME_TEST_ENV_H
