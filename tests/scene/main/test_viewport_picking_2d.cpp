/*************************************************************************/
/*  test_viewport_picking_2d.cpp                                         */
/*************************************************************************/
// 2D object picking of the root viewport over the software 2D physics
// server: each pointer event no node handled is a point query in the 2D
// world, run on the viewport's fixed step; input events with the hit shape,
// mouse enter and exit by frame, the canvas transform, objects freed
// between or during events, and picking switched off.

#include "scene/fake_server_tree_test_util.h"
#include "scene/main/picking_test_util.h"

#include "core/object_type_db.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "servers/physics_2d/broad_phase_2d_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::string> *vppick2d_log = nullptr;
Object *vppick2d_viewport = nullptr;

// Records the picking signals of the objects it is connected to (the name
// comes as a bind) and frees a node when a handler is told to.
class ViewportPick2DLog : public Object {
	OBJ_TYPE(ViewportPick2DLog, Object);

public:
	/// What the next input event of an object does besides being logged
	/// (run once, then all such actions are dropped).
	std::map<std::string, std::function<void()>> on_input;

	void input(const Variant &p_viewport, const InputEvent &p_event, int p_shape, const String &p_who) {
		std::string who = p_who.utf8().get_data();
		Object *vp = p_viewport;
		std::string what = p_event.type == InputEvent::MOUSE_MOTION ? "motion" : (p_event.is_pressed() ? "press" : "release");
		Vector2 at = p_event.type == InputEvent::MOUSE_MOTION ? Vector2(p_event.mouse_motion.x, p_event.mouse_motion.y) : Vector2(p_event.mouse_button.x, p_event.mouse_button.y);
		vppick2d_log->push_back(who + " " + what + " " + std::to_string(p_shape) + " at " + String(at).utf8().get_data() + (vp == vppick2d_viewport ? "" : " wrong viewport"));
		auto it = on_input.find(who);
		if (it != on_input.end()) {
			std::function<void()> act = it->second;
			on_input.clear();
			act();
		}
	}
	void enter(const String &p_who) { vppick2d_log->push_back(std::string(p_who.utf8().get_data()) + " enter"); }
	void exit(const String &p_who) { vppick2d_log->push_back(std::string(p_who.utf8().get_data()) + " exit"); }

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("input", &ViewportPick2DLog::input);
		ObjectTypeDB::bind_method("enter", &ViewportPick2DLog::enter);
		ObjectTypeDB::bind_method("exit", &ViewportPick2DLog::exit);
	}
};

class Viewport2DPickingTest : public FakeServerTreeTest {
protected:
	Physics2DServerSW *ps = nullptr;
	ViewportPick2DLog *watcher = nullptr;

	Viewport2DPickingTest() :
			FakeServerTreeTest(1 << 16) {}

	void SetUp() override {
		// The server first: the root's world makes its space with it.
		ps = memnew(Physics2DServerSW);
		ps->init();
		FakeServerTreeTest::SetUp();
		if (!ObjectTypeDB::type_exists("ViewportPick2DLog"))
			ObjectTypeDB::register_type<ViewportPick2DLog>();
		watcher = memnew(ViewportPick2DLog);
		vppick2d_log = &log;
		vppick2d_viewport = tree->get_root();
		tree->get_root()->set_rect(Rect2(0, 0, 200, 100));
	}

	void TearDown() override {
		FakeServerTreeTest::TearDown();
		memdelete(watcher);
		vppick2d_log = nullptr;
		vppick2d_viewport = nullptr;
		ps->finish();
		memdelete(ps);
		BroadPhase2DSW::create_func = nullptr;
	}

	static Ref<Shape2D> square(real_t p_half) {
		Ref<RectangleShape2D> r = memnew(RectangleShape2D);
		r->set_extents(Vector2(p_half, p_half));
		return r;
	}

