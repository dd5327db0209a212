/*************************************************************************/
/*  test_node_lifecycle.cpp                                              */
/*************************************************************************/
// Entering, ready and leaving order; the blocked walk; processing and input
// flags as groups; pause modes; groups in and out of a tree; propagation;
// queued deletion.

#include "core/script_test_stubs.h"
#include "scene/main/node_test_support.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace node_test;

namespace {

// Drives nodes through a running scene tree and checks the order in which they enter, become
// ready, leave and process, and the groups they are in meanwhile. LogNodes append "name:EVENT"
// strings to one shared event_log, which tests compare with a literal sequence. Because the log is
// shared, SetUp empties it, and tests clear it again right before the step they measure so that
// setup events do not count. Nodes still under the root at the end are left to the RunningTree,
// while those taken out are deleted by hand.
class NodeLifecycleTest : public SceneTestBase {
protected:
	void SetUp() override { event_log().clear(); }
};

// P with children A and B, all LogNodes.
struct Family {
	// Raw pointers without a destructor: the test must leave P in a tree or delete it, and A and B
	// then go with it.
	LogNode *p = make_node<LogNode>("P");
	LogNode *a = make_node<LogNode>("A");
	LogNode *b = make_node<LogNode>("B");
	Family() {
		// Parenting is logged even outside a tree, so a test that compares the log has to clear it
		// after building a Family.
		p->add_child(a);
		p->add_child(b);
	}
};

// Members of a tree group, in tree order.
std::vector<Node *> members(SceneTree *p_tree, const char *p_group) {
	// Copied into a std::vector because that can be compared directly with an expected list.
	List<Node *> list;
	p_tree->get_nodes_in_group(p_group, &list);
	std::vector<Node *> out;
	for (List<Node *>::Element *E = list.front(); E; E = E->next())
		out.push_back(E->get());
	return out;
}

// A node that adds a child to its parent from its ready handler, or to
// itself from its enter handler.
class MeddlingNode : public Node {
	OBJ_TYPE(MeddlingNode, Node);

protected:
	// With its flags at their defaults the node does nothing here; each test switches on the one
	// disturbance it needs.
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_READY && meddle_parent_on_ready) {
			Node *extra = memnew(Node);
			get_parent()->add_child(extra);
			// A refused add_child leaves the new node without a parent, and nothing else would
			// free it.
			if (!extra->get_parent())
				memdelete(extra);
		}
		if (p_what == NOTIFICATION_READY && delete_on_ready)
			memdelete(delete_on_ready);
		// The child count check keeps a second entering from adding another Late.
		if (p_what == NOTIFICATION_ENTER_TREE && add_own_child_on_enter && !get_child_count()) {
			// A LogNode, because MeddlingNode writes nothing to the log itself; only the events of
			// Late can be compared.
			LogNode *late = memnew(LogNode);
			late->set_name("Late");
			add_child(late);
		}
	}

public:
	bool meddle_parent_on_ready = false;
	bool add_own_child_on_enter = false;
	// Not owned. It may point to this node itself or to a sibling.
	Node *delete_on_ready = nullptr;
};

} // namespace

TEST_F(NodeLifecycleTest, EnterParentFirstReadyChildrenFirstExitReversed) {
	RunningTree t;
	Family f;
	event_log().clear();

	// Entering goes down from the parent, and ready starts only once the whole branch is inside,
	// children before their parent. PARENTED comes last, when add_child has finished the rest.
	t.root()->add_child(f.p);
	std::vector<std::string> entered = {
		"P:ENTER", "P:enter_tree", "A:ENTER", "A:enter_tree", "B:ENTER", "B:enter_tree",
		"A:READY", "B:READY", "P:READY", "P:PARENTED"
	};
	EXPECT_EQ(event_log(), entered);
	EXPECT_TRUE(f.a->is_inside_tree());
	EXPECT_EQ(f.a->get_tree(), t.tree);
	EXPECT_EQ(f.a->get_viewport(), t.root());
	event_log().clear();

	// Leaving mirrors entering: last child first, parent last, and within each node exit_tree
	// comes before EXIT, where ENTER came before enter_tree.
	t.root()->remove_child(f.p);
	std::vector<std::string> left = {
		"B:exit_tree", "B:EXIT", "A:exit_tree", "A:EXIT", "P:exit_tree", "P:EXIT", "P:UNPARENTED"
	};
	EXPECT_EQ(event_log(), left);
	EXPECT_FALSE(f.a->is_inside_tree());
	EXPECT_EQ(f.a->get_viewport(), nullptr);

	varlo_test::OutputCapture cap;
	// Asking for the tree from outside one is an error that gets logged, so callers should check
	// is_inside_tree first.
	EXPECT_EQ(f.a->get_tree(), nullptr);
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' !data.tree ' is true. returned: __null" }));
	memdelete(f.p);
}

