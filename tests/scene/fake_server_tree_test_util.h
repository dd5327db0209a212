/*************************************************************************/
/*  fake_server_tree_test_util.h                                         */
/*************************************************************************/
// Shared by the scene tests that run a real scene tree over a recording
// visual server: the settings (when the program has none), the server, a
// message queue of the test's own, the registered scene types and a tree
// made and finished around every test, plus the shared event log the
// tests' probe nodes write "<tag>:<what>" entries into.
#ifndef VARLO_TESTS_SCENE_FAKE_SERVER_TREE_TEST_UTIL_H
#define VARLO_TESTS_SCENE_FAKE_SERVER_TREE_TEST_UTIL_H

#include "core/globals.h"
#include "core/message_queue.h"
#include "scene/main/scene_tree.h"
#include "scene/scene_test_types.h"
#include "servers/fake_visual_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// A scene tree over a FakeVisualServer; nodes added under the root enter
/// at once.
class FakeServerTreeTest : public ::testing::Test {
protected:
	FakeVisualServer *vs = nullptr;
	MessageQueue *mq = nullptr;
	Globals *globals = nullptr; ///< made here when the program has none
	SceneTree *tree = nullptr;
	std::vector<std::string> log; ///< what the probes recorded, in order

	/// p_queue_bytes sizes the message queue: small where a test shows
	/// what a frame leaves in it, large where layouts queue many calls.
	explicit FakeServerTreeTest(int p_queue_bytes) :
			queue_bytes(p_queue_bytes) {}

	void SetUp() override {
		if (!Globals::get_singleton())
			globals = memnew(Globals);
		vs = make_server();
		mq = memnew(MessageQueue(queue_bytes));
		static bool registered = false;
		if (!registered) {
			registered = true;
			scene_test_register_tree_types();
		}
		tree = memnew(SceneTree);
		tree->init();
	}

	void TearDown() override {
		tree->finish();
		memdelete(tree);
		mq->flush();
		memdelete(mq);
		memdelete(vs);
		if (globals)
			memdelete(globals);
	}

	/// The server the test runs over; a test may record more.
	virtual FakeVisualServer *make_server() { return memnew(FakeVisualServer); }

	Node *root() { return tree->get_root(); }

	/// Runs the deferred calls queued so far.
	void flush() { mq->flush(); }

	/// The log so far as one line, then forget it.
	std::string take() {
		std::string s;
		for (const std::string &e : log)
			s += (s.empty() ? "" : " ") + e;
		log.clear();
		return s;
	}

private:
	int queue_bytes;
};

#endif // VARLO_TESTS_SCENE_FAKE_SERVER_TREE_TEST_UTIL_H
