/*************************************************************************/
/*  test_visual_server_raster_canvas_render.cpp                          */
/*************************************************************************/
// The frame walk of the canvases: which items reach the driver, in which z
// layer and order, with which transform, opacity, clip and material owner,
// viewport request and back-buffer copy.

#include "tests/servers/visual/raster_canvas_fixture.h"

namespace {

using raster_canvas_test::RasterCanvasTest;
// Gives the frame-walk tests a suite name of their own on the shared fixture.
typedef RasterCanvasTest RasterCanvasRender;

} // namespace

TEST_F(RasterCanvasRender, EmptyCanvasBeginsAndDrawsNoLayer) {
	frame();
	// The viewport's drawing: from its drawing area to the restored one.
	std::vector<std::string> names = rasterizer.names();
	int from = rasterizer.find("set_viewport");
	// The second search starts one past the first match, otherwise it would find the same call
	// again.
	int to = rasterizer.find("set_viewport", from + 1);
	// Both positions are used as iterator offsets below. A search that found nothing would make
	// them invalid, so these checks end the test.
	ASSERT_GE(from, 0);
	ASSERT_GT(to, from);
	// The range stops before the second set_viewport, so the call that restores the area is left
	// out of the comparison.
	EXPECT_EQ(std::vector<std::string>(names.begin() + from, names.begin() + to), std::vector<std::string>({ "set_viewport", "clear_viewport", "canvas_begin" }));
	EXPECT_EQ(rasterizer.count("canvas_render_items"), 0);
}

TEST_F(RasterCanvasRender, ZOrdersTopLevelTreesUnlessMirrored) {
	// `order` lists the tags as they are drawn. A mirrored item appears twice, once for itself and
	// once for its shifted copy.
	struct Case {
		int a_z;
		bool mirrored;
		std::vector<int> order;
	} cases[] = {
		{ 0, false, { 1, 2 } },
		{ 1, false, { 2, 1 } },
		// Mirrored: each tree (and each shifted copy) is flushed whole before
		// the next, so z no longer orders across trees.
		{ 0, true, { 1, 2, 2 } },
		{ 1, true, { 1, 2, 2 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "a_z " << c.a_z << " mirrored " << c.mirrored);
		// Each row gets a canvas without the items of the row before, so the same tags can be used
		// again.
		fresh_canvas();
		RID a = item(canvas, 1);
		RID b = item(canvas, 2);
		vs->canvas_item_set_z(a, c.a_z);
		if (c.mirrored)
			vs->canvas_set_item_mirroring(canvas, b, Point2(100, 0));
		frame();
		EXPECT_EQ(rasterizer.tags(), c.order);
	}
}

// Two rules combine: a lower z comes before everything in higher layers, and within one layer a
// child not set on top comes before its parent. That gives 4 by z, then 3, the parent 1 and the
// child 2.
TEST_F(RasterCanvasRender, ChildrenBelowParentComeFirst) {
	RID parent = item(canvas, 1);
	RID over = item(parent, 2);
	RID under = item(parent, 3);
	RID lower_z = item(parent, 4);
	vs->canvas_item_set_on_top(under, false);
	vs->canvas_item_set_z(lower_z, -1);
	(void)over;
	frame();
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 4, 3, 1, 2 }));
	EXPECT_EQ(rasterizer.z_of(4), -1);
	EXPECT_EQ(rasterizer.z_of(1), 0);
}

TEST_F(RasterCanvasRender, RelativeZAddsAndClampsAbsoluteZStands) {
	RID parent = item(canvas, 1);
	RID child = item(parent, 2);
	vs->canvas_item_set_z(parent, 4000);
	vs->canvas_item_set_z(child, 200);
	frame();
	EXPECT_EQ(rasterizer.z_of(1), 4000);
	// Relative z adds up to 4000 + 200 = 4200, which is clamped to the upper limit of 4096.
	EXPECT_EQ(rasterizer.z_of(2), 4096);

	vs->canvas_item_set_z_as_relative_to_parent(child, false);
	frame();
	EXPECT_EQ(rasterizer.z_of(2), 200);
	// With its own z of 200 the child falls into a layer below its parent's 4000 and is drawn
	// first.
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 2, 1 }));
}

