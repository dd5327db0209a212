/*************************************************************************/
/*  test_node.cpp                                                        */
/*************************************************************************/
// Node as a hierarchy: sibling names, renaming, children, paths, tree
// order, owners, deletion and a few calls through the script table.

#include "scene/main/node_test_support.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace node_test;

namespace {

// Builds small node hierarchies by hand, changes them through Node's own calls, and compares the
// resulting names, indices, paths, owners and error texts with literal values. Outside a scene
// tree, deleting the topmost node frees its whole subtree, so a test deletes separately what was
// detached or refused. Tests of absolute paths and tree order start a RunningTree first and hang
// nodes under its root, and they do not free those nodes themselves. Where refusals are expected,
// an OutputCapture is created before the calls, so its errors come out in call order and can be
// compared as one list.
class NodeTest : public SceneTestBase {
protected:
};

std::string path_text(const NodePath &p_path) {
	// The text is copied into the returned std::string before the temporary utf8 buffer goes away.
	return String(p_path).utf8().get_data();
}

// The number after "@" in a generated name, or -1.
int generated_number(const Node *p_node) {
	String n = p_node->get_name();
	// The length test comes first, so n[0] is not read on an empty name; a bare "@" gives -1 as
	// well.
	if (n.length() < 2 || n[0] != '@')
		return -1;
	// For "@12" the length is 3, so substr(1, 2) yields "12" and the result is 12.
	return n.substr(1, n.length() - 1).to_int();
}

} // namespace

TEST_F(NodeTest, FirstGeneratedNameAfterInitIsAt2ThenCounts) {
	// The counter is shared by all nodes, so the exact names "@2" and "@3" below hold only right
	// after this reset.
	Node::init_node_hrcr();
	Node *parent = make_node("P");
	Node *a = make_node("Enemy");
	Node *b = make_node("Enemy");
	Node *c = make_node("Enemy");
	parent->add_child(a);
	parent->add_child(b);
	parent->add_child(c);
	// The first child meets no sibling of that name and keeps it; only the two that collide draw
	// numbers.
	EXPECT_EQ(name_of(a), "Enemy");
	EXPECT_EQ(name_of(b), "@2");
	EXPECT_EQ(name_of(c), "@3");
	memdelete(parent);
}

TEST_F(NodeTest, EmptyOrAtNamesAreReplacedByGeneratedNames) {
	Node *parent = make_node("P");
	Node *unnamed = memnew(Node);
	parent->add_child(unnamed);
	// The counter is not reset here, so the number itself is unknown. The test keeps it and
	// expects the next generated name to be exactly one higher.
	const int first = generated_number(unnamed);
	ASSERT_GT(first, 1);

	// A trusted "@" name is replaced again when validated under a new parent.
	Node *other = make_node("Q");
	Node *trusted = memnew(Node);
	// set_name would strip the "@", so the unchecked setter is the way to give a node such a name
	// before it is added.
	trusted->_set_name_nocheck("@abc");
	other->add_child(trusted);
	EXPECT_EQ(generated_number(trusted), first + 1);

	memdelete(parent);
	memdelete(other);
}

TEST_F(NodeTest, HumanReadableSchemeNumbersFromTwo) {
	// This switch is static and affects every Node, so it is turned off again at the end;
	// otherwise later tests that expect "@" names would get numbered ones.
	Node::set_human_readable_collision_renaming(true);
	Node *parent = make_node("P");
	const char *given[] = { "Sprite", "Sprite", "Sprite", "", "" };
	// Unnamed nodes take their type name "Node" as the base and are then numbered like any other
	// collision.
	const char *expected[] = { "Sprite", "Sprite 2", "Sprite 3", "Node", "Node 2" };
	for (int i = 0; i < 5; i++) {
		SCOPED_TRACE(i);
		Node *n = memnew(Node);
		// set_name refuses an empty string and reports it, so these nodes are left unnamed for
		// add_child to name.
		if (given[i][0])
			n->set_name(given[i]);
		parent->add_child(n);
		EXPECT_EQ(name_of(n), expected[i]);
	}
	Node::set_human_readable_collision_renaming(false);
	memdelete(parent);
}

