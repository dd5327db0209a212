/*************************************************************************/
/*  viewport_test_util.h                                                 */
/*************************************************************************/
// Shared by the Viewport tests: the scene classes registered once, a
// recording server that also hands out a render-target texture and keeps a
// capture, and a fixture that runs a scene tree over it.
#ifndef VARLO_TESTS_SCENE_MAIN_VIEWPORT_TEST_UTIL_H
#define VARLO_TESTS_SCENE_MAIN_VIEWPORT_TEST_UTIL_H

#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/scene_string_names.h"
#include "scene/scene_test_types.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A recording server that answers as one with render targets does: a
// render-target texture per request and the kept capture handed over once.
class ViewportTestServer : public FakeVisualServer {
public:
	RID rt_texture; // what every render target's texture is
	Image kept; // the capture the next get_screen_capture hands over

	ViewportTestServer() {
		rt_texture = texture_create();
		clear_log();
	}
	RID viewport_get_render_target_texture(RID p_viewport) override {
		FakeVisualServer::viewport_get_render_target_texture(p_viewport);
		return rt_texture;
	}
	Image viewport_get_screen_capture(RID p_viewport) override {
		FakeVisualServer::viewport_get_screen_capture(p_viewport);
		Image img = kept;
		kept = Image();
		return img;
	}
};

// Counts the emissions of the signals it is connected to ("_hit").
class ViewportSignalCounter : public Object {
	OBJ_TYPE(ViewportSignalCounter, Object);

public:
	int count = 0;
	void _hit() { count++; }

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("_hit", &ViewportSignalCounter::_hit); }
};

// A recorded RID argument.
inline Variant viewport_test_id(const RID &p_rid) {
	return Variant((int)p_rid.get_id());
}

// One expected server call: name and recorded arguments.
struct ViewportTestCall {
	String name;
	std::vector<Variant> args;
};

// The server's log equals p_expected, call by call.
inline void viewport_test_expect_calls(const FakeVisualServer &p_vs, const std::vector<ViewportTestCall> &p_expected) {
	std::vector<FakeVisualServer::Call> got = p_vs.calls();
	std::string names;
	for (const FakeVisualServer::Call &c : got)
		names += std::string(c.name.utf8().get_data()) + " ";
	ASSERT_EQ(got.size(), p_expected.size()) << names;
	for (size_t i = 0; i < got.size(); i++) {
		SCOPED_TRACE(std::string(p_expected[i].name.utf8().get_data()));
		EXPECT_EQ(got[i].name, p_expected[i].name);
		EXPECT_EQ(got[i].args, p_expected[i].args);
	}
}

// The scene classes and names the tree needs, once per program.
inline void viewport_test_register_once() {
	static bool done = false;
	if (done)
		return;
	done = true;
	scene_test_register_tree_types();
	// Counters live on the stack, which registers nothing by itself.
	ObjectTypeDB::register_type<ViewportSignalCounter>();
}

// The server and the message queue alone, for viewports outside a tree.
class ViewportFixture : public ::testing::Test {
protected:
	ViewportTestServer vs;
	MessageQueue *mq = nullptr;

	void SetUp() override {
		mq = memnew(MessageQueue(64));
		viewport_test_register_once();
		// The first registration made (and dropped) the default theme's
		// pictures in this server; the tests count calls from here.
		vs.clear_log();
	}
	void TearDown() override { memdelete(mq); }
};

// A started scene tree: its root is on screen and nodes added under it
// enter at once. The log is cleared after start-up.
class ViewportTreeFixture : public ViewportFixture {
protected:
	SceneTree *tree = nullptr;
	Viewport *root = nullptr;

	void SetUp() override {
		ViewportFixture::SetUp();
		tree = memnew(SceneTree);
		tree->init();
		root = tree->get_root();
		vs.clear_log();
	}
	void TearDown() override {
		tree->finish();
		memdelete(tree);
		ViewportFixture::TearDown();
	}
};

#endif // VARLO_TESTS_SCENE_MAIN_VIEWPORT_TEST_UTIL_H
