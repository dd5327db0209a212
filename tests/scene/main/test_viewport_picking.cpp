/*************************************************************************/
/*  test_viewport_picking.cpp                                            */
/*************************************************************************/
// 3D object picking of the root viewport over the software 3D physics
// server: a ray from the current camera through each pointer event that no
// node handled, run on the viewport's fixed step; input events, mouse enter
// and exit, the drag capture, a still pointer over moving objects, objects
// freed while entered or capturing, and picking switched off.

#include "scene/fake_server_tree_test_util.h"
#include "scene/main/picking_test_util.h"

#include "core/object_type_db.h"
#include "scene/3d/camera.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/physics_body.h"
#include "scene/resources/box_shape.h"
#include "servers/physics/physics_server_sw.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> *vppick_log = nullptr;

// Records the picking signals of one body (a signal carries at most five
// arguments, so the name cannot come as a bind of "input_event").
class ViewportPickLog : public Object {
	OBJ_TYPE(ViewportPickLog, Object);

public:
	String who;
	void input(const Variant &p_camera, const InputEvent &p_event, const Vector3 &p_pos, const Vector3 &p_normal, int p_shape) {
		Object *cam = p_camera;
		std::string what = p_event.type == InputEvent::MOUSE_MOTION ? "motion" : (p_event.is_pressed() ? "press" : "release");
		vppick_log->push_back(std::string(who.utf8().get_data()) + " " + what + " " + String(p_pos).utf8().get_data() + " | " + String(p_normal).utf8().get_data() + " | " + std::to_string(p_shape) + (cam ? "" : " nocam"));
	}
	void enter() { vppick_log->push_back(std::string(who.utf8().get_data()) + " enter"); }
	void exit() { vppick_log->push_back(std::string(who.utf8().get_data()) + " exit"); }

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("input", &ViewportPickLog::input);
		ObjectTypeDB::bind_method("enter", &ViewportPickLog::enter);
		ObjectTypeDB::bind_method("exit", &ViewportPickLog::exit);
	}
};

class ViewportPickingTest : public FakeServerTreeTest {
protected:
	PhysicsServerSW *ps = nullptr;
	std::vector<ViewportPickLog *> watchers;

	ViewportPickingTest() :
			FakeServerTreeTest(1 << 16) {}

	void SetUp() override {
		ps = memnew(PhysicsServerSW);
		ps->init();
		FakeServerTreeTest::SetUp();
		if (!ObjectTypeDB::type_exists("ViewportPickLog"))
			ObjectTypeDB::register_type<ViewportPickLog>();
		vppick_log = &log;
		// A 200 x 100 view from z = 10 down the -z axis.
		tree->get_root()->set_rect(Rect2(0, 0, 200, 100));
		Camera *camera = memnew(Camera);
		camera->set_translation(Vector3(0, 0, 10));
		root()->add_child(camera);
		camera->make_current();
	}

	void TearDown() override {
		FakeServerTreeTest::TearDown();
		for (ViewportPickLog *w : watchers)
			memdelete(w);
		vppick_log = nullptr;
		ps->finish();
		memdelete(ps);
	}

	/// A static unit box (half extent 1) at p_pos whose picking the log sees.
	StaticBody *box(const char *p_name, const Vector3 &p_pos) {
		StaticBody *b = memnew(StaticBody);
		b->set_name(p_name);
		b->set_translation(p_pos);
		root()->add_child(b);
		CollisionShape *cs = memnew(CollisionShape);
		b->add_child(cs);
		Ref<BoxShape> shape = memnew(BoxShape);
		shape->set_extents(Vector3(1, 1, 1));
		cs->set_shape(shape);
		ViewportPickLog *watcher = memnew(ViewportPickLog);
		watcher->who = p_name;
		watchers.push_back(watcher);
		b->connect("input_event", watcher, "input");
		b->connect("mouse_enter", watcher, "enter");
		b->connect("mouse_exit", watcher, "exit");
		return b;
	}

