/*************************************************************************/
/*  test_visual_server_raster_canvas_commands.cpp                        */
/*************************************************************************/
// Draw commands of canvas items: what each add operation records, which
// ones mark the bounds dirty, and the checks that refuse bad arrays.

#include "tests/servers/visual/raster_canvas_fixture.h"

#include <functional>

namespace {

using raster_canvas_test::RasterCanvasTest;
// TEST_F takes the suite name from its first argument, so the alias gives these tests a suite name
// of their own while they run on the shared fixture unchanged.
typedef RasterCanvasTest RasterCanvasCommands;
typedef Rasterizer::CanvasItem RCC_Item;

// The components are only 0 and 1, which a float holds exactly, so the stored colours can be
// compared with plain equality.
const Color RCC_RED(1, 0, 0, 1);

} // namespace

// Each row pairs one add call with the type it must record, whether it marks the bounds dirty, and
// a check of the fields. The check casts to a concrete command struct, so a new row must name the
// same command in its type and in its cast.
TEST_F(RasterCanvasCommands, EachAddRecordsOneCommandWithItsArguments) {
	RID a = item(canvas, 1);
	// The pointer is taken once and read again after every add, so the test watches the server's
	// own record and not a snapshot of it.
	const RCC_Item *record = record_of(1);
	ASSERT_NE(record, nullptr);
	RID tex = vs->texture_create();
	Matrix32 shear;
	// Only the y axis is changed, which makes the matrix differ from the default identity. A
	// command that dropped its argument would therefore fail the comparison.
	shear.elements[1] = Vector2(0.5, 1);
	Vector<Point2> tri;
	tri.push_back(Point2(0, 0));
	tri.push_back(Point2(10, 0));
	tri.push_back(Point2(0, 10));
	// One colour for three points is an accepted combination, and the primitive row expects it to
	// be stored as one entry.
	Vector<Color> one_color;
	one_color.push_back(RCC_RED);

	// The closures capture the locals by reference and run later in the loop, so the item, texture
	// and arrays they name have to outlive the table.
	struct Case {
		const char *what;
		std::function<void()> add;
		RCC_Item::Command::Type type;
		bool marks_dirty;
		std::function<void(const RCC_Item::Command *)> check;
	} cases[] = {
		{ "line", [&] { vs->canvas_item_add_line(a, Point2(1, 2), Point2(3, 4), RCC_RED, 2.5); }, RCC_Item::Command::TYPE_LINE, true,
				[&](const RCC_Item::Command *c) {
					const RCC_Item::CommandLine *l = static_cast<const RCC_Item::CommandLine *>(c);
					EXPECT_EQ(l->from, Point2(1, 2));
					EXPECT_EQ(l->to, Point2(3, 4));
					EXPECT_EQ(l->color, RCC_RED);
					// 2.5 is exact in binary, so the width survives a conversion between double
					// and float and needs no tolerance.
					EXPECT_EQ(l->width, 2.5f);
				} },
		{ "rect", [&] { vs->canvas_item_add_rect(a, Rect2(1, 2, 3, 4), RCC_RED); }, RCC_Item::Command::TYPE_RECT, true,
				[&](const RCC_Item::Command *c) {
					const RCC_Item::CommandRect *r = static_cast<const RCC_Item::CommandRect *>(c);
					EXPECT_EQ(r->rect, Rect2(1, 2, 3, 4));
					EXPECT_EQ(r->modulate, RCC_RED);
					// A plain rectangle shares its command struct with the textured ones. An empty
					// texture RID and zero flags are what tell it apart.
					EXPECT_EQ(r->texture, RID());
					EXPECT_EQ(r->flags, 0);
				} },
		{ "circle", [&] { vs->canvas_item_add_circle(a, Point2(5, 6), 7, RCC_RED); }, RCC_Item::Command::TYPE_CIRCLE, true,
				[&](const RCC_Item::Command *c) {
					const RCC_Item::CommandCircle *r = static_cast<const RCC_Item::CommandCircle *>(c);
					EXPECT_EQ(r->pos, Point2(5, 6));
					EXPECT_EQ(r->radius, 7.0f);
					EXPECT_EQ(r->color, RCC_RED);
				} },
		{ "style box", [&] { vs->canvas_item_add_style_box(a, Rect2(0, 0, 40, 30), tex, Vector2(1, 2), Vector2(3, 4), false, RCC_RED); }, RCC_Item::Command::TYPE_STYLE, true,
				[&](const RCC_Item::Command *c) {
					const RCC_Item::CommandStyle *s = static_cast<const RCC_Item::CommandStyle *>(c);
					EXPECT_EQ(s->rect, Rect2(0, 0, 40, 30));
					EXPECT_EQ(s->texture, tex);
					// The two corner vectors (1, 2) and (3, 4) are flattened in argument order
					// into four floats. Copying them into a vector lets one comparison cover all
					// four.
					EXPECT_EQ(std::vector<float>(s->margin, s->margin + 4), std::vector<float>({ 1, 2, 3, 4 }));
					EXPECT_EQ(s->draw_center, 0.0f);
					EXPECT_EQ(s->color, RCC_RED);
				} },
		{ "primitive", [&] { vs->canvas_item_add_primitive(a, tri, one_color, Vector<Point2>(), tex, 3); }, RCC_Item::Command::TYPE_PRIMITIVE, true,
				[&](const RCC_Item::Command *c) {
					const RCC_Item::CommandPrimitive *p = static_cast<const RCC_Item::CommandPrimitive *>(c);
					EXPECT_EQ(p->points.size(), 3);
					// The single colour is not expanded to one per point: three points, one colour
					// and no uvs are kept as passed.
					EXPECT_EQ(p->colors.size(), 1);
					EXPECT_EQ(p->uvs.size(), 0);
					EXPECT_EQ(p->texture, tex);
					EXPECT_EQ(p->width, 3.0f);
				} },
		{ "polygon", [&] { vs->canvas_item_add_polygon(a, tri, Vector<Color>(), tri, tex); }, RCC_Item::Command::TYPE_POLYGON, true,
				[&](const RCC_Item::Command *c) {
					const RCC_Item::CommandPolygon *p = static_cast<const RCC_Item::CommandPolygon *>(c);
					// A triangle needs no splitting, so triangulation yields exactly one triangle
					// of three indices.
					EXPECT_EQ(p->indices.size(), 3);
					// The count is in indices and not in triangles, so one triangle gives 3.
					EXPECT_EQ(p->count, 3);
					EXPECT_EQ(p->points.size(), 3);
					EXPECT_EQ(p->uvs.size(), 3);
					EXPECT_EQ(p->texture, tex);
				} },
		{ "set transform", [&] { vs->canvas_item_add_set_transform(a, shear); }, RCC_Item::Command::TYPE_TRANSFORM, false,
				[&](const RCC_Item::Command *c) {
					EXPECT_EQ(static_cast<const RCC_Item::CommandTransform *>(c)->xform, shear);
				} },
		{ "set blend mode", [&] { vs->canvas_item_add_set_blend_mode(a, VisualServer::MATERIAL_BLEND_MODE_MUL); }, RCC_Item::Command::TYPE_BLEND_MODE, false,
				[&](const RCC_Item::Command *c) {
					EXPECT_EQ(static_cast<const RCC_Item::CommandBlendMode *>(c)->blend_mode, VisualServer::MATERIAL_BLEND_MODE_MUL);
				} },
		{ "clip ignore", [&] { vs->canvas_item_add_clip_ignore(a, true); }, RCC_Item::Command::TYPE_CLIP_IGNORE, false,
				[&](const RCC_Item::Command *c) {
					EXPECT_TRUE(static_cast<const RCC_Item::CommandClipIgnore *>(c)->ignore);
				} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Called for its side effect: computing the bounds clears rect_dirty. Without it the flag
		// left by an earlier row would hide whether this row's command sets it.
		record->get_rect();
		ASSERT_FALSE(record->rect_dirty);
		// The item is not cleared between rows, so the commands pile up and the new one is found
		// at the old size. With 4 commands before the call, it is at index 4.
		int before = record->commands.size();
		c.add();
		// This has to be fatal, because the next statement indexes the element that the add should
		// have appended.
		ASSERT_EQ(record->commands.size(), before + 1);
		const RCC_Item::Command *cmd = record->commands[before];
		EXPECT_EQ(cmd->type, c.type);
		// Commands with geometry must mark the bounds dirty. The transform, blend mode and
		// clip-ignore rows expect the flag to stay clear.
		EXPECT_EQ(record->rect_dirty, c.marks_dirty);
		c.check(cmd);
	}
	vs->free(tex);
}

// Negative sizes are stored as positive ones plus a flip flag, and transposing swaps the stored
// width and height. A size of (-4, -6) with transpose is thus stored as (6, 4).
TEST_F(RasterCanvasCommands, TextureRectFlagsFlipsAndTranspose) {
	RID a = item(canvas, 1);
	const RCC_Item *record = record_of(1);
	ASSERT_NE(record, nullptr);
	vs->canvas_item_clear(a);
	RID tex = vs->texture_create();
	// `region` picks which of the two add calls is made, and `stored` is the rectangle after its
	// size has been normalised. The position is the same in `rect` and `stored` for every row.
	struct Case {
		bool region;
		Rect2 rect;
		bool tile;
		bool transpose;
		Rect2 stored;
		int flags;
	} cases[] = {
		{ false, Rect2(10, 10, 5, 5), false, false, Rect2(10, 10, 5, 5), 0 },
		{ false, Rect2(10, 10, 5, 5), true, false, Rect2(10, 10, 5, 5), Rasterizer::CANVAS_RECT_TILE },
		{ false, Rect2(10, 10, -5, 5), false, false, Rect2(10, 10, 5, 5), Rasterizer::CANVAS_RECT_FLIP_H },
		{ false, Rect2(0, 0, -4, -6), false, true, Rect2(0, 0, 6, 4), 28 },
		{ true, Rect2(1, 2, 3, -4), false, false, Rect2(1, 2, 3, 4), Rasterizer::CANVAS_RECT_REGION | Rasterizer::CANVAS_RECT_FLIP_V },
		{ true, Rect2(1, 2, 3, 4), true, true, Rect2(1, 2, 4, 3), Rasterizer::CANVAS_RECT_REGION | Rasterizer::CANVAS_RECT_TRANSPOSE },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.rect.size.x << "," << c.rect.size.y << " region " << c.region << " transpose " << c.transpose);
		// The region call takes no tile argument, so the `tile` value of a region row has no
		// effect and its expected flags hold no tile bit.
		if (c.region)
			vs->canvas_item_add_texture_rect_region(a, c.rect, tex, Rect2(7, 8, 9, 10), RCC_RED, c.transpose);
		else
			vs->canvas_item_add_texture_rect(a, c.rect, tex, c.tile, RCC_RED, c.transpose);
		// The rows share one item without clearing it, so the command just added is the last one.
		const RCC_Item::CommandRect *r = static_cast<const RCC_Item::CommandRect *>(record->commands[record->commands.size() - 1]);
		EXPECT_EQ(r->rect, c.stored);
		EXPECT_EQ(int(r->flags), c.flags);
		EXPECT_EQ(r->texture, tex);
		EXPECT_EQ(r->modulate, RCC_RED);
		// Only region rows pass a source rectangle. It comes back unchanged even where the
		// destination is flipped or transposed.
		if (c.region) {
			EXPECT_EQ(r->source, Rect2(7, 8, 9, 10));
		}
	}
	vs->free(tex);
}