TEST_F(NodeLifecycleTest, NodeCountFollowsEnteringAndLeaving) {
	RunningTree t;
	// The tree has nodes of its own, so counts are measured against this base; P, A and B add 3.
	const int base = t.tree->get_node_count();
	Family f;
	t.root()->add_child(f.p);
	EXPECT_EQ(t.tree->get_node_count(), base + 3);
	t.root()->remove_child(f.p);
	EXPECT_EQ(t.tree->get_node_count(), base);
	memdelete(f.p);
}

TEST_F(NodeLifecycleTest, ChildChangingItsParentDuringReadyIsRefused) {
	RunningTree t;
	Node *p = make_node("P");
	MeddlingNode *m = memnew(MeddlingNode);
	m->meddle_parent_on_ready = true;
	p->add_child(m);

	varlo_test::OutputCapture cap;
	t.root()->add_child(p);
	// READY reaches the child while P is walking its children, and P is blocked for that time, so
	// the child cannot add to it. The only child left is the meddling node.
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' data.blocked > 0 ' is true." }));
	EXPECT_EQ(p->get_child_count(), 1);
}

TEST_F(NodeLifecycleTest, DeletingAChildDuringItsParentsWalkIsRefused) {
	// A child deleting itself waits for its own notification to end, which
	// is still inside the parent's walk over its children; so is deleting
	// a sibling.
	for (bool self : { true, false }) {
		SCOPED_TRACE(self ? "itself" : "its sibling");
		// Declared inside the loop, so both cases start with a fresh tree.
		RunningTree t;
		Node *p = make_node("P");
		MeddlingNode *m = memnew(MeddlingNode);
		Node *s = make_node("S");
		p->add_child(m);
		p->add_child(s);
		m->delete_on_ready = self ? (Node *)m : s;

		varlo_test::OutputCapture cap;
		t.root()->add_child(p);
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' walked ' is true." }));
		// Both nodes must survive in their old order, since the walk still relies on the child
		// list.
		ASSERT_EQ(p->get_child_count(), 2);
		EXPECT_EQ(p->get_child(0), m);
		EXPECT_EQ(p->get_child(1), s);
		// Cleared before the tree is torn down, so that no further READY could ask for a deletion.
		m->delete_on_ready = nullptr;
	}
}