// Opacity is multiplied down the tree, and a subtree is dropped once the inherited value falls
// below 0.007. The row with exactly 0.007 is still drawn, so the comparison is strict.
TEST_F(RasterCanvasRender, InheritedOpacityBelowThresholdSkipsTheSubtree) {
	struct Case {
		float parent_opacity;
		bool child_drawn;
	} cases[] = {
		{ 1.0f, true },
		{ 0.007f, true },
		{ 0.0069f, false },
		{ 0.0f, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.parent_opacity);
		fresh_canvas();
		RID parent = item(canvas, 1);
		RID child = item(parent, 2);
		vs->canvas_item_set_opacity(parent, c.parent_opacity);
		vs->canvas_item_set_opacity(child, 0.5f);
		vs->canvas_item_set_self_opacity(child, 0.5f);
		// The parent's self opacity dims the parent alone. It is absent from the child's expected
		// value, which is the parent's opacity times the child's two factors of 0.5.
		vs->canvas_item_set_self_opacity(parent, 0.5f);
		frame();
		// The item itself is judged by what it inherits, not by its own opacity.
		ASSERT_NE(rasterizer.drawn(1), nullptr);
		// Multiplying by 0.5 is exact for these floats, so equality works without a tolerance.
		EXPECT_EQ(rasterizer.drawn(1)->final_opacity, c.parent_opacity * 0.5f);
		if (c.child_drawn) {
			ASSERT_NE(rasterizer.drawn(2), nullptr);
			EXPECT_EQ(rasterizer.drawn(2)->final_opacity, c.parent_opacity * 0.5f * 0.5f);
		} else {
			// The child is dropped for what it inherits, 0.0069 or 0, before its own values count.
			EXPECT_EQ(rasterizer.drawn(2), nullptr);
		}
	}
}

TEST_F(RasterCanvasRender, InvisibleItemHidesItsVisibleChildren) {
	RID parent = item(canvas, 1);
	item(parent, 2);
	item(canvas, 3);
	// Only the parent is hidden. Its child stays visible by its own flag and is left out because
	// the walk does not enter the subtree.
	vs->canvas_item_set_visible(parent, false);
	frame();
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 3 }));
}

TEST_F(RasterCanvasRender, ItemOutsideViewportIsSkippedButItsChildIsNot) {
	// The viewport is 800 wide, so an item at x 900 lies outside it. The child's offset of -850
	// brings it back to 900 - 850 = 50.
	RID outside = item(canvas, 1, at(900, 0));
	item(outside, 2, at(-850, 10));
	frame();
	// The bounds test applies to each item alone. Skipping the whole subtree here would lose a
	// child that is in view.
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 2 }));
	EXPECT_EQ(rasterizer.drawn(2)->final_transform, at(50, 10));
	EXPECT_EQ(rasterizer.drawn(2)->global_rect, Rect2(50, 10, 10, 10));
}

// All three items are emptied, so only a request to the driver can still get them drawn. The
// back-buffer copy counts as one.
TEST_F(RasterCanvasRender, ItemWithoutCommandsIsDrawnOnlyForRequests) {
	RID empty = item(canvas, 1);
	RID copies = item(canvas, 2);
	RID shows_no_viewport = item(canvas, 3);
	vs->canvas_item_clear(empty);
	vs->canvas_item_clear(copies);
	vs->canvas_item_clear(shows_no_viewport);
	vs->canvas_item_set_copy_to_backbuffer(copies, true, Rect2());
	// An RID of another kind names no viewport: no request.
	vs->canvas_item_attach_viewport(shows_no_viewport, canvas);
	frame();
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 2 }));
	// An empty rectangle asks for a copy of the whole back buffer and not for a copy of nothing.
	EXPECT_TRUE(rasterizer.drawn(2)->back_buffer_full);
}

