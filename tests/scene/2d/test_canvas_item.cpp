/*************************************************************************/
/*  test_canvas_item.cpp                                                 */
/*************************************************************************/
// CanvasItem in a running tree: deferred redraw, visibility propagation,
// server-side order, top-level items, the forwarding setters and the
// transform cache with its deferred notification.

#include "canvas_item_test_util.h"

#include "core/script_test_stubs.h"
#include "tests/support/node_freer.h"

namespace {

// Logs "script:<method>" and "script:n<notification>" into the item log;
// it has only "_draw" and "_get_item_rect", which answers (1, 2, 3, 4)
// unless item_rect_missing is set.
class CanvasItemScriptInstance : public StubScriptInstance {
public:
	// Static because the factory function below takes no argument through which a test could
	// configure one instance. The value outlives a test, so a test that sets it must put it back
	// to false.
	static inline bool item_rect_missing = false;

	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		// A refused method answers with CALL_ERROR_INVALID_METHOD instead of an empty success,
		// which lets the caller tell "not implemented" from a nil result and fall back to the
		// item's own behaviour.
		const bool known = p_method == StringName("_draw") || (p_method == StringName("_get_item_rect") && !item_rect_missing);
		if (!known) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		if (LogItem2D::log)
			LogItem2D::log->push_back(std::string("script:") + String(p_method).utf8().get_data());
		return p_method == StringName("_get_item_rect") ? Variant(Rect2(1, 2, 3, 4)) : Variant();
	}
	void notification(int p_what) override {
		// The filter keeps unrelated notifications out of the strings the tests compare. The one
		// sent for drawing falls inside it and is logged as "script:n30".
		if (LogItem2D::log && p_what >= 29 && p_what <= 35)
			LogItem2D::log->push_back("script:n" + std::to_string(p_what));
	}
};

StubScriptInstance *make_canvas_item_script_instance() {
	return memnew(CanvasItemScriptInstance);
}

// The temporary Ref lives until the end of the full expression, so the new script exists for the
// whole set_script call. From then on calls and notifications on the object also reach a
// CanvasItemScriptInstance.
void attach_canvas_item_script(Object *p_object) {
	p_object->set_script(Ref<Script>(memnew(StubScript("Node2D", make_canvas_item_script_instance))).get_ref_ptr());
}

using CanvasItemRedraw = CanvasItemTreeTest;

TEST_F(CanvasItemRedraw, TenUpdatesInOneFrameDrawOnce) {
	LogItem2D *a = add("a");
	frame();
	// Drops what entering the tree logged, so that the final comparison sees nothing but the
	// effect of the ten updates.
	take();
	for (int i = 0; i < 10; i++)
		a->update();
	frame();
	EXPECT_EQ(take(), "a:DRAW a:draw");
}

TEST_F(CanvasItemRedraw, FirstRedrawAfterEnteringSendsVisibilityBeforeDraw) {
	add("a");
	frame();
	// Upper-case entries are notifications and lower-case ones such as visibility_changed and draw
	// are signals. The transform entry comes last, after the redraw has finished.
	EXPECT_EQ(take(), "a:enter_canvas a:visibility_changed a:VIS a:DRAW a:draw a:xform");
}

TEST_F(CanvasItemRedraw, UpdateOutsideTheTreeQueuesNothingButEnteringRedraws) {
	// Built by hand and not through add, so the expected log holds the item's notifications but
	// lacks the visibility_changed and draw signals seen for an added item.
	LogItem2D *a = memnew(LogItem2D);
	a->tag = "a";
	a->update();
	// The peak usage of the message queue is checked, not its present fill, so a message that was
	// pushed and already flushed would show up too.
	EXPECT_EQ(mq->get_max_buffer_usage(), 0);
	tree->get_root()->add_child(a);
	frame();
	EXPECT_EQ(take(), "a:enter_canvas a:VIS a:DRAW a:xform");
}

