/*************************************************************************/
/*  test_viewport_listeners.cpp                                          */
/*************************************************************************/
// Viewport: its 3D and 2D sound listeners over the real positional sound
// servers (never started, so no thread runs): made and freed with the
// node, in their world's sound space only while inside the tree, wanted
// and not hidden by the parent, the 3D one following the current camera
// and the 2D one standing at the centre of what the canvas shows.

#include "viewport_test_util.h"

#include "scene/3d/camera.h"
#include "scene/gui/control.h"
#include "servers/spatial_sound/spatial_sound_server_sw.h"
#include "servers/spatial_sound_2d/spatial_sound_2d_server_sw.h"

#include <map>
#include <set>

namespace {

// A real server that also remembers which listeners live and the space
// each was last given, which the server does not report back.
template <class S>
class ListenerRecordingServer : public S {
public:
	std::vector<RID> made; ///< listeners, in the order made
	std::set<RID> live;
	std::map<RID, RID> space_of;

	RID listener_create() override {
		RID l = S::listener_create();
		made.push_back(l);
		live.insert(l);
		return l;
	}
	void listener_set_space(RID p_listener, RID p_space) override {
		space_of[p_listener] = p_space;
		S::listener_set_space(p_listener, p_space);
	}
	void free(RID p_id) override {
		live.erase(p_id);
		S::free(p_id);
	}
	RID space(RID p_listener) const {
		auto it = space_of.find(p_listener);
		return it == space_of.end() ? RID() : it->second;
	}
};

typedef ListenerRecordingServer<SpatialSoundServerSW> ListenerServer3D;
typedef ListenerRecordingServer<SpatialSound2DServerSW> ListenerServer2D;

// A started tree over both recording servers, made before it so that its
// root and worlds get listeners and sound spaces.
class ViewportListeners : public ViewportTreeFixture {
protected:
	ListenerServer3D *ss3 = nullptr;
	ListenerServer2D *ss2 = nullptr;
	RID root_listener; ///< the root viewport's 3D listener
	RID root_listener_2d;

	void SetUp() override {
		ss3 = memnew(ListenerServer3D);
		ss2 = memnew(ListenerServer2D);
		ViewportTreeFixture::SetUp();
		ASSERT_EQ(ss3->live.size(), 1u);
		ASSERT_EQ(ss2->live.size(), 1u);
		root_listener = *ss3->live.begin();
		root_listener_2d = *ss2->live.begin();
	}
	void TearDown() override {
		ViewportTreeFixture::TearDown();
		memdelete(ss2);
		memdelete(ss3);
	}

