/*************************************************************************/
/*  test_tree_pixels.cpp                                                 */
/*************************************************************************/
// Tree in the default look: two titled columns, an expanded and a
// collapsed branch, a selected row, check, number and option cells and a
// cell button, drawn on the GLES2 driver and compared with a reference.
//
// Tolerance as for the other widget pictures: a channel may be 8 off in at
// most 0.5 % of the pixels; a misplaced row or mark moves far more.

#include "default_look_pixels_util.h"
#include "scene/scene_pixels_test_util.h" // the GL fixture: builds into the pixel program

#include "scene/gui/scroll_bar.h"
#include "scene/gui/tree.h"

namespace {

const int TREE_W = 220;
const int TREE_H = 170;
const int TREE_TOLERANCE = 8;
const int TREE_MAX_DIFFERING = 180;

class TreePixels : public DefaultLookPixelTest {
protected:
	Size2i look_size() const override { return Size2i(TREE_W, TREE_H); }
};

TEST_F(TreePixels, RowsAndCellsMatchTheirReference) {
	Tree *t = memnew(Tree);
	tree->get_root()->add_child(t);
	t->set_pos(Point2(4, 4));
	t->set_size(Size2(TREE_W - 8, TREE_H - 8));
	t->set_columns(2);
	t->set_column_titles_visible(true);
	t->set_column_title(0, "Name");
	t->set_column_title(1, "Value");

	TreeItem *root = t->create_item();
	root->set_text(0, "Scene");
	TreeItem *branch = t->create_item(root);
	branch->set_text(0, "Player");
	TreeItem *check = t->create_item(branch);
	check->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
	check->set_checked(0, true);
	check->set_text(0, "Visible");
	TreeItem *number = t->create_item(branch);
	number->set_text(0, "Speed");
	number->set_cell_mode(1, TreeItem::CELL_MODE_RANGE);
	number->set_range_config(1, 0, 10, 0.5);
	number->set_range(1, 2.5);
	number->set_editable(1, true);
	TreeItem *option = t->create_item(branch);
	option->set_text(0, "Mode");
	option->set_cell_mode(1, TreeItem::CELL_MODE_RANGE);
	option->set_text(1, "Walk,Run,Fly");
	option->set_range(1, 1);
	option->set_editable(1, true);
	TreeItem *folded = t->create_item(root);
	folded->set_text(0, "Enemies");
	t->create_item(folded)->set_text(0, "hidden");
	folded->set_collapsed(true);
	folded->add_button(1, t->get_icon("checked", "Tree"), 1);
	t->set_select_mode(Tree::SELECT_ROW);
	number->select(0);
	frame();

	EXPECT_FALSE(t->get_v_scroll()->is_visible());
	EXPECT_TRUE(number->is_selected(0));
	EXPECT_TRUE(varlo_test::image_matches_reference(screen(), "scene/gui/data/ref/tree_rows.png", TREE_TOLERANCE, TREE_MAX_DIFFERING));
}

} // namespace
