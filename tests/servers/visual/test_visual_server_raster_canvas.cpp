/*************************************************************************/
/*  test_visual_server_raster_canvas.cpp                                 */
/*************************************************************************/
// Canvases and canvas items of the concrete visual server: the tree kept by
// set_parent and raise, the item state as the frame walk hands it to the
// driver, canvas-item materials, freeing, and the exact reports of bad input.

#include "tests/servers/visual/raster_canvas_fixture.h"

#include <functional>

namespace {

using raster_canvas_test::RasterCanvasTest;
// Builds small trees of canvas items, lets the server walk them in a frame, and compares what
// reaches the recording driver with what the getters say. Items are created with a number, and
// tags() lists those numbers in drawing order, which makes the order of siblings and the place of
// children visible. Some tests keep a pointer to the driver's record of an item and read it again
// after further calls, without drawing another frame; this holds while the item lives. Refused
// calls are checked by their exact messages and by the state they must leave behind.
typedef RasterCanvasTest RasterCanvas;

// The message of the failed RID lookup, which precedes the method's own report. The text depends
// on NULL expanding to __null, as it does with GCC and Clang.
const char *const RC_NO_ELEM = "Condition ' !elem ' is true. returned: __null";

} // namespace

TEST_F(RasterCanvas, NewItemHangsNowhereUntilParented) {
	RID a = item(RID(), 1);
	// An item without a parent belongs to no canvas, so the walk cannot reach it even though it
	// exists and has something to draw.
	frame();
	EXPECT_TRUE(rasterizer.tags().empty());
	EXPECT_EQ(vs->canvas_item_get_parent(a), RID());

	vs->canvas_item_set_parent(a, canvas);
	frame();
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 1 }));
	EXPECT_EQ(vs->canvas_item_get_parent(a), canvas);
	EXPECT_EQ(vs->canvas_get_item_mirroring(canvas, a), Point2(0, 0));
}

TEST_F(RasterCanvas, ReparentingToTheSameParentMovesToTheEndAndResetsMirroring) {
	RID a = item(canvas, 1);
	item(canvas, 2);
	vs->canvas_set_item_mirroring(canvas, a, Point2(0, 900));
	// Setting the parent an item already has is not skipped: the item is taken out and appended
	// anew. The order 1, 2 becomes 2, 1, and the fresh entry starts with zero mirroring.
	vs->canvas_item_set_parent(a, canvas);
	EXPECT_EQ(vs->canvas_get_item_mirroring(canvas, a), Point2(0, 0));
	frame();
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 2, 1 }));

	vs->canvas_item_set_parent(a, RID());
	frame();
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 2 }));
	EXPECT_EQ(vs->canvas_item_get_parent(a), RID());
}

TEST_F(RasterCanvas, RaiseMovesToTheEndAndKeepsMirroring) {
	RID a = item(canvas, 1);
	item(canvas, 2);
	RID child_a = item(a, 3);
	item(a, 4);
	vs->canvas_set_item_mirroring(canvas, a, Point2(0, 900));
	vs->canvas_item_raise(a);
	// Raising works among siblings at both levels: on the canvas 1, 2 becomes 2, 1, and under the
	// first item 3, 4 becomes 4, 3. A parent is drawn before its children, which gives 2, 1, 4, 3.
	vs->canvas_item_raise(child_a);
	EXPECT_EQ(vs->canvas_get_item_mirroring(canvas, a), Point2(0, 900));
	// Set back to zero before the frame, so that the tags below are about order alone.
	vs->canvas_set_item_mirroring(canvas, a, Point2());
	frame();
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 2, 1, 4, 3 }));

	// Nothing to raise within.
	RID loose = item(RID(), 5);
	varlo_test::OutputCapture capture;
	vs->canvas_item_raise(loose);
	EXPECT_TRUE(capture.errors().empty());
}