// A node freeing itself from its enter or exit callback: adding or removing
// it runs to its end on the live node (signal, children, ready; leaving,
// unparenting), and the node goes when add_child or remove_child returns.
TEST_F(NodeLifecycleTest, NodeFreeingItselfWhileEnteringOrLeavingGoesAfterTheCall) {
	// The last six events of the first row are the whole of the second: a node freed while
	// entering first completes its entering, then leaves like any other. C is unparented after N
	// because that happens in N's deletion.
	struct Row {
		const char *callback;
		bool add; // the step that runs the callback: add_child, else remove_child
		std::vector<std::string> events;
	} rows[] = {
		{ "_enter_tree", true, { "N:ENTER", "N:enter_tree", "C:ENTER", "C:enter_tree", "C:READY", "N:READY", "N:PARENTED", // the whole entering,
									   "C:exit_tree", "C:EXIT", "N:exit_tree", "N:EXIT", "N:UNPARENTED", "C:UNPARENTED" } }, // then the deletion
		{ "_exit_tree", false, { "C:exit_tree", "C:EXIT", "N:exit_tree", "N:EXIT", "N:UNPARENTED", "C:UNPARENTED" } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.callback);
		RunningTree t;
		LogNode *n = make_node<LogNode>("N");
		n->add_child(make_node<LogNode>("C"));
		n->set_script_instance(memnew(SelfFreeingScriptInstance(n, r.callback)));
		// n dangles once the node has freed itself, so only the ID can be used afterwards.
		const ObjectID id = n->get_instance_ID();
		// Taken before the node is added in either row, so the same count must hold again once it
		// is gone.
		const int children = t.root()->get_child_count();
		// The leaving row needs the node inside first. This happens before the log is cleared, so
		// its entering is not recorded.
		if (!r.add)
			t.root()->add_child(n);

		varlo_test::OutputCapture cap;
		event_log().clear();
		if (r.add)
			t.root()->add_child(n);
		else
			t.root()->remove_child(n);
		EXPECT_EQ(event_log(), r.events);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(t.root()->get_child_count(), children);
		// Freeing itself from its own callback is allowed, so no error may be printed.
		EXPECT_EQ(cap.text(), "");
	}
}

TEST_F(NodeLifecycleTest, ChildAddedDuringEnterEntersOnceAndIsReadyOnce) {
	RunningTree t;
	MeddlingNode *m = memnew(MeddlingNode);
	m->set_name("M");
	m->add_own_child_on_enter = true;
	event_log().clear();
	t.root()->add_child(m);
	// Late is ready before it is PARENTED, so the nested add_child did the whole entering. M's own
	// walk over its children comes later and must not enter Late again.
	EXPECT_EQ(event_log(), std::vector<std::string>({ "Late:ENTER", "Late:enter_tree", "Late:READY", "Late:PARENTED" }));

	// Entering again is a new entering: one more ready, still only one.
	event_log().clear();
	t.root()->remove_child(m);
	t.root()->add_child(m);
	// No PARENTED this time, because Late stayed a child of M while M was out of the tree.
	EXPECT_EQ(event_log(), std::vector<std::string>({ "Late:exit_tree", "Late:EXIT", "Late:ENTER", "Late:enter_tree", "Late:READY" }));
}

TEST_F(NodeLifecycleTest, ProcessFlagsJoinGroupsInsideOrOutsideATree) {
	RunningTree t;
	Node *n = make_node("N");

	n->set_process(true);
	n->set_fixed_process(true);
	// The node records its membership even without a tree; the tree's own list gains it on
	// entering.
	EXPECT_TRUE(n->is_in_group("idle_process"));
	EXPECT_TRUE(n->is_in_group("fixed_process"));
	EXPECT_EQ(n->get_process_delta_time(), 0.0f);

	// The tree's own nodes (the root viewport) may process too.
	const std::vector<Node *> idle_before = members(t.tree, "idle_process");
	const std::vector<Node *> fixed_before = members(t.tree, "fixed_process");
	// Takes the list by value, so the saved lists stay as they were. N goes last because it is the
	// newest child of the root and groups are listed in tree order.
	auto plus_n = [&](std::vector<Node *> v) { v.push_back(n); return v; };

	t.root()->add_child(n);
	EXPECT_EQ(members(t.tree, "idle_process"), plus_n(idle_before));
	EXPECT_EQ(members(t.tree, "fixed_process"), plus_n(fixed_before));

	n->set_process(false);
	EXPECT_FALSE(n->is_in_group("idle_process"));
	EXPECT_EQ(members(t.tree, "idle_process"), idle_before);

	t.root()->remove_child(n);
	// Leaving removes N from the tree's list but not from its own record, so it would rejoin on
	// entering again.
	EXPECT_TRUE(n->is_in_group("fixed_process"));
	EXPECT_EQ(members(t.tree, "fixed_process"), fixed_before);
	memdelete(n);
}

