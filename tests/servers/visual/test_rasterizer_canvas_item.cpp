/*************************************************************************/
/*  test_rasterizer_canvas_item.cpp                                      */
/*************************************************************************/
// Bounds, caching and ownership of a canvas item's draw commands.
#include "servers/visual/rasterizer.h"

#include "core/os/memory.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

typedef Rasterizer::CanvasItem CitItem;

// Rectangles are compared as text, so a failed check prints both in readable form. The comparison
// is as fine as the digits this conversion writes.
std::string cit_rect_text(const Rect2 &p_rect) {
	return String(p_rect).utf8().get_data();
}

// Appending helpers: each makes the command the way the server's adders do
// (memnew, owned by the item from then on).
void cit_add_line(CitItem &p_item, const Point2 &p_from, const Point2 &p_to, float p_width) {
	CitItem::CommandLine *line = memnew(CitItem::CommandLine);
	line->from = p_from;
	line->to = p_to;
	line->width = p_width;
	p_item.commands.push_back(line);
}

void cit_add_rect(CitItem &p_item, const Rect2 &p_rect) {
	CitItem::CommandRect *rect = memnew(CitItem::CommandRect);
	rect->rect = p_rect;
	p_item.commands.push_back(rect);
}

void cit_add_style(CitItem &p_item, const Rect2 &p_rect, float p_margin) {
	CitItem::CommandStyle *style = memnew(CitItem::CommandStyle);
	style->rect = p_rect;
	// All four sides get the same margin, because the tests need just one value that would show up
	// if margins entered the bounds.
	for (int i = 0; i < 4; i++)
		style->margin[i] = p_margin;
	p_item.commands.push_back(style);
}

void cit_add_circle(CitItem &p_item, const Point2 &p_pos, float p_radius) {
	CitItem::CommandCircle *circle = memnew(CitItem::CommandCircle);
	circle->pos = p_pos;
	circle->radius = p_radius;
	p_item.commands.push_back(circle);
}

// An empty list is allowed: it still appends a command, one with no points, which a bounds row
// below relies on.
void cit_add_primitive(CitItem &p_item, std::initializer_list<Point2> p_points) {
	CitItem::CommandPrimitive *prim = memnew(CitItem::CommandPrimitive);
	for (const Point2 &p : p_points)
		prim->points.push_back(p);
	p_item.commands.push_back(prim);
}

void cit_add_polygon(CitItem &p_item, std::initializer_list<Point2> p_points, std::initializer_list<int> p_indices) {
	CitItem::CommandPolygon *poly = memnew(CitItem::CommandPolygon);
	for (const Point2 &p : p_points)
		poly->points.push_back(p);
	for (int i : p_indices)
		poly->indices.push_back(i);
	// The count is the number of indices, not of points: four points with indices 0, 1, 2 give 3,
	// and an empty index list gives 0.
	poly->count = poly->indices.size();
	p_item.commands.push_back(poly);
}

// Stores the two pointers without copying, so both arrays must live as long as the command. With
// indices the count says how many indices to read; with a null index pointer it says how many
// points to read from the start.
void cit_add_polygon_ptr(CitItem &p_item, const Point2 *p_points, const int *p_indices, int p_count) {
	CitItem::CommandPolygonPtr *poly = memnew(CitItem::CommandPolygonPtr);
	poly->points = p_points;
	poly->indices = p_indices;
	poly->count = p_count;
	p_item.commands.push_back(poly);
}

void cit_add_transform(CitItem &p_item, const Matrix32 &p_xform) {
	CitItem::CommandTransform *xf = memnew(CitItem::CommandTransform);
	xf->xform = p_xform;
	p_item.commands.push_back(xf);
}

void cit_add_blend_mode(CitItem &p_item) {
	CitItem::CommandBlendMode *bm = memnew(CitItem::CommandBlendMode);
	bm->blend_mode = VisualServer::MATERIAL_BLEND_MODE_ADD;
	p_item.commands.push_back(bm);
}

void cit_add_clip_ignore(CitItem &p_item, bool p_ignore) {
	CitItem::CommandClipIgnore *ci = memnew(CitItem::CommandClipIgnore);
	ci->ignore = p_ignore;
	p_item.commands.push_back(ci);
}