TEST_F(NodeTest, RenamingStripsSeparatorsAndRefusesEmpty) {
	// One rename of a node called "old"; a null error means that the name is accepted. Separators
	// are stripped before the test for emptiness, so "@" and ":/" end in the same refusal as ""
	// and the old name stays.
	struct Row {
		const char *name;
		const char *expected;
		const char *error;
	} rows[] = {
		{ "a/b:c@d", "abcd", nullptr },
		{ "plain", "plain", nullptr },
		{ "@", "old", "Condition ' name==\"\" ' is true." },
		{ ":/", "old", "Condition ' name==\"\" ' is true." },
		{ "", "old", "Condition ' name==\"\" ' is true." },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Node *n = make_node("old");
		// A new capture for each row keeps the error count to this one rename.
		varlo_test::OutputCapture cap;
		n->set_name(r.name);
		EXPECT_EQ(name_of(n), r.expected);
		std::vector<std::string> errors = cap.errors();
		if (r.error) {
			// Stops the test here if there is no error, since errors[0] would then read past the
			// end.
			ASSERT_EQ(errors.size(), 1u);
			EXPECT_EQ(errors[0], r.error);
		} else {
			EXPECT_TRUE(errors.empty());
		}
		memdelete(n);
	}
}

TEST_F(NodeTest, RenamingToASiblingsNameGeneratesOne) {
	Node *parent = make_node("P");
	Node *a = make_node("A");
	Node *b = make_node("B");
	parent->add_child(a);
	parent->add_child(b);
	// Renaming checks the siblings as adding does, and the node being renamed is the one that
	// gives way.
	b->set_name("A");
	EXPECT_EQ(name_of(a), "A");
	EXPECT_GT(generated_number(b), 1);
	memdelete(parent);
}

TEST_F(NodeTest, AddChildRefusals) {
	Node *parent = make_node("P");
	Node *child = make_node("C");
	Node *other = make_node("O");
	parent->add_child(child);

	varlo_test::OutputCapture cap;
	parent->add_child(nullptr);
	parent->add_child(parent);
	other->add_child(child); // already has a parent
	// The parent has no parent of its own, so the check for an existing parent lets it through and
	// the cycle check is the one that refuses.
	child->add_child(parent); // an ancestor would make a cycle
	// The node "O" is otherwise a valid child, so the block is the only reason for this refusal.
	// The matching _unblock has to follow before the parent is used or deleted further.
	parent->_block();
	parent->add_child(other);
	parent->_unblock();

	std::vector<std::string> expected = {
		"Parameter ' p_child ' is null.",
		"Condition ' p_child==this ' is true.",
		"Condition ' p_child->data.parent ' is true.",
		"Condition ' p_child->is_a_parent_of(this) ' is true.",
		"Condition ' data.blocked > 0 ' is true.",
	};
	EXPECT_EQ(cap.errors(), expected);
	EXPECT_EQ(parent->get_child_count(), 1);
	EXPECT_EQ(child->get_child_count(), 0);
	EXPECT_EQ(parent->get_parent(), nullptr);
	EXPECT_EQ(other->get_child_count(), 0);
	memdelete(parent);
	// Its only add was refused, so deleting the parent does not reach it.
	memdelete(other);
}

TEST_F(NodeTest, AddRemoveKeepIndicesAndNotify) {
	event_log().clear();
	Node *parent = make_node("P");
	Node *kids[4];
	for (int i = 0; i < 4; i++) {
		kids[i] = memnew(LogNode);
		kids[i]->set_name(String("K") + itos(i));
		parent->add_child(kids[i]);
	}
	EXPECT_EQ(event_log(), std::vector<std::string>({ "K0:PARENTED", "K1:PARENTED", "K2:PARENTED", "K3:PARENTED" }));
	event_log().clear();

	parent->remove_child(kids[1]);
	EXPECT_EQ(event_log(), std::vector<std::string>({ "K1:UNPARENTED" }));
	EXPECT_EQ(kids[1]->get_parent(), nullptr);
	EXPECT_EQ(kids[1]->get_index(), -1);
	// Removing K1 closes the gap: K2 goes from 2 to 1, K3 from 3 to 2, and the detached node reads
	// -1.
	int expected_index[] = { 0, -1, 1, 2 };
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(kids[i]->get_index(), expected_index[i]) << i;
	EXPECT_EQ(parent->get_child(1), kids[2]);

	varlo_test::OutputCapture cap;
	// K1 is no longer in the list, so the search ends with -1. Three children remain, so index 3
	// is one past the last and get_child answers null.
	parent->remove_child(kids[1]);
	EXPECT_EQ(parent->get_child(3), nullptr);
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' idx==-1 ' is true.", "Index p_index out of size (data.children.size())." }));

	memdelete(kids[1]);
	memdelete(parent);
}

