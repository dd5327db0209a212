/*************************************************************************/
/*  test_visibility_notifier.cpp                                         */
/*************************************************************************/
// VisibilityNotifier and VisibilityEnabler over the recording server: the
// screen signals bracketing the camera signals as the world's indexer
// reports cameras, removal while seen, and the enabler's bodies (stand-ins,
// reached by name as the enabler reaches them) and animation players.

#include "spatial_test_util.h"

#include "scene/3d/camera.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/animation/animation_player.h"
#include "scene/resources/world.h"
#include "servers/physics/physics_server_sw.h"

namespace {

// Logs the notifier's signals into the shared log as "<tag>:<signal>".
class NotifierProbe : public Object {
	OBJ_TYPE(NotifierProbe, Object);

public:
	std::vector<std::string> *log = nullptr;
	void on(const String &p_what) { log->push_back(varlo_test::str(p_what)); }
	void on_cam(Object *p_camera, const String &p_what) { log->push_back(varlo_test::str(p_what) + "(" + varlo_test::str(Object::cast_to<Node>(p_camera)->get_name()) + ")"); }
	static void _bind_methods() {
		ObjectTypeDB::bind_method("on", &NotifierProbe::on);
		ObjectTypeDB::bind_method("on_cam", &NotifierProbe::on_cam);
	}
};

// Frees the object it is given, as a script's handler does with free().
class NotifierFreer : public Object {
	OBJ_TYPE(NotifierFreer, Object);

public:
	void free_it(Object *p_object) {
		Variant::CallError ce;
		p_object->call("free", nullptr, 0, ce);
	}
	// For a signal that passes the viewport or camera first.
	void free_after(Object *p_seen_by, Object *p_object) { free_it(p_object); }
	static void _bind_methods() {
		ObjectTypeDB::bind_method("free_it", &NotifierFreer::free_it);
		ObjectTypeDB::bind_method("free_after", &NotifierFreer::free_after);
	}
};

class NotifierTest : public SpatialTreeTest {
protected:
	NotifierProbe probe;

	// The real rigid bodies need the 3D physics server, made before the
	// tree so the root's world has its space.
	PhysicsServerSW *ps = nullptr;

	void SetUp() override {
		ps = memnew(PhysicsServerSW);
		ps->init();
		SpatialTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ObjectTypeDB::register_type<NotifierProbe>();
			ObjectTypeDB::register_type<NotifierFreer>();
		}
		probe.log = &log;
	}

	void TearDown() override {
		SpatialTreeTest::TearDown();
		ps->finish();
		memdelete(ps);
	}

	// The world's visibility pass runs once per frame number, which the
	// fixed step counts.
	void step() {
		tree->iteration(0);
		frame();
	}

	void watch(VisibilityNotifier *p_n) {
		for (const char *s : { "enter_screen", "exit_screen" })
			p_n->connect(s, &probe, "on", Node::make_binds(String(s)));
		for (const char *s : { "enter_camera", "exit_camera" })
			p_n->connect(s, &probe, "on_cam", Node::make_binds(String(s)));
	}

	// A current camera under its own viewport showing the root's world,
	// looking down -Z from p_z.
	Camera *camera_in_viewport(const char *p_name, float p_z) {
		Viewport *vp = memnew(Viewport);
		vp->set_world(tree->get_root()->find_world());
		vp->set_rect(Rect2(0, 0, 64, 64));
		root()->add_child(vp);
		Camera *c = memnew(Camera);
		c->set_name(p_name);
		c->set_translation(Vector3(0, 0, p_z));
		c->make_current();
		vp->add_child(c);
		return c;
	}
};

TEST_F(NotifierTest, ScreenSignalsBracketTheCameraSignals) {
	VisibilityNotifier *n = add_node<VisibilityNotifier>();
	watch(n);
	Camera *a = camera_in_viewport("a", 10);
	Camera *b = camera_in_viewport("b", 20);
	step();
	// The cameras come in the indexer's order, which is its own.
	const std::string both = take();
	EXPECT_TRUE(both == "enter_screen enter_camera(a) enter_camera(b)" || both == "enter_screen enter_camera(b) enter_camera(a)") << both;
	EXPECT_TRUE(n->is_on_screen());

	// a turns away: only its camera signal.
	a->set_translation(Vector3(0, 0, -10));
	step();
	EXPECT_EQ(take(), "exit_camera(a)");

	// Leaving the tree while b still sees it.
	root()->remove_child(n);
	EXPECT_EQ(take(), "exit_camera(b) exit_screen");
	EXPECT_FALSE(n->is_on_screen());
	(void)b;
	memdelete(n);
}

