/*************************************************************************/
/*  test_graph_edit.cpp                                                  */
/*************************************************************************/
// GraphEdit: the connection list, connections dragged between ports by
// input events, right-button detaching, the scroll range, connections to
// nodes that went away, panning.

#include "widget_test_util.h"

#include "scene/gui/graph_edit.h"

namespace {

// Logs the four arguments of the canvas's requests as "<tag>(f,fs,t,ts)".
class RequestLog : public Object {
	OBJ_TYPE(RequestLog, Object);

public:
	// The first four arguments come from the signal; the tag is the extra value bound when
	// connecting, and tells the two requests apart.
	void on4(const String &p_from, int p_from_slot, const String &p_to, int p_to_slot, const String &p_tag) {
		if (ControlProbe::log)
			ControlProbe::log->push_back(SignalLog::str(p_tag) + "(" + SignalLog::str(p_from) + "," + std::to_string(p_from_slot) + "," + SignalLog::str(p_to) + "," + std::to_string(p_to_slot) + ")");
	}

protected:
	// Signals are connected by method name, so the method has to be registered under it.
	static void _bind_methods() { ObjectTypeDB::bind_method("on4", &RequestLog::on4); }
};

// Port icon 10 wide: grab radius 5. Node "A" at (50, 50) has output 0
// (type 1) at canvas (147, 60); node "B" at (250, 100) has input 0 (type
// 1) at (253, 110) and input 1 (type 2) at (253, 130).
class GraphEditTest : public WidgetTest {
protected:
	GraphEdit *ge = nullptr;
	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_icon("port", "GraphNode", tex(10, 10));
		// Moves the ports 3 inwards from the node's sides: A's output is at 50 + 100 - 3 = 147 and
		// B's inputs are at 250 + 3 = 253.
		theme->set_constant("port_offset", "GraphNode", 3);
		theme->set_constant("separation", "GraphNode", 0);
		ge = place(memnew(GraphEdit), Rect2(0, 0, 400, 300));
		node("A", Point2(50, 50), 1)->set_slot(0, false, 0, Color(1, 1, 1, 1), true, 1, Color(1, 0, 0, 1));
		GraphNode *b = node("B", Point2(250, 100), 2);
		b->set_slot(0, true, 1, Color(0, 1, 0, 1), false, 0, Color(1, 1, 1, 1));
		b->set_slot(1, true, 2, Color(0, 0, 1, 1), false, 0, Color(1, 1, 1, 1));
		flush();
		redraw(); // places the nodes
		requests = memnew(RequestLog);
		ge->connect("connection_request", requests, "on4", varray("connect"));
		ge->connect("disconnection_request", requests, "on4", varray("disconnect"));
	}
	void TearDown() override {
		// A plain object and not a node, so no tree frees it.
		memdelete(requests);
		WidgetTest::TearDown();
	}
	RequestLog *requests = nullptr;
	GraphNode *node(const char *p_name, const Point2 &p_offset, int p_rows) {
		GraphNode *gn = memnew(GraphNode);
		gn->set_name(p_name);
		for (int i = 0; i < p_rows; i++) {
			ControlProbe *row = memnew(ControlProbe);
			// Rows 20 high with no separation put B's two inputs 20 apart, at 110 and 130.
			row->min_size = Size2(10, 20);
			gn->add_child(row);
		}
		ge->add_child(gn);
		gn->set_size(Size2(100, 40));
		gn->set_offset(p_offset);
		return gn;
	}
	// Finds the overlay by its type, as it has no accessor. It also holds the scroll bars.
	Control *layer() {
		for (int i = 0; i < ge->get_child_count(); i++)
			if (Object::cast_to<GraphEditFilter>(ge->get_child(i)))
				return Object::cast_to<Control>(ge->get_child(i));
		return nullptr;
	}
	void redraw() { drawn(layer()); }
	// A single motion covers the whole way, with its relative part worked out from the two points.
	void drag(const Point2 &p_from, const Point2 &p_to) {
		press(p_from.x, p_from.y);
		motion(p_to.x, p_to.y, 1, p_to.x - p_from.x, p_to.y - p_from.y);
		release(p_to.x, p_to.y);
	}
	std::string list() {
		std::string s;
		// Goes through the bound method, as a script would, and gets one dictionary for each
		// connection.
		Array a = ge->call("get_connection_list");
		for (int i = 0; i < a.size(); i++) {
			Dictionary d = a[i];
			s += SignalLog::str(d["from"]) + ":" + SignalLog::str(d["from_port"]) + ">" + SignalLog::str(d["to"]) + ":" + SignalLog::str(d["to_port"]) + " ";
		}
		return s;
	}
};