// Element 2 is the matrix's origin, so the axes keep their default values and the result is a pure
// move.
Matrix32 cit_moved_by(const Vector2 &p_offset) {
	Matrix32 m;
	m.elements[2] = p_offset;
	return m;
}

// A quarter turn written out exactly: x axis (0, 1), y axis (-1, 0).
Matrix32 cit_quarter_turn() {
	// A point (x, y) lands on (-y, x), so the rect (0, 0, 10, 20) becomes (-20, 0, 20, 10).
	// Whole-number axes keep the result exact, which matters because the bounds are compared as
	// text.
	Matrix32 m;
	m.elements[0] = Vector2(0, 1);
	m.elements[1] = Vector2(-1, 0);
	return m;
}

// Borrowed arrays of the pointer polygons below; they outlive every item.
const Point2 canvas_item_test_points[4] = { Point2(0, 0), Point2(10, -4), Point2(-6, 8), Point2(3, 30) };
// The indices leave out point 0 and reach point 3. They select (3, 30), (10, -4) and (-6, 8), so
// the bounds are (-6, -4, 16, 34). The first three points taken without indices give a height of
// 12 instead, which tells the two ways of reading apart.
const int canvas_item_test_indices[3] = { 3, 1, 2 };

} // namespace

// Runs a table of fill functions, each on a new item, and compares the bounds with a rectangle
// worked out by hand.
TEST(RasterizerCanvasItemBounds, EachCommandKind) {
	struct Case {
		const char *name;
		std::function<void(CitItem &)> fill;
		Rect2 expected;
	};
	// Expected values are position and size, not two corners: a circle at (5, 5) with radius 2
	// spans 3 to 7 on both axes and is written (3, 3, 4, 4). The rows that add nothing also hold a
	// rect away from the origin, so an empty command counted as a point at (0, 0) would show.
	const Case cases[] = {
		{ "empty item", [](CitItem &) {}, Rect2(0, 0, 0, 0) },
		{ "line, width ignored", [](CitItem &i) { cit_add_line(i, Point2(10, 10), Point2(20, 30), 8); }, Rect2(10, 10, 10, 20) },
		{ "line drawn backwards", [](CitItem &i) { cit_add_line(i, Point2(20, 30), Point2(10, 10), 1); }, Rect2(10, 10, 10, 20) },
		{ "rect", [](CitItem &i) { cit_add_rect(i, Rect2(-5, 6, 7, 8)); }, Rect2(-5, 6, 7, 8) },
		{ "style box, margins ignored", [](CitItem &i) { cit_add_style(i, Rect2(1, 2, 30, 40), 5); }, Rect2(1, 2, 30, 40) },
		{ "circle", [](CitItem &i) { cit_add_circle(i, Point2(5, 5), 2); }, Rect2(3, 3, 4, 4) },
		{ "primitive", [](CitItem &i) { cit_add_primitive(i, { Point2(1, 5), Point2(4, -2), Point2(3, 7) }); }, Rect2(1, -2, 3, 9) },
		// Only the first triangle is drawn, yet all points bound it.
		{ "polygon bounds all points", [](CitItem &i) { cit_add_polygon(i, { Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(-5, 3) }, { 0, 1, 2 }); }, Rect2(-5, 0, 15, 10) },
		{ "pointer polygon through indices", [](CitItem &i) { cit_add_polygon_ptr(i, canvas_item_test_points, canvas_item_test_indices, 3); }, Rect2(-6, -4, 16, 34) },
		{ "pointer polygon, first count points", [](CitItem &i) { cit_add_polygon_ptr(i, canvas_item_test_points, nullptr, 3); }, Rect2(-6, -4, 16, 12) },
		{ "rects merged", [](CitItem &i) { cit_add_rect(i, Rect2(0, 0, 10, 10)); cit_add_rect(i, Rect2(20, 5, 5, 20)); }, Rect2(0, 0, 25, 25) },
		{ "quarter turn", [](CitItem &i) { cit_add_transform(i, cit_quarter_turn()); cit_add_rect(i, Rect2(0, 0, 10, 20)); }, Rect2(-20, 0, 20, 10) },
		{ "later transform replaces the earlier", [](CitItem &i) {
			 // The first rect moves to (100, 0, 10, 10). The circle is then under the quarter turn
			 // alone and covers (-1, -1, 2, 2), so the union runs from -1 to 110 and from -1 to
			 // 10. Were the two transforms multiplied, the circle would no longer lie around the
			 // origin.
			 cit_add_transform(i, cit_moved_by(Vector2(100, 0)));
			 cit_add_rect(i, Rect2(0, 0, 10, 10));
			 cit_add_transform(i, cit_quarter_turn());
			 cit_add_circle(i, Point2(0, 0), 1);
		 },
				Rect2(-1, -1, 111, 11) },
		{ "trailing transform moves nothing", [](CitItem &i) { cit_add_rect(i, Rect2(1, 1, 2, 2)); cit_add_transform(i, cit_moved_by(Vector2(50, 50))); }, Rect2(1, 1, 2, 2) },
		{ "primitive without points adds nothing", [](CitItem &i) { cit_add_primitive(i, {}); cit_add_rect(i, Rect2(7, 8, 1, 1)); }, Rect2(7, 8, 1, 1) },
		{ "pointer polygon with count 0 adds nothing", [](CitItem &i) { cit_add_rect(i, Rect2(7, 8, 1, 1)); cit_add_polygon_ptr(i, canvas_item_test_points, nullptr, 0); }, Rect2(7, 8, 1, 1) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A new item for each row starts with a dirty rectangle and no commands, and its
		// destructor releases the row's commands at the end of the pass.
		CitItem item;
		c.fill(item);
		EXPECT_EQ(cit_rect_text(item.get_rect()), cit_rect_text(c.expected));
		// Asking for the bounds must clear the flag even when there was nothing to measure, as in
		// the empty row.
		EXPECT_FALSE(item.rect_dirty);
	}
}

// Drawing keeps a transform command in force until the next one; bounds
// that moved only the first following command would cull the second rect.
TEST(RasterizerCanvasItemBounds, TransformAppliesToEveryFollowingCommand) {
	CitItem item;
	cit_add_transform(item, cit_moved_by(Vector2(100, 0)));
	cit_add_rect(item, Rect2(0, 0, 10, 10));
	// Both rects are identical, so the union equals one moved rect. If the second stayed at the
	// origin, the result would be (0, 0, 110, 10).
	cit_add_rect(item, Rect2(0, 0, 10, 10));
	EXPECT_EQ(cit_rect_text(item.get_rect()), cit_rect_text(Rect2(100, 0, 10, 10)));
}

// A clipping item clips to its bounds: commands that draw nothing must not
// stretch them to the item's origin.
TEST(RasterizerCanvasItemBounds, StateCommandsAddNothing) {
	struct Case {
		const char *name;
		std::function<void(CitItem &)> fill;
		Rect2 expected;
	};
	// In the second row the circle covers 65 to 75, which joined with the rect gives 50 to 75 on
	// both axes. An empty rectangle merged in for a state command would pull the corner to (0, 0)
	// and make the size 75.
	const Case cases[] = {
		{ "blend mode first", [](CitItem &i) { cit_add_blend_mode(i); cit_add_rect(i, Rect2(50, 50, 10, 10)); }, Rect2(50, 50, 10, 10) },
		{ "clip ignore between", [](CitItem &i) {
			 cit_add_rect(i, Rect2(50, 50, 10, 10));
			 cit_add_clip_ignore(i, true);
			 cit_add_circle(i, Point2(70, 70), 5);
			 cit_add_clip_ignore(i, false);
		 },
				Rect2(50, 50, 25, 25) },
		{ "only state commands", [](CitItem &i) { cit_add_blend_mode(i); cit_add_clip_ignore(i, true); cit_add_transform(i, cit_moved_by(Vector2(5, 5))); }, Rect2(0, 0, 0, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CitItem item;
		item.clip = true;
		c.fill(item);
		EXPECT_EQ(cit_rect_text(item.get_rect()), cit_rect_text(c.expected));
	}
}

TEST(RasterizerCanvasItemBounds, CachedUntilDirty) {
	CitItem item;
	// This first call computes the bounds of the empty list and clears the dirty flag, which sets
	// up the stale answer checked next.
	EXPECT_EQ(cit_rect_text(item.get_rect()), cit_rect_text(Rect2()));
	cit_add_rect(item, Rect2(1, 2, 3, 4));
	// Appending alone does not recompute: the adders mark the item dirty.
	EXPECT_EQ(cit_rect_text(item.get_rect()), cit_rect_text(Rect2()));
	// The helpers in this file leave the flag alone, so the test raises it by hand to force a new
	// computation.
	item.rect_dirty = true;
	EXPECT_EQ(cit_rect_text(item.get_rect()), cit_rect_text(Rect2(1, 2, 3, 4)));
	// The same object each time: callers may hold the reference.
	EXPECT_EQ(&item.get_rect(), &item.rect);
}

TEST(RasterizerCanvasItemBounds, CustomRectIgnoresCommands) {
	CitItem item;
	cit_add_rect(item, Rect2(0, 0, 100, 100));
	item.custom_rect = true;
	// With a custom rectangle the caller writes the cached field directly, and get_rect returns it
	// as it is.
	item.rect = Rect2(5, 6, 7, 8);
	EXPECT_EQ(cit_rect_text(item.get_rect()), cit_rect_text(Rect2(5, 6, 7, 8)));
	// The flag stays up because the custom case returns before any recomputation, the step that
	// would lower it.
	EXPECT_TRUE(item.rect_dirty);
}

// The item owns its commands (with the vectors inside them) and its
// back-buffer request, but only borrows the pointer polygon's arrays:
// AddressSanitizer reports a leak or a bad free otherwise.
TEST(RasterizerCanvasItem, ClearReleasesCommands) {
	CitItem item;
	CitItem other;
	cit_add_polygon(item, { Point2(0, 0), Point2(4, 0), Point2(0, 4) }, { 0, 1, 2 });
	cit_add_primitive(item, { Point2(1, 1), Point2(2, 2) });
	cit_add_polygon_ptr(item, canvas_item_test_points, canvas_item_test_indices, 3);
	cit_add_rect(item, Rect2(0, 0, 9, 9));
	item.clip = true;
	// Both owner fields are plain references to items on the stack. Clearing has to reset them to
	// null without deleting what they point to.
	item.final_clip_owner = &item;
	item.material_owner = &other;
	// The pointer polygon encloses the other three commands, so the union equals its bounds. The
	// call also lowers the dirty flag, so the later check proves that clear raised it again.
	EXPECT_EQ(cit_rect_text(item.get_rect()), cit_rect_text(Rect2(-6, -4, 16, 34)));

	item.clear();
	EXPECT_EQ(item.commands.size(), 0);
	EXPECT_FALSE(item.clip);
	EXPECT_TRUE(item.rect_dirty);
	EXPECT_EQ(item.final_clip_owner, nullptr);
	EXPECT_EQ(item.material_owner, nullptr);
	// The old bounds must not survive: the raised flag makes this call measure the now empty list.
	EXPECT_EQ(cit_rect_text(item.get_rect()), cit_rect_text(Rect2()));
}

// Has no expectations of its own: the memory checker judges it when the item is deleted. The item
// is on the heap so that its destructor runs at a chosen point, without a call to clear first.
TEST(RasterizerCanvasItem, DestructorReleasesCommandsAndCopyRequest) {
	CitItem *item = memnew(CitItem);
	cit_add_line(*item, Point2(), Point2(1, 1), 2);
	// Without indices the count is 0, yet the point vector is filled and still has to be released
	// with the command.
	cit_add_polygon(*item, { Point2(0, 0), Point2(4, 0), Point2(0, 4) }, {});
	// The request is not in the command list but in a field of its own, so it needs its own
	// release in the destructor.
	item->copy_back_buffer = memnew(CitItem::CopyBackBuffer);
	memdelete(item);
}
