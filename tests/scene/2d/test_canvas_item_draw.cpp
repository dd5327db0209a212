/*************************************************************************/
/*  test_canvas_item_draw.cpp                                            */
/*************************************************************************/
// CanvasItem drawing operations (what each records on the server, and the
// refusals outside a redraw or without a resource) and the coordinate
// queries: canvas and layer transforms, the canvas, and events made local.

#include "canvas_item_test_util.h"

#include "core/os/input_default.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

#include <limits.h>

namespace {

using CanvasItemDraw = CanvasItemTreeTest;

Ref<ImageTexture> draw_test_texture(int p_w, int p_h) {
	Ref<ImageTexture> tex = memnew(ImageTexture);
	// A width of zero or less skips create and gives a texture object without an image, whatever
	// the height. The zero-size test relies on this.
	if (p_w > 0)
		tex->create(p_w, p_h, Image::FORMAT_RGBA);
	return tex;
}

// One drawing operation and the server command it must record. The item id is left out of args
// because every case draws on a fresh item whose id is known only when it runs.
struct DrawCase {
	const char *call;
	std::function<void(CanvasItem *, const Ref<Texture> &)> draw;
	std::vector<Variant> args; // after the item id; a texture id is filled in
	int texture_arg; // index in args of the texture id, -1 for none
};

TEST_F(CanvasItemDraw, EachOperationRecordsItsCommand) {
	const Color red(1, 0, 0, 1);
	Vector<Vector2> pts;
	pts.push_back(Vector2(0, 0));
	pts.push_back(Vector2(4, 0));
	pts.push_back(Vector2(0, 4));
	Vector<Color> one_red;
	one_red.push_back(red);
	// The matrix expected from draw_set_transform with offset 10, 0, no rotation and scale 2, 2:
	// the first two elements are the scaled axes and the third is the origin.
	Matrix32 scaled;
	scaled.elements[0] = Vector2(2, 0);
	scaled.elements[1] = Vector2(0, 2);
	scaled.elements[2] = Vector2(10, 0);

	// Some expected values are derived: draw_texture at 3, 4 with a 4 by 2 texture gives the
	// rectangle 3, 4, 4, 2, and draw_colored_polygon becomes a polygon with a one-entry colour
	// list, no UVs and texture 0.
	const DrawCase cases[] = {
		{ "canvas_item_add_line", [&](CanvasItem *c, const Ref<Texture> &) { c->draw_line(Vector2(1, 2), Vector2(3, 4), red); },
				{ Vector2(1, 2), Vector2(3, 4), red, 1.0 }, -1 },
		{ "canvas_item_add_rect", [&](CanvasItem *c, const Ref<Texture> &) { c->draw_rect(Rect2(1, 2, 3, 4), red); },
				{ Rect2(1, 2, 3, 4), red }, -1 },
		{ "canvas_item_add_circle", [&](CanvasItem *c, const Ref<Texture> &) { c->draw_circle(Vector2(5, 6), 7, red); },
				{ Vector2(5, 6), 7.0, red }, -1 },
		{ "canvas_item_add_texture_rect", [&](CanvasItem *c, const Ref<Texture> &t) { c->draw_texture(t, Vector2(3, 4)); },
				{ Rect2(3, 4, 4, 2), 0, false, Color(1, 1, 1, 1), false }, 1 },
		{ "canvas_item_add_texture_rect", [&](CanvasItem *c, const Ref<Texture> &t) { c->draw_texture_rect(t, Rect2(0, 0, 8, 8), true); },
				{ Rect2(0, 0, 8, 8), 0, true, Color(1, 1, 1, 1), false }, 1 },
		{ "canvas_item_add_texture_rect_region", [&](CanvasItem *c, const Ref<Texture> &t) { c->draw_texture_rect_region(t, Rect2(0, 0, 8, 8), Rect2(1, 0, 2, 2), red, true); },
				{ Rect2(0, 0, 8, 8), 0, Rect2(1, 0, 2, 2), red, true }, 1 },
		{ "canvas_item_add_primitive", [&](CanvasItem *c, const Ref<Texture> &) { c->draw_primitive(pts, one_red, Vector<Vector2>()); },
				{ pts, one_red, Vector<Vector2>(), 0, 1.0 }, -1 },
		{ "canvas_item_add_polygon", [&](CanvasItem *c, const Ref<Texture> &t) { c->draw_polygon(pts, one_red, pts, t); },
				{ pts, one_red, pts, 0 }, 3 },
		{ "canvas_item_add_polygon", [&](CanvasItem *c, const Ref<Texture> &) { c->draw_colored_polygon(pts, red); },
				{ pts, one_red, Vector<Vector2>(), 0 }, -1 },
		{ "canvas_item_add_set_transform", [&](CanvasItem *c, const Ref<Texture> &) { c->draw_set_transform(Vector2(10, 0), 0, Size2(2, 2)); },
				{ scaled }, -1 },
	};

	Ref<ImageTexture> tex = draw_test_texture(4, 2);
	for (const DrawCase &dc : cases) {
		LogItem2D *a = add("a");
		// Operations are accepted only during a redraw, so the case runs from on_draw inside
		// frame. The lambda holds references to dc and tex, and the item is deleted before the
		// iteration ends.
		a->on_draw = [&](LogItem2D *p) { dc.draw(p, tex); };
		frame();
		std::vector<Variant> want = dc.args;
		// Putting the item id in front moves the other arguments up by one, which is why the
		// texture index gets 1 added below: texture_arg 1 names want[2].
		want.insert(want.begin(), Variant(ci_id(a)));
		if (dc.texture_arg >= 0)
			want[dc.texture_arg + 1] = Variant((int)tex->get_rid().get_id());
		EXPECT_EQ(vs->last(dc.call).args, want) << dc.call;
		// The transform set while drawing applies to the recorded commands; the item's own
		// transform must stay where it was.
		EXPECT_EQ(a->get_transform().get_origin(), Vector2()) << dc.call;
		memdelete(a);
		// Several cases record the same command, so the log is emptied between them. Otherwise
		// last could return the call of an earlier case and hide one that recorded nothing.
		vs->clear_log();
	}
}

TEST_F(CanvasItemDraw, ZeroSizeTexturesRecordNothing) {
	Ref<ImageTexture> empty = draw_test_texture(0, 0);
	LogItem2D *a = add("a");
	// An empty texture is a valid reference, unlike a null one, so the three calls are skipped
	// quietly: no command and no error.
	a->on_draw = [&](LogItem2D *p) {
		p->draw_texture(empty, Vector2(1, 1));
		p->draw_texture_rect(empty, Rect2(0, 0, 4, 4), false);
		p->draw_texture_rect_region(empty, Rect2(0, 0, 4, 4), Rect2(0, 0, 1, 1));
	};
	varlo_test::OutputCapture out;
	frame();
	EXPECT_EQ(vs->count("canvas_item_add_texture_rect"), 0);
	EXPECT_EQ(vs->count("canvas_item_add_texture_rect_region"), 0);
	EXPECT_TRUE(out.errors().empty());
}

TEST_F(CanvasItemDraw, OperationsOutsideARedrawAreRefused) {
	LogItem2D *a = add("a");
	Ref<Font> font = memnew(Font);
	// Lets the redraw caused by entering the tree finish, so the calls below come when no drawing
	// is in progress.
	frame();
	vs->clear_log();
	varlo_test::OutputCapture out;
	a->draw_line(Vector2(), Vector2(1, 1), Color());
	a->draw_rect(Rect2(0, 0, 1, 1), Color());
	a->draw_set_transform(Vector2(), 0, Size2(1, 1));
	// The font is not null and the text is one character long, so the refusal comes from the
	// redraw check alone. As the method returns a value, its message also names the 0 it gives
	// back.
	EXPECT_EQ(a->draw_char(font, Vector2(), "A"), 0.0f);
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Method/Function Failed.", "Method/Function Failed.", "Method/Function Failed.", "Method/Function Failed, returning: 0" }));
	EXPECT_TRUE(vs->call_names().empty());
}

TEST_F(CanvasItemDraw, MissingResourcesAndBadCharactersAreReported) {
	Ref<Font> font = memnew(Font);
	// A drawing call with one bad argument and the exact message it must produce. The checks
	// inside some of the lambdas run during frame, when the item is redrawn.
	struct Bad {
		std::function<void(CanvasItem *)> draw;
		const char *error;
	};
	const Bad cases[] = {
		{ [](CanvasItem *c) { c->draw_texture(Ref<Texture>(), Vector2()); }, "Condition ' p_texture.is_null() ' is true." },
		{ [](CanvasItem *c) { c->draw_texture_rect(Ref<Texture>(), Rect2(), false); }, "Condition ' p_texture.is_null() ' is true." },
		{ [](CanvasItem *c) { c->draw_texture_rect_region(Ref<Texture>(), Rect2(), Rect2()); }, "Condition ' p_texture.is_null() ' is true." },
		{ [](CanvasItem *c) { c->draw_style_box(Ref<StyleBox>(), Rect2()); }, "Condition ' p_style_box.is_null() ' is true." },
		{ [](CanvasItem *c) { c->draw_string(Ref<Font>(), Vector2(), "x"); }, "Condition ' p_font.is_null() ' is true." },
		{ [&](CanvasItem *c) { EXPECT_EQ(c->draw_char(font, Vector2(), ""), 0.0f); }, "Condition ' p_char.length()!=1 ' is true. returned: 0" },
		{ [&](CanvasItem *c) { EXPECT_EQ(c->draw_char(font, Vector2(), "ab"), 0.0f); }, "Condition ' p_char.length()!=1 ' is true. returned: 0" },
		{ [](CanvasItem *c) { EXPECT_EQ(c->draw_char(Ref<Font>(), Vector2(), "a"), 0.0f); }, "Condition ' p_font.is_null() ' is true. returned: 0" },
	};
	for (const Bad &b : cases) {
		LogItem2D *a = add("a");
		a->on_draw = [&](LogItem2D *p) { b.draw(p); };
		varlo_test::OutputCapture out;
		frame();
		// Exactly one message is expected, so a refused call must return at its first failed check
		// and not go on to report more.
		EXPECT_EQ(out.errors(), std::vector<std::string>{ b.error });
		memdelete(a);
	}
}

TEST_F(CanvasItemDraw, DrawCharReturnsTheAdvanceAndKernsOnlyAgainstANextCharacter) {
	Ref<Font> font = memnew(Font);
	// Added before the characters, which refer to it by index 0. Their last argument, 6, is the
	// advance.
	font->add_texture(draw_test_texture(16, 16));
	font->add_char('A', 0, Rect2(0, 0, 4, 8), Size2(), 6);
	font->add_char('V', 0, Rect2(4, 0, 4, 8), Size2(), 6);
	font->add_kerning_pair('A', 'V', 2);
	// Neither -1 is a possible expected result, so the checks also fail if on_draw never ran.
	float plain = -1, kerned = -1;
	LogItem2D *a = add("a");
	a->on_draw = [&](LogItem2D *p) {
		plain = p->draw_char(font, Vector2(0, 10), "A");
		kerned = p->draw_char(font, Vector2(0, 10), "A", "V");
	};
	frame();
	EXPECT_EQ(plain, 6.0f);
	// The advance of 6 less the kerning of 2 for the pair A, V. The first call names no next
	// character, so it keeps the full 6.
	EXPECT_EQ(kerned, 4.0f);
	EXPECT_EQ(vs->count("canvas_item_add_texture_rect_region"), 2);
}

TEST_F(CanvasItemDraw, ScriptCallsFillInTheRegisteredDefaults) {
	Ref<ImageTexture> tex = draw_test_texture(4, 2);
	Ref<Font> font = memnew(Font);
	font->add_texture(draw_test_texture(16, 16));
	font->add_char('A', 0, Rect2(0, 0, 4, 8), Size2(), 6);
	LogItem2D *a = add("a");
	// Going through call uses the registered method bindings, so the omitted arguments come from
	// the defaults stored there and not from those in the C++ declaration.
	a->on_draw = [&](LogItem2D *p) {
		p->call("draw_texture_rect", tex, Rect2(0, 0, 8, 8), false);
		p->call("draw_line", Vector2(0, 0), Vector2(1, 1), Color(1, 0, 0, 1));
		p->call("draw_string", font, Vector2(0, 10), "AAA"); // no clip width: all three
	};
	varlo_test::OutputCapture out;
	frame();
	EXPECT_TRUE(out.errors().empty());
	const std::vector<Variant> rect_args = vs->last("canvas_item_add_texture_rect").args;
	// Stops the test if the count is wrong, since the lines below index the list directly. With
	// the item id at 0, index 4 is the colour and index 5 the transpose flag.
	ASSERT_EQ(rect_args.size(), 6u);
	EXPECT_EQ(rect_args[4], Variant(Color(1, 1, 1, 1)));
	EXPECT_EQ(rect_args[5], Variant(false));
	// After the item id, both points and the colour, index 4 is the line width, which the script
	// call left out.
	EXPECT_EQ(vs->last("canvas_item_add_line").args[4], Variant(1.0));
	EXPECT_EQ(vs->count("canvas_item_add_texture_rect_region"), 3);
}

using CanvasItemCoordinates = CanvasItemTreeTest;

TEST_F(CanvasItemCoordinates, ItemsInACanvasLayerUseTheLayersCanvasAndTransform) {
	CanvasLayer *layer = memnew(CanvasLayer);
	layer->set_offset(Vector2(5, 6));
	tree->get_root()->add_child(layer);
	LogItem2D *p = add("p", layer);
	LogItem2D *c = add("c", p);
	p->set_pos(Vector2(1, 1));
	c->set_pos(Vector2(2, 0));

	// c is not a direct child of the layer, so it has to find the layer through p. The casts give
	// the list a single element type.
	for (CanvasItem *ci : { (CanvasItem *)p, (CanvasItem *)c }) {
		EXPECT_EQ(ci->get_canvas_transform().get_origin(), Vector2(5, 6));
		EXPECT_EQ(ci->get_canvas(), layer->get_world_2d()->get_canvas());
		EXPECT_EQ(ci->get_world_2d(), layer->get_world_2d());
	}
	// The layer's offset is added to both positions: 5+1+2 across and 6+1+0 down.
	EXPECT_EQ(c->get_global_transform_with_canvas().get_origin(), Vector2(8, 7));
	// c was added last, and it hangs under p's item even inside a layer; only p goes directly
	// under the layer's canvas.
	EXPECT_EQ(vs->last("canvas_item_set_parent").args[1], Variant(ci_id(p)));
}

TEST_F(CanvasItemCoordinates, ItemsUnderTheViewportIgnoreItsCanvasTransformForTheirOwnPlacement) {
	Matrix32 shift;
	shift.elements[2] = Vector2(100, 0);
	tree->get_root()->set_canvas_transform(shift);
	LogItem2D *p = add("p");
	p->set_pos(Vector2(3, 4));
	EXPECT_EQ(p->get_canvas_transform().get_origin(), Vector2(100, 0));
	// The viewport's shift of 100 shows in get_canvas_transform but is not part of this result,
	// which would otherwise be 103, 4. A layer's offset, by contrast, is included.
	EXPECT_EQ(p->get_global_transform_with_canvas().get_origin(), Vector2(3, 4));
	EXPECT_EQ(p->get_canvas(), tree->get_root()->find_world_2d()->get_canvas());
}

TEST_F(CanvasItemCoordinates, MouseAndViewportTransformsWithAndWithoutALayer) {
	// Nothing below passes this object on: the mouse queries reach it as the current Input. It
	// belongs to the test and is deleted at the end.
	InputDefault *input = memnew(InputDefault);
	input->set_mouse_pos(Point2(130, 10));
	Matrix32 shift;
	shift.elements[2] = Vector2(100, 0);
	tree->get_root()->set_canvas_transform(shift);
	LogItem2D *a = add("a");
	a->set_pos(Vector2(10, 5));
	CanvasLayer *layer = memnew(CanvasLayer);
	layer->set_offset(Vector2(5, 6));
	tree->get_root()->add_child(layer);
	LogItem2D *b = add("b", layer);
	b->set_scale(Size2(2, 2));

	EXPECT_EQ(a->get_viewport_transform().get_origin(), Vector2(100, 0));
	// The screen position 130, 10 less the viewport's shift of 100 gives 30, 10; taking away the
	// item's own position 10, 5 then gives 20, 5.
	EXPECT_EQ(a->get_global_mouse_pos(), Vector2(30, 10));
	EXPECT_EQ(a->get_local_mouse_pos(), Vector2(20, 5));
	EXPECT_EQ(b->get_viewport_transform().get_origin(), Vector2(5, 6));
	// In the layer only its offset counts, not the viewport's shift: 130-5 and 10-6 give 125, 4.
	// The item's scale of 2 then halves that to 62.5, 2, and the fraction is kept.
	EXPECT_EQ(b->get_global_mouse_pos(), Vector2(125, 4));
	EXPECT_EQ(b->get_local_mouse_pos(), Vector2(62.5f, 2));
	EXPECT_EQ(a->get_viewport_rect(), tree->get_root()->get_visible_rect());
	EXPECT_EQ(a->get_viewport_rid(), tree->get_root()->get_viewport());
	memdelete(input);
}

InputEvent coord_event(int p_type) {
	InputEvent ev;
	ev.set_type(p_type);
	return ev;
}

TEST_F(CanvasItemCoordinates, MakeInputLocalMapsPositionsAndTruncates) {
	LogItem2D *moved = add("moved");
	moved->set_pos(Vector2(10, 5));
	LogItem2D *big = add("big");
	big->set_scale(Size2(4, 4)); // an inverse that floats hold exactly

	// An event without a position has to come back unchanged, although this item is moved.
	InputEvent key = coord_event(InputEvent::KEY);
	key.key.scancode = 65;
	EXPECT_EQ(moved->make_input_local(key).key.scancode, 65u);

	InputEvent button = coord_event(InputEvent::MOUSE_BUTTON);
	button.mouse_button.x = 15;
	button.mouse_button.y = 7;
	button.mouse_button.global_x = 15;
	button.mouse_button.global_y = 7;
	const InputEvent lb = moved->make_input_local(button);
	// 15-10 and 7-5 give 5, 2. The global fields are mapped as well, so in the result they no
	// longer hold the original position.
	EXPECT_EQ(std::vector<int>({ lb.mouse_button.x, lb.mouse_button.y, lb.mouse_button.global_x, lb.mouse_button.global_y }), std::vector<int>({ 5, 2, 5, 2 }));

	InputEvent motion = coord_event(InputEvent::MOUSE_MOTION);
	motion.mouse_motion.x = -27;
	motion.mouse_motion.y = 13;
	motion.mouse_motion.relative_x = 25;
	motion.mouse_motion.relative_y = -19;
	motion.mouse_motion.speed_x = 5;
	motion.mouse_motion.speed_y = -3;
	const InputEvent lm = big->make_input_local(motion);
	// Dividing by the scale of 4 gives -6.75, 3.25, 6.25 and -4.75, each cut towards zero.
	// Rounding down would give -7 and -5 for the negative ones.
	EXPECT_EQ(std::vector<int>({ lm.mouse_motion.x, lm.mouse_motion.y, lm.mouse_motion.relative_x, lm.mouse_motion.relative_y }), std::vector<int>({ -6, 3, 6, -4 }));
	// Speeds are floats and are not truncated: 5/4 stays 1.25 and -3/4 stays -0.75.
	EXPECT_EQ(lm.mouse_motion.speed_x, 1.25f);
	EXPECT_EQ(lm.mouse_motion.speed_y, -0.75f);

	InputEvent drag = coord_event(InputEvent::SCREEN_DRAG);
	drag.screen_drag.x = 30;
	drag.screen_drag.y = 45;
	drag.screen_drag.relative_x = 19;
	drag.screen_drag.speed_y = 20;
	const InputEvent ld = big->make_input_local(drag);
	// 30/4, 45/4 and 19/4 are 7.5, 11.25 and 4.75 before truncation; rounding to nearest would
	// turn the first into 8 and the last into 5.
	EXPECT_EQ(std::vector<int>({ ld.screen_drag.x, ld.screen_drag.y, ld.screen_drag.relative_x }), std::vector<int>({ 7, 11, 4 }));
	EXPECT_EQ(ld.screen_drag.speed_y, 5.0f);
}

// A position the local transform takes past the range of an int was an
// undefined conversion (INT_MIN on this processor, for a click at INT_MAX);
// it saturates at the ends of the range.
TEST_F(CanvasItemCoordinates, MakeInputLocalSaturatesPositionsBeyondTheIntRange) {
	LogItem2D *small = add("small");
	small->set_scale(Size2(0.25, 0.25)); // the inverse scales by 4
	struct Case {
		int x, y;
		int local_x, local_y;
	};
	// In the second row 2^29 times 4 is 2^31, one past INT_MAX, so it saturates, while its
	// negative lands exactly on INT_MIN. The third row stays in range, at 2^30 and 12, and shows
	// that ordinary values are not clamped.
	const Case cases[] = {
		{ INT_MAX, INT_MIN, INT_MAX, INT_MIN },
		{ 1 << 29, -(1 << 29), INT_MAX, INT_MIN },
		{ 1 << 28, 3, 1 << 30, 12 },
	};
	for (const Case &c : cases) {
		InputEvent button = coord_event(InputEvent::MOUSE_BUTTON);
		// Local and global fields get the same input, so both are expected to saturate to the same
		// values.
		button.mouse_button.x = button.mouse_button.global_x = c.x;
		button.mouse_button.y = button.mouse_button.global_y = c.y;
		const InputEvent local = small->make_input_local(button);
		EXPECT_EQ(std::vector<int>({ local.mouse_button.x, local.mouse_button.y, local.mouse_button.global_x, local.mouse_button.global_y }), std::vector<int>({ c.local_x, c.local_y, c.local_x, c.local_y })) << c.x << ", " << c.y;
	}
}

TEST_F(CanvasItemCoordinates, QueriesOutsideTheTreeReportAndGiveNeutralValues) {
	LogItem2D *a = memnew(LogItem2D);
	a->set_pos(Vector2(1, 2));
	InputEvent touch = coord_event(InputEvent::SCREEN_TOUCH);
	touch.screen_touch.x = 9;
	varlo_test::OutputCapture out;
	EXPECT_EQ(a->get_canvas(), RID());
	EXPECT_TRUE(a->get_world_2d().is_null());
	EXPECT_EQ(a->get_viewport_rid(), RID());
	EXPECT_EQ(a->get_viewport_rect(), Rect2());
	EXPECT_EQ(a->get_canvas_transform().get_origin(), Vector2());
	EXPECT_EQ(a->get_viewport_transform().get_origin(), Vector2());
	// The event is handed back untouched: x stays 9, where mapping through the item's position
	// would have given 8.
	EXPECT_EQ(a->make_input_local(touch).screen_touch.x, 9);
	// The cached global transform works outside the tree.
	EXPECT_EQ(a->get_global_transform_with_canvas().get_origin(), Vector2(1, 2));
	// Seven messages for the seven refused queries, in call order, each naming the neutral value
	// returned. get_global_transform_with_canvas adds none.
	EXPECT_EQ(out.errors(), (std::vector<std::string>{
									"Condition ' !is_inside_tree() ' is true. returned: RID()",
									"Condition ' !is_inside_tree() ' is true. returned: Ref<World2D>()",
									"Condition ' !is_inside_tree() ' is true. returned: RID()",
									"Condition ' !is_inside_tree() ' is true. returned: Rect2()",
									"Condition ' !is_inside_tree() ' is true. returned: Matrix32()",
									"Condition ' !is_inside_tree() ' is true. returned: Matrix32()",
									"Condition ' !is_inside_tree() ' is true. returned: p_event",
							}));
	memdelete(a);
}

} // namespace
