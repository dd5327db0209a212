/*************************************************************************/
/*  test_parallax.cpp                                                    */
/*************************************************************************/
// ParallaxBackground and ParallaxLayer in a real scene tree over the
// recording server: layers placed from the current camera's transform,
// the zoom taken one update late, scroll limits, the mirroring wrap (also
// for steps and positions that would never land), and the mirroring handed
// to the server.

#include "camera_2d_test_util.h"

#include "scene/2d/parallax_background.h"
#include "scene/2d/parallax_layer.h"

#include <cmath>

namespace {

class ParallaxTest : public CameraTreeTest {
protected:
	ParallaxBackground *bg = nullptr;

	void SetUp() override {
		CameraTreeTest::SetUp();
		bg = add_node<ParallaxBackground>();
	}

	ParallaxLayer *add_layer(const Size2 &p_motion, const Point2 &p_pos = Point2(), Node *p_parent = nullptr) {
		ParallaxLayer *l = memnew(ParallaxLayer);
		l->set_motion_scale(p_motion);
		l->set_pos(p_pos);
		(p_parent ? p_parent : (Node *)bg)->add_child(l);
		return l;
	}
};

TEST_F(ParallaxTest, LayersFollowTheCurrentCameraAtTheirOwnSpeed) {
	EXPECT_EQ(bg->get_layer(), -1);
	const struct {
		Size2 motion;
		Point2 start;
		Point2 placed;
	} layers[] = {
		{ Size2(0.5, 1), Point2(), Point2(-150, 0) },
		{ Size2(1, 1), Point2(), Point2(-300, 0) },
		{ Size2(0, 0), Point2(), Point2(0, 0) },
		{ Size2(1, 1), Point2(10, 20), Point2(-290, 20) }, // relative to where it entered
	};
	std::vector<ParallaxLayer *> made;
	for (const auto &l : layers)
		made.push_back(add_layer(l.motion, l.start));
	Node2D *other = add_node<Node2D>(bg);
	other->set_pos(Point2(5, 5));

	// Entering places nothing: only the camera's update does.
	for (size_t i = 0; i < made.size(); i++)
		EXPECT_EQ(made[i]->get_pos(), layers[i].start) << i;

	add_camera(Point2(800, 300)); // view top-left at (300, 0)
	for (size_t i = 0; i < made.size(); i++) {
		EXPECT_EQ(made[i]->get_pos(), layers[i].placed) << i;
		EXPECT_EQ(made[i]->get_scale(), Size2(1, 1)) << i;
	}
	EXPECT_EQ(other->get_pos(), Point2(5, 5));
	EXPECT_EQ(bg->get_scroll_offset(), Point2(-300, 0));
}

TEST_F(ParallaxTest, ZoomReachesTheLayersOneCameraUpdateLate) {
	ParallaxLayer *l = add_layer(Size2(1, 1));
	Camera2D *cam = memnew(Camera2D);
	cam->set_zoom(Vector2(2, 2));
	cam->set_pos(Point2(800, 300));
	tree->get_root()->add_child(cam);
	cam->make_current();
	// View top-left at (-200, -300) in canvas units, shown at half size.
	EXPECT_EQ(bg->get_scroll_offset(), Point2(100, 150));
	EXPECT_EQ(l->get_pos(), Point2(100, 150));
	EXPECT_EQ(l->get_scale(), Size2(1, 1));
	EXPECT_FLOAT_EQ(bg->get_scroll_scale(), 0.5f);

	cam->force_update_scroll();
	EXPECT_EQ(l->get_pos(), Point2(50, 75));
	EXPECT_EQ(l->get_scale(), Size2(0.5, 0.5));
}

TEST_F(ParallaxTest, ScrollLimitsHoldTheView) {
	const struct {
		Point2 begin, end;
		float view_x; // the view's left edge before the limits
		float layer_x;
	} cases[] = {
		{ Point2(0, 0), Point2(1200, 600), 500, -200 }, // right edge held at 1200
		{ Point2(0, 0), Point2(1200, 600), -50, 0 },
		{ Point2(0, 0), Point2(500, 600), 100, 500 }, // narrower than the view: the end wins
		{ Point2(0, 0), Point2(0, 0), -50, 50 }, // no limits
	};
	ParallaxLayer *l = add_layer(Size2(1, 1));
	for (const auto &c : cases) {
		bg->set_limit_begin(c.begin);
		bg->set_limit_end(c.end);
		bg->set_scroll_offset(Point2(-c.view_x, 0));
		EXPECT_EQ(l->get_pos(), Point2(c.layer_x, 0)) << c.view_x << " end " << c.end.x;
	}
}

TEST_F(ParallaxTest, MirroringWrapsIntoOneRepeat) {
	const struct {
		Vector2 mirroring;
		float scale;
		Point2 scroll;
		Point2 pos;
	} cases[] = {
		{ Vector2(400, 0), 1, Point2(-300, 0), Point2(-150, 0) },
		{ Vector2(400, 0), 1, Point2(-900, 0), Point2(-50, 0) },
		{ Vector2(400, 0), 1, Point2(0, 0), Point2(-400, 0) }, // exactly 0 goes to the far end
		{ Vector2(400, 0), 1, Point2(100, 0), Point2(-350, 0) },
		{ Vector2(0, 300), 1, Point2(0, -700), Point2(0, -100) },
		{ Vector2(400, 0), 0.5, Point2(-900, 0), Point2(-25, 0) },
		{ Vector2(400, 0), 1, Point2(-1e9, 0), Point2(-400, 0) }, // far away, one remainder
		// Steps that never land, and positions that are not finite, stay
		// as they are instead of looping for ever.
		{ Vector2(-400, 0), 1, Point2(-900, 0), Point2(-450, 0) },
		{ Vector2(400, 0), 0, Point2(-900, 0), Point2(0, 0) },
		{ Vector2(400, 0), 1, Point2(INFINITY, 0), Point2(INFINITY, 0) },
	};
	for (const auto &c : cases) {
		ParallaxLayer *l = add_layer(Size2(0.5, 1));
		l->set_mirroring(c.mirroring);
		bg->set_scroll_scale(c.scale);
		bg->set_scroll_offset(c.scroll);
		const std::string what = std::to_string(c.mirroring.x) + "," + std::to_string(c.mirroring.y) + " s " + std::to_string(c.scale) + " at " + std::to_string(c.scroll.x) + "," + std::to_string(c.scroll.y);
		EXPECT_FLOAT_EQ(l->get_pos().x, c.pos.x) << what;
		EXPECT_FLOAT_EQ(l->get_pos().y, c.pos.y) << what;
		memdelete(l);
	}

	ParallaxLayer *l = add_layer(Size2(1, 1));
	l->set_mirroring(Vector2(400, 0));
	bg->set_scroll_scale(1);
	bg->set_scroll_offset(Point2(NAN, 0));
	EXPECT_TRUE(std::isnan(l->get_pos().x));
}

TEST_F(ParallaxTest, MirroringGoesToTheServerOnlyUnderABackground) {
	ParallaxLayer *l = memnew(ParallaxLayer);
	l->set_mirroring(Vector2(400, 0)); // no parent yet
	vs->clear_log();
	bg->add_child(l);
	l->set_mirroring(Vector2(0, 300));
	Node2D *plain = add_node<Node2D>();
	ParallaxLayer *stray = add_layer(Size2(1, 1), Point2(), plain);
	stray->set_mirroring(Vector2(50, 50));

	std::vector<std::vector<Variant> > sent;
	for (const FakeVisualServer::Call &c : vs->calls_named("canvas_set_item_mirroring"))
		sent.push_back(c.args);
	const int canvas = (int)bg->get_world_2d()->get_canvas().get_id();
	const std::vector<std::vector<Variant> > want = {
		{ canvas, ci_id(l), Vector2(400, 0) },
		{ canvas, ci_id(l), Vector2(0, 300) },
	};
	EXPECT_EQ(sent, want);
}

} // namespace
