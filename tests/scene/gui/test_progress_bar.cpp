/*************************************************************************/
/*  test_progress_bar.cpp                                                */
/*************************************************************************/
// ProgressBar and TextureProgress: minimum sizes, the fill and the
// percentage text, and the revealed part of the progress texture.

#include "widget_test_util.h"

#include "scene/gui/progress_bar.h"
#include "scene/gui/texture_progress.h"

namespace {

class ProgressBarTest : public WidgetTest {};

// The fill is the value's share of the whole width, cut to whole pixels: 99.9 of 200 gives 199.8,
// so 199. It is drawn just when wider than its own side margins of 3 + 3. The text cuts the
// percentage too, so 99.9 reads 99%.
TEST_F(ProgressBarTest, FillAndPercentage) {
	theme->set_stylebox("bg", "ProgressBar", style("bg", 2, 2, 2, 2));
	theme->set_stylebox("fg", "ProgressBar", style("fg", 3, 0, 3, 0));
	ProgressBar *p = place(memnew(ProgressBar), Rect2(0, 0, 200, 20));
	EXPECT_EQ(p->get_v_size_flags(), 0);
	EXPECT_EQ(p->get_minimum_size(), Size2(4, 4 + 10));
	p->set_percent_visible(false);
	// Hiding the percentage leaves the minimum height at one text line plus the background
	// margins, so toggling it does not move a layout.
	EXPECT_EQ(p->get_minimum_size(), Size2(4, 4 + 10));
	p->set_percent_visible(true);

	struct Row {
		double value;
		const char *expected;
	} rows[] = {
		// Text 18 wide centred at 91; the glyph tops at the baseline 13 less the ascent.
		{ 50, "bg@0,0,200,20 fg@0,0,100,20 text:50%@91,5" },
		{ 99.9, "bg@0,0,200,20 fg@0,0,199,20 text:99%@91,5" },
		{ 3, "bg@0,0,200,20 text:3%@94,5" }, // 6 - 6: narrower than the fill's margins
		{ 0, "bg@0,0,200,20 text:0%@94,5" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.value);
		p->set_val(r.value);
		EXPECT_EQ(drawn(p), r.expected);
	}
}

TEST_F(ProgressBarTest, TextureProgressRevealsFromTheLeft) {
	TextureProgress *t = place(memnew(TextureProgress), Rect2(0, 0, 300, 100));
	EXPECT_EQ(t->get_minimum_size(), Size2(1, 1));
	EXPECT_EQ(drawn(t), "");
	sig->watch(t, "minimum_size_changed", 0);
	t->set_progress_texture(tex(80, 20));
	// The size report is deferred. The flush here delivers one, and the two setters below share
	// the next, which makes two reports for three textures.
	flush();
	EXPECT_EQ(t->get_minimum_size(), Size2(80, 20));
	t->set_over_texture(tex(90, 30));
	t->set_under_texture(tex(100, 40));
	flush();
	// The minimum is taken over the three textures, and the under texture is the largest.
	EXPECT_EQ(t->get_minimum_size(), Size2(100, 40));
	EXPECT_EQ(take(), "minimum_size_changed minimum_size_changed");

	t->set_val(25);
	// Empties the call log, so the counts below belong to this one redraw.
	vs->clear_log();
	t->update();
	flush();
	std::vector<FakeVisualServer::Call> region = vs->calls_named("canvas_item_add_texture_rect_region");
	ASSERT_EQ(region.size(), 1u);
	// A quarter of the 80 wide texture is 20. The target and source rectangles are equal, so the
	// texture is revealed and not stretched, although the control is 300 by 100.
	EXPECT_EQ((Rect2)region[0].args[1], Rect2(0, 0, 20, 20));
	EXPECT_EQ((Rect2)region[0].args[3], Rect2(0, 0, 20, 20));
	// The under and over textures are drawn whole, through the call without a region.
	EXPECT_EQ(vs->calls_named("canvas_item_add_texture_rect").size(), 2u);
}

} // namespace
