/*************************************************************************/
/*  test_visibility_notifier_2d.cpp                                      */
/*************************************************************************/
// VisibilityNotifier2D and VisibilityEnabler2D in a tree over the recording
// server: the signal order of the index's callbacks, the cell-grained view
// of the root viewport, and which nodes of its scene an enabler manages and
// when it switches them.
//
// The 2D bodies and the animation player are reached by class name; the
// stand-ins below register under names of their own and answer is_type for
// the class they stand in for. Particles are the real Particles2D.

#include "sprite_test_util.h"

#include "scene/2d/particles_2d.h"
#include "scene/2d/visibility_notifier_2d.h"

#include <algorithm>

namespace {

using varlo_test::OutputCapture;

// Shared log of the stand-ins' switches and the notifier's signals.
std::vector<std::string> *visi_log = nullptr;

void visi_rec(const std::string &p_what) {
	if (visi_log)
		visi_log->push_back(p_what);
}

std::string visi_name(const Node *p_node) {
	return String(p_node->get_name()).utf8().get_data();
}

class VisiTestBodyBase : public Node2D {
	OBJ_TYPE(VisiTestBodyBase, Node2D);

public:
	int mode = 0;
	bool can_sleep = true;
	int get_mode() const { return mode; }
	bool is_able_to_sleep() const { return can_sleep; }
	void set_sleeping(bool p_sleeping) { visi_rec(visi_name(this) + (p_sleeping ? ":sleep" : ":wake")); }

	static void _bind_methods() {
		ObjectTypeDB::bind_method("get_mode", &VisiTestBodyBase::get_mode);
		ObjectTypeDB::bind_method("is_able_to_sleep", &VisiTestBodyBase::is_able_to_sleep);
		ObjectTypeDB::bind_method("set_sleeping", &VisiTestBodyBase::set_sleeping);
	}
};

class VisiTestBody : public VisiTestBodyBase {
public:
	bool is_type(const String &p_type) const override { return p_type == "RigidBody2D" || VisiTestBodyBase::is_type(p_type); }
};

class VisiTestSwitchBase : public Node {
	OBJ_TYPE(VisiTestSwitchBase, Node);

public:
	void set_active(bool p_active) { visi_rec(visi_name(this) + (p_active ? ":active" : ":inactive")); }

	static void _bind_methods() {
		ObjectTypeDB::bind_method("set_active", &VisiTestSwitchBase::set_active);
	}
};

class VisiTestPlayer : public VisiTestSwitchBase {
public:
	bool is_type(const String &p_type) const override { return p_type == "AnimationPlayer" || VisiTestSwitchBase::is_type(p_type); }
};

// Logs its two screen hooks next to the signals.
class VisiLogNotifier : public VisibilityNotifier2D {
	OBJ_TYPE(VisiLogNotifier, VisibilityNotifier2D);

protected:
	void _screen_enter() override { visi_rec("_screen_enter"); }
	void _screen_exit() override { visi_rec("_screen_exit"); }

public:
	void on_signal(const String &p_name) { visi_rec(p_name.utf8().get_data()); }
	void on_viewport_signal(Object *p_viewport, const String &p_name) { visi_rec(std::string(p_name.utf8().get_data()) + ":" + visi_name(Object::cast_to<Node>(p_viewport))); }

	void watch() {
		for (const char *s : { "enter_screen", "exit_screen" })
			connect(s, this, "on_signal", varray(String(s)));
		for (const char *s : { "enter_viewport", "exit_viewport" })
			connect(s, this, "on_viewport_signal", varray(String(s)));
	}

	static void _bind_methods() {
		ObjectTypeDB::bind_method("on_signal", &VisiLogNotifier::on_signal);
		ObjectTypeDB::bind_method("on_viewport_signal", &VisiLogNotifier::on_viewport_signal);
	}
};

// Frees the object it is given, as a script's handler does with free().
class VisiFreer : public Object {
	OBJ_TYPE(VisiFreer, Object);

public:
	void free_it(Object *p_object) {
		Variant::CallError ce;
		p_object->call("free", nullptr, 0, ce);
	}
	// For a signal that passes the viewport or camera first.
	void free_after(Object *p_seen_by, Object *p_object) { free_it(p_object); }
	static void _bind_methods() {
		ObjectTypeDB::bind_method("free_it", &VisiFreer::free_it);
		ObjectTypeDB::bind_method("free_after", &VisiFreer::free_after);
	}
};

class VisibilityNodeTest : public SpriteNodeTest {
protected:
	std::vector<std::string> vlog;