TEST_F(RasterCanvas, ParentThatIsNeitherCanvasNorItemLeavesTheItemParentless) {
	RID a = item(canvas, 1);
	RID gone = vs->canvas_item_create();
	vs->free(gone);
	// A live RID of another kind, next to a freed one: both must be refused in the same way.
	RID foreign = vs->viewport_create();
	for (RID bad : { gone, foreign }) {
		// Gives the item a parent again for each round, since the refused call takes it away.
		// Without this the second round could not show the loss.
		vs->canvas_item_set_parent(a, canvas);
		varlo_test::OutputCapture capture;
		vs->canvas_item_set_parent(a, bad);
		EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Method/Function Failed." }));
		// The old link is cut before the new parent is looked up, so a bad parent does not leave
		// the item where it was. Callers cannot count on the old parent after this failure.
		EXPECT_EQ(vs->canvas_item_get_parent(a), RID());
		frame();
		EXPECT_TRUE(rasterizer.tags().empty());
	}
}

// The frame walk recurses through children: an item under itself, directly
// or through its descendants, must be refused and the tree kept as it was.
TEST_F(RasterCanvas, ParentCycleIsRefusedAndTheTreeStays) {
	RID a = item(canvas, 1);
	RID b = item(a, 2);
	RID c = item(b, 3);
	struct Case {
		RID item;
		// The chain is a over b over c. The cases cover an item under itself, under its child and
		// under its grandchild, and the last one starts in the middle of the chain.
		RID parent;
	} cases[] = { { a, a }, { a, b }, { a, c }, { b, c } };
	for (const Case &k : cases) {
		// Read afresh per case because the items differ: for a it is the canvas, for b it is a.
		// Unlike with an unknown parent, a refused cycle must leave this link in place.
		RID old_parent = vs->canvas_item_get_parent(k.item);
		varlo_test::OutputCapture capture;
		vs->canvas_item_set_parent(k.item, k.parent);
		EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' parent_in_own_subtree ' is true." }));
		// A loop left in place would hang the frame below.
		ASSERT_EQ(vs->canvas_item_get_parent(k.item), old_parent);
	}
	frame();
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 1, 2, 3 }));

	// Moving a subtree elsewhere in the same tree stays allowed.
	vs->canvas_item_set_parent(c, a);
	frame();
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 1, 2, 3 }));
	// The drawing order cannot show the move: c now follows b as a sibling where it was drawn as
	// its child, and both give 1, 2, 3. The parent is what tells them apart.
	EXPECT_EQ(vs->canvas_item_get_parent(c), a);
}

TEST_F(RasterCanvas, MirroringNeedsATopLevelItemOfThatCanvas) {
	RID top = item(canvas, 1);
	RID child = item(top, 2);
	varlo_test::OutputCapture capture;
	// Mirroring is stored with the canvas's own list of direct children. The child hangs under
	// another item, so the search of that list ends with -1 although the item is drawn on this
	// canvas.
	vs->canvas_set_item_mirroring(canvas, child, Point2(5, 5));
	EXPECT_EQ(vs->canvas_get_item_mirroring(canvas, child), Point2());
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' idx==-1 ' is true.", "Condition ' idx==-1 ' is true. returned: Point2()" }));
}

TEST_F(RasterCanvas, ZRangeIsCheckedBeforeTheItemAndNotCounted) {
	RID a = item(canvas, 1);
	struct Case {
		int z;
		// Both limits are themselves allowed; one step beyond either is refused.
		bool accepted;
	} cases[] = { { -4096, true }, { 4096, true }, { -4097, false }, { 4097, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.z);
		// Starts each case from a known value, so that a refused z can be seen to leave 7 behind.
		// The frame after it clears the change counter.
		vs->canvas_item_set_z(a, 7);
		frame();
		varlo_test::OutputCapture capture;
		vs->canvas_item_set_z(a, c.z);
		// The range test comes before the counter is raised, so a refused z asks for no redraw.
		EXPECT_EQ(vs->has_changed(), c.accepted);
		if (c.accepted) {
			EXPECT_TRUE(capture.errors().empty());
		} else {
			EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' p_z<CANVAS_ITEM_Z_MIN || p_z>CANVAS_ITEM_Z_MAX ' is true." }));
		}
		frame();
		EXPECT_EQ(rasterizer.z_of(1), c.accepted ? c.z : 7);
	}
}

