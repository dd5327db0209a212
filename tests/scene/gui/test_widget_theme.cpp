/*************************************************************************/
/*  test_widget_theme.cpp                                                */
/*************************************************************************/
// Widgets with theme items nobody supplies: no default font and no
// fallback icon (a program without fonts, a server without textures). They
// measure those items as empty and draw without them, never crash.

#include "widget_test_util.h"

#include "scene/gui/button_array.h"
#include "scene/gui/check_box.h"
#include "scene/gui/check_button.h"
#include "scene/gui/option_button.h"
#include "scene/gui/progress_bar.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"

namespace {

class WidgetThemeTest : public WidgetTest {};

TEST_F(WidgetThemeTest, MissingFontAndIconsMeasureEmpty) {
	Theme::set_default_font(Ref<Font>());
	Theme::set_default_icon(Ref<Texture>());
	Control *made[] = {
		memnew(Button("text")),
		memnew(CheckBox("text")),
		memnew(CheckButton),
		memnew(HScrollBar),
		memnew(VScrollBar),
		memnew(HSlider),
		memnew(SpinBox),
		memnew(ProgressBar),
		memnew(LineEdit),
		memnew(HButtonArray),
		memnew(OptionButton),
		memnew(PopupMenu),
	};
	for (Control *c : made) {
		SCOPED_TRACE(std::string(String(c->get_type_name()).utf8().get_data()));
		if (ButtonArray *a = Object::cast_to<ButtonArray>(c))
			a->add_button("b");
		if (OptionButton *o = Object::cast_to<OptionButton>(c))
			o->add_item("item");
		if (PopupMenu *m = Object::cast_to<PopupMenu>(c)) {
			m->add_check_item("item");
			m->show();
		}
		place(c, Rect2(0, 0, 50, 20));
		EXPECT_EQ(c->get_minimum_size(), Size2(0, 0));
		drawn(c);
	}
}

} // namespace
