/*************************************************************************/
/*  test_gui_report_texts.cpp                                            */
/*************************************************************************/
// The fixed texts of the widgets' failure reports, each compared as the
// whole line the report prints: the check is quoted as it is written, so a
// change of spacing inside a check's parentheses fails here.

#include "widget_test_util.h"

#include "scene/gui/graph_node.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/tree.h"

namespace {

class GuiReportTextTest : public WidgetTest {};

TEST_F(GuiReportTextTest, RefusalsPrintTheirFixedLines) {
	Tree *tree_control = place(memnew(Tree), Rect2(0, 0, 100, 100));
	LineEdit *line_edit = place(memnew(LineEdit), Rect2(0, 0, 100, 20));
	RichTextLabel *label = place(memnew(RichTextLabel), Rect2(0, 0, 100, 100));
	PopupMenu *menu = place(memnew(PopupMenu), Rect2(0, 0, 100, 100));
	GraphNode *graph_node = place(memnew(GraphNode), Rect2(0, 0, 100, 100));
	varlo_test::expect_report_lines({
			{ "no columns", [&] { tree_control->set_columns(0); }, { "ERROR: set_columns: Condition ' p_columns<1 ' is true." } },
			{ "negative length limit", [&] { line_edit->set_max_length(-1); }, { "ERROR: set_max_length: Condition ' p_max_length<0 ' is true." } },
			{ "null font", [&] { label->push_font(Ref<Font>()); }, { "ERROR: _push_font: Condition ' p_font.is_null() ' is true." } },
			{ "negative indent", [&] { label->push_indent(-1); }, { "ERROR: push_indent: Condition ' p_level<0 ' is true." } },
			{ "removing a missing item", [&] { menu->remove_item(5); }, { "ERROR: remove: Index p_index out of size (size())." } },
			{ "missing input port", [&] { graph_node->get_connection_input_pos(0); }, { "ERROR: get_connection_input_pos: Index p_idx out of size (conn_input_cache.size())." } },
			{ "missing output port", [&] { graph_node->get_connection_output_type(2); }, { "ERROR: get_connection_output_type: Index p_idx out of size (conn_output_cache.size())." } },
	});
}

} // namespace