TEST_F(RasterCanvas, CopyToBackbufferFullOnlyForTheEmptyRect) {
	RID a = item(canvas, 1);
	vs->canvas_item_set_copy_to_backbuffer(a, true, Rect2());
	frame();
	EXPECT_TRUE(rasterizer.drawn(1)->back_buffer_full);
	// Kept so that the later steps can look at the item's record directly, without drawing a
	// frame.
	const Rasterizer::CanvasItem *record = rasterizer.drawn(1)->item;

	vs->canvas_item_set_copy_to_backbuffer(a, true, Rect2(1, 2, 3, 4));
	frame();
	EXPECT_FALSE(rasterizer.drawn(1)->back_buffer_full);
	EXPECT_EQ(rasterizer.drawn(1)->back_buffer_rect, Rect2(1, 2, 3, 4));

	// Turning the copy off removes its data and ignores the rectangle passed along.
	vs->canvas_item_set_copy_to_backbuffer(a, false, Rect2(1, 2, 3, 4));
	EXPECT_EQ(record->copy_back_buffer, nullptr);
	vs->canvas_item_set_copy_to_backbuffer(a, true, Rect2());
	ASSERT_NE(record->copy_back_buffer, nullptr);
	// Turning it on again must start from the rectangle given now, not from the (1, 2, 3, 4) used
	// before.
	EXPECT_EQ(record->copy_back_buffer->screen_rect, Rect2());
}

TEST_F(RasterCanvas, ClearDropsCommandsAndClipping) {
	RID a = item(canvas, 1);
	RID b = item(a, 2);
	vs->canvas_item_set_clip(a, true);
	// Comes after the clip is set, because clearing is expected to reset that flag too and not
	// just the commands.
	vs->canvas_item_clear(a);
	vs->canvas_item_add_rect(a, Rect2(0, 0, 20, 20), Color(1, 1, 1, 1));
	frame();
	(void)b;
	// One command, the rectangle added after the clear. A larger count would mean that the item's
	// earlier drawing survived.
	EXPECT_EQ(rasterizer.drawn(1)->item->commands.size(), 1);
	// Looks at the child, since clipping set on a parent applies to what is below it. A 0 means
	// that no item clips it.
	EXPECT_EQ(rasterizer.drawn(2)->clip_owner, 0);
}

TEST_F(RasterCanvas, CustomRectStaysUntilACommandMarksTheBoundsDirty) {
	RID a = item(canvas, 1, at(100, 100));
	frame();
	EXPECT_EQ(rasterizer.drawn(1)->global_rect, Rect2(100, 100, 10, 10));
	vs->canvas_item_set_custom_rect(a, true, Rect2(0, 0, 300, 200));
	frame();
	EXPECT_EQ(rasterizer.drawn(1)->global_rect, Rect2(100, 100, 300, 200));

	// Turning the custom rectangle off neither uses the new one nor recomputes the bounds at once,
	// so the old 300 by 200 stays in effect for the next frame.
	vs->canvas_item_set_custom_rect(a, false, Rect2(0, 0, 1, 1));
	frame();
	EXPECT_EQ(rasterizer.drawn(1)->global_rect, Rect2(100, 100, 300, 200));

	vs->canvas_item_add_circle(a, Vector2(0, 0), 5, Color(1, 1, 1, 1));
	frame();
	// The circle of radius 5 spans -5 to 5 and the item's first rectangle 0 to 10. Together they
	// span -5 to 10, which is 15 wide, and the offset of 100 puts the corner at 95.
	EXPECT_EQ(rasterizer.drawn(1)->global_rect, Rect2(95, 95, 15, 15));
}

TEST_F(RasterCanvas, StateReachesTheDriverRecord) {
	RID a = item(canvas, 1);
	vs->canvas_item_set_blend_mode(a, VisualServer::MATERIAL_BLEND_MODE_ADD);
	vs->canvas_item_set_distance_field_mode(a, true);
	frame();
	const Rasterizer::CanvasItem *record = rasterizer.drawn(1)->item;
	EXPECT_EQ(record->blend_mode, VisualServer::MATERIAL_BLEND_MODE_ADD);
	EXPECT_TRUE(record->distance_field);
	// These two are read before being set and so check the defaults.
	EXPECT_TRUE(vs->canvas_item_is_visible(a));
	EXPECT_TRUE(vs->canvas_item_is_on_top(a));
	vs->canvas_item_set_on_top(a, false);
	vs->canvas_item_set_opacity(a, 0.25f);
	vs->canvas_item_set_self_opacity(a, 0.75f);
	EXPECT_FALSE(vs->canvas_item_is_on_top(a));
	// The extra argument does not affect the result. 0.25 and 0.75 are exact in binary, so
	// comparing without a tolerance is sound.
	EXPECT_EQ(vs->canvas_item_get_opacity(a, 9), 0.25f);
	EXPECT_EQ(vs->canvas_item_get_self_opacity(a, 9), 0.75f);
}

