/*************************************************************************/
/*  test_scene_tree.cpp                                                  */
/*************************************************************************/
// SceneTree's frame: the order of the fixed step and of the frame, pause,
// quit, window notifications, the delete queue (also from other threads) and
// the debugger's tree request.

#include "scene_tree_test_util.h"

#include "core/os/keyboard.h"
#include "core/script_language.h"
#include "servers/physics/fake_physics_server.h"
#include "servers/physics_2d/fake_physics_2d_server.h"
#include "support/main_thread_scope.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A tree where every part of a frame step has something to do.
class SceneTreeFrameTest : public SceneTreeFixture {
protected:
	// P processes in both steps (each step must call only its own kind), has
	// a moved transform (moved again from its step) and a coalesced call
	// waiting; V stands for a viewport and hears both frame signals; D is
	// queued for deletion; the script is attached and the log emptied.
	// Returns P.
	TreeLogNode *set_up_frame() {
		TreeLogNode *p = add("P");
		TreeLogNode *v = add("V");
		TreeLogNode *d = add("D");
		p->set_fixed_process(true);
		p->set_process(true);
		p->add_to_group("g");
		v->add_to_group("_viewports");
		tree->connect("fixed_frame", v, "on_signal", Node::make_binds("fixed_frame"));
		tree->connect("idle_frame", v, "on_signal", Node::make_binds("idle_frame"));

		// Linked before the frame, flushed only after its signal.
		p->mark_xform();
		p->xform_on_step = true;
		tree->call_group(SceneTree::GROUP_CALL_UNIQUE, "g", "ping", "u");
		d->queue_delete();
		attach_script();
		take();
		return p;
	}
};

} // namespace

TEST_F(SceneTreeFrameTest, IterationRunsItsStepsInOrder) {
	TreeLogNode *p = set_up_frame();
	// The script's answer (true) does not end the run.
	EXPECT_FALSE(tree->iteration(0.25));
	EXPECT_EQ(take(), "P:xform | script:iteration | V:fixed_frame | P:fixed | P:ping u | P:xform | V:update_worlds | D:deleted");
	EXPECT_FLOAT_EQ(tree->get_fixed_process_time(), 0.25f);
	EXPECT_FLOAT_EQ(p->get_fixed_process_delta_time(), 0.25f);
}

TEST_F(SceneTreeFrameTest, IdleRunsItsStepsInOrder) {
	TreeLogNode *p = set_up_frame();
	EXPECT_FALSE(tree->idle(0.5));
	EXPECT_EQ(take(), "script:idle | V:idle_frame | P:xform | P:process | P:ping u | P:xform | V:update_worlds | D:deleted");
	EXPECT_FLOAT_EQ(tree->get_idle_process_time(), 0.5f);
	EXPECT_FLOAT_EQ(p->get_process_delta_time(), 0.5f);
}

TEST_F(SceneTreeFixture, TransformRelinkedDuringItsNotificationWaitsForTheNextFlush) {
	TreeLogNode *a = add("A");
	a->relink_on_xform = true;
	a->mark_xform();
	tree->iteration(0.1); // flushes twice: the relinked node waits for the second
	EXPECT_EQ(take(), "A:xform | A:xform");
	tree->iteration(0.1);
	EXPECT_EQ(take(), "");
}

TEST_F(SceneTreeFixture, FrameCountsFixedStepsOnly) {
	for (int i = 0; i < 3; i++)
		tree->iteration(0.1);
	for (int i = 0; i < 10; i++)
		tree->idle(0.1);
	EXPECT_EQ(tree->get_frame(), 3);
}

TEST_F(SceneTreeFixture, NodeCountFollowsNodesEnteringAndLeaving) {
	TreeLogNode *a = add("A");
	add("B", a);
	EXPECT_EQ(tree->get_node_count(), 3); // the root, A and B
	tree->get_root()->remove_child(a);
	EXPECT_EQ(tree->get_node_count(), 1);
	memdelete(a);
}

TEST_F(SceneTreeFixture, PauseReachesOnlyNodesThatRunWhilePaused) {
	TreeLogNode *a = add("A");
	TreeLogNode *b = add("B", a);
	TreeLogNode *c = add("C");
	TreeLogNode *d = add("D");
	a->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	c->set_pause_mode(Node::PAUSE_MODE_STOP);
	for (TreeLogNode *n : { a, b, c, d })
		n->set_process(true);
	take();

	tree->set_pause(true);
	tree->set_pause(true);
	EXPECT_TRUE(tree->is_paused());
	EXPECT_EQ(take(), "A:paused | B:paused | C:paused | D:paused");

	tree->idle(0.1);
	EXPECT_EQ(take(), "A:process | B:process");

	tree->set_pause(false);
	EXPECT_EQ(take(), "A:unpaused | B:unpaused | C:unpaused | D:unpaused");
	tree->idle(0.1);
	EXPECT_EQ(take(), "A:process | B:process | C:process | D:process");
}