TEST_F(NodeTest, MoveChildRenumbersAndNotifiesEveryChild) {
	Node *parent = make_node("P");
	Node *kids[3];
	for (int i = 0; i < 3; i++) {
		kids[i] = memnew(LogNode);
		kids[i]->set_name(String("K") + itos(i));
		parent->add_child(kids[i]);
	}
	event_log().clear();
	// K0, K1, K2 becomes K1, K2, K0. All three indices change, and the notifications arrive in the
	// new order.
	parent->move_child(kids[0], 2);
	EXPECT_EQ(parent->get_child(0), kids[1]);
	EXPECT_EQ(parent->get_child(1), kids[2]);
	EXPECT_EQ(parent->get_child(2), kids[0]);
	EXPECT_EQ(kids[0]->get_index(), 2);
	EXPECT_EQ(event_log(), std::vector<std::string>({ "K1:MOVED", "K2:MOVED", "K0:MOVED" }));

	// raise moves a node to the end among its siblings: K1, K2, K0 becomes K2, K0, K1, which is
	// why K2 is the first child in the checks below.
	kids[1]->raise();
	EXPECT_EQ(parent->get_child(2), kids[1]);

	// Out of range, the count itself included: nothing moves.
	for (int pos : { -1, 3, 4 }) {
		SCOPED_TRACE(pos);
		varlo_test::OutputCapture cap;
		parent->move_child(kids[2], pos);
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Index p_pos out of size (data.children.size())." }));
		EXPECT_EQ(parent->get_child(0), kids[2]);
		EXPECT_EQ(kids[2]->get_parent(), parent);
	}
	memdelete(parent);
}

TEST_F(NodeTest, RelativePathsResolve) {
	// P
	// +- A
	// |  +- B
	// +- C
	Node *p = make_node("P");
	Node *a = make_node("A");
	Node *b = make_node("B");
	Node *c = make_node("C");
	p->add_child(a);
	a->add_child(b);
	p->add_child(c);

	// A null expected node means that the path leads nowhere. "./B/.." goes from A down to B and
	// back up to A, and "A/B:prop" finds B because the property part plays no role in the lookup.
	struct Row {
		Node *from;
		const char *path;
		Node *expected;
	} rows[] = {
		{ a, "", a },
		{ a, ".", a },
		{ a, "..", p },
		{ a, "B", b },
		{ a, "./B/..", a },
		{ b, "../../C", c },
		{ p, "A/B:prop", b },
		{ p, "..", nullptr },
		{ p, "X", nullptr },
		{ b, "../../..", nullptr },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.path);
		EXPECT_EQ(r.from->_get_node(NodePath(r.path)), r.expected);
		// has_node has to agree with the lookup on every row, misses included.
		EXPECT_EQ(r.from->has_node(NodePath(r.path)), r.expected != nullptr);
	}

	varlo_test::OutputCapture cap;
	EXPECT_EQ(p->get_node(NodePath("X")), nullptr);
	EXPECT_EQ(p->get_node(NodePath("/P")), nullptr); // absolute outside a tree
	// Two calls give three errors: "X" reports only the missing node, while "/P" is first refused
	// as absolute and then reported as not found.
	EXPECT_EQ(cap.errors(), std::vector<std::string>({
									"Condition ' !node ' is true. returned: __null",
									"Condition ' !data.inside_tree && p_path.is_absolute() ' is true. returned: __null",
									"Condition ' !node ' is true. returned: __null",
							}));
	memdelete(p);
}

