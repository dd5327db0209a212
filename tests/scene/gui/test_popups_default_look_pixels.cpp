/*************************************************************************/
/*  test_popups_default_look_pixels.cpp                                  */
/*************************************************************************/
// The popups, dialogs, tab bar and graph node in their default look: a
// popup menu with a hovered item, a check, a separator, an accelerator and
// a submenu arrow; a confirmation dialog with its title bar; a tab bar; a
// graph node with a title and two ports. One frame on the GLES2 driver,
// compared with a reference picture.
//
// Tolerance as for the other default-look pictures: a channel may be 8
// off in at most 0.5 % of the pixels (307 of 256 x 240).

#include "core/os/keyboard.h"
#include "default_look_pixels_util.h"
#include "scene/gui/dialogs.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/label.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/tabs.h"

namespace {

const int POPUPS_W = 256;
const int POPUPS_H = 240;

class PopupsDefaultLookPixels : public DefaultLookPixelTest {
protected:
	Size2i look_size() const override { return Size2i(POPUPS_W, POPUPS_H); }
};

TEST_F(PopupsDefaultLookPixels, PopupsMatchTheirReference) {
	Node *root = tree->get_root();
	PopupMenu *menu = memnew(PopupMenu);
	root->add_child(menu);
	menu->add_item("Open", 1, KEY_MASK_CTRL | KEY_O);
	menu->add_check_item("Wrap", 2);
	menu->set_item_checked(1, true);
	menu->add_separator();
	menu->add_submenu_item("Recent", "none", 3);
	menu->add_item("Quit", 4);
	menu->set_item_disabled(4, true);
	menu->set_pos(Point2(8, 8));
	menu->set_size(menu->get_combined_minimum_size());
	menu->popup();
	frame();
	// Key Down twice: the highlight on "Wrap".
	for (int i = 0; i < 2; i++) {
		InputEvent ev;
		ev.type = InputEvent::KEY;
		ev.key.scancode = KEY_DOWN;
		ev.key.pressed = true;
		tree->input_event(ev);
	}

	Tabs *tabs = memnew(Tabs);
	root->add_child(tabs);
	tabs->add_tab("Scene", Ref<Texture>());
	tabs->add_tab("Import", Ref<Texture>());
	tabs->set_pos(Point2(8, 200));
	tabs->set_size(Size2(150, 26));

	GraphNode *gn = memnew(GraphNode);
	root->add_child(gn);
	gn->set_title("Mix");
	Label *in = memnew(Label);
	in->set_text("in");
	gn->add_child(in);
	gn->set_slot(0, true, 0, Color(0.2, 0.6, 1, 1), true, 0, Color(1, 0.5, 0.2, 1));
	gn->set_pos(Point2(150, 160));
	gn->set_size(Size2(96, 60));

	ConfirmationDialog *dlg = memnew(ConfirmationDialog);
	root->add_child(dlg);
	dlg->set_text("Overwrite?");
	dlg->set_pos(Point2(104, 48));
	dlg->set_size(Size2(144, 90));
	dlg->popup();
	frame();
	frame();

	EXPECT_TRUE(menu->is_visible());
	EXPECT_TRUE(dlg->is_visible());
	EXPECT_EQ(dlg->get_pos(), Point2(104, 48));
	EXPECT_TRUE(varlo_test::image_matches_reference(screen(), "scene/gui/data/ref/popups_default_look.png", 8, 307));
}

} // namespace