	void SetUp() override {
		SpriteNodeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			if (!ObjectTypeDB::type_exists("VisibilityNotifier2D")) {
				ObjectTypeDB::register_type<VisibilityNotifier2D>();
				ObjectTypeDB::register_type<VisibilityEnabler2D>();
			}
			if (!ObjectTypeDB::type_exists("Particles2D"))
				ObjectTypeDB::register_type<Particles2D>();
			ObjectTypeDB::register_type<VisiLogNotifier>();
			ObjectTypeDB::register_type<VisiFreer>();
			ObjectTypeDB::register_type<VisiTestBodyBase>();
			ObjectTypeDB::register_type<VisiTestSwitchBase>();
		}
		visi_log = &vlog;
		// Cells 0..2 across and 0..1 down: x from -100 to 300, y to 200.
		tree->get_root()->set_rect(Rect2(0, 0, 250, 150));
	}

	void TearDown() override {
		visi_log = nullptr;
		SpriteNodeTest::TearDown();
	}

	std::string vtake() {
		std::string s;
		for (const std::string &e : vlog)
			s += (s.empty() ? "" : " ") + e;
		vlog.clear();
		return s;
	}

	// The log so far sorted, for switches made in the order of node
	// identity; then forget it.
	std::vector<std::string> vtake_sorted() {
		std::vector<std::string> s = vlog;
		std::sort(s.begin(), s.end());
		vlog.clear();
		return s;
	}

	VisiLogNotifier *notifier(const Vector2 &p_pos, Node *p_parent = nullptr) {
		VisiLogNotifier *n = memnew(VisiLogNotifier);
		n->set_name("N");
		n->watch();
		n->set_pos(p_pos);
		(p_parent ? p_parent : (Node *)tree->get_root())->add_child(n);
		return n;
	}

	template <class T>
	T *child(Node *p_parent, const char *p_name) {
		T *n = memnew(T);
		n->set_name(p_name);
		p_parent->add_child(n);
		return n;
	}
};

TEST_F(VisibilityNodeTest, SignalOrderAcrossTwoViewports) {
	VisiLogNotifier *n = memnew(VisiLogNotifier);
	n->watch();
	Viewport *v1 = memnew(Viewport);
	Viewport *v2 = memnew(Viewport);
	v1->set_name("V1");
	v2->set_name("V2");
	OutputCapture capture;
	n->_enter_viewport(v1);
	EXPECT_EQ(vtake(), "enter_screen _screen_enter enter_viewport:V1");
	n->_enter_viewport(v2);
	n->_enter_viewport(v2);
	EXPECT_EQ(vtake(), "enter_viewport:V2");
	EXPECT_TRUE(n->is_on_screen());
	n->_exit_viewport(v1);
	EXPECT_EQ(vtake(), "exit_viewport:V1");
	EXPECT_TRUE(n->is_on_screen());
	n->_exit_viewport(v2);
	EXPECT_EQ(vtake(), "exit_viewport:V2 exit_screen _screen_exit");
	n->_exit_viewport(v2);
	EXPECT_FALSE(n->is_on_screen());
	EXPECT_EQ(vtake(), "");
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' viewports.has(p_viewport) ' is true.", "Condition ' !viewports.has(p_viewport) ' is true." }));
	memdelete(v1);
	memdelete(v2);
	memdelete(n);
}

