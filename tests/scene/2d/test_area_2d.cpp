/*************************************************************************/
/*  test_area_2d.cpp                                                     */
/*************************************************************************/
// The area node over the recording physics server: its settings, the monitor
// reports turned into records and signals, the tree handlers, clearing, and
// what handlers of its signals may do.
#include "scene/2d/area_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/physics_2d_node_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <math.h>

namespace {

// Drives an area node by calling its monitor methods directly, with no physics step. A report
// carries a status, the other object's instance ID and a shape pair; the area turns it into a
// record per object and into signals, which the tests read back from the log in order. Calls the
// node sends to the server are read from a position taken with mark(). The reports have to be
// balanced as a server would send them, because the first pair opens a record and the last one
// closes it.
class Area2DTest : public Physics2DNodeTest {
protected:
	// A body report as the server's flush makes it.
	void report(Area2D *p_area, int p_status, Object *p_body, int p_body_shape, int p_area_shape, const char *p_method = "_body_inout") {
		// The RID is left empty; the tests identify the other object by its instance ID.
		p_area->call(p_method, p_status, RID(), int(p_body->get_instance_ID()), p_body_shape, p_area_shape);
	}
	static std::string id(Object *p_obj) { return std::to_string(p_obj->get_instance_ID()); }
};

} // namespace

// The indices below follow the order of the names: 2 and 3 are the two area_set_param calls,
// gravity strength and then direction, and 4 and 5 are the monitor callbacks for bodies and areas.
// Monitoring is on from the start, so the callbacks are registered in the constructor.
TEST_F(Area2DTest, ConstructionSendsGravityAndRegistersTheMonitor) {
	size_t from = mark();
	Area2D *area = memnew(Area2D);
	EXPECT_EQ(ps->names(from), "area_create area_attach_object_instance_ID area_set_param area_set_param area_set_monitor_callback area_set_area_monitor_callback area_set_monitorable");
	EXPECT_EQ(ps->calls[from + 2].args[2], Variant(98.0f));
	EXPECT_EQ(ps->calls[from + 3].args[2], Variant(Vector2(0, 1)));
	EXPECT_EQ(ps->calls[from + 4].args[2], Variant("_body_inout"));
	EXPECT_EQ(ps->calls[from + 5].args[2], Variant("_area_inout"));
	EXPECT_TRUE(area->is_monitoring_enabled());
	EXPECT_TRUE(area->is_monitorable());
	memdelete(area);
}

// The getter gives 2 for 2.7 and -2 for -2.7, cut toward zero, while the server receives the
// fraction unchanged.
TEST_F(Area2DTest, PriorityIsStoredTruncatedAndSentAsGiven) {
	Area2D *area = add_node<Area2D>("area");
	for (float p : { 2.7f, -2.7f }) {
		area->set_priority(p);
		EXPECT_EQ(area->get_priority(), float(int(p)));
		EXPECT_EQ(ps->find("area_set_param").back()->args[2], Variant(p));
	}
}

// NaN or a real past the int range was an undefined conversion into the
// stored int (INT_MIN on this processor); it saturates, NaN giving 0.
TEST_F(Area2DTest, PriorityBeyondTheIntRangeSaturates) {
	Area2D *area = add_node<Area2D>("area");
	struct Case {
		float given;
		float stored;
	};
	// The largest int, 2147483647, has no exact float; the getter's conversion rounds it to
	// 2147483648. The smallest int is a power of two and comes back exactly.
	const Case cases[] = { { 1e30f, 2147483648.0f }, { 2147483648.0f, 2147483648.0f }, { -INFINITY, -2147483648.0f }, { NAN, 0 } };
	for (const Case &c : cases) {
		area->set_priority(c.given);
		EXPECT_EQ(area->get_priority(), c.stored) << c.given;
	}
}

