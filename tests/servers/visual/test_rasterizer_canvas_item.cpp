// Bounds, caching and ownership of a canvas item's draw commands.
#include "servers/visual/rasterizer.h"

#include "core/os/memory.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

typedef Rasterizer::CanvasItem CanvasItem;

std::string rect_text(const Rect2 &p_rect) {
	return String(p_rect).utf8().get_data();
}

// Appending helpers: each makes the command the way the server's adders do
// (memnew, owned by the item from then on).
void add_line(CanvasItem &p_item, const Point2 &p_from, const Point2 &p_to, float p_width) {
	CanvasItem::CommandLine *line = memnew(CanvasItem::CommandLine);
	line->from = p_from;
	line->to = p_to;
	line->width = p_width;
	p_item.commands.push_back(line);
}

void add_rect(CanvasItem &p_item, const Rect2 &p_rect) {
	CanvasItem::CommandRect *rect = memnew(CanvasItem::CommandRect);
	rect->rect = p_rect;
	p_item.commands.push_back(rect);
}

void add_style(CanvasItem &p_item, const Rect2 &p_rect, float p_margin) {
	CanvasItem::CommandStyle *style = memnew(CanvasItem::CommandStyle);
	style->rect = p_rect;
	for (int i = 0; i < 4; i++)
		style->margin[i] = p_margin;
	p_item.commands.push_back(style);
}

void add_circle(CanvasItem &p_item, const Point2 &p_pos, float p_radius) {
	CanvasItem::CommandCircle *circle = memnew(CanvasItem::CommandCircle);
	circle->pos = p_pos;
	circle->radius = p_radius;
	p_item.commands.push_back(circle);
}

void add_primitive(CanvasItem &p_item, std::initializer_list<Point2> p_points) {
	CanvasItem::CommandPrimitive *prim = memnew(CanvasItem::CommandPrimitive);
	for (const Point2 &p : p_points)
		prim->points.push_back(p);
	p_item.commands.push_back(prim);
}

void add_polygon(CanvasItem &p_item, std::initializer_list<Point2> p_points, std::initializer_list<int> p_indices) {
	CanvasItem::CommandPolygon *poly = memnew(CanvasItem::CommandPolygon);
	for (const Point2 &p : p_points)
		poly->points.push_back(p);
	for (int i : p_indices)
		poly->indices.push_back(i);
	poly->count = poly->indices.size();
	p_item.commands.push_back(poly);
}

void add_polygon_ptr(CanvasItem &p_item, const Point2 *p_points, const int *p_indices, int p_count) {
	CanvasItem::CommandPolygonPtr *poly = memnew(CanvasItem::CommandPolygonPtr);
	poly->points = p_points;
	poly->indices = p_indices;
	poly->count = p_count;
	p_item.commands.push_back(poly);
}

void add_transform(CanvasItem &p_item, const Matrix32 &p_xform) {
	CanvasItem::CommandTransform *xf = memnew(CanvasItem::CommandTransform);
	xf->xform = p_xform;
	p_item.commands.push_back(xf);
}

void add_blend_mode(CanvasItem &p_item) {
	CanvasItem::CommandBlendMode *bm = memnew(CanvasItem::CommandBlendMode);
	bm->blend_mode = VisualServer::MATERIAL_BLEND_MODE_ADD;
	p_item.commands.push_back(bm);
}

void add_clip_ignore(CanvasItem &p_item, bool p_ignore) {
	CanvasItem::CommandClipIgnore *ci = memnew(CanvasItem::CommandClipIgnore);
	ci->ignore = p_ignore;
	p_item.commands.push_back(ci);
}

Matrix32 moved_by(const Vector2 &p_offset) {
	Matrix32 m;
	m.elements[2] = p_offset;
	return m;
}

// A quarter turn written out exactly: x axis (0, 1), y axis (-1, 0).
Matrix32 quarter_turn() {
	Matrix32 m;
	m.elements[0] = Vector2(0, 1);
	m.elements[1] = Vector2(-1, 0);
	return m;
}

// Borrowed arrays of the pointer polygons below; they outlive every item.
const Point2 canvas_item_test_points[4] = { Point2(0, 0), Point2(10, -4), Point2(-6, 8), Point2(3, 30) };
const int canvas_item_test_indices[3] = { 3, 1, 2 };

} // namespace