// A handler that frees the notifier (or enabler) it hears: the rest of the
// call used to run on the freed node.
TEST_F(NotifierTest, AHandlerMayFreeTheNotifier) {
	Camera *a = camera_in_viewport("a", 10);
	for (bool enabler : { false, true }) {
		for (const char *signal : { "enter_screen", "exit_screen", "enter_camera", "exit_camera" }) {
			SCOPED_TRACE(std::string(enabler ? "enabler " : "notifier ") + signal);
			VisibilityNotifier *n = enabler ? memnew(VisibilityEnabler) : memnew(VisibilityNotifier);
			root()->add_child(n);
			NotifierFreer freer;
			n->connect(signal, &freer, std::string(signal).find("screen") != std::string::npos ? "free_it" : "free_after", Node::make_binds(n));
			const ObjectID id = n->get_instance_ID();
			a->set_translation(Vector3(0, 0, 10));
			step();
			if (ObjectDB::get_instance(id)) {
				a->set_translation(Vector3(0, 0, -10));
				step();
			}
			EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		}
	}
}

TEST_F(NotifierTest, EqualBoxChangesNothingAndBadReportsAreRefused) {
	VisibilityNotifier *n = add_node<VisibilityNotifier>();
	camera_in_viewport("a", 10);
	step();
	EXPECT_TRUE(n->is_on_screen());
	n->set_aabb(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	n->set_aabb(AABB(Vector3(100, 0, 0), Vector3(1, 1, 1)));
	step();
	EXPECT_FALSE(n->is_on_screen());

	varlo_test::OutputCapture capture;
	Camera *fake = tree->get_root()->get_camera();
	n->_exit_camera(fake);
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' !cameras.has(p_camera) ' is true." }));
}

TEST_F(NotifierTest, EnablerFreezesWhatNeverSleepsWhileOffScreen) {
	Node *scene = memnew(Node);
	scene->set_filename("res://level.scn");
	RigidBody *awake = memnew(RigidBody);
	awake->set_can_sleep(false);
	RigidBody *character = memnew(RigidBody);
	character->set_mode(RigidBody::MODE_CHARACTER);
	RigidBody *sleeper = memnew(RigidBody);
	AnimationPlayer *player = memnew(AnimationPlayer);
	Node *instanced = memnew(Node);
	instanced->set_filename("res://other.scn");
	AnimationPlayer *inner = memnew(AnimationPlayer);
	instanced->add_child(inner);
	for (Node *c : std::initializer_list<Node *>{ awake, character, sleeper, player, instanced })
		scene->add_child(c);
	VisibilityEnabler *en = memnew(VisibilityEnabler);
	en->set_aabb(AABB(Vector3(100, 0, 0), Vector3(1, 1, 1))); // off screen
	scene->add_child(en);
	root()->add_child(scene);
	camera_in_viewport("a", 10);
	step();

	EXPECT_TRUE(awake->is_sleeping());
	EXPECT_TRUE(character->is_sleeping());
	EXPECT_FALSE(sleeper->is_sleeping());
	EXPECT_FALSE(player->is_active());
	EXPECT_TRUE(inner->is_active()); // another scene's inside is its own

	en->set_aabb(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	step();
	EXPECT_FALSE(awake->is_sleeping());
	EXPECT_TRUE(player->is_active());

	// Off screen again, then a remembered body leaves: it is woken first.
	en->set_aabb(AABB(Vector3(100, 0, 0), Vector3(1, 1, 1)));
	step();
	EXPECT_TRUE(awake->is_sleeping());
	scene->remove_child(awake);
	EXPECT_FALSE(awake->is_sleeping());
	memdelete(awake);

	// The enabler leaving while off screen wakes the rest.
	scene->remove_child(en);
	EXPECT_FALSE(character->is_sleeping());
	EXPECT_TRUE(player->is_active());
	memdelete(en);
}

TEST_F(NotifierTest, EnablerIndexIsChecked) {
	VisibilityEnabler en;
	varlo_test::OutputCapture capture;
	en.set_enabler(VisibilityEnabler::Enabler(2), false);
	EXPECT_FALSE(en.is_enabler_enabled(VisibilityEnabler::Enabler(-1)));
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Index p_enabler out of size (ENABLER_MAX).", "Index p_enabler out of size (ENABLER_MAX)." }));
}

} // namespace