	/// A pickable collision object at p_pos with one square (half size 10)
	/// per offset, in shape order, whose picking the log sees.
	template <class T>
	T *object(const char *p_name, const Vector2 &p_pos, const std::vector<Vector2> &p_offsets = { Vector2() }) {
		T *o = memnew(T);
		o->set_name(p_name);
		o->set_pos(p_pos);
		o->set_pickable(true);
		for (const Vector2 &off : p_offsets)
			o->add_shape(square(10), Matrix32(0, off));
		root()->add_child(o);
		Vector<Variant> who;
		who.push_back(String(p_name));
		o->connect("input_event", watcher, "input", who);
		o->connect("mouse_enter", watcher, "enter", who);
		o->connect("mouse_exit", watcher, "exit", who);
		return o;
	}

	void step() { picking_test_step(ps, tree, mq); }
	void motion(int p_x, int p_y) { picking_test_motion(tree, p_x, p_y); }
	void button(int p_x, int p_y, bool p_pressed) { picking_test_button(tree, p_x, p_y, p_pressed); }

	/// What p_who recorded since the last take, in order (objects under one
	/// point are met in the broad phase's order, which the tests leave open).
	std::vector<std::string> take_of(const std::string &p_who) {
		std::vector<std::string> out;
		for (const std::string &e : log) {
			if (e.compare(0, p_who.size() + 1, p_who + " ") == 0)
				out.push_back(e);
		}
		return out;
	}

	std::vector<std::string> take() {
		std::vector<std::string> out = log;
		log.clear();
		return out;
	}
};

using Lines = std::vector<std::string>;

TEST_F(Viewport2DPickingTest, AClickReachesEveryObjectUnderItWithTheShapeHit) {
	// The area's shape 1 and the static body overlap at (100, 50); the
	// area's shape 0 stands alone at (60, 50).
	object<Area2D>("A", Vector2(100, 50), { Vector2(-40, 0), Vector2() });
	object<StaticBody2D>("S", Vector2(100, 50));
	// Bodies are made unpickable, and hidden objects are not found.
	object<StaticBody2D>("N", Vector2(100, 50))->set_pickable(false);
	object<Area2D>("H", Vector2(100, 50))->hide();
	step();

	button(100, 50, true);
	step();
	EXPECT_EQ(take_of("A"), (Lines{ "A enter", "A press 1 at 100,50" }));
	EXPECT_EQ(take_of("S"), (Lines{ "S enter", "S press 0 at 100,50" }));
	EXPECT_EQ(take().size(), 4u);

	// Still under the pointer: no second enter.
	button(100, 50, false);
	step();
	EXPECT_EQ(take_of("A"), Lines{ "A release 1 at 100,50" });
	EXPECT_EQ(take_of("S"), Lines{ "S release 0 at 100,50" });
	take();

	// The area's other shape: the body is left.
	button(60, 50, true);
	step();
	EXPECT_EQ(take(), (Lines{ "A press 0 at 60,50", "S exit" }));
}