TEST_F(NodeLifecycleTest, ProcessNotificationsReachProcessingNodes) {
	RunningTree t;
	LogNode *n = make_node<LogNode>("N");
	t.root()->add_child(n);
	n->set_process(true);
	n->set_fixed_process(true);
	event_log().clear();
	// iteration drives the fixed step and idle the ordinary one, each with its own delta.
	t.tree->iteration(0.25f);
	t.tree->idle(0.5f);
	EXPECT_EQ(event_log(), std::vector<std::string>({ "N:FIXED", "N:PROCESS" }));
	// 0.25 and 0.5 are exact in binary floating point, so plain equality is enough.
	EXPECT_EQ(n->get_fixed_process_delta_time(), 0.25f);
	EXPECT_EQ(n->get_process_delta_time(), 0.5f);
}

TEST_F(NodeLifecycleTest, InputFlagsJoinTheViewportGroupOnlyInsideATree) {
	RunningTree t;
	Node *n = make_node("N");
	// The viewport's ID is part of the group name: with ID 7 the first group would be
	// "_vp_input7". That is why a node cannot join before it has a viewport.
	const String id = itos(t.root()->get_instance_ID());
	const struct {
		void (Node::*set)(bool);
		const char *prefix;
	} rows[] = {
		{ &Node::set_process_input, "_vp_input" },
		{ &Node::set_process_unhandled_input, "_vp_unhandled_input" },
		{ &Node::set_process_unhandled_key_input, "_vp_unhandled_key_input" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.prefix);
		const StringName group = String(r.prefix) + id;
		(n->*r.set)(true);
		// Outside the tree the setting is only remembered; entering turns it into a membership.
		EXPECT_FALSE(n->is_in_group(group));
		t.root()->add_child(n);
		EXPECT_TRUE(n->is_in_group(group));
		(n->*r.set)(false);
		EXPECT_FALSE(n->is_in_group(group));
		(n->*r.set)(true);
		EXPECT_TRUE(n->is_in_group(group));
		t.root()->remove_child(n);
		// The setting is still on, but the group belongs to the viewport just left. It is switched
		// off afterwards so that the next row starts clean.
		EXPECT_FALSE(n->is_in_group(group));
		(n->*r.set)(false);
	}
	memdelete(n);
}

TEST_F(NodeLifecycleTest, CanProcessTable) {
	RunningTree t;
	// root (inherit) - a - b - c, modes set per row; the tree is paused.
	Node *a = make_node("A");
	Node *b = make_node("B");
	Node *c = make_node("C");
	t.root()->add_child(a);
	a->add_child(b);
	b->add_child(c);

	typedef Node::PauseMode M;
	const M I = Node::PAUSE_MODE_INHERIT, S = Node::PAUSE_MODE_STOP, P = Node::PAUSE_MODE_PROCESS;
	// Modes for A, B and C, then whether each may process while paused. With S, P, I, A stops, but
	// B overrides it and C inherits from B, so the result is false, true, true.
	struct Row {
		M a, b, c;
		bool ca, cb, cc;
	} rows[] = {
		{ I, I, I, false, false, false },
		{ P, I, I, true, true, true },
		{ P, S, I, true, false, false },
		{ S, P, I, false, true, true },
		{ I, I, P, false, false, true },
		{ P, I, S, true, true, false },
		{ I, I, I, false, false, false }, // back to inherit: owners recomputed
	};
	t.tree->set_pause(true);
	for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
		SCOPED_TRACE(i);
		const Row &r = rows[i];
		// The nodes are shared by the rows, so all three modes are set each time and nothing
		// carries over.
		a->set_pause_mode(r.a);
		b->set_pause_mode(r.b);
		c->set_pause_mode(r.c);
		EXPECT_EQ(a->can_process(), r.ca);
		EXPECT_EQ(b->can_process(), r.cb);
		EXPECT_EQ(c->can_process(), r.cc);
	}

	// Re-entering recomputes the owner from the new parents.
	a->set_pause_mode(P);
	// C still inherits through B. Under A it would process, but under the root it finds no node
	// set to process and stops with the paused tree.
	a->remove_child(b);
	t.root()->add_child(b);
	EXPECT_FALSE(c->can_process());

	t.tree->set_pause(false);
	// Without a pause, inheriting is enough to process.
	EXPECT_TRUE(c->can_process());

	Node *outside = make_node("O");
	varlo_test::OutputCapture cap;
	EXPECT_FALSE(outside->can_process());
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' !is_inside_tree() ' is true. returned: false" }));
	memdelete(outside);
}