TEST_F(SceneTreeFixture, PauseSwitchesThe2DPhysicsServerOffAndOn) {
	FakePhysics2DServer ps2d;
	tree->set_pause(true);
	tree->set_pause(true); // no change: nothing sent
	tree->set_pause(false);
	ASSERT_EQ(2u, ps2d.calls.size());
	EXPECT_EQ("set_active", ps2d.calls[0].name);
	EXPECT_EQ(Variant(false), ps2d.calls[0].args[0]);
	EXPECT_EQ(Variant(true), ps2d.calls[1].args[0]);
}

TEST_F(SceneTreeFixture, PauseSwitchesThe3DPhysicsServerOffAndOn) {
	FakePhysicsServer ps;
	FakePhysics2DServer ps2d;
	struct Row {
		bool pause;
		std::vector<Variant> sent; // the argument of each set_active
	};
	const Row rows[] = {
		{ true, { false } },
		{ true, {} }, // no change: nothing sent
		{ false, { true } },
		{ false, {} },
		{ true, { false } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.pause);
		ps.calls.clear();
		ps2d.calls.clear();
		tree->set_pause(row.pause);
		std::vector<Variant> sent;
		for (const FakePhysicsServer::Call &call : ps.calls) {
			EXPECT_EQ("set_active", call.name);
			sent.push_back(call.args[0]);
		}
		EXPECT_EQ(row.sent, sent);
		// Both servers follow the pause.
		EXPECT_EQ(row.sent.size(), ps2d.calls.size());
		EXPECT_TRUE(tree->is_paused() == row.pause);
	}
	tree->set_pause(false);
}

namespace {

// Pauses its tree from its process notification.
class TreePausingNode : public TreeLogNode {
	OBJ_TYPE(TreePausingNode, TreeLogNode);

public:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_PROCESS)
			get_tree()->set_pause(true);
	}
};

} // namespace

// A member that pauses the tree during the process walk stops the members
// after it that do not run while paused, in that same walk.
TEST_F(SceneTreeFixture, PausingDuringTheProcessWalkStopsTheRestOfIt) {
	TreePausingNode *a = memnew(TreePausingNode);
	a->tag = "A";
	tree->get_root()->add_child(a);
	TreeLogNode *b = add("B");
	TreeLogNode *c = add("C");
	c->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	for (TreeLogNode *n : { (TreeLogNode *)a, b, c })
		n->set_process(true);
	take();
	tree->idle(0.1);
	EXPECT_EQ(take(), "A:process | A:paused | B:paused | C:paused | C:process");
}

TEST_F(SceneTreeFixture, QuitRequestEndsTheRunOnlyWhenAccepted) {
	struct Row {
		bool accept;
		bool ends;
	} rows[] = { { true, true }, { false, false } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.accept);
		take();
		SceneTree *t = memnew(SceneTree);
		t->set_auto_accept_quit(r.accept);
		t->init();
		TreeLogNode *a = memnew(TreeLogNode);
		a->tag = "A";
		t->get_root()->add_child(a);
		t->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
		EXPECT_EQ(take(), "A:wm7");
		EXPECT_EQ(t->iteration(0.1), r.ends);
		EXPECT_EQ(t->idle(0.1), r.ends);
		t->quit();
		EXPECT_TRUE(t->iteration(0.1));
		t->finish();
		memdelete(t);
	}
}

TEST_F(SceneTreeFixture, WindowNotificationsReachTheirReceivers) {
	TreeLogNode *a = add("A");
	TreeLogNode *b = add("B", a);
	b->add_to_group("input");
	take();
	struct Row {
		int notification;
		const char *log;
	} rows[] = {
		{ MainLoop::NOTIFICATION_WM_FOCUS_IN, "A:wm5 | B:wm5" },
		{ MainLoop::NOTIFICATION_WM_FOCUS_OUT, "A:wm6 | B:wm6" },
		{ MainLoop::NOTIFICATION_WM_UNFOCUS_REQUEST, "B:wm8" },
		{ MainLoop::NOTIFICATION_OS_MEMORY_WARNING, "A:wm9 | B:wm9" },
		{ 42, "" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.notification);
		tree->notification(r.notification);
		EXPECT_EQ(take(), r.log);
	}
	EXPECT_FALSE(tree->iteration(0.1));
}

TEST_F(SceneTreeFixture, TreeChangeSignalsFire) {
	TreeLogNode *w = add("W");
	tree->connect("tree_changed", w, "on_signal", Node::make_binds("tree_changed"));
	take();
	TreeLogNode *a = add("A");
	EXPECT_EQ(take(), "W:tree_changed");
	a->set_name("B");
	EXPECT_EQ(take(), "W:tree_changed");
}

