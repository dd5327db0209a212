/*************************************************************************/
/*  test_viewport.cpp                                                    */
/*************************************************************************/
// Viewport: its server viewport on construction and in the tree (screen,
// scenario, canvas), world lookup and switches, the rectangle, the visible
// rectangle, the size override and its stretch.

#include "viewport_test_util.h"

#include "core/os/os.h"

#include <math.h>

namespace {

// Checks viewports from two sides: what their getters report and which calls reach a fake visual
// server, whose log is read through vs. The usual path is to build the nodes, save the RIDs that
// will be needed, clear the log, make one change and compare the calls logged since. Clearing
// comes after the setup because construction and entering the tree log calls of their own. Tests
// on this fixture make and delete their own viewports or trees, while those on the in-tree fixture
// hang children under a ready root.
class ViewportOffTree : public ViewportFixture {};
// Supplies a root that is already in a tree, so a child enters as soon as it is added. Children
// may stay under root at the end of a test; one that is removed for good has to be deleted by the
// test itself.
class ViewportInTree : public ViewportTreeFixture {};

TEST_F(ViewportOffTree, ConstructionMakesOnlyItsServerViewportAndCanvas) {
	Viewport *vp = memnew(Viewport);
	ASSERT_EQ(vs.call_names(), (std::vector<String>{ "canvas_create", "viewport_create" }));
	// Both RIDs are copied out before the viewport is deleted, because afterwards there is no
	// object left to ask and the checks at the end still need them.
	RID rid = vp->get_viewport();
	RID canvas = vp->find_world_2d()->get_canvas();
	EXPECT_EQ(vs.last("viewport_create").result, viewport_test_id(rid));
	EXPECT_EQ(vs.last("canvas_create").result, viewport_test_id(canvas));
	EXPECT_TRUE(vp->find_world().is_null());
	EXPECT_EQ(vp->get_size_override(), Size2(1, 1));
	EXPECT_TRUE(vp->get_render_target_clear_on_new_frame());
	EXPECT_EQ(vp->get_render_target_update_mode(), Viewport::RENDER_TARGET_UPDATE_WHEN_VISIBLE);
	memdelete(vp);
	EXPECT_FALSE(vs.is_live(rid));
	EXPECT_FALSE(vs.is_live(canvas));
}

TEST_F(ViewportOffTree, RootEntersOnScreenWithScenarioCanvasAndWindowRect) {
	SceneTree *tree = memnew(SceneTree);
	Viewport *root = tree->get_root();
	RID vp = root->get_viewport();
	// Drops the calls made while the tree and its root were constructed, so that what follows
	// comes from init() alone.
	vs.clear_log();
	tree->init();

	std::vector<FakeVisualServer::Call> calls;
	// Only the viewport calls are compared, so other server calls made during init() don't matter,
	// but the order among the viewport calls does.
	for (const FakeVisualServer::Call &c : vs.calls())
		if (c.name.begins_with("viewport_"))
			calls.push_back(c);
	OS::VideoMode vm = OS::get_singleton()->get_video_mode(0);
	String rect = "ViewportRect(0, 0, " + itos(vm.width) + ", " + itos(vm.height) + ")";
	std::vector<ViewportTestCall> expected = {
		{ "viewport_attach_to_screen", { viewport_test_id(vp), 0 } },
		{ "viewport_set_scenario", { viewport_test_id(vp), viewport_test_id(root->get_world()->get_scenario()) } },
		{ "viewport_attach_canvas", { viewport_test_id(vp), viewport_test_id(root->find_world_2d()->get_canvas()) } },
		{ "viewport_set_rect", { viewport_test_id(vp), rect } },
	};
	// Has to be an ASSERT: the loop below indexes both vectors by the size of one, and a shorter
	// expected list would be read past its end.
	ASSERT_EQ(calls.size(), expected.size());
	for (size_t i = 0; i < calls.size(); i++) {
		EXPECT_EQ(calls[i].name, expected[i].name);
		EXPECT_EQ(calls[i].args, expected[i].args);
	}
	EXPECT_TRUE(root->is_in_group("_viewports"));

	vs.clear_log();
	// The root leaves the tree in finish(), which must come before the tree is deleted. The detach
	// is checked against the RID saved at the start.
	tree->finish();
	EXPECT_EQ(vs.count("viewport_detach"), 1);
	EXPECT_EQ(vs.last("viewport_detach").args, (std::vector<Variant>{ viewport_test_id(vp) }));
	memdelete(tree);
}

// Unlike the root, a nested viewport is not attached to a screen on entering. It keeps its own
// canvas but takes the scenario from the parent's world, and its unset rectangle is sent as zeros.
TEST_F(ViewportInTree, NestedViewportShowsTheParentWorldOffScreen) {
	Viewport *child = memnew(Viewport);
	RID vp = child->get_viewport();
	RID canvas = child->find_world_2d()->get_canvas();
	vs.clear_log();
	root->add_child(child);
	viewport_test_expect_calls(vs, {
										   { "viewport_set_scenario", { viewport_test_id(vp), viewport_test_id(root->get_world()->get_scenario()) } },
										   { "viewport_attach_canvas", { viewport_test_id(vp), viewport_test_id(canvas) } },
										   { "viewport_set_rect", { viewport_test_id(vp), "ViewportRect(0, 0, 0, 0)" } },
								   });
	// find_world() goes up to the parent viewport, while get_world() reports only a world set on
	// the child itself, which stays null here.
	EXPECT_EQ(child->find_world(), root->get_world());
	EXPECT_TRUE(child->get_world().is_null());
	EXPECT_TRUE(child->is_in_group("_viewports"));

	vs.clear_log();
	root->remove_child(child);
	// Leaving undoes both links: an empty RID clears the scenario, and the canvas is removed by
	// its own RID.
	viewport_test_expect_calls(vs, {
										   { "viewport_set_scenario", { viewport_test_id(vp), viewport_test_id(RID()) } },
										   { "viewport_remove_canvas", { viewport_test_id(vp), viewport_test_id(canvas) } },
								   });
	EXPECT_FALSE(child->is_in_group("_viewports"));
	// remove_child() hands the node back without freeing it, so root will no longer delete it.
	memdelete(child);
}

TEST_F(ViewportInTree, OwnWorldReplacesTheParentWorldAndBack) {
	Viewport *child = memnew(Viewport);
	root->add_child(child);
	RID vp = child->get_viewport();
	RID root_scenario = root->get_world()->get_scenario();
	vs.clear_log();

	child->set_use_own_world(true);
	ASSERT_TRUE(child->is_using_own_world());
	// Saved while the own world exists. Turning the option off drops that world, and its scenario
	// RID is needed to recognise the free call.
	RID own_scenario = child->find_world()->get_scenario();
	EXPECT_NE(own_scenario, root_scenario);
	viewport_test_expect_calls(vs, {
										   { "scenario_create", {} },
										   { "viewport_set_scenario", { viewport_test_id(vp), viewport_test_id(own_scenario) } },
								   });

	vs.clear_log();
	// Setting the value it already has must not create a second world or send the scenario again.
	child->set_use_own_world(true);
	EXPECT_TRUE(vs.calls().empty());

	child->set_use_own_world(false);
	// The own world is released first, which frees its scenario, and then the viewport is pointed
	// back at the parent's scenario.
	viewport_test_expect_calls(vs, {
										   { "free", { viewport_test_id(own_scenario) } },
										   { "viewport_set_scenario", { viewport_test_id(vp), viewport_test_id(root_scenario) } },
								   });
	EXPECT_EQ(child->find_world(), root->get_world());
}

// Uses the off-tree fixture because it has to delete a whole tree halfway through, with the child
// still alive.
TEST_F(ViewportOffTree, RemovedViewportOutlivingItsParentFindsNoWorld) {
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Viewport *child = memnew(Viewport);
	tree->get_root()->add_child(child);
	EXPECT_EQ(child->find_world(), tree->get_root()->get_world());
	// Taken out before the tree goes; a child still under the root would be deleted along with it.
	tree->get_root()->remove_child(child);
	tree->finish();
	memdelete(tree);
	// The old parent is gone; the lookup must not reach it.
	EXPECT_TRUE(child->find_world().is_null());
	// An own world needs no parent, so the lookup succeeds even with no tree around.
	child->set_use_own_world(true);
	EXPECT_TRUE(child->find_world().is_valid());
	memdelete(child);
}

TEST_F(ViewportInTree, CanvasTransformReachesTheCanvasOnlyWhileAttached) {
	Viewport *child = memnew(Viewport);
	Variant vp = viewport_test_id(child->get_viewport());
	Variant canvas = viewport_test_id(child->find_world_2d()->get_canvas());
	Matrix32 zoom = Matrix32().scaled(Vector2(2, 2));
	vs.clear_log();
	// Outside the tree the canvas is not attached: kept for entering.
	child->set_canvas_transform(zoom);
	EXPECT_TRUE(vs.calls().empty());
	root->add_child(child);
	std::vector<FakeVisualServer::Call> calls = vs.calls();
	// Entering makes three calls, as for any nested viewport with an identity transform, and the
	// stored zoom adds a fourth. It has to follow the canvas attachment, hence the fixed indices 1
	// and 2.
	ASSERT_EQ(calls.size(), 4u);
	EXPECT_EQ(calls[1].name, "viewport_attach_canvas");
	EXPECT_EQ(calls[2].name, "viewport_set_canvas_transform");
	EXPECT_EQ(calls[2].args, (std::vector<Variant>{ vp, canvas, zoom }));

	vs.clear_log();
	child->set_canvas_transform(Matrix32());
	viewport_test_expect_calls(vs, { { "viewport_set_canvas_transform", { vp, canvas, Matrix32() } } });
	// Back at identity, entering again sends nothing extra.
	root->remove_child(child);
	// Cleared after the removal, so only the calls of entering again are counted.
	vs.clear_log();
	root->add_child(child);
	EXPECT_EQ(vs.count("viewport_set_canvas_transform"), 0);
}

TEST_F(ViewportInTree, RemovingTheLastWorldDetachesTheScenario) {
	Viewport *child = memnew(Viewport);
	root->add_child(child);
	// Read before the world is dropped, since root can't name the scenario afterwards.
	RID scenario = root->get_world()->get_scenario();
	vs.clear_log();

	root->set_world(Ref<World>());
	// The root's world went with its last reference; neither viewport may
	// keep showing its scenario.
	viewport_test_expect_calls(vs, {
										   { "free", { viewport_test_id(scenario) } },
										   { "viewport_set_scenario", { viewport_test_id(root->get_viewport()), viewport_test_id(RID()) } },
								   });
	// The child has no world of its own and now finds none at its parent either, so the search
	// ends in null.
	EXPECT_TRUE(child->find_world().is_null());
	// Nothing to update in 3D, and no failure either.
	child->update_worlds();
	root->update_worlds();
}

// NaN and reals past the int range saturate in the rect sent (an undefined
// conversion gave INT_MIN on this processor).
TEST_F(ViewportInTree, RectBeyondTheIntRangeIsSentSaturated) {
	Viewport *child = memnew(Viewport);
	root->add_child(child);
	// One bad value per case: NaN becomes 0, 1e30 the largest int and -1e30 the smallest, while
	// the ordinary 64 passes unchanged.
	child->set_rect(Rect2(NAN, 1e30, 64, -1e30));
	EXPECT_EQ(vs.last("viewport_set_rect").args[1], Variant("ViewportRect(0, 2147483647, 64, -2147483648)"));
}

TEST_F(ViewportInTree, RectUpdateSendsTruncatedRectAndSignals) {
	Viewport *child = memnew(Viewport);
	root->add_child(child);
	ViewportSignalCounter size_changed, texture_changed;
	child->connect("size_changed", &size_changed, "_hit");
	child->get_render_target_texture()->connect("changed", &texture_changed, "_hit");
	vs.clear_log();

	child->set_rect(Rect2(10.7, -3.9, 100.5, 50.2));
	// Fractions are cut toward zero, not rounded down: -3.9 becomes -3 and 10.7 becomes 10. The
	// viewport itself keeps the exact size, as the next check shows.
	EXPECT_EQ(vs.last("viewport_set_rect").args[1], Variant("ViewportRect(10, -3, 100, 50)"));
	EXPECT_EQ(child->get_camera_rect_size(), Size2(100.5, 50.2));
	EXPECT_EQ(size_changed.count, 1);
	EXPECT_EQ(texture_changed.count, 1);

	// The same rect again changes nothing.
	vs.clear_log();
	child->set_rect(Rect2(10.7, -3.9, 100.5, 50.2));
	EXPECT_TRUE(vs.calls().empty());
	EXPECT_EQ(size_changed.count, 1);

	// A render target draws into its own image: the position is not sent.
	child->set_as_render_target(true);
	child->set_rect(Rect2(20, 30, 64, 32));
	EXPECT_EQ(vs.last("viewport_set_rect").args[1], Variant("ViewportRect(0, 0, 64, 32)"));
	// Up by one across both calls above: the new rectangle signals, and switching to a render
	// target adds no signal of its own.
	EXPECT_EQ(size_changed.count, 2);

	// The counters are locals that end with this test while child stays under root, so the
	// connections are undone first.
	child->disconnect("size_changed", &size_changed, "_hit");
	child->get_render_target_texture()->disconnect("changed", &texture_changed, "_hit");
}

TEST_F(ViewportOffTree, OutsideTheTreeRectChangesReachNoServer) {
	Viewport *vp = memnew(Viewport);
	ViewportSignalCounter size_changed;
	vp->connect("size_changed", &size_changed, "_hit");
	vs.clear_log();
	// The rectangle is stored and can be read back, but without a tree neither the server call nor
	// the signal happens.
	vp->set_rect(Rect2(0, 0, 10, 10));
	EXPECT_EQ(vs.count("viewport_set_rect"), 0);
	EXPECT_EQ(size_changed.count, 0);
	EXPECT_EQ(vp->get_rect(), Rect2(0, 0, 10, 10));
	vp->update_worlds();
	vp->disconnect("size_changed", &size_changed, "_hit");
	memdelete(vp);
}

TEST_F(ViewportOffTree, VisibleRectFallsBackToTheWindowAndTakesTheOverride) {
	OS::VideoMode vm = OS::get_singleton()->get_video_mode(0);
	// Each row gives a rectangle, an optional override and the visible rectangle they lead to. The
	// override replaces only the size: (10, 20, 300, 200) with (400, 300) gives (10, 20, 400,
	// 300). With an override on, an empty rectangle no longer falls back to the window.
	struct Row {
		Rect2 rect;
		bool override_on;
		Size2 override_size;
		Rect2 visible;
	} rows[] = {
		{ Rect2(), false, Size2(), Rect2(0, 0, vm.width, vm.height) },
		{ Rect2(10, 20, 300, 200), false, Size2(), Rect2(10, 20, 300, 200) },
		// (-1, -1) keeps the previous override size, (1, 1) on a fresh viewport.
		{ Rect2(), true, Size2(-1, -1), Rect2(0, 0, 1, 1) },
		{ Rect2(10, 20, 300, 200), true, Size2(400, 300), Rect2(10, 20, 400, 300) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(String(row.rect).utf8().get_data());
		// A new viewport for each row, as the row that keeps the previous override size relies on
		// the initial (1, 1).
		Viewport *vp = memnew(Viewport);
		vp->set_rect(row.rect);
		if (row.override_on)
			vp->set_size_override(true, row.override_size);
		EXPECT_EQ(vp->get_visible_rect(), row.visible);
		memdelete(vp);
	}
}

TEST_F(ViewportOffTree, StretchScalesTheOverrideSizeWithMarginsToTheRect) {
	Viewport *vp = memnew(Viewport);
	vp->set_rect(Rect2(0, 0, 840, 640));
	vp->set_size_override(true, Size2(400, 300), Size2(10, 10));
	// Without stretch the override only changes the reported size.
	EXPECT_EQ(vp->get_final_transform(), Matrix32());
	vs.clear_log();
	vp->set_size_override_stretch(true);

	// The margin counts on both sides: 840 / (400 + 2 * 10) = 2 and 640 / (300 + 2 * 10) = 2. The
	// origin is the margin scaled, 10 * 2 = 20 on each axis.
	Matrix32 expected;
	expected.elements[0] = Vector2(2, 0);
	expected.elements[1] = Vector2(0, 2);
	expected.elements[2] = Vector2(20, 20);
	EXPECT_EQ(vp->get_final_transform(), expected);
	viewport_test_expect_calls(vs, { { "viewport_set_global_canvas_transform", { viewport_test_id(vp->get_viewport()), expected } } });

	// The global canvas transform applies first, inside the stretch.
	Matrix32 global;
	global.set_origin(Vector2(5, 0));
	vs.clear_log();
	vp->set_global_canvas_transform(global);
	// The origin is first moved by the global transform to (5, 0), then stretched: 5 * 2 + 20 = 30
	// and 0 * 2 + 20 = 20. In the opposite order x would be 25.
	EXPECT_EQ(vp->get_final_transform().xform(Vector2(0, 0)), Vector2(30, 20));
	viewport_test_expect_calls(vs, { { "viewport_set_global_canvas_transform", { viewport_test_id(vp->get_viewport()), expected * global } } });
	memdelete(vp);
}

TEST_F(ViewportOffTree, UnchangedSettersSendNothing) {
	Viewport *vp = memnew(Viewport);
	// Sets the size that the margin-only row repeats, so that row differs from the current state
	// in its margin alone.
	vp->set_size_override(true, Size2(400, 300));
	// The lambdas capture nothing, which lets them convert to plain function pointers; the
	// viewport is passed in as the argument.
	struct Row {
		const char *what;
		void (*call)(Viewport *);
	} rows[] = {
		{ "set_rect", [](Viewport *v) { v->set_rect(Rect2()); } },
		{ "set_size_override, margin only", [](Viewport *v) { v->set_size_override(true, Size2(400, 300), Size2(9, 9)); } },
		{ "set_size_override_stretch", [](Viewport *v) { v->set_size_override_stretch(false); } },
		{ "set_world", [](Viewport *v) { v->set_world(Ref<World>()); } },
		{ "set_use_own_world", [](Viewport *v) { v->set_use_own_world(false); } },
		{ "set_as_render_target", [](Viewport *v) { v->set_as_render_target(false); } },
		{ "set_as_audio_listener", [](Viewport *v) { v->set_as_audio_listener(false); } },
		{ "set_as_audio_listener_2d", [](Viewport *v) { v->set_as_audio_listener_2d(false); } },
		{ "_set_camera", [](Viewport *v) { v->_set_camera(nullptr); } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		vs.clear_log();
		row.call(vp);
		EXPECT_TRUE(vs.calls().empty());
	}
	// A margin given alone is not taken either.
	vp->set_size_override_stretch(true);
	vp->set_rect(Rect2(0, 0, 400, 300));
	// With the rectangle equal to the override size and no margin, the stretch is 400 / 400 = 1.
	// Had the (9, 9) margin been stored, the scale would be 400 / 418 and the origin would move.
	EXPECT_EQ(vp->get_final_transform(), Matrix32());

	// The background flag is passed on every time.
	vs.clear_log();
	vp->set_transparent_background(false);
	viewport_test_expect_calls(vs, { { "viewport_set_transparent_background", { viewport_test_id(vp->get_viewport()), false } } });
	memdelete(vp);
}

TEST_F(ViewportOffTree, ScriptsSeeTheClassInterface) {
	Viewport *vp = memnew(Viewport);
	// Goes through the bound method with the size and margin left out, so the bound defaults must
	// leave the override size at (1, 1).
	vp->call("set_size_override", true);
	EXPECT_EQ(vp->get_size_override(), Size2(1, 1));
	EXPECT_TRUE(vp->is_size_override_enabled());
	vp->set("rect", Rect2(1, 2, 3, 4));
	EXPECT_EQ(Rect2(vp->get("rect")), Rect2(1, 2, 3, 4));
	// Written as plain numbers on purpose to the interface: scripts see these values, so
	// reordering the enum would fail here even if the C++ names still matched.
	EXPECT_EQ(int(vp->get("render_target/update_mode")), 2);
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("Viewport", "RENDER_TARGET_UPDATE_ALWAYS"), 3);
	EXPECT_TRUE(ObjectTypeDB::has_signal("Viewport", "size_changed"));
	EXPECT_EQ(RID(vp->call("get_viewport")), vp->get_viewport());

	List<PropertyInfo> props;
	// The last argument leaves out inherited properties, so the list holds just what Viewport
	// itself registers.
	ObjectTypeDB::get_property_list("Viewport", &props, true);
	std::vector<String> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		names.push_back(E->get().name);
	// Compares order as well as names; adding, renaming or moving a property means updating this
	// list.
	EXPECT_EQ(names, (std::vector<String>{ "rect", "own_world", "world", "transparent_bg", "render_target/enabled", "render_target/v_flip", "render_target/clear_on_new_frame", "render_target/filter", "render_target/gen_mipmaps", "render_target/update_mode", "audio_listener/enable_2d", "audio_listener/enable_3d", "physics/object_picking" }));
	memdelete(vp);
}

} // namespace
