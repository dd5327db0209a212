/*************************************************************************/
/*  test_polygon_2d.cpp                                                  */
/*************************************************************************/
// Polygon2D over the recording server: the triangle-array command it sends
// (points, indices, colour, texture coordinates), the inverted outline, the
// cached item rectangle and what the setters redraw.

#include "sprite_test_util.h"

#include "core/math/math_funcs.h"
#include "scene/2d/polygon_2d.h"

#include <cmath>

namespace {

using Polygon2DTest = SpriteNodeTest;

// The setters take a DVector, while invert_outline and the recorded arguments use a Vector, so the
// same list of points needs two builders.
DVector<Vector2> poly2d_points(std::initializer_list<Vector2> p_points) {
	DVector<Vector2> d;
	for (const Vector2 &p : p_points)
		d.push_back(p);
	return d;
}

Vector<Vector2> poly2d_vector(std::initializer_list<Vector2> p_points) {
	Vector<Vector2> v;
	for (const Vector2 &p : p_points)
		v.push_back(p);
	return v;
}

// The recorded triangle array of the last redraw: item, indices, points,
// colours, texture coordinates, texture, count.
std::vector<Variant> poly2d_last(const FakeVisualServer *p_vs) {
	// The arguments come back by value, so a test can go on reading them after the log is cleared
	// or the node is freed.
	return p_vs->last("canvas_item_add_triangle_array").args;
}

TEST_F(Polygon2DTest, FewerThanThreePointsDrawNothing) {
	const struct {
		DVector<Vector2> points;
		int commands;
	} cases[] = {
		{ poly2d_points({}), 0 },
		{ poly2d_points({ Vector2(0, 0), Vector2(4, 0) }), 0 },
		{ poly2d_points({ Vector2(0, 0), Vector2(4, 0), Vector2(0, 4) }), 1 },
	};
	// Each case has its own node, freed at the end of the round so that it cannot add commands to
	// the next count.
	for (const auto &c : cases) {
		Polygon2D *p = add_node<Polygon2D>();
		p->set_polygon(c.points);
		// Clearing after set_polygon leaves only what the coming frame sends in the log.
		vs->clear_log();
		varlo_test::OutputCapture out;
		frame();
		EXPECT_EQ(vs->count("canvas_item_add_triangle_array"), c.commands) << c.points.size();
		// Too few points is a normal state while an outline is being built, so it is skipped
		// without an error.
		EXPECT_TRUE(out.errors().empty());
		memdelete(p);
	}
}

TEST_F(Polygon2DTest, OneTriangleCommandWithOffsetAndOneColour) {
	Polygon2D *p = add_node<Polygon2D>();
	p->set_polygon(poly2d_points({ Vector2(0, 0), Vector2(4, 0), Vector2(0, 4) }));
	p->set_offset(Vector2(1, 2));
	p->set_color(Color(0, 1, 0, 0.5));
	frame();
	const std::vector<Variant> args = poly2d_last(vs);
	ASSERT_EQ(args.size(), 7u);
	EXPECT_EQ(args[0], Variant(ci_id(p)));
	// Only the number of indices is checked; the order in which the triangulation lists the
	// corners is left open.
	const Vector<int> indices = args[1];
	EXPECT_EQ(indices.size(), 3);
	// The offset is added to each point before sending: (4, 0) + (1, 2) gives (5, 2), and (0, 4)
	// gives (1, 6).
	EXPECT_EQ(args[2], Variant(poly2d_vector({ Vector2(1, 2), Vector2(5, 2), Vector2(1, 6) })));
	// A single colour stands for the whole polygon; the list does not grow with the number of
	// points.
	Vector<Color> colors;
	colors.push_back(Color(0, 1, 0, 0.5));
	EXPECT_EQ(args[3], Variant(colors));
	EXPECT_EQ(args[4], Variant(Vector<Vector2>()));
	EXPECT_EQ(args[5], Variant(0)); // no texture
	EXPECT_EQ(args[6], Variant(-1));
}

// Each row changes one setting and follows the first point, (32, 16), on a 64 x 32 texture.
// Unchanged it gives (32/64, 16/32) = (0.5, 0.5). Scale 2 doubles that, a texture offset of -32
// moves x to 0, and a polygon offset of 32 makes x 64/64 = 1. A uv list is also in pixels, so (16,
// 8) becomes (0.25, 0.25), but a list whose length differs from the outline is ignored.
TEST_F(Polygon2DTest, TextureCoordinates) {
	const struct {
		const char *name;
		std::function<void(Polygon2D *)> setup;
		Vector2 first_uv;
	} cases[] = {
		{ "drawn position / size", [](Polygon2D *) {}, Vector2(0.5, 0.5) },
		{ "scaled", [](Polygon2D *p) { p->set_texture_scale(Vector2(2, 2)); }, Vector2(1, 1) },
		{ "offset", [](Polygon2D *p) { p->set_texture_offset(Vector2(-32, 0)); }, Vector2(0, 0.5) },
		{ "polygon offset moves the source point", [](Polygon2D *p) { p->set_offset(Vector2(32, 0)); }, Vector2(1, 0.5) },
		{ "matching uv list", [](Polygon2D *p) { p->set_uv(poly2d_points({ Vector2(16, 8), Vector2(0, 0), Vector2(0, 0) })); }, Vector2(0.25, 0.25) },
		{ "uv list of another length", [](Polygon2D *p) { p->set_uv(poly2d_points({ Vector2(16, 8) })); }, Vector2(0.5, 0.5) },
	};
	// With these sizes every expected coordinate is an exact binary fraction, so the results can
	// be compared without a tolerance.
	Ref<ImageTexture> tex = sprite_test_texture(64, 32);
	for (const auto &c : cases) {
		Polygon2D *p = add_node<Polygon2D>();
		p->set_polygon(poly2d_points({ Vector2(32, 16), Vector2(0, 0), Vector2(64, 0) }));
		p->set_texture(tex);
		// Runs after the shared polygon and texture are set, so each row differs from the first by
		// its own setting alone.
		c.setup(p);
		frame();
		const std::vector<Variant> args = poly2d_last(vs);
		const Vector<Vector2> uvs = args[4];
		// Stops the test before uvs[0] would index an empty list.
		ASSERT_EQ(uvs.size(), 3) << c.name;
		EXPECT_EQ(uvs[0], c.first_uv) << c.name;
		EXPECT_EQ(args[5], Variant((int)tex->get_rid().get_id())) << c.name;
		memdelete(p);
	}
}

TEST_F(Polygon2DTest, RotationIsStoredInRadiansAndEditedInDegrees) {
	Polygon2D *p = add_node<Polygon2D>();
	// The property converts on the way in and out, while get_texture_rotation returns the stored
	// radians; code that mixes the two would be off by a factor of 180/pi.
	p->set("texture/rotation", 90);
	EXPECT_FLOAT_EQ(p->get_texture_rotation(), Math_PI / 2);
	EXPECT_FLOAT_EQ(float(p->get("texture/rotation")), 90);
	// A quarter turn maps (x, y) to (y, -x) before the division.
	p->set_polygon(poly2d_points({ Vector2(32, 16), Vector2(0, 0), Vector2(64, 0) }));
	p->set_texture(sprite_test_texture(64, 32));
	frame();
	// The point (32, 16) turns into (16, -32), and dividing by 64 x 32 gives (0.25, -1). The sine
	// and cosine of a float quarter turn are not exact, hence the tolerance.
	const Vector<Vector2> uvs = poly2d_last(vs)[4];
	ASSERT_EQ(uvs.size(), 3);
	EXPECT_NEAR(uvs[0].x, 0.25, 1e-6);
	EXPECT_NEAR(uvs[0].y, -1, 1e-6);
}

TEST_F(Polygon2DTest, TextureWithoutPixelsFillsUntextured) {
	// Dividing by a zero texture size would hand infinities and NaNs to the
	// server; the polygon is filled as if it had no texture.
	Polygon2D *p = add_node<Polygon2D>();
	p->set_polygon(poly2d_points({ Vector2(0, 0), Vector2(4, 0), Vector2(0, 4) }));
	p->set_texture(sprite_test_texture(0, 0));
	frame();
	const std::vector<Variant> args = poly2d_last(vs);
	ASSERT_EQ(args.size(), 7u);
	// Coordinates and texture are dropped together, giving the same arguments as a polygon that
	// never had a texture.
	EXPECT_EQ(args[4], Variant(Vector<Vector2>()));
	EXPECT_EQ(args[5], Variant(0));
}

// The inverted outline runs along the polygon to its point of largest y, crosses a bridge down to
// a rectangle grown by the border, goes round it and returns over the bridge. For the first row
// the bounds 0..10 with border 100 become -100..110. The opposite winding goes round the rectangle
// the other way, so the result stays one continuous outline.
TEST_F(Polygon2DTest, InvertedOutlineForBothWindings) {
	// The two legs of the bridge are kept this far apart in x, so that they do not share the same
	// points.
	const float eps = (float)(0.0 - 0.00001);
	const struct {
		const char *name;
		Vector<Vector2> points;
		Vector<Vector2> outline;
	} cases[] = {
		{ "negative sum", poly2d_vector({ Vector2(0, 0), Vector2(10, 0), Vector2(0, 10) }),
				poly2d_vector({ Vector2(0, 0), Vector2(10, 0), Vector2(0, 10), Vector2(0, 110), Vector2(110, 110), Vector2(110, -100),
						Vector2(-100, -100), Vector2(-100, 110), Vector2(eps, 110), Vector2(eps, 10) }) },
		{ "positive sum", poly2d_vector({ Vector2(0, 0), Vector2(0, 10), Vector2(10, 0) }),
				poly2d_vector({ Vector2(0, 0), Vector2(eps, 10), Vector2(eps, 110), Vector2(-100, 110), Vector2(-100, -100),
						Vector2(110, -100), Vector2(110, 110), Vector2(0, 110), Vector2(0, 10), Vector2(10, 0) }) },
		// The first of several lowest points carries the bridge.
		{ "equal lowest points", poly2d_vector({ Vector2(0, 0), Vector2(4, 4), Vector2(0, 4) }),
				poly2d_vector({ Vector2(0, 0), Vector2(4, 4), Vector2(4, 5), Vector2(5, 5), Vector2(5, -1), Vector2(-1, -1),
						Vector2(-1, 5), Vector2(4 - 0.00001f, 5), Vector2(4 - 0.00001f, 4), Vector2(0, 4) }) },
	};
	for (const auto &c : cases) {
		// The row with equal lowest points is recognised by its second point and uses border 1, so
		// its bounds 0..4 grow to -1..5.
		const float border = c.points[1] == Vector2(4, 4) ? 1 : 100;
		EXPECT_EQ(Variant(Polygon2D::invert_outline(c.points, border)), Variant(c.outline)) << c.name;
	}

	// The node sends the inverted outline, fully triangulated.
	Polygon2D *p = add_node<Polygon2D>();
	p->set_polygon(poly2d_points({ Vector2(0, 0), Vector2(10, 0), Vector2(0, 10) }));
	p->set_invert(true);
	frame();
	const std::vector<Variant> args = poly2d_last(vs);
	// No border was set on this node, yet the outline equals the row made with 100, so 100 is the
	// default.
	EXPECT_EQ(args[2], Variant(cases[0].outline));
	// Seven points are added to the three of the triangle, and a simple outline of 10 points
	// splits into 10 - 2 = 8 triangles. Fewer indices would mean that part of the area was left
	// unfilled.
	EXPECT_EQ(Vector<int>(args[1]).size(), 3 * 8);
}

TEST_F(Polygon2DTest, InvertingWithoutALowestPointKeepsTheOutline) {
	// NaN heights give no point of largest y to bridge from; reading the
	// point before the first would leave the list.
	const Vector<Vector2> points = poly2d_vector({ Vector2(0, NAN), Vector2(4, NAN), Vector2(2, NAN) });
	// Every ordering comparison with NaN is false, so a search for the largest y never picks a
	// point.
	const Vector<Vector2> out = Polygon2D::invert_outline(points, 100);
	ASSERT_EQ(out.size(), 3);
	// Only x can be compared here, because a NaN y is not equal even to itself.
	EXPECT_EQ(out[1].x, 4);

	Polygon2D *p = add_node<Polygon2D>();
	DVector<Vector2> d;
	for (int i = 0; i < points.size(); i++)
		d.push_back(points[i]);
	p->set_polygon(d);
	p->set_invert(true);
	frame(); // no hang, no crash; the server decides about the points
	EXPECT_EQ(vs->count("canvas_item_add_triangle_array"), 1);
}

// Inverting turns the 3 points into 10, and the uv list is measured against those 10. A list of 3
// fits the polygon as set but not the drawn outline, so the first coordinate falls back to its
// position, (0, 0) / 10. With 10 entries it is (5, 5) / 10 = (0.5, 0.5).
TEST_F(Polygon2DTest, UvListMustMatchTheDrawnOutline) {
	Ref<ImageTexture> tex = sprite_test_texture(10, 10);
	const struct {
		int uv_count;
		bool used;
	} cases[] = { { 3, false }, { 10, true } };
	for (const auto &c : cases) {
		Polygon2D *p = add_node<Polygon2D>();
		p->set_polygon(poly2d_points({ Vector2(0, 0), Vector2(10, 0), Vector2(0, 10) }));
		p->set_invert(true);
		p->set_texture(tex);
		DVector<Vector2> uv;
		for (int i = 0; i < c.uv_count; i++)
			uv.push_back(Vector2(5, 5));
		p->set_uv(uv);
		frame();
		const Vector<Vector2> uvs = poly2d_last(vs)[4];
		ASSERT_EQ(uvs.size(), 10) << c.uv_count;
		EXPECT_EQ(uvs[0], c.used ? Vector2(0.5, 0.5) : Vector2(0, 0)) << c.uv_count;
		memdelete(p);
	}
}

TEST_F(Polygon2DTest, ItemRectangleFollowsOutlineAndOffsetOnly) {
	Polygon2D *p = add_node<Polygon2D>();
	// Without points the rectangle is just the margin of 20 around the origin. Reading it here
	// also means that the setters below must replace a rectangle already worked out.
	EXPECT_EQ(p->get_item_rect(), Rect2(-20, -20, 40, 40));
	p->set_polygon(poly2d_points({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) }));
	p->set_offset(Vector2(5, 0));
	// The points span 5..15 by 0..10 after the offset; a margin of 20 on each side gives -15..35
	// by -20..30.
	EXPECT_EQ(p->get_item_rect(), Rect2(-15, -20, 50, 50));
	p->set_color(Color(1, 0, 0, 1));
	p->set_texture(sprite_test_texture(4, 4));
	p->set_invert(true);
	p->set_invert_border(7);
	// The inverted outline reaches beyond the polygon, but the rectangle is still taken from the
	// points as set.
	EXPECT_EQ(p->get_item_rect(), Rect2(-15, -20, 50, 50));
	p->set_polygon(poly2d_points({ Vector2(-10, -10), Vector2(0, 0), Vector2(-10, 0) }));
	// The offset still applies: x spans -5..5 and y -10..0 before the margin.
	EXPECT_EQ(p->get_item_rect(), Rect2(-25, -30, 50, 50));
}