// Every node of a leaving subtree changes the tree once as it goes, and the
// whole move changes it once more on the tree it left and on the tree it
// entered; the version rises with each change.
TEST_F(SceneTreeFixture, SubtreeMovesChangeEachTreeTheyTouch) {
	TreeLogNode *w = add("W");
	TreeLogNode *dest = add("D");
	SceneTree *other = memnew(SceneTree);
	other->init();
	// A subtree of four nodes, outside every tree.
	TreeLogNode *s = memnew(TreeLogNode);
	s->tag = "S";
	for (const char *c : { "A", "B", "C" }) {
		TreeLogNode *n = memnew(TreeLogNode);
		n->tag = c;
		s->add_child(n);
	}
	tree->connect("tree_changed", w, "on_signal", Node::make_binds("tree_changed"));
	other->connect("tree_changed", w, "on_signal", Node::make_binds("other_changed"));
	take();

	struct Row {
		const char *what;
		Node *from; // the parent left, or null
		Node *to; // the parent entered, or null
		int changes; // "tree_changed" from the tree
		int other_changes; // and from the other tree
	} rows[] = {
		{ "add", nullptr, tree->get_root(), 1, 0 },
		{ "move inside the tree", tree->get_root(), dest, 5 + 1, 0 },
		{ "remove", dest, nullptr, 5, 0 },
		{ "add to the other tree", nullptr, other->get_root(), 0, 1 },
		{ "move to the first tree", other->get_root(), tree->get_root(), 1, 5 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		const uint64_t version = SceneTreeTestAccess::version(tree);
		const uint64_t other_version = SceneTreeTestAccess::version(other);
		if (r.from)
			r.from->remove_child(s);
		if (r.to)
			r.to->add_child(s);
		int changes = 0, other_changes = 0;
		for (const std::string &e : log) {
			changes += e == "W:tree_changed";
			other_changes += e == "W:other_changed";
		}
		log.clear();
		EXPECT_EQ(changes, r.changes);
		EXPECT_EQ(other_changes, r.other_changes);
		EXPECT_EQ(SceneTreeTestAccess::version(tree), version + r.changes);
		EXPECT_EQ(SceneTreeTestAccess::version(other), other_version + r.other_changes);
	}
	tree->get_root()->remove_child(s);
	memdelete(s);
	other->finish();
	memdelete(other);
}

// A frame that finds the window at a new size refits the root viewport and
// says so once.
TEST_F(SceneTreeFixture, WindowResizeRefitsTheRootOnce) {
	const OS::VideoMode before = OS::get_singleton()->get_video_mode(0);
	TreeLogNode *w = add("W");
	tree->connect("screen_resized", w, "on_signal", Node::make_binds("screen_resized"));
	tree->idle(0.1);
	take();

	OS::get_singleton()->set_video_mode(OS::VideoMode(800, 600));
	tree->idle(0.1);
	EXPECT_EQ(take(), "W:screen_resized");
	EXPECT_EQ(tree->get_root()->get_rect(), Rect2(0, 0, 800, 600));
	tree->idle(0.1);
	EXPECT_EQ(take(), "");
	OS::get_singleton()->set_video_mode(before);
}

// ---- delete queue ---------------------------------------------------------

TEST_F(SceneTreeFixture, DeletedNodeGetsNoFurtherProcessAndDoubleQueueDeletesOnce) {
	TreeLogNode *e = add("E");
	e->set_process(true);
	e->queue_delete();
	tree->queue_delete(e);
	EXPECT_TRUE(e->is_queued_for_deletion());
	take();
	tree->idle(0.1);
	EXPECT_EQ(take(), "E:process | E:deleted");
	tree->idle(0.1);
	EXPECT_EQ(take(), "");
}

TEST_F(SceneTreeFixture, TheRootAScriptFreesStaysWhileTheTreeRuns) {
	TreeLogNode *e = add("E");
	Viewport *root = tree->get_root();
	{
		varlo_test::OutputCapture cap;
		Variant::CallError ce;
		root->call("free", nullptr, 0, ce);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' data.tree_root ' is true." });
	}
	EXPECT_EQ(tree->get_root(), root);
	EXPECT_EQ(e->get_parent(), root); // nothing below it went either
	tree->idle(0.1);
}

TEST(SceneTreeNotRunning, TheRootAScriptFreesStaysWithTheTree) {
	FakeVisualServer vs;
	MessageQueue *mq = memnew(MessageQueue(64));
	Globals *globals = Globals::get_singleton() ? nullptr : memnew(Globals);
	SceneTree *tree = memnew(SceneTree);
	const ObjectID root = tree->get_root()->get_instance_ID();
	{
		varlo_test::OutputCapture cap;
		Variant::CallError ce;
		tree->get_root()->call("free", nullptr, 0, ce);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' data.tree_root ' is true." });
	}
	ASSERT_NE(ObjectDB::get_instance(root), nullptr);
	tree->set_screen_stretch(SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(4, 3));
	memdelete(tree); // its own deletion of the root goes through
	EXPECT_EQ(ObjectDB::get_instance(root), nullptr);
	memdelete(mq);
	if (globals)
		memdelete(globals);
}

TEST_F(SceneTreeFixture, QueueDeleteNullFails) {
	varlo_test::OutputCapture cap;
	tree->queue_delete(nullptr);
	ASSERT_EQ(cap.errors().size(), 1u);
	EXPECT_EQ(cap.errors()[0], "Parameter ' p_object ' is null.");
}

// An error handler runs under the global lock and may queue deletions,
// which takes the tree's lock inside it; the tree's own report is
// therefore made outside its lock, or the two locks would be taken in
// both orders (ThreadSanitizer reports the inversion).
TEST_F(SceneTreeFixture, QueueDeleteReportsOutsideTheTreesLock) {
	struct Handler {
		SceneTree *tree;
		Object *to_queue;
		static void heard(void *p_self, const char *, const char *, int, const char *, const char *, ErrorHandlerType) {
			Handler *self = static_cast<Handler *>(p_self);
			if (self->to_queue)
				self->tree->queue_delete(self->to_queue);
			self->to_queue = nullptr;
		}
	};
	Object *o = memnew(Object);
	const ObjectID id = o->get_instance_ID();
	Handler handler = { tree, nullptr };
	ErrorHandlerList entry;
	entry.errfunc = &Handler::heard;
	entry.userdata = &handler;
	add_error_handler(&entry);
	{
		varlo_test::OutputCapture cap;
		tree->queue_delete(nullptr);
		// Another report, heard by the handler, which queues.
		handler.to_queue = o;
		ERR_PRINT("heard by the handler");
		EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Parameter ' p_object ' is null.", "heard by the handler" }));
	}
	remove_error_handler(&entry);
	tree->idle(0.1);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST_F(SceneTreeFixture, QueueDeleteFromOtherThreads) {
	const int count = 4;
	Object *objs[count];
	ObjectID ids[count];
	for (int i = 0; i < count; i++) {
		objs[i] = memnew(Object);
		ids[i] = objs[i]->get_instance_ID();
	}
	varlo_test::run_together(count, [&](int i) { tree->queue_delete(objs[i]); });
	for (int i = 0; i < count; i++)
		EXPECT_NE(ObjectDB::get_instance(ids[i]), nullptr);
	tree->idle(0.1);
	for (int i = 0; i < count; i++)
		EXPECT_EQ(ObjectDB::get_instance(ids[i]), nullptr) << i;
}

namespace {

// Counts its deletions.
class TreeCountedObject : public Object {
	OBJ_TYPE(TreeCountedObject, Object);

public:
	static std::atomic<int> deleted;
	~TreeCountedObject() { deleted++; }
};

std::atomic<int> TreeCountedObject::deleted(0);

// A node whose "hold" runs until released, and which records the threads
// its leaving the tree and its deletion ran on.
class TreeHoldingNode : public Node {
	OBJ_TYPE(TreeHoldingNode, Node);

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("hold", &TreeHoldingNode::hold); }
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_EXIT_TREE)
			exited_on = std::this_thread::get_id();
		if (p_what == NOTIFICATION_FIXED_PROCESS)
			processed++;
	}

public:
	std::atomic<bool> inside{ false };
	std::atomic<bool> release{ false };
	static int processed;
	static std::thread::id exited_on;
	static std::thread::id deleted_on;
	void hold() {
		inside = true;
		while (!release.load())
			std::this_thread::yield();
	}
	~TreeHoldingNode() { deleted_on = std::this_thread::get_id(); }
};