TEST_F(RasterCanvasRender, MirroringRepeatsTheTreeShiftedInCanvasUnits) {
	struct Case {
		// A zero component means no repetition along that axis. With both set there are four
		// copies: the original, the x shift, the y shift and both together.
		Point2 mirror;
		std::vector<Vector2> origins;
	} cases[] = {
		{ Point2(100, 0), { Vector2(10, 20), Vector2(210, 20) } },
		{ Point2(0, 50), { Vector2(10, 20), Vector2(10, 120) } },
		{ Point2(100, 50), { Vector2(10, 20), Vector2(210, 20), Vector2(10, 120), Vector2(210, 120) } },
	};
	// The canvas is scaled by 2: the shift goes through the canvas transform.
	Matrix32 scale;
	scale.elements[0] = Vector2(2, 0);
	scale.elements[1] = Vector2(0, 2);
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.mirror.x << "," << c.mirror.y);
		fresh_canvas();
		// Set again in every row, because the transform is given for one canvas in the viewport
		// and each row has a new canvas.
		vs->viewport_set_canvas_transform(viewport, canvas, scale);
		RID a = item(canvas, 1, at(5, 10));
		vs->canvas_set_item_mirroring(canvas, a, c.mirror);
		frame();
		// Origins are gathered over all layers in drawing order, so the order of the copies is
		// checked along with their places. With a scale of 2 the item at (5, 10) lands on (10,
		// 20), and a mirror of 100 moves the copy by 200 to x 210.
		std::vector<Vector2> origins;
		for (const auto &layer : rasterizer.layers)
			for (const auto &d : layer.items)
				origins.push_back(d.final_transform.get_origin());
		EXPECT_EQ(origins, c.origins);
	}
}

TEST_F(RasterCanvasRender, SortByYVisitsChildrenByOriginAndKeepsTheStoredOrder) {
	RID parent = item(canvas, 1);
	// Every child's tag equals its y, so the expected order can be read straight from the tags.
	// They are added out of order on purpose.
	item(parent, 30, at(0, 30));
	item(parent, 10, at(0, 10));
	item(parent, 20, at(0, 20));
	vs->canvas_item_set_sort_children_by_y(parent, true);
	frame();
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 1, 10, 20, 30 }));

	vs->canvas_item_set_sort_children_by_y(parent, false);
	frame();
	// With sorting off, the order in which the children were added is back. The earlier sort must
	// therefore have worked on a separate list and not on the stored one.
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 1, 30, 10, 20 }));
}

TEST_F(RasterCanvasRender, SortByYHandlesMoreChildrenThanTheStackScratch) {
	// The tag 1000 stays clear of the children's tags, which run from 1 to 300.
	RID parent = item(canvas, 1000);
	vs->canvas_item_set_sort_children_by_y(parent, true);
	const int n = 300;
	// The children are added from the highest y to the lowest, the exact reverse of the expected
	// order, so an unsorted or partly sorted walk fails.
	for (int i = 0; i < n; i++)
		item(parent, n - i, at(0, n - i));
	frame();
	std::vector<int> expected = { 1000 };
	for (int i = 1; i <= n; i++)
		expected.push_back(i);
	EXPECT_EQ(rasterizer.tags(), expected);
}

