/*************************************************************************/
/*  test_graph_node.cpp                                                  */
/*************************************************************************/
// GraphNode: which children are rows, their layout and ports, the stored
// per-row settings, dragging and closing by input events.

#include "widget_test_util.h"

#include "scene/gui/graph_node.h"

namespace {

// Frame margins 5, 6, 5, 4; separation 4; port offset 3; close icon 8x8.
class GraphNodeTest : public WidgetTest {
protected:
	GraphNode *gn = nullptr;
	std::vector<Control *> rows;
	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_stylebox("frame", "GraphNode", style("frame", 5, 6, 5, 4));
		theme->set_constant("separation", "GraphNode", 4);
		theme->set_constant("port_offset", "GraphNode", 3);
		theme->set_constant("close_offset", "GraphNode", 8); // above the rows
		theme->set_icon("close", "GraphNode", tex(8, 8));
		theme->set_icon("port", "GraphNode", tex(6, 6));
		gn = place(memnew(GraphNode), Rect2(40, 30, 100, 100));
		// Neither a plain node nor a top-level control is a row.
		gn->add_child(memnew(Node));
		Control *top = memnew(Control);
		top->set_as_toplevel(true);
		gn->add_child(top);
		const int heights[3] = { 20, 30, 10 };
		for (int h : heights) {
			ControlProbe *row = memnew(ControlProbe);
			row->min_size = Size2(12, h);
			gn->add_child(row);
			rows.push_back(row);
		}
		gn->set_slot(1, false, 0, Color(1, 1, 1, 1), true, 7, Color(1, 0, 0, 1));
		gn->set_slot(2, true, 2, Color(0, 1, 0, 1), false, 0, Color(1, 1, 1, 1));
		flush();
		sig->watch(gn, "raise_request", 0);
		sig->watch(gn, "close_request", 0);
		sig->watch(gn, "offset_changed", 0);
		sig->watch(gn, "dragged", 0); // logged by its first argument, "from"
	}
	Control *row(int p_i) { return rows[p_i]; }
};

TEST_F(GraphNodeTest, RowsAndPorts) {
	const int tops[3] = { 6, 26, 60 };
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(Rect2(row(i)->get_pos(), row(i)->get_size()), Rect2(5, tops[i], 90, i == 0 ? 20 : (i == 1 ? 30 : 10))) << i;
	EXPECT_EQ(gn->get_minimum_size(), Size2(12 + 10, 68 + 10));
	ASSERT_EQ(gn->get_connection_input_count(), 1);
	ASSERT_EQ(gn->get_connection_output_count(), 1);
	EXPECT_EQ(gn->get_connection_input_pos(0), Vector2(3, 65));
	EXPECT_EQ(gn->get_connection_input_type(0), 2);
	EXPECT_EQ(gn->get_connection_input_color(0), Color(0, 1, 0, 1));
	EXPECT_EQ(gn->get_connection_output_pos(0), Vector2(97, 41));
	EXPECT_EQ(gn->get_connection_output_type(0), 7);
	// Ports drawn centred where they are reported.
	EXPECT_EQ(drawn(gn), "frame@0,0,100,100 tex6x6@94,38~ tex6x6@0,62~");
	OutputCapture cap;
	EXPECT_EQ(gn->get_connection_input_color(-1), Color(0, 0, 0, 1));
	EXPECT_EQ(gn->get_connection_output_pos(1), Vector2());
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index p_idx out of size (conn_input_cache.size()).", "Index p_idx out of size (conn_output_cache.size())." }));
}

TEST_F(GraphNodeTest, SlotSettingsAsProperties) {
	gn->set("slot/0/left_enabled", true);
	gn->set("slot/0/left_type", 4);
	EXPECT_TRUE(gn->is_slot_enabled_left(0));
	EXPECT_EQ(int(gn->get("slot/0/left_type")), 4);
	EXPECT_EQ(gn->get_connection_input_count(), 2);
	// Back to the defaults: the entry goes.
	gn->set_slot(0, false, 0, Color(1, 1, 1, 1), false, 0, Color(1, 1, 1, 1));
	EXPECT_EQ(gn->get_connection_input_count(), 1);
	gn->set_slot(5, true, 1, Color(1, 1, 1, 1), false, 0, Color(1, 1, 1, 1)); // no row 5: kept, unused
	EXPECT_TRUE(gn->is_slot_enabled_left(5));
	EXPECT_EQ(gn->get_connection_input_count(), 1);
	List<PropertyInfo> props;
	gn->get_property_list(&props);
	int slots = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		if (E->get().name.begins_with("slot/"))
			slots++;
	EXPECT_EQ(slots, 18); // three rows, six each
	OutputCapture cap;
	gn->set_slot(-1, true, 0, Color(), false, 0, Color());
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' p_idx<0 ' is true." }));
}

TEST_F(GraphNodeTest, DragAndCloseByEvents) {
	take();
	press(42, 80); // on the frame, left of the rows
	motion(45, 81, 1, 3, 1);
	motion(47, 83, 1, 2, 2);
	release(47, 83);
	EXPECT_EQ(take(), "raise_request offset_changed offset_changed 0,0"); // dragged from (0, 0)
	EXPECT_EQ(gn->get_offset(), Vector2(5, 3));
	// The close button counts only once drawn.
	gn->set_show_close_button(true);
	press(40 + 87 + 2, 30 + 2); // where it will be: (87, 0)
	release(40 + 87 + 2, 30 + 2);
	EXPECT_EQ(take(), "raise_request 5,3"); // a drag began: dragged from (5, 3)
	drawn(gn);
	press(40 + 87 + 2, 30 + 2);
	EXPECT_EQ(take(), "close_request");
}

} // namespace