	RID root_space() { return root->get_world()->get_sound_space(); }
};

TEST_F(ViewportListeners, EachListenerLivesAsLongAsItsViewport) {
	Viewport *vp = memnew(Viewport);
	ASSERT_EQ(ss3->live.size(), 2u);
	ASSERT_EQ(ss2->live.size(), 2u);
	const RID l3 = ss3->made.back();
	const RID l2 = ss2->made.back();
	EXPECT_NE(l3, root_listener);
	EXPECT_NE(l2, root_listener_2d);

	// Wanted but outside the tree: in no space.
	vp->set_as_audio_listener(true);
	vp->set_as_audio_listener_2d(true);
	EXPECT_EQ(ss3->space(l3), RID());
	EXPECT_EQ(ss2->space(l2), RID());

	memdelete(vp);
	EXPECT_EQ(ss3->live, std::set<RID>{ root_listener });
	EXPECT_EQ(ss2->live, std::set<RID>{ root_listener_2d });
}

TEST_F(ViewportListeners, NestedViewportHearsOnlyUnderAVisibleControlWhenWanted) {
	enum ParentKind {
		PLAIN_NODE,
		SHOWN_CONTROL,
		HIDDEN_CONTROL,
	};
	struct Case {
		const char *name;
		ParentKind parent;
		bool wanted;
		bool with_camera;
		bool hears_3d;
		bool hears_2d;
	};
	const Case cases[] = {
		{ "under a plain node", PLAIN_NODE, true, true, false, false },
		{ "under a shown control", SHOWN_CONTROL, true, true, true, true },
		{ "under a hidden control", HIDDEN_CONTROL, true, true, false, false },
		{ "not wanted", SHOWN_CONTROL, false, true, false, false },
		{ "without a camera", SHOWN_CONTROL, true, false, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Node *parent = c.parent == PLAIN_NODE ? memnew(Node) : memnew(Control);
		if (c.parent == HIDDEN_CONTROL)
			Object::cast_to<Control>(parent)->hide();
		Viewport *vp = memnew(Viewport);
		const RID l3 = ss3->made.back();
		const RID l2 = ss2->made.back();
		vp->set_as_audio_listener(c.wanted);
		vp->set_as_audio_listener_2d(c.wanted);
		parent->add_child(vp);
		if (c.with_camera)
			vp->add_child(memnew(Camera));

		// The first camera becomes current once the viewport is ready.
		root->add_child(parent);
		ASSERT_EQ(vp->get_camera() != nullptr, c.with_camera);
		const RID space_2d = vp->find_world_2d()->get_sound_space();
		ASSERT_TRUE(space_2d.is_valid());
		EXPECT_EQ(ss3->space(l3), c.hears_3d ? root_space() : RID());
		EXPECT_EQ(ss2->space(l2), c.hears_2d ? space_2d : RID());

		// Leaving the tree takes the 3D listener out; the 2D one keeps its
		// space, and coming back is as the first entry.
		root->remove_child(parent);
		EXPECT_EQ(ss3->space(l3), RID());
		EXPECT_EQ(ss2->space(l2), c.hears_2d ? space_2d : RID());
		root->add_child(parent);
		EXPECT_EQ(ss3->space(l3), c.hears_3d ? root_space() : RID());
		EXPECT_EQ(ss2->space(l2), c.hears_2d ? space_2d : RID());

		root->remove_child(parent);
		memdelete(parent);
		EXPECT_EQ(ss3->live.count(l3), 0u);
		EXPECT_EQ(ss2->live.count(l2), 0u);
	}
}

TEST_F(ViewportListeners, ParentControlVisibilityMovesBothListeners) {
	Control *parent = memnew(Control);
	Viewport *vp = memnew(Viewport);
	const RID l3 = ss3->made.back();
	const RID l2 = ss2->made.back();
	vp->set_as_audio_listener(true);
	vp->set_as_audio_listener_2d(true);
	parent->add_child(vp);
	vp->add_child(memnew(Camera));
	root->add_child(parent);
	const RID space_2d = vp->find_world_2d()->get_sound_space();
	ASSERT_EQ(ss2->space(l2), space_2d);

	parent->hide();
	vp->_parent_visibility_changed();
	EXPECT_EQ(ss3->space(l3), RID());
	EXPECT_EQ(ss2->space(l2), RID());
	parent->show();
	vp->_parent_visibility_changed();
	EXPECT_EQ(ss3->space(l3), root_space());
	EXPECT_EQ(ss2->space(l2), space_2d);

	// The wish alone takes each out and back.
	vp->set_as_audio_listener_2d(false);
	EXPECT_EQ(ss2->space(l2), RID());
	EXPECT_EQ(ss3->space(l3), root_space());
	vp->set_as_audio_listener(false);
	EXPECT_EQ(ss3->space(l3), RID());
	vp->set_as_audio_listener(true);
	vp->set_as_audio_listener_2d(true);
	EXPECT_EQ(ss3->space(l3), root_space());
	EXPECT_EQ(ss2->space(l2), space_2d);
	root->remove_child(parent);
	memdelete(parent);
}

TEST_F(ViewportListeners, RootHearsThroughItsCurrentCameraInItsWorld) {
	// The tree wants both; the 2D one needs no camera.
	EXPECT_EQ(ss2->space(root_listener_2d), root->find_world_2d()->get_sound_space());
	EXPECT_EQ(ss3->space(root_listener), RID());

	Camera *first = memnew(Camera);
	first->set_translation(Vector3(1, 2, 3));
	root->add_child(first);
	EXPECT_EQ(ss3->space(root_listener), RID());
	first->make_current();
	ASSERT_EQ(root->get_camera(), first);
	EXPECT_EQ(ss3->space(root_listener), root_space());
	EXPECT_EQ(ss3->listener_get_transform(root_listener), Transform(Matrix3(), Vector3(1, 2, 3)));

	// A move reaches the listener with the camera's own update.
	first->set_translation(Vector3(4, 5, 6));
	mq->flush();
	tree->idle(0);
	EXPECT_EQ(ss3->listener_get_transform(root_listener).origin, Vector3(4, 5, 6));

	Camera *second = memnew(Camera);
	second->set_translation(Vector3(-7, 0, 8));
	root->add_child(second);
	second->make_current();
	EXPECT_EQ(ss3->listener_get_transform(root_listener).origin, Vector3(-7, 0, 8));
	// The camera no longer current moves nothing.
	first->set_translation(Vector3(9, 9, 9));
	mq->flush();
	tree->idle(0);
	EXPECT_EQ(ss3->listener_get_transform(root_listener).origin, Vector3(-7, 0, 8));

	// Giving up the current camera hands it to the other one.
	second->clear_current();
	ASSERT_EQ(root->get_camera(), first);
	EXPECT_EQ(ss3->listener_get_transform(root_listener).origin, Vector3(9, 9, 9));
	EXPECT_EQ(ss3->space(root_listener), root_space());
	root->set_as_audio_listener(false);
	EXPECT_EQ(ss3->space(root_listener), RID());
	root->set_as_audio_listener(true);
	EXPECT_EQ(ss3->space(root_listener), root_space());

	root->remove_child(second);
	root->remove_child(first);
	ASSERT_EQ(root->get_camera(), nullptr);
	EXPECT_EQ(ss3->space(root_listener), RID());
	memdelete(first);
	memdelete(second);
}

TEST_F(ViewportListeners, Listener2DStandsAtTheCentreShownWithThePanRangeShown) {
	// Each case ends with a different setter: each places the listener.
	enum LastSetter {
		BY_RECT,
		BY_CANVAS,
		BY_GLOBAL,
		BY_OVERRIDE,
	};
	struct Case {
		const char *name;
		Rect2 rect;
		Size2 override_size; ///< (0, 0): no size override
		Matrix32 global;
		Matrix32 canvas;
		LastSetter last;
		Point2 at;
		float pan_range;
	};
	const Matrix32 zoom_2 = Matrix32().scaled(Vector2(2, 2));
	const Case cases[] = {
		{ "plain", Rect2(50, 40, 200, 100), Size2(), Matrix32(), Matrix32(), BY_RECT, Point2(100, 50), 200 },
		{ "canvas zoom 2", Rect2(0, 0, 800, 600), Size2(), Matrix32(), zoom_2, BY_CANVAS, Point2(200, 150), 400 },
		{ "canvas scrolled", Rect2(0, 0, 800, 600), Size2(), Matrix32(), Matrix32().translated(Vector2(-100, -50)), BY_CANVAS, Point2(500, 350), 800 },
		{ "global zoom over a scroll", Rect2(0, 0, 800, 600), Size2(), zoom_2, Matrix32().translated(Vector2(10, 20)), BY_GLOBAL, Point2(190, 130), 400 },
		// The visible rect is the override size, before the stretch: the
		// centre shown is that of the override size.
		{ "stretched override", Rect2(0, 0, 800, 600), Size2(400, 300), Matrix32(), Matrix32(), BY_OVERRIDE, Point2(200, 150), 400 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Viewport *vp = memnew(Viewport);
		const RID l2 = ss2->made.back();
		if (c.last != BY_RECT)
			vp->set_rect(c.rect);
		if (c.last != BY_OVERRIDE && c.override_size != Size2())
			vp->set_size_override(true, c.override_size);
		if (c.last != BY_GLOBAL)
			vp->set_global_canvas_transform(c.global);
		if (c.last != BY_CANVAS)
			vp->set_canvas_transform(c.canvas);
		ss2->listener_set_transform(l2, Matrix32());
		ss2->listener_set_param(l2, SpatialSound2DServer::LISTENER_PARAM_PAN_RANGE, 0);
		switch (c.last) {
			case BY_RECT:
				vp->set_rect(c.rect);
				break;
			case BY_CANVAS:
				vp->set_canvas_transform(c.canvas);
				break;
			case BY_GLOBAL:
				vp->set_global_canvas_transform(c.global);
				break;
			case BY_OVERRIDE:
				vp->set_size_override_stretch(true);
				vp->set_size_override(true, c.override_size);
				break;
		}
		EXPECT_EQ(ss2->listener_get_transform(l2), Matrix32().translated(c.at));
		EXPECT_EQ(ss2->listener_get_param(l2, SpatialSound2DServer::LISTENER_PARAM_PAN_RANGE), c.pan_range);
		memdelete(vp);
	}
}

TEST_F(ViewportListeners, RootListener2DStandsAtTheWindowCentre) {
	const Size2 window = root->get_visible_rect().size;
	ASSERT_GT(window.x, 0);
	EXPECT_EQ(ss2->listener_get_transform(root_listener_2d), Matrix32().translated(window * 0.5));
	EXPECT_EQ(ss2->listener_get_param(root_listener_2d, SpatialSound2DServer::LISTENER_PARAM_PAN_RANGE), MAX(window.x, window.y));
}

} // namespace