// A clipping item owns its own clip and that of its descendants, until one of them clips as well
// and takes over for its subtree.
TEST_F(RasterCanvasRender, ClipOwnerIsTheNearestClippingItemAndRectsDoNotNest) {
	RID outer = item(canvas, 1, at(100, 100));
	RID plain = item(outer, 2, at(5, 5));
	RID inner = item(plain, 3, at(5, 5));
	RID leaf = item(inner, 4);
	RID free_top = item(canvas, 5);
	// Widens the item's bounds to 50 by 40, because its clip rectangle is taken from those bounds.
	// The inner item keeps its 10 by 10.
	vs->canvas_item_add_rect(outer, Rect2(0, 0, 50, 40), Color(1, 1, 1, 1));
	vs->canvas_item_set_clip(outer, true);
	vs->canvas_item_set_clip(inner, true);
	(void)leaf;
	(void)free_top;
	frame();
	// An owner of 0 means that no item clips, and the clip rectangle is then empty.
	struct Row {
		int tag;
		int owner;
		Rect2 clip;
	} rows[] = {
		{ 1, 1, Rect2(100, 100, 50, 40) },
		{ 2, 1, Rect2(100, 100, 50, 40) },
		{ 3, 3, Rect2(110, 110, 10, 10) },
		{ 4, 3, Rect2(110, 110, 10, 10) },
		{ 5, 0, Rect2() },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.tag);
		const auto *d = rasterizer.drawn(r.tag);
		ASSERT_NE(d, nullptr);
		EXPECT_EQ(d->clip_owner, r.owner);
		EXPECT_EQ(d->clip_rect, r.clip);
	}
}

// The search climbs past items that also defer to their parent, so the grandchild ends at the top
// item and not at its direct parent. 0 means that no other item supplies the material.
TEST_F(RasterCanvasRender, UseParentMaterialTakesTheNearestOwnMaterial) {
	RID top = item(canvas, 1);
	RID child = item(top, 2);
	RID grandchild = item(child, 3);
	RID top_inherits = item(canvas, 4);
	vs->canvas_item_set_use_parent_material(child, true);
	vs->canvas_item_set_use_parent_material(grandchild, true);
	// A top-level item has no parent item to take a material from, so the setting changes nothing
	// for it.
	vs->canvas_item_set_use_parent_material(top_inherits, true);
	frame();
	EXPECT_EQ(rasterizer.drawn(1)->material_owner, 0);
	EXPECT_EQ(rasterizer.drawn(2)->material_owner, 1);
	EXPECT_EQ(rasterizer.drawn(3)->material_owner, 1);
	EXPECT_EQ(rasterizer.drawn(4)->material_owner, 0);
}

TEST_F(RasterCanvasRender, ViewportRequestIsPlacedAtTheOriginAndScaledByTheAxes) {
	RID inner = vs->viewport_create();
	Matrix32 xform = at(30, 40);
	// Only the x axis is doubled, so a mix-up of the two scales would show in the result.
	xform.elements[0] = Vector2(2, 0);
	RID host = item(canvas, 1, xform);
	vs->canvas_item_clear(host);
	// The position (7, 9) is there to be ignored: the viewport sits at the item's origin (30, 40).
	// The size follows the axes, 100 * 2 = 200 by 50 * 1 = 50.
	vs->canvas_item_set_custom_rect(host, true, Rect2(7, 9, 100, 50));
	vs->canvas_item_attach_viewport(host, inner);
	frame();
	ASSERT_NE(rasterizer.drawn(1), nullptr);
	EXPECT_TRUE(rasterizer.drawn(1)->viewport);
	EXPECT_EQ(rasterizer.drawn(1)->viewport_rect, Rect2(30, 40, 200, 50));
}

