/*************************************************************************/
/*  test_scene_tree_groups.cpp                                           */
/*************************************************************************/
// SceneTree groups: membership, tree order, the group calls in every flag
// combination, coalesced calls, notify/set group, the script form of
// call_group and the input walk.

#include "scene_tree_test_util.h"

#include <algorithm>

namespace {

// Root -> A -> B, then C: joined as C, B, A so that only a sort gives A B C.
class SceneTreeGroupFixture : public SceneTreeFixture {
protected:
	TreeLogNode *a = nullptr;
	TreeLogNode *b = nullptr;
	TreeLogNode *c = nullptr;

	// The base SetUp() has to run first, because add() needs the tree that it prepares.
	void SetUp() override {
		SceneTreeFixture::SetUp();
		a = add("A");
		b = add("B", a);
		c = add("C");
		c->add_to_group("g");
		b->add_to_group("g");
		a->add_to_group("g");
		// Throws away whatever building the tree logged, so the first take() of a test returns
		// only what that test caused.
		take();
	}
};

} // namespace

// Checks the same order through the C++ list and through the bound script call, which returns an
// Array. Tree order is depth first: B, a child of A, comes before C, the next sibling of A.
TEST_F(SceneTreeGroupFixture, MembersComeBackInTreeOrder) {
	List<Node *> l;
	tree->get_nodes_in_group("g", &l);
	ASSERT_EQ(l.size(), 3);
	EXPECT_EQ(l[0], a);
	EXPECT_EQ(l[1], b);
	EXPECT_EQ(l[2], c);

	Array arr = tree->call("get_nodes_in_group", "g");
	ASSERT_EQ(arr.size(), 3);
	EXPECT_EQ((Object *)arr[0], a);
	EXPECT_EQ((Object *)arr[2], c);

	// Moving C in front of A re-sorts the group at its next use.
	tree->get_root()->move_child(c, 0);
	// Emptied so that l[0] and l[1] can only be results of the second query. With C moved to index
	// 0 the expected order is C, A, B.
	l.clear();
	tree->get_nodes_in_group("g", &l);
	EXPECT_EQ(l[0], c);
	EXPECT_EQ(l[1], a);
}

// Whatever order the members joined in (already in tree order, out of order
// only at the end, reversed...), they come back in tree order.
TEST_F(SceneTreeFixture, EveryJoiningOrderComesBackInTreeOrder) {
	TreeLogNode *a = add("A");
	TreeLogNode *a1 = add("A1", a);
	TreeLogNode *b = add("B");
	TreeLogNode *b1 = add("B1", b);
	// Depth-first order of the tree: each parent, then its child, then the next sibling. Every
	// permutation below is compared with this.
	std::vector<TreeLogNode *> order = { a, a1, b, b1 };
	std::vector<TreeLogNode *> joining = order;
	// std::next_permutation() returns false when it wraps round to the sorted sequence, so the
	// loop must start sorted to cover all 4! = 24 joining orders. The sort is by pointer value,
	// which says nothing about tree order.
	std::sort(joining.begin(), joining.end());
	do {
		std::string names;
		for (TreeLogNode *n : joining) {
			names += n->tag + " ";
			n->add_to_group("perm");
		}
		// Set once the string is complete, so a failure below names the joining order that caused
		// it.
		SCOPED_TRACE(names);
		List<Node *> l;
		tree->get_nodes_in_group("perm", &l);
		ASSERT_EQ(l.size(), 4);
		for (int i = 0; i < 4; i++)
			EXPECT_EQ(l[i], order[i]);
		// Empties the group, so the next permutation starts without members and its joining order
		// is the one under test.
		for (TreeLogNode *n : joining)
			n->remove_from_group("perm");
	} while (std::next_permutation(joining.begin(), joining.end()));
}

TEST_F(SceneTreeGroupFixture, JoiningTwiceFailsAndLastLeaverRemovesTheGroup) {
	{
		// The inner block limits this capture to the second join, keeping its error apart from the
		// one captured at the end of the test.
		varlo_test::OutputCapture cap;
		// A is already a member, so the tree reports one error and adds nothing: the count checked
		// after this block is still 3.
		tree->add_to_group("g", a);
		ASSERT_EQ(cap.errors().size(), 1u);
		EXPECT_EQ(cap.errors()[0], "Method/Function Failed.");
	}
	EXPECT_EQ(Array(tree->call("get_nodes_in_group", "g")).size(), 3);

	a->remove_from_group("g");
	b->remove_from_group("g");
	c->remove_from_group("g");
	// Asking for the members of a group that everybody has left gives an empty array, and calling
	// it below reaches nobody.
	EXPECT_EQ(Array(tree->call("get_nodes_in_group", "g")).size(), 0);
	tree->call_group(SceneTree::GROUP_CALL_REALTIME, "g", "ping");
	EXPECT_EQ(take(), "");

	varlo_test::OutputCapture cap;
	// The failed condition is the group lookup, not a search among members: when C left as the
	// last member, the entry for "g" went too.
	tree->remove_from_group("g", a);
	ASSERT_EQ(cap.errors().size(), 1u);
	EXPECT_EQ(cap.errors()[0], "Condition ' !E ' is true.");
}

