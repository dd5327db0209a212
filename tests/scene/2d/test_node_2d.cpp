/*************************************************************************/
/*  test_node_2d.cpp                                                     */
/*************************************************************************/
// Node2D: the matrix built from position, rotation and scale and taken apart
// again, the moves, the z index, relative transforms, the editing hooks and
// what a change sends inside and outside the tree.

#include "canvas_item_test_util.h"

#include "core/math/math_funcs.h"

#include <cmath>

namespace {

using Node2DTest = CanvasItemTreeTest;

// Compares the two axes and the origin within float rounding; the number in a failure message is
// the column, with 2 for the origin.
void n2d_expect_matrix(const Matrix32 &p_got, const Matrix32 &p_want) {
	for (int i = 0; i < 3; i++) {
		EXPECT_FLOAT_EQ(p_got.elements[i].x, p_want.elements[i].x) << i;
		EXPECT_FLOAT_EQ(p_got.elements[i].y, p_want.elements[i].y) << i;
	}
}

Matrix32 n2d_matrix(Vector2 p_x, Vector2 p_y, Vector2 p_o) {
	Matrix32 m;
	m.elements[0] = p_x;
	m.elements[1] = p_y;
	m.elements[2] = p_o;
	return m;
}

// A scale of zero would flatten the matrix so that it could not be inverted. Each component is
// replaced on its own, and -0.0 counts as zero too, while a negative scale is kept.
TEST_F(Node2DTest, ZeroScaleComponentsBecomeTiny) {
	const struct {
		Size2 in, out;
	} cases[] = {
		{ Size2(0, 2), Size2(0.00001f, 2) },
		{ Size2(-0.0f, 0), Size2(0.00001f, 0.00001f) },
		{ Size2(-1, 3), Size2(-1, 3) },
	};
	for (const auto &c : cases) {
		LogItem2D *n = add("n");
		n->set_scale(c.in);
		EXPECT_EQ(n->get_scale(), c.out);
		// Without rotation the scale stands unchanged on the diagonal, which shows that the
		// replaced value also went into the matrix.
		EXPECT_EQ(n->get_transform().elements[0].x, c.out.x);
		EXPECT_EQ(n->get_transform().elements[1].y, c.out.y);
		memdelete(n);
	}
}

TEST_F(Node2DTest, NonFiniteScaleIsRefusedAndTheOldOneKept) {
	LogItem2D *n = add("n");
	n->set_scale(Size2(2, 3));
	const float bad[] = { NAN, INFINITY, -INFINITY };
	for (float b : bad) {
		varlo_test::OutputCapture out;
		// The bad value is tried in each component beside a good 1. Both calls must be refused
		// whole: storing just the good half would turn (2, 3) into (2, 1) or (1, 3).
		n->set_scale(Size2(b, 1));
		n->set_scale(Size2(1, b));
		EXPECT_EQ(out.errors().size(), 2u);
		EXPECT_EQ(n->get_scale(), Size2(2, 3));
	}
	EXPECT_EQ(n->get_transform().elements[0].x, 2.0f);
}

TEST_F(Node2DTest, RotationAndScaleBuildTheAxes) {
	LogItem2D *n = add("n");
	n->set_scale(Size2(2, 3));
	// A quarter turn takes the x axis to (0, -1) and the y axis to (1, 0). Scaled by 2 and 3 they
	// become (0, -2) and (3, 0).
	n->set_rot(Math_PI / 2);
	n->set_pos(Vector2(5, 6));
	const Matrix32 m = n->get_transform();
	// The cosine of a float quarter turn is not exactly 0, and EXPECT_FLOAT_EQ allows next to
	// nothing around zero, so these two entries get a fixed tolerance.
	EXPECT_NEAR(m.elements[0].x, 0, 1e-6);
	EXPECT_FLOAT_EQ(m.elements[0].y, -2);
	EXPECT_FLOAT_EQ(m.elements[1].x, 3);
	EXPECT_NEAR(m.elements[1].y, 0, 1e-6);
	EXPECT_EQ(m.elements[2], Vector2(5, 6));
	EXPECT_EQ(Variant(m), vs->last("canvas_item_set_transform").args[1]);
}

TEST_F(Node2DTest, ADirectMatrixIsTakenApartOnTheNextRead) {
	LogItem2D *src = add("src");
	src->set_pos(Vector2(5, 6));
	src->set_rot(0.5f);
	src->set_scale(Size2(2, 2));
	LogItem2D *n = add("n");
	// Only the finished matrix is handed over here. Position, rotation and scale have to be worked
	// out from it when the getters ask.
	n->set_transform(src->get_transform());
	EXPECT_EQ(n->get_pos(), Vector2(5, 6));
	EXPECT_FLOAT_EQ(n->get_rot(), 0.5f);
	EXPECT_FLOAT_EQ(n->get_scale().x, 2);
	EXPECT_FLOAT_EQ(n->get_scale().y, 2);
	// Setting the position builds the matrix anew from its parts, so the rotation and scale
	// recovered from the direct matrix must go into it. The result keeps src's axes and has the
	// new origin.
	n->set_pos(Vector2(1, 1));
	EXPECT_FLOAT_EQ(n->get_rot(), 0.5f);
	EXPECT_FLOAT_EQ(n->get_scale().x, 2);
	n2d_expect_matrix(n->get_transform(), n2d_matrix(src->get_transform()[0], src->get_transform()[1], Vector2(1, 1)));
}

TEST_F(Node2DTest, StoredPropertiesAndRotationInDegrees) {
	LogItem2D *n = add("n");
	// The stored property is in degrees while get_rot() answers in radians: 90 * pi / 180 is about
	// 1.5707964.
	n->set("transform/rot", 90);
	EXPECT_FLOAT_EQ(n->get_rot(), 1.5707964f);
	EXPECT_FLOAT_EQ(float(n->get("transform/rot")), 90);
	n->set("transform/pos", Vector2(3, 4));
	n->set("transform/scale", Vector2(2, 5));
	n->set("z/z", 7);
	n->set("z/relative", false);
	EXPECT_EQ(n->get_pos(), Vector2(3, 4));
	EXPECT_EQ(n->get_scale(), Size2(2, 5));
	EXPECT_EQ(n->get_z(), 7);
	EXPECT_FALSE(n->is_z_relative());

	// The hint text is found by searching the property list. Its range is the one that set_z
	// enforces in the next test.
	List<PropertyInfo> props;
	n->get_property_list(&props);
	String z_hint;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		if (E->get().name == "z/z")
			z_hint = E->get().hint_string;
	EXPECT_EQ(z_hint, "-4096,4096,1");
}

TEST_F(Node2DTest, ZOutsideItsLimitsIsRefused) {
	LogItem2D *n = add("n");
	// All rows use the same node, so a refused value shows the last accepted one: after 4096 and
	// then -4096, both bad rows still read -4096.
	const struct {
		int z;
		int stored;
		const char *error;
	} cases[] = {
		{ 4096, 4096, nullptr },
		{ -4096, -4096, nullptr },
		{ 4097, -4096, "Condition ' p_z>VisualServer::CANVAS_ITEM_Z_MAX ' is true." },
		{ -4097, -4096, "Condition ' p_z<VisualServer::CANVAS_ITEM_Z_MIN ' is true." },
	};
	for (const auto &c : cases) {
		varlo_test::OutputCapture out;
		vs->clear_log();
		n->set_z(c.z);
		EXPECT_EQ(n->get_z(), c.stored) << c.z;
		EXPECT_EQ(out.errors(), c.error ? std::vector<std::string>{ c.error } : std::vector<std::string>()) << c.z;
		// An accepted z is sent once, a refused one not at all; the log is emptied for every row
		// so that the counts do not add up.
		EXPECT_EQ(vs->count("canvas_item_set_z"), c.error ? 0 : 1) << c.z;
	}
}

TEST_F(Node2DTest, RelativeZIsSentOnlyWhenItChanges) {
	LogItem2D *n = add("n");
	vs->clear_log();
	// Relative is the starting value, so this call changes nothing. Of the three calls just the
	// second is a change, which gives one send.
	n->set_z_as_relative(true);
	n->set_z_as_relative(false);
	n->set_z_as_relative(false);
	ASSERT_EQ(vs->count("canvas_item_set_z_as_relative_to_parent"), 1);
	EXPECT_EQ(vs->last("canvas_item_set_z_as_relative_to_parent").args[1], Variant(false));
}

TEST_F(Node2DTest, MovesAlongTheNodesOwnAxes) {
	const struct {
		bool y_axis;
		bool scaled;
		Vector2 to;
	} cases[] = {
		{ false, false, Vector2(11, 2) },
		{ false, true, Vector2(31, 2) },
		{ true, false, Vector2(1, 12) },
		{ true, true, Vector2(1, 12) },
	};
	for (const auto &c : cases) {
		LogItem2D *n = add("n");
		n->set_pos(Vector2(1, 2));
		// From (1, 2), a move of 10 along x ends at 11, or at 1 + 10 * 3 = 31 when the scale
		// counts. The y scale is 1, so both y rows end at 12.
		n->set_scale(Size2(3, 1));
		if (c.y_axis)
			n->move_y(10, c.scaled);
		else
			n->move_x(10, c.scaled);
		EXPECT_EQ(n->get_pos(), c.to) << c.y_axis << c.scaled;
		memdelete(n);
	}
}

TEST_F(Node2DTest, TranslateScaleRotateAndGlobalPlacement) {
	LogItem2D *p = add("p");
	p->set_pos(Vector2(10, 0));
	p->set_scale(Size2(2, 2));
	LogItem2D *c = add("c", p);
	c->translate(Vector2(1, 1));
	c->scale(Size2(3, 0.5f));
	// Rotations add up and scale() multiplies. 0.25 and 0.5 are exact in binary, so the sum can be
	// compared without tolerance.
	c->rotate(0.25f);
	c->rotate(0.25f);
	EXPECT_EQ(c->get_pos(), Vector2(1, 1));
	EXPECT_EQ(c->get_scale(), Size2(3, 0.5f));
	EXPECT_EQ(c->get_rot(), 0.5f);
	// The parent scales first and then offsets: (1, 1) * 2 + (10, 0) gives (12, 2).
	EXPECT_EQ(c->get_global_pos(), Vector2(12, 2));

	// A global position is taken back through the parent: ((20 - 10) / 2, 4 / 2) gives (5, 2).
	c->set_global_pos(Vector2(20, 4));
	EXPECT_EQ(c->get_pos(), Vector2(5, 2));
	// The step is measured globally: (20, 4) becomes (22, 6), which is (6, 3) inside the parent.
	// The local position thus moves by 1, not 2.
	c->global_translate(Vector2(2, 2));
	EXPECT_EQ(c->get_pos(), Vector2(6, 3));
	EXPECT_EQ(c->get_rot(), 0.5f);

	// The whole matrix is divided by the parent's, so axes of length 2 become 1 and the origin
	// (14, 6) becomes (2, 3). The earlier rotation and scale are replaced.
	c->set_global_transform(n2d_matrix(Vector2(2, 0), Vector2(0, 2), Vector2(14, 6)));
	n2d_expect_matrix(c->get_transform(), n2d_matrix(Vector2(1, 0), Vector2(0, 1), Vector2(2, 3)));
}

TEST_F(Node2DTest, RelativeTransformFollowsNode2DParents) {
	LogItem2D *g = add("g");
	g->set_pos(Vector2(100, 0));
	LogItem2D *p = add("p", g);
	p->set_pos(Vector2(10, 0));
	p->set_scale(Size2(2, 2));
	LogItem2D *c = add("c", p);
	c->set_pos(Vector2(1, 1));
	c->set_as_toplevel(true); // followed through parents all the same

	n2d_expect_matrix(c->get_relative_transform(c), Matrix32());
	n2d_expect_matrix(c->get_relative_transform(p), c->get_transform());
	// The product stops below g: its own offset of 100 is not part of a transform relative to it.
	n2d_expect_matrix(c->get_relative_transform(g), p->get_transform() * c->get_transform());

	Node *stranger = memnew(Node);
	varlo_test::OutputCapture out;
	// g, whose parent is no Node2D, reports and answers the identity; the
	// levels below it still multiply in their own transforms.
	n2d_expect_matrix(c->get_relative_transform(stranger), p->get_transform() * c->get_transform());
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' !parent_2d ' is true. returned: Matrix32()" });
	memdelete(stranger);
}

TEST_F(Node2DTest, ItemRectWithoutAScript) {
	LogItem2D *n = add("n");
	EXPECT_EQ(n->get_item_rect(), Rect2(-32, -32, 64, 64));
}

TEST_F(Node2DTest, EditingHooks) {
	LogItem2D *n = add("n");
	n->set_pos(Vector2(1, 2));
	n->set_rot(0.5f);
	n->set_scale(Size2(3, 4));
	// The state holds position, rotation and scale in this order, and edit_set_state expects the
	// same three.
	const Array state = n->edit_get_state();
	ASSERT_EQ(state.size(), 3);
	EXPECT_EQ(Vector2(state[0]), Vector2(1, 2));
	EXPECT_EQ(float(state[1]), 0.5f);
	EXPECT_EQ(Vector2(state[2]), Vector2(3, 4));

	Array other;
	other.push_back(Vector2(7, 8));
	other.push_back(0.0f);
	other.push_back(Vector2(0, 1)); // taken as it is, no zero guard
	n->edit_set_state(other);
	EXPECT_EQ(n->get_pos(), Vector2(7, 8));
	EXPECT_EQ(n->get_scale(), Size2(0, 1));

	Array short_state;
	short_state.push_back(1);
	varlo_test::OutputCapture out;
	// The size is checked before anything is stored, so a short array leaves the position as it
	// was.
	n->edit_set_state(short_state);
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' state.size() != 3 ' is true." });
	EXPECT_EQ(n->get_pos(), Vector2(7, 8));

	// The rotation was set to 0 by the state above, so adding 0.25 gives exactly 0.25.
	n->edit_rotate(0.25f);
	EXPECT_EQ(n->get_rot(), 0.25f);

	// The default rectangle (-32, -32, 64, 64) fitted onto (0, 0, 128, 32):
	// scale (2, 0.5), origin moved by the rectangle's zero point (64, 16).
	LogItem2D *e = add("e");
	e->edit_set_rect(Rect2(0, 0, 128, 32));
	EXPECT_EQ(e->get_pos(), Vector2(64, 16));
	EXPECT_EQ(e->get_scale(), Size2(2, 0.5f));
	EXPECT_EQ(e->edit_get_pivot(), Point2());
	EXPECT_FALSE(e->edit_has_pivot());
}

TEST_F(Node2DTest, ChangesOutsideTheTreeOnlyReachTheServer) {
	// Created directly and not through add(), so that the node stays outside the tree for the
	// first half.
	LogItem2D *n = memnew(LogItem2D);
	n->tag = "n";
	vs->clear_log();
	n->set_pos(Vector2(4, 5));
	// Outside the tree the matrix goes to the server at once, but the node itself is told nothing.
	EXPECT_EQ(vs->call_names(), std::vector<String>{ "canvas_item_set_transform" });
	EXPECT_EQ(take(), "");
	tree->get_root()->add_child(n);
	frame();
	// Entering and one frame bring the notifications in this order, and the position set
	// beforehand is kept.
	EXPECT_EQ(take(), "n:enter_canvas n:VIS n:DRAW n:xform");
	EXPECT_EQ(n->get_global_pos(), Vector2(4, 5));
}

} // namespace