// The nested viewport is drawn in the middle of the outer walk, at the point of its host item. The
// outer drawing area then has to be restored and its canvas drawing begun again.
TEST_F(RasterCanvasRender, NestedViewportIsDrawnInPlaceAndCanvasDrawingResumes) {
	RID inner = vs->viewport_create();
	RID inner_canvas = vs->canvas_create();
	vs->viewport_attach_canvas(inner, inner_canvas);
	item(inner_canvas, 7);
	RID host = item(canvas, 1, at(30, 40));
	vs->canvas_item_set_custom_rect(host, true, Rect2(0, 0, 100, 50));
	vs->canvas_item_attach_viewport(host, inner);
	item(canvas, 2);
	frame();
	std::vector<std::string> seq = rasterizer.sequence({ "set_viewport", "canvas_begin", "canvas_render_items" });
	seq.resize(rasterizer.sequence({ "set_viewport", "canvas_begin", "canvas_render_items", "canvas_begin_rect" }).size());
	std::vector<std::string> expected = {
		"set_viewport", "canvas_begin", "canvas_render_items", // the window viewport up to the host's layer
		"set_viewport", "canvas_begin", "canvas_render_items", "set_viewport", // the nested one, then the area restored
		"canvas_begin", // the outer canvas drawing resumes
	};
	// Fatal, because the comparison below takes a prefix as long as the expected list.
	ASSERT_GE(seq.size(), expected.size());
	EXPECT_EQ(std::vector<std::string>(seq.begin(), seq.begin() + expected.size()), expected);
	std::vector<RecordingRasterizer::Call> areas = rasterizer.calls_named("set_viewport");
	ASSERT_GE(areas.size(), 3u);
	// The nested area is the host's rectangle at its origin, and the call after it puts the 800 by
	// 600 window area back.
	EXPECT_EQ(areas[1].ints, std::vector<int64_t>({ 30, 40, 100, 50 }));
	EXPECT_EQ(areas[2].ints, std::vector<int64_t>({ 0, 0, 800, 600 }));
	// Inside, the items are placed in the nested viewport's own coordinates.
	ASSERT_NE(rasterizer.drawn(7), nullptr);
	// The item sits at (0, 0) although the viewport is shown at (30, 40), so the host's offset
	// does not leak into the nested coordinates.
	EXPECT_EQ(rasterizer.drawn(7)->global_rect, Rect2(0, 0, 10, 10));
	// The host goes first, while the viewport it shows still exists.
	vs->free(host);
	vs->free(inner_canvas);
	vs->free(inner);
}

// A viewport shown inside one of its own canvases would draw itself
// without end; the loop is cut at its second entry.
TEST_F(RasterCanvasRender, ViewportShownInsideItselfIsRefused) {
	RID host = item(canvas, 1);
	vs->canvas_item_set_custom_rect(host, true, Rect2(0, 0, 100, 50));
	vs->canvas_item_attach_viewport(host, viewport);
	varlo_test::OutputCapture capture;
	frame();
	// A single report for the whole frame shows that the recursion ends at the first refusal.
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' viewport_drawing_inside_itself ' is true." }));
	// The window viewport, and once inside it the same viewport (whose host
	// request is then refused).
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 1, 1 }));
	// The same result in a second frame shows that the mark for a viewport being drawn is taken
	// off again. If it stayed, the window viewport itself would be refused here.
	frame();
	EXPECT_EQ(rasterizer.tags(), std::vector<int>({ 1, 1 }));
	vs->free(host);
}

TEST_F(RasterCanvasRender, RectsAreInViewportCoordinatesForAnOffsetViewport) {
	VisualServer::ViewportRect rect;
	rect.x = 100;
	rect.y = 50;
	rect.width = 400;
	rect.height = 300;
	vs->viewport_set_rect(viewport, rect);
	RID a = item(canvas, 1, at(5, 5));
	// Moved by the item's (5, 5), the rectangle runs from (-5, -5) to (25, 495), past the
	// viewport's edges on three sides.
	vs->canvas_item_set_copy_to_backbuffer(a, true, Rect2(-10, -10, 30, 500));
	RID inner = vs->viewport_create();
	RID host = item(canvas, 2, at(20, 30));
	vs->canvas_item_attach_viewport(host, inner);
	frame();
	ASSERT_NE(rasterizer.drawn(1), nullptr);
	EXPECT_EQ(rasterizer.drawn(1)->global_rect, Rect2(5, 5, 10, 10));
	// Limited by the viewport's own area, in the coordinates the driver
	// copies in (it adds the viewport's position itself).
	EXPECT_EQ(rasterizer.drawn(1)->back_buffer_rect, Rect2(0, 0, 25, 300));
	// The nested viewport goes to window pixels.
	ASSERT_NE(rasterizer.drawn(2), nullptr);
	// The offset of the outer viewport is added here: 20 + 100 = 120 and 30 + 50 = 80.
	EXPECT_EQ(rasterizer.drawn(2)->viewport_rect, Rect2(120, 80, 10, 10));
	vs->free(host);
	vs->free(inner);
}

