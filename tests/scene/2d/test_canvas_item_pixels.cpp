/*************************************************************************/
/*  test_canvas_item_pixels.cpp                                          */
/*************************************************************************/
// Canvas items drawn for real: a scene tree over the concrete visual server
// and the GLES2 driver, read back pixel by pixel. Flat colours on whole
// pixels, so every expected value is exact.

#include "canvas_item_test_util.h"

#include "scene/scene_pixels_test_util.h"

#include <string>

namespace {

class CanvasItemPixels : public varlo_test::ScenePixelTest {
protected:
	std::vector<std::string> log;

	void SetUp() override {
		ScenePixelTest::SetUp();
		if (HasFatalFailure())
			return;
		if (!ObjectTypeDB::type_exists("LogItem2D"))
			ObjectTypeDB::register_type<LogItem2D>();
		LogItem2D::log = &log;
	}

	void TearDown() override {
		ScenePixelTest::TearDown();
		LogItem2D::log = nullptr;
	}

	LogItem2D *add(Node *p_parent, std::function<void(LogItem2D *)> p_draw) {
		LogItem2D *n = memnew(LogItem2D);
		n->on_draw = p_draw;
		(p_parent ? p_parent : (Node *)tree->get_root())->add_child(n);
		return n;
	}
};

const Color PX_RED(1, 0, 0, 1);
const Color PX_GREEN(0, 1, 0, 1);
const Color PX_BLUE(0, 0, 1, 1);
// The screen's default clear colour, a 0.3 grey.
const char *const PX_BG = "76,76,76";

TEST_F(CanvasItemPixels, ItemsDrawInTheirParentsSpaceAndHiddenOnesDoNot) {
	LogItem2D *parent = add(nullptr, [](LogItem2D *p) { p->draw_rect(Rect2(0, 0, 8, 8), PX_RED); });
	parent->set_pos(Vector2(2, 2));
	LogItem2D *child = add(parent, [](LogItem2D *p) { p->draw_rect(Rect2(0, 0, 4, 4), PX_GREEN); });
	child->set_pos(Vector2(10, 0));
	LogItem2D *hidden = add(parent, [](LogItem2D *p) { p->draw_rect(Rect2(0, 0, 4, 4), PX_BLUE); });
	hidden->set_pos(Vector2(0, 12));
	hidden->hide();
	frame();

	const struct {
		int x, y;
		const char *rgb;
	} expect[] = {
		{ 1, 1, PX_BG }, // outside everything
		{ 2, 2, "255,0,0" }, // parent's corner
		{ 9, 9, "255,0,0" },
		{ 10, 10, PX_BG },
		{ 12, 2, "0,255,0" }, // child at parent (2, 2) + (10, 0)
		{ 15, 5, "0,255,0" },
		{ 16, 2, PX_BG },
		{ 2, 14, PX_BG }, // hidden: nothing
	};
	for (const auto &e : expect)
		EXPECT_EQ(pixel(e.x, e.y), e.rgb) << e.x << "," << e.y;

	// Showing it again redraws it; moving the parent moves the whole branch.
	hidden->show();
	parent->set_pos(Vector2(0, 0));
	frame();
	EXPECT_EQ(pixel(0, 12), "0,0,255");
	EXPECT_EQ(pixel(10, 0), "0,255,0");
	EXPECT_EQ(pixel(9, 9), PX_BG);
}

TEST_F(CanvasItemPixels, DrawSetTransformPlacesLaterCommandsOnly) {
	add(nullptr, [](LogItem2D *p) {
		p->draw_rect(Rect2(0, 0, 2, 2), PX_RED);
		p->draw_set_transform(Vector2(10, 0), 0, Size2(2, 2));
		p->draw_rect(Rect2(0, 0, 1, 1), PX_GREEN);
	});
	frame();
	const struct {
		int x, y;
		const char *rgb;
	} expect[] = {
		{ 0, 0, "255,0,0" },
		{ 1, 1, "255,0,0" },
		{ 10, 0, "0,255,0" },
		{ 11, 1, "0,255,0" },
		{ 12, 0, PX_BG },
		{ 10, 2, PX_BG },
	};
	for (const auto &e : expect)
		EXPECT_EQ(pixel(e.x, e.y), e.rgb) << e.x << "," << e.y;
}

TEST_F(CanvasItemPixels, DrawingOutsideARedrawLeavesThePictureAlone) {
	LogItem2D *a = add(nullptr, [](LogItem2D *p) { p->draw_rect(Rect2(0, 0, 4, 4), PX_RED); });
	frame();
	varlo_test::OutputCapture out;
	a->draw_rect(Rect2(8, 8, 4, 4), PX_GREEN);
	frame();
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Method/Function Failed." });
	EXPECT_EQ(pixel(1, 1), "255,0,0");
	EXPECT_EQ(pixel(9, 9), PX_BG);
}

} // namespace
