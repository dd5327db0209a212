/*************************************************************************/
/*  test_node_duplicate.cpp                                              */
/*************************************************************************/
// Copies, replacement, remove-and-skip, instance state, binds, node and
// resource by path, and the tree printout.

#include "scene/main/node_test_support.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace node_test;

namespace {

// Checks how nodes are copied, swapped, taken out of a branch and read back, by comparing child
// names, owners and values with literals. A typical test builds a small tree by hand, runs one
// operation on it, and deletes the parentless nodes at the end so that their children go with
// them. Refused calls are checked by comparing the captured error text word for word, in call
// order. Tests that use the node and resource types defined here call
// register_duplicate_test_types first.
class NodeDuplicateTest : public SceneTestBase {
protected:
};

// Names of the children, in order.
std::vector<std::string> child_names(const Node *p_node) {
	// Comparing this list with a literal checks the number, names and order of the children at
	// once.
	std::vector<std::string> out;
	for (int i = 0; i < p_node->get_child_count(); i++)
		out.push_back(name_of(p_node->get_child(i)));
	return out;
}

// A node whose constructor adds an internal child.
class BuiltNode : public Node {
	OBJ_TYPE(BuiltNode, Node);

public:
	// Inner is added while the object is still being constructed, so a copy gets its own Inner
	// before any children are copied. Copying Inner as well would give the copy two of them.
	BuiltNode() {
		Node *inner = memnew(Node);
		inner->set_name("Inner");
		add_child(inner);
	}
};

// A resource holding another resource, for paths with subnames.
class HolderResource : public Resource {
	OBJ_TYPE(HolderResource, Resource);

protected:
	static void _bind_methods() {
		// add_property refers to its setter and getter by these names, so both are bound before it
		// runs.
		ObjectTypeDB::bind_method("set_next", &HolderResource::set_next);
		ObjectTypeDB::bind_method("get_next", &HolderResource::get_next);
		ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::OBJECT, "next"), "set_next", "get_next");
	}

public:
	// The reference keeps the next resource alive. Tests assign it directly, while a path lookup
	// reaches it through the property "next".
	Ref<Resource> next;
	void set_next(const Ref<Resource> &p_next) { next = p_next; }
	Ref<Resource> get_next() const { return next; }
};

// A node with a resource property.
class ResNode : public Node {
	OBJ_TYPE(ResNode, Node);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("set_res", &ResNode::set_res);
		ObjectTypeDB::bind_method("get_res", &ResNode::get_res);
		// "res" is the name that a path such as H:res:prop uses to step from the node to its
		// resource.
		ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::OBJECT, "res"), "set_res", "get_res");
	}

public:
	Ref<Resource> res;
	int number = 0;
	void set_res(const Ref<Resource> &p_res) { res = p_res; }
	Ref<Resource> get_res() const { return res; }
};

// Several tests call this in one process, so registering the same type again has to be harmless.
void register_duplicate_test_types() {
	ObjectTypeDB::register_type<BuiltNode>();
	ObjectTypeDB::register_type<HolderResource>();
	ObjectTypeDB::register_type<ResNode>();
}

} // namespace

TEST_F(NodeDuplicateTest, DuplicateCopiesStoredStateAndChildrenOnly) {
	register_duplicate_test_types();
	Node *parent = make_node("Parent");
	LogNode *src = make_node<LogNode>("Src");
	parent->add_child(src);
	src->value = 42;
	src->set_filename("res://src.scn");
	// Joined without the persistent flag, which is why the copy is expected outside the group.
	src->add_to_group("g");
	src->set_pause_mode(Node::PAUSE_MODE_STOP);
	Node *kid = make_node("Kid");
	Node *grandkid = make_node("GK");
	src->add_child(kid);
	kid->add_child(grandkid);
	// Kid's owner lies outside the copied branch and GK has no owner at all. Both are still
	// copied, but the copied Kid has no owner.
	kid->set_owner(parent);

	Node *copy_node = src->duplicate();
	ASSERT_NE(copy_node, nullptr);
	// The cast shows that the copy has the source's real type, without which value could not be
	// read from it.
	LogNode *copy = Object::cast_to<LogNode>(copy_node);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->value, 42);
	EXPECT_EQ(copy->get_pause_mode(), Node::PAUSE_MODE_STOP);
	EXPECT_EQ(String(copy->get_filename()), "res://src.scn");
	EXPECT_EQ(name_of(copy), "Src");
	EXPECT_FALSE(copy->is_in_group("g"));
	EXPECT_EQ(copy->get_parent(), nullptr);
	ASSERT_EQ(child_names(copy), std::vector<std::string>({ "Kid" }));
	EXPECT_EQ(child_names(copy->get_child(0)), std::vector<std::string>({ "GK" }));
	EXPECT_EQ(copy->get_child(0)->get_owner(), nullptr);
	// The copy has no parent, so deleting parent would not reach it.
	memdelete(copy);
	memdelete(parent);
}