TEST_F(CanvasItemRedraw, HiddenItemIsClearedWithoutDrawing) {
	LogItem2D *a = add("a");
	frame();
	a->hide();
	// Two separate logs are emptied here: take drops what the item reported about hide, and
	// clear_log drops what the server was told. The checks below then cover the update alone.
	take();
	vs->clear_log();
	a->update();
	frame();
	EXPECT_EQ(take(), "");
	// The queued redraw still runs for a hidden item and clears its recorded commands. It stops
	// before the DRAW notification, which is why the item log stays empty.
	EXPECT_EQ(items_of("canvas_item_clear"), std::vector<int>{ ci_id(a) });
}

TEST_F(CanvasItemRedraw, ItemRectChangedRedrawsAndEmits) {
	LogItem2D *a = add("a");
	frame();
	take();
	// The signal goes out inside this call, while the redraw it asks for waits for the next frame;
	// hence the two takes with a frame between them.
	a->rect_changed();
	EXPECT_EQ(take(), "a:item_rect_changed");
	frame();
	EXPECT_EQ(take(), "a:DRAW a:draw");
}

TEST_F(CanvasItemRedraw, ScriptDrawsAfterTheNotificationAndTheSignal) {
	LogItem2D *a = add("a");
	frame();
	// Attached after the first frame, so the script logs nothing of the entry and the expected
	// string holds one redraw only.
	attach_canvas_item_script(a);
	take();
	a->update();
	frame();
	EXPECT_EQ(take(), "a:DRAW script:n30 a:draw script:_draw");
}

TEST_F(CanvasItemRedraw, ScriptItemRectIsUsedWhenTheScriptAnswers) {
	LogItem2D *a = add("a");
	attach_canvas_item_script(a);
	EXPECT_EQ(a->get_item_rect(), Rect2(1, 2, 3, 4));
	CanvasItemScriptInstance::item_rect_missing = true;
	// With the script refusing the method, the item's own rectangle is returned: 64 by 64, centred
	// on the origin.
	EXPECT_EQ(a->get_item_rect(), Rect2(-32, -32, 64, 64));
	// EXPECT_EQ lets the test run on after a mismatch, so this reset is reached. An ASSERT above
	// it would return early and leave the flag set for later tests.
	CanvasItemScriptInstance::item_rect_missing = false;
}

using CanvasItemVisibility = CanvasItemTreeTest;

// p with children a, hidden h, and top-level t (with a child tc).
struct VisTree {
	LogItem2D *p, *a, *h, *t, *tc;
};

TEST_F(CanvasItemVisibility, HideAndShowReachOnlyItemsWhoseVisibilityChanges) {
	VisTree v;
	v.p = add("p");
	v.a = add("a", v.p);
	v.h = add("h", v.p);
	v.t = add("t", v.p);
	v.tc = add("tc", v.t);
	// h is hidden by its own flag before the parent changes, so hiding or showing p makes no
	// difference to its visibility and it must stay silent both times.
	v.h->hide();
	v.t->set_as_toplevel(true);
	frame();
	take();

	v.p->hide();
	// The top-level branch keeps its visibility, so it hears nothing.
	EXPECT_EQ(take(), "p:visibility_changed p:VIS p:hide a:visibility_changed a:VIS a:hide");
	EXPECT_FALSE(v.a->is_visible());
	EXPECT_TRUE(v.t->is_visible());
	EXPECT_TRUE(v.tc->is_visible());

	// Showing sends the visibility signal and notification at once but no counterpart to the
	// "hide" signal. The redraws follow a frame later, parent before child.
	v.p->show();
	EXPECT_EQ(take(), "p:visibility_changed p:VIS a:visibility_changed a:VIS");
	frame();
	EXPECT_EQ(take(), "p:DRAW p:draw a:DRAW a:draw");
}