TEST(CanvasItemBounds, EachCommandKind) {
	struct Case {
		const char *name;
		std::function<void(CanvasItem &)> fill;
		Rect2 expected;
	};
	const Case cases[] = {
		{ "empty item", [](CanvasItem &) {}, Rect2(0, 0, 0, 0) },
		{ "line, width ignored", [](CanvasItem &i) { add_line(i, Point2(10, 10), Point2(20, 30), 8); }, Rect2(10, 10, 10, 20) },
		{ "line drawn backwards", [](CanvasItem &i) { add_line(i, Point2(20, 30), Point2(10, 10), 1); }, Rect2(10, 10, 10, 20) },
		{ "rect", [](CanvasItem &i) { add_rect(i, Rect2(-5, 6, 7, 8)); }, Rect2(-5, 6, 7, 8) },
		{ "style box, margins ignored", [](CanvasItem &i) { add_style(i, Rect2(1, 2, 30, 40), 5); }, Rect2(1, 2, 30, 40) },
		{ "circle", [](CanvasItem &i) { add_circle(i, Point2(5, 5), 2); }, Rect2(3, 3, 4, 4) },
		{ "primitive", [](CanvasItem &i) { add_primitive(i, { Point2(1, 5), Point2(4, -2), Point2(3, 7) }); }, Rect2(1, -2, 3, 9) },
		// Only the first triangle is drawn, yet all points bound it.
		{ "polygon bounds all points", [](CanvasItem &i) { add_polygon(i, { Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(-5, 3) }, { 0, 1, 2 }); }, Rect2(-5, 0, 15, 10) },
		{ "pointer polygon through indices", [](CanvasItem &i) { add_polygon_ptr(i, canvas_item_test_points, canvas_item_test_indices, 3); }, Rect2(-6, -4, 16, 34) },
		{ "pointer polygon, first count points", [](CanvasItem &i) { add_polygon_ptr(i, canvas_item_test_points, nullptr, 3); }, Rect2(-6, -4, 16, 12) },
		{ "rects merged", [](CanvasItem &i) { add_rect(i, Rect2(0, 0, 10, 10)); add_rect(i, Rect2(20, 5, 5, 20)); }, Rect2(0, 0, 25, 25) },
		{ "quarter turn", [](CanvasItem &i) { add_transform(i, quarter_turn()); add_rect(i, Rect2(0, 0, 10, 20)); }, Rect2(-20, 0, 20, 10) },
		{ "later transform replaces the earlier", [](CanvasItem &i) {
			 add_transform(i, moved_by(Vector2(100, 0)));
			 add_rect(i, Rect2(0, 0, 10, 10));
			 add_transform(i, quarter_turn());
			 add_circle(i, Point2(0, 0), 1);
		 },
				Rect2(-1, -1, 111, 11) },
		{ "trailing transform moves nothing", [](CanvasItem &i) { add_rect(i, Rect2(1, 1, 2, 2)); add_transform(i, moved_by(Vector2(50, 50))); }, Rect2(1, 1, 2, 2) },
		{ "primitive without points adds nothing", [](CanvasItem &i) { add_primitive(i, {}); add_rect(i, Rect2(7, 8, 1, 1)); }, Rect2(7, 8, 1, 1) },
		{ "pointer polygon with count 0 adds nothing", [](CanvasItem &i) { add_rect(i, Rect2(7, 8, 1, 1)); add_polygon_ptr(i, canvas_item_test_points, nullptr, 0); }, Rect2(7, 8, 1, 1) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CanvasItem item;
		c.fill(item);
		EXPECT_EQ(rect_text(item.get_rect()), rect_text(c.expected));
		EXPECT_FALSE(item.rect_dirty);
	}
}

// Drawing keeps a transform command in force until the next one; bounds
// that moved only the first following command would cull the second rect.
TEST(CanvasItemBounds, TransformAppliesToEveryFollowingCommand) {
	CanvasItem item;
	add_transform(item, moved_by(Vector2(100, 0)));
	add_rect(item, Rect2(0, 0, 10, 10));
	add_rect(item, Rect2(0, 0, 10, 10));
	EXPECT_EQ(rect_text(item.get_rect()), rect_text(Rect2(100, 0, 10, 10)));
}

// A clipping item clips to its bounds: commands that draw nothing must not
// stretch them to the item's origin.
TEST(CanvasItemBounds, StateCommandsAddNothing) {
	struct Case {
		const char *name;
		std::function<void(CanvasItem &)> fill;
		Rect2 expected;
	};
	const Case cases[] = {
		{ "blend mode first", [](CanvasItem &i) { add_blend_mode(i); add_rect(i, Rect2(50, 50, 10, 10)); }, Rect2(50, 50, 10, 10) },
		{ "clip ignore between", [](CanvasItem &i) {
			 add_rect(i, Rect2(50, 50, 10, 10));
			 add_clip_ignore(i, true);
			 add_circle(i, Point2(70, 70), 5);
			 add_clip_ignore(i, false);
		 },
				Rect2(50, 50, 25, 25) },
		{ "only state commands", [](CanvasItem &i) { add_blend_mode(i); add_clip_ignore(i, true); add_transform(i, moved_by(Vector2(5, 5))); }, Rect2(0, 0, 0, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CanvasItem item;
		item.clip = true;
		c.fill(item);
		EXPECT_EQ(rect_text(item.get_rect()), rect_text(c.expected));
	}
}

TEST(CanvasItemBounds, CachedUntilDirty) {
	CanvasItem item;
	EXPECT_EQ(rect_text(item.get_rect()), rect_text(Rect2()));
	add_rect(item, Rect2(1, 2, 3, 4));
	// Appending alone does not recompute: the adders mark the item dirty.
	EXPECT_EQ(rect_text(item.get_rect()), rect_text(Rect2()));
	item.rect_dirty = true;
	EXPECT_EQ(rect_text(item.get_rect()), rect_text(Rect2(1, 2, 3, 4)));
	// The same object each time: callers may hold the reference.
	EXPECT_EQ(&item.get_rect(), &item.rect);
}

TEST(CanvasItemBounds, CustomRectIgnoresCommands) {
	CanvasItem item;
	add_rect(item, Rect2(0, 0, 100, 100));
	item.custom_rect = true;
	item.rect = Rect2(5, 6, 7, 8);
	EXPECT_EQ(rect_text(item.get_rect()), rect_text(Rect2(5, 6, 7, 8)));
	EXPECT_TRUE(item.rect_dirty);
}

// The item owns its commands (with the vectors inside them) and its
// back-buffer request, but only borrows the pointer polygon's arrays:
// AddressSanitizer reports a leak or a bad free otherwise.
TEST(CanvasItem, ClearReleasesCommands) {
	CanvasItem item;
	CanvasItem other;
	add_polygon(item, { Point2(0, 0), Point2(4, 0), Point2(0, 4) }, { 0, 1, 2 });
	add_primitive(item, { Point2(1, 1), Point2(2, 2) });
	add_polygon_ptr(item, canvas_item_test_points, canvas_item_test_indices, 3);
	add_rect(item, Rect2(0, 0, 9, 9));
	item.clip = true;
	item.final_clip_owner = &item;
	item.material_owner = &other;
	EXPECT_EQ(rect_text(item.get_rect()), rect_text(Rect2(-6, -4, 16, 34)));

	item.clear();
	EXPECT_EQ(item.commands.size(), 0);
	EXPECT_FALSE(item.clip);
	EXPECT_TRUE(item.rect_dirty);
	EXPECT_EQ(item.final_clip_owner, nullptr);
	EXPECT_EQ(item.material_owner, nullptr);
	EXPECT_EQ(rect_text(item.get_rect()), rect_text(Rect2()));
}

TEST(CanvasItem, DestructorReleasesCommandsAndCopyRequest) {
	CanvasItem *item = memnew(CanvasItem);
	add_line(*item, Point2(), Point2(1, 1), 2);
	add_polygon(*item, { Point2(0, 0), Point2(4, 0), Point2(0, 4) }, {});
	item->copy_back_buffer = memnew(CanvasItem::CopyBackBuffer);
	memdelete(item);
}