std::thread::id TreeHoldingNode::exited_on;
std::thread::id TreeHoldingNode::deleted_on;
int TreeHoldingNode::processed = 0;

} // namespace

// Objects queued for deletion on this thread are freed by a script on
// another (a call of "free") while this thread runs frames: each is deleted
// once, by whichever comes first.
TEST_F(SceneTreeFixture, QueuedObjectsFreedOnAnotherThreadDuringTheFlushAreDeletedOnce) {
	varlo_test::MainThreadScope main(Thread::get_caller_ID());
	const int ROUNDS = 20;
	const int PER_ROUND = 256;
	TreeCountedObject::deleted = 0;
	varlo_test::OutputCapture capture;
	for (int round = 0; round < ROUNDS; round++) {
		// The script's values, which name their objects by ID.
		std::vector<Variant> values;
		for (int i = 0; i < PER_ROUND; i++) {
			TreeCountedObject *o = memnew(TreeCountedObject);
			values.push_back(o);
			tree->queue_delete(o);
		}
		std::thread freer([&]() {
			for (Variant &v : values) {
				Variant::CallError ce;
				v.call("free", nullptr, 0, ce);
			}
		});
		tree->iteration(0.1);
		freer.join();
		tree->iteration(0.1);
	}
	EXPECT_EQ(TreeCountedObject::deleted.load(), ROUNDS * PER_ROUND);
	EXPECT_TRUE(capture.errors().empty());
}

