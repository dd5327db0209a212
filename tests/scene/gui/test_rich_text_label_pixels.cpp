/*************************************************************************/
/*  test_rich_text_label_pixels.cpp                                      */
/*************************************************************************/
// RichTextLabel in the default look: BBCode with colour, underline, a
// link, a centred and a right-aligned paragraph, a word wrapped onto the
// next line, an indent and a selection, drawn on the GLES2 driver and
// compared with a reference picture.
//
// Tolerance as for the other widget pictures: a channel may be 8 off in at
// most 0.5 % of the pixels; a misplaced line or wrong colour moves far more.

#include "default_look_pixels_util.h"
#include "scene/scene_pixels_test_util.h" // the GL fixture: builds into the pixel program

#include "scene/gui/panel.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/scroll_bar.h"

namespace {

const int RICH_W = 200;
const int RICH_H = 150;
const int RICH_TOLERANCE = 8;
const int RICH_MAX_DIFFERING = 150;

class RichTextLabelPixels : public DefaultLookPixelTest {
protected:
	Size2i look_size() const override { return Size2i(RICH_W, RICH_H); }
};

TEST_F(RichTextLabelPixels, FormattedTextMatchesItsReference) {
	Panel *panel = memnew(Panel);
	tree->get_root()->add_child(panel);
	panel->set_pos(Point2(4, 4));
	panel->set_size(Size2(RICH_W - 8, RICH_H - 8));

	RichTextLabel *rt = memnew(RichTextLabel);
	panel->add_child(rt);
	rt->set_pos(Point2(4, 4));
	rt->set_size(Size2(RICH_W - 16, RICH_H - 16));
	rt->set_use_bbcode(true);
	rt->set_bbcode("Plain [color=red]red[/color] [u]under[/u] [url=x]link[/url]\n"
				   "[center]centred[/center][right]right[/right]\n"
				   "a line long enough that it has to wrap\n"
				   "[indent]indented[/indent]select me");
	rt->set_selection_enabled(true);
	frame();
	ASSERT_TRUE(rt->search("select"));
	frame();

	EXPECT_EQ(rt->get_line_count(), 7);
	EXPECT_FALSE(rt->get_v_scroll()->is_visible());
	EXPECT_TRUE(varlo_test::image_matches_reference(screen(), "scene/gui/data/ref/rich_text_label_text.png", RICH_TOLERANCE, RICH_MAX_DIFFERING));
}

} // namespace