// Each row calls twice ("1", then "2") and reads the log at once, after the
// MessageQueue flush and after a frame (which flushes the coalesced calls).
TEST_F(SceneTreeGroupFixture, CallGroupFlagTable) {
	const uint32_t R = SceneTree::GROUP_CALL_REVERSE, T = SceneTree::GROUP_CALL_REALTIME,
				   U = SceneTree::GROUP_CALL_UNIQUE, M = SceneTree::GROUP_CALL_MULIILEVEL;
	// What the rows show: UNIQUE without REALTIME keeps the first of two equal calls with its
	// argument "1", drops the second, and runs in forward order even with REVERSE. REALTIME
	// overrides UNIQUE, so both calls run at once. MULIILEVEL changes neither timing nor order in
	// these rows.
	struct Row {
		uint32_t flags;
		const char *now;
		const char *queued;
		const char *frame;
	} rows[] = {
		{ 0, "", "A:ping 1 | B:ping 1 | C:ping 1 | A:ping 2 | B:ping 2 | C:ping 2", "" },
		{ R, "", "C:ping 1 | B:ping 1 | A:ping 1 | C:ping 2 | B:ping 2 | A:ping 2", "" },
		{ T, "A:ping 1 | B:ping 1 | C:ping 1 | A:ping 2 | B:ping 2 | C:ping 2", "", "" },
		{ T | R, "C:ping 1 | B:ping 1 | A:ping 1 | C:ping 2 | B:ping 2 | A:ping 2", "", "" },
		{ U, "", "", "A:ping 1 | B:ping 1 | C:ping 1" },
		{ U | R, "", "", "A:ping 1 | B:ping 1 | C:ping 1" },
		{ U | M, "", "", "A:ping 1 | B:ping 1 | C:ping 1" },
		{ U | T, "A:ping 1 | B:ping 1 | C:ping 1 | A:ping 2 | B:ping 2 | C:ping 2", "", "" },
		{ U | T | R, "C:ping 1 | B:ping 1 | A:ping 1 | C:ping 2 | B:ping 2 | A:ping 2", "", "" },
		{ M, "", "A:ping 1 | B:ping 1 | C:ping 1 | A:ping 2 | B:ping 2 | C:ping 2", "" },
		{ T | M, "A:ping 1 | B:ping 1 | C:ping 1 | A:ping 2 | B:ping 2 | C:ping 2", "", "" },
		{ T | M | R, "C:ping 1 | B:ping 1 | A:ping 1 | C:ping 2 | B:ping 2 | A:ping 2", "", "" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.flags);
		// The two calls differ in their argument alone, so the log tells which of them ran and in
		// what order.
		tree->call_group(r.flags, "g", "ping", "1");
		tree->call_group(r.flags, "g", "ping", "2");
		EXPECT_EQ(take(), r.now);
		// Flushed separately before the frame, so that queued calls and coalesced calls land in
		// different columns. A UNIQUE row must still show nothing here.
		mq->flush();
		EXPECT_EQ(take(), r.queued);
		tree->idle(0.1);
		EXPECT_EQ(take(), r.frame);
	}
}

TEST_F(SceneTreeGroupFixture, CallGroupPassesLeadingNonNilArguments) {
	// The argument list ends at the first nil: "x" is passed on, while "z" behind the nil is lost,
	// so the log reads "ping x".
	tree->call_group(SceneTree::GROUP_CALL_REALTIME, "g", "ping", "x", Variant(), "z");
	EXPECT_EQ(take(), "A:ping x | B:ping x | C:ping x");
	// A coalesced call has to store its arguments until the frame; both "x" and "y" must still be
	// there when idle() runs it.
	tree->call_group(SceneTree::GROUP_CALL_UNIQUE, "g", "ping", "x", "y");
	tree->idle(0.1);
	EXPECT_EQ(take(), "A:ping x y | B:ping x y | C:ping x y");

	// Members without the method are passed over in silence.
	varlo_test::OutputCapture cap;
	tree->call_group(SceneTree::GROUP_CALL_REALTIME, "g", "no_such_method");
	EXPECT_EQ(cap.text(), "");
}