// A node freed on this thread while another thread runs one of its
// methods is deleted as that method returns; that deletion takes the node
// out of the tree, which is this thread's: it runs here, at the end of the
// frame, not on the thread whose call ended last.
TEST_F(SceneTreeFixture, ANodeWhoseLastCallEndsOnAnotherThreadLeavesTheTreeOnTheMainThread) {
	varlo_test::MainThreadScope main(Thread::get_caller_ID());
	TreeHoldingNode *n = memnew(TreeHoldingNode);
	tree->get_root()->add_child(n);
	const ObjectID id = n->get_instance_ID();
	TreeHoldingNode::exited_on = std::thread::id();
	TreeHoldingNode::deleted_on = std::thread::id();
	std::thread caller([n]() {
		Variant::CallError ce;
		n->call("hold", nullptr, 0, ce);
	});
	while (!n->inside.load())
		std::this_thread::yield();
	memdelete(n); // waits for the call
	EXPECT_EQ(TreeHoldingNode::deleted_on, std::thread::id());
	n->release = true;
	caller.join();
	// Found freed, still in the tree until the frame's end.
	EXPECT_EQ(ObjectDB::lock_instance(id), nullptr);
	EXPECT_EQ(TreeHoldingNode::exited_on, std::thread::id());
	EXPECT_EQ(tree->get_root()->get_child_count(), 1);
	tree->idle(0.1);
	EXPECT_EQ(TreeHoldingNode::exited_on, std::this_thread::get_id());
	EXPECT_EQ(TreeHoldingNode::deleted_on, std::this_thread::get_id());
	EXPECT_EQ(tree->get_root()->get_child_count(), 0);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

// A node freed on another thread goes the same way, and is not processed
// in the frame that deletes it.
TEST_F(SceneTreeFixture, ANodeFreedOnAnotherThreadLeavesTheTreeOnTheMainThread) {
	varlo_test::MainThreadScope main(Thread::get_caller_ID());
	TreeHoldingNode *n = memnew(TreeHoldingNode);
	TreeHoldingNode *child = memnew(TreeHoldingNode);
	tree->get_root()->add_child(n);
	n->add_child(child);
	n->set_fixed_process(true);
	TreeHoldingNode::processed = 0;
	tree->iteration(0.1);
	EXPECT_EQ(TreeHoldingNode::processed, 1);
	TreeHoldingNode::exited_on = std::thread::id();
	std::thread freer([n]() {
		Variant v = n;
		Variant::CallError ce;
		v.call("free", nullptr, 0, ce);
	});
	freer.join();
	EXPECT_EQ(TreeHoldingNode::exited_on, std::thread::id());
	EXPECT_TRUE(n->is_deletion_pending());
	// Its last step in the tree: not processed, deleted at the end.
	tree->iteration(0.1);
	EXPECT_EQ(TreeHoldingNode::processed, 1);
	EXPECT_EQ(TreeHoldingNode::exited_on, std::this_thread::get_id());
	EXPECT_EQ(tree->get_root()->get_child_count(), 0);
}

namespace {

// The tags of the log entries "<tag>:<what>" whose <what> starts with
// p_what, in order, space-separated.
std::string tree_tags_of(const std::vector<std::string> &p_log, const std::string &p_what) {
	std::string tags;
	for (const std::string &e : p_log) {
		const size_t colon = e.find(':');
		if (colon != std::string::npos && e.compare(colon + 1, p_what.size(), p_what) == 0)
			tags += (tags.empty() ? "" : " ") + e.substr(0, colon);
	}
	return tags;
}

std::string tree_names_of(const List<Node *> &p_nodes) {
	std::string names;
	for (const List<Node *>::Element *E = p_nodes.front(); E; E = E->next())
		names += (names.empty() ? "" : " ") + std::string(String(E->get()->get_name()).utf8().get_data());
	return names;
}

} // namespace

// A node freed on another thread stays in the tree until the end of the
// frame, but from the free on every way of the tree to reach it finds it
// freed, while its live sibling is reached as before; the frame's end then
// deletes it with its child. Rows: the ways, each answering the names it
// reached.
TEST_F(SceneTreeFixture, ANodeFreedOnAnotherThreadIsFoundFreedUntilTheFrameEnds) {
	varlo_test::MainThreadScope main(Thread::get_caller_ID());
	Node *root = nullptr;
	struct Row {
		const char *what;
		const char *reached; // the live one's tag, name or path only
		std::function<std::string()> reach;
	};
	const Row rows[] = {
		{ "realtime call_group", "live", [&]() {
			 tree->call_group(SceneTree::GROUP_CALL_REALTIME, "g", "ping");
			 return tree_tags_of(log, "ping");
		 } },
		{ "realtime multilevel call_group, in reverse", "live", [&]() {
			 tree->call_group(SceneTree::GROUP_CALL_REALTIME | SceneTree::GROUP_CALL_MULIILEVEL | SceneTree::GROUP_CALL_REVERSE, "g", "ping");
			 return tree_tags_of(log, "ping");
		 } },
		{ "realtime notify_group", "live", [&]() {
			 tree->notify_group(SceneTree::GROUP_CALL_REALTIME, "g", 42);
			 return tree_tags_of(log, "n42");
		 } },
		{ "realtime set_group", "live", [&]() {
			 tree->set_group(SceneTree::GROUP_CALL_REALTIME, "g", "prop", 7);
			 return tree_tags_of(log, "set 7");
		 } },
		{ "input walk", "live", [&]() {
			 InputEvent ev;
			 ev.type = InputEvent::KEY;
			 ev.key.pressed = true;
			 ev.key.scancode = KEY_A;
			 tree->input_event(ev);
			 return tree_tags_of(log, "input");
		 } },
		{ "get_nodes_in_group", "live", [&]() {
			 List<Node *> found;
			 tree->get_nodes_in_group("g", &found);
			 return tree_names_of(found);
		 } },
		{ "get_nodes_in_group by name", "live", [&]() {
			 Array found = tree->call("get_nodes_in_group", "g");
			 std::string names;
			 for (int i = 0; i < found.size(); i++)
				 names += (i ? " " : "") + std::string(String(Object::cast_to<Node>(found[i])->get_name()).utf8().get_data());
			 return names;
		 } },
		{ "get_node, relative, absolute and through it", "live /root/live", [&]() {
			 varlo_test::OutputCapture quiet; // each miss reports
			 std::string names;
			 for (const char *path : { "live", "freed", "/root/live", "/root/freed", "freed/kid" }) {
				 if (root->get_node(NodePath(path)))
					 names += (names.empty() ? "" : " ") + std::string(path);
			 }
			 return names;
		 } },
		{ "has_node", "live", [&]() {
			 std::string names;
			 for (const char *path : { "live", "freed", "freed/kid" }) {
				 if (root->has_node(NodePath(path)))
					 names += (names.empty() ? "" : " ") + std::string(path);
			 }
			 return names;
		 } },
		{ "transform flush", "live", [&]() {
			 static_cast<TreeLogNode *>(root->get_node(NodePath("live")))->mark_xform();
			 tree->idle(0.1);
			 return tree_tags_of(log, "xform");
		 } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		root = tree->get_root();
		TreeLogNode *live = add("live");
		TreeLogNode *freed = add("freed");
		add("kid", freed);
		for (TreeLogNode *n : { live, freed }) {
			n->add_to_group("g");
			n->set_process_input(true);
		}
		freed->mark_xform();
		const ObjectID freed_id = freed->get_instance_ID();
		std::thread freer([freed]() {
			Variant v = freed;
			Variant::CallError ce;
			v.call("free", nullptr, 0, ce);
		});
		freer.join();
		ASSERT_TRUE(freed->is_deletion_pending());
		take();
		EXPECT_EQ(r.reach(), r.reached);
		tree->idle(0.1);
		EXPECT_EQ(ObjectDB::get_instance(freed_id), nullptr);
		EXPECT_EQ(tree_tags_of(log, "deleted"), "freed kid");
		EXPECT_EQ(root->get_child_count(), 1);
		memdelete(live);
		take();
	}
}

// queue_free on another thread while this one takes the node out of the
// tree and puts it back: each call either queues the node (inside) or is
// refused as outside, never reaching a tree that is gone.
TEST_F(SceneTreeFixture, QueueDeleteOnAnotherThreadWhileTheNodeMovesInAndOut) {
	varlo_test::MainThreadScope main(Thread::get_caller_ID());
	TreeCountedObject::deleted = 0;
	Node *n = memnew(Node);
	tree->get_root()->add_child(n);
	const ObjectID id = n->get_instance_ID();
	varlo_test::OutputCapture capture;
	std::atomic<bool> done(false);
	std::atomic<int> asked(0);
	std::thread asker([&]() {
		while (!done.load()) {
			n->queue_delete();
			asked++;
		}
		// Once more with the node surely inside.
		n->queue_delete();
	});
	for (int i = 0; i < 2000 || asked.load() < 2000; i++) {
		tree->get_root()->remove_child(n);
		tree->get_root()->add_child(n);
	}
	done = true;
	asker.join();
	for (const std::string &e : capture.errors())
		ASSERT_EQ(e, "Condition ' !is_inside_tree() ' is true.");
	EXPECT_TRUE(n->is_queued_for_deletion());
	tree->idle(0.1);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

// Whether an object is queued is asked on the main thread while a worker
// queues it: each answer is false or true, true once the worker is done.
TEST_F(SceneTreeFixture, QueuedForDeletionIsAskedWhileAnotherThreadQueues) {
	const int count = 64;
	std::vector<Object *> objs;
	std::vector<ObjectID> ids;
	for (int i = 0; i < count; i++) {
		objs.push_back(memnew(Object));
		ids.push_back(objs.back()->get_instance_ID());
	}
	std::atomic<bool> started(false);
	std::thread worker([&]() {
		started = true;
		for (Object *o : objs)
			tree->queue_delete(o);
	});
	while (!started.load())
		std::this_thread::yield();
	int queued = 0;
	for (int pass = 0; pass < 200 && queued < count; pass++) {
		queued = 0;
		for (Object *o : objs)
			queued += o->is_queued_for_deletion() ? 1 : 0;
	}
	worker.join();
	for (Object *o : objs)
		EXPECT_TRUE(o->is_queued_for_deletion());
	tree->idle(0.1);
	for (ObjectID id : ids)
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

namespace {

// Queues another object from its destructor, on this thread or on a helper
// thread that the destructor waits for.
class TreeQueueingObject : public Object {
	OBJ_TYPE(TreeQueueingObject, Object);

public:
	SceneTree *tree = nullptr;
	Object *next = nullptr;
	bool from_thread = false;
	bool *thread_done = nullptr;

	~TreeQueueingObject() {
		if (!from_thread) {
			tree->queue_delete(next);
			return;
		}
		// Shared with the helper thread, which outlives this destructor if
		// the queue stays locked.
		std::shared_ptr<std::promise<void>> done = std::make_shared<std::promise<void>>();
		std::future<void> f = done->get_future();
		SceneTree *t_tree = tree;
		Object *t_next = next;
		std::thread t([t_tree, t_next, done]() {
			t_tree->queue_delete(t_next);
			done->set_value();
		});
		*thread_done = f.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
		if (*thread_done)
			t.join();
		else
			t.detach();
	}
};

} // namespace

TEST_F(SceneTreeFixture, ObjectsQueuedByDeletionsGoInTheSameFlush) {
	struct Row {
		bool from_thread;
	} rows[] = { { false }, { true } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.from_thread);
		Object *next = memnew(Object);
		ObjectID next_id = next->get_instance_ID();
		bool thread_done = false;
		TreeQueueingObject *q = memnew(TreeQueueingObject);
		q->tree = tree;
		q->next = next;
		q->from_thread = r.from_thread;
		q->thread_done = &thread_done;
		tree->queue_delete(q);
		tree->idle(0.1);
		// A destructor that waits for another thread queuing must not find
		// the queue locked.
		if (r.from_thread) {
			EXPECT_TRUE(thread_done);
		}
		EXPECT_EQ(ObjectDB::get_instance(next_id), nullptr);
	}
}

TEST_F(SceneTreeFixture, FinishFlushesTheQueueAndDeletesTheScene) {
	TreeLogNode *a = add("A");
	add("B", a);
	Object *o = memnew(Object);
	ObjectID id = o->get_instance_ID();
	tree->queue_delete(o);
	take();
	tree->finish();
	finished = true;
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(take(), "A:deleted | B:deleted");
	EXPECT_EQ(tree->get_root(), nullptr);
}

TEST_F(SceneTreeFixture, TreeDeletedWithoutFinishDeletesItsScene) {
	SceneTree *t = memnew(SceneTree);
	t->init();
	TreeLogNode *a = memnew(TreeLogNode);
	a->tag = "A";
	t->get_root()->add_child(a);
	take();
	memdelete(t);
	EXPECT_EQ(take(), "A:deleted");
}

// ---- debugger -------------------------------------------------------------

namespace {

class TreeTestDebugger : public ScriptDebugger {
public:
	RequestSceneTreeMessageFunc func = nullptr;
	void *udata = nullptr;
	String message;
	Array data;
	int quit_requests = 0;

	void debug(ScriptLanguage *p_script, bool p_can_continue) override {}
	void send_message(const String &p_message, const Array &p_args) override {
		message = p_message;
		data = p_args;
	}
	bool is_remote() const override { return true; }
	void request_quit() override { quit_requests++; }
	void set_request_scene_tree_message_func(RequestSceneTreeMessageFunc p_func, void *p_udata) override {
		func = p_func;
		udata = p_udata;
	}
};

} // namespace

TEST_F(SceneTreeFixture, DebuggerTreeRequestSendsPreOrderTriples) {
	TreeTestDebugger dbg;
	SceneTree *t = memnew(SceneTree);
	ASSERT_NE(dbg.func, nullptr);
	EXPECT_EQ(dbg.udata, t);
	t->init();
	TreeLogNode *a = memnew(TreeLogNode);
	a->set_name("A");
	t->get_root()->add_child(a);
	TreeLogNode *b = memnew(TreeLogNode);
	b->set_name("B");
	a->add_child(b);

	dbg.func(dbg.udata);
	EXPECT_EQ(dbg.message, "scene_tree");
	ASSERT_EQ(dbg.data.size(), 9);
	const char *expected[] = { "0", "root", "Viewport", "1", "A", "TreeLogNode", "2", "B", "TreeLogNode" };
	for (int i = 0; i < 9; i++)
		EXPECT_EQ(String(dbg.data[i]), String(expected[i])) << i;
	EXPECT_EQ(dbg.data[0].get_type(), Variant::INT);
	t->finish();
	memdelete(t);
}

TEST_F(SceneTreeFixture, F8AsksTheRemoteDebuggerToQuit) {
	TreeTestDebugger dbg;
	struct Row {
		uint32_t scancode;
		bool pressed;
		bool echo;
		int requests;
	} rows[] = {
		{ KEY_F8, true, false, 1 },
		{ KEY_F8, true, true, 0 },
		{ KEY_F8, false, false, 0 },
		{ KEY_F7, true, false, 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.scancode);
		dbg.quit_requests = 0;
		InputEvent ev;
		ev.type = InputEvent::KEY;
		ev.key.scancode = r.scancode;
		ev.key.pressed = r.pressed;
		ev.key.echo = r.echo;
		tree->input_event(ev);
		EXPECT_EQ(dbg.quit_requests, r.requests);
	}
}

// ---- script interface -----------------------------------------------------

TEST_F(SceneTreeFixture, ScriptInterfaceIsRegistered) {
	const char *methods[] = { "notify_group", "set_group", "get_nodes_in_group", "get_root", "set_auto_accept_quit",
		"set_editor_hint", "is_editor_hint", "set_pause", "is_paused", "set_input_as_handled", "get_node_count",
		"get_frame", "quit", "set_screen_stretch", "queue_delete", "call_group" };
	for (const char *m : methods)
		EXPECT_TRUE(ObjectTypeDB::has_method("SceneTree", m, true)) << m;
	EXPECT_FALSE(ObjectTypeDB::has_method("SceneTree", "get_root:Viewport", true));

	for (const char *s : { "tree_changed", "node_removed", "screen_resized", "idle_frame", "fixed_frame" })
		EXPECT_TRUE(ObjectTypeDB::has_signal("SceneTree", s)) << s;

	struct Row {
		const char *name;
		int value;
	} rows[] = {
		{ "GROUP_CALL_DEFAULT", 0 },
		{ "GROUP_CALL_REVERSE", 1 },
		{ "GROUP_CALL_REALTIME", 2 },
		{ "GROUP_CALL_UNIQUE", 4 },
		{ "STRETCH_MODE_DISABLED", 0 },
		{ "STRETCH_MODE_2D", 1 },
		{ "STRETCH_MODE_VIEWPORT", 2 },
		{ "STRETCH_ASPECT_IGNORE", 0 },
		{ "STRETCH_ASPECT_KEEP", 1 },
		{ "STRETCH_ASPECT_KEEP_WIDTH", 2 },
		{ "STRETCH_ASPECT_KEEP_HEIGHT", 3 },
	};
	for (const Row &r : rows) {
		bool ok = false;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant("SceneTree", r.name, &ok), r.value) << r.name;
		EXPECT_TRUE(ok) << r.name;
	}
	bool ok = true;
	ObjectTypeDB::get_integer_constant("SceneTree", "GROUP_CALL_MULIILEVEL", &ok);
	EXPECT_FALSE(ok);

	// Through the bindings: the frame count and the root.
	tree->iteration(0.1);
	EXPECT_EQ(int(tree->call("get_frame")), 1);
	EXPECT_EQ((Object *)tree->call("get_root"), tree->get_root());
}