TEST_F(RasterCanvas, MaterialOwnersFollowTheItems) {
	RID a = item(canvas, 1);
	RID mat = vs->canvas_item_material_create();
	RID other = vs->canvas_item_material_create();
	vs->canvas_item_set_material(a, mat);
	// Set after the material was assigned: the record points to the material and holds no copy, so
	// later changes reach the item.
	vs->canvas_item_material_set_shading_mode(mat, VisualServer::CANVAS_ITEM_SHADING_ONLY_LIGHT);
	frame();
	const Rasterizer::CanvasItem *record = rasterizer.drawn(1)->item;
	ASSERT_NE(record->material, nullptr);
	// Held separately because the record will soon point elsewhere, and the old material's owner
	// list must still be readable. It is not to be used once mat is freed.
	const Rasterizer::CanvasItemMaterial *m = record->material;
	EXPECT_EQ(m->owners.size(), 1);
	EXPECT_EQ(m->shading_mode, VisualServer::CANVAS_ITEM_SHADING_ONLY_LIGHT);

	vs->canvas_item_set_material(a, other);
	// Changing the material must remove the item from the old owner list as well as add it to the
	// new one. That list is how a freed material finds the items that point to it.
	EXPECT_EQ(m->owners.size(), 0);
	ASSERT_NE(record->material, nullptr);
	EXPECT_EQ(record->material->owners.size(), 1);

	// A 3D material is no canvas-item material: no material, no report.
	RID material_3d = vs->material_create();
	varlo_test::OutputCapture capture;
	vs->canvas_item_set_material(a, material_3d);
	EXPECT_TRUE(capture.errors().empty());
	EXPECT_EQ(record->material, nullptr);

	vs->canvas_item_set_material(a, mat);
	vs->free(mat);
	// Freeing clears the pointer in the item that used the material; left alone it would dangle
	// and be followed in the next frame.
	EXPECT_EQ(record->material, nullptr);
	vs->free(other);
	vs->free(material_3d);
}

TEST_F(RasterCanvas, ShaderParamFallsBackToTheShaderDefault) {
	RID mat = vs->canvas_item_material_create();
	RID shader = vs->shader_create(VisualServer::SHADER_CANVAS_ITEM);
	vs->canvas_item_material_set_shader(mat, shader);
	vs->canvas_item_material_set_shader_param(mat, "tint", 3);
	EXPECT_EQ(vs->canvas_item_material_get_shader_param(mat, "tint"), Variant(3));

	// An empty Variant removes the material's own value, so the next read goes on to the shader's
	// default.
	vs->canvas_item_material_set_shader_param(mat, "tint", Variant());
	// Clears the record so that the count covers the following read alone. The check is that the
	// driver is asked, not what it answers.
	rasterizer.reset();
	vs->canvas_item_material_get_shader_param(mat, "tint");
	EXPECT_EQ(rasterizer.count("shader_get_default_param"), 1);

	// With neither an own value nor a shader there is no default to ask for, so the getter reports
	// and returns an empty Variant.
	vs->canvas_item_material_set_shader(mat, RID());
	varlo_test::OutputCapture capture;
	EXPECT_EQ(vs->canvas_item_material_get_shader_param(mat, "tint"), Variant());
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' !material->shader.is_valid() ' is true. returned: Variant()" }));
	vs->free(mat);
	vs->free(shader);
}