TEST_F(Viewport2DPickingTest, EnterAndExitFollowThePointerOnlyWhenItMoves) {
	StaticBody2D *a = object<StaticBody2D>("A", Vector2(100, 50));
	step();

	struct Row {
		const char *what;
		std::vector<Vector2> moves; // the motions of one step
		Lines expected;
	};
	const Row rows[] = {
		{ "off every object", { Vector2(5, 5) }, {} },
		{ "onto A", { Vector2(95, 45) }, { "A enter", "A motion 0 at 95,45" } },
		{ "within A", { Vector2(105, 55) }, { "A motion 0 at 105,55" } },
		{ "off A", { Vector2(150, 50) }, { "A exit" } },
		// Entries are left by a later step's event: one step that crosses A
		// enters it and leaves the exit to the next.
		{ "across A in one step", { Vector2(100, 50), Vector2(150, 50) }, { "A enter", "A motion 0 at 100,50" } },
		{ "the next step", { Vector2(151, 50) }, { "A exit" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		for (const Vector2 &m : row.moves)
			motion(m.x, m.y);
		step();
		EXPECT_EQ(take(), row.expected);
	}

	// An object moving under a still pointer is not entered or left until
	// the pointer sends an event.
	motion(100, 50);
	step();
	take();
	a->set_pos(Vector2(-100, 50));
	step();
	step();
	EXPECT_EQ(take(), Lines());
	motion(100, 50);
	step();
	EXPECT_EQ(take(), Lines{ "A exit" });
}

TEST_F(Viewport2DPickingTest, TheQueryPointGoesThroughTheCanvasTransform) {
	// The world is drawn scaled by 2 and moved by (20, 10): A at world
	// (50, 20) shows at (120, 50), and the event keeps its local place.
	object<StaticBody2D>("A", Vector2(50, 20));
	tree->get_root()->set_canvas_transform(Matrix32(0, Vector2(20, 10)) * Matrix32().scaled(Vector2(2, 2)));
	ASSERT_EQ(tree->get_root()->get_canvas_transform().xform(Vector2(50, 20)), Vector2(120, 50));
	step();
	button(50, 20, true);
	step();
	EXPECT_EQ(take(), Lines());
	button(120, 50, true);
	step();
	EXPECT_EQ(take(), (Lines{ "A enter", "A press 0 at 120,50" }));
}

TEST_F(Viewport2DPickingTest, FreedObjectsAreDroppedWithoutACall) {
	StaticBody2D *a = object<StaticBody2D>("A", Vector2(100, 50));
	step();
	motion(100, 50);
	step();
	take();
	// Entered, A goes; the next event leaves nothing to call.
	memdelete(a);
	motion(5, 5);
	step();
	EXPECT_EQ(take(), Lines());

	// Two objects under one click, each freeing the other on its input
	// event: whichever comes first, the other's hit is skipped.
	StaticBody2D *b = object<StaticBody2D>("B", Vector2(100, 50));
	StaticBody2D *c = object<StaticBody2D>("C", Vector2(100, 50));
	watcher->on_input["B"] = [c]() { memdelete(c); };
	watcher->on_input["C"] = [b]() { memdelete(b); };
	step();
	button(100, 50, true);
	step();
	Lines got = take();
	ASSERT_EQ(got.size(), 2u);
	std::string first = got[0].substr(0, 1);
	EXPECT_EQ(got, (Lines{ first + " enter", first + " press 0 at 100,50" }));
	EXPECT_EQ(root()->get_child_count(), 1);
	// The survivor stays entered and the freed one is not left.
	button(5, 5, true);
	step();
	EXPECT_EQ(take(), Lines{ first + " exit" });
}

TEST_F(Viewport2DPickingTest, AViewportTakenOutOfTheTreeByAHandlerStopsPicking) {
	// A viewport of its own under the root, with its own 2D world.
	Viewport *sub = memnew(Viewport);
	sub->set_rect(Rect2(0, 0, 200, 100));
	root()->add_child(sub);
	sub->set_physics_object_picking(true);
	vppick2d_viewport = sub;
	Area2D *a = object<Area2D>("A", Vector2(100, 50));
	root()->remove_child(a);
	sub->add_child(a);
	step();
	// The first of two events closes the view; the second is not picked.
	watcher->on_input["A"] = [this, sub]() { root()->remove_child(sub); };
	motion(100, 50);
	motion(5, 5);
	step();
	EXPECT_EQ(take(), (Lines{ "A enter", "A motion 0 at 100,50" }));
	EXPECT_FALSE(sub->is_inside_tree());
	memdelete(sub);
}

TEST_F(Viewport2DPickingTest, NothingIsPickedWhilePickingIsOff) {
	object<StaticBody2D>("A", Vector2(100, 50));
	step();
	motion(100, 50);
	step();
	take();

	// Turning picking off leaves A entered, sends no exit and drops the
	// events of the time it is off.
	Viewport *vp = tree->get_root();
	vp->set_physics_object_picking(false);
	motion(5, 5);
	button(100, 50, true);
	step();
	vp->set_physics_object_picking(true);
	step();
	EXPECT_EQ(take(), Lines());
	motion(5, 5);
	step();
	EXPECT_EQ(take(), Lines{ "A exit" });
}

} // namespace
