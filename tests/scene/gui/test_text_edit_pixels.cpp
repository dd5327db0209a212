/*************************************************************************/
/*  test_text_edit_pixels.cpp                                            */
/*************************************************************************/
// TextEdit in the default look: line numbers, keyword, symbol and comment
// colours, a marked line, the current-line band, a selection over a line
// break and the cursor, drawn on the GLES2 driver and compared with a
// reference picture.
//
// Tolerance as for the other widget pictures: a channel may be 8 off in at
// most 0.5 % of the pixels; a wrong band, colour or glyph run moves far more.

#include "default_look_pixels_util.h"
#include "scene/scene_pixels_test_util.h" // the GL fixture: builds into the pixel program

#include "scene/gui/text_edit.h"

namespace {

const int EDITOR_W = 220;
const int EDITOR_H = 120;
const int EDITOR_TOLERANCE = 8;
const int EDITOR_MAX_DIFFERING = 132;

class TextEditPixels : public DefaultLookPixelTest {
protected:
	Size2i look_size() const override { return Size2i(EDITOR_W, EDITOR_H); }
};

TEST_F(TextEditPixels, CodeMatchesItsReference) {
	TextEdit *te = memnew(TextEdit);
	tree->get_root()->add_child(te);
	te->set_pos(Point2(4, 4));
	te->set_size(Size2(EDITOR_W - 8, EDITOR_H - 8));
	te->set_show_line_numbers(true);
	te->add_keyword_color("func", Color(1, 0.6, 0.2));
	te->add_keyword_color("return", Color(1, 0.6, 0.2));
	te->set_symbol_color(Color(0.6, 0.8, 1));
	te->add_color_region("#", "", Color(0.5, 0.7, 0.5), true);
	te->set_syntax_coloring(true);
	te->set_text("# sum of two\nfunc add(a, b):\n\treturn a + b\n\nfunc none():\n\tpass");
	te->set_line_as_marked(4, true);
	te->select(1, 5, 2, 7);
	te->cursor_set_line(2);
	te->cursor_set_column(7);
	te->grab_focus();
	frame();

	EXPECT_TRUE(te->has_focus());
	EXPECT_TRUE(varlo_test::image_matches_reference(screen(), "scene/gui/data/ref/text_edit_code.png", EDITOR_TOLERANCE, EDITOR_MAX_DIFFERING));
}

} // namespace