TEST_F(NodeDuplicateTest, DuplicateSkipsInternalChildrenAndStripsAt) {
	register_duplicate_test_types();
	Node *holder = make_node("H");
	BuiltNode *built = memnew(BuiltNode);
	holder->add_child(built); // generated name "@n"
	// Extra is added after construction and Inner during it; that difference decides which of the
	// two gets copied.
	built->add_child(make_node("Extra"));
	ASSERT_EQ(String(built->get_name())[0], '@');

	Node *copy = built->duplicate();
	ASSERT_NE(copy, nullptr);
	// The copy's constructor made its own Inner; only Extra was copied.
	EXPECT_EQ(child_names(copy), std::vector<std::string>({ "Inner", "Extra" }));
	// Drops the leading "@": a generated name "@7" would give "7". The 20 is only an upper limit
	// on the characters taken.
	EXPECT_EQ(String(copy->get_name()), String(built->get_name()).substr(1, 20));
	memdelete(copy);
	memdelete(holder);
}

TEST_F(NodeDuplicateTest, DuplicateAndReownRemapsOwners) {
	// S owns A, A/B and A/B/D; A/C belongs to another scene. Mapping S to A
	// makes the copies of B and D owned by the copy of A.
	Node *s = make_node("S");
	Node *a = make_node("A");
	Node *b = make_node("B");
	Node *c = make_node("C");
	Node *d = make_node("D");
	Node *other = make_node("Other");
	// Other stands between S and A because an owner must be an ancestor, and Other has to own C
	// further down.
	s->add_child(other);
	other->add_child(a);
	a->add_child(b);
	a->add_child(c);
	b->add_child(d);
	a->set_owner(s);
	b->set_owner(s);
	d->set_owner(s);
	c->set_owner(other);

	Map<Node *, Node *> reown;
	// The key is the old owner and the value is a node of the source branch, whose copy becomes
	// the new owner. A itself gains no ownership from this.
	reown[s] = a;
	Node *copy = a->duplicate_and_reown(reown);
	ASSERT_NE(copy, nullptr);
	// C is left out because its owner, Other, is not the mapped one.
	EXPECT_EQ(child_names(copy), std::vector<std::string>({ "B" }));
	Node *copy_b = copy->get_child(0);
	ASSERT_EQ(copy_b->get_child_count(), 1);
	EXPECT_EQ(copy_b->get_owner(), copy);
	EXPECT_EQ(copy_b->get_child(0)->get_owner(), copy);
	// A was owned by S too, but mapping that owner would make the copied root own itself, so it
	// has none.
	EXPECT_EQ(copy->get_owner(), nullptr);
	memdelete(copy);

	// The tree and the map are the same as in the call that succeeded; the filename alone makes
	// this one refuse.
	a->set_filename("res://a.scn");
	varlo_test::OutputCapture cap;
	EXPECT_EQ(a->duplicate_and_reown(reown), nullptr);
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' get_filename()!=\"\" ' is true. returned: __null" }));
	memdelete(s);
}

