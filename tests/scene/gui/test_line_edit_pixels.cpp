/*************************************************************************/
/*  test_line_edit_pixels.cpp                                            */
/*************************************************************************/
// LineEdit in the default look: a plain field, a focused one with a
// selection and the cursor, a read-only one and a secret one, drawn on the
// GLES2 driver and compared with a reference picture.
//
// Tolerance as for the other widget pictures: a channel may be 8 off in at
// most 0.5 % of the pixels (glyph edges round differently between software
// GL builds); a wrong box, colour or glyph run moves far more.

#include "default_look_pixels_util.h"
#include "scene/scene_pixels_test_util.h" // the GL fixture: builds into the pixel program

#include "scene/gui/line_edit.h"
#include "scene/gui/panel.h"

namespace {

const int FIELD_W = 160;
const int FIELD_H = 112;
const int FIELD_TOLERANCE = 8;
const int FIELD_MAX_DIFFERING = 90;

class LineEditPixels : public DefaultLookPixelTest {
protected:
	Size2i look_size() const override { return Size2i(FIELD_W, FIELD_H); }
};

TEST_F(LineEditPixels, FieldsMatchTheirReference) {
	Panel *panel = memnew(Panel);
	tree->get_root()->add_child(panel);
	panel->set_pos(Point2(4, 4));
	panel->set_size(Size2(FIELD_W - 8, FIELD_H - 8));

	const char *texts[] = { "Plain text", "Selected", "Read only", "secret" };
	LineEdit *fields[4];
	for (int i = 0; i < 4; i++) {
		fields[i] = memnew(LineEdit);
		panel->add_child(fields[i]);
		fields[i]->set_pos(Point2(4, 4 + i * 25));
		fields[i]->set_size(Size2(FIELD_W - 16, 23));
		fields[i]->set_text(texts[i]);
	}
	fields[1]->grab_focus();
	fields[1]->select(2, 6);
	fields[1]->set_cursor_pos(6);
	fields[2]->set_editable(false);
	fields[3]->set_secret(true);
	frame();

	EXPECT_TRUE(fields[1]->has_focus());
	for (LineEdit *f : fields)
		EXPECT_EQ(f->get_size(), Size2(FIELD_W - 16, 23));
	EXPECT_TRUE(varlo_test::image_matches_reference(screen(), "scene/gui/data/ref/line_edit_fields.png", FIELD_TOLERANCE, FIELD_MAX_DIFFERING));
}

} // namespace