TEST_F(NodeLifecycleTest, GroupsInAndOutOfTheTree) {
	RunningTree t;
	Node *n = make_node("N");
	n->add_to_group("enemies", true);
	n->add_to_group("enemies", false); // stays persistent
	n->add_to_group("loot");
	List<Node::GroupInfo> groups;
	n->get_groups(&groups);
	// Adding "enemies" twice must leave one entry, so two groups remain.
	ASSERT_EQ(groups.size(), 2);
	// Only "enemies" may be persistent; "loot" was added without the flag.
	for (List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next())
		EXPECT_EQ(E->get().persistent, E->get().name == "enemies") << String(E->get().name).utf8().get_data();

	t.root()->add_child(n);
	EXPECT_EQ(members(t.tree, "enemies"), std::vector<Node *>({ n }));
	n->remove_from_group("loot");
	EXPECT_TRUE(members(t.tree, "loot").empty());
	t.root()->remove_child(n);
	// The tree forgets the node when it leaves, while the node keeps the group for its next
	// entering.
	EXPECT_TRUE(members(t.tree, "enemies").empty());
	EXPECT_TRUE(n->is_in_group("enemies"));

	varlo_test::OutputCapture cap;
	n->add_to_group(StringName());
	// "loot" was already removed above, so this second removal is an error.
	n->remove_from_group("loot");
	EXPECT_EQ(cap.errors(), std::vector<std::string>({
									"Condition ' !p_identifier.operator String().length() ' is true.",
									"Condition ' !data.grouped.has(p_identifier) ' is true.",
							}));
	memdelete(n);
}

TEST_F(NodeLifecycleTest, PropagationOrders) {
	RunningTree t;
	Family f;
	t.root()->add_child(f.p);
	event_log().clear();
	// Parent first, then the children in order.
	f.p->propagate_notification(Node::NOTIFICATION_PROCESS);
	EXPECT_EQ(event_log(), std::vector<std::string>({ "P:PROCESS", "A:PROCESS", "B:PROCESS" }));

	event_log().clear();
	// The exact reverse: last child first, parent last.
	f.p->_propagate_reverse_notification(Node::NOTIFICATION_PROCESS);
	EXPECT_EQ(event_log(), std::vector<std::string>({ "B:PROCESS", "A:PROCESS", "P:PROCESS" }));

	event_log().clear();
	// The calls are queued, so nothing is logged before the flush. The true argument puts the
	// parent last, yet A still comes before B, unlike in the reverse walk above.
	f.p->_propagate_deferred_notification(Node::NOTIFICATION_FIXED_PROCESS, true);
	EXPECT_TRUE(event_log().empty());
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(event_log(), std::vector<std::string>({ "A:FIXED", "B:FIXED", "P:FIXED" }));
}

TEST_F(NodeLifecycleTest, QueueDeleteNeedsATree) {
	RunningTree t;
	Node *n = make_node("N");
	ObjectID id = n->get_instance_ID();

	varlo_test::OutputCapture cap;
	// The request goes through the tree, so outside one it is refused and the node stays alive.
	n->queue_delete();
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' !is_inside_tree() ' is true." }));
	EXPECT_EQ(ObjectDB::get_instance(id), n);

	t.root()->add_child(n);
	// Scripts know this method as queue_free, so the call by name also checks that binding.
	n->call("queue_free");
	EXPECT_TRUE(n->is_queued_for_deletion());
	// The node stays alive and marked until the idle step carries out the queued deletions.
	t.tree->idle(0.1f);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(t.root()->get_child_count(), 0);
}