// A handler that frees the notifier (or enabler) it hears: the rest of the
// call used to run on the freed node.
TEST_F(VisibilityNodeTest, AHandlerMayFreeTheNotifier) {
	for (bool enabler : { false, true }) {
		for (const char *signal : { "enter_screen", "exit_screen", "enter_viewport", "exit_viewport" }) {
			SCOPED_TRACE(std::string(enabler ? "enabler " : "notifier ") + signal);
			VisibilityNotifier2D *n = enabler ? (VisibilityNotifier2D *)memnew(VisibilityEnabler2D) : memnew(VisiLogNotifier);
			n->set_pos(Vector2(50, 50));
			tree->get_root()->add_child(n);
			VisiFreer freer;
			n->connect(signal, &freer, std::string(signal).find("screen") != std::string::npos ? "free_it" : "free_after", varray(n));
			const ObjectID id = n->get_instance_ID();
			frame();
			if (ObjectDB::get_instance(id))
				n->set_pos(Vector2(900, 50));
			frame();
			EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
			vlog.clear();
		}
	}
}

TEST_F(VisibilityNodeTest, RootViewportSeesByCells) {
	const struct {
		Vector2 pos; // the rect is (-10, -10, 20, 20) around it
		bool seen;
	} rows[] = {
		{ Vector2(50, 50), true },
		{ Vector2(290, 50), true }, // 40 units right of the view, in its cell
		{ Vector2(320, 50), false },
		{ Vector2(50, 215), false },
		{ Vector2(-50, -50), true },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.pos.x);
		VisiLogNotifier *n = notifier(row.pos);
		EXPECT_EQ(vtake(), ""); // the index reports at the next world update
		frame();
		EXPECT_EQ(n->is_on_screen(), row.seen);
		EXPECT_EQ(vtake(), row.seen ? "enter_screen _screen_enter enter_viewport:root" : "");
		memdelete(n);
		EXPECT_EQ(vtake(), row.seen ? "exit_viewport:root exit_screen _screen_exit" : "");
	}
}

TEST_F(VisibilityNodeTest, FollowsMovesTheRectAndTheCanvasTransform) {
	VisiLogNotifier *n = notifier(Vector2(50, 50));
	frame();
	vtake();
	n->set_pos(Vector2(500, 50));
	frame();
	EXPECT_EQ(vtake(), "exit_viewport:root exit_screen _screen_exit");
	// The view moves right by 400: the notifier at 500 is in view again.
	tree->get_root()->set_canvas_transform(Matrix32(0, Vector2(-400, 0)));
	frame();
	EXPECT_EQ(vtake(), "enter_screen _screen_enter enter_viewport:root");
	tree->get_root()->set_canvas_transform(Matrix32());
	frame();
	vtake();
	// A rect stretched back into the view.
	n->set("rect", Rect2(-500, 0, 20, 20));
	frame();
	EXPECT_EQ(vtake(), "enter_screen _screen_enter enter_viewport:root");
	EXPECT_EQ(n->get_item_rect(), Rect2(-500, 0, 20, 20));

	// Out of the tree nothing registers; entering again uses the new values.
	tree->get_root()->remove_child(n);
	EXPECT_EQ(vtake(), "exit_viewport:root exit_screen _screen_exit");
	n->set_rect(Rect2(-10, -10, 20, 20));
	n->set_pos(Vector2(900, 0));
	frame();
	EXPECT_EQ(vtake(), "");
	tree->get_root()->add_child(n);
	frame();
	EXPECT_FALSE(n->is_on_screen());
	n->set_pos(Vector2(10, 10));
	frame();
	EXPECT_TRUE(n->is_on_screen());
	memdelete(n);
}

TEST_F(VisibilityNodeTest, UnderACanvasLayerNothingIsSeen) {
	CanvasLayer *layer = child<CanvasLayer>(tree->get_root(), "Layer");
	VisiLogNotifier *n = notifier(Vector2(50, 50), layer);
	frame();
	frame();
	EXPECT_FALSE(n->is_on_screen());
	EXPECT_EQ(vtake(), "");
}

TEST_F(VisibilityNodeTest, DrawsItsRectUnderTheEditorHintOnly) {
	for (bool hint : { false, true }) {
		tree->set_editor_hint(hint);
		VisibilityNotifier2D *n = add_node<VisibilityNotifier2D>();
		n->update();
		frame();
		vs->clear_log();
		n->set_rect(Rect2(1, 2, 3, 4));
		frame();
		std::vector<std::vector<Variant> > rects;
		for (const FakeVisualServer::Call &c : vs->calls_named("canvas_item_add_rect"))
			rects.push_back(c.args);
		if (hint)
			EXPECT_EQ(rects, (std::vector<std::vector<Variant> >{ { ci_id(n), Rect2(1, 2, 3, 4), Color(1, 0.5, 1, 0.2) } }));
		else
			EXPECT_TRUE(rects.empty());
		memdelete(n);
	}
}