TEST_F(RasterCanvas, UnknownRidsReportTwiceAndChangeNothing) {
	RID gone = vs->canvas_item_create();
	vs->free(gone);
	// One freed RID serves as item, canvas and material, since no kind of owner knows it any more.
	RID bad_canvas = gone;
	const std::string no_item = "Condition ' !canvas_item ' is true.";
	const std::string no_mat = "Condition ' !material ' is true.";
	struct Case {
		const char *what;
		std::function<void()> call;
		std::string report;
	} cases[] = {
		{ "set_parent", [&] { vs->canvas_item_set_parent(gone, canvas); }, no_item },
		{ "raise", [&] { vs->canvas_item_raise(gone); }, no_item },
		{ "clear", [&] { vs->canvas_item_clear(gone); }, no_item },
		{ "set_visible", [&] { vs->canvas_item_set_visible(gone, false); }, no_item },
		{ "set_z", [&] { vs->canvas_item_set_z(gone, 1); }, no_item },
		{ "add_rect", [&] { vs->canvas_item_add_rect(gone, Rect2(), Color()); }, no_item },
		{ "set_material", [&] { vs->canvas_item_set_material(gone, RID()); }, no_item },
		{ "get_parent", [&] { EXPECT_EQ(vs->canvas_item_get_parent(gone), RID()); }, no_item + " returned: RID()" },
		{ "is_visible", [&] { EXPECT_FALSE(vs->canvas_item_is_visible(gone)); }, no_item + " returned: RID()" },
		{ "is_on_top", [&] { EXPECT_FALSE(vs->canvas_item_is_on_top(gone)); }, no_item + " returned: false" },
		{ "get_opacity", [&] { EXPECT_EQ(vs->canvas_item_get_opacity(gone, 1), -1); }, no_item + " returned: -1" },
		{ "get_self_opacity", [&] { EXPECT_EQ(vs->canvas_item_get_self_opacity(gone, 1), -1); }, no_item + " returned: -1" },
		{ "set_modulate", [&] { vs->canvas_set_modulate(bad_canvas, Color()); }, "Condition ' !canvas ' is true." },
		{ "get_mirroring", [&] { EXPECT_EQ(vs->canvas_get_item_mirroring(bad_canvas, gone), Point2()); }, "Condition ' !canvas ' is true. returned: Point2()" },
		{ "material_set_shader", [&] { vs->canvas_item_material_set_shader(gone, RID()); }, no_mat },
		{ "material_get_param", [&] { EXPECT_EQ(vs->canvas_item_material_get_shader_param(gone, "x"), Variant()); }, no_mat + " returned: Variant()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		varlo_test::OutputCapture capture;
		c.call();
		// The exact list means that a call stops after its own report, and does not go on to cause
		// further errors.
		EXPECT_EQ(capture.errors(), std::vector<std::string>({ RC_NO_ELEM, c.report }));
	}
}

TEST_F(RasterCanvas, ItemCallsCountAChangeEvenWhenTheyFail) {
	RID gone = vs->canvas_item_create();
	vs->free(gone);
	// The create row frees an item first, which counts as a change, so it draws a frame before the
	// create that is measured. The set_modulate row succeeds on a valid canvas and still does not
	// count, so counting depends on the method and not on success.
	struct Case {
		const char *what;
		std::function<void()> call;
		bool counts;
	} cases[] = {
		{ "set_visible", [&] { vs->canvas_item_set_visible(gone, true); }, true },
		{ "add_line", [&] { vs->canvas_item_add_line(gone, Point2(), Point2(), Color()); }, true },
		{ "attach_viewport", [&] { vs->canvas_item_attach_viewport(gone, RID()); }, false },
		{ "create", [&] { vs->free(vs->canvas_item_create()); frame(); vs->canvas_item_create(); }, false },
		{ "set_modulate", [&] { vs->canvas_set_modulate(canvas, Color()); }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		varlo_test::OutputCapture capture;
		frame();
		c.call();
		EXPECT_EQ(vs->has_changed(), c.counts);
	}
}

TEST_F(RasterCanvas, FreeingCutsTheTreeBothWays) {
	RID a = item(canvas, 1);
	RID b = item(a, 2);
	RID c = item(b, 3);
	vs->free(b);
	// Freeing the middle item does not free its child or hand it up to a. The child stays alive
	// without a parent, so it is no longer drawn and has to be freed separately.
	EXPECT_EQ(vs->canvas_item_get_parent(c), RID());
	frame();
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 1 }));

	vs->free(canvas);
	EXPECT_EQ(vs->canvas_item_get_parent(a), RID());
	// Stored in the fixture's own member, which would otherwise go on naming the freed canvas.
	// Attached to the viewport, it shows that the old canvas's items do not move over to a new
	// one.
	canvas = vs->canvas_create();
	vs->viewport_attach_canvas(viewport, canvas);
	frame();
	EXPECT_TRUE(rasterizer.tags().empty());
	vs->free(a);
	vs->free(c);
}