// Each step writes back the value it has just read, so a setter that returned early on an equal
// value would fail here.
TEST_F(Polygon2DTest, EverySetterRedrawsAndNoneSignalsARectChange) {
	const std::function<void(Polygon2D *)> steps[] = {
		[](Polygon2D *p) { p->set_polygon(p->get_polygon()); },
		[](Polygon2D *p) { p->set_uv(p->get_uv()); },
		[](Polygon2D *p) { p->set_color(p->get_color()); },
		[](Polygon2D *p) { p->set_texture(p->get_texture()); },
		[](Polygon2D *p) { p->set_texture_offset(p->get_texture_offset()); },
		[](Polygon2D *p) { p->set_texture_rotation(p->get_texture_rotation()); },
		[](Polygon2D *p) { p->set_texture_scale(p->get_texture_scale()); },
		[](Polygon2D *p) { p->set_invert(p->get_invert()); },
		[](Polygon2D *p) { p->set_invert_border(p->get_invert_border()); },
		[](Polygon2D *p) { p->set_offset(p->get_offset()); },
	};
	Polygon2D *p = add_node<Polygon2D>();
	watch(p, { "item_rect_changed" });
	int i = 0;
	for (const auto &step : steps) {
		// Exactly one redraw is expected per call, and i names the failing step.
		EXPECT_EQ(redraws_after(p, [&] { step(p); }), 1) << i;
		i++;
	}
	// Nothing was collected from the watched signal over all the steps.
	EXPECT_EQ(take(), "");
}

} // namespace