TEST_F(NodeTest, AbsolutePathsInsideATree) {
	RunningTree t;
	Node *a = make_node("A");
	t.root()->add_child(a);

	// The first name of an absolute path is matched against the root itself, not its children, so
	// "/A" fails although A is a child of the root.
	struct Row {
		const char *path;
		Node *expected;
	} rows[] = {
		{ "/root/A", a },
		{ "/x/root/A", nullptr },
		{ "/root/x/A", nullptr },
		{ "/root", t.root() },
		{ "/x", nullptr },
		{ "/A", nullptr },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.path);
		EXPECT_EQ(a->_get_node(NodePath(r.path)), r.expected);
	}
	EXPECT_EQ(path_text(a->get_path()), "/root/A");
}

// A path that finds nothing is named, with the node it was looked for
// from, in a line before the report.
TEST_F(NodeTest, GetNodeNamesThePathItDidNotFind) {
	RunningTree t;
	Node *a = make_node("A");
	t.root()->add_child(a);
	Node *loose = make_node("Loose");
	// The line is the first thing printed for a miss. A relative path names its starting node by
	// path, or by plain name when that node is in no tree; an absolute path names none.
	struct Row {
		Node *from;
		const char *path;
		const char *line;
	};
	const Row rows[] = {
		{ a, "Clok", "Node not found: \"Clok\" from /root/A" },
		{ a, "../B/C", "Node not found: \"../B/C\" from /root/A" },
		{ a, "/root/B", "Node not found: \"/root/B\"" },
		{ loose, "Clock", "Node not found: \"Clock\" from 'Loose' (in no scene tree)" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		varlo_test::OutputCapture cap;
		EXPECT_EQ(row.from->get_node(NodePath(row.path)), nullptr);
		const std::string text = cap.text();
		// Keeps the text before the first line break, or all of it when there is none.
		EXPECT_EQ(text.substr(0, text.find('\n')), row.line);
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' !node ' is true. returned: __null" }));
	}
	memdelete(loose);
}

// Paths that name nothing in a tree: get_node reports once and finds
// nothing, whatever the shape of the text.
TEST_F(NodeTest, GetNodeOnMalformedPathsFindsNothing) {
	RunningTree t;
	Node *a = make_node("A");
	t.root()->add_child(a);
	// Some of these are well formed but still lead nowhere: "A" is looked up below A itself,
	// "../../.." climbs past the root, and "/root/A/B:c" needs a child B that does not exist.
	const char *paths[] = { "/", "//", "/root//A/x", "A", "../../..", "/..", "/root/A/../../..", "@1", "/root/A/B:c" };
	for (const char *path : paths) {
		SCOPED_TRACE(path);
		varlo_test::OutputCapture cap;
		EXPECT_EQ(a->get_node(NodePath(path)), nullptr);
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' !node ' is true. returned: __null" }));
		// A failed lookup must not create or remove nodes on the way.
		EXPECT_EQ(t.root()->get_child_count(), 1);
	}
}

TEST_F(NodeTest, GetPathAndGetPathTo) {
	Node *p = make_node("P");
	Node *a = make_node("A");
	Node *b = make_node("B");
	Node *c = make_node("C");
	Node *d = make_node("D");
	p->add_child(a);
	p->add_child(b);
	b->add_child(c);
	c->add_child(d);

	// The path climbs with one ".." per level to the nearest common ancestor and then goes down by
	// name. From D to A that is three steps, over C and B to P, and then "A".
	EXPECT_EQ(path_text(a->get_path_to(b)), "../B");
	EXPECT_EQ(path_text(b->get_path_to(d)), "C/D");
	EXPECT_EQ(path_text(d->get_path_to(a)), "../../../A");
	EXPECT_EQ(path_text(a->get_path_to(a)), ".");
	// A round trip: the path from A to D, read back from A, has to end at D.
	EXPECT_EQ(a->_get_node(a->get_path_to(d)), d);

	Node *stranger = make_node("S");
	varlo_test::OutputCapture cap;
	// Each refusal returns an empty path: no common ancestor, a null target, and get_path on a
	// node outside a tree.
	EXPECT_EQ(path_text(a->get_path_to(stranger)), "");
	EXPECT_EQ(path_text(a->get_path_to(nullptr)), "");
	EXPECT_EQ(path_text(a->get_path()), "");
	EXPECT_EQ(cap.errors(), std::vector<std::string>({
									"Condition ' !common_parent ' is true. returned: NodePath()",
									"Parameter ' p_node ' is null.",
									"Condition ' !is_inside_tree() ' is true. returned: NodePath()",
							}));
	memdelete(stranger);
	memdelete(p);
}

TEST_F(NodeTest, TreeOrder) {
	RunningTree t;
	// root
	// +- A
	// |  +- A1
	// +- B
	Node *a = make_node("A");
	Node *a1 = make_node("A1");
	Node *b = make_node("B");
	t.root()->add_child(a);
	a->add_child(a1);
	t.root()->add_child(b);

	// "Greater" means later in depth-first order, where a parent comes before its children and a
	// whole subtree before the next sibling. So A1 is greater than A, and B is greater than A1.
	struct Row {
		Node *x;
		Node *y;
		bool greater;
	} rows[] = {
		{ a, a, false },
		{ a1, a, true },
		{ a, a1, false },
		{ b, a1, true },
		{ a1, b, false },
		{ b, t.root(), true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(name_of(r.x) + " vs " + name_of(r.y));
		EXPECT_EQ(r.x->is_greater_than(r.y), r.greater);
	}

	EXPECT_TRUE(t.root()->is_a_parent_of(a1));
	EXPECT_FALSE(a1->is_a_parent_of(a1));
	EXPECT_FALSE(b->is_a_parent_of(a1));

	Node *outside = make_node("O");
	varlo_test::OutputCapture cap;
	// Both sides must be inside the tree. The first call fails on its argument, the second on the
	// node it is called on.
	EXPECT_FALSE(a->is_greater_than(outside));
	EXPECT_FALSE(outside->is_greater_than(a));
	EXPECT_FALSE(a->is_a_parent_of(nullptr));
	EXPECT_EQ(cap.errors(), std::vector<std::string>({
									"Condition ' !p_node->data.inside_tree ' is true. returned: false",
									"Condition ' !data.inside_tree ' is true. returned: false",
									"Parameter ' p_node ' is null.",
							}));
	memdelete(outside);
}

// The groups' order check climbs only to the common ancestor: for every
// pair of an uneven tree it answers as is_greater_than does.
TEST_F(NodeTest, TreeOrderShortcutAgreesWithIsGreaterThan) {
	RunningTree t;
	// root
	// +- A
	// |  +- A1
	// |  |  +- A11
	// |  |     +- A111
	// |  +- A2
	// +- B
	// +- C
	//    +- C1
	//       +- C11
	std::vector<Node *> nodes = { t.root() };
	// Records each node as it is added, so the loops below cover every ordered pair: ten nodes
	// with the root, 100 pairs.
	auto child = [&](const char *p_name, Node *p_parent) {
		Node *n = make_node(p_name);
		p_parent->add_child(n);
		nodes.push_back(n);
		return n;
	};
	Node *a = child("A", t.root());
	Node *a1 = child("A1", a);
	// The inner call runs first, so A11 is already in the tree when A111 is added to it.
	child("A111", child("A11", a1));
	child("A2", a);
	child("B", t.root());
	child("C11", child("C1", child("C", t.root())));
	for (Node *x : nodes) {
		for (Node *y : nodes) {
			SCOPED_TRACE(name_of(x) + " before " + name_of(y));
			// The arguments are swapped because "x before y" is the same as "y greater than x". A
			// node paired with itself is neither, so both sides are false there.
			EXPECT_EQ(Node::_is_before_in_tree(x, y), y->is_greater_than(x));
		}
	}
}

TEST_F(NodeTest, OwnerRules) {
	Node *p = make_node("P");
	Node *a = make_node("A");
	Node *b = make_node("B");
	Node *c = make_node("C");
	p->add_child(a);
	a->add_child(b);
	b->add_child(c);

	// An owner has to be an ancestor, though not the direct parent: P is two levels above B, and A
	// two above C.
	b->set_owner(p);
	c->set_owner(a);
	EXPECT_EQ(b->get_owner(), p);

	List<Node *> owned;
	// Only nodes owned by P itself are collected. C lies in the same subtree but belongs to A, so
	// the list holds B alone.
	p->get_owned_by(p, &owned);
	ASSERT_EQ(owned.size(), 1);
	EXPECT_EQ(owned[0], b);

	// A refused owner has already released the old one.
	varlo_test::OutputCapture cap;
	Node *sibling = make_node("S");
	p->add_child(sibling);
	// S is a sibling of B's parent and not an ancestor of B, and a node cannot own itself, so both
	// calls fail. They still leave each node without an owner.
	b->set_owner(sibling);
	c->set_owner(c);
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' !owner_valid ' is true.", "Condition ' p_owner==this ' is true." }));
	EXPECT_EQ(b->get_owner(), nullptr);
	EXPECT_EQ(c->get_owner(), nullptr);

	// Detaching clears owners above the cut and keeps those inside it.
	b->set_owner(p);
	c->set_owner(b);
	// The cut is between A and B. B's owner P is above it and is dropped, while C's owner B moves
	// along with C and stays.
	a->remove_child(b);
	EXPECT_EQ(b->get_owner(), nullptr);
	EXPECT_EQ(c->get_owner(), b);
	// Emptied so that the size below counts only what the next call finds.
	owned.clear();
	p->get_owned_by(p, &owned);
	EXPECT_EQ(owned.size(), 0);

	// B is detached by now, so it is deleted on its own and takes C with it.
	memdelete(b);
	memdelete(p);
}

TEST_F(NodeTest, DeletingANodeDeletesItsSubtreeAndLeavesOwnerLists) {
	Node *top = make_node("T");
	Node *mid = make_node("M");
	Node *leaf = make_node("L");
	Node *other = make_node("O");
	top->add_child(mid);
	mid->add_child(leaf);
	top->add_child(other);
	mid->set_owner(top);
	leaf->set_owner(mid);

	// Taken before the deletion, because the leaf pointer may not be used afterwards; looking up
	// the ID of a deleted object gives null.
	ObjectID leaf_id = leaf->get_instance_ID();
	memdelete(mid);
	EXPECT_EQ(ObjectDB::get_instance(leaf_id), nullptr);
	ASSERT_EQ(top->get_child_count(), 1);
	// The deleted node also left its parent's child list, so O moved up from index 1 to 0.
	EXPECT_EQ(other->get_index(), 0);
	List<Node *> owned;
	top->get_owned_by(top, &owned);
	EXPECT_EQ(owned.size(), 0);

	// A later owner change must not touch the deleted node's list entry.
	other->set_owner(top);
	other->set_owner(nullptr);
	memdelete(top);
}

TEST_F(NodeTest, ScriptTableSpotChecks) {
	Node *p = make_node("P");
	Node *a = make_node("A");
	// These calls go by method name through the bound table, with arguments and results passed as
	// Variants.
	p->call("add_child", a);
	// The conversion is spelled out because EXPECT_EQ is a template and would otherwise compare
	// the Variant itself.
	EXPECT_EQ(p->call("get_child_count").operator int(), 1);
	EXPECT_EQ((Object *)p->call("get_node", NodePath("A")), a);
	EXPECT_EQ((Object *)a->call("get_parent"), p);
	Array children = p->call("get_children");
	ASSERT_EQ(children.size(), 1);
	EXPECT_EQ((Object *)children[0], a);

	a->call("add_to_group", "enemies");
	EXPECT_TRUE(a->is_in_group("enemies"));
	Array groups = a->call("get_groups");
	ASSERT_EQ(groups.size(), 1);
	EXPECT_EQ(String(groups[0]), "enemies");

	// The raw number 2 has to mean PAUSE_MODE_PROCESS. It is also the position of "Process" in the
	// hint string checked below, counted from zero, so the enum and that string must keep the same
	// order.
	p->call("set_pause_mode", 2);
	EXPECT_EQ(p->get_pause_mode(), Node::PAUSE_MODE_PROCESS);
	EXPECT_EQ(p->get("process/pause_mode").operator int(), 2);
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("Node", "NOTIFICATION_READY"), 13);
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("Node", "PAUSE_MODE_STOP"), 1);
	EXPECT_TRUE(ObjectTypeDB::has_signal("Node", "renamed"));

	// The checks inside the loop run only if the property is listed; without this flag a missing
	// property would pass unnoticed.
	bool found = false;
	List<PropertyInfo> plist;
	p->get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (E->get().name == "process/pause_mode") {
			found = true;
			EXPECT_EQ(E->get().usage, 519u);
			EXPECT_EQ(E->get().hint_string, "Inherit,Stop,Process");
		}
	}
	EXPECT_TRUE(found);
	memdelete(p);
}
