/*************************************************************************/
/*  test_remote_transform_2d.cpp                                         */
/*************************************************************************/
// RemoteTransform2D in a running tree: which paths resolve, the copy on the
// remote's own moves, a target remembered by identity, and loops of remote
// transforms broken with one report.

#include "sprite_test_util.h"

#include "scene/2d/remote_transform_2d.h"
#include "scene/gui/control.h"

namespace {

using varlo_test::OutputCapture;

class RemoteTransform2DTest : public SpriteNodeTest {
protected:
	void SetUp() override {
		SpriteNodeTest::SetUp();
		if (!ObjectTypeDB::type_exists("RemoteTransform2D"))
			ObjectTypeDB::register_type<RemoteTransform2D>();
	}

	template <class T>
	T *named(const char *p_name, Node *p_parent = nullptr) {
		T *n = add_node<T>(p_parent);
		n->set_name(p_name);
		return n;
	}

	static Matrix32 moved_xform() {
		Matrix32 m(0.5f, Vector2(30, -20));
		m.scale_basis(Size2(2, 3));
		return m;
	}

	// The server's transform calls for p_item since the log was cleared.
	int xform_sends(CanvasItem *p_item) {
		int n = 0;
		for (int id : items_of("canvas_item_set_transform"))
			n += id == ci_id(p_item) ? 1 : 0;
		return n;
	}
};

TEST_F(RemoteTransform2DTest, DrivesOnlyANodeOutsideItsOwnLine) {
	const struct {
		const char *path;
		const char *driven; // name of the node that takes the transform, or ""
	} rows[] = {
		{ "../Sibling", "Sibling" },
		{ "../Sibling/Nephew", "Nephew" },
		{ "Child", "" },
		{ "..", "" },
		{ ".", "" },
		{ "../Nowhere", "" },
		{ "", "" },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.path);
		Node2D *holder = named<Node2D>("Holder");
		holder->set_pos(Vector2(5, 5));
		RemoteTransform2D *remote = named<RemoteTransform2D>("Remote", holder);
		Node2D *child = named<Node2D>("Child", remote);
		Node2D *sibling = named<Node2D>("Sibling", holder);
		Node2D *nephew = named<Node2D>("Nephew", sibling);
		sibling->set_pos(Vector2(1, 2));
		frame();
		remote->set_remote_node(NodePath(row.path));
		frame();
		const Matrix32 before[] = { holder->get_global_transform(), child->get_transform(), sibling->get_global_transform(), nephew->get_global_transform() };
		// A resolved target keeps its place until the remote next moves.
		EXPECT_EQ(sibling->get_global_transform(), before[2]);

		OutputCapture capture;
		remote->set_transform(moved_xform());
		frame();
		const Matrix32 want = remote->get_global_transform();
		ASSERT_EQ(want, Matrix32(Matrix32(0, Vector2(5, 5)) * moved_xform()));
		EXPECT_EQ(holder->get_global_transform(), before[0]);
		EXPECT_EQ(child->get_transform(), before[1]);
		const std::string driven = row.driven;
		EXPECT_EQ(sibling->get_global_transform(), driven == "Sibling" ? want : before[2]);
		if (driven == "Nephew") {
			EXPECT_TRUE(nephew->get_global_transform().basis_xform(Vector2(1, 0)).distance_to(want.basis_xform(Vector2(1, 0))) < 1e-5);
			EXPECT_TRUE(nephew->get_global_transform().get_origin().distance_to(want.get_origin()) < 1e-4);
		} else if (driven != "Sibling") {
			EXPECT_EQ(nephew->get_global_transform(), before[3]);
		}
		EXPECT_TRUE(capture.errors().empty());
		memdelete(holder);
	}
}