// A NaN gravity or damping is refused by the node: it keeps its value and
// sends nothing (the server refuses it as well and keeps its own).
TEST_F(Area2DTest, NaNGravityOrDampIsRefusedAndKept) {
	Area2D *area = add_node<Area2D>("area");
	// Values are set first so that a kept value can be told from one that fell back to a default.
	area->set_gravity(5);
	area->set_gravity_vector(Vector2(0, 1));
	area->set_linear_damp(0.5);
	area->set_angular_damp(0.25);
	const struct {
		const char *what;
		std::function<void()> set;
		const char *message;
	} cases[] = {
		{ "gravity", [&] { area->set_gravity(NAN); }, "Condition ' Math::is_nan(p_gravity) ' is true." },
		{ "gravity vector", [&] { area->set_gravity_vector(Vector2(NAN, 1)); }, "Condition ' Math::is_nan(p_vec.x) || Math::is_nan(p_vec.y) ' is true." },
		{ "linear damp", [&] { area->set_linear_damp(NAN); }, "Condition ' Math::is_nan(p_linear_damp) ' is true." },
		{ "angular damp", [&] { area->set_angular_damp(NAN); }, "Condition ' Math::is_nan(p_angular_damp) ' is true." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		size_t from = mark();
		varlo_test::OutputCapture out;
		c.set();
		EXPECT_EQ(out.errors(), std::vector<std::string>{ c.message });
		EXPECT_EQ(ps->names(from), "");
		// All four settings are read after every refusal, so a refused setter must leave the
		// others alone too. For the vector, one NaN component rejects the whole value: the 1 given
		// for y is dropped along with x.
		EXPECT_EQ(area->get_gravity(), 5);
		EXPECT_EQ(area->get_gravity_vector(), Vector2(0, 1));
		EXPECT_EQ(area->get_linear_damp(), 0.5f);
		EXPECT_EQ(area->get_angular_damp(), 0.25f);
	}
}

// The record counts shape pairs. Pair (0,0) opens it and emits body_enter ahead of the shape
// signal; pair (1,0) adds a shape signal alone. Removing (0,0) leaves one pair, so the body stays
// in until (1,0) goes. In a report body_exit precedes the last body_exit_shape, the reverse of the
// order used when monitoring is switched off.
TEST_F(Area2DTest, FirstPairEntersTheBodyAndLastPairLetsItGo) {
	Area2D *area = add_node<Area2D>("area");
	StaticBody2D *body = add_node<StaticBody2D>("body");
	signals->watch(area, "body");
	const std::string b = id(body);
	report(area, Physics2DServer::AREA_BODY_ADDED, body, 0, 0);
	report(area, Physics2DServer::AREA_BODY_ADDED, body, 1, 0);
	EXPECT_EQ(take(), "body_enter(body) body_enter_shape(" + b + ",body,0,0) body_enter_shape(" + b + ",body,1,0)");
	EXPECT_TRUE(area->overlaps_body(body));
	report(area, Physics2DServer::AREA_BODY_REMOVED, body, 0, 0);
	EXPECT_EQ(take(), "body_exit_shape(" + b + ",body,0,0)");
	report(area, Physics2DServer::AREA_BODY_REMOVED, body, 1, 0);
	EXPECT_EQ(take(), "body_exit(body) body_exit_shape(" + b + ",body,1,0)");
	EXPECT_FALSE(area->overlaps_body(body));
	EXPECT_FALSE(body->is_connected("exit_tree", area, "_body_exit_tree"));

	varlo_test::OutputCapture out;
	// The record is gone by now, so a further removal is refused with an error and emits nothing.
	report(area, Physics2DServer::AREA_BODY_REMOVED, body, 1, 0);
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' !body_in && !E ' is true." });
	EXPECT_EQ(take(), "");
}

// Leaving the tree emits the exits but keeps the record with its pair (0,1). The two queries
// therefore differ for a while: overlaps_body() says no, while get_overlapping_bodies() still has
// one entry. Coming back emits the enters from the kept pair, without a new report.
TEST_F(Area2DTest, OverlappingBodyFollowedOutOfAndBackIntoTheTree) {
	Area2D *area = add_node<Area2D>("area");
	StaticBody2D *body = add_node<StaticBody2D>("body");
	signals->watch(area, "body");
	const std::string b = id(body);
	report(area, Physics2DServer::AREA_BODY_ADDED, body, 0, 1);
	take();
	root()->remove_child(body);
	EXPECT_EQ(take(), "body_exit(body) body_exit_shape(" + b + ",body,0,1)");
	EXPECT_FALSE(area->overlaps_body(body));
	EXPECT_EQ(area->get_overlapping_bodies().size(), 1);
	root()->add_child(body);
	EXPECT_EQ(take(), "body_enter(body) body_enter_shape(" + b + ",body,0,1)");
	// The server's closing report of a body out of the tree only counts down.
	root()->remove_child(body);
	take();
	report(area, Physics2DServer::AREA_BODY_REMOVED, body, 0, 1);
	EXPECT_EQ(take(), "");
	EXPECT_EQ(area->get_overlapping_bodies().size(), 0);
	// Back under the root, which owns its children and frees them; a node left outside would have
	// to be deleted by hand.
	root()->add_child(body);
}

// With no node to follow, body_enter and body_exit are left out. The enter signal passes null for
// the object and the exit signal passes the object itself, so a handler should match the two by
// ID.
TEST_F(Area2DTest, AnObjectThatIsNoNodeGetsOnlyShapeSignals) {
	Area2D *area = add_node<Area2D>("area");
	signals->watch(area, "body");
	Object *thing = memnew(Object);
	const std::string t = id(thing);
	report(area, Physics2DServer::AREA_BODY_ADDED, thing, 3, 0);
	report(area, Physics2DServer::AREA_BODY_REMOVED, thing, 3, 0);
	EXPECT_EQ(take(), "body_enter_shape(" + t + ",null,3,0) body_exit_shape(" + t + ",obj,3,0)");
	memdelete(thing);
}

// The report for b comes first, yet a leaves first because the records are walked by instance ID
// and a was created earlier. For each object the shape exits precede body_exit.
TEST_F(Area2DTest, SwitchingMonitoringOffEmitsTheExitsInIdOrder) {
	Area2D *area = add_node<Area2D>("area");
	StaticBody2D *a = add_node<StaticBody2D>("a");
	StaticBody2D *b = add_node<StaticBody2D>("b");
	report(area, Physics2DServer::AREA_BODY_ADDED, b, 0, 0);
	report(area, Physics2DServer::AREA_BODY_ADDED, a, 0, 0);
	report(area, Physics2DServer::AREA_BODY_ADDED, a, 1, 0);
	signals->watch(area, "body");
	std::vector<std::string> errors;
	signals->on_signal = [&](const std::string &) {
		// Runs inside each of the five exit signals, three for a and two for b. Monitoring already
		// counts as off by then, so every query returns an empty array and prints one error, five
		// in all.
		varlo_test::OutputCapture out;
		EXPECT_EQ(area->get_overlapping_bodies().size(), 0);
		for (const std::string &e : out.errors())
			errors.push_back(e);
	};
	size_t from = mark();
	area->set_enable_monitoring(false);
	signals->on_signal = nullptr;
	EXPECT_EQ(take(), "body_exit_shape(" + id(a) + ",a,0,0) body_exit_shape(" + id(a) + ",a,1,0) body_exit(a) body_exit_shape(" + id(b) + ",b,0,0) body_exit(b)");
	EXPECT_EQ(errors, std::vector<std::string>(5, "Condition ' !monitoring ' is true. returned: Array()"));
	EXPECT_EQ(ps->names(from), "area_set_monitor_callback area_set_area_monitor_callback");
	// The receiver, the argument before the method name, is empty: this is how the node
	// unregisters its monitor.
	EXPECT_FALSE(ps->calls[from].args[1].operator bool());
	EXPECT_FALSE(a->is_connected("exit_tree", area, "_body_exit_tree"));
}

// While a report emits its signals the area is locked, and both switches refuse to act. The two
// errors come from the two calls in the handler, and both flags keep their value.
TEST_F(Area2DTest, HandlersOfAReportCannotSwitchTheMonitor) {
	Area2D *area = add_node<Area2D>("area");
	StaticBody2D *body = add_node<StaticBody2D>("body");
	signals->watch(area, "body");
	std::vector<std::string> errors;
	signals->on_signal = [&](const std::string &p_entry) {
		// Acts on a single signal; the body_enter_shape that follows would otherwise repeat the
		// attempt.
		if (p_entry != "body_enter(body)")
			return;
		varlo_test::OutputCapture out;
		area->set_enable_monitoring(false);
		area->set_monitorable(false);
		errors = out.errors();
	};
	report(area, Physics2DServer::AREA_BODY_ADDED, body, 0, 0);
	// The handler refers to locals of this test and the pair is still open, so it is unhooked
	// before an exit emitted during teardown could reach it.
	signals->on_signal = nullptr;
	EXPECT_EQ(errors, std::vector<std::string>(2, "Condition ' locked ' is true."));
	EXPECT_TRUE(area->is_monitoring_enabled());
	EXPECT_TRUE(area->is_monitorable());
}

TEST_F(Area2DTest, AreaTakenOutOfTheTreeByAHandlerClearsItsRecordsAfterTheReport) {
	// Cleared at once the records would be walked by the report still
	// running, so the area clears them when the report is done; kept, the
	// body leaving the tree later would make the area, itself out of the
	// tree, emit "body_exit".
	Area2D *area = add_node<Area2D>("area");
	StaticBody2D *body = add_node<StaticBody2D>("body");
	signals->watch(area, "body");
	std::vector<std::string> errors;
	signals->on_signal = [&](const std::string &p_entry) {
		if (p_entry != "body_enter(body)")
			return;
		varlo_test::OutputCapture out;
		// The removal itself succeeds; the error comes from the clearing that the lock puts off.
		// The report then goes on to its body_enter_shape, and the postponed clearing adds the
		// shape exit and body_exit.
		root()->remove_child(area);
		errors = out.errors();
	};
	const std::string b = id(body);
	report(area, Physics2DServer::AREA_BODY_ADDED, body, 0, 0);
	signals->on_signal = nullptr;
	EXPECT_EQ(errors, std::vector<std::string>{ "Condition ' locked ' is true." });
	EXPECT_EQ(take(), "body_enter(body) body_enter_shape(" + b + ",body,0,0) body_exit_shape(" + b + ",body,0,0) body_exit(body)");
	EXPECT_EQ(area->get_overlapping_bodies().size(), 0);
	EXPECT_FALSE(body->is_connected("exit_tree", area, "_body_exit_tree"));
	root()->remove_child(body);
	EXPECT_EQ(take(), "");
	root()->add_child(body);
	root()->add_child(area);
}

// Area reports go through "_area_inout" and keep the same rules: enter before the shape signal,
// exit with the last pair.
TEST_F(Area2DTest, AreasAreMonitoredLikeBodies) {
	Area2D *area = add_node<Area2D>("area");
	Area2D *other = add_node<Area2D>("other");
	signals->watch(area, "area");
	const std::string o = id(other);
	report(area, Physics2DServer::AREA_BODY_ADDED, other, 2, 0, "_area_inout");
	EXPECT_TRUE(area->overlaps_area(other));
	EXPECT_EQ(area->get_overlapping_areas().size(), 1);
	report(area, Physics2DServer::AREA_BODY_REMOVED, other, 2, 0, "_area_inout");
	EXPECT_EQ(take(), "area_enter(other) area_enter_shape(" + o + ",other,2,0) area_exit(other) area_exit_shape(" + o + ",other,2,0)");
	varlo_test::OutputCapture out;
	EXPECT_FALSE(area->overlaps_area(nullptr));
	EXPECT_FALSE(area->overlaps_body(nullptr));
	// The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Parameter ' p_area ' is null.", "Parameter ' p_body ' is null." }));
}