TEST_F(CanvasItemVisibility, ShowUnderAHiddenParentOnlySetsTheFlags) {
	LogItem2D *p = add("p");
	LogItem2D *a = add("a", p);
	a->hide();
	p->hide();
	frame();
	take();
	vs->clear_log();
	a->show();
	EXPECT_EQ(take(), "");
	EXPECT_FALSE(a->is_hidden());
	EXPECT_FALSE(a->is_visible());
	// The server is handed the item's own flag, true, even though is_visible stays false because
	// of p. No redraw is requested from the server, so this is the single call.
	ASSERT_EQ(vs->call_names(), std::vector<String>{ "canvas_item_set_visible" });
	EXPECT_EQ(vs->last("canvas_item_set_visible").args[1], Variant(true));
}

TEST_F(CanvasItemVisibility, RepeatedHideOrShowDoesNothing) {
	LogItem2D *a = add("a");
	frame();
	a->show();
	a->hide();
	take();
	vs->clear_log();
	// The item is already hidden here, so this call is ignored, as is the second show below. The
	// one show in between is the sole change, giving one signal, one notification and one server
	// call.
	a->hide();
	a->show();
	a->show();
	EXPECT_EQ(take(), "a:visibility_changed a:VIS");
	EXPECT_EQ(vs->call_names(), std::vector<String>{ "canvas_item_set_visible" });
}

// A "hide" listener may free the item it hears: the item is deleted when
// its own propagation returns, and its children leave the canvas with it
// without hearing of the visibility change.
TEST_F(CanvasItemVisibility, AHideListenerMayFreeTheItem) {
	LogItem2D *p = add("p");
	add("a", p);
	frame();
	take();
	NodeFreer *freer = memnew(NodeFreer);
	freer->target = p;
	p->connect("hide", freer, "free0");
	// The ID is read while p is alive. After hide returns p points to a deleted object, so the
	// check asks ObjectDB by ID and never touches the pointer.
	ObjectID id = p->get_instance_ID();
	p->hide();
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	memdelete(freer);
	// The missing "a:hide" shows that propagation stopped at the freed parent. The child leaves
	// the canvas before p does.
	EXPECT_EQ(take(), "p:visibility_changed p:VIS p:hide a:exit_canvas p:exit_canvas");
}

TEST_F(CanvasItemVisibility, VisibilityOutsideTheTreeIsFalse) {
	LogItem2D *a = memnew(LogItem2D);
	EXPECT_FALSE(a->is_visible());
	a->hide();
	EXPECT_TRUE(a->is_hidden());
	// The property follows the item's own hidden flag, not is_visible, which was false outside the
	// tree even before hide was called.
	EXPECT_EQ(a->get("visibility/visible"), Variant(false));
	memdelete(a);
}

using CanvasItemSetters = CanvasItemTreeTest;

TEST_F(CanvasItemSetters, BlendModeOutsideItsRangeIsRefused) {
	LogItem2D *a = add("a");
	// A valid mode is set first, so the getter check in the loop can tell a refused value from one
	// that replaces or resets the old mode.
	a->set_blend_mode(CanvasItem::BLEND_MODE_MUL);
	// Valid modes run from 0 to 4, so 5 is the first value past the end and -1 the first below the
	// start. The capture is made anew for each, so it holds one error.
	for (int bad : { 5, -1 }) {
		varlo_test::OutputCapture out;
		vs->clear_log();
		a->set_blend_mode(CanvasItem::BlendMode(bad));
		EXPECT_EQ(out.errors(), std::vector<std::string>{ "Index p_blend_mode out of size (5)." }) << bad;
		EXPECT_EQ(a->get_blend_mode(), CanvasItem::BLEND_MODE_MUL);
		EXPECT_EQ(vs->count("canvas_item_set_blend_mode"), 0);
	}
}

// One row of the forwarding test: the setter to run, the server method it must reach, and the
// value expected as that method's second argument, after the item's id.
struct ForwardCase {
	const char *what;
	std::function<void(CanvasItem *)> set;
	const char *call;
	Variant sent;
};

