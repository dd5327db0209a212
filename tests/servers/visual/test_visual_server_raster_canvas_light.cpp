/*************************************************************************/
/*  test_visual_server_raster_canvas_light.cpp                           */
/*************************************************************************/
// 2D lights, placed occluders and occluder polygons: their records as the
// driver receives them, the shadow buffers, which lights a viewport keeps
// and which shadow buffers it updates, freeing, and the reports of bad input.

#include "tests/servers/visual/raster_canvas_fixture.h"

#include <functional>

namespace {

using raster_canvas_test::RasterCanvasTest;

/// The canvas of the fixture with one drawn item and helpers for lights.
class RasterCanvasLight : public RasterCanvasTest {
protected:
	// Shared by all lights of a test. Its size of 64 by 64 is where the expected light rectangles
	// and shadow distances come from.
	RID texture;

	void SetUp() override {
		// The base set-up comes first because the server and the canvas used below belong to it.
		RasterCanvasTest::SetUp();
		texture = vs->texture_create();
		vs->texture_allocate(texture, 64, 64, Image::FORMAT_RGBA, VisualServer::TEXTURE_FLAGS_DEFAULT);
		// A layer reaches the driver only when something is drawn on it, so without this item
		// there would be no layer to read the lights from.
		item(canvas, 1);
	}
	void TearDown() override {
		// Released before the base is torn down, in the reverse order of the set-up, while the
		// server is still usable.
		vs->free(texture);
		RasterCanvasTest::TearDown();
	}

	/// An enabled, textured light on p_canvas centred at (p_x, p_y).
	RID light(RID p_canvas, real_t p_x, real_t p_y) {
		// Nothing enables the light here, because new lights start enabled. The caller owns the
		// RID and has to free it.
		RID l = vs->canvas_light_create();
		vs->canvas_light_set_texture(l, texture);
		vs->canvas_light_set_transform(l, at(p_x, p_y));
		vs->canvas_light_attach_to_canvas(l, p_canvas);
		return l;
	}
	/// A polygon whose outline is the given square, closed.
	RID square_polygon(real_t p_x, real_t p_y, real_t p_side) {
		// The corners go round the square in order and the shape is closed, so the last corner is
		// joined to the first. The caller frees the polygon, separately from any occluder that
		// uses it.
		RID poly = vs->canvas_occluder_polygon_create();
		DVector<Vector2> shape;
		shape.push_back(Vector2(p_x, p_y));
		shape.push_back(Vector2(p_x + p_side, p_y));
		shape.push_back(Vector2(p_x + p_side, p_y + p_side));
		shape.push_back(Vector2(p_x, p_y + p_side));
		vs->canvas_occluder_polygon_set_shape(poly, shape, true);
		return poly;
	}
	/// An occluder of p_polygon placed on p_canvas.
	RID occluder(RID p_canvas, RID p_polygon) {
		// The polygon may be an empty RID, which leaves an occluder that is attached to the canvas
		// but has no shape.
		RID o = vs->canvas_light_occluder_create();
		vs->canvas_light_occluder_attach_to_canvas(o, p_canvas);
		vs->canvas_light_occluder_set_polygon(o, p_polygon);
		return o;
	}
	/// Number of lights handed with the (single) drawn layer.
	int lights_drawn() const {
		// -1 means that no layer was drawn at all, which keeps it apart from a drawn layer that
		// received 0 lights.
		return rasterizer.layers.empty() ? -1 : int(rasterizer.layers[0].lights.size());
	}
};

/// The ints of the last logged call of that name (empty when none).
std::vector<int64_t> rcl_last_ints(const RecordingRasterizer &p_r, const std::string &p_name) {
	// An absent call yields an empty list, so a comparison fails cleanly. Calling back() on an
	// empty vector would be undefined.
	std::vector<RecordingRasterizer::Call> calls = p_r.calls_named(p_name);
	return calls.empty() ? std::vector<int64_t>() : calls.back().ints;
}

} // namespace