TEST_F(NodeDuplicateTest, ReplaceByKeepsPlaceChildrenOwnersAndData) {
	Node *root = make_node("R");
	Node *before = make_node("Before");
	LogNode *old = make_node<LogNode>("Old");
	Node *after = make_node("After");
	Node *k1 = make_node("K1");
	Node *k2 = make_node("K2");
	Node *k2a = make_node("K2a");
	root->add_child(before);
	root->add_child(old);
	root->add_child(after);
	old->add_child(k1);
	old->add_child(k2);
	k2->add_child(k2a);
	old->set_owner(root);
	// K1 is owned by the node being replaced, K2 and K2a by the root. The first kind of ownership
	// must pass to Fresh, the second must stay as it is.
	k1->set_owner(old);
	k2->set_owner(root);
	k2a->set_owner(root);
	old->value = 7;
	old->set_filename("res://old.scn");

	LogNode *fresh = make_node<LogNode>("Fresh");
	// The true argument asks for the stored data to be kept, so Fresh should take over the value
	// 7.
	old->replace_by(fresh, true);

	EXPECT_EQ(child_names(root), std::vector<std::string>({ "Before", "Fresh", "After" }));
	EXPECT_EQ(fresh->get_index(), 1);
	EXPECT_EQ(child_names(fresh), std::vector<std::string>({ "K1", "K2" }));
	EXPECT_EQ(fresh->get_owner(), root);
	EXPECT_EQ(k1->get_owner(), fresh);
	EXPECT_EQ(k2->get_owner(), root);
	EXPECT_EQ(k2a->get_owner(), root);
	EXPECT_EQ(fresh->value, 7);
	EXPECT_EQ(String(fresh->get_filename()), "res://old.scn");
	// The replaced node is only detached, not deleted, so the test still has to free it below.
	EXPECT_EQ(old->get_parent(), nullptr);
	EXPECT_EQ(old->get_child_count(), 0);
	EXPECT_EQ(old->get_owner(), nullptr);

	varlo_test::OutputCapture cap;
	old->replace_by(before); // has a parent
	old->replace_by(nullptr);
	old->replace_by(old); // would loop forever moving its own children
	// Old has no parent since the swap, so replacing it by itself cannot trip the parent check and
	// must be caught by the comparison with this.
	EXPECT_EQ(cap.errors(), std::vector<std::string>({
									"Condition ' p_node->data.parent ' is true.",
									"Parameter ' p_node ' is null.",
									"Condition ' p_node==this ' is true.",
							}));
	EXPECT_EQ(before->get_parent(), root);

	// With children, a replacement by itself would never end.
	Node *solo = make_node("Solo");
	solo->add_child(make_node("X"));
	{
		// This capture only keeps the expected error out of the output; what matters is that the
		// call returns and X stays in place.
		varlo_test::OutputCapture self_cap;
		solo->replace_by(solo);
	}
	EXPECT_EQ(child_names(solo), std::vector<std::string>({ "X" }));
	memdelete(solo);
	memdelete(old);
	memdelete(root);
}

TEST_F(NodeDuplicateTest, RemoveAndSkipMovesOwnedChildrenUp) {
	Node *root = make_node("R");
	Node *mid = make_node("M");
	Node *first = make_node("First");
	Node *loose = make_node("Loose");
	Node *second = make_node("Second");
	Node *deep = make_node("Deep");
	root->add_child(mid);
	mid->add_child(first);
	mid->add_child(loose);
	mid->add_child(second);
	// Deep gets no owner here, yet it must belong to R afterwards, like the branch it moves with.
	second->add_child(deep);
	mid->set_owner(root);
	first->set_owner(root);
	// Second is owned by the node about to be skipped, so it must pass to M's own owner, R. First
	// already belongs to R and keeps it.
	second->set_owner(mid);

	mid->remove_and_skip();
	EXPECT_EQ(child_names(root), std::vector<std::string>({ "First", "Second" }));
	EXPECT_EQ(first->get_owner(), root);
	EXPECT_EQ(second->get_owner(), root);
	EXPECT_EQ(deep->get_owner(), root);
	EXPECT_EQ(mid->get_parent(), nullptr);
	// Loose has no owner, so it is not moved up; it stays under M and is deleted with it.
	EXPECT_EQ(child_names(mid), std::vector<std::string>({ "Loose" }));

	varlo_test::OutputCapture cap;
	// M has no parent any more, so there is nowhere to move children to and the call is refused.
	mid->remove_and_skip();
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' !data.parent ' is true." }));
	memdelete(mid);
	memdelete(root);
}

TEST_F(NodeDuplicateTest, InstanceStateRecordsStoredEditorValuesGroupsAndConnections) {
	LogNode *n = make_node<LogNode>("N");
	LogNode *peer = make_node<LogNode>("Peer");
	n->value = 5;
	n->add_to_group("kept", true);
	n->add_to_group("dropped", false);
	n->connect("renamed", peer, "_on_enter_tree", Vector<Variant>(), Object::CONNECT_PERSIST);
	// Takes the snapshot that the getters below return, so it has to follow the changes to the
	// value, groups and connections.
	n->generate_instance_state();

	Dictionary state = n->get_instance_state();
	// Variant converts to many types, so the int conversion is named outright to keep the
	// comparison unambiguous.
	EXPECT_EQ(state["value"].operator int(), 5);
	EXPECT_EQ(state["process/pause_mode"].operator int(), 0);
	EXPECT_FALSE(state.has("_import_metadata"));
	Vector<StringName> groups = n->get_instance_groups();
	ASSERT_EQ(groups.size(), 1);
	EXPECT_EQ(String(groups[0]), "kept");
	Vector<Object::Connection> conns = n->get_instance_connections();
	ASSERT_EQ(conns.size(), 1); // the non-persistent self-connections are left out
	EXPECT_EQ(conns[0].target, peer);
	memdelete(n);
	memdelete(peer);
}