// The driver turns the copied rectangle into whole pixels: one a NaN
// transform or rectangle makes NaN is copied as an empty one.
TEST_F(RasterCanvasRender, BackBufferRectThatIsNaNCopiesNothing) {
	// In the second row no input is NaN. The end of the rectangle becomes NaN, since minus
	// infinity plus infinity has no value.
	const struct {
		const char *name;
		Matrix32 xform;
		Rect2 rect;
	} rows[] = {
		{ "NaN rectangle", at(5, 5), Rect2(NAN, 0, 30, 30) },
		{ "infinite ends", at(5, 5), Rect2(-INFINITY, 0, INFINITY, 30) },
		{ "NaN transform", at(NAN, 5), Rect2(0, 0, 30, 30) },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		RID a = item(canvas, 1, row.xform);
		vs->canvas_item_set_copy_to_backbuffer(a, true, row.rect);
		frame();
		ASSERT_NE(rasterizer.drawn(1), nullptr);
		// NaN compares unequal to everything, itself included, so this equality also proves that
		// no NaN is left in the result.
		EXPECT_EQ(rasterizer.drawn(1)->back_buffer_rect, Rect2());
		// The rows share one canvas and the tag 1, so the item has to go before the next row adds
		// its own.
		vs->free(a);
	}
}

TEST_F(RasterCanvasRender, CanvasModulateAndLightsGoWithEveryLayer) {
	RID a = item(canvas, 1);
	item(canvas, 2);
	// Different z values put the two items into separate layers, so the test can see that the
	// second layer gets the same modulate and lights as the first.
	vs->canvas_item_set_z(a, 3);
	vs->canvas_set_modulate(canvas, Color(0.5, 0.25, 1, 1));
	RID tex = vs->texture_create();
	// A light without texture is not kept, and the texture's size gives this one its area. Left at
	// the origin, it overlaps the viewport's corner.
	vs->texture_allocate(tex, 8, 8, Image::FORMAT_RGBA, VisualServer::TEXTURE_FLAGS_DEFAULT);
	RID light = vs->canvas_light_create();
	vs->canvas_light_set_texture(light, tex);
	vs->canvas_light_attach_to_canvas(light, canvas);
	frame();
	ASSERT_EQ(rasterizer.layers.size(), 2u);
	for (const auto &layer : rasterizer.layers) {
		EXPECT_EQ(layer.modulate, Color(0.5, 0.25, 1, 1));
		EXPECT_EQ(layer.lights.size(), 1u);
	}
	EXPECT_EQ(rasterizer.layers[0].z, 0);
	EXPECT_EQ(rasterizer.layers[1].z, 3);
	vs->free(light);
	vs->free(tex);
}

// A driver that never takes the viewport requests must not make the walk
// leak them: the next visit and the item's deletion drop a stale one.
TEST_F(RasterCanvasRender, UnconsumedViewportRequestsAreNotLeaked) {
	// The driver double then leaves each request on its item, as a driver without support for
	// nested viewports would.
	rasterizer.consume_viewport_requests = false;
	RID inner = vs->viewport_create();
	RID host = item(canvas, 1);
	vs->canvas_item_attach_viewport(host, inner);
	frame();
	// The second visit finds the request of the first frame still on the item and has to drop it
	// before placing a new one.
	frame();
	ASSERT_NE(rasterizer.drawn(1), nullptr);
	EXPECT_TRUE(rasterizer.drawn(1)->viewport);
	// The request of the second frame is still pending here, so deleting the item is what has to
	// release it.
	vs->free(host);
	vs->free(inner);
}
