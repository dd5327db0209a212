/*************************************************************************/
/*  test_light_occluder_2d.cpp                                           */
/*************************************************************************/
// OccluderPolygon2D and LightOccluder2D over the recording server: which
// changes resend the shape and which emit "changed", the occluder's life on
// its canvas, and the outline drawn only under the editor hint.

#include "sprite_test_util.h"

#include "scene/2d/light_occluder_2d.h"

#include <functional>

namespace {

using OccluderTest = SpriteNodeTest;

// Lets the tables below write point lists inline; the order given is the order of the outline.
DVector<Vector2> occluder_points(std::initializer_list<Vector2> p_points) {
	DVector<Vector2> d;
	for (const Vector2 &p : p_points)
		d.push_back(p);
	return d;
}

// Returns the id that the latest logged call of this name handed out, or -1 if there is none. Ask
// directly after creating the object, before another one of the same kind is made.
int last_created(FakeVisualServer *p_vs, const char *p_call) {
	const std::vector<FakeVisualServer::Call> c = p_vs->calls_named(p_call);
	return c.empty() ? -1 : (int)c.back().result;
}

TEST_F(OccluderTest, PolygonChangesSendAndEmitAsTheyShould) {
	const DVector<Vector2> two = occluder_points({ Vector2(0, 0), Vector2(4, 0) });
	const DVector<Vector2> square = occluder_points({ Vector2(0, 0), Vector2(4, 0), Vector2(4, 4), Vector2(0, 4) });
	const struct {
		const char *name;
		// before brings the polygon into its starting state and is not measured; the server calls
		// and signals that count are those of step.
		std::function<void(OccluderPolygon2D *)> before, step;
		const char *sent; // "" or "points:closed" of the shape sent by the step
		const char *log; // what "changed" logged
	} cases[] = {
		{ "points, every time", [](OccluderPolygon2D *) {}, [&](OccluderPolygon2D *p) { p->set_polygon(square); }, "4:1", "w:changed" },
		{ "the same points again", [&](OccluderPolygon2D *p) { p->set_polygon(square); }, [&](OccluderPolygon2D *p) { p->set_polygon(square); }, "4:1", "w:changed" },
		{ "opening resends", [&](OccluderPolygon2D *p) { p->set_polygon(square); }, [](OccluderPolygon2D *p) { p->set_closed(false); }, "4:0", "w:changed" },
		{ "two points toggled", [&](OccluderPolygon2D *p) { p->set_polygon(two); }, [](OccluderPolygon2D *p) { p->set_closed(false); }, "2:0", "w:changed" },
		{ "closed again is a no-op", [&](OccluderPolygon2D *p) { p->set_polygon(square); }, [](OccluderPolygon2D *p) { p->set_closed(true); }, "", "" },
		{ "toggling an empty polygon sends nothing", [](OccluderPolygon2D *) {}, [](OccluderPolygon2D *p) { p->set_closed(false); }, "", "w:changed" },
		{ "cull mode never emits", [](OccluderPolygon2D *) {}, [](OccluderPolygon2D *p) { p->set_cull_mode(OccluderPolygon2D::CULL_CLOCKWISE); }, "", "" },
		// One point is stored and announced; refusing it is the server's.
		{ "a single point", [](OccluderPolygon2D *) {}, [](OccluderPolygon2D *p) { p->set_polygon(occluder_points({ Vector2(1, 1) })); }, "1:1", "w:changed" },
	};
	for (const auto &c : cases) {
		Ref<OccluderPolygon2D> poly = memnew(OccluderPolygon2D);
		c.before(poly.ptr());
		// Watching starts after the set-up, and both logs are emptied, so that nothing sent or
		// emitted by before is counted against step.
		watch(poly.ptr(), { "changed" });
		vs->clear_log();
		take();
		c.step(poly.ptr());
		std::string sent;
		// All sends are joined into one string without a separator, so a second send shows up as
		// well: the square sent twice would give "4:14:1" instead of "4:1".
		for (const FakeVisualServer::Call &call : vs->calls_named("canvas_occluder_polygon_set_shape")) {
			EXPECT_EQ(call.args[0], Variant((int)poly->get_rid().get_id())) << c.name;
			EXPECT_EQ(call.args[1], Variant(poly->get_polygon())) << c.name;
			sent += std::to_string(DVector<Vector2>(call.args[1]).size()) + ":" + std::to_string((int)(bool)call.args[2]);
		}
		EXPECT_EQ(sent, c.sent) << c.name;
		EXPECT_EQ(take(), c.log) << c.name;
	}
}

TEST_F(OccluderTest, PolygonOwnsItsServerObject) {
	// The log is emptied first so that the list of calls below holds what the constructor sends
	// and nothing else.
	vs->clear_log();
	Ref<OccluderPolygon2D> poly = memnew(OccluderPolygon2D);
	const int rid = last_created(vs, "canvas_occluder_polygon_create");
	EXPECT_EQ((int)poly->get_rid().get_id(), rid);
	// Construction sends the create call alone. Closed and no culling are the starting values on
	// this side, and they are not sent along.
	EXPECT_EQ(vs->call_names(), std::vector<String>{ "canvas_occluder_polygon_create" });
	EXPECT_TRUE(poly->is_closed());
	EXPECT_EQ(poly->get_cull_mode(), OccluderPolygon2D::CULL_DISABLED);
	poly->set_cull_mode(OccluderPolygon2D::CULL_COUNTER_CLOCKWISE);
	EXPECT_EQ(vs->last("canvas_occluder_polygon_set_cull_mode").args, (std::vector<Variant>{ rid, 2 }));
	// This was the last reference, so the resource is destroyed here and must free the same server
	// id it was given at the start.
	poly = Ref<OccluderPolygon2D>();
	EXPECT_EQ(vs->last("free").args, std::vector<Variant>{ rid });
}

TEST_F(OccluderTest, OccluderFollowsItsCanvasAndKeepsPolygonAndMask) {
	Ref<OccluderPolygon2D> poly = memnew(OccluderPolygon2D);
	Node2D *parent = add_node<Node2D>();
	parent->set_pos(Vector2(7, 8));
	vs->clear_log();
	LightOccluder2D *o = memnew(LightOccluder2D);
	const int rid = last_created(vs, "canvas_light_occluder_create");
	// The node is a canvas item too and makes calls for that part, so the names are filtered by
	// prefix to leave the occluder's own.
	std::vector<String> sent;
	for (const String &n : vs->call_names())
		if (n.begins_with("canvas_light_occluder"))
			sent.push_back(n);
	EXPECT_EQ(sent, std::vector<String>{ "canvas_light_occluder_create" });
	EXPECT_EQ(o->get_occluder_light_mask(), 1);

	// The node is not in the tree yet: polygon and mask go to the server at once and do not wait
	// for a canvas.
	o->set_occluder_polygon(poly);
	EXPECT_EQ(vs->last("canvas_light_occluder_set_polygon").args, (std::vector<Variant>{ rid, (int)poly->get_rid().get_id() }));
	o->set_occluder_light_mask(6);
	EXPECT_EQ(vs->last("canvas_light_occluder_set_light_mask").args, (std::vector<Variant>{ rid, 6 }));

	// The position is set before entering the tree and the log emptied afterwards, so the
	// transform found below must come from entering.
	o->set_pos(Vector2(1, 2));
	vs->clear_log();
	parent->add_child(o);
	// Read after add_child, because the node gets its canvas from the place it has in the tree.
	const int canvas = (int)o->get_canvas().get_id();
	std::vector<String> order;
	for (const String &n : vs->call_names())
		if (n.begins_with("canvas_light_occluder"))
			order.push_back(n);
	// Stops the test before order is indexed if fewer than two calls were made.
	ASSERT_GE(order.size(), 2u);
	EXPECT_EQ(order[0], "canvas_light_occluder_attach_to_canvas");
	EXPECT_EQ(order[1], "canvas_light_occluder_set_transform");
	EXPECT_EQ(vs->last("canvas_light_occluder_attach_to_canvas").args, (std::vector<Variant>{ rid, canvas }));
	// The transform sent is the global one: the parent's (7, 8) plus the node's own (1, 2) gives
	// (8, 10). The first such call is checked, since more may follow.
	EXPECT_EQ(vs->calls_named("canvas_light_occluder_set_transform")[0].args, (std::vector<Variant>{ rid, Matrix32(0, Vector2(8, 10)) }));

	vs->clear_log();
	// Moving the parent alone must reach the occluder. With the parent at the origin the global
	// position is the node's own (1, 2); frame() runs first so that the change has been passed
	// down.
	parent->set_pos(Vector2(0, 0));
	frame();
	EXPECT_EQ(vs->last("canvas_light_occluder_set_transform").args, (std::vector<Variant>{ rid, Matrix32(0, Vector2(1, 2)) }));

	// Hidden occluders still cast: hiding sends nothing.
	vs->clear_log();
	o->hide();
	frame();
	EXPECT_EQ(vs->count("canvas_light_occluder_attach_to_canvas") + vs->count("canvas_light_occluder_set_enabled"), 0);

	vs->clear_log();
	parent->remove_child(o);
	// Id 0 stands for no canvas, so leaving the tree detaches the occluder but keeps the server
	// object.
	EXPECT_EQ(vs->last("canvas_light_occluder_attach_to_canvas").args, (std::vector<Variant>{ rid, 0 }));
	// Since the server object outlives the detaching, polygon and mask need no resend, and the
	// node still answers with both.
	EXPECT_EQ(vs->count("canvas_light_occluder_set_polygon") + vs->count("canvas_light_occluder_set_light_mask"), 0);
	EXPECT_EQ(o->get_occluder_polygon(), poly);
	EXPECT_EQ(o->get_occluder_light_mask(), 6);

	// An empty reference is sent as id 0, which takes the polygon off the occluder.
	o->set_occluder_polygon(Ref<OccluderPolygon2D>());
	EXPECT_EQ(vs->last("canvas_light_occluder_set_polygon").args, (std::vector<Variant>{ rid, 0 }));
	vs->clear_log();
	memdelete(o);
	// The first free is checked by position because deleting the node frees two server objects.
	EXPECT_EQ(vs->calls_named("free")[0].args, std::vector<Variant>{ rid }) << "the occluder first, then the canvas item";
	// The node gave up its polygon above and the test still holds a reference, so deleting the
	// node must not free the polygon.
	EXPECT_TRUE(vs->is_live(poly->get_rid())) << "the polygon lives on with its holders";
}

TEST_F(OccluderTest, OutlineOnlyUnderTheEditorHint) {
	const Color shade(0, 0, 0, 0.6);
	const struct {
		const char *name;
		bool editor, closed;
		std::vector<Vector2> points;
		// Expected number of draw calls. An open outline of three points gives two lines, one
		// fewer than its points, because nothing joins the last point to the first.
		int polygons, lines;
	} cases[] = {
		{ "game: nothing", false, true, { Vector2(0, 0), Vector2(4, 0), Vector2(4, 4) }, 0, 0 },
		{ "closed: filled", true, true, { Vector2(0, 0), Vector2(4, 0), Vector2(4, 4) }, 1, 0 },
		{ "open: lines", true, false, { Vector2(0, 0), Vector2(4, 0), Vector2(4, 4) }, 0, 2 },
		{ "empty: nothing", true, true, {}, 0, 0 },
		// Too few points to fill: the outline is the segment itself, and the
		// server is not handed a polygon it cannot triangulate.
		{ "closed, two points: a line", true, true, { Vector2(0, 0), Vector2(4, 0) }, 0, 1 },
		{ "closed, one point: nothing", true, true, { Vector2(3, 3) }, 0, 0 },
	};
	for (const auto &c : cases) {
		// Set before the node is added, so that the node is under the right hint from its first
		// moment in the tree.
		tree->set_editor_hint(c.editor);
		Ref<OccluderPolygon2D> poly = memnew(OccluderPolygon2D);
		DVector<Vector2> pts;
		for (const Vector2 &p : c.points)
			pts.push_back(p);
		poly->set_polygon(pts);
		poly->set_closed(c.closed);
		LightOccluder2D *o = add_node<LightOccluder2D>();
		o->set_occluder_polygon(poly);
		// Earlier calls are dropped, then update() asks for a redraw and frame() carries it out,
		// so the counts below belong to this draw.
		vs->clear_log();
		o->update();
		frame();
		const std::vector<FakeVisualServer::Call> polys = vs->calls_named("canvas_item_add_polygon");
		const std::vector<FakeVisualServer::Call> lines = vs->calls_named("canvas_item_add_line");
		EXPECT_EQ((int)polys.size(), c.polygons) << c.name;
		EXPECT_EQ((int)lines.size(), c.lines) << c.name;
		// The fill is one polygon with the points as stored, a single colour for all of them, no
		// texture coordinates and texture id 0.
		if (c.polygons) {
			Vector<Point2> want_pts;
			for (const Vector2 &p : c.points)
				want_pts.push_back(p);
			Vector<Color> want_cols;
			want_cols.push_back(shade);
			EXPECT_EQ(polys[0].args, (std::vector<Variant>{ ci_id(o), want_pts, want_cols, Vector<Point2>(), 0 })) << c.name;
		}
		// Line i runs from point i to point i + 1 with width 3. The open row gives (0, 0) to (4,
		// 0), then (4, 0) to (4, 4).
		for (size_t i = 0; i < lines.size(); i++)
			EXPECT_EQ(lines[i].args, (std::vector<Variant>{ ci_id(o), c.points[i], c.points[i + 1], shade, 3.0 })) << c.name;
		memdelete(o);
	}
	// The last row leaves the hint switched on, so it is put back before the tree is torn down.
	tree->set_editor_hint(false);
}

// Writes by property name and reads through the getters, so a property bound to the wrong setter
// shows. The values differ from the starting ones, for example 9 against a mask of 1, so a write
// that went nowhere fails.
TEST_F(OccluderTest, PropertiesReachTheirAccessors) {
	LightOccluder2D *o = memnew(LightOccluder2D);
	Ref<OccluderPolygon2D> poly = memnew(OccluderPolygon2D);
	o->set("occluder", poly);
	o->set("light_mask", 9);
	EXPECT_EQ(o->get_occluder_polygon(), poly);
	EXPECT_EQ(o->get_occluder_light_mask(), 9);
	poly->set("polygon", occluder_points({ Vector2(1, 2), Vector2(3, 4) }));
	poly->set("closed", false);
	poly->set("cull_mode", 2);
	EXPECT_EQ(poly->get_polygon().size(), 2);
	EXPECT_FALSE(poly->is_closed());
	EXPECT_EQ(poly->get_cull_mode(), OccluderPolygon2D::CULL_COUNTER_CLOCKWISE);
	memdelete(o);
}

} // namespace