// A scene instance "Level" under the root holding the enabler deep inside,
// the managed kinds, the kinds left alone and a nested instance.
class VisibilityEnablerTest : public VisibilityNodeTest {
protected:
	Node2D *level = nullptr;
	Node2D *deep = nullptr;
	VisibilityEnabler2D *enabler = nullptr;
	Particles2D *fx = nullptr; // managed
	Particles2D *outside_fx = nullptr; // above the instance
	Particles2D *inner_fx = nullptr; // inside a nested instance

	void build(const std::function<void(VisibilityEnabler2D *)> &p_setup = nullptr) {
		level = memnew(Node2D);
		level->set_name("Level");
		level->set_filename("res://level.scn");
		outside_fx = child<Particles2D>(tree->get_root(), "OutsideFx");
		deep = child<Node2D>(level, "Deep");
		enabler = memnew(VisibilityEnabler2D);
		enabler->set_name("Enabler");
		enabler->set_pos(Vector2(1000, 0)); // off screen
		if (p_setup)
			p_setup(enabler);
		deep->add_child(enabler);
		fx = child<Particles2D>(deep, "Fx");
		VisiTestBody *b = child<VisiTestBody>(level, "Character");
		b->mode = 2;
		b = child<VisiTestBody>(level, "Awake");
		b->can_sleep = false;
		child<VisiTestBody>(level, "Sleepy");
		b = child<VisiTestBody>(level, "Static");
		b->mode = 1;
		b->can_sleep = false;
		child<VisiTestPlayer>(level, "Anim");
		Node *inner = child<Node2D>(level, "Inner");
		inner->set_filename("res://inner.scn");
		child<VisiTestPlayer>(inner, "InnerAnim");
		inner_fx = child<Particles2D>(inner, "InnerFx");
		tree->get_root()->add_child(level);
	}
};

TEST_F(VisibilityEnablerTest, ManagesItsInstanceAndSwitchesWithTheScreen) {
	build();
	// Switched off at once, in tree order of the scan (the root of the
	// instance first).
	EXPECT_EQ(vtake(), "Character:sleep Awake:sleep Anim:inactive");
	EXPECT_FALSE(fx->is_emitting());
	EXPECT_TRUE(outside_fx->is_emitting());
	EXPECT_TRUE(inner_fx->is_emitting());
	frame();
	EXPECT_EQ(vtake(), "");
	EXPECT_FALSE(fx->is_emitting());

	enabler->set_pos(Vector2(0, 0));
	frame();
	EXPECT_EQ(vtake_sorted(), (std::vector<std::string>{ "Anim:active", "Awake:wake", "Character:wake" }));
	EXPECT_TRUE(fx->is_emitting());

	enabler->set_pos(Vector2(0, 1000));
	frame();
	EXPECT_EQ(vtake_sorted(), (std::vector<std::string>{ "Anim:inactive", "Awake:sleep", "Character:sleep" }));
	EXPECT_FALSE(fx->is_emitting());

	// Removed while off screen: switched on as it leaves, managed no more.
	deep->remove_child(fx);
	EXPECT_TRUE(fx->is_emitting());
	fx->set_emitting(false);
	enabler->set_pos(Vector2(0, 0));
	frame();
	EXPECT_EQ(vtake_sorted(), (std::vector<std::string>{ "Anim:active", "Awake:wake", "Character:wake" }));
	EXPECT_FALSE(fx->is_emitting());
	memdelete(fx);

	// Leaving the tree off screen switches everything on; the managed nodes
	// no longer call back.
	enabler->set_pos(Vector2(0, 1000));
	frame();
	vtake();
	deep->remove_child(enabler);
	EXPECT_EQ(vtake_sorted(), (std::vector<std::string>{ "Anim:active", "Awake:wake", "Character:wake" }));
	memdelete(level->get_node(NodePath("Anim")));
	EXPECT_EQ(vtake(), "");
	memdelete(enabler);
}

