/*************************************************************************/
/*  test_camera_2d.cpp                                                   */
/*************************************************************************/
// Camera2D in a real scene tree over the recording server: the canvas
// transform it hands the root viewport (read back as the canvas point at the
// top-left pixel), drag margins, fixed offsets, limits, offset, zoom,
// smoothing per fixed step, and the current-camera handshake per viewport.

#include "camera_2d_test_util.h"

#include <cmath>

namespace {

// Places cameras in a tree whose root view is 1000 x 600, changes one thing at a time and compares
// where the view ends up. For a centred camera at zoom 1 the top-left canvas point is the camera
// position minus (500, 300), and most expected numbers follow from that. Many setters just store
// their value, so a test has to move the node, run a step or force an update before it reads the
// view. This helper compares both coordinates with float tolerance and labels a mismatch with the
// case.
void expect_vec(const Vector2 &p_got, const Vector2 &p_want, const std::string &p_what) {
	EXPECT_FLOAT_EQ(p_got.x, p_want.x) << p_what;
	EXPECT_FLOAT_EQ(p_got.y, p_want.y) << p_what;
}

using Camera2DTest = CameraTreeTest;

// Centred, the corner is 700 - 500 and 400 - 300; uncentred, the corner is the node and the centre
// lies 500 and 300 further on. The first update takes the node's position outright, without drag
// margins holding it back.
TEST_F(Camera2DTest, FirstUpdateSnapsToTheNode) {
	const struct {
		bool centered;
		Point2 node;
		Point2 view;
		Point2 center;
	} cases[] = {
		{ true, Point2(700, 400), Point2(200, 100), Point2(700, 400) },
		{ false, Point2(700, 400), Point2(700, 400), Point2(1200, 700) },
	};
	for (const auto &c : cases) {
		Camera2D *cam = memnew(Camera2D);
		cam->set_centered(c.centered);
		cam->set_pos(c.node);
		tree->get_root()->add_child(cam);
		cam->make_current();
		const std::string what = c.centered ? "centred" : "corner";
		expect_vec(view_pos(), c.view, what);
		expect_vec(cam->get_camera_screen_center(), c.center, what);
		expect_vec(cam->get_camera_pos(), c.node, what);
		memdelete(cam);
	}
}

TEST_F(Camera2DTest, DragMarginsLetTheNodeMoveBeforeTheViewFollows) {
	// Default margins 0.2 on a 1000 x 600 view: 100 pixels each way across,
	// 60 up and down.
	Camera2D *cam = add_camera(Point2(500, 300));
	// The steps accumulate on one camera. 590 is within 100 of 500, so nothing moves; 650 pulls
	// the camera to 650 - 100 = 550; 560 is again within reach of 550; 300 pulls it back to 300 +
	// 100 = 400. Vertically 400 gives 400 - 60 = 340, and 200 gives 200 + 60 = 260.
	const struct {
		Point2 node;
		Point2 camera_pos;
	} steps[] = {
		{ Point2(590, 300), Point2(500, 300) },
		{ Point2(650, 300), Point2(550, 300) },
		{ Point2(560, 300), Point2(550, 300) },
		{ Point2(300, 300), Point2(400, 300) },
		{ Point2(300, 400), Point2(400, 340) },
		{ Point2(300, 200), Point2(400, 260) },
	};
	for (const auto &s : steps) {
		move(cam, s.node);
		const std::string what = "node at " + std::to_string(s.node.x) + "," + std::to_string(s.node.y);
		expect_vec(cam->get_camera_pos(), s.camera_pos, what);
		expect_vec(view_pos(), s.camera_pos - Point2(500, 300), what);
	}
}

TEST_F(Camera2DTest, FixedOffsetsWhenDragIsOff) {
	const struct {
		float h_ofs, v_ofs;
		Point2 camera_pos;
	} cases[] = {
		// A negative horizontal offset uses the right margin, a negative
		// vertical one the top margin.
		{ -1, -1, Point2(300, 270) },
		{ 1, 1, Point2(600, 390) },
		{ 0.5, 0, Point2(550, 300) },
	};
	// The shift is half the view times the margin times the offset. With -1 it is 500 * 0.4 = 200
	// to the left and 300 * 0.1 = 30 up, giving (300, 270). With 1 it is 500 * 0.2 = 100 and 300 *
	// 0.3 = 90, giving (600, 390). Four different margins make it visible which one was used.
	for (const auto &c : cases) {
		Camera2D *cam = add_camera(Point2(500, 300));
		cam->set_h_drag_enabled(false);
		cam->set_v_drag_enabled(false);
		cam->set_drag_margin(MARGIN_LEFT, 0.2);
		cam->set_drag_margin(MARGIN_RIGHT, 0.4);
		cam->set_drag_margin(MARGIN_TOP, 0.1);
		cam->set_drag_margin(MARGIN_BOTTOM, 0.3);
		cam->set_h_offset(c.h_ofs);
		cam->set_v_offset(c.v_ofs);
		// The offset and margin setters leave the view alone; the forced update below applies
		// them.
		expect_vec(view_pos(), Point2(0, 0), "stored only");
		cam->force_update_scroll();
		const std::string what = std::to_string(c.h_ofs) + "," + std::to_string(c.v_ofs);
		expect_vec(cam->get_camera_pos(), c.camera_pos, what);
		expect_vec(view_pos(), c.camera_pos - Point2(500, 300), what);
		memdelete(cam);
	}
}

// Right and bottom limits bound the far edge: 2000 - 1000 gives x = 1000, and 500 - 600 gives y =
// -100. In the first row the right limit alone would ask for 500 - 1000 = -500, but the left limit
// has the last word and gives 0. The offset is subject to the limits as well: 1500 - 500 + 50 =
// 1050 is cut to 1000.
TEST_F(Camera2DTest, LimitsAndOffsetClampTheView) {
	const int free_l = -10000000, free_h = 10000000;
	const struct {
		int limit[4]; // left, top, right, bottom
		Vector2 offset;
		Point2 node;
		Point2 view;
	} cases[] = {
		{ { 0, free_l, 500, free_h }, Vector2(), Point2(250, 300), Point2(0, 0) }, // narrower than the view: left wins
		{ { free_l, free_l, 2000, free_h }, Vector2(), Point2(1800, 300), Point2(1000, 0) },
		{ { free_l, 100, free_h, free_h }, Vector2(), Point2(500, 300), Point2(0, 100) },
		{ { free_l, free_l, free_h, 500 }, Vector2(), Point2(500, 300), Point2(0, -100) },
		{ { free_l, free_l, 2000, free_h }, Vector2(50, 0), Point2(1500, 300), Point2(1000, 0) }, // offset clamped away
		{ { free_l, free_l, free_h, free_h }, Vector2(50, 20), Point2(500, 300), Point2(50, 20) },
	};
	for (const auto &c : cases) {
		Camera2D *cam = memnew(Camera2D);
		for (int m = 0; m < 4; m++)
			cam->set_limit(Margin(m), c.limit[m]);
		// All settings are made before the camera enters the tree, so its first update already
		// applies them.
		cam->set_offset(c.offset);
		cam->set_pos(c.node);
		tree->get_root()->add_child(cam);
		cam->make_current();
		const std::string what = std::to_string(c.node.x) + "," + std::to_string(c.node.y);
		expect_vec(view_pos(), c.view, what);
		expect_vec(cam->get_camera_screen_center(), c.view + Point2(500, 300), what);
		memdelete(cam);
	}
}

TEST_F(Camera2DTest, LimitChangeWaitsForTheNextUpdate) {
	Camera2D *cam = add_camera(Point2(500, 300));
	cam->set_limit(MARGIN_LEFT, 100);
	expect_vec(view_pos(), Point2(0, 0), "before");
	cam->force_update_scroll();
	expect_vec(view_pos(), Point2(100, 0), "after");
}

// A zoomed camera covers the viewport's pixels times the zoom: the limits
// must hold for that area and the reported centre must be its centre.
TEST_F(Camera2DTest, ZoomedViewKeepsLimitsAndReportsItsCentre) {
	// Zoom 2 covers 2000 x 1200. The node asks for the corner (1500, 1200), the limits cut it to
	// (1000, 800), and half the area further on is the centre (2000, 1400). Zoom 0.5 covers 500 x
	// 300, so the corner is (250, 150). Mirrored, the pixel at the top left shows 2800 + 500 =
	// 3300, cut to 3000, and the centre is 500 below that.
	const struct {
		Vector2 zoom;
		int right, bottom;
		Point2 node;
		Point2 view, center;
	} cases[] = {
		{ Vector2(2, 2), 3000, 2000, Point2(2500, 1800), Point2(1000, 800), Point2(2000, 1400) },
		{ Vector2(0.5, 0.5), 10000000, 10000000, Point2(500, 300), Point2(250, 150), Point2(500, 300) },
		// Mirrored: the top-left pixel shows the largest canvas point.
		{ Vector2(-1, -1), 3000, 2000, Point2(2800, 1900), Point2(3000, 2000), Point2(2500, 1700) },
	};
	for (const auto &c : cases) {
		Camera2D *cam = memnew(Camera2D);
		cam->set_zoom(c.zoom);
		cam->set_limit(MARGIN_RIGHT, c.right);
		cam->set_limit(MARGIN_BOTTOM, c.bottom);
		cam->set_pos(c.node);
		tree->get_root()->add_child(cam);
		cam->make_current();
		const std::string what = std::to_string(c.zoom.x);
		expect_vec(view_pos(), c.view, what);
		expect_vec(cam->get_camera_screen_center(), c.center, what);
		// No corner of the screen shows past the limits.
		const Matrix32 to_canvas = tree->get_root()->get_canvas_transform().affine_inverse();
		// Two opposite corners are enough, because an unrotated view has its largest x and y at
		// one of them: the second for a positive zoom, the first for a mirrored one.
		for (const Point2 &px : { Point2(0, 0), Point2(1000, 600) }) {
			const Point2 corner = to_canvas.xform(px);
			EXPECT_LE(corner.x, c.right) << what;
			EXPECT_LE(corner.y, c.bottom) << what;
		}
		memdelete(cam);
	}
}

// Each update covers speed times step of the remaining distance. 5 * 0.1 = 0.5 halves it, so from
// 0 toward 100 the camera reaches 50, 75, 87.5. A forced update eases by the same share as a fixed
// step. With 15 the factor is 1.5: 0 goes to 150, then 150 - 1.5 * 50 = 75.
TEST_F(Camera2DTest, SmoothingEasesOncePerFixedStepAndPerExtraUpdate) {
	const struct {
		float smoothing;
		std::vector<float> xs; // eased x after each step; 'f' steps force an extra update
		const char *steps;
	} cases[] = {
		{ 5, { 50, 75, 87.5, 93.75, 96.875 }, "iiifi" },
		{ 15, { 150, 75 }, "ii" }, // speed times step 1.5 overshoots, then swings back
	};
	for (const auto &c : cases) {
		Camera2D *cam = add_camera(Point2(0, 300));
		cam->set_follow_smoothing(c.smoothing);
		// Smoothing needs the fixed step to keep moving while the node rests; setting it to 0
		// switches that processing off again.
		EXPECT_TRUE(cam->is_fixed_processing());
		cam->set_pos(Point2(100, 300));
		for (size_t i = 0; i < c.xs.size(); i++) {
			if (c.steps[i] == 'i')
				tree->iteration(0.1);
			else
				cam->force_update_scroll();
			EXPECT_FLOAT_EQ(view_pos().x, c.xs[i] - 500) << c.smoothing << " step " << i;
		}
		cam->set_follow_smoothing(0);
		EXPECT_FALSE(cam->is_fixed_processing());
		memdelete(cam);
	}
}

// Becoming current clears the other cameras of the same viewport. The sub viewport is 200 x 100,
// so the camera at (50, 50) shows the corner (50 - 100, 50 - 50), and its changes leave the root
// view alone.
TEST_F(Camera2DTest, OneCurrentCameraPerViewport) {
	Camera2D *a = add_camera(Point2(100, 100), false);
	Camera2D *b = add_camera(Point2(900, 500), false);
	Viewport *sub = memnew(Viewport);
	sub->set_rect(Rect2(0, 0, 200, 100));
	tree->get_root()->add_child(sub);
	Camera2D *c = add_camera(Point2(50, 50), false, sub);

	a->make_current();
	EXPECT_TRUE(a->is_current());
	EXPECT_FALSE(b->is_current());
	expect_vec(view_pos(), Point2(-400, -200), "a");

	b->make_current();
	EXPECT_FALSE(a->is_current());
	EXPECT_TRUE(b->is_current());
	expect_vec(view_pos(), Point2(400, 200), "b");

	c->make_current(); // another viewport: b stays
	EXPECT_TRUE(b->is_current());
	EXPECT_TRUE(c->is_current());
	expect_vec(sub->get_canvas_transform().affine_inverse().get_origin(), Point2(-50, 0), "c");
	expect_vec(view_pos(), Point2(400, 200), "b after c");

	// Giving up the current state does not touch the canvas transform; the view stays until
	// another camera takes over.
	b->clear_current();
	EXPECT_FALSE(b->is_current());
	EXPECT_TRUE(c->is_current());
	expect_vec(view_pos(), Point2(400, 200), "cleared keeps the view");

	a->set("current", true);
	EXPECT_TRUE(a->is_current());
	expect_vec(view_pos(), Point2(-400, -200), "a by property");
	a->set("current", false);
	EXPECT_FALSE(a->is_current());
	expect_vec(view_pos(), Point2(-400, -200), "property false keeps the view");

	a->make_current();
	// Leaving the tree resets the viewport to the identity transform, but the camera keeps its
	// current flag and takes the view again when it comes back.
	tree->get_root()->remove_child(a);
	EXPECT_EQ(tree->get_root()->get_canvas_transform(), Matrix32());
	EXPECT_TRUE(a->is_current());
	tree->get_root()->add_child(a);
	EXPECT_TRUE(a->is_current());
	expect_vec(view_pos(), Point2(-400, -200), "back in the tree");

	// Re-entering takes no group call, so two cameras may both be current;
	// clearing one clears every camera of the viewport.
	tree->get_root()->remove_child(a);
	// Made current while a is outside the tree, where the call that clears the other cameras does
	// not reach it.
	b->make_current();
	tree->get_root()->add_child(a);
	EXPECT_TRUE(a->is_current());
	EXPECT_TRUE(b->is_current());
	a->clear_current();
	EXPECT_FALSE(a->is_current());
	EXPECT_FALSE(b->is_current());
	EXPECT_TRUE(c->is_current());
}

// Drag margins are measured around a centre; a camera whose view corner
// sits on its node follows the node instead of staying where it started.
TEST_F(Camera2DTest, CornerCameraFollowsItsNode) {
	Camera2D *cam = memnew(Camera2D);
	cam->set_centered(false);
	cam->set_pos(Point2(700, 400));
	tree->get_root()->add_child(cam);
	cam->make_current();
	expect_vec(view_pos(), Point2(700, 400), "first");
	// The move of 50 across and 20 down is less than the default margins of 100 and 60, so a
	// centred camera would have stayed put.
	move(cam, Point2(650, 420));
	expect_vec(view_pos(), Point2(650, 420), "moved");
	expect_vec(cam->get_camera_pos(), Point2(650, 420), "moved");
}

// The canvas transform is the inverse of the camera's: a quarter turn of the node shows up as -90
// degrees, and zoom 2 as scale 0.5. With rotating off the node's own angle is ignored.
TEST_F(Camera2DTest, RotatingViewTurnsAroundTheNode) {
	const struct {
		bool rotating;
		Vector2 zoom;
	} cases[] = { { true, Vector2(1, 1) }, { true, Vector2(2, 2) }, { false, Vector2(1, 1) } };
	for (const auto &c : cases) {
		Camera2D *cam = memnew(Camera2D);
		cam->set_rotating(c.rotating);
		cam->set_zoom(c.zoom);
		cam->set_pos(Point2(500, 300));
		cam->set_rot(Math_PI / 2);
		tree->get_root()->add_child(cam);
		cam->make_current();
		const Matrix32 ct = tree->get_root()->get_canvas_transform();
		const std::string what = std::to_string(c.rotating) + " zoom " + std::to_string(c.zoom.x);
		// The node stays at the centre of the screen either way.
		const Point2 shown = ct.xform(Point2(500, 300));
		EXPECT_NEAR(shown.x, 500, 1e-3) << what;
		EXPECT_NEAR(shown.y, 300, 1e-3) << what;
		EXPECT_NEAR(ct.get_rotation(), c.rotating ? -Math_PI / 2 : 0, 1e-6) << what;
		EXPECT_NEAR(ct.get_scale().x, 1 / c.zoom.x, 1e-6) << what;
		memdelete(cam);
	}
}

// The current flag can be set in both situations, but the root canvas transform remains the
// identity: outside the tree there is no viewport to scroll, and under the editor hint the camera
// leaves it alone.
TEST_F(Camera2DTest, OutsideTheTreeOrUnderTheEditorHintNothingMoves) {
	Camera2D *loose = memnew(Camera2D);
	loose->make_current();
	EXPECT_TRUE(loose->is_current());
	loose->set_zoom(Vector2(2, 2));
	EXPECT_EQ(tree->get_root()->get_canvas_transform(), Matrix32());
	memdelete(loose);

	tree->set_editor_hint(true);
	Camera2D *cam = add_camera(Point2(700, 400));
	EXPECT_TRUE(cam->is_current());
	EXPECT_EQ(tree->get_root()->get_canvas_transform(), Matrix32());
	tree->set_editor_hint(false);
}

TEST_F(Camera2DTest, BadMarginAndZoomAreRefused) {
	Camera2D *cam = add_camera(Point2(700, 400));
	const Matrix32 before = tree->get_root()->get_canvas_transform();
	varlo_test::OutputCapture out;
	cam->set_limit(Margin(4), 5);
	cam->set_drag_margin(Margin(-1), 0.5);
	EXPECT_EQ(cam->get_limit(Margin(4)), 0);
	EXPECT_EQ(cam->get_drag_margin(Margin(7)), 0);
	// One message for each of the two setters and two getters; a getter with a bad index returns
	// 0.
	const std::vector<std::string> index_msg(4, "Index p_margin out of size (4).");
	EXPECT_EQ(out.errors(), index_msg);
	for (int m = 0; m < 4; m++) {
		EXPECT_EQ(cam->get_limit(Margin(m)), m < 2 ? -10000000 : 10000000);
		EXPECT_FLOAT_EQ(cam->get_drag_margin(Margin(m)), 0.2f);
	}

	// Drops the four index messages so that the count below covers the zoom calls alone.
	out.take();
	// The view scale is one over the zoom, so a zero, NaN or infinite component has no usable
	// scale. One bad component is enough to refuse the vector, and zoom and transform stay as they
	// were.
	const Vector2 bad[] = { Vector2(0, 1), Vector2(1, 0), Vector2(NAN, 1), Vector2(1, INFINITY) };
	for (const Vector2 &z : bad)
		cam->set_zoom(z);
	EXPECT_EQ(out.errors().size(), 4u);
	EXPECT_EQ(cam->get_zoom(), Vector2(1, 1));
	EXPECT_EQ(tree->get_root()->get_canvas_transform(), before);
}

TEST_F(Camera2DTest, PropertiesReachTheirSetters) {
	Camera2D *cam = memnew(Camera2D);
	const struct {
		const char *name;
		Variant value;
	} props[] = {
		{ "offset", Vector2(3, 4) },
		{ "centered", false },
		{ "rotating", true },
		{ "smoothing", 2.5 },
		{ "zoom", Vector2(2, 3) },
		{ "limit/left", -7 },
		{ "limit/top", -8 },
		{ "limit/right", 9 },
		{ "limit/bottom", 10 },
		{ "drag_margin/h_enabled", false },
		{ "drag_margin/v_enabled", false },
		{ "drag_margin/left", 0.25 },
		{ "drag_margin/top", 0.5 },
		{ "drag_margin/right", 0.75 },
		{ "drag_margin/bottom", 1.0 },
	};
	// The limits and the margins each get a different value, so a name bound to a neighbouring
	// side would be caught by the typed getters below. The fractions used are exact in a float and
	// compare equal after the round trip.
	for (const auto &p : props) {
		cam->set(p.name, p.value);
		EXPECT_EQ(cam->get(p.name), p.value) << p.name;
	}
	EXPECT_EQ(cam->get_limit(MARGIN_RIGHT), 9);
	EXPECT_FLOAT_EQ(cam->get_drag_margin(MARGIN_TOP), 0.5f);
	EXPECT_FLOAT_EQ(cam->get_follow_smoothing(), 2.5f);
	EXPECT_FALSE(cam->is_h_drag_enabled());
	memdelete(cam);
}

} // namespace
