/*************************************************************************/
/*  test_texture_button.cpp                                              */
/*************************************************************************/
// TextureButton: the minimum size and its announcements, the texture of
// each draw mode, scale and tint, the focus overlay, and hit testing through
// the click mask on the tree's input path.

#include "widget_test_util.h"

#include "scene/gui/box_container.h"
#include "scene/gui/texture_button.h"

namespace {

class TextureButtonTest : public WidgetTest {};

// Each step adds an item that outranks the earlier ones, so the order checked is normal, pressed,
// hover, then mask. The scale multiplies the chosen texture: hover 5x6 at scale 2 gives 10x12,
// although the mask is the larger item.
TEST_F(TextureButtonTest, MinimumSizeFromTheFirstSizingItem) {
	TextureButton *b = place(memnew(TextureButton), Rect2(0, 0, 1, 1));
	EXPECT_EQ(b->get_minimum_size(), Size2(0, 0));
	Ref<BitMap> mask = Ref<BitMap>(memnew(BitMap));
	mask->create(Size2(10, 10));
	b->set_click_mask(mask);
	EXPECT_EQ(b->get_minimum_size(), Size2(10, 10));
	b->set_scale(Size2(2, 2));
	b->set_hover_texture(tex(5, 6));
	EXPECT_EQ(b->get_minimum_size(), Size2(10, 12));
	b->set_pressed_texture(tex(32, 16));
	EXPECT_EQ(b->get_minimum_size(), Size2(64, 32));
	// The 100x100 disabled texture must not count: the normal one, 20x10 doubled, gives 40x20.
	b->set_disabled_texture(tex(100, 100));
	b->set_normal_texture(tex(20, 10));
	EXPECT_EQ(b->get_minimum_size(), Size2(40, 20));
}

// Each texture and the mask that can size the button tell the layout, or a
// container keeps the old size.
TEST_F(TextureButtonTest, SizingSettersRelayoutTheContainer) {
	VBoxContainer *box = place(memnew(VBoxContainer), Rect2(0, 0, 200, 200));
	TextureButton *b = memnew(TextureButton);
	box->add_child(b);
	flush();
	Ref<BitMap> mask = Ref<BitMap>(memnew(BitMap));
	mask->create(Size2(7, 3));
	// The row order matters because the items stay set: each row's item takes precedence over the
	// one before, and its height differs, so a container that kept the old size fails the row.
	struct Row {
		const char *what;
		float height;
	} rows[] = { { "mask", 3 }, { "hover", 5 }, { "pressed", 9 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		// A std::string makes == compare the text; on two char pointers it would compare
		// addresses.
		std::string w = r.what;
		if (w == "mask")
			b->set_click_mask(mask);
		else if (w == "hover")
			b->set_hover_texture(tex(4, 5));
		else
			b->set_pressed_texture(tex(4, 9));
		flush();
		flush();
		EXPECT_EQ(b->get_size().height, r.height);
	}
}

TEST_F(TextureButtonTest, TextureOfEachDrawModeScaledAndTinted) {
	TextureButton *b = place(memnew(TextureButton), Rect2(10, 10, 100, 100));
	EXPECT_EQ(drawn(b), "");
	b->set_normal_texture(tex(32, 16));
	b->set_scale(Size2(2, 2));
	EXPECT_EQ(drawn(b), "tex64x32@0,0");
	// Input positions are the tree's, not the button's: (20, 20) is local (10, 10).
	motion(20, 20);
	// Hover without a hover texture: normal.
	EXPECT_EQ(drawn(b), "tex64x32@0,0");
	b->set_hover_texture(tex(10, 10));
	press(20, 20);
	// Pressed without a pressed texture: hover.
	EXPECT_EQ(drawn(b), "tex20x20@0,0");
	release(20, 20);
	// Disabled without a disabled texture falls back to normal, and the "~" marks the tint.
	b->set_modulate(Color(1, 0, 0));
	b->set_disabled(true);
	EXPECT_EQ(drawn(b), "tex64x32@0,0~");
	b->set_disabled(false);
	b->set_modulate(Color(1, 1, 1));
	// The pointer has not moved since the release, so the hover texture is back at 20x20; the
	// focus texture, 3x4 doubled, is drawn after it.
	b->set_focused_texture(tex(3, 4));
	b->grab_focus();
	EXPECT_EQ(drawn(b), "tex20x20@0,0 tex6x8@0,0");
	b->release_focus();
	EXPECT_EQ(drawn(b), "tex20x20@0,0");
}

TEST_F(TextureButtonTest, ClickMaskDecidesHits) {
	TextureButton *b = place(memnew(TextureButton), Rect2(10, 10, 100, 100));
	sig->watch(b, "pressed", 0);
	Ref<BitMap> mask = Ref<BitMap>(memnew(BitMap));
	mask->create(Size2(10, 10));
	mask->set_bit_rect(Rect2(0, 0, 5, 10), true);
	b->set_click_mask(mask);
	b->set_scale(Size2(2, 2));
	// A local point is divided by the scale to find its mask bit, and columns 0 to 4 are set. x =
	// 9 gives 4.5, column 4, a hit; x = 10 gives column 5, a miss. -0.5 gives -0.25, which
	// truncates to column 0 and hits. The last two rows land past the 10x10 mask and miss.
	struct Row {
		Point2 local;
		bool hit;
	} rows[] = {
		{ Point2(9, 5), true },
		{ Point2(10, 5), false },
		{ Point2(19.9, 19.9), false },
		{ Point2(-0.5, 3), true },
		{ Point2(30, 30), false },
		{ Point2(5, 25), false },
	};
	for (const Row &r : rows)
		EXPECT_EQ(b->has_point(r.local), r.hit) << r.local.x << "," << r.local.y;

	motion(15, 15);
	EXPECT_TRUE(b->is_hovered());
	// Local (25, 5) is inside the button's rectangle but past the mask, so hover ends there, and a
	// press released there emits nothing.
	motion(35, 15);
	EXPECT_FALSE(b->is_hovered());
	press(15, 15);
	motion(35, 15);
	release(35, 15);
	EXPECT_EQ(take(), "");
	motion(15, 15);
	press(15, 15);
	release(15, 15);
	EXPECT_EQ(take(), "pressed");

	// With a zero scale no mask column can be worked out for a point, so it is a miss.
	b->set_scale(Size2(0, 1));
	EXPECT_FALSE(b->has_point(Point2(1, 1)));
}

} // namespace