TEST_F(GraphEditTest, ConnectionList) {
	EXPECT_EQ(ge->connect_node("A", 0, "B", 1), OK);
	// Repeating a connection succeeds but adds no second entry.
	EXPECT_EQ(ge->connect_node("A", 0, "B", 1), OK);
	// The node names are not checked when connecting, so an unknown one stays listed until the
	// next redraw.
	ge->connect_node("X", 2, "B", 0);
	EXPECT_EQ(list(), "A:0>B:1 X:2>B:0 ");
	EXPECT_TRUE(ge->is_node_connected("A", 0, "B", 1));
	// Differs only in the last port, so it matches nothing and the list stays as it was.
	ge->disconnect_node("A", 0, "B", 2);
	EXPECT_EQ(list(), "A:0>B:1 X:2>B:0 ");
	redraw(); // "X" is no node: dropped without a word
	EXPECT_EQ(list(), "A:0>B:1 ");
	EXPECT_EQ(take(), "");
	ge->clear_connections();
	EXPECT_EQ(list(), "");
}

// A point exactly 5 from a port misses it: 258 against 253 at the end, 152 against 147 at the
// start. The canvas only asks for a connection and makes none itself, so the cases do not affect
// each other.
TEST_F(GraphEditTest, DraggingConnections) {
	struct Case {
		const char *name;
		Point2 from, to;
		const char *log;
	} cases[] = {
		{ "out to in", Point2(147, 60), Point2(252, 111), "connect(A,0,B,0)" },
		{ "in to out: the same four values", Point2(253, 110), Point2(146, 62), "connect(A,0,B,0)" },
		{ "other type", Point2(147, 60), Point2(253, 130), "" },
		{ "empty space", Point2(147, 60), Point2(200, 200), "" },
		{ "just outside the radius", Point2(147, 60), Point2(258, 110), "" },
		{ "press outside the radius", Point2(152, 60), Point2(253, 110), "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		drag(c.from, c.to);
		EXPECT_EQ(take(), c.log);
	}
}

TEST_F(GraphEditTest, RightDisconnectsDetachesAndDrags) {
	ge->connect_node("A", 0, "B", 0);
	ge->set_right_disconnects(true);
	press(253, 110);
	EXPECT_EQ(take(), "disconnect(A,0,B,0)");
	// The press only sent a request, so the test removes the connection itself, as a handler
	// would.
	ge->disconnect_node("A", 0, "B", 0);
	// Ends 1 unit from B's second input, close enough to hit, so only the type can rule it out.
	motion(253, 131, 1, 0, 21); // a port of another type: not a target
	release(253, 131);
	EXPECT_EQ(take(), "");
	EXPECT_EQ(list(), "");
	ge->set_right_disconnects(false);
	ge->connect_node("A", 0, "B", 0);
	// With the option off, pressing a connected input detaches nothing and starts a new connection
	// towards an output.
	drag(Point2(253, 110), Point2(147, 60)); // a new drag from the input
	EXPECT_EQ(take(), "connect(A,0,B,0)");
}

TEST_F(GraphEditTest, ScrollRangeAndPanning) {
	ScrollBar *h = Object::cast_to<ScrollBar>(layer()->get_node(NodePath("_h_scroll")));
	ScrollBar *v = Object::cast_to<ScrollBar>(layer()->get_node(NodePath("_v_scroll")));
	ASSERT_TRUE(h && v);
	// Nodes span (0, 0) to (350, 140), grown by the canvas size on each side.
	EXPECT_EQ(h->get_min(), -400);
	// B ends at 250 + 100 = 350, and 400 more gives 750. Downwards it ends at 100 + 40 = 140, and
	// 300 more gives 440.
	EXPECT_EQ(h->get_max(), 750);
	EXPECT_EQ(v->get_min(), -300);
	EXPECT_EQ(v->get_max(), 440);
	EXPECT_FALSE(h->is_hidden());
	// The content follows the pointer, so the scroll values fall by the relative motion (10, 5)
	// while A moves from (50, 50) to (60, 55).
	motion(200, 200, 4, 10, 5); // middle button held
	EXPECT_EQ(h->get_val(), -10);
	EXPECT_EQ(v->get_val(), -5);
	GraphNode *a = Object::cast_to<GraphNode>(ge->get_node(NodePath("A")));
	EXPECT_EQ(a->get_pos(), Point2(60, 55));
	// The same relative motion with another button, so only the button can explain the unchanged
	// value.
	motion(200, 200, 1, 10, 5); // left without Space: nothing
	EXPECT_EQ(h->get_val(), -10);
}

} // namespace