TEST_F(RasterCanvasCommands, BoundsFollowTheCommandsAfterEachFrame) {
	RID a = item(canvas, 1);
	// The item helper already gives the item a small rectangle at its origin. Left in place, it
	// would stretch the bounds back to (0, 0).
	vs->canvas_item_clear(a);
	vs->canvas_item_add_rect(a, Rect2(10, 20, 30, 40), RCC_RED);
	frame();
	EXPECT_EQ(rasterizer.drawn(1)->global_rect, Rect2(10, 20, 30, 40));
	vs->canvas_item_add_circle(a, Point2(100, 100), 10, RCC_RED);
	frame();
	// The first rectangle spans (10, 20) to (40, 60) and the circle (90, 90) to (110, 110). Their
	// union runs from (10, 20) to (110, 110), hence a size of 100 by 90. Bounds kept from the
	// first frame would still be 30 by 40.
	EXPECT_EQ(rasterizer.drawn(1)->global_rect, Rect2(10, 20, 100, 90));
}

// Accepted rows check how many vertices will be drawn. Refused rows check that one report appears
// and that nothing is recorded.
TEST_F(RasterCanvasCommands, TriangleArrayCountsAndChecks) {
	RID a = item(canvas, 1);
	const RCC_Item *record = record_of(1);
	ASSERT_NE(record, nullptr);
	// The points zigzag as (0, 0), (1, 1), (2, 0), (3, 1), so each run of three forms a real
	// triangle and not a straight line.
	auto points = [](int n) {
		Vector<Point2> p;
		for (int i = 0; i < n; i++)
			p.push_back(Point2(i, i % 2));
		return p;
	};
	// Turns a braced list into the engine's Vector, so the index lists can be written inline in
	// the table.
	auto ints = [](std::initializer_list<int> l) {
		Vector<int> v;
		for (int i : l)
			v.push_back(i);
		return v;
	};
	auto colors = [](int n) {
		Vector<Color> c;
		for (int i = 0; i < n; i++)
			c.push_back(RCC_RED);
		return c;
	};
	struct Case {
		const char *what;
		Vector<int> indices;
		Vector<Point2> points;
		Vector<Color> colors;
		Vector<Point2> uvs;
		// Given in triangles, with -1 asking for everything the arrays hold, while `drawn` is in
		// vertices. For six points, 1 becomes 3 and -1 becomes 6. Other negative values are
		// refused.
		int count;
		int drawn; // -1: refused
		std::string report;
	} cases[] = {
		{ "all points", Vector<int>(), points(6), Vector<Color>(), Vector<Point2>(), -1, 6, "" },
		{ "first triangle", Vector<int>(), points(6), Vector<Color>(), Vector<Point2>(), 1, 3, "" },
		{ "all indices", ints({ 0, 1, 2, 2, 1, 0 }), points(3), Vector<Color>(), Vector<Point2>(), -1, 6, "" },
		{ "one colour", Vector<int>(), points(3), colors(1), points(3), -1, 3, "" },
		{ "points not by three", Vector<int>(), points(4), Vector<Color>(), Vector<Point2>(), -1, -1, "Condition ' ps % 3 != 0 ' is true." },
		{ "two colours", Vector<int>(), points(3), colors(2), Vector<Point2>(), -1, -1, "Condition ' !p_colors.empty() && p_colors.size()!=ps && p_colors.size()!=1 ' is true." },
		{ "uvs short", Vector<int>(), points(3), Vector<Color>(), points(2), -1, -1, "Condition ' !p_uvs.empty() && p_uvs.size()!=ps ' is true." },
		{ "indices not by three", ints({ 0, 1 }), points(3), Vector<Color>(), Vector<Point2>(), -1, -1, "Condition ' indices.size() % 3 != 0 ' is true." },
		// The driver would read past the arrays: refused.
		{ "count beyond points", Vector<int>(), points(3), Vector<Color>(), Vector<Point2>(), 2, -1, "Condition ' count < 0 || count > drawable ' is true." },
		{ "count beyond indices", ints({ 0, 1, 2 }), points(3), Vector<Color>(), Vector<Point2>(), 5, -1, "Condition ' count < 0 || count > drawable ' is true." },
		{ "negative count", Vector<int>(), points(3), Vector<Color>(), Vector<Point2>(), -2, -1, "Condition ' count < 0 || count > drawable ' is true." },
		{ "count that would wrap", Vector<int>(), points(3), Vector<Color>(), Vector<Point2>(), 0x60000000, -1, "Condition ' count < 0 || count > drawable ' is true." },
		{ "index beyond points", ints({ 0, 1, 3 }), points(3), Vector<Color>(), Vector<Point2>(), -1, -1, "Condition ' index_out_of_range ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Each row starts from an empty item, so the expected number of commands is exactly 0 or
		// 1.
		vs->canvas_item_clear(a);
		// Built anew for each row and after the clear, so it holds only the reports of the call
		// under test.
		varlo_test::OutputCapture capture;
		vs->canvas_item_add_triangle_array(a, c.indices, c.points, c.colors, c.uvs, RID(), c.count);
		if (c.drawn < 0) {
			// The whole list is compared, so a second report from the same bad call would fail as
			// well.
			EXPECT_EQ(capture.errors(), std::vector<std::string>({ c.report }));
			EXPECT_EQ(record->commands.size(), 0);
			// A refused row has no command, so the reads below would index an empty list.
			continue;
		}
		EXPECT_TRUE(capture.errors().empty());
		ASSERT_EQ(record->commands.size(), 1);
		const RCC_Item::CommandPolygon *p = static_cast<const RCC_Item::CommandPolygon *>(record->commands[0]);
		// The count limits what is drawn, while the arrays are kept whole. In the "first triangle"
		// row it is 3 although all six points are stored.
		EXPECT_EQ(p->count, c.drawn);
		EXPECT_EQ(p->indices.size(), c.indices.size());
		EXPECT_EQ(p->points.size(), c.points.size());
		EXPECT_EQ(p->colors.size(), c.colors.size());
	}
}

// Unlike the Vector variant, this command keeps the caller's pointers. The arrays must stay alive
// for as long as the item holds the command.
TEST_F(RasterCanvasCommands, TriangleArrayPointerBorrowsTheArrays) {
	RID a = item(canvas, 1);
	const RCC_Item *record = record_of(1);
	ASSERT_NE(record, nullptr);
	vs->canvas_item_clear(a);
	const Point2 pts[6] = { Point2(0, 0), Point2(1, 0), Point2(0, 1), Point2(2, 2), Point2(3, 2), Point2(2, 3) };
	const int idx[6] = { 0, 1, 2, 3, 4, 5 };

	varlo_test::OutputCapture capture;
	vs->canvas_item_add_triangle_array_ptr(a, 0, idx, pts, nullptr, nullptr, RID());
	vs->canvas_item_add_triangle_array_ptr(a, 2, idx, nullptr, nullptr, nullptr, RID());
	// Three indices for each of 0x60000000 triangles make 4831838208, more than a 32-bit int can
	// hold, so the count has to be refused before it is multiplied.
	vs->canvas_item_add_triangle_array_ptr(a, 0x60000000, idx, pts, nullptr, nullptr, RID());
	// One report per call, in call order, shows that each bad call stops at its first failed
	// check. The __null in the text is what GCC and Clang expand NULL to before the condition is
	// turned into a string.
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' p_count <= 0 ' is true.", "Condition ' p_points == __null ' is true.", "Condition ' p_count > max_triangles ' is true." }));
	EXPECT_EQ(record->commands.size(), 0);

	vs->canvas_item_add_triangle_array_ptr(a, 2, idx, pts, nullptr, nullptr, RID());
	ASSERT_EQ(record->commands.size(), 1);
	const RCC_Item::CommandPolygonPtr *p = static_cast<const RCC_Item::CommandPolygonPtr *>(record->commands[0]);
	EXPECT_EQ(p->type, RCC_Item::Command::TYPE_POLYGON_PTR);
	// The call is given 2 triangles and the command stores 6 indices.
	EXPECT_EQ(p->count, 6);
	// These compare addresses and not contents, which proves that no copy was made.
	EXPECT_EQ(p->points, pts);
	EXPECT_EQ(p->indices, idx);
	EXPECT_EQ(p->colors, nullptr);
	EXPECT_TRUE(record->rect_dirty);
	// Cleared before the arrays go out of scope.
	vs->canvas_item_clear(a);
}

TEST_F(RasterCanvasCommands, PolygonThatCannotBeTriangulatedAddsNothing) {
	RID a = item(canvas, 1);
	const RCC_Item *record = record_of(1);
	ASSERT_NE(record, nullptr);
	vs->canvas_item_clear(a);
	// Two points cannot form a triangle. The same list later serves as the uv array that is too
	// short for the square.
	Vector<Point2> two;
	two.push_back(Point2(0, 0));
	two.push_back(Point2(1, 1));
	Vector<Point2> square;
	square.push_back(Point2(0, 0));
	square.push_back(Point2(10, 0));
	square.push_back(Point2(10, 10));
	square.push_back(Point2(0, 10));
	Vector<Color> two_colors;
	two_colors.push_back(RCC_RED);
	two_colors.push_back(RCC_RED);
	struct Case {
		const char *what;
		Vector<Point2> points;
		Vector<Color> colors;
		Vector<Point2> uvs;
		std::string report;
	} cases[] = {
		{ "two points", two, Vector<Color>(), Vector<Point2>(), "Method/Function Failed, returning: " },
		// The driver reads colours and uvs per point.
		{ "two colours for four points", square, two_colors, Vector<Point2>(), "Condition ' !p_colors.empty() && p_colors.size()!=ps && p_colors.size()!=1 ' is true." },
		{ "uvs for two of four points", square, Vector<Color>(), two, "Condition ' !p_uvs.empty() && p_uvs.size()!=ps ' is true." },
	};
	// The item is not cleared between rows, so a command left behind by any refused call would
	// also fail the rows after it.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		varlo_test::OutputCapture capture;
		vs->canvas_item_add_polygon(a, c.points, c.colors, c.uvs, RID());
		EXPECT_EQ(capture.errors(), std::vector<std::string>({ c.report }));
		EXPECT_EQ(record->commands.size(), 0);
	}
	// After the refusals the same item still accepts a valid polygon. Four corners split into two
	// triangles, which gives 6 indices.
	vs->canvas_item_add_polygon(a, square, Vector<Color>(), Vector<Point2>(), RID());
	ASSERT_EQ(record->commands.size(), 1);
	EXPECT_EQ(static_cast<const RCC_Item::CommandPolygon *>(record->commands[0])->count, 6);
}