TEST_F(VisibilityEnablerTest, FlagsChooseTheKindsAtEntry) {
	OutputCapture capture;
	build([](VisibilityEnabler2D *e) {
		EXPECT_TRUE(e->is_enabler_enabled(VisibilityEnabler2D::ENABLER_PAUSE_PARTICLES));
		e->set("enabler/pause_particles", false);
		e->set_enabler(VisibilityEnabler2D::ENABLER_FREEZE_BODIES, false);
		e->set_enabler((VisibilityEnabler2D::Enabler)3, false);
		EXPECT_FALSE(e->is_enabler_enabled((VisibilityEnabler2D::Enabler)-1));
	});
	EXPECT_EQ(vtake(), "Anim:inactive");
	EXPECT_TRUE(fx->is_emitting());
	EXPECT_EQ(capture.errors(), std::vector<std::string>(2, "Index p_enabler out of size (ENABLER_MAX)."));
	EXPECT_EQ(enabler->get("enabler/pause_animations"), Variant(true));
	EXPECT_EQ(enabler->get("enabler/freeze_bodies"), Variant(false));
	// Turning a flag off in the tree keeps what is managed.
	enabler->set_enabler(VisibilityEnabler2D::ENABLER_PAUSE_ANIMATIONS, false);
	enabler->set_pos(Vector2());
	frame();
	EXPECT_EQ(vtake(), "Anim:active");
}

TEST_F(VisibilityEnablerTest, EditorHintManagesNothing) {
	tree->set_editor_hint(true);
	build();
	enabler->set_pos(Vector2());
	frame();
	deep->remove_child(enabler);
	EXPECT_EQ(vtake(), "");
	EXPECT_TRUE(fx->is_emitting());
	memdelete(enabler);
}

} // namespace

namespace {

// "<name>:<type>:<usage>" of the properties after p_class's category.
std::vector<std::string> visi_own_properties(Object *p_object, const char *p_class) {
	List<PropertyInfo> props;
	p_object->get_property_list(&props);
	std::vector<std::string> out;
	bool mine = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (pi.usage == PROPERTY_USAGE_CATEGORY) {
			mine = pi.name == p_class;
			continue;
		}
		if (mine && !pi.name.begins_with("script/"))
			out.push_back(std::string(pi.name.utf8().get_data()) + ":" + std::to_string(pi.type) + ":" + std::to_string(pi.usage));
	}
	return out;
}

TEST_F(VisibilityNodeTest, ScriptInterface) {
	VisibilityEnabler2D *e = memnew(VisibilityEnabler2D);
	EXPECT_EQ(e->get("rect"), Variant(Rect2(-10, -10, 20, 20)));
	EXPECT_EQ(visi_own_properties(e, "VisibilityNotifier2D"), std::vector<std::string>{ "rect:" + std::to_string(Variant::RECT2) + ":7" });
	const std::string b = ":" + std::to_string(Variant::BOOL) + ":7";
	EXPECT_EQ(visi_own_properties(e, "VisibilityEnabler2D"), (std::vector<std::string>{ "enabler/pause_animations" + b, "enabler/freeze_bodies" + b, "enabler/pause_particles" + b }));
	const struct {
		const char *name;
		int value;
	} constants[] = { { "ENABLER_FREEZE_BODIES", 1 }, { "ENABLER_PAUSE_ANIMATIONS", 0 }, { "ENABLER_PAUSE_PARTICLES", 2 }, { "ENABLER_MAX", 3 } };
	for (const auto &c : constants)
		EXPECT_EQ(ObjectTypeDB::get_integer_constant("VisibilityEnabler2D", c.name), c.value) << c.name;
	for (const char *s : { "enter_viewport", "exit_viewport", "enter_screen", "exit_screen" })
		EXPECT_TRUE(ObjectTypeDB::has_signal("VisibilityNotifier2D", s)) << s;
	EXPECT_EQ(e->call("is_on_screen"), Variant(false));

	// A node the enabler does not manage is refused by the removal callback.
	Node *stranger = memnew(Node);
	OutputCapture capture;
	e->call("_node_removed", stranger);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !nodes.has(p_node) ' is true." });
	memdelete(stranger);
	memdelete(e);
}

} // namespace
