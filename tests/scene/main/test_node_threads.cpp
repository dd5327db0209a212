/*************************************************************************/
/*  test_node_threads.cpp                                                */
/*************************************************************************/
// Nodes freed by another thread while the main thread deletes their parent:
// each node is deleted once, on the main thread, whichever of the two
// deletions asks first.

#include "scene/main/node_test_support.h"
#include "support/main_thread_scope.h"
#include "support/thread_freeing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace node_test;

namespace {

// Counts its deletions and the thread of the last; while `park` is set,
// its unparenting (inside its parent's deletion) waits until the worker
// says it has freed it.
class ParkedNode : public Node {
	OBJ_TYPE(ParkedNode, Node);

protected:
	void _notification(int p_what) {
		if (p_what != NOTIFICATION_UNPARENTED || !park)
			return;
		unparented = true;
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (!freed_elsewhere.load() && std::chrono::steady_clock::now() < deadline)
			std::this_thread::yield();
	}

public:
	static std::atomic<bool> park;
	static std::atomic<bool> unparented;
	static std::atomic<bool> freed_elsewhere;
	std::atomic<int> *deletions = nullptr;
	std::thread::id *deleted_on = nullptr;

	~ParkedNode() {
		if (deletions)
			(*deletions)++;
		if (deleted_on)
			*deleted_on = std::this_thread::get_id();
	}
};

std::atomic<bool> ParkedNode::park(false);
std::atomic<bool> ParkedNode::unparented(false);
std::atomic<bool> ParkedNode::freed_elsewhere(false);

class NodeThreadsTest : public SceneTestBase {
protected:
	static void SetUpTestSuite() {
		SceneTestBase::SetUpTestSuite();
		ObjectTypeDB::register_type<ParkedNode>();
	}
	void SetUp() override {
		ParkedNode::park = false;
		ParkedNode::unparented = false;
		ParkedNode::freed_elsewhere = false;
	}
};

// The worker's free() lands while the parent's deletion is taking the child
// out (its unparenting waits for it): the child's deletion is handed to the
// main thread, the parent's own request for it finds it asked for, and the
// flush deletes it once.
TEST_F(NodeThreadsTest, AChildFreedByAThreadWhileItsParentIsDeletedIsDeletedOnceOnTheMainThread) {
	varlo_test::MainThreadScope main(Thread::get_caller_ID());
	std::atomic<int> deletions(0);
	std::thread::id child_deleted_on;
	ParkedNode *parent = make_node<ParkedNode>("P");
	ParkedNode *child = make_node<ParkedNode>("C");
	parent->add_child(child);
	parent->deletions = &deletions;
	child->deletions = &deletions;
	child->deleted_on = &child_deleted_on;
	const ObjectID child_id = child->get_instance_ID();
	ParkedNode::park = true;

	std::thread worker([&]() {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (!ParkedNode::unparented.load() && std::chrono::steady_clock::now() < deadline)
			std::this_thread::yield();
		varlo_test::call_by_id(child_id, "free");
		ParkedNode::freed_elsewhere = true;
	});
	memdelete(parent);
	worker.join();
	EXPECT_TRUE(ParkedNode::unparented.load());
	EXPECT_EQ(deletions.load(), 1); // the parent; the child waits for the flush
	EXPECT_EQ(ObjectDB::lock_instance(child_id), nullptr);
	ObjectDB::flush_handed_deletions();
	EXPECT_EQ(deletions.load(), 2);
	EXPECT_EQ(child_deleted_on, std::this_thread::get_id());
	EXPECT_EQ(ObjectDB::get_instance(child_id), nullptr);
}

// Unsynchronised: a worker frees the children, by ID as a script does, while
// the main thread deletes their parent, round after round. Every node is
// deleted exactly once, and the main thread's flush leaves none behind.
TEST_F(NodeThreadsTest, ChildrenFreedByAThreadAsTheirParentIsDeletedAreEachDeletedOnce) {
	varlo_test::MainThreadScope main(Thread::get_caller_ID());
	const int ROUNDS = 40;
	const int CHILDREN = 48;
	for (int round = 0; round < ROUNDS; round++) {
		SCOPED_TRACE(round);
		std::atomic<int> deletions(0);
		ParkedNode *parent = make_node<ParkedNode>("P");
		parent->deletions = &deletions;
		std::vector<ObjectID> ids;
		for (int i = 0; i < CHILDREN; i++) {
			ParkedNode *c = memnew(ParkedNode);
			c->deletions = &deletions;
			parent->add_child(c);
			ids.push_back(c->get_instance_ID());
		}
		std::atomic<bool> go(false);
		std::thread worker([&]() {
			while (!go.load())
				std::this_thread::yield();
			// From the last child back, to meet the parent's deletion, which
			// takes them from the first.
			for (int i = CHILDREN - 1; i >= 0; i--)
				varlo_test::call_by_id(ids[i], "free");
		});
		go = true;
		memdelete(parent);
		worker.join();
		ObjectDB::flush_handed_deletions();
		EXPECT_EQ(deletions.load(), CHILDREN + 1);
		EXPECT_EQ(ObjectDB::get_handed_deletion_count(), 0);
		for (ObjectID id : ids)
			EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
}

} // namespace