	void step() { picking_test_step(ps, tree, mq); }
	void motion(int p_x, int p_y) { picking_test_motion(tree, p_x, p_y); }
	void button(int p_x, int p_y, bool p_pressed, int p_index = BUTTON_LEFT) { picking_test_button(tree, p_x, p_y, p_pressed, p_index); }

	std::vector<std::string> take() {
		std::vector<std::string> out = log;
		log.clear();
		return out;
	}
};

TEST_F(ViewportPickingTest, TheObjectUnderThePointerGetsItsEvents) {
	box("A", Vector3(0, 0, 0));
	box("B", Vector3(0, 0, -20));
	StaticBody *far = box("F", Vector3(30, 0, 0));
	step();
	EXPECT_EQ(take(), std::vector<std::string>());

	// The ray through the centre meets A's front face; B behind it is not
	// reached. Two events at one place in one step share one ray.
	motion(100, 50);
	button(100, 50, true, BUTTON_RIGHT);
	step();
	EXPECT_EQ(take(), (std::vector<std::string>{ "A motion 0, 0, 1 | 0, 0, 1 | 0", "A enter", "A press 0, 0, 1 | 0, 0, 1 | 0" }));

	// Off every object: A is left.
	motion(5, 5);
	step();
	EXPECT_EQ(take(), std::vector<std::string>{ "A exit" });

	// A hidden object and one that is not ray pickable are not found.
	far->set_translation(Vector3(0, 0, 0));
	Object::cast_to<Spatial>(root()->get_node(NodePath("A")))->hide();
	far->set_ray_pickable(false);
	motion(100, 50);
	button(100, 50, true);
	step();
	EXPECT_EQ(take(), (std::vector<std::string>{ "B motion 0, 0, -19 | 0, 0, 1 | 0", "B enter", "B press 0, 0, -19 | 0, 0, 1 | 0" }));
}

TEST_F(ViewportPickingTest, ADragStaysWithTheObjectItStartedOn) {
	StaticBody *a = box("A", Vector3(0, 0, 0));
	box("B", Vector3(30, 0, 0));
	a->set_capture_input_on_drag(true);
	motion(100, 50);
	button(100, 50, true);
	step();
	take();
	// Over empty space the events still go to A, with no place; the
	// release is the last one it takes.
	motion(5, 5);
	button(5, 5, false);
	motion(6, 5);
	step();
	EXPECT_EQ(take(), (std::vector<std::string>{ "A motion 0, 0, 0 | 0, 0, 0 | 0", "A release 0, 0, 0 | 0, 0, 0 | 0", "A exit" }));
}

TEST_F(ViewportPickingTest, AStillPointerEntersAndLeavesMovingObjects) {
	StaticBody *a = box("A", Vector3(30, 0, 0));
	motion(100, 50);
	step();
	EXPECT_EQ(take(), std::vector<std::string>());
	a->set_translation(Vector3(0, 0, 0));
	step();
	step();
	EXPECT_EQ(take(), std::vector<std::string>{ "A enter" });
	a->set_translation(Vector3(30, 0, 0));
	step();
	step();
	EXPECT_EQ(take(), std::vector<std::string>{ "A exit" });
}

TEST_F(ViewportPickingTest, FreedObjectsAreDroppedWithoutACall) {
	StaticBody *a = box("A", Vector3(0, 0, 0));
	a->set_capture_input_on_drag(true);
	motion(100, 50);
	button(100, 50, true);
	step();
	take();
	// Entered and capturing, A goes; B takes its place under the pointer.
	memdelete(a);
	box("B", Vector3(0, 0, -20));
	motion(100, 50);
	step();
	EXPECT_EQ(take(), (std::vector<std::string>{ "B motion 0, 0, -19 | 0, 0, 1 | 0", "B enter" }));
}

TEST_F(ViewportPickingTest, NothingIsPickedWhilePickingIsOff) {
	box("A", Vector3(0, 0, 0));
	tree->get_root()->set_physics_object_picking(false);
	motion(100, 50);
	button(100, 50, true);
	step();
	tree->get_root()->set_physics_object_picking(true);
	step();
	EXPECT_EQ(take(), std::vector<std::string>());
}

} // namespace