TEST_F(CanvasItemSetters, ForwardToTheServerWithoutClampOrCompare) {
	// The opacities 1.5 and -0.25 lie outside 0 to 1 and must arrive unclamped. Both are exact in
	// binary, so the float passed equals the double expected. Drawing behind the parent reaches
	// the server negated, as "on top" false.
	const ForwardCase cases[] = {
		{ "opacity", [](CanvasItem *c) { c->set_opacity(1.5f); }, "canvas_item_set_opacity", 1.5 },
		{ "self_opacity", [](CanvasItem *c) { c->set_self_opacity(-0.25f); }, "canvas_item_set_self_opacity", -0.25 },
		{ "light_mask", [](CanvasItem *c) { c->set_light_mask(6); }, "canvas_item_set_light_mask", 6 },
		{ "blend", [](CanvasItem *c) { c->set_blend_mode(CanvasItem::BLEND_MODE_PREMULT_ALPHA); }, "canvas_item_set_blend_mode", 4 },
		{ "use_parent", [](CanvasItem *c) { c->set_use_parent_material(false); }, "canvas_item_set_use_parent_material", false },
		{ "behind", [](CanvasItem *c) { c->set_draw_behind_parent(true); }, "canvas_item_set_on_top", false },
		{ "on_top", [](CanvasItem *c) { c->set_draw_behind_parent(true); c->set_draw_behind_parent(false); }, "canvas_item_set_on_top", true },
	};
	for (const ForwardCase &fc : cases) {
		LogItem2D *a = memnew(LogItem2D); // outside the tree: still forwarded
		vs->clear_log();
		fc.set(a);
		fc.set(a);
		// The setter runs twice, so a forwarder that does not compare gives 2 calls. Drawing
		// behind the parent does compare: "behind" repeats true and gives 1, while "on_top"
		// alternates true, false, true, false and gives 4.
		const int expected = String(fc.what) == "on_top" ? 4 : (String(fc.what) == "behind" ? 1 : 2);
		EXPECT_EQ(vs->count(fc.call), expected) << fc.what;
		EXPECT_EQ(vs->last(fc.call).args[0], Variant(ci_id(a))) << fc.what;
		EXPECT_EQ(vs->last(fc.call).args[1], fc.sent) << fc.what;
		memdelete(a);
	}
}

TEST_F(CanvasItemSetters, OnTopIsTheNegationOfBehind) {
	LogItem2D *a = add("a");
	EXPECT_EQ(a->get("visibility/on_top"), Variant(true));
	a->set_draw_behind_parent(true);
	EXPECT_EQ(a->get("visibility/on_top"), Variant(false));
	// Writing the property inverts just as reading does: true here clears the behind flag that was
	// set above.
	a->set("visibility/on_top", true);
	EXPECT_FALSE(a->is_draw_behind_parent_enabled());
}

using CanvasItemPlacement = CanvasItemTreeTest;

TEST_F(CanvasItemPlacement, ChildItemsHangUnderTheirParentAndRootItemsUnderTheCanvas) {
	LogItem2D *p = add("p");
	LogItem2D *c = add("c", p);
	const RID canvas = tree->get_root()->find_world_2d()->get_canvas();
	std::vector<std::pair<int, int>> parents;
	for (const FakeVisualServer::Call &call : vs->calls_named("canvas_item_set_parent"))
		parents.push_back({ call.args[0], call.args[1] });
	// Pairs of item and new parent, in call order: p goes under the canvas itself, and c under p's
	// item.
	EXPECT_EQ(parents, (std::vector<std::pair<int, int>>{ { ci_id(p), (int)canvas.get_id() }, { ci_id(c), ci_id(p) } }));
	// The group name carries the canvas id. Only an item placed directly under the canvas joins
	// it, so c stays out.
	EXPECT_TRUE(p->is_in_group("root_canvas" + itos(canvas.get_id())));
	EXPECT_FALSE(c->is_in_group("root_canvas" + itos(canvas.get_id())));
	EXPECT_EQ(c->get_parent_item(), p);
	EXPECT_EQ(c->get_toplevel(), p);
}