TEST_F(RemoteTransform2DTest, ResolvesOnReadyAndRemembersTheTargetItself) {
	// Set outside the tree: resolved when the remote becomes ready.
	Node2D *target = named<Node2D>("Target");
	RemoteTransform2D *remote = memnew(RemoteTransform2D);
	remote->set("remote_path", NodePath("../Target"));
	EXPECT_EQ(remote->get("remote_path"), Variant(NodePath("../Target")));
	tree->get_root()->add_child(remote);
	remote->set_pos(Vector2(7, 8));
	frame();
	EXPECT_EQ(target->get_global_pos(), Vector2(7, 8));

	// Moved elsewhere in the tree: still driven. A newcomer at the old path
	// is not.
	Node2D *shelf = named<Node2D>("Shelf");
	shelf->set_pos(Vector2(100, 0));
	tree->get_root()->remove_child(target);
	shelf->add_child(target);
	Node2D *newcomer = named<Node2D>("Target");
	ASSERT_EQ(String(newcomer->get_name()), String("Target"));
	remote->set_pos(Vector2(-3, 4));
	frame();
	EXPECT_EQ(target->get_global_pos(), Vector2(-3, 4));
	EXPECT_EQ(target->get_pos(), Vector2(-103, 4));
	EXPECT_EQ(newcomer->get_global_pos(), Vector2(0, 0));

	// Freed: skipped without a message.
	memdelete(target);
	OutputCapture capture;
	remote->set_pos(Vector2(1, 1));
	frame();
	EXPECT_TRUE(capture.errors().empty());
	EXPECT_EQ(newcomer->get_global_pos(), Vector2(0, 0));
}

TEST_F(RemoteTransform2DTest, ANonNode2DTargetIsNeverDriven) {
	Control *c = named<Control>("Box");
	c->set_pos(Vector2(4, 4));
	RemoteTransform2D *remote = named<RemoteTransform2D>("Remote");
	remote->set_remote_node(NodePath("../Box"));
	OutputCapture capture;
	remote->set_pos(Vector2(50, 50));
	frame();
	EXPECT_EQ(c->get_pos(), Vector2(4, 4));
	EXPECT_TRUE(capture.errors().empty());
}

TEST_F(RemoteTransform2DTest, RemotesDrivingEachOtherStopWithOneReport) {
	// a drives b and b drives a; c drives d, whose child e drives c's parent.
	struct Loop {
		RemoteTransform2D *mover;
		std::vector<CanvasItem *> members;
	};
	RemoteTransform2D *a = named<RemoteTransform2D>("A");
	RemoteTransform2D *b = named<RemoteTransform2D>("B");
	Node2D *p = named<Node2D>("P");
	RemoteTransform2D *c = named<RemoteTransform2D>("C", p);
	Node2D *d = named<Node2D>("D");
	RemoteTransform2D *e = named<RemoteTransform2D>("E", d);
	a->set_remote_node(NodePath("../B"));
	b->set_remote_node(NodePath("../A"));
	c->set_remote_node(NodePath("../../D"));
	e->set_remote_node(NodePath("../../P"));
	// Entering the tree moved every member: each loop is reported once.
	OutputCapture capture;
	frame();
	EXPECT_EQ(capture.errors().size(), 2u);
	const Loop loops[] = { { a, { a, b } }, { c, { p, c, d, e } } };
	for (const Loop &loop : loops) {
		SCOPED_TRACE(String(loop.mover->get_name()).utf8().get_data());
		for (int i = 0; i < 3; i++) {
			loop.mover->set_pos(Vector2(10 * (i + 1), 0));
			frame();
		}
		// Nothing keeps moving once the mover stops.
		vs->clear_log();
		frame();
		frame();
		for (CanvasItem *m : loop.members)
			EXPECT_EQ(xform_sends(m), 0) << String(m->get_name()).utf8().get_data();
		EXPECT_EQ(loop.mover->get_pos(), Vector2(30, 0));
	}

	EXPECT_EQ(capture.errors().size(), 2u);

	// Breaking the loop lets the copy through again.
	b->set_remote_node(NodePath());
	a->set_pos(Vector2(1, 2));
	frame();
	EXPECT_EQ(b->get_global_pos(), Vector2(1, 2));
	EXPECT_EQ(capture.errors().size(), 2u);
}

TEST_F(RemoteTransform2DTest, ATopLevelRemoteBelowTheTargetIsNoLoop) {
	// t's child is a top-level remote that drives t's sibling; a remote
	// driving t does not move that child, so nothing comes back.
	RemoteTransform2D *r = named<RemoteTransform2D>("R");
	Node2D *t = named<Node2D>("T");
	RemoteTransform2D *inner = named<RemoteTransform2D>("Inner", t);
	inner->set_as_toplevel(true);
	inner->set_remote_node(NodePath("../../R"));
	r->set_remote_node(NodePath("../T"));
	frame(); // Inner's first copy, on entering the tree
	OutputCapture capture;
	r->set_pos(Vector2(9, 9));
	frame();
	EXPECT_EQ(t->get_global_pos(), Vector2(9, 9));
	EXPECT_TRUE(capture.errors().empty());
}

} // namespace