TEST_F(NodeDuplicateTest, MakeBindsStopsAtFirstNil) {
	// The first row passes 1, nil, 3 and expects a single bind: the 3 after the gap is dropped. A
	// leading nil leaves nothing.
	struct Row {
		Vector<Variant> binds;
		int expected;
	} rows[] = {
		{ Node::make_binds(1, Variant(), 3), 1 },
		{ Node::make_binds(), 0 },
		{ Node::make_binds(1, 2, 3, 4, 5), 5 },
		{ Node::make_binds(Variant(), 2), 0 },
	};
	for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
		SCOPED_TRACE(i);
		// An assertion, so that a short vector ends the test before the loop below indexes past
		// its end.
		ASSERT_EQ(rows[i].binds.size(), rows[i].expected);
		// The expected binds count up from 1, so index j holds j + 1; the five-argument row gives
		// 1 to 5 at indexes 0 to 4.
		for (int j = 0; j < rows[i].expected; j++)
			EXPECT_EQ(rows[i].binds[j].operator int(), j + 1);
	}
}

TEST_F(NodeDuplicateTest, NodeAndResourceBySubnames) {
	register_duplicate_test_types();
	Node *root = make_node("R");
	ResNode *holder = make_node<ResNode>("H");
	root->add_child(holder);
	Ref<HolderResource> first = memnew(HolderResource);
	Ref<HolderResource> second = memnew(HolderResource);
	// Builds the chain H.res = first, first.next = second. The next of second stays empty, which
	// gives the failing path below its dead end.
	first->next = second;
	holder->res = first;

	// The text after the last ":" is the path's property, not a subname.
	Ref<Resource> res;
	// Here res leads to first and next leads to second, while prop is not followed.
	EXPECT_EQ(root->get_node_and_resource(NodePath("H:res:next:prop"), res), holder);
	EXPECT_EQ(res.ptr(), second.ptr());
	EXPECT_TRUE(root->has_node_and_resource(NodePath("H:res:next:prop")));
	// A path without subnames needs only the node to exist.
	EXPECT_TRUE(root->has_node_and_resource(NodePath("H")));
	// One step too far: the second next reads the empty reference held by second.
	EXPECT_FALSE(root->has_node_and_resource(NodePath("H:res:next:next:prop")));
	EXPECT_FALSE(root->has_node_and_resource(NodePath("X")));

	// A call by name cannot fill a C++ reference argument, so the bound form returns the node and
	// the resource in an array.
	Array both = root->call("get_node_and_resource", NodePath("H:res:prop"));
	ASSERT_EQ(both.size(), 2);
	EXPECT_EQ((Object *)both[0], holder);
	EXPECT_EQ((Object *)both[1], first.ptr());

	varlo_test::OutputCapture cap;
	// The node's name is not a resource, so the lookup reports an error but still returns the
	// node. res held second until now, so the null check also shows that the old result is
	// cleared.
	EXPECT_EQ(root->get_node_and_resource(NodePath("H:name:prop"), res), holder);
	EXPECT_TRUE(res.is_null());
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' r_res.is_null() ' is true. returned: node" }));
	memdelete(root);
}

TEST_F(NodeDuplicateTest, PrintTreeAndPathCompletion) {
	Node *n = make_node("N");
	Node *a = make_node("A");
	Node *b = make_node("B");
	Node *c = make_node("C");
	n->add_child(a);
	a->add_child(b);
	n->add_child(c);

	varlo_test::OutputCapture cap;
	n->print_tree();
	// Paths are relative to the printing node, which is "." itself, and a node's whole branch
	// comes before its next sibling.
	EXPECT_EQ(cap.text(), ".\nA\nA/B\nC\n");

	// C gets no owner, so it is printed above but not offered as a completion.
	a->set_owner(n);
	b->set_owner(n);
	List<String> options;
	n->get_argument_options("get_node", 0, &options);
	ASSERT_EQ(options.size(), 3);
	EXPECT_EQ(options[0], "\".\"");
	EXPECT_EQ(options[1], "\"A\"");
	EXPECT_EQ(options[2], "\"A/B\"");
	// Without this the three earlier options would still be counted in the next check.
	options.clear();
	// Argument 1 is not the path argument of get_node, so nothing is offered.
	n->get_argument_options("get_node", 1, &options);
	EXPECT_EQ(options.size(), 0);
	memdelete(n);
}