TEST_F(CanvasItemPlacement, TopLevelInsideTheTreeMovesUnderTheCanvas) {
	LogItem2D *p = add("p");
	LogItem2D *c = add("c", p);
	frame();
	take();
	vs->clear_log();
	c->set_as_toplevel(true);
	EXPECT_EQ(take(), "c:exit_canvas c:enter_canvas");
	const RID canvas = tree->get_root()->find_world_2d()->get_canvas();
	std::vector<int> parents;
	for (const FakeVisualServer::Call &call : vs->calls_named("canvas_item_set_parent"))
		parents.push_back(call.args[1]);
	// The change is a full leave and re-entry of the canvas: the item is first detached, with
	// parent 0, and then attached to the canvas, matching the exit and enter entries above.
	EXPECT_EQ(parents, (std::vector<int>{ 0, (int)canvas.get_id() }));
	EXPECT_EQ(c->get_parent_item(), nullptr);
	EXPECT_EQ(c->get_toplevel(), c);
}

TEST_F(CanvasItemPlacement, TopLevelOutsideTheTreeOnlySetsTheFlag) {
	LogItem2D *a = memnew(LogItem2D);
	a->tag = "a";
	// Cleared after construction, so server calls made while the item is built do not count
	// against the empty log expected below.
	vs->clear_log();
	a->set_as_toplevel(true);
	EXPECT_TRUE(a->is_set_as_toplevel());
	EXPECT_EQ(take(), "");
	EXPECT_TRUE(vs->call_names().empty());
	memdelete(a);
}

TEST_F(CanvasItemPlacement, MovingAChildReordersTheServerChildrenOnce) {
	LogItem2D *p = add("p");
	LogItem2D *a = add("a", p);
	LogItem2D *b = add("b", p);
	LogItem2D *c = add("c", p);
	frame();
	vs->clear_log();
	// From a, b, c the first move gives c, a, b and the second c, b, a. Both are answered by one
	// pass when the queue is flushed, so three raises are expected, not six, in the final order.
	p->move_child(c, 0);
	p->move_child(a, 2);
	mq->flush();
	EXPECT_EQ(items_of("canvas_item_raise"), (std::vector<int>{ ci_id(c), ci_id(b), ci_id(a) }));
}

TEST_F(CanvasItemPlacement, MovingARootItemRaisesAllRootItemsOnceInTreeOrder) {
	LogItem2D *a = add("a");
	LogItem2D *b = add("b");
	frame();
	vs->clear_log();
	// Root items are reordered during the frame, and a is raised although it was not the node
	// moved: raising in tree order leaves the last sibling on top.
	tree->get_root()->move_child(b, 0);
	frame();
	EXPECT_EQ(items_of("canvas_item_raise"), (std::vector<int>{ ci_id(b), ci_id(a) }));
}

TEST_F(CanvasItemPlacement, MoveUnderAPlainNodeOutsideTheTreeIsReported) {
	Node *holder = memnew(Node);
	LogItem2D *a = memnew(LogItem2D);
	LogItem2D *b = memnew(LogItem2D);
	holder->add_child(a);
	holder->add_child(b);
	varlo_test::OutputCapture out;
	holder->move_child(b, 0);
	// Moving b to the front changes the position of both children, so each looks for a canvas item
	// parent, finds a plain Node, and reports once.
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Condition ' !p ' is true.", "Condition ' !p ' is true." }));
	memdelete(holder);
}

TEST_F(CanvasItemPlacement, LeavingTheTreeDetachesAndFreeingReleasesTheItem) {
	LogItem2D *p = add("p");
	LogItem2D *c = add("c", p);
	// Read before c is deleted, since the last check asks the server about this id when the item
	// no longer exists.
	const RID rid = c->get_canvas_item();
	frame();
	take();
	vs->clear_log();
	p->remove_child(c);
	EXPECT_EQ(take(), "c:exit_canvas");
	EXPECT_EQ(vs->last("canvas_item_set_parent").args[1], Variant(0));
	EXPECT_EQ(c->get_parent_item(), nullptr);
	// remove_child leaves the node to the test, so it is deleted here; that deletion, not leaving
	// the tree, releases the server item.
	memdelete(c);
	EXPECT_FALSE(vs->is_live(rid));
}