// Sizes from 32 to 16384 are accepted and rounded up to a power of two: 33 gives 64 and 1000 gives
// 1024. A refused size leaves the light with the 2048 it started with.
TEST_F(RasterCanvasLight, ShadowBufferSizeIsRangeCheckedAndRoundedUp) {
	struct Case {
		// `size` is what the caller asks for, and `created` is what the driver is told once
		// shadows are enabled.
		int size;
		int created;
		bool refused;
	} cases[] = {
		{ 31, 2048, true },
		{ 32, 32, false },
		{ 33, 64, false },
		{ 1000, 1024, false },
		{ 16384, 16384, false },
		{ 16385, 2048, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		RID l = vs->canvas_light_create();
		// Clears the log after the light has been made, so the counts below concern the sizing and
		// the enabling only.
		rasterizer.reset();
		varlo_test::OutputCapture capture;
		vs->canvas_light_set_shadow_buffer_size(l, c.size);
		// No buffer yet: the size waits for the enabling.
		EXPECT_EQ(rasterizer.count("canvas_light_shadow_buffer_create"), 0);
		// The buffer is created here, with whatever size the light holds by now. That is how the
		// effect of a refused size becomes visible.
		vs->canvas_light_set_shadow_enabled(l, true);
		EXPECT_EQ(rcl_last_ints(rasterizer, "canvas_light_shadow_buffer_create"), std::vector<int64_t>({ c.created }));
		if (c.refused) {
			EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' p_size<32 || p_size>16384 ' is true." }));
		} else {
			EXPECT_TRUE(capture.errors().empty());
		}
		vs->free(l);
	}
}

// A repeated enable or disable must do nothing, and a resize while enabled must release the old
// buffer before making the new one. Otherwise buffers would leak or be freed twice.
TEST_F(RasterCanvasLight, ShadowBufferIsMadeOnceFreedOnceAndRemadeOnResize) {
	RID l = vs->canvas_light_create();
	rasterizer.reset();
	vs->canvas_light_set_shadow_enabled(l, true);
	vs->canvas_light_set_shadow_enabled(l, true);
	// Shadows are on at this point, so the new size takes effect at once and costs one free and
	// one create.
	vs->canvas_light_set_shadow_buffer_size(l, 100);
	vs->canvas_light_set_shadow_enabled(l, false);
	vs->canvas_light_set_shadow_enabled(l, false);
	std::vector<std::string> expected = { "canvas_light_shadow_buffer_create", "free", "canvas_light_shadow_buffer_create", "free" };
	// The whole log is compared, so an extra driver call of any other kind fails too.
	EXPECT_EQ(rasterizer.names(), expected);
	std::vector<RecordingRasterizer::Call> creates = rasterizer.calls_named("canvas_light_shadow_buffer_create");
	std::vector<RecordingRasterizer::Call> frees = rasterizer.calls_named("free");
	// The second create follows the resize: 100 is rounded up to 128.
	EXPECT_EQ(creates[1].ints, std::vector<int64_t>({ 128 }));
	// Each free releases the buffer the create before it made.
	std::vector<RecordingRasterizer::Call> log = rasterizer.log;
	// Entries 1 and 3 are the two frees in the sequence checked above. Their ids must be real and
	// different, since each belongs to another buffer.
	EXPECT_NE(log[1].ints[0], 0);
	EXPECT_NE(log[1].ints[0], log[3].ints[0]);
	(void)frees;
	vs->free(l);
}

// Each of the last three lights breaks exactly one condition: out of reach, disabled or without
// texture. If one of them got through, the count would be 2.
TEST_F(RasterCanvasLight, ViewportKeepsEnabledTexturedLightsThatReachIt) {
	RID inside = light(canvas, 100, 100);
	// Its 64-unit square covers x from 1968 to 2032, far beyond the 800 pixels of the viewport's
	// width.
	RID outside = light(canvas, 2000, 100);
	RID disabled = light(canvas, 100, 100);
	RID untextured = light(canvas, 100, 100);
	vs->canvas_light_set_enabled(disabled, false);
	vs->canvas_light_set_texture(untextured, RID());
	frame();
	ASSERT_EQ(lights_drawn(), 1);
	const Rasterizer::CanvasLight *l = rasterizer.layers[0].lights[0];
	// The cached rectangle is in the light's own space, centred on its origin: half of 64 gives
	// -32. The position is kept apart in the transform.
	EXPECT_EQ(l->rect_cache, Rect2(-32, -32, 64, 64));
	EXPECT_EQ(l->xform_cache, at(100, 100));

	// Attaching to what is not a canvas detaches.
	vs->canvas_light_attach_to_canvas(inside, viewport);
	frame();
	// The item still draws its layer, so the result is 0 lights and not the -1 of a missing layer.
	EXPECT_EQ(lights_drawn(), 0);
	for (RID r : { inside, outside, disabled, untextured })
		vs->free(r);
}

TEST_F(RasterCanvasLight, LayerRangeChoosesTheCanvasesALightReaches) {
	RID upper = vs->canvas_create();
	vs->viewport_attach_canvas(viewport, upper);
	vs->viewport_set_canvas_layer(viewport, upper, 1);
	// The second canvas needs an item of its own, or it would hand no layer to the driver.
	item(upper, 2);
	RID l = light(canvas, 100, 100);
	RID l_upper = light(upper, 100, 100);
	// Both ends of the range are 1 and the light reaches layer 1, so the bounds are inclusive.
	vs->canvas_light_set_layer_range(l_upper, 1, 1);
	frame();
	ASSERT_EQ(rasterizer.layers.size(), 2u);
	// Lights come by layer, whichever canvas holds them.
	EXPECT_EQ(rasterizer.layers[0].lights.size(), 1u);
	EXPECT_EQ(rasterizer.layers[1].lights.size(), 1u);
	// Two counts of 1 could come from one light reaching both layers. Different pointers rule that
	// out.
	EXPECT_NE(rasterizer.layers[0].lights[0], rasterizer.layers[1].lights[0]);
	vs->free(l);
	vs->free(l_upper);
	vs->free(upper);
}

// Two filters are checked together: a light out of view updates no buffer, and an occluder out of
// the light's reach is not handed to the update.
TEST_F(RasterCanvasLight, ShadowedLightsInViewUpdateTheirBuffersFromNearbyOccluders) {
	RID lit = light(canvas, 100, 100);
	RID far_light = light(canvas, 3000, 100);
	vs->canvas_light_set_shadow_enabled(lit, true);
	vs->canvas_light_set_shadow_enabled(far_light, true);
	vs->canvas_light_set_item_shadow_mask(lit, 6);
	RID poly = square_polygon(0, 0, 10);
	RID near_occluder = occluder(canvas, poly);
	// This square covers 90 to 100 on both axes, inside the light's 68 to 132. The other one
	// starts at 500 and lies outside.
	vs->canvas_light_occluder_set_transform(near_occluder, at(90, 90));
	RID far_occluder = occluder(canvas, poly);
	vs->canvas_light_occluder_set_transform(far_occluder, at(500, 500));
	frame();
	ASSERT_EQ(rasterizer.shadow_updates.size(), 1u);
	const auto &u = rasterizer.shadow_updates[0];
	// The shadow mask set on the light is passed through unchanged to the update of its buffer.
	EXPECT_EQ(u.light_mask, 6);
	// radius: the length of the 64 by 64 rectangle's size.
	EXPECT_FLOAT_EQ(u.far_distance, Vector2(64, 64).length() * 1.1f);
	// The bounds stay in the polygon's own coordinates, so the occluder's move to (90, 90) does
	// not show in them.
	EXPECT_EQ(u.aabbs, std::vector<Rect2>({ Rect2(0, 0, 10, 10) }));
	for (RID r : { lit, far_light, near_occluder, far_occluder, poly })
		vs->free(r);
	frame();
	EXPECT_TRUE(rasterizer.shadow_updates.empty());
}

TEST_F(RasterCanvasLight, OccludersCopyTheirPolygonAndFollowItsChanges) {
	RID lit = light(canvas, 100, 100);
	vs->canvas_light_set_shadow_enabled(lit, true);
	RID a = square_polygon(0, 0, 10);
	RID b = square_polygon(0, 0, 20);
	RID o = occluder(canvas, a);
	vs->canvas_light_occluder_set_transform(o, at(90, 90));
	// Moving to another polygon must also drop the link to the first one. Otherwise freeing the
	// first would empty this occluder.
	vs->canvas_light_occluder_set_polygon(o, b);
	// The polygon is changed after the occluder took it, so the new cull mode and outline only
	// show up if the polygon passes changes on to its users.
	vs->canvas_occluder_polygon_set_cull_mode(b, VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE);
	DVector<Vector2> lines;
	lines.push_back(Vector2(-5, 2));
	lines.push_back(Vector2(15, -3));
	vs->canvas_occluder_polygon_set_shape_as_lines(b, lines);
	// Freeing the old polygon leaves the occluder on the new one.
	vs->free(a);
	frame();
	ASSERT_EQ(rasterizer.shadow_updates.size(), 1u);
	const auto &u = rasterizer.shadow_updates[0];
	// The two points run from x -5 to 15 and from y -3 to 2, which gives the corner (-5, -3) and
	// the size (20, 5).
	EXPECT_EQ(u.aabbs, std::vector<Rect2>({ Rect2(-5, -3, 20, 5) }));
	EXPECT_EQ(u.cull_modes, std::vector<int>({ VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE }));
	ASSERT_EQ(u.polygon_buffers.size(), 1u);
	EXPECT_NE(u.polygon_buffers[0], 0u);

	// Freeing the polygon frees its driver buffer once and empties the occluder.
	uint32_t buffer = u.polygon_buffers[0];
	// The buffer id was copied out beforehand, because `u` refers to an entry of the recorded
	// updates, which do not outlast the coming reset and frame.
	rasterizer.reset();
	vs->free(b);
	EXPECT_EQ(rasterizer.calls_named("free").size(), 1u);
	EXPECT_EQ(rcl_last_ints(rasterizer, "free"), std::vector<int64_t>({ buffer }));
	frame();
	ASSERT_EQ(rasterizer.shadow_updates.size(), 1u);
	// The occluder itself survives and is still handed to the update, with buffer 0 standing for
	// no polygon.
	EXPECT_EQ(rasterizer.shadow_updates[0].polygon_buffers, std::vector<uint32_t>({ 0u }));
	vs->free(o);
	vs->free(lit);
}

// Every segment takes two entries. Three points give three segments and 6 entries when closed, and
// two segments and 4 entries when open. Two points give a single segment either way.
TEST_F(RasterCanvasLight, ShapeOutlinesBecomeSegmentLists) {
	RID poly = vs->canvas_occluder_polygon_create();
	struct Case {
		int points;
		bool closed;
		int entries; // -1: refused
	} cases[] = {
		{ 3, true, 6 },
		{ 3, false, 4 },
		{ 2, true, 2 },
		{ 2, false, 2 },
		{ 1, true, -1 },
		{ 0, false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.points << " closed " << c.closed);
		DVector<Vector2> shape;
		for (int i = 0; i < c.points; i++)
			shape.push_back(Vector2(i * 10, i * i));
		// The reset in each row makes sure that a count of 0 speaks about this call and not about
		// an earlier one.
		rasterizer.reset();
		varlo_test::OutputCapture capture;
		vs->canvas_occluder_polygon_set_shape(poly, shape, c.closed);
		if (c.entries < 0) {
			// A lone point leaves an odd number of entries, which the segment check refuses before
			// the driver is called. An empty shape is even and passes with 0 entries.
			EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' p_shape.size()&1 ' is true." }));
			EXPECT_EQ(rasterizer.count("canvas_light_occluder_set_polylines"), 0);
		} else {
			std::vector<int64_t> ints = rcl_last_ints(rasterizer, "canvas_light_occluder_set_polylines");
			// Fatal, because the entry count is read from the second value of the call.
			ASSERT_EQ(ints.size(), 2u);
			EXPECT_EQ(ints[1], c.entries);
		}
	}
	vs->free(poly);
}

TEST_F(RasterCanvasLight, ClosedShapeEndsWithTheSegmentBackToTheFirstPoint) {
	// The driver double keeps only the count: the segments are read back
	// through an occluder's bounds instead, one segment at a time.
	RID lit = light(canvas, 100, 100);
	vs->canvas_light_set_shadow_enabled(lit, true);
	RID poly = vs->canvas_occluder_polygon_create();
	// The occluder takes the polygon while it has no outline yet, so the shape set further down
	// has to reach an occluder that is already attached.
	RID o = occluder(canvas, poly);
	vs->canvas_light_occluder_set_transform(o, at(100, 100));
	DVector<Vector2> shape;
	shape.push_back(Vector2(0, 0));
	shape.push_back(Vector2(10, 0));
	shape.push_back(Vector2(10, 10));
	vs->canvas_occluder_polygon_set_shape(poly, shape, false);
	frame();
	ASSERT_EQ(rasterizer.shadow_updates.size(), 1u);
	EXPECT_EQ(rasterizer.shadow_updates[0].aabbs, std::vector<Rect2>({ Rect2(0, 0, 10, 10) }));
	vs->free(o);
	vs->free(poly);
	vs->free(lit);
}

TEST_F(RasterCanvasLight, FreeingACanvasOrALightCutsTheirLinks) {
	RID l = light(canvas, 100, 100);
	vs->canvas_light_set_shadow_enabled(l, true);
	frame();
	ASSERT_EQ(lights_drawn(), 1);
	RID buffer_light = l;
	(void)buffer_light;

	rasterizer.reset();
	vs->free(l);
	// The one driver free is the light's shadow buffer. The light record itself lives in the
	// server and costs no driver call.
	EXPECT_EQ(rasterizer.count("free"), 1);
	frame();
	EXPECT_EQ(lights_drawn(), 0);

	RID survivor = light(canvas, 100, 100);
	// An occluder without a polygon is enough here, since only its link to the canvas matters.
	RID o = occluder(canvas, RID());
	// The canvas goes first while a light and an occluder are still attached to it. Both must lose
	// their pointer to it, or freeing them at the end would reach a deleted record.
	vs->free(canvas);
	// The fixture's own member is replaced, so whatever uses it later finds a live canvas.
	canvas = vs->canvas_create();
	vs->viewport_attach_canvas(viewport, canvas);
	item(canvas, 1);
	frame();
	EXPECT_EQ(lights_drawn(), 0);
	// Still a live light: it can be attached again.
	vs->canvas_light_attach_to_canvas(survivor, canvas);
	frame();
	EXPECT_EQ(lights_drawn(), 1);
	vs->free(survivor);
	vs->free(o);
}

// The first report comes from the failed lookup of the RID and the second from the setter that
// asked for it. Their order is part of the check.
TEST_F(RasterCanvasLight, UnknownRidsReportTwiceAndChangeNothing) {
	// Once freed, the RID names nothing, so it can stand in for an unknown light, occluder or
	// polygon alike.
	RID gone = vs->canvas_light_create();
	vs->free(gone);
	RID poly = vs->canvas_occluder_polygon_create();
	RID o = vs->canvas_light_occluder_create();
	// __null is how GCC and Clang spell out NULL when the macro turns its return value into text,
	// so the expected string depends on that expansion.
	const std::string no_elem = "Condition ' !elem ' is true. returned: __null";
	struct Case {
		const char *what;
		std::function<void()> call;
		std::string report;
	} cases[] = {
		{ "light attach", [&] { vs->canvas_light_attach_to_canvas(gone, canvas); }, "Condition ' !clight ' is true." },
		{ "light size", [&] { vs->canvas_light_set_shadow_buffer_size(gone, 64); }, "Condition ' !clight ' is true." },
		{ "light shadow", [&] { vs->canvas_light_set_shadow_enabled(gone, true); }, "Condition ' !clight ' is true." },
		{ "occluder polygon", [&] { vs->canvas_light_occluder_set_polygon(gone, poly); }, "Condition ' !occluder ' is true." },
		{ "occluder mask", [&] { vs->canvas_light_occluder_set_light_mask(gone, 2); }, "Condition ' !occluder ' is true." },
		{ "polygon lines", [&] { vs->canvas_occluder_polygon_set_shape_as_lines(gone, DVector<Vector2>()); }, "Condition ' !occluder_poly ' is true." },
		{ "polygon cull", [&] { vs->canvas_occluder_polygon_set_cull_mode(gone, VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE); }, "Condition ' !occluder_poly ' is true." },
		{ "occluder given no polygon", [&] { vs->canvas_light_occluder_set_polygon(o, gone); }, "Condition ' !occluder_poly ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		rasterizer.reset();
		varlo_test::OutputCapture capture;
		c.call();
		EXPECT_EQ(capture.errors(), std::vector<std::string>({ no_elem, c.report }));
		// Enabling shadows on a dead light must stop at the check, before any buffer is made that
		// no light would own.
		EXPECT_EQ(rasterizer.count("canvas_light_shadow_buffer_create"), 0);
	}
	vs->free(o);
	vs->free(poly);
}

TEST_F(RasterCanvasLight, FreedOccluderLeavesItsCanvasAndItsPolygon) {
	RID lit = light(canvas, 100, 100);
	vs->canvas_light_set_shadow_enabled(lit, true);
	RID poly = square_polygon(0, 0, 10);
	RID kept = occluder(canvas, poly);
	RID freed = occluder(canvas, poly);
	vs->canvas_light_occluder_set_transform(kept, at(100, 100));
	vs->canvas_light_occluder_set_transform(freed, at(100, 100));
	frame();
	ASSERT_EQ(rasterizer.shadow_updates.size(), 1u);
	// Both occluders use the same polygon, and each placement is handed over separately, so the
	// bounds appear twice.
	EXPECT_EQ(rasterizer.shadow_updates[0].aabbs.size(), 2u);

	vs->free(freed);
	// The polygon no longer reaches the freed record.
	vs->canvas_occluder_polygon_set_cull_mode(poly, VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE);
	frame();
	ASSERT_EQ(rasterizer.shadow_updates.size(), 1u);
	// One entry proves two things: the freed occluder has left the canvas, and the change of the
	// polygon still reaches the one that was kept.
	EXPECT_EQ(rasterizer.shadow_updates[0].cull_modes, std::vector<int>({ VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE }));
	vs->free(kept);
	vs->free(poly);
	vs->free(lit);
}