TEST_F(SceneTreeGroupFixture, MemberFreedDuringARealtimeWalkIsSkipped) {
	// When A is pinged it deletes B, the next member in line. The walk must notice that B is gone
	// and go on to C. The fixture's b dangles from then on.
	a->free_on_ping = b;
	tree->call_group(SceneTree::GROUP_CALL_REALTIME, "g", "ping");
	EXPECT_EQ(take(), "A:ping | B:deleted | C:ping");
}

// A member freed from a group call (itself or another one) or from a group
// notification: the walk goes on, a freed member is never reached again,
// and queued calls to it are dropped. A (with child B) and C are in "f".
TEST_F(SceneTreeGroupFixture, FreeingDuringAGroupWalkTable) {
	const uint32_t R = SceneTree::GROUP_CALL_REVERSE, T = SceneTree::GROUP_CALL_REALTIME,
				   U = SceneTree::GROUP_CALL_UNIQUE;
	// How the group is reached: through call_group(), through notify_group(), or through the
	// process notification that idle() sends by itself.
	enum Via { CALL,
		NOTIFY,
		PROCESS };
	struct Row {
		const char *what;
		Via via;
		uint32_t flags;
		// Tags of the node that deletes and of the node that is deleted; subtracting 'A' turns
		// them into an index into by_tag, so 'C' gives 2. They may be the same node. Deleting A
		// takes its child B along, which is why the reversed row logs "A:deleted | B:deleted" and
		// no further ping.
		char freer;
		char freed;
		const char *log; // the call, the queue flush and one frame
	} rows[] = {
		{ "realtime, frees a later member", CALL, T, 'A', 'C', "A:ping | C:deleted | B:ping" },
		{ "realtime, frees itself", CALL, T, 'C', 'C', "A:ping | B:ping | C:ping | C:deleted" },
		{ "realtime reversed, frees a subtree", CALL, T | R, 'C', 'A', "C:ping | A:deleted | B:deleted" },
		{ "queued, frees a later member", CALL, 0, 'A', 'C', "A:ping | C:deleted | B:ping" },
		{ "queued, frees itself", CALL, 0, 'B', 'B', "A:ping | B:ping | B:deleted | C:ping" },
		{ "unique, frees a later member", CALL, U, 'A', 'C', "A:ping | C:deleted | B:ping" },
		{ "notify, frees a later member", NOTIFY, 0, 'A', 'C', "A:n42 | C:deleted | B:n42" },
		{ "process, frees a later member", PROCESS, 0, 'A', 'C', "A:process | C:deleted | B:process" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		// A second set of nodes with the same tags as the fixture's. Just these three join "f", so
		// the fixture's A, B and C stay out of the expected logs.
		TreeLogNode *fa = add("A");
		TreeLogNode *fb = add("B", fa);
		TreeLogNode *fc = add("C");
		TreeLogNode *by_tag[3] = { fa, fb, fc };
		// IDs are kept instead of pointers because a row may delete these nodes. B needs no entry,
		// since it goes with its parent A.
		const ObjectID tops[2] = { fa->get_instance_ID(), fc->get_instance_ID() };
		for (TreeLogNode *n : by_tag) {
			n->add_to_group("f");
			if (r.via == PROCESS)
				n->set_process(true);
		}
		TreeLogNode *freer = by_tag[r.freer - 'A'];
		Node *freed = by_tag[r.freed - 'A'];
		// The two triggers are separate: one acts in the ping method, the other inside a
		// notification, which serves both NOTIFY and PROCESS.
		if (r.via == CALL)
			freer->free_on_ping = freed;
		else
			freer->free_on_notify = freed;
		take();

		varlo_test::OutputCapture cap;
		// PROCESS makes no call here; the idle() below sends its notification.
		if (r.via == CALL)
			tree->call_group(r.flags, "f", "ping");
		else if (r.via == NOTIFY)
			tree->notify_group(r.flags, "f", 42);
		// Every row goes through both the flush and the frame, so one log column covers immediate,
		// queued and coalesced delivery.
		mq->flush();
		tree->idle(0.1);
		EXPECT_EQ(take(), r.log);
		// Dropping a queued call to a deleted member must also be silent.
		EXPECT_EQ(cap.errors(), std::vector<std::string>());

		// Whatever is left goes before the next row.
		tree->idle(0.1);
		for (ObjectID id : tops) {
			// The lookup gives null for a node that the row has already deleted, so nothing is
			// deleted twice.
			if (Object *o = ObjectDB::get_instance(id))
				memdelete(o);
		}
		take();
	}
}

// A node deleting itself from inside its own notification would be read
// again by the notification still running: it goes when the notification
// ends, and the walk goes on to the next member.
TEST_F(SceneTreeGroupFixture, FreeingItselfInsideItsOwnNotificationWaitsForItsEnd) {
	// The same scenario twice: once with a queued group notification, once with the process
	// notification of the frame. The local a and b hide the fixture's members of the same name.
	for (bool process : { false, true }) {
		SCOPED_TRACE(process ? "process" : "notify");
		TreeLogNode *a = add("A");
		TreeLogNode *b = add("B");
		for (TreeLogNode *n : { a, b }) {
			n->add_to_group("f");
			if (process)
				n->set_process(true);
		}
		// A is both the one that deletes and the one deleted. The log must show its notification
		// first, then its deletion, then B.
		a->free_on_notify = a;
		const ObjectID ids[2] = { a->get_instance_ID(), b->get_instance_ID() };
		take();

		varlo_test::OutputCapture cap;
		if (!process)
			tree->notify_group(0, "f", 42);
		mq->flush();
		tree->idle(0.1);
		EXPECT_EQ(take(), process ? "A:process | A:deleted | B:process" : "A:n42 | A:deleted | B:n42");
		EXPECT_EQ(cap.errors(), std::vector<std::string>());
		// The deletion is delayed, not lost: by the end of the frame A is no longer registered.
		EXPECT_EQ(ObjectDB::get_instance(ids[0]), nullptr);

		// B survives the pass and is removed by hand, so that the second pass does not find it
		// still processing.
		memdelete(ObjectDB::get_instance(ids[1]));
		take();
	}
}

TEST_F(SceneTreeGroupFixture, NodeJoiningDuringAWalkIsNotVisited) {
	// Added after C, so D is the last in tree order and would be reached at the end of the walk if
	// the walk looked at new members.
	TreeLogNode *d = add("D");
	a->join_on_ping = d;
	take();
	// A's ping puts D into "g" while the walk is running. The walk covers the members as they were
	// at its start, so D first appears in the second call.
	tree->call_group(SceneTree::GROUP_CALL_REALTIME, "g", "ping");
	EXPECT_EQ(take(), "A:ping | B:ping | C:ping");
	tree->call_group(SceneTree::GROUP_CALL_REALTIME, "g", "ping");
	EXPECT_EQ(take(), "A:ping | B:ping | C:ping | D:ping");
}

TEST_F(SceneTreeGroupFixture, UniqueCallToAnEmptyGroupIsDropped) {
	// Nobody is in "h" at the time of the call. A joins before the frame, yet is not pinged: the
	// members are settled when the call is made, not when it is flushed.
	tree->call_group(SceneTree::GROUP_CALL_UNIQUE, "h", "ping");
	a->add_to_group("h");
	tree->idle(0.1);
	EXPECT_EQ(take(), "");
}

TEST_F(SceneTreeGroupFixture, UniqueCallDuringTheFlushFails) {
	// Makes A issue another UNIQUE call from its ping, at the moment the tree is running the
	// stored ones.
	a->unique_on_ping = true;
	tree->call_group(SceneTree::GROUP_CALL_UNIQUE, "g", "ping");
	{
		varlo_test::OutputCapture cap;
		tree->idle(0.1);
		ASSERT_EQ(cap.errors().size(), 1u);
		EXPECT_EQ(cap.errors()[0], "Condition ' ugc_locked ' is true.");
	}
	// The refused call does not disturb the flush in progress: B and C are still reached. The next
	// frame logs nothing, so the refused call was not stored for later either.
	EXPECT_EQ(take(), "A:ping | B:ping | C:ping");
	tree->idle(0.1);
	EXPECT_EQ(take(), "");
}

TEST_F(SceneTreeGroupFixture, NotifyGroupFlagTable) {
	const uint32_t R = SceneTree::GROUP_CALL_REVERSE, T = SceneTree::GROUP_CALL_REALTIME, U = SceneTree::GROUP_CALL_UNIQUE;
	// UNIQUE has no coalescing effect on notifications: its row is the same as the one without
	// flags, delivered at the queue flush rather than at the next frame.
	struct Row {
		uint32_t flags;
		const char *now;
		const char *queued;
	} rows[] = {
		{ 0, "", "A:n42 | B:n42 | C:n42" },
		{ R, "", "C:n42 | B:n42 | A:n42" },
		{ T, "A:n42 | B:n42 | C:n42", "" },
		{ T | R, "C:n42 | B:n42 | A:n42", "" },
		{ U, "", "A:n42 | B:n42 | C:n42" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.flags);
		tree->notify_group(r.flags, "g", 42);
		EXPECT_EQ(take(), r.now);
		mq->flush();
		EXPECT_EQ(take(), r.queued);
	}
}

TEST_F(SceneTreeGroupFixture, SetGroupFlagTable) {
	const uint32_t R = SceneTree::GROUP_CALL_REVERSE, T = SceneTree::GROUP_CALL_REALTIME;
	struct Row {
		uint32_t flags;
		const char *now;
		const char *queued;
	} rows[] = {
		{ 0, "", "A:set 7 | B:set 7 | C:set 7" },
		{ R, "", "C:set 7 | B:set 7 | A:set 7" },
		{ T, "A:set 7 | B:set 7 | C:set 7", "" },
		{ T | R, "C:set 7 | B:set 7 | A:set 7", "" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.flags);
		tree->set_group(r.flags, "g", "prop", 7);
		EXPECT_EQ(take(), r.now);
		mq->flush();
		EXPECT_EQ(take(), r.queued);
	}
	// Reads the property back from a member, beyond what the log reports.
	EXPECT_EQ(int(c->prop), 7);
}

TEST_F(SceneTreeGroupFixture, ScriptCallGroupChecksItsArguments) {
	// One valid value for each leading argument, plus a string and a number to put in the wrong
	// place. The rows point to these variables, so they must outlive the table.
	Variant flags = SceneTree::GROUP_CALL_REALTIME, group = "g", method = "args5", str = "s", num = 3;
	Variant v[6] = { 1, 2, 3, 4, 5, 6 };
	struct Row {
		std::vector<const Variant *> args;
		const char *error;
		const char *log;
	} rows[] = {
		{ { &flags, &group }, "Condition ' p_argcount<3 ' is true. returned: Variant()", "" },
		{ { &str, &group, &method }, "Condition ' !p_args[0]->is_num() ' is true. returned: Variant()", "" },
		{ { &flags, &num, &method }, "Condition ' p_args[1]->get_type()!=Variant::STRING ' is true. returned: Variant()", "" },
		{ { &flags, &group, &num }, "Condition ' p_args[2]->get_type()!=Variant::STRING ' is true. returned: Variant()", "" },
		// The sixth value after the method is ignored.
		{ { &flags, &group, &method, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5] }, "", "A:args 1 2 3 4 5 | B:args 1 2 3 4 5 | C:args 1 2 3 4 5" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.args.size());
		varlo_test::OutputCapture cap;
		Variant::CallError ce;
		// Preset to a failure code, so the CALL_OK expected below must have been written by the
		// call itself.
		ce.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		// The row is const, so data() yields pointers that are const themselves; the cast removes
		// that outer const to fit the parameter.
		Variant ret = tree->call("call_group", const_cast<const Variant **>(r.args.data()), r.args.size(), ce);
		// Bad arguments are reported as a printed error and a nil result, not through the
		// CallError: this holds for the rejected rows as well.
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(ret.get_type(), Variant::NIL);
		std::vector<std::string> errs = cap.errors();
		// An empty string in the row means that no error is expected.
		if (*r.error) {
			ASSERT_EQ(errs.size(), 1u);
			EXPECT_EQ(errs[0], r.error);
		} else {
			EXPECT_TRUE(errs.empty());
		}
		EXPECT_EQ(take(), r.log);
	}
}

TEST_F(SceneTreeGroupFixture, InputWalkGoesBackwardsAndStopsWhenHandled) {
	a->add_to_group("in");
	b->add_to_group("in");
	c->add_to_group("in");
	InputEvent ev;
	ev.ID = 9;
	tree->_call_input_pause("in", "_input", ev);
	EXPECT_EQ(take(), "C:input 9 | B:input 9 | A:input 9");

	// B now marks the event as handled. C comes before it in the backward walk and still gets the
	// event; A comes after it and does not.
	b->handle_input = true;
	tree->_call_input_pause("in", "_input", ev);
	EXPECT_EQ(take(), "C:input 9 | B:input 9");
}

TEST_F(SceneTreeGroupFixture, InputWalkWhilePausedReachesOnlyNodesThatRun) {
	a->add_to_group("in");
	b->add_to_group("in");
	c->add_to_group("in");
	// B is a child of A and takes over its pause mode, so both keep running during the pause. C
	// has no such parent and is passed over, leaving B, then A.
	a->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	tree->set_pause(true);
	take();
	InputEvent ev;
	ev.ID = 4;
	tree->_call_input_pause("in", "_input", ev);
	EXPECT_EQ(take(), "B:input 4 | A:input 4");
}