using CanvasItemTransform = CanvasItemTreeTest;

TEST_F(CanvasItemTransform, ParentMoveMarksDescendantsButNotTopLevelOnes) {
	LogItem2D *p = add("p");
	LogItem2D *c = add("c", p);
	LogItem2D *t = add("t", p);
	t->set_as_toplevel(true);
	c->set_pos(Vector2(1, 0));
	t->set_pos(Vector2(0, 7));
	frame();
	// Reading the global transforms fills their caches, so the later checks fail if moving p does
	// not invalidate the cached value of c.
	EXPECT_EQ(c->get_global_transform().get_origin(), Vector2(1, 0));
	EXPECT_EQ(t->get_global_transform().get_origin(), Vector2(0, 7));
	take();

	p->set_pos(Vector2(10, 20));
	p->set_pos(Vector2(100, 200));
	// The local notification is sent at once for each of the two moves, while the global one is
	// deferred and merged into a single entry per item after the frame.
	EXPECT_EQ(take(), "p:local_xform p:local_xform");
	frame();
	EXPECT_EQ(take(), "c:xform p:xform"); // the tree flushes its list newest first
	EXPECT_EQ(c->get_global_transform().get_origin(), Vector2(101, 200));
	EXPECT_EQ(t->get_global_transform().get_origin(), Vector2(0, 7));
}

TEST_F(CanvasItemTransform, BlockedNotifyStillInvalidatesTheCache) {
	LogItem2D *p = add("p");
	LogItem2D *c = add("c", p);
	frame();
	take();
	p->set_block_transform_notify(true);
	c->set_block_transform_notify(true);
	p->set_pos(Vector2(3, 4));
	frame();
	EXPECT_EQ(take(), "");
	// Blocking silences both the local and the deferred notification, but c must still compute 3,
	// 4 from p's new position plus its own zero offset.
	EXPECT_EQ(c->get_global_transform().get_origin(), Vector2(3, 4));
	EXPECT_TRUE(p->is_block_transform_notify_enabled());
}

TEST_F(CanvasItemTransform, GlobalTransformFollowsAMoveToAnotherParent) {
	LogItem2D *a = add("a");
	a->set_pos(Vector2(10, 0));
	LogItem2D *b = add("b");
	b->set_pos(Vector2(0, 20));
	LogItem2D *c = add("c", a);
	c->set_pos(Vector2(1, 1));
	// This read caches 10+1, 0+1 under a. After the move to b the answer has to be 0+1, 20+1; a
	// stale cache would still give 11, 1.
	EXPECT_EQ(c->get_global_pos(), Vector2(11, 1));
	a->remove_child(c);
	b->add_child(c);
	EXPECT_EQ(c->get_global_pos(), Vector2(1, 21));
}

TEST_F(CanvasItemTransform, TopLevelChangeMovesTheCachedBranch) {
	LogItem2D *p = add("p");
	p->set_pos(Vector2(10, 0));
	LogItem2D *c = add("c", p);
	c->set_pos(Vector2(1, 0));
	LogItem2D *gc = add("gc", c);
	gc->set_pos(Vector2(0, 5));
	EXPECT_EQ(gc->get_global_pos(), Vector2(11, 5));
	frame();
	take();
	c->set_as_toplevel(true);
	// Without p's offset of 10, c falls back to its own 1, 0, and gc follows to 1, 5 although its
	// own flag never changed. Its cache was filled by the read above, so the whole branch has to
	// be invalidated.
	EXPECT_EQ(c->get_global_pos(), Vector2(1, 0));
	EXPECT_EQ(gc->get_global_pos(), Vector2(1, 5));
	frame();
	// Only c leaves, re-enters and redraws; gc merely hears that its transform changed.
	EXPECT_EQ(take(), "c:exit_canvas c:enter_canvas c:DRAW c:draw gc:xform c:xform");
	c->set_as_toplevel(false);
	EXPECT_EQ(gc->get_global_pos(), Vector2(11, 5));
}

} // namespace
